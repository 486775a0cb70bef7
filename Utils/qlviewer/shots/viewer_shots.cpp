// Pictures of the viewer on each example project for the README (run by
// scripts/viewer-screenshots.sh under Xvfb): the project's first target with rows in the grid, a
// second language beside the first, and the validation results in their sheet (the statistics
// when there are none).
//   viewer_shots <output folder> <project.qpr>...
#include <QApplication>

#include <filesystem>
#include <iostream>

#include "Utils/qlviewer/viewer_window.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/targets.h"
#include "views/ui/document_view.h"
#include "views/ui/grid.h"
#include "views/ui/validate_view.h"

using namespace ql;

namespace {

// The first target with rows, else the first target.
TNode* ShownTarget(TDocument& Document) {
  for (int I = 0; I < Document.GetNodeCount(); ++I)
    if (Document.GetNode(I)->CountRows() > 0) return Document.GetNode(I);
  return Document.GetFirstTarget();
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc < 3) {
    std::cerr << "usage: viewer_shots <output folder> <project.qpr>...\n";
    return 2;
  }
  QApplication App(Argc, Argv);
  TViewerStartUp StartUp;
  const std::filesystem::path Out = Argv[1];
  std::filesystem::create_directories(Out);
  int Failures = 0;
  for (int A = 2; A < Argc; ++A) {
    const std::filesystem::path Project = Argv[A];
    TViewerWindow Window;
    Window.resize(1100, 680);
    Window.show();
    if (!Window.OpenProject(Project)) {
      ++Failures;
      continue;
    }
    TDocument& Document = *Window.GetDocument();
    if (TNode* Target = ShownTarget(Document)) {
      Target->ExpandAll(true);
      Document.SelectNode(Target);
    }
    if (Document.GetLanguageCount() > 1) Document.GetLanguage(1)->SetColumnVisible(true);
    Window.ValidateCommand();
    // A clean project shows its statistics instead of an empty list.
    TDocumentPage& Page = *Window.GetView()->GetPage();
    if (Page.GetValidateView()->GetItemCount() == 0) Page.ShowPage(pmStatus);
    Window.GetView()->GetFrame()->GetTree()->setFocus();
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    const std::filesystem::path File = Out / (Project.stem().string() + ".png");
    if (!Window.grab().save(QString::fromStdString(File.string()))) {
      std::cerr << "could not write " << File << "\n";
      ++Failures;
    }
    std::cout << File.string() << ": " << Window.GetView()->GetNodeGrid()->GetRowCount() << " rows, "
              << Window.GetView()->GetPage()->GetValidateView()->GetItemCount() << " validation results\n";
  }
  return Failures ? 1 : 0;
}
