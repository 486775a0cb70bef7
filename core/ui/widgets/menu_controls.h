// The Qt side of context menus, and the controls built on them: a scroll control whose right
// click builds a menu, an owner-drawn list of items with individual heights, and the hint window.
#pragma once

#include <QKeySequence>
#include <QMenu>

#include <memory>

#include "core/popup_menu.h"
#include "core/ui/widgets/base_controls.h"

namespace ql {

// A menu shown from the entries of a TQlPopupMenu: submenus, separators, check and radio marks,
// disabled entries, short cuts beside their captions; choosing an entry runs its handler; F1 on the highlighted entry opens the help
// topic of its keyword. The model must outlive the menu.
class TQtPopupMenu : public QMenu {
 public:
  TQtPopupMenu(const TQlMenuItem& Items, QWidget* Parent);
  // The entry an action of this menu or of one of its submenus stands for.
  static TQlMenuItem* ItemOf(const QAction* Action);

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
};

// The key sequence of an entry's short cut (virtual-key code, Shift 0x2000, Ctrl 0x4000, Alt
// 0x8000); empty for a key it does not know.
QKeySequence ShortCutToKeySequence(uint16_t ShortCut);

// Pops Menu up at the client point X, Y of Control; the shown menu belongs to Control.
TQtPopupMenu* PopupAt(TQlPopupMenu& Menu, QWidget* Control, int X, int Y);

class TMyMenuControl : public TMyScrollControl {
 public:
  explicit TMyMenuControl(QWidget* Parent = nullptr);
  ~TMyMenuControl() override;

  // The control's general commands / those for the point, then the general ones.
  virtual void FillPopupMenu(TQlPopupMenu& Menu);
  virtual void FillPopupMenuAt(TQlPopupMenu& Menu, int X, int Y);

  // Builds a fresh menu for the client point and pops it up.
  void PopupMenuAt(int X, int Y);
  TQlPopupMenu* GetPopupMenu() const { return FPopupMenu.get(); }
  TQtPopupMenu* GetShownMenu() const { return FShownMenu; }

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
  // Shows Menu (owned from now on) at the client point, replacing the previous one.
  void ShowOwnedMenu(std::unique_ptr<TQlPopupMenu> Menu, int X, int Y);

 private:
  std::unique_ptr<TQlPopupMenu> FPopupMenu;
  TQtPopupMenu* FShownMenu = nullptr;  // child; goes with the model it shows
};

class TMyListControl : public TMyMenuControl {
 public:
  explicit TMyListControl(QWidget* Parent = nullptr);

  bool HideInactiveSelection = false;
  int MarginX = 2;
  int MarginY = 1;

  virtual bool IsAlwaysActive() const { return false; }
  virtual int GetItemCount() const = 0;
  virtual int GetItemHeight(int Index) const = 0;
  virtual void SelectionChanged() {}
  virtual void DrawItem(QPainter& /*Canvas*/, int /*Index*/, int /*Left*/, int /*Top*/, int /*Width*/,
                        int /*Height*/, bool /*Selected*/, bool /*Active*/) {}

  int32_t GetVertRange() const override { return GetItemCount(); }
  int32_t GetCurrentRow() const override { return FItemIndex; }
  int32_t GetPageUpSize(int32_t Row) const override;
  int32_t GetPageDownSize(int32_t Row) const override;
  int32_t GetVertPageSize() const override { return GetPageDownSize(GetTopRow()); }

  int GetItemIndex() const { return FItemIndex; }
  // Clamped to the items (-1 without any).
  void SetItemIndex(int Index);
  bool GetActiveSelection() const { return FActiveSelection; }
  void SetActiveSelection(bool Value);
  int GetFirstItemHeight() const { return GetItemCount() > 0 ? Extent(0) : 0; }
  // The item at the client y, counted from the top row; -1 below the last item.
  int ItemAtY(int Y) const;

 protected:
  int Extent(int Index) const { return GetItemHeight(Index) + 2 * MarginY; }
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

 private:
  bool FActiveSelection = true;
  int FItemIndex = -1;
};

// A borderless popup with a few lines of text on the tooltip colour.
class TMyHintWindow : public TMyCustomControl {
 public:
  explicit TMyHintWindow(QWidget* Parent = nullptr);

  int LineHeight = 0;
  std::vector<WideString> Lines;
  int Margin = 4;
  TColor TextColor = clBlack;
  uint32_t TextFormat;

 protected:
  void paintEvent(QPaintEvent* Event) override;
};

}  // namespace ql
