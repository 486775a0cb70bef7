/*
 * Numbers names separately for each kind, in order of the calls: "Edit" asked for twice gives
 * "#Edit1", then "#Edit2".
 */
#include "forms/control_counter.h"

#include <string>

namespace ql {

const TControlItem* TControlCounter::FindItem(const WideString& Name) const {
  for (const TControlItem& Item : FItems)
    if (Item.Name == Name) return &Item;
  return nullptr;
}

WideString TControlCounter::GenerateName(const WideString& Name) {
  TControlItem* Item = const_cast<TControlItem*>(FindItem(Name));
  if (!Item) {
    FItems.push_back({Name, 0});
    // Taken after push_back, which may move the items.
    Item = &FItems.back();
  }
  ++Item->Count;
  return u"#" + Name + Utf8ToWide(std::to_string(Item->Count));
}

}  // namespace ql
