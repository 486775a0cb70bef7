#include "Utils/qpr2q7p/ui/qt_task_ui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>

#include "core/format.h"
#include "core/ui/qt_text.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

// How often a long operation lets the windows repaint and looks for Escape: a progress bar
// moves ten times a second; a repaint of the log or of the results costs a millisecond or more.
constexpr std::chrono::milliseconds PumpInterval{100};

// A message box takes line feeds.
QString MessageText(WideStringView Text) {
  QString Result = ToQString(Text);
  Result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return Result;
}

class TQtTimer : public ITaskTimer {
 public:
  TQtTimer(int IntervalMs, std::function<void()> OnTick) {
    FTimer.setInterval(IntervalMs);
    QObject::connect(&FTimer, &QTimer::timeout, [Tick = std::move(OnTick)] {
      // Nothing may leave an event handler; a failing tick is reported and the loop goes on.
      try {
        if (Tick) Tick();
      } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
      }
    });
    FTimer.start();
  }

 private:
  QTimer FTimer;
};

}  // namespace

TQtTaskUI::TQtTaskUI() {
  if (QCoreApplication* App = QCoreApplication::instance()) App->installEventFilter(this);
}

TQtTaskUI::~TQtTaskUI() {
  if (QCoreApplication* App = QCoreApplication::instance()) App->removeEventFilter(this);
}

bool TQtTaskUI::eventFilter(QObject* Watched, QEvent* Event) {
  // Only Escape keys that arrive while a long operation pumps events are taken as cancel
  // requests; the windows keep every other key.
  if (FPumping && Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
    ++FEscapes;
    return true;
  }
  return QObject::eventFilter(Watched, Event);
}

bool TQtTaskUI::TakeMessage(bool& IsEscapeKeyDown) {
  IsEscapeKeyDown = false;
  // A long operation asks at every step; the windows are brought up to date (and an Escape
  // looked for) at most every PumpInterval: a repaint can cost more than a step's work.
  const auto Now = std::chrono::steady_clock::now();
  if (FEscapes == 0 && !FPumping && (!FPumped || Now - FLastPump >= PumpInterval)) {
    FPumping = true;
    QCoreApplication::processEvents();
    FPumping = false;
    FPumped = true;
    FLastPump = std::chrono::steady_clock::now();
  }
  if (FEscapes == 0) return false;
  --FEscapes;
  IsEscapeKeyDown = true;
  return true;
}

bool TQtTaskUI::Confirm(WideStringView Question, bool SafeAnswer) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return SafeAnswer;
  return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                               MessageText(Question), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void TQtTaskUI::ShowHourglass() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A task starts: its first step brings the windows up to date and sees an Escape already
  // pressed, however short the task and however recently the one before it pumped.
  FPumped = false;
}

void TQtTaskUI::RestoreCursor() { QApplication::restoreOverrideCursor(); }

std::unique_ptr<ITaskTimer> TQtTaskUI::CreateTimer(int IntervalMs, std::function<void()> OnTick) {
  return std::make_unique<TQtTimer>(IntervalMs, std::move(OnTick));
}

TTmOverwriteAnswer TQtTmQuestions::AskOverwrite(const WideString& Current, const WideString& Context,
                                                const WideString& Found) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return oaYes;
  switch (QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                                   MessageText(Format(res::SMemoryOverwriteQuestion, {Current, Context, Found})),
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::NoToAll | QMessageBox::YesToAll,
                                   QMessageBox::Yes)) {
    case QMessageBox::No: return oaNo;
    case QMessageBox::NoToAll: return oaNoToAll;
    case QMessageBox::YesToAll: return oaYesToAll;
    default: return oaYes;
  }
}

void TQtTmQuestions::ShowMessage(const WideString& Text) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), MessageText(Text));
}

TQtTaskUIScope::TQtTaskUIScope() {
  SetTaskUI(&FUI);
  SetTmUserQuestions(&FTmQuestions);
}

TQtTaskUIScope::~TQtTaskUIScope() {
  SetTmUserQuestions(nullptr);
  SetTaskUI(nullptr);
}

}  // namespace ql
