// The logical map of a fuzzy memory: its header row and pages in the memory's tables, the thread
// that loads it or rebuilds it from the stem links over a connection of its own, and the
// candidate search of percentage look-ups through it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "core/debug_log.h"
#include "core/str_utils.h"
#include "core/time_stamp.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

int CompareMapKeys(int32_t A, int32_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

// A map that cannot be saved or built is built again later: worth a line in the log, when one runs.
void LogMapFailure(std::string_view Text) {
  if (DebugLogRunning()) DebugLog(Text, 2);
}

std::unique_ptr<TQlDataSet> OpenMapQuery(TQlDatabase& Database, const AnsiString& Sql,
                                         const std::vector<TQlVariant>& Values) {
  auto Query = Database.CreateQuery(Sql, false);
  Database.SetParams(*Query, Values);
  Database.OpenDataSet(*Query);
  return Query;
}

void ExecMapStatement(TQlDatabase& Database, const AnsiString& Sql, const std::vector<TQlVariant>& Values) {
  auto Query = Database.CreateQuery(Sql, false);
  Database.SetParams(*Query, Values);
  Database.ExecQuery(*Query);
}

// Day counts as the tables keep them: whole seconds, so that a file's change time and the header
// row's compare equal on back-ends that keep no fractions of a second.
double WholeSeconds(double Days) { return std::round(Days * 86400.0) / 86400.0; }

}  // namespace

// ---- the header row and the pages --------------------------------------------------------------------

bool TTmDatabaseMapStore::FirstHeader(TTmMapHeaderRow& Row) {
  auto Query = OpenMapQuery(FDatabase, "SELECT * FROM QLMAPSHEADER ORDER BY ID", {});
  if (Query->IsEmpty()) return false;
  Query->First();
  auto Header = CreateTmObject<TTmMapHeaderObject>();
  Header->ReadFromDataSet(*Query);
  Row.Id = Header->GetId();
  Row.Changed = WholeSeconds(Header->GetChanged());
  Row.Pages = Header->Pages;
  return true;
}

int32_t TTmDatabaseMapStore::NextId(const char* Table) {
  auto Query = OpenMapQuery(FDatabase, AnsiString("SELECT MAX(ID) FROM ") + Table, {});
  const TQlVariant Max = Query->IsEmpty() ? TQlVariant() : Query->Field(0).Value();
  return Max.IsNull() ? 0 : static_cast<int32_t>(Max.AsInteger()) + 1;
}

int32_t TTmDatabaseMapStore::InsertHeader(double Changed, int32_t Pages) {
  const int32_t Id = NextId("QLMAPSHEADER");
  ExecMapStatement(FDatabase, "INSERT INTO QLMAPSHEADER (ID,EDITORID,CHANGED,N_PAGES) VALUES (:ID,:E,:C,:N)",
                   {Id, EditorId, TQlDateTime{WholeSeconds(Changed)}, Pages});
  return Id;
}

int TTmDatabaseMapStore::CountPages(int32_t HeaderId) {
  auto Query = OpenMapQuery(FDatabase, "SELECT COUNT(*) FROM QLMAP WHERE HEADERID=:H", {HeaderId});
  return Query->IsEmpty() ? 0 : static_cast<int>(Query->Field(0).Value().AsInteger());
}

void TTmDatabaseMapStore::ReadPages(int32_t HeaderId, const std::function<bool(std::string_view Data)>& Page) {
  auto Query = OpenMapQuery(FDatabase, "SELECT DATA FROM QLMAP WHERE HEADERID=:H ORDER BY ID", {HeaderId});
  for (Query->First(); !Query->Eof(); Query->Next()) {
    const TQlVariant& Data = Query->Field(0).Value();
    const std::string Bytes = Data.IsNull() ? std::string() : Data.AsString();
    if (!Page(Bytes)) break;
  }
}

void TTmDatabaseMapStore::ReplacePages(const TTmMapHeaderRow& Header, const std::vector<std::string>& Pages) {
  void* Work = FDatabase.StartTransaction();
  TQlSqlEngine* Engine = Work ? nullptr : FDatabase.GetProvider().GetConnection();
  if (Engine) Engine->StartTransaction();
  try {
    ExecMapStatement(FDatabase, "DELETE FROM QLMAP WHERE HEADERID=:H", {Header.Id});
    int32_t Id = NextId("QLMAP");
    auto Insert = FDatabase.CreateQuery("INSERT INTO QLMAP (ID,HEADERID,DATA) VALUES (:ID,:H,:D)", true);
    for (const std::string& Page : Pages) {
      FDatabase.SetParams(*Insert, {Id++, Header.Id, TQlBytes{Page}});
      FDatabase.ExecQuery(*Insert);
    }
    FDatabase.Unprepare(*Insert);
    ExecMapStatement(FDatabase, "UPDATE QLMAPSHEADER SET CHANGED=:C, N_PAGES=:N WHERE ID=:H",
                     {TQlDateTime{WholeSeconds(Header.Changed)}, Header.Pages, Header.Id});
    if (Work) FDatabase.Commit(Work);
    else if (Engine) Engine->Commit();
  } catch (...) {
    try {
      if (Work) FDatabase.Rollback(Work);
      else if (Engine) Engine->Rollback();
    } catch (const Exception&) {
    }
    throw;
  }
}

// ---- starting and stopping -----------------------------------------------------------------------------

void TDatabaseTranslationMemory::StartMaps() {
  if (!FMapped || !IsFuzzy() || FMapName.empty() || !FDatabase->IsConnected()) return;
  if (!FMapStore) FMapStore = std::make_unique<TTmDatabaseMapStore>(*FDatabase);
  FMapStore->EditorId = FUser ? FUser->GetId() : -1;
  if (!FMap) {
    FMap = std::make_unique<TTmDynamicMap>(FMapStore.get(), static_cast<uint16_t>(FMapBlobSize),
                                           std::filesystem::path(WideToUtf8(FMapName)));
    FMap->SetCompare(&CompareMapKeys);
    FMap->SetState(msInvalid);
  }
  if (FMap->GetState() == msChanged) {
    // Links stored since the map was loaded: kept in the file and the pages.
    try {
      FMap->Save(GetUserRights(), true);
    } catch (const Exception& E) {
      LogMapFailure(WideToUtf8(E.Message()));
      FMap->DeleteFile();
    }
    return;
  }
  if (FRemapThread.joinable()) return;
  // The thread works on a connection of its own: the memory's stays the caller's alone.
  auto Own = std::make_unique<TQlDatabase>();
  Own->Assign(*FDatabase);
  FStopRemap = false;
  FRemapEnded = false;
  {
    std::lock_guard<std::mutex> Guard(FMapLock);
    FBuiltMap.reset();
    FPendingLinks.clear();
  }
  FMap->Clear();
  FMap->SetState(msInvalid);
  FRemapThread = std::thread(&TDatabaseTranslationMemory::RemapThreadProc, this, std::move(Own), GetUserRights(),
                             std::filesystem::path(WideToUtf8(FMapName)), FMapStore->EditorId);
}

void TDatabaseTranslationMemory::StopMaps() {
  if (FRemapThread.joinable()) {
    FStopRemap = true;
    FRemapThread.join();
  }
  {
    std::lock_guard<std::mutex> Guard(FMapLock);
    FBuiltMap.reset();
    FPendingLinks.clear();
  }
  if (FMap) {
    // A map that learned links since it was saved keeps them for the next start.
    if (FMap->GetState() == msChanged && FDatabase->IsConnected()) {
      try {
        FMap->Save(GetUserRights(), true);
      } catch (const Exception&) {
        FMap->DeleteFile();
      }
    }
    FMap->Clear();
    FMap->SetState(msInvalid);
  }
}

bool TDatabaseTranslationMemory::IsRemapping() const { return FRemapThread.joinable() && !FRemapEnded; }

bool TDatabaseTranslationMemory::WaitForMaps(int TimeoutMs) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (IsRemapping()) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  AdoptBuiltMap();
  return true;
}

void TDatabaseTranslationMemory::AdoptBuiltMap() {
  // Never inside a unit of work: saving the map writes in a transaction of its own.
  if (!FRemapThread.joinable() || !FRemapEnded || FWorkDepth > 0) return;
  FRemapThread.join();
  {
    std::lock_guard<std::mutex> Guard(FMapLock);
    if (FBuiltMap) {
      FMap = std::move(FBuiltMap);
      // The thread's store went with its connection; the map now talks to the memory's.
      FMap->SetStore(FMapStore.get());
      // Links stored while the thread read the table.
      for (const auto& [Stem, Segment] : FPendingLinks) FMap->Link(Stem, Segment);
    }
    FPendingLinks.clear();
  }
  if (FMap && FMap->GetState() == msChanged) {
    try {
      FMap->Save(GetUserRights(), true);
    } catch (const Exception& E) {
      // Kept in memory; saved again when the memory closes.
      LogMapFailure(WideToUtf8(E.Message()));
    }
  }
}

TTmDynamicMap* TDatabaseTranslationMemory::GetMap() {
  AdoptBuiltMap();
  return FMap && FMap->GetState() != msInvalid && !FRemapThread.joinable() ? FMap.get() : nullptr;
}

// ---- the thread --------------------------------------------------------------------------------------

void TDatabaseTranslationMemory::RemapThreadProc(std::unique_ptr<TQlDatabase> Database, uint8_t Rights,
                                                 std::filesystem::path FileName, int EditorId) {
  std::unique_ptr<TTmDynamicMap> Map;
  try {
    Database->Connect();
    TTmDatabaseMapStore Store(*Database);
    Store.EditorId = EditorId;
    Map = std::make_unique<TTmDynamicMap>(&Store, static_cast<uint16_t>(FMapBlobSize), FileName);
    Map->SetCompare(&CompareMapKeys);
    Map->Load(Rights);
    if (Map->GetState() == msValid) {
      // A file that agrees with its header row may still miss links another writer stored since.
      int64_t Links = 0;
      for (int I = 0; I < Map->Forward().Count(); ++I) Links += Map->Forward().GetItem(I)->Values.Count();
      auto Count = OpenMapQuery(*Database, "SELECT COUNT(*) FROM QLSTEMLINK", {});
      if (Count->IsEmpty() || Count->Field(0).Value().AsInteger() != Links) {
        Map->Clear();
        Map->SetState(msInvalid);
      }
    }
    if (Map->GetState() == msInvalid) {
      auto Links = Database->CreateQuery("SELECT STEMID, SEGMENTSTEMID FROM QLSTEMLINK ORDER BY STEMID, SEGMENTSTEMID",
                                         false);
      Links->ForwardOnly = true;
      Database->OpenDataSet(*Links);
      int32_t Previous = -1;
      TTmDynamicNode* Forward = nullptr;
      bool First = true;
      for (Links->First(); !Links->Eof(); Links->Next()) {
        if (FStopRemap) {
          // Stopped: nothing of the partial map is kept.
          Map->DeleteFile();
          Database->Disconnect();
          FRemapEnded = true;
          return;
        }
        const TQlVariant& StemValue = Links->Field(0).Value();
        const TQlVariant& SegmentValue = Links->Field(1).Value();
        if (StemValue.IsNull() || SegmentValue.IsNull()) continue;
        const int32_t Stem = static_cast<int32_t>(StemValue.AsInteger());
        const int32_t Segment = static_cast<int32_t>(SegmentValue.AsInteger());
        if (First || Stem != Previous) {
          Forward = Map->FindForward(Stem);
          if (!Forward) Forward = Map->AddForward(Stem);
          Previous = Stem;
          First = false;
        }
        Forward->Values.Add(static_cast<uint32_t>(Segment));
        TTmDynamicNode* Reverse = Map->FindReverse(Segment);
        if (!Reverse) Reverse = Map->AddReverse(Segment);
        Reverse->Values.Add(static_cast<uint32_t>(Stem));
      }
      Links.reset();
      if (FStopRemap) {
        Map->DeleteFile();
        Database->Disconnect();
        FRemapEnded = true;
        return;
      }
      // Stored by the memory on its own connection when it takes the map over: the two
      // connections never write at the same time.
      Map->SetState(msChanged);
    }
    Database->Disconnect();
    if (Map->GetState() == msValid || Map->GetState() == msChanged) {
      std::lock_guard<std::mutex> Guard(FMapLock);
      FBuiltMap = std::move(Map);
    }
  } catch (const std::exception& E) {
    // The next start builds the map again.
    LogMapFailure(std::string("Remapping failed: ") + E.what());
    if (Map) Map->DeleteFile();
    try {
      Database->Disconnect();
    } catch (...) {
    }
  }
  FRemapEnded = true;
}

void TDatabaseTranslationMemory::MapLink(int StemId, int SegmentStemId) {
  if (!FMap) return;
  // A link of a unit of work in progress is learnt when it commits: a rollback takes its rows.
  if (FWorkDepth > 0) {
    FWorkLinks.emplace_back(StemId, SegmentStemId);
    return;
  }
  ApplyMapLink(StemId, SegmentStemId);
}

void TDatabaseTranslationMemory::ApplyMapLink(int StemId, int SegmentStemId) {
  if (!FMap) return;
  {
    std::lock_guard<std::mutex> Guard(FMapLock);
    // A map not yet taken over (or taken over only outside the caller's unit of work) learns
    // the link when it is.
    if (FRemapThread.joinable()) {
      FPendingLinks.emplace_back(StemId, SegmentStemId);
      return;
    }
  }
  if (FMap->GetState() != msInvalid) FMap->Link(StemId, SegmentStemId);
}

// ---- finding through the map ---------------------------------------------------------------------------

std::vector<int> TDatabaseTranslationMemory::FindMapCandidates(const std::vector<int>& StemIds, int MinCommon,
                                                               int MaxStems) {
  std::vector<int> Result;
  TTmDynamicMap* Map = GetMap();
  if (!Map) return Result;
  std::vector<int> Sorted(StemIds);
  std::sort(Sorted.begin(), Sorted.end());
  std::set<int> Found;
  for (const int Stem : Sorted) {
    const TTmDynamicNode* Node = Map->FindForward(Stem);
    // A threshold of 0 or less sets no limit.
    if (!Node || (FThreshold > 0 && Node->Values.Count() > FThreshold)) continue;
    for (const uint32_t Value : Node->Values.Items()) {
      const int SegmentStem = static_cast<int>(Value);
      if (Found.count(SegmentStem)) continue;
      const TTmDynamicNode* Stems = Map->FindReverse(SegmentStem);
      if (!Stems) continue;
      if (MaxStems >= 0 && Stems->Values.Count() > MaxStems) continue;
      if (MinCommon > 1) {
        int Common = 0;
        for (const int S : Sorted)
          if (Stems->Values.IndexOf(static_cast<uint32_t>(S)) >= 0) ++Common;
        if (Common < MinCommon) continue;
      }
      Found.insert(SegmentStem);
    }
  }
  Result.assign(Found.begin(), Found.end());
  return Result;
}

TTmSegmentList TDatabaseTranslationMemory::MapFuzzyCandidates(int LanguageId, double MinMatch) {
  const std::vector<int> StemIds = FindStemIds();
  const int Stems = FSegmenter->GetStemCount();
  const int MinCommon = std::max(1, static_cast<int>(std::nearbyint(Stems * MinMatch)));
  const int MaxStems = static_cast<int>(std::nearbyint(Stems * (2.0 - MinMatch)));
  const std::vector<int> SegmentStems = FindMapCandidates(StemIds, MinCommon, MaxStems);
  TTmSegmentList Result;
  // The segments of the candidates in the asked language, a bounded number of ids per statement.
  constexpr size_t Batch = 200;
  for (size_t At = 0; At < SegmentStems.size(); At += Batch) {
    const size_t End = std::min(SegmentStems.size(), At + Batch);
    AnsiString Sql = "SELECT * FROM QLSEGMENT WHERE LANGID=:LANGID AND STEMID IN (";
    std::vector<TQlVariant> Values{LanguageId};
    for (size_t I = At; I < End; ++I) {
      Sql += (I > At ? ",:S" : ":S") + std::to_string(I - At);
      Values.emplace_back(SegmentStems[I]);
    }
    Sql += ")";
    TQlDataSet& Query = KeptStatement(Sql);
    FDatabase->SetParams(Query, Values);
    FDatabase->OpenDataSet(Query);
    for (Query.First(); !Query.Eof(); Query.Next()) {
      auto Segment = CreateTmObject<TTmSegmentObject>();
      Segment->ReadFromDataSet(Query);
      Result.push_back(std::move(Segment));
    }
    Query.Close();
  }
  return Result;
}

void TDatabaseTranslationMemory::MapSegmentsDeleted() {
  // Deleted ids come back for new texts (MAX + 1), so a map that kept them would mix old stems in.
  if (FMap) Repair({});
}

// ---- repair: the maps built again ----------------------------------------------------------------------

void TDatabaseTranslationMemory::Repair(const TTmProgressEvent& OnProgress) {
  if (!IsFuzzy()) return;
  if (OnProgress) OnProgress(*this, res::STmClearingMaps, 0, 0);
  if (FRemapThread.joinable()) {
    FStopRemap = true;
    FRemapThread.join();
  }
  FRemapEnded = true;
  StartWork();
  try {
    Execute("DELETE FROM QLMAP", {});
    Execute("DELETE FROM QLMAPSHEADER", {});
    CommitWork();
  } catch (...) {
    RollbackWork();
    throw;
  }
  for (const char* Name : {"QLMAP", "QLMAPSHEADER"})
    if (TQlDataSet* T = FTables ? FTables->Find(Name) : nullptr) T->Close();
  if (FMap) {
    FMap->DeleteFile();
    FMap->Clear();
    FMap->SetState(msInvalid);
  }
  StartMaps();
}

}  // namespace ql
