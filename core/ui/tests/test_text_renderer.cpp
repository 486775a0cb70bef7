/*
 * Checks the standard text renderer, the row status marks and the conversions between the engine's
 * fonts and colours and Qt's, mostly by drawing into small images and reading pixels back. A
 * global environment starts the application and installs the renderers before the first test, and
 * removes them after the last. Text drawing goes through TCanvas, which ends its painter to read
 * the image and then opens it again, losing painter settings on the way. The renderer is one
 * shared object, so a test that changes its Opaque flag has to set it back. Tests that depend on
 * an installed font family skip themselves where there is none.
 */
#include <gtest/gtest.h>

#include "core/ui/tests/offscreen_gui.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <set>

#include "core/fonts.h"
#include "core/locale_tables.h"
#include "core/ui/font_metrics.h"
#include "core/ui/text_renderer.h"

using namespace ql;

// Under LeakSanitizer: fontconfig keeps its caches to the end of the process; those are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// One offscreen application for the whole binary, and the renderer as the engine's catalogue.
class TGuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The application comes first because the renderers load fonts, which Qt allows only once it
    // exists.
    test::EnsureOffscreenGui("ql_core_ui_tests");
    InitializeTextRenderers();
  }
  void TearDown() override { FinalizeTextRenderers(); }
};
// Registration happens while statics are initialised, before the tests run, and covers the tests
// of every file linked into the binary. GoogleTest takes ownership of the object, so nothing here
// deletes it.
[[maybe_unused]] ::testing::Environment* const GEnvironment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

// Prefers a fixed family so that results vary less between machines, then takes the first Latin
// one. An empty name means no font, which REQUIRE_FONTS turns into a skip.
QString TestFamily() {
  const QStringList Families = QFontDatabase::families(QFontDatabase::Latin);
  if (Families.contains("DejaVu Sans")) return "DejaVu Sans";
  return Families.isEmpty() ? QString() : Families.first();
}

// GTEST_SKIP returns from the function it stands in, so this belongs at the top of the test body
// itself, not in a helper.
#define REQUIRE_FONTS()                                                    \
  if (TestFamily().isEmpty()) GTEST_SKIP() << "no font family is installed"

// A white canvas with a font of 12 points.
struct TCanvas {
  // Image is declared before Painter so that it is destroyed after it; a painter must not outlive
  // the device it paints on.
  QImage Image{240, 60, QImage::Format_RGB32};
  QPainter Painter;
  TCanvas() {
    Image.fill(Qt::white);
    Painter.begin(&Image);
    QFont Font(TestFamily());
    Font.setPointSize(12);
    Painter.setFont(Font);
    Painter.setPen(Qt::black);
  }
  ~TCanvas() { Painter.end(); }
  // Measured for the image rather than the screen, so the numbers match what the painter draws at
  // the image's resolution.
  QFontMetrics Metrics() const { return QFontMetrics(Painter.font(), &Image); }
  // The bounding box of the pixels that are not white, after the painter finished.
  QRect Inked() {
    Painter.end();
    // The box starts null and grows by one pixel at a time, so a canvas without ink gives a null
    // rectangle.
    QRect Box;
    for (int Y = 0; Y < Image.height(); ++Y)
      for (int X = 0; X < Image.width(); ++X)
        if (Image.pixel(X, Y) != qRgb(255, 255, 255)) Box |= QRect(X, Y, 1, 1);
    // Beginning again resets the painter, so the font is set anew and later text keeps the same
    // metrics. A background set earlier is lost.
    Painter.begin(&Image);
    Painter.setFont(QFont(TestFamily(), 12));
    return Box;
  }
  // Counts exact matches only, so smoothed edge pixels of a blended colour are left out. The
  // painter is reopened with its default font, unlike in Inked.
  int Count(QRgb Colour) {
    Painter.end();
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
      for (int X = 0; X < Image.width(); ++X) N += Image.pixel(X, Y) == Colour;
    Painter.begin(&Image);
    return N;
  }
};

}  // namespace

TEST(TextRenderer, Identity) {
  EXPECT_EQ(WideToUtf8(StandardTextRenderer().GetName()), "Standard");
  EXPECT_EQ(StandardTextRenderer().GetKind(), 0);
  EXPECT_FALSE(StandardTextRenderer().IsSpecial());
  // Relies on the shared renderer being opaque at this point, which is why the drawing test below
  // sets the flag back.
  EXPECT_TRUE(StandardTextRenderer().Opaque);
  ASSERT_EQ(TextRenderers().Count(), 1);
  EXPECT_EQ(TextRenderers().Get(0), &StandardTextRenderer());
}

TEST(TextRenderer, FontNames) {
  REQUIRE_FONTS();
  std::vector<TFontNameItem> None, Default, Several;
  StandardTextRenderer().GetFontNames(None, 0);
  StandardTextRenderer().GetFontNames(Default, ScriptSetOf(scDefault));
  ASSERT_FALSE(None.empty());
  // The sizes must agree before the loop indexes both lists with one counter.
  ASSERT_EQ(None.size(), Default.size()) << "an empty set and the default script list the same families";
  for (size_t I = 0; I < None.size(); ++I) EXPECT_EQ(None[I].Name, Default[I].Name);
  EXPECT_EQ(None.front().Charset, 1);

  // A family that supports more than one of these scripts must still be listed once; insert
  // reports false for a name already in the set.
  StandardTextRenderer().GetFontNames(Several, ScriptSetOf(scLatin) | ScriptSetOf(scCyrillic) | ScriptSetOf(scArmenian));
  std::set<WideString> Unique;
  for (const auto& Item : Several) EXPECT_TRUE(Unique.insert(Item.Name).second) << WideToUtf8(Item.Name);
  EXPECT_TRUE(Unique.count(TestFamily().toStdU16String())) << "a Latin family is listed";

  std::vector<TFontNameItem> ThroughCatalogue;
  FontCatalogue().GetFontNames(ThroughCatalogue, ScriptSetOf(scLatin));
  EXPECT_FALSE(ThroughCatalogue.empty()) << "the renderer is the engine's catalogue";
  TPurposeFont Display;
  bool Listed = false;
  for (const auto& Item : ThroughCatalogue) Listed = Listed || Item.Name == Display.GetName();
  EXPECT_TRUE(Listed) << "the display font is an installed family: " << WideToUtf8(Display.GetName());
  EXPECT_EQ(FontCatalogue().ScreenPixelsPerInch(), ScreenPixelsPerInchY());
}

TEST(TextRenderer, FaceQueries) {
  REQUIRE_FONTS();
  const WideString Family = TestFamily().toStdU16String();
  TStandardTextRenderer& R = StandardTextRenderer();
  EXPECT_FALSE(R.IsNonTrueTypeFont(Family));
  EXPECT_FALSE(R.IsNonTrueTypeFont(u"No Such Family 123"));
  // The list starts with entries so that an empty result proves GetFontSizes clears it.
  std::vector<int> Sizes{1, 2};
  R.GetFontSizes(Family, Sizes);
  EXPECT_TRUE(Sizes.empty()) << "a scalable family has no raster sizes";
  TFontStylesList Styles;
  Styles.Add({fsBold});
  R.GetFontStyles(Family, Styles);
  EXPECT_EQ(Styles.Count(), 1) << "a scalable face stands for its family";
  // Styles still holds one entry from the call above, so a count of 0 shows that an unknown family
  // empties the list.
  R.GetFontStyles(u"No Such Family 123", Styles);
  EXPECT_EQ(Styles.Count(), 0);
  EXPECT_TRUE(R.GetFontImage(Family).isNull());

  // Styles are sets, so bold-italic and italic-bold are the same entry and the second is not
  // added. The empty style counts as an entry of its own, which makes 2.
  TFontStylesList List;
  List.Add({fsBold, fsItalic});
  List.Add({fsItalic, fsBold});
  List.Add({});
  EXPECT_EQ(List.Count(), 2);
}

TEST(TextRenderer, MeasureMatchesFontMetrics) {
  REQUIRE_FONTS();
  TCanvas C;
  const QFontMetrics M = C.Metrics();
  int Height = 0, Width = 0;
  StandardTextRenderer().MeasureText(C.Painter, u"Hello, world", Height, Width);
  EXPECT_EQ(Width, M.horizontalAdvance("Hello, world"));
  EXPECT_EQ(Height, M.height());
  EXPECT_EQ(StandardTextRenderer().GetTextHeight(C.Painter), M.height());

  // The pair \r\n counts as one break, not two, giving three lines. The width is that of the
  // widest line, not of the first or last.
  StandardTextRenderer().MeasureText(C.Painter, u"ab\r\nlonger line\ncd", Height, Width);
  EXPECT_EQ(Width, M.horizontalAdvance("longer line"));
  EXPECT_EQ(Height, 3 * M.height());
}

TEST(TextRenderer, TextOutDrawsAndAdvances) {
  REQUIRE_FONTS();
  TCanvas C;
  const QFontMetrics M = C.Metrics();
  // X goes in as the left edge and comes back advanced by the text's width, so consecutive calls
  // write on from each other.
  int X = 10;
  StandardTextRenderer().TextOut(C.Painter, u"", 5, X);
  EXPECT_EQ(X, 10) << "an empty text leaves X";
  EXPECT_TRUE(C.Inked().isNull());

  StandardTextRenderer().Opaque = false;
  StandardTextRenderer().TextOut(C.Painter, u"Hello", 5, X);
  EXPECT_EQ(X, 10 + M.horizontalAdvance("Hello"));
  QRect Ink = C.Inked();
  ASSERT_FALSE(Ink.isNull());
  EXPECT_GE(Ink.left(), 10);
  EXPECT_LE(Ink.right(), X);
  EXPECT_GE(Ink.top(), 5) << "Y is the top of the text cell";
  EXPECT_LE(Ink.bottom(), 5 + M.height());

  // An opaque renderer fills the cell behind the glyphs with the background.
  TCanvas Opaque;
  // Blue is neither the canvas's white nor the text's black, so any blue pixel has to come from
  // filling the cell.
  Opaque.Painter.setBackground(QColor(0, 0, 255));
  StandardTextRenderer().Opaque = true;
  X = 0;
  StandardTextRenderer().TextOut(Opaque.Painter, u"Hi", 0, X);
  EXPECT_GT(Opaque.Count(qRgb(0, 0, 255)), 0);
  TCanvas Transparent;
  Transparent.Painter.setBackground(QColor(0, 0, 255));
  StandardTextRenderer().Opaque = false;
  X = 0;
  StandardTextRenderer().TextOut(Transparent.Painter, u"Hi", 0, X);
  EXPECT_EQ(Transparent.Count(qRgb(0, 0, 255)), 0);
  // Restores the shared renderer for the tests that run after this one.
  StandardTextRenderer().Opaque = true;
}

TEST(TextRenderer, DrawTextAlignsInTheRectangle) {
  REQUIRE_FONTS();
  QRect Left, Right, Wrapped;
  {
    TCanvas C;
    StandardTextRenderer().DrawText(C.Painter, u"Ab", thLeft, tvTop, 0, 0, 240, 60);
    Left = C.Inked();
  }
  {
    TCanvas C;
    StandardTextRenderer().DrawText(C.Painter, u"Ab", thRight, tvBottom, 0, 0, 240, 60);
    Right = C.Inked();
  }
  {
    TCanvas C;
    // The rectangle is 100 wide on a canvas of 240, so text running past its edge would show up as
    // ink instead of being cut off by the image.
    StandardTextRenderer().DrawText(C.Painter, u"word word word word word word", thCenter, tvTop, 0, 0, 100, 60);
    Wrapped = C.Inked();
  }
  ASSERT_FALSE(Left.isNull());
  ASSERT_FALSE(Right.isNull());
  EXPECT_LT(Left.left(), 5);
  EXPECT_GT(Right.right(), 230);
  // Both texts are drawn in the full 60-pixel height; the bottom one must start below where the
  // top one ends.
  EXPECT_GT(Right.top(), Left.bottom()) << "bottom alignment";
  EXPECT_LE(Wrapped.right(), 100) << "word-wrapped within the width";
  EXPECT_GT(Wrapped.height(), QFontMetrics(QFont(TestFamily(), 12)).height()) << "more than one line";
}

TEST(TextRenderer, RowStatusMarks) {
  QImage Image(8, 8, QImage::Format_RGB32);
  Image.fill(Qt::white);
  {
    QPainter P(&Image);
    DrawRowStatusMark(P, 2, 3, rsNew);
    DrawRowStatusMark(P, 0, 0, rsInUse);
  }
  EXPECT_EQ(Image.pixel(2, 3), qRgb(255, 255, 255)) << "corners show through";
  EXPECT_EQ(Image.pixel(3, 3), qRgb(255, 255, 0)) << "highlight";
  EXPECT_EQ(Image.pixel(4, 3), qRgb(96, 96, 0)) << "shadow";
  EXPECT_EQ(Image.pixel(3, 4), qRgb(128, 128, 0)) << "fill";
  EXPECT_EQ(Image.pixel(0, 0), qRgb(255, 255, 255)) << "rsInUse has no mark";
  // This is the telling pixel for rsInUse: one right and one down from the mark's origin is where
  // rsNew shows its fill, while the corner stays white for either status.
  EXPECT_EQ(Image.pixel(1, 1), qRgb(255, 255, 255));
}

TEST(FontMetrics, Conversions) {
  TFontData Data;
  Data.Name = u"DejaVu Sans";
  Data.Size = 11;
  Data.Color = clRed;
  Data.Style = {fsBold, fsUnderline};
  QFont Font = ToQFont(Data);
  EXPECT_EQ(Font.family(), "DejaVu Sans");
  EXPECT_EQ(Font.pointSize(), 11);
  EXPECT_TRUE(Font.bold());
  EXPECT_TRUE(Font.underline());
  EXPECT_FALSE(Font.italic());
  TFontData Back;
  // A colour other than the one in Data shows that AssignQFont leaves this field alone instead of
  // resetting it.
  Back.Color = clBlue;
  AssignQFont(Back, Font);
  EXPECT_EQ(Back.Name, Data.Name);
  EXPECT_EQ(Back.Size, 11);
  EXPECT_EQ(Back.Style, Data.Style);
  EXPECT_EQ(Back.Color, clBlue) << "a QFont carries no colour";

  TValueFont Value;
  Value.SetValueText(u"DejaVu Sans,9,clRed,style=Italic");
  QFont FromValue = QFontOf(Value);
  EXPECT_TRUE(FromValue.italic());
  EXPECT_EQ(FromValue.pointSize(), 9);
  QFont Pixels("DejaVu Sans");
  // A font sized in pixels has no point size in Qt, so the conversion has to work it out from the
  // screen's resolution: 16 pixels at 96 per inch are 16 * 72 / 96 = 12 points.
  Pixels.setPixelSize(16);
  Pixels.setStrikeOut(true);
  AssignFromQFont(Value, Pixels);
  EXPECT_EQ(Value.GetSize(), 16 * 72 / ScreenPixelsPerInchY());
  EXPECT_EQ(Value.GetStyle(), TFontStyles({fsStrikeOut}));
  EXPECT_EQ(Value.GetColor(), clRed) << "the value font keeps its colour";

  EXPECT_EQ(ToQColor(clBtnFace), QColor(240, 240, 240));
  EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
  EXPECT_EQ(FromQColor(QColor(0, 0, 255)), clBlue);
}
