// What the converter's main window does, apart from drawing it: the command-line conversion at
// start-up, the Convert and Help commands, one timed conversion run with its log lines and list
// rows, and the close guard. The Qt window and the console front end each supply a view.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "Utils/qpr2q7p/qpr_project.h"
#include "core/ql_string.h"

namespace ql {

// The controls the controller fills, and the few things it asks of its front end.
class IConverterView {
 public:
  virtual ~IConverterView() = default;
  // Empties the target list and the log.
  virtual void ClearResults() = 0;
  virtual void SetConvertEnabled(bool Enabled) = 0;
  virtual void AppendLogLine(const WideString& Line) = 0;
  virtual void AddTargetRow(const TTargetInfo& Info) = 0;
  // Lets the front end show what changed and handle pending input.
  virtual void ProcessMessages() = 0;
  // The message box of the application's error handler.
  virtual void ShowError(const WideString& Message) = 0;
  // The open dialog; false when the user cancels.
  virtual bool AskProjectFile(WideString& FileName) = 0;
  virtual void OpenUrl(const WideString& Url) = 0;
  // The conversion's progress in percent; -1 when it has ended.
  virtual void ShowProgress(int /*Percent*/) {}
  // A failed conversion's message, before ShowError, for front ends that keep it in their log.
  virtual void LogError(const WideString& /*Message*/) {}
  // A log line that reports a problem (a target that is not converted, a warning of the loading);
  // the log by default.
  virtual void AppendErrorLine(const WideString& Line) { AppendLogLine(Line); }
  // The overwrite question was answered No: FileName was not converted. Front ends without a
  // log of their own (the console says so with its question) ignore it.
  virtual void LogDeclined(const WideString& /*FileName*/, const WideString& /*NewFileName*/) {}
  // An error the upgrade of an older project shows in a message box and also writes as an error
  // line of the loading; front ends that print that line need not show it twice.
  virtual void ShowUpgradeError(const WideString& Message) { ShowError(Message); }
};

class TConverterController {
 public:
  // How one run ended: crIncomplete is written, but the loading reported errors (an older
  // project's target files missing): old translations were left behind.
  enum TResult : uint8_t { crNothing, crDeclined, crConverted, crFailed, crIncomplete };
  // Runs the conversion of FileName into NewFileName with the controller's event handlers.
  using TRunner = std::function<void(const WideString& FileName, const WideString& NewFileName,
                                     const TQPRProject::TLogEvent& OnLog, const TQPRProject::TTargetEvent& OnTarget)>;

  explicit TConverterController(IConverterView& View);

  // The window's creation: converts the first argument when it names an existing file, after
  // the overwrite question. Failures are shown through the view.
  TResult ConvertCommandLine(const std::vector<WideString>& Arguments);
  // The Convert button: the open dialog, the overwrite question, the conversion.
  TResult ConvertClick();
  void HelpClick();
  // Closing is allowed only while no conversion runs.
  bool CanClose() const { return !FConverting; }
  bool IsConverting() const { return FConverting; }

  // The overwrite question when NewFileName exists and is not a folder; true to go on. The run
  // that follows writes through a link at the name only to the file the question named.
  bool ConfirmOverwrite(const WideString& NewFileName);
  // One timed run; raises what the conversion raised (after Convert is enabled again).
  void ConvertFile(const WideString& FileName);
  void RunConversion(const WideString& FileName);
  // Handlers of the project's events.
  void LogLine(const WideString& Caption, const WideString& Text);
  void AddTargetRow(const TTargetInfo& Info);

  // The full name of the project converted last (or being converted); empty before the first.
  const WideString& LastFileName() const { return FLastFileName; }

  // Replaces the conversion (tests); the default runs a TQPRProject that reports its progress.
  TRunner Runner;
  // Milliseconds of a monotonic clock (tests replace it).
  std::function<int64_t()> TickCount;

 private:
  TResult ConfirmAndConvert(const WideString& FileName);
  TResult ConvertGuarded(const WideString& FileName);
  TResult Declined(const WideString& FileName);
  // The message shown and logged, as an error of the conversion.
  TResult Failed(const WideString& Message);
  void DebugLogError(const WideString& Text) const;

  IConverterView& FView;
  WideString FLastFileName;
  bool FConverting = false;
  bool FErrorsLogged = false;  // the run in progress logged an error line of the loading
  // The file a link at the new name led to when Yes was answered; empty when no such link was.
  std::filesystem::path FAgreedLinkedFile;
  // The run's converted targets, and the kinds of those the new format has none of.
  int FConvertedTargets = 0;
  std::vector<WideString> FKindsNotConverted;
};

// The file's full path: a relative one would leave the loaded document without a folder, and its
// file targets would then be named by absolute paths instead of paths relative to the project.
WideString FullProjectFileName(const WideString& FileName);
// The file exists and is a regular file (what a project must be).
bool IsExistingFile(const WideString& FileName);
// Where FileName leads when it is a symbolic link (to the end of a chain of them); empty when it
// is none.
WideString LinkTarget(const WideString& FileName);
// Something that is not a folder exists under the name (a file, a named pipe, a link...): what
// writing the new project there would replace.
bool IsExistingOutput(const WideString& FileName);
// A symbolic link at one of the names leads to the other's file.
bool IsProjectItself(const WideString& FileName, const WideString& NewFileName);

}  // namespace ql
