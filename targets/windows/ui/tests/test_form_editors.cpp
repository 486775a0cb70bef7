// The layout and menu editors on dialogs and menus that windres built (platform/tests/data/pe,
// make_dialog_fixtures.sh): each node gets its editor, a control moved and resized in the
// editor takes translated bounds, and the built file carries them (pefile reads the template).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <set>

#include "core/file_utils.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "document/editor_factories.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/typed_links.h"
#include "core/ui/font_metrics.h"
#include "forms/dialog_pictures.h"
#include "forms/list_controls.h"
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

// The dialogs of layout64.exe (make_layout_fixtures.sh) in their editors, drawn as Wine draws
// them (scripts/dialog-peer.sh lays the same dialogs out in Wine).
class LayoutFixtureEditors : public FormEditors {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    RegisterWindowsLook();
    RegisterFormPainting();
    ScanFixture("layout64.exe");
    Window = std::make_unique<QWidget>();
    Window->resize(700, 500);
  }
  // The dialog's editor and its picture.
  TRadFormEditor* Open(const char16_t* Name) {
    TNode* Node = ResourceNode(u"Dialogs", Name);
    if (!Node) return nullptr;
    auto* Editor = dynamic_cast<TRadFormEditor*>(Node->CreateEditor(Window.get()));
    if (Editor) Editor->resize(600, 400);
    return Editor;
  }
  static TRadControl* Control(TRadFormEditor& Editor, const char16_t* Name) {
    return dynamic_cast<TRadControl*>(Editor.GetForm()->FindInRoot(Name));
  }
  // The colours of the control's rectangle in the picture.
  static std::set<QRgb> Colours(const QImage& Image, const TRadControl& Control) {
    std::set<QRgb> Found;
    for (int Y = Control.GetViewTop(); Y < Control.GetViewBottom(); ++Y)
      for (int X = Control.GetViewLeft(); X < Control.GetViewRight(); ++X)
        Found.insert(Image.pixel(X, Y) | 0xFF000000u);
    return Found;
  }
};

// WS_DISABLED controls are drawn as Windows draws disabled controls: check boxes and radio
// buttons without the window colour inside their box, their marks and texts greyed (embossed);
// a text still to be translated keeps the untranslated colour on its shadow copy (the editor's
// mark). An enabled control beside them keeps its look.
TEST_F(LayoutFixtureEditors, DisabledControlsAreDrawnGreyed) {
  TRadFormEditor* Editor = Open(u"303");
  ASSERT_NE(Editor, nullptr);
  const QImage Image = test::Grab(*Editor);
  const QRgb Window = ToQColor(clWindow).rgb() | 0xFF000000u, Highlight = ToQColor(clBtnHighlight).rgb() | 0xFF000000u;
  for (const char16_t* Name : {u"3301", u"3302", u"3303", u"3304"}) {
    SCOPED_TRACE(WideToUtf8(Name));
    TRadControl* Disabled = Control(*Editor, Name);
    ASSERT_NE(Disabled, nullptr);
    EXPECT_FALSE(Disabled->GetEnabled());
    const std::set<QRgb> Seen = Colours(Image, *Disabled);
    if (dynamic_cast<TRadButtonControl*>(Disabled)) {
      // Inside the box beside the text, where an enabled box is white.
      const QRgb Inside =
          Image.pixel(Disabled->GetViewLeft() + 6, Disabled->GetViewTop() + Disabled->GetViewHeight() / 2);
      EXPECT_NE(Inside | 0xFF000000u, Window) << "no white box";
    }
    EXPECT_EQ(Seen.count(Highlight), 1u) << "the embossed copy";
  }
  TRadControl* Enabled = Control(*Editor, u"3305");
  ASSERT_NE(Enabled, nullptr);
  EXPECT_TRUE(Enabled->GetEnabled());
  delete Editor;
}

// An icon static naming its icon by a string finds it among the program's icons as one naming it
// by ordinal does, and shows it at its 32 x 32 pixels.
TEST_F(LayoutFixtureEditors, IconNamedByAStringIsFoundAsByOrdinal) {
  TRadFormEditor* Editor = Open(u"304");
  ASSERT_NE(Editor, nullptr);
  for (const char16_t* Name : {u"3403", u"3404"}) {
    SCOPED_TRACE(WideToUtf8(Name));
    auto* Icon = dynamic_cast<TRadIconPicture*>(Control(*Editor, Name));
    ASSERT_NE(Icon, nullptr);
    ASSERT_NE(Icon->GetGraphic(), nullptr);
    EXPECT_EQ(Icon->GetViewWidth(), 32);
    EXPECT_EQ(Icon->GetViewHeight(), 32);
  }
  const QImage Image = test::Grab(*Editor);
  auto* Named = Control(*Editor, u"3403");
  EXPECT_EQ(Image.pixel(Named->GetViewLeft() + 16, Named->GetViewTop() + 16) | 0xFF000000u, qRgb(255, 0, 0));
  delete Editor;
}

// The dialog font's weight and italic are drawn: an italic text's letters lean.
TEST_F(LayoutFixtureEditors, DialogFontStyleIsDrawn) {
  TRadFormEditor* Editor = Open(u"301");
  ASSERT_NE(Editor, nullptr);
  ASSERT_NE(Editor->GetForm()->GetNativeFont(), nullptr);
  EXPECT_TRUE(Editor->GetForm()->GetNativeFont()->GetStyle().Contains(fsItalic));
  TRadControl* Text = Control(*Editor, u"3101");
  ASSERT_NE(Text, nullptr);
  // The first letter, "I": in italics its top row starts right of its bottom row.
  const QImage Image = test::Grab(*Editor);
  const QRgb Face = ToQColor(clBtnFace).rgb() | 0xFF000000u;
  const auto Ink = [&](int X, int Y) { return (Image.pixel(X, Y) | 0xFF000000u) != Face; };
  int First = -1;
  for (int X = Text->GetViewLeft(); X < Text->GetViewRight() && First < 0; ++X)
    for (int Y = Text->GetViewTop(); Y < Text->GetViewBottom() && First < 0; ++Y)
      if (Ink(X, Y)) First = X;
  ASSERT_GE(First, 0);
  int TopRow = -1, BottomRow = -1, TopStart = -1, BottomStart = -1;
  for (int Y = Text->GetViewTop(); Y < Text->GetViewBottom(); ++Y)
    for (int X = First; X < First + 5; ++X)
      if (Ink(X, Y)) {
        if (TopRow < 0) TopRow = Y, TopStart = X;
        BottomRow = Y, BottomStart = X;
        break;
      }
  EXPECT_GT(BottomRow, TopRow + 5);
  EXPECT_GT(TopStart, BottomStart);
  delete Editor;
}

}  // namespace
}  // namespace ql::wintest
