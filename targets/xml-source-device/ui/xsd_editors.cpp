// The node editors of the XML and source-code targets in the editor factory registry.
#include "targets/xml-source-device/ui/xsd_editors.h"

#include "document/document.h"
#include "document/editor_factories.h"
#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/ui/source_editor.h"
#include "targets/xml-source-device/ui/xml_editor.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql {

namespace {

// The source editor of a target's own file or of one file node; none for a target of several
// files, nor for an exchanged project whose target hides the source.
TNodeEditor* MakeSourceEditor(TNode& Node, void* Parent) {
  auto* Target = dynamic_cast<TSourceTarget*>(Node.GetTarget());
  if (!Target) return nullptr;
  TSourceItem* Root = nullptr;
  if (&Node == Target) {
    if (Target->GetNodeCount() > 0) return nullptr;
    Root = &Target->GetRoot();
  } else {
    Root = dynamic_cast<TSourceItem*>(Node.GetRootElement());
  }
  if (!Root) return nullptr;
  const TDocument* Document = Node.GetDocument();
  if (Document && Document->GetExchanged() && !Target->GetShowWysiwyg()) return nullptr;
  auto* Editor = new TSourceEditor(static_cast<QWidget*>(Parent));
  Editor->SetNode(&Node);
  Editor->SetItem(Root, &Target->GetSourceCode());
  return Editor;
}

}  // namespace

TNodeEditor* MakeSourceItemEditor(TNode& Node, void* Parent, const TSourceCode& Code) {
  auto* Root = dynamic_cast<TSourceItem*>(Node.GetRootElement());
  if (!Root) return nullptr;
  auto* Editor = new TSourceEditor(static_cast<QWidget*>(Parent));
  Editor->SetNode(&Node);
  Editor->SetItem(Root, &Code);
  return Editor;
}

void RegisterXsdEditors() {
  RegisterEditorFactory(&TXmlTarget::StaticClass(), [](TNode& Node, void* Parent) -> TNodeEditor* {
    auto* Editor = new TXmlEditor(static_cast<QWidget*>(Parent));
    Editor->SetNode(&Node);
    Editor->SetRoot(&static_cast<TXmlTarget&>(Node).GetRoot());
    return Editor;
  });
  RegisterEditorFactory(&TSourceTarget::StaticClass(), MakeSourceEditor);
  RegisterEditorFactory(&TSourceNode::StaticClass(), MakeSourceEditor);
}

}  // namespace ql
