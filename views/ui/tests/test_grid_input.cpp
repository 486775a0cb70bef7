// Keys, mouse and menus of the translation grid.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include <fstream>
#include <iterator>
#include <string>

#include "core/ui/widgets/wide_clipboard.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/rows.h"
#include "document/undo.h"
#include "views/ui/cell_edit.h"
#include "views/ui/grid_selection.h"
#include "views/ui/tests/grid_fixture.h"

using namespace ql;
using namespace ql::gridtest;

namespace {

class GridInputTest : public GridViewTest {
 protected:
  void Press(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QKeyEvent Event(QEvent::KeyPress, Key, Modifiers);
    QCoreApplication::sendEvent(&Grid(), &Event);
  }
  // The centre of a cell on the widget (the row on the first page).
  QPoint CellPoint(int Col, int Row) {
    TGrid& G = Grid();
    const QRect Client = G.ClientRect();
    const int Top = G.GetRowTop(Row);
    return Client.topLeft() + QPoint(G.ColScreenLeft(*G.GetCol(Col)) + G.GetCol(Col)->GetWidth() / 2,
                                     Top + G.GetRowHeight(*G.GetRow(Row)) / 2);
  }
  // Every menu item as "caption" or "caption>sub caption", the disabled ones with a "-".
  static std::string Items(const QMenu& Menu, const std::string& Prefix = {}) {
    std::string Out;
    for (QAction* Action : Menu.actions()) {
      if (Action->isSeparator()) continue;
      Out += Prefix + (Action->isEnabled() ? "" : "-") + Action->text().toStdString() + ";";
      if (Action->menu()) Out += Items(*Action->menu(), Action->text().toStdString() + ">");
    }
    return Out;
  }
  static QAction* Find(const QMenu& Menu, const QString& Text) {
    for (QAction* Action : Menu.actions()) {
      if (Action->text() == Text) return Action;
      if (Action->menu())
        if (QAction* Found = Find(*Action->menu(), Text)) return Found;
    }
    return nullptr;
  }
  std::string Text(int Col, int Row) { return WideToUtf8(Grid().GetCellText(*Grid().GetCol(Col), *Grid().GetRow(Row))); }
};

TEST_F(GridInputTest, ShiftExtendsTheSelectionFromTheAnchor) {
  TGrid& G = Show();
  G.SetCurrentRow(2);
  G.SetCurrentCol(1);
  const struct {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    TGridArea Drag;
  } Steps[] = {
      {Qt::Key_Down, Qt::ShiftModifier, {1, 2, 1, 3}},
      {Qt::Key_Down, Qt::ShiftModifier, {1, 2, 1, 4}},
      {Qt::Key_Right, Qt::ShiftModifier, {1, 2, 2, 4}},
      {Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier, {1, 2, 2, 3}},
      {Qt::Key_Down, Qt::NoModifier, {2, 4, 2, 4}},  // without Shift the selection is the cell again
  };
  for (const auto& Step : Steps) {
    Press(Step.Key, Step.Modifiers);
    EXPECT_EQ(G.GetSelection().GetDragArea(), Step.Drag) << "after key " << Step.Key;
  }
}

TEST_F(GridInputTest, DeleteClearsTheSelectionAsOneUndoStep) {
  TGrid& G = Show();
  const int De = 2;
  G.SetCurrentCol(De);
  G.SetCurrentRow(5);
  Press(Qt::Key_Down, Qt::ShiftModifier);
  Press(Qt::Key_Delete);
  EXPECT_EQ(Text(De, 5), "");
  EXPECT_EQ(Text(De, 6), "");
  Document->GetUndoStack().Undo();
  EXPECT_EQ(Text(De, 5), "Ja");
  EXPECT_EQ(Text(De, 6), "Ja");
}

TEST_F(GridInputTest, ClipboardKeysCopyAndPasteTheSelection) {
  TGrid& G = Show();
  const int De = 2;
  G.SetCurrentCol(De);
  G.SetCurrentRow(5);
  Press(Qt::Key_Down, Qt::ShiftModifier);
  Press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(WideToUtf8(WideClipboard().GetAsWideText()), "Ja\r\nJa");
  G.SetCurrentRow(7);
  Press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(De, 7), "Ja");
  EXPECT_EQ(Text(De, 8), "Ja");
  Press(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Text(De, 7), "");
}

// Ctrl+C, Ctrl+X and Ctrl+V act on the whole selection, two areas included, each change one undo
// step.
TEST_F(GridInputTest, ClipboardKeysActOnBlocksAsOneUndoStepEach) {
  TGrid& G = Show();
  QWidget& W = G;
  W.setFocus();
  TUndoStack& Stack = Document->GetUndoStack();
  const int De = 2;
  const std::string Cancel = Text(De, 7), Greeting = Text(De, 8);
  G.SetCurrentCol(De);
  G.SetCurrentRow(5);
  QTest::keyClick(&W, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(&W, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(WideToUtf8(WideClipboard().GetAsWideText()), "Ja\r\nJa");
  G.SetCurrentRow(7);
  QTest::keyClick(&W, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Text(De, 7), "Ja");
  EXPECT_EQ(Text(De, 8), "Ja") << "the block goes in whole";
  EXPECT_EQ(WideToUtf8(Stack.GetUndoCaption()), "Paste");
  // Two areas: rows 2 and 5 (rows 3 and 4 between them stay).
  QTest::mouseClick(&W, Qt::LeftButton, Qt::NoModifier, CellPoint(De, 2));
  QTest::mouseClick(&W, Qt::LeftButton, Qt::ControlModifier, CellPoint(De, 5));
  const std::string Ok1 = Text(De, 2), Ok2 = Text(De, 3), Yes1 = Text(De, 5);
  const int Events = Stack.GetCount();
  QTest::keyClick(&W, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(WideToUtf8(WideClipboard().GetAsWideText()), Ok1 + "\r\n" + Yes1);
  EXPECT_EQ(Text(De, 2), "");
  EXPECT_EQ(Text(De, 5), "");
  EXPECT_EQ(Text(De, 3), Ok2);
  ASSERT_EQ(Stack.GetCount(), Events + 1);
  EXPECT_EQ(WideToUtf8(Stack.GetUndoCaption()), "Cut");
  Stack.Undo();
  EXPECT_EQ(Text(De, 2), Ok1);
  EXPECT_EQ(Text(De, 5), Yes1);
  Stack.Undo();
  EXPECT_EQ(Text(De, 7), Cancel);
  EXPECT_EQ(Text(De, 8), Greeting);
}

TEST_F(GridInputTest, MouseSelectsDragsAndAddsAreasWithCtrl) {
  TGrid& G = Show();
  QWidget& W = G;
  QTest::mousePress(&W, Qt::LeftButton, Qt::NoModifier, CellPoint(2, 1));
  QTest::mouseMove(&W, CellPoint(2, 3));
  QMouseEvent Move(QEvent::MouseMove, CellPoint(2, 3), W.mapToGlobal(CellPoint(2, 3)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&W, &Move);
  QTest::mouseRelease(&W, Qt::LeftButton, Qt::NoModifier, CellPoint(2, 3));
  EXPECT_EQ(G.GetSelection().GetDragArea(), (TGridArea{2, 1, 2, 3})) << "dragging selects";
  EXPECT_EQ(G.GetCurrentRowIndex(), 3);
  QTest::mouseClick(&W, Qt::LeftButton, Qt::ControlModifier, CellPoint(2, 6));
  EXPECT_TRUE(G.GetSelection().ContainsCell(2, 2)) << "Ctrl keeps the first area";
  EXPECT_TRUE(G.GetSelection().ContainsCell(2, 6));
  EXPECT_FALSE(G.GetSelection().ContainsCell(2, 5));
  QTest::mouseClick(&W, Qt::LeftButton, Qt::ShiftModifier, CellPoint(2, 8));
  EXPECT_EQ(G.GetSelection().GetDragArea(), (TGridArea{2, 6, 2, 8})) << "Shift extends from the anchor";
  QTest::mouseClick(&W, Qt::LeftButton, Qt::NoModifier, CellPoint(1, 4));
  EXPECT_EQ(G.GetSelection().GetCellCount(), 1) << "a plain click selects the one cell";
  EXPECT_TRUE(G.GetSelection().GetAddedAreas().empty());
}

TEST_F(GridInputTest, DoubleClickEditsInPlace) {
  TGrid& G = Show();
  QTest::mouseDClick(&G, Qt::LeftButton, Qt::NoModifier, CellPoint(2, 7));
  EXPECT_TRUE(G.IsEditing());
  EXPECT_EQ(G.GetCurrentRowIndex(), 7);
  G.CancelEdit(false);
  QTest::mouseDClick(&G, Qt::LeftButton, Qt::NoModifier, CellPoint(1, 7));
  EXPECT_FALSE(G.IsEditing()) << "the native cell is read-only";
}

// An input method's composition on the grid opens the cell editor, which takes the composition
// and the committed text; a composition on a read-only cell opens nothing.
TEST_F(GridInputTest, InputMethodCompositionStartsAnEdit) {
  TGrid& G = Show();
  EXPECT_TRUE(static_cast<QWidget&>(G).inputMethodQuery(Qt::ImEnabled).toBool());
  G.SetCurrentRow(7);
  G.SetCurrentCol(1);
  QInputMethodEvent OnNative(QStringLiteral("\u306b"), {});
  QCoreApplication::sendEvent(&G, &OnNative);
  EXPECT_FALSE(G.IsEditing()) << "the native cell is read-only";

  G.SetCurrentCol(2);
  QInputMethodEvent Preedit(QStringLiteral("\u306b\u307b"), {});
  QCoreApplication::sendEvent(&G, &Preedit);
  ASSERT_TRUE(G.IsEditing());
  QInputMethodEvent Commit;
  Commit.setCommitString(QStringLiteral("\u65e5\u672c"));
  QCoreApplication::sendEvent(&G.GetCellEdit(), &Commit);
  EXPECT_EQ(WideToUtf8(G.GetCellEdit().GetText()), "\u65e5\u672c");
  G.EndEdit(false);
  EXPECT_EQ(Text(2, 7), "\u65e5\u672c");
}

TEST_F(GridInputTest, HeaderEdgeDragResizesTheColumnAsOneUndoStep) {
  TGrid& G = Show();
  TGridCol& Context = *G.GetCol(0);
  const int Old = Context.GetWidth();
  const QPoint Edge = G.ClientRect().topLeft() + QPoint(G.ColScreenLeft(Context) + Old - 1, 5);
  ASSERT_EQ(G.SizingColumnAt(Edge.x() - G.ClientRect().left()), 0);
  QTest::mousePress(&G, Qt::LeftButton, Qt::NoModifier, Edge);
  EXPECT_TRUE(G.IsSizing());
  QMouseEvent Move(QEvent::MouseMove, Edge + QPoint(40, 0), G.mapToGlobal(Edge + QPoint(40, 0)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&G, &Move);
  QTest::mouseRelease(&G, Qt::LeftButton, Qt::NoModifier, Edge + QPoint(40, 0));
  EXPECT_FALSE(G.IsSizing());
  EXPECT_EQ(Context.GetWidth(), Old + 40);
  EXPECT_EQ(WideToUtf8(Document->GetUndoStack().GetUndoCaption()).find("Column Width") != std::string::npos, true);
  Document->GetUndoStack().Undo();
  EXPECT_EQ(Context.GetWidth(), Old);
}

TEST_F(GridInputTest, CellMenusByColumnKind) {
  TGrid& G = Show();
  // A text to paste; a text has no edit dialog.
  WideClipboard().Clear();
  WideClipboard().Open();
  WideClipboard().SetAsWideText(u"x");
  WideClipboard().Close();
  const struct {
    const char* Name;
    int Col, Row;
    const char* Items;
  } Cases[] = {
      {"Native", 1, 7,
       "-Row Comment...;Row Status;Row Status>New;Row Status>-Unused;Row Status>In use;Row Status>Changed;"
       "Exclude Native \"Cancel\";-Cut;Copy;-Paste;-Clear;Select Node;"},
      {"Translation", 2, 7,
       "-Edit...;Load...;Save...;-Translation Comment...;Translation Status;Translation Status>Not ready;"
       "Translation Status>Best guess;Translation Status>Auto translated;Translation Status>Translated;"
       "Translation Status>QAed;Translation Status>Ready;Cut;Copy;Paste;Paste Native;Clear;"
       "Translate;Translate>-Using Translation Memory;Select Node;"},
      {"NewRowOffersToClearIt", 0, 1,
       "-Row Comment...;Row Status;Row Status>New;Row Status>-Unused;Row Status>In use;Row Status>Changed;"
       "Clear New Status;Exclude Context \"app.txt.Empty\";-Cut;Copy;-Paste;-Clear;Select Node;"},
      {"NoExcludeNativeOfAColour", 1, 10,
       "-Row Comment...;Row Status;Row Status>New;Row Status>-Unused;Row Status>In use;Row Status>Changed;"
       "-Cut;Copy;-Paste;-Clear;Select Node;"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    G.SetCurrentRow(Case.Row);
    G.SetCurrentCol(Case.Col);
    EXPECT_EQ(Items(*G.BuildCellMenu(Case.Col, Case.Row)), Case.Items);
  }
  EXPECT_EQ(Items(*G.BuildViewMenu()),
            "Columns...;Languages...;-Filter...;Default Filter...;Refresh;Find...;Find Next;Find Previous;Replace...;"
            "-Options...;");
}

TEST_F(GridInputTest, StatusMenusActOnEverySelectedRow) {
  TGrid& G = Show();
  G.SetCurrentCol(2);
  G.SetCurrentRow(5);
  Press(Qt::Key_Down, Qt::ShiftModifier);
  QMenu& Menu = *G.BuildCellMenu(2, 5);
  Find(Menu, QStringLiteral("QAed"))->trigger();
  for (int R : {5, 6}) EXPECT_EQ(G.GetRow(R)->GetCurrentTranslation()->GetStatus(), tsQAed);
  EXPECT_NE(G.GetRow(7)->GetCurrentTranslation()->GetStatus(), tsQAed);
  QMenu& RowMenu = *G.BuildCellMenu(1, 5);
  Find(RowMenu, QStringLiteral("Changed"))->trigger();
  for (int R : {5, 6}) EXPECT_EQ(G.GetRow(R)->GetRow()->GetStatus(), rsChanged);
}

TEST_F(GridInputTest, PasteNativeFillsTheSelectedTranslations) {
  TGrid& G = Show();
  G.SetCurrentCol(2);
  G.SetCurrentRow(0);
  Press(Qt::Key_Down, Qt::ShiftModifier);
  Find(*G.BuildCellMenu(2, 0), QStringLiteral("Paste Native"))->trigger();
  EXPECT_EQ(Text(2, 0), "Open file");
  EXPECT_EQ(Text(2, 1), "Nothing yet");
}

// A picture cell cut, cleared and pasted through the keys and the cell menu: each is one undo step
// that brings back the very picture; a picture cell copied alone also puts its bitmap, and an
// image another program put on the clipboard pastes into it.
TEST_F(GridInputTest, PictureCellsGoThroughTheClipboardWholeWithUndo) {
  const QImage Logo = LogoImage();
  QImage Other = Logo.mirrored(true, false);
  TGrid& G = Show(PictureProject(Logo).c_str());
  ASSERT_TRUE(G.SelectColumnKind(ckTranslation));
  const int De = G.GetCurrentColIndex();
  G.SetCurrentRow(0);
  TUndoStack& Undo = Document->GetUndoStack();
  TWideClipboard& Clipboard = WideClipboard();
  EXPECT_TRUE(G.GetSelection().ContainsCell(De, 0)) << "a node shown selects its current cell";

  Press(Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(CellImage(G, De, 0).isNull());
  EXPECT_TRUE(Clipboard.HasBitmap()) << "one picture cell goes as its bitmap too";
  EXPECT_TRUE(Clipboard.HasFormat(GridClipboardFormat()));
  Undo.Undo();
  EXPECT_EQ(CellImage(G, De, 0), Logo) << "undo of the cut";
  Find(*G.BuildCellMenu(De, 0), QStringLiteral("Clear"))->trigger();
  EXPECT_TRUE(CellImage(G, De, 0).isNull());
  Undo.Undo();
  EXPECT_EQ(CellImage(G, De, 0), Logo) << "undo of the clear";

  // Another program's image: Paste is offered and takes it, one step.
  QGuiApplication::clipboard()->setImage(Other);
  EXPECT_FALSE(Clipboard.HasFormat(GridClipboardFormat()));
  QAction* Paste = Find(*G.BuildCellMenu(De, 0), QStringLiteral("Paste"));
  ASSERT_TRUE(Paste->isEnabled());
  const int Events = Undo.GetCurrentIndex();
  Paste->trigger();
  EXPECT_EQ(CellImage(G, De, 0), Other);
  ASSERT_EQ(Undo.GetCurrentIndex(), Events + 1);
  EXPECT_EQ(Undo.GetUndoCaption(), u"Paste");
  Undo.Undo();
  EXPECT_EQ(CellImage(G, De, 0), Logo) << "the picture the paste replaced";
  Undo.Redo();
  EXPECT_EQ(CellImage(G, De, 0), Other);

  // Ctrl+C and Ctrl+V from one picture cell into an empty one.
  Press(Qt::Key_C, Qt::ControlModifier);
  G.SetCurrentRow(1);
  EXPECT_TRUE(CellImage(G, De, 1).isNull());
  Press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(CellImage(G, De, 1), Other);
  Undo.Undo();
  EXPECT_TRUE(CellImage(G, De, 1).isNull());
}

TEST_F(GridInputTest, RightClickShowsTheCellMenuWithTheViewMenu) {
  TGrid& G = Show();
  QTest::mouseClick(&G, Qt::RightButton, Qt::NoModifier, CellPoint(2, 7));
  ASSERT_NE(G.ContextMenu(), nullptr);
  const std::string Shown = Items(*G.ContextMenu());
  G.ContextMenu()->hide();
  EXPECT_NE(Shown.find("Paste Native;"), std::string::npos);
  EXPECT_NE(Shown.find("Refresh;"), std::string::npos) << Shown;
}

// The exclude items of the context and native cells act on every selected row.
TEST_F(GridInputTest, ExcludeItemsActOnEverySelectedRow) {
  TGrid& G = Show();
  G.SetCurrentCol(1);
  G.SetCurrentRow(7);
  Press(Qt::Key_Down, Qt::ShiftModifier);  // Cancel, Greeting
  const int Natives = Document->GetExcludedNatives().GetCount();
  Find(*G.BuildCellMenu(1, 7), QStringLiteral("Exclude Natives"))->trigger();
  ASSERT_EQ(Document->GetExcludedNatives().GetCount(), Natives + 2);
  EXPECT_EQ(WideToUtf8(Document->GetExcludedNatives().GetField(Natives + 1)->GetText()), "Hello world");
  G.SetCurrentCol(0);
  G.SetCurrentRow(7);
  Press(Qt::Key_Down, Qt::ShiftModifier);
  Find(*G.BuildCellMenu(0, 7), QStringLiteral("Exclude Contexts"))->trigger();
  std::string Contexts;
  for (const WideString& C : Document->GetExcludedContexts()) Contexts += WideToUtf8(C) + ";";
  EXPECT_NE(Contexts.find("Dialog.Cancel;"), std::string::npos) << Contexts;
  EXPECT_NE(Contexts.find("Dialog.Greeting;"), std::string::npos) << Contexts;
}

// "Load..." and "Save..." move the cell's value through a file; a file that cannot be read is a
// message, not a crash, and the cell keeps its value.
TEST_F(GridInputTest, LoadAndSaveTheCellValueThroughAFile) {
  TGrid& G = Show();
  const int De = 2;
  G.SetCurrentCol(De);
  G.SetCurrentRow(7);
  std::filesystem::path Name = Folder / "cell.txt";
  G.AskCellFileName = [&Name](const TField&, bool) { return Name; };
  std::string Error;
  G.OnError = [&Error](const WideString& Message) { Error = WideToUtf8(Message); };
  Find(*G.BuildCellMenu(De, 7), QStringLiteral("Save..."))->trigger();
  std::ifstream Saved(Name, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Saved), {}), "Abbrechen");
  std::ofstream(Name, std::ios::binary) << "Geladen";
  Find(*G.BuildCellMenu(De, 7), QStringLiteral("Load..."))->trigger();
  EXPECT_EQ(Text(De, 7), "Geladen");
  EXPECT_EQ(Error, "");
  Name = Folder / "no such folder" / "cell.txt";
  Find(*G.BuildCellMenu(De, 7), QStringLiteral("Load..."))->trigger();
  EXPECT_NE(Error, "") << "the failure is shown";
  EXPECT_EQ(Text(De, 7), "Geladen");
}

// Data under our clipboard format that is not ours, pasted with Ctrl+V: the message is shown, the
// grid is unchanged and goes on taking keys.
TEST_F(GridInputTest, ForeignDataPastedByKeyIsAMessage) {
  TGrid& G = Show();
  const int De = 2;
  G.SetCurrentCol(De);
  G.SetCurrentRow(7);
  std::string Error;
  G.OnError = [&Error](const WideString& Message) { Error = WideToUtf8(Message); };
  const std::string Data = "<document><row index=\"0\"><text index=\"0\">x</text></row></document>";
  WideClipboard().Clear();
  WideClipboard().Open();
  WideClipboard().SetData(GridClipboardFormat(), Data.data(), static_cast<int>(Data.size()));
  WideClipboard().Close();
  QTest::keyClick(&G, Qt::Key_V, Qt::ControlModifier);
  EXPECT_NE(Error.find("instead of grid cells"), std::string::npos) << Error;
  EXPECT_EQ(Text(De, 7), "Abbrechen");
  QTest::keyClick(&G, Qt::Key_Down);
  EXPECT_EQ(G.GetCurrentRowIndex(), 8);
}

// The line that marks a dragged column edge is drawn in not-xor mode: each pixel it covers is the
// inverse of grey xor what was below, so it shows over the selection colour as over white.
TEST_F(GridInputTest, SizingLineIsDrawnNotXor) {
  TGrid& G = Show();
  G.setFocus();
  G.SetCurrentCol(1);
  G.SetCurrentRow(0);
  Press(Qt::Key_Down, Qt::ShiftModifier);
  Press(Qt::Key_Down, Qt::ShiftModifier);  // a highlighted block under the line
  TGridCol& Context = *G.GetCol(0);
  const QPoint Edge = G.ClientRect().topLeft() + QPoint(G.ColScreenLeft(Context) + Context.GetWidth() - 1, 5);
  const QImage Before = Picture();
  QTest::mousePress(&G, Qt::LeftButton, Qt::NoModifier, Edge);
  QMouseEvent Move(QEvent::MouseMove, Edge + QPoint(40, 0), G.mapToGlobal(Edge + QPoint(40, 0)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&G, &Move);
  ASSERT_TRUE(G.IsSizing());
  const QImage During = Picture();
  QTest::mouseRelease(&G, Qt::LeftButton, Qt::NoModifier, Edge + QPoint(40, 0));
  const QRgb Grey = 0x808080;
  int Changed = 0, OverColour = 0;
  for (int Y = 0; Y < Before.height(); ++Y)
    for (int X = 0; X < Before.width(); ++X) {
      const QRgb Below = RgbAt(Before, X, Y), Now = RgbAt(During, X, Y);
      if (Below == Now) continue;
      ++Changed;
      EXPECT_EQ(Now, ~(Grey ^ Below) & 0xFFFFFF) << X << "," << Y;
      if (Below != 0xFFFFFF) ++OverColour;
      if (Changed > 400) return;
    }
  EXPECT_GT(Changed, 20) << "the line is drawn";
  EXPECT_GT(OverColour, 0) << "it crosses the highlighted block, where plain grey would differ";
}

}  // namespace
