// The order of plain names found without the collator, against the collator's own comparison
// (WideCompareText, WideCompareStr), under locales that tailor letters, case and punctuation.
#include <gtest/gtest.h>
#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <random>
#include <string>
#include <vector>

#include "core/code_pages.h"
#include "document/doc_common.h"
#include "document/name_order.h"
#include "platform/system_settings.h"

namespace ql {
namespace {

std::vector<WideString> TrickyNames() {
  std::vector<WideString> Names = {
      u"", u"0", u"1", u"9", u"10", u"09", u"a", u"A", u"z", u"Z", u"aB", u"Ab", u"ab", u"AB", u"ch", u"CH", u"Ch",
      u"cs", u"dz", u"dzs", u"aa", u"AA", u"Aa", u"ll", u"nj", u"y", u"i", u"I", u"ij", u"v", u"w", u"th", u"oe",
      u"ae", u"ss", u"SS", u" ", u"  ", u"a b", u"a  b", u"ab ", u" ab", u"a;b", u"a-b", u"a_b", u"a.b", u"a,b",
      u"a'b", u"a\"b", u"a/b", u"a\\b", u"a|b", u"a~b", u"a`b", u"a^b", u"a@b", u"a#b", u"a$b", u"a%b", u"a&b",
      u"a*b", u"a+b", u"a=b", u"a<b", u"a>b", u"a(b", u"a)b", u"a[b", u"a]b", u"a{b", u"a}b", u"a!b", u"a?b", u"a:b",
      u"-", u"_", u".", u"~", u"!", u"#", u"@", u"[", u"`", u"{", u"|", u"}", u"^", u"a\tb", u"a\x7f" u"b",
      u"a\x01" u"b", u"\u00e9", u"e\u0301", u"e", u"E", u"\u00df", u"\u0130", u"\u0131", u"\u00e5", u"a\u030a",
      u"\u00e4", u"a\u0308", u"na\u00efve", u"naive", u"Naive", u"a\u00a0b", u"\u0436", u"\U0001F600", u"\xd800",
      u"Label0001.Caption", u"Label0002.Caption", u"label0001.caption", u"LABEL0001.CAPTION", u"Label0001.Caption2",
      u"Label0001.Hint", u"Label0001-Caption", u"Label0001_Caption", u"Label0001Caption", u"Label0010.Caption",
      u"Label001.Caption", u"Form1.Button1.Caption", u"Form1.Button10.Caption", u"Form1.Button2.Caption",
      u"TForm1.Caption", u"S_OK", u"S-OK", u"SOK", u"sok", u"abcdefgh", u"abcdefgH", u"abcdefghi", u"abcdefghI",
      u"abcdefghijklmnopq", u"abcdefghijklmnopQ", u"abcdefghijklmnop.", u"abcdefghijklmnop-"};
  // Random names of the characters that matter, long enough for whole blocks and tails.
  const WideString Alphabet = u"aAbBcChHiIyY09 .-_~ä";
  std::mt19937 Random(27);
  for (int I = 0; I < 60; ++I) {
    WideString Name(1 + Random() % 20, u' ');
    for (WideChar& C : Name) C = Alphabet[Random() % Alphabet.size()];
    Names.push_back(Name);
  }
  return Names;
}

class NameOrder : public ::testing::Test {
 protected:
  void TearDown() override { ResetSystemSettings(); }
};

int Sign(int X) { return (X > 0) - (X < 0); }

TEST_F(NameOrder, IsTheCollatorsOrderUnderEveryLocale) {
  struct TCase {
    const char* Name;
    uint32_t Lcid;
    bool Answers;  // the locale's collation is the root's, so plain names are ordered without it
  };
  // Tailored locales (contractions of letters, other letter orders, case rules, punctuation
  // ignored) between plain ones, so the order must follow each change of the setting.
  const TCase Cases[] = {{"en-US", 0x0409, true},        {"da-DK", 0x0406, false}, {"de-DE", 0x0407, true},
                         {"cs-CZ", 0x0405, false},       {"sk-SK", 0x041B, false}, {"fr-FR", 0x040C, true},
                         {"lt-LT", 0x0427, false},       {"es-ES_tradnl", 0x040A, false}, {"tr-TR", 0x041F, false},
                         {"it-IT", 0x0410, true},        {"sv-SE", 0x041D, false}, {"hu-HU", 0x040E, false},
                         {"et-EE", 0x0425, false},       {"fr-CA", 0x0C0C, false}, {"th-TH", 0x041E, false},
                         {"ja-JP", 0x0411, false},       {"ru-RU", 0x0419, false}, {"en-GB", 0x0809, true},
                         {"invariant", 0x007F, true},    {"unknown", 0x7FFF, false}, {"en-US again", 0x0409, true}};
  const std::vector<WideString> Names = TrickyNames();
  for (const TCase& Case : Cases) {
    SystemSettings().UserDefaultLcid = Case.Lcid;
    for (const bool CaseSensitive : {false, true}) {
      int Answered = 0;
      for (const WideString& X : Names)
        for (const WideString& Y : Names) {
          int Ours = 0;
          if (!PlainNameOrder(X, Y, CaseSensitive, Ours)) continue;
          ++Answered;
          const int Theirs = CaseSensitive ? WideCompareStr(X, Y) : WideCompareText(X, Y);
          ASSERT_EQ(Sign(Ours), Sign(Theirs)) << Case.Name << (CaseSensitive ? " case-sensitive " : " ") << "'"
                                              << WideToUtf8(X) << "' / '" << WideToUtf8(Y) << "'";
          ASSERT_NE(Ours, 0);
        }
      // An unknown locale has no collator to agree with: every comparison is left to it (and fails).
      EXPECT_EQ(Answered > 0, Case.Answers) << Case.Name;
    }
  }
}

TEST_F(NameOrder, AnswersForPlainNamesThatDifferAtTheFirstLevel) {
  struct TRow {
    const char16_t* A;
    const char16_t* B;
    bool Answered;
  };
  const TRow Rows[] = {
      {u"Label0001.Caption", u"Label0002.Caption", true}, {u"Label0001.Caption", u"Label0001.Caption2", true},
      {u"a", u"b", true},                                 {u"a-b", u"a.b", true},
      {u"ab", u"aB", false},                              {u"same", u"same", false},
      {u"\u00e4b", u"ac", false},                         {u"a\tb", u"a b", false},
  };
  SystemSettings().UserDefaultLcid = 0x0409;
  for (const TRow& R : Rows)
    for (const bool CaseSensitive : {false, true}) {
      int Result = 0;
      EXPECT_EQ(PlainNameOrder(R.A, R.B, CaseSensitive, Result), R.Answered) << WideToUtf8(R.A) << " / " << WideToUtf8(R.B);
    }
}

// What the plain order stands on: the root collation has no contraction made of ASCII characters
// alone and expands none of them.
TEST_F(NameOrder, RootCollationTakesAsciiCharactersOneByOne) {
  UErrorCode Error = U_ZERO_ERROR;
  UCollator* Collator = ucol_open("", &Error);
  ASSERT_TRUE(U_SUCCESS(Error));
  USet* Contractions = uset_openEmpty();
  USet* Expansions = uset_openEmpty();
  ucol_getContractionsAndExpansions(Collator, Contractions, Expansions, true, &Error);
  ASSERT_TRUE(U_SUCCESS(Error));
  for (UChar32 C = 0; C < 128; ++C) EXPECT_FALSE(uset_contains(Expansions, C)) << C;
  std::vector<UChar> Text(256);
  for (int32_t I = 0; I < uset_getItemCount(Contractions); ++I) {
    UChar32 Start = 0, End = 0;
    UErrorCode ItemError = U_ZERO_ERROR;
    const int32_t Length =
        uset_getItem(Contractions, I, &Start, &End, Text.data(), static_cast<int32_t>(Text.size()), &ItemError);
    ASSERT_TRUE(U_SUCCESS(ItemError));
    if (Length <= 0) continue;
    bool Ascii = true;
    for (int32_t K = 0; K < Length; ++K) Ascii = Ascii && Text[static_cast<size_t>(K)] < 128;
    EXPECT_FALSE(Ascii) << I;
  }
  uset_close(Expansions);
  uset_close(Contractions);
  ucol_close(Collator);
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

// The check of a plain order against a collator's keys: a pair the order decides disagrees where
// the keys tie or turn it round; a pair it leaves undecided says nothing; a key not made fails.
TEST(PlainOrderCheck, AgreesOnlyWhereEveryDecidedPairIsKeyedTheSameWay) {
  struct TCase {
    const char* What;
    std::vector<WideStringView> Samples;
    std::vector<std::string> Keys;  // by sample; "!" for a key the collator makes none of
    bool Agrees;
  };
  const std::vector<TCase> Cases = {
      {"keys in the same order", {u"a", u"b", u"c"}, {"1", "2", "3"}, true},
      {"a decided pair keyed alike", {u"a", u"b", u"c"}, {"1", "1", "3"}, false},
      {"a decided pair keyed alike, the greater first", {u"b", u"a"}, {"1", "1"}, false},
      {"a decided pair keyed the other way", {u"a", u"b", u"c"}, {"2", "1", "3"}, false},
      {"an undecided pair keyed the other way", {u"a", u"b", u"x"}, {"2", "3", "1"}, true},
      {"a sample without a key", {u"a", u"b", u"c"}, {"1", "!", "3"}, false},
      {"an undecided sample without a key", {u"a", u"x"}, {"1", "!"}, false},
      {"no samples", {}, {}, true},
  };
  for (const TCase& C : Cases) {
    // Decides pairs of "a" to "c" by their units; "x" is left to the collator.
    const auto Order = [](WideStringView A, WideStringView B) {
      if (A == u"x" || B == u"x") return 0;
      return A < B ? -1 : A > B ? 1 : 0;
    };
    const auto Key = [&C](WideStringView Text, std::string& Out) {
      for (size_t I = 0; I < C.Samples.size(); ++I)
        if (C.Samples[I] == Text) {
          if (C.Keys[I] == "!") return false;
          Out = C.Keys[I];
          return true;
        }
      return false;
    };
    EXPECT_EQ(PlainOrderAgreesOn(C.Samples, Order, Key), C.Agrees) << C.What;
  }
}

}  // namespace
}  // namespace ql
