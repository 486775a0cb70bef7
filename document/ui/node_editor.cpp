/*
 * Keeps an editor control stretched over its parent by watching the parent's resize events through
 * an event filter, installed in the constructor and removed in the destructor. The getters reach
 * the document and its language through the node and go through CheckNode first, which throws when
 * the parent or the node is missing.
 */
#include "document/ui/node_editor.h"

#include <QEvent>

#include "core/exceptions.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/nodes.h"

namespace ql {

TNodeEditor::TNodeEditor(QWidget* Parent) : TMyScrollControl(Parent) {
  SetEraseBackground(false);
  SetBorderKind(0);
  setFocusPolicy(Qt::ClickFocus);  // no tab stop
  if (Parent) {
    Parent->installEventFilter(this);
    FillParent();
  }
}

TNodeEditor::~TNodeEditor() {
  if (parentWidget()) parentWidget()->removeEventFilter(this);
}

// Aligned to the parent's client area: it follows every resize of the parent.
void TNodeEditor::FillParent() {
  if (QWidget* Parent = parentWidget()) setGeometry(Parent->rect());
}

bool TNodeEditor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == parentWidget() && Event->type() == QEvent::Resize) FillParent();
  return TMyScrollControl::eventFilter(Watched, Event);
}

void TNodeEditor::CheckNode() const {
  if (!parentWidget()) throw Exception(res::SEditorParentIsNil);
  if (!FNode) throw Exception(res::SEditorNodeIsNil);
}

TDocument* TNodeEditor::GetDocument() const {
  CheckNode();
  return FNode->GetDocument();
}

TLanguage* TNodeEditor::GetCurrentLanguage() const {
  TDocument* Document = GetDocument();
  // A node may answer with no document, and the language is then null as well.
  return Document ? Document->GetCurrentLanguage() : nullptr;
}

}  // namespace ql
