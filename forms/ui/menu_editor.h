// The menu editor: one menu as it looks at run time (a main menu as a bar of top-level items with
// drop-down boxes, a popup menu as one drop-down box, submenus opening to the right of their
// item). The mouse and the arrow keys move through the items; the current item's text row becomes
// the translation grid's current row, and the grid moving to an item's row makes it current.
#pragma once

#include <map>
#include <memory>

#include "core/geometry.h"
#include "document/ui/node_editor.h"
#include "forms/rad_menus.h"

namespace ql {

class TMenuEditor;

// The layout of one menu item in the editor: its rectangle in its parent's submenu, the places of
// its image, caption and shortcut text, and the box of the submenu its children make. Client
// pixels.
class TMenuBar {
 public:
  TMenuBar(TMenuEditor& Editor, TRadMenuItem& Item) : FEditor(Editor), FItem(Item) {}

  TRadMenuItem& GetItem() const { return FItem; }
  WideString GetCaption() const;
  WideString GetShortCutText() const;
  int GetIndex() const;  // among the sibling menu items
  int GetCount() const { return FItem.GetItemCount(); }
  TMenuBar* GetBar(int Index) const;
  TMenuBar* GetParentBar() const;  // nullptr for the menu's own bar
  TMenuBar* GetPrevBar() const;
  TMenuBar* GetNextBar() const;
  bool IsCurrent() const;
  // No image and a caption that is empty or "-".
  bool IsSeparator() const;
  bool IsOpen() const;
  // The children form a drop-down column (popup menu or an item's submenu), not a menu-bar row.
  bool IsVertical() const;
  bool IsHorizontal() const { return !IsVertical(); }
  int32_t GetFrame() const { return IsVertical() ? 2 : 0; }
  int32_t GetRight() const { return X + Width; }
  int32_t GetBottom() const { return Y + Height; }
  // The left and top edges are outside.
  bool ContainsPoint(int32_t PX, int32_t PY) const { return X < PX && PX <= GetRight() && Y < PY && PY <= GetBottom(); }
  void SetExpanded(bool Value);
  void Expand(bool Recursive);
  void Collapse(bool Recursive);
  void Layout();
  void Paint(QPainter& Canvas);

  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  int32_t ImageX = 0, ImageY = 0, ImageWidth = 0, ImageHeight = 0;
  int32_t TextX = 0, TextY = 0, TextWidth = 0, TextHeight = 0;
  int32_t ShortCutX = 0, ShortCutY = 0, ShortCutWidth = 0, ShortCutHeight = 0;
  int32_t SubX = 0, SubY = 0, SubWidth = 0, SubHeight = 0;
  bool Expanded = false;

 private:
  TMenuEditor& FEditor;
  TRadMenuItem& FItem;
};

class TMenuEditor : public TNodeEditor, public IMenuEditor {
 public:
  explicit TMenuEditor(QWidget* Parent = nullptr);
  ~TMenuEditor() override;

  int32_t Spacing = 10;  // around image, caption and shortcut in a drop-down box
  TRadMenu* GetMenu() const { return FMenu; }
  void SetMenu(TRadMenu* Menu);
  TMenuBar* GetCurrent() const { return FCurrent; }
  void SetCurrent(TMenuBar* Bar);
  bool GetSyncingGrid() const { return FSyncingGrid; }
  // The bar of an item of the shown menu (made when first asked); nullptr for nullptr.
  TMenuBar* BarOf(TRadMenuItem* Item);
  // The first bar containing the point, looking only into open bars; nullptr for none.
  TMenuBar* BarAt(int32_t X, int32_t Y);
  void Relayout();
  // The grid moved to one of the item's rows: the item becomes current without moving the grid.
  void ItemRowChanged(TRadMenuItem* Item) override;
  void MenuChanged() override { Relayout(); }
  // Text measures in the editor's font (format 0): width and height, of " " when empty.
  TSize MeasureText(const WideString& Text) const;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  TRadMenu* FMenu = nullptr;      // not owned
  TMenuBar* FCurrent = nullptr;  // one of FBars
  bool FSyncingGrid = false;
  std::map<const TRadMenuItem*, std::unique_ptr<TMenuBar>> FBars;
};

}  // namespace ql
