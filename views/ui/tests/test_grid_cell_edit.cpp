// Typing into the translation grid: the cell editor, its limits and filters, the value list,
// and edits whose rows go away.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <QMenu>

#include <algorithm>
#include <functional>
#include <string>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "document/rows.h"
#include "document/undo.h"
#include "document/typed_fields.h"
#include "platform/system_settings.h"
#include "views/ui/cell_edit.h"
#include "views/ui/tests/grid_fixture.h"

using namespace ql;
using namespace ql::gridtest;

namespace {

class CellEditTest : public GridViewTest {
 protected:
  // Context | Native | German | Translation comment; the German cell of Cancel current.
  TGrid& ShowCancel(int Height = 400) {
    TGrid& G = Show(GridProject, 900, Height);
    G.FindColumnOfKind(ckTranslationComment)->SetVisible(true);
    G.SetCurrentRow(CancelRow);
    G.SetCurrentCol(German);
    return G;
  }
  void Press(QWidget& To, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, const QString& Text = {}) {
    QKeyEvent Event(QEvent::KeyPress, Key, Modifiers, Text);
    QCoreApplication::sendEvent(&To, &Event);
  }
  // Characters typed where the keyboard focus would send them: the editor while it is open.
  void Type(const char* Text) {
    for (const char* P = Text; *P; ++P) {
      QWidget& To = Grid().IsEditing() ? static_cast<QWidget&>(Grid().GetCellEdit()) : Grid();
      Press(To, Qt::Key_unknown, Qt::NoModifier, QString(QChar(*P)));
    }
  }
  QWidget& Focused() { return Grid().IsEditing() ? static_cast<QWidget&>(Grid().GetCellEdit()) : Grid(); }
  std::string Text(int Col, int Row) { return WideToUtf8(Grid().GetCellText(*Grid().GetCol(Col), *Grid().GetRow(Row))); }
  std::string EditText() { return WideToUtf8(Grid().GetCellEdit().GetText()); }
  TRow& CancelRowOf() { return *Grid().GetRow(CancelRow)->GetRow(); }
  TUndoStack& Stack() { return Document->GetUndoStack(); }

  static constexpr int CancelRow = 7, ColourRow = 10, German = 2;
};

// One edit cycle a row: how it starts, what is typed, how it ends, what the cell holds then.
TEST_F(CellEditTest, EditCycles) {
  const struct {
    const char* Name;
    bool ByF2;
    const char* Typed;
    int EndKey;  // 0: the document asks for the edit (before a scan or a save)
    const char* Cell;
    int Events;
    int CurrentRow;
  } Cases[] = {
      {"TypingReplacesAndEnterMovesDown", false, "Stop", Qt::Key_Return, "Stop", 1, CancelRow + 1},
      {"F2KeepsTheTextAndAppends", true, "!", Qt::Key_Return, "Abbrechen!", 1, CancelRow + 1},
      {"EscapeCancels", true, "xyz", Qt::Key_Escape, "Abbrechen", 0, CancelRow},
      {"UnchangedTextRecordsNothing", true, "", Qt::Key_Return, "Abbrechen", 0, CancelRow + 1},
      {"TheDocumentFinishesTheEdit", false, "Weg", 0, "Weg", 1, CancelRow},
      {"DownOnTheLastLineEndsAndMoves", true, "?", Qt::Key_Down, "Abbrechen?", 1, CancelRow + 1},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TGrid& G = ShowCancel();
    const int Events = Stack().GetCount();
    if (Case.ByF2) Press(G, Qt::Key_F2);
    Type(Case.Typed);
    ASSERT_TRUE(G.IsEditing());
    EXPECT_TRUE(G.GetCellEdit().isVisible());
    EXPECT_EQ(Text(German, CancelRow), Case.Typed[0] && !Case.ByF2 ? Case.Typed : "Abbrechen" + std::string(Case.Typed))
        << "a text is a live-edit field: it is written while it is typed";
    if (Case.EndKey) Press(G.GetCellEdit(), Case.EndKey);
    else Document->PostEdit();
    EXPECT_FALSE(G.IsEditing());
    EXPECT_FALSE(G.GetCellEdit().isVisible());
    EXPECT_EQ(Text(German, CancelRow), Case.Cell);
    EXPECT_EQ(G.GetCurrentRowIndex(), Case.CurrentRow);
    ASSERT_EQ(Stack().GetCount(), Events + Case.Events);
    if (Case.Events) {
      EXPECT_EQ(WideToUtf8(Stack().GetUndoCaption()), std::string("Typing \"") + Case.Cell + "\"");
      Stack().Undo();
      EXPECT_EQ(Text(German, CancelRow), "Abbrechen");
      Stack().Redo();
      EXPECT_EQ(Text(German, CancelRow), Case.Cell);
    }
  }
}

TEST_F(CellEditTest, ReadOnlyCellsOpenNoEditor) {
  TGrid& G = ShowCancel();
  const struct {
    const char* Name;
    int Col, Row;
  } Cells[] = {{"Native", 1, CancelRow}, {"Context", 0, CancelRow}, {"DisabledRow", German, 9}};
  for (const auto& Cell : Cells) {
    SCOPED_TRACE(Cell.Name);
    G.SetCurrentRow(Cell.Row);
    G.SetCurrentCol(Cell.Col);
    const std::string Before = Text(Cell.Col, Cell.Row);
    Type("a");
    Press(G, Qt::Key_F2);
    EXPECT_FALSE(G.IsEditing());
    EXPECT_EQ(Text(Cell.Col, Cell.Row), Before);
  }
}

TEST_F(CellEditTest, LengthLimits) {
  TGrid& G = ShowCancel();
  const int Average = QFontMetrics(G.font()).averageCharWidth();
  ASSERT_GT(Average, 0);
  const struct {
    const char* Name;
    int MaxChars, MaxPixels;
    int Limit;
  } Cases[] = {
      {"NoLimit", 0, 0, 0},
      {"Characters", 5, 0, 5},
      {"PixelsSmaller", 20, 3 * Average, 3},
      {"PixelsLarger", 4, 10 * Average, 4},
      {"PixelsOnly", 0, 6 * Average + Average / 2, 6},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    CancelRowOf().SetMaxChars(Case.MaxChars);
    CancelRowOf().SetMaxPixels(Case.MaxPixels);
    EXPECT_EQ(G.GetEditMaxLength(*G.GetCol(German), *G.GetRow(CancelRow)), Case.Limit);
    Type("abcdefghijkl");
    EXPECT_EQ(EditText(), std::string("abcdefghijkl").substr(0, Case.Limit ? Case.Limit : 12));
    Press(G.GetCellEdit(), Qt::Key_Escape);
  }
  // A text already longer than the limit is not cut by merely opening and closing the editor.
  CancelRowOf().SetMaxChars(3);
  CancelRowOf().SetMaxPixels(0);
  const int Events = Stack().GetCount();
  Press(G, Qt::Key_F2);
  EXPECT_EQ(EditText(), "Abbrechen");
  Press(G.GetCellEdit(), Qt::Key_Return);
  EXPECT_EQ(Text(German, CancelRow), "Abbrechen");
  EXPECT_EQ(Stack().GetCount(), Events);
}

TEST_F(CellEditTest, CharacterFilters) {
  TGrid& G = ShowCancel();
  const QChar Separator(SystemSettings().DecimalSeparator);
  const struct {
    const char* Name;
    TCellFilter Filter;
    QString Typed;
    const char* Kept;
  } Cases[] = {
      {"IntegerTakesSignsAndDigits", TCellFilter::cfInteger, QStringLiteral("+12-3a"), "+12-3"},
      {"IntegerRefusesTheSeparator", TCellFilter::cfInteger, QStringLiteral("1") + Separator + "5", "15"},
      {"RealTakesTheSeparator", TCellFilter::cfReal, QStringLiteral("1") + Separator + "5x", "1.5"},
      {"AnyTakesAll", TCellFilter::cfAny, QStringLiteral("a+1"), "a+1"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Press(G, Qt::Key_F2);
    TCellEdit& Edit = G.GetCellEdit();
    Edit.SetText({});
    Edit.Filter = Case.Filter;
    int Beeps = 0;
    Edit.OnBeep = [&] { ++Beeps; };
    int Refused = 0;
    for (QChar C : Case.Typed) {
      if (!Edit.Accepts(C.unicode())) ++Refused;
      Press(Edit, Qt::Key_unknown, Qt::NoModifier, QString(C));
    }
    std::string Kept = Case.Kept;
    if (Separator != '.') std::replace(Kept.begin(), Kept.end(), '.', static_cast<char>(Separator.unicode()));
    EXPECT_EQ(EditText(), Kept);
    EXPECT_EQ(Beeps, Refused) << "every refused character beeps";
    Press(Edit, Qt::Key_Backspace);
    EXPECT_EQ(EditText().size(), Kept.size() - 1) << "Backspace always works";
    Edit.OnBeep = nullptr;
    Press(Edit, Qt::Key_Escape);
  }
}

TEST_F(CellEditTest, ArrowsMoveTheCaretInsideAndLeaveAtTheEdges) {
  TGrid& G = ShowCancel();
  Press(G, Qt::Key_F2);
  Press(G.GetCellEdit(), Qt::Key_Left);
  EXPECT_TRUE(G.IsEditing()) << "Left in the text moves the caret";
  Press(G.GetCellEdit(), Qt::Key_Right);
  EXPECT_TRUE(G.IsEditing());
  Type("s");
  Press(G.GetCellEdit(), Qt::Key_Right);
  EXPECT_FALSE(G.IsEditing()) << "Right at the very end ends the edit";
  EXPECT_EQ(G.GetCurrentColIndex(), German + 1) << "and moves to the next column";
  EXPECT_EQ(Text(German, CancelRow), "Abbrechens");
}

TEST_F(CellEditTest, DropListTakesAValueWithEnterOrAClickAndEscapeLeavesIt) {
  TGrid& G = ShowCancel();
  G.SetCurrentRow(ColourRow);
  ASSERT_TRUE(G.GetCellEditFlags(*G.GetCol(German), *G.GetRow(ColourRow)) & eoValueList);
  const std::string Before = Text(German, ColourRow);
  G.OpenDropList();
  ASSERT_TRUE(G.IsDropListOpen());
  TCellList& List = G.GetCellList();
  EXPECT_TRUE(List.isVisible());
  EXPECT_GT(List.GetItemCount(), 8);
  const int Row = G.GetCurrentRowIndex();
  Press(G, Qt::Key_Down);
  Press(G, Qt::Key_Down);
  EXPECT_EQ(G.GetCurrentRowIndex(), Row) << "the list has the keys while it is open";
  const std::string Chosen = WideToUtf8(List.GetSelectedField()->GetDisplayText());
  Press(G, Qt::Key_Escape);
  EXPECT_FALSE(G.IsDropListOpen());
  EXPECT_EQ(Text(German, ColourRow), Before) << "Esc takes nothing";
  G.OpenDropList();
  Press(G, Qt::Key_Down);
  Press(G, Qt::Key_Down);
  Press(G, Qt::Key_Return);
  EXPECT_FALSE(List.isVisible());
  EXPECT_EQ(Text(German, ColourRow), Chosen);
  Stack().Undo();
  EXPECT_EQ(Text(German, ColourRow), Before);
  G.OpenDropList();
  List.SetTopRow(0);
  const int ItemY = List.ClientRect().top() + 3 * List.GetFirstItemHeight() + List.GetFirstItemHeight() / 2;
  QTest::mouseClick(&List, Qt::LeftButton, Qt::NoModifier, QPoint(List.width() / 2, ItemY));
  EXPECT_FALSE(G.IsDropListOpen());
  EXPECT_EQ(Text(German, ColourRow), WideToUtf8(List.Fields().GetField(3)->GetDisplayText()));
}

// A scan may take the edited row away: the edit ends without writing into any row.
TEST_F(CellEditTest, EditWhoseRowDisappearsInARescan) {
  TGrid& G = ShowCancel();
  TRow& Cancel = CancelRowOf();
  const int Rows = G.GetRowCount();
  const int Events = Stack().GetCount();
  Type("Gone");
  ASSERT_TRUE(G.IsEditing());
  Cancel.GetNode()->RemoveRow(&Cancel);
  Document->GetView()->GetGrid()->Reload();
  EXPECT_FALSE(G.IsEditing());
  EXPECT_FALSE(G.GetCellEdit().isVisible());
  EXPECT_EQ(G.GetRowCount(), Rows - 1);
  const std::string Current = Text(German, G.GetCurrentRowIndex());
  Document->PostEdit();
  EXPECT_EQ(Text(German, G.GetCurrentRowIndex()), Current) << "the row now under the cell takes nothing";
  for (int R = 0; R < G.GetRowCount(); ++R) EXPECT_NE(Text(German, R), "Gone");
  EXPECT_EQ(Stack().GetCount(), Events);
}

}  // namespace

namespace {

TEST_F(CellEditTest, EscapeBringsBackANullValueWhole) {
  TGrid& G = ShowCancel();
  G.SetCurrentRow(1);  // Empty: no German translation yet
  TField* Value = G.GetCellField(*G.GetCol(German), *G.GetRow(1));
  ASSERT_TRUE(Value->IsNull());
  Type("x");
  EXPECT_EQ(Text(German, 1), "x") << "typed live";
  Press(G.GetCellEdit(), Qt::Key_Escape);
  EXPECT_TRUE(Value->IsNull()) << "not an empty text";
  EXPECT_EQ(Stack().GetCount(), 0);
}

}  // namespace

namespace {

// The value list is a window of its own under the cell (no parent clips it), as wide as the
// column and eight values high; each value paints itself (the colours their swatches); the grid
// keeps the focus and shows its selection inactive meanwhile; a press anywhere else closes it.
TEST_F(CellEditTest, TheValueListIsAPopUpOfSelfPaintedValues) {
  TGrid& G = ShowCancel();
  View->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(View.get()));
  G.setFocus();
  G.SetCurrentRow(ColourRow);
  TGridCol& Col = *G.GetCol(German);
  G.GetCellField(Col, *G.GetRow(ColourRow))->SetAsColor(clRed);
  const QPoint CellPoint = G.ClientRect().topLeft() + QPoint(G.ColScreenLeft(Col) + 20, G.GetRowTop(ColourRow) + 3);
  const QRgb ActiveSelection = ToQColor(clHighlight).rgb() & 0xFFFFFF;
  ASSERT_TRUE(G.hasFocus());
  EXPECT_EQ(RgbAt(Picture(), CellPoint.x(), CellPoint.y()), ActiveSelection);
  G.OpenDropList();
  TCellList& List = G.GetCellList();
  ASSERT_TRUE(List.isVisible());
  EXPECT_TRUE(List.isWindow());
  EXPECT_EQ(List.parentWidget(), &G);
  EXPECT_EQ(List.width(), Col.GetWidth());
  EXPECT_EQ(List.height(), 8 * List.GetFirstItemHeight() + 2);
  const QPoint CellLeft = G.mapToGlobal(G.ClientRect().topLeft() + QPoint(G.ColScreenLeft(Col), G.GetRowTop(ColourRow)));
  EXPECT_EQ(List.x(), CellLeft.x());
  const bool Below = List.y() == CellLeft.y() + G.GetRowHeight(*G.GetRow(ColourRow));
  EXPECT_TRUE(Below || List.y() + List.height() == CellLeft.y()) << "under the cell, or over it at the screen's end";
  ASSERT_NE(List.GetSelectedField(), nullptr);
  EXPECT_EQ(List.GetSelectedField()->GetAsColor(), clRed) << "the cell's value preselected";
  // Swatches: the selected value's and the one above it, at their squares' insides.
  const QImage Shown = List.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int Extent = List.GetFirstItemHeight();
  for (int Index : {List.GetItemIndex(), List.GetItemIndex() - 1}) {
    const int Top = List.ClientRect().top() + (Index - List.GetTopRow()) * Extent;
    const QPoint Inside(List.ClientRect().left() + List.MarginX + 3, Top + List.MarginY + 3);
    const TColor Colour = ColorToRGB(List.Fields().GetField(Index)->GetAsColor());
    EXPECT_EQ(RgbAt(Shown, Inside.x(), Inside.y()), ToQColor(Colour).rgb() & 0xFFFFFF) << "item " << Index;
  }
  EXPECT_TRUE(G.hasFocus()) << "the list never takes the focus";
  EXPECT_EQ(RgbAt(Picture(), CellPoint.x(), CellPoint.y()), ToQColor(InactiveSelectionColor()).rgb() & 0xFFFFFF);
  // A press on another control is the cancel: the list closes and takes nothing.
  QWidget& Tree = *View->Tree;
  QTest::mousePress(&Tree, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTest::mouseRelease(&Tree, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_FALSE(G.IsDropListOpen());
  EXPECT_FALSE(List.isVisible());
  EXPECT_EQ(Text(German, ColourRow), "clRed");
}

// A right-to-left language's values are drawn from the right, in the list as in the cell.
TEST_F(CellEditTest, TheValueListDrawsInTheCellsLanguage) {
  TGrid& G = ShowCancel();
  G.SetCurrentRow(ColourRow);
  G.OpenDropList();
  const TLanguage* Language = G.GetCellList().GetLanguage();
  ASSERT_NE(Language, nullptr);
  EXPECT_EQ(Language, G.GetCol(German)->GetLanguage(*G.GetRow(ColourRow)));
  G.CloseDropList(false);
}

// Moving the current cell keeps the areas added with Ctrl; keys without Shift and a plain click
// start a new selection.
TEST_F(CellEditTest, MovingTheCurrentCellKeepsAMultiAreaSelection) {
  TGrid& G = ShowCancel();
  auto Click = [&](int Col, int Row, Qt::KeyboardModifiers Modifiers) {
    TGridCol& C = *G.GetCol(Col);
    const QPoint At = G.ClientRect().topLeft() +
                      QPoint(G.ColScreenLeft(C) + C.GetWidth() / 2, G.GetRowTop(Row) + G.GetRowHeight(*G.GetRow(Row)) / 2);
    QTest::mouseClick(&G, Qt::LeftButton, Modifiers, At);
  };
  Click(German, 2, Qt::NoModifier);
  Click(German, 5, Qt::ControlModifier);
  TGridSelection& Selection = G.GetSelection();
  ASSERT_EQ(Selection.GetAddedAreas().size(), 1u);
  const struct {
    const char* Name;
    std::function<void()> Move;
    size_t Added;
  } Cases[] = {
      {"ARowInsideTheSelection", [&] { G.SelectRow(G.GetRow(2)->GetRow()); }, 1},
      {"ADocumentGoToAnotherColumn", [&] { G.SetCurrentCol(German + 1); }, 1},
      {"ARowOutside", [&] { G.SetCurrentRow(7); }, 1},
      {"AKeyWithoutShift", [&] { Press(G, Qt::Key_Up); }, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Case.Move();
    EXPECT_EQ(Selection.GetAddedAreas().size(), Case.Added);
    EXPECT_TRUE(Selection.ContainsCell(G.GetCurrentColIndex(), G.GetCurrentRowIndex()));
  }
  EXPECT_EQ(Selection.GetCellCount(), 1);
}

// The cell menu's clipboard items follow CanCutCell, CanCopyCell and CanPasteCell; the
// translation-status submenu is there only for a value; "Edit..." only where a dialog opens.
TEST_F(CellEditTest, TheCellMenusItemsFollowTheCell) {
  TGrid& G = ShowCancel();
  auto Enabled = [&](int Col, int Row, const char* Name) -> int {
    QMenu* Menu = G.BuildCellMenu(Col, Row);
    std::function<QAction*(QMenu&)> Find = [&](QMenu& M) -> QAction* {
      for (QAction* A : M.actions()) {
        if (A->objectName() == QLatin1String(Name)) return A;
        if (A->menu())
          if (QAction* Inner = Find(*A->menu())) return Inner;
      }
      return nullptr;
    };
    QAction* Action = Find(*Menu);
    return Action ? Action->isEnabled() : -1;  // -1: not in the menu
  };
  const int EmptyRow = 1, Native = 1;
  const struct {
    const char* Name;
    const char* Clipboard;  // nullptr: emptied
    int Col, Row;
    int Cut, Copy, Paste, Status;
  } Cases[] = {
      {"AValueWithText", "x", German, CancelRow, 1, 1, 1, 1},
      {"AValueWithoutClipboardText", nullptr, German, CancelRow, 1, 1, 0, 1},
      {"NoValue", "x", German, EmptyRow, 0, 0, 1, -1},
      {"ReadOnlyNative", "x", Native, CancelRow, 0, 1, 0, -1},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TWideClipboard& Clipboard = WideClipboard();
    Clipboard.Clear();
    if (Case.Clipboard) {
      Clipboard.Open();
      Clipboard.SetAsWideText(Utf8ToWide(Case.Clipboard));
      Clipboard.Close();
    }
    G.SetCurrentCol(Case.Col);
    G.SetCurrentRow(Case.Row);
    TGridCol& Col = *G.GetCol(Case.Col);
    TGridRow& Row = *G.GetRow(Case.Row);
    EXPECT_EQ(G.CanCutCell(Col, Row), Case.Cut == 1);
    EXPECT_EQ(G.CanCopyCell(Col, Row), Case.Copy == 1);
    EXPECT_EQ(G.CanPasteCell(Col, Row), Case.Paste == 1);
    EXPECT_EQ(Enabled(Case.Col, Case.Row, "GridCellCut"), Case.Cut);
    EXPECT_EQ(Enabled(Case.Col, Case.Row, "GridCellClear"), Case.Cut);
    EXPECT_EQ(Enabled(Case.Col, Case.Row, "GridCellCopy"), Case.Copy);
    EXPECT_EQ(Enabled(Case.Col, Case.Row, "GridCellPaste"), Case.Paste);
    EXPECT_EQ(Enabled(Case.Col, Case.Row, "GridCellStatus"), Case.Status);
  }
  // A text has no edit dialog: its "Edit..." is shown disabled; the memory translation without
  // a memory layer is too.
  EXPECT_EQ(Enabled(German, CancelRow, "GridCellEdit"), 0);
  EXPECT_EQ(Enabled(German, CancelRow, "GridCellTranslateUsingTranslationMemory"), 0);
  EXPECT_TRUE(G.GetSearchParams().Equals(*QlCreate<TGridSearchParams>())) << "the grid's own, at its defaults";
}

// While the editor is open its cell is filled with the editor's colour, not the selection's.
TEST_F(CellEditTest, TheEditedCellShowsTheEditorsColour) {
  TGrid& G = ShowCancel();
  Press(G, Qt::Key_F2);
  ASSERT_TRUE(G.IsEditing());
  TGridCol& Col = *G.GetCol(German);
  G.GetCellEdit().hide();  // the grid's own painting under it
  const QImage Shown = Picture();
  const QPoint Corner = G.ClientRect().topLeft() + QPoint(G.ColScreenLeft(Col) + 1, G.GetRowTop(CancelRow) + 1);
  EXPECT_EQ(RgbAt(Shown, Corner.x(), Corner.y()), ToQColor(G.GetCellEdit().GetColor()).rgb() & 0xFFFFFF);
  G.GetCellEdit().show();
  Press(G.GetCellEdit(), Qt::Key_Escape);
}

// A key typed into the editor repaints only its row while the row keeps its height: what the
// window then shows is what a paint of the whole grid shows, also when the text grows to more
// lines (the rows below move) and shrinks again. The view is tall enough for every row, so that no
// scroll bar comes or goes on the way.
TEST_F(CellEditTest, TypedKeysLeaveTheGridAsAWholePaintShowsIt) {
  TGrid& G = ShowCancel(900);
  QApplication::processEvents();
  Press(G, Qt::Key_F2);
  ASSERT_TRUE(G.IsEditing());
  // The window's backing store and a fresh paint, the editor (its caret blinks) left out of both.
  const auto Masked = [&](QImage Image) {
    Image = Image.convertToFormat(QImage::Format_RGB32);
    QPainter(&Image).fillRect(G.GetCellEdit().geometry(), Qt::black);
    return Image;
  };
  const auto OnScreen = [&] {
    const QPoint At = G.mapToGlobal(QPoint(0, 0));
    return Masked(G.screen()->grabWindow(0, At.x(), At.y(), G.width(), G.height()).toImage());
  };
  const int NextTop = G.GetRowTop(CancelRow + 1);
  const struct {
    const char* Name;
    std::function<void()> Keys;
    bool Taller;  // the rows below moved down
  } Steps[] = {
      {"OneKey", [&] { Type("!"); }, false},
      {"ALongTextWraps", [&] { Type(" und noch sehr viel mehr Text, der in dieser Zelle nicht auf eine Zeile passt"); }, true},
      {"BackspacesShrinkIt", [&] { for (int I = 0; I < 77; ++I) Press(G.GetCellEdit(), Qt::Key_Backspace); }, false},
      {"AnotherKey", [&] { Type("?"); }, false},
  };
  for (const auto& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    Step.Keys();
    QApplication::processEvents();
    ASSERT_TRUE(G.IsEditing());
    EXPECT_EQ(G.GetRowTop(CancelRow + 1) > NextTop, Step.Taller);
    const QImage Shown = OnScreen();
    ASSERT_FALSE(Shown.isNull());
    EXPECT_TRUE(Shown == Masked(G.grab().toImage()));
  }
  EXPECT_EQ(EditText(), "Abbrechen!?");
  Press(G.GetCellEdit(), Qt::Key_Escape);
}

}  // namespace
