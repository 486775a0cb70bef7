// Validating a generated project of 200,000 rows in 5 languages with every row validation on,
// beside loading the same project. Aim: the validation run is no slower than the load.
// One row in eight breaks a rule (hotkeys, endings, blanks, tabs, placeholders), so the run also
// keeps results. Printed at the end: the median CPU times of both and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_project_classes.h"
#include "bench/bench_rounds.h"
#include "core/task.h"
#include "document/document.h"
#include "document/row_validations.h"
#include "document/validation.h"

namespace {

using namespace ql;

// Compares the CPU time of validating a large generated project with that of loading it.
// ProjectFile writes the project to the temporary folder, or reuses the one already there, and
// both benchmarks load it from that path. They put their times into two static lists, from which
// main prints the medians and the ratio after the run. The classes and row validations must be
// registered before a document is loaded, so both benchmarks start with RegisterClasses.
constexpr int RowCount = 200000;

// Native and German texts of row R: seven rows of eight are clean, the eighth breaks a rule.
void RowTexts(int R, char* Native, char* German, size_t Size) {
  // Every eighth row number hits one of the eight cases, each with its own kind of mismatch. Over
  // 200,000 consecutive numbers each case comes 3,125 times, which makes 25,000 faulty rows. The
  // ampersand and the line break are written as XML entities.
  switch (R % 64) {
    case 7: std::snprintf(Native, Size, "&amp;File %d", R); std::snprintf(German, Size, "Datei %d", R); break;
    case 15: std::snprintf(Native, Size, "Save %d.", R); std::snprintf(German, Size, "Speichern %d", R); break;
    case 23: std::snprintf(Native, Size, " OK %d ", R); std::snprintf(German, Size, "OK %d", R); break;
    case 31: std::snprintf(Native, Size, "Name %d:", R); std::snprintf(German, Size, "Name %d", R); break;
    // The literal is split after the escape because the letters "ff" are hex digits too and would
    // be read as part of it.
    case 39: std::snprintf(Native, Size, "Open %d...", R); std::snprintf(German, Size, "\xC3\x96""ffnen %d", R); break;
    case 47: std::snprintf(Native, Size, "Tab\t%d", R); std::snprintf(German, Size, "Tab %d", R); break;
    case 55: std::snprintf(Native, Size, "Line %d&#13;&#10;two", R); std::snprintf(German, Size, "Zeile %d", R); break;
    case 63: std::snprintf(Native, Size, "Brand %d\xC2\xAE", R); std::snprintf(German, Size, "Marke %d", R); break;
    default:
      std::snprintf(Native, Size, "Hello world and welcome, number %d", R);
      std::snprintf(German, Size, "Hallo Welt und willkommen, Nummer %d", R);
  }
}

std::filesystem::path ProjectFile() {
  static std::filesystem::path Path;
  if (!Path.empty()) return Path;
  const std::filesystem::path P = std::filesystem::temp_directory_path() / "ql_bench_validation_v2.qpr";
  Path = P;
  // A file from an earlier run is used as it is, so a change to the generated rows shows only
  // under a new file name or once the old file is deleted.
  if (std::filesystem::exists(P)) return P;
  // The division gives 1,000; a RowCount that is not a multiple of 200 would lose its remainder
  // here.
  qlbench::WriteGeneratedProject(P, 10, RowCount / 200, [](std::ostream& Out, int I, int Row) {
    char Head[96], Native[256], German[256];
    RowTexts(Row, Native, German, sizeof Native);
    std::snprintf(Head, sizeof Head, "name=\"Label%04d.Caption\" comment=\"Shown on the form\"", I);
    qlbench::WriteFiveLanguageRow(Out, Head, Native, German, Row);
  });
  return P;
}

void RegisterClasses() {
  // The static's initializer runs once, so the second benchmark's call registers nothing again.
  static bool Done = [] {
    qlbench::RegisterBenchProjectClasses();
    RegisterRowValidations();
    return true;
  }();
  (void)Done;
}

std::vector<double>& LoadTimes() {
  static std::vector<double> T;
  return T;
}
std::vector<double>& ValidateTimes() {
  static std::vector<double> T;
  return T;
}

// Takes a copy, so sorting leaves the caller's list in its order. An even count gives the upper
// middle value (1, 2, 3, 4 gives 3), an empty list 0.
double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

using qlbench::CpuSeconds;

void BM_LoadProject(benchmark::State& State) {
  RegisterClasses();
  // Called for its side effect: the file is written before the timed loop.
  ProjectFile();
  TTask Task;
  SetGlobalTask(&Task);
  for (auto _ : State) {
    const double Start = CpuSeconds();
    auto Document = QlCreate<TDocument>();
    Document->LoadFromFile(ProjectFile().string());
    const double Loaded = CpuSeconds() - Start;
    LoadTimes().push_back(Loaded);
    State.SetIterationTime(Loaded);
    State.PauseTiming();
    // Closing comes after the time was taken, so the figure covers creating and loading the
    // document.
    TDocument::Close(std::move(Document));
    State.ResumeTiming();
  }
  // Task is a local, so the global pointer to it must be cleared before the function returns.
  SetGlobalTask(nullptr);
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ValidateProject(benchmark::State& State) {
  RegisterClasses();
  TTask Task;
  SetGlobalTask(&Task);
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(ProjectFile().string());
  Document->SwitchLanguage(0);
  TValidator& Validator = *Document->GetValidator();
  // Switches on every registered type, whatever its default.
  for (int I = 0; I < Validator.GetTypeCount(); ++I) Validator.GetType(I)->SetEnabled(true);
  // All iterations validate the same loaded document, whereas the load benchmark makes a new one
  // each time.
  for (auto _ : State) {
    const double Start = CpuSeconds();
    Document->Validate();
    const double Ran = CpuSeconds() - Start;
    ValidateTimes().push_back(Ran);
    State.SetIterationTime(Ran);
  }
  // Read before Close, because Validator refers to an object obtained from the document.
  State.counters["results"] = Validator.GetResultCount();
  State.counters["types"] = Validator.GetTypeCount();
  TDocument::Close(std::move(Document));
  SetGlobalTask(nullptr);
}
BENCHMARK(BM_ValidateProject)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double Load = Median(LoadTimes());
  const double Validate = Median(ValidateTimes());
  // A median of 0 means that benchmark was filtered out. Loading in 2.0 s and validating in 1.5 s
  // prints 0.75, within the aim.
  if (Load > 0 && Validate > 0)
    std::printf("median CPU: load %.3f s, validate %.3f s, validate/load %.2f (aim: at most 1.00)\n", Load, Validate,
                Validate / Load);
  return 0;
}
