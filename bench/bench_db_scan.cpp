// Scanning a database table of 100,000 rows into a project (method 1: one native column with a
// language column) beside a plain SELECT of the same rows through the same client, on SQLite and
// on a private MariaDB server started for the run. Reported per scan: rows per second and
// select_ratio, the scan's time over the plain SELECT's measured in the same iterations (aim: 2
// or less), after one unmeasured scan and SELECT; and the page faults a scan and a SELECT take.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <sys/resource.h>

#include "bench/db_target_document.h"
#include "core/ql_lists.h"
#include "core/task.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/scan_build.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "targets/dotnet-java-data/db_target.h"
#include "targets/dotnet-java-data/dnjd_registration.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"
#include "tm/database/tests/db_test_servers.h"

namespace {

using namespace ql;
namespace fs = std::filesystem;

constexpr int kRows = 100000;

using TSetup = qlbench::TDbTargetSetup;

TSetup& Setup() {
  static TSetup Instance;
  return Instance;
}

// The table BENCH (ID, NAME, NAME_DE) filled with kRows rows.
void FillTable(TQlDatabase& Db, bool MariaDb) {
  Db.Connect();
  TQlSqlEngine* Engine = Db.GetProvider().GetConnection();
  Engine->ExecDirect("DROP TABLE IF EXISTS BENCH");
  Engine->ExecDirect("CREATE TABLE BENCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), NAME_DE VARCHAR(100))");
  if (MariaDb) {
    Engine->ExecDirect("INSERT INTO BENCH SELECT seq, CONCAT('Native text of row ', seq), NULL FROM seq_1_to_" +
                       std::to_string(kRows));
  } else {
    Engine->StartTransaction();
    auto Insert = Engine->Prepare("INSERT INTO BENCH (ID, NAME) VALUES (?, ?)");
    for (int I = 1; I <= kRows; ++I) {
      Insert->Bind(0, TQlVariant(I));
      Insert->Bind(1, TQlVariant("Native text of row " + std::to_string(I)));
      Insert->Execute();
    }
    Engine->Commit();
  }
  Db.Disconnect();
}

// Page faults the process took so far (fresh memory touched the first time).
long MinorFaults() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_minflt;
}

double PlainSelectSeconds(TQlDatabase& Db) {
  Db.Connect();
  const auto Start = std::chrono::steady_clock::now();
  auto Statement = Db.GetProvider().GetConnection()->Prepare("SELECT ID, NAME, NAME_DE FROM BENCH");
  Statement->Execute();
  std::vector<TQlVariant> Row;
  int64_t Count = 0;
  while (Statement->Fetch(Row)) ++Count;
  benchmark::DoNotOptimize(Count);
  const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  Db.Disconnect();
  return Seconds;
}

std::unique_ptr<TDocument> NewDocument(TQlDatabase& Db, const fs::path& Folder) {
  return qlbench::NewDbTargetDocument(Db, Folder / "bench.qpr", "BENCH");
}

// The scan's time over the plain SELECT's, per database, for the summary after the runs.
std::map<std::string, double>& Ratios() {
  static std::map<std::string, double> R;
  return R;
}

void RunScan(benchmark::State& State, TQlDatabase& Db, const fs::path& Folder, const char* Engine) {
  // One unmeasured scan and SELECT first: the first run of a process faults in memory (and the
  // engine its caches) that later runs reuse.
  {
    auto Document = NewDocument(Db, Folder);
    PlainSelectSeconds(Db);
    ScanAll(*Document);
  }
  double ScanSeconds = 0, SelectSeconds = 0;
  long Faults = 0, SelectFaults = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto Document = NewDocument(Db, Folder);
    const long SelectFaultsBefore = MinorFaults();
    SelectSeconds += PlainSelectSeconds(Db);
    SelectFaults += MinorFaults() - SelectFaultsBefore;
    State.ResumeTiming();
    const long FaultsBefore = MinorFaults();
    const auto Start = std::chrono::steady_clock::now();
    ScanAll(*Document);
    ScanSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Faults += MinorFaults() - FaultsBefore;
    State.PauseTiming();
    Document.reset();
    State.ResumeTiming();
  }
  State.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows) * State.iterations(),
                                                    benchmark::Counter::kIsRate);
  if (State.iterations()) {
    State.counters["faults_per_scan"] = static_cast<double>(Faults) / State.iterations();
    State.counters["faults_per_select"] = static_cast<double>(SelectFaults) / State.iterations();
  }
  State.counters["select_ratio"] = SelectSeconds > 0 ? ScanSeconds / SelectSeconds : 0;
  if (SelectSeconds > 0) Ratios()[Engine] = ScanSeconds / SelectSeconds;
}

// A folder of its own under /tmp for the run, removed with what it holds when the run ends.
struct TBenchFolder {
  fs::path Path;
  TBenchFolder() {
    char Pattern[] = "/tmp/qpr2q7p-bench-XXXXXX";
    if (mkdtemp(Pattern)) Path = Pattern;
  }
  ~TBenchFolder() {
    std::error_code Error;
    if (!Path.empty()) fs::remove_all(Path, Error);
  }
  operator const fs::path&() const { return Path; }
  std::string string() const { return Path.string(); }
};

void BM_ScanSqlite(benchmark::State& State) {
  Setup();
  static const TBenchFolder Folder;
  static TQlDatabase Db;
  static bool Filled = false;
  if (!Filled) {
    Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
    FillTable(Db, false);
    Filled = true;
  }
  RunScan(State, Db, Folder, "SQLite");
}

void BM_ScanMariaDb(benchmark::State& State) {
  Setup();
  dbtest::TMariaDbTestServer& Server = dbtest::TMariaDbTestServer::Instance();
  if (!Server.Available()) {
    State.SkipWithError((Server.Error().empty() ? Server.SkipReason() : Server.Error()).c_str());
    return;
  }
  static TQlDatabase Db;
  static bool Filled = false;
  static const TBenchFolder Folder;
  if (!Filled) {
    Db.CreateConnection(dtMySQL, {}, Utf8ToWide(Server.CreateDatabase()), {}, Utf8ToWide(Server.User),
                        Utf8ToWide(Server.Password), {}, false);
    Db.SetParamsText(Utf8ToWide("Socket=" + Server.Socket));
    FillTable(Db, true);
    Filled = true;
  }
  RunScan(State, Db, Folder, "MariaDB");
}

BENCHMARK(BM_ScanSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanMariaDb)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& [Name, Ratio] : Ratios())
    std::printf("%s: scan / plain SELECT time: %.2fx (aim: at most 2x, %s)\n", Name.c_str(), Ratio,
                Ratio <= 2 ? "met" : "not met");
  benchmark::Shutdown();
  return 0;
}
