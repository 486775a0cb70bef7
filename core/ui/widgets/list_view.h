// A multi-column list whose cells the owner fills through events: texts, images, canvas settings
// and custom painting. Columns share the width by weights, are resized by dragging their borders
// and cycle a sort state by header clicks.
#pragma once

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

#include "core/ql_object.h"
#include "core/ui/widgets/menu_controls.h"

namespace ql {

class TMyListView;

class TMyListColumn {
 public:
  TMyListColumn(TMyListView& View, int Index) : FView(View), FIndex(Index) {}

  WideString Caption;
  int ImageWidth = 0;
  int Weight = 1;

  int GetLeft() const { return FLeft; }
  int GetIndex() const { return FIndex; }
  int GetWidth() const { return FWidth; }
  int GetRight() const { return FLeft + FWidth; }
  // Never below two grips.
  void SetWidth(int Value);
  uint8_t GetSortState() const { return FSortState; }
  // Every other column's state goes back to 0.
  void SetSortState(uint8_t Value);
  void CycleSort() { SetSortState(static_cast<uint8_t>((FSortState + 1) % 3)); }
  bool GetPressed() const { return FPressed; }
  void SetPressed(bool Value);
  // The split cursor near a border that can be dragged.
  Qt::CursorShape GetCursorAt(int X) const;

 private:
  friend class TMyListView;
  TMyListView& FView;
  int FLeft = 0;
  int FIndex;
  int FWidth = 10;
  uint8_t FSortState = 0;
  bool FPressed = false;
};

class TMyListView : public TMyScrollControl {
 public:
  explicit TMyListView(QWidget* Parent = nullptr);
  ~TMyListView() override;

  static constexpr int Margin = 4;
  static constexpr int GripWidth = 5;

  bool CanSort = false;
  bool ReadOnly = false;
  int ItemHeight = 0;

  // Cells, by column and row.
  std::function<void(int Col, int Row, TQlObject* Item, WideString& Text)> OnText;
  std::function<void(int Col, int Row, TQlObject* Item, QImage& Image)> OnImage;
  std::function<void(int Col, int Row, TQlObject* Item, QPainter& Canvas)> OnCanvas;
  // Custom painting of a row, for column 0 only.
  std::function<void(int Col, int Row, TQlObject* Item, QPainter& Canvas, const QRect& Rect)> OnPaint;
  std::function<void(TQlObject* Item, TQlPopupMenu& Menu)> OnItemMenu;
  // The selected item (nullptr when none).
  std::function<void(TQlObject* Item)> OnItemEdit, OnItemDelete;
  std::function<void()> OnClick;
  // The owner's own mouse and key handling, before the view's (points in client coordinates):
  // a key handler that sets Key to 0 keeps the key from the view.
  std::function<void()> OnDblClick;
  std::function<void(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseDown, OnMouseUp;
  std::function<void(Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseMove;
  std::function<void(int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown, OnKeyUp;
  std::function<void(char16_t& Key)> OnKeyPress;

  TMyListColumn* AddColumn();
  TMyListColumn* GetColumn(int Index) const { return FColumns.at(static_cast<size_t>(Index)).get(); }
  int GetColumnCount() const { return static_cast<int>(FColumns.size()); }
  int AddItem(TQlObject* Item);
  void ClearItems();
  void ItemsChanged() { UpdateScrollBars(); }
  int GetItemCount() const { return static_cast<int>(FItems.size()); }
  TQlObject* GetItem(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
  TQlObject* GetSelected() const { return FItemIndex < 0 ? nullptr : GetItem(FItemIndex); }
  void SelectItem(TQlObject* Item);
  int GetItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Index);

  int LineHeight() { return GetFontHeight() + 4; }
  int HeaderHeight() { return LineHeight() + 2; }
  int RowHeight() { return std::max(ItemHeight, LineHeight()); }
  // Widths by weight again at the next layout.
  void ResetColumnWidths() { FTotalWeight = 0; }
  void LayoutColumns();
  // The longest prefix that fits Width pixels with "..." after it.
  static QString FitText(const QFontMetrics& Metrics, const QString& Text, int Width);

  int32_t GetVertRange() const override { return GetItemCount(); }
  int32_t GetCurrentRow() const override { return FItemIndex; }
  int32_t GetVertPageSize() const override;

  TMyListColumn* GetPressedColumn() const { return FPressedColumn; }
  TMyListColumn* GetResizingColumn() const { return FResizingColumn; }
  TQtPopupMenu* GetShownMenu() const { return FShownMenu; }
  TQlPopupMenu* GetItemMenu() const { return FItemMenu.get(); }
  void ShowItemMenu(int X, int Y);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;

 private:
  void DrawCellText(QPainter& Canvas, int X, int Y, int Width, const WideString& Text);
  TMyListColumn* ColumnAt(int X) const;
  int RowAt(int Y);

  std::vector<std::unique_ptr<TMyListColumn>> FColumns;
  std::vector<TQlObject*> FItems;  // not owned
  TMyListColumn* FPressedColumn = nullptr;
  TMyListColumn* FResizingColumn = nullptr;
  int FResizeOffset = 0;
  int FItemIndex = -1;
  int FTotalWeight = 0;
  std::unique_ptr<TQlPopupMenu> FItemMenu;
  TQtPopupMenu* FShownMenu = nullptr;
};

}  // namespace ql
