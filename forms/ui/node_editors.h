// The node editors of form and menu nodes: every target kind that shows a form or a menu makes
// its node's editor through these, and registers the makers with the editor factories.
#pragma once

#include "document/editor_factories.h"
#include "forms/ui/form_editor.h"
#include "forms/ui/menu_editor.h"

namespace ql {

class TNode;
class TRadForm;

// A form editor on Parent (a QWidget), bound to Node and showing Form; read-only for nodes whose
// layout is only shown.
TRadFormEditor* MakeFormEditor(TNode& Node, void* Parent, TRadForm* Form, bool ReadOnly = false);
// A menu editor on Parent, bound to Node and showing Menu.
TMenuEditor* MakeMenuEditor(TNode& Node, void* Parent, TRadMenu* Menu);

// Registers a factory for NodeClass that shows what Pick finds in the node (nullptr: no editor).
template <class TNodeKind, class TPick>
void RegisterFormEditor(TPick Pick, bool ReadOnly = false) {
  RegisterEditorFactory(&TNodeKind::StaticClass(), [Pick, ReadOnly](TNode& Node, void* Parent) -> TNodeEditor* {
    TRadForm* Form = Pick(static_cast<TNodeKind&>(Node));
    return Form ? static_cast<TNodeEditor*>(MakeFormEditor(Node, Parent, Form, ReadOnly)) : nullptr;
  });
}

template <class TNodeKind, class TPick>
void RegisterMenuEditor(TPick Pick) {
  RegisterEditorFactory(&TNodeKind::StaticClass(), [Pick](TNode& Node, void* Parent) -> TNodeEditor* {
    TRadMenu* Menu = Pick(static_cast<TNodeKind&>(Node));
    return Menu ? static_cast<TNodeEditor*>(MakeMenuEditor(Node, Parent, Menu)) : nullptr;
  });
}

}  // namespace ql
