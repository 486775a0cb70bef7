// The viewer's help: the file made from the project's help page when the viewer is built lies
// where the viewer's start-up looks for it; every keyword of the menus a user meets on the example
// projects (menu bar, tree, grid, sheets) has its page in it; and F1 opens the page of the
// highlighted entry (a submenu's choice that of its submenu) or of the window, with no message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "core/popup_menu.h"
#include "core/task.h"
#include "core/ui/widgets/html_help.h"
#include "core/ui_locale.h"
#include "document/document.h"
#include "document/nodes.h"
#include "document/ui/node_editor.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"
#include "views/ui/info_page.h"
#include "views/ui/node_info_view.h"
#include "views/ui/status_view.h"
#include "views/ui/task_view.h"
#include "views/ui/validate_view.h"

namespace ql::viewertest {
namespace {

// Where the viewer's start-up looks for its help (the program's file, the user interface's
// language), as it does for the program itself.
std::filesystem::path ViewerHelpFile() {
  TQlHtmlHelp Help;
  Help.SetDefaultFileName(QL_VIEWER_PROGRAM, GetUILocale(0));
  return Help.FileName;
}

class ViewerHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef QL_HAVE_VIEWER_HELP
    GTEST_SKIP() << "chmcmd (Debian package fp-utils) is not installed: the viewer was built without its help file";
#endif
    HelpFile = ViewerHelpFile();
    Folder = TestFolder();
    std::filesystem::copy(QL_EXAMPLES, Folder / "examples", std::filesystem::copy_options::recursive);
    Viewer = std::make_unique<TTestViewer>();
    Viewer->setProperty(HelpKeywordProperty, QStringLiteral("qlviewer"));
    Viewer->show();
    TQlHtmlHelp& Help = *HelpIndex();
    SavedFile = Help.FileName;
    Help.FileName = HelpFile;
    Help.ReportError = [this](const WideString& Message) { Said.push_back(WideToUtf8(Message)); };
  }
  void TearDown() override {
    if (TQlHtmlHelp* Help = HelpIndex()) {
      Help->ReportError = nullptr;
      if (!SavedFile.empty()) Help->FileName = SavedFile;
    }
    Viewer.reset();
    if (!Folder.empty()) testfiles::RemoveTestFolder(Folder);
  }
  TDocument& Document() { return *Viewer->GetDocument(); }
  TNodeGrid& Grid() { return *Viewer->GetView()->GetNodeGrid(); }

  static void Collect(const QMenu& Menu, std::set<std::string>& Keywords) {
    for (QAction* Action : Menu.actions()) {
      if (Action->isSeparator()) continue;
      const QString Keyword = Action->property(HelpKeywordProperty).toString();
      if (!Keyword.isEmpty()) Keywords.insert(Keyword.toStdString());
      if (Action->menu()) Collect(*Action->menu(), Keywords);
    }
  }
  static void Collect(const TQlMenuItem& Items, std::set<std::string>& Keywords) {
    for (int I = 0; I < Items.Count(); ++I) {
      const TQlMenuItem& Item = *Items.GetItem(I);
      if (!Item.GetHelpKeyword().empty()) Keywords.insert(Item.GetHelpKeyword());
      if (Item.HasSubMenu()) Collect(Item, Keywords);
    }
  }
  // The menu bar's menus as they open now.
  void CollectMenuBar(std::set<std::string>& Keywords) {
    for (QMenu* Menu : {Viewer->GetFileMenu(), Viewer->GetEditMenu(), Viewer->GetGoMenu(), Viewer->GetProjectMenu()}) {
      emit Menu->aboutToShow();
      Collect(*Menu, Keywords);
    }
  }
  // The grid's header, cell, row and view menus on the node it shows.
  void CollectGrid(std::set<std::string>& Keywords) {
    for (int C = 0; C < Grid().GetColCount(); ++C) {
      Collect(*Grid().BuildColumnMenu(C), Keywords);
      if (Grid().GetRowCount() > 0) Collect(*Grid().BuildCellMenu(C, 0), Keywords);
    }
    if (Grid().GetRowCount() > 0) Collect(*Grid().BuildRowMenu(0), Keywords);
    Collect(*Grid().BuildViewMenu(), Keywords);
  }
  static QAction* Find(const QMenu& Menu, std::initializer_list<const char*> Path) { return FindMenuEntry(Menu, Path); }

  std::filesystem::path HelpFile, SavedFile, Folder;
  std::unique_ptr<TTestViewer> Viewer;
  std::vector<std::string> Said;
};

TEST_F(ViewerHelpTest, TheHelpFileLiesWhereTheViewerLooksForIt) {
  EXPECT_EQ(HelpFile.filename(), "qlviewer.chm");
  EXPECT_EQ(HelpFile.parent_path(), std::filesystem::path(QL_VIEWER_PROGRAM).parent_path());
  ASSERT_TRUE(std::filesystem::is_regular_file(HelpFile)) << HelpFile;
  EXPECT_NO_THROW(TChmFile{HelpFile});
}

// The menus of the menu bar, of every node of every example (as the tree and the Project menu show
// them), of the grid on each node's rows and of the four sheets: each keyword names a page of the
// help file.
TEST_F(ViewerHelpTest, EveryKeywordOfTheMenusHasItsPage) {
  std::set<std::string> Keywords{"qlviewer"};
  for (const char* Example : {"sample.qpr", "net_db.qpr", "vcl_vb.qpr", "windows.qpr", "xml_src_device.qpr"}) {
    SCOPED_TRACE(Example);
    ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / Example));
    TDocument& Project = Document();
    Project.SelectNode(&Project);
    CollectMenuBar(Keywords);
    // Each node's menu as the tree and the Project menu show it, and the grid's menus on its rows.
    std::function<void(TNode&)> Visit = [&](TNode& Node) {
      TQlPopupMenu Menu;
      Node.FillPopupMenu(Menu);
      Project.FillDocumentCommands(Menu);
      Collect(Menu.Items(), Keywords);
      Grid().SetNode(&Node);
      CollectGrid(Keywords);
      for (int I = 0; I < Node.GetNodeCount(); ++I) Visit(*Node.GetNode(I));
    };
    Visit(Project);
    TQlPopupMenu Tree;
    Viewer->GetView()->GetFrame()->GetTree()->FillPopupMenu(Tree);
    Collect(Tree.Items(), Keywords);
    // The sheets' menus, with a log line and validation results to act on.
    GlobalTask()->WriteLn(u"line");
    Viewer->ValidateCommand();
    TDocumentPage& Page = *Viewer->GetView()->GetPage();
    TQlPopupMenu Sheets;
    Page.GetTaskSheet()->FillPopupMenu(Sheets);
    Page.GetValidateView()->FillPopupMenuAt(Sheets, 2, 2);
    Page.GetStatusView()->FillPopupMenu(Sheets);
    Page.GetNodeInfoView()->FillPopupMenu(Sheets);
    Collect(Sheets.Items(), Keywords);
  }
  EXPECT_GT(Keywords.size(), 90u) << "the walk met the menus";
  const TChmFile Help(HelpFile);
  std::string Missing;
  for (const std::string& Keyword : Keywords)
    if (!Help.Contains("/" + Keyword + ".htm")) Missing += Keyword + " ";
  EXPECT_EQ(Missing, "");
}

// F1 on an entry opens its page in the help browser; on a submenu's choice without a keyword of
// its own, the submenu's page; in the grid and the form editor, their pages; on the window, the
// viewer's page.
TEST_F(ViewerHelpTest, F1OpensThePageOfTheEntryOrTheWindow) {
  ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / "sample.qpr"));
  Document().SelectNode(Document().GetNode(0));
  struct TCase {
    const char* Name;
    std::function<QMenu*()> Menu;
    std::initializer_list<const char*> Entry;
    const char* Title;
  };
  const TCase Cases[] = {
      {"File", [&] { return Viewer->GetFileMenu(); }, {"&Open..."}, "Open..."},
      {"Edit", [&] { return Viewer->GetEditMenu(); }, {"R&eplace..."}, "Replace..."},
      {"Go", [&] { return Viewer->GetGoMenu(); }, {"Next Row &Not Yet Translated"}, "Next Row Not Yet Translated"},
      {"ProjectEntry", [&] { return Viewer->GetProjectMenu(); }, {"Validate"}, "Validate"},
      {"ProjectStatusChoice", [&] { return Viewer->GetProjectMenu(); }, {"Status", "Changed"}, "Status"},
      {"RowStatusChoice", [&] { return Grid().BuildRowMenu(0); }, {"Row Status", "New"}, "Row Status"},
      {"ColumnSort", [&] { return Grid().BuildColumnMenu(0); }, {"Sort Ascending"}, "Sort Ascending"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    QMenu* Menu = Case.Menu();
    ASSERT_NE(Menu, nullptr);
    // The menu opened (the menu bar's fill themselves as they open), then the one that holds the
    // entry, with the entry highlighted.
    Menu->popup(Viewer->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
    QAction* Entry = Find(*Menu, Case.Entry);
    ASSERT_NE(Entry, nullptr);
    QMenu* Holder = Menu;
    if (Case.Entry.size() == 2) {
      QAction* Sub = Find(*Menu, {*Case.Entry.begin()});
      ASSERT_NE(Sub, nullptr);
      Holder = Sub->menu();
      Holder->popup(Viewer->mapToGlobal(QPoint(60, 60)));
      ASSERT_TRUE(QTest::qWaitForWindowExposed(Holder));
    }
    Holder->setActiveAction(Entry);
    Said.clear();
    QTest::keyClick(Holder, Qt::Key_F1);
    EXPECT_EQ(Said, std::vector<std::string>{});
    ASSERT_NE(HelpIndex()->Browser(), nullptr);
    EXPECT_EQ(HelpIndex()->Browser()->documentTitle().toStdString(), Case.Title);
    Holder->close();
    Menu->close();
  }
  // The grid's own page, which says what its colours and letters mean; the window's own page from
  // the tree, which names none of its own.
  Grid().setFocus();
  Said.clear();
  QTest::keyClick(&Grid(), Qt::Key_F1);
  EXPECT_EQ(Said, std::vector<std::string>{});
  EXPECT_EQ(HelpIndex()->Browser()->documentTitle().toStdString(), "The translation grid");
  EXPECT_TRUE(HelpIndex()->Browser()->toPlainText().contains(QStringLiteral("T Translated")))
      << "the grid's page explains the status letters";
  QWidget* Tree = Viewer->GetView()->GetFrame()->GetTree();
  Tree->setFocus();
  QTest::keyClick(Tree, Qt::Key_F1);
  EXPECT_EQ(HelpIndex()->Browser()->documentTitle().toStdString(), "The viewer");
  EXPECT_TRUE(HelpIndex()->Browser()->toPlainText().contains(QStringLiteral("Replace...")))
      << "the viewer's page lists the commands";
  // The form editor's page, with its keys.
  ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / "windows.qpr"));
  Document().SelectNode(Document().FindNode(u"100", nullptr, true));
  QWidget* FormEditor = Viewer->GetView()->GetNodeEdit()->GetEditor();
  ASSERT_NE(FormEditor, nullptr);
  FormEditor->setFocus();
  QTest::keyClick(FormEditor, Qt::Key_F1);
  EXPECT_EQ(HelpIndex()->Browser()->documentTitle().toStdString(), "The form editor");
  EXPECT_TRUE(HelpIndex()->Browser()->toPlainText().contains(QStringLiteral("Ctrl+arrow moves")));
}

// F1 in a dialog opens the dialog's own page: in Find and Replace (on the line they open on),
// and in Go to Row, which takes the page of the menu entry chosen to open it.
TEST_F(ViewerHelpTest, F1InADialogOpensItsOwnPage) {
  ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / "sample.qpr"));
  Document().SelectNode(Document().GetNode(0));
  const struct {
    const char* Name;
    QMenu* Menu;
    const char* Entry;
    const char* Title;
  } Cases[] = {
      {"Find", Viewer->GetEditMenu(), "&Find...", "Find..."},
      {"Replace", Viewer->GetEditMenu(), "R&eplace...", "Replace..."},
      {"GoToRow", Viewer->GetGoMenu(), "Go to &Row...", "Go to Row..."},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Case.Menu->popup(Viewer->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Case.Menu));
    QAction* Entry = Find(*Case.Menu, {Case.Entry});
    ASSERT_NE(Entry, nullptr);
    Case.Menu->setActiveAction(Entry);
    std::string Title;
    bool Shown = false;
    // F1 on the dialog's focused control once it shows, then the dialog closed.
    QTimer Answer;
    QObject::connect(&Answer, &QTimer::timeout, [&] {
      QWidget* Dialog = QApplication::activeModalWidget();
      if (!Dialog) return;
      Answer.stop();
      Shown = true;
      QWidget* Focused = Dialog->focusWidget() ? Dialog->focusWidget() : Dialog;
      QTest::keyClick(Focused, Qt::Key_F1);
      if (HelpIndex()->Browser()) Title = HelpIndex()->Browser()->documentTitle().toStdString();
      Dialog->close();
    });
    Answer.start(10);
    Said.clear();
    QTest::keyClick(Case.Menu, Qt::Key_Return);
    Answer.stop();
    EXPECT_TRUE(Shown);
    EXPECT_EQ(Title, Case.Title);
    EXPECT_EQ(Said, std::vector<std::string>{});
  }
}

// File > Exit with the help window open ends the program: the help window closes with the
// viewer, and the application's event loop ends as the program's main() runs it.
TEST_F(ViewerHelpTest, ExitWithTheHelpWindowOpenEndsTheProgram) {
  Viewer->GetView()->GetNodeGrid()->setFocus();
  QTest::keyClick(Viewer->GetView()->GetNodeGrid(), Qt::Key_F1);
  ASSERT_NE(HelpIndex()->Browser(), nullptr);
  ASSERT_TRUE(HelpIndex()->Browser()->isVisible());
  QAction* Exit = Find(*Viewer->GetFileMenu(), {"E&xit"});
  ASSERT_NE(Exit, nullptr);
  // The loop is left when the last window closes; a deadline ends it otherwise.
  QTimer Deadline;
  Deadline.setSingleShot(true);
  QObject::connect(&Deadline, &QTimer::timeout, [] { QApplication::exit(2); });
  Deadline.start(30000);
  QTimer::singleShot(0, Exit, &QAction::trigger);
  EXPECT_EQ(QApplication::exec(), 0) << "the program still ran after Exit";
  EXPECT_FALSE(HelpIndex()->Browser()->isVisible());
  EXPECT_FALSE(Viewer->isVisible());
}

}  // namespace
}  // namespace ql::viewertest
