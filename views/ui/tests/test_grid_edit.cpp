// Selection, clipboard and undo of the translation grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <functional>

#include "core/ui/widgets/wide_clipboard.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "views/ui/cell_edit.h"
#include "views/ui/grid_selection.h"
#include "views/ui/grid_undo.h"
#include "views/ui/tests/grid_fixture.h"

using namespace ql;
using namespace ql::gridtest;

namespace {

class GridEditTest : public GridViewTest {
 protected:
  // Context | Native | German | Translation comment | Row comment: three writable columns side by
  // side (a translation column is writable only while its language is current).
  TGrid& ShowLanguages() {
    TGrid& G = Show();
    G.FindColumnOfKind(ckTranslationComment)->SetVisible(true);
    G.FindColumnOfKind(ckRowComment)->SetVisible(true);
    return G;
  }
  int ColOf(int Kind) {
    for (int C = 0; C < Grid().GetColCount(); ++C)
      if (Grid().GetCol(C)->GetKind() == Kind) return C;
    return -1;
  }
  std::string Cell(int C, int R) { return WideToUtf8(Grid().GetCellText(*Grid().GetCol(C), *Grid().GetRow(R))); }
  // Every cell, a row a line, cells between bars; null translations show as "~".
  std::string Dump() {
    std::string Out;
    for (int R = 0; R < Grid().GetRowCount(); ++R) {
      for (int C = 0; C < Grid().GetColCount(); ++C) {
        TGridCol& Col = *Grid().GetCol(C);
        const TField* F = Grid().GetCellField(Col, *Grid().GetRow(R));
        Out += (F && F->IsNull()) ? std::string("~") : Cell(C, R);
        Out += '|';
      }
      Out += '\n';
    }
    return Out;
  }
  void PutText(const WideString& Text) {
    WideClipboard().Clear();
    WideClipboard().SetAsWideText(Text);
  }
  void PutPrivate(const std::string& Data) {
    WideClipboard().Clear();
    WideClipboard().Open();
    WideClipboard().SetData(GridClipboardFormat(), Data.data(), static_cast<int>(Data.size()));
    WideClipboard().Close();
  }
  void At(int C, int R) {
    Grid().SetCurrentRow(R);
    Grid().SetCurrentCol(C);
  }
  TUndoStack& Stack() { return Document->GetUndoStack(); }
  // What the grid can write, row by row in the project's order whatever the grid shows: the German
  // translation ("~" for null), its comment and the row comment.
  std::string Model() {
    std::string Out;
    std::function<void(TNode&)> Walk = [&](TNode& Node) {
      for (int I = 0; I < Node.GetRowCount(); ++I) {
        const TRow* Row = Node.GetRow(I);
        if (!Row) continue;
        const TTranslation* De = Row->GetTranslation(0);
        const TField* Value = De->GetValue();
        Out += WideToUtf8(Row->GetLink()->GetName()) + ":" +
               (!Value || Value->IsNull() ? std::string("~") : WideToUtf8(Value->GetText())) + "|" +
               WideToUtf8(WideString(De->GetComment())) + "|" + WideToUtf8(WideString(Row->GetComment())) + "\n";
      }
      for (int I = 0; I < Node.GetNodeCount(); ++I) Walk(*Node.GetNode(I));
    };
    Walk(Target());
    return Out;
  }
  TRow* RowNamed(const char16_t* Name) {
    for (int R = 0; R < Grid().GetRowCount(); ++R)
      if (Grid().GetRow(R)->GetRow()->GetLink()->GetName() == Name) return Grid().GetRow(R)->GetRow();
    return nullptr;
  }
};

TEST_F(GridEditTest, CopyOfTwoAreasInOneColumnLeavesTheRowsBetweenOut) {
  TGrid& G = ShowLanguages();
  const int De = ColOf(ckTranslation);
  At(De, 1);
  G.GetSelection().SetArea(De, 2, De, 3);
  G.GetSelection().AddArea();
  G.GetSelection().SetArea(De, 5, De, 6);
  G.CopySelection();
  EXPECT_EQ(WideToUtf8(WideClipboard().GetAsWideText()), Cell(De, 2) + "\r\n" + Cell(De, 3) + "\r\n" + Cell(De, 5) +
                                                             "\r\n" + Cell(De, 6));
  EXPECT_TRUE(WideClipboard().HasFormat(GridClipboardFormat())) << "the private format goes with the text";
  EXPECT_EQ(G.GetSelection().GetRowCount(), 5);
}

// Text blocks from other programs: every TAB separates two cells, so an empty value clears its
// cell, and the whole paste is one undo step.
struct TBlockCase {
  const char* Name;
  const char16_t* Text;
  int StartKind;
  int StartRow;
  std::vector<std::vector<const char*>> Expected;  // rows from StartRow: translation, its comment, row comment
};

TEST_F(GridEditTest, TextBlockPasteWritesEmptyValuesAndIsOneUndoStep) {
  const std::vector<TBlockCase> Cases = {
      {"TwoTabsLeaveTheMiddleCellEmpty", u"a\t\tb", ckTranslation, 7, {{"a", "", "b"}}},
      {"EmptyLineClearsItsRow", u"x\r\ny\n\nz", ckTranslation, 6, {{"x"}, {"y"}, {""}, {""}}},
      {"TrailingLineBreakEndsTheBlock", u"x\r\n", ckTranslation, 7, {{"x"}, {"Hallo Welt, wie geht es dir heute an diesem schönen Tag"}}},
      {"NativeColumnIsSkipped", u"n\tp\tq", ckNative, 0, {{"p", "q", "Window title"}}},
      {"DisabledRowSkippedAndCutOffAtTheLastRow", u"1\n2\n3\n4", ckRowComment, 8,
       {{nullptr, nullptr, "1"}, {nullptr, nullptr, ""}, {nullptr, nullptr, "3"}}},
  };
  for (const TBlockCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TGrid& G = ShowLanguages();
    const int De = ColOf(ckTranslation);
    const int Start = ColOf(Case.StartKind);
    const std::string Before = Dump();
    const int Events = Stack().GetCount();
    At(Start, Case.StartRow);
    PutText(Case.Text);
    G.PasteSelection();
    for (size_t R = 0; R < Case.Expected.size(); ++R) {
      for (size_t C = 0; C < Case.Expected[R].size(); ++C) {
        if (const char* Want = Case.Expected[R][C]) {
          EXPECT_EQ(Cell(De + static_cast<int>(C), Case.StartRow + static_cast<int>(R)), Want) << R << "," << C;
        }
      }
    }
    const std::string After = Dump();
    ASSERT_EQ(Stack().GetCount(), Events + 1) << "one undo step";
    EXPECT_EQ(WideToUtf8(Stack().GetUndoCaption()).find("Paste") != std::string::npos, true);
    Stack().Undo();
    EXPECT_EQ(Dump(), Before) << "undo brings back every overwritten value, nulls included";
    Stack().Redo();
    EXPECT_EQ(Dump(), After);
    EXPECT_EQ(Stack().GetCount(), Events + 1) << "redo adds no event";
  }
}

TEST_F(GridEditTest, PrivateFormatPastesRelativeToTheCurrentCellAndUndoesExactly) {
  TGrid& G = ShowLanguages();
  const int De = ColOf(ckTranslation), Tc = ColOf(ckTranslationComment);
  At(De, 7);
  G.GetSelection().SetArea(De, 7, Tc, 8);  // Cancel (comment "checked"), Greeting
  G.CopySelection();
  At(De, 0);
  G.GetSelection().SetArea(De, 0, De, 1);  // Title, Empty (a null translation)
  G.CopySelection();
  const std::string Before = Dump();
  At(De, 7);  // Cancel, Greeting
  G.PasteSelection();
  EXPECT_EQ(Cell(De, 7), "Datei öffnen");
  EXPECT_EQ(Cell(Tc, 7), "checked") << "only the copied area is written";
  EXPECT_TRUE(G.GetCellField(*G.GetCol(De), *G.GetRow(8))->IsNull()) << "a null value comes over as null";
  const std::string After = Dump();
  At(0, 9);  // elsewhere
  Stack().Undo();
  EXPECT_EQ(Dump(), Before);
  EXPECT_EQ(Cell(De, 8), "Hallo Welt, wie geht es dir heute an diesem schönen Tag");
  Stack().Redo();
  EXPECT_EQ(Dump(), After);
}

TEST_F(GridEditTest, PrivateFormatCarriesTextCellsAndSkipsReadOnlyOnes) {
  TGrid& G = ShowLanguages();
  const int De = ColOf(ckTranslation), Tc = ColOf(ckTranslationComment);
  At(De, 7);
  G.GetSelection().SetArea(De, 7, Tc, 8);
  G.CopySelection();
  At(De, 8);  // Greeting, Version: the disabled Version row is read-only
  const std::string Version = Cell(De, 9);
  G.PasteSelection();
  EXPECT_EQ(Cell(De, 8), "Abbrechen");
  EXPECT_EQ(Cell(Tc, 8), "checked");
  EXPECT_EQ(Cell(De, 9), Version);
}

TEST_F(GridEditTest, PasteCutOffAtTheGridEndWithAValueThatDoesNotFitUndoes) {
  TGrid& G = ShowLanguages();
  const int De = ColOf(ckTranslation);
  At(De, 0);
  G.GetSelection().SetArea(De, 0, De, 4);
  G.CopySelection();
  const std::string Before = Dump();
  At(De, 8);  // Greeting, Version (disabled), Colour ("OK" is no colour), then the end
  const int Events = Stack().GetCount();
  EXPECT_THROW(G.PasteSelection(), EConvertError) << "the value that does not fit is reported";
  EXPECT_EQ(Cell(De, 8), Cell(De, 0)) << "the cells that fit are written";
  EXPECT_EQ(Cell(De, 10), "") << "the cell that does not fit keeps its value";
  ASSERT_EQ(Stack().GetCount(), Events + 1) << "what was written is one undo step";
  Stack().Undo();
  EXPECT_EQ(Dump(), Before);
}

// Data under our format names its areas; a cell outside them is not written, so that the one undo
// step (which saves the areas) brings back everything the paste changed.
TEST_F(GridEditTest, PrivateDataWritesOnlyTheCellsInsideItsAreas) {
  TGrid& G = ShowLanguages();
  const int De = ColOf(ckTranslation);
  const std::string Before = Dump();
  const std::string Outside = Cell(De, 2);
  At(De, 0);
  PutPrivate(
      "<selection><left>0</left><top>0</top><right>0</right><bottom>2</bottom>"
      "<drag left=\"0\" top=\"0\" right=\"0\" bottom=\"0\"/>"
      "<row index=\"0\"><text index=\"0\">inside</text></row>"
      "<row index=\"2\"><text index=\"0\">outside</text></row></selection>");
  G.PasteSelection();
  EXPECT_EQ(Cell(De, 0), "inside");
  EXPECT_EQ(Cell(De, 2), Outside);
  Stack().Undo();
  EXPECT_EQ(Dump(), Before);
}

// Foreign data whose areas reach past its bounds, or whose indexes lie far past any grid: only the
// cells inside both its bounds and an area are written, so the one undo step brings all back.
TEST_F(GridEditTest, PrivateDataWritesNothingPastItsBoundsAndUndoesExactly) {
  const struct {
    const char* Name;
    const char* Data;
    const char* Inside;  // what the current cell (German, first row) holds after the paste
  } Cases[] = {
      {"AddedAreaPastTheBounds",
       "<selection><left>0</left><top>0</top><right>0</right><bottom>1</bottom>"
       "<drag left=\"0\" top=\"0\" right=\"0\" bottom=\"0\"/><item left=\"0\" top=\"2\" right=\"0\" bottom=\"2\"/>"
       "<row index=\"0\"><text index=\"0\">inside</text></row>"
       "<row index=\"2\"><text index=\"0\">outside</text></row></selection>",
       "inside"},
      {"DragPastTheBounds",
       "<selection><drag left=\"0\" top=\"0\" right=\"3\" bottom=\"5\"/>"
       "<row index=\"0\"><text index=\"0\">inside</text><text index=\"1\">outside</text></row>"
       "<row index=\"3\"><text index=\"0\">outside</text></row></selection>",
       "inside"},
      {"IndexesFarPastAnyGrid",
       "<selection><left>4000000000</left><top>-4000000000</top><right>4000000000</right>"
       "<bottom>4000000000</bottom><drag left=\"4000000000\" top=\"-4000000000\" right=\"4000000000\" "
       "bottom=\"4000000000\"/><item left=\"-4000000000\" right=\"4000000000\" bottom=\"4000000000\"/>"
       "<row index=\"4000000000\"><text index=\"4000000000\">outside</text></row>"
       "<row index=\"0\"><text index=\"4000000000\">outside</text></row></selection>",
       nullptr},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TGrid& G = ShowLanguages();
    const int De = ColOf(ckTranslation);
    const std::string Before = Dump();
    const std::string First = Cell(De, 0);
    At(De, 0);
    PutPrivate(Case.Data);
    G.PasteSelection();
    const std::string After = Dump();
    EXPECT_EQ(After.find("outside"), std::string::npos) << After;
    EXPECT_EQ(Cell(De, 0), Case.Inside ? Case.Inside : First);
    if (Stack().CanUndo()) Stack().Undo();
    EXPECT_EQ(Dump(), Before);
  }
}

// Clipboard data under our format that is not ours or not whole never changes a cell.
TEST_F(GridEditTest, ForeignOrMalformedPrivateDataRaisesAndChangesNothing) {
  const struct {
    const char* Name;
    const char* Data;
    const char* Message;
  } Cases[] = {
      {"NotXml", "this is <not xml", "does not hold grid cells"},
      {"Empty", "", "does not hold grid cells"},
      {"ForeignRoot", "<?xml version=\"1.0\"?><document><row index=\"0\"><text>x</text></row></document>",
       "\"document\" instead of grid cells"},
      {"UnknownFieldClassAfterGoodCells",
       "<selection><row index=\"0\"><text index=\"0\">changed</text></row>"
       "<row index=\"1\"><field index=\"0\" class=\"TNoSuchField\">x</field></row></selection>",
       "unknown field class \"TNoSuchField\""},
      {"ClassThatIsNoField",
       "<selection><row index=\"0\"><field index=\"0\" class=\"TDocument\">x</field></row></selection>",
       "unknown field class \"TDocument\""},
      {"Truncated", "<selection><row index=\"0\"><text index=\"0\">chan", "does not hold grid cells"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TGrid& G = ShowLanguages();
    At(ColOf(ckTranslation), 0);
    const std::string Before = Dump();
    const int Events = Stack().GetCount();
    PutPrivate(Case.Data);
    try {
      G.PasteSelection();
      ADD_FAILURE() << "no error";
    } catch (const EGridClipboard& E) {
      EXPECT_NE(WideToUtf8(E.Message()).find(Case.Message), std::string::npos) << WideToUtf8(E.Message());
    }
    EXPECT_EQ(Dump(), Before);
    EXPECT_EQ(Stack().GetCount(), Events);
  }
}

TEST_F(GridEditTest, ClearOfTwoAreasUndoesAfterMovingToAnotherNode) {
  TGrid& G = ShowLanguages();
  const int De = ColOf(ckTranslation);
  At(De, 2);
  G.GetSelection().SetArea(De, 2, De, 3);
  G.GetSelection().AddArea();
  G.GetSelection().SetArea(De, 5, De, 6);
  const std::string Before = Dump();
  const std::string Between = Cell(De, 4);
  G.ClearSelection();
  EXPECT_EQ(Cell(De, 2), "");
  EXPECT_EQ(Cell(De, 6), "");
  EXPECT_EQ(Cell(De, 4), Between) << "the cells between the areas stay";
  const std::string Cleared = Dump();
  EXPECT_EQ(WideToUtf8(Stack().GetUndoCaption()).find("Clear") != std::string::npos, true);
  Document->SelectNode(Target().FindNode(u"Dup", nullptr, false));
  ASSERT_NE(G.GetRowCount(), 11);
  const int Events = Stack().GetCount();
  Stack().Undo();
  EXPECT_EQ(G.GetNode(), &Target()) << "the node comes back";
  EXPECT_EQ(Dump(), Before);
  Stack().Redo();
  EXPECT_EQ(Dump(), Cleared);
  EXPECT_EQ(Stack().GetCount(), Events);
}

TEST_F(GridEditTest, CutCopiesThenClearsAndUndoes) {
  TGrid& G = ShowLanguages();
  const int De = ColOf(ckTranslation);
  At(De, 7);
  const std::string Before = Dump();
  const std::string Value = Cell(De, 7);
  G.CutSelection();
  EXPECT_EQ(WideToUtf8(WideClipboard().GetAsWideText()), Value);
  EXPECT_EQ(Cell(De, 7), "");
  EXPECT_EQ(WideToUtf8(Stack().GetUndoCaption()).find("Cut") != std::string::npos, true);
  Stack().Undo();
  EXPECT_EQ(Dump(), Before);
  At(De, 0);
  G.PasteSelection();
  EXPECT_EQ(Cell(De, 0), Value) << "the cut cell pastes elsewhere";
}

TEST_F(GridEditTest, EditEventCaptionShortensLongTexts) {
  const struct {
    const char16_t* Text;
    const char* Caption;
  } Cases[] = {
      {u"12345678901234567890", "Typing \"12345678901234567890\""},
      {u"1234567890123456789012345", "Typing \"12345678901234567890...\""},
  };
  for (const auto& Case : Cases) EXPECT_EQ(WideToUtf8(TGridEditEvent(nullptr, TGridPlaces(), u"", Case.Text).GetCaption()), Case.Caption);
}

TEST_F(GridEditTest, ColumnHideAndResizeUndo) {
  TGrid& G = ShowLanguages();
  TGridCol& Fr = *G.GetCol(ColOf(ckTranslationComment));
  const int Columns = G.GetColCount();
  G.HideColumn(Fr);
  EXPECT_EQ(G.GetColCount(), Columns - 1);
  EXPECT_EQ(WideToUtf8(Stack().GetUndoCaption()).find("Column Hide") != std::string::npos, true);
  Stack().Undo();
  EXPECT_EQ(G.GetColCount(), Columns);
  EXPECT_TRUE(Fr.GetVisible());
  Stack().Redo();
  EXPECT_FALSE(Fr.GetVisible());
  Stack().Undo();
  const int Old = Fr.GetWidth();
  G.ResizeColumn(Fr, Old + 40);
  EXPECT_EQ(Fr.GetWidth(), Old + 40);
  Stack().Undo();
  EXPECT_EQ(Fr.GetWidth(), Old);
  Stack().Redo();
  EXPECT_EQ(Fr.GetWidth(), Old + 40);
}

}  // namespace

namespace {

// Undo and redo find the cells they were recorded on by row and column, not by grid position: the
// rows may have been sorted or filtered and columns shown or hidden in between. Each command runs
// on the grid of ShowLanguages (Context | Native | German | its comment | row comment).
TEST_F(GridEditTest, UndoFindsItsCellsAfterTheGridChanged) {
  const struct {
    const char* Name;
    std::function<void(TGrid&)> Command;
  } Commands[] = {
      {"Typing",
       [this](TGrid& G) {
         At(ColOf(ckTranslationComment), 7);
         G.BeginEdit(false);
         G.GetCellEdit().SetText(u"typed");
         G.EndEdit(true);
       }},
      {"ClearOfTwoAreas",
       [this](TGrid& G) {
         const int De = ColOf(ckTranslation);
         At(De, 2);
         G.GetSelection().SetArea(De, 2, De, 3);
         G.GetSelection().AddArea();
         G.GetSelection().SetArea(De, 5, De + 2, 6);
         G.ClearSelection();
       }},
      {"Cut",
       [this](TGrid& G) {
         const int De = ColOf(ckTranslation);
         At(De, 7);
         G.GetSelection().SetArea(De, 7, De + 1, 8);
         G.CutSelection();
       }},
      {"PasteOfOwnData",
       [this](TGrid& G) {
         const int De = ColOf(ckTranslation);
         At(De, 7);
         G.GetSelection().SetArea(De, 7, De + 2, 8);
         G.CopySelection();
         At(De, 2);
         G.PasteSelection();
       }},
      {"PasteOfText",
       [this](TGrid& G) {
         At(ColOf(ckTranslationComment), 0);
         PutText(u"a\tb\r\nc\td\r\ne\tf");
         G.PasteSelection();
       }},
  };
  const struct {
    const char* Name;
    std::function<void(TGrid&)> Change;
  } Changes[] = {
      {"SortedByNativeDescending", [](TGrid& G) { G.FindColumnOfKind(ckNative)->SetSort(csDescending); }},
      {"ColumnShownInFront", [](TGrid& G) { G.FindColumnOfKind(ckProperty)->SetVisible(true); }},
      {"ColumnHiddenInFront", [](TGrid& G) { G.FindColumnOfKind(ckContext)->SetVisible(false); }},
      {"OtherLanguageCurrent",  // as clicking the other language's column does: no undo event
       [this](TGrid&) { Document->SwitchLanguage(1 - Document->GetSelectedLanguageIndex()); }},
      {"FilteredByNativeText",  // the OK rows go, the rows after them move up
       [](TGrid& G) {
         G.GetFilter().NativeText = u"e";
         G.ReloadRows();
       }},
  };
  for (const auto& Command : Commands) {
    for (const auto& Change : Changes) {
      SCOPED_TRACE(std::string(Command.Name) + " then " + Change.Name);
      TGrid& G = ShowLanguages();
      const std::string Before = Model();
      Command.Command(G);
      const std::string After = Model();
      ASSERT_NE(After, Before);
      const int Events = Stack().GetCount();
      Change.Change(G);
      Stack().Undo();
      EXPECT_EQ(Model(), Before);
      Stack().Redo();
      EXPECT_EQ(Model(), After);
      EXPECT_EQ(Stack().GetCount(), Events);
    }
  }
}

// A replay whose row is gone leaves every other row as it is and still puts back the rows that
// exist.
TEST_F(GridEditTest, UndoWhoseRowIsGoneChangesNoOtherRow) {
  const struct {
    const char* Name;
    int Kind, Top, Bottom;
    const char16_t* Gone;
  } Cases[] = {
      {"TypedRowGone", ckTranslationComment, 7, 7, u"Cancel"},
      {"OneRowOfAClearedBlockGone", ckTranslation, 2, 6, u"Ok2"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TGrid& G = ShowLanguages();
    const std::string Before = Model();
    const int Col = ColOf(Case.Kind);
    At(Col, Case.Top);
    if (Case.Top == Case.Bottom) {
      G.BeginEdit(false);
      G.GetCellEdit().SetText(u"typed");
      G.EndEdit(true);
    } else {
      G.GetSelection().SetArea(Col, Case.Top, Col + 2, Case.Bottom);
      G.ClearSelection();
    }
    // The row goes as a rescan lets an unused row go; the grid then reloads.
    RowNamed(Case.Gone)->GetLink()->FreeRow();
    G.ReloadRows();
    std::string Expected = Before;
    const std::string Line = WideToUtf8(Case.Gone) + ":";
    const size_t At = Expected.find("\n" + Line);
    ASSERT_NE(At, std::string::npos);
    Expected.erase(At + 1, Expected.find('\n', At + 1) - At);
    Stack().Undo();
    EXPECT_EQ(Model(), Expected);
  }
}

}  // namespace

namespace {

// Column events name their column by kind and language: the view and the grid that owned the
// column may be made anew between do and undo, or be gone.
TEST_F(GridEditTest, ColumnEventsFindTheirColumnInANewGrid) {
  const struct {
    const char* Name;
    int Kind;  // the translation column: French
    bool Resize;
  } Cases[] = {
      {"GridColumnHidden", ckTranslationComment, false},
      {"GridColumnResized", ckContext, true},
      {"LanguageColumnHidden", ckTranslation, false},
  };
  auto Column = [this](int Kind) -> TGridCol* {
    if (Kind != ckTranslation) return Grid().FindColumnOfKind(Kind);
    return dynamic_cast<TGridCol*>(Document->GetLanguage(1)->GetColumn());
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ShowLanguages();
    Column(ckTranslation)->SetVisible(true);
    TGridCol* Col = Column(Case.Kind);
    const int Old = Col->GetWidth();
    if (Case.Resize) Grid().ResizeColumn(*Col, Old + 40);
    else Grid().HideColumn(*Col);
    // A new view: the grid's own columns are made again, the languages keep theirs.
    View = std::make_unique<TTreeGridView>();
    View->resize(900, 400);
    View->Attach(*Document);
    View->show();
    Document->SelectNode(&Target());
    Column(ckTranslation)->SetVisible(true);
    Column(ckTranslationComment)->SetVisible(true);
    if (Case.Resize) Column(Case.Kind)->SetWidth(Old + 40);
    else Column(Case.Kind)->SetVisible(false);
    Stack().Undo();
    if (Case.Resize) EXPECT_EQ(Column(Case.Kind)->GetWidth(), Old);
    else EXPECT_TRUE(Column(Case.Kind)->GetVisible());
    Stack().Redo();
    if (Case.Resize) EXPECT_EQ(Column(Case.Kind)->GetWidth(), Old + 40);
    else EXPECT_FALSE(Column(Case.Kind)->GetVisible());
    // Without a view the grid's columns are gone: the replay does nothing.
    View.reset();
    Stack().Undo();
    Stack().Redo();
  }
}

}  // namespace
