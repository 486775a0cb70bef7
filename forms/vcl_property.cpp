/*
 * Holds one property value of a VCL form and converts it between the form's representation,
 * document fields and graphics. Kind tells which of the value members counts, while pictures,
 * bitmaps and icons are decoded from Data on request and kept by the property. A property also
 * tracks its place in collections and lists, and the chain of Enclosing properties supplies the
 * longer names. TVclStream adds the length-prefixed strings and the integer access that the bitmap
 * form of Data is built with.
 */
#include "forms/vcl_property.h"

#include <algorithm>
#include <array>

#include "core/colors.h"
#include "core/format.h"
#include "core/pictures.h"
#include "core/str_utils.h"
#include "document/fields.h"
#include "document/nodes.h"
#include "document/storage_targets.h"
#include "document/typed_links.h"
#include "forms/forms_strings.h"
#include "forms/rad_component.h"

namespace ql {

namespace {

struct TCharsetIdent {
  uint8_t Charset;
  const char* Ident;
};

// The platform's character-set identifiers, in its own order.
constexpr std::array<TCharsetIdent, 19> CharsetIdents{{
    {0, "ANSI_CHARSET"},         {1, "DEFAULT_CHARSET"},     {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},         {128, "SHIFTJIS_CHARSET"},  {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},      {134, "GB2312_CHARSET"},    {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},      {162, "TURKISH_CHARSET"},   {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},     {178, "ARABIC_CHARSET"},    {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"},    {222, "THAI_CHARSET"},      {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
}};

}  // namespace

// Charset is written only on a match, so on false the caller's value is unchanged. CharsetToIdent
// treats Ident the same way.
bool IdentToCharset(std::string_view Ident, uint8_t& Charset) {
  for (const TCharsetIdent& Entry : CharsetIdents)
    if (SameTextAscii(Ident, Entry.Ident)) {
      Charset = Entry.Charset;
      return true;
    }
  return false;
}

bool CharsetToIdent(uint8_t Charset, AnsiString& Ident) {
  for (const TCharsetIdent& Entry : CharsetIdents)
    if (Entry.Charset == Charset) {
      Ident = Entry.Ident;
      return true;
    }
  return false;
}

// ---- TVclProperty -------------------------------------------------------------------------------

TVclProperty::TVclProperty() = default;
TVclProperty::~TVclProperty() = default;

// A colour name in Text takes precedence. Empty text, or text that names no colour, falls back to
// the number.
TColor TVclProperty::GetAsColor() {
  TColor Color = 0;
  if (!Text.empty() && IdentToColor(WideToUtf8(Text), Color)) return Color;
  return IntegerValue;
}

// Decodes Data anew on each call and replaces the stored picture, so a pointer from an earlier
// call becomes invalid. FPicture changes only after the reading has succeeded; an exception leaves
// the former picture in place. GetBitmap and GetIcon follow the same pattern.
const TQlPicture* TVclProperty::GetAsPicture() {
  auto Picture = std::make_unique<TQlPicture>();
  TMemoryStream Stream(Data);
  Picture->ReadData(Stream);
  FPicture = std::move(Picture);
  return FPicture.get();
}

void TVclProperty::SetAsColor(TColor Value) {
  ColorSet = true;
  IntegerValue = Value;
  // Text has to go, because GetAsColor looks there first and an old colour name would hide the new
  // number.
  Text.clear();
}

void TVclProperty::SetAsPicture(const TQlPicture* Value) {
  TMemoryStream Stream;
  // With a null picture nothing is written and Data becomes empty.
  if (Value) Value->WriteData(Stream);
  Data = Stream.DataString();
}

AnsiString TVclProperty::GetName() const {
  if (ItemMode == imPlainValue) return Name;
  return Name + "[" + std::to_string(ItemIndex) + "]";
}

AnsiString TVclProperty::GetPathName() const {
  AnsiString Result = GetName();
  // Walks outwards and puts each enclosing name in front. For "Title" inside item 1 of "Columns"
  // the result is "Columns[1].Title"; GetFullName uses the bare names and gives "Columns.Title",
  // the same for every item.
  for (const TVclProperty* P = Enclosing; P; P = P->Enclosing) Result = P->GetName() + "." + Result;
  return Result;
}

AnsiString TVclProperty::GetFullName() const {
  AnsiString Result = Name;
  for (const TVclProperty* P = Enclosing; P; P = P->Enclosing) Result = P->Name + "." + Result;
  return Result;
}

bool TVclProperty::IsFontProperty() const {
  for (std::string_view Suffix : {"Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Pitch", "Font.Style"})
    if (EndsWith(Suffix)) return true;
  return false;
}

TLinkClass TVclProperty::GetLinkClass() const {
  switch (Kind) {
    case vkBinary: return &TBinaryLink::StaticClass();
    case vkBoolean: return &TBooleanLink::StaticClass();
    case vkCurrency: return &TCurrencyLink::StaticClass();
    case vkFloat: return &TFloatLink::StaticClass();
    case vkIdent:
    case vkString: return &TStringLink::StaticClass();
    case vkInteger: return &TIntegerLink::StaticClass();
    default: return nullptr;
  }
}

bool TVclProperty::IsLocalizable() const {
  for (const TVclProperty* P = this; P; P = P->Enclosing)
    if (P->Refused) return false;
  return true;
}

void TVclProperty::AssignToField(TField* Field) {
  if (!Field) throw Exception(res::SNullField);
  switch (Kind) {
    case vkBinary: Field->SetAsData(Data); break;
    case vkBoolean: Field->SetAsBoolean(BooleanValue); break;
    case vkCurrency: Field->SetAsCurrency(CurrencyValue); break;
    case vkFloat: Field->SetAsFloat(FloatValue); break;
    case vkIdent:
    case vkString: Field->SetText(Text); break;
    // The field takes 32 bits, so a larger integer is narrowed here.
    case vkInteger: Field->SetAsInteger(static_cast<int32_t>(GetAsInteger())); break;
    default: break;
  }
}

void TVclProperty::AssignFromField(const TField* Field) {
  if (!Field) throw Exception(res::SNullField);
  switch (Kind) {
    case vkBinary: Data = Field->GetAsData(); break;
    case vkBoolean: BooleanValue = Field->GetAsBoolean(); break;
    case vkCurrency: CurrencyValue = Field->GetAsCurrency(); break;
    case vkFloat: FloatValue = Field->GetAsFloat(); break;
    case vkIdent:
    case vkString: SetAsText(Field->GetText()); break;
    case vkInteger: SetAsInteger(Field->GetAsInteger()); break;
    default: break;
  }
}

void TVclProperty::BeginCollection() {
  ItemMode = imCollectionItems;
  ItemIndex = 0;
}

void TVclProperty::BeginList() {
  // Only the outermost list restarts the index. A nested list raises the depth and lets the
  // numbering run on.
  if (ListDepth == 0) {
    ItemMode = imListItems;
    ItemIndex = 0;
  }
  ++ListDepth;
}

void TVclProperty::EndList() {
  // Leaving an inner list, from depth 2 to 1, keeps the list mode; only the outermost end returns
  // to a plain value. The depth is held at 0, so a surplus call cannot make the next BeginList
  // miss its reset.
  if (--ListDepth <= 0) {
    ListDepth = 0;
    ItemMode = imPlainValue;
  }
}

void TVclProperty::NextItem() {
  // The same object stands for one item after another, so the mark of the previous item must not
  // carry over to the next.
  ClearHandled();
  ++ItemIndex;
}

void TVclProperty::BeginElements() {
  // Drops the elements of an earlier value and makes the property a string. AddElement can create
  // the list on its own, but then leaves Kind as it is.
  Kind = vkString;
  Elements = std::make_unique<std::vector<AnsiString>>();
}

void TVclProperty::AddElement(const AnsiString& Element) {
  if (!Elements) Elements = std::make_unique<std::vector<AnsiString>>();
  Elements->push_back(Element);
}

const std::vector<AnsiString>& TVclProperty::GetElements() const {
  // A shared empty list lets the method return a reference even when no elements were collected. A
  // reference to a real list lasts only until the next BeginElements.
  static const std::vector<AnsiString> None;
  return Elements ? *Elements : None;
}

uint8_t TVclProperty::GetCharset() {
  if (Kind == vkIdent) {
    uint8_t Charset = 0;
    // "GREEK_CHARSET" gives 161. An identifier missing from the table gives 0, which cannot be
    // told apart from "ANSI_CHARSET".
    return IdentToCharset(WideToUtf8(Text), Charset) ? Charset : 0;
  }
  return static_cast<uint8_t>(GetAsInteger());
}

void TVclProperty::SetCharset(uint8_t Charset) {
  // Keeps the notation the property already has: an identifier stays an identifier and a number
  // stays a number. For a character set outside the table the identifier becomes empty.
  if (Kind == vkIdent) {
    AnsiString Ident;
    Text = CharsetToIdent(Charset, Ident) ? Utf8ToWide(Ident) : WideString();
  } else {
    SetAsInteger(Charset);
  }
}

uint8_t TVclProperty::GetTargetFormOptions() const {
  TNode* Node = GetNode();
  auto* Target = Node ? dynamic_cast<TRadTarget*>(Node->GetTarget()) : nullptr;
  // 3 is the default when the property has no node or the node's target is not a TRadTarget.
  return Target ? Target->GetFormOptions() : 3;
}

const TBitmap* TVclProperty::GetBitmap() {
  // Data starts with a four-byte length, which is skipped and not compared with the actual size.
  // The check also keeps substr from being called beyond the end of shorter data.
  if (Data.size() < 4) throw EInvalidGraphic(u"Bitmap image is not valid");
  auto Bitmap = std::make_unique<TBitmap>();
  TMemoryStream Stream(Data.substr(4));
  Bitmap->LoadFromStream(Stream);
  FBitmap = std::move(Bitmap);
  return FBitmap.get();
}

void TVclProperty::SetBitmap(const TGraphic& Graphic) {
  TVclStream Stream;
  // Reserves the four bytes of the length, which is not known until the graphic has been written.
  // After the rewind the real value overwrites them: a graphic of 1000 bytes makes a stream of
  // 1004, and 1004 - 4 is stored.
  Stream.WriteInteger(0);
  Graphic.SaveToStream(Stream);
  Stream.Rewind();
  Stream.WriteInteger(static_cast<int32_t>(Stream.GetSize() - 4));
  Data = Stream.GetData();
}

// Icon data has no length in front, unlike a bitmap, so the stream covers Data from its first
// byte.
const TIcon* TVclProperty::GetIcon() {
  auto Icon = std::make_unique<TIcon>();
  TMemoryStream Stream(Data);
  Icon->LoadFromStream(Stream);
  FIcon = std::move(Icon);
  return FIcon.get();
}

void TVclProperty::SetIcon(const TGraphic& Graphic) {
  TMemoryStream Stream;
  Graphic.SaveToStream(Stream);
  Data = Stream.DataString();
}

// ---- TVclStream ---------------------------------------------------------------------------------

void TVclStream::SetData(const AnsiString& Bytes) {
  if (Bytes.empty()) return;
  WriteBytes(Bytes);
  // Goes back to the start so that the next read begins with the bytes just written. Empty input
  // returns before this and leaves the position alone.
  Rewind();
}

AnsiString TVclStream::ReadShortString() { return ReadBytes(ReadByte()); }

void TVclStream::WriteShortString(std::string_view Value) {
  // The length has to fit in one byte, so a string of 300 bytes is cut to its first 255.
  const size_t Length = std::min<size_t>(Value.size(), 255);
  WriteByte(static_cast<uint8_t>(Length));
  WriteBytes(Value.substr(0, Length));
}

WideString TVclStream::ReadShortWideString() {
  const uint8_t Length = ReadByte();
  // The length counts 16-bit units, not bytes, hence the doubling.
  const AnsiString Bytes = ReadBytes(int64_t{Length} * 2);
  WideString Result(Length, u'\0');
  // The low byte comes first: 0x41 followed by 0x04 makes 0x0441. The casts to uint8_t stop a byte
  // of 0x80 or more from being sign-extended and spoiling the other half.
  for (size_t I = 0; I < Length; ++I)
    Result[I] = static_cast<char16_t>(static_cast<uint8_t>(Bytes[2 * I]) | (static_cast<uint8_t>(Bytes[2 * I + 1]) << 8));
  return Result;
}

void TVclStream::WriteShortWideString(WideStringView Value) {
  // Again at most 255 units, as the reader takes the count from a single byte. A character outside
  // the basic plane uses two of them.
  const size_t Length = std::min<size_t>(Value.size(), 255);
  WriteByte(static_cast<uint8_t>(Length));
  for (size_t I = 0; I < Length; ++I) WriteUInt16(Value[I]);
}

}  // namespace ql
