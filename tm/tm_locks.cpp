#include "tm/tm_locks.h"

#include <fcntl.h>
#include <pthread.h>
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
#include <string_view>
#include <thread>
#include <vector>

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
  // Every row a memory stores takes a lock: the folder is made once per thread and folder.
  thread_local std::string Made;
  const std::string Folder = GetTmLockFolder();
  if (Folder != Made) {
    if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) RaiseSystemError(errno);
    Made = Folder;
  }
  return Folder + "/" + Name + ".lock";
}

// Lock files stay open between takes (unlocked), so that a row operation costs two flock calls
// rather than opening and closing its files. A few dozen at most; closed when the thread ends.
// A forked child shares its parent's open descriptions, and with them their flock locks: the
// child opens its own.
std::atomic<unsigned> ForkGeneration{0};

class TOpenLockFiles {
 public:
  ~TOpenLockFiles() {
    for (const auto& F : FFiles) close(F.second);
  }
  int Open(const std::string& File) {
    static const int Registered = pthread_atfork(nullptr, nullptr, [] { ++ForkGeneration; });
    (void)Registered;
    if (FGeneration != ForkGeneration.load()) {
      for (const auto& F : FFiles) close(F.second);
      FFiles.clear();
      FGeneration = ForkGeneration.load();
    }
    for (auto It = FFiles.begin(); It != FFiles.end(); ++It) {
      if (It->first != File) continue;
      // A lock file removed meanwhile (its folder cleared) would lock nobody out: open it anew.
      struct stat Info {};
      if (fstat(It->second, &Info) == 0 && Info.st_nlink > 0) return It->second;
      close(It->second);
      FFiles.erase(It);
      break;
    }
    if (FFiles.size() >= 64) {
      // The oldest file this thread does not hold goes; closing a held one would release its lock.
      auto Spare = std::find_if(FFiles.begin(), FFiles.end(), [](const auto& Entry) {
        return std::none_of(HeldLocks.begin(), HeldLocks.end(),
                            [&](const THeldLock& L) { return L.Fd == Entry.second; });
      });
      if (Spare != FFiles.end()) {
        close(Spare->second);
        FFiles.erase(Spare);
      }
    }
    int Fd = open(File.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (Fd < 0 && errno == ENOENT) {  // the folder went since this thread made it
      const std::string Folder = File.substr(0, File.rfind('/'));
      if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) RaiseSystemError(errno);
      Fd = open(File.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    if (Fd < 0) RaiseSystemError(errno);
    FFiles.emplace_back(File, Fd);
    return Fd;
  }
  // A descriptor that failed stays out of the cache.
  void Forget(int Fd) {
    for (auto It = FFiles.begin(); It != FFiles.end(); ++It)
      if (It->second == Fd) {
        close(Fd);
        FFiles.erase(It);
        return;
      }
  }

 private:
  std::vector<std::pair<std::string, int>> FFiles;
  unsigned FGeneration = 0;
};
thread_local TOpenLockFiles OpenLockFiles;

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

void Take(std::string_view Name, bool Exclusive) {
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
  const int Fd = OpenLockFiles.Open(LockFileOf(std::string(Name)));
  bool Locked = false;
  try {
    Locked = LockWithin(Fd, Exclusive);
  } catch (...) {
    OpenLockFiles.Forget(Fd);
    throw;
  }
  if (!Locked) throw TmException(res::STmBusy);
  HeldLocks.push_back({std::string(Name), Fd, Exclusive, 1});
}

void Drop(std::string_view Name) {
  auto It = std::find_if(HeldLocks.begin(), HeldLocks.end(), [&](const THeldLock& L) { return L.Name == Name; });
  if (It == HeldLocks.end()) return;
  if (--It->Count > 0) return;
  flock(It->Fd, LOCK_UN);
  HeldLocks.erase(It);
}

}  // namespace

TTmLockHandle& TTmLockHandle::operator=(TTmLockHandle&& Other) noexcept {
  if (this != &Other) {
    ReleaseTmLock(*this);
    FTaken = Other.FTaken;
    FCount = std::exchange(Other.FCount, 0);
  }
  return *this;
}

TTmLockHandle::~TTmLockHandle() { ReleaseTmLock(*this); }

TTmLockHandle AcquireTmLock(const TQlClass* RecordClass) {
  TTmLockHandle Handle;
  if (!RecordClass) {
    Take(TmGlobalLockName, true);
    Handle.FTaken[Handle.FCount++] = TmGlobalLockName;
    return Handle;
  }
  Take(TmGlobalLockName, false);
  Handle.FTaken[Handle.FCount++] = TmGlobalLockName;
  Take(RecordClass->Name, true);  // on failure the handle gives the global lock back
  Handle.FTaken[Handle.FCount++] = RecordClass->Name;
  return Handle;
}

void ReleaseTmLock(TTmLockHandle& Handle) {
  while (Handle.FCount > 0) Drop(Handle.FTaken[--Handle.FCount]);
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
