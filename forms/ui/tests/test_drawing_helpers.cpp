// Drawing services of the form views: wide text, disabled glyphs, text widths, glyph strips and
// the font folder test.
#include <gtest/gtest.h>

#include "core/ui/tests/offscreen_gui.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "forms/palm_fonts.h"
#include "forms/ui/drawing_helpers.h"

namespace ql {
namespace {

class DrawingHelpers : public ::testing::Test {
 protected:
  void SetUp() override { test::EnsureOffscreenGui("ql_forms_ui_tests"); }
};

TEST_F(DrawingHelpers, DisabledGlyphIsTheShapeEmbossed) {
  // A black L on a white, 8 by 8 glyph.
  QImage Glyph(8, 8, QImage::Format_RGB32);
  Glyph.fill(Qt::white);
  for (int Y = 1; Y <= 5; ++Y) Glyph.setPixel(2, Y, qRgb(0, 0, 0));
  for (int X = 2; X <= 5; ++X) Glyph.setPixel(X, 5, qRgb(0, 0, 0));
  const QImage Disabled = CreateDisabledGlyph(Glyph, clWindow);
  ASSERT_EQ(Disabled.size(), Glyph.size());
  const QColor Shadow = ToQColor(clBtnShadow), Highlight = ToQColor(clBtnHighlight), Back = ToQColor(clWindow);
  EXPECT_EQ(Disabled.pixelColor(2, 1), Shadow);
  EXPECT_EQ(Disabled.pixelColor(5, 5), Shadow);
  // The highlight shows right of and below the shape where the shadow does not cover it.
  EXPECT_EQ(Disabled.pixelColor(3, 2), Highlight);
  EXPECT_EQ(Disabled.pixelColor(6, 6), Highlight);
  EXPECT_EQ(Disabled.pixelColor(0, 0), Back);
  EXPECT_EQ(Disabled.pixelColor(7, 2), Back);
  // Another background colour.
  EXPECT_EQ(CreateDisabledGlyph(Glyph, clBtnFace).pixelColor(0, 0), ToQColor(clBtnFace));
}

TEST_F(DrawingHelpers, GlyphStripIsCutIntoGlyphs) {
  QImage Strip(64, 16, QImage::Format_RGB32);
  for (int I = 0; I < 4; ++I)
    for (int X = 0; X < 16; ++X)
      for (int Y = 0; Y < 16; ++Y) Strip.setPixel(I * 16 + X, Y, Y == 15 && X == 0 ? qRgb(255, 0, 255) : qRgb(I * 60, 0, 0));
  TBitmapList List;
  List.SetBitmap(Strip);
  List.SetNumGlyphs(4);
  EXPECT_EQ(List.GetGlyphWidth(), 16);
  EXPECT_EQ(List.GetGlyphHeight(), 16);
  EXPECT_FALSE(List.GetGlyph(4).has_value());
  EXPECT_FALSE(List.GetGlyph(-1).has_value());
  const std::optional<QImage> Third = List.GetGlyph(2);
  ASSERT_TRUE(Third.has_value());
  EXPECT_EQ(Third->size(), QSize(16, 16));
  EXPECT_EQ(Third->pixelColor(5, 5), QColor(120, 0, 0));
  // Transparent: the bottom-left pixel's colour is not drawn.
  EXPECT_EQ(qAlpha(Third->pixel(0, 15)), 0);
  List.Transparent = false;
  EXPECT_EQ(qAlpha(List.GetGlyph(2)->pixel(0, 15)), 255);
  List.SetNumGlyphs(0);
  EXPECT_EQ(List.GetNumGlyphs(), 1);
  EXPECT_EQ(List.GetGlyphWidth(), 64);
}

TEST_F(DrawingHelpers, TextWidthsOnACanvasAndInANamedFont) {
  QImage Image(200, 40, QImage::Format_RGB32);
  Image.fill(Qt::white);
  QPainter Canvas(&Image);
  QFont Font(QStringLiteral("DejaVu Sans"));
  Font.setPixelSize(14);
  Canvas.setFont(Font);
  // Prefix characters count as DrawText counts them: "&&" is one ampersand.
  EXPECT_EQ(GetTextWidthIn("A&&B", Canvas), WideTextWidth(Canvas, u"A&B", DT_NOPREFIX));
  EXPECT_GT(GetTextWidthIn("Wide text", Canvas), GetTextWidthIn("Wide", Canvas));
  EXPECT_EQ(DrawWideText(Canvas, u"", QRect(0, 0, 100, 20), DT_NOPREFIX), QFontMetrics(Font, &Image).height());
  // Bold is wider than regular, and twice the size about twice as wide.
  const int Regular = MeasureTextWidth("Measured", u"DejaVu Sans", 10, {});
  TFontStyles Bold;
  Bold.Include(fsBold);
  EXPECT_GT(MeasureTextWidth("Measured", u"DejaVu Sans", 10, Bold), Regular);
  EXPECT_NEAR(MeasureTextWidth("Measured", u"DejaVu Sans", 20, {}), 2 * Regular, Regular / 5);
}

TEST(FontFiles, OnlyFilesInTheFontFoldersCount) {
  EXPECT_FALSE(FontFileExists(u"no-such-font-file.fon"));
  // Neither an empty name nor a folder's name is a font file.
  EXPECT_FALSE(FontFileExists(u""));
  EXPECT_FALSE(FontFileExists(u".."));
  EXPECT_FALSE(FontFileExists(u"/etc/passwd"));
}

}  // namespace
}  // namespace ql
