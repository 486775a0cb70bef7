/*
 * Checks the table that maps old class names to current ones: its order, that one look-up gives
 * the final name, and what comes back for names with and without an entry. The last test drives
 * the list class by itself, with entries added out of order.
 */
#include <gtest/gtest.h>

#include <set>

#include "document/class_aliases.h"

using namespace ql;

TEST(ClassAliases, TableIsSortedUniqueAndFinal) {
  TDocumentClassList List;
  ASSERT_EQ(List.Count(), 97);
  std::set<AnsiString> OldNames;
  for (int I = 0; I < List.Count(); ++I) {
    OldNames.insert(List.GetItem(I)->OldName);
    if (I > 0) {
      // Strictly less, so the same comparison rules out equal neighbours too.
      EXPECT_LT(List.GetItem(I - 1)->OldName, List.GetItem(I)->OldName) << I;
    }
  }
  EXPECT_EQ(OldNames.size(), 97u);
  // A new name that was also an old name would need a second look-up.
  for (int I = 0; I < List.Count(); ++I)
    EXPECT_EQ(List.Find(List.GetItem(I)->NewName), nullptr) << "one look-up is final: " << List.GetItem(I)->NewName;
  EXPECT_EQ(List.GetItem(0)->OldName, "TBinaryData");
  EXPECT_EQ(List.GetItem(96)->OldName, "TWinVersionNode");
}

TEST(ClassAliases, Map) {
  TDocumentClassList List;
  struct Row { const char* Name; const char* Expected; };
  const Row Rows[] = {
      {"TBinaryData", "TBinaryLink"},             // first in order
      {"TWinVersionNode", "TWinBinaryVersionNode"},  // last in order
      {"TWinVclFormNode", "TVclFormNode"},        // two old names ...
      {"TWinBinaryVclNode", "TVclFormNode"},      // ... one class
      {"TRadDefaultComponent", "TRadVisibleComponent"},
      {"TRadWwDBLookupComboDlg", "TRadVisibleComponent"},
      {"TRadPage", "TRadNotebookPage"},
      {"tbinarydata", "tbinarydata"},             // case-sensitive: not mapped
      {"TBinaryLink", "TBinaryLink"},             // already current
      {"", ""},
      {"TZzz", "TZzz"},
  };
  for (const auto& R : Rows) {
    // Both calls must agree, and a name without an entry comes back unchanged.
    EXPECT_EQ(List.Map(R.Name), R.Expected) << R.Name;
    EXPECT_EQ(List.MapClassName(R.Name), R.Expected) << R.Name;
  }
}

TEST(ClassAliases, AddKeepsOrderAndEmptyListFindsNothing) {
  TClassList List;
  EXPECT_EQ(List.Find("A"), nullptr);
  // Added as TC, TA, TB, held as TA, TB, TC.
  List.Add("TC", "X");
  List.Add("TA", "Y");
  List.Add("TB", "Z");
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(List.GetItem(0)->OldName, "TA");
  EXPECT_EQ(List.GetItem(2)->OldName, "TC");
  EXPECT_EQ(List.Map("TB"), "Z");
}
