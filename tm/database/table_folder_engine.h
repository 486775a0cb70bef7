// The engine of a folder of Paradox (.db) or dBase (.dbf) tables, our stand-in for the local
// tables of the Borland engine. Connecting reads every table of the folder (pxlib for Paradox,
// loaded at the first connect; our own reader for dBase, dbase_table.h) into an SQLite database
// of the connection's own (on disk, with a small page cache: a table of any size is read in little
// memory), where statements run as on any engine; after each statement that wrote, the tables
// it wrote are written back to their files (a new file beside the old one, renamed over it): a
// Paradox table whole, a dBase table as dBase changes one, only the changed fields and records,
// so the files always hold what the statements left. Inside a transaction of the engine the
// write-back waits for the commit, and while writes are deferred (DeferWrites) for Drain or the
// end of the connection.
//
// A dBase table's key comes from its own index files (dbase_index.h). What neither format keeps
// is kept beside the table in "NAME.qlx": the indexes of a dBase table made here, and those of a
// Paradox table other than its primary key (the leading fields of a keyed table); its lines
// ("primary", "unique" or "index", a tab, a name, a tab, the fields joined by ";", and "nocase"
// lines naming an index's fields compared ignoring case) also give a table a key its own files do not.
#pragma once

#include <memory>
#include <vector>

#include "tm/database/ql_dataset.h"
#include "tm/database/sql_engine.h"

namespace ql {

enum class TQlTableFormat : uint8_t { Paradox, DBase };

class TQlTableFolderEngine : public TQlSqlEngine {
 public:
  // Makes a table from field and index definitions (index fields split at ";" or "+"), with the
  // default language driver of the format, and writes its file. A primary index whose fields are
  // the leading fields makes a keyed Paradox table.
  virtual void CreateTableFromDefs(const AnsiString& TableName, const std::vector<TQlFieldDef>& Fields,
                                   const std::vector<TQlIndexDef>& Indexes) = 0;
  // Gives a table another language driver ("DBWINUS0", ...): the code page its texts are kept in.
  virtual void SetLanguageDriver(const AnsiString& TableName, const AnsiString& Driver) = 0;
  // Protects a Paradox table with a password; the connection knows it from then on.
  virtual void SetTablePassword(const AnsiString& TableName, const AnsiString& Password) = 0;
  // The code page and whether the table is protected, as its file says (for the tests).
  struct TTableFacts {
    int CodePage = 0;
    int LanguageDriverId = 0;  // dBase: the header's language driver byte
    bool Protected = false;
  };
  virtual TTableFacts Facts(const AnsiString& TableName) = 0;
  // Why the files beside a table give it no key (a production index its header names that is
  // missing, an index that is not unique...); empty when the table has a key or nothing is there.
  virtual AnsiString NoKeyReason(const AnsiString& TableName) = 0;
  // What reading the table took on trust and says once (a dBase language driver byte that names
  // no code page known here, with the code page taken); empty when nothing.
  virtual AnsiString ReadingNote(const AnsiString& TableName) = 0;
};

// Folder: an existing folder; Password: the password of protected Paradox tables (a protected
// table it does not open is listed, and a statement on it says that its password is missing).
std::unique_ptr<TQlTableFolderEngine> OpenTableFolderEngine(const AnsiString& Folder, TQlTableFormat Format,
                                                            const AnsiString& Password);

// How long a write waits for another connection's write of the same folder to end before it is
// refused naming the table (30 seconds unless set).
void SetTableFolderWriteWait(int Milliseconds);

// The code page of a language driver name, 0 when it is not one of those known here.
int LanguageDriverCodePage(const AnsiString& Driver);

}  // namespace ql
