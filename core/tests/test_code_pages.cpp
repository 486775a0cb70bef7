/*
 * Checks a table of 142 code pages, the conversions between UTF-16 text and bytes, and the
 * multi-language converter that serves part of those pages. Table tests look rows up by number,
 * name, script and locale id; conversion tests call WideToAnsi and AnsiToWide and often compare
 * hex, so that a mismatch prints as digits. Expected results come from literals, a fixture file
 * and the shipped mapping tables. Two tests change shared state, the system ANSI code page and the
 * shared converter's Available flag, and reset it before they end so that later tests start from
 * the defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "core/code_pages.h"
#include "core/tests/test_hex.h"
#include "core/exceptions.h"
#include "core/locale_tables.h"
#include "platform/icu_codepage.h"
#include "platform/system_settings.h"

using namespace ql;
using ql::testhex::FromHex;
using ql::testhex::ToHex;

// --- the table ---

TEST(CodePageTable, RowsAndFamiliesInOrder) {
  auto Table = CodePageTable();
  // A fatal check, because the lines below index the table by fixed row numbers up to 141.
  ASSERT_EQ(Table.size(), 142u);
  struct {
    int First, Last;
    TQlEncodingFamily Family;
  } Ranges[] = {{0, 13, efAnsi},    {14, 31, efIso},      {32, 47, efMac},      {48, 64, efOem},
                {65, 102, efEbcdic}, {103, 104, efUtf8}, {105, 105, efUtf16Le}, {106, 106, efUtf16Be},
                {107, 141, efOther}};
  // The ranges are inclusive and leave no gap from 0 to 141, so each row is checked once. A row
  // inserted in the middle shifts the ranges after it.
  for (auto& R : Ranges)
    for (int I = R.First; I <= R.Last; ++I) EXPECT_EQ(Table[I].Family, R.Family) << "row " << I;
  EXPECT_EQ(Table[0].CodePage, 1252u);
  EXPECT_EQ(Table[13].CodePage, 950u);
  EXPECT_EQ(Table[141].CodePage, 57011u);
  EXPECT_STREQ(Table[107].Name, "Johab");
  EXPECT_EQ(std::u16string(Table[110].Description), u"Elten Taiwan");
}

TEST(CodePageTable, LookupsByNumberAndName) {
  EXPECT_EQ(CodePageOfName("iso-8859-1"), 28591u);
  EXPECT_EQ(CodePageOfName("ISO-8859-1"), 0u);  // names compare exactly
  EXPECT_EQ(CodePageOfName(u"windows-1250"), 1250u);
  EXPECT_EQ(CodePageOfName("iso-2022-jp"), 50220u);  // the first of two rows of that name
  // Numbers map to names without ambiguity, but not back: 50222 and 50220 share this name, and the
  // lookup by name gives 50220.
  EXPECT_EQ(CodePageName(50222), "iso-2022-jp");
  EXPECT_EQ(CodePageName(20269), "iso-6937");
  EXPECT_EQ(ScriptOfCodePage(932), scJapanese);
  EXPECT_EQ(ScriptOfCodePage(57003), scBengali);
  ASSERT_NE(FindCodePageByName("x-mac-croatian"), nullptr);
  EXPECT_EQ(FindCodePageByName("x-mac-croatian")->CodePage, 10082u);
}

TEST(CodePageTable, UnknownPagesAndNamesGiveTheDefaults) {
  // 437 is a page the system can convert, yet it has no row here, so table lookups treat it like
  // the made-up numbers. 0 is not resolved to the system's ANSI page by these functions either,
  // unlike in the conversions.
  for (uint32_t Cp : {0u, 1u, 437u, 12345u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(Cp);
    EXPECT_EQ(FindCodePage(Cp), nullptr);
    EXPECT_EQ(CodePageName(Cp), "");
    EXPECT_EQ(EncodingFamilyOfCodePage(Cp), efOther);
    EXPECT_EQ(ScriptOfCodePage(Cp), 0);
    EXPECT_EQ(CodePageSupport(Cp), 0);
    EXPECT_FALSE(IsMLangOnlyCodePage(Cp));
  }
  // The second and third names are windows-1252 with one character cut off and one added, so a
  // lookup that compares just a prefix would fail here. "UTF-8" misses because of its case.
  for (const char* Name : {"", "windows-125", "windows-12522", "UTF-8", "latin1"}) {
    SCOPED_TRACE(Name);
    EXPECT_EQ(CodePageOfName(Name), 0u);
    EXPECT_EQ(FindCodePageByName(Name), nullptr);
  }
  MarkCodePageSupport(12345, cpcWindows);  // ignored
  EXPECT_EQ(CodePageSupport(12345), 0);
}

// Case matters for some names and not for others: "UTF-8" and "UNICODEfffe" are recognised in
// either case, while "IBM850" gives efOther although "ibm850" is an OEM name. The UTF-7 name
// counts as efUtf8, in line with page 65000.
TEST(CodePageTable, EncodingFamilyOfName) {
  struct {
    const char* Name;
    TQlEncodingFamily Family;
  } Cases[] = {{"utf-8", efUtf8},         {"UTF-8", efUtf8},          {"UTF-16", efUtf16Le},
               {"Unicode", efUtf16Le},    {"iso-10646-ucs-2", efUtf16Le}, {"UCS-2", efUtf16Le},
               {"unicodeFFFE", efUtf16Be}, {"UNICODEfffe", efUtf16Be}, {"utf-7", efUtf8},
               {"ibm850", efOem},         {"IBM850", efOther},        {"CP870", efEbcdic},
               {"koi8-r", efOther},       {"macintosh", efMac},       {"nonsense", efOther}};
  for (auto& C : Cases) {
    EXPECT_EQ(EncodingFamilyOfName(C.Name), C.Family) << C.Name;
    // The wide overload must agree with the narrow one on the same name.
    EXPECT_EQ(EncodingFamilyOfName(AsciiToWide(C.Name)), C.Family) << C.Name;
  }
  EXPECT_EQ(EncodingFamilyOfCodePage(65000), efUtf8);
  EXPECT_EQ(EncodingFamilyOfCodePage(1201), efUtf16Be);
}

TEST(CodePageTable, ScriptLookups) {
  EXPECT_EQ(DefaultCodePageOfScript(scLatin), 1252u);
  EXPECT_EQ(DefaultCodePageOfScript(scCyrillic), 1251u);
  EXPECT_EQ(DefaultCodePageOfScript(scJapanese), 932u);
  EXPECT_EQ(DefaultCodePageOfScript(scDevanagari), 57002u);
  EXPECT_EQ(DefaultCodePageOfScript(scDefault), 65000u);
  // A script without a row falls back to 1252, the same answer as for Latin, so this result alone
  // does not tell whether the script has a page of its own.
  EXPECT_EQ(DefaultCodePageOfScript(scArmenian), 1252u);  // no row has it

  for (uint8_t S : {scLatin, scGreek, scCyrillic, scArabic, scHebrew, scJapanese, scChineseTraditional,
                    scChineseSimplified, scKorean, scThai})
    EXPECT_TRUE(HasWindowsCodePage(S)) << int(S);
  // Having a row is not enough: Devanagari has page 57002 but no Windows page, and Armenian stays
  // false although its default page is 1252.
  for (uint8_t S : {scDefault, scArmenian, scGeorgian, scDevanagari, scTamil})
    EXPECT_FALSE(HasWindowsCodePage(S)) << int(S);

  EXPECT_EQ(EncodingNameOfScript(scCyrillic, EncodingFamilies({efIso})), "iso-8859-5");
  // An empty family set means no restriction, not no match.
  EXPECT_EQ(EncodingNameOfScript(scCyrillic, 0), "windows-1251");
  // The Mac name is returned although efOther is listed first: the set carries no order, and the
  // Mac rows stand before the efOther rows in the table.
  EXPECT_EQ(EncodingNameOfScript(scCyrillic, EncodingFamilies({efOther, efMac})), "x-mac-cyrillic");
  // Devanagari has a row, but none in the ANSI family, so the filter leaves an empty name rather
  // than falling back to another family.
  EXPECT_EQ(EncodingNameOfScript(scDevanagari, EncodingFamilies({efAnsi})), "");
}

// The low 10 bits of an LCID are the primary language and the bits above them the sublanguage.
// Both matter: 0x0404, 0x0804 and 0x0C04 share primary language 0x04 with sublanguages 1, 2 and 3,
// and give 950, 936 and 950. Likewise 0x081A gives 1250 but 0x0C1A gives 1251, so a lookup by
// primary language alone would get these wrong.
TEST(CodePageTable, LcidToAnsiCodePage) {
  struct {
    uint32_t Lcid, CodePage;
  } Cases[] = {
      {0x0C04, 950}, {0x1404, 950}, {0x0404, 950}, {0x0804, 936}, {0x1004, 936}, {0x0004, 936},
      {0x0409, 1252}, {0x0407, 1252}, {0x0419, 1251}, {0x0405, 1250}, {0x0408, 1253}, {0x040D, 1255},
      {0x0401, 1256}, {0x0429, 1256}, {0x0411, 932}, {0x0412, 949}, {0x041E, 874}, {0x041F, 1254},
      {0x0425, 1257}, {0x042A, 1258}, {0x041A, 1250}, {0x081A, 1250}, {0x0C1A, 1251}, {0x042C, 1254},
      {0x082C, 1251}, {0x0443, 1254}, {0x0843, 1251},
      {0x0439, 1252},  // Hindi has no ANSI code page: the primary-language rule gives the default
  };
  for (auto& C : Cases) EXPECT_EQ(LcidToAnsiCodePage(C.Lcid), C.CodePage) << std::hex << C.Lcid;
}

// --- conversions ---

// Bytes that Python's codecs give for the same text (core/tests/data/codepages/make_expected.py).
TEST(CodePageConversion, MatchesAnIndependentConverter) {
  std::ifstream In(QL_TEST_DATA "/codepages/expected.tsv");
  ASSERT_TRUE(In) << "fixture missing";
  std::string Line;
  int Rows = 0;
  std::set<uint32_t> Pages;
  while (std::getline(In, Line)) {
    if (Line.empty() || Line[0] == '#') continue;
    std::istringstream Fields(Line);
    uint32_t Cp;
    std::string Kind, TextHex, BytesHex;
    // Text and bytes are written as hex, so spaces and control characters in them cannot split a
    // field when the stream reads up to white space.
    Fields >> Cp >> Kind >> TextHex >> BytesHex;
    WideString Text = Utf8ToWide(FromHex(TextHex));
    SCOPED_TRACE("code page " + std::to_string(Cp) + " " + Kind + " " + TextHex);
    ASSERT_TRUE(FindCodePage(Cp) != nullptr);
    EXPECT_EQ(ToHex(WideToAnsi(Text, Cp)), BytesHex);
    // Rows of another kind are checked from text to bytes alone; just the exact ones promise that
    // the bytes read back to the same text.
    if (Kind == "exact") {
      EXPECT_TRUE(AnsiToWide(FromHex(BytesHex), Cp) == Text);
    }
    ++Rows;
    Pages.insert(Cp);
  }
  // Without a minimum, a fixture that had lost its rows would pass, since the loop would have
  // nothing to compare. The list of pages below guards in the same way against losing a single
  // page.
  EXPECT_GE(Rows, 90);
  for (uint32_t Cp : {1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 932u, 936u, 949u, 950u,
                      874u, 20866u, 28591u, 28592u, 28593u, 28594u, 28595u, 28596u, 28597u, 28598u, 28599u,
                      28605u, 50220u, 65001u, 1200u, 1201u})
    EXPECT_TRUE(Pages.count(Cp)) << Cp;
}

// Every page the machine converts takes ASCII text there and back; single-byte pages take every
// byte they map there and back.
TEST(CodePageConversion, EveryConvertiblePageRoundTrips) {
  const WideString Sample = u"Hello World 0123456789";
  int Convertible = 0;
  for (const TQlCodePageData& Row : CodePageTable()) {
    SCOPED_TRACE(Row.CodePage);
    if (Row.Support == 0) continue;  // raises, see EveryTablePageNamesItsConverter
    ++Convertible;
    if (Row.CodePage == 21027) continue;  // its table reads 8, 9, H, I, Q, R, Y and Z one way only
    AnsiString Bytes = WideToAnsi(Sample, Row.CodePage);
    ASSERT_FALSE(Bytes.empty());
    EXPECT_TRUE(AnsiToWide(Bytes, Row.CodePage) == Sample);
  }
  EXPECT_GE(Convertible, 100);

  for (uint32_t Cp : {1250u, 1251u, 1252u, 1253u, 1254u, 1257u, 874u, 20866u, 21866u, 28591u, 28592u, 28595u,
                      28605u, 437u, 850u, 866u, 10000u, 1047u, 1140u, 20127u}) {
    SCOPED_TRACE(Cp);
    int Mapped = 0;
    // Byte 0 is left out here; ZeroCharactersKeepTheirPlace covers zeros.
    for (int B = 1; B < 256; ++B) {
      std::string Byte(1, char(B));
      WideString W = AnsiToWide(Byte, Cp);
      // Fatal, because W[0] is read next and an empty result has no first character.
      ASSERT_EQ(W.size(), 1u) << B;
      // Both values can stand for an undefined byte. A byte that truly maps to U+001A is skipped
      // as well, so it is neither compared nor counted.
      if (W[0] == u'\xFFFD' || W[0] == u'\x1A') continue;  // a byte the page leaves undefined
      ++Mapped;
      EXPECT_EQ(ToHex(WideToAnsi(W, Cp)), ToHex(Byte)) << B;
    }
    // The bound leaves room for a page that maps nothing above 0x7F: bytes 0x01 to 0x7F are 127,
    // less the skipped 0x1A makes 126.
    EXPECT_GE(Mapped, 120);
  }
}

// Texts and bytes are built with explicit lengths because a plain literal would end at its first
// zero. In the stateful case the converter must return to ASCII before the zero: ESC $ B, the two
// bytes of the character, ESC ( B, then the zero and "a", 10 bytes in all. A zero passed through
// without that return would leave the shift open at the zero.
TEST(CodePageConversion, ZeroCharactersKeepTheirPlace) {
  struct {
    const char* Name;
    WideString Text;
    uint32_t Cp;
    std::string Bytes;
  } Cases[] = {
      {"middle", WideString(u"a\0b", 3), 1252, std::string("a\0b", 3)},
      {"final", WideString(u"ab\0", 3), 1252, std::string("ab\0", 3)},
      {"leading and doubled", WideString(u"\0\0x", 3), 1252, std::string("\0\0x", 3)},
      {"only zeros", WideString(u"\0\0", 2), 1252, std::string("\0\0", 2)},
      {"double-byte page", WideString(u"\x65E5\0\x672C", 3), 932, std::string("\x93\xfa\0\x96\x7b", 5)},
      {"stateful page", WideString(u"\x65E5\0a", 3), 50220, std::string("\x1b$BF|\x1b(B\0a", 10)},
      {"ebcdic", WideString(u"A\0", 2), 1047, std::string("\xc1\0", 2)},
      // UTF-16 in bytes carries a zero unit as two zero bytes.
      {"utf-16le", WideString(u"a\0b", 3), 1200, std::string("a\0\0\0b\0", 6)},
      {"utf-16be", WideString(u"a\0", 2), 1201, std::string("\0a\0\0", 4)},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ToHex(WideToAnsi(C.Text, C.Cp)), ToHex(C.Bytes));
    EXPECT_TRUE(AnsiToWide(C.Bytes, C.Cp) == C.Text);
  }
}

TEST(CodePageConversion, CodePageZeroIsTheSystemAnsiCodePage) {
  SystemSettings().AnsiCodePage = 1251;
  // Page 1251 places the capital letters from U+0410 at 0xC0, so U+0416 is 0xC0 + 6 = 0xC6.
  EXPECT_EQ(WideToAnsi(u"\x0416", 0), "\xC6");
  EXPECT_TRUE(AnsiToWide("\xC6", 0) == u"\x0416");
  // Changing the setting again shows that page 0 is resolved at each call and not remembered from
  // the first one.
  SystemSettings().AnsiCodePage = 932;
  EXPECT_EQ(WideToAnsi(u"\x65E5", 0), "\x93\xFA");
  // The reset must come before the next check, which relies on the default page, and before other
  // tests run. The checks above are non-fatal, so a failed one does not skip it.
  ResetSystemSettings();
  EXPECT_EQ(WideToAnsi(u"\x20AC"), "\x80");  // 1252 by default
}

// An unknown number gives an empty result and no exception, so a caller cannot tell it from empty
// input by the result. The multi-language converter, called directly, raises instead.
TEST(CodePageConversion, UnknownPagesGiveNothing) {
  for (uint32_t Cp : {12345u, 1u << 31}) {
    SCOPED_TRACE(Cp);
    EXPECT_EQ(WideToAnsi(u"abc", Cp), "");
    EXPECT_EQ(AnsiToWide("abc", Cp), u"");
    EXPECT_EQ(WideToAnsi(WideString(u"a\0b", 3), Cp), std::string("\0", 1));  // only the zero stays
  }
  EXPECT_EQ(WideToAnsi(u"", 1252), "");
  EXPECT_EQ(AnsiToWide("", 1252), u"");
  // A page outside the table that the system converts (OEM 437 of DOS tables) is no unknown page.
  EXPECT_TRUE(AnsiToWide("\x80\xE1\xDB", 437) == u"\x00C7\x00DF\x2588");
}

// Which converter serves each row of the table on this machine. A row that none serves raises an
// error naming the page instead of converting to nothing.
TEST(CodePageConversion, EveryTablePageNamesItsConverter) {
  struct TRow {
    uint32_t CodePage;
    const char* BackEnd;
  };
  const TRow Rows[] = {
      {1252, "ICU"}, {1250, "ICU"}, {1251, "ICU"}, {1253, "ICU"}, {1254, "ICU"}, {1255, "ICU"},
      {1256, "ICU"}, {1257, "ICU"}, {1258, "ICU"}, {874, "ICU"}, {932, "ICU"}, {936, "ICU"},
      {949, "ICU"}, {950, "ICU"}, {28591, "ICU"}, {28592, "ICU"}, {28593, "ICU"}, {28594, "ICU"},
      {28595, "ICU"}, {28596, "ICU"}, {28597, "ICU"}, {28598, "ICU"}, {28599, "ICU"}, {28605, "ICU"},
      {38598, "ICU"}, {50220, "ICU"}, {50221, "ICU"}, {50222, "ICU"}, {50225, "ICU"}, {50227, "ICU"},
      {50229, "ICU"}, {20269, "iconv"}, {10000, "ICU"}, {10001, "ICU"}, {10002, "ICU"}, {10003, "ICU"},
      {10004, "ICU"}, {10005, "ICU"}, {10006, "ICU"}, {10007, "ICU"}, {10008, "ICU"}, {10010, "ICU"},
      {10017, "ICU"}, {10021, "ICU"}, {10029, "ICU"}, {10079, "ICU"}, {10081, "ICU"}, {10082, "ICU"},
      {708, "ICU"}, {720, "ICU"}, {737, "ICU"}, {775, "ICU"}, {850, "ICU"}, {852, "ICU"},
      {855, "ICU"}, {857, "ICU"}, {858, "ICU"}, {860, "ICU"}, {861, "ICU"}, {862, "ICU"},
      {863, "ICU"}, {864, "ICU"}, {865, "ICU"}, {866, "ICU"}, {869, "ICU"}, {870, "ICU"},
      {875, "ICU"}, {1026, "ICU"}, {1047, "ICU"}, {1140, "ICU"}, {1141, "ICU"}, {1142, "ICU"},
      {1143, "ICU"}, {1144, "ICU"}, {1145, "ICU"}, {1146, "ICU"}, {1147, "ICU"}, {1148, "ICU"},
      {1149, "ICU"}, {20273, "ICU"}, {20277, "ICU"}, {20278, "ICU"}, {20280, "ICU"}, {20284, "ICU"},
      {20285, "ICU"}, {20290, "ICU"}, {20297, "ICU"}, {20420, "ICU"}, {20423, "iconv"}, {20424, "ICU"},
      {20833, "ICU"}, {20838, "ICU"}, {20871, "ICU"}, {20880, "iconv"}, {20905, "iconv"}, {20924, "ICU"},
      {21025, "ICU"}, {50930, "ICU"}, {50931, "ICU"}, {50933, "ICU"}, {50935, "ICU"}, {50937, "ICU"},
      {50939, "ICU"}, {65000, "ICU"}, {65001, "ICU"}, {1200, "UTF-16"}, {1201, "UTF-16"}, {1361, "iconv"},
      {20000, "ICU"}, {20001, "ICU"}, {20002, "ICU"}, {20003, "ICU"}, {20004, "ICU"}, {20005, "ICU"},
      {20105, "ICU"}, {20106, "iconv"}, {20107, "iconv"}, {20108, "iconv"}, {20127, "ICU"}, {20261, "iconv"},
      {20866, "ICU"}, {20932, "ICU"}, {20936, "ICU"}, {20949, "ICU"}, {21027, "ICU"}, {21866, "ICU"},
      {51932, "ICU"}, {51936, "ICU"}, {51949, "ICU"}, {51950, "ICU"}, {52936, "ICU"}, {54936, "ICU"},
      {57002, "ICU"}, {57003, "ICU"}, {57004, "ICU"}, {57005, "ICU"}, {57006, "ICU"}, {57007, "ICU"},
      {57008, "ICU"}, {57009, "ICU"}, {57010, "ICU"}, {57011, "ICU"},
  };
  // The list below must follow the table's order as well as its size, because rows are paired by
  // index and then compared by number.
  ASSERT_EQ(std::size(Rows), CodePageTable().size());
  int None = 0;
  for (size_t I = 0; I < std::size(Rows); ++I) {
    const TQlCodePageData& Row = CodePageTable()[I];
    SCOPED_TRACE(std::to_string(Row.CodePage) + " " + Row.Name);
    ASSERT_EQ(Row.CodePage, Rows[I].CodePage);
    const char* BackEnd = CodePageBackEnd(Row.CodePage);
    // A null back end means that no converter serves the page; it is spelled "none" here so that
    // it can be compared with the list as a string.
    EXPECT_STREQ(BackEnd ? BackEnd : "none", Rows[I].BackEnd);
    if (std::string(Rows[I].BackEnd) != "none") {
      EXPECT_NE(Row.Support, 0);
      continue;
    }
    // Marking a row "none" in the list also means raising the count expected at the end of this
    // test.
    ++None;
    EXPECT_EQ(Row.Support, 0);
    const WideString Expected = u"Code page " + AsciiToWide(std::to_string(Row.CodePage)) + u" (" +
                                AsciiToWide(Row.Name) + u") cannot be converted: this system has no converter for it";
    // Both directions must refuse the page with the same message: 0 converts text to bytes, 1
    // bytes to text.
    for (int Direction = 0; Direction < 2; ++Direction) {
      try {
        if (Direction == 0) WideToAnsi(u"abc", Row.CodePage);
        else AnsiToWide("abc", Row.CodePage);
        ADD_FAILURE() << "no error, direction " << Direction;
      } catch (const Exception& E) {
        EXPECT_TRUE(E.Message() == Expected) << WideToUtf8(E.Message());
      }
    }
    EXPECT_EQ(WideToAnsi(u"", Row.CodePage), "") << "nothing to convert, nothing to refuse";
  }
  EXPECT_EQ(None, 0);
}

// The pages whose converters the program builds from the published tables it ships: every
// round-trip mapping of a table ("|0": one or two bytes, one character or a sequence of them)
// converts both ways, one at a time and all at once. (Fallbacks, "|1", are not taken, as on every
// other page of the layer.)
TEST(CodePageConversion, ShippedTablesRoundTripTheirMappings) {
  const std::filesystem::path Dir = std::filesystem::path(QL_TEST_DATA) / "../../../platform/data/code_pages";
  int Tables = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(Dir)) {
    if (Entry.path().extension() != ".ucm") continue;
    const std::string Stem = Entry.path().stem().string();  // windows-NNNNN-2000, apple-NNNNN, microsoft-NNN
    // The number starts after the first hyphen, and stoul stops at the first character that is no
    // digit, so a stem such as "windows-12345-2000" gives 12345.
    const uint32_t Cp = uint32_t(std::stoul(Stem.substr(Stem.find('-') + 1)));
    SCOPED_TRACE(Stem);
    ++Tables;
    std::ifstream In(Entry.path());
    std::string Line;
    WideString AllText;
    std::string AllBytes;
    int RoundTrips = 0;
    while (std::getline(In, Line)) {
      // "<U0021><UF87F> \xAD\xB0 |0": the characters, the bytes, the kind.
      WideString Text;
      std::string Bytes;
      size_t At = 0;
      // One mapping may start with several <U...> groups, which are joined into one text. At may
      // reach the end of the line; compare then sees an empty piece and the loop ends.
      while (Line.compare(At, 2, "<U") == 0) {
        const size_t End = Line.find('>', At);
        if (End == std::string::npos) break;
        // The digits lie between "<U" and ">". For "<U0021>" at 0, End is 6, so 4 characters are
        // taken from position 2: "0021", that is 0x21.
        const unsigned long Code = std::stoul(Line.substr(At + 2, End - At - 2), nullptr, 16);
        if (Code > 0xFFFF) {
          // Characters above U+FFFF become a surrogate pair. For U+1F600 the offset is 0xF600; its
          // upper bits give 0xD800 + 0x3D = 0xD83D and its low 10 bits 0xDC00 + 0x200 = 0xDE00.
          Text += char16_t(0xD800 + ((Code - 0x10000) >> 10));
          Text += char16_t(0xDC00 + ((Code - 0x10000) & 0x3FF));
        } else {
          Text += char16_t(Code);
        }
        At = End + 1;
      }
      while (At < Line.size() && Line[At] == ' ') ++At;
      while (Line.compare(At, 2, "\\x") == 0) {
        Bytes += char(std::stoul(Line.substr(At + 2, 2), nullptr, 16));
        // Each byte takes four characters in the file: a backslash, an x and two hex digits.
        At += 4;
      }
      while (At < Line.size() && Line[At] == ' ') ++At;
      // Header and comment lines end up here with no text or no bytes and are skipped, as are
      // mappings of a kind other than "|0".
      if (Text.empty() || Bytes.empty() || Line.compare(At, 2, "|0") != 0) continue;
      EXPECT_EQ(ToHex(WideToAnsi(Text, Cp)), ToHex(Bytes)) << Line;
      EXPECT_TRUE(AnsiToWide(Bytes, Cp) == Text) << Line;
      AllText += Text;
      AllBytes += Bytes;
      ++RoundTrips;
    }
    EXPECT_GE(RoundTrips, 128);
    // Joining all mappings shows errors that single conversions hide, such as state or lookahead
    // carried from one character into the next.
    EXPECT_EQ(ToHex(WideToAnsi(AllText, Cp)), ToHex(AllBytes));
    EXPECT_TRUE(AnsiToWide(AllBytes, Cp) == AllText);
  }
  // Adding or removing a .ucm file in that directory means changing this count.
  EXPECT_EQ(Tables, 29);
}

// The pages glibc's iconv serves convert as their tables say, with the system's replacements.
TEST(CodePageConversion, IconvPagesConvertBothWays) {
  struct TCase {
    const char* Name;
    uint32_t Cp;
    WideString Text;
    std::string Bytes;
    bool Exact;  // bytes read back to the text
  };
  // In the last case the character U+4E2D gives one "?" and the surrogate pair two, one for each
  // UTF-16 unit, hence three between "a" and "b". Cases that contain such replacements are not
  // exact, since a "?" cannot lead back to the character it replaced.
  const TCase Cases[] = {
      {"IA5 German has no braces", 20106, u"\u00c4\u00df{", "\x5b\x7e?", false},
      {"IA5 German letters", 20106, u"\u00c4\u00f6\u00df", "\x5b\x7c\x7e", true},
      {"IA5 Swedish", 20107, u"\u00c9\u00c5\u00fc", "\x40\x5d\x7e", true},
      {"IA5 Norwegian", 20108, u"\u00d8\u00e6", "\x5c\x7b", true},
      {"Johab syllable and backslash", 1361, u"\uac00\\", "\x88\x61\x5c", true},
      {"ISO 6937 accent before its letter", 20269, u"\u00e9", "\xc2\x65", true},
      {"T.61 accent before its letter", 20261, u"\u00e9", "\xc2\x65", true},
      {"EBCDIC Greek", 20423, u"\u03a9", "\x67", true},
      {"EBCDIC Cyrillic", 20880, u"1\u0416", "\xf1\xec", true},
      {"EBCDIC Turkish", 20905, u"\u015e", "\x7c", true},
      {"character the page lacks", 20106, u"a\u4e2d\U0001F600b", "a???b", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ToHex(WideToAnsi(C.Text, C.Cp)), ToHex(C.Bytes));
    if (C.Exact) {
      EXPECT_TRUE(AnsiToWide(C.Bytes, C.Cp) == C.Text);
    }
  }
  // A lead byte without its trail byte reads as one replacement character.
  EXPECT_TRUE(AnsiToWide("a\x88", 1361) == u"a\xFFFD");
}

// Bytes the tables under a page leave out or read otherwise than the system's own tables: read
// and written as the system does, so they survive a round trip.
TEST(CodePageConversion, BytesReadAsTheSystemReadsThem) {
  struct TCase {
    const char* Name;
    uint32_t Cp;
    std::string Bytes;
    WideString Text;
  };
  const TCase Cases[] = {
      {"OEM Greek free bytes as C1 controls", 869, "a\x80\x87\x94", u"a\u0080\u0087\u0094"},
      {"OEM Arabic free bytes as C1 controls", 864, "\x9B\x9C\x9F", u"\u009B\u009C\u009F"},
      {"OEM Arabic letter forms", 864, "\xD7\xD8\xF1", u"\uFEC1\uFEC5\u0651"},
      {"OEM Arabic free bytes as private use", 864, "\xA6\xFF", u"\uF8BE\uF8C0"},
      {"Hebrew holam haser", 1255, "\xCA", u"\u05BA"},
      {"Hebrew free bytes as private use", 1255, "\xD9\xFF", u"\uF88D\uF896"},
      {"ISO Arabic free bytes as private use", 28596, "\xA1\xFF", u"\uF7C8\uF7F4"},
      {"EBCDIC Turkish feminine ordinal", 1026, "\x9A", u"\u00AA"},
      {"Johab single bytes as C1 controls", 1361, "\x80\x83", u"\u0080\u0083"},
      {"Johab pair whose second byte is 81 hex", 1361, "\x80\x88\x81", u"\u0080\uAC1C"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both texts are compared as UTF-8 hex so that a mismatch is readable. This would hide a lone
    // surrogate, which page 65001 writes as U+FFFD, but no case here contains one.
    EXPECT_EQ(ToHex(WideToAnsi(AnsiToWide(C.Bytes, C.Cp), 65001)), ToHex(WideToAnsi(C.Text, 65001)));
    EXPECT_EQ(ToHex(WideToAnsi(C.Text, C.Cp)), ToHex(C.Bytes));
  }
  // What the tables read at those bytes is no longer written there.
  EXPECT_EQ(WideToAnsi(u"\uFEC3\uFEC7", 864), "??");
  // The replacement is the page's own question mark, which is 0x6F in EBCDIC and not the ASCII
  // 0x3F.
  EXPECT_EQ(WideToAnsi(u"\u20BA", 1026), "\x6F");
  // A surrogate pair a page lacks is one "?" for each unit, through ICU and through iconv.
  EXPECT_EQ(WideToAnsi(u"a\U0001F600b", 1252), "a??b");
  EXPECT_EQ(WideToAnsi(u"\U0001F600", 936), "??");
  EXPECT_EQ(WideToAnsi(u"\U0001F600", 1361), "??");
  const auto* Johab = LeadBytesOf(1361);
  ASSERT_NE(Johab, nullptr);
  // The flags are indexed by byte value. 0x83 and 0xD4 lie directly beside the lead bytes 0x84 and
  // 0xD3 and must stay clear; with 0x83 set, the single-byte case above would wait for a second
  // byte.
  EXPECT_TRUE((*Johab)[0x84] && (*Johab)[0xD3] && (*Johab)[0xE0] && (*Johab)[0xF9]);
  EXPECT_FALSE((*Johab)[0x83] || (*Johab)[0xD4] || (*Johab)[0x5C]);
}

TEST(CodePageConversion, MalformedInputNeverBreaksConversion) {
  // What happens to a lone surrogate depends on the target: a "?" on the ANSI pages, U+FFFD as EF
  // BF BD in UTF-8, and the unit unchanged in UTF-16, where it also reads back.
  struct {
    const char* Name;
    WideString Text;
    uint32_t Cp;
    std::string Bytes;
  } ToBytes[] = {
      {"lone high surrogate", u"a\xD800z", 1252, "a?z"},
      {"lone low surrogate", u"a\xDC00z", 932, "a?z"},
      {"reversed pair", u"\xDC00\xD800", 1251, "??"},
      {"lone surrogate in utf-8", u"a\xD800", 65001, "a\xEF\xBF\xBD"},
      {"pair in utf-8", u"\xD834\xDD1E", 65001, "\xF0\x9D\x84\x9E"},
      {"lone surrogate kept in utf-16", u"\xD800", 1200, std::string("\x00\xD8", 2)},
      {"not in the page", u"\x4E2D", 1252, "?"},
      {"not in an ebcdic page", u"\x4E2D", 1047, "\x6F"},
  };
  for (auto& C : ToBytes) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ToHex(WideToAnsi(C.Text, C.Cp)), ToHex(C.Bytes));
  }
  EXPECT_TRUE(AnsiToWide(std::string("\x00\xD8", 2), 1200) == u"\xD800");

  // The number of replacement characters is part of the contract. E6 97 is a valid start of a
  // sequence and gives one. ED A0 80 gives three, because A0 may not follow ED, so each byte fails
  // by itself. In the odd UTF-16 input the leftover third byte gives one.
  struct {
    const char* Name;
    // Some literals are split in two because a hex escape takes all hex digits that follow:
    // without the split, "\xFF" would swallow the "b".
    std::string Bytes;
    uint32_t Cp;
    WideString Text;
  } ToText[] = {
      {"bad utf-8", "a\xFF" "b", 65001, u"a\xFFFD" "b"},
      {"truncated utf-8", "a\xE6\x97", 65001, u"a\xFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", 65001, u"\xFFFD\xFFFD\xFFFD"},
      {"odd utf-16 length", std::string("a\0b", 3), 1200, u"a\xFFFD"},
      {"lone lead byte", "a\x93", 932, u"a\xFFFD"},
  };
  for (auto& C : ToText) {
    SCOPED_TRACE(C.Name);
    EXPECT_TRUE(AnsiToWide(C.Bytes, C.Cp) == C.Text);
  }
  // Escape sequences cut short in stateful pages.
  for (const char* Bytes : {"\x1b", "\x1b$", "\x1b$B", "\x1b$BF", "+AG", "~{"}) {
    // No result is expected here, just that each call returns without raising. Each fragment goes
    // through all five pages, including those whose escape syntax it does not belong to.
    for (uint32_t Cp : {50220u, 50221u, 50225u, 65000u, 52936u}) (void)AnsiToWide(Bytes, Cp);
  }
}

// --- the multi-language converter ---

TEST(MLangConverter, PagesOnlyItHandles) {
  EXPECT_TRUE(IsMLangOnlyCodePage(51932));
  EXPECT_TRUE(IsMLangOnlyCodePage(1200));
  EXPECT_FALSE(IsMLangOnlyCodePage(1252));
  EXPECT_EQ(CodePageSupport(1252), CodePageSupportWindows | CodePageSupportMLang);
  EXPECT_EQ(CodePageSupport(20269), CodePageSupportWindows) << "iconv stands in the system layer";
  EXPECT_EQ(CodePageSupport(12345), 0) << "not in the table";
  // Being installed concerns the system layer alone, so a page can be convertible through the
  // multi-language converter and still not count as installed.
  EXPECT_TRUE(IsCodePageInstalled(1252));
  EXPECT_FALSE(IsCodePageInstalled(51932));  // the system layer does not list it
}

// Each row's support is found when the row is first looked up: it must be what the two layers'
// enumerations say, row by row (looked up by number, by name and through the whole table).
TEST(MLangConverter, SupportOfEachRowIsWhatTheLayersEnumerate) {
  const std::vector<uint32_t> System = PlatformEnumSystemCodePages();
  std::set<uint32_t> MLangPages;
  TMLang MLang;
  MLang.EnumCodePages([&](uint32_t Cp, const WideString&, const WideString&) { MLangPages.insert(Cp); });
  // Rebuilds the support flags from the two enumerations, without using the table's own values, so
  // that the comparison means something.
  auto Expected = [&](uint32_t Cp) {
    TQlCodePageSupport Support = 0;
    if (std::find(System.begin(), System.end(), Cp) != System.end()) Support |= CodePageSupportWindows;
    if (MLangPages.count(Cp)) Support |= CodePageSupportMLang;
    return Support;
  };
  // Lookups by name and by number come before the walk over the whole table, because the walk
  // finds the support of all remaining rows and would leave these paths untested.
  for (const char* Name : {"euc-jp", "x-iscii-de", "iso-6937", "x-mac-japanese"}) {
    SCOPED_TRACE(Name);
    const TQlCodePageData* Row = FindCodePageByName(Name);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->Support, Expected(Row->CodePage));
  }
  for (uint32_t Cp : {1361u, 20106u, 65000u, 10001u}) EXPECT_EQ(CodePageSupport(Cp), Expected(Cp)) << Cp;
  for (const TQlCodePageData& Row : CodePageTable()) EXPECT_EQ(Row.Support, Expected(Row.CodePage)) << Row.CodePage;
}

TEST(MLangConverter, SwitchedOffItsPagesGoToTheSystemLayer) {
  const WideString Text = u"\x65E5\x672C";
  // This is the one fatal check in the test and it stands before the flag is changed, so an early
  // exit cannot leave the shared converter switched off.
  ASSERT_EQ(ToHex(WideToAnsi(Text, 51932)), "c6fccbdc");
  MLangConverter().Available = false;
  // With the converter off, the page behaves like an unknown one: an empty result and no
  // exception.
  EXPECT_EQ(WideToAnsi(Text, 51932), "");  // the system layer does not know EUC-JP
  EXPECT_EQ(AnsiToWide("\xC6\xFC", 51932), u"");
  EXPECT_EQ(WideToAnsi(u"\x20AC", 1252), "\x80");  // other pages are unaffected
  ResetMLangConverter();
  EXPECT_TRUE(MLangConverter().Available);
  EXPECT_TRUE(AnsiToWide("\xC6\xFC", 51932) == u"\x65E5");
}

TEST(MLangConverter, UnknownPageRaisesAndStaysAvailable) {
  TMLang MLang;
  try {
    MLang.ToUnicode("abc", 12345);
    FAIL() << "no exception";
  } catch (const Exception& E) {
    EXPECT_TRUE(E.Message() == u"Unknown code page");
  }
  // Page 20269 is in the table but served by the system layer alone, so this converter refuses it
  // even though WideToAnsi can convert it.
  EXPECT_THROW(MLang.FromUnicode(u"abc", 20269), Exception);
  // A refused page is recorded in LastResult but must not switch the converter off; the conversion
  // below shows that the same object still works.
  EXPECT_EQ(MLang.LastResult, 1);
  EXPECT_TRUE(MLang.Available);
  EXPECT_TRUE(MLang.ToUnicode("\xA4\xA2", 51932) == u"\x3042");
}

TEST(MLangConverter, EnumeratesThroughCallbackAndEvent) {
  TMLang MLang;
  std::vector<uint32_t> FromCallback, FromEvent;
  // The event is set before the single enumeration below, which must report each page to both the
  // event and the callback.
  MLang.OnCodePage = [&](TMLang* Sender, uint32_t Cp, const WideString& Web, const WideString& Description) {
    EXPECT_EQ(Sender, &MLang);
    EXPECT_LE(Web.size(), 50u);
    EXPECT_LE(Description.size(), 64u);
    FromEvent.push_back(Cp);
  };
  MLang.EnumCodePages([&](uint32_t Cp, const WideString& Web, const WideString&) {
    EXPECT_FALSE(Web.empty());
    FromCallback.push_back(Cp);
  });
  // Comparing the vectors checks order and number as well as content, so a page reported twice to
  // one of them would fail.
  EXPECT_EQ(FromCallback, FromEvent);
  for (uint32_t Cp : {1252u, 932u, 1200u, 51932u, 65001u})
    EXPECT_NE(std::find(FromCallback.begin(), FromCallback.end(), Cp), FromCallback.end()) << Cp;
}

// Converters are cached per thread: threads converting different pages at once must not mix.
TEST(CodePageConversion, ThreadsConvertAtTheSameTime) {
  struct Job {
    uint32_t Cp;
    WideString Text;
  };
  // The pages differ in kind, single-byte, double-byte, stateful and UTF-8, so a converter shared
  // by mistake between threads would give visibly different bytes.
  const Job Jobs[] = {{1252, u"Gr\xFC\xDF" "e \x20AC"}, {932, u"\x65E5\x672C\x8A9E abc"},
                      {50220, u"\x65E5\x672C abc"}, {65001, u"\x4E2D\xD834\xDD1E"}};
  std::vector<std::thread> Threads;
  // Atomic because all threads may add to it at once.
  std::atomic<int> Failures{0};
  for (const Job& J : Jobs)
    Threads.emplace_back([&J, &Failures] {
      // The reference bytes are made in the same thread, so they could themselves be wrong;
      // reading them back and comparing with the original text covers that.
      AnsiString Expected = WideToAnsi(J.Text, J.Cp);
      for (int I = 0; I < 2000; ++I)
        if (WideToAnsi(J.Text, J.Cp) != Expected || AnsiToWide(Expected, J.Cp) != J.Text) ++Failures;
    });
  // The threads hold references to Jobs and Failures, so they must end before those go out of
  // scope. Destroying a thread that was not joined would also end the program.
  for (auto& T : Threads) T.join();
  EXPECT_EQ(Failures, 0);
}
