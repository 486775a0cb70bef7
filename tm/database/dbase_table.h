// A dBase table file (.dbf, with its memo file: .dbt for dBase, .fpt for FoxPro and Visual
// FoxPro) read into an SQLite table and written back the way dBase itself changes a table:
// records are of fixed length, so a write-back rewrites only the fields that statements changed,
// in place, appends new records, marks removed ones deleted and keeps every other byte (the
// header but for its date and record count, the fields' descriptions, numbers of any width, empty
// fields, deleted records, the end-of-file mark). Memos are written in the memo file's own form.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ql_string.h"

namespace ql::dbase {

struct TField {
  AnsiString Name;  // in UTF-8, read in the table's code page
  char Type = 0;    // the type letter: C, N, F, L, D, M, and FoxPro's I, Y, B, T, G, P...
  int Length = 0;
  int Decimals = 0;
  uint8_t Flags = 0;  // FoxPro's: FieldSystem, FieldNullable, FieldBinary
};
inline constexpr uint8_t FieldSystem = 0x01, FieldNullable = 0x02, FieldBinary = 0x04, FieldAutoIncrement = 0x08;

// The families of the format: which memo file a table has, and how its fields are kept.
enum class TDialect : uint8_t {
  DBase3,       // memos in a .dbt, each ended by 0x1A
  DBase4,       // memos in a .dbt, each headed by its length
  FoxPro,       // FoxPro 2: memos in an .fpt
  VisualFoxPro  // binary numbers and dates, nullable fields, memo pointers of four bytes, .fpt
};

// The table as its file has it.
struct TFileFacts {
  std::vector<TField> Fields;  // the fields a user sees (not the system field of null flags)
  int Version = 0;             // the header's first byte
  TDialect Dialect = TDialect::DBase3;
  int Ldid = 0;                  // the language driver byte
  int CodePage = 1252;           // the code page the texts are read in
  AnsiString CodePageNote;       // said once when the byte names no code page known here
  bool ProductionIndex = false;  // the header says NAME.MDX belongs to the table
  const char* MemoExtension() const { return Dialect == TDialect::FoxPro || Dialect == TDialect::VisualFoxPro ? ".fpt" : ".dbt"; }
  bool HasMemo() const;  // a field of the table keeps its value in the memo file
};

// A language driver byte of dBase, FoxPro and Visual FoxPro headers and the code page it names.
struct TLanguageDriverByte {
  int Ldid;
  int CodePage;
  const char* Description;
};
// nullptr when the byte names none of those the formats define.
const TLanguageDriverByte* FindLanguageDriverByte(int Ldid);
// The code page a header's byte gives the table's texts: the byte's, else 1252, and then Note
// says so, naming the byte (when Note is given).
int CodePageOfLanguageDriverByte(int Ldid, AnsiString* Note = nullptr);

// The header of the table file open as Fd (its first 32 bytes and the fields' descriptions they
// announce, as far as the file has them), and the file's size.
std::string ReadHeader(const std::filesystem::path& File, int Fd, uint64_t& Size);

// Checks a table's header against the file's size before anything is read from it: a record
// count past the file, or fields longer than the record, would have a reader go past its bytes.
void CheckFile(const std::filesystem::path& File, const std::string& Header, uint64_t Size);

// Reads the header and the fields' descriptions from the header of File (or from the file); a
// header that does not fit the file is refused.
TFileFacts ReadFacts(const std::filesystem::path& File, std::string Header, uint64_t Size);
TFileFacts ReadFacts(const std::filesystem::path& File);

// The SQLite declaration of a field: numbers as exact as their width allows (whole numbers of up
// to 18 digits as integers, up to 15 digits with decimals as doubles, wider ones and currency as
// their text), bytes (binary fields, pictures, OLE objects) as blobs.
AnsiString Declaration(const TField& Field);

// Fills the SQLite table Table (made with the declarations of the fields ReadFacts gives, in their
// order) with the records that are not deleted, each under its record number as its rowid. Texts
// are turned from the code page into UTF-8. Fd is File opened and looked at: its records (and the
// memos they point at) are read forward through a window, never held whole.
void FillMirror(sqlite3* Db, const AnsiString& Table, const std::filesystem::path& File, int Fd, int CodePage);

// How files are put in place: a new file beside the final one, removed on failure, renamed over it;
// the files of one write (table, memo file, index files) are renamed as one, so that a writer
// killed between them is completed by the next connection.
struct TFileHelpers {
  using TRenames = std::vector<std::pair<std::filesystem::path, std::filesystem::path>>;  // from, to
  std::function<std::filesystem::path(const std::filesystem::path& Final, const char* Extension)> Reserve;
  std::function<void(const std::filesystem::path&)> Remove;
  std::function<void(const TRenames&)> Replace;
};

// Writes what the SQLite table Table holds to File. When File exists with the same fields, only
// what changed is written (see above) and the rows' rowids become their record numbers; else a new
// file of Fields is made. FileCodePage is the code page the file's texts are in: when CodePage is
// another one (a new language driver), every text is written anew in it. An index file of the
// table (in Folder) whose keys a change touches is made anew when it is an .NDX of plain fields;
// any other refuses the write, and nothing is written.
void WriteTable(sqlite3* Db, const AnsiString& Table, const AnsiString& TableName, const std::filesystem::path& File,
                const std::filesystem::path& Folder, const std::vector<TField>& Fields, int CodePage, int Ldid,
                int FileCodePage, const TFileHelpers& Helpers);

}  // namespace ql::dbase
