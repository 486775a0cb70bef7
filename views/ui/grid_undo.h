// The translation grid's undo events: typing into a cell, clearing, cutting and pasting a
// selection, hiding and resizing a column. Cell events bring back the node and the cell they were
// recorded on, through the grid of the document's view, before they replay.
#pragma once

#include "core/ql_string.h"
#include "document/undo.h"

namespace ql {

class TGrid;
class TGridCol;
class TNode;

// Inside one document update (no duplicate translation, one refresh at the end); EndUpdate also
// when the work raises.
class TGridDocumentUpdate {
 public:
  explicit TGridDocumentUpdate(TDocument* Document);
  ~TGridDocumentUpdate();
  TGridDocumentUpdate(const TGridDocumentUpdate&) = delete;
  TGridDocumentUpdate& operator=(const TGridDocumentUpdate&) = delete;

 private:
  TDocument* FDocument;
};

class TGridEvent : public TUndoEvent {
 public:
  // The grid of the document's view; nullptr without one.
  TGrid* GetGrid() const;
};

class TGridEditEvent : public TGridEvent {
 public:
  TGridEditEvent(TNode* Node, int Col, int Row, WideString OldText, WideString NewText)
      : FNode(Node), FCol(Col), FRow(Row), FOldText(std::move(OldText)), FNewText(std::move(NewText)) {}
  WideString GetCaption() const override;
  void Undo() override { Write(FOldText); }
  void Redo() override { Write(FNewText); }

 private:
  void Write(const WideString& Text);
  TNode* FNode;  // not owned
  int FCol, FRow;
  WideString FOldText, FNewText;
};

class TGridSelectionEvent : public TGridEvent {
 public:
  TGridSelectionEvent(TNode* Node, int Left, int Top) : FNode(Node), FLeft(Left), FTop(Top) {}

 protected:
  // Selects the node, then the recorded column and row; the grid or nullptr.
  TGrid* RestoreCell();
  // Restores the cell and loads Xml there.
  TGrid* Load(const AnsiString& Xml);

 private:
  TNode* FNode;  // not owned
  int FLeft, FTop;
};

class TGridClearEvent : public TGridSelectionEvent {
 public:
  TGridClearEvent(TNode* Node, int Left, int Top, AnsiString Before)
      : TGridSelectionEvent(Node, Left, Top), FBefore(std::move(Before)) {}
  WideString GetCaption() const override;
  void Undo() override { Load(FBefore); }
  void Redo() override;

 private:
  AnsiString FBefore;
};

class TGridCutEvent : public TGridClearEvent {
 public:
  using TGridClearEvent::TGridClearEvent;
  WideString GetCaption() const override;
};

class TGridPasteEvent : public TGridSelectionEvent {
 public:
  TGridPasteEvent(TNode* Node, AnsiString After, AnsiString Before, int Top, int Left)
      : TGridSelectionEvent(Node, Left, Top), FAfter(std::move(After)), FBefore(std::move(Before)) {}
  WideString GetCaption() const override;
  void Undo() override { Load(FBefore); }
  void Redo() override { Load(FAfter); }

 private:
  AnsiString FAfter, FBefore;
};

class TColumnEvent : public TGridEvent {
 public:
  explicit TColumnEvent(TGridCol* Col) : FCol(Col) {}

 protected:
  TGridCol* FCol;  // not owned
};

class TColumnHideEvent : public TColumnEvent {
 public:
  using TColumnEvent::TColumnEvent;
  WideString GetCaption() const override;
  void Undo() override;
  void Redo() override;
};

class TColumnResizeEvent : public TColumnEvent {
 public:
  TColumnResizeEvent(TGridCol* Col, int NewWidth, int OldWidth)
      : TColumnEvent(Col), FNewWidth(NewWidth), FOldWidth(OldWidth) {}
  WideString GetCaption() const override;
  void Undo() override { Apply(FOldWidth); }
  void Redo() override { Apply(FNewWidth); }

 private:
  void Apply(int Width);
  int FNewWidth, FOldWidth;
};

}  // namespace ql
