// Queues localized resources and applies them to an output PE file in one update; copies every
// resource of a file into a resource library.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/streams.h"
#include "targets/windows/win_resources.h"

namespace ql {

namespace pe {
class TPeResourceUpdate;
}

// One queued resource: type, name and language.
class TWinResourceAction : public TQlObject {
  QL_CLASS(TWinResourceAction, TQlObject)

 public:
  TWinResourceAction();
  ~TWinResourceAction() override;

  // Type and name match; LangId -1 matches every language.
  bool Matches(const TResourceValue& Type, const TResourceValue& Name, int LangId) const;

  std::unique_ptr<TWinResourceItem> TypeItem;
  std::unique_ptr<TWinResourceItem> NameItem;
  uint16_t LangId = 0;
};

// A resource to write, with its new bytes.
class TWinResourceAddItem : public TWinResourceAction {
  QL_CLASS(TWinResourceAddItem, TWinResourceAction)

 public:
  // A copy of the whole stream, from its start.
  void SetData(TStream& Stream);
  const uint8_t* DataPointer() const { return Data ? Data->Memory() : nullptr; }
  int64_t DataSize() const { return Data ? Data->GetSize() : 0; }

  std::unique_ptr<TMemoryStream> Data;
};

// A resource to delete.
class TWinResourceRemoveItem : public TWinResourceAction {
  QL_CLASS(TWinResourceRemoveItem, TWinResourceAction)
};

class TWinResourceWriter : public TQlObject {
  QL_CLASS(TWinResourceWriter, TQlObject)

 public:
  void AddResource(const TResourceValue& Type, const TResourceValue& Name, TStream& Stream, uint16_t LangId);
  // Queues the removal of a resource already in the file when the same type and name are queued
  // in another language.
  void NoteExistingResource(const TResourceValue& Type, const TResourceValue& Name, uint16_t LangId);
  // Mode 0: the file ends with exactly the queued resources; 1: the copies of queued resources in
  // other languages are removed; 2: everything else is kept. False when the file cannot be
  // updated (GetLastErrorText says why); a failing resource update raises and changes nothing.
  bool Apply(int Mode);

  int AddCount() const { return FAdds.Count(); }
  TWinResourceAddItem* Adds(int Index) const { return FAdds.ItemAs<TWinResourceAddItem>(Index); }
  int RemoveCount() const { return FRemoves.Count(); }
  TWinResourceRemoveItem* Removes(int Index) const { return FRemoves.ItemAs<TWinResourceRemoveItem>(Index); }
  const WideString& GetLastErrorText() const { return FLastError; }

  // TargetFile then holds every resource of SourceFile, each under LangId, and nothing else.
  // Raises when either file cannot be read or written.
  static void CopyResourcesOfFile(const AnsiString& SourceFile, const AnsiString& TargetFile, uint16_t LangId);

  AnsiString FileName;

 private:
  TMyList FAdds;     // owning, queue order
  TMyList FRemoves;  // owning, queue order
  WideString FLastError;
};

// The resource update of a PE file: begun (optionally without its existing resources), resources
// added, replaced or deleted (no data and size 0) by type, name and language, then ended by
// writing the file or discarding the changes.
struct TResourceUpdateHandle {
  std::unique_ptr<pe::TPeResourceUpdate> Update;
  WideString LastError;
  TResourceUpdateHandle();
  ~TResourceUpdateHandle();
};
// Nullptr when the file cannot be read as a PE file; Error then says why, naming the file.
std::unique_ptr<TResourceUpdateHandle> BeginUpdate(const AnsiString& FileName, bool DeleteExisting, WideString* Error);
bool UpdateResource(TResourceUpdateHandle& Handle, const TResourceValue& Type, const TResourceValue& Name,
                    uint16_t LangId, const void* Data, int64_t Size);
// Writes the file (through a temporary file beside it) unless Discard; false when it cannot.
bool EndUpdate(TResourceUpdateHandle& Handle, bool Discard);

}  // namespace ql
