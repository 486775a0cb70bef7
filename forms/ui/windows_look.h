// The Windows look: form components drawn the way standard Windows controls look, with 3-D
// edges, frame controls (push buttons, check and radio boxes, scroll arrows, caption buttons) and
// the system colours of core/colors (never the pixels of a Qt style).
#pragma once

#include "forms/ui/look.h"

namespace ql {

// DrawEdge edge kinds and sides.
inline constexpr uint32_t BDR_RAISEDOUTER = 1, BDR_SUNKENOUTER = 2, BDR_RAISEDINNER = 4, BDR_SUNKENINNER = 8;
// Each constant joins an outer bit with an inner bit, so the two parts of an edge can differ.
// Raised is 1 | 4 = 5, sunken is 2 | 8 = 10, and etched is 2 | 4 = 6: sunken outside and raised
// inside, which reads as a groove.
inline constexpr uint32_t EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
                          EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
                          EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
// The sides are single bits and combine freely: BF_RECT is 1 | 2 | 4 | 8 = 15 and BF_BOTTOMRIGHT
// is 8 | 4 = 12. BF_SOFT and BF_FLAT lie above these four bits, so they can be added to a set of
// sides without changing which sides are drawn.
inline constexpr uint32_t BF_LEFT = 1, BF_TOP = 2, BF_RIGHT = 4, BF_BOTTOM = 8, BF_RECT = 15,
                          BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT, BF_SOFT = 0x1000, BF_FLAT = 0x4000;
// Frame controls besides the button kinds of core/ui/canvas_utils.h.
inline constexpr uint32_t DFC_CAPTION = 1, DFC_SCROLL = 3;
// A state is only meaningful beside its type: 0 is the close button under DFC_CAPTION but the up
// arrow under DFC_SCROLL. FrameControl therefore takes both values.
inline constexpr uint32_t DFCS_CAPTIONCLOSE = 0, DFCS_CAPTIONMIN = 1, DFCS_CAPTIONMAX = 2, DFCS_CAPTIONHELP = 4;
// These are codes, not bits to combine: DFCS_SCROLLRIGHT is 3, which is also DFCS_SCROLLDOWN |
// DFCS_SCROLLLEFT. Compare the arrow part for equality rather than testing single bits.
inline constexpr uint32_t DFCS_SCROLLUP = 0, DFCS_SCROLLDOWN = 1, DFCS_SCROLLLEFT = 2, DFCS_SCROLLRIGHT = 3,
                          DFCS_SCROLLCOMBOBOX = 5;

// Overrides the drawing calls of TLook, largely one for each kind of component, and adds the edge
// and frame drawing of the platform. The class declares no data members of its own, so geometry,
// colour and state come in as arguments with each call. A change to a signature has to be made in
// TLook as well, as override makes the compiler reject a mismatch.
class TWindowsLook : public TLook {
 public:
  WideString GetName() const override;  // "Windows"
  void DrawComponent(int32_t X, int32_t Y, int32_t W, int32_t H) override;
  // Shares its parameter list with DrawEdit and DrawGrid. BoxScrollBars takes the same rectangle,
  // EdgeFlags and ScrollBars without the border width and the colour.
  void DrawBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour, int32_t EdgeFlags,
               int32_t ScrollBars) override;
  // Has no parameters for border width, colour or edge, unlike DrawButton, so a caller can vary
  // this face through ButtonFlags alone.
  void DrawButtonFace(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t ButtonFlags) override;
  void DrawScrollButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t ButtonFlags, int32_t Direction) override;
  void DrawLabel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                 int32_t EdgeFlags) override;
  void DrawEdit(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour, int32_t EdgeFlags,
                int32_t ScrollBars) override;
  void DrawButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour, int32_t EdgeFlags,
                  int32_t ButtonFlags) override;
  // Checked and PushLike are neighbouring bools, so exchanging them still compiles. CheckMark
  // takes this same list plus Kind, as it does for DrawRadioButton.
  void DrawCheckBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                    int32_t EdgeFlags, int32_t Alignment, int32_t BoxSize, bool Checked, bool PushLike) override;
  void DrawRadioButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                       int32_t EdgeFlags, int32_t Alignment, int32_t BoxSize, bool Checked, bool PushLike) override;
  // Whole rows can only be worked out when the row height is known, hence the pair at the end:
  // with an ItemHeight of 16, an inner height of 70 has room for four whole rows, 64 in all.
  void DrawListBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour, int32_t EdgeFlags,
                   bool IntegralHeight, int32_t ItemHeight) override;
  // EditHeight is separate from ItemHeight because the edit part and the rows of the list need not
  // be equally high.
  void DrawComboBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                    int32_t EdgeFlags, bool IntegralHeight, int32_t ItemHeight, int32_t EditHeight,
                    int32_t Style) override;
  void DrawScrollBar(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                     int32_t EdgeFlags, int32_t Kind, bool ShowThumb, int32_t ButtonSize) override;
  void DrawGroupBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                    int32_t EdgeFlags, int32_t FrameTop) override;
  // The four bevel values are plain integers in the order edges, inner, kind, outer. DrawPanel
  // takes inner, outer, width instead, so arguments copied from one call to the other compile but
  // mean something else.
  void DrawBevel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour, int32_t EdgeFlags,
                 int32_t BevelEdges, int32_t BevelInner, int32_t BevelKind, int32_t BevelOuter) override;
  void DrawPanel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour, int32_t EdgeFlags,
                 int32_t BevelInner, int32_t BevelOuter, int32_t BevelWidth) override;
  void DrawImage(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                 int32_t EdgeFlags) override;
  void DrawGrid(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour, int32_t EdgeFlags,
                int32_t ScrollBars) override;
  void DrawSplitter(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour) override;
  void DrawControlBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t EdgeBorders) override;
  void DrawTrackBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, bool EnableSelection,
                    int32_t Orientation, int32_t TickMarks) override;
  // Position has a meaning only against Min and Max: 50 is a quarter of the way from 0 to 200, but
  // half of the way from 0 to 100.
  void DrawProgressBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t Min, int32_t Max,
                       int32_t Position, bool Smooth) override;
  void DrawUpDown(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour) override;
  void DrawTreeView(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                    int32_t EdgeFlags) override;
  void DrawListView(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                    int32_t EdgeFlags) override;
  void DrawHeaderSection(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t Style, bool IsFiller) override;
  void DrawStatusBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour) override;
  void DrawStatusPanel(int32_t X, int32_t Y, int32_t W, int32_t H) override;
  void DrawEdgeBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t EdgeBorders) override;
  void DrawToolButton(int32_t X, int32_t Y, int32_t W, int32_t H, bool Flat, int32_t Style) override;
  void DrawTab(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, bool Selected, int32_t Style,
               int32_t TabPosition) override;
  void DrawTabControl(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour) override;
  void DrawForm(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t BorderIcons, int32_t BorderStyle,
                int32_t BorderWidth, int32_t CaptionHeight, bool Focused, bool ShowCaption) override;
  // Takes no colour, border style or icon set, so unlike DrawForm the caller can vary only the
  // measures and the focus.
  void DrawDataModule(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, int32_t CaptionHeight,
                      bool Focused) override;
  void DrawFrame(int32_t X, int32_t Y, int32_t W, int32_t H) override;
  void DrawReport(int32_t X, int32_t Y, int32_t W, int32_t H) override;

  // The platform's DrawEdge: Edge (BDR_ bits) on the Sides (BF_ bits) of the rectangle.
  void Edge(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Edge, uint32_t Sides);
  // The platform's DrawFrameControl for buttons, scroll arrows and caption buttons.
  void FrameControl(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Type, uint32_t State);

 private:
  // Serves one bar per call, with the direction as a bool where DrawScrollBar has the integer
  // Kind.
  void ScrollBarArea(int32_t X, int32_t Y, int32_t W, int32_t H, bool Vertical, bool ShowThumb, bool KeepButtons,
                     int32_t ButtonSize);
  // A check box or radio button (Kind): the square or circle beside the text, or a push-like face.
  void CheckMark(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t EdgeFlags, int32_t Alignment,
                 int32_t BoxSize, bool Checked, bool PushLike, uint32_t Kind);
  void BoxScrollBars(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t EdgeFlags, int32_t ScrollBars);
  // Takes a starting point and one Length instead of a width and a height: the row extends in a
  // single direction, which Vertical selects.
  void TickRow(int32_t Left, int32_t Top, int32_t Length, bool Vertical);
};

// Start-up of the Windows look: registers TWindowsLook (after TLook) and makes the shared
// instance; shut-down frees it and takes the class out again.
void RegisterWindowsLook();
// A pointer obtained earlier from SharedWindowsLook dangles after this call, because the instance
// belongs to the start-up and shut-down pair and not to its users.
void UnregisterWindowsLook();
// The shared instance; nullptr outside start-up and shut-down.
TWindowsLook* SharedWindowsLook();

}  // namespace ql
