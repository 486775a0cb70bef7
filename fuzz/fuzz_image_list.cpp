// libFuzzer target: the image-list streams of VCL image lists ("Bitmap" data) on arbitrary bytes.
// The first two bytes pick the picture size (1 to 64 each); decoder errors surface as exceptions.
#include <cstdint>
#include <string_view>

#include "core/exceptions.h"
#include "forms/image_list.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2 || Size > (1u << 20)) return 0;
  const int32_t Width = Data[0] % 64 + 1, Height = Data[1] % 64 + 1;
  try {
    for (const TRgbaImage& Image : DecodeImageListStream(std::string_view(reinterpret_cast<const char*>(Data + 2), Size - 2),
                                                         Width, Height, 0x008080)) {
      if (Image.Pixels.size() != static_cast<size_t>(Width) * static_cast<size_t>(Height)) __builtin_trap();
      EncodeBitmapFile(Image);
    }
  } catch (const Exception&) {
  }
  return 0;
}
