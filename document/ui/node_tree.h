// The control that shows a document's node tree: the document ("All"), its targets and below
// them folders and nodes, each row with dotted connector lines, an expand box, an optional image,
// the caption and a priority mark. Selecting a row makes that node the document's current node.
// The tree lays out and hit-tests its rows itself: a fixed row height, a fixed indent per level.
#pragma once

#include <QElapsedTimer>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

#include "core/popup_menu.h"
#include "core/ui/widgets/base_controls.h"
#include "document/view_coupling.h"

class QMenu;
class QPainter;

namespace ql {

class TDocument;
class TNode;

class TNodeTree : public TMyScrollControl, public INodeTreeView {
 public:
  explicit TNodeTree(QWidget* Parent = nullptr);
  ~TNodeTree() override;

  int32_t IndentWidth = 19;
  // Options.
  bool AutoExpand = false;    // a click on a collapsed node's caption expands it
  bool AutoSize = false;      // captions wider than the room are shortened
  bool HideSelection = false;  // no selection drawn while the tree has no focus
  int32_t ImageHeight = 18;   // least row height while images are shown
  // The picture of a node image name ("Document", "FolderOpen", "LowPriority"...); a null image
  // draws nothing. Unset: the program's pictures of those names (LoadNamedBitmap).
  std::function<QImage(const AnsiString& Name)> ImageProvider;

  TDocument* GetDocument() const { return FDocument; }
  // Shows Document (nullptr: nothing); the selection is cleared.
  void SetDocument(TDocument* Document);
  TNode* GetSelected() const { return FSelected; }
  int32_t GetSelectedRow() const { return FSelectedRow; }
  bool GetShowImages() const { return FShowImages; }
  void SetShowImages(bool Value);
  int32_t GetContentWidth() const { return FContentWidth; }

  // The font's line height + 4, made even; at least ImageHeight while images are shown.
  int GetRowHeight() const;
  void Select(TNode* Node);
  // The node whose caption (or, with Toggle, expand box) lies under the client point; a click on
  // an expand box toggles it and answers nullptr.
  TNode* NodeAt(int X, int Y, bool Toggle);
  TNode* NodeAtPoint(int X, int Y) { return NodeAt(X, Y, false); }
  TNode* NodeAtRow(int Row) const;
  int GetVisibleCount() const;
  // Builds a fresh menu for the point (the node's, the document's, the tree's commands) and pops it up.
  void PopupMenuAt(int X, int Y);
  TQlPopupMenu* GetPopupMenu() const { return FPopupMenu.get(); }
  // The menu shown last; nullptr when the point had no commands.
  QMenu* GetShownMenu() const { return FShownMenu; }
  virtual void FillPopupMenu(TQlPopupMenu& Menu);

  // Node geometry in tree coordinates.
  static int GetLevel(const TNode& Node);
  int GetIndent(const TNode& Node) const { return GetLevel(Node) * IndentWidth; }
  int GetCaptionLeft(const TNode& Node) const { return GetIndent(Node) + IndentWidth; }
  int GetCaptionRight(const TNode& Node) const;
  int GetWidth(const TNode& Node) const { return GetCaptionRight(Node); }
  // The caption, shortened to the room left of it when AutoSize is set.
  WideString GetTreeCaption(const TNode& Node) const;
  // Dots replace the middle of Text, three characters at a time, until it fits Room pixels of the
  // metrics' font; three characters or fewer stay as they are.
  static WideString ShortenCaption(const QFontMetrics& Metrics, const WideString& Text, int Room);
  // Type-ahead as Qt's item views have it: letters typed within the keyboard input interval
  // select the next node shown whose caption starts with them (the selected one still, while it
  // does), from the top again past the last; one letter typed again steps on to the next such node.
  void KeyboardSearch(const QString& Text);
  static TNode* PrevVisibleNode(TNode* Node);
  static TNode* NextVisibleNode(TNode* Node);
  static void MakeVisible(TNode& Node);

  // INodeTreeView
  TNode* GetSelectedNode() const override { return FSelected; }
  void SelectNode(TNode* Node) override { Select(Node); }
  std::vector<WideString> GetSelectionPath() const override;
  void SelectPath(const std::vector<WideString>& Path) override;
  void Repaint() override { update(); }
  void RepaintNode(const TNode& Node) override;
  void UpdateContentWidth() override;
  void SetEnabled(bool Value) override { setEnabled(Value); }

  // Scrolling: pixels across, rows down.
  int32_t GetHorzRange() const override { return FContentWidth; }
  int32_t GetHorzPageSize() const override { return ClientWidth(); }
  int32_t GetVertRange() const override { return GetVisibleCount(); }
  int32_t GetCurrentRow() const override { return FSelectedRow; }
  int32_t GetVertPageSize() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void PaintNode(QPainter& Canvas, const TNode& Node, int OriginX, int& Y, int RowHeight);
  void PaintCaption(QPainter& Canvas, const TNode& Node, int BoxRight, int Y, int RowHeight);
  int RowOf(const TNode* Node) const;
  QImage NodeImage(const AnsiString& Name) const;

  TDocument* FDocument = nullptr;  // not owned
  TNode* FSelected = nullptr;      // not owned
  int32_t FSelectedRow = 0;
  bool FShowImages = false;
  int32_t FContentWidth = 0;
  std::unique_ptr<TQlPopupMenu> FPopupMenu;
  QMenu* FShownMenu = nullptr;  // child; shows FPopupMenu's entries
  QString FSearch;              // the letters typed so far
  QElapsedTimer FSearchTyped;   // since the last of them
  int FPaintTop = 0, FPaintBottom = 0;  // while painting: the client lines the update asked for
};

}  // namespace ql
