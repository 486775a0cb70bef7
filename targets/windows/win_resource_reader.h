// Lists the resources of a PE file loaded as data: its types, the names under each type and one
// language for each name.
#pragma once

#include <memory>

#include "core/ql_lists.h"
#include "core/ql_string.h"
#include "targets/windows/win_resources.h"

namespace ql {

namespace pe {
class TPeModule;
}

class TWinResourceReader {
 public:
  TWinResourceReader();
  ~TWinResourceReader();
  TWinResourceReader(const TWinResourceReader&) = delete;
  TWinResourceReader& operator=(const TWinResourceReader&) = delete;

  // False when a module is loaded already, when the file cannot be loaded ("Cannot open file"
  // in the task log) or when a type's resources cannot be enumerated (the types listed before it
  // stay). The group cursor and group icon types come first.
  bool Open();
  void Close();

  int TypeCount() const { return FTypes.Count(); }
  TWinResourceTypeItem* Types(int Index) const { return FTypes.ItemAs<TWinResourceTypeItem>(Index); }
  const pe::TPeModule* Module() const { return FModule.get(); }

  AnsiString FileName;
  bool HasVclForms = false;
  const TWinResourceItems* Disabled = nullptr;  // not owned; types in it are skipped

 private:
  std::unique_ptr<pe::TPeModule> FModule;
  TMyList FTypes;  // owning
};

}  // namespace ql
