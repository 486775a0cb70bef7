// Fuzzy look-ups on a memory on a MariaDB server, with and without the logical map, beside the
// embedded memory, on the same generated data in the same run: the pairs stored through
// AddTranslation, then fuzzy look-ups (minimum 70 %) of edited copies of the sources. The server
// is the private one the database tests start. Aim: with the map, a look-up within 3 times the
// embedded memory's at the median.
//   bench_tm_server_memory [--segments=N] [--queries=N]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_rounds.h"
#include "bench/bench_temp_folder.h"
#include "bench/tm_bench_data.h"
#include "tm/database/tests/db_test_servers.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_locks.h"
#include "tm/tm_stemmers.h"

using namespace ql;

namespace {

// Measures how long fuzzy look-ups take on an embedded memory and on a MariaDB one, the latter
// first without and then with the map. Run does the work for both: it fills a memory once, then
// opens a new session for each map setting, times every query and appends one TFigures. The
// benchmarks hand their figures to main through two vectors, whose order the closing table relies
// on. Pairs and queries are generated once and shared, so all three rows of the table answer the
// same questions.
size_t SegmentCount = 20000;
size_t QueryCount = 300;
constexpr double MinMatch = 0.7;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Found counts the queries that had at least one match, not the matches themselves.
struct TFigures {
  double FillSeconds = 0, FuzzyMs = 0;
  int Found = 0;
};

// A memory of the pairs on Db (made once); then, for each of Mapped, a session whose look-ups
// are timed.
void Run(TQlDatabase& Db, const std::filesystem::path& Folder, const std::vector<qlbench::TTmBenchPair>& Pairs,
         const std::vector<std::string>& Queries, const std::vector<bool>& Mapped, std::vector<TFigures>& Out) {
  // Copied into the figures of every session below, since they all read the memory filled here.
  TFigures Fill;
  {
    IQlTranslationMemory M = CreateTranslationMemory("en", Db, true, tmoFuzzy);
    if (!M->Login(u"quillory", u"parnovedik")) throw std::runtime_error("no log-in");
    // The map calls further down need the concrete class; the reference cast throws if the factory
    // returned another type.
    auto& D = dynamic_cast<TDatabaseTranslationMemory&>(*M);
    auto Doc = D.AddDocument(u"bench", "en", u"");
    // Log-in and the document's creation stay outside the fill time; converting the texts to wide
    // strings is inside it.
    const double Start = Now();
    for (const auto& P : Pairs)
      D.AddTranslation(Utf8ToWide(P.Source), Utf8ToWide(P.Target), -1, tmsReady, "de", Doc.get());
    Fill.FillSeconds = Now() - Start;
    M->Disconnect(false);
  }
  for (const bool WithMap : Mapped) {
    TFigures F = Fill;
    // Passes false where the filling session passed true: this session works on the pairs already
    // stored.
    IQlTranslationMemory M = CreateTranslationMemory("en", Db, false, tmoFuzzy);
    // The map properties are set before Login, so the session has them when it connects.
    M->SetProperty("MapName", TQlVariant(Utf8ToWide((Folder / "maps" / "bench.tmm").string())));
    M->SetProperty("Mapped", TQlVariant(WithMap ? 1 : 0));
    M->SetProperty("Threshold", TQlVariant(200));
    if (!M->Login(u"quillory", u"parnovedik")) throw std::runtime_error("no log-in");
    auto& D = dynamic_cast<TDatabaseTranslationMemory&>(*M);
    // Waits before the first timed query, so that preparing the map does not count as look-up
    // time.
    D.WaitForMaps(600000);
    // Without this check a session lacking its map would be reported as the mapped one.
    if (WithMap && !D.GetMap()) throw std::runtime_error("no map");
    std::vector<double> Times;
    for (const auto& Q : Queries) {
      const WideString Text = Utf8ToWide(Q);
      // The callback returns true for matches 1 to 4 and false at the fifth, so a query with many
      // matches does not have to deliver them all.
      int N = 0;
      const double T = Now();
      D.FindTranslations(
          Text, "de", fmtPercentage, MinMatch, 0,
          [&](TTmTranslationMemory&, const TTmSegmentObject&, const TTmSegmentObject&, double) { return ++N < 5; },
          false, false);
      Times.push_back((Now() - T) * 1000);
      F.Found += N > 0;
    }
    F.FuzzyMs = qlbench::Median(Times);
    Out.push_back(F);
    M->Disconnect(false);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Both options are taken before the library checks the arguments, because main ends with 1 on
  // any it does not recognize.
  SegmentCount = qlbench::TakeSize(argc, argv, "--segments=", SegmentCount);
  QueryCount = qlbench::TakeSize(argc, argv, "--queries=", QueryCount);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterSnowballStemmers();
  dbtest::TMariaDbTestServer& Server = dbtest::TMariaDbTestServer::Instance();
  if (!Server.Available()) {
    std::fprintf(stderr, "no MariaDB server: %s%s\n", Server.SkipReason().c_str(), Server.Error().c_str());
    return 1;
  }
  // The benchmark measures look-ups: the fill need not wait for the disk at each commit.
  Server.Admin("SET GLOBAL innodb_flush_log_at_trx_commit=2");

  static qlbench::TTempFolder Folder("ql-bench-tmserver");
  SetTmLockFolder((Folder.Path() / "locks").string());
  const auto Pairs = qlbench::MakeTmPairs(SegmentCount);
  const auto Queries = qlbench::FuzzyQueries(Pairs, QueryCount);

  // Declared outside the lambdas because the table is printed after the benchmarks have ended.
  std::vector<TFigures> Embedded, MariaDb;
  benchmark::RegisterBenchmark("ServerMemory/embedded", [&](benchmark::State& State) {
    for (auto _ : State) {
      TQlDatabase Db;
      Db.CreateConnection(dtDbisam, {}, Utf8ToWide((Folder.Path() / "embedded").string()), {}, {}, {}, {}, false);
      // A repeated benchmark starts again at index 0, so the table shows the last repetition.
      Embedded.clear();
      // One map setting gives one entry, Embedded[0].
      Run(Db, Folder.Path() / "embedded-maps", Pairs, Queries, {false}, Embedded);
    }
    State.counters["fuzzy_ms_median"] = Embedded[0].FuzzyMs;
    State.counters["found"] = Embedded[0].Found;
  })->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("ServerMemory/mariadb", [&](benchmark::State& State) {
    for (auto _ : State) {
      TQlDatabase Db;
      Db.CreateConnection(dtMySQL, {}, Utf8ToWide(Server.CreateDatabase()), {}, Utf8ToWide(Server.User),
                          Utf8ToWide(Server.Password), {}, false);
      // The call above has no argument for the socket, so it is added as a connection parameter
      // afterwards.
      Db.SetParamsText(Utf8ToWide("Socket=" + Server.Socket));
      MariaDb.clear();
      // The order matters: false first makes MariaDb[0] the figures without the map and MariaDb[1]
      // those with it.
      Run(Db, Folder.Path(), Pairs, Queries, {false, true}, MariaDb);
    }
    State.counters["fuzzy_ms_median_unmapped"] = MariaDb[0].FuzzyMs;
    State.counters["fuzzy_ms_median_mapped"] = MariaDb[1].FuzzyMs;
  })->Iterations(1)->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // A benchmark filter can leave either vector empty; the table and its ratios need both.
  if (Embedded.empty() || MariaDb.size() < 2) return 0;
  std::printf("\n%zu segments, %zu fuzzy look-ups (minimum %.0f %%), median ms:\n", SegmentCount, QueryCount,
              MinMatch * 100);
  std::printf("%-22s %10s %10s %8s\n", "memory", "fill s", "fuzzy ms", "found");
  std::printf("%-22s %10.1f %10.3f %8d\n", "embedded", Embedded[0].FillSeconds, Embedded[0].FuzzyMs, Embedded[0].Found);
  std::printf("%-22s %10.1f %10.3f %8d\n", "MariaDB without map", MariaDb[0].FillSeconds, MariaDb[0].FuzzyMs,
              MariaDb[0].Found);
  // The fill column stays blank because this session used the pairs stored for the row above.
  std::printf("%-22s %10s %10.3f %8d\n", "MariaDB with map", "", MariaDb[1].FuzzyMs, MariaDb[1].Found);
  // For example, 6 ms with the map against 2 ms embedded prints 3.00x, which just meets the aim.
  std::printf("with map / embedded: %.2fx (aim: at most 3x); without map / embedded: %.2fx\n",
              MariaDb[1].FuzzyMs / Embedded[0].FuzzyMs, MariaDb[0].FuzzyMs / Embedded[0].FuzzyMs);
  SetTmLockFolder({});
  return 0;
}
