// What a connection to a folder of Paradox or dBase tables knows of each table: its file, its
// columns as the file keeps them, its code page, and why it is not read or not written. The
// folder's files (table_folder_files.h), their write-back (table_commit.h), the Paradox codec
// (paradox_table.h) and the SQLite mirror (table_mirror.h) share these.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/code_pages.h"
#include "core/ql_string.h"
#include "core/str_utils.h"
#include "tm/database/ql_database.h"

namespace ql::tablefolder {

namespace fs = std::filesystem;

[[noreturn]] inline void Fail(const AnsiString& Message) { throw QlDBException(Utf8ToWide(Message)); }

inline AnsiString Upper(const AnsiString& Text) { return UpperCaseAscii(Text); }

// A column as the file keeps it.
struct TColumn {
  AnsiString Name;
  char Type = 0;  // pxlib's field type for Paradox, the DBF type letter for dBase
  int Length = 0;
  int Decimals = 0;
  uint8_t Flags = 0;  // a dBase field's FoxPro flags (nullable, binary)
};

struct TTable {
  AnsiString Name;  // as the file names it, without extension
  fs::path File;    // .db or .dbf
  std::vector<TColumn> Columns;
  int CodePage = 1252;
  int Ldid = 0x57;
  // What the table's reading says once: a language driver byte that names no code page known here.
  AnsiString ReadingNote;
  const char* MemoExtension = ".dbt";  // a dBase table's memo file: .dbt, or FoxPro's .fpt
  // A Paradox table's version as its header keeps it (the byte at 0x39, 0 for a table made here,
  // and the version words of the header's second part) and the table name it stores: a write
  // keeps them, so that programs of that version still read the table.
  int ParadoxVersion = 0;
  uint16_t ParadoxVersionWords[2] = {0, 0};
  std::string StoredName;
  AnsiString Password;  // a protected Paradox table's
  bool Protected = false;
  // Why the table is not read (protected without its password given, a code page without a
  // converter); empty when it is.
  AnsiString Refusal;
  AnsiString ReadOnlyField;  // the first field of a type this layer reads but cannot write back
  // The file as this connection last read or wrote it: a write-back over a file that another
  // program wrote since would lose that program's rows. Stamp tells cheaply that the file may
  // have changed (inode, size, modification and change times); Identity and Writes (the writes
  // the folder's lock file counts for it) tell it whatever the times say.
  struct TStamp {
    uint64_t Inode = 0, Size = 0;
    int64_t Modified = 0, Changed = 0;
    bool operator==(const TStamp&) const = default;
  } Stamp;
  std::string Identity;
  uint64_t Writes = 0;
  std::vector<AnsiString> IndexKey;  // a dBase table's key, from its own index files
  AnsiString NoKeyReason;            // why what stands beside the table gives it no key
  // Why the table is read but not written (a link at the name of one of its files); empty when it is written.
  AnsiString NotWritten;
};

// An index the table's own files do not keep, as a line of its "NAME.qlx".
struct TIndexLine {
  AnsiString Kind;  // "primary", "unique", "index"
  AnsiString Name;
  std::vector<AnsiString> Fields;
  std::vector<AnsiString> NoCase;  // those of Fields compared ignoring case
};

// Whether the code page keeps every 7-bit byte as the character of that code (as nearly all do):
// a text of such bytes alone is then the same in it as in UTF-8, with no conversion.
inline bool KeepsAscii(int CodePage) {
  thread_local int Last = -1;
  thread_local bool Keeps = false;
  if (CodePage == Last) return Keeps;
  std::string Bytes(128, '\0');
  WideString Wide(128, u'\0');
  for (int I = 0; I < 128; ++I) Bytes[static_cast<size_t>(I)] = static_cast<char>(I), Wide[static_cast<size_t>(I)] = static_cast<char16_t>(I);
  Keeps = AnsiToWide(Bytes, static_cast<uint32_t>(CodePage)) == Wide && WideToAnsi(Wide, static_cast<uint32_t>(CodePage)) == Bytes;
  Last = CodePage;
  return Keeps;
}
inline bool IsAscii(std::string_view Text) {
  for (const char C : Text)
    if (static_cast<unsigned char>(C) >= 0x80) return false;
  return true;
}

// A table whose texts no converter here reads is not read at all (rather than read wrong).
inline bool CodePageKnown(TTable& T) {
  if (!AnsiToWide("A", static_cast<uint32_t>(T.CodePage)).empty()) return true;
  T.Refusal = "The table '" + T.Name + "' keeps its texts in the code page " + std::to_string(T.CodePage) +
              ", which cannot be read here";
  return false;
}

}  // namespace ql::tablefolder
