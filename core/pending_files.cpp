#include "core/pending_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace ql {

namespace {

// Fixed slots: the signal handler may not allocate or lock.
constexpr int SlotCount = 32;
constexpr size_t MaxPath = 4096;

enum : int { psFree = 0, psFilling = 1, psSet = 2 };

struct TSlot {
  std::atomic<int> State{psFree};
  char Path[MaxPath];
};

TSlot GSlots[SlotCount];

constexpr int FatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void OnFatalSignal(int Signal) {
  RemovePendingFiles();
  // Then end as the signal would have, so the caller sees the usual status.
  ::signal(Signal, SIG_DFL);
  ::raise(Signal);
}

}  // namespace

int RegisterPendingFile(const std::filesystem::path& FileName) {
  const std::string& Name = FileName.native();
  if (Name.empty() || Name.size() >= MaxPath) return -1;
  for (int I = 0; I < SlotCount; ++I) {
    int Expected = psFree;
    if (!GSlots[I].State.compare_exchange_strong(Expected, psFilling)) continue;
    std::memcpy(GSlots[I].Path, Name.c_str(), Name.size() + 1);
    GSlots[I].State.store(psSet);
    return I;
  }
  return -1;
}

void UnregisterPendingFile(int Slot) {
  if (Slot >= 0 && Slot < SlotCount) GSlots[Slot].State.store(psFree);
}

void RemovePendingFiles() {
  for (TSlot& Slot : GSlots)
    if (Slot.State.load() == psSet) ::unlink(Slot.Path);
}

void InstallPendingFileCleanup() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    for (int Signal : FatalSignals) {
      struct sigaction Old {};
      ::sigaction(Signal, nullptr, &Old);
      // A signal the caller chose to ignore (nohup) stays ignored.
      if (Old.sa_handler == SIG_IGN) continue;
      struct sigaction Action {};
      Action.sa_handler = OnFatalSignal;
      sigemptyset(&Action.sa_mask);
      ::sigaction(Signal, &Action, nullptr);
    }
    // Past the limit write() fails with EFBIG and the writer cleans up.
    ::signal(SIGXFSZ, SIG_IGN);
  });
}

}  // namespace ql
