// A private folder under /tmp for the files of a test or a benchmark, removed with everything in
// it when the object goes. Held in a function's static, it goes at exit after everything made
// later that may still use the folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace qltest {

class TTempFolder {
 public:
  explicit TTempFolder(const char* Prefix) {
    std::string Name = std::string("/tmp/") + Prefix + ".XXXXXX";
    if (!::mkdtemp(Name.data())) throw std::runtime_error("cannot create a folder in /tmp");
    FPath = Name;
  }
  ~TTempFolder() {
    std::error_code Ec;
    std::filesystem::remove_all(FPath, Ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

}  // namespace qltest
