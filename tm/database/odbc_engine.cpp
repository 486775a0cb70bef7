// The ODBC engine: unixODBC's driver manager with the SQLite and MariaDB ODBC drivers. Texts travel
// as UTF-16 (SQL_C_WCHAR) so no driver code page stands between the caller and the column, or, where
// the drivers would cut them at a NUL, as UTF-8 bytes with their length.
#include <sql.h>
#include <sqlext.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "core/debug_log.h"
#include "core/format.h"
#include "core/odbc_data_sources.h"
#include "platform/client_library.h"
#include "tm/database/database_strings.h"
#include "tm/database/sql_engine.h"

namespace ql {

namespace {

#define QL_ODBC_FUNCTIONS(X) X(SQLAllocHandle) X(SQLBindParameter) X(SQLColAttribute) X(SQLColumns) X(SQLDataSources) \
  X(SQLDescribeCol) X(SQLDescribeColW) X(SQLDrivers) X(SQLDisconnect) X(SQLDriverConnect) X(SQLDriverConnectW) \
  X(SQLEndTran) X(SQLExecute) X(SQLFetch) X(SQLFreeHandle) X(SQLFreeStmt) X(SQLGetConnectAttr) X(SQLGetData) \
  X(SQLGetDiagRec) X(SQLGetInfo) X(SQLNumParams) X(SQLNumResultCols) X(SQLPrepare) X(SQLPrepareW) X(SQLPrimaryKeys) \
  X(SQLRowCount) X(SQLSetConnectAttr) X(SQLSetEnvAttr) X(SQLStatistics) X(SQLTables)

QL_CLIENT_TABLE(TOdbcCalls, QL_ODBC_FUNCTIONS)

// The driver manager, loaded at the first connect. Drivers load the installer library for their
// settings at each connection and let it go at the disconnect, and with it what it had read into
// memory of its own, lost: loaded for the process, it is loaded once and keeps that memory.
const TOdbcCalls& Odbc() {
  [[maybe_unused]] static const bool InstallerLoaded = TDynamicLibrary::LoadForProcess("libodbcinst.so.2");
  return RequireClientLibrary<TOdbcCalls>("libodbc.so.2",
                                          [](const std::string& Error) { return QlDBException(Utf8ToWide(Error)); });
}

// The driver's own diagnostic records; empty when it left none.
AnsiString DriverDiagnostics(SQLSMALLINT Type, SQLHANDLE Handle) {
  AnsiString Text;
  SQLCHAR State[8];
  SQLCHAR Message[1024];
  SQLINTEGER Native = 0;
  SQLSMALLINT Length = 0;
  for (SQLSMALLINT I = 1;
       Odbc().SQLGetDiagRec(Type, Handle, I, State, &Native, Message, sizeof Message, &Length) == SQL_SUCCESS; ++I) {
    if (!Text.empty()) Text += "; ";
    Text += reinterpret_cast<const char*>(Message);
  }
  return Text;
}

AnsiString Diagnostics(SQLSMALLINT Type, SQLHANDLE Handle) {
  const AnsiString Text = DriverDiagnostics(Type, Handle);
  return Text.empty() ? AnsiString("ODBC error") : Text;
}

void Check(SQLRETURN Rc, SQLSMALLINT Type, SQLHANDLE Handle) {
  if (Rc == SQL_SUCCESS || Rc == SQL_SUCCESS_WITH_INFO || Rc == SQL_NO_DATA) return;
  throw QlDBException(Utf8ToWide(Diagnostics(Type, Handle)));
}

bool HasNul(const TQlVariant& Text) {
  if (const AnsiString* Bytes = Text.TextIf()) return Bytes->find('\0') != AnsiString::npos;
  if (const auto* Wide = std::get_if<WideString>(&Text.Value())) return Wide->find(u'\0') != WideString::npos;
  return false;
}

TFieldType FieldTypeOfSql(SQLSMALLINT Type) {
  switch (Type) {
    case SQL_CHAR: case SQL_VARCHAR: return ftString;
    case SQL_WCHAR: case SQL_WVARCHAR: return ftWideString;
    case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: return ftMemo;
    case SQL_BINARY: case SQL_VARBINARY: return ftVarBytes;
    case SQL_LONGVARBINARY: return ftBlob;
    case SQL_SMALLINT: return ftSmallint;
    case SQL_BIGINT: return ftLargeint;
    case SQL_INTEGER: case SQL_TINYINT: case SQL_BIT: return ftInteger;
    case SQL_DECIMAL: case SQL_NUMERIC: case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: return ftFloat;
    case SQL_TYPE_DATE: case SQL_DATE: return ftDate;
    case SQL_TYPE_TIME: case SQL_TIME: return ftTime;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return ftDateTime;
    default: return ftUnknown;
  }
}

bool IsIntegral(TFieldType T) { return T == ftInteger || T == ftSmallint || T == ftLargeint; }
bool IsBinary(TFieldType T) { return T == ftBlob || T == ftVarBytes || T == ftBytes; }

std::u16string ToUtf16(const AnsiString& Utf8) { return Utf8ToWide(Utf8); }

bool IsText(TFieldType T) { return T == ftString || T == ftWideString || T == ftMemo; }

// How texts are read. The drivers cut what they give as characters at a NUL; read with their
// length they are whole: MariaDB's give a text column's bytes in the connection's character set
// (UTF-8 read as such), and SQLite's give the bytes of a text only when the statement casts it
// to a BLOB. mdbtools' driver gives every value rightly as text only (numbers it fails or gives
// wrong), so there numbers are read as text and converted here (trAllText). That driver has no
// wide calls: the driver manager would hand it statements and names in Latin-1 and take its
// UTF-8 names as Latin-1, so its statements, connection and column names travel narrow, as
// UTF-8 (trAllText too).
enum TTextRead : uint8_t { trWide, trUtf8Bytes, trSqliteCast, trAllText };

AnsiString QuotedName(const AnsiString& Name) { return QuoteIdentifier(Name, '"'); }

// A piece of SQL text: a word ('w'), a number ('n'), a string or quoted name ('s') or one
// character of punctuation ('p'). White space and comments are no tokens.
struct TSqlToken {
  size_t Start, End;
  char Kind;
};

bool IsWordChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '$'; }

// The tokens of Sql; empty when a string, quoted name or comment does not end.
std::vector<TSqlToken> SqlTokens(std::string_view Sql) {
  std::vector<TSqlToken> Tokens;
  for (size_t I = 0; I < Sql.size();) {
    const char C = Sql[I];
    if (std::isspace(static_cast<unsigned char>(C))) {
      ++I;
    } else if (Sql.substr(I, 2) == "--") {
      I = Sql.find('\n', I);
    } else if (Sql.substr(I, 2) == "/*") {
      const size_t End = Sql.find("*/", I + 2);
      if (End == std::string_view::npos) return {};
      I = End + 2;
    } else if (C == '\'' || C == '"' || C == '`' || C == '[') {
      const char Close = C == '[' ? ']' : C;
      size_t End = I;
      for (;;) {
        End = Sql.find(Close, End + 1);
        if (End == std::string_view::npos) return {};
        if (Close == ']' || End + 1 >= Sql.size() || Sql[End + 1] != Close) break;
        ++End;  // a doubled quote stands for itself
      }
      Tokens.push_back({I, End + 1, 's'});
      I = End + 1;
    } else if (IsWordChar(C)) {
      size_t End = I;
      while (End < Sql.size() && IsWordChar(Sql[End])) ++End;
      const bool Number = std::all_of(Sql.begin() + I, Sql.begin() + End, [](char D) { return D >= '0' && D <= '9'; });
      Tokens.push_back({I, End, Number ? 'n' : 'w'});
      I = End;
    } else {
      Tokens.push_back({I, I + 1, 'p'});
      ++I;
    }
    if (I == std::string_view::npos) break;
  }
  return Tokens;
}

bool IsWord(std::string_view Sql, const TSqlToken& Token, const char* Word) {
  return Token.Kind == 'w' && Token.End - Token.Start == std::strlen(Word) &&
         strncasecmp(Sql.data() + Token.Start, Word, Token.End - Token.Start) == 0;
}

// The index of the token "ORDER" of the statement's own ORDER BY (outside parentheses); the
// token count without one.
size_t TopLevelOrderBy(std::string_view Sql, const std::vector<TSqlToken>& Tokens) {
  size_t Found = Tokens.size();
  int Depth = 0;
  for (size_t T = 0; T < Tokens.size(); ++T) {
    const TSqlToken& Token = Tokens[T];
    if (Token.Kind == 'p' && Sql[Token.Start] == '(') ++Depth;
    if (Token.Kind == 'p' && Sql[Token.Start] == ')') --Depth;
    if (Depth == 0 && IsWord(Sql, Token, "ORDER") && T + 1 < Tokens.size() && IsWord(Sql, Tokens[T + 1], "BY"))
      Found = T;
  }
  return Found;
}

class TOdbcStatement : public TQlSqlStatement {
 public:
  // Without a statement the handle serves a catalogue function.
  TOdbcStatement(SQLHDBC Dbc, const AnsiString& Sql, TTextRead TextRead = trWide) : FTextRead(TextRead) {
    Check(Odbc().SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &FStmt), SQL_HANDLE_DBC, Dbc);
    if (Sql.empty()) return;
    if (TextRead == trAllText) FSql = Sql;
    if (!Prepare(FStmt, Sql, TextRead == trAllText)) {
      const AnsiString Message = Diagnostics(SQL_HANDLE_STMT, FStmt);
      Odbc().SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
      throw QlDBException(Utf8ToWide(Message));
    }
    if (TextRead == trSqliteCast) CastTexts(Dbc, Sql);
    SQLSMALLINT Count = 0;
    if (Odbc().SQLNumParams(FStmt, &Count) == SQL_SUCCESS) FParams.resize(static_cast<size_t>(Count));
  }
  ~TOdbcStatement() override { Odbc().SQLFreeHandle(SQL_HANDLE_STMT, FStmt); }

  int ParamCount() const override { return static_cast<int>(FParams.size()); }
  void Bind(int Index, const TQlVariant& Value) override {
    if (Index < 0) return;
    if (static_cast<size_t>(Index) >= FParams.size()) FParams.resize(static_cast<size_t>(Index) + 1);
    FParams[static_cast<size_t>(Index)] = Value;
  }

  void Execute() override {
    Odbc().SQLFreeStmt(FStmt, SQL_CLOSE);
    Odbc().SQLFreeStmt(FStmt, SQL_RESET_PARAMS);
    const size_t N = FParams.size();
    FInts.assign(N, 0);
    FFloats.assign(N, 0);
    FWide.assign(N, {});
    FBytes.assign(N, {});
    FIndicators.assign(N, 0);
    for (size_t I = 0; I < N; ++I) {
      const TQlVariant& V = FParams[I];
      const auto P = static_cast<SQLUSMALLINT>(I + 1);
      SQLRETURN Rc;
      if (V.IsNull()) {
        FIndicators[I] = SQL_NULL_DATA;
        Rc = Odbc().SQLBindParameter(FStmt, P, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                                     &FIndicators[I]);
      } else if (V.IsInteger()) {
        FInts[I] = V.AsInteger();
        Rc = Odbc().SQLBindParameter(FStmt, P, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &FInts[I], 0, nullptr);
      } else if (V.IsFloat()) {
        FFloats[I] = V.AsFloat();
        Rc =
            Odbc().SQLBindParameter(FStmt, P, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &FFloats[I], 0, nullptr);
      } else if (V.IsBytes()) {
        FBytes[I] = V.AsString();
        FIndicators[I] = static_cast<SQLLEN>(FBytes[I].size());
        Rc = Odbc().SQLBindParameter(FStmt, P, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                     std::max<SQLULEN>(1, FBytes[I].size()), 0, FBytes[I].data(),
                                     static_cast<SQLLEN>(FBytes[I].size()), &FIndicators[I]);
      } else if (HasNul(V) || FTextRead == trUtf8Bytes) {
        // Drivers cut a wide text at its first NUL; UTF-8 with its length passes whole. MariaDB's
        // driver, on a UTF-8 connection, takes the bytes as they are, where from a wide text of
        // three-byte characters it would store stray NULs and bytes from beyond the text.
        FBytes[I] = V.AsString();
        FIndicators[I] = static_cast<SQLLEN>(FBytes[I].size());
        Rc = Odbc().SQLBindParameter(FStmt, P, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                     std::max<SQLULEN>(1, FBytes[I].size()), 0, FBytes[I].data(),
                                     static_cast<SQLLEN>(FBytes[I].size()), &FIndicators[I]);
      } else {
        FWide[I] = V.AsWide();
        FIndicators[I] = static_cast<SQLLEN>(FWide[I].size() * sizeof(char16_t));
        Rc = Odbc().SQLBindParameter(FStmt, P, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                     std::max<SQLULEN>(1, FWide[I].size()), 0, FWide[I].data(),
                                     static_cast<SQLLEN>(FWide[I].size() * sizeof(char16_t)), &FIndicators[I]);
      }
      Check(Rc, SQL_HANDLE_STMT, FStmt);
    }
    if (FTextRead == trAllText) {
      // mdbtools' driver reads the statement here and says why it cannot only on the standard
      // error ("Couldn't parse SQL" is all its diagnostic says).
      TAccessDriverOutput Output;
      const SQLRETURN Rc = Odbc().SQLExecute(FStmt);
      if (Rc != SQL_SUCCESS && Rc != SQL_SUCCESS_WITH_INFO && Rc != SQL_NO_DATA)
        throw QlDBException(Format(res::SAccessStatementFailed,
                                   {Utf8ToWide(FSql), Utf8ToWide(Output.Reason(Diagnostics(SQL_HANDLE_STMT, FStmt)))}));
    } else {
      Check(Odbc().SQLExecute(FStmt), SQL_HANDLE_STMT, FStmt);
    }
    SQLLEN Count = 0;
    FAffected = Odbc().SQLRowCount(FStmt, &Count) == SQL_SUCCESS ? Count : 0;
    Describe();
    // The texts cast to BLOBs are still texts.
    if (!FCastColumns.empty()) FColumns = FCastColumns;
  }

  const std::vector<TQlColumnInfo>& Columns() const override { return FColumns; }

  bool Fetch(std::vector<TQlVariant>& Row) override {
    if (FColumns.empty()) return false;
    // mdbtools writes on the standard error of values it cannot read (marked as its lines).
    std::optional<TAccessDriverOutput> Output;
    if (FTextRead == trAllText) Output.emplace();
    const SQLRETURN Rc = Odbc().SQLFetch(FStmt);
    if (Rc == SQL_NO_DATA) return false;
    Check(Rc, SQL_HANDLE_STMT, FStmt);
    Row.resize(FColumns.size());
    for (size_t I = 0; I < FColumns.size(); ++I)
      GetData(static_cast<SQLUSMALLINT>(I + 1), FColumns[I], FTextRead == trUtf8Bytes || (I < FCast.size() && FCast[I]),
              Row[I]);
    return true;
  }

  int64_t RowsAffected() const override { return FAffected; }
  SQLHSTMT Handle() const { return FStmt; }

  // Runs a catalogue function on this statement handle (it then fetches like a query).
  void Described() { Describe(); }

 private:
  void Describe() {
    FColumns.clear();
    FNarrow.clear();
    SQLSMALLINT Count = 0;
    if (Odbc().SQLNumResultCols(FStmt, &Count) != SQL_SUCCESS) return;
    for (SQLSMALLINT C = 1; C <= Count; ++C) {
      SQLSMALLINT NameLength = 0, Type = 0, Digits = 0, Nullable = 0;
      SQLULEN Size = 0;
      TQlColumnInfo Info;
      if (FTextRead == trAllText) {
        SQLCHAR Name[1024];
        Odbc().SQLDescribeCol(FStmt, static_cast<SQLUSMALLINT>(C), Name, sizeof Name, &NameLength, &Type, &Size,
                              &Digits, &Nullable);
        const AnsiString Utf8(reinterpret_cast<const char*>(Name),
                              static_cast<size_t>(std::clamp<SQLSMALLINT>(NameLength, 0, sizeof Name - 1)));
        Info.Name = WideToUtf8(Utf8ToWide(Utf8));
      } else {
        SQLWCHAR Name[256];
        Odbc().SQLDescribeColW(FStmt, static_cast<SQLUSMALLINT>(C), Name, 256, &NameLength, &Type, &Size, &Digits,
                               &Nullable);
        Info.Name = WideToUtf8(WideStringView(reinterpret_cast<const char16_t*>(Name),
                                              static_cast<size_t>(std::clamp<SQLSMALLINT>(NameLength, 0, 255))));
      }
      Info.DataType = FieldTypeOfSql(Type);
      if (Info.DataType == ftString || Info.DataType == ftWideString) Info.Size = static_cast<int>(Size);
      // mdbtools' driver names binary, replication-id and decimal columns -1 and breaks down when
      // asked for them as wide text; as 8-bit text it gives them as mdb-export prints them, but a
      // binary column's bytes as text, cut at their first zero: those are read as bytes, whole.
      bool Narrow = FTextRead == trAllText && Type == SQL_LONGVARCHAR;
      if (Narrow && TypeName(static_cast<SQLUSMALLINT>(C)) == "BINARY") {
        Narrow = false;
        Info.DataType = ftVarBytes;
      }
      FNarrow.push_back(Narrow);
      FColumns.push_back(Info);
    }
  }

  // The driver's name of the type of a column of the result ("BINARY"); empty when it gives none.
  AnsiString TypeName(SQLUSMALLINT Column) {
    SQLCHAR Name[64] = {};
    SQLSMALLINT Length = 0;
    const SQLRETURN Rc = Odbc().SQLColAttribute(FStmt, Column, SQL_DESC_TYPE_NAME, Name, sizeof Name, &Length, nullptr);
    if (Rc != SQL_SUCCESS && Rc != SQL_SUCCESS_WITH_INFO) return {};
    return AnsiString(reinterpret_cast<const char*>(Name), static_cast<size_t>(std::clamp<SQLSMALLINT>(Length, 0, sizeof Name - 1)));
  }

  static bool Prepare(SQLHSTMT Stmt, const AnsiString& Sql, bool Narrow = false) {
    if (Narrow) {
      const SQLRETURN Rc = Odbc().SQLPrepare(Stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(Sql.c_str())),
                                             static_cast<SQLINTEGER>(Sql.size()));
      return Rc == SQL_SUCCESS || Rc == SQL_SUCCESS_WITH_INFO;
    }
    const std::u16string Text = ToUtf16(Sql);
    const SQLRETURN Rc = Odbc().SQLPrepareW(Stmt, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(Text.c_str())),
                                            static_cast<SQLINTEGER>(Text.size()));
    return Rc == SQL_SUCCESS || Rc == SQL_SUCCESS_WITH_INFO;
  }

  // A query of SQLite whose result holds texts becomes one that gives them as BLOBs, by name
  // (so only where the names are unique): "SELECT CAST(x AS BLOB) ... FROM (query)". Rows of a
  // subquery have no order in SQL, so the query's own ORDER BY (with what follows it, LIMIT...)
  // moves outside, where it names the subquery's columns: the outer ones are named apart, and
  // a column number becomes the column's name. Where that will not prepare (an ORDER BY by a
  // column the result does not hold), the ORDER BY stays inside, where SQLite keeps to it for
  // a query read as it is; a statement that will not prepare either way runs as it was, its
  // texts as the driver gives them (cut at a NUL).
  void CastTexts(SQLHDBC Dbc, const AnsiString& Sql) {
    Describe();
    std::vector<TQlColumnInfo> Columns = std::move(FColumns);
    FColumns.clear();
    if (std::none_of(Columns.begin(), Columns.end(), [](const TQlColumnInfo& C) { return IsText(C.DataType); }))
      return;
    const auto Unwrapped = [&Sql](const char* Why) {
      if (DebugLogRunning())
        DebugLog("ODBC (SQLite): texts are read as the driver gives them, cut at a NUL (" + std::string(Why) +
                     "): " + Sql.substr(0, 300),
                 3);
    };
    std::vector<AnsiString> Names;
    for (const TQlColumnInfo& Column : Columns) {
      if (Column.Name.empty() || std::find(Names.begin(), Names.end(), Column.Name) != Names.end())
        return Unwrapped("columns without a name of their own");
      Names.push_back(Column.Name);
    }
    const auto Select = [&Columns](bool OwnNames) {
      AnsiString Text = "SELECT ";
      for (size_t I = 0; I < Columns.size(); ++I) {
        const AnsiString Name = QuotedName(Columns[I].Name);
        const AnsiString Alias = OwnNames ? Name : QuotedName("ql$" + std::to_string(I + 1));
        Text += (I ? ", " : "") + (IsText(Columns[I].DataType) ? "CAST(" + Name + " AS BLOB)" : Name) + " AS " + Alias;
      }
      return Text;
    };
    std::vector<AnsiString> Candidates;
    const std::vector<TSqlToken> Tokens = SqlTokens(Sql);
    if (const size_t OrderBy = TopLevelOrderBy(Sql, Tokens); OrderBy < Tokens.size())
      Candidates.push_back(Select(false) + " FROM (" + Sql.substr(0, Tokens[OrderBy].Start) + ") " +
                           OrderByOutside(Sql, Tokens, OrderBy, Columns));
    Candidates.push_back(Select(true) + " FROM (" + Sql + ")");
    SQLHSTMT Stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(Odbc().SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &Stmt))) return Unwrapped("no statement handle");
    if (std::none_of(Candidates.begin(), Candidates.end(), [&](const AnsiString& Cast) { return Prepare(Stmt, Cast); })) {
      Odbc().SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
      return Unwrapped("it is no plain query");
    }
    Odbc().SQLFreeHandle(SQL_HANDLE_STMT, FStmt);
    FStmt = Stmt;
    for (const TQlColumnInfo& Column : Columns) FCast.push_back(IsText(Column.DataType));
    FCastColumns = std::move(Columns);
  }

  // The statement's ORDER BY from its token OrderBy on, for a query around it whose columns are
  // named apart: a term that is a column number names the column.
  static AnsiString OrderByOutside(const AnsiString& Sql, const std::vector<TSqlToken>& Tokens, size_t OrderBy,
                                   const std::vector<TQlColumnInfo>& Columns) {
    AnsiString Out;
    size_t Copied = Tokens[OrderBy].Start;
    int Depth = 0;
    bool TermStart = true;
    const auto EndsTerm = [&](size_t T) {
      return T == Tokens.size() || (Tokens[T].Kind == 'p' && Sql[Tokens[T].Start] == ',') ||
             IsWord(Sql, Tokens[T], "ASC") || IsWord(Sql, Tokens[T], "DESC") || IsWord(Sql, Tokens[T], "NULLS") ||
             IsWord(Sql, Tokens[T], "COLLATE") || IsWord(Sql, Tokens[T], "LIMIT");
    };
    for (size_t T = OrderBy + 2; T < Tokens.size(); ++T) {
      const TSqlToken& Token = Tokens[T];
      const char P = Token.Kind == 'p' ? Sql[Token.Start] : 0;
      if (P == '(') ++Depth;
      if (P == ')') --Depth;
      if (Depth == 0 && IsWord(Sql, Token, "LIMIT")) break;  // its numbers are no columns
      const bool Starts = TermStart;
      TermStart = Depth == 0 && P == ',';
      if (!Starts || Token.Kind != 'n' || !EndsTerm(T + 1)) continue;
      const size_t Number = std::strtoul(Sql.c_str() + Token.Start, nullptr, 10);
      if (Number < 1 || Number > Columns.size()) continue;
      Out += Sql.substr(Copied, Token.Start - Copied) + QuotedName(Columns[Number - 1].Name);
      Copied = Token.End;
    }
    return Out + Sql.substr(Copied);
  }

  // A failed read of a column names the column, the type it was read as and the driver's reason.
  void CheckColumn(SQLRETURN Rc, const TQlColumnInfo& Info, const char* As) {
    if (Rc == SQL_SUCCESS || Rc == SQL_SUCCESS_WITH_INFO || Rc == SQL_NO_DATA) return;
    const AnsiString Reason = DriverDiagnostics(SQL_HANDLE_STMT, FStmt);
    throw QlDBException(Format(res::SColumnUnreadable, {Utf8ToWide(Info.Name), Utf8ToWide(As),
                                                         Reason.empty() ? WideString(res::SNoDriverReason)
                                                                        : Utf8ToWide(Reason)}));
  }

  // One column of the current row into V, reusing its buffer and the statement's chunk buffer.
  // Utf8Bytes: a text comes as its UTF-8 bytes.
  void GetData(SQLUSMALLINT Column, const TQlColumnInfo& Info, bool Utf8Bytes, TQlVariant& V) {
    const TFieldType Type = Info.DataType;
    SQLLEN Indicator = 0;
    if ((IsIntegral(Type) || Type == ftFloat) && FTextRead == trAllText) {
      if (!GetChunks(Column, Info, false)) return V.SetNull();
      return SetNumberFromText(Info, V);
    }
    if (IsIntegral(Type)) {
      SQLBIGINT Value = 0;
      CheckColumn(Odbc().SQLGetData(FStmt, Column, SQL_C_SBIGINT, &Value, 0, &Indicator), Info, "SQL_C_SBIGINT");
      if (Indicator == SQL_NULL_DATA) V.SetNull();
      else V.SetInteger(static_cast<int64_t>(Value));
      return;
    }
    if (Type == ftFloat) {
      double Value = 0;
      CheckColumn(Odbc().SQLGetData(FStmt, Column, SQL_C_DOUBLE, &Value, 0, &Indicator), Info, "SQL_C_DOUBLE");
      if (Indicator == SQL_NULL_DATA) V.SetNull();
      else V.SetFloat(Value);
      return;
    }
    if (Column <= FNarrow.size() && FNarrow[Column - 1]) {
      if (!GetChunks(Column, Info, false, true)) return V.SetNull();
      // Bytes that are no UTF-8 are made so (each bad byte a replacement character).
      WideToUtf8Into(Utf8ToWide(FChunks), V.TextStorage());
      return;
    }
    const bool Bytes = Utf8Bytes && IsText(Type);
    const bool Binary = IsBinary(Type) || Bytes;
    if (!GetChunks(Column, Info, Binary)) return V.SetNull();
    if (Bytes) {
      // Bytes that are no UTF-8 are made so (each bad byte a replacement character).
      WideToUtf8Into(Utf8ToWide(FChunks), V.TextStorage());
      return;
    }
    if (Binary) {
      V.BytesStorage().assign(FChunks);
      return;
    }
    FWideText.resize(FChunks.size() / 2);
    std::memcpy(FWideText.data(), FChunks.data(), FWideText.size() * 2);
    WideToUtf8Into(FWideText, V.TextStorage());
  }

  // A number the driver gave as text (trAllText), as the column's type holds it.
  void SetNumberFromText(const TQlColumnInfo& Info, TQlVariant& V) {
    std::string Text;
    for (size_t I = 0; I + 1 < FChunks.size(); I += 2) {
      const auto Unit = static_cast<unsigned char>(FChunks[I]) | static_cast<unsigned char>(FChunks[I + 1]) << 8;
      Text += Unit < 0x80 ? static_cast<char>(Unit) : '?';
    }
    const size_t First = Text.find_first_not_of(' ');
    const size_t Last = Text.find_last_not_of(' ');
    const std::string_view Number =
        First == std::string::npos ? std::string_view() : std::string_view(Text).substr(First, Last - First + 1);
    const char* End = Number.data() + Number.size();
    if (IsIntegral(Info.DataType)) {
      int64_t Value = 0;
      const auto [Ptr, Error] = std::from_chars(Number.data(), End, Value);
      if (Error == std::errc() && Ptr == End && !Number.empty()) return V.SetInteger(Value);
    } else {
      // The driver formats some numbers in the process's locale: a decimal comma is a point.
      std::string Point(Number);
      if (Point.find('.') == std::string::npos && std::count(Point.begin(), Point.end(), ',') == 1)
        Point[Point.find(',')] = '.';
      double Value = 0;
      const auto [Ptr, Error] = std::from_chars(Point.data(), Point.data() + Point.size(), Value);
      if (Error == std::errc() && Ptr == Point.data() + Point.size() && !Point.empty()) return V.SetFloat(Value);
    }
    throw QlDBException(Format(res::SColumnUnreadable, {Utf8ToWide(Info.Name), u"SQL_C_WCHAR",
                                                         Format(res::SColumnNotNumber, {Utf8ToWide(Text)})}));
  }

  // The column's value into FChunks, part by part: bytes (Binary), 8-bit text (Narrow) or UTF-16
  // text. False for null.
  bool GetChunks(SQLUSMALLINT Column, const TQlColumnInfo& Info, bool Binary, bool Narrow = false) {
    SQLLEN Indicator = 0;
    const SQLSMALLINT CType = Binary ? SQL_C_BINARY : Narrow ? SQL_C_CHAR : SQL_C_WCHAR;
    const size_t Terminator = Binary ? 0 : Narrow ? 1 : sizeof(char16_t);
    std::string& Data = FChunks;
    Data.clear();
    char Buffer[4096];
    for (bool First = true;; First = false) {
      const SQLRETURN Rc = Odbc().SQLGetData(FStmt, Column, CType, Buffer, sizeof Buffer, &Indicator);
      // mdbtools' driver tells a null of a type it cannot name (of a binary column too) by
      // having no data at all.
      if (Rc == SQL_NO_DATA && First && (Narrow || (Binary && FTextRead == trAllText))) return false;
      if (Rc == SQL_NO_DATA) break;
      CheckColumn(Rc, Info, Binary ? "SQL_C_BINARY" : Narrow ? "SQL_C_CHAR" : "SQL_C_WCHAR");
      if (Indicator == SQL_NULL_DATA) return false;
      // The part that came: the whole buffer (less the terminator) while more is pending.
      size_t Got;
      if (Rc == SQL_SUCCESS_WITH_INFO && (Indicator == SQL_NO_TOTAL || Indicator >= static_cast<SQLLEN>(sizeof Buffer)))
        Got = sizeof Buffer - Terminator;
      else
        Got = static_cast<size_t>(Indicator);
      Data.append(Buffer, Got);
      if (Rc == SQL_SUCCESS) break;
    }
    return true;
  }

  SQLHSTMT FStmt = SQL_NULL_HSTMT;
  std::vector<TQlVariant> FParams;
  std::vector<SQLBIGINT> FInts;
  std::vector<double> FFloats;
  std::vector<WideString> FWide;
  std::vector<std::string> FBytes;
  std::vector<SQLLEN> FIndicators;
  std::vector<TQlColumnInfo> FColumns;
  int64_t FAffected = 0;
  TTextRead FTextRead;
  AnsiString FSql;  // the statement, for mdbtools' driver's errors
  std::vector<bool> FCast;                  // per column: a text the statement gives as a BLOB
  std::vector<bool> FNarrow;                // per column: read as 8-bit text (types mdbtools cannot name)
  std::vector<TQlColumnInfo> FCastColumns;  // the columns as the query without casts has them
  std::string FChunks;   // a text or binary value as it comes, part by part
  WideString FWideText;  // the same text as UTF-16
};

class TOdbcEngine : public TQlSqlEngine {
 public:
  TOdbcEngine(const AnsiString& ConnectionString, AnsiString AccessFile) : FAccessFile(std::move(AccessFile)) {
    Check(Odbc().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &FEnv), SQL_HANDLE_ENV, FEnv);
    Odbc().SQLSetEnvAttr(FEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Check(Odbc().SQLAllocHandle(SQL_HANDLE_DBC, FEnv, &FDbc), SQL_HANDLE_ENV, FEnv);
    Odbc().SQLSetConnectAttr(FDbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
    SQLSMALLINT OutLength = 0;
    SQLRETURN Rc;
    AnsiString Reason;
    if (!FAccessFile.empty()) {
      // The file's name as UTF-8, and the driver's reasons from its standard error.
      TAccessDriverOutput Output;
      SQLCHAR Out[1024];
      Rc = Odbc().SQLDriverConnect(FDbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(ConnectionString.c_str())),
                                   static_cast<SQLSMALLINT>(ConnectionString.size()), Out, sizeof Out, &OutLength,
                                   SQL_DRIVER_NOPROMPT);
      if (Rc != SQL_SUCCESS && Rc != SQL_SUCCESS_WITH_INFO) Reason = Output.Reason(Diagnostics(SQL_HANDLE_DBC, FDbc));
    } else {
      const std::u16string Text = ToUtf16(ConnectionString);
      SQLWCHAR Out[1024];
      Rc = Odbc().SQLDriverConnectW(FDbc, nullptr, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(Text.c_str())),
                                    static_cast<SQLSMALLINT>(Text.size()), Out, 1024, &OutLength, SQL_DRIVER_NOPROMPT);
    }
    if (Rc != SQL_SUCCESS && Rc != SQL_SUCCESS_WITH_INFO) {
      const AnsiString Message = Reason.empty() ? Diagnostics(SQL_HANDLE_DBC, FDbc) : Reason;
      Odbc().SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
      Odbc().SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
      throw QlDBException(Utf8ToWide(Message));
    }
    FConnected = true;
  }
  ~TOdbcEngine() override {
    if (FConnected) Odbc().SQLDisconnect(FDbc);
    Odbc().SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
    Odbc().SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
  }

  std::unique_ptr<TQlSqlStatement> Prepare(const AnsiString& Sql) override {
    return std::make_unique<TOdbcStatement>(FDbc, Sql, FTextRead);
  }

  // How this connection reads texts whole (trWide, as they come, where that is unknown).
  void InitTextRead() {
    if (!FAccessFile.empty()) {
      FTextRead = trAllText;
      return;
    }
    try {
      const AnsiString Dbms = Info(SQL_DBMS_NAME);
      if (strcasecmp(Dbms.c_str(), "SQLite") == 0) {
        // A database of UTF-16 texts gives UTF-16 bytes in a BLOB.
        if (FirstValue("PRAGMA encoding") == "UTF-8") FTextRead = trSqliteCast;
      } else if (strcasestr(Dbms.c_str(), "MariaDB") || strcasestr(Dbms.c_str(), "MySQL")) {
        if (strncasecmp(FirstValue("SELECT @@character_set_results").c_str(), "utf8", 4) == 0) FTextRead = trUtf8Bytes;
      }
    } catch (const Exception&) {
      FTextRead = trWide;
    }
  }

  std::vector<AnsiString> TableNames() override {
    // mdbtools' lines on the standard error while a catalogue call runs, marked as theirs.
    std::optional<TAccessDriverOutput> Output;
    if (!FAccessFile.empty()) Output.emplace();
    auto S = Catalogue();
    const AnsiString Catalog = CurrentCatalog();
    Check(Odbc().SQLTables(S->Handle(), Catalog.empty() ? nullptr : Sq(Catalog), SQL_NTS, nullptr, 0, nullptr, 0,
                           Sq("TABLE"), SQL_NTS),
          SQL_HANDLE_STMT, S->Handle());
    S->Described();
    std::vector<AnsiString> Names;
    std::vector<TQlVariant> Row;
    while (S->Fetch(Row)) Names.push_back(Row[2].AsString());
    return Names;
  }

  std::vector<TQlColumnInfo> TableColumns(const AnsiString& Table) override {
    auto S = Catalogue();
    const AnsiString Catalog = CurrentCatalog();
    {
      // mdbtools' lines on the standard error while a catalogue call runs, marked as theirs.
    std::optional<TAccessDriverOutput> Output;
    if (!FAccessFile.empty()) Output.emplace();
      Check(Odbc().SQLColumns(S->Handle(), Catalog.empty() ? nullptr : Sq(Catalog), SQL_NTS, nullptr, 0, Sq(Table),
                              SQL_NTS, nullptr, 0),
            SQL_HANDLE_STMT, S->Handle());
    }
    S->Described();
    std::vector<TQlColumnInfo> Columns;
    std::vector<TQlVariant> Row;
    while (S->Fetch(Row)) {
      TQlColumnInfo Info;
      Info.Name = Row[3].AsString();
      Info.DataType = FieldTypeOfSql(static_cast<SQLSMALLINT>(Row[4].AsInteger()));
      if (Info.DataType == ftString || Info.DataType == ftWideString) Info.Size = static_cast<int>(Row[6].AsInteger());
      Columns.push_back(Info);
    }
    // mdbtools' driver gives no lengths; the file's table definition does.
    if (!FAccessFile.empty()) {
      const std::vector<int> Lengths = AccessTextLengths(FAccessFile, Table);
      for (size_t I = 0; I < Columns.size() && Lengths.size() == Columns.size(); ++I)
        if (Columns[I].DataType == ftString || Columns[I].DataType == ftWideString) Columns[I].Size = Lengths[I];
    }
    return Columns;
  }

  std::vector<AnsiString> KeyFields(const AnsiString& Table) override {
    // mdbtools' driver tells no keys; the file's index definitions do.
    if (!FAccessFile.empty()) return AccessKeyFields(FAccessFile, Table);
    const AnsiString Catalog = CurrentCatalog();
    std::vector<std::pair<int64_t, AnsiString>> Primary;
    {
      auto S = Catalogue();
      if (SQL_SUCCEEDED(Odbc().SQLPrimaryKeys(S->Handle(), Catalog.empty() ? nullptr : Sq(Catalog), SQL_NTS, nullptr, 0,
                                              Sq(Table), SQL_NTS))) {
        S->Described();
        std::vector<TQlVariant> Row;
        while (S->Fetch(Row)) Primary.emplace_back(Row[4].AsInteger(), Row[3].AsString());
      }
    }
    std::sort(Primary.begin(), Primary.end());
    std::vector<AnsiString> Names;
    for (auto& [Seq, Name] : Primary) Names.push_back(Name);
    if (!Names.empty()) return Names;
    auto S = Catalogue();
    if (!SQL_SUCCEEDED(Odbc().SQLStatistics(S->Handle(), Catalog.empty() ? nullptr : Sq(Catalog), SQL_NTS, nullptr, 0,
                                            Sq(Table), SQL_NTS, SQL_INDEX_UNIQUE, SQL_QUICK)))
      return Names;
    S->Described();
    AnsiString Current;
    std::vector<TQlVariant> Row;
    while (S->Fetch(Row)) {
      if (Row[5].IsNull() || Row[8].IsNull() || Row[3].AsInteger() != 0) continue;
      if (Row[5].AsString() != Current) {
        Current = Row[5].AsString();
        Names.clear();
      }
      Names.push_back(Row[8].AsString());
    }
    return Names;
  }

  AnsiString QuoteName(const AnsiString& Name) const override {
    return FQuote == ' ' ? Name : QuoteIdentifier(Name, FQuote);
  }

  AnsiString DBMSName() override { return Info(SQL_DBMS_NAME); }
  AnsiString DatabaseName() override { return Info(SQL_DATABASE_NAME); }

  void StartTransaction() override {
    Check(Odbc().SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, FDbc);
  }
  void Commit() override { EndTransaction(SQL_COMMIT); }
  void Rollback() override { EndTransaction(SQL_ROLLBACK); }

  void InitQuote() {
    const AnsiString Q = Info(SQL_IDENTIFIER_QUOTE_CHAR);
    FQuote = Q.empty() ? ' ' : Q[0];
  }

 private:
  static SQLCHAR* Sq(const AnsiString& Text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text.c_str())); }
  static SQLCHAR* Sq(const char* Text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(Text)); }

  std::unique_ptr<TOdbcStatement> Catalogue() {
    return std::make_unique<TOdbcStatement>(FDbc, AnsiString(), FTextRead == trAllText ? trAllText : trWide);
  }

  AnsiString FirstValue(const AnsiString& Sql) {
    TOdbcStatement S(FDbc, Sql);
    S.Execute();
    std::vector<TQlVariant> Row;
    return S.Fetch(Row) && !Row.empty() ? Row[0].AsString() : AnsiString();
  }

  AnsiString Info(SQLUSMALLINT Type) {
    char Buffer[512] = {};
    SQLSMALLINT Length = 0;
    if (!SQL_SUCCEEDED(Odbc().SQLGetInfo(FDbc, Type, Buffer, sizeof Buffer, &Length))) return {};
    return AnsiString(Buffer, static_cast<size_t>(std::min<SQLSMALLINT>(Length, sizeof Buffer - 1)));
  }

  AnsiString CurrentCatalog() {
    char Buffer[512] = {};
    SQLINTEGER Length = 0;
    if (!SQL_SUCCEEDED(Odbc().SQLGetConnectAttr(FDbc, SQL_ATTR_CURRENT_CATALOG, Buffer, sizeof Buffer, &Length)))
      return {};
    return AnsiString(Buffer, static_cast<size_t>(std::max<SQLINTEGER>(0, std::min<SQLINTEGER>(Length, 511))));
  }

  void EndTransaction(SQLSMALLINT Kind) {
    const SQLRETURN Rc = Odbc().SQLEndTran(SQL_HANDLE_DBC, FDbc, Kind);
    Odbc().SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    Check(Rc, SQL_HANDLE_DBC, FDbc);
  }

  AnsiString FAccessFile;  // the Access file that mdbtools' driver reads, else empty
  SQLHENV FEnv = SQL_NULL_HENV;
  SQLHDBC FDbc = SQL_NULL_HDBC;
  bool FConnected = false;
  char FQuote = '"';
  TTextRead FTextRead = trWide;
};

}  // namespace

std::unique_ptr<TQlSqlEngine> OpenOdbcEngine(const AnsiString& ConnectionString, const AnsiString& AccessFile) {
  auto Engine = std::make_unique<TOdbcEngine>(ConnectionString, AccessFile);
  Engine->InitQuote();
  Engine->InitTextRead();
  return Engine;
}

AnsiString OdbcDataSourceDriver(const AnsiString& DataSourceName) {
  SQLHENV Env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(Odbc().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env))) return {};
  Odbc().SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  AnsiString Driver;
  SQLCHAR Name[256], Description[256];
  SQLSMALLINT NameLength = 0, DescriptionLength = 0;
  SQLUSMALLINT Direction = SQL_FETCH_FIRST;
  const TODBCUserFileGuard Guard;
  while (Odbc().SQLDataSources(Env, Direction, Name, sizeof Name, &NameLength, Description, sizeof Description,
                               &DescriptionLength) == SQL_SUCCESS) {
    Direction = SQL_FETCH_NEXT;
    if (strcasecmp(reinterpret_cast<const char*>(Name), DataSourceName.c_str()) == 0) {
      Driver = reinterpret_cast<const char*>(Description);
      break;
    }
  }
  Odbc().SQLFreeHandle(SQL_HANDLE_ENV, Env);
  return Driver;
}

bool OdbcDriverInstalled(const AnsiString& Driver) {
  SQLHENV Env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(Odbc().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env))) return false;
  Odbc().SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  bool Found = false;
  SQLCHAR Name[256], Attributes[1024];
  SQLSMALLINT NameLength = 0, AttributesLength = 0;
  SQLUSMALLINT Direction = SQL_FETCH_FIRST;
  while (!Found && Odbc().SQLDrivers(Env, Direction, Name, sizeof Name, &NameLength, Attributes, sizeof Attributes,
                                     &AttributesLength) == SQL_SUCCESS) {
    Direction = SQL_FETCH_NEXT;
    Found = strcasecmp(reinterpret_cast<const char*>(Name), Driver.c_str()) == 0;
  }
  Odbc().SQLFreeHandle(SQL_HANDLE_ENV, Env);
  return Found;
}

}  // namespace ql
