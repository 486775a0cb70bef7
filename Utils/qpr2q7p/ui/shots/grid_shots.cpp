// Renders the node tree and translation grid of each example project into a PNG file for the
// README (run by scripts/grid-screenshots.sh under Xvfb):
//   grid_shots <output folder> <project.qpr>...
#include <QApplication>

#include <filesystem>
#include <iostream>

#include "Utils/qpr2q7p/startup.h"
#include "core/task.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "views/ui/grid.h"
#include "views/ui/tests/grid_view.h"

using namespace ql;

namespace {

// The first target with rows, else the first target.
TNode* ShownTarget(TDocument& Document) {
  // With row counts 0, 12 and 5 this returns the second node.
  for (int I = 0; I < Document.GetNodeCount(); ++I)
    if (Document.GetNode(I)->CountRows() > 0) return Document.GetNode(I);
  // A document without nodes stands in for the target itself, so the caller never gets null.
  return Document.GetNodeCount() > 0 ? Document.GetNode(0) : &Document;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 3) {
    std::cerr << "usage: grid_shots <output folder> <project.qpr>...\n";
    return 2;
  }
  QApplication App(Argc, Argv);
  TStartUpScope StartUp;
  InstallTranslationColumns();
  TTask Task;
  Task.Verbose = false;
  // The global pointer refers to a local object, so it is cleared again before main returns.
  SetGlobalTask(&Task);
  const std::filesystem::path Out = Argv[1];
  std::filesystem::create_directories(Out);
  int Failures = 0;
  for (int A = 2; A < Argc; ++A) {
    const std::filesystem::path Project = Argv[A];
    // Each project gets its own document, declared before the view so that it outlives it.
    auto Document = QlCreate<TDocument>();
    try {
      Document->LoadFromFile(Project.string());
    } catch (const std::exception& E) {
      std::cerr << Project << ": " << E.what() << "\n";
      // An unreadable project is counted and skipped; the rest are still drawn.
      ++Failures;
      continue;
    }
    gridtest::TTreeGridView View;
    View.resize(1000, 480);
    View.Attach(*Document);
    TNode* Target = ShownTarget(*Document);
    for (int I = 0; I < Document->GetNodeCount(); ++I) Document->GetNode(I)->ExpandAll(true);
    View.Tree->Select(Target);
    View.Tree->setFocus();
    // Index 1 exists only with two or more languages.
    if (Document->GetLanguageCount() > 1) Document->GetLanguage(1)->SetColumnVisible(true);
    View.show();
    QApplication::processEvents();
    // The folder and extension are dropped: a/demo.qpr becomes demo.png in the output folder.
    const std::filesystem::path File = Out / (Project.stem().string() + ".png");
    if (!View.grab().save(QString::fromStdString(File.string()))) {
      std::cerr << "could not write " << File << "\n";
      ++Failures;
    }
    std::cout << File.string() << ": " << View.Grid->GetRowCount() << " rows\n";
    // Detached while the document still exists, as both end with this pass of the loop.
    View.Detach();
  }
  SetGlobalTask(nullptr);
  // The count is reduced to 0 or 1 because many systems keep only the low eight bits of an exit
  // status, where 256 would read as success.
  return Failures ? 1 : 0;
}
