// The remote memory's client (dtQlTMServer) is a module of its own beside the program: it alone
// links the CORBA broker, which is loaded with it when the first remote memory is made or looked
// for, in the manner of the database client libraries.
#pragma once

#include <memory>

#include "core/ql_string.h"

namespace ql {

class TQlDatabase;
class TTmTranslationMemory;
using IQlTranslationMemory = std::shared_ptr<TTmTranslationMemory>;

inline constexpr char RemoteMemoryModuleFile[] = "libqpr2q7p_remote_tm.so";
inline constexpr char RemoteMemoryModuleEntry[] = "ql_remote_memory_entry";

// What the module offers: a new client memory on a connection, and whether one answers there.
struct TRemoteMemoryCalls {
  IQlTranslationMemory (*Make)(const AnsiString& Language, TQlDatabase& Database);
  bool (*Exists)(TQlDatabase& Database);
};
using TRemoteMemoryEntry = const TRemoteMemoryCalls* (*)();

// Makes the memory factory reach the remote memory through the module, loaded on first use from
// the program's folder. Without the module a remote memory reports why it cannot be made.
void RegisterRemoteMemoryModule();
void UnregisterRemoteMemoryModule();

}  // namespace ql
