/*
 * Starts real child programs and checks their exit codes, captured streams, time limits and
 * inherited descriptors, then tests the helpers that search PATH and split command lines. Most of
 * the children are /bin/sh scripts or common Unix tools, and one test reads /proc, so the tests
 * need a Unix system that has them. Two tests work in a temporary folder named after the process
 * id, which keeps parallel runs apart. The PATH test changes the environment of the whole process
 * and has to put it back before other tests look up programs by name.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "core/file_utils.h"
#include "core/tests/test_file_bytes.h"
#include "platform/process.h"

using namespace ql;
namespace fs = std::filesystem;

// Megabytes on both streams, interleaved, must neither block the child nor lose either stream.
TEST(Process, LargeOutputOnBothStreams) {
  // Each of the 3000 lines is 1023 digits and a line end, 1024 bytes, on both streams. That is far
  // more than a pipe holds, so a parent that read one stream to its end first would leave the
  // child stuck writing to the other.
  TProcessOptions O;
  O.Program = "/bin/sh";
  O.Arguments = {"-c",
                 "i=0; while [ $i -lt 3000 ]; do printf '%01023d\\n' $i; printf '%01023d\\n' $i >&2; i=$((i+1)); done;"
                 " head -c 2000000 /dev/zero; exit 7"};
  O.Capture = true;
  const TProcessResult R = RunProcess(O);
  ASSERT_EQ(R.StartError, 0);
  EXPECT_EQ(R.ExitCode, 7);
  EXPECT_EQ(R.Output.size(), 3000u * 1024 + 2000000);
  EXPECT_EQ(R.ErrorOutput.size(), 3000u * 1024);
  // Counting starts at 0, so 2999 on the last line shows that the tail arrived.
  EXPECT_EQ(R.ErrorOutput.substr(R.ErrorOutput.size() - 5), "2999\n");
  EXPECT_FALSE(R.OutputTruncated);
}

// A child that outlives its time is killed, whether its output is captured or not; one that ends
// in time keeps its own result.
TEST(Process, TimeoutKillsAChildThatHangs) {
  // Death by signal is reported as 128 plus its number, 137 for signal 9. The scripts use exec so
  // that sleep takes the shell's place: the kill then hits the sleeper itself, and no grandchild
  // keeps the pipe open.
  const struct {
    const char* Name;
    const char* Script;
    bool Capture;
    bool TimedOut;
    int ExitCode;
  } Rows[] = {
      {"hangs_captured", "echo started; exec sleep 30", true, true, 128 + 9},
      {"hangs_not_captured", "exec sleep 30", false, true, 128 + 9},
      {"ends_in_time", "echo done; exit 3", true, false, 3},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TProcessOptions O;
    O.Program = "/bin/sh";
    O.Arguments = {"-c", Row.Script};
    O.Capture = Row.Capture;
    O.TimeoutMs = Row.TimedOut ? 100 : 20000;
    const auto Start = std::chrono::steady_clock::now();
    const TProcessResult R = RunProcess(O);
    // Ten seconds is well below the 30 of the sleep, so merely waiting for the child to end would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
    EXPECT_EQ(R.TimedOut, Row.TimedOut);
    EXPECT_EQ(R.ExitCode, Row.ExitCode);
    if (Row.Capture) {
      // What the child wrote before it was killed is kept.
      EXPECT_EQ(R.Output, Row.TimedOut ? "started\n" : "done\n");
    }
  }
}

// Only an executable file in a folder of PATH is a program found there.
TEST(Process, FindProgramOnPath) {
  const fs::path Dir = fs::temp_directory_path() / ("ql_path_" + std::to_string(::getpid()));
  fs::create_directories(Dir / "tool.d");
  testfiles::WriteBytes(Dir / "tool", "#!/bin/sh\n");
  fs::permissions(Dir / "tool", fs::perms::owner_all);
  testfiles::WriteBytes(Dir / "plain", "text");
  // Copied into a string because the pointer from getenv may become invalid once setenv changes
  // the variable.
  const std::string Path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Empty entries and a missing folder surround the real one; the search has to get past them.
  setenv("PATH", ("::" + Dir.string() + ":/nonexistent").c_str(), 1);
  EXPECT_EQ(FindProgramOnPath("tool"), (Dir / "tool").string());
  EXPECT_EQ(FindProgramOnPath("plain"), "") << "not executable";
  EXPECT_EQ(FindProgramOnPath("tool.d"), "") << "a folder";
  EXPECT_EQ(FindProgramOnPath("sh"), "") << "not in the path";
  EXPECT_EQ(FindProgramOnPath(Dir.string() + "/tool"), "") << "a path is no name";
  EXPECT_EQ(FindProgramOnPath(""), "");
  setenv("PATH", Path.c_str(), 1);
  fs::remove_all(Dir);
}

TEST(Process, CaptureLimitStillDrains) {
  TProcessOptions O;
  O.Program = "head";
  O.Arguments = {"-c", "1000000", "/dev/zero"};
  O.Capture = true;
  O.MaxCapture = 1000;
  const TProcessResult R = RunProcess(O);
  // An exit code of 0 shows that head could write its whole million bytes: the reader goes on
  // emptying the pipe after the 1000 bytes it keeps.
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_EQ(R.Output.size(), 1000u);
  EXPECT_TRUE(R.OutputTruncated);
}

// Arguments reach the child as they are: no shell expands, splits or chains anything.
TEST(Process, ArgumentsAreNotInterpreted) {
  TProcessOptions O;
  O.Program = "printf";
  // printf repeats its format for each further argument, so a bar marks where each one ends. Had
  // "a b" been split, the output would begin with "a|b|".
  O.Arguments = {"%s|", "a b", "c\"d", "$HOME", ";touch x", "*"};
  O.Capture = true;
  const TProcessResult R = RunProcess(O);
  EXPECT_EQ(R.Output, "a b|c\"d|$HOME|;touch x|*|");
}

TEST(Process, SplitCommandLine) {
  struct Row { const char* Line; std::vector<std::string> Args; };
  // A backslash is special only before a quote: a\\b keeps both, but in "a\\" the pair becomes one
  // backslash and the quote closes. A doubled quote inside quotes stands for one, and a missing
  // closing quote lets the argument run to the end.
  const Row Rows[] = {
      {"", {}},
      {"  a   b ", {"a", "b"}},
      {"\"C:\\Program Files\\x.exe\" -o out", {"C:\\Program Files\\x.exe", "-o", "out"}},
      {"a\\\\b", {"a\\\\b"}},
      {"\"a\\\"b\"", {"a\"b"}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"x\"y z\"w", {"xy zw"}},
      {"\"unclosed arg", {"unclosed arg"}},
  };
  for (const Row& R : Rows) EXPECT_EQ(SplitCommandLine(R.Line), R.Args) << R.Line;
}

// A descriptor this process opened without close-on-exec does not reach the child.
TEST(Process, DescriptorsStayPrivate) {
  const int Fd = ::open("/dev/null", O_RDONLY);  // deliberately inheritable
  // Numbers 0 to 2 are the standard streams, which the child has anyway, so finding one of them
  // would prove nothing.
  ASSERT_GE(Fd, 3);
  TProcessOptions O;
  O.Program = "/bin/sh";
  // $$ is the shell's own process id, so ls lists the shell's descriptors. The number is looked
  // for as a whole line below, so 3 is not found inside 13.
  O.Arguments = {"-c", "ls /proc/$$/fd"};
  O.Capture = true;
  const TProcessResult R = RunProcess(O);
  ::close(Fd);
  EXPECT_EQ(R.ExitCode, 0);
  // The shell's own descriptors: 0, 1, 2 and whatever it opens for itself (10 and above in dash).
  EXPECT_EQ(("\n" + R.Output).find("\n" + std::to_string(Fd) + "\n"), std::string::npos) << R.Output;
}

TEST(Process, RunProgramResults) {
  const fs::path Dir = fs::temp_directory_path() / ("ql_proc_" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  struct Row { const char* Name; const char* File; const char* Params; int Flags; int Expected; std::string Output; };
  // A program that cannot start returns the system's error number. Without rpWait the result is 0
  // at once, not the child's later 5, while rpDetached together with rpWait still yields the exit
  // code.
  const Row Rows[] = {
      {"exit_code", "/bin/sh", "-c \"exit 3\"", rpWait, 3, ""},
      {"error_text_wins", "/bin/sh", "-c \"echo out; echo err >&2; exit 1\"", rpWait, 1, "err\n"},
      {"output_when_no_error_text", "/bin/sh", "-c \"echo out\"", rpWait, 0, "out\n"},
      {"working_folder", "pwd", "", rpWait, 0, Dir.string() + "\n"},
      {"missing_program", "/no/such/program", "", rpWait, ENOENT, ""},
      {"killed_by_signal", "/bin/sh", "-c \"kill -9 $$\"", rpWait, 128 + 9, ""},
      {"no_wait", "/bin/sh", "-c \"sleep 0.2; exit 5\"", 0, 0, ""},
      {"detached", "/bin/sh", "-c \"exit 4\"", rpWait | rpDetached, 4, ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Starting with old text shows that the output is replaced even when the child writes nothing
    // or never starts.
    std::string Output = "stale";
    EXPECT_EQ(RunProgramCaptured(Output, R.File, R.Params, std::string(R.Name) == "working_folder" ? Dir.string() : "", R.Flags),
              R.Expected);
    EXPECT_EQ(Output, R.Output);
    // Without capture the child writes to our own output: only the silent rows.
    if (R.Output.empty()) {
      EXPECT_EQ(RunProgram(R.File, R.Params, "", R.Flags), R.Expected);
    }
  }
  fs::remove_all(Dir);
}

TEST(Process, CommandLineProgramName) {
  struct Row { const char* Line; const char* Name; };
  // The name ends at the closing quote, or at the first blank when unquoted; an unclosed quote
  // takes the rest.
  for (const Row& R : {Row{"\"C:\\Program Files\\Quillory\\q.exe\" -x", "C:\\Program Files\\Quillory\\q.exe"},
                       Row{"q.exe -x", "q.exe"}, Row{"q.exe", "q.exe"}, Row{"\"open", "open"}, Row{"", ""}})
    EXPECT_EQ(ProgramNameOfCommandLine(R.Line), R.Name) << R.Line;
  // Asks about the running test program, so its name or folder must contain "tests".
  EXPECT_NE(CommandLineProgramName().find("tests"), std::string::npos);
}
