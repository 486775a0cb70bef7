// The translation grid's header and row menus on a generated project of 200,000 rows in 5
// languages (every translation filled): the native column's "Select All" through its menu (the
// menu built, the item chosen, one screen painted), and the row menu's "Clear" on every row with
// its undo and redo (the rows remembered, cleared in one document update, the grid reloaded once).
// Aim: each under 100 ms. Printed at the end: the median CPU time of each step.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMenu>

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
#include "core/task_ui.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/undo.h"
#include "views/grid_col_factory.h"
#include "views/ui/grid.h"
#include "views/ui/tests/grid_view.h"

namespace {

using namespace ql;

constexpr int ProjectRows = 200000;

std::filesystem::path ProjectFile() {
  const std::filesystem::path P = std::filesystem::temp_directory_path() / "ql_bench_grid_v2_200000.qpr";
  if (std::filesystem::exists(P)) return P;
  qlbench::WriteGeneratedProject(P, 10, ProjectRows / 200, qlbench::WriteCaptionRow);
  return P;
}

// Clear's question answered Yes.
class TYes : public THeadlessTaskUI {
 public:
  bool Confirm(WideStringView, bool) override { return true; }
};

std::unique_ptr<qlbench::TShownGrid> Shown;  // freed before the application object

TGrid& Grid() {
  if (!Shown) {
    static TYes Yes;
    SetTaskUI(&Yes);
    Shown = qlbench::ShowGeneratedGrid(ProjectFile());
    Shown->View->show();
  }
  return Shown->Grid();
}

QAction* Item(QMenu& Menu, const char* Caption) {
  for (QAction* Action : Menu.actions())
    if (Action->text() == QString::fromUtf8(Caption)) return Action;
  return nullptr;
}

std::map<std::string, std::vector<double>> Seconds;  // CPU seconds per run, by step

void BM_HeaderSelectAll(benchmark::State& State) {
  TGrid& G = Grid();
  QImage Screen(G.size(), QImage::Format_RGB32);
  int Native = 0;
  while (Native < G.GetColCount() && G.GetCol(Native)->GetKind() != ckNative) ++Native;
  for (auto _ : State) {
    const double Start = qlbench::CpuSeconds();
    QMenu& Menu = *G.BuildColumnMenu(Native);
    Item(Menu, "Select All")->trigger();
    G.render(&Screen);
    Seconds["header Select All"].push_back(qlbench::CpuSeconds() - Start);
    if (G.GetSelection().GetRowCount() != ProjectRows) State.SkipWithError("not every row selected");
    State.PauseTiming();
    G.GetSelection().Reset();
    State.ResumeTiming();
  }
}

void BM_RowClearUndoRedo(benchmark::State& State) {
  TGrid& G = Grid();
  TUndoStack& Stack = G.GetDocument()->GetUndoStack();
  for (auto _ : State) {
    G.GetSelection().SetArea(0, 0, G.GetColCount() - 1, G.GetRowCount() - 1);
    double Start = qlbench::CpuSeconds();
    QMenu& Menu = *G.BuildRowMenu(0);
    Item(Menu, "Clear")->trigger();
    Seconds["row Clear"].push_back(qlbench::CpuSeconds() - Start);
    Start = qlbench::CpuSeconds();
    Stack.Undo();
    Seconds["its undo"].push_back(qlbench::CpuSeconds() - Start);
    Start = qlbench::CpuSeconds();
    Stack.Redo();
    Seconds["its redo"].push_back(qlbench::CpuSeconds() - Start);
    State.PauseTiming();
    Stack.Undo();
    if (G.GetRowCount() != ProjectRows || !G.GetRow(0)->IsTranslated()) State.SkipWithError("the undo lost rows");
    Stack.Clear();
    State.ResumeTiming();
  }
}

BENCHMARK(BM_HeaderSelectAll)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RowClearUndoRedo)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Shown.reset();
  SetTaskUI(nullptr);
  for (const auto& [Step, Runs] : Seconds)
    std::printf("%s on %d rows (median CPU time): %.1f ms (aim: under 100 ms)\n", Step.c_str(), ProjectRows,
                qlbench::Median(Runs) * 1e3);
  return 0;
}
