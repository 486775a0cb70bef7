// The MariaDB engine: the MariaDB client library with server-side prepared statements, so values
// are always bound and never pasted into statement text.
#include <mysql.h>

#include <algorithm>
#include <cstring>

#include "core/format.h"
#include "platform/client_library.h"
#include "tm/database/sql_engine.h"

namespace ql {

namespace {

// Calls to the client library go through the members of MariaDb(), so a function has to stand in
// this list before the code below can call it.
#define QL_MARIADB_FUNCTIONS(X) X(mysql_close) X(mysql_error) X(mysql_fetch_fields) X(mysql_free_result) \
  X(mysql_init) X(mysql_num_fields) X(mysql_options) X(mysql_real_connect) X(mysql_real_query) \
  X(mysql_stmt_affected_rows) X(mysql_stmt_bind_param) X(mysql_stmt_bind_result) X(mysql_stmt_close) \
  X(mysql_stmt_error) X(mysql_stmt_execute) X(mysql_stmt_fetch) X(mysql_stmt_fetch_column) \
  X(mysql_stmt_free_result) X(mysql_stmt_init) X(mysql_stmt_param_count) X(mysql_stmt_prepare) \
  X(mysql_stmt_result_metadata) X(mysql_stmt_store_result) X(mysql_store_result)

QL_CLIENT_TABLE(TMariaDbCalls, QL_MARIADB_FUNCTIONS)

// The client library, loaded at the first connect.
const TMariaDbCalls& MariaDb() {
  // The lambda turns the loader's error text into the same exception type that Fail throws.
  return RequireClientLibrary<TMariaDbCalls>("libmariadb.so.3",
                                             [](const std::string& Error) { return QlDBException(Utf8ToWide(Error)); });
}

// The server reports BLOB and TEXT columns under the same type codes; only the field's character
// set number tells bytes from text.
constexpr unsigned BinaryCharset = 63;

[[noreturn]] void Fail(const char* Message) { throw QlDBException(Utf8ToWide(Message)); }

// BindResult and Fetch both choose a column's buffer by this test and by IsFloatType, so the two
// always agree on where a value lies. What passes neither test, dates and times among them, goes
// through FBuffers.
bool IsIntegerType(enum_field_types T) {
  return T == MYSQL_TYPE_TINY || T == MYSQL_TYPE_SHORT || T == MYSQL_TYPE_LONG || T == MYSQL_TYPE_INT24 ||
         T == MYSQL_TYPE_LONGLONG || T == MYSQL_TYPE_YEAR || T == MYSQL_TYPE_BIT;
}

bool IsFloatType(enum_field_types T) {
  return T == MYSQL_TYPE_FLOAT || T == MYSQL_TYPE_DOUBLE || T == MYSQL_TYPE_DECIMAL || T == MYSQL_TYPE_NEWDECIMAL;
}

// Describes a result column from the library's metadata. Size is filled in for character and byte
// strings only.
TQlColumnInfo ColumnOf(const MYSQL_FIELD& F) {
  TQlColumnInfo Info;
  Info.Name = AnsiString(F.name, F.name_length);
  const bool Binary = F.charsetnr == BinaryCharset;
  switch (F.type) {
    case MYSQL_TYPE_SHORT: Info.DataType = ftSmallint; break;
    case MYSQL_TYPE_LONGLONG: Info.DataType = ftLargeint; break;
    case MYSQL_TYPE_DATE: Info.DataType = ftDate; break;
    case MYSQL_TYPE_TIME: Info.DataType = ftTime; break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: Info.DataType = ftDateTime; break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB: Info.DataType = Binary ? ftBlob : ftMemo; break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
      Info.DataType = Binary ? ftVarBytes : ftString;
      // The library gives the length in bytes, and utf8mb4 allows four to a character: a
      // VARCHAR(20) arrives as 80 and gives 20, while a VARBINARY(20) stays 20.
      Info.Size = static_cast<int>(Binary ? F.length : F.length / 4);
      break;
    default:
      // SHORT and LONGLONG are taken above, so this leaves TINY, INT24, LONG, YEAR and BIT for
      // ftInteger.
      if (IsIntegerType(F.type)) Info.DataType = ftInteger;
      else if (IsFloatType(F.type)) Info.DataType = ftFloat;
      break;
  }
  return Info;
}

// A prepared statement and its current result. The constructor prepares it and reads its columns,
// Bind keeps values, Execute sends them and stores the rows on the client, and Fetch hands the
// rows out one by one. It can be run again, with new values or the same.
class TMariaDbStatement : public TQlSqlStatement {
 public:
  TMariaDbStatement(MYSQL* Db, const AnsiString& Sql) : FStmt(MariaDb().mysql_stmt_init(Db)) {
    if (!FStmt) Fail(MariaDb().mysql_error(Db));
    if (MariaDb().mysql_stmt_prepare(FStmt, Sql.data(), Sql.size()) != 0) {
      // The message lives in the statement handle, so it is copied before the close frees it. The
      // close has to happen here because the destructor does not run for an object whose
      // constructor throws.
      const AnsiString Message = MariaDb().mysql_stmt_error(FStmt);
      MariaDb().mysql_stmt_close(FStmt);
      FStmt = nullptr;
      Fail(Message.c_str());
    }
    FParams.resize(MariaDb().mysql_stmt_param_count(FStmt));
    // A statement that returns no rows has no metadata; FColumns then stays empty, which is how
    // Execute knows there is no result to store.
    if (MYSQL_RES* Meta = MariaDb().mysql_stmt_result_metadata(FStmt)) {
      const unsigned Count = MariaDb().mysql_num_fields(Meta);
      MYSQL_FIELD* Fields = MariaDb().mysql_fetch_fields(Meta);
      for (unsigned I = 0; I < Count; ++I) {
        FColumns.push_back(ColumnOf(Fields[I]));
        FFieldTypes.push_back(Fields[I].type);
        FBinary.push_back(Fields[I].charsetnr == BinaryCharset);
      }
      MariaDb().mysql_free_result(Meta);
    }
  }
  ~TMariaDbStatement() override {
    if (FStmt) MariaDb().mysql_stmt_close(FStmt);
  }

  int ParamCount() const override { return static_cast<int>(FParams.size()); }

  void Bind(int Index, const TQlVariant& Value) override {
    // An index outside the statement's parameters is ignored. A value kept here serves every later
    // Execute until another replaces it.
    if (Index < 0 || static_cast<size_t>(Index) >= FParams.size()) return;
    FParams[static_cast<size_t>(Index)] = Value;
  }

  void Execute() override {
    // The flag is cleared before the new run, so if that run fails, Fetch reports no rows instead
    // of going on with the old ones.
    if (FHaveResult) {
      MariaDb().mysql_stmt_free_result(FStmt);
      FHaveResult = false;
    }
    // The binds point into these vectors, so they are sized in full beforehand and live until the
    // execute is done; growing one inside the loop would leave earlier binds pointing at freed
    // memory.
    std::vector<MYSQL_BIND> Binds(FParams.size());
    std::vector<AnsiString> Texts(FParams.size());
    std::vector<int64_t> Ints(FParams.size());
    std::vector<double> Floats(FParams.size());
    std::vector<unsigned long> Lengths(FParams.size());
    for (size_t I = 0; I < FParams.size(); ++I) {
      MYSQL_BIND& B = Binds[I];
      std::memset(&B, 0, sizeof B);
      const TQlVariant& V = FParams[I];
      if (V.IsNull()) {
        B.buffer_type = MYSQL_TYPE_NULL;
      } else if (V.IsInteger()) {
        Ints[I] = V.AsInteger();
        B.buffer_type = MYSQL_TYPE_LONGLONG;
        B.buffer = &Ints[I];
      } else if (V.IsFloat()) {
        Floats[I] = V.AsFloat();
        B.buffer_type = MYSQL_TYPE_DOUBLE;
        B.buffer = &Floats[I];
      } else {
        Texts[I] = V.AsString();
        Lengths[I] = Texts[I].size();
        // Bytes go as a BLOB so that the server takes them as binary, with no character set
        // conversion.
        B.buffer_type = V.IsBytes() ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        B.buffer = Texts[I].data();
        B.buffer_length = Lengths[I];
        B.length = &Lengths[I];
      }
    }
    if (!Binds.empty() && MariaDb().mysql_stmt_bind_param(FStmt, Binds.data()) != 0)
      Fail(MariaDb().mysql_stmt_error(FStmt));
    if (MariaDb().mysql_stmt_execute(FStmt) != 0) Fail(MariaDb().mysql_stmt_error(FStmt));
    FAffected = static_cast<int64_t>(MariaDb().mysql_stmt_affected_rows(FStmt));
    if (FColumns.empty()) return;
    // Brings the whole result to the client, which leaves the connection free for other statements
    // while these rows are still being fetched.
    if (MariaDb().mysql_stmt_store_result(FStmt) != 0) Fail(MariaDb().mysql_stmt_error(FStmt));
    // Set before the binding, so that the stored rows are freed by the next run even if BindResult
    // throws.
    FHaveResult = true;
    BindResult();
  }

  const std::vector<TQlColumnInfo>& Columns() const override { return FColumns; }

  bool Fetch(std::vector<TQlVariant>& Row) override {
    if (!FHaveResult) return false;
    // Besides 0 for a row, the end and 1 for an error, the call can return MYSQL_DATA_TRUNCATED.
    // That is no failure here: it passes as a row, and the long value is read again below.
    const int Rc = MariaDb().mysql_stmt_fetch(FStmt);
    if (Rc == MYSQL_NO_DATA) return false;
    if (Rc == 1) Fail(MariaDb().mysql_stmt_error(FStmt));
    Row.resize(FColumns.size());
    for (size_t I = 0; I < FColumns.size(); ++I) {
      // Into the row's own values: a text read again keeps its buffer.
      TQlVariant& V = Row[I];
      // Comes first because the buffers of a NULL column hold no value of this row.
      if (FIsNull[I]) {
        V.SetNull();
      } else if (IsIntegerType(FFieldTypes[I])) {
        V.SetInteger(FIntBuffers[I]);
      } else if (IsFloatType(FFieldTypes[I])) {
        V.SetFloat(FFloatBuffers[I]);
      } else {
        std::string& Data = FBinary[I] ? V.BytesStorage() : V.TextStorage();
        const unsigned long Length = FLengths[I];
        // FLengths holds the value's full length even when the buffer took only part of it. With
        // the 256 bytes BindResult gives, a text of 200 or 256 bytes is copied from the buffer,
        // while one of 300 is read again from offset 0 into storage of its own size.
        if (Length <= FBuffers[I].size()) {
          Data.assign(FBuffers[I].data(), Length);
        } else {
          Data.resize(Length);
          MYSQL_BIND B;
          std::memset(&B, 0, sizeof B);
          B.buffer_type = MYSQL_TYPE_BLOB;
          B.buffer = Data.data();
          B.buffer_length = Length;
          if (MariaDb().mysql_stmt_fetch_column(FStmt, &B, static_cast<unsigned>(I), 0) != 0)
            Fail(MariaDb().mysql_stmt_error(FStmt));
        }
      }
    }
    return true;
  }

  int64_t RowsAffected() const override { return FAffected; }

 private:
  // Gives the library the addresses that each fetch writes to. They point into member vectors,
  // which therefore must not be resized between this call and the last Fetch of the result.
  void BindResult() {
    const size_t N = FColumns.size();
    FResultBinds.assign(N, MYSQL_BIND{});
    FBuffers.resize(N);
    FLengths.assign(N, 0);
    FIsNull.assign(N, 0);
    FIntBuffers.assign(N, 0);
    FFloatBuffers.assign(N, 0);
    for (size_t I = 0; I < N; ++I) {
      MYSQL_BIND& B = FResultBinds[I];
      std::memset(&B, 0, sizeof B);
      B.is_null = reinterpret_cast<my_bool*>(&FIsNull[I]);
      B.length = &FLengths[I];
      if (IsIntegerType(FFieldTypes[I])) {
        B.buffer_type = MYSQL_TYPE_LONGLONG;
        B.buffer = &FIntBuffers[I];
      } else if (IsFloatType(FFieldTypes[I])) {
        B.buffer_type = MYSQL_TYPE_DOUBLE;
        B.buffer = &FFloatBuffers[I];
      } else {
        // A starting size, not a limit: Fetch reads longer values separately, so a column of large
        // blobs costs no large buffer up front.
        FBuffers[I].resize(256);
        B.buffer_type = MYSQL_TYPE_BLOB;
        B.buffer = FBuffers[I].data();
        B.buffer_length = FBuffers[I].size();
      }
    }
    if (MariaDb().mysql_stmt_bind_result(FStmt, FResultBinds.data()) != 0) Fail(MariaDb().mysql_stmt_error(FStmt));
  }

  MYSQL_STMT* FStmt;
  std::vector<TQlVariant> FParams;
  std::vector<TQlColumnInfo> FColumns;
  std::vector<enum_field_types> FFieldTypes;
  std::vector<bool> FBinary;
  std::vector<MYSQL_BIND> FResultBinds;
  std::vector<std::string> FBuffers;
  std::vector<unsigned long> FLengths;
  // Chars and not bools: the library needs the address of each flag, and vector<bool> has no
  // addressable elements.
  std::vector<char> FIsNull;
  std::vector<int64_t> FIntBuffers;
  std::vector<double> FFloatBuffers;
  bool FHaveResult = false;
  int64_t FAffected = 0;
};

// One connection, opened by the constructor and shared by all statements prepared here. The
// catalogue queries filter by DATABASE(), the session's current database, so they find nothing
// while none is selected.
class TMariaDbEngine : public TQlSqlEngine {
 public:
  explicit TMariaDbEngine(const TQlMariaDbLogin& Login) : FDatabase(Login.Database) {
    FDb = MariaDb().mysql_init(nullptr);
    if (!FDb) Fail("out of memory");
    const unsigned Timeout = static_cast<unsigned>(Login.TimeoutSeconds);
    // Only the connect is bounded: a long scan or a busy server may take longer than this to
    // answer a statement, and a read timeout would drop the connection in the middle of it.
    MariaDb().mysql_options(FDb, MYSQL_OPT_CONNECT_TIMEOUT, &Timeout);
    // Has to be set before the connect, which negotiates it. ColumnOf's division by four relies on
    // this character set.
    MariaDb().mysql_options(FDb, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // An empty host, socket or database is passed as null, which the library takes as its default:
    // the local host, the standard socket, no database selected.
    const char* Host = Login.Host.empty() ? nullptr : Login.Host.c_str();
    const char* Socket = Login.Socket.empty() ? nullptr : Login.Socket.c_str();
    if (!MariaDb().mysql_real_connect(FDb, Host, Login.User.c_str(), Login.Password.c_str(),
                                      Login.Database.empty() ? nullptr : Login.Database.c_str(), Login.Port, Socket,
                                      0)) {
      // Copied first, since closing the connection frees the message.
      const AnsiString Message = MariaDb().mysql_error(FDb);
      MariaDb().mysql_close(FDb);
      FDb = nullptr;
      Fail(Message.c_str());
    }
    // Strict mode: a value that does not fit its column fails instead of being cut silently.
    ExecDirect("SET SESSION sql_mode = CONCAT(@@sql_mode, ',STRICT_ALL_TABLES')");
  }
  ~TMariaDbEngine() override {
    if (FDb) MariaDb().mysql_close(FDb);
  }

  std::unique_ptr<TQlSqlStatement> Prepare(const AnsiString& Sql) override {
    return std::make_unique<TMariaDbStatement>(FDb, Sql);
  }

  void ExecDirect(const AnsiString& Sql) override {
    if (MariaDb().mysql_real_query(FDb, Sql.data(), Sql.size()) != 0) Fail(MariaDb().mysql_error(FDb));
    // If the statement returned rows, they are read and dropped, because the connection accepts no
    // further command while a result is waiting.
    if (MYSQL_RES* Result = MariaDb().mysql_store_result(FDb)) MariaDb().mysql_free_result(Result);
  }

  std::vector<AnsiString> TableNames() override {
    return Column0("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                   "AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME", {});
  }

  std::vector<TQlColumnInfo> TableColumns(const AnsiString& Table) override {
    std::vector<TQlColumnInfo> Columns;
    // COLUMN_TYPE is the full declaration, such as varchar(20), so the width reaches
    // ColumnFromDeclaration along with the type.
    const auto S = AboutTable("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                              "DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
                              Table);
    std::vector<TQlVariant> Row;
    while (S->Fetch(Row)) Columns.push_back(ColumnFromDeclaration(Row[0].AsString(), Row[1].AsString()));
    return Columns;
  }

  std::vector<AnsiString> KeyFields(const AnsiString& Table) override {
    // The comparison with 'PRIMARY' sorts as 0 or 1, which puts the primary key after all other
    // unique indexes whatever their names; SEQ_IN_INDEX keeps each index's columns in key order.
    const auto S = AboutTable("SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                              "DATABASE() AND TABLE_NAME = ? AND NON_UNIQUE = 0 ORDER BY INDEX_NAME = 'PRIMARY', "
                              "INDEX_NAME, SEQ_IN_INDEX",
                              Table);
    // The primary key comes last; otherwise the last unique index wins.
    return LastIndexFields(*S);
  }

  // The catalogue's figure: exact for most engines, an estimate for InnoDB (whose exact count
  // reads the whole table, as long as reading it for the scan takes).
  int64_t KeptRowCount(const AnsiString& Table) override {
    const auto S = AboutTable("SELECT TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                              "TABLE_NAME = ? AND TABLE_TYPE = 'BASE TABLE'",
                              Table);
    std::vector<TQlVariant> Row;
    // -1 means that there is no figure: no base table of that name, or a NULL in the catalogue. An
    // empty table gives 0.
    if (!S->Fetch(Row) || Row.empty() || Row[0].IsNull()) return -1;
    return std::max<int64_t>(Row[0].AsInteger(), 0);
  }

  AnsiString QuoteName(const AnsiString& Name) const override { return QuoteIdentifier(Name, '`'); }

  AnsiString DBMSName() override { return "MySQL"; }
  AnsiString DatabaseName() override { return FDatabase; }
  void StartTransaction() override { ExecDirect("START TRANSACTION"); }
  void Commit() override { ExecDirect("COMMIT"); }
  void Rollback() override { ExecDirect("ROLLBACK"); }

 private:
  // A catalogue query whose one parameter is a table's name, run.
  std::unique_ptr<TMariaDbStatement> AboutTable(const char* Sql, const AnsiString& Table) {
    auto S = std::make_unique<TMariaDbStatement>(FDb, Sql);
    // The name is compared as a bound value, so it goes in as it is, without QuoteName.
    S->Bind(0, TQlVariant(Table));
    S->Execute();
    return S;
  }

  // Runs a query and collects the first column of each row as text.
  std::vector<AnsiString> Column0(const AnsiString& Sql, const std::vector<TQlVariant>& Params) {
    TMariaDbStatement S(FDb, Sql);
    for (size_t I = 0; I < Params.size(); ++I) S.Bind(static_cast<int>(I), Params[I]);
    S.Execute();
    std::vector<AnsiString> Result;
    std::vector<TQlVariant> Row;
    while (S.Fetch(Row)) Result.push_back(Row[0].AsString());
    return Result;
  }

  MYSQL* FDb = nullptr;
  // The name given at login; a later change of the session's database does not show in
  // DatabaseName.
  AnsiString FDatabase;
};

}  // namespace

// The engine comes back already connected; a failed connect leaves here as a QlDBException.
std::unique_ptr<TQlSqlEngine> OpenMariaDbEngine(const TQlMariaDbLogin& Login) {
  return std::make_unique<TMariaDbEngine>(Login);
}

}  // namespace ql
