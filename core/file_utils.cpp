#include "core/file_utils.h"

#include "platform/file_replacement.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>
#include <cwctype>

#include "core/core_strings.h"
#include "core/debug_log.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/geometry.h"
#include "core/streams.h"
#include "core/time_stamp.h"
#include "platform/process.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

inline bool IsSep(char C) { return C == '\\' || C == '/'; }

// The separator a path uses: "/" for a path of this system (it starts with "/") or one with "/"
// and no "\"; else "\".
char SepOf(std::string_view P) {
  if (!P.empty() && P[0] == '/') return '/';
  return P.find('/') != std::string_view::npos && P.find('\\') == std::string_view::npos ? '/' : '\\';
}

// Index just past the folder part (0 when there is none): after the last separator, or after
// the ":" of a drive.
size_t NameStart(std::string_view P) {
  for (size_t I = P.size(); I > 0; --I) {
    if (IsSep(P[I - 1])) return I;
  }
  if (P.size() >= 2 && P[1] == ':') return 2;
  return 0;
}

char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

// File names compare without regard to case, as on the system the projects come from.
bool SameName(std::string_view A, std::string_view B) {
  if (A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) { return LowerAscii(X) == LowerAscii(Y); }))
    return true;
  // Case folding keeps ASCII in ASCII: two ASCII names that differ above are not the same.
  const auto Ascii = [](std::string_view S) {
    return std::all_of(S.begin(), S.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; });
  };
  if (Ascii(A) && Ascii(B)) return false;
  const WideString WA = Utf8ToWide(A), WB = Utf8ToWide(B);
  UErrorCode Status = U_ZERO_ERROR;
  const int R = u_strCaseCompare(reinterpret_cast<const UChar*>(WA.data()), static_cast<int32_t>(WA.size()),
                                 reinterpret_cast<const UChar*>(WB.data()), static_cast<int32_t>(WB.size()),
                                 U_FOLD_CASE_DEFAULT, &Status);
  return U_SUCCESS(Status) && R == 0;
}

bool Exists(const std::string& P) {
  struct stat St;
  return ::lstat(P.c_str(), &St) == 0;
}

bool IsDir(const fs::path& P) {
  struct stat St;
  return ::stat(P.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Splits a path into its root ("", "/", "X:\", "\\server\share\") and its elements.
struct TSplitPath {
  std::string Root;
  std::vector<std::string> Parts;
  bool Unc = false;
};

TSplitPath SplitPath(std::string_view P) {
  TSplitPath R;
  size_t I = 0;
  if (P.size() >= 2 && IsSep(P[0]) && IsSep(P[1])) {
    R.Unc = true;
    I = 2;
  } else if (P.size() >= 2 && P[1] == ':') {
    R.Root = std::string(P.substr(0, 2));
    I = 2;
    if (I < P.size() && IsSep(P[I])) {
      R.Root += P[I];
      ++I;
    }
  } else if (!P.empty() && IsSep(P[0])) {
    R.Root = std::string(1, P[0]);
    I = 1;
  }
  std::string Cur;
  for (; I < P.size(); ++I) {
    if (IsSep(P[I])) {
      if (!Cur.empty()) R.Parts.push_back(std::move(Cur));
      Cur.clear();
    } else {
      Cur += P[I];
    }
  }
  if (!Cur.empty()) R.Parts.push_back(std::move(Cur));
  if (R.Unc) {
    // Server and share belong to the root.
    const char S = SepOf(P);
    R.Root = std::string(2, S);
    for (int K = 0; K < 2 && !R.Parts.empty(); ++K) {
      R.Root += R.Parts.front() + S;
      R.Parts.erase(R.Parts.begin());
    }
  }
  return R;
}

// "." and ".." resolved without looking at the disk.
std::string NormalizePath(std::string_view P) {
  const char S = SepOf(P);
  TSplitPath Sp = SplitPath(P);
  std::vector<std::string> Out;
  for (std::string& E : Sp.Parts) {
    if (E == ".") continue;
    if (E == "..") {
      if (!Out.empty() && Out.back() != "..") {
        Out.pop_back();
      } else if (Sp.Root.empty()) {
        Out.push_back(E);  // a relative path keeps leading steps up
      }
      continue;
    }
    Out.push_back(std::move(E));
  }
  std::string R = Sp.Root;
  for (size_t I = 0; I < Out.size(); ++I) {
    if (I) R += S;
    R += Out[I];
  }
  if (!P.empty() && IsSep(P.back()) && !Out.empty()) R += S;
  return R;
}

// Name of the entry of Folder that matches Name without regard to case; "" when none.
std::string FindCaseless(const std::string& Folder, const std::string& Name) {
  DIR* D = ::opendir(Folder.empty() ? "." : Folder.c_str());
  if (!D) return {};
  std::vector<std::string> Found;
  while (dirent* E = ::readdir(D)) {
    const std::string_view N = E->d_name;
    if (N == "." || N == "..") continue;
    if (SameName(N, Name)) Found.emplace_back(N);
  }
  ::closedir(D);
  if (Found.empty()) return {};
  std::sort(Found.begin(), Found.end());  // the same choice on every call
  return Found.front();
}

std::string ErrnoText(int Error) { return SystemErrorText(Error); }

[[noreturn]] void RaiseCreateError(const fs::path& Name, int Error) {
  throw EFCreateError(Format(res::SFCreateErrorEx, {Utf8ToWide(Name.string()), Utf8ToWide(ErrnoText(Error))}));
}

// The rest of In appended to Out. The Size bytes the file had are copied inside the kernel where
// the two files allow it (no pass through this process's memory); whatever is left, and all of
// it elsewhere, through a buffer. False, errno set, on failure.
bool CopyFileData(int In, int Out, int64_t Size) {
  while (Size > 0) {
    const ssize_t N = ::copy_file_range(In, nullptr, Out, nullptr, static_cast<size_t>(std::min<int64_t>(Size, 1 << 30)), 0);
    if (N > 0) {
      Size -= N;
    } else if (N < 0 && errno == EINTR) {
      continue;
    } else if (N == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
               errno == EBADF || errno == ETXTBSY) {
      break;  // not between these files: the buffer takes over where the kernel stopped
    } else {
      return false;
    }
  }
  char Buffer[65536];
  for (;;) {
    const ssize_t N = ::read(In, Buffer, sizeof(Buffer));
    if (N == 0) return true;
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAllBytes(Out, Buffer, static_cast<size_t>(N))) return false;
  }
}

// Target of a replacement: the file a link points to, not the link.
fs::path ResolveLink(const fs::path& Target) { return FollowLinks(Target); }

// Fills a new temporary file beside Target through Fill(fd), then renames it over Target. The
// new file takes Mode. Returns 0 or the errno of the failure; Target is untouched on failure.
template <class F>
int ReplaceFile(const fs::path& TargetIn, mode_t Mode, F&& Fill) {
  const fs::path Target = ResolveLink(TargetIn);
  TReplacementFile File;
  if (const int Error = File.Create(Target)) return Error;
  errno = 0;
  if (!Fill(File.Fd())) return errno ? errno : EIO;
  return File.Commit(Target, Mode);
}


}  // namespace

// ---- The file-system boundary ---------------------------------------------------------------

fs::path ToSystemPath(const fs::path& Path) { return ToSystemPath(std::string_view(Path.native())); }

fs::path ToSystemPath(std::string_view Path) {
  if (Path.empty()) return {};
  const std::string Given(Path);
  if (Exists(Given)) return fs::path(Given);
  TSplitPath Sp = SplitPath(Path);
  std::string Result;
  if (Sp.Unc) {
    Result = "//";
    std::string R = Sp.Root.substr(2);
    std::replace(R.begin(), R.end(), '\\', '/');
    Result += R;
  } else if (!Sp.Root.empty()) {
    // A drive is dropped; "C:\x" and "\x" both start at the root, "C:x" is relative.
    if (IsSep(Sp.Root.back())) Result = "/";
  }
  bool Looking = true;
  for (const std::string& E : Sp.Parts) {
    std::string Next = Result;
    if (!Next.empty() && Next.back() != '/') Next += '/';
    if (Looking && E != "." && E != "..") {
      if (Exists(Next + E)) {
        Next += E;
      } else if (const std::string Match = FindCaseless(Result, E); !Match.empty()) {
        Next += Match;
      } else {
        Looking = false;  // nothing below a missing element can exist
        Next += E;
      }
    } else {
      Next += E;
    }
    Result = std::move(Next);
  }
  if (Result.empty()) Result = Sp.Root.empty() ? std::string(".") : std::string("/");
  return fs::path(Result);
}

// ---- Path arithmetic ------------------------------------------------------------------------

std::string AddExtensionDot(std::string_view Ext) {
  if (!Ext.empty() && Ext.front() == '.') return std::string(Ext);
  return "." + std::string(Ext);
}

std::string RemoveFileExt(std::string_view Path) {
  const size_t Start = NameStart(Path);
  const size_t Dot = Path.rfind('.');
  if (Dot == std::string_view::npos || Dot < Start) return std::string(Path);
  return std::string(Path.substr(0, Dot));
}

std::string ExtractFileBaseName(std::string_view Path) {
  return RemoveFileExt(Path.substr(NameStart(Path)));
}

std::string AddTrailingBackslash(std::string_view Path) { return JoinToFolder(Path, {}); }

std::string JoinToFolder(std::string_view Folder, std::string_view Name) {
  // Made in one piece: a target's stored name is joined to its project's folder as it loads.
  const bool Sep = !Folder.empty() && !IsSep(Folder.back());
  std::string Result;
  Result.reserve(Folder.size() + Sep + Name.size());
  Result.append(Folder);
  if (Sep) Result += SepOf(Folder);
  Result.append(Name);
  return Result;
}

std::string RemoveTrailingBackslash(std::string_view Path) {
  if (!Path.empty() && IsSep(Path.back())) Path.remove_suffix(1);
  return std::string(Path);
}

bool IsRelativePath(std::string_view Path) {
  if (Path.empty() || IsSep(Path[0])) return false;
  return !(Path.size() >= 2 && Path[1] == ':');
}

std::string ExpandPath(std::string_view FileName, std::string_view BaseFolder, bool ReturnBase) {
  std::error_code Ec;
  const std::string Current = fs::current_path(Ec).string();
  const std::string Base = BaseFolder.empty() ? Current : std::string(BaseFolder);
  if (FileName.empty()) return ReturnBase ? Base : std::string();
  if (NameStart(FileName) == 0) return AddTrailingBackslash(Base) + std::string(FileName);
  if (!IsRelativePath(FileName)) return std::string(FileName);
  // Resolved as text: the process's current folder is never changed.
  if (IsDir(ToSystemPath(Base))) return NormalizePath(AddTrailingBackslash(Base) + std::string(FileName));
  return AddTrailingBackslash(Current) + std::string(FileName);
}

std::string MakeRelativePath(std::string_view FileName, std::string_view BaseFolder) {
  if (BaseFolder.empty()) return std::string(FileName);
  // A name inside the folder of this system, as a project's targets mostly are: the rest of it
  // as it stands is what joining its parts below would give.
  if (BaseFolder.size() > 1 && BaseFolder[0] == '/' && !IsSep(BaseFolder[1])) {
    std::string_view Base = BaseFolder;
    while (IsSep(Base.back())) Base.remove_suffix(1);
    if (FileName.size() > Base.size() + 1 && FileName.substr(0, Base.size()) == Base && IsSep(FileName[Base.size()])) {
      const std::string_view Rest = FileName.substr(Base.size() + 1);
      if (!IsSep(Rest.front()) && !IsSep(Rest.back()) && Rest.find('\\') == std::string_view::npos &&
          Rest.find("//") == std::string_view::npos)
        return std::string(Rest);
    }
  }
  if (SameName(FileName, BaseFolder)) return {};
  const TSplitPath F = SplitPath(FileName);
  const TSplitPath B = SplitPath(AddTrailingBackslash(BaseFolder));
  std::string RootF = F.Root, RootB = B.Root;
  std::replace(RootF.begin(), RootF.end(), '/', '\\');
  std::replace(RootB.begin(), RootB.end(), '/', '\\');
  if (!SameName(RootF, RootB) || F.Parts.empty()) return std::string(FileName);
  size_t K = 0;
  while (K < B.Parts.size() && K + 1 < F.Parts.size() && SameName(B.Parts[K], F.Parts[K])) ++K;
  const char S = SepOf(FileName);
  std::string R;
  for (size_t I = K; I < B.Parts.size(); ++I) (R += "..") += S;
  for (size_t I = K; I < F.Parts.size(); ++I) {
    if (I > K) R += S;
    R += F.Parts[I];
  }
  return R;
}

std::string GetShortPath(std::string_view Path) { return std::string(Path); }

std::string GetTempFolder() {
  std::error_code Ec;
  fs::path P = fs::temp_directory_path(Ec);
  if (Ec || P.empty()) P = "/tmp";
  return P.string();
}

std::string GetWindowsFolder() { return {}; }

fs::path ProgramFileName() {
  std::error_code Ec;
  fs::path P = fs::read_symlink("/proc/self/exe", Ec);
  return Ec ? fs::path() : P;
}

fs::path ProgramFolder() { return ProgramFileName().parent_path(); }

// ---- Files and folders ----------------------------------------------------------------------

namespace {

fs::path FolderOf(const fs::path& Target) {
  fs::path Folder = Target.parent_path();
  return Folder.empty() ? fs::path(".") : Folder;
}

int OpenFolder(const fs::path& Folder) { return ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

namespace {

// Path lies in Folder or below, both already resolved: compared name by name.
bool IsResolvedPathInside(const fs::path& Path, const fs::path& Folder) {
  auto PI = Path.begin();
  for (auto FI = Folder.begin(); FI != Folder.end(); ++FI, ++PI) {
    if (FI->empty() && std::next(FI) == Folder.end()) break;  // a trailing separator
    if (PI == Path.end() || *PI != *FI) return false;
  }
  return true;
}

}  // namespace

int WriteFileInside(const fs::path& FileName, std::string_view Bytes, const fs::path& Boundary,
                    fs::path* WrittenFolder) {
  std::error_code Ec;
  fs::path Target = FileName;
  for (bool Followed = false;; Followed = true) {
    const int Dir = OpenFolder(FolderOf(Target));
    if (Dir < 0) return errno;
    // Where the folder really is, now that it is open: one swapped for a link after this point
    // is no longer what is written into.
    const fs::path Real = fs::read_symlink("/proc/self/fd/" + std::to_string(Dir), Ec);
    if (Ec || !IsResolvedPathInside(Real, Boundary)) {
      ::close(Dir);
      return -1;
    }
    if (WrittenFolder && !Followed) *WrittenFolder = Real;
    const std::string Name = Target.filename().string();
    struct stat St;
    const bool Exists = ::fstatat(Dir, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0;
    if (Exists && S_ISLNK(St.st_mode)) {
      // A link is written through only when the file it leads to lies inside as well.
      ::close(Dir);
      if (Followed) return -1;
      Target = fs::weakly_canonical(Real / Name, Ec);
      if (Ec) return Ec.value();
      continue;
    }
    const mode_t Mode = Exists && S_ISREG(St.st_mode) ? (St.st_mode & 07777) : NewFileMode();
    // Made and renamed in the folder that was opened and checked, whatever its path leads to now.
    const fs::path InFolder = fs::path("/proc/self/fd/" + std::to_string(Dir)) / Name;
    int Error = 0;
    {
      TReplacementFile File;
      Error = File.Create(InFolder);
      if (!Error && !File.Write(Bytes)) Error = errno ? errno : EIO;
      // The entry is replaced whatever it is by now: a link planted meanwhile is not followed.
      if (!Error) Error = File.Commit(InFolder, Mode);
    }
    ::close(Dir);
    return Error;
  }
}

fs::path CreateTempFileIn(const fs::path& Folder, std::string_view Prefix) {
  std::string Template = (Folder / (std::string(Prefix) + "XXXXXX.tmp")).string();
  const int Fd = ::mkostemps(Template.data(), 4, O_CLOEXEC);
  if (Fd < 0) RaiseCreateError(Folder / (std::string(Prefix) + "*.tmp"), errno);
  ::close(Fd);
  return fs::path(Template);
}

std::string CreateTempFileName(std::string_view Prefix) {
  return CreateTempFileIn(fs::path(GetTempFolder()), Prefix).string();
}

uint32_t GetFileDosTime(std::string_view FileName, bool Local) {
  struct stat St;
  if (::stat(ToSystemPath(FileName).c_str(), &St) != 0 || S_ISDIR(St.st_mode)) return 0;
  std::tm Tm{};
  const time_t T = St.st_mtime;
  if (!(Local ? ::localtime_r(&T, &Tm) : ::gmtime_r(&T, &Tm))) return 0;
  const int Year = Tm.tm_year + 1900;
  if (Year < 1980 || Year > 2107) return 0;  // outside what a DOS time can hold
  return (uint32_t(Year - 1980) << 25) | (uint32_t(Tm.tm_mon + 1) << 21) | (uint32_t(Tm.tm_mday) << 16) |
         (uint32_t(Tm.tm_hour) << 11) | (uint32_t(Tm.tm_min) << 5) | uint32_t(Tm.tm_sec / 2);
}

double GetFileDateTime(std::string_view FileName, bool Local) {
  const uint32_t Dos = GetFileDosTime(FileName, Local);
  if (static_cast<int32_t>(Dos) <= 0) return 0;
  TDateTime Result = 0;
  if (!TryEncodeDateTime(int(Dos >> 25) + 1980, int((Dos >> 21) & 0xF), int((Dos >> 16) & 0x1F), int((Dos >> 11) & 0x1F),
                         int((Dos >> 5) & 0x3F), int((Dos & 0x1F) * 2), 0, Result))
    return 0;
  return Result;
}

bool IsReadOnlyFile(std::string_view FileName) {
  struct stat St;
  return ::stat(ToSystemPath(FileName).c_str(), &St) == 0 && !(St.st_mode & S_IWUSR);
}

bool IsExecutableFile(std::string_view FileName) {
  WideString Reason;
  const int Fd = OpenRegularFile(ToSystemPath(FileName), Reason);
  if (Fd < 0) return false;
  char B[2] = {0, 0};
  const bool Ok = ::pread(Fd, B, 2, 0) == 2 && B[0] == 'M' && B[1] == 'Z';
  ::close(Fd);
  return Ok;
}

bool HasWildcards(std::string_view Name) { return Name.find_first_of("*?") != std::string_view::npos; }

fs::path FollowLinks(const fs::path& Path) {
  std::error_code Ec;
  if (!fs::is_symlink(fs::symlink_status(Path, Ec))) return Path;
  // Link by link, as the system would follow them (40 at most, its own limit), so that the end
  // is found also where nothing exists yet.
  fs::path End = Path;
  for (int Hop = 0; Hop < 40; ++Hop) {
    if (!fs::is_symlink(fs::symlink_status(End, Ec))) {
      const fs::path Real = fs::weakly_canonical(End, Ec);
      return Ec ? End : Real;
    }
    const fs::path Next = fs::read_symlink(End, Ec);
    if (Ec) return Path;
    End = Next.is_absolute() ? Next : End.parent_path() / Next;
  }
  return Path;
}

fs::path LinkedRegularFile(const fs::path& Name) {
  std::error_code Ec;
  if (!fs::is_symlink(fs::symlink_status(Name, Ec)) || !fs::is_regular_file(fs::status(Name, Ec))) return {};
  fs::path Real = fs::canonical(Name, Ec);
  return Ec ? fs::path() : Real;
}

bool IsPathInsideFolder(const fs::path& Path, const fs::path& Folder) {
  std::error_code Ec;
  const fs::path F = fs::weakly_canonical(Folder, Ec);
  if (Ec || F.empty()) return false;
  const fs::path P = fs::weakly_canonical(Path, Ec);
  return !Ec && IsResolvedPathInside(P, F);
}

int CopyFileReplacing(std::string_view Source, std::string_view Target) {
  const fs::path Src = ToSystemPath(Source), Dst = ToSystemPath(Target);
  if (IsReadOnlyFile(Dst.string())) return EACCES;
  WideString Reason;
  errno = 0;
  const int In = OpenRegularFile(Src, Reason);
  if (In < 0) return errno ? errno : EINVAL;  // no error of its own: not a regular file
  struct stat St;
  if (::fstat(In, &St) != 0) {
    const int Error = errno;
    ::close(In);
    return Error;
  }
  const int Error = ReplaceFile(Dst, St.st_mode & 07777, [&](int Out) { return CopyFileData(In, Out, St.st_size); });
  ::close(In);
  return Error;
}

bool CopyFileOverwrite(std::string_view Source, std::string_view Target) { return CopyFileReplacing(Source, Target) == 0; }

namespace {

// The lease below is broken by another process opening the file; the kernel tells the holder with
// a signal, SIGIO by default, which would end this process. SIGURG is ignored unless a handler
// was installed: then no lease is taken.
bool CanHoldLease() {
  struct sigaction Current {};
  return ::sigaction(SIGURG, nullptr, &Current) == 0 && !(Current.sa_flags & SA_SIGINFO) &&
         (Current.sa_handler == SIG_DFL || Current.sa_handler == SIG_IGN);
}

// Copies the open file In over Target through a replacement file beside it; a link at Target is
// replaced, never followed.
int CopyOver(int In, const struct stat& St, const fs::path& Target) {
  TReplacementFile File;
  if (const int Error = File.Create(Target)) return Error;
  errno = 0;
  if (!CopyFileData(In, File.Fd(), St.st_size)) return errno ? errno : EIO;
  return File.Commit(Target, St.st_mode & 07777);
}

// Gives Source's file the name Target as well (Target replaced whatever it is); false when the
// file system refuses.
bool SecondName(const fs::path& Source, const fs::path& Target) {
  TReplacementFile File;
  if (File.Create(Target) != 0) return false;
  const fs::path TempName = File.Name();
  File.Remove();
  // The free name taken is given to the file itself (link never replaces a name another process
  // may have taken meanwhile), then renamed over Target as a copy would be.
  if (::link(Source.c_str(), TempName.c_str()) == 0) {
    if (::rename(TempName.c_str(), Target.c_str()) == 0) return true;
    ::unlink(TempName.c_str());
  }
  return false;
}

}  // namespace

int KeepFileReplacing(std::string_view Source, std::string_view Target) {
  const fs::path Src = ToSystemPath(Source), Dst = ToSystemPath(Target);
  // The kept file is a name of its own: a link found there is replaced, never written through,
  // so that it cannot send the old bytes over a file elsewhere. A read-only file there is refused.
  struct stat Kept;
  if (::lstat(Dst.c_str(), &Kept) == 0 && S_ISREG(Kept.st_mode) && !(Kept.st_mode & S_IWUSR)) return EACCES;
  const int In = OpenNonBlocking(Src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (In < 0) return errno;
  struct stat St;
  const int Found = ::fstat(In, &St) == 0 ? 0 : errno;
  if (Found || !S_ISREG(St.st_mode)) {
    ::close(In);
    return Found ? Found : EINVAL;  // not a regular file: nothing to keep
  }
  // The file itself becomes the kept one (no byte copied) only while nothing else can write it:
  // not through another name, nor through a descriptor another process holds open. A write lease
  // is granted only when no other descriptor of the file is open, and while it is held an open
  // elsewhere waits for it; one that came meanwhile (the lease no longer a write lease) gets the
  // copy instead. Without a lease (another owner's file, a file system without them) it is copied.
  const auto SameFile = [&] {
    struct stat Now;
    return ::lstat(Src.c_str(), &Now) == 0 && Now.st_dev == St.st_dev && Now.st_ino == St.st_ino;
  };
  if (St.st_nlink == 1 && CanHoldLease() && ::fcntl(In, F_SETSIG, SIGURG) == 0 &&
      ::fcntl(In, F_SETLEASE, F_WRLCK) == 0) {
    int Error = -1;
    if (SameFile() && SecondName(Src, Dst)) {
      Error = ::fcntl(In, F_GETLEASE) == F_WRLCK ? 0 : CopyOver(In, St, Dst);
      // No second name of the file stays behind a failed copy: it would be written in place too.
      if (Error > 0) ::unlink(Dst.c_str());
    }
    ::fcntl(In, F_SETLEASE, F_UNLCK);
    if (Error >= 0) {
      ::close(In);
      return Error;
    }
  }
  const int Error = CopyOver(In, St, Dst);
  ::close(In);
  return Error;
}

void CopyFileSilently(std::string_view Source, std::string_view Target) { (void)CopyFileOverwrite(Source, Target); }

void WriteFileReplacing(const fs::path& FileName, std::string_view Bytes) {
  const fs::path Target = ToSystemPath(FileName);
  struct stat St;
  const mode_t Mode = ::stat(Target.c_str(), &St) == 0 ? (St.st_mode & 07777) : NewFileMode();
  const int Error = ReplaceFile(Target, Mode, [&](int Out) { return WriteAllBytes(Out, Bytes.data(), Bytes.size()); });
  if (Error) RaiseCreateError(FileName, Error);
}

void ListSubfolders(std::string_view Folder, std::vector<std::string>& List) {
  std::error_code Ec;
  for (fs::directory_iterator It(ToSystemPath(Folder), Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code E2;
    if (It->is_directory(E2)) List.push_back(It->path().filename().string());
  }
}

void CreateFolderPath(std::string_view Path) {
  if (Path.empty()) return;
  const TSplitPath Sp = SplitPath(Path);
  if (Sp.Unc && !IsDir(ToSystemPath(Sp.Root))) {
    // The server and the share are never created; without them nothing below can be.
    throw EInOutError(Format(res::SDirectoryError, {Utf8ToWide(Sp.Root), Utf8ToWide(ErrnoText(ENOENT))}));
  }
  const fs::path Sys = ToSystemPath(Path);
  std::error_code Ec;
  if (IsDir(Sys)) return;
  fs::create_directories(Sys, Ec);
  if (Ec || !IsDir(Sys)) {
    const int Error = Ec ? Ec.value() : ENOTDIR;
    if (DebugLogRunning()) {
      DebugLog(Format("QlLib: Error calling: ChDir(%s)", {Sys.string()}), 3);
      DebugLog(Format("QlLib: Calling: ChDir(%s)", {Sys.filename().string()}), 3);
    }
    throw EInOutError(Format(res::SDirectoryError, {Utf8ToWide(std::string(Path)), Utf8ToWide(ErrnoText(Error))}));
  }
}

namespace {

void DeleteTree(const std::string& P) {
  struct stat St;
  if (::lstat(P.c_str(), &St) != 0) return;
  if (!S_ISDIR(St.st_mode)) {
    ::unlink(P.c_str());
    return;
  }
  // A read-only folder still goes, as it would where the projects come from.
  if ((St.st_mode & S_IRWXU) != S_IRWXU) ::chmod(P.c_str(), (St.st_mode & 07777) | S_IRWXU);
  if (DIR* D = ::opendir(P.c_str())) {
    std::vector<std::string> Names;
    while (dirent* E = ::readdir(D)) {
      const std::string_view N = E->d_name;
      if (N != "." && N != "..") Names.emplace_back(N);
    }
    ::closedir(D);
    for (const std::string& N : Names) DeleteTree(P + "/" + N);
  }
  ::rmdir(P.c_str());
}

}  // namespace

void DeleteFolderTree(std::string_view Folder) {
  if (Folder.empty()) return;
  DeleteTree(ToSystemPath(Folder).string());
}

// ---- Processes and the shell ----------------------------------------------------------------

namespace {

TProcessOptions OptionsOf(std::string_view FileName, std::string_view Parameters, std::string_view WorkingFolder,
                          int Flags) {
  TProcessOptions O;
  const bool HasFolder = FileName.find_first_of("\\/") != std::string_view::npos || (FileName.size() >= 2 && FileName[1] == ':');
  O.Program = HasFolder ? ToSystemPath(FileName) : fs::path(std::string(FileName));
  O.Arguments = SplitCommandLine(Parameters);
  if (!WorkingFolder.empty()) O.WorkingFolder = ToSystemPath(WorkingFolder);
  O.Wait = (Flags & rpWait) != 0;
  O.NewSession = (Flags & rpDetached) != 0;
  return O;
}

}  // namespace

int RunProgram(std::string_view FileName, std::string_view Parameters, std::string_view WorkingFolder, int Flags) {
  const TProcessResult R = RunProcess(OptionsOf(FileName, Parameters, WorkingFolder, Flags));
  if (R.StartError) return R.StartError;
  return (Flags & rpWait) ? R.ExitCode : 0;
}

int RunProgramCaptured(std::string& Output, std::string_view FileName, std::string_view Parameters,
                       std::string_view WorkingFolder, int Flags) {
  return RunProgramCaptured(Output, FileName, SplitCommandLine(Parameters), WorkingFolder, Flags);
}

int RunProgramCaptured(std::string& Output, std::string_view FileName, const std::vector<std::string>& Arguments,
                       std::string_view WorkingFolder, int Flags) {
  Output.clear();
  TProcessOptions O = OptionsOf(FileName, {}, WorkingFolder, Flags);
  O.Arguments = Arguments;
  O.Capture = true;
  TProcessResult R = RunProcess(O);
  if (R.StartError) return R.StartError;
  if (!(Flags & rpWait)) return 0;
  Output = R.ErrorOutput.empty() ? std::move(R.Output) : std::move(R.ErrorOutput);
  return R.ExitCode;
}

namespace {

bool SameVerb(WideStringView Verb, std::u16string_view Name) {
  if (Verb.size() != Name.size()) return false;
  for (size_t I = 0; I < Verb.size(); ++I)
    if (std::towlower(Verb[I]) != Name[I]) return false;
  return true;
}

// The desktop file of the default application for plain text, in the XDG data folders; empty
// when none is named or found.
std::filesystem::path DefaultTextEditor() {
  TProcessOptions O;
  O.Program = "xdg-mime";
  O.Arguments = {"query", "default", "text/plain"};
  O.Capture = true;
  O.MaxCapture = 4096;
  const TProcessResult R = RunProcess(O);
  if (R.StartError || R.ExitCode != 0) return {};
  std::string Id = R.Output.substr(0, R.Output.find_first_of("\r\n"));
  if (Id.empty() || Id.find('/') != std::string::npos || Id.size() < 9 || Id.substr(Id.size() - 8) != ".desktop")
    return {};
  std::vector<std::filesystem::path> Folders;
  const char* Home = std::getenv("HOME");
  const char* DataHome = std::getenv("XDG_DATA_HOME");
  if (DataHome && *DataHome) Folders.emplace_back(DataHome);
  else if (Home && *Home) Folders.push_back(std::filesystem::path(Home) / ".local/share");
  const char* DataDirs = std::getenv("XDG_DATA_DIRS");
  std::string Dirs = DataDirs && *DataDirs ? DataDirs : "/usr/local/share:/usr/share";
  for (size_t Start = 0; Start <= Dirs.size();) {
    const size_t End = std::min(Dirs.find(':', Start), Dirs.size());
    if (End > Start) Folders.emplace_back(Dirs.substr(Start, End - Start));
    Start = End + 1;
  }
  for (const std::filesystem::path& Folder : Folders) {
    std::error_code Error;
    const std::filesystem::path File = Folder / "applications" / Id;
    if (std::filesystem::is_regular_file(File, Error)) return File;
  }
  return {};
}

}  // namespace

std::vector<std::string> ShellVerbCommand(const std::filesystem::path& FileName, WideStringView Verb) {
  const std::string Target = FileArgument(FileName.string());
  if (Verb.empty() || SameVerb(Verb, u"open")) return {"xdg-open", Target};
  if (SameVerb(Verb, u"explore")) {
    std::error_code Error;
    std::filesystem::path Folder = FileName;
    if (!std::filesystem::is_directory(FileName, Error)) Folder = FileName.parent_path();
    if (Folder.empty()) Folder = ".";
    return {"xdg-open", FileArgument(Folder.string())};
  }
  if (SameVerb(Verb, u"edit")) {
    const std::filesystem::path Editor = DefaultTextEditor();
    if (Editor.empty()) return {"xdg-open", Target};
    return {"gio", "launch", Editor.string(), Target};
  }
  return {};
}

bool ShellExecuteVerb(WideStringView FileName, WideStringView Verb) {
  std::vector<std::string> Command = ShellVerbCommand(ToSystemPath(WideToUtf8(FileName)), Verb);
  if (Command.empty()) return false;
  TProcessOptions O;
  O.Program = Command.front();
  O.Arguments.assign(Command.begin() + 1, Command.end());
  O.Wait = false;
  O.DiscardOutput = true;
  return RunProcess(O).StartError == 0;
}

bool ShellOpen(WideStringView FileName) { return ShellExecuteVerb(FileName, u"open"); }

std::string ProgramNameOfCommandLine(std::string_view Line) {
  if (!Line.empty() && Line[0] == '"') {
    const size_t End = Line.find('"', 1);
    return std::string(Line.substr(1, End == std::string_view::npos ? std::string_view::npos : End - 1));
  }
  return std::string(Line.substr(0, Line.find(' ')));
}

std::string CommandLineProgramName() {
  std::string Result;
  if (std::FILE* F = std::fopen("/proc/self/cmdline", "re")) {
    int C;
    while ((C = std::fgetc(F)) != EOF && C != 0) Result += char(C);
    std::fclose(F);
  }
  return Result;
}

bool IsWindowsNT() { return true; }
int GetPlatformId() { return 2; }

std::string SystemErrorText(int Code) {
  if (Code == -1) Code = errno;
  char Buffer[512];
  const char* Text = ::strerror_r(Code, Buffer, sizeof(Buffer));
  std::string R = Text ? Text : "";
  if (R.rfind("Unknown error", 0) == 0) return {};
  if (R.size() > 256) R.resize(256);
  while (!R.empty() && (R.back() == ' ' || R.back() == '\t' || R.back() == '\r' || R.back() == '\n')) R.pop_back();
  return R;
}

// ---- Module resources -----------------------------------------------------------------------

namespace {

std::mutex& ResourceLock() {
  static std::mutex M;
  return M;
}

std::map<std::pair<std::string, std::string>, std::string>& Resources() {
  static std::map<std::pair<std::string, std::string>, std::string> R;
  return R;
}

std::string UpperAscii(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  return R;
}

}  // namespace

void RegisterModuleResource(std::string_view ResourceType, std::string_view Name, std::string_view Bytes) {
  std::lock_guard<std::mutex> Lock(ResourceLock());
  Resources()[{UpperAscii(ResourceType), UpperAscii(Name)}] = std::string(Bytes);
}

void ClearModuleResources() {
  std::lock_guard<std::mutex> Lock(ResourceLock());
  Resources().clear();
}

std::string ModuleResourceBytes(std::string_view ResourceType, std::string_view Name) {
  std::lock_guard<std::mutex> Lock(ResourceLock());
  const auto It = Resources().find({UpperAscii(ResourceType), UpperAscii(Name)});
  if (It == Resources().end())
    throw EResNotFound(Format(res::SResourceNotFound, {std::string(ResourceType), std::string(Name)}));
  return It->second;
}

void SaveResourceToFile(uintptr_t, std::string_view Name, std::string_view ResourceType, const fs::path& FileName) {
  const std::string Bytes = ModuleResourceBytes(ResourceType, Name);
  const fs::path Folder = fs::path(RemoveTrailingBackslash(FileName.string().substr(0, NameStart(FileName.string()))));
  if (!Folder.empty()) CreateFolderPath(Folder.string());
  WriteFileReplacing(FileName, Bytes);
}

namespace {

// Bounds-checked little-endian reads from a file.
class TFileReader {
 public:
  explicit TFileReader(const fs::path& P) {
    WideString Reason;
    FFd = OpenRegularFile(P, Reason);
    struct stat St;
    if (FFd >= 0 && ::fstat(FFd, &St) == 0) FSize = static_cast<uint64_t>(St.st_size);
  }
  ~TFileReader() {
    if (FFd >= 0) ::close(FFd);
  }
  bool Ok() const { return FFd >= 0 && FSize > 0; }
  uint64_t Size() const { return FSize; }
  bool Read(uint64_t Offset, void* Into, size_t Count) const {
    if (Offset > FSize || Count > FSize - Offset) return false;
    return ::pread(FFd, Into, Count, static_cast<off_t>(Offset)) == static_cast<ssize_t>(Count);
  }
  bool U16(uint64_t Offset, uint16_t& V) const {
    uint8_t B[2];
    if (!Read(Offset, B, 2)) return false;
    V = uint16_t(B[0] | (B[1] << 8));
    return true;
  }
  bool U32(uint64_t Offset, uint32_t& V) const {
    uint8_t B[4];
    if (!Read(Offset, B, 4)) return false;
    V = uint32_t(B[0]) | (uint32_t(B[1]) << 8) | (uint32_t(B[2]) << 16) | (uint32_t(B[3]) << 24);
    return true;
  }

 private:
  int FFd = -1;
  uint64_t FSize = 0;
};

WideString UpperWide(WideStringView S) {
  WideString R(S);
  for (WideChar& C : R)
    if (C >= u'a' && C <= u'z') C = WideChar(C - u'a' + u'A');
  return R;
}

// Offset of the directory entry's target that matches Wanted, relative to the resource section;
// -1 when none. IsLeaf tells what the entry points to.
int64_t FindResourceEntry(const TFileReader& F, uint64_t Base, uint64_t Limit, uint64_t DirOffset,
                          const TResourceName& Wanted, bool& Subdirectory) {
  uint16_t Named = 0, Ids = 0;
  if (DirOffset + 16 > Limit || !F.U16(Base + DirOffset + 12, Named) || !F.U16(Base + DirOffset + 14, Ids)) return -1;
  const uint64_t Count = uint64_t(Named) + Ids;
  if (DirOffset + 16 + Count * 8 > Limit) return -1;
  const WideString Want = Wanted.IsId ? WideString() : UpperWide(Wanted.Name);
  for (uint64_t I = 0; I < Count; ++I) {
    uint32_t Name = 0, Target = 0;
    const uint64_t Entry = Base + DirOffset + 16 + I * 8;
    if (!F.U32(Entry, Name) || !F.U32(Entry + 4, Target)) return -1;
    bool Match = false;
    if (Name & 0x80000000u) {
      if (Wanted.IsId) continue;
      const uint64_t StrOff = Name & 0x7FFFFFFFu;
      uint16_t Len = 0;
      if (StrOff + 2 > Limit || !F.U16(Base + StrOff, Len)) return -1;
      if (Len != Want.size() || StrOff + 2 + uint64_t(Len) * 2 > Limit) continue;
      WideString Text(Len, u'\0');
      for (uint16_t K = 0; K < Len; ++K) {
        uint16_t U = 0;
        if (!F.U16(Base + StrOff + 2 + uint64_t(K) * 2, U)) return -1;
        Text[K] = WideChar(U);
      }
      Match = UpperWide(Text) == Want;
    } else {
      Match = Wanted.IsId && (Name & 0xFFFF) == Wanted.Id && (Name >> 16) == 0;
    }
    if (Match) {
      Subdirectory = (Target & 0x80000000u) != 0;
      const uint64_t Off = Target & 0x7FFFFFFFu;
      if (Off >= Limit) return -1;
      return static_cast<int64_t>(Off);
    }
  }
  return -1;
}

}  // namespace

bool HasResource(std::string_view FileName, const TResourceName& ResourceType, const TResourceName& Name,
                 uint16_t Language) {
  if (FileName.empty() || HasWildcards(FileName)) return false;
  const TFileReader F(ToSystemPath(FileName));
  if (!F.Ok()) return false;
  uint16_t Mz = 0;
  uint32_t PeOff = 0, Sig = 0;
  if (!F.U16(0, Mz) || Mz != 0x5A4D || !F.U32(0x3C, PeOff) || !F.U32(PeOff, Sig) || Sig != 0x00004550) return false;
  uint16_t Sections = 0, OptSize = 0, Magic = 0;
  const uint64_t Coff = uint64_t(PeOff) + 4;
  if (!F.U16(Coff + 2, Sections) || !F.U16(Coff + 16, OptSize)) return false;
  const uint64_t Opt = Coff + 20;
  if (!F.U16(Opt, Magic)) return false;
  uint64_t DirCountAt = 0, DirsAt = 0;
  if (Magic == 0x10B) {
    DirCountAt = Opt + 92;
    DirsAt = Opt + 96;
  } else if (Magic == 0x20B) {
    DirCountAt = Opt + 108;
    DirsAt = Opt + 112;
  } else {
    return false;
  }
  uint32_t DirCount = 0, ResRva = 0, ResSize = 0;
  if (!F.U32(DirCountAt, DirCount) || DirCount < 3) return false;
  if (DirsAt + 3 * 8 > Opt + OptSize) return false;
  if (!F.U32(DirsAt + 2 * 8, ResRva) || !F.U32(DirsAt + 2 * 8 + 4, ResSize) || ResRva == 0) return false;
  // The section holding the resources gives their place in the file.
  uint64_t Base = 0, Limit = 0;
  bool Found = false;
  for (uint16_t I = 0; I < Sections && !Found; ++I) {
    const uint64_t S = Opt + OptSize + uint64_t(I) * 40;
    uint32_t VSize = 0, Va = 0, RawSize = 0, RawPtr = 0;
    if (!F.U32(S + 8, VSize) || !F.U32(S + 12, Va) || !F.U32(S + 16, RawSize) || !F.U32(S + 20, RawPtr)) return false;
    const uint64_t Extent = std::max(VSize, RawSize);
    if (ResRva >= Va && ResRva < uint64_t(Va) + Extent) {
      const uint64_t Delta = ResRva - Va;
      if (Delta >= RawSize) return false;
      Base = uint64_t(RawPtr) + Delta;
      Limit = std::min<uint64_t>(RawSize - Delta, F.Size() > Base ? F.Size() - Base : 0);
      Found = true;
    }
  }
  if (!Found || Limit < 16) return false;
  bool Sub = false;
  const int64_t TypeDir = FindResourceEntry(F, Base, Limit, 0, ResourceType, Sub);
  if (TypeDir < 0 || !Sub) return false;
  const int64_t NameDir = FindResourceEntry(F, Base, Limit, static_cast<uint64_t>(TypeDir), Name, Sub);
  if (NameDir < 0 || !Sub) return false;
  const int64_t Leaf = FindResourceEntry(F, Base, Limit, static_cast<uint64_t>(NameDir), TResourceName(Language), Sub);
  return Leaf >= 0 && !Sub;
}

// ---- Characters and numbers -----------------------------------------------------------------

bool IsNumber(std::string_view S) {
  return std::all_of(S.begin(), S.end(), [](char C) { return IsDigit(C); });
}

int PosText(std::string_view SubStr, std::string_view S) {
  std::string A(SubStr), B(S);
  for (char& C : A) C = LowerAscii(C);
  for (char& C : B) C = LowerAscii(C);
  const size_t P = B.find(A);
  return P == std::string::npos ? 0 : static_cast<int>(P) + 1;
}

double StrToFloatDot(std::string_view S) {
  std::string_view T = S;
  while (!T.empty() && (T.front() == ' ' || T.front() == '\t')) T.remove_prefix(1);
  while (!T.empty() && (T.back() == ' ' || T.back() == '\t')) T.remove_suffix(1);
  if (!T.empty() && T.front() == '+') T.remove_prefix(1);
  double Value = 0;
  const bool Plain = !T.empty() && T.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
  const auto [End, Ec] = Plain ? std::from_chars(T.data(), T.data() + T.size(), Value) : std::from_chars_result{nullptr, std::errc::invalid_argument};
  if (!Plain || Ec != std::errc() || End != T.data() + T.size() || !std::isfinite(Value))
    throw EConvertError(Format(res::SInvalidFloatValue, {Utf8ToWide(S)}));
  return Value;
}

double StrToFloatDot(WideStringView S) { return StrToFloatDot(WideToUtf8(S)); }

std::string FloatToStrDot(double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.15G", Value);
  std::string S = Buf;
  const size_t E = S.find('E');
  if (E != std::string::npos) {  // "1E+20" -> "1E20", "1E-05" -> "1E-5"
    const std::string Mant = S.substr(0, E), Exp = S.substr(E + 1);
    const bool Neg = Exp[0] == '-';
    const size_t First = Exp.find_first_not_of("+-0");
    S = Mant + "E" + (Neg ? "-" : "") + (First == std::string::npos ? "0" : Exp.substr(First));
  }
  return S;
}

TPoint MakePoint(int X, int Y) {
  TPoint P;
  P.X = X;
  P.Y = Y;
  return P;
}

void SwapWideStringBytes(WideString& S) {
  for (WideChar& C : S) C = WideChar(SwapWord(uint16_t(C)));
}

void FillBytes(void* Buffer, uint8_t Value, size_t Count) {
  if (Count) std::memset(Buffer, Value, Count);
}

void* CopyBytes(void* Dest, const void* Source, size_t Count) {
  if (Count) std::memmove(Dest, Source, Count);
  return Dest;
}

// ---- Length-prefixed strings ----------------------------------------------------------------

WideString ReadStreamWideString(TStream& Stream) {
  const int32_t Count = Stream.ReadInt32();
  if (Count <= 0) return {};
  const AnsiString Bytes = Stream.ReadBytes(int64_t(Count) * 2);  // checks what remains first
  WideString R(static_cast<size_t>(Count), u'\0');
  for (int32_t I = 0; I < Count; ++I)
    R[size_t(I)] = WideChar(uint8_t(Bytes[size_t(2 * I)]) | (uint8_t(Bytes[size_t(2 * I + 1)]) << 8));
  return R;
}

void WriteStreamWideString(TStream& Stream, WideStringView S) {
  Stream.WriteInt32(static_cast<int32_t>(S.size()));
  std::string Bytes(S.size() * 2, '\0');
  for (size_t I = 0; I < S.size(); ++I) {
    Bytes[2 * I] = char(S[I] & 0xFF);
    Bytes[2 * I + 1] = char(S[I] >> 8);
  }
  Stream.WriteBytes(Bytes);
}

AnsiString ReadStreamAnsiString(TStream& Stream) {
  const int32_t Count = Stream.ReadInt32();
  if (Count <= 0) return {};
  return Stream.ReadBytes(Count);
}

void WriteStreamAnsiString(TStream& Stream, std::string_view S) {
  Stream.WriteInt32(static_cast<int32_t>(S.size()));
  Stream.WriteBytes(S);
}

// ---- Scrambled settings ---------------------------------------------------------------------

namespace {
// Key material of the settings scrambler.
constexpr uint16_t ScrambleStartKey = 0x5A3C;
constexpr uint16_t ScrambleC1 = 52845;
constexpr uint16_t ScrambleC2 = 22719;

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}
}  // namespace

AnsiString DescrambleHex(std::string_view HexText, uint16_t StartKey) {
  AnsiString R;
  R.reserve(HexText.size() / 2);
  uint16_t Key = StartKey;
  for (size_t I = 0; I + 1 < HexText.size(); I += 2) {
    const int Hi = HexValue(HexText[I]), Lo = HexValue(HexText[I + 1]);
    const uint8_t Scrambled = Hi < 0 || Lo < 0 ? 0 : uint8_t(Hi * 16 + Lo);
    R += char(Scrambled ^ uint8_t(Key >> 8));
    // Unsigned arithmetic: the key wraps at 16 bits, and int products would overflow.
    Key = uint16_t(uint32_t(ScrambleC2) - uint32_t(uint16_t(Scrambled + Key)) * uint32_t(ScrambleC1));
  }
  return R;
}

AnsiString DescrambleSetting(std::string_view Text) {
  if (Text.empty()) return {};
  return DescrambleHex(Text, ScrambleStartKey);
}

}  // namespace ql
