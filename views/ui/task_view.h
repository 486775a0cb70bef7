// The "Log" sheet of the information page: the global task's log lines, read-only and scrollable
// both ways, with commands to save, print, copy and clear them.
#pragma once

#include <filesystem>

#include "views/ui/sheet_control.h"
#include "core/view_hooks.h"

class QKeyEvent;
class QPaintEvent;
class QPrinter;

namespace ql {

class TMyPrinter;
class TTask;

class TTaskView : public TSheetControl, public ITaskView {
 public:
  explicit TTaskView(QWidget* Parent = nullptr);
  ~TTaskView() override;

  // The task whose log is shown; nothing is shown without one.
  TTask* GetTask() const { return FTask; }
  void SetTask(TTask* Task);
  int GetLineCount() const;
  int GetMaxWidth() const { return FMaxWidth; }
  int32_t Margin = 4;

  // The lines as the wide string list saves them: UTF-16 little endian with a byte-order mark,
  // each line ended by CR LF. The file is replaced only once it is complete.
  void SaveToFile(const std::filesystem::path& FileName) const;
  // The lines joined with CR LF, as ANSI and as Unicode text; a NUL in a line is copied as U+2400
  // so that the text goes on past it.
  void CopyToClipboard() const;
  // Each line below the previous one by its text height; a line that would pass the page's
  // bottom starts a new page.
  void Print(TMyPrinter& Printer) const;
  void ClearLog();
  // Measures the widest line and updates the scroll bars.
  void UpdateMaxWidth();

  // The menu's commands with their dialogs.
  void SaveCommand();
  void PrintCommand();

  void FillPopupMenu(TQlPopupMenu& Menu) override;

  // ITaskView
  void TaskStarted() override;
  void TaskStopped() override;
  void FollowLog() override;
  void LogCleared() override;

  // Scrolling: pixels across, lines down.
  int32_t GetHorzRange() const override { return FMaxWidth; }
  int32_t GetHorzPageSize() const override;
  int32_t GetVertRange() const override { return GetLineCount(); }
  int32_t GetVertPageSize() const override;

 protected:
  // Dialogs, replaced by the tests: the chosen file name (empty: cancelled), the print dialog
  // on Printer (false: cancelled), an error message.
  virtual std::filesystem::path AskSaveFileName();
  virtual bool AskPrinter(QPrinter& Printer);
  virtual void ShowError(const WideString& Message);

  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void ScrollToLastPage();
  int LineHeight() const;

  TTask* FTask = nullptr;  // not owned
  int32_t FMaxWidth = 0;
};

}  // namespace ql
