#include "platform/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace ql {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t K1 = 0x9E3779B97F4A7C15ull, K2 = 0xC2B2AE3D27D4EB4Full;

uint64_t Rotl(uint64_t X, int R) { return (X << R) | (X >> (64 - R)); }

// Words of eight bytes, little-endian whatever the machine, then the bytes left over.
struct THasher {
  uint64_t H = 0x27D4EB2F165667C5ull;
  uint64_t Length = 0;
  void Words(const unsigned char* P, size_t N) {
    for (size_t I = 0; I + 8 <= N; I += 8) {
      uint64_t W = 0;
      for (int B = 7; B >= 0; --B) W = W << 8 | P[I + static_cast<size_t>(B)];
      H = Rotl(H ^ (W * K1), 31) * K2;
    }
    Length += N / 8 * 8;
  }
  uint64_t End(const unsigned char* P, size_t N) {
    Words(P, N);
    uint64_t Tail = 0;
    for (size_t I = N / 8 * 8; I < N; ++I) Tail = Tail << 8 | P[I];
    Length += N % 8;
    uint64_t X = H ^ (Tail * K2) ^ Length;
    X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ull;
    X = (X ^ (X >> 27)) * 0x94D049BB133111EBull;
    return X ^ (X >> 31);
  }
};

fs::path FolderOf(const fs::path& Target) {
  fs::path Folder = Target.parent_path();
  return Folder.empty() ? fs::path(".") : Folder;
}

constexpr char ShortPrefix[] = ".ql-";

bool AllDigits(std::string_view Text) {
  if (Text.empty() || Text.size() > 10) return false;
  for (char C : Text)
    if (C < '0' || C > '9') return false;
  return true;
}

// The process id of "<pid>[-<n>].tmp<tail>" at Rest; 0 when Rest is no such thing.
long WriterOfRest(std::string_view Rest) {
  const size_t Mark = Rest.find(".tmp");
  if (Mark == std::string_view::npos) return 0;
  const std::string_view Tail = Rest.substr(Mark + 4);
  if (!Tail.empty() && Tail[0] != '.') return 0;
  std::string_view Id = Rest.substr(0, Mark);
  const size_t Dash = Id.find('-');
  if (Dash != std::string_view::npos) {
    if (!AllDigits(Id.substr(Dash + 1))) return 0;
    Id = Id.substr(0, Dash);
  }
  if (!AllDigits(Id)) return 0;
  long Pid = 0;
  std::from_chars(Id.data(), Id.data() + Id.size(), Pid);
  return Pid;
}

// Opens one of our files in the open folder Dir to look at its lock; -1 when it is no regular file.
int OpenToLook(int Dir, const char* Name, struct stat& St) {
  const int Fd = ::openat(Dir, Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) return -1;
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    return -1;
  }
  return Fd;
}

TWriterState StateOf(int Fd) {
  struct flock Lock {};
  Lock.l_type = F_WRLCK;
  Lock.l_whence = SEEK_SET;
  if (::fcntl(Fd, F_OFD_GETLK, &Lock) != 0) return TWriterState::Unknown;
  return Lock.l_type == F_UNLCK ? TWriterState::Gone : TWriterState::Alive;
}

// Removes Name from the open folder Dir only while it is the file Held: a name is removed by its
// name, and between the look and the removal another sweep may remove the file and a writer of
// the same name (its process id reused in another namespace) make its own there. So the name is
// first moved aside, under a short name of this process's that every sweep knows
// (".ql-PID-N.tmp"), and what was moved is removed only when it is the file held; another's goes
// back. Where the folder cannot move without replacing, the name is removed as it stands.
bool RemoveHeldFile(int Dir, const char* Name, const struct stat& Held) {
  static std::atomic<unsigned> Count{0};
  // Past the numbers a writer of this process takes for its own files.
  const std::string Aside =
      ShortPrefix + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(1000 + Count++) + ".tmp";
  if (::renameat2(Dir, Name, Dir, Aside.c_str(), RENAME_NOREPLACE) != 0)
    return (errno == EINVAL || errno == ENOSYS) && ::unlinkat(Dir, Name, 0) == 0;
  struct stat Moved;
  if (::fstatat(Dir, Aside.c_str(), &Moved, AT_SYMLINK_NOFOLLOW) == 0 && Moved.st_ino == Held.st_ino &&
      Moved.st_dev == Held.st_dev)
    return ::unlinkat(Dir, Aside.c_str(), 0) == 0;
  // Another's file: back under its name (unless yet another took that meanwhile; it then waits
  // under this name, held by its writer, for a sweep once that writer is gone).
  ::renameat2(Dir, Aside.c_str(), Dir, Name, RENAME_NOREPLACE);
  return false;
}

struct TUnnamedFile {
  int Fd = -1;
  explicit TUnnamedFile(const fs::path& Folder) {
    Fd = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (Fd >= 0 && !LockWhole(Fd, true, false)) Drop();
  }
  ~TUnnamedFile() { Drop(); }
  TUnnamedFile(const TUnnamedFile&) = delete;
  TUnnamedFile& operator=(const TUnnamedFile&) = delete;
  void Drop() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
  }
  // The file under Name (never through a link planted there), its descriptor then the caller's;
  // -1 with errno set. Where it cannot be named at all (no /proc, a folder that refuses links) it
  // is dropped, and files are made by their names.
  int Name(const fs::path& Name) {
    const std::string Self = "/proc/self/fd/" + std::to_string(Fd);
    if (::linkat(AT_FDCWD, Self.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      const int Named = Fd;
      Fd = -1;
      return Named;
    }
    if (errno == EEXIST || errno == ENAMETOOLONG) return -1;
    Drop();
    return -1;
  }
};

}  // namespace

// ---- identities ---------------------------------------------------------------------------------

std::string TFileIdentity::Text() const {
  if (!Exists) return "-";
  char Buffer[80];
  std::snprintf(Buffer, sizeof Buffer, "%llu:%llu:%016llx", static_cast<unsigned long long>(Inode),
                static_cast<unsigned long long>(Size), static_cast<unsigned long long>(Hash));
  return Buffer;
}

TFileIdentity TFileIdentity::Parse(std::string_view Text) {
  TFileIdentity Id;
  const size_t A = Text.find(':'), B = A == std::string_view::npos ? A : Text.find(':', A + 1);
  if (B == std::string_view::npos) return Id;
  const char* P = Text.data();
  const bool Read = std::from_chars(P, P + A, Id.Inode).ec == std::errc() &&
                    std::from_chars(P + A + 1, P + B, Id.Size).ec == std::errc() &&
                    std::from_chars(P + B + 1, P + Text.size(), Id.Hash, 16).ec == std::errc();
  Id.Exists = Read;
  return Read ? Id : TFileIdentity{};
}

uint64_t ContentHash(std::string_view Bytes) {
  THasher H;
  return H.End(reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size());
}

TFileIdentity FileIdentityOf(int Fd) {
  TFileIdentity Id;
  struct stat St;
  if (Fd < 0 || ::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) return Id;
  THasher H;
  std::string Chunk(1 << 20, '\0');
  off_t At = 0;
  for (;;) {
    size_t Filled = 0;
    while (Filled < Chunk.size()) {
      const ssize_t N = ::pread(Fd, Chunk.data() + Filled, Chunk.size() - Filled, At + static_cast<off_t>(Filled));
      if (N < 0 && errno == EINTR) continue;
      if (N < 0) return TFileIdentity{};
      if (N == 0) break;
      Filled += static_cast<size_t>(N);
    }
    const auto* P = reinterpret_cast<const unsigned char*>(Chunk.data());
    if (Filled < Chunk.size()) {
      Id.Hash = H.End(P, Filled);
      Id.Size = static_cast<uint64_t>(At) + Filled;
      break;
    }
    H.Words(P, Filled);
    At += static_cast<off_t>(Filled);
  }
  Id.Exists = true;
  Id.Inode = St.st_ino;
  return Id;
}

TFileIdentity FileIdentityOf(const fs::path& Name) {
  struct stat St;
  if (::lstat(Name.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return {};
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) {
    // Unreadable here: which file it is still tells a replaced one from the one written.
    TFileIdentity Id;
    Id.Exists = true;
    Id.Inode = St.st_ino;
    Id.Size = static_cast<uint64_t>(St.st_size);
    return Id;
  }
  const TFileIdentity Id = FileIdentityOf(Fd);
  ::close(Fd);
  return Id;
}

// ---- locks --------------------------------------------------------------------------------------

bool LockWhole(int Fd, bool Exclusive, bool Wait) {
  struct flock Lock {};
  Lock.l_type = Exclusive ? F_WRLCK : F_RDLCK;
  Lock.l_whence = SEEK_SET;
  while (::fcntl(Fd, Wait ? F_OFD_SETLKW : F_OFD_SETLK, &Lock) != 0)
    if (errno != EINTR) return false;
  return true;
}

void UnlockWhole(int Fd) {
  struct flock Lock {};
  Lock.l_type = F_UNLCK;
  Lock.l_whence = SEEK_SET;
  ::fcntl(Fd, F_OFD_SETLK, &Lock);
}

bool LocksWork(int Fd) {
  struct flock Lock {};
  Lock.l_type = F_RDLCK;
  Lock.l_whence = SEEK_SET;
  return ::fcntl(Fd, F_OFD_GETLK, &Lock) == 0;
}

TWriterState WriterState(const fs::path& File) {
  struct stat St;
  const int Fd = OpenToLook(AT_FDCWD, File.c_str(), St);
  if (Fd < 0) return TWriterState::Unknown;
  const TWriterState State = StateOf(Fd);
  ::close(Fd);
  return State;
}

long ReplacementWriter(std::string_view Name, std::string_view TargetName) {
  if (Name.size() < 2 || Name[0] != '.') return 0;
  if (Name.compare(0, sizeof ShortPrefix - 1, ShortPrefix) == 0) {
    const long Pid = WriterOfRest(Name.substr(sizeof ShortPrefix - 1));
    if (Pid > 0 && Name.substr(Name.size() - 4) == ".tmp") return Pid;
  }
  if (!TargetName.empty()) {
    if (Name.size() <= TargetName.size() + 2 || Name.compare(1, TargetName.size(), TargetName) != 0 ||
        Name[TargetName.size() + 1] != '.')
      return 0;
    return WriterOfRest(Name.substr(TargetName.size() + 2));
  }
  // Any target: the last "." before a "<pid>.tmp" ends the target's name.
  for (size_t Dot = Name.find('.', 1); Dot != std::string_view::npos; Dot = Name.find('.', Dot + 1))
    if (Dot > 1)
      if (const long Pid = WriterOfRest(Name.substr(Dot + 1)); Pid > 0) return Pid;
  return 0;
}

// ---- replacement files --------------------------------------------------------------------------

TReplacementFile::~TReplacementFile() { Remove(); }

TReplacementFile::TReplacementFile(TReplacementFile&& Other) noexcept
    : FFd(Other.FFd), FName(std::move(Other.FName)), FOwnerKept(Other.FOwnerKept) {
  Other.FFd = -1;
}

TReplacementFile& TReplacementFile::operator=(TReplacementFile&& Other) noexcept {
  if (this != &Other) {
    Remove();
    FFd = Other.FFd;
    FName = std::move(Other.FName);
    FOwnerKept = Other.FOwnerKept;
    Other.FFd = -1;
  }
  return *this;
}

int TReplacementFile::Create(const fs::path& Target, std::string_view Extension, bool KeepOwner) {
  Remove();
  RemoveStaleReplacementFiles(Target);
  const fs::path Folder = FolderOf(Target);
  const std::string Pid = std::to_string(static_cast<long>(::getpid()));
  std::string Base = "." + Target.filename().string() + "." + Pid;
  std::string Tail = ".tmp" + std::string(Extension);
  // Made without a name and locked before it gets one where the folder allows: another writer's
  // sweep then never finds it unlocked, as it can between a named file's making and its lock.
  TUnnamedFile Unnamed(Folder);
  for (int N = 0; N < 1000; ++N) {
    FName = Folder / (Base + (N ? "-" + std::to_string(N) : std::string()) + Tail);
    const bool ByName = Unnamed.Fd < 0;
    const int Fd = ByName ? ::open(FName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                             : Unnamed.Name(FName);
    if (Fd < 0 && !ByName && Unnamed.Fd < 0) {
      --N;  // this name again, made by its name
      continue;
    }
    if (Fd < 0) {
      if (errno == ENAMETOOLONG && Base != ShortPrefix + Pid) {
        Base = ShortPrefix + Pid;
        Tail = ".tmp";
        N = -1;
        continue;
      }
      if (errno == EEXIST) continue;
      return errno;
    }
    // Where no lock can be had, the file is made all the same: nobody then removes it as a gone
    // writer's (that cannot be told there). A lock held already is a sweep's about to remove it:
    // another name.
    if (!LockWhole(Fd, true, false) && errno != EINVAL && errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS) {
      ::close(Fd);
      continue;
    }
    // Removed as a gone writer's before the lock was held: another name.
    struct stat Made, Named;
    if (::fstat(Fd, &Made) != 0 || Made.st_nlink == 0 || ::lstat(FName.c_str(), &Named) != 0 ||
        Named.st_ino != Made.st_ino || Named.st_dev != Made.st_dev) {
      ::close(Fd);
      continue;
    }
    FFd = Fd;
    FOwnerKept = true;
    struct stat Old;
    if (KeepOwner && ::stat(Target.c_str(), &Old) == 0 && S_ISREG(Old.st_mode)) {
      // The owner first: changing it clears the set-id bits, which the mode then puts back. Only
      // what the system allows: another owner needs the right to give files away.
      if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0 && ::fchown(Fd, static_cast<uid_t>(-1), Old.st_gid) != 0) {
        // Neither is allowed: the file keeps this process's owner and group.
      }
      // The writer must be able to write it while it is written; the owner's rights follow it.
      ::fchmod(Fd, (Old.st_mode & 07777) | S_IRUSR | S_IWUSR);
      struct stat Given;
      FOwnerKept = ::fstat(Fd, &Given) == 0 && Given.st_uid == Old.st_uid && Given.st_gid == Old.st_gid;
    }
    return 0;
  }
  return EEXIST;
}

bool TReplacementFile::Write(std::string_view Bytes) {
  return FFd >= 0 && WriteAllBytes(FFd, Bytes.data(), Bytes.size());
}

int TReplacementFile::Sync() { return FFd >= 0 && ::fsync(FFd) == 0 ? 0 : (FFd < 0 ? EBADF : errno); }

int TReplacementFile::Commit(const fs::path& Target, mode_t Mode) {
  if (FFd < 0) return EBADF;
  if (::fchmod(FFd, Mode) != 0 || ::fsync(FFd) != 0) return errno;
  // Renamed while its lock is held: nobody can take it for a gone writer's on the way.
  if (::rename(FName.c_str(), Target.c_str()) != 0) return errno;
  SyncFolder(FolderOf(Target));
  ::close(FFd);
  FFd = -1;
  FName.clear();
  return 0;
}

int TReplacementFile::Rename(const fs::path& Other) {
  if (FFd < 0) return EBADF;
  if (::rename(FName.c_str(), Other.c_str()) != 0) return errno;
  FName = Other;
  return 0;
}

void TReplacementFile::Remove() {
  if (FFd < 0) return;
  ::unlink(FName.c_str());
  ::close(FFd);
  FFd = -1;
}

int TReplacementFile::Detach() {
  const int Fd = FFd;
  FFd = -1;
  return Fd;
}

void TReplacementFile::Release() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

std::vector<fs::path> RemoveStaleReplacementFiles(const fs::path& Target) {
  std::vector<fs::path> Removed;
  const fs::path Folder = FolderOf(Target);
  const int Dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir < 0) return Removed;
  const int Copy = ::dup(Dir);
  DIR* List = Copy < 0 ? nullptr : ::fdopendir(Copy);
  if (!List) {
    if (Copy >= 0) ::close(Copy);
    ::close(Dir);
    return Removed;
  }
  const std::string TargetName = Target.filename().string();
  while (const dirent* Entry = ::readdir(List)) {
    const std::string_view Name = Entry->d_name;
    const bool Short = Name.compare(0, sizeof ShortPrefix - 1, ShortPrefix) == 0;
    // Only this target's, with the extension-less ending of this layer (the table folders keep
    // their own files), and the short ones.
    if (ReplacementWriter(Name, Short ? std::string_view() : std::string_view(TargetName)) <= 0 ||
        Name.substr(Name.size() - 4) != ".tmp")
      continue;
    struct stat St, Named;
    const int Fd = OpenToLook(Dir, Entry->d_name, St);
    if (Fd < 0) continue;
    // Gone only while the sweep holds it itself: a writer that made the file but has not yet
    // locked it then fails to, and takes another name, instead of losing the file it goes on to
    // write. Only while it is still the file looked at.
    if (LockWhole(Fd, false, false) && ::fstatat(Dir, Entry->d_name, &Named, AT_SYMLINK_NOFOLLOW) == 0 &&
        Named.st_ino == St.st_ino && Named.st_dev == St.st_dev &&
        RemoveHeldFile(Dir, Entry->d_name, St))
      Removed.push_back(Folder / Entry->d_name);
    ::close(Fd);
  }
  ::closedir(List);
  ::close(Dir);
  return Removed;
}

int OpenNonBlocking(const char* Name, int Flags) {
  int Fd = ::open(Name, Flags | O_NONBLOCK);
  if (Fd >= 0 || errno != EWOULDBLOCK) return Fd;
  // The refused open started the lease's break: its holder gives the lease up, or the system
  // ends it once the break time (lease-break-time, 45 s unless set) is over.
  long BreakSeconds = 45;
  if (std::FILE* F = std::fopen("/proc/sys/fs/lease-break-time", "re")) {
    if (std::fscanf(F, "%ld", &BreakSeconds) != 1) BreakSeconds = 45;
    std::fclose(F);
  }
  const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(BreakSeconds + 1);
  while ((Fd = ::open(Name, Flags | O_NONBLOCK)) < 0 && errno == EWOULDBLOCK && std::chrono::steady_clock::now() < End)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return Fd;
}

void SyncFolder(const fs::path& Folder) {
  const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  ::fsync(Fd);
  ::close(Fd);
}

mode_t NewFileMode() {
  if (std::FILE* F = std::fopen("/proc/self/status", "re")) {
    char Line[256];
    while (std::fgets(Line, sizeof Line, F)) {
      unsigned Mask = 0;
      if (std::sscanf(Line, "Umask: %o", &Mask) == 1) {
        std::fclose(F);
        return static_cast<mode_t>(0666 & ~Mask);
      }
    }
    std::fclose(F);
  }
  return 0644;
}

bool WriteAllBytes(int Fd, const char* Data, size_t Size) {
  while (Size > 0) {
    const ssize_t N = ::write(Fd, Data, Size);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      if (N == 0) errno = EIO;
      return false;
    }
    Data += N;
    Size -= static_cast<size_t>(N);
  }
  return true;
}

}  // namespace ql
