#include "tm/database/table_commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "core/debug_log.h"
#include "core/format.h"
#include "tm/database/database_strings.h"
#include "tm/database/folder_table.h"
#include "tm/database/table_folder_files.h"

namespace ql::tablefolder {


bool EndsWith(const std::string& Text, const char* End) {
  const size_t N = strlen(End);
  return Text.size() >= N && Text.compare(Text.size() - N, N, End) == 0;
}

// The writer's process id of such a file; 0 when the name is none of ours. Older writers named
// them "." + table + "." + six random characters + extension: those are no tables either (-1).
long TempFileWriter(const std::string& Name) {
  if (Name.size() < 2 || Name[0] != '.') return 0;
  auto Digits = [](const std::string& Text) {
    return !Text.empty() && Text.size() < 10 &&
           std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
  };
  const size_t Mark = Name.rfind(TempMark);
  const size_t Start = Mark == std::string::npos || Mark < 2 ? std::string::npos : Name.rfind('.', Mark - 1);
  if (Start != std::string::npos && Start > 1) {
    // "." + the file it replaces + "." + id ["-" n] + ".tmp" + that file's extension (or a commit's)
    const std::string Final = Name.substr(1, Start - 1), Id = Name.substr(Start + 1, Mark - Start - 1);
    const std::string Tail = Name.substr(Mark + strlen(TempMark));
    const size_t Dot = Final.rfind('.');
    const bool Ours = Dot != std::string::npos && Dot > 0 &&
                      (SameTextAscii(Tail, Final.substr(Dot)) || Tail == CommitMark || Tail == ".commit-new");
    const size_t Dash = Id.find('-');
    if (Ours && Digits(Id.substr(0, Dash)) && (Dash == std::string::npos || Digits(Id.substr(Dash + 1))))
      return std::stol(Id.substr(0, Dash));
  }
  // ".NAME.XXXXXX.ext"
  const size_t Dot = Name.rfind('.');
  if (Dot == std::string::npos || Dot < 8) return 0;
  const size_t Before = Name.rfind('.', Dot - 1);
  if (Before == std::string::npos || Before == 0 || Dot - Before != 7) return 0;
  const std::string Random = Name.substr(Before + 1, 6);
  return std::all_of(Random.begin(), Random.end(), [](char C) { return std::isalnum(static_cast<unsigned char>(C)); })
             ? -1
             : 0;
}

namespace {
// What proves a writer alive wherever the folder is shared: from the moment it makes a file of
// its own until that file is in place or removed, the writer holds an exclusive lock on it (a lock
// of the open file, which other processes, other PID namespaces and NFS clients see, and which
// ends with the process however it ends). A file of ours that nobody holds a lock on is a gone
// writer's; a process id says nothing on another machine or in another namespace.
std::mutex HeldMutex;
std::map<std::string, int>& HeldFiles() {
  static std::map<std::string, int> Files;
  return Files;
}
// Files of this writer that cannot be given the owner and group of the file they replace (only a
// privileged process may give a file away): renamed into place they would take that file from its
// owner, so they are written into it instead (see CopyInPlace).
std::set<std::string>& InPlaceFiles() {
  static std::set<std::string> Files;
  return Files;
}
bool WritesInPlace(const fs::path& File) {
  std::lock_guard<std::mutex> Lock(HeldMutex);
  return InPlaceFiles().count(File.string()) != 0;
}

}  // namespace
int HeldFd(const fs::path& File) {
  std::lock_guard<std::mutex> Lock(HeldMutex);
  auto It = HeldFiles().find(File.string());
  return It == HeldFiles().end() ? -1 : It->second;
}
namespace {
void Hold(const fs::path& File, int Fd) {
  std::lock_guard<std::mutex> Lock(HeldMutex);
  HeldFiles()[File.string()] = Fd;
}
// The held file now has another name (its lock stays: it is the same open file).
void Rehold(const fs::path& From, const fs::path& To) {
  std::lock_guard<std::mutex> Lock(HeldMutex);
  auto It = HeldFiles().find(From.string());
  if (It == HeldFiles().end()) return;
  const int Fd = It->second;
  HeldFiles().erase(It);
  HeldFiles()[To.string()] = Fd;
}
// Ends this writer's hold of a file: once it is in place, or removed.
void Release(const fs::path& File) {
  int Fd = -1;
  {
    std::lock_guard<std::mutex> Lock(HeldMutex);
    InPlaceFiles().erase(File.string());
    auto It = HeldFiles().find(File.string());
    if (It == HeldFiles().end()) return;
    Fd = It->second;
    HeldFiles().erase(It);
  }
  ::close(Fd);
}

bool LockOpenFile(int Fd, short Type, bool Wait) {
  struct flock Lock {};
  Lock.l_type = Type;
  Lock.l_whence = SEEK_SET;
  while (::fcntl(Fd, Wait ? F_OFD_SETLKW : F_OFD_SETLK, &Lock) != 0)
    if (errno != EINTR) return false;
  return true;
}

// What a file is, to tell later whether it is still the one written: its inode, size and
// modification time; "-" when no file stands there.
std::string Identity(const fs::path& File) {
  struct stat St;
  if (::lstat(File.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return "-";
  return std::to_string(St.st_ino) + ":" + std::to_string(St.st_size) + ":" + std::to_string(St.st_mtim.tv_sec) + "." +
         std::to_string(St.st_mtim.tv_nsec);
}

// The data of a complete file reach the disk before the file is renamed into place: a power
// loss must not leave a renamed file whose contents were never written.
void SyncFile(const fs::path& File, const fs::path& Final) {
  int Fd = HeldFd(File);
  const bool Own = Fd < 0;
  if (Own) Fd = ::open(File.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const bool Synced = Fd >= 0 && ::fsync(Fd) == 0;
  const int Error = errno;
  if (Own && Fd >= 0) ::close(Fd);
  if (!Synced) Fail("Cannot write " + Final.string() + ": " + strerror(Error));
}
// And the folder once names changed in it, so that the renames themselves are kept.
void SyncFolder(const fs::path& Folder) {
  const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  ::fsync(Fd);
  ::close(Fd);
}

}  // namespace
// A link at the name of a table's file is never replaced by a file of our own (the file it leads
// to would keep the old rows, nothing said): the write is refused, naming the link.
AnsiString LinkAt(const fs::path& File) {
  struct stat St;
  if (::lstat(File.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return {};
  std::error_code E;
  const fs::path Target = fs::read_symlink(File, E);
  return WideToUtf8(Format(res::SLinkNotWritten, {Utf8ToWide(File.string()), Utf8ToWide(Target.string())}));
}

namespace {
// A file whose mode lets nobody write it is read-only whoever runs the program: access() answers
// yes to root for any file.
bool IsReadOnly(const fs::path& File, const struct stat& St) {
  return (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(File.c_str(), W_OK) != 0;
}

}  // namespace
// A file beside Final that nobody else can have made (a link planted at the name is not
// followed), with Final's mode, owner and group where the system lets them be given (a new file
// gets what the umask leaves), so that the file put in Final's place keeps who may use it. The
// writer holds its lock on it until it is put in place or removed.
fs::path ReserveBeside(const fs::path& Final, const char* Extension) {
  if (const AnsiString Link = LinkAt(Final); !Link.empty()) Fail(Link);
  struct stat Old;
  const bool Exists = ::stat(Final.c_str(), &Old) == 0;
  if (Exists && !S_ISREG(Old.st_mode)) Fail("Cannot write " + Final.string() + ": " + NotARegularFile(Final));
  if (Exists && IsReadOnly(Final, Old)) Fail("Cannot write " + Final.string() + ": the file is read-only");
  const std::string Base = (Final.parent_path() / ("." + Final.filename().string() + "." +
                                                   std::to_string(static_cast<long>(::getpid()))))
                               .string();
  for (int N = 0; N < 1000; ++N) {
    const std::string Name = Base + (N ? "-" + std::to_string(N) : std::string()) + TempMark + Extension;
    const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd < 0) {
      if (errno == EEXIST) continue;
      Fail("Cannot write beside " + Final.string() + ": " + strerror(errno));
    }
    // Another connection may have taken the new file for a gone writer's before the lock was
    // held (it removes such a file only while it holds a lock itself): then another name.
    LockOpenFile(Fd, F_WRLCK, true);
    struct stat Made, Named;
    if (::fstat(Fd, &Made) != 0 || Made.st_nlink == 0 || ::lstat(Name.c_str(), &Named) != 0 ||
        Named.st_ino != Made.st_ino || Named.st_dev != Made.st_dev) {
      ::close(Fd);
      continue;
    }
    if (Exists) {
      // The owner first: changing it clears the set-id bits, which the mode then puts back. Only
      // what the system allows: another owner needs the right to give files away.
      if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0 && ::fchown(Fd, static_cast<uid_t>(-1), Old.st_gid) != 0) {
        // Neither is allowed: the file keeps this process's owner and group.
      }
      // The writer must be able to write it while it is written; the owner's rights follow it.
      ::fchmod(Fd, (Old.st_mode & 07777) | S_IRUSR | S_IWUSR);
    }
    Hold(Name, Fd);
    struct stat Given;
    if (Exists && ::fstat(Fd, &Given) == 0 && (Given.st_uid != Old.st_uid || Given.st_gid != Old.st_gid)) {
      std::lock_guard<std::mutex> Lock(HeldMutex);
      InPlaceFiles().insert(Name);
    }
    return Name;
  }
  Fail("Cannot write beside " + Final.string() + ": too many files of that name");
}

// Removes a file this engine wrote or a table's file; never a folder, and a link only itself.
void RemoveQuietly(const fs::path& File) {
  ::unlink(File.c_str());
  Release(File);
}

namespace {
// Renames a complete file that ReserveBeside gave into Final's place, with the mode Final had
// (a read-only bit as well, given once the writing is done).
void RenameInPlace(const fs::path& Temp, const fs::path& Final) {
  if (const AnsiString Link = LinkAt(Final); !Link.empty()) Fail(Link);
  struct stat Old;
  if (::stat(Final.c_str(), &Old) == 0 && S_ISREG(Old.st_mode)) ::chmod(Temp.c_str(), Old.st_mode & 07777);
  if (::rename(Temp.c_str(), Final.c_str()) != 0) {
    const int Error = errno;
    Fail("Cannot write " + Final.string() + ": " + strerror(Error));
  }
}

// Writes a complete file that ReserveBeside gave into Final (same file, same owner, group and
// mode), flushed, and removes it. Only under a commit list: a writer killed on the way leaves
// Final cut, and the next connection writes it again from the file that stays.
void CopyInPlace(const fs::path& Temp, const fs::path& Final) {
  const int From = ::open(Temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const int To = From < 0 ? -1 : ::open(Final.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  bool Written = To >= 0;
  off_t Size = 0;
  char Buffer[65536];
  while (Written) {
    const ssize_t Read = ::read(From, Buffer, sizeof Buffer);
    if (Read < 0 && errno == EINTR) continue;
    if (Read <= 0) {
      Written = Read == 0;
      break;
    }
    for (ssize_t Done = 0; Written && Done < Read;) {
      const ssize_t N = ::pwrite(To, Buffer + Done, static_cast<size_t>(Read - Done), Size + Done);
      if (N < 0 && errno == EINTR) continue;
      Written = N > 0;
      if (N > 0) Done += N;
    }
    Size += Read;
  }
  Written = Written && ::ftruncate(To, Size) == 0 && ::fsync(To) == 0;
  const int Error = errno;
  if (To >= 0) ::close(To);
  if (From >= 0) ::close(From);
  if (!Written) Fail("Cannot write " + Final.string() + ": " + strerror(Error));
  RemoveQuietly(Temp);
}

}  // namespace
// Puts a file that ReserveBeside gave and that is now complete in Final's place.
void PutInPlace(const fs::path& Temp, const fs::path& Final) {
  if (WritesInPlace(Temp)) return PutInPlaceTogether({{Temp, Final}});
  SyncFile(Temp, Final);
  RenameInPlace(Temp, Final);
  SyncFolder(Final.parent_path());
  Release(Temp);
}

// Puts several complete files in place as one: a commit file lists the renames first (itself put
// in place by a rename, so it is whole or not there), each with what the file renamed is and
// what the file it replaces was; its writer holds its lock on it until the renames are made and it
// is removed. The next connection completes the renames of a writer that died on the way, unless
// a later write replaced one of those files since.
void PutInPlaceTogether(const std::vector<std::pair<fs::path, fs::path>>& Files) {
  if (Files.size() == 1 && !WritesInPlace(Files[0].first)) return PutInPlace(Files[0].first, Files[0].second);
  for (const auto& [From, To] : Files) SyncFile(From, To);
  const fs::path New = ReserveBeside(Files.back().second, ".commit-new");
  std::string Commit = New.string();
  Commit.erase(Commit.size() - 4);
  std::string Lines;
  for (const auto& [From, To] : Files)
    Lines += From.filename().string() + "\t" + To.filename().string() + "\t" + Identity(From) + "\t" + Identity(To) +
             (WritesInPlace(From) ? "\tcopy\n" : "\n");
  const int Fd = HeldFd(New);
  const bool Written = Fd >= 0 && ::write(Fd, Lines.data(), Lines.size()) == static_cast<ssize_t>(Lines.size()) &&
                       ::fsync(Fd) == 0;
  if (!Written || ::rename(New.c_str(), Commit.c_str()) != 0) {
    const int Error = errno;
    RemoveQuietly(New);
    Fail("Cannot write " + Files.back().second.string() + ": " + strerror(Error));
  }
  Rehold(New, Commit);
  const fs::path Folder = Files.back().second.parent_path();
  SyncFolder(Folder);
  try {
    for (const auto& [From, To] : Files) {
      if (WritesInPlace(From)) CopyInPlace(From, To);
      else RenameInPlace(From, To);
    }
  } catch (...) {
    RemoveQuietly(Commit);
    throw;
  }
  SyncFolder(Folder);
  RemoveQuietly(Commit);
  for (const auto& [From, To] : Files) Release(From);
}

namespace {
// A file of ours in the folder, opened with a lock of this process's own when its writer is gone
// (the caller closes Fd); false while its writer holds its lock, and when that cannot be told (a
// file system without locks): such files are never removed or completed.
bool OpenGoneWritersFile(const fs::path& File, int& Fd) {
  Fd = ::open(File.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  short Type = F_WRLCK;
  if (Fd < 0 && errno == EACCES) {
    Fd = ::open(File.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    Type = F_RDLCK;
  }
  if (Fd < 0) return false;
  struct stat Opened, Named;
  if (::fstat(Fd, &Opened) != 0 || !S_ISREG(Opened.st_mode) || !LockOpenFile(Fd, Type, false) ||
      ::lstat(File.c_str(), &Named) != 0 || Named.st_ino != Opened.st_ino || Named.st_dev != Opened.st_dev) {
    ::close(Fd);
    Fd = -1;
    return false;
  }
  return true;
}

}  // namespace
// Removes a file a gone writer left; a running writer's file stays, and so does one that Keep
// (asked once the writer is known gone, so its list of renames, if it made one, is there) wants.
void RemoveIfWriterGone(const fs::path& File, const std::function<bool()>& Keep) {
  int Fd = -1;
  if (!OpenGoneWritersFile(File, Fd)) return;
  if (!Keep || !Keep()) ::unlink(File.c_str());
  ::close(Fd);
}


// Completes the renames a commit file lists ("new name<TAB>final name<TAB>what the new file
// is<TAB>what the final file was" a line, names in the folder) for a writer that died between
// them: only once that writer is gone (it holds no lock on the list), and only while the files
// are still the ones it wrote. A file replaced since by a later write (another program's, or
// one made while the dead writer's process id seemed alive) means that write won: the list is
// dropped, said in the log, and the later files stay.
void CompleteCommit(const fs::path& Folder, const fs::path& CommitFile) {
  int Fd = -1;
  if (!OpenGoneWritersFile(CommitFile, Fd)) return;
  struct TFdCloser {
    int Fd;
    ~TFdCloser() { ::close(Fd); }
  } FdCloser{Fd};
  std::string Text;
  if (!ReadAll(Fd, Text)) return;
  struct TRename {
    std::string From, To;
    bool Copy;
  };
  std::vector<TRename> Pending;
  AnsiString Later;  // the file a later write replaced
  std::istringstream In(Text);
  std::string Line;
  while (Later.empty() && std::getline(In, Line)) {
    std::vector<std::string> Parts;
    for (size_t Start = 0;;) {
      const size_t Tab = Line.find('\t', Start);
      Parts.push_back(Line.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start));
      if (Tab == std::string::npos) break;
      Start = Tab + 1;
    }
    if (Parts.size() < 2) continue;
    const std::string &From = Parts[0], &To = Parts[1];
    // Only names of this folder, and only files this engine wrote.
    if (From.find('/') != std::string::npos || To.find('/') != std::string::npos || TempFileWriter(From) <= 0 ||
        To.empty() || To[0] == '.')
      continue;
    // A list of an older writer tells nothing of what its files were: a later write could not
    // be told from its own.
    const bool Copy = Parts.size() == 5 && Parts[4] == "copy";
    if (Parts.size() != 4 && !Copy) {
      Later = (Folder / To).string();
      break;
    }
    const std::string Written = Parts[2], Replaced = Parts[3];
    if (Copy) {
      // Written into the file itself: while the new file stays, the writing was not done (the
      // file may be cut); it is done again into the same file.
      const std::string Inode = Replaced.substr(0, Replaced.find(':')), Now = Identity(Folder / To);
      if (Identity(Folder / From) != Written) continue;
      if (Now.substr(0, Now.find(':')) != Inode) Later = (Folder / To).string();
      else Pending.push_back({From, To, true});
      continue;
    }
    if (Identity(Folder / From) == Written) {
      // Not renamed yet: the final file must still be the one the writer replaced.
      if (Identity(Folder / To) != Replaced) Later = (Folder / To).string();
      else Pending.push_back({From, To, false});
    } else if (Identity(Folder / To) != Written) {
      Later = (Folder / To).string();
    }
  }
  if (Later.empty()) {
    for (const TRename& R : Pending) {
      if (!R.Copy) {
        ::rename((Folder / R.From).c_str(), (Folder / R.To).c_str());
        continue;
      }
      try {
        CopyInPlace(Folder / R.From, Folder / R.To);
      } catch (const Exception&) {
        // The file stays cut, the new one beside it: the list too, for a connection that may write it.
        return;
      }
    }
    SyncFolder(Folder);
  } else if (DebugLogRunning()) {
    DebugLog(ql::Format(res::SBrokenWriteDropped, {Utf8ToWide(CommitFile.string()), Utf8ToWide(Later)}), 1);
  }
  ::unlink(CommitFile.c_str());
}

// Whether a list of renames in the folder names the file Name as one to put in place.
bool ListedForCommit(const fs::path& Folder, const std::string& Name) {
  for (const std::string& List : FolderNames(Folder)) {
    if (!EndsWith(List, CommitMark) || TempFileWriter(List) <= 0) continue;
    AnsiString Problem;
    const int Fd = OpenRegularFile(Folder / List, Problem);
    struct stat St;
    if (Fd < 0 && ::lstat((Folder / List).c_str(), &St) != 0 && errno == ENOENT) continue;  // completed since
    if (Fd < 0) return true;  // cannot be told: the file stays
    std::string Text;
    const bool Read = ReadAll(Fd, Text);
    ::close(Fd);
    if (!Read || Text.rfind(Name + "\t", 0) == 0 || Text.find("\n" + Name + "\t") != std::string::npos) return true;
  }
  return false;
}

}  // namespace ql::tablefolder
