// libFuzzer target: the converter on a loaded project. Arbitrary bytes are an old project file;
// the program's start-up, the load and the conversion into the new project file run as the
// program runs them. Only the system's exceptions may leave.
#include <cstdint>
#include <string>

#include "Utils/qpr2q7p/qpr_project.h"
#include "core/exceptions.h"
#include "core/ql_string.h"
#include "fuzz_support.h"

using namespace ql;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_convert");
  if (Size > (1u << 20)) return 0;
  const fs::path Input = Folder / "input.qpr";
  const fs::path Output = Folder / "output.q7p";
  std::error_code Ec;
  fs::remove(Output, Ec);
  fuzz::WriteBytes(Input, Data, Size);
  try {
    TQPRProject Project(Utf8ToWide(Input.string()));
    Project.Save(Utf8ToWide(Output.string()));
  } catch (const Exception&) {
  }
  return 0;
}
