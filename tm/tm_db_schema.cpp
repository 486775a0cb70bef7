// The schema operations of a database memory: creating the tables and their first rows, checking
// the stored version, upgrading older memories, new ids and the prepared queries.
#include <string>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/str_utils.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/password_cipher.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"
#include "tm/tm_common.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

// Creates the tables of a database memory, checks the stored version when one is opened, and
// brings older ones up to date. CreateTables builds the tables in one unit of work and writes the
// first rows in a second, then prepares the named queries. CheckVersion reads QLINFORMATION into
// FVersion and FOptions, lets Upgrade run UpgradeStep until the version is current, and then asks
// RequireTables whether the tables are there. FOptions decides which tables, indexes, foreign keys
// and queries a memory has, so it must be set before any of them is made. NewId hands out row ids
// from the highest one stored.
bool Contains(const std::vector<AnsiString>& Names, std::string_view Name) {
  for (const AnsiString& N : Names)
    if (SameTextAscii(N, Name)) return true;
  return false;
}

// A stored number: decimal digits only, else false.
bool ParseNumber(const AnsiString& Text, int& Value) {
  // Ten characters at most keep N far inside 64 bits, so the loop needs no overflow test.
  // "2147483648" passes the loop and is refused by the INT32_MAX test after it. Value is left
  // alone whenever the result is false.
  if (Text.empty() || Text.size() > 10) return false;
  int64_t N = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return false;
    N = N * 10 + (C - '0');
  }
  if (N > INT32_MAX) return false;
  Value = static_cast<int>(N);
  return true;
}

}  // namespace

// Table definitions give some sizes as symbols that stand for this memory's own limits. Any other
// number is taken as the size itself, so a literal size must not equal one of these constants.
int TDatabaseTranslationMemory::SizeOf(int Size) const {
  switch (Size) {
    case tsMaxData: return FMaxDataLength;
    case tsMapBlob: return FMapBlobSize;
    case tsLongData: return FLongDataSize;
    default: return Size;
  }
}

AnsiString TDatabaseTranslationMemory::ColumnTypeText(TFieldType Type, int Size) {
  // SQLite gives a column declared MEMO numeric affinity, which would turn a long text of digits
  // into a number: long texts are declared as text there.
  if (Type == ftMemo && FDatabase->GetProviderKind() == pkDbisam) Type = ftString;
  AnsiString Text = FDatabase->GetProvider().GetFieldTypeSQL(Type);
  const size_t At = Text.find("%d");
  // Only the first "%d" is filled in, and a type text without one is returned as the provider gave
  // it. For PASS2, declared with 200, the 200 lands in that place.
  if (At != AnsiString::npos) Text.replace(At, 2, std::to_string(SizeOf(Size)));
  return Text;
}

// The statement is built up inside the database object, so the calls must keep this order: begin,
// fields, keys and indexes, end of list, execute. The upgrade passes a null DataSet, CreateTables
// the one from FTables.
void TDatabaseTranslationMemory::CreateTable(const TTmTableDef& Table, TQlDataSet* DataSet) {
  TQlDatabase& Db = *FDatabase;
  const bool MsSql = Db.GetDatabaseType() == dtAdo && Db.GetDBMSName() == "Microsoft SQL Server";
  // On SQLite and Oracle a link table gets one plain index for each key field instead of a primary
  // key. Those indexes are not unique, so code that adds links, such as LinkSegment, looks for an
  // existing row first.
  const bool NoLinkKey = Table.LinkKey && (Db.GetProviderKind() == pkDbisam || Db.GetDatabaseType() == dtOracle);
  const bool Sqlite = Db.GetProviderKind() == pkDbisam;
  Db.BeginCreateTable(Table.Name, DataSet);
  for (const TTmColumnDef& Column : Table.Columns) {
    const TFieldType Type = Column.Type == ftMemo && Sqlite ? ftString : Column.Type;
    Db.AddField(Column.Name, Type, Column.Required, SizeOf(Column.Size));
    // The text is appended right behind the column just added, so this must stay directly after
    // AddField. Counting from 0 agrees with NewId, which gives 0 for an empty table.
    if (MsSql && Table.PrimaryKey.size() == 1 && Table.PrimaryKey[0] == "ID" && SameTextAscii(Column.Name, "ID"))
      Db.AppendSQL(" IDENTITY(0,1)");
  }
  if (NoLinkKey) {
    for (const AnsiString& Field : Table.PrimaryKey) Db.AddIndex(Table.Name, {Field}, 0);
  } else {
    Db.AddPrimaryKey(Table.PrimaryKey);
    // Where the back-end has no primary keys, a unique index takes over the task of refusing
    // duplicate keys.
    if (!Db.SupportsPrimaryKey()) Db.AddIndex(Table.Name, Table.PrimaryKey, ixPrimary | ixUnique);
  }
  // An index is made when every option bit it needs is set. One that needs tmoFuzzy is left out of
  // a memory with only tmoMultiUser, and one that needs nothing passes in any memory.
  for (const TTmIndexDef& Index : Table.Indexes)
    if ((Index.Needs & FOptions) == Index.Needs) Db.AddIndex(Table.Name, Index.Fields, Index.Options);
  for (const TTmForeignKeyDef& Key : Table.ForeignKeys) {
    const TTmTableDef* Target = FindTmTableDef(Key.Table);
    // A foreign key is also dropped when its target table is not part of this memory, since the
    // reference would point at a table that is not created.
    if ((Key.Needs & FOptions) == Key.Needs && Target && TmTableInMemory(*Target, FOptions))
      Db.AddForeignKey(Key.Fields, Key.Table, Key.RefFields);
  }
  Db.EndFieldList();
  Db.ExecuteCreateTable();
}

// CheckVersion refuses a memory that lacks either the VERSION or the OPTIONS row, so both are
// written here. The options are cut to the same two bits that CheckVersion keeps when it reads
// them back.
void TDatabaseTranslationMemory::WriteInitialRows() {
  const AnsiString Insert = "INSERT INTO QLINFORMATION (NAME,DATA) VALUES (:NAME,:DATA)";
  Execute(Insert, {TQlVariant("VERSION"), TQlVariant(std::to_string(TmCurrentVersion))});
  Execute(Insert, {TQlVariant("OPTIONS"), TQlVariant(std::to_string(FOptions & (tmoMultiUser | tmoFuzzy)))});
  auto User = CreateTmObject<TTmUserObject>();
  User->SetId(NewId("QLUSER"));
  User->Name = TmDefaultUserName;
  User->FullName = u"Default User";
  StorePassword(*User, TmDefaultUserPassword);
  User->Active = true;
  User->Policy = 255;
  AppendObject(*User);
}

// The data sets come first because each table's creation is handed its entry from FTables. A
// failure in either unit of work is rolled back and reported, and the method returns before any
// query is prepared.
void TDatabaseTranslationMemory::CreateTables() {
  CreateTableDataSets();
  StartWork();
  try {
    for (const TTmTableDef& Table : TmTableDefs())
      if (TmTableInMemory(Table, FOptions)) CreateTable(Table, FTables->Find(Table.Name));
    CreateGenerators();
    CommitWork();
  } catch (const Exception& E) {
    RollbackWork();
    ReportError(Format(res::STmCannotCreate, {E.Message()}));
    return;
  }
  // The tables are already committed here, so a failure while writing the rows takes back the rows
  // alone and has its own message.
  StartWork();
  try {
    WriteInitialRows();
    CommitWork();
  } catch (const Exception& E) {
    RollbackWork();
    ReportError(Format(res::STmCannotInitialize, {E.Message()}));
    return;
  }
  PrepareQueries();
}

// Leaves the connection as it found it: if it had to connect, it disconnects again on success and
// on failure alike. Everything that is wrong with the memory comes out as an exception.
void TDatabaseTranslationMemory::CheckVersion() {
  const bool WasConnected = FDatabase->IsConnected();
  if (!WasConnected) FDatabase->Connect();
  try {
    std::vector<AnsiString> Names;
    FDatabase->GetTableNames(Names);
    // These four tables together mark a memory that gets its own message. The test must come
    // before the one for QLINFORMATION, which could otherwise answer with the general one.
    if (Contains(Names, "QLTRANSLATION") && Contains(Names, "QLIMPORT") && Contains(Names, "QLNATIVE") &&
        Contains(Names, "QLTRANSLATIONIMPORT"))
      throw TmException(res::STmVersion51);
    if (!Contains(Names, "QLINFORMATION")) throw TmException(res::STmInvalid);
    AnsiString Version, Options, Marker;
    bool HasVersion = false, HasOptions = false, HasMarker = false;
    try {
      auto Info = OpenQuery("SELECT NAME, DATA FROM QLINFORMATION", {});
      for (Info->First(); !Info->Eof(); Info->Next()) {
        const AnsiString Name = Info->Field(0).Value().AsString();
        const AnsiString Data = Info->Field(1).Value().AsString();
        // Unlike table names, these names are compared with case. Rows with other names are
        // ignored, and if a name occurs twice the row read last counts.
        if (Name == "VERSION") HasVersion = true, Version = Data;
        else if (Name == "OPTIONS") HasOptions = true, Options = Data;
        else if (Name == TmUpgradeMarker) HasMarker = true, Marker = Data;
      }
    } catch (const Exception&) {
      throw TmException(res::STmInvalid);
    }
    // The marker is tested before the version because VERSION is rewritten only at the end of an
    // upgrade. A half-upgraded memory still shows its old number and would otherwise be upgraded a
    // second time.
    if (HasMarker) throw TmException(Format(res::STmHalfUpgraded, {Utf8ToWide(Marker)}));
    int VersionNumber = 0, OptionsNumber = 0;
    if (!HasVersion || !HasOptions || !ParseNumber(Version, VersionNumber) || !ParseNumber(Options, OptionsNumber))
      throw TmException(res::STmInvalid);
    FVersion = VersionNumber;
    // Set before Upgrade runs, since CreateTable reads the options to choose indexes and foreign
    // keys.
    FOptions = static_cast<uint8_t>(OptionsNumber & (tmoMultiUser | tmoFuzzy));
    if (FVersion != TmCurrentVersion) {
      // A newer memory, or a number that no version ever had, is not used.
      bool Known = false;
      for (int V : TmSchemaVersions()) Known = Known || V == FVersion;
      if (!Known) throw TmException(res::STmInvalid);
      Upgrade();
    }
    // Comes after the upgrade, which may have created some of the tables asked for here.
    RequireTables();
  } catch (...) {
    if (!WasConnected) FDatabase->Disconnect();
    throw;
  }
  if (!WasConnected) FDatabase->Disconnect();
}

// Checks table names, not columns, and stops at the first one missing. The names are read afresh
// because an upgrade may have changed them since CheckVersion listed them.
void TDatabaseTranslationMemory::RequireTables() {
  std::vector<AnsiString> Names;
  FDatabase->GetTableNames(Names);
  for (const TTmTableDef& Table : TmTableDefs())
    if (TmTableInMemory(Table, FOptions) && !Contains(Names, Table.Name))
      throw TmException(Format(res::STmTableMissing, {Utf8ToWide(Table.Name)}));
}

// The whole upgrade is one piece of work: where the back-end can undo schema changes (SQLite) a
// failure leaves the memory as it was; elsewhere the marker row stays and later opens refuse the
// half-upgraded memory. The version is written only when every step has run.
void TDatabaseTranslationMemory::Upgrade() {
  // Kept because each step moves FVersion on, while the marker, the messages and the reset after a
  // failure need the number the memory started with.
  const int From = FVersion;
  StartWork();
  try {
    // Written before any step: a server such as MySQL commits with each schema change, and the
    // marker is then committed along with the first one.
    Execute("INSERT INTO QLINFORMATION (NAME,DATA) VALUES (:NAME,:DATA)",
            {TQlVariant(TmUpgradeMarker), TQlVariant(std::to_string(From))});
    // Each step must move FVersion on, or this loop would not end. A memory at 3 goes to 65539,
    // then 131075 and so on up to TmCurrentVersion; a number without a step ends the upgrade with
    // an error.
    while (FVersion != TmCurrentVersion)
      if (!UpgradeStep(FVersion)) throw TmException(res::STmInvalid);
    StoreVersion(TmCurrentVersion);
    Execute("DELETE FROM QLINFORMATION WHERE NAME=:NAME", {TQlVariant(TmUpgradeMarker)});
    CommitWork();
  } catch (const Exception& E) {
    RollbackWork();
    FVersion = From;
    // Starts as true so that a memory whose marker cannot be read after the rollback counts as
    // half upgraded. Only a count of 0 shows that the rollback undid everything, and then the
    // original error is reported instead.
    bool Half = true;
    try {
      Half = ScalarQuery("SELECT COUNT(NAME) FROM QLINFORMATION WHERE NAME=:NAME", {TQlVariant(TmUpgradeMarker)}, 0) > 0;
    } catch (const Exception&) {
    }
    if (Half) throw TmException(Format(res::STmHalfUpgraded, {Utf8ToWide(std::to_string(From))}));
    throw TmException(Format(res::STmUpgradeFailed, {Utf8ToWide(std::to_string(From)), E.Message()}));
  }
}

void TDatabaseTranslationMemory::StoreVersion(int Version) {
  Execute("UPDATE QLINFORMATION SET DATA=:DATA WHERE NAME=:NAME",
          {TQlVariant(std::to_string(Version)), TQlVariant("VERSION")});
}

// The table is looked up in the engine's list first, so that its columns are asked for under the
// name as stored, whatever its case. False can also mean that there is no engine or no such table.
bool TDatabaseTranslationMemory::ColumnExists(const AnsiString& Table, const AnsiString& Column) {
  TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
  if (!Engine) return false;
  for (const AnsiString& Name : Engine->TableNames())
    if (SameTextAscii(Name, Table)) {
      for (const TQlColumnInfo& Info : Engine->TableColumns(Name))
        if (SameTextAscii(Info.Name, Column)) return true;
      return false;
    }
  return false;
}

// Name must be one that FindTmTableDef knows, because its result is used without a test.
void TDatabaseTranslationMemory::CreateMissingTable(const char* Name) {
  if (!FDatabase->TableExists(Name)) CreateTable(*FindTmTableDef(Name), nullptr);
}

void TDatabaseTranslationMemory::DropTableIfExists(const AnsiString& Name) {
  if (!FDatabase->TableExists(Name)) return;
  auto Table = FDatabase->CreateTable(Name, false);
  FDatabase->DropTable(*Table);
}

// For SQLite only, as it reads sqlite_master. The table is renamed, created anew from its
// definition, filled from the old one and the old one dropped; columns the definition no longer
// has are lost.
void TDatabaseTranslationMemory::RebuildTable(const TTmTableDef& Table) {
  TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
  const AnsiString Name = Table.Name, Old = Name + "_OLD";
  // The old indexes go first: their names are those the new table's indexes take.
  auto Indexes = OpenQuery("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=:T AND sql IS NOT NULL",
                           {TQlVariant(Name)});
  // The query leaves out indexes without SQL text, which SQLite makes itself for keys and unique
  // columns and does not let anyone drop.
  for (Indexes->First(); !Indexes->Eof(); Indexes->Next())
    FDatabase->ExecSQL("DROP INDEX " + Engine->QuoteName(Indexes->Field(0).Value().AsString()));
  // Must be read before the rename, because afterwards Name belongs to the new table.
  const std::vector<TQlColumnInfo> OldColumns = Engine->TableColumns(Name);
  FDatabase->ExecSQL("ALTER TABLE " + Name + " RENAME TO " + Old);
  CreateTable(Table, nullptr);
  AnsiString Columns, Values;
  for (const TTmColumnDef& Column : Table.Columns) {
    bool Had = false;
    for (const TQlColumnInfo& Info : OldColumns) Had = Had || SameTextAscii(Info.Name, Column.Name);
    AnsiString Value = Column.Name;
    // A column the old table lacked is left out of the copy if it may be empty. A required one
    // gets a constant: empty text for ftString, the current time for ftDateTime, 0 for every other
    // type.
    if (!Had) {
      if (!Column.Required) continue;
      Value = Column.Type == ftString ? "''" : Column.Type == ftDateTime ? "CURRENT_TIMESTAMP" : "0";
    }
    // Both lists grow together, so each value stands at its column's place. If the old table had
    // ID and NAME and the new one also requires a number STATUS, the copy inserts (ID,NAME,STATUS)
    // and selects ID,NAME,0.
    Columns += (Columns.empty() ? "" : ",") + AnsiString(Column.Name);
    Values += (Values.empty() ? "" : ",") + Value;
  }
  FDatabase->ExecSQL("INSERT INTO " + Name + " (" + Columns + ") SELECT " + Values + " FROM " + Old);
  FDatabase->ExecSQL("DROP TABLE " + Old);
}

// Takes a memory from one version to the next, sets FVersion to the number reached and returns
// false if there is no step for From. A step that fails throws, and Upgrade takes over.
bool TDatabaseTranslationMemory::UpgradeStep(int From) {
  const bool Sqlite = FDatabase->GetProviderKind() == pkDbisam;
  switch (From) {
    case 3: {
      if (IsFuzzy()) {
        CreateMissingTable("QLSEGMENTSTEM");
        CreateMissingTable("QLSTEM");
        // The presence of QLBLOCKLIST shows that QLBLOCKWORD is the earlier kind too. Both go with
        // their rows, and the call below creates QLBLOCKWORD again; without QLBLOCKLIST an
        // existing QLBLOCKWORD is kept.
        if (FDatabase->TableExists("QLBLOCKLIST")) {
          DropTableIfExists("QLBLOCKWORD");
          DropTableIfExists("QLBLOCKLIST");
        }
        CreateMissingTable("QLBLOCKWORD");
        CreateMissingTable("QLSTEMLINK");
      }
      // A missing QLRULELIST means rules still hang directly on documents. The document column is
      // exchanged and QLRULE is created again empty, so earlier rules and their ties to documents
      // are not carried over.
      if (!FDatabase->TableExists("QLRULELIST")) {
        CreateTable(*FindTmTableDef("QLRULELIST"), nullptr);
        if (ColumnExists("QLDOCUMENT", "RULEID")) FDatabase->ExecSQL("ALTER TABLE QLDOCUMENT DROP COLUMN RULEID");
        if (!ColumnExists("QLDOCUMENT", "RULELISTID")) FDatabase->ExecSQL("ALTER TABLE QLDOCUMENT ADD RULELISTID Integer");
        DropTableIfExists("QLRULE");
        CreateTable(*FindTmTableDef("QLRULE"), nullptr);
      }
      // Scripts were once stored as numbers.
      int ScriptSize = 0;
      if (TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection())
        for (const TQlColumnInfo& Info : Engine->TableColumns("QLLANGUAGE"))
          if (SameTextAscii(Info.Name, "SCRIPT")) ScriptSize = Info.Size;
      // The declared width tells the two forms apart. The size stays 0 when the column is not
      // found, and then nothing is converted.
      if (ScriptSize > 4) {
        auto Rows = OpenQuery("SELECT ID, SCRIPT FROM QLLANGUAGE", {});
        for (Rows->First(); !Rows->Eof(); Rows->Next()) {
          int Number = 0;
          // Text that is not a number is left as it is. Numbers above 255 are skipped because the
          // cast below would wrap them, turning 256 into 0.
          if (!ParseNumber(Rows->Field(1).Value().AsString(), Number) || Number > 255) continue;
          AnsiString Code = GetScriptCode(static_cast<uint8_t>(Number));
          if (Code.empty()) Code = "$";
          // A row that cannot be updated keeps its old value and does not stop the upgrade.
          try {
            Execute("UPDATE QLLANGUAGE SET SCRIPT=:SCRIPT WHERE ID=:ID", {TQlVariant(Code), Rows->Field(0).Value()});
          } catch (const Exception&) {
          }
        }
      }
      FVersion = 65539;
      return true;
    }
    case 65539:
      // The column is upper-cased to match the parameter, so the stored name is found in any case.
      // 255 is also the policy WriteInitialRows gives the first user.
      Execute("UPDATE QLUSER SET POLICY=255 WHERE Upper(NAME)=:NAME", {TQlVariant("QUILLORY")});
      FVersion = 131075;
      return true;
    case 131075:
      for (const char* Table : {"QLCONTEXT", "QLDICTIONARY", "QLDOCUMENT", "QLRULELIST"})
        if (ColumnExists(Table, "DESCRIPTION")) {
          if (FDatabase->GetDatabaseType() == dtInterbase)
            FDatabase->ExecSQL(AnsiString("ALTER TABLE ") + Table + " ALTER COLUMN DESCRIPTION TO DESCR");
          else
            FDatabase->ExecSQL(AnsiString("ALTER TABLE ") + Table + " RENAME COLUMN DESCRIPTION TO DESCR");
        }
      FVersion = 196611;
      return true;
    case 196611: {
      // SQLite cannot change an existing column with ALTER TABLE, so the tables are rebuilt from
      // their definitions. MySQL has DATA made nullable because the loop below sets it to NULL for
      // long texts.
      if (Sqlite) {
        RebuildTable(*FindTmTableDef("QLSEGMENT"));
        RebuildTable(*FindTmTableDef("QLSEGMENTLINK"));
        if (IsFuzzy() && FDatabase->TableExists("QLSTEMLINK")) RebuildTable(*FindTmTableDef("QLSTEMLINK"));
      } else {
        if (!ColumnExists("QLSEGMENT", "DATA_L"))
          FDatabase->ExecSQL("ALTER TABLE QLSEGMENT ADD DATA_L " + ColumnTypeText(ftMemo, tsLongData));
        if (FDatabase->GetProviderKind() == pkMySql)
          FDatabase->ExecSQL("ALTER TABLE QLSEGMENT MODIFY DATA " + ColumnTypeText(ftString, tsMaxData) + " NULL");
      }
      // Texts too long for DATA move to the long column, found by their hash.
      auto Rows = OpenQuery("SELECT ID, DATA FROM QLSEGMENT", {});
      for (Rows->First(); !Rows->Eof(); Rows->Next()) {
        const AnsiString Data = Rows->Field(1).Value().AsString();
        try {
          // Counts UTF-8 bytes and must draw the same line as FillSegment and FindSegment, or
          // moved texts would not be found. With a limit of 100, a text of 99 bytes would stay in
          // DATA and one of 100 would move.
          if (static_cast<int>(Data.size()) < FMaxDataLength)
            Execute("UPDATE QLSEGMENT SET HASHVALUE=0 WHERE ID=:ID", {Rows->Field(0).Value()});
          else
            Execute("UPDATE QLSEGMENT SET DATA_L=:DATA_L, DATA=NULL, HASHVALUE=:HASHVALUE WHERE ID=:ID",
                    {TQlVariant(Data), TQlVariant(SegmentHash(Utf8ToWide(Data))), Rows->Field(0).Value()});
        } catch (const Exception&) {
        }
      }
      FVersion = 262147;
      return true;
    }
    case 262147:
      // The map tables are replaced by empty ones, so their rows are not carried over.
      if (IsFuzzy()) {
        DropTableIfExists("QLMAP");
        DropTableIfExists("QLMAPSHEADER");
        CreateTable(*FindTmTableDef("QLMAPSHEADER"), nullptr);
        CreateTable(*FindTmTableDef("QLMAP"), nullptr);
      }
      FVersion = 327683;
      return true;
    case 327683:
      if (!ColumnExists("QLUSER", "PASS2"))
        FDatabase->ExecSQL("ALTER TABLE QLUSER ADD PASS2 " + ColumnTypeText(ftString, 200));
      if (ColumnExists("QLUSER", "PASS")) {
        // The scrambled passwords take the enciphered form every client of this version reads,
        // keyed with each user's name; the scrambled column goes.
        auto Rows = OpenQuery("SELECT ID, PASS, NAME FROM QLUSER", {});
        // No failure is swallowed in this loop, unlike in the segment and script loops: an error
        // ends the upgrade before the old column, the source of the passwords, is dropped.
        for (Rows->First(); !Rows->Eof(); Rows->Next()) {
          auto User = CreateTmObject<TTmUserObject>();
          // The name must be set before SetPassword, since the enciphered form depends on it.
          User->Name = Utf8ToWide(Rows->Field(2).Value().AsString());
          AnsiString Plain = DescrambleSetting(Rows->Field(1).Value().AsString());
          User->SetPassword(AnsiToWide(Plain, 0));
          WipeBytes(Plain.data(), Plain.size());
          Execute("UPDATE QLUSER SET PASS2=:PASS2 WHERE ID=:ID", {TQlVariant(User->Password), Rows->Field(0).Value()});
        }
        FDatabase->ExecSQL(FDatabase->GetDatabaseType() == dtInterbase ? "ALTER TABLE QLUSER DROP PASS"
                                                                       : "ALTER TABLE QLUSER DROP COLUMN PASS");
      }
      FVersion = 393219;
      return true;
    case 393219: {
      // STATUS1 is the old value and STATUS0 the new one. The order matters, because each update
      // fills a value that the one before has just emptied: rows with 0, 1 and 4 become 0, 2, 4,
      // then 1, 2, 4, then 1, 2, 0. Were 0 changed to 1 first, those rows would go on to 2.
      const AnsiString Sql = "UPDATE QLSEGMENT SET STATUS=:STATUS0 WHERE STATUS=:STATUS1";
      Execute(Sql, {2, 1});
      Execute(Sql, {1, 0});
      Execute(Sql, {0, 4});
      FVersion = 458755;
      return true;
    }
    case 458755: FVersion = 524291; return true;
    case 524291:
      if (!ColumnExists("QLSEGMENT", "HOTKEY"))
        FDatabase->ExecSQL("ALTER TABLE QLSEGMENT ADD HOTKEY " + ColumnTypeText(ftString, 2));
      // Ends at the constant instead of a fixed number. Once TmCurrentVersion moves on, this line
      // would jump over any step added after it.
      FVersion = TmCurrentVersion;
      return true;
    default: return false;
  }
}

// Outside a batch nothing is reserved: with 41 as the highest id, two calls without an insert
// between them both return 42. In a batch the first call reads the table and later ones count on,
// giving 42 and then 43.
int TDatabaseTranslationMemory::NewId(const AnsiString& TableName) {
  // The batch's ids are kept under the tables' own names, which callers mostly give.
  if (FBatchOpen)
    if (auto It = FNextIds.find(TableName); It != FNextIds.end()) return It->second++;
  const TTmTableDef* Table = FindTmTableDef(TableName);
  if (!Table || !Table->FindColumn("ID")) throw TmException(Format(res::STmTableMissing, {Utf8ToWide(TableName)}));
  // The batch's transaction holds the write lock: the ids after the first read are its own.
  if (FBatchOpen) {
    // Looked up again under the definition's own name, as the caller may have spelled it
    // differently. A second counter for the same table would give out the same ids twice.
    auto It = FNextIds.find(Table->Name);
    if (It == FNextIds.end()) {
      // The fallback of -1 makes 0 the first id of an empty table.
      const int64_t Max = KeptScalar(AnsiString("SELECT MAX(ID) FROM ") + Table->Name, {}, -1);
      It = FNextIds.emplace(Table->Name, static_cast<int>(Max + 1)).first;
    }
    return It->second++;
  }
  const char* QueryName = SameTextAscii(Table->Name, "QLSEGMENT")       ? "SEGMENT_NEW_ID"
                          : SameTextAscii(Table->Name, "QLSEGMENTSTEM") ? "SEGMENTSTEM_NEW_ID"
                          : SameTextAscii(Table->Name, "QLSTEM")        ? "STEM_NEW_ID"
                                                                   : nullptr;
  // Other tables, and a query that is not prepared, fall through to the plain statement below. The
  // query is closed before it is opened so that it runs again and sees rows added since.
  if (TQlDataSet* Query = QueryName ? GetQuery(QueryName) : nullptr) {
    Query->Close();
    FDatabase->OpenDataSet(*Query);
    const TQlVariant Max = Query->IsEmpty() ? TQlVariant() : Query->Field(0).Value();
    Query->Close();
    return Max.IsNull() ? 0 : static_cast<int>(Max.AsInteger()) + 1;
  }
  const int64_t Max = ScalarQuery(AnsiString("SELECT MAX(ID) FROM ") + Table->Name, {}, -1);
  return static_cast<int>(Max + 1);
}

void TDatabaseTranslationMemory::PrepareQueries() {
  if (!FQueries) FQueries = std::make_unique<TTmDataSetList>();
  for (const TTmNamedQuery& Query : TmNamedQueries()) {
    // Queries that need an option this memory lacks are not added, so callers of GetQuery must be
    // ready for null, as FindStemCandidates is.
    if ((Query.Needs & FOptions) != Query.Needs) continue;
    AnsiString Sql = Query.Sql;
    const size_t At = Sql.find("%s");
    if (At != AnsiString::npos) Sql.replace(At, 2, GetSubqueryOperator());
    FQueries->Add(Query.Name, FDatabase->CreateQuery(Sql, true));
  }
}

// Statements are unprepared only while connected, but the lists are emptied either way. Kept
// statements are released before the early return, so they go even if no named queries were
// prepared.
void TDatabaseTranslationMemory::FreeQueries() {
  FSavepoints.clear();
  if (FDatabase->IsConnected())
    for (auto& Kept : FKept) FDatabase->Unprepare(*Kept.second);
  FKept.clear();
  if (!FQueries) return;
  if (FDatabase->IsConnected())
    for (int I = 0; I < FQueries->Count(); ++I)
      if (TQlDataSet* Query = FQueries->Find(FQueries->Name(I))) FDatabase->Unprepare(*Query);
  FQueries.reset();
}

}  // namespace ql
