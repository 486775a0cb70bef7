// The viewer driven as a user would: every example project opened with its four sheets, the
// device example's Symbian menu in the menu editor, the project menu's validation, a result's
// Fix, translating from a memory filled by the TMX import (fuzzy matches when the options ask for
// them), translating duplicates, the log's save, print and copy, Save As onto links; and bad
// input: two values of one name, a project without
// languages or targets, a long log full of control characters, a folder that cannot be written,
// stored splits outside their range, and a shown document read again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QFileDialog>
#include <QAbstractButton>
#include <QTimer>
#include <QKeyEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QTest>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <vector>

#include "core/tests/test_file_size_limit.h"
#include "core/tests/test_locked_folder.h"
#include "Utils/qpr2q7p/tests/many_rows_project.h"
#include "platform/tests/pid_namespace.h"
#include "platform/tests/wait_until.h"
#include "platform/tests/xvfb_server.h"
#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "core/file_utils.h"
#include "core/task.h"
#include "core/task_ui.h"
#include "core/ui/widgets/printer.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/import_targets.h"
#include "document/links.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/options.h"
#include "document/rows.h"
#include "document/storage_targets.h"
#include "document/undo.h"
#include "document/validation.h"
#include "forms/ui/menu_editor.h"
#include "platform/process.h"
#include "tm/translation_memories.h"
#include "views/ui/grid_undo.h"
#include "views/environment.h"
#include "views/ui/cell_edit.h"
#include "views/ui/document_view.h"
#include "views/ui/node_info_view.h"
#include "views/ui/status_view.h"
#include "views/ui/task_view.h"
#include "views/ui/tests/pdf_text.h"
#include "views/ui/validate_view.h"

namespace ql::viewertest {
namespace {

// A key-file project: a translation that lacks the native's period (a fixable result), rows the
// TMX memory knows, and a native given twice with one translation.
constexpr char KeyProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="strings.txt" class="TKeyTarget" status="0" filename="strings.txt">
    <row name="OPEN" status="0">
      <native>Open the file.</native>
      <lang id="de" status="3">Datei öffnen</lang>
    </row>
    <row name="DOCS" status="0">Documents</row>
    <row name="MUSIC" status="0">Music</row>
    <row name="SAVE1" status="0">
      <native>Save</native>
      <lang id="de" status="3">Speichern</lang>
    </row>
    <row name="SAVE2" status="0">Save</row>
  </target>
</document>
)";

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TestFolder();
    Viewer = std::make_unique<TTestViewer>();
    Viewer->show();
  }
  void TearDown() override {
    Viewer.reset();
    testfiles::RemoveTestFolder(Folder);
  }

  std::filesystem::path Write(const char* Name, const std::string& Text) {
    const std::filesystem::path Path = Folder / Name;
    WriteBytes(Path, Text);
    return Path;
  }
  TDocumentView& View() { return *Viewer->GetView(); }
  TDocumentPage& Page() { return *View().GetPage(); }
  TNodeGrid& Grid() { return *View().GetNodeGrid(); }
  // The project menu as the menu bar shows it: the entry of that caption path.
  QAction* MenuAction(std::initializer_list<const char*> Path) {
    QMenu* Menu = Viewer->GetProjectMenu();
    emit Menu->aboutToShow();
    return FindMenuEntry(*Menu, Path);
  }
  TRow* FindRow(const char16_t* Name) {
    TNode* Target = Viewer->GetDocument()->GetNode(0);
    for (int I = 0; I < Target->GetRowCount(); ++I)
      if (Target->GetRow(I)->GetLink()->GetName() == Name) return Target->GetRow(I);
    return nullptr;
  }
  static WideString German(TRow* Row) {
    const TTranslation* T = Row->GetTranslation(0);
    return T->GetValue() && !T->GetValue()->IsNull() ? T->GetValue()->GetText() : WideString();
  }
  // The log printed to a PDF file, read back.
  static std::string PrintedText(TTaskView& Log, const std::filesystem::path& Pdf) {
    QPrinter Device;
    Device.setOutputFormat(QPrinter::PdfFormat);
    Device.setOutputFileName(QString::fromStdString(Pdf.string()));
    TMyPrinter Printer;
    Printer.OnPrint = [&Log](TMyPrinter& P) { Log.Print(P); };
    Printer.Print(Device);
    return test::PdfText(Pdf);
  }
  QImage GridPicture() {
    QApplication::processEvents();
    return Grid().grab().toImage();
  }

  std::filesystem::path Folder;
  std::unique_ptr<TTestViewer> Viewer;
};

TEST_F(ViewerTest, EveryExampleOpensWithItsFourSheets) {
  int Opened = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(QL_EXAMPLES)) {
    if (Entry.path().extension() != ".qpr") continue;
    SCOPED_TRACE(Entry.path().filename().string());
    ASSERT_TRUE(Viewer->OpenProject(Entry.path()));
    EXPECT_TRUE(Viewer->Errors.empty());
    ++Opened;
    TDocument& Document = *Viewer->GetDocument();
    EXPECT_EQ(Document.GetView(), static_cast<IDocumentView*>(&View()));
    EXPECT_EQ(Document.GetSelectedNode(), Document.GetFirstTarget());
    EXPECT_EQ(Grid().GetNode(), Document.GetFirstTarget());
    EXPECT_TRUE(Grid().isVisible());
    EXPECT_NE(Viewer->windowTitle().toStdString().find(Entry.path().filename().string()), std::string::npos);
    ASSERT_EQ(Page().count(), 4);
    const char* const Captions[] = {"Log", "Validate", "Statistics", "Node info"};
    const QWidget* const Sheets[] = {Page().GetTaskSheet(), Page().GetValidateView(), Page().GetStatusView(),
                                     Page().GetNodeInfoView()};
    for (int I = 0; I < 4; ++I) {
      EXPECT_EQ(Page().tabText(I).toStdString(), Captions[I]);
      Page().ShowPage(static_cast<TPageMode>(I));
      QApplication::processEvents();
      EXPECT_TRUE(Sheets[I]->isVisible()) << Captions[I];
      EXPECT_GT(Sheets[I]->height(), 0) << Captions[I];
    }
    // The statistics count the rows the grid shows.
    EXPECT_EQ(Page().GetStatusView()->GetCounts().Rows, Grid().GetRowCount());
    EXPECT_FALSE(Viewer->grab().isNull());
  }
  EXPECT_EQ(Opened, 5);
}

// The Symbian menu of the device example, selected in the tree, opens in the menu editor with its
// item's stored text, and the item's row is the grid's current row.
TEST_F(ViewerTest, TheExamplesSymbianMenuShowsItsItemInTheMenuEditor) {
  ASSERT_TRUE(Viewer->OpenProject(std::filesystem::path(QL_EXAMPLES) / "xml_src_device.qpr"));
  TDocument& Document = *Viewer->GetDocument();
  TNode* Node = Document.GetNode(0)->FindNode(u"data\\app.rss", nullptr, false);
  Node = Node ? Node->FindNode(u"Menus", nullptr, false) : nullptr;
  Node = Node ? Node->FindNode(u"r_menubar", nullptr, false) : nullptr;
  ASSERT_NE(Node, nullptr);
  Document.SelectNode(Node);
  QApplication::processEvents();
  auto* Editor = dynamic_cast<TMenuEditor*>(View().GetNodeEdit()->GetEditor());
  ASSERT_NE(Editor, nullptr);
  EXPECT_TRUE(Editor->isVisible());
  TMenuBar* Current = Editor->GetCurrent();
  ASSERT_NE(Current, nullptr);
  EXPECT_EQ(Current->GetCaption(), u"Options");
  EXPECT_EQ(Current->TextWidth, Editor->MeasureText(u"Options").cx) << "laid out with its text";
  TRow* Row = Current->GetItem().GetTextRow();
  ASSERT_NE(Row, nullptr);
  EXPECT_EQ(Row->GetLink()->GetName(), u"txt");
  ASSERT_NE(Grid().GetCurrentGridRow(), nullptr);
  EXPECT_EQ(Grid().GetCurrentGridRow()->GetRow(), Row);
  EXPECT_FALSE(Editor->grab().isNull());
}

TEST_F(ViewerTest, ValidateFromTheMenuFillsTheResultsAndFixChangesTheGrid) {
  ASSERT_TRUE(Viewer->OpenProject(Write("keys.qpr", KeyProject)));
  TValidateView& Results = *Page().GetValidateView();
  EXPECT_EQ(Results.GetItemCount(), 0);
  QAction* Validate = MenuAction({"Validate"});
  ASSERT_NE(Validate, nullptr);
  Validate->trigger();
  QApplication::processEvents();
  ASSERT_GT(Results.GetItemCount(), 0);
  EXPECT_EQ(Page().GetActivePage(), pmValidate);

  // The period's result: its Fix button, pressed and released, fixes the row in the grid.
  int Fixable = -1;
  for (int I = 0; I < Results.GetItemCount() && Fixable < 0; ++I)
    if (Results.GetResult(I)->CanFix() && !Results.GetResult(I)->Fixed) Fixable = I;
  ASSERT_GE(Fixable, 0);
  Results.SetItemIndex(Fixable);
  Results.SetTopRow(Fixable);
  QApplication::processEvents();
  TRow* Open = FindRow(u"OPEN");
  ASSERT_NE(Open, nullptr);
  EXPECT_EQ(German(Open), u"Datei öffnen");
  const QImage Before = GridPicture();
  const int ItemHeight = Results.GetItemHeight(0) + 2 * Results.MarginY;
  const QPoint At(Results.ClientRect().left() + Results.GetButtonX() + 3,
                  Results.ClientRect().top() + Results.MarginY + 2 + (Fixable - Results.GetTopRow()) * ItemHeight);
  for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent Event(Type, At, Results.mapToGlobal(At), Qt::LeftButton,
                      Type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(),
                      Qt::NoModifier);
    QApplication::sendEvent(&Results, &Event);
  }
  // Pressing on the result went to its row.
  ASSERT_NE(Grid().GetCurrentGridRow(), nullptr);
  EXPECT_EQ(Grid().GetCurrentGridRow()->GetRow(), Open);
  EXPECT_TRUE(Results.GetResult(Fixable)->Fixed);
  EXPECT_EQ(German(Open), u"Datei öffnen.");
  EXPECT_NE(GridPicture(), Before);
  EXPECT_TRUE(Viewer->GetDocument()->GetModified());
}

// A project whose report is named as its own target's file: Validate fills the results, then
// says that the report was refused; the target's file is left as it was.
TEST_F(ViewerTest, AReportNamedAsATargetFileIsRefusedAfterTheResultsAreShown) {
  std::string Project = KeyProject;
  Project.insert(Project.find("</document>"), "  <validator generate=\"1\" view=\"0\" filename=\"strings.txt\"/>\n");
  const std::filesystem::path Strings = Folder / "strings.txt";
  WriteBytes(Strings, "OPEN=Open the file.\n");
  ASSERT_TRUE(Viewer->OpenProject(Write("keys.qpr", Project)));
  QAction* Validate = MenuAction({"Validate"});
  ASSERT_NE(Validate, nullptr);
  Validate->trigger();
  QApplication::processEvents();
  EXPECT_GT(Page().GetValidateView()->GetItemCount(), 0);
  EXPECT_EQ(Page().GetActivePage(), pmValidate);
  ASSERT_EQ(Viewer->Errors.size(), 1u);
  EXPECT_NE(Viewer->Errors[0].find(u"would overwrite the project's file \"" + Utf8ToWide(Strings.string()) + u"\""),
            WideString::npos)
      << WideToUtf8(Viewer->Errors[0]);
  EXPECT_EQ(ReadBytes(Strings), "OPEN=Open the file.\n");
  EXPECT_FALSE(std::filesystem::exists(Folder / "ql60.css"));
}

TEST_F(ViewerTest, TranslatesFromAMemoryFilledByTheTmxImportAndFillsDuplicates) {
  ASSERT_GT(ImportIntoActiveMemory(QL_TMX_FIXTURES "/xdg-user-dirs-de.tmx"), 5);

  ASSERT_TRUE(Viewer->OpenProject(Write("keys.qpr", KeyProject)));
  QAction* Translate = MenuAction({"Translate", "Using Translation Memory"});
  ASSERT_NE(Translate, nullptr);
  ASSERT_TRUE(Translate->isEnabled());
  Page().ShowPage(pmStatus);
  const int TranslatedBefore = Page().GetStatusView()->GetCounts().Translated;
  // The statistics are hidden while the memory translates; shown again, they count anew.
  Page().ShowPage(pmTask);
  const QImage Before = GridPicture();
  Translate->trigger();
  EXPECT_TRUE(Viewer->Errors.empty());
  Page().ShowPage(pmStatus);
  EXPECT_EQ(Page().GetStatusView()->GetCounts().Translated, TranslatedBefore + 2);
  EXPECT_EQ(German(FindRow(u"DOCS")), u"Dokumente");
  EXPECT_EQ(German(FindRow(u"MUSIC")), u"Musik");
  EXPECT_EQ(FindRow(u"MUSIC")->GetTranslation(0)->GetStatus(), tsAutoTranslated);
  EXPECT_NE(GridPicture(), Before);
  // The log tells the count.
  const TQlWideStringList& Log = Viewer->GetTask().Log();
  bool Counted = false;
  for (int I = 0; I < Log.Count(); ++I) Counted = Counted || Log.GetString(I) == u"2 translations";
  EXPECT_TRUE(Counted);

  ASSERT_NE(MenuAction({"Translate", "Duplicates"}), nullptr);
  MenuAction({"Translate", "Duplicates"})->trigger();
  EXPECT_EQ(German(FindRow(u"SAVE2")), u"Speichern");
  // One undo step takes the duplicates back.
  Viewer->GetDocument()->GetUndoStack().Undo();
  EXPECT_TRUE(German(FindRow(u"SAVE2")).empty());
}

// Translating from the memory gives a fuzzy match as "Best guess" with its percent once the
// options ask for matches below 100% (the "match" of "tms" below 1); with the default setting the
// memory answers exact matches only, as the help says.
TEST_F(ViewerTest, TheMemoryGivesFuzzyMatchesAsBestGuessesWhenTheOptionsAskForThem) {
  std::error_code Ignored;
  WriteBytes(Folder / "open.tmx", R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4"><header creationtool="test" creationtoolversion="1" datatype="plaintext" segtype="sentence"
 adminlang="en" srclang="en" o-tmf="test"/><body>
<tu><tuv xml:lang="en"><seg>Open the selected file now</seg></tuv><tuv xml:lang="de"><seg>Die gewählte Datei jetzt öffnen</seg></tuv></tu>
</body></tmx>)");
  ASSERT_GT(ImportIntoActiveMemory(Folder / "open.tmx"), 0);
  SaveUserOptions();
  const std::string Options = ReadBytes(UserOptionsFileName());
  const auto Translate = [this]() {
    EXPECT_TRUE(Viewer->OpenProject(Write("open.qpr", R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="strings.txt" class="TKeyTarget" status="0" filename="strings.txt">
    <row name="EXACT" status="0">Open the selected file now</row>
    <row name="NEAR" status="0">Open the selected files now</row>
    <row name="SHORT" chars="10" status="0">Open the selected file now</row>
  </target>
</document>
)")));
    Viewer->TranslateFromMemoryCommand();
    EXPECT_EQ(Viewer->Errors, std::vector<WideString>{});
  };
  const int Mark = Viewer->GetTask().Log().Count();
  Translate();
  EXPECT_EQ(German(FindRow(u"EXACT")), u"Die gew\u00e4hlte Datei jetzt \u00f6ffnen");
  EXPECT_EQ(FindRow(u"EXACT")->GetTranslation(0)->GetStatus(), tsAutoTranslated);
  EXPECT_EQ(German(FindRow(u"NEAR")), u"") << "exact matches only";
  // A match longer than its row allows is cut, and the log says so.
  EXPECT_EQ(German(FindRow(u"SHORT")), u"Die gew\u00e4hl");
  const TQlWideStringList& Log = Viewer->GetTask().Log();
  int Cut = 0;
  for (int I = Mark; I < Log.Count(); ++I)
    Cut += Log.GetString(I) == u"Warning: Row \"strings.txt.SHORT\": the translation was cut to the row's limit of 10 characters";
  EXPECT_EQ(Cut, 1);

  // The options file as the next start reads it, asking for matches of 70% and more.
  const size_t Tms = Options.find("<tms");
  ASSERT_NE(Tms, std::string::npos) << Options;
  WriteBytes(UserOptionsFileName(), Options.substr(0, Tms + 4) + " match=\"0.7\"" + Options.substr(Tms + 4));
  CreateOptions(ProgramFolder());
  ASSERT_DOUBLE_EQ(GetTranslationMemories(*GlobalOptions())->Match, 0.7);
  Translate();
  const TTranslation& Near = *FindRow(u"NEAR")->GetTranslation(0);
  EXPECT_EQ(German(FindRow(u"NEAR")), u"Die gew\u00e4hlte Datei jetzt \u00f6ffnen");
  EXPECT_EQ(Near.GetStatus(), tsBestGuess);
  EXPECT_GT(Near.GetPercent(), 70);
  EXPECT_LT(Near.GetPercent(), 100);
  EXPECT_EQ(FindRow(u"EXACT")->GetTranslation(0)->GetStatus(), tsAutoTranslated);
  std::filesystem::remove(UserOptionsFileName(), Ignored);
  CreateOptions(ProgramFolder());
}

// A second link of one name in a node is told in the Log sheet as it loads, not only in the
// debug log, named by its context.
TEST_F(ViewerTest, ADuplicateLinkIsToldInTheLog) {
  const int Mark = Viewer->GetTask().Log().Count();
  ASSERT_TRUE(Viewer->OpenProject(Write("twice.qpr", R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="strings.txt" class="TKeyTarget" status="0" filename="strings.txt">
    <row name="OPEN" class="TStringLink" status="0">Open</row>
    <row name="OPEN" class="TStringLink" status="0">Open again</row>
  </target>
</document>
)")));
  const TQlWideStringList& Log = Viewer->GetTask().Log();
  std::vector<std::string> Told;
  for (int I = Mark; I < Log.Count(); ++I)
    if (Log.GetString(I).find(u"Duplicate link") != WideString::npos) Told.push_back(WideToUtf8(Log.GetString(I)));
  ASSERT_EQ(Told.size(), 1u);
  EXPECT_NE(Told[0].find("Duplicate link \"strings.txt.OPEN\" created. Might corrupt project/build."), std::string::npos)
      << Told[0];
}

TEST_F(ViewerTest, TheLogSavesPrintsAndCopies) {
  ASSERT_TRUE(Viewer->OpenProject(Write("keys.qpr", KeyProject)));
  TTask& Task = Viewer->GetTask();
  Task.Start(u"Check", 1, true);
  Task.WriteLn(u"first line of the log");
  Task.WriteLn(u"zweite Zeile äöü");
  Task.Stop();
  TTaskView& Log = *Page().GetTaskSheet();
  ASSERT_EQ(Log.GetTask(), &Task);
  const int Lines = Log.GetLineCount();
  ASSERT_GE(Lines, 2);

  const std::filesystem::path Saved = Folder / "Log1.txt";
  Log.SaveToFile(Saved);
  const std::string Bytes = ReadBytes(Saved);
  ASSERT_GE(Bytes.size(), 2u);
  EXPECT_EQ(Bytes.substr(0, 2), std::string("\xFF\xFE"));  // UTF-16 with its mark

  Log.CopyToClipboard();
  const WideString Copied = WideClipboard().GetAsWideText();
  EXPECT_NE(Copied.find(u"first line of the log\r\nzweite Zeile äöü"), WideString::npos);

  if (!test::HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  const std::string Text = PrintedText(Log, Folder / "log.pdf");
  EXPECT_NE(Text.find("first line of the log"), std::string::npos) << Text;
  EXPECT_NE(Text.find("zweite Zeile"), std::string::npos) << Text;
}

// The document's own entries: removing the selected target, confirmed, leaves the view on the
// target that took its place.
TEST_F(ViewerTest, TheDocumentsOwnMenuRemovesTheSelectedTarget) {
  class TAnswer : public TQtTaskUI {
   public:
    bool Confirm(WideStringView Question, bool) override {
      Questions.emplace_back(Question);
      return true;
    }
    std::vector<WideString> Questions;
  } Answer;
  ITaskUI& Before = TaskUI();
  SetTaskUI(&Answer);
  ASSERT_TRUE(Viewer->OpenProject(std::filesystem::path(QL_EXAMPLES) / "sample.qpr"));
  TDocument& Document = *Viewer->GetDocument();
  const int Targets = Document.GetNodeCount();
  ASSERT_GE(Targets, 3);
  EXPECT_NE(MenuAction({"Remove Target"}), nullptr);
  TNode* Second = Document.GetNode(1);
  Document.SelectNode(Second);
  ASSERT_EQ(Grid().GetNode(), Second);
  const WideString Caption = Second->GetCaption();
  QAction* Remove = MenuAction({"Remove Target"});
  ASSERT_NE(Remove, nullptr);
  Remove->trigger();
  SetTaskUI(&Before);
  ASSERT_EQ(Answer.Questions.size(), 1u);
  EXPECT_NE(Answer.Questions[0].find(Caption), WideString::npos);
  EXPECT_EQ(Document.GetNodeCount(), Targets - 1);
  EXPECT_EQ(Document.GetSelectedNode(), Document.GetNode(1));
  EXPECT_EQ(Grid().GetNode(), Document.GetNode(1));
  EXPECT_TRUE(Document.GetModified());
  EXPECT_FALSE(Viewer->grab().isNull());
  // The document itself offers no removal.
  Document.SelectNode(&Document);
  EXPECT_EQ(MenuAction({"Remove Target"}), nullptr);
  EXPECT_NE(MenuAction({"New Target..."}), nullptr);
}

// Project > Status acts as the tree's menu of the selected node does: on that node and every node
// and row below it (the whole project when "All" is selected), asking nothing, as one undo step
// that gives back every status and the old native a row dropped when it left "Changed".
TEST_F(ViewerTest, ProjectStatusSetsTheSelectedNodesSubtreeAsOneUndoStep) {
  const std::filesystem::path Path = Write("status.qpr", R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="app.ini" class="TIniTarget" status="0" filename="app.ini">
    <node name="Dialogs" class="TIniNode" status="0">
      <row name="Open" status="0"><native>Open file</native></row>
      <row name="Save" status="3"><native>Save file</native><old>Save</old></row>
    </node>
    <node name="Menus" class="TIniNode" status="0">
      <row name="Exit" status="0"><native>Exit</native></row>
    </node>
  </target>
  <target name="other.ini" class="TIniTarget" status="0" filename="other.ini">
    <node name="Main" class="TIniNode" status="0">
      <row name="Help" status="0"><native>Help</native></row>
    </node>
  </target>
</document>
)");
  class TAsked : public TQtTaskUI {
   public:
    bool Confirm(WideStringView, bool) override {
      ++Count;
      return true;
    }
    int Count = 0;
  } Asked;
  // The questions go to Asked for the test, whatever way it ends.
  struct TAskedScope {
    ITaskUI& Before = TaskUI();
    explicit TAskedScope(ITaskUI& Now) { SetTaskUI(&Now); }
    ~TAskedScope() { SetTaskUI(&Before); }
  } Scope(Asked);
  // Every node and row as "name:status" (N new, U unused, I in use, C changed, with the old native
  // after "=").
  const auto State = [this] {
    std::string Text;
    std::function<void(TNode&)> Walk = [&](TNode& Node) {
      Text += WideToUtf8(Node.GetCaption()) + ":" + "NUIC"[Node.GetStatus()] + " ";
      for (int I = 0; I < Node.GetRowCount(); ++I) {
        const TRow& Row = *Node.GetRow(I);
        Text += WideToUtf8(Row.GetLink()->GetName()) + ":" + "NUIC"[Row.GetStatus()];
        if (Row.GetOldNative()) Text += "=" + WideToUtf8(Row.GetOldNative()->GetText());
        Text += " ";
      }
      for (int I = 0; I < Node.GetNodeCount(); ++I) Walk(*Node.GetNode(I));
    };
    Walk(*Viewer->GetDocument());
    return Text;
  };
  const auto UndoEntry = [this](int Index) {
    emit Viewer->GetEditMenu()->aboutToShow();
    return Viewer->GetEditMenu()->actions().at(Index);
  };
  const std::string Opened = "All:I app.ini:N Dialogs:N Open:N Save:C=Save Menus:N Exit:N other.ini:N Main:N Help:N ";
  const struct {
    const char* Name;
    const char16_t* Selected;  // nullptr: "All"
    const char* Status;
    const char* After;
  } Cases[] = {
      {"ANodeSelected", u"Dialogs", "In use",
       "All:I app.ini:N Dialogs:I Open:I Save:I Menus:N Exit:N other.ini:N Main:N Help:N "},
      {"ATargetSelected", u"app.ini", "Changed",
       "All:I app.ini:C Dialogs:C Open:C Save:C=Save Menus:C Exit:C other.ini:N Main:N Help:N "},
      {"TheProjectSelected", nullptr, "New",
       "All:N app.ini:N Dialogs:N Open:N Save:N Menus:N Exit:N other.ini:N Main:N Help:N "},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ASSERT_TRUE(Viewer->OpenProject(Path));
    TDocument& Document = *Viewer->GetDocument();
    ASSERT_EQ(State(), Opened);
    TNode* Node = Case.Selected ? Document.FindNode(Case.Selected, nullptr, true) : &Document;
    ASSERT_NE(Node, nullptr);
    Document.SelectNode(Node);
    QAction* Status = MenuAction({"Status", Case.Status});
    ASSERT_NE(Status, nullptr);
    Status->trigger();
    EXPECT_EQ(State(), Case.After);
    EXPECT_EQ(Asked.Count, 0) << "nothing asked";
    EXPECT_TRUE(Viewer->isWindowModified());
    EXPECT_EQ(UndoEntry(0)->text().toStdString(), std::string("&Undo Status \"") + Case.Status + "\"");
    UndoEntry(0)->trigger();
    EXPECT_EQ(State(), Opened) << "undone, the old native back";
    EXPECT_FALSE(Viewer->isWindowModified());
    UndoEntry(1)->trigger();
    EXPECT_EQ(State(), Case.After) << "redone";
  }
  EXPECT_TRUE(Viewer->Errors.empty());
}

// ---- bad input ----------------------------------------------------------------------------------

TEST_F(ViewerTest, AProjectWithoutLanguagesOrTargets) {
  const char* const Projects[] = {
      R"(<?xml version="1.0" encoding="utf-8"?><document name="All" class="TDocument" version="6.2.21"/>)",
      R"(<?xml version="1.0" encoding="utf-8"?><document name="All" class="TDocument" version="6.2.21"><lang id="de"/></document>)",
      R"(<?xml version="1.0" encoding="utf-8"?><document name="All" class="TDocument" version="6.2.21">
           <target name="strings.txt" class="TKeyTarget" filename="strings.txt"><row name="A">Alone</row></target></document>)",
  };
  for (const char* Text : Projects) {
    SCOPED_TRACE(Text);
    ASSERT_TRUE(Viewer->OpenProject(Write("bare.qpr", Text)));
    ASSERT_EQ(Page().count(), 4);
    QAction* Translate = MenuAction({"Translate"});
    ASSERT_NE(Translate, nullptr);
    EXPECT_EQ(Translate->isEnabled(), Viewer->GetDocument()->GetLanguageCount() > 0);
    MenuAction({"Validate"})->trigger();
    EXPECT_EQ(Page().GetValidateView()->GetItemCount(), 0);
    // The commands refuse or do nothing; nothing crashes.
    Viewer->TranslateFromMemoryCommand();
    Viewer->TranslateDuplicatesCommand();
    Viewer->RemovePseudoTranslationCommand();
    for (int I = 0; I < 4; ++I) {
      Page().ShowPage(static_cast<TPageMode>(I));
      EXPECT_FALSE(Viewer->grab().isNull());
    }
    Viewer->Errors.clear();
  }
  // A file that is no project leaves the shown project in place, with the reason.
  TDocument* Shown = Viewer->GetDocument();
  EXPECT_FALSE(Viewer->OpenProject(Write("broken.qpr", "<document><target")));
  EXPECT_FALSE(Viewer->OpenProject(Folder / "missing.qpr"));
  EXPECT_FALSE(Viewer->OpenProject("")) << "an empty name (qlviewer \"\") is refused, not thrown";
  EXPECT_EQ(Viewer->GetDocument(), Shown);
  ASSERT_EQ(Viewer->Errors.size(), 3u);
  EXPECT_NE(Viewer->Errors[0].find(u"broken.qpr"), WideString::npos);
}

TEST_F(ViewerTest, ALongLogFullOfControlCharacters) {
  ASSERT_TRUE(Viewer->OpenProject(Write("keys.qpr", KeyProject)));
  TTask& Task = Viewer->GetTask();
  constexpr int Count = 5000;
  Task.Start(u"Noise", Count, true);
  for (int I = 0; I < Count; ++I) {
    WideString Line = u"line " + Utf8ToWide(std::to_string(I)) + u" ";
    for (char16_t C = 0; C < 32; ++C)
      if (C != u'\r' && C != u'\n') Line += C;
    Line += u"|end";
    Task.WriteLn(Line);
  }
  Task.Stop();
  Page().ShowPage(pmTask);
  TTaskView& Log = *Page().GetTaskSheet();
  QApplication::processEvents();
  ASSERT_GE(Log.GetLineCount(), Count);
  // The last lines show without scrolling.
  EXPECT_GE(Log.GetTopRow() + Log.GetVertPageSize(), Log.GetLineCount() - 1);
  EXPECT_GT(Log.GetMaxWidth(), 0);
  EXPECT_FALSE(Log.grab().isNull());

  const std::filesystem::path Saved = Folder / "noise.txt";
  Log.SaveToFile(Saved);
  // Each line ends with CR LF once: control characters inside lines stay as they are.
  const std::string Bytes = ReadBytes(Saved);
  int Ends = 0;
  for (size_t I = 2; I + 3 < Bytes.size(); I += 2)
    if (Bytes.compare(I, 4, std::string("\r\0\n\0", 4)) == 0) ++Ends;
  EXPECT_EQ(Ends, Log.GetLineCount());

  Log.CopyToClipboard();
  const WideString Copied = WideClipboard().GetAsWideText();
  // Every line arrives, with its NUL shown as U+2400 (the clipboard's text would end there).
  EXPECT_NE(Copied.find(u"line 4999 \u2400\u0001"), WideString::npos);
  EXPECT_EQ(Copied.find(u'\0'), WideString::npos);

  if (!test::HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  const std::string Text = PrintedText(Log, Folder / "noise.pdf");
  EXPECT_NE(Text.find("line 0 "), std::string::npos);
  EXPECT_NE(Text.find("line 4999 "), std::string::npos);
}

using testfiles::TLockedFolder;

TEST_F(ViewerTest, SavingIntoAFolderThatCannotBeWrittenKeepsTheOldFile) {
  const std::filesystem::path Locked = Folder / "locked";
  std::filesystem::create_directories(Locked);
  const std::filesystem::path Project = Locked / "keys.qpr";
  WriteBytes(Project, KeyProject);
  ASSERT_TRUE(Viewer->OpenProject(Project));
  TRow* Docs = FindRow(u"DOCS");
  Docs->GetTranslation(0)->CreateValue();
  Docs->GetTranslation(0)->GetValue()->SetText(u"Dokumente");
  ASSERT_TRUE(Viewer->GetDocument()->GetModified());
  {
    TLockedFolder Lock(Locked);
    if (!Lock.Locked) GTEST_SKIP() << "this file system lets every folder be written";
    EXPECT_FALSE(Viewer->SaveProject());
    ASSERT_EQ(Viewer->Errors.size(), 1u);
    EXPECT_NE(Viewer->Errors[0].find(u"keys.qpr"), WideString::npos) << WideToUtf8(Viewer->Errors[0]);
    EXPECT_NE(Viewer->Errors[0].find(u"cannot be written"), WideString::npos) << WideToUtf8(Viewer->Errors[0]);
    EXPECT_EQ(ReadBytes(Project), KeyProject);
    EXPECT_TRUE(Viewer->GetDocument()->GetModified());
    // Nothing was left behind in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Locked), {}), 1);
  }
  // Once the folder can be written, the same save goes through and reads back.
  Viewer->Errors.clear();
  EXPECT_TRUE(Viewer->SaveProject());
  EXPECT_TRUE(Viewer->Errors.empty());
  EXPECT_NE(ReadBytes(Project).find("Dokumente"), std::string::npos);
  EXPECT_FALSE(Viewer->GetDocument()->GetModified());
  // The saved project is well-formed XML to xmllint.
  TProcessOptions Check;
  Check.Program = "xmllint";
  Check.Arguments = {"--noout", Project.string()};
  Check.Capture = true;
  const TProcessResult Result = RunProcess(Check);
  if (Result.StartError == 0) {
    EXPECT_EQ(Result.ExitCode, 0) << Result.ErrorOutput;
  }
}

// Names that lead to no project, named to File > Open: refused with what the converter says of
// them, not as a damaged project.
TEST_F(ViewerTest, ANameThatLeadsToNoProjectIsRefusedAsTheConverterSaysIt) {
  std::filesystem::create_directories(Folder / "folder.qpr");
  WriteBytes(Folder / "empty.qpr", "");
  WriteBytes(Folder / "binary.qpr", std::string("\x7f" "ELF\x02\x01\x01\x00", 8));
  ASSERT_EQ(::mkfifo((Folder / "pipe.qpr").c_str(), 0600), 0);
  const struct {
    const char* Name;
    const char* Says;
  } Cases[] = {
      {"missing.qpr", "No such project file: @"},
      {"folder.qpr", "@ is a folder, not a project file"},
      {"empty.qpr", "@ is empty: it holds no project"},
      {"binary.qpr", "@ is not an XML file: it holds binary data"},
      {"pipe.qpr", "@ is not a regular file (a named pipe): a project is a file"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Viewer->Errors.clear();
    Viewer->OpenAnswer = Folder / Case.Name;
    Viewer->OpenCommand();
    ASSERT_EQ(Viewer->Errors.size(), 1u);
    std::string Says = Case.Says;
    Says.replace(Says.find('@'), 1, (Folder / Case.Name).string());
    EXPECT_NE(WideToUtf8(Viewer->Errors[0]).find(Says), std::string::npos) << WideToUtf8(Viewer->Errors[0]);
    EXPECT_EQ(Viewer->GetDocument(), nullptr);
  }
}

// The viewer with its own file dialogs.
class TDialogViewer : public TViewerWindow {
 public:
  using TViewerWindow::AskOpenFileName;
  using TViewerWindow::AskPdfFileName;
  using TViewerWindow::AskTmxFileName;
};

// Open, Import and Print to PDF start in the project's folder, wherever the program runs; the
// PDF is proposed under the project's name.
TEST_F(ViewerTest, FileDialogsStartInTheProjectsFolder) {
  const std::filesystem::path Project = Folder / "project" / "keys.qpr";
  std::filesystem::create_directories(Project.parent_path());
  WriteBytes(Project, KeyProject);
  Viewer.reset();
  auto Dialogs = std::make_unique<TDialogViewer>();
  Dialogs->show();
  ASSERT_TRUE(Dialogs->OpenProject(Project));
  ASSERT_NE(std::filesystem::current_path(), Project.parent_path());
  TNodeGrid& ProjectGrid = *Dialogs->GetView()->GetNodeGrid();
  ProjectGrid.AskImportFileName = nullptr;
  const struct {
    const char* Name;
    std::function<void()> Ask;
    const char* Proposed;
  } Cases[] = {
      {"Open", [&] { Dialogs->AskOpenFileName(); }, ""},
      {"ImportTmx", [&] { Dialogs->AskTmxFileName(); }, ""},
      {"ColumnImport", [&] { ProjectGrid.ImportTranslations(); }, ""},
      {"PrintToPdf", [&] { Dialogs->AskPdfFileName(); }, "keys.pdf"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    QString Shown, Named;
    QTimer Look;
    QObject::connect(&Look, &QTimer::timeout, [&] {
      if (auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        Shown = Dialog->directory().absolutePath();
        if (!Dialog->selectedFiles().isEmpty()) Named = QFileInfo(Dialog->selectedFiles().front()).fileName();
        Dialog->reject();
      }
    });
    Look.start(5);
    Case.Ask();
    Look.stop();
    EXPECT_EQ(Shown.toStdString(), Project.parent_path().string());
    if (*Case.Proposed) {
      EXPECT_EQ(Named.toStdString(), Case.Proposed);
    }
  }
  Dialogs.reset();
}

// The first project, loading when Escape is pressed and the cancel confirmed: nothing is shown,
// and the log sheet, brought forward, says the load was cancelled.
TEST_F(ViewerTest, ALoadCancelledWithEscapeSaysSoInTheLog) {
  std::string Rows;
  for (int I = 0; I < 400; ++I) Rows += "    <row name=\"R" + std::to_string(I) + "\" status=\"0\">Text</row>\n";
  std::string Project = KeyProject;
  Project.insert(Project.find("  </target>"), Rows);
  const std::filesystem::path Path = Write("big.qpr", Project);
  Page().ShowPage(pmStatus);
  // Another operation brought the windows up to date a moment ago: the load, shorter than the
  // time between two looks, still looks once as it starts.
  bool Escape = false;
  TaskUI().TakeMessage(Escape);
  // Escape waits in the queue; the question it brings is answered Yes.
  QCoreApplication::postEvent(Viewer.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  int Asked = 0;
  QTimer Answer;
  QObject::connect(&Answer, &QTimer::timeout, [&Asked] {
    if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++Asked;
      Box->button(QMessageBox::Yes)->click();
    }
  });
  Answer.start(5);
  EXPECT_FALSE(Viewer->OpenProject(Path));
  Answer.stop();
  EXPECT_EQ(Asked, 1);
  EXPECT_TRUE(Viewer->Errors.empty()) << "a cancel is no error";
  EXPECT_EQ(Viewer->GetDocument(), nullptr);
  EXPECT_EQ(Page().GetActivePage(), pmTask);
  TTaskView& Log = *Page().GetTaskSheet();
  ASSERT_EQ(Log.GetLineCount(), Viewer->GetTask().Log().Count());
  bool Cancelled = false;
  for (int I = 0; I < Viewer->GetTask().Log().Count(); ++I)
    Cancelled = Cancelled || Viewer->GetTask().Log().GetString(I) == u"CANCELED";
  EXPECT_TRUE(Cancelled);
}

// A project in a folder that cannot be written: File > Save fails, File > Save As... keeps the
// work in another folder (the target's file named from there), and the title marks unsaved
// changes until then. A Save As that fails leaves the project with its name.
TEST_F(ViewerTest, SaveAsKeepsTheWorkThatSaveCannot) {
  const std::filesystem::path Locked = Folder / "locked", Other = Folder / "other";
  std::filesystem::create_directories(Locked);
  std::filesystem::create_directories(Other);
  const std::filesystem::path Project = Locked / "keys.qpr", Copy = Other / "copy.qpr";
  WriteBytes(Project, KeyProject);
  ASSERT_TRUE(Viewer->OpenProject(Project));
  const auto FileAction = [this](const char* Caption) {
    emit Viewer->GetFileMenu()->aboutToShow();
    for (QAction* Action : Viewer->GetFileMenu()->actions())
      if (Action->text() == QString::fromUtf8(Caption)) return Action;
    return static_cast<QAction*>(nullptr);
  };
  ASSERT_NE(FileAction("Save &As..."), nullptr);
  // The platform's key, or Ctrl+Shift+S where it names none.
  EXPECT_EQ(FileAction("Save &As...")->shortcut(),
            QKeySequence::keyBindings(QKeySequence::SaveAs).value(0, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
  EXPECT_EQ(Viewer->windowTitle().toStdString(), "keys.qpr[*] - qlviewer");
  EXPECT_FALSE(Viewer->isWindowModified());

  // DOCS translated by typing.
  for (int R = 0; R < Grid().GetRowCount(); ++R)
    if (Grid().GetRow(R)->GetRow() == FindRow(u"DOCS")) Grid().SetCurrentRow(R);
  ASSERT_TRUE(Grid().SelectColumnKind(ckTranslation));
  Grid().setFocus();
  QTest::keyClicks(&Grid(), QStringLiteral("Dokumente"));
  QTest::keyClick(&Grid().GetCellEdit(), Qt::Key_Return);
  ASSERT_EQ(German(FindRow(u"DOCS")), u"Dokumente");
  EXPECT_TRUE(Viewer->isWindowModified());

  TLockedFolder Lock(Locked);
  if (Lock.Locked) {
    FileAction("&Save")->trigger();
    ASSERT_EQ(Viewer->Errors.size(), 1u);
    Viewer->Errors.clear();
  }
  // Into a folder that does not exist: refused, the project keeps its name and its targets theirs.
  Viewer->SaveAsAnswer = Folder / "missing" / "copy.qpr";
  FileAction("Save &As...")->trigger();
  ASSERT_EQ(Viewer->Errors.size(), 1u);
  EXPECT_NE(Viewer->Errors[0].find(u"missing"), WideString::npos) << WideToUtf8(Viewer->Errors[0]);
  EXPECT_EQ(Viewer->GetDocument()->GetFileName(), Project.string());
  EXPECT_EQ(Viewer->GetDocument()->GetNode(0)->GetNameField(), u"strings.txt");
  EXPECT_TRUE(Viewer->isWindowModified());

  Viewer->SaveAsAnswer = Copy;
  FileAction("Save &As...")->trigger();
  EXPECT_EQ(Viewer->Errors.size(), 1u) << WideToUtf8(Viewer->Errors.back());
  EXPECT_EQ(Viewer->GetDocument()->GetFileName(), Copy.string());
  EXPECT_EQ(Viewer->windowTitle().toStdString(), "copy.qpr[*] - qlviewer");
  EXPECT_FALSE(Viewer->isWindowModified());
  EXPECT_EQ(ReadBytes(Project), KeyProject);
  const std::string Saved = ReadBytes(Copy);
  EXPECT_NE(Saved.find("Dokumente"), std::string::npos);
  EXPECT_NE(Saved.find(R"(filename="..\locked\strings.txt")"), std::string::npos) << Saved;
  // Read again, the copy names the same target file.
  ASSERT_TRUE(Viewer->OpenProject(Copy));
  const auto* Target = dynamic_cast<const TStorageTarget*>(Viewer->GetDocument()->GetNode(0));
  ASSERT_NE(Target, nullptr);
  EXPECT_EQ(Target->FileName, (Locked / "strings.txt").string());
  EXPECT_EQ(German(FindRow(u"DOCS")), u"Dokumente");
}

// Save As onto a symbolic link writes the file it leads to and keeps the link, as a save onto a
// link does, also when that file does not exist yet: a link to nothing, relative or through
// another link, is written through, not replaced by a file.
TEST_F(ViewerTest, SaveAsOntoALinkWritesThroughItAlsoWhenItLeadsToNothingYet) {
  namespace fs = std::filesystem;
  fs::create_directories(Folder / "real");
  WriteBytes(Folder / "real" / "old.qpr", "old");
  ASSERT_TRUE(Viewer->OpenProject(Write("keys.qpr", KeyProject)));
  const struct {
    const char* Name;
    fs::path Link, Leads, Lands;  // the link made at Link leads to Leads; the project lands in Lands
  } Cases[] = {
      {"link_to_a_file", Folder / "a.qpr", Folder / "real" / "old.qpr", Folder / "real" / "old.qpr"},
      {"link_to_nothing", Folder / "b.qpr", Folder / "real" / "b.qpr", Folder / "real" / "b.qpr"},
      {"relative_link_to_nothing", Folder / "c.qpr", "real/c.qpr", Folder / "real" / "c.qpr"},
      {"link_to_a_link_to_nothing", Folder / "d.qpr", Folder / "b2.qpr", Folder / "real" / "d.qpr"},
  };
  fs::create_symlink(Folder / "real" / "d.qpr", Folder / "b2.qpr");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::create_symlink(C.Leads, C.Link);
    Viewer->SaveAsAnswer = C.Link;
    Viewer->SaveAsCommand();
    EXPECT_EQ(Viewer->Errors, std::vector<WideString>{});
    Viewer->Errors.clear();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(C.Link)));
    EXPECT_NE(ReadBytes(C.Lands).find("<document"), std::string::npos);
    EXPECT_EQ(Viewer->GetDocument()->GetFileName(), C.Link.string());
    EXPECT_FALSE(Viewer->GetDocument()->GetModified());
  }
  for (const auto& Entry : fs::directory_iterator(Folder / "real")) EXPECT_NE(Entry.path().extension(), ".tmp");
}

// With "usebackup" on, a backup copy that cannot be made stops the save: the viewer says which
// copy failed and why, and the project stays as it was.
TEST_F(ViewerTest, ABackupThatCannotBeMadeStopsTheSave) {
  const std::filesystem::path Project = Folder / "keys.qpr";
  const std::filesystem::path Backup = Folder / "keys.~qpr";
  WriteBytes(Project, KeyProject);
  WriteBytes(Backup, "an older backup");
  std::filesystem::permissions(Backup, std::filesystem::perms::owner_read);
  ASSERT_TRUE(Viewer->OpenProject(Project));
  ASSERT_TRUE(GetDocumentSettings().UseBackup);
  TRow* Docs = FindRow(u"DOCS");
  Docs->GetTranslation(0)->CreateValue();
  Docs->GetTranslation(0)->GetValue()->SetText(u"Dokumente");
  EXPECT_FALSE(Viewer->SaveProject());
  ASSERT_EQ(Viewer->Errors.size(), 1u);
  const std::string Shown = WideToUtf8(Viewer->Errors[0]);
  EXPECT_NE(Shown.find("Could not make the backup copy \"" + Backup.string() + "\" of \"" + Project.string() + "\" (" +
                       SystemErrorText(EACCES) + "); the file was not saved"),
            std::string::npos)
      << Shown;
  EXPECT_EQ(ReadBytes(Project), KeyProject);
  EXPECT_EQ(ReadBytes(Backup), "an older backup");
  EXPECT_TRUE(Viewer->GetDocument()->GetModified());
  for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
  // Once the backup can be written, the same save goes through and the old project is its backup.
  std::filesystem::permissions(Backup, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Viewer->Errors.clear();
  EXPECT_TRUE(Viewer->SaveProject());
  EXPECT_TRUE(Viewer->Errors.empty());
  EXPECT_EQ(ReadBytes(Backup), KeyProject);
  EXPECT_NE(ReadBytes(Project).find("Dokumente"), std::string::npos);
}

// A disk that refuses bytes part-way through File > Save (at the head, or past the first block of
// rows): the viewer says why, the project keeps its old bytes and stays modified, no
// backup or temporary file is left, and the save with room goes through.
TEST_F(ViewerTest, AFullDiskStopsTheSaveAndKeepsTheOldProject) {
  const std::filesystem::path Project = Folder / "many.qpr";
  const std::string Old = test::ManyRowsProject();
  WriteBytes(Project, Old);
  ASSERT_TRUE(Viewer->OpenProject(Project));
  TNode* Section = Viewer->GetDocument()->GetNode(0)->GetNode(0);
  ASSERT_NE(Section, nullptr);
  TRow* Row = Section->GetRow(7);
  ASSERT_EQ(Row->GetLink()->GetName(), u"Key7");
  Row->GetTranslation(0)->GetValue()->SetText(u"Schl\u00FCssel");
  ASSERT_GT(Old.size(), 400000u);
  for (const size_t Limit : {size_t(100), size_t(300000)}) {
    SCOPED_TRACE(Limit);
    Viewer->Errors.clear();
    ASSERT_TRUE(Viewer->GetDocument()->GetModified());
    {
      qltest::TFileSizeLimit Limited(static_cast<rlim_t>(Limit));
      EXPECT_FALSE(Viewer->SaveProject());
    }
    ASSERT_EQ(Viewer->Errors.size(), 1u);
    const std::string Shown = WideToUtf8(Viewer->Errors[0]);
    EXPECT_NE(Shown.find(Project.string()), std::string::npos) << Shown;
    EXPECT_NE(Shown.find(SystemErrorText(EFBIG)), std::string::npos) << Shown;
    EXPECT_TRUE(ReadBytes(Project) == Old);
    EXPECT_TRUE(Viewer->GetDocument()->GetModified());
    for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
      EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
      EXPECT_NE(Entry.path().filename(), "many.~qpr") << Entry.path();
    }
  }
  Viewer->Errors.clear();
  EXPECT_TRUE(Viewer->SaveProject());
  EXPECT_TRUE(Viewer->Errors.empty());
  EXPECT_NE(ReadBytes(Project).find("Schl\xC3\xBCssel"), std::string::npos);
  EXPECT_FALSE(Viewer->GetDocument()->GetModified());
}

// File > Save keeps the old project as "keys.~qpr" without ever leaving the project's folder: a
// link planted at that name (to a file, to a folder, to nothing) is replaced by the backup and
// every file outside stays as it was, byte for byte. A project another program still holds open
// for writing gets a backup that is a copy, which that program's later writes leave alone.
TEST_F(ViewerTest, SavingKeepsTheBackupInTheProjectsFolder) {
  namespace fs = std::filesystem;
  const fs::path Outside = Folder / "outside";
  fs::create_directories(Outside / "folder");
  WriteBytes(Outside / "victim.txt", "precious");
  WriteBytes(Outside / "folder" / "inner.txt", "inner");
  const auto FilesOutside = [&] { return testfiles::FilesBelow(Outside); };
  const auto Before = FilesOutside();
  const struct {
    const char* Name;
    fs::path Leads;  // where a link at the backup's name points; empty: no link
    bool HeldOpen;
  } Cases[] = {{"link_to_a_file", Outside / "victim.txt", false},
               {"link_to_a_folder", Outside / "folder", false},
               {"link_to_nothing", Outside / "none.qpr", false},
               {"held_open_for_writing", {}, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Project = Folder / C.Name / "keys.qpr", Backup = Folder / C.Name / "keys.~qpr";
    fs::create_directories(Project.parent_path());
    WriteBytes(Project, KeyProject);
    if (!C.Leads.empty()) fs::create_symlink(C.Leads, Backup);
    ASSERT_TRUE(Viewer->OpenProject(Project));
    ASSERT_TRUE(GetDocumentSettings().UseBackup);
    const int Writer = C.HeldOpen ? ::open(Project.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    if (C.HeldOpen) {
      ASSERT_GE(Writer, 0);
    }
    struct stat Old {};
    ASSERT_EQ(::stat(Project.c_str(), &Old), 0);
    TRow* Docs = FindRow(u"DOCS");
    Docs->GetTranslation(0)->CreateValue();
    Docs->GetTranslation(0)->GetValue()->SetText(u"Dokumente");
    emit Viewer->GetFileMenu()->aboutToShow();
    QAction* Save = nullptr;
    for (QAction* Action : Viewer->GetFileMenu()->actions())
      if (Action->text() == QStringLiteral("&Save")) Save = Action;
    ASSERT_NE(Save, nullptr);
    ASSERT_TRUE(Save->isEnabled());
    Save->trigger();
    EXPECT_TRUE(Viewer->Errors.empty()) << WideToUtf8(Viewer->Errors.empty() ? WideString() : Viewer->Errors[0]);
    EXPECT_FALSE(Viewer->GetDocument()->GetModified());
    EXPECT_NE(ReadBytes(Project).find("Dokumente"), std::string::npos);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Backup)));
    EXPECT_EQ(ReadBytes(Backup), KeyProject);
    // The old file itself, renamed, unless another program may still write it.
    struct stat Kept {};
    ASSERT_EQ(::stat(Backup.c_str(), &Kept), 0);
    EXPECT_EQ(Kept.st_ino == Old.st_ino, !C.HeldOpen);
    if (C.HeldOpen) {
      // The other program writes on into the file it holds: the backup is not that file.
      EXPECT_EQ(::pwrite(Writer, "CHANGED", 7, 0), 7);
      ::close(Writer);
      EXPECT_EQ(ReadBytes(Backup), KeyProject);
    }
    EXPECT_EQ(FilesOutside(), Before);
    for (const auto& Entry : fs::directory_iterator(Project.parent_path()))
      EXPECT_NE(Entry.path().extension(), ".tmp") << Entry.path();
    Viewer->Errors.clear();
  }
}

TEST_F(ViewerTest, StoredSplitsOutsideTheirRangeAreClamped) {
  TEnvironment& Environment = *GetEnvironment(*GlobalOptions());
  const int Saved[] = {Environment.GetTree().Width, Environment.GetEdit().Height, Environment.GetPage().Height};
  struct TCase {
    const char* Name;
    int Stored, Kept;
  } const Cases[] = {{"negative", -40, 10}, {"zero", 0, 10}, {"above_range", 250, 90}, {"huge", 2147483647, 90},
                     {"inside", 33, 33}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Environment.GetTree().Width = C.Stored;
    Environment.GetEdit().Height = C.Stored;
    Environment.GetPage().Height = C.Stored;
    TTestViewer Window;
    Window.resize(1000, 700);
    Window.show();
    ASSERT_TRUE(Window.OpenProject(Write("keys.qpr", KeyProject)));
    QApplication::processEvents();
    TDocumentView& V = *Window.GetView();
    EXPECT_EQ(V.GetFrame()->GetTree()->GetWidthPercent(), C.Kept);
    EXPECT_EQ(V.GetNodeEdit()->GetHeightPercent(), C.Kept);
    EXPECT_EQ(V.GetPage()->GetHeightPercent(), C.Kept);
    EXPECT_EQ(V.GetPage()->height(), PercentOf(V.height(), C.Kept));
    EXPECT_GE(V.GetFrame()->height(), 0);
  }
  Environment.GetTree().Width = Saved[0];
  Environment.GetEdit().Height = Saved[1];
  Environment.GetPage().Height = Saved[2];
}

// A shown document read again frees every node it had: the view lets go of them first, and
// finds its place again by names afterwards.
TEST_F(ViewerTest, AShownDocumentReadAgainLeavesNoStaleNodeInTheView) {
  const std::filesystem::path Project = Folder / "sample.qpr";
  std::filesystem::copy_file(std::filesystem::path(QL_EXAMPLES) / "sample.qpr", Project);
  ASSERT_TRUE(Viewer->OpenProject(Project));
  TDocument& Document = *Viewer->GetDocument();
  // A node below a target, and a row that is not the first.
  TNode* Messages = Document.GetNode(1)->GetNode(1);
  ASSERT_NE(Messages, nullptr);
  const WideString MessagesName = Messages->GetName();
  Document.SelectNode(Messages);
  ASSERT_EQ(Grid().GetNode(), Messages);
  ASSERT_GE(Grid().GetRowCount(), 3);
  Grid().SetCurrentRow(2);
  const WideString RowName(Grid().GetCurrentGridRow()->GetRow()->GetLink()->GetName());
  // An edit to undo and validation results: both point at rows the load frees.
  Grid().SetCellText(*Grid().GetCurrentGridCol(), *Grid().GetCurrentGridRow(), u"x");
  Document.GetUndoStack().Push(std::make_unique<TGridEditEvent>(Messages, *Grid().GetCurrentGridCol(),
                                                                *Grid().GetCurrentGridRow(), u"", u"x"));
  ASSERT_GT(Document.GetUndoStack().GetCount(), 0);
  // What the view holds whenever the load lets the user interface in.
  std::vector<std::pair<TNode*, int>> Seen;
  TTask& Task = Viewer->GetTask();
  Task.OnProgress = [&](TTask&) {
    Seen.emplace_back(Grid().GetNode(), Grid().GetRowCount());
    QApplication::processEvents();
  };
  Document.LoadFromFile(Project.string());
  Task.OnProgress = nullptr;
  EXPECT_EQ(Document.GetUndoStack().GetCount(), 0) << "no undo event is left over the freed rows";
  ASSERT_FALSE(Seen.empty());
  for (const auto& [Node, Rows] : Seen) {
    EXPECT_EQ(Node, nullptr);
    EXPECT_EQ(Rows, 0);
  }
  // The bookmark finds the place again in the new nodes: the node by its path, the row by its
  // context.
  ASSERT_NE(Document.GetSelectedNode(), nullptr);
  EXPECT_EQ(Document.GetSelectedNode()->GetName(), MessagesName);
  EXPECT_EQ(Document.GetSelectedNode(), Document.GetNode(1)->GetNode(1));
  EXPECT_EQ(Grid().GetNode(), Document.GetSelectedNode());
  EXPECT_EQ(Grid().GetCurrentRowIndex(), 2);
  ASSERT_NE(Grid().GetCurrentGridRow(), nullptr);
  EXPECT_EQ(Grid().GetCurrentGridRow()->GetRow()->GetLink()->GetName(), RowName);
  EXPECT_FALSE(Viewer->grab().isNull());
}

// Escape while another project loads: the shown project stays as it was, with no message (the
// user asked for it), and the next open reads the file whole.
TEST_F(ViewerTest, EscapeDuringALoadLeavesTheShownProjectAsItWas) {
  const std::filesystem::path Shown = Folder / "sample.qpr";
  std::filesystem::copy_file(std::filesystem::path(QL_EXAMPLES) / "sample.qpr", Shown);
  ASSERT_TRUE(Viewer->OpenProject(Shown));
  TDocument* Before = Viewer->GetDocument();
  Before->SelectNode(Before->GetNode(1));
  const TNode* Node = Grid().GetNode();
  const int Rows = Grid().GetRowCount();
  const QString Title = Viewer->windowTitle();
  const std::filesystem::path Other = Folder / "windows.qpr";
  std::filesystem::copy_file(std::filesystem::path(QL_EXAMPLES) / "windows.qpr", Other);
  // The key waits in the queue until the load lets the user interface in; the question whether
  // to cancel is answered Yes.
  struct TYes : TQtTaskUI {
    bool Confirm(WideStringView, bool) override { return true; }
  } Yes;
  ITaskUI& BeforeUI = TaskUI();
  SetTaskUI(&Yes);
  QCoreApplication::postEvent(Viewer.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_FALSE(Viewer->OpenProject(Other));
  SetTaskUI(&BeforeUI);
  EXPECT_TRUE(Viewer->Errors.empty()) << WideToUtf8(Viewer->Errors.empty() ? WideString() : Viewer->Errors[0]);
  EXPECT_EQ(Viewer->GetDocument(), Before);
  EXPECT_EQ(Grid().GetNode(), Node);
  EXPECT_EQ(Grid().GetRowCount(), Rows);
  EXPECT_EQ(Viewer->windowTitle(), Title);
  ASSERT_TRUE(Viewer->OpenProject(Other));
  EXPECT_NE(Viewer->GetDocument(), Before);
  EXPECT_EQ(Viewer->GetDocument()->GetFileName(), std::filesystem::absolute(Other).lexically_normal().string());
}

TEST_F(ViewerTest, OpenCommandAsksForUnsavedChangesFirst) {
  ASSERT_TRUE(Viewer->OpenProject(Write("keys.qpr", KeyProject)));
  const std::filesystem::path Other = Write("other.qpr", KeyProject);
  Viewer->GetDocument()->MarkModified();
  TDocument* Shown = Viewer->GetDocument();
  Viewer->OpenAnswer = Other;
  Viewer->SaveAnswer = QMessageBox::Cancel;
  Viewer->OpenCommand();
  EXPECT_EQ(Viewer->GetDocument(), Shown);
  Viewer->SaveAnswer = QMessageBox::No;
  Viewer->OpenCommand();
  ASSERT_NE(Viewer->GetDocument(), nullptr);
  EXPECT_NE(Viewer->GetDocument()->GetFileName().find("other.qpr"), std::string::npos);
  EXPECT_EQ(ReadBytes(Folder / "keys.qpr"), KeyProject);
}

// The viewer says why its debug log is off, as the converter does: here its folder in the
// temporary folder was made by another user (the program's own folder is not this user's to
// write). The viewer keeps running; it is ended once the line is there.
TEST(ViewerProgram, SaysWhyTheDebugLogIsOff) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the viewer as another user (nobody)";
  const std::filesystem::path Temp = TestFolder() / "debuglogoff";
  struct TRemove {
    std::filesystem::path Folder;
    ~TRemove() { testfiles::RemoveTestFolder(Folder); }
  } Remove{Temp.parent_path()};
  std::filesystem::create_directories(Temp / "quillory-65534");
  std::filesystem::permissions(Temp, std::filesystem::perms::all);
  std::filesystem::permissions(Temp / "quillory-65534", std::filesystem::perms::owner_all |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::group_exec |
                                                             std::filesystem::perms::others_read |
                                                             std::filesystem::perms::others_exec);
  const std::filesystem::path Program = QL_VIEWER_PROGRAM;
  if (std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups test -x '" + Program.string() + "'").c_str()) != 0)
    GTEST_SKIP() << "the user nobody cannot reach " << Program;
  if (std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups test -x '" + Temp.string() + "'").c_str()) != 0)
    GTEST_SKIP() << "the user nobody cannot reach the test's folder " << Temp << " (TMPDIR is private)";
  const std::filesystem::path Err = Temp / "err.txt", Pid = Temp / "pid.txt";
  // One shell runs it, and the cd stands apart from the backgrounded command, so $! is the
  // viewer's own process and the test can stop it (a shell around it would expand $! to nothing).
  const std::string Command = "cd '" + Temp.string() +
                              "' || exit 1; env -u HOME -u DISPLAY -u WAYLAND_DISPLAY -u XDG_STATE_HOME QT_QPA_PLATFORM=offscreen "
                              "TMPDIR='" + Temp.string() + "' setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                              Program.string() + "' >/dev/null 2>'" + Err.string() + "' </dev/null & echo $! >'" +
                              Pid.string() + "'";
  ASSERT_EQ(std::system(Command.c_str()), 0);
  const std::string Line = "qlviewer: The debug log is off for this run (the folder " + (Temp / "quillory-65534").string() +
                           " is not this user's own";
  const ::testing::AssertionResult Said =
      test::WaitUntil([&] { return ReadBytes(Err).find(Line) != std::string::npos; }, "the viewer's line " + Line);
  const pid_t Viewer = static_cast<pid_t>(std::atol(ReadBytes(Pid).c_str()));
  if (Viewer > 0) ::kill(Viewer, SIGKILL);
  EXPECT_GT(Viewer, 0) << "no process id of the viewer to stop";
  EXPECT_TRUE(Said) << ReadBytes(Err);
  EXPECT_EQ(ReadBytes(Err).find("qlviewer: The debug log is off"), ReadBytes(Err).rfind("qlviewer: The debug log is off"));
}


// One of the two viewers of ViewerProgram.TwoViewersSaveOneProjectAtOnce, run only as its child
// (the suite is off otherwise): opens the project QL_SAVER_PROJECT names, makes QL_SAVER_READY,
// waits for QL_SAVER_GO to exist and saves the project by File > Save QL_SAVER_ROUNDS times.
TEST(DISABLED_ViewerSaver, SavesTheProjectAgainAndAgain) {
  const char* Project = std::getenv("QL_SAVER_PROJECT");
  if (!Project) GTEST_SKIP() << "run by ViewerProgram.TwoViewersSaveOneProjectAtOnce";
  TTestViewer Viewer;
  Viewer.show();
  ASSERT_TRUE(Viewer.OpenProject(std::filesystem::path(Project)));
  emit Viewer.GetFileMenu()->aboutToShow();
  QAction* Save = FindMenuEntry(*Viewer.GetFileMenu(), {"&Save"});
  ASSERT_TRUE(Save && Save->isEnabled());
  WriteBytes(std::getenv("QL_SAVER_READY"), "");
  const std::filesystem::path Go = std::getenv("QL_SAVER_GO");
  ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(Go); }, "the other viewer"));
  const int Rounds = std::atoi(std::getenv("QL_SAVER_ROUNDS"));
  for (int Round = 0; Round < Rounds; ++Round) {
    Viewer.GetDocument()->SetModified(true);
    Save->trigger();
    ASSERT_TRUE(Viewer.Errors.empty()) << "save " << Round << ": " << WideToUtf8(Viewer.Errors.front());
    ASSERT_FALSE(Viewer.GetDocument()->GetModified()) << "save " << Round;
  }
}

// Two viewers save one project at once, save after save, the second in a PID namespace of its own
// (a container, or another machine on a shared folder, whose process ids say nothing here): each
// keeps its temporary file while it writes (its lock says it runs, whatever its process id),
// neither removes the other's for a stopped save's, every save succeeds, and the project is whole
// after them with no temporary file left.
TEST(ViewerProgram, TwoViewersSaveOneProjectAtOnce) {
  if (!test::CanMakePidNamespace()) GTEST_SKIP() << "no PID namespace may be made here (it needs root or a user namespace)";
  const std::filesystem::path Folder = TestFolder();
  const std::filesystem::path File = Folder / "big.qpr";
  WriteBytes(File, test::ManyRowsProject());
  // The project as one save alone writes it, but for the time of the save.
  const auto Undated = [](const std::string& Text) {
    return std::regex_replace(Text, std::regex("date=\"[^\"]*\""), "date=\"\"");
  };
  std::string Whole;
  {
    TTestViewer Viewer;
    ASSERT_TRUE(Viewer.OpenProject(File));
    ASSERT_TRUE(Viewer.SaveProject());
    Whole = Undated(ReadBytes(File));
  }
  constexpr int Rounds = 20;
  const std::filesystem::path Self = std::filesystem::read_symlink("/proc/self/exe");
  // A viewer as a process of its own (OwnNamespace: the first of a PID namespace of its own), its
  // temporary folder and output (Name.out, Name.err) its own; the process to wait for.
  auto Start = [&](const std::string& Name, bool OwnNamespace) {
    std::vector<std::string> Texts;
    for (char** E = environ; *E; ++E)
      if (std::string_view(*E).rfind("TMPDIR=", 0) != 0) Texts.emplace_back(*E);
    std::filesystem::create_directories(Folder / Name);
    Texts.push_back("TMPDIR=" + (Folder / Name).string());
    Texts.push_back("QL_SAVER_PROJECT=" + File.string());
    Texts.push_back("QL_SAVER_READY=" + (Folder / (Name + ".ready")).string());
    Texts.push_back("QL_SAVER_GO=" + (Folder / "go").string());
    Texts.push_back("QL_SAVER_ROUNDS=" + std::to_string(Rounds));
    std::vector<char*> Env;
    for (std::string& Text : Texts) Env.push_back(Text.data());
    Env.push_back(nullptr);
    const std::string Out = (Folder / (Name + ".out")).string(), Err = (Folder / (Name + ".err")).string();
    return test::StartChild(
        [&] {
          const int I = ::open("/dev/null", O_RDONLY);
          const int O = ::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          const int E = ::open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          if (I < 0 || O < 0 || E < 0) ::_exit(99);
          ::dup2(I, 0);
          ::dup2(O, 1);
          ::dup2(E, 2);
          char* const Arguments[] = {const_cast<char*>(Self.c_str()), const_cast<char*>("--gtest_also_run_disabled_tests"),
                                     const_cast<char*>("--gtest_filter=DISABLED_ViewerSaver.*"), nullptr};
          ::execve(Self.c_str(), Arguments, Env.data());
          ::_exit(98);
        },
        OwnNamespace);
  };
  const pid_t Here = Start("here", false), There = Start("there", true);
  const bool Ready = test::WaitUntil(
      [&] { return std::filesystem::exists(Folder / "here.ready") && std::filesystem::exists(Folder / "there.ready"); },
      "both viewers to open the project", std::chrono::seconds(120));
  WriteBytes(Folder / "go", "");
  // Each ends by itself: a viewer that waits for the other gives up after its deadline.
  int HereStatus = 0, ThereStatus = 0;
  EXPECT_TRUE(test::WaitForChild(Here, HereStatus, "the viewer here to end"));
  EXPECT_TRUE(test::WaitForChild(There, ThereStatus, "the viewer in its own namespace to end"));
  EXPECT_TRUE(Ready);
  for (const auto& [Name, Status] : {std::pair<std::string, int>{"here", HereStatus}, {"there", ThereStatus}}) {
    const std::string Out = ReadBytes(Folder / (Name + ".out"));
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Name << ": " << Status << "\n" << Out << ReadBytes(Folder / (Name + ".err"));
    EXPECT_NE(Out.find("[  PASSED  ] 1 test"), std::string::npos) << Name << ": " << Out;
  }
  const std::string Written = Undated(ReadBytes(File));
  EXPECT_TRUE(Written == Whole) << "the project is not whole: " << Written.size() << " bytes, not " << Whole.size();
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename().string();
    EXPECT_FALSE(Name.front() == '.' && Name.ends_with(".tmp")) << "left behind: " << Name;
  }
  testfiles::RemoveTestFolder(Folder);
}


// The program started with a project's name, as a user starts it, under a virtual X server: the
// window's title names the project it opened whatever bytes or parts the name has (one that
// begins with "-" after "--", which ends the options), a name that leads to no project gets a
// message box instead, and no file in the folder changes. An option, or more than one name, gets
// the usage line and status 2.
TEST(ViewerProgram, OpensTheProjectItsArgumentNames) {
  if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb or xwininfo is not installed (packages xvfb, x11-utils)";
  namespace fs = std::filesystem;
  const fs::path Folder = TestFolder();
  const fs::path Project = fs::path(QL_EXAMPLES) / "sample.qpr";
  fs::create_directories(Folder / "work" / "sub");
  fs::create_directories(Folder / "home");
  for (const char* Name : {"caf\xE9.qpr", "s p'a\"ce.qpr", "a.qpr", "-dash.qpr"}) fs::copy_file(Project, Folder / "work" / Name);
  const auto Before = testfiles::FilesBelow(Folder / "work");
  const test::TXvfbServer Server;
  ASSERT_FALSE(Server.Display().empty()) << Server.Error();
  const std::string& Display = Server.Display();
  const auto Windows = [&] {
    const std::string Out = (Folder / "windows.txt").string();
    // xwininfo prints titles in its locale's charset: without a UTF-8 one (a bare environment)
    // every title that is not ASCII comes out as a conversion failure.
    std::system(("LC_ALL=C.UTF-8 DISPLAY=" + Display + " xwininfo -root -tree >'" + Out + "' 2>/dev/null").c_str());
    return ReadBytes(Out);
  };
  // The program with Arguments, its standard error into the file Errors (or nowhere).
  const auto Start = [&](const std::vector<std::string>& Arguments, const fs::path& Errors = "/dev/null") {
    return test::StartChild(
        [&] {
          const int I = ::open("/dev/null", O_RDWR);
          const int E = ::open(Errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          if (I < 0 || E < 0 || ::chdir((Folder / "work").c_str()) != 0) ::_exit(99);
          ::dup2(I, 0);
          ::dup2(I, 1);
          ::dup2(E, 2);
          ::unsetenv("QT_QPA_PLATFORM");
          ::unsetenv("WAYLAND_DISPLAY");
          ::unsetenv("XDG_CONFIG_HOME");
          ::setenv("DISPLAY", Display.c_str(), 1);
          ::setenv("HOME", (Folder / "home").c_str(), 1);
          const std::string Program = QL_VIEWER_PROGRAM;
          std::vector<char*> Argv = {const_cast<char*>(Program.c_str())};
          for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
          Argv.push_back(nullptr);
          ::execv(Program.c_str(), Argv.data());
          ::_exit(98);
        },
        false);
  };
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Seen;  // in the tree of windows once the start-up is done
    size_t Times = 1;  // so many times
  } Rows[] = {
      // Latin-1 bytes: opened as they are, shown with a replacement character.
      {"name_not_utf8", {"caf\xE9.qpr"}, "\"caf\xEF\xBF\xBD.qpr - qlviewer\""},
      {"spaces_and_quotes", {"s p'a\"ce.qpr"}, "\"s p'a\"ce.qpr - qlviewer\""},
      {"relative_path_through_dot_dot", {"./sub/../a.qpr"}, "\"a.qpr - qlviewer\""},
      {"dash_after_the_end_of_options", {"--", "-dash.qpr"}, "\"-dash.qpr - qlviewer\""},
      {"plain_name_after_the_end_of_options", {"--", "a.qpr"}, "\"a.qpr - qlviewer\""},
      // The message box over the empty window.
      {"missing", {"missing.qpr"}, "\"qlviewer\": (\"qlviewer\" \"qlviewer\")", 2},
      {"missing_dash_after_the_end_of_options", {"--", "-missing.qpr"}, "\"qlviewer\": (\"qlviewer\" \"qlviewer\")", 2},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const pid_t Viewer = Start(Row.Arguments);
    ASSERT_GT(Viewer, 0);
    std::string Seen;
    const auto Count = [&](const std::string& Text) {
      size_t N = 0;
      for (size_t At = Text.find(Row.Seen); At != std::string::npos; At = Text.find(Row.Seen, At + 1)) ++N;
      return N;
    };
    EXPECT_TRUE(test::WaitUntil([&] { return Count(Seen = Windows()) >= Row.Times; }, Row.Seen, std::chrono::seconds(60)))
        << Seen;
    ::kill(Viewer, SIGKILL);
    int Status = 0;
    EXPECT_TRUE(test::WaitForChild(Viewer, Status, "the viewer to end"));
    EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) << "ended before it was stopped: " << Status;
  }
  const std::vector<std::string> Refused[] = {{"-dash.qpr"}, {"-"}, {"a.qpr", "b.qpr"}, {"--", "a.qpr", "b.qpr"}};
  for (const auto& Arguments : Refused) {
    SCOPED_TRACE(Arguments.front() + (Arguments.size() > 1 ? " " + Arguments[1] : std::string()));
    const fs::path Errors = Folder / "errors.txt";
    const pid_t Viewer = Start(Arguments, Errors);
    ASSERT_GT(Viewer, 0);
    int Status = 0;
    ASSERT_TRUE(test::WaitForChild(Viewer, Status, "the viewer to refuse its arguments"));
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 2) << Status;
    EXPECT_NE(ReadBytes(Errors).find("usage: qlviewer [project.qpr]\n"), std::string::npos) << ReadBytes(Errors);
    fs::remove(Errors);
  }
  EXPECT_EQ(testfiles::FilesBelow(Folder / "work"), Before);
  testfiles::RemoveTestFolder(Folder);
}

}  // namespace
}  // namespace ql::viewertest
