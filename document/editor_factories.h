// The editors of nodes by node class: the user-interface libraries register a factory for each
// node class that has an editor at start-up; the model asks here (TNode::CreateEditor) and never
// includes a widget header. The parent and the editor are the user interface's own types.
#pragma once

#include <functional>

#include "document/document_types.h"

namespace ql {

class TNode;

// Makes the editor of Node as a child of Parent (a widget of the user interface).
using TEditorFactory = std::function<TNodeEditor*(TNode& Node, void* Parent)>;

// A later registration for the same class replaces the earlier one.
void RegisterEditorFactory(TNodeClass NodeClass, TEditorFactory Factory);
// The factory of the node's class or of its nearest ancestor class that has one; nullptr for none.
TNodeEditor* CreateRegisteredEditor(TNode& Node, void* Parent);
bool HasEditorFactory(TNodeClass NodeClass);
// Finalization and tests: no factories.
void ResetEditorFactories();

}  // namespace ql
