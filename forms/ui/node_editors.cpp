#include "forms/ui/node_editors.h"

#include <QWidget>

namespace ql {

TRadFormEditor* MakeFormEditor(TNode& Node, void* Parent, TRadForm* Form, bool ReadOnly) {
  auto* Editor = new TRadFormEditor(static_cast<QWidget*>(Parent));
  Editor->SetNode(&Node);
  Editor->SetForm(Form);
  // After the form: showing it restores the environment's read-only mode, which a view-only
  // node overrides.
  if (ReadOnly) Editor->SetReadOnly(true);
  return Editor;
}

TMenuEditor* MakeMenuEditor(TNode& Node, void* Parent, TRadMenu* Menu) {
  auto* Editor = new TMenuEditor(static_cast<QWidget*>(Parent));
  Editor->SetNode(&Node);
  Editor->SetMenu(Menu);
  return Editor;
}

}  // namespace ql
