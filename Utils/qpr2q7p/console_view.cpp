#include "Utils/qpr2q7p/console_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "CommonLib/QlCore/converter_strings.h"
#include "Utils/qpr2q7p/escaped_text.h"
#include "Utils/qpr2q7p/project_file.h"
#include "Utils/qpr2q7p/qpr_project.h"
#include "core/file_name_bytes.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/pending_files.h"
#include "core/task_ui.h"

namespace ql {

namespace {

void PutLine(std::FILE* File, WideStringView Text) {
  const std::string Line = ConsoleText(Text) + "\n";
  std::fwrite(Line.data(), 1, Line.size(), File);
}

// What a name shows escaped: control characters, and the bytes of a file name that are not UTF-8.
bool IsEscapedInNames(char16_t C) { return IsControlCharacter(C) || IsEscapedNameByte(C); }

// Questions on the terminal, answered there or, without one, with the safe answer and the
// reason; their lines begin with the project like the view's other error lines.
class TConsoleTaskUI : public THeadlessTaskUI {
 public:
  explicit TConsoleTaskUI(TConsoleConverterView& View) : FView(View) {}

  bool Confirm(WideStringView Question, bool SafeAnswer) override {
    const WideString Safe = SafeAnswer ? u"Yes" : u"No";
    if (!::isatty(STDIN_FILENO)) {
      FView.LastAnswer = TConsoleConverterView::aNoTerminal;
      FView.ErrorLines(WideString(Question) + u" -> " + Safe + u" (no terminal to ask)");
      return SafeAnswer;
    }
    // With the standard error sent elsewhere ("2>errors.log") the question goes to the terminal
    // the answer is typed on, where the user waits for it; without one the safe answer is taken.
    std::FILE* Asked = stderr;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> Terminal(nullptr, std::fclose);
    if (!::isatty(STDERR_FILENO)) {
      const char* Name = ::ttyname(STDIN_FILENO);
      int Fd = Name ? ::open(Name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
      if (Fd < 0) Fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (Fd >= 0) Terminal.reset(::fdopen(Fd, "w"));
      if (!Terminal) {
        if (Fd >= 0) ::close(Fd);
        FView.LastAnswer = TConsoleConverterView::aNoTerminal;
        FView.ErrorLines(WideString(Question) + u" -> " + Safe + u" (no terminal to ask)");
        return SafeAnswer;
      }
      Asked = Terminal.get();
    }
    FView.LastAnswer = TConsoleConverterView::aAnswered;
    for (;;) {
      FView.ErrorPrompt(WideString(Question) + u" [y/n] ", Asked);
      char Line[64];
      if (!std::fgets(Line, sizeof Line, stdin)) {
        // Ctrl-D: the prompt's line ends here, and the safe answer is taken.
        std::fputs("\n", Asked);
        std::fflush(Asked);
        FView.LastAnswer = TConsoleConverterView::aEndOfInput;
        return SafeAnswer;
      }
      const char C = Line[0];
      if (C == 'y' || C == 'Y') return true;
      if (C == 'n' || C == 'N') return false;
    }
  }

 private:
  TConsoleConverterView& FView;
};

// Installs the console's question box for the life of the scope.
class TConsoleTaskUIScope {
 public:
  explicit TConsoleTaskUIScope(TConsoleConverterView& View) : FUI(View) { SetTaskUI(&FUI); }
  ~TConsoleTaskUIScope() { SetTaskUI(nullptr); }
  TConsoleTaskUIScope(const TConsoleTaskUIScope&) = delete;
  TConsoleTaskUIScope& operator=(const TConsoleTaskUIScope&) = delete;

 private:
  TConsoleTaskUI FUI;
};

bool IsOption(const WideString& Argument) { return Argument.size() > 1 && Argument[0] == u'-'; }

// The status of several projects tells the worst outcome among them, whatever their order: a
// failure, then a name that led to no project, then a file written with losses, then one kept.
int MostSerious(int A, int B) {
  const auto Rank = [](int Status) {
    switch (Status) {
      case ceFailed: return 4;
      case ceNoProject: return 3;
      case ceIncomplete: return 2;
      case ceDeclined: return 1;
      default: return 0;
    }
  };
  return Rank(B) > Rank(A) ? B : A;
}

}  // namespace

std::string ConsoleText(WideStringView Text) {
  WideString Shown;
  Shown.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C == u'\r') {
      if (I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
      Shown += u'\n';
    } else if (C == u'\n' || C == u'\t' || !IsControlCharacter(C)) {
      Shown += C;
    } else {
      AppendCharacterEscape(Shown, C);
    }
  }
  return WideToUtf8(Shown);
}

TConsoleConverterView::TConsoleConverterView(std::FILE* Out, std::FILE* Err)
    : ShowsProgress(::isatty(::fileno(Err)) == 1), FOut(Out), FErr(Err) {}

void TConsoleConverterView::EndProgress() {
  if (FShownPercent < 0) return;
  FShownPercent = -1;
  std::fputs("\r\x1b[K", FErr);
  std::fflush(FErr);
}

void TConsoleConverterView::PutOut(const std::string& Text, bool Flush) {
  if (FOutClosed) return;
  errno = 0;
  if (!Text.empty()) std::fwrite(Text.data(), 1, Text.size(), FOut);
  if (Flush) std::fflush(FOut);
  const int Error = errno;
  if (!std::ferror(FOut)) return;
  FOutClosed = true;
  // A reader gone ("| head") is said as such; any other failure (a full disk, "> /dev/full") by
  // the system's own words.
  const WideString Message = Error == EPIPE || Error == 0
                                 ? WideString(res::SStandardOutputClosed)
                                 : Format(res::SStandardOutputFailed, {Utf8ToWide(SystemErrorText(Error))});
  ErrorLines(Message);
  if (DebugLogRunning()) DebugLog(WideToUtf8(Message), 1);
}

void TConsoleConverterView::ShowProgress(int Percent) {
  if (!ShowsProgress) return;
  if (Percent < 0) return EndProgress();
  if (Percent > 100) Percent = 100;
  if (Percent == FShownPercent) return;
  PutOut({}, true);
  FShownPercent = Percent;
  std::fprintf(FErr, "\r%s %d%%", ConsoleText(res::SReadingProject).c_str(), Percent);
  std::fflush(FErr);
}

void TConsoleConverterView::SetProject(const WideString& Named, const WideString& FullName) {
  // An empty name is shown as the empty argument it was.
  FPrefix = (Named.empty() ? WideString(u"\"\"") : EscapeControlCharacters(Named)) + u": ";
  FShownNames.clear();
  // The longer name first: the name as given is often a part of the full one.
  for (const WideString& Name : {FullName, Named}) {
    if (!std::any_of(Name.begin(), Name.end(), IsEscapedInNames)) continue;
    FShownNames.emplace_back(Name, EscapeControlCharacters(Name));
    // The engine's messages name the file by its bytes read as UTF-8 (U+FFFD for a byte that is
    // not): shown as the name is.
    if (std::any_of(Name.begin(), Name.end(), IsEscapedNameByte))
      FShownNames.emplace_back(Utf8ToWide(FileNameBytes(Name)), EscapeControlCharacters(Name));
  }
  std::sort(FShownNames.begin(), FShownNames.end(),
            [](const auto& A, const auto& B) { return A.first.size() > B.first.size(); });
}

std::string TConsoleConverterView::Shown(WideStringView Text) const {
  WideString Line(Text);
  for (const auto& [Raw, Escaped] : FShownNames)
    for (size_t At = Line.find(Raw); At != WideString::npos; At = Line.find(Raw, At + Escaped.size()))
      Line.replace(At, Raw.size(), Escaped);
  return ConsoleText(Line);
}

void TConsoleConverterView::AppendLogLine(const WideString& Line) {
  EndProgress();
  PutOut(Shown(Line) + "\n");
}

void TConsoleConverterView::ErrorLines(WideStringView Text) {
  EndProgress();
  PutOut({}, true);
  const std::string Prefix = WideToUtf8(FPrefix);
  const std::string Lines = Shown(Text);
  for (size_t At = 0; At <= Lines.size();) {
    const size_t End = std::min(Lines.find('\n', At), Lines.size());
    // Every line names the project, so that the lines of several stay apart ("grep a.qpr:");
    // the empty lines that part a message's paragraphs in a message box are left out.
    if (End > At) {
      const std::string Line = Prefix + Lines.substr(At, End - At) + "\n";
      std::fwrite(Line.data(), 1, Line.size(), FErr);
    }
    At = End + 1;
  }
  std::fflush(FErr);
}

void TConsoleConverterView::ErrorPrompt(WideStringView Question, std::FILE* To) {
  if (!To) To = FErr;
  EndProgress();
  PutOut({}, true);
  const std::string Prefix = WideToUtf8(FPrefix);
  std::string Text = Shown(Question);
  for (size_t At = Text.find('\n'); At != std::string::npos; At = Text.find('\n', At + 1 + Prefix.size()))
    Text.insert(At + 1, Prefix);
  Text.insert(0, Prefix);
  std::fwrite(Text.data(), 1, Text.size(), To);
  std::fflush(To);
}

void TConsoleConverterView::AppendErrorLine(const WideString& Line) { ErrorLines(Line); }

void TConsoleConverterView::LogDeclined(const WideString&, const WideString& NewFileName) {
  ErrorLines(Format(LastAnswer == aNoTerminal ? res::SOverwriteHowTo : res::SNotOverwritten, {NewFileName}));
}

void TConsoleConverterView::AddTargetRow(const TTargetInfo& Info) {
  EndProgress();
  if (FLineKinds.empty() || Info.OldKind != FLineOldKind || Info.NewKind != FLineNewKind) {
    FLineOldKind = Info.OldKind;
    FLineNewKind = Info.NewKind;
    // Ends in a tab: the count after it joins no line break of the kinds.
    FLineKinds = ConsoleText(u"#\t" + Info.OldKind + u"\t" + Info.NewKind + u"\t");
  }
  // One write for the line, which is written for every target: the count goes after the kinds
  // in their own string and is taken off again.
  char Count[16];
  char* End = std::to_chars(Count, Count + sizeof Count - 1, Info.Rows).ptr;
  *End++ = '\n';
  const size_t KindsSize = FLineKinds.size();
  FLineKinds.append(Count, End);
  PutOut(FLineKinds);
  FLineKinds.resize(KindsSize);
}

void TConsoleConverterView::ProcessMessages() { PutOut({}, true); }

void TConsoleConverterView::ShowError(const WideString& Message) { ErrorLines(Message); }

void TConsoleConverterView::OpenUrl(const WideString& Url) { PutOut(ConsoleText(Url) + "\n", true); }

TCommandLine ParseCommandLine(const std::vector<WideString>& Arguments) {
  TCommandLine Result;
  bool OptionsEnded = false;
  for (const WideString& Argument : Arguments) {
    if (OptionsEnded || !IsOption(Argument)) {
      Result.Projects.push_back(Argument);
    } else if (Argument == u"--") {
      OptionsEnded = true;
    } else if (Argument == u"-h" || Argument == u"--help") {
      Result.Kind = TCommandLine::ckHelp;
    } else if (Argument == u"--version") {
      if (Result.Kind != TCommandLine::ckHelp) Result.Kind = TCommandLine::ckVersion;
    } else if (Result.BadOption.empty()) {
      Result.BadOption = Argument;
    }
  }
  if (Result.Kind == TCommandLine::ckConvert && !Result.BadOption.empty()) Result.Kind = TCommandLine::ckBadOption;
  return Result;
}

int AnswerCommandLine(const TCommandLine& CommandLine, std::FILE* Out, std::FILE* Err) {
  switch (CommandLine.Kind) {
    case TCommandLine::ckHelp:
      PutLine(Out, res::SConsoleUsage);
      return ceDone;
    case TCommandLine::ckVersion:
      PutLine(Out, Format(res::SConsoleVersion, {ProgramVersion()}));
      return ceDone;
    case TCommandLine::ckBadOption:
      PutLine(Err, Format(res::SConsoleUnknownOption, {CommandLine.BadOption}));
      return ceNoProject;
    case TCommandLine::ckConvert:
      break;
  }
  if (CommandLine.Projects.empty()) {
    PutLine(Err, res::SConsoleUsage);
    return ceNoProject;
  }
  return ceDone;
}

int RunConsoleConverter(const std::vector<WideString>& Arguments, std::FILE* Out, std::FILE* Err) {
  const TCommandLine CommandLine = ParseCommandLine(Arguments);
  if (CommandLine.Kind != TCommandLine::ckConvert || CommandLine.Projects.empty()) {
    const int Status = AnswerCommandLine(CommandLine, Out, Err);
    std::fflush(Out);
    return Status;
  }
  TConsoleConverterView View(Out, Err);
  TConsoleTaskUIScope TaskUI(View);
  TConverterController Controller(View);
  int Status = ceDone;
  // Each file converted, by where it really is, with the name it was converted as.
  std::map<std::filesystem::path, WideString> Converted;
  for (const WideString& Project : CommandLine.Projects) {
    View.SetProject(Project, Project);
    if (Project.empty()) {
      View.ErrorLines(res::SConsoleEmptyName);
      Status = MostSerious(Status, ceNoProject);
      continue;
    }
    const std::filesystem::path Path(FileNameBytes(Project));
    std::error_code Error;
    // A file named twice (a.qpr ./a.qpr, or a link and the file it leads to) is converted once,
    // as the name given first: a second name is told why it made no file of its own.
    std::filesystem::path Same = std::filesystem::weakly_canonical(Path, Error);
    if (Error || !IsExistingFile(Project)) Same.clear();
    if (const auto First = Converted.find(Same); !Same.empty() && First != Converted.end()) {
      View.ErrorLines(Format(res::SSameProjectAgain,
                             {EscapeControlCharacters(First->second),
                              EscapeControlCharacters(NewProjectFileName(FullProjectFileName(First->second)))}));
      continue;
    }
    int Result = ceDone;
    // A name that leads to nothing to read (no file, a folder, an empty file, one this user may not
    // read) is not converted: nothing is read from it.
    // The full name too: the file is read by it, and it may pass the system's limit where the name
    // given does not.
    WideString Unreadable = NoProjectFileReason(Project, FullProjectFileName(Project));
    if (Unreadable.empty()) Unreadable = UnreadableProjectReason(Project);
    if (!Unreadable.empty()) {
      View.ErrorLines(Unreadable);
      if (DebugLogRunning()) DebugLog(ConsoleText(EscapeControlCharacters(Project)) + ": not converted", 1);
      Result = ceNoProject;
    } else {
      // Only a name that is converted claims its file: one refused (/dev/stdin) leaves it to the next.
      if (!Same.empty()) Converted.emplace(Same, Project);
      View.SetProject(Project, FullProjectFileName(Project));
      // A signal that ends the program says what it left unwritten, on a line of the project.
      const WideString Unwritten = Format(res::SWasNotWritten, {NewProjectTarget(FullProjectFileName(Project))});
      const int Undone = RegisterPendingWork(View.LinePrefix() + ConsoleText(res::SStoppedBy),
                                             ": " + View.ShownText(Unwritten) + "\n");
      const TConverterController::TResult Outcome = Controller.ConvertCommandLine({Project});
      UnregisterPendingFile(Undone);
      switch (Outcome) {
        case TConverterController::crFailed: Result = ceFailed; break;
        case TConverterController::crDeclined: Result = ceDeclined; break;
        case TConverterController::crIncomplete: Result = ceIncomplete; break;
        default: break;
      }
    }
    Status = MostSerious(Status, Result);
  }
  View.ProcessMessages();
  return Status;
}

}  // namespace ql
