/*
 * Translates resource types between numbers, kinds and texts, and implements the items that store
 * one type or name, and lists of them. ResourceKindOf searches KindRows, and the text functions
 * build on the kind it returns. An item counts as named when its Name is not empty and as numbered
 * otherwise; SetFromValue and AsValue convert it from and to TResourceValue. Matches and Contains
 * compare by the same conversion, so a lookup follows the rules by which items are stored.
 */
#include "targets/windows/win_resources.h"

#include <string>

#include "core/enum_names.h"
#include "core/format.h"
#include "core/xml_tag.h"
#include "targets/windows/win_strings.h"

namespace ql {

namespace {

// Type is 0 in the first and last rows, which stand for no particular number; ResourceKindOf
// leaves both out of its search.
struct TKindRow {
  uint16_t Type;
  const char16_t* Display;
  const char* TypeName;
};

// Indexed by TWinResourceKind.
const TKindRow KindRows[WinResourceKindCount] = {
    {0, res::SResCustom, ""},
    {9, res::SResAccelerator, "RT_ACCELERATOR"},
    {21, res::SResAniCursor, "RT_ANICURSOR"},
    {22, res::SResAniIcon, "RT_ANIICON"},
    {2, res::SResBitmap, "RT_BITMAP"},
    {1, res::SResCursor, "RT_CURSOR"},
    {5, res::SResDialog, "RT_DIALOG"},
    {17, res::SResDlgInclude, "RT_DLGINCLUDE"},
    {8, res::SResFont, "RT_FONT"},
    {7, res::SResFontDir, "RT_FONTDIR"},
    {12, res::SResGroupCursor, "RT_GROUP_CURSOR"},
    {14, res::SResGroupIcon, "RT_GROUP_ICON"},
    {23, res::SResHtml, "RT_HTML"},
    {3, res::SResIcon, "RT_ICON"},
    {24, res::SResManifest, "RT_MANIFEST"},
    {4, res::SResMenu, "RT_MENU"},
    {11, res::SResMessageTable, "RT_MESSAGETABLE"},
    {19, res::SResPlugPlay, "RT_PLUGPLAY"},
    {10, res::SResRcData, "RT_RCDATA"},
    {6, res::SResString, "RT_STRING"},
    {16, res::SResVersion, "RT_VERSION"},
    {20, res::SResVxd, "RT_VXD"},
    {0, res::SResUnknown, ""},
};

}  // namespace

const TEnumNames& WinResourceKindNames() {
  // The order must be that of KindRows, since both are indexed by kind: position 14 is
  // "rkManifest" here and the row with type 24 there.
  static const TEnumNames Names{"rkCustom",     "rkAccelerator", "rkAniCursor",  "rkAniIcon",      "rkBitmap",
                                "rkCursor",     "rkDialog",      "rkDlgInclude", "rkFont",         "rkFontDir",
                                "rkGroupCursor", "rkGroupIcon",  "rkHtml",       "rkIcon",         "rkManifest",
                                "rkMenu",       "rkMessageTable", "rkPlugPlay",  "rkRcData",       "rkString",
                                "rkVersion",    "rkVxd",         "rkUnknown"};
  return Names;
}

bool IsNamedResource(const TResourceValue& Value) { return Value.Named; }

TWinResourceKind ResourceKindOf(const TResourceValue& Type) {
  if (Type.Named) return rkCustom;
  // Type 10 stops at the RT_RCDATA row and gives rkRcData. Type 13 has no row and falls through to
  // rkUnknown, as does 0, because the two rows holding 0 are not searched.
  for (int Kind = rkAccelerator; Kind < rkUnknown; ++Kind)
    if (KindRows[Kind].Type == Type.Id) return static_cast<TWinResourceKind>(Kind);
  return rkUnknown;
}

uint16_t ResourceTypeOf(TWinResourceKind Kind) {
  // A result of 0 means that the kind has no fixed number: rkCustom, rkUnknown or a value outside
  // the table.
  return Kind < WinResourceKindCount ? KindRows[Kind].Type : 0;
}

WideString ResourceKindText(int Kind) {
  // Kind is a plain int and may come from outside the enum; such values get the custom text
  // instead of reading past the table.
  if (Kind < 0 || Kind >= WinResourceKindCount) return res::SResCustom;
  return KindRows[Kind].Display;
}

AnsiString ResourceTypeText(const TResourceValue& Type, bool HasVclForms) {
  const TWinResourceKind Kind = ResourceKindOf(Type);
  if (Kind == rkCustom) return Type.Name;
  if (Kind == rkUnknown) return std::to_string(Type.Id);
  // Numeric type 10 is shown as forms only when the caller says the file has them; otherwise it
  // gets the text of its row.
  if (Kind == rkRcData && HasVclForms) return WideToUtf8(res::SResForm);
  return WideToUtf8(ResourceKindText(Kind));
}

AnsiString ResourceTypeDescription(const TResourceValue& Type, bool HasVclForms) {
  const TWinResourceKind Kind = ResourceKindOf(Type);
  if (Kind == rkCustom) return WideToUtf8(Format(res::SResCustomDescription, {Type.Name}));
  if (Kind == rkUnknown) return WideToUtf8(Format(res::SResUnknownDescription, {std::to_string(Type.Id)}));
  // The type name comes from the row, so with HasVclForms type 10 is described by the form text
  // together with "RT_RCDATA".
  return WideToUtf8(Format(res::SResDescription, {ResourceTypeText(Type, HasVclForms), KindRows[Kind].TypeName}));
}

AnsiString ResourceNameText(const TResourceValue& Name) {
  return Name.Named ? Name.Name : std::to_string(Name.Id);
}

// ---- TWinResourceItem ---------------------------------------------------------------------------

void TWinResourceItem::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // A source of another class passes on only what the base class copies; Id and Name then keep
  // their values.
  if (const auto* Other = dynamic_cast<const TWinResourceItem*>(&Source)) {
    Id = Other->Id;
    Name = Other->Name;
  }
}

bool TWinResourceItem::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TWinResourceItem*>(&Obj);
  return Other && Other->Id == Id && Other->Name == Name;
}

void TWinResourceItem::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  // Only one of the two attributes is written, by the same test on Name that AsValue uses.
  if (!Name.empty())
    Attributes.WriteString(u"name", Utf8ToWide(Name), false, {});
  else
    Attributes.WriteInteger(u"id", Id, false, 0);
}

void TWinResourceItem::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // The cast keeps the low 16 bits, so an id of 65546 becomes 10.
  Id = static_cast<uint16_t>(A.ReadInteger(u"id", 0));
  Name = WideToUtf8(A.ReadString(u"name"));
}

// The field not in use is reset because Equals compares both. A name left over from an earlier
// value would keep an item for number 5 from matching 5.
void TWinResourceItem::SetFromValue(const TResourceValue& Value) {
  if (Value.Named) {
    Name = Value.Name;
    Id = 0;
  } else {
    Id = Value.Id;
    Name.clear();
  }
}

TResourceValue TWinResourceItem::AsValue() const {
  // A named value with empty text does not survive the round trip: it comes back as number 0.
  return Name.empty() ? TResourceValue::Number(Id) : TResourceValue::Text(Name);
}

bool TWinResourceItem::Matches(const TResourceValue& Value) const {
  TWinResourceItem Other;
  Other.SetFromValue(Value);
  return Equals(Other);
}

// ---- TWinResourceItems --------------------------------------------------------------------------

void TWinResourceItems::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  const auto* Other = dynamic_cast<const TWinResourceItems*>(&Source);
  // Without the self check, Clear would empty the source before it is copied.
  if (!Other || Other == this) return;
  FItems.Clear();
  // Each item is cloned, so the two lists share no objects.
  for (int I = 0; I < Other->Count(); ++I) FItems.Add(Other->Items(I)->Clone());
}

bool TWinResourceItems::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TWinResourceItems*>(&Obj);
  // Order counts: lists with the same items in a different order are not equal.
  if (!Other || Other->Count() != Count()) return false;
  for (int I = 0; I < Count(); ++I)
    if (!Items(I)->Equals(*Other->Items(I))) return false;
  return true;
}

// An empty list contains nothing, so a reader whose Disabled list is empty skips no types.
bool TWinResourceItems::Contains(const TResourceValue& Value) const {
  for (int I = 0; I < Count(); ++I)
    if (Items(I)->Matches(Value)) return true;
  return false;
}

void TWinResourceItems::AddValue(const TResourceValue& Value) {
  auto Item = QlCreate<TWinResourceItem>();
  Item->SetFromValue(Value);
  // The item is filled while Item still owns it, and release then hands the pointer to the list.
  FItems.Add(Item.release());
}

}  // namespace ql
