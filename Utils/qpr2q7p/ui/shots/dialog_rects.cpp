// The layout editor's side of the dialog layout peer (scripts/dialog-peer.sh): shows each dialog
// of a Windows binary named on the command line in the layout editor, with the dialog base units
// that Wine measured for it (with --own, at the editor's own units), and prints every control's
// template rectangle in dialog units and its rectangle in the editor, in pixels relative to the
// dialog's client area; before them the base units the editor itself derives from the dialog's
// font:
//   units BX BY
//   font NAME (the dialog's font as its template names it)
//   control X Y CX CY  LEFT TOP WIDTH HEIGHT CLASS [ink FIRST LAST LENGTH ENABLED TOP BOTTOM]
// (the ink: the first and last pixel column, relative to the control, a static text's text is
// drawn in, the text drawn by itself; then the length of the text, whether it is enabled, and
// the first and last pixel row of the text)
// Usage: ql_dialog_rects [--own] BINARY DIALOG BASE_X BASE_Y [DIALOG BASE_X BASE_Y ...]
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/shots/shot_targets.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "core/ui/font_metrics.h"
#include "document/editor_factories.h"
#include "forms/list_controls.h"
#include "forms/standard_controls.h"
#include "forms/ui/component_paint.h"
#include "forms/ui/look.h"
#include "forms/ui/painting.h"
#include "forms/rad_form.h"
#include "forms/ui/form_editor.h"
#include "targets/windows/win_form.h"

namespace fs = std::filesystem;
using namespace ql;

namespace {

// The first and last pixel column and row (relative to the control) of a control's drawn text.
bool InkBox(const TRadFormEditor& Editor, TRadControl& Control, int& First, int& Last, int& Top, int& Bottom) {
  TLook* Look = Editor.GetLook();
  TRect Ink;
  if (!Look || !DrawnTextInk(*Look, Control, Editor.width(), Editor.height(), Ink)) return false;
  First = Ink.Left, Last = Ink.Right - 1, Top = Ink.Top, Bottom = Ink.Bottom - 1;
  return true;
}

void PrintControls(const TGraph& Graph, const TRadForm& Form, const TRadFormEditor& Editor) {
  for (int I = 0; I < Graph.GetChildCount(); ++I) {
    TRadControl* Control = Graph.GetChild(I)->AsControl();
    if (!Control) continue;
    std::printf("control %d %d %d %d  %d %d %d %d %s", Control->GetNativeLeft(), Control->GetNativeTop(),
                Control->GetWidthLink()->GetNative(), Control->GetHeightLink()->GetNative(),
                Control->GetViewLeft() - Form.GetViewClientLeft(), Control->GetViewTop() - Form.GetViewClientTop(),
                Control->GetViewWidth(), Control->GetViewHeight(), Control->ClassType().Name);
    int First = 0, Last = 0, Top = -1, Bottom = -1;
    if (InkBox(Editor, *Control, First, Last, Top, Bottom))
      std::printf("  ink %d %d %zu %d %d %d", First, Last, Control->GetTextLink()->GetDisplayText().size(),
                  Control->GetEnabled() ? 1 : 0, Top, Bottom);
    std::printf("\n");
    PrintControls(*Control, Form, Editor);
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
  if (!Own) Form->SetBaseUnits(BaseX, BaseY);
  QWidget Window;
  TNodeEditor* Editor = CreateRegisteredEditor(*Node, &Window);
  auto* FormEditor = dynamic_cast<TRadFormEditor*>(Editor);
  if (!FormEditor || !FormEditor->GetForm()) return false;
  TRadForm& Shown = *FormEditor->GetForm();
  FormEditor->resize(std::max(Shown.GetViewRight() + 8, 200), std::max(Shown.GetViewBottom() + 8, 100));
  const QImage Image = FormEditor->grab().toImage();
  // The dialog's client area, for a reader of the peer's results to set beside Wine's.
  if (const QByteArray Folder = qgetenv("QL_DIALOG_PICTURES"); !Folder.isEmpty())
    Image
        .copy(Shown.GetViewClientLeft(), Shown.GetViewClientTop(), Shown.GetViewClientWidth(),
              Shown.GetViewClientHeight())
        .save(QString::fromUtf8(Folder) + '/' + QString::fromUtf8(Dialog) + (Own ? "_own.png" : ".png"));
  std::printf("dialog %s\nunits %d %d\n", Dialog, Units.X, Units.Y);
  if (const TValueFont* Font = Form->GetNativeFont(); Font && !Font->GetName().empty())
    std::printf("font %s\n", WideToUtf8(Font->GetName()).c_str());
  PrintControls(Shown, Shown, *FormEditor);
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
