// What the columns and rows of the translation grid ask of the grid that shows them. The painting
// grid of the user interface implements it; the engine side of the columns only calls it.
#pragma once

namespace ql {

class TGridCol;
class TNode;

enum TColumnSort : unsigned char;

class TGridHost {
 public:
  virtual ~TGridHost() = default;
  // The node whose rows are shown; nullptr without one.
  virtual TNode* GetNode() const = 0;
  // Rebuilds the visible column list.
  virtual void UpdateColumns() = 0;
  // Every visible column back to width 100.
  virtual void ResetColumnWidths() = 0;
  // After a column was shown or hidden (the column has updated itself already).
  virtual void ColumnVisibilityChanged(TGridCol& Col, bool Shown) = 0;
  // Clears every visible column's order, stores Value in Col (TGridCol::StoreSort), sorts or
  // reloads the rows and keeps the current row.
  virtual void ApplyColumnSort(TGridCol& Col, TColumnSort Value) = 0;
  // A column is being destroyed (its language left the project): the grid forgets it.
  virtual void ColumnRemoved(TGridCol& Col) = 0;
  // Repaints the column's header and cells.
  virtual void InvalidateColumn(TGridCol& Col) = 0;
};

}  // namespace ql
