// The embedded translation memory against translate-toolkit's memory (build_tmdb and its matcher,
// tm_toolkit_memory.py) on the same generated data in the same run: 100,000 segments imported
// from a TMX file, then 1,000 exact and 1,000 fuzzy look-ups (minimum 70 %), with the Snowball
// stemmers on. The imports run in rounds, ours and build_tmdb's one after the other (the first
// of each round alternating), each into a new database, with the machine's load beside each.
// Aims: the import in at most half build_tmdb's wall time (the median of the rounds' ratios); a
// fuzzy look-up under 20 ms at the median and at least 10 times faster than the toolkit's.
//   bench_tm_memory [--segments=N] [--rounds=N] [--toolkit-queries=N] [--dump=FILE]
// The toolkit's matcher compares every candidate in Python (without python3-levenshtein, its
// built-in comparer): on this memory an exact look-up takes seconds and a fuzzy one minutes, so by
// default it answers the first 3 look-ups of each kind (the median of those is compared);
// --toolkit-queries=1000 runs them all, 0 none. The look-ups run on the last round's memories.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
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
size_t Rounds = 3;
// --dump=FILE: every look-up's answers (source, translation, score), to compare two builds; the
// last round's database goes beside it (FILE.sqlite).
std::string DumpFile;
constexpr size_t QueryCount = 1000;
constexpr double MinMatch = 0.7;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The machine's load averages, as /proc/loadavg gives them.
std::string LoadAverage() {
  std::ifstream In("/proc/loadavg");
  std::string One, Five, Fifteen;
  In >> One >> Five >> Fifteen;
  return One + " " + Five + " " + Fifteen;
}

struct TLookupFigures {
  double ExactMs = 0, FuzzyMs = 0;
  int ExactFound = 0, FuzzyFound = 0;
};

void WriteLines(const std::string& File, const std::vector<std::string>& Lines) {
  std::ofstream Out(File, std::ios::binary);
  for (const auto& L : Lines) Out << L << '\n';
}

// The embedded memory in a folder of its own, filled through the TMX import as the document's
// import does; open for look-ups while it lives.
class TOurMemory {
 public:
  TOurMemory(const std::filesystem::path& Folder, const std::filesystem::path& Locks) {
    ApplicationFolder() = Folder.string() + "/";
    std::filesystem::create_directories(ApplicationFolder());
    SetTmLockFolder(Locks.string());
    FMemories = QlCreate<TTranslationMemories>();
    FMemories->MaxImportLength = 1000;
    FMemory = FMemories->Add(QlCreate<TTranslationMemory>());
    FMemories->OpenActive(false);
    if (!FMemory->IsOpen()) throw std::runtime_error("the embedded memory did not open");
    FMemory->SelectDocument(u"bench.tmx", "en");
  }
  ~TOurMemory() {
    FMemory->DeselectDocument();
    FMemories.reset();
    SetTmLockFolder({});
  }
  TOurMemory(const TOurMemory&) = delete;
  TOurMemory& operator=(const TOurMemory&) = delete;

  // The wall seconds of the import.
  double Import(const std::string& Tmx) {
    const double Start = Now();
    TTmImportMemory Adapter(*FMemory);
    auto Import = QlCreate<TTmxImportTarget>();
    Import->Memory = &Adapter;
    Import->FileName = Tmx;
    Import->Import();
    Adapter.Finish();
    const double Seconds = Now() - Start;
    if (Adapter.Added != static_cast<int>(SegmentCount) || Adapter.Refused)
      std::fprintf(stderr, "imported %d, refused %d of %zu\n", Adapter.Added, Adapter.Refused, SegmentCount);
    return Seconds;
  }

  TLookupFigures Lookups(const std::vector<std::string>& Exact, const std::vector<std::string>& Fuzzy) {
    TLookupFigures F;
    TTmTranslationList List;
    std::ofstream Dump;
    if (!DumpFile.empty()) Dump.open(DumpFile, std::ios::binary);
    auto Run = [&](const std::vector<std::string>& Queries, double Match, int& Found) {
      FMemories->Match = Match;
      std::vector<double> Times;
      for (const auto& Q : Queries) {
        const WideString Text = Utf8ToWide(Q);
        const double T = Now();
        Found += FMemory->FindTranslations(Text, "en", List, "de") > 0;
        Times.push_back((Now() - T) * 1000);
        if (!Dump.is_open()) continue;
        Dump << Q << '\n';
        for (int I = 0; I < List.Count(); ++I)
          Dump << "  " << WideToUtf8(List.GetItem(I).Source->GetText()) << " | "
               << WideToUtf8(List.GetItem(I).Translation->GetText()) << " | " << List.GetItem(I).Score << '\n';
      }
      return qlbench::Median(Times);
    };
    F.ExactMs = Run(Exact, 1.0, F.ExactFound);
    F.FuzzyMs = Run(Fuzzy, MinMatch, F.FuzzyFound);
    return F;
  }

 private:
  std::unique_ptr<TTranslationMemories> FMemories;
  TTranslationMemory* FMemory = nullptr;
};

// The toolkit's script run with Arguments (each quoted): what it printed, or empty when it failed.
std::string RunToolkit(const std::vector<std::string>& Arguments) {
  std::string Command = "/usr/bin/python3 '" + std::string(QL_BENCH_SOURCE) + "/tm_toolkit_memory.py'";
  for (const auto& Argument : Arguments) Command += " '" + Argument + "'";
  std::FILE* P = popen(Command.c_str(), "r");
  if (!P) return {};
  std::string Output;
  char Buffer[256];
  while (std::fgets(Buffer, sizeof Buffer, P)) Output += Buffer;
  return pclose(P) == 0 ? Output : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  SegmentCount = qlbench::TakeSize(argc, argv, "--segments=", SegmentCount);
  ToolkitQueries = qlbench::TakeSize(argc, argv, "--toolkit-queries=", ToolkitQueries);
  Rounds = std::max<size_t>(1, qlbench::TakeSize(argc, argv, "--rounds=", Rounds));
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
  const std::string ExactFile = (Folder.Path() / "exact.txt").string();
  const std::string FuzzyFile = (Folder.Path() / "fuzzy.txt").string();
  WriteLines(ExactFile, Exact);
  WriteLines(FuzzyFile, Fuzzy);
  auto ToolkitDb = [&](size_t Round) { return (Folder.Path() / ("toolkit" + std::to_string(Round) + ".db")).string(); };

  struct TRun {
    double Seconds = 0;
    std::string Load;
  };
  std::vector<TRun> OurRuns(Rounds), ToolkitRuns(Rounds);
  std::unique_ptr<TOurMemory> Last;
  TLookupFigures Ours, Toolkit;
  bool ToolkitRan = true;
  // Google Benchmark reports the figures measured once (a run takes minutes).
  benchmark::RegisterBenchmark("Memory/import", [&](benchmark::State& State) {
    for (auto _ : State) {
      for (size_t Round = 0; Round < Rounds; ++Round) {
        auto RunOurs = [&] {
          Last.reset();
          OurRuns[Round].Load = LoadAverage();
          Last = std::make_unique<TOurMemory>(Folder.Path() / ("ours" + std::to_string(Round)), Folder.Path() / "locks");
          OurRuns[Round].Seconds = Last->Import(Tmx);
        };
        auto RunTheirs = [&] {
          ToolkitRuns[Round].Load = LoadAverage();
          const std::string Output = RunToolkit({"import", ToolkitDb(Round), Tmx});
          ToolkitRan = std::sscanf(Output.c_str(), "%lf", &ToolkitRuns[Round].Seconds) == 1 && ToolkitRan;
        };
        if (Round % 2) {
          RunTheirs();
          RunOurs();
        } else {
          RunOurs();
          RunTheirs();
        }
      }
      if (!ToolkitRan) State.SkipWithError("translate-toolkit's build_tmdb did not run");
      State.SetIterationTime(OurRuns.back().Seconds);
    }
  })->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
  benchmark::RegisterBenchmark("Memory/lookups", [&](benchmark::State& State) {
    for (auto _ : State) {
      if (!Last) {
        State.SkipWithError("no memory imported");
        continue;
      }
      Ours = Last->Lookups(Exact, Fuzzy);
      State.SetIterationTime(Ours.FuzzyMs / 1000);
      if (ToolkitQueries == 0) continue;
      const std::string Output = RunToolkit({"lookup", ToolkitDb(Rounds - 1), ExactFile, FuzzyFile,
                                             std::to_string(int(MinMatch * 100)), std::to_string(ToolkitQueries)});
      if (std::sscanf(Output.c_str(), "%lf %lf %d %d", &Toolkit.ExactMs, &Toolkit.FuzzyMs, &Toolkit.ExactFound,
                      &Toolkit.FuzzyFound) != 4)
        State.SkipWithError("translate-toolkit's matcher did not run");
    }
  })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Last.reset();
  if (!DumpFile.empty() && OurRuns.back().Seconds > 0)
    std::filesystem::copy_file(Folder.Path() / ("ours" + std::to_string(Rounds - 1)) / "TM" / "database.sqlite",
                               DumpFile + ".sqlite", std::filesystem::copy_options::overwrite_existing);

  std::printf("\n%zu segments imported in %zu rounds (load averages: 1, 5, 15 minutes, before each run)\n",
              SegmentCount, Rounds);
  std::printf("%5s %12s %16s %12s %16s %8s\n", "round", "ours s", "load", "build_tmdb s", "load", "ratio");
  std::vector<double> Ratios, OurSeconds, ToolkitSeconds;
  for (size_t Round = 0; Round < Rounds; ++Round) {
    const double Ratio = ToolkitRuns[Round].Seconds > 0 ? OurRuns[Round].Seconds / ToolkitRuns[Round].Seconds : 0;
    std::printf("%5zu %12.2f %16s %12.2f %16s %8.2f\n", Round + 1, OurRuns[Round].Seconds, OurRuns[Round].Load.c_str(),
                ToolkitRuns[Round].Seconds, ToolkitRuns[Round].Load.c_str(), Ratio);
    if (Ratio > 0) Ratios.push_back(Ratio);
    OurSeconds.push_back(OurRuns[Round].Seconds);
    ToolkitSeconds.push_back(ToolkitRuns[Round].Seconds);
  }
  std::printf("import: ours %.2f s, build_tmdb %.2f s (medians); ours takes %.2f of build_tmdb's time "
              "(median of the rounds' ratios; aim <= 0.5)\n",
              qlbench::Median(OurSeconds), qlbench::Median(ToolkitSeconds), qlbench::Median(Ratios));

  std::printf("\n%zu exact and %zu fuzzy look-ups (toolkit: the first %zu of each)\n", QueryCount, QueryCount,
              std::min(ToolkitQueries, QueryCount));
  std::printf("%-18s %12s %12s %8s %8s\n", "memory", "exact ms", "fuzzy ms", "exact", "fuzzy");
  for (const auto& [Name, F] : {std::pair<const char*, TLookupFigures&>{"ours", Ours}, {"translate-toolkit", Toolkit}})
    std::printf("%-18s %12.3f %12.3f %8d %8d\n", Name, F.ExactMs, F.FuzzyMs, F.ExactFound, F.FuzzyFound);
  if (Ours.FuzzyMs > 0 && Toolkit.FuzzyMs > 0)
    std::printf("fuzzy median %.2f ms (aim < 20 ms), %.1fx faster (aim 10x); exact %.1fx faster\n", Ours.FuzzyMs,
                Toolkit.FuzzyMs / Ours.FuzzyMs, Ours.ExactMs > 0 ? Toolkit.ExactMs / Ours.ExactMs : 0.0);
  return 0;
}
