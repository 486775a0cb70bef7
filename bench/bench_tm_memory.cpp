// The embedded translation memory against translate-toolkit's memory (build_tmdb and its matcher,
// tm_toolkit_memory.py) on the same generated data in the same run: 100,000 segments imported
// from a TMX file, then 1,000 exact and 1,000 fuzzy look-ups (minimum 70 %), with the Snowball
// stemmers on. Aims: the import at least 10 times faster; a fuzzy look-up under 20 ms at the median
// and at least 10 times faster than the toolkit's.
//   bench_tm_memory [--segments=N] [--toolkit-queries=N] [--dump=FILE]
// The toolkit's matcher compares every candidate in Python (without python3-levenshtein, its
// built-in comparer): on this memory an exact look-up takes seconds and a fuzzy one minutes, so by
// default it answers the first 3 look-ups of each kind (the median of those is compared);
// --toolkit-queries=1000 runs them all.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_rounds.h"
#include "bench/bench_temp_folder.h"
#include "bench/tm_bench_data.h"
#include "core/code_pages.h"
#include "core/file_utils.h"
#include "document/doc_common.h"
#include "document/import_targets.h"
#include "tm/tm_locks.h"
#include "tm/tm_memory.h"
#include "tm/tm_stemmers.h"
#include "tm/translation_memories.h"

using namespace ql;

namespace {

size_t SegmentCount = 100000;
size_t ToolkitQueries = 3;
// --dump=FILE: every look-up's answers (source, translation, score), to compare two builds.
std::string DumpFile;
constexpr size_t QueryCount = 1000;
constexpr double MinMatch = 0.7;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TFigures {
  double ImportSeconds = 0;
  double ExactMs = 0, FuzzyMs = 0;
  int ExactFound = 0, FuzzyFound = 0;
};

void WriteLines(const std::string& File, const std::vector<std::string>& Lines) {
  std::ofstream Out(File, std::ios::binary);
  for (const auto& L : Lines) Out << L << '\n';
}

// The embedded memory in Folder, filled through the TMX import as the document's import does.
TFigures RunOurs(const std::filesystem::path& Folder, const std::string& Tmx, const std::vector<std::string>& Exact,
                 const std::vector<std::string>& Fuzzy) {
  TFigures F;
  ApplicationFolder() = (Folder / "ours").string() + "/";
  std::filesystem::create_directories(ApplicationFolder());
  SetTmLockFolder((Folder / "locks").string());
  auto Memories = QlCreate<TTranslationMemories>();
  Memories->MaxImportLength = 1000;
  TTranslationMemory* Memory = Memories->Add(QlCreate<TTranslationMemory>());
  Memories->OpenActive(false);
  if (!Memory->IsOpen()) throw std::runtime_error("the embedded memory did not open");
  Memory->SelectDocument(u"bench.tmx", "en");

  const double Start = Now();
  TTmImportMemory Adapter(*Memory);
  auto Import = QlCreate<TTmxImportTarget>();
  Import->Memory = &Adapter;
  Import->FileName = Tmx;
  Import->Import();
  Adapter.Finish();
  F.ImportSeconds = Now() - Start;
  if (Adapter.Added != static_cast<int>(SegmentCount) || Adapter.Refused)
    std::fprintf(stderr, "imported %d, refused %d of %zu\n", Adapter.Added, Adapter.Refused, SegmentCount);

  TTmTranslationList List;
  std::ofstream Dump;
  if (!DumpFile.empty()) Dump.open(DumpFile, std::ios::binary);
  auto Lookups = [&](const std::vector<std::string>& Queries, double Match, int& Found) {
    Memories->Match = Match;
    std::vector<double> Times;
    for (const auto& Q : Queries) {
      const WideString Text = Utf8ToWide(Q);
      const double T = Now();
      Found += Memory->FindTranslations(Text, "en", List, "de") > 0;
      Times.push_back((Now() - T) * 1000);
      if (!Dump.is_open()) continue;
      Dump << Q << '\n';
      for (int I = 0; I < List.Count(); ++I)
        Dump << "  " << WideToUtf8(List.GetItem(I).Source->GetText()) << " | " << WideToUtf8(List.GetItem(I).Translation->GetText())
             << " | " << List.GetItem(I).Score << '\n';
    }
    return qlbench::Median(Times);
  };
  F.ExactMs = Lookups(Exact, 1.0, F.ExactFound);
  F.FuzzyMs = Lookups(Fuzzy, MinMatch, F.FuzzyFound);
  Memory->DeselectDocument();
  Memories.reset();
  SetTmLockFolder({});
  return F;
}

bool RunToolkit(const std::filesystem::path& Folder, const std::string& Tmx, TFigures& F) {
  const std::string Script = std::string(QL_BENCH_SOURCE) + "/tm_toolkit_memory.py";
  const std::string Command = "/usr/bin/python3 '" + Script + "' '" + (Folder / "toolkit.db").string() + "' '" + Tmx +
                              "' '" + (Folder / "exact.txt").string() + "' '" + (Folder / "fuzzy.txt").string() +
                              "' " + std::to_string(int(MinMatch * 100)) + " " + std::to_string(ToolkitQueries);
  std::FILE* P = popen(Command.c_str(), "r");
  if (!P) return false;
  const int Read = std::fscanf(P, "%lf %lf %lf %d %d", &F.ImportSeconds, &F.ExactMs, &F.FuzzyMs, &F.ExactFound,
                               &F.FuzzyFound);
  return pclose(P) == 0 && Read == 5;
}

}  // namespace

int main(int argc, char** argv) {
  SegmentCount = qlbench::TakeSize(argc, argv, "--segments=", SegmentCount);
  ToolkitQueries = qlbench::TakeSize(argc, argv, "--toolkit-queries=", ToolkitQueries);
  for (int I = 1; I < argc; ++I)
    if (std::strncmp(argv[I], "--dump=", 7) == 0) {
      DumpFile = argv[I] + 7;
      for (int J = I; J + 1 < argc; ++J) argv[J] = argv[J + 1];
      --argc;
      break;
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterSnowballStemmers();

  static qlbench::TTempFolder Folder("ql-bench-tm");
  const auto Pairs = qlbench::MakeTmPairs(SegmentCount);
  const std::string Tmx = (Folder.Path() / "bench.tmx").string();
  qlbench::WriteTmx(Tmx, Pairs);
  const auto Exact = qlbench::ExactQueries(Pairs, QueryCount);
  const auto Fuzzy = qlbench::FuzzyQueries(Pairs, QueryCount);
  WriteLines((Folder.Path() / "exact.txt").string(), Exact);
  WriteLines((Folder.Path() / "fuzzy.txt").string(), Fuzzy);

  TFigures Ours, Toolkit;
  // Google Benchmark reports the figures measured once (a run takes minutes).
  benchmark::RegisterBenchmark("Memory/ours", [&](benchmark::State& State) {
    for (auto _ : State) {
      Ours = RunOurs(Folder.Path(), Tmx, Exact, Fuzzy);
      State.SetIterationTime(Ours.ImportSeconds);
    }
    State.counters["import_s"] = Ours.ImportSeconds;
    State.counters["exact_ms_median"] = Ours.ExactMs;
    State.counters["fuzzy_ms_median"] = Ours.FuzzyMs;
    State.counters["fuzzy_found"] = Ours.FuzzyFound;
  })->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("Memory/translate-toolkit", [&](benchmark::State& State) {
    for (auto _ : State) {
      if (!RunToolkit(Folder.Path(), Tmx, Toolkit)) State.SkipWithError("translate-toolkit's memory did not run");
      State.SetIterationTime(Toolkit.ImportSeconds);
    }
    State.counters["import_s"] = Toolkit.ImportSeconds;
    State.counters["exact_ms_median"] = Toolkit.ExactMs;
    State.counters["fuzzy_ms_median"] = Toolkit.FuzzyMs;
    State.counters["fuzzy_found"] = Toolkit.FuzzyFound;
  })->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n%zu segments, %zu exact and %zu fuzzy look-ups (toolkit: the first %zu of each)\n", SegmentCount,
              QueryCount, QueryCount, std::min(ToolkitQueries, QueryCount));
  std::printf("%-18s %10s %12s %12s %8s %8s\n", "memory", "import s", "exact ms", "fuzzy ms", "exact", "fuzzy");
  for (const auto& [Name, F] : {std::pair<const char*, TFigures&>{"ours", Ours}, {"translate-toolkit", Toolkit}})
    std::printf("%-18s %10.2f %12.3f %12.3f %8d %8d\n", Name, F.ImportSeconds, F.ExactMs, F.FuzzyMs, F.ExactFound,
                F.FuzzyFound);
  if (Ours.ImportSeconds > 0 && Toolkit.ImportSeconds > 0 && Ours.FuzzyMs > 0)
    std::printf("import: %.1fx faster (aim 10x); fuzzy median %.2f ms (aim < 20 ms), %.1fx faster (aim 10x); "
                "exact %.1fx faster\n",
                Toolkit.ImportSeconds / Ours.ImportSeconds, Ours.FuzzyMs, Toolkit.FuzzyMs / Ours.FuzzyMs,
                Ours.ExactMs > 0 ? Toolkit.ExactMs / Ours.ExactMs : 0.0);
  return 0;
}
