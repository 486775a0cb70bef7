// The registry of grid column classes, in registration order. Every grid creates one column of
// each; the project's desktop lists the classes shown by default. RegisterGridClasses
// (grid_columns.h) fills it.
#pragma once

#include <vector>

#include "core/format.h"
#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "views/views_strings.h"

namespace ql {

class TGridColFactory {
 public:
  // Also registers Class by name. A class registered twice raises "Grid column %s has allready
  // been registered". VisibleByDefault is the class's answer to IsVisibleByDefault.
  void Register(const TQlClass& Class, bool VisibleByDefault) {
    for (const TEntry& E : FEntries)
      if (E.Class == &Class) throw Exception(Format(res::SGridColumnRegistered, {Class.Name}));
    ClassRegistry().Register(Class);
    FEntries.push_back({&Class, VisibleByDefault});
  }
  int GetCount() const { return static_cast<int>(FEntries.size()); }
  const TQlClass& GetClass(int Index) const { return *Entry(Index).Class; }
  bool IsVisibleByDefault(int Index) const { return Entry(Index).VisibleByDefault; }
  void Clear() { FEntries.clear(); }

 private:
  struct TEntry {
    const TQlClass* Class;
    bool VisibleByDefault;
  };
  const TEntry& Entry(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw EListError(res::SListIndexError);
    return FEntries[static_cast<size_t>(Index)];
  }
  std::vector<TEntry> FEntries;
};

inline TGridColFactory& GridColFactory() {
  static TGridColFactory Factory;
  return Factory;
}

// Empties the factory (tests; finalization).
inline void ResetGridColFactory() { GridColFactory().Clear(); }

}  // namespace ql
