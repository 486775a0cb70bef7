// The grid's marks as a translator meets them in the viewer: tooltips that say what a status
// letter, a blue cell, a grey row and a sorted header mean; the sort order drawn in its header;
// menu texts with an "&" shown as they stand; the grid's menu from the keyboard (Shift+F10, the
// Menu key) with the column's and the row's menus inside it; a "Do not Translate" row drawn grey,
// and a key that a cell refuses said in the status bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

#include <functional>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/html_help.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/rows.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"

namespace ql::viewertest {
namespace {

// One string target: a translated row, a long translation, a row whose native holds "&", one that
// is not to be translated, and one the memory matched in part.
constexpr char MarksProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="app.ini" class="TIniTarget" filename="app.ini">
    <node name="Texts" class="TIniNode">
    <row name="Hello">
      <native>Hello</native>
      <lang id="de" status="3">Hallo</lang>
    </row>
    <row name="Long">
      <native>File not found.</native>
      <lang id="de" status="5">Die Datei wurde leider nicht gefunden.</lang>
    </row>
    <row name="Welcome">Hello world &amp; welcome</row>
    <row name="Skipped" enabled="0">
      <native>Save changes?</native>
      <lang id="de" status="3">Speichern?</lang>
    </row>
    <row name="Matched">
      <native>Open file</native>
      <lang id="de" status="2" percent="85">Datei öffnen</lang>
    </row>
    </node>
  </target>
</document>
)";

class ViewerGridMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TestFolder();
    WriteBytes(Folder / "marks.qpr", MarksProject);
    WriteBytes(Folder / "app.ini", "");
    Viewer = std::make_unique<TTestViewer>();
    Viewer->resize(1000, 700);
    Viewer->show();
    ASSERT_TRUE(Viewer->OpenProject(Folder / "marks.qpr"));
    TDocument& Document = *Viewer->GetDocument();
    Document.SelectNode(Document.GetNode(0));
    QApplication::processEvents();
  }
  void TearDown() override {
    QToolTip::hideText();
    Viewer.reset();
    testfiles::RemoveTestFolder(Folder);
  }
  TGrid& Grid() const { return *Viewer->GetView()->GetNodeGrid(); }
  int RowOf(const char16_t* Native) const {
    for (int R = 0; R < Grid().GetRowCount(); ++R)
      if (Grid().GetRow(R)->GetNativeText() == Native) return R;
    ADD_FAILURE() << "no row " << WideToUtf8(Native);
    return -1;
  }
  int ColOf(int Kind) const {
    for (int C = 0; C < Grid().GetColCount(); ++C)
      if (Grid().GetCol(C)->GetKind() == Kind) return C;
    ADD_FAILURE() << "no column of kind " << Kind;
    return -1;
  }
  // A point of the grid widget inside the cell (Row -1: the header; Col -1: the index cell).
  QPoint At(int Col, int Row) {
    const int X = Col < 0 ? Grid().IndexColWidth / 2 : Grid().ColScreenLeft(*Grid().GetCol(Col)) + 10;
    const int Y = Row < 0 ? Grid().GetHeaderHeight() / 2 : Grid().GetRowTop(Row) + 4;
    return Grid().ClientRect().topLeft() + QPoint(X, Y);
  }
  // The tooltip the grid shows with the pointer resting at Where; empty when it shows none (a
  // tooltip shown before stays as it was, or goes).
  QString TipAt(const QPoint& Where) {
    const QString Before = QStringLiteral("(no tooltip from the grid)");
    QToolTip::showText(Grid().mapToGlobal(Where), Before, &Grid());
    QHelpEvent Help(QEvent::ToolTip, Where, Grid().mapToGlobal(Where));
    QApplication::sendEvent(&Grid(), &Help);
    const QString Shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    return Shown == Before ? QString() : Shown;
  }
  QString Notice() const { return Viewer->statusBar()->currentMessage(); }
  void MakeCurrent(int Col, int Row) {
    Grid().SetCurrentRow(Row);
    Grid().SetCurrentCol(Col);
    Grid().setFocus();
    QApplication::processEvents();
  }

  std::filesystem::path Folder;
  std::unique_ptr<TTestViewer> Viewer;
};

TEST_F(ViewerGridMarks, TooltipsSayWhatTheMarksMean) {
  const int German = ColOf(ckTranslation), Native = ColOf(ckNative);
  const struct {
    const char* Name;
    int Col;
    const char16_t* Row;  // nullptr: the header
    const char* Said;     // a part of the tooltip; empty: no tooltip
  } Rows[] = {
      {"a translated row's letter", German, u"Hello", "Status: Translated (the letter T at the cell's top right)."},
      {"a long translation's blue", German, u"File not found.", "times as wide as its native: past 1.30 times the cell turns blue"},
      {"a ready translation's letter", German, u"File not found.", "Status: Ready (the letter R"},
      {"a partial match", German, u"Open file", "a match of 85 percent (the mark b 85"},
      {"a row not to translate", Native, u"Save changes?", "Do not Translate (a grey row)"},
      {"an untranslated cell", German, u"Hello world & welcome", ""},
      {"an unsorted header", German, nullptr, ""},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const QString Tip = TipAt(At(Row.Col, Row.Row ? RowOf(Row.Row) : -1));
    if (*Row.Said) EXPECT_TRUE(Tip.contains(QString::fromUtf8(Row.Said))) << Tip.toStdString();
    else EXPECT_EQ(Tip, QString());
  }
  Grid().GetCol(Native)->SetSort(csAscending);
  EXPECT_TRUE(TipAt(At(Native, -1)).startsWith(QStringLiteral("Sorted ascending")));
  const QString Index = TipAt(At(-1, RowOf(u"Save changes?")));
  EXPECT_TRUE(Index.startsWith(QStringLiteral("Row status: In use."))) << Index.toStdString();
}

// A click on a header sorts by that column and draws the order at the header's right end: a
// triangle pointing up, then down, then none.
TEST_F(ViewerGridMarks, ASortedColumnIsMarkedInItsHeader) {
  const int Native = ColOf(ckNative);
  TGridCol& Col = *Grid().GetCol(Native);
  // The dark pixels of the mark's area, row by row from the top of the header.
  const auto MarkRows = [&] {
    const QImage Picture = Grid().grab().toImage();
    const QPoint Origin = Grid().ClientRect().topLeft();
    std::vector<int> Counts;
    for (int Y = 0; Y < Grid().GetHeaderHeight(); ++Y) {
      int Dark = 0;
      for (int X = Grid().ColScreenLeft(Col) + Col.GetWidth() - 16; X < Grid().ColScreenLeft(Col) + Col.GetWidth() - 2; ++X)
        Dark += qGray(Picture.pixel(Origin + QPoint(X, Y))) < 100;
      if (Dark > 0) Counts.push_back(Dark);
    }
    return Counts;
  };
  const QPoint Header = At(Native, -1);
  EXPECT_TRUE(MarkRows().empty()) << "no mark while unsorted";
  QTest::mouseClick(&Grid(), Qt::LeftButton, {}, Header);
  ASSERT_EQ(Col.GetSort(), csAscending);
  EXPECT_EQ(MarkRows(), (std::vector<int>{1, 3, 5, 7})) << "pointing up";
  QTest::mouseClick(&Grid(), Qt::LeftButton, {}, Header);
  ASSERT_EQ(Col.GetSort(), csDescending);
  EXPECT_EQ(MarkRows(), (std::vector<int>{7, 5, 3, 1})) << "pointing down";
  QTest::mouseClick(&Grid(), Qt::LeftButton, {}, Header);
  ASSERT_EQ(Col.GetSort(), csNone);
  EXPECT_TRUE(MarkRows().empty());
}

// An entry's text as a menu shows it: "&&" an ampersand, a lone "&" the mark of its key.
QString Shown(QString Text) {
  QString Out;
  for (int I = 0; I < Text.size(); ++I) {
    if (Text[I] == QLatin1Char('&') && I + 1 < Text.size()) ++I;
    else if (Text[I] == QLatin1Char('&')) continue;
    Out += Text[I];
  }
  return Out;
}

QAction* EntryNamed(QMenu& Menu, const char* HelpKeyword) {
  for (QAction* Action : Menu.actions()) {
    if (Action->property(HelpKeywordProperty).toString() == QLatin1String(HelpKeyword) ||
        Action->objectName() == QLatin1String(HelpKeyword))
      return Action;
    if (Action->menu())
      if (QAction* Found = EntryNamed(*Action->menu(), HelpKeyword)) return Found;
  }
  return nullptr;
}

TEST_F(ViewerGridMarks, MenuTextsShowAnAmpersandAsItStands) {
  const int Row = RowOf(u"Hello world & welcome");
  TRow& Welcome = *Grid().GetRow(Row)->GetRow();
  const QString Caption = ToQString(Welcome.GetExcludeNativeCaption(1));
  ASSERT_TRUE(Caption.contains(QLatin1Char('&')));
  MakeCurrent(ColOf(ckNative), Row);
  QAction* Cell = EntryNamed(*Grid().BuildCellMenu(ColOf(ckNative), Row), "RowExcludeNativeMenu");
  ASSERT_NE(Cell, nullptr);
  EXPECT_EQ(Shown(Cell->text()), Caption) << "the cell's menu";
  QAction* OfRow = EntryNamed(*Grid().BuildRowMenu(Row), "RowExcludeNativeMenu");
  ASSERT_NE(OfRow, nullptr);
  EXPECT_EQ(Shown(OfRow->text()), Caption) << "the row's menu";
}

// Shift+F10 and the Menu key open the menu of the current cell, with the column's menu (sorting)
// and the row's menu (Do not Translate) inside it; its entries act as the mouse's menus do.
TEST_F(ViewerGridMarks, ShiftF10AndTheMenuKeyOpenTheGridsMenu) {
  const int German = ColOf(ckTranslation);
  const struct {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  } Keys[] = {{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}, {"the Menu key", Qt::Key_Menu, Qt::NoModifier}};
  for (const auto& Key : Keys) {
    SCOPED_TRACE(Key.Name);
    MakeCurrent(German, RowOf(u"Hello"));
    QTest::keyClick(&Grid(), Key.Key, Key.Modifiers);
    QMenu* Menu = Grid().ContextMenu();
    ASSERT_NE(Menu, nullptr);
    EXPECT_TRUE(Menu->isVisible());
    EXPECT_NE(EntryNamed(*Menu, "GridCellCopy"), nullptr) << "the cell's entries";
    EXPECT_NE(EntryNamed(*Menu, "GridLanguages"), nullptr) << "the view's entries";
    QAction* Ascending = EntryNamed(*Menu, "ColSortAscMenu");
    QAction* Skip = EntryNamed(*Menu, "RowDoNotTranslateMenu");
    ASSERT_NE(Ascending, nullptr) << "the column's entries";
    ASSERT_NE(Skip, nullptr) << "the row's entries";
    Menu->close();
  }
  EntryNamed(*Grid().ContextMenu(), "ColSortAscMenu")->trigger();
  EXPECT_EQ(Grid().GetCol(German)->GetSort(), csAscending);
  MakeCurrent(German, RowOf(u"Hello"));
  QTest::keyClick(&Grid(), Qt::Key_Menu);
  EntryNamed(*Grid().ContextMenu(), "RowDoNotTranslateMenu")->trigger();
  EXPECT_TRUE(Grid().GetRow(RowOf(u"Hello"))->IsDisabled());
}

// A "Do not Translate" row is drawn grey, texts and all; a letter typed into it, into a read-only
// column, or F2 there, is refused and the status bar says why; a cell that takes typing says nothing.
TEST_F(ViewerGridMarks, ARowNotToTranslateIsGreyAndARefusedKeyIsSaid) {
  const int German = ColOf(ckTranslation), Native = ColOf(ckNative);
  const int Skipped = RowOf(u"Save changes?"), Hello = RowOf(u"Hello");
  MakeCurrent(German, RowOf(u"Open file"));
  // The darkest pixel of a cell's text.
  const auto Darkest = [&](int Col, int Row) {
    const QImage Picture = Grid().grab().toImage();
    const QPoint Origin = Grid().ClientRect().topLeft();
    int Min = 255;
    for (int Y = Grid().GetRowTop(Row) + 1; Y < Grid().GetRowTop(Row + 1) - 1; ++Y)
      for (int X = Grid().ColScreenLeft(*Grid().GetCol(Col)) + 2; X < Grid().ColScreenLeft(*Grid().GetCol(Col)) + 60; ++X)
        Min = std::min(Min, qGray(Picture.pixel(Origin + QPoint(X, Y))));
    return Min;
  };
  EXPECT_LT(Darkest(Native, Hello), 60) << "black text";
  EXPECT_GT(Darkest(Native, Skipped), 90) << "grey text";
  EXPECT_GT(Darkest(German, Skipped), 90) << "its translation grey too";

  const struct {
    const char* Name;
    int Col, Row;
    Qt::Key Key;
    const char* Said;  // empty: the cell takes the key
  } Keys[] = {
      {"a letter on a row not to translate", German, Skipped, Qt::Key_A,
       "A Do not Translate row keeps its native and takes no typing (its row menu takes the mark back)."},
      {"F2 on a row not to translate", German, Skipped, Qt::Key_F2,
       "A Do not Translate row keeps its native and takes no typing (its row menu takes the mark back)."},
      {"a letter in the native column", Native, Hello, Qt::Key_A,
       "The column \"Native\" is read-only: type into the translation column of the language edited."},
      {"a letter in a translation", German, Hello, Qt::Key_A, ""},
  };
  for (const auto& Key : Keys) {
    SCOPED_TRACE(Key.Name);
    Viewer->statusBar()->clearMessage();
    MakeCurrent(Key.Col, Key.Row);
    QTest::keyClick(&Grid(), Key.Key);
    EXPECT_EQ(Notice().toStdString(), Key.Said);
    EXPECT_EQ(Grid().IsEditing(), !*Key.Said);
    if (Grid().IsEditing()) Grid().CancelEdit(false);
  }
  EXPECT_EQ(Grid().GetRow(Skipped)->GetTranslationText(), u"Speichern?") << "nothing typed in";
}

}  // namespace
}  // namespace ql::viewertest
