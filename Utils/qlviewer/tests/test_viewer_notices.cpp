// What the viewer says of what a translator's typing and pasting did beyond the cell in hand,
// driven through its keys and menus on a small project: a text cut to its row's limit (never
// inside a character) and the limit shown in the status bar; a paste of several cells, what it
// wrote and what it left out; two lines pasted into the cell editor; the rows of the same native
// an edit translated too; the validation's hotkey check and its counts; and a Save As into
// another folder that keeps the project's excluded contexts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include <string>
#include <vector>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "core/task.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/validation.h"
#include "views/ui/cell_edit.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"
#include "views/ui/info_page.h"
#include "views/ui/validate_view.h"

namespace ql::viewertest {
namespace {

// One ini node, German edited; the grid lists its rows by name: 0 Lines (two lines), 1 Locked
// ("Do not translate"), 2 Note, 3 Open, 4 Title (at most 5 characters). A second target holds a
// row of the same native as Open.
constexpr char NoticeProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="app.ini" class="TIniTarget" status="0" filename="app.ini">
    <node name="Dialogs" class="TIniNode" status="0">
      <row name="Lines"><native>Two#C#Llines</native></row>
      <row name="Locked" enabled="0"><native>Locked</native></row>
      <row name="Note"><native>Note</native></row>
      <row name="Open"><native>Open file</native></row>
      <row name="Title" chars="5"><native>Title</native></row>
    </node>
  </target>
  <target name="more.ini" class="TIniTarget" status="0" filename="more.ini">
    <node name="Menu" class="TIniNode" status="0">
      <row name="Open"><native>Open file</native></row>
    </node>
  </target>
</document>
)";

class ViewerNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TestFolder();
    WriteBytes(Folder / "notices.qpr", NoticeProject);
    Viewer = std::make_unique<TTestViewer>();
    Viewer->show();
    Viewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Viewer.get()));
    ASSERT_TRUE(Viewer->OpenProject(Folder / "notices.qpr"));
    Viewer->GetDocument()->SelectNode(Viewer->GetDocument()->GetNode(0));
    ASSERT_EQ(Grid().GetRowCount(), 5);
    Grid().OnError = [this](const WideString& Message) { Errors.push_back(WideToUtf8(Message)); };
    Grid().setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    EXPECT_EQ(Errors, std::vector<std::string>{});
    Viewer.reset();
    testfiles::RemoveTestFolder(Folder);
  }
  TNodeGrid& Grid() { return *Viewer->GetView()->GetNodeGrid(); }
  int TranslationCol() {
    for (int C = 0; C < Grid().GetColCount(); ++C)
      if (Grid().GetCol(C)->GetKind() == ckTranslation) return C;
    return -1;
  }
  void Place(int Row) {
    Grid().SetCurrentRow(Row);
    Grid().SetCurrentCol(TranslationCol());
    Grid().setFocus();
  }
  WideString Cell(int Row) { return Grid().GetCellText(*Grid().GetCol(TranslationCol()), *Grid().GetRow(Row)); }
  void Key(QWidget* To, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::keyClick(To, static_cast<Qt::Key>(Key), Modifiers);
    QApplication::processEvents();
  }
  std::string Notice() { return Viewer->statusBar()->currentMessage().toStdString(); }
  std::string Limit() {
    QApplication::processEvents();
    return Viewer->GetLimitStatus()->isVisible() ? Viewer->GetLimitStatus()->text().toStdString() : "(none)";
  }
  // The entry of the menu as it shows now.
  QAction* Entry(QMenu* Menu, std::initializer_list<const char*> Path) {
    emit Menu->aboutToShow();
    return FindMenuEntry(*Menu, Path);
  }
  std::string UndoCaption() {
    emit Viewer->GetEditMenu()->aboutToShow();
    return Viewer->GetEditMenu()->actions().at(0)->text().toStdString();
  }
  void Undo() {
    emit Viewer->GetEditMenu()->aboutToShow();
    Viewer->GetEditMenu()->actions().at(0)->trigger();
    QApplication::processEvents();
  }
  std::vector<std::string> LogSince(int Mark) {
    std::vector<std::string> Lines;
    const TQlWideStringList& Log = Viewer->GetTask().Log();
    for (int I = Mark; I < Log.Count(); ++I) Lines.push_back(WideToUtf8(Log.GetString(I)));
    return Lines;
  }

  std::filesystem::path Folder;
  std::unique_ptr<TTestViewer> Viewer;
  std::vector<std::string> Errors;
};

// ---- a row's limit --------------------------------------------------------------------------

// A text pasted onto a cell past its row's limit is cut where a character ends, never inside a
// surrogate pair or before a combining mark, and the status bar says so; the limit and the
// length show there on the rows that have one.
TEST_F(ViewerNoticeTest, ATextPastItsRowsLimitIsCutAtACharactersEndAndSaid) {
  Place(2);
  EXPECT_EQ(Limit(), "(none)") << "a row without a limit";
  Grid().SetCurrentRow(4);
  Grid().SetCurrentCol(0);
  EXPECT_EQ(Limit(), "Characters: 0 of 5") << "the row's, from any of its cells";
  const struct {
    const char* Name;
    WideString Pasted, Kept;
    const char* Notice;
  } Cases[] = {
      {"letters", u"Titelzeile", u"Titel",
       "The text was cut to 5 characters to fit its row's limit of 5; 5 characters were left out."},
      {"emoji_across_the_limit", u"abcd\U0001F600x", u"abcd",
       "The text was cut to 4 characters to fit its row's limit of 5; 3 characters were left out."},
      {"combining_mark_after_the_limit", u"abcde\u0301f", u"abcd",
       "The text was cut to 4 characters to fit its row's limit of 5; 3 characters were left out."},
      {"fits", u"Titel", u"Titel", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Place(4);
    Viewer->statusBar()->clearMessage();
    PutTextOnClipboard(C.Pasted);
    Key(&Grid(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(4), C.Kept);
    EXPECT_EQ(Notice(), C.Notice);
    EXPECT_EQ(Limit(), "Characters: " + std::to_string(C.Kept.size()) + " of 5");
  }
}

// Typing into the editor stops at the limit with a word in the status bar, a paste into it is
// cut to the room left and said, and the length shown follows the typing.
TEST_F(ViewerNoticeTest, TheEditorSaysWhyItTakesNoMore) {
  Place(4);
  QTest::keyClicks(&Grid(), "Tit");
  ASSERT_TRUE(Grid().IsEditing());
  EXPECT_EQ(Limit(), "Characters: 3 of 5");
  EXPECT_EQ(Notice(), "");
  QTest::keyClicks(&Grid().GetCellEdit(), "elz");
  EXPECT_EQ(WideToUtf8(Grid().GetCellEdit().GetText()), "Titel");
  EXPECT_EQ(Notice(), "The row takes at most 5 characters.");
  EXPECT_EQ(Limit(), "Characters: 5 of 5");
  Key(&Grid().GetCellEdit(), Qt::Key_Backspace);
  Key(&Grid().GetCellEdit(), Qt::Key_Backspace);
  PutTextOnClipboard(u"\U0001F600x");
  Key(&Grid().GetCellEdit(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Grid().GetCellEdit().GetText(), u"Tit\U0001F600");
  EXPECT_EQ(Notice(), "2 of the 3 characters pasted fit the row's limit of 5 characters: the rest was left out.");
  Key(&Grid().GetCellEdit(), Qt::Key_Return);
  EXPECT_EQ(Cell(4), u"Tit\U0001F600");
}

// ---- pastes ---------------------------------------------------------------------------------

// A block of lines and tabs goes cell by cell, as the help says: the status bar names the rows
// it wrote and counts what it left out past the last column and row and the read-only cells it
// skipped; one undo step takes it back. Cells copied from the grid pasted at the last row say the
// same of the row they had no room for.
TEST_F(ViewerNoticeTest, APasteOfSeveralCellsSaysWhatItWroteAndLeftOut) {
  Place(1);
  PutTextOnClipboard(u"Gesperrt\tmehr\r\nNotiz\r\nDatei \u00f6ffnen\r\nTitel\r\nF\u00fcnf\r\n\tSechs\r\n");
  Key(&Grid(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Cell(2), u"Notiz");
  EXPECT_EQ(Cell(3), u"Datei \u00f6ffnen");
  EXPECT_EQ(Cell(4), u"Titel");
  EXPECT_EQ(Notice(), "Pasted into rows 3 to 5: 3 cells; values past the last column left out: 1; lines past the "
                      "last row left out: 2; read-only cells left as they were: 1.");
  EXPECT_EQ(UndoCaption(), "&Undo Paste");
  // The notice stays past the paste's own moves, and goes with the next move after a key.
  Key(&Grid(), Qt::Key_Up);
  EXPECT_EQ(Notice(), "");
  Undo();
  EXPECT_EQ(Cell(2), u"");
  EXPECT_EQ(Cell(4), u"");

  // The grid's own format: two rows copied, pasted at the last row.
  Place(2);
  PutTextOnClipboard(u"Notiz");
  Key(&Grid(), Qt::Key_V, Qt::ControlModifier);
  Place(3);
  PutTextOnClipboard(u"Datei");
  Key(&Grid(), Qt::Key_V, Qt::ControlModifier);
  Grid().GetSelection().SetArea(TranslationCol(), 2, TranslationCol(), 3);
  Key(&Grid(), Qt::Key_C, Qt::ControlModifier);
  Place(4);
  Key(&Grid(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Cell(4), u"Notiz");
  EXPECT_EQ(Notice(), "Pasted into row 5: 1 cells; lines past the last row left out: 1.");
}

// Two lines pasted into the editor of a one-line row: the row grows to two lines and the editor
// with it, showing each line once from the first (it showed the last line twice before, once in
// the editor and once in the cell under it).
TEST_F(ViewerNoticeTest, TwoLinesPastedIntoTheEditorShowOnce) {
  Place(2);
  Key(&Grid(), Qt::Key_F2);
  ASSERT_TRUE(Grid().IsEditing());
  const int OneLine = Grid().GetRowHeight(*Grid().GetRow(2));
  PutTextOnClipboard(u"erste\r\nzweite");
  Key(&Grid().GetCellEdit(), Qt::Key_V, Qt::ControlModifier);
  TCellEdit& Edit = Grid().GetCellEdit();
  const int TwoLines = Grid().GetRowHeight(*Grid().GetRow(2));
  EXPECT_GT(TwoLines, OneLine);
  EXPECT_EQ(Edit.height(), TwoLines - 2 * Grid().CellMarginY);
  EXPECT_EQ(Edit.GetTopRow(), 0);
  // Nothing of the cell's own text is painted under the editor: the grid drawn without its
  // children shows the editor's colour alone there.
  QImage Picture(Grid().size(), QImage::Format_RGB32);
  Grid().render(&Picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  ASSERT_TRUE(Grid().IsEditing());
  const QRect Area = Edit.geometry();
  const QRgb Background = Picture.pixel(Area.left(), Area.top());
  for (int Y = Area.top(); Y < Area.bottom(); ++Y)
    for (int X = Area.left(); X < Area.right(); ++X)
      ASSERT_EQ(Picture.pixel(X, Y), Background) << X << "," << Y;
  Key(&Edit, Qt::Key_Escape);
}

// ---- duplicates -----------------------------------------------------------------------------

// Typing a translation also gives it to the untranslated rows of the same native (here in the
// other target), as "Auto translated": the status bar says how many, and the Edit menu offers
// that step after the typing's.
TEST_F(ViewerNoticeTest, TypingSaysTheRowsOfTheSameNativeItTranslatedToo) {
  TRow& Other = *Viewer->GetDocument()->GetNode(1)->GetNode(0)->GetRow(0);
  Place(3);
  QTest::keyClicks(&Grid(), "Datei offen");
  Key(&Grid().GetCellEdit(), Qt::Key_Return);
  ASSERT_NE(Other.GetTranslation(0)->GetValue(), nullptr);
  EXPECT_EQ(Other.GetTranslation(0)->GetValue()->GetText(), u"Datei offen");
  EXPECT_EQ(Other.GetTranslation(0)->GetStatus(), tsAutoTranslated);
  EXPECT_EQ(Notice(), "1 other row with the native \"Open file\" took this translation too, as \"Auto translated\" "
                      "(an undo step of its own).");
  EXPECT_EQ(UndoCaption(), "&Undo Typing \"Datei offen\"");
  Undo();
  EXPECT_EQ(UndoCaption(), "&Undo Auto Translate \"Open file\" to \"Datei offen\"");
  Undo();
  EXPECT_TRUE(!Other.GetTranslation(0)->GetValue() || Other.GetTranslation(0)->GetValue()->IsNull());
  // Typed again over the two steps undone (which the new ones replace), it is said again.
  Viewer->statusBar()->clearMessage();
  Place(3);
  QTest::keyClicks(&Grid(), "Datei offen");
  Key(&Grid().GetCellEdit(), Qt::Key_Return);
  EXPECT_EQ(Other.GetTranslation(0)->GetValue()->GetText(), u"Datei offen");
  EXPECT_NE(Notice().find("1 other row with the native \"Open file\""), std::string::npos) << Notice();
}

// ---- validation -----------------------------------------------------------------------------

// The hotkey checks take an "&" before a space as Windows does, as no hotkey: "Tom & Jerry"
// translated without one is fine, "&File" translated without one is not; the log and the
// Validate sheet count the results of each check, and the sheet's count follows an exclusion.
TEST_F(ViewerNoticeTest, ValidateTakesAnAmpersandBeforeASpaceAsNoHotkeyAndCountsItsResults) {
  const auto Translate = [this](int Row, const char16_t* Native, const char16_t* Text) {
    TRow& R = *Grid().GetRow(Row)->GetRow();
    R.GetNative()->SetText(Native);
    R.GetTranslation(0)->CreateValue();
    R.GetTranslation(0)->GetValue()->SetText(Text);
  };
  Translate(0, u"Tom & Jerry", u"Tom und Jerry");
  Translate(2, u"Cats & dogs", u"Katzen & Hunde");
  Translate(3, u"&File", u"Datei");
  Translate(4, u"Save.", u"Speichern");
  const int Mark = Viewer->GetTask().Log().Count();
  QAction* Validate = Entry(Viewer->GetProjectMenu(), {"Validate"});
  ASSERT_NE(Validate, nullptr);
  Validate->trigger();
  QApplication::processEvents();
  TInfoPage& Page = *Viewer->GetView()->GetPage();
  TValidateView& Results = *Page.GetValidateView();
  ASSERT_EQ(Results.GetItemCount(), 2);
  EXPECT_EQ(Results.GetResult(0)->GetRow(), Grid().GetRow(3)->GetRow());
  EXPECT_EQ(Results.GetResult(1)->GetRow(), Grid().GetRow(4)->GetRow());
  const std::vector<std::string> Log = LogSince(Mark);
  const std::vector<std::string> Counts{"Validation results: 2", "  Missing period: 1", "  Inconsistent hotkey: 1"};
  EXPECT_NE(std::search(Log.begin(), Log.end(), Counts.begin(), Counts.end()), Log.end()) << ::testing::PrintToString(Log);
  EXPECT_TRUE(Page.GetValidateSummary()->isVisible());
  EXPECT_EQ(Page.GetValidateSummary()->text().toStdString(), "Results: 2 (Missing period: 1, Inconsistent hotkey: 1)");
  // Excluded from its menu, a result leaves the count.
  TQlPopupMenu Menu;
  Results.GetResult(1)->FillPopupMenu(Menu);
  TQlMenuItem* Exclude = Menu.Items().Find(u"Exclude");
  ASSERT_NE(Exclude, nullptr);
  Exclude->Click();
  QApplication::processEvents();
  EXPECT_EQ(Page.GetValidateSummary()->text().toStdString(), "Results: 1 (Inconsistent hotkey: 1)");
}

// ---- Save As --------------------------------------------------------------------------------

// Save As into another folder names the targets after their files from there, and the excluded
// contexts follow those names (each its own target's, the longest name it continues: "a" and
// "a.b\c.ini" are both targets): a Scan afterwards, and one after the copy is opened again,
// leaves out what it left out before.
TEST_F(ViewerNoticeTest, SaveAsIntoAnotherFolderKeepsTheExcludedContexts) {
  namespace fs = std::filesystem;
  fs::create_directories(Folder / "here" / "a.b");
  fs::create_directories(Folder / "there");
  WriteBytes(Folder / "here" / "a.b" / "c.ini", "[General]\nBuild=42\nTitle=Hello\n");
  WriteBytes(Folder / "here" / "app.qpr", R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <excludedcontexts><item>a.b\c.ini.General.Build</item></excludedcontexts>
  <target name="a" class="TIniTarget" status="0" filename="a"/>
  <target name="a.b\c.ini" class="TIniTarget" status="0" filename="a.b\c.ini"/>
</document>
)");
  // The ini target scanned from the project menu: the contexts of its rows.
  const auto Scan = [this]() -> std::string {
    TDocument& Document = *Viewer->GetDocument();
    for (int I = 0; I < Document.GetNodeCount(); ++I)
      if (Document.GetNode(I)->GetNameField().ends_with(u"c.ini")) Document.SelectNode(Document.GetNode(I));
    QAction* Scan = Entry(Viewer->GetProjectMenu(), {"Scan"});
    if (!Scan) return "no Scan entry";
    Scan->trigger();
    QApplication::processEvents();
    std::string Rows;
    for (int R = 0; R < Grid().GetRowCount(); ++R)
      Rows += WideToUtf8(Grid().GetRow(R)->GetRow()->GetLink()->GetContextPath()) + ";";
    return Rows;
  };
  const auto Excluded = [this] { return Viewer->GetDocument()->GetExcludedContexts(); };
  ASSERT_TRUE(Viewer->OpenProject(Folder / "here" / "app.qpr"));
  EXPECT_EQ(Scan(), "a.b\\c.ini.General.Title;");
  const struct {
    const char* Name;
    fs::path SaveAs;
    WideString Context;
    const char* Scanned;
  } Cases[] = {
      {"a_folder_beside", Folder / "there" / "copy.qpr", u"..\\here\\a.b\\c.ini.General.Build",
       "..\\here\\a.b\\c.ini.General.Title;"},
      {"the_ini_files_folder", Folder / "here" / "a.b" / "copy.qpr", u"c.ini.General.Build", "c.ini.General.Title;"},
      {"back_where_it_was", Folder / "here" / "app.qpr", u"a.b\\c.ini.General.Build", "a.b\\c.ini.General.Title;"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Viewer->SaveAsAnswer = C.SaveAs;
    Viewer->SaveAsCommand();
    ASSERT_EQ(Viewer->Errors, std::vector<WideString>{});
    EXPECT_EQ(Excluded(), std::vector<WideString>{C.Context});
    EXPECT_EQ(Scan(), C.Scanned);
    EXPECT_NE(ReadBytes(C.SaveAs).find("<item>" + WideToUtf8(C.Context) + "</item>"), std::string::npos);
    ASSERT_TRUE(Viewer->OpenProject(C.SaveAs));
    EXPECT_EQ(Excluded(), std::vector<WideString>{C.Context});
    EXPECT_EQ(Scan(), C.Scanned);
  }
}

}  // namespace
}  // namespace ql::viewertest
