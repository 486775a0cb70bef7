// Help topics from a ".chm" that Free Pascal's chmcmd compiled (data/help/make_help.sh), shown in
// the built-in browser or handed to an external program; missing files and topics are named in
// the error message.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "core/ui/widgets/html_help.h"
#include "core/ui_locale.h"
#include "offscreen_app.h"
#include "platform/tests/wait_until.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

const std::string HelpFile = std::string(QL_TEST_DATA) + "/help/help.chm";

class HtmlHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureOffscreenApp();
    Help.FileName = HelpFile;
    Help.ReportError = [this](const WideString& Message) { Errors.push_back(WideToUtf8(Message)); };
    Folder = fs::temp_directory_path() / ("ql_help_" + std::to_string(::getpid()));
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }

  TQlHtmlHelp Help;
  std::vector<std::string> Errors;
  fs::path Folder;
};

TEST_F(HtmlHelpTest, ShowsATopicOfTheFileAndFollowsItsLinksInside) {
  Help.ShowTopic(u"welcome");
  ASSERT_TRUE(Errors.empty()) << Errors[0];
  ASSERT_NE(Help.Browser(), nullptr);
  EXPECT_TRUE(Help.Browser()->toPlainText().contains(QStringLiteral("First page of the help")));
  Help.Browser()->setSource(QUrl(QStringLiteral("printing.htm")));
  EXPECT_TRUE(Help.Browser()->toPlainText().contains(QStringLiteral("How pages are printed")));
  // A reference outside the file loads nothing from the disk.
  EXPECT_FALSE(Help.Browser()->loadResource(QTextDocument::HtmlResource, QUrl(QStringLiteral("file:///etc/hostname"))).isValid());
}

TEST_F(HtmlHelpTest, MissingFileOrTopicIsNamedInTheMessage) {
  struct TCase {
    const char* Name;
    std::string File;
    const char16_t* Topic;
    std::string Message;
  };
  const std::string NotAHelpFile = std::string(QL_TEST_DATA) + "/help/help.hhp";
  const TCase Cases[] = {
      {"MissingFile", "/nonexistent/app.chm", u"welcome", "Help file \"/nonexistent/app.chm\" does not exist"},
      {"MissingTopic", HelpFile, u"nosuch", "Unknown topic: " + HelpFile + "->nosuch.htm"},
      {"EmptyTopic", HelpFile, u"", "Unknown topic: " + HelpFile + "->.htm"},
      {"NotAHelpFile", NotAHelpFile, u"welcome", "Unknown topic: " + NotAHelpFile + "->welcome.htm"},
  };
  for (const TCase& C : Cases) {
    Errors.clear();
    Help.FileName = C.File;
    Help.ShowTopic(C.Topic);
    ASSERT_EQ(Errors.size(), 1u) << C.Name;
    EXPECT_EQ(Errors[0], C.Message) << C.Name;
  }
}

TEST_F(HtmlHelpTest, RequestsCarryTopicNamesOrContextNumbers) {
  // A topic name is shown without the map.
  EXPECT_TRUE(Help.HandleHelp({HELP_KEY, 0, u"printing"}));
  ASSERT_TRUE(Errors.empty());
  EXPECT_TRUE(Help.Browser()->toPlainText().contains(QStringLiteral("Printing pages")));
  // A context number goes through the map; an unlisted one is the empty topic.
  Help.AddTopic(u"welcome", 12);
  EXPECT_TRUE(Help.HandleHelp({HELP_CONTEXT, 12, {}}));
  EXPECT_TRUE(Help.Browser()->toPlainText().contains(QStringLiteral("First page")));
  EXPECT_TRUE(Help.HandleHelp({HELP_CONTEXT, 13, {}}));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "Unknown topic: " + HelpFile + "->.htm");
  // Other commands are left to the caller.
  EXPECT_FALSE(Help.HandleHelp({3, 12, {}}));
  EXPECT_EQ(Help.ContextForKeyword("nothing"), 0);
}

TEST_F(HtmlHelpTest, CopyTopicPutsThePageNameOnTheClipboard) {
  Help.CopyTopic = true;
  Help.ShowTopic(u"welcome");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("welcome.htm"));
}

TEST_F(HtmlHelpTest, DefaultFileFollowsTheInterfaceLanguage) {
  const fs::path Program = Folder / "qpr2q7p";
  const uint32_t German = 0x0407;
  Help.SetDefaultFileName(Program, German);
  EXPECT_EQ(Help.FileName, Folder / "qpr2q7p.chm");
  std::ofstream(Folder / "qpr2q7p_DEU.chm") << "x";
  Help.SetDefaultFileName(Program, German);
  EXPECT_EQ(Help.FileName, Folder / "qpr2q7p_DEU.chm");
  Help.SetDefaultFileName(Program, 0);
  EXPECT_EQ(Help.FileName, Folder / "qpr2q7p.chm");
}

TEST_F(HtmlHelpTest, ExternalViewerGetsFileAndTopicAsSeparateArguments) {
  // The "viewer" is touch: it makes the file its argument names, unchanged by any shell.
  const fs::path Marker = Folder / "shown";
  Help.ExternalViewer = {"/usr/bin/touch", (Marker.string() + " {topic};$(x)")};
  Help.ShowTopic(u"printing");
  ASSERT_TRUE(Errors.empty());
  const fs::path Expected = Folder / "shown printing.htm;$(x)";
  EXPECT_TRUE(test::WaitUntil([&] { return fs::exists(Expected); }, "the viewer to make " + Expected.string()));
  // An unknown topic is reported before any viewer starts; a viewer that is not there, too.
  Help.ShowTopic(u"nosuch");
  Help.ExternalViewer = {"/nonexistent/viewer", "{file}"};
  Help.ShowTopic(u"printing");
  ASSERT_EQ(Errors.size(), 2u);
  EXPECT_EQ(Errors[0], "Unknown topic: " + HelpFile + "->nosuch.htm");
  EXPECT_EQ(Errors[1], "The help viewer \"/nonexistent/viewer\" could not be started: No such file or directory");
}

}  // namespace
}  // namespace ql
