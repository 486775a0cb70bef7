// Opening a generated project of 200,000 rows in 5 languages in the viewer's window (read, shown
// in the document view with its first target's rows in the grid, statistics counted, the window
// painted, then closed with it) beside what the converter does to load it plus one painted
// screen of a grid on the same node, and the close of its document. The window is drawn
// offscreen (QT_QPA_PLATFORM=offscreen unless set). Freed memory stays with the process, so that
// neither job pays for faulting in pages the other touched.
// Reported per run: wall and CPU time; then rounds run the two one after the other in this
// process (each round in the other order), and the median of the rounds' CPU-time ratios is
// printed (aim: at most 1x). --rounds=N sets their number (default 6; 0: none).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "Utils/qlviewer/viewer_window.h"
#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "bench/bench_project_classes.h"
#include "bench/bench_rounds.h"
#include "core/task.h"
#include "document/document.h"
#include "document/languages.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"

namespace {

using namespace ql;

constexpr int RowCount = 200000;

// 20 folders of 10 nodes of 1,000 rows, one target; written once per machine.
const std::filesystem::path& ProjectFile() {
  static const std::filesystem::path Path = [] {
    const std::filesystem::path P = std::filesystem::temp_directory_path() / "ql_bench_viewer_open.qpr";
    if (!std::filesystem::exists(P))
      qlbench::WriteGeneratedProject(P, 10, RowCount / 200, [](std::ostream& Out, int I, int Row) {
        qlbench::WriteCaptionRow(Out, I, Row);
      });
    return P;
  }();
  return Path;
}

// The converter's load (a document read with a task, no view) and a grid of the viewer's size
// on the node the viewer shows, painted once.
void ConverterLoadAndScreen() {
  TTask Task;
  Task.Verbose = false;
  TTask* Before = GlobalTask();
  SetGlobalTask(&Task);
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(ProjectFile().string());
  {
    TGrid Grid;
    Grid.resize(820, 520);
    Grid.SetDocument(Document.get());
    if (Document->GetLanguageCount() > 0) Document->SelectLanguage(0);
    Grid.SetNode(Document->GetFirstTarget());
    benchmark::DoNotOptimize(Grid.grab());
    Grid.SetDocument(nullptr);
  }
  TDocument::Close(std::move(Document));
  SetGlobalTask(Before);
}

// File > Open in a window that is there (made and shown before Measured runs), the window
// painting itself as the events are processed (a picture taken of it would paint it a second
// time), then the window closed with its project, as the converter's job closes its document.
void ViewerOpen(const std::function<void(const std::function<void()>&)>& Measured) {
  auto Window = std::make_unique<TViewerWindow>();
  Window->resize(1100, 720);
  Window->show();
  QApplication::processEvents();
  Measured([&] {
    Window->OpenProject(ProjectFile());
    QApplication::processEvents();
    benchmark::DoNotOptimize(Window->GetView()->GetNodeGrid()->GetRowCount());
    Window.reset();
  });
}

void Unmeasured(const std::function<void()>& Job) { Job(); }

void Report(benchmark::State& State) {
  State.counters["rows"] = RowCount;
  State.counters["file_MB"] = double(std::filesystem::file_size(ProjectFile())) / 1048576.0;
}

void BM_ConverterLoadPlusScreen(benchmark::State& State) {
  ProjectFile();
  for (auto _ : State) ConverterLoadAndScreen();
  Report(State);
}
BENCHMARK(BM_ConverterLoadPlusScreen)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

void BM_ViewerOpen(benchmark::State& State) {
  ProjectFile();
  for (auto _ : State) {
    State.PauseTiming();
    ViewerOpen([&](const std::function<void()>& Job) {
      State.ResumeTiming();
      Job();
    });
  }
  Report(State);
}
BENCHMARK(BM_ViewerOpen)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const size_t Rounds = qlbench::TakeSize(argc, argv, "--rounds=", 6);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication App(argc, argv);
  TStartUpScope StartUp;
  TQtTaskUIScope TaskUI;
  TUserInterfaceScope UserInterface;
  InstallTranslationColumns();
  RegisterTarget(&qlbench::TBenchTarget::StaticClass());
  RegisterNode(&qlbench::TBenchFolder::StaticClass());
  RegisterNode(&qlbench::TBenchNode::StaticClass());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::vector<double> Ratios;
  const auto Measure = [](const std::function<void()>& Job) {
    const double Start = qlbench::CpuSeconds();
    Job();
    return qlbench::CpuSeconds() - Start;
  };
  const auto MeasureViewer = [&] {
    double Seconds = 0;
    ViewerOpen([&](const std::function<void()>& Job) { Seconds = Measure(Job); });
    return Seconds;
  };
  // Both once unmeasured: the heap grows to its size first.
  if (Rounds > 0) {
    ConverterLoadAndScreen();
    ViewerOpen(Unmeasured);
  }
  for (size_t R = 0; R < Rounds; ++R) {
    double Converter = 0, Viewer = 0;
    if (R % 2 == 0) {
      Converter = Measure(ConverterLoadAndScreen);
      Viewer = MeasureViewer();
    } else {
      Viewer = MeasureViewer();
      Converter = Measure(ConverterLoadAndScreen);
    }
    std::printf("round %zu: converter load + screen %.3f s, viewer open %.3f s, ratio %.2f\n", R + 1, Converter,
                Viewer, Viewer / Converter);
    Ratios.push_back(Viewer / Converter);
  }
  if (!Ratios.empty())
    std::printf("viewer open / (converter load + one screen), CPU, median of %zu rounds: %.2fx (aim: at most 1x)\n",
                Ratios.size(), qlbench::Median(Ratios));
  benchmark::Shutdown();
  SetTranslationColFactory(nullptr);
  return 0;
}
