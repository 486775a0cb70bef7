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
  // Loads FileName through the system's library search for the rest of the process: it stays
  // mapped, and what it holds in memory of its own stays with it, whoever else loads it and lets
  // it go. False when it cannot be loaded.
  static bool LoadForProcess(const std::filesystem::path& FileName);
  // The export's address, nullptr when the library has none of that name.
  void* Symbol(const char* Name) const;

 private:
  explicit TDynamicLibrary(void* Handle) : FHandle(Handle) {}
  void* FHandle;
};

}  // namespace ql
