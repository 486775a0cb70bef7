// Keys of row names and language codes: case is ignored by the user's collation, and names that
// differ in more than case never share a key (a shared key merges two rows into one).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/name_keys.h"
#include "platform/system_settings.h"

using namespace ql;

TEST(NameKeys, OrderAndEquality) {
  struct Row {
    const char* Name;
    const char16_t* A;
    const char16_t* B;
    int Expected;  // sign of Key(A) <=> Key(B); 2: any order, but not equal
  };
  const Row Rows[] = {
      {"case_ignored", u"Form1.Label1.Caption", u"form1.label1.caption", 0},
      {"language_codes_by_id", u"de_DE", u"fi_FI", -1},
      {"language_code_case", u"DE_de", u"de_DE", 0},
      {"letters_before_case", u"apple", u"Banana", -1},
      {"upper_after_lower_letter", u"B", u"a", 1},
      {"prefix_first", u"Form1", u"Form1.Caption", -1},
      {"empty_first", u"", u"a", -1},
      // The collation alone would call these equal; they stay two rows.
      {"ignorable_soft_hyphen", u"Label1", u"Label\u00AD1", 2},
      {"ignorable_control", u"a\u0001b", u"ab", 2},
      {"fullwidth_letter", u"\uFF21", u"A", 2},
      // Names that differ only in normal form (and case) are one row.
      {"composed_and_decomposed", u"caf\u00E9", u"cafe\u0301", 0},
      {"composed_upper_and_decomposed", u"CAF\u00C9", u"cafe\u0301", 0},
      {"two_marks_in_either_order", u"a\u0323\u0301", u"a\u0301\u0323", 0},
      // A plain ASCII name and a name that folds to it through Unicode are one row.
      {"kelvin_sign_and_ascii_k", u"Label\u212A", u"LABELk", 0},
      {"unpaired_surrogate", u"a\xD800", u"a", 2},
  };
  const TNameKeys Keys;
  for (const Row& R : Rows) {
    const std::string A = Keys.Key(R.A), B = Keys.Key(R.B);
    const int Sign = A < B ? -1 : (A == B ? 0 : 1);
    if (R.Expected == 2) {
      EXPECT_NE(Sign, 0) << R.Name;
    } else {
      EXPECT_EQ(Sign, R.Expected) << R.Name;
    }
  }
}

TEST(NameKeys, LocaleWithoutCollationFallsBackToFoldedText) {
  const uint32_t Saved = SystemSettings().UserDefaultLcid;
  SystemSettings().UserDefaultLcid = 0xFFFF;  // no such locale
  {
    const TNameKeys Keys;
    EXPECT_EQ(Keys.Key(u"ABC"), Keys.Key(u"abc"));
    EXPECT_EQ(Keys.Key(u"CAF\u00C9"), Keys.Key(u"cafe\u0301"));
    EXPECT_LT(Keys.Key(u"abc"), Keys.Key(u"abd"));
  }
  SystemSettings().UserDefaultLcid = Saved;
}

namespace {

// Names that order differently by collation, case, normal form and ignorable characters.
const char16_t* const kNames[] = {
    u"",           u"a",           u"A",           u"b",          u"B",         u"ab",
    u"a\u0001b",   u"Label1",      u"label1",      u"Label\u00AD1", u"Label10",   u"Label2",
    u"caf\u00E9",  u"cafe\u0301",  u"CAF\u00C9",   u"cafe",       u"Form1",     u"Form1.Caption",
    u"Form1X",     u"\uFF21",      u"\u00E5",      u"\u00E4",     u"z",         u"\u00F6",
    u"Label\u212A", u"LABELk",     u"a\xD800",     u"a\u0323\u0301", u"a\u0301\u0323", u"\u30AD",
    u"\u304D",     u"Strings.1",   u"String.1",    u"x.y",        u"x y",       u"x-y",
    // Printable ASCII names, which are ordered without asking the collator.
    u"Label1.Caption", u"label1.caption", u"Label10.Caption", u"Label1_Caption", u"Label1-Caption", u"A.B",
    u"a~b",        u"[x]",         u"1a",          u"a1",         u"a.b",       u"a b",
};

int KeyOrder(const TNameKeys& Keys, std::u16string_view A, std::u16string_view B) {
  const std::string X = Keys.Key(A), Y = Keys.Key(B);
  return X < Y ? -1 : (X == Y ? 0 : 1);
}

// The locales the comparisons are checked under: the user's, two with letters of their own
// after "z", one with kana, and one that has no collation.
const uint32_t kLocales[] = {0, 0x041D, 0x0406, 0x0411, 0xFFFF};

class LocaleScope {
 public:
  explicit LocaleScope(uint32_t Lcid) : FSaved(SystemSettings().UserDefaultLcid) {
    if (Lcid) SystemSettings().UserDefaultLcid = Lcid;
  }
  ~LocaleScope() { SystemSettings().UserDefaultLcid = FSaved; }

 private:
  uint32_t FSaved;
};

// The plain way: every name keyed, then a stable sort; with which names share the key of the one
// before them.
template <class TNames>
TNameOrder StableSortByKey(const TNameKeys& Keys, const TNames& Names) {
  TNameOrder Sorted;
  Sorted.Order.resize(Names.size());
  for (size_t I = 0; I < Names.size(); ++I) Sorted.Order[I] = uint32_t(I);
  std::stable_sort(Sorted.Order.begin(), Sorted.Order.end(),
                   [&](uint32_t A, uint32_t B) { return KeyOrder(Keys, Names[A], Names[B]) < 0; });
  Sorted.SameKey.assign(Names.size(), false);
  for (size_t I = 1; I < Names.size(); ++I)
    Sorted.SameKey[I] = KeyOrder(Keys, Names[Sorted.Order[I - 1]], Names[Sorted.Order[I]]) == 0;
  return Sorted;
}

}  // namespace

TEST(NameKeys, CompareOrdersAsTheKeysDo) {
  for (uint32_t Lcid : kLocales) {
    LocaleScope Locale(Lcid);
    const TNameKeys Keys;
    for (const char16_t* A : kNames)
      for (const char16_t* B : kNames)
        EXPECT_EQ(Keys.Compare(A, B), KeyOrder(Keys, A, B))
            << "locale " << Lcid << ": " << WideToUtf8(A) << " / " << WideToUtf8(B);
  }
}

// Sorting by comparison (runs merged) and by keys gives the order of a stable sort by key,
// with the same groups of equal keys.
TEST(NameKeys, SortIsAStableSortByKey) {
  const std::vector<std::u16string> All(std::begin(kNames), std::end(kNames));
  std::vector<std::u16string> Sorted = All;
  {
    const TNameKeys Keys;
    std::stable_sort(Sorted.begin(), Sorted.end(),
                     [&](const std::u16string& A, const std::u16string& B) { return KeyOrder(Keys, A, B) < 0; });
  }
  std::vector<std::u16string> Reversed(Sorted.rbegin(), Sorted.rend());
  // Sorted runs of several lengths one after another; equal names across runs.
  std::vector<std::u16string> Runs;
  for (size_t Length : {5, 3, 9, 1, 12, 4, 7, 2, 6, 11}) {
    for (size_t I = 0; I < Length; ++I) Runs.push_back(Sorted[(I * 7 + Length) % Sorted.size()]);
    std::sort(Runs.end() - Length, Runs.end());  // code-unit order: not the collation's
  }
  std::vector<std::u16string> Interleaved;
  for (size_t I = 0; I < Sorted.size(); ++I) Interleaved.push_back(Sorted[(I * 11) % Sorted.size()]);
  struct Case {
    const char* Name;
    std::vector<std::u16string> Names;
  };
  const Case Cases[] = {
      {"none", {}},
      {"one", {u"Label1"}},
      {"in_order", Sorted},
      {"in_order_twice_each", [&] {
         std::vector<std::u16string> Twice;
         for (const auto& Name : Sorted) Twice.insert(Twice.end(), {Name, Name});
         return Twice;
       }()},
      {"two_runs", [&] {
         std::vector<std::u16string> Two(Sorted.begin() + 10, Sorted.end());
         Two.insert(Two.end(), Sorted.begin(), Sorted.begin() + 10);
         return Two;
       }()},
      {"case_pairs_in_two_runs", {u"b", u"label1", u"z", u"A", u"a", u"B", u"Label1", u"Z"}},
      {"reversed", Reversed},
      {"as_given", All},
      {"ten_runs", Runs},
      {"interleaved", Interleaved},
  };
  for (uint32_t Lcid : kLocales) {
    LocaleScope Locale(Lcid);
    const TNameKeys Keys;
    for (const Case& C : Cases) {
      std::vector<std::u16string_view> Names(C.Names.begin(), C.Names.end());
      const TNameOrder Plain = StableSortByKey(Keys, Names);
      const std::vector<uint32_t>& Expected = Plain.Order;
      const std::vector<bool>& ExpectedSame = Plain.SameKey;
      for (size_t MaxRuns : {size_t(0), size_t(1), size_t(2), TNameKeys::kMaxMergedRuns, size_t(1000)}) {
        const TNameOrder Got = Keys.Sort(Names, MaxRuns);
        EXPECT_EQ(Got.Order, Expected) << C.Name << ", locale " << Lcid << ", runs " << MaxRuns;
        EXPECT_EQ(Got.SameKey, ExpectedSame) << C.Name << ", locale " << Lcid << ", runs " << MaxRuns;
      }
    }
  }
}

// Names of two parts (a node's path shared by its rows, then the row's own) sort and compare as
// their joined texts do, whether the heads are shared, differ, are long (a deep node) or not plain.
TEST(NameKeys, SplitNamesSortAsTheirJoinedTexts) {
  const std::vector<std::u16string> Heads = {
      u"", u"Form1.", u"form1.", u"Form1.Label1.", u"A.B.", u"caf\u00E9.", u"\u30AD.",
      std::u16string(300, u'n') + u".", std::u16string(300, u'\u00E4') + u"."};
  struct Case {
    const char* Name;
    std::vector<size_t> HeadOf;  // per name of kNames, the head it gets (cycled)
    bool PrintableOnly = false;  // only the names of printable ASCII (ordered without the collator)
  };
  const Case Cases[] = {
      {"one_head", {1}},
      {"heads_alike_but_case", {1, 2}},
      {"many_heads", {0, 1, 2, 3, 4, 5, 6}},
      {"long_plain_head", {7}},
      {"long_heads", {7, 8, 7, 0}},
      {"printable_heads", {0, 1, 2, 3, 4}, true},
      {"printable_long_head", {7, 1}, true},
  };
  for (uint32_t Lcid : kLocales) {
    LocaleScope Locale(Lcid);
    const TNameKeys Keys;
    for (const Case& C : Cases) {
      std::vector<TSplitName> Split;
      std::vector<std::u16string> Joined;
      // Each name twice (in a second run), with the heads in turn.
      for (size_t Pass = 0; Pass < 2; ++Pass)
        for (size_t I = 0; I < std::size(kNames); ++I) {
          const std::u16string_view Own = kNames[I];
          if (C.PrintableOnly && !std::all_of(Own.begin(), Own.end(), [](char16_t U) { return U >= 0x20 && U < 0x7F; }))
            continue;
          const std::u16string& Head = Heads[C.HeadOf[(I + Pass) % C.HeadOf.size()]];
          Split.emplace_back(Head, kNames[I]);
          Joined.push_back(Head + kNames[I]);
        }
      const TNameOrder Plain = StableSortByKey(Keys, Joined);
      const std::vector<uint32_t>& Expected = Plain.Order;
      const std::vector<bool>& ExpectedSame = Plain.SameKey;
      for (size_t MaxRuns : {size_t(0), size_t(2), TNameKeys::kMaxMergedRuns, size_t(1000)}) {
        const TNameOrder Got = Keys.Sort(std::span<const TSplitName>(Split), MaxRuns);
        EXPECT_EQ(Got.Order, Expected) << C.Name << ", locale " << Lcid << ", runs " << MaxRuns;
        EXPECT_EQ(Got.SameKey, ExpectedSame) << C.Name << ", locale " << Lcid << ", runs " << MaxRuns;
      }
      for (size_t A = 0; A < Split.size(); A += 3)
        for (size_t B = 0; B < Split.size(); B += 5)
          EXPECT_EQ(Keys.Compare(Split[A], Split[B]), KeyOrder(Keys, Joined[A], Joined[B]))
              << C.Name << ", locale " << Lcid << ": " << WideToUtf8(Joined[A]) << " / " << WideToUtf8(Joined[B]);
    }
  }
}
