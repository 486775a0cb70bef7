// Picture decoding from untrusted bytes: the stored form of a picture property, each graphic
// class on raw bytes, and the three resource forms. Decoder errors surface as exceptions here;
// nothing swallows them before the target sees them.
#include <cstdint>
#include <string>

#include "core/exceptions.h"
#include "core/pictures.h"
#include "core/streams.h"

using namespace ql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const uint8_t Mode = Data[0];
  const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  try {
    TQlPicture Picture;
    TMemoryStream Stream(Bytes);
    int X = 0, Y = 0;
    switch (Mode & 7) {
      case 0: Picture.ReadData(Stream); break;
      case 1: Picture.LoadBitmapResource(Stream); break;
      case 2: Picture.LoadIconResource(Stream); break;
      case 3: Picture.LoadCursorResource(Stream, X, Y); break;
      default: {
        TBitmap Bitmap;
        TIcon Icon;
        TJPEGImage Jpeg;
        TGIFImage Gif;
        TPNGObject Png;
        TGraphic* Graphics[] = {&Bitmap, &Icon, &Jpeg, &Gif, &Png};
        TGraphic& Graphic = *Graphics[((Mode >> 3) & 7) % 5];
        Graphic.LoadFromStream(Stream);
        Picture.SetGraphic(&Graphic);
        break;
      }
    }
    // What was read is stored again, and the stored form reads back.
    TMemoryStream Out;
    Picture.WriteData(Out);
    if (Picture.GetGraphic()) {
      Out.SetPosition(0);
      TQlPicture Again;
      Again.ReadData(Out);
      if (Again.Compare(Picture) != 0) __builtin_trap();
    }
  } catch (const Exception&) {
  }
  return 0;
}
