// The global task object (progress, log, cancel) and the small progress object of the XML reader.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/ql_string.h"
#include "core/time_stamp.h"

namespace ql {

class IInfoPage;
class ITaskView;
class ITaskTimer;

// The user confirmed cancelling a task ("Task canceled"). Loops that step the task end through it.
class ECancelException : public Exception {
 public:
  ECancelException();
  WideString ClassName() const override { return u"ECancelException"; }
};

// Severities of log lines (the object of each log entry).
enum TLogKind : int32_t { lkNormal = 0, lkNote = 1, lkHint = 2, lkWarning = 3, lkError = 4 };

class TTask {
 public:
  TTask();
  ~TTask();
  TTask(const TTask&) = delete;
  TTask& operator=(const TTask&) = delete;

  // Settings and state (fields of the task).
  bool Verbose = true;       // Start clears the log and writes the date; Stop writes time and counters
  bool ConsoleEcho = false;  // log texts also go to the standard output (UTF-8)
  IInfoPage* InfoPage = nullptr;                // not owned; its task view shows the log
  std::function<void(TTask& Sender)> OnProgress;  // called when Percent changes

  bool Running() const { return FRunning; }
  bool LiveLog() const { return FLiveLog; }
  bool LineOpen() const { return FLineOpen; }
  bool Cancel() const { return FCancel; }
  bool WaitCursor() const { return FWaitCursor; }
  int32_t StepCount() const { return FStepCount; }
  int32_t StepIndex() const { return FStepIndex; }
  int32_t SubStepCount() const { return FSubStepCount; }
  int32_t SubStepIndex() const { return FSubStepIndex; }
  int32_t Percent() const { return FPercent; }
  const WideString& Caption() const { return FCaption; }
  TDateTime StartTime() const { return FStartTime; }  // local time
  TDateTime EndTime() const { return FEndTime; }
  int32_t ItemNumber() const { return FItemNumber; }
  int32_t LinesWhileRunning() const { return FLinesWhileRunning; }
  int32_t Steps() const { return FSteps; }
  int32_t Errors() const { return FErrors; }
  int32_t Warnings() const { return FWarnings; }
  int32_t Hints() const { return FHints; }
  int32_t Notes() const { return FNotes; }
  // The log: one entry per line, its value the severity (TLogKind).
  const TQlWideStringList& Log() const { return FLog; }
  const TQlWideStringList& Messages() const { return FMessages; }
  ITaskView* GetTaskView() const;
  bool HasResetTimer() const { return FResetTimer != nullptr; }

  // Where the current date-time comes from (tests replace it); empty means the system clock.
  std::function<TDateTime()> OnNow;

  // Progress.
  void SetStepCount(int32_t Value);
  void SetStep(int32_t Value);
  void SetSubStepCount(int32_t Value);
  void SetSubStep(int32_t Value);
  void StepBy(int32_t Count);
  void Step() { StepBy(1); }
  void BeginSubSteps(int32_t Count);
  void EndSubSteps();
  void ResetProgress();
  TDateTime GetElapsed() const { return FEndTime - FStartTime; }
  void BeginWait();
  void EndWait();
  // Dispatches pending window messages; Escape asks whether to cancel. Never raises.
  void ProcessMessages();
  void AddMessage(WideStringView Text);

  // Life cycle.
  void Start(WideStringView Caption, int32_t StepCount, bool ShowPage);
  void Stop();
  void ClearLog();

  // Log.
  void AddText(WideStringView Text, int32_t Kind);
  void AddTextFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args, int32_t Kind);
  void NewLine();
  void AddLine(WideStringView Text, int32_t Kind);
  void AddLineFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args, int32_t Kind);
  void Write(WideStringView Text);
  void WriteFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args);
  void WriteLn(WideStringView Text = {});
  void WriteLnFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args);
  void WriteItem(WideStringView Text);
  void WriteItemFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args);
  void WriteOK();
  void WriteFailed(WideStringView Text = {});
  void WriteFailedFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args);
  // Nothing for ECancelException; "%s: %s" (class name, message) as an error otherwise.
  void WriteException(const std::exception& E);
  void WriteError(WideStringView Text);
  void WriteErrorFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args);
  void WriteHint(WideStringView Text);
  void WriteHintFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args);
  void WriteNote(WideStringView Text);
  void WriteNoteFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args);
  void WriteWarning(WideStringView Text);
  void WriteWarningFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args);
  void AppendWarning(WideStringView Text);
  void AppendWarningFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args);

  // Standard lines of scanning and building, left open for a result such as WriteOK. Language
  // is the display name of the language.
  void WriteScanning(WideStringView FileName, bool AsItem);
  void WriteCreating(WideStringView SourceFile, WideStringView LocalizedFile, bool AsItem, WideStringView Language);
  void WriteCreatingResource(WideStringView SourceFile, WideStringView LocalizedFile, bool AsItem,
                             WideStringView Language);
  void WriteOutputFile(WideStringView FileName);
  void WriteCreatingVersion(WideStringView FileName, WideStringView Language);
  void WriteCreatingFile(WideStringView SourceFile, WideStringView LocalizedFile, WideStringView Language);

  // Elapsed milliseconds of a date-time span, counting its time of day only.
  static int64_t ElapsedMilliseconds(TDateTime Elapsed);

 private:
  void UpdateProgress();
  void LineEnded();
  TDateTime Now() const;
  void WriteTitledLine(WideStringView Pattern, WideStringView Text, int32_t Kind);

  bool FRunning = false;
  bool FLiveLog = false;
  bool FLineOpen = false;
  bool FCancel = false;
  bool FWaitCursor = false;
  int32_t FStepCount = 100;
  int32_t FStepIndex = 0;
  int32_t FSubStepCount = 0;
  int32_t FSubStepIndex = 0;
  int32_t FPercent = 0;
  WideString FCaption;
  TDateTime FStartTime = 0;
  TDateTime FEndTime = 0;
  int32_t FItemNumber = 0;
  int32_t FLinesWhileRunning = 0;
  int32_t FSteps = 0, FErrors = 0, FWarnings = 0, FHints = 0, FNotes = 0;
  std::unique_ptr<ITaskTimer> FResetTimer;
  TQlWideStringList FLog;
  TQlWideStringList FMessages;
};

// The global task reference: set by the program that creates the task (nullptr when none).
// A task being destroyed clears the reference when it points to it.
TTask* GlobalTask();
void SetGlobalTask(TTask* Task);

// Where a reader tells what it passed over or read in a way of its own: the log of the task that
// runs the reading, or none (then nothing is told). Whoever starts the reading hands it over.
// Warnings a reader tells while they are held go out later, in the order told: a project read
// element by element tells what its readers found in an element only once the element's head
// has been read to its end, as a reading of the head whole would.
class TWarningHold {
 public:
  TWarningHold() = default;
  // Within Outer: what this one lets go, or is told while only Outer holds, Outer holds then.
  explicit TWarningHold(TWarningHold* Outer) : FOuter(Outer) {}
  TWarningHold(const TWarningHold&) = delete;
  TWarningHold& operator=(const TWarningHold&) = delete;
  bool Holding() const { return FHolding || (FOuter && FOuter->Holding()); }
  void Hold() { FHolding = true; }
  void Add(WideStringView Text) {
    if (FHolding || !FOuter)
      FHeld.emplace_back(Text);
    else
      FOuter->Add(Text);
  }
  // Ends the hold: what was held goes to Task (nullptr: it is dropped).
  void Release(TTask* Task);

 private:
  bool FHolding = false;
  TWarningHold* const FOuter = nullptr;
  std::vector<WideString> FHeld;
};

class TLoadLog {
 public:
  TLoadLog() = default;
  explicit TLoadLog(TTask* Task, TWarningHold* Hold = nullptr) : FTask(Task), FHold(Hold) {}
  TTask* Task() const { return FTask; }
  explicit operator bool() const { return FTask != nullptr; }
  void Warning(WideStringView Text) const {
    if (!FTask) return;
    if (FHold && FHold->Holding())
      FHold->Add(Text);
    else
      FTask->WriteWarning(Text);
  }

 private:
  TTask* FTask = nullptr;
  TWarningHold* FHold = nullptr;
};

// Where the "livelog" setting of the application options comes from (the options install it;
// without it the task takes the option's default, on).
void SetLiveLogQuery(std::function<bool()> Query);

// Progress of the XML reader when its caller gave it no progress event.
class TQlProgress {
 public:
  explicit TQlProgress(WideStringView Caption = {}, int32_t Tag = 0);

  AnsiString Format = "%d %%";
  bool AllowEscape = true;
  bool Cancelled = false;
  int64_t Max = 100;
  int64_t Offset = 0;
  int64_t LastPosition = 0;
  int32_t Tag = 0;
  std::function<void(TQlProgress& Sender, int32_t Percent, bool& Cancel)> OnProgress;

  // Takes one pending window message, if any; true only for an Escape that counted.
  bool ProcessMessage();
  // True when the event asked to cancel, else the result of ProcessMessage.
  bool SetPosition(int64_t Position);
  // False without doing anything when Total <= 0.
  bool SetProgress(int64_t Total, int64_t Position);
};

// A run reported to a progress object (which may be none): it starts not cancelled, with Escape
// counting or not, and gives the progress back its Escape setting when it ends.
class TProgressRun {
 public:
  TProgressRun(TQlProgress* Progress, bool AllowEscape) : FProgress(Progress) {
    if (!FProgress) return;
    FSaved = FProgress->AllowEscape;
    FProgress->Cancelled = false;
    FProgress->AllowEscape = AllowEscape;
  }
  ~TProgressRun() {
    if (FProgress) FProgress->AllowEscape = FSaved;
  }
  TProgressRun(const TProgressRun&) = delete;
  TProgressRun& operator=(const TProgressRun&) = delete;

 private:
  TQlProgress* FProgress;
  bool FSaved = false;
};

// The one process-wide progress object, created at start-up (CreateGlobalProgress) and freed at
// the end; nullptr outside that span.
TQlProgress* GlobalProgress();
void CreateGlobalProgress();
void FreeGlobalProgress();

}  // namespace ql
