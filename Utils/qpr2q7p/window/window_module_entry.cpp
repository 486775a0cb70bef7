// The window module's one export: the converter's window on the engine that the program started.
#include <QApplication>
#include <QTimer>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Utils/qpr2q7p/ui/main_form.h"
#include "Utils/qpr2q7p/ui/platform_probe.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "Utils/qpr2q7p/window_module.h"
#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/escaped_text.h"
#include "core/debug_log.h"
#include "core/ui/widgets/html_help.h"

namespace {

// The beginning of the window's lines on the standard error: the project it converts.
std::string GLinePrefix = "qpr2q7p: ";

// Qt's own notes (a missing XDG_RUNTIME_DIR, a font it replaced) go to the debug log; only what
// stops something reaches the standard error, and there as the program's line, with the project.
void QtMessage(QtMsgType Type, const QMessageLogContext&, const QString& Message) {
  const std::string Text = Message.toStdString();
  if (ql::DebugLogRunning()) ql::DebugLog("Qt: " + Text, Type == QtDebugMsg || Type == QtInfoMsg ? 3 : 2);
  if (Type != QtCriticalMsg && Type != QtFatalMsg) return;
  const std::string Line = GLinePrefix + ql::ConsoleText(QString(Message).toStdU16String()) + "\n";
  std::fwrite(Line.data(), 1, Line.size(), stderr);
}

int RunWindow(int Argc, char** Argv, const std::vector<ql::WideString>& Projects) {
  if (!Projects.empty())
    GLinePrefix = ql::WideToUtf8(Projects[0].empty() ? ql::WideString(u"\"\"") : ql::EscapeControlCharacters(Projects[0])) + ": ";
  qInstallMessageHandler(QtMessage);
  QApplication App(Argc, Argv);
  ql::EndX11Probe();
  QApplication::setApplicationDisplayName(QStringLiteral("qpr2q7p"));
  ql::TQtTaskUIScope TaskUI;
  ql::TUserInterfaceScope UserInterface;
  ql::TMainForm MainForm;
  // F1 in the window opens the converter's topic.
  MainForm.setProperty(ql::HelpKeywordProperty, QStringLiteral("qpr2q7p"));
  MainForm.show();
  // Undocumented: saves a picture of the window once the conversion is done, and ends
  // (scripts/screenshot.sh).
  const char* Screenshot = std::getenv("QPR2Q7P_SCREENSHOT");
  const QString Picture = Screenshot ? QString::fromLocal8Bit(Screenshot) : QString();
  // The window is on the screen before a long conversion starts.
  QTimer::singleShot(0, &MainForm, [&MainForm, Projects, Picture] {
    MainForm.FormCreate(Projects);
    if (Picture.isEmpty()) return;
    QTimer::singleShot(500, &MainForm, [&MainForm, Picture] {
      MainForm.grab().save(Picture, "PNG");
      QApplication::quit();
    });
  });
  return App.exec();
}

const ql::TWindowModuleCalls Calls = {&ql::HasPlatformPlugin, &ql::CanOpenX11Display, &RunWindow};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ql::TWindowModuleCalls* QlWindowModule() { return &Calls; }
