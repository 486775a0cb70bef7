// The mapping of one component class: which class of the form model shows the components of a
// form-file class, and whether they are left out of localization. The form editor's "Map
// component..." command opens it through the targets' mapping editor.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace ql {

class TMapComponent;
class TQlClass;

class TComponentMappingDialog : public QDialog {
 public:
  // Shows Mapping; accepting writes the choices back into it.
  explicit TComponentMappingDialog(TMapComponent& Mapping, QWidget* Parent = nullptr);

  void accept() override;

  QComboBox& ClassBox() const { return *FClassBox; }
  QCheckBox& ExcludedBox() const { return *FExcludedBox; }
  // Makes the class of that name the chosen one; false when the list does not offer it.
  bool ChooseClass(const char* ClassName);
  const TQlClass* GetChosenClass() const;

 private:
  TMapComponent& FMapping;
  QComboBox* FClassBox;     // child
  QCheckBox* FExcludedBox;  // child
};

// Start-up: the targets edit a mapping through the dialog; shut-down takes it away again.
void RegisterComponentMappingEditor();
void UnregisterComponentMappingEditor();

}  // namespace ql
