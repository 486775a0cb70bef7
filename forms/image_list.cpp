/*
 * Turns a Windows image-list stream into separate pictures, and keeps a component's images as
 * named picture links. Decoding checks the header, reads the image bitmap and, if flagged, the
 * mask bitmap behind it, then cuts out one cell per image and composes it on a filled picture.
 * Sizes and offsets from the data are checked before they index pixels, and bad data raises
 * EInvalidGraphic. The component feeds the decoded pictures into links named "Items[n]", the same
 * names that loading from a project uses.
 */
#include "forms/image_list.h"

#include <algorithm>

#include "core/colors.h"
#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/streams.h"
#include "core/xml_tag.h"
#include "document/typed_links.h"
#include "forms/forms_strings.h"
#include "forms/vcl_property.h"

namespace ql {

namespace {

// Bounds each side of both the stored cells and the requested pictures, which also keeps the size
// products far from overflow.
constexpr int32_t MaxImageSide = 4096;
// All pictures of one list together; more is no real form's image list.
constexpr uint64_t MaxTotalPixels = uint64_t(64) << 20;
// The background value that means no colour: masked-out pixels then keep the caller's fill.
constexpr uint32_t ClrNone = 0xFFFFFFFF;
constexpr size_t HeaderSize = 28;  // the list's header before its bitmaps
constexpr uint16_t IlcMask = 0x0001;

[[noreturn]] void Invalid(const char* Why) { throw EInvalidGraphic(Format(res::SInvalidImageList, {AnsiString(Why)})); }

uint16_t U16(std::string_view D, size_t At) {
  // The position is compared first, because the subtraction is unsigned and would wrap for a
  // position behind the end.
  if (At > D.size() || D.size() - At < 2) Invalid("the data is cut short");
  return static_cast<uint16_t>(static_cast<uint8_t>(D[At]) | (static_cast<uint8_t>(D[At + 1]) << 8));
}
// Little-endian: the bytes 78 56 34 12 give 0x12345678.
uint32_t U32(std::string_view D, size_t At) { return U16(D, At) | (uint32_t{U16(D, At + 2)} << 16); }

// A COLORREF has red in its low byte, a pixel has blue there, so the two are swapped and the
// result made opaque: 0x0000FF becomes 0xFFFF0000.
uint32_t ArgbOf(uint32_t ColorRef) {
  return 0xFF000000u | ((ColorRef & 0xFF) << 16) | (ColorRef & 0xFF00) | ((ColorRef >> 16) & 0xFF);
}

struct TListBitmap {
  TRgbaImage Image;
  bool Alpha = false;  // a 32-bit bitmap: the fourth byte of a pixel is its alpha
};

// The bitmap file at Offset; Offset moves behind it.
TListBitmap ReadListBitmap(std::string_view Data, size_t& Offset) {
  // 54 bytes are the 14-byte file header and the 40-byte info header, so the header fields read
  // below exist.
  if (Offset > Data.size() || Data.size() - Offset < 54) Invalid("a bitmap is cut short");
  if (Data[Offset] != 'B' || Data[Offset + 1] != 'M') Invalid("a bitmap is missing");
  const uint32_t Size = U32(Data, Offset + 2);
  // The size comes from the data and moves Offset, so it must stay within what is left.
  if (Size < 54 || Size > Data.size() - Offset) Invalid("a bitmap's size is out of bounds");
  const std::string_view File = Data.substr(Offset, Size);
  TBitmap Bitmap;
  TMemoryStream Stream{AnsiString(File)};
  Bitmap.LoadFromStream(Stream);
  TListBitmap Result;
  Result.Image = Bitmap.Decode();
  // Our bitmap reader makes 32-bit pixels opaque; the list keeps their alpha.
  const uint32_t Bits = U32(File, 10);
  const int32_t Width = static_cast<int32_t>(U32(File, 18)), Height = static_cast<int32_t>(U32(File, 22));
  // Only uncompressed 32-bit pixels whose header agrees with the decoded size are read again;
  // other bitmaps keep Alpha false and their decoded pixels. A negative height means the rows are
  // stored top-down.
  if (U16(File, 28) == 32 && U32(File, 30) == 0 && Width == Result.Image.Width &&
      (Height == Result.Image.Height || Height == -Result.Image.Height)) {
    const uint64_t Stride = uint64_t(Width) * 4, Rows = static_cast<uint64_t>(Result.Image.Height);
    // The start of the pixels is checked before the subtraction, which would wrap otherwise; after
    // both tests every alpha byte read below lies in the file.
    if (Bits <= File.size() && Stride * Rows <= File.size() - Bits) {
      Result.Alpha = true;
      for (uint64_t Y = 0; Y < Rows; ++Y) {
        // A positive height stores the bottom row first: with 16 rows, picture row 0 is file row
        // 15.
        const uint64_t SourceRow = Height > 0 ? Rows - 1 - Y : Y;
        for (int32_t X = 0; X < Width; ++X) {
          const uint32_t A = static_cast<uint8_t>(File[Bits + SourceRow * Stride + uint64_t(X) * 4 + 3]);
          uint32_t& Pixel = Result.Image.Pixels[Y * uint64_t(Width) + X];
          Pixel = (Pixel & 0xFFFFFF) | (A << 24);
        }
      }
    }
  }
  Offset += Size;
  return Result;
}

// Mixes each colour channel by the alpha of Over and returns an opaque pixel; adding 127 rounds to
// the nearest value. Over 0x80FF0000 on white gives green (0 * 128 + 255 * 127 + 127) / 255 = 127,
// so 0xFFFF7F7F.
uint32_t Blend(uint32_t Over, uint32_t Under) {
  const uint32_t A = Over >> 24;
  uint32_t Result = 0xFF000000u;
  for (int Shift = 0; Shift < 24; Shift += 8) {
    const uint32_t O = (Over >> Shift) & 0xFF, U = (Under >> Shift) & 0xFF;
    Result |= ((O * A + U * (255 - A) + 127) / 255) << Shift;
  }
  return Result;
}

}  // namespace

bool IsImageListStream(std::string_view Data) {
  if (Data.size() < 8) return false;
  return Data.substr(0, 4) != Data.substr(4, 4) && Data[0] == 'I' && Data[1] == 'L';
}

std::vector<TRgbaImage> DecodeImageListStream(std::string_view Data, int32_t Width, int32_t Height, uint32_t Background) {
  if (!IsImageListStream(Data)) Invalid("no image list header");
  if (Data.size() < HeaderSize) Invalid("the header is cut short");
  const uint16_t Count = U16(Data, 4);
  const int32_t Cx = U16(Data, 10), Cy = U16(Data, 12);
  const uint32_t BackColor = U32(Data, 14);
  const uint16_t Flags = U16(Data, 18);
  // An empty list returns before the size checks, so its cell size does not matter.
  if (Count == 0) return {};
  if (Cx < 1 || Cy < 1 || Cx > MaxImageSide || Cy > MaxImageSide) Invalid("the image size is out of range");
  if (Width < 1 || Height < 1 || Width > MaxImageSide || Height > MaxImageSide) Invalid("the picture size is out of range");
  // Checked in 64 bits before anything is allocated: four pictures of 4096 x 4096 just fit, a
  // fifth raises.
  if (uint64_t(Width) * uint64_t(Height) * Count > MaxTotalPixels) Invalid("the images are too large");
  size_t Offset = HeaderSize;
  // The mask directly follows the images, so the two reads share Offset and must keep this order.
  const TListBitmap Images = ReadListBitmap(Data, Offset);
  TListBitmap Mask;
  if (Flags & IlcMask) Mask = ReadListBitmap(Data, Offset);
  // The images stand in rows of the bitmap's width (four to a row since the second generation of
  // the controls, all in one row before).
  const int32_t Columns = Images.Image.Width / Cx, Rows = Images.Image.Height / Cy;
  // Also guards the division by Columns below. At reads pixels without a check, so this test and
  // the one for the mask are what keep each cell inside its bitmap.
  if (Columns < 1 || int64_t{Columns} * Rows < Count) Invalid("the bitmap holds fewer images than the header counts");
  if ((Flags & IlcMask) && (Mask.Image.Width < Columns * Cx || Mask.Image.Height < Rows * Cy))
    Invalid("the mask is smaller than the images");
  const uint32_t Fill = ArgbOf(Background);
  std::vector<TRgbaImage> Result;
  Result.reserve(Count);
  for (int32_t I = 0; I < Count; ++I) {
    // In a 64 pixel wide bitmap of 16 x 16 cells there are 4 columns, so image 5 starts at 16, 16.
    const int32_t Left = (I % Columns) * Cx, Top = (I / Columns) * Cy;
    // Images are cropped, not scaled; a larger picture shows the fill to the right and below.
    const int32_t W = std::min(Cx, Width), H = std::min(Cy, Height);
    const auto At = [](const TRgbaImage& Image, int32_t X, int32_t Y) {
      return Image.Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Image.Width) + static_cast<size_t>(X)];
    };
    // A 32-bit image with any alpha in it is blended; otherwise the mask decides.
    bool Alpha = false;
    // The whole cell is searched, even what is cropped. Alpha that is zero throughout would make
    // the image invisible, so it counts as unused.
    for (int32_t Y = 0; Images.Alpha && !Alpha && Y < Cy; ++Y)
      for (int32_t X = 0; X < Cx && !Alpha; ++X) Alpha = (At(Images.Image, Left + X, Top + Y) >> 24) != 0;
    TRgbaImage Picture;
    Picture.Width = Width;
    Picture.Height = Height;
    Picture.Pixels.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), Fill);
    for (int32_t Y = 0; Y < H; ++Y) {
      for (int32_t X = 0; X < W; ++X) {
        const uint32_t Source = At(Images.Image, Left + X, Top + Y);
        uint32_t& Target = Picture.Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)];
        // With alpha the mask is ignored. Otherwise a black mask pixel, or no mask, shows the
        // image, and any other mask colour lets the background through.
        if (Alpha) Target = Blend(Source, Target);
        else if (!(Flags & IlcMask) || (At(Mask.Image, Left + X, Top + Y) & 0xFFFFFF) == 0) Target = Source | 0xFF000000u;
        else if (BackColor != ClrNone) Target = ArgbOf(BackColor);  // the list's own background
      }
    }
    Result.push_back(std::move(Picture));
  }
  return Result;
}

void TRadImageList::ReadBitmap(TVclProperty& Property) {
  if (IsImageListStream(Property.Data)) {
    // The pictures take the size of the component's properties, 16 x 16 by default, not the cell
    // size in the stream, so those properties must be set before this call.
    const std::vector<TRgbaImage> Images = DecodeImageListStream(Property.Data, GetImageWidth(), GetImageHeight(), clOlive);
    for (size_t I = 0; I < Images.size(); ++I) {
      TBitmap Bitmap;
      TMemoryStream Stream(EncodeBitmapFile(Images[I]));
      Bitmap.LoadFromStream(Stream);
      TQlPicture Picture;
      Picture.SetGraphic(&Bitmap);
      ImageByIndex(static_cast<int>(I))->SetNative(Picture);
    }
  }
  // Data that fails the header test is marked handled too; an exception from decoding leaves
  // before this line.
  Property.SetHandled();
}

TRadImageList::TRadImageList() {
  FImageWidth = AddIntegerProperty(u"ImageWidth", 16);
  FImageHeight = AddIntegerProperty(u"ImageHeight", 16);
}

void TRadImageList::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadComponent::WriteChildren(XmlFile);
  WriteLinkList(XmlFile, u"items", FImages);
}

void TRadImageList::ReadFromTag(const TQlXmlTag& Tag) {
  TRadComponent::ReadFromTag(Tag);
  FImages.clear();
  // With an "items" element present, "image" elements are not looked at.
  if (Tag.FindChild(u"items")) {
    ReadLinkList(Tag, u"items", [this](const WideString& Name) { return ImageByName(Name); });
    return;
  }
  // Older projects: one "image" element per image, its link in a "row" child.
  int Index = 0;
  for (int ChildIndex = 0; ChildIndex < Tag.GetChildCount(); ++ChildIndex) {
    const TQlXmlTag* Child = Tag.GetChild(ChildIndex);
    if ((Child->Kind != xkElement && Child->Kind != xkEmptyElement) || Child->Name() != u"image") continue;
    const TQlXmlTag* Row = Child->FindChild(u"row");
    if (!Row) continue;
    TPictureLink* Link = ImageByIndex(Index);
    Link->LoadFromTag(Row);
    // Named after loading, so that the link ends up with its indexed name. Index counts only
    // images with a "row", which keeps the names free of gaps.
    Link->SetName(Format(u"Items[%d]", {Index}));
    ++Index;
  }
}

WideString TRadImageList::GetDisplayName() const { return res::SImageList; }

TPictureLink* TRadImageList::GetImage(int Index) const {
  if (Index < 0 || Index >= GetImageCount()) throw EListError(res::SListIndexError);
  return FImages[static_cast<size_t>(Index)];
}

TPictureLink* TRadImageList::ImageByName(const WideString& Name) { return ListLinkByName(*this, FImages, Name); }

// A name lookup without a range check: an index beyond the list adds a link, where GetImage
// raises.
TPictureLink* TRadImageList::ImageByIndex(int Index) { return ImageByName(Format(u"Items[%d]", {Index})); }

}  // namespace ql
