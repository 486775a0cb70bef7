// The translation grid's cell editors: the borderless Unicode editor laid over the cell, the
// button at the cell's right edge and the drop-down list of a field's values.
#pragma once

#include "core/ui/widgets/wide_edit.h"
#include "document/fields.h"
#include "views/ui/field_controls.h"

namespace ql {

class TGrid;

// What the editor lets through: real numbers, integers or anything.
enum class TCellFilter { cfReal, cfInteger, cfAny };

class TCellEdit : public TWideEdit {
 public:
  explicit TCellEdit(TGrid& Grid);
  TCellFilter Filter = TCellFilter::cfAny;
  // The input language of the cell's language: its locale, its character set (the default one
  // when it has none), its code page and its reading order. nullptr: no language.
  void SetCellLanguage(const TLanguage* Language);
  // Whether the filter lets C through (Backspace always passes).
  bool Accepts(char16_t C) const;
  void Change() override;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  // The key ends the edit and moves the grid's current cell.
  bool EndsEdit(const QKeyEvent& Event) const;
  TGrid& FGrid;
};

class TCellButton : public TFieldButton {
 public:
  explicit TCellButton(TGrid& Grid);

 private:
  TGrid& FGrid;
};

// The drop-down list of a cell's values: a chosen value goes to the grid's current cell. Any
// press elsewhere than on the grid, the list or the cell button, and the grid's window moving or
// losing the activation, close it without a value.
class TCellList : public TFieldDropList {
 public:
  explicit TCellList(TGrid& Grid);
  void ItemChosen(bool Accept) override;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TGrid& FGrid;
};

}  // namespace ql
