// The logical map of a fuzzy memory: built by the remap thread on its own connection, kept in a
// map file and in the memory's tables and used again, rebuilt whenever its file is damaged or
// stale; started and stopped while it works; the candidate search with its limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/tests/tm_engine_memories.h"
#include "tm/tests/tm_map_links.h"
#include "tm/tm_backend_memories.h"
#include "tm/tm_locks.h"
#include "tm/tm_stemmers.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using tmtest::MapLinks;
using tmtest::TLinks;

class TmMaps : public tmtest::TTmEngineTest {
 public:
  void SetUp() override {
    TTmEngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    MapFile = Folder / "tm.maps" / "memory.tmm";
    // The schema, made once; each Open below is a new session on it.
    CreateTranslationMemory("en", Db, true, tmoFuzzy)->Disconnect(false);
    Db.Disconnect();
  }
  void TearDown() override {
    Memory.reset();
    TTmEngineTest::TearDown();
  }

  // A session on the memory, its map started (when Mapped) and, with Wait, built.
  TDatabaseTranslationMemory& Open(bool Mapped = true, bool Wait = true) {
    Memory.reset();
    Memory = CreateTranslationMemory("en", Db, false, tmoFuzzy);
    Memory->SetProperty("MapName", TQlVariant(Utf8ToWide(MapFile.string())));
    Memory->SetProperty("Mapped", TQlVariant(Mapped ? 1 : 0));
    EXPECT_TRUE(Memory->Login(u"quillory", u"parnovedik"));
    auto& M = dynamic_cast<TDatabaseTranslationMemory&>(*Memory);
    if (Wait) {
      EXPECT_TRUE(M.WaitForMaps(120000));
    }
    return M;
  }
  void Close() {
    if (Memory) Memory->Disconnect(false);
    Memory.reset();
  }
  TLinks TableLinks() {
    TLinks Links;
    auto Q = Db.CreateQuery("SELECT STEMID, SEGMENTSTEMID FROM QLSTEMLINK", false);
    Db.OpenDataSet(*Q);
    for (Q->First(); !Q->Eof(); Q->Next())
      Links.emplace(static_cast<int>(Q->Field(0).Value().AsInteger()), static_cast<int>(Q->Field(1).Value().AsInteger()));
    return Links;
  }
  int64_t Scalar(const AnsiString& Sql) {
    auto Q = Db.CreateQuery(Sql, false);
    Db.OpenDataSet(*Q);
    return Q->Field(0).Value().AsInteger();
  }
  // Segment stems, stems and links written straight into the tables (with the natives on the
  // embedded memory, which checks no references): Count segments of up to three stems each out
  // of Words word stems.
  void BulkFill(int Count, int Words) {
    Db.Connect();
    TQlSqlEngine* Engine = Db.GetProvider().GetConnection();
    Engine->StartTransaction();
    auto Stem = Db.CreateQuery("INSERT INTO QLSTEM (ID,DATA) VALUES (:ID,:DATA)", true);
    for (int W = 0; W < Words; ++W) {
      Db.SetParams(*Stem, {W, TQlVariant("w" + std::to_string(W))});
      Db.ExecQuery(*Stem);
    }
    auto SegmentStem = Db.CreateQuery("INSERT INTO QLSEGMENTSTEM (ID,DATA) VALUES (:ID,:DATA)", true);
    auto Link = Db.CreateQuery("INSERT INTO QLSTEMLINK (STEMID,SEGMENTSTEMID) VALUES (:S,:T)", true);
    auto Segment = Db.CreateQuery(
        "INSERT INTO QLSEGMENT (ID,EDITORID,CHANGED,NODE,STEMID,LANGID,DATA,STATUS,MAPPED,NATIVE,HASHVALUE) VALUES "
        "(:ID,0,:C,:ID,:ST,0,:DATA,1,0,1,0)",
        true);
    for (int I = 0; I < Count; ++I) {
      const int A = I % Words, B = (I * 7 + 1) % Words, C = (I * 13 + 5) % Words;
      Db.SetParams(*SegmentStem, {I, TQlVariant("seg " + std::to_string(I))});
      Db.ExecQuery(*SegmentStem);
      for (int S : std::set<int>{A, B, C}) {
        Db.SetParams(*Link, {S, I});
        Db.ExecQuery(*Link);
      }
      if (GetParam().Engine != tmtest::teSqlite) continue;
      Db.SetParams(*Segment, {I, TQlDateTime{46000}, I, TQlVariant("segment " + std::to_string(I))});
      Db.ExecQuery(*Segment);
    }
    Engine->Commit();
    Db.Disconnect();
  }

  fs::path MapFile;
  IQlTranslationMemory Memory;
};

const tmtest::TTmEngineRow MapEngines[] = {{"Embedded", tmtest::teSqlite},
                                           {"MariaDb", tmtest::teMariaDb},
                                           {"Firebird", tmtest::teFirebird}};
INSTANTIATE_TEST_SUITE_P(Engines, TmMaps, ::testing::ValuesIn(MapEngines),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Percentage search results of a memory, one line each.
std::vector<std::string> Search(TTmTranslationMemory& M, const WideString& Text) {
  std::vector<std::string> Lines;
  M.FindTranslations(
      Text, "de", fmtPercentage, 0.5, 0,
      [&](TTmTranslationMemory&, const TTmSegmentObject& S, const TTmSegmentObject& T, double Score) {
        Lines.push_back(WideToUtf8(S.GetText()) + "|" + WideToUtf8(T.GetText()) + "|" + std::to_string(Score));
        return true;
      },
      false, false);
  std::sort(Lines.begin(), Lines.end());
  return Lines;
}

TEST_P(TmMaps, MapAgreesWithTheLinksIsKeptAndUsedAgain) {
  {
    TDatabaseTranslationMemory& M = Open(false);
    auto Doc = M.AddDocument(u"d", "en", u"");
    for (const char16_t* Text : {u"The file was saved", u"The files were saved", u"Print the page",
                                 u"Save the files now", u"Close all windows", u"It's C:\\new\\file"})
      ASSERT_TRUE(M.AddTranslation(Text, WideString(Text) + u" (de)", -1, tmsReady, "de", Doc.get()));
    // Without "Mapped" there is no map and no thread.
    EXPECT_EQ(M.GetMap(), nullptr);
    EXPECT_FALSE(M.IsRemapping());
    Close();
  }
  TDatabaseTranslationMemory& M = Open(false);
  const auto Unmapped = Search(M, u"The file was saving");
  ASSERT_GE(Unmapped.size(), 2u);
  Close();

  TDatabaseTranslationMemory& Mapped = Open();
  ASSERT_NE(Mapped.GetMap(), nullptr);
  EXPECT_EQ(MapLinks(*Mapped.GetMap()), TableLinks());
  EXPECT_GT(fs::file_size(MapFile), TmMapHeaderSize);
  EXPECT_GT(Scalar("SELECT COUNT(*) FROM QLMAP"), 0);
  EXPECT_EQ(Search(Mapped, u"The file was saving"), Unmapped);
  // A pair stored while mapped reaches the map at once, and is found through it.
  auto Doc = Mapped.AddDocument(u"e", "en", u"");
  ASSERT_TRUE(Mapped.AddTranslation(u"The file was printed", u"Gedruckt", -1, tmsReady, "de", Doc.get()));
  EXPECT_EQ(MapLinks(*Mapped.GetMap()), TableLinks());
  const auto Printed = Search(Mapped, u"The file was printing");
  EXPECT_TRUE(std::any_of(Printed.begin(), Printed.end(),
                          [](const std::string& L) { return L.find("Gedruckt") != std::string::npos; }));
  Close();
  // The next session reads the file again: it is not rebuilt (nor written).
  const auto Written = fs::last_write_time(MapFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  TDatabaseTranslationMemory& Again = Open();
  ASSERT_NE(Again.GetMap(), nullptr);
  EXPECT_EQ(MapLinks(*Again.GetMap()), TableLinks());
  EXPECT_EQ(fs::last_write_time(MapFile), Written);
}

struct TDamage {
  const char* Name;
  std::function<void(TmMaps&)> Apply;
};

void PatchFile(const fs::path& File, size_t Offset, const std::string& Bytes) {
  std::fstream F(File, std::ios::in | std::ios::out | std::ios::binary);
  F.seekp(static_cast<std::streamoff>(Offset));
  F.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

TEST_P(TmMaps, DamagedOrStaleMapsAreRebuiltNeverTrusted) {
  BulkFill(300, 40);
  const std::vector<TDamage> Damages = {
      {"FileCutShort", [](TmMaps& T) { fs::resize_file(T.MapFile, TmMapHeaderSize + 10); }},
      {"FileEmpty", [](TmMaps& T) { fs::resize_file(T.MapFile, 0); }},
      {"RecordsGarbled", [](TmMaps& T) { PatchFile(T.MapFile, TmMapHeaderSize, std::string(64, '\x7F')); }},
      {"RecordCountTooBig", [](TmMaps& T) { PatchFile(T.MapFile, TmMapHeaderSize + 4, "\xFF\xFF\xFF\x0F"); }},
      {"OtherHeaderRow", [](TmMaps& T) { PatchFile(T.MapFile, 0, std::string("\x39\x05\x00\x00", 4)); }},
      {"OtherChangeTime", [](TmMaps& T) { PatchFile(T.MapFile, 16, std::string("\x00\x00\x00\x00\x00\x00\x00\x40", 8)); }},
      {"FileEmptyPagesGarbled",
       [](TmMaps& T) {
         fs::resize_file(T.MapFile, 0);
         T.Db.Connect();
         auto Q = T.Db.CreateQuery("UPDATE QLMAP SET DATA=:D", false);
         T.Db.SetParams(*Q, {TQlBytes{std::string(1024, '\x01')}});
         T.Db.ExecQuery(*Q);
         T.Db.Disconnect();
       }},
      // Another writer without maps stored links since: the file and its header still agree.
      {"StaleAfterAnotherWriter",
       [](TmMaps& T) {
         T.Db.Connect();
         T.Db.ExecSQL("INSERT INTO QLSTEMLINK (STEMID,SEGMENTSTEMID) VALUES (39,1)");
         T.Db.Disconnect();
       }},
  };
  for (const TDamage& Damage : Damages) {
    SCOPED_TRACE(Damage.Name);
    Open();
    Close();
    ASSERT_TRUE(fs::exists(MapFile));
    Damage.Apply(*this);
    TDatabaseTranslationMemory& M = Open();
    ASSERT_NE(M.GetMap(), nullptr);
    EXPECT_EQ(MapLinks(*M.GetMap()), TableLinks());
    Close();
  }
}

// A memory of 100,000 segments: its map thread started and stopped 50 times while it reads
// the links; a stop in the middle leaves neither a file nor stored pages of the partial map;
// the map built at the end is whole, and the next session uses its file.
// One engine is enough for the large memory and for the search on the map alone.
class TmMapsEmbedded : public TmMaps {};
INSTANTIATE_TEST_SUITE_P(Engines, TmMapsEmbedded, ::testing::Values(MapEngines[0]),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_P(TmMapsEmbedded, StartAndStopWhileRebuildingAHundredThousandSegments) {
  BulkFill(100000, 5000);
  TDatabaseTranslationMemory& M = Open(true, false);
  std::mt19937 Random(7);
  int StoppedMidway = 0;
  for (int I = 0; I < 50; ++I) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Random() % 15));
    const bool Running = M.IsRemapping();
    M.StopMaps();
    EXPECT_FALSE(M.IsRemapping());
    if (Running && !fs::exists(MapFile)) {
      ++StoppedMidway;
      EXPECT_EQ(Scalar("SELECT COUNT(*) FROM QLMAP"), 0);
    }
    M.StartMaps();
  }
  EXPECT_GT(StoppedMidway, 10);
  ASSERT_TRUE(M.WaitForMaps(300000));
  ASSERT_NE(M.GetMap(), nullptr);
  const TLinks Links = TableLinks();
  EXPECT_EQ(MapLinks(*M.GetMap()), Links);
  Close();
  const auto Written = fs::last_write_time(MapFile);
  TDatabaseTranslationMemory& Again = Open();
  ASSERT_NE(Again.GetMap(), nullptr);
  EXPECT_EQ(MapLinks(*Again.GetMap()).size(), Links.size());
  EXPECT_EQ(fs::last_write_time(MapFile), Written);
  // Closing while a rebuild runs joins the thread: nothing outlives the memory.
  fs::remove(MapFile);
  Close();
  Open(true, false);
  Close();
}

// The candidate search: stems above the threshold give nothing; MinCommon and MaxStems limit.
TEST_P(TmMapsEmbedded, CandidatesFollowThresholdCommonStemsAndSize) {
  Db.Connect();
  for (const char* Sql :
       {"INSERT INTO QLSTEMLINK (STEMID,SEGMENTSTEMID) VALUES (5,100)", "INSERT INTO QLSTEMLINK (STEMID,SEGMENTSTEMID) VALUES (5,101)",
        "INSERT INTO QLSTEMLINK (STEMID,SEGMENTSTEMID) VALUES (7,100)", "INSERT INTO QLSTEMLINK (STEMID,SEGMENTSTEMID) VALUES (9,100)",
        "INSERT INTO QLSTEMLINK (STEMID,SEGMENTSTEMID) VALUES (9,101)", "INSERT INTO QLSTEMLINK (STEMID,SEGMENTSTEMID) VALUES (9,102)"})
    Db.ExecSQL(Sql);
  Db.Disconnect();
  TDatabaseTranslationMemory& M = Open();
  struct TRow {
    const char* Name;
    int Threshold, MinCommon, MaxStems;
    std::vector<int> Expected;
  };
  const TRow Rows[] = {{"AnyShared", 0, 1, -1, {100, 101, 102}},
                       {"FrequentStemIgnored", 2, 1, -1, {100, 101}},
                       {"TwoInCommon", 0, 2, -1, {100, 101}},
                       {"ThreeInCommon", 0, 3, -1, {100}},
                       {"AtMostTwoStems", 0, 1, 2, {101, 102}}};
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    M.SetProperty("Threshold", Row.Threshold);
    EXPECT_EQ(M.FindMapCandidates({9, 7, 5}, Row.MinCommon, Row.MaxStems), Row.Expected);
  }
}

}  // namespace
}  // namespace ql
