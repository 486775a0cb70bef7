// Palm fonts, screen and palette, and the 2-bit RGX pictures of AppForge projects.
#include <gtest/gtest.h>

#include <string>

#include "core/streams.h"
#include "core/tests/test_file_bytes.h"
#include "forms/forms_registration.h"
#include "forms/palm_fonts.h"
#include "forms/picture_formats.h"

namespace ql {
namespace {

class PalmFonts : public ::testing::Test {
 protected:
  void TearDown() override { ResetPalmFonts(); }
};

TEST_F(PalmFonts, SubstitutesWithoutThePalmFonts) {
  InitializePalmFonts([](const WideString&) { return false; });
  EXPECT_FALSE(PalmFontsInstalled());
  struct TRow {
    const char* Name;
    TPRCFonts Font;
    const char16_t* Face;
    int Size;
    bool Bold;
  } Rows[] = {
      {"Standard", pfStandard, u"Arial", 8, false}, {"Bold", pfBold, u"Arial", 8, true},
      {"Large", pfLarge, u"Arial", 11, false},      {"Symbol", pfSymbol, u"", 8, false},
      {"Led", pfLED, u"", 8, false},                {"Bold12", pfBold12, u"", 11, true},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TFontData Font;
    Font.Name = u"Tahoma";
    Font.Size = 30;
    Font.Style.Include(fsItalic);
    AssignPalmFont(Row.Font, Font);
    EXPECT_EQ(Font.Name, Row.Face);
    EXPECT_EQ(Font.Size, Row.Size);
    EXPECT_EQ(Font.Style.Contains(fsBold), Row.Bold);
    EXPECT_FALSE(Font.Style.Contains(fsItalic));
  }
  EXPECT_EQ(CreatePalmBoldFont()->Style.Contains(fsBold), true);
}

TEST_F(PalmFonts, InstalledFontsSetOnlyTheFace) {
  struct TRow {
    const char* Name;
    const char16_t* Installed;  // the one font file present
    bool Found;
    const char16_t* LedFace;
  } Rows[] = {
      {"Plain", u"PalmText9.fon", true, u"PalmLED"},
      {"NPrefixed", u"NPalmText9.fon", true, u"NPalmLED"},
      {"Neither", u"Other.fon", false, u""},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    InitializePalmFonts([&](const WideString& File) { return File == Row.Installed; });
    EXPECT_EQ(PalmFontsInstalled(), Row.Found);
    TFontData Font;
    Font.Size = 30;
    AssignPalmFont(pfLED, Font);
    EXPECT_EQ(Font.Name, Row.LedFace);
    EXPECT_EQ(Font.Size, Row.Found ? 30 : 8);
  }
}

TEST(PalmScreen, ScalePaletteAndFrameColour) {
  EXPECT_EQ(PalmScreenScale(), 1);
  EXPECT_EQ(PalmFrameColor(), RGB(51, 51, 153));
  EXPECT_EQ(PalmColorTable()[0], 0xFFFFFFu);
  EXPECT_EQ(ColorToPalmIndex(256, RGB(255, 255, 255)), 0);
  EXPECT_EQ(ColorToPalmIndex(256, RGB(250, 250, 250)), 0);
  EXPECT_EQ(ColorToPalmIndex(256, RGB(51, 51, 153)), 88);
  EXPECT_EQ(ColorToPalmIndex(256, RGB(0, 0, 0)), 230);  // the first black
  EXPECT_EQ(ColorToPalmIndex(2, RGB(0, 0, 0)), 1);      // nearest of the first two
  EXPECT_EQ(ColorToPalmIndex(0, RGB(0, 0, 0)), -1);
  EXPECT_EQ(ColorToPalmIndex(1000, RGB(0, 0, 0)), 230);
}

TEST(PalmScreen, HeaderFlags) {
  auto Header = [](uint32_t Attributes, uint32_t Help) {
    std::string H(60, '\0');
    for (int I = 0; I < 4; ++I) {
      H[8 + I] = static_cast<char>(Attributes >> (8 * I));
      H[56 + I] = static_cast<char>(Help >> (8 * I));
    }
    return H;
  };
  EXPECT_EQ(GetPalmHeaderFlags(Header(0x10, 0x20000)), 0u);
  EXPECT_EQ(GetPalmHeaderFlags(Header(0x20, 0xFFFF)), 0x20u);
  EXPECT_EQ(GetPalmHeaderFlags(Header(0x21, 0x10000)), 0x1020u);
  EXPECT_EQ(GetPalmHeaderFlags(Header(0x20, 0x10000).substr(0, 59)), 0u);
}

// A 128-byte header: encoding, bits per pixel, width and height.
std::string RgxHeader(uint8_t Encoding, uint8_t Bits, uint16_t Width, uint16_t Height) {
  std::string H(128, '\0');
  H[0] = 10;
  H[2] = static_cast<char>(Encoding);
  H[3] = static_cast<char>(Bits);
  H[8] = static_cast<char>((Width - 1) & 0xFF);
  H[9] = static_cast<char>((Width - 1) >> 8);
  H[10] = static_cast<char>((Height - 1) & 0xFF);
  H[11] = static_cast<char>((Height - 1) >> 8);
  return H;
}

constexpr uint32_t W = 0xFFFFFFFF, L = 0xFFAAAAAA, D = 0xFF555555, K = 0xFF000000;

TEST(RgxImage, DecodesRawAndRunLengthRows) {
  struct TRow {
    const char* Name;
    std::string File;
    int Width, Height;
    std::vector<uint32_t> Pixels;
  } Rows[] = {
      // Two bytes for five pixels: the second byte's last three pixels are dropped.
      {"RawFivePixels", RgxHeader(0, 2, 5, 1) + "\x1B\xC0", 5, 1, {W, L, D, K, K}},
      {"RunOfThree", RgxHeader(1, 2, 12, 1) + "\xC3\x1B", 12, 1, {W, L, D, K, W, L, D, K, W, L, D, K}},
      // A run does not continue into the next row; a byte below 0xC0 is four pixels.
      {"RunsEndWithTheirRow", RgxHeader(1, 2, 4, 2) + "\xC5\xFF\x1B", 4, 2, {K, K, K, K, W, L, D, K}},
      {"TrailingBytesKept", RgxHeader(0, 2, 4, 1) + "\xE4" + "after", 4, 1, {K, D, L, W}},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TMemoryStream In(Row.File);
    TRgxImage Image;
    Image.LoadFromStream(In);
    EXPECT_EQ(Image.GetWidth(), Row.Width);
    EXPECT_EQ(Image.GetHeight(), Row.Height);
    EXPECT_EQ(Image.Decode().Pixels, Row.Pixels);
    TMemoryStream Out;
    Image.SaveToStream(Out);
    EXPECT_EQ(Out.DataString(), Row.File);
  }
}

TEST(RgxImage, RefusesOtherDepthsAndShortFiles) {
  TRgxImage Image;
  TMemoryStream OneBit(RgxHeader(0, 1, 4, 1) + "\x00");
  try {
    Image.LoadFromStream(OneBit);
    FAIL() << "a 1-bit image loaded";
  } catch (const EInvalidGraphic& E) {
    EXPECT_STREQ(E.what(), "TRgxImage supports only 2-bit RGX images");
  }
  EXPECT_TRUE(Image.Empty());
  for (const std::string& Short : {RgxHeader(0, 2, 9, 1) + "\x00", RgxHeader(1, 2, 8, 1) + "\xC2", std::string(100, '\0')}) {
    TMemoryStream In(Short);
    EXPECT_THROW(Image.LoadFromStream(In), EReadError);
  }
  TMemoryStream Huge(RgxHeader(0, 2, 0xFFFF, 0xFFFF));
  EXPECT_THROW(Image.LoadFromStream(Huge), EInvalidGraphic);
}

TEST(RgxImage, FilesAreReadThroughThePictureFormatRegistry) {
  const auto Folder = testfiles::MakeTestFolder("ql_rgx_format");
  const std::string Bytes = RgxHeader(0, 2, 5, 1) + "\x1B\xC0";
  struct TRow {
    const char* Name;
    const char* File;
    bool Known;
  } const Rows[] = {{"upper-case extension", "a.RGX", true},
                    {"lower-case extension", "b.rgx", true},
                    {"other extension, no signature", "c.dat", false},
                    {"no extension", "d", false}};
  RegisterFormComponents();
  const TPictureFormat* Format = FindPictureFormatByClassName("TRgxImage");
  ASSERT_NE(Format, nullptr);
  EXPECT_EQ(Format->Extension, u"RGX");
  EXPECT_EQ(Format->Description, u"AppForge Image");
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    testfiles::WriteBytes(Folder / Row.File, Bytes);
    if (!Row.Known) {
      EXPECT_THROW(LoadRegisteredGraphic(Folder / Row.File), EInvalidGraphic);
      continue;
    }
    std::unique_ptr<TGraphic> Graphic = LoadRegisteredGraphic(Folder / Row.File);
    ASSERT_NE(Graphic, nullptr);
    EXPECT_STREQ(Graphic->ClassName(), "TRgxImage");
    EXPECT_EQ(Graphic->GetWidth(), 5);
    EXPECT_EQ(Graphic->GetData(), Bytes);
  }
  // A registered extension whose file is not of the format gives the reader's error.
  testfiles::WriteBytes(Folder / "e.rgx", RgxHeader(0, 1, 4, 1) + "\x00");
  EXPECT_THROW(LoadRegisteredGraphic(Folder / "e.rgx"), EInvalidGraphic);
  UnregisterFormComponents();
  EXPECT_EQ(FindPictureFormatByClassName("TRgxImage"), nullptr);
  EXPECT_THROW(LoadRegisteredGraphic(Folder / "a.RGX"), EInvalidGraphic);
  testfiles::RemoveTestFolder(Folder);
}

}  // namespace
}  // namespace ql
