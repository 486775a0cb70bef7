#include "document/links.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <typeinfo>

#include "core/enum_names.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/text_primitives.h"
#include "core/translation_enums.h"
#include "core/xml_attribute_values.h"
#include "core/xml_byte_escape.h"
#include "core/xml_byte_writer.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/doc_common.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/items.h"
#include "document/language_index.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/project_stream.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/typed_fields.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

// A language's id through its document's cache: the locale tables are searched once per language,
// not once for every translation a save writes.
AnsiString LanguageIdOf(const TLanguage& Language) {
  const TDocument* Document = Language.GetDocument();
  const int Index = Language.GetIndex();
  if (Document && Index >= 0 && Index < Document->GetLanguageCount() && Document->GetLanguage(Index) == &Language)
    return Document->GetLanguageIdAt(Index);
  return Language.GetId();
}

// A translation whose value is plain text, as the attribute list and the field write it (the
// same attributes, each left out at its default as the list leaves it): no list is made for it.
void WriteTextTranslation(TQlXmlFile& XmlFile, const TTranslation& Translation, const TLanguage* Language,
                          const TField& Value) {
  const bool Omit = XmlOmitDefaults();
  const WideString Id = Language ? Utf8ToWide(LanguageIdOf(*Language)) : WideString();
  const WideString Comment(Translation.GetComment());
  const WideString Percent = IntToWide(Translation.GetPercent());
  const WideString Status = IntToWide(Translation.GetStatus());
  TQlXmlFile::TPair Pairs[5];
  size_t Count = 0;
  Pairs[Count++] = {u"id", Id};
  if (!(Omit && Comment.empty())) Pairs[Count++] = {u"comment", Comment};
  if (!(Omit && Translation.GetPercent() == 100)) Pairs[Count++] = {u"percent", Percent};
  if (!(Omit && !Translation.GetHidden())) Pairs[Count++] = {u"hidden", Translation.GetHidden() ? u"1" : u"0"};
  if (!(Omit && Translation.GetStatus() == tsReady)) Pairs[Count++] = {u"status", Status};
  XmlFile.WriteStringElementWithPairs(u"lang", Value.EncodeXmlText(Value.GetStoredText()),
                                      std::span<const TQlXmlFile::TPair>(Pairs, Count));
}

bool IsXmlWhiteSpaceText(WideStringView Text) {
  return std::all_of(Text.begin(), Text.end(), [](WideChar C) { return IsXmlSpace(C); });
}

bool HasChildElements(const TQlXmlTag& Tag) {
  return std::any_of(Tag.Children().begin(), Tag.Children().end(), [](const auto& C) { return IsElementTag(*C); });
}

// The first element inside Tag; nil when it holds none.
const TQlXmlTag* FirstChildElement(const TQlXmlTag& Tag) {
  for (const TQlXmlTag* C : Tag.Children())
    if (IsElementTag(*C)) return C;
  return nullptr;
}

// A field that holds text only: an element inside its element leaves that text unread.
bool IsPlainTextField(const TField* Field) { return Field && typeid(*Field) == typeid(TStringField); }

// The value of an attribute a row's reader found (of a node, or of an element of a row's flat
// content), or none.
// Every element of a row makes a set of these: only Present is set up front, the units when found.
struct TFoundValue {
  const WideChar* Data;
  size_t Size;
  bool Present = false;
  [[gnu::always_inline]] WideStringView Value() const { return Present ? WideStringView(Data, Size) : WideStringView(); }
};

int32_t Int32Of(const TFoundValue& Found, int32_t Default) {
  if (!Found.Present) return Default;
  if (int64_t Number; XmlShortNumber(Found.Value(), Number)) return static_cast<int32_t>(Number);
  return static_cast<int32_t>(std::clamp<int64_t>(XmlInt64Value(Found.Value()), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool BooleanOf(const TFoundValue& Found, bool Default) {
  return Found.Present ? XmlBooleanValue(Found.Value(), Default) : Default;
}

[[gnu::always_inline]] inline int EnumValueOf(const TFoundValue& Found, const TEnumNames& Names, int Default) {
  if (!Found.Present) return Default;
  // One digit, as rows and translations store their status: read here, without a call.
  if (Found.Value().size() == 1 && static_cast<unsigned>(Found.Value()[0] - u'0') < 10) {
    const int Digit = Found.Value()[0] - u'0';
    return Digit < Names.Count() ? Digit : Default;
  }
  return XmlEnumValue(Found.Value(), Names, Default);
}
// The value of an enumeration attribute: its names are looked up only when it is there.
template <class T>
T EnumOf(const TFoundValue& Found, const TEnumNames& (*Names)(), T Default) {
  return Found.Present ? static_cast<T>(EnumValueOf(Found, Names(), Default)) : Default;
}

// The attributes a row's elements carry, found in one pass over the element's attributes (the
// first of a name counts, as a look-up by name finds it) instead of one search per name.
struct TRowAttributes {
  TFoundValue Id;
  TFoundValue Comment;
  TFoundValue Hidden;
  TFoundValue Status;
  TFoundValue Percent;
  TFoundValue Test;
  TFoundValue Enabled;
  TFoundValue ReadOnly;
  TFoundValue Chars;
  TFoundValue Pixels;
  TFoundValue MessageString;
  TFoundValue Excluded;
  TFoundValue NameAttribute;
  // A name no row or translation has, or one only the other kind of element has: the element is
  // then looked at again, name by name (TLink::TellUnknownAttributes).
  bool Unknown = false;
  bool RowOnly = false;
  bool TranslationOnly = false;
  // The first attribute of a name met a second time, and that second value.
  WideStringView Twice, TwiceValue;

  // Inline: made for every element of a row.
  [[gnu::always_inline]] explicit TRowAttributes(const TQlXmlAttributes& Attributes) {
    for (const TQlXmlAttribute* A : Attributes.Items()) Note(A->Name(), A->GetValueView());
  }
  // Those of an element of a row's flat content.
  struct TFlat {
    const TQlXmlFlatContent& Content;
    const TQlXmlFlatElement& Element;
  };
  [[gnu::always_inline]] explicit TRowAttributes(const TFlat& Flat) {
    for (const TQlXmlFlatAttribute& A : Flat.Content.AttributesOf(Flat.Element))
      Note(Flat.Content.NameOf(A), Flat.Content.ValueOf(A));
  }

 private:
  [[gnu::always_inline]] void Note(WideStringView Name, WideStringView Value) {
    TFoundValue* Slot = nullptr;
    // By length, then the units as bytes (a comparison of fixed size the compiler unrolls).
    const auto Is = [&Name]<size_t N>(const char16_t(&Literal)[N]) {
      return std::memcmp(Name.data(), Literal, (N - 1) * sizeof(char16_t)) == 0;
    };
    bool Known = true;
    switch (Name.size()) {
      case 2: if (Is(u"id")) Slot = &Id; else Known = false; break;
      case 4:
        if (Is(u"test")) Slot = &Test, TranslationOnly = true;
        else if (Is(u"name")) Slot = &NameAttribute, RowOnly = true;
        else Known = false;
        break;
      case 5:
        if (Is(u"chars")) Slot = &Chars, RowOnly = true;
        else if (Is(u"class")) RowOnly = true;
        else Known = false;
        break;
      case 6:
        if (Is(u"status")) Slot = &Status;
        else if (Is(u"hidden")) Slot = &Hidden;
        else if (Is(u"pixels")) Slot = &Pixels, RowOnly = true;
        else Known = false;
        break;
      case 7:
        if (Is(u"comment")) Slot = &Comment;
        else if (Is(u"percent")) Slot = &Percent, TranslationOnly = true;
        else if (Is(u"enabled")) Slot = &Enabled, RowOnly = true;
        else if (Is(u"restype")) RowOnly = true;
        else Known = false;
        break;
      case 8:
        if (Is(u"readonly")) Slot = &ReadOnly, RowOnly = true;
        else if (Is(u"excluded")) Slot = &Excluded, RowOnly = true;
        else if (Is(u"property")) RowOnly = true;
        else Known = false;
        break;
      case 9: if (Is(u"thumbnail")) RowOnly = true; else Known = false; break;
      case 13: if (Is(u"messagestring")) Slot = &MessageString, RowOnly = true; else Known = false; break;
      default: Known = false; break;
    }
    Unknown = Unknown || !Known;
    if (!Slot) return;
    if (!Slot->Present)
      *Slot = {Value.data(), Value.size(), true};
    else if (Twice.empty())
      Twice = Name, TwiceValue = Value;
  }
};

// One element of a row as its reader takes it: a node of the tree, or an element of the row's
// flat content, made a node only for a field that reads itself from one.
class TRowElement {
 public:
  explicit TRowElement(const TQlXmlTag& Tag) : FTag(&Tag), FText(Tag.TextView()) {}
  TRowElement(const TQlXmlFlatContent& Flat, size_t Index)
      : FFlat(&Flat), FIndex(Index), FText(Flat.TextOf(Flat.Elements()[Index])) {}
  TRowElement(const TRowElement&) = delete;
  TRowElement& operator=(const TRowElement&) = delete;

  WideStringView Text() const { return FText; }
  // The tag a loading document may take its text from: one of the tree read to load it, freed
  // once its row is read (XmlDoneWith), not one made here from a flat row. Text() stays valid,
  // the units staying where they are.
  TQlXmlTag* Owner() const { return FMade ? nullptr : const_cast<TQlXmlTag*>(FTag); }
  const TQlXmlTag& Tag() {
    if (!FTag) {
      FMade = FFlat->MakeElement(FIndex);
      FTag = FMade.get();
    }
    return *FTag;
  }

 private:
  const TQlXmlTag* FTag = nullptr;
  const TQlXmlFlatContent* FFlat = nullptr;
  size_t FIndex = 0;
  WideStringView FText;
  std::unique_ptr<TQlXmlTag> FMade;
};

// Reads the values of one row. While the document loads, a field's change protocol does
// nothing, so plain text fields take their text directly; the maximum length they are cut to is
// the row's, the same for all its fields.
class TRowValueReader {
 public:
  explicit TRowValueReader(const TDocument* Document) : FLoading(Document && Document->IsLoading()) {}
  explicit TRowValueReader(const TRow* Row) : TRowValueReader(Row ? Row->GetDocument() : nullptr) {}
  void Read(TField& Field, TRowElement& Element) {
    if (FLoading && typeid(Field) == typeid(TStringField)) {
      if (!FHaveMaxLength) {
        FMaxLength = Field.GetMaxLength();
        FHaveMaxLength = true;
      }
      auto& Text = static_cast<TStringField&>(Field);
      if (TCompactText::TakesBlockOf(Element.Text().size()))
        if (TQlXmlTag* const Owner = Element.Owner(); Owner && Text.TakeWhileLoading(Element.Text(), FMaxLength, *Owner))
          return;
      if (Text.ReadWhileLoading(Element.Text(), FMaxLength)) return;
    }
    Field.ReadFromTag(Element.Tag());
  }
  // Looked up once for a row's translations.
  const TEnumNames& TranslationStatuses() {
    if (!FTranslationStatuses) FTranslationStatuses = &TranslationStatusNames();
    return *FTranslationStatuses;
  }

 private:
  const TEnumNames* FTranslationStatuses = nullptr;
  bool FLoading = false;
  bool FHaveMaxLength = false;
  int32_t FMaxLength = 0;
};

// A text field that holds no text (not null).
bool IsEmptyText(const TField& Value) {
  // The exact class, as the row's values are read (no call to ask the field for its class).
  if (typeid(Value) == typeid(TStringField)) return static_cast<const TStringField&>(Value).IsTextEmpty();
  return Value.IsString() && Value.GetText().empty();
}

// Inline: read for every translation of a row.
[[gnu::always_inline]] inline void ReadTranslationWith(TTranslation& Translation, TRowElement& Element,
                                                       const TRowAttributes& A, TRowValueReader& Values) {
  const bool Test = BooleanOf(A.Test, false);
  // Views into the element, which outlives the reading.
  const WideStringView Comment = A.Comment.Value();
  const bool Hidden = BooleanOf(A.Hidden, false);
  if (Test && Translation.IsStringRow()) {
    Translation.MakeTest();
  } else if (TField* Value = Translation.GetValue()) {
    // The writer gives a translation without value (only a comment, or hidden) an empty element;
    // reading that text would turn it into an empty translation that builds would write out. An
    // empty element with neither is an empty translation.
    const bool ValueLess = !Comment.empty() || Hidden;
    if (!ValueLess || !Element.Text().empty()) Values.Read(*Value, Element);
  }
  const int32_t Percent = std::clamp<int32_t>(Int32Of(A.Percent, 100), 0, 255);
  auto Status = static_cast<TTranslationStatus>(EnumValueOf(A.Status, Values.TranslationStatuses(), tsReady));
  // An empty text is no translation, whatever status the file gives it (older saves kept the
  // status of a cell they emptied): "Not ready", as an emptied cell is; only a comment keeps one.
  if (TField* Value = Translation.GetValue(); Value && !Test) {
    if (!Value->IsNull() && IsEmptyText(*Value)) Value->SetToNull();
    if (Value->IsNull() && Comment.empty()) Status = tsNotReady;
  }
  Translation.SetFields(Comment, static_cast<uint8_t>(Percent), Hidden, Status, Test);
}

// The reader lays each element's subtree out in one stretch of memory, in document order, so an
// item's rows lie one after another. While one row is read, the one a few rows ahead is fetched
// into the cache, and reading the rows waits less on memory. The row's own stretch (from its tag
// to its list of children, which the reader makes last) tells how far ahead that is; a row of
// another shape, or a large one, fetches nothing.
void PrefetchRowsAhead(const TQlXmlTag& Tag) {
  constexpr uintptr_t RowsAhead = 3;
  constexpr uintptr_t MostBytes = 4096;
  constexpr uintptr_t LineBytes = 64;
  const auto Children = Tag.Children();
  if (Children.empty()) return;
  const auto Begin = reinterpret_cast<uintptr_t>(&Tag);
  const auto End = reinterpret_cast<uintptr_t>(Children.data() + Children.size());
  if (End <= Begin || End - Begin > MostBytes) return;
  const uintptr_t Bytes = End - Begin;
  const uintptr_t From = Begin + RowsAhead * Bytes;
  // A prefetch never faults, wherever it points.
  for (uintptr_t Offset = 0; Offset < Bytes; Offset += LineBytes)
    __builtin_prefetch(reinterpret_cast<const void*>(From + Offset));
}

// The attributes a row's element has, and those of a translation's element: what their readers
// and the writers of every kind of row look for.
constexpr WideStringView RowAttributeNames[] = {
    u"name",   u"class",   u"id",       u"property", u"comment",       u"chars",     u"pixels",  u"messagestring",
    u"enabled", u"readonly", u"hidden", u"status",   u"excluded",      u"thumbnail", u"restype"};
constexpr WideStringView TranslationAttributeNames[] = {u"id",     u"comment", u"percent",
                                                        u"hidden", u"status",  u"test"};

template <size_t N>
bool IsOneOf(WideStringView Name, const WideStringView (&Names)[N]) {
  return std::find(std::begin(Names), std::end(Names), Name) != std::end(Names);
}

// Calls Each with the name of every attribute of an element of a row (a node, or an element of
// the row's flat content).
template <class F>
void ForEachAttributeName(const TQlXmlAttributes& Attributes, F&& Each) {
  for (const TQlXmlAttribute* A : Attributes.Items()) Each(A->Name());
}
template <class F>
void ForEachAttributeName(const TRowAttributes::TFlat& Flat, F&& Each) {
  for (const TQlXmlFlatAttribute& A : Flat.Content.AttributesOf(Flat.Element)) Each(Flat.Content.NameOf(A));
}

// " (in the element "node" near line N)": where the rows being read stand, as far as it is known.
WideString WhereRowsStand(const TProjectRead& Read) {
  if (!Read.RowsElement) return {};
  const WideString Line = Read.NearLine(*Read.RowsElement);
  return Line.empty() ? WideString() : Format(res::SWithinElement, {Read.RowsElement->Name(), Line});
}

// Where a row stands: its own line while the project is read element by element, else where the
// element holding the rows stands.
WideString WhereRowIs(const TProjectRead& Read, const TQlXmlTag& Row) {
  const WideString Line = Read.RowNearLine(Row);
  return Line.empty() ? WhereRowsStand(Read) : Line;
}

// Whether translation Index (64 or more) of a row of Count was read already, in More beyond the
// first 64 (the usual count lives in a word of the reader's): it is from now on.
[[gnu::noinline]] bool SeenBeyondWord(std::vector<bool>& More, size_t Index, size_t Count) {
  if (More.size() <= Index) More.resize(Count);
  const bool Seen = More[Index];
  More[Index] = true;
  return Seen;
}

// A status value that stands for no value of Names (read as a stand-in).
[[gnu::always_inline]] inline bool IsUnreadable(const TFoundValue& Found, const TEnumNames& Names) {
  if (!Found.Present) return false;
  // One digit, as rows and translations store their status: judged here, without a call.
  if (Found.Value().size() == 1 && static_cast<unsigned>(Found.Value()[0] - u'0') < 10)
    return Found.Value()[0] - u'0' >= Names.Count();
  return !XmlEnumValueReadable(Found.Value(), Names);
}

}  // namespace


// ---- TLink ------------------------------------------------------------------------------------


TLink::~TLink() {
  if (!FLeavingWithDocument) {
    const TDocument* Document = GetDocument();
    if (!Document || Document->GetState() != dsClosing) {
      FreeRow();
      SetParent(nullptr);
    }
  }
  if (!FShared) {
    delete FOwnValue;
    delete FRow;
  }
}

void TLink::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  const auto* Other = dynamic_cast<const TLink*>(&Source);
  if (!Other) return;
  FStored = Other->FStored;
  FClassStored = Other->FClassStored;
  FShared = Other->FShared;
  FReadOnly = Other->FReadOnly;
  FNameLeftOutOfContext = Other->FNameLeftOutOfContext;
}

int TLink::Compare(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TLink*>(&Obj);
  if (!Other) return 0;
  if (FParent) return FParent->CompareNames(FName.View(), Other->FName.View());
  return WideCompareText(FName.View(), Other->FName.View());
}

WideString TLink::GetElementName() const { return FOwnValue ? u"field" : u"row"; }

int TLink::GetElementKind() const {
  if (IsNull()) return ekNotWritten;
  return HasTranslationData() ? ekMultiLine : ekOneLine;
}

void TLink::WriteAttributes(TQlXmlAttributes& Attributes) const {
  CheckNative();
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"name", FName.View(), true, {});
  // A link the item creates by default needs no class to be read back.
  if (FClassStored && !(FParent && FParent->GetLinkClass() == &ClassType()))
    Attributes.WriteString(u"class", AsciiToWide(ClassName()), true, {});
  if (!FIdIsName && GetId() != FName.View()) Attributes.WriteString(u"id", GetId(), true, {});
  if (!FRow) return;
  Attributes.WriteString(u"comment", FRow->GetComment(), true, {});
  Attributes.WriteInteger(u"chars", FRow->GetMaxChars(), true, 0);
  Attributes.WriteInteger(u"pixels", FRow->GetMaxPixels(), true, 0);
  Attributes.WriteInteger(u"messagestring", FRow->GetMessageString(), true, msAutomatic);
  Attributes.WriteBoolean(u"enabled", FRow->GetEnabled(), true, true);
  Attributes.WriteBoolean(u"hidden", FRow->GetHidden(), true, false);
  Attributes.WriteInteger(u"status", FRow->GetStatus(), true, rsInUse);
}

void TLink::WriteChildren(TQlXmlFile& XmlFile) const {
  CheckNative();
  if (FOwnValue) {
    FOwnValue->WriteToXml(XmlFile, {}, nullptr);
    return;
  }
  if (!FRow || !FRow->GetNative()) return;
  if (!HasTranslationData()) {
    FRow->GetNative()->WriteToXml(XmlFile, {}, nullptr);
    return;
  }
  FRow->GetNative()->WriteToXml(XmlFile, u"native", nullptr);
  if (const TField* Old = FRow->GetOldNative()) Old->WriteToXml(XmlFile, u"old", nullptr);
  for (int I = 0; I < FRow->GetTranslationCount(); ++I) {
    const TTranslation* Translation = FRow->GetTranslation(I);
    if (!Translation->HasContent() && !Translation->GetHidden()) continue;
    const TLanguage* Language = Translation->GetLanguage();
    const TField* Value = Translation->GetValue();
    if (Value && !Translation->GetTest() && &Value->ClassType() == &TStringField::StaticClass()) {
      WriteTextTranslation(XmlFile, *Translation, Language, *Value);
      continue;
    }
    TQlXmlAttributes Attributes;
    Attributes.WriteString(u"id", Language ? Utf8ToWide(LanguageIdOf(*Language)) : WideString(), false, {});
    Attributes.WriteString(u"comment", Translation->GetComment(), true, {});
    Attributes.WriteInteger(u"percent", Translation->GetPercent(), true, 100);
    Attributes.WriteBoolean(u"hidden", Translation->GetHidden(), true, false);
    Attributes.WriteInteger(u"status", Translation->GetStatus(), true, tsReady);
    if (Translation->GetTest()) {
      // The pseudo-translation is made again on load.
      Attributes.WriteBoolean(u"test", true, false, false);
      XmlFile.WriteEmptyElement(u"lang", &Attributes);
    } else if (Value) {
      Value->WriteToXml(XmlFile, u"lang", &Attributes);
    } else {
      XmlFile.WriteStringElementWithAttributes(u"lang", {}, &Attributes, true, {}, false);
    }
  }
}

bool GRowsWrittenAsBytes = true;

namespace {

// The row writer below stands for these writers: a class that shapes its element otherwise is
// not written by it.
static_assert(std::is_same_v<decltype(&TStringLink::AddAttributes), void (TQlXmlObject::*)(TQlXmlAttributes&) const>);
static_assert(std::is_same_v<decltype(&TStringLink::WriteAttributes), void (TLink::*)(TQlXmlAttributes&) const>);
static_assert(std::is_same_v<decltype(&TStringLink::WriteChildren), void (TLink::*)(TQlXmlFile&) const>);
static_assert(std::is_same_v<decltype(&TStringLink::GetElementName), WideString (TLink::*)() const>);
static_assert(std::is_same_v<decltype(&TStringLink::GetElementKind), int (TLink::*)() const>);
static_assert(std::is_same_v<decltype(&TStringField::WriteToXml),
                             void (TField::*)(TQlXmlFile&, WideStringView, const TQlXmlAttributes*) const>);
static_assert(std::is_same_v<decltype(&TStringField::GetStoredText), WideString (TField::*)() const>);

// StringField: TStringField's class, taken once for a row.
bool IsPlainTextField(const TField& Field, const TQlClass* StringField) { return &Field.ClassType() == StringField; }

size_t PlainTextLength(const TField& Field) { return static_cast<const TStringField&>(Field).GetTextLength(); }

// A value's units in either form written as PutTextWithoutCodes writes them, at Out with the
// TextRoom of twice their number: one byte a unit escaped inline, UTF-16 units inline too
// (InlineWide) or by the call. nullptr for a value with codes.
template <bool InlineWide>
[[gnu::always_inline]] inline char* PutUncodedUnits(char* Out, const TCompactText::TUnits& Units, bool* Suspect) {
  if (Units.Narrow) return xml_bytes::EncodeUncodedBytes(Units.Narrow, Units.Narrow + Units.Size, Out, Suspect);
  if constexpr (InlineWide) return xml_bytes::EncodeEscaped<false, true>(Units.Wide, Units.Wide + Units.Size, Out, Suspect);
  else return TQlXmlByteWriter::PutTextWithoutCodes(Out, WideStringView(Units.Wide, Units.Size), Suspect);
}

// A number, then the quote that closes its attribute value.
[[gnu::always_inline]] inline char* PutQuotedNumber(char* Out, int64_t Value) {
  Out = TQlXmlByteWriter::PutNumber(Out, Value);
  *Out = '"';
  return Out + 1;
}

// A plain text field's value with codes, coded as TStringField::EncodeXmlText codes it (line
// breaks by letter in the native text, "#N" in a translation) while it is escaped, in either form
// the field holds it. Out has the room of twice the text's units.
[[gnu::noinline]] char* PutCodedFieldText(char* Out, const TField& Field, bool* Suspect) {
  const TCompactText::TUnits Units = static_cast<const TStringField&>(Field).GetTextUnits();
  const bool NewLineCode = !Field.IsNative();
  if (Units.Narrow)
    return xml_bytes::EncodeHashCodedBytes(Units.Narrow, Units.Narrow + Units.Size, Out, NewLineCode, Suspect);
  return xml_bytes::EncodeEscaped<false, true, true>(Units.Wide, Units.Wide + Units.Size, Out, Suspect, NewLineCode);
}

// A plain text field's value as its writer gives it (TStringField::EncodeXmlText, then escaped):
// mostly a text without NUL, "#", TAB, LF or CR, which the codes leave as it is. Out has the
// room of twice the text's units.
[[gnu::always_inline]] inline char* PutFieldText(char* Out, const TField& Field, bool* Suspect) {
  const TCompactText::TUnits Units = static_cast<const TStringField&>(Field).GetTextUnits();
  if (char* End = PutUncodedUnits<false>(Out, Units, Suspect)) return End;
  return PutCodedFieldText(Out, Field, Suspect);
}

// PutFieldText taken inline, for the translations' texts: most of a row's units, and one place.
[[gnu::always_inline]] inline char* PutTranslationText(char* Out, const TField& Field, bool* Suspect) {
  const TCompactText::TUnits Units = static_cast<const TStringField&>(Field).GetTextUnits();
  if (char* End = PutUncodedUnits<true>(Out, Units, Suspect)) return End;
  return PutCodedFieldText(Out, Field, Suspect);
}

}  // namespace

TRowBytesWriter::TRowBytesWriter(TQlXmlFile& File)
    : FOut(std::make_unique<TQlXmlByteWriter>(File)), FDepth(File.Depth()) {
  // Made for each item's rows: in place, without a string of their own mostly.
  const std::string_view Break = FOut->LineBreak();
  FRowStart.Set({}, 2 * FDepth, {"<row"});
  FNativeStart.Set(Break, 2 * (FDepth + 1), {"<native>"});
  FNativeEnd.Set({}, 0, {"</native>", Break});
  FLangEnd.Set({}, 0, {"</lang>", Break});
  FRowEnd.Set({}, 2 * FDepth, {"</row>", Break});
  FOneLineEnd.Set({}, 0, {"</row>", Break});
  for (const TPiece* Piece : {&FRowStart, &FNativeStart, &FNativeEnd, &FLangEnd, &FRowEnd, &FOneLineEnd})
    FPiecesRoom += Piece->Room();
}

TRowBytesWriter::~TRowBytesWriter() = default;

void TRowBytesWriter::TPiece::Set(std::string_view Lead, int Spaces, std::initializer_list<std::string_view> Parts) {
  const size_t Indent = static_cast<size_t>(std::max(Spaces, 0));
  Size = Lead.size() + Indent;
  for (const std::string_view Part : Parts) Size += Part.size();
  char* To = Short;
  if (Size > PieceRoom) {
    Long.resize(Size);
    To = Long.data();
  }
  if (!Lead.empty()) std::memcpy(To, Lead.data(), Lead.size());
  To += Lead.size();
  std::memset(To, ' ', Indent);
  To += Indent;
  for (const std::string_view Part : Parts) {
    std::memcpy(To, Part.data(), Part.size());
    To += Part.size();
  }
}

// Inline where the rows are written: the start tag made for the row before mostly holds.
[[gnu::always_inline]] inline const TRowBytesWriter::TPiece& TRowBytesWriter::LanguageStart(
    int Index, const TTranslation& Translation, const TDocument* Document) {
  const TId& Id = FIds[static_cast<size_t>(Index)];
  if (Id.Made && Id.Document == Document && Id.Language == Translation.GetLanguageIndex()) return Id.Start;
  return MakeLanguageStart(Index, Translation, Document);
}

const TRowBytesWriter::TPiece& TRowBytesWriter::MakeLanguageStart(int Index, const TTranslation& Translation,
                                                                  const TDocument* Document) {
  TId& Id = FIds[static_cast<size_t>(Index)];
  const int Language = Translation.GetLanguageIndex();
  // As TTranslation::GetLanguage finds the language, from the document of the translation's row.
  const TLanguage* Found =
      Document && Language >= 0 && Language < Document->GetLanguageCount() ? Document->GetLanguage(Language) : nullptr;
  Id.Start.Set({}, 2 * (FDepth + 1),
               {"<lang id=\"", Found ? TQlXmlByteWriter::AttributeValueBytes(Utf8ToWide(LanguageIdOf(*Found))) : std::string(),
                "\""});
  Id.Document = Document;
  Id.Language = Language;
  Id.Made = true;
  return Id.Start;
}

// Inline where the rows are written: the links of an item mostly share their parent.
[[gnu::always_inline]] inline const TDocument* TRowBytesWriter::OwnRowDocument(const TLink& Link, const TItem* Parent) {
  if (!FDocumentParent || FDocumentParent != Parent) {
    FDocument = Link.GetDocument();
    FDocumentParent = Parent;
  }
  return FDocument;
}

bool TLink::WriteRowBytes(TRowBytesWriter& Rows) const {
  using W = TQlXmlByteWriter;
  using R = TRowBytesWriter;
  if (&ClassType() != &TStringLink::StaticClass() || FOwnValue || !FRow) return false;
  const TRow& Row = *FRow;
  const TField* Native = Row.GetNative();
  const TQlClass* const StringField = &TStringField::StaticClass();
  if (!Native || !IsPlainTextField(*Native, StringField) || Row.GetOldNative()) return false;
  // CheckNative, its parent's part once a parent; the native field is there.
  if (!Rows.IsCheckedParent(FParent)) {
    CheckParent();
    Rows.SetCheckedParent(FParent);
  }
  CheckName();
  const bool OtherId = !FIdIsName && GetId() != FName.View();
  const bool ClassWritten = FClassStored && !(FParent && FParent->GetLinkClass() == &ClassType());
  const WideStringView Comment = Row.GetComment();
  const size_t NativeRoom = W::TextRoom(2 * PlainTextLength(*Native));
  // Room for the start tag and the native text; each translation makes room for its own bytes.
  W& Writer = Rows.Out();
  char* Out = Writer.Reserve(Rows.PiecesRoom() + 256 + 6 * W::NumberRoom + W::TextRoom(FName.size()) + NativeRoom +
                             W::TextRoom(Comment.size()) + (OtherId ? W::TextRoom(GetId().size()) : 0) +
                             (ClassWritten ? W::TextRoom(std::strlen(ClassName())) : 0));
  bool* const Suspect = Rows.Suspect();
  // The start tag: WriteAttributes' attributes, each left out at its default as the list leaves it.
  const bool Omit = XmlOmitDefaults();
  Out = R::Put(Out, Rows.RowStart());
  if (!(Omit && FName.empty())) {
    Out = W::PutAttributeValue(W::PutAttributeStart(Out, "name"), FName.View(), Suspect);
    *Out++ = '"';
  }
  if (ClassWritten) {
    Out = W::PutAttributeValue(W::PutAttributeStart(Out, "class"), AsciiToWide(ClassName()));
    *Out++ = '"';
  }
  if (OtherId && !(Omit && GetId().empty())) {
    Out = W::PutAttributeValue(W::PutAttributeStart(Out, "id"), GetId(), Suspect);
    *Out++ = '"';
  }
  if (!(Omit && Comment.empty())) {
    Out = W::PutAttributeValue(W::PutAttributeStart(Out, "comment"), Comment, Suspect);
    *Out++ = '"';
  }
  if (!(Omit && Row.GetMaxChars() == 0)) Out = PutQuotedNumber(W::PutAttributeStart(Out, "chars"), Row.GetMaxChars());
  if (!(Omit && Row.GetMaxPixels() == 0)) Out = PutQuotedNumber(W::PutAttributeStart(Out, "pixels"), Row.GetMaxPixels());
  if (!(Omit && Row.GetMessageString() == msAutomatic))
    Out = PutQuotedNumber(W::PutAttributeStart(Out, "messagestring"), Row.GetMessageString());
  if (!(Omit && Row.GetEnabled())) Out = PutQuotedNumber(W::PutAttributeStart(Out, "enabled"), Row.GetEnabled());
  if (!(Omit && !Row.GetHidden())) Out = PutQuotedNumber(W::PutAttributeStart(Out, "hidden"), Row.GetHidden());
  if (!(Omit && Row.GetStatus() == rsInUse)) Out = PutQuotedNumber(W::PutAttributeStart(Out, "status"), Row.GetStatus());
  *Out++ = '>';

  // Each translation as WriteTextTranslation writes it (an empty text where there is no value),
  // the native text in its element before the first; none: the native text alone, on the line.
  // A translation these bytes cannot stand for leaves the row to the stored objects' writers:
  // nothing written is taken then, nor what the writes found.
  const int Count = Row.GetTranslationCount();
  Rows.BeginRow(Count);
  const TDocument* Document = nullptr;  // the row's, where its translations find their languages
  bool Multiline = false;
  for (int I = 0; I < Count; ++I) {
    const TTranslation* Translation = Row.GetTranslation(I);
    if (!Translation->HasContent() && !Translation->GetHidden()) continue;
    const TField* Value = Translation->GetValue();
    if (Translation->GetTest() || (Value && !IsPlainTextField(*Value, StringField))) {
      *Suspect = false;
      return false;
    }
    if (!Multiline) Document = Row.GetLink() == this ? Rows.OwnRowDocument(*this, FParent) : Row.GetDocument();
    const R::TPiece& Start =
        Rows.LanguageStart(I, *Translation, Translation->GetRow() == FRow ? Document : Translation->GetDocument());
    const WideStringView TranslationComment = Translation->GetComment();
    Out = Writer.Extend(Out, (Multiline ? 0 : NativeRoom) + Rows.PiecesRoom() + Start.Room() + 64 + 3 * W::NumberRoom +
                                 W::TextRoom(TranslationComment.size()) +
                                 (Value ? W::TextRoom(2 * PlainTextLength(*Value)) : 0));
    if (!Multiline) {
      Multiline = true;
      Out = R::Put(R::Put(PutFieldText(R::Put(Out, Rows.NativeStart()), *Native, Suspect), Rows.NativeEnd()), Start);
    } else {
      Out = R::Put(Out, Start);
    }
    if (!(Omit && TranslationComment.empty())) {
      Out = W::PutAttributeValue(W::PutAttributeStart(Out, "comment"), TranslationComment, Suspect);
      *Out++ = '"';
    }
    if (!(Omit && Translation->GetPercent() == 100))
      Out = PutQuotedNumber(W::PutAttributeStart(Out, "percent"), Translation->GetPercent());
    if (!(Omit && !Translation->GetHidden())) Out = PutQuotedNumber(W::PutAttributeStart(Out, "hidden"), Translation->GetHidden());
    if (!(Omit && Translation->GetStatus() == tsReady))
      Out = PutQuotedNumber(W::PutAttributeStart(Out, "status"), Translation->GetStatus());
    *Out++ = '>';
    if (Value) Out = PutTranslationText(Out, *Value, Suspect);
    Out = R::Put(Out, Rows.LangEnd());
  }
  Out = Multiline ? R::Put(Out, Rows.RowEnd()) : R::Put(PutFieldText(Out, *Native, Suspect), Rows.OneLineEnd());
  Writer.Commit(Out);
  return true;
}

void TLink::TellUnwritableText() const {
  const TRow* Row = FOwnValue || FShared ? nullptr : FRow;
  // The texts as the writers write them: names and comments as attribute values, values with
  // their "#" codes.
  size_t At = WideStringView::npos;
  WideStringView In;
  const auto Check = [&](WideStringView Text, bool HashCoded) {
    if (At != WideStringView::npos) return;
    At = FindUnwritableUnit(Text, HashCoded);
    In = Text;
  };
  const TQlClass* const StringField = &TStringField::StaticClass();
  // A text held in one byte a unit is read widened here, kept while At points into it.
  WideString Buffer;
  const auto CheckValue = [&](const TField* Value) {
    if (At != WideStringView::npos || !Value || Value->IsNull()) return;
    // Plain text mostly: its class is compared, the others are asked.
    const TStringField* Text = &Value->ClassType() == StringField ? static_cast<const TStringField*>(Value)
                               : Value->IsString()                ? dynamic_cast<const TStringField*>(Value)
                                                                  : nullptr;
    if (Text) Check(Text->GetTextView(Buffer), true);
  };
  Check(FName.View(), false);
  if (!FIdIsName) Check(GetId(), false);
  CheckValue(FOwnValue);
  if (Row) {
    Check(Row->GetComment(), false);
    CheckValue(Row->GetNative());
    CheckValue(Row->GetOldNative());
    for (int I = 0; I < Row->GetTranslationCount(); ++I) {
      const TTranslation* Translation = Row->GetTranslation(I);
      if (!Translation->HasContent() && !Translation->GetHidden()) continue;
      Check(Translation->GetComment(), false);
      if (!Translation->GetTest()) CheckValue(Translation->GetValue());
    }
  }
  if (At == WideStringView::npos) return;
  WideString Code;
  for (int Shift = 12; Shift >= 0; Shift -= 4) Code += static_cast<WideChar>("0123456789ABCDEF"[(In[At] >> Shift) & 0xF]);
  const WideString Warning = Format(res::SUnwritableCharacter, {GetContextPath(), Code});
  if (const TDocument* Document = GetDocument()) Document->TellUnwritableText(Warning);
  else if (TTask* Task = GlobalTask()) Task->WriteWarning(Warning);
}

void TLink::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // The item that reads the element has already named the link and filed it under that name
  // ("property" of older files, or the id of the older row layouts); renaming it here would break
  // the item's sorted link list. A link read on its own takes the name from the element.
  if (FName.empty()) {
    const WideString Property = A.ReadString(u"property");
    StoreName(Property.empty() ? A.ReadString(u"name") : Property);
  }
  if (Tag.Name() == u"field") CreateOwnField();
  else CreateRow();

  bool Excluded = false;
  try {
    if (FRow && !FOwnValue && !FShared) {
      Excluded = ReadRow(Tag);
    } else {
      if (FOwnValue && !FShared) FOwnValue->ReadFromTag(Tag);
      Excluded = A.ReadView(u"excluded") == u"1";
    }
  } catch (...) {
    RaiseElementNotRead(ReadOf(GetDocument()), Format(res::SRowNamed, {GetContextPath()}), Tag);
  }
  if (Excluded)
    if (TDocument* Document = GetDocument()) Document->AddExcludedContext(GetContextPath());
}

bool TLink::ReadRow(const TQlXmlTag& Tag) {
  // A row the reader left flat is read as it stands. Nothing may ask the row for its children
  // while it is read: that would make them and free the content, which the views read hold.
  const TQlXmlFlatContent* const Flat = Tag.FlatContent();
  if (!Flat) PrefetchRowsAhead(Tag);
  TRow& Row = *FRow;
  TField* Native = Row.GetNative();
  // The row's document: the row is this link's own (a shared row is not read).
  const TDocument* Document = GetDocument();
  TProjectRead Outside;
  const TProjectRead& Read = ReadOf(Document, Outside);
  TRowValueReader Values(Document);
  if (!Flat && !HasChildElements(Tag)) {
    TRowElement Own(Tag);
    if (Native) Values.Read(*Native, Own);
  } else {
    // The index of the load reading this link, else one of this row's own.
    const TLanguageIndex* Languages = nullptr;
    TLanguageIndex OwnLanguages;
    int Expected = 0;
    // An element inside a text (markup a tool wrote unescaped) leaves that text empty: said, with
    // the row's line (Inner is nil for a row read flat, which holds none).
    const auto TellElementInText = [&](const TQlXmlTag* Inner, const TField* Field, const WideStringView* Id) {
      if (!Inner || !IsPlainTextField(Field)) return;
      if (Read.Log)
        Read.Log.Warning(Id ? Format(res::SElementInTranslationText,
                                       {GetContextPath(), WhereRowIs(Read, Tag), Inner->Name(), WideString(*Id)})
                              : Format(res::SElementInNativeText, {GetContextPath(), WhereRowIs(Read, Tag), Inner->Name()}));
    };
    // A second native, or a second translation into a language, is told and passed over.
    bool NativeRead = false;
    // One bit a language in a word of its own for the usual count of languages: no allocation a row.
    uint64_t TranslationWord = 0;
    std::vector<bool> TranslationMore;
    // Whether translation Index was read already; it is from now on.
    const auto TranslationSeen = [&](size_t Index) {
      if (Index < 64) {
        const uint64_t Bit = uint64_t(1) << Index;
        const bool Seen = TranslationWord & Bit;
        TranslationWord |= Bit;
        return Seen;
      }
      return SeenBeyondWord(TranslationMore, Index - 64, static_cast<size_t>(Row.GetTranslationCount()));
    };
    const auto TextOf = [](const TField* Field) { return Field ? MessagePiece(Field->GetText()) : WideString(); };
    const auto ReadElement = [&](WideStringView Name, TRowElement& Child, const auto& Attributes,
                                 const TQlXmlTag* Inner) {
      if (NameIs(Name, u"native")) {
        if (NativeRead) {
          if (Read.Log)
            Read.Log.Warning(Format(res::SSecondNative, {GetContextPath(), WhereRowIs(Read, Tag), MessagePiece(Child.Text()),
                                                           TextOf(Native)}));
          return;
        }
        NativeRead = true;
        if (Native) Values.Read(*Native, Child);
        TellElementInText(Inner, Native, nullptr);
      } else if (NameIs(Name, u"old")) {
        if (TField* Old = Row.CreateOldNative()) Old->ReadFromTag(Child.Tag());
      } else if (NameIs(Name, u"lang") && Document) {
        const TRowAttributes A(Attributes);
        const WideStringView Id = A.Id.Value();
        if (Id.empty()) return PassOverTranslation(Tag, Id);
        if (!Languages) {
          Languages = Read.LanguageIndex(*Document);
          if (!Languages) {
            OwnLanguages.Fill(*Document);
            Languages = &OwnLanguages;
          }
        }
        const int Index = Languages->Find(Id, Expected++);
        if (Index < 0 || Index >= Row.GetTranslationCount()) return PassOverTranslation(Tag, Id);
        TTranslation& Translation = *Row.GetTranslation(Index);
        if (TranslationSeen(static_cast<size_t>(Index))) {
          if (Read.Log)
            Read.Log.Warning(Format(res::SSecondTranslation, {GetContextPath(), WhereRowIs(Read, Tag), WideString(Id),
                                                                MessagePiece(Child.Text()), TextOf(Translation.GetValue())}));
          return;
        }
        if (!A.Twice.empty())
          if (Read.Log)
            Read.Log.Warning(Format(res::STranslationAttributeTwice, {GetContextPath(), WhereRowIs(Read, Tag), WideString(Id),
                                                                        WideString(A.Twice), WideString(A.TwiceValue)}));
        ReadTranslationWith(Translation, Child, A, Values);
        TellElementInText(Inner, Translation.GetValue(), &Id);
        // An empty text with a status is no translation (TellElementInText names one emptied by
        // an element).
        if (A.Status.Present && !Inner && A.Comment.Value().empty() && Child.Text().empty()) {
          const int Given = XmlEnumValue(A.Status.Value(), Values.TranslationStatuses(), tsReady);
          const TField* Value = Translation.GetValue();
          if (Read.Log && Given != tsNotReady && Value && Value->IsNull())
            Read.Log.Warning(Format(res::SEmptyTranslationRead, {GetContextPath(), WhereRowIs(Read, Tag), WideString(Id),
                                                                   WideString(A.Status.Value())}));
        }
        if (A.Unknown || A.RowOnly) TellUnknownAttributes(Attributes, TranslationAttributeNames, Id);
        if (Read.Log && IsUnreadable(A.Status, Values.TranslationStatuses())) {
          const int Taken = XmlEnumValue(A.Status.Value(), Values.TranslationStatuses(), tsReady);
          Read.Log.Warning(Format(res::SUnreadableTranslationStatus,
                                    {GetContextPath(), WhereRowIs(Read, Tag), WideString(Id), WideString(A.Status.Value()), Taken,
                                     WideString(TranslationStatusTexts[Taken])}));
        }
      } else if (!NameIs(Name, u"lang") && IsPlainTextField(Native)) {
        // A row of text holds its native, old native and translations only.
        if (Read.Log)
          Read.Log.Warning(Format(res::SUnknownRowElement, {GetContextPath(), WhereRowIs(Read, Tag), WideString(Name)}));
      }
    };
    if (Flat) {
      const auto Elements = Flat->Elements();
      for (size_t I = 0; I < Elements.size(); ++I) {
        TRowElement Child(*Flat, I);
        ReadElement(Flat->NameOf(Elements[I]), Child, TRowAttributes::TFlat{*Flat, Elements[I]}, nullptr);
      }
    } else {
      for (const TQlXmlTag* ChildTag : Tag.Children()) {
        if (!IsElementTag(*ChildTag)) {
          // Text beside the row's elements belongs to none of them.
          if ((ChildTag->Kind == xkText || ChildTag->Kind == xkCData) && !IsXmlWhiteSpaceText(ChildTag->TextView()))
            if (Read.Log)
              Read.Log.Warning(
                  Format(res::SLooseRowText, {GetContextPath(), WhereRowIs(Read, Tag), MessagePiece(ChildTag->TextView())}));
          continue;
        }
        TRowElement Child(*ChildTag);
        ReadElement(ChildTag->Name(), Child, ChildTag->Attributes(), FirstChildElement(*ChildTag));
      }
    }
  }
  const TRowAttributes A(Tag.Attributes());
  if (A.Unknown || A.TranslationOnly) TellUnknownAttributes(Tag.Attributes(), RowAttributeNames, {});
  if (Read.Log && !A.Twice.empty())
    Read.Log.Warning(Format(res::SRowAttributeTwice, {GetContextPath(), WhereRowIs(Read, Tag), WideString(A.Twice),
                                                        WideString(A.TwiceValue)}));
  // A limit that is no number is none: said, as the translation loses it.
  for (const auto& [Name, Found] : {std::pair{u"chars", &A.Chars}, std::pair{u"pixels", &A.Pixels}})
    if (int64_t Digits = 0; Found->Present && !XmlShortNumber(Found->Value(), Digits))  // the usual digits: no call
      if (int32_t Number = 0; Read.Log && !TryStrToInt(Found->Value(), Number))
        Read.Log.Warning(Format(res::SUnreadableRowNumber, {GetContextPath(), WhereRowIs(Read, Tag), WideString(Name),
                                                              WideString(Found->Value()), Int32Of(*Found, 0)}));
  if (Read.Log && IsUnreadable(A.Status, RowStatusNames())) {
    const int Taken = XmlEnumValue(A.Status.Value(), RowStatusNames(), rsInUse);
    Read.Log.Warning(Format(res::SUnreadableRowStatus, {GetContextPath(), WhereRowIs(Read, Tag), WideString(A.Status.Value()),
                                                          Taken, WideString(RowStatusTexts[Taken])}));
  }
  const bool Enabled = A.Enabled.Present ? BooleanOf(A.Enabled, true) : BooleanOf(A.ReadOnly, true);
  Row.SetFieldsFromFile(A.Comment.Value(), Int32Of(A.Chars, 0), Int32Of(A.Pixels, 0),
                        EnumOf(A.MessageString, MessageStringNames, msAutomatic), Enabled, BooleanOf(A.Hidden, false),
                        EnumOf(A.Status, RowStatusNames, rsInUse));
  return A.Excluded.Value() == u"1";
}

template <class TAttributes, size_t N>
void TLink::TellUnknownAttributes(const TAttributes& Attributes, const WideStringView (&Known)[N],
                                  WideStringView TranslationId) const {
  const TProjectRead Read = ReadOf(GetDocument());
  if (!Read.Log) return;
  ForEachAttributeName(Attributes, [&](WideStringView Name) {
    if (IsOneOf(Name, Known)) return;
    const WideString Where = WhereRowsStand(Read);
    Read.Log.Warning(TranslationId.empty()
                           ? Format(res::SUnknownRowAttribute, {GetContextPath(), Where, WideString(Name)})
                           : Format(res::SUnknownTranslationAttribute,
                                    {GetContextPath(), Where, WideString(TranslationId), WideString(Name)}));
  });
}

void TLink::PassOverTranslation(const TQlXmlTag& RowTag, WideStringView Id) const {
  const TProjectRead Read = ReadOf(GetDocument());
  if (!Read.Log) return;
  if (Id.empty())
    Read.Log.Warning(Format(res::STranslationWithoutLanguage, {GetContextPath(), WhereRowIs(Read, RowTag)}));
  else
    Read.Log.Warning(Format(res::STranslationOfNoLanguage, {GetContextPath(), WhereRowIs(Read, RowTag), WideString(Id)}));
}

void TLink::ReadTranslation(TTranslation& Translation, const TQlXmlTag& Tag) {
  TRowValueReader Values(Translation.GetRow());
  TRowElement Element(Tag);
  ReadTranslationWith(Translation, Element, TRowAttributes(Tag.Attributes()), Values);
}

int TLink::GetEditOptions() const {
  const TField* Native = GetNativeField();
  return Native ? Native->GetEditOptions() : 0;
}

bool TLink::IsDataLink() const { return false; }

void TLink::Changed() {
  if (FRare && FRare->Events && FRare->Events->OnChange) FRare->Events->OnChange(this);
}

void TLink::Changing() {
  if (FRare && FRare->Events && FRare->Events->OnChanging) FRare->Events->OnChanging(this);
}

void TLink::CurrentRowChanged() {
  if (FRare && FRare->Events && FRare->Events->OnCurrentRow) FRare->Events->OnCurrentRow(this);
}

TLink::TEvents& TLink::Events() {
  TRare& R = Rare();
  if (!R.Events) R.Events = std::make_unique<TEvents>();
  return *R.Events;
}

void TLink::SetLocalText(WideStringView Value) {
  if (!Value.empty()) {
    Rare().LocalText.Assign(Value);
  } else if (FRare) {
    FRare->LocalText.clear();
    if (FRare->empty()) FRare.reset();
  }
}

void TLink::DropOtherId() {
  if (!FRare) return;
  FRare->OtherId.reset();
  if (FRare->empty()) FRare.reset();
}

void TLink::HandleParameter(TParameter&) {}
void TLink::WriteValueAttribute(TQlXmlAttributes&) const {}
void TLink::ReadValueAttribute(const WideString&) {}

// ---- structure

void TLink::SetName(WideString Value) {
  if (Value.empty()) throw Exception(Format(res::SNameCanNotBeNull, {AnsiString(ClassName())}));
  if (Value == FName.View()) return;
  // A link just made, in no list yet: the name becomes its id too.
  if (!FParent && FName.empty() && !FIdIsName && !OtherId()) {
    FName.Assign(Value);
    FIdIsName = true;
    return;
  }
  if (FParent) FParent->RemoveLink(this);
  StoreName(Value);
  if (GetId().empty()) {
    DropOtherId();
    FIdIsName = true;
  }
  if (FParent) {
    FParent->AddLink(this);
    FParent->Changed();
  }
}

void TLink::SetNameAndId(WideString Value) {
  SetName(std::move(Value));
  DropOtherId();
  FIdIsName = true;
}

WideStringView TLink::GetId() const {
  if (FIdIsName) return FName.View();
  const WideString* Other = OtherId();
  return Other ? WideStringView(*Other) : WideStringView();
}

void TLink::StoreName(const WideString& Value) {
  // An id that follows the name keeps the name it had.
  if (FIdIsName && Value != FName.View()) {
    Rare().OtherId = std::make_unique<WideString>(FName.View());
    FIdIsName = false;
  }
  FName.Assign(Value);
  if (const WideString* Other = OtherId(); Other && *Other == FName.View()) {
    DropOtherId();
    FIdIsName = true;
  }
}

void TLink::SetParent(TItem* Item) {
  if (Item == FParent) return;
  if (FParent) FParent->RemoveLink(this);
  FParent = Item;
  if (FParent) {
    FParent->AddLink(this);
    FParent->Changed();
  }
}

TNode* TLink::GetNode() const { return FParent ? FParent->GetOwnerNode() : nullptr; }

TTarget* TLink::GetTarget() const {
  const TNode* Node = GetNode();
  return Node ? Node->GetTarget() : nullptr;
}

TDocument* TLink::GetDocument() const {
  const TNode* Node = GetNode();
  return Node ? Node->GetDocument() : nullptr;
}

WideString TLink::GetAttributeName() const {
  WideString Result(FName.View());
  for (auto& C : Result) C = static_cast<WideChar>(u_tolower(C));
  return Result;
}

WideString TLink::GetRelativeContext() const {
  WideString Result;
  AppendRelativeContext(Result);
  return Result;
}

void TLink::AppendRelativeContext(WideString& Out) const {
  const bool Named = !FNameLeftOutOfContext && !FName.empty();
  // The name of an item that is no node comes first.
  if (FParent && FParent->GetOwnerNode() != FParent) {
    const WideString ItemName = FParent->GetName();
    if (!ItemName.empty()) {
      Out += ItemName;
      if (Named) Out += u'.';
    }
  }
  if (Named) Out += FName.View();
}

WideString TLink::GetContextPath() const {
  const TNode* Node = GetNode();
  const WideString Path = Node ? Node->GetPath(GetDocument()) : WideString();
  const WideString Relative = GetRelativeContext();
  return Path.empty() ? Relative : Path + u"." + Relative;
}

bool TLink::IsStringLink() const { return GetFieldClass() == &TStringField::StaticClass(); }

void TLink::ItemChanged() {
  if (FParent) FParent->Changed();
}

// ---- values

bool TLink::IsNull() const {
  if (FOwnValue) return FOwnValue->IsNull();
  return !FRow || !FRow->GetNative();
}

TField* TLink::GetNativeField() const {
  if (FOwnValue) return FOwnValue;
  return FRow ? FRow->GetNative() : nullptr;
}

TField* TLink::GetTranslationValue() const {
  if (FOwnValue) return FOwnValue;
  return FRow ? FRow->GetCurrentTranslationValue() : nullptr;
}

TField* TLink::GetDisplayField() const {
  if (FOwnValue) return FOwnValue;
  return FRow ? FRow->GetDisplayField() : nullptr;
}

TField* TLink::GetLocalizedField() const {
  if (FOwnValue) return FOwnValue;
  return FRow ? FRow->GetLocalizedField() : nullptr;
}

TTranslation* TLink::GetCurrentTranslation() const { return FRow ? FRow->GetCurrentTranslation() : nullptr; }

bool TLink::IsTranslated() const { return FRow && FRow->IsTranslated(); }

bool TLink::IsTranslatedInRelated() const { return FRow && FRow->IsTranslatedInRelated(); }

bool TLink::IsTranslatedInDefault() const { return FRow && FRow->IsTranslatedInDefault(); }

bool TLink::HasTranslation() const { return IsTranslated() || IsTranslatedInRelated() || IsTranslatedInDefault(); }

bool TLink::BuildsTranslation() const {
  const TDocument* Document = GetDocument();
  return Document && Document->IsBuilding() && HasTranslation();
}

bool TLink::NeedsTranslation() const {
  const TDocument* Document = GetDocument();
  return FRow && FRow->NeedsTranslation() && !(Document && Document->GetShowNatives());
}

bool TLink::IsSameAsNative() const {
  if (!IsTranslated()) return true;
  const TField* Native = GetNativeField();
  const TField* Value = GetTranslationValue();
  return Native && Value && Native->Equals(*Value);
}

bool TLink::HasTranslationData() const {
  if (!FRow) return false;
  if (FRow->GetOldNative()) return true;
  for (int I = 0; I < FRow->GetTranslationCount(); ++I) {
    const TTranslation* Translation = FRow->GetTranslation(I);
    if (Translation->HasContent() || Translation->GetHidden()) return true;
  }
  return false;
}

void TLink::ClearTranslation() {
  if (IsTranslated()) FRow->GetCurrentTranslation()->Reset();
}

void TLink::ClearStatus(TRowStatuses Statuses) {
  if (FRow) FRow->ClearStatus(Statuses);
}

// ---- life

void TLink::CreateOwnField() {
  CheckParent();
  CheckName();
  const TDocument* Document = GetDocument();
  if (!GetNode() || !Document || !Document->IsBusy() || FOwnValue) return;
  TFieldClass FieldClass = GetFieldClass();
  if (!FieldClass) return;
  FOwnValue = QlCast<TField>(FieldClass->Create()).release();
  FOwnValue->SetLink(this);
}

void TLink::CreateRow() {
  CheckParent();
  CheckName();
  const TNode* Node = GetNode();
  const TDocument* Document = Node ? Node->GetDocument() : nullptr;
  if (!Document || !Document->IsBusy() || FRow) return;
  auto Row = QlCreate<TRow>();
  FRow = Row.release();
  FRow->SetData(this);
}

bool TLink::IsExcluded(const WideString& Native) const {
  const TDocument* Document = GetDocument();
  if (!Document) return false;
  // The context path is built only when there is a context to match.
  if (!Document->GetExcludedContexts().empty() && Document->IsExcludedContext(GetContextPath())) return true;
  return IsExcludedBesidesContext(Native, *Document);
}

bool TLink::IsExcludedBesidesContext(const WideString& Native, const TDocument& Document) const {
  if (IsStringLink() && Document.IsExcludedText(Native)) return true;
  if (!Native.empty() && Document.GetExcludedNatives().FindByText(Native)) return true;
  const TTarget* Target = GetTarget();
  if (!Target) return false;
  if (Target->ExcludesDataType(GetFieldClass())) return true;
  return GetFieldClass() == &TPictureField::StaticClass() && !Target->LocalizesPictures();
}

TLink::TExclusionChecks TLink::ExclusionChecksFor(const TItem& Parent, TFieldClass FieldClass) {
  TExclusionChecks Checks;
  Checks.Parent = &Parent;
  Checks.FieldClass = FieldClass;
  const TNode* Node = Parent.GetOwnerNode();
  Checks.Document = Node ? Node->GetDocument() : nullptr;
  if (!Checks.Document) {
    Checks.PerLink = false;
    return Checks;
  }
  Checks.PerLink = !Checks.Document->GetExcludedContexts().empty();
  if (Checks.PerLink) Checks.NodePath = Node->GetPath(Checks.Document);
  Checks.TextRule = FieldClass == &TStringField::StaticClass();
  Checks.Node = const_cast<TNode*>(Node);
  const TDocument& Document = *Checks.Document;
  if (Checks.TextRule && Document.UseExcludedChars && !Document.ExcludedChars.empty()) {
    // What IsExcludedText passes over, for each unit below 128.
    Checks.TextRuleOn = true;
    auto Skip = [&Checks](unsigned C) { Checks.TextSkips[C >> 6] |= uint64_t{1} << (C & 63); };
    for (WideChar C : Document.ExcludedChars)
      if (C < 128) Skip(C);
    for (unsigned C = 0; C < 128; ++C)
      if ((Document.ExcludeControlChars && (C < 32 || C == 127)) ||
          (Document.ExcludeWhiteSpaces && IsXmlSpace(static_cast<WideChar>(C))))
        Skip(C);
  }
  if (const TTarget* Target = Node->GetTarget())
    Checks.Excluded = Target->ExcludesDataType(FieldClass) ||
                      (FieldClass == &TPictureField::StaticClass() && !Target->LocalizesPictures());
  Checks.FirstRows = !Checks.PerLink && Document.IsBusy();
  Checks.FirstText = Checks.FirstRows && Checks.TextRule && Document.GetState() == dsProcessing;
  return Checks;
}

bool TLink::IsExcluded(WideStringView Native, const TExclusionChecks& Checks) const {
  if (FParent != Checks.Parent || GetFieldClass() != Checks.FieldClass) return IsExcluded(WideString(Native));
  if (Checks.PerLink) {
    // The context as GetContextPath makes it, from the node's path taken once.
    if (!Checks.Document) return false;
    const WideString Relative = GetRelativeContext();
    if (Checks.Document->IsExcludedContext(Checks.NodePath.empty() ? Relative : Checks.NodePath + u"." + Relative))
      return true;
    return IsExcludedBesidesContext(WideString(Native), *Checks.Document);
  }
  const TDocument* Document = Checks.Document;
  if (!Document) return false;
  if (Checks.TextRuleOn) {
    // Excluded when every unit is one the rule passes over; a unit past ASCII asks the document.
    bool Excluded = true;
    for (const WideChar C : Native) {
      if (C >= 128) {
        Excluded = Document->IsExcludedText(Native);
        break;
      }
      if (!((Checks.TextSkips[C >> 6] >> (C & 63)) & 1)) {
        Excluded = false;
        break;
      }
    }
    if (Excluded) return true;
  }
  const TFieldList& Natives = Document->GetExcludedNatives();
  if (!Native.empty() && Natives.GetCount() && Natives.FindByText(WideString(Native))) return true;
  return Checks.Excluded;
}

// Here, beside its one caller, which it is inlined into.
[[gnu::always_inline]] inline TRow* TRow::MakeFirstFromRun(TLink* Link, int Languages, WideStringView Native) {
  if (Languages != 1) return nullptr;
  // The row, its native, its translation's block with the translation, its value and the
  // native's text, in one piece of the run. A block of a size a multiple of the full alignment
  // must start on it: the row and, half the time, the text; the others are an odd number of
  // granules long. Laid out by where the piece starts (the native first when it does not start
  // on the full alignment, last when it does), none needs a granule skipped before it.
  constexpr std::size_t Full = alignof(std::max_align_t);
  constexpr std::size_t Half = Full / 2;
  constexpr std::size_t ListBytes = TTranslationList::BlockBytes(1);
  static_assert(sizeof(TRow) % Full == 0 && sizeof(TStringField) % Full == Half && ListBytes % Full == Half);
  static_assert(IsPooledSize(sizeof(TRow)) && IsPooledSize(sizeof(TStringField)) && IsPooledSize(ListBytes));
  const std::size_t TextBytes = Native.empty() ? 0 : TCompactText::BlockBytes(Native);
  // The text gives its block back by its size: one larger than the pool keeps is the system's,
  // never a piece of a run.
  if (TextBytes > pool_detail::LargestPooled) return nullptr;
  const std::size_t Bytes = sizeof(TRow) + 2 * sizeof(TStringField) + ListBytes + TextBytes;
  if (!PoolMakeRoom(Bytes)) return nullptr;
  char* At = PoolCutPiece(Bytes, TextBytes ? 5 : 4);
  // Nothing below fails.
  const bool Aligned = reinterpret_cast<std::uintptr_t>(At) % Full == 0;
  char* NativeBlock = nullptr;
  if (!Aligned) {
    NativeBlock = At;
    At += sizeof(TStringField);
  }
  char* RowBlock = At;
  At += sizeof(TRow);
  char* TextBlock = At;
  At += TextBytes;
  char* ListBlock = At;
  At += ListBytes;
  char* ValueBlock = At;
  At += sizeof(TStringField);
  if (Aligned) NativeBlock = At;

  auto* Row = ::new (RowBlock) TRow();
  Row->Initialize();
  Row->FLink = Link;
  auto* Field = ::new (NativeBlock) TStringField();
  Row->FNative.reset(Field);
  Field->Initialize();
  Field->SetRow(Row);
  if (TextBytes) Field->SetFirstTextInBlock(TextBlock, Native);
  else Field->SetNull(false);
  TTranslation* Translation = Row->FTranslations.AdoptFirst(ListBlock, Row);
  Translation->Initialize();
  Translation->Bind(0);
  auto* Value = ::new (ValueBlock) TStringField();
  Translation->FValue.reset(Value);
  Value->Initialize();
  Value->SetTranslationOwner(Translation);
  Value->TranslationAttached();
  return Row;
}

[[gnu::always_inline]] inline bool TLink::MakeFirstRow(WideStringView Native, const TExclusionChecks& Checks,
                                                       bool& TextSet) {
  TextSet = false;
  // CreateRow's checks hold for a named link under the node the checks were taken for.
  if (!Checks.FirstRows || FRow || FOwnValue || FName.empty() || FParent != Checks.Parent ||
      GetFieldClass() != Checks.FieldClass)
    return false;
  // The usual native begins with a unit the excluded-text rule does not pass over, and no native
  // is excluded by name: then only the class decides, as IsExcluded would find.
  const bool Plain = !Native.empty() && Native[0] < 128 &&
                     (!Checks.TextRuleOn || !((Checks.TextSkips[Native[0] >> 6] >> (Native[0] & 63)) & 1)) &&
                     Checks.Document->GetExcludedNatives().GetCount() == 0;
  if (Plain ? Checks.Excluded : IsExcluded(Native, Checks)) return false;
  FUnused = false;
  TDocument& Document = *const_cast<TDocument*>(Checks.Document);
  // A new row's own maximum is 0: its native is cut to the node's.
  const int32_t MaxLength = Checks.FirstText ? Checks.Node->GetDefaultMaxChars() : 0;
  if (Checks.FirstText) {
    // Mostly made with all its blocks at once, as SetFirstData makes it.
    const WideStringView Cut = CutToLimit(Native, MaxLength);
    if (TRow* Row = TRow::MakeFirstFromRun(this, Document.GetLanguageCount(), Cut)) {
      FRow = Row;
      Document.MarkModified();
      Checks.Node->AddRow(Row);
      TextSet = true;
      return true;
    }
  }
  FRow = new TRow();  // as QlCreate makes it, without its call
  FRow->Initialize();
  if (Checks.FirstText) {
    FRow->SetFirstData(this, *Checks.Node, Document, Native, MaxLength);
    TextSet = true;
  } else {
    FRow->SetData(this);
  }
  return true;
}

void TLink::ApplyExclusion(const WideString& Native) {
  if (IsExcluded(Native)) {
    FUnused = true;
    CreateOwnField();
    return;
  }
  FUnused = false;
  if (FOwnValue) {
    if (!FShared) delete FOwnValue;
    FOwnValue = nullptr;
  }
  CreateRow();
}

void TLink::FreeRow() {
  if (FShared) {
    Unshare();
    return;
  }
  TRow* Row = FRow;
  FRow = nullptr;
  delete Row;
}

void TLink::FreeValue() {
  if (!FOwnValue) {
    FreeRow();
    return;
  }
  if (!FShared) delete FOwnValue;
  FOwnValue = nullptr;
}

void TLink::RemoveIfUnused() {
  if (!FRow || FRow->GetStatus() != rsUnused) return;
  ItemChanged();
  FreeRow();
}

void TLink::ShareRow(TRow* Row) {
  if (Row == FRow) return;
  FreeRow();  // a row of its own would be lost
  FRow = Row;
  FShared = true;
  if (Row) Row->AddSharingLink(this);
}

void TLink::ShareWith(TLink* Other) {
  if (!Other || Other == this || !IsNull()) return;
  if (FOwnValue && !FShared) delete FOwnValue;  // a null value of its own
  if (!FShared) delete FRow;
  FOwnValue = Other->FOwnValue;
  FRow = Other->FRow;
  FShared = true;
  if (FRow) {
    FRow->AddSharingLink(this);
    if (FRare && FRare->Events && FRare->Events->OnShare) FRare->Events->OnShare(this);
  }
}

void TLink::Unshare() {
  if (!FShared) return;
  if (FRow) FRow->RemoveSharingLink(this);
  FOwnValue = nullptr;
  FRow = nullptr;
  FShared = false;
}

void TLink::BeginScan() {
  if (FShared) Unshare();
  else FUnused = true;
}

void TLink::MarkUsed() {
  if (FOwnValue) return;
  FUnused = false;
  if (FRow && FRow->GetStatus() == rsUnused) FRow->SetStatus(rsInUse);
}

void TLink::EndScan() {
  if (FUnused) {
    if (FRow && FRow->GetStatus() != rsUnused) {
      FRow->SetStatusField(rsUnused);  // directly: an old native stays
      ItemChanged();
    }
    FUnused = false;
  } else if (FRow && FRow->GetStatus() == rsUnused) {
    FRow->SetStatusField(rsInUse);
    ItemChanged();
  }
}

void TLink::HandleProperty(TParameter& Parameter) {
  HandleParameter(Parameter);
  Parameter.SetHandled();
}

void TLink::CheckParent() const {
  if (!FParent) throw Exception(Format(res::SParentIsNil, {AnsiString(ClassName())}));
  if (!FParent->IsDummy() && !FParent->GetOwnerNode()) throw Exception(res::SParentNodeIsNil);
}

void TLink::CheckName() const {
  if (FName.empty()) throw Exception(Format(res::SNameIsEmpty, {AnsiString(ClassName())}));
}

void TLink::CheckNative() const {
  CheckParent();
  CheckName();
  if (GetNode() && !GetNativeField()) throw Exception(Format(res::SNativeNotAssigned, {GetRelativeContext()}));
}

// ---- TStringLink ------------------------------------------------------------------------------

TFieldClass TStringLink::GetFieldClass() const { return &TStringField::StaticClass(); }

void TStringLink::Assign(const TQlObject& Source) {
  TLink::Assign(Source);
  if (const auto* Other = dynamic_cast<const TStringLink*>(&Source)) SetLocalText(Other->GetLocalText());
}

void TStringLink::HandleParameter(TParameter& Parameter) {
  SetNative(Parameter.GetAsText());
  if (BuildsTranslation()) Parameter.SetAsText(GetLocalizedText());
}

WideString TStringLink::GetNative() const {
  const TField* Native = GetNativeField();
  return Native ? Native->GetText() : WideString(GetLocalText());
}

void TStringLink::SetNative(const WideString& Value) {
  ApplyExclusion(Value);
  if (TField* Native = GetNativeField()) Native->SetText(Value);
  else SetLocalText(Value);
}

void TStringLink::SetFirstNative(WideStringView Value, const TExclusionChecks& Checks) {
  bool TextSet;
  if (!MakeFirstRow(Value, Checks, TextSet)) {
    SetNative(WideString(Value));
    return;
  }
  if (TextSet) return;
  TField* Native = GetNativeField();
  if (!Native) {
    SetLocalText(Value);
    return;
  }
  Native->SetText(WideString(Value));
}

WideString TStringLink::GetDisplayText() const {
  const TField* Field = GetDisplayField();
  return Field ? Field->GetText() : WideString(GetLocalText());
}

WideString TStringLink::GetLocalizedText() const {
  const TField* Field = GetLocalizedField();
  return Field ? Field->GetText() : WideString(GetLocalText());
}

}  // namespace ql
