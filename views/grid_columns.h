// The columns of the translation grid, one class per kind of information, with the kind number
// by which the document names a column. This is the engine side of the columns: kind, caption,
// alignment, width, sort order, visibility and edit permission. Measuring, painting, cell texts
// and menus come with the painting grid.
#pragma once

#include <cstdint>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/view_hooks.h"
#include "document/document_types.h"
#include "views/grid_host.h"
#include "views/grid_rows.h"

namespace ql {


// Column kinds; the translation column (7) exists once per project language.
inline constexpr int ckIndex = 0;
inline constexpr int ckDataType = 1;
inline constexpr int ckComponent = 2;
inline constexpr int ckProperty = 3;
inline constexpr int ckContext = 4;
inline constexpr int ckNative = 5;
inline constexpr int ckOldNative = 6;
inline constexpr int ckTranslation = 7;
inline constexpr int ckTranslationComment = 8;
inline constexpr int ckTranslationStatus = 9;
inline constexpr int ckMaxChars = 10;
inline constexpr int ckMaxPixels = 11;
inline constexpr int ckMessageString = 12;
inline constexpr int ckRowComment = 13;
inline constexpr int ckRowStatus = 14;

class TGridObject : public TQlObject {
  QL_ABSTRACT_CLASS(TGridObject, TQlObject)

 public:
  TGridHost* GetGrid() const { return FGrid; }
  // The grid's document; nullptr without one.
  TDocument* GetDocument() const { return FDocument; }
  void SetGrid(TGridHost* Grid, TDocument* Document) {
    FGrid = Grid;
    FDocument = Document;
  }
  virtual void Invalidate() = 0;
  // The object's context menu: its own commands first (none in the base).
  virtual void FillPopupMenu(TQlPopupMenu& /*Menu*/) {}

 private:
  TGridHost* FGrid = nullptr;      // not owned
  TDocument* FDocument = nullptr;  // not owned
};

// An object with a header or index cell that can be held down.
class TFixedGridObject : public TGridObject {
  QL_ABSTRACT_CLASS(TFixedGridObject, TGridObject)

 public:
  bool GetPressed() const { return FPressed; }
  void SetPressed(bool Value);

 private:
  bool FPressed = false;
};

enum TColumnSort : unsigned char { csNone, csAscending, csDescending };

class TGridCol : public TFixedGridObject {
  QL_ABSTRACT_CLASS(TGridCol, TFixedGridObject)

 public:
  // Creation through the class (QlCreate, by name) starts the column at IsVisibleByDefault.
  void Initialize() override;
  void Invalidate() override;  // through the grid, when there is one
  // The sort orders, "Hide" (unless fixed) and "Select All".
  void FillPopupMenu(TQlPopupMenu& Menu) override;

  virtual uint8_t GetAlignment() const { return Alignment; }  // 0 left, 1 right, 2 centre
  virtual int GetKind() const = 0;
  virtual WideString GetCaption() const = 0;
  virtual bool IsFixed() const { return false; }  // a fixed column cannot be hidden
  virtual bool IsReadOnly() const { return true; }
  virtual bool IsVisibleByDefault() const { return false; }
  virtual bool IsWordWrap() const { return false; }
  // Runs when the column is hidden.
  virtual void Hidden() {}
  // The translation the column shows for Row; nullptr for all but translation columns.
  virtual TTranslation* GetTranslation(const TRow& /*Row*/) const { return nullptr; }
  // The value field shown, and the native field an editor is set up from; nullptr for text columns.
  virtual TField* GetField(const TGridRow& /*Row*/) const { return nullptr; }
  virtual TField* GetNativeField(const TGridRow& /*Row*/) const { return nullptr; }
  // The language of the cell text (code page, direction): the document's native language.
  virtual TLanguage* GetLanguage(const TGridRow& Row) const;
  virtual WideString GetText(const TGridRow& Row) const = 0;
  // The cell's own font when it is not the grid's: false keeps the grid font.
  virtual bool GetCellFont(const TGridRow& /*Row*/, WideString& /*Name*/, int& /*Size*/) const { return false; }
  virtual void SetText(TGridRow& /*Row*/, const WideString& /*Text*/) {}
  virtual void Clear(TGridRow& /*Row*/) {}
  // Runs when the cell becomes current.
  virtual void Select(TGridRow& /*Row*/) {}
  // A key on the current cell; Key 0 when taken.
  virtual void KeyDown(TGridRow& /*Row*/, int& /*Key*/) {}
  // The project language whose keyboard layout the column wants; nullptr: the default one.
  virtual TLanguage* GetKeyboardLanguage() const { return nullptr; }
  // The column became current: the keyboard layout of its keyboard language (the grid decides
  // whether it switches layouts); the translation column first makes its language current.
  virtual void Activated();

  int32_t GetWidth() const { return FWidth; }
  // Values at or below 0 become 1.
  void SetWidth(int32_t Value) { FWidth = Value <= 0 ? 1 : Value; }
  bool GetVisible() const { return FVisible; }
  // Stores the value; hiding runs Hidden; in a grid: width 100, the columns rebuilt (widths reset
  // when showing), no sort order, and the grid's current cell kept on a visible column.
  void SetVisible(bool Value);
  TColumnSort GetSort() const { return FSort; }
  // Through the grid (which sorts or reloads its rows) when there is one.
  void SetSort(TColumnSort Value);
  // Stores the flag only (the grid, while it swaps language columns).
  void StoreVisible(bool Value) { FVisible = Value; }
  // Stores the order only (the grid, while it applies a sort).
  void StoreSort(TColumnSort Value) { FSort = Value; }
  // None, ascending, descending, none.
  void CycleSort() { SetSort(static_cast<TColumnSort>((FSort + 1) % 3)); }
  // The menu commands: hidden with an undo event; every cell of the column selected.
  void Hide();
  void SelectAll();

  uint8_t Alignment = 0;
  int32_t Index = 0;  // among the grid's visible columns
  int32_t Left = 0;   // x of the left edge in the grid
  uint32_t DrawFlags = 0;

 protected:
  // The document's exchanged flag (false without a document).
  bool IsExchanged() const;

 private:
  int32_t FWidth = 100;
  TColumnSort FSort = csNone;
  bool FVisible = false;
};

class TTextCol : public TGridCol {
  QL_ABSTRACT_CLASS(TTextCol, TGridCol)
};

// Texts wrapped at "." boundaries.
class TPathCol : public TTextCol {
  QL_ABSTRACT_CLASS(TPathCol, TTextCol)

 public:
  bool IsWordWrap() const override { return true; }
};

// Columns that show a value field.
class TFieldCol : public TGridCol {
  QL_ABSTRACT_CLASS(TFieldCol, TGridCol)

 public:
  bool IsWordWrap() const override { return true; }
};

class TIndexCol : public TTextCol {
  QL_CLASS(TIndexCol, TTextCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  TIndexCol() { Alignment = 1; }
  int GetKind() const override { return ckIndex; }
  WideString GetCaption() const override;
};

class TDataTypeCol : public TTextCol {
  QL_CLASS(TDataTypeCol, TTextCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckDataType; }
  WideString GetCaption() const override;
};

class TComponentCol : public TTextCol {
  QL_CLASS(TComponentCol, TTextCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckComponent; }
  WideString GetCaption() const override;
};

class TPropertyCol : public TPathCol {
  QL_CLASS(TPropertyCol, TPathCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckProperty; }
  WideString GetCaption() const override;
};

class TContextCol : public TPathCol {
  QL_CLASS(TContextCol, TPathCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckContext; }
  WideString GetCaption() const override;
  bool IsVisibleByDefault() const override { return true; }
};

class TNativeCol : public TFieldCol {
  QL_CLASS(TNativeCol, TFieldCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckNative; }
  WideString GetCaption() const override;
  bool IsFixed() const override { return true; }
  bool IsVisibleByDefault() const override { return true; }
  TField* GetField(const TGridRow& Row) const override;
  TField* GetNativeField(const TGridRow& Row) const override;
  TLanguage* GetLanguage(const TGridRow& Row) const override;  // the target's native language
  // "Run" (the active target's source file) above the base items, with an active target.
  void FillPopupMenu(TQlPopupMenu& Menu) override;
};

class TOldNativeCol : public TFieldCol {
  QL_CLASS(TOldNativeCol, TFieldCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckOldNative; }
  WideString GetCaption() const override;
  TField* GetField(const TGridRow& Row) const override;
  TField* GetNativeField(const TGridRow& Row) const override;
  TLanguage* GetLanguage(const TGridRow& Row) const override;
};

// One project language's translations; owned by the language, not registered.
class TTranslationCol : public TFieldCol, public ITranslationCol {
  QL_CLASS(TTranslationCol, TFieldCol)

 public:
  ~TTranslationCol() override;
  TLanguage* GetLanguage() const { return FLanguage; }
  void SetLanguage(TLanguage* Language) { FLanguage = Language; }

  int GetKind() const override { return ckTranslation; }
  WideString GetCaption() const override;                 // the language's name
  uint8_t GetAlignment() const override;                   // right for a right-to-left language
  bool IsReadOnly() const override;                        // unless its language is the current one
  TTranslation* GetTranslation(const TRow& Row) const override;  // at the language's index
  TField* GetField(const TGridRow& Row) const override;
  TField* GetNativeField(const TGridRow& Row) const override;
  TLanguage* GetLanguage(const TGridRow& Row) const override;  // its own
  WideString GetText(const TGridRow& Row) const override;
  // The language's font when it is not the default one, its size rounded to whole points.
  bool GetCellFont(const TGridRow& Row, WideString& Name, int& Size) const override;
  // Only while the language is current: the value takes the text as display text and, unless
  // the grid's editor is open (Typing), runs the translation's edit rules.
  void SetText(TGridRow& Row, const WideString& Text) override;
  void Clear(TGridRow& Row) override;
  void Select(TGridRow& Row) override;
  TLanguage* GetKeyboardLanguage() const override;  // the document's current language
  void Activated() override;
  // While its language is current: the document's build, run, translate, pseudo-translation and
  // import commands for that language, then the base items.
  void FillPopupMenu(TQlPopupMenu& Menu) override;
  // When its language was current, the document selects the language of each still-visible
  // translation column in turn.
  void Hidden() override;
  bool Typing = false;

  // The language shows, hides and sizes its column.
  void SetVisible(bool Value) override { TGridCol::SetVisible(Value); }
  int GetWidth() const override { return TGridCol::GetWidth(); }
  void SetWidth(int Width) override { TGridCol::SetWidth(Width); }

 private:
  TLanguage* FLanguage = nullptr;  // not owned
};

class TTranslationCommentCol : public TTextCol {
  QL_CLASS(TTranslationCommentCol, TTextCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckTranslationComment; }
  WideString GetCaption() const override;
  bool IsReadOnly() const override { return false; }
  bool IsWordWrap() const override { return true; }
  void SetText(TGridRow& Row, const WideString& Text) override;
  void Clear(TGridRow& Row) override;
};

// Read-only: space cycles the status instead.
class TTranslationStatusCol : public TTextCol {
  QL_CLASS(TTranslationStatusCol, TTextCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckTranslationStatus; }
  WideString GetCaption() const override;
  void Select(TGridRow& Row) override;
  // Space (or the input method's process key) cycles the status of a translated row.
  void KeyDown(TGridRow& Row, int& Key) override;
};

class TMaxCharsCol : public TTextCol {
  QL_CLASS(TMaxCharsCol, TTextCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckMaxChars; }
  WideString GetCaption() const override;
  bool IsReadOnly() const override { return IsExchanged(); }
  void SetText(TGridRow& Row, const WideString& Text) override;
  void Clear(TGridRow& Row) override;
};

class TMaxPixelsCol : public TTextCol {
  QL_CLASS(TMaxPixelsCol, TTextCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckMaxPixels; }
  WideString GetCaption() const override;
  bool IsReadOnly() const override { return IsExchanged(); }
  void SetText(TGridRow& Row, const WideString& Text) override;
  void Clear(TGridRow& Row) override;
};

class TMessageStringCol : public TTextCol {
  QL_CLASS(TMessageStringCol, TTextCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckMessageString; }
  WideString GetCaption() const override;
  bool IsReadOnly() const override { return IsExchanged(); }
  void SetText(TGridRow& Row, const WideString& Text) override;
  void Clear(TGridRow& Row) override;
};

class TRowCommentCol : public TTextCol {
  QL_CLASS(TRowCommentCol, TTextCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckRowComment; }
  WideString GetCaption() const override;
  bool IsReadOnly() const override { return IsExchanged(); }
  void SetText(TGridRow& Row, const WideString& Text) override;
  void Clear(TGridRow& Row) override;
  bool IsWordWrap() const override { return true; }
};

class TRowStatusCol : public TTextCol {
  QL_CLASS(TRowStatusCol, TTextCol)

 public:
  WideString GetText(const TGridRow& Row) const override;
  int GetKind() const override { return ckRowStatus; }
  WideString GetCaption() const override;
  bool IsReadOnly() const override { return IsExchanged(); }
  // Space toggles between new and in use.
  void KeyDown(TGridRow& Row, int& Key) override;
};

// Start-up registration of the grid's classes: the fourteen column classes with the column
// factory (and by name), in kind order, and TGridFilter by name; then the desktop services, so
// each document's desktop gets a grid filter and the columns shown by default.
void RegisterGridClasses();

}  // namespace ql
