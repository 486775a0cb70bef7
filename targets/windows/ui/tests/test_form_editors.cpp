// The layout and menu editors on dialogs and menus that windres built (platform/tests/data/pe,
// make_dialog_fixtures.sh): each node gets its editor, a control moved and resized in the
// editor takes translated bounds, and the built file carries them (pefile reads the template).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/file_utils.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "document/editor_factories.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/typed_links.h"
#include "forms/ui/form_editor.h"
#include "forms/ui/menu_editor.h"
#include "forms/ui/painting.h"
#include "forms/ui/windows_look.h"
#include "targets/windows/tests/win_test_support.h"
#include "targets/windows/ui/tests/editor_test_support.h"
#include "targets/windows/ui/accelerator_editor.h"
#include "targets/windows/win_target.h"

namespace ql::wintest {
namespace {

class FormEditors : public WinEditorTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    RegisterWindowsLook();
    RegisterFormPainting();
    ScanFixture("dialogs32.exe");
    Window = std::make_unique<QWidget>();
    Window->resize(700, 500);
  }
  void TearDown() override {
    Window.reset();  // the editors first
    Document.reset();
    ResetEditorFactories();
    UnregisterFormPainting();
    UnregisterWindowsLook();
    UnregisterLooks();
    WinTest::TearDown();
  }
  TNode* ResourceNode(const char16_t* Folder, const char16_t* Name) const {
    TNode* Type = Target->FindNode(Folder, nullptr, false);
    return Type ? Type->FindNode(Name, nullptr, false) : nullptr;
  }

  std::unique_ptr<QWidget> Window;
};

TEST_F(FormEditors, DialogAndMenuNodesGetTheirEditors) {
  for (const char16_t* Name : {u"100", u"101", u"102", u"103"}) {
    TNode* Node = ResourceNode(u"Dialogs", Name);
    ASSERT_NE(Node, nullptr) << WideToUtf8(Name);
    auto* Editor = dynamic_cast<TRadFormEditor*>(Node->CreateEditor(Window.get()));
    ASSERT_NE(Editor, nullptr) << WideToUtf8(Name);
    EXPECT_EQ(Editor->GetNode(), Node);
    EXPECT_EQ(Editor->GetForm(), Node->GetRootElement());
    EXPECT_EQ(Editor->GetLook()->GetName(), u"Windows");
    EXPECT_FALSE(test::Grab(*Editor).isNull());
    delete Editor;
  }
  TNode* MenuNode = ResourceNode(u"Menus", u"200");
  ASSERT_NE(MenuNode, nullptr);
  auto* Menu = dynamic_cast<TMenuEditor*>(MenuNode->CreateEditor(Window.get()));
  ASSERT_NE(Menu, nullptr);
  ASSERT_NE(Menu->GetCurrent(), nullptr);
  EXPECT_EQ(Menu->GetCurrent()->GetCaption(), u"&File");
  QTest::keyClick(Menu, Qt::Key_Down);
  EXPECT_EQ(Menu->GetCurrent()->GetCaption(), u"&Open");
  QTest::keyClick(Menu, Qt::Key_Down);
  EXPECT_TRUE(Menu->GetCurrent()->IsSeparator());
  delete Menu;
}

TEST_F(FormEditors, MovedAndResizedControlReachesTheTranslationAndTheBuiltFile) {
  bool Skipped = false;
  const std::vector<std::string> Source = PeerDialogControls(File, 100, Skipped);
  if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  ASSERT_FALSE(Source.empty());
  EXPECT_EQ(Source[0], "1 180 140 50 14");

  TNode* Node = ResourceNode(u"Dialogs", u"100");
  ASSERT_NE(Node, nullptr);
  auto* Editor = dynamic_cast<TRadFormEditor*>(Node->CreateEditor(Window.get()));
  ASSERT_NE(Editor, nullptr);
  Editor->resize(700, 500);
  TRadForm* Form = Editor->GetForm();
  TGraph* Ok = nullptr;
  for (int I = 0; I < Form->GetChildCount(); ++I)
    if (auto* C = dynamic_cast<TRadComponent*>(Form->GetChild(I)); C && C->GetDisplayText() == u"OK") Ok = C;
  ASSERT_NE(Ok, nullptr);
  // Select it with the mouse, then move 6 and widen 4 dialog units with the keys.
  QTest::mouseClick(Editor, Qt::LeftButton, {}, QPoint(Ok->GetViewCenterX(), Ok->GetViewCenterY()));
  ASSERT_EQ(Editor->GetSelected(), Ok);
  for (int I = 0; I < 6; ++I) QTest::keyClick(Editor, Qt::Key_Right, Qt::ControlModifier);
  for (int I = 0; I < 4; ++I) QTest::keyClick(Editor, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Ok->GetLeft(), 186);
  EXPECT_EQ(Ok->GetWidth(), 54);
  auto* Left = dynamic_cast<TIntegerLink*>(Ok->FindLink(u"Left", nullptr));
  ASSERT_NE(Left, nullptr);
  EXPECT_TRUE(Left->HasTranslation());  // the move is a translation of the position
  EXPECT_EQ(Left->GetNative(), 180);
  ASSERT_NE(Left->GetTranslationValue(), nullptr);
  EXPECT_EQ(Left->GetTranslationValue()->GetText(), u"186");

  BuildDocument(*Document, Target, 0);
  std::vector<std::string> Expected = Source;
  Expected[0] = "1 186 140 54 14";
  EXPECT_EQ(PeerDialogControls(Built(), 100, Skipped), Expected);

  // A drag moves it further by whole pixels; the built file follows the translation.
  const QPoint From(Ok->GetViewCenterX(), Ok->GetViewCenterY());
  QTest::mousePress(Editor, Qt::LeftButton, {}, From);
  QTest::mouseMove(Editor, From - QPoint(40, 16));
  QTest::mouseRelease(Editor, Qt::LeftButton, {}, From - QPoint(40, 16));
  const int32_t X = Ok->GetLeft(), Y = Ok->GetTop();
  EXPECT_LT(X, 186);
  EXPECT_LT(Y, 140);
  BuildDocument(*Document, Target, 0);
  const std::vector<std::string> Moved = PeerDialogControls(Built(), 100, Skipped);
  ASSERT_FALSE(Moved.empty());
  EXPECT_EQ(Moved[0], "1 " + std::to_string(X) + " " + std::to_string(Y) + " 54 14");
  delete Editor;
}

}  // namespace
}  // namespace ql::wintest
