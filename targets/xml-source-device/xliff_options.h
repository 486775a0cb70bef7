// The "xliff" section of the options: the mapping of the resource types of XLIFF dialog units to
// form-model classes.
#pragma once

#include "document/platform_options.h"

namespace ql {

class TXliffOptions : public TRadOptions {
  QL_CLASS(TXliffOptions, TRadOptions)

 public:
  WideString GetElementName() const override { return u"xliff"; }
  TFontPurpose GetFontPurpose() const override { return fpWindows; }
  // The resource types of Windows dialog controls.
  void AddDefaultMappings(TRadMappings& Mappings) const override;
};

}  // namespace ql
