/*
 * A multi-line text editor widget: the text and its line layout live in FArea, while the widget
 * keeps the caret, one selection, a single undo snapshot and the margins. Keys, mouse, menu and
 * input method all end in the same few methods: SetCaret for movement, and InsertText,
 * DeleteSelection or PasteFromClipboard for edits. Positions count UTF-16 units from the start of
 * the text, and caret coordinates are layout coordinates, to which margins, origin and scrolling
 * are added when drawing. An edit calls SaveUndoState before it touches the text, and a layout
 * change comes back through LayoutChanged, which recomputes the caret.
 */
#include "core/ui/widgets/wide_edit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/exceptions.h"
#include "core/locale_tables.h"
#include "core/str_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/wide_clipboard.h"
#include "core/ui/widgets/widget_strings.h"

namespace ql {

namespace {

// At most Count units of Text, cut at a character's end.
WideString CutToLength(const WideString& Text, size_t Count) { return Text.substr(0, CharacterCut(Text, Count)); }

}  // namespace

// Null while the area has no editor, so callers have to check before using the font.
const QFont* TWideEditArea::GetFont() const { return Edit() ? &Edit()->font() : nullptr; }

TWideEdit::TWideEdit(QWidget* Parent)
    : TMyScrollControl(Parent), FArea(std::make_unique<TWideEditArea>(this)), FIme(std::make_unique<TWideIme>()) {
  SetAutoHideScrollBars(false);
  SetColor(clWindow);
  setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  FIme->Attach(this);
  SetBorderKind(3);
  FBlinkTimer.setInterval(500);
  QObject::connect(&FBlinkTimer, &QTimer::timeout, this, [this] {
    FCaretVisible = !FCaretVisible;
    update();
  });
  // Last, because it reads the client rectangle and the font and then has FArea measure the text
  // with them.
  UpdateMargins();
}

// The timer stops first so that no tick arrives during teardown. From here on FArea is null, which
// GetVertPageSize and UpdateCaret allow for.
TWideEdit::~TWideEdit() {
  FBlinkTimer.stop();
  FArea.reset();
}

// Whole rows that fit the client area, at least 1: a height of 100 with rows of 16 gives 6.
// Without an area or a measured line height it is also 1, which avoids a division by zero.
int32_t TWideEdit::GetVertPageSize() const {
  const int32_t LineHeight = FArea ? FArea->GetLineHeight() : 0;
  return LineHeight > 0 ? std::max(1, ClientHeight() / LineHeight) : 1;
}

// ---- properties -----------------------------------------------------------------------------

void TWideEdit::SetText(const WideString& Value) {
  // A positive FMaxLength cuts the text silently, with no beep and no OnLimit, unlike InsertText
  // and PasteFromClipboard. A limit of 0 or less means none.
  FArea->SetText(FMaxLength > 0 ? CutToLength(Value, static_cast<size_t>(FMaxLength)) : Value);
  if (FCaretPos > FArea->CharCount()) SetCaret(FArea->CharCount(), false);
}

// Holds back typing, deleting, cutting and pasting; SetText and Clear do not look at the flag, so
// the program can still change the text.
void TWideEdit::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  update();
}

void TWideEdit::SetHideSelection(bool Value) {
  if (Value == FHideSelection) return;
  FHideSelection = Value;
  update();
}

// FBorderStyle has to be set before UpdateMargins, which chooses the margins from it and lays the
// text out again in the new width.
void TWideEdit::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  SetBorderKind(Value == TBorderStyle::bsSingle ? 3 : 0);
  UpdateMargins();
}

// ---- caret and selection --------------------------------------------------------------------

void TWideEdit::SetCaret(int32_t Pos, bool AtLineEnd) {
  Pos = std::clamp<int32_t>(Pos, 0, FArea->CharCount());
  // An unchanged caret ends here without a repaint. Callers that changed the text or the selection
  // around the same position must therefore call UpdateCaret or update themselves, as Undo and
  // SetSelection do.
  if (Pos == FCaretPos && AtLineEnd == FCaretAtLineEnd) return;
  FCaretPos = Pos;
  FCaretAtLineEnd = AtLineEnd;
  // Restarting the blink makes the caret visible at once at its new place and gives it a full
  // interval before it first goes dark.
  StopBlink();
  UpdateCaret();
  if (hasFocus()) StartBlink();
  update();
}

void TWideEdit::SetCaretPos(int32_t Pos) { SetCaret(Pos, false); }

WideString TWideEdit::GetSelText() const {
  if (!HasSelection()) return {};
  return FArea->GetText().substr(static_cast<size_t>(SelFirst()), static_cast<size_t>(SelLength()));
}

// Anchor may lie after End; the caret goes to End. Both are clamped to the text, so in a text of 5
// units a call with 2 and 99 selects from 2 to 5.
void TWideEdit::SetSelection(int32_t Anchor, int32_t End) {
  FSelecting = true;
  FSelAnchor = std::clamp<int32_t>(Anchor, 0, FArea->CharCount());
  FSelEnd = std::clamp<int32_t>(End, 0, FArea->CharCount());
  SetCaret(FSelEnd, false);
  update();
}

// Anchor and end both start at the caret, so the selection is active but empty until one of them
// moves.
void TWideEdit::StartSelection() {
  FSelecting = true;
  FSelAnchor = FSelEnd = FCaretPos;
}

void TWideEdit::ClearSelection() {
  FSelecting = false;
  FSelAnchor = FSelEnd = 0;
  update();
}

void TWideEdit::SelectAll() { SetSelection(0, FArea->CharCount()); }

// ---- editing --------------------------------------------------------------------------------

void TWideEdit::Clear() {
  ClearSelection();
  FCaretPos = 0;
  FCaretAtLineEnd = false;
  FArea->SetText({});
  UpdateCaret();
}

// Does not test FReadOnly; the callers do that. Inside InsertText or a paste the snapshot already
// exists, so the SaveUndoState here keeps it.
void TWideEdit::DeleteSelection() {
  if (!HasSelection()) return;
  SaveUndoState();
  // Read before the caret moves and ClearSelection resets the range. The caret goes to First ahead
  // of the deletion, so it never points past the shortened text.
  const int32_t First = SelFirst(), Count = SelLength();
  SetCaret(First, false);
  FArea->DeleteChars(First, Count);
  ClearSelection();
}

void TWideEdit::Beep() {
  if (OnBeep)
    OnBeep();
  else
    QApplication::beep();
}

// All or nothing: a text that does not fit is refused whole, and OnLimit hears its size and 0
// accepted. With a limit of 10, 8 units present and 3 of them selected, 5 remain, so 5 new units
// fit and 6 are refused.
bool TWideEdit::InsertText(const WideString& Text) {
  if (FReadOnly) return false;
  // The selection that the text replaces makes room for it.
  const int32_t Remaining = FArea->CharCount() - (HasSelection() ? SelLength() : 0);
  if (FMaxLength > 0 && Remaining + static_cast<int32_t>(Text.size()) > FMaxLength) {
    Beep();
    if (OnLimit) OnLimit(Text.size(), 0);
    return false;
  }
  SaveUndoState();
  if (HasSelection())
    DeleteSelection();
  else
    ClearSelection();
  // Read only now, because DeleteSelection moves the caret to the start of the removed range.
  const int32_t At = FCaretPos;
  FArea->InsertText(At, Text);
  SetCaret(At + static_cast<int32_t>(Text.size()), false);
  return true;
}

// The two-unit breaks count as 2 against FMaxLength, and InsertText refuses them whole rather than
// inserting half of one.
WideString TWideEdit::LineBreak() const {
  switch (FNewLine) {
    case nlLf: return u"\n";
    case nlCr: return u"\r";
    case nlLfCr: return u"\n\r";
    default: return u"\r\n";
  }
}

void TWideEdit::CopyToClipboard() {
  if (!HasSelection()) return;
  const WideString Text = GetSelText();
  TWideClipboard& Clipboard = WideClipboard();
  // Clear opens and closes the clipboard itself, so it comes before the Open that brackets the two
  // SetData calls.
  Clipboard.Clear();
  Clipboard.Open();
  try {
    const AnsiString Ansi = Language().ToAnsi(Text);
    // Both sizes include the terminating null: "abc" is 4 bytes as single-byte ANSI text and 8
    // bytes as Unicode, at two bytes a unit.
    Clipboard.SetData(CF_TEXT, Ansi.c_str(), static_cast<int>(Ansi.size() + 1));
    Clipboard.SetData(CF_UNICODETEXT, Text.c_str(), static_cast<int>(Text.size() * 2 + 2));
  } catch (...) {
    // The clipboard object is shared by the process, so it must not stay open when an exception
    // leaves; ClipboardCommand reports the error.
    Clipboard.Close();
    throw;
  }
  Clipboard.Close();
}

void TWideEdit::CutToClipboard() {
  if (!HasSelection() || FReadOnly) return;
  // Copying comes first: if it throws, the selection is still in the text.
  CopyToClipboard();
  DeleteSelection();
}

// Unlike InsertText, a paste that is too long is shortened to the room left instead of refused.
// Unicode text is preferred, and ANSI text is converted through the current language when there is
// no other.
void TWideEdit::PasteFromClipboard() {
  if (FReadOnly) return;
  // Read first: a clipboard that fails leaves the selection as it was.
  TWideClipboard& Clipboard = WideClipboard();
  WideString Text;
  Clipboard.Open();
  try {
    if (Clipboard.HasWideText())
      Text = Clipboard.GetAsWideText();
    else if (Clipboard.HasText())
      Text = Language().FromAnsi(Clipboard.GetAsText());
  } catch (...) {
    Clipboard.Close();
    throw;
  }
  Clipboard.Close();
  if (Text.empty()) return;
  if (FMaxLength > 0) {
    const int32_t Remaining = FArea->CharCount() - (HasSelection() ? SelLength() : 0);
    // With a limit of 10, 8 units present and 3 selected, Remaining is 5 and Room is 5; pasting 7
    // units inserts at most 5, and OnLimit gets 7 and the length kept. The max covers a text that
    // is already longer than the limit, where the difference is negative.
    const size_t Room = static_cast<size_t>(std::max(0, FMaxLength - Remaining));
    if (Text.size() > Room) {
      const size_t Given = Text.size();
      Text = CutToLength(Text, Room);
      Beep();
      if (OnLimit) OnLimit(Given, Text.size());
    }
  }
  // One snapshot before the selection goes and the text comes: Undo takes the paste back whole.
  BreakUndoGroup();
  SaveUndoState();
  DeleteSelection();
  ClearSelection();
  if (Text.empty()) return;
  const int32_t At = FCaretPos;
  FArea->InsertText(At, Text);
  SetCaret(At + static_cast<int32_t>(Text.size()), false);
  // Closes the group, so typing after the paste takes its own snapshot and Undo does not remove
  // both together.
  BreakUndoGroup();
}

// Must run before the change, as it records the current text. Within a group the first snapshot
// stays, so a run of typing is undone as one step; the first edit after BreakUndoGroup replaces
// it.
void TWideEdit::SaveUndoState() {
  if (FNewUndoGroup) {
    FUndoState.reset();
    FNewUndoGroup = false;
  }
  if (FUndoState) return;
  FUndoState = std::make_unique<TWideEditState>();
  FUndoState->CaretPos = FCaretPos;
  FUndoState->Selecting = FSelecting;
  FUndoState->SelAnchor = FSelAnchor;
  FUndoState->SelEnd = FSelEnd;
  FUndoState->Text = FArea->GetText();
}

// One level that works as a toggle: the present state is saved before the old one is restored, so
// a second Undo brings the undone change back.
void TWideEdit::Undo() {
  if (!FUndoState) return;
  // A copy, because the reset on the next line destroys the snapshot and SaveUndoState then fills
  // the same pointer.
  const TWideEditState Restore = *FUndoState;
  FUndoState.reset();
  FNewUndoGroup = false;
  SaveUndoState();
  // The text goes in before selection and caret, which are limited to its length; SetText may have
  // cut it to FMaxLength.
  SetText(Restore.Text);
  FSelecting = Restore.Selecting;
  FSelAnchor = std::min(Restore.SelAnchor, FArea->CharCount());
  FSelEnd = std::min(Restore.SelEnd, FArea->CharCount());
  SetCaret(Restore.CaretPos, false);
  // SetCaret returns early when the position is unchanged, although the text around it is new.
  UpdateCaret();
  BreakUndoGroup();
  update();
}

// ---- caret movement -------------------------------------------------------------------------

int TWideEdit::CharLeft() {
  int32_t Pos = FCaretPos;
  if (Pos <= 0) return 0;
  do
    --Pos;
  while (Pos > 0 && (!FArea->Char(Pos - 1)->HasExtent() || IsClusterContinuation(*FArea, Pos)));
  const int Moved = FCaretPos - Pos;
  SetCaret(Pos, false);
  return Moved;
}

// The mirror of CharLeft, with the same stopping rule; returns 0 at the end of the text.
int TWideEdit::CharRight() {
  int32_t Pos = FCaretPos;
  const int32_t Length = FArea->CharCount();
  if (Pos >= Length) return 0;
  do
    ++Pos;
  while (Pos < Length && (!FArea->Char(Pos - 1)->HasExtent() || IsClusterContinuation(*FArea, Pos)));
  const int Moved = Pos - FCaretPos;
  SetCaret(Pos, false);
  return Moved;
}

// Skips white space to the left, then the word before it, and stops at that word's first unit. In
// "ab  cd" the caret goes from 6 to 4, and from 4 to 0.
void TWideEdit::WordLeft() {
  int32_t I = FCaretPos - 1;
  while (I >= 0 && FArea->Char(I)->IsWhite()) --I;
  while (I >= 0 && !FArea->Char(I)->IsWhite()) --I;
  SetCaret(I + 1, false);
}

// Skips the rest of the word, then the white space, so the caret lands on the next word's start:
// in "ab  cd" from 0 to 4.
void TWideEdit::WordRight() {
  int32_t I = FCaretPos;
  const int32_t Length = FArea->CharCount();
  while (I < Length && !FArea->Char(I)->IsWhite()) ++I;
  while (I < Length && FArea->Char(I)->IsWhite()) ++I;
  SetCaret(I, false);
}

// The reverse of the offset used to draw the caret. The top row is a row count, so it is
// multiplied by the line height: with origin 2, margin 1, top row 3 and height 16, a client y of
// 10 becomes 55.
QPoint TWideEdit::LayoutPoint(const QPoint& Client) const {
  return QPoint(Client.x() - FArea->GetOriginX() - FMarginLeft,
                Client.y() - FArea->GetOriginY() - FMarginTop + GetTopRow() * FArea->GetLineHeight());
}

// Takes layout coordinates, as LayoutPoint gives them. The inner max keeps the clamp's upper bound
// from falling below Line->Top for a line without height.
void TWideEdit::ClickAtPoint(int X, int Y) {
  TWideLine* Line = FArea->LineAtY(Y);
  if (!Line) return SetCaret(0, false);
  // A point above or below the text counts as a point in the line it was clamped to.
  Line->ClickAt(X, std::clamp(Y, Line->Top, std::max(Line->Top, Line->Bottom() - 1)));
}

// ---- layout callbacks -----------------------------------------------------------------------

void TWideEdit::Change() {
  if (OnChange) OnChange(*this);
}

void TWideEdit::LayoutChanged() {
  UpdateCaret();
  UpdateScrollBars();
  update();
}

void TWideEdit::LanguageChanged() { update(); }

// Derives line, column and pixel position from FCaretPos and the character before it. It clamps
// FCaretPos directly, since SetCaret calls this method and would recurse.
void TWideEdit::UpdateCaret() {
  if (!FArea) return;
  const int32_t Count = FArea->CharCount();
  FCaretPos = std::clamp<int32_t>(FCaretPos, 0, Count);
  FCaretLine = FCaretCol = 0;
  const TWideChar* Before = Count == 0 ? nullptr : FArea->Char(FCaretPos > 0 ? FCaretPos - 1 : 0);
  if (Before && Before->Line) {
    FCaretLine = Before->Line->Index;
    FCaretCol = FCaretPos - Before->Line->FirstCharIndex;
    // After a character that wraps the caret, the caret belongs to the start of the next line,
    // provided there is one. ScrollToCurrentRow below needs this final line number.
    if (FCaretPos > 0 && Before->WrapsCaret() && FCaretLine + 1 < FArea->LineCount()) {
      ++FCaretLine;
      FCaretCol = 0;
    }
  }
  ScrollToCurrentRow();
  // Starting values for a caret with no character before it, such as in an empty text: left edge,
  // right edge or middle, by alignment.
  FCaretX = 0;
  if (FArea->GetAlignment() == TWideAlignment::taRightJustify)
    FCaretX = ClientWidth() - 2 * FMarginLeft;
  else if (FArea->GetAlignment() == TWideAlignment::taCenter)
    FCaretX = width() / 2;
  FCaretY = 0;
  if (FCaretPos >= 1 && Before && Before->Line) {
    if (Before->WrapsCaret()) {
      const TWideLine* Next = FCaretLine < FArea->LineCount() ? FArea->Line(FCaretLine) : nullptr;
      // When no next line exists, FCaretLine still names the line of Before; the caret is then put
      // at x 0 below that character.
      FCaretX = Next && Next != Before->Line ? Next->Left : 0;
      FCaretY = Before->Bottom();
    } else {
      FCaretX = Before->GetCaretX();
      FCaretY = Before->Top;
    }
  } else if (FCaretPos == 0 && FArea->LineCount() > 0 && FArea->GetAlignment() == TWideAlignment::taLeftJustify) {
    FCaretX = FArea->Line(0)->Left;
  }
  // Tells the input method that the caret rectangle has moved, so its window can follow.
  if (hasFocus()) updateMicroFocus();
}

// The side margin is the width of a space in the current font and is taken off both sides of the
// layout width. Needed after a change of border or font; it ends in Remeasure because character
// sizes may differ.
void TWideEdit::UpdateMargins() {
  if (FBorderStyle == TBorderStyle::bsSingle) {
    FMarginLeft = QFontMetrics(font()).horizontalAdvance(QLatin1Char(' '));
    FMarginTop = 1;
  } else {
    FMarginLeft = FMarginTop = 0;
  }
  const QRect Client = ClientRect();
  FArea->SetOriginX(Client.left());
  FArea->SetOriginY(Client.top());
  FArea->SetWidth(Client.width() - 2 * FMarginLeft);
  FArea->SetHeight(Client.height());
  FArea->Remeasure();
}

void TWideEdit::resizeEvent(QResizeEvent* Event) {
  TMyScrollControl::resizeEvent(Event);
  const QRect Client = ClientRect();
  FArea->SetOriginX(Client.left());
  FArea->SetOriginY(Client.top());
  FArea->SetWidth(Client.width() - 2 * FMarginLeft);
  FArea->SetHeight(Client.height());
  // A new size leaves the font alone, so laying out again is enough and the Remeasure of
  // UpdateMargins is not needed.
  FArea->Relayout();
}

void TWideEdit::changeEvent(QEvent* Event) {
  TMyScrollControl::changeEvent(Event);
  if (Event->type() == QEvent::FontChange) UpdateMargins();
}

// ---- painting -------------------------------------------------------------------------------

void TWideEdit::paintEvent(QPaintEvent*) {
  QPainter Canvas(this);
  const QRect Client = ClientRect();
  Canvas.fillRect(Client, ToQColor(GetColor()));
  Canvas.save();
  Canvas.setClipRect(Client);
  FArea->PaintLines(Canvas);
  if (hasFocus() && FCaretVisible && FArea->GetLineHeight() > 0) {
    const int X = FCaretX + FMarginLeft + FArea->GetOriginX();
    // Scrolling is by whole rows: with top row 3 and height 16, 48 pixels are taken off the layout
    // position.
    const int Y = FCaretY + FMarginTop + FArea->GetOriginY() - GetTopRow() * FArea->GetLineHeight();
    Canvas.fillRect(QRect(X, Y, 1, FArea->GetLineHeight()), ToQColor(clWindowText));
  }
  if (FArea->GetDebug()) {
    QFont Small = font();
    Small.setPointSize(8);
    Canvas.setFont(Small);
    Canvas.setPen(Qt::red);
    WideString Breaks, Codes;
    for (int I = 0; I < FArea->CharCount(); ++I) {
      const TWideChar* Char = FArea->Char(I);
      const bool Line = Char->Ch == u'\r' || Char->Ch == u'\n';
      // A line break shows as #1 when hard and #0 when not; the Codes row shows its number, so
      // "a", CR, LF reads a#13#10.
      Breaks += Line ? WideString(u"#") + (Char->IsHardBreak ? u"1" : u"0") : WideString(1, Char->Ch);
      Codes += Line ? WideString(u"#") + (Char->Ch == u'\n' ? u"10" : u"13") : WideString(1, Char->Ch);
    }
    auto Num = [](int Value) { return Utf8ToWide(std::to_string(Value)); };
    const std::pair<const char16_t*, WideString> Rows[] = {
        {u"CaretPos:", u"[" + Num(FCaretCol) + u"." + Num(FCaretLine) + u"]"},
        {u"CaretIndex:", Num(FCaretPos) + u" (" + Num(FCaretAtLineEnd ? 1 : 0) + u")"},
        {u"LineCount:", Num(FArea->LineCount())},
        {u"LineBreak:", Breaks},
        {u"Text:", Codes}};
    const int LineHeight = std::max(1, FArea->GetLineHeight());
    // The rows are stacked upwards from the bottom edge, so the first entry of the table appears
    // lowest.
    int Y = Client.bottom() - LineHeight;
    for (const auto& [Label, Value] : Rows) {
      TWideLanguage::TextOut(Canvas, FMarginLeft, Label, Y);
      TWideLanguage::TextOut(Canvas, FMarginLeft + 80, Value, Y);
      Y -= LineHeight;
    }
  }
  // Lifts the clip and the debug font and pen before the border is drawn.
  Canvas.restore();
  PaintBorder(Canvas);
}

void TWideEdit::StartBlink() {
  FBlinkTimer.start();
  FCaretVisible = true;
  update();
}

// Does not repaint; callers follow with update().
void TWideEdit::StopBlink() {
  FBlinkTimer.stop();
  FCaretVisible = false;
}

// ---- keyboard -------------------------------------------------------------------------------

void TWideEdit::ReportError(const WideString& Message) {
  if (OnError)
    OnError(Message);
  else
    QMessageBox::warning(this, QApplication::applicationDisplayName(), ToQString(Message));
}

// Runs a command from the keyboard or the menu and turns an Exception into a report, because Qt
// does not support exceptions that leave an event handler.
void TWideEdit::ClipboardCommand(void (TWideEdit::*Command)()) {
  try {
    (this->*Command)();
  } catch (const Exception& Error) {
    ReportError(Error.Message());
  }
}

bool TWideEdit::event(QEvent* Event) {
  // The editing shortcuts belong to the editor, not to the window's menu.
  if (Event->type() == QEvent::ShortcutOverride) {
    auto* Key = static_cast<QKeyEvent*>(Event);
    if (Key->modifiers() & Qt::ControlModifier) {
      switch (Key->key()) {
        case Qt::Key_C: case Qt::Key_V: case Qt::Key_X: case Qt::Key_Z: case Qt::Key_A:
        case Qt::Key_Home: case Qt::Key_End: case Qt::Key_Left: case Qt::Key_Right:
          // Accepting a ShortcutOverride makes Qt send the key on as an ordinary key press instead
          // of triggering a shortcut. The test is a mask, so Ctrl+Shift+Left is covered too.
          Event->accept();
          return true;
        default: break;
      }
    }
  }
  return TMyScrollControl::event(Event);
}

void TWideEdit::keyPressEvent(QKeyEvent* Event) {
  const bool Shift = Event->modifiers() & Qt::ShiftModifier;
  const bool Ctrl = Event->modifiers() & Qt::ControlModifier;
  const int Key = Event->key();
  // Shift starts a selection at the caret; the caret's new place ends it.
  if (Shift && !FSelecting) StartSelection();
  bool Movement = false, Moved = true;
  const int32_t LineCount = FArea->LineCount();
  switch (Key) {
    case Qt::Key_Backspace:
      if (FReadOnly) break;
      // Saved before CharLeft moves the caret, so Undo puts the caret back where it was.
      SaveUndoState();
      if (HasSelection()) {
        DeleteSelection();
      } else {
        const int Count = CharLeft();
        FArea->DeleteChars(FCaretPos, Count);
      }
      break;
    case Qt::Key_Delete: {
      if (FReadOnly) break;
      SaveUndoState();
      if (HasSelection()) {
        DeleteSelection();
      } else {
        const int32_t Pos = FCaretPos;
        // CharRight is used to measure: it moves over one visible character, and the caret is set
        // back before those units are deleted.
        const int Count = CharRight();
        SetCaret(Pos, false);
        FArea->DeleteChars(Pos, Count);
      }
      break;
    }
    case Qt::Key_Tab:
      if (GetWantTabs() || Ctrl) InsertText(u"\t");
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (FWantReturns || Ctrl)
        InsertText(LineBreak());
      else
        Event->ignore();
      break;
    case Qt::Key_Left:
      Movement = true;
      BreakUndoGroup();
      if (Ctrl) WordLeft();
      else if (FCaretPos == 0) SetCaret(0, false);
      else CharLeft();
      break;
    case Qt::Key_Right:
      Movement = true;
      BreakUndoGroup();
      if (Ctrl) WordRight();
      else if (FCaretPos < FArea->CharCount()) CharRight();
      else SetCaret(FArea->CharCount(), false);
      break;
    case Qt::Key_Home:
    case Qt::Key_End: {
      Movement = true;
      BreakUndoGroup();
      const bool Home = Key == Qt::Key_Home;
      if (Ctrl) SetCaret(Home ? 0 : FArea->CharCount(), false);
      else if (FCaretLine < LineCount) Home ? FArea->Line(FCaretLine)->Home() : FArea->Line(FCaretLine)->End();
      break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
      Movement = true;
      const int32_t Target = FCaretLine + (Key == Qt::Key_Up ? -1 : 1);
      // On the first or last line there is nowhere to go; Moved then keeps the selection from
      // being cleared at the end of the method.
      Moved = Target >= 0 && Target < LineCount;
      if (Moved) FArea->Line(Target)->ClickAt(FCaretX, FArea->Line(Target)->Top);
      break;
    }
    case Qt::Key_PageUp:
      Movement = true;
      if (LineCount > 0) {
        const int32_t N = GetPageUpSize(GetTopRow());
        if (FCaretLine >= N) FArea->Line(FCaretLine - N + 1)->ClickAt(FCaretX, FArea->Line(FCaretLine - N + 1)->Top);
        else SetCaret(0, false);
      }
      break;
    case Qt::Key_PageDown:
      Movement = true;
      if (LineCount > 0) {
        const int32_t N = GetPageDownSize(GetTopRow());
        // With 30 lines and N of 10, lines up to 20 move 9 down, at most to the last line, 29;
        // from 21 on the caret goes to the end of the text.
        if (FCaretLine < LineCount - N + 1) FArea->Line(FCaretLine + N - 1)->ClickAt(FCaretX, FArea->Line(FCaretLine + N - 1)->Top);
        else SetCaret(FArea->CharCount(), false);
      }
      break;
    default:
      // Ctrl together with Alt is let through to typing, since AltGr arrives that way on Windows
      // and produces characters.
      if (Ctrl && !(Event->modifiers() & Qt::AltModifier)) {
        switch (Key) {
          case Qt::Key_C: ClipboardCommand(&TWideEdit::CopyToClipboard); break;
          case Qt::Key_V: if (!FReadOnly) ClipboardCommand(&TWideEdit::PasteFromClipboard); break;
          case Qt::Key_X: if (!FReadOnly) ClipboardCommand(&TWideEdit::CutToClipboard); break;
          case Qt::Key_Z: Undo(); break;
          case Qt::Key_A: SelectAll(); break;
          default: Event->ignore(); break;
        }
        break;
      }
      {
        const QString Typed = Event->text();
        if (Typed.isEmpty()) {
          Event->ignore();
          break;
        }
        WideString Text;
        // Control characters and DEL are dropped; tabs and line breaks have their own cases above
        // and do not come through here.
        for (QChar C : Typed)
          if (C.unicode() >= 0x20 && C.unicode() != 0x7F && (C.unicode() != u' ' || FWantSpaces)) Text += C.unicode();
        if (!Text.empty()) InsertText(Text);
      }
      break;
  }
  // Runs after the switch because the new caret place is known only then: plain movement drops the
  // selection, while Shift moves its end and leaves the anchor.
  if (Movement && FSelecting && !Shift && Moved) ClearSelection();
  if (FSelecting && Shift) {
    FSelEnd = FCaretPos;
    update();
  }
}

// ---- mouse ----------------------------------------------------------------------------------

void TWideEdit::MouseDown(QMouseEvent* Event, bool Double) {
  if (Event->button() != Qt::LeftButton) return;
  ClearSelection();
  const QPoint P = LayoutPoint(Event->position().toPoint());
  ClickAtPoint(P.x(), P.y());
  StartSelection();
  if (Double)
    if (TWideChar* Char = FArea->CharAt(P.x(), P.y())) Char->SelectWord();
  FMouseSelecting = true;
  update();
}

void TWideEdit::mousePressEvent(QMouseEvent* Event) {
  TMyScrollControl::mousePressEvent(Event);
  MouseDown(Event, false);
}

// Qt sends the second press of a double click as this event instead of a press, so it has to do
// the work of MouseDown itself.
void TWideEdit::mouseDoubleClickEvent(QMouseEvent* Event) { MouseDown(Event, true); }

void TWideEdit::mouseMoveEvent(QMouseEvent* Event) {
  TMyScrollControl::mouseMoveEvent(Event);
  if (!FMouseSelecting) return;
  const QPoint P = LayoutPoint(Event->position().toPoint());
  ClickAtPoint(P.x(), P.y());
  FSelEnd = FCaretPos;
  update();
}

void TWideEdit::mouseReleaseEvent(QMouseEvent* Event) {
  TMyScrollControl::mouseReleaseEvent(Event);
  FMouseSelecting = false;
  if (Event->button() == Qt::RightButton) ShowContextMenu(Event->position().toPoint().x(), Event->position().toPoint().y());
}

void TWideEdit::ShowContextMenu(int X, int Y) {
  // Kept in a member because popup returns at once and the menu must outlive this method; the next
  // call replaces it.
  FPopupMenu = std::make_unique<QMenu>(this);
  auto Add = [this](const char16_t* Caption, bool Enabled, void (TWideEdit::*Command)()) {
    QAction* Action = FPopupMenu->addAction(ToQString(Caption));
    Action->setEnabled(Enabled);
    QObject::connect(Action, &QAction::triggered, this, [this, Command] { ClipboardCommand(Command); });
  };
  bool CanPaste = false;
  try {
    // If the clipboard cannot be asked, Paste is merely disabled and the menu still opens without
    // an error message.
    CanPaste = WideClipboard().HasAnyText();
  } catch (const Exception&) {
  }
  Add(res::SWideEditUndo, CanUndo(), &TWideEdit::Undo);
  FPopupMenu->addSeparator();
  Add(res::SWideEditCut, HasSelection() && !FReadOnly, &TWideEdit::CutToClipboard);
  Add(res::SWideEditCopy, HasSelection(), &TWideEdit::CopyToClipboard);
  Add(res::SWideEditPaste, CanPaste && !FReadOnly, &TWideEdit::PasteFromClipboard);
  Add(res::SWideEditDelete, HasSelection() && !FReadOnly, &TWideEdit::DeleteSelection);
  FPopupMenu->addSeparator();
  Add(res::SWideEditSelectAll, true, &TWideEdit::SelectAll);
  FPopupMenu->popup(mapToGlobal(QPoint(X, Y)));
}

// ---- focus and input methods ----------------------------------------------------------------

void TWideEdit::focusInEvent(QFocusEvent* Event) {
  TMyScrollControl::focusInEvent(Event);
  StartBlink();
  if (FAutoKeyboard) {
    // Bit 10 is set above the primary language, so 0x11 becomes 0x411. A language of 0 leaves the
    // keyboard layout as it is.
    if (Language().GetPrimaryLanguage() != 0) ActivateKeyboardLayoutFor((1u << 10) | static_cast<uint32_t>(Language().GetPrimaryLanguage()));
    if (FAutoIme && Language().NeedsIme()) FIme->Open();
  }
}

void TWideEdit::focusOutEvent(QFocusEvent* Event) {
  TMyScrollControl::focusOutEvent(Event);
  StopBlink();
  update();
}

void TWideEdit::inputMethodEvent(QInputMethodEvent* Event) {
  const bool Composing = !Event->preeditString().isEmpty();
  if (Composing && !FIme->IsComposing()) {
    // Japanese input methods compose in place, the others below the line.
    const int Below = Language().GetPrimaryLanguage() == 0x11 ? 0 : FArea->GetLineHeight() + 4;
    FIme->StartComposition(FCaretX, FCaretY + Below, font());
  }
  FIme->SetComposition(FromQString(Event->preeditString()), FromQString(Event->commitString()));
  if (!Event->commitString().isEmpty() || Event->replacementLength() > 0) {
    if (Event->replacementLength() > 0 && !HasSelection()) {
      // The replacement start is relative to the caret: at caret 5, a start of -2 and a length of
      // 2 select 3 to 5, which InsertText then replaces under its usual read-only and length
      // rules.
      const int32_t From = std::clamp<int32_t>(FCaretPos + Event->replacementStart(), 0, FArea->CharCount());
      const int32_t To = std::clamp<int32_t>(From + Event->replacementLength(), From, FArea->CharCount());
      SetSelection(From, To);
    }
    WideString Result;
    if (FIme->GetCompositionString(GCS_RESULTSTR, Language(), Result) && !Result.empty()) InsertText(Result);
  }
  // Only after the result string has been read from FIme above.
  if (!Composing) FIme->EndComposition();
  Event->accept();
}

QVariant TWideEdit::inputMethodQuery(Qt::InputMethodQuery Query) const {
  switch (Query) {
    case Qt::ImEnabled: return !FReadOnly;
    case Qt::ImCursorRectangle:
      return QRect(FCaretX + FMarginLeft + FArea->GetOriginX(),
                   FCaretY + FMarginTop + FArea->GetOriginY() - GetTopRow() * FArea->GetLineHeight(), 1,
                   FArea->GetLineHeight());
    case Qt::ImFont: return font();
    // Used unshifted, because ImSurroundingText hands over the whole text and its offsets are
    // therefore the editor's own positions.
    case Qt::ImCursorPosition: return FCaretPos;
    case Qt::ImAnchorPosition: return HasSelection() ? FSelAnchor : FCaretPos;
    case Qt::ImSurroundingText: return ToQString(FArea->GetText());
    case Qt::ImCurrentSelection: return ToQString(GetSelText());
    case Qt::ImMaximumTextLength: return FMaxLength > 0 ? QVariant(FMaxLength) : QVariant();
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    default: return TMyScrollControl::inputMethodQuery(Query);
  }
}

}  // namespace ql
