// Palm OS forms and alerts as forms of the form component model, and the Palm table control.
#pragma once

#include <cstdint>

#include "forms/rad_form.h"
#include "forms/standard_controls.h"

namespace ql {

// The bitmap depth whose row form pictures show when a bitmap family has it.
inline constexpr int PalmPreferredBitmapDepth = 8;

class TPalmForm : public TRadForm {
  QL_CLASS(TPalmForm, TRadForm)

 public:
  TPalmForm();
  int32_t GetDefaultBorderWidth() const override;  // 2 for a modal (dialog-style) form
  // Picture buttons and bitmap pictures show the rows of the target's bitmap nodes.
  void Loaded() override;
};

class TPalmAlert : public TPalmForm {
  QL_CLASS(TPalmAlert, TPalmForm)

 public:
  TPalmAlert();

  uint8_t AlertType = 0;  // 0 information, 1 confirmation, 2 warning, 3 error
};

class TRadPalmTable : public TRadGrid {
  QL_CLASS(TRadPalmTable, TRadGrid)

 public:
  WideString GetDisplayName() const override { return u"Table"; }
};

}  // namespace ql
