// The translation grid on a generated project of 200,000 rows in 5 languages (20 folders of 10
// nodes of 1,000 rows): loading the project (the reference), opening the grid on the target (all
// 200,000 rows collected, filtered and wrapped), and painting one screen of 1000 x 700 pixels
// after a jump to the middle (the rows of that screen measured afresh). The same screen is also
// painted in a project of 2,000 rows, to show that a screen costs the same whatever the row
// count. Aims: opening no slower than loading; a screen in under 16 ms. Printed at the end: the
// ratio of opening to loading (median CPU times) and the screen times.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_project_classes.h"
#include "bench/bench_rounds.h"
#include "core/task.h"
#include "document/document.h"
#include "document/languages.h"
#include "views/grid_col_factory.h"
#include "views/ui/grid.h"

namespace {

using namespace ql;

const char* const Languages[] = {"de", "fr_FR", "es", "it", "ja"};

std::filesystem::path ProjectFile(int Rows) {
  const std::filesystem::path P =
      std::filesystem::temp_directory_path() / ("ql_bench_grid_" + std::to_string(Rows) + ".qpr");
  if (std::filesystem::exists(P)) return P;
  const std::filesystem::path Temp = P.string() + ".part";
  std::ofstream Out(Temp, std::ios::binary);
  Out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document version=\"6.2.21\">\n";
  for (const char* Id : Languages) Out << "  <lang id=\"" << Id << "\"/>\n";
  Out << "  <target class=\"TBenchTarget\" filename=\"app.txt\" date=\"20230101120000\" native=\"en\">\n";
  const int PerNode = Rows / 200;
  char Line[1024];
  int Row = 0;
  for (int Folder = 0; Folder < 20; ++Folder) {
    std::snprintf(Line, sizeof Line, "    <node name=\"Group%02d\" class=\"TBenchFolder\">\n", Folder);
    Out << Line;
    for (int Node = 0; Node < 10; ++Node) {
      std::snprintf(Line, sizeof Line, "      <node name=\"Form%04d\" class=\"TBenchNode\">\n", Node);
      Out << Line;
      for (int I = 0; I < PerNode; ++I, ++Row) {
        std::snprintf(Line, sizeof Line,
                      "        <row name=\"Label%04d.Caption\" comment=\"Shown on the form\">\n"
                      "          <native>Hello world &amp; welcome, number %d</native>\n"
                      "          <lang id=\"de\" status=\"3\">Hallo Welt und willkommen, Nummer %d</lang>\n"
                      "          <lang id=\"fr_FR\">Bonjour le monde et bienvenue, num\xC3\xA9ro %d</lang>\n"
                      "          <lang id=\"es\" status=\"2\">Hola mundo y bienvenido, n\xC3\xBAmero %d</lang>\n"
                      "          <lang id=\"it\" status=\"4\">Ciao mondo e benvenuto, numero %d</lang>\n"
                      "          <lang id=\"ja\" status=\"1\">\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"
                      " %d</lang>\n"
                      "        </row>\n",
                      I, Row, Row, Row, Row, Row, Row);
        Out << Line;
      }
      Out << "      </node>\n";
    }
    Out << "    </node>\n";
  }
  Out << "  </target>\n</document>\n";
  Out.close();
  std::filesystem::rename(Temp, P);
  return P;
}

void Setup() {
  static bool Done = [] {
    qlbench::RegisterBenchProjectClasses();
    RegisterGridClasses();
    InstallTranslationColumns();
    static TTask Task;
    Task.Verbose = false;
    SetGlobalTask(&Task);
    return true;
  }();
  (void)Done;
}

std::unique_ptr<TDocument> Load(int Rows) {
  auto Document = QlCreate<TDocument>();
  Document->LoadFromFile(ProjectFile(Rows).string());
  Document->SwitchLanguage(0);
  return Document;
}

std::map<std::string, std::vector<double>> Seconds;  // CPU seconds per run, by benchmark

void BM_LoadProject(benchmark::State& State) {
  Setup();
  ProjectFile(200000);
  for (auto _ : State) {
    const double Start = qlbench::CpuSeconds();
    std::unique_ptr<TDocument> Document = Load(200000);
    Seconds["load"].push_back(qlbench::CpuSeconds() - Start);
    State.PauseTiming();
    Document.reset();
    State.ResumeTiming();
  }
}

// One document and one grid per row count, kept for the runs.
struct TShown {
  std::unique_ptr<TDocument> Document;
  std::unique_ptr<TGrid> Grid;
};

// Freed before the application object ends (widgets cannot outlive it).
std::map<int, TShown> AllShown;

TShown& Shown(int Rows) {
  TShown& S = AllShown[Rows];
  if (!S.Document) {
    S.Document = Load(Rows);
    S.Grid = std::make_unique<TGrid>();
    S.Grid->resize(1000, 700);
    S.Grid->SetDocument(S.Document.get());
    S.Document->GetLanguage(0)->SetColumnVisible(true);
    S.Document->GetLanguage(1)->SetColumnVisible(true);
  }
  return S;
}

void BM_OpenGrid(benchmark::State& State) {
  Setup();
  TShown& S = Shown(200000);
  for (auto _ : State) {
    const double Start = qlbench::CpuSeconds();
    S.Grid->SetNode(S.Document->GetNode(0));
    Seconds["open"].push_back(qlbench::CpuSeconds() - Start);
    if (S.Grid->GetRowCount() != 200000) State.SkipWithError("not every row loaded");
    State.PauseTiming();
    S.Grid->SetNode(nullptr);
    State.ResumeTiming();
  }
}

void BM_PaintScreenAfterJump(benchmark::State& State) {
  Setup();
  const int Rows = static_cast<int>(State.range(0));
  TShown& S = Shown(Rows);
  S.Grid->SetNode(S.Document->GetNode(0));
  QImage Image(S.Grid->size(), QImage::Format_RGB32);
  int Jump = 0;
  for (auto _ : State) {
    // Each jump lands on rows not measured before, near the middle.
    S.Grid->InvalidateRows();
    const int Target = Rows / 2 + (Jump++ % 7) * 40 - 120;
    S.Grid->SetCurrentRow(Target);
    S.Grid->SetTopRow(Target);
    S.Grid->render(&Image);
  }
  State.counters["rows"] = Rows;
  State.counters["visible_rows"] = S.Grid->GetPageDownSize(S.Grid->GetTopRow());
}

BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenGrid)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PaintScreenAfterJump)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  AllShown.clear();
  const double Load = qlbench::Median(Seconds["load"]);
  const double Open = qlbench::Median(Seconds["open"]);
  if (Load > 0 && Open > 0)
    std::printf("opening the grid / loading the project (median CPU time): %.1f ms / %.1f ms = %.3f (aim: at most 1)\n",
                Open * 1e3, Load * 1e3, Open / Load);
  return 0;
}
