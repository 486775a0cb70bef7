// Scanning a PE file with 10,000 strings into a project of 5 languages, and building its 5
// localized copies with every string translated, beside reading every resource of the same file
// alone. Each run reports the process's peak memory (run one benchmark per process with
// --benchmark_filter to see each one's own peak); after the run it prints scan and build times
// over the plain read.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Utils/qpr2q7p/startup.h"
#include "bench_temp_folder.h"
#include "core/task.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "platform/pe_update.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_resource_reader.h"
#include "targets/windows/win_target.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

constexpr int StringCount = 10000;
constexpr int BlockCount = StringCount / 16;
const char* const Languages[] = {"de", "fr", "ja", "pl", "ru"};

std::string StringBlock(int Block) {
  std::string Data;
  for (int K = 0; K < 16; ++K) {
    std::u16string Text = u"Message number ";
    for (char C : std::to_string((Block - 1) * 16 + K)) Text += static_cast<char16_t>(C);
    Data += static_cast<char>(Text.size() & 0xFF);
    Data += static_cast<char>(Text.size() >> 8);
    for (char16_t C : Text) {
      Data += static_cast<char>(C & 0xFF);
      Data += static_cast<char>(C >> 8);
    }
  }
  return Data;
}

const fs::path& Folder() {
  static const qlbench::TTempFolder Made("ql_bench_win_scan");
  return Made.Path();
}

const fs::path& LargeFile() {
  static const fs::path File = [] {
    const fs::path Out = Folder() / "large.exe";
    fs::copy_file(fs::path(QL_PE_FIXTURES) / "nores64.exe", Out);
    pe::TPeResourceUpdate Update(Out, true);
    for (int I = 1; I <= BlockCount; ++I)
      Update.Update(pe::TPeResId::Number(6), pe::TPeResId::Number(static_cast<uint16_t>(I)), 1033, StringBlock(I),
                    false);
    Update.Commit();
    return Out;
  }();
  return File;
}

void Started() {
  static const bool Ready = [] {
    StartUp(Folder() / "debug.log");
    static TTask Task;
    Task.Verbose = false;
    SetGlobalTask(&Task);
    return true;
  }();
  (void)Ready;
}

struct TProject {
  std::unique_ptr<TDocument> Document;
  TWindowsResourceBinaryTarget* Target = nullptr;
};

TProject NewProject() {
  TProject P;
  P.Document = QlCreate<TDocument>();
  P.Document->SetFileName((Folder() / "project.qpr").string());
  for (const char* Id : Languages) P.Document->AddLanguageById(Id);
  auto Target = QlCreate<TWindowsResourceBinaryTarget>();
  P.Target = Target.get();
  P.Target->SetDocument(P.Document.get());
  Target.release();
  P.Target->SetFileName(LargeFile().string());
  return P;
}

void TranslateAll(TNode& Node, int LanguageCount) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    for (int L = 0; L < LanguageCount; ++L) {
      TTranslation* Translation = Row->GetTranslation(L);
      if (!Translation->GetValue()) Translation->CreateValue();
      Translation->GetValue()->SetText(Row->GetNative()->GetText() + u" \u00fcbersetzt");
      Translation->SetStatus(tsTranslated);
    }
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) TranslateAll(*Node.GetNode(I), LanguageCount);
}

void ReportPeak(benchmark::State& State) {
  rusage Usage{};
  ::getrusage(RUSAGE_SELF, &Usage);
  State.counters["peak_rss_mb"] = static_cast<double>(Usage.ru_maxrss) / 1024.0;
}

void BM_ReadAllResources(benchmark::State& State) {
  const AnsiString File = LargeFile().string();
  for (auto _ : State) {
    TWinResourceReader Reader;
    Reader.FileName = File;
    if (!Reader.Open()) State.SkipWithError("cannot read the file");
    int64_t Units = 0;
    for (int T = 0; T < Reader.TypeCount(); ++T) {
      const TWinResourceTypeItem* Type = Reader.Types(T);
      for (int N = 0; N < Type->NameCount(); ++N) {
        TWinBinaryStream Stream(Reader.Module(), nullptr, 0, Type->Names(N)->Language, Type->Names(N)->AsValue(),
                                Type->AsValue());
        while (!Stream.Eof()) Units += static_cast<int64_t>(Stream.ReadFixedWide(Stream.ReadWord()).size());
      }
    }
    benchmark::DoNotOptimize(Units);
  }
  State.SetItemsProcessed(State.iterations() * StringCount);
  ReportPeak(State);
}
BENCHMARK(BM_ReadAllResources)->Unit(benchmark::kMillisecond);

void BM_Scan(benchmark::State& State) {
  Started();
  LargeFile();
  for (auto _ : State) {
    TProject P = NewProject();
    ScanAll(*P.Document);
    benchmark::DoNotOptimize(P.Target->GetNodeCount());
    State.PauseTiming();
    P.Document.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * StringCount);
  ReportPeak(State);
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);

// The 5 localized copies of a scanned and fully translated project.
void BM_BuildFiveLanguages(benchmark::State& State) {
  Started();
  TProject P = NewProject();
  ScanAll(*P.Document);
  TranslateAll(*P.Target, P.Document->GetLanguageCount());
  for (auto _ : State) BuildDocument(*P.Document, P.Target, -1);
  State.SetItemsProcessed(State.iterations() * StringCount * P.Document->GetLanguageCount());
  ReportPeak(State);
}
BENCHMARK(BM_BuildFiveLanguages)->Unit(benchmark::kMillisecond);

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs)
      if (!R.error_occurred) FTimes[R.benchmark_name()] = R.GetAdjustedRealTime();
  }
  void PrintRatios() const {
    const auto Read = FTimes.find("BM_ReadAllResources");
    if (Read == FTimes.end()) return;
    for (const char* Name : {"BM_Scan", "BM_BuildFiveLanguages"}) {
      const auto Found = FTimes.find(Name);
      if (Found != FTimes.end()) std::printf("%s time / plain read time: %.1f\n", Name, Found->second / Read->second);
    }
  }

 private:
  std::map<std::string, double> FTimes;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  Reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
