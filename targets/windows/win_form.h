// A Win32 dialog as a form of components: the dialog's window styles, its dialog units per
// screen pixel and the names it generates for controls without a usable id.
#pragma once

#include <cstdint>

#include "core/dialog_units.h"
#include "forms/control_counter.h"
#include "forms/rad_form.h"

namespace ql {

class TWinForm : public TRadForm {
  QL_CLASS(TWinForm, TRadForm)

 public:
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "style", "exstyle"
  // The form properties are not recomputed from the styles read.
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void BeginScan() override;  // a rescan generates the same names again
  void Loaded() override;     // then the dialog units are measured
  double GetUnitsPerPixelX() const override { return UnitsPerPixelX; }
  double GetUnitsPerPixelY() const override { return UnitsPerPixelY; }
  // The base units measured last; false until measured.
  bool GetBaseUnits(int32_t& BaseX, int32_t& BaseY) const override;
  // Every scan and build takes the order of the template again.
  bool KeepsChildOrder() const override { return false; }
  // WS_EX_LAYOUTRTL: the dialog manager mirrors the dialog and its controls.
  bool IsMirrored() const override { return (ExStyle & 0x00400000u) != 0; }
  // Without a font of its own the dialog draws in the system font (bold, 16 pixels high).
  bool GetEffectiveFont(const AnsiString& ChildTypeName, TValueFont& Font) const override;

  // Stores both and sets the caption, border style and border icons they imply.
  void SetStyles(uint32_t AStyle, uint32_t AExStyle);
  // The component of one dialog control, found again by name or made; sizes and positions in
  // dialog units. Name comes from a resource script ("-1" for none), empty from a binary.
  TRadControl* AddControl(int Index, const AnsiString& ClassName, int32_t cy, int32_t cx, int32_t y, int32_t x,
                          uint32_t AExStyle, uint32_t AStyle, int32_t TitleOrdinal, const WideString& Title,
                          uint32_t Id, const WideString& Name);
  // After the last control: stale components hand their rows on and go, then the z-order.
  void FinishControls();
  // Group boxes and pictures behind, list and edit controls in front, as the dialog manager
  // draws them.
  void ArrangeZOrder();
  TRadControl* GetControl(int Index) const;
  // Marks the buddies of the up-down controls that the system fits to them.
  void AttachUpDowns();
  // The base units of the dialog's font as the text renderer measures them (estimated without
  // one); without a font the system font's 8 x 16.
  TDialogBaseUnits GetDialogBaseUnits() const;
  // The base units and dialog units per pixel from them.
  void MeasureDialogUnits();
  // Lays the dialog out at the given base units (those another dialog manager measured).
  void SetBaseUnits(int32_t X, int32_t Y);
  TControlCounter& GetCounter() { return FCounter; }

  uint32_t Style = 0;
  uint32_t ExStyle = 0;
  float UnitsPerPixelX = 0;
  float UnitsPerPixelY = 0;
  int32_t BaseUnitsX = 0;
  int32_t BaseUnitsY = 0;

 private:
  TControlCounter FCounter;
  TRadControl* FLastAdded = nullptr;  // the control of the previous item, while a template is read
};

}  // namespace ql
