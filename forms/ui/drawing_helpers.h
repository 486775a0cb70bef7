// Drawing services of the form views: wide text into a rectangle, the embossed look of a disabled
// glyph, text widths on a canvas or in a named font, and a glyph strip cut into single glyphs.
#pragma once

#include <QImage>

#include <cstdint>
#include <optional>

#include "core/colors.h"
#include "core/fonts.h"
#include "core/ql_string.h"
#include "core/ui/picture_images.h"  // CreateDisabledGlyph

class QPainter;
class QRect;

namespace ql {

// DrawText of Text into Rect with the DT_ flags of Format; answers the text height.
int DrawWideText(QPainter& Canvas, WideStringView Text, const QRect& Rect, uint32_t Format, uint32_t CodePage = 0);

// The width DrawText computes for Text (bytes in the code page) on the canvas / in the font
// measured on the screen.
int GetTextWidthIn(std::string_view Text, QPainter& Canvas, uint32_t CodePage = 0);
int MeasureTextWidth(std::string_view Text, const WideString& FontName, int Size, TFontStyles Style,
                     uint32_t CodePage = 0);

// A strip of glyphs side by side.
class TBitmapList {
 public:
  void SetBitmap(const QImage& Strip) { FBitmap = Strip; }
  const QImage& GetBitmap() const { return FBitmap; }
  int GetNumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value) { FNumGlyphs = Value <= 0 ? 1 : Value; }
  int GetGlyphWidth() const { return FBitmap.width() / FNumGlyphs; }
  int GetGlyphHeight() const { return FBitmap.height(); }
  // Nothing outside 0 .. NumGlyphs - 1. Transparent glyphs take their bottom-left pixel's colour
  // as the colour that is not drawn.
  std::optional<QImage> GetGlyph(int Index) const;

  bool Transparent = true;

 private:
  QImage FBitmap;
  int FNumGlyphs = 1;
};

}  // namespace ql
