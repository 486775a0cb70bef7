/*
 * Connects the translation grid with the three controls it lays over a cell: the text editor, the
 * button and the drop-down list. Keys that leave the cell, clicks and a lost focus become calls on
 * the grid, which ends the edit or opens and closes the list. EndEdit and a choice from the list
 * go through the grid's RunCommand, while Escape and a press elsewhere call the grid directly.
 * Each control holds the grid by reference and is created as its child, so the grid must outlive
 * it.
 */
#include "views/ui/cell_edit.h"

#include <QApplication>
#include <QKeyEvent>

#include "document/languages.h"
#include "platform/system_settings.h"
#include "views/ui/grid.h"

namespace ql {

TCellEdit::TCellEdit(TGrid& Grid) : TWideEdit(&Grid), FGrid(Grid) {
  hide();
  SetBorderStyle(TBorderStyle::bsNone);
  // Right-aligned for a language written right to left.
  Area().SetAutoAlignment(true);
  SetAutoKeyboard(true);
  SetAutoIme(true);
  SetColor(clInfoBk);
  // While this is on, keyPressEvent passes Enter to the base editor; switched off, Enter without
  // Ctrl ends the edit and moves down.
  SetWantReturns(true);
  SetWantTabs(false);
  setFocusPolicy(Qt::ClickFocus);
  OnLimit = [this](size_t Given, size_t Kept) { FGrid.EditorLimited(Given, Kept); };
}

// SetPrimaryLanguage comes first so that the cell's own character set, code page and direction
// have the last word. Without a language the primary language is 0 and the character set 1.
void TCellEdit::SetCellLanguage(const TLanguage* Cell) {
  TWideLanguage& Input = Language();
  Input.SetPrimaryLanguage(Cell ? Cell->GetPrimaryLanguage() : 0);
  Input.Charset = Cell && Cell->GetCharset() != 0 ? static_cast<uint8_t>(Cell->GetCharset()) : 1;
  if (Cell && Cell->GetCodePage() > 0) Input.CodePage = static_cast<uint32_t>(Cell->GetCodePage());
  // The cell is painted in its project language's direction: the editor follows that, even where
  // the locale tables of the primary language alone would say otherwise.
  const uint8_t RightToLeft = Cell && Cell->IsRightToLeft() ? 1 : 0;
  if (Input.RightToLeft != RightToLeft) {
    Input.RightToLeft = RightToLeft;
    if (Input.OnChange) Input.OnChange(Input);
  }
}

// Judges one character without its place in the text. With a comma as decimal separator, cfReal
// lets 1,5 be typed while cfInteger stops the comma.
bool TCellEdit::Accepts(char16_t C) const {
  if (C == u'\b' || Filter == TCellFilter::cfAny) return true;
  if (C == u'+' || C == u'-' || (C >= u'0' && C <= u'9')) return true;
  return Filter == TCellFilter::cfReal && C == SystemSettings().DecimalSeparator;
}

void TCellEdit::Change() {
  TWideEdit::Change();
  // Text set while the editor is hidden is not reported to the grid as an edit.
  if (isVisible()) FGrid.EditorChanged(GetText());
}

// A plain arrow ends the edit only at the edge of the text and without a selection: with 5
// characters, Right leaves at position 5, not at 4. Ctrl+Up and Ctrl+Down leave from any line.
bool TCellEdit::EndsEdit(const QKeyEvent& Event) const {
  const bool Ctrl = Event.modifiers() & Qt::ControlModifier;
  const bool NoSelection = !HasSelection();
  const int32_t Lines = Area().LineCount();
  switch (Event.key()) {
    case Qt::Key_Left: return GetCaretPos() == 0 && NoSelection;
    case Qt::Key_Right: return GetCaretPos() >= static_cast<int32_t>(GetText().size()) && NoSelection;
    case Qt::Key_Up: return Ctrl || (GetCaretLine() <= 0 && NoSelection);
    case Qt::Key_Down: return Ctrl || (GetCaretLine() >= Lines - 1 && NoSelection);
    default: return false;
  }
}

void TCellEdit::keyPressEvent(QKeyEvent* Event) {
  const bool Ctrl = Event->modifiers() & Qt::ControlModifier;
  switch (Event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (GetWantTabs() || Ctrl) break;
      // The edit ends before the key is handed on, as that key may move the current cell. The
      // lambda holds Event by reference, so it has to run before this handler returns.
      FGrid.RunCommand([&] {
        FGrid.EndEdit(true);
        FGrid.GridKey(Event->key(), Event->modifiers());
      });
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (GetWantReturns() || Ctrl) break;
      FGrid.RunCommand([&] {
        FGrid.EndEdit(true);
        FGrid.GridKey(Qt::Key_Down, Qt::NoModifier);
      });
      return;
    case Qt::Key_Escape: FGrid.CancelEdit(true); return;
    default:
      if (EndsEdit(*Event)) {
        FGrid.RunCommand([&] {
          FGrid.EndEdit(true);
          // Ctrl has done its part by ending the edit; the grid gets the arrow without it.
          FGrid.GridKey(Event->key(), Event->modifiers() & ~Qt::ControlModifier);
        });
        return;
      }
  }
  const QString Text = Event->text();
  // Only a single printable character typed without Ctrl is tested, so keys whose text is empty or
  // a control code go on to the editor.
  if (!Ctrl && Text.size() == 1 && Text[0].unicode() >= 32 && !Accepts(Text[0].unicode())) {
    if (OnBeep) OnBeep();
    else QApplication::beep();
    return;
  }
  TWideEdit::keyPressEvent(Event);
}

void TCellEdit::focusOutEvent(QFocusEvent* Event) {
  TWideEdit::focusOutEvent(Event);
  // A pop-up of our own (the context menu) takes the focus for a moment only.
  if (Event->reason() == Qt::PopupFocusReason) return;
  // The focus a click gave another control stays there; the grid takes it back from inside itself
  // or when it went to no control of ours (another window).
  const QWidget* Next = QApplication::focusWidget();
  const bool Refocus = !Next || Next == &FGrid || FGrid.isAncestorOf(Next);
  FGrid.RunCommand([this, Refocus] { FGrid.EditorFocusLost(Refocus); });
}

TCellButton::TCellButton(TGrid& Grid) : TFieldButton(&Grid), FGrid(Grid) {
  hide();
  connect(this, &QToolButton::clicked, this, [this] {
    FGrid.RunCommand([this] {
      if (Kind != 1) FGrid.EditCellDialog();
      else if (FGrid.IsDropListOpen()) FGrid.CloseDropList(false);
      else FGrid.OpenDropList();
    });
    FGrid.setFocus();
  });
}

TCellList::TCellList(TGrid& Grid) : TFieldDropList(&Grid), FGrid(Grid) {}

void TCellList::ItemChosen(bool Accept) {
  FGrid.RunCommand([this, Accept] { FGrid.CloseDropList(Accept); });
}

void TCellList::showEvent(QShowEvent* Event) {
  TFieldDropList::showEvent(Event);
  // The filter sees the events of the whole application, so it is installed only while the list is
  // shown and hideEvent removes it.
  qApp->installEventFilter(this);
}

void TCellList::hideEvent(QHideEvent* Event) {
  qApp->removeEventFilter(this);
  TFieldDropList::hideEvent(Event);
}

bool TCellList::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress: {
      // The grid and the button decide themselves what a press on them does to the list.
      auto* Widget = qobject_cast<QWidget*>(Watched);
      // The button is left out because its click toggles the list: closed here on the press, the
      // list would be opened again by the click.
      if (!Widget || Widget == &FGrid || Widget == &FGrid.GetCellButton() || Widget == this || isAncestorOf(Widget))
        break;
      FGrid.CloseDropList(false);
      break;
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowDeactivate:
      if (Watched == FGrid.window()) FGrid.CloseDropList(false);
      break;
    default: break;
  }
  return TFieldDropList::eventFilter(Watched, Event);
}

}  // namespace ql
