// What the viewer keeps around a translator's work: the help window opens beside the main window,
// wholly on the screen; the window's size, place and maximised state come back at the next start
// (the options' environment); the translation columns shown and the language edited come back
// when the project opens again (its desktop file, ".qds"); and the project tree selects a node by
// its first letters as they are typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <fstream>
#include <sstream>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "core/task.h"
#include "core/ui/widgets/html_help.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/undo.h"
#include "views/environment.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"

namespace ql::viewertest {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

class ViewerDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = TestFolder();
    fs::copy(QL_EXAMPLES, Folder / "examples", fs::copy_options::recursive);
    Viewer = std::make_unique<TTestViewer>();
    Viewer->show();
  }
  void TearDown() override {
    Viewer.reset();
    testfiles::RemoveTestFolder(Folder);
  }
  TEnvironment& Environment() const { return *GetEnvironment(*GlobalOptions()); }
  TGrid& Grid() const { return *Viewer->GetView()->GetNodeGrid(); }
  TDocument& Document() const { return *Viewer->GetDocument(); }
  // The names of the translation columns shown, left to right, and the language edited.
  std::string Shown() const {
    std::string Text;
    for (int C = 0; C < Grid().GetColCount(); ++C)
      if (Grid().GetCol(C)->GetKind() == ckTranslation) Text += WideToUtf8(Grid().GetCol(C)->GetCaption()) + " ";
    const TLanguage* Current = Document().GetCurrentLanguage();
    return Text + "edited: " + (Current ? WideToUtf8(Current->LocalizedName) : std::string());
  }

  fs::path Folder;
  std::unique_ptr<TTestViewer> Viewer;
};

TEST_F(ViewerDesktop, TheHelpWindowOpensBesideTheMainWindowOnTheScreen) {
#ifndef QL_HAVE_VIEWER_HELP
  GTEST_SKIP() << "chmcmd (Debian package fp-utils) is not installed: the viewer was built without its help file";
#endif
  // The index as the viewer's start-up makes it, with no help window yet.
  StartUpHelpIndex(QL_VIEWER_PROGRAM);
  std::vector<WideString> Said;
  HelpIndex()->ReportError = [&](const WideString& Message) { Said.push_back(Message); };
  const QRect Room = Viewer->screen()->availableGeometry();
  Viewer->setGeometry(Room.left() + 20, Room.top() + 30, Room.width() / 2 - 20, Room.height() / 2);
  Viewer->setProperty(HelpKeywordProperty, QStringLiteral("qlviewer"));
  Viewer->activateWindow();
  QApplication::processEvents();
  QTest::keyClick(Viewer.get(), Qt::Key_F1);
  EXPECT_EQ(Said, std::vector<WideString>{});
  THelpBrowser* Browser = HelpIndex()->Browser();
  ASSERT_NE(Browser, nullptr);
  ASSERT_TRUE(Browser->isVisible());
  const QRect Main = Viewer->frameGeometry(), Help = Browser->frameGeometry();
  EXPECT_GE(Help.left(), Main.right() + 1) << "beside the main window, not behind it";
  EXPECT_EQ(Help.top(), Main.top());
  EXPECT_TRUE(Room.contains(Help)) << "wholly on the screen";
  EXPECT_GE(Help.width(), 360);
  // Moved by the user, it stays where it was put for the next topic.
  Browser->move(Room.left(), Room.top());
  QTest::keyClick(Viewer.get(), Qt::Key_F1);
  EXPECT_EQ(Browser->pos(), Room.topLeft());
  Browser->close();
  StartUpHelpIndex(QL_VIEWER_PROGRAM);
}

// Closing the window keeps its place, size and state in the user's options file; the next start
// (another window, as main() shows it) takes them back, onto the screen it has.
TEST_F(ViewerDesktop, TheWindowsPlaceSizeAndMaximisedStateComeBack) {
  const QRect Room = Viewer->screen()->availableGeometry();
  const QRect Placed(Room.left() + 40, Room.top() + 50, Room.width() / 2, Room.height() / 2);
  Viewer->setGeometry(Placed);
  QApplication::processEvents();
  ASSERT_TRUE(Viewer->close());
  EXPECT_EQ(Environment().Width, Placed.width());
  EXPECT_EQ(Environment().WindowState, wsNormal);
  const std::string Options = FileText(UserOptionsFileName());
  EXPECT_NE(Options.find("width=\"" + std::to_string(Placed.width()) + "\""), std::string::npos) << Options;

  auto Next = std::make_unique<TTestViewer>();
  Next->RestorePlacement();
  Next->show();
  QApplication::processEvents();
  EXPECT_EQ(Next->geometry(), Placed);
  Next->setWindowState(Qt::WindowMaximized);
  QApplication::processEvents();
  ASSERT_TRUE(Next->close());
  EXPECT_EQ(Environment().WindowState, wsMaximized);
  EXPECT_EQ(Environment().Width, Placed.width()) << "the size it has when not maximised";
  EXPECT_NE(FileText(UserOptionsFileName()).find("windowstate=\"wsMaximized\""), std::string::npos);

  Next = std::make_unique<TTestViewer>();
  Next->RestorePlacement();
  Next->show();
  QApplication::processEvents();
  EXPECT_TRUE(Next->isMaximized());
  Next->setWindowState(Qt::WindowNoState);
  ASSERT_TRUE(Next->close());
  // A place off every screen comes back onto one.
  Environment().Left = Room.right() + 5000;
  Environment().Top = Room.bottom() + 5000;
  Next = std::make_unique<TTestViewer>();
  Next->RestorePlacement();
  EXPECT_TRUE(Room.contains(Next->geometry())) << "on the screen";
  Next->setWindowState(Qt::WindowNoState);
  Environment().Width = Environment().Height = 0;  // the next tests' windows as they come
}

// The translation columns shown, their widths and the language edited come back when the project
// opens again; a project left as it opened writes no desktop file; a file there that is no desktop
// file is left alone and said.
TEST_F(ViewerDesktop, TheLanguageColumnsShownComeBackWithTheProject) {
  const fs::path Project = Folder / "examples" / "windows.qpr";
  const fs::path File = Folder / "examples" / "windows.qds";
  ASSERT_TRUE(Viewer->OpenProject(Project));
  const std::string Default = Shown();
  EXPECT_EQ(Default, "German edited: German");
  ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / "sample.qpr"));
  EXPECT_FALSE(fs::exists(File)) << "nothing changed, nothing written";

  ASSERT_TRUE(Viewer->OpenProject(Project));
  TLanguage& Finnish = *Document().FindLanguage("fi");
  Finnish.SetColumnVisible(true);
  Document().SelectLanguage(Finnish.GetIndex());
  ASSERT_EQ(Shown(), "Finnish German edited: Finnish");
  // The context column's share of the grid's width.
  const auto Share = [&] {
    int All = 0;
    for (int C = 0; C < Grid().GetColCount(); ++C) All += Grid().GetCol(C)->GetWidth();
    return static_cast<double>(Grid().FindColumnOfKind(ckContext)->GetWidth()) / std::max(All, 1);
  };
  TGridCol* Context = Grid().FindColumnOfKind(ckContext);
  ASSERT_NE(Context, nullptr);
  Grid().SetColumnWidth(*Context, Context->GetWidth() + 80);
  const double ContextShare = Share();
  ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / "sample.qpr"));
  ASSERT_TRUE(fs::exists(File));
  const std::string Written = FileText(File);
  EXPECT_NE(Written.find("<desktop language=\"fi\">"), std::string::npos) << Written;

  // The next run: the window closed first, as the program has one window at a time (the next
  // one's log sheet would show the task the old one takes with it).
  Viewer.reset();
  Viewer = std::make_unique<TTestViewer>();
  Viewer->show();
  ASSERT_TRUE(Viewer->OpenProject(Project));
  EXPECT_EQ(Shown(), "Finnish German edited: Finnish");
  EXPECT_NEAR(Share(), ContextShare, 0.01);
  EXPECT_FALSE(Document().GetUndoStack().CanUndo()) << "no undo step of the restore";
  EXPECT_FALSE(Document().GetModified());

  // A file of that name that is no desktop file.
  Viewer.reset();
  Viewer = std::make_unique<TTestViewer>();
  Viewer->show();
  WriteBytes(File, "not a desktop");
  ASSERT_TRUE(Viewer->OpenProject(Project));
  EXPECT_EQ(Shown(), Default);
  Document().FindLanguage("fi")->SetColumnVisible(true);
  ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / "sample.qpr"));
  EXPECT_EQ(FileText(File), "not a desktop");
  bool Hinted = false;
  const TQlWideStringList& Log = Viewer->GetTask().Log();
  for (int I = 0; I < Log.Count(); ++I) Hinted = Hinted || Log.GetString(I).find(u"was not read") != WideString::npos;
  EXPECT_TRUE(Hinted);
}

// Letters typed into the tree select the next node shown that starts with them, as Qt's item views
// do it: "bin\v" narrows to bin\vbapp.exe; one letter typed again steps on, from the top past the
// last; a pause starts a new search.
TEST_F(ViewerDesktop, TheTreeSelectsANodeByTheLettersTyped) {
  ASSERT_TRUE(Viewer->OpenProject(Folder / "examples" / "windows.qpr"));
  for (int I = 0; I < Document().GetNodeCount(); ++I) Document().GetNode(I)->SetExpanded(false);
  QWidget& Tree = *Viewer->GetView()->GetFrame()->GetTree();
  Document().SelectNode(&Document());
  Tree.setFocus();
  const int Interval = QApplication::keyboardInputInterval();
  const auto Selected = [&] { return WideToUtf8(Document().GetSelectedNode()->GetName()); };
  // Letters typed without a pause; Fresh: after one (whatever time passed is past the interval).
  const auto Type = [&](const QString& Letters, bool Fresh) {
    for (int I = 0; I < Letters.size(); ++I) {
      QApplication::setKeyboardInputInterval(Fresh && I == 0 ? 0 : 1000000);
      QTest::keyClicks(&Tree, Letters.mid(I, 1));
    }
  };
  Type(QStringLiteral("bin\\v"), true);
  EXPECT_EQ(Selected(), "bin\\vbapp.exe");
  EXPECT_EQ(Grid().GetNode(), Document().GetSelectedNode()) << "the grid follows";
  const struct {
    const char* Typed;
    bool Fresh;
    const char* Selected;
  } Steps[] = {
      {"b", true, "bin\\app.exe"},  {"b", false, "bin\\ce.exe"}, {"b", false, "bin\\vbapp.exe"},
      {"b", false, "bin\\app.exe"}, {"RES", true, "res\\app.rc"}, {"b", true, "bin\\app.exe"},
  };
  for (const auto& Step : Steps) {
    SCOPED_TRACE(Step.Typed);
    Type(QString::fromLatin1(Step.Typed), Step.Fresh);
    EXPECT_EQ(Selected(), Step.Selected);
  }
  QApplication::setKeyboardInputInterval(Interval);
}

}  // namespace
}  // namespace ql::viewertest
