// Every code page the program knows, read and written by the program's conversions and by the
// system's own conversion functions as Wine gives them (MultiByteToWideChar, WideCharToMultiByte
// over Windows' own tables): every byte, every pair from a lead byte of 80 hex up, every UTF-16
// unit and a few surrogate sequences. The peer (core/tests/data/codepages/wine_page_dump.c) runs
// once for all pages and prints what it read and wrote; the comparison is here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/code_pages.h"
#include "core/ql_string.h"
#include "core/tests/test_hex.h"
#include "core/tests/test_peer_tools.h"
#include "core/tests/test_temp_folder.h"
#include "platform/icu_codepage.h"
#include "platform/tests/wine_run.h"

using namespace ql;
using ql::testhex::FromHex;
using ql::testhex::ToHex;

// Named: the tests of a module build as one unit, and its names must not meet the other tests'.
namespace wine_page_sweep {

std::string HexOfUnits(WideStringView Text) { return Text.empty() ? "-" : testhex::UnitsToHex(Text); }
std::string HexOfBytes(std::string_view Bytes) { return Bytes.empty() ? "-" : ToHex(Bytes); }

struct TRead {
  std::string Bytes;  // hex
  std::string Units;  // hex, "-" for nothing
  bool Valid;         // MB_ERR_INVALID_CHARS takes the bytes
};

struct TWrite {
  std::string Units;            // hex
  std::string Plain, NoBestFit;  // bytes (hex) written with flags 0 and with WC_NO_BEST_FIT_CHARS
  bool UsedDefault = true;      // WC_NO_BEST_FIT_CHARS wrote the default character for it
};

struct TWinePage {
  int MaxCharSize = 0;
  std::string Default;    // bytes (hex)
  std::string LeadBytes;  // ranges as hex pairs, "-" for none
  std::vector<TRead> Reads;
  std::vector<TWrite> Writes;
};

// The pages the program knows: its table, and whatever else its converters take.
std::vector<uint32_t> ProgramPages() {
  std::set<uint32_t> Pages;
  for (const TQlCodePageData& Row : CodePageTable()) Pages.insert(Row.CodePage);
  for (uint32_t Page : PlatformEnumSystemCodePages()) Pages.insert(Page);
  return {Pages.begin(), Pages.end()};
}

// Wine's readings and writings of the pages it has; Missing gets the pages it lacks.
std::map<uint32_t, TWinePage> WineConversions(const std::vector<uint32_t>& Pages, std::vector<uint32_t>& Missing,
                                              std::string& Failure) {
  static const qltest::TTempFolder Folder("ql_wine_pages");
  const std::filesystem::path Program = Folder.Path() / "wine_page_dump.exe";
  const TProcessResult Compiled = testtools::RunTool(
      "x86_64-w64-mingw32-gcc", {"-O2", "-municode", "-mconsole", QL_TEST_DATA "/codepages/wine_page_dump.c", "-o", Program.string()});
  if (Compiled.StartError != 0 || Compiled.ExitCode != 0) {
    Failure = "the peer does not compile: " + Compiled.Output + Compiled.ErrorOutput;
    return {};
  }
  const std::filesystem::path Output = Folder.Path() / "pages.txt";
  std::vector<std::string> Arguments = {test::WinePath(Output)};
  for (uint32_t Page : Pages) Arguments.push_back(std::to_string(Page));
  const TProcessResult Run = test::RunUnderWine(Folder.Path() / "wine", Program, Arguments);
  if (Run.StartError != 0 || Run.ExitCode != 0) {
    Failure = "the peer failed: " + Run.Output + Run.ErrorOutput;
    return {};
  }
  std::map<uint32_t, TWinePage> Result;
  std::ifstream Lines(Output);
  TWinePage* Page = nullptr;
  std::string Tag;
  while (Lines >> Tag) {
    if (Tag == "N") {
      uint32_t Cp;
      Lines >> Cp;
      Missing.push_back(Cp);
    } else if (Tag == "P") {
      uint32_t Cp;
      Lines >> Cp;
      Page = &Result[Cp];
      Lines >> Page->MaxCharSize >> Page->Default >> Page->LeadBytes;
    } else if (Tag == "R") {
      TRead R;
      std::string V;
      Lines >> R.Bytes >> R.Units >> V;
      R.Valid = V == "v";
      Page->Reads.push_back(std::move(R));
    } else if (Tag == "W") {
      TWrite W;
      std::string U0, UN;
      Lines >> W.Units >> W.Plain >> U0 >> W.NoBestFit >> UN;
      W.UsedDefault = UN == "1";
      Page->Writes.push_back(std::move(W));
    } else {
      Failure = "the peer printed an unknown line: " + Tag;
      return {};
    }
  }
  return Result;
}

// The program's lead bytes as the peer prints Windows' ranges.
std::string LeadRanges(uint32_t CodePage) {
  const std::array<bool, 256>* Lead = LeadBytesOf(CodePage);
  if (!Lead) return "-";
  std::string Out;
  char Buf[8];
  for (int B = 0; B < 256; ++B) {
    if (!(*Lead)[B]) continue;
    int End = B;
    while (End + 1 < 256 && (*Lead)[End + 1]) ++End;
    snprintf(Buf, sizeof Buf, "%02x%02x", B, End);
    Out += Buf;
    B = End;
  }
  return Out.empty() ? "-" : Out;
}

// Where the program's conversion of a page differs from Windows' on purpose, how many reads and
// writes differ, and why. The README names each.
struct TPinned {
  uint32_t CodePage;
  int Reads, Writes;
  const char* Why;
  const char* LeadBytes = nullptr;  // the program's, where they are not Windows'
};
const TPinned GPinned[] = {
    {708, 67, 94, "the table is ASMO 708 as ISO 8859-6 has it; the system's adds the DOS page's box drawing and "
                  "letters at 80 to AF hex, and no table of it is at hand here"},
    {875, 6, 0, "six bytes the table leaves out, which the system reads as SUB and cannot write back"},
    {932, 0, 1, "IBM's table writes the private-use U+F86F to its own row (8782 hex)"},
    {1253, 1, 2, "AA hex is the feminine ordinal of Microsoft's published table"},
    {1361, 299, 405, "glibc's Johab: single jamo as compatibility jamo where the system has conjoining ones, "
                     "and no user-defined rows (no pairs from D8 hex)", "84d3d9dee0f9"},
    {10000, 1, 2, "Apple's table: BD hex is the Greek omega where the system has the ohm sign"},
    {10001, 3575, 2438, "Apple's published Mac Japanese, not the system's older table", "819fe0ed"},
    {10002, 6339, 5982, "Apple's published Mac Traditional Chinese, not the system's older table", "a1c6c9f9"},
    {10003, 6635, 359, "Apple's published Mac Korean, not the system's older table", "a1adb0c8cafd"},
    {10005, 1, 1, "Microsoft's table of 2000 lacks the qamats at CB hex"},
    {10006, 3, 5, "Apple's later table: the euro sign at 9C, the soft hyphen at FF, the middle dot at AF hex"},
    {10007, 3, 6, "Apple's later table: the Ukrainian ghe at A2 and B6, the euro sign at FF hex"},
    {10008, 1813, 90, "Apple's published Mac Simplified Chinese, not the system's older table"},
    {10017, 1, 2, "Apple's later table: the euro sign at FF hex"},
    {10021, 29, 0, "Microsoft's table of 2000 leaves out the duplicate tone marks the system reads"},
    {10081, 1, 2, "Apple's table: BD hex is the Greek omega where the system has the ohm sign"},
    {20127, 127, 0, "the system reads a byte above 7F hex as the ASCII character of its low seven bits; "
                    "the program reads it as U+FFFD, so the loss shows"},
    {20932, 7269, 7216, "EUC-JP with JIS X 0212 behind 8F hex, as the table's description names it; the "
                        "system's page is JIS X 0208 alone", "8e8fa1fe"},
    {20949, 765, 198, "IBM's EUC-KR table: no euro and registered signs at A2E6 and A2E7, the bytes 8E and 8F "
                      "hex unread, the user-defined rows read as private use", "a1fe"},
    {21866, 2, 4, "KOI8-U as its standard has it: box drawing at AE and BE hex, where the system reads the "
                  "Belarusian short u"},
    {28597, 5, 10, "ISO 8859-7 of 2003: quotation marks at A1 and A2, the euro, drachma and ypogegrammeni at "
                   "A4, A5 and AA hex"},
    {28598, 3, 6, "ISO 8859-8 of 1999: the macron at AF, the direction marks at FD and FE hex"},
    {65000, 0, 20, "the optional direct characters of UTF-7 are written directly; the system writes them "
                   "in base 64, and both read back the same"},
};

struct TCounts {
  int Reads = 0, Writes = 0;   // differences
  int Invalid = 0;             // refused by Windows' strict reading, read as U+FFFD by ours
  int BestFit = 0;             // characters Windows writes by best fit and ours as "?"
};

TEST(CodePageWineSweep, EveryByteAndUnitAsWindowsConvertsThem) {
  if (!testtools::HaveProgram("wine")) GTEST_SKIP() << "no Wine on PATH (scripts/install-deps.sh wine)";
  if (!testtools::HaveProgram("x86_64-w64-mingw32-gcc"))
    GTEST_SKIP() << "no MinGW-w64 compiler (gcc-mingw-w64-x86-64-win32)";
  const std::vector<uint32_t> Pages = ProgramPages();
  std::vector<uint32_t> Missing;
  std::string Failure;
  const std::map<uint32_t, TWinePage> Wine = WineConversions(Pages, Missing, Failure);
  ASSERT_TRUE(Failure.empty()) << Failure;
  ASSERT_EQ(Wine.size() + Missing.size(), Pages.size());
  for (const uint32_t Cp : {1252u, 1251u, 850u, 932u, 936u, 949u, 950u, 1361u, 65001u})
    EXPECT_TRUE(Wine.count(Cp)) << "Wine lacks code page " << Cp;

  std::string Report;
  for (const auto& Entry : Wine) {
    const uint32_t CodePage = Entry.first;  // a plain name: lambdas below take it
    const auto& Page = Entry.second;
    SCOPED_TRACE("code page " + std::to_string(CodePage));
    TCounts Counts;
    std::vector<std::string> Differences;
    for (const TRead& R : Page.Reads) {
      const WideString Ours = AnsiToWide(FromHex(R.Bytes), CodePage);
      if (HexOfUnits(Ours) == R.Units) continue;
      if (!R.Valid && Ours.find(u'\xFFFD') != WideString::npos) {
        ++Counts.Invalid;
        continue;
      }
      ++Counts.Reads;
      Differences.push_back("read " + R.Bytes + ": Windows " + R.Units + (R.Valid ? "" : " (invalid)") + ", ours " +
                            HexOfUnits(Ours));
    }
    // Every unit; those the peer left out Windows writes as the default character both ways.
    std::vector<const TWrite*> ByUnit(0x10000, nullptr);
    std::vector<const TWrite*> Sequences;
    for (const TWrite& W : Page.Writes) {
      if (W.Units.size() == 4)
        ByUnit[std::stoul(W.Units, nullptr, 16)] = &W;
      else
        Sequences.push_back(&W);
    }
    auto Compare = [&](WideStringView Text, const std::string& Plain, const std::string& NoBestFit, bool UsedDefault) {
      const std::string Ours = HexOfBytes(WideToAnsi(Text, CodePage));
      if (Ours == NoBestFit) {
        if (Plain != NoBestFit) ++Counts.BestFit;
        return;
      }
      ++Counts.Writes;
      Differences.push_back("write " + HexOfUnits(Text) + ": Windows " + NoBestFit + (UsedDefault ? " (default)" : "") +
                            (Plain != NoBestFit ? " (best fit " + Plain + ")" : "") + ", ours " + Ours);
    };
    for (uint32_t U = 1; U < 0x10000; ++U) {
      const WideString Text(1, char16_t(U));
      if (const TWrite* W = ByUnit[U])
        Compare(Text, W->Plain, W->NoBestFit, W->UsedDefault);
      else
        Compare(Text, Page.Default, Page.Default, true);
    }
    for (const TWrite* W : Sequences) Compare(testhex::UnitsFromHex(W->Units), W->Plain, W->NoBestFit, W->UsedDefault);
    const auto Pin = std::find_if(std::begin(GPinned), std::end(GPinned),
                                  [&](const TPinned& P) { return P.CodePage == CodePage; });
    const bool LeadsPinned = Pin != std::end(GPinned) && Pin->LeadBytes;
    EXPECT_EQ(LeadRanges(CodePage), LeadsPinned ? Pin->LeadBytes : Page.LeadBytes) << "lead bytes";
    const int WantReads = Pin == std::end(GPinned) ? 0 : Pin->Reads;
    const int WantWrites = Pin == std::end(GPinned) ? 0 : Pin->Writes;
    EXPECT_EQ(Counts.Reads, WantReads);
    EXPECT_EQ(Counts.Writes, WantWrites);
    if (Counts.Reads != WantReads || Counts.Writes != WantWrites) {
      std::string Shown;
      for (size_t I = 0; I < Differences.size() && I < 40; ++I) Shown += Differences[I] + "\n";
      ADD_FAILURE() << Differences.size() << " differences, the first:\n" << Shown;
    }
    Report += std::to_string(CodePage) + ": " + std::to_string(Page.Reads.size()) + " reads (" +
              std::to_string(Counts.Invalid) + " invalid as U+FFFD, " + std::to_string(Counts.Reads) + " differ), " +
              std::to_string(Counts.BestFit) + " best fits not made, " + std::to_string(Counts.Writes) + " writes differ\n";
  }
  std::string Lacking;
  for (uint32_t Cp : Missing) Lacking += " " + std::to_string(Cp);
  RecordProperty("pages", Report);
  std::cout << "Wine's conversions compared:\n" << Report << "pages Wine lacks:" << Lacking << "\n";
}

}  // namespace wine_page_sweep
