// Header checks of PE images from untrusted bytes: .NET test, imported DLLs, resource types.
#include <cstdint>
#include <string_view>

#include "core/exceptions.h"
#include "targets/windows/win_pe_checks.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Image(reinterpret_cast<const char*>(Data), Size);
  try {
    IsDotNetImage(Image.substr(0, 4096));
  } catch (const Exception&) {
  }
  try {
    ImportedDllsOfImage(Image);
  } catch (const Exception&) {
  }
  try {
    ResourceTypesOfImage(Image);
  } catch (const Exception&) {
  }
  return 0;
}
