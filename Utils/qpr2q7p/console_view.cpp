#include "Utils/qpr2q7p/console_view.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "CommonLib/QlCore/converter_strings.h"
#include "core/debug_log.h"
#include "core/format.h"
#include "core/task_ui.h"

namespace ql {

namespace {

void PutLine(std::FILE* File, WideStringView Text) {
  const std::string Line = ConsoleText(Text) + "\n";
  std::fwrite(Line.data(), 1, Line.size(), File);
}

// Questions on the terminal show their text as the console does.
class TConsoleTaskUI : public THeadlessTaskUI {
 public:
  bool Confirm(WideStringView Question, bool SafeAnswer) override {
    return THeadlessTaskUI::Confirm(Utf8ToWide(ConsoleText(Question)), SafeAnswer);
  }
};

// Installs the console's question box for the life of the scope.
class TConsoleTaskUIScope {
 public:
  TConsoleTaskUIScope() { SetTaskUI(&FUI); }
  ~TConsoleTaskUIScope() { SetTaskUI(nullptr); }
  TConsoleTaskUIScope(const TConsoleTaskUIScope&) = delete;
  TConsoleTaskUIScope& operator=(const TConsoleTaskUIScope&) = delete;

 private:
  TConsoleTaskUI FUI;
};

bool IsOption(const WideString& Argument) { return Argument.size() > 1 && Argument[0] == u'-'; }

}  // namespace

std::string ConsoleText(WideStringView Text) {
  WideString Shown;
  Shown.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t C = Text[I];
    if (C == u'\r') {
      if (I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
      Shown += u'\n';
    } else if (C == u'\n' || C == u'\t') {
      Shown += C;
    } else if (C < 0x20 || (C >= 0x7F && C <= 0x9F)) {
      char Escape[8];
      std::snprintf(Escape, sizeof Escape, "\\x%02X", unsigned(C));
      for (const char* P = Escape; *P; ++P) Shown += char16_t(*P);
    } else {
      Shown += C;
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

void TConsoleConverterView::ShowProgress(int Percent) {
  if (!ShowsProgress) return;
  if (Percent < 0) return EndProgress();
  if (Percent > 100) Percent = 100;
  if (Percent == FShownPercent) return;
  std::fflush(FOut);
  FShownPercent = Percent;
  std::fprintf(FErr, "\r%s %d%%", ConsoleText(res::SReadingProject).c_str(), Percent);
  std::fflush(FErr);
}

void TConsoleConverterView::AppendLogLine(const WideString& Line) {
  EndProgress();
  PutLine(FOut, Line);
}

void TConsoleConverterView::AppendErrorLine(const WideString& Line) {
  EndProgress();
  std::fflush(FOut);
  PutLine(FErr, Line);
  std::fflush(FErr);
}

void TConsoleConverterView::AddTargetRow(const TTargetInfo& Info) {
  EndProgress();
  PutLine(FOut, u"#\t" + Info.OldKind + u"\t" + Info.NewKind + u"\t" + IntToWide(Info.Rows));
}

void TConsoleConverterView::ProcessMessages() { std::fflush(FOut); }

void TConsoleConverterView::ShowError(const WideString& Message) {
  EndProgress();
  std::fflush(FOut);
  PutLine(FErr, Message);
  std::fflush(FErr);
}

void TConsoleConverterView::OpenUrl(const WideString& Url) { PutLine(FOut, Url); }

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
  TConsoleTaskUIScope TaskUI;
  TConsoleConverterView View(Out, Err);
  TConverterController Controller(View);
  int Status = ceDone;
  for (const WideString& Project : CommandLine.Projects) {
    int Result = ceDone;
    if (!IsExistingFile(Project)) {
      std::fflush(Out);
      std::error_code Error;
      const bool Folder = std::filesystem::is_directory(std::filesystem::path(WideToUtf8(Project)), Error);
      PutLine(Err, Format(Folder ? res::SProjectIsFolder : res::SConsoleNoFile, {Project}));
      std::fflush(Err);
      Result = ceNoProject;
    } else {
      switch (Controller.ConvertCommandLine({Project})) {
        case TConverterController::crFailed: Result = ceFailed; break;
        case TConverterController::crDeclined: Result = ceDeclined; break;
        default: break;
      }
    }
    if (Status == ceDone) Status = Result;
  }
  std::fflush(Out);
  return Status;
}

}  // namespace ql
