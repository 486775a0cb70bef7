/*
 * Lists the entries of a folder by mask and kind, and takes a path apart so that its folders can
 * be created one inside the other. Both jobs work by moving the process's current directory, which
 * is shared by all threads, so relative paths afterwards resolve from wherever the last call
 * ended. The path must be split or assigned before its folders are created, since creation walks
 * the stored parts.
 */
#include "core/directories.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/core_strings.h"
#include "core/format.h"
#include "core/str_utils.h"

namespace ql {

namespace {

[[noreturn]] void RaiseDirectoryError(const AnsiString& Path, const std::error_code& Error) {
  throw EInOutError(Format(res::SDirectoryError, {Utf8ToWide(Path), Utf8ToWide(Error.message())}));
}

void ChangeDirectory(const AnsiString& Path) {
  std::error_code Error;
  // An empty path counts as a missing folder, so a file name split without any separator, whose
  // Root is empty, makes CreateDirectories raise.
  if (Path.empty()) Error = std::make_error_code(std::errc::no_such_file_or_directory);
  else std::filesystem::current_path(Path, Error);
  if (Error) RaiseDirectoryError(Path, Error);
}

TDateTime FileTimeToDateTime(std::filesystem::file_time_type Time) {
  const auto System = std::chrono::file_clock::to_sys(Time);
  const std::time_t Seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(System));
  std::tm Local{};
  localtime_r(&Seconds, &Local);
  TDateTime Result = 0;
  // tm counts years from 1900 and months from 0; a leap second of 60 is capped at 59.
  TryEncodeDateTime(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min,
                    std::min(Local.tm_sec, 59), 0, Result);
  return Result;
}

}  // namespace

void TMyDir::Read() {
  ChangeDirectory(Directory);
  // Windows lets "*.*" match names without a dot too.
  const AnsiString Pattern = Mask == "*.*" ? AnsiString("*") : Mask;
  // Entries are collected before any is appended, so a listing that fails midway leaves FItems as
  // it was.
  std::vector<std::filesystem::directory_entry> Found;
  std::error_code Error;
  for (std::filesystem::directory_iterator It(".", Error), End; !Error && It != End; It.increment(Error))
    Found.push_back(*It);
  if (Error) RaiseDirectoryError(Directory, Error);
  // The iterator's order is unspecified; this compares bytes, so "B" comes before "a".
  std::sort(Found.begin(), Found.end(),
            [](const auto& A, const auto& B) { return A.path().filename().string() < B.path().filename().string(); });
  auto Append = [this](const AnsiString& Name, TDateTime Time, uintmax_t Size) {
    auto Item = QlCreate<TMyDirItem>();
    Item->Name = Name;
    Item->Time = Time;
    Item->Size = static_cast<int32_t>(std::min<uintmax_t>(Size, std::numeric_limits<int32_t>::max()));
    FItems.Add(std::move(Item));
  };
  // The directory iterator skips both dot entries, so adding them here makes no duplicates; they
  // precede the sorted names.
  if (Kind != 0 && Kind != 1) {
    // Like the platform's search, the folder's own entries take part.
    for (const char* Dot : {".", ".."})
      if (WildcardMatch(Pattern, Dot, true)) {
        std::error_code Ec;
        Append(Dot, FileTimeToDateTime(std::filesystem::last_write_time(Dot, Ec)), 0);
      }
  }
  for (const auto& Entry : Found) {
    const AnsiString Name = Entry.path().filename().string();
    if (!WildcardMatch(Pattern, Name, true)) continue;
    std::error_code Ec;
    const bool IsDir = Entry.is_directory(Ec);
    if ((Kind == 0 && IsDir) || (Kind == 1 && !IsDir)) continue;
    const uintmax_t Size = IsDir ? 0 : Entry.file_size(Ec);
    Append(Name, FileTimeToDateTime(Entry.last_write_time(Ec)), Ec ? 0 : Size);
  }
}

void TMyFileName::Assign(const TQlObject& Source) {
  if (const auto* Other = dynamic_cast<const TMyFileName*>(&Source)) {
    Root = Other->Root;
    Directories = Other->Directories;
    Name = Other->Name;
  }
}

void TMyFileName::SetFileName(const AnsiString& Path) {
  Root.clear();
  Directories.clear();
  auto IsSeparator = [](char C) { return C == '\\' || C == '/'; };
  size_t Start = 0;
  // For "/srv//data/x.txt" First is 0 and Root "/"; the loop stores "srv" and "data", and Name
  // becomes "x.txt".
  const size_t First = std::find_if(Path.begin(), Path.end(), IsSeparator) - Path.begin();
  if (First < Path.size()) {
    Root = Path.substr(0, First + 1);
    Start = First + 1;
  }
  for (size_t I = Start; I < Path.size(); ++I) {
    if (!IsSeparator(Path[I])) continue;
    if (I > Start) Directories.push_back(Path.substr(Start, I - Start));  // a doubled separator is one
    Start = I + 1;
  }
  Name = Path.substr(Start);
}

void TMyFileName::CreateDirectories() {
  ChangeDirectory(Root);
  // Each name is relative to the folder entered just before it, so creating and entering must
  // alternate; a failure midway keeps the folders already made.
  for (const AnsiString& Dir : Directories) {
    std::error_code Error;
    if (!std::filesystem::is_directory(Dir, Error)) {
      std::filesystem::create_directory(Dir, Error);
      if (Error) RaiseDirectoryError(Dir, Error);
    }
    ChangeDirectory(Dir);
  }
}

}  // namespace ql
