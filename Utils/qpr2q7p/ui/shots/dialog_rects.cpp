// The layout editor's side of the dialog layout peer (scripts/dialog-peer.sh): shows each dialog
// of a Windows binary named on the command line in the layout editor, with the dialog base units
// that Wine measured for it (with --own, at the editor's own units), and prints every control's
// template rectangle in dialog units and its rectangle in the editor, in pixels relative to the
// dialog's client area; before them the base units the editor itself derives from the dialog's
// font:
//   units BX BY
//   control X Y CX CY  LEFT TOP WIDTH HEIGHT CLASS
// Usage: ql_dialog_rects [--own] BINARY DIALOG BASE_X BASE_Y [DIALOG BASE_X BASE_Y ...]
#include <QApplication>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/shots/shot_targets.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "document/editor_factories.h"
#include "forms/rad_form.h"
#include "forms/ui/form_editor.h"
#include "targets/windows/win_form.h"

namespace fs = std::filesystem;
using namespace ql;

namespace {

void PrintControls(const TGraph& Graph, const TRadForm& Form) {
  for (int I = 0; I < Graph.GetChildCount(); ++I) {
    const TRadControl* Control = Graph.GetChild(I)->AsControl();
    if (!Control) continue;
    std::printf("control %d %d %d %d  %d %d %d %d %s\n", Control->GetNativeLeft(), Control->GetNativeTop(),
                Control->GetWidthLink()->GetNative(), Control->GetHeightLink()->GetNative(),
                Control->GetViewLeft() - Form.GetViewClientLeft(), Control->GetViewTop() - Form.GetViewClientTop(),
                Control->GetViewWidth(), Control->GetViewHeight(), Control->ClassType().Name);
    PrintControls(*Control, Form);
  }
}

bool Show(TStorageTarget& Target, const fs::path& Binary, const char* Dialog, int BaseX, int BaseY, bool Own) {
  TNode* Node = shots::FindNode(Target, [&](TNode& Candidate) {
    auto* Form = dynamic_cast<TRadForm*>(Candidate.GetRootElement());
    return Form && Candidate.GetNameField() == Utf8ToWide(Dialog);
  });
  if (!Node) {
    std::fprintf(stderr, "no dialog %s in %s\n", Dialog, Binary.string().c_str());
    return false;
  }
  // Dialog units as the dialog manager maps them with these base units (the rectangle
  // (0, 0, 1000, 1000) in pixels), whatever font the dialog names or lacks.
  auto* Form = dynamic_cast<TWinForm*>(Node->GetRootElement());
  if (!Form) return false;
  const TDialogBaseUnits Units = Form->GetDialogBaseUnits();
  if (!Own) {
    Form->UnitsPerPixelX = static_cast<float>(1000 / std::round(1000.0 * BaseX / 4));
    Form->UnitsPerPixelY = static_cast<float>(1000 / std::round(1000.0 * BaseY / 8));
  }
  QWidget Window;
  TNodeEditor* Editor = CreateRegisteredEditor(*Node, &Window);
  auto* FormEditor = dynamic_cast<TRadFormEditor*>(Editor);
  if (!FormEditor || !FormEditor->GetForm()) return false;
  FormEditor->resize(800, 600);
  std::printf("dialog %s\nunits %d %d\n", Dialog, Units.X, Units.Y);
  PrintControls(*FormEditor->GetForm(), *FormEditor->GetForm());
  delete Editor;
  return true;
}

}  // namespace

int main(int Argc, char** Argv) {
  const bool Own = Argc > 1 && std::string_view(Argv[1]) == "--own";
  const int First = Own ? 2 : 1;
  if (Argc < First + 4 || (Argc - First - 1) % 3 != 0) {
    std::fprintf(stderr, "usage: ql_dialog_rects [--own] BINARY DIALOG BASE_X BASE_Y [DIALOG BASE_X BASE_Y ...]\n");
    return 2;
  }
  QApplication App(Argc, Argv);
  TStartUpScope StartUp;
  TUserInterfaceScope UserInterface;
  const fs::path Binary = Argv[First];
  shots::TScannedFile Scanned =
      shots::ScanFile("TWindowsResourceBinaryTarget", Binary, fs::temp_directory_path() / "dialog_rects.qpr");
  if (!Scanned.Target) return 1;
  bool Ok = true;
  for (int A = First + 1; A + 2 < Argc; A += 3)
    Ok &= Show(*Scanned.Target, Binary, Argv[A], std::atoi(Argv[A + 1]), std::atoi(Argv[A + 2]), Own);
  return Ok ? 0 : 1;
}
