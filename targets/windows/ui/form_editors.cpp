// The form and menu nodes of the Windows targets show their forms in the layout editor and their
// menus in the menu editor.
#include "forms/ui/node_editors.h"
#include "targets/windows/rc_target.h"
#include "targets/windows/ui/accelerator_editor.h"
#include "targets/windows/vb_forms.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vb_targets.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/win_nodes.h"

namespace ql {

void RegisterWindowsFormEditors() {
  RegisterFormEditor<TWinBinaryDialogNode>([](TWinBinaryDialogNode& N) -> TRadForm* { return &N.GetForm(); });
  RegisterMenuEditor<TWinBinaryMenuNode>([](TWinBinaryMenuNode& N) -> TRadMenu* {
    N.BuildPreview();
    return N.GetMenu();
  });
  RegisterFormEditor<TVclFormNode>([](TVclFormNode& N) -> TRadForm* { return &N.GetForm(); });
  RegisterMenuEditor<TVclMenuNode>([](TVclMenuNode& N) { return N.GetMenu(); });
  RegisterFormEditor<TVbFormNode>([](TVbFormNode& N) -> TRadForm* { return &N.GetForm(); });
  RegisterMenuEditor<TVbMenuNode>([](TVbMenuNode& N) { return N.GetMenu(); });
  // A form target with further files edits each file through its node.
  RegisterFormEditor<TVisualBasicFormTarget>([](TVisualBasicFormTarget& T) -> TRadForm* {
    for (int I = 0; I < T.GetNodeCount(); ++I)
      if (dynamic_cast<TVbFormNode*>(T.GetNode(I))) return nullptr;
    return &T.GetForm();
  });
  RegisterFormEditor<TWinRcDialogNode>([](TWinRcDialogNode& N) -> TRadForm* { return &N.GetForm(); });
  RegisterMenuEditor<TWinRcMenuNode>([](TWinRcMenuNode& N) -> TRadMenu* { return &N.GetMenu(); });
}

}  // namespace ql
