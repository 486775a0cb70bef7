/*
 * Opens a client library through the system loader, looks up its functions by name and closes it.
 */
#include "platform/client_library.h"

#include <dlfcn.h>

namespace ql {

void* TClientBinder::Symbol(const char* Name) const { return ::dlsym(FHandle, Name); }

void* OpenClientLibrary(const char* FileName, std::string& Error) {
  Error.clear();
  if (void* Handle = ::dlopen(FileName, RTLD_NOW | RTLD_LOCAL)) return Handle;
  // dlerror clears its message once read, so one call's result is kept for both test and copy.
  const char* Reason = ::dlerror();
  Error = Reason ? Reason : std::string(FileName) + ": cannot be loaded";
  return nullptr;
}

void CloseClientLibrary(void* Handle) { ::dlclose(Handle); }

}  // namespace ql
