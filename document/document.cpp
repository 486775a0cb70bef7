#include "document/document.h"

#include "core/view_hooks.h"

namespace ql {

// The document: change notification and view coupling. The rest joins this file when the
// document is built.

void TDocument::NotifyChange(bool Force) {
  if (OnChange && (Force || (!FUpdating && !IsBusy()))) OnChange(this);
}

void TDocument::SetModified(bool Value) {
  if (Value == FModified) return;
  FModified = Value;
  NotifyChange(false);
}

void TDocument::MarkModified() {
  if (FState != dsLoading) SetModified(true);
}

void TDocument::UpdateStatusView() {
  if (!FView) return;
  if (IStatusView* Status = FView->GetStatusView()) Status->UpdateCounts();
}

void TDocument::RefreshRow(TRow* Row) {
  if (!FView) return;
  if (IGrid* Grid = FView->GetGrid()) Grid->RefreshRow(Row);
}

}  // namespace ql
