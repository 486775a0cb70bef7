// MobileVB files from untrusted bytes: the first byte picks a form stream (even) or a strings
// file (odd); the rest is the file, scanned into a node.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "targets/windows/mvb_nodes.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
  static const fs::path Path = [] {
    fs::path P = fs::temp_directory_path() / ("ql_fuzz_mvb_" + std::to_string(::getpid()));
    fs::create_directories(P);
    return P;
  }();
  return Path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const bool Strings = Data[0] & 1;
  const fs::path File = Folder() / (Strings ? "p.rsp" : "p.0.rpp");
  {
    std::ofstream Out(File, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data + 1), static_cast<std::streamsize>(Size - 1));
  }
  try {
    if (Strings) {
      auto Node = QlCreate<TMobileVbStringNode>();
      Node->Scan(File.string());
    } else {
      auto Node = QlCreate<TMobileVbFormNode>();
      Node->Scan(File.string());
    }
  } catch (const Exception&) {
  }
  return 0;
}
