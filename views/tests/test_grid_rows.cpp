/*
 * Runs the grid's row logic on a loaded project without a grid widget: which rows a filter
 * accepts, which duplicates disagree, what text each column shows for a row and what an edit
 * changes. Rows are looked up by name under Target() and passed on directly or wrapped in a
 * TGridRow, which pairs a row with its index. Columns get the document and a null grid. Where rows
 * are selected, the expected result is a list of their names, so the order is checked along with
 * the choice.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/tests/test_rows.h"
#include "views/grid_filter.h"
#include "views/grid_rows.h"
#include "views/tests/grid_test_project.h"

using namespace ql;
using namespace ql::gridtest;
using ql::testrows::FindRow;

namespace {

// The names of the rows below Node (its own first) that the filter accepts.
std::string Accepted(const TGridFilter& Filter, const TNode& Node) {
  std::string Names;
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    const TRow* Row = Node.GetRow(I);
    if (!FilterGridRow(Filter, *Row)) continue;
    if (!Names.empty()) Names += ',';
    Names += WideToUtf8(Row->GetLink()->GetName());
  }
  // Children come after the node's own rows, depth first. A branch without accepted rows returns
  // an empty text and must not add a comma.
  for (int I = 0; I < Node.GetNodeCount(); ++I) {
    const std::string Child = Accepted(Filter, *Node.GetNode(I));
    if (!Child.empty()) Names += (Names.empty() ? "" : ",") + Child;
  }
  return Names;
}

class GridRows : public GridProjectTest {};

}  // namespace

TEST_F(GridRows, EveryFilterKindPicksItsRows) {
  LoadProject();
  struct Case {
    const char* Name;
    std::function<void(TGridFilter&)> Set;
    const char* Rows;
  };
  // Each case starts from a fresh default filter and changes only what its name says, so a missing
  // row can be traced to one criterion.
  const Case Cases[] = {
      {"default: every data type (integers are none)", [](TGridFilter&) {},
       "Title,Empty,Ok1,Ok2,Ok3,Yes1,Yes2,Cancel,Greeting,Version,Colour"},
      {"data types: strings only",
       [](TGridFilter& F) {
         F.GetDataTypes().RemoveAll();
         F.GetDataTypes().Add(&TStringField::StaticClass());
       },
       "Title,Empty,Ok1,Ok2,Ok3,Yes1,Yes2,Cancel,Greeting,Version"},
      {"data types: colours only",
       [](TGridFilter& F) {
         F.GetDataTypes().RemoveAll();
         F.GetDataTypes().Add(&TColorField::StaticClass());
       },
       "Colour"},
      {"row statuses: new and changed", [](TGridFilter& F) { F.RowStatuses = TRowStatuses{rsNew, rsChanged}; },
       "Empty,Greeting"},
      {"row status: unused", [](TGridFilter& F) { F.RowStatuses = TRowStatuses{rsUnused}; }, "Yes1"},
      {"translation statuses: translated and ready",
       [](TGridFilter& F) { F.TranslationStatuses = TTranslationStatuses{tsTranslated, tsReady}; },
       "Title,Ok1,Ok2,Yes1,Yes2,Cancel"},
      {"translation status: best guess", [](TGridFilter& F) { F.TranslationStatuses = TTranslationStatuses{tsBestGuess}; },
       "Greeting"},
      {"priority: high", [](TGridFilter& F) { F.Priorities = TTranslationPriorities{tpHigh}; },
       "Cancel,Greeting,Version,Colour"},
      {"priority: low", [](TGridFilter& F) { F.Priorities = TTranslationPriorities{tpLow}; },
       "Ok1,Ok2,Ok3,Yes1,Yes2"},
      {"enabled rows only", [](TGridFilter& F) { F.RowEnabled = bfTrue; },
       "Title,Empty,Ok1,Ok2,Ok3,Yes1,Yes2,Cancel,Greeting,Colour"},
      {"disabled rows only", [](TGridFilter& F) { F.RowEnabled = bfFalse; }, "Version"},
      {"native text in any case", [](TGridFilter& F) { F.NativeText = u"o"; },
       "Title,Empty,Ok1,Ok2,Ok3,Greeting"},
      {"native text, case-sensitive", [](TGridFilter& F) {
         // Greeting reads "Hello world": its small letters match in the case above, but a
         // case-sensitive O drops the row.
         F.NativeText = u"O";
         F.TextOptions = TTextOptions{toCaseSensitive};
       },
       "Title,Ok1,Ok2,Ok3"},
      {"native text, whole string ignoring case", [](TGridFilter& F) {
         F.NativeText = u"cancel";
         F.TextOptions = TTextOptions{toWholeStringOnly};
       },
       "Cancel"},
      {"native text, whole string and case", [](TGridFilter& F) {
         // The counterpart of the case above: cancel equals Cancel only while case is ignored, so
         // adding toCaseSensitive leaves no row.
         F.NativeText = u"cancel";
         F.TextOptions = TTextOptions{toWholeStringOnly, toCaseSensitive};
       },
       ""},
      {"native text hides every non-string row", [](TGridFilter& F) { F.NativeText = u"r"; }, "Greeting"},
      {"translation text", [](TGridFilter& F) { F.TranslationText = u"ja"; }, "Yes1,Yes2"},
      {"translation text with umlaut, case folded", [](TGridFilter& F) { F.TranslationText = u"ÖFFNEN"; }, "Title"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TGridFilter Filter;
    C.Set(Filter);
    EXPECT_EQ(Accepted(Filter, Target()), C.Rows);
  }
}

TEST_F(GridRows, TheTranslationStatusFollowsTheCurrentLanguage) {
  LoadProject();
  TGridFilter Filter;
  // The language current after loading has no row with this status and language 1 has it on Title
  // alone. Index -1 switches the status test off, so the full default list comes back.
  Filter.TranslationStatuses = TTranslationStatuses{tsAutoTranslated};
  EXPECT_EQ(Accepted(Filter, Target()), "");
  Document->SwitchLanguage(1);
  EXPECT_EQ(Accepted(Filter, Target()), "Title") << "French is auto-translated";
  Document->SetLanguageIndex(-1);
  EXPECT_EQ(Accepted(Filter, Target()), "Title,Empty,Ok1,Ok2,Ok3,Yes1,Yes2,Cancel,Greeting,Version,Colour")
      << "without a language there is no translation status to judge";
}

TEST_F(GridRows, TextMatches) {
  struct Case {
    const char16_t *F, *T;
    TTextOptions Options;
    bool Match;
  };
  // Ignoring case does not expand letters: ß is not taken for SS, so straße and STRASSE differ,
  // while the Greek pair matches letter by letter.
  const Case Cases[] = {
      {u"ell", u"Hello", {}, true},
      {u"ELL", u"Hello", {}, true},
      {u"ELL", u"Hello", TTextOptions{toCaseSensitive}, false},
      {u"hello", u"Hello", TTextOptions{toWholeStringOnly}, true},
      {u"hell", u"Hello", TTextOptions{toWholeStringOnly}, false},
      {u"hello", u"Hello", TTextOptions{toWholeStringOnly, toCaseSensitive}, false},
      {u"Hello", u"Hello", TTextOptions{toWholeStringOnly, toCaseSensitive}, true},
      {u"straße", u"STRASSE", TTextOptions{toWholeStringOnly}, false},
      {u"ΣΟΦΊΑ", u"σοφία", {}, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(WideToUtf8(C.F) + " in " + WideToUtf8(C.T));
    EXPECT_EQ(GridTextMatches(C.F, C.T, C.Options), C.Match);
  }
}

TEST_F(GridRows, DuplicatesModeKeepsOnlyDisagreeingGroups) {
  LoadProject();
  std::vector<TRow*> Rows;
  const TNode& Dup = *Target().FindNode(u"Dup", nullptr, false);
  for (int I = 0; I < Dup.GetRowCount(); ++I) Rows.push_back(Dup.GetRow(I));
  // Title comes from outside the Dup node and must not show up in the result.
  Rows.push_back(FindRow(Target(), u"Title"));
  std::string Names;
  for (TRow* Row : KeepInconsistentDuplicates(Rows)) Names += WideToUtf8(Row->GetLink()->GetName()) + ",";
  EXPECT_EQ(Names, "Ok1,Ok2,") << "OK/Okay disagree; Ja/Ja agree; the untranslated OK never shows";
  // With Ok3 translated as OK the group reads OK, Okay, OK. One differing translation keeps the
  // whole group, including the rows that agree with each other.
  testrows::Translate(FindRow(Target(), u"Ok3"), 0, u"OK");
  Rows.clear();
  for (int I = 0; I < Dup.GetRowCount(); ++I) Rows.push_back(Dup.GetRow(I));
  Names.clear();
  for (TRow* Row : KeepInconsistentDuplicates(Rows)) Names += WideToUtf8(Row->GetLink()->GetName()) + ",";
  EXPECT_EQ(Names, "Ok1,Ok2,Ok3,") << "translations A, B, A: all three";
}

TEST_F(GridRows, ColumnTextsOfEveryKind) {
  LoadProject();
  TRow* Greeting = FindRow(Target(), u"Greeting");
  TRow* Title = FindRow(Target(), u"Title");
  ASSERT_TRUE(Greeting && Title);
  Greeting->SetMaxChars(40);
  Greeting->SetMessageString(msNo);
  // The second argument is the row's index, which TIndexCol shows unchanged: 7 gives "7".
  TGridRow G(Greeting, 7), T(Title, 0);
  struct Case {
    const char* Class;
    TGridRow* Row;
    const char* Text;
  };
  // Greeting got a character limit and a message flag just above and Title did not, so those two
  // columns are seen both filled and blank. An unset limit must read as an empty text, not as 0.
  const Case Cases[] = {
      {"TIndexCol", &G, "7"},
      {"TDataTypeCol", &G, "String"},
      {"TComponentCol", &G, ""},
      {"TPropertyCol", &G, ""},
      {"TContextCol", &G, "app.txt.Strings.Dialog.Greeting"},
      {"TNativeCol", &G, "Hello world"},
      {"TOldNativeCol", &G, "Hello"},
      {"TOldNativeCol", &T, ""},
      {"TTranslationCommentCol", &G, ""},
      {"TTranslationStatusCol", &G, "Best guess"},
      {"TTranslationStatusCol", &T, "Translated"},
      {"TMaxCharsCol", &G, "40"},
      {"TMaxCharsCol", &T, ""},
      {"TMaxPixelsCol", &G, ""},
      {"TMessageStringCol", &G, "No"},
      {"TMessageStringCol", &T, ""},
      {"TRowCommentCol", &T, "Window title"},
      {"TRowStatusCol", &G, "Changed"},
      {"TRowStatusCol", &T, "In use"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Class);
    auto Col = QlCast<TGridCol>(TQlObject::CreateByClassName(C.Class));
    Col->SetGrid(nullptr, Document.get());
    EXPECT_EQ(WideToUtf8(Col->GetText(*C.Row)), C.Text);
  }
}

TEST_F(GridRows, ContextPathIsRelativeToTheShownNode) {
  LoadProject();
  TRow* Cancel = FindRow(Target(), u"Cancel");
  const TGridRow Row(Cancel, 0);
  TNode* Strings = Target().FindNode(u"Strings", nullptr, false);
  TNode* Dialog = Strings->FindNode(u"Dialog", nullptr, false);
  // The node passed in is itself left out of the path: below Dialog only Cancel remains, below the
  // target Strings.Dialog.Cancel. The context column in the test above shows the app.txt prefix as
  // well.
  EXPECT_EQ(WideToUtf8(Row.GetContextPath(Dialog)), "Cancel") << "a row of the node itself: its local name";
  EXPECT_EQ(WideToUtf8(Row.GetContextPath(&Target())), "Strings.Dialog.Cancel") << "two levels down";
}

TEST_F(GridRows, CellEditsFollowTheirColumns) {
  LoadProject();
  TRow* Greeting = FindRow(Target(), u"Greeting");
  TGridRow Row(Greeting, 0);
  struct Case {
    const char* Class;
    const char16_t* Input;
    const char* Shown;
  };
  // The cases share one row and run in order, so a column starts from what its previous case left.
  // That gives x its meaning: after 12 it must blank the limit, not keep it. Likewise junk follows
  // Yes and must clear the flag.
  const Case Cases[] = {
      {"TMaxCharsCol", u"12", "12"},     {"TMaxCharsCol", u"x", ""},        {"TMaxPixelsCol", u"300", "300"},
      {"TMessageStringCol", u"2", "No"}, {"TMessageStringCol", u"5", "No"}, {"TMessageStringCol", u"1", "Yes"},
      {"TMessageStringCol", u"junk", ""}, {"TRowCommentCol", u"note", "note"},
      {"TTranslationCommentCol", u"tc", "tc"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Class) + " <- " + WideToUtf8(C.Input));
    auto Col = QlCast<TGridCol>(TQlObject::CreateByClassName(C.Class));
    Col->SetGrid(nullptr, Document.get());
    Col->SetText(Row, C.Input);
    EXPECT_EQ(WideToUtf8(Col->GetText(Row)), C.Shown);
  }
  TTranslationStatusCol Status;
  Status.SetGrid(nullptr, Document.get());
  // Ready is set first to fix the starting point of the cycle. Key is set again before each later
  // call, so that no call depends on what an earlier one did to it.
  int Key = 32;
  Greeting->GetTranslation(0)->SetStatus(tsReady);
  Status.KeyDown(Row, Key);
  EXPECT_EQ(Greeting->GetTranslation(0)->GetStatus(), tsNotReady) << "ready cycles to not ready";
  TGridRow Empty(FindRow(Target(), u"Empty"), 0);
  Key = 32;
  Status.KeyDown(Empty, Key);
  EXPECT_EQ(Key, 32) << "an untranslated row keeps its status";
  TRowStatusCol RowStatus;
  RowStatus.SetGrid(nullptr, Document.get());
  // The same key on the same row does act in this column, as a row status needs no translation.
  // The filter test lists Empty among the new and changed rows; one press takes it to in use.
  Key = 32;
  RowStatus.KeyDown(Empty, Key);
  EXPECT_EQ(Empty.GetRow()->GetStatus(), rsInUse);
}
