// The Firebird engine, for the Interbase back-end: Firebird's client library (its classic C
// interface) with prepared statements, so values are always bound and never pasted into
// statement text. One read-committed transaction stays open per connection; outside an explicit
// transaction each changing statement is committed at once, keeping the transaction's context.
#include "tm/database/sql_engine.h"

#ifdef QL_HAVE_FIREBIRD
#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/client_library.h"

namespace ql {

namespace {

// X is applied to each name, so this list decides what can be called through Firebird(): a further
// client function has to be added here before code below can use it.
#define QL_FIREBIRD_FUNCTIONS(X) X(fb_interpret) X(isc_attach_database) X(isc_cancel_blob) X(isc_close_blob) \
  X(isc_commit_retaining) X(isc_commit_transaction) X(isc_create_blob2) X(isc_detach_database) \
  X(isc_dsql_allocate_statement) X(isc_dsql_describe) X(isc_dsql_describe_bind) X(isc_dsql_execute) \
  X(isc_dsql_fetch) X(isc_dsql_free_statement) X(isc_dsql_prepare) X(isc_dsql_sql_info) X(isc_get_segment) \
  X(isc_open_blob2) X(isc_put_segment) X(isc_rollback_retaining) X(isc_start_transaction) X(isc_vax_integer)

QL_CLIENT_TABLE(TFirebirdCalls, QL_FIREBIRD_FUNCTIONS)

// The client library, loaded at the first connect.
const TFirebirdCalls& Firebird() {
  // The callback turns the loader's error text into a QlDBException, so a library that won't load
  // reaches the caller as the same exception type as a failed statement.
  return RequireClientLibrary<TFirebirdCalls>(
      "libfbclient.so.2", [](const std::string& Error) { return QlDBException(Utf8ToWide(Error)); });
}

// Days between the client's day 0 (1858-11-17) and ours (1899-12-30).
constexpr int DayOffset = 15018;
// The client counts time of day in units of 1/10000 second, which makes 864,000,000 a day; a
// quarter of a day is 216,000,000.
constexpr double TimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;
// Under SQL dialect 3 double quotes enclose identifiers, which QuoteName relies on, and DATE has
// no time part. Prepare, describe, execute and fetch must all be given the same dialect.
constexpr short Dialect = 3;
// The id of the character set OCTETS: CHAR and VARCHAR columns in it hold raw bytes, so they are
// neither converted nor trimmed.
constexpr short OctetsCharset = 1;

// Joins the messages of a status vector, one per line. fb_interpret moves Vector on to the next
// message at each call and returns 0 after the last; Status itself stays where it was.
AnsiString StatusText(const ISC_STATUS* Status) {
  AnsiString Text;
  char Buffer[512];
  const ISC_STATUS* Vector = Status;
  while (Firebird().fb_interpret(Buffer, sizeof Buffer, &Vector) > 0) {
    if (!Text.empty()) Text += "\n";
    Text += Buffer;
  }
  // A vector without a message still gives a text, so an exception made from it isn't blank.
  return Text.empty() ? AnsiString("Firebird error") : Text;
}

// Throws when the vector begins with an error (1, then a code other than 0); one that carries only
// warnings passes. Callers write Check((call, Status)): the inner parentheses make a comma
// expression, so the call runs first and fills the Status then handed over.
void Check(const ISC_STATUS* Status) {
  if (Status[0] == 1 && Status[1] != 0) throw QlDBException(Utf8ToWide(StatusText(Status)));
}

// Maps a described type to the field type shown to callers. The lowest bit of Type only says that
// nulls are possible, so it is masked off. A negative Scale means an integer holding decimals:
// NUMERIC(9,2) is a SQL_LONG of scale -2 and becomes ftFloat, as ValueOf returns a double for it.
TFieldType FieldTypeOf(short Type, short SubType, short Scale, short Charset) {
  switch (Type & ~1) {
    case SQL_SHORT: return Scale < 0 ? ftFloat : ftSmallint;
    case SQL_LONG: return Scale < 0 ? ftFloat : ftInteger;
    case SQL_INT64: return Scale < 0 ? ftFloat : ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ftFloat;
    case SQL_TYPE_DATE: return ftDate;
    case SQL_TYPE_TIME: return ftTime;
    case SQL_TIMESTAMP: return ftDateTime;
    case SQL_BOOLEAN: return ftSmallint;
    case SQL_BLOB: return SubType == 1 ? ftMemo : ftBlob;
    case SQL_TEXT:
    case SQL_VARYING: return Charset == OctetsCharset ? ftVarBytes : ftString;
    default: return ftUnknown;
  }
}

class TFirebirdEngine;

// An XSQLDA with room for Count variables.
class TSqlda {
 public:
  explicit TSqlda(short Count) { Resize(Count); }
  // Wipes the whole descriptor, so what was described before is lost and must be described again.
  // sqln tells the client how many variables fit; the client answers in sqld with how many there
  // are. Room for at least one is kept because the structure itself contains the first.
  void Resize(short Count) {
    FBuffer.assign(XSQLDA_LENGTH(std::max<short>(Count, 1)), 0);
    Get()->version = SQLDA_VERSION1;
    Get()->sqln = std::max<short>(Count, 1);
  }
  XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(FBuffer.data()); }

 private:
  std::vector<char> FBuffer;
};

// One prepared statement with its parameters and, for a select, its cursor. It is used in the
// order Bind, Execute, Fetch until false, and may then be executed again. It holds pointers to the
// engine's handles and commit flag, so it must be destroyed before the engine.
class TFirebirdStatement : public TQlSqlStatement {
 public:
  TFirebirdStatement(isc_db_handle* Db, isc_tr_handle* Trans, bool* AutoCommit, const AnsiString& Sql)
      : FDb(Db), FTrans(Trans), FAutoCommit(AutoCommit), FIn(1), FOut(1) {
    ISC_STATUS_ARRAY Status;
    Check((Firebird().isc_dsql_allocate_statement(Status, FDb, &FStmt), Status));
    // The output is described along with the prepare, into a descriptor that has room for one
    // column so far.
    if (Firebird().isc_dsql_prepare(Status, FTrans, &FStmt, 0, Sql.c_str(), Dialect, FOut.Get())) {
      // The message is taken before the handle is dropped, because a status vector only points at
      // its texts, and another client call may replace them.
      const AnsiString Message = StatusText(Status);
      Drop();
      throw QlDBException(Utf8ToWide(Message));
    }
    // With five columns sqld is 5 while sqln is 1, so only a bigger descriptor and a second
    // describe give all five. The parameters below go the same way.
    if (FOut.Get()->sqld > FOut.Get()->sqln) {
      FOut.Resize(FOut.Get()->sqld);
      Check((Firebird().isc_dsql_describe(Status, &FStmt, Dialect, FOut.Get()), Status));
    }
    Check((Firebird().isc_dsql_describe_bind(Status, &FStmt, Dialect, FIn.Get()), Status));
    if (FIn.Get()->sqld > FIn.Get()->sqln) {
      FIn.Resize(FIn.Get()->sqld);
      Check((Firebird().isc_dsql_describe_bind(Status, &FStmt, Dialect, FIn.Get()), Status));
    }
    FParams.resize(static_cast<size_t>(FIn.Get()->sqld));
    FParamTypes.resize(FParams.size());
    // Keeps the parameters as the server described them, since Execute overwrites type, scale and
    // length to suit the bound values.
    for (short I = 0; I < FIn.Get()->sqld; ++I) FParamTypes[static_cast<size_t>(I)] = FIn.Get()->sqlvar[I];
    // These two kinds open a cursor and give rows; Execute treats the rest as changes to count and
    // commit.
    FSelect = StatementType() == isc_info_sql_stmt_select || StatementType() == isc_info_sql_stmt_select_for_upd;
    XSQLDA* Out = FOut.Get();
    // Both vectors get their final size before the loop stores addresses into them; resizing
    // either later would leave sqldata or sqlind pointing at freed memory.
    FBuffers.resize(static_cast<size_t>(Out->sqld));
    FNulls.assign(static_cast<size_t>(Out->sqld), 0);
    for (short I = 0; I < Out->sqld; ++I) {
      XSQLVAR& V = Out->sqlvar[I];
      TQlColumnInfo Info;
      Info.Name = AnsiString(V.aliasname, static_cast<size_t>(std::clamp<short>(V.aliasname_length, 0, 63)));
      const short Charset = static_cast<short>(V.sqlsubtype & 0xFF);
      Info.DataType = FieldTypeOf(V.sqltype, V.sqlsubtype, V.sqlscale, Charset);
      FColumns.push_back(Info);
      // A VARYING value arrives with a 2-byte length before its text, which sqllen leaves out: a
      // sqllen of 40 needs 42 bytes.
      const size_t Room = (V.sqltype & ~1) == SQL_VARYING ? static_cast<size_t>(V.sqllen) + 2 : static_cast<size_t>(V.sqllen);
      FBuffers[static_cast<size_t>(I)].assign(std::max<size_t>(Room, 8), 0);
      V.sqldata = FBuffers[static_cast<size_t>(I)].data();
      V.sqlind = &FNulls[static_cast<size_t>(I)];
    }
  }
  ~TFirebirdStatement() override { Drop(); }

  int ParamCount() const override { return static_cast<int>(FParams.size()); }

  // Index counts from 0, and one out of range is ignored. The values are kept after Execute, so a
  // second run needs only the changed ones bound; a parameter that was not bound keeps a default
  // TQlVariant.
  void Bind(int Index, const TQlVariant& Value) override {
    if (Index < 0 || static_cast<size_t>(Index) >= FParams.size()) return;
    FParams[static_cast<size_t>(Index)] = Value;
  }

  void Execute() override {
    ISC_STATUS_ARRAY Status;
    // A cursor left open by the previous run must be closed before the statement can be executed
    // again.
    CloseCursor();
    XSQLDA* In = FIn.Get();
    // Data and Nulls own the memory that sqldata and sqlind point at. They are sized once, so the
    // addresses hold until isc_dsql_execute has returned.
    std::vector<std::string> Data(FParams.size());
    std::vector<short> Nulls(FParams.size(), 0);
    for (size_t I = 0; I < FParams.size(); ++I) {
      XSQLVAR& V = In->sqlvar[I];
      // Starts from the server's description again, as the previous run may have left another type
      // here, say SQL_INT64 on a text column.
      V = FParamTypes[I];
      const TQlVariant& P = FParams[I];
      V.sqlind = &Nulls[I];
      const short Described = static_cast<short>(V.sqltype & ~1);
      if (P.IsNull()) {
        Nulls[I] = -1;
        // The low bit tells the client to look at sqlind; without it the -1 would be disregarded
        // and the zero bytes taken for a value.
        V.sqltype = static_cast<short>(Described | 1);
        Data[I].assign(std::max<size_t>(static_cast<size_t>(V.sqllen) + 2, 8), '\0');
      } else if (Described == SQL_BLOB) {
        // Tested before the value's own type, so whatever is bound to a blob parameter is stored
        // as text or bytes. The parameter itself carries just the 8-byte id of the blob written
        // here.
        Data[I] = WriteBlob(P.IsWide() ? WideToUtf8(P.AsWide()) : P.AsString());
        V.sqltype = SQL_BLOB | 1;
        V.sqllen = sizeof(ISC_QUAD);
      } else if (P.IsInteger()) {
        const int64_t Number = P.AsInteger();
        Data[I].assign(reinterpret_cast<const char*>(&Number), sizeof Number);
        V.sqltype = SQL_INT64 | 1;
        // The number goes as it is and the server converts it to the column's type. With the
        // column's scale of -2 left in place, a bound 5 would be read as 0.05.
        V.sqlscale = 0;
        V.sqllen = sizeof Number;
      } else if (P.IsFloat()) {
        const double Number = P.AsFloat();
        Data[I].assign(reinterpret_cast<const char*>(&Number), sizeof Number);
        V.sqltype = SQL_DOUBLE | 1;
        V.sqlscale = 0;
        V.sqllen = sizeof Number;
      } else if (P.IsDateTime()) {
        const double Value = std::get<TQlDateTime>(P.Value()).Value;
        double Day = 0;
        const double Fraction = std::modf(Value, &Day);
        ISC_TIMESTAMP Stamp;
        // Whole days and the fraction are sent apart: 1.5 (1899-12-31 12:00) becomes date 1 +
        // 15018 = 15019 and time 432,000,000.
        Stamp.timestamp_date = static_cast<ISC_DATE>(static_cast<int>(Day) + DayOffset);
        Stamp.timestamp_time = static_cast<ISC_TIME>(std::llround(std::fabs(Fraction) * TimeUnitsPerDay));
        Data[I].assign(reinterpret_cast<const char*>(&Stamp), sizeof Stamp);
        V.sqltype = SQL_TIMESTAMP | 1;
        V.sqllen = sizeof Stamp;
      } else {
        Data[I] = P.IsWide() ? WideToUtf8(P.AsWide()) : P.AsString();
        // sqllen is a signed short, so 32767 is the largest length it can tell. The limit counts
        // UTF-8 bytes, not characters.
        if (Data[I].size() > 32767) throw QlDBException(u"Text parameter too long");
        V.sqltype = SQL_TEXT | 1;
        V.sqllen = static_cast<short>(Data[I].size());
        // Bytes go unconverted; text is in the connection's character set.
        V.sqlsubtype = P.IsBytes() ? OctetsCharset : static_cast<short>(V.sqlsubtype & 0xFF);
        // sqllen has been set to 0 already, so this byte only gives sqldata something to point at
        // and an empty text stays empty.
        if (Data[I].empty()) Data[I].assign(1, '\0');
      }
      V.sqldata = Data[I].data();
    }
    if (Firebird().isc_dsql_execute(Status, FTrans, &FStmt, Dialect, FParams.empty() ? nullptr : In)) {
      const AnsiString Message = StatusText(Status);
      // Outside an explicit transaction the failed statement's leftovers, such as blobs written
      // for its parameters, are undone at once. Inside one, the caller decides between Commit and
      // Rollback.
      if (*FAutoCommit) Firebird().isc_rollback_retaining(Status, FTrans);
      throw QlDBException(Utf8ToWide(Message));
    }
    // A select returns before the commit below; its cursor stays open for Fetch, and the rows
    // affected count as 0.
    if (FSelect) {
      FCursorOpen = true;
      FAffected = 0;
      return;
    }
    FAffected = RecordsChanged();
    if (*FAutoCommit) Check((Firebird().isc_commit_retaining(Status, FTrans), Status));
  }

  const std::vector<TQlColumnInfo>& Columns() const override { return FColumns; }

  // Gives the next row, resizing Row to the column count. The client writes each row into the same
  // FBuffers, so ValueOf has to turn it into variants before the next call.
  bool Fetch(std::vector<TQlVariant>& Row) override {
    if (!FCursorOpen) return false;
    ISC_STATUS_ARRAY Status;
    const ISC_STATUS Rc = Firebird().isc_dsql_fetch(Status, &FStmt, Dialect, FOut.Get());
    // 100 is the client's code for no more rows, not an error. Closing the cursor here makes
    // further calls return false until the next Execute.
    if (Rc == 100) {
      CloseCursor();
      return false;
    }
    Check(Status);
    XSQLDA* Out = FOut.Get();
    Row.resize(static_cast<size_t>(Out->sqld));
    for (short I = 0; I < Out->sqld; ++I) Row[static_cast<size_t>(I)] = ValueOf(Out->sqlvar[I]);
    return true;
  }

  int64_t RowsAffected() const override { return FAffected; }

 private:
  // Frees the statement along with any cursor on it. Clearing the handle makes a second call do
  // nothing; errors are not raised, as the destructor calls this.
  void Drop() {
    if (!FStmt) return;
    ISC_STATUS_ARRAY Status;
    Firebird().isc_dsql_free_statement(Status, &FStmt, DSQL_drop);
    FStmt = 0;
  }

  // DSQL_close ends just the cursor and keeps the statement prepared, whereas DSQL_drop in Drop
  // frees it all.
  void CloseCursor() {
    if (!FCursorOpen) return;
    ISC_STATUS_ARRAY Status;
    Firebird().isc_dsql_free_statement(Status, &FStmt, DSQL_close);
    FCursorOpen = false;
  }

  // The reply is the item's code, a 2-byte length and the number, low byte first, which
  // isc_vax_integer reads on any machine. A reply that begins with another item gives 0, which is
  // no select.
  int StatementType() {
    ISC_STATUS_ARRAY Status;
    const char Items[] = {isc_info_sql_stmt_type};
    char Buffer[16] = {};
    Check((Firebird().isc_dsql_sql_info(Status, &FStmt, sizeof Items, Items, sizeof Buffer, Buffer), Status));
    if (Buffer[0] != isc_info_sql_stmt_type) return 0;
    const short Length = static_cast<short>(Firebird().isc_vax_integer(Buffer + 1, 2));
    return static_cast<int>(Firebird().isc_vax_integer(Buffer + 3, std::clamp<short>(Length, 0, 4)));
  }

  // Sums the inserted, updated and deleted rows of the last execution. When the server can't tell,
  // the result is 0 and not an exception, since the statement itself has succeeded.
  int64_t RecordsChanged() {
    ISC_STATUS_ARRAY Status;
    const char Items[] = {isc_info_sql_records};
    char Buffer[64] = {};
    if (Firebird().isc_dsql_sql_info(Status, &FStmt, sizeof Items, Items, sizeof Buffer, Buffer) ||
        Buffer[0] != isc_info_sql_records)
      return 0;
    int64_t Count = 0;
    // Counts of each kind, each an item, a 2-byte length and the number.
    for (size_t At = 3; At + 3 <= sizeof Buffer && Buffer[At] != isc_info_end;) {
      const char Item = Buffer[At];
      const short Length = static_cast<short>(Firebird().isc_vax_integer(Buffer + At + 1, 2));
      // A length that would lead past the buffer ends the count with what has been added so far.
      if (Length < 0 || At + 3 + static_cast<size_t>(Length) > sizeof Buffer) break;
      const int64_t Value = Firebird().isc_vax_integer(Buffer + At + 3, Length);
      // The reply also counts rows selected, which an UPDATE reads to find its rows; adding those
      // would count them twice.
      if (Item == isc_info_req_insert_count || Item == isc_info_req_update_count || Item == isc_info_req_delete_count)
        Count += Value;
      // With 4-byte numbers an item takes 3 + 4 = 7 bytes, so items start at 3, 10, 17 and so on
      // until isc_info_end.
      At += 3 + static_cast<size_t>(Length);
    }
    return Count;
  }

  // Stores Bytes as a new blob in the current transaction and returns the raw bytes of its id,
  // ready to be used as parameter data.
  std::string WriteBlob(const std::string& Bytes) {
    ISC_STATUS_ARRAY Status;
    isc_blob_handle Blob = 0;
    ISC_QUAD Id{};
    Check((Firebird().isc_create_blob2(Status, FDb, FTrans, &Blob, &Id, 0, nullptr), Status));
    // A segment's length is 16 bits wide, so long values go in pieces: 70000 bytes as 32767, 32767
    // and 4466. Empty input writes no segment and gives an empty blob, which is not the same as
    // null.
    for (size_t At = 0; At < Bytes.size(); At += 32767) {
      const auto Length = static_cast<unsigned short>(std::min<size_t>(Bytes.size() - At, 32767));
      if (Firebird().isc_put_segment(Status, &Blob, Length, Bytes.data() + At)) {
        const AnsiString Message = StatusText(Status);
        // Cancelling discards the half-written blob and releases its handle.
        Firebird().isc_cancel_blob(Status, &Blob);
        throw QlDBException(Utf8ToWide(Message));
      }
    }
    Check((Firebird().isc_close_blob(Status, &Blob), Status));
    return std::string(reinterpret_cast<const char*>(&Id), sizeof Id);
  }

  std::string ReadBlob(ISC_QUAD Id) {
    ISC_STATUS_ARRAY Status;
    isc_blob_handle Blob = 0;
    Check((Firebird().isc_open_blob2(Status, FDb, FTrans, &Blob, &Id, 0, nullptr), Status));
    std::string Bytes;
    char Segment[8192];
    for (;;) {
      unsigned short Length = 0;
      const ISC_STATUS Rc = Firebird().isc_get_segment(Status, &Blob, &Length, sizeof Segment, Segment);
      // isc_segment means that the segment is longer than the buffer and its rest comes with the
      // next call, so the loop goes on. Any other code ends it, the normal end of the blob as well
      // as an error.
      if (Rc != 0 && Rc != isc_segment) break;
      Bytes.append(Segment, Length);
    }
    const bool Ended = Status[1] == isc_segstr_eof;
    // The close gets a status of its own, so that an error from reading is still in Status when it
    // is checked below.
    ISC_STATUS_ARRAY CloseStatus;
    Firebird().isc_close_blob(CloseStatus, &Blob);
    if (!Ended) Check(Status);
    return Bytes;
  }

  // Turns one column of the fetched row into a variant that owns its data. Null and types not
  // handled here give an empty variant.
  TQlVariant ValueOf(const XSQLVAR& V) {
    if ((V.sqltype & 1) && V.sqlind && *V.sqlind < 0) return {};
    const char* P = V.sqldata;
    // Puts the decimal point back: a raw 12345 with scale -2 becomes 123.45. Without decimals the
    // value stays an integer.
    auto Scaled = [&](int64_t Raw) -> TQlVariant {
      if (V.sqlscale >= 0) return TQlVariant(Raw);
      return TQlVariant(static_cast<double>(Raw) / std::pow(10.0, -V.sqlscale));
    };
    const short Charset = static_cast<short>(V.sqlsubtype & 0xFF);
    switch (V.sqltype & ~1) {
      case SQL_SHORT: {
        int16_t X;
        // The buffers are plain bytes, so numbers are copied out by memcpy instead of being read
        // through a cast pointer.
        std::memcpy(&X, P, sizeof X);
        return Scaled(X);
      }
      case SQL_LONG: {
        int32_t X;
        std::memcpy(&X, P, sizeof X);
        return Scaled(X);
      }
      case SQL_INT64: {
        int64_t X;
        std::memcpy(&X, P, sizeof X);
        return Scaled(X);
      }
      case SQL_BOOLEAN: return TQlVariant(static_cast<int64_t>(*P != 0));
      case SQL_FLOAT: {
        float X;
        std::memcpy(&X, P, sizeof X);
        return TQlVariant(static_cast<double>(X));
      }
      case SQL_DOUBLE:
      case SQL_D_FLOAT: {
        double X;
        std::memcpy(&X, P, sizeof X);
        return TQlVariant(X);
      }
      case SQL_TIMESTAMP: {
        ISC_TIMESTAMP X;
        std::memcpy(&X, P, sizeof X);
        // The reverse of what Execute does: date 15019 and time 432,000,000 give 1 + 0.5 = 1.5.
        return TQlVariant(TQlDateTime{static_cast<double>(X.timestamp_date - DayOffset) + X.timestamp_time / TimeUnitsPerDay});
      }
      case SQL_TYPE_DATE: {
        ISC_DATE X;
        std::memcpy(&X, P, sizeof X);
        return TQlVariant(TQlDateTime{static_cast<double>(X - DayOffset)});
      }
      case SQL_TYPE_TIME: {
        ISC_TIME X;
        std::memcpy(&X, P, sizeof X);
        return TQlVariant(TQlDateTime{X / TimeUnitsPerDay});
      }
      case SQL_TEXT: {
        std::string Text(P, static_cast<size_t>(std::max<short>(V.sqllen, 0)));
        // Bytes are returned before the trimming below, because a trailing 0x20 in them is data.
        if (Charset == OctetsCharset) return TQlVariant(TQlBytes{std::move(Text)});
        // Fixed-length text comes padded with blanks.
        while (!Text.empty() && Text.back() == ' ') Text.pop_back();
        return TQlVariant(AnsiString(std::move(Text)));
      }
      case SQL_VARYING: {
        uint16_t Length;
        std::memcpy(&Length, P, sizeof Length);
        // The text starts after its 2-byte length, which is held to the described size so that the
        // read stays inside the buffer.
        std::string Text(P + 2, std::min<size_t>(Length, static_cast<size_t>(std::max<short>(V.sqllen, 0))));
        if (Charset == OctetsCharset) return TQlVariant(TQlBytes{std::move(Text)});
        return TQlVariant(AnsiString(std::move(Text)));
      }
      case SQL_BLOB: {
        ISC_QUAD Id;
        std::memcpy(&Id, P, sizeof Id);
        std::string Bytes = ReadBlob(Id);
        // Subtype 1 is text; other blobs are given as bytes, in line with ftMemo and ftBlob in
        // FieldTypeOf.
        if (V.sqlsubtype == 1) return TQlVariant(AnsiString(std::move(Bytes)));
        return TQlVariant(TQlBytes{std::move(Bytes)});
      }
      default: return {};
    }
  }

  isc_db_handle* FDb;
  isc_tr_handle* FTrans;
  // The engine's own flag, not a copy, so a statement prepared before StartTransaction stops
  // committing by itself once that has been called.
  bool* FAutoCommit;
  isc_stmt_handle FStmt = 0;
  TSqlda FIn, FOut;
  std::vector<TQlVariant> FParams;
  // The descriptions as the server gave them, from which each Execute starts.
  std::vector<XSQLVAR> FParamTypes;
  std::vector<TQlColumnInfo> FColumns;
  // One buffer per column, which the output descriptor points into; FNulls holds the matching null
  // indicators, negative for null.
  std::vector<std::vector<char>> FBuffers;
  std::vector<short> FNulls;
  bool FSelect = false;
  bool FCursorOpen = false;
  int64_t FAffected = 0;
};

// Appends an item of the connection parameters: its code, one byte of length, then the text. The
// single length byte is why 255 is the limit.
void AddDpbText(std::string& Dpb, char Item, const AnsiString& Text) {
  if (Text.size() > 255) throw QlDBException(u"Connection parameter too long");
  Dpb += Item;
  Dpb += static_cast<char>(Text.size());
  Dpb += Text;
}

// One attachment with one transaction that is kept open for as long as the engine lives.
// Statements share both handles, and FAutoCommit tells them whether to commit after each change.
class TFirebirdEngine : public TQlSqlEngine {
 public:
  explicit TFirebirdEngine(const TQlFirebirdLogin& Login) : FDatabase(Login.Database) {
    std::string Dpb(1, static_cast<char>(isc_dpb_version1));
    AddDpbText(Dpb, isc_dpb_user_name, Login.User);
    AddDpbText(Dpb, isc_dpb_password, Login.Password);
    // Makes the client exchange text in UTF-8, the form in which Execute sends wide strings.
    AddDpbText(Dpb, isc_dpb_lc_ctype, "UTF8");
    Dpb += static_cast<char>(isc_dpb_connect_timeout);
    Dpb += static_cast<char>(4);
    const int32_t Timeout = Login.TimeoutSeconds;
    // The number goes low byte first on any machine: 300 seconds is 2C 01 00 00.
    for (int I = 0; I < 4; ++I) Dpb += static_cast<char>((Timeout >> (8 * I)) & 0xFF);
    ISC_STATUS_ARRAY Status;
    if (Firebird().isc_attach_database(Status, 0, Login.Database.c_str(), &FDb, static_cast<short>(Dpb.size()),
                                       Dpb.data()))
      throw QlDBException(Utf8ToWide(StatusText(Status)));
    try {
      StartOwnTransaction();
    } catch (...) {
      // The destructor doesn't run for an object whose constructor throws, so the attachment has
      // to be closed here.
      Firebird().isc_detach_database(Status, &FDb);
      throw;
    }
  }
  ~TFirebirdEngine() override {
    ISC_STATUS_ARRAY Status;
    // The transaction ends first, since the server refuses to detach while one is active. Changes
    // still pending are committed, including those of an explicit transaction that nobody ended.
    if (FTrans) Firebird().isc_commit_transaction(Status, &FTrans);
    if (FDb) Firebird().isc_detach_database(Status, &FDb);
  }

  std::unique_ptr<TQlSqlStatement> Prepare(const AnsiString& Sql) override {
    return std::make_unique<TFirebirdStatement>(&FDb, &FTrans, &FAutoCommit, Sql);
  }

  std::vector<AnsiString> TableNames() override {
    return Column0("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                   "AND RDB$VIEW_BLR IS NULL ORDER BY 1",
                   {});
  }

  std::vector<TQlColumnInfo> TableColumns(const AnsiString& Table) override {
    std::vector<TQlColumnInfo> Columns;
    TFirebirdStatement S(&FDb, &FTrans, &FAutoCommit,
                         "SELECT TRIM(R.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, "
                         "F.RDB$CHARACTER_SET_ID, F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
                         "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = ? ORDER BY "
                         "R.RDB$FIELD_POSITION");
    // The name is compared as the catalogue stores it, which for names created without quotes is
    // in upper case.
    S.Bind(0, TQlVariant(Table));
    S.Execute();
    std::vector<TQlVariant> Row;
    while (S.Fetch(Row)) {
      TQlColumnInfo Info;
      Info.Name = Row[0].AsString();
      // Catalogue type codes to the types the statements describe.
      const int64_t Code = Row[1].AsInteger();
      // A code not listed becomes 0, which FieldTypeOf answers with ftUnknown. Code 8 with scale
      // -2, for example, becomes SQL_LONG and then ftFloat, as in a statement's own columns.
      const short Type = Code == 7 ? SQL_SHORT : Code == 8 ? SQL_LONG : Code == 16 ? SQL_INT64 : Code == 10 ? SQL_FLOAT
                         : Code == 27 ? SQL_DOUBLE : Code == 12 ? SQL_TYPE_DATE : Code == 13 ? SQL_TYPE_TIME
                         : Code == 35 ? SQL_TIMESTAMP : Code == 14 ? SQL_TEXT : Code == 37 ? SQL_VARYING
                         : Code == 261 ? SQL_BLOB : Code == 23 ? SQL_BOOLEAN : 0;
      Info.DataType = FieldTypeOf(Type, static_cast<short>(Row[2].AsInteger()), static_cast<short>(Row[3].AsInteger()),
                                  static_cast<short>(Row[4].AsInteger()));
      // The size is the declared length in characters, not the bytes it may take in UTF-8.
      if (Info.DataType == ftString || Info.DataType == ftVarBytes) Info.Size = static_cast<int>(Row[5].AsInteger());
      Columns.push_back(Info);
    }
    return Columns;
  }

  std::vector<AnsiString> KeyFields(const AnsiString& Table) override {
    std::vector<AnsiString> Primary = Column0(
        "SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$INDEX_SEGMENTS S ON "
        "S.RDB$INDEX_NAME = C.RDB$INDEX_NAME WHERE C.RDB$RELATION_NAME = ? AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
        "ORDER BY S.RDB$FIELD_POSITION",
        {TQlVariant(Table)});
    // Only a table without a primary key goes on to its unique indexes. Sorting by index name,
    // then position, keeps the fields of one index together and in key order for LastIndexFields.
    if (!Primary.empty()) return Primary;
    TFirebirdStatement S(&FDb, &FTrans, &FAutoCommit,
                         "SELECT TRIM(I.RDB$INDEX_NAME), TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I JOIN "
                         "RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME WHERE I.RDB$RELATION_NAME = ? "
                         "AND I.RDB$UNIQUE_FLAG = 1 ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
    S.Bind(0, TQlVariant(Table));
    S.Execute();
    // The last unique index wins.
    return LastIndexFields(S);
  }

  AnsiString QuoteName(const AnsiString& Name) const override { return QuoteIdentifier(Name, '"'); }
  AnsiString DBMSName() override { return "Firebird"; }
  AnsiString DatabaseName() override { return FDatabase; }

  void StartTransaction() override {
    ISC_STATUS_ARRAY Status;
    // Closes off earlier work first, so that a later Rollback undoes only what follows. If this
    // commit fails, the flag is untouched and statements go on committing one by one.
    Check((Firebird().isc_commit_retaining(Status, &FTrans), Status));
    FAutoCommit = false;
  }
  void Commit() override {
    ISC_STATUS_ARRAY Status;
    // Set before the commit is checked, so the engine is back to committing each statement even
    // when this throws; Rollback does the same.
    FAutoCommit = true;
    Check((Firebird().isc_commit_retaining(Status, &FTrans), Status));
  }
  void Rollback() override {
    ISC_STATUS_ARRAY Status;
    FAutoCommit = true;
    Check((Firebird().isc_rollback_retaining(Status, &FTrans), Status));
  }

 private:
  void StartOwnTransaction() {
    // Reads see the newest committed version of a row, even while another transaction is changing
    // it (rec_version). A write that meets such a row fails at once instead of waiting (nowait).
    static const char Tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    ISC_STATUS_ARRAY Status;
    Check((Firebird().isc_start_transaction(Status, &FTrans, 1, &FDb, static_cast<unsigned short>(sizeof Tpb), Tpb),
           Status));
  }

  // Runs a query and collects its first column as text. Params are bound in order to the question
  // marks in Sql.
  std::vector<AnsiString> Column0(const AnsiString& Sql, const std::vector<TQlVariant>& Params) {
    TFirebirdStatement S(&FDb, &FTrans, &FAutoCommit, Sql);
    for (size_t I = 0; I < Params.size(); ++I) S.Bind(static_cast<int>(I), Params[I]);
    S.Execute();
    std::vector<AnsiString> Result;
    std::vector<TQlVariant> Row;
    while (S.Fetch(Row)) Result.push_back(Row[0].AsString());
    return Result;
  }

  isc_db_handle FDb = 0;
  isc_tr_handle FTrans = 0;
  bool FAutoCommit = true;
  AnsiString FDatabase;
};

}  // namespace

// Connects before it returns, so a missing client library, a refused login or a transaction that
// can't start is thrown from here.
std::unique_ptr<TQlSqlEngine> OpenFirebirdEngine(const TQlFirebirdLogin& Login) {
  return std::make_unique<TFirebirdEngine>(Login);
}

}  // namespace ql

#else

#include "core/format.h"
#include "tm/database/database_strings.h"

namespace ql {

// Built without Firebird, the function still exists, so callers link unchanged and get an
// exception naming the back-end.
std::unique_ptr<TQlSqlEngine> OpenFirebirdEngine(const TQlFirebirdLogin&) {
  throw QlDBException(Format(res::SBackEndNotSupported, {u"Interbase"}));
}

}  // namespace ql

#endif
