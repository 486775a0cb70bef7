// The base of the editor controls that show a node's own content beside the node tree: it holds
// the node, reaches its document, fills its parent's client area, and declares how an editor
// keeps its view settings in the options' environment section.
#pragma once

#include <functional>

#include "core/ql_string.h"
#include "core/ui/widgets/base_controls.h"

namespace ql {

class TDocument;
class TLanguage;
class TNode;
class TQlXmlObject;

class TNodeEditor : public TMyScrollControl {
 public:
  explicit TNodeEditor(QWidget* Parent = nullptr);
  ~TNodeEditor() override;

  TNode* GetNode() const { return FNode; }
  // Stores the node; no repaint.
  virtual void SetNode(TNode* Node) { FNode = Node; }
  // Raises "Parent is nil" without a parent control, "Node is nil" without a node.
  void CheckNode() const;
  TDocument* GetDocument() const;
  // The document's selected project language.
  TLanguage* GetCurrentLanguage() const;

  // Editors pass a selection made inside them on to the grid only while this is set; an editor
  // clears it while it follows the grid.
  bool GetTrackSelection() const { return FTrackSelection; }
  void SetTrackSelection(bool Value) { FTrackSelection = Value; }

  // View settings in the options' environment section: written when the editor goes, applied
  // when it starts showing a node.
  virtual void SaveState(TQlXmlObject& Environment) { (void)Environment; }
  virtual void RestoreState(TQlXmlObject& Environment) { (void)Environment; }
  // Lays the content out again; the document frame repaints afterwards.
  virtual void UpdateLayout() {}

  // Where the editor says why a command of its own did nothing (the host's status bar); empty
  // text takes the last one back. Unset, the editor writes a hint into the task's log instead.
  std::function<void(const WideString& Text)> ShowNotice;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FillParent();

  bool FTrackSelection = true;
  TNode* FNode = nullptr;  // not owned
};

}  // namespace ql
