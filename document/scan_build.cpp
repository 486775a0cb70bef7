/*
 * Runs scans and builds of a document's targets. Control goes from the entry points through
 * ScanOrBuild, which sets up and closes the run, to Pass for one language, TargetStep for one
 * target and ScanOrBuildTarget for the steps around the target's own scan. These functions share
 * state through the document: its run task, processing state and language index are set before the
 * passes, because the lower functions read them there. ScanOrBuildTarget refuses to work unless
 * the document is in dsProcessing. An error inside a target is logged and the run continues, while
 * an error elsewhere stops the task and reaches the caller.
 */
#include "document/scan_build.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/task.h"
#include "core/task_ui.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/languages.h"
#include "document/pool_batch.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/translation_commands.h"
#include "document/undo.h"
#include "document/validation.h"

namespace ql {

namespace {

// The function-local static is built on the first call, so a query can be installed even while
// another file's statics are being initialised.
std::function<TScanSettings()>& SettingsQuery() {
  static std::function<TScanSettings()> Query;
  return Query;
}

TScanHooks& Hooks() {
  static TScanHooks Value;
  return Value;
}

// The task of one run: the global one, or one made for the run when there is none.
class TRunTask {
 public:
  TRunTask() {
    if (!GlobalTask()) {
      FOwned = std::make_unique<TTask>();
      SetGlobalTask(FOwned.get());
    }
  }
  // Only a task made here is taken out of the global slot. The body runs before FOwned is
  // destroyed, so the global pointer never refers to a deleted task.
  ~TRunTask() {
    if (FOwned) SetGlobalTask(nullptr);
  }
  TRunTask(const TRunTask&) = delete;
  TRunTask& operator=(const TRunTask&) = delete;
  TTask& operator*() const { return *GlobalTask(); }
  TTask* operator->() const { return GlobalTask(); }

 private:
  std::unique_ptr<TTask> FOwned;
};

void CountRowStatuses(const TNode& Node, std::array<int, 4>& Counts) {
  // Counting reads the rows only: their list is packed once.
  const int RowCount = Node.GetRowCount();
  for (int I = 0; I < RowCount; ++I) {
    const TRow* Row = Node.GetRow(I);
    const auto Status = static_cast<size_t>(Row->GetStatus());
    // The status value is used as an index, so a row whose status is 4 or more is left out of the
    // counts.
    if (Status < Counts.size()) ++Counts[Status];
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) CountRowStatuses(*Node.GetNode(I), Counts);
}

void WriteStatusSummary(TDocument& Document, TTask& Task) {
  std::array<int, 4> Counts{};
  CountRowStatuses(Document, Counts);
  bool First = true;
  // The statuses listed here index Counts directly and must therefore stay below its size of 4.
  const std::pair<TRowStatus, const char16_t*> Lines[] = {
      {rsNew, res::SNewItems}, {rsUnused, res::SUnusedItems}, {rsChanged, res::SChangedItems}};
  for (const auto& [Status, Text] : Lines) {
    const int Count = Counts[static_cast<size_t>(Status)];
    if (Count <= 0) continue;
    // The counts are of every row of the project, whatever this run found: the heading says so.
    if (First) {
      Task.WriteLn();
      Task.WriteLn(res::SStatusSummaryHeading);
    }
    First = false;
    Task.WriteLnFmt(Text, {Count});
  }
}

// True only when the multilingual file is the sole output item. A target that also writes a
// resource file gives false.
bool OnlyMultilingualFile(const TTarget& Target) {
  return Target.GetOutputItems() == TOutputItems{oiMultilingualFile};
}

// LanguageIndex is what the whole run was asked for, -1 meaning all languages, while the language
// of the current pass is read from the document. A build calls ScanOrBuildTarget once per output
// item, so a target with two items goes through all its steps twice in one pass.
void TargetStep(TDocument& Document, TTarget& Target, int Mode, int LanguageIndex) {
  if (Mode == 0) {
    ScanOrBuildTarget(Target, 0);
    return;
  }
  const TOutputItems Items = Target.GetOutputItems();
  for (const TOutputItem Item : {oiLocalizedFile, oiResourceFile, oiMultilingualFile}) {
    if (!Items.Contains(Item)) continue;
    Document.SetOutputItem(static_cast<uint8_t>(Item));
    if (Item != oiMultilingualFile) {
      ScanOrBuildTarget(Target, 1);
      continue;
    }
    // A target that writes its multilingual file whole does so in the first language's pass.
    if (Document.GetSelectedLanguageIndex() == 0 || (LanguageIndex != -1 && OnlyMultilingualFile(Target)) ||
        !Target.BuildsWholeMultilingualFile())
      ScanOrBuildTarget(Target, 1);
  }
}

// An explicit Target is processed even if it appears in Skip, which filters only the loop over all
// targets. PassLanguage is set on the document first because TargetStep reads it back from there.
void Pass(TDocument& Document, int Mode, TTarget* Target, int LanguageIndex, int PassLanguage,
          std::span<const TTarget* const> Skip) {
  Document.SetLanguageIndex(PassLanguage);
  if (Target) {
    TargetStep(Document, *Target, Mode, LanguageIndex);
    return;
  }
  for (int I = 0; I < Document.GetNodeCount(); ++I)
    if (auto* Each = dynamic_cast<TTarget*>(Document.GetNode(I));
        Each && std::find(Skip.begin(), Skip.end(), Each) == Skip.end())
      TargetStep(Document, *Each, Mode, LanguageIndex);
}

int TargetCount(const TDocument& Document) {
  int Count = 0;
  for (int I = 0; I < Document.GetNodeCount(); ++I)
    if (dynamic_cast<const TTarget*>(Document.GetNode(I))) ++Count;
  return Count;
}

}  // namespace

TScanSettings GetScanSettings() { return SettingsQuery() ? SettingsQuery()() : TScanSettings(); }
void SetScanSettingsQuery(std::function<TScanSettings()> Query) { SettingsQuery() = std::move(Query); }

void SetScanHooks(TScanHooks Value) { Hooks() = std::move(Value); }
const TScanHooks& GetScanHooks() { return Hooks(); }

uint16_t RescanCommandId() { return 0; }

void ScanOrBuild(TDocument& Document, int Mode, TTarget* Target, int LanguageIndex,
                 std::span<const TTarget* const> Skip, TTask& Task) {
  Document.PostEdit();
  Document.GetUndoStack().Clear();
  // Five steps per target match the one Step and the four sub-step groups in ScanOrBuildTarget.
  // With 3 targets and 4 languages, a build for language -1 starts with 60.
  int StepCount = 5 * TargetCount(Document);
  if (Mode == 1 && LanguageIndex == -1) StepCount *= Document.GetLanguageCount();

  // The targets reach the run's task through their document while the run lasts.
  struct TRunTaskOf {
    TDocument& Document;
    TTask* Saved;
    // Restoring in a destructor puts the earlier task back on the exception path too, before the
    // caller's task can go away.
    ~TRunTaskOf() { Document.SetRunTask(Saved); }
  } RunTaskOf{Document, Document.GetRunTask()};
  Document.SetRunTask(&Task);
  Task.Start(Mode == 0 ? res::SScan : res::SBuild, StepCount, true);
  try {
    if (TValidator* Validator = Document.GetValidator()) Validator->ClearResults();
    Document.SaveBookmark();
    // Pass changes the document's language index, so the user's selection is kept here and set
    // again on both the normal and the failing path.
    const int Selected = Document.GetSelectedLanguageIndex();
    Document.SetState(dsProcessing);
    Document.SetProcessMode(static_cast<uint8_t>(Mode));
    try {
      if (Mode == 0) {
        const TScanSettings Settings = GetScanSettings();
        TRowStatuses Statuses;
        if (Settings.AutoClearNewStatus) Statuses.Include(rsNew);
        if (Settings.AutoClearChangedStatus) Statuses.Include(rsChanged);
        if (!Statuses.Empty())
          for (int I = 0; I < Document.GetNodeCount(); ++I)
            if (auto* Each = dynamic_cast<TTarget*>(Document.GetNode(I)); Each && Each->GetNodeCount() > 0)
              Each->ClearStatus(Statuses);
      }
      if (Mode == 1 && LanguageIndex == -1) {
        for (int L = 0; L < Document.GetLanguageCount(); ++L) {
          if (L > 0) Task.WriteLn();
          Pass(Document, Mode, Target, LanguageIndex, L, Skip);
        }
      } else {
        Pass(Document, Mode, Target, LanguageIndex, LanguageIndex, Skip);
      }
    } catch (...) {
      // The document leaves its scanning state whatever happened inside the passes.
      Document.SetState(dsIdle);
      Document.SetLanguageIndex(Selected);
      throw;
    }
    if (Hooks().ReportUnknownComponents) Hooks().ReportUnknownComponents(Document);
    Document.ReloadGrid();
    Document.Renumber();
    Document.SetState(dsIdle);
    // Translating duplicates waits until the document is idle again and is limited to rows with
    // the status rsNew.
    if (GetScanSettings().AutoTranslateDuplicates) TranslateDuplicates(Document, -1, TRowStatuses{rsNew});
    Document.SetLanguageIndex(Selected);
    Document.RestoreBookmark();
    Document.RefreshView();
    // The summary comes after the duplicates are translated, so its counts include what that step
    // changed.
    WriteStatusSummary(Document, Task);
  } catch (...) {
    // The inner handler has already reset the document if a pass failed. This one ends the task,
    // so Start is paired with Stop on every path.
    Task.Stop();
    throw;
  }
  Task.Stop();
}

void ScanOrBuild(TDocument& Document, int Mode, TTarget* Target, int LanguageIndex,
                 std::span<const TTarget* const> Skip) {
  // Task outlives the inner call, so the document has its previous run task back before a task
  // made here is destroyed.
  TRunTask Task;
  ScanOrBuild(Document, Mode, Target, LanguageIndex, Skip, *Task);
}

void ScanDocument(TDocument& Document, TTarget* Target) {
  ScanOrBuild(Document, 0, Target, Document.GetSelectedLanguageIndex());
}

void ScanAll(TDocument& Document, std::span<const TTarget* const> Skip) {
  ScanOrBuild(Document, 0, nullptr, Document.GetSelectedLanguageIndex(), Skip);
}

void BuildDocument(TDocument& Document, TTarget* Target, int LanguageIndex) {
  ScanOrBuild(Document, 1, Target, LanguageIndex);
}

// One target that writes nothing but a multilingual file is enough to build every language for all
// targets. Without such a target only the selected language is built.
void BuildAll(TDocument& Document) {
  for (int I = 0; I < Document.GetNodeCount(); ++I) {
    const auto* Each = dynamic_cast<const TTarget*>(Document.GetNode(I));
    if (Each && OnlyMultilingualFile(*Each)) {
      BuildDocument(Document, nullptr, -1);
      return;
    }
  }
  BuildDocument(Document, nullptr, Document.GetSelectedLanguageIndex());
}

void ScanTargetCommand(TTarget& Target) {
  if (TDocument* Document = Target.GetDocument()) ScanDocument(*Document, &Target);
}

void BuildTargetCommand(TTarget& Target) {
  if (TDocument* Document = Target.GetDocument())
    BuildDocument(*Document, &Target, Document->GetSelectedLanguageIndex());
}

void ScanOrBuildTarget(TTarget& Target, int Mode) {
  TDocument* Document = Target.GetDocument();
  // The check stands before the try block, so a call outside a run throws to the caller instead of
  // being logged as a failed target.
  if (!Document || Document->GetState() != dsProcessing) throw Exception(res::SNotInScanMode);
  TTask* Task = ScanTaskOf(Target);
  int StepCount = 100;
  try {
    Target.StartScanTask();
    if (Task) Task->Step();
    // A refusal ends this target only. The caller's loop continues with the next target or output
    // item.
    if (!Target.PrepareScan(Mode, StepCount)) {
      if (Task) Task->WriteLn(Mode == 1 ? res::SBuildingCancelled : res::SScanningCancelled);
      return;
    }
    int Count = 0;
    Target.CountBeginScanSteps(Count);
    if (Task) Task->BeginSubSteps(Count);
    Target.BeginScan();
    if (Task) Task->EndSubSteps();

    if (Task) Task->BeginSubSteps(StepCount);
    {
      // A scan makes the target's objects by the thousand: cut from runs this thread holds.
      const TPoolAllocateBatch Objects;
      Target.Scan(Mode);
    }
    if (Task) Task->EndSubSteps();

    TLanguage* Native = Target.GetNativeLanguage();
    // The default from the document settings fills only an empty identifier, so one that is
    // already set wins.
    if (Native && Native->GetId().empty()) {
      const AnsiString Id = GetDocumentSettings().NativeLanguage;
      if (!Id.empty()) Native->SetId(Id);
    }
    Target.MarkUsed();

    Count = 0;
    Target.CountEndScanSteps(Count);
    if (Task) Task->BeginSubSteps(Count);
    Target.EndScan();
    if (Task) Task->EndSubSteps();

    if (Task) Task->BeginSubSteps(Target.CountNodes(false));
    Target.Loaded();
    if (Task) Task->EndSubSteps();
  } catch (const std::exception& E) {
    // One failing target is logged; the run goes on with the next one.
    if (Task) {
      // The exception may have come between BeginSubSteps and EndSubSteps, so the open group is
      // reset before the next target starts its own.
      Task->SetSubStepCount(0);
      Task->WriteException(E);
    }
  }
}

TTask* ScanTaskOf(const TNode& Node) { return ScanTaskOf(&Node); }

TTask* ScanTaskOf(const TNode* Node) {
  const TDocument* Document = Node ? Node->GetDocument() : nullptr;
  // The document's own run task takes precedence, so a run given a separate task does not report
  // to the global one.
  if (TTask* Task = Document ? Document->GetRunTask() : nullptr) return Task;
  return GlobalTask();
}

// The user is asked only if the setting allows it. If no SendCommand hook is installed, a yes has
// no effect.
void AskRescan() {
  if (!GetScanSettings().AutoRescan) return;
  if (!TaskUI().Confirm(res::SAskRescan, false)) return;
  if (Hooks().SendCommand) Hooks().SendCommand(RescanCommandId());
}

}  // namespace ql
