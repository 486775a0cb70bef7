// libFuzzer target: a database memory's saved session, as the binary stream (first byte even) or
// as the element "tm" (first byte odd). Bit 1 of the first byte lets the memory take every back-end
// type; bit 2 gives it a connection of its own before the restore. A session that fails must leave
// the memory as it was; one that is read must read back the same from what the memory saves. No
// connection is ever made: the memory says its store does not exist.
#include <cstdint>
#include <memory>
#include <string>

#include "core/exceptions.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "tm/database/ql_database.h"
#include "tm/tm_backend_memories.h"
#include "tm/tm_common.h"
#include "tm/tm_strings.h"

using namespace ql;

namespace {

class TFuzzMemory : public TDBISAMTranslationMemory {
 public:
  TFuzzMemory(bool AnyType, std::unique_ptr<TQlDatabase> Database)
      : TDBISAMTranslationMemory("xx", false, 0, std::move(Database)), FAnyType(AnyType) {}
  bool AcceptsDatabaseType(TQlDatabaseType Type) const override {
    return FAnyType || TDBISAMTranslationMemory::AcceptsDatabaseType(Type);
  }
  bool Exists() override { return false; }

 private:
  bool FAnyType;
};

struct TState {
  AnsiString Language;
  bool HasDatabase = false;
  int Type = -1;
  WideString Name, Address, User, Schema;
  bool operator==(const TState&) const = default;
};

TState StateOf(TFuzzMemory& M) {
  TState S;
  S.Language = M.GetLanguage();
  if (TQlDatabase* D = M.GetDatabase()) {
    S.HasDatabase = true;
    S.Type = D->GetDatabaseType();
    S.Name = D->GetDatabaseName();
    S.Address = D->GetAddress();
    S.User = D->GetUserName();
    S.Schema = D->GetSchema();
  }
  return S;
}

std::unique_ptr<TFuzzMemory> NewMemory(uint8_t Select) {
  std::unique_ptr<TQlDatabase> Own;
  if (Select & 4) {
    Own = std::make_unique<TQlDatabase>();
    Own->CreateConnection(dtDbisam, {}, u"before", u"host", u"someone", u"secret", u"", false);
  }
  return std::make_unique<TFuzzMemory>(Select & 2, std::move(Own));
}

// Runs one restore: true when the session was read (the memory then reports that its store does
// not exist); false when it was refused, which must have changed nothing.
template <class F>
bool Restore(TFuzzMemory& M, F&& Load) {
  const TState Before = StateOf(M);
  try {
    Load();
  } catch (const TmException& E) {
    if (E.Message() == res::STmDoesNotExist) return true;
  } catch (const Exception&) {
  }
  if (!(StateOf(M) == Before)) __builtin_trap();
  return false;
}

// What is compared after a save and a second restore: the parts every form keeps as they are.
bool SameConnection(const TState& A, const TState& B) {
  return A.Language == B.Language && A.Type == B.Type && A.Name == B.Name && A.Address == B.Address &&
         A.Schema == B.Schema;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0 || Size > (1u << 16)) return 0;
  const uint8_t Select = Data[0];
  const std::string Bytes(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  auto M = NewMemory(Select);
  if (!(Select & 1)) {
    TMemoryStream Stream(Bytes);
    if (!Restore(*M, [&] { M->LoadSessionFromStream(Stream); })) return 0;
    TMemoryStream Saved;
    M->SaveSessionToStream(Saved, false);
    Saved.SetPosition(0);
    auto Again = NewMemory(Select);
    if (!Restore(*Again, [&] { Again->LoadSessionFromStream(Saved); })) __builtin_trap();
    if (!SameConnection(StateOf(*M), StateOf(*Again))) __builtin_trap();
    return 0;
  }
  TQlXmlFile File;
  File.NoExternalDtd = true;
  File.Entities().ExpansionLimit = 1u << 16;
  TMemoryStream Input(Bytes);
  try {
    File.LoadFromStream(Input, false);
  } catch (const XMLException&) {
    return 0;
  }
  if (!File.Root()) return 0;
  if (!Restore(*M, [&] { M->LoadSessionFromXml(*File.Root()); }) || !M->GetDatabase()) return 0;
  // Paradox names are kept relative to the start folder: they need not read back the same.
  if (M->GetDatabase()->GetDatabaseType() == dtParadox) return 0;
  TQlXmlTag Saved(xkElement, u"tm", {});
  M->SaveSessionToXml(Saved, false);
  auto Again = NewMemory(Select);
  if (!Restore(*Again, [&] { Again->LoadSessionFromXml(Saved); })) __builtin_trap();
  if (!SameConnection(StateOf(*M), StateOf(*Again))) __builtin_trap();
  return 0;
}
