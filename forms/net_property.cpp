/*
 * Keeps one .NET form value and converts it to and from row fields. Kind tells which member holds
 * the value: numbers, booleans and colours are decimal text in Text, enumerations are a .NET index
 * in EnumIndex, and data, points, sizes and fonts have members of their own. The setters change
 * Kind together with the value, and the field conversions switch on it. Localized values also
 * depend on the settings of the component's target, which come from one query shared by the whole
 * program.
 */
#include "forms/net_property.h"

#include <cwctype>

#include "core/exceptions.h"
#include "core/pictures.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/time_stamp.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/nodes.h"
#include "document/typed_links.h"
#include "forms/forms_strings.h"
#include "forms/rad_component.h"

namespace ql {

namespace {

// The modifiers lie above the low byte, which holds the key code, so both fit in one 16-bit value.
constexpr uint16_t ShiftBit = 0x2000, CtrlBit = 0x4000, AltBit = 0x8000;

struct TKeyName {
  const char16_t* Name;
  uint16_t Key;
};
// Keys whose names are neither one character nor F1 to F12; both shortcut conversions search this
// table.
constexpr TKeyName KeyNames[] = {{u"Bksp", 0x08}, {u"Del", 0x2E}, {u"Ins", 0x2D}};

// The position in this table is the .NET index, so the order must not change.
constexpr TQlImeMode ImeModes[] = {imInherit, imNone, imOn, imOff, imDisable, imHiragana,
                                   imKatakanaFull, imKatakanaHalf, imAlphaFull, imAlphaHalf, imHangulFull, imHangulHalf};

// A local static is built on first use, so a query can be installed even while other static
// objects are still being set up.
TNetTargetQuery& NetTargetQuery() {
  static TNetTargetQuery Query;
  return Query;
}

}  // namespace

void SetNetTargetQuery(TNetTargetQuery Query) { NetTargetQuery() = std::move(Query); }

TNetTargetFormSettings GetNetTargetSettings(const TTarget* Target) {
  TNetTargetFormSettings Settings;
  // The query may have filled part of Settings before it answered false, so the defaults are put
  // back.
  if (Target && NetTargetQuery() && !NetTargetQuery()(*Target, Settings)) Settings = {};
  return Settings;
}

TQlImeMode NetImeModeToImeMode(uint8_t Index) { return Index < std::size(ImeModes) ? ImeModes[Index] : imInherit; }

uint8_t ImeModeToNetImeMode(TQlImeMode Mode) {
  // imChinese is not in the table and is written as 2, which reads back as imOn.
  if (Mode == imChinese) return 2;
  for (uint8_t I = 0; I < std::size(ImeModes); ++I)
    if (ImeModes[I] == Mode) return I;
  return 0;  // imDefault
}

TReadingOrder NetRightToLeftToReadingOrder(uint8_t Index) {
  return Index == 1 ? rorLeftToRight : Index == 2 ? rorRightToLeft : rorInherit;
}

uint8_t ReadingOrderToNetRightToLeft(TReadingOrder Value) {
  return Value == rorLeftToRight ? 1 : Value == rorRightToLeft ? 2 : 0;
}

TNetProperty::TNetProperty() = default;
TNetProperty::~TNetProperty() = default;

TColor TNetProperty::GetAsColor() { return static_cast<TColor>(GetAsInteger()); }

// Reads an optional minus and the digits after it, and stops at the first other character: "-12px"
// gives -12, and empty text gives 0.
int64_t TNetProperty::GetAsInteger() {
  int64_t Value = 0;
  bool Negative = false;
  size_t I = 0;
  if (I < Text.size() && Text[I] == u'-') Negative = true, ++I;
  for (; I < Text.size() && Text[I] >= u'0' && Text[I] <= u'9'; ++I) Value = Value * 10 + (Text[I] - u'0');
  return Negative ? -Value : Value;
}

void TNetProperty::SetAsColor(TColor Value) {
  Kind = nvkColor;
  // Stored as a signed 32-bit number, so a colour with the top bit set becomes negative:
  // 0xFF000005 is kept as "-16777211".
  Text = Utf8ToWide(std::to_string(static_cast<int32_t>(Value)));
}

void TNetProperty::SetAsInteger(int64_t Value) {
  // A colour stays a colour when it is set as an integer; other kinds become nvkInteger.
  if (Kind != nvkColor) Kind = nvkInteger;
  Text = Utf8ToWide(std::to_string(Value));
}

void TNetProperty::SetAsText(const WideString& Value) {
  Kind = nvkText;
  Text = Value;
}

AnsiString TNetProperty::GetName() const {
  if (!HasItemIndex) return Name;
  return Name + "[" + std::to_string(ItemIndex) + "]";
}

// The alignment and size-mode kinds, like nvkNone, have no link class and give nullptr.
TLinkClass TNetProperty::GetLinkClass() const {
  switch (Kind) {
    case nvkData: return &TBinaryLink::StaticClass();
    case nvkBoolean: return &TBooleanLink::StaticClass();
    case nvkInteger: return &TIntegerLink::StaticClass();
    case nvkFloat: return &TFloatLink::StaticClass();
    case nvkText: return &TStringLink::StaticClass();
    case nvkColor: return &TColorLink::StaticClass();
    case nvkPoint: return &TPointLink::StaticClass();
    case nvkSize: return &TSizeLink::StaticClass();
    case nvkFont: return &TFontLink::StaticClass();
    case nvkImeMode: return &TImeLink::StaticClass();
    case nvkReadingOrder: return &TReadingOrderLink::StaticClass();
    default: return nullptr;
  }
}

// Enumerations reach the field as the program's own values, not as .NET indexes. Kinds without a
// case leave the field as it was.
void TNetProperty::AssignToField(TField* Field) {
  if (!Field) throw Exception(res::SNullField);
  switch (Kind) {
    case nvkData: Field->SetAsData(Data); break;
    case nvkBoolean: Field->SetAsBoolean(GetBooleanValue()); break;
    case nvkInteger: Field->SetAsInteger(static_cast<int32_t>(GetAsInteger())); break;
    case nvkFloat: Field->SetAsFloat(GetFloatValue()); break;
    case nvkText: Field->SetText(Text); break;
    case nvkColor: Field->SetAsColor(GetAsColor()); break;
    case nvkPoint: Field->SetAsPoint(Point); break;
    case nvkSize: Field->SetAsSize(Size); break;
    case nvkFont: Field->SetAsFont(Font.get()); break;
    case nvkImeMode: Field->SetAsInteger(GetImeMode()); break;
    case nvkReadingOrder: Field->SetAsInteger(GetReadingOrder()); break;
    default: break;
  }
}

// Kind must be set beforehand, since it decides how the field is read. A field without a font
// leaves the present font in place.
void TNetProperty::AssignFromField(const TField* Field) {
  if (!Field) throw Exception(res::SNullField);
  switch (Kind) {
    case nvkData: Data = Field->GetAsData(); break;
    case nvkBoolean: SetBooleanValue(Field->GetAsBoolean()); break;
    case nvkInteger: SetAsInteger(Field->GetAsInteger()); break;
    case nvkFloat: SetFloatValue(Field->GetAsFloat()); break;
    case nvkText: Text = Field->GetText(); break;
    case nvkColor: SetAsColor(Field->GetAsColor()); break;
    case nvkPoint: Point = Field->GetAsPoint(); break;
    case nvkSize: Size = Field->GetAsSize(); break;
    case nvkFont:
      if (const TValueFont* Value = Field->GetAsFont()) SetFontValue(*Value);
      break;
    case nvkImeMode: SetImeMode(static_cast<TQlImeMode>(Field->GetAsInteger())); break;
    case nvkReadingOrder: SetReadingOrder(static_cast<TReadingOrder>(Field->GetAsInteger())); break;
    default: break;
  }
}

void TNetProperty::SetDataValue(const AnsiString& Value) {
  Kind = nvkData;
  Data = Value;
}

void TNetProperty::SetBooleanValue(bool Value) {
  Kind = nvkBoolean;
  // GetBooleanValue takes any text but "0" as true, empty text included.
  Text = Value ? u"1" : u"0";
}

void TNetProperty::SetFloatValue(long double Value) {
  Kind = nvkFloat;
  // std::to_string keeps six decimals, so 0.1234567 is stored as "0.123457".
  Text = Utf8ToWide(std::to_string(static_cast<double>(Value)));
}

long double TNetProperty::GetFloatValue() const {
  try {
    // std::stold throws on text that is no number or is out of range; both give 0.
    return std::stold(WideToUtf8(Text));
  } catch (const std::exception&) {
    return 0;
  }
}

void TNetProperty::SetPointValue(const TPoint& Value) {
  Kind = nvkPoint;
  Point = Value;
}

void TNetProperty::SetSizeValue(const TSize& Value) {
  Kind = nvkSize;
  Size = Value;
}

void TNetProperty::SetFontValue(const TValueFont& Value) {
  Kind = nvkFont;
  if (!Font) Font = std::make_unique<TValueFont>();
  Font->Assign(Value);
}

// Index is stored unchecked; the IME mode and reading order getters turn an unknown index into
// "inherit".
void TNetProperty::SetEnumValue(TNetValueKind EnumKind, uint8_t Index) {
  Kind = EnumKind;
  EnumIndex = Index;
}

// A value without a node gets the default settings.
TNetTargetFormSettings TNetProperty::GetTargetSettings() const {
  TNode* Node = GetNode();
  return GetNetTargetSettings(Node ? Node->GetTarget() : nullptr);
}

TValueFont* TNetProperty::GetLocalizedNetFont(const TFontLink& Link) const {
  return GetLocalizedFont(Link, GetTargetSettings().Fonts);
}

TQlImeMode TNetProperty::GetLocalizedNetImeMode(const TImeLink& Link) const {
  return GetLocalizedImeMode(Link, GetTargetSettings().ImeModes);
}

// A translation wins. Otherwise an explicit native order becomes right to left in a right-to-left
// document if option bit 2 is set, as it is in the default 155 (128 + 16 + 8 + 2 + 1). An
// inherited order stays inherited.
TReadingOrder TNetProperty::GetLocalizedReadingOrder(const TReadingOrderLink& Link) const {
  if (Link.IsTranslated()) return Link.GetValue();
  const TDocument* Document = GetDocument();
  const TReadingOrder Native = Link.GetNative();
  if (Document && Document->IsRightToLeft() && Native != rorInherit &&
      (GetTargetOptions() & 2) != 0)
    return rorRightToLeft;
  return Native;
}

// A picture that cannot be loaded leaves the native one alone and gives a warning if a scan task
// is running; the value still counts as handled.
void TNetProperty::ReadPicture(TPictureLink& Link) {
  TMemoryStream Stream;
  Base64ToStream(std::string_view(Data), Stream);
  Link.ApplyExclusion({});
  TQlPicture Picture;
  const bool Loaded = Picture.TryLoadFromStream(Stream);
  if (Loaded) {
    Link.SetNative(Picture);
  } else if (TTask* Task = ScanTask()) {
    const TRadComponent* Owner = GetComponent();
    Task->WriteWarningFmt(res::SUnknownImageFormat, {Owner ? Owner->GetNameField() : WideString(), Utf8ToWide(Name)});
  }
  Link.Loaded = Loaded;
  if (IsBuilding() && Link.IsTranslated())
    if (const TQlPicture* Translated = Link.GetValue()) SetDataValue(Base64Encode(GetPictureGraphicData(Translated)));
  SetHandled();
}

uint16_t TNetProperty::ShortCutFromText(WideStringView Text) {
  uint16_t Modifiers = 0;
  // Repeats until a pass removes nothing, so the modifiers may come in any order: "ShiftCtrlA"
  // loses Shift in the first pass and Ctrl in the second, giving 0x6041.
  for (bool Found = true; Found;) {
    Found = false;
    for (const auto& [Prefix, Bit] : {std::pair{u"Alt", AltBit}, std::pair{u"Ctrl", CtrlBit}, std::pair{u"Shift", ShiftBit}}) {
      const WideStringView P(Prefix);
      // The text must be longer than the prefix, so that a key name is left after it.
      if (Text.size() > P.size() && Text.starts_with(P)) {
        Modifiers |= Bit;
        Text.remove_prefix(P.size());
        Found = true;
      }
    }
  }
  // Without a key the modifiers are dropped as well.
  if (Text == u"None" || Text.empty()) return 0;
  for (const TKeyName& Key : KeyNames)
    if (Text == Key.Name) return Modifiers | Key.Key;
  if (Text.size() >= 2 && Text.size() <= 3 && Text[0] == u'F') {
    int N = 0;
    for (size_t I = 1; I < Text.size(); ++I) N = N * 10 + (Text[I] - u'0');
    // "F12" gives 0x70 + 11 = 0x7B. "F13" matches nothing further down and ends as 0.
    if (N >= 1 && N <= 12) return Modifiers | static_cast<uint16_t>(0x70 + N - 1);
  }
  if (Text.size() == 1) return Modifiers | static_cast<uint16_t>(std::towupper(Text[0]) & 0xFF);
  return 0;
}

WideString TNetProperty::ShortCutToText(uint16_t ShortCut) {
  // Modifiers without a key are no shortcut: 0x4000 gives "None".
  if ((ShortCut & 0xFF) == 0) return u"None";
  WideString Result;
  if (ShortCut & AltBit) Result += u"Alt";
  if (ShortCut & CtrlBit) Result += u"Ctrl";
  if (ShortCut & ShiftBit) Result += u"Shift";
  const uint16_t Key = ShortCut & 0xFF;
  // The table and the function keys come before the plain character, because their codes are
  // characters too: 0x2E would be written as a full stop and 0x70 as "p".
  for (const TKeyName& Name : KeyNames)
    if (Key == Name.Key) return Result + Name.Name;
  if (Key >= 0x70 && Key <= 0x7B) return Result + u"F" + Utf8ToWide(std::to_string(Key - 0x70 + 1));
  return Result + static_cast<char16_t>(Key);
}

}  // namespace ql
