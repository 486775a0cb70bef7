/*
 * Draws and measures text through the canvas helpers and cuts single glyph images out of a strip.
 * Measuring in a named font sets up a scratch canvas and then takes the same path as measuring on
 * a given one.
 */
#include "forms/ui/drawing_helpers.h"

#include <QPainter>

#include <cmath>

#include "core/code_pages.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"

namespace ql {

int DrawWideText(QPainter& Canvas, WideStringView Text, const QRect& Rect, uint32_t Format, uint32_t CodePage) {
  return WideDrawText(Canvas, Rect.left(), Rect.top(), Rect.width(), Rect.height(), Text, Format, CodePage);
}

int GetTextWidthIn(std::string_view Text, QPainter& Canvas, uint32_t CodePage) {
  return WideTextWidth(Canvas, AnsiToWide(Text, CodePage), 0, CodePage);
}

int MeasureTextWidth(std::string_view Text, const WideString& FontName, int Size, TFontStyles Style,
                     uint32_t CodePage) {
  // A canvas at the screen's resolution stands for the screen's device context.
  QImage Screen(1, 1, QImage::Format_RGB32);
  // Converts dots per inch to dots per metre: 96 / 0.0254 is about 3779.5, rounded to 3780.
  const int DotsPerMetre = static_cast<int>(std::lround(ScreenPixelsPerInchY() / 0.0254));
  Screen.setDotsPerMeterX(DotsPerMetre);
  Screen.setDotsPerMeterY(DotsPerMetre);
  QPainter Canvas(&Screen);
  TFontData Font;
  Font.Name = FontName;
  Font.Size = Size;
  Font.Style = Style;
  // Binding the font to the image makes its point size resolve at the resolution set above.
  Canvas.setFont(QFont(ToQFont(Font), &Screen));
  return GetTextWidthIn(Text, Canvas, CodePage);
}

std::optional<QImage> TBitmapList::GetGlyph(int Index) const {
  if (Index < 0 || Index >= FNumGlyphs) return std::nullopt;
  const int W = GetGlyphWidth(), H = GetGlyphHeight();
  QImage Glyph = FBitmap.copy(Index * W, 0, W, H).convertToFormat(QImage::Format_ARGB32);
  if (Transparent && W > 0 && H > 0) {
    // Read before the loop, since the loop clears this very pixel too. The comparison includes
    // alpha, so a pixel must match in all four channels.
    const QRgb Key = Glyph.pixel(0, H - 1);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X)
        if (Glyph.pixel(X, Y) == Key) Glyph.setPixel(X, Y, qRgba(0, 0, 0, 0));
  }
  return Glyph;
}

}  // namespace ql
