// The translation memory kept in a relational database: its schema (creation, version check and
// upgrades, new ids, prepared queries), its lifecycle (create, open, close) and the generic
// record access (append, find, enumerate, update, delete with the document and language
// cascades, count) on a TQlDatabase. The back-end classes at the end fill in what depends on
// the back-end.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tm/database/ql_database.h"
#include "tm/tm_memory.h"
#include "tm/tm_schema.h"
#include "tm/tm_locks.h"
#include "tm/tm_shared.h"
#include "tm/tm_stem_map.h"

namespace ql {

class TStream;
class TQlXmlTag;
class TQlSqlStatement;
class TQlSqlEngine;

// The map's header row and stored pages ("QLMAPSHEADER", "QLMAP") over one connection. The remap
// thread has one over its own connection.
class TTmDatabaseMapStore : public ITmMapStore {
 public:
  explicit TTmDatabaseMapStore(TQlDatabase& Database) : FDatabase(Database) {}
  bool FirstHeader(TTmMapHeaderRow& Row) override;
  int32_t InsertHeader(double Changed, int32_t Pages) override;
  int CountPages(int32_t HeaderId) override;
  void ReadPages(int32_t HeaderId, const std::function<bool(std::string_view Data)>& Page) override;
  void ReplacePages(const TTmMapHeaderRow& Header, const std::vector<std::string>& Pages) override;
  // The user named in the header rows it writes.
  int EditorId = -1;

 private:
  int32_t NextId(const char* Table);
  TQlDatabase& FDatabase;
};

// The segment rows of an open query, in its order.
TTmSegmentList ReadSegmentRows(TQlDataSet& Query);

// Row ids by text, ASCII letters folded as the stem columns' index does: an import asks it several
// times a pair, so the keys sit in one buffer and the slots in one array (open addressing).
class TTmTextIds {
 public:
  int Find(std::string_view Text) const;  // -1 when absent
  void Add(std::string_view Text, int Id);  // a text not yet added
  void Clear();

 private:
  struct TSlot {
    uint32_t Hash = 0, Length = 0;
    size_t Offset = 0;
    int Id = -1;  // -1: empty
  };
  static uint32_t HashOf(std::string_view Text);
  size_t SlotOf(std::string_view Text, uint32_t Hash) const;
  std::vector<TSlot> FSlots;
  std::string FKeys;
  size_t FCount = 0;
};

class TDatabaseTranslationMemory : public TTmTranslationMemory {
 public:
  // Checks (or, with CreateIfMissing, creates) the schema on Database, which the memory does
  // not own.
  TDatabaseTranslationMemory(const AnsiString& Language, bool CreateIfMissing, uint8_t Options, TQlDatabase& Database);
  // Owns Database (an empty connection when none is given).
  TDatabaseTranslationMemory(const AnsiString& Language, bool CreateIfMissing, uint8_t Options,
                             std::unique_ptr<TQlDatabase> Database);
  ~TDatabaseTranslationMemory() override;
  // Connects and checks the schema (creating it when asked): the second step of construction,
  // which the back-end's own operations take part in.
  void Start();

  TQlDatabase* GetDatabase() override { return FDatabase; }
  void SetDatabase(const TQlDatabase* Database, bool Force) override;
  bool IsConnected() override;
  bool Exists() override;
  void Open() override;
  void Close() override;
  int NewId(const AnsiString& TableName) override;
  void AppendObject(TTmBaseObject& Record) override;
  // A new id taken meanwhile by another writer is detected and the row inserted with another.
  int InsertObject(TTmBaseObject& Record) override;
  std::unique_ptr<TTmBaseObject> DoFindObject(const TQlClass& RecordClass, const AnsiString& KeyFields,
                                              bool CaseInsensitive, const std::vector<TQlVariant>& Values) override;
  void DoEnumObjects(const TQlClass& RecordClass, const AnsiString& KeyFields, bool CaseInsensitive,
                     const TTmRecordEvent& OnRecord, const std::vector<TQlVariant>& Values) override;
  bool DoUpdateObject(TTmBaseObject& Record) override;
  bool DoDeleteObject(TTmBaseObject& Record, bool NoTransaction, const TTmProgressEvent& OnProgress) override;
  bool DoFirstObject(TTmBaseObject& Record) override;
  bool DoNextObject(TTmBaseObject& Record) override;
  int DoCountObjects(int Kind, const AnsiString& KeyFields, const std::vector<TQlVariant>& Values,
                     const AnsiString& Conjunction) override;
  void DoReassignUser(const TTmUserObject& FromUser, const TTmUserObject& ToUser) override;
  void DoDeleteObjects(const TQlClass& RecordClass, const AnsiString& KeyFields, const TTmProgressEvent& OnProgress,
                       const std::vector<TQlVariant>& Values) override;
  int CountAllRecords() override;
  void DoClear(const TTmProgressEvent& OnProgress) override;
  TQlDataSet* GetDataSet(const AnsiString& TableName) override;
  bool HasRights(uint8_t Rights) override;
  void CreateTables() override;
  void CheckVersion() override;
  std::unique_ptr<TTmUserObject> FindUser(WideStringView UserName, WideStringView Password) override;
  std::unique_ptr<TTmDocumentObject> AddDocument(WideStringView Name, const AnsiString& LanguageCode,
                                                 WideStringView Description) override;
  int GetLanguageId(const AnsiString& Code, bool Create) override;
  int FindLanguageByCode(const AnsiString& Code) override;
  void LoadLanguages() override;
  void LanguageChanged() override;
  void LoadStopWords() override;
  // Which database types the back-end class serves.
  virtual bool AcceptsDatabaseType(TQlDatabaseType DatabaseType) const = 0;
  void Repair(const TTmProgressEvent& OnProgress) override;

  // The logical map (fuzzy memories with "Mapped" and a "MapName"): loaded, or rebuilt from the
  // stem links, by a thread with a connection of its own; stopped through a flag it tests, and
  // joined before the memory closes.
  void StartMaps();
  void StopMaps();
  bool IsRemapping() const override;
  bool SearchesWhileRemapping() const override { return true; }
  // Waits until the remap thread ended (at most TimeoutMs); true when none runs any more.
  bool WaitForMaps(int TimeoutMs);
  // The map in use, or nullptr (none, or being rebuilt).
  TTmDynamicMap* GetMap();
  // The sorted segment stems that share at least MinCommon of StemIds and have at most MaxStems
  // stems (MaxStems < 0: any number); stems in more segment stems than the threshold are left out.
  std::vector<int> FindMapCandidates(const std::vector<int>& StemIds, int MinCommon, int MaxStems);

  // The session: what reaches the memory again (back-end type, language, version, user, the
  // connection's settings), as a stream or as the element "tm".
  void SaveSessionToStream(TStream& Stream, bool WithLogin);
  void LoadSessionFromStream(TStream& Stream);
  void SaveSessionToXml(TQlXmlTag& Tag, bool WithLogin);
  void LoadSessionFromXml(TQlXmlTag& Tag);
  // New passwords of the embedded memory, which only this program reads, are stored as salted
  // hashes; the other back-ends, whose memories other clients share, store the enciphered form
  // those clients read. A stored password keeps the form it has.
  // Statements run on SQLite: the embedded memory, and the Paradox and dBase tables (our engine
  // over them is SQLite in memory), whose "=" on texts minds case and whose Upper() folds ASCII only.
  bool RunsOnSqlite() const;
  bool StoresPasswordHashes() const;
  void StorePassword(TTmUserObject& User, WideStringView Plain) const;
  // The user of a restored session: the row of that name whose stored password form, or whose
  // password, is Credential.
  std::unique_ptr<TTmUserObject> FindSessionUser(WideStringView UserName, const AnsiString& Credential);
  // The user of that name when Accept takes the stored record; connects for the look-up when
  // the memory is not connected.
  std::unique_ptr<TTmUserObject> ReadUser(WideStringView UserName, const std::function<bool(TTmUserObject&)>& Accept);

  // Users and segment locks (locks only in multi-user memories; -1 means the logged-in user).
  // ChangePassword reports "Invalid password" when OldPassword is not the user's.
  bool ChangePassword(WideStringView OldPassword, WideStringView NewPassword);
  void GetUsers(std::vector<std::unique_ptr<TTmUserObject>>& List);
  int CreateLock();
  // Frees the lock's segments and removes it.
  void DeleteLock(int LockId);
  // The user's first lock, or -1.
  int FindLock(int UserId);
  void ReleaseLocks(int UserId) override;
  void GetLockIds(int UserId, std::vector<int>& List);
  int CountLockedSegments(int UserId);
  // Reserves the document's segments for the logged-in user; Force takes them from other users.
  void LockDocumentSegments(const TTmDocumentObject& Document, bool Force);
  // The document's segments ordered by node: natives, and (when Languages or Statuses restrict)
  // those of the listed languages or of the statuses in Statuses (bit n: status n). LockFilter
  // bit 1 adds segments locked by others, bit 2 those locked by the user.
  std::unique_ptr<TQlDataSet> OpenDocumentSegments(const TTmDocumentObject& Document, const std::vector<int>& Languages,
                                                   bool Lock, bool Force, uint8_t LockFilter, uint8_t Statuses);

  // Storing pairs. A batch commits its transaction after this many pairs (a second or two of
  // the embedded memory), so that other writers, who wait for its locks, get their turn. Not
  // oftener: a batch's pairs change pages all over the indexes, and a commit writes each of them,
  // so that the larger the memory, the more a commit costs.
  static constexpr int BatchPairCount = 10000;
  void BeginBatch(bool LateRefusals = false) override;
  void EndBatch() override;
  int TakeLateRefusals() override { return std::exchange(FLateRefusals, 0); }
  bool AddTranslation(WideStringView Native, WideStringView Translation, int LockId, uint8_t Status,
                      const AnsiString& TranslationLanguage, const TTmDocumentObject* Document) override;
  void StoreNativeAndTranslation(WideStringView Native, WideStringView Translation, int LockId, uint8_t Status,
                                 int DocumentId, const AnsiString& TranslationLanguage);
  // The same, the pair's writes run on the engine's writer thread while it goes on.
  void StoreDeferringWrites(TQlSqlEngine& Engine, WideStringView Native, WideStringView Translation, int LockId,
                            uint8_t Status, int DocumentId, const AnsiString& TranslationLanguage);
  // Stores a segment into Node (a new node when -1, and Node set to it) linked to the document.
  int StoreSegment(int& Node, int StemId, int LockId, uint8_t Status, bool Native, WideStringView Text,
                   const AnsiString& Language, int DocumentId);
  // A segment row made as StoreSegment stores it, not yet stored; Filled, when given, holds the
  // text already (FillSegment).
  std::unique_ptr<TTmSegmentObject> MakeSegment(int Node, int StemId, int LockId, uint8_t Status, bool Native,
                                                WideStringView Text, const AnsiString& Language,
                                                std::unique_ptr<TTmSegmentObject> Filled = nullptr);
  // A new native (of segment stem StemId) and its translation, in a new node, both linked to the
  // document; FilledNative, when given, holds the native's text.
  void StoreNewPair(int StemId, int LockId, uint8_t Status, WideStringView Native, WideStringView Translation,
                    const AnsiString& TranslationLanguage, int DocumentId,
                    std::unique_ptr<TTmSegmentObject> FilledNative = nullptr);
  int AddSegmentToNode(int Node, int DocumentId, int LockId, uint8_t Status, WideStringView Text,
                       const AnsiString& Language);
  void UpdateSegment(int SegmentId, WideStringView Text, uint8_t Status);
  // Dictionary word pairs: the dictionary (QLDICTIONARY) is found by name, the words stored into
  // one node as segments are, each linked to the dictionary. False, with the error reported,
  // when the pair cannot be stored (nothing of it is then kept).
  bool AddDictionaryPair(WideStringView Native, WideStringView Translation, int LockId, uint8_t Status,
                         const AnsiString& TranslationLanguage, WideStringView DictionaryName);
  void StoreWordPair(WideStringView Native, WideStringView Translation, int LockId, uint8_t Status, int DictionaryId,
                     int TranslationLanguageId);
  // Stores a word into Node (a new node when -1, and Node set to it) linked to the dictionary.
  int StoreWord(int& Node, int StemId, int LockId, uint8_t Status, WideStringView Text, int LanguageId,
                int DictionaryId);
  // The word of that language whose text equals Text ignoring case, or nullptr.
  std::unique_ptr<TTmWordObject> FindWord(WideStringView Text, int LanguageId);
  int GetStemId(const WideString& Stem);
  // The links of a new segment stem to its stems, in their order.
  void InsertStemLinks(const std::vector<int>& StemIds, int SegmentStemId);
  // The segment stem row of the segmenter's stems (which must hold the same text).
  int GetSegmentStemId(const WideString& StemText);

  // Finding.
  std::unique_ptr<TTmSegmentObject> FindSegment(WideStringView Text, int LanguageId, int Utf8Length, bool Native,
                                                int Node) override;
  TTmSegmentList FindFuzzyCandidates(int LanguageId, double MinMatch) override;
  TTmSegmentList FindStemCandidates(int LanguageId) override;
  // Segments of the language whose segment stem shares at least MinCommon of StemIds.
  virtual TTmSegmentList QueryFuzzyCandidates(const std::vector<int>& StemIds, int LanguageId, int MinCommon = 1);
  // The sorted ids of the segmenter's stems that the memory knows.
  std::vector<int> FindStemIds();
  bool EnumTranslations(const TTmMatch& Match, int LanguageId, uint8_t MinStatus, const TTmMatchEvent& OnMatch) override;

  // The deleters of documents and languages.
  bool DeleteDocumentSegments(int DocumentId, const TTmProgressEvent& OnProgress);
  void DeleteSegmentCascade(int SegmentId, int DocumentId);
  bool DeleteLanguageCascade(int LanguageId, const TTmProgressEvent& OnProgress);

  // A prepared query by name, or nullptr.
  TQlDataSet* GetQuery(const AnsiString& Name) const { return FQueries ? FQueries->Find(Name) : nullptr; }
  int GetMaxDataLength() const { return FMaxDataLength; }
  const TTmLanguageObject* GetLanguageObject() const { return FLanguageObject.get(); }

 protected:
  virtual AnsiString GetSubqueryOperator() = 0;
  // Whether the table datasets give new ids themselves (else MAX(ID) + 1 is asked for).
  virtual bool IsNavigable() { return false; }
  virtual void CreateGenerators() {}
  virtual void CreateTableDataSets();
  virtual void PrepareQueries();
  virtual void FreeQueries();

  // The schema.
  void CreateTable(const TTmTableDef& Table, TQlDataSet* DataSet);
  void Upgrade();
  bool UpgradeStep(int From);
  void StoreVersion(int Version);
  void RequireTables();
  AnsiString ColumnTypeText(TFieldType Type, int Size);
  int SizeOf(int Size) const;
  bool ColumnExists(const AnsiString& Table, const AnsiString& Column);
  // SQLite cannot change a column: the table is made again as the schema has it, rows copied.
  void RebuildTable(const TTmTableDef& Table);
  void CreateMissingTable(const char* Name);
  void DropTableIfExists(const AnsiString& Name);
  void WriteInitialRows();
  // The pair's texts trimmed; false, with the error reported, when the translation's language is
  // the memory's own.
  bool TakePair(WideStringView Native, WideStringView Translation, const AnsiString& TranslationLanguage,
                WideString& NativeText, WideString& TranslationText);
  // Whether the back-end stores a batch's pairs in one transaction (a pair that fails half-way
  // is taken back with it, and the pairs before it stored again).
  virtual bool BatchesPairs() const { return false; }
  // Whether the back-end inserts a list of rows ("VALUES (...),(...)") in one statement.
  virtual bool InsertsRowLists() const { return false; }
  // Called when the memory's connection is made, before anything else uses it.
  virtual void Connected() {}
  // Called on a new database before the memory's tables are made in it.
  virtual void Creating() {}
  // Called before the memory's connection closes.
  virtual void Disconnecting() {}
  // The text into DATA and HOTKEY, or DATA_L and HASHVALUE when its UTF-8 form is too long.
  void FillSegment(TTmSegmentObject& Segment, WideStringView Text) const;
  bool IsLinked(int DocumentId, int SegmentId);
  // Column=:Param, compared as the column's case-insensitive index compares.
  AnsiString NoCaseEquals(const char* Column, const char* Param) const;
  // A link of the segment to the document unless there is one (or no document).
  void LinkSegment(int DocumentId, int SegmentId);
  // The link row, without asking whether there is one; failures pass on.
  void InsertSegmentLink(int DocumentId, int SegmentId);
  // Rows of one table, made ready by PrepareNewRow (their class locked by the caller), written
  // by one statement; only where the back-end inserts lists of rows.
  void InsertRowList(std::initializer_list<TTmBaseObject*> Records);
  // "INSERT OR FAIL INTO Table (Columns) VALUES (:P0,...),(...)": Rows rows, markers numbered
  // through all of them.
  static AnsiString RowListInsertSql(const AnsiString& Table, const std::vector<AnsiString>& Columns, size_t Rows);

  // One transaction of the memory's own: the back-end's when it gives one, else the engine's;
  // nested ones join the outer one.
  void StartWork();
  void CommitWork();
  void RollbackWork();

  // The table dataset of a record's table, opened.
  TQlDataSet& TableOf(const TTmBaseObject& Record);
  TQlDataSet& OpenTable(const AnsiString& Name);
  // Locate in the table dataset, reading the table again when the row is not in what was read.
  bool LocateFresh(TTmBaseObject& Record, TQlDataSet& Table);
  // "SELECT * FROM table WHERE field=:field AND ..." with the values bound; -1 of a nullable key
  // is NULL. Every field must be a column of the table.
  std::unique_ptr<TQlDataSet> OpenKeyQuery(const TQlClass& RecordClass, const AnsiString& KeyFields,
                                           bool CaseInsensitive, const std::vector<TQlVariant>& Values);
  // The condition " WHERE a=:a <Join> b IS NULL ..." over key columns of Table (each must be one),
  // the values that are not NULL appended to Bound; empty without keys. CaseInsensitive compares
  // texts upper-cased.
  AnsiString KeyCondition(const TTmTableDef& Table, const AnsiString& KeyFields, const std::vector<TQlVariant>& Values,
                          const char* Join, bool CaseInsensitive, std::vector<TQlVariant>& Bound);
  // A prepared statement kept for the life of the connection, by its text.
  TQlDataSet& KeptStatement(const AnsiString& Sql);
  // The first column of the first row of a kept statement, or IfNull.
  int64_t KeptScalar(const AnsiString& Sql, const std::vector<TQlVariant>& Values, int64_t IfNull);
  // Whether the record's table is one of the large ones written and found through statements.
  static bool HasStatements(const TTmBaseObject& Record);
  // Inserts the record through a kept statement of its own columns.
  void AppendByStatement(TTmBaseObject& Record);
  // Inserts the record, and when the id it was given was taken meanwhile by another writer, again
  // with a new one.
  void AppendWithNewIds(TTmBaseObject& Record);
  // Reports a stored stem link to the map in use.
  void MapLink(int StemId, int SegmentStemId);
  void ApplyMapLink(int StemId, int SegmentStemId);
  // After segments went: the stored maps no longer hold, so they are built again.
  void MapSegmentsDeleted();
  // The candidate segments of a percentage search through the map.
  TTmSegmentList MapFuzzyCandidates(int LanguageId, double MinMatch);
  // A statement with values bound by position, run (no rows) or opened.
  void Execute(const AnsiString& Sql, const std::vector<TQlVariant>& Values);
  std::unique_ptr<TQlDataSet> OpenQuery(const AnsiString& Sql, const std::vector<TQlVariant>& Values);
  int64_t ScalarQuery(const AnsiString& Sql, const std::vector<TQlVariant>& Values, int64_t IfNull);

  TQlDatabase* FDatabase = nullptr;
  // Appended to the look-ups that follow a duplicate key: on servers whose plain reads may not yet
  // show a row another writer committed (the one the duplicate met), a read that waits for that
  // writer and reads its row. Empty elsewhere.
  AnsiString FCommittedRead;
  std::unique_ptr<TQlDatabase> FOwnedDatabase;
  std::unique_ptr<TTmLanguageObject> FLanguageObject;
  std::unique_ptr<TTmDataSetList> FTables;
  std::unique_ptr<TTmDataSetList> FQueries;
  int FMapBlobSize = 1024;
  int FLongDataSize = 1024;
  int FMaxDataLength = 200;
  int FWorkDepth = 0;
  void* FWorkHandle = nullptr;
  bool FEngineWork = false;

 private:
  void RemapThreadProc(std::unique_ptr<TQlDatabase> Database, uint8_t Rights, std::filesystem::path FileName,
                       int EditorId);
  void AdoptBuiltMap();

  // The batch's own transaction, opened at its first pair and renewed every BatchPairs pairs
  // so that other writers get their turn.
  void ResumeBatch();
  void SuspendBatch();
  // After a pair of the batch was stored: the batch's transaction is committed every so often.
  void BatchPairStored();
  // A pair as AddTranslation stores it, kept by the batch to store it again.
  struct TBatchPair {
    WideString Native, Translation;
    int LockId = -1;
    uint8_t Status = 0;
    int DocumentId = -1;
    AnsiString Language;
    // The memory's language when the pair was stored: the native's (callers change it per pair).
    AnsiString NativeLanguage;
  };
  // Whether the pair about to be stored goes straight into the batch's transaction, without a
  // savepoint of its own: only where the transaction holds nothing but the pairs the batch
  // remembers (anything else written into it is committed first), so that a pair failing
  // half-way is taken back by storing those pairs again in a new one.
  bool PairJoinsBatch();
  // The engine's count of writing statements, or -1.
  int64_t EngineWrites();
  // After a pair stored straight into the batch's transaction failed: the transaction goes back
  // whole and its remembered pairs are stored again, each a unit of its own, and committed;
  // those that fail now are counted as lost, or, after a write handed over by a pair counted as
  // added failed (Late), as refused late, their errors noted for ReportLateErrors. Raises nothing.
  void ReplayBatch(bool Late = false);
  // Waits for the writes pairs of the batch handed to the engine's writer. Those pairs were
  // counted as stored before their writes ran: when one of them failed (thrown here or wherever
  // it met the connection first), the batch goes back and is stored again, and the failure is
  // noted, with the pairs it lost, for ReportLateErrors. Raises nothing.
  void SettleDeferredWrites();
  // Reports what was found about pairs that counted as added, in order, once the memory is whole
  // again (a report raises where no one handles errors; the rest wait for the next report).
  void ReportLateErrors();
  // Waits for the deferred writes without taking up a failure: whether one failed since the
  // memory last looked, and its message if it was thrown here.
  bool DeferredWriteFailed(TQlSqlEngine& Engine, WideString& Message);
  // The pairs a failure took back with it, reported once.
  void ReportLostPairs();
  // Message with the count of lost pairs added (and the count taken).
  WideString WithLostPairs(const WideString& Message);
  // A batch ended while a unit of work inside it ran ends when the unit does.
  void EndBatchWithUnit();
  void ClearBatchCaches();
  // Inserts the language's row, or, when another writer inserted it first, takes that one
  // (Inserted false); its id either way.
  int InsertLanguage(TTmLanguageObject& Language, TQlDataSet& Table, bool& Inserted);
  // After languages inserted in a unit of work went back with it.
  void ForgetLanguageRows();
  // The languages inserted since the unit of work that had From of them began are forgotten.
  void ForgetWorkLanguages(size_t From);
  // The memory's own language row, found (or inserted) again after it went with a rollback.
  void RequireLanguageObject();
  // Runs a savepoint statement ("SAVEPOINT QLWORK1"...) through the engine, prepared once.
  void SavepointStatement(const AnsiString& Sql);

  // A batch into a memory whose pair tables (segments and their links, stems, segment stems and
  // stem links) were empty when it began knows every row in them: the rows it stored itself.
  // While nothing else writes to the file, a look-up that could only find nothing is not made.
  // The knowledge outlives the batch's commits; whether anything else wrote meanwhile is checked
  // when its next transaction begins (with the batch's locks held).
  struct TBulkState {
    bool Known = false;
    // The keys (NativeKey) of the natives stored.
    std::unordered_set<AnsiString> Natives;
    // The file's data version (of the connection) and the connection's count of writes at the
    // batch's last commit.
    int64_t DataVersion = -1;
    int64_t Writes = -1;
  };
  // At the start of the batch's transaction: the knowledge kept, gained, or dropped; Writes is
  // the connection's count of writes before the transaction began.
  void StartBulk(int64_t Writes);
  void DropBulk();
  // Whether the pair being stored goes in bulk (a pair stored straight into the batch's
  // transaction, while the batch knows the tables).
  bool InBulk();
  // What the look-up of a native compares: the text with ASCII letters folded, as the index
  // compares it, or the long text's hash; of the native's segment filled as the look-up fills it.
  AnsiString NativeKey(const TTmSegmentObject& Filled) const;
  // The id of the QLSTEM or QLSEGMENTSTEM row whose DATA is Data (UTF-8), or -1; in a batch
  // through Cache, with Key set to the cache's key of Data.
  int FindStemRow(const char* Table, const AnsiString& Data, TTmTextIds& Cache);

  bool FCreateIfMissing = false;
  std::unordered_map<AnsiString, std::unique_ptr<TQlDataSet>> FKept;
  std::unordered_map<AnsiString, std::unique_ptr<TQlSqlStatement>> FSavepoints;
  // The texts inserting 1, 2... stem links at once, made when first needed.
  std::vector<AnsiString> FStemLinkInserts;
  // The texts inserting several rows of a table at once, by table and counts of columns and rows.
  std::unordered_map<AnsiString, AnsiString> FRowListInserts;
  // The connection the savepoint statements were prepared on.
  uint64_t FSavepointEngine = 0;  // the engine's serial number
  TBulkState FBulk;
  bool FBulkPair = false;
  // The pair being stored was in the memory already.
  bool FPairKnown = false;
  bool FBatch = false;
  bool FBatchOpen = false;
  int FBatchPairs = 0;
  // The thread that opened the batch's transaction and holds its locks.
  std::thread::id FBatchThread;
  // Pairs of the batch's transaction that went with a failure that ended it.
  int FLostPairs = 0;
  int FLateRefusals = 0;
  std::vector<WideString> FLateErrors;
  // The pairs stored straight into the batch's transaction since it began, and the engine's
  // count of writing statements after the last of them.
  std::vector<TBatchPair> FBatchStored;
  int64_t FBatchWrites = -1;
  // The batch's caller takes late refusals: its pairs' writes may be deferred.
  bool FBatchLate = false;
  // Pairs handed writes to the engine's writer since the memory last waited for them; the
  // engine's number of the last failed deferred write the memory took up.
  bool FDeferredPairs = false;
  int64_t FDeferredFailureSeen = 0;
  std::vector<TTmLockHandle> FBatchLocks;
  // What each savepoint level found in the work caches when it started.
  struct TWorkMark {
    size_t Languages = 0, Links = 0;
  };
  std::vector<TWorkMark> FMarks;
  // While the batch's transaction holds the write lock nobody else changes the tables: new ids
  // and the ids of stems and segment stems are remembered instead of asked for again.
  std::unordered_map<AnsiString, int> FNextIds;
  TTmTextIds FStemIds;
  TTmTextIds FSegmentStemIds;
  std::unique_ptr<TTmDatabaseMapStore> FMapStore;
  std::unique_ptr<TTmDynamicMap> FMap;
  std::thread FRemapThread;
  std::atomic<bool> FStopRemap{false};
  std::atomic<bool> FRemapEnded{true};
  // Guards what the remap thread hands over: the map it built and the links stored meanwhile.
  mutable std::mutex FMapLock;
  std::unique_ptr<TTmDynamicMap> FBuiltMap;
  std::vector<std::pair<int, int>> FPendingLinks;
  // What the unit of work in progress added to the caches: kept on commit, dropped on rollback.
  std::vector<std::pair<int, int>> FWorkLinks;
  std::vector<WideString> FWorkLanguages;
};

// A memory of the back-end class T, started.
template <class T>
std::shared_ptr<T> StartTranslationMemory(const AnsiString& Language, bool CreateIfMissing, uint8_t Options,
                                          TQlDatabase& Database) {
  auto Memory = std::make_shared<T>(Language, CreateIfMissing, Options, Database);
  Memory->Start();
  return Memory;
}

}  // namespace ql
