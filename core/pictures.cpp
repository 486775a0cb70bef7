/*
 * Decodes BMP, icon, PNG, JPEG and GIF bytes into 32-bit ARGB pixel arrays, and moves pictures
 * between files, resources and a stored form that names its class. A graphic keeps the encoded
 * bytes it was loaded from; loading decodes them once to reject bad data and learn the size, and
 * Decode repeats that work on request. Bad input ends in EInvalidGraphic through Fail, and the
 * decoders check the claimed size before they reserve pixels. Files and streams are matched to a
 * class by signature, the stored form by its class name. TQlPicture builds a new graphic aside and
 * replaces its own after the load has succeeded.
 */
#include "core/pictures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

#include <gif_lib.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "core/comparisons.h"
#include "core/core_strings.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/streams.h"

namespace ql {

namespace {

// Pictures in projects are small; anything above this many pixels is refused before any
// allocation, so a forged header cannot make us reserve gigabytes.
constexpr int64_t MaxPixels = int64_t(1) << 25;
// Run-length pictures up to this many pixels may be any size on disk (a blank one is a few bytes).
constexpr uint64_t RleFreePixels = uint64_t(1) << 20;

// Being noreturn lets a caller leave variables unset on the failing branch, as DecodeDib does with
// Width, Height and Bpp for an unknown header size.
[[noreturn]] void Fail(const char* Kind, WideStringView Reason) {
  throw EInvalidGraphic(Format(res::SInvalidPicture, {AsciiToWide(Kind), Reason}));
}

[[noreturn]] void Fail(const char* Kind, const char* Reason) { Fail(Kind, AsciiToWide(Reason)); }

// Both sides are bounded before they are multiplied, so the product stays within 2^50 and cannot
// overflow. The limit itself passes: 8192 x 4096 is exactly 2^25 pixels.
void CheckDimensions(const char* Kind, int64_t Width, int64_t Height) {
  if (Width <= 0 || Height <= 0) Fail(Kind, "invalid dimensions");
  if (Width > MaxPixels || Height > MaxPixels || Width * Height > MaxPixels) Fail(Kind, res::SPictureTooLarge);
}

// Bounds-checked little-endian reads from a byte block.
class TBytes {
 public:
  // Keeps pointers into Data and Kind and copies neither, so both must outlive the reader.
  TBytes(std::string_view Data, const char* Kind)
      : FData(reinterpret_cast<const uint8_t*>(Data.data())), FSize(Data.size()), FKind(Kind) {}
  size_t Size() const { return FSize; }
  // Makes no check of its own; the caller must have covered the range with Need first.
  const uint8_t* At(size_t Offset) const { return FData + Offset; }
  // Subtracts instead of adding Offset and Count, so a huge count from a header cannot wrap round.
  // Offset is tested first, which keeps FSize - Offset from going below zero. With 10 bytes,
  // offset 8 and count 2 pass, count 3 does not.
  bool Has(uint64_t Offset, uint64_t Count) const { return Offset <= FSize && Count <= FSize - Offset; }
  void Need(uint64_t Offset, uint64_t Count) const {
    if (!Has(Offset, Count)) Fail(FKind, res::SPictureTruncated);
  }
  uint8_t U8(size_t Offset) const { Need(Offset, 1); return FData[Offset]; }
  uint16_t U16(size_t Offset) const { Need(Offset, 2); return static_cast<uint16_t>(FData[Offset] | (FData[Offset + 1] << 8)); }
  uint32_t U32(size_t Offset) const {
    Need(Offset, 4);
    return uint32_t(FData[Offset]) | (uint32_t(FData[Offset + 1]) << 8) | (uint32_t(FData[Offset + 2]) << 16) |
           (uint32_t(FData[Offset + 3]) << 24);
  }
  // Reads the same four bytes as two's complement; DecodeDib relies on this to see a negative
  // height.
  int32_t I32(size_t Offset) const { return static_cast<int32_t>(U32(Offset)); }
  const char* Kind() const { return FKind; }

 private:
  const uint8_t* FData;
  size_t FSize;
  const char* FKind;
};

// The parts are not masked, so each must be at most 255 or it spills into its neighbour.
constexpr uint32_t Argb(uint32_t A, uint32_t R, uint32_t G, uint32_t B) { return (A << 24) | (R << 16) | (G << 8) | B; }

// ---- BMP and the DIBs inside icons ---------------------------------------------------------

struct TChannel {
  // Zero means that the channel is absent, and Get then returns its Missing value.
  uint32_t Mask = 0;
  // Position of the mask's lowest set bit.
  int Shift = 0;
  // Length of the run of set bits that starts at Shift.
  int Bits = 0;
  // Finds the channel's place in the pixel: 0x03E0 gives Shift 5 and Bits 5. A zero mask must
  // return early, because the search for its lowest set bit would find none and not end.
  void Set(uint32_t M) {
    Mask = M;
    Shift = 0;
    Bits = 0;
    if (M == 0) return;
    while (((M >> Shift) & 1) == 0) ++Shift;
    while (Shift + Bits < 32 && ((M >> (Shift + Bits)) & 1)) ++Bits;
  }
  // Scales the channel to 0..255. Narrow channels are stretched so that their maximum becomes 255:
  // a 5-bit 16 gives 16 * 255 / 31 = 131, and 31 gives 255. Channels of eight bits or more keep
  // their top eight bits, so a 10-bit 1023 becomes 1023 >> 2 = 255.
  uint32_t Get(uint32_t Pixel, uint32_t Missing) const {
    if (Mask == 0) return Missing;
    const uint32_t V = (Pixel & Mask) >> Shift;
    if (Bits >= 8) return V >> (Bits - 8);
    return V * 255 / ((1u << Bits) - 1);
  }
};

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Decodes the DIB whose header starts at Header. PixelOffset is the file's data offset (0: none);
// it is used only when it points past the colour table, so bitmaps built from resources with the
// fixed offset 54 still find their pixels after the palette. In icons the height covers the
// colour bitmap and the AND mask.
TRgbaImage DecodeDib(const TBytes& B, size_t Header, uint64_t PixelOffset, bool Icon) {
  const char* Kind = B.Kind();
  const uint32_t HeaderSize = B.U32(Header);
  int64_t Width, Height;
  uint16_t Bpp;
  uint32_t Compression = BI_RGB, ColorsUsed = 0;
  bool Core = false;
  TChannel R, G, Bl, A;
  bool HasAlphaMask = false;
  // The 12-byte header has 16-bit dimensions and no compression field, and its colour table uses
  // three bytes an entry instead of four.
  if (HeaderSize == 12) {
    B.Need(Header, 12);
    Width = B.U16(Header + 4);
    // The sign is kept, so this header too can ask for top-down rows with a negative height.
    Height = static_cast<int16_t>(B.U16(Header + 6));
    Bpp = B.U16(Header + 10);
    Core = true;
  } else if (HeaderSize >= 40 && HeaderSize <= 124) {
    B.Need(Header, HeaderSize);
    Width = B.I32(Header + 4);
    Height = B.I32(Header + 8);
    Bpp = B.U16(Header + 14);
    Compression = B.U32(Header + 16);
    ColorsUsed = B.U32(Header + 32);
  } else {
    Fail(Kind, "unsupported header");
  }
  // Pos moves forward past the header, the masks and the colour table in turn, and ends at the
  // pixel data.
  uint64_t Pos = Header + HeaderSize;
  if (Compression == BI_BITFIELDS || Compression == BI_ALPHABITFIELDS) {
    if (Bpp != 16 && Bpp != 32) Fail(Kind, "unsupported compression");
    // The masks start 40 bytes into the header in either layout. After a 40-byte header they are
    // extra data that Pos must step over; a longer header already covers that place, so Pos stays.
    uint64_t MaskPos = Header + 40;
    const int MaskCount = Compression == BI_ALPHABITFIELDS ? 4 : 3;
    if (HeaderSize == 40) {
      B.Need(Pos, 4 * MaskCount);
      Pos += 4 * MaskCount;
    }
    R.Set(B.U32(MaskPos));
    G.Set(B.U32(MaskPos + 4));
    Bl.Set(B.U32(MaskPos + 8));
    // A header of 56 bytes or more has room for a fourth mask at offset 52. When that mask is zero
    // HasAlphaMask stays false and the pixels do not take their alpha from it.
    if (MaskCount == 4 || HeaderSize >= 56) {
      A.Set(B.U32(MaskPos + 12));
      HasAlphaMask = A.Mask != 0;
    }
  } else if (Compression == BI_RGB) {
    if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) Fail(Kind, "unsupported bit depth");
    // Without masks in the file, 16-bit pixels are read as 5-5-5: red in bits 10 to 14, green in 5
    // to 9, blue in 0 to 4.
    if (Bpp == 16) { R.Set(0x7C00); G.Set(0x03E0); Bl.Set(0x001F); }
    if (Bpp == 32) { R.Set(0xFF0000); G.Set(0xFF00); Bl.Set(0xFF); }
  } else if (!(Compression == BI_RLE8 && Bpp == 8) && !(Compression == BI_RLE4 && Bpp == 4)) {
    // Run-length data is accepted at its own depth, RLE8 with 8 bits and RLE4 with 4; other
    // pairings end here.
    Fail(Kind, "unsupported compression");
  }

  bool TopDown = false;
  if (Height < 0) {
    TopDown = true;
    // Height is 64 bits wide, so even the lowest 32-bit value can be negated; CheckDimensions then
    // refuses it as too large.
    Height = -Height;
  }
  if (Icon) {
    if (TopDown) Fail(Kind, "invalid dimensions");
    // The stored height counts the colour rows and the mask rows: 64 means a picture 32 rows high.
    // This has to come before the dimension check and the size computations below.
    Height /= 2;
  }
  CheckDimensions(Kind, Width, Height);

  // Colour table.
  std::vector<uint32_t> Palette;
  if (ColorsUsed > 65536) Fail(Kind, "invalid colour table");
  if (Bpp <= 8) {
    const uint32_t Full = 1u << Bpp;
    // A count of zero stands for the full table of the bit depth, 256 entries at 8 bits.
    const uint32_t Entries = ColorsUsed ? ColorsUsed : Full;
    const uint32_t EntrySize = Core ? 3 : 4;
    B.Need(Pos, uint64_t(Entries) * EntrySize);
    // Entries that no index can reach are not kept, yet Pos skips them too: an 8-bit picture with
    // 300 entries keeps 256 and moves on by 1200 bytes.
    Palette.resize(std::min(Entries, Full));
    for (size_t I = 0; I < Palette.size(); ++I) {
      const uint8_t* P = B.At(Pos + I * EntrySize);
      // The table stores blue, green, red. A fourth byte, where there is one, is ignored, and the
      // colour is made opaque.
      Palette[I] = Argb(255, P[2], P[1], P[0]);
    }
    Pos += uint64_t(Entries) * EntrySize;
  } else {
    // At these depths the pixels hold their colours themselves, so a colour table is checked for
    // length and stepped over.
    B.Need(Pos, uint64_t(ColorsUsed) * 4);
    Pos += uint64_t(ColorsUsed) * 4;
  }
  // With an 8-bit bitmap and a 40-byte header the table ends at 14 + 40 + 1024 = 1078, so a stated
  // offset of 54 is ignored. An offset at or past the end of the data is ignored as well.
  if (PixelOffset >= Pos && PixelOffset < B.Size()) Pos = PixelOffset;

  // The data must hold the pixels before the pixel array is reserved: a forged header on a few
  // bytes would otherwise cost the full allocation. An encoded run of two bytes paints at most
  // 255 pixels; large run-length pictures that leave most of their area to skips are refused.
  const uint64_t Stride = ((uint64_t(Width) * Bpp + 31) / 32) * 4;
  if (Compression == BI_RLE8 || Compression == BI_RLE4) {
    // The factor 128 is 255 pixels per two bytes, rounded up. A 2048 x 1024 picture has 2097152
    // pixels and so needs at least 16384 bytes of run data.
    if (uint64_t(Width * Height) > RleFreePixels && (B.Size() - Pos) * 128 < uint64_t(Width * Height))
      Fail(Kind, res::SPictureTruncated);
  } else {
    // Stride rounds a row up to four bytes: three 24-bit pixels are 72 bits, which gives 12 bytes.
    // This check covers the unchecked At calls in the row loop below.
    B.Need(Pos, Stride * Height);
  }

  TRgbaImage Image;
  Image.Width = static_cast<int32_t>(Width);
  Image.Height = static_cast<int32_t>(Height);
  // Zero is a fully transparent pixel, so whatever run-length data skips over stays transparent.
  Image.Pixels.assign(static_cast<size_t>(Width * Height), 0);
  // An index beyond the colour table paints opaque black instead of failing.
  auto PaletteColor = [&](uint32_t Index) { return Index < Palette.size() ? Palette[Index] : Argb(255, 0, 0, 0); };
  // Rows are stored bottom-up unless the height was negative: file row 0 then lands in output row
  // Height - 1.
  auto OutRow = [&](int64_t FileRow) { return TopDown ? FileRow : Height - 1 - FileRow; };
  bool AnyAlpha = false;

  if (Compression == BI_RLE8 || Compression == BI_RLE4) {
    if (TopDown) Fail(Kind, "invalid dimensions");
    int64_t X = 0, Y = 0;
    // X advances even when the pixel is clipped, so a run that passes the right edge loses its
    // tail and does not wrap into the next row.
    auto Put = [&](uint32_t Index) {
      if (X < Width && Y < Height) Image.Pixels[static_cast<size_t>(OutRow(Y) * Width + X)] = PaletteColor(Index);
      ++X;
    };
    for (;;) {
      // Data may stop without an end marker once Y has passed the last row; before that it counts
      // as truncated.
      if (!B.Has(Pos, 2)) {
        if (Y >= Height) break;
        Fail(Kind, res::SPictureTruncated);
      }
      const uint8_t First = B.U8(Pos), Second = B.U8(Pos + 1);
      Pos += 2;
      if (First > 0) {
        // In RLE4 the two halves of the byte take turns, high half first: a count of 5 with 0x12
        // paints 1, 2, 1, 2, 1.
        for (int I = 0; I < First; ++I)
          Put(Compression == BI_RLE8 ? Second : ((I & 1) ? (Second & 0x0F) : (Second >> 4)));
      } else if (Second == 0) {
        // The pair 0, 0 ends the row. Pixels not painted in it stay transparent.
        X = 0;
        ++Y;
      } else if (Second == 1) {
        break;
      } else if (Second == 2) {
        // The pair 0, 2 moves the position right and on by rows, using the next two bytes. U8
        // fails if they are absent.
        X += B.U8(Pos);
        Y += B.U8(Pos + 1);
        Pos += 2;
      } else {
        // A second byte of 3 or more is a count of literal pixels. RLE4 packs two into a byte, so
        // 5 pixels take 3 bytes.
        const uint64_t Bytes = Compression == BI_RLE8 ? Second : (Second + 1u) / 2;
        B.Need(Pos, Bytes);
        for (int I = 0; I < Second; ++I) {
          const uint8_t V = B.U8(Pos + (Compression == BI_RLE8 ? I : I / 2));
          Put(Compression == BI_RLE8 ? V : ((I & 1) ? (V & 0x0F) : (V >> 4)));
        }
        // Literal runs are padded to an even length, so 3 bytes move Pos by 4. Without the
        // rounding the next pair would be read from the padding.
        Pos += (Bytes + 1) & ~uint64_t(1);
      }
      // Y equal to Height is let through so that the end marker after the last row can still be
      // read; Put paints nothing there.
      if (Y > Height) break;
    }
    return Image;
  }

  for (int64_t Row = 0; Row < Height; ++Row) {
    const uint8_t* Src = B.At(static_cast<size_t>(Pos + Row * Stride));
    uint32_t* Dst = &Image.Pixels[static_cast<size_t>(OutRow(Row) * Width)];
    for (int64_t X = 0; X < Width; ++X) {
      switch (Bpp) {
        // The leftmost pixel is the top bit: X = 10 reads byte 1, bit 7 - 2 = 5.
        case 1: Dst[X] = PaletteColor((Src[X >> 3] >> (7 - (X & 7))) & 1); break;
        case 4: Dst[X] = PaletteColor((X & 1) ? (Src[X >> 1] & 0x0F) : (Src[X >> 1] >> 4)); break;
        case 8: Dst[X] = PaletteColor(Src[X]); break;
        case 24: Dst[X] = Argb(255, Src[3 * X + 2], Src[3 * X + 1], Src[3 * X]); break;
        case 16:
        case 32: {
          const uint32_t Px = Bpp == 16 ? uint32_t(Src[2 * X] | (Src[2 * X + 1] << 8))
                                        : uint32_t(Src[4 * X] | (Src[4 * X + 1] << 8) | (Src[4 * X + 2] << 16) |
                                                   (uint32_t(Src[4 * X + 3]) << 24));
          uint32_t Alpha = 255;
          // A mask in the file decides the alpha. Failing that, an uncompressed 32-bit icon takes
          // it from the top byte, while a plain bitmap ignores that byte and stays opaque.
          if (HasAlphaMask) Alpha = A.Get(Px, 255);
          else if (Icon && Bpp == 32 && Compression == BI_RGB) Alpha = Px >> 24;
          if (Alpha != 0 && Alpha != 255) AnyAlpha = true;
          // In a 32-bit icon a fully opaque pixel also counts as real alpha. If the alpha is zero
          // throughout, AnyAlpha stays false and the AND mask decides what is transparent.
          if (Icon && Bpp == 32 && Alpha == 255) AnyAlpha = true;
          Dst[X] = Argb(Alpha, R.Get(Px, 0), G.Get(Px, 0), Bl.Get(Px, 0));
          break;
        }
        default: Fail(Kind, "unsupported bit depth");
      }
    }
  }
  if (Icon) {
    // The AND mask follows the colour bitmap; a 32-bit icon with real alpha may go without it.
    const uint64_t MaskPos = Pos + Stride * Height;
    // The mask has one bit per pixel and its own row padding: 48 pixels take 8 bytes.
    const uint64_t MaskStride = ((uint64_t(Width) + 31) / 32) * 4;
    const bool UseAlpha = Bpp == 32 && AnyAlpha;
    if (!UseAlpha) {
      B.Need(MaskPos, MaskStride * Height);
      for (int64_t Row = 0; Row < Height; ++Row) {
        const uint8_t* Src = B.At(static_cast<size_t>(MaskPos + Row * MaskStride));
        uint32_t* Dst = &Image.Pixels[static_cast<size_t>(OutRow(Row) * Width)];
        for (int64_t X = 0; X < Width; ++X) {
          const bool Transparent = (Src[X >> 3] >> (7 - (X & 7))) & 1;
          // A set bit clears the pixel, colour included. A clear bit forces it opaque, which
          // matters for 32-bit icons whose alpha was zero throughout.
          Dst[X] = Transparent ? 0 : (Dst[X] | 0xFF000000u);
        }
      }
    }
  }
  return Image;
}

// Declared ahead because an icon entry may hold a whole PNG.
TRgbaImage DecodePngBytes(std::string_view Data, const char* Kind);

// Checks that every directory entry lies inside the data but decodes the first one alone. The
// directory is a 6-byte header followed by 16-byte entries, with the data size at byte 8 of an
// entry and its offset at byte 12.
TRgbaImage DecodeIconBytes(std::string_view Data) {
  const char* Kind = "icon";
  TBytes B(Data, Kind);
  B.Need(0, 6);
  const uint16_t Type = B.U16(2);
  const uint16_t Count = B.U16(4);
  if (B.U16(0) != 0 || (Type != 1 && Type != 2) || Count == 0) Fail(Kind, "invalid icon directory");
  B.Need(6, uint64_t(Count) * 16);
  for (uint32_t I = 0; I < Count; ++I) B.Need(B.U32(6 + 16 * I + 12), B.U32(6 + 16 * I + 8));
  const uint32_t Size = B.U32(6 + 8), Offset = B.U32(6 + 12);
  // The loop above has already checked this entry, so Offset is within Data and substr cannot
  // throw.
  const std::string_view Image = Data.substr(Offset, Size);
  static const char PngSignature[] = "\x89PNG\r\n\x1a\n";
  if (Image.size() >= 8 && std::memcmp(Image.data(), PngSignature, 8) == 0) return DecodePngBytes(Image, Kind);
  // An icon's DIB has no file header: it begins at offset 0, and the zero PixelOffset makes the
  // pixels follow the colour table.
  return DecodeDib(TBytes(Image, Kind), 0, 0, true);
}

// ---- PNG --------------------------------------------------------------------------------------

TRgbaImage DecodePngBytes(std::string_view Data, const char* Kind) {
  png_image Png;
  // libpng expects the structure zeroed and its version set before the read begins.
  std::memset(&Png, 0, sizeof(Png));
  Png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&Png, Data.data(), Data.size())) {
    // Fail does not return, so the message is copied and the libpng state freed before it is
    // called. The other failure paths keep the same order.
    const std::string Message = Png.message;
    png_image_free(&Png);
    Fail(Kind, Utf8ToWide(Message));
  }
  if (int64_t(Png.width) * int64_t(Png.height) > MaxPixels) {
    png_image_free(&Png);
    Fail(Kind, res::SPictureTooLarge);
  }
  // Deflate expands at most 1032 times and a row byte holds at most 8 pixels: more pixels than
  // that cannot come from these bytes, so the pixel array is not reserved for them.
  if (uint64_t(Png.width) * Png.height > uint64_t(Data.size()) * 1032 * 8) {
    png_image_free(&Png);
    Fail(Kind, res::SPictureTruncated);
  }
  Png.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
  TRgbaImage Image;
  Image.Width = static_cast<int32_t>(Png.width);
  Image.Height = static_cast<int32_t>(Png.height);
  Image.Pixels.resize(size_t(Png.width) * Png.height);
  // A row stride of 0 asks for tightly packed rows, which matches the layout of Pixels. No
  // background is needed because the output format keeps alpha.
  if (!png_image_finish_read(&Png, nullptr, Image.Pixels.data(), 0, nullptr)) {
    const std::string Message = Png.message;
    png_image_free(&Png);
    Fail(Kind, Utf8ToWide(Message));
  }
  png_image_free(&Png);
  return Image;
}

// ---- JPEG -------------------------------------------------------------------------------------

struct TJpegError {
  // Must stay the first member: libjpeg holds a pointer to it, which JpegErrorExit casts back to
  // the whole TJpegError.
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// libjpeg requires that its error handler does not return. The text is formatted into TJpegError
// first, and the jump then lands at the setjmp in RunJpeg, which copies it out.
extern "C" void JpegErrorExit(j_common_ptr Info) {
  auto* Error = reinterpret_cast<TJpegError*>(Info->err);
  Info->err->format_message(Info, Error->Message);
  std::longjmp(Error->Jump, 1);
}

// Replaces the default handler, so other warnings and trace messages are dropped and decoding goes
// on after them.
extern "C" void JpegEmitMessage(j_common_ptr Info, int Level) {
  // A premature end of the data is only a warning to libjpeg; a truncated picture is an error here.
  if (Level < 0 && Info->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(Info);
}

// Runs libjpeg; no C++ object with a destructor lives between setjmp and a longjmp.
bool RunJpeg(std::string_view Data, TRgbaImage* Image, char* Message) {
  jpeg_decompress_struct Info;
  TJpegError Error;
  // The handlers and the jump target are set before the first call that can raise an error,
  // creation of the decompressor included.
  Info.err = jpeg_std_error(&Error.Manager);
  Error.Manager.error_exit = JpegErrorExit;
  Error.Manager.emit_message = JpegEmitMessage;
  if (setjmp(Error.Jump)) {
    std::memcpy(Message, Error.Message, JMSG_LENGTH_MAX);
    jpeg_destroy_decompress(&Info);
    return false;
  }
  jpeg_create_decompress(&Info);
  jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(Data.data()), static_cast<unsigned long>(Data.size()));
  jpeg_read_header(&Info, TRUE);
  // Reports through Message instead of calling Fail, because a throw from here would skip
  // jpeg_destroy_decompress. The check sits between the header and the pixel array, whose size it
  // bounds.
  if (Info.image_width == 0 || Info.image_height == 0 ||
      int64_t(Info.image_width) * int64_t(Info.image_height) > MaxPixels) {
    std::snprintf(Message, JMSG_LENGTH_MAX, "%s", "picture dimensions too large");
    jpeg_destroy_decompress(&Info);
    return false;
  }
  // libjpeg turns YCCK into CMYK but does not turn CMYK into RGB, so those two are requested as
  // CMYK and converted in the loop below.
  const bool Cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
  Info.out_color_space = Cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&Info);
  Image->Width = static_cast<int32_t>(Info.output_width);
  Image->Height = static_cast<int32_t>(Info.output_height);
  Image->Pixels.resize(size_t(Info.output_width) * Info.output_height);
  const int Components = Info.output_components;
  // The row buffer comes from libjpeg's image pool, so destroying Info releases it on the error
  // path as well.
  JSAMPARRAY Row = (*Info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&Info), JPOOL_IMAGE,
                                              Info.output_width * Components, 1);
  while (Info.output_scanline < Info.output_height) {
    // Reading a line advances output_scanline, so the row number is taken beforehand.
    const JDIMENSION Y = Info.output_scanline;
    jpeg_read_scanlines(&Info, Row, 1);
    uint32_t* Dst = &Image->Pixels[size_t(Y) * Info.output_width];
    const JSAMPLE* Src = Row[0];
    for (JDIMENSION X = 0; X < Info.output_width; ++X) {
      if (Cmyk) {  // Adobe writes CMYK inverted
        const uint32_t C = Src[4 * X], M = Src[4 * X + 1], Ye = Src[4 * X + 2], K = Src[4 * X + 3];
        // In the inverted form 255 means no ink, so multiplying by K darkens the colour: C = 255
        // with K = 128 gives red 128.
        Dst[X] = Argb(255, C * K / 255, M * K / 255, Ye * K / 255);
      } else if (Components == 1) {
        Dst[X] = Argb(255, Src[X], Src[X], Src[X]);
      } else {
        Dst[X] = Argb(255, Src[3 * X], Src[3 * X + 1], Src[3 * X + 2]);
      }
    }
  }
  jpeg_finish_decompress(&Info);
  jpeg_destroy_decompress(&Info);
  return true;
}

TRgbaImage DecodeJpegBytes(std::string_view Data) {
  // Owned here, outside RunJpeg, so a longjmp does not pass over its destructor. If decoding
  // fails, the partly filled image is discarded as Fail throws.
  TRgbaImage Image;
  char Message[JMSG_LENGTH_MAX] = {0};
  if (!RunJpeg(Data, &Image, Message)) Fail("JPEG", Utf8ToWide(Message));
  return Image;
}

// ---- GIF --------------------------------------------------------------------------------------

struct TGifSource {
  const uint8_t* Data;
  size_t Size;
  // Stays at or below Size, so the subtraction in GifRead cannot wrap.
  size_t Position;
};

// Hands out what is left when less than Count remains; the short count tells giflib that the read
// failed.
extern "C" int GifRead(GifFileType* Gif, GifByteType* Buffer, int Count) {
  auto* Source = static_cast<TGifSource*>(Gif->UserData);
  const size_t N = std::min(static_cast<size_t>(Count < 0 ? 0 : Count), Source->Size - Source->Position);
  std::memcpy(Buffer, Source->Data + Source->Position, N);
  Source->Position += N;
  return static_cast<int>(N);
}

struct TGifCloser {
  void operator()(GifFileType* Gif) const {
    int Error;
    DGifCloseFile(Gif, &Error);
  }
};

// Decodes the first frame onto the logical screen; later frames are checked for structure only.
TRgbaImage DecodeGifBytes(std::string_view Data) {
  const char* Kind = "GIF";
  TGifSource Source{reinterpret_cast<const uint8_t*>(Data.data()), Data.size(), 0};
  int Error = 0;
  // Source is declared before Gif and so is destroyed after it, as giflib keeps a pointer to it
  // for reading.
  std::unique_ptr<GifFileType, TGifCloser> Gif(DGifOpen(&Source, GifRead, &Error));
  // GifErrorString returns null for codes it does not know, hence the fallback text here and in
  // GifFail.
  if (!Gif) Fail(Kind, GifErrorString(Error) ? GifErrorString(Error) : "cannot open");
  CheckDimensions(Kind, Gif->SWidth, Gif->SHeight);
  TRgbaImage Image;
  Image.Width = Gif->SWidth;
  Image.Height = Gif->SHeight;
  // The area that the first frame does not cover stays transparent.
  Image.Pixels.assign(size_t(Image.Width) * Image.Height, 0);
  auto GifFail = [&]() {
    const char* Text = GifErrorString(Gif->Error);
    Fail(Kind, Text ? Text : "decoding failed");
  };
  bool Decoded = false;
  // -1 matches no colour index, so without a transparent colour every pixel of the frame is
  // painted.
  int Transparent = -1;
  std::vector<GifPixelType> Line;
  for (;;) {
    GifRecordType Type;
    if (DGifGetRecordType(Gif.get(), &Type) == GIF_ERROR) {
      if (Decoded && Gif->Error == D_GIF_ERR_READ_FAILED) break;  // a missing trailer after the frame
      GifFail();
    }
    if (Type == TERMINATE_RECORD_TYPE) break;
    if (Type == EXTENSION_RECORD_TYPE) {
      int Code;
      GifByteType* Extension = nullptr;
      if (DGifGetExtension(Gif.get(), &Code, &Extension) == GIF_ERROR) GifFail();
      // Byte 0 is the block's length, bit 0 of byte 1 says whether there is a transparent colour,
      // and byte 4 is its index. Blocks after the first frame belong to later frames and are
      // passed over.
      if (Code == GRAPHICS_EXT_FUNC_CODE && Extension && Extension[0] >= 4 && !Decoded)
        Transparent = (Extension[1] & 1) ? Extension[4] : -1;
      // The remaining sub-blocks must be read to the end, or the next record type would be taken
      // from the middle of the extension.
      while (Extension)
        if (DGifGetExtensionNext(Gif.get(), &Extension) == GIF_ERROR) GifFail();
      continue;
    }
    if (Type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(Gif.get()) == GIF_ERROR) GifFail();
    const GifImageDesc& Desc = Gif->Image;
    if (Decoded) {
      int CodeSize;
      GifByteType* Block = nullptr;
      // Steps through the compressed blocks without unpacking them, which brings the stream to the
      // next record.
      if (DGifGetCode(Gif.get(), &CodeSize, &Block) == GIF_ERROR) GifFail();
      while (Block)
        if (DGifGetCodeNext(Gif.get(), &Block) == GIF_ERROR) GifFail();
      continue;
    }
    CheckDimensions(Kind, Desc.Width, Desc.Height);
    // A frame's own colour map takes precedence over the one for the whole screen.
    const ColorMapObject* Map = Desc.ColorMap ? Desc.ColorMap : Gif->SColorMap;
    if (!Map) Fail(Kind, "no colour map");
    Line.resize(static_cast<size_t>(Desc.Width));
    // Interlaced rows arrive in four passes. For 8 rows the order is 0, then 4, then 2 and 6, then
    // 1, 3, 5 and 7.
    static const int Start[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
    const int Passes = Desc.Interlace ? 4 : 1;
    for (int Pass = 0; Pass < Passes; ++Pass) {
      for (int Y = Desc.Interlace ? Start[Pass] : 0; Y < Desc.Height; Y += Desc.Interlace ? Step[Pass] : 1) {
        // The line is read before the check on OutY, since the decoder is sequential and a row
        // outside the screen still has to be consumed.
        if (DGifGetLine(Gif.get(), Line.data(), Desc.Width) == GIF_ERROR) GifFail();
        const int64_t OutY = int64_t(Desc.Top) + Y;
        if (OutY < 0 || OutY >= Image.Height) continue;
        for (int X = 0; X < Desc.Width; ++X) {
          const int64_t OutX = int64_t(Desc.Left) + X;
          if (OutX < 0 || OutX >= Image.Width || Line[X] == Transparent) continue;
          uint32_t Color = Argb(255, 0, 0, 0);
          if (Line[X] < Map->ColorCount) {
            const GifColorType& C = Map->Colors[Line[X]];
            Color = Argb(255, C.Red, C.Green, C.Blue);
          }
          Image.Pixels[size_t(OutY) * Image.Width + size_t(OutX)] = Color;
        }
      }
    }
    Decoded = true;
  }
  if (!Decoded) Fail(Kind, "no image");
  return Image;
}

// The icon test comes last because it looks at a single zero byte and would match a great deal of
// other data. Each test rewinds the stream, so a caller can load from its start.
std::unique_ptr<TGraphic> GraphicForStream(TStream& Stream) {
  if (IsBitmapStream(Stream)) return std::make_unique<TBitmap>();
  if (IsGifStream(Stream)) return std::make_unique<TGIFImage>();
  if (IsPngStream(Stream)) return std::make_unique<TPNGObject>();
  if (IsJpegStream(Stream)) return std::make_unique<TJPEGImage>();
  if (IsIconStream(Stream)) return std::make_unique<TIcon>();
  return nullptr;
}

// Folds ASCII letters alone, so the result does not depend on the locale.
bool EqualsNoCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
    if (Lower(A[I]) != Lower(B[I])) return false;
  }
  return true;
}

// The stored form carries a size for these classes only.
bool HasSizeField(const TGraphic& Graphic) {
  // ReadData and WriteData both ask this. A change for one class alters the stored form, and data
  // already written for that class would no longer be read correctly.
  return dynamic_cast<const TBitmap*>(&Graphic) || dynamic_cast<const TJPEGImage*>(&Graphic) ||
         dynamic_cast<const TGIFImage*>(&Graphic);
}

}  // namespace

// ---- TGraphic ---------------------------------------------------------------------------------

int64_t TGraphic::DataLength(TStream& Stream) { return Stream.Remaining(); }

// The fields change after DecodeData has succeeded, so bad data throws and leaves the graphic as
// it was, though the stream has moved on. The decoded pixels are dropped; the size and the encoded
// bytes remain.
void TGraphic::LoadFromStream(TStream& Stream) {
  AnsiString Bytes = Stream.ReadBytes(DataLength(Stream));
  const TRgbaImage Image = DecodeData(Bytes);
  FData = std::move(Bytes);
  FWidth = Image.Width;
  FHeight = Image.Height;
}

void TGraphic::SaveToStream(TStream& Stream) const { Stream.WriteBytes(FData); }

void TGraphic::LoadFromFile(const std::filesystem::path& FileName) {
  TFileStream File(FileName, TFileMode::fmOpenRead);
  LoadFromStream(File);
}

// Whole or not at all, as a memory stream's bytes.
void TGraphic::SaveToFile(const std::filesystem::path& FileName) const { WriteFileReplacing(FileName, FData); }

// Nothing is cached, so each call pays for a full decode.
TRgbaImage TGraphic::Decode() const { return DecodeData(FData); }

TRgbaImage TBitmap::DecodeData(std::string_view Data) const {
  TBytes B(Data, "bitmap");
  B.Need(0, 14);
  // The two characters can be indexed directly because Need has just checked for 14 bytes, the
  // length of the file header. The DIB follows at offset 14.
  if (Data[0] != 'B' || Data[1] != 'M') Fail("bitmap", "missing BM signature");
  return DecodeDib(B, 14, B.U32(10), false);
}

TRgbaImage TIcon::DecodeData(std::string_view Data) const { return DecodeIconBytes(Data); }
TRgbaImage TJPEGImage::DecodeData(std::string_view Data) const { return DecodeJpegBytes(Data); }
TRgbaImage TGIFImage::DecodeData(std::string_view Data) const { return DecodeGifBytes(Data); }
TRgbaImage TPNGObject::DecodeData(std::string_view Data) const { return DecodePngBytes(Data, "PNG"); }

// Walks the chunks up to and including IEND.
int64_t TPNGObject::DataLength(TStream& Stream) {
  // Measures the PNG without consuming it: the position is put back before returning, so the
  // caller can then read that many bytes. If the data is truncated this throws and the position
  // stays where the walk stopped.
  const int64_t Start = Stream.GetPosition();
  const int64_t Available = Stream.Remaining();
  int64_t Length = 8;
  auto Truncated = [] { Fail("PNG", res::SPictureTruncated); };
  if (Available < Length) Truncated();
  Stream.Seek(Length, TSeekOrigin::soCurrent);
  for (;;) {
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so even an empty one
    // such as IEND takes 12.
    if (Available - Length < 12) Truncated();
    uint8_t Head[8];
    Stream.ReadBuffer(Head, 8);
    const uint64_t ChunkSize = (uint64_t(Head[0]) << 24) | (uint64_t(Head[1]) << 16) | (uint64_t(Head[2]) << 8) | Head[3];
    // Compared with what remains, which the check above keeps from being negative, so Length
    // cannot grow beyond Available.
    if (ChunkSize > uint64_t(Available - Length - 12)) Truncated();
    Length += 12 + static_cast<int64_t>(ChunkSize);
    Stream.Seek(static_cast<int64_t>(ChunkSize) + 4, TSeekOrigin::soCurrent);
    if (std::memcmp(Head + 4, "IEND", 4) == 0) break;
  }
  Stream.SetPosition(Start);
  return Length;
}

// ---- Signature tests --------------------------------------------------------------------------

bool HasSignature(TStream& Stream, std::string_view Signature, int64_t Skip) {
  // Returns the stream to position 0, not to where it was, on every way out. Exceptions are
  // swallowed because one leaving a destructor would end the process.
  struct TRewind {
    TStream& S;
    ~TRewind() {
      try {
        S.SetPosition(0);
      } catch (...) {
      }
    }
  } Rewind{Stream};
  if (Skip < 0) return false;
  Stream.SetPosition(Skip);
  for (char Expected : Signature) {
    char C;
    if (Stream.Read(&C, 1) != 1 || C != Expected) return false;
  }
  return true;
}

bool IsBitmapStream(TStream& Stream) { return HasSignature(Stream, "BM", 0); }
bool IsGifStream(TStream& Stream) { return HasSignature(Stream, "GIF", 0); }
bool IsPngStream(TStream& Stream) { return HasSignature(Stream, "PNG", 1); }
bool IsJpegStream(TStream& Stream) { return HasSignature(Stream, "JFIF", 6); }
// The explicit length is needed: a view built from the literal alone would be empty, and an empty
// signature matches any stream.
bool IsIconStream(TStream& Stream) { return HasSignature(Stream, std::string_view("\0", 1), 0); }

// Leaves icons out, so a stream refused here may still be accepted by GraphicForStream.
bool IsPictureStream(TStream& Stream) {
  return IsBitmapStream(Stream) || IsGifStream(Stream) || IsPngStream(Stream) || IsJpegStream(Stream);
}

bool IsPictureFile(const std::filesystem::path& FileName) {
  TFileStream File(FileName, TFileMode::fmOpenRead);
  return IsPictureStream(File);
}

// ---- TQlPicture -------------------------------------------------------------------------------

void TQlPicture::SetGraphic(const TGraphic* Graphic) {
  // The picture owns a clone and the caller keeps its own object. Setting the graphic already held
  // does nothing; replacing it with its clone would destroy the object the caller's pointer refers
  // to.
  if (Graphic == FGraphic.get()) return;
  FGraphic = Graphic ? Graphic->Clone() : nullptr;
}

// Reads from the start of the stream, whatever its position. An unknown signature or a failed load
// gives false and keeps the old graphic; exceptions from the signature tests still reach the
// caller.
bool TQlPicture::TryLoadFromStream(TStream& Stream) {
  std::unique_ptr<TGraphic> Graphic = GraphicForStream(Stream);
  if (!Graphic) return false;
  try {
    Stream.SetPosition(0);
    Graphic->LoadFromStream(Stream);
  } catch (const std::exception&) {
    return false;
  }
  FGraphic = std::move(Graphic);
  return true;
}

bool TQlPicture::TryLoadFromFile(const std::filesystem::path& FileName) {
  // Opened outside the try block of TryLoadFromStream, so an exception from opening reaches the
  // caller instead of becoming false.
  TFileStream File(FileName, TFileMode::fmOpenRead);
  return TryLoadFromStream(File);
}

void TQlPicture::LoadFromFile(const std::filesystem::path& FileName) {
  TFileStream File(FileName, TFileMode::fmOpenRead);
  std::unique_ptr<TGraphic> Graphic = GraphicForStream(File);
  if (!Graphic) throw EInvalidGraphic(res::SUnknownPictureFormat);
  Graphic->LoadFromStream(File);
  FGraphic = std::move(Graphic);
}

void TQlPicture::SaveToFile(const std::filesystem::path& FileName) const {
  // Without a graphic no file is written and no error is raised.
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

// The stored form is a length byte, the class name, a 32-bit size for the classes in HasSizeField,
// and then the encoded bytes. The name is matched without regard to case.
void TQlPicture::ReadData(TStream& Stream) {
  const uint8_t NameLength = Stream.ReadByte();
  const AnsiString Name = Stream.ReadBytes(NameLength);
  std::unique_ptr<TGraphic> Graphic;
  if (EqualsNoCase(Name, "TBitmap")) Graphic = std::make_unique<TBitmap>();
  else if (EqualsNoCase(Name, "TIcon")) Graphic = std::make_unique<TIcon>();
  else if (EqualsNoCase(Name, "TJpegImage")) Graphic = std::make_unique<TJPEGImage>();
  else if (EqualsNoCase(Name, "TGifImage")) Graphic = std::make_unique<TGIFImage>();
  else if (EqualsNoCase(Name, "TPngObject")) Graphic = std::make_unique<TPNGObject>();
  else throw EInvalidGraphic(res::SGraphicFormatNotSupported);
  if (HasSizeField(*Graphic)) {
    const int32_t Size = Stream.ReadInt32();
    // A size below 1 leaves the present graphic in place and does not clear it.
    if (Size < 1) return;
    // The bytes get a stream of their own, so a load that takes all that remains stops at the end
    // of this picture and not at the end of the outer stream.
    TMemoryStream Data(Stream.ReadBytes(Size));
    Graphic->LoadFromStream(Data);
  } else {
    Graphic->LoadFromStream(Stream);
  }
  FGraphic = std::move(Graphic);
}

void TQlPicture::WriteData(TStream& Stream) const {
  // An empty picture writes nothing, not even a zero length byte. ReadData cannot detect that and
  // would take the next byte in the stream as a name length, so the caller has to know whether a
  // picture follows.
  if (!FGraphic) return;
  const std::string_view Name = FGraphic->ClassName();
  Stream.WriteByte(static_cast<uint8_t>(Name.size()));
  Stream.WriteBytes(Name);
  // Collected first because the size has to be written ahead of the bytes.
  TMemoryStream Scratch;
  FGraphic->SaveToStream(Scratch);
  if (HasSizeField(*FGraphic)) {
    QL_ASSERT(Scratch.GetSize() <= std::numeric_limits<int32_t>::max());
    Stream.WriteInt32(static_cast<int32_t>(Scratch.GetSize()));
  }
  Stream.WriteBytes(Scratch.DataString());
}

AnsiString TQlPicture::GetStoredForm() const {
  TMemoryStream Stream;
  WriteData(Stream);
  return Stream.DataString();
}

// Compares class names and encoded bytes, not pixels: the same image held as PNG and as BMP counts
// as different.
int TQlPicture::Compare(const TQlPicture& Other) const { return CompareStrings(GetStoredForm(), Other.GetStoredForm()); }

// A bitmap resource is a DIB without the 14-byte file header, so one is put in front and the
// result is loaded as an ordinary file.
void TQlPicture::LoadBitmapResource(TMemoryStream& Stream) {
  Stream.SetPosition(0);
  const AnsiString Header = Stream.ReadBytes(40);
  TBytes H(Header, "bitmap");
  TMemoryStream File;
  File.WriteBytes("BM");
  File.WriteUInt32(H.U32(20));  // the info header's image size, as the resource format has it
  File.WriteUInt16(0);
  File.WriteUInt16(0);
  // 14 + 40, right behind the info header. When a colour table follows, DecodeDib finds the pixels
  // after it.
  File.WriteUInt32(54);
  File.WriteBytes(Stream.DataString());
  File.SetPosition(0);
  TBitmap Bitmap;
  Bitmap.LoadFromStream(File);
  SetGraphic(&Bitmap);
}

// Drops the 14-byte file header that LoadBitmapResource adds; a graphic of another class is
// refused.
void TQlPicture::SaveBitmapResource(TStream& Stream) const {
  const auto* Bitmap = dynamic_cast<const TBitmap*>(FGraphic.get());
  if (!Bitmap || Bitmap->GetData().size() < 14) throw EInvalidGraphic(res::SGraphicFormatNotSupported);
  Stream.WriteBytes(std::string_view(Bitmap->GetData()).substr(14));
}

void TQlPicture::LoadIconResource(TMemoryStream& Stream) {
  // Works from the current position, not from 0, because LoadCursorResource has already taken the
  // hot spot off the front.
  const int64_t Start = Stream.GetPosition();
  const AnsiString Header = Stream.ReadBytes(40);
  Stream.SetPosition(Start);
  TBytes H(Header, "icon");
  const int32_t Width = H.I32(4), Height = H.I32(8);
  const uint16_t Bpp = H.U16(14);
  const uint16_t Colors = Bpp == 1 ? 2 : Bpp == 2 ? 4 : Bpp == 4 ? 16 : Bpp == 8 ? 256 : 0;
  const int64_t Size = Stream.Remaining();
  TMemoryStream File;
  File.WriteUInt16(0);
  File.WriteUInt16(1);
  File.WriteUInt16(1);
  // The resource's height covers the colour rows and the mask rows, so it is halved for the
  // directory. A width of 256 becomes 0 in the byte, which is how the icon format writes 256.
  const uint8_t EntryWidth = static_cast<uint8_t>(Width), EntryHeight = static_cast<uint8_t>(Height / 2);
  File.WriteByte(EntryWidth);
  File.WriteByte(EntryHeight);
  File.WriteUInt16(Colors);
  File.WriteUInt16(0);
  File.WriteUInt16(0);
  File.WriteUInt32(static_cast<uint32_t>(Size));
  // The image starts after the 6-byte header and the single 16-byte entry.
  File.WriteUInt32(22);
  File.WriteBytes(Stream.ReadBytes(Size));
  File.SetPosition(0);
  TIcon Icon;
  Icon.LoadFromStream(File);
  Icon.SetSize(EntryWidth, EntryHeight);
  SetGraphic(&Icon);
}

// Undoes LoadIconResource by cutting off the 22 bytes of directory that it puts in front.
void TQlPicture::SaveIconResource(TStream& Stream) const {
  const auto* Icon = dynamic_cast<const TIcon*>(FGraphic.get());
  if (!Icon || Icon->GetData().size() < 22) throw EInvalidGraphic(res::SGraphicFormatNotSupported);
  Stream.WriteBytes(std::string_view(Icon->GetData()).substr(22));
}

// A cursor resource is an icon resource with the hot spot ahead of it as two 16-bit values.
void TQlPicture::LoadCursorResource(TMemoryStream& Stream, int& HotSpotX, int& HotSpotY) {
  HotSpotX = Stream.ReadUInt16();
  HotSpotY = Stream.ReadUInt16();
  LoadIconResource(Stream);
}

void TQlPicture::SaveCursorResource(TStream& Stream, int HotSpotX, int HotSpotY) const {
  const auto* Icon = dynamic_cast<const TIcon*>(FGraphic.get());
  // Checked before the hot spot is written, so a refused graphic leaves nothing in the stream.
  if (!Icon || Icon->GetData().size() < 22) throw EInvalidGraphic(res::SGraphicFormatNotSupported);
  Stream.WriteUInt16(static_cast<uint16_t>(HotSpotX));
  Stream.WriteUInt16(static_cast<uint16_t>(HotSpotY));
  SaveIconResource(Stream);
}

// The tests run from the outside in, so a null picture or a picture without a graphic is not
// dereferenced.
bool HasNoGraphic(const TQlPicture* Picture) {
  return !Picture || !Picture->GetGraphic() || Picture->GetGraphic()->Empty();
}

AnsiString GetPictureGraphicData(const TQlPicture* Picture) {
  return HasNoGraphic(Picture) ? AnsiString() : Picture->GetGraphic()->GetData();
}

// Writes an uncompressed 24-bit bitmap. Alpha is dropped, so a transparent pixel comes out in its
// stored colour, which is black for one that is all zero.
std::string EncodeBitmapFile(const TRgbaImage& Image) {
  // Rows are padded to four bytes: a width of 3 takes 9 bytes and is stored as 12, so a 3 x 2
  // picture makes a file of 54 + 24 = 78 bytes.
  const size_t Row = (size_t(Image.Width) * 3 + 3) & ~size_t(3);
  const size_t Size = 54 + Row * size_t(Image.Height);
  std::string B;
  B.reserve(Size);
  const auto Le16 = [&](uint32_t V) { B += char(V & 0xFF); B += char((V >> 8) & 0xFF); };
  const auto Le32 = [&](uint32_t V) { Le16(V & 0xFFFF); Le16(V >> 16); };
  B += "BM";
  Le32(static_cast<uint32_t>(Size));
  Le32(0);
  Le32(54);
  Le32(40);
  Le32(static_cast<uint32_t>(Image.Width));
  Le32(static_cast<uint32_t>(Image.Height));
  Le16(1);
  Le16(24);
  Le32(0);
  Le32(static_cast<uint32_t>(Row * size_t(Image.Height)));
  Le32(2835);
  Le32(2835);
  Le32(0);
  Le32(0);
  // The height in the header is positive, which means bottom-up rows, so the last row goes first.
  for (int32_t Y = Image.Height - 1; Y >= 0; --Y) {
    const size_t Start = B.size();
    for (int32_t X = 0; X < Image.Width; ++X) {
      const uint32_t P = Image.Pixels[size_t(Y) * size_t(Image.Width) + size_t(X)];
      B += char(P & 0xFF);
      B += char((P >> 8) & 0xFF);
      B += char((P >> 16) & 0xFF);
    }
    // Fills the row with zeros up to its padded length, keeping the file in step with the sizes
    // already written to the header.
    B.resize(Start + Row, '\0');
  }
  return B;
}

}  // namespace ql
