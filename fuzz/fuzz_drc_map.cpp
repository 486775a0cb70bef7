// libFuzzer target: Delphi resource-string maps (".drc") from untrusted text. Every entry read
// must be found again by its id, the entries come sorted by id, and a full name met again
// counts on from the one before it. A line that is no valid "#define" raises the system's error.
#include <cstdint>
#include <string_view>

#include "core/exceptions.h"
#include "targets/windows/vcl_drc_file.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  TVclDrcFile Drc;
  try {
    Drc.LoadFromText(Text);
  } catch (const Exception&) {
    return 0;
  }
  for (int I = 0; I < Drc.GetCount(); ++I) {
    const TVclDrcItem* Item = Drc.GetItem(I);
    if (I > 0 && Drc.GetItem(I - 1)->Id > Item->Id) __builtin_trap();
    const TVclDrcItem* Found = Drc.FindDrcItem(Item->Id);
    if (!Found || Found->Id != Item->Id) __builtin_trap();
    if (Item->Index < 0 || Item->Index >= Drc.GetCount()) __builtin_trap();
    if (Item->UnitName.size() + Item->Name.size() > Size) __builtin_trap();
  }
  return 0;
}
