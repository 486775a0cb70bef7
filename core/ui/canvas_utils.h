// Drawing on a canvas (a QPainter) as the views draw their cells: wide text measured and drawn
// with DrawText format flags, selection colours, focus rectangles, filled rectangles and the
// frames of buttons and check boxes. Qt always draws wide text, so the code pages these take are
// kept for callers only.
#pragma once

#include <cstdint>

#include "core/colors.h"
#include "core/draw_text_flags.h"
#include "core/ql_string.h"

class QFontMetrics;
class QPainter;

namespace ql {

// DrawFrameControl types and states.
inline constexpr uint32_t DFC_BUTTON = 4;
inline constexpr uint32_t DFCS_BUTTONCHECK = 0x0, DFCS_BUTTONRADIO = 0x4, DFCS_BUTTONPUSH = 0x10,
                          DFCS_INACTIVE = 0x100, DFCS_PUSHED = 0x200, DFCS_CHECKED = 0x400, DFCS_FLAT = 0x4000;

// The Qt text flags that stand for a set of DrawText format flags (alignment, single line or word
// break, tabs, clipping, "&" prefixes): the one mapping every canvas that draws text uses.
int DrawTextQtFlags(uint32_t Format);

// The metrics of the canvas's font on the canvas's own device (a printer's resolution too).
QFontMetrics MetricsOf(const QPainter& Canvas);

// The rectangle DrawText computes for Text from 0, 0: Width its right edge, Height the text height.
void WideTextExtent(QPainter& Canvas, WideStringView Text, uint32_t Format, int& Width, int& Height,
                    uint32_t CodePage = 0);
int WideTextWidth(QPainter& Canvas, WideStringView Text, uint32_t Format, uint32_t CodePage = 0);
int WideTextHeight(QPainter& Canvas, WideStringView Text, uint32_t Format, uint32_t CodePage = 0);
// The whole text with its top-left corner at X, Y, in the pen's colour.
void WideTextOut(QPainter& Canvas, int X, int Y, WideStringView Text, uint32_t CodePage = 0);
// Into the rectangle with the DT_ flags of Format; answers the height of the text drawn.
int WideDrawText(QPainter& Canvas, int Left, int Top, int Width, int Height, WideStringView Text, uint32_t Format,
                 uint32_t CodePage = 0);
// Disabled text: in clBtnHighlight one pixel right and down, then in clBtnShadow at the position;
// the pen stays clBtnShadow.
void WideDrawTextEnabled(QPainter& Canvas, int Left, int Top, int Width, int Height, WideStringView Text,
                         bool Enabled, uint32_t Format, uint32_t CodePage = 0);

// Active: clHighlight behind clHighlightText; inactive: InactiveSelectionColor behind clWindowText,
// unless HideInactive, which leaves the canvas as it is.
// clInactiveCaptionText, or clBtnFace where the scheme gives it the window text's colour.
TColor InactiveSelectionColor();
void SetSelectionColors(QPainter& Canvas, bool Active, bool HideInactive = false);
void DrawSelectionRect(QPainter& Canvas, int Left, int Top, int Width, int Height, bool Active,
                       bool HideInactive = false);
// A dotted rectangle drawn by inverting every other pixel of its edges (drawn twice, it is gone).
void DrawFocusRectangle(QPainter& Canvas, int Left, int Top, int Width, int Height);
void FillColorRect(QPainter& Canvas, int Left, int Top, int Width, int Height, TColor Color);
// A one-pixel frame around the rectangle: TopLeft on the left and top edges, BottomRight on the
// right and bottom ones (drawn last); nothing for an empty rectangle.
void DrawFrameEdges(QPainter& Canvas, int Left, int Top, int Width, int Height, TColor TopLeft, TColor BottomRight);
void DrawFrameControlRect(QPainter& Canvas, int Left, int Top, int Width, int Height, uint32_t Type, uint32_t State);
void DrawButtonFrame(QPainter& Canvas, int Left, int Top, int Width, int Height, uint32_t State);

// The brush and text colours a canvas draws cells with (QPainter keeps no font colour of its own).
TColor CanvasBrushColor(const QPainter& Canvas);
TColor CanvasFontColor(const QPainter& Canvas);
void SetCanvasFontColor(QPainter& Canvas, TColor Color);

}  // namespace ql
