// The parsed XML element tree: TQlXmlTag nodes with their TQlXmlAttributes, the typed attribute
// readers (absent -> the default) and writers (a value equal to its default is left out), and the
// tree operations that stored objects read with. Enough of the source text is kept (white space,
// quote characters, the form of special characters) to write a parsed file back in its shape.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/xml_entities.h"

namespace ql {

class TEnumNames;
class TQlXmlTag;
class TQlXmlFile;
class TStream;        // core/small_utils.h
class TMemoryStream;  // core/small_utils.h
using TDateTime = double;

// White space of the XML layer: tab, LF, CR, space and U+00A0.
inline bool IsXmlSpace(WideChar C) {
  return C == u' ' || C == u'\n' || C == u'\r' || C == u'\t' || C == u'\u00A0';
}

// Reader and writer options of TQlXmlFile (a set of these bits).
using TQlXmlOptions = uint8_t;
inline constexpr TQlXmlOptions xoPreserveWhiteSpace = 1;
inline constexpr TQlXmlOptions xoSplitWhiteSpace = 2;
inline constexpr TQlXmlOptions xoEmptyElements = 4;  // childless elements without text as "<a/>"

// The process-wide omit-defaults switch: attribute writers leave out a value equal to its default
// only while it is on (and the caller asks). On from start-up; tests may turn it off.
bool XmlOmitDefaults();
void SetXmlOmitDefaults(bool Value);

// A name held by an element or attribute. Short names are shared process-wide (a document has few
// distinct ones), so a large tree does not carry one string per node; others are owned.
class TQlXmlName {
 public:
  TQlXmlName() = default;
  explicit TQlXmlName(WideStringView Name);
  TQlXmlName(const TQlXmlName& Other);
  TQlXmlName(TQlXmlName&& Other) noexcept : FBits(Other.FBits) { Other.FBits = 0; }
  TQlXmlName& operator=(const TQlXmlName& Other);
  TQlXmlName& operator=(TQlXmlName&& Other) noexcept;
  ~TQlXmlName() { Release(); }

  const WideString& Get() const {
    return FBits ? *reinterpret_cast<const WideString*>(FBits & ~uintptr_t(1)) : Empty();
  }
  // The shared entry of Name, or nullptr when it is not shared (too long, table full).
  static const WideString* Intern(WideStringView Name);
  static TQlXmlName FromShared(const WideString* Shared);

 private:
  static const WideString& Empty();
  void Release();
  uintptr_t FBits = 0;  // pointer to the text; bit 0 set when owned
};

// Common part of an element and an attribute.
class TQlXmlItem : public TQlObject {
  QL_ABSTRACT_CLASS(TQlXmlItem, TQlObject)

 public:
  TQlXmlItem() = default;
  ~TQlXmlItem() override;

  TQlXmlTag* Owner() const { return FOwner; }
  void SetOwner(TQlXmlTag* Value) { FOwner = Value; }
  const WideString& Name() const { return FName.Get(); }
  void SetName(WideStringView Value) { FName = TQlXmlName(Value); }
  void SetName(const TQlXmlName& Value) { FName = Value; }
  const TQlXmlName& SharedName() const { return FName; }
  const WideString& Text() const { return FText; }
  WideString& MutableText() { return FText; }

  virtual const WideString& GetText() const { return FText; }
  // Stores the text; no Changed call.
  virtual void SetText(WideString Value) { FText = std::move(Value); }
  // Stores Value when it differs from Text, then calls Changed.
  void SetItemText(WideStringView Value);
  virtual void Changed() {}

  // White space the reader cut off before and after the text or value.
  const WideString& LeadingSpace() const { return Space(spLeading); }
  void SetLeadingSpace(WideStringView Value) { SetSpace(spLeading, Value); }
  const WideString& TrailingSpace() const { return Space(spTrailing); }
  void SetTrailingSpace(WideStringView Value) { SetSpace(spTrailing, Value); }

  // Byte blocks held as text (white space in the text is ignored when decoding).
  std::vector<uint8_t> GetHexData() const;
  std::vector<uint8_t> GetBase64Data() const;
  void SetHexData(const void* Data, size_t Size);  // two upper-case digits per byte
  void SetBase64Data(const void* Data, size_t Size);
  // The decoded bytes in a new memory stream, positioned at 0.
  std::unique_ptr<TMemoryStream> GetHexStream() const;
  std::unique_ptr<TMemoryStream> GetBase64Stream() const;
  void SetHexStream(TStream& Stream);  // its whole content

  void Assign(const TQlObject& Source) override;

 protected:
  enum TSpaceSlot { spLeading, spTrailing, spThird, spFourth, spFifth, spCount };
  const WideString& Space(int Slot) const;
  void SetSpace(int Slot, WideStringView Value);
  bool SpacesEqual(const TQlXmlItem& Other) const;

  TQlXmlTag* FOwner = nullptr;
  TQlXmlName FName;
  WideString FText;
  // The pieces of white space. A single blank (the usual one) is a bit of FBlank; others are
  // allocated only when one is met, so a large tree stays small.
  std::unique_ptr<std::array<WideString, spCount>> FSpaces;
  uint8_t FBlank = 0;
};

class TQlXmlAttribute : public TQlXmlItem {
  QL_CLASS(TQlXmlAttribute, TQlXmlItem)

 public:
  TQlXmlAttribute() = default;
  TQlXmlAttribute(WideStringView AName, WideString Value) { SetName(AName); FText = std::move(Value); }

  static std::unique_ptr<TQlXmlAttribute> CreateEx(WideStringView Name, const TQlXmlEntityForms& Forms,
                                                   WideString Value);
  static std::unique_ptr<TQlXmlAttribute> CreateString(WideStringView Name, WideStringView Value);
  static std::unique_ptr<TQlXmlAttribute> CreateWideChar(WideStringView Name, WideChar Value);
  static std::unique_ptr<TQlXmlAttribute> CreateChar(WideStringView Name, AnsiChar Value);
  static std::unique_ptr<TQlXmlAttribute> CreateInt64(WideStringView Name, int64_t Value);
  static std::unique_ptr<TQlXmlAttribute> CreateFloat(WideStringView Name, double Value);
  static std::unique_ptr<TQlXmlAttribute> CreateByte(WideStringView Name, uint8_t Value);
  static std::unique_ptr<TQlXmlAttribute> CreateDateTime(WideStringView Name, TDateTime Value);

  // White space around "=" and after the closing quote.
  const WideString& SpaceBeforeEquals() const { return Space(spThird); }
  void SetSpaceBeforeEquals(WideStringView Value) { SetSpace(spThird, Value); }
  const WideString& SpaceAfterEquals() const { return Space(spFourth); }
  void SetSpaceAfterEquals(WideStringView Value) { SetSpace(spFourth, Value); }
  const WideString& SpaceAfter() const { return Space(spFifth); }
  void SetSpaceAfter(WideStringView Value) { SetSpace(spFifth, Value); }

  const WideString& GetValue() const { return FText; }
  void SetValue(WideString Value) { FText = std::move(Value); }
  WideChar GetAsWideChar() const;  // #0 for an empty value
  void SetAsWideChar(WideChar Value);
  AnsiChar GetAsChar() const;
  void SetAsChar(AnsiChar Value);
  int64_t GetAsInt64() const;  // 0 when the value is no valid number
  void SetAsInt64(int64_t Value);
  double GetAsFloat() const;  // "." as separator; EConvertError on an invalid value
  void SetAsFloat(double Value);
  bool GetAsBoolean() const { return FText != u"0"; }
  void SetAsByte(uint8_t Value) { SetAsInt64(Value); }
  TDateTime GetAsDateTime() const;
  void SetAsDateTime(TDateTime Value);
  bool IsInteger() const;  // every character a decimal digit; true for an empty value

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;

  // Per special character the set of forms the reader had met up to the end of this value;
  // empty for attributes the program made.
  TQlXmlEntityForms EntityForms{};
  uint8_t QuoteKind = 0;  // 0 double quotes, 1 single quotes
};

class TQlXmlAttributes : public TQlObject {
  QL_CLASS(TQlXmlAttributes, TQlObject)

 public:
  TQlXmlAttributes() = default;
  ~TQlXmlAttributes() override;

  int Count() const { return static_cast<int>(FItems.size()); }
  TQlXmlAttribute* GetItem(int Index) const;  // EListError outside the list
  const std::vector<std::unique_ptr<TQlXmlAttribute>>& Items() const { return FItems; }
  void Delete(int Index);
  void Clear() override { FItems.clear(); }
  void Reserve(size_t Count) { FItems.reserve(Count); }

  // The first attribute named Name exactly, or nullptr.
  TQlXmlAttribute* Find(WideStringView Name) const;
  // Appends for a negative Index; the list owns what it holds. Returns the attribute.
  TQlXmlAttribute* Insert(std::unique_ptr<TQlXmlAttribute> Attribute, int Index = -1);
  TQlXmlAttribute* InsertFirst(std::unique_ptr<TQlXmlAttribute> Attribute) { return Insert(std::move(Attribute), 0); }

  WideString GetLang() const;  // "xml:lang", '' when absent
  void SetLang(WideStringView Value);

  // --- readers: Default when the attribute is absent ---
  WideString ReadString(WideStringView Name, WideStringView Default = {}) const;
  WideChar ReadWideChar(WideStringView Name, WideChar Default) const;
  AnsiChar ReadChar(WideStringView Name, AnsiChar Default) const;
  int64_t ReadInteger(WideStringView Name, int64_t Default) const;  // present but invalid: 0
  double ReadFloat(WideStringView Name, double Default) const;       // raises on invalid text
  bool ReadBoolean(WideStringView Name, bool Default) const;         // "1", "0", else Default
  TDateTime ReadDateTime(WideStringView Name, TDateTime Default) const;
  // A decimal number or a value name (any case) within the enumeration, else Default. A null
  // TypeInfo is no enumeration: raises "Type %s in not an enumeration type".
  int ReadEnum(WideStringView Name, const TEnumNames* TypeInfo, int Default) const;
  template <class E>
  E ReadEnumValue(WideStringView Name, const TEnumNames& TypeInfo, E Default) const {
    return static_cast<E>(ReadEnum(Name, &TypeInfo, static_cast<int>(Default)));
  }

  // --- writers: nothing while the omit-defaults switch is on, OmitDefault is set and Value
  // equals Default; else an existing attribute changes in place or a new one is appended ---
  void WriteString(WideStringView Name, WideStringView Value, bool OmitDefault, WideStringView Default,
                   int Index = -1);
  void WriteWideChar(WideStringView Name, WideChar Value, bool OmitDefault, WideChar Default);
  void WriteChar(WideStringView Name, AnsiChar Value, bool OmitDefault, AnsiChar Default);
  void WriteInteger(WideStringView Name, int64_t Value, bool OmitDefault, int64_t Default);
  void WriteFloat(WideStringView Name, double Value, bool OmitDefault, double Default);
  void WriteBoolean(WideStringView Name, bool Value, bool OmitDefault, bool Default);
  void WriteDateTime(WideStringView Name, TDateTime Value, bool OmitDefault, TDateTime Default);
  // With TypeInfo the value name, without it the number.
  void WriteEnum(WideStringView Name, const TEnumNames* TypeInfo, int Value, bool OmitDefault, int Default);
  void WriteOrdinal(WideStringView Name, int64_t Value, bool OmitDefault, int64_t Default);

  // --- inserters: a new attribute at Index (appended for a negative one), no look-up ---
  void InsertString(WideStringView Name, WideStringView Value, int Index = -1);
  void InsertWideChar(WideStringView Name, WideChar Value, int Index = -1);
  void InsertChar(WideStringView Name, AnsiChar Value, int Index = -1);
  void InsertInteger(WideStringView Name, int64_t Value, int Index = -1);
  void InsertFloat(WideStringView Name, double Value, int Index = -1);
  void InsertBoolean(WideStringView Name, bool Value, int Index = -1);
  void InsertDateTime(WideStringView Name, TDateTime Value, int Index = -1);

  // The text between an element name and the end of its tag: Prefix (one space when empty and
  // there are attributes), then each attribute with its white space (only with
  // xoPreserveWhiteSpace), quotes and escaped value.
  WideString GetAttributesText(WideStringView Prefix, TQlXmlOptions Options, const TQlXmlEntities& Entities) const;
  void AppendAttributesText(WideString& Out, WideStringView Prefix, TQlXmlOptions Options,
                            const TQlXmlEntities& Entities, uint8_t Mode) const;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;

  uint8_t EntityMode = XmlEscapeNbsp;  // escape mode of the values when written

 private:
  friend class TQlXmlFile;
  friend class TQlXmlTag;
  TQlXmlAttribute* SetOrAdd(WideStringView Name, WideString Value, int Index);
  std::vector<std::unique_ptr<TQlXmlAttribute>> FItems;
};

enum TQlXmlTagKind : uint8_t {
  xkDeclaration,
  xkDocType,
  xkElementDecl,
  xkCData,
  xkElement,
  xkEmptyElement,
  xkText,
  xkWhiteSpace,
  xkComment,
  xkScript,
  xkProcessingInstruction
};

// One node of the tree: an element or any other piece of markup or text.
class TQlXmlTag : public TQlXmlItem {
  QL_CLASS(TQlXmlTag, TQlXmlItem)

 public:
  TQlXmlTag() = default;
  TQlXmlTag(TQlXmlTagKind AKind, WideStringView AName, WideString AText);
  ~TQlXmlTag() override;  // frees the children without deep recursion

  static std::unique_ptr<TQlXmlTag> CreateNamed(WideStringView Name, WideString Text = {});
  static std::unique_ptr<TQlXmlTag> CreateDeclaration();
  static std::unique_ptr<TQlXmlTag> CreateDocType(WideString Text);
  static std::unique_ptr<TQlXmlTag> CreateCData(WideString Text);
  // With xoSplitWhiteSpace the leading and trailing white space is cut off, and kept in
  // LeadingSpace / TrailingSpace only with xoPreserveWhiteSpace.
  static std::unique_ptr<TQlXmlTag> CreateText(WideString Text, TQlXmlOptions Options);
  static std::unique_ptr<TQlXmlTag> CreateWhiteSpace(WideString Text);
  static std::unique_ptr<TQlXmlTag> CreateComment(WideString Text);
  static std::unique_ptr<TQlXmlTag> CreateScript(WideString Text);
  static std::unique_ptr<TQlXmlTag> CreateProcessingInstruction(WideString Text);

  // An empty-element node that gets a text becomes an ordinary element.
  void Changed() override;
  bool IsEmpty() const { return FChildren.empty() && FAttributes.Count() == 0; }

  const WideString& SpaceAfterName() const { return Space(spThird); }
  void SetSpaceAfterName(WideStringView Value) { SetSpace(spThird, Value); }
  const WideString& SpaceInEndTag() const { return Space(spFourth); }
  void SetSpaceInEndTag(WideStringView Value) { SetSpace(spFourth, Value); }

  TQlXmlAttributes& Attributes() { return FAttributes; }
  const TQlXmlAttributes& Attributes() const { return FAttributes; }
  // Makes the tag the attribute's owner; first or last.
  TQlXmlAttribute* AddAttribute(std::unique_ptr<TQlXmlAttribute> Attribute, bool AtFront = false);

  // --- children ---
  int GetChildCount() const { return static_cast<int>(FChildren.size()); }
  TQlXmlTag* GetChild(int Index) const;  // EListError outside the list
  const std::vector<std::unique_ptr<TQlXmlTag>>& Children() const { return FChildren; }
  void DeleteChild(int Index);
  // Sets Occurrence and Owner; appends for Index -1, else inserts at Index. Returns the child.
  TQlXmlTag* AddChildAt(std::unique_ptr<TQlXmlTag> Child, int Index = -1);
  TQlXmlTag* AddChild(WideStringView Name);
  // Drops Child instead when FreeIfEmpty is set and it IsEmpty; returns what was added.
  TQlXmlTag* AddChildOrFree(std::unique_ptr<TQlXmlTag> Child, bool FreeIfEmpty);
  // Appends, but before a trailing white-space run, so a parent's closing indentation stays last.
  TQlXmlTag* AddChildBeforeSpace(std::unique_ptr<TQlXmlTag> Child);
  // Empty Name: the tag itself. Else the first child named Name (exact), with that Occurrence
  // unless it is -1, and with that "xml:lang" when Lang is given; nullptr when none.
  TQlXmlTag* FindChild(WideStringView Name, int Occurrence = -1, std::optional<WideStringView> Lang = std::nullopt);
  const TQlXmlTag* FindChild(WideStringView Name, int Occurrence = -1,
                             std::optional<WideStringView> Lang = std::nullopt) const;

  WideString GetLang() const { return FAttributes.GetLang(); }
  void SetLang(WideStringView Value) { FAttributes.SetLang(Value); }

  // --- text of the first child element Name (own text for an empty Name); Default when absent ---
  WideString ReadChildText(WideStringView Name, WideStringView Default = {}) const;
  AnsiString ReadChildAnsiText(WideStringView Name, std::string_view Default = {}) const;
  WideChar ReadChildChar(WideStringView Name, WideChar Default) const;      // Default also for ''
  int64_t ReadChildInt64(WideStringView Name, int64_t Default) const;        // and for no number
  bool ReadChildBoolean(WideStringView Name, bool Default) const;            // "0", "1", else Default
  const WideString& ReadText() const { return FText; }
  int64_t ReadInt64(int64_t Default) const;
  std::vector<uint8_t> ReadChildHexData(WideStringView Name) const;
  AnsiString ReadBinaryString() const;  // own text, hex-decoded
  // Nothing when OmitDefault and Text == Default; else the first child Name gets the text
  // (SetItemText) or a new element child is appended.
  void WriteChildText(WideStringView Name, WideStringView Text, bool OmitDefault, WideStringView Default);

  WideString GetTextWithoutWhitespace() const;

  // Copies every field (Owner included), replaces the attributes by copies and appends copies
  // of the source's children after the children the tag already has.
  void Assign(const TQlObject& Source) override;

  TQlXmlTagKind Kind = xkElement;
  bool Enabled = true;        // the node writer writes only enabled nodes
  bool HasTextChild = false;  // the reader added a text node under this element
  int32_t Ordinal = 0;        // from TQlXmlFile::NumberTags
  int32_t Occurrence = 0;     // among earlier siblings of the same name and kind

 private:
  friend class TQlXmlFile;
  // Occurrence of Child if it were appended (reader fast path passes a known count).
  int32_t NextOccurrence(const TQlXmlTag& Child, size_t Before) const;

  TQlXmlAttributes FAttributes;
  std::vector<std::unique_ptr<TQlXmlTag>> FChildren;
};

}  // namespace ql
