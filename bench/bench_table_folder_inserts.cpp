// Adding 20,000 rows to a table of 20,000 records in a folder of Paradox tables (with a memo
// field, its blob file) and of dBase tables (with a memo file and an .NDX index): single-row
// INSERT statements as a database target's Build issues them (its writes deferred until the
// connection closes: the BDE provider starts no transactions), and one INSERT ... SELECT of the
// same rows. Each run connects, writes and disconnects (the write-back), on a fresh copy of
// the folder. Reported: the single-row runs' time over the INSERT ... SELECT's (aim: 3 or less).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_temp_folder.h"
#include "tm/database/dbase_index.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"

namespace {

using namespace ql;
namespace fs = std::filesystem;

constexpr int kRecords = 20000;

AnsiString Name(int I) { return "Name " + std::to_string(I); }
AnsiString Note(int I) { return "A note of the row " + std::to_string(I); }

// A Paradox table ITEMS (ID key, NAME, NOTE memo) of kRecords records, written by the engine.
void MakeParadox(const fs::path& Folder) {
  TQlDatabase Db;
  Db.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  Db.Connect();
  Db.ExecSQL("CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(40), NOTE TEXT, PRIMARY KEY (ID))");
  Db.ExecSQL("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(kRecords) +
             ") INSERT INTO ITEMS SELECT I, 'Name ' || I, 'A note of the row ' || I FROM N");
  Db.Disconnect();
}

void Put16(std::string& B, size_t At, unsigned V) {
  B[At] = static_cast<char>(V & 0xFF), B[At + 1] = static_cast<char>(V >> 8 & 0xFF);
}
void Put32(std::string& B, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I) B[At + static_cast<size_t>(I)] = static_cast<char>(V >> (8 * I) & 0xFF);
}

// A dBase III table ITEMS (ID N(10), NAME C(40), NOTE memo) of kRecords records, its memo file
// and ITEMS.NDX over NAME, as dBase III lays them out.
void MakeDBase(const fs::path& Folder) {
  const unsigned HeaderLength = 32 + 3 * 32 + 1, RecordLength = 1 + 10 + 40 + 10;
  std::string Table(32, '\0');
  Table[0] = static_cast<char>(0x83);
  Table[1] = 124, Table[2] = 1, Table[3] = 1;
  Put32(Table, 4, kRecords);
  Put16(Table, 8, HeaderLength);
  Put16(Table, 10, RecordLength);
  Table[29] = 0x57;
  for (const auto& [Field, Type, Length] : {std::tuple{"ID", 'N', 10}, {"NAME", 'C', 40}, {"NOTE", 'M', 10}}) {
    std::string D(32, '\0');
    memcpy(D.data(), Field, strlen(Field));
    D[11] = Type;
    D[16] = static_cast<char>(Length);
    Table += D;
  }
  Table += '\x0D';
  std::string Memo(512, '\0');
  char Buffer[64];
  for (int I = 1; I <= kRecords; ++I) {
    const uint32_t Block = static_cast<uint32_t>(Memo.size() / 512);
    std::string Text = Note(I) + "\x1A\x1A";
    Text.resize(512, '\x1A');
    Memo += Text;
    snprintf(Buffer, sizeof Buffer, " %10d%-40s%10u", I, Name(I).c_str(), Block);
    Table += Buffer;
  }
  Put32(Memo, 0, static_cast<uint32_t>(Memo.size() / 512));
  Table += '\x1A';
  std::string Header(512, '\0');
  Put16(Header, 12, 40);  // key length
  Put16(Header, 14, 10);  // keys a page
  Put16(Header, 18, 48);  // entry length
  memcpy(Header.data() + 24, "NAME", 4);
  const auto Index = dbase::RebuildNdx(Header, {{'C', 40, 11}}, Table, HeaderLength, RecordLength, kRecords);
  if (!Index) throw std::runtime_error("the index could not be made");
  std::ofstream(Folder / "ITEMS.DBF", std::ios::binary) << Table;
  std::ofstream(Folder / "ITEMS.DBT", std::ios::binary) << Memo;
  std::ofstream(Folder / "ITEMS.NDX", std::ios::binary) << *Index;
}

// The folders as made, and a fresh copy of one for each run.
struct TFolders {
  TFolders() : Root("ql_bench_table_inserts") {
    for (TQlDatabaseType Type : {dtParadox, dtDbase}) {
      const fs::path Made = Root.Path() / (Type == dtParadox ? "paradox" : "dbase");
      fs::create_directories(Made);
      if (Type == dtParadox) MakeParadox(Made);
      else MakeDBase(Made);
    }
  }
  fs::path Fresh(TQlDatabaseType Type) {
    const fs::path Made = Root.Path() / (Type == dtParadox ? "paradox" : "dbase"), Run = Root.Path() / "run";
    fs::remove_all(Run);
    fs::copy(Made, Run);
    return Run;
  }
  qlbench::TTempFolder Root;
};
TFolders& Folders() {
  static TFolders Instance;
  return Instance;
}

enum TWay { SingleRowsDeferred, InsertSelect };

// One run: connect, add the rows, disconnect; its seconds.
double Run(TQlDatabaseType Type, TWay Way) {
  const fs::path Folder = Folders().Fresh(Type);
  const auto Start = std::chrono::steady_clock::now();
  TQlDatabase Db;
  Db.CreateConnection(Type, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  Db.Connect();
  if (Way == InsertSelect) {
    Db.ExecSQL("WITH RECURSIVE N(I) AS (SELECT " + std::to_string(kRecords + 1) + " UNION ALL SELECT I + 1 FROM N WHERE I < " +
               std::to_string(2 * kRecords) +
               ") INSERT INTO ITEMS (ID, NAME, NOTE) SELECT I, 'Name ' || I, 'A note of the row ' || I FROM N");
  } else {
    // As the database target's Build writes: one prepared statement, its parameters set per row.
    Db.GetProvider().GetConnection()->DeferWrites(true);
    auto Query = Db.CreateQuery("INSERT INTO ITEMS (ID, NAME, NOTE) VALUES (:p0, :p1, :p2)", true);
    for (int I = kRecords + 1; I <= 2 * kRecords; ++I) {
      Query->ParamByName("p0").Value = TQlVariant(I);
      Query->ParamByName("p1").Value = TQlVariant(Name(I));
      Query->ParamByName("p2").Value = TQlVariant(Note(I));
      Db.ExecQuery(*Query);
    }
  }
  Db.Disconnect();
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  // Every row reached the file.
  Db.Connect();
  auto Count = Db.CreateQuery("SELECT COUNT(*) FROM ITEMS", false);
  Db.OpenDataSet(*Count);
  if (Count->Field(0).Value().AsInteger() != 2 * kRecords) throw std::runtime_error("rows were lost");
  Db.Disconnect();
  return Seconds;
}

void BM_AddRows(benchmark::State& State, TQlDatabaseType Type, TWay Way) {
  double Total = 0;
  for (auto _ : State) {
    const double Seconds = Run(Type, Way);
    State.SetIterationTime(Seconds);
    Total += Seconds;
  }
  State.counters["rows"] = kRecords;
  if (Way != InsertSelect) {
    // The INSERT ... SELECT of the same rows, measured in the same process right after.
    double Select = 0;
    for (int I = 0; I < 2; ++I) Select += Run(Type, InsertSelect);
    State.counters["insert_select_ms"] = Select / 2 * 1000;
    State.counters["ratio"] = Total / static_cast<double>(State.iterations()) / (Select / 2);
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_AddRows, paradox_insert_select, dtParadox, InsertSelect)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddRows, paradox_single_rows_deferred, dtParadox, SingleRowsDeferred)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddRows, dbase_insert_select, dtDbase, InsertSelect)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddRows, dbase_single_rows_deferred, dtDbase, SingleRowsDeferred)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
