// The SQLite engine: the embedded back-end under the local file databases.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "core/format.h"
#include "core/str_utils.h"
#include "tm/database/sql_engine.h"

namespace ql {

namespace {

[[noreturn]] void Fail(sqlite3* Db, const AnsiString& What) {
  AnsiString Message = Db ? sqlite3_errmsg(Db) : "out of memory";
  if (!What.empty()) Message += " (" + What + ")";
  throw QlDBException(Utf8ToWide(Message));
}

// A value as the library binds it.
int BindValue(sqlite3_stmt* S, int P, const TQlVariant& Value) {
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
      return sqlite3_bind_text(S, P, U.data(), static_cast<int>(U.size()), SQLITE_TRANSIENT);
    }
    int operator()(const TQlBytes& V) const {
      return sqlite3_bind_blob(S, P, V.Data.data(), static_cast<int>(V.Data.size()), SQLITE_TRANSIENT);
    }
    int operator()(TQlDateTime V) const {
      const AnsiString T = DateTimeToSqlText(V);
      return sqlite3_bind_text(S, P, T.data(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
    }
  } Binder{S, P};
  return std::visit(Binder, Value.Value());
}

// A value kept for a later bind, in the form the library takes: texts as UTF-8 (converted on
// the caller's thread, which has the time to spare).
TQlVariant KeptValue(const TQlVariant& Value) {
  if (const auto* Wide = std::get_if<WideString>(&Value.Value())) return TQlVariant(WideToUtf8(*Wide));
  if (const auto* Time = std::get_if<TQlDateTime>(&Value.Value())) return TQlVariant(DateTimeToSqlText(*Time));
  return Value;
}

// Spins, without a system call, until Done() or about Micros microseconds have passed.
template <class TDone>
bool SpinUntil(TDone Done, int Micros) {
  const auto Until = std::chrono::steady_clock::now() + std::chrono::microseconds(Micros);
  for (unsigned I = 1;; ++I) {
    if (Done()) return true;
    if (I % 64 == 0 && std::chrono::steady_clock::now() >= Until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }
}

class TSqliteStatement;
using TBoundValues = std::vector<std::pair<int, TQlVariant>>;

// The connection, shared by the engine and its statements, with the thread that runs deferred
// writes. The connection is opened without the library's own locks: at any time either the
// caller's thread or the writer uses it, never both. The caller hands a write over and goes on;
// before it uses the connection itself it waits until the writer has nothing left. Writes are
// numbered as they start on the caller's thread (handed ones when handed), so that a failure
// can be told apart from writes that came after it.
class TSqliteLink {
 public:
  explicit TSqliteLink(sqlite3* Db) : Db(Db) {}
  ~TSqliteLink() { StopWriter(); }

  sqlite3* const Db;

  // The caller's thread.
  bool Deferring() const { return FDefer && !FFailed.load(std::memory_order_acquire); }
  // Writes handed over before stay handed over.
  void SetDeferring(bool On) { FDefer = On; }
  // Writes started by the caller's thread, those handed over counted when handed.
  int64_t Writes = 0;
  // The number of the last deferred write that failed (its failure thrown), 0 while none has.
  int64_t FailedWrite = 0;
  bool OnWriter() const { return std::this_thread::get_id() == FWriterId; }
  bool InTransaction() {
    if (FPending.load(std::memory_order_acquire) != 0 && !FFailed.load(std::memory_order_acquire)) return FTxn;
    Settle();
    FTxn = sqlite3_get_autocommit(Db) == 0;
    return FTxn;
  }
  // Before the caller's thread uses the connection: waits for the writer; its failure is thrown.
  void Enter() {
    if (FPending.load(std::memory_order_acquire) != 0 || FFailed.load(std::memory_order_acquire)) Wait(true);
  }
  // Waits for the writer, leaving a failure to the next Enter.
  void Settle() {
    if (FPending.load(std::memory_order_acquire) != 0) Wait(false);
  }
  void Hand(TSqliteStatement& Statement, TBoundValues&& Values);
  void StopWriter();

 private:
  struct TRun {
    TSqliteStatement* Statement;
    TBoundValues Values;
    int64_t Number;
  };
  void Wait(bool Throw);
  void RunWriter();

  // How long either side spins before it sleeps, in microseconds: the next write of a pair, or
  // the end of its writes, mostly comes within tens of microseconds, and a thread put to sleep
  // may take a hundred or more to wake on a virtual machine (with 50, a sixteenth of the waits
  // slept, which cost an import several percent; with 200, one in five hundred).
  static constexpr int WriterSpin = 200;
  static constexpr int CallerSpin = 200;
  // Handed over and not yet taken by the writer, at most: the caller waits before it hands more,
  // so that a writer slower than the caller does not gather the values of a whole batch.
  static constexpr size_t MaxQueued = 4096;

  bool FDefer = false;  // the caller's thread only
  bool FTxn = false;    // the caller's thread only: whether a transaction was open when the writer last idled
  std::thread::id FWriterId;
  std::mutex FMutex;
  std::condition_variable FWork, FIdle;
  // Under FMutex.
  std::vector<TRun> FQueue;
  AnsiString FError;
  int64_t FFailedNumber = 0;
  bool FWriterSleeps = false, FCallerSleeps = false, FStop = false;
  // Handed over and not yet run (or dropped); changed under FMutex, read without it.
  std::atomic<size_t> FPending{0};
  // A deferred write failed, its message not yet thrown.
  std::atomic<bool> FFailed{false};
  std::thread FThread;
};

class TSqliteStatement : public TQlSqlStatement {
 public:
  TSqliteStatement(std::shared_ptr<TSqliteLink> Link, const AnsiString& Sql) : FLink(std::move(Link)), FDb(FLink->Db) {
    FLink->Enter();
    const char* Tail = nullptr;
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), static_cast<int>(Sql.size()), &FStmt, &Tail) != SQLITE_OK) Fail(FDb, {});
    if (!FStmt) return;  // an empty statement
    const int Count = sqlite3_column_count(FStmt);
    for (int I = 0; I < Count; ++I) {
      const char* Decl = sqlite3_column_decltype(FStmt, I);
      FColumns.push_back(ColumnFromDeclaration(sqlite3_column_name(FStmt, I), Decl ? Decl : ""));
    }
    FParamCount = sqlite3_bind_parameter_count(FStmt);
    FWriteOnly = Count == 0 && !sqlite3_stmt_readonly(FStmt);
  }
  ~TSqliteStatement() override {
    FLink->Settle();
    sqlite3_finalize(FStmt);
  }

  int ParamCount() const override { return FParamCount; }

  void Bind(int Index, const TQlVariant& Value) override {
    if (!FStmt) return;
    // Kept while writes are deferred (the writer may be running this very statement), and
    // after that until the statement runs.
    if (FLink->Deferring() || !FKept.empty()) {
      FKept.emplace_back(Index, KeptValue(Value));
      return;
    }
    FLink->Enter();
    if (FStepped) {
      sqlite3_reset(FStmt);
      FStepped = false;
    }
    if (BindValue(FStmt, Index + 1, Value) != SQLITE_OK) Fail(FDb, {});
  }

  void Execute() override {
    if (!FStmt) return;
    FHasRow = false;
    if (FWriteOnly && FLink->Deferring()) {
      FStepped = false;
      FLink->Hand(*this, std::move(FKept));
      FKept.clear();
      return;
    }
    FLink->Enter();
    sqlite3_reset(FStmt);
    if (!FKept.empty()) {
      TBoundValues Kept = std::move(FKept);
      FKept.clear();
      for (const auto& [Index, Value] : Kept)
        if (BindValue(FStmt, Index + 1, Value) != SQLITE_OK) Fail(FDb, {});
    }
    FStepped = true;
    Step();
    FChanges = sqlite3_changes64(FDb);
  }

  const std::vector<TQlColumnInfo>& Columns() const override { return FColumns; }

  bool Fetch(std::vector<TQlVariant>& Row) override {
    if (!FStmt || !FHasRow) return false;
    FLink->Enter();
    const int Count = static_cast<int>(FColumns.size());
    Row.resize(static_cast<size_t>(Count));
    for (int I = 0; I < Count; ++I) {
      // Into the row's own values: a text read again keeps its buffer.
      TQlVariant& V = Row[static_cast<size_t>(I)];
      switch (sqlite3_column_type(FStmt, I)) {
        case SQLITE_INTEGER: V.SetInteger(static_cast<int64_t>(sqlite3_column_int64(FStmt, I))); break;
        case SQLITE_FLOAT: V.SetFloat(sqlite3_column_double(FStmt, I)); break;
        case SQLITE_TEXT: {
          const auto* Text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, I));
          V.TextStorage().assign(Text, static_cast<size_t>(sqlite3_column_bytes(FStmt, I)));
          break;
        }
        case SQLITE_BLOB: {
          const auto* Data = static_cast<const char*>(sqlite3_column_blob(FStmt, I));
          const int Size = sqlite3_column_bytes(FStmt, I);
          std::string& Bytes = V.BytesStorage();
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

  int64_t RowsAffected() const override {
    FLink->Settle();
    return FChanges;
  }

  // On the writer's thread: the statement run with the values kept for it. False, with the
  // library's message, when it fails.
  bool RunDeferred(const TBoundValues& Values, AnsiString& Error) {
    sqlite3_reset(FStmt);
    for (const auto& [Index, Value] : Values)
      if (BindValue(FStmt, Index + 1, Value) != SQLITE_OK) {
        Error = sqlite3_errmsg(FDb);
        return false;
      }
    const int Rc = sqlite3_step(FStmt);
    if (Rc != SQLITE_DONE && Rc != SQLITE_ROW) {
      sqlite3_reset(FStmt);
      Error = sqlite3_errmsg(FDb);
      return false;
    }
    FChanges = sqlite3_changes64(FDb);
    sqlite3_reset(FStmt);
    return true;
  }

 private:
  void Step() {
    const int Rc = sqlite3_step(FStmt);
    if (Rc == SQLITE_ROW) FHasRow = true;
    else if (Rc == SQLITE_DONE) FHasRow = false;
    else {
      FHasRow = false;
      sqlite3_reset(FStmt);
      Fail(FDb, {});
    }
  }

  std::shared_ptr<TSqliteLink> FLink;
  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
  std::vector<TQlColumnInfo> FColumns;
  int FParamCount = 0;
  // Writes and returns no columns: may be deferred.
  bool FWriteOnly = false;
  bool FHasRow = false;
  bool FStepped = false;
  // Values bound while they could not be given to the library yet, in the order bound.
  TBoundValues FKept;
  // Set by whichever thread ran the statement.
  int64_t FChanges = 0;
};

void TSqliteLink::Hand(TSqliteStatement& Statement, TBoundValues&& Values) {
  std::unique_lock<std::mutex> Lock(FMutex);
  if (!FThread.joinable()) {
    FThread = std::thread(&TSqliteLink::RunWriter, this);
    FWriterId = FThread.get_id();
  }
  // While the writer has nothing, the connection is the caller's to ask; the writes handed over
  // change no transaction unless one fails, which the next question waits for.
  if (FPending.load(std::memory_order_relaxed) == 0) FTxn = sqlite3_get_autocommit(Db) == 0;
  FQueue.push_back({&Statement, std::move(Values), ++Writes});
  FPending.fetch_add(1, std::memory_order_release);
  if (FWriterSleeps) FWork.notify_one();
  if (FQueue.size() < MaxQueued) return;
  FCallerSleeps = true;
  FIdle.wait(Lock, [this] { return FQueue.size() < MaxQueued; });
  FCallerSleeps = false;
}

void TSqliteLink::Wait(bool Throw) {
  SpinUntil([this] { return FPending.load(std::memory_order_acquire) == 0; }, CallerSpin);
  std::unique_lock<std::mutex> Lock(FMutex);
  while (FPending.load(std::memory_order_acquire) != 0) {
    FCallerSleeps = true;
    FIdle.wait(Lock);
  }
  FCallerSleeps = false;
  if (!Throw || !FFailed.load(std::memory_order_acquire)) return;
  const AnsiString Message = std::move(FError);
  FError.clear();
  FFailed.store(false, std::memory_order_release);
  FailedWrite = FFailedNumber;
  // Nothing more is deferred until the caller asks again.
  FDefer = false;
  Lock.unlock();
  throw QlDBException(Utf8ToWide(Message));
}

void TSqliteLink::RunWriter() {
  std::vector<TRun> Runs;
  std::unique_lock<std::mutex> Lock(FMutex);
  for (;;) {
    if (FQueue.empty() && !FStop) {
      Lock.unlock();
      SpinUntil([this] { return FPending.load(std::memory_order_acquire) != 0; }, WriterSpin);
      Lock.lock();
      while (FQueue.empty() && !FStop) {
        FWriterSleeps = true;
        FWork.wait(Lock);
      }
      FWriterSleeps = false;
    }
    if (FQueue.empty() && FStop) return;
    Runs.swap(FQueue);
    // A caller waiting for room has it.
    if (FCallerSleeps) FIdle.notify_one();
    const bool Failed = FFailed.load(std::memory_order_acquire);
    Lock.unlock();
    // After a failure the rest is dropped, as the caller would not have run it.
    bool Ok = !Failed;
    AnsiString Error;
    int64_t FailedNumber = 0;
    for (TRun& Run : Runs)
      if (Ok && !(Ok = Run.Statement->RunDeferred(Run.Values, Error))) FailedNumber = Run.Number;
    const size_t Done = Runs.size();
    Runs.clear();
    Lock.lock();
    if (!Ok && !Failed) {
      FError = std::move(Error);
      FFailedNumber = FailedNumber;
      FFailed.store(true, std::memory_order_release);
      // Those handed over meanwhile go too.
      FPending.fetch_sub(FQueue.size(), std::memory_order_relaxed);
      FQueue.clear();
    }
    FPending.fetch_sub(Done, std::memory_order_release);
    if (FPending.load(std::memory_order_relaxed) == 0 && FCallerSleeps) FIdle.notify_one();
  }
}

void TSqliteLink::StopWriter() {
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    if (!FThread.joinable()) return;
    FStop = true;
  }
  FWork.notify_one();
  FThread.join();
}

class TSqliteEngine : public TQlSqlEngine {
 public:
  TSqliteEngine(const AnsiString& FileName, bool Create) : FFileName(FileName) {
    // One connection serves one thread at a time, so the library's lock around every call (each
    // column of each row) is not needed.
    const int Flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (Create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(FileName.c_str(), &FDb, Flags, nullptr) != SQLITE_OK) {
      const AnsiString Message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
      sqlite3_close(FDb);
      FDb = nullptr;
      throw QlDBException(Utf8ToWide(Message + " (" + FileName + ")"));
    }
    FLink = std::make_shared<TSqliteLink>(FDb);
    sqlite3_busy_timeout(FDb, 5000);
    // Every statement is seen as it starts, those run by text (sqlite3_exec) too.
    sqlite3_trace_v2(FDb, SQLITE_TRACE_STMT, &CountWrite, this);
  }
  ~TSqliteEngine() override {
    FDataVersion.reset();
    // Statements that outlive the engine share the link, not its writer.
    FLink->Settle();
    FLink->StopWriter();
    sqlite3_close_v2(FDb);
  }

  std::unique_ptr<TQlSqlStatement> Prepare(const AnsiString& Sql) override {
    return std::make_unique<TSqliteStatement>(FLink, Sql);
  }

  void ExecDirect(const AnsiString& Sql) override {
    FLink->Enter();
    char* Error = nullptr;
    if (sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
      const AnsiString Message = Error ? Error : "error";
      sqlite3_free(Error);
      throw QlDBException(Utf8ToWide(Message));
    }
  }

  std::vector<AnsiString> TableNames() override {
    return Column0("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                   "ORDER BY name");
  }

  std::vector<TQlColumnInfo> TableColumns(const AnsiString& Table) override {
    std::vector<TQlColumnInfo> Columns;
    TSqliteStatement S(FLink, "SELECT name, type FROM pragma_table_info(?)");
    S.Bind(0, TQlVariant(Table));
    S.Execute();
    std::vector<TQlVariant> Row;
    while (S.Fetch(Row)) Columns.push_back(ColumnFromDeclaration(Row[0].AsString(), Row[1].AsString()));
    return Columns;
  }

  std::vector<AnsiString> KeyFields(const AnsiString& Table) override {
    std::map<int64_t, AnsiString> Primary;
    {
      TSqliteStatement S(FLink, "SELECT name, pk FROM pragma_table_info(?) WHERE pk > 0");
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
      TSqliteStatement S(FLink, "SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 ORDER BY seq DESC");
      S.Bind(0, TQlVariant(Table));
      S.Execute();
      std::vector<TQlVariant> Row;
      while (S.Fetch(Row)) Index = Row[0].AsString();
    }
    if (Index.empty()) return Names;
    TSqliteStatement S(FLink, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
    S.Bind(0, TQlVariant(Index));
    S.Execute();
    std::vector<TQlVariant> Row;
    while (S.Fetch(Row)) Names.push_back(Row[0].AsString());
    return Names;
  }

  AnsiString QuoteName(const AnsiString& Name) const override { return QuoteIdentifier(Name, '"'); }
  sqlite3* Handle() {
    FLink->Enter();
    return FDb;
  }

  AnsiString DBMSName() override { return "SQLite"; }
  AnsiString DatabaseName() override { return FFileName; }
  // The write lock is taken at once (waiting for another writer as any statement does): a
  // transaction that read first and only then wrote could not go on once another writer
  // committed meanwhile, and would fail at once without waiting.
  void StartTransaction() override { ExecDirect("BEGIN IMMEDIATE"); }
  void Commit() override { ExecDirect("COMMIT"); }
  void Rollback() override { ExecDirect("ROLLBACK"); }
  // Counted on the caller's thread as each write starts, a deferred one when it is handed over.
  int64_t WriteCount() override { return FLink->Writes; }
  int64_t DataVersion() override {
    if (!FDataVersion) FDataVersion = std::make_unique<TSqliteStatement>(FLink, "PRAGMA data_version");
    FDataVersion->Execute();
    std::vector<TQlVariant> Row;
    if (!FDataVersion->Fetch(Row) || Row.empty()) return -1;
    // The file's count is the connection's own: with the connection's number above it, a
    // connection made again (perhaps at the same address) never gives a number of the old one's.
    return static_cast<int64_t>(Serial() << 32) + (Row[0].AsInteger() & 0xFFFFFFFF);
  }
  bool InTransaction() override { return FLink->InTransaction(); }
  void DeferWrites(bool On) override { FLink->SetDeferring(On); }
  int64_t FailedDeferredWrite() override { return FLink->FailedWrite; }
  void Drain() override { FLink->Enter(); }

 private:
  std::vector<AnsiString> Column0(const AnsiString& Sql) {
    std::vector<AnsiString> Result;
    TSqliteStatement S(FLink, Sql);
    S.Execute();
    std::vector<TQlVariant> Row;
    while (S.Fetch(Row)) Result.push_back(Row[0].AsString());
    return Result;
  }

  AnsiString FFileName;
  std::unique_ptr<TSqliteStatement> FDataVersion;
  static int CountWrite(unsigned, void* Engine, void* Statement, void*) {
    TSqliteLink& Link = *static_cast<TSqliteEngine*>(Engine)->FLink;
    // Deferred writes were counted when handed over.
    if (!sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(Statement)) && !Link.OnWriter()) ++Link.Writes;
    return 0;
  }
  sqlite3* FDb = nullptr;
  std::shared_ptr<TSqliteLink> FLink;
};

}  // namespace

void TQlSqlEngine::ExecDirect(const AnsiString& Sql) {
  auto Statement = Prepare(Sql);
  Statement->Execute();
}

std::unique_ptr<TQlSqlEngine> OpenSqliteEngine(const AnsiString& FileName, bool Create) {
  // The library's allocation statistics take a process-wide lock at every allocation (several
  // per row stored); nothing here reads them. Only possible before the library starts.
  static const bool Configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)Configured;
  return std::make_unique<TSqliteEngine>(FileName, Create);
}

sqlite3* SqliteHandle(TQlSqlEngine& Engine) {
  auto* Sqlite = dynamic_cast<TSqliteEngine*>(&Engine);
  return Sqlite ? Sqlite->Handle() : nullptr;
}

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
  if (Open != AnsiString::npos) Size = std::atoi(D.c_str() + Open + 1);
  if (Has("BLOB") || Has("BINARY") || Has("RAW") || Has("BYTEA")) Info.DataType = ftBlob;
  // A number wider than a double keeps: its digits as text (dBase tables).
  else if (Has("DECIMAL TEXT")) Info.DataType = ftFMTBcd;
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
  if (Info.DataType == ftString || Info.DataType == ftWideString) Info.Size = Size > 0 ? Size : 255;
  return Info;
}

}  // namespace ql
