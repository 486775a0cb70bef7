// Finding and replacing in the viewer's grid and going to the rows that still need work, driven
// through the Edit and Go menus, their keys, the grid's view menu and the real dialogs, on a small
// project: each find option, direction, scope and origin; replacing with the prompt's answers and
// all at once, then undo and redo; the settings kept in the options file and read at the next
// start; the next untranslated and not yet translated rows of a sorted, filtered grid; Go to Row;
// and the status bar's row number and translated rows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "core/file_utils.h"
#include "core/ui/widgets/html_help.h"
#include "core/tests/test_peer_tools.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/options.h"
#include "document/rows.h"
#include "views/environment.h"
#include "views/ui/cell_edit.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"
#include "views/ui/grid_search.h"
#include "views/ui/grid_search_dialog.h"

namespace ql::viewertest {
namespace {

// Eight rows of one ini node, German edited. In order: 0 Open, 1 Save, 2 Close (untranslated),
// 3 Print, 4 Locked ("Do not translate"), 5 Exit, 6 Datei, 7 Help (untranslated).
constexpr char SearchProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <lang id="fi"/>
  <target name="app.ini" class="TIniTarget" status="0" filename="app.ini">
    <node name="Dialogs" class="TIniNode" status="0">
      <row name="Open"><native>Open file</native><lang id="de" status="3">Datei öffnen</lang><lang id="fi" status="3">Avaa Datei</lang></row>
      <row name="Save"><native>Save file</native><lang id="de" status="1">Datei speichern</lang></row>
      <row name="Close"><native>Close</native></row>
      <row name="Print"><native>Print the FILE</native><lang id="de" status="2">Datei DRUCKEN</lang></row>
      <row name="Locked" enabled="0"><native>Locked file</native><lang id="de">Datei gesperrt</lang></row>
      <row name="Exit"><native>Exit</native><lang id="de" status="4">Beenden</lang></row>
      <row name="Datei"><native>Datei</native><lang id="de" status="3">Datei</lang></row>
      <row name="Help"><native>Help</native></row>
    </node>
  </target>
</document>
)";

// What a find or replace dialog is set to.
struct TSettings {
  const char* Find = "";
  bool CaseSensitive = false, Whole = false, Up = false, AllColumns = false, Entire = false;
  const char* Replace = "";
  bool Prompt = false;
};

class ViewerSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TestFolder();
    WriteBytes(Folder / "search.qpr", SearchProject);
    std::error_code Ignored;
    std::filesystem::remove(UserOptionsFileName(), Ignored);
    CreateOptions(ProgramFolder());
    Start();
  }
  void TearDown() override {
    Viewer.reset();
    std::error_code Ignored;
    std::filesystem::remove(UserOptionsFileName(), Ignored);
    CreateOptions(ProgramFolder());
    testfiles::RemoveTestFolder(Folder);
  }
  // A viewer as the program starts one, on the project, its window active (for the keys).
  void Start() {
    Viewer = std::make_unique<TTestViewer>();
    Viewer->show();
    Viewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Viewer.get()));
    ASSERT_TRUE(Viewer->OpenProject(Folder / "search.qpr"));
    Search().ShowMessage = [this](const WideString& Message) { Messages.push_back(WideToUtf8(Message)); };
    Grid().setFocus();
    QApplication::processEvents();
  }
  TNodeGrid& Grid() { return *Viewer->GetView()->GetNodeGrid(); }
  TGridSearch& Search() { return Grid().GetSearch(); }
  int ColOf(int Kind) {
    for (int C = 0; C < Grid().GetColCount(); ++C)
      if (Grid().GetCol(C)->GetKind() == Kind) return C;
    return -1;
  }
  std::string Cell(int Row, int Kind = ckTranslation) {
    return WideToUtf8(Grid().GetCellText(*Grid().GetCol(ColOf(Kind)), *Grid().GetRow(Row)));
  }
  TTranslationStatus Status(int Row) { return Grid().GetRow(Row)->GetRow()->GetTranslation(0)->GetStatus(); }
  void Place(int Row, int Kind = ckTranslation) {
    Grid().SetCurrentRow(Row);
    Grid().SetCurrentCol(ColOf(Kind));
  }
  // The current cell as "row/kind".
  std::string Current() {
    const TGridCol* Col = Grid().GetCurrentGridCol();
    return std::to_string(Grid().GetCurrentRowIndex()) + "/" + std::to_string(Col ? Col->GetKind() : -1);
  }
  static std::string At(int Row, int Kind = ckTranslation) { return std::to_string(Row) + "/" + std::to_string(Kind); }
  std::string Notice() { return Viewer->statusBar()->currentMessage().toStdString(); }
  QAction* MenuAction(QMenu* Menu, const char* Text) {
    emit Menu->aboutToShow();
    for (QAction* Action : Menu->actions())
      if (Action->text() == QString::fromUtf8(Text)) return Action;
    ADD_FAILURE() << "no menu entry " << Text;
    return nullptr;
  }
  void Trigger(QMenu* Menu, const char* Text) {
    QAction* Action = MenuAction(Menu, Text);
    ASSERT_NE(Action, nullptr);
    ASSERT_TRUE(Action->isEnabled()) << Text;
    Action->trigger();
    QApplication::processEvents();
  }
  // A key of the window (its menus' shortcuts), pressed over the grid.
  void Key(const QKeySequence& Sequence) {
    ASSERT_FALSE(Sequence.isEmpty());
    // A dialog that just closed may have left no window active.
    Viewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Viewer.get()));
    QTest::keyClick(&Grid(), Sequence[0].key(), Sequence[0].keyboardModifiers());
    QApplication::processEvents();
  }
  static QKeySequence Standard(QKeySequence::StandardKey Key) {
    const QList<QKeySequence> Keys = QKeySequence::keyBindings(Key);
    return Keys.isEmpty() ? QKeySequence() : Keys[0];
  }
  // Runs the Edit menu's find or replace entry (or Open); the dialog opens, is checked against
  // Before (when given), set to the settings and closed by its button ("Replace All" with All).
  void RunDialog(const char* Entry, const TSettings& S, bool All = false, const TSettings* Before = nullptr,
                 const std::function<void()>& Open = nullptr) {
    bool Seen = false;
    // Waits for the dialog (the key's way to it may run other events first).
    QTimer Waiting;
    Waiting.setInterval(0);
    QObject::connect(&Waiting, &QTimer::timeout, [&] {
      auto* Dialog = dynamic_cast<TGridSearchDialog*>(QApplication::activeModalWidget());
      if (!Dialog || Seen) return;
      Seen = true;
      if (Before) {
        EXPECT_EQ(Dialog->FindText().text().toStdString(), Before->Find);
        EXPECT_EQ(Dialog->CaseSensitive().isChecked(), Before->CaseSensitive);
        EXPECT_EQ(Dialog->WholeString().isChecked(), Before->Whole);
        EXPECT_EQ(Dialog->Up().isChecked(), Before->Up);
        EXPECT_EQ(Dialog->AllColumns().isChecked(), Before->AllColumns);
        EXPECT_EQ(Dialog->EntireScope().isChecked(), Before->Entire);
      }
      Dialog->FindText().setText(QString::fromUtf8(S.Find));
      Dialog->CaseSensitive().setChecked(S.CaseSensitive);
      Dialog->WholeString().setChecked(S.Whole);
      (S.Up ? Dialog->Up() : Dialog->Down()).setChecked(true);
      (S.AllColumns ? Dialog->AllColumns() : Dialog->SelectedColumn()).setChecked(true);
      (S.Entire ? Dialog->EntireScope() : Dialog->FromCursor()).setChecked(true);
      if (Dialog->ReplaceText()) {
        Dialog->ReplaceText()->setText(QString::fromUtf8(S.Replace));
        Dialog->PromptOnReplace()->setChecked(S.Prompt);
      }
      (All ? Dialog->ReplaceAllButton() : &Dialog->OkButton())->click();
      // The replace dialog stays open for the next press: closed as the user closes it.
      if (Dialog->IsReplace() && Dialog->isVisible()) Dialog->reject();
    });
    Waiting.start();
    if (Open) Open();
    else Trigger(Viewer->GetEditMenu(), Entry);
    EXPECT_TRUE(Seen) << Entry << ": no dialog";
  }
  // Answers the replace questions with the message box's own buttons, in order, as they come.
  void AnswerQuestions(std::deque<QMessageBox::StandardButton> Answers) {
    auto* Timer = new QTimer(Viewer.get());
    Timer->setInterval(0);
    QObject::connect(Timer, &QTimer::timeout, Timer, [this, Timer, Answers]() mutable {
      auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!Box) return;
      Questions.push_back(Box->text().toStdString());
      if (Answers.empty()) {
        Box->button(QMessageBox::Cancel)->click();
        return;
      }
      QAbstractButton* Button = Box->button(Answers.front());
      Answers.pop_front();
      ASSERT_NE(Button, nullptr);
      Button->click();
      if (Answers.empty()) Timer->deleteLater();
    });
    Timer->start();
  }
  std::string UndoText() {
    emit Viewer->GetEditMenu()->aboutToShow();
    return Viewer->GetEditMenu()->actions().at(0)->text().toStdString();
  }

  std::filesystem::path Folder;
  std::unique_ptr<TTestViewer> Viewer;
  std::vector<std::string> Messages;
  std::vector<std::string> Questions;
};

// ---- find ------------------------------------------------------------------------------------

TEST_F(ViewerSearchTest, FindWithEachOptionDirectionScopeAndOrigin) {
  ASSERT_EQ(Grid().GetRowCount(), 8);
  ASSERT_GE(ColOf(ckContext), 0);
  ASSERT_GE(ColOf(ckNative), 0);
  ASSERT_GE(ColOf(ckTranslation), 0);
  struct Case {
    const char* Name;
    int Row, Kind;  // the current cell before
    TSettings Settings;
    const char* Found;  // "row/kind", or nullptr: not found
    const char* Notice;
  };
  const std::string ForwardWrap = "Passed the last row; continued from the first.";
  const std::string BackWrap = "Passed the first row; continued from the last.";
  const Case Cases[] = {
      {"DownFromCursor", 0, ckTranslation, {.Find = "datei"}, "1/7", ""},
      {"UpFromCursorWraps", 0, ckTranslation, {.Find = "datei", .Up = true}, "6/7", "up"},
      {"CaseSensitive", 0, ckTranslation, {.Find = "DRUCKEN", .CaseSensitive = true}, "3/7", ""},
      {"CaseSensitiveOtherCase", 0, ckTranslation, {.Find = "drucken", .CaseSensitive = true}, nullptr, ""},
      {"WholeStringOnly", 0, ckTranslation, {.Find = "datei", .Whole = true}, "6/7", ""},
      {"WholeStringCaseSensitive", 0, ckTranslation, {.Find = "datei", .CaseSensitive = true, .Whole = true},
       nullptr, ""},
      {"ReadOnlyCellsAreFound", 0, ckTranslation, {.Find = "gesperrt"}, "4/7", ""},
      {"EntireScopeFromTheTop", 5, ckTranslation, {.Find = "datei", .Entire = true}, "0/7", ""},
      {"EntireScopeUpFromTheBottom", 0, ckTranslation, {.Find = "datei", .Up = true, .Entire = true}, "6/7", ""},
      {"OnlyTheCurrentCellMatches", 5, ckTranslation, {.Find = "beenden"}, "5/7", "down"},
      {"SelectedColumnIsTheNative", 0, ckNative, {.Find = "file"}, "1/5", ""},
      {"SelectedColumnHasNoMatch", 0, ckTranslation, {.Find = "file"}, nullptr, ""},
      {"AllColumnsDown", 0, ckTranslation, {.Find = "file", .AllColumns = true}, "1/5", ""},
      {"AllColumnsUp", 3, ckContext, {.Find = "file", .Up = true, .AllColumns = true}, "1/5", ""},
      {"AllColumnsContext", 0, ckTranslation, {.Find = "dialogs.exit", .AllColumns = true}, "5/4", ""},
  };
  for (const Case& C : Cases) {
    Place(C.Row, C.Kind);
    const std::string Before = Current();
    Messages.clear();
    Viewer->statusBar()->clearMessage();
    RunDialog("&Find...", C.Settings);
    if (C.Found) {
      EXPECT_EQ(Current(), C.Found) << C.Name;
      EXPECT_TRUE(Messages.empty()) << C.Name;
    } else {
      EXPECT_EQ(Current(), Before) << C.Name << ": the current cell stays";
      ASSERT_EQ(Messages.size(), 1u) << C.Name;
      EXPECT_EQ(Messages[0], std::string("Search text \"") + C.Settings.Find + "\" was not found.") << C.Name;
    }
    const std::string Wrap = C.Notice;
    EXPECT_EQ(Notice(), Wrap == "up" ? BackWrap : Wrap == "down" ? ForwardWrap : "") << C.Name;
  }
}

TEST_F(ViewerSearchTest, FindNextAndPreviousKeysAndTheViewMenuRepeatTheSearch) {
  // Without a text to find, Find Next asks for one.
  Place(0);
  RunDialog("Find &Next", {.Find = "datei"});
  EXPECT_EQ(Current(), At(1));
  std::vector<std::string> Visited;
  for (int I = 0; I < 4; ++I) {
    Key(Standard(QKeySequence::FindNext));
    Visited.push_back(Current());
  }
  EXPECT_EQ(Visited, (std::vector<std::string>{At(3), At(4), At(6), At(0)}));
  EXPECT_EQ(Notice(), "Passed the last row; continued from the first.");
  Key(Standard(QKeySequence::FindPrevious));
  EXPECT_EQ(Current(), At(6));
  Key(Standard(QKeySequence::FindPrevious));
  EXPECT_EQ(Current(), At(4));
  // The grid's own view menu, over a cell.
  QMenu* Menu = Grid().BuildContextMenu(QPoint(Grid().ColScreenLeft(*Grid().GetCol(0)) + 5, Grid().GetRowTop(2) + 3));
  QAction* Next = nullptr;
  for (QAction* Action : Menu->actions())
    if (Action->text() == "Find Next") Next = Action;
  ASSERT_NE(Next, nullptr);
  Next->trigger();
  EXPECT_EQ(Current(), At(6));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ViewerSearchTest, TheDialogStartsWithTheLastSettingsKeptInTheOptionsFile) {
  Place(0);
  // The dialog from its key, at the defaults first.
  const TSettings Set{.Find = "Datei", .CaseSensitive = true, .Whole = true, .Up = true, .AllColumns = true,
                      .Entire = true};
  const TSettings Defaults;
  RunDialog("Find key", Set, false, &Defaults, [this] { Key(Standard(QKeySequence::Find)); });
  EXPECT_EQ(Current(), At(6));
  RunDialog("&Find...", Set, false, &Set);

  // Stored as the environment's grid part keeps them, for the next start.
  const std::filesystem::path File = UserOptionsFileName();
  const std::string Xml = ReadBytes(File);
  EXPECT_NE(Xml.find("<searchparams findtext=\"Datei\" options=\"[soCaseSensitive,soWholeStringOnly,"
                     "soPromptOnReplace]\" direction=\"sdUp\" scope=\"ssAllColumns\" origin=\"soEntireScope\">"),
            std::string::npos)
      << Xml;
  if (testtools::HaveProgram("xmllint")) {
    const TProcessResult Read =
        testtools::RunTool("xmllint", {"--xpath", "string(/options/environment/grid/searchparams/@findtext)", File});
    EXPECT_EQ(Read.ExitCode, 0) << Read.ErrorOutput;
    EXPECT_EQ(Read.Output, "Datei\n");
  }

  // A replace run, from its key, keeps its own settings the same way, "Replace All" among the
  // options.
  QAction* Replace = MenuAction(Viewer->GetEditMenu(), "R&eplace...");
  ASSERT_NE(Replace, nullptr);
  ASSERT_FALSE(Replace->shortcut().isEmpty()) << "a key on every platform";
  RunDialog("Replace key", {.Find = "Beenden", .Replace = "Ende", .Prompt = false}, true, nullptr,
            [&] { Key(Replace->shortcut()); });
  EXPECT_NE(ReadBytes(File).find("<searchparams findtext=\"Beenden\" replacetext=\"Ende\" options=\"[soReplaceAll]\">"),
            std::string::npos)
      << ReadBytes(File);

  // The next start reads them back: the dialog opens with them.
  Viewer.reset();
  CreateOptions(ProgramFolder());
  Start();
  const TSettings Stored{.Find = "Beenden"};
  EXPECT_EQ(WideToUtf8(Grid().GetSearchParams().ReplaceText), "Ende");
  RunDialog("R&eplace...", {.Find = "nothing"}, false, &Stored);
}

// ---- replace ---------------------------------------------------------------------------------

TEST_F(ViewerSearchTest, ReplaceWithThePromptsAnswersThenUndoAndRedo) {
  const std::vector<TTranslationStatus> Before{Status(0), Status(1), Status(3), Status(4), Status(6)};
  Place(2);
  AnswerQuestions({QMessageBox::Yes, QMessageBox::No, QMessageBox::YesToAll});
  RunDialog("R&eplace...", {.Find = "Datei", .Entire = true, .Replace = "File", .Prompt = true}, true);
  // Rows 0 (Yes), 1 (No), 3 (All, and 6 after it without asking); row 4 is "Do not translate".
  EXPECT_EQ(Questions, std::vector<std::string>(3, "Replace \"Datei\" with \"File\" in this translation?"));
  EXPECT_EQ(Cell(0), "File öffnen");
  EXPECT_EQ(Cell(1), "Datei speichern");
  EXPECT_EQ(Cell(3), "File DRUCKEN");
  EXPECT_EQ(Cell(4), "Datei gesperrt");
  EXPECT_EQ(Cell(6), "File");
  EXPECT_EQ(Cell(6, ckNative), "Datei") << "natives are never replaced";
  EXPECT_EQ(Messages, std::vector<std::string>{"Replaced 3 occurrences in 3 translations."});
  const TTranslationStatus Replaced = Status(3);
  EXPECT_EQ(UndoText(), "&Undo Replace All");

  // One step takes every replacement back, values and statuses.
  Trigger(Viewer->GetEditMenu(), "&Undo Replace All");
  EXPECT_EQ(Cell(0), "Datei öffnen");
  EXPECT_EQ(Cell(3), "Datei DRUCKEN");
  EXPECT_EQ(Cell(6), "Datei");
  EXPECT_EQ((std::vector<TTranslationStatus>{Status(0), Status(1), Status(3), Status(4), Status(6)}), Before);
  Trigger(Viewer->GetEditMenu(), "&Redo Replace All");
  EXPECT_EQ(Cell(3), "File DRUCKEN");
  EXPECT_EQ(Status(3), Replaced);
  Trigger(Viewer->GetEditMenu(), "&Undo Replace All");

  // A replacement sets the status that typing the same text in the cell sets.
  Place(3);
  QTest::keyClicks(&Grid(), "File DRUCKEN");
  QTest::keyClick(&Grid().GetCellEdit(), Qt::Key_Return);
  EXPECT_EQ(Cell(3), "File DRUCKEN");
  EXPECT_EQ(Status(3), Replaced);
  EXPECT_NE(Replaced, Before[2]) << "the fixture's status is one an edit changes";

  // Cancel at the first question: nothing replaced, no undo step.
  Trigger(Viewer->GetEditMenu(), "&Undo Typing \"File DRUCKEN\"");
  Messages.clear();
  Questions.clear();
  AnswerQuestions({QMessageBox::Cancel});
  RunDialog("R&eplace...", {.Find = "Datei", .Entire = true, .Replace = "File", .Prompt = true}, true);
  EXPECT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Cell(0), "Datei öffnen");
  EXPECT_EQ(Messages, std::vector<std::string>{"Replaced 0 occurrences in 0 translations."});
  EXPECT_EQ(UndoText(), "&Undo");
}

TEST_F(ViewerSearchTest, ReplaceChangesOnlyTranslationsThatCanBeChanged) {
  // Every column searched: the natives and contexts that hold the text stay as they are.
  Place(5, ckNative);
  RunDialog("R&eplace...", {.Find = "file", .AllColumns = true, .Entire = true, .Replace = "X"}, true);
  EXPECT_EQ(Messages, std::vector<std::string>{"No translation that can be changed holds \"file\"."});
  EXPECT_EQ(Current(), At(5, ckNative)) << "the current cell stays";
  EXPECT_EQ(UndoText(), "&Undo");

  Messages.clear();
  RunDialog("R&eplace...", {.Find = "datei", .AllColumns = true, .Entire = true, .Replace = "Dok"}, true);
  EXPECT_EQ(Messages, std::vector<std::string>{"Replaced 4 occurrences in 4 translations."});
  EXPECT_EQ(Cell(0), "Dok öffnen");
  EXPECT_EQ(Cell(1), "Dok speichern");
  EXPECT_EQ(Cell(4), "Datei gesperrt") << "a row not to translate is read-only";
  EXPECT_EQ(Cell(6), "Dok");
  EXPECT_EQ(Cell(6, ckNative), "Datei");
  EXPECT_EQ(Current(), At(5, ckNative));
  const TRow& Open = *Grid().GetRow(0)->GetRow();
  EXPECT_EQ(WideToUtf8(Open.GetTranslation(1)->GetValue()->GetText()), "Avaa Datei") << "another language's";

  // The scope of a column that holds no translations.
  Messages.clear();
  RunDialog("R&eplace...", {.Find = "Dok", .Replace = "Datei"}, true);
  EXPECT_EQ(Messages, std::vector<std::string>{"Replace changes translations only: make the edited language's "
                                               "column current, or search all columns."});
  EXPECT_EQ(Cell(0), "Dok öffnen");
}

TEST_F(ViewerSearchTest, ReplaceLeavesATextThatWouldPassItsRowsLimitWhole) {
  // The cells cut a text to the row's limit (typed into "Max characters"): such a match is left.
  Grid().GetRow(0)->GetRow()->SetMaxChars(14);  // "Dokument öffnen" would be 15
  Grid().GetRow(6)->GetRow()->SetMaxChars(5);
  Place(0);
  AnswerQuestions({QMessageBox::Yes, QMessageBox::Yes});
  RunDialog("R&eplace...", {.Find = "Datei", .Entire = true, .Replace = "Dokument", .Prompt = true}, true);
  EXPECT_EQ(Questions.size(), 2u) << "none about them";
  EXPECT_EQ(Cell(0), "Datei öffnen");
  EXPECT_EQ(Cell(1), "Dokument speichern");
  EXPECT_EQ(Cell(3), "Dokument DRUCKEN");
  EXPECT_EQ(Cell(6), "Datei");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Replaced 2 occurrences in 2 translations.\nTranslations left as they were, as the "
                         "replacement would make them longer than their rows allow: 2.");
  // One replacement whose only match is too long says so.
  Messages.clear();
  Place(5);
  RunDialog("R&eplace...", {.Find = "Datei", .Whole = true, .Replace = "Dokument"});
  EXPECT_EQ(Cell(6), "Datei");
  EXPECT_EQ(Messages, std::vector<std::string>{"Translations left as they were, as the replacement would make them "
                                               "longer than their rows allow: 1."});
}

TEST_F(ViewerSearchTest, ReplaceWithoutReplaceAllChangesTheNextMatchOnly) {
  Place(1);
  RunDialog("R&eplace...", {.Find = "datei", .Replace = "Dok"});
  EXPECT_EQ(Cell(0), "Datei öffnen");
  EXPECT_EQ(Cell(1), "Dok speichern") << "from the current cell";
  EXPECT_EQ(Cell(3), "Datei DRUCKEN");
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(UndoText(), "&Undo Replace");
  // The next one, past the end from the top.
  Place(6);
  RunDialog("R&eplace...", {.Find = "datei", .Whole = true, .Replace = "Dok"});
  EXPECT_EQ(Cell(6), "Dok");
  Place(6);
  RunDialog("R&eplace...", {.Find = "dok", .Replace = "Datei"});
  EXPECT_EQ(Cell(6), "Datei");
  EXPECT_EQ(Cell(1), "Dok speichern");
  Place(7);
  RunDialog("R&eplace...", {.Find = "dok", .Replace = "Datei"});
  EXPECT_EQ(Cell(1), "Datei speichern");
  EXPECT_EQ(Notice(), "Passed the last row; continued from the first.");
  Trigger(Viewer->GetEditMenu(), "&Undo Replace");
  EXPECT_EQ(Cell(1), "Dok speichern");
}

// Replace one at a time goes on after the text it replaced: the next match in the cell, then
// the next cell, down or up, with the prompt's answers, from the cursor or through the whole
// scope; each press is one undo step. "Erde" becomes "Erde!", which still holds "Erde".
TEST_F(ViewerSearchTest, ReplaceOneAtATimeGoesOnAfterTheTextItReplaced) {
  const TSettings Down{.Find = "Erde", .Replace = "Erde!"};
  const TSettings Up{.Find = "Erde", .Up = true, .Replace = "Erde!"};
  const TSettings Asking{.Find = "Erde", .Replace = "Erde!", .Prompt = true};
  const TSettings Entire{.Find = "Erde", .Entire = true, .Replace = "Erde!"};
  struct TStep {
    std::deque<QMessageBox::StandardButton> Answers;  // to the questions, in turn
    const char* Row0;
    const char* Row3;
    int Current;  // the row made current
  };
  const struct {
    const char* Name;
    int Start;  // the row current before
    const TSettings* Settings;
    std::vector<TStep> Steps;
    std::vector<std::string> Said = {};  // the messages of the run
  } Cases[] = {
      {"Down",
       0,
       &Down,
       {{{}, "Erde! und Erde", "Erde DRUCKEN", 0},
        {{}, "Erde! und Erde!", "Erde DRUCKEN", 0},
        {{}, "Erde! und Erde!", "Erde! DRUCKEN", 3},
        // Past the last row, from the first again: the replaced text holds the find text.
        {{}, "Erde!! und Erde!", "Erde! DRUCKEN", 0}}},
      {"Up",
       3,
       &Up,
       {{{}, "Erde und Erde", "Erde! DRUCKEN", 3},
        {{}, "Erde und Erde!", "Erde! DRUCKEN", 0},
        {{}, "Erde! und Erde!", "Erde! DRUCKEN", 0}}},
      {"PromptNoThenYes",
       0,
       &Asking,
       {{{QMessageBox::No, QMessageBox::Yes}, "Erde und Erde!", "Erde DRUCKEN", 0},
        {{QMessageBox::Yes}, "Erde und Erde!", "Erde! DRUCKEN", 3}}},
      {"PromptYesToAllReplacesTheRest",
       0,
       &Asking,
       {{{QMessageBox::Yes}, "Erde! und Erde", "Erde DRUCKEN", 0},
        {{QMessageBox::YesToAll}, "Erde! und Erde!", "Erde! DRUCKEN", 0}},
       {"Replaced 2 occurrences in 2 translations."}},
      {"EntireScopeGoesOnToo",
       5,
       &Entire,
       {{{}, "Erde! und Erde", "Erde DRUCKEN", 0},
        {{}, "Erde! und Erde!", "Erde DRUCKEN", 0},
        {{}, "Erde! und Erde!", "Erde! DRUCKEN", 3}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    for (const auto& [Row, Text] : {std::pair{0, u"Erde und Erde"}, std::pair{3, u"Erde DRUCKEN"}}) {
      TTranslation& German = *Grid().GetRow(Row)->GetRow()->GetTranslation(0);
      German.GetValue()->SetText(Text);
    }
    Grid().Refresh();
    Place(Case.Start);
    Messages.clear();
    for (const TStep& Step : Case.Steps) {
      Questions.clear();
      if (!Step.Answers.empty()) AnswerQuestions(Step.Answers);
      RunDialog("R&eplace...", *Case.Settings);
      EXPECT_EQ(Questions.size(), Step.Answers.size());
      EXPECT_EQ(Cell(0), Step.Row0);
      EXPECT_EQ(Cell(3), Step.Row3);
      EXPECT_EQ(Current(), At(Step.Current));
    }
    EXPECT_EQ(Messages, Case.Said);
    // Each press is an undo step of its own.
    EXPECT_EQ(UndoText(), Case.Steps.back().Answers.size() > 0 &&
                                  Case.Steps.back().Answers.back() == QMessageBox::YesToAll
                              ? "&Undo Replace All"
                              : "&Undo Replace");
    Trigger(Viewer->GetEditMenu(), UndoText().c_str());
    const TStep& Previous = Case.Steps[Case.Steps.size() - 2];
    EXPECT_EQ(Cell(0), Previous.Row0);
    EXPECT_EQ(Cell(3), Previous.Row3);
  }
}

// The replace dialog stays open, as the platform's does: each press of "Replace" replaces the next
// match and is an undo step of its own, "Replace All" the rest; Cancel closes it.
TEST_F(ViewerSearchTest, TheReplaceDialogStaysOpenForTheNextPress) {
  Place(0);
  std::vector<std::string> Steps;
  bool OpenAtTheEnd = true;
  QTimer Waiting;
  Waiting.setInterval(0);
  bool Seen = false;
  QObject::connect(&Waiting, &QTimer::timeout, [&] {
    auto* Dialog = dynamic_cast<TGridSearchDialog*>(QApplication::activeModalWidget());
    if (!Dialog || Seen) return;
    Seen = true;
    Dialog->FindText().setText(QStringLiteral("Datei"));
    Dialog->ReplaceText()->setText(QStringLiteral("Dok"));
    Dialog->PromptOnReplace()->setChecked(false);
    for (int Press = 0; Press < 3; ++Press) {
      Dialog->OkButton().click();
      Steps.push_back(Cell(0) + "|" + Cell(1) + "|" + Cell(3) + "|" + Current() + "|" +
                      (Dialog->isVisible() ? "open" : "closed"));
    }
    Dialog->ReplaceAllButton()->click();
    Steps.push_back(Cell(6) + "|" + (Dialog->isVisible() ? "open" : "closed"));
    QPushButton* Cancel = nullptr;
    for (QPushButton* Button : Dialog->findChildren<QPushButton*>())
      if (Button->text().remove(QLatin1Char('&')) == QLatin1String("Cancel")) Cancel = Button;
    ASSERT_NE(Cancel, nullptr);
    Cancel->click();
    OpenAtTheEnd = Dialog->isVisible();
  });
  Waiting.start();
  Key(QKeySequence(Qt::CTRL | Qt::Key_H));
  ASSERT_TRUE(Seen) << "no dialog";
  EXPECT_EQ(Steps, (std::vector<std::string>{"Dok öffnen|Datei speichern|Datei DRUCKEN|0/7|open",
                                             "Dok öffnen|Dok speichern|Datei DRUCKEN|1/7|open",
                                             "Dok öffnen|Dok speichern|Dok DRUCKEN|3/7|open", "Dok|open"}));
  EXPECT_FALSE(OpenAtTheEnd);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Messages, std::vector<std::string>{"Replaced 1 occurrences in 1 translations."});
  // One step per press.
  for (const char* Undone : {"&Undo Replace All", "&Undo Replace", "&Undo Replace", "&Undo Replace"}) {
    EXPECT_EQ(UndoText(), Undone);
    Trigger(Viewer->GetEditMenu(), Undone);
  }
  EXPECT_EQ(Cell(0) + "|" + Cell(1) + "|" + Cell(3) + "|" + Cell(6),
            "Datei öffnen|Datei speichern|Datei DRUCKEN|Datei");
}

// The notice of passing the end tells of the move that made it: a later move that does not pass
// the end (Find Next, Go, a key) takes it away.
TEST_F(ViewerSearchTest, TheWrapNoticeGoesWithTheNextMove) {
  const char* Down = "Passed the last row; continued from the first.";
  const QKeySequence FindNext = Standard(QKeySequence::FindNext);
  const struct {
    const char* Name;
    std::function<void()> Move;
  } Moves[] = {
      {"FindNext", [&] { Key(FindNext); }},
      {"NextUntranslated", [&] { Key(QKeySequence(Qt::CTRL | Qt::Key_U)); }},
      {"NextNotTranslated", [&] { Key(QKeySequence(Qt::CTRL | Qt::Key_PageDown)); }},
      {"ArrowKey", [&] { Key(QKeySequence(Qt::Key_Down)); }},
  };
  Place(0);
  RunDialog("&Find...", {.Find = "datei"});
  for (const auto& Move : Moves) {
    SCOPED_TRACE(Move.Name);
    // Find Next from the last match passes the end.
    Place(6);
    Key(FindNext);
    ASSERT_EQ(Current(), At(0));
    ASSERT_EQ(Notice(), Down);
    Move.Move();
    EXPECT_NE(Current(), At(0)) << "moved";
    EXPECT_EQ(Notice(), "");
  }
}

// ---- the modified mark -------------------------------------------------------------------------

// The title's mark follows the undo stack's saved state through undo and redo, from the keys; a
// change that no undo step recorded keeps it.
TEST_F(ViewerSearchTest, TheModifiedMarkFollowsTheUndoStacksSavedState) {
  const auto Type = [this](int Row, const char* Text) {
    Place(Row);
    QTest::keyClicks(&Grid(), QString::fromUtf8(Text));
    QTest::keyClick(&Grid().GetCellEdit(), Qt::Key_Return);
    QApplication::processEvents();
  };
  const QKeySequence Undo(Qt::CTRL | Qt::Key_Z), Redo(Qt::CTRL | Qt::Key_Y), Save(QKeySequence::Save);
  struct TStep {
    const char* Name;
    std::function<void()> Do;
    bool Marked;
  };
  const TStep Steps[] = {
      {"opened", [] {}, false},
      {"typed", [&] { Type(2, "Schließen"); }, true},
      {"undone to the state opened", [&] { Key(Undo); }, false},
      {"redone", [&] { Key(Redo); }, true},
      {"typed again", [&] { Type(7, "Hilfe"); }, true},
      {"undone once", [&] { Key(Undo); }, true},
      {"undone to the state opened again", [&] { Key(Undo); }, false},
      {"redone twice", [&] { Key(Redo), Key(Redo); }, true},
      // Saving empties the undo stack: the state saved is where undo ends.
      {"saved", [&] { Key(Save); }, false},
      {"typed after the save", [&] { Type(3, "Drucken"); }, true},
      {"undone to the state saved", [&] { Key(Undo); }, false},
      {"redone after the save", [&] { Key(Redo); }, true},
      {"undone to it again", [&] { Key(Undo); }, false},
      // Removing pseudo translations is no undo step: undoing the edit after it keeps the mark.
      {"a change undo cannot take back",
       [&] { Trigger(Viewer->GetProjectMenu()->actions().at(1)->menu(), "Remove Pseudo Translation"); }, true},
      {"typed after it", [&] { Type(7, "Hilfe?"); }, true},
      {"undone", [&] { Key(Undo); }, true},
  };
  for (const TStep& Step : Steps) {
    Step.Do();
    EXPECT_EQ(Viewer->isWindowModified(), Step.Marked) << Step.Name;
    EXPECT_EQ(Viewer->GetDocument()->GetModified(), Step.Marked) << Step.Name;
  }
  EXPECT_NE(Viewer->windowTitle().indexOf(QStringLiteral("[*]")), -1);
  EXPECT_TRUE(Viewer->Errors.empty());
}

// ---- the menus' help and keys ------------------------------------------------------------------

// F1 on each find and go entry of the menu bar opens the topic of the entry's own keyword, not the
// window's (the help file has none of them: each is reported missing by its name).
TEST_F(ViewerSearchTest, F1OnEachFindAndGoEntryOpensItsOwnTopic) {
  TQlHtmlHelp& Help = *HelpIndex();
  const std::filesystem::path Saved = Help.FileName;
  Help.FileName = QL_HELP_FIXTURE;
  std::vector<std::string> Said;
  Help.ReportError = [&](const WideString& Message) { Said.push_back(WideToUtf8(Message)); };
  Viewer->setProperty(HelpKeywordProperty, QStringLiteral("qlviewer"));
  const struct {
    QMenu* Menu;
    const char* Entry;
    const char* Keyword;
  } Rows[] = {
      {Viewer->GetEditMenu(), "&Find...", "EditFindMenu"},
      {Viewer->GetEditMenu(), "Find &Next", "EditFindNextMenu"},
      {Viewer->GetEditMenu(), "Find Pre&vious", "EditFindPreviousMenu"},
      {Viewer->GetEditMenu(), "R&eplace...", "EditReplaceMenu"},
      {Viewer->GetGoMenu(), "Next &Untranslated Row", "GoNextUntranslatedMenu"},
      {Viewer->GetGoMenu(), "Previous Untranslated Row", "GoPreviousUntranslatedMenu"},
      {Viewer->GetGoMenu(), "Next Row &Not Yet Translated", "GoNextNotTranslatedMenu"},
      {Viewer->GetGoMenu(), "Previous Row Not Yet Translated", "GoPreviousNotTranslatedMenu"},
      {Viewer->GetGoMenu(), "Go to &Row...", "GoToRowMenu"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Entry);
    QAction* Entry = MenuAction(Row.Menu, Row.Entry);
    ASSERT_NE(Entry, nullptr);
    Row.Menu->popup(Viewer->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Row.Menu));
    Row.Menu->setActiveAction(Entry);
    Said.clear();
    QTest::keyClick(Row.Menu, Qt::Key_F1);
    EXPECT_EQ(Said, std::vector<std::string>{"Unknown topic: " + std::string(QL_HELP_FIXTURE) + "->" + Row.Keyword +
                                             ".htm"});
    Row.Menu->close();
  }
  Help.ReportError = nullptr;
  Help.FileName = Saved;
}

// Save As and Exit answer their keys where the platform names none (here, as under a plain X11
// window manager, it has none for either).
TEST_F(ViewerSearchTest, SaveAsAndExitAnswerTheirKeysWhereThePlatformHasNone) {
  ASSERT_TRUE(QKeySequence::keyBindings(QKeySequence::SaveAs).isEmpty()) << "the platform names a key";
  ASSERT_TRUE(QKeySequence::keyBindings(QKeySequence::Quit).isEmpty()) << "the platform names a key";
  EXPECT_EQ(MenuAction(Viewer->GetFileMenu(), "Save &As...")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  EXPECT_EQ(MenuAction(Viewer->GetFileMenu(), "E&xit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
  Viewer->SaveAsAnswer = Folder / "copy.qpr";
  Key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  EXPECT_TRUE(std::filesystem::exists(Folder / "copy.qpr"));
  EXPECT_EQ(Viewer->GetDocument()->GetFileName(), (Folder / "copy.qpr").string());
  ASSERT_TRUE(Viewer->isVisible());
  Key(QKeySequence(Qt::CTRL | Qt::Key_Q));
  EXPECT_FALSE(Viewer->isVisible()) << "the window closed";
  EXPECT_TRUE(Viewer->Errors.empty());
}

// ---- rows that need work ---------------------------------------------------------------------

TEST_F(ViewerSearchTest, NextUntranslatedAndNotYetTranslatedRowsOfASortedFilteredGrid) {
  // Rows "Quality assured" hidden, sorted by their native text: Close, Datei, Help, Locked file,
  // Open file, Print the FILE, Save file.
  Grid().GetFilter().TranslationStatuses.Exclude(tsQAed);
  Grid().Refresh();
  QMenu* Header = Grid().BuildColumnMenu(ColOf(ckNative));
  for (QAction* Action : Header->actions())
    if (Action->text() == "Sort Ascending") Action->trigger();
  std::vector<std::string> Natives;
  for (int R = 0; R < Grid().GetRowCount(); ++R) Natives.push_back(Cell(R, ckNative));
  ASSERT_EQ(Natives, (std::vector<std::string>{"Close", "Datei", "Help", "Locked file", "Open file",
                                               "Print the FILE", "Save file"}));
  struct Step {
    QKeySequence Key;
    int Row;  // the row made current, its translation column current
    const char* Notice;
  };
  const QKeySequence NextEmpty(Qt::CTRL | Qt::Key_U), PreviousEmpty(Qt::CTRL | Qt::SHIFT | Qt::Key_U),
      NextOpen(Qt::CTRL | Qt::Key_PageDown), PreviousOpen(Qt::CTRL | Qt::Key_PageUp);
  const char* Down = "Passed the last row; continued from the first.";
  const char* Up = "Passed the first row; continued from the last.";
  const Step Steps[] = {
      {NextEmpty, 2, ""},    {NextEmpty, 0, Down},    {PreviousEmpty, 2, Up}, {PreviousEmpty, 0, ""},
      {NextOpen, 2, ""},     {NextOpen, 5, ""},       {NextOpen, 6, ""},      {NextOpen, 0, Down},
      {PreviousOpen, 6, Up}, {PreviousOpen, 5, ""},
  };
  Place(0, ckNative);
  for (const Step& S : Steps) {
    Viewer->statusBar()->clearMessage();
    Key(S.Key);
    EXPECT_EQ(Current(), At(S.Row)) << S.Key.toString().toStdString();
    EXPECT_EQ(Notice(), S.Notice) << S.Key.toString().toStdString();
  }
  EXPECT_TRUE(Messages.empty());

  // The Go menu does the same, into the edited language's column when another one shows too
  // (Finnish, before German).
  Viewer->GetDocument()->GetLanguage(1)->SetColumnVisible(true);
  ASSERT_EQ(Grid().GetColCount(), 4);
  Place(0, ckNative);
  Trigger(Viewer->GetGoMenu(), "Next Row &Not Yet Translated");
  EXPECT_EQ(Grid().GetCurrentRowIndex(), 2);
  EXPECT_EQ(WideToUtf8(Grid().GetCurrentGridCol()->GetCaption()), "German");
  EXPECT_EQ(Viewer->GetDocument()->GetSelectedLanguageIndex(), 0);
  Viewer->GetDocument()->GetLanguage(1)->SetColumnVisible(false);

  // Nothing left to do among the rows shown: a message, the current row stays.
  TGridFilter& Filter = Grid().GetFilter();
  Filter.TranslationStatuses = TTranslationStatuses{tsTranslated, tsQAed, tsReady};
  Grid().Refresh();
  Place(1);
  Key(NextEmpty);
  Key(PreviousOpen);
  EXPECT_EQ(Current(), At(1));
  EXPECT_EQ(Messages, (std::vector<std::string>{"No row shown is untranslated in German.",
                                                "Every row shown is \"Translated\" or further in German."}));
}

TEST_F(ViewerSearchTest, GoToRowByItsNumber) {
  const auto Answer = [](int Value, bool Accept) {
    QTimer::singleShot(0, [Value, Accept] {
      auto* Dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!Dialog) {
        ADD_FAILURE() << "no row number asked";
        if (QWidget* Other = QApplication::activeModalWidget()) Other->close();
        return;
      }
      EXPECT_EQ(Dialog->intMinimum(), 1);
      EXPECT_EQ(Dialog->intMaximum(), 8);
      Dialog->setIntValue(Value);
      if (Accept) Dialog->accept();
      else Dialog->reject();
    });
  };
  Place(1);
  Answer(5, true);
  Key(QKeySequence(Qt::CTRL | Qt::Key_L));
  EXPECT_EQ(Grid().GetCurrentRowIndex(), 4);
  // The dialog leaves room for its whole title as the window manager shows it, the program's
  // name after it, beside the title bar's icon and buttons.
  const QString DisplayName = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName(QStringLiteral("qlviewer"));
  int Width = 0, Needed = 0;
  QTimer::singleShot(0, [&] {
    auto* Dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (!Dialog) return;
    EXPECT_EQ(Dialog->windowTitle(), "Go to Row");
    Width = Dialog->width();
    Needed = Dialog->fontMetrics().horizontalAdvance(QStringLiteral("Go to Row \u2014 qlviewer")) +
             4 * Dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Dialog);
    Dialog->reject();
  });
  Trigger(Viewer->GetGoMenu(), "Go to &Row...");
  QGuiApplication::setApplicationDisplayName(DisplayName);
  EXPECT_GT(Width, 0) << "no dialog";
  EXPECT_GE(Width, Needed);
  Answer(8, false);
  Trigger(Viewer->GetGoMenu(), "Go to &Row...");
  EXPECT_EQ(Grid().GetCurrentRowIndex(), 4) << "cancelled";
  // A number outside the rows (the dialog allows none): a message.
  EXPECT_FALSE(Search().GoToRowNumber(9));
  EXPECT_EQ(Messages, std::vector<std::string>{"There is no row 9: the grid shows rows 1 to 8."});
  EXPECT_EQ(Grid().GetCurrentRowIndex(), 4);
}

TEST_F(ViewerSearchTest, TheStatusBarShowsTheRowAndTheRowsTranslated) {
  const auto Row = [this] { return Viewer->GetRowStatus()->text().toStdString(); };
  const auto Translated = [this] { return Viewer->GetTranslatedStatus()->text().toStdString(); };
  EXPECT_EQ(Row(), "Row 1 of 8");
  // Translated: Open, Exit, Datei and the row not to be translated; Save (a best guess) and Print
  // (auto translated) have a text, but are not translated yet.
  EXPECT_EQ(Translated(), "Translated in German: 4 of 8, with text: 6");
  // Fewer rows shown, fewer counted.
  Grid().GetFilter().TranslationStatuses = TTranslationStatuses{tsNotReady};
  Grid().Refresh();
  Key(QKeySequence(Qt::CTRL | Qt::Key_U));
  EXPECT_EQ(Translated(), "Translated in German: 0 of 2, with text: 0");
  Grid().GetFilter().Clear();
  Grid().Refresh();
  Place(0);
  Key(QKeySequence(Qt::CTRL | Qt::Key_U));
  EXPECT_EQ(Row(), "Row 3 of 8");
  QTest::keyClicks(&Grid(), "Schließen");
  QTest::keyClick(&Grid().GetCellEdit(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Row(), "Row 4 of 8");
  EXPECT_EQ(Translated(), "Translated in German: 5 of 8, with text: 7");
  Trigger(Viewer->GetEditMenu(), "&Undo Typing \"Schließen\"");
  EXPECT_EQ(Translated(), "Translated in German: 4 of 8, with text: 6");
  // The count follows each change of a row's cells: a translation cleared with Delete, the
  // clear undone and done again, then the rows sorted (the count made again whole).
  int Cleared = -1;
  for (int R = 0; R < Grid().GetRowCount() && Cleared < 0; ++R)
    if (!Cell(R).empty()) Cleared = R;
  ASSERT_GE(Cleared, 0);
  Place(Cleared);
  Key(QKeySequence(Qt::Key_Delete));
  QApplication::processEvents();
  EXPECT_EQ(Translated(), "Translated in German: 3 of 8, with text: 5");
  Trigger(Viewer->GetEditMenu(), "&Undo Clear");
  EXPECT_EQ(Translated(), "Translated in German: 4 of 8, with text: 6");
  Trigger(Viewer->GetEditMenu(), "&Redo Clear");
  EXPECT_EQ(Translated(), "Translated in German: 3 of 8, with text: 5");
  Grid().ApplyColumnSort(*Grid().GetCol(ColOf(ckNative)), csDescending);
  Key(QKeySequence(Qt::CTRL | Qt::Key_U));
  EXPECT_EQ(Translated(), "Translated in German: 3 of 8, with text: 5");
}

}  // namespace
}  // namespace ql::viewertest
