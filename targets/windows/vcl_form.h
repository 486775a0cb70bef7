// The form model of a Delphi or C++Builder form stream (also of ReportBuilder reports and
// VCL.NET forms): a form whose project element keeps whether the stream had a "Scaled" property
// and the text height its root declared.
#pragma once

#include <cstdint>

#include "forms/rad_form.h"

namespace ql {

class TStream;

class TVclForm : public TRadForm {
  QL_CLASS(TVclForm, TRadForm)

 public:
  TVclForm();
  void Assign(const TQlObject& Source) override;
  // Then "doesscaledexist" (default false) and "textheight" (default 0).
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // The form's table, then "TextHeight" (exactly so named).
  void ReadVclProperty(TVclProperty& Property) override;
  // TextHeight for a form of kind fkForm whose stream had no "Scaled" property; else 0.
  int32_t GetScalingTextHeight() const override;
  // Every scan and build reads the children in the order of the form's stream again.
  bool KeepsChildOrder() const override { return false; }

  // Reads the stream behind its "TPF0" into the form model; with Localize 1 also writes the
  // localized stream to Output (the caller has written the signature). Read errors and "Unknown
  // value %d" propagate.
  void ProcessFormStream(uint8_t Localize, TStream& Input, TStream* Output);

  bool ScaledMet = false;
  bool BiDiModeMet = false;
  int32_t TextHeight = 0;
  // The value tags met in the streams read (bits 0 to 20); never cleared.
  uint32_t ValueTypesMet = 0;
  uint8_t BorderStyle = 2;  // a TFormBorderStyle value; bsSizeable
};

}  // namespace ql
