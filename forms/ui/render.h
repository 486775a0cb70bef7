// The canvas layer under the looks: Windows-style drawing calls (outlines inside the rectangle's
// right and bottom edges, lines without their last pixel, DrawText format flags) carried out by
// a QPainter, usually one painting into an offscreen QImage.
#pragma once

#include <cstdint>
#include <span>

#include "core/colors.h"
#include "core/draw_text_flags.h"
#include "core/fonts.h"
#include "core/geometry.h"
#include "core/ui/picture_images.h"  // GraphicImage
#include "forms/graph.h"
#include "forms/vcl_types.h"

class QImage;
class QPainter;
class QRect;

namespace ql {

class TGraphic;

// The height of the text "0" in a font of that name and whole point size at the screen's
// resolution: what forms measure their localized fonts with when they scale by text height.
// The character set has no say here (fonts are found by name). Installed at start-up.
int32_t FormFontTextHeight(const TValueFont& Font, uint8_t Charset);
void RegisterFormTextHeightMeasure();
void UnregisterFormTextHeightMeasure();

class TRender {
 public:
  TRender() = default;
  virtual ~TRender() = default;
  TRender(const TRender&) = delete;
  TRender& operator=(const TRender&) = delete;

  // The canvas to draw on; not owned. Pen, brush and font below are ours and are handed to the
  // painter on every call, so whoever shares the painter cannot change what the look draws with.
  QPainter* Canvas = nullptr;
  // Drawn as on a device context of right-to-left layout: each text laid out from the left and
  // shown turned round in its rectangle, its letters in their own order.
  bool Mirrored = false;

  QPainter* GetHandle() const { return Canvas; }
  TPen& GetPen() { return FPen; }
  TBrush& GetBrush() { return FBrush; }
  TFontData& GetFont() { return FFont; }

  // Text. Qt draws wide text itself, so the code page only says how the text was meant; it is
  // drawn as it is.
  int32_t TextHeightIn(int32_t Width, WideStringView Text, uint32_t Format, uint32_t CodePage);
  // The rectangle DrawText computes from (0, 0, Width, Height): the widest line's width and the
  // bottom (a single line aligned to the bottom or centred keeps its place in the height).
  TSize TextSizeIn(int32_t Width, int32_t Height, WideStringView Text, uint32_t Format, uint32_t CodePage);
  void GetTextExtent(WideStringView Text, uint32_t Format, uint32_t CodePage, TSize& Size);
  int32_t GetTextHeight(WideStringView Text, uint32_t Format, uint32_t CodePage);
  void TextOut(int32_t X, int32_t Y, WideStringView Text, uint32_t CodePage);
  void DrawText(const TRect& Rect, WideStringView Text, uint32_t Format, uint32_t CodePage);
  void DrawTextIn(int32_t X, int32_t Y, int32_t Width, int32_t Height, WideStringView Text, uint32_t Format,
                  uint32_t CodePage);

  // Shapes in the current pen and brush.
  void Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // X3, Y3: width and height of the corner ellipse.
  void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
  void Ellipse(const TRect& Rect) { Ellipse(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
  void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void MoveTo(int32_t X, int32_t Y);
  void LineTo(int32_t X, int32_t Y);
  // Last is the index of the last point used (Last + 1 points).
  void Polyline(std::span<const TPoint> Points, int Last);
  void Polygon(std::span<const TPoint> Points, int Last);
  // Unscaled at X, Y; a graphic that does not decode is not drawn.
  void Draw(int32_t X, int32_t Y, const TGraphic& Graphic);
  void StretchDraw(const TRect& Rect, const TGraphic& Graphic);
  void DrawRectangle(int32_t X, int32_t Y, int32_t Width, int32_t Height) { Rectangle(X, Y, X + Width, Y + Height); }
  // Brush colour := Colour, brush style solid, then the fill.
  void FillRect(const TRect& Rect, TColor Colour);
  void FillRectangle(int32_t X, int32_t Y, int32_t Width, int32_t Height, TColor Colour) {
    FillRect({X, Y, X + Width, Y + Height}, Colour);
  }

 private:
  void ApplyPen();
  void ApplyBrush();
  void ApplyFont();
  void FillTextBackground(const QRect& Cell);

  TPen FPen;
  TBrush FBrush;
  TFontData FFont{u"Arial", 8, clWindowText, {}};
  TPoint FPenPos;
};

}  // namespace ql
