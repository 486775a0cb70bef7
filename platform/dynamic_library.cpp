#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <string>
#include <system_error>

namespace ql {

TDynamicLibrary::~TDynamicLibrary() { ::dlclose(FHandle); }

std::unique_ptr<TDynamicLibrary> TDynamicLibrary::Load(const std::filesystem::path& FileName,
                                                       const std::filesystem::path& Folder, std::string& Error) {
  Error.clear();
  auto Reason = [] {
    const char* Text = ::dlerror();
    return std::string(Text ? Text : "cannot be loaded");
  };
  // The copy in the folder comes first; when it is there but cannot load (a library it needs is
  // missing), its reason is the one to report, not the search path's "cannot open" after it.
  std::string LocalError;
  if (!FileName.has_parent_path() && !Folder.empty()) {
    std::error_code Ec;
    const std::filesystem::path Local = Folder / FileName;
    if (std::filesystem::is_regular_file(Local, Ec)) {
      if (void* Handle = ::dlopen(Local.c_str(), RTLD_NOW | RTLD_LOCAL))
        return std::unique_ptr<TDynamicLibrary>(new TDynamicLibrary(Handle));
      LocalError = Reason();
    }
  }
  if (void* Handle = ::dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL))
    return std::unique_ptr<TDynamicLibrary>(new TDynamicLibrary(Handle));
  Error = LocalError.empty() ? Reason() : LocalError;
  return nullptr;
}

bool TDynamicLibrary::LoadForProcess(const std::filesystem::path& FileName) {
  void* Handle = ::dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!Handle) return false;
  ::dlclose(Handle);  // never unloaded: RTLD_NODELETE
  return true;
}

void* TDynamicLibrary::Symbol(const char* Name) const { return ::dlsym(FHandle, Name); }

}  // namespace ql
