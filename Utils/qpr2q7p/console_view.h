// The converter without a display: the window's logic with its log lines and list rows on the
// standard output, its questions on the terminal (or answered safely) and its errors and warnings on
// the standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Utils/qpr2q7p/converter_controller.h"

namespace ql {

class TConsoleConverterView : public IConverterView {
 public:
  // Progress is shown only when Err is a terminal (ShowsProgress).
  explicit TConsoleConverterView(std::FILE* Out = stdout, std::FILE* Err = stderr);

  void ClearResults() override {}
  void SetConvertEnabled(bool) override {}
  // The line as the log memo shows it.
  void AppendLogLine(const WideString& Line) override;
  // "#", old kind, new kind and rows, separated by TAB.
  void AddTargetRow(const TTargetInfo& Info) override;
  void ProcessMessages() override;
  void ShowError(const WideString& Message) override;
  bool AskProjectFile(WideString&) override { return false; }
  void OpenUrl(const WideString& Url) override;
  // On the standard error.
  void AppendErrorLine(const WideString& Line) override;
  // The loading's percent on one line of the terminal, rewritten in place and erased at the end.
  void ShowProgress(int Percent) override;
  // The loading prints the upgrade's error as an error line: not said twice.
  void ShowUpgradeError(const WideString&) override {}
  // The file was not overwritten, and how to go on.
  void LogDeclined(const WideString& FileName, const WideString& NewFileName) override;

  // The project the following lines are about, as the user named it: every line on the standard
  // error begins with it, and its full names (which may hold a line feed or a tab) are shown
  // escaped wherever a line holds them.
  void SetProject(const WideString& Named, const WideString& FullName);
  // Lines on the standard error, each beginning with the project.
  void ErrorLines(WideStringView Text);
  // The beginning of those lines ("a.qpr: "), and Text as they show it (names escaped).
  std::string LinePrefix() const { return WideToUtf8(FPrefix); }
  std::string ShownText(WideStringView Text) const { return Shown(Text); }
  // A question on the standard error (or To), its last line left open for the answer.
  void ErrorPrompt(WideStringView Question, std::FILE* To = nullptr);
  // How the last overwrite question was answered without a user.
  enum TAnswer : uint8_t { aAnswered, aNoTerminal, aEndOfInput };
  TAnswer LastAnswer = aAnswered;

  bool ShowsProgress = false;
  // The standard output refused a write (a reader that closed it, "| head"): the log is left out
  // from then on, said once on the standard error, and the conversions go on.
  bool OutputClosed() const { return FOutClosed; }

 private:
  // Erases the progress line before other output.
  void EndProgress();
  // Writes Text to the standard output unless it is closed; with Flush, flushes it too.
  void PutOut(const std::string& Text, bool Flush = false);
  // Text as the terminal shows it, the project's names escaped.
  std::string Shown(WideStringView Text) const;

  std::FILE* FOut;
  std::FILE* FErr;
  bool FOutClosed = false;
  int FShownPercent = -1;
  WideString FPrefix;
  std::vector<std::pair<WideString, WideString>> FShownNames;  // raw name, as shown
  // The last target line's kinds and its text before the row count: the targets of a project
  // mostly are of one kind after another.
  WideString FLineOldKind;
  WideString FLineNewKind;
  std::string FLineKinds;
};

// Exit statuses of the program (the usage text documents them).
inline constexpr int ceDone = 0;       // every project converted; also --help and --version
inline constexpr int ceFailed = 1;     // a conversion raised
inline constexpr int ceNoProject = 2;  // no argument, an unknown option, or a name that leads to no readable file
inline constexpr int ceDeclined = 3;   // the new file exists and the overwrite question was answered No
inline constexpr int ceIncomplete = 4; // written, but old translations were left behind (their lines say which)

// What the command line asks for.
struct TCommandLine {
  enum TKind : uint8_t { ckConvert, ckHelp, ckVersion, ckBadOption };
  TKind Kind = ckConvert;
  std::vector<WideString> Projects;
  WideString BadOption;
};
// "-h"/"--help" and "--version" anywhere before "--" win; any other argument beginning with "-"
// (but "-" itself) is an unknown option; after "--" every argument is a project.
TCommandLine ParseCommandLine(const std::vector<WideString>& Arguments);
// Prints the help, the version or the unknown option's message; the exit status.
int AnswerCommandLine(const TCommandLine& CommandLine, std::FILE* Out = stdout, std::FILE* Err = stderr);

// Converts each project the arguments name, in turn, as the window does at start-up; with several
// the status is the most serious outcome among them (1, then 2, 4, 3, else 0).
int RunConsoleConverter(const std::vector<WideString>& Arguments, std::FILE* Out = stdout, std::FILE* Err = stderr);

// Text as a terminal may show it (UTF-8): a CR, alone or before LF, becomes a line break; LF and
// TAB stay; other control characters come out escaped ("\x1B"), never raw.
std::string ConsoleText(WideStringView Text);

}  // namespace ql
