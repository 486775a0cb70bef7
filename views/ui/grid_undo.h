// The translation grid's undo events: typing into a cell, clearing, cutting and pasting a
// selection, hiding and resizing a column. Cell events bring back the node they were recorded on,
// through the grid of the document's view, and find their cells again by the rows and columns
// those cells showed, not by where they stood: a sort, a filter or a column shown or hidden in
// between moves cells, and a replay must write into the cells it was recorded on.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/ql_string.h"
#include "core/translation_enums.h"
#include "document/undo.h"
#include "views/ui/grid_selection.h"

namespace ql {

class TGrid;
class TGridCol;
class TGridRow;
class TField;
class TFieldList;
class TLink;
class TNode;
class TRow;

// Inside one document update (no duplicate translation, one refresh at the end); EndUpdate also
// when the work raises.
class TGridDocumentUpdate {
 public:
  explicit TGridDocumentUpdate(TDocument* Document);
  // The rows changed are Node's: the tree repaints that node alone.
  TGridDocumentUpdate(TDocument* Document, const TNode* Node);
  ~TGridDocumentUpdate();
  TGridDocumentUpdate(const TGridDocumentUpdate&) = delete;
  TGridDocumentUpdate& operator=(const TGridDocumentUpdate&) = delete;

 private:
  TDocument* FDocument;
  const TNode* FNode = nullptr;
  bool FOneNode = false;
};

// A column by what it shows: its kind and, for a translation column, its language. Columns are
// owned by the grid or by their language and may be gone and made again before a replay.
struct TGridColKey {
  int Kind = -1;
  AnsiString LanguageId;
  static TGridColKey Of(const TGridCol& Col);
  // The grid's column of that kind (a translation column: its language's), shown or not;
  // nullptr when there is none now.
  TGridCol* Find(TGrid& Grid) const;
  bool operator==(const TGridColKey&) const = default;
};

// A project row as an event remembers it. The address is only compared with rows that exist, never
// followed; the link and its name tell a row made again at a freed row's address from the old one.
struct TGridRowKey {
  const TRow* Row = nullptr;
  const TLink* Link = nullptr;
  WideString Name;
  static TGridRowKey Of(const TRow& Row);
  bool Matches(const TRow& Candidate) const;
};

// The columns and rows of a block of cells as they stood when an event was made; offsets count
// from the block's top-left corner (Left, Top in grid indexes then).
struct TGridPlaces {
  TGridPlaces() = default;
  // The visible columns and the shown rows of Area that exist in the grid.
  TGridPlaces(TGrid& Grid, const TGridArea& Area);
  int Left = 0, Top = 0;
  std::vector<TGridColKey> Cols;
  std::vector<TGridRowKey> Rows;
  // The document's current language then: the comment and status columns show that language's.
  AnsiString LanguageId;
};

class TGridEvent : public TUndoEvent {
 public:
  // The grid of the document's view; nullptr without one.
  TGrid* GetGrid() const;
};

class TGridCellEvent : public TGridEvent {
 public:
  TGridCellEvent(TNode* Node, TGridPlaces Places) : FNode(Node), FPlaces(std::move(Places)) {}

 protected:
  // Selects the recorded node when it still exists; the grid, or nullptr when the node or the
  // grid is gone (the replay then does nothing).
  TGrid* RestoreNode();
  // Brings back the node and the one recorded cell, makes it current and runs Write on it inside
  // one document update; nothing when the cell is gone.
  void ReplayCell(const std::function<void(TGrid& Grid, TGridCol& Col, TGridRow& Row)>& Write);
  TNode* FNode;  // not owned; compared with the document's nodes before use
  TGridPlaces FPlaces;
};

// What the text of a translation cell does not say of its translation: whether the value was
// null (an empty text is not), its status and its match percent.
struct TGridTranslationState {
  bool Recorded = false;  // the cell is a translation's
  bool Null = true;
  TTranslationStatus Status = tsNotReady;
  uint8_t Percent = 100;
  static TGridTranslationState Of(const TGridCol& Col, const TGridRow& Row);
  // Onto the cell's translation again, after its text was written.
  void Restore(const TGridCol& Col, const TGridRow& Row) const;
};

class TGridEditEvent : public TGridCellEvent {
 public:
  TGridEditEvent(TNode* Node, TGridPlaces Cell, WideString OldText, WideString NewText)
      : TGridCellEvent(Node, std::move(Cell)), FOldText(std::move(OldText)), FNewText(std::move(NewText)) {}
  // The cell of Col and Row, just written; Before, the state of its translation before the write,
  // comes back with the old text (and the state now with the new one).
  TGridEditEvent(TNode* Node, const TGridCol& Col, const TGridRow& Row, WideString OldText, WideString NewText,
                 const TGridTranslationState& Before = {});
  WideString GetCaption() const override;
  void Undo() override { Write(FOldText, FBefore); }
  void Redo() override { Write(FNewText, FAfter); }

 private:
  void Write(const WideString& Text, const TGridTranslationState& State);
  WideString FOldText, FNewText;
  TGridTranslationState FBefore, FAfter;
};

// A value no text stands for (a picture pasted into a cell): the cell's field before and after,
// kept whole.
class TGridValueEvent : public TGridCellEvent {
 public:
  TGridValueEvent(TNode* Node, const TGridCol& Col, const TGridRow& Row, WideString Caption,
                  std::unique_ptr<TField> Before, std::unique_ptr<TField> After);
  ~TGridValueEvent() override;
  WideString GetCaption() const override { return FCaption; }
  void Undo() override { Write(*FBefore); }
  void Redo() override { Write(*FAfter); }

 private:
  void Write(const TField& Value);
  WideString FCaption;
  std::unique_ptr<TField> FBefore, FAfter;
};

class TGridSelectionEvent : public TGridCellEvent {
 public:
  using TGridCellEvent::TGridCellEvent;

 protected:
  // Writes the cells of Xml back into the cells they came from (with Clear, then clears them)
  // and shows them: as the recorded selection when they still stand where they stood.
  void Load(const AnsiString& Xml, bool Clear = false);
};

class TGridClearEvent : public TGridSelectionEvent {
 public:
  TGridClearEvent(TNode* Node, TGridPlaces Places, AnsiString Before)
      : TGridSelectionEvent(Node, std::move(Places)), FBefore(std::move(Before)) {}
  WideString GetCaption() const override;
  void Undo() override { Load(FBefore); }
  void Redo() override { Load(FBefore, true); }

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
  TGridPasteEvent(TNode* Node, TGridPlaces Places, AnsiString After, AnsiString Before)
      : TGridSelectionEvent(Node, std::move(Places)), FAfter(std::move(After)), FBefore(std::move(Before)) {}
  WideString GetCaption() const override;
  void Undo() override { Load(FBefore); }
  void Redo() override { Load(FAfter); }

 private:
  AnsiString FAfter, FBefore;
};

// Column events name their column by kind and language and look it up when they replay: the grid
// that owned the column may have been replaced, or the language gone.
class TColumnEvent : public TGridEvent {
 public:
  explicit TColumnEvent(const TGridCol& Col) : FCol(TGridColKey::Of(Col)) {}

 protected:
  // The column now; nullptr when there is none (the replay does nothing).
  TGridCol* FindCol() const;
  TGridColKey FCol;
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
  TColumnResizeEvent(const TGridCol& Col, int NewWidth, int OldWidth)
      : TColumnEvent(Col), FNewWidth(NewWidth), FOldWidth(OldWidth) {}
  WideString GetCaption() const override;
  void Undo() override { Apply(FOldWidth); }
  void Redo() override { Apply(FNewWidth); }

 private:
  void Apply(int Width);
  int FNewWidth, FOldWidth;
};

// A command of the row menu over the selected rows. Undo puts back what each row held before
// (its comment, limits, message-string kind, enabled and hidden flags and status; for a command
// that Clears the rows, also its old native and its translations); redo runs the command on the
// rows again. A row is touched only while its node still holds it.
class TGridRowsEvent : public TGridEvent {
 public:
  TGridRowsEvent(TNode* Node, WideString Caption, bool Clears, std::function<void(TRow&)> Action);
  ~TGridRowsEvent() override;
  // Runs the command on Rows, each remembered as it stands just before. For a command that clears
  // them, their comments and their translations' comments and values are taken over, not copied.
  void Run(const std::vector<TRow*>& Rows);
  WideString GetCaption() const override { return FCaption; }
  bool IsEmpty() const override;
  void Undo() override;
  void Redo() override;

 private:
  struct TRowState;
  struct TTranslationState;
  // Runs Change on every recorded row that still exists, inside one document update, then
  // shows the recorded node's rows anew.
  void Replay(const std::function<void(TRowState& State, TRow& Row)>& Change);
  // The comments and values of the row and its translations and those the event holds trade
  // places.
  void ExchangeContents(TRowState& State, TRow& Row);
  // With Clears: the row's old native copied, its comments and values taken over.
  void TakeContents(TRowState& State, TRow& Row);
  // Where the next row's translations begin in FTranslations.
  size_t NextFirst(const TRowState& State) const;
  TNode* FNode;  // not owned; compared with the document's nodes before use
  WideString FCaption;
  bool FClears;
  std::function<void(TRow&)> FAction;
  std::vector<TRowState> FRows;
  std::vector<TTranslationState> FTranslations;
};

// Rows excluded by their context or native value: the document's exclusion lists before and
// after the command.
class TGridExcludeEvent : public TGridEvent {
 public:
  // Takes the lists as they are now as the state before.
  TGridExcludeEvent(const TDocument& Document, WideString Caption);
  ~TGridExcludeEvent() override;
  // Takes the lists as they are now as the state after.
  void RecordAfter(const TDocument& Document);
  WideString GetCaption() const override { return FCaption; }
  bool IsEmpty() const override;
  void Undo() override { Apply(FContextsBefore, *FNativesBefore); }
  void Redo() override { Apply(FContextsAfter, *FNativesAfter); }

 private:
  void Apply(const std::vector<WideString>& Contexts, const TFieldList& Natives);
  WideString FCaption;
  std::vector<WideString> FContextsBefore, FContextsAfter;
  std::unique_ptr<TFieldList> FNativesBefore, FNativesAfter;
};

}  // namespace ql
