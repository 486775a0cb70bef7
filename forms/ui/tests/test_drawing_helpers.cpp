// Drawing services of the form views: wide text, text widths, glyph strips and the font folder
// test (the disabled look of glyphs is tested with the core's pictures).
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
