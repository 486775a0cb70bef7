// The document's sort keys (WideSortKey) against the collator's own keys, byte for byte: names of
// letters and digits take a shorter way, which must give the collator's bytes under every locale.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/code_pages.h"
#include "document/doc_common.h"
#include "platform/locale_services.h"
#include "platform/system_settings.h"

namespace ql {
namespace {

std::vector<WideString> TrickyNames() {
  std::vector<WideString> Names = {
      u"", u"0", u"1", u"9", u"10", u"100000", u"a", u"A", u"z", u"Z", u"aB", u"Ab", u"ch", u"CH", u"Ch", u"cs", u"dz",
      u"dzs", u"aa", u"AA", u"ll", u"LL", u"nj", u"y", u"i", u"I", u"ij", u"IJ", u"v", u"w", u"vw", u"th", u"oe",
      u"ae", u"ss", u"x1", u"Hello", u"hello", u"HELLO", u"Form1", u"Label12", u"btnOK", u"z9", u"9z", u"0a", u"Zz9",
      u"a b", u"a;b", u"a-b", u"a_b", u"a.b", u"1;2", u"\u00e9", u"e\u0301", u"\u00df", u"SS", u"\u0130", u"\u0131",
      u"\u00e5", u"\u00c5", u"a\u030a", u"\u00f1", u"\u00fc", u"\u0436", u"\u65e5\u672c", u"\U0001F600", u"\xd800",
      u"abc\u00e4", u"\u00e4bc", u"a\u0000b", u"\t", u"A1b2C3d4"};
  // Runs around the lengths where the levels below the primary one change their compression.
  for (const size_t Length : {2u, 31u, 32u, 33u, 34u, 35u, 63u, 64u, 65u, 66u, 67u, 100u, 200u}) {
    Names.push_back(WideString(Length, u'7'));
    Names.push_back(WideString(Length, u'q'));
    Names.push_back(WideString(Length, u'Q'));
  }
  // Punctuation and space among letters and digits, in runs, at the ends, in other cases; names
  // equal to them under the collation through other units (an ignorable one, full-width forms).
  for (const char16_t* Name :
       {u" ", u"  ", u" a", u"a ", u"_", u"__", u"a__b", u"_a", u"a_", u"-", u"a--b", u"-1", u"a..b", u".a", u"a.",
        u"~", u"!", u"a!b", u"!!", u"\"'`", u"a/b\\c", u"(x)", u"[0]", u"{}", u"a|b", u"#1", u"$x", u"%d", u"&amp;",
        u"*", u"+-", u",;:", u"<=>", u"?", u"@", u"^", u"Label0001.Caption", u"label0001.caption",
        u"LABEL0001.CAPTION", u"Label0001_Caption", u"Label0001-Caption", u"Label0001 Caption", u"Form1.Button_OK",
        u"IDS_FILE-OPEN", u"a\u200b.b", u"a.\u200bb", u"\uff21.b", u"a\u00a0b", u"a\u2010b", u"a.\u00e9",
        u"\u00e9.a", u"a_\u0301b", u"a-b\u0000", u"\x7f", u"a\x7f" u"b", u"\x1f"})
    Names.push_back(Name);
  // Every pair of printable ASCII characters.
  WideString Printable;
  for (WideChar C = 0x20; C < 0x7F; ++C) Printable += C;
  for (const WideChar A : Printable)
    for (const WideChar B : Printable) Names.push_back(WideString{A, B});
  // Mixed names of every length up to past the longest taken the short way: of letters and
  // digits, and of every printable character.
  const WideString Plain = u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::mt19937 Random(26);
  for (const WideString& Chars : {Plain, Printable})
    for (int I = 0; I < 400; ++I) {
      WideString Name(1 + Random() % 70, u' ');
      for (WideChar& C : Name) C = Chars[Random() % Chars.size()];
      Names.push_back(Name);
    }
  return Names;
}

class SortKeys : public ::testing::Test {
 protected:
  void TearDown() override { ResetSystemSettings(); }
};

TEST_F(SortKeys, AreTheCollatorsKeysUnderEveryLocale) {
  struct TCase {
    const char* Name;
    uint32_t Lcid;
  };
  // Tailored locales (contractions of letters, other letter orders, case rules) between plain
  // ones, so the keys must follow each change of the setting.
  const TCase Cases[] = {{"en-US", 0x0409}, {"da-DK", 0x0406}, {"de-DE", 0x0407}, {"cs-CZ", 0x0405},
                         {"en-GB", 0x0809}, {"sk-SK", 0x041B}, {"lt-LT", 0x0427}, {"es-ES_tradnl", 0x040A},
                         {"es-ES", 0x0C0A}, {"tr-TR", 0x041F}, {"sv-SE", 0x041D}, {"hu-HU", 0x040E},
                         {"et-EE", 0x0425}, {"fr-FR", 0x040C}, {"fr-CA", 0x0C0C}, {"ja-JP", 0x0411},
                         {"zh-CN", 0x0804}, {"ru-RU", 0x0419}, {"invariant", 0x007F}, {"unknown", 0x7FFF},
                         {"en-US again", 0x0409}};
  const std::vector<WideString> Names = TrickyNames();
  std::string Ours, Theirs, Block;
  for (const TCase& Case : Cases) {
    SystemSettings().UserDefaultLcid = Case.Lcid;
    for (const bool CaseSensitive : {false, true}) {
      // The keys appended one after another (AppendWideSortKey) hold the same bytes.
      Block = "head";
      for (const WideString& Name : Names) {
        const bool Made = WideSortKey(Name, CaseSensitive, Ours);
        const bool Expected = PlatformSortKey(LOCALE_USER_DEFAULT, CaseSensitive ? 0 : NORM_IGNORECASE, Name, Theirs);
        ASSERT_EQ(Made, Expected) << Case.Name << " " << WideToUtf8(Name);
        // The collator's key, then after a zero byte the part that tells tied names apart.
        if (Expected) {
          ASSERT_GT(Ours.size(), Theirs.size()) << Case.Name << " " << WideToUtf8(Name);
          ASSERT_EQ(Ours.substr(0, Theirs.size()), Theirs)
              << Case.Name << (CaseSensitive ? " case-sensitive " : " ") << WideToUtf8(Name);
          ASSERT_EQ(Ours[Theirs.size()], '\0') << Case.Name << " " << WideToUtf8(Name);
        }
        const size_t Start = Block.size();
        ASSERT_EQ(AppendWideSortKey(Name, CaseSensitive, Block), Expected) << Case.Name << " " << WideToUtf8(Name);
        ASSERT_EQ(Block.substr(Start), Expected ? Ours : std::string()) << Case.Name << " " << WideToUtf8(Name);
      }
    }
  }
}

// Where the ranks of letters and digits are offered, names of them compare and are equal as their
// collation keys are, under every locale and strength.
TEST_F(SortKeys, RanksOfPlainNamesOrderThemAsTheirKeys) {
  const uint32_t Lcids[] = {0x0409, 0x0406, 0x0407, 0x0405, 0x041B, 0x0427, 0x040A, 0x041F, 0x041D,
                            0x040E, 0x0425, 0x040C, 0x0411, 0x0804, 0x0419, 0x007F, 0x7FFF, 0x0409};
  const std::vector<WideString> Names = TrickyNames();
  int Offered = 0;
  for (const uint32_t Lcid : Lcids) {
    SystemSettings().UserDefaultLcid = Lcid;
    for (const bool CaseSensitive : {false, true}) {
      uint8_t Ranks[128];
      if (!PlainSortRanks(CaseSensitive, Ranks)) continue;
      ++Offered;
      struct TNamed {
        WideString Name, Ranked;
        std::string Key;
      };
      std::vector<TNamed> Plain;
      for (const WideString& Name : Names) {
        if (Name.empty() || Name.size() > MaxRankedName) continue;
        WideString Ranked;
        for (const WideChar C : Name) Ranked += C < 128 ? WideChar{Ranks[C]} : WideChar{0};
        if (Ranked.find(WideChar{0}) != WideString::npos) continue;
        TNamed Named{Name, Ranked, {}};
        ASSERT_TRUE(WideSortKey(Name, CaseSensitive, Named.Key)) << Lcid << " " << WideToUtf8(Name);
        Plain.push_back(std::move(Named));
      }
      ASSERT_GT(Plain.size(), 1000u) << Lcid;
      std::sort(Plain.begin(), Plain.end(), [](const TNamed& A, const TNamed& B) { return A.Key < B.Key; });
      // Sorted by key, the rank strings rise with the keys and are equal exactly where they are.
      for (size_t I = 1; I < Plain.size(); ++I) {
        const TNamed &A = Plain[I - 1], &B = Plain[I];
        ASSERT_EQ(A.Key == B.Key, A.Ranked == B.Ranked)
            << Lcid << (CaseSensitive ? " case-sensitive " : " ") << WideToUtf8(A.Name) << " / " << WideToUtf8(B.Name);
        ASSERT_LE(A.Ranked, B.Ranked) << Lcid << (CaseSensitive ? " case-sensitive " : " ") << WideToUtf8(A.Name)
                                      << " / " << WideToUtf8(B.Name);
      }
    }
  }
  // The plain locales offer them both with and without regard to case.
  EXPECT_GE(Offered, 2);
}

TEST_F(SortKeys, OrderNamesAsTheComparisonDoes) {
  const std::vector<WideString> Names = {u"10",  u"9",   u"a10", u"A9",  u"b",   u"B",           u"ab",
                                         u"aB",  u"Ab",  u"\u00e4b", u"z", u"a.b", u"A.B", u"a\u200b.b",
                                         u"a_b", u"a-b", u"a b", u"a", u"a.", u"_", u"Label2.Caption", u"Label10.Caption",
                                         u"a\bb", u"A\bB", u"\x1b[0m", u"[0m", u"[0M", u"e\u0301", u"\u00e9", u"\u00c9",
                                         u"\uff21", u"A"};
  std::string A, B;
  for (const bool CaseSensitive : {false, true})
    for (const WideString& X : Names)
      for (const WideString& Y : Names) {
        ASSERT_TRUE(WideSortKey(X, CaseSensitive, A));
        ASSERT_TRUE(WideSortKey(Y, CaseSensitive, B));
        const int ByKey = A.compare(B);
        const int ByText = CaseSensitive ? WideCompareStr(X, Y) : WideCompareText(X, Y);
        EXPECT_EQ((ByKey > 0) - (ByKey < 0), (ByText > 0) - (ByText < 0))
            << WideToUtf8(X) << " / " << WideToUtf8(Y) << (CaseSensitive ? " case-sensitive" : "");
      }
}

// Only the same name (in another case, where case is ignored) compares equal and has an equal
// key, under tailored and plain locales: names the collation ties go by their units. The names
// sorted by key then hold every pair of tied neighbours.
TEST_F(SortKeys, OnlyTheSameNameIsEqual) {
  std::vector<WideString> Names = TrickyNames();
  for (const char16_t* Name : {u"a\bb", u"A\bB", u"\x1b[0m", u"[0m", u"a\x01", u"\x01" u"a", u"ab\x7f"})
    Names.push_back(Name);
  // Simple case folding, code point by code point: "\u00df" and "ss" stay apart.
  auto Folded = [](const WideString& Name) {
    WideString Result;
    for (size_t I = 0; I < Name.size();) {
      UChar32 C;
      U16_NEXT(Name.data(), I, Name.size(), C);
      if (!U_IS_SURROGATE(C)) C = u_foldCase(C, U_FOLD_CASE_DEFAULT);
      if (C > 0xFFFF) {
        Result += static_cast<WideChar>(U16_LEAD(C));
        Result += static_cast<WideChar>(U16_TRAIL(C));
      } else {
        Result += static_cast<WideChar>(C);
      }
    }
    return Result;
  };
  for (const uint32_t Lcid : {0x0409u, 0x0407u, 0x0405u, 0x041Fu}) {
    SystemSettings().UserDefaultLcid = Lcid;
    for (const bool CaseSensitive : {false, true}) {
      std::vector<std::pair<std::string, const WideString*>> Keyed;
      for (const WideString& Name : Names) {
        std::string Key;
        ASSERT_TRUE(WideSortKey(Name, CaseSensitive, Key));
        Keyed.emplace_back(std::move(Key), &Name);
      }
      std::sort(Keyed.begin(), Keyed.end());
      for (size_t I = 1; I < Keyed.size(); ++I) {
        const WideString &A = *Keyed[I - 1].second, &B = *Keyed[I].second;
        // Equal keys only for the same name (a locale may still tell apart what case folding
        // equates, as Turkish does "I" and "i"); the comparison agrees with the keys.
        const bool EqualKeys = Keyed[I - 1].first == Keyed[I].first;
        if (EqualKeys) {
          ASSERT_EQ(CaseSensitive ? A : Folded(A), CaseSensitive ? B : Folded(B))
              << Lcid << (CaseSensitive ? " case-sensitive " : " ") << WideToUtf8(A) << " / " << WideToUtf8(B);
        }
        const int ByText = CaseSensitive ? WideCompareStr(A, B) : WideCompareText(A, B);
        ASSERT_EQ(ByText == 0, EqualKeys) << Lcid << " " << WideToUtf8(A) << " / " << WideToUtf8(B);
        ASSERT_LE(ByText, 0) << Lcid << " " << WideToUtf8(A) << " / " << WideToUtf8(B);
      }
    }
  }
}

}  // namespace
}  // namespace ql
