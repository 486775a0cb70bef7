// The task's user interaction in a Qt application: pending events, Escape as a cancel request,
// yes/no message boxes, the hourglass and timers; and the questions of translating from a memory.
#pragma once

#include <QObject>

#include <chrono>

#include "core/task_ui.h"
#include "tm/document_memory.h"

namespace ql {

class TQtTaskUI : public QObject, public ITaskUI {
 public:
  TQtTaskUI();
  ~TQtTaskUI() override;

  // Handles the pending events; an Escape pressed meanwhile comes back as the message taken.
  bool TakeMessage(bool& IsEscapeKeyDown) override;
  void DispatchTaken() override {}
  bool Confirm(WideStringView Question, bool SafeAnswer) override;
  void ShowHourglass() override;
  void RestoreCursor() override;
  std::unique_ptr<ITaskTimer> CreateTimer(int IntervalMs, std::function<void()> OnTick) override;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool FPumping = false;
  bool FPumped = false;
  std::chrono::steady_clock::time_point FLastPump;
  int FEscapes = 0;
};

// Translating from a memory: the overwrite question (Yes, No, No to All, Yes to All) and the
// failures of a look-up, in message boxes.
class TQtTmQuestions : public ITmUserQuestions {
 public:
  TTmOverwriteAnswer AskOverwrite(const WideString& Current, const WideString& Context,
                                  const WideString& Found) override;
  void ShowMessage(const WideString& Text) override;
};

// Installs a TQtTaskUI as the task's user interface, and a TQtTmQuestions as the memory's
// questions, for the life of the scope.
class TQtTaskUIScope {
 public:
  TQtTaskUIScope();
  ~TQtTaskUIScope();
  TQtTaskUIScope(const TQtTaskUIScope&) = delete;
  TQtTaskUIScope& operator=(const TQtTaskUIScope&) = delete;

 private:
  TQtTaskUI FUI;
  TQtTmQuestions FTmQuestions;
};

}  // namespace ql
