// Palm OS forms and alerts as forms of the form component model, and the Palm table control.
#pragma once

#include <cstdint>

#include "forms/rad_form.h"
#include "forms/standard_controls.h"

namespace ql {

class TQlXmlTag;
struct TPRCResource;

// The bitmap depth whose row form pictures show when a bitmap family has it.
inline constexpr int PalmPreferredBitmapDepth = 8;

class TPalmForm : public TRadForm {
  QL_CLASS(TPalmForm, TRadForm)

 public:
  TPalmForm();
  int32_t GetDefaultBorderWidth() const override;  // 2 for a modal (dialog-style) form
  const char* GetLookClassName() const override { return "TPalmLook"; }
  // The Palm look has no edges and a form no caption bar: the border alone.
  int32_t GetInsetTop() const override;
  // The title: across the whole width and centred on a modal form, else at the left of its bar.
  void AdjustSize() override;
  // Picture buttons and bitmap pictures show the rows of the target's bitmap nodes.
  void Loaded() override;
  // Binds one unit of a form resource to the form or one of its components; a translated text
  // comes back in the unit.
  virtual void ProcessUnit(TPRCResource& Unit);
  // The form from its element of an XML resource description: its bounds, title, and its
  // buttons, fields, labels and scroll bars named by their ids.
  void ReadXrd(const TQlXmlTag& Tag);

 protected:
  // The component named Kind.Index with the type name Kind, found again or made of class C.
  TRadControl* PalmComponent(TPRCResource& Unit, const TQlClass& C, bool UsesFont);
  // The child named Name with that type name and of class C, found again (marked used) or made.
  TRadControl* ChildComponent(const WideString& Name, const AnsiString& TypeName, const TQlClass& C);
  void BindText(TRadComponent& Component, TPRCResource& Unit);
};

class TPalmAlert : public TPalmForm {
  QL_CLASS(TPalmAlert, TPalmForm)

 public:
  TPalmAlert();
  void ProcessUnit(TPRCResource& Unit) override;
  // The height follows the message and the buttons; the buttons go left to right along the
  // bottom.
  void AdjustSize() override;

  uint8_t AlertType = 0;  // 0 information, 1 confirmation, 2 warning, 3 error
};

class TRadPalmTable : public TRadGrid {
  QL_CLASS(TRadPalmTable, TRadGrid)

 public:
  WideString GetDisplayName() const override { return u"Table"; }
};

}  // namespace ql
