// Every byte of each single-byte code page and every lead and trail pair of each double-byte page,
// read and written by the program's conversions and by an independent converter (Python's codecs,
// glibc's iconv for a page Python lacks; core/tests/data/codepages/page_sweep.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/code_pages.h"
#include "core/tests/test_hex.h"
#include "core/ql_string.h"
#include "core/tests/test_peer_tools.h"

using namespace ql;
using ql::testhex::FromHex;
using ql::testhex::ToHex;
using ql::testhex::UnitsFromHex;
using ql::testhex::UnitsToHex;

// Named: the tests of a module build as one unit, and its names must not meet the other tests'.
namespace page_sweep {

struct TPage {
  uint32_t CodePage;
  // "sb": every byte; "db": every byte and every pair from lead byte 80 hex; "gb": those and the
  // four-byte sequences of GB18030 that stand for the Basic Multilingual Plane.
  const char* Kind;
  const char* Converter;  // the peer's: "py:CODEC" or "iconv:NAME"
};

// The pages with a peer here. Pages the program converts through glibc's iconv are left out where
// only iconv could judge them (Johab stays: Python reads it on its own), and so are the pages no
// peer here knows.
const TPage GPages[] = {
    {1250, "sb", "py:cp1250"},   {1251, "sb", "py:cp1251"},   {1252, "sb", "py:cp1252"},
    {1253, "sb", "py:cp1253"},   {1254, "sb", "py:cp1254"},   {1255, "sb", "py:cp1255"},
    {1256, "sb", "py:cp1256"},   {1257, "sb", "py:cp1257"},   {1258, "sb", "py:cp1258"},
    {874, "sb", "py:cp874"},     {28591, "sb", "py:latin_1"}, {28592, "sb", "py:iso8859_2"},
    {28593, "sb", "py:iso8859_3"}, {28594, "sb", "py:iso8859_4"}, {28595, "sb", "py:iso8859_5"},
    {28596, "sb", "py:iso8859_6"}, {28597, "sb", "py:iso8859_7"}, {28598, "sb", "py:iso8859_8"},
    {28599, "sb", "py:iso8859_9"}, {28605, "sb", "py:iso8859_15"}, {38598, "sb", "py:iso8859_8"},
    {10000, "sb", "py:mac_roman"}, {10004, "sb", "py:mac_arabic"}, {10006, "sb", "py:mac_greek"},
    {10007, "sb", "py:mac_cyrillic"}, {10010, "sb", "py:mac_romanian"}, {10017, "sb", "iconv:MAC-UK"},
    {10029, "sb", "py:mac_latin2"}, {10079, "sb", "py:mac_iceland"}, {10081, "sb", "py:mac_turkish"},
    {10082, "sb", "py:mac_croatian"}, {437, "sb", "py:cp437"},   {708, "sb", "iconv:ASMO-708"},
    {720, "sb", "py:cp720"},     {737, "sb", "py:cp737"},     {775, "sb", "py:cp775"},
    {850, "sb", "py:cp850"},     {852, "sb", "py:cp852"},     {855, "sb", "py:cp855"},
    {857, "sb", "py:cp857"},     {858, "sb", "py:cp858"},     {860, "sb", "py:cp860"},
    {861, "sb", "py:cp861"},     {862, "sb", "py:cp862"},     {863, "sb", "py:cp863"},
    {864, "sb", "py:cp864"},     {865, "sb", "py:cp865"},     {866, "sb", "py:cp866"},
    {869, "sb", "py:cp869"},     {870, "sb", "iconv:IBM870"}, {875, "sb", "py:cp875"},
    {1026, "sb", "py:cp1026"},   {1047, "sb", "iconv:IBM1047"}, {1140, "sb", "py:cp1140"},
    {1141, "sb", "iconv:IBM1141"}, {1142, "sb", "iconv:IBM1142"}, {1143, "sb", "iconv:IBM1143"},
    {1144, "sb", "iconv:IBM1144"}, {1145, "sb", "iconv:IBM1145"}, {1146, "sb", "iconv:IBM1146"},
    {1147, "sb", "iconv:IBM1147"}, {1148, "sb", "iconv:IBM1148"}, {1149, "sb", "iconv:IBM1149"},
    {20273, "sb", "py:cp273"},   {20277, "sb", "iconv:IBM277"}, {20278, "sb", "iconv:IBM278"},
    {20280, "sb", "iconv:IBM280"}, {20284, "sb", "iconv:IBM284"}, {20285, "sb", "iconv:IBM285"},
    {20290, "sb", "iconv:IBM290"}, {20297, "sb", "iconv:IBM297"}, {20420, "sb", "iconv:IBM420"},
    {20424, "sb", "py:cp424"},   {20871, "sb", "iconv:IBM871"}, {21025, "sb", "iconv:IBM1025"},
    {20127, "sb", "py:ascii"},   {20866, "sb", "py:koi8_r"},  {21866, "sb", "py:koi8_u"},
    {932, "db", "py:cp932"},     {936, "db", "py:gbk"},       {949, "db", "py:cp949"},
    {950, "db", "py:cp950"},     {1361, "db", "py:johab"},    {20936, "db", "py:gb2312"},
    {20949, "db", "py:euc_kr"},  {51932, "db", "py:euc_jp"},  {51936, "db", "py:gb2312"},
    {51949, "db", "py:euc_kr"},  {51950, "db", "iconv:EUC-TW"}, {54936, "gb", "py:gb18030"},
};

struct TPeerPage {
  std::vector<std::pair<std::string, std::string>> Reads;   // bytes (hex), units (hex) or "-"
  std::vector<std::pair<std::string, std::string>> Writes;  // units (hex), bytes (hex) or "-"
};

std::map<uint32_t, TPeerPage> PeerReading(const std::vector<TPage>& Pages) {
  std::vector<std::string> Arguments = {QL_TEST_DATA "/codepages/page_sweep.py"};
  for (const TPage& P : Pages) Arguments.push_back(std::to_string(P.CodePage) + ":" + P.Kind + ":" + P.Converter);
  const TProcessResult Peer = testtools::RunTool("python3", Arguments);
  EXPECT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
  std::map<uint32_t, TPeerPage> Result;
  std::istringstream Lines(Peer.Output);
  std::string Tag, A, B;
  TPeerPage* Page = nullptr;
  while (Lines >> Tag >> A) {
    if (Tag == "P") {
      Page = &Result[uint32_t(std::stoul(A))];
      continue;
    }
    Lines >> B;
    (Tag == "D" ? Page->Reads : Page->Writes).emplace_back(A, B);
  }
  return Result;
}

// Reads the peer refuses: with the program's replacement in them, a byte of 80 to 9F hex that the
// page leaves free read as the C1 control of its value (the system's tables do so), or a
// user-defined area read as private use. A pair's second byte is then read alone.
bool IsOwnReadingOfRefused(std::string_view Bytes, WideStringView Ours) {
  if (Ours.empty()) return false;
  if (Ours.find(u'\xFFFD') != WideStringView::npos) return true;
  const char16_t First = Ours[0];
  if (uint8_t(Bytes[0]) >= 0x80 && uint8_t(Bytes[0]) <= 0x9F && First == uint8_t(Bytes[0])) return true;
  return First >= 0xE000 && First <= 0xF8FF;
}

// Writes of characters the peer's page lacks: the page's "?", a C1 control written as its byte,
// or a private-use character written into the user-defined area it is read back from.
bool IsOwnWritingOfLacking(WideStringView Char, const std::string& Ours, const std::string& Question,
                           uint32_t CodePage) {
  if (Ours == Question) return true;
  if (Char[0] >= 0x80 && Char[0] <= 0x9F) return Ours == std::string(1, char(Char[0]));
  return Char[0] >= 0xE000 && Char[0] <= 0xF8FF && AnsiToWide(Ours, CodePage) == Char;
}

// Pages whose table is not the peer's: how many bytes or pairs read, and characters written,
// otherwise than the peer reads and writes them. Each reason is named in the README.
struct TPinnedDifference {
  uint32_t CodePage;
  int Reads, Writes;
};
const TPinnedDifference GPinned[] = {
    // The system's tables where the peer's differ (Microsoft's published tables in ICU's data,
    // Apple's of 2000 for Mac pages): Mac Arabic's right-to-left punctuation in private use
    // (Python's is Apple's later table), the currency sign and the ohm sign of 2000 (Python's has
    // the euro and omega), 1253's feminine ordinal at AA hex.
    {1253, 1, 1}, {10004, 27, 27}, {10006, 0, 1}, {10010, 6, 11}, {10017, 1, 2}, {10079, 2, 3}, {10082, 2, 3},
    // The system's own readings: 864's per cent sign (Python's table has the Arabic one) and
    // 1255's holam haser at CA hex, which Python's table lacks.
    {864, 1, 2}, {1255, 1, 0},
    // IBM's tables where no Windows table is at hand: the EBCDIC pages where glibc's table is
    // another edition of IBM's.
    {870, 1, 2}, {875, 6, 1}, {1141, 0, 1}, {1142, 0, 1}, {1143, 0, 1},
    {1144, 0, 1}, {1145, 0, 1}, {1146, 0, 1}, {1147, 0, 1}, {1148, 0, 1}, {1149, 0, 1}, {20273, 1, 2},
    {20278, 2, 2}, {20285, 1, 2}, {20290, 98, 99}, {20420, 1, 0}, {20424, 2, 4}, {20871, 2, 2},
    // 932: characters of the NEC and IBM rows are written to IBM's row (the system's choice,
    // Python writes NEC's); no best fit for the cent, pound and not signs.
    {932, 0, 376},
    // 936: the euro sign at 80 hex (Python's gbk lacks it); 950: Big5's user-defined rows C6A1
    // to C8FE read as private use (Python reads Eten's kana there); no best fit.
    {936, 131, 1}, {950, 249, 258},
    // Johab: 18 compatibility jamo of the lead byte 84 glibc does not read.
    {1361, 18, 1},
    // The EUC and GB pages, whose tables are IBM's (20936, 20949, 51936, 51949), the 2007
    // edition of EUC-JP or the 2014 edition of EUC-TW, and GB18030's edition of 2005.
    {20936, 30, 5}, {20949, 3, 2}, {51932, 466, 12}, {51936, 30, 5}, {51949, 3, 2}, {51950, 445, 146},
    {54936, 2, 2},
};

TEST(CodePageSweep, EveryByteAndPairAsAnIndependentConverterReadsAndWritesThem) {
  if (!testtools::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  const std::vector<TPage> Pages(std::begin(GPages), std::end(GPages));
  const std::map<uint32_t, TPeerPage> Peer = PeerReading(Pages);
  ASSERT_EQ(Peer.size(), Pages.size());
  for (const TPage& P : Pages) {
    SCOPED_TRACE("code page " + std::to_string(P.CodePage));
    const TPeerPage& Page = Peer.at(P.CodePage);
    const std::string Question = WideToAnsi(u"?", P.CodePage);
    std::vector<std::string> Differences;
    int Reads = 0, Writes = 0;
    for (const auto& [BytesHex, UnitsHex] : Page.Reads) {
      const std::string Bytes = FromHex(BytesHex);
      const WideString Ours = AnsiToWide(Bytes, P.CodePage);
      if (UnitsHex == "-" ? IsOwnReadingOfRefused(Bytes, Ours) : UnitsToHex(Ours) == UnitsHex) continue;
      ++Reads;
      Differences.push_back("read " + BytesHex + ": peer " + UnitsHex + ", ours " + UnitsToHex(Ours));
    }
    for (const auto& [UnitsHex, BytesHex] : Page.Writes) {
      const WideString Char = UnitsFromHex(UnitsHex);
      const std::string Ours = WideToAnsi(Char, P.CodePage);
      if (BytesHex == "-" ? IsOwnWritingOfLacking(Char, Ours, Question, P.CodePage) : ToHex(Ours) == BytesHex)
        continue;
      ++Writes;
      Differences.push_back("write " + UnitsHex + ": peer " + BytesHex + ", ours " + ToHex(Ours));
    }
    const auto Pin = std::find_if(std::begin(GPinned), std::end(GPinned),
                                  [&](const TPinnedDifference& D) { return D.CodePage == P.CodePage; });
    const int WantReads = Pin == std::end(GPinned) ? 0 : Pin->Reads;
    const int WantWrites = Pin == std::end(GPinned) ? 0 : Pin->Writes;
    EXPECT_EQ(Reads, WantReads);
    EXPECT_EQ(Writes, WantWrites);
    if (Reads != WantReads || Writes != WantWrites) {
      std::string Shown;
      for (size_t I = 0; I < Differences.size() && I < 24; ++I) Shown += Differences[I] + "\n";
      ADD_FAILURE() << Differences.size() << " differences, the first:\n" << Shown;
    }
  }
}

bool IsAssignedReading(WideStringView Text) {
  return Text.size() == 1 && Text[0] != u'\xFFFD' && !(Text[0] >= 0xE000 && Text[0] <= 0xF8FF);
}

// The bytes of a file named "gbk": every pair of GB2312 (as Python's "gb2312" knows them) reads
// and writes as 20936 did; the rest reads and writes as Python's "gbk" does, apart from 936's
// own differences pinned above.
TEST(CodePageSweep, GbkKeepsGb2312ReadingsAndReadsWhatGbkAddsAsAnIndependentConverter) {
  if (!testtools::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  const std::map<uint32_t, TPeerPage> Peer = PeerReading({{936, "db", "py:gbk"}, {20936, "db", "py:gb2312"}});
  ASSERT_EQ(Peer.size(), 2u);
  std::map<std::string, std::string> Gb2312;
  for (const auto& [BytesHex, UnitsHex] : Peer.at(20936).Reads)
    if (BytesHex.size() == 4 && UnitsHex != "-") Gb2312[BytesHex] = UnitsHex;
  const TPeerPage& Page = Peer.at(936);
  std::vector<std::string> Differences;
  int Gb2312Pairs = 0, Reads = 0, Writes = 0, RoundTrips = 0;
  for (const auto& [BytesHex, UnitsHex] : Page.Reads) {
    const std::string Bytes = FromHex(BytesHex);
    const WideString Ours = GbkToWide(Bytes);
    const std::string Written = ToHex(WideToGbk(Ours));
    if (Gb2312.count(BytesHex)) {
      ++Gb2312Pairs;
      EXPECT_EQ(UnitsToHex(Ours), UnitsToHex(AnsiToWide(Bytes, 20936))) << "GB2312 pair " << BytesHex;
      EXPECT_EQ(Written, BytesHex) << "GB2312 pair " << BytesHex << " written back";
    }
    if (IsAssignedReading(Ours) && Written != BytesHex) {
      ++RoundTrips;
      Differences.push_back("round trip " + BytesHex + ": " + UnitsToHex(Ours) + " written " + Written);
    }
    if (UnitsHex == "-" ? IsOwnReadingOfRefused(Bytes, Ours) : UnitsToHex(Ours) == UnitsHex) continue;
    ++Reads;
    Differences.push_back("read " + BytesHex + ": peer " + UnitsHex + ", ours " + UnitsToHex(Ours));
  }
  const std::string Question = WideToGbk(u"?");
  for (const auto& [UnitsHex, BytesHex] : Page.Writes) {
    const WideString Char = UnitsFromHex(UnitsHex);
    const std::string Ours = WideToGbk(Char);
    if (BytesHex == "-" ? IsOwnWritingOfLacking(Char, Ours, Question, 936) : ToHex(Ours) == BytesHex) continue;
    ++Writes;
    Differences.push_back("write " + UnitsHex + ": peer " + BytesHex + ", ours " + ToHex(Ours));
  }
  EXPECT_EQ(Gb2312Pairs, 7445);
  // 936's 131 (the euro sign at 80 hex), and the middle dot A1A4, the dash A1AA and the
  // apostrophe A3A7, which keep 20936's readings (U+30FB, U+2015, U+00B4).
  EXPECT_EQ(Reads, 134);
  // U+2015 goes back to A1AA, where GB2312 text had it, and U+30FB to A1A4.
  EXPECT_EQ(Writes, 2);
  // GBK's own horizontal bar A844 reads as U+2015 too, so it is written as A1AA.
  EXPECT_EQ(RoundTrips, 1);
  std::string Shown;
  for (size_t I = 0; I < Differences.size() && I < 400; ++I) Shown += Differences[I] + "\n";
  if (HasFailure()) ADD_FAILURE() << Differences.size() << " differences, the first:\n" << Shown;
}

}  // namespace page_sweep

namespace page_sweep {

// Each other name of a page is a name Python or iconv takes for the same page: their reading
// under it is their reading of the page (or of the table's name of it). No alias is a name of
// the table in another case, and none names a page outside it.
TEST(CodePageSweep, OtherNamesOfAPageNameThatPageAsAnIndependentConverterTakesThem) {
  if (!testtools::HaveProgram("python3")) GTEST_SKIP() << "no python3 on PATH";
  std::vector<std::string> Arguments = {QL_TEST_DATA "/codepages/alias_sweep.py"};
  std::map<std::string, int> Seen;
  for (const TQlCodePageAlias& A : CodePageAliases()) {
    SCOPED_TRACE(A.Alias);
    const TQlCodePageData* Row = FindCodePageByName(std::string_view(A.Name));
    ASSERT_NE(Row, nullptr);
    std::string Lower;
    for (const char* P = A.Alias; *P; ++P) Lower += char(std::tolower(uint8_t(*P)));
    EXPECT_EQ(++Seen[Lower], 1);
    for (const TQlCodePageData& Other : CodePageTable()) {
      std::string OtherLower;
      for (const char* P = Other.Name; *P; ++P) OtherLower += char(std::tolower(uint8_t(*P)));
      EXPECT_NE(Lower, OtherLower);
    }
    const auto Page = std::find_if(std::begin(GPages), std::end(GPages),
                                   [&](const TPage& P) { return P.CodePage == Row->CodePage; });
    Arguments.push_back(std::string(A.Alias) + "|" + A.Name + "|" + (Page != std::end(GPages) ? Page->Converter : "py:-"));
  }
  const TProcessResult Peer = testtools::RunTool("python3", Arguments);
  ASSERT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
  std::istringstream Lines(Peer.Output);
  std::string Line;
  int Checked = 0;
  while (std::getline(Lines, Line)) {
    ++Checked;
    EXPECT_EQ(Line.substr(Line.find(' ') + 1), "ok") << Line;
  }
  EXPECT_EQ(Checked, static_cast<int>(CodePageAliases().size()));
}

}  // namespace page_sweep
