// The control that shows one project: the project tree on the left, the selected node's editor
// above its translation grid on the right, and the information page at the bottom. Every split
// is a share of the parent's size in percent, re-applied on every resize; dragging a splitter
// sets the share anew, kept within 10..90.
#pragma once

#include <functional>

#include "core/ui/widgets/base_controls.h"
#include "core/view_hooks.h"
#include "document/ui/node_tree.h"
#include "document/view_coupling.h"
#include "views/ui/grid.h"
#include "views/ui/info_page.h"

namespace ql {

class TDocument;
class TEnvironment;
class TNodeEditor;

// A plain white area that lays its children out itself.
class TFrameControl : public TMyWinControl {
 public:
  explicit TFrameControl(QWidget* Parent = nullptr);
  // Places the children from the shares; run on resize and when a share changes.
  virtual void ApplySizes() {}

 protected:
  bool event(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
};

// A bar 3 pixels thick between two parts; dragging it reports how far it moved.
class TFrameSplitter : public QWidget {
 public:
  TFrameSplitter(Qt::Orientation Orientation, QWidget* Parent = nullptr);
  static constexpr int Thickness = 3;
  // The pointer moved by Delta pixels across the bar since the last report.
  std::function<void(int Delta)> OnMoved;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  Qt::Orientation FOrientation;
  bool FDragging = false;
  int FLast = 0;
};

class TDocumentTree : public TNodeTree {
 public:
  explicit TDocumentTree(QWidget* Parent = nullptr);
  int GetWidthPercent() const { return FWidthPercent; }
  void SetWidthPercent(int Value);
  void FillPopupMenu(TQlPopupMenu& Menu) override;

 private:
  int FWidthPercent = 25;
};

// The area of the node's own editor control.
class TNodeEdit : public TFrameControl {
 public:
  explicit TNodeEdit(QWidget* Parent = nullptr);
  ~TNodeEdit() override;
  TNode* GetNode() const { return FNode; }
  // Frees the previous editor; a node makes its own editor here (none for many nodes).
  void SetNode(TNode* Node);
  TNodeEditor* GetEditor() const { return FEditor; }
  void Refresh();
  int GetHeightPercent() const { return FHeightPercent; }
  void SetHeightPercent(int Value);
  // Handed to every editor made here (TNodeEditor::ShowNotice).
  std::function<void(const WideString& Text)> ShowNotice;

 private:
  TNode* FNode = nullptr;          // not owned
  TNodeEditor* FEditor = nullptr;  // child, owned
  int FHeightPercent = 75;
};

class TNodeGrid : public TGrid {
 public:
  using TGrid::TGrid;
};

// The node's editor area, a splitter and the grid, in one of three modes: 0 the editor area
// only, 1 the grid only, 2 both.
class TNodeView : public TFrameControl {
 public:
  explicit TNodeView(QWidget* Parent = nullptr);
  bool AutomaticMode = false;
  TNode* GetNode() const { return FNode; }
  void SetNode(TNode* Node);
  int GetMode() const { return FMode; }
  void SetMode(int Mode);
  TNodeEdit* GetNodeEdit() const { return FEdit; }
  TFrameSplitter* GetSplitter() const { return FSplitter; }
  TNodeGrid* GetGrid() const { return FGrid; }
  void ApplySizes() override;

 private:
  TNode* FNode = nullptr;  // not owned
  int FMode = -1;          // none chosen yet: everything hidden
  TNodeEdit* FEdit;        // children
  TFrameSplitter* FSplitter;
  TNodeGrid* FGrid;
};

class TDocumentFrame : public TFrameControl {
 public:
  explicit TDocumentFrame(QWidget* Parent = nullptr);
  TDocumentTree* GetTree() const { return FTree; }
  TFrameSplitter* GetSplitter() const { return FSplitter; }
  TNodeView* GetNodeView() const { return FNodeView; }
  void SetNode(TNode* Node) { FNodeView->SetNode(Node); }
  void ApplySizes() override;

 private:
  TDocumentTree* FTree;  // children
  TFrameSplitter* FSplitter;
  TNodeView* FNodeView;
};

class TDocumentView : public TFrameControl, public IDocumentView, public IDocumentViewEx {
 public:
  explicit TDocumentView(QWidget* Parent = nullptr);
  ~TDocumentView() override;

  TDocument* GetDocument() const { return FDocument; }
  // Shows Document (nullptr: none): the tree, grid and sheets follow it, the document knows
  // its view, and the global task's log shows in the log sheet unless it has a page already.
  void SetDocument(TDocument* Document);
  void SetNode(TNode* Node) { FFrame->SetNode(Node); }
  TDocumentFrame* GetFrame() const { return FFrame; }
  TFrameSplitter* GetSplitter() const { return FSplitter; }
  TDocumentPage* GetPage() const { return FPage; }
  TNodeEdit* GetNodeEdit() const { return FFrame->GetNodeView()->GetNodeEdit(); }
  TNodeGrid* GetNodeGrid() const { return FFrame->GetNodeView()->GetGrid(); }
  void RefreshEditor();
  void ApplySizes() override;
  // The stored shares (each kept within 10..90), the active sheet, the sheets' flags and the
  // grid's search settings; and back.
  void ApplyEnvironment(const TEnvironment& Environment);
  void StoreEnvironment(TEnvironment& Environment) const;

  // IDocumentView
  TNodeTree* GetTree() override { return FFrame->GetTree(); }
  IGrid* GetGrid() override { return &GetNodeGrid()->DocumentLink(); }
  void ShowNode(TNode* Node) override { SetNode(Node); }
  void Refresh() override { RefreshEditor(); }
  void RefreshNodeEditor() override;
  IInfoPage* GetInfoPage() override { return FPage; }
  void RepaintNodeView() override;
  IStatusView* GetStatusView() override;
  // IDocumentViewEx
  INodeTreeView* GetNodeTreeView() override { return FFrame->GetTree(); }
  void Repaint() override;
  void RepaintState() override;
  // Also where a shown document starts and ends loading again: loading frees every node, so the
  // view first lets go of them (the bookmark keeps the place by names) and finds it again after.
  void SetGridEnabled(bool Value) override;
  void ShowInformation(WideStringView Text) override;

 private:
  void Detach();

  TDocument* FDocument = nullptr;  // not owned
  TDocumentFrame* FFrame;          // children
  TFrameSplitter* FSplitter;
  TDocumentPage* FPage;
  bool FReloading = false;  // the shown document is being read again
};

}  // namespace ql
