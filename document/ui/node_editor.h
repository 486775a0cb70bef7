// The base of the editor controls that show a node's own content beside the node tree.
#pragma once

#include "core/ui/widgets/base_controls.h"

namespace ql {

class TNode;

class TNodeEditor : public TMyWinControl {
 public:
  explicit TNodeEditor(QWidget* Parent = nullptr) : TMyWinControl(Parent) {}
  TNode* GetNode() const { return FNode; }
  virtual void SetNode(TNode* Node) { FNode = Node; }

 private:
  TNode* FNode = nullptr;  // not owned
};

}  // namespace ql
