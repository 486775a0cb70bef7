// Loading a generated project of 200,000 rows in 5 languages (about 100 MB) into the document
// model, beside the XML reader alone on the same file (the tree the loader reads from).
// Reported per run: the time (and the closing's CPU time), and, measured once in a fresh process
// of this program, the growth of the resident peak while the file is read (peak_MB and
// peak_x_file against the file's size). Then rounds run the reader and the three shapes one after
// another, so that each round meets the same load on the machine; each job runs in a fresh process
// of its own, once unmeasured and then measured (no job meets a heap another one left behind).
// The ratios of CPU times are printed as the median of the rounds' ratios (and the ratio of the
// fastest runs): the model's load against the reader (aim: at most 1.5x), its memory beyond the
// reader's against the file (aim: at most 2.5x), and the worst-case shapes (shuffled names, many
// small nodes) against the plain one per byte (aim: at most 1.2x, that is linear). --rounds=N
// sets their number (0: none; default 7); with a --benchmark_filter there are none unless asked
// for.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_project_classes.h"
#include "bench/bench_rounds.h"
#include "core/task.h"
#include "core/xml_file.h"
#include "document/document.h"

namespace {

using namespace ql;

constexpr int RowCount = 200000;

// The shapes of the same 200,000 rows: "plain" is 20 folders of 10 nodes of 1,000 rows in name
// order; "shuffled" the same rows with the names of each node in a shuffled order; "small_nodes"
// 20 folders of 2,000 nodes of 5 rows each.
enum TShape { shPlain, shShuffled, shSmallNodes };
const char* const ShapeNames[] = {"plain", "shuffled", "small_nodes"};

std::filesystem::path ProjectFile(TShape Shape = shPlain) {
  static std::filesystem::path Paths[3];
  std::filesystem::path& Path = Paths[Shape];
  if (!Path.empty()) return Path;
  const std::filesystem::path P =
      std::filesystem::temp_directory_path() / ("ql_bench_document_v2_" + std::string(ShapeNames[Shape]) + ".qpr");
  Path = P;
  if (std::filesystem::exists(P)) return P;
  const int NodesPerFolder = Shape == shSmallNodes ? 2000 : 10;
  const int RowsPerNode = RowCount / 20 / NodesPerFolder;
  // Names of one node in file order: a fixed shuffle (the same every run).
  std::vector<int> Order(static_cast<size_t>(RowsPerNode));
  for (int I = 0; I < RowsPerNode; ++I) Order[static_cast<size_t>(I)] = I;
  if (Shape == shShuffled) {
    uint32_t Seed = 12345;
    for (size_t I = Order.size(); I > 1; --I) {
      Seed = Seed * 1103515245u + 12345u;
      std::swap(Order[I - 1], Order[(Seed >> 8) % I]);
    }
  }
  qlbench::WriteGeneratedProject(P, NodesPerFolder, RowsPerNode, [&](std::ostream& Out, int I, int Row) {
    qlbench::WriteCaptionRow(Out, Order[static_cast<size_t>(I)], Row);
  });
  return P;
}

void RegisterClasses() { qlbench::RegisterBenchProjectClasses(); }

// Freed memory stays with the process, so later runs reuse touched pages.
void KeepHeap() {
  static bool Done = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
  }();
  (void)Done;
}

using qlbench::StatusKb;

// The reader as the loader runs it: tree mode, no options, a progress handler of its own,
// called when the percentage changes.
void ReadTree() {
  TQlXmlFile F;
  F.Options = 0;
  F.ProgressByPercent = true;
  F.OnProgress = [](TQlXmlFile&, int, bool&) {};
  F.LoadFromFile(ProjectFile(), false);
  benchmark::DoNotOptimize(F.Root());
}

std::map<std::string, double>& Results() {
  static std::map<std::string, double> R;
  return R;
}

using qlbench::CpuSeconds;

// Loads and closes the project of Shape; the closing time goes to CloseSeconds. A task watches,
// as in the program (its progress costs are part of a load).
void LoadDocument(TShape Shape, double& CloseSeconds) {
  TTask Task;
  SetGlobalTask(&Task);
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(ProjectFile(Shape).string());
  benchmark::DoNotOptimize(Document->GetNodeCount());
  const double Start = CpuSeconds();
  TDocument::Close(std::move(Document));
  CloseSeconds += CpuSeconds() - Start;
  SetGlobalTask(nullptr);
}

// In a fresh process: "--measure=reader|document" reads once and prints the growth of the
// resident peak in kB; "--cpu=reader|plain|shuffled|small_nodes" runs the job once unmeasured,
// then prints the CPU seconds of a second run (and, for a shape, of its closing).
int Measure(const std::string& Flag, const std::string& Which) {
  RegisterClasses();
  if (Flag == "cpu") {
    if (Which == "reader") {
      std::printf("%.6f\n", qlbench::SecondRunSeconds(ReadTree));
      return 0;
    }
    for (TShape Shape : {shPlain, shShuffled, shSmallNodes})
      if (Which == ShapeNames[Shape]) {
        double Close = 0;
        LoadDocument(Shape, Close);
        Close = 0;
        const double Start = CpuSeconds();
        LoadDocument(Shape, Close);
        std::printf("%.6f %.6f\n", CpuSeconds() - Start, Close);
        return 0;
      }
    return 1;
  }
  { std::ofstream("/proc/self/clear_refs") << "5"; }  // peak := current
  const long RssBefore = StatusKb("VmRSS:");
  if (Which == "reader") {
    TQlXmlFile F;
    F.Options = 0;
    F.OnProgress = [](TQlXmlFile&, int, bool&) {};
    F.LoadFromFile(ProjectFile(), false);
    std::printf("%ld\n", StatusKb("VmHWM:") - RssBefore);
  } else {
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(ProjectFile().string());
    std::printf("%ld\n", StatusKb("VmHWM:") - RssBefore);
  }
  return 0;
}

void MeasureInFreshProcess(benchmark::State& State, const char* Which) {
  const std::string Cmd = "/proc/" + std::to_string(getpid()) + "/exe --measure=" + Which;
  long PeakKb = 0;
  if (std::FILE* P = popen(Cmd.c_str(), "r")) {
    if (std::fscanf(P, "%ld", &PeakKb) != 1) PeakKb = 0;
    pclose(P);
  }
  const double FileBytes = double(std::filesystem::file_size(ProjectFile()));
  State.counters["file_MB"] = FileBytes / 1048576.0;
  State.counters["peak_MB"] = PeakKb / 1024.0;
  State.counters["peak_x_file"] = PeakKb * 1024.0 / FileBytes;
  Results()[std::string(Which) + "_peak_x_file"] = PeakKb * 1024.0 / FileBytes;
}

// One unmeasured run first warms the heap and the file cache; the ratios come from the rounds.
template <class F>
void TimeRuns(benchmark::State& State, F&& Once) {
  KeepHeap();
  RegisterClasses();
  Once();
  for (auto _ : State) Once();
}

void BM_XmlReaderAlone(benchmark::State& State) {
  TimeRuns(State, ReadTree);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(std::filesystem::file_size(ProjectFile())));
  MeasureInFreshProcess(State, "reader");
}
BENCHMARK(BM_XmlReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

// Load and close of one shape; the plain shape also measures the memory.
void BM_DocumentLoad(benchmark::State& State) {
  const auto Shape = static_cast<TShape>(State.range(0));
  State.SetLabel(ShapeNames[Shape]);
  double CloseSeconds = 0;
  TimeRuns(State, [&] { LoadDocument(Shape, CloseSeconds); });
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(std::filesystem::file_size(ProjectFile(Shape))));
  State.counters["close_ms"] = CloseSeconds / double(State.iterations() + 1) * 1000;
  if (Shape == shPlain) MeasureInFreshProcess(State, "document");
}
BENCHMARK(BM_DocumentLoad)->Arg(shPlain)->Arg(shShuffled)->Arg(shSmallNodes)->Unit(benchmark::kMillisecond)->Iterations(2);

// The reader and the three shapes in interleaved rounds; prints the ratios with their aims.
void PrintRounds(int Rounds) {
  using qlbench::MedianRatio;
  using qlbench::Min;
  KeepHeap();
  RegisterClasses();
  double Bytes[3];
  std::vector<std::string> Jobs{"reader"};
  for (TShape Shape : {shPlain, shShuffled, shSmallNodes}) {
    Bytes[Shape] = double(std::filesystem::file_size(ProjectFile(Shape)));
    Jobs.push_back(ShapeNames[Shape]);
  }
  auto T = qlbench::RunRoundsInChildren(Rounds, Jobs, [](const std::string& Job) {
    return "/proc/" + std::to_string(getpid()) + "/exe --cpu=" + Job;
  });
  std::vector<double> Close[3];
  for (TShape Shape : {shPlain, shShuffled, shSmallNodes}) Close[Shape] = T[std::string(ShapeNames[Shape]) + "#1"];
  auto& R = Results();
  const auto& Plain = T["plain"];
  const double LoadX = MedianRatio(Plain, T["reader"]);
  std::printf("%d interleaved rounds, each job in a process of its own, CPU time; median of the rounds' ratios"
              " (ratio of the fastest runs):\n", Rounds);
  std::printf("document load / reader time: %.2fx (%.2fx; %.0f ms against %.0f ms) (aim: at most 1.5x, %s)\n", LoadX,
              Min(Plain) / Min(T["reader"]), Min(Plain) * 1000, Min(T["reader"]) * 1000,
              LoadX <= 1.5 ? "met" : "not met");
  if (R.count("document_peak_x_file") && R.count("reader_peak_x_file")) {
    const double Beyond = R["document_peak_x_file"] - R["reader_peak_x_file"];
    std::printf("document peak: %.2fx the file size, reader peak: %.2fx; memory beyond the reader: %.2fx the file"
                " (aim: at most 2.5x, %s)\n",
                R["document_peak_x_file"], R["reader_peak_x_file"], Beyond, Beyond <= 2.5 ? "met" : "not met");
  }
  for (TShape Shape : {shShuffled, shSmallNodes}) {
    const auto& Times = T[ShapeNames[Shape]];
    const double X = MedianRatio(Times, Plain, Bytes[Shape], Bytes[shPlain]);
    const double FastX = Min(Times) / Bytes[Shape] / (Min(Plain) / Bytes[shPlain]);
    std::printf("%s / plain load per byte: %.2fx (%.2fx) (aim: at most 1.2x, %s); close: %.0f ms against %.0f ms\n",
                ShapeNames[Shape], X, FastX, X <= 1.2 ? "met" : "not met", Min(Close[Shape]) * 1000,
                Min(Close[shPlain]) * 1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepHeap();
  if (argc == 2 && std::strncmp(argv[1], "--measure=", 10) == 0) return Measure("measure", argv[1] + 10);
  if (argc == 2 && std::strncmp(argv[1], "--cpu=", 6) == 0) return Measure("cpu", argv[1] + 6);
  for (TShape Shape : {shPlain, shShuffled, shSmallNodes}) ProjectFile(Shape);
  const int Rounds = qlbench::TakeRounds(argc, argv, 7);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (Rounds > 0) PrintRounds(Rounds);
  benchmark::Shutdown();
  return 0;
}
