// The document's undo stack and the document's own undo events.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "document/document_types.h"

namespace ql {

class TUndoEvent {
 public:
  virtual ~TUndoEvent() = default;
  virtual WideString GetCaption() const = 0;
  virtual bool IsEmpty() const { return false; }
  virtual void Undo() = 0;
  virtual void Redo() = 0;

  TDocument* GetDocument() const;
  TUndoStack* GetStack() const { return FStack; }
  void SetStack(TUndoStack* Stack) { FStack = Stack; }
  // 21 characters or more: the first 20 and "...".
  static WideString ShortenText(const WideString& Text);

 private:
  TUndoStack* FStack = nullptr;  // not owned
};

class TUndoStack {
 public:
  TUndoStack() = default;
  ~TUndoStack() { Clear(); }
  TUndoStack(const TUndoStack&) = delete;
  TUndoStack& operator=(const TUndoStack&) = delete;

  TDocument* GetDocument() const { return FDocument; }
  void SetDocument(TDocument* Document) { FDocument = Document; }
  int GetCount() const { return static_cast<int>(FEvents.size()); }
  TUndoEvent* GetEvent(int Index) const;  // EListError outside the stack
  int GetCurrentIndex() const { return FCurrentIndex; }
  // An empty event is freed; otherwise the redo tail is dropped and the event appended.
  void Push(std::unique_ptr<TUndoEvent> Event);
  void Clear();

  // The state the document was saved in (Qt's clean state): SetClean makes the present one it
  // (the document does when it is saved); the document's modified mark follows it through undo
  // and redo. A change that no step recorded (SealChanges found it) cannot be undone, so no
  // step leads back to that state any more; nor once the steps after it are dropped, nor after
  // Clear of a modified document.
  void SetClean();
  bool IsClean() const { return FCleanIndex == FCurrentIndex; }
  // Where a user's action begins (outside an edit that a step records at its end): the document's
  // changes since the last action began are no step's when that action pushed, undid or redid
  // none.
  void SealChanges();

  // The editor's undo and redo: the current event is undone and the index steps back; redo steps
  // forward and applies that event again. An event that raises leaves the index where it was.
  bool CanUndo() const { return FCurrentIndex >= 0; }
  bool CanRedo() const { return FCurrentIndex + 1 < GetCount(); }
  // The captions for the menu; empty when there is nothing to undo or redo.
  WideString GetUndoCaption() const;
  WideString GetRedoCaption() const;
  void Undo();
  void Redo();

 private:
  static constexpr int NoCleanState = -2;
  uint64_t ChangeSerial() const;
  // After a step undone or redone: its changes are the step's, and the mark follows the state.
  void StepDone();
  TDocument* FDocument = nullptr;  // not owned
  std::vector<std::unique_ptr<TUndoEvent>> FEvents;
  int FCurrentIndex = -1;
  int FCleanIndex = -1;
  uint64_t FAccounted = 0;       // the document's change serial at the last seal
  bool FStepSinceSeal = false;  // a step was pushed, undone or redone since
};

class TDocumentEvent : public TUndoEvent {};

class TSelectLanguageEvent : public TDocumentEvent {
 public:
  TSelectLanguageEvent(TLanguage* OldLanguage, TLanguage* NewLanguage)
      : FOldLanguage(OldLanguage), FNewLanguage(NewLanguage) {}
  WideString GetCaption() const override;
  void Undo() override;
  void Redo() override;

 private:
  TLanguage* FOldLanguage;  // not owned
  TLanguage* FNewLanguage;  // not owned
};

class TDuplicateTranslation : public TQlObject {
  QL_CLASS(TDuplicateTranslation, TQlObject)

 public:
  TDuplicateTranslation();
  ~TDuplicateTranslation() override;
  void Revert();
  void Restore();
  TRow* Row = nullptr;  // not owned
  int32_t LanguageIndex = 0;
  std::unique_ptr<TTranslation> Copy;
};

class TDuplicateRow : public TQlObject {
  QL_CLASS(TDuplicateRow, TQlObject)

 public:
  void Add(int32_t Index, const TTranslation& Translation);
  void Undo();
  void Redo();
  TRow* Row = nullptr;  // not owned
  int GetCount() const { return FTranslations.Count(); }

 private:
  TMyList FTranslations;  // owning TDuplicateTranslation
};

class TTranslateDuplicatesEvent : public TDocumentEvent {
 public:
  WideString GetCaption() const override;
  bool IsEmpty() const override { return FRows.Count() == 0; }
  void Undo() override;
  void Redo() override;
  void AddRow(std::unique_ptr<TDuplicateRow> DuplicateRow);

 private:
  TMyList FRows;  // owning TDuplicateRow
};

// The translations that a document command changed (a memory or machine translation run, an
// import): undo puts back each as it was, redo sets it again as the command left it.
class TTranslationsEvent : public TDocumentEvent {
 public:
  // Copies the translations of LanguageIndex (every language for -1) of every row as they are.
  TTranslationsEvent(const TDocument& Document, int LanguageIndex, WideString Caption);
  // Copies nothing yet: the command names each translation it is about to change (Record).
  explicit TTranslationsEvent(WideString Caption);
  ~TTranslationsEvent() override;
  // Copies the translation of Row at LanguageIndex as it is, before the command changes it.
  void Record(TRow& Row, int LanguageIndex);
  // After the command: keeps the translations that changed, with their new state.
  void Finish();
  WideString GetCaption() const override { return FCaption; }
  // The command's name may be known only at its end.
  void SetCaption(WideString Caption) { FCaption = std::move(Caption); }
  bool IsEmpty() const override { return FChanges.empty(); }
  void Undo() override;
  void Redo() override;

 private:
  struct TChange;
  // Every changed translation takes its state before or after the command.
  void Apply(std::unique_ptr<TTranslation> TChange::*State);
  WideString FCaption;
  std::vector<TChange> FChanges;  // before Finish: every translation copied
};

class TAutoTranslateEvent : public TDocumentEvent {
 public:
  TAutoTranslateEvent(WideString NativeText, WideString TranslationText)
      : FNativeText(std::move(NativeText)), FTranslationText(std::move(TranslationText)) {}
  WideString GetCaption() const override;
  bool IsEmpty() const override { return FRows.empty(); }
  void Undo() override;
  void Redo() override;
  void AddRow(TRow* Row) { FRows.push_back(Row); }
  const WideString& GetNativeText() const { return FNativeText; }
  size_t GetRowCount() const { return FRows.size(); }

 private:
  WideString FNativeText;
  WideString FTranslationText;
  std::vector<TRow*> FRows;  // not owned
};

// The node menu's status for a subtree (TNode::SetStatusAll): undo puts back the status of every
// node and row it changed, and the old native a row dropped when it left "Changed"; redo sets the
// status again. The stack is cleared before nodes or rows go (scan, build, target removal).
class TNodeStatusEvent : public TDocumentEvent {
 public:
  // Records the subtree of Node as it stands, before the status is set.
  TNodeStatusEvent(TNode& Node, TRowStatus Status);
  ~TNodeStatusEvent() override;
  WideString GetCaption() const override;
  // Nothing in the subtree had another status.
  bool IsEmpty() const override;
  void Undo() override;
  void Redo() override;

 private:
  struct TRowState {
    TRow* Row;  // not owned
    TRowStatus Status;
    std::unique_ptr<TField> OldNative;
  };
  void Record(TNode& Node);
  TNode* FNode;  // not owned
  TRowStatus FStatus;
  std::vector<std::pair<TNode*, TRowStatus>> FNodes;  // those with another status
  std::vector<TRowState> FRows;                       // those with another status
};

}  // namespace ql
