// The report designer components of VCL report forms: the report, its bands, the printable
// controls on them and the preview control.
#pragma once

#include "forms/control_variants.h"

namespace ql {

// The report itself, as a control with a default size of 640 by 480.
class TRadQuickRep : public TRadControl {
  QL_CLASS(TRadQuickRep, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadQuickRep() { SetDefaultSize(640, 480); }
  WideString GetDisplayName() const override;
};

class TRadQRBand : public TRadControl {
  QL_CLASS(TRadQRBand, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadQRBand();
  WideString GetDisplayName() const override;
  // The cast relies on FBandType having been registered with the TQRBandType type information; its
  // default is rbTitle.
  TQRBandType GetBandType() const { return static_cast<TQRBandType>(FBandType->GetValue()); }

 private:
  TEnumProperty* FBandType;
};

// Common base of the printable controls: it gives them a white default color and a size of 32 by
// 13, which derived constructors replace where they differ.
class TRadQRControl : public TRadControl {
  QL_CLASS(TRadQRControl, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadQRControl();
};

// Base of the label, memo and rich text controls, which share the data field and the sizing by
// text.
class TRadQRCustomText : public TRadQRControl {
  QL_CLASS(TRadQRCustomText, TRadQRControl)

 public:
  void ReadUnlocalizedVclProperty(TVclProperty& Property) override;
  TRadQRCustomText();
  void AdjustSize() override;
  const WideString& GetDataField() const { return FDataField->GetValue(); }

 private:
  // Created by AddProperty in the constructor, so it is set before any reader can ask for the
  // field name.
  TStringProperty* FDataField;
};

// Declares a control that differs from its base only in default size and display name. The size is
// set after the base constructor has run and so replaces the base's: a memo ends at 185 by 89, not
// 32 by 13. Each use also needs a GetDisplayName definition in the .cpp file.
#define QL_REPORT_LEAF(Name, Base, Width, Height)      \
  class Name : public Base {                           \
    QL_CLASS(Name, Base)                               \
                                                       \
   public:                                             \
    Name() { SetDefaultSize(Width, Height); }          \
    WideString GetDisplayName() const override;        \
  };

QL_REPORT_LEAF(TRadQRLabel, TRadQRCustomText, 32, 13)
QL_REPORT_LEAF(TRadQRMemo, TRadQRCustomText, 185, 89)
QL_REPORT_LEAF(TRadQRRichText, TRadQRCustomText, 32, 13)
QL_REPORT_LEAF(TRadQRShape, TRadQRControl, 65, 65)
QL_REPORT_LEAF(TRadQRLine, TRadQRControl, 65, 65)
QL_REPORT_LEAF(TRadQRVerticalDivider, TRadQRControl, 65, 65)
QL_REPORT_LEAF(TRadQRImage, TRadQRControl, 105, 105)
QL_REPORT_LEAF(TRadQRPreview, TRadWindowControl, 250, 250)

#undef QL_REPORT_LEAF

}  // namespace ql
