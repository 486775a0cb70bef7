// The task's user interaction in a Qt application: pending events, Escape as a cancel request,
// yes/no message boxes, the hourglass and timers.
#pragma once

#include <QObject>

#include <chrono>

#include "core/task_ui.h"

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

// Installs a TQtTaskUI as the task's user interface for the life of the scope.
class TQtTaskUIScope {
 public:
  TQtTaskUIScope();
  ~TQtTaskUIScope();
  TQtTaskUIScope(const TQtTaskUIScope&) = delete;
  TQtTaskUIScope& operator=(const TQtTaskUIScope&) = delete;

 private:
  TQtTaskUI FUI;
};

}  // namespace ql
