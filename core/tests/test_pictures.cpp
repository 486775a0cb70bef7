/*
 * Loads small fixture pictures and byte strings patched in memory, and checks detection by
 * signature, decoding, the stored form, resource conversion and how bad data is refused. One table
 * of fixtures drives the load, round-trip and corruption tests, so a row added there runs through
 * those three. The program's operator new is replaced with a version that records the largest size
 * asked for in one atomic counter. The test of short data resets that counter just before each
 * load and reads it just after, so its own input has to be built before the reset.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "core/pictures.h"
#include "core/streams.h"

using namespace ql;

// The largest single request this program made of operator new since the last reset: lets a test
// see that a forged picture was refused before its pixel array was reserved.
static std::atomic<size_t> LargestRequest{0};

// Shared by the scalar and array forms. The size is recorded before malloc runs, so a request that
// then fails still counts.
static void* Allocate(size_t Size) {
  size_t Seen = LargestRequest.load(std::memory_order_relaxed);
  // A failed exchange puts the current value into Seen, so the loop tests again against what
  // another thread has just stored and stops once that is at least Size. Relaxed order is enough
  // because the counter guards no other data.
  while (Size > Seen && !LargestRequest.compare_exchange_weak(Seen, Size, std::memory_order_relaxed)) {
  }
  // operator new must return a non-null pointer even for size 0, while malloc(0) may return null,
  // so at least one byte is requested.
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
void* operator new(size_t Size) { return Allocate(Size); }
void* operator new[](size_t Size) { return Allocate(Size); }
// Memory from Allocate comes from malloc, so each replaced delete has to end in free; the two sets
// must be changed together.
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
// The compiler may call the sized forms instead of the plain ones, so they are replaced too; free
// does not need the size.
void operator delete(void* P, size_t) noexcept { std::free(P); }
void operator delete[](void* P, size_t) noexcept { std::free(P); }

namespace {

std::string Fixture(const char* Name) { return std::string(QL_TEST_DATA) + "/pictures/" + Name; }

// Binary mode keeps line-end bytes as they are. The stream is not checked: a file that cannot be
// opened gives an empty string, not an error.
AnsiString ReadFixture(const char* Name) {
  std::ifstream In(Fixture(Name), std::ios::binary);
  return AnsiString(std::istreambuf_iterator<char>(In), {});
}

// Decodes the whole picture on each call. Pixels lie row by row from the top: in the 4-wide icon,
// (1, 3) is index 3 * 4 + 1 = 13. at() throws beyond the array, but an X past the width lands in
// the next row.
uint32_t PixelAt(const TGraphic& G, int X, int Y) {
  const TRgbaImage Image = G.Decode();
  return Image.Pixels.at(static_cast<size_t>(Y * Image.Width + X));
}

struct FixtureRow {
  const char* File;
  const char* ClassName;
  int Width, Height;
  uint32_t TopLeft;  // 0xAARRGGBB
};

// Every fixture holds the same top-left pixel (red), except the JPEG's gradient.
const FixtureRow Fixtures[] = {
    {"tiny.png", "TPNGObject", 3, 2, 0xFFFF0000},
    {"tiny24.bmp", "TBitmap", 3, 2, 0xFFFF0000},
    {"tiny8.bmp", "TBitmap", 3, 2, 0xFFFF0000},
    {"tiny.gif", "TGIFImage", 3, 2, 0xFFFF0000},
    {"tiny8.ico", "TIcon", 4, 4, 0x00000000},  // left column masked out
    {"tiny.jpg", "TJPEGImage", 8, 8, 0},
};

}  // namespace

TEST(Pictures, FixturesLoadBySignatureAndDecode) {
  for (const auto& R : Fixtures) {
    TQlPicture Picture;
    ASSERT_TRUE(Picture.TryLoadFromFile(Fixture(R.File))) << R.File;
    const TGraphic* G = Picture.GetGraphic();
    EXPECT_STREQ(G->ClassName(), R.ClassName) << R.File;
    EXPECT_EQ(G->GetWidth(), R.Width) << R.File;
    EXPECT_EQ(G->GetHeight(), R.Height) << R.File;
    EXPECT_EQ(G->GetData(), ReadFixture(R.File)) << R.File << ": bytes are kept unchanged";
    // A TopLeft of 0 means the pixel is not compared, which holds for the icon and the JPEG rows.
    if (R.TopLeft) {
      EXPECT_EQ(PixelAt(*G, 0, 0), R.TopLeft) << R.File;
    }
  }
  TQlPicture Icon;
  ASSERT_TRUE(Icon.TryLoadFromFile(Fixture("tiny8.ico")));
  // Row 3 is the lowest of four and therefore the first one stored; a decoder that forgot to flip
  // the rows would return a pixel of the top row here.
  EXPECT_EQ(PixelAt(*Icon.GetGraphic(), 1, 3), 0xFF00FF00u) << "icon rows are stored bottom-up";
  TQlPicture Bmp;
  ASSERT_TRUE(Bmp.TryLoadFromFile(Fixture("tiny8.bmp")));
  EXPECT_EQ(PixelAt(*Bmp.GetGraphic(), 2, 1), 0xFF808080u);
}

TEST(Pictures, SignatureTests) {
  struct Row { const char* Name; AnsiString Bytes; bool Bitmap, Gif, Png, Jpeg, Icon, Picture; };
  // Strings with zero bytes inside pass their length, because a plain literal would end at the
  // first zero: the icon's four bytes would become an empty string.
  const Row Rows[] = {
      {"bmp", "BM....", true, false, false, false, false, true},
      {"gif", "GIF89a", false, true, false, false, false, true},
      {"png", "\x89PNG\r\n", false, false, true, false, false, true},
      {"jfif", AnsiString("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), false, false, false, true, false, true},
      {"icon_is_no_picture", AnsiString("\0\0\1\0", 4), false, false, false, false, true, false},
      {"signature_cut_short", "GI", false, false, false, false, false, false},
      {"empty", "", false, false, false, false, false, false},
  };
  for (const auto& R : Rows) {
    TMemoryStream S(R.Bytes);
    // Starting at 1 shows that the first test looks at the beginning of the stream and not at its
    // current position. For the empty row this position is already past the end.
    S.SetPosition(1);
    EXPECT_EQ(IsBitmapStream(S), R.Bitmap) << R.Name;
    EXPECT_EQ(IsGifStream(S), R.Gif) << R.Name;
    EXPECT_EQ(IsPngStream(S), R.Png) << R.Name;
    EXPECT_EQ(IsJpegStream(S), R.Jpeg) << R.Name;
    EXPECT_EQ(IsIconStream(S), R.Icon) << R.Name;
    EXPECT_EQ(IsPictureStream(S), R.Picture) << R.Name;
    EXPECT_EQ(S.GetPosition(), 0) << R.Name << ": every test leaves the stream at 0";
  }
}

// Loading by signature refuses this file, while the JPEG class reads it without asking for the
// signature.
TEST(Pictures, ExifJpegIsNotRecognisedButLoadsByClass) {
  EXPECT_FALSE(IsPictureFile(Fixture("exif.jpg")));
  TQlPicture Picture;
  EXPECT_FALSE(Picture.TryLoadFromFile(Fixture("exif.jpg")));
  EXPECT_EQ(Picture.GetGraphic(), nullptr);
  TJPEGImage Jpeg;
  TMemoryStream S(ReadFixture("exif.jpg"));
  Jpeg.LoadFromStream(S);
  EXPECT_EQ(Jpeg.GetWidth(), 8);
  // A missing file is an exception, not false; false is the answer for a file that opens but is
  // not recognised.
  EXPECT_THROW(IsPictureFile(Fixture("missing.png")), EFOpenError);
  EXPECT_THROW(Picture.TryLoadFromFile(Fixture("missing.png")), EFOpenError);
}

TEST(Pictures, StoredFormRoundTrips) {
  for (const auto& R : Fixtures) {
    TQlPicture Picture;
    ASSERT_TRUE(Picture.TryLoadFromFile(Fixture(R.File)));
    const AnsiString Stored = Picture.GetStoredForm();
    // The first byte is the length of the class name. The cast keeps a length above 127 from
    // turning negative where char is signed.
    const size_t NameLength = static_cast<uint8_t>(Stored[0]);
    EXPECT_EQ(Stored.substr(1, NameLength), R.ClassName);
    const bool Sized = std::string(R.ClassName) != "TPNGObject" && std::string(R.ClassName) != "TIcon";
    // Layout: length byte, class name, a four-byte size for some classes, then the file's bytes.
    // The GIF takes 1 + 9 + 4 = 14 bytes before its data, the PNG 1 + 10 = 11 because PNG and icon
    // carry no size.
    EXPECT_EQ(Stored.size(), 1 + NameLength + (Sized ? 4 : 0) + ReadFixture(R.File).size()) << R.File;
    TQlPicture Copy;
    TMemoryStream S(Stored);
    Copy.ReadData(S);
    EXPECT_EQ(Copy.Compare(Picture), 0) << R.File;
    EXPECT_EQ(S.Remaining(), 0) << R.File;
  }
}

TEST(Pictures, StoredFormOfPngHasNoSizeAndReadsCaseInsensitively) {
  TQlPicture Picture;
  ASSERT_TRUE(Picture.TryLoadFromFile(Fixture("tiny.png")));
  const AnsiString Stored = Picture.GetStoredForm();
  EXPECT_EQ(Stored.substr(0, 11), "\x0aTPNGObject");
  EXPECT_EQ(Stored.substr(11, 4), "\x89PNG");
  // The name differs from the class name only in case, and the picture data starts at 11, after
  // the length byte and ten letters. With no size stored, the reader must find the end itself and
  // leave the eight letters of "trailing".
  TMemoryStream S("\x0aTPngObject" + Stored.substr(11) + "trailing");
  TQlPicture Copy;
  Copy.ReadData(S);
  EXPECT_EQ(Copy.Compare(Picture), 0);
  EXPECT_EQ(S.Remaining(), 8) << "a PNG stops reading after IEND";
}

TEST(Pictures, StoredFormEdgeCases) {
  TQlPicture Picture;
  ASSERT_TRUE(Picture.TryLoadFromFile(Fixture("tiny.gif")));
  const AnsiString Before = Picture.GetStoredForm();

  // 1 length byte, 7 letters, 4 size bytes and "rest" make 16. Reading must stop at 1 + 7 + 4 = 12
  // and leave "rest" to whoever reads the stream next.
  TMemoryStream ZeroSize(AnsiString("\x07TBitmap\0\0\0\0rest", 16));
  Picture.ReadData(ZeroSize);
  EXPECT_EQ(Picture.GetStoredForm(), Before) << "size 0 leaves the picture unchanged";
  EXPECT_EQ(ZeroSize.GetPosition(), 12) << "and consumes only the name and the size";

  TMemoryStream Unknown("\x08TMetafile...");
  try {
    Picture.ReadData(Unknown);
    FAIL();
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(E.Message(), u"This graphic format is currently not supported");
  }
  // A size beyond the data and a cut class name are read errors, never reads past the end.
  TMemoryStream TooLong(AnsiString("\x07TBitmap\xff\x00\x00\x00", 12) + "BM");
  // The size says 255 bytes, but only the two letters "BM" follow.
  EXPECT_THROW(Picture.ReadData(TooLong), EReadError);
  TMemoryStream CutName("\x0aTPNG");
  // The length byte promises ten letters and four are there.
  EXPECT_THROW(Picture.ReadData(CutName), EReadError);
  // Neither the unknown class nor the two read errors may disturb the GIF loaded at the start.
  EXPECT_EQ(Picture.GetStoredForm(), Before);

  TQlPicture Empty;
  // Without a graphic the stored form has no bytes at all, not even a name length of 0.
  EXPECT_EQ(Empty.GetStoredForm(), "");
  EXPECT_TRUE(HasNoGraphic(&Empty));
  EXPECT_TRUE(HasNoGraphic(nullptr));
  // This returns the file's bytes alone, without the class name and size that the stored form puts
  // before them.
  EXPECT_EQ(GetPictureGraphicData(&Picture), ReadFixture("tiny.gif"));
}

TEST(Pictures, CompareOrdersByStoredForm) {
  TQlPicture A, B, Empty;
  ASSERT_TRUE(A.TryLoadFromFile(Fixture("tiny.png")));
  ASSERT_TRUE(B.TryLoadFromFile(Fixture("tiny.png")));
  EXPECT_EQ(A.Compare(B), 0);
  EXPECT_EQ(Empty.Compare(A), -1);
  EXPECT_EQ(A.Compare(Empty), 1);
  TQlPicture Copy(A);
  EXPECT_NE(Copy.GetGraphic(), A.GetGraphic()) << "a picture stores a copy of the graphic";
  EXPECT_EQ(Copy.Compare(A), 0);
}

TEST(Pictures, FirstByteZeroLoadsAsIcon) {
  TMemoryStream S(ReadFixture("tiny8.ico"));
  // The icon has no picture signature, yet loading from the stream accepts it. The check leaves
  // the stream at 0, so the load below starts at the first byte.
  EXPECT_FALSE(IsPictureStream(S));
  TQlPicture Picture;
  ASSERT_TRUE(Picture.TryLoadFromStream(S));
  EXPECT_STREQ(Picture.GetGraphic()->ClassName(), "TIcon");
}

// Every truncation and every single corrupted byte of every fixture either loads or fails with an
// exception; nothing crashes or reads outside the data (run under the sanitizers).
TEST(Pictures, TruncatedAndCorruptBytesFailCleanly) {
  for (const auto& R : Fixtures) {
    const AnsiString Whole = ReadFixture(R.File);
    TQlPicture Picture;
    ASSERT_TRUE(Picture.TryLoadFromFile(Fixture(R.File)));
    const AnsiString Before = Picture.GetStoredForm();
    int Refused = 0;
    for (size_t Cut = 0; Cut < Whole.size(); ++Cut) {
      TMemoryStream S(Whole.substr(0, Cut));
      // A refused cut must leave the picture as it was. A cut that loads replaces it, so the whole
      // file is loaded again to restore the state that Before describes.
      if (!Picture.TryLoadFromStream(S)) ++Refused;
      else Picture.TryLoadFromFile(Fixture(R.File));
    }
    EXPECT_GT(Refused, static_cast<int>(Whole.size()) / 2) << R.File;
    EXPECT_EQ(Picture.GetStoredForm(), Before) << R.File;
    for (size_t Pos = 0; Pos < Whole.size(); ++Pos) {
      for (char Value : {'\0', '\xff'}) {
        AnsiString Bytes = Whole;
        Bytes[Pos] = Value;
        TMemoryStream S(Bytes);
        TQlPicture P;
        // Either result is fine here, but an exception would end the test, since this call stands
        // outside the try block.
        P.TryLoadFromStream(S);
        // The stored class name sends the bytes straight to the PNG reader, so it also meets data
        // of the other formats that the signature check would have sent elsewhere.
        TMemoryStream Stored("\x0aTPNGObject" + Bytes);
        try {
          P.ReadData(Stored);
        } catch (const Exception&) {
        }
      }
    }
  }
  // A clear message for a cut picture.
  TPNGObject Png;
  // The signature takes 8 bytes and the header chunk 25, so a cut at 40 falls 7 bytes into the
  // next chunk, inside its length and type.
  TMemoryStream Cut(ReadFixture("tiny.png").substr(0, 40));
  try {
    Png.LoadFromStream(Cut);
    FAIL();
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(E.Message(), u"Invalid PNG picture: data truncated");
  }
}

TEST(Pictures, ForgedDimensionsAreRefusedBeforeAllocation) {
  AnsiString Bmp = ReadFixture("tiny24.bmp");
  const int32_t Huge = 100000;
  // Offsets 18 and 22 hold width and height, behind the 14-byte file header and the info header's
  // own size field. 100000 x 100000 is 10,000,000,000 pixels, which does not even fit in 32 bits.
  // The copy assumes a little-endian machine, as the format stores numbers that way.
  std::memcpy(&Bmp[18], &Huge, 4);
  std::memcpy(&Bmp[22], &Huge, 4);
  TBitmap Bitmap;
  TMemoryStream S(Bmp);
  try {
    Bitmap.LoadFromStream(S);
    FAIL();
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(E.Message(), u"Invalid bitmap picture: picture dimensions too large");
  }
  EXPECT_TRUE(Bitmap.Empty());
}

// Headers that claim the largest allowed picture over a few bytes of pixels: refused as truncated
// without reserving the pixel array (32 Mpixels, 128 MB).
TEST(Pictures, ShortDataIsRefusedBeforeThePixelsAreReserved) {
  struct Row {
    const char* Name;
    uint16_t Bpp;
    uint32_t Compression;
  };
  const Row Rows[] = {{"24-bit", 24, 0}, {"8-bit palette", 8, 0}, {"1-bit", 1, 0}, {"run-length 8", 8, 1},
                      {"run-length 4", 4, 2}};
  for (const Row& R : Rows) {
    AnsiString Bmp = ReadFixture("tiny8.bmp");
    // File header, info header and 256 colours of four bytes make 1078 bytes, so the fixture's own
    // pixels are cut off. The minimum keeps resize from padding a shorter file.
    Bmp.resize(std::min<size_t>(Bmp.size(), 14 + 40 + 1024));
    const int32_t Width = 8192, Height = 4096;
    std::memcpy(&Bmp[18], &Width, 4);
    std::memcpy(&Bmp[22], &Height, 4);
    std::memcpy(&Bmp[28], &R.Bpp, 2);
    std::memcpy(&Bmp[30], &R.Compression, 4);
    // 0 colours used means the full palette for the bit depth.
    const uint32_t NoColorsUsed = 0;
    std::memcpy(&Bmp[46], &NoColorsUsed, 4);
    // Far too little in each format: one bit per pixel would need 1024 bytes a row for 4096 rows,
    // and as run-length pairs the 1000 bytes are 500 runs of one pixel.
    Bmp += AnsiString(1000, '\x01');
    TBitmap Bitmap;
    TMemoryStream S(Bmp);
    // Reset only after the input is built, so that the test's own strings do not count.
    LargestRequest = 0;
    try {
      Bitmap.LoadFromStream(S);
      ADD_FAILURE() << R.Name << ": loaded";
    } catch (const EInvalidGraphic& E) {
      EXPECT_EQ(E.Message(), u"Invalid bitmap picture: data truncated") << R.Name;
    }
    EXPECT_LT(LargestRequest.load(), size_t(1) << 20) << R.Name << ": the pixel array was reserved";
  }
  // A PNG whose header claims the largest allowed picture over a few hundred bytes.
  AnsiString Png = ReadFixture("tiny.png");
  const unsigned char Size[8] = {0, 0, 0x20, 0, 0, 0, 0x10, 0};  // 8192 x 4096, big-endian
  std::memcpy(&Png[16], Size, 8);
  // A PNG checksum covers the chunk type and data: 4 + 13 = 17 bytes from offset 12. It is made
  // anew so that the header stays valid and the size claim itself is put to the test.
  const uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(&Png[12]), 17);
  // The checksum follows at 12 + 17 = 29, highest byte first: shifts of 24, 16, 8 and 0.
  for (int I = 0; I < 4; ++I) Png[29 + I] = static_cast<char>(Crc >> (24 - 8 * I));
  TPNGObject Forged;
  TMemoryStream PngStream(Png);
  LargestRequest = 0;
  try {
    Forged.LoadFromStream(PngStream);
    ADD_FAILURE() << "PNG: loaded";
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(E.Message(), u"Invalid PNG picture: data truncated");
  }
  EXPECT_LT(LargestRequest.load(), size_t(1) << 20) << "PNG: the pixel array was reserved";

  // A small run-length picture may still leave its pixels to the end-of-picture code.
  AnsiString Blank = ReadFixture("tiny8.bmp").substr(0, 14 + 40 + 1024);
  const uint32_t Rle8 = 1;
  std::memcpy(&Blank[30], &Rle8, 4);
  const uint32_t NoColorsUsed = 0;
  std::memcpy(&Blank[46], &NoColorsUsed, 4);
  // The pair 0, 1 ends a run-length picture. The header still says 3 x 2, so six pixels are left
  // without data and the load must accept that.
  Blank += AnsiString("\0\x01", 2);
  TBitmap Bitmap;
  TMemoryStream S(Blank);
  EXPECT_NO_THROW(Bitmap.LoadFromStream(S));
}

TEST(Pictures, BitmapResourceRoundTrip) {
  // An 8-bit resource: the fixed data offset 54 points into the colour table; the pixels still
  // come from behind it.
  const AnsiString File = ReadFixture("tiny8.bmp");
  // A bitmap resource is the file without its 14-byte file header.
  TMemoryStream Resource(File.substr(14));
  TQlPicture Picture;
  Picture.LoadBitmapResource(Resource);
  ASSERT_NE(Picture.GetGraphic(), nullptr);
  EXPECT_EQ(PixelAt(*Picture.GetGraphic(), 1, 0), 0xFF00FF00u);
  const AnsiString Built = Picture.GetGraphic()->GetData();
  EXPECT_EQ(Built.substr(0, 2), "BM");
  // 0x36 is 54, the 14 + 40 bytes of the two headers without the colour table.
  EXPECT_EQ(Built.substr(10, 4), AnsiString("\x36\0\0\0", 4));
  EXPECT_EQ(Built.substr(2, 4), File.substr(14 + 20, 4)) << "file size field = the header's image size";
  TMemoryStream Out;
  Picture.SaveBitmapResource(Out);
  EXPECT_EQ(Out.DataString(), File.substr(14));

  // One byte less than the 40-byte info header.
  TMemoryStream Short(AnsiString(39, '\0'));
  EXPECT_THROW(Picture.LoadBitmapResource(Short), EReadError);
}

TEST(Pictures, IconAndCursorResourceRoundTrip) {
  // Skips the 6-byte icon header and its single 16-byte entry, leaving the image as a resource
  // holds it.
  const AnsiString Image = ReadFixture("tiny8.ico").substr(22);
  TMemoryStream Resource(Image);
  TQlPicture Picture;
  Picture.LoadIconResource(Resource);
  const AnsiString Built = Picture.GetGraphic()->GetData();
  EXPECT_EQ(Built.substr(0, 6), AnsiString("\0\0\1\0\1\0", 6));
  EXPECT_EQ(static_cast<uint8_t>(Built[6]), 4);
  EXPECT_EQ(static_cast<uint8_t>(Built[7]), 4) << "height is half the DIB's";
  // The bytes 0 and 1 read as a little-endian number give 256.
  EXPECT_EQ(Built.substr(8, 2), AnsiString("\0\1", 2)) << "8 bits per pixel: 256 colours";
  uint32_t Size, Offset;
  // The entry starts at 6 and keeps the image's size 8 bytes in and its offset 12 bytes in, at 14
  // and 18.
  std::memcpy(&Size, &Built[14], 4);
  std::memcpy(&Offset, &Built[18], 4);
  EXPECT_EQ(Size, Image.size());
  EXPECT_EQ(Offset, 22u);
  TMemoryStream Out;
  Picture.SaveIconResource(Out);
  EXPECT_EQ(Out.DataString(), Image);

  // A cursor resource puts the hot spot, two 16-bit numbers, before the image.
  TMemoryStream Cursor(AnsiString("\x03\0\x05\0", 4) + Image);
  int X = 0, Y = 0;
  TQlPicture CursorPicture;
  CursorPicture.LoadCursorResource(Cursor, X, Y);
  EXPECT_EQ(X, 3);
  EXPECT_EQ(Y, 5);
  TMemoryStream CursorOut;
  // The hot spot goes back in through the arguments, so a caller has to keep the X and Y it got
  // from loading.
  CursorPicture.SaveCursorResource(CursorOut, X, Y);
  EXPECT_EQ(CursorOut.DataString(), Cursor.DataString());

  TQlPicture Png;
  ASSERT_TRUE(Png.TryLoadFromFile(Fixture("tiny.png")));
  TMemoryStream Nothing;
  EXPECT_THROW(Png.SaveIconResource(Nothing), EInvalidGraphic);
  // The refusal must come before the first byte is written.
  EXPECT_EQ(Nothing.GetSize(), 0);
}
