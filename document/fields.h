// Fields: one typed value of a project (a row's native, old native or translation value, a
// link's own value, an excluded native, an entry of a value list). The base fixes the null
// state, typed access, text forms, ordering and the change protocol that keeps the owning row
// and translation informed; TFieldList is an owning, stored list of fields and TDataTypes a
// stored set of field classes. Measuring and painting cells, the clipboard and the file
// dialogs belong to the user interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/colors.h"
#include "core/fonts.h"
#include "core/geometry.h"
#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "document/document_types.h"
#include "document/native_index.h"
#include "document/object_pool.h"

namespace ql {

// Edit-option bits of GetEditOptions.
inline constexpr int eoInline = 1;
inline constexpr int eoValueList = 2;
inline constexpr int eoDialog = 4;
inline constexpr int eoEditCommand = 8;
inline constexpr int eoLoadSave = 16;

class TField : public TQlObject {
  QL_ABSTRACT_CLASS(TField, TQlObject)
  QL_POOLED_OBJECTS

 public:
  TField() = default;
  ~TField() override;

  // Inherited slots.
  void Assign(const TQlObject& Source) override;  // the null flag; subclasses copy their value
  bool Equals(const TQlObject& Obj) const override;  // Compare = 0
  // Class names first (ordinal), then CompareValue; the null flags take no part.
  int Compare(const TQlObject& Obj) const override;

  // Typed access with neutral defaults.
  virtual AnsiString GetAsData() const;
  virtual bool GetAsBoolean() const;
  virtual TColor GetAsColor() const;
  virtual int64_t GetAsCurrency() const;
  virtual TValueFont* GetAsFont() const;
  virtual TFontStyles GetAsFontStyle() const;
  virtual long double GetAsFloat() const;
  virtual const TGraphic* GetAsPicture() const;
  virtual int32_t GetAsInteger() const;
  virtual TPoint GetAsPoint() const;
  virtual TSize GetAsSize() const;
  virtual TQlPicture* GetAsQlPicture() const;
  virtual uint16_t GetAsShortCut() const;
  virtual WideString GetText() const = 0;
  virtual WideString GetDisplayName() const = 0;
  virtual bool IsDataType() const;
  virtual WideString GetDisplayText() const;
  virtual int GetEditOptions() const;
  virtual bool IsData() const;
  virtual bool IsString() const;
  virtual bool UpdatesWhileTyping() const;
  virtual bool CanUseClipboard() const;
  virtual void SetAsData(const AnsiString& Value);
  virtual void SetAsBoolean(bool Value);
  virtual void SetAsColor(TColor Value);
  virtual void SetAsCurrency(int64_t Value);
  virtual void SetAsFont(const TValueFont* Value);
  virtual void SetAsFontStyle(TFontStyles Value);
  virtual void SetAsFloat(long double Value);
  virtual void SetAsPicture(const TGraphic* Value);
  virtual void SetAsInteger(int32_t Value);
  virtual void SetAsPoint(const TPoint& Value);
  virtual void SetAsSize(const TSize& Value);
  virtual void SetAsQlPicture(const TQlPicture* Value);
  virtual void SetAsShortCut(uint16_t Value);
  virtual void SetText(const WideString& Text) = 0;
  virtual void SetDisplayText(const WideString& Text);
  virtual WideString EncodeXmlText(const WideString& Text) const;
  virtual WideString DecodeXmlText(const WideString& Text) const;
  // Other is a field of the same class: -1, 0 or 1.
  virtual int CompareValue(const TField& Other) const = 0;
  virtual void ClearValue() = 0;
  virtual void TranslationAttached();
  virtual void LoadFromFile(const std::filesystem::path& FileName);
  virtual void SaveToFile(const std::filesystem::path& FileName) const;
  // With an ElementName: one element with the attributes and the XML text; without: the XML text
  // as content of the element the caller has open.
  virtual void WriteToXml(TQlXmlFile& File, WideStringView ElementName, const TQlXmlAttributes* Attributes) const;
  virtual void ReadFromTag(const TQlXmlTag& Tag);
  // The text a project file stores: GetText without what a display handler (a right-to-left
  // mirrored position) makes of the value, so that saving never changes what was read.
  virtual WideString GetStoredText() const { return GetText(); }
  virtual void GetValueList(TFieldList& List) const;
  // The edit dialog of the user interface; false (nothing changed) in the engine.
  virtual bool Edit();
  // Whether Edit opens a dialog here: the user interface offers no dialog command without one.
  virtual bool HasEditDialog() const { return false; }

  // Names used by the editor views.
  int GetEditFlags() const { return GetEditOptions(); }
  bool IsLiveEdit() const { return UpdatesWhileTyping(); }

  bool IsNull() const { return FOwnerWord & NullBit; }
  void SetNull(bool Value) { FOwnerWord = (FOwnerWord & ~NullBit) | (Value ? NullBit : 0); }
  bool IsNative() const;
  TField* GetNative() const;
  TDocument* GetDocument() const;
  int32_t GetMaxLength() const;
  void SetToNull();
  // The two halves of the change protocol around every value change.
  void BeforeChange();
  void AfterChange();
  // The editors call it after the user changed the value.
  void Edited();

  // Owners, set once by the owner that creates the field.
  TLink* GetLink() const { return GetOwners().Link; }
  void SetLink(TLink* Link);
  TRow* GetRow() const { return GetOwners().Row; }
  void SetRow(TRow* Row) {
    // A field that only a row owns (a row's native field) changes just that owner.
    if (OwnerKind() == okNone || OwnerKind() == okRow) {
      SetOwnerWord(Row, okRow);
      NativesChanged();
      return;
    }
    SetRowAmongOwners(Row);
  }
  TTranslation* GetTranslation() const { return GetOwners().Translation; }
  void SetTranslation(TTranslation* Translation);
  // A new field becomes the value of Translation: as SetRow(Translation's row) and then
  // SetTranslation(Translation), in one step.
  void SetTranslationOwner(TTranslation* Translation) {
    if (OwnerKind() == okMixed) FreeOwners();
    SetOwnerWord(Translation, okTranslation);
  }

 protected:
  // A value a row owns (its native or old native) changed: the rows by native text move.
  void NoteValueStored() const {
    if (const TOwnerKind Kind = OwnerKind(); Kind == okRow || Kind == okMixed) NativesChanged();
  }
  // The setter protocol: Differs tells whether the new value differs from the stored one.
  template <class Store>
  void ChangeValue(bool Differs, Store&& DoStore) {
    if (!IsNull() && !Differs) return;
    BeforeChange();
    DoStore();
    SetNull(false);
    AfterChange();
  }

 private:
  struct TOwners {
    TLink* Link = nullptr;                 // not owned
    TRow* Row = nullptr;                   // not owned
    TTranslation* Translation = nullptr;  // not owned
  };
  // A project holds several fields per row, each with one owner: a link (own value), a row
  // (native, old native) or a translation of a row (its value). One pointer names it; any
  // other combination is kept in a block of its own.
  enum TOwnerKind : uint8_t { okNone, okLink, okRow, okTranslation, okMixed };
  TOwners GetOwners() const;
  void SetOwners(const TOwners& Owners);
  void SetRowAmongOwners(TRow* Row);
  void FreeOwners() noexcept;  // the block of okMixed

  // The owner, its kind and whether the value is null in one word: a project holds millions of
  // fields. Owners (links, rows, translations, the block of okMixed) are aligned to 8 bytes at
  // least, so the low three bits of their address are free: bit 0 the null mark, bits 1-2 the kind less one (with no
  // owner, the word holds the null mark alone).
  static constexpr std::uintptr_t NullBit = 1, KindBits = 6, TagBits = 7;
  void* Owner() const { return reinterpret_cast<void*>(FOwnerWord & ~TagBits); }
  TOwnerKind OwnerKind() const {
    return (FOwnerWord & ~TagBits) ? TOwnerKind(((FOwnerWord & KindBits) >> 1) + 1) : okNone;
  }
  // Owner of Kind (none when nullptr); the null mark stays.
  void SetOwnerWord(const void* Owner, TOwnerKind Kind) {
    const auto Address = reinterpret_cast<std::uintptr_t>(Owner);
    FOwnerWord = (FOwnerWord & NullBit) | (Address ? Address | (std::uintptr_t(Kind - 1) << 1) : 0);
  }

  std::uintptr_t FOwnerWord = NullBit;
};

// An owning list of fields, stored as element "fields" with one "item" per field.
class TFieldList : public TQlXmlObject {
  QL_CLASS(TFieldList, TQlXmlObject)

 public:
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;
  WideString GetElementName() const override;  // "fields"
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  int GetCount() const { return FFields.Count(); }
  TField* GetField(int Index) const { return FFields.ItemAs<TField>(Index); }
  void SetSorted(bool Value) { FFields.Sorted = Value; }
  bool GetSorted() const { return FFields.Sorted; }
  TField* FindByText(const WideString& Text) const;
  // Takes Field over unless an equal field is listed; answers whether it was added (a refused
  // field stays with the caller).
  bool Add(std::unique_ptr<TField>& Field);
  void AddColor(TColor Color);
  void AddString(const WideString& Text);
  void RemoveAll();

  TNotifyEvent OnChange;

 private:
  TMyList FFields;  // owning
};

// A set of field classes, in insertion order.
class TDataTypes : public TQlXmlObject {
  QL_CLASS(TDataTypes, TQlXmlObject)

 public:
  void Initialize() override;  // starts as the default set, every data type
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;  // same classes, order ignored
  bool IsDefault() const override;  // equals AllDataTypes
  void Clear() override;            // back to every data type
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  int GetCount() const { return static_cast<int>(FClasses.size()); }
  TFieldClass GetClass(int Index) const { return FClasses.at(static_cast<size_t>(Index)); }
  bool Contains(TFieldClass FieldClass) const;
  void Add(TFieldClass FieldClass) { FClasses.push_back(FieldClass); }
  void RemoveAll() { FClasses.clear(); }

 private:
  std::vector<TFieldClass> FClasses;
};

// The process-wide set of every registered field class whose IsDataType holds, in registration
// order; filled by FillAllDataTypes after the field classes are registered.
TDataTypes& AllDataTypes();
void FillAllDataTypes();
void ResetAllDataTypes();

}  // namespace ql
