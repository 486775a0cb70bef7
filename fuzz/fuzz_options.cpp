// libFuzzer target: the options file with all its sections, read as start-up reads it, then
// saved; what was saved must read again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/exceptions.h"
#include "document/options.h"
#include "fuzz_support.h"

using namespace ql;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const fs::path& Folder = fuzz::StartOnce("fuzz_options");
  if (Size > (1u << 20)) return 0;
  const fs::path Input = Folder / "input.qlo";
  const fs::path Saved = Folder / "saved.qlo";
  fuzz::WriteBytes(Input, Data, Size);
  TOptions Options;
  Options.FileName = Input.string();
  try {
    Options.Load();
  } catch (const Exception&) {
    return 0;
  }
  try {
    Options.SaveToFile(Saved);
  } catch (const Exception&) {
    return 0;
  }
  TOptions Again;
  Again.FileName = Saved.string();
  try {
    Again.Load();
  } catch (const Exception& E) {
    std::fprintf(stderr, "saved options do not load again: %s\n%s\n", E.what(), fuzz::ReadBytes(Saved).c_str());
    std::abort();
  }
  return 0;
}
