// The layout and menu editors on dialogs and menus that windres built (platform/tests/data/pe,
// make_dialog_fixtures.sh): each node gets its editor, a control moved and resized in the
// editor takes translated bounds, and the built file carries them (pefile reads the template).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QFile>

#include "core/file_utils.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "document/editor_factories.h"
#include "document/languages.h"
#include "document/scan_build.h"
#include "document/typed_links.h"
#include "core/ui/font_metrics.h"
#include "core/ui/text_renderer.h"
#include "forms/dialog_pictures.h"
#include "forms/list_controls.h"
#include "forms/ui/form_editor.h"
#include "forms/ui/menu_editor.h"
#include "forms/ui/component_paint.h"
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

// The dialogs of styles64.exe (make_style_fixtures.sh): controls of the styles that change how
// they draw (multi-line and aligned edits, static texts without prefixes, with tabs, ellipses and
// borders, aligned buttons, check boxes and group boxes, a mirrored dialog, Arabic, the system
// font and MS Sans Serif at other sizes, italics, icons, SysLink texts, common controls).
class StyleFixtureEditors : public LayoutFixtureEditors {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // The dialogs measure their fonts as the program does: other sizes than 8 points too.
    test::EnsureOffscreenApp();
    InitializeTextRenderers();
    RegisterWindowsLook();
    RegisterFormPainting();
    ScanFixture("styles64.exe");
    Window = std::make_unique<QWidget>();
    Window->resize(700, 500);
  }
  void TearDown() override {
    FormEditors::TearDown();
    FinalizeTextRenderers();
  }
};

// Each control where Wine's dialog manager puts it and its text where the control draws it, at
// the editor's own dialog units, within a pixel: what scripts/dialog-peer.sh measured in Wine 8
// with Wine's own fonts (its window rectangle from the dialog's client area, and the first and
// last column and row of its text's ink; none for a control without text).
TEST_F(StyleFixtureEditors, ControlsAndTheirTextsLieWhereWinesDialogManagerPutsThem) {
  if (!QFile::exists("/usr/share/wine/fonts/tahoma.ttf") || !QFile::exists("/usr/share/wine/fonts/system.ttf") ||
      !QFile::exists("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"))
    GTEST_SKIP() << "the stand-in faces are missing (fonts-wine, fonts-liberation)";
  struct TInk {
    int First = -1, Last = -1, Top = -1, Bottom = -1;
  };
  const struct {
    const char16_t* Dialog;
    const char16_t* Id;
    std::vector<int> Rect;  // left, top, width, height
    TInk Ink;
  } Rows[] = {
      {u"400", u"4001", {11, 11, 180, 65}, {6, 153, 5, 41}},
      {u"400", u"4002", {203, 11, 177, 65}, {6, 170, 5, 13}},
      {u"400", u"4003", {11, 85, 180, 65}, {6, 153, 5, 41}},
      {u"400", u"4004", {203, 85, 177, 49}, {13, 157, 5, 26}},
      {u"400", u"4005", {11, 158, 180, 49}, {17, 172, 5, 26}},
      {u"400", u"4006", {203, 141, 177, 49}, {6, 158, 5, 28}},
      {u"400", u"4007", {11, 215, 120, 20}, {38, 78, 5, 13}},
      {u"400", u"4008", {143, 215, 120, 20}, {86, 112, 5, 15}},
      {u"400", u"4009", {270, 215, 110, 20}, {6, 45, 5, 9}},
      {u"400", u"4010", {11, 244, 120, 20}, {6, 112, 5, 15}},
      {u"400", u"4011", {143, 244, 237, 26}, {3, 216, 2, 23}},
      {u"401", u"4101", {11, 11, 150, 13}, {0, 90, 2, 12}},
      {u"401", u"4102", {195, 11, 150, 13}, {0, 76, 2, 12}},
      {u"401", u"4103", {11, 33, 225, 13}, {0, 134, 2, 10}},
      {u"401", u"4104", {11, 54, 150, 13}, {0, 148, 2, 10}},
      {u"401", u"4105", {195, 54, 150, 26}, {0, 148, 2, 10}},
      {u"401", u"4106", {11, 89, 225, 13}, {0, 210, 2, 12}},
      {u"401", u"4107", {11, 109, 225, 13}, {0, 209, 2, 12}},
      // SS_WORDELLIPSIS: Wine puts an ellipsis before the text as well (README), its ink not compared.
      {u"401", u"4108", {11, 128, 225, 13}, {}},
      {u"401", u"4109", {11, 151, 120, 20}, {2, 67, 4, 12}},
      {u"401", u"4110", {143, 151, 120, 20}, {8, 100, 6, 14}},
      {u"401", u"4111", {11, 179, 120, 13}, {0, 51, 2, 12}},
      {u"401", u"4112", {143, 179, 120, 16}, {17, 90, 3, 11}},
      {u"401", u"4113", {270, 179, 110, 13}, {7, 100, 2, 12}},
      {u"401", u"4114", {11, 203, 150, 26}, {0, 131, 2, 23}},
      {u"401", u"4115", {195, 203, 120, 39}, {0, 119, 2, 25}},
      {u"402", u"4201", {11, 11, 90, 23}, {1, 18, 7, 15}},
      {u"402", u"4202", {108, 11, 90, 23}, {61, 84, 7, 17}},
      {u"402", u"4203", {206, 11, 90, 33}, {35, 51, 4, 13}},
      {u"402", u"4204", {303, 11, 75, 33}, {19, 51, 22, 29}},
      {u"402", u"4205", {11, 49, 90, 33}, {1, 37, 3, 13}},
      {u"402", u"4206", {108, 49, 90, 33}, {23, 83, 21, 31}},
      {u"402", u"4207", {206, 49, 90, 39}, {5, 75, 8, 29}},
      {u"402", u"4208", {303, 49, 75, 39}, {1, 59, 8, 29}},
      {u"402", u"4209", {11, 98, 120, 16}, {56, 110, 3, 13}},
      {u"402", u"4210", {143, 98, 120, 33}, {30, 99, 0, 32}},
      {u"402", u"4211", {11, 122, 120, 16}, {29, 97, 3, 11}},
      {u"402", u"4212", {270, 98, 110, 16}, {18, 87, 3, 13}},
      {u"402", u"4213", {11, 146, 120, 16}, {61, 111, 3, 13}},
      {u"402", u"4214", {143, 146, 120, 16}, {31, 95, 3, 11}},
      {u"402", u"4215", {270, 122, 110, 39}, {17, 96, 3, 26}},
      {u"402", u"4216", {11, 171, 120, 39}, {17, 107, 8, 29}},
      {u"402", u"4217", {143, 171, 90, 23}, {21, 61, 7, 15}},
      {u"402", u"4218", {240, 171, 75, 23}, {27, 43, 7, 15}},
      {u"402", u"4219", {11, 219, 180, 49}, {111, 165, 2, 12}},
      {u"402", u"4220", {198, 219, 180, 49}, {52, 120, 2, 12}},
      {u"402", u"4221", {143, 198, 120, 20}, {17, 80, 8, 16}},
      {u"403", u"4301", {184, 11, 165, 13}, {28, 164, 2, 12}},
      {u"403", u"4302", {15, 11, 150, 13}, {4, 50, 2, 12}},
      {u"403", u"4303", {184, 33, 165, 20}, {}},
      {u"403", u"4304", {90, 33, 75, 23}, {24, 54, 8, 15}},
      {u"403", u"4305", {229, 62, 120, 16}, {54, 102, 3, 11}},
      {u"403", u"4306", {45, 62, 120, 16}, {42, 102, 3, 11}},
      {u"403", u"4307", {184, 85, 165, 65}, {129, 156, 3, 12}},
      {u"403", u"4308", {15, 85, 150, 52}, {}},
      {u"403", u"4309", {184, 159, 165, 21}, {}},
      {u"403", u"4310", {15, 159, 150, 13}, {95, 148, 3, 12}},
      {u"403", u"4311", {184, 187, 165, 16}, {}},
      {u"403", u"4312", {15, 187, 150, 24}, {}},
      {u"403", u"4313", {333, 211, 16, 23}, {}},
      {u"404", u"4401", {11, 11, 270, 13}, {1, 54, 3, 12}},
      {u"404", u"4402", {11, 33, 270, 13}, {0, 104, 3, 12}},
      {u"404", u"4403", {11, 57, 75, 23}, {25, 41, 8, 17}},
      {u"405", u"4501", {14, 14, 300, 40}, {0, 284, 3, 31}},
      {u"405", u"4502", {14, 64, 160, 20}, {1, 61, 3, 12}},
      {u"405", u"4503", {14, 100, 100, 28}, {29, 70, 9, 18}},
      {u"405", u"4504", {140, 100, 160, 24}, {19, 84, 7, 16}},
      {u"405", u"4505", {14, 140, 200, 28}, {}},
      {u"406", u"4601", {14, 14, 300, 40}, {0, 290, 3, 28}},
      {u"406", u"4602", {14, 64, 160, 20}, {1, 53, 3, 12}},
      {u"406", u"4603", {14, 100, 100, 28}, {30, 69, 9, 18}},
      {u"406", u"4604", {140, 100, 160, 24}, {18, 79, 7, 16}},
      {u"406", u"4605", {14, 140, 200, 20}, {66, 134, 3, 12}},
      {u"407", u"4701", {16, 18, 338, 50}, {0, 273, 4, 19}},
      {u"407", u"4702", {16, 80, 180, 25}, {1, 68, 4, 15}},
      {u"407", u"4703", {16, 125, 113, 35}, {33, 79, 11, 22}},
      {u"407", u"4704", {158, 175, 225, 25}, {159, 224, 4, 19}},
      {u"408", u"4801", {12, 12, 74, 25}, {8, 66, 7, 16}},
      {u"408", u"4802", {96, 12, 74, 25}, {29, 43, 8, 16}},
      {u"408", u"4803", {180, 12, 84, 25}, {7, 76, 6, 16}},
      {u"408", u"4804", {275, 12, 88, 25}, {2, 87, 8, 16}},
      {u"408", u"4805", {12, 49, 210, 35}, {0, 186, 2, 25}},
      {u"408", u"4806", {12, 91, 105, 18}, {17, 81, 4, 15}},
      {u"409", u"4901", {12, 12, 420, 18}, {0, 343, 2, 13}},
      {u"409", u"4902", {12, 35, 175, 35}, {0, 146, 2, 25}},
      {u"409", u"4903", {210, 35, 88, 25}, {15, 72, 7, 16}},
      {u"410", u"5001", {11, 11, 180, 33}, {0, 160, 2, 23}},
      {u"410", u"5002", {11, 52, 75, 23}, {22, 53, 7, 15}},
      {u"410", u"5003", {105, 52, 120, 20}, {18, 67, 5, 13}},
      {u"411", u"5101", {11, 11, 180, 30}, {0, 175, 2, 21}},
      {u"411", u"5102", {11, 48, 75, 21}, {20, 51, 6, 13}},
      {u"411", u"5103", {105, 48, 120, 18}, {17, 66, 4, 11}},
      {u"412", u"5201", {11, 11, 60, 65}, {}},
      {u"412", u"5202", {83, 11, 32, 32}, {}},
      {u"412", u"5203", {135, 11, 32, 32}, {}},
      {u"412", u"5204", {188, 11, 32, 32}, {}},
      {u"412", u"5205", {240, 11, 32, 32}, {}},
      {u"412", u"5206", {11, 89, 225, 16}, {}},
      {u"412", u"5207", {11, 114, 165, 33}, {}},
      {u"412", u"5208", {195, 114, 150, 16}, {}},
      {u"413", u"5301", {11, 11, 150, 65}, {}},
      {u"413", u"5302", {173, 11, 150, 65}, {}},
      {u"413", u"5303", {333, 11, 36, 20}, {}},
      {u"413", u"5304", {11, 89, 150, 24}, {}},
      {u"413", u"5305", {173, 89, 23, 81}, {}},
      {u"413", u"5306", {210, 89, 150, 33}, {}},
      {u"413", u"5307", {11, 127, 150, 52}, {}},
      {u"413", u"5308", {11, 203, 150, 22}, {}},
      {u"413", u"5309", {173, 203, 150, 21}, {}},
      {u"413", u"5310", {210, 130, 150, 49}, {}},
      // Etched lines 2 pixels thick and 2 longer than their templates, whatever the template's
      // other side; an etched frame keeps its template.
      {u"414", u"5401", {11, 11, 182, 2}, {}},
      {u"414", u"5402", {203, 11, 179, 2}, {}},
      {u"414", u"5403", {11, 39, 2, 67}, {}},
      {u"414", u"5404", {23, 39, 2, 67}, {}},
      {u"414", u"5405", {63, 39, 90, 65}, {}},
      // WS_BORDER: the texts inside the sunken edge.
      {u"414", u"5406", {165, 39, 90, 23}, {20, 62, 7, 15}},
      {u"414", u"5407", {270, 39, 90, 23}, {25, 58, 7, 15}},
      {u"414", u"5408", {165, 72, 113, 20}, {19, 110, 5, 13}},
      {u"414", u"5409", {285, 72, 98, 20}, {19, 88, 5, 13}},
      {u"414", u"5410", {11, 114, 180, 49}, {10, 83, 4, 14}},
      {u"414", u"5411", {203, 101, 90, 23}, {21, 61, 7, 15}},
      // Texts aligned in what their up-down controls leave of them.
      {u"414", u"5412", {203, 133, 149, 13}, {2, 132, 2, 12}},
      {u"414", u"5413", {352, 133, 16, 13}, {}},
      {u"414", u"5414", {219, 156, 149, 13}, {28, 132, 2, 12}},
      {u"414", u"5415", {203, 156, 16, 13}, {}},
      {u"414", u"5416", {11, 176, 74, 20}, {32, 41, 6, 13}},
      {u"414", u"5417", {83, 176, 16, 20}, {}},
  };
  std::map<std::u16string, std::unique_ptr<TRadFormEditor>> Editors;
  for (const auto& Row : Rows) {
    SCOPED_TRACE(WideToUtf8(Row.Dialog) + "/" + WideToUtf8(Row.Id));
    auto& Editor = Editors[Row.Dialog];
    if (!Editor) Editor.reset(Open(Row.Dialog));
    ASSERT_NE(Editor, nullptr);
    const TRadForm& Form = *Editor->GetForm();
    TRadControl* Shown = Control(*Editor, Row.Id);
    ASSERT_NE(Shown, nullptr);
    const std::vector<int> Rect = {Shown->GetViewLeft() - Form.GetViewClientLeft(),
                                   Shown->GetViewTop() - Form.GetViewClientTop(), Shown->GetViewWidth(),
                                   Shown->GetViewHeight()};
    for (size_t I = 0; I < 4; ++I) EXPECT_NEAR(Rect[I], Row.Rect[I], 1) << "rectangle " << I;
    if (Row.Ink.First < 0) continue;
    TRect Ink;
    ASSERT_TRUE(DrawnTextInk(*Editor->GetLook(), *Shown, Editor->width(), Editor->height(), Ink));
    EXPECT_NEAR(Ink.Left, Row.Ink.First, 1) << "first column";
    EXPECT_NEAR(Ink.Right - 1, Row.Ink.Last, 1) << "last column";
    EXPECT_NEAR(Ink.Top, Row.Ink.Top, 1) << "first row";
    EXPECT_NEAR(Ink.Bottom - 1, Row.Ink.Bottom, 1) << "last row";
  }
}

// An etched line drawn thinner than its template is still grabbed where it is drawn, on either of
// its two rows or columns; its template keeps its size, in the project and in the built file,
// until the user resizes it: moved, only its place changes.
TEST_F(StyleFixtureEditors, EtchedLineIsGrabbedWhereItIsDrawnAndKeepsItsTemplate) {
  bool Skipped = false;
  const std::vector<std::string> Source = PeerDialogControls(File, 414, Skipped);
  if (Skipped) GTEST_SKIP() << "python3-pefile is not installed (scripts/install-deps.sh installs it)";
  ASSERT_GE(Source.size(), 4u);
  EXPECT_EQ(Source[0], "5401 7 7 120 1");
  TRadFormEditor* Editor = Open(u"414");
  ASSERT_NE(Editor, nullptr);
  for (const char16_t* Id : {u"5401", u"5402", u"5403", u"5404"}) {
    TRadControl* Line = Control(*Editor, Id);
    ASSERT_NE(Line, nullptr);
    const bool Across = Line->GetViewHeight() == 2;
    for (int Along : {20, Across ? Line->GetViewWidth() / 2 : Line->GetViewHeight() / 2})
      for (int Side : {0, 1}) {
        SCOPED_TRACE(WideToUtf8(Id) + " at " + std::to_string(Along) + ", " + std::to_string(Side));
        const QPoint At = Across ? QPoint(Line->GetViewLeft() + Along, Line->GetViewTop() + Side)
                                 : QPoint(Line->GetViewLeft() + Side, Line->GetViewTop() + Along);
        QTest::mouseClick(Editor, Qt::LeftButton, {}, At);
        EXPECT_EQ(Editor->GetSelected(), Line);
      }
  }
  TRadControl* Line = Control(*Editor, u"5401");
  QTest::mouseClick(Editor, Qt::LeftButton, {}, QPoint(Line->GetViewLeft() + 20, Line->GetViewTop()));
  ASSERT_EQ(Editor->GetSelected(), Line);
  for (int I = 0; I < 3; ++I) QTest::keyClick(Editor, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(Line->GetLeft(), 10);
  EXPECT_EQ(Line->GetViewWidth(), 182);
  EXPECT_EQ(Line->GetViewHeight(), 2);
  for (const TIntegerLink* Size : {Line->GetWidthLink(), Line->GetHeightLink()}) EXPECT_FALSE(Size->HasTranslation());
  BuildDocument(*Document, Target, 0);
  std::vector<std::string> Expected = Source;
  Expected[0] = "5401 10 7 120 1";
  EXPECT_EQ(PeerDialogControls(Built(), 414, Skipped), Expected);
  delete Editor;
}

// Etched lines and the sunken edge of WS_BORDER drawn as in Wine's pictures of dialog 414, pixel
// by pixel in the system colours (relative to each control's rectangle; negative from its right
// or bottom edge): a line's shadow row and highlight row and nothing beyond them; the edge's
// shadow and dark shadow rings, light and highlight at the bottom right, the control inside.
TEST_F(StyleFixtureEditors, EtchedLinesAndSunkenEdgesAreDrawnAsWineDrawsThem) {
  TRadFormEditor* Editor = Open(u"414");
  ASSERT_NE(Editor, nullptr);
  const QImage Image = test::Grab(*Editor);
  const struct {
    const char16_t* Id;
    int X, Y;
    TColor Colour;
  } Rows[] = {
      {u"5401", 0, 0, clBtnShadow},      {u"5401", -2, 0, clBtnShadow},    {u"5401", -1, 0, clBtnHighlight},
      {u"5401", 0, 1, clBtnHighlight},   {u"5401", 90, 2, clBtnFace},      {u"5402", 90, 0, clBtnShadow},
      {u"5402", 90, 1, clBtnHighlight},  {u"5402", 90, 2, clBtnFace},      {u"5402", 90, 18, clBtnFace},
      {u"5404", 0, 30, clBtnShadow},     {u"5404", 1, 30, clBtnHighlight}, {u"5404", 2, 30, clBtnFace},
      {u"5404", 28, 30, clBtnFace},      {u"5404", 0, -1, clBtnHighlight},
      // The push button: the sunken edge, then the raised face inside it.
      {u"5406", 0, 0, clBtnShadow},      {u"5406", 1, 1, cl3DDkShadow},    {u"5406", -1, -1, clBtnHighlight},
      {u"5406", -2, -2, cl3DLight},      {u"5406", -3, -3, cl3DDkShadow},  {u"5406", -4, -4, clBtnShadow},
      {u"5406", 10, 0, clBtnShadow},     {u"5406", 0, 10, clBtnShadow},    {u"5406", 10, -1, clBtnHighlight},
      {u"5406", 10, -2, cl3DLight},      {u"5406", 10, -3, cl3DDkShadow},  {u"5411", 0, 0, clBtnShadow},
      {u"5411", 1, 1, cl3DDkShadow},     {u"5411", -3, -3, cl3DDkShadow},
      // The check box and radio button on the face colour inside the edge.
      {u"5408", 0, 0, clBtnShadow},      {u"5408", 1, 1, cl3DDkShadow},    {u"5408", -1, -1, clBtnHighlight},
      {u"5408", -2, -2, cl3DLight},      {u"5408", -3, -3, clBtnFace},     {u"5409", 1, 1, cl3DDkShadow},
      {u"5409", -3, -3, clBtnFace},
      // The group box's etched frame inside the edge, from its caption's middle row down.
      {u"5410", 0, 0, clBtnShadow},      {u"5410", 1, 1, cl3DDkShadow},    {u"5410", 2, 2, clBtnFace},
      {u"5410", 2, 7, clBtnShadow},      {u"5410", 3, 8, clBtnHighlight},  {u"5410", -3, -3, clBtnHighlight},
      {u"5410", -4, -4, clBtnShadow},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(WideToUtf8(Row.Id) + " (" + std::to_string(Row.X) + ", " + std::to_string(Row.Y) + ")");
    TRadControl* Shown = Control(*Editor, Row.Id);
    ASSERT_NE(Shown, nullptr);
    const int X = Row.X < 0 ? Shown->GetViewRight() + Row.X : Shown->GetViewLeft() + Row.X;
    const int Y = Row.Y < 0 ? Shown->GetViewBottom() + Row.Y : Shown->GetViewTop() + Row.Y;
    EXPECT_EQ(QColor(Image.pixel(X, Y)).name().toStdString(), ToQColor(Row.Colour).name().toStdString());
  }
  delete Editor;
}

}  // namespace
}  // namespace ql::wintest
