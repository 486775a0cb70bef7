#include "document/rows.h"

#include "document/document.h"
#include "document/fields.h"
#include "document/links.h"

namespace ql {

// Rows: the parts the value fields' change protocol relies on. The rest of the row and
// translation behaviour joins this file when the rows are built.

TNode* TRow::GetNode() const { return FLink ? FLink->GetNode() : nullptr; }

TDocument* TRow::GetDocument() const { return FLink ? FLink->GetDocument() : nullptr; }

void TRow::NativeChanging() {
  const TDocument* Document = GetDocument();
  if (Document && (Document->IsLoading() || Document->GetUpdating())) return;
  if (!FNative || FNative->IsNull()) return;
  // After several changes the old native holds the value just before the latest one.
  FOldNative = QlCast<TField>(FNative->Clone());
  FOldNative->SetRow(this);
  SetStatus(rsChanged);
}

void TRow::Changing() {
  const TDocument* Document = GetDocument();
  if (Document && (Document->GetUpdating() || Document->IsBusy())) return;
  if (FLink) FLink->Changing();
}

void TRow::Changed() {
  TDocument* Document = GetDocument();
  if (Document) {
    if (Document->IsLoading()) return;
    Document->MarkModified();
    if (Document->GetState() == dsProcessing) return;
  }
  if (FLink) FLink->Changed();
  for (TLink* Link : FSharingLinks) Link->Changed();
  if (Document && !Document->GetUpdating()) Document->RefreshRow(this);
}

void TRow::SetStatus(TRowStatus Value) {
  if (Value == FStatus) return;
  if (FStatus == rsChanged) FOldNative.reset();
  FStatus = Value;
  Changed();
  if (TDocument* Document = GetDocument()) Document->UpdateStatusView();
}

}  // namespace ql
