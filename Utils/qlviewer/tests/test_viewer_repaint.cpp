// What the viewer's grid shows after an edit, its undo and its redo: the rows that changed are
// painted anew, the rows a scroll keeps are moved by their pixels, and the window then shows what a
// paint of the whole grid shows; nothing else of the grid is painted (a save paints no row).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <functional>
#include <string>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/rows.h"
#include "views/ui/cell_edit.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"

namespace ql::viewertest {
namespace {

// The grid's paint events since the last Take: their regions, joined.
class TPaintLog : public QObject {
 public:
  explicit TPaintLog(QWidget& Widget) { Widget.installEventFilter(this); }
  QRegion Take() {
    const QRegion Painted = FPainted;
    FPainted = QRegion();
    return Painted;
  }

 protected:
  bool eventFilter(QObject* /*Watched*/, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) FPainted += static_cast<QPaintEvent*>(Event)->region();
    return false;
  }

 private:
  QRegion FPainted;
};

class ViewerRepaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TestFolder();
    // Rows of their own native each (an edit translates no other row), untranslated, and two of one
    // native further down.
    std::string Project = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="strings.txt" class="TKeyTarget" status="0" filename="strings.txt">
)";
    for (int I = 0; I < 80; ++I) {
      const std::string N = std::to_string(100 + I);
      const std::string Native = I == 60 || I == 70 ? "Twice" : "Text " + N;
      Project += "    <row name=\"R" + N + "\" status=\"0\"><native>" + Native + "</native></row>\n";
    }
    Project += "  </target>\n</document>\n";
    WriteBytes(Folder / "rows.qpr", Project);
    Viewer = std::make_unique<TTestViewer>();
    Viewer->resize(900, 560);
    Viewer->show();
    ASSERT_TRUE(Viewer->OpenProject(Folder / "rows.qpr"));
    ASSERT_TRUE(Grid().SelectColumnKind(ckTranslation));
    Grid().setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    Viewer.reset();
    testfiles::RemoveTestFolder(Folder);
  }
  TGrid& Grid() { return *Viewer->GetView()->GetNodeGrid(); }
  int German() { return Grid().GetCurrentColIndex(); }
  // The grid as the window shows it (its backing store) and as a paint of the whole grid shows it.
  QImage OnScreen() {
    const QPoint At = Grid().mapToGlobal(QPoint(0, 0));
    return Grid().screen()->grabWindow(0, At.x(), At.y(), Grid().width(), Grid().height()).toImage().convertToFormat(
        QImage::Format_RGB32);
  }
  QImage WholePaint() { return Grid().grab().toImage().convertToFormat(QImage::Format_RGB32); }
  void Type(const QString& Text) {
    QTest::keyClicks(&Grid(), Text);
    ASSERT_TRUE(Grid().IsEditing());
    QTest::keyClick(&Grid().GetCellEdit(), Qt::Key_Return);
  }
  void EditStep(int Index) {
    emit Viewer->GetEditMenu()->aboutToShow();
    QAction* Action = Viewer->GetEditMenu()->actions().at(Index);
    ASSERT_TRUE(Action->isEnabled());
    Action->trigger();
  }
  // The grid row of a project row's name.
  int RowOf(const char* Name) {
    for (int R = 0; R < Grid().GetRowCount(); ++R)
      if (Grid().GetRow(R)->GetRow()->GetLink()->GetName() == Utf8ToWide(Name)) return R;
    return -1;
  }
  std::string Shown(const char* Name) {
    TGridRow& Row = *Grid().GetRow(RowOf(Name));
    return WideToUtf8(Grid().GetCellText(*Grid().GetCol(German()), Row));
  }
  TTranslationStatus Status(const char* Name) {
    return Grid().GetRow(RowOf(Name))->GetRow()->GetTranslation(0)->GetStatus();
  }
  // The rows whose lines the region reaches.
  int RowsIn(const QRegion& Region) {
    const QRect Client = Grid().ClientRect();
    int Count = 0;
    for (int R = Grid().GetTopRow(); R < Grid().GetRowCount(); ++R) {
      const int Top = Grid().GetRowTop(R);
      if (Top >= Client.height()) break;
      const QRect Line(Client.left(), Client.top() + Top, Client.width(), Grid().GetRowHeight(*Grid().GetRow(R)));
      if (Region.intersects(Line.adjusted(0, 1, 0, -1))) ++Count;
    }
    return Count;
  }

  std::filesystem::path Folder;
  std::unique_ptr<TTestViewer> Viewer;
};

// Each step leaves the window as a whole paint would show it, with the text and status the row now
// has, and paints a few rows: the edited one, the old and the new current row, and what a scroll
// of one row uncovers. A jump of more than a page paints the page.
TEST_F(ViewerRepaintTest, EditsUndoAndRedoRepaintTheRowsTheyChange) {
  TPaintLog Log(Grid());
  const int Page = Grid().GetPageDownSize(0);
  ASSERT_GT(Page, 6);
  ASSERT_LT(Page, 40) << "the grid scrolls";
  // The last row of the first page: Return moves one row on and scrolls by one row.
  const int Bottom = Page - 1;
  const std::string Name = "R" + std::to_string(100 + Bottom);
  const std::string Next = "R" + std::to_string(101 + Bottom);
  Grid().SetCurrentRow(Bottom);
  QApplication::processEvents();
  ASSERT_EQ(Grid().GetTopRow(), 0);
  const TTranslationStatus Before = Status(Name.c_str());
  const struct {
    const char* Step;
    std::function<void()> Act;
    const char* Text;  // of row Name afterwards
    int TopRow;
    int MostRows;      // painted
  } Steps[] = {
      {"CommitAtThePageBottom", [&] { Type("Neu"); }, "Neu", 1, 4},
      {"Undo", [&] { EditStep(0); }, "", 1, 3},
      {"Redo", [&] { EditStep(1); }, "Neu", 1, 3},
      {"CommitInsideThePage", [&] {
         Grid().SetCurrentRow(RowOf(Name.c_str()));
         QApplication::processEvents();
         Log.Take();
         Type("Neuer");
       }, "Neuer", 1, 3},
      {"UndoFromFarAway", [&] {
         Grid().SetCurrentRow(Grid().GetRowCount() - 1);
         QApplication::processEvents();
         Log.Take();
         EditStep(0);
       }, "Neu", Bottom, 1000},
      {"UpScrollsBackByOneRow", [&] {
         Grid().SetCurrentRow(Page);
         QApplication::processEvents();
         Grid().SetTopRow(1);
         QApplication::processEvents();
         Log.Take();
         QTest::keyClick(&Grid(), Qt::Key_Up);
         QTest::keyClick(&Grid(), Qt::Key_Up);
         QTest::keyClick(&Grid(), Qt::Key_Up);
         ASSERT_EQ(Grid().GetCurrentRowIndex(), Page - 3);
         QTest::keyClick(&Grid(), Qt::Key_PageUp);
       }, "Neu", 0, 1000},
  };
  for (const auto& Step : Steps) {
    SCOPED_TRACE(Step.Step);
    Log.Take();
    Step.Act();
    QApplication::processEvents();
    EXPECT_EQ(Shown(Name.c_str()), Step.Text);
    EXPECT_EQ(Status(Name.c_str()) == Before, std::string(Step.Text).empty());
    EXPECT_EQ(Grid().GetTopRow(), Step.TopRow);
    const QRegion Painted = Log.Take();
    EXPECT_LE(RowsIn(Painted), Step.MostRows);
    EXPECT_GT(RowsIn(Painted), 0);
    const QImage Screen = OnScreen();
    ASSERT_FALSE(Screen.isNull());
    EXPECT_TRUE(Screen == WholePaint());
  }
  EXPECT_EQ(Shown(Next.c_str()), "");
  // A save greys the headers while it runs; the rows look the same busy or not, but for the
  // current cell, which the focus leaves as the grid is disabled.
  Log.Take();
  ASSERT_TRUE(Viewer->SaveProject());
  QApplication::processEvents();
  EXPECT_LE(RowsIn(Log.Take()), 1);
  EXPECT_TRUE(OnScreen() == WholePaint());
}

// A commit that translates a row of the same native elsewhere shows that row too.
TEST_F(ViewerRepaintTest, ACommitThatTranslatesADuplicateShowsIt) {
  Grid().SetCurrentRow(RowOf("R160"));
  QApplication::processEvents();
  Type("Zweimal");
  QApplication::processEvents();
  EXPECT_EQ(Shown("R160"), "Zweimal");
  EXPECT_EQ(Shown("R170"), "Zweimal");
  EXPECT_EQ(Status("R170"), tsAutoTranslated);
  Grid().SetCurrentRow(RowOf("R170"));
  QApplication::processEvents();
  EXPECT_TRUE(OnScreen() == WholePaint());
  // The edit and the translation of its duplicate are two steps.
  EditStep(0);
  QApplication::processEvents();
  EXPECT_EQ(Shown("R160"), "");
  EXPECT_EQ(Shown("R170"), "Zweimal");
  EXPECT_TRUE(OnScreen() == WholePaint());
  EditStep(0);
  QApplication::processEvents();
  EXPECT_EQ(Shown("R170"), "");
  EXPECT_TRUE(OnScreen() == WholePaint());
}

}  // namespace
}  // namespace ql::viewertest
