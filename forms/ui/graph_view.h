// The layout editor view: shows a root picture of graphs, keeps a selection of graphs of one
// parent, draws sizing handles, moves, resizes and aligns the selection with the mouse, the arrow
// keys and a popup menu, snaps to a grid of pixel steps, and keeps the selected graph and the
// translation grid's current row in step. The base of the form editor.
#pragma once

#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/popup_menu.h"
#include "document/ui/node_editor.h"
#include "forms/graph_figures.h"
#include "forms/ui/look.h"
#include "views/graph_grid.h"

namespace ql {

class TGraphView;

// Drag modes of the view.
inline constexpr int dmNone = 0, dmRubberBand = 1, dmMove = 2, dmResize = 3;

// The selected graphs, all children of one parent, in selection order (not owned).
class TGraphSelection {
 public:
  explicit TGraphSelection(TGraphView& View) : FView(View) {}

  int Count() const { return static_cast<int>(FItems.size()); }
  TGraph* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  TGraph* First() const { return FItems.empty() ? nullptr : FItems.front(); }
  int IndexOf(const TGraph* Graph) const;
  TGraph* GetParent() const { return FParent; }
  const std::vector<TGraph*>& GetItems() const { return FItems; }

  void Add(TGraph* Graph);
  void Remove(TGraph* Graph);
  void Clear();
  // The union of the selected graphs' bounds (parent coordinates); 0 when empty.
  void UpdateBounds();
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  int32_t GetAbsLeft() const;
  int32_t GetAbsTop() const;
  // One rectangle member per selected graph, relative to the region's origin.
  void BuildRegion(TGraphRegion& Region) const;
  void InvalidateAll();
  void MoveBy(int32_t DX, int32_t DY);
  void ResizeBy(int32_t DW, int32_t DH);
  void AlignToGrid(const TGraphGrid& Grid);

 private:
  TGraphView& FView;
  TGraph* FParent = nullptr;  // fixed by the first member
  std::vector<TGraph*> FItems;
};

class TGraphView : public TNodeEditor, public IGraphView {
 public:
  explicit TGraphView(QWidget* Parent = nullptr);
  ~TGraphView() override;

  // The look drawing the picture; owned, the previous one freed.
  void SetLook(std::unique_ptr<TLook> Look);
  TLook* GetLook() const override { return FLook.get(); }
  bool GetModified() const { return FModified; }
  void SetModified(bool Value);
  const TGraphGrid& GetGrid() const { return FGrid; }
  void SetGrid(const TGraphGrid& Grid);
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  TGraphPicture& GetPicture() { return FPicture; }
  TGraphSelection& GetSelection() { return FSelection; }
  int GetDragMode() const { return FDragMode; }
  TGraph* GetFeedback() const { return FFeedback.get(); }
  bool GetSyncingGrid() const { return FSyncingGrid; }

  // The single selected graph; nullptr for none or several.
  TGraph* GetSelected() const;
  // Joins the selection when the graph is not selected and shares the selection's parent;
  // SyncGrid moves the translation grid to the graph's first row.
  void Select(TGraph* Graph, bool SyncGrid);
  void Deselect(TGraph* Graph) override;
  void ClearSelection();
  // Selects each child of the root picture that the (normalized) rectangle meets.
  void SelectInRect(const TRect& Rect);
  void AlignSelectionToGrid();
  // Snaps a point in design units to the grid when snapping is on.
  void SnapPoint(int32_t& X, int32_t& Y) const;
  // The popup commands of the graph under the view point and of the view; shown by a right click.
  TQlPopupMenu& BuildPopupMenu(int32_t X, int32_t Y);
  TQlPopupMenu* GetMenu() const { return FMenu.get(); }

  std::function<void(TGraphView&)> OnChange;
  std::function<void(TGraphView&)> OnSelectionChange;

  // Design units and view pixels; the base converts by identity, the form editor scales.
  virtual void FillPopupMenu(TQlPopupMenu& Menu);
  int32_t FormToScreenX(int32_t V) const override { return V; }
  int32_t FormToScreenY(int32_t V) const override { return V; }
  int32_t ScreenToFormX(int32_t V) const override { return V; }
  int32_t ScreenToFormY(int32_t V) const override { return V; }

  // Scrolling in view pixels over the root picture; a bar shows only while the picture does not
  // fit the client area.
  int32_t GetHorzRange() const override { return FormToScreenX(FPicture.GetWidth()); }
  int32_t GetVertRange() const override { return FormToScreenY(FPicture.GetHeight()); }
  int32_t GetHorzPageSize() const override { return std::max(ClientWidth(), 1); }
  int32_t GetVertPageSize() const override { return std::max(ClientHeight(), 1); }
  int32_t GetHorzLineSize() const override { return ScrollStep; }
  int32_t GetVertLineSize() const override { return ScrollStep; }
  int32_t GetWheelLines() const override { return 3 * ScrollStep; }
  void UpdateScrollBars() override;
  static constexpr int32_t ScrollStep = 8;

  // IGraphView.
  int32_t GetHorzScrollPos() const override { return GetLeftCol(); }
  int32_t GetVertScrollPos() const override { return GetTopRow(); }
  // Within the scroll ranges.
  void SetScrollPos(int32_t X, int32_t Y);
  TSize MeasureText(WideStringView Text, int32_t Width, uint32_t Format, uint32_t CodePage) override;
  TSize MeasureTextIn(WideStringView Text, int32_t Width, int32_t Height, uint32_t Format,
                      uint32_t CodePage) override;
  int32_t GetEdgeWidth(int32_t EdgeFlags) const override;
  bool IsSelected(const TGraph* Graph) const override { return FSelection.IndexOf(Graph) >= 0; }
  void SelectOnly(TGraph* Graph) override;
  std::vector<TGraph*> GetSelectedGraphs() const override;
  void RefreshSelection() override;
  void InvalidateGraph(TGraph* Graph) override;
  void ResetCanvas(const TGraph* Graph) override;
  void ResetTextCanvas(const TGraph* Graph, const TTextLink& Link) override;
  TColor GetViewColor() const override { return clWhite; }

  // Draws the view (grid dots, picture, feedback or trackers) on Painter.
  void PaintView(QPainter& Painter);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  void PaintGrid(QPainter& Painter);
  void EndDrag();
  // The selected graphs' rectangles, to see afterwards what a move or resize changed.
  std::vector<TRect> SelectionRects() const;
  // Says why a graph kept a part of its bounds that the move (DX, DY) or the resize (DW, DH)
  // asked to change; a later change that was made takes the message back.
  void ReportKept(const std::vector<TRect>& Before, int32_t DX, int32_t DY, int32_t DW, int32_t DH);
  void Notice(const WideString& Text);
  int32_t FormX(int32_t X) const { return ScreenToFormX(X + GetLeftCol()); }
  int32_t FormY(int32_t Y) const { return ScreenToFormY(Y + GetTopRow()); }

  std::unique_ptr<TLook> FLook;
  int32_t FLastMouseX = 0, FLastMouseY = 0;
  int32_t FDragStartX = 0, FDragStartY = 0;
  int FDragTracker = 0;
  int FDragMode = dmNone;
  int32_t FLastDragX = 0, FLastDragY = 0;
  std::unique_ptr<TGraphFigure> FFeedback;
  TGraph* FMoveContainer = nullptr;  // not owned
  bool FModified = false;
  std::unique_ptr<TQlPopupMenu> FMenu;
  TGraphGrid FGrid;
  TGraphPicture FPicture;  // does not own the form placed in it
  TGraphSelection FSelection;
  bool FSyncingGrid = false;
  bool FReadOnly = false;
  bool FNoticeShown = false;
};

}  // namespace ql
