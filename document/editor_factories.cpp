/*
 * Keeps a process-wide map from node class to editor factory; creating an editor and asking for
 * one both climb the parent classes through FactoryOf, so a registration also serves descendants
 * that have none of their own.
 */
#include "document/editor_factories.h"

#include <map>

#include "document/nodes.h"

namespace ql {

namespace {
// Built on first use, so registration may run while other files' static objects are initialized.
std::map<TNodeClass, TEditorFactory>& Factories() {
  static std::map<TNodeClass, TEditorFactory> Map;
  return Map;
}

const TEditorFactory* FactoryOf(TNodeClass NodeClass) {
  for (TNodeClass C = NodeClass; C; C = C->Parent) {
    const auto It = Factories().find(C);
    if (It != Factories().end()) return &It->second;
  }
  return nullptr;
}
}  // namespace

void RegisterEditorFactory(TNodeClass NodeClass, TEditorFactory Factory) { Factories()[NodeClass] = std::move(Factory); }

TNodeEditor* CreateRegisteredEditor(TNode& Node, void* Parent) {
  const TEditorFactory* Factory = FactoryOf(&Node.ClassType());
  return Factory ? (*Factory)(Node, Parent) : nullptr;
}

bool HasEditorFactory(TNodeClass NodeClass) { return FactoryOf(NodeClass) != nullptr; }

void ResetEditorFactories() { Factories().clear(); }

}  // namespace ql
