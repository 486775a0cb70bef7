/*
 * Supplies the default table that leads from a dialog control's resource type to a form-model
 * class, resolving each class by name through the class registry.
 */
#include "targets/xml-source-device/xliff_options.h"

#include "document/mappings.h"

namespace ql {

// Rows are added without looking for ones already in Mappings.
void TXliffOptions::AddDefaultMappings(TRadMappings& Mappings) const {
  // Classes stand here as names, so the table is constant data and the lookup waits until the
  // call. Several types may share a class: "ltext", "ctext" and "rtext" all lead to TRadLabel.
  static constexpr const char* Rows[][2] = {
      {"auto3state", "TRadCheckBox"},         {"autocheckbox", "TRadCheckBox"}, {"autoradiobutton", "TRadRadioButton"},
      {"bedit", "TRadEdit"},                  {"bitmap", "TRadImage"},          {"button", "TRadButton"},
      {"checkbox", "TRadCheckBox"},           {"combobox", "TRadComboBox"},     {"ctext", "TRadLabel"},
      {"defpushbutton", "TRadButton"},        {"edit", "TRadEdit"},             {"groupbox", "TRadGroupBox"},
      {"hedit", "TRadEdit"},                  {"icon", "TRadIconPicture"},      {"iedit", "TRadEdit"},
      {"ltext", "TRadLabel"},                 {"label", "TRadLabel"},           {"listbox", "TRadListBox"},
      {"pushbutton", "TRadButton"},           {"radio", "TRadRadioButton"},     {"rtext", "TRadLabel"},
      {"state3", "TRadCheckBox"},             {"userbutton", "TRadButton"}};
  Mappings.SetGroup("Windows");
  // The component classes register with the form model; before that a row has no class.
  for (const auto& Row : Rows)
    Mappings.GetComponents().Add(std::make_unique<TMapComponent>(Row[0], ClassRegistry().Find(Row[1])));
}

}  // namespace ql
