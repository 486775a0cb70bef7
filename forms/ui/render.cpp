/*
 * Carries out Windows-style text, shape and picture calls on a QPainter and measures text for
 * layout. Pen, brush, font and pen position are kept in the object, and a drawing call hands over
 * what it needs just before it draws, so callers set them first. Text takes one of two ways: if a
 * TWindowsTextFont is found for the font, that measures and draws it, otherwise Qt does. Measuring
 * works without a canvas, while drawing without one paints nothing.
 */
#include "forms/ui/render.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/pictures.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/windows_text.h"
#include "forms/rad_property.h"
#include "forms/ui/drawing_helpers.h"

namespace ql {

namespace {

// The length is passed along because a view need not end in a null character.
QString QText(WideStringView Text) {
  return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

}  // namespace

// Also sets the composition mode, which ApplyBrush resets. Shapes that need both must therefore
// apply the brush first and the pen second, or an inverting pen would draw normally.
void TRender::ApplyPen() {
  // Not-xor draws the inverse of what the pen and the canvas differ in: drawn twice it is gone.
  Canvas->setCompositionMode(FPen.Mode == pmNotXor ? QPainter::RasterOp_NotSourceXorDestination
                                                   : QPainter::CompositionMode_SourceOver);
  if (FPen.Style == psClear || FPen.Width < 0) {
    Canvas->setPen(Qt::NoPen);
    return;
  }
  QPen Pen(ToQColor(FPen.Color));
  // A width of 0 becomes one pixel; Qt would take 0 for a cosmetic pen, whose width ignores the
  // painter's scaling.
  Pen.setWidth(std::max(FPen.Width, 1));
  // Flat ends and mitred corners: a line stops short of its end point, a frame has square corners.
  Pen.setCapStyle(Qt::FlatCap);
  Pen.setJoinStyle(Qt::MiterJoin);
  // Qt counts dash lengths in pen widths, so {6, 2} at a width of 2 draws 12 pixels and skips 4.
  switch (FPen.Style) {
    case psDot:
      Pen.setDashPattern({1, 1});
      break;
    case psDash:
      Pen.setDashPattern({6, 2});
      break;
    case psDashDot:
      Pen.setDashPattern({3, 1, 1, 1});
      break;
    case psDashDotDot:
      Pen.setDashPattern({3, 1, 1, 1, 1, 1});
      break;
    default:
      break;
  }
  Canvas->setPen(Pen);
}

void TRender::ApplyBrush() {
  Canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QColor Color = ToQColor(FBrush.Color);
  switch (FBrush.Style) {
    case bsClear:
      Canvas->setBrush(Qt::NoBrush);
      break;
    case bsHorizontal:
      Canvas->setBrush(QBrush(Color, Qt::HorPattern));
      break;
    case bsVertical:
      Canvas->setBrush(QBrush(Color, Qt::VerPattern));
      break;
    case bsFDiagonal:
      Canvas->setBrush(QBrush(Color, Qt::FDiagPattern));
      break;
    case bsBDiagonal:
      Canvas->setBrush(QBrush(Color, Qt::BDiagPattern));
      break;
    case bsCross:
      Canvas->setBrush(QBrush(Color, Qt::CrossPattern));
      break;
    case bsDiagCross:
      Canvas->setBrush(QBrush(Color, Qt::DiagCrossPattern));
      break;
    default:
      Canvas->setBrush(QBrush(Color));
      break;
  }
  // The gaps between the lines of a hatched brush stay unpainted.
  Canvas->setBackgroundMode(Qt::TransparentMode);
}

// Text colour goes into the painter's pen, so the shape pen is gone after this; shapes call
// ApplyPen again for that reason.
void TRender::ApplyFont() {
  Canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
  Canvas->setFont(ToDrawingFont(FFont));
  Canvas->setPen(ToQColor(FFont.Color));
}

void TRender::FillTextBackground(const QRect& Cell) {
  // A brush that is not clear fills the text's cell first, as opaque text does.
  if (FBrush.Style != bsClear && !Cell.isEmpty()) Canvas->fillRect(Cell, ToQColor(FBrush.Color));
}

// ---- Text --------------------------------------------------------------------------------------

namespace {

// A text height Qt measured in lines of Windows' height where the font has a Windows stand-in, so
// that boxes sized by their text (combo boxes, list items) get the height the program shows.
int32_t WindowsTextHeight(const TFontData& Font, const QFontMetrics& Metrics, int32_t Height) {
  // Counts the lines in Qt's height and multiplies them by Windows' line height: 32 pixels at 16 a
  // line are 2 lines, which at 13 make 26. The result is at least one line. Without a known
  // Windows line height, Qt's figure is returned.
  int Line = 0;
  if (Height <= 0 || Metrics.height() <= 0 || !WindowsLineHeight(Font, Line)) return Height;
  return std::max(1, static_cast<int>(std::lround(static_cast<double>(Height) / Metrics.height()))) * Line;
}

}  // namespace

// Measures without painting: DT_CALCRECT makes the call write the text's size into Box, and no
// painter is passed. Negative sizes count as 0.
TSize TRender::TextSizeIn(int32_t Width, int32_t Height, WideStringView Text, uint32_t Format, uint32_t) {
  if (TWindowsTextFont Windows; TWindowsTextFont::Find(FFont, Windows)) {
    QRect Box(0, 0, std::max(Width, 0), std::max(Height, 0));
    WindowsDrawText(nullptr, Windows, QText(Text), Box, Format | DT_CALCRECT, QColor());
    return {Box.width(), Box.height()};
  }
  const QFontMetrics Metrics(ToMeasuringFont(FFont));
  const QRect Bounds = Metrics.boundingRect(QRect(0, 0, std::max(Width, 0), std::max(Height, 0)),
                                            DrawTextQtFlags(Format), QText(Text));
  return {Bounds.width(), WindowsTextHeight(FFont, Metrics, Bounds.height())};
}

int32_t TRender::TextHeightIn(int32_t Width, WideStringView Text, uint32_t Format, uint32_t CodePage) {
  return TextSizeIn(Width, 0, Text, Format, CodePage).cy;
}

// Measures the text unwrapped. The box has no width, so DT_WORDBREAK is removed; otherwise the
// text would be broken at every chance.
void TRender::GetTextExtent(WideStringView Text, uint32_t Format, uint32_t, TSize& Size) {
  if (TWindowsTextFont Windows; TWindowsTextFont::Find(FFont, Windows)) {
    QRect Box(0, 0, 0, 0);
    WindowsDrawText(nullptr, Windows, QText(Text), Box, (Format & ~DT_WORDBREAK) | DT_CALCRECT, QColor());
    Size = {Box.width(), Box.height()};
    return;
  }
  const QFontMetrics Metrics(ToMeasuringFont(FFont));
  const QRect Bounds =
      Metrics.boundingRect(QRect(0, 0, 0, 0), DrawTextQtFlags(Format & ~DT_WORDBREAK), QText(Text));
  Size = {Bounds.width(), WindowsTextHeight(FFont, Metrics, Bounds.height())};
}

int32_t TRender::GetTextHeight(WideStringView Text, uint32_t Format, uint32_t CodePage) {
  TSize Size;
  GetTextExtent(Text, Format, CodePage, Size);
  return Size.cy;
}

void TRender::TextOut(int32_t X, int32_t Y, WideStringView Text, uint32_t) {
  if (!Canvas) return;
  const QString Q = QText(Text);
  if (TWindowsTextFont Windows; TWindowsTextFont::Find(FFont, Windows)) {
    // This branch skips ApplyFont, so it has to undo an inverting mode left by an earlier pen
    // itself.
    Canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FillTextBackground(QRect(X, Y, Windows.Extent(Q), Windows.Height()));
    Windows.Draw(*Canvas, X, Y, Q, ToQColor(FFont.Color));
    return;
  }
  ApplyFont();
  const QFontMetrics Metrics(Canvas->font());
  FillTextBackground(QRect(X, Y, Metrics.horizontalAdvance(Q), Metrics.height()));
  // X and Y name the top left corner of the text, but Qt places text by its baseline, so the
  // ascent is added.
  Canvas->drawText(X, Y + Metrics.ascent(), Q);
}

void TRender::DrawText(const TRect& Rect, WideStringView Text, uint32_t Format, uint32_t CodePage) {
  if (!Canvas) return;
  const QRect Box(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
  if (TWindowsTextFont Windows; TWindowsTextFont::Find(FFont, Windows)) {
    // The text's cell, placed as DrawText aligns it, takes an opaque brush first.
    QRect Cell = Box;
    // Measures into Cell, a copy, because the call overwrites the rectangle it is given and Box is
    // still needed for alignment.
    WindowsDrawText(nullptr, Windows, QText(Text), Cell, Format | DT_CALCRECT, QColor());
    int X = Box.left(), Y = Box.top();
    // In a box 100 wide, a cell of 40 moves 30 to the right when centred and 60 when
    // right-aligned.
    if (Format & DT_CENTER) X += (Box.width() - Cell.width()) / 2;
    else if (Format & DT_RIGHT) X += Box.width() - Cell.width();
    if ((Format & DT_SINGLELINE) && (Format & DT_VCENTER)) Y += (Box.height() - Cell.height()) / 2;
    else if ((Format & DT_SINGLELINE) && (Format & DT_BOTTOM)) Y += Box.height() - Cell.height();
    Cell.moveTo(X, Y);
    // The background is cut to the box just as the text is, unless the format lifts the clipping.
    if (!(Format & DT_NOCLIP)) Cell &= Box;
    Canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FillTextBackground(Cell);
    QRect Room = Box;
    WindowsDrawText(Canvas, Windows, QText(Text), Room, Format, ToQColor(FFont.Color), Mirrored);
    return;
  }
  ApplyFont();
  // Qt returns the bounds already aligned within the box, so the cell needs no placing here.
  QRect Cell = Canvas->fontMetrics().boundingRect(Box, DrawTextQtFlags(Format), QText(Text));
  if (!(Format & DT_NOCLIP)) Cell &= Box;
  FillTextBackground(Cell);
  DrawWideText(*Canvas, Text, Box, Format, CodePage);
}

void TRender::DrawTextIn(int32_t X, int32_t Y, int32_t Width, int32_t Height, WideStringView Text, uint32_t Format,
                         uint32_t CodePage) {
  DrawText({X, Y, X + Width, Y + Height}, Text, Format, CodePage);
}

// ---- Shapes ------------------------------------------------------------------------------------

void TRender::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  // The corners may come in any order.
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  if (!Canvas || X2 <= X1 || Y2 <= Y1) return;
  ApplyBrush();
  // The brush is already on the painter here, so the fill can use it with its pattern.
  if (FPen.Style == psClear) {
    // Without a pen the fill ends one pixel short on the right and at the bottom.
    if (FBrush.Style != bsClear) Canvas->fillRect(QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1), Canvas->brush());
    return;
  }
  ApplyPen();
  // Qt's outline reaches one pixel beyond the rectangle's size: from 10 to 20 the width passed is
  // 9 and columns 10 to 19 are covered.
  Canvas->drawRect(QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1));
}

// Corners are not put in order here, so a reversed rectangle draws nothing. X3 and Y3 are full
// diameters and are halved to radii: 10 gives 5, and negative values give square corners.
void TRender::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
  if (!Canvas || X2 <= X1 || Y2 <= Y1) return;
  ApplyBrush();
  ApplyPen();
  Canvas->drawRoundedRect(QRectF(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1), std::max(X3, 0) / 2.0, std::max(Y3, 0) / 2.0,
                          Qt::AbsoluteSize);
}

void TRender::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  if (!Canvas || X2 <= X1 || Y2 <= Y1) return;
  ApplyBrush();
  ApplyPen();
  Canvas->drawEllipse(QRect(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1));
}

void TRender::MoveTo(int32_t X, int32_t Y) { FPenPos = {X, Y}; }

void TRender::LineTo(int32_t X, int32_t Y) {
  if (Canvas) {
    ApplyPen();
    Canvas->drawLine(FPenPos.X, FPenPos.Y, X, Y);
  }
  // The position moves on even without a canvas, so a chain of lines stays consistent.
  FPenPos = {X, Y};
}

void TRender::Polyline(std::span<const TPoint> Points, int Last) {
  if (!Canvas || Last < 1) return;
  // Last is an index, hence the added one: 3 uses four points. The count is held to the points
  // supplied.
  const size_t Count = std::min(Points.size(), static_cast<size_t>(Last) + 1);
  QPolygon Line;
  for (size_t I = 0; I < Count; ++I) Line << QPoint(Points[I].X, Points[I].Y);
  ApplyPen();
  Canvas->drawPolyline(Line);
}

void TRender::Polygon(std::span<const TPoint> Points, int Last) {
  if (!Canvas || Last < 1) return;
  const size_t Count = std::min(Points.size(), static_cast<size_t>(Last) + 1);
  QPolygon Shape;
  for (size_t I = 0; I < Count; ++I) Shape << QPoint(Points[I].X, Points[I].Y);
  // Unlike Polyline, the shape is filled, and Qt joins the last point to the first.
  ApplyBrush();
  ApplyPen();
  Canvas->drawPolygon(Shape);
}

void TRender::Draw(int32_t X, int32_t Y, const TGraphic& Graphic) {
  if (!Canvas) return;
  const QImage Image = GraphicImage(Graphic);
  if (!Image.isNull()) Canvas->drawImage(X, Y, Image);
}

void TRender::StretchDraw(const TRect& Rect, const TGraphic& Graphic) {
  if (!Canvas) return;
  const QImage Image = GraphicImage(Graphic);
  if (!Image.isNull())
    Canvas->drawImage(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top), Image);
}

void TRender::FillRect(const TRect& Rect, TColor Colour) {
  // The brush is changed even if the rectangle is empty or there is no canvas. Text drawn next
  // gets this colour behind it unless the brush is cleared first.
  FBrush.Color = Colour;
  FBrush.Style = bsSolid;
  if (!Canvas || Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return;
  Canvas->setCompositionMode(QPainter::CompositionMode_SourceOver);
  Canvas->fillRect(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top), ToQColor(Colour));
}

// ---- text height of form fonts -------------------------------------------------------------------

int32_t FormFontTextHeight(const TValueFont& Font, uint8_t) {
  // Only name and size count here; the font's style is not passed on. At 96 pixels per inch a size
  // of 8 gives a height of -11 and so 11 pixels, and the minimum of 1 is there because Qt rejects
  // a pixel size of 0.
  QFont Q(QText(Font.GetName()));
  // The size as the font's height in pixels (-MulDiv(size, ppi, 72)) at the screen's resolution.
  Q.setPixelSize(std::max(1, -FontSizeToHeight(Font.GetIntSize())));
  return QFontMetrics(Q).height();
}

void RegisterFormTextHeightMeasure() { SetFormTextHeightMeasure(&FormFontTextHeight); }

// Puts null in place of the function installed above.
void UnregisterFormTextHeightMeasure() { SetFormTextHeightMeasure(nullptr); }

}  // namespace ql
