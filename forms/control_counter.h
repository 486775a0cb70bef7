// Names for controls that have no usable name of their own: "#" + a kind + a count per kind.
#pragma once

#include <cstdint>
#include <vector>

#include "core/ql_string.h"

namespace ql {

struct TControlItem {
  WideString Name;
  int32_t Count = 0;
};

class TControlCounter {
 public:
  int GetCount() const { return static_cast<int>(FItems.size()); }
  const TControlItem& GetItem(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  // Exact, case-sensitive; nullptr when none.
  const TControlItem* FindItem(const WideString& Name) const;
  // "#%s%d": Name and its count after counting this one (the first is 1).
  WideString GenerateName(const WideString& Name);
  void Clear() { FItems.clear(); }

 private:
  std::vector<TControlItem> FItems;
};

}  // namespace ql
