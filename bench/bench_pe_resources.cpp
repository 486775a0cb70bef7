// Reading every resource of a PE file with 10,000 resources through the Windows target classes,
// beside llvm-readobj --coff-resources on the same file (a child process with its output
// discarded), and writing the file back with every string table replaced. After the run it prints
// our reading time over llvm-readobj's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "bench_temp_folder.h"
#include "core/streams.h"
#include "platform/pe_update.h"
#include "platform/process.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/win_resource_reader.h"
#include "targets/windows/win_resource_writer.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

constexpr int ResourceCount = 10000;

// A string table block of 16 strings, each "String n.k".
std::string StringBlock(int Block, const char16_t* Prefix) {
  std::string Data;
  for (int K = 0; K < 16; ++K) {
    std::u16string Text = Prefix;
    for (char C : std::to_string(Block) + "." + std::to_string(K)) Text += static_cast<char16_t>(C);
    Data += static_cast<char>(Text.size() & 0xFF);
    Data += static_cast<char>(Text.size() >> 8);
    for (char16_t C : Text) {
      Data += static_cast<char>(C & 0xFF);
      Data += static_cast<char>(C >> 8);
    }
  }
  return Data;
}

// The program fixture with 10,000 string table blocks, made once in a private folder.
// The private folder of the generated files; gone at exit.
const fs::path& Folder() {
  static const qlbench::TTempFolder Made("ql_bench_pe");
  return Made.Path();
}

const fs::path& LargeFile() {
  static const fs::path File = [] {
    const fs::path Out = Folder() / "large.exe";
    fs::copy_file(fs::path(QL_PE_FIXTURES) / "nores64.exe", Out);
    pe::TPeResourceUpdate Update(Out, true);
    for (int I = 1; I <= ResourceCount; ++I)
      Update.Update(pe::TPeResId::Number(6), pe::TPeResId::Number(static_cast<uint16_t>(I)), 1033,
                    StringBlock(I, u"String "), false);
    Update.Commit();
    return Out;
  }();
  return File;
}

void BM_ReadAllResources_Ours(benchmark::State& State) {
  const AnsiString File = LargeFile().string();
  for (auto _ : State) {
    TWinResourceReader Reader;
    Reader.FileName = File;
    if (!Reader.Open()) State.SkipWithError("cannot read the file");
    int64_t Bytes = 0;
    for (int T = 0; T < Reader.TypeCount(); ++T) {
      const TWinResourceTypeItem* Type = Reader.Types(T);
      for (int N = 0; N < Type->NameCount(); ++N) {
        TWinBinaryStream Stream(Reader.Module(), nullptr, 0, Type->Names(N)->Language, Type->Names(N)->AsValue(),
                                Type->AsValue());
        while (!Stream.Eof()) Bytes += Stream.ReadWideString(nullptr).size();
      }
    }
    benchmark::DoNotOptimize(Bytes);
  }
  State.SetItemsProcessed(State.iterations() * ResourceCount);
}
BENCHMARK(BM_ReadAllResources_Ours)->Unit(benchmark::kMillisecond);

void BM_ReadAllResources_LlvmReadobj(benchmark::State& State) {
  const std::string File = LargeFile().string();
  for (auto _ : State) {
    const TProcessResult R = RunProcess({"llvm-readobj", {"--coff-resources", File}, {}, true, false, true});
    if (R.StartError != 0 || R.ExitCode != 0) State.SkipWithError("llvm-readobj is not installed (package llvm)");
  }
  State.SetItemsProcessed(State.iterations() * ResourceCount);
}
BENCHMARK(BM_ReadAllResources_LlvmReadobj)->Unit(benchmark::kMillisecond);

void BM_WriteAllStringsReplaced(benchmark::State& State) {
  const fs::path Copy = Folder() / "written.exe";
  std::map<int, std::string> Blocks;
  for (int I = 1; I <= ResourceCount; ++I) Blocks[I] = StringBlock(I, u"Zeichenkette ");
  for (auto _ : State) {
    State.PauseTiming();
    fs::copy_file(LargeFile(), Copy, fs::copy_options::overwrite_existing);
    State.ResumeTiming();
    TWinResourceWriter Writer;
    Writer.FileName = Copy.string();
    for (const auto& [Id, Data] : Blocks) {
      TMemoryStream Stream(Data);
      Writer.AddResource(TResourceValue::Number(6), TResourceValue::Number(static_cast<uint16_t>(Id)), Stream, 1033);
    }
    if (!Writer.Apply(2)) State.SkipWithError("cannot write the file");
  }
  State.SetItemsProcessed(State.iterations() * ResourceCount);
}
BENCHMARK(BM_WriteAllStringsReplaced)->Unit(benchmark::kMillisecond);

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs)
      if (!R.error_occurred) FTimes[R.benchmark_name()] = R.GetAdjustedRealTime();
  }
  void PrintRatio() const {
    const auto Ours = FTimes.find("BM_ReadAllResources_Ours");
    const auto Peer = FTimes.find("BM_ReadAllResources_LlvmReadobj");
    if (Ours == FTimes.end() || Peer == FTimes.end()) return;
    std::printf("\nreading: our time / llvm-readobj's time (aim: at most 1): %.2f\n", Ours->second / Peer->second);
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
  Reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
