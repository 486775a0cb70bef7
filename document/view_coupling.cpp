// The document's coupling to its view: refreshes, selection, the bookmark, the commands on the
// active target and the target events. Without a view every operation does nothing.
#include "document/view_coupling.h"

#include <algorithm>

#include "core/confirmation.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/task.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/targets.h"
#include "document/undo.h"

namespace ql {

void TDocumentBookmark::Clear() {
  Path.clear();
  Column = 0;
  Row = 0;
  Context.clear();
}

// Being a function-local static, the table exists from the first call on, so code that installs
// services during start-up can't reach it too early.
TDocumentServices& DocumentServices() {
  static TDocumentServices Services;
  return Services;
}

// Assigns over the same object, so references from DocumentServices() stay valid while each
// installed function becomes empty again.
void ResetDocumentServices() { DocumentServices() = TDocumentServices{}; }

// ---- View access ----------------------------------------------------------------------------

IDocumentViewEx* TDocument::GetViewEx() const { return dynamic_cast<IDocumentViewEx*>(FView); }

IGrid* TDocument::GetGrid() const { return FView ? FView->GetGrid() : nullptr; }

INodeTreeView* TDocument::GetNodeTree() const {
  IDocumentViewEx* View = GetViewEx();
  return View ? View->GetNodeTreeView() : nullptr;
}

// Null means either no node tree or no selection; callers treat both alike.
TNode* TDocument::GetSelectedNode() const {
  INodeTreeView* Tree = GetNodeTree();
  return Tree ? Tree->GetSelectedNode() : nullptr;
}

void TDocument::SelectNode(TNode* Node) {
  if (INodeTreeView* Tree = GetNodeTree()) Tree->SelectNode(Node);
}

// A project with a single node needs no selection: that node is the active target. With more
// nodes, the target is the one the selected node belongs to, and null when nothing is selected.
TTarget* TDocument::GetActiveTarget() const {
  if (GetNodeCount() == 1) return dynamic_cast<TTarget*>(GetNode(0));
  TNode* Selected = GetSelectedNode();
  return Selected ? Selected->GetTarget() : nullptr;
}

// Ignored while the document is busy, so selection changes made during a long operation don't
// rebuild the node view.
void TDocument::NodeSelected() {
  if (!FView || IsBusy()) return;
  FView->ShowNode(GetSelectedNode());
  FView->RepaintNodeView();
  NotifyChange(false);
}

void TDocument::PostEdit() {
  if (IGrid* Grid = GetGrid()) Grid->PostEdit();
}

void TDocument::InvalidateView() {
  if (IDocumentViewEx* View = GetViewEx()) View->Repaint();
}

// Skipped during an update, unlike InvalidateView, which repaints even then.
void TDocument::InvalidateTree() {
  if (FUpdating) return;
  if (INodeTreeView* Tree = GetNodeTree()) Tree->Repaint();
}

void TDocument::RefreshView() {
  if (FView) FView->Refresh();
}

void TDocument::RefreshGrid() {
  if (IGrid* Grid = GetGrid()) Grid->RefreshRows();
}

void TDocument::ReloadGrid() {
  if (IGrid* Grid = GetGrid()) Grid->Reload();
}

void TDocument::RefreshRow(TRow* Row) {
  if (IGrid* Grid = GetGrid()) Grid->RefreshRow(Row);
}

void TDocument::SwitchLanguageColumns(TLanguage* OldLanguage, TLanguage* NewLanguage) {
  if (IGrid* Grid = GetGrid()) Grid->SwitchLanguage(OldLanguage, NewLanguage);
}

void TDocument::UpdateStatusCounts() {
  if (!FView || FUpdating) return;
  if (IStatusView* Status = FView->GetStatusView()) Status->UpdateCounts();
}

void TDocument::UpdateStatusRow() {
  if (!FView || FUpdating) return;
  if (IStatusView* Status = FView->GetStatusView()) Status->UpdateCurrentRow();
}

// Returns whether the grid holds the row. The row's node is selected before the search, because
// selecting a node changes what the grid shows. The column is touched only after the row was
// found.
bool TDocument::GotoRow(TRow* Row, bool SelectRowNode, int Column, bool SelectColumn) {
  IGrid* Grid = GetGrid();
  if (!Grid || !Row) return false;
  if (SelectRowNode) SelectNode(Row->GetNode());
  const bool Found = Grid->FindRow(Row) >= 0;
  if (Found && SelectColumn) Grid->SelectColumnById(Column);
  return Found;
}

TMyPrinter* TDocument::GetPrinter() {
  // The printer is made on first use and then kept. While no service is installed the result is
  // null, and a later call tries again.
  if (!FPrinter && DocumentServices().CreatePrinter) FPrinter = DocumentServices().CreatePrinter(*this);
  return FPrinter.get();
}

void TDocument::PrintRow(TMyPrinter& Page) {
  if (IGrid* Grid = GetGrid()) Grid->PrintRows(Page, 3);
}

// Attaching sets up the languages and collapses or expands the nodes inside one update; passing
// null only detaches and leaves the language state as it is.
void TDocument::SetView(IDocumentView* View) {
  FView = View;
  if (!View) return;
  BeginUpdate(false);
  try {
    if (OnViewAttach) OnViewAttach(this);
    // Resetting to -1 first makes the switch to language 0 start from the same state, whatever
    // index was set before.
    SetLanguageIndex(-1);
    if (GetLanguageCount() > 0) SwitchLanguage(0);
    if (OnLanguageChange) OnLanguageChange(this);
    for (int I = 0; I < GetNodeCount(); ++I) GetNode(I)->ExpandAll(false);
  } catch (...) {
    // The update must be closed on this path too, or FUpdating-dependent repaints would stay off
    // after a failed attach.
    EndUpdate();
    throw;
  }
  EndUpdate();
  CurrentNativeIndex();
}

// ---- Bookmark -------------------------------------------------------------------------------

void TDocument::SaveBookmark() {
  INodeTreeView* Tree = GetNodeTree();
  if (!Tree) return;
  // Cleared first so that a context from an earlier save can't survive when the grid has no
  // current row now.
  FBookmark->Clear();
  FBookmark->Path = Tree->GetSelectionPath();
  if (IGrid* Grid = GetGrid()) {
    FBookmark->Column = Grid->GetCurrentColumn();
    FBookmark->Row = Grid->GetCurrentRowIndex();
    if (Grid->GetCurrentRow()) FBookmark->Context = Utf8ToWide(Grid->GetCurrentRowContext());
  }
  // Comes last: dropping the selection earlier would lose the path and grid position read above.
  SelectNode(nullptr);
}

void TDocument::RestoreBookmark() {
  INodeTreeView* Tree = GetNodeTree();
  if (!Tree) return;
  if (!FBookmark->Path.empty()) Tree->SelectPath(FBookmark->Path);
  if (IGrid* Grid = GetGrid()) {
    // The column count may have shrunk since the save; a column that no longer exists is left
    // alone.
    if (FBookmark->Column < Grid->GetColumnCount()) Grid->SetCurrentColumn(FBookmark->Column);
    // The context is tried first because row indexes can shift during a scan. Only if it isn't
    // found does the old index serve, clamped to the grid: a saved row 7 in a grid of 5 rows gives
    // 4.
    if (!FBookmark->Context.empty() && Grid->FindRowByContext(WideToUtf8(FBookmark->Context)) < 0)
      Grid->SetCurrentRow(std::max(0, std::min(FBookmark->Row, Grid->GetRowCount() - 1)));
  }
  // If the path led to no selected node, the first target is selected instead.
  if (!Tree->GetSelectedNode()) SelectNode(GetFirstTarget());
  NotifyChange(false);
}

// ---- Events ---------------------------------------------------------------------------------

void TDocument::TargetAdded(TTarget* Target) {
  if (OnTargetAdded) OnTargetAdded(Target);
}

void TDocument::TargetRemoving(TTarget* Target) {
  if (OnTargetRemoving) OnTargetRemoving(Target);
}

void TDocument::DoCopy() {
  if (OnCopy) OnCopy(this);
}

// ---- Target commands ------------------------------------------------------------------------

void TDocument::OpenActiveOriginal() {
  if (TTarget* Target = GetActiveTarget()) Target->OpenOriginal();
}

void TDocument::RunActiveTarget() {
  TTarget* Target = GetActiveTarget();
  if (!Target) return;
  // The build check below compares against the project file's date, so an unsaved project stops
  // here with a message: a box in the view, or a hint to the running task when there is no such
  // view.
  if (FFileName.empty()) {
    if (IDocumentViewEx* View = GetViewEx())
      View->ShowInformation(res::SSaveProjectFirst);
    else if (TTask* Task = GlobalTask())
      Task->WriteHint(res::SSaveProjectFirst);
    return;
  }
  const TDocumentSettings Settings = GetDocumentSettings();
  // Saving must precede the date check. It renews the project file's date, so a target built
  // before the save counts as outdated and is built again before it runs.
  if (FModified && Settings.AutoSave) Save();
  if (Settings.AutoBuild && Target->GetBuildTime() < GetFileDateTime(FFileName, true))
    BuildDocument(*this, Target, FSelectedLanguageIndex);
  Target->Run();
}

void TDocument::DeleteTarget(int Index) {
  if (Index < 0 || Index >= GetNodeCount()) throw EListError(res::SListIndexError);
  // The selection is dropped while the node still exists, so the view doesn't keep pointing at a
  // freed one.
  SelectNode(nullptr);
  // Undo events may name the target's nodes: none may outlive them.
  GetUndoStack().Clear();
  TNode* Node = GetNode(Index);
  // The node is detached from its owner before it is deleted; a target hangs on the document,
  // another node on its parent.
  if (auto* Target = dynamic_cast<TTarget*>(Node)) Target->SetDocument(nullptr);
  else Node->SetParent(nullptr);
  delete Node;
  Renumber();
  // Selects the node that moved into the gap, or the new last one. Deleting index 2 of 3 selects
  // 1; deleting the only node gives -1 and selects nothing.
  if (Index >= GetNodeCount()) --Index;
  if (Index != -1) SelectNode(GetNode(Index));
  MarkModified();
  InvalidateTree();
}

void TDocument::RemoveTarget(TTarget* Target) {
  // A target of another document is ignored, since its index would name a different node here.
  if (!Target || Target->GetParent() != this) return;
  if (ConfirmDlgFmt(res::SConfirmRemoveTarget, {Target->GetCaption()})) DeleteTarget(Target->GetIndex());
}

void TDocument::RemoveSelectedTarget() {
  if (auto* Target = dynamic_cast<TTarget*>(GetSelectedNode())) RemoveTarget(Target);
}

}  // namespace ql
