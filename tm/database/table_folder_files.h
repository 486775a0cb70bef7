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
// The names in the folder, sorted; entries that cannot be looked at are simply listed by name.
std::vector<std::string> FolderNames(const fs::path& Folder);
// A file of the folder whose name equals Stem + Extension ignoring case, or the name in that spelling.
fs::path SiblingFile(const fs::path& Folder, const AnsiString& Stem, const AnsiString& Extension);
// A side file of T as the folder spells it, or, when there is none, as the table's own file is
// spelled (NOTES.MB beside NOTES.DB, notes.mb beside notes.db).
fs::path SideFile(const fs::path& Folder, const TTable& T, const AnsiString& Extension);
// A side file of T read whole; false with T refused when something else stands at its name.
bool ReadSide(const fs::path& Folder, TTable& T, const AnsiString& Extension, std::string& Bytes, bool& Exists);

}  // namespace ql::tablefolder
