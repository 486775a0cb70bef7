// The program itself, run as a user runs it on a console: each command line with its exit status,
// what it prints and what it leaves on disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "CommonLib/QlCore/converter_strings.h"
#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "Utils/qpr2q7p/tests/many_rows_project.h"
#include "core/checked_memory.h"
#include "core/tests/test_file_bytes.h"
#include "core/tests/test_locked_folder.h"
#include "platform/tests/pid_namespace.h"
#include "platform/tests/wait_until.h"
#include "platform/tests/xvfb_server.h"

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

// Runs the program in Dir with no terminal on its input, no display unless Environment names one;
// with Terminal its output goes to a terminal (script(1)) and is read back as one stream in Out;
// with Pipe it goes to that command (whose output is Out), and the status is the program's.
// An X display number no server on this machine holds, for runs that must meet a display that
// cannot be opened.
const std::string& NoDisplay() {
  static const std::string Display = [] {
    for (int N = 97;; ++N) {
      const std::string Number = std::to_string(N);
      if (!std::filesystem::exists("/tmp/.X11-unix/X" + Number) && !std::filesystem::exists("/tmp/.X" + Number + "-lock"))
        return ":" + Number;
    }
  }();
  return Display;
}

std::string WithNoDisplay(std::string Text) {
  for (size_t At = Text.find("@NODISPLAY@"); At != std::string::npos; At = Text.find("@NODISPLAY@", At))
    Text.replace(At, 11, NoDisplay());
  return Text;
}

TRun RunProgram(const std::filesystem::path& Dir, const std::string& Environment, const std::string& Arguments,
                const std::string& Limits = "", bool Terminal = false, const std::filesystem::path& Run = Program,
                const std::string& Pipe = "", const std::string& Output = "out.txt") {
  const std::string Converter = " env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + WithNoDisplay(Environment) + " " +
                                Quoted(Run.string()) + " " + Arguments;
  const std::string Command =
      "cd " + Quoted(Dir.string()) + " && " + Limits +
      (Terminal        ? " script -qec " + Quoted(Converter) + " /dev/null >out.txt 2>err.txt </dev/null"
       : Pipe.empty() ? Converter + " >" + Output + " 2>err.txt </dev/null"
                      : " { " + Converter + " 2>err.txt </dev/null; echo $? >status.txt; } | " + Pipe + " >out.txt");
  TRun Result;
  const int Wait = std::system(("sh -c " + Quoted(Command)).c_str());
  Result.Status = WIFEXITED(Wait) ? WEXITSTATUS(Wait) : 128 + WTERMSIG(Wait);
  if (!Pipe.empty()) {
    Result.Status = std::atoi(test::ReadBytes(Dir / "status.txt").c_str());
    std::filesystem::remove(Dir / "status.txt");
  }
  Result.Out = test::ReadBytes(Dir / "out.txt");
  Result.Err = test::ReadBytes(Dir / "err.txt");
  std::filesystem::remove(Dir / "out.txt");
  std::filesystem::remove(Dir / "err.txt");
  return Result;
}

size_t Count(const std::string& Text, const std::string& Part) {
  size_t N = 0;
  for (size_t P = Text.find(Part); P != std::string::npos; P = Text.find(Part, P + 1)) ++N;
  return N;
}

bool HasTemporaryFile(const std::filesystem::path& Dir) {
  for (const auto& Entry : std::filesystem::directory_iterator(Dir)) {
    const std::string Name = Entry.path().filename().string();
    if (Name.rfind(".ql", 0) == 0 || (Name[0] == '.' && Name.ends_with(".tmp"))) return true;
  }
  return false;
}

// Permission bits bind root only through another user: as root the program runs as nobody.
std::string AsUnprivileged() {
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
}

const char* const CantConvert = "Error: Can't convert target.\tJBuilder project file\tjbuilder\\demo.jpx\n";

// Every line of Text begins with one of Prefixes.
bool EveryLineBeginsWithOneOf(const std::string& Text, const std::vector<std::string>& Prefixes) {
  for (size_t At = 0; At < Text.size();) {
    const size_t End = std::min(Text.find('\n', At), Text.size());
    const std::string Line = Text.substr(At, End - At);
    if (std::none_of(Prefixes.begin(), Prefixes.end(), [&](const std::string& P) { return Line.rfind(P, 0) == 0; }))
      return false;
    At = End + 1;
  }
  return true;
}

// A copy of the program in Folder that the unprivileged user can run: the build tree may sit in
// a folder that user cannot enter (a home folder of mode 0700). Empty when none can be made.
std::filesystem::path ReachableCopy(const std::filesystem::path& Folder, const std::string& Unprivileged) {
  namespace fs = std::filesystem;
  fs::create_directories(Folder);
  const fs::path Copy = Folder / "qpr2q7p";
  fs::copy_file(Program, Copy, fs::copy_options::overwrite_existing);
  fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  if (Unprivileged.empty()) return Copy;
  const std::string Check = Unprivileged + " test -x " + Quoted(Copy.string());
  return std::system(Check.c_str()) == 0 ? Copy : fs::path();
}

// This process's environment without a display, for programs started by execve: the texts, and
// the pointers execve takes (ended by a null one) into them.
struct TConsoleEnvironment {
  TConsoleEnvironment() {
    for (char** E = environ; *E; ++E) {
      const std::string Entry = *E;
      if (Entry.rfind("DISPLAY=", 0) != 0 && Entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
          Entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
        Texts.push_back(Entry);
    }
    for (std::string& Entry : Texts) Pointers.push_back(Entry.data());
    Pointers.push_back(nullptr);
  }
  std::vector<std::string> Texts;
  std::vector<char*> Pointers;
};

// In a child about to run the program: its standard input from In (opened read and write), its
// output and errors into the files Out and Err, and Folder its working folder; exits at once when
// any of them cannot be had.
void RedirectChild(const std::string& In, const std::string& Out, const std::string& Err, const std::filesystem::path& Folder) {
  const int I = ::open(In.c_str(), O_RDWR);
  const int O = ::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int E = ::open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (I < 0 || O < 0 || E < 0 || ::chdir(Folder.c_str()) != 0) ::_exit(99);
  ::dup2(I, 0);
  ::dup2(O, 1);
  ::dup2(E, 2);
}

class ConverterProgram : public test::TTempDirTest {};

}  // namespace

TEST_F(ConverterProgram, CommandLines) {
  const std::string Usage = ConsoleText(res::SConsoleUsage) + "\n";
  struct Row {
    const char* Name;
    const char* Environment;
    const char* Arguments;
    std::string Limits;               // shell commands before the program
    int Status;
    std::vector<std::string> Out;     // each must appear; {""}: nothing printed
    std::vector<std::string> Err;
    std::vector<const char*> Written;  // new project files that must exist afterwards
    bool Terminal = false;             // the output goes to a terminal (then all of it is in Out)
    const char* OnceInErr = nullptr;   // said exactly once
    std::vector<std::string> ErrPrefixes = {};  // each line on the standard error begins with one
    std::vector<std::string> NotInOut = {};     // must not appear on the standard output
    const char* Pipe = nullptr;                 // a command the standard output goes to
    std::vector<std::string> NotInErr = {};     // must not appear on the standard error
    std::vector<std::string> InWritten = {};    // must appear in the first new project file
    const char* Output = "out.txt";             // where the standard output goes
  };
  const std::string Unprivileged = AsUnprivileged();
  // Names whose new project's name just fits the folder's limit of 255 bytes (79 Japanese
  // characters of three bytes each, 247 letters), and one a byte too long for it.
  std::string Japanese;
  for (int I = 0; I < 79; ++I) Japanese += "\xE3\x81\x82";
  Japanese += ".qpr";
  const std::string Longest = std::string(247, 'a') + ".qpr", TooLong = std::string(248, 'a') + ".qpr";
  const std::string JapaneseArgument = Quoted(Japanese), JapaneseNew = Japanese + ".q7p", LongestNew = Longest + ".q7p";
  std::string Nuls;
  for (int I = 0; I < 40; ++I) Nuls += "\\x00";
  // The innermost row of deep.qpr is named with the path of every node above it.
  std::string DeepRow = "<row name=\"app.ini";
  for (int I = 0; I < 4090; ++I) DeepRow += ".n" + std::to_string(I);
  DeepRow += ".r\"";
  // A native text of megabytes, which the reader takes in pieces.
  std::string LongText;
  for (int I = 0; I < (1 << 20); ++I) LongText += "ab ";
  const std::string TooLongName = std::string(300, 'n') + ".qpr";
  // Twenty-two folders of 200 bytes: the path passes 4096 bytes. The run's output goes back to
  // the case's folder through links.
  const std::string LongFolder(200, 'd');
  std::string DeepFolder = "for i in $(seq 22); do mkdir -p " + LongFolder + " && cd -P " + LongFolder +
                           " || exit 9; done && cp \"$QL_CASE/a.qpr\" a.qpr && ln -sf \"$QL_CASE/out.txt\" out.txt && "
                           "ln -sf \"$QL_CASE/err.txt\" err.txt &&";
  // The program's folder a tmpfs without room, with the program bound into it, in a mount
  // namespace of the run's own; the state folder in the case's folder.
  const std::string FullDisk =
      "XDG_STATE_HOME=\"$PWD/state\" unshare -m sh -c 'mkdir -p bin && mount -t tmpfs -o size=64k tmpfs bin && "
      "touch bin/qpr2q7p && mount --bind \"$1\" bin/qpr2q7p && { head -c 1M /dev/zero >bin/fill; } 2>/dev/null; "
      "shift; \"$@\"; s=$?; if [ -e bin/qpr2q7p_debug.log ]; then echo \"a debug log is left beside the program\" >&2; fi; "
      "exit $s' sh " + Quoted(Program.string());
  const Row Rows[] = {
      {"no_argument", "", "", "", ceNoProject, {""}, {Usage}, {}},
      {"help", "", "--help", "", ceDone,
       {Usage, "Exit statuses:", "With several projects the status tells the most serious outcome: 1 when any",
        "  129, 130, 131, 143  stopped by SIGHUP (its terminal closed), Ctrl-C, SIGQUIT (Ctrl-\\) or SIGTERM:"},
       {""},
       {}},
      {"short_help_wins_over_projects", "", "a.qpr -h", "", ceDone, {Usage}, {""}, {}},
      {"version", "", "--version", "", ceDone, {"qpr2q7p 1.0.0.0\n"}, {""}, {}},
      {"unknown_option", "", "-x a.qpr", "", ceNoProject, {""}, {"Unknown option: -x (try --help)\n"}, {}},
      {"one_project", "", "a.qpr", "", ceDone, {"Reading project:\t", "Writing project:\t", "#\t"}, {CantConvert},
       {"a.qpr.q7p"}},
      // A line for each target (in the order of their names), its own count after the kinds it shares
      // with the one before.
      {"targets_of_one_kind", "", "inis.qpr", "", ceDone,
       {"#\tIni file\tCustomText\t1\n#\tIni file\tCustomText\t12\n#\tIni file\tCustomText\t2\nWriting project:\t"},
       {""}, {"inis.qpr.q7p"}},
      {"two_projects", "", "a.qpr b.qpr", "", ceDone, {"a.qpr.q7p", "b.qpr.q7p"}, {CantConvert}, {"a.qpr.q7p", "b.qpr.q7p"}},
      {"missing_file", "", "missing.qpr", "", ceNoProject, {""}, {"No such project file: missing.qpr\n"}, {}},
      {"missing_then_converted", "", "missing.qpr a.qpr", "", ceNoProject, {"Writing project:\t"},
       {"No such project file: missing.qpr\n"}, {"a.qpr.q7p"}},
      {"declined_overwrite", "", "old.qpr", "", ceDeclined, {""},
       {"old.qpr: Overwrite? -> No (no terminal to ask)\n",
        "old.qpr: \"" + std::string("@DIR@") + "/old.qpr.q7p\" was not overwritten: remove it to convert again, or run "
        "qpr2q7p in a terminal to be asked.\n"},
       {}},
      // Ctrl-D at the question (script(1) passes on the end of its input): the line ends.
      {"end_of_input_at_question", "", "old.qpr", "", ceDeclined,
       {"old.qpr: Overwrite? [y/n] \r\nold.qpr: \"@DIR@/old.qpr.q7p\" exists and was not overwritten.\r\n"}, {""}, {},
       true},
      // The converter's own output, and another XML file, named as a project.
      {"own_output_as_project", "", "new.q7p", "", ceFailed, {"Reading project:\t"},
       {"new.q7p: @DIR@/new.q7p is already a project in the new format (root element \"xml\"): this program reads only "
        "old projects"},
       {}, false, nullptr, {"new.q7p: "}, {"corrupted"}},
      {"other_root_element", "", "other.qpr", "", ceFailed, {"Reading project:\t"},
       {"other.qpr: @DIR@/other.qpr is not a valid Quillory project file or it is corrupted!\n"
        "other.qpr: Its root element is \"catalog\"; an old project's is \"document\""},
       {}},
      {"unknown_target_kind", "", "unknown.qpr", "", ceFailed, {"Reading project:\t"},
       {"unknown.qpr: Target \"notes.xml\" (file \"notes.xml\") is of a kind this program does not know (class "
        "TTestXmlTarget): the project cannot be read.\n"},
       {}},
      // With several projects each line on the standard error names the project it is about.
      {"error_lines_name_their_project", "", "a.qpr broken.qpr missing.qpr", "", ceFailed, {"Writing project:\t"},
       {"a.qpr: Error: Can't convert target.\t", "broken.qpr: @DIR@/broken.qpr is not a valid",
        "broken.qpr: The file ends before", "missing.qpr: No such project file: missing.qpr\n"},
       {"a.qpr.q7p"}, false, nullptr, {"a.qpr: ", "broken.qpr: ", "missing.qpr: "}},
      // An upgrade that leaves a Delphi target out says so once, on the standard error.
      {"upgrade_leaves_a_target_out", "", "dropped/old.qpr", "", ceIncomplete, {"#\tIni file\t"},
       {"dropped/old.qpr: Error:\tCould not find executable file for @DIR@/dropped/app.dpr: the target is left out of "
        "the upgraded project, and its old translations are not carried over.\n"},
       {"dropped/old.qpr.q7p"}, false, "Could not find executable file", {}, {"Could not find"}},
      // A version-5 project without its target files: each named with what it costs, and a status
      // that says so.
      {"upgrade_without_target_files", "", "missing5/old.qpr", "", ceIncomplete, {"#\tIni file\tCustomText\t0\n"},
       {"missing5/old.qpr: Error:\tThe file \"@DIR@/missing5/app.ini\" of the Ini file target is missing: the target "
        "stays empty, and its old translations are not carried over.\n"},
       {"missing5/old.qpr.q7p"}, false, nullptr, {}, {}, nullptr, {"EFOpenError"}},
      // A control character early in a valid project (an ESC in a target's name, as the viewer
      // writes it) is text: the project converts with the usual warning.
      {"control_character_near_the_start", "", "early.qpr", "", ceDone, {"Writing project:\t"},
       {"early.qpr: Warning: \texcluded text \"O\\x1BK\": control characters written as they are", CantConvert},
       {"early.qpr.q7p"}, false, nullptr, {}, {"Warning: "}},
      // Damaged where a lenient reading would lose what follows: refused, the line named.
      {"end_tag_names_another_element", "", "garbage.qpr", "", ceFailed, {"Reading project:\t"},
       {"garbage.qpr: XML error in line 20\ngarbage.qpr: The end tag \"</oops>\" does not close the open element "
        "\"node\"\n"},
       {}},
      {"start_tag_lost_to_a_comma", "", "comma.qpr", "", ceFailed, {"Reading project:\t"},
       {"comma.qpr: XML error in line 68\ncomma.qpr: The end tag \"</native>\" does not close the open element \"row\"\n"},
       {}},
      {"value_without_quotes", "", "unquoted.qpr", "", ceFailed, {"Reading project:\t"},
       {"unquoted.qpr: XML error in line 3\nunquoted.qpr: The value of the attribute \"id\" of the element \"lang\" is "
        "not in quotes\n"},
       {}},
      {"stray_byte_where_a_tag_starts", "", "stray.qpr", "", ceFailed, {"Reading project:\t"},
       {"stray.qpr: XML error in line 7\nstray.qpr: The end tag \"</excludedcontexts>\" does not close the open "
        "element \"document\"\nstray.qpr: Line 5 holds the byte 0xBC, which is not UTF-8: it was read as \"\u00BC\" (code "
        "page 1252), and the fault may follow from it\n"},
       {}},
      {"element_after_the_root", "", "after.qpr", "", ceFailed, {"Reading project:\t"},
       {"after.qpr: XML error in line 111\nafter.qpr: The element \"target\" follows the end of the root element\n"}, {}},
      // What the loading passes over on purpose is named with its line, and the rest converts.
      {"element_passed_over", "", "notes.qpr", "", ceDone, {"Writing project:\t"},
       {"notes.qpr: Warning: \tThe element \"notes\" near line 4 in the element \"document\" is no part of a project "
        "and was passed over\n",
        CantConvert},
       {"notes.qpr.q7p"}, false, nullptr, {}, {"Warning: "}},
      // Warnings go where problems go, each naming its project, so that "| head" or "> log" keeps
      // them in sight; the standard output keeps the log.
      {"node_without_class", "", "classless.qpr", "", ceDone, {"Writing project:\t"},
       {"classless.qpr: Warning: \tNode \"Forms\" near line 20 of target \"xsd\\app.prc\" has no \"class\" to say its "
        "kind: it is left out with its rows\n",
        "classless.qpr: Error: Can't convert target.\tSymbian project file"},
       {"classless.qpr.q7p"}, false, nullptr, {"classless.qpr: "}, {"Warning: "}},
      {"warning_while_the_log_is_cut_short", "", "classless.qpr", "", ceDone, {"Reading project:\t"},
       {"classless.qpr: Warning: \tNode \"Forms\" near line 20"}, {"classless.qpr.q7p"}, false, nullptr, {}, {},
       "head -1"},
      // A reader that goes away ends the log, not the conversions. It is gone before the program
      // starts (it closes its end, then says so through a named pipe), so the first line meets it.
      {"standard_output_closed", "sh -c 'read x <reader-gone; exec \"$0\" \"$@\"'", "a.qpr b.qpr",
       "mkfifo reader-gone &&", ceDone, {""},
       {"a.qpr: The standard output was closed: its log lines are left out, the conversions go on\n"},
       {"a.qpr.q7p", "b.qpr.q7p"}, false, "standard output was closed", {}, {}, "{ exec 0<&-; : >reader-gone; }"},
      // Megabytes of white space after the root are read as they come, never held: the project
      // converts within a data limit far below what holding them took.
      {"padding_after_the_root", "", "padded.qpr", "ulimit -d 196608 &&", ceDone, {"Writing project:\t"}, {CantConvert},
       {"padded.qpr.q7p"}},
      // Nodes nested deeper than the stack has room for to read are refused, not a crash.
      {"deep_nodes_on_a_small_stack", "", "deep.qpr", "ulimit -s 2048 &&", ceFailed, {"Reading project:\t"},
       {"Elements are nested deeper than ", " levels, the most the stack of this thread has room for"}, {}},
      {"deep_nodes_on_the_usual_stack", "", "deep.qpr", "ulimit -s 8192 &&", ceDone, {"Writing project:\t"}, {""},
       {"deep.qpr.q7p"}},
      // Nesting costs as much as the nodes do: thousands of levels convert within a data limit
      // far below what a block of memory held per level took, the innermost row named with its
      // whole path.
      {"deep_nodes_in_little_memory", "", "deep.qpr", "ulimit -s 8192 && ulimit -d 65536 &&", ceDone,
       {"Writing project:\t"}, {""}, {"deep.qpr.q7p"}, false, nullptr, {}, {}, nullptr, {}, {DeepRow}},
      // A text of megabytes is converted whole, however the reading cut it.
      {"long_text_read_whole", "", "long.qpr", "", ceDone, {"Writing project:\t"}, {CantConvert}, {"long.qpr.q7p"},
       false, nullptr, {}, {}, nullptr, {}, {"<native>&quot;" + LongText + "&quot;</native>"}},
      // Reading ends at the first character after the root that is no white space, however much
      // follows it (a sparse terabyte of NUL bytes): refused with its line, within a data and a
      // processor-time limit that holding or reading all of it would pass.
      {"nul_padding_after_the_root", "", "nulpadded.qpr", "ulimit -d 196608 && ulimit -t 120 &&", ceFailed,
       {"Reading project:\t"},
       {"nulpadded.qpr: XML error in line 111\nnulpadded.qpr: Text outside the root element: \"" + Nuls + "...\"\n"}, {}},
      // Through a link, the question says where the new project would be written.
      {"link_as_output", "", "linked.qpr", "", ceDeclined, {""},
       {"linked.qpr: Converted project file \"@DIR@/linked.qpr.q7p\" already exists. It is a link to "
        "\"@DIR@/elsewhere.txt\": the new project would be written there.\nlinked.qpr: Overwrite? -> No"},
       {}},
      {"empty_name", "", "''", "", ceNoProject, {""},
       {"\"\": An empty name was given where a project file was expected\n"}, {}},
      {"utf16_without_byte_order_mark", "", "utf16.qpr", "", ceFailed, {"Reading project:\t"},
       {"utf16.qpr is written in UTF-16 (little endian) without a byte-order mark: save it as UTF-8"}, {}},
      {"utf32", "", "utf32.qpr", "", ceFailed, {"Reading project:\t"},
       {"utf32.qpr is written in UTF-32 (big endian), in which no project is written"}, {}},
      {"bad_picture_data", "", "picture.qpr", "", ceFailed, {"Reading project:\t"},
       {"picture.qpr: Row \"java\\app.jar.Images.images\\logo.png\", in the element \"node\" near line 57, could not "
        "be read: its stored data holds \"Z\" where a hexadecimal digit belongs"},
       {}},
      {"two_targets_of_one_name", "", "twice.qpr", "", ceFailed, {"Reading project:\t"},
       {"twice.qpr: Target \"app.ini\" near line 75 could not be read: Node \"All.app.ini\" allready exists: it is a "
        "second target named \"app.ini\" (the first begins near line 11)\n"},
       {}},
      // Line ends inside a text are kept as written; a comment's line break and tab go into its
      // attribute as they are.
      {"line_ends_kept_as_written", "", "crlf.qpr", "", ceDone, {"Writing project:\t"}, {CantConvert},
       {"crlf.qpr.q7p"}, false, nullptr, {}, {}, nullptr, {},
       {"<native>&quot;Can\r\ncel\rnow&quot;</native>", "comment=\"first line\nsecond\ttabbed\""}},
      {"help_says_how_to_convert_several_with_a_display", "", "--help", "", ceDone,
       {"QT_QPA_PLATFORM=offscreen (\"QT_QPA_PLATFORM=offscreen qpr2q7p *.qpr\"), every project is converted"}, {""},
       {}},
      // Every line of a message names the project; the empty lines between its paragraphs go.
      {"refused_upgrade", "", "refused/old.qpr", "", ceFailed, {"Reading project:\t"},
       {"refused/old.qpr: Could not upgrade Quillory 5.x project:\n", "any more.\nrefused/old.qpr: Keep using"}, {},
       false, nullptr, {"refused/old.qpr: "}},
      // No target left but unknown ones: what the upgrade met is said with the failure.
      {"upgrade_of_unknown_targets_only", "", "unknown5.qpr", "", ceFailed, {"Reading project:\t"},
       {"unknown5.qpr: Warning: \tUnknown target TELEPATHY\nunknown5.qpr: Could not upgrade Quillory 5.x project\n"},
       {}, false, nullptr, {"unknown5.qpr: "}},
      {"same_project_twice", "", "a.qpr ./a.qpr a.qpr", "", ceDone, {"Writing project:\t"},
       {CantConvert, "./a.qpr: Not converted again: the same file as \"a.qpr\", named before (its new project is "
                     "\"@DIR@/a.qpr.q7p\")\na.qpr: Not converted again: the same file as \"a.qpr\""},
       {"a.qpr.q7p"}, false, "Can't convert target"},
      // A link and the file it leads to are one project: converted once, as the name given
      // first, and the second name is told so.
      {"link_and_its_file", "", "link.qpr a.qpr", "", ceDone, {"Writing project:\t@DIR@/link.qpr.q7p\n"},
       {"a.qpr: Not converted again: the same file as \"link.qpr\", named before (its new project is "
        "\"@DIR@/link.qpr.q7p\")\n"},
       {"link.qpr.q7p"}, false, "Not converted again"},
      // The temporary file's name has room whenever the new project's has.
      {"longest_name_of_japanese", "", JapaneseArgument.c_str(), "", ceDone, {"Writing project:\t"}, {CantConvert},
       {JapaneseNew.c_str()}},
      {"longest_name", "", Longest.c_str(), "", ceDone, {"Writing project:\t"}, {CantConvert}, {LongestNew.c_str()}},
      {"name_without_room_for_the_new_one", "", TooLong.c_str(), "", ceFailed, {"Writing project:\t"},
       {TooLong + ": Cannot create file \"@DIR@/" + TooLong + ".q7p\". File name too long\n"}, {}},
      // Every change of a text is named: a lone surrogate becomes U+FFFD, as UTF-8 must have it.
      {"lone_surrogate", "", "surrogate.qpr", "", ceDone, {"Writing project:\t"},
       {"surrogate.qpr: Warning: \trow \"app.ini.Dialogs.Cancel\" of target \"app.ini\": a lone surrogate (U+D800), "
        "which UTF-8 cannot hold, written as U+FFFD\n",
        CantConvert},
       {"surrogate.qpr.q7p"}, false, "lone surrogate", {}, {}, nullptr, {},
       {"<native>&quot;Can\xEF\xBF\xBD" "cel&quot;"}},
      {"lone_surrogate_in_an_excluded_text", "", "surrogateok.qpr", "", ceDone, {"Writing project:\t"},
       {"surrogateok.qpr: Warning: \texcluded text \"O\xEF\xBF\xBD\": a lone surrogate (U+DC00)"},
       {"surrogateok.qpr.q7p"}},
      // What the loading refuses, said with its line and as the file has it.
      {"language_twice", "", "languages.qpr", "", ceFailed, {"Reading project:\t"},
       {"languages.qpr: The language \"de\" is listed twice: the language element (\"lang\") near line 4 repeats it, "
        "and a project holds each language once\n"},
       {}, false, nullptr, {"languages.qpr: "}, {}, nullptr, {"Duplicate", ", 7, "}},
      {"undefined_entity", "", "entity.qpr", "", ceFailed, {"Reading project:\t"},
       {"entity.qpr: XML error in line 16\nentity.qpr: Entity \"&nbsp;\" is unknown."}, {}},
      {"character_reference_beyond_unicode", "", "reference.qpr", "", ceFailed, {"Reading project:\t"},
       {"reference.qpr: XML error in line 16\nreference.qpr: The character reference \"&#x110000;\" names no "
        "character: \"&#\" and a decimal number, or \"&#x\" and a hexadecimal one, up to 10FFFF, then \";\"\n"},
       {}},
      {"row_without_name", "", "nameless.qpr", "", ceFailed, {"Reading project:\t"},
       {"a \"row\" element in it has no \"name\"\n"}, {}, false, nullptr, {}, {}, nullptr,
       {"TStringLink", "Name can not"}},
      // A full disk is said as such, not as a reader that went away.
      {"standard_output_full", "", "a.qpr b.qpr", "", ceDone, {""},
       {"a.qpr: The standard output cannot be written (No space left on device): its log lines are left out, the "
        "conversions go on\n"},
       {"a.qpr.q7p", "b.qpr.q7p"}, false, "cannot be written", {}, {}, nullptr, {"was closed"}, {}, "/dev/full"},
      // Deeper than the reader takes on any stack: the message says so, not that a stack is short.
      {"deeper_than_read_on_any_stack", "", "deeper.qpr", "ulimit -s 65536 &&", ceFailed, {"Reading project:\t"},
       {"deeper.qpr: Elements are nested deeper than 4096 levels, the most this program reads, whatever its stack\n"},
       {}, false, nullptr, {}, {}, nullptr, {"the stack of this thread"}},
      {"named_pipe_as_project", "", "pipe.qpr", "", ceNoProject, {""},
       {"pipe.qpr: pipe.qpr is not a regular file (a named pipe): a project is a file\n"}, {}},
      {"device_as_project", "", "/dev/null", "", ceNoProject, {""},
       {"/dev/null: /dev/null is not a regular file (a device): a project is a file\n"}, {}},
      // A named pipe where the new file goes is an existing output: asked about, kept.
      {"named_pipe_as_output", "", "piped.qpr", "", ceDeclined, {""}, {"piped.qpr: Overwrite? -> No"}, {}},
      // A line feed or a tab in a file name cannot forge lines or fields.
      {"line_feed_and_tab_in_names", "", "\"$(printf 'l\\nf.qpr')\" \"$(printf 't\\tab.qpr')\"", "", ceDone,
       {"Reading project:\t@DIR@/l\\x0Af.qpr\n", "Writing project:\t@DIR@/t\\x09ab.qpr.q7p\n"},
       {"l\\x0Af.qpr: Error: Can't convert target.", "t\\x09ab.qpr: Error: Can't convert target."},
       {"l\nf.qpr.q7p", "t\tab.qpr.q7p"}, false, nullptr, {"l\\x0Af.qpr: ", "t\\x09ab.qpr: "}},
      {"dashes_end_options", "", "-- -dash.qpr", "", ceDone, {"-dash.qpr.q7p"}, {CantConvert}, {"-dash.qpr.q7p"}},
      {"stale_display", "DISPLAY=@NODISPLAY@", "a.qpr", "", ceDone, {"Writing project:\t"},
       {"The window cannot open (the X display \"@NODISPLAY@\" cannot be opened): converting on the console.\n"},
       {"a.qpr.q7p"}},
      {"display_with_offscreen_platform", "DISPLAY=@NODISPLAY@ QT_QPA_PLATFORM=offscreen", "a.qpr", "", ceDone,
       {"Writing project:\t"}, {"QT_QPA_PLATFORM=offscreen shows no window"}, {"a.qpr.q7p"}},
      {"wayland_without_plugin_or_compositor", "WAYLAND_DISPLAY=wayland-97", "a.qpr", "", ceDone,
       {"Writing project:\t"}, {"The window cannot open (the "}, {"a.qpr.q7p"}},
      {"message_parts_on_lines", "", "broken.qpr", "", ceFailed, {"Reading project:\t"},
       {"is not a valid Quillory project file or it is corrupted!\nbroken.qpr: XML error in line 3\nbroken.qpr: The file "
        "ends before the element \"document\" is closed.\n"},
       {}},
      {"control_characters_escaped", "", "\"$(printf 'e\\033[2Jx.qpr')\"", "", ceDone, {"e\\x1B[2Jx.qpr"}, {CantConvert},
       {"e\x1b[2Jx.qpr.q7p"}},
      {"file_size_limit", "", "a.qpr", "ulimit -f 1 &&", ceFailed, {"Writing project:\t"}, {"Cannot create file"}, {}},
      // What keeps a project from being read is said as the system says it.
      {"unreadable_file", "", "locked.qpr", Unprivileged, ceNoProject, {""},
       {"Cannot open project file ", "locked.qpr: Permission denied\n"}, {}},
      {"folder", "", "folder.qpr", "", ceNoProject, {""}, {"folder.qpr is a folder, not a project file\n"}, {}},
      {"empty_file", "", "empty.qpr", "", ceNoProject, {""}, {"empty.qpr: empty.qpr is empty: it holds no project\n"}, {}},
      {"binary_file", "", "binary.qpr", "", ceFailed, {"Reading project:\t"},
       {"binary.qpr is not an XML file: it holds binary data\n"}, {}},
      // No folder for the debug log: off once, said once, no retries (a stall would meet the timeout).
      {"debug_log_unwritable", "HOME=/nonexistent XDG_STATE_HOME=", "a.qpr", Unprivileged + " timeout 10", ceDone,
       {"Writing project:\t"},
       {"The debug log is off for this run (cannot create the folder /nonexistent/.local/state/quillory: Permission "
        "denied).\n",
        CantConvert},
       {"a.qpr.q7p"}, false, "The debug log is off"},
      {"upgrade_warnings", "", "warnings/old.qpr", "", ceDone, {"#\tIni file\t"},
       {"warnings/old.qpr: Warning: \tQuillory 6.0 does not support component Java source localization any more\n",
        "warnings/old.qpr: Warning: \tUnknown target TELEPATHY\n",
        "warnings/old.qpr: Warning: \tUnknown location HOLOGRAM (row \"Gone\" near line 14): it was left out with its "
        "translations\n"},
       {"warnings/old.qpr.q7p"}, false, nullptr, {"warnings/old.qpr: Warning: \t"}, {"Warning: "}},
      {"control_characters_in_texts", "", "texts.qpr", "", ceDone, {"Writing project:\t"},
       {"texts.qpr: Warning: \trow \"a\\x1Bpp.ini.Dialogs.Cancel\" of target \"a\\x1Bpp.ini\": control characters "
        "written as",
        CantConvert},
       {"texts.qpr.q7p"}, false, "a\\x1Bpp.ini.Dialogs.Cancel", {}, {"Warning: "}},
      // Left by a conversion killed with -9: removed with a word (and the short form too).
      {"stale_temporary_file", "", "a.qpr", "", ceDone, {"Writing project:\t"},
       {CantConvert, "a.qpr: Warning: \tRemoved \"@DIR@/.a.qpr.q7p.2147483646.tmp\", a temporary file that a conversion "
                     "stopped before its end (kill -9, a crash) left behind\n",
        "a.qpr: Warning: \tRemoved \"@DIR@/.ql-2147483645.tmp\""},
       {"a.qpr.q7p"}},
      {"progress_on_terminal", "", "a.qpr", "", ceDone, {"\rReading project: 100%\r\x1b[K", "Writing project:\t"},
       {""}, {"a.qpr.q7p"}, true},
      // A version-5 Delphi binary without its resource-string map: converted, and what it costs said.
      {"upgrade_without_resource_string_map", "", "nodrc/old.qpr", "", ceIncomplete, {"#\tDelphi binary file\tVCL\t"},
       {"nodrc/old.qpr: Error:\tThe resource-string map \"@DIR@/nodrc/delphiapp.drc\" of the Delphi binary "
        "\"@DIR@/nodrc/delphiapp.exe\" is missing: its resource strings are named by number instead of by unit and "
        "name, and their old translations are carried over by their texts only, as auto-translated.\n"},
       {"nodrc/old.qpr.q7p"}, false, "resource-string map"},
      {"upgrade_with_resource_string_map", "", "drc/old.qpr", "", ceDone, {"#\tDelphi binary file\tVCL\t"}, {},
       {"drc/old.qpr.q7p"}, false, nullptr, {}, {}, nullptr, {"resource-string map", "Error:"}},
      {"control_character_in_an_excluded_context", "", "context.qpr", "", ceDone, {"Writing project:\t"},
       {"context.qpr: Warning: \texcluded context \"app.ini.General.Bu\\x01ild\" of target \"app.ini\": control "
        "characters written as they are"},
       {"context.qpr.q7p"}, false, "excluded context"},
      // A damaged attribute name is named, and the rest converts.
      {"unknown_attributes", "", "attributes.qpr", "", ceDone, {"Writing project:\t"},
       {"attributes.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" (in the element \"node\" near line 14) holds a "
        "translation into \"de\" with the attribute \"stbtus\", which no translation has: it was passed over\n",
        "attributes.qpr: Warning: \tRow \"app.ini.General.Title\" (in the element \"node\" near line 26) has the "
        "attribute \"comnent\", which no row has: it was passed over\n"},
       {"attributes.qpr.q7p"}},
      {"declaration_only", "", "declaration.qpr", "", ceFailed, {"Reading project:\t"},
       {"declaration.qpr: @DIR@/declaration.qpr is not a valid Quillory project file or it is corrupted!\n"
        "declaration.qpr: The file holds no element, so no project.\n"},
       {}, false, "corrupted"},
      // With several projects the status is the most serious outcome, whatever the order; each
      // project's own outcome stays in its lines.
      {"written_with_losses_then_failed", "", "missing5/old.qpr broken.qpr", "", ceFailed, {"Writing project:\t"},
       {"missing5/old.qpr: Error:\tThe file ", "broken.qpr: The file ends before"}, {"missing5/old.qpr.q7p"}},
      {"failed_then_written_with_losses", "", "broken.qpr missing5/old.qpr", "", ceFailed, {"Writing project:\t"},
       {"missing5/old.qpr: Error:\tThe file ", "broken.qpr: The file ends before"}, {"missing5/old.qpr.q7p"}},
      {"written_with_losses_then_no_such_file", "", "missing5/old.qpr missing.qpr", "", ceNoProject,
       {"Writing project:\t"}, {"missing5/old.qpr: Error:\tThe file ", "No such project file: missing.qpr"},
       {"missing5/old.qpr.q7p"}},
      {"kept_then_written_with_losses", "", "old.qpr missing5/old.qpr", "", ceIncomplete, {"Writing project:\t"},
       {"old.qpr: Overwrite? -> No", "missing5/old.qpr: Error:\tThe file "}, {"missing5/old.qpr.q7p"}},
      {"written_with_losses_then_kept", "", "missing5/old.qpr old.qpr", "", ceIncomplete, {"Writing project:\t"},
       {"old.qpr: Overwrite? -> No", "missing5/old.qpr: Error:\tThe file "}, {"missing5/old.qpr.q7p"}},
      {"converted_then_kept", "", "a.qpr old.qpr", "", ceDeclined, {"Writing project:\t"},
       {"old.qpr: Overwrite? -> No"}, {"a.qpr.q7p"}},
      // Names are bytes: one that is not UTF-8 (Latin-1) is opened as given, and shown escaped.
      {"name_not_utf8", "", "\"$(printf 'caf\\351.qpr')\"", "", ceDone,
       {"Reading project:\t@DIR@/caf\\xE9.qpr\n", "Writing project:\t@DIR@/caf\\xE9.qpr.q7p\n"},
       {"caf\\xE9.qpr: Error: Can't convert target."}, {"caf\xE9.qpr.q7p"}, false, nullptr, {"caf\\xE9.qpr: "}},
      {"folder_not_utf8", "", "\"$(printf '\\334bersetzung/a.qpr')\"", "", ceDone,
       {"Writing project:\t@DIR@/\\xDCbersetzung/a.qpr.q7p\n"}, {"\\xDCbersetzung/a.qpr: Error: Can't convert target."},
       {"\xDC" "bersetzung/a.qpr.q7p"}},
      // Out of memory is said as such, with the project, and nothing is written.
      {"not_enough_memory", "", "huge.qpr", "ulimit -v 150000 &&", ceFailed, {"Reading project:\t"},
       {"huge.qpr: Not enough memory to convert @DIR@/huge.qpr: its new project was not written"}, {}, false, nullptr,
       {"huge.qpr: "}, {}, nullptr, {"bad_alloc", "XML error"}},
      // A loop of links and a name the system cannot take are no missing file.
      {"loop_of_links", "", "loop.qpr", "", ceNoProject, {""},
       {"loop.qpr: loop.qpr cannot be reached: its symbolic links lead round in a loop"}, {}, false, nullptr, {}, {},
       nullptr, {"No such project file"}},
      {"name_too_long", "", TooLongName.c_str(), "", ceNoProject, {""},
       {TooLongName + ": " + TooLongName + " cannot be reached: its name is too long for the system"}, {}},
      // An existing file in a folder whose path passes the system's limit: a relative name reaches
      // it, the full name the program reads by does not.
      {"existing_file_in_a_path_too_long", "", "a.qpr", DeepFolder, ceNoProject, {""},
       {"a.qpr: a.qpr cannot be reached: its name is too long for the system"}, {}},
      // With the standard error in a file the question is asked on the terminal.
      {"question_on_the_terminal_with_errors_in_a_file", "", "old.qpr 2>errors.log", "", ceDeclined,
       {"old.qpr: Converted project file \"@DIR@/old.qpr.q7p\" already exists.\r\nold.qpr: Overwrite? [y/n] \r\n"}, {},
       {}, true},
      // A program folder that takes no line (a full disk) leaves the debug log to the state
      // folder, and no empty log beside the program.
      {"debug_log_on_a_full_disk", "", "a.qpr", FullDisk, ceDone, {"Writing project:\t"}, {CantConvert}, {"a.qpr.q7p"},
       false, nullptr, {}, {}, nullptr, {"The debug log is off", "debug log is left beside the program"}},
      // A translation passed over is named with its row's line, as every other warning about a row.
      {"translations_passed_over_named_with_their_line", "", "translations.qpr", "", ceDone, {"Writing project:\t"},
       {"translations.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 holds a translation without \"id\" "
        "to say its language: it is left out\n",
        "translations.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 holds a translation into \"sv\", "
        "which is no language of the project: it is left out\n"},
       {"translations.qpr.q7p"}},
  };
  const bool HaveXmllint = std::system("command -v xmllint >/dev/null 2>&1") == 0;
  // The sample with an ESC in a target's name and ESC and U+0001 in a native text.
  std::string Texts = test::ReadBytes(Sample);
  for (const auto& [From, To] : {std::pair<std::string, std::string>{"\"app.ini\"", "\"a&#27;pp.ini\""},
                                 {"<native>Cancel</native>", "<native>Can&#27;[1mcel&#1;</native>"}})
    for (size_t P = Texts.find(From); P != std::string::npos; P = Texts.find(From, P + To.size()))
      Texts.replace(P, From.size(), To);
  // The sample damaged as the issue's users found it (their sed commands), and other projects.
  const std::string SampleBytes = test::ReadBytes(Sample);
  const std::string Device = test::ReadBytes(test::ExamplesFolder() / "xml_src_device.qpr");
  const auto Lines = [](const std::string& Text) {
    std::vector<std::string> Result;
    for (size_t At = 0; At < Text.size();) {
      const size_t End = std::min(Text.find('\n', At), Text.size());
      Result.push_back(Text.substr(At, End - At + 1));
      At = End + 1;
    }
    return Result;
  };
  const auto Joined = [](const std::vector<std::string>& Parts) {
    std::string Text;
    for (const std::string& Part : Parts) Text += Part;
    return Text;
  };
  const auto Replaced = [](std::string Text, const std::string& From, const std::string& To) {
    const size_t At = Text.find(From);
    EXPECT_NE(At, std::string::npos) << From;
    if (At != std::string::npos) Text.replace(At, From.size(), To);
    return Text;
  };
  std::vector<std::string> Garbage = Lines(SampleBytes);
  Garbage[19] = "garbage <field name=\"Ok\">OK</field> junk </oops>\n";
  std::vector<std::string> Comma = Lines(SampleBytes);
  Comma[67] = Replaced(Comma[67], "<native>Cancel", ",native>Cancel");
  std::vector<std::string> Stray = Lines(SampleBytes);
  Stray[4] = Replaced(Stray[4], "<excludedcontexts>", "\xBC" "excludedcontexts>");
  std::string Deep = "<?xml version=\"1.0\"?>\n<document>\n<lang id=\"de\"/>\n<target name=\"app.ini\" class=\"TIniTarget\" "
                     "filename=\"app.ini\">\n";
  for (int I = 0; I < 4090; ++I) Deep += "<node name=\"n" + std::to_string(I) + "\" class=\"TIniNode\">\n";
  Deep += "<row name=\"r\"><native>x</native><lang id=\"de\">y</lang></row>\n";
  for (int I = 0; I < 4090; ++I) Deep += "</node>\n";
  Deep += "</target>\n</document>\n";
  std::string Deeper =
      "<?xml version=\"1.0\"?>\n<document>\n<target name=\"app.ini\" class=\"TIniTarget\" filename=\"app.ini\">\n";
  for (int I = 0; I < 4100; ++I) Deeper += "<node name=\"n" + std::to_string(I) + "\" class=\"TIniNode\">\n";
  for (int I = 0; I < 4100; ++I) Deeper += "</node>\n";
  Deeper += "</target>\n</document>\n";
  const auto Utf16 = [](const std::string& Ascii, bool BigEndian, int Width) {
    std::string Units;
    for (char C : Ascii) {
      std::string Unit(static_cast<size_t>(Width), '\0');
      Unit[BigEndian ? Unit.size() - 1 : 0] = C;
      Units += Unit;
    }
    return Units;
  };
  const std::string Small = "<?xml version=\"1.0\"?>\n<document/>\n";
  // Targets of one kind in a row, with as many rows as their number.
  std::string Inis = "<?xml version=\"1.0\"?>\n<document>\n<lang id=\"de\"/>\n";
  for (const int Rows : {2, 1, 12}) {
    const std::string Name = "app" + std::to_string(Rows) + ".ini";
    Inis += "<target name=\"" + Name + "\" class=\"TIniTarget\" filename=\"" + Name +
            "\">\n<node name=\"n\" class=\"TIniNode\">\n";
    for (int I = 0; I < Rows; ++I)
      Inis += "<row name=\"r" + std::to_string(I) + "\"><native>x</native><lang id=\"de\">y</lang></row>\n";
    Inis += "</node>\n</target>\n";
  }
  Inis += "</document>\n";
  const std::pair<const char*, std::string> Fixtures[] = {
      {"early.qpr", Replaced(SampleBytes, "<item>OK</item>", "<item>O\x1BK</item>")},
      {"garbage.qpr", Joined(Garbage)},
      {"comma.qpr", Joined(Comma)},
      {"unquoted.qpr", Replaced(Device, "<lang id=\"de\"/>", "<lang id=#de\"/>")},
      {"stray.qpr", Joined(Stray)},
      {"after.qpr", SampleBytes + Joined({Lines(SampleBytes)[10]}) + "  </target>\n"},
      {"notes.qpr", Replaced(SampleBytes, "<lang id=\"fi\"/>", "<notes>Checked by Ann</notes><lang id=\"fi\"/>")},
      {"classless.qpr", Replaced(Device, "<node name=\"Forms\" class=\"TPalmFormFolder\">",
                                 "<node name=\"Forms\" slass=\"TPalmFormFolder\">")},
      {"padded.qpr", SampleBytes + std::string(64u << 20, ' ')},
      {"nulpadded.qpr", SampleBytes},
      {"long.qpr", Replaced(SampleBytes, "<native>Cancel</native>", "<native>" + LongText + "</native>")},
      {"deep.qpr", Deep},
      {"inis.qpr", Inis},
      {"linked.qpr", SampleBytes},
      {"utf16.qpr", Utf16(Small, false, 2)},
      {"utf32.qpr", Utf16(Small, true, 4)},
      {"picture.qpr", Replaced(SampleBytes, "0802000000FDD49A73", "ZZ02000000FDD49A73")},
      {"twice.qpr", Replaced(SampleBytes, "<target name=\"java\\Messages.properties\"", "<target name=\"app.ini\"")},
      {"context.qpr", Replaced(SampleBytes, "<item>app.ini.General.Build</item>", "<item>app.ini.General.Bu\x01ild</item>")},
      {"attributes.qpr", Replaced(Replaced(SampleBytes, "<lang id=\"de\" status=\"3\">Abbrechen",
                                           "<lang id=\"de\" stbtus=\"3\">Abbrechen"),
                                  "<row name=\"Title\"", "<row name=\"Title\" comnent=\"x\"")},
      {"declaration.qpr", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"},
      {"surrogate.qpr", Replaced(SampleBytes, "<native>Cancel</native>", "<native>Can&#xD800;cel</native>")},
      {"surrogateok.qpr", Replaced(SampleBytes, "<item>OK</item>", "<item>O&#xDC00;</item>")},
      {"languages.qpr", Replaced(SampleBytes, "<lang id=\"fi\"/>", "<lang id=\"fi\"/><lang id=\"de\"/>")},
      {"entity.qpr", Replaced(SampleBytes, "<native>Cancel</native>", "<native>Cancel&nbsp;</native>")},
      {"reference.qpr", Replaced(SampleBytes, "<native>Cancel</native>", "<native>Can&#x110000;cel</native>")},
      {"unknown5.qpr", "<?xml version=\"1.0\"?>\n<PROJECT>\n<DATA><LANGUAGES><LANGUAGE language=\"de\"/></LANGUAGES>"
                       "</DATA>\n<TARGETS><TELEPATHY/></TARGETS>\n</PROJECT>\n"},
      {"nameless.qpr", Replaced(SampleBytes, "<row name=\"Title\"", "<row name=\"\"")},
      {"deeper.qpr", Deeper},
      {Japanese.c_str(), SampleBytes},
      {Longest.c_str(), SampleBytes},
      {TooLong.c_str(), SampleBytes},
      {"caf\xE9.qpr", SampleBytes},
      {"huge.qpr", Replaced(SampleBytes, "<native>Cancel</native>", "<native>" + std::string(24 << 20, 'a') + "</native>")},
      {"crlf.qpr", Replaced(Replaced(SampleBytes, "<native>Cancel</native>", "<native>Can\r\ncel\rnow</native>"),
                            "<row name=\"SaveQuestion\" status=\"0\">",
                            "<row name=\"SaveQuestion\" status=\"0\" comment=\"first line&#10;second&#9;tabbed\">")},
      {"translations.qpr", Replaced(Replaced(SampleBytes, "<lang id=\"de\" status=\"3\">Abbrechen",
                                             "<lang status=\"3\">Abbrechen"),
                                    "<lang id=\"fi\" status=\"3\">Peruuta", "<lang id=\"sv\" status=\"3\">Peruuta")},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string Name = R.Name;
    const std::filesystem::path Case = Dir / R.Name;
    std::filesystem::create_directories(Case);
    for (const char* File : {"a.qpr", "b.qpr", "old.qpr", "-dash.qpr", "e\x1b[2Jx.qpr", "piped.qpr", "l\nf.qpr", "t\tab.qpr"})
      std::filesystem::copy_file(Sample, Case / File);
    test::WriteBytes(Case / "new.q7p", "<?xml version=\"1.0\"?>\n<xml version=\"7.5.0.0\">\n</xml>\n");
    test::WriteBytes(Case / "other.qpr", "<?xml version=\"1.0\"?>\n<catalog/>\n");
    test::WriteBytes(Case / "unknown.qpr",
                     "<document>\n  <target name=\"notes.xml\" class=\"TTestXmlTarget\" filename=\"notes.xml\"/>\n</document>\n");
    ASSERT_EQ(::mkfifo((Case / "pipe.qpr").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((Case / "piped.qpr.q7p").c_str(), 0644), 0);
    std::filesystem::copy(std::filesystem::path(QL_TEST_DATA) / "upgrade/delphi_no_binary", Case / "dropped");
    std::filesystem::copy(std::filesystem::path(QL_TEST_DATA) / "upgrade/refused", Case / "refused");
    std::filesystem::copy(std::filesystem::path(QL_TEST_DATA) / "upgrade/delphi", Case / "drc");
    std::filesystem::copy(std::filesystem::path(QL_TEST_DATA) / "upgrade/delphi", Case / "nodrc");
    std::filesystem::remove(Case / "nodrc" / "delphiapp.drc");
    test::WriteBytes(Case / "old.qpr.q7p", "kept");
    test::WriteBytes(Case / "broken.qpr", "<document>\n<targets>\n<target");
    test::WriteBytes(Case / "locked.qpr", test::ReadBytes(Sample));
    std::filesystem::permissions(Case / "locked.qpr", std::filesystem::perms::none);
    std::filesystem::create_directories(Case / "folder.qpr");
    test::WriteBytes(Case / "empty.qpr", "");
    static const char Elf[] = "\x7f" "ELF\x02\x01\x01\0\0<\x03\0>";
    test::WriteBytes(Case / "binary.qpr", std::string(Elf, sizeof Elf - 1));
    std::filesystem::copy(std::filesystem::path(QL_TEST_DATA) / "upgrade/warnings", Case / "warnings");
    test::WriteBytes(Case / "texts.qpr", Texts);
    std::filesystem::create_directories(Case / "\xDC" "bersetzung");
    std::filesystem::copy_file(Sample, Case / "\xDC" "bersetzung" / "a.qpr");
    std::filesystem::create_symlink("loop2.qpr", Case / "loop.qpr");
    std::filesystem::create_symlink("loop.qpr", Case / "loop2.qpr");
    // A fixture of megabytes goes only into the cases that name it: in every case they took gigabytes.
    for (const auto& [File, Bytes] : Fixtures)
      if (Bytes.size() < (1u << 20) || std::string(R.Arguments).find(File) != std::string::npos)
        test::WriteBytes(Case / File, Bytes);
    std::filesystem::create_directories(Case / "missing5");
    std::filesystem::copy_file(std::filesystem::path(QL_TEST_DATA) / "upgrade/ini/old.qpr", Case / "missing5/old.qpr");
    test::WriteBytes(Case / "elsewhere.txt", "precious");
    std::filesystem::create_symlink("elsewhere.txt", Case / "linked.qpr.q7p");
    // NUL bytes after the root, a terabyte of them, taking no room on the disk.
    if (Name == "nul_padding_after_the_root")
      std::filesystem::resize_file(Case / "nulpadded.qpr", SampleBytes.size() + (uint64_t(1) << 40));
    // Left by a writer killed long ago (no process has that id).
    if (std::string(R.Name) == "stale_temporary_file") {
      test::WriteBytes(Case / ".a.qpr.q7p.2147483646.tmp", "half");
      test::WriteBytes(Case / ".ql-2147483645.tmp", "half");
    }
    std::filesystem::create_symlink("a.qpr", Case / "link.qpr");
    // Runs as another user may need to read and write here.
    for (const auto& Folder : {Dir, Case, Case / "warnings", Case / "dropped", Case / "refused"})
      std::filesystem::permissions(Folder, std::filesystem::perms::all);
    std::filesystem::path Run = Program;
    // Runs as another user start a copy of the program that user can reach.
    if (!Unprivileged.empty() && R.Limits.find(Unprivileged) != std::string::npos) {
      Run = ReachableCopy(Case / "bin", Unprivileged);
      if (Run.empty()) {
        std::cout << "[ SKIPPED  ] " << Name << ": no folder the user nobody can reach (is " << Dir
                  << " inside a folder of mode 0700?)\n";
        continue;
      }
    }
    if (Name == "debug_log_on_a_full_disk") {
      if (::geteuid() != 0 || std::system("unshare -m true >/dev/null 2>&1") != 0) {
        std::cout << "[ SKIPPED  ] " << Name << ": mounting a full file system takes root and unshare(1)\n";
        continue;
      }
      Run = Case / "bin" / "qpr2q7p";  // the program bound into the full tmpfs
    }
#ifdef QL_ADDRESS_CHECKER
    // The program built with the address checker maps terabytes for its shadow memory when it
    // starts, past any limit of the address space or data that leaves a program its memory, and its
    // frames are several times larger, so that the usual stack holds fewer levels.
    if (R.Limits.find("ulimit -v") != std::string::npos || R.Limits.find("ulimit -d") != std::string::npos ||
        R.Limits.find("ulimit -s 8192") != std::string::npos) {
      std::cout << "[ SKIPPED  ] " << Name << ": a limit the address checker's own memory and frames do not fit\n";
      continue;
    }
#endif
    if (Name == "debug_log_unwritable") {
      // The copy's folder may not be written, so that the log cannot go beside it either.
      if (Run == Program) Run = ReachableCopy(Case / "bin", "");
      std::filesystem::permissions(Case / "bin", std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    }

    ::setenv("QL_CASE", Case.c_str(), 1);
    const TRun Result =
        RunProgram(Case, R.Environment, R.Arguments, R.Limits, R.Terminal, Run, R.Pipe ? R.Pipe : "", R.Output);
    ::unsetenv("QL_CASE");
    // Folders past the system's limit of a path are removed by a tool that walks them.
    if (Name == "existing_file_in_a_path_too_long") {
      EXPECT_EQ(std::system(("rm -rf " + Quoted((Case / LongFolder).string())).c_str()), 0);
    }
    if (Name == "debug_log_on_a_full_disk") {
      EXPECT_NE(test::ReadBytes(Case / "state" / "quillory" / "qpr2q7p_debug.log").find("Application started"),
                std::string::npos);
    }
    const auto Expand = [&](std::string Text) {
      for (size_t At = Text.find("@DIR@"); At != std::string::npos; At = Text.find("@DIR@", At))
        Text.replace(At, 5, Case.string());
      return WithNoDisplay(Text);
    };
    EXPECT_EQ(Result.Status, R.Status) << Result.Out << Result.Err;
    for (const auto& [Stream, Text] : {std::pair{&R.Out, &Result.Out}, std::pair{&R.Err, &Result.Err}})
      for (const std::string& Part : *Stream) {
        if (Part.empty())
          EXPECT_EQ(*Text, "");
        else
          EXPECT_NE(Text->find(Expand(Part)), std::string::npos) << "missing: " << Expand(Part) << "\nin: " << *Text;
      }
    if (!R.ErrPrefixes.empty()) {
      EXPECT_TRUE(EveryLineBeginsWithOneOf(Result.Err, R.ErrPrefixes)) << Result.Err;
    }
    for (const std::string& Part : R.NotInOut) EXPECT_EQ(Result.Out.find(Part), std::string::npos) << Result.Out;
    for (const std::string& Part : R.NotInErr) EXPECT_EQ(Result.Err.find(Part), std::string::npos) << Result.Err;
    // A terminal never receives raw control characters but line breaks and tabs; progress is
    // shown on a terminal only.
    if (!R.Terminal) {
      for (char C : Result.Out + Result.Err) EXPECT_TRUE(static_cast<unsigned char>(C) >= 0x20 || C == '\n' || C == '\t');
    }
    if (R.OnceInErr) {
      EXPECT_EQ(Count(Result.Out + Result.Err, R.OnceInErr), 1u) << R.OnceInErr;
    }
    if (!R.InWritten.empty()) {
      const std::string Written = test::ReadBytes(Case / R.Written.at(0));
      for (const std::string& Part : R.InWritten)
        EXPECT_NE(Written.find(Part), std::string::npos) << "missing in " << R.Written.at(0) << ": " << Part.substr(0, 80);
    }
    for (const char* Name : R.Written) {
      EXPECT_TRUE(std::filesystem::exists(Case / Name)) << Name;
      // Well-formed for an independent reader, unless texts (or the old file's path, which the
      // file names) hold control characters: they are written as they are, and XML 1.0 readers
      // refuse them.
      if (HaveXmllint) {
        const bool Refused = std::string(Name) == "texts.qpr.q7p" || std::string(Name) == "early.qpr.q7p" ||
                             std::string(Name) == "context.qpr.q7p" ||
                             std::string(Name).find('\x1b') != std::string::npos;
        EXPECT_EQ(std::system(("xmllint --noout " + Quoted((Case / Name).string()) + " >/dev/null 2>&1").c_str()) != 0,
                  Refused)
            << Name;
      }
    }
    if (!R.Pipe && std::string(R.Output) == "out.txt") {
      EXPECT_EQ(Count(Result.Out, "Reading project:\t"), R.Written.size() + (R.Status == ceFailed ? 1 : 0));
    }
    EXPECT_EQ(test::ReadBytes(Case / "old.qpr.q7p"), "kept");
    EXPECT_EQ(test::ReadBytes(Case / "elsewhere.txt"), "precious");
    EXPECT_TRUE(std::filesystem::is_fifo(Case / "piped.qpr.q7p"));
    EXPECT_FALSE(HasTemporaryFile(Case));
    // Only the converted targets make "#" rows, whatever the names held: five a sample.
    if (Name == "line_feed_and_tab_in_names") {
      EXPECT_EQ(Count("\n" + Result.Out, "\n#"), 10u) << Result.Out;
    }
  }
}

// What the reader takes from a project, run as a user types it: texts as XML defines them, rows
// of one name kept apart, version 5 targets found whatever the letter case or drive, what is
// passed over named with its line, and XML declarations it cannot follow said as such.
TEST_F(ConverterProgram, ReadsWhatTheProjectHolds) {
  struct Row {
    const char* Name;
    const char* Arguments;
    int Status;
    std::vector<std::string> Err;        // each must appear
    std::vector<const char*> Written;    // new project files that must exist afterwards
    std::vector<std::string> InWritten;  // must appear in the first new project file
    std::vector<std::string> NotInWritten = {};
    std::vector<std::string> NotInErr = {};
  };
  const std::string SampleBytes = test::ReadBytes(Sample);
  // The sample without its byte-order mark, so that its declaration decides the encoding.
  const std::string Plain = SampleBytes.substr(SampleBytes.rfind("<?xml", 8));
  const auto Replaced = [](std::string Text, const std::vector<std::pair<std::string, std::string>>& Changes) {
    for (const auto& [From, To] : Changes) {
      const size_t At = Text.find(From);
      EXPECT_NE(At, std::string::npos) << From;
      if (At != std::string::npos) Text.replace(At, From.size(), To);
    }
    return Text;
  };
  const std::string Ini5 = test::ReadBytes(std::filesystem::path(QL_TEST_DATA) / "upgrade/ini/old.qpr");
  const std::string IniFile = test::ReadBytes(std::filesystem::path(QL_TEST_DATA) / "upgrade/ini/app.ini");
  // Version 5 projects, one element a line (row N of Rows begins on line 6 + 5 * N).
  const auto Lines5 = [](const std::vector<std::string>& Lines) {
    std::string Text;
    for (const std::string& Line : Lines) Text += Line + "\n";
    return Text;
  };
  const auto Location5 = [](const std::string& Type, const std::string& Target, const std::string& A,
                            const std::string& B) {
    const bool Db = Type == "DATABASE";
    return "<LOCATION><TYPE>" + Type + "</TYPE><TARGET>" + Target + "</TARGET>" + (Db ? "<TABLE>" : "<SECTION>") + A +
           (Db ? "</TABLE><FIELD>NAME</FIELD><PKVALUES>" : "</SECTION><KEY>") + B + (Db ? "</PKVALUES>" : "</KEY>") +
           "</LOCATION>";
  };
  const auto Row5 = [&](const std::string& Native, const std::string& Value, const std::string& Status,
                        const std::string& Type, const std::string& Target, const std::string& A, const std::string& B) {
    return std::vector<std::string>{"      <ROW>", "        <NATIVE>" + Native + "</NATIVE>",
                                    "        <TRANSLATION language=\"de\"><VALUE>" + Value + "</VALUE><STATUS>" + Status +
                                        "</STATUS></TRANSLATION>",
                                    "        " + Location5(Type, Target, A, B), "      </ROW>"};
  };
  const auto Project5 = [&](const std::vector<std::string>& Targets, const std::vector<std::vector<std::string>>& Rows,
                            const std::string& Language = "de") {
    std::vector<std::string> Lines = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<PROJECT>", "  <DATA>",
                                      "    <LANGUAGES><LANGUAGE language=\"" + Language + "\"/></LANGUAGES>", "    <ROWS>"};
    for (const auto& Row : Rows) {
      Lines.insert(Lines.end(), Row.begin(), Row.end());
      if (Language != "de") Lines[Lines.size() - 3].replace(Lines[Lines.size() - 3].find("\"de\""), 4, "\"" + Language + "\"");
    }
    Lines.insert(Lines.end(), {"    </ROWS>", "  </DATA>"});
    Lines.insert(Lines.end(), Targets.begin(), Targets.end());
    Lines.push_back("</PROJECT>");
    return Lines5(Lines);
  };
  const auto Database5 = [&](const std::string& Folder) {
    return Project5({"<TARGETS><DATABASE><DATABASE><TYPE>dBase</TYPE><NAME>" + Folder + "</NAME></DATABASE>",
                     "  <TABLES><TABLE><NAME>FRUITS</NAME><FIELD><NAME>NAME</NAME><FIELD><NAME>NAME_DE</NAME></FIELD>"
                     "</FIELD></TABLE></TABLES>",
                     "</DATABASE></TARGETS>"},
                    {Row5("Apple", "Apfel", "0", "DATABASE", Folder, "FRUITS", "1"),
                     Row5("Apple", "Apfel f\xc3\xbcnf", "1", "DATABASE", Folder, "FRUITS", "5")});
  };
  const std::string Windows5 =
      Replaced(Ini5, {{"<TARGET>app.ini</TARGET>", "<TARGET>C:\\Projects\\app.ini</TARGET>"},
                      {"<FILENAME>app.ini</FILENAME>", "<FILENAME>C:\\Projects\\app.ini</FILENAME>"}});
  const std::pair<const char*, std::string> Fixtures[] = {
      {"xmltexts.qpr",
       Replaced(SampleBytes, {{"<native>Cancel</native>", "<native><![CDATA[Cancel]]></native>"},
                              {">Abbrechen<", ">Abbr<!-- checked -->echen<"},
                              {">Peruuta<", "><![CDATA[Peru]]><?review done?>uta<"},
                              {">Quit<", ">Q<!-- c -->uit<"},
                              {"<item>OK</item>", "<item><![CDATA[OK]]></item>"}})},
      // A second "cancel" in one node of an ini file (names without regard to case), and a
      // "Greeting" beside "greeting" in a Java bundle, whose keys the new project holds once.
      {"twice.qpr",
       Replaced(SampleBytes, {{"<row name=\"SaveQuestion\"", "<row name=\"cancel\""},
                              {"  <row name=\"files\"",
                               "  <row name=\"Greeting\" status=\"0\">\n      <native>Hi there</native>\n"
                               "      <lang id=\"fi\" status=\"3\">Terve</lang>\n    </row>\n    <row name=\"files\""}})},
      {"statuses.qpr",
       Replaced(SampleBytes, {{"<lang id=\"de\" status=\"3\">Abbrechen", "<lang id=\"de\" status=\"99\">Abbrechen"},
                              {"<lang id=\"fi\" status=\"3\">Peruuta", "<lang id=\"fi\" status=\"abc\">Peruuta"},
                              {"<row name=\"SaveQuestion\" status=\"0\"", "<row name=\"SaveQuestion\" status=\"7\""},
                              {"<node name=\"General\" class=\"TIniNode\" status=\"0\"",
                               "<node name=\"General\" class=\"TIniNode\" status=\"x\""},
                              {"<row name=\"Welcome\" status=\"0\">", "<row name=\"Welcome\" status=\"0\">loose"}})},
      // Markup a tool wrote unescaped inside a text, and an element no row holds.
      {"markup.qpr",
       Replaced(SampleBytes, {{">Abbrechen<", ">Ab<br/>brechen<"},
                              {"<native>Sample Application</native>", "<native>Sample <i>Application</i></native>"},
                              {"<native>Welcome to the sample!</native>",
                               "<native>Welcome to the sample!</native><note>keep</note>"},
                              {"<lang id=\"fi\"/>", "<lang id=\"fi\">Suomi</lang>"}})},
      // Declared UTF-8, one text written in Latin-1.
      {"latin1.qpr", Replaced(Plain, {{"M\xc3\xb6" "chten Sie die \xc3\x84" "nderungen", "M\xf6" "chten Sie die \xc4" "nderungen"}})},
      // Statuses that are no number of a status and no name: empty, or a number too large.
      {"emptystatuses.qpr",
       Replaced(SampleBytes,
                {{"<lang id=\"de\" status=\"3\">Abbrechen", "<lang id=\"de\" status=\"\">Abbrechen"},
                 {"<row name=\"SaveQuestion\" status=\"0\"", "<row name=\"SaveQuestion\" status=\"99999999999999999999\""},
                 {"<node name=\"General\" class=\"TIniNode\" status=\"0\"",
                  "<node name=\"General\" class=\"TIniNode\" status=\"\""}})},
      // Declared Latin-1, written in UTF-8.
      {"utf8.qpr", Replaced(Plain, {{"encoding=\"utf-8\"", "encoding=\"ISO-8859-1\""}})},
      {"utf16.qpr", Replaced(Plain, {{"encoding=\"utf-8\"", "encoding=\"UTF-16\""}})},
      {"xml11.qpr", Replaced(Plain, {{"version=\"1.0\"", "version=\"1.1\""}})},
      {"case5/old.qpr", Replaced(Ini5, {{"<TARGET>app.ini</TARGET>", "<TARGET>APP.INI</TARGET>"}})},
      {"case5/app.ini", test::ReadBytes(std::filesystem::path(QL_TEST_DATA) / "upgrade/ini/app.ini")},
      // A file name laid out by an editor on lines of its own.
      {"spaces5/old.qpr", Replaced(Ini5, {{"<TARGET>app.ini</TARGET>", "<TARGET> app.ini </TARGET>"},
                                          {"<FILENAME>app.ini</FILENAME>", "<FILENAME>\n        app.ini\n      </FILENAME>"}})},
      {"spaces5/app.ini", IniFile},
      {"chars5/old.qpr", Replaced(Ini5, {{"<CHARS>30</CHARS>", "<CHARS>30x</CHARS>"}})},
      {"chars5/app.ini", IniFile},
      {"notargets5.qpr", Replaced(Ini5, {{"<TARGETS>", "<OLDTARGETS>"}, {"</TARGETS>", "</OLDTARGETS>"}})},
      {"norows5.qpr", Replaced(Ini5, {{"<ROWS>", "<OLDROWS>"}, {"</ROWS>", "</OLDROWS>"}})},
      {"windows5/old.qpr", Windows5},
      {"windows5/app.ini", test::ReadBytes(std::filesystem::path(QL_TEST_DATA) / "upgrade/ini/app.ini")},
      {"nowindows5/old.qpr", Windows5},
      // Two targets of one file name in two folders, each with its own rows.
      {"folders5/old.qpr", Project5({"<TARGETS>", "  <INI><FILENAME>a\\app.ini</FILENAME></INI>",
                                     "  <INI><FILENAME>b\\app.ini</FILENAME></INI>", "</TARGETS>"},
                                    {Row5("Settings A", "Einstellungen A", "1", "INI", "a\\app.ini", "General", "Title"),
                                     Row5("Settings B", "Einstellungen B", "1", "INI", "b\\app.ini", "General", "Title")})},
      {"folders5/a/app.ini", "[General]\nTitle=Settings A\n"},
      {"twice5/old.qpr", Project5({"<TARGETS>", "  <INI><FILENAME>app.ini</FILENAME></INI>",
                                   "  <INI><FILENAME>APP.INI</FILENAME></INI>", "</TARGETS>"},
                                  {Row5("Settings", "Einstellungen", "1", "INI", "app.ini", "General", "Title")})},
      {"twice5/app.ini", IniFile},
      {"shared5/old.qpr", Project5({"<TARGETS>", "  <INI><FILENAME>a\\app.ini</FILENAME></INI>",
                                    "  <INI><FILENAME>b\\app.ini</FILENAME></INI>", "</TARGETS>"},
                                   {Row5("Settings", "Einstellungen", "1", "INI", "app.ini", "General", "Title"),
                                    Row5("Settings", "Optionen", "1", "INI", "app.ini", "General", "Title"),
                                    Row5("Only B", "Nur B", "1", "INI", "app.ini", "General", "Extra")})},
      {"shared5/a/app.ini", "[General]\nTitle=Settings\n"},
      {"shared5/b/app.ini", "[General]\nTitle=Settings\nExtra=Only B\n"},
      {"folders5/b/app.ini", "[General]\nTitle=Settings B\n"},
      // What the upgrade passes over, each on a line of its own (line numbers below).
      {"passed5/old.qpr",
       Lines5({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<PROJECT>", "  <DATA>", "    <LANGUAGES>",
               "      <LANGUAGE language=\"de\"/>", "      <LANGUAGE><NAME>Finnish</NAME></LANGUAGE>", "    </LANGUAGES>",
               "    <ROWS>", "      <ROW>", "        <NATIVE>Settings</NATIVE>",
               "        <TRANSLATION language=\"de\"><VALUE>Einstellungen</VALUE><STATUS>1</STATUS></TRANSLATION>",
               "        <TRANSLATION language=\"de\"><VALUE>Optionen</VALUE><STATUS>1</STATUS></TRANSLATION>",
               "        <TRANSLATION language=\"sv\"><VALUE>Inst\xc3\xa4llningar</VALUE></TRANSLATION>",
               "        <TRANSLATION><VALUE>Asetukset</VALUE></TRANSLATION>", "        <NOTE>checked</NOTE>",
               "        " + Location5("INI", "app.ini", "General", "Title"), "      </ROW>", "      <ROW>",
               "        <NATIVE>&amp;Open...</NATIVE>",
               "        <TRANSLATION language=\"de\"><VALUE>&amp;\xc3\x96" "ffnen...</VALUE><STATUS>9</STATUS></TRANSLATION>",
               "        " + Location5("INI", "app.ini", "General", "Open"), "      </ROW>", "      <ROW>",
               "        <NATIVE>Line one</NATIVE>",
               "        <TRANSLATION language=\"de\"><VALUE>Zeile eins</VALUE><STATUS>abc</STATUS></TRANSLATION>",
               "        " + Location5("INI", "app.ini", "General", "Lines"), "      </ROW>",
               "      <ROW><NATIVE>Gone</NATIVE><TRANSLATION language=\"de\"><VALUE>Weg</VALUE></TRANSLATION>",
               "        " + Location5("INI", "app.ini", "General", "Gone"), "      </ROW>",
               "      <ROW><NATIVE>Source</NATIVE><TRANSLATION language=\"de\"><VALUE>Quelle</VALUE></TRANSLATION>",
               "        <LOCATION><TYPE>SOURCE</TYPE></LOCATION>", "      </ROW>", "    </ROWS>", "  </DATA>",
               "  <TARGETS><INI><FILENAME>app.ini</FILENAME></INI></TARGETS>", "</PROJECT>"})},
      {"passed5/app.ini", IniFile},
      // A target file in UTF-8 without a byte-order mark, as Notepad writes it.
      {"utf8target5/old.qpr", Project5({"<TARGETS><INI><FILENAME>app.ini</FILENAME></INI></TARGETS>"},
                                       {Row5("\xc3\x96" "ffnen", "Open", "1", "STRING", "other.exe", "Main", "1")}, "en")},
      {"utf8target5/app.ini", "[General]\nOpen=\xc3\x96" "ffnen\nSave=Save\n"},
      // Two old rows of one native text, each at its own key, and a new key of that text.
      {"natives5/old.qpr",
       Project5({"<TARGETS><INI><FILENAME>app.ini</FILENAME></INI></TARGETS>"},
                {Row5("Open", "\xc3\x96" "ffnen A", "1", "INI", "app.ini", "Menu", "A"),
                 Row5("Open", "\xc3\x96" "ffnen B", "1", "INI", "app.ini", "Menu", "B")})},
      {"natives5/app.ini", "[Menu]\nA=Open\nB=Open\nC=Open\n"},
      // A target in a folder of the project, its rows naming it by its file name alone.
      {"subfolder5/old.qpr",
       Project5({"<TARGETS><INI><FILENAME>sub\\app.ini</FILENAME></INI></TARGETS>"},
                {Row5("Settings", "Einstellungen", "1", "INI", "app.ini", "General", "Title"),
                 Row5("Gone", "Weg", "1", "INI", "app.ini", "General", "Gone")})},
      {"subfolder5/sub/app.ini", IniFile},
      // Database targets in a folder beside the project ("px") and in a Windows folder.
      {"db5/old.qpr", Database5("px")},
      {"db5/px/FRUITS.DBF", test::ReadBytes(std::filesystem::path(QL_TEST_DATA) / "upgrade/database/px/FRUITS.DBF")},
      {"db5/px/FRUITS.qlx", test::ReadBytes(std::filesystem::path(QL_TEST_DATA) / "upgrade/database/px/FRUITS.qlx")},
      {"dbwindows5/old.qpr", Database5("C:\\Data\\px")},
      {"dbwindows5/px/FRUITS.DBF",
       test::ReadBytes(std::filesystem::path(QL_TEST_DATA) / "upgrade/database/px/FRUITS.DBF")},
      {"dbwindows5/px/FRUITS.qlx",
       test::ReadBytes(std::filesystem::path(QL_TEST_DATA) / "upgrade/database/px/FRUITS.qlx")},
      // What stands beside the parts the upgrade reads: a second ROWS, a ROW outside ROWS, a second
      // TARGETS (line numbers below).
      {"parts5/old.qpr",
       Lines5({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<PROJECT>", "  <DATA>",
               "    <LANGUAGES><LANGUAGE language=\"de\"/></LANGUAGES>", "    <ROWS>",
               "      <ROW><NATIVE>Settings</NATIVE><TRANSLATION language=\"de\"><VALUE>Einstellungen</VALUE>"
               "<STATUS>1</STATUS></TRANSLATION>" + Location5("INI", "app.ini", "General", "Title") + "</ROW>",
               "    </ROWS>",
               "    <ROWS><ROW><NATIVE>Line one</NATIVE><TRANSLATION language=\"de\"><VALUE>Zeile eins</VALUE>"
               "</TRANSLATION>" + Location5("INI", "app.ini", "General", "Lines") + "</ROW></ROWS>",
               "    <ROW><NATIVE>&amp;Open...</NATIVE><TRANSLATION language=\"de\"><VALUE>&amp;\xc3\x96" "ffnen...</VALUE>"
               "</TRANSLATION>" + Location5("INI", "app.ini", "General", "Open") + "</ROW>",
               "  </DATA>", "  <TARGETS><INI><FILENAME>app.ini</FILENAME></INI></TARGETS>",
               "  <TARGETS><INI><FILENAME>other.ini</FILENAME></INI></TARGETS>", "</PROJECT>"})},
      {"parts5/app.ini", IniFile},
      // Two old rows of one native text whose locations name only their target (an XML file's).
      {"xmlnatives5/old.qpr",
       Project5({"<TARGETS><XML><FILENAME>catalog.xml</FILENAME><KEYS><KEY><KIND>2</KIND><NAME>name</NAME>"
                 "<PARENT>catalog.item</PARENT></KEY></KEYS></XML></TARGETS>"},
                {Row5("Open", "\xc3\x96" "ffnen", "1", "XML", "catalog.xml", "", ""),
                 Row5("Open", "Aufmachen", "1", "XML", "catalog.xml", "", "")})},
      {"xmlnatives5/catalog.xml", "<?xml version=\"1.0\"?>\n<catalog><item name=\"Open\"/><item name=\"Open\"/></catalog>\n"},
      {"languages5/old.qpr", Replaced(Ini5, {{"<LANGUAGE><ID>fi</ID></LANGUAGE>", "<LANGUAGE><ID>de</ID></LANGUAGE>"}})},
      // Version 6: two texts of one kind in a row, attributes twice, an empty translation with a
      // status, values that cannot be read.
      {"textstwice.qpr", Replaced(SampleBytes, {{"<native>Cancel</native>", "<native>Cancel</native><native>Second</native>"},
                                                {"<lang id=\"fi\" status=\"3\">Peruuta</lang>",
                                                 "<lang id=\"fi\" status=\"3\">Peruuta</lang><lang id=\"fi\">Zweite</lang>"}})},
      {"attributestwice.qpr",
       Replaced(SampleBytes, {{"<lang id=\"de\" status=\"3\">Abbrechen", "<lang id=\"de\" status=\"3\" status=\"0\">Abbrechen"},
                              {"<row name=\"SaveQuestion\" status=\"0\"", "<row name=\"SaveQuestion\" status=\"0\" status=\"2\""},
                              {"filename=\"app.ini\" date=", "filename=\"app.ini\" filename=\"other.ini\" date="}})},
      {"emptytranslation.qpr",
       Replaced(SampleBytes, {{"<lang id=\"fi\" status=\"3\">Peruuta</lang>", "<lang id=\"fi\" status=\"3\"></lang>"}})},
      {"unreadable.qpr", Replaced(SampleBytes, {{"filename=\"app.ini\" date=\"20261214062644\"", "filename=\"app.ini\" date=\"2026\""},
                                                {"<row name=\"Cancel\" status=\"0\">", "<row name=\"Cancel\" status=\"0\" chars=\"abc\">"}})},
      // Messages: rows of one context in two nodes, a node twice, a file address, noncharacters.
      {"dotted.qpr",
       Replaced(SampleBytes, {{"    <node name=\"Dialogs\"",
                               "    <node name=\"a\" class=\"TIniNode\">\n      <row name=\"b.c\"><native>Y</native></row>\n"
                               "    </node>\n    <node name=\"a.b\" class=\"TIniNode\">\n      <row name=\"c\"><native>X</native>"
                               "</row>\n    </node>\n    <node name=\"Dialogs\""}})},
      {"nodetwice.qpr", Replaced(SampleBytes, {{"<node name=\"General\" class=\"TIniNode\" status=\"0\">",
                                                "<node name=\"Dialogs\" class=\"TIniNode\" status=\"0\">"}})},
      {"address.qpr", Replaced(SampleBytes, {{"<document ", "<!DOCTYPE document [<!ENTITY host SYSTEM \"file:/etc/hostname\">]>\n<document "},
                                             {"<native>Cancel</native>", "<native>Cancel&host;</native>"}})},
      // A language listed again in other letters, with a translation into it.
      {"languagecase.qpr", Replaced(SampleBytes, {{"<lang id=\"fi\"/>", "<lang id=\"fi\"/>\n  <lang id=\"DE\"/>"},
                                                  {"<lang id=\"de\" status=\"3\">Abbrechen</lang>",
                                                   "<lang id=\"de\" status=\"3\">Abbrechen</lang><lang id=\"DE\">Gross</lang>"}})},
      {"noncharacter.qpr", Replaced(SampleBytes, {{"<native>Cancel</native>", "<native>Can&#xFFFF;cel</native>"}})},
      // Odd outcomes: a name of the system's for an open file, and no target the new format has.
      {"a.qpr", SampleBytes},
      {"jbuilder.qpr", "<?xml version=\"1.0\"?>\n<document>\n  <lang id=\"de\"/>\n  <target name=\"jbuilder\\demo.jpx\" "
                       "class=\"TJBuilderTarget\" filename=\"jbuilder\\demo.jpx\"/>\n</document>\n"},
  };
  const std::string Cancel = "<native>&quot;Cancel&quot;</native>";
  const Row Rows[] = {
      {"cdata_comments_and_instructions_in_texts", "xmltexts.qpr", ceDone, {CantConvert},
       {"xmltexts.qpr.q7p"},
       {Cancel, "&quot;Abbrechen&quot;</lang>", "&quot;Peruuta&quot;</lang>", "<native>&quot;Quit&quot;</native>",
        ">OK</exclude>"},
       {"<native>&quot;&quot;</native>"},
       {"Warning"}},
      {"rows_of_one_name", "twice.qpr", ceDone,
       {"twice.qpr: Warning: \tRow \"app.ini.Dialogs.cancel\" near line 21 has the name of the row "
        "\"app.ini.Dialogs.Cancel\" before it, and a project holds one row of a name (names are compared without "
        "regard to case): it was left out with its native and translations, and \"app.ini.Dialogs.Cancel\" kept whole\n",
        "twice.qpr: Warning: \trow \"java\\Messages.properties.greeting\" near line 86 of target "
        "\"java\\Messages.properties\" becomes the row \"Greeting\" of the new project, as row "
        "\"java\\Messages.properties.Greeting\" near line 78 before it does, and the new project holds one row of a "
        "name (names are compared without regard to case): it was left out with its native and translations, and "
        "\"java\\Messages.properties.Greeting\" kept whole\n"},
       {"twice.qpr.q7p"},
       {Cancel + "\n          <lang id=\"de\" status=\"translated\">&quot;Abbrechen&quot;</lang>\n          <lang "
                 "id=\"fi\" status=\"translated\">&quot;Peruuta&quot;</lang>\n        </row>",
        "<native>&quot;Hi there&quot;</native>\n          <lang id=\"fi\" status=\"translated\">&quot;Terve&quot;</lang>\n"
        "        </row>"},
       {"Do you want to save", "Hello, {0}!", "Hallo, {0}!", "Hei, {0}!"}},
      {"values_passed_over", "statuses.qpr", ceDone,
       {"statuses.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 holds a translation into \"de\" with the "
        "status \"99\", which is no status of a translation (0 to 5): it was taken as 5 (Ready)\n",
        "statuses.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 holds a translation into \"fi\" with the "
        "status \"abc\", which is no status of a translation (0 to 5): it was taken as 5 (Ready)\n",
        "statuses.qpr: Warning: \tRow \"app.ini.Dialogs.SaveQuestion\" near line 21 has the status \"7\", which is no "
        "status of a row (0 to 3): it was taken as 2 (In use)\n",
        "statuses.qpr: Warning: \tThe element \"node\" named \"General\" near line 26 has the status \"x\", which is no "
        "status (0 to 3): it was taken as 2 (In use)\n",
        "statuses.qpr: Warning: \tRow \"app.ini.General.Welcome\" near line 33 holds the text \"loose\" beside its "
        "elements, where a row holds none: it was passed over\n"},
       {"statuses.qpr.q7p"},
       {}},
      {"elements_inside_texts_and_rows", "markup.qpr", ceDone,
       {"markup.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 holds the element \"br\" inside its "
        "translation into \"de\", where a text holds none: the translation was read as empty\n",
        "markup.qpr: Warning: \tRow \"app.ini.General.Title\" near line 28 holds the element \"i\" inside its native "
        "text, where a text holds none: the native text was read as empty\n",
        "markup.qpr: Warning: \tRow \"app.ini.General.Welcome\" near line 33 holds the element \"note\", which no row "
        "holds: it was passed over with what it holds\n",
        "markup.qpr: Warning: \tText near line 4 in the element \"lang\" is no part of a project and was passed over: "
        "\"Suomi\"\n"},
       {"markup.qpr.q7p"},
       {"&quot;Willkommen beim Beispiel!&quot;"}},
      {"declared_utf8_in_latin1", "latin1.qpr", ceDone,
       {"latin1.qpr: Warning: \tLine 23 holds the byte 0xF6, which is not UTF-8, the encoding the file is read in: the "
        "text around it was read in code page 1252 (\"\xc3\xb6" "\" for this byte), as was any other text that holds such "
        "a byte; check those texts, or declare the encoding the file is written in\n"},
       {"latin1.qpr.q7p"},
       {"&quot;M\xc3\xb6" "chten Sie die \xc3\x84" "nderungen speichern?&quot;"}},
      {"empty_and_overlong_statuses", "emptystatuses.qpr", ceDone,
       {"emptystatuses.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 holds a translation into \"de\" with "
        "the status \"\", which is no status of a translation (0 to 5): it was taken as 0 (Not ready)\n",
        "emptystatuses.qpr: Warning: \tRow \"app.ini.Dialogs.SaveQuestion\" near line 21 has the status "
        "\"99999999999999999999\", which is no status of a row (0 to 3): it was taken as 0 (New)\n",
        "emptystatuses.qpr: Warning: \tThe element \"node\" named \"General\" near line 26 has the status \"\", which is "
        "no status (0 to 3): it was taken as 0 (New)\n"},
       {"emptystatuses.qpr.q7p"},
       {}},
      {"declared_latin1_in_utf8", "utf8.qpr", ceDone,
       {"utf8.qpr: Warning: \tThe file declares the encoding \"iso-8859-1\", but its bytes are UTF-8: line 23 holds "
        "\"\xc3\xb6\" in UTF-8, which was read as \"\xc3\x83\xc2\xb6\" (code page 28591), as were the other texts; if the "
        "file is UTF-8, write encoding=\"UTF-8\" in its declaration\n"},
       {"utf8.qpr.q7p"},
       {}},
      {"declared_utf16_in_single_bytes", "utf16.qpr", ceFailed,
       {"utf16.qpr: XML error in line 1\nutf16.qpr: the file declares the encoding \"UTF-16\" but is written one byte "
        "a character\n"},
       {},
       {}},
      {"xml_version_1_1", "xml11.qpr", ceFailed,
       {"xml11.qpr: XML error in line 1\nxml11.qpr: The declaration names XML version \"1.1\", and this program reads "
        "version 1.0 only: write version=\"1.0\" in it"},
       {},
       {}},
      {"version5_location_in_another_case", "case5/old.qpr", ceDone, {"Wap localization"}, {"case5/old.qpr.q7p"},
       {"<lang id=\"de\" status=\"ready\">&quot;Einstellungen&quot;</lang>"},
       {},
       {"Error:"}},
      {"version5_without_targets", "notargets5.qpr", ceFailed,
       {"notargets5.qpr: Could not upgrade Quillory 5.x project: it has no PROJECT/TARGETS element, so it names no "
        "target or row to upgrade.\n"},
       {},
       {},
       {},
       {"Invalid project file"}},
      {"version5_without_rows", "norows5.qpr", ceFailed,
       {"norows5.qpr: Could not upgrade Quillory 5.x project: it has no PROJECT/DATA/ROWS element"}, {}, {}, {},
       {"Invalid project file"}},
      {"version5_windows_path_beside_the_project", "windows5/old.qpr", ceDone, {"Wap localization"},
       {"windows5/old.qpr.q7p"},
       {"<lang id=\"de\" status=\"ready\">&quot;Einstellungen&quot;</lang>"},
       {},
       {"Error:"}},
      {"version5_one_file_name_in_two_folders", "folders5/old.qpr", ceDone, {""}, {"folders5/old.qpr.q7p"},
       {"<filename>.\\a\\app.ini</filename>", "<filename>.\\b\\app.ini</filename>",
        "&quot;Settings A&quot;</native>\n          <lang id=\"de\" status=\"ready\">&quot;Einstellungen A&quot;</lang>",
        "&quot;Settings B&quot;</native>\n          <lang id=\"de\" status=\"ready\">&quot;Einstellungen B&quot;</lang>"},
       {"status=\"auto\""}},
      {"version5_one_file_twice", "twice5/old.qpr", ceDone,
       {"twice5/old.qpr: Warning: \tTarget INI near line 15 names the file \"app.ini\" of the target near line 14 "
        "before it: it was left out, and its rows go to the first\n"},
       {"twice5/old.qpr.q7p"},
       {"<lang id=\"de\" status=\"ready\">&quot;Einstellungen&quot;</lang>"}},
      {"version5_file_name_two_folders_share", "shared5/old.qpr", ceDone, {""}, {"shared5/old.qpr.q7p"},
       {"<filename>.\\a\\app.ini</filename>", "<filename>.\\b\\app.ini</filename>",
        "&quot;Settings&quot;</native>\n          <lang id=\"de\" status=\"ready\">&quot;Einstellungen&quot;</lang>",
        "&quot;Settings&quot;</native>\n          <lang id=\"de\" status=\"ready\">&quot;Optionen&quot;</lang>",
        "&quot;Only B&quot;</native>\n          <lang id=\"de\" status=\"ready\">&quot;Nur B&quot;</lang>"},
       {"status=\"auto\""}},
      {"version5_what_loading_passes_over", "passed5/old.qpr", ceDone,
       {"passed5/old.qpr: Warning: \tA language element (\"LANGUAGE\") near line 6 has neither a \"language\" attribute "
        "nor an \"ID\" to name its language: the language and the translations into it are left out\n",
        "passed5/old.qpr: Warning: \tRow \"app.ini.General.Title\" near line 15 holds the element \"NOTE\", which no row "
        "holds: it was passed over with what it holds\n",
        "passed5/old.qpr: Warning: \tRow \"app.ini.General.Title\" near line 12 holds a second translation into \"de\", "
        "\"Optionen\": the first, \"Einstellungen\", is kept, and this one was left out\n",
        "passed5/old.qpr: Warning: \tRow \"app.ini.General.Title\" near line 13 holds a translation into \"sv\", which is "
        "no language of the project: it is left out\n",
        "passed5/old.qpr: Warning: \tRow \"app.ini.General.Title\" near line 14 holds a translation without "
        "\"language\" to say its language: it is left out\n",
        "passed5/old.qpr: Warning: \tRow \"app.ini.General.Open\" near line 20 holds a translation into \"de\" with the "
        "status \"9\", where a version 5 project writes 1 (ready) or 0 (not ready): it was taken as not ready\n",
        "passed5/old.qpr: Warning: \tRow \"app.ini.General.Lines\" near line 25 holds a translation into \"de\" with the "
        "status \"abc\", where a version 5 project writes 1 (ready) or 0 (not ready): it was taken as not ready\n",
        "passed5/old.qpr: Warning: \tRow \"app.ini.General.Gone\" near line 28 finds no row of the target \"app.ini\" at "
        "its location: its translations are not carried over\n",
        "passed5/old.qpr: Warning: \tRows of the location type SOURCE (1, the first near line 31) were left out with "
        "their translations: the upgrade carries no text of that type over\n"},
       {"passed5/old.qpr.q7p"},
       {"<lang id=\"de\" status=\"ready\">&quot;Einstellungen&quot;</lang>", "&quot;Zeile eins&quot;"},
       {"Optionen"}},
      {"version5_target_file_in_utf8", "utf8target5/old.qpr", ceDone,
       {"utf8target5/old.qpr: Warning: \tThe file \"@DIR@/utf8target5/app.ini\" of the Ini file target has no "
        "byte-order mark, and its bytes are UTF-8 (line 2 holds \"\xc3\x96\"): it was read as UTF-8, not in code page "
        "1252\n",
        "utf8target5/old.qpr: Warning: \tRows that name \"other.exe\" in their location (1, the first near line 6) find "
        "no target of that name in the upgraded project: their translations are not carried over, but 1 of them went by "
        "their native text to rows of other targets\n"},
       {"utf8target5/old.qpr.q7p"},
       {"<native>&quot;\xc3\x96" "ffnen&quot;</native>\n          <lang id=\"en\" status=\"auto\">&quot;Open&quot;</lang>"},
       {"\xc3\x83"}},
      {"version5_rows_of_one_native", "natives5/old.qpr", ceDone, {""}, {"natives5/old.qpr.q7p"},
       {"\"app.ini.Menu.A\" status=\"active\">\n          <native>&quot;Open&quot;</native>\n          <lang id=\"de\" "
        "status=\"ready\">&quot;\xc3\x96" "ffnen A&quot;</lang>",
        "\"app.ini.Menu.B\" status=\"active\">\n          <native>&quot;Open&quot;</native>\n          <lang id=\"de\" "
        "status=\"ready\">&quot;\xc3\x96" "ffnen B&quot;</lang>",
        "\"app.ini.Menu.C\" status=\"active\">\n          <native>&quot;Open&quot;</native>\n          <lang id=\"de\" "
        "status=\"auto\">&quot;\xc3\x96" "ffnen A&quot;</lang>"}},
      {"version5_target_in_a_folder_named_by_its_file_name", "subfolder5/old.qpr", ceDone,
       {"subfolder5/old.qpr: Warning: \tRow \"sub\\app.ini.General.Gone\" near line 11 finds no row of the target "
        "\"sub\\app.ini\" at its location: its translations are not carried over\n"},
       {"subfolder5/old.qpr.q7p"},
       {"<lang id=\"de\" status=\"ready\">&quot;Einstellungen&quot;</lang>"}},
      {"version5_database_in_a_folder_beside_the_project", "db5/old.qpr", ceDone, {""}, {"db5/old.qpr.q7p"},
       {"\"FRUITS.NAME.1\" status=\"active\">\n          <native>&quot;Apple&quot;</native>\n          <lang id=\"de\" "
        "status=\"auto\">&quot;Apfel&quot;</lang>",
        "\"FRUITS.NAME.5\" status=\"active\">\n          <native>&quot;Apple&quot;</native>\n          <lang id=\"de\" "
        "status=\"ready\">&quot;Apfel f\xc3\xbcnf&quot;</lang>"}},
      {"version5_database_in_a_windows_folder", "dbwindows5/old.qpr", ceDone, {""}, {"dbwindows5/old.qpr.q7p"},
       {"\"FRUITS.NAME.5\" status=\"active\">\n          <native>&quot;Apple&quot;</native>\n          <lang id=\"de\" "
        "status=\"ready\">&quot;Apfel f\xc3\xbcnf&quot;</lang>"}},
      {"version5_file_names_between_blanks", "spaces5/old.qpr", ceDone, {}, {"spaces5/old.qpr.q7p"},
       {"<filename>.\\app.ini</filename>", "<lang id=\"de\" status=\"ready\">&quot;Einstellungen&quot;</lang>"}, {},
       {"missing", "Error"}},
      {"version5_location_value_unread", "chars5/old.qpr", ceDone,
       {"chars5/old.qpr: Warning: \tRow \"app.ini.General.Title\" near line 12 holds \"30x\" in its \"CHARS\", where a "
        "number belongs: it was taken as 0\n"},
       {"chars5/old.qpr.q7p"}, {}, {"maxchar="}},
      {"version5_parts_beside_those_read", "parts5/old.qpr", ceDone,
       {"parts5/old.qpr: Warning: \tThe element \"TARGETS\" near line 12 is a second \"TARGETS\" in the element "
        "\"PROJECT\": the first near line 11 is read, and this one was passed over with what it holds\n",
        "parts5/old.qpr: Warning: \tThe element \"ROWS\" near line 8 is a second \"ROWS\" in the element \"DATA\": the "
        "first near line 5 is read, and this one was passed over with what it holds\n",
        "parts5/old.qpr: Warning: \tThe element \"ROW\" near line 9 in the element \"DATA\" is no part of a project and "
        "was passed over\n"},
       {"parts5/old.qpr.q7p"}, {"&quot;Einstellungen&quot;"}, {"Zeile eins", "other.ini"}},
      {"version5_target_only_rows_of_one_native", "xmlnatives5/old.qpr", ceDone,
       {"xmlnatives5/old.qpr: Warning: \tRow \"catalog.xml\" near line 11, whose location names only its target "
        "\"catalog.xml\", has the native text of the row near line 6 before it, whose translations the rows of that text "
        "took: its own are not carried over\n"},
       {"xmlnatives5/old.qpr.q7p"}, {"&quot;\xc3\x96" "ffnen&quot;"}, {"Aufmachen"}, {"finds no row of its native text"}},
      {"version5_language_twice", "languages5/old.qpr", ceFailed,
       {"languages5/old.qpr: The language \"de\" is listed twice: the language element (\"LANGUAGE\") near line 9 "
        "repeats it, and a project holds each language once\n"},
       {}, {}, {}, {"Duplicate"}},
      {"second_native_and_translation", "textstwice.qpr", ceDone,
       {"textstwice.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 holds a second native text, \"Second\": "
        "the first, \"Cancel\", is kept, and this one was passed over\n",
        "textstwice.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 holds a second translation into \"fi\", "
        "\"Zweite\": the first, \"Peruuta\", is kept, and this one was passed over\n"},
       {"textstwice.qpr.q7p"},
       {Cancel, "&quot;Peruuta&quot;"},
       {"Zweite", "Second"}},
      {"attributes_twice", "attributestwice.qpr", ceDone,
       {"attributestwice.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 holds a translation into \"de\" "
        "with the attribute \"status\" twice: the first value is read, and the second, \"0\", was passed over\n",
        "attributestwice.qpr: Warning: \tRow \"app.ini.Dialogs.SaveQuestion\" near line 21 has the attribute \"status\" "
        "twice: the first value is read, and the second, \"2\", was passed over\n",
        "attributestwice.qpr: Warning: \tTarget \"app.ini\" near line 11 has the attribute \"filename\" twice: the first "
        "value is read, and the second, \"other.ini\", was passed over\n"},
       {"attributestwice.qpr.q7p"},
       {"<filename>.\\app.ini</filename>"}},
      {"empty_translation_with_a_status", "emptytranslation.qpr", ceDone,
       {"emptytranslation.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 holds an empty translation into "
        "\"fi\" with the status \"3\": an empty text is no translation, and it was read as none (Not ready)\n"},
       {"emptytranslation.qpr.q7p"},
       {}},
      {"unreadable_date_and_limit", "unreadable.qpr", ceDone,
       {"unreadable.qpr: Warning: \tTarget \"app.ini\" near line 11 has the date \"2026\", which is no time stamp (14 "
        "digits, yyyymmddhhnnss): it was passed over\n",
        "unreadable.qpr: Warning: \tRow \"app.ini.Dialogs.Cancel\" near line 15 has \"chars\" of \"abc\", which is no "
        "number: it was taken as 0\n"},
       {"unreadable.qpr.q7p"},
       {Cancel}},
      {"rows_of_one_context_in_two_nodes", "dotted.qpr", ceDone,
       {"dotted.qpr: Warning: \trow \"app.ini.a.b.c\" (the row \"c\" of the node \"app.ini.a.b\") of target \"app.ini\" "
        "becomes the row \"app.ini.a.b.c\" of the new project, as row \"app.ini.a.b.c\" (the row \"b.c\" of the node "
        "\"app.ini.a\") before it does"},
       {"dotted.qpr.q7p"},
       {"<native>&quot;Y&quot;</native>"}},
      {"node_twice", "nodetwice.qpr", ceFailed,
       {"nodetwice.qpr: Node \"Dialogs\" of target \"app.ini\" near line 26 could not be read: Node \"app.ini.Dialogs\" "
        "allready exists: it is a second node named \"Dialogs\" in its parent (the first begins near line 14)\n"},
       {}, {}},
      {"external_document_by_its_address", "address.qpr", ceDone,
       {"address.qpr: Warning: \tExternal document \"/etc/hostname\" was not loaded: external documents are not "
        "allowed\n"},
       {"address.qpr.q7p"}, {}, {}, {"file:"}},
      {"language_in_other_letters", "languagecase.qpr", ceDone,
       {"languagecase.qpr: Warning: \tThe language \"DE\" is the language \"de\" to the new project, which tells "
        "language ids apart without regard to case: it was left out with its translations\n"},
       {"languagecase.qpr.q7p"}, {"<language>de</language>"}, {"<language>DE</language>"}},
      {"noncharacters", "noncharacter.qpr", ceDone,
       {"noncharacter.qpr: Warning: \trow \"app.ini.Dialogs.Cancel\" of target \"app.ini\": the noncharacters U+FFFE "
        "and U+FFFF written as they are"},
       {"noncharacter.qpr.q7p"}, {}, {}, {"control characters"}},
      {"name_of_an_open_file", "/dev/fd/3 3<a.qpr", ceNoProject,
       {"/dev/fd/3: /dev/fd/3 is a name the system gives an open file (the standard input, say) in \"/proc/"}, {}, {}},
      // The refused name claims nothing: the file's own name, given after it, is converted.
      {"name_of_an_open_file_then_the_file", "/dev/fd/3 a.qpr 3<a.qpr", ceNoProject,
       {"/dev/fd/3: /dev/fd/3 is a name the system gives an open file"}, {"a.qpr.q7p"}, {}, {}, {"Not converted again"}},
      {"no_target_of_a_kind_the_new_format_has", "jbuilder.qpr", ceIncomplete,
       {"jbuilder.qpr: Error: Can't convert target.\tJBuilder project file\tjbuilder\\demo.jpx\n",
        "jbuilder.qpr: Error:\tThe new format has no kind for any target of the project (1: JBuilder project file): the "
        "new project holds none of its texts\n"},
       {"jbuilder.qpr.q7p"}, {}},
      {"version5_windows_path_missing", "nowindows5/old.qpr", ceIncomplete,
       {"nowindows5/old.qpr: Error:\tThe file \"C:\\Projects\\app.ini\" of the Ini file target is missing: it was "
        "looked for at \"/Projects/app.ini\" and, by its name, beside the project at \"@DIR@/nowindows5/app.ini\"; the "
        "target stays empty, and its old translations are not carried over.\n"},
       {"nowindows5/old.qpr.q7p"},
       {}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::filesystem::path Case = Dir / R.Name;
    std::filesystem::create_directories(Case);
    for (const auto& [File, Bytes] : Fixtures) {
      std::filesystem::create_directories((Case / File).parent_path());
      test::WriteBytes(Case / File, Bytes);
    }
    const TRun Result = RunProgram(Case, "", R.Arguments);
    const auto Expand = [&](std::string Text) {
      for (size_t At = Text.find("@DIR@"); At != std::string::npos; At = Text.find("@DIR@", At))
        Text.replace(At, 5, Case.string());
      return Text;
    };
    EXPECT_EQ(Result.Status, R.Status) << Result.Out << Result.Err;
    for (const std::string& Part : R.Err) {
      if (Part.empty())
        EXPECT_EQ(Result.Err, "");
      else
        EXPECT_NE(Result.Err.find(Expand(Part)), std::string::npos)
            << "missing: " << Expand(Part) << "\nin: " << Result.Err;
    }
    for (const std::string& Part : R.NotInErr) EXPECT_EQ(Result.Err.find(Part), std::string::npos) << Result.Err;
    // A refused project leaves no new file.
    if (R.Written.empty()) {
      EXPECT_FALSE(std::filesystem::exists(Case / (std::string(R.Arguments) + ".q7p")));
    }
    for (const char* Name : R.Written) EXPECT_TRUE(std::filesystem::exists(Case / Name)) << Name;
    if (R.Written.empty()) continue;
    // Its lines end in CR LF.
    std::string Written = test::ReadBytes(Case / R.Written.at(0));
    std::erase(Written, '\r');
    for (const std::string& Part : R.InWritten)
      EXPECT_NE(Written.find(Part), std::string::npos) << "missing in " << R.Written.at(0) << ": " << Part;
    for (const std::string& Part : R.NotInWritten)
      EXPECT_EQ(Written.find(Part), std::string::npos) << "in " << R.Written.at(0) << ": " << Part;
  }
}

// The README's table of exit statuses, row by row: every status it lists comes out of the cases
// its meaning names, and the program gives no status the table lacks.
TEST_F(ConverterProgram, ReadmeStatusTableHolds) {
  const std::string Readme = test::ReadBytes(test::ExamplesFolder() / ".." / "README.md");
  std::map<int, std::string> Table;  // status -> its meaning as the README says it
  for (size_t At = Readme.find("| exit status | meaning |"); At != std::string::npos && At < Readme.size();) {
    const size_t End = std::min(Readme.find('\n', At), Readme.size());
    const std::string Line = Readme.substr(At, End - At);
    if (Line.rfind("|", 0) != 0) break;
    const size_t Bar = Line.find('|', 1);
    for (size_t P = 1; P < Bar;) {
      while (P < Bar && !std::isdigit(static_cast<unsigned char>(Line[P]))) ++P;
      if (P >= Bar) break;
      const int Status = std::atoi(Line.c_str() + P);
      Table[Status] = Line.substr(Bar + 1);
      while (P < Bar && std::isdigit(static_cast<unsigned char>(Line[P]))) ++P;
    }
    At = End + 1;
  }
  struct TCase {
    const char* Said;        // what the README's meaning of the status names
    std::string Arguments;   // the command line that gives it
    std::string Limits = {};
  };
  const std::string Unprivileged = AsUnprivileged();
  const std::map<int, std::vector<TCase>> Cases = {
      {ceDone, {{"converted", "a.qpr"}}},
      {ceFailed,
       {{"conversion failed", "broken.qpr"},
        {"conversion failed", "other.qpr"},
        {"version 5 project whose targets are all of kinds the upgrade refuses", "refused/old.qpr"}}},
      {ceNoProject,
       {{"no project named", ""},
        {"unknown option", "-x a.qpr"},
        {"empty name", "''"},
        {"no file there", "missing.qpr"},
        {"folder", "folder.qpr"},
        {"named pipe", "pipe.qpr"},
        {"empty file", "empty.qpr"},
        {"may not read", "locked.qpr", Unprivileged},
        {"a name the system gives an open file", "/dev/fd/3 3<a.qpr"}}},
      {ceDeclined, {{"not overwritten", "old.qpr"}}},
      {ceIncomplete,
       {{"version 5 project's missing target files", "missing5/old.qpr"},
        {"missing built program", "dropped/old.qpr"},
        {"none of a kind the new format has", "jbuilder.qpr"}}},
  };
  test::WriteBytes(Dir / "jbuilder.qpr", "<?xml version=\"1.0\"?>\n<document>\n  <target name=\"jbuilder\\demo.jpx\" "
                                         "class=\"TJBuilderTarget\" filename=\"jbuilder\\demo.jpx\"/>\n</document>\n");
  std::filesystem::create_directories(Dir / "missing5");
  std::filesystem::copy_file(std::filesystem::path(QL_TEST_DATA) / "upgrade/ini/old.qpr", Dir / "missing5/old.qpr");
  std::filesystem::copy(std::filesystem::path(QL_TEST_DATA) / "upgrade/refused", Dir / "refused");
  std::filesystem::copy(std::filesystem::path(QL_TEST_DATA) / "upgrade/delphi_no_binary", Dir / "dropped");
  std::filesystem::copy_file(Sample, Dir / "a.qpr");
  std::filesystem::copy_file(Sample, Dir / "old.qpr");
  test::WriteBytes(Dir / "old.qpr.q7p", "kept");
  test::WriteBytes(Dir / "broken.qpr", "<document>\n<targets>\n<target");
  test::WriteBytes(Dir / "other.qpr", "<?xml version=\"1.0\"?>\n<catalog/>\n");
  test::WriteBytes(Dir / "empty.qpr", "");
  test::WriteBytes(Dir / "locked.qpr", test::ReadBytes(Sample));
  std::filesystem::permissions(Dir / "locked.qpr", std::filesystem::perms::none);
  std::filesystem::create_directories(Dir / "folder.qpr");
  ASSERT_EQ(::mkfifo((Dir / "pipe.qpr").c_str(), 0644), 0);
  std::filesystem::permissions(Dir, std::filesystem::perms::all);
  const std::filesystem::path Reachable = Unprivileged.empty() ? Program : ReachableCopy(Dir / "bin", Unprivileged);
  for (const auto& [Status, Runs] : Cases) {
    ASSERT_TRUE(Table.count(Status)) << "the README lists no status " << Status;
    for (const TCase& Case : Runs) {
      SCOPED_TRACE(Case.Arguments);
      EXPECT_NE(Table[Status].find(Case.Said), std::string::npos) << "status " << Status << ": " << Table[Status];
      if (!Case.Limits.empty() && Reachable.empty()) continue;
      std::filesystem::remove(Dir / "a.qpr.q7p");
      std::filesystem::remove(Dir / "missing5" / "old.qpr.q7p");
      std::filesystem::remove(Dir / "dropped" / "old.qpr.q7p");
      std::filesystem::remove(Dir / "jbuilder.qpr.q7p");
      const TRun Run = RunProgram(Dir, "", Case.Arguments, Case.Limits, false, Case.Limits.empty() ? Program : Reachable);
      EXPECT_EQ(Run.Status, Status) << Run.Out << Run.Err;
      EXPECT_EQ(test::ReadBytes(Dir / "old.qpr.q7p"), "kept");
    }
  }
  // 129, 130, 131 and 143 (a signal while converting): SignalsSayWhatWasNotWritten.
  for (const auto& [Status, Said] : {std::pair{129, "SIGHUP"}, {130, "Ctrl-C"}, {131, "SIGQUIT"}, {143, "SIGTERM"}}) {
    ASSERT_TRUE(Table.count(Status)) << "the README lists no status " << Status;
    EXPECT_NE(Table[Status].find(Said), std::string::npos) << Table[Status];
    EXPECT_NE(Table[Status].find("was not written"), std::string::npos) << Table[Status];
  }
  EXPECT_EQ(Table.size(), Cases.size() + 4) << "statuses the README lists that no case here gives";
}

// A signal that ends the program (here while it waits at the overwrite question on a terminal)
// ends it with the signal's status, says on the standard error which project was not written,
// and leaves the files as they were.
TEST_F(ConverterProgram, SignalsSayWhatWasNotWritten) {
  struct Row {
    const char* Name;
    int Signal;
    const char* Said;
  };
  const Row Rows[] = {
      {"hang_up", SIGHUP, "stopped by SIGHUP (its terminal was closed): "},
      {"quit", SIGQUIT, "stopped by SIGQUIT (Ctrl-\\): "},
      {"interrupt", SIGINT, "stopped by SIGINT (Ctrl-C): "},
      {"terminate", SIGTERM, "stopped by SIGTERM: "},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::filesystem::path Case = Dir / R.Name;
    std::filesystem::create_directories(Case);
    std::filesystem::copy_file(Sample, Case / "old.qpr");
    test::WriteBytes(Case / "old.qpr.q7p", "kept");
    const int Master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(Master, 0);
    ASSERT_EQ(::grantpt(Master), 0);
    ASSERT_EQ(::unlockpt(Master), 0);
    const std::string Slave = ::ptsname(Master);
    TConsoleEnvironment Environment;
    const std::string Err = (Case / "err.txt").string(), Out = (Case / "out.txt").string();
    const pid_t Pid = ::fork();
    if (Pid == 0) {
      // The question's answer comes from a terminal: the program waits there for it.
      RedirectChild(Slave, Out, Err, Case);
      const rlimit NoCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &NoCore);
      // The signals as a shell gives them to the commands it starts.
      for (const int Signal : {SIGHUP, SIGQUIT, SIGINT, SIGTERM}) ::signal(Signal, SIG_DFL);
      char* const Arguments[] = {const_cast<char*>(Program.c_str()), const_cast<char*>("old.qpr"), nullptr};
      ::execve(Program.c_str(), Arguments, Environment.Pointers.data());
      ::_exit(98);
    }
    ASSERT_GT(Pid, 0);
    // The question is asked on the terminal, the standard error being a file.
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    std::string Screen;
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          char Piece[256];
          for (ssize_t N; (N = ::read(Master, Piece, sizeof Piece)) > 0;) Screen.append(Piece, size_t(N));
          return Screen.find("Overwrite? [y/n] ") != std::string::npos;
        },
        "the overwrite question"));
    EXPECT_EQ(test::ReadBytes(Err).find("Overwrite?"), std::string::npos);
    ::kill(Pid, R.Signal);
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    ::close(Master);
    ASSERT_TRUE(WIFSIGNALED(Status)) << Status;
    EXPECT_EQ(WTERMSIG(Status), R.Signal);
    EXPECT_NE(test::ReadBytes(Err).find("old.qpr: " + std::string(R.Said) + (Case / "old.qpr.q7p").string() +
                                        " was not written\n"),
              std::string::npos)
        << test::ReadBytes(Err);
    EXPECT_EQ(test::ReadBytes(Case / "old.qpr.q7p"), "kept");
    EXPECT_FALSE(HasTemporaryFile(Case));
  }
}

// The README's table of messages holds what the program says: each case's message, as the
// program prints it, is named in the table's first column (the part before "…" or a quote).
TEST_F(ConverterProgram, ReadmeMessageTableHolds) {
  const std::string Readme = test::ReadBytes(test::ExamplesFolder() / ".." / "README.md");
  std::string Messages;  // the first column of every row
  const size_t Table = Readme.find("| message | what it means | what to do |");
  for (size_t At = Table; At != std::string::npos && At < Readme.size();) {
    const size_t End = std::min(Readme.find('\n', At), Readme.size());
    const std::string Line = Readme.substr(At, End - At);
    if (Line.rfind("|", 0) != 0) break;
    Messages += Line.substr(0, Line.find(" | ", 2)) + "\n";
    At = End + 1;
  }
  ASSERT_FALSE(Messages.empty()) << "no table of messages in the README";
  struct TCase {
    const char* Name;
    std::string Arguments;
    std::string Said;  // printed on the standard error, and named in the table
    std::string Output = "out.txt";
    std::string Environment = "";
  };
  std::string Deep = "<document>\n<target name=\"a.ini\" class=\"TIniTarget\" filename=\"a.ini\">\n";
  for (int I = 0; I < 4100; ++I) Deep += "<node name=\"n\" class=\"TIniNode\">";
  const std::string SampleBytes = test::ReadBytes(Sample);
  const auto Replaced5 = [](std::string Text, const std::string& From, const std::string& To) {
    Text.replace(Text.find(From), From.size(), To);
    return Text;
  };
  const auto Replaced = [&](const std::string& From, const std::string& To) { return Replaced5(SampleBytes, From, To); };
  const std::pair<const char*, std::string> Fixtures[] = {
      {"a.qpr", SampleBytes},
      {"languages.qpr", Replaced("<lang id=\"fi\"/>", "<lang id=\"fi\"/><lang id=\"de\"/>")},
      {"entity.qpr", Replaced("<native>Cancel</native>", "<native>Cancel&nbsp;</native>")},
      {"reference.qpr", Replaced("<native>Cancel</native>", "<native>Can&#x110000;cel</native>")},
      {"nameless.qpr", Replaced("<row name=\"Title\"", "<row name=\"\"")},
      {"surrogate.qpr", Replaced("<native>Cancel</native>", "<native>Can&#xD800;cel</native>")},
      {"broken.qpr", "<document>\n<targets>\n<target"},
      {"deep.qpr", Deep},
      {"languages5.qpr",
       Replaced5(test::ReadBytes(std::filesystem::path(QL_TEST_DATA) / "upgrade/ini/old.qpr"),
                 "<LANGUAGE><ID>fi</ID></LANGUAGE>", "<LANGUAGE><ID>de</ID></LANGUAGE>")},
      {"jbuilder.qpr", "<?xml version=\"1.0\"?>\n<document>\n  <target name=\"jbuilder\\demo.jpx\" "
                       "class=\"TJBuilderTarget\" filename=\"jbuilder\\demo.jpx\"/>\n</document>\n"},
  };
  for (const auto& [File, Bytes] : Fixtures) test::WriteBytes(Dir / File, Bytes);
  test::WriteBytes(Dir / (std::string(248, 'a') + ".qpr"), SampleBytes);
  std::filesystem::copy(std::filesystem::path(QL_TEST_DATA) / "upgrade/refused", Dir / "refused");
  std::filesystem::create_symlink("a.qpr", Dir / "link.qpr");
  std::filesystem::create_symlink("loop2.qpr", Dir / "loop.qpr");
  std::filesystem::create_symlink("loop.qpr", Dir / "loop2.qpr");
  const TCase Cases[] = {
      {"language_twice", "languages.qpr", "is listed twice"},
      {"undefined_entity", "entity.qpr", "XML error in line"},
      {"undefined_entity_named", "entity.qpr", "is unknown"},
      {"character_reference_named", "reference.qpr", "names no character"},
      {"cut_off", "broken.qpr", "The file ends before the element \"document\" is closed."},
      {"row_without_name", "nameless.qpr", "element in it has no \"name\""},
      {"lone_surrogate", "surrogate.qpr", "a lone surrogate"},
      {"refused_upgrade", "refused/old.qpr", "Could not upgrade Quillory 5.x project"},
      {"same_file", "link.qpr a.qpr", "Not converted again: the same file as"},
      {"stale_temporary_file", "a.qpr",
       "a temporary file that a conversion stopped before its end (kill -9, a crash) left behind"},
      {"name_too_long", std::string(248, 'a') + ".qpr", "Cannot create file \""},
      {"nested_too_deep", "deep.qpr", "Elements are nested deeper than 4096 levels, the most this program reads"},
      {"language_twice_in_version_5", "languages5.qpr", "(\"LANGUAGE\")"},
      {"no_target_of_a_kind_the_new_format_has", "jbuilder.qpr", "The new format has no kind for any target of the project"},
      {"name_of_an_open_file", "/dev/fd/3 3<a.qpr", "is a name the system gives an open file (the standard input, say)"},
      {"standard_output_full", "a.qpr", "The standard output cannot be written", "/dev/full"},
      {"debug_log_off", "a.qpr", "The debug log is off for this run", "out.txt",
       "HOME=/nonexistent/home XDG_STATE_HOME=/nonexistent/state"},
      {"loop_of_links", "loop.qpr", "cannot be reached: its symbolic links lead round in a loop"},
      {"name_past_the_systems_limit", std::string(300, 'n') + ".qpr", "cannot be reached: its name is too long for the system"},
  };
  // A program folder nobody may write: the debug log goes to the state folder, which cannot be made.
  const std::filesystem::path Locked = Dir / "locked";
  std::filesystem::create_directories(Locked);
  std::filesystem::copy_file(Program, Locked / "qpr2q7p");
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::filesystem::remove(Dir / "a.qpr.q7p");
    std::filesystem::remove(Dir / "link.qpr.q7p");
    std::filesystem::remove(Dir / "surrogate.qpr.q7p");
    EXPECT_NE(Messages.find(Case.Said), std::string::npos) << "not in the README's table of messages: " << Case.Said;
    if (std::string(Case.Name) == "stale_temporary_file") test::WriteBytes(Dir / ".a.qpr.q7p.2147483646.tmp", "half");
    const bool LogOff = Case.Environment.find("HOME=") != std::string::npos;
    // Root may create any folder (the table of CommandLines runs this one as another user).
    if (LogOff && ::geteuid() == 0) continue;
    if (LogOff)
      std::filesystem::permissions(Locked, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    const TRun Run =
        RunProgram(Dir, Case.Environment, Case.Arguments, "", false, LogOff ? Locked / "qpr2q7p" : Program, "", Case.Output);
    EXPECT_NE(Run.Err.find(Case.Said), std::string::npos) << Run.Err;
  }
}

using testfiles::TLockedFolder;

// A link planted at the new project's name, pointing out of the project's folder: the question
// says where it leads and what Yes does (a file is written through; a link to a folder or to
// nothing is replaced itself), and then that is what happens. The temporary file is made in the
// project's folder (a folder outside that cannot be written does not matter then), and outside it
// nothing but a file the user agreed to write is touched.
TEST_F(ConverterProgram, LinksAtTheNewProjectsName) {
  namespace fs = std::filesystem;
  enum TLink { lkFile, lkFolder, lkNothing, lkFileOnAnotherDisk };
  struct Row {
    const char* Name;
    TLink Link;
    bool Yes;  // answered y on a terminal; else no terminal (No)
  };
  const Row Rows[] = {
      {"file_declined", lkFile, false},          {"file_written_through", lkFile, true},
      {"folder_declined", lkFolder, false},      {"folder_link_replaced", lkFolder, true},
      {"nothing_declined", lkNothing, false},    {"nothing_link_replaced", lkNothing, true},
      {"file_on_another_disk_written_through", lkFileOnAnotherDisk, true},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path Project = Dir / R.Name / "project";
    fs::path Outside = Dir / R.Name / "outside";
    if (R.Link == lkFileOnAnotherDisk) {
      struct stat Here {}, Shm {};
      if (::stat(Dir.c_str(), &Here) != 0 || ::stat("/dev/shm", &Shm) != 0 || Here.st_dev == Shm.st_dev ||
          ::access("/dev/shm", W_OK) != 0) {
        std::cout << "[ SKIPPED  ] " << R.Name << ": no writable /dev/shm on another file system\n";
        continue;
      }
      Outside = fs::path("/dev/shm") / ("ql_convert_links_" + std::to_string(::getpid()));
      fs::remove_all(Outside);
    }
    fs::create_directories(Project);
    fs::create_directories(Outside / "folder");
    fs::copy_file(Sample, Project / "a.qpr");
    test::WriteBytes(Outside / "precious.q7p", "precious");
    test::WriteBytes(Outside / "folder" / "inner.txt", "inner");
    const fs::path Leads = R.Link == lkFolder ? Outside / "folder" : R.Link == lkNothing ? Outside / "none.q7p"
                                                                                           : Outside / "precious.q7p";
    const fs::path Output = Project / "a.qpr.q7p";
    fs::create_symlink(Leads, Output);
    const auto Before = testfiles::FilesBelow(Outside);

    const std::string Converter = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quoted(Program.string()) + " a.qpr";
    const std::string Command = "cd " + Quoted(Project.string()) + " && " +
                                (R.Yes ? "printf 'y\\n' | script -qec " + Quoted(Converter) + " /dev/null"
                                       : Converter + " </dev/null") +
                                " >../out.txt 2>../err.txt";
    const bool Through = R.Link == lkFile || R.Link == lkFileOnAnotherDisk;
    int Wait = 0;
    {
      // Where nothing is to be written the folder outside cannot be: not even a temporary file
      // that is gone again by the end.
      std::optional<TLockedFolder> Lock;
      if (!Through) Lock.emplace(Outside);
      Wait = std::system(("sh -c " + Quoted(Command)).c_str());
    }
    const int Status = WIFEXITED(Wait) ? WEXITSTATUS(Wait) : 128 + WTERMSIG(Wait);
    const std::string Said = test::ReadBytes(Dir / R.Name / "out.txt") + test::ReadBytes(Dir / R.Name / "err.txt");

    const std::string Question =
        "Converted project file \"" + Output.string() + "\" already exists. It is a link to \"" + Leads.string() +
        (Through ? "\": the new project would be written there."
                 : "\": the link itself would be replaced by the new project, and nothing written there.");
    EXPECT_NE(Said.find(Question), std::string::npos) << Said;
    EXPECT_EQ(Status, R.Yes ? ceDone : ceDeclined) << Said;
    auto Expected = Before;
    if (R.Yes && Through) {
      // Only the file the question named, and it now holds the new project.
      const std::string Written = test::ReadBytes(Leads);
      EXPECT_NE(Written.find("<xml version=\"7.5.0.0\">"), std::string::npos) << Written.substr(0, 80);
      EXPECT_NE(Written.find("<infos>"), std::string::npos);
      Expected[Leads.string()] = Written;
    }
    EXPECT_EQ(testfiles::FilesBelow(Outside), Expected);
    if (R.Yes && !Through) {
      ASSERT_FALSE(fs::is_symlink(fs::symlink_status(Output)));
      EXPECT_NE(test::ReadBytes(Output).find("<xml version=\"7.5.0.0\">"), std::string::npos);
    } else {
      ASSERT_TRUE(fs::is_symlink(fs::symlink_status(Output)));
      EXPECT_EQ(fs::read_symlink(Output), Leads);
    }
    EXPECT_FALSE(HasTemporaryFile(Project));
    if (R.Link == lkFileOnAnotherDisk) fs::remove_all(Outside);
  }
}

// A link planted at the new project's name while the overwrite question waits, or one turned to
// another file meanwhile, is not followed: Yes replaces the name itself, and the file outside,
// which the question never named, keeps its bytes.
TEST_F(ConverterProgram, LinkPlantedWhileTheQuestionWaitsIsReplacedNotFollowed) {
  namespace fs = std::filesystem;
  struct Row {
    const char* Name;
    const char* Before;  // what the new name holds when asked: "file", or where its link leads
  };
  const Row Rows[] = {
      {"plain_file_swapped_for_a_link", "file"},
      {"link_turned_to_another_file", "agreed.q7p"},
      {"link_to_a_folder_turned_to_a_file", "folder"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path Project = Dir / R.Name / "project", Outside = Dir / R.Name / "outside";
    fs::create_directories(Project);
    fs::create_directories(Outside / "folder");
    fs::copy_file(Sample, Project / "a.qpr");
    test::WriteBytes(Outside / "precious.q7p", "precious");
    test::WriteBytes(Outside / "agreed.q7p", "agreed");
    const fs::path Output = Project / "a.qpr.q7p";
    if (std::string(R.Before) == "file")
      test::WriteBytes(Output, "old");
    else
      fs::create_symlink(Outside / R.Before, Output);
    const auto Before = testfiles::FilesBelow(Outside);

    // The answer waits for the question on the terminal, then the link is planted, then y.
    const std::string Converter = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quoted(Program.string()) + " a.qpr";
    const std::string Answer = "{ i=0; until grep -qF '[y/n]' ../out.txt 2>/dev/null || [ $i -ge 1200 ]; do sleep 0.05; "
                               "i=$((i+1)); done; ln -sfn " + Quoted((Outside / "precious.q7p").string()) +
                               " a.qpr.q7p; printf 'y\\n'; }";
    const std::string Command = "cd " + Quoted(Project.string()) + " && " + Answer + " | script -qec " +
                                Quoted(Converter) + " /dev/null >../out.txt 2>../err.txt";
    const int Wait = std::system(("sh -c " + Quoted(Command)).c_str());
    const int Status = WIFEXITED(Wait) ? WEXITSTATUS(Wait) : 128 + WTERMSIG(Wait);
    const std::string Said = test::ReadBytes(Dir / R.Name / "out.txt") + test::ReadBytes(Dir / R.Name / "err.txt");

    EXPECT_NE(Said.find("already exists"), std::string::npos) << Said;
    EXPECT_EQ(Status, ceDone) << Said;
    EXPECT_EQ(testfiles::FilesBelow(Outside), Before);
    ASSERT_FALSE(fs::is_symlink(fs::symlink_status(Output)));
    EXPECT_NE(test::ReadBytes(Output).find("<xml version=\"7.5.0.0\">"), std::string::npos);
    EXPECT_FALSE(HasTemporaryFile(Project));
  }
}

// Whatever names a user hands the program, every file that was there stays byte for byte as it
// was, but the new project the case writes; the program ends with its own status, never a signal.
TEST_F(ConverterProgram, KeepsEveryFileWhateverTheNames) {
  namespace fs = std::filesystem;
  const std::string Unprivileged = AsUnprivileged();
  const fs::path Reachable = ReachableCopy(Dir / "bin", Unprivileged);
  struct Row {
    const char* Name;
    std::function<void(const fs::path&)> Make;  // what the folder holds besides a.qpr
    std::string Arguments;
    int Status;
    std::string Said;                    // on the standard output or error
    std::vector<std::string> Written;    // new projects the run writes (the rest stays)
    bool Yes = false;                    // y answered on a terminal; else no terminal
    std::string Limits = "";             // shell commands before the program
    bool AsOther = false;                // run as the unprivileged user
  };
  const auto Link = [](const char* Target, const char* Name) {
    return [=](const fs::path& F) { fs::create_symlink(Target, F / Name); };
  };
  const Row Rows[] = {
      // Yes would replace the project with its own conversion: refused, both ways round.
      {"link_at_the_new_name_to_the_project", Link("a.qpr", "a.qpr.q7p"), "a.qpr", ceFailed,
       "a.qpr: \"@DIR@/a.qpr.q7p\" and the project \"@DIR@/a.qpr\" are one file (a link leads from one to the other)",
       {}, true},
      {"project_a_link_to_the_new_name",
       [](const fs::path& F) {
         fs::rename(F / "a.qpr", F / "b.qpr.q7p");
         fs::create_symlink("b.qpr.q7p", F / "b.qpr");
       },
       "b.qpr", ceFailed, "are one file (a link leads from one to the other)", {}, true},
      {"link_chain_at_the_new_name_to_the_project",
       [](const fs::path& F) {
         fs::create_directory(F / "sub");
         fs::create_symlink("../a.qpr", F / "sub" / "next");
         fs::create_symlink("sub/next", F / "a.qpr.q7p");
       },
       "./sub/../a.qpr", ceFailed, "are one file", {}, true},
      // A second hard link is a name of its own: replaced, the project keeps its name and bytes.
      {"hard_link_at_the_new_name",
       [](const fs::path& F) { fs::create_hard_link(F / "a.qpr", F / "a.qpr.q7p"); }, "a.qpr", ceDone,
       "Writing project:\t@DIR@/a.qpr.q7p", {"a.qpr.q7p"}, true},
      {"spaces_and_quotes", [](const fs::path& F) { fs::copy_file(F / "a.qpr", F / "s p'a\"ce.qpr"); },
       "\"s p'a\\\"ce.qpr\"", ceDone, "Writing project:\t@DIR@/s p'a\"ce.qpr.q7p", {"s p'a\"ce.qpr.q7p"}},
      {"relative_path_through_dot_dot", [](const fs::path& F) { fs::create_directory(F / "sub"); }, "sub/../a.qpr",
       ceDone, "Writing project:\t@DIR@/a.qpr.q7p", {"a.qpr.q7p"}},
      {"link_to_nothing", Link("nowhere.qpr", "dangling.qpr"), "dangling.qpr", ceNoProject,
       "No such project file: dangling.qpr"},
      {"link_to_a_folder", [](const fs::path& F) { fs::create_directory(F / "folder"); fs::create_symlink("folder", F / "f.qpr"); },
       "f.qpr", ceNoProject, "f.qpr is a folder, not a project file"},
      {"new_name_a_folder",
       [](const fs::path& F) {
         fs::create_directory(F / "a.qpr.q7p");
         test::WriteBytes(F / "a.qpr.q7p" / "inner.txt", "inner");
       },
       "a.qpr", ceFailed, "Cannot create file \"@DIR@/a.qpr.q7p\". Is a directory"},
      // The old new project stays whole when the new one cannot be written.
      {"existing_new_project_on_a_full_disk",
       [](const fs::path& F) { test::WriteBytes(F / "a.qpr.q7p", "kept"); }, "a.qpr", ceFailed,
       "Cannot create file \"@DIR@/a.qpr.q7p\". File too large", {}, true, "ulimit -f 1;"},
      {"folder_not_writable", [](const fs::path& F) { fs::permissions(F, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove); },
       "a.qpr", ceFailed, "Cannot create file \"@DIR@/a.qpr.q7p\". Permission denied", {}, false, "", true},
      {"project_named_like_an_option", [](const fs::path& F) { fs::copy_file(F / "a.qpr", F / "-a.qpr"); }, "-a.qpr",
       ceNoProject, "Unknown option: -a.qpr (try --help)"},
      {"option_with_a_value", nullptr, "--help=x a.qpr", ceNoProject, "Unknown option: --help=x (try --help)"},
      {"option_twice", nullptr, "--version --version", ceDone, "qpr2q7p 1.0.0.0\n"},
      {"dashes_alone", nullptr, "--", ceNoProject, "Usage: qpr2q7p"},
      {"dashes_twice", nullptr, "-- -- a.qpr", ceNoProject, "No such project file: --", {"a.qpr.q7p"}},
      {"dash_alone", nullptr, "- a.qpr", ceNoProject, "-: No such project file: -", {"a.qpr.q7p"}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    if (R.AsOther && (Reachable.empty() || Unprivileged.empty())) {
      std::cout << "[ SKIPPED  ] " << R.Name << ": no other user to run as\n";
      continue;
    }
    const fs::path Folder = Dir / R.Name;
    fs::create_directories(Folder);
    fs::copy_file(Sample, Folder / "a.qpr");
    if (R.Make) R.Make(Folder);
    if (R.AsOther) {
      // The other user reads the project; the folder keeps the write right it was given.
      fs::permissions(Dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
      fs::permissions(Folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    }
    const auto Before = testfiles::FilesBelow(Folder);

    const std::string Converter = R.Limits + " env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                  (R.AsOther ? Unprivileged + " " + Quoted(Reachable.string()) : Quoted(Program.string())) +
                                  " " + R.Arguments;
    const std::string Output = " >" + Quoted((Dir / (std::string(R.Name) + ".out")).string()) + " 2>&1";
    const std::string Command = "cd " + Quoted(Folder.string()) + " && " +
                                (R.Yes ? "printf 'y\\n' | script -qec " + Quoted("sh -c " + Quoted(Converter)) + " /dev/null"
                                       : "sh -c " + Quoted(Converter) + " </dev/null") +
                                Output;
    const int Wait = std::system(("sh -c " + Quoted(Command)).c_str());
    ASSERT_TRUE(WIFEXITED(Wait)) << "ended by a signal";
    const std::string Said = test::ReadBytes(Dir / (std::string(R.Name) + ".out"));
    EXPECT_EQ(WEXITSTATUS(Wait), R.Status) << Said;
    std::string Expected = R.Said;
    for (size_t At = Expected.find("@DIR@"); At != std::string::npos; At = Expected.find("@DIR@"))
      Expected.replace(At, 5, Folder.string());
    EXPECT_NE(Said.find(Expected), std::string::npos) << Said;

    auto After = testfiles::FilesBelow(Folder);
    for (const std::string& Name : R.Written) {
      const std::string Path = (Folder / Name).string();
      EXPECT_NE(After[Path].find("<xml version=\"7.5.0.0\">"), std::string::npos) << Name;
      After.erase(Path);
    }
    auto Kept = Before;
    for (const std::string& Name : R.Written) Kept.erase((Folder / Name).string());
    EXPECT_EQ(After, Kept);
    EXPECT_FALSE(HasTemporaryFile(Folder));
    fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add);
  }
}

// Every error the user is told of is in the debug log, with its project.
TEST_F(ConverterProgram, DebugLogHoldsTheErrors) {
  const std::filesystem::path Run = ReachableCopy(Dir / "bin", "");
  test::WriteBytes(Dir / "broken.qpr", "<document>\n<targets>\n<target");
  std::filesystem::copy_file(Sample, Dir / "a.qpr");
  test::WriteBytes(Dir / "a.qpr.q7p", "kept");
  const TRun Result = RunProgram(Dir, "", "broken.qpr a.qpr missing.qpr", "", false, Run);
  EXPECT_EQ(Result.Status, ceFailed) << Result.Err;
  const std::string Log = test::ReadBytes(Dir / "bin" / "qpr2q7p_debug.log");
  const std::string Broken = (Dir / "broken.qpr").string();
  for (const std::string& Part : std::vector<std::string>{
           Broken + ": " + Broken + " is not a valid Quillory project file", "The file ends before the element",
           (Dir / "a.qpr").string() + ": \"" + (Dir / "a.qpr.q7p").string() + "\" exists and was not overwritten.",
           "missing.qpr: not converted"})
    EXPECT_NE(Log.find(Part), std::string::npos) << "missing: " << Part << "\nin: " << Log;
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

namespace {

// The shared objects the dynamic loader opened for one run (LD_DEBUG=files, written to a file of
// its own so the program's output stays as it is).
std::string LoadedObjects(const std::filesystem::path& Dir) {
  std::string Loaded;
  for (const auto& Entry : std::filesystem::directory_iterator(Dir))
    if (Entry.path().filename().string().rfind("ld-debug", 0) == 0) {
      Loaded += test::ReadBytes(Entry.path());
      std::filesystem::remove(Entry.path());
    }
  return Loaded;
}

std::string LoaderTrace(const std::filesystem::path& Dir) {
  return "LD_DEBUG=files LD_DEBUG_OUTPUT=" + Quoted((Dir / "ld-debug").string());
}

// What the console never needs: the window and Qt, the database clients but SQLite, the network,
// the remote memory's module and its broker.
const char* const LazyLibraries[] = {"libqpr2q7p_window.so", "libQt6Widgets", "libQt6Gui", "libQt6Core", "libxcb",
                                     "libmariadb",           "libodbc",       "libfbclient", "libcurl",  "libssl",
                                     "libcrypto",            "libzip",        "libqpr2q7p_remote_tm.so",
                                     "libomniORB4"};

}  // namespace

// The console loads only what it uses: a run that asks for no window, database or download
// leaves those libraries on disk, whatever display the environment names.
TEST_F(ConverterProgram, ConsoleLoadsNoWindowDatabaseOrNetworkLibrary) {
  std::filesystem::copy_file(Sample, Dir / "a.qpr");
  const std::pair<const char*, const char*> Runs[] = {
      {"", "--version"},
      {"", "a.qpr"},
      {"QT_QPA_PLATFORM=offscreen", "a.qpr"},
      {"DISPLAY=@NODISPLAY@ QT_QPA_PLATFORM=offscreen", "a.qpr"},
  };
  for (const auto& [Environment, Arguments] : Runs) {
    SCOPED_TRACE(std::string(Environment) + " " + Arguments);
    std::filesystem::remove(Dir / "a.qpr.q7p");
    const TRun Run = RunProgram(Dir, LoaderTrace(Dir) + " " + Environment, Arguments);
    EXPECT_EQ(Run.Status, ceDone) << Run.Out << Run.Err;
    const std::string Loaded = LoadedObjects(Dir);
    ASSERT_NE(Loaded.find("libstdc++"), std::string::npos) << "no loader trace";
    for (const char* Library : LazyLibraries) EXPECT_EQ(Loaded.find(Library), std::string::npos) << Library;
  }
}

// Without its window module beside it (the program copied alone) the program says why no window
// opens and converts on the console.
TEST_F(ConverterProgram, MissingWindowModuleFallsBackToTheConsole) {
  std::filesystem::copy_file(Sample, Dir / "a.qpr");
  std::filesystem::create_directories(Dir / "bin");
  std::filesystem::copy_file(Program, Dir / "bin" / "qpr2q7p");
  // The module's own folder is not searched: only the program's folder and the system's (nor a
  // library path a checked build's run names it in).
  const TRun Run = RunProgram(Dir, "-u LD_LIBRARY_PATH DISPLAY=@NODISPLAY@", "a.qpr", "", false, Dir / "bin" / "qpr2q7p");
  EXPECT_EQ(Run.Status, ceDone) << Run.Out << Run.Err;
  EXPECT_NE(Run.Err.find("The window cannot open (the window module cannot be loaded: libqpr2q7p_window.so: "
                         "cannot open shared object file"),
            std::string::npos)
      << Run.Err;
  EXPECT_TRUE(std::filesystem::exists(Dir / "a.qpr.q7p"));
}

namespace {

// The program with its window module in Folder (linked where the file system allows, else
// copied): its debug log beside it is that run's alone.
std::filesystem::path WindowProgramCopy(const std::filesystem::path& Folder) {
  namespace fs = std::filesystem;
  fs::create_directories(Folder);
  for (const fs::path& File : {Program, Program.parent_path() / "libqpr2q7p_window.so"}) {
    std::error_code Ec;
    fs::create_hard_link(File, Folder / File.filename(), Ec);
    if (Ec) fs::copy_file(File, Folder / File.filename(), fs::copy_options::overwrite_existing);
  }
  return Folder / Program.filename();
}

}  // namespace

// With a display the window module is loaded, the window opens, converts the project and saves
// a picture of itself (the program's own screenshot switch), under a virtual X server.
TEST_F(ConverterProgram, WindowOpensFromItsModule) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  const std::filesystem::path Run = WindowProgramCopy(Dir / "bin");
  std::filesystem::copy_file(Sample, Dir / "a.qpr");
  const std::filesystem::path Picture = Dir / "window.png";
  // An empty home and no runtime folder, as on a fresh machine: the window makes nothing in the
  // home folder, and Qt's notes (the runtime folder it takes instead) go to the debug log.
  const std::filesystem::path Home = Dir / "home";
  std::filesystem::create_directories(Home);
  const test::TXvfbServer Server;
  ASSERT_FALSE(Server.Display().empty()) << Server.Error();
  // Only that display is named to the program, and no authority file the environment names.
  const std::string Command =
      "cd " + Quoted(Dir.string()) +
      " && timeout 120 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u IBUS_ADDRESS"
      " -u XAUTHORITY HOME=" +
      Quoted(Home.string()) + " DISPLAY=" + Server.Display() + " " + LoaderTrace(Dir) +
      " QPR2Q7P_SCREENSHOT=" + Quoted(Picture.string()) + " " + Quoted(Run.string()) + " a.qpr >out.txt 2>err.txt </dev/null";
  const int Wait = std::system(("sh -c " + Quoted(Command)).c_str());
  const std::string Err = test::ReadBytes(Dir / "err.txt");
  // Why a window did not open is in the debug log (Qt's own notes) and the server's log.
  const std::string Logs = "\n-- debug log:\n" + test::ReadBytes(Dir / "bin" / "qpr2q7p_debug.log") +
                           "\n-- Xvfb on " + Server.Display() + ":\n" + Server.Log();
  EXPECT_TRUE(WIFEXITED(Wait) && WEXITSTATUS(Wait) == ceDone) << Wait << Err << Logs;
  EXPECT_EQ(Err.find("The window cannot open"), std::string::npos) << Err << Logs;
  EXPECT_TRUE(EveryLineBeginsWithOneOf(Err, {"a.qpr: "})) << Err << Logs;
  EXPECT_TRUE(std::filesystem::is_empty(Home)) << "made in the home folder: "
                                                << std::filesystem::recursive_directory_iterator(Home)->path();
  EXPECT_TRUE(std::filesystem::exists(Dir / "a.qpr.q7p"));
  // A PNG the size of a window.
  const std::string Png = test::ReadBytes(Picture);
  ASSERT_GT(Png.size(), 24u);
  EXPECT_EQ(Png.substr(1, 3), "PNG");
  const std::string Loaded = LoadedObjects(Dir);
  for (const char* Library : {"libqpr2q7p_window.so", "libQt6Widgets"})
    EXPECT_NE(Loaded.find(Library), std::string::npos) << Library;
  // The window converts on the engine the program started: the same file as the console writes,
  // but for the log line with the time and the path.
  std::filesystem::create_directories(Dir / "console");
  std::filesystem::copy_file(Sample, Dir / "console" / "a.qpr");
  ASSERT_EQ(RunProgram(Dir / "console", "", "a.qpr").Status, ceDone);
  const auto WithoutLog = [](const std::filesystem::path& File) {
    std::string Text = test::ReadBytes(File), Kept;
    for (size_t At = 0, End; At < Text.size(); At = End) {
      End = std::min(Text.find('\n', At), Text.size() - 1) + 1;
      if (Text.find("infotype=\"log\"", At) >= End) Kept += Text.substr(At, End - At);
    }
    return Kept;
  };
  const std::string Window = WithoutLog(Dir / "a.qpr.q7p");
  EXPECT_NE(Window.find("<targets>"), std::string::npos);
  EXPECT_EQ(Window, WithoutLog(Dir / "console" / "a.qpr.q7p"));
}

// Two conversions of one project at once, the second in a PID namespace of its own (a container,
// or another machine on a shared folder, whose process ids say nothing here), round after round:
// each keeps its temporary file while it writes (its lock says it runs, whatever its process id),
// neither takes the other's for a stopped conversion's, neither fails for the other, and the new
// project is whole after every round with no temporary file left.
TEST_F(ConverterProgram, TwoConversionsOfOneProjectAtOnce) {
  if (!test::CanMakePidNamespace()) GTEST_SKIP() << "no PID namespace may be made here (it needs root or a user namespace)";
  const std::filesystem::path Run = ReachableCopy(Dir / "bin", "");
  test::WriteBytes(Dir / "big.qpr", test::ManyRowsProject());
  const TRun Alone = RunProgram(Dir, "", "big.qpr", "", false, Run);
  ASSERT_EQ(Alone.Status, 0) << Alone.Err;
  // The new project as written alone, but for the time of its log entry.
  const auto Undated = [](const std::string& Text) {
    return std::regex_replace(Text, std::regex("datetime=\"[^\"]*\""), "datetime=\"\"");
  };
  const std::string Whole = Undated(test::ReadBytes(Dir / "big.qpr.q7p"));
  TConsoleEnvironment Environment;
  // A conversion as a process of its own (OwnNamespace: the first of a PID namespace of its own),
  // its output in Name.out and Name.err; the process to wait for, whose status is the conversion's.
  auto Start = [&](const std::string& Name, bool OwnNamespace) {
    const std::string Out = (Dir / (Name + ".out")).string(), Err = (Dir / (Name + ".err")).string();
    return test::StartChild(
        [&] {
          RedirectChild("/dev/null", Out, Err, Dir);
          char* const Arguments[] = {const_cast<char*>(Run.c_str()), const_cast<char*>("big.qpr"), nullptr};
          ::execve(Run.c_str(), Arguments, Environment.Pointers.data());
          ::_exit(98);
        },
        OwnNamespace);
  };
  for (int Round = 0; Round < 10; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    std::filesystem::remove(Dir / "big.qpr.q7p");
    const pid_t Here = Start("here", false), There = Start("there", true);
    int HereStatus = 0, ThereStatus = 0;
    EXPECT_TRUE(test::WaitForChild(Here, HereStatus, "the conversion here to end"));
    EXPECT_TRUE(test::WaitForChild(There, ThereStatus, "the conversion in its own namespace to end"));
    ASSERT_TRUE(WIFEXITED(HereStatus) && WIFEXITED(ThereStatus));
    std::set<int> Statuses{WEXITSTATUS(HereStatus), WEXITSTATUS(ThereStatus)};
    // Each converts it, or finds the other's written already and keeps it.
    EXPECT_TRUE(Statuses.count(0)) << "neither converted the project";
    Statuses.erase(0);
    Statuses.erase(ceDeclined);
    EXPECT_TRUE(Statuses.empty()) << test::ReadBytes(Dir / "here.err") << test::ReadBytes(Dir / "there.err");
    for (const char* Name : {"here.err", "there.err"}) {
      const std::string Err = test::ReadBytes(Dir / Name);
      EXPECT_EQ(Err.find("Cannot create file"), std::string::npos) << Name << ": " << Err;
      EXPECT_EQ(Err.find("a temporary file that a conversion stopped before its end"), std::string::npos) << Name << ": " << Err;
    }
    const std::string Written = Undated(test::ReadBytes(Dir / "big.qpr.q7p"));
    EXPECT_TRUE(Written == Whole) << "the new project is not whole: " << Written.size() << " bytes, not " << Whole.size();
    EXPECT_FALSE(HasTemporaryFile(Dir));
  }
}
