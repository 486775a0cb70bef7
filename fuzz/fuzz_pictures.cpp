// Picture decoding from untrusted bytes: the stored form and the three resource forms.
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "core/pictures.h"
#include "core/small_utils.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const uint8_t Mode = Data[0];
  const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  try {
    TQlPicture Picture;
    TMemoryStream Stream(Bytes);
    int X = 0, Y = 0;
    switch (Mode & 3) {
      case 0: Picture.TryLoadFromStream(Stream); break;
      case 1: Picture.LoadBitmapResource(Stream); break;
      case 2: Picture.LoadIconResource(Stream); break;
      default: Picture.LoadCursorResource(Stream, X, Y); break;
    }
    TMemoryStream Out;
    Picture.WriteData(Out);
  } catch (const Exception&) {
  }
  return 0;
}
