// libFuzzer target: Palm bitmap families and their decompressions. The first byte picks the
// mode: 0 the bytes are a bitmap family read and written back with a changed picture; 1-3 they
// are scan-line, run-length or PackBits data expanded to a size from the next two bytes.
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "targets/xml-source-device/palm_bitmap.h"
#include "targets/xml-source-device/palm_bytes.h"
#include "targets/xml-source-device/palm_prc.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 3 || Size > (1u << 18)) return 0;
  const uint8_t Mode = Data[0] & 3;
  const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  if (Mode != 0) {
    const size_t Length = (size_t(Data[1]) << 8) | Data[2];
    const std::string In = Bytes.substr(2);
    if (Mode == 1) DecodeScanLine(In, 1 + Data[1] % 64, Length);
    if (Mode == 2) DecodeRle(In, Length);
    if (Mode == 3) DecodePackBits(In, Length);
    return 0;
  }
  std::string Db(78, '\0');
  palmbytes::Put16(Db, 76, 1);
  Db += "Tbmp";
  palmbytes::Append16(Db, 1000);
  palmbytes::Append32(Db, 88);
  Db += Bytes;
  try {
    TPRC Prc(1252, 1252);
    Prc.OnResourceItem = [](TPRC& Sender, TPRCResource& U, bool) {
      TRgbaImage Image;
      Image.Width = 7;
      Image.Height = 5;
      Image.Pixels.assign(35, 0xFF336699u);
      U.Text = IntToWide(Sender.AddPicture(Image));
      return true;
    };
    Prc.StartBlocks();
    Prc.ProcessResourceType("Tbmp", Db, true);
    std::string Out;
    Prc.FinishBlocks(Db, &Out);
  } catch (const Exception&) {
  }
  return 0;
}
