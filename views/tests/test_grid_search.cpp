/*
 * Exercises two parts of the grid's search: the matcher that finds and replaces text, and the
 * check that tells whether a row still needs translating. A matcher is built from a search text
 * and options, then asked by Matches, by Replace and by stepping with Find and FindLast, and the
 * answers must agree. The row check needs the loaded project, since its answer depends on the
 * stored translation and its status in one language.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/rows.h"
#include "document/tests/test_rows.h"
#include "views/grid_search.h"
#include "views/tests/grid_test_project.h"

using namespace ql;
using namespace ql::gridtest;
using ql::testrows::FindRow;

namespace {

TEST(GridTextMatcher, MatchesAndReplacesByTheOptions) {
  struct Case {
    const char* Name;
    const char16_t* Find;
    TSearchOptions Options;
    const char16_t* Text;
    bool Matches;
    const char16_t* Replaced;  // with "<>"
    int Count;
  };
  // The underscore keeps Case_ apart from the struct Case above.
  const TSearchOptions None, Case_{soCaseSensitive}, Whole{soWholeStringOnly},
      Both{soCaseSensitive, soWholeStringOnly};
  // Matches are taken from the left and do not overlap: aa in aaaaa is replaced at 0 and 2, which
  // leaves one a and a count of 2.
  const Case Cases[] = {
      {"AnyCaseInside", u"open", None, u"Open the OPEN file", true, u"<> the <> file", 2},
      {"CaseSensitiveSkipsOtherCase", u"open", Case_, u"Open the OPEN open", true, u"Open the OPEN <>", 1},
      {"CaseSensitiveNoMatch", u"open", Case_, u"Open", false, u"Open", 0},
      {"WholeStringAnyCase", u"cancel", Whole, u"Cancel", true, u"<>", 1},
      {"WholeStringNotAPart", u"cancel", Whole, u"Cancel all", false, u"Cancel all", 0},
      {"WholeStringCaseSensitive", u"cancel", Both, u"Cancel", false, u"Cancel", 0},
      {"WholeStringExact", u"Cancel", Both, u"Cancel", true, u"<>", 1},
      {"NoOverlaps", u"aa", None, u"aaaaa", true, u"<><>a", 2},
      {"EmptyFindMatchesNothing", u"", None, u"text", false, u"text", 0},
      {"LongerThanText", u"longer", None, u"long", false, u"long", 0},
      {"EmptyText", u"x", None, u"", false, u"", 0},
      {"NonAsciiCase", u"ÖFFNEN", None, u"Datei öffnen", true, u"Datei <>", 1},
      {"CyrillicCase", u"файл", None, u"ФАЙЛ и файл", true, u"<> и <>", 2},
      // A unit that lower-cases to another length in full case mapping keeps its place here.
      {"DottedCapitalI", u"i\u0307", None, u"\u0130i\u0307", true, u"\u0130<>", 1},
      {"SurrogatesUntouched", u"\U0001F600", None, u"a\U0001F600b", true, u"a<>b", 1},
      {"KelvinSignIsALowerK", u"kelvin", None, u"273 \u212Aelvin", true, u"273 <>", 1},
      {"PastTheFirstBlocks", u"end", None, u"a long text of many units at its END", true,
       u"a long text of many units at its <>", 1},
      {"CaseSensitivePastTheFirstBlocks", u"END", Case_, u"a long text with end and at its END", true,
       u"a long text with end and at its <>", 1},
  };
  for (const Case& C : Cases) {
    const TGridTextMatcher Matcher(C.Find, C.Options);
    EXPECT_EQ(Matcher.Matches(C.Text), C.Matches) << C.Name;
    // Starts at -1 so that a Replace that leaves the count unset is noticed even where 0 is
    // expected.
    int Count = -1;
    EXPECT_EQ(Matcher.Replace(C.Text, u"<>", Count), WideString(C.Replaced)) << C.Name;
    EXPECT_EQ(Count, C.Count) << C.Name;
    // One at a time, down from the start and up from the end, the same matches Replace takes.
    const WideStringView Text(C.Text);
    std::vector<size_t> Down, Up;
    // Stepping on by the match length avoids overlaps. An empty search text must give npos at
    // once, as a length of 0 would not move the search on.
    for (size_t At = Matcher.Find(Text, 0); At != WideStringView::npos; At = Matcher.Find(Text, At + Matcher.Length()))
      Down.push_back(At);
    // Going up has to land on the same matches: in aaaaa a plain search from the end would find 3
    // and 1, yet 2 and 0 are expected. Inserting at the front puts Up in ascending order for the
    // comparison.
    for (size_t At = Matcher.FindLast(Text, Text.size()); At != WideStringView::npos; At = Matcher.FindLast(Text, At))
      Up.insert(Up.begin(), At);
    EXPECT_EQ(Down.size(), static_cast<size_t>(C.Count)) << C.Name;
    EXPECT_EQ(Up, Down) << C.Name;
  }
}

class GridSearchRows : public GridProjectTest {};

TEST_F(GridSearchRows, RowsThatStillNeedWork) {
  LoadProject();
  struct Case {
    const char16_t* Row;
    int Language;  // 0 German, 1 French
    bool Untranslated, NotTranslated;
  };
  // In this table a row that is untranslated is also not translated. Auto translated and Best
  // guess have a text, so they count for the second question only. A language index the project
  // does not have answers false to both.
  const Case Cases[] = {
      {u"Title", 0, false, false},     // translated, "Translated"
      {u"Title", 1, false, true},      // "Auto translated"
      {u"Empty", 0, true, true},       // no translation
      {u"Ok1", 0, false, false},       // a text stored without a status: "Ready"
      {u"Cancel", 0, false, false},    // "Ready"
      {u"Greeting", 0, false, true},   // "Best guess"
      {u"Greeting", 1, false, false},  // hidden from the translator
      {u"Version", 0, false, false},   // "Do not translate"
      {u"Colour", 0, true, true},      // a colour without translation
      {u"Title", 7, false, false},     // no such language
  };
  for (const Case& C : Cases) {
    const TRow* Row = FindRow(Target(), C.Row);
    ASSERT_NE(Row, nullptr);
    const std::string Name = WideToUtf8(C.Row) + "/" + std::to_string(C.Language);
    EXPECT_EQ(RowNeedsWork(*Row, C.Language, rwUntranslated), C.Untranslated) << Name;
    EXPECT_EQ(RowNeedsWork(*Row, C.Language, rwNotTranslated), C.NotTranslated) << Name;
  }
  // A text emptied (not null) shows nothing: untranslated again.
  TRow* Title = FindRow(Target(), u"Title");
  Title->GetTranslation(0)->GetValue()->SetText(u"");
  EXPECT_FALSE(Title->GetTranslation(0)->GetValue()->IsNull());
  EXPECT_TRUE(RowNeedsWork(*Title, 0, rwUntranslated));
}

}  // namespace
