// The Yes/No confirmation answered by keys and buttons, offscreen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "core/ui/widgets/confirm_dialog.h"
#include "offscreen_app.h"

namespace ql {
namespace {

// Answers the box that opens next with Act, and records its text.
bool AskAndAnswer(const std::function<void(QMessageBox&)>& Act, QString& Text) {
  // A zero timer fires only once an event loop runs, so it is queued before ConfirmDialog and its
  // lambda runs while the modal box waits for an answer. Act and Text outlive that wait, which
  // makes capturing them by reference sound.
  QTimer::singleShot(0, [&] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // With no message box active Text stays empty, so the caller's comparison of the text fails.
    if (!Box) return;
    Text = Box->text();
    Act(*Box);
  });
  return ConfirmDialog(nullptr, u"Remove the target \"app.exe\"?\r\nIts rows go too.");
}

TEST(ConfirmDialog, OnlyYesConfirms) {
  test::EnsureOffscreenApp();
  struct TCase {
    const char* Name;
    std::function<void(QMessageBox&)> Act;
    bool Expected;
  };
  // Only a click on Yes gives true; Return gives false because No is the default button.
  const TCase Cases[] = {
      {"YesButton", [](QMessageBox& Box) { Box.button(QMessageBox::Yes)->click(); }, true},
      {"NoButton", [](QMessageBox& Box) { Box.button(QMessageBox::No)->click(); }, false},
      {"EnterTakesTheDefaultNo", [](QMessageBox& Box) { QTest::keyClick(&Box, Qt::Key_Return); }, false},
      {"Escape", [](QMessageBox& Box) { QTest::keyClick(&Box, Qt::Key_Escape); }, false},
  };
  for (const TCase& C : Cases) {
    QString Text;
    EXPECT_EQ(AskAndAnswer(C.Act, Text), C.Expected) << C.Name;
    EXPECT_EQ(Text, QStringLiteral("Remove the target \"app.exe\"?\nIts rows go too.")) << C.Name;
  }
}

}  // namespace
}  // namespace ql
