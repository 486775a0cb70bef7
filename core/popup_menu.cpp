#include "core/popup_menu.h"

namespace ql {

TQlMenuItem* TQlMenuItem::Find(WideStringView Name) const {
  for (const auto& Item : FItems)
    if (Item->Caption == Name) return Item.get();
  return nullptr;
}

TQlMenuItem* TQlMenuItem::Add(std::unique_ptr<TQlMenuItem> Item) {
  Item->FParent = this;
  FItems.push_back(std::move(Item));
  return FItems.back().get();
}

bool TQlMenuItem::Click() {
  if (!Enabled || !OnClick) return false;
  // The handler may rebuild the menu that holds this entry: call a copy.
  const TMenuClickEvent Handler = OnClick;
  Handler(*this);
  return true;
}

TQlMenuItem* TQlPopupMenu::AddItem(const WideString& Caption, const AnsiString& HelpKeyword, TMenuClickEvent OnClick,
                                   bool Enabled, bool Checked, bool RadioItem, int Tag, uint16_t ShortCut) {
  auto Item = std::make_unique<TQlMenuItem>();
  Item->Caption = Caption;
  Item->SetHelpKeyword(HelpKeyword);
  // An entry that nothing stands behind is shown disabled, never enabled and inert.
  Item->Enabled = Enabled && (OnClick != nullptr || Caption == u"-");
  Item->OnClick = std::move(OnClick);
  Item->Checked = Checked;
  Item->RadioItem = RadioItem;
  Item->Tag = Tag;
  Item->ShortCut = ShortCut;
  return FCurrentParent->Add(std::move(Item));
}

TQlMenuItem* TQlPopupMenu::AddSeparator() { return AddItem(u"-", {}, nullptr); }

TQlMenuItem* TQlPopupMenu::BeginSubMenu(const WideString& Caption, const AnsiString& HelpKeyword, bool Enabled) {
  FCurrentParent = AddItem(Caption, HelpKeyword, nullptr);
  FCurrentParent->Enabled = Enabled;
  return FCurrentParent;
}

void TQlPopupMenu::EndSubMenu() {
  // An unbalanced call stays at the root instead of leaving the menu.
  if (FCurrentParent->GetParent()) FCurrentParent = FCurrentParent->GetParent();
}

TQlMenuItem* TQlPopupMenu::FindPath(std::initializer_list<WideStringView> Captions) const {
  const TQlMenuItem* Item = &FItems;
  for (WideStringView Caption : Captions) {
    Item = Item->Find(Caption);
    if (!Item) return nullptr;
  }
  return const_cast<TQlMenuItem*>(Item);
}

}  // namespace ql
