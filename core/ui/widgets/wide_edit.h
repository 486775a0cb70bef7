// The multi-line Unicode edit control translators type in: the text laid out by TWideEditArea,
// a blinking caret, keyboard and mouse selection, a one-step undo whose second step redoes,
// clipboard commands in ANSI and Unicode, an input language and input-method text.
#pragma once

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/str_utils.h"
#include "core/ui/widgets/base_controls.h"
#include "core/ui/widgets/wide_layout.h"

class QMenu;

namespace ql {

class TWideEdit;

class TWideEditArea : public TWideArea {
 public:
  explicit TWideEditArea(TWideEdit* Edit) : TWideArea(Edit) {}
  const QFont* GetFont() const override;
};

enum class TBorderStyle { bsNone, bsSingle };

class TWideEdit : public TMyScrollControl {
 public:
  explicit TWideEdit(QWidget* Parent = nullptr);
  ~TWideEdit() override;

  TWideEditArea& Area() const { return *FArea; }
  TWideLanguage& Language() const { return FArea->Language(); }
  TWideIme& Ime() const { return *FIme; }

  // Properties.
  WideString GetText() const { return FArea->GetText(); }
  // Cut to MaxLength when there is a limit.
  void SetText(const WideString& Value);
  int32_t GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t Value) { FMaxLength = Value; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool GetHideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TQlNewLine GetNewLine() const { return FNewLine; }
  void SetNewLine(TQlNewLine Value) { FNewLine = Value; }
  bool GetWantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  bool GetWantSpaces() const { return FWantSpaces; }
  void SetWantSpaces(bool Value) { FWantSpaces = Value; }
  bool GetAutoKeyboard() const { return FAutoKeyboard; }
  void SetAutoKeyboard(bool Value) { FAutoKeyboard = Value; }
  bool GetAutoIme() const { return FAutoIme; }
  void SetAutoIme(bool Value) { FAutoIme = Value; }

  // Caret and selection.
  int32_t GetCaretPos() const { return FCaretPos; }
  bool GetCaretAtLineEnd() const { return FCaretAtLineEnd; }
  int32_t GetCaretX() const { return FCaretX; }
  int32_t GetCaretY() const { return FCaretY; }
  int32_t GetCaretCol() const { return FCaretCol; }
  int32_t GetCaretLine() const { return FCaretLine; }
  bool GetCaretVisible() const { return FCaretVisible; }
  int32_t GetMarginLeft() const { return FMarginLeft; }
  int32_t GetMarginTop() const { return FMarginTop; }
  void SetCaret(int32_t Pos, bool AtLineEnd);
  void SetCaretPos(int32_t Pos);
  bool HasSelection() const { return FSelAnchor != FSelEnd; }
  int32_t SelFirst() const { return std::min(FSelAnchor, FSelEnd); }
  int32_t SelLast() const { return std::max(FSelAnchor, FSelEnd) - 1; }
  int32_t SelLength() const { return std::max(FSelAnchor, FSelEnd) - SelFirst(); }
  int32_t GetSelAnchor() const { return FSelAnchor; }
  int32_t GetSelEnd() const { return FSelEnd; }
  bool GetSelecting() const { return FSelecting; }
  WideString GetSelText() const;
  void SetSelection(int32_t Anchor, int32_t End);
  void StartSelection();
  void ClearSelection();
  void SelectAll();

  // Editing.
  void Clear();
  void DeleteSelection();
  // Answers false (after a beep) when MaxLength refuses the text, or when read-only.
  bool InsertText(const WideString& Text);
  void CopyToClipboard();
  void CutToClipboard();
  // The clipboard's text replaces the selection, cut to what MaxLength leaves room for; one undo
  // step takes it back.
  void PasteFromClipboard();
  void Undo();
  bool CanUndo() const { return FUndoState && !FReadOnly; }
  void SaveUndoState();
  void BreakUndoGroup() { FNewUndoGroup = true; }

  // Caret movement by the rules of the key table; each answers the positions moved.
  int CharLeft();
  int CharRight();
  void WordLeft();
  void WordRight();
  void ClickAtPoint(int X, int Y);

  // Called by the layout.
  virtual void Change();
  void LayoutChanged();
  void LanguageChanged();
  void UpdateCaret();
  void UpdateMargins();

  // The context menu of the last right click (owned); nullptr before the first.
  QMenu* ContextMenu() const { return FPopupMenu.get(); }
  void ShowContextMenu(int X, int Y);

  QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

  // Scroll metrics.
  int32_t GetVertRange() const override { return FArea->LineCount(); }
  int32_t GetCurrentRow() const override { return FCaretLine; }
  int32_t GetVertPageSize() const override;

  std::function<void(TWideEdit&)> OnChange;
  // A clipboard command that failed; without a handler the failure is shown in a message box.
  std::function<void(const WideString& Message)> OnError;
  // Refused input (read-only, MaxLength); a beep without a handler.
  std::function<void()> OnBeep;
  // After that beep, when MaxLength refused typed text (Kept 0) or cut a paste to Kept units of
  // Given: whoever shows the editor can say why.
  std::function<void(size_t Given, size_t Kept)> OnLimit;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void inputMethodEvent(QInputMethodEvent* Event) override;
  bool event(QEvent* Event) override;

 private:
  void Beep();
  void ReportError(const WideString& Message);
  void StartBlink();
  void StopBlink();
  void MouseDown(QMouseEvent* Event, bool Double);
  QPoint LayoutPoint(const QPoint& Client) const;
  // Runs a clipboard command; a failure is reported, not lost.
  void ClipboardCommand(void (TWideEdit::*Command)());
  WideString LineBreak() const;

  std::unique_ptr<TWideEditArea> FArea;
  std::unique_ptr<TWideIme> FIme;
  std::unique_ptr<QMenu> FPopupMenu;
  std::unique_ptr<TWideEditState> FUndoState;
  QTimer FBlinkTimer;
  int32_t FCaretPos = 0;
  bool FCaretAtLineEnd = false;
  int32_t FCaretX = 0, FCaretY = 0, FCaretCol = 0, FCaretLine = 0;
  bool FCaretVisible = false;
  int32_t FMarginLeft = 0, FMarginTop = 0;
  bool FMouseSelecting = false;
  bool FNewUndoGroup = false;
  int32_t FSelAnchor = 0, FSelEnd = 0;
  bool FSelecting = false;
  int32_t FMaxLength = 0;
  bool FReadOnly = false;
  bool FHideSelection = true;
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
  TQlNewLine FNewLine = nlCrLf;
  bool FWantReturns = true;
  bool FWantSpaces = true;
  bool FAutoKeyboard = false;
  bool FAutoIme = false;
};

}  // namespace ql
