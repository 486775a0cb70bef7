// The window's logic without a window: the command-line start, the overwrite question, one timed
// run with its log lines and list rows, failures and the close guard.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CommonLib/QlCore/converter_strings.h"
#include "Utils/qpr2q7p/converter_controller.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "core/exceptions.h"
#include "core/task_ui.h"
#include "document/upgrade.h"

using namespace ql;

namespace {

// Records what the controller does to its view, one entry per call.
class TRecordingView : public IConverterView {
 public:
  void ClearResults() override { Calls.push_back("clear"); }
  void SetConvertEnabled(bool Enabled) override { Calls.push_back(Enabled ? "enable" : "disable"); }
  void AppendLogLine(const WideString& Line) override { Calls.push_back("log:" + WideToUtf8(Line)); }
  // The bool goes through std::to_string, so a converted target of seven rows is recorded as
  // "row:1|Ini file|CustomText|7" and an unconverted one starts with "row:0".
  void AddTargetRow(const TTargetInfo& Info) override {
    Calls.push_back("row:" + std::to_string(Info.Converted) + "|" + WideToUtf8(Info.OldKind) + "|" +
                    WideToUtf8(Info.NewKind) + "|" + std::to_string(Info.Rows));
  }
  void ProcessMessages() override { Calls.push_back("pump"); }
  void ShowError(const WideString& Message) override { Calls.push_back("error:" + WideToUtf8(Message)); }
  // An empty Chosen plays the cancelled dialog: the call is still recorded, but FileName stays
  // untouched and false comes back.
  bool AskProjectFile(WideString& FileName) override {
    Calls.push_back("dialog");
    if (Chosen.empty()) return false;
    FileName = Chosen;
    return true;
  }
  void OpenUrl(const WideString& Url) override { Calls.push_back("url:" + WideToUtf8(Url)); }

  std::vector<std::string> Calls;
  WideString Chosen;
};

// Answers the overwrite question as told and remembers it.
class TAnsweringTaskUI : public THeadlessTaskUI {
 public:
  // SafeAnswer is stored beside the question instead of being returned, so a test can check what
  // the controller offers to front ends that have no user.
  bool Confirm(WideStringView Question, bool SafeAnswer) override {
    Questions.push_back(WideToUtf8(Question));
    Safe.push_back(SafeAnswer);
    return Answer;
  }
  bool Answer = false;
  std::vector<std::string> Questions;
  std::vector<bool> Safe;
};

// Puts a real controller between a recording view, a scripted task UI and a fake runner. Files in
// the temporary folder decide whether an argument is accepted and whether the overwrite question
// comes up, while the conversion itself is replaced by Script.
class ConverterController : public test::TTempDirTest {
 protected:
  void SetUp() override {
    TTempDirTest::SetUp();
    SetTaskUI(&UI);
    // No project is read or written here, so a test that needs an existing new file has to create
    // it itself, and a successful run leaves none behind.
    Controller.Runner = [this](const WideString& FileName, const WideString& NewFileName,
                               const TQPRProject::TLogEvent& OnLog, const TQPRProject::TTargetEvent& OnTarget) {
      // Recorded before Script runs, so a run that throws still counts as started.
      Runs.push_back(WideToUtf8(FileName) + " -> " + WideToUtf8(NewFileName));
      // Sampled from inside the run, since the close guard has to be seen while the conversion is
      // under way; afterwards CanClose is true again.
      ClosableWhileRunning = Controller.CanClose();
      if (Script) Script(OnLog, OnTarget);
    };
    // The lambda keeps its own copy of the array, because this local is gone when SetUp returns.
    // Readings alternate between 1000 and 2234, so a run that reads the clock once at its start
    // and once at its end takes 2234 - 1000 = 1234 ms.
    int64_t Ticks[] = {1000, 2234};
    Controller.TickCount = [Ticks, N = 0]() mutable { return Ticks[N++ % 2]; };
  }
  void TearDown() override {
    // UI is a member of this fixture, so its registration has to end before the fixture is
    // destroyed.
    SetTaskUI(nullptr);
    TTempDirTest::TearDown();
  }

  WideString Path(const std::string& Name) const { return Utf8ToWide((Dir / Name).string()); }

  TAnsweringTaskUI UI;
  TRecordingView View;
  // Must stay declared after View, which it is constructed with: members are initialized in
  // declaration order.
  TConverterController Controller{View};
  std::vector<std::string> Runs;
  // Starts as true so that a false found later can only come from a run.
  bool ClosableWhileRunning = true;
  // What the fake conversion does with the two callbacks. Left empty, the run succeeds without
  // logging or listing anything.
  std::function<void(const TQPRProject::TLogEvent&, const TQPRProject::TTargetEvent&)> Script;
};

}  // namespace

// Each row builds a folder state, passes the argument and checks four things together: the result,
// whether the question was asked, whether the runner was called and, without a run, that the view
// was left alone.
TEST_F(ConverterController, CommandLineStart) {
  struct Row {
    const char* Name;
    const char* Argument;  // "" none; a name in the test folder otherwise
    // Rows that expect a conversion without a question set Answer to false, so a question asked by
    // mistake would turn their result into crDeclined.
    bool MakeFile, MakeFolder, MakeNewFile, MakeNewFolder, Answer;
    TConverterController::TResult Expected;
    bool Asked, Converted;
  };
  const Row Rows[] = {
      {"no_argument", "", false, false, false, false, true, TConverterController::crNothing, false, false},
      {"folder_ignored", "p.qpr", false, true, false, false, true, TConverterController::crNothing, false, false},
      {"missing_file_ignored", "p.qpr", false, false, false, false, true, TConverterController::crNothing, false,
       false},
      {"no_new_file_no_question", "p.qpr", true, false, false, false, false, TConverterController::crConverted, false,
       true},
      {"overwrite_yes", "p.qpr", true, false, true, false, true, TConverterController::crConverted, true, true},
      {"overwrite_no", "p.qpr", true, false, true, false, false, TConverterController::crDeclined, true, false},
      {"new_name_is_folder_no_question", "p.qpr", true, false, false, true, false, TConverterController::crConverted,
       false, true},
      {"unicode_name", "pr\xC3\xB8jekt \xE6\x97\xA5\xE6\x9C\xAC.qpr", true, false, true, false, true,
       TConverterController::crConverted, true, true},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Files of the previous row would otherwise decide this one; a leftover p.qpr.q7p, for
    // example, would bring up the question.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    const std::filesystem::path File = Dir / R.Argument;
    // The suffix is added to the whole name and does not replace the extension: p.qpr becomes
    // p.qpr.q7p.
    const std::filesystem::path NewFile = Dir / (std::string(R.Argument) + ".q7p");
    if (R.MakeFile) test::WriteBytes(File, "<document/>");
    if (R.MakeFolder) std::filesystem::create_directories(File);
    if (R.MakeNewFile) test::WriteBytes(NewFile, "old");
    if (R.MakeNewFolder) std::filesystem::create_directories(NewFile);
    UI.Answer = R.Answer;
    UI.Questions.clear();
    Runs.clear();
    View.Calls.clear();

    std::vector<WideString> Arguments;
    // With an empty Argument the list itself stays empty. The second entry must have no effect,
    // neither on the result nor on the number of runs.
    if (*R.Argument) Arguments = {Utf8ToWide(File.string()), u"ignored second argument"};
    EXPECT_EQ(Controller.ConvertCommandLine(Arguments), R.Expected);

    // ASSERT rather than EXPECT, because the lines below index the first element.
    ASSERT_EQ(UI.Questions.size(), R.Asked ? 1u : 0u);
    if (R.Asked) {
      EXPECT_EQ(UI.Questions[0], "Converted project file \"" + NewFile.string() + "\" already exists.\r\nOverwrite?");
      EXPECT_FALSE(UI.Safe[0]) << "a front end without a user must not overwrite";
    }
    ASSERT_EQ(Runs.size(), R.Converted ? 1u : 0u);
    if (R.Converted) {
      EXPECT_EQ(Runs[0], File.string() + " -> " + NewFile.string());
    } else {
      EXPECT_TRUE(View.Calls.empty()) << "declined or ignored: the window stays empty";
    }
  }
}

// A relative argument is converted by its full path, and the new file lies beside the old one.
TEST_F(ConverterController, RelativeArgumentBecomesTheFullPath) {
  test::WriteBytes(Dir / "p.qpr", "<document/>");
  const std::filesystem::path Saved = std::filesystem::current_path();
  // The working directory belongs to the whole process. From the parent of Dir, the argument reads
  // like "folder/./p.qpr", and the "." must be gone from the path that reaches the runner.
  std::filesystem::current_path(Dir / "..");
  const WideString Relative = Utf8ToWide((Dir.filename() / "." / "p.qpr").string());
  const TConverterController::TResult Result = Controller.ConvertCommandLine({Relative});
  // Restored before the checks, so a failed one cannot leave later tests in another directory.
  std::filesystem::current_path(Saved);
  EXPECT_EQ(Result, TConverterController::crConverted);
  const std::string Full = (Dir / "p.qpr").string();
  EXPECT_EQ(Runs, std::vector<std::string>{Full + " -> " + Full + ".q7p"});
}

// Calls ConvertFile directly with names that need not exist, which skips the file checks and the
// overwrite question of the other entry points.
TEST_F(ConverterController, TimedRunLogsAndListsThenReportsTheTime) {
  Script = [](const TQPRProject::TLogEvent& OnLog, const TQPRProject::TTargetEvent& OnTarget) {
    OnLog(u"Reading project:", u"p.qpr");
    TTargetInfo Info;
    Info.Converted = true;
    Info.OldKind = u"Ini file";
    Info.NewKind = u"CustomText";
    Info.Rows = 7;
    OnTarget(Info);
    OnLog(u"Writing project:", u"p.qpr.q7p");
  };
  Controller.ConvertFile(u"p.qpr", u"p.qpr.q7p");
  EXPECT_FALSE(ClosableWhileRunning);
  EXPECT_TRUE(Controller.CanClose());
  // The two parts of a log event are joined by a tab, and messages are pumped after every line and
  // row that the run reports. The button is enabled again before the empty line and the total, and
  // these two are not followed by a pump.
  const std::vector<std::string> Expected = {
      "clear",
      "disable",
      "log:Reading project:\tp.qpr",
      "pump",
      "row:1|Ini file|CustomText|7",
      "pump",
      "log:Writing project:\tp.qpr.q7p",
      "pump",
      "enable",
      "log:",
      "log:Total processing time: 1234ms",
  };
  EXPECT_EQ(View.Calls, Expected);
}

TEST_F(ConverterController, FailureShowsTheMessageAndKeepsTheLog) {
  struct Row {
    const char* Name;
    // A callable instead of a stored exception, since the rows throw unrelated types, among them a
    // plain int that carries no text.
    std::function<void()> Raise;
    const char* Message;
  };
  const Row Rows[] = {
      {"own_exception", [] { throw Exception(u"p.qpr is not a valid Quillory project file or it is corrupted!"); },
       "p.qpr is not a valid Quillory project file or it is corrupted!"},
      {"std_exception", [] { throw std::runtime_error("disk full"); }, "disk full"},
      {"foreign_throw", [] { throw 42; }, "Unknown error"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    View.Calls.clear();
    test::WriteBytes(Dir / "p.qpr", "x");
    // R is captured by reference, which holds because Script is called within the same pass and
    // replaced in the next.
    Script = [&R](const TQPRProject::TLogEvent& OnLog, const TQPRProject::TTargetEvent&) {
      OnLog(u"Reading project:", u"p.qpr");
      R.Raise();
    };
    EXPECT_EQ(Controller.ConvertCommandLine({Path("p.qpr")}), TConverterController::crFailed);
    // After a failure the button comes back before the message is shown, the line already logged
    // stays, and no processing time is reported.
    const std::vector<std::string> Expected = {
        "clear", "disable", "log:Reading project:\tp.qpr", "pump", "enable", std::string("error:") + R.Message,
    };
    EXPECT_EQ(View.Calls, Expected);
    EXPECT_TRUE(Controller.CanClose());
  }
}

// The upgrade of an older project reports a missing Delphi binary and goes on: the message is
// shown like any other error, the run still converts, and the hook ends with the run.
TEST_F(ConverterController, UpgradeErrorsAreShownDuringTheRunOnly) {
  for (bool Fails : {false, true}) {
    SCOPED_TRACE(Fails ? "run fails afterwards" : "run converts");
    View.Calls.clear();
    test::WriteBytes(Dir / "p.qpr", "x");
    Script = [Fails](const TQPRProject::TLogEvent&, const TQPRProject::TTargetEvent&) {
      // A failed ASSERT leaves this lambda but not the test. It guards the next line, as calling
      // an empty std::function would throw.
      ASSERT_TRUE(UpgradeHooks().ShowError);
      UpgradeHooks().ShowError(u"Could not find executable file for app.dpr");
      if (Fails) throw Exception(u"nothing left");
    };
    EXPECT_EQ(Controller.ConvertCommandLine({Path("p.qpr")}),
              Fails ? TConverterController::crFailed : TConverterController::crConverted);
    ASSERT_GE(View.Calls.size(), 3u);
    // Index 2, because "clear" and "disable" come first.
    EXPECT_EQ(View.Calls[2], "error:Could not find executable file for app.dpr");
    // Checked after both outcomes: the hook has to be removed when the run throws as well as when
    // it returns.
    EXPECT_FALSE(UpgradeHooks().ShowError);
  }
}

TEST_F(ConverterController, ConvertButtonAndHelp) {
  // Cancelled dialog: nothing else happens.
  EXPECT_EQ(Controller.ConvertClick(), TConverterController::crNothing);
  EXPECT_EQ(View.Calls, std::vector<std::string>{"dialog"});
  EXPECT_TRUE(Runs.empty());

  // A chosen file whose new file exists, answer No, then Yes.
  View.Chosen = Path("a.qpr");
  test::WriteBytes(Dir / "a.qpr", "x");
  test::WriteBytes(Dir / "a.qpr.q7p", "old");
  UI.Answer = false;
  // The fake runner never touches a.qpr.q7p, so the second click meets the same existing file and
  // asks again.
  EXPECT_EQ(Controller.ConvertClick(), TConverterController::crDeclined);
  EXPECT_TRUE(Runs.empty());
  UI.Answer = true;
  EXPECT_EQ(Controller.ConvertClick(), TConverterController::crConverted);
  ASSERT_EQ(Runs.size(), 1u);
  EXPECT_EQ(Runs[0], (Dir / "a.qpr").string() + " -> " + (Dir / "a.qpr.q7p").string());

  View.Calls.clear();
  Controller.HelpClick();
  EXPECT_EQ(View.Calls, std::vector<std::string>{"url:" + WideToUtf8(res::SHelpUrl)});
}

TEST_F(ConverterController, NoSecondConversionWhileOneRuns) {
  test::WriteBytes(Dir / "a.qpr", "x");
  View.Chosen = Path("a.qpr");
  // Chosen is set, so the crNothing of the inner click cannot stem from a cancelled dialog; it
  // must come from the conversion in progress. Without that guard the inner click would start the
  // runner, which calls Script again, and so on without end.
  Script = [this](const TQPRProject::TLogEvent&, const TQPRProject::TTargetEvent&) {
    // A click that the pumped messages deliver meanwhile.
    EXPECT_EQ(Controller.ConvertClick(), TConverterController::crNothing);
  };
  EXPECT_EQ(Controller.ConvertClick(), TConverterController::crConverted);
  EXPECT_EQ(Runs.size(), 1u);
}
