// The dialogs a field's Edit opens: a colour dialog for colour fields, a font dialog (name, size,
// colour and style) for font fields. The user interface installs them at start-up; without them
// (the converter, the engine's tests) Edit opens nothing and changes nothing.
#pragma once

#include "core/colors.h"

namespace ql {

class TValueFont;

class IFieldDialogs {
 public:
  virtual ~IFieldDialogs() = default;
  // Shows the dialog preset with the value; true (and the value chosen) on OK.
  virtual bool ChooseColor(TColor& Color) = 0;
  virtual bool ChooseFont(TValueFont& Font) = 0;
};

// The installed dialogs; nullptr without a user interface.
IFieldDialogs* FieldDialogs();
void SetFieldDialogs(IFieldDialogs* Dialogs);

}  // namespace ql
