/*
 * Converts between packed Palm bitmap data and RGBA images, and walks the depths of a bitmap
 * resource so that each can be handed out as a picture and replaced. ProcessBitmapFamily reads a
 * header, decompresses and unpacks the pixels, adds the picture and calls OnResourceItem; if
 * localizing yields another picture number, WriteBitmap packs, compresses and splices in the new
 * data. Both share the SizeDelta member: it carries the stored data length into WriteBitmap and
 * the change in size out of it, from which the offset to the next depth is corrected.
 */
#include "targets/xml-source-device/palm_bitmap.h"

#include <algorithm>
#include <array>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "targets/xml-source-device/palm_bytes.h"
#include "targets/xml-source-device/palm_prc.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

namespace {

// Decoded bitmaps stay small: Palm screens are 160 or 320 pixels square.
constexpr size_t MaxPixelBytes = size_t(16) << 20;
// Pixels need a limit besides the one on bytes: at 1 bit per pixel, 16 MiB of rows would unpack
// into 134,217,728 separate image elements.
constexpr int64_t MaxPixels = int64_t(4) << 20;

}  // namespace

// Rgb has red in its high byte, so 0x112233 is passed on as RGB(0x11, 0x22, 0x33). A negative
// lookup result becomes index 0, which keeps the value fit for packing.
int PalmColorIndex(uint32_t Rgb, int Count) {
  return std::max(0, ColorToPalmIndex(Count, RGB(static_cast<uint8_t>(Rgb >> 16), static_cast<uint8_t>(Rgb >> 8),
                                                 static_cast<uint8_t>(Rgb))));
}

// One flag byte covers up to eight output bytes, highest bit first: a set bit takes the next input
// byte, a clear one repeats the byte above. With the row above at AA BB, the input 40 CC gives AA
// CC. Groups start anew in each row, so the last one of a row may be shorter than eight. In the
// first row there is nothing above, and a clear bit leaves 0.
std::string DecodeScanLine(std::string_view Input, size_t RowBytes, size_t Length) {
  std::string Out(Length, '\0');
  size_t In = 0;
  for (size_t Row = 0; RowBytes > 0 && Row * RowBytes < Length; ++Row) {
    const size_t Start = Row * RowBytes;
    const size_t End = std::min(Start + RowBytes, Length);
    for (size_t Group = Start; Group < End; Group += 8) {
      if (In >= Input.size()) return Out;
      const uint8_t Flags = static_cast<uint8_t>(Input[In++]);
      for (size_t k = 0; k < 8 && Group + k < End; ++k) {
        const size_t At = Group + k;
        if (Flags & (0x80 >> k)) {
          if (In >= Input.size()) return Out;
          Out[At] = Input[In++];
        } else if (Row > 0) {
          Out[At] = Out[At - RowBytes];
        }
      }
    }
  }
  return Out;
}

// Input is pairs of count and value: 03 41 01 42 gives 41 41 41 42. A count that would pass Length
// is cut, and an odd last byte is ignored.
std::string DecodeRle(std::string_view Input, size_t Length) {
  std::string Out;
  Out.reserve(Length);
  for (size_t In = 0; In + 1 < Input.size() && Out.size() < Length; In += 2) {
    const size_t Count = std::min<size_t>(static_cast<uint8_t>(Input[In]), Length - Out.size());
    Out.append(Count, Input[In + 1]);
  }
  Out.resize(Length, '\0');
  return Out;
}

std::string DecodePackBits(std::string_view Input, size_t Length) {
  std::string Out;
  Out.reserve(Length);
  size_t In = 0;
  while (In < Input.size() && Out.size() < Length) {
    const uint8_t Header = static_cast<uint8_t>(Input[In++]);
    if (Header & 0x80) {
      if (In >= Input.size()) break;
      // The header is a negative count in two's complement: 0xFE stands for 257 - 254 = 3 copies
      // of the next byte.
      const size_t Count = std::min<size_t>(257 - Header, Length - Out.size());
      Out.append(Count, Input[In++]);
    } else {
      // A header below 0x80 announces that many literal bytes plus one, limited here by both the
      // input left and the output still wanted.
      const size_t Count = std::min<size_t>({size_t(Header) + 1, Input.size() - In, Length - Out.size()});
      Out.append(Input.substr(In, Count));
      // This may step past the end of a truncated input; the loop condition then ends the decoding
      // before In is used again.
      In += size_t(Header) + 1;
    }
  }
  Out.resize(Length, '\0');
  return Out;
}

std::string CompressBitmapRows(std::string_view Pixels, TPalmCompression Method, size_t RowBytes) {
  std::string Out;
  // The loop below advances by RowBytes and would not move with 0.
  if (RowBytes == 0) return Out;
  for (size_t Start = 0; Start < Pixels.size(); Start += RowBytes) {
    std::string_view Row = Pixels.substr(Start, RowBytes);
    switch (Method) {
      case pcScanLine:
        for (size_t Group = 0; Group < Row.size(); Group += 8) {
          uint8_t Flags = 0;
          std::string Bytes;
          for (size_t k = 0; k < 8 && Group + k < Row.size(); ++k) {
            const size_t At = Start + Group + k;
            // The first row has no row above to compare with, so all its bytes are flagged and
            // stored.
            if (Start == 0 || Pixels[At] != Pixels[At - RowBytes]) {
              Flags |= static_cast<uint8_t>(0x80 >> k);
              Bytes += Pixels[At];
            }
          }
          Out += static_cast<char>(Flags);
          Out += Bytes;
        }
        break;
      case pcRle:
        // Runs end with the row and at 255, the largest count one byte can hold.
        for (size_t i = 0; i < Row.size();) {
          size_t Run = 1;
          while (i + Run < Row.size() && Run < 255 && Row[i + Run] == Row[i]) ++Run;
          Out += static_cast<char>(Run);
          Out += Row[i];
          i += Run;
        }
        break;
      case pcPackBits:
        for (size_t i = 0; i < Row.size();) {
          if (i + 1 < Row.size() && Row[i + 1] == Row[i]) {
            size_t Run = 2;
            while (i + Run < Row.size() && Run < 128 && Row[i + Run] == Row[i]) ++Run;
            // The inverse of the decoder's 257 - Header: a run of 3 is written as -2, which is
            // 0xFE. The limit of 128 gives 0x81, so the high bit is set for each run.
            Out += static_cast<char>(static_cast<int8_t>(1 - static_cast<int>(Run)));
            Out += Row[i];
            i += Run;
          } else {
            // A literal stretch stops before two equal bytes, which are left for a run: 41 42 43
            // 43 becomes 01 41 42, then FF 43. The limit of 128 keeps the header at 127 or less,
            // clear of the run bit.
            size_t Literal = 1;
            while (i + Literal < Row.size() && Literal < 128 &&
                   !(i + Literal + 1 < Row.size() && Row[i + Literal + 1] == Row[i + Literal]))
              ++Literal;
            Out += static_cast<char>(Literal - 1);
            Out += Row.substr(i, Literal);
            i += Literal;
          }
        }
        break;
    }
  }
  return Out;
}

TRgbaImage UnpackPalmPixels(std::string_view Data, int Width, int Height, size_t RowBytes, int PixelSize) {
  TRgbaImage Image;
  Image.Width = Width;
  Image.Height = Height;
  // Starting from opaque white means that pixels whose bytes are missing from Data stay white.
  Image.Pixels.assign(size_t(Width) * size_t(Height), 0xFFFFFFFFu);
  const uint32_t* Table = PalmColorTable();
  const int Mask = (1 << PixelSize) - 1;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const size_t Bit = size_t(x) * PixelSize;
      const size_t At = size_t(y) * RowBytes + Bit / 8;
      if (At >= Data.size()) continue;
      // The leftmost pixel sits in the highest bits. At 2 bits per pixel, x = 5 starts at bit 10,
      // which is byte 1 with a shift of 8 - 2 - 2 = 4.
      const int Shift = 8 - PixelSize - int(Bit % 8);
      const int Value = (static_cast<uint8_t>(Data[At]) >> Shift) & Mask;
      // One-bit bitmaps do not use the colour table: a set bit is black and a clear one white.
      uint32_t Rgb = PixelSize == 1 ? (Value ? 0x000000u : 0xFFFFFFu) : Table[Value];
      Image.Pixels[size_t(y) * Width + x] = 0xFF000000u | Rgb;
    }
  return Image;
}

std::string PackPalmPixels(const TRgbaImage& Image, int Width, int Height, size_t RowBytes, int PixelSize) {
  std::string Data(size_t(Height) * RowBytes, '\0');
  // Only the area common to both sizes is copied: a larger image is cropped, and a smaller one
  // leaves the remaining bits at 0.
  const int W = std::min(Width, Image.Width);
  const int H = std::min(Height, Image.Height);
  const int Colors = 1 << PixelSize;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t Bit = size_t(x) * PixelSize;
      const size_t At = size_t(y) * RowBytes + Bit / 8;
      if (Bit / 8 >= RowBytes) break;
      const uint32_t Rgb = Image.Pixels[size_t(y) * Image.Width + x] & 0xFFFFFF;
      // At one bit, any colour other than pure white becomes black; there is no brightness
      // threshold. Alpha was masked off above and has no influence.
      const int Value = PixelSize == 1 ? (Rgb != 0xFFFFFF ? 1 : 0) : PalmColorIndex(Rgb, Colors);
      const int Shift = 8 - PixelSize - int(Bit % 8);
      // OR is enough because the buffer starts at zero and each pixel has its own bits.
      Data[At] = static_cast<char>(static_cast<uint8_t>(Data[At]) | (Value << Shift));
    }
  return Data;
}

void PalmImageToPicture(const TRgbaImage& Image, TQlPicture& Picture) {
  const std::string B = EncodeBitmapFile(Image);
  TMemoryStream S(B);
  // A failed load clears the picture, so it does not keep earlier contents.
  if (!Picture.TryLoadFromStream(S)) Picture.Clear();
}

TRgbaImage PalmPictureToImage(const TQlPicture* Picture) {
  if (!Picture || !Picture->GetGraphic()) return {};
  // Only EInvalidGraphic turns into an empty image; other exceptions reach the caller.
  try {
    return Picture->GetGraphic()->Decode();
  } catch (const EInvalidGraphic&) {
    return {};
  }
}

namespace {

// The fields of one bitmap header that the family walk uses.
struct TBitmapHeader {
  int Width, Height;
  size_t RowBytes;
  bool Compressed;
  int PixelSize;
  int Version;
  size_t HeaderSize;
  int Method;  // a TPalmCompression when the bitmap is compressed
  size_t Next;  // bytes from the header's start to the next depth, 0 for none

  static TBitmapHeader Read(std::string_view D, size_t Start) {
    using namespace palmbytes;
    TBitmapHeader H;
    H.Width = Get16(D, Start);
    H.Height = Get16(D, Start + 2);
    H.RowBytes = Get16(D, Start + 4);
    H.Compressed = (Get16(D, Start + 6) & 0x8000) != 0;
    H.PixelSize = Get8(D, Start + 8);
    H.Version = Get8(D, Start + 9);
    H.HeaderSize = H.Version < 3 ? 16 : 24;
    // Read only for its bounds check: a header cut off before its last byte throws here, so
    // callers can slice the full HeaderSize.
    Get8(D, Start + H.HeaderSize - 1);
    // Version 2 bitmaps name their compression as version 3 ones do; earlier ones only know
    // scan-line compression.
    const uint8_t Type = Get8(D, Start + 13);
    H.Method = H.Version < 2 ? int(pcScanLine) : int(Type);
    // Before version 3 the offset is a 16-bit count of 4-byte units, so 25 means 100 bytes;
    // version 3 stores bytes in 32 bits.
    H.Next = H.Version < 3 ? size_t(Get16(D, Start + 10)) * 4 : size_t(Get32(D, Start + 20));
    if (H.PixelSize == 0 && H.Version == 0) H.PixelSize = 1;  // the first version had no depth field
    return H;
  }
  // Rows must be long enough for their pixels: 160 pixels at 4 bits need 640 bits, so RowBytes
  // must be at least 80. The method is checked only for compressed bitmaps, as it is not used
  // otherwise.
  bool Valid() const {
    if (PixelSize != 1 && PixelSize != 2 && PixelSize != 4 && PixelSize != 8) return false;
    if (Compressed && Method > pcPackBits) return false;
    if (RowBytes * 8 < size_t(Width) * PixelSize) return false;
    return RowBytes * Height <= MaxPixelBytes && int64_t(Width) * Height <= MaxPixels;
  }
};

}  // namespace

bool TPRC::ProcessBitmapFamily(TPRCResource& Unit, AnsiString& Data, bool Localize) {
  using namespace palmbytes;
  size_t Start = 0;
  // Headers whose depth is above 8 separate density families; the family starts behind them.
  while (Get8(Data, Start + 8) > 8) Start += 16;
  // A version above 3 has a layout this code does not read, so the resource is left as it is and
  // counts as processed.
  if (Get8(Data, Start + 9) > 3) return true;
  while (true) {
    const TBitmapHeader H = TBitmapHeader::Read(Data, Start);
    if (H.Version > 3) return true;
    if (!H.Valid()) throw TOutOfRange{};
    const size_t Length = H.RowBytes * H.Height;
    const size_t DataAt = Start + H.HeaderSize;
    std::string Pixels;
    if (H.Compressed) {
      const size_t Field = H.Version < 3 ? 2 : 4;
      const size_t Size = H.Version < 3 ? Get16(Data, DataAt) : Get32(Data, DataAt);
      // The size field counts itself: in version 2, 102 means 100 packed bytes. The subtraction
      // cannot wrap, because reading the header proved that Data reaches at least to DataAt.
      if (Size < Field || Data.size() - DataAt < Size) throw TOutOfRange{};
      std::string_view Packed = std::string_view(Data).substr(DataAt + Field, Size - Field);
      Pixels = H.Method == pcRle        ? DecodeRle(Packed, Length)
               : H.Method == pcPackBits ? DecodePackBits(Packed, Length)
                                        : DecodeScanLine(Packed, H.RowBytes, Length);
      SizeDelta = static_cast<int32_t>(Size - Field);
    } else {
      if (Data.size() - DataAt < Length) throw TOutOfRange{};
      Pixels.assign(Data, DataAt, Length);
      SizeDelta = static_cast<int32_t>(Length);
    }
    // Kept in a local because SizeDelta is a member that may change during the calls below; it is
    // set again before the callback and before WriteBitmap.
    const int32_t StoredLength = SizeDelta;
    const int32_t Ref = AddPicture(UnpackPalmPixels(Pixels, H.Width, H.Height, H.RowBytes, H.PixelSize));
    TPRCResource U = Unit;
    // The item's text is the picture's number and its index the depth in bits. Current keeps the
    // same values, so that a different number in U afterwards shows that the picture was replaced.
    U.Text = IntToWide(Ref);
    U.Index = IntToWide(H.PixelSize);
    Current = U;
    SizeDelta = StoredLength;
    // Without a handler the walk goes on; a handler that returns false ends it, and the remaining
    // depths are not visited.
    if (!(OnResourceItem ? OnResourceItem(*this, U, Localize) : true)) return false;
    // The picture handed out coming back unchanged is not re-encoded: the stored bytes stay.
    if (Localize && U.Text != Current.Text) {
      const TRgbaImage* Picture = FindPicture(StrToInt(U.Text));
      if (!Picture) throw EConvertError(Format(u"'%s' is not a valid integer value", {U.Text}));
      SizeDelta = StoredLength;
      WriteBitmap(Data, DataAt, std::string_view(Data).substr(Start, H.HeaderSize), *Picture);
      // The next depth has moved by SizeDelta bytes, so this header's offset must follow. The
      // division by 4 is exact, since WriteBitmap rounds both lengths of the older versions to
      // multiples of 4: -12 bytes lowers the field by 3.
      if (H.Next != 0 && SizeDelta != 0) {
        if (H.Version < 3)
          Put16(Data, Start + 10, static_cast<uint16_t>(Get16(Data, Start + 10) + SizeDelta / 4));
        else
          Put32(Data, Start + 20, static_cast<uint32_t>(Get32(Data, Start + 20) + SizeDelta));
      }
    }
    // Read again because H still holds the offset from before the replacement.
    const TBitmapHeader After = TBitmapHeader::Read(Data, Start);
    if (After.Next == 0) return true;
    Start += After.Next;
    // A depth of 9 or more marks the start of another density family, which is not processed.
    if (Get8(Data, Start + 8) >= 9) return true;
  }
}

void TPRC::WriteBitmap(AnsiString& Data, size_t Position, std::string_view HeaderBytes, const TRgbaImage& Picture) {
  // HeaderBytes may be a view into Data, as it is in ProcessBitmapFamily, so it is copied before
  // Data is resized.
  const std::string Header(HeaderBytes);
  const TBitmapHeader H = TBitmapHeader::Read(Header, 0);
  const bool Old = H.Version < 3;
  // Size, row length and depth come from the existing header, which is not rewritten here; the new
  // picture has to fit that geometry.
  std::string Packed = PackPalmPixels(Picture, H.Width, H.Height, H.RowBytes, H.PixelSize);
  std::string New;
  // On entry SizeDelta is the length of the old data without its size field, which is added below
  // for compressed bitmaps.
  size_t OldLength = static_cast<size_t>(std::max(SizeDelta, 0));
  if (H.Compressed) {
    const std::string Compressed = CompressBitmapRows(Packed, static_cast<TPalmCompression>(H.Method), H.RowBytes);
    if (Old) {
      // The 16-bit size field includes its own 2 bytes, so at most 65,533 compressed bytes fit.
      if (Compressed.size() + 2 > 0xFFFF) throw EAssertionFailed("Bitmap buffer failed", __FILE__, __LINE__);
      palmbytes::Append16(New, static_cast<uint16_t>(Compressed.size() + 2));
    } else {
      palmbytes::Append32(New, static_cast<uint32_t>(Compressed.size() + 4));
    }
    New += Compressed;
    OldLength += Old ? 2 : 4;
  } else {
    New = std::move(Packed);
  }
  if (OldLength == 0 || New.empty()) throw EAssertionFailed("Bitmap buffer failed", __FILE__, __LINE__);
  // Depths of the first versions start on 4-byte boundaries.
  if (Old) {
    // Old and new lengths are both rounded: 103 old bytes count as 104, and 90 new ones are filled
    // up to 92, a change of -12.
    OldLength = (OldLength + 3) & ~size_t(3);
    New.resize((New.size() + 3) & ~size_t(3), '\0');
  }
  if (Position > Data.size()) throw palmbytes::TOutOfRange{};
  // The rounded old length may reach past the end when the last bitmap was stored without padding.
  const size_t OldEnd = std::min(Position + OldLength, Data.size());
  std::string Rest = Data.substr(OldEnd);
  Data.resize(Position);
  Data += New;
  Data += Rest;
  SizeDelta = static_cast<int32_t>(New.size()) - static_cast<int32_t>(OldLength);
}

}  // namespace ql
