/*
 * Runs timers by polling, with no thread of its own. CreateTimer lists an entry, TakeMessage picks
 * the first due one and DispatchTaken runs its handler, so ticks come only while a caller keeps
 * alternating the last two. List, pending slot and timer handles share the entries, which lets a
 * handler create or destroy timers, even its own.
 */
#include "core/task_ui.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

#include "core/debug_log.h"

namespace ql {

namespace {

using TClock = std::chrono::steady_clock;

struct TTimerEntry {
  std::chrono::milliseconds Interval;
  TClock::time_point Due;
  std::function<void()> OnTick;
  bool Alive = true;
};

}  // namespace

struct THeadlessTaskUI::TTimers {
  std::vector<std::shared_ptr<TTimerEntry>> List;
  std::shared_ptr<TTimerEntry> Taken;
};

namespace {

class THeadlessTimer : public ITaskTimer {
 public:
  THeadlessTimer(std::weak_ptr<THeadlessTaskUI::TTimers> Owner, std::shared_ptr<TTimerEntry> Entry)
      : FOwner(std::move(Owner)), FEntry(std::move(Entry)) {}
  // Clearing Alive also stops a tick already taken but not yet dispatched. The weak owner lets a
  // timer outlive the UI.
  ~THeadlessTimer() override {
    FEntry->Alive = false;
    if (auto Timers = FOwner.lock()) std::erase(Timers->List, FEntry);
  }

 private:
  std::weak_ptr<THeadlessTaskUI::TTimers> FOwner;
  std::shared_ptr<TTimerEntry> FEntry;
};

}  // namespace

THeadlessTaskUI::THeadlessTaskUI() : FTimers(std::make_shared<TTimers>()) {}
THeadlessTaskUI::~THeadlessTaskUI() = default;

bool THeadlessTaskUI::TakeMessage(bool& IsEscapeKeyDown) {
  IsEscapeKeyDown = false;
  // No window, so the only messages are the ticks of due timers.
  const TClock::time_point Now = TClock::now();
  for (const auto& Entry : FTimers->List) {
    if (Entry->Alive && Entry->Due <= Now) {
      // Counted from now, so missed ticks merge: with a 100 ms interval, due at 100 but polled at
      // 350, it ticks once and is next due at 450.
      Entry->Due = Now + Entry->Interval;
      FTimers->Taken = Entry;
      return true;
    }
  }
  return false;
}

void THeadlessTaskUI::DispatchTaken() {
  // Moved out first, because the handler may itself process messages and fill the slot again; the
  // local reference keeps the running handler alive if it destroys its timer.
  std::shared_ptr<TTimerEntry> Entry = std::move(FTimers->Taken);
  FTimers->Taken.reset();
  if (!Entry || !Entry->Alive || !Entry->OnTick) return;
  // As a message loop does, a failing handler is reported and does not end the loop.
  try {
    Entry->OnTick();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
  }
}

bool THeadlessTaskUI::Confirm(WideStringView Question, bool SafeAnswer) {
  const std::string Text = WideToUtf8(Question);
  if (!isatty(STDIN_FILENO)) {
    const std::string Note = Text + " -> " + (SafeAnswer ? "Yes" : "No") + " (no terminal to ask)";
    std::fprintf(stderr, "%s\n", Note.c_str());
    if (DebugLogRunning()) DebugLog(Note, 1);
    return SafeAnswer;
  }
  for (;;) {
    std::fprintf(stderr, "%s [y/n] ", Text.c_str());
    std::fflush(stderr);
    char Line[64];
    // End of input takes the safe answer, as asking again would loop forever; an empty line does
    // ask again.
    if (!std::fgets(Line, sizeof Line, stdin)) return SafeAnswer;
    const char C = Line[0];
    if (C == 'y' || C == 'Y') return true;
    if (C == 'n' || C == 'N') return false;
  }
}

std::unique_ptr<ITaskTimer> THeadlessTaskUI::CreateTimer(int IntervalMs, std::function<void()> OnTick) {
  auto Entry = std::make_shared<TTimerEntry>();
  // At least 1 ms: with 0 the entry would be due again at once, and a loop draining messages would
  // never end.
  Entry->Interval = std::chrono::milliseconds(std::max(IntervalMs, 1));
  Entry->Due = TClock::now() + Entry->Interval;
  Entry->OnTick = std::move(OnTick);
  FTimers->List.push_back(Entry);
  return std::make_unique<THeadlessTimer>(FTimers, Entry);
}

namespace {
ITaskUI* GInstalledUI = nullptr;
}  // namespace

ITaskUI& TaskUI() {
  static THeadlessTaskUI Headless;
  // Timers stay with the UI that created them when another is installed.
  return GInstalledUI ? *GInstalledUI : Headless;
}

void SetTaskUI(ITaskUI* UI) { GInstalledUI = UI; }

}  // namespace ql
