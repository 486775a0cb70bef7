// Dialogs laid out in the form editor as the Windows dialog manager lays them out: dialog units
// mapped value by value with MulDiv of the font's base units, the message-box font that a size of
// 0x7FFF without a face asks for, and the controls the system sizes itself (icon statics without
// their icon, list boxes cut to whole items, up-down controls fitted to their buddy).
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "core/dialog_units.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "core/ui/windows_faces.h"
#include "document/document.h"
#include "document/languages.h"
#include "forms/list_controls.h"
#include "forms/ui/component_paint.h"
#include "forms/ui/form_editor.h"
#include "forms/ui/painting.h"
#include "targets/windows/tests/win_test_support.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_dialog.h"
#include "targets/windows/win_form.h"
#include "targets/windows/win_nodes.h"
#include "targets/windows/win_target.h"

namespace ql::wintest {
namespace {

std::string Wide(const std::u16string& Text) {
  std::string Out;
  for (char16_t C : Text) Out += LE16(static_cast<uint16_t>(C));
  return Out + LE16(0);
}
std::string Pad(std::string Data) { return Data + std::string((4 - Data.size() % 4) % 4, '\0'); }

// One control of a standard template: its class by ordinal or by name, its title a text or an
// ordinal.
struct TItem {
  uint32_t Style, ExStyle;
  int16_t X, Y, CX, CY;
  uint16_t Id;
  uint16_t ClassOrdinal;        // 0: ClassName
  std::u16string ClassName;
  std::u16string Title;
  uint16_t TitleOrdinal = 0;  // not 0: the title is this ordinal
};

// A standard template (DS_SETFONT) with the font and items given, 120 x 80 dialog units.
std::string DialogTemplate(uint16_t PointSize, const std::u16string& Face, const std::vector<TItem>& Items,
                           uint32_t ExStyle = 0) {
  std::string Data = LE32(0x80C80040u) + LE32(ExStyle) + LE16(static_cast<uint16_t>(Items.size())) + LE16(0) + LE16(0) +
                     LE16(120) + LE16(80) + LE16(0) + LE16(0) + Wide(u"") + LE16(PointSize) + Wide(Face);
  for (const TItem& Item : Items) {
    Data = Pad(Data);
    Data += LE32(Item.Style | 0x50000000u) + LE32(Item.ExStyle) + LE16(static_cast<uint16_t>(Item.X)) +
            LE16(static_cast<uint16_t>(Item.Y)) + LE16(static_cast<uint16_t>(Item.CX)) +
            LE16(static_cast<uint16_t>(Item.CY)) + LE16(Item.Id);
    Data += Item.ClassOrdinal ? LE16(0xFFFF) + LE16(Item.ClassOrdinal) : Wide(Item.ClassName);
    Data += Item.TitleOrdinal ? LE16(0xFFFF) + LE16(Item.TitleOrdinal) : Wide(Item.Title);
    Data += LE16(0);
  }
  return Data;
}

// An extended template (DIALOGEX) without items, its font 8-point "MS Shell Dlg" of the weight
// and italic byte given.
std::string ExtendedTemplate(uint16_t Weight, uint8_t Italic) {
  return LE16(1) + LE16(0xFFFF) + LE32(0) + LE32(0) + LE32(0x80C80040u) + LE16(0) + LE16(0) + LE16(0) + LE16(120) +
         LE16(80) + LE16(0) + LE16(0) + Wide(u"") + LE16(8) + LE16(Weight) + std::string(1, static_cast<char>(Italic)) +
         std::string(1, '\1') + Wide(u"MS Shell Dlg");
}

class DialogLayout : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    test::EnsureOffscreenApp();
    LoadWindowsFaces();
    Document = QlCreate<TDocument>();
    Document->AddLanguageById("de");
    auto Owned = QlCreate<TWindowsResourceBinaryTarget>();
    Target = Owned.release();  // the document owns it
    Target->SetDocument(Document.get());
  }
  void TearDown() override {
    Editor.reset();
    Document.reset();
    WinTest::TearDown();
  }

  // The dialog read from Data (a build pass when Build, answering what it wrote).
  std::string Process(const std::string& Data, bool Build = false) {
    if (!Node) NewDialog();
    Document->SetState(dsProcessing);
    TWinBinaryStream Stream(std::string_view(Data), nullptr, Build ? 1 : 0, 0, TResourceValue::Number(1),
                            TResourceValue::Number(5));
    Node->BeginScan();
    Node->ProcessResource(Stream);
    Node->EndScan();
    Document->SetState(dsIdle);
    return Stream.Output->DataString();
  }
  // A dialog node of its own for the next template.
  void NewDialog() {
    const WideString Name = u"d" + Utf8ToWide(std::to_string(++Dialogs));
    Node = static_cast<TWinBinaryDialogNode*>(Target->FindOrCreateNode(Name, &TWinBinaryDialogNode::StaticClass()));
  }
  // The dialog in a form editor at the base units given.
  TWinForm& Show(int BaseX, int BaseY) {
    TWinForm& Form = Node->GetForm();
    Form.SetBaseUnits(BaseX, BaseY);
    Editor = std::make_unique<TRadFormEditor>();
    Editor->resize(600, 400);
    Editor->SetForm(&Form);
    return Form;
  }
  // The control's rectangle in pixels from the dialog's client origin: left, top, width, height.
  std::vector<int> Pixels(const char16_t* Name) const {
    const TRadForm& Form = *Editor->GetForm();
    auto* Control = dynamic_cast<TRadControl*>(Node->GetForm().FindInRoot(Name));
    if (!Control) return {};
    return {Control->GetViewLeft() - Form.GetViewClientLeft(), Control->GetViewTop() - Form.GetViewClientTop(),
            Control->GetViewWidth(), Control->GetViewHeight()};
  }

  std::unique_ptr<TDocument> Document;
  TWindowsResourceBinaryTarget* Target = nullptr;
  TWinBinaryDialogNode* Node = nullptr;
  int Dialogs = 0;
  std::unique_ptr<TRadFormEditor> Editor;
};

// Each value on its own, as MulDiv maps it: halves away from zero, never the right edge of a
// rounded left.
TEST_F(DialogLayout, DialogUnitsAreMappedValueByValueWithMulDiv) {
  const struct {
    const char* Name;
    int BaseX, BaseY, Units, X, Y;
  } Rows[] = {
      {"HalfPixelRoundsUp", 6, 13, 5, 8, 8},          // 7.5 and 8.125
      {"NegativeHalfAwayFromZero", 6, 13, -5, -8, -8},
      {"QuarterAndEighthDown", 7, 15, 3, 5, 6},        // 5.25 and 5.625
      {"HalfOfTheHeightUp", 6, 12, 1, 2, 2},           // 1.5 and 1.5
      {"Zero", 6, 13, 0, 0, 0},
      {"LargeValue", 6, 13, 1000, 1500, 1625},
      {"SystemFont", 8, 16, 5, 10, 10},
  };
  Process(DialogTemplate(8, u"MS Shell Dlg", {}));
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    Show(Row.BaseX, Row.BaseY);
    EXPECT_EQ(Editor->FormToScreenX(Row.Units), Row.X);
    EXPECT_EQ(Editor->FormToScreenY(Row.Units), Row.Y);
  }
  // A control's size is mapped by itself, not as the difference of its mapped edges.
  NewDialog();
  Process(DialogTemplate(8, u"MS Shell Dlg", {{0, 0, 5, 5, 50, 14, 1, 0x80, u"", u"OK"}}));
  Show(6, 13);
  EXPECT_EQ(Pixels(u"1"), (std::vector<int>{8, 8, 75, 23}));
}

// A size of 0x7FFF without a face is the message-box font: Tahoma 8 as Wine gives it, measured
// as such, and the template keeps asking for it when the font is not translated.
TEST_F(DialogLayout, MessageBoxFontRequestIsShownInTahomaEightAndWrittenAsRead) {
  const struct {
    const char* Name;
    uint16_t PointSize;
    std::u16string Face;
    std::u16string FontName;
    int FontSize;
  } Rows[] = {
      {"SizeWithoutFaceIsTheMessageBoxFont", 0x7FFF, u"", u"Tahoma", 8},
      {"OtherSizeWithoutFaceIsNoMessageBoxFont", 9, u"", u"", 9},
      {"FaceAndSizeAreTaken", 8, u"MS Shell Dlg", u"MS Shell Dlg", 8},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    NewDialog();
    const std::string Data = DialogTemplate(Row.PointSize, Row.Face, {{0, 0, 5, 5, 50, 14, 7, 0x82, u"", u"Text"}});
    Process(Data);
    TWinForm& Form = Node->GetForm();
    ASSERT_NE(Form.GetNativeFont(), nullptr);
    EXPECT_EQ(Form.GetNativeFont()->GetName(), Row.FontName);
    EXPECT_EQ(Form.GetNativeFont()->GetIntSize(), Row.FontSize);
    const TDialogBaseUnits Expected = DialogBaseUnits(Row.FontName, Row.FontSize);
    Form.MeasureDialogUnits();
    int32_t BaseX = 0, BaseY = 0;
    ASSERT_TRUE(Form.GetBaseUnits(BaseX, BaseY));
    EXPECT_EQ(BaseX, Expected.X);
    EXPECT_EQ(BaseY, Expected.Y);
    EXPECT_LT(BaseX, 20) << "a dialog of readable size";
    EXPECT_EQ(Process(Data, true), Data) << "an untranslated font is written as read";
  }
}

// An extended template's weight and italic byte are the dialog font's style, which the editor
// draws and measures the dialog with (bold Tahoma 8 is 7 x 13, as Wine measures it); the template
// keeps them as read.
TEST_F(DialogLayout, ExtendedFontWeightAndItalicAreTheFontsStyle) {
  const struct {
    const char* Name;
    uint16_t Weight;
    uint8_t Italic;
    bool Bold, Slanted;
    int BaseX;
  } Rows[] = {
      {"Normal", 400, 0, false, false, 6},  {"Medium", 500, 0, false, false, 6},
      {"SemiBold", 600, 0, true, false, 7}, {"Bold", 700, 0, true, false, 7},
      {"Italic", 400, 1, false, true, 6},   {"BoldItalic", 700, 1, true, true, 7},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    NewDialog();
    const std::string Data = ExtendedTemplate(Row.Weight, Row.Italic);
    Process(Data);
    TWinForm& Form = Node->GetForm();
    ASSERT_NE(Form.GetNativeFont(), nullptr);
    EXPECT_EQ(Form.GetNativeFont()->GetStyle().Contains(fsBold), Row.Bold);
    EXPECT_EQ(Form.GetNativeFont()->GetStyle().Contains(fsItalic), Row.Slanted);
    // Measured on Wine's Tahoma where it is installed (fonts-wine), else estimated alike.
    EXPECT_EQ(Form.GetDialogBaseUnits().X, DialogBaseUnits(u"MS Shell Dlg", 8, Row.Bold).X);
    if (DialogBaseUnits(u"MS Shell Dlg", 8, true).X == 7) {
      EXPECT_EQ(Form.GetDialogBaseUnits().X, Row.BaseX);
    }
    EXPECT_EQ(Process(Data, true), Data) << "weight and italic are written as read";
  }
}

// A size of 0x7FFF with a face: the dialog manager reads no face after it and refuses the
// template. The editor says so, takes no 32,767-point font (the dialog is shown in the system
// font, its texts keep their rows) and writes the template as it read it.
TEST_F(DialogLayout, MessageBoxSizeWithAFaceIsRefusedWithAMessage) {
  for (const bool Extended : {false, true}) {
    SCOPED_TRACE(Extended ? "extended" : "standard");
    NewDialog();
    std::string Data = DialogTemplate(0x7FFF, u"Arial", {{0, 0, 5, 5, 50, 14, 7, 0x80, u"", u"Go"}});
    if (Extended) {
      Data = LE16(1) + LE16(0xFFFF) + LE32(0) + LE32(0) + LE32(0x80C80040u) + LE16(1) + LE16(0) + LE16(0) +
             LE16(120) + LE16(80) + LE16(0) + LE16(0) + Wide(u"") + LE16(0x7FFF) + LE16(400) + std::string(2, '\0') +
             Wide(u"Arial");
      Data = Pad(Data) + LE32(0) + LE32(0) + LE32(0x50000000u) + LE16(5) + LE16(5) + LE16(50) + LE16(14) + LE32(7) +
             LE16(0xFFFF) + LE16(0x80) + Wide(u"Go") + LE16(0);
    }
    const int Warned = Task->Warnings();
    Process(Data);
    TWinForm& Form = Node->GetForm();
    ASSERT_NE(Form.GetNativeFont(), nullptr);
    EXPECT_EQ(Form.GetNativeFont()->GetIntSize(), 0);
    const TDialogBaseUnits Units = Form.GetDialogBaseUnits();
    EXPECT_EQ(Units.X, 8);
    EXPECT_EQ(Units.Y, 16);
    auto* Button = dynamic_cast<TRadControl*>(Form.FindInRoot(u"7"));
    ASSERT_NE(Button, nullptr);
    EXPECT_EQ(Button->GetDisplayText(), u"Go");
    EXPECT_EQ(Task->Warnings(), Warned + 1);
    std::string Log;
    for (int I = 0; I < Task->Log().Count(); ++I)
      if (Task->Log().GetValue(I) == lkWarning) Log += WideToUtf8(Task->Log().GetString(I)) + "\n";
    EXPECT_NE(Log.find("Dialog " + WideToUtf8(Node->GetNameField()) +
                       ": the font size 0x7FFF asks for the message-box font, which takes no face, yet the "
                       "template names \"Arial\": Windows refuses to make this dialog."),
              std::string::npos)
        << Log;
    EXPECT_EQ(Process(Data, true), Data);
  }
}

// The controls the system sizes itself, at base units of 6 x 13 with an 8-point dialog font
// whose lines are 13 pixels high (what scripts/dialog-peer.sh measures in Wine for the same
// templates in its sweep).
TEST_F(DialogLayout, ControlsTheSystemSizesAreShownAtTheSizeItGivesThem) {
  constexpr uint32_t WS_EX_CLIENTEDGE = 0x200, WS_EX_STATICEDGE = 0x20000, UDS_AUTOBUDDY = 0x10, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8;
  constexpr uint16_t Static = 0x82, ListBox = 0x83, Edit = 0x81, ComboBox = 0x85;
  constexpr uint32_t WS_MAXIMIZE = 0x01000000, WS_MINIMIZE = 0x20000000, WS_THICKFRAME = 0x40000, WS_DLGFRAME = 0x400000,
                     WS_BORDER = 0x800000;
  const std::u16string UpDown = u"msctls_updown32", ComboBoxEx = u"ComboBoxEx32", StatusBar = u"msctls_statusbar32";
  // An edit 60 x 20 pixels at (15, 16), and an up-down control after it.
  const auto Spin = [&](uint32_t Style) {
    return std::vector<TItem>{{0x80, WS_EX_CLIENTEDGE, 10, 10, 40, 12, 5, Edit, u"", u"1"},
                              {Style, 0, 50, 10, 10, 14, 6, 0, UpDown, u""}};
  };
  // The same with an edit without a border.
  const auto Bare = [&](uint32_t Style) {
    return std::vector<TItem>{{0x80, 0, 10, 10, 40, 12, 5, Edit, u"", u"1"},
                              {Style, 0, 50, 10, 10, 14, 6, 0, UpDown, u""}};
  };
  const struct {
    const char* Name;
    std::vector<TItem> Items;
    std::vector<int> Rect;  // of control 5: left, top, width, height in pixels
    std::vector<int> OtherRect = {};  // of control 6, when there is one
  } Rows[] = {
      {"IconWithoutItsIconKeepsTheTemplatesSize", {{0x3, 0, 10, 10, 20, 20, 5, Static, u"", u"", 999}},
       {15, 16, 30, 33}},
      // Cut to whole lines of the system font (16 pixels), which the box has when it is made.
      {"ListBoxIsCutToWholeItems", {{0x1, WS_EX_CLIENTEDGE, 0, 0, 60, 50, 5, ListBox, u"", u""}}, {0, 0, 90, 68}},
      {"ListBoxBorderIsASunkenEdge", {{0x00800001, 0, 0, 0, 60, 50, 5, ListBox, u"", u""}}, {0, 0, 90, 68}},
      // Without an edge the whole height is items: 81 pixels cut to five items of 16.
      {"ListBoxWithoutBorderIsCutWithoutEdges", {{0x1, 0, 0, 0, 60, 50, 5, ListBox, u"", u""}}, {0, 0, 90, 80}},
      // A sizing or dialog frame takes 3 pixels a side: 75 pixels cut to four items.
      {"ListBoxOfASizingFrameIsCutInsideIt", {{0x00040001, 0, 0, 0, 60, 50, 5, ListBox, u"", u""}}, {0, 0, 90, 70}},
      {"ListBoxOfADialogFrameIsCutInsideIt", {{0x00400001, 0, 0, 0, 60, 50, 5, ListBox, u"", u""}}, {0, 0, 90, 70}},
      // A static edge outside the sunken one: 75 pixels too.
      {"ListBoxOfAStaticEdgeAndABorderIsCutInsideBoth",
       {{0x00800001, WS_EX_STATICEDGE, 0, 0, 60, 50, 5, ListBox, u"", u""}}, {0, 0, 90, 70}},
      {"OwnerDrawnListBoxOfVariableItemsKeepsItsHeight",
       {{0x21, WS_EX_CLIENTEDGE, 0, 0, 60, 50, 5, ListBox, u"", u""}}, {0, 0, 90, 81}},
      {"ListBoxWithoutIntegralHeightKeepsItsHeight", {{0x101, WS_EX_CLIENTEDGE, 0, 0, 60, 50, 5, ListBox, u"", u""}},
       {0, 0, 90, 81}},
      {"ListBoxOfLessThanAnItemKeepsItsHeight", {{0x1, WS_EX_CLIENTEDGE, 0, 0, 60, 8, 5, ListBox, u"", u""}},
       {0, 0, 90, 13}},
      {"UpDownOnTheRightOfItsBuddy", Spin(UDS_AUTOBUDDY | UDS_ALIGNRIGHT), {15, 16, 44, 20}, {57, 16, 16, 20}},
      {"UpDownOnTheLeftOfItsBuddy", Spin(UDS_AUTOBUDDY | UDS_ALIGNLEFT), {31, 16, 44, 20}, {15, 16, 18, 20}},
      // An edit buddy overlaps the up-down by 2 pixels whether it has an edge or not.
      {"UpDownOnTheRightOfABorderlessBuddy", Bare(UDS_AUTOBUDDY | UDS_ALIGNRIGHT), {15, 16, 44, 20}, {57, 16, 16, 20}},
      {"UpDownOnTheLeftOfABorderlessBuddy", Bare(UDS_AUTOBUDDY | UDS_ALIGNLEFT), {31, 16, 44, 20}, {15, 16, 18, 20}},
      {"UpDownAlignedWithoutABuddyTakesTheSystemsWidth", Spin(UDS_ALIGNRIGHT), {15, 16, 60, 20}, {75, 16, 16, 23}},
      {"UpDownWithABuddyButNoSideStaysPutAtTheSystemsWidth", Spin(UDS_AUTOBUDDY), {15, 16, 60, 20}, {75, 16, 16, 23}},
      // Maximized or minimized, as each class fits itself in the 180 x 130 pixels of the dialog:
      // an edit's edge beyond the client area, a combo box's and an IP address's inside it; a
      // ComboBoxEx32 at its own height, a status bar at its place along the bottom.
      {"MaximizedEditHasItsEdgeBeyond", {{WS_MAXIMIZE, WS_EX_CLIENTEDGE, 10, 10, 60, 14, 5, Edit, u"", u""}},
       {-2, -2, 184, 134}},
      {"MaximizedComboBoxFillsTheClientArea", {{WS_MAXIMIZE | 0x2, 0, 10, 10, 60, 14, 5, ComboBox, u"", u""}},
       {0, 0, 180, 130}},
      {"MaximizedIPAddressFillsTheClientArea", {{WS_MAXIMIZE, 0, 10, 10, 60, 14, 5, 0, u"SysIPAddress32", u""}},
       {0, 0, 180, 130}},
      {"MaximizedComboBoxExKeepsItsHeight", {{WS_MAXIMIZE, 0, 10, 10, 60, 14, 5, 0, ComboBoxEx, u""}}, {0, 0, 180, 22}},
      {"ComboBoxExOfASizingFrameIsTallerByIt", {{WS_THICKFRAME, 0, 10, 10, 60, 14, 5, 0, ComboBoxEx, u""}},
       {15, 16, 90, 28}},
      {"ComboBoxExOfADialogFrameIsTallerByIt", {{WS_DLGFRAME, 0, 10, 10, 60, 14, 5, 0, ComboBoxEx, u""}},
       {15, 16, 90, 28}},
      {"ComboBoxExOfABorderIsTallerByItsEdge", {{WS_BORDER, 0, 10, 10, 60, 14, 5, 0, ComboBoxEx, u""}},
       {15, 16, 90, 26}},
      {"MaximizedStatusBarStaysAlongTheBottom", {{WS_MAXIMIZE, 0, 10, 10, 60, 14, 5, 0, StatusBar, u""}},
       {0, 110, 180, 20}},
      {"MinimizedStatusBarIsTheStripWhereTheBarWouldBe", {{WS_MINIMIZE, 0, 10, 10, 60, 14, 5, 0, StatusBar, u""}},
       {0, 110, 160, 24}},
      {"MinimizedListBoxIsTheStripUncut", {{WS_MINIMIZE | 0x1, WS_EX_CLIENTEDGE, 10, 10, 60, 50, 5, ListBox, u"", u""}},
       {0, 106, 160, 24}},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    NewDialog();
    Process(DialogTemplate(8, u"MS Shell Dlg", Row.Items));
    TWinForm& Form = Show(6, 13);
    if (auto* List = dynamic_cast<TRadListBox*>(Form.FindInRoot(u"5"))) {
      ASSERT_EQ(List->ItemHeight, 13) << "an 8-point dialog font's line";
    }
    EXPECT_EQ(Pixels(u"5"), Row.Rect);
    if (!Row.OtherRect.empty()) {
      EXPECT_EQ(Pixels(u"6"), Row.OtherRect);
    }
  }
}

// The buddy and its side are stored with the project: a dialog loaded again lays out the same.
TEST_F(DialogLayout, UpDownKeepsItsBuddyWhenTheProjectIsLoadedAgain) {
  NewDialog();
  Process(DialogTemplate(8, u"MS Shell Dlg",
                         {{0x80, 0x200, 10, 10, 40, 12, 5, 0x81, u"", u"1"},
                          {0x14, 0, 50, 10, 10, 14, 6, 0, u"msctls_updown32", u""}}));
  Target->SetFileName((Folder / "app.exe").string());
  Document->SetFileName((Folder / "layout.qpr").string());
  Document->SaveToFile((Folder / "layout.qpr").string());
  Editor.reset();
  auto Loaded = QlCreate<TDocument>();
  Loaded->LoadFromFile((Folder / "layout.qpr").string());
  TNode* Dialog = Loaded->FindNode(u"d1", nullptr, true);
  ASSERT_NE(Dialog, nullptr);
  auto* Form = dynamic_cast<TWinForm*>(Dialog->GetRootElement());
  ASSERT_NE(Form, nullptr);
  Form->SetBaseUnits(6, 13);
  TRadFormEditor Shown;
  Shown.resize(600, 400);
  Shown.SetForm(Form);
  auto* Edit = dynamic_cast<TRadControl*>(Form->FindInRoot(u"5"));
  auto* Spin = dynamic_cast<TRadControl*>(Form->FindInRoot(u"6"));
  ASSERT_NE(Edit, nullptr);
  ASSERT_NE(Spin, nullptr);
  EXPECT_EQ(Edit->GetViewWidth(), 44);
  EXPECT_EQ(Spin->GetViewLeft(), Edit->GetViewRight() - 2);
  Shown.SetForm(nullptr);
}

// WS_EX_LAYOUTRTL: the dialog manager mirrors the dialog, each control's window counted from
// the right in pixels and its text laid out from the left and turned round; the template's values
// stay as they are, and the dialog is written as read.
TEST_F(DialogLayout, MirroredDialogIsShownTurnedRoundAndWrittenAsRead) {
  constexpr uint32_t WS_EX_LAYOUTRTL = 0x00400000;
  const std::string Data = DialogTemplate(8, u"MS Shell Dlg",
                                          {{0, 0, 5, 10, 50, 8, 5, 0x82, u"", u"Left text"},
                                           {0x3, 0, 60, 10, 50, 10, 6, 0x80, u"", u"Check"}},
                                          WS_EX_LAYOUTRTL);
  RegisterFormPainting();
  struct TUnregister {
    ~TUnregister() { UnregisterFormPainting(); }
  } Unregister;
  Process(Data);
  TWinForm& Form = Show(6, 13);
  EXPECT_TRUE(Form.IsMirrored());
  // The client is 180 pixels wide: the text's 75 pixels from 8 are 97 to 172.
  EXPECT_EQ(Pixels(u"5"), (std::vector<int>{180 - 8 - 75, 16, 75, 13}));
  EXPECT_EQ(Pixels(u"6"), (std::vector<int>{180 - 90 - 75, 16, 75, 16}));
  auto* Text = dynamic_cast<TRadControl*>(Form.FindInRoot(u"5"));
  ASSERT_NE(Text, nullptr);
  EXPECT_EQ(Text->GetLeftLink()->GetValue(), 5) << "the value stays the template's";
  // A left-aligned text ends at the right edge of its window (its last letter's bearing aside).
  TRect Ink;
  ASSERT_TRUE(DrawnTextInk(*Editor->GetLook(), *Text, Editor->width(), Editor->height(), Ink));
  EXPECT_NEAR(Ink.Right, Text->GetViewWidth(), 1);
  EXPECT_GT(Ink.Left, 10);
  EXPECT_EQ(Process(Data, true), Data);
}

// The window styles are kept with the project: a dialog loaded again draws as the scanned one.
TEST_F(DialogLayout, WindowStylesAreKeptWithTheProject) {
  constexpr uint32_t SS_NOPREFIX = 0x80, SS_RIGHT = 0x2;
  NewDialog();
  Process(DialogTemplate(8, u"MS Shell Dlg", {{SS_NOPREFIX | SS_RIGHT, 0x20000, 5, 5, 60, 8, 5, 0x82, u"", u"A && B"}}));
  Target->SetFileName((Folder / "app.exe").string());
  Document->SaveToFile((Folder / "styles.qpr").string());
  auto Loaded = QlCreate<TDocument>();
  Loaded->LoadFromFile((Folder / "styles.qpr").string());
  TNode* Dialog = Loaded->FindNode(Node->GetNameField(), nullptr, true);
  ASSERT_NE(Dialog, nullptr);
  auto* Form = dynamic_cast<TWinForm*>(Dialog->GetRootElement());
  ASSERT_NE(Form, nullptr);
  auto* Text = dynamic_cast<TRadControl*>(Form->FindInRoot(u"5"));
  ASSERT_NE(Text, nullptr);
  EXPECT_EQ(Text->GetWindowStyle(), 0x50000000u | SS_NOPREFIX | SS_RIGHT);
  EXPECT_EQ(Text->GetWindowExStyle(), 0x20000u);
  Form->SetBaseUnits(6, 13);
  TRadFormEditor Shown;
  Shown.resize(600, 400);
  Shown.SetForm(Form);
  EXPECT_EQ(Text->GetTextLink()->WindowsFormat & (DT_NOPREFIX | DT_RIGHT), DT_NOPREFIX | DT_RIGHT);
  Shown.SetForm(nullptr);
}

}  // namespace
}  // namespace ql::wintest
