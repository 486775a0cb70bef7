// Our own thin layer over the client libraries of the real back-ends (SQLite, the MariaDB client,
// unixODBC): prepared statements with positional "?" parameters, result rows of variants and the
// catalogue questions the providers need. The providers and datasets stand on it; nothing else
// talks to a client library.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ql_string.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_variant.h"

struct sqlite3;

namespace ql {

struct TQlColumnInfo {
  AnsiString Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;  // declared length in characters of text columns, else 0
};

class TQlSqlStatement {
 public:
  virtual ~TQlSqlStatement() = default;
  virtual int ParamCount() const = 0;
  // Index from 0; values stay until the next Bind of that index.
  virtual void Bind(int Index, const TQlVariant& Value) = 0;
  // Runs the statement; a statement with a result can then be fetched row by row.
  virtual void Execute() = 0;
  virtual const std::vector<TQlColumnInfo>& Columns() const = 0;
  // False after the last row.
  virtual bool Fetch(std::vector<TQlVariant>& Row) = 0;
  virtual int64_t RowsAffected() const = 0;
};

class TQlSqlEngine {
 public:
  virtual ~TQlSqlEngine() = default;
  // This engine's own number, never another's in the process: a connection made again may stand
  // at the address of the one it replaces, whose statements it does not have.
  uint64_t Serial() const { return FSerial; }
  virtual std::unique_ptr<TQlSqlStatement> Prepare(const AnsiString& Sql) = 0;
  // A statement without parameters and without a result.
  virtual void ExecDirect(const AnsiString& Sql);
  // The user tables.
  virtual std::vector<AnsiString> TableNames() = 0;
  // The columns of a table, in order.
  virtual std::vector<TQlColumnInfo> TableColumns(const AnsiString& Table) = 0;
  // The primary key's columns, else those of a unique index; empty when there is neither.
  virtual std::vector<AnsiString> KeyFields(const AnsiString& Table) = 0;
  // The number of rows of a table (as the catalogue spells it) that the engine keeps without
  // counting them, which may be off by some; -1 when it keeps none. For progress only.
  virtual int64_t KeptRowCount(const AnsiString&) { return -1; }
  virtual AnsiString QuoteName(const AnsiString& Name) const = 0;
  virtual AnsiString DBMSName() = 0;
  // The engine's own name of the database it is connected to.
  virtual AnsiString DatabaseName() = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // The statements that write (rows, tables, indexes, settings of the file) run through the
  // connection since it opened, or -1 where the engine does not count them.
  virtual int64_t WriteCount() { return -1; }
  // A number that changes whenever another connection commits to the database, and that no other
  // connection gives; -1 where the engine cannot tell.
  virtual int64_t DataVersion() { return -1; }
  // Whether a transaction is open; an engine that cannot tell says it is.
  virtual bool InTransaction() { return true; }
  // While on, a statement that only writes (it returns no columns) may run after its Execute
  // returned, on a thread of the engine's, in the order the statements were run, while the caller
  // goes on; switched off, the writes handed over still run. Any other use of the connection
  // first waits for those writes; the first of them that fails is thrown there (or by Drain) as
  // its Execute would have thrown it, the writes after it are dropped, and nothing more is
  // deferred until deferring is switched on again. RowsAffected gives what it would without it;
  // WriteCount counts a deferred write when it is handed over. Engines that cannot defer run every
  // statement at once.
  virtual void DeferWrites(bool) {}
  // Waits for the deferred writes; throws the first of them that failed.
  virtual void Drain() {}
  // Which write failed last among the deferred ones, once thrown: WriteCount as it stood just
  // after that write was handed over; 0 while none has failed.
  virtual int64_t FailedDeferredWrite() { return 0; }

 private:
  inline static std::atomic<uint64_t> Made{0};
  const uint64_t FSerial = ++Made;
};

// The connection of an SQLite engine, its deferred writes done; nullptr for other engines. For
// the engines that stand on SQLite and follow what its statements do.
sqlite3* SqliteHandle(TQlSqlEngine& Engine);

// The engines. Each raises QlDBException with the client library's message when it fails.
std::unique_ptr<TQlSqlEngine> OpenSqliteEngine(const AnsiString& FileName, bool Create);
struct TQlMariaDbLogin {
  AnsiString Host, User, Password, Database, Socket;
  unsigned Port = 0;
  int TimeoutSeconds = 10;  // of the connect only
};
std::unique_ptr<TQlSqlEngine> OpenMariaDbEngine(const TQlMariaDbLogin& Login);
// Database: "host/port:file", "host:file" or a local file, as Firebird's client takes it.
struct TQlFirebirdLogin {
  AnsiString Database, User, Password;
  int TimeoutSeconds = 10;  // of the connect only
};
std::unique_ptr<TQlSqlEngine> OpenFirebirdEngine(const TQlFirebirdLogin& Login);
// AccessFile: the file of a connection to mdbtools' driver, whose keys and numbers the engine
// reads its own way.
std::unique_ptr<TQlSqlEngine> OpenOdbcEngine(const AnsiString& ConnectionString, const AnsiString& AccessFile = {});
// The key of a table of an Access file, from the file's own index definitions (mdbtools'
// library): the fields of its primary index, else of its last unique one; empty with neither.
std::vector<AnsiString> AccessKeyFields(const AnsiString& File, const AnsiString& Table);
// The declared length in characters of each text column of the table, in order; 0 for others.
std::vector<int> AccessTextLengths(const AnsiString& File, const AnsiString& Table);
// Whether the file begins as an Access file (Jet 3, Jet 4 or ACE) does; false when it cannot be read.
bool HasAccessHeader(const AnsiString& File);

// mdbtools' driver and library tell what went wrong only on the standard error. While one of
// their calls runs, the standard error goes to a file of ours: a call that failed takes the lines
// for its error (Take), and what a call that went well wrote goes on to the standard error when
// this ends, each line marked as mdbtools'. One capture at a time in the process (others wait);
// a capture within one on the same thread leaves the lines to the outer one.
class TAccessDriverOutput {
 public:
  TAccessDriverOutput();
  ~TAccessDriverOutput();
  TAccessDriverOutput(const TAccessDriverOutput&) = delete;
  TAccessDriverOutput& operator=(const TAccessDriverOutput&) = delete;
  // The lines written so far, without the driver's restatement of a statement it did not run;
  // the standard error is back where it was.
  std::vector<AnsiString> Take();
  // Take's lines joined by "; ", else Fallback.
  AnsiString Reason(const AnsiString& Fallback);

 private:
  void Restore();
  bool FActive = false;
  int FFile = -1, FSaved = -1;
  std::vector<AnsiString> FLines;  // read back, not yet taken
};
// The driver description of an ODBC data source name; empty when it is not defined.
AnsiString OdbcDataSourceDriver(const AnsiString& DataSourceName);
// Whether the driver manager knows a driver of that name (case ignored).
bool OdbcDriverInstalled(const AnsiString& Driver);

// Name as one identifier between Quote characters, a Quote inside it doubled.
AnsiString QuoteIdentifier(const AnsiString& Name, char Quote);

// The fields of the last index a catalogue query lists, from rows of (index name, field name)
// ordered by index and field position.
template <class TStatement>
std::vector<AnsiString> LastIndexFields(TStatement& Statement) {
  std::vector<AnsiString> Names;
  AnsiString Current;
  std::vector<TQlVariant> Row;
  while (Statement.Fetch(Row)) {
    if (Row[0].AsString() != Current) {
      Current = Row[0].AsString();
      Names.clear();
    }
    Names.push_back(Row[1].AsString());
  }
  return Names;
}

// Type names of column declarations ("VARCHAR(40)", "TEXT", "BLOB"...) to field types.
TQlColumnInfo ColumnFromDeclaration(const AnsiString& Name, const AnsiString& Declaration);

}  // namespace ql
