// The SQLite mirror of a folder's tables: each table is read into an SQLite table of its own name
// in the connection's own database, with the key and indexes its files (or its "NAME.qlx") give,
// and written back from it in the layout the statements left.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "tm/database/folder_table.h"
#include "tm/database/table_folder_engine.h"

namespace ql::tablefolder {

AnsiString Q(const AnsiString& Name);
void Exec(sqlite3* Db, const AnsiString& Sql);

// The SQLite declaration of a column.
AnsiString Declaration(const TColumn& C, TQlTableFormat Format);
// The file's column for a column that a statement made (declared type, as SQLite keeps it).
TColumn ColumnOfDeclaration(const AnsiString& Name, const AnsiString& Declared, TQlTableFormat Format);

// The index lines of a "NAME.qlx" ("primary", "unique" or "index", a tab, a name, a tab, the
// fields joined by ";"), each followed, when some of its fields are compared ignoring case, by
// "nocase", a tab, its name, a tab and those fields (a line older readers pass over, keeping the
// index); Windows line ends and a byte-order mark as Notepad writes them are read. Lines that do
// not name plain names are passed over, each kept in Passed. IndexLinesText gives the lines to
// write for Indexes.
struct TPassedIndexLine {
  AnsiString Line;  // as the file has it, to be written back so
  AnsiString Why;   // "line N ... is not read: ..."; empty for a line of a passed-over index
};
std::vector<TIndexLine> ParseIndexLines(const std::string& Text, std::vector<TPassedIndexLine>* Passed = nullptr);
std::string IndexLinesText(const std::vector<TIndexLine>& Indexes);

// A key of several fields (a link table's) is also looked up by each of its later fields: the
// mirror indexes each of them on its own, an index of the mirror only, never written to a file.
void AddLookupIndexes(sqlite3* Db, const AnsiString& Table, const std::vector<AnsiString>& Key);

// Makes the SQLite table of T: its columns, a key of its KeyCount leading fields (else the
// primary line of Indexes), and the other indexes of Indexes.
void CreateMirror(sqlite3* Db, const TTable& T, TQlTableFormat Format, int KeyCount,
                  const std::vector<TIndexLine>& Indexes);

// The name in the mirror of the index Name of the table Table, and back (a name that is not of that
// form is an index a statement made, and stays).
AnsiString MirrorIndexName(const AnsiString& Table, const AnsiString& Name);
AnsiString IndexNameOfMirror(const AnsiString& Table, const AnsiString& Mirror);

// The table's name as the statements spelled it; empty when there is none.
AnsiString MirrorName(sqlite3* Db, const AnsiString& Name);

// The layout of a table as the statements left it, to write its file from: its columns (those
// the file had keep their file types), its key, how many leading fields the file keeps as its
// key (a Paradox key over the leading fields), and the indexes kept beside it.
struct TMirrorLayout {
  std::vector<TColumn> Columns;
  std::vector<AnsiString> Key;
  int KeyCount = 0;
  std::vector<TIndexLine> Indexes;
};
TMirrorLayout MirrorLayout(sqlite3* Db, const TTable& T, const AnsiString& Name, TQlTableFormat Format);

// The statement that gives the table's rows in the order of its file.
AnsiString MirrorRowsSelect(const AnsiString& Name, const TMirrorLayout& Layout);

// Every text of the table must be kept in its code page: the first that cannot refuses the
// write before anything is written, naming its field and its row's key (or record number).
void CheckTextsFit(sqlite3* Db, const TTable& T, const AnsiString& Name, const std::vector<TColumn>& Columns,
                   const std::vector<AnsiString>& Key, TQlTableFormat Format);

}  // namespace ql::tablefolder
