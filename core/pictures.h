// Pictures as projects carry them: one graphic (bitmap, icon, JPEG, GIF or PNG) with its stored
// form, the signature tests that tell what a stream holds, and the Windows resource forms of
// bitmaps, icons and cursors. Graphics keep their own file bytes unchanged and are decoded with
// libpng, giflib, libjpeg and our own BMP/ICO reader; every load checks that the bytes decode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/ql_string.h"

namespace ql {

class TStream;
class TMemoryStream;

// Malformed or truncated picture bytes, and stored forms of unknown graphic classes.
QL_EXCEPTION_CLASS(EInvalidGraphic, Exception);

// Decoded pixels, rows top-down, each pixel 0xAARRGGBB.
struct TRgbaImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;
};

// A 24-bit Windows bitmap file of the pixels (alpha dropped).
std::string EncodeBitmapFile(const TRgbaImage& Image);

// One graphic in its own file format. Loading reads from the stream's position: to the end of
// the stream, except PNG, which stops after its IEND chunk. A failed load leaves it unchanged.
class TGraphic {
 public:
  virtual ~TGraphic() = default;
  // The class name that stored forms carry ("TBitmap", "TIcon", "TJPEGImage", "TGIFImage",
  // "TPNGObject").
  virtual const char* ClassName() const = 0;
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const std::filesystem::path& FileName);
  void SaveToFile(const std::filesystem::path& FileName) const;

  bool Empty() const { return FData.empty(); }
  virtual int32_t GetWidth() const { return FWidth; }
  virtual int32_t GetHeight() const { return FHeight; }
  // The graphic's own file bytes.
  const AnsiString& GetData() const { return FData; }
  // Decodes the pixels; EInvalidGraphic for bytes that do not decode.
  TRgbaImage Decode() const;

 protected:
  // Number of bytes from the stream's position that belong to the graphic.
  virtual int64_t DataLength(TStream& Stream);
  virtual TRgbaImage DecodeData(std::string_view Data) const = 0;
  template <class T>
  std::unique_ptr<TGraphic> CloneAs() const { return std::make_unique<T>(static_cast<const T&>(*this)); }

  AnsiString FData;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
};

class TBitmap : public TGraphic {
 public:
  const char* ClassName() const override { return "TBitmap"; }
  std::unique_ptr<TGraphic> Clone() const override { return CloneAs<TBitmap>(); }

 protected:
  TRgbaImage DecodeData(std::string_view Data) const override;
};

class TIcon : public TGraphic {
 public:
  const char* ClassName() const override { return "TIcon"; }
  std::unique_ptr<TGraphic> Clone() const override { return CloneAs<TIcon>(); }
  // The size asked for; 0 means the size of the icon's first image.
  void SetSize(int32_t Width, int32_t Height) { FRequestedWidth = Width; FRequestedHeight = Height; }
  int32_t GetWidth() const override { return FRequestedWidth > 0 ? FRequestedWidth : FWidth; }
  int32_t GetHeight() const override { return FRequestedHeight > 0 ? FRequestedHeight : FHeight; }

 protected:
  TRgbaImage DecodeData(std::string_view Data) const override;

 private:
  int32_t FRequestedWidth = 0;
  int32_t FRequestedHeight = 0;
};

class TJPEGImage : public TGraphic {
 public:
  const char* ClassName() const override { return "TJPEGImage"; }
  std::unique_ptr<TGraphic> Clone() const override { return CloneAs<TJPEGImage>(); }

 protected:
  TRgbaImage DecodeData(std::string_view Data) const override;
};

class TGIFImage : public TGraphic {
 public:
  const char* ClassName() const override { return "TGIFImage"; }
  std::unique_ptr<TGraphic> Clone() const override { return CloneAs<TGIFImage>(); }

 protected:
  TRgbaImage DecodeData(std::string_view Data) const override;
};

class TPNGObject : public TGraphic {
 public:
  const char* ClassName() const override { return "TPNGObject"; }
  std::unique_ptr<TGraphic> Clone() const override { return CloneAs<TPNGObject>(); }

 protected:
  int64_t DataLength(TStream& Stream) override;
  TRgbaImage DecodeData(std::string_view Data) const override;
};

// Signature tests: each reads from the start of the stream and leaves it at position 0, also
// when reading fails (the error then passes on).
bool HasSignature(TStream& Stream, std::string_view Signature, int64_t Skip);
bool IsBitmapStream(TStream& Stream);  // "BM" at 0
bool IsGifStream(TStream& Stream);     // "GIF" at 0
bool IsPngStream(TStream& Stream);     // "PNG" after 1 byte
bool IsJpegStream(TStream& Stream);    // "JFIF" after 6 bytes (other JPEG files are not recognised)
bool IsIconStream(TStream& Stream);    // first byte 0
// Bitmap, GIF, PNG or JPEG; icons are not included.
bool IsPictureStream(TStream& Stream);
// Raises EFOpenError when the file cannot be opened.
bool IsPictureFile(const std::filesystem::path& FileName);

// A picture holding at most one graphic; setting a graphic stores a copy.
class TQlPicture {
 public:
  TQlPicture() = default;
  TQlPicture(const TQlPicture& Source) { Assign(Source); }
  TQlPicture& operator=(const TQlPicture& Source) { Assign(Source); return *this; }
  ~TQlPicture() = default;

  TGraphic* GetGraphic() const { return FGraphic.get(); }
  void SetGraphic(const TGraphic* Graphic);
  void Assign(const TQlPicture& Source) { SetGraphic(Source.GetGraphic()); }
  void Clear() { FGraphic.reset(); }

  // Picks the graphic class by signature (bitmap, GIF, PNG, JFIF JPEG, icon) and loads from
  // position 0; false, with the picture unchanged, when nothing matches or loading fails.
  bool TryLoadFromStream(TStream& Stream);
  bool TryLoadFromFile(const std::filesystem::path& FileName);
  // As TryLoadFromFile, but an unrecognised or broken file raises EInvalidGraphic.
  void LoadFromFile(const std::filesystem::path& FileName);
  // Writes the graphic's own file bytes; nothing without a graphic.
  void SaveToFile(const std::filesystem::path& FileName) const;

  // The stored form: class-name length byte, class name, a 32-bit size for bitmaps, JPEG and
  // GIF, then the graphic's file bytes.
  void ReadData(TStream& Stream);
  void WriteData(TStream& Stream) const;
  AnsiString GetStoredForm() const;
  // Three-way ordinal comparison of the stored forms.
  int Compare(const TQlPicture& Other) const;

  // Windows resource forms; the loaders read the stream's bytes and raise on malformed input.
  void LoadBitmapResource(TMemoryStream& Stream);
  void SaveBitmapResource(TStream& Stream) const;
  void LoadIconResource(TMemoryStream& Stream);
  void SaveIconResource(TStream& Stream) const;
  void LoadCursorResource(TMemoryStream& Stream, int& HotSpotX, int& HotSpotY);
  void SaveCursorResource(TStream& Stream, int HotSpotX, int HotSpotY) const;

 private:
  std::unique_ptr<TGraphic> FGraphic;
};

// The graphic's own file bytes; empty when HasNoGraphic.
AnsiString GetPictureGraphicData(const TQlPicture* Picture);
// No picture, no graphic, or a graphic that reports itself empty.
bool HasNoGraphic(const TQlPicture* Picture);

}  // namespace ql
