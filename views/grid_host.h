// What the columns and rows of the translation grid ask of the grid that shows them. The painting
// grid of the user interface implements it; the engine side of the columns only calls it.
#pragma once

#include <functional>

#include "core/ql_string.h"

namespace ql {

class TGridCol;
class TLanguage;
class TNode;
class TRow;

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

  // The user's column commands: hiding with an undo event, selecting every cell of the column.
  virtual void HideColumn(TGridCol& Col) = 0;
  virtual void SelectColumnCells(TGridCol& Col) = 0;
  // With the grid flag "autokeyboard" set and the grid focused: the keyboard layout of the
  // language's id (nullptr: the default layout).
  virtual void ActivateKeyboardLanguage(const TLanguage* Language) = 0;
  // The import of a file of translations into the current language, asked for by the user.
  virtual void ImportTranslations() = 0;

  // The row commands, on the rows of the selection from its top to its bottom: Action runs on
  // each inside one reload lock and document update, as one undo step named Caption. Clears:
  // Action empties the rows' translations (their values are kept for the undo, not copied).
  virtual void ChangeSelectedRows(const WideString& Caption, bool Clears,
                                  const std::function<void(TRow& Row)>& Action) = 0;
  virtual int GetSelectedRowCount() const = 0;
  // The selection becomes the row from the first to the last visible column.
  virtual void SelectWholeRow(int RowIndex) = 0;
  // Every selected row's context (Natives: the native value of string rows) is excluded.
  virtual void ExcludeSelectedRows(bool Natives) = 0;
};

}  // namespace ql
