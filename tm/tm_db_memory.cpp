#include "tm/tm_db_memory.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/locale_tables.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/tm_backend_memories.h"
#include "tm/database/sql_engine.h"
#include "tm/tm_common.h"
#include "tm/tm_locks.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

// The key columns that hold a missing reference (-1) as NULL.
bool IsNullableKey(std::string_view Column) {
  return Column == "STEMID" || Column == "LOCKID" || Column == "RULELISTID";
}

// A value as the column keeps it: wide text as UTF-8, -1 of a nullable key as NULL.
TQlVariant ColumnValue(std::string_view Column, const TQlVariant& Value) {
  if (Value.IsWide()) return TQlVariant(WideToUtf8(Value.AsWide()));
  if (IsNullableKey(Column) && Value.IsInteger() && Value.AsInteger() == -1) return {};
  return Value;
}

// The large tables, read once over when the back-end has no table cursor.
bool IsLargeTable(std::string_view Name) {
  for (const char* T : {"QLDICTIONARYLANGUAGE", "QLDOCUMENTLANGUAGE", "QLWORD", "QLSEGMENTLINK", "QLWORDLINK",
                        "QLSEGMENT", "QLSEGMENTSTEM", "QLSTEM", "QLSTEMLINK"})
    if (Name == T) return true;
  return false;
}

}  // namespace

// ---- construction ------------------------------------------------------------------------------------

TDatabaseTranslationMemory::TDatabaseTranslationMemory(const AnsiString& Language, bool CreateIfMissing,
                                                       uint8_t Options, TQlDatabase& Database)
    : TTmTranslationMemory(Language, Options), FDatabase(&Database), FCreateIfMissing(CreateIfMissing) {}

TDatabaseTranslationMemory::TDatabaseTranslationMemory(const AnsiString& Language, bool CreateIfMissing,
                                                       uint8_t Options, std::unique_ptr<TQlDatabase> Database)
    : TTmTranslationMemory(Language, Options),
      // Without one it starts from an empty connection, which a restored session fills.
      FOwnedDatabase(Database ? std::move(Database) : std::make_unique<TQlDatabase>()),
      FCreateIfMissing(CreateIfMissing) {
  FDatabase = FOwnedDatabase.get();
}

void TDatabaseTranslationMemory::Start() {
  const bool CreateIfMissing = FCreateIfMissing;
  // The local back-ends keep a memory in a folder of its own, made with the memory.
  const TQlDatabaseType Type = FDatabase->GetDatabaseType();
  const bool InFolder = FDatabase->GetProviderKind() == pkDbisam || Type == dtParadox || Type == dtDbase;
  if (CreateIfMissing && InFolder && !FDatabase->GetDatabaseName().empty()) {
    std::error_code E;
    const std::filesystem::path Folder = ToSystemPath(WideToUtf8(FDatabase->GetDatabaseName()));
    if (!std::filesystem::is_directory(Folder, E) && !std::filesystem::create_directories(Folder, E) && E)
      throw TmException(Format(res::STmFolderNotMade, {FDatabase->GetDatabaseName(), Utf8ToWide(E.message())}));
  }
  FDatabase->Connect();
  FMaxDataLength = FDatabase->GetProvider().GetMaxVarcharLength();
  // A file the engine cannot read at all is no memory, whatever the caller asked for.
  bool Found = false;
  try {
    Found = FDatabase->TableExists("QLINFORMATION");
  } catch (const Exception&) {
    FDatabase->Disconnect();
    throw TmException(res::STmInvalid);
  }
  if (CreateIfMissing && !Found) {
    try {
      Creating();
      CreateTables();
      CheckVersion();
    } catch (...) {
      FTables.reset();
      FreeQueries();
      FDatabase->Disconnect();
      throw;
    }
    FTables.reset();
    FreeQueries();
    FDatabase->Disconnect();
  } else if (Found) {
    CheckVersion();
  } else {
    // Nothing to keep the connection for: the next open looks afresh.
    FDatabase->Disconnect();
  }
}

TDatabaseTranslationMemory::~TDatabaseTranslationMemory() {
  // A batch still open keeps what it stored.
  if (FBatch) {
    try {
      EndBatch();
    } catch (...) {
    }
  }
  StopMaps();
  FTables.reset();
  try {
    FreeQueries();
  } catch (...) {
  }
  FLanguageObject.reset();
}

// ---- lifecycle ---------------------------------------------------------------------------------------

bool TDatabaseTranslationMemory::IsConnected() { return FDatabase->IsConnected() && FTables && FQueries; }

bool TDatabaseTranslationMemory::Exists() { return TranslationMemoryExists(*FDatabase); }

void TDatabaseTranslationMemory::Open() {
  FTables = std::make_unique<TTmDataSetList>();
  FQueries = std::make_unique<TTmDataSetList>();
  FDatabase->Connect();
  Connected();
  if (Exists()) {
    CheckVersion();
    CreateTableDataSets();
    PrepareQueries();
  } else {
    CreateTables();
  }
  // Table datasets are read when first used: reading every table here would read the memory.
  LanguageChanged();
  StartMaps();
}

void TDatabaseTranslationMemory::Close() {
  // Closing would take back what the batch of another thread stored, and keep its locks.
  if (FBatchOpen && FBatchThread != std::this_thread::get_id()) throw TmException(res::STmBatchOtherThread);
  if (FBatch) {
    // What the batch stored is kept; a failure to keep it is reported, and the memory closes.
    try {
      EndBatch();
    } catch (const Exception&) {
    }
  }
  StopMaps();
  ClearBatchCaches();
  FTables.reset();
  FreeQueries();
  FLanguageObject.reset();
  if (FDatabase->IsConnected()) Disconnecting();
  FDatabase->Disconnect();
}

void TDatabaseTranslationMemory::SetDatabase(const TQlDatabase* Database, bool Force) {
  if (!Database) return;
  auto Copy = std::make_unique<TQlDatabase>();
  Copy->Assign(*Database);
  if (!TranslationMemoryExists(*Copy) && !Force) {
    ReportError(res::STmDoesNotExist);
    return;
  }
  Close();
  FOwnedDatabase = std::move(Copy);
  FDatabase = FOwnedDatabase.get();
  if (!Exists()) {
    FDatabase->Connect();
    try {
      CreateTables();
    } catch (...) {
      FDatabase->Disconnect();
      throw;
    }
    FTables.reset();
    FreeQueries();
    FDatabase->Disconnect();
  }
  CheckVersion();
}

void TDatabaseTranslationMemory::CreateTableDataSets() {
  if (!FTables) FTables = std::make_unique<TTmDataSetList>();
  const bool ReadOnlyLarge = !FDatabase->UsesTables();
  static const char* const Common[] = {"QLCONTEXT",          "QLCONTEXTLINK", "QLDICTIONARY", "QLDOCUMENT",
                                       "QLINFORMATION",      "QLLANGUAGE",    "QLUSER",       "QLDICTIONARYLANGUAGE",
                                       "QLDOCUMENTLANGUAGE", "QLWORD",        "QLRULE",       "QLRULELIST",
                                       "QLSEGMENTLINK",      "QLWORDLINK",    "QLSEGMENT"};
  static const char* const Fuzzy[] = {"QLBLOCKWORD", "QLMAP", "QLMAPSHEADER", "QLSEGMENTSTEM", "QLSTEM", "QLSTEMLINK"};
  static const char* const Multi[] = {"QLLOCK", "QLCONNECTEDUSER"};
  auto Add = [&](const char* Name) {
    FTables->Add(Name, FDatabase->CreateTable(Name, ReadOnlyLarge && IsLargeTable(Name)));
  };
  for (const char* Name : Common) Add(Name);
  if (IsFuzzy())
    for (const char* Name : Fuzzy) Add(Name);
  if (IsMultiUser())
    for (const char* Name : Multi) Add(Name);
}

// ---- transactions ------------------------------------------------------------------------------------

void TDatabaseTranslationMemory::StartWork() {
  if (FWorkDepth > 0) {
    // Inside a batch a unit of work is a savepoint: its rollback takes its own rows only.
    if (FBatchOpen) {
      SavepointStatement("SAVEPOINT QLWORK" + std::to_string(FWorkDepth));
      FMarks.push_back({FWorkLanguages.size(), FWorkLinks.size()});
    }
    ++FWorkDepth;
    return;
  }
  // A transaction that cannot start (the server gone) leaves no level behind.
  FWorkHandle = FDatabase->StartTransaction();
  FWorkDepth = 1;
  if (FWorkHandle) return;
  // Back-ends whose provider keeps no transactions still have the engine's own.
  if (TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection()) {
    try {
      Engine->StartTransaction();
    } catch (...) {
      FWorkDepth = 0;
      throw;
    }
    FEngineWork = true;
  }
}

void TDatabaseTranslationMemory::CommitWork() {
  if (FWorkDepth == 0) return;
  if (FWorkDepth > 1 && FBatchOpen && !FMarks.empty()) {
    --FWorkDepth;
    FMarks.pop_back();
    SavepointStatement("RELEASE QLWORK" + std::to_string(FWorkDepth));
    EndBatchWithUnit();
    return;
  }
  if (--FWorkDepth > 0) return;
  // What the batch knows of the tables outlives its commit (checked again when it goes on).
  if (FBulk.Known) FNextIds.clear();
  else ClearBatchCaches();
  void* Handle = FWorkHandle;
  const bool Engine = FEngineWork;
  FWorkHandle = nullptr;
  FEngineWork = false;
  try {
    if (Handle) FDatabase->Commit(Handle);
    else if (Engine)
      if (TQlSqlEngine* Connection = FDatabase->GetProvider().GetConnection()) Connection->Commit();
  } catch (...) {
    // The transaction may still be open (a busy file): it goes back, and with it what the
    // caches took from it.
    FWorkDepth = 1;
    FWorkHandle = Handle;
    FEngineWork = Engine;
    RollbackWork();
    throw;
  }
  FWorkLanguages.clear();
  const std::vector<std::pair<int, int>> Links = std::move(FWorkLinks);
  FWorkLinks.clear();
  for (const auto& [StemId, SegmentStemId] : Links) ApplyMapLink(StemId, SegmentStemId);
}

// A rollback ends the whole transaction (the commits of the levels around it then do nothing),
// except inside a batch, where it goes back to the savepoint its level started with.
void TDatabaseTranslationMemory::RollbackWork() {
  if (FWorkDepth == 0) return;
  if (std::exchange(FDeferredPairs, false)) {
    // The writes the batch's pairs handed over end before anything goes back. One that failed
    // left half a pair in the batch's transaction: it goes back whole, its pairs counted lost.
    WideString Message;
    TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
    if (Engine && DeferredWriteFailed(*Engine, Message) && FWorkDepth > 1) FWorkDepth = 1;
  }
  ClearBatchCaches();
  if (FWorkDepth > 1 && FBatchOpen && !FMarks.empty()) {
    const TWorkMark Mark = FMarks.back();
    FMarks.pop_back();
    --FWorkDepth;
    ForgetWorkLanguages(Mark.Languages);
    FWorkLinks.resize(Mark.Links);
    try {
      const AnsiString Name = "QLWORK" + std::to_string(FWorkDepth);
      SavepointStatement("ROLLBACK TO " + Name);
      SavepointStatement("RELEASE " + Name);
    } catch (const Exception&) {
      // The engine ended the whole transaction with the failure (a full disk, say): so are the
      // batch's pairs since its last commit.
      FWorkDepth = 1;
      RollbackWork();
      return;
    }
    try {
      EndBatchWithUnit();
    } catch (const Exception&) {
      // Its pairs are counted as lost, and reported with the failure being taken back.
    }
    return;
  }
  FWorkDepth = 0;
  FMarks.clear();
  if (FBatchOpen) {
    // The batch's pairs since its last commit go with its transaction.
    FLostPairs += FBatchPairs;
    FBatchOpen = false;
    FBatchPairs = 0;
    FBatchStored.clear();
    FBatchLocks.clear();
  }
  void* Handle = FWorkHandle;
  const bool Engine = FEngineWork;
  FWorkHandle = nullptr;
  FEngineWork = false;
  // Rows inserted in the unit of work are gone: so are their ids in the caches.
  ForgetWorkLanguages(0);
  FWorkLinks.clear();
  try {
    if (Handle) FDatabase->Rollback(Handle);
    else if (Engine)
      if (TQlSqlEngine* Connection = FDatabase->GetProvider().GetConnection()) Connection->Rollback();
  } catch (const Exception&) {
    // The engine may have ended the transaction itself with the failure.
  }
}

// ---- statements --------------------------------------------------------------------------------------

void TDatabaseTranslationMemory::Execute(const AnsiString& Sql, const std::vector<TQlVariant>& Values) {
  auto Query = FDatabase->CreateQuery(Sql, false);
  FDatabase->SetParams(*Query, Values);
  FDatabase->ExecQuery(*Query);
}

std::unique_ptr<TQlDataSet> TDatabaseTranslationMemory::OpenQuery(const AnsiString& Sql,
                                                                  const std::vector<TQlVariant>& Values) {
  if (!FDatabase->IsConnected()) FDatabase->Connect();
  auto Query = FDatabase->CreateQuery(Sql, false);
  FDatabase->SetParams(*Query, Values);
  FDatabase->OpenDataSet(*Query);
  return Query;
}

int64_t TDatabaseTranslationMemory::ScalarQuery(const AnsiString& Sql, const std::vector<TQlVariant>& Values,
                                                int64_t IfNull) {
  auto Query = OpenQuery(Sql, Values);
  if (Query->IsEmpty() || Query->FieldCount() == 0) return IfNull;
  const TQlVariant& V = Query->Field(0).Value();
  return V.IsNull() ? IfNull : V.AsInteger();
}

TQlDataSet& TDatabaseTranslationMemory::OpenTable(const AnsiString& Name) {
  TQlDataSet* Table = FTables ? FTables->Find(Name) : nullptr;
  if (!Table) throw TmException(FTables ? Format(res::STmTableMissing, {Utf8ToWide(Name)}) : WideString(res::STmNotOpen));
  if (!Table->Active()) FDatabase->OpenDataSet(*Table);
  return *Table;
}

TQlDataSet& TDatabaseTranslationMemory::TableOf(const TTmBaseObject& Record) { return OpenTable(Record.GetTableName()); }

bool TDatabaseTranslationMemory::LocateFresh(TTmBaseObject& Record, TQlDataSet& Table) {
  if (Record.Locate(Table)) return true;
  // Another connection may have added the row since the table was read.
  Table.Close();
  FDatabase->OpenDataSet(Table);
  return Record.Locate(Table);
}

AnsiString TDatabaseTranslationMemory::KeyCondition(const TTmTableDef& Table, const AnsiString& KeyFields,
                                                    const std::vector<TQlVariant>& Values, const char* Join,
                                                    bool CaseInsensitive, std::vector<TQlVariant>& Bound) {
  AnsiString Sql;
  const std::vector<AnsiString> Keys = SplitFieldNames(KeyFields);
  const bool Sqlite = RunsOnSqlite();
  for (size_t I = 0; I < Keys.size(); ++I) {
    // Only column names of the table reach the statement; values are bound.
    const TTmColumnDef* Column = Table.FindColumn(Keys[I]);
    if (!Column) throw TmException(Format(res::STmNotAColumn, {Utf8ToWide(Keys[I]), Utf8ToWide(Table.Name)}));
    const TQlVariant Value = ColumnValue(Column->Name, I < Values.size() ? Values[I] : TQlVariant());
    Sql += I ? AnsiString(" ") + Join + " " : AnsiString(" WHERE ");
    if (Value.IsNull()) {
      Sql += AnsiString(Column->Name) + " IS NULL";
    } else if (CaseInsensitive && Value.IsText()) {
      Sql += Format(FDatabase->GetProvider().GetUpperFormat(), {AnsiString(Column->Name)}) + "=:" + Column->Name;
      // SQLite's Upper() changes ASCII letters only: the value is upper-cased the same way.
      Bound.push_back(Sqlite ? TQlVariant(UpperCaseAscii(Value.AsString()))
                             : TQlVariant(WideToUtf8(TmUpperCase(Utf8ToWide(Value.AsString())))));
    } else {
      Sql += AnsiString(Column->Name) + "=:" + Column->Name;
      Bound.push_back(Value);
    }
  }
  return Sql;
}

std::unique_ptr<TQlDataSet> TDatabaseTranslationMemory::OpenKeyQuery(const TQlClass& RecordClass,
                                                                     const AnsiString& KeyFields, bool CaseInsensitive,
                                                                     const std::vector<TQlVariant>& Values) {
  if (SplitFieldNames(KeyFields).empty())
    throw EAssertionFailed("Cannot handle an empty parameter list", __FILE__, __LINE__);
  if (Values.empty()) throw EAssertionFailed("Cannot handle an empty array of values", __FILE__, __LINE__);
  const TTmTableDef* Table = FindTmTableDef(TmTableNameOfClass(RecordClass));
  if (!Table) throw TmException(Format(res::STmTableMissing, {Utf8ToWide(TmTableNameOfClass(RecordClass))}));
  std::vector<TQlVariant> Bound;
  const AnsiString Where = KeyCondition(*Table, KeyFields, Values, "AND", CaseInsensitive, Bound);
  return OpenQuery(AnsiString("SELECT * FROM ") + Table->Name + Where, Bound);
}

TQlDataSet& TDatabaseTranslationMemory::KeptStatement(const AnsiString& Sql) {
  if (auto It = FKept.find(Sql); It != FKept.end()) {
    if (It->second->Active()) It->second->Close();
    return *It->second;
  }
  if (!FDatabase->IsConnected()) FDatabase->Connect();
  return *FKept.emplace(Sql, FDatabase->CreateQuery(Sql, true)).first->second;
}

int64_t TDatabaseTranslationMemory::KeptScalar(const AnsiString& Sql, const std::vector<TQlVariant>& Values,
                                               int64_t IfNull) {
  TQlDataSet& Query = KeptStatement(Sql);
  FDatabase->SetParams(Query, Values);
  FDatabase->OpenDataSet(Query);
  int64_t Result = IfNull;
  if (!Query.IsEmpty() && Query.FieldCount() > 0) {
    Query.First();
    const TQlVariant& V = Query.Field(0).Value();
    if (!V.IsNull()) Result = V.AsInteger();
  }
  Query.Close();
  return Result;
}

bool TDatabaseTranslationMemory::HasStatements(const TTmBaseObject& Record) {
  switch (Record.GetKind()) {
    case 15:  // QLSEGMENT
    case 16:  // QLSEGMENTLINK
    case 17:  // QLSEGMENTSTEM
    case 18:  // QLSTEMLINK
    case 19:  // QLSTEM
      return true;
    default: return false;
  }
}

void TDatabaseTranslationMemory::AppendByStatement(TTmBaseObject& Record) {
  AnsiString Sql;
  TTmParams Params;
  Record.GetInsertStatement(Sql, Params);
  TQlDataSet& Statement = KeptStatement(Sql);
  // The statement's markers stand in the order of its parameters.
  std::vector<TQlVariant> Values;
  Values.reserve(Params.size());
  for (TTmParam& P : Params) Values.push_back(std::move(P.Value));
  FDatabase->SetParams(Statement, Values);
  FDatabase->ExecQuery(Statement);
}

// ---- batches -------------------------------------------------------------------------------------------

void TDatabaseTranslationMemory::BeginBatch(bool LateRefusals) {
  if (!BatchesPairs() || FBatch || FWorkDepth > 0) return;
  FBatch = true;
  FBatchLate = LateRefusals;
  FBatchPairs = 0;
}

void TDatabaseTranslationMemory::EndBatch() {
  if (!FBatch) return;
  // The batch's locks belong to the thread that took them: only that thread can give them back.
  if (FBatchOpen && FBatchThread != std::this_thread::get_id()) {
    ReportError(res::STmBatchOtherThread);
    return;
  }
  FBatch = false;
  FBatchLate = false;
  try {
    SuspendBatch();
  } catch (const Exception& E) {
    ReportLateErrors();
    ReportError(WithLostPairs(E.Message()));
    return;
  }
  ReportLateErrors();
  ReportLostPairs();
}

void TDatabaseTranslationMemory::EndBatchWithUnit() {
  if (FWorkDepth == 1 && FBatchOpen && !FBatch) SuspendBatch();
}

void TDatabaseTranslationMemory::ResumeBatch() {
  if (!FBatch || FBatchOpen || FWorkDepth > 0) return;
  // Counted before the transaction begins, which counts as a write.
  const int64_t Writes = EngineWrites();
  try {
    // The row locks of every table a pair writes, held for the batch's transaction (taken in
    // one order by every batch, so two never wait for each other), unless a replay kept them.
    if (FBatchLocks.empty())
      for (const TQlClass* Class :
           {&TTmLanguageObject::StaticClass(), &TTmSegmentObject::StaticClass(), &TTmSegmentLinkObject::StaticClass(),
            &TTmSegmentStemObject::StaticClass(), &TTmStemObject::StaticClass(), &TTmStemLinkObject::StaticClass()})
        FBatchLocks.push_back(AcquireTmLock(Class));
    StartWork();
  } catch (...) {
    // None of the locks stays held by a batch that did not begin.
    FBatchLocks.clear();
    throw;
  }
  StartBulk(Writes);
  FBatchOpen = true;
  FBatchPairs = 0;
  FBatchStored.clear();
  FBatchThread = std::this_thread::get_id();
  FBatchWrites = EngineWrites();
}

void TDatabaseTranslationMemory::SuspendBatch() {
  // A unit of work inside the batch's transaction still runs: the batch ends with it.
  if (FWorkDepth > 1) return;
  // A failed write of the batch's pairs stores the batch again (and commits it).
  if (FBatchOpen && FWorkDepth == 1) SettleDeferredWrites();
  if (FBatchOpen && FWorkDepth == 1) {
    if (FBulk.Known) {
      // Taken while the transaction still holds the file's write lock: no other connection
      // commits in between, and the commit itself changes neither.
      TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
      try {
        FBulk.DataVersion = Engine ? Engine->DataVersion() : -1;
        FBulk.Writes = EngineWrites();
      } catch (const Exception&) {
        DropBulk();
      }
    }
    try {
      CommitWork();
    } catch (...) {
      // The failed commit rolled the batch's transaction back and counted its pairs.
      FBatchOpen = false;
      FBatchPairs = 0;
      FBatchStored.clear();
      FBatchLocks.clear();
      throw;
    }
  }
  FBatchOpen = false;
  FBatchPairs = 0;
  FBatchStored.clear();
  FBatchLocks.clear();
}

void TDatabaseTranslationMemory::BatchPairStored() {
  if (FBatchOpen && ++FBatchPairs >= BatchPairCount) SuspendBatch();
}

int64_t TDatabaseTranslationMemory::EngineWrites() {
  TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
  return Engine ? Engine->WriteCount() : -1;
}

bool TDatabaseTranslationMemory::PairJoinsBatch() {
  // Inside a unit of work of its own, or on another thread, a pair keeps its savepoint.
  if (!FBatchOpen || FWorkDepth != 1 || FBatchThread != std::this_thread::get_id()) return false;
  const int64_t Writes = EngineWrites();
  // An engine that does not count its writes cannot tell what else the transaction holds.
  if (Writes < 0) return false;
  if (Writes != FBatchWrites) {
    // What was written since the last pair (a document, a dictionary pair, a table...) would not
    // be stored again: they are committed with the pairs before them.
    SuspendBatch();
    ResumeBatch();
  }
  // A connection made again since holds no transaction of the batch's.
  TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
  return FBatchOpen && FWorkDepth == 1 && Engine && Engine->InTransaction();
}

void TDatabaseTranslationMemory::SettleDeferredWrites() {
  if (!std::exchange(FDeferredPairs, false)) return;
  TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
  WideString Message;
  if (!Engine || !DeferredWriteFailed(*Engine, Message)) return;
  if (FBatchOpen && FWorkDepth == 1 && Engine->InTransaction()) {
    ReplayBatch(true);
    if (FLostPairs != 0) FLateErrors.push_back(WithLostPairs({}));
  } else {
    RollbackWork();
    FLateErrors.push_back(WithLostPairs(Message));
  }
}

void TDatabaseTranslationMemory::ReportLateErrors() {
  while (!FLateErrors.empty()) {
    const WideString Message = std::move(FLateErrors.front());
    FLateErrors.erase(FLateErrors.begin());
    ReportError(Message);
  }
}

bool TDatabaseTranslationMemory::DeferredWriteFailed(TQlSqlEngine& Engine, WideString& Message) {
  Engine.DeferWrites(false);
  try {
    Engine.Drain();
  } catch (const Exception& E) {
    Message = E.Message();
  }
  const int64_t Failed = Engine.FailedDeferredWrite();
  if (Failed == FDeferredFailureSeen) return false;
  FDeferredFailureSeen = Failed;
  return true;
}

void TDatabaseTranslationMemory::ReplayBatch(bool Late) {
  std::vector<TBatchPair> Pairs = std::move(FBatchStored);
  FBatchStored.clear();
  // They are stored again below: the rollback does not count them as lost.
  FBatchPairs = 0;
  // The batch keeps its locks through the rollback, so that no other writer's batch comes in
  // between and the pairs wait for it.
  std::vector<TTmLockHandle> Locks = std::move(FBatchLocks);
  FBatchLocks.clear();
  RollbackWork();
  if (Pairs.empty()) return;
  FBatchLocks = std::move(Locks);
  // Each pair goes in under the native language it came with; the caller's comes back after.
  struct TLanguageBack {
    TDatabaseTranslationMemory& Memory;
    const AnsiString Language;
    ~TLanguageBack() {
      try {
        Memory.SetLanguage(Language);
      } catch (const Exception&) {
        // Set again by the next pair's caller.
      }
    }
  } LanguageBack{*this, FLanguage};
  size_t Done = 0;
  try {
    ResumeBatch();
    const bool Open = FBatchOpen;
    for (; Done < Pairs.size(); ++Done) {
      try {
        SetLanguage(Pairs[Done].NativeLanguage);
        StartWork();
        const TBatchPair& Pair = Pairs[Done];
        StoreNativeAndTranslation(Pair.Native, Pair.Translation, Pair.LockId, Pair.Status, Pair.DocumentId,
                                  Pair.Language);
        CommitWork();
      } catch (const Exception& E) {
        RollbackWork();
        if (Late) {
          ++FLateRefusals;
          FLateErrors.push_back(E.Message());
        } else {
          ++FLostPairs;
        }
        if (Open && !FBatchOpen) {
          // The engine ended the new transaction too: the pairs stored again so far went with
          // it (counted), and the rest are not stored.
          FLostPairs += static_cast<int>(Pairs.size() - Done - 1);
          return;
        }
        continue;
      }
      if (FBatchOpen) ++FBatchPairs;
    }
    // Committed at once: a pair is stored again at most once, however many fail after it.
    SuspendBatch();
  } catch (const Exception&) {
    // The new transaction did not begin (no pair stored again), or its commit failed (which
    // counted the pairs it held).
    FLostPairs += static_cast<int>(Pairs.size() - Done);
  }
}

void TDatabaseTranslationMemory::ReportLostPairs() {
  if (FLostPairs != 0) ReportError(WithLostPairs({}));
}

WideString TDatabaseTranslationMemory::WithLostPairs(const WideString& Message) {
  // Taken first: the report may throw, and the count must not be reported twice.
  const int Lost = std::exchange(FLostPairs, 0);
  if (Lost == 0) return Message;
  const WideString Text = Format(res::STmBatchLost, {Lost});
  return Message.empty() ? Text : Message + u"\n" + Text;
}

void TDatabaseTranslationMemory::SavepointStatement(const AnsiString& Sql) {
  TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
  if (!Engine) throw TmException(res::STmNotOpen);
  // A shared connection made again has an engine of its own, perhaps where the old one stood:
  // statements of the old one go.
  if (Engine->Serial() != FSavepointEngine) {
    FSavepoints.clear();
    FSavepointEngine = Engine->Serial();
  }
  auto It = FSavepoints.find(Sql);
  if (It == FSavepoints.end()) It = FSavepoints.emplace(Sql, Engine->Prepare(Sql)).first;
  It->second->Execute();
}

void TDatabaseTranslationMemory::ForgetWorkLanguages(size_t From) {
  if (From >= FWorkLanguages.size()) return;
  ForgetLanguageRows();
  const WideString Own = Utf8ToWide(FLanguage);
  for (size_t I = From; I < FWorkLanguages.size(); ++I) {
    FLanguages.erase(FWorkLanguages[I]);
    // The memory's own language row went too: it is found or inserted again when next needed,
    // so that no native is stored under the id of a row that is not there.
    if (FWorkLanguages[I] == Own) FLanguageObject.reset();
  }
  FWorkLanguages.resize(From);
}

void TDatabaseTranslationMemory::RequireLanguageObject() {
  if (!FLanguageObject) LanguageChanged();
  if (!FLanguageObject) throw TmException(res::STmNotOpen);
}

void TDatabaseTranslationMemory::ForgetLanguageRows() {
  // The table dataset still shows the rows it inserted: it is read again when next used.
  if (TQlDataSet* Table = FTables ? FTables->Find("QLLANGUAGE") : nullptr) Table->Close();
}

void TDatabaseTranslationMemory::ClearBatchCaches() {
  FNextIds.clear();
  DropBulk();
}

// ---- what a batch into a fresh memory knows ------------------------------------------------------------

void TDatabaseTranslationMemory::StartBulk(int64_t Writes) {
  try {
    TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
    const int64_t Version = Engine ? Engine->DataVersion() : -1;
    // Nothing written since the batch's last commit, through this connection or another (the
    // transaction now holds the write lock: nothing else commits while it runs).
    if (FBulk.Known && Version != -1 && Version == FBulk.DataVersion && Writes != -1 && Writes == FBulk.Writes)
      return;
    DropBulk();
    if (Version == -1) return;
    std::vector<const char*> Tables{"QLSEGMENT", "QLSEGMENTLINK"};
    if (IsFuzzy()) Tables.insert(Tables.end(), {"QLSEGMENTSTEM", "QLSTEM", "QLSTEMLINK"});
    for (const char* Table : Tables)
      if (KeptScalar(AnsiString("SELECT 1 FROM ") + Table + " LIMIT 1", {}, 0) != 0) return;
    FBulk.Known = true;
  } catch (const Exception&) {
    DropBulk();  // the pairs are stored as any others
  }
}

void TDatabaseTranslationMemory::DropBulk() {
  FBulk = {};
  FStemIds.Clear();
  FSegmentStemIds.Clear();
}

namespace {
char FoldedAscii(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; }
}  // namespace

uint32_t TTmTextIds::HashOf(std::string_view Text) {
  uint32_t Hash = 2166136261u;  // FNV-1a over the folded bytes
  for (const char C : Text) Hash = (Hash ^ static_cast<unsigned char>(FoldedAscii(C))) * 16777619u;
  return Hash;
}

size_t TTmTextIds::SlotOf(std::string_view Text, uint32_t Hash) const {
  const size_t Mask = FSlots.size() - 1;
  for (size_t I = Hash & Mask;; I = (I + 1) & Mask) {
    const TSlot& Slot = FSlots[I];
    if (Slot.Id == -1) return I;
    if (Slot.Hash != Hash || Slot.Length != Text.size()) continue;
    const char* Key = FKeys.data() + Slot.Offset;
    if (std::equal(Text.begin(), Text.end(), Key, [](char A, char B) { return FoldedAscii(A) == B; })) return I;
  }
}

int TTmTextIds::Find(std::string_view Text) const {
  return FSlots.empty() ? -1 : FSlots[SlotOf(Text, HashOf(Text))].Id;
}

void TTmTextIds::Add(std::string_view Text, int Id) {
  if (Id == -1) return;
  // At most half the slots are used, so a probe soon meets an empty one.
  if (2 * (FCount + 1) > FSlots.size()) {
    std::vector<TSlot> Old(std::max<size_t>(64, 2 * FSlots.size()));
    Old.swap(FSlots);
    for (const TSlot& Slot : Old)
      if (Slot.Id != -1) {
        size_t I = Slot.Hash & (FSlots.size() - 1);
        while (FSlots[I].Id != -1) I = (I + 1) & (FSlots.size() - 1);
        FSlots[I] = Slot;
      }
  }
  const uint32_t Hash = HashOf(Text);
  TSlot& Slot = FSlots[SlotOf(Text, Hash)];
  if (Slot.Id != -1) return;
  Slot = {Hash, static_cast<uint32_t>(Text.size()), FKeys.size(), Id};
  for (const char C : Text) FKeys.push_back(FoldedAscii(C));
  ++FCount;
}

void TTmTextIds::Clear() {
  FSlots.clear();
  FKeys.clear();
  FCount = 0;
}

bool TDatabaseTranslationMemory::InBulk() { return FBulk.Known && FBulkPair && HasRights(tmrAdd | tmrRead); }

// ---- record access -----------------------------------------------------------------------------------

int TDatabaseTranslationMemory::InsertObject(TTmBaseObject& Record) {
  auto* IdRecord = TmRecordAs<TTmIdObject>(Record);
  auto* Stemmed = TmRecordAs<TTmStemmedObject>(Record);
  // Only an id this memory hands out is changed; a caller's own id stays, whatever happens.
  const bool OwnId = IdRecord && !IdRecord->Identity && IdRecord->GetId() == -1;
  const bool OwnNode = Stemmed && Stemmed->Node == -1;
  int Step = 1;
  for (int Attempt = 0;; ++Attempt) {
    try {
      return TTmTranslationMemory::InsertObject(Record);
    } catch (const Exception& E) {
      if (!OwnId || IdRecord->GetId() == -1 || !IsDuplicateKeyError(E)) throw;
      // A duplicate of another key (a text another writer stored first) is the caller's to handle.
      const TTmTableDef* Table = FindTmTableDef(Record.GetTableName());
      if (!Table ||
          ScalarQuery(AnsiString("SELECT COUNT(*) FROM ") + Table->Name + " WHERE ID=:ID" + FCommittedRead,
                      {IdRecord->GetId()}, 0) == 0)
        throw;
      if (Attempt >= 30) throw TmException(Format(res::STmIdsExhausted, {Utf8ToWide(Record.GetTableName())}));
      // Another writer took the id since it was read: a new one, past the taken one, and further
      // each time in case the back-end still shows an older state of the table.
      const int Taken = IdRecord->GetId();
      FNextIds.erase(Record.GetTableName());
      IdRecord->SetId(std::max(NewId(Record.GetTableName()), Taken + Step));
      Step *= 2;
      if (OwnNode) Stemmed->Node = IdRecord->GetId();
    }
  }
}

void TDatabaseTranslationMemory::AppendObject(TTmBaseObject& Record) {
  TQlDataSet& Table = TableOf(Record);
  Table.Append();
  try {
    Record.WriteToDataSet(Table);
    FDatabase->Post(Table);
  } catch (...) {
    Table.Cancel();
    throw;
  }
}

std::unique_ptr<TTmBaseObject> TDatabaseTranslationMemory::DoFindObject(const TQlClass& RecordClass,
                                                                        const AnsiString& KeyFields,
                                                                        bool CaseInsensitive,
                                                                        const std::vector<TQlVariant>& Values) {
  std::unique_ptr<TTmBaseObject> Record = CreateObject(RecordClass);
  if (!CaseInsensitive) {
    // The rows as they are now, through the indexes.
    auto Query = OpenKeyQuery(RecordClass, KeyFields, false, Values);
    if (Query->IsEmpty()) return nullptr;
    Record->ReadFromDataSet(*Query);
    return Record;
  }
  // Case-insensitive: the table's rows compared with full Unicode case folding.
  const TTmTableDef* Def = FindTmTableDef(Record->GetTableName());
  std::vector<TQlVariant> Keys;
  const std::vector<AnsiString> Names = SplitFieldNames(KeyFields);
  for (size_t I = 0; I < Names.size(); ++I) {
    const TTmColumnDef* Column = Def ? Def->FindColumn(Names[I]) : nullptr;
    if (!Column) throw TmException(Format(res::STmNotAColumn, {Utf8ToWide(Names[I]), Utf8ToWide(Record->GetTableName())}));
    Keys.push_back(ColumnValue(Column->Name, I < Values.size() ? Values[I] : TQlVariant()));
  }
  TQlDataSet& Table = TableOf(*Record);
  if (!Table.Locate(KeyFields, Keys, true)) {
    Table.Close();
    FDatabase->OpenDataSet(Table);
    if (!Table.Locate(KeyFields, Keys, true)) return nullptr;
  }
  Record->ReadFromDataSet(Table);
  return Record;
}

void TDatabaseTranslationMemory::DoEnumObjects(const TQlClass& RecordClass, const AnsiString& KeyFields,
                                               bool CaseInsensitive, const TTmRecordEvent& OnRecord,
                                               const std::vector<TQlVariant>& Values) {
  auto Query = OpenKeyQuery(RecordClass, KeyFields, CaseInsensitive, Values);
  std::unique_ptr<TTmBaseObject> Record = CreateObject(RecordClass);
  for (Query->First(); !Query->Eof(); Query->Next()) {
    Record->ReadFromDataSet(*Query);
    if (!OnRecord || !OnRecord(*this, *Record)) break;
  }
}

bool TDatabaseTranslationMemory::DoUpdateObject(TTmBaseObject& Record) {
  TQlDataSet& Table = TableOf(Record);
  bool Found = false;
  try {
    Found = Record.EditRow(Table);
    if (!Found) {
      Table.Close();
      FDatabase->OpenDataSet(Table);
      Found = Record.EditRow(Table);
    }
    if (Found) FDatabase->Post(Table);
  } catch (...) {
    Table.Cancel();
    throw;
  }
  return Found;
}

bool TDatabaseTranslationMemory::DoDeleteObject(TTmBaseObject& Record, bool NoTransaction,
                                                const TTmProgressEvent& OnProgress) {
  // Rows that go may be those the batch's caches name.
  ClearBatchCaches();
  const int Kind = Record.GetKind();
  if (Kind == 6 || Kind == 9) {
    TQlDataSet& Table = TableOf(Record);
    Table.Close();  // the row is located among the rows as they are now
    FDatabase->OpenDataSet(Table);
    TTmConfirmDelete Dependants;
    if (Kind == 6) {
      Dependants = [&](TTmBaseObject&, int Id, int, int) {
        if (!DeleteDocumentSegments(Id, OnProgress)) return false;
        // The document's other references go with it, so no row points at a missing document.
        Execute("DELETE FROM QLDOCUMENTLANGUAGE WHERE DOCUMENTID=:ID", {Id});
        Execute("DELETE FROM QLCONTEXTLINK WHERE DOCUMENTID=:ID", {Id});
        return true;
      };
    } else {
      Dependants = [&](TTmBaseObject&, int Id, int, int) { return DeleteLanguageCascade(Id, OnProgress); };
    }
    const bool Result = Record.DeleteRowChecked(Table, 0, 0, Dependants);
    for (const char* Name : {"QLDOCUMENTLANGUAGE", "QLCONTEXTLINK", "QLSEGMENTLINK", "QLSEGMENT", "QLDOCUMENT"})
      if (TQlDataSet* T = FTables->Find(Name)) T->Close();
    return Result;
  }
  if (!NoTransaction) StartWork();
  try {
    TQlDataSet& Table = TableOf(Record);
    if (LocateFresh(Record, Table)) Record.DeleteRow(Table);
    FDatabase->Post(Table);
    if (!NoTransaction) CommitWork();
  } catch (...) {
    if (!NoTransaction) RollbackWork();
    throw;
  }
  return true;
}

bool TDatabaseTranslationMemory::DeleteDocumentSegments(int DocumentId, const TTmProgressEvent& OnProgress) {
  ClearBatchCaches();
  const int Total = DoCountObjects(16, "DOCUMENTID", {DocumentId}, {});
  auto Links = OpenQuery("SELECT SEGMENTID FROM QLSEGMENTLINK WHERE DOCUMENTID=:DOCUMENTID", {DocumentId});
  int Position = 1;
  bool Result = true;
  for (Links->First(); !Links->Eof(); Links->Next(), ++Position) {
    const int SegmentId = static_cast<int>(Links->Field(0).Value().AsInteger());
    StartWork();
    try {
      auto Link = CreateTmObject<TTmSegmentLinkObject>();
      Link->SetLeft(DocumentId);
      Link->SetRight(SegmentId);
      DoDeleteObject(*Link, true, {});
      DeleteSegmentCascade(SegmentId, DocumentId);
      if (OnProgress) Result = OnProgress(*this, {}, Position, Total);
      CommitWork();
    } catch (...) {
      RollbackWork();
      throw;
    }
    if (!Result) break;
  }
  MapSegmentsDeleted();
  return Result;
}

void TDatabaseTranslationMemory::DeleteSegmentCascade(int SegmentId, int) {
  ClearBatchCaches();
  if (ScalarQuery("SELECT COUNT(SEGMENTID) FROM QLSEGMENTLINK WHERE SEGMENTID=:ID", {SegmentId}, 0) > 0) return;
  auto Segment = DoFindObject(TTmSegmentObject::StaticClass(), "ID", false, {SegmentId});
  if (!Segment) return;
  const int StemId = static_cast<TTmSegmentObject&>(*Segment).Stem;
  DoDeleteObject(*Segment, true, {});
  if (StemId == -1 || !IsFuzzy()) return;
  if (ScalarQuery("SELECT COUNT(ID) FROM QLSEGMENT WHERE STEMID=:ID", {StemId}, 0) > 0) return;
  auto SegmentStem = DoFindObject(TTmSegmentStemObject::StaticClass(), "ID", false, {StemId});
  if (!SegmentStem) return;
  auto StemLinks = OpenQuery("SELECT STEMID FROM QLSTEMLINK WHERE SEGMENTSTEMID=:ID", {StemId});
  for (StemLinks->First(); !StemLinks->Eof(); StemLinks->Next()) {
    const int Stem = static_cast<int>(StemLinks->Field(0).Value().AsInteger());
    auto Link = CreateTmObject<TTmStemLinkObject>();
    Link->SetLeft(Stem);
    Link->SetRight(StemId);
    DoDeleteObject(*Link, true, {});
    if (ScalarQuery("SELECT COUNT(STEMID) FROM QLSTEMLINK WHERE STEMID=:ID", {Stem}, 0) == 0)
      if (auto StemRow = DoFindObject(TTmStemObject::StaticClass(), "ID", false, {Stem}))
        DoDeleteObject(*StemRow, true, {});
  }
  DoDeleteObject(*SegmentStem, true, {});
}

bool TDatabaseTranslationMemory::DeleteLanguageCascade(int LanguageId, const TTmProgressEvent& OnProgress) {
  auto Documents = OpenQuery("SELECT ID FROM QLDOCUMENT WHERE LANGID=:ID", {LanguageId});
  for (Documents->First(); !Documents->Eof(); Documents->Next()) {
    const int DocumentId = static_cast<int>(Documents->Field(0).Value().AsInteger());
    if (!DeleteDocumentSegments(DocumentId, {})) return false;
    // The documents of the language go too: nothing is left pointing at the missing language.
    Execute("DELETE FROM QLDOCUMENTLANGUAGE WHERE DOCUMENTID=:ID", {DocumentId});
    Execute("DELETE FROM QLCONTEXTLINK WHERE DOCUMENTID=:ID", {DocumentId});
    Execute("DELETE FROM QLDOCUMENT WHERE ID=:ID", {DocumentId});
  }
  auto Segments = OpenQuery("SELECT ID FROM QLSEGMENT WHERE LANGID=:ID", {LanguageId});
  const int Count = Segments->RecordCount();
  int Position = 1;
  bool Result = true;
  for (Segments->First(); !Segments->Eof(); Segments->Next(), ++Position) {
    Execute("DELETE FROM QLSEGMENTLINK WHERE SEGMENTID=:ID", {Segments->Field(0).Value()});
    if (OnProgress && !(Result = OnProgress(*this, {}, Position, Count))) return false;
  }
  Execute("DELETE FROM QLSEGMENT WHERE LANGID=:ID", {LanguageId});
  Execute("DELETE FROM QLDOCUMENTLANGUAGE WHERE LANGID=:ID", {LanguageId});
  Execute("DELETE FROM QLDICTIONARYLANGUAGE WHERE LANGID=:ID", {LanguageId});
  if (IsFuzzy()) Execute("DELETE FROM QLBLOCKWORD WHERE LANGID=:ID", {LanguageId});
  for (const char* Name : {"QLSEGMENT", "QLSEGMENTLINK", "QLDICTIONARYLANGUAGE", "QLBLOCKWORD"})
    if (TQlDataSet* T = FTables->Find(Name)) T->Close();
  MapSegmentsDeleted();
  return Result;
}

bool TDatabaseTranslationMemory::DoFirstObject(TTmBaseObject& Record) {
  TQlDataSet& Table = TableOf(Record);
  Table.Close();
  FDatabase->OpenDataSet(Table);
  Table.First();
  if (Table.Eof()) return false;
  Record.ReadFromDataSet(Table);
  return true;
}

bool TDatabaseTranslationMemory::DoNextObject(TTmBaseObject& Record) {
  TQlDataSet& Table = TableOf(Record);
  Table.Next();
  if (Table.Eof()) return false;
  Record.ReadFromDataSet(Table);
  return true;
}

int TDatabaseTranslationMemory::DoCountObjects(int Kind, const AnsiString& KeyFields,
                                               const std::vector<TQlVariant>& Values, const AnsiString& Conjunction) {
  const TTmTableDef* Table = FindTmTableDef(TmTableNameOfKind(Kind));
  if (!Table) throw TmException(Format(res::STmTableMissing, {Utf8ToWide(TmTableNameOfKind(Kind))}));
  AnsiString Column;
  if (Table->FindColumn("ID")) Column = "ID";
  else if (Kind == 1) Column = "CREATED";
  else if (Kind == 0) Column = "DATA";
  else if (Kind == 8) Column = "NAME";
  else Column = Table->Columns.front().Name;
  // Only column names are taken: a condition written as text is refused, values are bound.
  const AnsiString Join = Conjunction.empty() ? AnsiString("AND") : UpperCaseAscii(Conjunction);
  if (Join != "AND" && Join != "OR") throw TmException(Format(res::STmNotAConjunction, {Utf8ToWide(Conjunction)}));
  std::vector<TQlVariant> Bound;
  const AnsiString Sql = "SELECT COUNT(" + Column + ") FROM " + Table->Name +
                         KeyCondition(*Table, KeyFields, Values, Join.c_str(), false, Bound);
  return static_cast<int>(ScalarQuery(Sql, Bound, 0));
}

void TDatabaseTranslationMemory::DoDeleteObjects(const TQlClass& RecordClass, const AnsiString& KeyFields,
                                                 const TTmProgressEvent& OnProgress,
                                                 const std::vector<TQlVariant>& Values) {
  const int Kind = TmKindOfClass(RecordClass);
  if (Kind != 6 && Kind != 9) {
    const TTmTableDef* Table = FindTmTableDef(TmTableNameOfKind(Kind));
    if (!Table) throw TmException(Format(res::STmTableMissing, {Utf8ToWide(TmTableNameOfKind(Kind))}));
    std::vector<TQlVariant> Bound;
    const AnsiString Sql =
        AnsiString("DELETE FROM ") + Table->Name + KeyCondition(*Table, KeyFields, Values, "AND", false, Bound);
    Execute(Sql, Bound);
    if (TQlDataSet* T = FTables ? FTables->Find(Table->Name) : nullptr) {
      T->Close();
      FDatabase->OpenDataSet(*T);
    }
    return;
  }
  if (!KeyFields.empty()) {
    while (auto Record = DoFindObject(RecordClass, KeyFields, false, Values))
      if (!DoDeleteObject(*Record, true, OnProgress)) break;
    return;
  }
  std::unique_ptr<TTmBaseObject> Record = CreateObject(RecordClass);
  while (DoFirstObject(*Record))
    if (!DoDeleteObject(*Record, false, OnProgress)) break;
}

void TDatabaseTranslationMemory::DoReassignUser(const TTmUserObject& FromUser, const TTmUserObject& ToUser) {
  if (!FTables) return;
  for (int I = 0; I < FTables->Count(); ++I) {
    const TTmTableDef* Table = FindTmTableDef(FTables->Name(I));
    if (!Table) continue;
    const char* Column = Table->FindColumn("AUTHORID") ? "AUTHORID" : Table->FindColumn("EDITORID") ? "EDITORID" : nullptr;
    if (!Column) continue;
    Execute(AnsiString("UPDATE ") + Table->Name + " SET " + Column + "=:TOUSER WHERE " + Column + "=:FROMUSER",
            {ToUser.GetId(), FromUser.GetId()});
    if (TQlDataSet* T = FTables->Find(Table->Name)) T->Close();
  }
}

int TDatabaseTranslationMemory::CountAllRecords() {
  int Total = 0;
  if (!FTables) return 0;
  for (int I = 0; I < FTables->Count(); ++I) {
    const int Kind = TmKindOfTableName(FTables->Name(I));
    if (Kind >= 0) Total += DoCountObjects(Kind, {}, {}, {});
  }
  return Total;
}

// The rows go, table by table in an order that no foreign key objects to, and the memory gets
// the rows of a new one again; its tables stay.
void TDatabaseTranslationMemory::DoClear(const TTmProgressEvent& OnProgress) {
  if (!FTables) throw TmException(res::STmNotOpen);
  ClearBatchCaches();
  static const char* const Order[] = {
      "QLBLOCKWORD", "QLSTEMLINK", "QLCONTEXTLINK", "QLCONTEXT",   "QLDICTIONARYLANGUAGE", "QLDOCUMENTLANGUAGE",
      "QLSEGMENTLINK", "QLSEGMENT", "QLSEGMENTSTEM", "QLDOCUMENT", "QLWORDLINK",           "QLWORD",
      "QLDICTIONARY", "QLSTEM",     "QLLOCK",        "QLCONNECTEDUSER", "QLMAP",           "QLMAPSHEADER",
      "QLRULE",      "QLRULELIST",  "QLINFORMATION", "QLLANGUAGE",  "QLUSER"};
  const int Total = FTables->Count();
  int Position = 0;
  TTmLock Lock(nullptr);
  StartWork();
  try {
    for (const char* Name : Order) {
      TQlDataSet* Table = FTables->Find(Name);
      if (!Table) continue;
      Table->Close();
      Execute(AnsiString("DELETE FROM ") + Name, {});
      ++Position;
      if (OnProgress) OnProgress(*this, {}, Position, Total);
    }
    WriteInitialRows();
    CommitWork();
  } catch (...) {
    RollbackWork();
    throw;
  }
  FLanguages.clear();
  FLanguageObject.reset();
  LanguageChanged();
  LoadLanguages();
}

TQlDataSet* TDatabaseTranslationMemory::GetDataSet(const AnsiString& TableName) {
  return FTables ? FTables->Find(TableName) : nullptr;
}

// ---- users, languages, documents ---------------------------------------------------------------------

bool TDatabaseTranslationMemory::HasRights(uint8_t Rights) {
  if (!IsMultiUser() || !FUser) return true;
  return (FUser->Policy & Rights) == Rights;
}

std::unique_ptr<TTmUserObject> TDatabaseTranslationMemory::ReadUser(
    WideStringView UserName, const std::function<bool(TTmUserObject&)>& Accept) {
  const bool WasConnected = FDatabase->IsConnected();
  if (!WasConnected) FDatabase->Connect();
  std::unique_ptr<TTmUserObject> User;
  try {
    auto Query = OpenKeyQuery(TTmUserObject::StaticClass(), "NAME", true, {TQlVariant(WideString(UserName))});
    if (!Query->IsEmpty()) {
      User = CreateTmObject<TTmUserObject>();
      User->ReadFromDataSet(*Query);
      if (!Accept(*User)) User.reset();
    }
  } catch (...) {
    if (!WasConnected) FDatabase->Disconnect();
    throw;
  }
  if (!WasConnected) FDatabase->Disconnect();
  return User;
}

std::unique_ptr<TTmUserObject> TDatabaseTranslationMemory::FindUser(WideStringView UserName, WideStringView Password) {
  // Logging in reads the row and never writes it: other clients of a shared memory, and older
  // versions, read the stored form as it stands.
  return ReadUser(UserName, [Password](TTmUserObject& User) { return User.CheckPassword(Password); });
}

bool TDatabaseTranslationMemory::RunsOnSqlite() const {
  const TQlDatabaseType Type = FDatabase->GetDatabaseType();
  return Type == dtDbisam || Type == dtParadox || Type == dtDbase;
}

bool TDatabaseTranslationMemory::StoresPasswordHashes() const { return FDatabase->GetDatabaseType() == dtDbisam; }

void TDatabaseTranslationMemory::StorePassword(TTmUserObject& User, WideStringView Plain) const {
  if (StoresPasswordHashes())
    User.SetPasswordHash(Plain);
  else
    User.SetPassword(Plain);
}

void TDatabaseTranslationMemory::LoadLanguages() {
  FLanguages.clear();
  auto Query = OpenQuery("SELECT * FROM QLLANGUAGE", {});
  for (Query->First(); !Query->Eof(); Query->Next()) {
    auto Language = CreateTmObject<TTmLanguageObject>();
    Language->ReadFromDataSet(*Query);
    const WideString Key = Utf8ToWide(JoinCultureName(Language->Lang, Language->Country, Language->Variant, '_'));
    FLanguages.emplace(Key, std::move(Language));
  }
}

int TDatabaseTranslationMemory::GetLanguageId(const AnsiString& Code, bool Create) {
  const WideString Key = Utf8ToWide(Code);
  if (auto It = FLanguages.find(Key); It != FLanguages.end()) return It->second->GetId();
  auto Language = CreateTmObject<TTmLanguageObject>();
  Language->SetId(Code);
  TQlDataSet& Table = OpenTable("QLLANGUAGE");
  int Id = Language->FindLanguage(Table);
  if (Id == -1) {
    Table.Close();
    FDatabase->OpenDataSet(Table);
    Id = Language->FindLanguage(Table);
  }
  if (Id == -1 && Create) {
    bool Inserted = false;
    Id = InsertLanguage(*Language, Table, Inserted);
    if (Inserted && FWorkDepth > 0) FWorkLanguages.push_back(Key);
  }
  if (Id != -1) {
    auto Copy = CreateTmObject<TTmLanguageObject>();
    Copy->Assign(*Language);
    FLanguages[Key] = std::move(Copy);
  }
  return Id;
}

int TDatabaseTranslationMemory::InsertLanguage(TTmLanguageObject& Language, TQlDataSet& Table, bool& Inserted) {
  try {
    Inserted = true;
    return InsertObject(Language);
  } catch (const Exception& E) {
    // Another writer stored the language meanwhile: its row is the language's.
    Inserted = false;
    if (!IsDuplicateKeyError(E)) throw;
    Table.Close();
    FDatabase->OpenDataSet(Table);
    const int Id = Language.FindLanguage(Table);
    if (Id == -1) throw;
    return Id;
  }
}

int TDatabaseTranslationMemory::FindLanguageByCode(const AnsiString& Code) {
  for (const auto& [Key, Language] : FLanguages)
    if (Language->Lang == Code && Language->DefaultCountry) return Language->GetId();
  return -1;
}

void TDatabaseTranslationMemory::LanguageChanged() {
  if (!IsConnected()) return;
  if (FLanguageObject && WideSameText(Utf8ToWide(FLanguageObject->GetName()), Utf8ToWide(FLanguage))) return;
  auto Language = CreateTmObject<TTmLanguageObject>();
  Language->SetId(FLanguage);
  TQlDataSet& Table = OpenTable("QLLANGUAGE");
  if (Language->FindLanguage(Table) == -1) {
    Table.Close();
    FDatabase->OpenDataSet(Table);
    bool Inserted = false;
    if (Language->FindLanguage(Table) == -1) InsertLanguage(*Language, Table, Inserted);
    if (Inserted && FWorkDepth > 0) FWorkLanguages.push_back(Utf8ToWide(FLanguage));
  }
  FLanguageObject = std::move(Language);
  if (IsFuzzy()) {
    PrepareSegmenter(FLanguage);
    LoadStopWords();
  }
}

void TDatabaseTranslationMemory::LoadStopWords() {
  if (!IsFuzzy() || !FStemmer || !FLanguageObject) return;
  auto List = std::make_unique<TBlockList>(FStopWordLevel);
  const int LanguageId = GetLanguageId(FLanguageObject->Lang, false);
  auto Words = OpenQuery("SELECT DATA, REF FROM QLBLOCKWORD WHERE LANGID=:LANGID", {LanguageId});
  for (Words->First(); !Words->Eof(); Words->Next())
    List->Add(Utf8ToWide(Words->Field(0).Value().AsString()), static_cast<int>(Words->Field(1).Value().AsInteger()));
  FStemmer->SetStopWords(std::move(List));
}

std::unique_ptr<TTmDocumentObject> TDatabaseTranslationMemory::AddDocument(WideStringView Name,
                                                                           const AnsiString& LanguageCode,
                                                                           WideStringView Description) {
  // A failure raises: a caller must never go on as if the memory had its document.
  auto Document = CreateTmObject<TTmDocumentObject>();
  Document->Language = GetLanguageId(LanguageCode, true);
  Document->Name = WideString(Name);
  Document->Description = WideString(Description);
  Document->RuleList = -1;
  if (InsertObject(*Document) == -1) throw TmException(res::STmNoPermission);
  return Document;
}

}  // namespace ql
