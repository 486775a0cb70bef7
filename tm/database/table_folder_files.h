// The files of a table folder as a connection looks at and reads them: only a regular file (or a
// link that leads to one) is opened, never with a wait (a FIFO at a table's name), and what
// stands at a name that is no file is said, naming it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tm/database/folder_table.h"

namespace ql::tablefolder {

// Empty when File is a regular file (or nothing is there, when Missing is given), else why not.
AnsiString NotARegularFile(const fs::path& File, bool* Missing = nullptr);
// A side file of a table that this process may not read (its rights): why, naming the file as
// what it is; empty when it may (a missing or damaged file is told elsewhere).
AnsiString UnreadableSideFile(const fs::path& File);
// Opens a file of the folder for reading; -1 with Problem set unless it is a regular file.
int OpenRegularFile(const fs::path& File, AnsiString& Problem);
bool ReadAll(int Fd, std::string& Bytes);
// A side file of a table (its blob file, its index lines): false with Problem set when something
// other than a regular file stands at its name; Exists tells whether there is one.
bool ReadSideFile(const fs::path& File, std::string& Bytes, bool& Exists, AnsiString& Problem);
// A side file opened for reading (Fd, -1 when there is none); false with Problem set when
// something other than a regular file stands at its name.
bool OpenSideFile(const fs::path& File, int& Fd, bool& Exists, AnsiString& Problem);
// The names in the folder, sorted; entries that cannot be looked at are simply listed by name.
std::vector<std::string> FolderNames(const fs::path& Folder);
// The names in the folder that begin with Prefix ignoring case (a table's own files, its
// side files and index files all begin with its name), sorted.
std::vector<std::string> NamesStarting(const fs::path& Folder, const AnsiString& Prefix);

// While one lives (on this thread), Folder is listed once, when it is made: FolderNames,
// NamesStarting and SiblingFile answer from that listing, a look-up by name in a sorted index,
// so that reading a folder's tables costs in proportion to their count, not its square. Only for
// a pass that writes nothing into the folder (the files it finds are still looked at as read).
class TFolderListing {
 public:
  explicit TFolderListing(const fs::path& Folder);
  ~TFolderListing();
  TFolderListing(const TFolderListing&) = delete;
  TFolderListing& operator=(const TFolderListing&) = delete;

  // The listing of Folder while one is held on this thread, else nullptr.
  static const TFolderListing* Of(const fs::path& Folder);
  const std::vector<std::string>& Names() const { return FNames; }
  std::vector<std::string> Starting(const AnsiString& Prefix) const;

 private:
  fs::path FFolder;
  std::vector<std::string> FNames;  // sorted
  std::vector<std::pair<AnsiString, size_t>> FUpper;  // the names in capitals, with their place in FNames, sorted
  const TFolderListing* FOuter = nullptr;
};
// A file of the folder whose name equals Stem + Extension ignoring case, or the name in that spelling.
fs::path SiblingFile(const fs::path& Folder, const AnsiString& Stem, const AnsiString& Extension);
// A side file of T as the folder spells it, or, when there is none, as the table's own file is
// spelled (NOTES.MB beside NOTES.DB, notes.mb beside notes.db).
fs::path SideFile(const fs::path& Folder, const TTable& T, const AnsiString& Extension);
// A side file of T opened for reading (Fd, -1 when there is none); false with T refused when
// something else stands at its name.
bool OpenSide(const fs::path& Folder, TTable& T, const AnsiString& Extension, int& Fd, bool& Exists);
// A side file of T read whole; false with T refused when something else stands at its name.
bool ReadSide(const fs::path& Folder, TTable& T, const AnsiString& Extension, std::string& Bytes, bool& Exists);

}  // namespace ql::tablefolder
