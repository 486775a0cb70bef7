// The program itself, run as a user runs it on a console: each command line with its exit status,
// what it prints and what it leaves on disk.
#include <sys/wait.h>

#include <cstdlib>

#include "CommonLib/QlCore/converter_strings.h"
#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"

using namespace ql;

namespace {

const std::filesystem::path Program = QL_CONVERTER_PROGRAM;
const std::filesystem::path Sample = QL_SAMPLE_PROJECT;

std::string Quoted(const std::string& Text) {
  std::string Result = "'";
  for (char C : Text) Result += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Result + "'";
}

struct TRun {
  int Status = -1;
  std::string Out, Err;
};

// Runs the program in Dir with no terminal on its input, no display unless Environment names one.
TRun RunProgram(const std::filesystem::path& Dir, const std::string& Environment, const std::string& Arguments,
                const std::string& Limits = "") {
  const std::string Command = "cd " + Quoted(Dir.string()) + " && " + Limits +
                              " env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Environment + " " +
                              Quoted(Program.string()) + " " + Arguments + " >out.txt 2>err.txt </dev/null";
  TRun Run;
  const int Wait = std::system(("sh -c " + Quoted(Command)).c_str());
  Run.Status = WIFEXITED(Wait) ? WEXITSTATUS(Wait) : 128 + WTERMSIG(Wait);
  Run.Out = test::ReadBytes(Dir / "out.txt");
  Run.Err = test::ReadBytes(Dir / "err.txt");
  std::filesystem::remove(Dir / "out.txt");
  std::filesystem::remove(Dir / "err.txt");
  return Run;
}

size_t Count(const std::string& Text, const std::string& Part) {
  size_t N = 0;
  for (size_t P = Text.find(Part); P != std::string::npos; P = Text.find(Part, P + 1)) ++N;
  return N;
}

bool HasTemporaryFile(const std::filesystem::path& Dir) {
  for (const auto& Entry : std::filesystem::directory_iterator(Dir))
    if (Entry.path().filename().string().rfind(".ql", 0) == 0) return true;
  return false;
}

class ConverterProgram : public test::TTempDirTest {};

}  // namespace

TEST_F(ConverterProgram, CommandLines) {
  const std::string Usage = ConsoleText(res::SConsoleUsage) + "\n";
  struct Row {
    const char* Name;
    const char* Environment;
    const char* Arguments;
    const char* Limits;               // shell commands before the program
    int Status;
    std::vector<std::string> Out;     // each must appear; {""}: nothing printed
    std::vector<std::string> Err;
    std::vector<const char*> Written;  // new project files that must exist afterwards
  };
  const Row Rows[] = {
      {"no_argument", "", "", "", ceNoProject, {""}, {Usage}, {}},
      {"help", "", "--help", "", ceDone, {Usage, "Exit statuses:"}, {""}, {}},
      {"short_help_wins_over_projects", "", "a.qpr -h", "", ceDone, {Usage}, {""}, {}},
      {"version", "", "--version", "", ceDone, {"qpr2q7p 1.0.0.0\n"}, {""}, {}},
      {"unknown_option", "", "-x a.qpr", "", ceNoProject, {""}, {"Unknown option: -x (try --help)\n"}, {}},
      {"one_project", "", "a.qpr", "", ceDone, {"Reading project:\t", "Writing project:\t", "#\t"}, {""},
       {"a.qpr.q7p"}},
      {"two_projects", "", "a.qpr b.qpr", "", ceDone, {"a.qpr.q7p", "b.qpr.q7p"}, {""}, {"a.qpr.q7p", "b.qpr.q7p"}},
      {"missing_file", "", "missing.qpr", "", ceNoProject, {""}, {"No such project file: missing.qpr\n"}, {}},
      {"missing_then_converted", "", "missing.qpr a.qpr", "", ceNoProject, {"Writing project:\t"},
       {"No such project file: missing.qpr\n"}, {"a.qpr.q7p"}},
      {"declined_overwrite", "", "old.qpr", "", ceDeclined, {""}, {"Overwrite? -> No (no terminal to ask)"}, {}},
      {"dashes_end_options", "", "-- -dash.qpr", "", ceDone, {"-dash.qpr.q7p"}, {""}, {"-dash.qpr.q7p"}},
      {"stale_display", "DISPLAY=:97", "a.qpr", "", ceDone, {"Writing project:\t"},
       {"The window cannot open (the X display \":97\" cannot be opened): converting on the console.\n"},
       {"a.qpr.q7p"}},
      {"display_with_offscreen_platform", "DISPLAY=:97 QT_QPA_PLATFORM=offscreen", "a.qpr", "", ceDone,
       {"Writing project:\t"}, {"QT_QPA_PLATFORM=offscreen shows no window"}, {"a.qpr.q7p"}},
      {"wayland_without_plugin_or_compositor", "WAYLAND_DISPLAY=wayland-97", "a.qpr", "", ceDone,
       {"Writing project:\t"}, {"The window cannot open (the "}, {"a.qpr.q7p"}},
      {"message_parts_on_lines", "", "broken.qpr", "", ceFailed, {"Reading project:\t"},
       {"is not a valid Quillory project file or it is corrupted!\nThe file ends before the element \"document\" is closed.\n"}, {}},
      {"control_characters_escaped", "", "\"$(printf 'e\\033[2Jx.qpr')\"", "", ceDone, {"e\\x1B[2Jx.qpr"}, {""},
       {"e\x1b[2Jx.qpr.q7p"}},
      {"file_size_limit", "", "a.qpr", "ulimit -f 1 &&", ceFailed, {"Writing project:\t"}, {"Cannot create file"}, {}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::filesystem::path Case = Dir / R.Name;
    std::filesystem::create_directories(Case);
    for (const char* Name : {"a.qpr", "b.qpr", "old.qpr", "-dash.qpr", "e\x1b[2Jx.qpr"})
      std::filesystem::copy_file(Sample, Case / Name);
    test::WriteBytes(Case / "old.qpr.q7p", "kept");
    test::WriteBytes(Case / "broken.qpr", "<document>\n<targets>\n<target");

    const TRun Run = RunProgram(Case, R.Environment, R.Arguments, R.Limits);
    EXPECT_EQ(Run.Status, R.Status) << Run.Out << Run.Err;
    for (const auto& [Stream, Text] : {std::pair{&R.Out, &Run.Out}, std::pair{&R.Err, &Run.Err}})
      for (const std::string& Part : *Stream) {
        if (Part.empty())
          EXPECT_EQ(*Text, "");
        else
          EXPECT_NE(Text->find(Part), std::string::npos) << "missing: " << Part << "\nin: " << *Text;
      }
    // A terminal never receives raw control characters but line breaks and tabs.
    for (char C : Run.Out + Run.Err) EXPECT_TRUE(static_cast<unsigned char>(C) >= 0x20 || C == '\n' || C == '\t');
    for (const char* Name : R.Written) EXPECT_TRUE(std::filesystem::exists(Case / Name)) << Name;
    EXPECT_EQ(Count(Run.Out, "Reading project:\t"), R.Written.size() + (R.Status == ceFailed ? 1 : 0));
    EXPECT_EQ(test::ReadBytes(Case / "old.qpr.q7p"), "kept");
    EXPECT_FALSE(HasTemporaryFile(Case));
  }
}

// A conversion without a database target leaves the user's home folder as it was: no ODBC
// data-source file is made there (the driver manager would make it where ODBCINI names).
TEST_F(ConverterProgram, LeavesTheHomeFolderAlone) {
  const std::filesystem::path Home = Dir / "home";
  std::filesystem::create_directories(Home);
  std::filesystem::copy_file(Sample, Dir / "a.qpr");
  const std::string Environment =
      "HOME=" + Quoted(Home.string()) + " ODBCINI=" + Quoted((Home / ".odbc.ini").string());
  const TRun Run = RunProgram(Dir, Environment, "a.qpr");
  EXPECT_EQ(Run.Status, ceDone) << Run.Out << Run.Err;
  EXPECT_TRUE(std::filesystem::exists(Dir / "a.qpr.q7p"));
  EXPECT_TRUE(std::filesystem::is_empty(Home));
}
