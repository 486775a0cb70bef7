// Shared libraries loaded at run time (dlopen behind a small interface), so callers and tests can
// stand in their own library.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace ql {

class TDynamicLibrary {
 public:
  TDynamicLibrary(const TDynamicLibrary&) = delete;
  TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;
  ~TDynamicLibrary();

  // A name with a folder is loaded from there; a bare name is looked for in Folder first (when
  // given), then through the system's library search. Nullptr when it cannot be loaded; Error
  // then holds the loader's reason.
  static std::unique_ptr<TDynamicLibrary> Load(const std::filesystem::path& FileName,
                                               const std::filesystem::path& Folder, std::string& Error);
  // The export's address, nullptr when the library has none of that name.
  void* Symbol(const char* Name) const;

 private:
  explicit TDynamicLibrary(void* Handle) : FHandle(Handle) {}
  void* FHandle;
};

}  // namespace ql
