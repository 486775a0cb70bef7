#include "tm/remote_memory_module.h"

#include <mutex>

#include "core/file_utils.h"
#include "core/format.h"
#include "platform/dynamic_library.h"
#include "tm/tm_common.h"
#include "tm/tm_memory.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

// Loaded once and kept: the broker's threads outlive any one memory. nullptr with the reason in
// Error when the module cannot serve; a later call tries again.
const TRemoteMemoryCalls* RemoteModuleCalls(std::string& Error) {
  // The module with its calls, left open at exit on purpose; reachable through Loaded, so that no
  // leak checker counts it.
  struct TLoaded {
    std::unique_ptr<TDynamicLibrary> Library;
    const TRemoteMemoryCalls* Calls;
  };
  static std::mutex Lock;
  static TLoaded* Loaded = nullptr;
  std::lock_guard Guard(Lock);
  if (Loaded) return Loaded->Calls;
  std::unique_ptr<TDynamicLibrary> Library = TDynamicLibrary::Load(RemoteMemoryModuleFile, ProgramFolder(), Error);
  if (!Library) return nullptr;
  const auto Entry = reinterpret_cast<TRemoteMemoryEntry>(Library->Symbol(RemoteMemoryModuleEntry));
  if (!Entry) {
    Error = std::string(RemoteMemoryModuleFile) + " has no " + RemoteMemoryModuleEntry;
    return nullptr;
  }
  const TRemoteMemoryCalls* Calls = Entry();
  Loaded = new TLoaded{std::move(Library), Calls};
  return Calls;
}

}  // namespace

void RegisterRemoteMemoryModule() {
  SetRemoteTranslationMemory(
      [](const AnsiString& Language, TQlDatabase& Database) -> IQlTranslationMemory {
        std::string Error;
        const TRemoteMemoryCalls* Calls = RemoteModuleCalls(Error);
        if (!Calls) throw TmCreateException(Format(res::STmRemoteModuleMissing, {Utf8ToWide(Error)}));
        return Calls->Make(Language, Database);
      },
      [](TQlDatabase& Database) {
        std::string Error;
        const TRemoteMemoryCalls* Calls = RemoteModuleCalls(Error);
        // A module that cannot load is reported as such, not as a memory that does not exist.
        if (!Calls) throw TmCreateException(Format(res::STmRemoteModuleMissing, {Utf8ToWide(Error)}));
        return Calls->Exists(Database);
      });
}

void UnregisterRemoteMemoryModule() { SetRemoteTranslationMemory(nullptr, nullptr); }

}  // namespace ql
