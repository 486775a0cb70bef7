#include <gtest/gtest.h>

#include "core/ui/widgets/tests/offscreen_app.h"
#include "forms/ui/tests/look_canvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "forms/palm_fonts.h"
#include "forms/standard_controls.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/palm_prc.h"
#include "targets/xml-source-device/palm_target.h"
#include "targets/xml-source-device/tests/xsd_test_support.h"
#include "targets/xml-source-device/ui/palm_look.h"
#include "forms/ui/look_view.h"
#include "forms/ui/painting.h"
#include "document/editor_factories.h"
#include "forms/ui/form_editor.h"
#include "targets/xml-source-device/ui/form_editors.h"

// Under LeakSanitizer: fontconfig keeps its caches to the end of the process; those are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace ql::xsdtest {

namespace {

class TGuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A widget application: the binary's editor tests need one, and it draws like a GUI one.
    test::EnsureOffscreenApp();
  }
};
[[maybe_unused]] ::testing::Environment* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

constexpr QRgb White = 0xFFFFFF, Black = 0x000000;
// Texts that still need a translation are written in the editor's untranslated-text colour.
constexpr QRgb Untranslated = 0xFF0000;
// The Palm frame colour: palette entry 88 read blue, green, red.
constexpr QRgb Frame = 0x333399;

using test::Pixel;

// A white canvas with a Palm look on it.
using TCanvas = test::TLookCanvas<TPalmLook, 60>;

}  // namespace

TEST(PalmLook, NameAndEdges) {
  TPalmLook Look;
  EXPECT_EQ(Look.GetName(), u"Palm");
  for (int32_t Flags : {0, 1, 2, 4, 8, 15, 0x3F}) EXPECT_EQ(Look.GetEdgeWidth(Flags), 0) << Flags;
}

TEST(PalmLook, ButtonsAreRoundedUnlessFlat) {
  struct {
    const char* Name;
    int32_t Flags;
    QRgb Corner;
  } const Rows[] = {
      {"rounded: the corner is cut", 0, White},
      {"default flag alone: still rounded", bfDefault, White},
      {"flat: the base look's square box", bfFlat, Black},
  };
  for (const auto& Row : Rows) {
    TCanvas C;
    C.Look.DrawButton(5, 5, 40, 20, 0, clWhite, 0, Row.Flags);
    EXPECT_EQ(C.At(5, 5), Row.Corner) << Row.Name;
    EXPECT_EQ(C.At(5, 15), Black) << Row.Name;   // the left side
    EXPECT_EQ(C.At(25, 24), Black) << Row.Name;  // the bottom side
    EXPECT_EQ(C.At(25, 15), White) << Row.Name;  // filled with the control's colour
  }
}

TEST(PalmLook, LabelsAndPopupTriggersDrawNoFrame) {
  TCanvas C;
  C.Look.DrawLabel(5, 5, 30, 12, 1, clRed, efSingle | efEnabled);
  C.Look.DrawComboBox(5, 20, 30, 12, 1, clRed, efSingle | efEnabled, false, 0, 0, 0);
  for (int Y = 0; Y < 60; ++Y)
    for (int X = 0; X < 60; ++X) ASSERT_EQ(C.At(X, Y), White) << X << "," << Y;
}

TEST(PalmLook, FieldFrameIsDotted) {
  TCanvas C;
  C.Look.DrawEdit(5, 5, 41, 12, 0, clWhite, 0, 0);
  int Black_ = 0, Runs = 0;
  for (int X = 5; X <= 45; ++X) {
    const bool On = C.At(X, 5) == Black;
    Black_ += On;
    if (On && X > 5 && C.At(X - 1, 5) == Black) ++Runs;  // two dark pixels side by side
  }
  EXPECT_GE(Black_, 15);
  EXPECT_LE(Black_, 26);
  EXPECT_EQ(Runs, 0);
  EXPECT_EQ(C.At(20, 10), White);  // nothing inside
}

TEST(PalmLook, CheckBoxHasItsMark) {
  TCanvas C;
  C.Look.GetFont().Size = 10;  // the box takes the canvas font's size
  C.Look.FillRectangle(0, 0, 60, 60, clSilver);
  C.Look.DrawCheckBox(5, 5, 50, 10, 0, clWhite, 0, 1, 13, true, false);
  EXPECT_EQ(C.At(5, 5), White);    // the box, 10 pixels square
  EXPECT_EQ(C.At(14, 14), White);
  EXPECT_EQ(C.At(15, 14), 0xC0C0C0u);
  EXPECT_EQ(C.At(8, 10), Black);   // the mark's first stroke, down to the right
  EXPECT_EQ(C.At(11, 8), Black);   // and its long stroke up to the right
}

TEST(PalmLook, VerticalScrollBarHasArrowsAndAHatchedTrack) {
  TCanvas C;
  C.Look.DrawScrollBar(10, 5, 7, 50, 0, clWhite, 0, 1, false, 0);
  // Arrows: four pixels high (7 / 2 + 0.4 rounded), solid at the top and bottom ends.
  EXPECT_EQ(C.At(13, 6), Black);
  EXPECT_EQ(C.At(13, 53), Black);
  EXPECT_EQ(C.At(10, 8), Black);   // the arrow's base spans the width
  EXPECT_EQ(C.At(16, 8), Black);
  int Dark = 0;
  for (int Y = 12; Y < 48; ++Y)
    for (int X = 10; X < 17; ++X) Dark += C.At(X, Y) == Black;
  EXPECT_GT(Dark, 20);       // hatched: some of the track is dark ...
  EXPECT_LT(Dark, 36 * 7 / 2);  // ... and most of it is not
  TCanvas Horizontal;
  Horizontal.Look.DrawScrollBar(5, 10, 50, 7, 0, clWhite, 0, 0, false, 0);
  for (int X = 5; X < 55; ++X) EXPECT_EQ(Horizontal.At(X, 13), White) << "a horizontal bar is not drawn";
}

TEST(PalmLook, TrackBarChannelAndTicks) {
  struct {
    const char* Name;
    int32_t TickMarks;
    int ChannelTop;   // the channel's top edge moves 6 down with ticks above
    bool TicksAbove, TicksBelow;
  } const Rows[] = {
      {"ticks below", 0, 8, false, true},
      {"ticks above", 1, 14, true, false},
      {"ticks on both sides", 2, 14, true, true},
  };
  for (const auto& Row : Rows) {
    TCanvas C;
    C.Look.DrawTrackBar(0, 0, 60, 40, clSilver, false, 0, Row.TickMarks);
    EXPECT_EQ(C.At(30, Row.ChannelTop), Black) << Row.Name;
    EXPECT_EQ(C.At(30, Row.ChannelTop + 1), White) << Row.Name;
    EXPECT_EQ(C.At(30, Row.ChannelTop - 1), 0xC0C0C0u) << Row.Name;
    EXPECT_EQ(C.At(10, 1) == Black, Row.TicksAbove) << Row.Name;  // the first tick at left + 10
    const int Below = Row.ChannelTop - 8 + 22 + 1;
    EXPECT_EQ(C.At(10, Below) == Black, Row.TicksBelow) << Row.Name;
  }
}

TEST(PalmLook, FormFrameIsRoundedForDialogs) {
  struct {
    const char* Name;
    int32_t BorderStyle;
    QRgb Corner;
  } const Rows[] = {{"dialog", 3, White}, {"single", 1, Frame}};
  for (const auto& Row : Rows) {
    TCanvas C;
    C.Look.DrawForm(2, 2, 56, 56, clWhite, 0, Row.BorderStyle, 1, 0, false, true);
    EXPECT_EQ(C.At(2, 2), Row.Corner) << Row.Name;
    EXPECT_EQ(C.At(2, 30), Frame) << Row.Name;
    EXPECT_EQ(C.At(30, 30), White) << Row.Name;
  }
}

// Forms and alerts built from the units of a resource, then drawn.
class PalmPainting : public XsdTest {
 protected:
  void SetUp() override {
    XsdTest::SetUp();
    Document = QlCreate<TDocument>();
    Document->SetFileName((Folder / "project.qpr").string());
    Document->AddLanguageById("de");
    auto Made = QlCreate<TPalmPRCTarget>();
    Target = Made.get();
    Target->SetDocument(Document.get());
    Made.release();  // the document owns it
    Target->SetFileName((Folder / "app.prc").string());
    RegisterFormPainting();
    RegisterPalmPainting();
  }
  void TearDown() override {
    Document.reset();
    UnregisterFormPainting();
    XsdTest::TearDown();
  }
  template <class TNodeClass, class TFolderClass>
  TNodeClass& NewNode(const char16_t* FolderName) {
    return *static_cast<TNodeClass*>(Target->FindOrCreateNode(FolderName, &TFolderClass::StaticClass())
                                         ->FindOrCreateNode(u"1000", &TNodeClass::StaticClass()));
  }
  static void Hand(TPalmForm& Form, const char16_t* Kind, const char16_t* Index, const char16_t* Text,
                   std::initializer_list<int16_t> Bounds = {}, uint32_t Value = 0) {
    TPRCResource Unit;
    Unit.Kind = Kind;
    Unit.Index = Index;
    Unit.Text = Text;
    Unit.Value = Value;
    int I = 0;
    for (int16_t B : Bounds) Unit.Bounds[I++] = B;
    Unit.BoundsKind = Bounds.size() == 2 ? 1 : 0;
    Form.ProcessUnit(Unit);
  }
  std::unique_ptr<TDocument> Document;
  TPalmPRCTarget* Target = nullptr;
};

// Where a component is drawn, in view pixels (the form editor sets a form 8 pixels in).
TRect ViewRectOf(const TRadForm& Form, const char16_t* Name, const char* Type) {
  const auto* Control = dynamic_cast<const TRadControl*>(Form.FindChildComponent(Name, Type));
  return Control ? Control->GetViewRect() : TRect{};
}

TEST_F(PalmPainting, ModalFormWithTitleButtonLabelAndField) {
  Document->SetState(dsProcessing);
  TPalmForm& Form = NewNode<TPalmFormNode, TPalmFormFolder>(u"Forms").GetForm();
  Hand(Form, u"tFRM", u"1000", u"", {2, 20, 156, 138}, 0x20);
  Hand(Form, u"Title", u"0", u"Details");
  Hand(Form, u"Label", u"1001", u"Name:", {8, 30});
  Hand(Form, u"Field", u"1002", u"", {60, 30, 80, 12});
  Hand(Form, u"Button", u"1003", u"OK", {8, 110, 36, 12});
  Hand(Form, u"Table", u"1004", u"", {8, 60, 60, 40}, 3u << 16 | 2);
  Document->SetState(dsIdle);

  TLookView View(std::make_unique<TPalmLook>(), 180, 180);
  View.PaintForm(Form);
  const TRect F = Form.GetViewRect();
  const TRect Button = ViewRectOf(Form, u"Button.1003", "Button");
  const TRect Label = ViewRectOf(Form, u"Label.1001", "Label");
  const TRect Field = ViewRectOf(Form, u"Field.1002", "Field");
  const TRect Table = ViewRectOf(Form, u"Table.1004", "Table");
  Form.SetView(nullptr);
  const QImage& I = View.Image();
  ASSERT_EQ(F.Right - F.Left, 156);
  ASSERT_EQ(F.Bottom - F.Top, 138);
  // The client area starts inside the 2-pixel border.
  EXPECT_EQ(Button.Left, F.Left + 2 + 8);
  EXPECT_EQ(Button.Top, F.Top + 2 + 110);

  // The frame: rounded, in the frame colour, as thick as the border.
  EXPECT_EQ(Pixel(I, F.Left, F.Top), White);
  EXPECT_TRUE(Pixel(I, F.Left, F.Top + 70) == Frame || Pixel(I, F.Left + 1, F.Top + 70) == Frame);
  EXPECT_EQ(Pixel(I, F.Left + 70, F.Top + 70), White);
  // The title bar across the top, in the frame colour, left and right of the centred title.
  EXPECT_EQ(Pixel(I, F.Left + 4, F.Top + 5), Frame);
  EXPECT_EQ(Pixel(I, F.Right - 5, F.Top + 5), Frame);
  // The button: a rounded black outline.
  const int ButtonMiddle = (Button.Top + Button.Bottom) / 2;
  EXPECT_EQ(Pixel(I, Button.Left, ButtonMiddle), Black);
  EXPECT_EQ(Pixel(I, Button.Right - 1, ButtonMiddle), Black);
  EXPECT_EQ(Pixel(I, Button.Left, Button.Top), White);
  // The label: no frame where a box would be, and its untranslated text inside its bounds.
  ASSERT_GT(Label.Right, Label.Left);
  EXPECT_EQ(Pixel(I, Label.Right - 1, Label.Top), White);
  EXPECT_EQ(Pixel(I, Label.Left, Label.Bottom - 1), White);
  int Ink = 0;
  for (int Y = Label.Top; Y < Label.Bottom; ++Y)
    for (int X = Label.Left; X < Label.Right; ++X) Ink += Pixel(I, X, Y) == Untranslated;
  EXPECT_GT(Ink, 0);
  // The field: a dotted frame, nothing inside.
  EXPECT_NE(Pixel(I, Field.Left + 10, Field.Top), Pixel(I, Field.Left + 11, Field.Top));
  EXPECT_EQ(Pixel(I, Field.Left + 30, Field.Top + 6), White);
  // The table: lines between its three columns and two rows.
  EXPECT_EQ(Pixel(I, Table.Left + 20, Table.Top + 10), Black);
  EXPECT_EQ(Pixel(I, Table.Left + 40, Table.Top + 10), Black);
  EXPECT_EQ(Pixel(I, Table.Left + 30, Table.Top + 20), Black);
  EXPECT_EQ(Pixel(I, Table.Left + 30, Table.Top + 10), White);
}

TEST_F(PalmPainting, PlainFormTitleSitsInATabAtTheLeft) {
  Document->SetState(dsProcessing);
  TPalmForm& Form = NewNode<TPalmFormNode, TPalmFormFolder>(u"Forms").GetForm();
  Hand(Form, u"tFRM", u"1000", u"", {0, 0, 160, 160});
  Hand(Form, u"Title", u"0", u"Go");
  Document->SetState(dsIdle);
  TLookView View(std::make_unique<TPalmLook>(), 180, 180);
  View.PaintForm(Form);
  const TRect F = Form.GetViewRect();
  Form.SetView(nullptr);
  const QImage& I = View.Image();
  const TTextLink* Title = Form.GetTextLink();
  ASSERT_GT(Title->TextWidth, 0);
  EXPECT_LT(Title->TextWidth, 100);
  // A square frame; the tab ends at the title's width plus its offset; the line under it runs
  // across the form.
  EXPECT_EQ(Pixel(I, F.Left, F.Top), Frame);
  EXPECT_EQ(Pixel(I, F.Left + 2, F.Top + 5), Frame);
  EXPECT_EQ(Pixel(I, F.Left + Title->TextWidth + 3 - 2, F.Top + 5), Frame);
  EXPECT_EQ(Pixel(I, F.Left + 140, F.Top + 5), White);
  EXPECT_EQ(Pixel(I, F.Left + 140, F.Top + 13), Frame);
  // The title on the bar, in the untranslated colour (white once translated).
  int Text = 0;
  for (int Y = F.Top + 1; Y < F.Top + 13; ++Y)
    for (int X = F.Left + 3; X < F.Left + Title->TextWidth + 2; ++X) Text += Pixel(I, X, Y) == Untranslated;
  EXPECT_GT(Text, 0);
}

TEST_F(PalmPainting, AlertButtonsAreDrawnWhereTheLayoutPutsThem) {
  Document->SetState(dsProcessing);
  TPalmAlert& Alert = NewNode<TPalmAlertNode, TPalmAlertFolder>(u"Alerts").GetAlert();
  Hand(Alert, u"Title", u"0", u"Delete", {}, 2);
  Hand(Alert, u"Message", u"0", u"Delete the record?");
  Hand(Alert, u"Button", u"1", u"OK");
  Hand(Alert, u"Button", u"2", u"Cancel");
  Document->SetState(dsIdle);
  TLookView View(std::make_unique<TPalmLook>(), 160, 160);
  View.PaintForm(Alert);
  const auto* Second = dynamic_cast<const TRadControl*>(Alert.FindChildComponent(u"Buttons[2]", "Button"));
  ASSERT_NE(Second, nullptr);
  const TRect R = Second->GetViewRect();
  Alert.SetView(nullptr);
  const QImage& I = View.Image();
  // The outline at the middle of the bottom edge (a caption wider than the button runs over its
  // sides, as on the device).
  EXPECT_EQ(Pixel(I, (R.Left + R.Right) / 2, R.Bottom - 1), Black);
  EXPECT_EQ(Pixel(I, R.Left, R.Top), White);  // rounded corner
  // An alert is a dialog: a rounded frame with the title bar across.
  EXPECT_EQ(Pixel(I, (R.Left + R.Right) / 2, R.Bottom + 3), White);
}

// The alert node's editor: a read-only layout editor drawing with the Palm look and painter.
TEST_F(PalmPainting, AlertNodeShowsItsAlertReadOnlyInThePalmLook) {
  Document->SetState(dsProcessing);
  TPalmAlertNode& Node = NewNode<TPalmAlertNode, TPalmAlertFolder>(u"Alerts");
  TPalmAlert& Alert = Node.GetAlert();
  Hand(Alert, u"Title", u"0", u"Delete", {}, 2);
  Hand(Alert, u"Message", u"0", u"Delete the record?");
  Hand(Alert, u"Button", u"1", u"OK");
  Document->SetState(dsIdle);
  RegisterLooks();
  RegisterPalmLook();
  ResetEditorFactories();
  RegisterXsdFormEditors();
  {
    QWidget Window;
    std::unique_ptr<TNodeEditor> Owned(Node.CreateEditor(&Window));
    auto* Editor = dynamic_cast<TRadFormEditor*>(Owned.get());
    ASSERT_NE(Editor, nullptr);
    EXPECT_TRUE(Editor->GetReadOnly());
    EXPECT_EQ(Editor->GetLook()->GetName(), u"Palm");
    EXPECT_TRUE(HasOwnPaintStep(TPalmForm::StaticClass(), gsPaint));
    Editor->resize(200, 200);
    const auto* Button = dynamic_cast<const TRadControl*>(Alert.FindChildComponent(u"Buttons[1]", "Button"));
    ASSERT_NE(Button, nullptr);
    const TRect R = Button->GetViewRect();
    const QImage Shot = test::Grab(*Editor);
    EXPECT_EQ(Pixel(Shot, R.Left, (R.Top + R.Bottom) / 2), Black);  // the Palm button's outline
    EXPECT_EQ(Pixel(Shot, R.Left, R.Top), White);                   // its rounded corner
  }
  ResetEditorFactories();
  UnregisterPalmLook();
  UnregisterLooks();
}

TEST(PalmLookRegistry, RegistersUnderItsClassName) {
  RegisterLooks();
  RegisterPalmLook();
  const TLookClass* Class = FindLookClass("TPalmLook");
  ASSERT_NE(Class, nullptr);
  EXPECT_EQ(Class->Create()->GetName(), u"Palm");
  UnregisterPalmLook();
  EXPECT_EQ(FindLookClass("TPalmLook"), nullptr);
  UnregisterLooks();
}

}  // namespace ql::xsdtest
