/*
 * Queues resources to write or delete and applies them to a PE file in one update. AddResource
 * fills FAdds and NoteExistingResource fills FRemoves; Apply sends the adds, then the removals,
 * through BeginUpdate, UpdateResource and EndUpdate. The commit in EndUpdate comes last, so an
 * error in an earlier step leaves the file as it was. CopyResourcesOfFile runs a writer of its own
 * over the resources of another file.
 */
#include "targets/windows/win_resource_writer.h"

#include "core/exceptions.h"
#include "core/file_utils.h"
#include "platform/pe_update.h"
#include "targets/windows/win_binary_stream.h"

namespace ql {

// ---- the update operations -----------------------------------------------------------------------

TResourceUpdateHandle::TResourceUpdateHandle() = default;
// Defined here because the header only forward-declares the type that Update points to.
TResourceUpdateHandle::~TResourceUpdateHandle() = default;

std::unique_ptr<TResourceUpdateHandle> BeginUpdate(const AnsiString& FileName, bool DeleteExisting, WideString* Error) {
  auto Handle = std::make_unique<TResourceUpdateHandle>();
  try {
    Handle->Update = std::make_unique<pe::TPeResourceUpdate>(ToSystemPath(FileName), DeleteExisting);
  } catch (const pe::EPeError& E) {
    if (Error) *Error = Utf8ToWide(E.what());
    return nullptr;
  }
  return Handle;
}

bool UpdateResource(TResourceUpdateHandle& Handle, const TResourceValue& Type, const TResourceValue& Name,
                    uint16_t LangId, const void* Data, int64_t Size) {
  if (Size < 0 || (Size > 0 && !Data)) {
    Handle.LastError = u"Invalid resource data";
    return false;
  }
  const std::string_view Bytes(static_cast<const char*>(Data), static_cast<size_t>(Size));
  // A null pointer with size 0 asks for deletion, while a non-null pointer with size 0 stores an
  // empty resource. Callers must keep the two apart, which is why Apply substitutes &NoBytes for
  // missing data.
  Handle.Update->Update(ToPeResId(Type), ToPeResId(Name), LangId, Bytes, !Data && Size == 0);
  return true;
}

bool EndUpdate(TResourceUpdateHandle& Handle, bool Discard) {
  // Discarding needs no call: the queued changes are simply not committed and go away with the
  // handle.
  if (Discard || !Handle.Update) return true;
  try {
    Handle.Update->Commit();
  } catch (const pe::EPeError& E) {
    Handle.LastError = Utf8ToWide(E.what());
    return false;
  }
  return true;
}

// ---- TWinResourceAction ------------------------------------------------------------------------

TWinResourceAction::TWinResourceAction()
    : TypeItem(std::make_unique<TWinResourceItem>()), NameItem(std::make_unique<TWinResourceItem>()) {}

TWinResourceAction::~TWinResourceAction() = default;

bool TWinResourceAction::Matches(const TResourceValue& Type, const TResourceValue& Name, int LangId) const {
  // LangId is an int here, so the wildcard -1 cannot collide with a real language, which lies in 0
  // to 65535.
  return TypeItem->Matches(Type) && NameItem->Matches(Name) && (LangId == -1 || LangId == this->LangId);
}

void TWinResourceAddItem::SetData(TStream& Stream) {
  auto Copy = std::make_unique<TMemoryStream>();
  Stream.SetPosition(0);
  Copy->LoadFromStream(Stream);
  // Replaced only after the load has finished, so a stream that throws leaves the earlier bytes in
  // place.
  Data = std::move(Copy);
}

// ---- TWinResourceWriter ------------------------------------------------------------------------

void TWinResourceWriter::AddResource(const TResourceValue& Type, const TResourceValue& Name, TStream& Stream,
                                     uint16_t LangId) {
  auto* Item = new TWinResourceAddItem();
  FAdds.Add(Item);
  Item->TypeItem->SetFromValue(Type);
  Item->NameItem->SetFromValue(Name);
  Item->LangId = LangId;
  Item->SetData(Stream);
}

// The first queued add with this type and name decides. If it is in language 1031, an existing
// copy in 1033 is queued for removal, while an existing copy in 1031 is left for the add to
// replace.
void TWinResourceWriter::NoteExistingResource(const TResourceValue& Type, const TResourceValue& Name, uint16_t LangId) {
  const TWinResourceAddItem* Add = nullptr;
  for (int I = 0; I < FAdds.Count() && !Add; ++I)
    if (Adds(I)->Matches(Type, Name, -1)) Add = Adds(I);
  if (!Add || Add->LangId == LangId) return;
  // The same resource may be noted more than once; it is queued for removal a single time.
  for (int I = 0; I < FRemoves.Count(); ++I)
    if (Removes(I)->Matches(Type, Name, LangId)) return;
  auto* Item = new TWinResourceRemoveItem();
  FRemoves.Add(Item);
  Item->TypeItem->SetFromValue(Type);
  Item->NameItem->SetFromValue(Name);
  Item->LangId = LangId;
}

bool TWinResourceWriter::Apply(int Mode) {
  FLastError.clear();
  if (Mode == 1) {
    // The removals are rebuilt from the file's present content, so those of an earlier Apply do
    // not linger. Modes 0 and 2 send whatever NoteExistingResource has queued before the call.
    FRemoves.Clear();
    try {
      // Module lives only inside this try block, so it is released before BeginUpdate opens the
      // same file.
      const pe::TPeModule Module(ToSystemPath(FileName));
      for (const pe::TPeResType& Type : Module.Tree().Types)
        for (const pe::TPeResName& Name : Type.Names)
          for (const pe::TPeResLanguage& Language : Name.Languages)
            NoteExistingResource(FromPeResId(Type.Id), FromPeResId(Name.Id), Language.Language);
    } catch (const pe::EPeError&) {
      // The update below fails on the same file and says why.
    }
  }
  // Only mode 0 drops the existing resources at the start; modes 1 and 2 begin with all of them in
  // place.
  auto Handle = BeginUpdate(FileName, Mode == 0, &FLastError);
  if (!Handle) return false;
  for (int I = 0; I < FAdds.Count(); ++I) {
    const TWinResourceAddItem* Add = Adds(I);
    // An add without data writes an empty resource, never a deletion.
    static const char NoBytes = 0;
    const void* Bytes = Add->DataPointer() ? static_cast<const void*>(Add->DataPointer()) : &NoBytes;
    if (!UpdateResource(*Handle, Add->TypeItem->AsValue(), Add->NameItem->AsValue(), Add->LangId, Bytes, Add->DataSize()))
      throw Exception(Handle->LastError);  // the handle is dropped: nothing was written
  }
  for (int I = 0; I < FRemoves.Count(); ++I) {
    const TWinResourceRemoveItem* Remove = Removes(I);
    if (!UpdateResource(*Handle, Remove->TypeItem->AsValue(), Remove->NameItem->AsValue(), Remove->LangId, nullptr, 0))
      throw Exception(Handle->LastError);
  }
  if (!EndUpdate(*Handle, false)) {
    // Copied because the handle and its LastError are destroyed on return.
    FLastError = Handle->LastError;
    return false;
  }
  return true;
}

void TWinResourceWriter::CopyResourcesOfFile(const AnsiString& SourceFile, const AnsiString& TargetFile, uint16_t LangId) {
  std::unique_ptr<pe::TPeModule> Module;
  try {
    Module = std::make_unique<pe::TPeModule>(ToSystemPath(SourceFile));
  } catch (const pe::EPeError& E) {
    throw EInOutError(Utf8ToWide(E.what()));
  }
  TWinResourceWriter Writer;
  Writer.FileName = TargetFile;
  for (const pe::TPeResType& Type : Module->Tree().Types) {
    for (const pe::TPeResName& Name : Type.Names) {
      // Picks one copy of a name that exists in several languages. All adds share LangId, so
      // further copies would collide under the same type, name and language.
      const pe::TPeResLanguage* Found = Module->Find(Type.Id, Name.Id);
      if (!Found) continue;
      TMemoryStream Bytes{AnsiString(Found->Data)};
      // AddResource copies the stream, so Bytes may go out of scope after each name.
      Writer.AddResource(FromPeResId(Type.Id), FromPeResId(Name.Id), Bytes, LangId);
    }
  }
  // Mode 0 discards the resources TargetFile had. The update begins by opening that file, so it
  // must already exist as a PE file.
  if (!Writer.Apply(0)) throw EInOutError(Writer.GetLastErrorText());
}

}  // namespace ql
