// libFuzzer target: AppForge RGX pictures from untrusted bytes, decoded and written back. Only
// the system's exceptions may leave.
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "core/streams.h"
#include "forms/palm_fonts.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 18)) return 0;
  TMemoryStream In(std::string(reinterpret_cast<const char*>(Data), Size));
  try {
    TRgxImage Image;
    Image.LoadFromStream(In);
    TMemoryStream Out;
    Image.SaveToStream(Out);
    if (Out.DataString().size() != Size) __builtin_trap();
  } catch (const Exception&) {
  }
  return 0;
}
