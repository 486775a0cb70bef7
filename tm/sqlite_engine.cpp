// The SQLite engine: the embedded back-end under the local file databases.
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "core/format.h"
#include "tm/sql_engine.h"

namespace ql {

namespace {

// The message is the connection's latest error, so this must run before another call on Db
// replaces it. No caller here passes a null Db, and What is added in brackets only when given.
[[noreturn]] void Fail(sqlite3* Db, const AnsiString& What) {
  AnsiString Message = Db ? sqlite3_errmsg(Db) : "out of memory";
  if (!What.empty()) Message += " (" + What + ")";
  throw QlDBException(Utf8ToWide(Message));
}

// Execute takes the first step and Fetch hands out the row already stepped to, then steps on, so
// the statement is one row ahead of its reader and FHasRow tells whether a row is waiting. The
// connection is only borrowed.
class TSqliteStatement : public TQlSqlStatement {
 public:
  TSqliteStatement(sqlite3* Db, const AnsiString& Sql) : FDb(Db) {
    const char* Tail = nullptr;
    if (sqlite3_prepare_v2(Db, Sql.c_str(), static_cast<int>(Sql.size()), &FStmt, &Tail) != SQLITE_OK) Fail(Db, {});
    // Blank or comment-only text prepares with SQLITE_OK and a null handle, which the other
    // methods test for before they use it.
    if (!FStmt) return;  // an empty statement
    const int Count = sqlite3_column_count(FStmt);
    for (int I = 0; I < Count; ++I) {
      // SQLite gives a null declaration for an expression such as COUNT(*); the empty text then
      // matches no type name and leaves the column's default type.
      const char* Decl = sqlite3_column_decltype(FStmt, I);
      FColumns.push_back(ColumnFromDeclaration(sqlite3_column_name(FStmt, I), Decl ? Decl : ""));
    }
  }
  ~TSqliteStatement() override { sqlite3_finalize(FStmt); }

  int ParamCount() const override { return FStmt ? sqlite3_bind_parameter_count(FStmt) : 0; }

  // Index counts from 0, SQLite's parameters from 1. A statement that has been stepped refuses new
  // values until it is reset, so the first Bind after an Execute resets it; the reset keeps the
  // other parameters' values, and only the changed ones need binding again.
  void Bind(int Index, const TQlVariant& Value) override {
    if (!FStmt) return;
    if (FStepped) {
      sqlite3_reset(FStmt);
      FStepped = false;
    }
    const int P = Index + 1;
    int Rc = SQLITE_OK;
    struct {
      sqlite3_stmt* S;
      int P;
      int operator()(std::monostate) const { return sqlite3_bind_null(S, P); }
      int operator()(int64_t V) const { return sqlite3_bind_int64(S, P, V); }
      int operator()(double V) const { return sqlite3_bind_double(S, P, V); }
      int operator()(const AnsiString& V) const {
        return sqlite3_bind_text(S, P, V.data(), static_cast<int>(V.size()), SQLITE_TRANSIENT);
      }
      int operator()(const WideString& V) const {
        const std::string U = WideToUtf8(V);
        // U ends with this call, so SQLITE_TRANSIENT is needed to make SQLite take its own copy.
        return sqlite3_bind_text(S, P, U.data(), static_cast<int>(U.size()), SQLITE_TRANSIENT);
      }
      int operator()(const TQlBytes& V) const {
        return sqlite3_bind_blob(S, P, V.Data.data(), static_cast<int>(V.Data.size()), SQLITE_TRANSIENT);
      }
      // SQLite has no date storage class: a date goes in as text and Fetch gives it back as text.
      int operator()(TQlDateTime V) const {
        const AnsiString T = DateTimeToSqlText(V);
        return sqlite3_bind_text(S, P, T.data(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
      }
    } Binder{FStmt, P};
    Rc = std::visit(Binder, Value.Value());
    if (Rc != SQLITE_OK) Fail(FDb, {});
  }

  // The reset lets the same statement run again with the values bound. FStepped is set before
  // Step, which may throw, so that a later Bind still resets. A plain INSERT or UPDATE is finished
  // by this one step; a SELECT stands on its first row.
  void Execute() override {
    if (!FStmt) return;
    sqlite3_reset(FStmt);
    FStepped = true;
    Step();
    // SQLite keeps this count per connection and a SELECT does not change it, so it tells
    // something only after an INSERT, UPDATE or DELETE.
    FChanges = sqlite3_changes64(FDb);
  }

  const std::vector<TQlColumnInfo>& Columns() const override { return FColumns; }

  // At the end it returns false and leaves Row as it was. The values are copied out before the
  // next step, which invalidates SQLite's column pointers. An error met on the following row is
  // raised from this call, not from the next.
  bool Fetch(std::vector<TQlVariant>& Row) override {
    if (!FStmt || !FHasRow) return false;
    const int Count = static_cast<int>(FColumns.size());
    Row.resize(static_cast<size_t>(Count));
    for (int I = 0; I < Count; ++I) {
      // Into the row's own values: a text read again keeps its buffer.
      TQlVariant& V = Row[static_cast<size_t>(I)];
      // The stored value's own class decides, not the declared column type, since SQLite may hold
      // different classes in one column.
      switch (sqlite3_column_type(FStmt, I)) {
        case SQLITE_INTEGER: V.SetInteger(static_cast<int64_t>(sqlite3_column_int64(FStmt, I))); break;
        case SQLITE_FLOAT: V.SetFloat(sqlite3_column_double(FStmt, I)); break;
        case SQLITE_TEXT: {
          const auto* Text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, I));
          // The length is asked for after the text, as the byte count belongs to the form last
          // fetched; using it keeps zero bytes inside the text.
          V.TextStorage().assign(Text, static_cast<size_t>(sqlite3_column_bytes(FStmt, I)));
          break;
        }
        case SQLITE_BLOB: {
          const auto* Data = static_cast<const char*>(sqlite3_column_blob(FStmt, I));
          const int Size = sqlite3_column_bytes(FStmt, I);
          std::string& Bytes = V.BytesStorage();
          // A zero-length blob comes as a null pointer: the value becomes empty bytes, not null.
          if (Data) Bytes.assign(Data, static_cast<size_t>(Size));
          else Bytes.clear();
          break;
        }
        default: V.SetNull(); break;
      }
    }
    Step();
    return true;
  }

  int64_t RowsAffected() const override { return FChanges; }

 private:
  void Step() {
    const int Rc = sqlite3_step(FStmt);
    if (Rc == SQLITE_ROW) FHasRow = true;
    else if (Rc == SQLITE_DONE) FHasRow = false;
    else {
      FHasRow = false;
      // The reset ends the failed run, so that the statement holds no lock, and the step's error
      // message stays readable for Fail.
      sqlite3_reset(FStmt);
      Fail(FDb, {});
    }
  }

  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
  std::vector<TQlColumnInfo> FColumns;
  bool FHasRow = false;
  bool FStepped = false;
  int64_t FChanges = 0;
};

class TSqliteEngine : public TQlSqlEngine {
 public:
  TSqliteEngine(const AnsiString& FileName, bool Create) : FFileName(FileName) {
    // One connection serves one thread at a time, so the library's lock around every call (each
    // column of each row) is not needed.
    const int Flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (Create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(FileName.c_str(), &FDb, Flags, nullptr) != SQLITE_OK) {
      // A failed open usually still yields a handle: its message must be copied before the close
      // frees it, and the close must be here because no destructor runs after a throwing
      // constructor.
      const AnsiString Message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
      sqlite3_close(FDb);
      FDb = nullptr;
      throw QlDBException(Utf8ToWide(Message + " (" + FileName + ")"));
    }
    // A statement that meets another connection's lock retries for up to 5000 ms before it fails
    // as locked.
    sqlite3_busy_timeout(FDb, 5000);
    // Every statement is seen as it starts, those run by text (sqlite3_exec) too.
    sqlite3_trace_v2(FDb, SQLITE_TRACE_STMT, &CountWrite, this);
  }
  // The engine's own statement is finalized before the connection closes. Statements from Prepare
  // may still be alive; sqlite3_close_v2 then keeps the connection until the last of them is
  // finalized.
  ~TSqliteEngine() override {
    FDataVersion.reset();
    sqlite3_close_v2(FDb);
  }

  std::unique_ptr<TQlSqlStatement> Prepare(const AnsiString& Sql) override {
    return std::make_unique<TSqliteStatement>(FDb, Sql);
  }

  // Unlike Prepare, sqlite3_exec runs every statement of a text separated by semicolons; rows are
  // dropped. The error text is SQLite's allocation, so it is copied and freed before the throw.
  void ExecDirect(const AnsiString& Sql) override {
    char* Error = nullptr;
    if (sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
      const AnsiString Message = Error ? Error : "error";
      sqlite3_free(Error);
      throw QlDBException(Utf8ToWide(Message));
    }
  }

  std::vector<AnsiString> TableNames() override {
    // In LIKE a bare underscore matches any character; escaped, it hides SQLite's own tables such
    // as sqlite_sequence but not a user table called "sqlites".
    return Column0("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                   "ORDER BY name");
  }

  std::vector<TQlColumnInfo> TableColumns(const AnsiString& Table) override {
    std::vector<TQlColumnInfo> Columns;
    TSqliteStatement S(FDb, "SELECT name, type FROM pragma_table_info(?)");
    S.Bind(0, TQlVariant(Table));
    S.Execute();
    std::vector<TQlVariant> Row;
    while (S.Fetch(Row)) Columns.push_back(ColumnFromDeclaration(Row[0].AsString(), Row[1].AsString()));
    return Columns;
  }

  std::vector<AnsiString> KeyFields(const AnsiString& Table) override {
    // pk is the column's place in the key, from 1, and the map sorts by it: with columns A, B and
    // PRIMARY KEY (B, A) the result is B, A.
    std::map<int64_t, AnsiString> Primary;
    {
      TSqliteStatement S(FDb, "SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0");
      S.Bind(0, TQlVariant(Table));
      S.Execute();
      std::vector<TQlVariant> Row;
      while (S.Fetch(Row)) Primary[Row[1].AsInteger()] = Row[0].AsString();
    }
    std::vector<AnsiString> Names;
    for (auto& [Position, Name] : Primary) Names.push_back(Name);
    if (!Names.empty()) return Names;
    // The last unique index, as the old engines listed them.
    AnsiString Index;
    {
      // Each row overwrites Index, so the one read last stays: with seq 2, 1, 0 that is the index
      // at 0.
      TSqliteStatement S(FDb, "SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 ORDER BY seq DESC");
      S.Bind(0, TQlVariant(Table));
      S.Execute();
      std::vector<TQlVariant> Row;
      while (S.Fetch(Row)) Index = Row[0].AsString();
    }
    if (Index.empty()) return Names;
    TSqliteStatement S(FDb, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
    S.Bind(0, TQlVariant(Index));
    S.Execute();
    std::vector<TQlVariant> Row;
    while (S.Fetch(Row)) Names.push_back(Row[0].AsString());
    return Names;
  }

  AnsiString QuoteName(const AnsiString& Name) const override { return QuoteIdentifier(Name, '"'); }

  AnsiString DBMSName() override { return "SQLite"; }
  AnsiString DatabaseName() override { return FFileName; }
  // The write lock is taken at once (waiting for another writer as any statement does): a
  // transaction that read first and only then wrote could not go on once another writer
  // committed meanwhile, and would fail at once without waiting.
  void StartTransaction() override { ExecDirect("BEGIN IMMEDIATE"); }
  void Commit() override { ExecDirect("COMMIT"); }
  void Rollback() override { ExecDirect("ROLLBACK"); }
  // Counts statements that start, not rows: a write that changes nothing counts, and so does BEGIN
  // IMMEDIATE, which SQLite does not regard as read-only.
  int64_t WriteCount() override { return FWrites; }
  // SQLite changes this number when another connection commits, not for this connection's own
  // writes, which WriteCount shows. With connection number 3 and file count 7 the result is 3 *
  // 4294967296 + 7 = 12884901895; -1 means no row came.
  int64_t DataVersion() override {
    if (!FDataVersion) FDataVersion = std::make_unique<TSqliteStatement>(FDb, "PRAGMA data_version");
    FDataVersion->Execute();
    std::vector<TQlVariant> Row;
    if (!FDataVersion->Fetch(Row) || Row.empty()) return -1;
    // The file's count is the connection's own: with the connection's number above it, a
    // connection made again (perhaps at the same address) never gives a number of the old one's.
    return static_cast<int64_t>(Serial() << 32) + (Row[0].AsInteger() & 0xFFFFFFFF);
  }
  // SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, also when an
  // error made it roll back by itself.
  bool InTransaction() override { return sqlite3_get_autocommit(FDb) == 0; }

 private:
  std::vector<AnsiString> Column0(const AnsiString& Sql) {
    std::vector<AnsiString> Result;
    TSqliteStatement S(FDb, Sql);
    S.Execute();
    std::vector<TQlVariant> Row;
    while (S.Fetch(Row)) Result.push_back(Row[0].AsString());
    return Result;
  }

  AnsiString FFileName;
  int64_t FWrites = 0;
  std::unique_ptr<TSqliteStatement> FDataVersion;
  static int CountWrite(unsigned, void* Engine, void* Statement, void*) {
    if (!sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(Statement))) ++static_cast<TSqliteEngine*>(Engine)->FWrites;
    return 0;
  }
  sqlite3* FDb = nullptr;
};

}  // namespace

void TQlSqlEngine::ExecDirect(const AnsiString& Sql) {
  auto Statement = Prepare(Sql);
  Statement->Execute();
}

// Without Create a missing file is an error. The setup runs once per process; if SQLite has
// already started it is refused, and the statistics merely stay on.
std::unique_ptr<TQlSqlEngine> OpenSqliteEngine(const AnsiString& FileName, bool Create) {
  // The library's allocation statistics take a process-wide lock at every allocation (several
  // per row stored); nothing here reads them. Only possible before the library starts.
  static const bool Configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)Configured;
  return std::make_unique<TSqliteEngine>(FileName, Create);
}

// A quote inside the name is doubled: a"b becomes "a""b".
AnsiString QuoteIdentifier(const AnsiString& Name, char Quote) {
  AnsiString Result(1, Quote);
  for (char C : Name) {
    if (C == Quote) Result += Quote;
    Result += C;
  }
  return Result + Quote;
}

TQlColumnInfo ColumnFromDeclaration(const AnsiString& Name, const AnsiString& Declaration) {
  TQlColumnInfo Info;
  Info.Name = Name;
  const AnsiString D = UpperCaseAscii(Declaration);
  auto Has = [&](const char* Part) { return D.find(Part) != AnsiString::npos; };
  int Size = 0;
  const size_t Open = D.find('(');
  // Reading stops at the first non-digit: "(10,2)" gives 10 and "(max)" gives 0.
  if (Open != AnsiString::npos) Size = std::atoi(D.c_str() + Open + 1);
  // Parts are matched anywhere in the text, so the longer names must be tried first: NVARCHAR
  // before CHAR, BIGINT before INT, DATETIME before DATE and TIME.
  if (Has("BLOB") || Has("BINARY") || Has("RAW") || Has("BYTEA")) Info.DataType = ftBlob;
  else if (Has("TEXT") || Has("MEMO") || Has("CLOB")) Info.DataType = ftMemo;
  else if (Has("NCHAR") || Has("NVARCHAR") || Has("WCHAR")) Info.DataType = ftWideString;
  else if (Has("CHAR")) Info.DataType = ftString;
  else if (Has("BOOL")) Info.DataType = ftBoolean;
  else if (Has("SMALLINT")) Info.DataType = ftSmallint;
  else if (Has("BIGINT")) Info.DataType = ftLargeint;
  else if (Has("INT")) Info.DataType = ftInteger;
  else if (Has("REAL") || Has("FLOA") || Has("DOUB") || Has("NUMERIC") || Has("DECIMAL")) Info.DataType = ftFloat;
  else if (Has("TIMESTAMP") || Has("DATETIME")) Info.DataType = ftDateTime;
  else if (Has("DATE")) Info.DataType = ftDate;
  else if (Has("TIME")) Info.DataType = ftTime;
  // Only the two string types carry a size: "nvarchar(40)" gives 40, a bare "VARCHAR" 255.
  if (Info.DataType == ftString || Info.DataType == ftWideString) Info.Size = Size > 0 ? Size : 255;
  return Info;
}

}  // namespace ql
