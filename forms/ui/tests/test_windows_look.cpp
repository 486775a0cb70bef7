/*
 * Draws single controls through TWindowsLook on a small in-memory canvas and compares pixels with
 * the colours the drawing rules give. A table pairs a draw call with one coordinate and one
 * expected colour, and one loop runs every row on a canvas of its own, so neither pixels nor look
 * settings pass from row to row. The remaining tests query the look without drawing, feed the draw
 * calls extreme rectangles and ranges, and check text clipping. One test changes the process-wide
 * registry of look classes and has to undo its registration before it ends.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "forms/ui/tests/look_canvas.h"

#include "core/colors.h"
#include "forms/ui/windows_look.h"

using namespace ql;

namespace {

using TWinCanvas = test::TLookCanvas<TWindowsLook, 200>;

// The pixel value a colour (system colours included) is drawn in.
QRgb Drawn(TColor Colour) {
  // System colours such as clBtnFace stand for a setting and hold no channel values, so they must
  // be resolved before the channels are taken apart.
  const TColor C = ColorToRGB(Colour);
  // A TColor keeps red in its lowest byte and a QRgb keeps it in bits 16 to 23, so the channels
  // are put together in reverse: clYellow, 0x00FFFF, becomes 0xFFFF00. The alpha byte stays 0, so
  // the result equals a pixel only when that pixel's alpha has been masked off.
  return static_cast<QRgb>((GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C));
}

// One case of the table: a draw call and a single pixel it must leave behind. Several rows often
// repeat the same call with another coordinate, so that a failure points at one edge or fill.
struct TPixelRow {
  // Printed when the comparison fails; it is what identifies the row, since the loop reports the
  // same source line for all of them.
  const char* Name;
  // Takes the look by non-const reference so that a row can change its state, such as Mirrored,
  // before it draws.
  std::function<void(TWindowsLook&)> Draw;
  // Canvas coordinates, not offsets into the control. A control drawn at 10, 10 with size 50 x 20
  // covers x 10 to 59 and y 10 to 29, so its bottom-right pixel is 59, 29 and the ring inside that
  // ends at 58, 28.
  int X, Y;
  // May be a system colour; it is resolved at comparison time. On the white canvas clWhite can
  // also mean that the control left the pixel untouched.
  TColor Expected;
};

// Rows that look at an edit's own fill need efEnabled, because a disabled edit is filled with
// clInactiveBorder, as the first row shows. efClient adds the two sunken rings, at offsets 0 and 1
// from the control's corner.
constexpr int32_t EnabledClient = efClient | efEnabled;

// Each row draws one control on a white canvas and checks one pixel at a place the drawing rules
// fix: edges, fills, scroll-bar areas, blocks, caption buttons.
const TPixelRow PixelRows[] = {
    {"disabled edit: inactive-border fill whatever its colour",
     [](TWindowsLook& L) { L.DrawEdit(10, 10, 50, 20, 0, clRed, efClient, 0); }, 35, 20, clInactiveBorder},
    {"enabled edit: its colour inside", [](TWindowsLook& L) { L.DrawEdit(10, 10, 50, 20, 0, clWindow, EnabledClient, 0); },
     35, 20, clWindow},
    {"client edge: sunken outer, top-left in shadow",
     [](TWindowsLook& L) { L.DrawEdit(10, 10, 50, 20, 0, clWindow, EnabledClient, 0); }, 10, 10, clBtnShadow},
    {"client edge: sunken inner, top-left in dark shadow",
     [](TWindowsLook& L) { L.DrawEdit(10, 10, 50, 20, 0, clWindow, EnabledClient, 0); }, 11, 11, cl3DDkShadow},
    {"client edge: outer bottom-right in highlight",
     [](TWindowsLook& L) { L.DrawEdit(10, 10, 50, 20, 0, clWindow, EnabledClient, 0); }, 59, 29, clBtnHighlight},
    {"client edge: inner bottom-right in 3-D light",
     [](TWindowsLook& L) { L.DrawEdit(10, 10, 50, 20, 0, clWindow, EnabledClient, 0); }, 58, 28, cl3DLight},
    {"transparent box keeps the background",
     [](TWindowsLook& L) { L.DrawBox(10, 10, 50, 20, 0, clRed, EnabledClient | efTransparent, 0); }, 35, 20, clWhite},
    {"transparent box still draws its edge",
     [](TWindowsLook& L) { L.DrawBox(10, 10, 50, 20, 0, clRed, EnabledClient | efTransparent, 0); }, 10, 10,
     clBtnShadow},
    {"static edge: one sunken ring", [](TWindowsLook& L) { L.DrawBox(10, 10, 50, 20, 0, clWindow, efStatic | efEnabled, 0); },
     59, 29, clBtnHighlight},
    {"modal frame: raised outer ring", [](TWindowsLook& L) { L.DrawBox(10, 10, 50, 30, 0, clWindow, efModal | efEnabled, 0); },
     10, 10, cl3DLight},
    {"modal frame: button-face ring two pixels in",
     [](TWindowsLook& L) { L.DrawBox(10, 10, 50, 30, 0, clWindow, efModal | efEnabled, 0); }, 30, 12, clBtnFace},
    {"modal frame: right side of the ring", [](TWindowsLook& L) { L.DrawBox(10, 10, 50, 30, 0, clWindow, efModal | efEnabled, 0); },
     57, 20, clBtnFace},
    {"single border: black line", [](TWindowsLook& L) { L.DrawBox(10, 10, 50, 20, 0, clWindow, efSingle | efEnabled, 0); },
     30, 10, clBlack},
    {"vertical scroll bar: light grey area between the arrows",
     [](TWindowsLook& L) { L.DrawEdit(10, 10, 60, 60, 0, clWindow, efEnabled, 2); }, 61, 40, RGB(234, 234, 234)},
    {"vertical scroll bar: up arrow's raised face at the top right",
     [](TWindowsLook& L) { L.DrawEdit(10, 10, 60, 60, 0, clWindow, efEnabled, 2); }, 54, 10, cl3DLight},
    {"horizontal scroll bar: light grey between the arrows",
     [](TWindowsLook& L) { L.DrawEdit(10, 10, 60, 60, 0, clWindow, efEnabled, 1); }, 40, 61, RGB(234, 234, 234)},
    {"both scroll bars: the corner square", [](TWindowsLook& L) { L.DrawEdit(10, 10, 60, 60, 0, clWindow, efEnabled, 3); },
     60, 60, clScrollBar},
    {"list box, integral height: 2*2 + 13*7 = 95 pixels, bottom edge at 104",
     [](TWindowsLook& L) { L.DrawListBox(10, 10, 50, 100, 0, clWindow, EnabledClient, true, 13); }, 20, 104,
     clBtnHighlight},
    {"list box, integral height: nothing below 105",
     [](TWindowsLook& L) { L.DrawListBox(10, 10, 50, 100, 0, clWindow, EnabledClient, true, 13); }, 20, 106, clWhite},
    {"list box with item height 0 keeps its height",
     [](TWindowsLook& L) { L.DrawListBox(10, 10, 50, 100, 0, clWindow, EnabledClient, true, 0); }, 20, 109,
     clBtnHighlight},
    {"list box with a negative item height keeps its height",
     [](TWindowsLook& L) { L.DrawListBox(10, 10, 50, 100, 0, clWindow, EnabledClient, true, -13); }, 20, 109,
     clBtnHighlight},
    {"combo box: drop-down button inside the right edge",
     [](TWindowsLook& L) { L.DrawComboBox(10, 10, 80, 21, 0, clWindow, EnabledClient, false, 13, 0, 0); }, 72, 12,
     cl3DLight},
    {"simple combo box: list part below the edit part",
     [](TWindowsLook& L) { L.DrawComboBox(10, 10, 80, 80, 0, clWindow, EnabledClient, false, 13, 20, 1); }, 20, 30,
     clBtnShadow},
    {"scroll-bar control: sunken ring one pixel outside",
     [](TWindowsLook& L) { L.DrawScrollBar(10, 10, 100, 16, 0, clBtnFace, efEnabled, 0, false, 16); }, 9, 9,
     clBtnShadow},
    {"scroll-bar control: light grey track",
     [](TWindowsLook& L) { L.DrawScrollBar(10, 10, 100, 16, 0, clBtnFace, efEnabled, 0, false, 16); }, 60, 18,
     RGB(234, 234, 234)},
    {"scroll-bar control with the thumb: a face after the left arrow",
     [](TWindowsLook& L) { L.DrawScrollBar(10, 10, 100, 16, 0, clBtnFace, efEnabled, 0, true, 16); }, 27, 11, cl3DLight},
    {"group box: etched frame at the frame top",
     [](TWindowsLook& L) { L.DrawGroupBox(10, 10, 80, 60, 0, clBtnFace, efEnabled, 6); }, 10, 16, clBtnShadow},
    {"group box: raised inner line of the etched frame",
     [](TWindowsLook& L) { L.DrawGroupBox(10, 10, 80, 60, 0, clBtnFace, efEnabled, 6); }, 11, 17, clBtnHighlight},
    {"group box: its colour above the frame", [](TWindowsLook& L) { L.DrawGroupBox(10, 10, 80, 60, 0, clAqua, efEnabled, 6); },
     40, 12, clAqua},
    {"progress bar 50 of 100: the fifth block", [](TWindowsLook& L) { L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 100, 50, false); },
     56, 20, clHighlight},
    {"progress bar 50 of 100: no sixth block", [](TWindowsLook& L) { L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 100, 50, false); },
     66, 20, clBtnFace},
    {"progress bar: gap between blocks", [](TWindowsLook& L) { L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 100, 50, false); },
     20, 20, clBtnFace},
    {"smooth progress bar 50 of 100: Round(100 / 2) pixels",
     [](TWindowsLook& L) { L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 100, 50, true); }, 61, 20, clHighlight},
    {"smooth progress bar 50 of 100: ends there", [](TWindowsLook& L) { L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 100, 50, true); },
     62, 20, clBtnFace},
    {"progress bar with Max = Min, position reached: full",
     [](TWindowsLook& L) { L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 5, 5, 5, false); }, 106, 20, clHighlight},
    {"progress bar with Max = Min = 0: empty", [](TWindowsLook& L) { L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 0, 7, false); },
     14, 20, clBtnFace},
    {"progress bar far beyond its range: ten blocks and no more",
     [](TWindowsLook& L) { L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 1, INT_MAX, false); }, 116, 20, clWhite},
    {"progress bar far beyond its range: the last block",
     [](TWindowsLook& L) { L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 1, INT_MAX, false); }, 106, 20, clHighlight},
    {"smooth progress bar beyond its range: stops inside the bar",
     [](TWindowsLook& L) { L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 10, 1000, true); }, 112, 20, clBtnFace},
    // A mirrored dialog's bars start at their right.
    {"mirrored progress bar 50 of 100: the first block at the right",
     [](TWindowsLook& L) {
       // Mirroring is a property of the look, not an argument of the draw call, so it has to be
       // set first. It needs no reset, since the next row gets a new look with its new canvas.
       L.Mirrored = true;
       // The bar is 104 wide with a 2-pixel margin, so its inside runs from x 12 to 111 and holds
       // ten blocks at a pitch of 10. Counted from the right, the first block lies against 111,
       // which puts x = 108 inside it.
       L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 100, 50, false);
     },
     108, 20, clHighlight},
    {"mirrored progress bar 50 of 100: no block on the left",
     [](TWindowsLook& L) {
       L.Mirrored = true;
       // Five blocks from the right take up x 62 to 111. The pixel at 56 belongs to the fifth
       // block when the bar is not mirrored, so the face colour here shows that the blocks have
       // moved and are not drawn on both sides.
       L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 100, 50, false);
     },
     56, 20, clBtnFace},
    {"mirrored smooth progress bar 50 of 100: starts half-way",
     [](TWindowsLook& L) {
       L.Mirrored = true;
       // Half of the 100 inner pixels is 50, counted back from 111: the fill covers 62 to 111, and
       // 62 is its first pixel.
       L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 100, 50, true);
     },
     62, 20, clHighlight},
    {"mirrored smooth progress bar 50 of 100: nothing before",
     [](TWindowsLook& L) {
       L.Mirrored = true;
       // The neighbour of the pixel in the row before. Together the two rows fix the start of the
       // fill exactly, so a rounding change of one pixel fails one of them.
       L.DrawProgressBar(10, 10, 104, 20, clBtnFace, 0, 100, 50, true);
     },
     61, 20, clBtnFace},
    {"mirrored track bar: the thumb at the right end",
     [](TWindowsLook& L) {
       L.Mirrored = true;
       // The control covers x 10 to 129. Unmirrored, the thumb's face is seen at x = 16 for the
       // same arguments; here it is looked for near the other end.
       L.DrawTrackBar(10, 10, 120, 30, clBtnFace, false, 0, 0);
     },
     115, 10, cl3DLight},
    {"mirrored track bar: no thumb at the left",
     [](TWindowsLook& L) {
       L.Mirrored = true;
       // The same pixel is cl3DLight without mirroring, so this row fails if the thumb stays where
       // it was or is drawn at both ends.
       L.DrawTrackBar(10, 10, 120, 30, clBtnFace, false, 0, 0);
     },
     16, 10, clBtnFace},
    {"track bar with selection: white channel", [](TWindowsLook& L) { L.DrawTrackBar(10, 10, 120, 30, clBtnFace, true, 0, 0); },
     60, 20, clWhite},
    {"track bar: the thumb's face", [](TWindowsLook& L) { L.DrawTrackBar(10, 10, 120, 30, clBtnFace, false, 0, 0); }, 16, 10,
     cl3DLight},
    {"track bar: first tick below the channel", [](TWindowsLook& L) { L.DrawTrackBar(10, 10, 120, 40, clBtnFace, false, 0, 0); },
     20, 33, clBlack},
    {"track bar with ticks on top: the row moves the channel down",
     [](TWindowsLook& L) { L.DrawTrackBar(10, 10, 120, 40, clBtnFace, true, 0, 1); }, 60, 26, clWhite},
    {"vertical track bar: white channel", [](TWindowsLook& L) { L.DrawTrackBar(10, 10, 30, 120, clBtnFace, true, 1, 0); }, 20,
     60, clWhite},
    {"up-down: second button starts half way", [](TWindowsLook& L) { L.DrawUpDown(10, 10, 16, 30, clBtnFace); }, 10, 25,
     cl3DLight},
    {"flat header section: etched right edge", [](TWindowsLook& L) { L.DrawHeaderSection(10, 10, 60, 20, 1, false); }, 69,
     15, clBtnHighlight},
    {"flat filler section: no right edge", [](TWindowsLook& L) { L.DrawHeaderSection(10, 10, 60, 20, 1, true); }, 69, 15,
     clWhite},
    {"button header section: a raised face", [](TWindowsLook& L) { L.DrawHeaderSection(10, 10, 60, 20, 0, false); }, 10, 10,
     cl3DLight},
    {"status panel: sunken ring", [](TWindowsLook& L) { L.DrawStatusPanel(10, 10, 60, 20); }, 10, 10, clBtnShadow},
    {"status bar: its colour", [](TWindowsLook& L) { L.DrawStatusBar(10, 10, 60, 20, clYellow); }, 30, 20, clYellow},
    {"flat tool-bar separator: etched right edge", [](TWindowsLook& L) { L.DrawToolButton(10, 10, 8, 22, true, 3); }, 17,
     20, clBtnHighlight},
    {"flat tool button: raised inner edge only", [](TWindowsLook& L) { L.DrawToolButton(10, 10, 23, 22, true, 0); }, 10, 10,
     clBtnHighlight},
    {"tab on top: soft raised edge", [](TWindowsLook& L) { L.DrawTab(10, 10, 60, 20, clBtnFace, true, 0, 0); }, 10, 15,
     clBtnHighlight},
    {"tab on top: open at the bottom", [](TWindowsLook& L) { L.DrawTab(10, 10, 60, 20, clBtnFace, true, 0, 0); }, 30, 29,
     clBtnFace},
    {"button tab, selected: pushed face", [](TWindowsLook& L) { L.DrawTab(10, 10, 60, 20, clBtnFace, true, 1, 0); }, 10, 10,
     clBtnShadow},
    {"flat button tab, not selected: nothing", [](TWindowsLook& L) { L.DrawTab(10, 10, 60, 20, clBtnFace, false, 2, 0); }, 10,
     10, clWhite},
    {"tab control: a raised face", [](TWindowsLook& L) { L.DrawTabControl(10, 10, 60, 40, clBtnFace); }, 10, 10, cl3DLight},
    {"check box, alignment 0: square at the right",
     [](TWindowsLook& L) { L.DrawCheckBox(10, 10, 80, 19, 0, clBtnFace, efEnabled, 0, 13, false, false); }, 77, 13,
     clBtnShadow},
    {"check box, alignment 0: white inside the square",
     [](TWindowsLook& L) { L.DrawCheckBox(10, 10, 80, 19, 0, clBtnFace, efEnabled, 0, 13, false, false); }, 83, 19,
     clWindow},
    {"check box, alignment 1: square at the left",
     [](TWindowsLook& L) { L.DrawCheckBox(10, 10, 80, 19, 0, clBtnFace, efEnabled, 1, 13, false, false); }, 10, 13,
     clBtnShadow},
    {"disabled check box: grey inside the square",
     [](TWindowsLook& L) { L.DrawCheckBox(10, 10, 80, 19, 0, clBtnFace, 0, 1, 13, false, false); }, 13, 19, clBtnFace},
    {"check box: its colour beside the square",
     [](TWindowsLook& L) { L.DrawCheckBox(10, 10, 80, 19, 0, clAqua, efEnabled, 1, 13, false, false); }, 50, 19, clAqua},
    {"push-like check box: a button face",
     [](TWindowsLook& L) { L.DrawCheckBox(10, 10, 80, 19, 0, clAqua, efEnabled, 1, 13, false, true); }, 50, 19, clBtnFace},
    {"radio button: white circle at the left",
     [](TWindowsLook& L) { L.DrawRadioButton(10, 10, 80, 19, 0, clBtnFace, efEnabled, 1, 13, false, false); }, 16, 19,
     clWindow},
    {"checked radio button: the dot", [](TWindowsLook& L) { L.DrawRadioButton(10, 10, 80, 19, 0, clBtnFace, efEnabled, 1, 13, true, false); },
     16, 19, clWindowText},
    {"default button: black frame", [](TWindowsLook& L) { L.DrawButton(10, 10, 75, 23, 0, clBtnFace, efEnabled, bfDefault); },
     10, 10, clBlack},
    {"default button: the raised face inside the frame",
     [](TWindowsLook& L) { L.DrawButton(10, 10, 75, 23, 0, clBtnFace, efEnabled, bfDefault); }, 11, 11, cl3DLight},
    {"button: dark shadow at the bottom right", [](TWindowsLook& L) { L.DrawButton(10, 10, 75, 23, 0, clBtnFace, efEnabled, 0); },
     84, 32, cl3DDkShadow},
    {"raised panel: highlight at the top left",
     [](TWindowsLook& L) { L.DrawPanel(10, 10, 80, 40, 0, clBtnFace, efEnabled, 0, 2, 1); }, 10, 10, clBtnHighlight},
    {"raised panel: shadow at the bottom right",
     [](TWindowsLook& L) { L.DrawPanel(10, 10, 80, 40, 0, clBtnFace, efEnabled, 0, 2, 1); }, 89, 30, clBtnShadow},
    {"lowered panel: shadow at the top left", [](TWindowsLook& L) { L.DrawPanel(10, 10, 80, 40, 0, clBtnFace, efEnabled, 0, 1, 1); },
     10, 10, clBtnShadow},
    {"panel border in its colour inside the bevel",
     [](TWindowsLook& L) { L.DrawPanel(10, 10, 80, 40, 2, clAqua, efEnabled, 1, 2, 1); }, 12, 30, clAqua},
    {"panel inner bevel after the border", [](TWindowsLook& L) { L.DrawPanel(10, 10, 80, 40, 2, clAqua, efEnabled, 1, 2, 1); },
     13, 30, clBtnShadow},
    {"lowered bevel: sunken outer edge", [](TWindowsLook& L) { L.DrawBevel(10, 10, 80, 40, 0, clBtnFace, efEnabled, 15, 0, 0, 1); },
     10, 10, clBtnShadow},
    {"bevel edges bottom only: no top line", [](TWindowsLook& L) { L.DrawBevel(10, 10, 80, 40, 0, clBtnFace, efEnabled | efTransparent, 8, 0, 0, 1); },
     30, 10, clWhite},
    {"control bar, top border: etched", [](TWindowsLook& L) { L.DrawControlBar(10, 10, 80, 30, clBtnFace, 2); }, 30, 10,
     clBtnShadow},
    {"control bar without borders: plain fill", [](TWindowsLook& L) { L.DrawControlBar(10, 10, 80, 30, clBtnFace, 0); }, 10,
     10, clBtnFace},
    {"splitter: its colour", [](TWindowsLook& L) { L.DrawSplitter(10, 10, 6, 60, clAqua); }, 12, 30, clAqua},
    {"non-visual component: raised inner edge", [](TWindowsLook& L) { L.DrawComponent(10, 10, 28, 28); }, 10, 10,
     clBtnHighlight},
    {"non-visual component: button face inside", [](TWindowsLook& L) { L.DrawComponent(10, 10, 28, 28); }, 20, 20, clBtnFace},
    {"grid: fixed corner cell's face", [](TWindowsLook& L) { L.DrawGrid(10, 10, 150, 80, 0, clWindow, EnabledClient, 0); },
     12, 12, cl3DLight},
    {"grid: window colour beyond the cells", [](TWindowsLook& L) { L.DrawGrid(10, 10, 150, 80, 0, clWindow, EnabledClient, 0); },
     140, 70, clWindow},
    {"image: a box", [](TWindowsLook& L) { L.DrawImage(10, 10, 40, 40, 0, clAqua, efEnabled); }, 30, 30, clAqua},
    {"tree view: a box", [](TWindowsLook& L) { L.DrawTreeView(10, 10, 40, 40, 0, clWindow, EnabledClient); }, 10, 10,
     clBtnShadow},
    {"list view: a box", [](TWindowsLook& L) { L.DrawListView(10, 10, 40, 40, 0, clWindow, EnabledClient); }, 30, 30,
     clWindow},
    {"label: a box in its colour", [](TWindowsLook& L) { L.DrawLabel(10, 10, 40, 20, 0, clAqua, efEnabled); }, 30, 20,
     clAqua},
    {"form: active caption when focused",
     [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 7, 2, 4, 18, true, true); }, 20, 16, clActiveCaption},
    {"form: inactive caption without focus",
     [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 7, 2, 4, 18, false, true); }, 20, 16,
     clInactiveCaption},
    {"form: raised outer edge", [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 7, 2, 4, 18, true, true); }, 10,
     10, cl3DLight},
    {"form: client area in its colour", [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 7, 2, 4, 18, true, true); },
     60, 60, clWindow},
    {"form: close button at the right end of the caption",
     [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 7, 2, 4, 18, true, true); }, 110, 16, cl3DLight},
    {"form: maximize button two pixels left of close",
     [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 7, 2, 4, 18, true, true); }, 94, 16, cl3DLight},
    {"form: the gap between close and maximize",
     [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 7, 2, 4, 18, true, true); }, 109, 20, clActiveCaption},
    {"form with the help icon only: help button at the right end",
     [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 8, 2, 4, 18, true, true); }, 110, 16, cl3DLight},
    {"form with the help icon only: nothing left of it",
     [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 8, 2, 4, 18, true, true); }, 100, 17, clActiveCaption},
    {"form without caption: the client colour starts below the caption height",
     [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 7, 2, 4, 18, true, false); }, 20, 16, clBtnFace},
    {"form with BorderStyle none: button face whatever its colour",
     [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 7, 0, 0, 0, true, true); }, 60, 60, clBtnFace},
    {"form with BorderStyle none: no edge", [](TWindowsLook& L) { L.DrawForm(10, 10, 120, 80, clWindow, 7, 0, 0, 0, true, true); },
     10, 10, clBtnFace},
    {"data module: button face", [](TWindowsLook& L) { L.DrawDataModule(10, 10, 80, 40, 4, 18, true); }, 10, 10, clBtnFace},
    {"frame: button face", [](TWindowsLook& L) { L.DrawFrame(10, 10, 80, 40); }, 30, 30, clBtnFace},
    {"report: grey outline", [](TWindowsLook& L) { L.DrawReport(10, 10, 80, 40); }, 10, 10, clGray},
    {"report: white page", [](TWindowsLook& L) { L.DrawReport(10, 10, 80, 40); }, 30, 30, clWhite},
};

// A non-fatal check is used, so one run lists every row that fails instead of stopping at the
// first.
TEST(WindowsLook, DrawsEachControlKindAtTheRulesCoordinates) {
  for (const auto& Row : PixelRows) {
    // Must be made inside the loop: rows that expect clWhite rely on an untouched background, and
    // a Mirrored left over from an earlier row would turn later bars round.
    TWinCanvas C;
    Row.Draw(C.Look);
    EXPECT_EQ(C.At(Row.X, Row.Y), Drawn(Row.Expected)) << Row.Name;
  }
}

TEST(WindowsLook, NameAndEdgeWidth) {
  // No canvas is needed, because neither the name nor the edge width draws anything.
  TWindowsLook Look;
  EXPECT_EQ(Look.GetName(), u"Windows");
  // The argument is a set of bits that may be combined: four flags make 15, and one total of 6
  // comes back for the whole set.
  EXPECT_EQ(Look.GetEdgeWidth(1 | 2 | 4 | 8), 6);
}

// Sizes of nothing, negative sizes and positions far off the canvas draw nothing wrong and end.
TEST(WindowsLook, DegenerateRectanglesDrawWithoutFaults) {
  // The cases differ in what they strain. At -40 with size 30 a control ends at -10, fully off the
  // canvas, though its size is normal. With one pixel, a 2-pixel edge on both sides would leave 1
  // - 4 = -3 for the inside.
  struct {
    const char* Name;
    int32_t X, Y, W, H;
  } const Rects[] = {
      {"zero size", 10, 10, 0, 0},
      {"negative size", 50, 50, -30, -20},
      {"negative position", -40, -40, 30, 30},
      {"far away", 100000, -100000, 50, 50},
      {"one pixel", 10, 10, 1, 1},
  };
  // No pixel is compared here: a rectangle passes when all calls return. The controls may
  // therefore be drawn over each other on one canvas.
  for (const auto& R : Rects) {
    TWinCanvas C;
    TWindowsLook& L = C.Look;
    L.DrawComponent(R.X, R.Y, R.W, R.H);
    // Bars is a bit set: 1 is the horizontal bar, 2 the vertical one and 3 both with the corner
    // square. 0x3F turns on the six lowest flag bits together.
    for (int32_t Bars = 0; Bars <= 3; ++Bars) L.DrawEdit(R.X, R.Y, R.W, R.H, 1, clWindow, 0x3F, Bars);
    L.DrawCheckBox(R.X, R.Y, R.W, R.H, 0, clBtnFace, efEnabled, 0, 13, true, false);
    L.DrawRadioButton(R.X, R.Y, R.W, R.H, 0, clBtnFace, efEnabled, 0, 13, true, false);
    // Integral height rounds the box to whole items, as in 2 * 2 + 13 * 7 = 95 for a height of
    // 100. A height of 0 leaves 0 - 4 = -4 for the items, less than a single one.
    L.DrawListBox(R.X, R.Y, R.W, R.H, 0, clWindow, EnabledClient, true, 13);
    // Style 1 places the list part 20 pixels down, below the edit part. For heights of 0, -20 and
    // 1 that is already past the bottom, so the list part has no room.
    L.DrawComboBox(R.X, R.Y, R.W, R.H, 0, clWindow, EnabledClient, true, 13, 20, 1);
    L.DrawComboBox(R.X, R.Y, R.W, R.H, 0, clWindow, EnabledClient, true, 13, 20, 0);
    // The last argument is 16 in the table's rows and the thumb's face follows the arrow there; 0
    // tries the bar without that length, and flags of 0 make it disabled.
    for (int32_t Kind = 0; Kind <= 2; ++Kind) L.DrawScrollBar(R.X, R.Y, R.W, R.H, 0, clBtnFace, 0, Kind, true, 0);
    // The frame starts 8 pixels below the top, which is beyond the bottom of a box 0 or 1 pixel
    // high.
    L.DrawGroupBox(R.X, R.Y, R.W, R.H, 0, clBtnFace, efEnabled, 8);
    L.DrawBevel(R.X, R.Y, R.W, R.H, 0, clBtnFace, efEnabled, 15, 2, 3, 1);
    // From outside in come the outer bevel, the border and the inner bevel: 2 + 3 + 2 = 7 pixels
    // on each side. A one-pixel panel would be left with 1 - 14 = -13.
    L.DrawPanel(R.X, R.Y, R.W, R.H, 3, clBtnFace, efEnabled, 1, 2, 2);
    L.DrawGrid(R.X, R.Y, R.W, R.H, 0, clWindow, EnabledClient, 3);
    L.DrawSplitter(R.X, R.Y, R.W, R.H, clBtnFace);
    L.DrawControlBar(R.X, R.Y, R.W, R.H, clBtnFace, 15);
    // Runs the horizontal and the vertical bar, with a tick setting of 2 where the table uses 0
    // and 1.
    for (int32_t Orientation = 0; Orientation <= 1; ++Orientation)
      L.DrawTrackBar(R.X, R.Y, R.W, R.H, clBtnFace, true, Orientation, 2);
    L.DrawProgressBar(R.X, R.Y, R.W, R.H, clBtnFace, 0, 100, 50, false);
    // Minimum equals maximum, so the range is 0 and cannot be divided by; the position lies beyond
    // it.
    L.DrawProgressBar(R.X, R.Y, R.W, R.H, clBtnFace, 3, 3, 9, false);
    // The range from INT_MIN to INT_MAX is 4294967295, which does not fit in 32 signed bits, so
    // the difference has to be formed in a wider type.
    L.DrawProgressBar(R.X, R.Y, R.W, R.H, clBtnFace, INT_MIN, INT_MAX, INT_MAX, false);
    // The maximum lies below the minimum, giving a range of -5, and the position is the lowest int
    // there is. Scaling it by the bar's width would overflow 32 bits.
    L.DrawProgressBar(R.X, R.Y, R.W, R.H, clBtnFace, 0, -5, INT_MIN, true);
    L.DrawUpDown(R.X, R.Y, R.W, R.H, clBtnFace);
    L.DrawHeaderSection(R.X, R.Y, R.W, R.H, 0, false);
    L.DrawStatusPanel(R.X, R.Y, R.W, R.H);
    L.DrawToolButton(R.X, R.Y, R.W, R.H, true, 3);
    // The values -1 and 4 lie one step outside 0 to 3, the four tab positions, so a position that
    // matches no side has to return as well.
    for (int32_t Position = -1; Position <= 4; ++Position) L.DrawTab(R.X, R.Y, R.W, R.H, clBtnFace, true, 0, Position);
    L.DrawTabControl(R.X, R.Y, R.W, R.H, clBtnFace);
    // All four caption icon bits are set. In the table's 120-pixel form the close button is at x =
    // 110 and maximize at 94, so the buttons soon need more width than these rectangles have.
    L.DrawForm(R.X, R.Y, R.W, R.H, clBtnFace, 15, 2, 4, 18, true, true);
    L.DrawReport(R.X, R.Y, R.W, R.H);
    // Documents that the calls came back; it adds no check of its own.
    SUCCEED() << R.Name;
  }
}

// Works on the registry that the whole process shares, so the order of the steps matters and the
// final calls also clean up for later tests.
TEST(WindowsLook, RegistersAfterTheBaseLookWithOneSharedInstance) {
  RegisterWindowsLook();
  // The single call above must have made the base look available too. Both lookups are fatal
  // checks, and the second guards the pointer that is followed next.
  ASSERT_NE(FindLookClass("TLook"), nullptr);
  ASSERT_NE(FindLookClass("TWindowsLook"), nullptr);
  // Goes through the registered class instead of naming the type, so the returned name shows that
  // the entry creates the right look.
  EXPECT_EQ(FindLookClass("TWindowsLook")->Create()->GetName(), u"Windows");
  EXPECT_NE(SharedWindowsLook(), nullptr);
  // The derived look is taken out before the base looks, the reverse of how they were registered.
  UnregisterWindowsLook();
  UnregisterLooks();
  // The shared instance is available between registering and unregistering; outside that span
  // callers get null and have to expect it.
  EXPECT_EQ(SharedWindowsLook(), nullptr);
  EXPECT_EQ(FindLookClass("TWindowsLook"), nullptr);
}

TEST(Render, TextWithoutClippingRunsPastItsRectangle) {
  TWinCanvas C;
  // GetFont returns a reference, so this assignment sets the font for both calls below. Black text
  // on the white canvas lets any pixel that is not white count as ink.
  C.Look.GetFont() = TFontData{u"Arial", 10, clBlack, {}};
  // The rectangle is 4 pixels wide, far too narrow for six wide letters, so the text has to
  // overflow it.
  C.Look.DrawText({10, 10, 14, 30}, u"MMMMMM", DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP, 0);
  // The same text and width without DT_NOCLIP, the one flag that differs. It starts at y = 40, 10
  // pixels below the first rectangle, so the two scanned bands stay apart.
  C.Look.DrawText({10, 40, 14, 60}, u"MMMMMM", DT_SINGLELINE | DT_NOPREFIX, 0);
  // Painting is finished before the image is read directly below.
  C.Painter.end();
  bool InkBeyondUnclipped = false, InkBeyondClipped = false;
  // Both scans begin at x = 15, just past the right edge at 14, and one ink pixel anywhere in the
  // band is enough to set the flag.
  for (int X = 15; X < 60; ++X)
    for (int Y = 10; Y < 30; ++Y) InkBeyondUnclipped |= test::Pixel(C.Image, X, Y) != 0xFFFFFF;
  for (int X = 15; X < 60; ++X)
    for (int Y = 40; Y < 60; ++Y) InkBeyondClipped |= test::Pixel(C.Image, X, Y) != 0xFFFFFF;
  // This check gives the next one its meaning: it proves that the font draws ink beyond x = 14.
  // Without it, a font that drew nothing would pass as clipped text.
  EXPECT_TRUE(InkBeyondUnclipped);
  EXPECT_FALSE(InkBeyondClipped);
}

}  // namespace
