/*
 * Shows the entries of an accelerator table in a list and keeps that list and the document's rows
 * in step, in both directions. A change to an entry's key or flags link selects the entry here,
 * and a click here moves the document to the entry's row. One flag separates the two paths, so
 * that a selection made by code does not send the document elsewhere. The table is borrowed: its
 * links hold callbacks into the editor until these are cleared.
 */
#include "targets/windows/ui/accelerator_editor.h"
#include "targets/windows/ui/vcl_form_dialogs.h"

#include "document/document.h"
#include "document/document_strings.h"
#include "document/editor_factories.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/typed_links.h"

namespace ql {

TWinAcceleratorEditor::TWinAcceleratorEditor(QWidget* Parent) : TNodeEditor(Parent), FList(new TMyListView(this)) {
  for (const auto& [Caption, Weight] : {std::pair<const char16_t*, int>{u"Id", 1}, {u"Type", 1}, {u"Native", 2}, {u"Target", 2}}) {
    TMyListColumn* Column = FList->AddColumn();
    Column->Caption = Caption;
    Column->Weight = Weight;
  }
  FList->OnText = [this](int Col, int, TQlObject* Item, WideString& Text) {
    if (auto* Entry = dynamic_cast<TWinAcceleratorItem*>(Item)) Text = CellText(Col, *Entry);
  };
  FList->OnClick = [this] { RowClicked(); };
  FList->OnItemEdit = [](TQlObject*) {};
  // Entry is null when the item under the menu is no accelerator. The last argument is then false,
  // as it is for an entry without a translation, so there is nothing to revert.
  FList->OnItemMenu = [this](TQlObject* Item, TQlPopupMenu& Menu) {
    auto* Entry = dynamic_cast<TWinAcceleratorItem*>(Item);
    Menu.AddItem(res::SMenuRevert, "WinAcceleratorEditorRevert",
                 [this, Entry](TQlMenuItem&) {
                   if (!Entry) return;
                   Entry->Revert();
                   FList->update();
                 },
                 Entry && Entry->IsTranslated());
  };
}

TWinAcceleratorEditor::~TWinAcceleratorEditor() { Detach(); }

// The entries' links stop reporting to this editor.
void TWinAcceleratorEditor::Detach() {
  // The old table is read here, so it must still exist when the editor is destroyed or given
  // another table.
  if (!FAccelerators) return;
  for (int I = 0; I < FAccelerators->GetItemCount(); ++I) {
    TWinAcceleratorItem* Item = FAccelerators->GetItem(I);
    Item->GetAnsi()->Events().OnChange = nullptr;
    Item->GetFlagsLink()->Events().OnChange = nullptr;
  }
}

void TWinAcceleratorEditor::SetAccelerators(TWinAccelerators* Table) {
  Detach();
  FAccelerators = Table;
  // The caption of the last column comes from the node's document, so SetNode has to run before
  // this method; without a node or language it stays "Target".
  TDocument* Document = GetNode() ? GetNode()->GetDocument() : nullptr;
  TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  FList->GetColumn(3)->Caption = Language ? Language->GetEnglishName() : WideString(u"Target");
  FList->ClearItems();
  if (Table)
    for (int I = 0; I < Table->GetItemCount(); ++I) {
      TWinAcceleratorItem* Item = Table->GetItem(I);
      // A translation changed elsewhere (the grid) selects its entry here.
      auto Changed = [this, Item](TQlObject*) { ItemChanged(*Item); };
      // Key and flags are separate links, and a change to either must find the entry. The
      // callbacks capture this editor, which is why Detach clears both.
      Item->GetAnsi()->Events().OnChange = Changed;
      Item->GetFlagsLink()->Events().OnChange = Changed;
      FList->AddItem(Item);
    }
  FList->ItemsChanged();
  FList->SetItemIndex(0);
}

WideString TWinAcceleratorEditor::CellText(int Column, const TWinAcceleratorItem& Item) const {
  switch (Column) {
    case 0: return IntToWide(Item.Id);
    case 1: return AcceleratorTypeText(Item.GetNativeFlags());
    case 2: return AcceleratorKeyText(Item.GetNativeFlags(), Item.GetNativeKey(), FAsciiKeys, FVirtualKeys);
    case 3:
      // An untranslated entry leaves the cell empty instead of repeating the native key.
      return Item.IsTranslated() ? AcceleratorKeyText(Item.GetFlags(), Item.GetKey(), FAsciiKeys, FVirtualKeys)
                                 : WideString();
    default: return {};
  }
}

void TWinAcceleratorEditor::ItemChanged(TWinAcceleratorItem& Item) {
  // While the flag is off RowClicked returns at once, so selecting the entry cannot trigger a jump
  // in the document.
  FUpdating = false;
  FList->SelectItem(&Item);
  FList->update();
  FUpdating = true;
}

void TWinAcceleratorEditor::RowClicked() {
  if (!FUpdating) return;
  auto* Item = dynamic_cast<TWinAcceleratorItem*>(FList->GetSelected());
  TDocument* Document = Item ? Item->GetDocument() : nullptr;
  if (Document && Item->GetAnsi()->GetRow()) Document->GotoRow(Item->GetAnsi()->GetRow(), false, 7, true);
}

void TWinAcceleratorEditor::resizeEvent(QResizeEvent* Event) {
  TNodeEditor::resizeEvent(Event);
  FList->setGeometry(rect());
}

void RegisterWindowsEditors() {
  RegisterEditorFactory(&TWinBinaryAcceleratorNode::StaticClass(), [](TNode& Node, void* Parent) -> TNodeEditor* {
    auto& Accelerators = static_cast<TWinBinaryAcceleratorNode&>(Node);
    auto* Editor = new TWinAcceleratorEditor(static_cast<QWidget*>(Parent));
    // The node goes in first because SetAccelerators takes the document and its current language
    // from it.
    Editor->SetNode(&Node);
    Editor->SetAccelerators(&Accelerators.GetAccelerators());
    return Editor;
  });
  RegisterWindowsFormEditors();
  RegisterVclFormCommands();
}

}  // namespace ql
