/*
 * Turns a tree of menu entries into live Qt menus, and builds on them a scroll control with a
 * right-click menu, a list of rows of varying height and a small text window. Actions hold raw
 * pointers to their entries, so a right click fills a new model first and then swaps model and
 * shown menu together. In the list, keys and mouse both go through SetItemIndex, while paging, hit
 * testing and painting add up row heights one by one.
 */
#include "core/ui/widgets/menu_controls.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/virtual_keys.h"
#include "core/ui/widgets/html_help.h"

namespace ql {

// ---- TQtPopupMenu -------------------------------------------------------------------------------

namespace {

constexpr const char* ItemProperty = "qlMenuItem";

}  // namespace

// The low byte picks the key and the top bits the modifiers: 0x4043 gives key 0x43 with Ctrl, so
// Ctrl+C. An unknown key returns before the modifiers are read, so they never stand alone.
QKeySequence ShortCutToKeySequence(uint16_t ShortCut) {
  const int Key = QtKeyOfVirtualKey(ShortCut & 0xFF);
  if (Key == 0) return {};
  int Modifiers = 0;
  if (ShortCut & 0x2000) Modifiers |= Qt::ShiftModifier;
  if (ShortCut & 0x4000) Modifiers |= Qt::ControlModifier;
  if (ShortCut & 0x8000) Modifiers |= Qt::AltModifier;
  return QKeySequence(Key | Modifiers);
}

namespace {

// Submenus recurse through the TQtPopupMenu constructor, which calls back here. Captions, marks
// and enabled states are copied once, so later changes to the model do not reach a menu already
// built.
void AddEntries(QMenu& Menu, const TQlMenuItem& Items) {
  QActionGroup* Radios = nullptr;  // a run of radio entries is one group
  for (int I = 0; I < Items.Count(); ++I) {
    TQlMenuItem* Item = Items.GetItem(I);
    if (Item->IsSeparator()) {
      Menu.addSeparator();
      Radios = nullptr;
      continue;
    }
    QAction* Action;
    if (Item->HasSubMenu()) {
      auto* Sub = new TQtPopupMenu(*Item, &Menu);
      Sub->setTitle(ToMenuText(Item->Caption));
      // addMenu answers the submenu's own menuAction, so the help keyword set below is what the
      // submenu's keyPressEvent falls back on.
      Action = Menu.addMenu(Sub);
    } else {
      Action = Menu.addAction(ToMenuText(Item->Caption));
      QObject::connect(Action, &QAction::triggered, Action, [Item] { Item->Click(); });
    }
    Action->setProperty(ItemProperty, QVariant::fromValue(static_cast<void*>(Item)));
    Action->setProperty(HelpKeywordProperty, QByteArray::fromStdString(Item->GetHelpKeyword()));
    Action->setEnabled(Item->Enabled);
    if (Item->ShortCut != 0) {
      Action->setShortcut(ShortCutToKeySequence(Item->ShortCut));
      Action->setShortcutVisibleInContextMenu(true);
    }
    if (Item->Checked || Item->RadioItem) {
      Action->setCheckable(true);
      Action->setChecked(Item->Checked);
    }
    if (Item->RadioItem) {
      if (!Radios) Radios = new QActionGroup(&Menu);
      Radios->addAction(Action);
    } else {
      // A plain entry ends the run: radio A, radio B, plain C, radio D give one group of A and B
      // and another of D.
      Radios = nullptr;
    }
  }
}

}  // namespace

TQtPopupMenu::TQtPopupMenu(const TQlMenuItem& Items, QWidget* Parent) : QMenu(Parent) { AddEntries(*this, Items); }

TQlMenuItem* TQtPopupMenu::ItemOf(const QAction* Action) {
  return Action ? static_cast<TQlMenuItem*>(Action->property(ItemProperty).value<void*>()) : nullptr;
}

void TQtPopupMenu::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_F1) {
    const TQlMenuItem* Item = ItemOf(activeAction());
    if (Item && HelpIndex()) {
      // A choice of a submenu without a keyword of its own: the submenu's page explains it.
      AnsiString Keyword = Item->GetHelpKeyword();
      // The property comes from the parent menu's AddEntries; a menu made by PopupAt has none, and
      // its keyword stays empty.
      if (Keyword.empty()) Keyword = menuAction()->property(HelpKeywordProperty).toString().toStdString();
      HelpIndex()->ShowKeyword(Keyword);
      Event->accept();
      return;
    }
  }
  QMenu::keyPressEvent(Event);
}

TQtPopupMenu* PopupAt(TQlPopupMenu& Menu, QWidget* Control, int X, int Y) {
  auto* Shown = new TQtPopupMenu(Menu.Items(), Control);
  // popup returns while the menu is still open, so Menu has to live on after this call.
  Shown->popup(Control->mapToGlobal(QPoint(X, Y)));
  return Shown;
}

// ---- TMyMenuControl -----------------------------------------------------------------------------

TMyMenuControl::TMyMenuControl(QWidget* Parent) : TMyScrollControl(Parent) {}

// Members are destroyed before the QWidget base deletes its children, so without this the shown
// menu would outlive FPopupMenu and point at freed entries.
TMyMenuControl::~TMyMenuControl() { delete FShownMenu; }

void TMyMenuControl::FillPopupMenu(TQlPopupMenu&) {}

void TMyMenuControl::FillPopupMenuAt(TQlPopupMenu& Menu, int, int) { FillPopupMenu(Menu); }

void TMyMenuControl::ShowOwnedMenu(std::unique_ptr<TQlPopupMenu> Menu, int X, int Y) {
  // The shown menu refers to the entries of the model: both go together.
  delete FShownMenu;
  FShownMenu = nullptr;
  FPopupMenu = std::move(Menu);
  FShownMenu = PopupAt(*FPopupMenu, this, X, Y);
}

void TMyMenuControl::PopupMenuAt(int X, int Y) {
  auto Menu = std::make_unique<TQlPopupMenu>();
  FillPopupMenuAt(*Menu, X, Y);
  ShowOwnedMenu(std::move(Menu), X, Y);
}

void TMyMenuControl::mouseReleaseEvent(QMouseEvent* Event) {
  TMyScrollControl::mouseReleaseEvent(Event);
  if (Event->button() == Qt::RightButton) PopupMenuAt(Event->position().toPoint().x(), Event->position().toPoint().y());
}

// ---- TMyListControl -----------------------------------------------------------------------------

TMyListControl::TMyListControl(QWidget* Parent) : TMyMenuControl(Parent) {
  SetColor(clWhite);
  SetScrollBars(TScrollBarStyle::ssVertical);
}

// Counts the whole rows that fit the client height going up from Row, itself included. With height
// 100 and extents of 30 the sum runs 30, 60, 90, 120, so the answer is 3; a row taller than the
// client still counts as 1.
int32_t TMyListControl::GetPageUpSize(int32_t Row) const {
  const int Count = GetItemCount();
  if (Count == 0) return 0;
  const int Height = ClientHeight();
  int Rows = 0, Used = 0;
  for (int I = std::min(Row, Count - 1); I >= 0; --I) {
    Used += Extent(I);
    if (Used > Height) break;
    ++Rows;
  }
  return std::max(Rows, 1);
}

int32_t TMyListControl::GetPageDownSize(int32_t Row) const {
  const int Count = GetItemCount();
  if (Count == 0) return 0;
  const int Height = ClientHeight();
  int Rows = 0, Used = 0;
  for (int I = std::max(Row, 0); I < Count; ++I) {
    Used += Extent(I);
    if (Used > Height) break;
    ++Rows;
  }
  return std::max(Rows, 1);
}

// With 5 items, 7 becomes 4 and -3 becomes 0, so a negative index cannot clear the selection while
// there are items. SelectionChanged runs after the index is stored, and not at all when it stays
// the same.
void TMyListControl::SetItemIndex(int Index) {
  Index = std::min(Index, GetItemCount() - 1);
  if (Index < 0) Index = GetItemCount() > 0 ? 0 : -1;
  if (Index == FItemIndex) return;
  FItemIndex = Index;
  SelectionChanged();
  ScrollToCurrentRow();
  update();
}

void TMyListControl::SetActiveSelection(bool Value) {
  if (Value == FActiveSelection) return;
  FActiveSelection = Value;
  update();
}

// With extents 20 and 30 from the top row, Y 19 hits the first row and Y 20 the second, as a
// bottom edge belongs to the next row.
int TMyListControl::ItemAtY(int Y) const {
  int Bottom = 0;
  for (int I = GetTopRow(); I < GetItemCount(); ++I) {
    Bottom += Extent(I);
    if (Bottom > Y) return I;
  }
  return -1;
}

void TMyListControl::paintEvent(QPaintEvent*) {
  QPainter Canvas(this);
  const QRect Client = ClientRect();
  Canvas.fillRect(Client, ToQColor(GetColor()));
  Canvas.save();
  Canvas.setClipRect(Client);
  // Rows are now placed from 0, the same origin mousePressEvent gives ItemAtY.
  Canvas.translate(Client.topLeft());
  const bool Focused = GetHasFocus() || IsAlwaysActive();
  const int Width = Client.width();
  int Top = 0;
  for (int I = GetTopRow(); I < GetItemCount(); ++I) {
    const int H = Extent(I);
    // DrawItem may leave its own brush, font or colour behind, so each row starts afresh.
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setFont(font());
    SetCanvasFontColor(Canvas, clWindowText);
    const bool Selected = I == FItemIndex;
    if (Selected) DrawSelectionRect(Canvas, 0, Top, Width, H, Focused || FActiveSelection, HideInactiveSelection);
    DrawItem(Canvas, I, MarginX, Top + MarginY, Width - 2 * MarginX, H - 2 * MarginY, Selected, Focused);
    if (Selected && Focused) DrawFocusRectangle(Canvas, 0, Top, Width, H);
    if (Top > Client.height()) break;
    Top += H;
  }
  Canvas.restore();
  PaintBorder(Canvas);
}

void TMyListControl::keyPressEvent(QKeyEvent* Event) {
  TMyMenuControl::keyPressEvent(Event);
  switch (Event->key()) {
    case Qt::Key_PageUp: SetItemIndex(PageUpRow(FItemIndex)); break;
    case Qt::Key_PageDown: SetItemIndex(PageDownRow(FItemIndex)); break;
    case Qt::Key_Home: SetItemIndex(0); break;
    case Qt::Key_End: SetItemIndex(GetItemCount() - 1); break;
    // Up on the first row asks for -1, which SetItemIndex turns back into 0.
    case Qt::Key_Up: SetItemIndex(FItemIndex - 1); break;
    case Qt::Key_Down: SetItemIndex(FItemIndex + 1); break;
    default: return;
  }
  Event->accept();
}

void TMyListControl::mousePressEvent(QMouseEvent* Event) {
  TMyMenuControl::mousePressEvent(Event);
  const int Index = ItemAtY(Event->position().toPoint().y() - ClientRect().top());
  if (Index >= 0) SetItemIndex(Index);
}

// ---- TMyHintWindow ------------------------------------------------------------------------------

TMyHintWindow::TMyHintWindow(QWidget* Parent)
    : TMyCustomControl(Parent), TextFormat(DT_NOPREFIX) {
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  SetColor(clInfoBk);
}

void TMyHintWindow::paintEvent(QPaintEvent*) {
  QPainter Canvas(this);
  Canvas.fillRect(rect(), ToQColor(GetColor()));
  Canvas.setBrush(Qt::NoBrush);
  Canvas.setFont(font());
  // Silver on the left and top, black on the right and bottom.
  const int W = width(), H = height();
  DrawFrameEdges(Canvas, 0, 0, W, H, clSilver, clBlack);
  SetCanvasFontColor(Canvas, TextColor);
  // With Margin 4 and LineHeight 16 the third line starts at 4 + 2 * 16 = 36. LineHeight is 0 at
  // first, so the lines overlap until it is set.
  for (size_t I = 0; I < Lines.size(); ++I)
    WideDrawText(Canvas, Margin, Margin + static_cast<int>(I) * LineHeight, W - Margin, H - Margin, Lines[I],
                 TextFormat);
}

}  // namespace ql
