/*
 * Measures and draws text on a QPainter from DrawText format flags, and paints the selections,
 * focus rectangles, frames and button shapes around it. Text calls share DrawTextQtFlags, which
 * turns the flags into Qt's, and TextRect, which measures; the width and height calls are covers
 * of WideTextExtent. The painter carries the shared state: its pen colour is the text colour and
 * its brush colour the cell background. Several calls leave the pen or brush changed, so the order
 * of calls before drawing text matters.
 */
#include "core/ui/canvas_utils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <climits>

#include "core/ui/font_metrics.h"
#include "core/ui/windows_faces.h"
#include "core/ui/windows_text.h"

namespace ql {

// Left and top are what remain when no other alignment applies. Centring is tested before right
// alignment, so it wins when both flags are given.
int DrawTextQtFlags(uint32_t Format) {
  int Flags = (Format & DT_CENTER) ? Qt::AlignHCenter : (Format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  // Vertical alignment applies to a single line only, as with DrawText.
  if ((Format & DT_SINGLELINE) && (Format & DT_VCENTER))
    Flags |= Qt::AlignVCenter;
  else if ((Format & DT_SINGLELINE) && (Format & DT_BOTTOM))
    Flags |= Qt::AlignBottom;
  else
    Flags |= Qt::AlignTop;
  // With both flags set, the single line wins and no word break is passed on.
  if (Format & DT_SINGLELINE) Flags |= Qt::TextSingleLine;
  else if (Format & DT_WORDBREAK) Flags |= Qt::TextWordWrap;
  if (Format & DT_EXPANDTABS) Flags |= Qt::TextExpandTabs;
  if (Format & DT_NOCLIP) Flags |= Qt::TextDontClip;
  // "&x" underlines x unless prefixes are off.
  if (!(Format & DT_NOPREFIX)) Flags |= Qt::TextShowMnemonic;
  return Flags;
}

namespace {

// Empty text measures zero wide but one line high, so its answered height is not zero.
QRect TextRect(const QFontMetrics& Metrics, const QRect& Room, uint32_t Format, const QString& Text) {
  if (Text.isEmpty()) return QRect(Room.left(), Room.top(), 0, Metrics.height());
  return Metrics.boundingRect(Room, DrawTextQtFlags(Format), Text);
}

}  // namespace

void WideTextExtent(QPainter& Canvas, WideStringView Text, uint32_t Format, int& Width, int& Height,
                    uint32_t /*CodePage*/) {
  const QFontMetrics Metrics = MetricsOf(Canvas);
  // An empty rectangle at 0, 0 grows to the text; a word break has no width to break at.
  const QRect Room(0, 0, (Format & DT_WORDBREAK) && !(Format & DT_SINGLELINE) ? 0 : INT_MAX / 4, 0);
  // Alignment is taken off before measuring: centred or right-aligned in a room INT_MAX / 4 wide,
  // the text would lie far from 0 and its right edge would no longer be its width.
  const QRect Box = TextRect(Metrics, Room, Format & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM),
                             ToQString(Text));
  // QRect::right() is left + width - 1: a box 40 wide from 0 has right 39 and gives 40, and empty
  // text gives -1 + 1 = 0.
  Width = Box.right() + 1;
  Height = Box.height();
}

int WideTextWidth(QPainter& Canvas, WideStringView Text, uint32_t Format, uint32_t CodePage) {
  int Width = 0, Height = 0;
  WideTextExtent(Canvas, Text, Format, Width, Height, CodePage);
  return Width;
}

int WideTextHeight(QPainter& Canvas, WideStringView Text, uint32_t Format, uint32_t CodePage) {
  int Width = 0, Height = 0;
  WideTextExtent(Canvas, Text, Format, Width, Height, CodePage);
  return Height;
}

void WideTextOut(QPainter& Canvas, int X, int Y, WideStringView Text, uint32_t /*CodePage*/) {
  if (Text.empty()) return;
  Canvas.drawText(QPoint(X, Y + MetricsOf(Canvas).ascent()), ToQString(Text));
}

int WideDrawText(QPainter& Canvas, int Left, int Top, int Width, int Height, WideStringView Text, uint32_t Format,
                 uint32_t CodePage) {
  // Measuring draws nothing and returns before the painter is touched.
  if (Format & DT_CALCRECT) return WideTextHeight(Canvas, Text, Format, CodePage);
  QRect Room(Left, Top, Width, Height);
  QString S = ToQString(Text);
  // A Windows font on its stand-in (ToDrawingFont) is laid out and drawn as DrawText does.
  if (TWindowsTextFont Windows; !S.isEmpty() && TWindowsTextFont::FromDrawingFont(Canvas.font(), Windows))
    return WindowsDrawText(&Canvas, Windows, S, Room, Format, Canvas.pen().color());
  const QFontMetrics Metrics = MetricsOf(Canvas);
  // The text is shortened before it is measured, so the box and the drawing below use the same
  // string.
  if (Format & DT_END_ELLIPSIS) S = Metrics.elidedText(S, Qt::ElideRight, Width, DrawTextQtFlags(Format));
  const QRect Box = TextRect(Metrics, Room, Format, S);
  if (S.isEmpty()) return Box.height();
  // The clip is narrowed inside save and restore: it intersects a clip the caller has set, and
  // that one is back afterwards.
  Canvas.save();
  if (!(Format & DT_NOCLIP)) Canvas.setClipRect(Room, Qt::IntersectClip);
  Canvas.drawText(Room, DrawTextQtFlags(Format), S);
  Canvas.restore();
  return Box.height();
}

// The shadow copy is drawn last, so it covers the highlight where the two overlap and leaves a
// light rim at the lower right.
void WideDrawTextEnabled(QPainter& Canvas, int Left, int Top, int Width, int Height, WideStringView Text,
                         bool Enabled, uint32_t Format, uint32_t CodePage) {
  if (Enabled) {
    WideDrawText(Canvas, Left, Top, Width, Height, Text, Format, CodePage);
    return;
  }
  SetCanvasFontColor(Canvas, clBtnHighlight);
  WideDrawText(Canvas, Left + 1, Top + 1, Width, Height, Text, Format, CodePage);
  SetCanvasFontColor(Canvas, clBtnShadow);
  WideDrawText(Canvas, Left, Top, Width, Height, Text, Format, CodePage);
}

TColor InactiveSelectionColor() {
  // A scheme whose inactive caption text is the window text's colour would hide the text: the
  // button face stands in then.
  return ToQColor(clInactiveCaptionText) == ToQColor(clWindowText) ? clBtnFace : clInactiveCaptionText;
}

// The brush takes the background and the pen the text colour, so text drawn next with WideDrawText
// matches the selection.
void SetSelectionColors(QPainter& Canvas, bool Active, bool HideInactive) {
  if (!Active && HideInactive) return;
  Canvas.setBrush(ToQColor(Active ? clHighlight : InactiveSelectionColor()));
  SetCanvasFontColor(Canvas, Active ? clHighlightText : clWindowText);
}

void DrawSelectionRect(QPainter& Canvas, int Left, int Top, int Width, int Height, bool Active, bool HideInactive) {
  if (!Active && HideInactive) return;
  SetSelectionColors(Canvas, Active, HideInactive);
  // The fill reads the brush that SetSelectionColors has just set, so that call has to come first.
  Canvas.fillRect(QRect(Left, Top, Width, Height), Canvas.brush().color());
}

// The black brush is set before the save and the size check, so it stays on the painter
// afterwards, even for an empty rectangle; the pen and the composition mode are restored.
void DrawFocusRectangle(QPainter& Canvas, int Left, int Top, int Width, int Height) {
  Canvas.setBrush(Qt::black);
  if (Width <= 0 || Height <= 0) return;
  Canvas.save();
  // XOR with white flips the bits of each colour channel, which is why a second identical call
  // brings the old pixels back.
  Canvas.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  Canvas.setPen(Qt::white);
  const int Right = Left + Width - 1, Bottom = Top + Height - 1;
  // Every other pixel going round the edges from the top-left corner, each pixel once.
  int Step = 0;
  auto Dot = [&](int X, int Y) {
    if (Step++ % 2 == 0) Canvas.drawPoint(X, Y);
  };
  for (int X = Left; X <= Right; ++X) Dot(X, Top);
  for (int Y = Top + 1; Y <= Bottom; ++Y) Dot(Right, Y);
  // A rectangle one pixel high or wide has no opposite edge. Without these two checks its pixels
  // would be visited twice, and some inverted back. A 3 by 2 rectangle visits 3 + 1 + 2 + 0 = 6
  // pixels and inverts 3.
  if (Bottom > Top)
    for (int X = Right - 1; X >= Left; --X) Dot(X, Bottom);
  if (Right > Left)
    for (int Y = Bottom - 1; Y > Top; --Y) Dot(Left, Y);
  Canvas.restore();
}

// The brush keeps Color after the fill, so CanvasBrushColor then answers it.
void FillColorRect(QPainter& Canvas, int Left, int Top, int Width, int Height, TColor Color) {
  Canvas.setBrush(ToQColor(Color));
  Canvas.fillRect(QRect(Left, Top, Width, Height), ToQColor(Color));
}

// The top-right and bottom-left corner pixels belong to both colours' edges and end up in
// BottomRight.
void DrawFrameEdges(QPainter& Canvas, int Left, int Top, int Width, int Height, TColor TopLeft, TColor BottomRight) {
  if (Width <= 0 || Height <= 0) return;
  Canvas.fillRect(QRect(Left, Top, Width, 1), ToQColor(TopLeft));
  Canvas.fillRect(QRect(Left, Top, 1, Height), ToQColor(TopLeft));
  Canvas.fillRect(QRect(Left, Top + Height - 1, Width, 1), ToQColor(BottomRight));
  Canvas.fillRect(QRect(Left + Width - 1, Top, 1, Height), ToQColor(BottomRight));
}

namespace {

// Two-pixel 3-D edges: the outer frame, then the inner one a pixel inside it.
void DrawEdge(QPainter& Canvas, const QRect& R, TColor OuterLight, TColor OuterDark, TColor InnerLight,
              TColor InnerDark) {
  DrawFrameEdges(Canvas, R.left(), R.top(), R.width(), R.height(), OuterLight, OuterDark);
  DrawFrameEdges(Canvas, R.left() + 1, R.top() + 1, R.width() - 2, R.height() - 2, InnerLight, InnerDark);
}

}  // namespace

// Types other than DFC_BUTTON and empty rectangles draw nothing. Push buttons are handled first,
// and there pushed or checked takes precedence over flat.
void DrawFrameControlRect(QPainter& Canvas, int Left, int Top, int Width, int Height, uint32_t Type, uint32_t State) {
  if (Type != DFC_BUTTON || Width <= 0 || Height <= 0) return;
  const QRect R(Left, Top, Width, Height);
  if (State & DFCS_BUTTONPUSH) {
    Canvas.fillRect(R, ToQColor(clBtnFace));
    if (State & (DFCS_PUSHED | DFCS_CHECKED))
      DrawEdge(Canvas, R, cl3DDkShadow, cl3DDkShadow, clBtnShadow, clBtnShadow);
    else if (State & DFCS_FLAT)
      DrawEdge(Canvas, R, clBtnShadow, clBtnShadow, clBtnFace, clBtnFace);
    else
      DrawEdge(Canvas, R, clBtnHighlight, cl3DDkShadow, cl3DLight, clBtnShadow);
    return;
  }
  // Check and radio boxes: a sunken square with a mark when checked.
  const int Side = std::min(Width, Height);
  // The square is centred in the rectangle: 20 by 13 gives Side 13, moved right by (20 - 13) / 2 =
  // 3.
  const QRect Box(Left + (Width - Side) / 2, Top + (Height - Side) / 2, Side, Side);
  Canvas.fillRect(Box, ToQColor((State & (DFCS_INACTIVE | DFCS_PUSHED)) ? clBtnFace : clWindow));
  if (State & DFCS_FLAT)
    DrawEdge(Canvas, Box, clBtnShadow, clBtnShadow, clWindow, clWindow);
  else
    DrawEdge(Canvas, Box, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight);
  // The mark lies 3 pixels inside each side, so a box under 7 pixels has no room for it.
  if (!(State & DFCS_CHECKED) || Side < 7) return;
  const QColor Mark = ToQColor((State & DFCS_INACTIVE) ? clBtnShadow : clWindowText);
  const QRect Inner = Box.adjusted(3, 3, -3, -3);
  if (State & DFCS_BUTTONRADIO) {
    Canvas.fillRect(Inner.adjusted(1, 1, -1, -1), Mark);
    return;
  }
  // A tick: down from the left third, then up to the right.
  const int W = Inner.width(), X0 = Inner.left(), Y0 = Inner.top() + Inner.height() / 2;
  // With Side 13, W is 7 and W / 3 is 2: the column tops run Y0 - 1, Y0, Y0 + 1, Y0, Y0 - 1, Y0 -
  // 2, Y0 - 3. Each column is 3 pixels high, so the tick just fills the inner square's height.
  for (int I = 0; I < W; ++I) {
    const int Y = I < W / 3 ? Y0 - 1 + I : Y0 - 1 + W / 3 - (I - W / 3);
    Canvas.fillRect(QRect(X0 + I, Y, 1, 3), Mark);
  }
}

void DrawButtonFrame(QPainter& Canvas, int Left, int Top, int Width, int Height, uint32_t State) {
  DrawFrameControlRect(Canvas, Left, Top, Width, Height, DFC_BUTTON, State);
}

TColor CanvasBrushColor(const QPainter& Canvas) { return FromQColor(Canvas.brush().color()); }

TColor CanvasFontColor(const QPainter& Canvas) { return FromQColor(Canvas.pen().color()); }

// Setting a pen from a colour replaces the whole pen with a solid one of width 1, so an earlier
// pen style or width is lost.
void SetCanvasFontColor(QPainter& Canvas, TColor Color) { Canvas.setPen(ToQColor(Color)); }

// A painter that is not active has no device; the font's metrics then come without one.
QFontMetrics MetricsOf(const QPainter& Canvas) {
  return Canvas.device() ? QFontMetrics(Canvas.font(), Canvas.device()) : QFontMetrics(Canvas.font());
}

}  // namespace ql
