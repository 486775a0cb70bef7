// What the engine asks of the editor views. The views implement these interfaces; the engine
// holds optional, non-owning pointers and calls a view only when one is attached (the converter
// attaches none). None of these calls fails or raises.
#pragma once

#include "core/ql_string.h"

namespace ql {

class TNode;
class TNodeTree;
class TRow;
class TLanguage;
class TMyPrinter;

enum TPageMode { pmTask, pmValidate, pmStatus, pmNode };

// The task log view; it reads the task's log (texts and severities) to paint it.
class ITaskView {
 public:
  virtual ~ITaskView() = default;
  // Scrolls to the first line.
  virtual void TaskStarted() = 0;
  // Scrolls so the last line shows, measures the widest line, updates the scroll bars.
  virtual void TaskStopped() = 0;
  // Live log: shows the last lines when the first visible one is above the last screenful,
  // then repaints.
  virtual void FollowLog() = 0;
  // After the log was cleared: updates the scroll bars and repaints.
  virtual void LogCleared() = 0;
};

// The information panel with its task, validation, status and node pages.
class IInfoPage {
 public:
  virtual ~IInfoPage() = default;
  virtual void ShowPage(TPageMode PageMode) = 0;
  // The task view the panel created; nullptr when none.
  virtual ITaskView* GetTaskView() = 0;
};

class IStatusView {
 public:
  virtual ~IStatusView() = default;
  // Recounts the grid's rows by status and their text totals, and repaints.
  virtual void UpdateCounts() = 0;
  // Lengths of the current row's native and translation texts, and repaints.
  virtual void UpdateCurrentRow() = 0;
};

class IValidateView {
 public:
  virtual ~IValidateView() = default;
  virtual void Repaint() = 0;
  // Selects the first result, updates the scroll range, repaints.
  virtual void UpdateList() = 0;
};

// The column that shows one language's translations.
class ITranslationCol {
 public:
  virtual ~ITranslationCol() = default;
  virtual void SetVisible(bool Value) = 0;
  virtual int GetWidth() const = 0;
  // Values below 1 become 1.
  virtual void SetWidth(int Width) = 0;
};

// The translation grid.
class IGrid {
 public:
  virtual ~IGrid() = default;
  // Ends an edit in progress and keeps its value.
  virtual void PostEdit() = 0;
  virtual void RefreshRows() = 0;
  // Reloads the rows of the selected node, unless reloads are held back.
  virtual void Reload() = 0;
  virtual void RefreshRow(TRow* Row) = 0;
  virtual void SwitchLanguage(TLanguage* OldLanguage, TLanguage* NewLanguage) = 0;
  virtual int GetCurrentColumn() const = 0;
  virtual void SetCurrentColumn(int Index) = 0;
  virtual int GetCurrentRowIndex() const = 0;
  // Below 0 becomes 0.
  virtual void SetCurrentRow(int Index) = 0;
  virtual int GetColumnCount() const = 0;
  virtual int GetRowCount() const = 0;
  virtual TRow* GetCurrentRow() const = 0;
  // The current row's context relative to the grid's node.
  virtual AnsiString GetCurrentRowContext() const = 0;
  // Index of the first row with that context (made current), or -1.
  virtual int FindRowByContext(const AnsiString& Context) = 0;
  // Index of Row (made current), or -1.
  virtual int FindRow(TRow* Row) = 0;
  virtual bool SelectColumnById(int Id) = 0;
  virtual void PrintRows(TMyPrinter& Page, int Options) = 0;
};

// The editor's view of one document.
class IDocumentView {
 public:
  virtual ~IDocumentView() = default;
  virtual TNodeTree* GetTree() = 0;
  virtual IGrid* GetGrid() = 0;
  virtual void ShowNode(TNode* Node) = 0;
  // The node editor refreshes and the frame repaints.
  virtual void Refresh() = 0;
  // The node editor alone refreshes (the grid repaints the rows it changed itself).
  virtual void RefreshNodeEditor() { Refresh(); }
  virtual IInfoPage* GetInfoPage() = 0;
  virtual void RepaintNodeView() = 0;
  virtual IStatusView* GetStatusView() = 0;
};

}  // namespace ql
