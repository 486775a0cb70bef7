// The form and menu nodes of the Windows targets show their forms in the layout editor and their
// menus in the menu editor; Visual Basic code shows in the source editor.
#include "document/document.h"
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

void RegisterVbSourceEditors(TVbSourceEditorMaker Make) {
  // The code behind a form or a module; none in an exchanged project whose target does not show
  // its sources.
  const TEditorFactory Factory = [Make](TNode& Node, void* Parent) -> TNodeEditor* {
    if (const TDocument* Document = Node.GetDocument(); Document && Document->GetExchanged()) {
      const TTarget* Target = Node.GetTarget();
      if (dynamic_cast<const TVisualBasicFormTarget*>(Target)) return nullptr;
      if (const auto* Project = dynamic_cast<const TVbTarget*>(Target); Project && !Project->GetShowWysiwyg())
        return nullptr;
    }
    return Make ? Make(Node, Parent, VbSourceCode()) : nullptr;
  };
  RegisterEditorFactory(&TVbSourceNode::StaticClass(), Factory);
  RegisterEditorFactory(&TVbModuleNode::StaticClass(), Factory);
}

}  // namespace ql
