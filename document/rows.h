// Rows and translations: a translatable value with its native and old native, its settings and
// one translation per project language; a non-owning list of rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "document/document_types.h"
#include "document/object_pool.h"

namespace ql {

// What the translation edit rules read from the "settings" section of the options. The options
// hand them over through SetTranslationEditSettingsSource once they are loaded; without a source
// the defaults of the options file apply.
struct TTranslationEditSettings {
  bool AutoClearComment = false;
  bool AutoModifyStatus = true;
  TTranslationStatus ModifyStatus = tsTranslated;
  bool AutoTranslateDuplicates = true;
  bool AutoSelectStatus = false;
  TTranslationStatus SelectStatus = tsNotReady;
};
using TTranslationEditSettingsSource = std::function<TTranslationEditSettings()>;
void SetTranslationEditSettingsSource(TTranslationEditSettingsSource Source);
TTranslationEditSettings GetTranslationEditSettings();

// A text that is empty for nearly every object (comments): one pointer in the object, the text
// (its length and units) in one pool block of its own only while it is not empty.
class TRareText {
 public:
  WideStringView Get() const { return FText.View(); }
  void Set(WideStringView Text) { FText.Assign(Text); }
  bool empty() const { return FText.empty(); }
  void clear() noexcept { FText.clear(); }
  void swap(TRareText& Other) noexcept { FText.swap(Other.FText); }

 private:
  TPooledText FText;
};

class TTranslationList;

class TTranslation final : public TQlXmlObject {
  QL_CLASS(TTranslation, TQlXmlObject)
  QL_POOLED_OBJECTS

 public:
  TTranslation();
  ~TTranslation() override;
  // Comment, language index, percent, hidden, status, test flag and a copy of the value (the
  // translation's own value field is freed when the source has none).
  void Assign(const TQlObject& Source) override;

  TLanguage* GetLanguage() const;
  TDocument* GetDocument() const;
  TField* GetNative() const;
  // The row whose list holds the translation; nullptr for one of its own (a copy).
  TRow* GetRow() const;
  TField* GetValue() const { return FValue.get(); }
  int32_t GetLanguageIndex() const { return FLanguageIndex; }
  bool IsStringRow() const;
  bool IsEmpty() const;  // null value and empty comment
  bool HasContent() const { return !IsEmpty(); }

  WideStringView GetComment() const { return FComment.Get(); }
  void SetComment(const WideString& Text);
  // The comment and Comment trade places, without notifications: a command that empties comments
  // keeps them and puts them back without copying them.
  void ExchangeComment(TRareText& Comment) noexcept { FComment.swap(Comment); }
  bool GetHidden() const { return FHidden; }
  void SetHidden(bool Value) { FHidden = Value; }
  uint8_t GetPercent() const { return FPercent; }
  void SetPercent(uint8_t Value);
  TTranslationStatus GetStatus() const { return FStatus; }
  // An empty translation accepts only tsNotReady.
  void SetStatus(TTranslationStatus Value);
  bool GetTest() const { return FTest; }
  void SetTest(bool Value) { FTest = Value; }
  void CycleStatus();
  // Comment empty, percent 100, tsNotReady, value null.
  void Reset();
  // A new null value of the row's field class, attached to this translation.
  void CreateValue();
  // Puts Value (a field of the value's class, or nullptr) in place of the value and hands the
  // value out: a command keeps a value it empties and puts it back without copying it.
  std::unique_ptr<TField> ExchangeValue(std::unique_ptr<TField> Value);
  // String rows: the value becomes the pseudo-translation of the native made by the language's
  // test settings, and the test flag is set.
  void MakeTest();
  void ClearTest();
  void DropIntegerSameAsNative();
  void ApplySelectStatus();
  // Run by the value's Edited: status and comment rules, then the row's duplicate translation.
  void ApplyEditRules();

  // Set by the reader.
  void SetFields(WideStringView Comment, uint8_t Percent, bool Hidden, TTranslationStatus Status, bool Test) {
    FComment.Set(Comment);
    FPercent = Percent;
    FHidden = Hidden;
    FStatus = Status;
    FTest = Test;
  }

 private:
  friend class TRow;  // makes a row's translations and their values in one go
  friend class TTranslationList;  // places them and gives them their slots
  // Set by the row that makes the translation.
  void Bind(int32_t LanguageIndex) { FLanguageIndex = LanguageIndex; }

  // The slot of a translation that no list holds.
  static constexpr std::uint16_t NoSlot = (1u << 14) - 1;
  // Ordered by size: a project holds one translation per row and language, in 32 bytes.
  TRareText FComment;
  std::unique_ptr<TField> FValue;
  int32_t FLanguageIndex = 0;
  uint8_t FPercent = 100;
  TTranslationStatus FStatus = tsNotReady;
  // Its place in its block of the row's list, which leads to the row (TTranslationList).
  std::uint16_t FSlot : 14 = NoSlot;
  bool FHidden : 1 = false;
  bool FTest : 1 = false;
};

// A row's translations, one per project language, made in place in pool blocks of the list's
// own: no block and no list slot for each. The first block has room for as many as the list was
// first given room for, a further one for as many as room was asked for, or, when the list
// grows one by one (a language added to a project adds one to every row), for as many as all
// the blocks before it; none holds more than a pooled object does, and none moves once made.
// Each block begins with a word that leads to the row, which a translation finds from its slot.
class TTranslationList {
 public:
  // The row, or, with the low bit set, the list's TMore once it has blocks past the first.
  struct THead {
    std::uintptr_t Owner;
  };
  // The bytes of a block of Count translations.
  static constexpr std::size_t BlockBytes(std::size_t Count) { return sizeof(THead) + Count * sizeof(TTranslation); }
  // The most translations a block holds.
  static constexpr std::size_t MostInBlock = (pool_detail::LargestPooledObject - sizeof(THead)) / sizeof(TTranslation);
  static TRow* RowOf(const THead& Head) {
    if (Head.Owner & 1) [[unlikely]]
      return MoreOf(Head)->Row;
    return reinterpret_cast<TRow*>(Head.Owner);
  }

  TTranslationList() = default;
  TTranslationList(const TTranslationList&) = delete;
  TTranslationList& operator=(const TTranslationList&) = delete;
  ~TTranslationList();

  bool empty() const { return FSize == 0; }
  std::size_t size() const { return FSize; }
  // Index below size().
  [[gnu::always_inline]] TTranslation* operator[](std::size_t Index) const {
    if (Index < FFirstCount) [[likely]]
      return Items(FFirst) + Index;
    return Later(Index);
  }
  // Room for Count translations, the blocks naming Row (std::bad_alloc: nothing changed).
  void reserve(TRow* Row, std::size_t Count) {
    if (Count > FFirstCount) Grow(Row, Count);
  }
  // A new translation (default state) at the end, made in room there is or in a new block
  // (std::bad_alloc: nothing changed).
  TTranslation* emplace_back(TRow* Row) {
    if (FSize < FFirstCount) [[likely]]
      return Place(FFirst, FSize++);
    return EmplaceLater(Row);
  }
  void pop_back() noexcept;
  // The first translation, made in Block (a pool block of BlockBytes(1)) while the list has no
  // block.
  TTranslation* AdoptFirst(void* Block, TRow* Row) noexcept {
    FFirst = static_cast<THead*>(Block);
    FFirst->Owner = reinterpret_cast<std::uintptr_t>(Row);
    FFirstCount = 1;
    FSize = 1;
    return Place(FFirst, 0);
  }

 private:
  // What a list with blocks past the first has (seldom: a language added to a project).
  struct TBlock {
    THead* Head;
    std::size_t Room;
  };
  struct TMore {
    TRow* Row;
    std::vector<TBlock> Blocks;  // past the first, in order
  };
  static TMore* MoreOf(const THead& Head) { return reinterpret_cast<TMore*>(Head.Owner & ~std::uintptr_t(1)); }
  static TTranslation* Items(THead* Head) { return reinterpret_cast<TTranslation*>(Head + 1); }
  static TTranslation* Place(THead* Head, std::size_t Slot) noexcept {
    auto* Translation = ::new (Items(Head) + Slot) TTranslation();
    Translation->FSlot = static_cast<std::uint16_t>(Slot) & TTranslation::NoSlot;
    return Translation;
  }
  // The block past the first that holds Index, and Index's slot in it.
  THead* BlockOf(std::size_t Index, std::size_t& Slot) const;
  TTranslation* Later(std::size_t Index) const;
  TTranslation* EmplaceLater(TRow* Row);
  // Room for Count; a further block for as many as are missing, or (OneByOne) at least for as
  // many as there is room for.
  void Grow(TRow* Row, std::size_t Count, bool OneByOne = false);
  THead* FFirst = nullptr;
  // Counts of 32 bits: a row has a translation per project language, a few hundred at most.
  std::uint32_t FSize = 0;
  std::uint32_t FFirstCount = 0;  // the room of the first block
};

inline TRow* TTranslation::GetRow() const {
  if (FSlot == NoSlot) return nullptr;
  const auto* Head = reinterpret_cast<const TTranslationList::THead*>(reinterpret_cast<const char*>(this) -
                                                                        std::size_t(FSlot) * sizeof(TTranslation)) -
                     1;
  return TTranslationList::RowOf(*Head);
}

class TRow final : public TQlObject {
  QL_CLASS(TRow, TQlObject)
  QL_POOLED_OBJECTS

 public:
  TRow();
  ~TRow() override;
  // Takes over another row's user data: comment, enabled and hidden flags, limits, message-string
  // kind and the translations by language index. The native, status and links stay this row's own.
  void Assign(const TQlObject& Source) override;

  // Binding and structure. SetData raises "Null value of Data in %s" for a nil link.
  void SetData(TLink* Link);
  // SetData for a row just made for a link of the text class under Node in Document, which
  // processes (a scan): the native's text becomes Native cut to MaxLength (0: whole), as the
  // native's SetText sets it then.
  void SetFirstData(TLink* Link, TNode& Node, TDocument& Document, WideStringView Native, int32_t MaxLength);
  // A new row given its first data as SetFirstData gives it in a project of one language, Native
  // cut already, with all its blocks cut from the thread's run at once; the caller marks the
  // document modified and adds the row to its node. Nullptr, nothing made, in a project of other
  // than one language or while no TPoolAllocateBatch lives.
  static TRow* MakeFirstFromRun(TLink* Link, int Languages, WideStringView Native);
  TLink* GetLink() const { return FLink; }
  TFieldClass GetFieldClass() const;
  bool IsStringRow() const;
  bool IsNativeMissing() const { return !FNative; }
  WideString GetDataTypeName() const;
  TItem* GetItem() const;
  WideString GetLinkName() const;
  AnsiString GetTypeName() const;
  AnsiString GetComponentPropertyName() const;
  AnsiString GetPropertyNameWithoutIndexes() const;
  TNode* GetNode() const;
  TTarget* GetTarget() const;
  TDocument* GetDocument() const;
  TLanguage* GetNativeLanguage() const;
  WideString GetRelativeContext() const;
  void AppendRelativeContext(WideString& Out) const;
  WideString GetContextPath() const;
  int GetTranslationCount() const { return static_cast<int>(FTranslations.size()); }
  [[gnu::always_inline]] TTranslation* GetTranslation(int Index) const {  // EListError outside the list
    if (Index < 0 || Index >= GetTranslationCount()) ThrowTranslationIndexError();
    return FTranslations[static_cast<size_t>(Index)];
  }
  TTranslation* AddTranslation();
  int GetSharingLinkCount() const { return FRare ? static_cast<int>(FRare->SharingLinks.size()) : 0; }
  TLink* GetSharingLink(int Index) const;  // std::out_of_range outside the list
  void AddSharingLink(TLink* Link);
  void RemoveSharingLink(TLink* Link);

  // Values.
  TField* GetNative() const { return FNative.get(); }
  TField* GetOldNative() const { return FRare ? FRare->OldNative.get() : nullptr; }
  TTranslation* GetCurrentTranslation() const;
  TField* GetCurrentTranslationValue() const;
  bool IsTranslated() const;
  TTranslation* GetRelatedTranslation() const;
  TField* GetRelatedTranslationValue() const;
  bool IsTranslatedInRelated() const;
  TTranslation* GetDefaultTranslation() const;
  TField* GetDefaultTranslationValue() const;
  bool IsTranslatedInDefault() const;
  bool NeedsTranslation() const;
  TField* GetDisplayField() const;
  TField* GetLocalizedField() const;
  bool HasTranslationContent() const;
  bool AllTranslationsHaveContent() const;
  bool CanClear() const;
  bool IsSelectable() const { return true; }

  // Settings; each setter stores and calls Changed only when the value differs.
  WideStringView GetComment() const { return FRare ? FRare->Comment.Get() : WideStringView(); }
  void SetComment(const WideString& Text);
  // As TTranslation::ExchangeComment.
  void ExchangeComment(TRareText& Comment);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetHidden() const { return FHidden; }
  void SetHidden(bool Value) { FHidden = Value; }
  int32_t GetMaxChars() const { return FMaxChars; }
  void SetMaxChars(int32_t Value);
  int32_t GetMaxPixels() const { return FMaxPixels; }
  void SetMaxPixels(int32_t Value);
  TMessageString GetMessageString() const { return FMessageString; }
  void SetMessageString(TMessageString Value);
  TRowStatus GetStatus() const { return FStatus; }
  void SetStatus(TRowStatus Value);
  // The reader stores values directly, without notifications.
  void SetFieldsFromFile(WideStringView Comment, int32_t MaxChars, int32_t MaxPixels, TMessageString MessageString,
                         bool Enabled, bool Hidden, TRowStatus Status);
  void SetStatusField(TRowStatus Value) { FStatus = Value; }
  // The row's place in its node's row list (kept by the node, so that leaving it needs no search).
  int32_t GetNodeIndex() const { return FNodeIndex; }
  void SetNodeIndex(int32_t Index) { FNodeIndex = Index; }
  // A new null old native of the field class (reader).
  TField* CreateOldNative();

  // Commands of the grid's row menu. ClearRow leaves the hidden flag alone.
  void ClearRow();
  void Clear() override { ClearRow(); }
  void ClearStatus(TRowStatuses Statuses);
  void ToggleNewStatus();
  void ExcludeContext();
  void ExcludeNative();
  void EditTranslation();
  void EditTranslationValue() { EditTranslation(); }
  void ExcludeComponent() {}
  void ExcludeProperty() {}
  void EditComment() {}
  void EditMaxChars() {}
  void EditMaxPixels() {}
  WideString GetExcludeComponentCaption() const;
  WideString GetExcludePropertyCaption() const;
  WideString GetExcludeContextCaption(int Count) const;
  WideString GetExcludeNativeCaption(int Count) const;
  // Both need the component map of the form targets; false until those targets exist.
  bool CanExcludeComponent() const;
  bool CanExcludeProperty() const;

  // Notification.
  void NativeChanging();
  void Changing();
  void Changed();
  void CurrentRowChanged();
  void NotifyCurrent() { CurrentRowChanged(); }
  void AutoTranslateDuplicates();

 private:
  [[noreturn]] static void ThrowTranslationIndexError();
  void ClearTranslations();
  // Count translations with new null values, made as AddTranslation makes them.
  void AddTranslations(int Count);

  // What few rows have, in one block made when first needed.
  struct TRare {
    QL_POOLED_OBJECTS
   public:
    TRare();
    ~TRare();
    TRareText Comment;
    std::vector<TLink*> SharingLinks;
    std::unique_ptr<TField> OldNative;
    bool empty() const { return Comment.empty() && SharingLinks.empty() && !OldNative; }
  };
  TRare& Rare();
  // The comment set; the block made for a comment, freed when nothing is left in it.
  void StoreComment(WideStringView Text) {
    if (!Text.empty()) Rare().Comment.Set(Text);
    else if (FRare) DropRareComment();
  }
  void DropRareComment();
  // The old native freed; the block too when nothing is left in it.
  void FreeOldNative();

  // Ordered by size, and what few rows have lives out of line: a project holds many rows.
  // One per project language.
  TTranslationList FTranslations;
  TLink* FLink = nullptr;  // not owned
  std::unique_ptr<TField> FNative;
  std::unique_ptr<TRare> FRare;  // freed before the native, as the old native always was
  int32_t FMaxChars = 0;
  int32_t FMaxPixels = 0;
  int32_t FNodeIndex = -1;
  TMessageString FMessageString = msAutomatic;
  TRowStatus FStatus = rsNew;
  bool FEnabled = true;
  bool FHidden = false;
};

// Rows it does not own.
class TRowList {
 public:
  int GetCount() const { return static_cast<int>(FRows.size()); }
  TRow* GetRow(int Index) const { return FRows.at(static_cast<size_t>(Index)); }
  int Add(TRow* Row);  // Sorted := false
  void Clear();        // Sorted := true
  void Sort();         // by native text, case-sensitive
  TRow* Find(const TField& Field) const;
  TRow* FindByNative(const TField& Field) const { return Find(Field); }
  bool Sorted = false;

 private:
  std::vector<TRow*> FRows;
};

}  // namespace ql
