// The grid of the viewer on the example projects, driven through its menus as a user would: every
// item of the column headers' and the row index's menus with its effect and its undo (through the
// Edit menu), the view menu's Languages and Columns dialogs, printing to PDF, the translation
// memory set up from the menus or the options file, the validation sheet's list and menu, and F1
// on the entries of every menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "core/tests/mdb_export_peer.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "core/file_utils.h"
#include "core/task.h"
#include "core/ui/widgets/html_help.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/options.h"
#include "document/mappings.h"
#include "document/rows.h"
#include "document/storage_targets.h"
#include "document/undo.h"
#include "document/validation.h"
#include "tm/database/ql_database.h"
#include "tm/translation_memories.h"
#include "views/ui/cell_edit.h"
#include "views/ui/document_view.h"
#include "views/ui/grid_dialogs.h"
#include "views/ui/tests/pdf_text.h"
#include "views/ui/validate_view.h"

namespace ql::viewertest {
namespace {

// Questions answered Yes (or No) and remembered.
class TAnswers : public TQtTaskUI {
 public:
  bool Confirm(WideStringView Question, bool) override {
    Questions.emplace_back(Question);
    return Answer;
  }
  bool Answer = true;
  std::vector<WideString> Questions;
};

class ViewerGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TestFolder();
    std::filesystem::copy(QL_EXAMPLES, Folder / "examples", std::filesystem::copy_options::recursive);
    Before = &TaskUI();
    SetTaskUI(&Answers);
    Viewer = std::make_unique<TTestViewer>();
    Viewer->show();
  }
  void TearDown() override {
    Viewer.reset();
    SetTaskUI(Before);
    testfiles::RemoveTestFolder(Folder);
  }
  TDocument& Open(const char* Example = "sample.qpr") {
    EXPECT_TRUE(Viewer->OpenProject(Folder / "examples" / Example));
    Grid().OnError = [this](const WideString& Message) { Errors.push_back(Message); };
    return *Viewer->GetDocument();
  }
  TDocument& Document() { return *Viewer->GetDocument(); }
  TNodeGrid& Grid() { return *Viewer->GetView()->GetNodeGrid(); }
  int ColOf(int Kind, int From = 0) {
    for (int C = From; C < Grid().GetColCount(); ++C)
      if (Grid().GetCol(C)->GetKind() == Kind) return C;
    return -1;
  }
  // The menu a right click brings up over a column's header or a row's index cell.
  QMenu& HeaderMenu(int Col) {
    const QPoint At(Grid().ColScreenLeft(*Grid().GetCol(Col)) + Grid().GetCol(Col)->GetWidth() / 2,
                    Grid().GetHeaderHeight() / 2);
    return *Grid().BuildContextMenu(At);
  }
  QMenu& RowMenu(int Row) {
    return *Grid().BuildContextMenu(QPoint(Grid().IndexColWidth / 2, Grid().GetRowTop(Row) + 2));
  }
  // Every item as "caption" or "sub>caption", disabled ones with "-", checked ones with "*".
  static std::string Items(const QMenu& Menu, const std::string& Prefix = {}) {
    std::string Out;
    for (QAction* Action : Menu.actions()) {
      if (Action->isSeparator()) continue;
      Out += Prefix + (Action->isEnabled() ? "" : "-") + (Action->isChecked() ? "*" : "") +
             Action->text().toStdString() + ";";
      if (Action->menu()) Out += Items(*Action->menu(), Action->text().toStdString() + ">");
    }
    return Out;
  }
  static QAction* Find(const QMenu& Menu, std::initializer_list<const char*> Path) { return FindMenuEntry(Menu, Path); }
  void Click(QMenu& Menu, std::initializer_list<const char*> Path) {
    QAction* Action = Find(Menu, Path);
    ASSERT_NE(Action, nullptr) << Items(Menu);
    ASSERT_TRUE(Action->isEnabled()) << Items(Menu);
    Action->trigger();
    QApplication::processEvents();
  }
  // The Edit menu's entries as the menu bar shows them.
  QAction* EditAction(int Index) {
    emit Viewer->GetEditMenu()->aboutToShow();
    return Viewer->GetEditMenu()->actions().at(Index);
  }
  std::string UndoText() { return EditAction(0)->text().toStdString(); }
  void Undo() {
    ASSERT_TRUE(EditAction(0)->isEnabled());
    EditAction(0)->trigger();
  }
  void Redo() {
    ASSERT_TRUE(EditAction(1)->isEnabled());
    EditAction(1)->trigger();
  }
  // The row of that name below the node the grid shows (several targets have rows of one name).
  TRow* RowNamed(const char16_t* Name) {
    TRow* Found = nullptr;
    std::function<void(TNode&)> Walk = [&](TNode& Node) {
      for (int I = 0; I < Node.GetRowCount(); ++I)
        if (Node.GetRow(I)->GetLink()->GetName() == Name) Found = Node.GetRow(I);
      for (int I = 0; I < Node.GetNodeCount(); ++I) Walk(*Node.GetNode(I));
    };
    Walk(Grid().GetNode() ? *Grid().GetNode() : static_cast<TNode&>(Document()));
    return Found;
  }
  int ColNamed(const char* Caption) {
    for (int C = 0; C < Grid().GetColCount(); ++C)
      if (WideToUtf8(Grid().GetCol(C)->GetCaption()) == Caption) return C;
    return -1;
  }
  // A TMX file of two English-German pairs, the natives of the sample's Java rows.
  std::filesystem::path WritePairsTmx() {
    WriteBytes(Folder / "pairs.tmx", R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4"><header creationtool="test" creationtoolversion="1" datatype="plaintext" segtype="sentence"
 adminlang="en" srclang="en" o-tmf="test"/><body>
<tu><tuv xml:lang="en"><seg>Hello!</seg></tuv><tuv xml:lang="de"><seg>Hallo!</seg></tuv></tu>
<tu><tuv xml:lang="en"><seg>OK button</seg></tuv><tuv xml:lang="de"><seg>OK-Schaltfl&#228;che</seg></tuv></tu>
</body></tmx>)");
    return Folder / "pairs.tmx";
  }
  // What every visible column gets when all are 100 wide.
  int EvenWidth() { return (Grid().ClientWidth() - Grid().IndexColWidth) / Grid().GetColCount(); }
  // The entry whose caption begins with Start.
  static QAction* FindStart(const QMenu& Menu, const char* Start) {
    for (QAction* Action : Menu.actions())
      if (Action->text().startsWith(QString::fromUtf8(Start))) return Action;
    return nullptr;
  }
  int GridRowOf(const char16_t* Name) {
    for (int R = 0; R < Grid().GetRowCount(); ++R)
      if (Grid().GetRow(R)->GetRow()->GetLink()->GetName() == Name) return R;
    return -1;
  }
  std::string Translation(const char16_t* Name, int Language = 0) {
    const TField* Value = RowNamed(Name)->GetTranslation(Language)->GetValue();
    return Value && !Value->IsNull() ? WideToUtf8(Value->GetText()) : "~";
  }
  std::string RowNames() {
    std::string Names;
    for (int R = 0; R < Grid().GetRowCount(); ++R)
      Names += WideToUtf8(Grid().GetRow(R)->GetRow()->GetLink()->GetName()) + ",";
    return Names;
  }

  std::filesystem::path Folder;
  TAnswers Answers;
  ITaskUI* Before = nullptr;
  std::unique_ptr<TTestViewer> Viewer;
  std::vector<WideString> Errors;
};

// ---- column headers ---------------------------------------------------------------------------

TEST_F(ViewerGridTest, HeaderMenusOfEveryColumnKind) {
  Open();
  // Every column shown through the view menu's dialog.
  TGridColumnsDialog Columns(Grid());
  for (int I = 0; I < Columns.Columns().count(); ++I) Columns.Columns().item(I)->setCheckState(Qt::Checked);
  Columns.Apply();
  ASSERT_EQ(Grid().GetColCount(), 15);
  const std::string Base = "*No Sorting;Sort Ascending;Sort Descending;Hide;Select All;";
  for (int C = 0; C < Grid().GetColCount(); ++C) {
    const int Kind = Grid().GetCol(C)->GetKind();
    SCOPED_TRACE(Kind);
    const std::string Menu = Items(HeaderMenu(C));
    if (Kind == ckNative) {
      EXPECT_EQ(Menu, "Run;*No Sorting;Sort Ascending;Sort Descending;Select All;") << "no Hide: fixed";
    } else if (Kind == ckTranslation) {
      EXPECT_EQ(Menu,
                "Build;Run;Translate;Translate>Using Translation Memory;Translate>Duplicates;"
                "-Fill Pseudo Translation...;Import...;-Properties...;" +
                    Base);
    } else {
      EXPECT_EQ(Menu, Base);
    }
  }
  // Another language's column offers only the base items; with the pseudo flag, its removal.
  Document().GetLanguage(1)->GetColumn()->SetVisible(true);
  ASSERT_GE(ColNamed("Finnish"), 0);
  EXPECT_EQ(Items(HeaderMenu(ColNamed("Finnish"))), Base);
  Document().GetLanguage(0)->SetPseudo(true);
  EXPECT_NE(Items(HeaderMenu(ColNamed("German"))).find("Remove Pseudo Translation;"), std::string::npos);
  // The project's root shows no active target: no Run items.
  Document().SelectNode(&Document());
  EXPECT_EQ(Items(HeaderMenu(ColOf(ckNative))), "*No Sorting;Sort Ascending;Sort Descending;Select All;");
}

TEST_F(ViewerGridTest, SortItemsOrderTheRowsAndNoSortingRestoresThem) {
  Open();
  const std::string Natural = RowNames();
  const int Native = ColOf(ckNative);
  Click(HeaderMenu(Native), {"Sort Descending"});
  EXPECT_EQ(RowNames(), "Welcome,Title,SaveQuestion,Cancel,");
  EXPECT_NE(Items(HeaderMenu(Native)).find("*Sort Descending;"), std::string::npos);
  Click(HeaderMenu(Native), {"Sort Ascending"});
  EXPECT_EQ(RowNames(), "Cancel,SaveQuestion,Title,Welcome,");
  // Another column's order replaces it.
  Click(HeaderMenu(ColOf(ckTranslation)), {"Sort Descending"});
  EXPECT_EQ(RowNames(), "Welcome,SaveQuestion,Title,Cancel,");
  EXPECT_NE(Items(HeaderMenu(Native)).find("*No Sorting;"), std::string::npos);
  Click(HeaderMenu(ColOf(ckTranslation)), {"No Sorting"});
  EXPECT_EQ(RowNames(), Natural);
  EXPECT_EQ(Document().GetUndoStack().GetCount(), 0) << "sorting changes no document";
}

TEST_F(ViewerGridTest, HideAndSelectAllWithUndo) {
  Open();
  ASSERT_EQ(Grid().GetColCount(), 3);
  Click(HeaderMenu(ColOf(ckTranslation)), {"Select All"});
  const TGridArea& Selected = Grid().GetSelection().GetBounds();
  EXPECT_EQ(Selected.Left, ColOf(ckTranslation));
  EXPECT_EQ(Selected.Right, ColOf(ckTranslation));
  EXPECT_EQ(Selected.Top, 0);
  EXPECT_EQ(Selected.Bottom, Grid().GetRowCount() - 1);

  Click(HeaderMenu(ColOf(ckContext)), {"Hide"});
  EXPECT_EQ(ColOf(ckContext), -1);
  EXPECT_EQ(UndoText(), "&Undo Column Hide");
  Undo();
  EXPECT_GE(ColOf(ckContext), 0);
  for (int C = 0; C < Grid().GetColCount(); ++C) EXPECT_NEAR(Grid().GetCol(C)->GetWidth(), EvenWidth(), 2);
  Redo();
  EXPECT_EQ(ColOf(ckContext), -1);
}

TEST_F(ViewerGridTest, TranslationCommandsOfTheColumnWithUndo) {
  // A fake xdg-open records what the run commands open instead of opening it.
  const std::filesystem::path Bin = Folder / "bin";
  std::filesystem::create_directories(Bin);
  const std::filesystem::path Opened = Folder / "opened.txt";
  WriteBytes(Bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> '" + Opened.string() + "'\n");
  std::filesystem::permissions(Bin / "xdg-open", std::filesystem::perms::owner_all);
  const std::string Path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (Bin.string() + ":" + Path).c_str(), 1);
  struct TRestorePath {
    std::string Path;
    ~TRestorePath() { setenv("PATH", Path.c_str(), 1); }
  } Restore{Path};

  Open();
  // Native: Run opens the target's own file.
  Click(HeaderMenu(ColOf(ckNative)), {"Run"});
  // Duplicates: the Java bundle's "cancel" has no German; the ini's "Cancel" is no duplicate of
  // it (other text), so the command fills nothing there and records nothing.
  const int Events = Document().GetUndoStack().GetCount();
  Click(HeaderMenu(ColOf(ckTranslation)), {"Translate", "Duplicates"});
  EXPECT_EQ(Document().GetUndoStack().GetCount(), Events);
  // Build writes the German copy of the ini file beside it.
  Click(HeaderMenu(ColOf(ckTranslation)), {"Build"});
  bool Built = false;
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder / "examples"))
    if (Entry.is_regular_file() && Entry.path() != Folder / "examples" / "app.ini")
      Built = Built || ReadBytes(Entry.path()).find("Abbrechen") != std::string::npos;
  EXPECT_TRUE(Built);
  // A build starts a new undo history: what it holds now is at most its own duplicates run.
  const TUndoStack& Stack = Document().GetUndoStack();
  ASSERT_LE(Stack.GetCount(), 1) << "a build starts a new undo history";
  if (Stack.GetCount() == 1) {
    EXPECT_EQ(WideToUtf8(Stack.GetEvent(0)->GetCaption()), "Translate Duplicates");
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : WideToUtf8(Errors[0]));
  const std::string Runs = ReadBytes(Opened);
  EXPECT_NE(Runs.find("app.ini"), std::string::npos) << Runs;

  // Import: a text file of native and translation pairs fills the selected language's empty
  // translations of those natives.
  Document().SelectNode(Document().GetNode(1));
  WriteBytes(Folder / "de.txt", "Hello!\tHallo!\nSame\tGleich\n");
  Grid().AskImportFileName = [&] { return Folder / "de.txt"; };
  EXPECT_EQ(Translation(u"greeting"), "~");
  Click(HeaderMenu(ColOf(ckTranslation)), {"Import..."});
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : WideToUtf8(Errors[0]));
  EXPECT_EQ(Translation(u"greeting"), "Hallo!");
  EXPECT_EQ(Translation(u"same"), "Gleich");
  EXPECT_EQ(Translation(u"greeting", 1), "~") << "only the selected language";
  EXPECT_EQ(UndoText(), "&Undo Import");
  Undo();
  EXPECT_EQ(Translation(u"greeting"), "~");
  Redo();
  EXPECT_EQ(Translation(u"greeting"), "Hallo!");
  // A file of no import kind says which files can be imported.
  WriteBytes(Folder / "notes.doc", "x");
  Grid().AskImportFileName = [&] { return Folder / "notes.doc"; };
  Click(HeaderMenu(ColOf(ckTranslation)), {"Import..."});
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(WideToUtf8(Errors[0]).find("is no file to import"), std::string::npos);
}

TEST_F(ViewerGridTest, DuplicatesOfTheColumnWithUndo) {
  Open();
  // Two rows with one native text: the translated one gives the other its translation.
  TRow* Welcome = RowNamed(u"Welcome");
  TRow* Title = RowNamed(u"Title");
  ASSERT_TRUE(Welcome && Title);
  Title->GetNative()->SetText(Welcome->GetNative()->GetText());
  Title->GetTranslation(0)->GetValue()->SetToNull();
  Click(HeaderMenu(ColOf(ckTranslation)), {"Translate", "Duplicates"});
  EXPECT_EQ(Translation(u"Title"), Translation(u"Welcome"));
  EXPECT_EQ(UndoText(), "&Undo Translate Duplicates");
  Undo();
  EXPECT_EQ(Translation(u"Title"), "~");
}

// ---- row index --------------------------------------------------------------------------------

TEST_F(ViewerGridTest, RowMenuCommandsActOnTheSelectedRowsWithUndo) {
  Open();
  TRow* Cancel = RowNamed(u"Cancel");
  TRow* Save = RowNamed(u"SaveQuestion");
  TRow* Title = RowNamed(u"Title");
  // A right click on the index cell of a row outside the selection selects that row.
  const QPoint Index(Grid().ClientRect().left() + Grid().IndexColWidth / 2,
                     Grid().ClientRect().top() + Grid().GetRowTop(1) + 3);
  QTest::mouseClick(&Grid(), Qt::RightButton, Qt::NoModifier, Index);
  ASSERT_NE(Grid().ContextMenu(), nullptr);
  EXPECT_EQ(Grid().GetCurrentRowIndex(), 1);
  EXPECT_EQ(Items(*Grid().ContextMenu()),
            "-Row Comment...;Do not Translate;-Max Characters...;-Max Pixels...;Message String;"
            "Message String>*Automatic;Message String>Yes;Message String>No;Clear New Status;Row Status;"
            "Row Status>*New;Row Status>-Unused;Row Status>In use;Row Status>Changed;Clear;"
            "Exclude Context \"app.ini.Dialogs.SaveQuestion\";Exclude Native \"Do you want to save the change...\";"
            "Select All;");
  Grid().ContextMenu()->close();

  // Rows 0 and 1 whole.
  Grid().GetSelection().SetArea(0, 0, Grid().GetColCount() - 1, 1);
  struct TCase {
    const char* Name;
    std::initializer_list<const char*> Path;
    std::function<bool(TRow&)> Changed;
    const char* Caption;
  };
  const TCase Cases[] = {
      {"DoNotTranslate", {"Do not Translate"}, [](TRow& R) { return !R.GetEnabled(); }, "Do not Translate"},
      {"MessageStringYes", {"Message String", "Yes"}, [](TRow& R) { return R.GetMessageString() == msYes; },
       "Message String"},
      {"ClearNewStatus", {"Clear New Status"}, [](TRow& R) { return R.GetStatus() == rsInUse; }, "Clear New Status"},
      {"RowStatusChanged", {"Row Status", "Changed"}, [](TRow& R) { return R.GetStatus() == rsChanged; },
       "Row Status"},
      {"Clear", {"Clear"}, [](TRow& R) { return R.GetTranslation(0)->IsEmpty(); }, "Clear"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Click(RowMenu(0), Case.Path);
    EXPECT_TRUE(Case.Changed(*Cancel));
    EXPECT_TRUE(Case.Changed(*Save));
    EXPECT_FALSE(Case.Changed(*Title)) << "outside the selection";
    EXPECT_EQ(UndoText(), std::string("&Undo ") + Case.Caption);
    Undo();
    EXPECT_FALSE(Case.Changed(*Cancel));
    EXPECT_FALSE(Case.Changed(*Save));
    Redo();
    EXPECT_TRUE(Case.Changed(*Cancel));
    Undo();
  }
  EXPECT_EQ(Translation(u"Cancel"), "Abbrechen");
  EXPECT_EQ(Translation(u"Cancel", 1), "Peruuta");
  EXPECT_EQ(Cancel->GetStatus(), rsNew);
  // "Do not Translate" from a disabled row enables every selected row.
  Cancel->SetEnabled(false);
  Click(RowMenu(0), {"Do not Translate"});
  EXPECT_TRUE(Cancel->GetEnabled());
  EXPECT_TRUE(Save->GetEnabled());
  // Clear asks first; No leaves the rows.
  Answers.Answer = false;
  Answers.Questions.clear();
  Click(RowMenu(0), {"Clear"});
  ASSERT_EQ(Answers.Questions.size(), 1u);
  EXPECT_EQ(WideToUtf8(Answers.Questions[0]), "Are you sure that you want to clear selected rows?");
  EXPECT_EQ(Translation(u"Cancel"), "Abbrechen");
  Answers.Answer = true;
  // Exclusions: the contexts of both rows, one undo step.
  const size_t Excluded = Document().GetExcludedContexts().size();
  QAction* Exclude = FindStart(RowMenu(0), "Exclude Contexts");
  ASSERT_NE(Exclude, nullptr);
  Exclude->trigger();
  EXPECT_EQ(Document().GetExcludedContexts().size(), Excluded + 2);
  Undo();
  EXPECT_EQ(Document().GetExcludedContexts().size(), Excluded);
  // Select All: the row under the pointer, whole.
  Click(RowMenu(2), {"Select All"});
  const TGridArea& Selected = Grid().GetSelection().GetBounds();
  EXPECT_EQ(Selected.Top, 2);
  EXPECT_EQ(Selected.Bottom, 2);
  EXPECT_EQ(Selected.Left, 0);
  EXPECT_EQ(Selected.Right, Grid().GetColCount() - 1);
}

// Clear takes the comments and values over instead of copying them: undo gives back exactly what
// each row and translation held, redo empties them again.
TEST_F(ViewerGridTest, RowClearUndoAndRedoGiveBackCommentsValuesAndStatuses) {
  Open();
  TRow* Cancel = RowNamed(u"Cancel");
  TRow* Save = RowNamed(u"SaveQuestion");
  Cancel->SetComment(u"Button");
  Cancel->SetStatus(rsChanged);
  Cancel->CreateOldNative()->SetText(u"Cancel it");
  TTranslation* German = Cancel->GetTranslation(0);
  German->SetFields(u"Checked", 70, false, tsQAed, false);
  // A text set empty is no null value.
  Save->GetTranslation(0)->GetValue()->SetText(u"");
  ASSERT_FALSE(Save->GetTranslation(0)->GetValue()->IsNull());
  const auto Held = [&] {
    return WideToUtf8(Cancel->GetComment()) + "|" + WideToUtf8(German->GetComment()) + "|" +
           std::to_string(German->GetPercent()) + "|" + std::to_string(German->GetStatus()) + "|" +
           std::to_string(Cancel->GetStatus()) + "|" +
           (Cancel->GetOldNative() ? WideToUtf8(Cancel->GetOldNative()->GetText()) : "-") + "|" +
           Translation(u"Cancel") + "|" + Translation(u"Cancel", 1) + "|" + Translation(u"SaveQuestion");
  };
  const std::string Before = Held();
  EXPECT_EQ(Before, "Button|Checked|70|4|3|Cancel it|Abbrechen|Peruuta|");
  const std::string Cleared = "||100|0|0|-|~|~|~";
  Grid().GetSelection().SetArea(0, 0, Grid().GetColCount() - 1, 1);
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round);
    if (Round == 0) Click(RowMenu(0), {"Clear"});
    else Redo();
    EXPECT_EQ(Held(), Cleared);
    EXPECT_EQ(UndoText(), "&Undo Clear");
    Undo();
    EXPECT_EQ(Held(), Before);
  }
}

TEST_F(ViewerGridTest, AnExchangedProjectOffersOnlyTheRowItemsThatDoNotChangeIt) {
  std::string Text = ReadBytes(Folder / "examples" / "sample.qpr");
  Text.replace(Text.find("version=\"6.2.21\""), 16, "version=\"6.2.21\" exchanged=\"1\"");
  WriteBytes(Folder / "examples" / "exchanged.qpr", Text);
  Open("exchanged.qpr");
  EXPECT_EQ(Items(RowMenu(0)),
            "-Do not Translate;-Message String;Message String>-*Automatic;Message String>-Yes;Message String>-No;"
            "Select All;");
}

// ---- the view menu's dialogs ------------------------------------------------------------------

TEST_F(ViewerGridTest, LanguagesDialogShowsAndEditsEveryLanguage) {
  Open();
  // The one translation column takes its share of the grid, not a sliver.
  ASSERT_EQ(Grid().GetColCount(), 3);
  EXPECT_NEAR(Grid().GetCol(ColOf(ckTranslation))->GetWidth(), EvenWidth(), 2);
  // Through the view menu: the dialog answered as a user would.
  QTimer::singleShot(0, [] {
    auto* Dialog = dynamic_cast<TGridLanguagesDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(Dialog, nullptr);
    Dialog->Languages().item(1)->setCheckState(Qt::Checked);
    Dialog->Current().setCurrentIndex(1);
    Dialog->accept();
  });
  Grid().SetCurrentRow(0);
  Grid().SetCurrentCol(ColOf(ckNative));
  const QPoint Cell(Grid().ColScreenLeft(*Grid().GetCol(ColOf(ckNative))) + 5, Grid().GetRowTop(0) + 3);
  QMenu* Menu = Grid().BuildContextMenu(Cell);
  Click(*Menu, {"Languages..."});
  ASSERT_EQ(Grid().GetColCount(), 4);
  EXPECT_EQ(Document().GetSelectedLanguageIndex(), 1);
  for (int C = 0; C < 4; ++C) EXPECT_NEAR(Grid().GetCol(C)->GetWidth(), EvenWidth(), 2);
  EXPECT_EQ(UndoText(), "&Undo Select \"Finnish\"");
  // The Finnish cell of Cancel edited by typing.
  const int Finnish = ColNamed("Finnish");
  ASSERT_GE(Finnish, 0);
  Grid().SetCurrentRow(GridRowOf(u"Cancel"));
  Grid().SetCurrentCol(Finnish);
  Grid().setFocus();
  QTest::keyClicks(&Grid(), "Peru");
  ASSERT_TRUE(Grid().IsEditing());
  QTest::keyClick(&Grid().GetCellEdit(), Qt::Key_Return);
  EXPECT_EQ(Translation(u"Cancel", 1), "Peru");
  EXPECT_EQ(Translation(u"Cancel", 0), "Abbrechen");
  // Clicking the German column's cell makes German the language edited again.
  Grid().SetCurrentCol(ColNamed("German"));
  EXPECT_EQ(Document().GetSelectedLanguageIndex(), 0);
  // Hiding Finnish again through the dialog.
  TGridLanguagesDialog Dialog(Grid());
  Dialog.Languages().item(1)->setCheckState(Qt::Unchecked);
  Dialog.Apply();
  EXPECT_EQ(Grid().GetColCount(), 3);
  EXPECT_EQ(Document().GetSelectedLanguageIndex(), 0);
}

// Three languages in an order that is not the alphabet's: Hebrew, German, Arabic. German's
// translation of OPEN lacks the native's period, that of SAVE a best guess (an 80% match), CLOSE has
// none.
constexpr char ThreeLanguages[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="he_IL"/>
  <lang id="de"/>
  <lang id="ar_SA"/>
  <target name="strings.txt" class="TKeyTarget" status="0" filename="strings.txt">
    <row name="OPEN" status="0">
      <native>Open the file.</native>
      <lang id="de" status="3">Datei öffnen</lang>
    </row>
    <row name="SAVE" status="0">
      <native>Save</native>
      <lang id="de" status="1" percent="80">Speichern</lang>
    </row>
    <row name="CLOSE" status="0">Close</row>
  </target>
</document>
)";

class ThreeLanguagesTest : public ViewerGridTest {
 protected:
  // The project open with German edited, its column the only one shown.
  void SetUp() override {
    ViewerGridTest::SetUp();
    WriteBytes(Folder / "three.qpr", ThreeLanguages);
    ASSERT_TRUE(Viewer->OpenProject(Folder / "three.qpr"));
    Document().SelectLanguage(1);
    ASSERT_EQ(Document().GetSelectedLanguageId(), "de");
  }
  // The translation columns shown, by language, the current one starred.
  std::string Columns() {
    std::string Ids;
    for (int C = 0; C < Grid().GetColCount(); ++C)
      if (const auto* Col = dynamic_cast<const TTranslationCol*>(Grid().GetCol(C)))
        Ids += Col->GetLanguage()->GetId() + (C == Grid().GetCurrentColIndex() ? "*" : "") + ",";
    return Ids;
  }
};

TEST_F(ThreeLanguagesTest, LanguagesDialogKeepsTheEditedLanguageAndTheCaptionOrder) {
  EXPECT_EQ(Columns(), "de*,");
  // Languages... from the cell menu: Hebrew and Arabic ticked, German kept as the one edited.
  QTimer::singleShot(0, [] {
    auto* Dialog = dynamic_cast<TGridLanguagesDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(Dialog, nullptr);
    EXPECT_EQ(Dialog->Current().currentIndex(), 1);
    for (int I : {0, 2}) Dialog->Languages().item(I)->setCheckState(Qt::Checked);
    Dialog->accept();
  });
  Grid().SetCurrentRow(0);
  const QPoint Cell(Grid().ColScreenLeft(*Grid().GetCol(ColOf(ckNative))) + 5, Grid().GetRowTop(0) + 3);
  Click(*Grid().BuildContextMenu(Cell), {"Languages..."});
  EXPECT_EQ(Document().GetSelectedLanguageId(), "de");
  EXPECT_EQ(Columns(), "ar_SA,de*,he_IL,") << "by caption, German current";
  // Hidden and shown again, a column goes back to its place.
  Grid().HideColumn(*Grid().GetCol(ColOf(ckTranslation)));
  EXPECT_EQ(Columns(), "de*,he_IL,");
  Undo();
  EXPECT_EQ(Columns(), "ar_SA,de*,he_IL,");
}

TEST_F(ThreeLanguagesTest, AValidationResultClickedLandsInTheValidatedLanguagesColumn) {
  for (int I : {0, 2}) dynamic_cast<TTranslationCol*>(Document().GetLanguage(I)->GetColumn())->SetVisible(true);
  ASSERT_EQ(Columns(), "ar_SA,de*,he_IL,");
  TValidateView& Results = *Viewer->GetView()->GetPage()->GetValidateView();
  emit Viewer->GetProjectMenu()->aboutToShow();
  for (QAction* Action : Viewer->GetProjectMenu()->actions())
    if (Action->text() == "Validate") Action->trigger();
  QApplication::processEvents();
  const int Found = Results.GetItemCount();
  ASSERT_GT(Found, 0);
  Grid().SetCurrentRow(1);
  Grid().SetCurrentCol(ColOf(ckNative));
  Results.SetItemIndex(-1);
  const QPoint At(Results.ClientRect().left() + Results.GetMessageX() + 2,
                  Results.ClientRect().top() + Results.MarginY + 2);
  QTest::mouseClick(&Results, Qt::LeftButton, Qt::NoModifier, At);
  EXPECT_EQ(Document().GetSelectedLanguageId(), "de");
  EXPECT_EQ(Columns(), "ar_SA,de*,he_IL,");
  ASSERT_EQ(Results.GetItemCount(), Found) << "the list stays";
  ASSERT_NE(Grid().GetCurrentGridRow(), nullptr);
  EXPECT_EQ(Grid().GetCurrentGridRow()->GetRow(), Results.GetResult(0)->GetRow());
}

// Typing into a cell and undoing it through the Edit menu gives back the translation exactly: a
// translation there was none of is none again (not an empty one marked translated), a best guess
// is a best guess again; redo gives back the typed one.
TEST_F(ThreeLanguagesTest, UndoOfTypingGivesBackTheTranslationAsItWas) {
  const struct {
    const char16_t* Row;
    const char* Typed;
    bool NullBefore;
    TTranslationStatus StatusBefore;
    int PercentBefore;
  } Cases[] = {
      {u"CLOSE", "Schließen", true, tsNotReady, 100},
      {u"SAVE", "Sichern", false, tsBestGuess, 80},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(WideToUtf8(Case.Row));
    TTranslation& German = *RowNamed(Case.Row)->GetTranslation(1);
    const std::string Before = Translation(Case.Row, 1);
    Grid().SetCurrentRow(GridRowOf(Case.Row));
    Grid().SetCurrentCol(ColOf(ckTranslation));
    Grid().setFocus();
    QTest::keyClicks(&Grid(), QString::fromUtf8(Case.Typed));
    QTest::keyClick(&Grid().GetCellEdit(), Qt::Key_Return);
    ASSERT_EQ(Translation(Case.Row, 1), Case.Typed);
    const TTranslationStatus Typed = German.GetStatus();
    EXPECT_EQ(Typed, tsTranslated);

    Undo();
    EXPECT_EQ(Translation(Case.Row, 1), Before);
    EXPECT_EQ(German.GetValue()->IsNull(), Case.NullBefore);
    EXPECT_EQ(German.GetStatus(), Case.StatusBefore);
    EXPECT_EQ(German.GetPercent(), Case.PercentBefore);
    Redo();
    EXPECT_EQ(Translation(Case.Row, 1), Case.Typed);
    EXPECT_EQ(German.GetStatus(), Typed);
    Undo();
  }
  // Saved: no empty German translation of CLOSE, SAVE's best guess.
  ASSERT_TRUE(Viewer->SaveProject());
  const std::string Saved = ReadBytes(Folder / "three.qpr");
  EXPECT_NE(Saved.find("<row name=\"CLOSE\" status=\"0\">Close</row>"), std::string::npos) << Saved;
  EXPECT_NE(Saved.find("<lang id=\"de\" percent=\"80\" status=\"1\">Speichern</lang>"), std::string::npos) << Saved;
}

// ---- printing ---------------------------------------------------------------------------------

TEST_F(ViewerGridTest, PrintsTheGridToPdfFromTheFileMenu) {
  Open();
  if (!test::HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  Viewer->PdfAnswer = Folder / "grid.pdf";
  QAction* Print = nullptr;
  emit Viewer->GetFileMenu()->aboutToShow();
  for (QAction* Action : Viewer->GetFileMenu()->actions())
    if (Action->text() == "Print to P&DF...") Print = Action;
  ASSERT_NE(Print, nullptr);
  ASSERT_TRUE(Print->isEnabled());
  Print->trigger();
  EXPECT_TRUE(Viewer->Errors.empty());
  const std::string Text = test::PdfText(Folder / "grid.pdf");
  for (const char* Expected : {"Target: app.ini", "Context", "Native", "German", "Cancel", "Abbrechen",
                               "Welcome to the sample!", "Page: 1"})
    EXPECT_NE(Text.find(Expected), std::string::npos) << Expected << "\n" << Text;
  // The title holds the project's path, cut where the page ends (the temporary folder's path may
  // be long).
  const std::string Title = "Project: " + (Folder / "examples" / "sample.qpr").string();
  const size_t At = Text.find("Project: ");
  ASSERT_NE(At, std::string::npos) << Text;
  const std::string Printed = Text.substr(At, Text.find('\n', At) - At);
  EXPECT_GT(Printed.size(), std::string("Project: /").size()) << Text;
  EXPECT_EQ(Title.substr(0, Printed.size()), Printed) << Text;
}

// ---- the translation memory -------------------------------------------------------------------

TEST_F(ViewerGridTest, TranslationMemorySetUpFromTheMenuOrTheOptionsFile) {
  // No memory: both menus say how to set one up.
  std::error_code Ignored;
  std::filesystem::remove(UserOptionsFileName(), Ignored);
  CreateOptions(ProgramFolder());
  Open();
  TNode* Java = Document().GetNode(1);
  Document().SelectNode(Java);
  ASSERT_GE(GridRowOf(u"greeting"), 0);
  Click(HeaderMenu(ColOf(ckTranslation)), {"Translate", "Using Translation Memory"});
  ASSERT_EQ(Errors.size(), 1u);
  const std::string Message = WideToUtf8(Errors[0]);
  EXPECT_NE(Message.find("No translation memory is set up."), std::string::npos);
  EXPECT_NE(Message.find("<tms>"), std::string::npos);
  EXPECT_NE(Message.find(UserOptionsFileName().string()), std::string::npos);
  EXPECT_NE(Message.find("Import TMX into Memory"), std::string::npos);
  Viewer->TranslateFromMemoryCommand();
  ASSERT_EQ(Viewer->Errors.size(), 1u);
  EXPECT_EQ(WideToUtf8(Viewer->Errors[0]), Message);

  // Set up by importing a TMX file from the project menu.
  Viewer->TmxAnswer = WritePairsTmx();
  emit Viewer->GetProjectMenu()->aboutToShow();
  QAction* Import = nullptr;
  for (QAction* Action : Viewer->GetProjectMenu()->actions())
    if (Action->text() == "Import TMX into Memory...") Import = Action;
  ASSERT_NE(Import, nullptr);
  Import->trigger();
  ASSERT_EQ(Viewer->Errors.size(), 1u) << WideToUtf8(Viewer->Errors.back());
  EXPECT_NE(ReadBytes(UserOptionsFileName()).find("<tms"), std::string::npos) << "kept for the next start";

  // The column's menu translates from it; one undo step takes the run back.
  Click(HeaderMenu(ColOf(ckTranslation)), {"Translate", "Using Translation Memory"});
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Translation(u"greeting"), "Hallo!");
  EXPECT_EQ(Translation(u"ok"), "OK-Schaltfläche");
  EXPECT_EQ(UndoText(), "&Undo Translate Using Translation Memory");
  Undo();
  EXPECT_EQ(Translation(u"greeting"), "~");

  // A memory named in the options file works from the project menu too.
  CreateOptions(ProgramFolder());
  ASSERT_EQ(GetTranslationMemories(*GlobalOptions())->GetCount(), 1);
  EXPECT_EQ(Viewer->TranslateFromMemoryCommand(), 2);
  EXPECT_EQ(Translation(u"ok"), "OK-Schaltfläche");

  std::filesystem::remove(UserOptionsFileName(), Ignored);
  CreateOptions(ProgramFolder());
}

// An import after one that stopped half-way adds only the pairs still missing: the log counts
// the pairs added, and those the memory held already apart.
TEST_F(ViewerGridTest, TheMemoryImportCountsThePairsAddedAndThoseHeldAlreadyApart) {
  std::error_code Ignored;
  std::filesystem::remove(UserOptionsFileName(), Ignored);
  CreateOptions(ProgramFolder());
  Open();
  // Texts of this test alone: the memory file lives as long as the test program.
  const auto WriteTmx = [&](const char* Name, int Pairs) {
    std::string Units;
    for (int I = 1; I <= Pairs; ++I)
      Units += "<tu><tuv xml:lang=\"en\"><seg>Resumed import " + std::to_string(I) +
               "</seg></tuv><tuv xml:lang=\"de\"><seg>Fortgesetzter Import " + std::to_string(I) + "</seg></tuv></tu>\n";
    WriteBytes(Folder / Name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header "
                              "creationtool=\"test\" creationtoolversion=\"1\" datatype=\"plaintext\" "
                              "segtype=\"sentence\" adminlang=\"en\" srclang=\"en\" o-tmf=\"test\"/><body>\n" +
                                  Units + "</body></tmx>\n");
    return Folder / Name;
  };
  const auto Import = [&](const std::filesystem::path& File) {
    Viewer->TmxAnswer = File;
    emit Viewer->GetProjectMenu()->aboutToShow();
    for (QAction* Action : Viewer->GetProjectMenu()->actions())
      if (Action->text() == "Import TMX into Memory...") Action->trigger();
    // The import's line in the log of the task the program runs under: the last that counts pairs.
    const TQlWideStringList& Log = GlobalTask()->Log();
    for (int I = Log.Count() - 1; I >= 0; --I)
      if (const std::string Line = WideToUtf8(Log.GetString(I)); Line.find(" pairs of ") != std::string::npos)
        return Line;
    return std::string();
  };
  const std::string Memory = WideToUtf8(GetTranslationMemories(*GlobalOptions())->GetCount() > 0
                                            ? GetTranslationMemories(*GlobalOptions())->GetItem(0)->Name
                                            : WideString(u"Embedded"));
  const std::filesystem::path Half = WriteTmx("half.tmx", 3), Whole = WriteTmx("whole.tmx", 5);
  EXPECT_EQ(Import(Half), "3 pairs of \"" + Half.string() + "\" added to the translation memory \"" + Memory +
                              "\"; 0 were in it already");
  EXPECT_EQ(Import(Whole), "2 pairs of \"" + Whole.string() + "\" added to the translation memory \"" + Memory +
                               "\"; 3 were in it already");
  EXPECT_EQ(Import(Whole), "0 pairs of \"" + Whole.string() + "\" added to the translation memory \"" + Memory +
                               "\"; 5 were in it already");
  EXPECT_TRUE(Viewer->Errors.empty());
  std::filesystem::remove(UserOptionsFileName(), Ignored);
  CreateOptions(ProgramFolder());
}

// A memory on a folder of Paradox tables, named in the options file, is made by the viewer's
// Import TMX into Memory, translates from then on and keeps its pairs for the next start. Each
// failure to open it says what is wrong and where, and the next command tries it again: a folder
// that cannot be made, then a memory that does not exist yet, both work once the cause is gone.
TEST_F(ViewerGridTest, AMemoryOnParadoxTablesIsMadeFromTheViewerAndKeepsItsPairs) {
  const std::filesystem::path Tables = Folder / "memory" / "tm";
  std::filesystem::create_directories(Tables.parent_path());
  WriteBytes(Tables, "a file where the memory's folder belongs");
  std::filesystem::create_directories(UserOptionsFileName().parent_path());
  WriteBytes(UserOptionsFileName(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<options><tms><item name=\"Tables\">"
                                    "<database type=\"Paradox\" name=\"" + Tables.string() +
                                    "\"/></item></tms></options>\n");
  CreateOptions(ProgramFolder());
  ASSERT_EQ(GetTranslationMemories(*GlobalOptions())->GetCount(), 1);
  Open();
  Document().SelectNode(Document().GetNode(1));
  const auto ImportPairs = [&] {
    Viewer->TmxAnswer = WritePairsTmx();
    emit Viewer->GetProjectMenu()->aboutToShow();
    for (QAction* Action : Viewer->GetProjectMenu()->actions())
      if (Action->text() == "Import TMX into Memory...") Action->trigger();
  };
  const auto LastError = [&] { return Viewer->Errors.empty() ? std::string() : WideToUtf8(Viewer->Errors.back()); };

  // The folder cannot be made: translating and importing both name it.
  EXPECT_EQ(Viewer->TranslateFromMemoryCommand(), 0);
  EXPECT_NE(LastError().find("'" + Tables.string() + "'"), std::string::npos) << LastError();
  EXPECT_EQ(LastError().find("No translation memory is set up"), std::string::npos) << LastError();
  ImportPairs();
  ASSERT_EQ(Viewer->Errors.size(), 2u);
  EXPECT_EQ(LastError().rfind("The translation memory's folder '" + Tables.string() + "' could not be made: ", 0), 0u)
      << LastError();

  // The folder is there, the memory not yet: translating says how to make it.
  std::filesystem::remove(Tables);
  std::filesystem::create_directory(Tables);
  EXPECT_EQ(Viewer->TranslateFromMemoryCommand(), 0);
  ASSERT_EQ(Viewer->Errors.size(), 3u);
  EXPECT_EQ(LastError(), "The translation memory \"Tables\" does not exist yet in '" + Tables.string() +
                             "'.\n\nProject > Import TMX into Memory... makes it there and fills it from a TMX file.");

  // Made meanwhile by another program on that folder: the next command opens it, empty.
  {
    auto Other = QlCreate<TTranslationMemory>();
    Other->Name = u"Other";
    Other->Options = 0;
    Other->GetDatabase().CreateConnection(dtParadox, {}, Utf8ToWide(Tables.string()), {}, {}, {}, {}, false);
    Other->Open(true);
    ASSERT_TRUE(Other->IsOpen());
  }
  EXPECT_EQ(Viewer->TranslateFromMemoryCommand(), 0);
  EXPECT_EQ(Viewer->Errors.size(), 3u) << LastError();
  EXPECT_TRUE(GetTranslationMemories(*GlobalOptions())->GetActiveMemory()->IsOpen());

  // The import fills it, and the next command translates from it.
  ImportPairs();
  ASSERT_EQ(Viewer->Errors.size(), 3u) << LastError();
  EXPECT_TRUE(GetTranslationMemories(*GlobalOptions())->GetActiveMemory()->IsOpen());
  EXPECT_EQ(GetTranslationMemories(*GlobalOptions())->GetActiveMemory()->GetDatabase().GetDatabaseType(), dtParadox);
  bool Information = false;
  for (const auto& Entry : std::filesystem::directory_iterator(Tables)) {
    std::string Name = Entry.path().filename().string();
    std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char C) { return std::toupper(C); });
    Information = Information || Name == "QLINFORMATION.DB";
  }
  EXPECT_TRUE(Information) << "the memory's tables are Paradox tables in its folder";
  EXPECT_EQ(Viewer->TranslateFromMemoryCommand(), 2);
  EXPECT_EQ(Translation(u"greeting"), "Hallo!");
  EXPECT_EQ(Translation(u"ok"), "OK-Schaltfläche");

  // Started again on the same options: the pairs are still there.
  CreateOptions(ProgramFolder());
  Open();
  Document().SelectNode(Document().GetNode(1));
  ASSERT_EQ(Translation(u"greeting"), "~");
  EXPECT_EQ(Viewer->TranslateFromMemoryCommand(), 2);
  EXPECT_EQ(Translation(u"greeting"), "Hallo!");
  EXPECT_EQ(Viewer->Errors.size(), 3u) << LastError();

  std::error_code Ignored;
  std::filesystem::remove(UserOptionsFileName(), Ignored);
  CreateOptions(ProgramFolder());
}

// With the embedded memory first and a memory on Paradox tables named as the default, translating
// before that memory exists lets the first stand in; the next commands try the named one again: a
// save says that it does not open, an import makes and fills it, and translating takes its pairs.
TEST_F(ViewerGridTest, TheMemoryTheOptionsNameIsTriedAgainAfterTheFirstStoodInForIt) {
  const std::filesystem::path Tables = Folder / "named" / "tm";
  std::filesystem::create_directories(UserOptionsFileName().parent_path());
  WriteBytes(UserOptionsFileName(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<options><tms default=\"1\" "
                                    "savemode=\"taAutomatic\">"
                                    "<item name=\"Embedded\"/><item name=\"Tables\"><database type=\"Paradox\" "
                                    "name=\"" + Tables.string() + "\"/></item></tms></options>\n");
  CreateOptions(ProgramFolder());
  TTranslationMemories& Memories = *GetTranslationMemories(*GlobalOptions());
  ASSERT_EQ(Memories.GetCount(), 2);
  Open();
  Document().SelectNode(Document().GetNode(1));

  Viewer->TranslateFromMemoryCommand();
  EXPECT_FALSE(Memories.GetItem(1)->IsOpen());
  GlobalTask()->ClearLog();
  // Under a name of its own: the stand-in may have translated the project.
  ASSERT_TRUE(Viewer->SaveProjectAs(Folder / "examples" / "stood-in.qpr"));
  std::string Log;
  for (int I = 0; I < GlobalTask()->Log().Count(); ++I) Log += WideToUtf8(GlobalTask()->Log().GetString(I)) + "\n";
  EXPECT_NE(Log.find("'" + Tables.string() + "'"), std::string::npos) << Log;

  Viewer->TmxAnswer = WritePairsTmx();
  emit Viewer->GetProjectMenu()->aboutToShow();
  for (QAction* Action : Viewer->GetProjectMenu()->actions())
    if (Action->text() == "Import TMX into Memory...") Action->trigger();
  EXPECT_TRUE(Viewer->Errors.empty()) << WideToUtf8(Viewer->Errors.back());
  ASSERT_EQ(Memories.GetActiveMemory(), Memories.GetItem(1));
  ASSERT_TRUE(Memories.GetItem(1)->IsOpen());
  bool Information = false;
  for (const auto& Entry : std::filesystem::directory_iterator(Tables)) {
    std::string Name = Entry.path().filename().string();
    std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char C) { return std::toupper(C); });
    Information = Information || Name == "QLINFORMATION.DB";
  }
  EXPECT_TRUE(Information) << "the import made the named memory's tables";
  // The project afresh.
  Memories.GetItem(1)->Close();
  Open();
  Document().SelectNode(Document().GetNode(1));
  ASSERT_EQ(Translation(u"greeting"), "~");
  EXPECT_EQ(Viewer->TranslateFromMemoryCommand(), 2);
  EXPECT_EQ(Memories.GetActiveMemory(), Memories.GetItem(1));
  EXPECT_EQ(Translation(u"greeting"), "Hallo!");

  std::error_code Ignored;
  std::filesystem::remove(UserOptionsFileName(), Ignored);
  CreateOptions(ProgramFolder());
}

// A project saved with "savemode" automatic puts its translations into a memory on Paradox tables;
// while that memory cannot be opened the project is saved all the same and the log says why (the
// folder's own failure, then that the memory does not exist yet), and the next save tries again.
TEST_F(ViewerGridTest, SavingIntoAMemoryThatDoesNotOpenLogsWhyAndTheNextSaveTriesAgain) {
  const std::filesystem::path Tables = Folder / "saved" / "tm";
  std::filesystem::create_directories(Tables.parent_path());
  WriteBytes(Tables, "a file where the memory's folder belongs");
  std::filesystem::create_directories(UserOptionsFileName().parent_path());
  WriteBytes(UserOptionsFileName(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<options><tms savemode=\"taAutomatic\" "
                                    "savestatus=\"tsUntranslated\"><item name=\"Tables\"><database type=\"Paradox\" "
                                    "name=\"" + Tables.string() + "\"/></item></tms></options>\n");
  CreateOptions(ProgramFolder());
  Open();
  Document().SelectNode(Document().GetNode(1));
  TTask& Task = *GlobalTask();
  const auto Save = [&] {
    Task.ClearLog();
    EXPECT_TRUE(Viewer->SaveProject()) << "the project is saved whatever the memory does";
    std::string Text;
    for (int I = 0; I < Task.Log().Count(); ++I) Text += WideToUtf8(Task.Log().GetString(I)) + "\n";
    return Text;
  };
  const std::string Saved = "translations saved to translation memory";

  std::string Log = Save();
  EXPECT_NE(Log.find("'" + Tables.string() + "'"), std::string::npos) << Log;
  EXPECT_EQ(Log.find(Saved), std::string::npos) << Log;

  std::filesystem::remove(Tables);
  std::filesystem::create_directory(Tables);
  Log = Save();
  EXPECT_NE(Log.find("The translation memory \"Tables\" does not exist yet in '" + Tables.string() + "'"),
            std::string::npos)
      << Log;

  Viewer->TmxAnswer = WritePairsTmx();
  emit Viewer->GetProjectMenu()->aboutToShow();
  for (QAction* Action : Viewer->GetProjectMenu()->actions())
    if (Action->text() == "Import TMX into Memory...") Action->trigger();
  ASSERT_TRUE(GetTranslationMemories(*GlobalOptions())->GetActiveMemory()->IsOpen());
  GetTranslationMemories(*GlobalOptions())->GetActiveMemory()->Close();
  Log = Save();
  EXPECT_NE(Log.find(Saved), std::string::npos) << Log;
  EXPECT_EQ(Log.find("'" + Tables.string() + "'"), std::string::npos) << Log;
  EXPECT_TRUE(Viewer->Errors.empty()) << WideToUtf8(Viewer->Errors.back());

  std::error_code Ignored;
  std::filesystem::remove(UserOptionsFileName(), Ignored);
  CreateOptions(ProgramFolder());
}

// A memory that overwrites only when asked asks, in a message box, for each translation it would
// replace: No to All leaves this and every further one alone; Yes replaces them one by one.
TEST_F(ViewerGridTest, AMemoryThatAsksBeforeOverwritingAsksInAMessageBox) {
  std::error_code Ignored;
  std::filesystem::remove(UserOptionsFileName(), Ignored);
  CreateOptions(ProgramFolder());
  Open();
  Document().SelectNode(Document().GetNode(1));
  ASSERT_EQ(ImportIntoActiveMemory(WritePairsTmx()), 2);
  GetTranslationMemories(*GlobalOptions())->Overwrite = toPrompt;
  for (const char16_t* Name : {u"greeting", u"ok"}) {
    TTranslation& Old = *RowNamed(Name)->GetTranslation(0);
    if (!Old.GetValue()) Old.CreateValue();
    Old.GetValue()->SetText(u"Alt");
  }
  // Every message box the run brings up is answered in turn and its text noted.
  std::vector<QMessageBox::StandardButton> Answers;
  std::vector<std::string> Asked;
  QTimer Answering;
  Answering.setInterval(0);
  QObject::connect(&Answering, &QTimer::timeout, [&] {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!Box || Answers.empty()) return;
    Asked.push_back(Box->text().toStdString());
    Box->button(Answers.front())->click();
    Answers.erase(Answers.begin());
  });
  Answering.start();

  Answers = {QMessageBox::NoToAll};
  EXPECT_EQ(Viewer->TranslateFromMemoryCommand(), 0);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_NE(Asked[0].find("Do you want to overwrite \"Alt\" ("), std::string::npos) << Asked[0];
  EXPECT_EQ(Translation(u"greeting"), "Alt");
  EXPECT_EQ(Translation(u"ok"), "Alt");

  Asked.clear();
  Answers = {QMessageBox::Yes, QMessageBox::Yes};
  EXPECT_EQ(Viewer->TranslateFromMemoryCommand(), 2);
  EXPECT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Translation(u"greeting"), "Hallo!");
  EXPECT_EQ(Translation(u"ok"), "OK-Schaltfläche");
  Answering.stop();

  std::filesystem::remove(UserOptionsFileName(), Ignored);
  CreateOptions(ProgramFolder());
}

// ---- the validation sheet ---------------------------------------------------------------------

TEST_F(ViewerGridTest, ValidationResultsGoToTheirRowsAndFixAllFromTheMenu) {
  Open();
  TValidateView& Results = *Viewer->GetView()->GetPage()->GetValidateView();
  Viewer->GetView()->GetPage()->ShowPage(pmValidate);
  QApplication::processEvents();
  // An empty list says so.
  const QImage Empty = Results.grab().toImage();
  bool Text = false;
  for (int X = 0; X < 200 && !Text; ++X)
    for (int Y = 0; Y < 20 && !Text; ++Y) Text = (Empty.pixel(X, Y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_TRUE(Text) << "the empty list shows its message";

  // A translation without the native's period: validate, go to a result's row by clicking it.
  Document().SelectNode(Document().GetNode(3));
  ASSERT_NE(RowNamed(u"files"), nullptr);
  RowNamed(u"files")->GetTranslation(0)->GetValue()->SetText(u"Es gibt {0} Dateien");
  Document().Validate();
  ASSERT_GT(Results.GetItemCount(), 0);
  Grid().SetCurrentRow(0);
  TValidation* First = Results.GetResult(0);
  ASSERT_NE(First->GetRow(), nullptr);
  const QPoint At(Results.ClientRect().left() + Results.GetMessageX() + 2,
                  Results.ClientRect().top() + Results.MarginY + 2);
  QTest::mouseClick(&Results, Qt::LeftButton, Qt::NoModifier, At);
  ASSERT_NE(Grid().GetCurrentGridRow(), nullptr);
  EXPECT_EQ(Grid().GetCurrentGridRow()->GetRow(), First->GetRow()) << "the result selected first, clicked";

  // Fix All from the list's menu, anywhere in it.
  TQlPopupMenu Menu;
  Results.FillPopupMenuAt(Menu, 5, Results.height() - 3);
  TQlMenuItem* FixAll = Menu.Items().Find(u"Fix All");
  ASSERT_NE(FixAll, nullptr);
  bool AnyFixable = false;
  for (int I = 0; I < Results.GetItemCount(); ++I) AnyFixable = AnyFixable || Results.GetResult(I)->CanFix();
  EXPECT_EQ(FixAll->Enabled, AnyFixable);
  int Items = 0;
  for (int I = 0; I < Menu.Items().Count(); ++I) Items += Menu.Items().GetItem(I)->Caption == u"Fix All";
  EXPECT_EQ(Items, 1);
}

// ---- the viewer's own menus -------------------------------------------------------------------

TEST_F(ViewerGridTest, EditMenuUndoesTypingWithItsCaptionAndKeys) {
  Open();
  EXPECT_EQ(UndoText(), "&Undo");
  EXPECT_FALSE(EditAction(0)->isEnabled());
  Grid().SetCurrentRow(GridRowOf(u"Cancel"));
  Grid().SetCurrentCol(ColOf(ckTranslation));
  Grid().setFocus();
  QTest::keyClicks(&Grid(), "Abbruch");
  QTest::keyClick(&Grid().GetCellEdit(), Qt::Key_Return);
  EXPECT_EQ(Translation(u"Cancel"), "Abbruch");
  EXPECT_EQ(UndoText(), "&Undo Typing \"Abbruch\"");
  EXPECT_EQ(EditAction(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_EQ(EditAction(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
  Undo();
  EXPECT_EQ(Translation(u"Cancel"), "Abbrechen");
  EXPECT_EQ(EditAction(1)->text().toStdString(), "&Redo Typing \"Abbruch\"");
  Redo();
  EXPECT_EQ(Translation(u"Cancel"), "Abbruch");
}

TEST_F(ViewerGridTest, MenuEntriesWithoutActionAreDisabledAndTheTreeMenuListsEachOnce) {
  Open();
  TDocumentTree& Tree = *Viewer->GetView()->GetFrame()->GetTree();
  for (TNode* Node : {static_cast<TNode*>(&Document()), Document().GetNode(0), Document().GetNode(0)->GetNode(0)}) {
    SCOPED_TRACE(WideToUtf8(Node->GetCaption()));
    Document().SelectNode(Node);
    // The menu a right click on the node's caption brings up.
    const int Y = (Tree.GetSelectedRow() - Tree.GetTopRow()) * Tree.GetRowHeight() + Tree.GetRowHeight() / 2;
    Tree.PopupMenuAt(Tree.GetCaptionLeft(*Node) - 18 + 4 - Tree.GetLeftCol(), Y);
    ASSERT_NE(Tree.GetPopupMenu(), nullptr);
    TQlPopupMenu& Menu = *Tree.GetPopupMenu();
    std::set<WideString> Seen;
    std::function<void(const TQlMenuItem&)> Check = [&](const TQlMenuItem& Items) {
      for (int I = 0; I < Items.Count(); ++I) {
        const TQlMenuItem& Item = *Items.GetItem(I);
        if (Item.IsSeparator()) continue;
        if (&Items == &Menu.Items()) {
          EXPECT_TRUE(Seen.insert(Item.Caption).second) << WideToUtf8(Item.Caption);
        }
        if (Item.HasSubMenu()) {
          Check(Item);
        } else if (!Item.OnClick) {
          EXPECT_FALSE(Item.Enabled) << WideToUtf8(Item.Caption);
        }
      }
    };
    Check(Menu.Items());
  }
  for (const char* Inert : {"New Target...", "Add Target..."}) {
    emit Viewer->GetProjectMenu()->aboutToShow();
    Document().SelectNode(&Document());
    emit Viewer->GetProjectMenu()->aboutToShow();
    QAction* Action = Find(*Viewer->GetProjectMenu(), {Inert});
    ASSERT_NE(Action, nullptr) << Inert;
    EXPECT_FALSE(Action->isEnabled()) << Inert;
  }
}

// The sample's Access target, scanned in the viewer as its tree's Scan does: the Access file
// beside the project goes to mdbtools, and the target's rows are the keys and texts mdb-export
// prints; a build into it is refused with the file unchanged.
TEST_F(ViewerGridTest, AccessTargetOfTheSampleScansTheRowsMdbExportPrintsAndIsNeverWritten) {
  if (!testtools::HaveProgram("mdb-export")) GTEST_SKIP() << "mdb-export (package mdbtools) is not installed";
  TDocument& Project = Open("net_db.qpr");
  auto* Assets = dynamic_cast<TTarget*>(Project.FindNode(u"Assets", nullptr, false));
  ASSERT_NE(Assets, nullptr);
  const std::filesystem::path File = Folder / "examples" / "data" / "assets.accdb";
  const std::string Bytes = ReadBytes(File);
  TTask& Task = *GlobalTask();
  auto Log = [&] {
    std::string Text;
    for (int I = 0; I < Task.Log().Count(); ++I) Text += WideToUtf8(Task.Log().GetString(I)) + "\n";
    Task.ClearLog();
    return Text;
  };
  Task.ClearLog();
  Assets->ScanCommand();
  std::string Text = Log();
  EXPECT_EQ(Text.find("due to fatal errors"), std::string::npos) << Text;
  const testtools::TMdbExport Peer = testtools::MdbExport(File, "Asset Items");
  ASSERT_TRUE(Peer.Error.empty()) << Peer.Error;
  const auto Keys = Peer.Column("Asset No");
  ASSERT_FALSE(Keys.empty());
  for (const char* Column : {"Description", "Model"}) {
    SCOPED_TRACE(Column);
    TNode* Field = Assets->FindNode(u"Asset Items", nullptr, false);
    Field = Field ? Field->FindNode(Utf8ToWide(Column), nullptr, false) : nullptr;
    ASSERT_NE(Field, nullptr) << Text;
    const auto Values = Peer.Column(Column);
    ASSERT_EQ(Field->GetRowCount(), static_cast<int>(Keys.size())) << Text;
    for (size_t Row = 0; Row < Keys.size(); ++Row) {
      EXPECT_EQ(WideToUtf8(Field->GetRow(static_cast<int>(Row))->GetLink()->GetName()), Keys[Row].value_or(""));
      EXPECT_EQ(WideToUtf8(Field->GetRow(static_cast<int>(Row))->GetNative()->GetText()), Values[Row].value_or(""));
    }
  }
  Assets->BuildCommand();
  Text = Log();
  EXPECT_NE(Text.find("Access files are read here but not written"), std::string::npos) << Text;
  EXPECT_EQ(ReadBytes(File), Bytes);
}

#ifdef QL_PX_TABLE_TOOL
// A database target on pxlib's Paradox table keyed by a BCD field, scanned in the viewer as its
// tree's Scan does: a row per record, keyed by the exact number pxlib reads; the record whose key
// is null is left out with a warning naming its table and record, never in a class's words.
TEST_F(ViewerGridTest, ParadoxTableKeyedByABcdFieldScansItsRecordsAsPxlibReadsThem) {
  const std::filesystem::path Tables = Folder / "prices";
  std::filesystem::create_directories(Tables);
  const std::string Make = std::string("'") + QL_PX_TABLE_TOOL + "' bcd '" + (Tables / "PRICES.DB").string() + "' '" +
                           (Tables / "PRICES.MB").string() + "'";
  ASSERT_EQ(std::system(Make.c_str()), 0);
  std::ofstream(Folder / "examples" / "prices.qpr")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\n  <lang id=\"de\"/>\n"
         "  <target name=\"Prices\" class=\"TDatabaseTarget\">\n"
         "    <connection type=\"Paradox\" name=\"" + Tables.string() + "\"/>\n"
         "    <table name=\"PRICES\" method=\"1\">\n"
         "      <field name=\"NAME\"><field name=\"NAME_DE\" lang=\"de\"/></field>\n"
         "    </table>\n  </target>\n</document>\n";
  TDocument& Project = Open("prices.qpr");
  auto* Prices = dynamic_cast<TTarget*>(Project.FindNode(u"Prices", nullptr, false));
  ASSERT_NE(Prices, nullptr);
  TTask& Task = *GlobalTask();
  Task.ClearLog();
  Prices->ScanCommand();
  std::string Text;
  for (int I = 0; I < Task.Log().Count(); ++I) Text += WideToUtf8(Task.Log().GetString(I)) + "\n";
  TNode* Name = Prices->FindNode(u"PRICES", nullptr, false);
  Name = Name ? Name->FindNode(u"NAME", nullptr, false) : nullptr;
  ASSERT_NE(Name, nullptr) << Text;
  std::string Rows;
  for (int R = 0; R < Name->GetRowCount(); ++R)
    Rows += WideToUtf8(Name->GetRow(R)->GetLink()->GetName()) + "|" + WideToUtf8(Name->GetRow(R)->GetNative()->GetText()) + "\n";
  EXPECT_EQ(Rows, "1234.56|Apple\n-7.50|Pear\n") << Text;
  EXPECT_NE(Text.find("Table 'PRICES': the key (CODE) of record 3 cannot be read; the row is left out"), std::string::npos)
      << Text;
  EXPECT_EQ(Text.find("can not be null"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("due to fatal errors"), std::string::npos) << Text;
}
#endif

// F1 on the highlighted entry of each menu a user meets opens the topic of the entry's keyword:
// the grid's cell, view, header and row menus, the tree's menu and the menu bar's. The help file
// holds the topic of "GridCellCopy"; the others are looked up by their keyword and reported
// missing by name.
TEST_F(ViewerGridTest, F1OnAnEntryOfEveryMenuOpensTheTopicOfItsKeyword) {
  TDocument& Project = Open();
  TQlHtmlHelp& Help = *HelpIndex();
  const std::filesystem::path Saved = Help.FileName;
  Help.FileName = QL_HELP_FIXTURE;
  std::vector<WideString> Said;
  Help.ReportError = [&](const WideString& Message) { Said.push_back(Message); };
  const int Native = ColOf(ckNative);
  const QPoint Cell(Grid().ColScreenLeft(*Grid().GetCol(Native)) + 4, Grid().GetRowTop(0) + 2);
  const QPoint BelowRows(Grid().IndexColWidth + 4, Grid().height() - 4);
  TDocumentTree& Tree = *Viewer->GetView()->GetFrame()->GetTree();
  struct TRow {
    const char* Menu;
    std::function<QMenu*()> Show;
    std::initializer_list<const char*> Entry;
    const char* Keyword;
  };
  const TRow Rows[] = {
      {"cell", [&] { return Grid().BuildContextMenu(Cell); }, {"Copy"}, "GridCellCopy"},
      {"cell, its view part", [&] { return Grid().BuildContextMenu(Cell); }, {"Refresh"}, "ViewRefreshMenu"},
      {"view", [&] { return Grid().BuildContextMenu(BelowRows); }, {"Columns..."}, "GridColumns"},
      {"header", [&] { return &HeaderMenu(Native); }, {"Sort Ascending"}, "ColSortAscMenu"},
      {"row", [&] { return &RowMenu(0); }, {"Do not Translate"}, "RowDoNotTranslateMenu"},
      {"tree",
       [&]() -> QMenu* {
         Project.SelectNode(Project.GetNode(0));
         Tree.PopupMenuAt(Tree.GetCaptionLeft(*Project.GetNode(0)) + 4 - Tree.GetLeftCol(),
                          (Tree.GetSelectedRow() - Tree.GetTopRow()) * Tree.GetRowHeight() + 2);
         return Tree.GetShownMenu();
       },
       {"Scan"}, "ProjectScanMenu"},
      {"File", [&] { return Viewer->GetFileMenu(); }, {"&Open..."}, "FileOpenMenu"},
      {"Project", [&] { return Viewer->GetProjectMenu(); }, {"Validate"}, "ProjectValidateMenu"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Menu);
    QMenu* Menu = Row.Show();
    ASSERT_NE(Menu, nullptr);
    Menu->popup(Viewer->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
    QAction* Entry = Find(*Menu, Row.Entry);
    ASSERT_NE(Entry, nullptr) << Items(*Menu);
    ASSERT_TRUE(Entry->isEnabled()) << Items(*Menu);
    Menu->setActiveAction(Entry);
    Said.clear();
    QTest::keyClick(Menu, Qt::Key_F1);
    if (std::string(Row.Keyword) == "GridCellCopy") {
      EXPECT_TRUE(Said.empty());
      ASSERT_NE(Help.Browser(), nullptr);
      EXPECT_TRUE(Help.Browser()->toPlainText().contains(QStringLiteral("Copying a cell")));
    } else {
      ASSERT_EQ(Said.size(), 1u);
      EXPECT_EQ(WideToUtf8(Said[0]), "Unknown topic: " + std::string(QL_HELP_FIXTURE) + "->" + Row.Keyword + ".htm");
    }
    Menu->close();
  }
  Help.ReportError = nullptr;
  Help.FileName = Saved;
}

// A target with component mappings offers "Components..." in its menu; the list is offered for
// editing beside the platform's, and with no editor of whole lists here nothing changes.
TEST_F(ViewerGridTest, ComponentsOfATargetWithMappingsIsOfferedAndChangesNothingUnedited) {
  TDocument& Project = Open("vcl_vb.qpr");
  auto* Delphi = dynamic_cast<TRadTarget*>(Project.GetNode(0));
  ASSERT_NE(Delphi, nullptr);
  ASSERT_NE(Delphi->GetComponents(), nullptr);
  const std::unique_ptr<TQlObject> Before = Delphi->GetComponents()->Clone();
  TQlPopupMenu Menu;
  Delphi->FillPopupMenu(Menu);
  TQlMenuItem* Components = Menu.FindPath({u"Components..."});
  ASSERT_NE(Components, nullptr);
  EXPECT_EQ(Components->GetHelpKeyword(), "ProjectComponentMappingsMenu");
  EXPECT_TRUE(Components->Enabled);
  EXPECT_TRUE(Components->Click());
  EXPECT_FALSE(Project.GetModified());
  EXPECT_TRUE(Delphi->GetComponents()->Equals(*Before));
  EXPECT_TRUE(Answers.Questions.empty()) << "no rescan is asked for";
}

TEST_F(ViewerGridTest, TheEmptyViewIsPaintedBeforeAProjectOpens) {
  QApplication::processEvents();
  const QImage Picture = Viewer->GetView()->grab().toImage();
  int Black = 0;
  for (int Y = 0; Y < Picture.height(); Y += 7)
    for (int X = 0; X < Picture.width(); X += 7) Black += (Picture.pixel(X, Y) & 0xFFFFFF) == 0;
  EXPECT_EQ(Black, 0);
}

}  // namespace
}  // namespace ql::viewertest
