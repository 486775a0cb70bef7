#include "tm/tm_backend_memories.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "core/format.h"
#include "core/str_utils.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"
#include "tm/tm_schema.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

bool MessageHas(const Exception& Error, std::initializer_list<const char*> Parts) {
  const AnsiString Text = UpperCaseAscii(WideToUtf8(Error.Message()));
  for (const char* Part : Parts)
    if (Text.find(Part) != AnsiString::npos) return true;
  return false;
}

void BindByName(TQlDatabase& Database, TQlDataSet& Statement, const TTmParams& Params) {
  for (const TTmParam& P : Params) Database.SetParamByName(Statement, P.Name, {P.Value});
}

// " OR QLSTEMLINK.STEMID=:S1 ..." after the first stem, the ids bound.
AnsiString StemConditions(const std::vector<int>& StemIds, std::vector<TQlVariant>& Values) {
  AnsiString Sql;
  for (size_t I = 0; I < StemIds.size(); ++I) {
    Sql += (I ? " OR QLSTEMLINK.STEMID=:S" : "QLSTEMLINK.STEMID=:S") + std::to_string(I);
    Values.emplace_back(StemIds[I]);
  }
  return Sql;
}

}  // namespace

bool IsDuplicateKeyError(const Exception& Error) {
  return MessageHas(Error, {"DUPLICATE", "UNIQUE CONSTRAINT", "PRIMARY OR UNIQUE KEY", "MUST BE UNIQUE",
                            "PRIMARY KEY CONSTRAINT"});
}

bool IsRetryableWorkError(const Exception& Error) {
  return MessageHas(Error, {"DEADLOCK", "LOCK WAIT TIMEOUT", "TRY RESTARTING TRANSACTION",
                            "UPDATE CONFLICTS WITH CONCURRENT UPDATE"});
}

bool IsPlatformOdbcDbms(const AnsiString& DbmsName) {
  const AnsiString U = UpperCaseAscii(DbmsName);
  return U.find("MARIADB") != AnsiString::npos || U.find("MYSQL") != AnsiString::npos;
}

// ---- the embedded memory -------------------------------------------------------------------------------

void TDBISAMTranslationMemory::Repair(const TTmProgressEvent& OnProgress) {
  Close();
  FDatabase->Connect();
  try {
    std::vector<AnsiString> Names;
    FDatabase->GetTableNames(Names);
    std::vector<AnsiString> Tables;
    for (const TTmTableDef& Table : TmTableDefs())
      if (std::any_of(Names.begin(), Names.end(), [&](const AnsiString& N) { return SameTextAscii(N, Table.Name); }))
        Tables.emplace_back(Table.Name);
    std::sort(Tables.begin(), Tables.end());
    int Position = 0;
    for (const AnsiString& Table : Tables) {
      if (OnProgress)
        OnProgress(*this, Format(res::STmRepairing, {Utf8ToWide(Table), WideString(res::STmRepairIndexes)}),
                   Position * 100 / static_cast<int>(Tables.size()), 100);
      FDatabase->ExecSQL("REINDEX " + Table);
      ++Position;
    }
  } catch (...) {
    FDatabase->Disconnect();
    throw;
  }
  FDatabase->Disconnect();
  Open();
  TDatabaseTranslationMemory::Repair(OnProgress);
}

void TDBISAMTranslationMemory::AppendObject(TTmBaseObject& Record) {
  if (HasStatements(Record)) AppendByStatement(Record);
  else TDatabaseTranslationMemory::AppendObject(Record);
}

void TDBISAMTranslationMemory::Connected() {
  TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
  if (!Engine) return;
  // Without waiting for the disk at every commit: a power cut may lose the last pairs, never
  // the file. A batch of pairs changes pages all over the indexes: they stay in memory until it
  // commits.
  for (const char* Pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA cache_size=-32768",
                             "PRAGMA temp_store=MEMORY"}) {
    try {
      Engine->ExecDirect(Pragma);
    } catch (const Exception&) {
      // A file that cannot be written (read-only) is read as it is.
    }
  }
}

void TDBISAMTranslationMemory::Creating() {
  TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
  if (!Engine) return;
  // Pairs are stored in index pages all over a large file: larger pages make shallower trees,
  // which an import walks down dozens of times a pair. The size is the file's own (any reader
  // reads it as it is); on a file that holds anything already the pragma changes nothing.
  try {
    Engine->ExecDirect("PRAGMA page_size=16384");
  } catch (const Exception&) {
    // The file is made with SQLite's own page size.
  }
}

void TDBISAMTranslationMemory::Disconnecting() {
  TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
  if (!Engine) return;
  try {
    // Refused (and left as it is) while another connection has the file open.
    Engine->ExecDirect("PRAGMA journal_mode=DELETE");
  } catch (const Exception&) {
  }
}

// ---- Access --------------------------------------------------------------------------------------------

void TAccessTranslationMemory::CreateTableDataSets() {
  if (!FTables) FTables = std::make_unique<TTmDataSetList>();
  const bool ReadOnly = UsesTables();
  for (const char* Name : {"QLCONTEXT", "QLCONTEXTLINK", "QLDICTIONARY", "QLDOCUMENT", "QLINFORMATION", "QLLANGUAGE",
                           "QLUSER", "QLDICTIONARYLANGUAGE", "QLDOCUMENTLANGUAGE", "QLWORD", "QLRULE", "QLRULELIST"})
    FTables->Add(Name, FDatabase->CreateTable(Name, false));
  FTables->Add("QLSEGMENTLINK", FDatabase->CreateTable("QLSEGMENTLINK", ReadOnly));
  FTables->Add("QLWORDLINK", FDatabase->CreateTable("QLWORDLINK", false));
  FTables->Add("QLSEGMENT", FDatabase->CreateTable("QLSEGMENT", true));
}

void TAccessTranslationMemory::Repair(const TTmProgressEvent&) { throw TmException(res::STmAccessNoRepair); }

// ---- the server back-ends ------------------------------------------------------------------------------

void TRDBMSTranslationMemory::AppendObject(TTmBaseObject& Record) {
  if (HasStatements(Record)) AppendByStatement(Record);
  else TDatabaseTranslationMemory::AppendObject(Record);
}

std::unique_ptr<TTmBaseObject> TRDBMSTranslationMemory::DoFindObject(const TQlClass& RecordClass,
                                                                     const AnsiString& KeyFields, bool CaseInsensitive,
                                                                     const std::vector<TQlVariant>& Values) {
  std::unique_ptr<TTmBaseObject> Record = CreateObject(RecordClass);
  const TTmTableDef* Table = FindTmTableDef(Record->GetTableName());
  if (CaseInsensitive || !Table || !HasStatements(*Record) || Values.empty())
    return TDatabaseTranslationMemory::DoFindObject(RecordClass, KeyFields, CaseInsensitive, Values);
  std::vector<TQlVariant> Bound;
  const AnsiString Sql =
      AnsiString("SELECT * FROM ") + Table->Name + KeyCondition(*Table, KeyFields, Values, "AND", false, Bound) +
      KeyQueryHint();
  TQlDataSet& Statement = KeptStatement(Sql);
  FDatabase->SetParams(Statement, Bound);
  FDatabase->OpenDataSet(Statement);
  const bool Found = !Statement.IsEmpty();
  if (Found) {
    Statement.First();
    Record->ReadFromDataSet(Statement);
  }
  Statement.Close();
  return Found ? std::move(Record) : nullptr;
}

bool TRDBMSTranslationMemory::DoUpdateObject(TTmBaseObject& Record) {
  if (Record.GetKind() != 15) return TDatabaseTranslationMemory::DoUpdateObject(Record);
  AnsiString Sql;
  TTmParams Params;
  Record.GetUpdateStatement(Sql, Params);
  TQlDataSet& Statement = KeptStatement(Sql);
  BindByName(*FDatabase, Statement, Params);
  FDatabase->ExecQuery(Statement);
  return true;
}

TTmSegmentList TRDBMSTranslationMemory::QueryFuzzyCandidates(const std::vector<int>& StemIds, int LanguageId,
                                                             int MinCommon) {
  if (StemIds.empty()) return {};
  std::vector<TQlVariant> Values{LanguageId};
  AnsiString Sql = "SELECT QLSEGMENT.* FROM QLSEGMENT WHERE QLSEGMENT.LANGID=:LANGID AND QLSEGMENT.STEMID " +
                   GetSubqueryOperator() + (GetSubqueryOperator() == "IN" ? " (" : " ANY (") +
                   "SELECT QLSTEMLINK.SEGMENTSTEMID FROM QLSTEMLINK WHERE " + StemConditions(StemIds, Values);
  // Only segment stems that share enough of the stems.
  if (MinCommon > 1) Sql += " GROUP BY QLSTEMLINK.SEGMENTSTEMID HAVING COUNT(*)>=" + std::to_string(MinCommon);
  Sql += ")";
  auto Query = OpenQuery(Sql, Values);
  return ReadSegmentRows(*Query);
}

// ---- SQL Server ----------------------------------------------------------------------------------------

std::unique_ptr<TTmBaseObject> TMSSQLTranslationMemory::CreateObject(const TQlClass& RecordClass) {
  std::unique_ptr<TTmBaseObject> Record = TRDBMSTranslationMemory::CreateObject(RecordClass);
  if (auto* Id = dynamic_cast<TTmIdObject*>(Record.get())) Id->Identity = true;
  return Record;
}

int TMSSQLTranslationMemory::NewId(const AnsiString& TableName) {
  const TTmTableDef* Table = FindTmTableDef(TableName);
  if (!Table || !Table->FindColumn("ID")) throw TmException(Format(res::STmTableMissing, {Utf8ToWide(TableName)}));
  const int64_t Current = ScalarQuery(AnsiString("SELECT IDENT_CURRENT('") + Table->Name + "')", {}, 0);
  if (Current != 0) return static_cast<int>(Current + 1);
  auto Rows = OpenQuery(AnsiString("SELECT * FROM ") + Table->Name, {});
  return Rows->IsEmpty() ? 0 : 1;
}

// ---- dbExpress -----------------------------------------------------------------------------------------

namespace {

// The generators of the Interbase memories, by table.
const char* GeneratorOf(std::string_view Table) {
  if (SameTextAscii(Table, "QLSEGMENT")) return "SEGMENT_ID_GEN";
  if (SameTextAscii(Table, "QLSTEM")) return "STEM_ID_GEN";
  if (SameTextAscii(Table, "QLSEGMENTSTEM")) return "SEGMENTSTEM_ID_GEN";
  return nullptr;
}

}  // namespace

bool TDBExpressTranslationMemory::UsesTables() { return FDatabase->GetDatabaseType() == dtMySql323; }

int TDBExpressTranslationMemory::NewId(const AnsiString& TableName) {
  if (FDatabase->GetDatabaseType() == dtInterbase)
    if (const char* Generator = GeneratorOf(TableName))
      return static_cast<int>(
          ScalarQuery(AnsiString("SELECT GEN_ID(") + Generator + ", 1) FROM RDB$DATABASE", {}, 0) + 1);
  return TRDBMSTranslationMemory::NewId(TableName);
}

// Every memory on Interbase: new segment ids come from SEGMENT_ID_GEN with or without the fuzzy tables.
void TDBExpressTranslationMemory::CreateGenerators() {
  if (FDatabase->GetDatabaseType() != dtInterbase) return;
  for (const char* Table : {"QLSEGMENT", "QLSTEM", "QLSEGMENTSTEM"})
    FDatabase->ExecSQL(AnsiString("CREATE GENERATOR ") + GeneratorOf(Table));
}

void TDBExpressTranslationMemory::DropGenerators() {
  if (FDatabase->GetDatabaseType() != dtInterbase) return;
  for (const char* Table : {"QLSEGMENT", "QLSTEM", "QLSEGMENTSTEM"})
    Execute(AnsiString("DELETE FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '") + GeneratorOf(Table) + "'", {});
}

void TDBExpressTranslationMemory::Repair(const TTmProgressEvent& OnProgress) {
  if (FDatabase->GetDatabaseType() == dtInterbase) {
    Close();
    FDatabase->Connect();
    try {
      std::vector<AnsiString> Indexes;
      auto Query = OpenQuery(
          "SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'QLSEGMENT' AND RDB$INDEX_NAME STARTING "
          "'QLSEGMENT'",
          {});
      for (Query->First(); !Query->Eof(); Query->Next()) {
        AnsiString Name = Query->Field(0).Value().AsString();
        while (!Name.empty() && Name.back() == ' ') Name.pop_back();
        Indexes.push_back(Name);
      }
      Query.reset();
      if (IsFuzzy())
        for (const char* Name : {"QLSTEM1IDX", "QLSEGMENTSTEM1IDX"}) Indexes.emplace_back(Name);
      const int Total = static_cast<int>(Indexes.size());
      int Position = 0;
      for (const AnsiString& Name : Indexes) {
        ++Position;
        // Index names come from the catalogue; only plain names reach the statement.
        if (!IsPlainSqlName(Name)) continue;
        if (OnProgress) OnProgress(*this, Format(res::STmRebuildingIndex, {Utf8ToWide(Name)}), Position, Total);
        FDatabase->ExecSQL("ALTER INDEX " + Name + " INACTIVE");
        FDatabase->ExecSQL("ALTER INDEX " + Name + " ACTIVE");
      }
      if (OnProgress) OnProgress(*this, res::STmPleaseWait, Total, Total);
    } catch (...) {
      FDatabase->Disconnect();
      throw;
    }
    FDatabase->Disconnect();
    Open();
  }
  TRDBMSTranslationMemory::Repair(OnProgress);
}

// ---- MySQL ---------------------------------------------------------------------------------------------

void TMySQLTranslationMemory::Open() {
  FDatabase->Connect();
  // Each statement sees what other writers committed, so a new id asked for again after a
  // collision is a fresh one.
  FDatabase->ExecSQL("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
  // A duplicate key can be met while the row that holds it is not yet seen by plain reads (the
  // other writer's commit still under way): the look-ups after it read as a locking read does.
  FCommittedRead = " LOCK IN SHARE MODE";
  TRDBMSTranslationMemory::Open();
}

TTmSegmentList TMySQLTranslationMemory::QueryFuzzyCandidates(const std::vector<int>& StemIds, int LanguageId,
                                                             int MinCommon) {
  if (StemIds.empty()) return {};
  std::vector<TQlVariant> Values;
  const AnsiString Sql =
      "SELECT QLSEGMENT.* FROM QLSTEMLINK LEFT JOIN QLSEGMENT ON QLSEGMENT.STEMID = QLSTEMLINK.SEGMENTSTEMID WHERE (" +
      StemConditions(StemIds, Values) + ") AND QLSEGMENT.LANGID=:LANGID";
  Values.emplace_back(LanguageId);
  auto Query = OpenQuery(Sql, Values);
  // A segment comes once per stem it shares: kept once, when it shares enough of them.
  TTmSegmentList Rows = ReadSegmentRows(*Query), Result;
  std::map<int, int> Shared;
  for (const auto& Row : Rows) ++Shared[Row->GetId()];
  for (auto& Row : Rows) {
    int& Count = Shared[Row->GetId()];
    if (Count >= MinCommon) Result.push_back(std::move(Row));
    Count = 0;  // the first row of the segment only
  }
  return Result;
}

// ---- ODBC data sources ---------------------------------------------------------------------------------

void TOdbcTranslationMemory::Open() {
  FDatabase->Connect();
  const bool MySql = IsPlatformOdbcDbms(FDatabase->GetDBMSName());
  if (MySql) FDatabase->ExecSQL("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
  FCommittedRead = MySql ? " LOCK IN SHARE MODE" : "";
  TRDBMSTranslationMemory::Open();
}

namespace {

// The memory's tables against what a dBase table holds: field names of ten characters at most,
// texts of at most 254, no dates with times, and (made here) no memo or blob fields. The names and
// types are the memory's stored form on every back-end, so a table that does not fit is not made
// otherwise; empty when every table fits.
AnsiString DBaseMisfits(uint8_t Options, const std::function<int(int)>& SizeOf) {
  std::vector<AnsiString> Names, Texts, Times, Memos;
  for (const TTmTableDef& Table : TmTableDefs()) {
    if (!TmTableInMemory(Table, Options)) continue;
    for (const TTmColumnDef& C : Table.Columns) {
      const AnsiString Field = AnsiString(Table.Name) + "." + C.Name;
      if (strlen(C.Name) > 10) Names.push_back(Field);
      if (C.Type == ftString && SizeOf(C.Size) > 254) Texts.push_back(Field + " (" + std::to_string(SizeOf(C.Size)) + ")");
      if (C.Type == ftDateTime) Times.push_back(Field);
      if (C.Type == ftMemo || C.Type == ftBlob) Memos.push_back(Field);
    }
  }
  auto Some = [](const std::vector<AnsiString>& Fields) {
    AnsiString Text;
    for (size_t I = 0; I < Fields.size() && I < 3; ++I) Text += (I ? ", " : "") + Fields[I];
    if (Fields.size() > 3) Text += " and " + std::to_string(Fields.size() - 3) + " more";
    return Text;
  };
  std::vector<AnsiString> Parts;
  if (!Names.empty()) Parts.push_back("field names longer than the 10 characters a dBase table takes (" + Some(Names) + ")");
  if (!Texts.empty()) Parts.push_back("texts longer than the 254 characters a dBase field holds (" + Some(Texts) + ")");
  if (!Times.empty()) Parts.push_back("dates with times, which dBase tables do not hold (" + Some(Times) + ")");
  if (!Memos.empty()) Parts.push_back("memo and blob fields, which dBase tables are not made with here (" + Some(Memos) + ")");
  if (Parts.empty()) return {};
  AnsiString Text = "A translation memory cannot be kept in dBase tables: its tables need ";
  for (size_t I = 0; I < Parts.size(); ++I) Text += (I == 0 ? "" : I + 1 == Parts.size() ? " and " : "; ") + Parts[I];
  return Text + ". A folder of Paradox tables can hold one.";
}

}  // namespace

void TBDETranslationMemory::CreateTables() {
  if (GetDatabase()->GetDatabaseType() == dtDbase) {
    const AnsiString Why = DBaseMisfits(FOptions, [this](int Size) { return SizeOf(Size); });
    if (!Why.empty()) {
      ReportError(Format(res::STmCannotCreate, {Utf8ToWide(Why)}));
      return;
    }
  }
  TDatabaseTranslationMemory::CreateTables();
}

}  // namespace ql
