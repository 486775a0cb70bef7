/*
 * Builds two modal dialogs with Qt widgets and installs them as hooks behind the form commands.
 * The components dialog fills its tree in the constructor: it walks the form's component graph and
 * asks the target's binary for the ancestors of the types it meets. The choice dialog lists nodes
 * by caption and maps the current row back to a node pointer. Both are run with exec() and asked
 * for their result afterwards, while the dialog object still exists.
 */
#include "targets/windows/ui/vcl_form_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <set>

#include "core/ui/qt_text.h"
#include "document/storage_targets.h"
#include "forms/rad_component.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/vcl_vb_strings.h"
#include "targets/windows/win_pe_file.h"

namespace ql {

namespace {

// Deeper class chains are cut: the binary's class information is outside input.
constexpr int MaxAncestors = 64;

// Falls back to the name of the component's own class when GetDisplayName throws, so one such
// component does not keep the whole tree from being built.
WideString DisplayNameOf(const TRadComponent& Component) {
  try {
    return Component.GetDisplayName();
  } catch (const Exception&) {
    return Utf8ToWide(Component.ClassType().Name);
  }
}

// "TButton < TButtonControl < ..." from the binary's class information; empty when it knows none.
WideString AncestorsOf(TPeFile& Image, const AnsiString& TypeName) {
  WideString Text;
  std::set<AnsiString> Seen{TypeName};
  AnsiString Class = TypeName;
  // Seen starts with the type itself, so a chain that loops back ends: if A's parent is B and B's
  // parent is A, the text is "B" and the second step breaks out.
  for (int I = 0; I < MaxAncestors; ++I) {
    Class = Image.GetParentClassName(Class);
    if (Class.empty() || !Seen.insert(Class).second) break;
    if (!Text.empty()) Text += u" < ";
    Text += Utf8ToWide(Class);
  }
  return Text;
}

// Adds the component children of Graph and recurses into them; a null Parent puts the items at the
// top level of the tree. A child that is no component is skipped together with whatever lies below
// it. Ancestors is a cache shared by the whole recursion: a type used by fifty buttons is looked
// up in the binary once, and an empty answer is kept as well.
void AddComponents(QTreeWidgetItem* Parent, QTreeWidget& Tree, TGraph& Graph, TPeFile* Image,
                   std::map<AnsiString, WideString>& Ancestors) {
  for (int I = 0; I < Graph.GetChildCount(); ++I) {
    TRadComponent* Component = Graph.GetChild(I)->AsComponent();
    if (!Component) continue;
    const AnsiString Type = Component->GetTypeName();
    auto Known = Ancestors.find(Type);
    if (Known == Ancestors.end()) Known = Ancestors.emplace(Type, Image ? AncestorsOf(*Image, Type) : WideString()).first;
    // The column order matters beyond display: MapCurrent reads the type name back from column 1.
    const QStringList Columns{ToQString(Component->GetNameField()), ToQString(Utf8ToWide(Type)),
                              ToQString(DisplayNameOf(*Component)), ToQString(Known->second)};
    auto* Item = Parent ? new QTreeWidgetItem(Parent, Columns) : new QTreeWidgetItem(&Tree, Columns);
    AddComponents(Item, Tree, *Component, Image, Ancestors);
  }
}

}  // namespace

// ---- TNodeChoiceDialog -----------------------------------------------------------------------------

TNodeChoiceDialog::TNodeChoiceDialog(const WideString& Caption, const std::vector<TNode*>& Choices, QWidget* Parent)
    : QDialog(Parent), FChoices(Choices), FList(new QListWidget(this)) {
  setWindowTitle(ToQString(Caption));
  auto* Layout = new QVBoxLayout(this);
  // The list is filled in the order of FChoices and not sorted, so a row number is also an index
  // into the vector. GetChosen depends on this.
  for (const TNode* Node : FChoices) FList->addItem(ToQString(Node->GetCaption()));
  if (!FChoices.empty()) FList->setCurrentRow(0);
  Layout->addWidget(FList);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(!FChoices.empty());
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  Layout->addWidget(Buttons);
}

TNode* TNodeChoiceDialog::GetChosen() const {
  // currentRow() is -1 when nothing is current. List() hands out the widget itself, so the row is
  // checked against both ends before it is used as an index.
  const int Row = FList->currentRow();
  if (result() != QDialog::Accepted || Row < 0 || Row >= static_cast<int>(FChoices.size())) return nullptr;
  return FChoices[static_cast<size_t>(Row)];
}

// ---- TFormComponentsDialog -------------------------------------------------------------------------

TFormComponentsDialog::TFormComponentsDialog(TVclFormNode& Node, QWidget* Parent)
    : QDialog(Parent), FTree(new QTreeWidget(this)), FMapButton(new QPushButton(this)) {
  setWindowTitle(ToQString(Node.GetCaption()));
  auto* Layout = new QVBoxLayout(this);
  FTree->setHeaderLabels({ToQString(res::SComponentsName), ToQString(res::SComponentsType),
                          ToQString(res::SComponentsClass), ToQString(res::SComponentsAncestors)});
  // The class information of the target's binary, when it can be read.
  std::unique_ptr<TPeFile> Image;
  if (const auto* Target = dynamic_cast<const TStorageTarget*>(Node.GetTarget())) {
    try {
      // Image takes the file after Open has returned. When opening throws, Image stays null and
      // the dialog still appears, with the ancestors column empty.
      auto Opened = std::make_unique<TPeFile>();
      Opened->Open(Target->FileName);
      Image = std::move(Opened);
    } catch (const std::exception&) {
      Image.reset();
    }
  }
  std::map<AnsiString, WideString> Ancestors;
  AddComponents(nullptr, *FTree, Node.GetForm(), Image.get(), Ancestors);
  FTree->expandAll();
  FTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // A current entry from the start lets "Map..." work without a click in the tree first.
  if (FTree->topLevelItemCount() > 0) FTree->setCurrentItem(FTree->topLevelItem(0));
  Layout->addWidget(FTree);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  FMapButton->setText(ToQString(res::SComponentsMap));
  const auto* Target = dynamic_cast<const TRadTarget*>(Node.GetTarget());
  FMapButton->setEnabled(Target && Target->CanEditComponentMapping() && FTree->topLevelItemCount() > 0);
  // A button in ActionRole makes the box emit neither accepted nor rejected, so its click gets a
  // connection of its own above the one for Close, which arrives as rejected.
  Buttons->addButton(FMapButton, QDialogButtonBox::ActionRole);
  connect(FMapButton, &QPushButton::clicked, this, [this] { MapCurrent(); });
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Layout->addWidget(Buttons);
  resize(640, 400);
}

// Stores the class name before accept() ends exec(), so it is ready when the caller asks for it.
// Without a current entry the dialog stays open.
void TFormComponentsDialog::MapCurrent() {
  const QTreeWidgetItem* Item = FTree->currentItem();
  if (!Item) return;
  FClassToMap = WideToUtf8(FromQString(Item->text(1)));
  accept();
}

// ---- Registration ----------------------------------------------------------------------------------

void RegisterVclFormCommands() {
  TVclFormCommandHooks Hooks;
  Hooks.ChooseNode = [](const WideString& Caption, const std::vector<TNode*>& Choices) -> TNode* {
    TNodeChoiceDialog Dialog(Caption, Choices, QApplication::activeWindow());
    Dialog.exec();
    return Dialog.GetChosen();
  };
  Hooks.ShowComponents = [](TVclFormNode& Node) {
    AnsiString ClassToMap;
    {
      TFormComponentsDialog Dialog(Node, QApplication::activeWindow());
      Dialog.exec();
      // GetClassToMap returns a reference into the dialog, so the text is copied out before the
      // block destroys it.
      ClassToMap = Dialog.GetClassToMap();
    }
    // The list is gone before the mapping (and the rescan it may bring) changes the form.
    if (auto* Target = dynamic_cast<TRadTarget*>(Node.GetTarget()); Target && !ClassToMap.empty())
      Target->EditComponentMapping(ClassToMap);
  };
  SetVclFormCommandHooks(std::move(Hooks));
}

void UnregisterVclFormCommands() { SetVclFormCommandHooks({}); }

}  // namespace ql
