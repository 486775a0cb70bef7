// Storing pairs of a native text and its translation in a database memory, and finding the
// segments and translations of a text again.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/format.h"
#include "core/str_utils.h"
#include "core/time_stamp.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"
#include "tm/tm_backend_memories.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_locks.h"
#include "tm/tm_shared.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

int Utf8Size(WideStringView Text) { return static_cast<int>(WideToUtf8(Text).size()); }

// Text columns are sized in characters (code points), as the servers count them.
size_t CodePointCount(WideStringView Text) {
  size_t Count = 0;
  for (size_t I = 0; I < Text.size(); ++I, ++Count)
    if (Text[I] >= 0xD800 && Text[I] < 0xDC00 && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] < 0xE000)
      ++I;
  return Count;
}

// A word stem as the stem table keeps it: cut to its column (never inside a surrogate pair), so
// that an overlong word neither fails the insert on servers that check lengths nor differs
// between storing and finding.
constexpr size_t StemColumnSize = 100;
WideStringView StemData(WideStringView Stem) {
  size_t Units = 0;
  for (size_t Count = 0; Units < Stem.size() && Count < StemColumnSize; ++Count)
    Units += Stem[Units] >= 0xD800 && Stem[Units] < 0xDC00 && Units + 1 < Stem.size() && Stem[Units + 1] >= 0xDC00 &&
                     Stem[Units + 1] < 0xE000
                 ? 2
                 : 1;
  return Stem.substr(0, Units);
}
AnsiString StemUtf8(const WideString& Stem) { return WideToUtf8(StemData(Stem)); }
TQlVariant StemValue(const WideString& Stem) { return TQlVariant(StemUtf8(Stem)); }

WideChar UpperHotkey(WideChar Char) {
  const WideString Upper = TmUpperCase(WideStringView(&Char, 1));
  return Upper.empty() ? Char : Upper[0];
}

}  // namespace

// "=" against a case-insensitive index: SQLite reaches such an index only through the same
// collation (ASCII letters folded; the callers compare in full where that matters).
AnsiString TDatabaseTranslationMemory::NoCaseEquals(const char* Column, const char* Param) const {
  return AnsiString(Column) + "=:" + Param + (RunsOnSqlite() ? " COLLATE NOCASE" : "");
}

// ---- storing -----------------------------------------------------------------------------------------

bool TDatabaseTranslationMemory::TakePair(WideStringView Native, WideStringView Translation,
                                          const AnsiString& TranslationLanguage, WideString& NativeText,
                                          WideString& TranslationText) {
  if (TranslationLanguage == FLanguage) {
    ReportError(res::STmSameLanguage);
    return false;
  }
  NativeText = Native;
  TranslationText = Translation;
  WideTrimVar(NativeText);
  WideTrimVar(TranslationText);
  return true;
}

bool TDatabaseTranslationMemory::AddTranslation(WideStringView Native, WideStringView Translation, int LockId,
                                                uint8_t Status, const AnsiString& TranslationLanguage,
                                                const TTmDocumentObject* Document) {
  WideString NativeText, TranslationText;
  if (!TakePair(Native, Translation, TranslationLanguage, NativeText, TranslationText)) return false;
  const int DocumentId = Document ? Document->GetId() : -1;
  bool TriedAfterEarlierFailure = false;
  // A unit of work the server ended (deadlock with another writer) runs again, a few times.
  for (int Attempt = 0;; ++Attempt) {
    bool Outermost = FWorkDepth == 0;
    bool Joined = false;
    // The engine's count of writes before the pair's own.
    int64_t PairStart = -1;
    bool Known = false;
    try {
      ResumeBatch();
      Outermost = FWorkDepth == 0;
      Joined = PairJoinsBatch();
      if (Joined) {
        // A savepoint would copy every page the pair touches: the batch remembers the pair
        // instead, to store it again should a later pair fail half-way.
        FBulkPair = true;
        struct TBulkPairEnd {
          bool& Flag;
          ~TBulkPairEnd() { Flag = false; }
        } BulkPairEnd{FBulkPair};
        PairStart = FBatchWrites;
        FPairKnown = false;
        if (TQlSqlEngine* Engine = FBatchLate && InBulk() ? FDatabase->GetProvider().GetConnection() : nullptr)
          StoreDeferringWrites(*Engine, NativeText, TranslationText, LockId, Status, DocumentId, TranslationLanguage);
        else
          StoreNativeAndTranslation(NativeText, TranslationText, LockId, Status, DocumentId, TranslationLanguage);
        Known = std::exchange(FPairKnown, false);
        FBatchStored.push_back({std::move(NativeText), std::move(TranslationText), LockId, Status, DocumentId,
                                TranslationLanguage, FLanguage});
        FBatchWrites = EngineWrites();
      } else {
        SettleDeferredWrites();
        StartWork();
        FPairKnown = false;
        StoreNativeAndTranslation(NativeText, TranslationText, LockId, Status, DocumentId, TranslationLanguage);
        Known = std::exchange(FPairKnown, false);
        CommitWork();
      }
      BatchPairStored();
    } catch (const Exception& E) {
      TQlSqlEngine* Engine = FDatabase->GetProvider().GetConnection();
      // Writes handed over by this pair, or by pairs before it that count as stored, may have
      // failed: the failure is the pair's own only when the write was.
      WideString Message = E.Message();
      bool EarlierFailed = false;
      if (Engine && std::exchange(FDeferredPairs, false)) {
        WideString Deferred;
        if (DeferredWriteFailed(*Engine, Deferred)) {
          EarlierFailed = FDeferredFailureSeen <= PairStart;
          if (EarlierFailed && !Deferred.empty()) Message = Deferred;
        }
      }
      // Half a pair in the batch's transaction: taken back with the whole transaction, unless
      // the engine already ended it (then its pairs are lost, as after any such failure).
      bool Replayed = false;
      if (Joined && FBatchOpen && FWorkDepth == 1 && Engine && Engine->InTransaction()) {
        // A pair refused before it wrote anything (a text too long, say) leaves the batch as it is.
        if (EarlierFailed || EngineWrites() != FBatchWrites) {
          ReplayBatch(EarlierFailed);
          Replayed = true;
        }
      } else {
        RollbackWork();
      }
      if (EarlierFailed) {
        // An earlier pair's failure, met here: the batch stored again noted the pairs that
        // fail, or the failure took the batch with it. This pair did not fail: it goes in again.
        if (!Replayed) FLateErrors.push_back(WithLostPairs(Message));
        else if (FLostPairs != 0) FLateErrors.push_back(WithLostPairs({}));
        if (!std::exchange(TriedAfterEarlierFailure, true)) continue;
      }
      if (Outermost && Attempt < 5 && IsRetryableWorkError(E)) continue;
      ReportLateErrors();
      ReportError(WithLostPairs(E.Message()));
      return false;
    }
    // The pair is stored: what was found about pairs before it is reported now, the memory
    // whole again (a report may raise).
    if (Known) ++FKnownPairs;
    ReportLateErrors();
    return true;
  }
}

// On tables the batch knows, a pair's statements are writes nobody reads the results of, and none
// of their failures is handled on the way (the look-ups that would meet another writer's rows are
// answered by the batch's caches): the engine runs them on its own thread while the pair, and the
// pairs after it, go on. A failure met on the way is the pair's own when its write failed; one
// found after the pair counted as stored takes the batch back and stores it again (see
// SettleDeferredWrites).
void TDatabaseTranslationMemory::StoreDeferringWrites(TQlSqlEngine& Engine, WideStringView Native,
                                                      WideStringView Translation, int LockId, uint8_t Status,
                                                      int DocumentId, const AnsiString& TranslationLanguage) {
  FDeferredPairs = true;
  Engine.DeferWrites(true);
  struct TDeferEnd {
    TQlSqlEngine& Engine;
    ~TDeferEnd() { Engine.DeferWrites(false); }
  } DeferEnd{Engine};
  StoreNativeAndTranslation(Native, Translation, LockId, Status, DocumentId, TranslationLanguage);
}

void TDatabaseTranslationMemory::StoreNativeAndTranslation(WideStringView Native, WideStringView Translation,
                                                           int LockId, uint8_t Status, int DocumentId,
                                                           const AnsiString& TranslationLanguage) {
  RequireLanguageObject();
  // While the tables are known, every native stored goes into what is known, whether or not
  // this pair skips its look-ups (a pair stored again after a failure does not).
  std::unique_ptr<TTmSegmentObject> FilledNative;
  AnsiString Key;
  if (FBulk.Known) {
    FilledNative = CreateTmObject<TTmSegmentObject>();
    FillSegment(*FilledNative, Native);
    Key = NativeKey(*FilledNative);
  }
  auto NativeRow = !InBulk() || FBulk.Natives.count(Key)
                       ? FindSegment(Native, FLanguageObject->GetId(), Utf8Size(Native), true, -1)
                       : nullptr;
  int Node = NativeRow ? NativeRow->Node : -1;
  const int TranslationLanguageId = GetLanguageId(TranslationLanguage, false);
  std::unique_ptr<TTmSegmentObject> TranslationRow;
  // Without the native both are stored anew, whatever the translation's rows are.
  if (NativeRow && TranslationLanguageId != -1)
    TranslationRow = FindSegment(Translation, TranslationLanguageId, Utf8Size(Translation), false, Node);
  int StemId = -1;
  if (!NativeRow && CanMatchFuzzily()) {
    FSegmenter->SetText(Native);
    const WideString StemText = FSegmenter->GetStemsText();
    if (!StemText.empty()) {
      if (CodePointCount(StemText) > static_cast<size_t>(FMaxDataLength))
        throw TmException(Format(res::STmStemTooLong, {FSegmenter->Text()}));
      StemId = GetSegmentStemId(StemText);
    }
  }
  if (!NativeRow) {
    StoreNewPair(StemId, LockId, Status, Native, Translation, TranslationLanguage, DocumentId, std::move(FilledNative));
    if (FBulk.Known) FBulk.Natives.insert(std::move(Key));
    return;
  }
  LinkSegment(DocumentId, NativeRow->GetId());
  if (TranslationRow && TranslationRow->Node == NativeRow->Node) {
    LinkSegment(DocumentId, TranslationRow->GetId());
    FPairKnown = true;
    return;
  }
  StoreSegment(Node, -1, LockId, Status, false, Translation, TranslationLanguage, DocumentId);
}

void TDatabaseTranslationMemory::FillSegment(TTmSegmentObject& Segment, WideStringView Text) const {
  WideString Trimmed(Text);
  WideTrimVar(Trimmed);
  if (WideString Stored = AsStoredIfChanged(Trimmed); !Stored.empty()) Trimmed = std::move(Stored);
  if (Utf8Size(Trimmed) < FMaxDataLength) {
    Segment.SetData(Trimmed);
  } else {
    Segment.Data.clear();
    Segment.Hotkey = 0;
    Segment.SetLongData(Trimmed);
  }
}

AnsiString TDatabaseTranslationMemory::NativeKey(const TTmSegmentObject& Filled) const {
  return Filled.LongData.empty() ? "=" + UpperCaseAscii(WideToUtf8(Filled.Data)) : "#" + std::to_string(Filled.HashValue);
}

std::unique_ptr<TTmSegmentObject> TDatabaseTranslationMemory::MakeSegment(int Node, int StemId, int LockId,
                                                                          uint8_t Status, bool Native,
                                                                          WideStringView Text,
                                                                          const AnsiString& Language,
                                                                          std::unique_ptr<TTmSegmentObject> Filled) {
  std::unique_ptr<TTmSegmentObject> Segment = std::move(Filled);
  if (!Segment) {
    Segment = CreateTmObject<TTmSegmentObject>();
    FillSegment(*Segment, Text);
  }
  Segment->Stem = StemId;
  Segment->Language = GetLanguageId(Language, true);
  Segment->Status = Status;
  Segment->Lock = LockId;
  Segment->Native = Native;
  Segment->Node = Node;
  return Segment;
}

void TDatabaseTranslationMemory::StoreNewPair(int StemId, int LockId, uint8_t Status, WideStringView Native,
                                              WideStringView Translation, const AnsiString& TranslationLanguage,
                                              int DocumentId, std::unique_ptr<TTmSegmentObject> FilledNative) {
  if (!FBulkPair || !InsertsRowLists() || !HasRights(tmrAdd)) {
    int Node = -1;
    StoreSegment(Node, StemId, -1, tmsTranslated, true, Native, FLanguage, DocumentId);
    StoreSegment(Node, -1, LockId, Status, false, Translation, TranslationLanguage, DocumentId);
    return;
  }
  // A pair stored straight into the batch's transaction: its two segments go in as one statement,
  // and their two links as another, which saves a statement's work twice a pair. Should either
  // fail half-way, the batch's transaction is taken back and its pairs stored again.
  auto NativeRow = MakeSegment(-1, StemId, -1, tmsTranslated, true, Native, FLanguage, std::move(FilledNative));
  auto TranslationRow = MakeSegment(-1, -1, LockId, Status, false, Translation, TranslationLanguage);
  {
    TTmLock Lock(&TTmSegmentObject::StaticClass());
    PrepareNewRow(*NativeRow);
    TranslationRow->Node = NativeRow->Node;
    PrepareNewRow(*TranslationRow);
    InsertRowList({NativeRow.get(), TranslationRow.get()});
  }
  if (DocumentId == -1) return;
  auto NativeLink = CreateTmObject<TTmSegmentLinkObject>();
  NativeLink->SetLeft(DocumentId);
  NativeLink->SetRight(NativeRow->GetId());
  auto TranslationLink = CreateTmObject<TTmSegmentLinkObject>();
  TranslationLink->SetLeft(DocumentId);
  TranslationLink->SetRight(TranslationRow->GetId());
  TTmLock Lock(&TTmSegmentLinkObject::StaticClass());
  InsertRowList({NativeLink.get(), TranslationLink.get()});
}

void TDatabaseTranslationMemory::InsertRowList(std::initializer_list<TTmBaseObject*> Records) {
  AnsiString Sql;
  TTmParams Params;
  std::vector<TQlVariant> Values;
  // The text of the statement, made once for the table and the counts of columns and rows.
  AnsiString* ListSql = nullptr;
  size_t ColumnCount = 0;
  for (TTmBaseObject* Record : Records) {
    Record->GetInsertStatement(Sql, Params);
    if (!ListSql) {
      ColumnCount = Params.size();
      const AnsiString& Table = Record->GetTableName();
      ListSql = &FRowListInserts[Table + ' ' + std::to_string(Params.size()) + ' ' + std::to_string(Records.size())];
      if (ListSql->empty()) {
        std::vector<AnsiString> Columns;
        for (const TTmParam& P : Params) Columns.push_back(P.Name);
        *ListSql = RowListInsertSql(Table, Columns, Records.size());
      }
      Values.reserve(Params.size() * Records.size());
    } else if (Params.size() != ColumnCount) {
      throw EAssertionFailed("Rows of one insert differ in their columns", __FILE__, __LINE__);
    }
    for (TTmParam& P : Params) Values.push_back(std::move(P.Value));
  }
  TQlDataSet& Statement = KeptStatement(*ListSql);
  FDatabase->SetParams(Statement, Values);
  FDatabase->ExecQuery(Statement);
}

// "OR FAIL": a statement of many rows that may abort half-way makes SQLite copy every page it
// changes to a statement journal first, to take back the rows it already wrote. Its callers
// write rows that cannot break a constraint, and a failure of the engine itself takes back the
// pair (or the batch's transaction) as a whole anyway.
AnsiString TDatabaseTranslationMemory::RowListInsertSql(const AnsiString& Table, const std::vector<AnsiString>& Columns,
                                                        size_t Rows) {
  AnsiString Sql = "INSERT OR FAIL INTO " + Table + " (";
  for (size_t C = 0; C < Columns.size(); ++C) Sql += (C ? "," : "") + Columns[C];
  Sql += ") VALUES ";
  size_t Marker = 0;
  for (size_t R = 0; R < Rows; ++R) {
    Sql += R ? ",(" : "(";
    for (size_t C = 0; C < Columns.size(); ++C) Sql += (C ? ",:P" : ":P") + std::to_string(Marker++);
    Sql += ")";
  }
  return Sql;
}

int TDatabaseTranslationMemory::StoreSegment(int& Node, int StemId, int LockId, uint8_t Status, bool Native,
                                             WideStringView Text, const AnsiString& Language, int DocumentId) {
  auto Segment = MakeSegment(Node, StemId, LockId, Status, Native, Text, Language);
  const int Id = InsertObject(*Segment);
  if (Id == -1) throw TmException(res::STmNoPermission);
  if (Node == -1) Node = Segment->Node;
  // A new segment has no link yet. A failing link fails the pair (the caller rolls back), so
  // that no segment is left stored without the document it came from.
  InsertSegmentLink(DocumentId, Id);
  return Id;
}

int TDatabaseTranslationMemory::AddSegmentToNode(int Node, int DocumentId, int LockId, uint8_t Status,
                                                 WideStringView Text, const AnsiString& Language) {
  StartWork();
  try {
    const int Id = StoreSegment(Node, -1, LockId, Status, false, Text, Language, DocumentId);
    CommitWork();
    return Id;
  } catch (...) {
    RollbackWork();
    throw;
  }
}

void TDatabaseTranslationMemory::UpdateSegment(int SegmentId, WideStringView Text, uint8_t Status) {
  if (Text.empty()) return;
  auto Query = OpenQuery("SELECT * FROM QLSEGMENT WHERE ID=:ID", {SegmentId});
  if (Query->IsEmpty()) return;
  auto Segment = CreateTmObject<TTmSegmentObject>();
  Segment->ReadFromDataSet(*Query);
  Query.reset();
  FillSegment(*Segment, Text);
  Segment->SetChanged(CurrentDateTime(false));
  Segment->Status = Status;
  Segment->SetEditor(FUser ? FUser->GetId() : -1);
  UpdateObject(*Segment);
}

bool TDatabaseTranslationMemory::IsLinked(int DocumentId, int SegmentId) {
  return KeptScalar("SELECT COUNT(*) FROM QLSEGMENTLINK WHERE DOCUMENTID=:DOCUMENTID AND SEGMENTID=:SEGMENTID",
                     {DocumentId, SegmentId}, 0) > 0;
}

void TDatabaseTranslationMemory::InsertSegmentLink(int DocumentId, int SegmentId) {
  if (DocumentId == -1) return;
  auto Link = CreateTmObject<TTmSegmentLinkObject>();
  Link->SetLeft(DocumentId);
  Link->SetRight(SegmentId);
  InsertObject(*Link);
}

void TDatabaseTranslationMemory::LinkSegment(int DocumentId, int SegmentId) {
  if (DocumentId == -1 || IsLinked(DocumentId, SegmentId)) return;
  InsertSegmentLink(DocumentId, SegmentId);
}

int TDatabaseTranslationMemory::FindStemRow(const char* Table, const AnsiString& Data, TTmTextIds& Cache) {
  // In a batch the rows met so far are remembered (the column's index folds ASCII letters).
  if (FBatchOpen) {
    if (const int Id = Cache.Find(Data); Id != -1) return Id;
    // Every row of a known table is in the cache.
    if (InBulk()) return -1;
  }
  const int64_t Id = KeptScalar(AnsiString("SELECT ID FROM ") + Table + " WHERE " + NoCaseEquals("DATA", "DATA"),
                                {TQlVariant(Data)}, -1);
  if (FBatchOpen) Cache.Add(Data, static_cast<int>(Id));
  return static_cast<int>(Id);
}

int TDatabaseTranslationMemory::GetStemId(const WideString& Stem) {
  const AnsiString Data = StemUtf8(Stem);
  if (const int Id = FindStemRow("QLSTEM", Data, FStemIds); Id != -1) return Id;
  auto Row = CreateTmObject<TTmStemObject>();
  Row->Data = WideString(StemData(Stem));
  try {
    const int New = InsertObject(*Row);
    if (FBatchOpen) FStemIds.Add(Data, New);
    return New;
  } catch (const Exception& E) {
    // Another writer stored the stem since it was looked up: that row is the stem.
    if (!IsDuplicateKeyError(E)) throw;
    const int64_t Stored =
        ScalarQuery("SELECT ID FROM QLSTEM WHERE " + NoCaseEquals("DATA", "DATA") + FCommittedRead, {StemValue(Stem)}, -1);
    if (Stored == -1) throw;
    return static_cast<int>(Stored);
  }
}

int TDatabaseTranslationMemory::GetSegmentStemId(const WideString& StemText) {
  const AnsiString Data = WideToUtf8(StemText);
  if (const int Found = FindStemRow("QLSEGMENTSTEM", Data, FSegmentStemIds); Found != -1) return Found;
  auto Row = CreateTmObject<TTmSegmentStemObject>();
  Row->Data = StemText;
  int Id = -1;
  try {
    Id = InsertObject(*Row);
  } catch (const Exception& E) {
    // Another writer stored the same stems since they were looked up, with their links.
    if (!IsDuplicateKeyError(E)) throw;
    const int64_t Stored =
        ScalarQuery("SELECT ID FROM QLSEGMENTSTEM WHERE DATA=:DATA" + FCommittedRead, {TQlVariant(WideToUtf8(StemText))}, -1);
    if (Stored == -1) throw;
    return static_cast<int>(Stored);
  }
  // A new segment stem has no links, unless rows of an earlier one with its id were left behind:
  // only then is each link asked for.
  const bool Linked =
      !InBulk() && KeptScalar("SELECT COUNT(*) FROM QLSTEMLINK WHERE SEGMENTSTEMID=:SEGMENTSTEMID", {Id}, 0) > 0;
  std::vector<int> StemIds;
  for (int I = 0; I < FSegmenter->GetStemCount(); ++I) {
    const WideString& Stem = FSegmenter->GetStem(I);
    if (Stem.empty()) continue;
    const int StemId = GetStemId(Stem);
    if (Linked &&
        KeptScalar("SELECT COUNT(*) FROM QLSTEMLINK WHERE STEMID=:STEMID AND SEGMENTSTEMID=:SEGMENTSTEMID",
                   {StemId, Id}, 0) > 0)
      continue;
    StemIds.push_back(StemId);
  }
  InsertStemLinks(StemIds, Id);
  if (FBatchOpen) FSegmentStemIds.Add(Data, Id);
  return Id;
}

void TDatabaseTranslationMemory::InsertStemLinks(const std::vector<int>& StemIds, int SegmentStemId) {
  // A memory without the right to add reports it for each row, as InsertObject does.
  if (!InsertsRowLists() || !HasRights(tmrAdd)) {
    for (const int StemId : StemIds) {
      auto Link = CreateTmObject<TTmStemLinkObject>();
      Link->SetLeft(StemId);
      Link->SetRight(SegmentStemId);
      InsertObject(*Link);
      MapLink(StemId, SegmentStemId);
    }
    return;
  }
  // Stem links are most of the rows an import writes: one statement of many rows saves the work
  // of a statement and of a record for every row but one.
  constexpr size_t RowsPerStatement = 64;
  TTmLock Lock(&TTmStemLinkObject::StaticClass());
  for (size_t From = 0; From < StemIds.size(); From += RowsPerStatement) {
    const size_t Count = std::min(RowsPerStatement, StemIds.size() - From);
    if (FStemLinkInserts.size() < Count) FStemLinkInserts.resize(Count);
    AnsiString& Sql = FStemLinkInserts[Count - 1];
    if (Sql.empty()) Sql = RowListInsertSql("QLSTEMLINK", {"STEMID", "SEGMENTSTEMID"}, Count);
    std::vector<TQlVariant> Values;
    Values.reserve(2 * Count);
    for (size_t I = From; I < From + Count; ++I) {
      Values.emplace_back(StemIds[I]);
      Values.emplace_back(SegmentStemId);
    }
    TQlDataSet& Statement = KeptStatement(Sql);
    FDatabase->SetParams(Statement, Values);
    FDatabase->ExecQuery(Statement);
  }
  for (const int StemId : StemIds) MapLink(StemId, SegmentStemId);
}

// ---- dictionary words ---------------------------------------------------------------------------------

bool TDatabaseTranslationMemory::AddDictionaryPair(WideStringView Native, WideStringView Translation, int LockId,
                                                   uint8_t Status, const AnsiString& TranslationLanguage,
                                                   WideStringView DictionaryName) {
  WideString NativeText, TranslationText;
  if (!TakePair(Native, Translation, TranslationLanguage, NativeText, TranslationText)) return false;
  // One unit of work: a pair that fails half-way leaves no word behind.
  try {
    StartWork();
    RequireLanguageObject();
    const int LanguageId = GetLanguageId(TranslationLanguage, true);
    std::unique_ptr<TTmBaseObject> Found =
        FindObject(TTmDictionaryObject::StaticClass(), "NAME", false, {TQlVariant(WideString(DictionaryName))});
    // Thrown, so that only the handler below takes the unit back.
    if (!Found) throw TmException(Format(res::STmDocumentNotFound, {WideString(DictionaryName)}));
    auto* Dictionary = static_cast<TTmDictionaryObject*>(Found.get());
    StoreWordPair(NativeText, TranslationText, LockId, Status, Dictionary->GetId(), LanguageId);
    CommitWork();
    return true;
  } catch (const Exception& E) {
    RollbackWork();
    ReportError(WithLostPairs(E.Message()));
    return false;
  }
}

void TDatabaseTranslationMemory::StoreWordPair(WideStringView Native, WideStringView Translation, int LockId,
                                               uint8_t Status, int DictionaryId, int TranslationLanguageId) {
  RequireLanguageObject();
  int StemId = -1;
  if (CanMatchFuzzily()) {
    FSegmenter->SetText(Native);
    const WideString StemText = FSegmenter->GetStemsText();
    // The stem table's index ignores case, so the stem is found (or added) as GetStemId does.
    if (!StemText.empty()) StemId = GetStemId(StemText);
  }
  const int NativeLanguageId = FLanguageObject->GetId();
  std::unique_ptr<TTmWordObject> NativeWord, TranslationWord;
  {
    TTmLock Guard(&TTmWordObject::StaticClass());
    NativeWord = FindWord(Native, NativeLanguageId);
    TranslationWord = FindWord(Translation, TranslationLanguageId);
  }
  int Node = -1;
  if (!NativeWord && !TranslationWord) {
    StoreWord(Node, StemId, -1, tmsTranslated, Native, NativeLanguageId, DictionaryId);
    StoreWord(Node, -1, LockId, Status, Translation, TranslationLanguageId, DictionaryId);
  } else if (!NativeWord) {
    Node = TranslationWord->Node;
    StoreWord(Node, StemId, -1, tmsTranslated, Native, NativeLanguageId, DictionaryId);
  } else if (!TranslationWord || TranslationWord->Node != NativeWord->Node) {
    Node = NativeWord->Node;
    StoreWord(Node, -1, LockId, Status, Translation, TranslationLanguageId, DictionaryId);
  } else {
    // Both there: tied to this dictionary too, unless they are already.
    for (const TTmWordObject* Word : {NativeWord.get(), TranslationWord.get()})
      if (KeptScalar("SELECT COUNT(*) FROM QLWORDLINK WHERE DICTIONARYID=:DICTIONARYID AND WORD=:WORD",
                     {DictionaryId, Word->GetId()}, 0) == 0) {
        auto Link = CreateTmObject<TTmWordLinkObject>();
        Link->SetLeft(DictionaryId);
        Link->SetRight(Word->GetId());
        InsertObject(*Link);
      }
  }
}

int TDatabaseTranslationMemory::StoreWord(int& Node, int StemId, int LockId, uint8_t Status, WideStringView Text,
                                          int LanguageId, int DictionaryId) {
  WideString Trimmed(Text);
  WideTrimVar(Trimmed);
  // The column keeps 100 characters; a longer word would be cut (or refused by a server).
  constexpr size_t WordColumnSize = 100;
  if (CodePointCount(Trimmed) > WordColumnSize)
    throw TmException(Format(res::STmWordTooLong, {Trimmed, static_cast<int>(WordColumnSize)}));
  auto Word = CreateTmObject<TTmWordObject>();
  Word->Stem = StemId;
  Word->Language = LanguageId;
  Word->Data = Trimmed;
  Word->Status = Status;
  Word->Lock = LockId;
  Word->Native = FLanguageObject && LanguageId == FLanguageObject->GetId();
  Word->Node = Node;
  Word->SetChanged(CurrentDateTime(false));
  const int Id = InsertObject(*Word);
  if (Id == -1) throw TmException(res::STmNoPermission);
  if (Node == -1) Node = Word->Node;
  auto Link = CreateTmObject<TTmWordLinkObject>();
  Link->SetLeft(DictionaryId);
  Link->SetRight(Id);
  InsertObject(*Link);
  return Id;
}

std::unique_ptr<TTmWordObject> TDatabaseTranslationMemory::FindWord(WideStringView Text, int LanguageId) {
  std::unique_ptr<TTmBaseObject> Found = FindObject(TTmWordObject::StaticClass(), "DATA;LANGID", true,
                                                    {TQlVariant(WideString(Text)), TQlVariant(LanguageId)});
  if (!dynamic_cast<TTmWordObject*>(Found.get())) return nullptr;
  return std::unique_ptr<TTmWordObject>(static_cast<TTmWordObject*>(Found.release()));
}

// ---- finding -----------------------------------------------------------------------------------------

std::unique_ptr<TTmSegmentObject> TDatabaseTranslationMemory::FindSegment(WideStringView Text, int LanguageId,
                                                                          int Utf8Length, bool Native, int Node) {
  if (!HasRights(tmrRead)) {
    ReportError(res::STmNoPermission);
    return nullptr;
  }
  const WideString Stored = AsStoredIfChanged(Text);
  if (!Stored.empty()) Text = Stored;
  auto Key = CreateTmObject<TTmSegmentObject>();
  std::vector<TQlVariant> Values;
  AnsiString Sql = "SELECT * FROM QLSEGMENT WHERE ";
  const bool Short = Utf8Length < FMaxDataLength;
  const bool Sqlite = RunsOnSqlite();
  if (Short) {
    Key->SetData(Text);
    // The case-insensitive index answers; the texts are compared in full below.
    const TQlDatabaseType Type = FDatabase->GetDatabaseType();
    if (Type == dtInterbase || Type == dtOracle || Type == dtDb2) {
      // Texts compare with case on these servers: both sides upper-cased.
      Sql += Format(FDatabase->GetProvider().GetUpperFormat(), {AnsiString("DATA")}) + "=:DATA";
      Values.push_back(TQlVariant(WideToUtf8(TmUpperCase(Key->Data))));
    } else {
      Sql += RunsOnSqlite() ? "DATA=:DATA COLLATE NOCASE" : "DATA=:DATA";
      Values.push_back(TQlVariant(WideToUtf8(Key->Data)));
    }
  } else {
    Key->SetLongData(Text);
    Sql += "HASHVALUE=:HASHVALUE";
    Values.push_back(Key->HashValue);
  }
  // "+" keeps SQLite on the text or hash index: the language index holds nearly every row.
  Sql += Sqlite ? " AND +LANGID=:LANGID" : " AND LANGID=:LANGID";
  Values.push_back(LanguageId);
  if (Node == -1) {
    Sql += " AND NATIVE=:NATIVE";
    Values.push_back(Native ? 1 : 0);
  } else {
    Sql += " AND NODE=:NODE";
    Values.push_back(Node);
  }
  TQlDataSet& Query = KeptStatement(Sql);
  FDatabase->SetParams(Query, Values);
  FDatabase->OpenDataSet(Query);
  const WideChar Hotkey = Key->Hotkey ? UpperHotkey(Key->Hotkey) : 0;
  for (Query.First(); !Query.Eof(); Query.Next()) {
    auto Row = CreateTmObject<TTmSegmentObject>();
    Row->ReadFromDataSet(Query);
    const bool Same = Short ? WideSameText(Row->Data, Key->Data) && (Row->Hotkey ? UpperHotkey(Row->Hotkey) : 0) == Hotkey
                            : Row->Data.empty() && WideSameText(Row->LongData, Text);
    if (Same) {
      Query.Close();
      return Row;
    }
  }
  Query.Close();
  return nullptr;
}

std::vector<int> TDatabaseTranslationMemory::FindStemIds() {
  std::set<int> Ids;
  for (int I = 0; I < FSegmenter->GetStemCount(); ++I) {
    const WideString& Stem = FSegmenter->GetStem(I);
    if (Stem.empty()) continue;
    const int64_t Id = KeptScalar("SELECT ID FROM QLSTEM WHERE " + NoCaseEquals("DATA", "DATA"), {StemValue(Stem)}, -1);
    if (Id != -1) Ids.insert(static_cast<int>(Id));
  }
  return {Ids.begin(), Ids.end()};
}

TTmSegmentList TDatabaseTranslationMemory::QueryFuzzyCandidates(const std::vector<int>& StemIds, int LanguageId,
                                                                int MinCommon) {
  if (StemIds.empty()) return {};
  // Only segment stems that share at least MinCommon of the stems: a word common to half the
  // memory would otherwise make half the memory a candidate.
  const bool Sqlite = RunsOnSqlite();
  AnsiString Sql = AnsiString("SELECT QLSEGMENT.* FROM QLSEGMENT WHERE ") + (Sqlite ? "+" : "") +
                   "QLSEGMENT.LANGID=:LANGID AND QLSEGMENT.STEMID IN (SELECT QLSTEMLINK.SEGMENTSTEMID FROM "
                   "QLSTEMLINK WHERE QLSTEMLINK.STEMID IN (";
  std::vector<TQlVariant> Values(StemIds.size() + 1);
  Values[0] = TQlVariant(LanguageId);
  for (size_t I = 0; I < StemIds.size(); ++I) {
    Sql += (I ? ",:S" : ":S") + std::to_string(I);
    Values[I + 1] = TQlVariant(StemIds[I]);
  }
  Sql += ")";
  if (MinCommon > 1) Sql += " GROUP BY QLSTEMLINK.SEGMENTSTEMID HAVING COUNT(*)>=" + std::to_string(MinCommon);
  Sql += ")";
  auto Query = OpenQuery(Sql, Values);
  return ReadSegmentRows(*Query);
}

TTmSegmentList TDatabaseTranslationMemory::FindFuzzyCandidates(int LanguageId, double MinMatch) {
  if (GetMap()) return MapFuzzyCandidates(LanguageId, MinMatch);
  // Without a logical map the stem links answer, with the map's rule for how many stems a
  // candidate shares at least; SQLite, which keeps the embedded memory, runs the subquery as
  // well as the servers do.
  const int Stems = FSegmenter->GetStemCount();
  const int MinCommon = std::max(1, static_cast<int>(std::nearbyint(Stems * MinMatch)));
  return QueryFuzzyCandidates(FindStemIds(), LanguageId, MinCommon);
}

TTmSegmentList TDatabaseTranslationMemory::FindStemCandidates(int LanguageId) {
  const WideString StemText = FSegmenter->GetStemsText();
  if (StemText.empty()) return {};
  TQlDataSet* Query = GetQuery("SEGMENT_MINIMAL");
  if (!Query) return {};
  if (Query->Active()) Query->Close();
  FDatabase->SetParams(*Query, {TQlVariant(WideToUtf8(StemText)), LanguageId});
  FDatabase->OpenDataSet(*Query);
  TTmSegmentList Result = ReadSegmentRows(*Query);
  Query->Close();
  return Result;
}

bool TDatabaseTranslationMemory::EnumTranslations(const TTmMatch& Match, int LanguageId, uint8_t MinStatus,
                                                  const TTmMatchEvent& OnMatch) {
  TQlDataSet* Query = GetQuery(MinStatus ? "SEGMENT_NODE_LNAGUGESTATUS" : "SEGMENT_NODELANGUAGE");
  if (!Query) throw TmException(res::STmNotOpen);
  if (Query->Active()) Query->Close();
  std::vector<TQlVariant> Values{Match.Segment->Node, LanguageId};
  if (MinStatus) Values.push_back(int{MinStatus});
  FDatabase->SetParams(*Query, Values);
  FDatabase->OpenDataSet(*Query);
  const TTmSegmentList Rows = ReadSegmentRows(*Query);
  Query->Close();
  for (const auto& Row : Rows)
    if (OnMatch && !OnMatch(*this, *Match.Segment, *Row, Match.Score)) return false;
  return true;
}

TTmSegmentList ReadSegmentRows(TQlDataSet& Query) {
  TTmSegmentList Result;
  for (Query.First(); !Query.Eof(); Query.Next()) {
    auto Segment = CreateTmObject<TTmSegmentObject>();
    Segment->ReadFromDataSet(Query);
    Result.push_back(std::move(Segment));
  }
  return Result;
}

}  // namespace ql
