// Each component class paints itself in the Windows look: pixel checks at the coordinates its
// painting gives, on small forms drawn offscreen; texts in their alignment, colour and font; the
// painting order, its marks, and what it leaves out.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>
#include <memory>

#include "core/colors.h"
#include "core/named_pictures.h"
#include "core/pictures.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "document/typed_links.h"
#include "forms/common_controls.h"
#include "forms/control_variants.h"
#include "forms/data_components.h"
#include "forms/dialog_pictures.h"
#include "forms/graph_figures.h"
#include "forms/graph_settings.h"
#include "forms/header_controls.h"
#include "forms/list_view.h"
#include "forms/rad_menus.h"
#include "forms/report_components.h"
#include "forms/standard_controls.h"
#include "forms/tests/forms_test_support.h"
#include "forms/tool_status_bars.h"
#include "forms/tree_view.h"
#include "forms/ui/form_editor.h"
#include "forms/ui/look_view.h"
#include "forms/ui/painting.h"
#include "forms/ui/tests/look_canvas.h"
#include "forms/ui/windows_look.h"

namespace ql::testforms {
namespace {

using test::Pixel;

// Checks the painting of components by reading pixels back from forms drawn offscreen. Component
// and Caption build the XML of a form's contents, Load reads it into the fixture's document, Paint
// draws the form into a fresh view, and Count and InkBox examine the image that Paint returns.
// That image belongs to the view, so the next Paint replaces it, and tests that compare two
// drawings copy the first. Global graph settings, looks, paint steps and named pictures are shared
// between tests, which is why the fixture resets or unregisters them.
QRgb Rgb(TColor Colour) {
  const TColor C = ColorToRGB(Colour);
  return static_cast<QRgb>(GetRValue(C)) << 16 | static_cast<QRgb>(GetGValue(C)) << 8 | GetBValue(C);
}

// Pixels inside R (view pixels, right and bottom outside) that pass Wanted.
int Count(const QImage& I, const TRect& R, const std::function<bool(QRgb)>& Wanted) {
  // The loops are clipped to the image, so a rectangle that reaches past an edge counts just the
  // part inside. Wanted's bool adds 0 or 1.
  int N = 0;
  for (int Y = std::max(R.Top, 0); Y < std::min(R.Bottom, I.height()); ++Y)
    for (int X = std::max(R.Left, 0); X < std::min(R.Right, I.width()); ++X) N += Wanted(Pixel(I, X, Y));
  return N;
}

// The bounding box of the pixels in R that pass Wanted; empty when none does.
TRect InkBox(const QImage& I, const TRect& R, const std::function<bool(QRgb)>& Wanted) {
  // The box starts inside out, so the first match sets all four sides. Right and bottom lie one
  // past the last match: a single pixel at 30, 12 gives {30, 12, 31, 13}.
  TRect Box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int Y = std::max(R.Top, 0); Y < std::min(R.Bottom, I.height()); ++Y)
    for (int X = std::max(R.Left, 0); X < std::min(R.Right, I.width()); ++X)
      if (Wanted(Pixel(I, X, Y))) Box = {std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                                         std::max(Box.Bottom, Y + 1)};
  // With no match the result is a zero rectangle whose left equals its right, which is what
  // callers test with ASSERT_LT before they use the sides.
  return Box.Left == INT32_MAX ? TRect{} : Box;
}

// qGray weighs red, green and blue 11 : 16 : 5, so pure red (87) counts as dark while the middle
// grey 0x808080 (128) does not. Tests that look for shadow or grey therefore use another
// predicate.
bool Dark(QRgb P) { return qGray(P) < 110; }

// "<component .../>" of Class named Name at L, T of W x H with attributes and child elements.
std::string Component(const char* Class, const char* Name, int L, int T, int W, int H, const std::string& Attributes = "",
                      const std::string& Children = "") {
  // All strings go in unescaped, so attributes and children must already be valid XML. The
  // children follow the bounds, and they may hold rows of the same names, as the test of
  // translated bounds does.
  return std::string("<component name=\"") + Name + "\" class=\"" + Class + "\" " + Attributes + "><row name=\"Left\">" +
         std::to_string(L) + "</row><row name=\"Top\">" + std::to_string(T) + "</row><row name=\"Width\">" +
         std::to_string(W) + "</row><row name=\"Height\">" + std::to_string(H) + "</row>" + Children + "</component>";
}

// The text is inserted as it is, so it must not contain markup characters.
std::string Caption(const char* Text) { return std::string("<row name=\"Caption\">") + Text + "</row>"; }

// Holds one form and one view at a time. A test calls Load, optionally changes settings or the
// document, then Paint, and only then asks for rectangles, since Paint also runs the form's
// Loaded.
class ComponentPainting : public FormsTest {
 protected:
  // The offscreen application must exist before anything draws text with Qt. Graph settings are
  // reset as well, so that a test starts from the defaults whatever ran before it.
  void SetUp() override {
    FormsTest::SetUp();
    test::EnsureOffscreenApp();
    ResetGraphSettings();
    RegisterWindowsLook();
    RegisterFormPainting();
  }
  void TearDown() override {
    // The form lets go of the view first, because the document and the view are released one after
    // the other below. A test that never loaded a form has no document, hence the check.
    if (F.Document) F.Form().SetView(nullptr);
    F = {};
    View.reset();
    UnregisterFormPainting();
    UnregisterWindowsLook();
    UnregisterLooks();
    ResetGraphSettings();
    FormsTest::TearDown();
  }
  // A form 400 x 300 in a 14-point font holding the components, read as a project holds it;
  // natives shown (texts in the font's colour) unless Untranslated.
  // Language: the project language selected, whose translations the rows may hold.
  TRadForm& Load(const std::string& Components, bool Untranslated = false, const std::string& FormRows = "",
                 const char* Language = nullptr, bool FormFont = true) {
    // Replaces the document of an earlier Load, so references to its components end here. A test
    // that loads several times takes the view off the old form first, either here in its own loop
    // or through a later Paint.
    F = MakeFormDocument("Form1");
    // The language must be known before the rows are read, since they may hold translations for
    // it.
    if (Language) F.Document->AddLanguageById(Language);
    // The document is in the loading state just while the tag is read and returns to idle before
    // anything is selected or painted.
    F.Document->SetState(dsLoading);
    // Leaving the font rows out gives a form without a font of its own, which the test of a
    // failing child relies on.
    const std::string Font =
        FormFont ? "<row name=\"Font.Name\">DejaVu Sans</row><row name=\"Font.Size\">14</row>" : "";
    TParsedXml Parsed = ParseXml("<form name=\"Form1\" class=\"TRadForm\"><row name=\"Width\">400</row>"
                                 "<row name=\"Height\">300</row>" +
                                 Font + FormRows + Components + "</form>");
    F.Form().ReadFromTag(Parsed.Root());
    F.Document->SetState(dsIdle);
    // The added language is the only one, so its index is 0.
    if (Language) F.Document->SelectLanguage(0);
    F.Document->SetShowNatives(!Untranslated);
    return F.Form();
  }
  template <class T = TRadControl>
  T& Find(const char16_t* Name) {
    // The cast gives null both for a name that is not on the form and for a component of another
    // class, and either fails the expectation with the name in the message.
    auto* Found = dynamic_cast<T*>(F.Form().FindDescendant(Name));
    EXPECT_NE(Found, nullptr) << WideToUtf8(Name);
    return *Found;
  }
  // The form drawn on a white image.
  const QImage& Paint() {
    // The form is taken off the old view before the next line destroys that view.
    F.Form().SetView(nullptr);
    // At 420 x 320 the image is a little larger than the 400 x 300 form, so the form's right and
    // bottom edges can be seen too.
    View = std::make_unique<TLookView>(std::make_unique<TWindowsLook>(), 420, 320);
    F.Form().Loaded();
    View->PaintForm(F.Form());
    // Ending the painter completes the drawing before pixels are read. The returned reference is
    // good until the next Paint or TearDown.
    View->Look().Canvas->end();
    return View->Image();
  }

  // The document and form of the latest Load.
  TFormFixture F;
  // Owns the image that Paint returns by reference, so it has to stay alive while a test reads
  // pixels.
  std::unique_ptr<TLookView> View;
};

// ---- Texts: alignment, colour, fonts ------------------------------------------------------------

TEST_F(ComponentPainting, LabelTextsStandInTheirAlignment) {
  for (const char* Alignment : {"taLeftJustify", "taCenter", "taRightJustify"}) {
    // Autosize is off so that the label keeps its 200 pixels; a box shrunk to its text would look
    // the same in every alignment.
    Load(Component("TRadLabel", "Label1", 20, 20, 200, 24, std::string("autosize=\"0\" alignment=\"") + Alignment + "\"",
                   Caption("Mm")));
    const QImage& I = Paint();
    const TRect R = Find(u"Label1").GetViewRect();
    const TRect Ink = InkBox(I, R, Dark);
    ASSERT_LT(Ink.Left, Ink.Right) << Alignment;
    // The distance of the ink from where the alignment puts it.
    const std::string_view A = Alignment;
    // For centred text the sums of left and right are compared and halved, which avoids rounding
    // each centre: ink from 105 to 135 in a label from 20 to 220 gives |240 - 240| / 2 = 0. Two
    // pixels are allowed for the blank margin of the letters.
    const int32_t Off = A == "taLeftJustify"    ? Ink.Left - R.Left
                        : A == "taRightJustify" ? R.Right - Ink.Right
                                                : std::abs((Ink.Left + Ink.Right) - (R.Left + R.Right)) / 2;
    EXPECT_LE(Off, 2) << Alignment;
  }
}

TEST_F(ComponentPainting, RightToLeftSwapsLeftAndRightAlignment) {
  Load(Component("TRadLabel", "Label1", 20, 20, 200, 24, "autosize=\"0\"", Caption("Mm")), true);
  // The language is added after loading, so the caption has no Arabic translation and is drawn
  // from its native text.
  F.Document->AddLanguageById("ar");
  F.Document->SelectLanguage(0);
  // Without this the check below would only be testing ordinary alignment.
  ASSERT_TRUE(F.Document->IsRightToLeft());
  const QImage& I = Paint();
  const TRect R = Find(u"Label1").GetViewRect();
  // The text may be in the colour for untranslated texts, so anything that differs from the form's
  // face counts as ink.
  const TRect Ink = InkBox(I, R, [](QRgb P) { return P != Rgb(clBtnFace); });
  ASSERT_LT(Ink.Left, Ink.Right);
  // No alignment is given in the XML, and right to left the text must end within 3 pixels of the
  // label's right edge instead of starting at its left.
  EXPECT_LE(R.Right - Ink.Right, 3);
}

TEST_F(ComponentPainting, DisabledTextIsEmbossed) {
  // On a dark, transparent label the highlight copy shows beside the shadow copy.
  Load(Component("TRadLabel", "Label1", 20, 20, 200, 24, "autosize=\"0\" enabled=\"0\" transparent=\"1\"",
                 Caption("MMMM")),
       false, "<row name=\"Color\">clNavy</row>");
  const QImage& I = Paint();
  const TRect R = Find(u"Label1").GetViewRect();
  // On the navy form only the highlight copy is this bright, so the two copies can be told apart
  // by their grey values.
  const TRect Light = InkBox(I, R, [](QRgb P) { return qGray(P) > 200; });
  // A tolerance of 12 grey levels around the shadow colour leaves out the navy background and the
  // highlight.
  const TRect Shadow = InkBox(I, R, [](QRgb P) { return std::abs(qGray(P) - qGray(Rgb(clBtnShadow))) < 12; });
  ASSERT_LT(Light.Left, Light.Right);
  ASSERT_LT(Shadow.Left, Shadow.Right);
  // Both ends are compared, so the highlight must be the same text moved right by exactly one
  // pixel, not a wider or narrower one.
  EXPECT_EQ(Light.Left, Shadow.Left + 1);
  EXPECT_EQ(Light.Right, Shadow.Right + 1);
}

TEST_F(ComponentPainting, UntranslatedTextsTakeTheEditorColourUntilNativesAreShown) {
  Load(Component("TRadLabel", "Label1", 10, 10, 200, 24, "autosize=\"0\"", Caption("MMMM")), true);
  const QImage& Red = Paint();
  // The red pixels are counted before the second Paint, which destroys the image that Red refers
  // to.
  EXPECT_GT(Count(Red, Find(u"Label1").GetViewRect(), [](QRgb P) { return P == 0xFF0000; }), 20);
  // The switch acts on the loaded document; the form is only painted again, not read again.
  F.Document->SetShowNatives(true);
  const QImage& Black = Paint();
  // No red may remain once natives are shown, and the next check makes sure that the text is still
  // there, in black.
  EXPECT_EQ(Count(Black, Find(u"Label1").GetViewRect(), [](QRgb P) { return P == 0xFF0000; }), 0);
  EXPECT_GT(Count(Black, Find(u"Label1").GetViewRect(), [](QRgb P) { return P == 0; }), 20);
}

// The form's font reaches the controls that take their parent's; a control with a font of its
// own gives that to its children.
TEST_F(ComponentPainting, FontsComeFromTheFormThroughParentFont) {
  // Given to one panel as its own font, to compare with the panel beside it that has none.
  const std::string Small = "<row name=\"Font.Name\">DejaVu Sans</row><row name=\"Font.Size\">6</row>";
  Load(Component("TRadLabel", "OnForm", 10, 10, 200, 40, "", Caption("M")) +
       Component("TRadPanel", "Panel", 10, 100, 300, 100, "",
                 Small + Component("TRadLabel", "OnPanel", 5, 5, 100, 40, "", Caption("M"))) +
       Component("TRadPanel", "Plain", 10, 210, 300, 60, "",
                 Component("TRadLabel", "OnPlain", 5, 5, 100, 40, "", Caption("M"))),
       false, "");
  // Text heights are laid out by painting, so they are read after it; the image itself is not
  // needed.
  Paint();
  const int32_t Form = Find<TRadLabel>(u"OnForm").GetTextLink()->TextHeight;
  EXPECT_GE(Form, 18);  // 14 points
  // At 96 dots per inch 6 points are 8 pixels and 14 points nearly 19, so a height up to 11 can
  // come only from the panel's own font and not from the form's.
  EXPECT_LE(Find<TRadLabel>(u"OnPanel").GetTextLink()->TextHeight, 11);
  // A panel without a font passes the form's on, so the text is exactly as high as the one that
  // stands on the form.
  EXPECT_EQ(Find<TRadLabel>(u"OnPlain").GetTextLink()->TextHeight, Form);
}

// ---- Each class at the coordinates its painting gives ------------------------------------------

// One class's painting: a form holding the component "C" (and what it needs), and what must be
// seen of it. R is C's view rectangle, Client its client rectangle.
struct TClassRow {
  // Shown with a failure through SCOPED_TRACE, so it should say what is expected.
  const char* Name;
  // Must hold a control named "C", which the loop looks up.
  std::string Xml;
  // Runs after painting. C arrives as the base class, so a check that needs more casts it to the
  // class its own XML creates.
  std::function<void(const QImage& I, TRadControl& C, const TRect& R, const TRect& Client)> Check;
};

bool Face(QRgb P) { return P == Rgb(clBtnFace); }
bool NotFace(QRgb P) { return P != Rgb(clBtnFace); }
// Ink of texts and glyphs, against any light background.
int InkIn(const QImage& I, const TRect& R) { return Count(I, R, Dark); }

TEST_F(ComponentPainting, EachClassPaintsAtItsOwnCoordinates) {
  // Each row is loaded and painted by itself in the loop at the end, so the rows do not affect
  // each other and a new class needs only a new row.
  const std::vector<TClassRow> Rows = {
      {"DefaultControlShowsItsClassNameInAnInfoBox",
       Component("TRadDefaultControl", "C", 20, 20, 120, 40, "type=\"TFancyGrid\"", Caption("Hidden")),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // The left column is the grey frame, the pixel near the bottom right is the info
         // background, and the ink at the top is the class name.
         EXPECT_EQ(Pixel(I, R.Left, R.Top + 10), Rgb(clGray));
         EXPECT_EQ(Pixel(I, R.Right - 3, R.Bottom - 3), Rgb(clInfoBk));
         EXPECT_GT(InkIn(I, {R.Left + 4, R.Top + 4, R.Right - 4, R.Top + 20}), 10);
       }},
      {"BorderControlIsASunkenWindowBox", Component("TRadBorderControl", "C", 20, 20, 100, 50),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         EXPECT_EQ(Pixel(I, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2), Rgb(clWindow));
         // The middle has the window colour, and the left column must show an edge and not the
         // form's face.
         EXPECT_TRUE(NotFace(Pixel(I, R.Left, R.Top + 10)));
       }},
      {"DropDownComboIsDrawnAtItsEditHeight",
       Component("TRadComboBox", "C", 20, 20, 145, 100, "autosize=\"1\"", "<row name=\"Text\">Pick</row>"),
       [](const QImage& I, TRadControl& C, const TRect& R, const TRect&) {
         auto& Combo = static_cast<TRadCustomComboBox&>(C);
         // The XML asks for a height of 100, but a drop-down combo takes only its edit height, so
         // the form's face must show 10 pixels below it.
         EXPECT_EQ(R.Bottom - R.Top, Combo.GetEditHeight());
         EXPECT_TRUE(Face(Pixel(I, R.Left + 10, R.Bottom + 10)));
         EXPECT_GT(InkIn(I, {R.Right - 18, R.Top + 2, R.Right - 2, R.Bottom - 2}), 2);  // the arrow
         EXPECT_GT(InkIn(I, {R.Left + 2, R.Top + 2, R.Left + 60, R.Bottom - 2}), 10);  // the text
       }},
      {"SimpleComboKeepsItsHeightWithAListBelow",
       Component("TRadComboBox", "C", 20, 20, 145, 100, "autosize=\"1\" style=\"csSimple\""),
       [](const QImage& I, TRadControl& C, const TRect& R, const TRect&) {
         EXPECT_EQ(R.Bottom - R.Top, 100);
         // In the simple style the full height stays, and a point 20 pixels below the edit part
         // already lies in the list.
         const int32_t Edit = static_cast<TRadCustomComboBox&>(C).GetEditHeight();
         EXPECT_EQ(Pixel(I, R.Left + 20, R.Top + Edit + 20), Rgb(clWindow));
       }},
      {"ListBoxWithIntegralHeightShowsWholeItems",
       Component("TRadListBox", "C", 20, 20, 121, 100, "integralheight=\"1\""),
       [](const QImage& I, TRadControl& C, const TRect& R, const TRect&) {
         const int32_t Item = static_cast<TRadListControl&>(C).ItemHeight, Edge = 2;
         ASSERT_GT(Item, 0);
         // Only whole items are drawn between the two edges: for items 22 high this is 4 + 22 *
         // (96 / 22) = 92, so row 91 is still the box and row 92 the form. When the items fill the
         // 96 pixels exactly, as at 24, there is nothing below to check.
         const int32_t Drawn = 2 * Edge + Item * ((100 - 2 * Edge) / Item);
         EXPECT_TRUE(NotFace(Pixel(I, R.Left + 10, R.Top + Drawn - 1)));
         if (Drawn < 100) {
           EXPECT_TRUE(Face(Pixel(I, R.Left + 10, R.Top + Drawn)));
         }
       }},
      {"ScrollBarHasSixteenPixelArrows", Component("TRadScrollBar", "C", 20, 20, 121, 18),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // Dark pixels are looked for inside the 16 pixels at either end, and none may appear in
         // the track between them.
         EXPECT_GT(InkIn(I, {R.Left + 2, R.Top + 2, R.Left + 14, R.Bottom - 2}), 2);
         EXPECT_GT(InkIn(I, {R.Right - 14, R.Top + 2, R.Right - 2, R.Bottom - 2}), 2);
         EXPECT_EQ(InkIn(I, {R.Left + 40, R.Top + 3, R.Right - 40, R.Bottom - 3}), 0);
       }},
      {"TrackBarWithSelectionHasTheWideChannel", Component("TRadTrackBar", "C", 20, 20, 150, 45),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // With a selection the channel is wide enough to cover row 10 in white.
         EXPECT_EQ(Pixel(I, R.Left + 40, R.Top + 10), Rgb(clWhite));
       }},
      {"TrackBarWithoutSelectionHasTheNarrowChannel",
       Component("TRadTrackBar", "C", 20, 20, 150, 45, "enableselection=\"0\""),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // Row 4 is still the form's face and row 8 is not, which pins the narrow channel between
         // them and apart from the wide one.
         EXPECT_TRUE(Face(Pixel(I, R.Left + 40, R.Top + 4)));
         EXPECT_TRUE(NotFace(Pixel(I, R.Left + 40, R.Top + 8)));
       }},
      {"StaticTextDrawsItsBevel", Component("TRadStaticText", "C", 20, 20, 100, 30, "autosize=\"0\""),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         EXPECT_EQ(Pixel(I, R.Left, R.Top + 10), Rgb(clBtnShadow));
       }},
      {"ButtonEditHasAnEllipsisButton", Component("TRadButtonEdit", "C", 20, 20, 121, 21),
       [](const QImage& I, TRadControl& C, const TRect&, const TRect& Client) {
         // The button is a square as wide as the client height, so the checks start that far from
         // the right end.
         const int32_t Side = C.GetViewClientHeight();
         EXPECT_GT(InkIn(I, {Client.Right - Side + 2, Client.Top + 2, Client.Right - 2, Client.Bottom - 2}), 1);
         // One pixel below the top and in the middle column the face shows above the dots.
         EXPECT_EQ(Pixel(I, Client.Right - Side / 2, Client.Top + 1), Rgb(clBtnFace));
       }},
      {"SpinEditHasUpAndDownButtons", Component("TRadSpinEdit", "C", 20, 20, 121, 25),
       [](const QImage& I, TRadControl& C, const TRect&, const TRect& Client) {
         // The square is split at half its height, and each half must hold an arrow of its own.
         const int32_t Side = C.GetViewClientHeight(), Half = Client.Top + Side / 2;
         EXPECT_GT(InkIn(I, {Client.Right - Side + 2, Client.Top + 1, Client.Right - 2, Half}), 0);
         EXPECT_GT(InkIn(I, {Client.Right - Side + 2, Half, Client.Right - 2, Client.Bottom - 1}), 0);
       }},
      {"LabeledEditWritesItsLabelAbove",
       Component("TRadLabeledEdit", "C", 20, 60, 121, 21, "", "<row name=\"LabelCaption\">Name</row>"),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // Searches the rows above the edit itself, down to the 2 pixels that the painting leaves
         // between label and edit.
         EXPECT_GT(InkIn(I, {R.Left, R.Top - 28, R.Right, R.Top - 2}), 10);
       }},
      {"RadioGroupDrawsOneButtonPerItem",
       Component("TRadRadioGroup", "C", 20, 20, 185, 105, "itemindex=\"0\"",
                 Caption("Choice") +
                     "<items><row name=\"Items.Strings[0]\">One</row><row name=\"Items.Strings[1]\">Two</row></items>"),
       [](const QImage& I, TRadControl& C, const TRect&, const TRect&) {
         auto& Group = static_cast<TRadRadioGroup&>(C);
         ASSERT_EQ(Group.GetItemCount(), 2);
         for (int N = 0; N < 2; ++N) {
           const TTextLink* Item = Group.GetItem(N);
           const int32_t Top = Item->GetTextTop(), Bottom = Top + Item->TextHeight;
           // The button is 13 wide with a gap of 6 before the text, so its columns run from 19 to
           // 6 left of the text. Ink in the text's own rectangle is checked separately.
           EXPECT_GT(Count(I, {Item->GetTextLeft() - 19, Top, Item->GetTextLeft() - 6, Bottom}, NotFace), 20) << N;
           EXPECT_GT(InkIn(I, {Item->GetTextLeft(), Top, Item->GetTextRight(), Bottom}), 4) << N;
         }
       }},
      {"PictureButtonOfKindOkWritesOk", Component("TRadPictureButton", "C", 20, 20, 75, 25, "kind=\"bkOK\""),
       [](const QImage& I, TRadControl& C, const TRect& R, const TRect&) {
         auto& Button = static_cast<TRadPictureButton&>(C);
         // The kind brings its own strip of two glyphs; the XML names neither glyph nor caption.
         EXPECT_EQ(Button.GetNumGlyphs(), 2);
         EXPECT_GT(InkIn(I, {R.Left + 4, R.Top + 4, R.Right - 4, R.Bottom - 4}), 10);
         // The first glyph of the kind's strip (a green check), left of the caption.
         const int32_t GlyphLeft = C.GetViewClientLeft() + Button.GlyphLeft;
         EXPECT_GT(Count(I, {GlyphLeft, R.Top, GlyphLeft + 18, R.Bottom}, [](QRgb P) { return P == 0x008000; }), 10);
         // The glyph's 18 columns must end no later than the text starts.
         EXPECT_LT(GlyphLeft + 18, C.GetTextLink()->GetTextLeft() + 1);
       }},
      {"WrappingButtonCentresItsCaption",
       Component("TRadButton", "C", 20, 20, 160, 30, "wordwrap=\"1\"", Caption("OK")),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // The search stays 3 pixels inside the button so that its dark edges do not count as ink.
         const TRect Ink = InkBox(I, {R.Left + 3, R.Top + 3, R.Right - 3, R.Bottom - 3}, Dark);
         ASSERT_LT(Ink.Left, Ink.Right);
         // The sums are twice the centres, so 4 here allows the caption to be 2 pixels off.
         EXPECT_LE(std::abs((Ink.Left + Ink.Right) - (R.Left + R.Right)), 4);
       }},
      {"ImageWithoutEdgesHasADashedOutline", Component("TRadImage", "C", 20, 20, 105, 105),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // Counts the changes between dark and light along the top row: a solid line or no line
         // would give 0, a dashed one gives many.
         int Changes = 0;
         for (int X = Client.Left + 1; X < Client.Right - 1; ++X)
           Changes += Dark(Pixel(I, X, Client.Top)) != Dark(Pixel(I, X + 1, Client.Top));
         EXPECT_GT(Changes, 10);
       }},
      {"ListViewInReportStyleHasAHeaderAndRows",
       Component("TRadListView", "C", 20, 20, 250, 150, "viewstyle=\"vsReport\"",
                 "<column name=\"Columns[0]\" class=\"TRadListColumn\"><row name=\"Caption\">Name</row>"
                 "<row name=\"Width\">80</row></column>"
                 "<column name=\"Columns[1]\" class=\"TRadListColumn\"><row name=\"Caption\">Size</row></column>"
                 "<item name=\"Items[0]\" class=\"TRadListItem\"><row name=\"Caption\">First</row>"
                 "<subitems><row name=\"SubItems[0]\">1 KB</row></subitems></item>"),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         const int32_t Header = 26;  // a 14-point text and 4
         // The first row of the header shows the light edge of its raised face.
         EXPECT_EQ(Pixel(I, Client.Left + 40, Client.Top + 1), Rgb(clBtnHighlight));
         // Three places must hold text: the first column's header, the item below it, and the
         // subitem beyond the first column, which is 80 wide.
         EXPECT_GT(InkIn(I, {Client.Left + 4, Client.Top, Client.Left + 80, Client.Top + Header}), 10);
         EXPECT_GT(InkIn(I, {Client.Left + 4, Client.Top + Header, Client.Left + 80, Client.Top + 2 * Header + 6}), 10);
         EXPECT_GT(InkIn(I, {Client.Left + 84, Client.Top + Header, Client.Left + 140, Client.Top + 2 * Header + 6}), 10);
       }},
      {"TreeViewIndentsChildNodes",
       Component("TRadTreeView", "C", 20, 20, 150, 100, "",
                 "<item name=\"Items[0]\" class=\"TRadTreeNode\"><row name=\"Text\">Root</row>"
                 "<item name=\"Items[0]\" class=\"TRadTreeNode\"><row name=\"Text\">Leaf</row></item></item>"),
       [](const QImage& I, TRadControl& C, const TRect&, const TRect& Client) {
         // Each node takes one text line, starting 2 pixels below the client top, so the two
         // strips separate the root from its leaf.
         const int32_t Line = C.GetTextHeight(u" ", 0);
         const TRect First = InkBox(I, {Client.Left, Client.Top + 2, Client.Right, Client.Top + 2 + Line}, Dark);
         const TRect Second = InkBox(I, {Client.Left, Client.Top + 2 + Line, Client.Right, Client.Top + 2 + 2 * Line}, Dark);
         ASSERT_LT(First.Left, First.Right);
         ASSERT_LT(Second.Left, Second.Right);
         // A child is indented by at least two spaces; one pixel is allowed for the different left
         // margins of R and L.
         EXPECT_GE(Second.Left - First.Left, 2 * C.GetTextWidth(u" ", 0) - 1);
       }},
      {"ToolBarLaysOutButtonsAndHalfWidthSeparators",
       Component("TRadToolBar", "C", 0, 0, 300, 34, "flat=\"1\"",
                 Component("TRadToolButton", "B1", 0, 0, 10, 10) +
                     Component("TRadToolButton", "S1", 0, 0, 10, 10, "style=\"tbsSeparator\"") +
                     Component("TRadToolButton", "B2", 0, 0, 10, 10)),
       [this](const QImage& I, TRadControl&, const TRect&, const TRect&) {
         // The bar gives the buttons new places and ignores their widths of 10: the first takes 22
         // pixels, the separator 8, and the next button follows at 30.
         EXPECT_EQ(Find(u"B1").GetLeft(), 0);
         EXPECT_EQ(Find(u"S1").GetLeft(), 22);
         EXPECT_EQ(Find(u"B2").GetLeft(), 30);
         const TRect S = Find(u"S1").GetViewRect();
         // A flat separator is an etched line at the right of its half width.
         const int32_t Middle = (S.Top + S.Bottom) / 2;
         // Half of the separator's 8 pixels is 4, and the two columns of the etched line are 3 and
         // 4 from its left. The far end must still be plain face.
         EXPECT_EQ(Count(I, {S.Left + 3, Middle, S.Left + 5, Middle + 1}, NotFace), 2);
         EXPECT_TRUE(Face(Pixel(I, S.Right - 1, Middle)));
       }},
      {"StatusBarPanelsStandTwoPixelsApart",
       Component("TRadStatusBar", "C", 0, 0, 200, 19, "align=\"alNone\"",
                 "<panel name=\"Panels[0]\" class=\"TRadStatusPanel\"><row name=\"Text\">A</row>"
                 "<row name=\"Width\">50</row></panel>"
                 "<panel name=\"Panels[1]\" class=\"TRadStatusPanel\"><row name=\"Text\">B</row>"
                 "<row name=\"Width\">60</row></panel>"),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // The first panel is 50 wide and covers columns 0 to 49, shadow on the left and highlight
         // on the right. Columns 50 and 51 are the gap, and the next panel starts at 52.
         EXPECT_EQ(Pixel(I, Client.Left, Client.Top + 8), Rgb(clBtnShadow));
         EXPECT_EQ(Pixel(I, Client.Left + 49, Client.Top + 8), Rgb(clBtnHighlight));
         EXPECT_TRUE(Face(Pixel(I, Client.Left + 50, Client.Top + 8)));
         EXPECT_EQ(Pixel(I, Client.Left + 52, Client.Top + 8), Rgb(clBtnShadow));
         // The last panel runs on to the end of the bar at column 199, although its own width of
         // 60 would end it at 111.
         EXPECT_EQ(Pixel(I, Client.Left + 199, Client.Top + 8), Rgb(clBtnHighlight));
       }},
      {"HeaderControlFillsTheRestWithAnEmptyFace",
       Component("TRadHeaderControl", "C", 0, 0, 200, 20, "align=\"alNone\"",
                 "<section name=\"Sections[0]\" class=\"TRadHeaderSection\"><row name=\"Text\">A</row>"
                 "<row name=\"Width\">50</row></section>"
                 "<section name=\"Sections[1]\" class=\"TRadHeaderSection\"><row name=\"Text\">B</row>"
                 "<row name=\"Width\">60</row></section>"),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // Sections of 50 and 60 end at 110, so column 109 is the edge of the second and 110 the
         // edge of the empty face, which is plain from 112 on.
         EXPECT_TRUE(NotFace(Pixel(I, Client.Left + 110, Client.Top + 8)));
         EXPECT_TRUE(Face(Pixel(I, Client.Left + 112, Client.Top + 8)));
         EXPECT_TRUE(NotFace(Pixel(I, Client.Left + 109, Client.Top + 8)));
         EXPECT_GT(InkIn(I, {Client.Left + 4, Client.Top, Client.Left + 48, Client.Bottom}), 4);
       }},
      {"ReportBandWritesItsTypeAtTheBottomLeft",
       Component("TRadQRBand", "C", 10, 10, 300, 80, "bandtype=\"rbPageFooter\""),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // The name is small and grey, so it is too light for Dark; any pixel below grey 200
         // counts. The strip is the bottom part of the band, where PaintBand puts the name.
         EXPECT_GT(Count(I, {Client.Left + 2, Client.Bottom - 14, Client.Left + 80, Client.Bottom - 2},
                         [](QRgb P) { return P != Rgb(clWhite) && qGray(P) < 200; }),
                   10);
         // The middle of the band, away from name and outline, is the white fill.
         EXPECT_EQ(Pixel(I, Client.Left + 150, Client.Top + 40), Rgb(clWhite));
       }},
      {"ReportLabelHasCornerMarks", Component("TRadQRLabel", "C", 20, 20, 60, 20, "autosize=\"0\""),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // The marks reach 4 pixels from their corners, so the corner and the points 3 along both
         // arms are black. The last point is the bottom right pixel, as right and bottom lie
         // outside.
         for (const TPoint& P : {TPoint{Client.Left, Client.Top}, TPoint{Client.Left, Client.Top + 3},
                                 TPoint{Client.Left + 3, Client.Top}, TPoint{Client.Right - 1, Client.Bottom - 1}})
           EXPECT_EQ(Pixel(I, P.X, P.Y), 0u) << P.X << "," << P.Y;
         // A point away from the corners shows that only marks are drawn and not a full frame.
         EXPECT_EQ(Pixel(I, Client.Left + 10, Client.Top + 10), Rgb(clWhite));
       }},
      {"NavigatorDrawsOneFacePerVisibleButton",
       Component("TRadDataNavigator", "C", 10, 10, 240, 25, "visiblebuttons=\"[nbPrior,nbNext]\""),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // Two visible buttons share the 240 pixels, 120 each: columns 119 and 120 are the edges
         // where they meet, and 123 is already the plain face of the second.
         EXPECT_TRUE(NotFace(Pixel(I, Client.Left + 120, Client.Top + 10)));
         EXPECT_TRUE(NotFace(Pixel(I, Client.Left + 119, Client.Top + 10)));
         EXPECT_TRUE(Face(Pixel(I, Client.Left + 123, Client.Top + 3)));
       }},
      {"GaugeIsAWhiteBoxWithZeroPercentCentred", Component("TRadGauge", "C", 20, 20, 100, 100),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // The left column is the black outline and the point near the corner is the white inside.
         EXPECT_EQ(Pixel(I, Client.Left, Client.Top + 50), 0u);
         EXPECT_EQ(Pixel(I, Client.Left + 10, Client.Top + 10), Rgb(clWhite));
         // The search leaves out the outline, so the only ink left is the text, whose centre may
         // be 2 pixels off.
         const TRect Ink = InkBox(I, {Client.Left + 1, Client.Top + 1, Client.Right - 1, Client.Bottom - 1}, Dark);
         EXPECT_LE(std::abs((Ink.Left + Ink.Right) - (Client.Left + Client.Right)), 4);
       }},
      {"MonthCalendarHasANavyTitle", Component("TRadMonthCalendar", "C", 20, 20, 191, 154),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // Row 5 lies in the title and row 30 below it, which bounds the title's height.
         EXPECT_EQ(Pixel(I, Client.Left + 5, Client.Top + 5), Rgb(clNavy));
         EXPECT_EQ(Pixel(I, Client.Left + 5, Client.Top + 30), Rgb(clWindow));
       }},
      {"MediaPlayerDrawsOneFacePerVisibleButton",
       Component("TRadMediaPlayer", "C", 20, 20, 100, 30, "visiblebuttons=\"[btPlay,btEject]\""),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // The same arithmetic as for the navigator: two buttons in 100 pixels meet at columns 49
         // and 50.
         EXPECT_TRUE(NotFace(Pixel(I, Client.Left + 50, Client.Top + 10)));
         EXPECT_TRUE(NotFace(Pixel(I, Client.Left + 49, Client.Top + 10)));
         EXPECT_TRUE(Face(Pixel(I, Client.Left + 53, Client.Top + 3)));
       }},
      {"DateTimePickerWritesTheDateFourPixelsIn", Component("TRadDateTimePicker", "C", 20, 20, 186, 28),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         const TRect Ink = InkBox(I, {Client.Left, Client.Top, Client.Left + 120, Client.Bottom}, Dark);
         ASSERT_LT(Ink.Left, Ink.Right);
         // The picker's arrow is kept out by searching only the first 120 columns. Two pixels are
         // allowed for the margin of the first digit.
         EXPECT_LE(std::abs(Ink.Left - (Client.Left + 4)), 2);
       }},
      {"AnimationIsADashedBox", Component("TRadAnimate", "C", 20, 20, 100, 80),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // Counts dark and light changes along the top row, as for the image without edges.
         int Changes = 0;
         for (int X = Client.Left + 1; X < Client.Right - 1; ++X)
           Changes += Dark(Pixel(I, X, Client.Top)) != Dark(Pixel(I, X + 1, Client.Top));
         EXPECT_GT(Changes, 10);
       }},
      {"CircleShapeIsCentredInTheClientArea",
       Component("TRadShape", "C", 20, 20, 100, 50, "shape=\"stCircle\""),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // The circle takes the shorter side of 50 and is centred, so 25 columns remain free at
         // either side. The point 5 from the left is therefore the form's face, and the top of the
         // middle column is the black outline.
         EXPECT_EQ(Pixel(I, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2), Rgb(clWhite));
         EXPECT_TRUE(Face(Pixel(I, R.Left + 5, (R.Top + R.Bottom) / 2)));
         EXPECT_EQ(Pixel(I, (R.Left + R.Right) / 2, R.Top), 0u);
       }},
      {"LineRunsFromCornerToCorner", Component("TRadLine", "C", 20, 20, 60, 60),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // One point on the diagonal must be dark, and one well above it untouched, so a filled
         // box or the other diagonal would fail.
         EXPECT_TRUE(Dark(Pixel(I, R.Left + 30, R.Top + 30)));
         EXPECT_TRUE(Face(Pixel(I, R.Left + 45, R.Top + 15)));
       }},
      {"GroupBoxFrameRunsBelowItsCaption",
       Component("TRadGroupBox", "C", 20, 20, 185, 105, "", Caption("Group")),
       [](const QImage& I, TRadControl& C, const TRect& R, const TRect&) {
         // Follows PaintGroupBox for a group without a FrameTop of its own: half the caption
         // height below the top.
         const int32_t Frame = R.Top + static_cast<TRadGroupBox&>(C).CaptionHeight / 2;
         // Column 100 lies to the right of the short caption, where the frame is not interrupted.
         EXPECT_EQ(Pixel(I, R.Left + 100, Frame), Rgb(clBtnShadow));
         EXPECT_GT(InkIn(I, {R.Left + 8, R.Top, R.Left + 70, Frame + 10}), 10);
       }},
      {"MemoDrawsItsVerticalScrollBar",
       Component("TRadMemo", "C", 20, 20, 185, 89, "scrollbars=\"ssVertical\""),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // The arrow is looked for in the top right corner, where a vertical bar has its upper
         // button.
         EXPECT_GT(InkIn(I, {R.Right - 18, R.Top + 2, R.Right - 2, R.Top + 18}), 2);
         EXPECT_EQ(Pixel(I, R.Left + 40, R.Top + 40), Rgb(clWindow));
       }},
      {"ProgressBarAtHalfDrawsFiveBlocks", Component("TRadProgressBar", "C", 20, 20, 150, 16, "position=\"50\""),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // Counts the starts of blocks: a highlighted pixel whose left neighbour is not
         // highlighted. The width of the blocks and their gaps does not matter.
         int Blocks = 0;
         for (int X = R.Left + 2; X < R.Right - 2; ++X)
           Blocks += Pixel(I, X, R.Top + 8) == Rgb(clHighlight) && Pixel(I, X - 1, R.Top + 8) != Rgb(clHighlight);
         EXPECT_EQ(Blocks, 5);
       }},
      {"ColorBoxShowsABlackSwatch", Component("TRadColorBox", "C", 20, 20, 145, 22),
       [](const QImage& I, TRadControl&, const TRect&, const TRect& Client) {
         // The swatch begins 4 pixels in from the client corner, so 6, 6 is inside it.
         EXPECT_EQ(Pixel(I, Client.Left + 6, Client.Top + 6), 0u);
       }},
      {"GreyRectanglePictureIsFilledGrey",
       Component("TRadRectanglePicture", "C", 20, 20, 40, 40, "kind=\"skGray\""),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         EXPECT_EQ(Pixel(I, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2), 0x808080u);
       }},
      {"IconPictureWithoutIconKeepsItsSizeAsAnOutline", Component("TRadIconPicture", "C", 20, 20, 75, 75),
       [](const QImage& I, TRadControl&, const TRect& R, const TRect&) {
         // The size from the XML is kept, with a black outline on the left and the form's face
         // inside it.
         EXPECT_EQ(R.Right - R.Left, 75);
         EXPECT_EQ(R.Bottom - R.Top, 75);
         EXPECT_EQ(Pixel(I, R.Left, R.Top + 10), 0u);
         EXPECT_TRUE(Face(Pixel(I, R.Left + 10, R.Top + 10)));
       }},
  };
  for (const TClassRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    Load(Row.Xml);
    const QImage& I = Paint();
    TRadControl& C = Find(u"C");
    // Rectangles are asked for after Paint, since painting may lay a control out anew, as the
    // combo and tool bar rows show.
    Row.Check(I, C, C.GetViewRect(), C.GetViewClientRect());
    // The next Load replaces the form, so it is taken off the view first.
    F.Form().SetView(nullptr);
  }
}

// ---- The form by kind ------------------------------------------------------------------------------

TEST_F(ComponentPainting, FormFrameFollowsItsKind) {
  // Edged says whether the left border pixel differs from the inside. Caption is the colour
  // expected 8 rows from the top, where a caption would be, and Inside the colour in the body.
  struct TRow {
    const char* Name;
    const char* Attributes;
    bool Edged;
    QRgb Caption, Inside;
  };
  // Inside this test the name means the colour and hides the function Face above.
  const QRgb Face = Rgb(clBtnFace);
  const TRow Rows[] = {
      {"FormWithCaption", "", true, Rgb(clInactiveCaption), Face},
      {"DialogWithoutCaption", "showcaption=\"0\" borderstyle=\"bsDialog\"", true, Face, Face},
      {"DataModule", "kind=\"fkDataModule\"", false, Face, Face},
      {"Frame", "kind=\"fkFrame\"", false, Face, Face},
      {"Report", "kind=\"fkReport\"", true, Rgb(clWhite), Rgb(clWhite)},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    F = MakeFormDocument("Form1");
    F.Document->SetState(dsLoading);
    // Built without Load, because the kind is an attribute of the form's own tag and the size
    // differs.
    TParsedXml Parsed = ParseXml(std::string("<form name=\"Form1\" class=\"TRadForm\" ") + Row.Attributes +
                                 "><row name=\"Width\">200</row><row name=\"Height\">120</row></form>");
    F.Form().ReadFromTag(Parsed.Root());
    F.Document->SetState(dsIdle);
    const QImage& I = Paint();
    const TRect R = F.Form().GetViewRect();
    // Compares two truths: the border must differ from the inside exactly for the rows that are
    // edged.
    EXPECT_EQ(Pixel(I, R.Left, R.Top + 60) != Row.Inside, Row.Edged);
    EXPECT_EQ(Pixel(I, R.Left + 40, R.Top + 8), Row.Caption);
    EXPECT_EQ(Pixel(I, R.Left + 100, R.Top + 80), Row.Inside);
    // Caption buttons only where there is a caption.
    const int Ink = InkIn(I, {R.Right - 30, R.Top + 4, R.Right - 4, R.Top + 20});
    if (Row.Caption == Rgb(clInactiveCaption)) {
      EXPECT_GT(Ink, 5);
    } else {
      EXPECT_EQ(Ink, 0);
    }
    F.Form().SetView(nullptr);
  }
}

TEST_F(ComponentPainting, MainMenuIsWrittenInTheMenuBar) {
  // Each menu item is a child component of the menu, and its caption is expected as one word in
  // the bar.
  Load(Component("TRadMainMenu", "MainMenu1", 0, 0, 0, 0, "",
                 "<component name=\"File1\" class=\"TRadMenuItem\"><row name=\"Caption\">File</row></component>"
                 "<component name=\"Edit1\" class=\"TRadMenuItem\"><row name=\"Caption\">Edit</row></component>"),
       false, "<menu>MainMenu1</menu>");
  // The menu is attached by name, and Loaded then runs so that the form takes it in before
  // painting.
  F.Form().SetMenu(u"MainMenu1");
  F.Form().Loaded();
  const QImage& I = Paint();
  TRadForm& Form = F.Form();
  ASSERT_GT(Form.GetMenuBarHeight(), 0);
  // The menu bar is the lowest part of the top inset, directly above the client area: with an
  // inset of 45 and a bar of 20 it starts 25 below the form's top.
  const int32_t Band = Form.GetViewTop() + Form.GetInsetTop() - Form.GetMenuBarHeight();
  const int32_t Left = Form.GetViewClientLeft();
  // One stretch for each of the two captions, and then an empty one, so neither a missing nor an
  // extra item passes.
  EXPECT_GT(InkIn(I, {Left + 4, Band, Left + 40, Band + Form.GetMenuBarHeight()}), 10);
  EXPECT_GT(InkIn(I, {Left + 45, Band, Left + 90, Band + Form.GetMenuBarHeight()}), 10);
  EXPECT_EQ(InkIn(I, {Left + 100, Band, Left + 200, Band + Form.GetMenuBarHeight()}), 0);
}

// ---- Marks ---------------------------------------------------------------------------------------

TEST_F(ComponentPainting, StatusMarkStandsThreePixelsIn) {
  const std::string Xml = Component("TRadPanel", "C", 20, 20, 100, 50, "status=\"0\"");
  Load(Xml);
  // Copied, because the next Load and Paint replace the image that Paint refers to.
  const QImage Plain = Paint().copy();
  // A global setting; TearDown resets it for the tests that follow.
  GraphSettings().Set(goMarkStatus, true);
  Load(Xml);
  const QImage& Marked = Paint();
  const TRect R = Find(u"C").GetViewRect();
  int Differ = 0;
  for (int Y = 0; Y < Marked.height(); ++Y)
    for (int X = 0; X < Marked.width(); ++X)
      if (Pixel(Plain, X, Y) != Pixel(Marked, X, Y)) {
        ++Differ;
        // Every changed pixel must lie in a square of 4 x 4 that starts 3 pixels in from the
        // corner: for a panel at 20 the columns 23 to 26.
        EXPECT_TRUE(X >= R.Left + 3 && X < R.Left + 7 && Y >= R.Top + 3 && Y < R.Top + 7) << X << "," << Y;
      }
  // Without this the loop would also pass if no mark were drawn.
  EXPECT_GT(Differ, 0);
}

TEST_F(ComponentPainting, TranslatedBoundsAreMarkedInTheirColours) {
  // The translation makes the panel wider, 100 to 140, and lower, 50 to 40, so both marking
  // colours appear on one control.
  Load(Component("TRadPanel", "C", 20, 20, 100, 50, "",
                 "<row name=\"Width\">100<lang id=\"de\" status=\"3\">140</lang></row>"
                 "<row name=\"Height\">50<lang id=\"de\" status=\"3\">40</lang></row>"),
       true, "", "de");
  GraphSettings().Set(goCanReduce, true);
  const QImage& I = Paint();
  const TRect R = Find(u"C").GetViewRect();
  // Makes sure that the translated width is in force before the colours of the edges are judged.
  ASSERT_EQ(R.Right - R.Left, 140);
  // The right edge shows the colour for a value that grew and the bottom edge the one for a value
  // that shrank. The left edge must stay unmarked, as the left position has no translation.
  EXPECT_EQ(Pixel(I, R.Right - 1, R.Top + 20), Rgb(GraphSettings().TranslatedBoundsHighColor));
  EXPECT_EQ(Pixel(I, R.Left + 50, R.Bottom - 1), Rgb(GraphSettings().TranslatedBoundsLowColor));
  EXPECT_NE(Pixel(I, R.Left, R.Top + 20), Rgb(GraphSettings().TranslatedBoundsHighColor));
}

// A picture behind a control's contents shows over the control's own body.
TEST_F(ComponentPainting, BackgroundPictureShowsCentredOverTheBody) {
  Load(Component("TRadPanel", "C", 20, 20, 100, 60, "backgroundimagemode=\"bimCenter\""));
  // Opaque red in all 64 pixels, with the alpha in the top byte. It is encoded as a bitmap file
  // because the picture is read from a stream.
  TRgbaImage Red{8, 8, std::vector<uint32_t>(64, 0xFFFF0000u)};
  TMemoryStream Stream(EncodeBitmapFile(Red));
  TQlPicture Picture;
  ASSERT_TRUE(Picture.TryLoadFromStream(Stream));
  F.Document->SetState(dsProcessing);  // a scan gives the link its row
  Find(u"C").GetBackgroundImageLink()->SetNative(Picture);
  F.Document->SetState(dsIdle);
  const QImage& I = Paint();
  const TRect Client = Find(u"C").GetViewClientRect();
  // The free space is halved as the painting does it: a client area 100 wide puts the 8 pixels at
  // 46.
  const int32_t X = Client.Left + (Client.Right - Client.Left - 8) / 2, Y = Client.Top + (Client.Bottom - Client.Top - 8) / 2;
  EXPECT_EQ(Pixel(I, X, Y), 0xFF0000u);
  // The opposite corner of the picture, together with the pixel just outside on the left, fixes
  // both its place and its size.
  EXPECT_EQ(Pixel(I, X + 7, Y + 7), 0xFF0000u);
  EXPECT_NE(Pixel(I, X - 1, Y), 0xFF0000u);
}

// The program's own pictures (start-up registers them) on the components that ask for them by
// name: the media player's glyphs (coloured play and eject, the others in black), the data
// navigator's, the inherited mark at an inherited component's corner, and a non-visual
// component's class picture in its box. Each shows only inside its place.
TEST_F(ComponentPainting, NamedPicturesShowWhereTheirComponentsAskForThem) {
  // The places serve the comparison with and without pictures, and the check then looks at colours
  // inside them.
  struct TRow {
    const char* Name;
    // As in the class table, the component to look at is named "C".
    std::string Xml;
    // The places the pictures take in the component (view pixels), and a check of what is there.
    std::function<std::vector<TRect>(TRadComponent&)> Places;
    std::function<void(const QImage&, TRadComponent&)> Check;
  } Rows[] = {
      {"MediaPlayerButtons", Component("TRadMediaPlayer", "C", 20, 20, 270, 30),
       [](TRadComponent& C) {
         // Places are computed from the component after painting, when its rectangles are final.
         const TRect Client = static_cast<TRadControl&>(C).GetViewClientRect();
         std::vector<TRect> Glyphs;
         // Centring gives (30 - 11) / 2 = 9 across and (30 - 9) / 2 = 10 down, and each further
         // glyph lies 30 to the right.
         for (int N = 0; N < 9; ++N)  // 11 by 9 glyphs centred on faces 30 wide
           Glyphs.push_back({Client.Left + N * 30 + 9, Client.Top + 10, Client.Left + N * 30 + 20, Client.Top + 19});
         return Glyphs;
       },
       [](const QImage& I, TRadComponent& C) {
         const TRect Client = static_cast<TRadControl&>(C).GetViewClientRect();
         const auto Glyph = [&](int N) { return TRect{Client.Left + N * 30 + 9, Client.Top + 10, Client.Left + N * 30 + 20, Client.Top + 19}; };
         EXPECT_GT(Count(I, Glyph(0), [](QRgb P) { return qGreen(P) > 120 && qRed(P) < 80; }), 10) << "play, coloured";
         EXPECT_GT(Count(I, Glyph(8), [](QRgb P) { return qBlue(P) > 150 && qRed(P) < 80; }), 10) << "eject, coloured";
         // The glyphs between the first and the last must contain pure black.
         for (int N = 1; N < 8; ++N) EXPECT_GT(Count(I, Glyph(N), [](QRgb P) { return P == 0; }), 10) << N;
       }},
      {"NavigatorButtons", Component("TRadDataNavigator", "C", 10, 10, 240, 25, "visiblebuttons=\"[nbPrior,nbNext]\""),
       [](TRadComponent& C) {
         const TRect Client = static_cast<TRadControl&>(C).GetViewClientRect();
         // Two faces of 120 hold glyphs 11 wide, at (120 - 11) / 2 = 54 and at 120 + 54 = 174;
         // down it is (25 - 11) / 2 = 7.
         const int Top = Client.Top + (25 - 11) / 2;
         return std::vector<TRect>{{Client.Left + 54, Top, Client.Left + 65, Top + 11},
                                   {Client.Left + 174, Top, Client.Left + 185, Top + 11}};
       },
       [](const QImage& I, TRadComponent& C) {
         const TRect Client = static_cast<TRadControl&>(C).GetViewClientRect();
         EXPECT_GT(Count(I, {Client.Left, Client.Top, Client.Left + 120, Client.Bottom}, [](QRgb P) { return P == 0x000080u; }), 10);
       }},
      {"InheritedMark", Component("TRadPanel", "C", 20, 20, 100, 50, "prefix=\"cpInherited\""),
       [](TRadComponent& C) {
         // The mark takes 7 x 7 pixels in the component's top left corner.
         return std::vector<TRect>{{C.GetViewLeft(), C.GetViewTop(), C.GetViewLeft() + 7, C.GetViewTop() + 7}};
       },
       [](const QImage& I, TRadComponent& C) {
         EXPECT_EQ(Pixel(I, C.GetViewLeft(), C.GetViewTop()), 0x006400u) << "the mark's frame";
         EXPECT_EQ(Pixel(I, C.GetViewLeft() + 3, C.GetViewTop() + 3), 0x1E9628u) << "its arrow";
       }},
      {"TimerClassPicture", Component("TRadTimer", "C", 40, 40, 28, 28, "type=\"TTimer\""),
       [](TRadComponent& C) {
         // The class picture is 24 x 24 and centred, which leaves 2 pixels on each side of a box
         // of 28.
         const int L = C.GetViewLeft() + (C.GetViewWidth() - 24) / 2, T = C.GetViewTop() + (C.GetViewHeight() - 24) / 2;
         return std::vector<TRect>{{L, T, L + 24, T + 24}};
       },
       [](const QImage& I, TRadComponent& C) {
         const int L = C.GetViewLeft() + (C.GetViewWidth() - 24) / 2, T = C.GetViewTop() + (C.GetViewHeight() - 24) / 2;
         EXPECT_EQ(Pixel(I, L + 12, T + 10), 0u) << "a hand of the clock";
       }},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    Load(Row.Xml);
    // Painted while no pictures are registered, and copied because the second Paint replaces the
    // view.
    const QImage Without = Paint().copy();
    RegisterNamedPictures();
    // Loaded anew after the registration, so that reading and painting both find the pictures.
    Load(Row.Xml);
    const QImage& With = Paint();
    auto& C = Find<TRadComponent>(u"C");
    const std::vector<TRect> Places = Row.Places(C);
    int Differ = 0;
    for (int Y = 0; Y < With.height(); ++Y)
      for (int X = 0; X < With.width(); ++X)
        if (Pixel(With, X, Y) != Pixel(Without, X, Y)) {
          ++Differ;
          // A difference outside all places means that a picture spilled over or that the
          // registration changed something else.
          EXPECT_TRUE(std::any_of(Places.begin(), Places.end(), [&](const TRect& R) {
            return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
          })) << X << "," << Y;
        }
    // Guards against both drawings being equal, in which case no place would have been tested.
    EXPECT_GT(Differ, 0);
    Row.Check(With, C);
    // Must happen in every round, or the next row's first drawing would already contain the
    // pictures.
    UnregisterNamedPictures();
    F.Form().SetView(nullptr);
  }
}

// ---- What is painted, and in which order ----------------------------------------------------------

TEST_F(ComponentPainting, UnusedComponentsAreLeftOut) {
  // Status 1 marks the panel as unused, whereas the test of the status mark loads one with status
  // 0 that is painted.
  Load(Component("TRadPanel", "C", 20, 20, 100, 50, "status=\"1\""));
  const QImage& I = Paint();
  const TRect R = Find(u"C").GetViewRect();
  // The whole rectangle must be the form's face, so not even an edge is drawn.
  EXPECT_EQ(Count(I, R, NotFace), 0);
}

// A control whose painting fails (no font reaches it) leaves its place empty; its later siblings
// still paint.
TEST_F(ComponentPainting, AChildThatFailsToPaintLeavesItsSiblingsPainting) {
  const std::string OwnFont = "<row name=\"Font.Name\">DejaVu Sans</row>";
  // The last argument leaves the form without a font, so the first panel finds none, while the
  // second has its own name row and can paint.
  Load(Component("TRadPanel", "Fails", 20, 20, 100, 50) + Component("TRadPanel", "Paints", 150, 20, 100, 50, "", OwnFont),
       false, "", nullptr, false);
  // The form itself now asks a parent for its font and has none, so nothing is passed down to the
  // first panel.
  F.Form().SetParentFont(true);
  const QImage& I = Paint();
  EXPECT_EQ(Count(I, Find(u"Fails").GetViewRect(), NotFace), 0);
  // The failing panel comes first among the siblings, so this shows that painting went on after
  // it.
  EXPECT_GT(Count(I, Find(u"Paints").GetViewRect(), NotFace), 50);
}

// Children paint in z-order; the trackers of the selected control come last, over its neighbours.
TEST_F(ComponentPainting, LaterSiblingsCoverEarlierOnesAndTrackersCoverBoth) {
  // Back covers 20 to 120 across and 20 to 80 down, Front 80 to 180 and 40 to 140, so they overlap
  // between 80 and 120 and between 40 and 80.
  Load(Component("TRadPanel", "Back", 20, 20, 100, 60, "", Caption("Back")) +
       Component("TRadButton", "Front", 80, 40, 100, 60));
  TRadFormEditor Editor;
  Editor.resize(460, 360);
  Editor.SetForm(&F.Form());
  TRadControl& Back = Find(u"Back");
  TRadControl& Front = Find(u"Front");
  // The earlier sibling is selected, so its trackers have to show over a control that is painted
  // after it.
  Editor.Select(&Back, false);
  const QImage Shot = test::Grab(Editor);
  // Where they overlap, the button's face is drawn.
  EXPECT_TRUE(Face(Pixel(Shot, Back.GetViewRight() - 10, Back.GetViewBottom() - 10)));
  // The back panel's bottom-right tracker lies on the button and is drawn over it.
  EXPECT_EQ(Pixel(Shot, Back.GetViewRight(), Back.GetViewBottom()), 0u);
  // Confirms that the two really overlap sideways, on which the checks above depend.
  EXPECT_TRUE(Front.GetViewRect().Left < Back.GetViewRight());
  // The form belongs to the fixture and outlives the local editor, so it is taken off the editor
  // here.
  Editor.SetForm(nullptr);
}

// A region's frame runs round the union of its rectangles, not round each of them.
TEST(RegionFrame, FollowsTheBoundaryOfTheUnion) {
  test::TLookCanvas<TWindowsLook, 40> C;
  TRgn Left, Right, Both;
  Left.SetRectCoords(0, 0, 10, 10);
  Right.SetRectCoords(10, 0, 20, 10);
  // The two squares share the line at column 10, so the union is one area of 20 x 10.
  Both.Combine(Left, Right);
  // The frame is 2 wide and lies inside the region: columns 0 and 1 are black and column 2 is
  // still white.
  FrameRegion(C.Look, Both, clBlack, 2, 1);
  EXPECT_EQ(C.At(0, 5), 0u);
  EXPECT_EQ(C.At(1, 5), 0u);
  EXPECT_EQ(C.At(2, 5), 0xFFFFFFu);
  EXPECT_EQ(C.At(10, 0), 0u);
  EXPECT_EQ(C.At(10, 5), 0xFFFFFFu);  // no seam where the two meet
  // On the right the frame takes columns 18 and 19, as the region ends before 20.
  EXPECT_EQ(C.At(18, 5), 0u);
  EXPECT_EQ(C.At(10, 9), 0u);
  // Outside the region nothing is drawn.
  EXPECT_EQ(C.At(25, 5), 0xFFFFFFu);
}

}  // namespace
}  // namespace ql::testforms
