/*
 * Runs the log and progress of a task, with a simpler progress counter beside it. A task goes
 * through Start, then step and write calls, then Stop. Writes build lines in FLog, with FLineOpen
 * deciding whether new text joins the last line; step calls recompute the percent in
 * UpdateProgress. Both paths pump user messages through ProcessMessages, where a confirmed Escape
 * sets FCancel, and UpdateProgress then raises ECancelException, so callers must expect it from
 * step calls. The global task is a borrowed pointer, the global progress an owned object.
 */
#include "core/task.h"

#include <cxxabi.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <typeinfo>

#include "core/core_strings.h"
#include "core/task_ui.h"
#include "core/view_hooks.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

TTask* GTask = nullptr;
std::function<bool()> GLiveLogQuery;
std::unique_ptr<TQlProgress> GProgress;

// The negated tests send NaN to the lowest value too; casting it, or a value out of range, would
// be undefined.
int32_t ClampToInt32(double Value) {
  if (!(Value > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (!(Value < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Value);
}

int32_t AddClamped(int32_t A, int32_t B) {
  const int64_t Sum = int64_t(A) + int64_t(B);
  if (Sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (Sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(Sum);
}

int64_t ClampToInt64(__int128 Value) {
  if (Value > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (Value < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(Value);
}

// Lines of a text split at CR LF, CR and LF; a final line break opens no further line.
std::vector<WideStringView> SplitLines(WideStringView Text) {
  // The pieces are views into Text, which must outlive them. "a" CR LF LF "b" gives "a", "" and
  // "b"; an empty text gives no lines.
  std::vector<WideStringView> Lines;
  size_t Start = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != u'\r' && Text[I] != u'\n') continue;
    Lines.push_back(Text.substr(Start, I - Start));
    if (Text[I] == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
    Start = I + 1;
  }
  if (Start < Text.size()) Lines.push_back(Text.substr(Start));
  return Lines;
}

// The name without its folder (either separator: project files hold Windows paths).
WideStringView WithoutFolder(WideStringView FileName) {
  const size_t P = FileName.find_last_of(u"\\/");
  return P == WideStringView::npos ? FileName : FileName.substr(P + 1);
}

// Date and time in the user's locale format.
WideString DateTimeText(TDateTime Value) {
  const icu::Locale Locale(SystemSettings().UserLocaleName.c_str());
  std::unique_ptr<icu::DateFormat> Formatter(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kMedium, Locale));
  if (!Formatter) return {};
  // The value is a local wall-clock time: format it as such, without a zone shift.
  Formatter->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/GMT"));
  // UDate counts milliseconds from 1970-01-01, so a Value of 25569.0 is that midnight and 25569.5
  // gives 43200000, its noon.
  const UDate Date = (Value - 25569.0) * 86400000.0;
  icu::UnicodeString Text;
  Formatter->format(Date, Text);
  return WideString(reinterpret_cast<const char16_t*>(Text.getBuffer()), Text.length());
}

WideString ExceptionClassName(const std::exception& E) {
  if (const auto* QlE = dynamic_cast<const Exception*>(&E)) return QlE->ClassName();
  int Status = 0;
  char* Name = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &Status);
  WideString Result = Status == 0 && Name ? Utf8ToWide(Name) : Utf8ToWide(typeid(E).name());
  std::free(Name);
  return Result;
}

void EchoToConsole(WideStringView Text) {
  const std::string Utf8 = WideToUtf8(Text);
  std::fwrite(Utf8.data(), 1, Utf8.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

ECancelException::ECancelException() : Exception(res::STaskCanceled) {}

// --- global references ---

TTask* GlobalTask() { return GTask; }
void SetGlobalTask(TTask* Task) { GTask = Task; }
void SetLiveLogQuery(std::function<bool()> Query) { GLiveLogQuery = std::move(Query); }

TQlProgress* GlobalProgress() { return GProgress.get(); }
void CreateGlobalProgress() {
  if (!GProgress) GProgress = std::make_unique<TQlProgress>();
}
void FreeGlobalProgress() { GProgress.reset(); }

// --- TTask ---

TTask::TTask() = default;

TTask::~TTask() {
  // The timer's callback uses this task, so it goes first.
  FResetTimer.reset();
  if (GTask == this) GTask = nullptr;
}

ITaskView* TTask::GetTaskView() const { return InfoPage ? InfoPage->GetTaskView() : nullptr; }

TDateTime TTask::Now() const { return OnNow ? OnNow() : CurrentDateTime(false); }

void TTask::SetStepCount(int32_t Value) {
  FStepCount = Value;
  SetStep(0);
}

void TTask::SetStep(int32_t Value) {
  if (Value == FStepIndex) return;
  FStepIndex = Value;
  UpdateProgress();
}

void TTask::SetSubStepCount(int32_t Value) {
  FSubStepCount = Value;
  SetSubStep(0);
}

void TTask::SetSubStep(int32_t Value) {
  if (Value == FSubStepIndex) return;
  FSubStepIndex = Value;
  UpdateProgress();
}

void TTask::StepBy(int32_t Count) {
  if (FSubStepCount > 0) {
    SetSubStep(AddClamped(FSubStepIndex, Count));
  } else {
    FSubStepIndex = 0;
    SetStep(AddClamped(FStepIndex, Count));
  }
}

void TTask::BeginSubSteps(int32_t Count) {
  SetSubStep(0);
  SetSubStepCount(Count);
}

void TTask::EndSubSteps() {
  // Set directly, because through SetSubStep the percent would fall back first. With 4 steps,
  // index 1 and 10 of 10 sub steps done it stands at 50, and would drop to 25 before Step().
  FSubStepIndex = 0;
  SetSubStepCount(0);
  Step();
}

void TTask::ResetProgress() {
  SetSubStepCount(0);
  SetStepCount(0);
}

void TTask::UpdateProgress() {
  // Floating point from 64-bit products, so no count overflows and no count of 0 divides.
  double Value = 0;
  if (FStepCount != 0) {
    // Sub is how much of the current step is done, in percent. Step index 1 of 4 with sub step 5
    // of 10 gives 25 + 50 / 4 = 37.5, rounded to 38.
    const double Sub = FSubStepCount != 0 ? double(int64_t(FSubStepIndex) * 100) / FSubStepCount : 0.0;
    Value = double(int64_t(FStepIndex) * 100) / FStepCount + Sub / FStepCount;
  }
  const int32_t NewPercent = ClampToInt32(std::nearbyint(Value));  // halves to even
  if (NewPercent != FPercent) {
    FPercent = NewPercent;
    if (OnProgress) OnProgress(*this);
  }
  // Pumping comes before the test so that an Escape confirmed here cancels in this same call. The
  // new index and percent are already stored when the exception leaves.
  ProcessMessages();
  if (FCancel) throw ECancelException();
}

void TTask::BeginWait() {
  if (FWaitCursor) return;
  TaskUI().ShowHourglass();
  FWaitCursor = true;
}

void TTask::EndWait() {
  if (!FWaitCursor) return;
  TaskUI().RestoreCursor();
  FWaitCursor = false;
}

// Records a cancel but does not raise it, so log writes can pump messages too. A confirmed Escape
// ends the loop and leaves later messages waiting; a declined one is dispatched like the rest.
void TTask::ProcessMessages() {
  ITaskUI& UI = TaskUI();
  bool IsEscape = false;
  while (UI.TakeMessage(IsEscape)) {
    if (IsEscape && UI.Confirm(res::SCancelQuestion, false)) {
      FCancel = true;  // that Escape is not dispatched
      return;
    }
    UI.DispatchTaken();
  }
}

void TTask::AddMessage(WideStringView Text) { FMessages.Add(Text); }

void TTask::Start(WideStringView Caption, int32_t StepCount, bool ShowPage) {
  if (FRunning) return;
  if (ShowPage && InfoPage) InfoPage->ShowPage(pmTask);
  // A reset still pending from the last Stop would clear this run's progress.
  FResetTimer.reset();
  BeginWait();
  // Must precede SetStepCount, whose update would raise for an old cancel.
  FCancel = false;
  FLiveLog = GLiveLogQuery ? GLiveLogQuery() : true;
  FCaption.assign(Caption);
  FMessages.Clear();
  SetStepCount(StepCount);
  if (Verbose)
    ClearLog();
  else
    WriteLn();
  FItemNumber = 1;
  FSteps = FErrors = FWarnings = FHints = FNotes = 0;
  FLineOpen = false;
  FStartTime = Now();
  if (!FCaption.empty()) WriteLnFmt(u"%s", {FCaption});
  if (Verbose) WriteLnFmt(u"%s: %s", {res::SDate, DateTimeText(FStartTime)});
  if (ITaskView* View = GetTaskView()) View->TaskStarted();
  WriteLn();
  // Set after the heading lines so that NewLine does not count them; Stop adds a blank line only
  // if the run itself made lines.
  FRunning = true;
  FLinesWhileRunning = 0;
}

int64_t TTask::ElapsedMilliseconds(TDateTime Elapsed) {
  if (!std::isfinite(Elapsed)) return 0;
  const double TimeOfDay = std::fabs(Elapsed - std::trunc(Elapsed));
  int64_t Ms = std::llround(TimeOfDay * 86400000.0);
  if (Ms >= 86400000) Ms -= 86400000;
  return Ms;
}

void TTask::Stop() {
  if (!FRunning) return;
  FRunning = false;
  FEndTime = Now();
  if (FLinesWhileRunning > 0) WriteLn();
  if (FCancel) {
    WriteLn(res::SCanceled);
    // Cleared before ResetProgress, whose update would otherwise raise.
    FCancel = false;
    ResetProgress();
  }
  if (Verbose) {
    // 9999 is shown in milliseconds, 10000 as 10 seconds, 60000 as 60 seconds and 125000 as 2
    // minutes 5 seconds; parts of a second are cut off.
    const int64_t Ms = ElapsedMilliseconds(GetElapsed());
    if (Ms < 10000)
      WriteLnFmt(res::SElapsedMs, {Ms});
    else if (Ms <= 60000)
      WriteLnFmt(res::SElapsedS, {Ms / 1000});
    else
      WriteLnFmt(res::SElapsedMinS, {Ms / 60000, (Ms % 60000) / 1000});
    WriteLnFmt(res::SStepsCount, {FSteps});
    if (FErrors > 0) WriteLnFmt(res::SErrorsCount, {FErrors});
    if (FWarnings > 0) WriteLnFmt(res::SWarningsCount, {FWarnings});
    if (FHints > 0) WriteLnFmt(res::SHintsCount, {FHints});
    if (FNotes > 0) WriteLnFmt(res::SNotesCount, {FNotes});
  }
  // After a run that was not canceled the last percent stays until this fires. Start and ClearLog
  // drop the timer.
  FResetTimer = TaskUI().CreateTimer(1000, [this] {
    // Runs inside message processing, which never raises; a pending cancel stays set for the
    // next progress update.
    try {
      ResetProgress();
    } catch (const ECancelException&) {
    }
  });
  if (ITaskView* View = GetTaskView()) View->TaskStopped();
  EndWait();
}

void TTask::ClearLog() {
  FResetTimer.reset();
  FLog.Clear();
  if (ITaskView* View = GetTaskView()) View->LogCleared();
}

// --- log ---

void TTask::AddText(WideStringView Text, int32_t Kind) {
  // While FLineOpen is set, new text starts another entry; otherwise it is appended to the last
  // one. Write("a") and Write("b") make two lines, but clearing FLineOpen between them makes one,
  // "ab". An empty text adds nothing and just pumps messages.
  const std::vector<WideStringView> Lines = SplitLines(Text);
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0) NewLine();
    if (FLog.Count() == 0) NewLine();
    if (FLineOpen) NewLine();
    FLineOpen = true;
    const int Last = FLog.Count() - 1;
    WideString Entry = FLog.GetString(Last);
    Entry.append(Lines[I]);
    FLog.SetString(Last, Entry);
    // The kind belongs to the whole entry, so an error joined to a normal line turns all of it
    // into an error line.
    FLog.SetValue(Last, Kind);
    if (FLiveLog)
      if (ITaskView* View = GetTaskView()) View->FollowLog();
    // Only the new text: the start of the line is on the console already.
    if (ConsoleEcho) EchoToConsole(Lines[I]);
  }
  ProcessMessages();
}

void TTask::AddTextFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args, int32_t Kind) {
  AddText(Format(Fmt, Args), Kind);
}

void TTask::NewLine() {
  // Leaves an empty entry waiting at the end; the next text fills it, so finished lines follow
  // each other without gaps.
  FLog.Add(u"");
  FLineOpen = false;
  if (ConsoleEcho) EchoToConsole(u"\n");
  if (FRunning) ++FLinesWhileRunning;
  ProcessMessages();
}

void TTask::AddLine(WideStringView Text, int32_t Kind) {
  AddText(Text, Kind);
  NewLine();
}

void TTask::AddLineFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args, int32_t Kind) {
  AddLine(Format(Fmt, Args), Kind);
}

void TTask::Write(WideStringView Text) { AddText(Text, lkNormal); }

void TTask::WriteFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args) { Write(Format(Fmt, Args)); }

void TTask::WriteLn(WideStringView Text) {
  if (Text.empty())
    NewLine();
  else
    AddLine(Text, lkNormal);
}

void TTask::WriteLnFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args) { WriteLn(Format(Fmt, Args)); }

void TTask::WriteItem(WideStringView Text) {
  // After a finished line this leaves a blank one before the item; after a line still open it just
  // ends that line.
  WriteLn();
  WideString Line = Format(u"%d. ", {FItemNumber});
  Line.append(Text);
  WriteLn(Line);
  ++FItemNumber;
}

void TTask::WriteItemFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args) { WriteItem(Format(Fmt, Args)); }

void TTask::WriteOK() {
  // Lets the result join the line that Write left open. WriteFailed, WriteException, WriteError
  // and AppendWarning do the same.
  FLineOpen = false;
  WriteLn(res::SOK);
  ++FSteps;
}

void TTask::WriteFailed(WideStringView Text) {
  FLineOpen = false;
  AddLine(Text.empty() ? WideStringView(res::SFailed) : Text, lkError);
  ++FErrors;
}

void TTask::WriteFailedFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args) {
  WriteFailed(Format(Fmt, Args));
}

void TTask::WriteException(const std::exception& E) {
  // A cancel is not counted as an error; Stop logs it.
  if (dynamic_cast<const ECancelException*>(&E)) return;
  FLineOpen = false;
  AddLineFmt(u"%s: %s", {ExceptionClassName(E), ExceptionMessage(E)}, lkError);
  ++FErrors;
}

void TTask::WriteError(WideStringView Text) {
  FLineOpen = false;
  AddLineFmt(res::SErrorLine, {Text}, lkError);
  ++FErrors;
}

void TTask::WriteErrorFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args) {
  FLineOpen = false;
  AddLine(Format(Fmt, Args), lkError);
  ++FErrors;
}

void TTask::WriteTitledLine(WideStringView Pattern, WideStringView Text, int32_t Kind) {
  // Opposite of WriteError: an open line is ended, so hints, notes and warnings stand on lines of
  // their own.
  if (FLineOpen) NewLine();
  AddLineFmt(Pattern, {Text}, Kind);
}

void TTask::WriteHint(WideStringView Text) {
  WriteTitledLine(res::SHintLine, Text, lkHint);
  ++FHints;
}

void TTask::WriteHintFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args) { WriteHint(Format(Fmt, Args)); }

void TTask::WriteNote(WideStringView Text) {
  WriteTitledLine(res::SNoteLine, Text, lkNote);
  ++FNotes;
}

void TTask::WriteNoteFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args) { WriteNote(Format(Fmt, Args)); }

void TTask::WriteWarning(WideStringView Text) {
  WriteTitledLine(res::SWarningLine, Text, lkWarning);
  ++FWarnings;
}

void TTask::WriteWarningFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args) {
  WriteWarning(Format(Fmt, Args));
}

void TWarningHold::Release(TTask* Task) {
  // Holding ends and the list is emptied before writing, because WriteWarning pumps messages and
  // other code may run meanwhile.
  FHolding = false;
  std::vector<WideString> Held = std::move(FHeld);
  FHeld.clear();
  // Without a task the held warnings are dropped. With an outer hold still active they move to it,
  // in order, instead of reaching the log.
  if (!Task) return;
  for (const WideString& Text : Held)
    if (FOuter && FOuter->Holding())
      FOuter->Add(Text);
    else
      Task->WriteWarning(Text);
}

void TTask::AppendWarning(WideStringView Text) {
  // Joins the current line and, unlike WriteWarning, leaves it open, so the next plain text starts
  // a new line.
  FLineOpen = false;
  AddTextFmt(res::SWarningLine, {Text}, lkWarning);
  ++FWarnings;
}

void TTask::AppendWarningFmt(WideStringView Fmt, std::initializer_list<TVarRec> Args) {
  AppendWarning(Format(Fmt, Args));
}

void TTask::WriteScanning(WideStringView FileName, bool AsItem) {
  // As an item the line is finished, so a following WriteOK stands on the next one; otherwise the
  // line stays open and the result joins it. The next two methods work the same way.
  if (AsItem)
    WriteItemFmt(res::SScanning, {FileName});
  else
    WriteFmt(res::SScanning, {FileName});
}

void TTask::WriteCreating(WideStringView SourceFile, WideStringView LocalizedFile, bool AsItem,
                          WideStringView Language) {
  if (AsItem)
    WriteItemFmt(res::SCreating, {LocalizedFile, Language, SourceFile});
  else
    WriteFmt(res::SCreating, {LocalizedFile, Language, SourceFile});
}

void TTask::WriteCreatingResource(WideStringView SourceFile, WideStringView LocalizedFile, bool AsItem,
                                  WideStringView Language) {
  if (AsItem)
    WriteItemFmt(res::SCreatingResource, {LocalizedFile, Language, SourceFile});
  else
    WriteFmt(res::SCreatingResource, {LocalizedFile, Language, SourceFile});
}

void TTask::WriteOutputFile(WideStringView FileName) { WriteFmt(res::SOutputFile, {WithoutFolder(FileName)}); }

void TTask::WriteCreatingVersion(WideStringView FileName, WideStringView Language) {
  Write(WideString(res::SArrow) + Format(res::SCreatingVersion, {Language, WithoutFolder(FileName)}));
}

void TTask::WriteCreatingFile(WideStringView SourceFile, WideStringView LocalizedFile, WideStringView Language) {
  Write(WideString(res::SArrow) + Format(res::SCreating, {LocalizedFile, Language, WithoutFolder(SourceFile)}));
}

// --- TQlProgress ---

TQlProgress::TQlProgress(WideStringView, int32_t ATag) : Tag(ATag) {}

// Handles at most one waiting message per call. Unlike in TTask, an allowed Escape cancels without
// a question and is still dispatched. The answer is true just for the call that took it, while
// Cancelled stays set.
bool TQlProgress::ProcessMessage() {
  ITaskUI& UI = TaskUI();
  bool IsEscape = false;
  if (!UI.TakeMessage(IsEscape)) return false;
  const bool Counted = AllowEscape && IsEscape;
  if (Counted) Cancelled = true;
  UI.DispatchTaken();
  return Counted;
}

bool TQlProgress::SetPosition(int64_t Position) {
  bool Cancel = false;
  if (Position != LastPosition) {
    LastPosition = Position;
    if (OnProgress) {
      // A Max of 0 or less reports 0 rather than dividing by it.
      const int64_t Percent = Max > 0 ? ClampToInt64(__int128(Position) * 100 / Max) : 0;
      OnProgress(*this, ClampToInt32(double(Percent)), Cancel);
    }
  }
  if (Cancel) return true;
  return ProcessMessage();
}

bool TQlProgress::SetProgress(int64_t Total, int64_t Position) {
  if (Total <= 0) return false;
  // Turns Position into a percent of Total and shifts it by Offset, so one bar can cover several
  // parts: with Max 300 and Offset 100, 5 of 10 becomes position 150, which SetPosition reports as
  // 50.
  return SetPosition(ClampToInt64(__int128(Position) * 100 / Total + Offset));
}

}  // namespace ql
