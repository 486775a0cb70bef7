// A document view of a node tree beside a grid, as the tests and the README's pictures need it:
// the tree's selection shows in the grid, language switches reach the grid's columns.
#pragma once

#include <QHBoxLayout>
#include <QWidget>

#include "core/view_hooks.h"
#include "document/document.h"
#include "document/ui/node_tree.h"
#include "document/view_coupling.h"
#include "views/ui/grid.h"

namespace ql::gridtest {

class TTreeGridView : public QWidget, public IDocumentView, public IDocumentViewEx {
 public:
  TTreeGridView() : Tree(new TNodeTree(this)), Grid(new TGrid(this)) {
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(2);
    Layout->addWidget(Tree, 1);
    Layout->addWidget(Grid, 3);
  }
  ~TTreeGridView() override { Detach(); }

  void Attach(TDocument& Document) {
    Grid->SetDocument(&Document);
    Tree->SetDocument(&Document);
    Document.SetView(this);
  }
  void Detach() {
    if (TDocument* Document = Grid->GetDocument()) {
      Document->SetView(nullptr);
      Grid->SetDocument(nullptr);
      Tree->SetDocument(nullptr);
    }
  }

  // IDocumentView
  TNodeTree* GetTree() override { return Tree; }
  IGrid* GetGrid() override { return &Grid->DocumentLink(); }
  void ShowNode(TNode* Node) override { Grid->SetNode(Node); }
  void Refresh() override { update(); }
  IInfoPage* GetInfoPage() override { return nullptr; }
  void RepaintNodeView() override {}
  IStatusView* GetStatusView() override { return nullptr; }
  // IDocumentViewEx
  INodeTreeView* GetNodeTreeView() override { return Tree; }
  void Repaint() override { update(); }
  void SetGridEnabled(bool Value) override { Grid->setEnabled(Value); }
  void ShowInformation(WideStringView /*Text*/) override {}

  TNodeTree* Tree;  // children
  TGrid* Grid;
};

}  // namespace ql::gridtest
