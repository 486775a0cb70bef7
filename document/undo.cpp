/*
 * Keeps a linear history of edit steps for one document and moves through it in either direction.
 * The stack owns its events and gives each a pointer back to itself, through which the event finds
 * the document it acts on. Alongside the current index it tracks the index of the saved state and
 * a change serial, so that undo and redo can set the document's modified mark correctly. The
 * events differ in what they remember: some hold full copies of translations, while others only
 * reset a translation or repeat the original command.
 */
#include "document/undo.h"

#include "core/core_strings.h"
#include "core/format.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/rows.h"

namespace ql {

namespace {

void RefreshGrid(TDocument* Document) {
  if (Document) Document->RefreshGrid();
}

// The translation of Row at Index; nullptr for an index the row no longer has.
TTranslation* TranslationAt(TRow* Row, int32_t Index) {
  if (!Row || Index < 0 || Index >= Row->GetTranslationCount()) return nullptr;
  return Row->GetTranslation(Index);
}

}  // namespace

// --- TUndoEvent ---

TDocument* TUndoEvent::GetDocument() const { return FStack ? FStack->GetDocument() : nullptr; }

WideString TUndoEvent::ShortenText(const WideString& Text) {
  // A text of 20 characters is returned whole; one of 21 comes back as 23, the first 20 and three
  // dots.
  if (Text.size() < 21) return Text;
  return Text.substr(0, 20) + u"...";
}

// --- TUndoStack ---

TUndoEvent* TUndoStack::GetEvent(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(res::SListIndexError);
  return FEvents[static_cast<size_t>(Index)].get();
}

uint64_t TUndoStack::ChangeSerial() const { return FDocument ? FDocument->GetChangeSerial() : 0; }

void TUndoStack::Push(std::unique_ptr<TUndoEvent> Event) {
  // Returning here, before the redo tail is dropped, means that a null or empty event costs the
  // user no redo steps.
  if (!Event || Event->IsEmpty()) return;
  while (GetCount() > FCurrentIndex + 1) FEvents.pop_back();
  // With the document saved at index 4 and two steps undone, FCurrentIndex is 2. The loop above
  // has just destroyed events 3 and 4, so no step leads to the saved state any more.
  if (FCleanIndex > FCurrentIndex) FCleanIndex = NoCleanState;
  // The event reaches its document only through the stack, so this must be set before its Undo or
  // Redo can have any effect on the document.
  Event->SetStack(this);
  FEvents.push_back(std::move(Event));
  ++FCurrentIndex;
  // The changes of the action that pushed it are this step's, those before the push and after.
  FStepSinceSeal = true;
  if (FDocument) FDocument->NotifyChange(false);
}

// The destructor also comes through here, and the document is asked for its modified flag and
// change serial, so FDocument must be null or still alive when the stack is destroyed.
void TUndoStack::Clear() {
  while (!FEvents.empty()) FEvents.pop_back();
  FCurrentIndex = -1;
  // An unmodified document is as saved with no step to undo; a modified one cannot come back to
  // that state by undo any more.
  FCleanIndex = FDocument && FDocument->GetModified() ? NoCleanState : -1;
  FAccounted = ChangeSerial();
  FStepSinceSeal = false;
}

void TUndoStack::SetClean() {
  FCleanIndex = FCurrentIndex;
  FAccounted = ChangeSerial();
  FStepSinceSeal = false;
}

void TUndoStack::SealChanges() {
  // If the serial was 7 at the last seal and is 9 now, something changed. When a step was pushed,
  // undone or redone in between, the change is counted as that step's; otherwise the saved state
  // becomes unreachable.
  if (ChangeSerial() != FAccounted && !FStepSinceSeal) FCleanIndex = NoCleanState;
  FAccounted = ChangeSerial();
  FStepSinceSeal = false;
}

// Must run after FCurrentIndex has moved, because IsClean compares that index with the saved one.
void TUndoStack::StepDone() {
  FStepSinceSeal = true;
  if (FDocument) FDocument->SetModified(!IsClean());
}

WideString TUndoStack::GetUndoCaption() const { return CanUndo() ? GetEvent(FCurrentIndex)->GetCaption() : WideString(); }

WideString TUndoStack::GetRedoCaption() const {
  return CanRedo() ? GetEvent(FCurrentIndex + 1)->GetCaption() : WideString();
}

void TUndoStack::Undo() {
  if (!CanUndo()) return;
  // Sealing comes first so that earlier unrecorded changes are judged on their own, before this
  // step's changes move the serial and set FStepSinceSeal.
  SealChanges();
  GetEvent(FCurrentIndex)->Undo();
  --FCurrentIndex;
  StepDone();
}

void TUndoStack::Redo() {
  if (!CanRedo()) return;
  SealChanges();
  GetEvent(FCurrentIndex + 1)->Redo();
  ++FCurrentIndex;
  StepDone();
}

// --- TSelectLanguageEvent ---

WideString TSelectLanguageEvent::GetCaption() const {
  return Format(res::SSelectLanguageEvent, {FNewLanguage ? FNewLanguage->LocalizedName : WideString()});
}

void TSelectLanguageEvent::Undo() {
  TDocument* Document = GetDocument();
  // The index is asked of the language now, not stored with the event, so it is the language's
  // present position.
  if (Document && FOldLanguage) Document->SwitchLanguage(FOldLanguage->GetIndex());
}

void TSelectLanguageEvent::Redo() {
  TDocument* Document = GetDocument();
  if (Document && FNewLanguage) Document->SwitchLanguage(FNewLanguage->GetIndex());
}

// --- translate duplicates ---

TDuplicateTranslation::TDuplicateTranslation() = default;
// Defined here because destroying Copy needs the complete TTranslation type.
TDuplicateTranslation::~TDuplicateTranslation() = default;

void TDuplicateTranslation::Revert() {
  // Undo empties the translation by a reset; no earlier value is kept. Copy serves Restore only.
  if (TTranslation* Translation = TranslationAt(Row, LanguageIndex)) Translation->Reset();
}

void TDuplicateTranslation::Restore() {
  TTranslation* Translation = TranslationAt(Row, LanguageIndex);
  if (Translation && Copy) Translation->Assign(*Copy);
}

// Row must be set before the first call: each record takes it from here, and a record with a null
// row is skipped by both Revert and Restore.
void TDuplicateRow::Add(int32_t Index, const TTranslation& Translation) {
  auto Record = std::make_unique<TDuplicateTranslation>();
  Record->Row = Row;
  Record->LanguageIndex = Index;
  Record->Copy = QlCast<TTranslation>(Translation.Clone());
  FTranslations.Add(std::move(Record));
}

void TDuplicateRow::Undo() {
  for (int I = 0; I < FTranslations.Count(); ++I) FTranslations.ItemAs<TDuplicateTranslation>(I)->Revert();
}

void TDuplicateRow::Redo() {
  for (int I = 0; I < FTranslations.Count(); ++I) FTranslations.ItemAs<TDuplicateTranslation>(I)->Restore();
}

WideString TTranslateDuplicatesEvent::GetCaption() const { return res::STranslateDuplicatesEvent; }

void TTranslateDuplicatesEvent::Undo() {
  for (int I = 0; I < FRows.Count(); ++I) FRows.ItemAs<TDuplicateRow>(I)->Undo();
  RefreshGrid(GetDocument());
}

void TTranslateDuplicatesEvent::Redo() {
  for (int I = 0; I < FRows.Count(); ++I) FRows.ItemAs<TDuplicateRow>(I)->Redo();
  RefreshGrid(GetDocument());
}

void TTranslateDuplicatesEvent::AddRow(std::unique_ptr<TDuplicateRow> DuplicateRow) {
  if (DuplicateRow) FRows.Add(std::move(DuplicateRow));
}

// --- TAutoTranslateEvent ---

WideString TAutoTranslateEvent::GetCaption() const {
  return Format(res::SAutoTranslateEvent, {FNativeText, FTranslationText});
}

// ---- TTranslationsEvent

struct TTranslationsEvent::TChange {
  TRow* Row;  // not owned
  int32_t LanguageIndex;
  // After stays null until Finish fills it, and Apply dereferences it, so Finish has to run before
  // Redo.
  std::unique_ptr<TTranslation> Before, After;
};

namespace {

std::unique_ptr<TTranslation> CopyOf(const TTranslation& Translation) {
  auto Copy = QlCreate<TTranslation>();
  Copy->Assign(Translation);
  return Copy;
}

// A missing value and a null field count as equal. The values are compared only when both are
// present, and their classes must match before Equals is asked.
bool SameTranslation(const TTranslation& A, const TTranslation& B) {
  const TField* VA = A.GetValue();
  const TField* VB = B.GetValue();
  const bool NullA = !VA || VA->IsNull(), NullB = !VB || VB->IsNull();
  if (NullA != NullB || (!NullA && (&VA->ClassType() != &VB->ClassType() || !VA->Equals(*VB)))) return false;
  return A.GetComment() == B.GetComment() && A.GetStatus() == B.GetStatus() && A.GetPercent() == B.GetPercent() &&
         A.GetHidden() == B.GetHidden() && A.GetTest() == B.GetTest();
}

template <class F>
void ForEachRowOf(const TNode& Node, F&& Visit) {
  for (int I = 0; I < Node.GetRowCount(); ++I) Visit(*Node.GetRow(I));
  for (int I = 0; I < Node.GetNodeCount(); ++I) ForEachRowOf(*Node.GetNode(I), Visit);
}

}  // namespace

TTranslationsEvent::TTranslationsEvent(const TDocument& Document, int LanguageIndex, WideString Caption)
    : FCaption(std::move(Caption)) {
  // For three rows with two translations each, -1 makes six copies and language index 1 makes
  // three.
  ForEachRowOf(Document, [&](TRow& Row) {
    for (int I = 0; I < Row.GetTranslationCount(); ++I)
      if (LanguageIndex < 0 || I == LanguageIndex) FChanges.push_back({&Row, I, CopyOf(*Row.GetTranslation(I)), {}});
  });
}

TTranslationsEvent::TTranslationsEvent(WideString Caption) : FCaption(std::move(Caption)) {}

TTranslationsEvent::~TTranslationsEvent() = default;

// Call it once for each translation, before the change. Entries are applied in order, so on undo a
// second entry for the same translation would override the first. An index out of range is
// ignored.
void TTranslationsEvent::Record(TRow& Row, int LanguageIndex) {
  if (LanguageIndex >= 0 && LanguageIndex < Row.GetTranslationCount())
    FChanges.push_back({&Row, LanguageIndex, CopyOf(*Row.GetTranslation(LanguageIndex)), {}});
}

void TTranslationsEvent::Finish() {
  std::vector<TChange> Changed;
  for (TChange& Change : FChanges) {
    // The row may have fewer translations than when the copy was made; such an entry is dropped.
    if (Change.LanguageIndex >= Change.Row->GetTranslationCount()) continue;
    const TTranslation& Now = *Change.Row->GetTranslation(Change.LanguageIndex);
    if (SameTranslation(*Change.Before, Now)) continue;
    Change.After = CopyOf(Now);
    Changed.push_back(std::move(Change));
  }
  // If six translations were copied and two differ, two remain. If none differ the list is empty,
  // IsEmpty returns true and Push discards the event.
  FChanges = std::move(Changed);
}

// State is a pointer to member that selects Before or After, so one loop serves both directions.
void TTranslationsEvent::Apply(std::unique_ptr<TTranslation> TChange::*State) {
  for (TChange& Change : FChanges)
    if (TTranslation* Translation = TranslationAt(Change.Row, Change.LanguageIndex))
      Translation->Assign(*(Change.*State));
  // This mark is provisional when the stack runs the event: StepDone then sets it again from the
  // saved index.
  if (TDocument* Document = GetDocument()) Document->MarkModified();
  RefreshGrid(GetDocument());
}

void TTranslationsEvent::Undo() { Apply(&TChange::Before); }

void TTranslationsEvent::Redo() { Apply(&TChange::After); }

// No language is stored with the rows, so the translation reset is the one that is current when
// undo runs.
void TAutoTranslateEvent::Undo() {
  for (TRow* Row : FRows)
    if (TTranslation* Translation = Row->GetCurrentTranslation()) Translation->Reset();
  RefreshGrid(GetDocument());
}

void TAutoTranslateEvent::Redo() {
  for (TRow* Row : FRows) {
    TTranslation* Translation = Row->GetCurrentTranslation();
    if (!Translation) continue;
    // The translation may hold no value object, and SetText needs one.
    if (!Translation->GetValue()) Translation->CreateValue();
    Translation->GetValue()->SetText(FTranslationText);
    Translation->SetStatus(tsAutoTranslated);
  }
  RefreshGrid(GetDocument());
}

// ---- TNodeStatusEvent ---------------------------------------------------------------------------

TNodeStatusEvent::TNodeStatusEvent(TNode& Node, TRowStatus Status) : FNode(&Node), FStatus(Status) { Record(Node); }

TNodeStatusEvent::~TNodeStatusEvent() = default;

// Walks the subtree and notes only nodes and rows whose status differs from FStatus. If nothing
// differs both lists stay empty, which makes the event empty.
void TNodeStatusEvent::Record(TNode& Node) {
  if (Node.GetStatus() != FStatus) FNodes.emplace_back(&Node, Node.GetStatus());
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    if (!Row || Row->GetStatus() == FStatus) continue;
    const TField* Old = Row->GetOldNative();
    // The old native is cloned so that the event has its own copy after the row drops the field; a
    // row without one stores null.
    FRows.push_back({Row, Row->GetStatus(), Old ? QlCast<TField>(Old->Clone()) : nullptr});
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) Record(*Node.GetNode(I));
}

WideString TNodeStatusEvent::GetCaption() const {
  return Format(res::SNodeStatusEvent, {WideString(RowStatusTexts[FStatus])});
}

bool TNodeStatusEvent::IsEmpty() const { return FNodes.empty() && FRows.empty(); }

void TNodeStatusEvent::Undo() {
  TDocument* Document = GetDocument();
  {
    // The inner braces end the update block before the grid is reloaded below.
    TDocumentUpdateBlock Block(Document, false);
    for (const auto& [Node, Status] : FNodes) Node->SetStatus(Status);
    for (const TRowState& State : FRows) {
      State.Row->SetStatus(State.Status);
      // A row that already has an old native keeps it; the saved copy is used only where there is
      // none.
      if (State.OldNative && !State.Row->GetOldNative()) State.Row->CreateOldNative()->Assign(*State.OldNative);
    }
  }
  if (Document) {
    Document->ReloadGrid();
    Document->InvalidateView();
  }
}

void TNodeStatusEvent::Redo() {
  // Redo repeats the command on the root of the subtree; the recorded lists are needed for undo
  // alone.
  FNode->SetStatusAll(FStatus);
  if (TDocument* Document = GetDocument()) {
    Document->ReloadGrid();
    Document->InvalidateView();
  }
}

}  // namespace ql
