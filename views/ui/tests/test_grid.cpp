#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include <functional>
#include <set>

#include "core/comparisons.h"
#include "document/tests/test_rows.h"
#include "views/ui/grid_cells.h"
#include "views/ui/grid_search.h"
#include "views/ui/tests/grid_fixture.h"

using namespace ql;
using namespace ql::gridtest;
using ql::testrows::FindRow;

namespace {

class GridTest : public GridViewTest {
 protected:
  TGridCol* Registered(int Kind) { return Grid().FindColumnOfKind(Kind); }
  void ShowAllColumns() {
    for (int I = 0; I < Grid().GetRegisteredColCount(); ++I) Grid().GetRegisteredCol(I)->SetVisible(true);
  }
  void Key(int Code, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QKeyEvent Event(QEvent::KeyPress, Code, Modifiers);
    QCoreApplication::sendEvent(&Grid(), &Event);
  }
};

const char EmptyProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21"><lang id="de"/></document>
)";

}  // namespace

TEST_F(GridTest, LoadsTheNodeRowsBeforeTheChildRows) {
  TGrid& G = Show();
  EXPECT_EQ(RowNames(), "Title,Empty,Ok1,Ok2,Ok3,Yes1,Yes2,Cancel,Greeting,Version,Colour")
      << "integers are not a data type of the default filter";
  EXPECT_EQ(G.GetCurrentRowIndex(), 0);
  ASSERT_NE(G.GetCurrentGridRow(), nullptr);
  EXPECT_EQ(ColumnCaptions(), "Context|Native|" + WideToUtf8(Document->GetLanguage(0)->LocalizedName))
      << "the current language's column joins the default ones";
  EXPECT_EQ(G.GetCurrentGridCol()->GetKind(), ckTranslation) << "the current language's column is current";
  int Right = G.IndexColWidth;
  for (int I = 0; I < G.GetColCount(); ++I) {
    EXPECT_EQ(G.ColScreenLeft(*G.GetCol(I)), Right);
    Right += G.GetCol(I)->GetWidth();
  }
  EXPECT_EQ(Right, G.ClientWidth()) << "the columns fill the client width";

  Document->SelectNode(Target().FindNode(u"Dup", nullptr, false));
  EXPECT_EQ(RowNames(), "Ok1,Ok2,Ok3,Yes1,Yes2");
  EXPECT_EQ(WideToUtf8(G.GetCellText(*Registered(ckContext), *G.GetRow(0))), "Ok1");
}

TEST_F(GridTest, AnEmptyProjectShowsNoRowsAndNoCurrentCell) {
  TGrid& G = Show(EmptyProject);
  EXPECT_EQ(G.GetRowCount(), 0);
  EXPECT_EQ(G.GetCurrentRowIndex(), -1);
  EXPECT_EQ(G.GetCurrentGridRow(), nullptr);
  G.SetCurrentRow(3);
  EXPECT_EQ(G.GetCurrentGridRow(), nullptr) << "no row to be current";
  Key(Qt::Key_Space);
  Key(Qt::Key_Down);
  EXPECT_EQ(G.GetPageDownSize(0), 0);
  EXPECT_FALSE(Picture().isNull()) << "paints its header only";
  TGridFilter& Filter = G.GetFilter();
  Filter.NativeText = u"no such text";
  Show();
  Grid().GetFilter().NativeText = u"no such text";
  Grid().ReloadRows();
  EXPECT_EQ(Grid().GetRowCount(), 0) << "every row filtered out";
  EXPECT_EQ(Grid().GetCurrentGridRow(), nullptr);
}

// A find in all columns reads each row's context path as the column shows it, also where the rows
// of the nodes take turns (sorted by native text): every row is found by its whole path, and the
// row's own name alone finds nothing in the context column.
TEST_F(GridTest, FindInAllColumnsReadsEveryRowsContextPath) {
  TGrid& G = Show();
  G.FindColumnOfKind(ckNative)->SetSort(csAscending);
  TGridCol& Context = *G.FindColumnOfKind(ckContext);
  TGridSearch& Search = G.GetSearch();
  WideString Said;
  Search.ShowMessage = [&](const WideString& Message) { Said = Message; };
  Search.ShowNotice = [](const WideString&) {};
  TGridSearchParams& Params = G.GetSearchParams();
  Params.Scope = ssAllColumns;
  Params.Options = TSearchOptions{soWholeStringOnly, soCaseSensitive};
  std::set<std::string> Nodes;
  for (int R = 0; R < G.GetRowCount(); ++R) {
    const WideString Path = Context.GetText(*G.GetRow(R));
    SCOPED_TRACE(WideToUtf8(Path));
    Nodes.insert(WideToUtf8(G.GetRow(R)->GetContextNodePath(G.GetNode())));
    Params.FindText = Path;
    G.SetCurrentRow(R == 0 ? G.GetRowCount() - 1 : 0);
    Said.clear();
    ASSERT_TRUE(Search.Find(sdDown, true));
    EXPECT_EQ(G.GetCurrentRowIndex(), R);
    EXPECT_EQ(G.GetCurrentColIndex(), Context.Index);
  }
  EXPECT_GE(Nodes.size(), 3u) << "rows of several nodes";
  Params.FindText = u"Cancel";
  Params.Options = TSearchOptions{soWholeStringOnly};
  Params.Scope = ssSelectedColumn;
  G.SetCurrentCol(Context.Index);
  G.SetCurrentRow(0);
  EXPECT_FALSE(Search.Find(sdDown, false));
  EXPECT_FALSE(Said.empty());
}

TEST_F(GridTest, SortsByEveryColumnKind) {
  TGrid& G = Show();
  ShowAllColumns();
  Document->GetLanguage(1)->SetColumnVisible(true);
  ASSERT_EQ(G.GetColCount(), 16);
  const std::string Natural = RowNames();
  for (int C = 0; C < G.GetColCount(); ++C) {
    TGridCol& Col = *G.GetCol(C);
    SCOPED_TRACE(WideToUtf8(Col.GetCaption()));
    G.SetCurrentRow(3);
    TRow* Current = G.GetCurrentGridRow()->GetRow();
    for (const TColumnSort Order : {csAscending, csDescending}) {
      Col.SetSort(Order);
      // The index column shows the position, which sorting renumbers.
      for (int R = 1; R < G.GetRowCount() && Col.GetKind() != ckIndex; ++R) {
        const int Cmp = CompareWideStrings(Col.GetText(*G.GetRow(R - 1)), Col.GetText(*G.GetRow(R)));
        EXPECT_TRUE(Order == csAscending ? Cmp <= 0 : Cmp >= 0) << "rows " << R - 1 << " and " << R;
        EXPECT_EQ(G.GetRow(R)->Index, R) << "renumbered";
      }
      EXPECT_EQ(G.GetCurrentGridRow()->GetRow(), Current) << "the current row stays current";
      for (int K = 0; K < G.GetColCount(); ++K) {
        if (K == C) continue;
        EXPECT_EQ(G.GetCol(K)->GetSort(), csNone) << "one sorted column at a time";
      }
    }
    Col.SetSort(csNone);
    EXPECT_EQ(RowNames(), Natural) << "no sorting: the natural order again";
  }
  TGridCol& Native = *Registered(ckNative);
  Native.SetSort(csAscending);
  const std::string Once = RowNames();
  Native.SetSort(csAscending);
  EXPECT_EQ(RowNames(), Once) << "ascending twice keeps the order";
  EXPECT_EQ(Once.substr(0, 21), "Version,Cancel,Colour") << "1.0, Cancel, clRed...";
  G.ReloadRows();
  EXPECT_EQ(RowNames(), Once) << "a reload sorts again";
}

TEST_F(GridTest, FiltersEveryKindAndTheDuplicatesMode) {
  TGrid& G = Show();
  struct Case {
    const char* Name;
    std::function<void(TGridFilter&)> Set;
    const char* Rows;
  };
  const Case Cases[] = {
      {"row status", [](TGridFilter& F) { F.RowStatuses = TRowStatuses{rsNew}; }, "Empty"},
      {"translation status", [](TGridFilter& F) { F.TranslationStatuses = TTranslationStatuses{tsBestGuess}; },
       "Greeting"},
      {"priority", [](TGridFilter& F) { F.Priorities = TTranslationPriorities{tpLow}; }, "Ok1,Ok2,Ok3,Yes1,Yes2"},
      {"disabled", [](TGridFilter& F) { F.RowEnabled = bfFalse; }, "Version"},
      {"data type", [](TGridFilter& F) {
         F.GetDataTypes().RemoveAll();
         F.GetDataTypes().Add(&TColorField::StaticClass());
       }, "Colour"},
      {"native text", [](TGridFilter& F) { F.NativeText = u"WORLD"; }, "Greeting"},
      {"translation text", [](TGridFilter& F) { F.TranslationText = u"Welt"; }, "Greeting"},
      {"duplicates", [](TGridFilter& F) { F.Custom = cfDuplicate; }, "Ok1,Ok2"},
      {"duplicates of enabled rows",
       [](TGridFilter& F) {
         F.Custom = cfDuplicate;
         F.RowStatuses = TRowStatuses{rsInUse};
       },
       "Ok1,Ok2"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    G.GetFilter().Clear();
    C.Set(G.GetFilter());
    G.ReloadRows();
    EXPECT_EQ(RowNames(), C.Rows);
  }
  G.GetFilter().Clear();
  G.ReloadRows();
  EXPECT_EQ(G.GetRowCount(), 11);
}

TEST_F(GridTest, CurrentCellMoves) {
  TGrid& G = Show(GridProject, 900, 120);
  int Changes = 0;
  G.OnCellChange = [&](TGrid*) { ++Changes; };
  G.SetCurrentRow(-4);
  EXPECT_EQ(G.GetCurrentRowIndex(), 0) << "below 0 becomes 0";
  EXPECT_EQ(Changes, 0) << "unchanged";
  Key(Qt::Key_Down);
  EXPECT_EQ(G.GetCurrentRowIndex(), 1);
  EXPECT_EQ(Changes, 1);
  const int Page = G.GetPageDownSize(1);
  EXPECT_GE(Page, 1);
  EXPECT_LT(Page, 11) << "a 120 pixel grid does not hold every row";
  Key(Qt::Key_PageDown);
  EXPECT_EQ(G.GetCurrentRowIndex(), Page);
  EXPECT_LE(G.GetTopRow(), G.GetCurrentRowIndex());
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(G.GetCurrentRowIndex(), 10);
  EXPECT_GT(G.GetTopRow(), 0) << "scrolled to the last row";
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(G.GetCurrentRowIndex(), 0);
  EXPECT_EQ(G.GetTopRow(), 0);
  Key(Qt::Key_Home);
  EXPECT_EQ(G.GetCurrentColIndex(), 0);
  Key(Qt::Key_Right);
  EXPECT_EQ(G.GetCurrentColIndex(), 1);
  Key(Qt::Key_End);
  EXPECT_EQ(G.GetCurrentColIndex(), G.GetColCount() - 1);
  EXPECT_EQ(G.SelectRow(FindRow(Target(), u"Cancel")), 7);
  EXPECT_EQ(G.SelectContext(u"Strings.Dialog.Version"), 9);
  EXPECT_EQ(G.SelectContext(u"Nowhere"), -1);
  EXPECT_TRUE(G.SelectColumnKind(ckNative));
  EXPECT_EQ(G.GetCurrentGridCol()->GetKind(), ckNative);
  EXPECT_FALSE(G.SelectColumnKind(ckRowComment)) << "not shown";

  // A click on a header makes its column current and cycles its order when released over it.
  TGridCol* Native = Registered(ckNative);
  const QPoint Header = G.ClientRect().topLeft() + QPoint(G.ColScreenLeft(*Native) + 10, 3);
  QTest::mouseClick(&G, Qt::LeftButton, Qt::NoModifier, Header);
  EXPECT_EQ(G.GetCurrentGridCol(), Native);
  EXPECT_EQ(Native->GetSort(), csAscending);
  EXPECT_FALSE(Native->GetPressed());
  QTest::mouseClick(&G, Qt::LeftButton, Qt::NoModifier, Header);
  QTest::mouseClick(&G, Qt::LeftButton, Qt::NoModifier, Header);
  EXPECT_EQ(Native->GetSort(), csNone) << "none, ascending, descending, none";
  // A click on a cell makes it current.
  G.SetCurrentRow(0);
  G.SetTopRow(0);
  const int Row2Top = G.GetHeaderHeight() + G.GetRowHeight(*G.GetRow(0)) + G.GetRowHeight(*G.GetRow(1));
  QTest::mouseClick(&G, Qt::LeftButton, Qt::NoModifier, G.ClientRect().topLeft() + QPoint(G.IndexColWidth + 5, Row2Top + 3));
  EXPECT_EQ(G.GetCurrentRowIndex(), 2);
  EXPECT_EQ(G.GetCurrentColIndex(), 0);

  G.SetCurrentRow(10);
  G.GetFilter().NativeText = u"o";
  G.ReloadRows();
  EXPECT_EQ(G.GetCurrentRowIndex(), G.GetRowCount() - 1) << "beyond the new rows: the last one";
}

TEST_F(GridTest, HiddenAndShownColumns) {
  TGrid& G = Show();
  TGridCol* Index = Registered(ckIndex);
  Index->SetVisible(true);
  EXPECT_EQ(ColumnCaptions().substr(0, 14), "Index|Context|") << "kind order";
  for (int I = 0; I < G.GetColCount(); ++I) EXPECT_NEAR(G.GetCol(I)->GetWidth(), G.GetCol(0)->GetWidth(), 1);
  EXPECT_EQ(WideToUtf8(G.GetCellText(*Index, *G.GetRow(4))), "4");
  G.SetCurrentCol(G.GetColCount() - 1);
  const int Last = G.GetColCount() - 1;
  Registered(ckRowStatus)->SetVisible(true);
  G.SetCurrentCol(Last + 1);
  Registered(ckRowStatus)->SetVisible(false);
  EXPECT_EQ(G.GetCurrentColIndex(), Last) << "hiding the current last column moves to the new last one";
  Index->SetVisible(false);
  EXPECT_EQ(ColumnCaptions().substr(0, 8), "Context|");
  EXPECT_TRUE(Registered(ckNative)->IsFixed()) << "the native column cannot be hidden from its menu";

  G.SetColumnWidth(*G.GetCol(0), 300);
  EXPECT_EQ(G.GetCol(0)->GetWidth(), 300);
  int Right = G.IndexColWidth;
  for (int I = 0; I < G.GetColCount(); ++I) Right += G.GetCol(I)->GetWidth();
  EXPECT_EQ(Right, G.ClientWidth()) << "the columns right of it share the rest";
  G.ResetColumnWidths();
  EXPECT_NEAR(G.GetCol(0)->GetWidth(), G.GetCol(1)->GetWidth(), 1);
}

TEST_F(GridTest, LanguagesSwitchedAddedAndRemovedWhileShown) {
  TGrid& G = Show();
  TTranslationCol* German = dynamic_cast<TTranslationCol*>(Document->GetLanguage(0)->GetColumn());
  TTranslationCol* French = dynamic_cast<TTranslationCol*>(Document->GetLanguage(1)->GetColumn());
  ASSERT_TRUE(German && French);
  G.SetColumnWidth(*G.GetCol(0), 200);
  const int Width = German->GetWidth();
  Document->SelectLanguage(1);
  EXPECT_FALSE(German->GetVisible());
  EXPECT_TRUE(French->GetVisible());
  EXPECT_EQ(French->GetWidth(), Width) << "the new language's column takes the width";
  EXPECT_EQ(G.GetCurrentGridCol(), French);
  EXPECT_EQ(WideToUtf8(G.GetCellText(*French, *G.GetRow(0))), "Ouvrir le fichier");

  German->SetVisible(true);
  Document->SelectLanguage(2);
  EXPECT_EQ(G.GetColCount(), 5) << "with two shown, the new one is added";
  TTranslationCol* Arabic = dynamic_cast<TTranslationCol*>(Document->GetLanguage(2)->GetColumn());
  EXPECT_EQ(Arabic->GetAlignment(), 1);

  Document->AddLanguageById("it");
  ASSERT_EQ(Document->GetLanguageCount(), 4);
  G.UpdateColumns();
  EXPECT_EQ(G.GetColCount(), 5) << "a new language's column starts hidden";
  Document->GetLanguage(3)->SetColumnVisible(true);
  EXPECT_EQ(G.GetColCount(), 6);
  EXPECT_TRUE(G.GetCellText(*G.GetCol(5), *G.GetRow(0)).empty()) << "no translation yet";

  // The languages leave with a reload of the project: the grid forgets their columns at once.
  Arabic->SetSort(csAscending);
  std::ofstream(Folder / "grid.qpr", std::ios::binary) << EmptyProject;
  Document->SelectNode(nullptr);
  Document->LoadFromFile((Folder / "grid.qpr").string());
  EXPECT_EQ(G.GetSortColumn(), nullptr);
  for (int I = 0; I < G.GetColCount(); ++I) EXPECT_NE(G.GetCol(I)->GetKind(), ckTranslation);
  EXPECT_FALSE(Picture().isNull());
}

TEST_F(GridTest, ADetachedGridLeavesTheLanguageColumnsAndMayGoFirst) {
  Show();
  TGrid* First = &Grid();
  std::vector<TTranslationCol*> Columns;
  for (int I = 0; I < Document->GetLanguageCount(); ++I)
    Columns.push_back(dynamic_cast<TTranslationCol*>(Document->GetLanguage(I)->GetColumn()));
  ASSERT_FALSE(Columns.empty());
  ASSERT_EQ(Columns[0]->GetGrid(), First);
  View->Detach();
  for (TTranslationCol* Col : Columns) EXPECT_EQ(Col->GetGrid(), nullptr);
  // Shown again by a second view after the first is gone, then the view outlives the document.
  View.reset();
  View = std::make_unique<TTreeGridView>();
  View->Attach(*Document);
  EXPECT_EQ(Columns[0]->GetGrid(), View->Grid);
  View->Detach();
  View.reset();
  Document.reset();
}

TEST_F(GridTest, PaintsMarksAtTheirCoordinates) {
  TGrid& G = Show(GridProject, 900, 500);
  G.SetCurrentRow(0);
  const QImage Image = Picture();
  const QPoint Origin = G.ClientRect().topLeft();
  const int Header = G.GetHeaderHeight();
  EXPECT_EQ(Header, G.GetLineHeight() + 2 * G.CellMarginY + 1);
  int Top = Header;
  std::vector<int> Tops;
  for (int R = 0; R < G.GetRowCount(); ++R) {
    Tops.push_back(Top);
    Top += G.GetRowHeight(*G.GetRow(R));
  }
  const auto At = [&](int X, int Y) { return RgbAt(Image, Origin.x() + X, Origin.y() + Y); };
  TGridCol* Context = G.GetCol(0);
  EXPECT_EQ(At(G.ColScreenLeft(*Context) + Context->GetWidth() - 1, Tops[1] + 2), 0xC0C0C0u)
      << "the silver line right of a column";
  EXPECT_EQ(At(G.ClientWidth() - 3, Tops[2] - 1), 0xC0C0C0u) << "the silver line under a row";
  // Version (row 9) is disabled: grey across the row.
  EXPECT_EQ(At(G.ClientWidth() - 3, Tops[9] + 2), 0xF3F3F3u);
  TTranslationCol* German = dynamic_cast<TTranslationCol*>(G.GetCol(2));
  ASSERT_NE(German, nullptr);
  // Greeting (row 8): the German text is far longer than the native: a blue background.
  const QRgb Long = At(G.ColScreenLeft(*German) + German->GetWidth() - 12, Tops[8] + G.GetRowHeight(*G.GetRow(8)) - 3);
  EXPECT_EQ(qBlue(Long), 255);
  EXPECT_LT(qRed(Long), 255);
  EXPECT_EQ(qRed(Long), qGreen(Long));
  // Title (row 0) is current: the black triangle in the index column.
  const int H0 = G.GetRowHeight(*G.GetRow(0));
  EXPECT_EQ(At((G.IndexColWidth - 4) / 2 + 1, Tops[0] + (H0 - 8) / 2 + 4), 0x000000u);
  // Cancel (row 7) has a German comment: the red triangle in the cell's top right corner.
  const int Right = G.ColScreenLeft(*German) + German->GetWidth();
  EXPECT_EQ(At(Right - 2, Tops[7] + 1), 0xFF8080u);

  // The French column: the hidden translation of Greeting is grey.
  Document->GetLanguage(1)->SetColumnVisible(true);
  const QImage WithFrench = Picture();
  TGridCol* French = dynamic_cast<TTranslationCol*>(Document->GetLanguage(1)->GetColumn());
  const QRgb Hidden = RgbAt(WithFrench, Origin.x() + G.ColScreenLeft(*French) + 5, Origin.y() + Tops[8] + 3);
  EXPECT_EQ(Hidden, 0xF3F3F3u);
}

TEST_F(GridTest, LongTextColourAndStatusLetters) {
  struct Case {
    int Wn, Wt;
    bool Long;
  };
  const Case Cases[] = {{100, 130, false}, {100, 131, true}, {100, 300, true}, {0, 50, true}, {100, 100, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Wn) + " vs " + std::to_string(C.Wt));
    TColor Color = clNone;
    EXPECT_EQ(LongTextColor(C.Wn, C.Wt, 30, Color), C.Long);
  }
  TColor Color = clNone;
  ASSERT_TRUE(LongTextColor(0, 50, 30, Color));
  EXPECT_EQ(Color, RGB(255, 255, 255)) << "an empty native gives white";
  ASSERT_TRUE(LongTextColor(100, 260, 30, Color));
  const int V = static_cast<int>(std::sqrt(100 / (260 / 1.3)) * 256);
  EXPECT_EQ(Color, RGB(V - 1, V - 1, 255));
  EXPECT_EQ(WideToUtf8(StatusLetter(tsAutoTranslated, 85)), "b 85");
  EXPECT_EQ(WideToUtf8(StatusLetter(tsAutoTranslated, 100)), "A");
  EXPECT_EQ(WideToUtf8(StatusLetter(tsReady, 100)), "R");
  EXPECT_TRUE(StatusLetter(tsNotReady, 100).empty());
  EXPECT_EQ(StatusLetterColor(tsQAed), RGB(144, 144, 255));
}

// A row told changed is measured again, the current one or another; the others keep their height.
// The texts change inside an update block, where rows tell nobody.
TEST_F(GridTest, AChangedRowIsMeasuredAgainWhereverItStands) {
  TGrid& G = Show(GridProject, 900, 400);
  WideString Long;
  for (int I = 0; I < 300; ++I) Long += u"word ";
  for (const bool Current : {true, false}) {
    SCOPED_TRACE(Current ? "current row" : "another row");
    G.SetCurrentRow(Current ? 2 : 0);
    TGridRow& Changed = *G.GetRow(2);
    const int Before = G.GetRowHeight(Changed), Other = G.GetRowHeight(*G.GetRow(1));
    Document->BeginUpdate(false);
    Changed.GetRow()->GetNative()->SetText(Long + (Current ? u"a" : u"b"));
    EXPECT_EQ(G.GetRowHeight(Changed), Before) << "kept until the row is told";
    G.RowChanged(Changed.GetRow());
    EXPECT_GT(G.GetRowHeight(Changed), 5 * Before);
    EXPECT_EQ(G.GetRowHeight(*G.GetRow(1)), Other);
    Changed.GetRow()->GetNative()->SetText(u"Short");
    EXPECT_GT(G.GetRowHeight(Changed), 5 * Before);
    G.InvalidateRows();
    EXPECT_EQ(G.GetRowHeight(Changed), Before) << "every row measured again";
    Document->EndUpdate();
  }
}

// The measure count goes round after a few thousand forgettings: a height measured at the count
// it comes back to is not taken for a fresh one.
TEST_F(GridTest, HeightsAreForgottenWhenTheMeasureCountGoesRound) {
  TGrid& G = Show(GridProject, 900, 400);
  TGridRow& Row = *G.GetRow(2);
  const int Short = G.GetRowHeight(Row);
  WideString Long;
  for (int I = 0; I < 300; ++I) Long += u"word ";
  Document->BeginUpdate(false);
  Row.GetRow()->GetNative()->SetText(Long);
  for (uint32_t Round = 1; Round < TGridRow::MeasureCounts; ++Round) G.InvalidateRows();
  EXPECT_GT(G.GetRowHeight(Row), 5 * Short) << "measured again";
  Row.GetRow()->GetNative()->SetText(u"Short");
  G.InvalidateRows();
  EXPECT_EQ(G.GetRowHeight(Row), Short);
  Document->EndUpdate();
}

TEST_F(GridTest, VeryLongAndRightToLeftTexts) {
  TGrid& G = Show(GridProject, 900, 400);
  TRow* Title = FindRow(Target(), u"Title");
  WideString Long;
  for (int I = 0; I < 3000; ++I) Long += u"word ";
  Title->GetNative()->SetText(Long);
  G.InvalidateRows();
  const int Tall = G.GetRowHeight(*G.GetRow(0));
  EXPECT_GT(Tall, 20 * G.GetLineHeight()) << "wrapped over many lines";
  EXPECT_EQ(G.GetPageDownSize(0), 1) << "a row taller than the page is a page";
  EXPECT_FALSE(Picture().isNull());
  Key(Qt::Key_PageDown);
  EXPECT_EQ(G.GetCurrentRowIndex(), 1) << "a page of one row moves by one";
  EXPECT_EQ(G.GetTopRow(), 1);
  G.SetCurrentRow(0);

  // Arabic, right to left: its text sits at the cell's right edge.
  Document->SelectLanguage(2);
  TGridCol* Arabic = G.GetCurrentGridCol();
  ASSERT_EQ(Arabic->GetKind(), ckTranslation);
  G.SetCurrentRow(1);
  G.SetTopRow(0);
  const QImage Image = Picture();
  const QPoint Origin = G.ClientRect().topLeft();
  const int Top = G.GetHeaderHeight() + G.CellMarginY;
  bool InkRight = false, InkLeft = false;
  const int Left = G.ColScreenLeft(*Arabic);
  for (int Y = Top; Y < Top + G.GetLineHeight(); ++Y) {
    for (int X = Left + 4; X < Left + 30; ++X) InkLeft |= qGray(RgbAt(Image, Origin.x() + X, Origin.y() + Y)) < 128;
    for (int X = Left + Arabic->GetWidth() - 40; X < Left + Arabic->GetWidth() - 4; ++X)
      InkRight |= qGray(RgbAt(Image, Origin.x() + X, Origin.y() + Y)) < 128;
  }
  EXPECT_TRUE(InkRight);
  EXPECT_FALSE(InkLeft);
}
