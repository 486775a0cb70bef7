// Replacing a file so that a crash, a kill or a full disk never leaves it half written: the new
// contents go to a file of its own beside the target, are flushed, and are renamed over the
// target, and the folder is flushed so that the rename itself is kept. From the moment it is made
// until it is in place or removed, its writer holds a lock of the open file on it; a lock of the
// open file is seen by other processes, other PID namespaces and NFS clients, and ends with its
// process however that ends, so a file of ours that nobody holds is a gone writer's wherever that
// writer ran (a process id says nothing in another namespace or on another machine).
//
// Every writer of the program replaces its files through this: the project writers, text files,
// PE files, map files, and the table folders (which put several files in place as one on top).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

// Which file a name is and what it holds, to tell later whether it is still the one written: its
// inode, its size and a hash of its bytes. A time stamp is no part of it: anyone may set one, and
// a FAT folder keeps it to two seconds.
struct TFileIdentity {
  bool Exists = false;
  uint64_t Inode = 0;
  uint64_t Size = 0;
  uint64_t Hash = 0;
  // "inode:size:hash" (the hash in hexadecimal), "-" when no regular file is there.
  std::string Text() const;
  static TFileIdentity Parse(std::string_view Text);
  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// A hash of bytes that every build of the program computes alike (it is stored in files).
uint64_t ContentHash(std::string_view Bytes);
// The identity of the regular file open as Fd (read through it from the start), or of the regular
// file at Name (a link is no regular file).
TFileIdentity FileIdentityOf(int Fd);
TFileIdentity FileIdentityOf(const std::filesystem::path& Name);

// Whether a lock of the open file can be taken on Fd: false where the file system or the kernel
// gives none (then nobody can tell whether a writer lives).
bool LocksWork(int Fd);
// Takes (Wait: waits for) a lock of the open file on the whole of Fd: exclusive or shared.
bool LockWhole(int Fd, bool Exclusive, bool Wait);
void UnlockWhole(int Fd);

enum class TWriterState : uint8_t { Alive, Gone, Unknown };
// Whether the writer of File (one of our files) still holds its lock on it; Unknown where no
// lock can be tested, or File is no regular file.
TWriterState WriterState(const std::filesystem::path& File);

// The name a replacement of Target gets: "." + Target's name + "." + process id [+ "-" + N] +
// ".tmp" + Extension (the extension some readers insist on), or, where that passes the folder's
// limit on names, ".ql-" + process id [+ "-" + N] + ".tmp". ReplacementWriter reads the process id
// back from such a name (for Target, or any target when TargetName is empty); 0 when it is none.
long ReplacementWriter(std::string_view Name, std::string_view TargetName = {});

class TReplacementFile {
 public:
  TReplacementFile() = default;
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;
  TReplacementFile(TReplacementFile&& Other) noexcept;
  TReplacementFile& operator=(TReplacementFile&& Other) noexcept;

  // Makes the file beside Target (a link planted at its name is never followed) and takes its
  // lock; the replacement files of Target that no writer holds are removed first. With
  // KeepOwner, it gets Target's owner and group where the system lets them be given (OwnerKept
  // tells whether it has them: else renaming it into place would take Target from its owner). 0,
  // or the system's error (Name is then the name last tried).
  int Create(const std::filesystem::path& Target, std::string_view Extension = {}, bool KeepOwner = false);

  bool IsOpen() const { return FFd >= 0; }
  int Fd() const { return FFd; }
  const std::filesystem::path& Name() const { return FName; }
  bool OwnerKept() const { return FOwnerKept; }

  // Writes all of Bytes at the end of what was written; false with errno set when it cannot.
  bool Write(std::string_view Bytes);
  // Flushes the contents to the disk; 0 or the system's error.
  int Sync();
  // Gives the file Mode, flushes it, renames it over Target and flushes the folder; the lock
  // ends once it is in place. 0, or the system's error (the file then stays, still held).
  int Commit(const std::filesystem::path& Target, mode_t Mode);
  // Renames it to Other (still held, still a replacement of the same target); 0 or the error.
  int Rename(const std::filesystem::path& Other);
  // Removes the file and ends the lock.
  void Remove();
  // Ends the lock and leaves the file where it is (it is then a gone writer's).
  void Release();
  // Hands the descriptor, and with it the lock, to the caller, who closes it once the file is in
  // place or removed; this object then forgets the file.
  int Detach();

 private:
  int FFd = -1;
  std::filesystem::path FName;
  bool FOwnerKept = false;
};

// Removes the replacement files of Target that no writer holds; the names removed. Those of a
// writer that runs, or whose writer cannot be told (no locks there), stay.
std::vector<std::filesystem::path> RemoveStaleReplacementFiles(const std::filesystem::path& Target);

// open(2) of Name with Flags and O_NONBLOCK, which never waits on a named pipe. Where another
// process holds a lease of the file (a save keeping the old file as its backup holds one for a
// moment), a non-blocking open is refused (EWOULDBLOCK) where a blocking one would wait: it is
// tried again until the lease ends, at most as long as the system lets a lease outlast its break.
// The descriptor, or -1 with errno.
int OpenNonBlocking(const char* Name, int Flags);

// Writes the Size bytes at Data to Fd whole, again where a signal breaks a write off; false with
// errno set where it cannot (EIO where the system wrote nothing and told no reason).
bool WriteAllBytes(int Fd, const char* Data, size_t Size);

// Flushes a folder, so that the names changed in it are kept.
void SyncFolder(const std::filesystem::path& Folder);

// The bits a new file gets: 0666 less the process's file-creation mask.
mode_t NewFileMode();

}  // namespace ql
