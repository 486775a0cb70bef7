#include "core/pending_files.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace ql {

namespace {

// Fixed slots: the signal handler may not allocate or lock.
constexpr int SlotCount = 32;
constexpr size_t MaxPath = 4096;

enum : int { psFree = 0, psFilling = 1, psSet = 2 };

struct TSlot {
  std::atomic<int> State{psFree};
  char Path[MaxPath];  // a file to remove; empty for work that is only told of
  size_t SplitAt = 0;  // the signal's name goes in here; Path holds the message then
  bool Message = false;
};

TSlot GSlots[SlotCount];

constexpr int FatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

const char* SignalName(int Signal) {
  switch (Signal) {
    case SIGINT: return "SIGINT (Ctrl-C)";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP (its terminal was closed)";
    case SIGQUIT: return "SIGQUIT (Ctrl-\\)";
    default: return "a signal";
  }
}

void WriteAll(const char* Text, size_t Size) {
  while (Size > 0) {
    const ssize_t N = ::write(STDERR_FILENO, Text, Size);
    if (N <= 0) return;
    Text += N;
    Size -= static_cast<size_t>(N);
  }
}

void TellUndoneWork(int Signal) {
  const char* Name = SignalName(Signal);
  for (TSlot& Slot : GSlots) {
    if (Slot.State.load() != psSet || !Slot.Message) continue;
    WriteAll(Slot.Path, Slot.SplitAt);
    WriteAll(Name, std::strlen(Name));
    WriteAll(Slot.Path + Slot.SplitAt, std::strlen(Slot.Path + Slot.SplitAt));
  }
}

void OnFatalSignal(int Signal) {
  RemovePendingFiles();
  TellUndoneWork(Signal);
  // Then end as the signal would have, so the caller sees the usual status.
  ::signal(Signal, SIG_DFL);
  ::raise(Signal);
}

}  // namespace

namespace {

int TakeSlot(std::string_view Text, size_t SplitAt, bool Message) {
  if (Text.empty() || Text.size() >= MaxPath) return -1;
  for (int I = 0; I < SlotCount; ++I) {
    int Expected = psFree;
    if (!GSlots[I].State.compare_exchange_strong(Expected, psFilling)) continue;
    std::memcpy(GSlots[I].Path, Text.data(), Text.size());
    GSlots[I].Path[Text.size()] = '\0';
    GSlots[I].SplitAt = SplitAt;
    GSlots[I].Message = Message;
    GSlots[I].State.store(psSet);
    return I;
  }
  return -1;
}

}  // namespace

int RegisterPendingFile(const std::filesystem::path& FileName) {
  return TakeSlot(FileName.native(), 0, false);
}

int RegisterPendingWork(std::string_view Before, std::string_view After) {
  return TakeSlot(std::string(Before) + std::string(After), Before.size(), true);
}

void UnregisterPendingFile(int Slot) {
  if (Slot >= 0 && Slot < SlotCount) GSlots[Slot].State.store(psFree);
}

void RemovePendingFiles() {
  for (TSlot& Slot : GSlots)
    if (Slot.State.load() == psSet && !Slot.Message) ::unlink(Slot.Path);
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
