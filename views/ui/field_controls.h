// Controls that show typed values (fields): a button with a drop-down arrow or an ellipsis, a
// list whose items each field measures and paints itself (colour swatches, font names in their
// face, texts in their language's direction), and that list as a pop-up window that never takes
// the focus from the control it drops down from.
#pragma once

#include <QToolButton>

#include <memory>
#include <vector>

#include "core/ui/widgets/menu_controls.h"
#include "document/document_types.h"

namespace ql {

class TFieldList;
class TLanguage;

// A button that draws a drop-down arrow (kind 1) or an ellipsis (kind 2).
class TFieldButton : public QToolButton {
 public:
  explicit TFieldButton(QWidget* Parent);
  int Kind = 1;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

class TFieldListBox : public TMyListControl {
 public:
  explicit TFieldListBox(QWidget* Parent = nullptr);
  ~TFieldListBox() override;

  // The values shown; FieldsChanged after filling them sets the scroll range.
  TFieldList& Fields() const { return *FFields; }
  void FieldsChanged();
  void Clear();
  // The language the values are measured and painted in (code page, direction); not owned.
  const TLanguage* GetLanguage() const { return FLanguage; }
  void SetLanguage(const TLanguage* Language);
  // Height for N items as tall as the first one, with the border.
  void SetVisibleItems(int N);
  TField* GetSelectedField() const;
  // The first item equal to Field, else item 0.
  void SelectField(const TField* Field);

  int GetItemCount() const override;
  int GetItemHeight(int Index) const override;
  void DrawItem(QPainter& Canvas, int Index, int Left, int Top, int Width, int Height, bool Selected,
                bool Active) override;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  // The canvas font of the item: a font name is shown in its own face.
  QFont ItemFont(const TField& Field) const;
  std::unique_ptr<TFieldList> FFields;
  const TLanguage* FLanguage = nullptr;
  mutable std::vector<int> FHeights;  // measured item heights, -1 not yet
};

// The list as a pop-up: a thin-bordered tool window that is never activated, so the control
// under it keeps the focus and hands it the keys (ListKey); its selection looks active.
class TFieldDropList : public TFieldListBox {
 public:
  explicit TFieldDropList(QWidget* Parent);
  bool IsAlwaysActive() const override { return true; }
  // Enter takes the selected value, Esc closes without one.
  virtual void ItemChosen(bool /*Accept*/) {}
  // A key the list's owner received: the list's keys, Enter and Esc.
  void ListKey(QKeyEvent* Event);

 protected:
  void keyPressEvent(QKeyEvent* Event) override { ListKey(Event); }
  // A press selects the item under it without taking the focus.
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
};

}  // namespace ql
