// Looks: how form components appear. A visual component never draws itself; it asks the look of
// its view to draw a control of its kind with the values that matter for that kind. The base
// look draws plain outlines and boxes; device and platform looks override what they draw
// differently. The look registry lists the look classes by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "forms/ui/render.h"

namespace ql {

class TDocument;
class TGraph;

// Edge flags (TRadControl::GetEdgeFlags).
inline constexpr int32_t efSingle = 1, efStatic = 2, efClient = 4, efModal = 8, efTransparent = 0x10,
                         efEnabled = 0x20;
// Button-face flags.
inline constexpr int32_t bfDefault = 1, bfFlat = 2, bfPushed = 4;

class TLook : public TRender {
 public:
  TLook() = default;

  // The document whose reading direction the look follows; not owned, may be nullptr.
  TDocument* Document = nullptr;
  // Mirrored (the form's, TRender) or the document's reading direction.
  bool IsRightToLeft() const;

  // Drawing operations, one per control kind. Coordinates are view pixels.
  virtual WideString GetName() const;  // abstract here: raises EAbstractError
  virtual int32_t GetEdgeWidth(int32_t EdgeFlags) const;
  // A look that picks the fonts of its forms itself (a device look) fills Font and answers true;
  // the base leaves fonts to the controls.
  virtual bool GetGraphFont(const TGraph& Graph, TFontData& Font) const;
  virtual void DrawComponent(int32_t X, int32_t Y, int32_t W, int32_t H);
  virtual void DrawBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                       int32_t EdgeFlags, int32_t ScrollBars);
  virtual void DrawButtonFace(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t ButtonFlags);
  virtual void DrawScrollButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t ButtonFlags, int32_t Direction);
  virtual void DrawLabel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                         int32_t EdgeFlags);
  virtual void DrawEdit(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                        int32_t EdgeFlags, int32_t ScrollBars);
  virtual void DrawButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                          int32_t EdgeFlags, int32_t ButtonFlags);
  virtual void DrawCheckBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                            int32_t EdgeFlags, int32_t Alignment, int32_t BoxSize, bool Checked, bool PushLike);
  virtual void DrawRadioButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                               int32_t EdgeFlags, int32_t Alignment, int32_t BoxSize, bool Checked, bool PushLike);
  virtual void DrawListBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                           int32_t EdgeFlags, bool IntegralHeight, int32_t ItemHeight);
  virtual void DrawComboBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                            int32_t EdgeFlags, bool IntegralHeight, int32_t ItemHeight, int32_t EditHeight,
                            int32_t Style);
  virtual void DrawScrollBar(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                             int32_t EdgeFlags, int32_t Kind, bool ShowThumb, int32_t ButtonSize);
  virtual void DrawGroupBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                            int32_t EdgeFlags, int32_t FrameTop);
  virtual void DrawBevel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                         int32_t EdgeFlags, int32_t BevelEdges, int32_t BevelInner, int32_t BevelKind,
                         int32_t BevelOuter);
  virtual void DrawPanel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                         int32_t EdgeFlags, int32_t BevelInner, int32_t BevelOuter, int32_t BevelWidth);
  virtual void DrawImage(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                         int32_t EdgeFlags);
  virtual void DrawGrid(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                        int32_t EdgeFlags, int32_t ScrollBars);
  virtual void DrawSplitter(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour);
  virtual void DrawControlBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t EdgeBorders);
  virtual void DrawTrackBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, bool EnableSelection,
                            int32_t Orientation, int32_t TickMarks);
  virtual void DrawProgressBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t Min, int32_t Max,
                               int32_t Position, bool Smooth);
  virtual void DrawUpDown(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour);
  virtual void DrawTreeView(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                            int32_t EdgeFlags);
  virtual void DrawListView(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                            int32_t EdgeFlags);
  virtual void DrawHeaderSection(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t Style, bool IsFiller);
  virtual void DrawStatusBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour);
  virtual void DrawStatusPanel(int32_t X, int32_t Y, int32_t W, int32_t H);
  virtual void DrawEdgeBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t EdgeBorders);
  virtual void DrawToolButton(int32_t X, int32_t Y, int32_t W, int32_t H, bool Flat, int32_t Style);
  virtual void DrawTab(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, bool Selected, int32_t Style,
                       int32_t TabPosition);
  virtual void DrawTabControl(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour);
  virtual void DrawForm(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t BorderIcons,
                        int32_t BorderStyle, int32_t BorderWidth, int32_t CaptionHeight, bool Focused,
                        bool ShowCaption);
  virtual void DrawDataModule(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth,
                              int32_t CaptionHeight, bool Focused);
  virtual void DrawFrame(int32_t X, int32_t Y, int32_t W, int32_t H);
  virtual void DrawReport(int32_t X, int32_t Y, int32_t W, int32_t H);

 protected:
  // Black solid one-pixel pen, then the rectangle with the brush as it stands.
  void Outline(int32_t X, int32_t Y, int32_t W, int32_t H);
};

// ---- Look registry -----------------------------------------------------------------------------

struct TLookClass {
  const char* Name;  // the class name
  std::function<std::unique_ptr<TLook>()> Create;
};

// Raises "Look %s has allready been registered" for a name already listed; the first stays.
void RegisterLook(const TLookClass& LookClass);
// Takes the class out again; an unknown name does nothing.
void UnregisterLook(const char* Name);
// The registered classes in registration order.
const std::vector<TLookClass>& RegisteredLooks();
const TLookClass* FindLookClass(const char* Name);

// Start-up of the look unit: registers TLook. Shut-down frees the registry.
void RegisterLooks();
void UnregisterLooks();

}  // namespace ql
