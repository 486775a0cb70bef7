/*
 * Checks reading and rebuilding of Palm resource databases held in memory, some loaded from
 * fixture files and some assembled byte by byte. A pass object drives the work: it starts the
 * blocks, processes the resource types in table order and finishes the blocks, collecting reported
 * units and pictures on the way. With localizing on, a callback may change each unit, and the pass
 * returns a rebuilt database that is parsed or read by a second pass. Other tests call the bitmap
 * codecs, stream strings, sort key and overlay builders directly and compare exact bytes. The
 * external program palmtopnm is used when it can be started.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/code_pages.h"
#include "core/ql_string.h"
#include "core/str_utils.h"
#include "platform/process.h"
#include "targets/xml-source-device/palm_bitmap.h"
#include "targets/xml-source-device/palm_bytes.h"
#include "targets/xml-source-device/palm_overlay.h"
#include "targets/xml-source-device/palm_prc.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using palmbytes::Get16;
using palmbytes::Get32;

fs::path PalmData(const std::string& Name) { return fs::path(QL_TEST_DATA) / "palm" / Name; }

// Binary mode keeps the bytes unchanged on every platform. A file that can't be opened is reported
// as a non-fatal failure and yields an empty string, so the calling test goes on and may fail
// again further down.
std::string ReadFile(const fs::path& Name) {
  std::ifstream In(Name, std::ios::binary);
  EXPECT_TRUE(In.good()) << Name;
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

// Input for one resource. Type must be exactly four characters, because Database copies it into a
// ten-byte entry without checking its length.
struct TRes {
  std::string Type;
  std::string Data;
  uint16_t Id = 1000;
};

// A database around the given resources, in the given order, with no gap.
std::string Database(const std::vector<TRes>& Resources) {
  // The header is 78 bytes: name at 0, type and creator at 60, resource count at 76. All other
  // header bytes stay zero.
  std::string Out(78, '\0');
  Out.replace(0, 7, "TestApp");
  Out.replace(60, 8, "applTEST");
  palmbytes::Put16(Out, 76, static_cast<uint16_t>(Resources.size()));
  // Data starts right behind the entry table, where each entry takes ten bytes: type 4, id 2,
  // offset 4. With two resources the first offset is 78 + 20 = 98, and a first resource of 6 bytes
  // puts the second at 104.
  uint32_t Offset = 78 + 10 * static_cast<uint32_t>(Resources.size());
  for (const TRes& R : Resources) {
    Out += R.Type;
    palmbytes::Append16(Out, R.Id);
    palmbytes::Append32(Out, Offset);
    Offset += static_cast<uint32_t>(R.Data.size());
  }
  // The data must follow in the same order as the entries, since the offsets above were summed in
  // that order.
  for (const TRes& R : Resources) Out += R.Data;
  return Out;
}

// One reported unit with its texts turned into UTF-8 for plain comparisons. Unit is a copy of the
// whole record for the numeric fields such as Bounds and Value.
struct TUnitRecord {
  std::string Kind, Index, Text, ResName, Group, ParentText;
  TPRCResource Unit;
};

// Runs one pass over every localized type; Translate may change each unit on the way.
struct TPass {
  // Run only appends to Units and Pictures, so a second Run on the same object would add to the
  // results of the first. The tests take a new pass for each database.
  std::vector<TUnitRecord> Units;
  std::vector<TRgbaImage> Pictures;
  // Translate and Measure are optional and must be set before Run. Measure replaces the text width
  // calculation, which lets a test work with a fixed width for each character.
  std::function<void(TPRC&, TPRCResource&)> Translate;
  std::function<int32_t(std::string_view, int)> Measure;

  std::string Run(const std::string& Db, bool Localize) {
    TPRC Prc(1252, 1252);
    if (Measure) Prc.OnMeasureText = Measure;
    Prc.OnResourceItem = [&](TPRC& Sender, TPRCResource& U, bool) {
      // The record is taken before Translate runs, so Units holds the texts as read even in a
      // localizing pass. To see what was written, the result has to be read by another pass.
      TUnitRecord R{WideToUtf8(U.Kind), WideToUtf8(U.Index), WideToUtf8(U.Text), WideToUtf8(U.ResName),
                    WideToUtf8(U.Group), WideToUtf8(U.ParentText), U};
      // For the two bitmap kinds the text of a unit is a picture number in decimal. The image is
      // copied here, so it outlives the TPRC object that is local to Run.
      if (U.Kind == u"Tbmp" || U.Kind == u"tAIB") Pictures.push_back(*Sender.FindPicture(StrToInt(U.Text)));
      Units.push_back(R);
      if (Translate) Translate(Sender, U);
      return true;
    };
    Prc.StartBlocks();
    for (const TPalmResName& R : PalmResNames) Prc.ProcessResourceType(R.Code, Db, Localize);
    std::string Out;
    // A null output makes this a reading pass, and Run then returns an empty string.
    Prc.FinishBlocks(Db, Localize ? &Out : nullptr);
    return Out;
  }
  // Returns the first match in reporting order, or null. Several resources can hold the same kind
  // and index, in which case only the first is seen. The pointer refers into Units and becomes
  // invalid when that vector grows.
  const TUnitRecord* Find(const std::string& Kind, const std::string& Index) const {
    for (const auto& U : Units)
      if (U.Kind == Kind && U.Index == Index) return &U;
    return nullptr;
  }
};

// ---- PNM as palmtopnm writes it (P4, P5, P6) -----------------------------------------------

struct TPnm {
  // Kind is the digit of the magic number, '4' for bits, '5' for greys and '6' for RGB. MaxVal
  // keeps its default of 1 for P4, whose header has no such field.
  char Kind = 0;
  int Width = 0, Height = 0, MaxVal = 1;
  std::vector<int> Samples;  // one per pixel (P4, P5) or three (P6)
};

TPnm ReadPnm(const std::string& Bytes) {
  TPnm P;
  std::istringstream In(Bytes);
  std::string Magic;
  In >> Magic >> P.Width >> P.Height;
  P.Kind = Magic[1];
  if (P.Kind != '4') In >> P.MaxVal;
  // Exactly one whitespace byte separates the header from the raster. Skipping more would lose
  // pixel bytes that happen to look like whitespace.
  In.get();
  const std::string Rest((std::istreambuf_iterator<char>(In)), {});
  if (P.Kind == '4') {
    // P4 rows are padded to whole bytes with the leftmost pixel in the top bit. A width of 21
    // takes 3 bytes a row, and pixel 9 is found in byte 1 at bit 6.
    const size_t Row = (P.Width + 7) / 8;
    for (int y = 0; y < P.Height; ++y)
      for (int x = 0; x < P.Width; ++x) P.Samples.push_back((uint8_t(Rest[y * Row + x / 8]) >> (7 - x % 8)) & 1);
  } else {
    for (unsigned char C : Rest) P.Samples.push_back(C);
  }
  return P;
}

// The RGB a pixel of our decoding must have to match palmtopnm's. Grey depths are compared by
// index: palmtopnm shows 2- and 4-bit values as greys, we show the colour-table entries.
uint32_t ExpectedRgb(const TPnm& P, size_t Pixel) {
  // In P4 a set bit is black. In P5 the brightest sample stands for index 0: with MaxVal 3, sample
  // 3 gives entry 0 (white) and sample 0 gives entry 3.
  switch (P.Kind) {
    case '4': return P.Samples[Pixel] ? 0x000000 : 0xFFFFFF;
    case '5': return PalmColorTable()[P.MaxVal - P.Samples[Pixel]];
    default:
      return (uint32_t(P.Samples[3 * Pixel]) << 16) | (uint32_t(P.Samples[3 * Pixel + 1]) << 8) | P.Samples[3 * Pixel + 2];
  }
}

// Compares colour only and masks the alpha byte off. The size checks come first so that the pixel
// loop stays within the samples. A failing ASSERT leaves this helper but not the test that called
// it.
void ExpectSamePixels(const TRgbaImage& Image, const TPnm& P, const std::string& Name) {
  ASSERT_EQ(Image.Width, P.Width) << Name;
  ASSERT_EQ(Image.Height, P.Height) << Name;
  for (size_t i = 0; i < Image.Pixels.size(); ++i)
    ASSERT_EQ(Image.Pixels[i] & 0xFFFFFF, ExpectedRgb(P, i)) << Name << " pixel " << i;
}

// Base names of file pairs: the .palm file is the input and the .pnm file the expected picture.
// They also become test names, so they may hold only letters, digits and underscores.
const char* const BitmapFixtures[] = {
    "v0_1bit",          "v1_2bit",          "v1_4bit",          "v1_8bit",          "v2_1bit_scanline",
    "v2_1bit_rle",      "v2_1bit_packbits", "v2_8bit_scanline", "v2_8bit_rle",      "v2_8bit_packbits",
    "v2_4bit_rle",      "v3_1bit",          "v3_1bit_scanline", "v3_1bit_rle",      "v3_1bit_packbits",
    "v3_8bit",          "v3_8bit_scanline", "v3_8bit_rle",      "v3_8bit_packbits",
};

class PalmBitmapFixture : public ::testing::TestWithParam<const char*> {};

// Follows one bitmap through three stages: decoding the fixture, decoding our own re-encoding of
// it, and having palmtopnm decode that re-encoding. The same .pnm file is the reference for the
// first two.
TEST_P(PalmBitmapFixture, DecodesAsPalmtopnmAndRoundTrips) {
  const std::string Name = GetParam();
  const std::string Bitmap = ReadFile(PalmData(Name + ".palm"));
  const TPnm Expected = ReadPnm(ReadFile(PalmData(Name + ".pnm")));
  const std::string Db = Database({{"Tbmp", Bitmap}});

  TPass Read;
  Read.Run(Db, false);
  ASSERT_EQ(Read.Pictures.size(), 1u);
  ExpectSamePixels(Read.Pictures[0], Expected, Name);

  // Handing back a copy of the picture makes the writer encode it again in the same geometry and
  // compression; the result decodes to the same pixels.
  TPass Write;
  // AddPicture returns the number of the new picture, and storing it in the unit's text is what
  // hands the picture to the writer.
  Write.Translate = [](TPRC& Sender, TPRCResource& U) {
    U.Text = IntToWide(Sender.AddPicture(*Sender.FindPicture(StrToInt(U.Text))));
  };
  const std::string Rebuilt = Write.Run(Db, true);
  TPass Again;
  Again.Run(Rebuilt, false);
  ASSERT_EQ(Again.Pictures.size(), 1u);
  ExpectSamePixels(Again.Pictures[0], Expected, Name + " rebuilt");
  EXPECT_EQ(Again.Units[0].Index, Read.Units[0].Index);

  // palmtopnm reads what we wrote.
  TPalmDatabase Parsed;
  Parsed.Parse(Rebuilt);
  // The process id and the fixture name keep test processes running side by side from writing the
  // same file.
  const fs::path Out = fs::temp_directory_path() / ("ql_palm_" + std::to_string(::getpid()) + "_" + Name + ".palm");
  { std::ofstream(Out, std::ios::binary) << Parsed.Resources[0]; }
  TProcessOptions Options;
  Options.Program = "palmtopnm";
  Options.Arguments = {Out.string()};
  Options.Capture = true;
  const TProcessResult R = RunProcess(Options);
  // Removed before the skip and the assertions below, each of which can leave the test early.
  fs::remove(Out);
  // Without the program only this last comparison is lost, since the checks of our own decoding
  // have already run.
  if (R.StartError != 0) GTEST_SKIP() << "palmtopnm (Debian package netpbm) is not installed";
  ASSERT_EQ(R.ExitCode, 0) << R.ErrorOutput;
  ExpectSamePixels(Again.Pictures[0], ReadPnm(R.Output), Name + " by palmtopnm");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PalmBitmapFixture, ::testing::ValuesIn(BitmapFixtures),
                         [](const auto& Info) { return std::string(Info.param); });

// The sampled entries fit an order where green falls fastest, then blue in three steps, then red,
// by 0x33 each time. Index 88 is 4 * 18 + 2 * 6 + 4, giving red 33, blue 99 and green 33. Index
// 125 lies 17 into the second half of 108, which gives pure red.
TEST(PalmColorTable, EntriesAndNearestIndex) {
  const uint32_t* T = PalmColorTable();
  EXPECT_EQ(T[0], 0xFFFFFFu);
  EXPECT_EQ(T[1], 0xFFCCFFu);
  EXPECT_EQ(T[2], 0xFF99FFu);
  EXPECT_EQ(T[3], 0xFF66FFu);
  EXPECT_EQ(T[88], 0x333399u);
  EXPECT_EQ(T[125], 0xFF0000u);
  EXPECT_EQ(T[215], 0x111111u);
  EXPECT_EQ(T[229], 0x008080u);
  EXPECT_EQ(T[230], 0x000000u);
  EXPECT_EQ(T[255], 0x000000u);
  // The second argument limits the search to that many leading entries, as a bitmap of lower depth
  // needs. With 4 entries the choice is between FFFFFF, FFCCFF, FF99FF and FF66FF.
  EXPECT_EQ(PalmColorIndex(0x333399, 256), 88);
  EXPECT_EQ(PalmColorIndex(0xFF6600, 4), 3);   // nearest of the first four
  EXPECT_EQ(PalmColorIndex(0xFFFFFE, 4), 0);
}

// Pixels must be a whole number of rows, so its length is a multiple of RowBytes in each case
// below.
struct TCodecCase {
  const char* Name;
  std::string Pixels;
  size_t RowBytes;
};

class PalmCompression : public ::testing::TestWithParam<TCodecCase> {};

TEST_P(PalmCompression, EveryMethodRoundTrips) {
  const TCodecCase& C = GetParam();
  for (TPalmCompression M : {pcScanLine, pcRle, pcPackBits}) {
    const std::string Packed = CompressBitmapRows(C.Pixels, M, C.RowBytes);
    // Scan line decoding needs the row length because a row is stored as its difference from the
    // row above. The other two methods treat the pixels as one stream and need only the total
    // size.
    const std::string Back = M == pcScanLine ? DecodeScanLine(Packed, C.RowBytes, C.Pixels.size())
                             : M == pcRle    ? DecodeRle(Packed, C.Pixels.size())
                                             : DecodePackBits(Packed, C.Pixels.size());
    EXPECT_EQ(Back, C.Pixels) << C.Name << " method " << M;
  }
}

// The cases sit on the limits of the formats. A run of 300 doesn't fit the one-byte count of RLE,
// and 129 is the longest run a PackBits header can express, so runs of 128 and 129 lie at that
// edge. A zero row after data must be sent as a change, not taken for a repeated row.
INSTANTIATE_TEST_SUITE_P(
    Rows, PalmCompression,
    ::testing::Values(TCodecCase{"SingleByte", "\x5a", 1}, TCodecCase{"RunOf300", std::string(300, 'x'), 300},
                      TCodecCase{"RunOf128Then129", std::string(128, 'a') + std::string(129, 'b'), 257},
                      TCodecCase{"NoRuns", "abcdefghijklmnopqrstuvwxyz0123456789", 36},
                      TCodecCase{"RepeatedRows", std::string("abcdefghij") + "abcdefghij" + "abXdefghiY", 10},
                      TCodecCase{"ZeroRowAfterData", std::string("\x01\x02\x03", 3) + std::string(3, '\0'), 3}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PalmCompression, KnownEncodings) {
  // Scan line: the first row sends every byte, a repeated row only its flag bytes.
  EXPECT_EQ(CompressBitmapRows("ab" "ab", pcScanLine, 2), std::string("\xC0" "ab" "\x00", 4));
  // RLE is pairs of count and value with a count of at most 255, so 256 equal bytes become a pair
  // of 255 and a pair of 1.
  EXPECT_EQ(CompressBitmapRows(std::string(256, 'z'), pcRle, 256), std::string("\xFFz\x01z", 4));
  // Header FE is 254 and repeats the next byte 256 - 254 + 1 = 3 times. Header 00 announces a
  // single literal byte.
  EXPECT_EQ(CompressBitmapRows("aaab", pcPackBits, 4), std::string("\xFE" "a" "\x00" "b", 4));
  // A PackBits header with the top bit set repeats (256 - header) + 1 times.
  EXPECT_EQ(DecodePackBits("\x80q", 200), std::string(129, 'q') + std::string(71, '\0'));
  // Input that runs out leaves zeros.
  EXPECT_EQ(DecodeRle("\x03", 2), std::string(2, '\0'));
}

TEST(PalmBitmapFamily, DepthsSeparatorsAndPaddedOffsets) {
  TPass Pass;
  Pass.Run(Database({{"Tbmp", ReadFile(PalmData("family_1_8.palm"))}}), false);
  ASSERT_EQ(Pass.Units.size(), 2u);
  EXPECT_EQ(Pass.Units[0].Index, "1");
  EXPECT_EQ(Pass.Units[1].Index, "8");

  // A separator header (depth 255) in front: the family is read 16 bytes further on.
  std::string Separated(16, '\0');
  // Byte 8 of a bitmap header is the depth and byte 9 the version.
  Separated[8] = '\xFF';
  Separated[9] = 1;
  Separated += ReadFile(PalmData("v1_8bit.palm"));
  TPass Sep;
  Sep.Run(Database({{"Tbmp", Separated}}), false);
  ASSERT_EQ(Sep.Units.size(), 1u);
  EXPECT_EQ(Sep.Units[0].Index, "8");

  // A compressed version 1 bitmap whose translation compresses shorter: its size field plus
  // data stay a multiple of 4 and the next depth offset shrinks by the padded difference.
  const std::string Family = ReadFile(PalmData("family_compressed.palm"));
  const std::string Db = Database({{"Tbmp", Family}});
  TPass Blank;
  // Only the 1-bit picture is replaced. The 8-bit one is left alone so that it can serve as the
  // unchanged remainder in the checks below.
  Blank.Translate = [](TPRC& Sender, TPRCResource& U) {
    if (U.Index != u"1") return;
    TRgbaImage White = *Sender.FindPicture(StrToInt(U.Text));
    std::fill(White.Pixels.begin(), White.Pixels.end(), 0xFFFFFFFFu);
    U.Text = IntToWide(Sender.AddPicture(White));
  };
  TPalmDatabase Out;
  const std::string Rebuilt = Blank.Run(Db, true);
  Out.Parse(Rebuilt);
  const std::string_view Bmp = Out.Resources[0];
  // The header holds the distance to the next depth at byte 10, counted in units of four bytes.
  const size_t OldNext = Get16(Family, 10) * 4;
  const size_t NewNext = Get16(Bmp, 10) * 4;
  EXPECT_LT(NewNext, OldNext);
  EXPECT_EQ((Get16(Bmp, 16)) % 4 == 0 || (NewNext - 16) % 4 == 0, true);
  EXPECT_EQ(NewNext % 4, 0u);
  // Everything from the second depth on must be the old bytes, only moved forward.
  EXPECT_EQ(Bmp.substr(NewNext), std::string_view(Family).substr(OldNext));
  TPass Check;
  Check.Run(Rebuilt, false);
  ASSERT_EQ(Check.Pictures.size(), 2u);
  for (uint32_t P : Check.Pictures[0].Pixels) ASSERT_EQ(P, 0xFFFFFFFFu);
  // Blank recorded its pictures before translating, so its second picture is the original 8-bit
  // one.
  EXPECT_EQ(Check.Pictures[1].Pixels, Blank.Pictures[1].Pixels);
}

TEST(PalmBitmapFamily, LargerPictureIsCutToTheHeader) {
  const std::string Db = Database({{"Tbmp", ReadFile(PalmData("v1_8bit.palm"))}});
  TPass Pass;
  Pass.Translate = [](TPRC& Sender, TPRCResource& U) {
    TRgbaImage Big;
    Big.Width = 40;
    Big.Height = 30;
    // The colour is entry 88 of the colour table, so matching it to the nearest entry changes
    // nothing and the pixels can be compared exactly.
    Big.Pixels.assign(40 * 30, 0xFF333399u);
    U.Text = IntToWide(Sender.AddPicture(Big));
  };
  TPass Check;
  Check.Run(Pass.Run(Db, true), false);
  ASSERT_EQ(Check.Pictures.size(), 1u);
  // The size comes from the bitmap header of the fixture, 21 by 9. The 40 by 30 picture doesn't
  // enlarge it.
  EXPECT_EQ(Check.Pictures[0].Width, 21);
  EXPECT_EQ(Check.Pictures[0].Height, 9);
  for (uint32_t P : Check.Pictures[0].Pixels) ASSERT_EQ(P & 0xFFFFFF, 0x333399u);
}

// ---- the database -----------------------------------------------------------------------------

TEST(PalmDatabase, ReadsEveryKindOfUnit) {
  TPass Pass;
  Pass.Run(ReadFile(PalmData("app.prc")), false);
  struct TExpected {
    const char* Kind;
    const char* Index;
    const char* Text;
  };
  // Form objects are indexed by their id, list entries by id and position from zero ("1006.1" is
  // the second entry), and strings or titles by a plain number. A string list reports its prefix
  // under the index "Prefix".
  const TExpected Rows[] = {
      {"Title", "0", "Demo"},          {"Label", "1001", "Name:"},        {"Button", "1002", "OK"},
      {"Checkbox", "1003", "Remember"}, {"PushButton", "1004", ""},       {"Field", "1005", ""},
      {"List", "1006", ""},            {"List", "1006.0", "Red"},         {"List", "1006.1", "Green"},
      {"Table", "1007", ""},           {"Bitmap", "0", ""},               {"GraffitiState", "GraffitiState", ""},
      {"ScrollBar", "1008", ""},       {"Message", "0", "Delete the record?"}, {"Button", "2", "Cancel"},
      {"MenuTitle", "1", "Options"},   {"MenuItem", "1001", "Delete"},    {"ListItem", "Prefix", "Color: "},
      {"ListItem", "2", "Blue"},       {"tSTR", "0", "Hello world"},      {"tAIN", "0", "Demo"},
      {"tAIS", "2", "Personal"},       {"tAIS", "15", ""},                {"tver", "0", "1.0"},
      {"taic", "0", "Unfiled"},
  };
  for (const TExpected& E : Rows) {
    const TUnitRecord* U = Pass.Find(E.Kind, E.Index);
    ASSERT_TRUE(U) << E.Kind << " " << E.Index;
    EXPECT_EQ(U->Text, E.Text) << E.Kind << " " << E.Index;
  }
  const TUnitRecord* Graphic = Pass.Find("PushButton", "1004");
  EXPECT_EQ(Graphic->Unit.Number, 2000);
  // Two 16-bit numbers packed into one value, 3 in the upper half and 2 in the lower, together
  // 196610.
  EXPECT_EQ(Pass.Find("Table", "1007")->Unit.Value, 3u * 65536 + 2);
  EXPECT_EQ(Pass.Find("Bitmap", "0")->Unit.Number, 1000);
  EXPECT_EQ(Pass.Find("Bitmap", "0")->Unit.BoundsKind, 1);
  EXPECT_EQ(Pass.Find("Label", "1001")->Unit.Value, 1u);
  const TUnitRecord* Delete = Pass.Find("MenuItem", "1001");
  EXPECT_EQ(Delete->ParentText, "Record");
  EXPECT_EQ(Delete->Group, "0");
  EXPECT_EQ(Delete->Unit.Shortcut, 'D');
  int Forms = 0, Ais = 0;
  for (const auto& U : Pass.Units) {
    if (U.Kind == "tFRM") {
      ++Forms;
      if (U.ResName == "1100") {
        EXPECT_EQ(U.Unit.Value, 0x1020u);  // modal with a help id
      }
    }
    Ais += U.Kind == "tAIS";
  }
  EXPECT_EQ(Forms, 2);
  EXPECT_EQ(Ais, 16);  // empty strings count too
  EXPECT_EQ(Pass.Find("tAIB", "1")->Kind, "tAIB");
  EXPECT_EQ(Pass.Find("Talt", "0"), nullptr);
}

// Byte identity also requires that the fixture is already stored in the writer's order and without
// gaps, because the writer lays out the database anew.
TEST(PalmDatabase, UntranslatedRebuildIsByteIdentical) {
  const std::string Original = ReadFile(PalmData("app.prc"));
  TPass Pass;
  EXPECT_EQ(Pass.Run(Original, true), Original);
}

TEST(PalmDatabase, RewriteOrdersByTextKeyWithoutGap) {
  // The key is the type read as a big-endian 32-bit number in decimal, followed by the id. "tSTR"
  // is 0x74535452, or 1951618130, and the id 1000 is appended as text.
  EXPECT_EQ(PalmBlockKey("tSTR", 1000), "19516181301000");
  EXPECT_EQ(PalmBlockKey("Talt", 1000), "14156709001000");
  // tSTR 200 after tSTR 1000, Talt before tFRM.
  const std::string Renumbered = Database({{"tSTR", std::string("b\0", 2), 200},
                                           {"tFRM", std::string(68, '\0'), 1000},
                                           {"Talt", std::string(12, '\0'), 1000}});
  TPass Pass;
  const std::string Out = Pass.Run(Renumbered, true);
  TPalmDatabase Parsed;
  Parsed.Parse(Out);
  ASSERT_EQ(Parsed.Entries.size(), 3u);
  EXPECT_EQ(Parsed.Entries[0].Type, "Talt");
  EXPECT_EQ(Parsed.Entries[1].Type, "tFRM");
  EXPECT_EQ(Parsed.Entries[2].Type, "tSTR");
  // The first data begins straight after the header and three entries of ten bytes.
  EXPECT_EQ(Parsed.Entries[0].Offset, 78u + 30u);

  const std::string Strings = Database({{"tSTR", std::string("a\0", 2), 200}, {"tSTR", std::string("b\0", 2), 1000}});
  TPalmDatabase Sorted;
  Sorted.Parse(TPass().Run(Strings, true));
  // Keys are compared as text, so id 1000 comes before id 200: the digits after the equal type
  // part start with 1 and 2.
  EXPECT_EQ(Sorted.Entries[0].Id, 1000);
  EXPECT_EQ(Sorted.Entries[1].Id, 200);
}

TEST(PalmDatabase, TranslationsAreWrittenAndReadBack) {
  const std::string Original = ReadFile(PalmData("app.prc"));
  // Keys are kind and index with one space between, split again at the first space below. A kind
  // must therefore not contain a space.
  const std::map<std::string, std::u16string> Translations = {
      {"Label 1001", u"Nom\u00e9 :"}, {"Title 0", u"D\u00e9mo"},  {"Button 1002", u"Ja"},
      {"List 1006.0", u"Rot"},        {"tSTR 0", u"Hallo Welt"}, {"MenuItem 1001", u"L\u00f6schen"},
      {"MenuTitle 0", u"Datensatz"},  {"ListItem 1", u"Gr\u00fcn"}, {"Message 0", u"Datensatz l\u00f6schen?"},
      {"tAIS 15", u"Neu"},
  };
  TPass Pass;
  Pass.Translate = [&](TPRC&, TPRCResource& U) {
    auto It = Translations.find(WideToUtf8(U.Kind) + " " + WideToUtf8(U.Index));
    // The key leaves out the resource id, so units of different resources can share it. Those in
    // resources named 1100 are passed over and keep their text.
    if (It != Translations.end() && U.ResName != u"1100") U.Text = It->second;
  };
  const std::string Built = Pass.Run(Original, true);
  TPass Again;
  Again.Run(Built, false);
  for (const auto& [Key, Text] : Translations) {
    const size_t Space = Key.find(' ');
    const TUnitRecord* U = Again.Find(Key.substr(0, Space), Key.substr(Space + 1));
    ASSERT_TRUE(U) << Key;
    EXPECT_EQ(Utf8ToWide(U->Text), Text) << Key;
  }
  // Untouched units are still there as they were.
  EXPECT_EQ(Again.Find("Checkbox", "1003")->Text, "Remember");
  EXPECT_EQ(Again.Find("List", "1006.1")->Text, "Green");
  EXPECT_EQ(Again.Find("MenuItem", "1101")->Text, "About");
  EXPECT_EQ(Again.Pictures.size(), 4u);
}

// A form with a label (OK) followed by a button and a field.
std::string LabelForm() {
  // The layout is a 68-byte form header with the object count at 62, three six-byte entries (kind,
  // pad, 32-bit offset), then the objects. The label starts at 68 + 18 = 86, the button at 86 + 18
  // = 104 and the field at 104 + 24 = 128.
  std::string F(68, '\0');
  palmbytes::Put16(F, 62, 3);
  std::string Label(14, '\0');
  palmbytes::Put16(Label, 0, 1);
  Label += std::string("OK\0\0", 4);  // string plus pad to an even size
  std::string Button(20, '\0');
  palmbytes::Put16(Button, 0, 2);
  Button += std::string("Go\0\0", 4);
  const std::string Field(40, '\0');
  const uint32_t Start = 68 + 18;
  auto Entry = [&](uint8_t Kind, uint32_t Offset) {
    F += static_cast<char>(Kind);
    F += '\0';
    palmbytes::Append32(F, Offset);
  };
  Entry(8, Start);
  Entry(1, Start + uint32_t(Label.size()));
  Entry(0, Start + uint32_t(Label.size() + Button.size()));
  return F + Label + Button + Field;
}

struct TLabelCase {
  const char* Name;
  const char16_t* Translation;
  int Growth;  // bytes the form grows
};

class PalmFormLabel : public ::testing::TestWithParam<TLabelCase> {};

TEST_P(PalmFormLabel, GrowsWithPadAndMovesLaterObjects) {
  const TLabelCase& C = GetParam();
  const std::string Form = LabelForm();
  TPass Pass;
  Pass.Translate = [&](TPRC&, TPRCResource& U) {
    if (U.Kind == u"Label") U.Text = C.Translation;
  };
  TPalmDatabase Out;
  const std::string Built = Pass.Run(Database({{"tFRM", Form}}), true);
  Out.Parse(Built);
  const std::string_view F = Out.Resources[0];
  EXPECT_EQ(int(F.size()) - int(Form.size()), C.Growth);
  // Object offsets sit two bytes into each six-byte entry. The label's own offset stays, while the
  // two objects after it move by the growth: with 4 bytes the button goes from 104 to 108 and the
  // field from 128 to 132.
  EXPECT_EQ(Get32(F, 68 + 2), Get32(Form, 68 + 2));
  EXPECT_EQ(int(Get32(F, 68 + 8)) - int(Get32(Form, 68 + 8)), C.Growth);
  EXPECT_EQ(int(Get32(F, 68 + 14)) - int(Get32(Form, 68 + 14)), C.Growth);
  TPass Again;
  Again.Run(Built, false);
  EXPECT_EQ(Again.Find("Button", "2")->Text, "Go");
}

// The old text "OK" has 2 characters. "Cancel" adds 4, an even change, and "Abort" adds 3, which
// is padded to 4. A shorter text doesn't shrink the form.
INSTANTIATE_TEST_SUITE_P(Cases, PalmFormLabel,
                         ::testing::Values(TLabelCase{"EvenChangeNoPad", u"Cancel", 4},
                                           TLabelCase{"OddChangeGetsPad", u"Abort", 4},
                                           TLabelCase{"CaseOnlyNotWritten", u"ok", 0},
                                           TLabelCase{"Shorter", u"J", 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PalmDatabase, CheckBoxWidensToItsTextPushButtonKeepsSize) {
  const std::string Original = ReadFile(PalmData("app.prc"));
  TPass Pass;
  // Seven pixels a character: the check box text has 18 characters and becomes 126 wide. The
  // button text would measure 175, yet Button 1002 keeps its width of 36.
  Pass.Measure = [](std::string_view Text, int) { return int32_t(Text.size() * 7); };
  Pass.Translate = [](TPRC&, TPRCResource& U) {
    if (U.Index == u"1003") U.Text = u"Remember me always";
    if (U.Index == u"1002") U.Text = u"A much longer button text";
  };
  TPass Again;
  Again.Run(Pass.Run(Original, true), false);
  EXPECT_EQ(Again.Find("Checkbox", "1003")->Unit.Bounds[2], 18 * 7);
  EXPECT_EQ(Again.Find("Button", "1002")->Unit.Bounds[2], 36);
}

TEST(PalmDatabase, MenuWidensAndMovesLeftOfTheEdge) {
  const std::string Original = ReadFile(PalmData("app.prc"));
  TPass Pass;
  Pass.Measure = [](std::string_view Text, int) { return int32_t(Text.size() * 10); };
  Pass.Translate = [](TPRC&, TPRCResource& U) {
    if (U.Kind == u"MenuItem" && U.Index == u"1100") U.Text = u"Einstellungen";
  };
  const std::string Built = Pass.Run(Original, true);
  TPalmDatabase Db;
  Db.Parse(Built);
  // Entries and Resources run in parallel, so the index found serves for both. The search has no
  // end check and relies on the fixture holding an MBAR resource.
  size_t Mbar = 0;
  while (Db.Entries[Mbar].Type != "MBAR") ++Mbar;
  const std::string_view M = Db.Resources[Mbar];
  // The menu bar header takes 32 bytes and each menu record 34. Within a record the left edge is
  // at 4 and the width at 8.
  const size_t Rec = 32 + 34;  // the second menu
  // The measured 15 characters give 150, and 150 + 9 + 12 = 171 is cut to 152. The left edge then
  // follows as 158 - 152 = 6.
  EXPECT_EQ(Get16(M, Rec + 8), 152);  // "Einstellungen R" + 9 + 12 is beyond 152
  EXPECT_EQ(Get16(M, Rec + 4), 158 - 152);
  TPass Again;
  Again.Run(Built, false);
  EXPECT_EQ(Again.Find("MenuItem", "1100")->Text, "Einstellungen");
  EXPECT_EQ(Again.Find("MenuItem", "1101")->Text, "About");
  EXPECT_EQ(Again.Find("MenuItem", "1101")->ParentText, "Options");
}

TEST(PalmDatabase, MalformedInputGivesClearErrors) {
  const std::string Original = ReadFile(PalmData("app.prc"));
  // Cut at every offset: either a clean error or a shorter database that still reads.
  for (size_t Cut = 0; Cut < Original.size(); ++Cut) {
    try {
      // No exception is fine too, as a cut may leave something readable. An exception of a type
      // not caught here fails the test.
      TPass().Run(Original.substr(0, Cut), false);
    } catch (const EPalmDatabase& E) {
      EXPECT_NE(std::string(E.what()).find("Invalid Palm database"), std::string::npos);
    } catch (const EConvertError&) {
    }
  }
  // Bitmaps cut at every offset: read as far as they go or refused, never read past their end.
  for (const char* Name : {"v2_8bit_packbits", "v3_8bit_rle", "family_compressed"}) {
    const std::string Bitmap = ReadFile(PalmData(std::string(Name) + ".palm"));
    for (size_t Cut = 0; Cut < Bitmap.size(); ++Cut) {
      try {
        // The cut bitmap is wrapped in a well-formed database, so the entry table is right and
        // only the bitmap itself ends early.
        TPass().Run(Database({{"Tbmp", Bitmap.substr(0, Cut)}}), false);
      } catch (const EPalmDatabase&) {
      }
    }
  }
  struct TForged {
    const char* Name;
    size_t At;
    uint16_t Value;
  };
  const std::string Db = Database({{"tSTL", std::string("x\0\0\x01y\0", 6)}, {"Talt", std::string(8, '\0') + std::string("t\0m\0", 4)}});
  // Data starts at 78 + 20 = 98. The string list has its count after the two-byte prefix, at 100.
  // The alert follows the 6 bytes of the list at 104 and has its button count four bytes in.
  const TForged Rows[] = {{"ResourceCount", 76, 0xFFFF}, {"StringListCount", 78 + 20 + 2, 0xFFFF},
                          {"AlertButtons", 78 + 20 + 6 + 4, 0xFFFF}};
  for (const TForged& F : Rows) {
    std::string Bad = Db;
    palmbytes::Put16(Bad, F.At, F.Value);
    EXPECT_THROW(TPass().Run(Bad, false), EPalmDatabase) << F.Name;
  }
  std::string Backwards = Db;
  // Byte 94 is the offset field of the second entry. The value 80 points into the entry table,
  // before the first resource's data at 98.
  palmbytes::Put32(Backwards, 78 + 16, 80);
  EXPECT_THROW(TPass().Run(Backwards, false), EPalmDatabase);
}

TEST(PalmStreamStrings, ThreeLayouts) {
  for (int Layout = 0; Layout < 3; ++Layout)
    for (bool Little : {false, true}) {
      std::string Data;
      // Two strings in a row, the second empty, show that reading advances the position by exactly
      // what writing produced.
      WriteStreamString("Palm", Data, Layout, Little);
      WriteStreamString("", Data, Layout, Little);
      size_t Position = 0;
      EXPECT_EQ(ReadStreamString(Data, Position, Layout, Little), "Palm");
      EXPECT_EQ(ReadStreamString(Data, Position, Layout, Little), "");
      EXPECT_EQ(Position, Data.size());
    }
  std::string Big;
  WriteStreamString("ab", Big, 1, false);
  // Layout 1 is a 16-bit length followed by the characters, with no terminator.
  EXPECT_EQ(Big, std::string("\0\x02" "ab", 4));
}

// ---- overlays ---------------------------------------------------------------------------------

TEST(PalmOverlay, Crc16IsXmodem) { EXPECT_EQ(PalmCrc16("123456789", 0), 0x31C3); }

TEST(PalmOverlay, OverlayCopiesLocalizableResourcesWithDescriptor) {
  const std::string Source = ReadFile(PalmData("app.prc"));
  std::string Overlay;
  // The locale number carries the country in its upper half and the language in its lower half.
  // The descriptor holds them as separate words, language at 10 and country at 12.
  ASSERT_TRUE(BuildPalmOverlay(Source, nullptr, (23u << 16) | 0u, "enUS", Overlay));
  TPalmDatabase Db;
  Db.Parse(Overlay);
  EXPECT_EQ(Db.Header.Name(), "DemoApp_enUS");
  EXPECT_EQ(Get16(Overlay, 32), 0x0801);
  EXPECT_EQ(Overlay.substr(60, 8), "ovlyDEMO");
  TPalmDatabase Base;
  Base.Parse(Source);
  ASSERT_EQ(Db.Entries.size(), Base.Entries.size());  // all but "code", plus "ovly"
  EXPECT_EQ(Db.Entries[0].Type, "ovly");
  EXPECT_EQ(Db.Entries[0].Id, 1000);
  const std::string_view D = Db.Resources[0];
  EXPECT_EQ(Get16(D, 0), 4);
  EXPECT_EQ(D.substr(2, 4), std::string_view("\x04\0\0\0", 4));
  EXPECT_EQ(Get32(D, 6), 0u);  // no descriptor of its own and no "all" copy
  EXPECT_EQ(Get16(D, 10), 0);
  EXPECT_EQ(Get16(D, 12), 23);
  EXPECT_EQ(D.substr(14, 8), "applDEMO");
  // The descriptor ends in a count at 30 and records of 16 bytes from 32 on: operation, type at 2,
  // id at 6, size at 8 and checksum at 12.
  const uint16_t Specs = Get16(D, 30);
  EXPECT_EQ(Specs, Db.Entries.size() - 1);
  std::string PreviousKey;
  for (size_t s = 0; s < Specs; ++s) {
    const size_t At = 32 + 16 * s;
    const std::string Type(D.substr(At + 2, 4));
    const uint16_t Id = Get16(D, At + 6);
    EXPECT_EQ(Get16(D, At), 2);
    const std::string Key = PalmBlockKey(Type, Id);
    // Strictly rising keys also rule out two records for the same resource. The empty starting key
    // sorts before any other.
    EXPECT_LT(PreviousKey, Key);
    PreviousKey = Key;
    for (size_t i = 0; i < Base.Entries.size(); ++i)
      if (Base.Entries[i].Type == Type && Base.Entries[i].Id == Id) {
        // Size and checksum describe the resource in the base database, which is how an overlay is
        // tied to its base.
        EXPECT_EQ(Get32(D, At + 8), Base.Resources[i].size());
        EXPECT_EQ(Get32(D, At + 12), PalmCrc16(Base.Resources[i], 0));
      }
  }
  for (size_t i = 1; i < Db.Entries.size(); ++i) EXPECT_TRUE(IsOverlayType(Db.Entries[i].Type));

  // The stripped base keeps the rest and announces the stripped count.
  const std::string Stripped = BuildStrippedBase(Source);
  TPalmDatabase S;
  S.Parse(Stripped);
  ASSERT_EQ(S.Entries.size(), 2u);
  EXPECT_EQ(S.Entries[0].Type, "code");
  EXPECT_EQ(S.Entries[1].Type, "ovly");
  EXPECT_EQ(Get32(S.Resources[1], 2), 2u);
  EXPECT_EQ(Get16(S.Resources[1], 30), Specs);
  uint32_t Sum = 0;
  for (auto R : Base.Resources) Sum += PalmCrc16(R, 0);
  // The sum runs over the checksums of all resources of the full base, those removed by stripping
  // included.
  EXPECT_EQ(Get32(S.Resources[1], 6), Sum);

  // An overlay of the base passes the base's checksum on.
  std::string Second;
  ASSERT_TRUE(BuildPalmOverlay(Stripped, nullptr, 0, "deDE", Second));
  TPalmDatabase O2;
  O2.Parse(Second);
  EXPECT_EQ(Get32(O2.Resources[0], 6), Sum);
}

TEST(PalmOverlay, NamesCutAndEmptyOverlays) {
  std::string Db = Database({{"code", "xx"}});
  Db.replace(0, 30, std::string(30, 'N'));
  std::string Overlay;
  ASSERT_TRUE(BuildPalmOverlay(Db, nullptr, 0, "enUS", Overlay));
  // The name field has 32 bytes with a closing zero. After 30 characters only the underscore fits,
  // and the locale is dropped.
  EXPECT_EQ(Overlay.substr(0, 32), std::string(30, 'N') + "_" + std::string(1, '\0'));
  TPalmDatabase O;
  O.Parse(Overlay);
  ASSERT_EQ(O.Entries.size(), 1u);
  // A code resource isn't localizable, so the overlay holds nothing but its descriptor, with no
  // records.
  EXPECT_EQ(Get16(O.Resources[0], 30), 0);

  // An "all" copy of another application: no overlay.
  std::string Other = Db;
  // Changing one letter of the database name is enough to make the copy count as another
  // application.
  Other[0] = 'X';
  EXPECT_FALSE(BuildPalmOverlay(Db, &Other, 0, "enUS", Overlay));
}

}  // namespace
}  // namespace ql
