/*
 * Tests the task object's progress, log, cancelling and start/stop frame, then the separate
 * progress object and the headless front end. The TaskTest fixture installs a scripted front end
 * globally, so each message a step takes and each answer to a question comes from queues the test
 * has filled. Results are read back from the log as text lines, from the fake's counters, or from
 * the calls recorded by a fake page and view. Where elapsed time matters, the test supplies the
 * clock through OnNow; only the last test waits for real timers.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <thread>

#include "core/task.h"
#include "core/task_ui.h"
#include "core/view_hooks.h"
#include "platform/tests/wait_until.h"

using namespace ql;

namespace {

// A scripted front end: a queue of pending messages (Escape or other) and the answers to give.
class TFakeUI : public ITaskUI {
 public:
  std::deque<bool> Pending;  // true: an Escape key-down
  std::deque<bool> Answers;
  int Taken = 0, Dispatched = 0, Questions = 0, Hourglass = 0, Restored = 0;
  // Kept here so that a test can fire the timer by hand; empty while no timer exists.
  std::function<void()> TimerTick;
  int TimerInterval = 0;

  // IsEscape is written only when a message was taken, so a caller may read it only after true.
  bool TakeMessage(bool& IsEscape) override {
    ++Taken;
    if (Pending.empty()) return false;
    IsEscape = Pending.front();
    Pending.pop_front();
    return true;
  }
  void DispatchTaken() override { ++Dispatched; }
  bool Confirm(WideStringView, bool SafeAnswer) override {
    ++Questions;
    // With no scripted answer the caller's safe answer comes back, so an unexpected question
    // cannot block a test but still shows in Questions.
    if (Answers.empty()) return SafeAnswer;
    const bool A = Answers.front();
    Answers.pop_front();
    return A;
  }
  void ShowHourglass() override { ++Hourglass; }
  void RestoreCursor() override { ++Restored; }
  std::unique_ptr<ITaskTimer> CreateTimer(int IntervalMs, std::function<void()> OnTick) override {
    TimerInterval = IntervalMs;
    TimerTick = OnTick;
    // Destroying the timer empties TimerTick, which is how a test sees that its owner let it go.
    // There is one slot, so the fake supports one live timer at a time, and the fake must outlive
    // it.
    struct TTimer : ITaskTimer {
      TFakeUI* UI;
      explicit TTimer(TFakeUI* U) : UI(U) {}
      ~TTimer() override { UI->TimerTick = nullptr; }
    };
    return std::make_unique<TTimer>(this);
  }
};

class TFakeTaskView : public ITaskView {
 public:
  std::vector<std::string> Calls;
  void TaskStarted() override { Calls.push_back("started"); }
  void TaskStopped() override { Calls.push_back("stopped"); }
  void FollowLog() override { Calls.push_back("follow"); }
  void LogCleared() override { Calls.push_back("cleared"); }
};

class TFakeInfoPage : public IInfoPage {
 public:
  TFakeTaskView View;
  std::vector<TPageMode> Shown;
  // False makes GetTaskView return null, as for a page whose view is gone.
  bool HasView = true;
  void ShowPage(TPageMode Mode) override { Shown.push_back(Mode); }
  ITaskView* GetTaskView() override { return HasView ? &View : nullptr; }
};

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTaskUI(&UI); }
  // Both hooks are global: without this the next test would reach a destroyed fake or inherit the
  // live log query that a test has set.
  void TearDown() override {
    SetTaskUI(nullptr);
    SetLiveLogQuery(nullptr);
  }

  // The log as "kind:text" lines, without the empty last entry a finished line leaves.
  std::vector<std::string> Lines() const {
    std::vector<std::string> Out;
    for (int I = 0; I < Task.Log().Count(); ++I)
      Out.push_back(std::to_string(Task.Log().GetValue(I)) + ":" + WideToUtf8(Task.Log().GetString(I)));
    if (!Out.empty() && Out.back() == "0:") Out.pop_back();
    return Out;
  }

  // UI is declared before Task so that it is destroyed after it: a reset timer still held by the
  // task writes to UI in its destructor.
  TFakeUI UI;
  TTask Task;
};

using Lines_t = std::vector<std::string>;

}  // namespace

TEST_F(TaskTest, PercentFromStepsAndSubSteps) {
  std::vector<int> Reported;
  Task.OnProgress = [&](TTask& T) { Reported.push_back(T.Percent()); };
  Task.SetStepCount(10);
  Task.Step();
  Task.Step();
  Task.Step();
  EXPECT_EQ(Task.Percent(), 30);
  // The fourth of 10 main steps is split in 4. One sub-step gives 30 + 10 / 4 = 32.5, two give 35,
  // and EndSubSteps completes the main step whatever sub-steps are left, giving index 4 and 40
  // percent.
  Task.BeginSubSteps(4);
  Task.Step();
  Task.Step();
  EXPECT_EQ(Task.Percent(), 35) << "30 + 50 / 10";
  Task.EndSubSteps();
  EXPECT_EQ(Task.Percent(), 40);
  EXPECT_EQ(Task.StepIndex(), 4);
  Task.StepBy(0);
  EXPECT_EQ(Reported, (std::vector<int>{10, 20, 30, 32, 35, 40})) << "reported only on change; 32.5 rounds to 32";

  // Halves round to the even neighbour.
  struct Row { int Count, Index, Expected; };
  // 1/8 is 12.5 and goes down to 12, 3/8 is 37.5 and goes up to 38; 1/200 is 0.5 and gives 0,
  // 3/200 is 1.5 and gives 2. Rounding halves up would give 13 and 1 instead. The thirds are no
  // halves and round to the nearest.
  for (Row R : {Row{8, 1, 12}, Row{8, 3, 38}, Row{200, 1, 0}, Row{200, 3, 2}, Row{3, 1, 33}, Row{3, 2, 67}}) {
    Task.SetStepCount(R.Count);
    Task.SetStep(R.Index);
    EXPECT_EQ(Task.Percent(), R.Expected) << R.Count << "/" << R.Index;
  }
}

TEST_F(TaskTest, ZeroCountsDivideNothing) {
  Task.SetStepCount(0);
  Task.StepBy(5);
  EXPECT_EQ(Task.Percent(), 0);
  Task.SetStepCount(-4);
  Task.StepBy(3);
  Task.SetStepCount(10);
  Task.BeginSubSteps(0);
  Task.Step();
  EXPECT_EQ(Task.Percent(), 10) << "no sub-steps: a main step";
  Task.SetStepCount(1);
  // Two steps of this size add up to 4000000000, more than a 32-bit int holds.
  Task.StepBy(2000000000);
  Task.StepBy(2000000000);
  EXPECT_EQ(Task.StepIndex(), 2147483647) << "counts saturate instead of overflowing";
  Task.ResetProgress();
  EXPECT_EQ(Task.Percent(), 0);
}

TEST_F(TaskTest, LogLinesAndKinds) {
  Task.WriteScanning(u"a.rc", false);
  Task.WriteOK();
  Task.Write(u"one");
  Task.Write(u"two");
  Task.WriteHint(u"h");
  Task.WriteNote(u"n");
  Task.Write(u"open");
  Task.WriteWarning(u"w");
  // Write and WriteWarning begin a new line even after open text, while AppendWarning, WriteOK and
  // WriteFailed continue the open one. The continued line takes the new kind as a whole: "item "
  // was written as 0 and ends as 3.
  Task.Write(u"item ");
  Task.AppendWarning(u"aw");
  Task.WriteLn();
  Task.WriteError(u"e");
  Task.Write(u"step ");
  Task.WriteFailed();
  Task.WriteErrorFmt(u"%d%%", {5});
  // Both kinds of line end split the text, and the last one adds no empty line. These lines get no
  // "Note: " prefix and are not counted, so Notes stays at 1.
  Task.AddText(u"x\r\ny\nz\r\n", lkNote);
  EXPECT_EQ(Lines(), (Lines_t{"0:Scanning \"a.rc\" ... OK", "0:one", "0:two", "2:Hint: h", "1:Note: n", "0:open",
                              "3:Warning: w", "3:item Warning: aw", "4:Error: e", "4:step FAILED", "4:5%", "1:x",
                              "1:y", "1:z"}));
  EXPECT_EQ(Task.Steps(), 1);
  EXPECT_EQ(Task.Errors(), 3);
  EXPECT_EQ(Task.Warnings(), 2);
  EXPECT_EQ(Task.Hints(), 1);
  EXPECT_EQ(Task.Notes(), 1);
}

TEST_F(TaskTest, StandardLinesAndItems) {
  Task.Start(u"", 10, false);
  // True makes this a numbered item: an empty line comes first, and the OK goes on a line of its
  // own instead of behind the text.
  Task.WriteScanning(u"C:\\src\\a.rc", true);
  Task.WriteOK();
  Task.WriteCreating(u"C:\\src\\a.rc", u"C:\\de\\a.rc", false, u"German");
  Task.WriteOK();
  Task.WriteCreatingResource(u"a.exe", u"a.de", true, u"German");
  Task.WriteOutputFile(u"C:\\out\\b.dll");
  Task.WriteCreatingVersion(u"/x/y/c.txt", u"French");
  Task.WriteCreatingFile(u"C:\\src\\d.ini", u"C:\\fr\\d.ini", u"French");
  const Lines_t L = Lines();
  ASSERT_GE(L.size(), 9u);
  // Start has written its own heading lines, so only the last nine are compared.
  EXPECT_EQ(Lines_t(L.end() - 9, L.end()),
            (Lines_t{"0:", "0:1. Scanning \"C:\\src\\a.rc\" ... ", "0:OK",
                     "0:Creating \"C:\\de\\a.rc\", the German version of \"C:\\src\\a.rc\" ... OK", "0:",
                     "0:2. Creating \"a.de\", the German resource file of \"a.exe\" ... ", "0:-> b.dll ... ",
                     "0:-> Creating the French version of \"c.txt\" ... ",
                     "0:-> Creating \"C:\\fr\\d.ini\", the French version of \"d.ini\" ... "}));
  // Two items were numbered, so this is the number the next one will get.
  EXPECT_EQ(Task.ItemNumber(), 3);
}

TEST_F(TaskTest, WriteExceptionSkipsCancel) {
  Task.WriteException(ECancelException());
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Task.Errors(), 0);
  Task.Write(u"Loading ... ");
  // The text continues the open line, which becomes an error line. The exception's class name is
  // put before its message, for standard exceptions as well.
  Task.WriteException(EConvertError(u"'x' is not a valid integer value"));
  Task.WriteException(std::runtime_error("disk full"));
  EXPECT_EQ(Lines(), (Lines_t{"4:Loading ... EConvertError: 'x' is not a valid integer value",
                              "4:std::runtime_error: disk full"}));
  EXPECT_EQ(Task.Errors(), 2);
  EXPECT_EQ(ECancelException().Message(), u"Task canceled");
}

TEST_F(TaskTest, EscapeAnsweredNoGoesOnYesCancels) {
  Task.Start(u"Scan", 10, false);
  // One Step empties the whole queue: an ordinary message, the Escape that is answered with no,
  // and another ordinary message.
  UI.Pending = {false, true, false};
  UI.Answers = {false};
  Task.Step();
  EXPECT_EQ(UI.Questions, 1);
  EXPECT_EQ(UI.Dispatched, 3) << "a refused Escape is dispatched like any message";
  EXPECT_FALSE(Task.Cancel());

  UI.Pending = {true, false};
  UI.Answers = {true};
  EXPECT_THROW(Task.Step(), ECancelException);
  EXPECT_TRUE(Task.Cancel());
  EXPECT_EQ(UI.Dispatched, 3) << "the confirmed Escape is not dispatched and processing stops";
  EXPECT_EQ(UI.Pending.size(), 1u);
  EXPECT_THROW(Task.Step(), ECancelException) << "every later step raises until Stop";

  // Stop ends the canceled state and logs CANCELED without counting an error. Unlike after a
  // normal stop, progress is reset at once and not by the timer.
  Task.Stop();
  EXPECT_FALSE(Task.Cancel());
  const Lines_t L = Lines();
  EXPECT_NE(std::find(L.begin(), L.end(), "0:CANCELED"), L.end());
  EXPECT_EQ(Task.Errors(), 0);
  EXPECT_EQ(Task.StepCount(), 0) << "progress reset";
  EXPECT_NO_THROW(Task.Step());
}

TEST_F(TaskTest, StartAndStopFrame) {
  TDateTime Clock = 45000.5;
  Task.OnNow = [&] { return Clock; };
  Task.Write(u"old");
  Task.Start(u"Load", 10, false);
  // A Start while the task is running changes nothing: the caption stays and no second hourglass
  // is shown. A second Stop is ignored in the same way.
  Task.Start(u"Ignored", 3, false);
  EXPECT_EQ(Task.Caption(), u"Load");
  EXPECT_EQ(UI.Hourglass, 1);
  Lines_t L = Lines();
  ASSERT_EQ(L.size(), 3u) << "verbose start clears the log";
  EXPECT_EQ(L[0], "0:Load");
  EXPECT_EQ(L[1].rfind("0:Date: ", 0), 0u) << L[1];
  EXPECT_EQ(L[2], "0:");

  // TDateTime counts in days, so seconds are divided by 86400.
  Clock += 1.5 / 86400;  // 1.5 s
  Task.Stop();
  Task.Stop();
  EXPECT_EQ(UI.Restored, 1);
  L = Lines();
  EXPECT_EQ(Lines_t(L.begin() + 3, L.end()), (Lines_t{"0:Elapsed time: 1500 ms", "0:Steps: 0"}))
      << "nothing was written while running: no empty line; counters at 0 are left out";

  Task.Start(u"", 10, false);
  Task.WriteWarning(u"w");
  Task.WriteError(u"e");
  Task.WriteOK();
  Task.Stop();
  L = Lines();
  // This run wrote lines of its own, so an empty line separates them from the summary.
  EXPECT_EQ(Lines_t(L.end() - 5, L.end()),
            (Lines_t{"0:", "0:Elapsed time: 0 ms", "0:Steps: 1", "0:Errors: 1", "0:Warnings: 1"}));

  // Not verbose: the log is kept and no time or counters are written.
  Task.Verbose = false;
  const int Before = Task.Log().Count();
  Task.Start(u"", 10, false);
  Task.Stop();
  EXPECT_GT(Task.Log().Count(), Before);
  for (int I = Before; I < Task.Log().Count(); ++I) EXPECT_EQ(Task.Log().GetString(I), u"") << I;
}

TEST_F(TaskTest, ElapsedTimeTexts) {
  struct Row { const char* Name; double Seconds; const char* Expected; };
  // Below 10 s the text is in milliseconds, up to and including 60 s in seconds, above that in
  // minutes and seconds. The choice is made on the exact time: 60.001 s already reads as 1 min 0
  // s. Hours are not split off (3723 = 62 * 60 + 3), and whole days drop out, so 86405 s reads as
  // 5000 ms.
  const Row Rows[] = {
      {"just_below_10s", 9.999, "0:Elapsed time: 9999 ms"},
      {"ten_seconds", 10.0, "0:Elapsed time: 10 s"},
      {"exactly_a_minute", 60.0, "0:Elapsed time: 60 s"},
      {"just_above_a_minute", 60.001, "0:Elapsed time: 1 min 0 s"},
      {"hour_2_min_3_s", 3723.0, "0:Elapsed time: 62 min 3 s"},
      {"whole_days_not_counted", 86400.0 + 5, "0:Elapsed time: 5000 ms"},
  };
  for (const Row& R : Rows) {
    TDateTime Clock = 45000.25;
    // Set again in each round before Start, because the function refers to that round's Clock.
    Task.OnNow = [&] { return Clock; };
    Task.Start(u"", 1, false);
    Clock += R.Seconds / 86400;
    Task.Stop();
    const Lines_t L = Lines();
    // The last line is the step count; the elapsed time stands just before it.
    EXPECT_EQ(L[L.size() - 2], R.Expected) << R.Name;
  }
}

TEST_F(TaskTest, ResetTimerAfterStop) {
  Task.Start(u"", 10, false);
  Task.Step();
  Task.Stop();
  // A normal Stop leaves the reached progress in place and starts a timer of 1000 ms; its tick
  // sets count and index to 0.
  ASSERT_TRUE(UI.TimerTick);
  EXPECT_EQ(UI.TimerInterval, 1000);
  EXPECT_EQ(Task.StepIndex(), 1);
  UI.TimerTick();
  EXPECT_EQ(Task.StepCount(), 0);
  EXPECT_EQ(Task.StepIndex(), 0);
  Task.Start(u"", 10, false);
  EXPECT_FALSE(UI.TimerTick) << "the next start frees the timer";
  EXPECT_FALSE(Task.HasResetTimer());
}

TEST_F(TaskTest, ViewsAreCalledOnlyWhenAttached) {
  Task.Start(u"", 10, true);  // no panel: nothing to show
  Task.Stop();
  TFakeInfoPage Page;
  Task.InfoPage = &Page;
  Task.Start(u"x", 10, true);
  Task.WriteLn(u"line");
  Task.Stop();
  EXPECT_EQ(Page.Shown, std::vector<TPageMode>{pmTask});
  const auto& C = Page.View.Calls;
  EXPECT_EQ(C.front(), "cleared");
  EXPECT_NE(std::find(C.begin(), C.end(), "started"), C.end());
  EXPECT_NE(std::find(C.begin(), C.end(), "follow"), C.end()) << "live log is on by default";
  EXPECT_EQ(C.back(), "stopped");

  SetLiveLogQuery([] { return false; });
  Page.View.Calls.clear();
  // The false here leaves the page unshown, so Shown still holds one entry at the end.
  Task.Start(u"x", 10, false);
  Task.WriteLn(u"line");
  EXPECT_EQ(std::count(Page.View.Calls.begin(), Page.View.Calls.end(), "follow"), 0);
  // The view disappears while the task runs; ClearLog and Stop have to cope with the null.
  Page.HasView = false;
  Task.ClearLog();
  Task.Stop();
  EXPECT_EQ(Page.Shown.size(), 1u);
}

TEST_F(TaskTest, ConsoleEchoWritesEachTextOnce) {
  Task.ConsoleEcho = true;
  testing::internal::CaptureStdout();
  Task.WriteScanning(u"f", false);
  Task.WriteOK();
  Task.WriteLn(u"\u00e9");
  const std::string Out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Out, "\nScanning \"f\" ... OK\n\xc3\xa9\n") << "the first line of a log opens with a line end";
}

TEST_F(TaskTest, GlobalReferenceFollowsTheTask) {
  {
    TTask Other;
    SetGlobalTask(&Other);
    EXPECT_EQ(GlobalTask(), &Other);
    SetGlobalTask(&Task);
    EXPECT_EQ(GlobalTask(), &Task);
    // Other must be the global task when the block ends, since its destruction is what has to
    // clear the reference.
    SetGlobalTask(&Other);
  }
  EXPECT_EQ(GlobalTask(), nullptr) << "a destroyed task clears the reference";
  SetGlobalTask(&Task);
  SetGlobalTask(nullptr);
}

TEST_F(TaskTest, ProgressObject) {
  TQlProgress P;
  EXPECT_FALSE(P.SetProgress(0, 5));
  EXPECT_FALSE(P.SetProgress(-1, 5));
  EXPECT_EQ(UI.Taken, 0) << "a total of 0 processes no message";

  std::vector<int> Seen;
  bool AskCancel = false;
  P.OnProgress = [&](TQlProgress&, int32_t Percent, bool& Cancel) {
    Seen.push_back(Percent);
    Cancel = AskCancel;
  };
  // The position is Offset plus the done share of 100: 50 of 200 gives 25, with an Offset of 10 it
  // gives 35, and 100 of 200 gives 60. The event comes only when the result changes.
  EXPECT_FALSE(P.SetProgress(200, 50));  // position 25
  EXPECT_FALSE(P.SetProgress(200, 50));  // unchanged: no event
  P.Offset = 10;
  EXPECT_FALSE(P.SetProgress(200, 50));  // position 35
  AskCancel = true;
  EXPECT_TRUE(P.SetProgress(200, 100));
  EXPECT_FALSE(P.Cancelled) << "the event's cancel is only returned";
  EXPECT_EQ(Seen, (std::vector<int>{25, 35, 60}));

  AskCancel = false;
  P.Max = 0;
  EXPECT_FALSE(P.SetPosition(7));
  EXPECT_EQ(Seen.back(), 0) << "no division by a Max of 0";
  P.Max = 100;
  // INT64_MAX times 100 does not fit in 64 bits, so the share cannot be computed by a plain
  // multiplication first.
  EXPECT_FALSE(P.SetProgress(2, INT64_MAX));  // huge products do not overflow

  UI.Pending = {true};
  P.AllowEscape = false;
  EXPECT_FALSE(P.ProcessMessage());
  EXPECT_FALSE(P.Cancelled);
  UI.Pending = {true};
  P.AllowEscape = true;
  // An allowed Escape sets Cancelled, which stays set, whereas a cancel from the event is just the
  // return value of that call.
  EXPECT_TRUE(P.SetPosition(8));
  EXPECT_TRUE(P.Cancelled);
  EXPECT_EQ(UI.Dispatched, 2) << "Escape is dispatched in every case";

  CreateGlobalProgress();
  ASSERT_NE(GlobalProgress(), nullptr);
  EXPECT_TRUE(GlobalProgress()->AllowEscape);
  EXPECT_EQ(GlobalProgress()->Max, 100);
  FreeGlobalProgress();
  EXPECT_EQ(GlobalProgress(), nullptr);
}

TEST(HeadlessTaskUI, TimersTickInsideMessageProcessing) {
  THeadlessTaskUI UI;
  int Ticks = 0;
  // Long beside the pauses a busy machine makes between two calls of this thread: "not due again
  // yet" holds however late the next call comes.
  constexpr std::chrono::milliseconds Interval(500);
  // Taken before the timer is made, so the measured time cannot come out shorter than the timer's
  // own wait.
  const auto Created = std::chrono::steady_clock::now();
  auto Timer = UI.CreateTimer(static_cast<int>(Interval.count()), [&] { ++Ticks; });
  // Freed before messages are processed; a tick from it would add 100 and show up in Ticks.
  auto Silent = UI.CreateTimer(1, [&] { Ticks += 100; });
  Silent.reset();
  // Starts as true so that the later check proves TakeMessage wrote false: a due timer counts as a
  // message that is no Escape.
  bool Escape = true;
  ASSERT_TRUE(test::WaitUntil([&] { return UI.TakeMessage(Escape); }, "the timer's first tick"));
  EXPECT_GE(std::chrono::steady_clock::now() - Created, Interval) << "due before its interval";
  EXPECT_FALSE(Escape);
  UI.DispatchTaken();
  EXPECT_EQ(Ticks, 1) << "the stopped timer never ticks";
  EXPECT_FALSE(UI.TakeMessage(Escape)) << "not due again yet";
  Timer.reset();
  // Past the time it would be due again.
  std::this_thread::sleep_for(Interval + std::chrono::milliseconds(50));
  EXPECT_FALSE(UI.TakeMessage(Escape));

  // Without a terminal on standard input nobody can be asked, so Confirm returns the safe answer
  // it was given.
  if (!isatty(STDIN_FILENO)) {
    EXPECT_FALSE(UI.Confirm(u"Overwrite?", false));
    EXPECT_TRUE(UI.Confirm(u"Go on?", true));
  }
}
