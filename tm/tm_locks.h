// The locks a memory takes around its row operations and database-wide work. Each lock name is
// a lock file held with flock in one folder per user, so holders in other processes (and other
// threads) wait for each other; the thread that holds a name may take it again.
#pragma once

#include <array>
#include <string>
#include <utility>

#include "core/ql_object.h"

namespace ql {

// The name of the global lock, taken without a record class.
inline constexpr char TmGlobalLockName[] = "_QL_GLOBALDB_LOCK";

// What one AcquireTmLock took, released by ReleaseTmLock (or when it goes).
class TTmLockHandle {
 public:
  TTmLockHandle() = default;
  TTmLockHandle(TTmLockHandle&& Other) noexcept : FTaken(Other.FTaken), FCount(std::exchange(Other.FCount, 0)) {}
  TTmLockHandle& operator=(TTmLockHandle&& Other) noexcept;
  ~TTmLockHandle();
  bool Holds() const { return FCount > 0; }

 private:
  friend TTmLockHandle AcquireTmLock(const TQlClass* RecordClass);
  friend void ReleaseTmLock(TTmLockHandle& Handle);
  // The names (texts that live as long as the program), in the order taken: a row operation
  // takes its locks again and again, without making strings.
  std::array<const char*, 2> FTaken{};
  int FCount = 0;
};

// With a record class: the global lock shared (the busy test: it waits while another holder has
// the global lock) and the class's own lock exclusive. Without one: the global lock exclusive.
// A lock that stays taken elsewhere longer than the wait raises TmException "DB is busy"; a lock
// file that cannot be made raises TmException with the system's text.
TTmLockHandle AcquireTmLock(const TQlClass* RecordClass);
void ReleaseTmLock(TTmLockHandle& Handle);

// The folder of the lock files (made when missing, private to the user); empty restores the
// default: $XDG_RUNTIME_DIR, else the temporary folder, + "/quillory-tm-locks-" + the user id.
void SetTmLockFolder(const std::string& Folder);
std::string GetTmLockFolder();
// How long a lock taken elsewhere is waited for: 10000 ms unless changed (tests).
void SetTmLockTimeout(int Milliseconds);
int GetTmLockTimeout();

// Holds a lock for one operation.
class TTmLock {
 public:
  explicit TTmLock(const TQlClass* RecordClass) : FHandle(AcquireTmLock(RecordClass)) {}
  ~TTmLock() { ReleaseTmLock(FHandle); }
  TTmLock(const TTmLock&) = delete;
  TTmLock& operator=(const TTmLock&) = delete;

 private:
  TTmLockHandle FHandle;
};

}  // namespace ql
