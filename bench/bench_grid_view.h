// A generated project shown in a tree-and-grid view offscreen, for the grid's benchmarks.
#pragma once

#include <filesystem>
#include <memory>

#include "bench/bench_project_classes.h"
#include "core/task.h"
#include "document/document.h"
#include "views/grid_col_factory.h"
#include "views/ui/grid.h"
#include "views/ui/tests/grid_view.h"

namespace qlbench {

struct TShownGrid {
  std::unique_ptr<ql::TDocument> Document;
  std::unique_ptr<ql::gridtest::TTreeGridView> View;
  ql::TGrid& Grid() const { return *View->Grid; }
};

// Registers what the grid needs (once), loads Project with its first language current and shows
// its first target in a view of 1000 x 700 pixels. Free the result before the application object.
inline std::unique_ptr<TShownGrid> ShowGeneratedGrid(const std::filesystem::path& Project) {
  static const bool Registered = [] {
    RegisterBenchProjectClasses();
    ql::RegisterGridClasses();
    ql::InstallTranslationColumns();
    static ql::TTask Task;
    Task.Verbose = false;
    ql::SetGlobalTask(&Task);
    return true;
  }();
  (void)Registered;
  auto Shown = std::make_unique<TShownGrid>();
  Shown->Document = ql::QlCreate<ql::TDocument>();
  Shown->Document->LoadFromFile(Project.string());
  Shown->Document->SwitchLanguage(0);
  Shown->View = std::make_unique<ql::gridtest::TTreeGridView>();
  Shown->View->resize(1000, 700);
  Shown->View->Attach(*Shown->Document);
  Shown->Document->SelectNode(Shown->Document->GetNode(0));
  return Shown;
}

}  // namespace qlbench
