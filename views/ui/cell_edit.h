// The translation grid's cell editors: the borderless Unicode editor laid over the cell, the
// button at the cell's right edge and the drop-down list of a field's values.
#pragma once

#include <QListWidget>
#include <QToolButton>

#include <memory>

#include "core/ui/widgets/wide_edit.h"
#include "document/fields.h"

namespace ql {

class TGrid;

// What the editor lets through: real numbers, integers or anything.
enum class TCellFilter { cfReal, cfInteger, cfAny };

class TCellEdit : public TWideEdit {
 public:
  explicit TCellEdit(TGrid& Grid);
  TCellFilter Filter = TCellFilter::cfAny;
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

// A button that draws a drop-down arrow (kind 1) or an ellipsis (kind 2).
class TFieldButton : public QToolButton {
 public:
  explicit TFieldButton(QWidget* Parent);
  int Kind = 1;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

class TCellButton : public TFieldButton {
 public:
  explicit TCellButton(TGrid& Grid);

 private:
  TGrid& FGrid;
};

// The values of a field, one per line; the chosen one is taken with Enter or a click.
class TCellList : public QListWidget {
 public:
  explicit TCellList(TGrid& Grid);
  TFieldList& Fields() { return *FFields; }
  // Fills the lines from the fields and selects the first one equal to Field (else line 0).
  void Fill(const TField* Field);
  TField* GetSelectedField() const;
  // Up, Down, pages, Home, End move; Enter takes the value, Esc closes without it.
  void ListKey(QKeyEvent* Event);

 protected:
  void keyPressEvent(QKeyEvent* Event) override { ListKey(Event); }
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  TGrid& FGrid;
  std::unique_ptr<TFieldList> FFields;
};

}  // namespace ql
