// A Paradox table (.db, with its blob file .mb and primary index .px) read into an SQLite table
// and written back whole, through pxlib (package pxlib1, loaded at the first use). pxlib believes
// a file's header, so a table is handed to it only once its header and chain of blocks fit the
// file; the blob file is read by our own code.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <vector>

#include "tm/database/folder_table.h"
#include "tm/database/sqlite_statement.h"

namespace ql::tablefolder {

// The SQLite declaration of a Paradox column.
AnsiString ParadoxDeclaration(const TColumn& C);

// Whether the columns hold memo or blob fields, which pxlib cannot write for a protected table;
// ProtectedBlobs says so for T.
bool HasBlobs(const std::vector<TColumn>& Columns);
AnsiString ProtectedBlobs(const TTable& T);

struct TParadoxReading {
  sqlite3* Db = nullptr;
  fs::path Folder;
  AnsiString Password;  // of protected tables
  // Makes the table's SQLite table (KeyCount leading fields its key); false with the table
  // refused when what stands beside it refuses it.
  std::function<bool(TTable& T, int KeyCount)> MakeMirror;
};

// Reads the table whose file Fd was opened and looked at into its SQLite table; a table that is
// not read is refused (T.Refusal) or fails with the reason.
void ReadParadox(TTable& T, int Fd, const TParadoxReading& With);

// Writes the rows Rows gives (the columns in their order) as T's file with Columns, KeyCount
// leading fields its key, with its blob file and (where it has one) its primary index, in place
// as one write.
void WriteParadox(const fs::path& Folder, TTable& T, const std::vector<TColumn>& Columns, int KeyCount,
                  TSqlitePrepared& Rows);

}  // namespace ql::tablefolder
