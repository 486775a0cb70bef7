// Visual Basic form texts from untrusted bytes: read into a form of components and written back
// in the same pass, with a code section handed over as the form reader hands it.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "core/streams.h"
#include "targets/windows/vb_forms.h"
#include "targets/windows/vb_stream.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
  static const fs::path Path = [] {
    fs::path P = fs::temp_directory_path() / ("ql_fuzz_vb_" + std::to_string(::getpid()));
    fs::create_directories(P / "out");
    return P;
  }();
  return Path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path Input = Folder() / "f.frm";
  {
    std::ofstream Out(Input, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  try {
    auto Form = QlCreate<TVbForm>();
    TVbStream Stream(Input.string(), (Folder() / "out" / "f.frm").string());
    Form->ReadForm(Stream);
    while (Stream.IsAttributeLine() || Stream.IsBlankLine()) Stream.CopyLine();
    if (!Stream.AtEnd()) {
      TMemoryStream Code;
      Stream.ReadRest(Code);
      Stream.WriteRest(Code);
    }
    Stream.Finish();
  } catch (const Exception&) {
  }
  return 0;
}
