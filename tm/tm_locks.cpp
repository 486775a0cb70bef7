#include "tm/tm_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/format.h"
#include "tm/tm_common.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

struct THeldLock {
  std::string Name;
  int Fd;
  bool Exclusive;
  int Count;
};

// Per thread: a thread that holds a name takes it again without waiting for itself.
thread_local std::vector<THeldLock> HeldLocks;

std::mutex FolderMutex;
std::string LockFolder;
std::atomic<int> LockTimeout{10000};

[[noreturn]] void RaiseSystemError(int Error) { throw TmException(Utf8ToWide(std::strerror(Error))); }

std::string DefaultFolder() {
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code E;
  std::filesystem::path Base = Runtime && *Runtime ? std::filesystem::path(Runtime) : std::filesystem::temp_directory_path(E);
  if (Base.empty()) Base = "/tmp";
  return (Base / ("quillory-tm-locks-" + std::to_string(geteuid()))).string();
}

std::string LockFileOf(const std::string& Name) {
  const std::string Folder = GetTmLockFolder();
  if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) RaiseSystemError(errno);
  return Folder + "/" + Name + ".lock";
}

// flock without waiting, tried again until the wait is over.
bool LockWithin(int Fd, bool Exclusive) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockTimeout.load());
  auto Pause = std::chrono::milliseconds(1);
  for (;;) {
    if (flock(Fd, (Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) RaiseSystemError(errno);
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(Pause);
    Pause = std::min(Pause * 2, std::chrono::milliseconds(20));
  }
}

void Take(const std::string& Name, bool Exclusive) {
  auto It = std::find_if(HeldLocks.begin(), HeldLocks.end(), [&](const THeldLock& L) { return L.Name == Name; });
  if (It != HeldLocks.end()) {
    if (Exclusive && !It->Exclusive) {
      if (!LockWithin(It->Fd, true)) {
        // flock gives up the shared lock before it tries for the exclusive one: take it back,
        // so that a failed upgrade leaves the lock as it was held.
        while (flock(It->Fd, LOCK_SH) != 0 && errno == EINTR) {
        }
        throw TmException(res::STmBusy);
      }
      It->Exclusive = true;
    }
    ++It->Count;
    return;
  }
  const std::string File = LockFileOf(Name);
  const int Fd = open(File.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (Fd < 0) RaiseSystemError(errno);
  bool Locked = false;
  try {
    Locked = LockWithin(Fd, Exclusive);
  } catch (...) {
    close(Fd);
    throw;
  }
  if (!Locked) {
    close(Fd);
    throw TmException(res::STmBusy);
  }
  HeldLocks.push_back({Name, Fd, Exclusive, 1});
}

void Drop(const std::string& Name) {
  auto It = std::find_if(HeldLocks.begin(), HeldLocks.end(), [&](const THeldLock& L) { return L.Name == Name; });
  if (It == HeldLocks.end()) return;
  if (--It->Count > 0) return;
  flock(It->Fd, LOCK_UN);
  close(It->Fd);
  HeldLocks.erase(It);
}

}  // namespace

TTmLockHandle& TTmLockHandle::operator=(TTmLockHandle&& Other) noexcept {
  if (this != &Other) {
    ReleaseTmLock(*this);
    FTaken = std::move(Other.FTaken);
    Other.FTaken.clear();
  }
  return *this;
}

TTmLockHandle::~TTmLockHandle() { ReleaseTmLock(*this); }

TTmLockHandle AcquireTmLock(const TQlClass* RecordClass) {
  TTmLockHandle Handle;
  if (!RecordClass) {
    Take(TmGlobalLockName, true);
    Handle.FTaken.push_back(TmGlobalLockName);
    return Handle;
  }
  Take(TmGlobalLockName, false);
  Handle.FTaken.push_back(TmGlobalLockName);
  Take(RecordClass->Name, true);  // on failure the handle gives the global lock back
  Handle.FTaken.push_back(RecordClass->Name);
  return Handle;
}

void ReleaseTmLock(TTmLockHandle& Handle) {
  for (auto It = Handle.FTaken.rbegin(); It != Handle.FTaken.rend(); ++It) Drop(*It);
  Handle.FTaken.clear();
}

void SetTmLockFolder(const std::string& Folder) {
  std::lock_guard<std::mutex> Guard(FolderMutex);
  LockFolder = Folder;
}

std::string GetTmLockFolder() {
  std::lock_guard<std::mutex> Guard(FolderMutex);
  return LockFolder.empty() ? DefaultFolder() : LockFolder;
}

void SetTmLockTimeout(int Milliseconds) { LockTimeout = Milliseconds < 0 ? 10000 : Milliseconds; }
int GetTmLockTimeout() { return LockTimeout.load(); }

}  // namespace ql
