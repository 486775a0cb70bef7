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
#include "bench/table_folder_data.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"

namespace {

using namespace ql;
namespace fs = std::filesystem;

constexpr int kRecords = 20000;

// The folders as made, and a fresh copy of one for each run.
struct TFolders {
  TFolders() : Root("ql_bench_table_inserts") {
    for (TQlDatabaseType Type : {dtParadox, dtDbase}) {
      const fs::path Made = Root.Path() / (Type == dtParadox ? "paradox" : "dbase");
      fs::create_directories(Made);
      if (Type == dtParadox) qlbench::MakeParadoxItems(Made, kRecords);
      else qlbench::MakeDBaseItems(Made, kRecords);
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
    Db.ExecSQL(qlbench::InsertItemsSelect(kRecords + 1, 2 * kRecords));
  } else {
    // As the database target's Build writes: one prepared statement, its parameters set per row.
    Db.GetProvider().GetConnection()->DeferWrites(true);
    auto Query = Db.CreateQuery("INSERT INTO ITEMS (ID, NAME, NOTE) VALUES (:p0, :p1, :p2)", true);
    for (int I = kRecords + 1; I <= 2 * kRecords; ++I) {
      Query->ParamByName("p0").Value = TQlVariant(I);
      Query->ParamByName("p1").Value = TQlVariant(qlbench::ItemName(I));
      Query->ParamByName("p2").Value = TQlVariant(qlbench::ItemNote(I));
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
