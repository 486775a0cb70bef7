#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <system_error>

namespace ql {

TDynamicLibrary::~TDynamicLibrary() { ::dlclose(FHandle); }

std::unique_ptr<TDynamicLibrary> TDynamicLibrary::Load(const std::filesystem::path& FileName,
                                                       const std::filesystem::path& Folder, std::string& Error) {
  Error.clear();
  if (!FileName.has_parent_path() && !Folder.empty()) {
    std::error_code Ec;
    const std::filesystem::path Local = Folder / FileName;
    if (std::filesystem::is_regular_file(Local, Ec))
      if (void* Handle = ::dlopen(Local.c_str(), RTLD_NOW | RTLD_LOCAL))
        return std::unique_ptr<TDynamicLibrary>(new TDynamicLibrary(Handle));
  }
  if (void* Handle = ::dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL))
    return std::unique_ptr<TDynamicLibrary>(new TDynamicLibrary(Handle));
  const char* Reason = ::dlerror();
  Error = Reason ? Reason : "cannot be loaded";
  return nullptr;
}

void* TDynamicLibrary::Symbol(const char* Name) const { return ::dlsym(FHandle, Name); }

}  // namespace ql
