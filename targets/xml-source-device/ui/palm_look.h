// Palm OS forms and alerts drawn as the Palm screen shows them: black one-pixel outlines,
// rounded buttons, dotted field frames and frames in the Palm frame colour.
#pragma once

#include "forms/ui/look.h"

namespace ql {

class TPalmForm;

class TPalmLook : public TLook {
 public:
  WideString GetName() const override;
  int32_t GetEdgeWidth(int32_t EdgeFlags) const override;
  // Palm controls are drawn in the Palm fonts; an alert's message in the bold one.
  bool GetGraphFont(const TGraph& Graph, TFontData& Font) const override;
  void DrawLabel(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                 int32_t EdgeFlags) override;
  void DrawEdit(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour, int32_t EdgeFlags,
                int32_t ScrollBars) override;
  void DrawButton(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour, int32_t EdgeFlags,
                  int32_t ButtonFlags) override;
  void DrawCheckBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                    int32_t EdgeFlags, int32_t Alignment, int32_t BoxSize, bool Checked, bool PushLike) override;
  void DrawComboBox(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                    int32_t EdgeFlags, bool IntegralHeight, int32_t ItemHeight, int32_t EditHeight,
                    int32_t Style) override;
  void DrawScrollBar(int32_t X, int32_t Y, int32_t W, int32_t H, int32_t BorderWidth, TColor Colour,
                     int32_t EdgeFlags, int32_t Kind, bool ShowThumb, int32_t ButtonSize) override;
  void DrawTrackBar(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, bool EnableSelection,
                    int32_t Orientation, int32_t TickMarks) override;
  void DrawForm(int32_t X, int32_t Y, int32_t W, int32_t H, TColor Colour, int32_t BorderIcons, int32_t BorderStyle,
                int32_t BorderWidth, int32_t CaptionHeight, bool Focused, bool ShowCaption) override;
};

// Registers TPalmLook in the look registry (start-up of the Palm forms' drawing) and takes it out.
void RegisterPalmLook();
void UnregisterPalmLook();
// The painting of Palm forms, alerts and tables, after the form component model's (start-up of
// the Palm forms' drawing): the title bar, the Graffiti state indicators, the help and alert
// pictures and the lines of tables.
void RegisterPalmPainting();

}  // namespace ql
