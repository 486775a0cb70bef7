/*
 * Edits a mapping that belongs to the caller in a modal dialog, and installs that dialog as the
 * handler for editing mappings. The constructor fills the combo box from the component factory and
 * stores a class pointer behind each row, which ChooseClass and GetChosenClass read back. Nothing
 * reaches the mapping until accept copies both choices into it, so cancelling leaves it as it was.
 * The mapping is held by reference and must outlive the dialog.
 */
#include "forms/ui/component_mapping_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "core/format.h"
#include "core/ui/qt_text.h"
#include "document/mappings.h"
#include "document/storage_targets.h"
#include "forms/forms_strings.h"
#include "forms/rad_component.h"

namespace ql {

namespace {

struct TClassChoice {
  // Points at the class object the factory answered by reference; it is not owned here.
  const TQlClass* Class = nullptr;
  WideString DisplayName;
  WideString Description;
};

// The registered component classes by display name (each class asked once, through an instance).
std::vector<TClassChoice> ClassChoices() {
  std::vector<TClassChoice> Choices;
  const TRadComponentFactory& Factory = RadComponentFactory();
  for (int I = 0; I < Factory.GetCount(); ++I) {
    const TQlClass& Class = Factory.GetClass(I);
    TClassChoice Choice;
    Choice.Class = &Class;
    // Creating the instance or asking it may throw. If only GetDescription throws, the display
    // name read before it is kept and the description stays empty.
    try {
      const std::unique_ptr<TRadComponent> Sample = QlCast<TRadComponent>(Class.Create());
      Choice.DisplayName = Sample->GetDisplayName();
      Choice.Description = Sample->GetDescription();
    } catch (const Exception&) {
      // A class without a display name of its own is offered by its class name.
    }
    if (Choice.DisplayName.empty()) Choice.DisplayName = Utf8ToWide(Class.Name);
    Choices.push_back(std::move(Choice));
  }
  // Stable, so classes that share a display name stay in the factory's order.
  std::stable_sort(Choices.begin(), Choices.end(),
                   [](const TClassChoice& A, const TClassChoice& B) { return A.DisplayName < B.DisplayName; });
  return Choices;
}

}  // namespace

TComponentMappingDialog::TComponentMappingDialog(TMapComponent& Mapping, QWidget* Parent)
    : QDialog(Parent), FMapping(Mapping), FClassBox(new QComboBox(this)), FExcludedBox(new QCheckBox(this)) {
  setWindowTitle(ToQString(res::SMappingTitle));
  auto* Layout = new QVBoxLayout(this);
  auto* Form = new QFormLayout;
  auto* Name = new QLabel(ToQString(Utf8ToWide(Mapping.Name)), this);
  Name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Form->addRow(ToQString(res::SMappingClassName), Name);
  for (const TClassChoice& Choice : ClassChoices()) {
    const QString Text = ToQString(Format(u"%s (%s)", {Choice.DisplayName, Utf8ToWide(Choice.Class->Name)}));
    // Stored as const void*; the readers must ask the variant for that same type to get the
    // pointer back.
    FClassBox->addItem(Text, QVariant::fromValue(static_cast<const void*>(Choice.Class)));
    if (!Choice.Description.empty())
      FClassBox->setItemData(FClassBox->count() - 1, ToQString(Choice.Description), Qt::ToolTipRole);
  }
  auto* ClassLabel = new QLabel(ToQString(res::SMappingClass), this);
  ClassLabel->setBuddy(FClassBox);
  Form->addRow(ClassLabel, FClassBox);
  Layout->addLayout(Form);
  FExcludedBox->setText(ToQString(res::SMappingExcluded));
  FExcludedBox->setChecked(Mapping.Excluded);
  Layout->addWidget(FExcludedBox);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // QDialog::accept is virtual, so this connection runs the override below, which writes the
  // mapping.
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Layout->addWidget(Buttons);
  if (Mapping.ComponentClass) ChooseClass(Mapping.ComponentClass->Name);
}

bool TComponentMappingDialog::ChooseClass(const char* ClassName) {
  for (int I = 0; I < FClassBox->count(); ++I) {
    const auto* Class = static_cast<const TQlClass*>(FClassBox->itemData(I).value<const void*>());
    // The string_view makes this compare characters instead of addresses; ClassName must not be
    // null.
    if (Class && std::string_view(Class->Name) == ClassName) {
      FClassBox->setCurrentIndex(I);
      return true;
    }
  }
  return false;
}

const TQlClass* TComponentMappingDialog::GetChosenClass() const {
  return static_cast<const TQlClass*>(FClassBox->currentData().value<const void*>());
}

void TComponentMappingDialog::accept() {
  // An empty list gives no class, and the mapping then keeps the one it has. Both values are
  // written before QDialog::accept, so they are in place when exec returns.
  if (const TQlClass* Class = GetChosenClass()) FMapping.ComponentClass = Class;
  FMapping.Excluded = FExcludedBox->isChecked();
  QDialog::accept();
}

void RegisterComponentMappingEditor() {
  SetComponentMappingEditor([](TRadTarget&, TMapComponent& Mapping) {
    TComponentMappingDialog Dialog(Mapping, QApplication::activeWindow());
    return Dialog.exec() == QDialog::Accepted;
  });
}

void UnregisterComponentMappingEditor() { SetComponentMappingEditor(nullptr); }

}  // namespace ql
