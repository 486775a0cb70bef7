// Writes inside one transaction on a folder of Paradox tables and of dBase tables (a table with a
// memo field and, for dBase, an .NDX index), against one INSERT ... SELECT of as many rows:
//  - 500 and 2,000 single-row INSERTs (one prepared statement, its parameters set per row) in one
//    transaction of the connection (the engine's own, as a memory takes it: the provider of these
//    tables gives none) into a small table of 200 records;
//  - a TMX file of 10,000 pairs imported into a memory on Paradox tables, into one on dBase
//    tables (which cannot hold a memory: it is said so) and into the embedded memory on SQLite,
//    as the document's import fills one; beside each, one INSERT ... SELECT of 10,000 rows into
//    ITEMS of a folder of that kind.
// Each run connects, writes, commits and disconnects, on a fresh copy of the folder. Aims: the
// transaction's run at most 3 times the INSERT ... SELECT's, and 4 times the rows at most 4.5
// times the cost.
//   bench_table_folder_transactions [--pairs=N] [--rounds=N]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_rounds.h"
#include "bench/bench_temp_folder.h"
#include "bench/table_folder_data.h"
#include "bench/tm_bench_data.h"
#include "document/doc_common.h"
#include "document/import_targets.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"
#include "tm/tm_locks.h"
#include "tm/tm_memory.h"
#include "tm/tm_stemmers.h"
#include "tm/translation_memories.h"

namespace {

using namespace ql;
namespace fs = std::filesystem;

constexpr int kTableRecords = 200;
size_t PairCount = 10000;
size_t Rounds = 3;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

qlbench::TTempFolder& Root() {
  static qlbench::TTempFolder Folder("ql-bench-table-transactions");
  return Folder;
}

const char* KindName(TQlDatabaseType Type) { return Type == dtParadox ? "paradox" : "dbase"; }

// A fresh copy of the small table's folder of that kind.
fs::path FreshTables(TQlDatabaseType Type) {
  const fs::path Made = Root().Path() / (std::string("made-") + KindName(Type)), Run = Root().Path() / "run";
  if (!fs::exists(Made)) {
    fs::create_directories(Made);
    if (Type == dtParadox) qlbench::MakeParadoxItems(Made, kTableRecords);
    else qlbench::MakeDBaseItems(Made, kTableRecords);
  }
  fs::remove_all(Run);
  fs::copy(Made, Run);
  return Run;
}

void CheckCount(TQlDatabase& Db, int Expected) {
  Db.Connect();
  auto Count = Db.CreateQuery("SELECT COUNT(*) FROM ITEMS", false);
  Db.OpenDataSet(*Count);
  const int Found = Count->Field(0).Value().AsInteger();
  Db.Disconnect();
  if (Found != Expected)
    throw std::runtime_error("ITEMS holds " + std::to_string(Found) + " rows, not " + std::to_string(Expected));
}

enum TWay { OneTransaction, InsertSelect };

// One run of Rows rows into the small table: connect, write, commit, disconnect; its seconds.
double RunRows(TQlDatabaseType Type, TWay Way, int Rows) {
  const fs::path Folder = FreshTables(Type);
  TQlDatabase Db;
  Db.CreateConnection(Type, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  const double Start = Now();
  Db.Connect();
  const int First = kTableRecords + 1, Last = kTableRecords + Rows;
  if (Way == InsertSelect) {
    Db.ExecSQL(qlbench::InsertItemsSelect(First, Last));
  } else {
    // As a memory does: the provider of these tables gives no transaction, the engine its own.
    void* Transaction = Db.StartTransaction();
    TQlSqlEngine* Engine = Transaction ? nullptr : Db.GetProvider().GetConnection();
    if (Engine) Engine->StartTransaction();
    auto Query = Db.CreateQuery("INSERT INTO ITEMS (ID, NAME, NOTE) VALUES (:p0, :p1, :p2)", true);
    for (int I = First; I <= Last; ++I) {
      Query->ParamByName("p0").Value = TQlVariant(I);
      Query->ParamByName("p1").Value = TQlVariant(qlbench::ItemName(I));
      Query->ParamByName("p2").Value = TQlVariant(qlbench::ItemNote(I));
      Db.ExecQuery(*Query);
    }
    if (Engine) Engine->Commit();
    else Db.Commit(Transaction);
  }
  Db.Disconnect();
  const double Seconds = Now() - Start;
  CheckCount(Db, Last);
  return Seconds;
}

// A memory of that kind in a folder of its own, filled from a TMX file as the document's import
// fills one; the wall seconds of the import, or a negative number with Why set when the memory
// cannot be made there.
double ImportTmx(TQlDatabaseType Type, const std::string& Tmx, std::string& Why) {
  const fs::path Folder = Root().Path() / (std::string("memory-") + (Type == dtDbisam ? "sqlite" : KindName(Type)));
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  ApplicationFolder() = Folder.string() + "/";
  SetTmLockFolder((Folder / "locks").string());
  auto Memories = QlCreate<TTranslationMemories>();
  Memories->MaxImportLength = 1000;
  auto Made = QlCreate<TTranslationMemory>();
  if (Type != dtDbisam) {
    Made->Name = u"Tables";
    Made->Options = tmoFuzzy;
    fs::create_directories(Folder / "tables");
    Made->GetDatabase().CreateConnection(Type, {}, Utf8ToWide((Folder / "tables").string()), {}, {}, {}, {}, false);
  }
  TTranslationMemory* Memory = Memories->Add(std::move(Made));
  try {
    Memory->Open(true);
  } catch (const Exception& E) {
    Why = WideToUtf8(E.Message());
    SetTmLockFolder({});
    return -1;
  }
  if (!Memory->IsOpen()) {
    Why = "the memory did not open";
    SetTmLockFolder({});
    return -1;
  }
  Memory->SelectDocument(u"bench.tmx", "en");
  const double Start = Now();
  int Added = 0, Refused = 0;
  {
    TTmImportMemory Adapter(*Memory);
    auto Import = QlCreate<TTmxImportTarget>();
    Import->Memory = &Adapter;
    Import->FileName = Tmx;
    Import->Import();
    Adapter.Finish();
    Added = Adapter.Added, Refused = Adapter.Refused;
  }
  Memory->DeselectDocument();
  Memory->Close();
  const double Seconds = Now() - Start;
  Memories.reset();
  SetTmLockFolder({});
  if (Added != static_cast<int>(PairCount) || Refused)
    std::fprintf(stderr, "%s: imported %d, refused %d of %zu\n", KindName(Type), Added, Refused, PairCount);
  return Seconds;
}

// One INSERT ... SELECT of Rows rows into an empty ITEMS of a folder of that kind (SQLite: a
// database file); its seconds, connect to disconnect.
double InsertSelectInto(TQlDatabaseType Type, int Rows) {
  const fs::path Folder = Root().Path() / "select";
  fs::remove_all(Folder);
  fs::create_directories(Folder);
  TQlDatabase Db;
  if (Type == dtDbisam) {
    Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
    Db.Connect();
    Db.ExecSQL("CREATE TABLE ITEMS (ID INTEGER, NAME VARCHAR(40), NOTE TEXT, PRIMARY KEY (ID))");
    Db.Disconnect();
  } else if (Type == dtParadox) {
    qlbench::MakeParadoxItems(Folder, 0);
  } else {
    qlbench::MakeDBaseItems(Folder, 0);
  }
  if (Type != dtDbisam) Db.CreateConnection(Type, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  const double Start = Now();
  Db.Connect();
  Db.ExecSQL(qlbench::InsertItemsSelect(1, Rows));
  Db.Disconnect();
  const double Seconds = Now() - Start;
  CheckCount(Db, Rows);
  return Seconds;
}

struct TRowsFigure {
  std::vector<double> Transaction, Select;
};
std::map<std::pair<TQlDatabaseType, int>, TRowsFigure> RowsFigures;
struct TImportFigure {
  std::vector<double> Import, Select;
  std::string Why;
};
std::map<TQlDatabaseType, TImportFigure> ImportFigures;

}  // namespace

int main(int argc, char** argv) {
  PairCount = qlbench::TakeSize(argc, argv, "--pairs=", PairCount);
  Rounds = std::max<size_t>(1, qlbench::TakeSize(argc, argv, "--rounds=", Rounds));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterSnowballStemmers();

  for (TQlDatabaseType Type : {dtParadox, dtDbase})
    for (int Rows : {500, 2000}) {
      const std::string Name = std::string("Transaction/") + KindName(Type) + "/" + std::to_string(Rows);
      benchmark::RegisterBenchmark(Name.c_str(), [Type, Rows](benchmark::State& State) {
        TRowsFigure& F = RowsFigures[{Type, Rows}];
        for (auto _ : State) {
          // The two ways one after the other in each round, the first alternating.
          for (size_t Round = 0; Round < Rounds; ++Round) {
            if (Round % 2) F.Select.push_back(RunRows(Type, InsertSelect, Rows));
            F.Transaction.push_back(RunRows(Type, OneTransaction, Rows));
            if (Round % 2 == 0) F.Select.push_back(RunRows(Type, InsertSelect, Rows));
          }
          State.SetIterationTime(qlbench::Median(F.Transaction));
        }
        State.counters["insert_select_ms"] = qlbench::Median(F.Select) * 1000;
        State.counters["ratio"] = qlbench::Median(F.Transaction) / qlbench::Median(F.Select);
      })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }

  const std::string Tmx = (Root().Path() / "bench.tmx").string();
  qlbench::WriteTmx(Tmx, qlbench::MakeTmPairs(PairCount));
  for (TQlDatabaseType Type : {dtParadox, dtDbase, dtDbisam}) {
    const std::string Name = std::string("TmxImport/") + (Type == dtDbisam ? "sqlite" : KindName(Type));
    benchmark::RegisterBenchmark(Name.c_str(), [Type, &Tmx](benchmark::State& State) {
      TImportFigure& F = ImportFigures[Type];
      for (auto _ : State) {
        for (size_t Round = 0; Round < Rounds && F.Why.empty(); ++Round) {
          const double Seconds = ImportTmx(Type, Tmx, F.Why);
          if (Seconds < 0) break;
          F.Import.push_back(Seconds);
          F.Select.push_back(InsertSelectInto(Type, static_cast<int>(PairCount)));
        }
        if (F.Import.empty()) {
          State.SkipWithError(F.Why.c_str());
          continue;
        }
        State.SetIterationTime(qlbench::Median(F.Import));
      }
    })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\nSingle-row INSERTs in one transaction into a table of %d records, against one INSERT ... SELECT "
              "of as many rows (medians of %zu rounds; aim: ratio <= 3, 4x the rows <= 4.5x the cost)\n",
              kTableRecords, Rounds);
  std::printf("%-8s %6s %16s %16s %8s %14s\n", "tables", "rows", "transaction ms", "insert-select ms", "ratio",
              "x of 500 rows");
  for (TQlDatabaseType Type : {dtParadox, dtDbase})
    for (int Rows : {500, 2000}) {
      const TRowsFigure& F = RowsFigures[{Type, Rows}];
      if (F.Transaction.empty()) continue;
      const double T = qlbench::Median(F.Transaction), S = qlbench::Median(F.Select);
      const TRowsFigure& Small = RowsFigures[{Type, 500}];
      const double Growth = Small.Transaction.empty() ? 0 : T / qlbench::Median(Small.Transaction);
      std::printf("%-8s %6d %16.1f %16.1f %8.2f %14.2f\n", KindName(Type), Rows, T * 1000, S * 1000, T / S, Growth);
    }
  std::printf("\nA TMX file of %zu pairs imported into a memory, against one INSERT ... SELECT of %zu rows into a "
              "table of that kind (medians)\n",
              PairCount, PairCount);
  std::printf("%-8s %12s %16s %8s %14s\n", "memory", "import ms", "insert-select ms", "ratio", "x of SQLite's");
  const TImportFigure& Sqlite = ImportFigures[dtDbisam];
  for (TQlDatabaseType Type : {dtParadox, dtDbase, dtDbisam}) {
    const TImportFigure& F = ImportFigures[Type];
    const char* Name = Type == dtDbisam ? "sqlite" : KindName(Type);
    if (F.Import.empty()) {
      std::printf("%-8s not imported: %s\n", Name, F.Why.c_str());
      continue;
    }
    const double I = qlbench::Median(F.Import), S = qlbench::Median(F.Select);
    std::printf("%-8s %12.1f %16.1f %8.2f %14.2f\n", Name, I * 1000, S * 1000, I / S,
                Sqlite.Import.empty() ? 0 : I / qlbench::Median(Sqlite.Import));
  }
  return 0;
}
