// The translation grid: one row per project row of the selected node and its descendants, one
// column per visible column kind plus one per shown project language. It loads and filters the
// rows, sorts them by a column, keeps a current cell, paints itself over the base scroll control
// (header, index column, cells, long-text and status marks) and prints its rows. Rows are
// measured only when they are painted or paged over, so a screen costs the same whatever the
// number of rows.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/translation_enums.h"
#include "core/ui/widgets/base_controls.h"
#include "core/view_hooks.h"
#include "views/grid_columns.h"
#include "views/grid_filter.h"
#include "views/grid_rows.h"

class QPainter;

namespace ql {

class TMyPrinter;

// Grid flags, as the environment stores them.
enum TGridFlag : uint8_t {
  gfAutoIme, gfAutoKeyboard, gfHideSelection, gfShowGraphicName, gfShowHidden, gfShowHint, gfShowRowStatus,
  gfMarkLong
};
using TGridFlags = TByteSet<TGridFlag>;
inline constexpr TGridFlags DefaultGridFlags{gfAutoIme,     gfAutoKeyboard,  gfShowGraphicName, gfShowHidden,
                                             gfShowHint,    gfShowRowStatus, gfMarkLong};

// Print flags: titles on every page, page numbers.
inline constexpr int gpTitles = 1, gpPageNumbers = 2;

class TGrid : public TMyScrollControl, public TGridHost {
 public:
  explicit TGrid(QWidget* Parent = nullptr);
  ~TGrid() override;

  TDocument* GetDocument() const { return FDocument; }
  // The document whose rows are shown; the rows are dropped.
  void SetDocument(TDocument* Document);
  TNode* GetNode() const override { return FNode; }
  // Shows the rows of Node and its descendants (nullptr: none), from the top, row 0 current.
  void SetNode(TNode* Node);
  void ReloadRows();
  void Refresh() {
    if (!FReloadLocked) ReloadRows();
  }
  void LockReload() { FReloadLocked = true; }
  void UnlockReload();
  // Forgets every row's measured height and repaints.
  void InvalidateRows();
  void RowChanged(TRow* Row);
  // Make the row current; its index or -1.
  int SelectRow(TRow* Row);
  int SelectContext(const WideString& Context);
  bool SelectColumnKind(int Kind);

  int GetRowCount() const { return static_cast<int>(FRows.size()); }
  TGridRow* GetRow(int Index) { return &FRows.at(static_cast<size_t>(Index)); }
  int GetColCount() const { return static_cast<int>(FVisible.size()); }
  TGridCol* GetCol(int Index) const { return FVisible.at(static_cast<size_t>(Index)); }
  // The current row (nullptr without document or outside the rows) and column.
  TGridRow* GetCurrentGridRow();
  TGridCol* GetCurrentGridCol() const;
  int GetCurrentRowIndex() const { return FCurrentRow; }
  int GetCurrentColIndex() const { return FCurrentCol; }
  void SetCurrentRow(int Index);
  void SetCurrentCol(int Index);

  // The registered columns, one per column class, in registration order.
  int GetRegisteredColCount() const { return static_cast<int>(FRegistered.size()); }
  TGridCol* GetRegisteredCol(int Index) const { return FRegistered.at(static_cast<size_t>(Index)).get(); }
  // The registered column of a kind, or the translation column of the current language (kind 7).
  TGridCol* FindColumnOfKind(int Kind) const;
  TGridFilter& GetFilter() { return *FFilter; }

  // Columns.
  void UpdateColumns() override;
  void DistributeColumnWidths(int From, int X);
  void SetColumnWidth(TGridCol& Col, int Width);
  void ResetColumnWidths() override;
  void SortRows();
  TGridCol* GetSortColumn() const { return FSortColumn; }
  // The project language changed: one shown translation column is replaced at its width.
  void LanguageChanged(TLanguage* OldLanguage, TLanguage* NewLanguage);
  void CurrentCellChanged();

  // Cells.
  TField* GetCellField(TGridCol& Col, TGridRow& Row) const { return Col.GetField(Row); }
  WideString GetCellText(TGridCol& Col, TGridRow& Row) const { return Col.GetText(Row); }
  void SetCellText(TGridCol& Col, TGridRow& Row, const WideString& Text);
  bool IsCellSelected(const TGridCol& Col, const TGridRow& Row) const;
  bool IsCellReadOnly(TGridCol& Col, TGridRow& Row) const;
  int GetCellEditFlags(TGridCol& Col, TGridRow& Row) const;
  bool CanEditCellInline(TGridCol& Col, TGridRow& Row) const;
  bool IsCellEmpty(TGridCol& Col, TGridRow& Row) const;

  // Geometry.
  int GetLineHeight();
  int GetHeaderHeight();
  void MeasureRow(TGridRow& Row);
  int GetRowHeight(TGridRow& Row);
  // The column's left edge on the screen and its text area.
  int ColScreenLeft(const TGridCol& Col) const { return Col.Left + IndexColWidth - (FVisible.empty() ? 0 : FVisible[0]->Left); }

  // Prints the rows with the visible columns, each equally wide.
  void Print(TMyPrinter& Printer, int Flags);

  int32_t IndexColWidth = 12;
  int32_t CellMarginX = 4;
  int32_t CellMarginY = 2;
  TGridFlags Flags = DefaultGridFlags;
  int32_t LongTextThreshold = 30;
  bool ReadOnly = false;
  bool CommitOnFinish = true;
  std::function<void(TGrid* Sender)> OnCellChange;
  std::function<void(TGrid* Sender)> OnChange;

  // Scrolling: rows down, no horizontal scrolling.
  int32_t GetVertRange() const override { return GetRowCount(); }
  int32_t GetCurrentRow() const override { return FCurrentRow; }
  int32_t GetPageUpSize(int32_t Row) const override;
  int32_t GetPageDownSize(int32_t Row) const override;
  int32_t GetVertPageSize() const override { return GetPageDownSize(GetTopRow()); }

  // What the document calls (its view hands it out).
  IGrid& DocumentLink() { return *FLink; }

  // TGridHost
  void ColumnVisibilityChanged(TGridCol& Col, bool Shown) override;
  void ApplyColumnSort(TGridCol& Col, TColumnSort Value) override;
  void InvalidateColumn(TGridCol& Col) override;
  void ColumnRemoved(TGridCol& Col) override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  // Unbinds the current document's translation columns from this grid.
  void ReleaseTranslationColumns();
  void LoadGridRows();
  void CollectRows(TNode& Node, std::vector<TRow*>& Rows) const;
  bool IsHiddenForExchange(const TRow& Row) const;
  void PaintHeaders(QPainter& Canvas);
  void PaintIndexCell(QPainter& Canvas, TGridRow& Row, int Top, int Height);
  void SetCellFont(QPainter& Canvas, TGridCol& Col, TGridRow& Row);
  QFont DeviceFont(const QFont& Font) const;
  int MeasureUpTo(int32_t Row, int Step) const;

  TDocument* FDocument = nullptr;  // not owned
  TNode* FNode = nullptr;          // not owned
  std::vector<std::unique_ptr<TGridCol>> FRegistered;
  std::vector<TGridCol*> FVisible;  // not owned
  std::vector<TGridRow> FRows;
  int FCurrentCol = 0;
  int FCurrentRow = -1;
  std::unique_ptr<TGridFilter> FFilter;
  TGridCol* FSortColumn = nullptr;
  bool FColumnUpdates = true;
  bool FReloadLocked = false;
  int FPrintDpi = 0;  // while printing: the printer's resolution
  std::unique_ptr<IGrid> FLink;
};

// Start-up of the grid's user interface: every project language gets a translation column.
void InstallTranslationColumns();

}  // namespace ql
