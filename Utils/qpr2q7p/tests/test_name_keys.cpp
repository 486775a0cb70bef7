// Keys of row names and language codes: case is ignored by the user's collation, and names that
// differ in more than case never share a key (a shared key merges two rows into one).
#include <gtest/gtest.h>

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
