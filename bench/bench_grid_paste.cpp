// Pasting a block of 10,000 rows x 3 columns into the translation grid and undoing it, on a
// generated project of 20,000 rows shown in a tree-and-grid view offscreen. The block goes in
// twice: as text from another program (TAB and line breaks) and in the grid's own format (typed
// values); each paste is one undo step, and the undo puts back every overwritten value. The three
// columns are the current language's translation, its comment and the row comment (a translation
// column takes values only while its language is current). Aim: each paste and each undo under
// one second.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_grid_view.h"
#include "bench/bench_project_classes.h"
#include "bench/bench_rounds.h"
#include "core/task.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/undo.h"
#include "views/grid_col_factory.h"
#include "views/ui/grid.h"
#include "views/ui/tests/grid_view.h"

namespace {

using namespace ql;

constexpr int ProjectRows = 20000, BlockRows = 10000;

std::filesystem::path ProjectFile() {
  const std::filesystem::path P = std::filesystem::temp_directory_path() / "ql_bench_grid_paste_v1.qpr";
  if (std::filesystem::exists(P)) return P;
  qlbench::WriteGeneratedProject(P, 10, ProjectRows / 200, qlbench::WriteCaptionRow);
  return P;
}

std::unique_ptr<qlbench::TShownGrid> Shown;  // freed before the application object

TGrid& Grid() {
  if (!Shown) {
    Shown = qlbench::ShowGeneratedGrid(ProjectFile());
    TGrid& G = Shown->Grid();
    G.FindColumnOfKind(ckTranslationComment)->SetVisible(true);
    G.FindColumnOfKind(ckRowComment)->SetVisible(true);
  }
  return Shown->Grid();
}

// The grid's current cell on the translation of row 100.
void GoToStart(TGrid& G) {
  G.SetCurrentRow(100);
  G.SelectColumnKind(ckTranslation);
}

WideString TextBlock() {
  WideString Text;
  for (int R = 0; R < BlockRows; ++R) {
    const std::string Line = "Übersetzung " + std::to_string(R) + "\tKommentar " + std::to_string(R) + "\t" +
                             (R % 5 == 0 ? "" : "Zeile " + std::to_string(R)) + "\r\n";
    Text += Utf8ToWide(Line);
  }
  return Text;
}

std::map<std::string, std::vector<double>> Seconds;

void Measure(benchmark::State& State, const char* Name, const std::function<void()>& Paste) {
  TGrid& G = Grid();
  TUndoStack& Stack = Shown->Document->GetUndoStack();
  for (auto _ : State) {
    GoToStart(G);
    double Start = qlbench::CpuSeconds();
    Paste();
    Seconds[std::string(Name) + " paste"].push_back(qlbench::CpuSeconds() - Start);
    if (Stack.GetUndoCaption().empty()) State.SkipWithError("no undo step");
    Start = qlbench::CpuSeconds();
    Stack.Undo();
    Seconds[std::string(Name) + " undo"].push_back(qlbench::CpuSeconds() - Start);
  }
}

void BM_PasteTextBlockAndUndo(benchmark::State& State) {
  TGrid& G = Grid();
  const WideString Text = TextBlock();
  Measure(State, "text", [&] { G.PasteTextBlock(Text); });
}

void BM_PasteOwnFormatAndUndo(benchmark::State& State) {
  TGrid& G = Grid();
  // The block to paste: the same three columns of rows 5,000 to 14,999, copied once.
  G.SetCurrentRow(5000);
  G.SelectColumnKind(ckTranslation);
  const int Left = G.GetCurrentColIndex();
  G.GetSelection().SetArea(Left, 5000, Left + 2, 5000 + BlockRows - 1);
  G.CopySelection();
  Measure(State, "own format", [&] { G.PasteSelection(); });
}

BENCHMARK(BM_PasteTextBlockAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PasteOwnFormatAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Shown.reset();
  for (const auto& [Name, Runs] : Seconds)
    std::printf("%s of %d rows x 3 columns (median CPU time): %.1f ms (aim: under 1000 ms)\n", Name.c_str(), BlockRows,
                qlbench::Median(Runs) * 1e3);
  return 0;
}
