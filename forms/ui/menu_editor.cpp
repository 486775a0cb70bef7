/*
 * Lays out, paints and navigates one menu as a tree of bars, which the editor makes on demand and
 * keeps in a map keyed by item. SetMenu attaches the menu, lays it out from the menu's own bar
 * downwards, opens that bar and makes its first item current. Layout stores the rectangles that
 * Paint draws and BarAt tests, so a changed caption, image or font needs Relayout before either is
 * right. Mouse, keys and grid all go through SetCurrent, which settles what is open and moves the
 * document's row.
 */
#include "forms/ui/menu_editor.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>

#include "core/pictures.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "document/document.h"
#include "document/typed_fields.h"
#include "forms/ui/form_editor.h"
#include "forms/ui/render.h"
#include "views/environment.h"

namespace ql {

namespace {

// Gives a null image when the picture or its graphic is absent, so callers test isNull() instead
// of the pointers.
QImage PictureImage(const TQlPicture* Picture) {
  return Picture && Picture->GetGraphic() ? GraphicImage(*Picture->GetGraphic()) : QImage();
}

}  // namespace

// ---- TMenuBar --------------------------------------------------------------------------------------

WideString TMenuBar::GetCaption() const { return FItem.GetCaptionText(); }

WideString TMenuBar::GetShortCutText() const { return ShortCutToText(FItem.GetShortCut()); }

// Also 0 when the item has no menu-item parent or is not found in it, so GetPrevBar then finds no
// predecessor.
int TMenuBar::GetIndex() const {
  auto* Parent = dynamic_cast<TRadMenuItem*>(FItem.GetParent());
  if (!Parent) return 0;
  for (int I = 0; I < Parent->GetItemCount(); ++I)
    if (Parent->GetItem(I) == &FItem) return I;
  return 0;
}

TMenuBar* TMenuBar::GetBar(int Index) const { return FEditor.BarOf(FItem.GetItem(Index)); }

// Stops at the shown menu itself, which is also a menu item; walks up the tree end here whatever
// the menu's own parent is.
TMenuBar* TMenuBar::GetParentBar() const {
  if (&FItem == FEditor.GetMenu()) return nullptr;
  return FEditor.BarOf(dynamic_cast<TRadMenuItem*>(FItem.GetParent()));
}

TMenuBar* TMenuBar::GetPrevBar() const {
  const TMenuBar* Parent = GetParentBar();
  return Parent && GetIndex() > 0 ? Parent->GetBar(GetIndex() - 1) : nullptr;
}

// For the last sibling this asks for an index equal to the count, so it relies on GetItem giving
// nullptr there, which BarOf passes on.
TMenuBar* TMenuBar::GetNextBar() const {
  const TMenuBar* Parent = GetParentBar();
  return Parent ? Parent->GetBar(GetIndex() + 1) : nullptr;
}

bool TMenuBar::IsCurrent() const { return FEditor.GetCurrent() == this; }

bool TMenuBar::IsSeparator() const {
  if (FItem.GetImage()) return false;
  const WideString Caption = GetCaption();
  return Caption.empty() || Caption == u"-";
}

// The current item shows its submenu without being expanded, so collapsing it hides nothing until
// another item becomes current.
bool TMenuBar::IsOpen() const { return Expanded || (IsCurrent() && GetCount() > 0); }

bool TMenuBar::IsVertical() const {
  const TRadMenu* Menu = FEditor.GetMenu();
  return (Menu && Menu->IsPopup) || GetParentBar() != nullptr;
}

void TMenuBar::SetExpanded(bool Value) {
  if (Value == Expanded) return;
  Expanded = Value;
  FEditor.update();
}

void TMenuBar::Expand(bool Recursive) {
  SetExpanded(true);
  if (Recursive)
    for (int I = 0; I < GetCount(); ++I) GetBar(I)->Expand(true);
}

void TMenuBar::Collapse(bool Recursive) {
  SetExpanded(false);
  if (Recursive)
    for (int I = 0; I < GetCount(); ++I) GetBar(I)->Collapse(true);
}

// Places the children and, through them, the whole subtree. This bar's own X, Y and Width must be
// final first, because the submenu's origin derives from them; the menu's own bar keeps its
// initial 0, 0.
void TMenuBar::Layout() {
  const int32_t F = GetFrame(), S = FEditor.Spacing;
  const TMenuBar* Parent = GetParentBar();
  if (!Parent) {
    SubX = X, SubY = Y;
  } else if (Parent->IsHorizontal()) {
    SubX = X, SubY = GetBottom() + 1;  // the drop-down hangs below a menu-bar item
  } else {
    // The first child starts at SubY + F, so taking F off here puts it exactly at Y.
    SubX = GetRight(), SubY = Y - F;  // beside the item, its first child level with it
  }
  SubWidth = SubHeight = 0;
  int32_t A = SubX + F, B = SubY + F;
  int32_t MaxImage = 0, MaxCaption = 0, MaxShortCut = 0;
  const bool Vertical = IsVertical();
  for (int I = 0; I < GetCount(); ++I) {
    TMenuBar& Child = *GetBar(I);
    Child.X = A, Child.Y = B;
    Child.ImageY = B + 2;
    if (const QImage Image = PictureImage(Child.FItem.GetImage()); !Image.isNull()) {
      Child.ImageWidth = Image.width();
      Child.ImageHeight = Image.height();
    } else {
      Child.ImageWidth = Child.ImageHeight = 0;
    }
    const TSize Text = FEditor.MeasureText(Child.GetCaption());
    const WideString ShortCutText = Child.GetShortCutText();
    const TSize ShortCut = ShortCutText.empty() ? TSize{0, 0} : FEditor.MeasureText(ShortCutText);
    Child.TextY = Child.Y + 2;
    Child.TextWidth = Text.cx, Child.TextHeight = Text.cy;
    Child.ShortCutY = Child.Y + 2;
    Child.ShortCutWidth = ShortCut.cx, Child.ShortCutHeight = ShortCut.cy;
    if (!Vertical) {
      // Six pixels of margin on both sides: a caption 40 wide without a shortcut gives a width of
      // 52, with the text at X + 6.
      Child.Width = Child.TextWidth + Child.ShortCutWidth + 12;
      Child.Height = Child.TextHeight + 4;
      Child.TextX = Child.ShortCutX = Child.X + 6;
      SubWidth += Child.Width;
      SubHeight = std::max(SubHeight, Child.Height);
      A += Child.Width;
      // A row item's width is already final, so its submenu can be placed now; column items must
      // wait for the second pass, which sets their common width.
      Child.Layout();
    } else {
      Child.Width = 2 * S + Child.TextWidth + Child.ShortCutWidth;
      Child.Height = Child.TextHeight + 4;
      Child.ImageX = Child.TextX = Child.ShortCutX = Child.X + S;
      SubWidth = std::max(SubWidth, Child.Width);
      SubHeight += Child.Height;
      B += Child.Height;
    }
    MaxImage = std::max(MaxImage, Child.ImageWidth);
    MaxCaption = std::max(MaxCaption, Child.TextWidth);
    MaxShortCut = std::max(MaxShortCut, Child.ShortCutWidth);
  }
  if (!Vertical) return;
  // Four gaps: before the image, between image and caption, between caption and shortcut, and at
  // the end. With S = 10, image 16, caption 60 and shortcut 40, W is 156, the caption starts at 36
  // and the shortcut at 106 from the item's left edge.
  const int32_t W = MaxCaption + MaxImage + MaxShortCut + 4 * S;
  SubWidth = W + 2 * F + 1;
  SubHeight += 2 * F + 1;
  for (int I = 0; I < GetCount(); ++I) {
    TMenuBar& Child = *GetBar(I);
    Child.Width = W;
    // The widest image sets the column for all items, so captions line up even beside items
    // without an image; Paint still draws each image at its own size.
    Child.ImageWidth = MaxImage;
    Child.TextX = Child.ImageX + Child.ImageWidth + S;
    Child.TextWidth = MaxCaption;
    Child.ShortCutX = Child.TextX + Child.TextWidth + S;
    Child.ShortCutWidth = MaxShortCut;
    Child.Layout();
  }
}

// Draws the item, then its open submenu, recursing through the children. Closed submenus keep
// their rectangles but are not drawn.
void TMenuBar::Paint(QPainter& Canvas) {
  // The menu's own bar is the frame of the top level, not an item.
  if (GetParentBar()) {
    const bool Current = IsCurrent();
    if (Current)
      Canvas.fillRect(QRect(X, Y, Width, Height), ToQColor(FEditor.hasFocus() ? clHighlight : clGray));
    if (const QImage Image = PictureImage(FItem.GetImage()); !Image.isNull()) Canvas.drawImage(ImageX, ImageY, Image);
    const TMenuBar* Parent = GetParentBar();
    if (IsSeparator()) {
      // A 3-D line through the middle: grey, then white beside it.
      if (Parent->IsHorizontal()) {
        const int32_t Middle = X + Width / 2;
        Canvas.fillRect(QRect(Middle, Y + 1, 1, Height - 2), ToQColor(clGray));
        Canvas.fillRect(QRect(Middle + 1, Y + 1, 1, Height - 2), ToQColor(clWhite));
      } else {
        const int32_t Middle = Y + Height / 2;
        Canvas.fillRect(QRect(X + 1, Middle, Width - 2, 1), ToQColor(clGray));
        Canvas.fillRect(QRect(X + 1, Middle + 1, Width - 2, 1), ToQColor(clWhite));
      }
    } else {
      const TEnvironment* Environment = EditorEnvironment();
      const TColor Untranslated = Environment ? Environment->GetGraph().UntranslatedFontColor : clRed;
      auto Text = [&](int32_t L, int32_t T, int32_t W, int32_t H, const WideString& S, bool NeedsTranslation) {
        if (S.empty()) return;
        // A current or untranslated text is drawn as enabled even when the item is disabled, so
        // its colour stays visible.
        const bool Enabled = Current || NeedsTranslation || FItem.GetEnabled();
        SetCanvasFontColor(Canvas, Current ? clHighlightText : NeedsTranslation ? Untranslated : clBlack);
        WideDrawTextEnabled(Canvas, L, T, W, H, S, Enabled, 0);
      };
      Text(TextX, TextY, TextWidth, TextHeight, GetCaption(), FItem.NeedsTranslation());
      Text(ShortCutX, ShortCutY, ShortCutWidth, ShortCutHeight, GetShortCutText(), FItem.ShortCutNeedsTranslation());
      if (Parent->IsVertical() && GetCount() > 0) {
        // Centres a triangle 6 high: in an item 20 high it starts at Y + 7 and its tip is at Y +
        // 10. It lies in the gap after the shortcut column, 5 to 8 pixels from the right edge.
        const int32_t T = Y + (Height - 6) / 2;
        const QPoint Arrow[] = {{GetRight() - 8, T}, {GetRight() - 5, T + 3}, {GetRight() - 8, T + 6}};
        const QColor Ink = ToQColor(Current ? clHighlightText : clBlack);
        Canvas.setPen(Ink);
        Canvas.setBrush(Ink);
        Canvas.drawPolygon(Arrow, 3);
      }
    }
  }
  if (GetCount() == 0 || !IsOpen()) return;
  if (IsHorizontal()) {
    Canvas.fillRect(QRect(SubX, SubY, SubWidth, SubHeight), ToQColor(clBtnFace));
  } else {
    DrawButtonFrame(Canvas, SubX, SubY, SubWidth, SubHeight, DFCS_BUTTONPUSH);
  }
  for (int I = 0; I < GetCount(); ++I) GetBar(I)->Paint(Canvas);
}

// ---- TMenuEditor -----------------------------------------------------------------------------------

TMenuEditor::TMenuEditor(QWidget* Parent) : TNodeEditor(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
}

TMenuEditor::~TMenuEditor() {
  // Another editor may have taken the menu over since, and its registration must stay.
  if (FMenu && FMenu->Editor == this) FMenu->Editor = nullptr;
}

TSize TMenuEditor::MeasureText(const WideString& Text) const {
  const QFontMetrics Metrics(font());
  // The huge width keeps long captions from being limited, and a quarter of INT_MAX leaves room
  // for coordinate arithmetic. An empty text is measured as a space so that separators without a
  // caption still get a line's height.
  const QRect Box = Metrics.boundingRect(QRect(0, 0, INT_MAX / 4, 0), DrawTextQtFlags(0),
                                         ToQString(Text.empty() ? WideString(u" ") : Text));
  return {Box.right() + 1, Box.height()};
}

// The map holds pointers, so a bar's address stays valid while others are added; SetMenu's
// clearing of the map ends it.
TMenuBar* TMenuEditor::BarOf(TRadMenuItem* Item) {
  if (!Item) return nullptr;
  auto& Bar = FBars[Item];
  if (!Bar) Bar = std::make_unique<TMenuBar>(*this, *Item);
  return Bar.get();
}

void TMenuEditor::SetMenu(TRadMenu* Menu) {
  if (FMenu && FMenu->Editor == this) FMenu->Editor = nullptr;
  // FCurrent points into FBars, so it is dropped before the bars are destroyed. FMenu must be set
  // before the new layout, since GetParentBar recognises the top by comparing with it.
  FCurrent = nullptr;
  FBars.clear();
  FMenu = Menu;
  if (Menu) {
    Menu->Editor = this;
    TMenuBar* Bar = BarOf(Menu);
    Bar->Layout();
    Bar->Expand(false);
    if (Menu->GetItemCount() > 0) SetCurrent(Bar->GetBar(0));
  }
  update();
}

void TMenuEditor::Relayout() {
  if (FMenu) BarOf(FMenu)->Layout();
  update();
}

void TMenuEditor::showEvent(QShowEvent* Event) {
  TNodeEditor::showEvent(Event);
  // Text sizes depend on the widget's font, which may have changed since the last layout.
  Relayout();
}

void TMenuEditor::SetCurrent(TMenuBar* Bar) {
  if (Bar == FCurrent) return;
  if (FMenu && FCurrent && FCurrent->GetParentBar() && Bar) {
    const bool ChildOfCurrent = Bar->GetParentBar() == FCurrent;
    const bool Sibling = Bar->GetParentBar() == FCurrent->GetParentBar();
    // Moving to a child or sibling leaves the open submenus alone. Any other move, such as from an
    // item in one drop-down to another top-level item, closes everything but the top level; the
    // loop below reopens the new item's ancestors.
    if (!ChildOfCurrent && !Sibling) {
      BarOf(FMenu)->Collapse(true);
      BarOf(FMenu)->Expand(false);
    }
  }
  FCurrent = Bar;
  if (Bar) {
    for (TMenuBar* Up = Bar->GetParentBar(); Up; Up = Up->GetParentBar()) Up->Expand(false);
    // When the grid started the move it is already on the row, and sending it there again would
    // feed the change back.
    if (!FSyncingGrid)
      if (TTextLink* Link = Bar->GetItem().GetTextLink(); Link && Link->GetRow())
        if (TDocument* Document = Bar->GetItem().GetDocument()) Document->GotoRow(Link->GetRow(), false, 7, true);
  }
  update();
}

void TMenuEditor::ItemRowChanged(TRadMenuItem* Item) {
  // The menu's own rows and items of other menus are ignored; BarOf itself does not check which
  // menu an item belongs to.
  if (!FMenu || !Item || Item == FMenu || Item->GetMenu() != FMenu) return;
  FSyncingGrid = true;
  SetCurrent(BarOf(Item));
  FSyncingGrid = false;
}

TMenuBar* TMenuEditor::BarAt(int32_t X, int32_t Y) {
  if (!FMenu) return nullptr;
  // Depth first from the menu's bar, into open bars only.
  std::vector<TMenuBar*> Stack{BarOf(FMenu)};
  while (!Stack.empty()) {
    TMenuBar* Bar = Stack.back();
    Stack.pop_back();
    if (Bar->GetParentBar() && Bar->ContainsPoint(X, Y)) return Bar;
    if (!Bar->IsOpen()) continue;
    // Pushed in reverse so that the first child is popped first: children 0, 1, 2 go in as 2, 1,
    // 0. An item's open submenu is therefore searched before its next sibling.
    for (int I = Bar->GetCount() - 1; I >= 0; --I) Stack.push_back(Bar->GetBar(I));
  }
  return nullptr;
}

void TMenuEditor::paintEvent(QPaintEvent*) {
  QPainter Canvas(this);
  Canvas.fillRect(rect(), ToQColor(clBtnFace));
  Canvas.setFont(font());
  if (FMenu) BarOf(FMenu)->Paint(Canvas);
}

void TMenuEditor::mousePressEvent(QMouseEvent* Event) {
  TNodeEditor::mousePressEvent(Event);
  setFocus();
  if (Event->button() != Qt::LeftButton) return;
  const QPoint P = Event->position().toPoint();
  // A click outside the items keeps the current one.
  if (TMenuBar* Bar = BarAt(P.x(), P.y())) SetCurrent(Bar);
}

void TMenuEditor::keyPressEvent(QKeyEvent* Event) {
  TNodeEditor::keyPressEvent(Event);
  TMenuBar* Current = FCurrent;
  if (!Current) return;
  TMenuBar* P = Current->GetParentBar();
  if (!P) return;
  auto IntoChildren = [&] {
    if (Current->GetCount() == 0) return;
    Current->Expand(false);
    SetCurrent(Current->GetBar(0));
  };
  switch (Event->key()) {
    case Qt::Key_Left:
      if (P->IsHorizontal()) {
        if (TMenuBar* Prev = Current->GetPrevBar()) SetCurrent(Prev);
      } else if (P->GetParentBar() && P->GetParentBar()->IsVertical()) {
        SetCurrent(P);
        P->Collapse(false);
      }
      break;
    case Qt::Key_Right:
      if (P->IsHorizontal()) {
        if (TMenuBar* Next = Current->GetNextBar()) SetCurrent(Next);
      } else {
        IntoChildren();
      }
      break;
    case Qt::Key_Up:
      if (P->IsVertical()) {
        // Up from the first entry of a drop-down returns to its menu-bar item; at the top of other
        // columns there is no previous bar and the current item stays.
        if (P->GetParentBar() && P->GetParentBar()->IsHorizontal() && Current->GetIndex() == 0)
          SetCurrent(P);
        else if (TMenuBar* Prev = Current->GetPrevBar())
          SetCurrent(Prev);
      }
      break;
    case Qt::Key_Down:
      if (P->IsHorizontal()) {
        IntoChildren();
      } else if (TMenuBar* Next = Current->GetNextBar()) {
        SetCurrent(Next);
      }
      break;
    default:
      return;
  }
  // Arrow keys are accepted even when there was nowhere to move; other keys return earlier,
  // leaving the event as the base class left it.
  Event->accept();
}

}  // namespace ql
