#include "tm/database/table_commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
#include "platform/file_replacement.h"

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
// its own until that file is in place or removed, the writer holds an exclusive lock on it (see
// platform/file_replacement.h). A file of ours that nobody holds a lock on is a gone writer's.
std::mutex HeldMutex;
std::map<std::string, TReplacementFile>& HeldFiles() {
  static std::map<std::string, TReplacementFile> Files;
  return Files;
}
// Files of this writer that are written into the file they replace rather than renamed over it:
// those that cannot be given that file's owner and group (only a privileged process may give a
// file away: renamed into place they would take the file from its owner), and those of a file
// with other names (hard links), which a rename would split from them (see CopyInPlace).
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
  return It == HeldFiles().end() ? -1 : It->second.Fd();
}

namespace {
// The held file now has another name (its lock stays: it is the same open file).
int Rehold(const fs::path& From, const fs::path& To) {
  std::lock_guard<std::mutex> Lock(HeldMutex);
  auto It = HeldFiles().find(From.string());
  if (It == HeldFiles().end()) return ENOENT;
  if (const int Error = It->second.Rename(To)) return Error;
  TReplacementFile File = std::move(It->second);
  HeldFiles().erase(It);
  HeldFiles()[To.string()] = std::move(File);
  return 0;
}
// Ends this writer's hold of a file: once it is in place, removed, or left for another
// connection to put in place.
void Release(const fs::path& File) {
  TReplacementFile Held;
  {
    std::lock_guard<std::mutex> Lock(HeldMutex);
    InPlaceFiles().erase(File.string());
    auto It = HeldFiles().find(File.string());
    if (It == HeldFiles().end()) return;
    Held = std::move(It->second);
    HeldFiles().erase(It);
  }
  Held.Release();
}

bool LockOpenFile(int Fd, short Type, bool Wait) { return LockWhole(Fd, Type == F_WRLCK, Wait); }

// What a file was in the lists of the writers before these (inode, size and modification time).
std::string OldIdentity(const fs::path& File) {
  struct stat St;
  if (::lstat(File.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) return "-";
  return std::to_string(St.st_ino) + ":" + std::to_string(St.st_size) + ":" + std::to_string(St.st_mtim.tv_sec) + "." +
         std::to_string(St.st_mtim.tv_nsec);
}
std::string Identity(const fs::path& File) { return FileIdentityOf(File).Text(); }
// Only the inode of an identity: a file written into in place stays the same file.
std::string InodeOf(const std::string& Identity) { return Identity.substr(0, Identity.find(':')); }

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
  TReplacementFile File;
  if (const int Error = File.Create(Final, Extension, true)) {
    if (Error == EEXIST) Fail("Cannot write beside " + Final.string() + ": too many files of that name");
    Fail("Cannot write beside " + Final.string() + ": " + strerror(Error));
  }
  const fs::path Name = File.Name();
  std::lock_guard<std::mutex> Lock(HeldMutex);
  if (Exists && (!File.OwnerKept() || Old.st_nlink > 1)) InPlaceFiles().insert(Name.string());
  HeldFiles()[Name.string()] = std::move(File);
  return Name;
}

// Removes a file this engine wrote or a table's file; never a folder, and a link only itself.
void RemoveQuietly(const fs::path& File) {
  ::unlink(File.c_str());
  Release(File);
}

void RemoveUnlessKept(const fs::path& File) {
  if (ListedForCommit(File.parent_path(), File.filename().string())) return Release(File);
  RemoveQuietly(File);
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
namespace {
thread_local TFolderLock* CommitLock = nullptr;
struct TCommitFiles {
  TCommitFiles() {
    if (CommitLock) CommitLock->LockFiles(true);
  }
  ~TCommitFiles() {
    if (CommitLock) CommitLock->UnlockFiles();
  }
};
}  // namespace

TCommitUnder::TCommitUnder(TFolderLock& Lock) : Saved(CommitLock) { CommitLock = &Lock; }
TCommitUnder::~TCommitUnder() { CommitLock = Saved; }

// Puts a file that ReserveBeside gave and that is now complete in Final's place.
void PutInPlace(const fs::path& Temp, const fs::path& Final) {
  if (WritesInPlace(Temp)) return PutInPlaceTogether({{Temp, Final}});
  TCommitFiles Files;
  SyncFile(Temp, Final);
  RenameInPlace(Temp, Final);
  SyncFolder(Final.parent_path());
  Release(Temp);
}

// A list of renames is one line of the version first, then one line a file: its new name, its
// final name, what the new file is, what the final file was, and "rename" or "copy", joined by
// tabs. Names are escaped ("\\", "\t", "\n", "\r"), so that any name a folder holds survives.
constexpr const char* ListVersion = "qlcommit 2";

std::string Escaped(const std::string& Name) {
  std::string Text;
  for (char C : Name) {
    switch (C) {
      case '\\': Text += "\\\\"; break;
      case '\t': Text += "\\t"; break;
      case '\n': Text += "\\n"; break;
      case '\r': Text += "\\r"; break;
      default: Text += C;
    }
  }
  return Text;
}
// Empty (with Bad set) for an escape that is none of those.
std::string Unescaped(const std::string& Text, bool& Bad) {
  std::string Name;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\\') {
      Name += Text[I];
      continue;
    }
    const char E = ++I < Text.size() ? Text[I] : '\0';
    if (E == '\\') Name += '\\';
    else if (E == 't') Name += '\t';
    else if (E == 'n') Name += '\n';
    else if (E == 'r') Name += '\r';
    else Bad = true;
  }
  return Name;
}

std::vector<std::string> SplitTabs(const std::string& Line) {
  std::vector<std::string> Parts;
  for (size_t Start = 0;;) {
    const size_t Tab = Line.find('\t', Start);
    Parts.push_back(Line.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start));
    if (Tab == std::string::npos) break;
    Start = Tab + 1;
  }
  return Parts;
}

// Puts several complete files in place as one: a commit file lists the renames first (itself put
// in place by a rename, so it is whole or not there), each with what the file renamed is and
// what the file it replaces was; its writer holds its lock on it until the renames are made and it
// is removed. The next connection completes the renames of a writer that died on the way, unless
// a later write replaced one of those files since. Once the list stands, its files are the only
// whole copy of what was written: a failure on the way (a full disk while a file is written in
// place) leaves the list and its files for the next connection that can write them.
void PutInPlaceTogether(const std::vector<std::pair<fs::path, fs::path>>& Files) {
  if (Files.size() == 1 && !WritesInPlace(Files[0].first)) return PutInPlace(Files[0].first, Files[0].second);
  for (const auto& [From, To] : Files) SyncFile(From, To);
  TCommitFiles Locked;
  const fs::path New = ReserveBeside(Files.back().second, ".commit-new");
  std::string Commit = New.string();
  Commit.erase(Commit.size() - 4);
  std::string Lines = std::string(ListVersion) + "\n";
  for (const auto& [From, To] : Files)
    Lines += Escaped(From.filename().string()) + "\t" + Escaped(To.filename().string()) + "\t" + Identity(From) + "\t" +
             Identity(To) + (WritesInPlace(From) ? "\tcopy\n" : "\trename\n");
  const int Fd = HeldFd(New);
  const bool Written = Fd >= 0 && ::write(Fd, Lines.data(), Lines.size()) == static_cast<ssize_t>(Lines.size()) &&
                       ::fsync(Fd) == 0;
  const int Error = Written ? Rehold(New, Commit) : errno;
  if (Error) {
    RemoveQuietly(New);
    Fail("Cannot write " + Files.back().second.string() + ": " + strerror(Error));
  }
  const fs::path Folder = Files.back().second.parent_path();
  SyncFolder(Folder);
  try {
    for (const auto& [From, To] : Files) {
      if (WritesInPlace(From)) CopyInPlace(From, To);
      else RenameInPlace(From, To);
    }
  } catch (const Exception& E) {
    for (const auto& [From, To] : Files) Release(From);
    Release(Commit);
    Fail(WideToUtf8(E.Message()) + "; " +
         WideToUtf8(ql::Format(res::SWriteWaits, {Utf8ToWide(Files.back().second.filename().string())})));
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


namespace {

struct TPending {
  std::string From, To;
  bool Copy = false;
};

// What a list asks: the renames still to make; Later names a file that a later write replaced
// since (the list is then dropped); false when the list cannot be read.
bool ReadList(const fs::path& Folder, const std::string& Text, std::vector<TPending>& Pending, AnsiString& Later) {
  std::istringstream In(Text);
  std::string Line;
  const bool Versioned = std::getline(In, Line) && Line == ListVersion;
  if (!Versioned) {
    In.clear();
    In.seekg(0);
  }
  while (Later.empty() && std::getline(In, Line)) {
    const std::vector<std::string> Parts = SplitTabs(Line);
    if (Parts.size() < 2) continue;
    bool Bad = false;
    const std::string From = Versioned ? Unescaped(Parts[0], Bad) : Parts[0];
    const std::string To = Versioned ? Unescaped(Parts[1], Bad) : Parts[1];
    // Only names of this folder, and only files this engine wrote.
    if (Bad || From.find('/') != std::string::npos || To.find('/') != std::string::npos || TempFileWriter(From) <= 0 ||
        To.empty() || To[0] == '.')
      continue;
    const bool Copy = Parts.size() == 5 && Parts[4] == "copy";
    // A list of an older writer tells nothing of what its files were: a later write could not
    // be told from its own.
    if (Versioned ? Parts.size() != 5 || (!Copy && Parts[4] != "rename") : Parts.size() != 4 && !Copy) {
      Later = (Folder / To).string();
      break;
    }
    const auto Now = [&](const std::string& Name) { return Versioned ? Identity(Folder / Name) : OldIdentity(Folder / Name); };
    const std::string &Written = Parts[2], &Replaced = Parts[3];
    if (Copy) {
      // Written into the file itself: while the new file stays, the writing was not done (the
      // file may be cut); it is done again into the same file.
      if (Now(From) != Written) continue;
      if (InodeOf(Now(To)) != InodeOf(Replaced)) Later = (Folder / To).string();
      else Pending.push_back({From, To, true});
      continue;
    }
    if (Now(From) == Written) {
      // Not renamed yet: the final file must still be the one the writer replaced.
      if (Now(To) != Replaced) Later = (Folder / To).string();
      else Pending.push_back({From, To, false});
    } else if (Now(To) != Written) {
      Later = (Folder / To).string();
    }
  }
  return true;
}

}  // namespace

// Completes the renames a commit file lists for a writer that died between them: only once that
// writer is gone (it holds no lock on the list), and only while the files are still the ones it
// wrote (judged by inode, size and a hash of the bytes, never by a time stamp). A file replaced
// since by a later write (another program's) means that write won: the list is dropped, said in
// the log, and the later files stay.
TCompletion CompleteCommit(const fs::path& Folder, const fs::path& CommitFile, bool MayWrite) {
  int Fd = -1;
  if (!OpenGoneWritersFile(CommitFile, Fd)) return TCompletion::Waits;
  struct TFdCloser {
    int Fd;
    ~TFdCloser() { ::close(Fd); }
  } FdCloser{Fd};
  std::string Text;
  if (!ReadAll(Fd, Text)) return TCompletion::Waits;
  std::vector<TPending> Pending;
  AnsiString Later;
  ReadList(Folder, Text, Pending, Later);
  if (!Later.empty()) {
    if (!MayWrite) return TCompletion::Waits;
    if (DebugLogRunning())
      DebugLog(ql::Format(res::SBrokenWriteDropped, {Utf8ToWide(CommitFile.string()), Utf8ToWide(Later)}), 1);
    ::unlink(CommitFile.c_str());
    return TCompletion::Dropped;
  }
  if (!MayWrite) return Pending.empty() ? TCompletion::Done : TCompletion::Waits;
  for (const TPending& R : Pending) {
    if (!R.Copy) {
      if (::rename((Folder / R.From).c_str(), (Folder / R.To).c_str()) != 0) return TCompletion::Waits;
      continue;
    }
    try {
      CopyInPlace(Folder / R.From, Folder / R.To);
    } catch (const Exception&) {
      // The file stays cut, the new one beside it: the list too, for a connection that may write it.
      return TCompletion::Waits;
    }
  }
  SyncFolder(Folder);
  ::unlink(CommitFile.c_str());
  SyncFolder(Folder);
  return TCompletion::Done;
}

std::vector<std::string> ListedFinals(const fs::path& CommitFile) {
  std::vector<std::string> Finals;
  AnsiString Problem;
  const int Fd = OpenRegularFile(CommitFile, Problem);
  if (Fd < 0) return Finals;
  std::string Text;
  const bool Read = ReadAll(Fd, Text);
  ::close(Fd);
  if (!Read) return Finals;
  std::istringstream In(Text);
  std::string Line;
  const bool Versioned = std::getline(In, Line) && Line == ListVersion;
  if (!Versioned) {
    In.clear();
    In.seekg(0);
  }
  while (std::getline(In, Line)) {
    const std::vector<std::string> Parts = SplitTabs(Line);
    bool Bad = false;
    if (Parts.size() >= 2) Finals.push_back(Versioned ? Unescaped(Parts[1], Bad) : Parts[1]);
  }
  return Finals;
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
    if (!Read) return true;
    const std::string Line = Text.rfind(ListVersion, 0) == 0 ? Escaped(Name) + "\t" : Name + "\t";
    if (Text.rfind(Line, 0) == 0 || Text.find("\n" + Line) != std::string::npos) return true;
  }
  return false;
}

}  // namespace ql::tablefolder

namespace ql::tablefolder {

namespace {

bool LockByte(int Fd, off_t Byte, short Type, bool Wait) {
  struct flock Lock {};
  Lock.l_type = Type;
  Lock.l_whence = SEEK_SET;
  Lock.l_start = Byte;
  Lock.l_len = 1;
  while (::fcntl(Fd, Wait ? F_OFD_SETLKW : F_OFD_SETLK, &Lock) != 0)
    if (errno != EINTR) return false;
  return true;
}

std::string WholeOf(int Fd) {
  std::string Text;
  char Buffer[4096];
  for (off_t At = 0;;) {
    const ssize_t N = ::pread(Fd, Buffer, sizeof Buffer, At);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Text.append(Buffer, static_cast<size_t>(N));
    At += N;
  }
  return Text;
}

std::map<AnsiString, uint64_t> ParseCounts(const std::string& Text) {
  std::map<AnsiString, uint64_t> Counts;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    const size_t Tab = Line.rfind('\t');
    if (Tab == std::string::npos) continue;
    bool Bad = false;
    const std::string Key = Unescaped(Line.substr(0, Tab), Bad);
    if (!Bad) Counts[Key] = std::strtoull(Line.c_str() + Tab + 1, nullptr, 10);
  }
  return Counts;
}

}  // namespace

TFolderLock::TFolderLock(fs::path Folder) : FFolder(std::move(Folder)) { Open(false); }

// The lock file is made by the first writer only: a folder that is only read gets none.
void TFolderLock::Open(bool Create) {
  if (FFd >= 0 && (!Create || (::fcntl(FFd, F_GETFL) & O_ACCMODE) != O_RDONLY)) return;
  const fs::path File = FFolder / ".ql-tables.lock";
  int Fd = ::open(File.c_str(), O_RDWR | (Create ? O_CREAT : 0) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  const int WriteError = errno;
  if (Fd < 0 && FFd < 0) Fd = ::open(File.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat St;
  if (Fd >= 0 && (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode))) {
    ::close(Fd);
    Fd = -1;
  }
  if (Fd >= 0) {
    if (FFd >= 0) ::close(FFd);
    FFd = Fd;
  }
  FCanLock = FFd >= 0 && LocksWork(FFd);
  FNoWrites.clear();
  if (!Create) return;
  if (FFd >= 0 && !FCanLock)
    FNoWrites = WideToUtf8(ql::Format(res::SNoFolderLocks, {Utf8ToWide(FFolder.string()), Utf8ToWide(strerror(errno))}));
  else if (FFd < 0)
    FNoWrites = "Cannot write in " + FFolder.string() + ": its lock file " + File.string() + " cannot be made: " + strerror(WriteError);
  else if ((::fcntl(FFd, F_GETFL) & O_ACCMODE) == O_RDONLY)
    FNoWrites = "Cannot write in " + FFolder.string() + ": its lock file " + File.string() + " cannot be written: " + strerror(WriteError);
  if (!FNoWrites.empty() && DebugLogRunning() && !FSaid) {
    FSaid = true;
    DebugLog(Utf8ToWide(FNoWrites), 1);
  }
}

TFolderLock::~TFolderLock() {
  if (FFd >= 0) ::close(FFd);
}

bool TFolderLock::TakeWriter(int WaitMs) {
  if (FWriter) return true;
  Open(true);
  if (!FNoWrites.empty()) return false;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
  auto Take = [&](off_t Byte) {
    // Asked often: a writer's turn is often a few milliseconds.
    for (int Step = 1;; Step = std::min(Step * 2, 5)) {
      if (LockByte(FFd, Byte, F_WRLCK, false)) return true;
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
      if (Left.count() <= 0) return false;
      ::usleep(static_cast<useconds_t>(std::min<int64_t>(Step, Left.count())) * 1000);
    }
  };
  // Who waits for the writer's byte holds the third byte meanwhile: a writer that has just let
  // the writer's byte go takes its next turn after them, never again and again before them.
  if (!Take(2)) return false;
  FWriter = Take(0);
  LockByte(FFd, 2, F_UNLCK, false);
  return FWriter;
}

void TFolderLock::DropWriter() {
  if (!FWriter) return;
  LockByte(FFd, 0, F_UNLCK, false);
  FWriter = false;
}

bool TFolderLock::LockFiles(bool Exclusive, int WaitMs) {
  if (!FCanLock) return false;
  if (FFiles++ > 0 && (FFilesExclusive || !Exclusive)) return true;
  if (Exclusive && (::fcntl(FFd, F_GETFL) & O_ACCMODE) == O_RDONLY) Exclusive = false;
  if (Exclusive || WaitMs < 0) {
    LockByte(FFd, 1, Exclusive ? F_WRLCK : F_RDLCK, true);
  } else {
    for (int Waited = 0, Step = 2; !LockByte(FFd, 1, F_RDLCK, false); Waited += Step, Step = std::min(Step * 2, 50)) {
      if (Waited >= WaitMs) {
        --FFiles;
        return false;
      }
      ::usleep(static_cast<useconds_t>(Step) * 1000);
    }
  }
  FFilesExclusive = FFilesExclusive || Exclusive;
  return true;
}

void TFolderLock::UnlockFiles() {
  if (!FCanLock || FFiles <= 0) return;
  if (--FFiles > 0) return;
  LockByte(FFd, 1, F_UNLCK, false);
  FFilesExclusive = false;
}

uint64_t TFolderLock::Writes(const AnsiString& Key) {
  if (FFd < 0) return 0;
  const auto Counts = ParseCounts(WholeOf(FFd));
  auto It = Counts.find(Key);
  return It == Counts.end() ? 0 : It->second;
}

uint64_t TFolderLock::CountWrite(const AnsiString& Key) {
  if (FFd < 0 || !FNoWrites.empty()) return 0;
  auto Counts = ParseCounts(WholeOf(FFd));
  const uint64_t Count = ++Counts[Key];
  std::string Out;
  for (const auto& [Name, N] : Counts) Out += Escaped(Name) + "\t" + std::to_string(N) + "\n";
  // Grown or rewritten in place: every connection keeps it open.
  if (::pwrite(FFd, Out.data(), Out.size(), 0) == static_cast<ssize_t>(Out.size())) ::ftruncate(FFd, static_cast<off_t>(Out.size()));
  return Count;
}

}  // namespace ql::tablefolder
