// The translation grid on a generated project of 200,000 rows in 5 languages (20 folders of 10
// nodes of 1,000 rows): loading the project (the reference), opening the grid on the target (all
// 200,000 rows collected, filtered and wrapped), and painting one screen of 1000 x 700 pixels
// after a jump to the middle (the rows of that screen measured afresh). The same screen is also
// painted in a project of 2,000 rows, to show that a screen costs the same whatever the row
// count, and all 200,000 rows are sorted by their native text. Aims: opening no slower than loading; a screen in under 16 ms. Printed at the end: the
// ratio of opening to loading (median CPU times) and the screen times.
// Finding and moving on a project of 1,000,000 rows: Find Next from the first row to the only
// match, in the last row's German translation (in that column, and in all columns), and the next
// untranslated and not yet translated row from the first row to the last (aim: each under 0.2 s);
// a Replace All of a word in all 200,000 German translations, with its one undo step, and that
// undo (aim: under 2 s).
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
#include "views/ui/grid_search.h"
#include "document/rows.h"
#include "document/fields.h"
#include "document/undo.h"

namespace {

using namespace ql;

std::filesystem::path ProjectFile(int Rows) {
  const std::filesystem::path P =
      std::filesystem::temp_directory_path() / ("ql_bench_grid_v2_" + std::to_string(Rows) + ".qpr");
  if (std::filesystem::exists(P)) return P;
  qlbench::WriteGeneratedProject(P, 10, Rows / 200, qlbench::WriteCaptionRow);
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

// Sorting all 200,000 rows by their native text, ascending (one collation key per row).
void BM_SortByNative(benchmark::State& State) {
  Setup();
  TShown& S = Shown(200000);
  S.Grid->SetNode(S.Document->GetNode(0));
  TGridCol* Native = S.Grid->FindColumnOfKind(ckNative);
  for (auto _ : State) {
    Native->SetSort(csAscending);
    State.PauseTiming();
    Native->SetSort(csNone);
    State.ResumeTiming();
  }
}

// German edited, its column current.
void GermanCurrent(TShown& S) {
  S.Document->SwitchLanguage(0);
  S.Grid->SetCurrentCol(S.Grid->FindColumnOfKind(ckTranslation)->Index);
}

// The grid on the target's rows, German current, the first row current; searches say nothing.
TShown& Searching(int Rows) {
  TShown& S = Shown(Rows);
  if (S.Grid->GetNode() != S.Document->GetNode(0)) S.Grid->SetNode(S.Document->GetNode(0));
  TGridSearch& Search = S.Grid->GetSearch();
  Search.ShowMessage = [](const WideString&) {};
  Search.ShowNotice = [](const WideString&) {};
  S.Grid->SetCurrentRow(0);
  GermanCurrent(S);
  return S;
}

void BM_FindNextToTheLastRow(benchmark::State& State) {
  Setup();
  const bool AllColumns = State.range(0) != 0;
  TShown& S = Searching(1000000);
  TGridSearchParams& Params = S.Grid->GetSearchParams();
  Params.FindText = u"nummer 999999";  // the last row's German text only
  Params.Scope = AllColumns ? ssAllColumns : ssSelectedColumn;
  for (auto _ : State) {
    State.PauseTiming();
    S.Grid->SetCurrentRow(0);
    GermanCurrent(S);
    State.ResumeTiming();
    const double Start = qlbench::CpuSeconds();
    S.Grid->GetSearch().Find(sdDown, true);
    Seconds[AllColumns ? "find all columns" : "find"].push_back(qlbench::CpuSeconds() - Start);
    if (S.Grid->GetCurrentRowIndex() != 999999) {
      State.SkipWithError("the last row was not reached");
      break;
    }
  }
  State.counters["rows"] = S.Grid->GetRowCount();
}

void BM_NextRowToTheLastRow(benchmark::State& State) {
  Setup();
  const auto Work = static_cast<TRowWork>(State.range(0));
  TShown& S = Searching(1000000);
  // Every German translation is done but the last row's.
  const int Last = S.Grid->GetRowCount() - 1;
  TTranslation& German = *S.Grid->GetRow(Last)->GetRow()->GetTranslation(0);
  if (German.GetValue() && !German.GetValue()->IsNull()) {
    German.GetValue()->SetToNull();
    German.SetStatus(tsNotReady);
  }
  for (auto _ : State) {
    State.PauseTiming();
    S.Grid->SetCurrentRow(0);
    State.ResumeTiming();
    const double Start = qlbench::CpuSeconds();
    S.Grid->GetSearch().GoToRowNeedingWork(Work, sdDown);
    Seconds[Work == rwUntranslated ? "next untranslated" : "next not translated"].push_back(qlbench::CpuSeconds() -
                                                                                              Start);
    if (S.Grid->GetCurrentRowIndex() != Last) {
      State.SkipWithError("the last row was not reached");
      break;
    }
  }
}

void BM_ReplaceAllAndUndo(benchmark::State& State) {
  Setup();
  TShown& S = Searching(200000);
  TGridSearchParams& Params = S.Grid->GetSearchParams();
  Params.FindText = u"Welt";
  Params.ReplaceText = u"Erde";  // as long: no row's limit is passed
  Params.Options = TSearchOptions{soReplaceAll};
  Params.Scope = ssSelectedColumn;
  Params.Origin = soEntireScope;
  TUndoStack& Undo = S.Document->GetUndoStack();
  for (auto _ : State) {
    double Start = qlbench::CpuSeconds();
    const TReplaceCount Count = S.Grid->GetSearch().Replace();
    Seconds["replace all"].push_back(qlbench::CpuSeconds() - Start);
    if (Count.Translations != 200000 || Undo.GetUndoCaption() != u"Replace All") {
      State.SkipWithError("not every translation replaced in one step");
      break;
    }
    Start = qlbench::CpuSeconds();
    Undo.Undo();
    Seconds["undo replace all"].push_back(qlbench::CpuSeconds() - Start);
  }
  if (WideToUtf8(S.Grid->GetCellText(*S.Grid->GetCurrentGridCol(), *S.Grid->GetRow(7))).find("Welt") ==
      std::string::npos)
    State.SkipWithError("the undo did not bring the texts back");
}

BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenGrid)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PaintScreenAfterJump)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByNative)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindNextToTheLastRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_NextRowToTheLastRow)
    ->Arg(rwUntranslated)
    ->Arg(rwNotTranslated)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ReplaceAllAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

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
  for (const char* Name : {"find", "find all columns", "next untranslated", "next not translated"})
    if (!Seconds[Name].empty())
      std::printf("%s, first row to the last of 1,000,000 (median CPU time): %.1f ms (aim: under 200 ms)\n", Name,
                  qlbench::Median(Seconds[Name]) * 1e3);
  for (const char* Name : {"replace all", "undo replace all"})
    if (!Seconds[Name].empty())
      std::printf("%s, 200,000 translations (median CPU time): %.1f ms (aim: under 2000 ms)\n", Name,
                  qlbench::Median(Seconds[Name]) * 1e3);
  return 0;
}
