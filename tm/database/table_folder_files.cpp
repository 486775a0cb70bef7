#include "tm/database/table_folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/str_utils.h"

namespace ql::tablefolder {

// What an entry of the folder is, looked at before anything opens it: only a regular file, or a
// link that leads to one, is read or written over. Empty when it is one (or nothing is there,
// when Missing is given), else why not.
AnsiString NotARegularFile(const fs::path& File, bool* Missing) {
  struct stat Link, Target;
  if (Missing) *Missing = false;
  if (::lstat(File.c_str(), &Link) != 0) {
    if (Missing && errno == ENOENT) {
      *Missing = true;
      return {};
    }
    return File.string() + " cannot be looked at: " + strerror(errno);
  }
  if (::stat(File.c_str(), &Target) != 0)
    return File.string() + " is a link that leads nowhere (" + strerror(errno) + ")";
  if (S_ISREG(Target.st_mode)) return {};
  if (S_ISDIR(Target.st_mode)) return File.string() + " is a folder, not a file";
  return File.string() + " is no file but a FIFO, a device or a socket";
}

// A side file of a table that this process may not read (its rights): why, naming the file as
// what it is; empty when it may (a missing or damaged file is told elsewhere).
AnsiString UnreadableSideFile(const fs::path& File) {
  const int Fd = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd >= 0) {
    ::close(Fd);
    return {};
  }
  if (errno != EACCES && errno != EPERM) return {};
  const int Error = errno;
  const AnsiString Extension = UpperCaseAscii(File.extension().string());
  const char* What = Extension == ".DBT" || Extension == ".FPT" ? "memo file" : Extension == ".MB" ? "blob file" : "index";
  return std::string("the ") + What + " " + File.string() + " cannot be read: " + strerror(Error);
}

// Opens a file of the folder for reading: never blocks (a FIFO at the name), and answers -1 with
// Problem set unless what was opened is a regular file.
int OpenRegularFile(const fs::path& File, AnsiString& Problem) {
  Problem = NotARegularFile(File);
  if (!Problem.empty()) return -1;
  const int Fd = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (Fd < 0) {
    Problem = File.string() + " cannot be read: " + strerror(errno);
    return -1;
  }
  struct stat St;
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    Problem = NotARegularFile(File);
    if (Problem.empty()) Problem = File.string() + " changed while it was opened";
    return -1;
  }
  ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  return Fd;
}

bool ReadAll(int Fd, std::string& Bytes) {
  Bytes.clear();
  char Buffer[65536];
  for (;;) {
    const ssize_t Read = ::read(Fd, Buffer, sizeof Buffer);
    if (Read == 0) return true;
    if (Read < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Bytes.append(Buffer, static_cast<size_t>(Read));
  }
}

// A side file of a table (its blob file, its index lines): false with Problem set when something
// other than a regular file stands at its name; Exists tells whether there is one.
bool ReadSideFile(const fs::path& File, std::string& Bytes, bool& Exists, AnsiString& Problem) {
  Bytes.clear();
  bool Missing = false;
  Problem = NotARegularFile(File, &Missing);
  Exists = !Missing;
  if (Missing || !Problem.empty()) return Problem.empty();
  const int Fd = OpenRegularFile(File, Problem);
  if (Fd < 0) return false;
  const bool Read = ReadAll(Fd, Bytes);
  ::close(Fd);
  if (!Read) Problem = File.string() + " cannot be read: " + strerror(errno);
  return Read;
}
bool OpenSideFile(const fs::path& File, int& Fd, bool& Exists, AnsiString& Problem) {
  Fd = -1;
  bool Missing = false;
  Problem = NotARegularFile(File, &Missing);
  Exists = !Missing;
  if (Missing || !Problem.empty()) return Problem.empty();
  Fd = OpenRegularFile(File, Problem);
  return Fd >= 0;
}

namespace {
std::vector<std::string> ListFolder(const fs::path& Folder) {
  std::vector<std::string> Names;
  DIR* Dir = ::opendir(Folder.c_str());
  if (!Dir) return Names;
  while (const dirent* Entry = ::readdir(Dir)) {
    const std::string Name = Entry->d_name;
    if (Name != "." && Name != "..") Names.push_back(Name);
  }
  ::closedir(Dir);
  std::sort(Names.begin(), Names.end());
  return Names;
}

thread_local const TFolderListing* Listing = nullptr;

bool StartsWithIgnoringCase(const std::string& Name, const AnsiString& Prefix) {
  return Name.size() >= Prefix.size() && SameTextAscii(std::string_view(Name).substr(0, Prefix.size()), Prefix);
}
}  // namespace

TFolderListing::TFolderListing(const fs::path& Folder) : FFolder(Folder), FNames(ListFolder(Folder)), FOuter(Listing) {
  FUpper.reserve(FNames.size());
  for (size_t I = 0; I < FNames.size(); ++I) FUpper.emplace_back(UpperCaseAscii(FNames[I]), I);
  std::sort(FUpper.begin(), FUpper.end());
  Listing = this;
}
TFolderListing::~TFolderListing() { Listing = FOuter; }

const TFolderListing* TFolderListing::Of(const fs::path& Folder) {
  for (const TFolderListing* L = Listing; L; L = L->FOuter)
    if (L->FFolder == Folder) return L;
  return nullptr;
}

std::vector<std::string> TFolderListing::Starting(const AnsiString& Prefix) const {
  const AnsiString Upper = UpperCaseAscii(Prefix);
  std::vector<size_t> Places;
  for (auto It = std::lower_bound(FUpper.begin(), FUpper.end(), std::pair<AnsiString, size_t>(Upper, 0));
       It != FUpper.end() && It->first.compare(0, Upper.size(), Upper) == 0; ++It)
    Places.push_back(It->second);
  std::sort(Places.begin(), Places.end());
  std::vector<std::string> Names;
  Names.reserve(Places.size());
  for (size_t I : Places) Names.push_back(FNames[I]);
  return Names;
}

// The names in the folder; entries that cannot be looked at are simply listed by name.
std::vector<std::string> FolderNames(const fs::path& Folder) {
  if (const TFolderListing* L = TFolderListing::Of(Folder)) return L->Names();
  return ListFolder(Folder);
}

std::vector<std::string> NamesStarting(const fs::path& Folder, const AnsiString& Prefix) {
  if (const TFolderListing* L = TFolderListing::Of(Folder)) return L->Starting(Prefix);
  std::vector<std::string> Names = ListFolder(Folder);
  std::erase_if(Names, [&](const std::string& Name) { return !StartsWithIgnoringCase(Name, Prefix); });
  return Names;
}

// A file of the folder whose name equals Stem + Extension ignoring case, or the name in that spelling.
fs::path SiblingFile(const fs::path& Folder, const AnsiString& Stem, const AnsiString& Extension) {
  for (const std::string& Name : NamesStarting(Folder, Stem + Extension))
    if (Name.size() == Stem.size() + Extension.size()) return Folder / Name;
  return Folder / (Stem + Extension);
}

fs::path SideFile(const fs::path& Folder, const TTable& T, const AnsiString& Extension) {
  const fs::path Found = SiblingFile(Folder, T.Name, Extension);
  std::error_code E;
  if (fs::exists(fs::symlink_status(Found, E))) return Found;
  const std::string Own = T.File.extension().string();
  const bool Upper = !Own.empty() && std::none_of(Own.begin(), Own.end(), [](char C) { return C >= 'a' && C <= 'z'; });
  AnsiString Spelled = Extension;
  for (char& C : Spelled) C = Upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(C)))
                                    : static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Folder / (T.Name + Spelled);
}

bool OpenSide(const fs::path& Folder, TTable& T, const AnsiString& Extension, int& Fd, bool& Exists) {
  AnsiString Problem;
  if (OpenSideFile(SiblingFile(Folder, T.Name, Extension), Fd, Exists, Problem)) return true;
  T.Refusal = "The table '" + T.Name + "' cannot be read: " + Problem;
  return false;
}

bool ReadSide(const fs::path& Folder, TTable& T, const AnsiString& Extension, std::string& Bytes, bool& Exists) {
  AnsiString Problem;
  if (ReadSideFile(SiblingFile(Folder, T.Name, Extension), Bytes, Exists, Problem)) return true;
  T.Refusal = "The table '" + T.Name + "' cannot be read: " + Problem;
  return false;
}

}  // namespace ql::tablefolder
