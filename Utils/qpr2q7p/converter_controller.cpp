#include "Utils/qpr2q7p/converter_controller.h"

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "CommonLib/QlCore/converter_strings.h"
#include "Utils/qpr2q7p/escaped_text.h"
#include "Utils/qpr2q7p/project_file.h"
#include "core/file_name_bytes.h"
#include "core/debug_log.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/task_ui.h"
#include "document/upgrade.h"

namespace ql {

namespace {

void RunProject(const WideString& FileName, const WideString& NewFileName, const TQPRProject::TLogEvent& OnLog,
                const TQPRProject::TTargetEvent& OnTarget, const TQPRProject::TProgressEvent& OnProgress,
                const std::filesystem::path& ThroughLinkOnlyTo) {
  TQPRProject Project(FileName);
  Project.ThroughLinkOnlyTo = ThroughLinkOnlyTo;
  Project.OnLog = OnLog;
  Project.OnTarget = OnTarget;
  Project.OnProgress = OnProgress;
  Project.Save(NewFileName);
}

// The heap keeps what a large project freed; the idle window gives it back to the system.
void ReleaseFreedMemory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

WideString FullProjectFileName(const WideString& FileName) {
  std::error_code Error;
  const std::filesystem::path Full = std::filesystem::absolute(std::filesystem::path(FileNameBytes(FileName)), Error);
  return Error ? FileName : FileNameToWide(Full.lexically_normal().string());
}

bool IsExistingFile(const WideString& FileName) {
  if (FileName.empty()) return false;
  std::error_code Error;
  return std::filesystem::is_regular_file(std::filesystem::path(FileNameBytes(FileName)), Error);
}

WideString LinkTarget(const WideString& FileName) {
  std::error_code Error;
  const std::filesystem::path Path(FileNameBytes(FileName));
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(Path, Error))) return {};
  // Where a chain of links ends; a link to nothing names what it points to.
  if (std::filesystem::exists(Path, Error)) {
    const std::filesystem::path Target = std::filesystem::canonical(Path, Error);
    if (!Error) return FileNameToWide(Target.string());
  }
  const std::filesystem::path Next = std::filesystem::read_symlink(Path, Error);
  return Error ? WideString() : FileNameToWide((Path.parent_path() / Next).lexically_normal().string());
}

bool IsProjectItself(const WideString& FileName, const WideString& NewFileName) {
  // Two hard links are two names: the writer replaces the new one, and the project keeps its own.
  const std::filesystem::path Project(FileNameBytes(FileName)), New(FileNameBytes(NewFileName));
  std::error_code Error;
  const bool Linked = std::filesystem::is_symlink(std::filesystem::symlink_status(Project, Error)) ||
                      std::filesystem::is_symlink(std::filesystem::symlink_status(New, Error));
  return Linked && std::filesystem::equivalent(Project, New, Error) && !Error;
}

bool IsExistingOutput(const WideString& FileName) {
  if (FileName.empty()) return false;
  std::error_code Error;
  const std::filesystem::path Path(FileNameBytes(FileName));
  // A link to a folder is a link, and the new project would replace it.
  const std::filesystem::file_status Status = std::filesystem::symlink_status(Path, Error);
  return std::filesystem::exists(Status) && !std::filesystem::is_directory(Status);
}

TConverterController::TConverterController(IConverterView& View) : TickCount(SteadyMilliseconds), FView(View) {
  Runner = [this](const WideString& FileName, const WideString& NewFileName, const TQPRProject::TLogEvent& OnLog,
                  const TQPRProject::TTargetEvent& OnTarget) {
    RunProject(FileName, NewFileName, OnLog, OnTarget, [this](int Percent) { FView.ShowProgress(Percent); },
               FAgreedLinkedFile);
  };
}

bool TConverterController::ConfirmOverwrite(const WideString& NewFileName) {
  // The writer follows a link only to the file named here: one planted while the question waits
  // (or the conversion runs) is replaced itself.
  FAgreedLinkedFile.clear();
  if (!IsExistingOutput(NewFileName)) return true;
  // A front end without a user answers No: nothing is overwritten unasked. A link to a file is
  // written through, any other link is replaced itself (as the writer does): the question names
  // where the link leads and says which.
  const WideString Target = LinkTarget(NewFileName);
  if (Target.empty()) return TaskUI().Confirm(Format(res::SOverwriteQuestion, {NewFileName}), false);
  const std::filesystem::path Linked = LinkedRegularFile(std::filesystem::path(FileNameBytes(NewFileName)));
  const bool Yes = TaskUI().Confirm(
      Format(Linked.empty() ? res::SOverwriteLinkReplacedQuestion : res::SOverwriteLinkQuestion, {NewFileName, Target}),
      false);
  if (Yes) FAgreedLinkedFile = Linked;
  return Yes;
}

TConverterController::TResult TConverterController::ConvertCommandLine(const std::vector<WideString>& Arguments) {
  if (Arguments.empty() || !IsExistingFile(Arguments[0])) return crNothing;
  const WideString FileName = FullProjectFileName(Arguments[0]);
  FLastFileName = FileName;
  return ConfirmAndConvert(FileName);
}

TConverterController::TResult TConverterController::ConfirmAndConvert(const WideString& FileName) {
  // A link between the two names would have Yes replace the project with its own conversion.
  const WideString NewFileName = NewProjectFileName(FileName);
  if (IsProjectItself(FileName, NewFileName)) return Failed(Format(res::SNewNameIsTheProject, {NewFileName, FileName}));
  if (!ConfirmOverwrite(NewFileName)) return Declined(FileName);
  return ConvertGuarded(FileName);
}

TConverterController::TResult TConverterController::Declined(const WideString& FileName) {
  const WideString NewFileName = NewProjectFileName(FileName);
  DebugLogError(Format(res::SNotOverwritten, {NewFileName}));
  FView.LogDeclined(FileName, NewFileName);
  return crDeclined;
}

TConverterController::TResult TConverterController::ConvertClick() {
  if (FConverting) return crNothing;
  WideString FileName;
  if (!FView.AskProjectFile(FileName)) return crNothing;
  FileName = FullProjectFileName(FileName);
  FLastFileName = FileName;
  return ConfirmAndConvert(FileName);
}

void TConverterController::HelpClick() { FView.OpenUrl(res::SHelpUrl); }

TConverterController::TResult TConverterController::ConvertGuarded(const WideString& FileName) {
  // The application's error handler: the message in a message box, the window goes on.
  WideString Message;
  FErrorsLogged = false;
  try {
    ConvertFile(FileName);
  } catch (const std::bad_alloc&) {
    // What was held is freed by now: the message has room.
    Message = Format(res::SNotEnoughMemory, {FileName});
  } catch (const std::exception& E) {
    Message = ExceptionMessage(E);
  } catch (...) {
    Message = u"Unknown error";
  }
  FView.ShowProgress(-1);
  ReleaseFreedMemory();
  if (Message.empty()) return FErrorsLogged ? crIncomplete : crConverted;
  return Failed(Message);
}

TConverterController::TResult TConverterController::Failed(const WideString& Message) {
  DebugLogError(Message);
  FView.LogError(Message);
  FView.ShowError(Message);
  return crFailed;
}

void TConverterController::ConvertFile(const WideString& FileName) {
  FView.ClearResults();
  FConverting = true;
  FView.SetConvertEnabled(false);
  const int64_t Start = TickCount();
  // Errors the upgrade of an older project reports and goes on after (a Delphi project whose
  // binary is missing) reach the user like the converter's own.
  struct TUpgradeErrors {
    explicit TUpgradeErrors(IConverterView& View) : Saved(std::move(UpgradeHooks().ShowError)) {
      UpgradeHooks().ShowError = [&View](const WideString& Message) { View.ShowUpgradeError(Message); };
    }
    ~TUpgradeErrors() { UpgradeHooks().ShowError = std::move(Saved); }
    std::function<void(const WideString&)> Saved;
  };
  FConvertedTargets = 0;
  FKindsNotConverted.clear();
  try {
    TUpgradeErrors UpgradeErrors(FView);
    RunConversion(FileName);
    // A project none of whose targets the new format has gives a new project without its texts:
    // said, and no conversion that went well (an upgrade that makes no target is refused).
    if (FConvertedTargets == 0 && !FKindsNotConverted.empty()) {
      WideString Kinds;
      for (const WideString& Kind : FKindsNotConverted) {
        const WideString Named = Kind.empty() ? WideString(res::SUnnamedKind) : Kind;
        if (Kinds.find(Named) == WideString::npos) Kinds += (Kinds.empty() ? u"" : u", ") + Named;
      }
      LogLine(res::SErrorCaption,
              Format(res::SNoTargetConverted, {static_cast<int>(FKindsNotConverted.size()), Kinds}));
    }
  } catch (...) {
    FConverting = false;
    FView.SetConvertEnabled(true);
    throw;
  }
  FConverting = false;
  FView.SetConvertEnabled(true);
  const int64_t Elapsed = TickCount() - Start;
  FView.AppendLogLine(WideString());
  FView.AppendLogLine(Format(res::STotalTime, {Elapsed}));
}

void TConverterController::RunConversion(const WideString& FileName) {
  // What a conversion killed before its end (kill -9) left beside the new project goes now, with
  // a word: the user may have seen it and wondered.
  for (const std::filesystem::path& Stale :
       RemoveStaleReplacementFiles(std::filesystem::path(FileNameBytes(NewProjectFileName(FileName)))))
    LogLine(res::SWarningCaption, Format(res::SStaleTemporaryRemoved, {FileNameToWide(Stale.string())}));
  Runner(
      FileName, NewProjectFileName(FileName),
      [this](const WideString& Caption, const WideString& Text) { LogLine(Caption, Text); },
      [this](TTargetInfo& Info) { AddTargetRow(Info); });
}

void TConverterController::LogLine(const WideString& Caption, const WideString& Text) {
  if (Caption == res::SCantConvertTarget) FKindsNotConverted.push_back(Text.substr(0, Text.find(u'\t')));
  if (Caption == res::SCantConvertTarget || Caption == res::SErrorCaption) {
    FErrorsLogged = FErrorsLogged || Caption == res::SErrorCaption;
    DebugLogError(Caption + u"\t" + Text);
    FView.AppendErrorLine(Caption + u"\t" + Text);
  } else if (Caption == res::SWarningCaption) {
    // Said where problems are said (the console's standard error); the loading wrote it to the
    // debug log already.
    FView.AppendErrorLine(Caption + u"\t" + Text);
  } else {
    FView.AppendLogLine(Caption + u"\t" + Text);
  }
  FView.ProcessMessages();
}

void TConverterController::DebugLogError(const WideString& Text) const {
  // Every problem the user was told of, with the project it concerns.
  if (DebugLogRunning()) DebugLog(WideToUtf8(EscapeControlCharacters(FLastFileName)) + ": " + WideToUtf8(Text), 1);
}

void TConverterController::AddTargetRow(const TTargetInfo& Info) {
  if (Info.Converted) ++FConvertedTargets;
  FView.AddTargetRow(Info);
  FView.ProcessMessages();
}

}  // namespace ql
