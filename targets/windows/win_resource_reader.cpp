/*
 * Loads a PE file as data and turns its resource tree into a list of type items, each holding its
 * name items. FileName, Disabled and HasVclForms must be set before Open, which reads them while
 * listing. When listing fails, the module and the types found so far remain until Close, and Open
 * refuses to run again before that.
 */
#include "targets/windows/win_resource_reader.h"

#include <vector>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/task.h"
#include "platform/pe_update.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_strings.h"

namespace ql {

TWinResourceReader::TWinResourceReader() = default;

TWinResourceReader::~TWinResourceReader() { Close(); }

bool TWinResourceReader::Open() {
  if (FModule) return false;
  TTask* Task = GlobalTask();
  try {
    FModule = std::make_unique<pe::TPeModule>(ToSystemPath(FileName));
  } catch (const pe::EPeError&) {
    if (Task) Task->WriteLnFmt(res::SCannotOpenFile, {Utf8ToWide(FileName)});
    return false;
  }
  // A tree error leaves the loop at its first check and ends in the same warning as a broken type.
  bool Failed = !FModule->TreeError().empty();
  for (const pe::TPeResType& Type : FModule->Tree().Types) {
    if (Failed) break;
    const TResourceValue Value = FromPeResId(Type.Id);
    // Skipped before Broken is looked at, so a disabled type that cannot be enumerated does not
    // make Open fail.
    if (Disabled && Disabled->Contains(Value)) continue;
    auto* TypeItem = new TWinResourceTypeItem();
    TypeItem->SetFromValue(Value);
    FTypes.Add(TypeItem);
    for (const pe::TPeResName& Name : Type.Names) {
      auto* NameItem = new TWinResourceNameItem();
      NameItem->SetFromValue(FromPeResId(Name.Id));
      // The language of the copy the scan reads (of many, the loader's choice).
      if (const pe::TPeResLanguage* Read = FModule->ReadLanguage(Name)) NameItem->Language = Read->Language;
      TypeItem->AddName(NameItem);
    }
    // Checked after the names are added, so those that could be read stay listed under the type.
    if (Type.Broken) {
      if (Task)
        Task->WriteLnFmt(res::SCannotEnumerateType, {Utf8ToWide(ResourceTypeDescription(Value, HasVclForms))});
      Failed = true;
    }
  }
  if (Failed) {
    // The engine has no message box: the warning goes to the log.
    if (Task) Task->WriteWarning(Format(res::SCannotEnumerateResources, {Utf8ToWide(FileName)}));
    return false;
  }
  // Group cursors and group icons first, the rest in directory order.
  std::vector<TQlObject*> Groups, Others;
  for (int I = 0; I < FTypes.Count(); ++I) {
    auto* Type = FTypes.ItemAs<TWinResourceTypeItem>(I);
    const bool Group = Type->Name.empty() && (Type->Id == 12 || Type->Id == 14);
    (Group ? Groups : Others).push_back(Type);
  }
  // The list must not own its items while it is emptied, or Clear would delete the objects that
  // Groups and Others still point to.
  FTypes.Owns = false;
  FTypes.Clear();
  FTypes.Owns = true;
  for (TQlObject* Type : Groups) FTypes.Add(Type);
  for (TQlObject* Type : Others) FTypes.Add(Type);
  return true;
}

void TWinResourceReader::Close() {
  if (!FModule) return;
  FModule.reset();
  FTypes.Clear();
}

}  // namespace ql
