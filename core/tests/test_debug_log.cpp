#include <optional>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "core/debug_log.h"
#include "core/exceptions.h"
#include "core/tests/test_file_bytes.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

size_t Count(const std::string& Text, const std::string& What) {
  size_t N = 0;
  for (size_t P = Text.find(What); P != std::string::npos; P = Text.find(What, P + 1)) ++N;
  return N;
}

std::chrono::system_clock::time_point LocalTime(int Y, int Mo, int D, int H, int Mi, int S, int Ms) {
  std::tm Tm{};
  Tm.tm_year = Y - 1900;
  Tm.tm_mon = Mo - 1;
  Tm.tm_mday = D;
  Tm.tm_hour = H;
  Tm.tm_min = Mi;
  Tm.tm_sec = S;
  Tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&Tm)) + std::chrono::milliseconds(Ms);
}

// The version text names the place the program is loaded at, as the dynamic linker knows it.
TEST(DebugLogVersion, InstanceAddressIsTheProgramsBase) {
  Dl_info Info{};
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&GetVersionText), &Info), 0);
  char Expected[32];
  std::snprintf(Expected, sizeof Expected, "%08llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(Info.dli_fbase)));
  const std::string Text = GetVersionText();
  EXPECT_NE(Text.find(std::string("\r\nInstance address: ") + Expected + "\r\n"), std::string::npos) << Text;
}

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("ql_debuglog_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Log = Dir / "prog_debug.log";
    DebugLogRetry() = TDebugLogRetry{10, std::chrono::milliseconds(1), nullptr};
  }
  void TearDown() override {
    if (DebugLogRunning()) FinalizeDebugLog();
    DebugLogRetry() = TDebugLogRetry{};
    std::error_code Ec;
    fs::remove_all(Dir, Ec);
  }
  fs::path Dir, Log;
};

}  // namespace

TEST(DebugLogFormat, TimeStampAndIndent) {
  EXPECT_EQ(LogTimeStamp(LocalTime(2024, 1, 5, 15, 4, 5, 123)), "1/5/2024 3:04:05 PM.123: ");
  EXPECT_EQ(LogTimeStamp(LocalTime(2024, 12, 25, 0, 0, 0, 7)), "12/25/2024 12:00:00 AM.007: ");
  // Exactly midnight: the time part is left out.
  EXPECT_EQ(LogTimeStamp(LocalTime(2024, 1, 5, 0, 0, 0, 0)), "1/5/2024.000: ");
  EXPECT_EQ(IndentContinuationLines("a\r\nb\nc\r\n", 3), "a\r\n   b\nc\r\n   ");
  EXPECT_EQ(OldLogFileName("/x/prog_debug.log"), fs::path("/x/prog_debug_old.log"));
}

TEST_F(DebugLogTest, LevelsLinesAndShutdownOrder) {
  InitializeDebugLog(Log);
  EXPECT_EQ(DebugLogFileName(), Log);
  DebugLog("hidden", 4);
  DebugLog("shown", 3);
  DebugLog(u"first\r\nsecond", 1);
  for (int I = 0; I < 500; ++I) DebugLog("burst " + std::to_string(I), 2);
  FinalizeDebugLog();
  EXPECT_FALSE(DebugLogRunning());
  EXPECT_THROW(DebugLog("after", 1), EAssertionFailed);

  const std::string Text = testfiles::ReadBytes(Log);
  EXPECT_EQ(Text.find("hidden"), std::string::npos);
  EXPECT_NE(Text.find("[3] shown\r\n"), std::string::npos);
  EXPECT_LT(Text.find("Application started"), Text.find("Version: Filename: "));
  EXPECT_NE(Text.find("      version: "), std::string::npos);  // continuation lines indented
  // The continuation line stands under the text: indented by the time stamp's width.
  const size_t Second = Text.find("second");
  const size_t LineStart = Text.rfind("\r\n", Second) + 2;
  const size_t FirstLine = Text.rfind("\r\n", LineStart - 3) + 2;
  const size_t Width = Text.find("[1] first", FirstLine) - FirstLine;
  EXPECT_EQ(Text.substr(LineStart, Second - LineStart), std::string(Width, ' '));
  // Everything queued is written before the last line.
  EXPECT_EQ(Count(Text, "] burst "), 500u);
  EXPECT_LT(Text.rfind("burst 499"), Text.find("Application end."));
  EXPECT_EQ(Text.substr(Text.size() - 18), "Application end.\r\n");
  EXPECT_EQ(Text.find("Warning not all"), std::string::npos);
}

TEST_F(DebugLogTest, ManyThreads) {
  InitializeDebugLog(Log);
  std::vector<std::thread> Threads;
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([T] {
      for (int I = 0; I < 300; ++I) DebugLog("t" + std::to_string(T) + " line", 1);
    });
  for (auto& Th : Threads) Th.join();
  FinalizeDebugLog();
  const std::string Text = testfiles::ReadBytes(Log);
  for (int T = 0; T < 4; ++T) EXPECT_EQ(Count(Text, "t" + std::to_string(T) + " line\r\n"), 300u);
}

// Past the limit the file moves to its "_old" name after the next queued line; the following
// line starts a new file.
TEST_F(DebugLogTest, RotationAtLimit) {
  InitializeDebugLog(Log);
  {
    std::ofstream Out(Log, std::ios::binary | std::ios::app);
    Out << std::string(size_t(DefaultMaxLogSize - fs::file_size(Log)), 'x');
  }
  ASSERT_EQ(int64_t(fs::file_size(Log)), DefaultMaxLogSize);  // at the limit: not past it
  DebugLog("crosses", 1);
  FinalizeDebugLog();
  const fs::path Old = Dir / "prog_debug_old.log";
  ASSERT_TRUE(fs::exists(Old));
  EXPECT_GT(int64_t(fs::file_size(Old)), DefaultMaxLogSize);
  EXPECT_NE(testfiles::ReadBytes(Old).find("[1] crosses"), std::string::npos);
  const std::string Fresh = testfiles::ReadBytes(Log);
  EXPECT_EQ(Fresh.find("crosses"), std::string::npos);
  EXPECT_NE(Fresh.find("Application end."), std::string::npos);

  // An older "_old" file is replaced.
  std::ofstream(Log, std::ios::binary) << std::string(size_t(DefaultMaxLogSize) + 1, 'y');
  RotateLog(Log, DefaultMaxLogSize);
  EXPECT_FALSE(fs::exists(Log));
  EXPECT_EQ(testfiles::ReadBytes(Old)[0], 'y');
  RotateLog(Old, 0);  // limit 0: never
  EXPECT_TRUE(fs::exists(Old));
}

// A log that cannot be written loses its lines; nothing raises and nothing hangs.
TEST_F(DebugLogTest, UnwritableLogDropsLines) {
  const fs::path Blocked = Dir / "blocked.log";
  fs::create_directories(Blocked);  // a folder where the file should be
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_FALSE(AppendLogLine(Blocked, "x", 10));
  EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(9));  // nine waits
  EXPECT_FALSE(AppendLogLine({}, "x", 1));
  InitializeDebugLog(Blocked);
  DebugLog("lost", 1);
  FinalizeDebugLog();
  EXPECT_TRUE(fs::is_directory(Blocked));
  EXPECT_EQ(LogFileSize(Blocked), 0);
}

// A log that cannot be written at start-up is off for the run: no line waits for retries later,
// and the reason is there to be told once.
TEST_F(DebugLogTest, LogOffWhenItsFirstLineCannotBeWritten) {
  int Waits = 0;
  DebugLogRetry().BeforeWait = [&Waits](int) { ++Waits; };
  const fs::path Unwritable = Dir / "no_such_folder" / "prog_debug.log";
  InitializeDebugLog(Unwritable);
  EXPECT_EQ(DebugLogOffReason(), "cannot write " + Unwritable.string() + ": No such file or directory");
  EXPECT_TRUE(DebugLogFileName().empty());
  for (int I = 0; I < 5; ++I) DebugLog("lost", 1);
  FinalizeDebugLog();
  EXPECT_EQ(Waits, 0);
  EXPECT_FALSE(fs::exists(Unwritable));

  InitializeDebugLog(Log);  // the next run decides again
  EXPECT_EQ(DebugLogOffReason(), "");
  FinalizeDebugLog();
  EXPECT_EQ(Count(testfiles::ReadBytes(Log), "Application started"), 1u);
}

// Lines written at once get the same ten attempts as queued ones: a log that is blocked for a
// moment (here for the first three attempts) still receives them.
TEST_F(DebugLogTest, DirectLinesRetryUntilTheLogIsFree) {
  struct TCase {
    const char* Name;
    std::function<void(const fs::path&)> Write;
  };
  const std::vector<TCase> Cases = {
      {"direct line with time stamp", [](const fs::path& P) { WriteLogLine(P, "direct", true); }},
      {"direct line without time stamp", [](const fs::path& P) { WriteLogLine(P, "direct", false); }},
      {"line posted during shut-down",
       [](const fs::path& P) {
         TLogEventWriter Writer;
         ImmediateLogging = true;
         Writer.Post(P, "direct", 1);
         ImmediateLogging = false;
       }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const fs::path Blocked = Dir / "blocked.log";
    fs::create_directories(Blocked);
    int Waits = 0;
    DebugLogRetry().BeforeWait = [&](int Failed) {
      ++Waits;
      if (Failed == 3) fs::remove(Blocked);
    };
    Case.Write(Blocked);
    DebugLogRetry().BeforeWait = nullptr;
    EXPECT_EQ(Waits, 3);
    EXPECT_NE(testfiles::ReadBytes(Blocked).find("direct\r\n"), std::string::npos);
    fs::remove_all(Blocked);
  }
}

// A link planted at the log's name (in a shared folder) is never written through, nor is the
// file it names made: the log is off for the run, and says why.
TEST_F(DebugLogTest, LinkAtTheLogsNameIsNotFollowed) {
  const fs::path Precious = Dir / "precious.txt", Nothing = Dir / "made.txt";
  testfiles::WriteBytes(Precious, "precious");
  for (const fs::path& Leads : {Precious, Nothing}) {
    SCOPED_TRACE(Leads.string());
    fs::remove(Log);
    fs::create_symlink(Leads, Log);
    InitializeDebugLog(Log);
    EXPECT_NE(DebugLogOffReason().find("cannot write " + Log.string()), std::string::npos) << DebugLogOffReason();
    DebugLog("lost", 1);
    FinalizeDebugLog();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Log)));
  }
  EXPECT_EQ(testfiles::ReadBytes(Precious), "precious");
  EXPECT_FALSE(fs::exists(Nothing));
}

// With no home the log goes to a folder of the user's own in the temporary folder; one that is not
// (open to others, a link another user planted) turns the log off and nothing is written there.
TEST_F(DebugLogTest, WithoutAHomeTheLogGoesToAFolderOfTheUsersOwn) {
  struct TEnv {
    const char* Name;
    std::optional<std::string> Kept;
  } Env[] = {{"HOME", {}}, {"XDG_STATE_HOME", {}}, {"TMPDIR", {}}};
  for (TEnv& E : Env)
    if (const char* V = std::getenv(E.Name)) E.Kept = V;
  ::unsetenv("HOME");
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("TMPDIR", Dir.c_str(), 1);
  const fs::path Own = Dir / ("quillory-" + std::to_string(::geteuid()));
  const fs::path Chosen = ChooseDebugLogFileName(Dir / "missing" / "prog");
  EXPECT_EQ(Chosen, Own / "prog_debug.log");
  EXPECT_EQ(fs::status(Own).permissions(), fs::perms::owner_all);
  EXPECT_EQ(ForeignLogFolder(Chosen), "");

  const fs::path Elsewhere = Dir / "elsewhere";
  fs::create_directories(Elsewhere);
  for (const char* Case : {"open to others", "a link"}) {
    SCOPED_TRACE(Case);
    fs::remove_all(Own);
    if (std::string(Case) == "a link") {
      fs::create_directory_symlink(Elsewhere, Own);
    } else {
      fs::create_directory(Own);
      fs::permissions(Own, fs::perms::all);
    }
    EXPECT_EQ(ChooseDebugLogFileName(Dir / "missing" / "prog"), Chosen);
    InitializeDebugLog(Chosen);
    EXPECT_NE(DebugLogOffReason().find("is not this user's own"), std::string::npos) << DebugLogOffReason();
    DebugLog("not for others", 1);
    FinalizeDebugLog();
    EXPECT_FALSE(fs::exists(Chosen));
    EXPECT_TRUE(fs::is_empty(Elsewhere));
  }
  for (TEnv& E : Env) {
    if (E.Kept) {
      ::setenv(E.Name, E.Kept->c_str(), 1);
    } else {
      ::unsetenv(E.Name);
    }
  }
}

TEST_F(DebugLogTest, PlaceOfTheLog) {
  const fs::path Beside = Dir / "bin";
  fs::create_directories(Beside);
  EXPECT_EQ(ChooseDebugLogFileName(Beside / "qpr2q7p"), Beside / "qpr2q7p_debug.log");
  EXPECT_EQ(ChooseDebugLogFileName(Beside / "prog.exe"), Beside / "prog_debug.log");
  // A folder that cannot take files sends the log to the user's state folder.
  const char* Saved = std::getenv("XDG_STATE_HOME");
  const std::string Keep = Saved ? Saved : "";
  ::setenv("XDG_STATE_HOME", (Dir / "state").c_str(), 1);
  EXPECT_EQ(ChooseDebugLogFileName(Dir / "missing" / "prog"), Dir / "state" / "quillory" / "prog_debug.log");
  EXPECT_TRUE(fs::is_directory(Dir / "state" / "quillory"));
  if (Saved) {
    ::setenv("XDG_STATE_HOME", Keep.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
}
