// The user interaction that long operations need: pending window messages, the Escape key,
// yes/no questions, the hourglass and timers. A windowing front end installs its own
// implementation; the headless one serves the command line and the tests.
#pragma once

#include <functional>
#include <memory>

#include "core/ql_string.h"

namespace ql {

// A repeating timer; destroying it stops it.
class ITaskTimer {
 public:
  virtual ~ITaskTimer() = default;
};

class ITaskUI {
 public:
  virtual ~ITaskUI() = default;
  // Takes the next pending window message off the queue; false when none waits.
  // IsEscapeKeyDown tells whether it is a key-down of Escape.
  virtual bool TakeMessage(bool& IsEscapeKeyDown) = 0;
  // Translates and dispatches the message taken last.
  virtual void DispatchTaken() = 0;
  // A yes/no confirmation; SafeAnswer is what a front end without a user takes.
  virtual bool Confirm(WideStringView Question, bool SafeAnswer) = 0;
  // Saves the screen cursor and shows the hourglass / restores the saved cursor.
  virtual void ShowHourglass() = 0;
  virtual void RestoreCursor() = 0;
  // A timer whose ticks arrive as window messages (so they run inside message processing).
  virtual std::unique_ptr<ITaskTimer> CreateTimer(int IntervalMs, std::function<void()> OnTick) = 0;
};

// No window: no messages but due timer ticks; questions are asked on the terminal when the
// standard input is one, otherwise answered with the safe answer, which is logged.
class THeadlessTaskUI : public ITaskUI {
 public:
  THeadlessTaskUI();
  ~THeadlessTaskUI() override;
  bool TakeMessage(bool& IsEscapeKeyDown) override;
  void DispatchTaken() override;
  bool Confirm(WideStringView Question, bool SafeAnswer) override;
  void ShowHourglass() override {}
  void RestoreCursor() override {}
  std::unique_ptr<ITaskTimer> CreateTimer(int IntervalMs, std::function<void()> OnTick) override;

  struct TTimers;

 private:
  std::shared_ptr<TTimers> FTimers;
};

// The installed implementation (the headless one until a front end installs another).
ITaskUI& TaskUI();
// Installs UI (not owned; nullptr goes back to the headless one).
void SetTaskUI(ITaskUI* UI);

}  // namespace ql
