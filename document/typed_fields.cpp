/*
 * Turns the values of the document's typed fields into text and back, compares them, and stores
 * them. Text setters parse first and pass a typed value to a setter; several of these hand
 * ChangeValue a storing step, while the loading paths write the value directly. Stored text and
 * display text are separate forms, and null usually reads as empty text in both. Comparisons cast
 * the other field unchecked, so both sides must be of the same class. Colour and font editing
 * needs a dialogs object installed beforehand, and the factory at the end must be filled by
 * RegisterFieldClasses before it can list classes.
 */
#include "document/typed_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/code_pages.h"
#include "core/comparisons.h"
#include "core/core_strings.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/text_primitives.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/doc_common.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/field_dialogs.h"
#include "document/rows.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

// The cast is unchecked: the caller must already know that Field is a T. The CompareValue methods
// rely on this, so comparing fields of two unrelated classes through them is undefined behaviour.
template <class T>
const T& As(const TField& Field) {
  return static_cast<const T&>(Field);
}

template <class T>
int Sign3(const T& A, const T& B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

// Case-sensitive order of wide texts by the user's locale; texts the collation finds equal but
// that differ in some code unit are ordered by code units, so only identical texts are equal.
int CompareTexts(WideStringView A, WideStringView B) {
  const int C = CompareWideStrings(A, B);
  if (C != 0 || A == B) return C;
  return A < B ? -1 : 1;
}

// The order of the names is part of the text format: TFontStyleField hands the raw bits of its
// style set to this table, with no other mapping between a bit and its name.
const TEnumNames& FontStyleValueNames() {
  static const TEnumNames Names{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
  return Names;
}

// Takes off spaces and tabs only; line breaks stay. A text of nothing but blanks gives an empty
// string, because the first loop stops at E.
WideString Trimmed(WideStringView S) {
  size_t B = 0, E = S.size();
  while (B < E && (S[B] == u' ' || S[B] == u'\t')) ++B;
  while (E > B && (S[E - 1] == u' ' || S[E - 1] == u'\t')) --E;
  return WideString(S.substr(B, E - B));
}

// "x; y" as two integers; EConvertError for anything else.
void ParseIntegerPair(const WideString& Text, int32_t& A, int32_t& B) {
  // The split is at the first semicolon, so for "1;2;3" the second part is "2;3" and goes to
  // StrToInt whole. A is written before B is parsed; callers therefore pass a local pair, and a
  // failure in the second number leaves their field as it was.
  const size_t Sep = Text.find(u';');
  if (Sep == WideString::npos) throw EConvertError(Format(res::SInvalidIntegerValue, {Text}));
  A = StrToInt(Trimmed(WideStringView(Text).substr(0, Sep)));
  B = StrToInt(Trimmed(WideStringView(Text).substr(Sep + 1)));
}

// ---- Numbers in the platform's text form (the locale's decimal separator) ---------------------

WideString FloatToText(long double Value) {
  // Handled before snprintf, whose spelling of these values differs between platforms.
  if (std::isnan(Value)) return u"NAN";
  if (std::isinf(Value)) return Value < 0 ? u"-INF" : u"INF";
  char Buffer[64];
  // Fifteen significant digits, trailing zeros dropped, so 0.1 gives "0.1" and not its binary
  // tail. The exponent form appears from 1e15 upwards and below 0.0001.
  std::snprintf(Buffer, sizeof(Buffer), "%.15Lg", Value);
  std::string S = Buffer;
  // "1e+20" -> "1E20", "1e-05" -> "1E-5"
  const size_t E = S.find('e');
  if (E != std::string::npos) {
    std::string Mantissa = S.substr(0, E), Exponent = S.substr(E + 1);
    bool Negative = !Exponent.empty() && Exponent[0] == '-';
    // The sign is kept in Negative before it is erased here. The loop after it drops leading zeros
    // but leaves at least one digit, so "-05" becomes "5" and is put back together as "E-5".
    if (!Exponent.empty() && (Exponent[0] == '+' || Exponent[0] == '-')) Exponent.erase(0, 1);
    while (Exponent.size() > 1 && Exponent[0] == '0') Exponent.erase(0, 1);
    S = Mantissa + "E" + (Negative ? "-" : "") + Exponent;
  }
  WideString Result = AsciiToWide(S);
  for (auto& C : Result)
    if (C == u'.') C = SystemSettings().DecimalSeparator;
  return Result;
}

// Reads "." and "," alike as the decimal separator (besides the locale's own), so a project
// saved on a machine with the other separator still loads.
bool TryTextToFloat(const WideString& Text, long double& Value) {
  // The text is rebuilt in plain ASCII with "." as separator, the form strtold is given. There is
  // no digit grouping: "1,234" reads as 1.234, and "1,234.5" becomes "1.234.5", which is refused
  // because strtold stops at the second point.
  std::string S;
  for (WideChar C : Trimmed(Text)) {
    if (C == SystemSettings().DecimalSeparator || C == u'.' || C == u',') S += '.';
    else if (C < 0x80) S += static_cast<char>(C);
    else return false;
  }
  if (S.empty()) return false;
  // strtold alone would also take words such as "inf" and "nan" and hexadecimal numbers like
  // "0x1F"; this filter keeps them out.
  for (char C : S)
    if (!((C >= '0' && C <= '9') || C == '.' || C == '+' || C == '-' || C == 'e' || C == 'E')) return false;
  char* End = nullptr;
  Value = std::strtold(S.c_str(), &End);
  // The whole text must have been used. "1e" stops at the "e" and a lone "+" converts nothing, so
  // both are refused. Value has been written by then, so callers must not use it when the result
  // is false.
  return End && *End == '\0';
}

// Value is an amount in ten-thousandths: 10500 is 1.05. The sign is written apart from the digits,
// since the whole part of -500 is 0 and would lose it; the result there is "-0.05" with a point as
// separator.
WideString CurrencyToText(int64_t Value) {
  const bool Negative = Value < 0;
  // The subtraction is done unsigned so that the lowest int64_t, which has no positive
  // counterpart, still gets its right magnitude.
  const uint64_t Abs = Negative ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
  WideString Result = (Negative ? u"-" : u"") + IntToWide(static_cast<int64_t>(Abs / 10000));
  uint64_t Fraction = Abs % 10000;
  if (Fraction != 0) {
    // Adding 10000 and cutting the first digit keeps the leading zeros: 500 becomes 10500, then
    // "0500", and after the trailing zeros go, "05".
    WideString Digits = AsciiToWide(std::to_string(Fraction + 10000).substr(1));
    while (!Digits.empty() && Digits.back() == u'0') Digits.pop_back();
    Result += SystemSettings().DecimalSeparator;
    Result += Digits;
  }
  return Result;
}

int64_t TextToCurrency(const WideString& Text) {
  long double Value;
  if (!TryTextToFloat(Text, Value) || std::fabs(Value) * 10000 > 9.2e18L)
    throw EConvertError(Format(res::SInvalidFloatValue, {Text}));
  return static_cast<int64_t>(std::llround(Value * 10000));
}

// ---- Short cuts: virtual key in the low byte, Shift $2000, Ctrl $4000, Alt $8000 -------------

constexpr uint16_t scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// Names a virtual key code, or gives an empty text for a key without a name. Both ShortCutToText
// and TextToShortCut take the empty text to mean that the key cannot be used in a short cut.
WideString KeyName(uint8_t Key) {
  static const char16_t* const Moves[] = {u"Space", u"PgUp", u"PgDn", u"End", u"Home",
                                         u"Left",  u"Up",   u"Right", u"Down"};
  if (Key == 0x08) return u"BkSp";
  if (Key == 0x09) return u"Tab";
  if (Key == 0x0D) return u"Enter";
  if (Key == 0x1B) return u"Esc";
  // Moves must stay in key code order, starting at 0x20: code 0x25 is entry 5, "Left".
  if (Key >= 0x20 && Key <= 0x28) return Moves[Key - 0x20];
  if (Key == 0x2D) return u"Ins";
  if (Key == 0x2E) return u"Del";
  if (Key >= 0x30 && Key <= 0x39) return WideString(1, static_cast<WideChar>(Key));
  if (Key >= 0x41 && Key <= 0x5A) return WideString(1, static_cast<WideChar>(Key));
  // The number pad digits get the same names as the digits of the main row, which matters when a
  // name is looked up again in TextToShortCut.
  if (Key >= 0x60 && Key <= 0x69) return WideString(1, static_cast<WideChar>(u'0' + Key - 0x60));
  // 0x70 gives 1, so the range runs from F1 to F24 at 0x87.
  if (Key >= 0x70 && Key <= 0x87) return u"F" + IntToWide(Key - 0x6F);
  // Keys the platform names through the keyboard layout (US names).
  switch (Key) {
    case 0x6A: return u"Num *";
    case 0x6B: return u"Num +";
    case 0x6D: return u"Num -";
    case 0x6E: return u"Num Del";
    case 0x6F: return u"Num /";
    case 0xBA: return u";";
    case 0xBB: return u"=";
    case 0xBC: return u",";
    case 0xBD: return u"-";
    case 0xBE: return u".";
    case 0xBF: return u"/";
    case 0xC0: return u"`";
    case 0xDB: return u"[";
    case 0xDC: return u"\\";
    case 0xDD: return u"]";
    case 0xDE: return u"'";
    default: return {};
  }
}

bool StartsWithNoCase(WideStringView S, WideStringView Prefix) {
  return S.size() >= Prefix.size() && SameTextAscii(S.substr(0, Prefix.size()), Prefix);
}

// Indexed by the same ordinal as PRCFontNames, so the two lists must be changed together: entry 5
// is pfSymbol7 there and SPalmSymbol7 here.
const char16_t* const PalmFontTexts[] = {res::SPalmStandard, res::SPalmBold,    res::SPalmLarge, res::SPalmSymbol,
                                         res::SPalmSymbol11,  res::SPalmSymbol7, res::SPalmLed,   res::SPalmBold12};

}  // namespace

// Writes the modifiers in the fixed order Shift, Ctrl, Alt: 0x6041 holds 0x2000, 0x4000 and key
// 0x41, and gives "Shift+Ctrl+A". A key without a name gives an empty text even if modifiers are
// set.
WideString ShortCutToText(uint16_t ShortCut) {
  const WideString Name = KeyName(static_cast<uint8_t>(ShortCut & 0xFF));
  if (Name.empty()) return {};
  WideString Result;
  if (ShortCut & scShift) Result += u"Shift+";
  if (ShortCut & scCtrl) Result += u"Ctrl+";
  if (ShortCut & scAlt) Result += u"Alt+";
  return Result + Name;
}

// Reads modifiers in any order and letter case, then looks the rest up among the key names:
// "ctrl+shift+a" gives 0x6041, though ShortCutToText would write Shift first. The result is 0 if
// no key is named or the name is unknown; there is no exception.
uint16_t TextToShortCut(WideStringView Text) {
  uint16_t Shift = 0;
  for (;;) {
    if (StartsWithNoCase(Text, u"Shift+")) { Shift |= scShift; Text.remove_prefix(6); }
    else if (StartsWithNoCase(Text, u"Ctrl+")) { Shift |= scCtrl; Text.remove_prefix(5); }
    else if (StartsWithNoCase(Text, u"Alt+")) { Shift |= scAlt; Text.remove_prefix(4); }
    else break;
  }
  // Modifiers alone, such as "Ctrl+", make no short cut.
  if (Text.empty()) return 0;
  // Key is an int because a uint8_t would wrap from 0xFF to 0 and the loop would never end. The
  // search goes upwards and the first match wins, so "5" gives 0x35 of the main row and not 0x65
  // of the number pad.
  for (int Key = 0x08; Key <= 0xFF; ++Key) {
    const WideString Name = KeyName(static_cast<uint8_t>(Key));
    if (!Name.empty() && SameTextAscii(Name, Text)) return static_cast<uint16_t>(Key | Shift);
  }
  return 0;
}

const TEnumNames& PRCFontNames() {
  static const TEnumNames Names{"pfStandard", "pfBold", "pfLarge", "pfSymbol", "pfSymbol11", "pfSymbol7", "pfLED",
                                "pfBold12"};
  return Names;
}

// ---- TBooleanField ----------------------------------------------------------------------------

WideString TBooleanField::GetText() const { return IsNull() ? WideString() : WideString(FValue ? u"1" : u"0"); }
// Only the exact texts "0" and "1" are values. Anything else makes the field null instead of
// raising an error, unlike the number fields.
void TBooleanField::SetText(const WideString& Text) {
  if (Text == u"0") SetAsBoolean(false);
  else if (Text == u"1") SetAsBoolean(true);
  else SetToNull();
}
WideString TBooleanField::GetDisplayName() const { return res::SBooleanValue; }
WideString TBooleanField::GetDisplayText() const {
  return IsNull() ? WideString() : WideString(FValue ? res::STrue : res::SFalse);
}
// Reads back what GetDisplayText shows, without regard to ASCII letter case; any other text makes
// the field null.
void TBooleanField::SetDisplayText(const WideString& Text) {
  if (SameTextAscii(Text, res::STrue)) SetAsBoolean(true);
  else if (SameTextAscii(Text, res::SFalse)) SetAsBoolean(false);
  else SetToNull();
}
int TBooleanField::CompareValue(const TField& Other) const {
  return CompareBooleans(FValue, As<TBooleanField>(Other).FValue);
}

// ---- TColorField ------------------------------------------------------------------------------

WideString TColorField::GetText() const {
  if (IsNull()) return {};
  AnsiString Ident;
  // A colour with a name is written by that name. Others are written as "$" and eight hexadecimal
  // digits, the cast to unsigned keeping a value with the top bit set at eight digits: 0x00123456
  // gives "$00123456".
  if (ColorToIdent(FValue, Ident)) return AsciiToWide(Ident);
  char Buffer[16];
  std::snprintf(Buffer, sizeof(Buffer), "$%.8x", static_cast<uint32_t>(FValue));
  return AsciiToWide(Buffer);
}
void TColorField::SetText(const WideString& Text) {
  if (Text.empty()) {
    SetToNull();
    return;
  }
  SetAsColor(StringToColor(WideToAnsi(Text, 0)));
}
WideString TColorField::GetDisplayName() const { return res::SColor; }
int TColorField::CompareValue(const TField& Other) const { return CompareColors(FValue, As<TColorField>(Other).FValue); }

// Offers the fixed colours first, then the system colours, in this order. System index 25 is left
// out, which is why there are two loops: 22 fixed colours, 25 from the first loop and 5 from the
// second make 52 calls.
void TColorField::GetValueList(TFieldList& List) const {
  static const TColor Colors[] = {clBlack, clMaroon, clGreen,  clOlive,  clNavy,   clPurple,    clTeal,
                                  clGray,  clSilver, clRed,    clLime,   clYellow, clBlue,      clFuchsia,
                                  clAqua,  clLtGray, clDkGray, clWhite,  clMoneyGreen, clSkyBlue, clCream,
                                  clMedGray};
  for (TColor C : Colors) List.AddColor(C);
  for (int I = 0; I <= 24; ++I) List.AddColor(SystemColor(I));
  for (int I = 26; I <= 30; ++I) List.AddColor(SystemColor(I));
}

namespace {

// Holds a plain pointer and does not own the object. Whoever installs one must keep it alive until
// another, or null, is installed; with null, editing is simply unavailable.
IFieldDialogs*& InstalledFieldDialogs() {
  static IFieldDialogs* Dialogs = nullptr;
  return Dialogs;
}

// The value a dialog starts from: the field's own, or its native's while it has none.
const TField& DialogPreset(const TField& Field) {
  const TField* Native = Field.GetNative();
  return Field.IsNull() && Native && Native != &Field && !Native->IsNull() ? *Native : Field;
}

}  // namespace

IFieldDialogs* FieldDialogs() { return InstalledFieldDialogs(); }
void SetFieldDialogs(IFieldDialogs* Dialogs) { InstalledFieldDialogs() = Dialogs; }

// The dialog works on a local copy, so a cancelled choice leaves the field untouched. The result
// is true only when a colour was chosen and handed to SetAsColor, even if it equals the old one.
bool TColorField::Edit() {
  IFieldDialogs* Dialogs = FieldDialogs();
  if (!Dialogs) return false;
  TColor Color = DialogPreset(*this).GetAsColor();
  if (!Dialogs->ChooseColor(Color)) return false;
  SetAsColor(Color);
  return true;
}

bool TColorField::HasEditDialog() const { return FieldDialogs() != nullptr; }

WideString TFontColorField::GetDisplayName() const { return res::SFontColor; }

// ---- TCurrencyField, TFloatField --------------------------------------------------------------

WideString TCurrencyField::GetText() const { return IsNull() ? WideString() : CurrencyToText(FValue); }
// Empty text means null. Otherwise the parsing comes before the setter, so a text that raises
// EConvertError leaves the old amount in place.
void TCurrencyField::SetText(const WideString& Text) {
  if (Text.empty()) SetToNull();
  else SetAsCurrency(TextToCurrency(Text));
}
WideString TCurrencyField::GetDisplayName() const { return res::SCurrency; }
int TCurrencyField::CompareValue(const TField& Other) const {
  return CompareCurrencies(FValue, As<TCurrencyField>(Other).FValue);
}

WideString TFloatField::GetText() const { return IsNull() ? WideString() : FloatToText(FValue); }
void TFloatField::SetText(const WideString& Text) {
  if (Text.empty()) {
    SetToNull();
    return;
  }
  long double Value;
  if (!TryTextToFloat(Text, Value)) throw EConvertError(Format(res::SInvalidFloatValue, {Text}));
  SetAsFloat(Value);
}
WideString TFloatField::GetDisplayName() const { return res::SFloatingPointNumber; }
int TFloatField::CompareValue(const TField& Other) const { return CompareFloats(FValue, As<TFloatField>(Other).FValue); }

// ---- TIntegerField, TFontSizeField, TShortCutField --------------------------------------------

void TIntegerField::Assign(const TQlObject& Source) {
  TField::Assign(Source);
  if (const auto* F = dynamic_cast<const TIntegerField*>(&Source)) FValue = F->FValue;
}
// A handler in OnGetValue may replace the number, but it works on a local copy and FValue is not
// changed through it. The const_cast is there because the handler expects a pointer to a non-const
// field.
int32_t TIntegerField::GetAsInteger() const {
  int32_t Value = FValue;
  if (OnGetValue) OnGetValue(const_cast<TIntegerField*>(this), Value);
  return Value;
}
void TIntegerField::SetAsInteger(int32_t Value) {
  // The test is made against the stored FValue, not against what an OnGetValue handler would
  // answer. The store itself is passed as a lambda, so the change protocol decides when it runs.
  ChangeValue(Value != FValue, [&] { FValue = Value; });
}
WideString TIntegerField::GetText() const { return IsNull() ? WideString() : IntToWide(GetAsInteger()); }
// Bypasses OnGetValue. With 5 stored and a handler that answers 7, GetText gives "7" and this
// gives "5".
WideString TIntegerField::GetStoredText() const { return IsNull() ? WideString() : IntToWide(FValue); }
void TIntegerField::SetText(const WideString& Text) {
  if (Text.empty()) SetToNull();
  else SetAsInteger(StrToInt(Text));
}
WideString TIntegerField::GetDisplayName() const { return res::SIntegerNumber; }
// Orders by the stored numbers, so an OnGetValue handler has no influence on the comparison.
int TIntegerField::CompareValue(const TField& Other) const {
  return CompareIntegers(FValue, As<TIntegerField>(Other).FValue);
}

WideString TFontSizeField::GetDisplayName() const { return res::SFontSize; }

WideString TShortCutField::GetText() const { return IsNull() ? WideString() : ShortCutToText(FValue); }
// Empty text and an unknown key name both reach SetAsShortCut as 0; neither raises an error.
void TShortCutField::SetText(const WideString& Text) { SetAsShortCut(TextToShortCut(Text)); }
WideString TShortCutField::GetDisplayName() const { return res::SShortCut; }
int TShortCutField::CompareValue(const TField& Other) const {
  return CompareWords(FValue, As<TShortCutField>(Other).FValue);
}

// ---- TStringField, TFontNameField -------------------------------------------------------------

void TStringField::Assign(const TQlObject& Source) {
  TField::Assign(Source);
  if (const auto* F = dynamic_cast<const TStringField*>(&Source)) FValue = F->FValue;
  NoteValueStored();
}
void TStringField::SetText(const WideString& Text) {
  // A row's first native text while the document processes (a scan): the change protocol would
  // only mark the document modified, since there is no old native to keep and rows are not
  // refreshed meanwhile.
  if (TRow* Row = GetRow(); Row && Row->GetNative() == this && IsNull() && !GetLink() && !GetTranslation()) {
    {
      // The row's node gives both the document and the default maximum (GetMaxLength).
      const TNode* Node = Row->GetNode();
      // The shortcut is taken only in the dsProcessing state, and Node and Document may each be
      // null. In every other case the text goes through StoreText and its change protocol.
      if (TDocument* Document = Node ? Node->GetDocument() : nullptr; Document && Document->GetState() == dsProcessing) {
        WideStringView View = Text;
        // A positive maximum on the row wins over the node's default.
        const int32_t MaxLength = Row->GetMaxChars() > 0 ? Row->GetMaxChars() : Node->GetDefaultMaxChars();
        FValue.Assign(CutToLimit(View, MaxLength));
        SetNull(false);
        NoteValueStored();
        Document->MarkModified();
        return;
      }
    }
  }
  StoreText(Text);
}

// The direct store of SetText for a caller that already knows the limit and the document. Nothing
// is checked here: the caller must make sure that this is a first text, since no old value is kept
// and no change protocol runs.
void TStringField::SetFirstText(WideStringView Text, int32_t MaxLength, TDocument& Document) {
  FValue.Assign(CutToLimit(Text, MaxLength));
  SetNull(false);
  NoteValueStored();
  Document.MarkModified();
}

void TStringField::StoreText(WideStringView Text) {
  // A text past the row's limit is cut at a character's end: half a surrogate pair would make
  // the saved file one that XML tools refuse.
  Text = CutToLimit(Text, GetMaxLength());
  // Compared after the cut: with a limit of 5 and "Hello" stored, setting "Hello world" is no
  // change.
  ChangeValue(!FValue.Equals(Text), [&] {
    FValue.Assign(Text);
    NoteValueStored();
  });
}

namespace {

bool HasHashCode(WideStringView Text) { return ContainsUnit(Text.data(), Text.size(), u'#'); }

}  // namespace

void TStringField::ReadFromTag(const TQlXmlTag& Tag) {
  const WideStringView Text = Tag.ReadChildTextView({});
  // Only "#" begins a code: a text without one decodes to itself.
  if (HasHashCode(Text)) StoreText(DecodeXmlText(WideString(Text)));
  else StoreText(Text);
}

// Stores a text without the change protocol and returns true, or returns false if it holds a "#".
// The text must then be decoded and stored another way, as ReadFromTag does. A MaxLength of 0 or
// less means no limit.
bool TStringField::ReadWhileLoading(WideStringView Text, int32_t MaxLength) {
  if (MaxLength > 0 && Text.size() > static_cast<size_t>(MaxLength)) {
    // The whole text is searched before any cut, because the limit applies to decoded text:
    // StoreText cuts after decoding, and cutting here first could split a code or count its
    // characters.
    if (HasHashCode(Text)) return false;
    FValue.Assign(CutToLimit(Text, MaxLength));
  } else if (!FValue.AssignUnless(Text, u'#')) {  // the text searched as it is copied
    return false;
  }
  SetNull(false);
  NoteValueStored();
  return true;
}
// The block is taken over as it stands, so the tag's side and TCompactText must reserve the same
// number of bytes in front of the text.
static_assert(TCompactText::HeadBytes == UnitBlockHead * sizeof(WideChar), "a decoded block's room for the length");
// Takes over the element's own memory block instead of copying it. This needs an empty field and a
// Text that is exactly the element's whole adopted text, same address and same length, within the
// limit and without "#". The block is fetched through a lambda so that it can stay with the
// element when a "#" is found. On false, the caller still has the text to store.
bool TStringField::TakeWhileLoading(WideStringView Text, int32_t MaxLength, TQlXmlTag& Element) {
  // Searched for a "#" code (as it is narrowed) only when the block is there to take.
  if (FValue.empty() && Element.HasAdoptedText() &&
      Element.TextView().data() == Text.data() && Element.TextView().size() == Text.size() &&
      !(MaxLength > 0 && Text.size() > static_cast<size_t>(MaxLength)) &&
      FValue.TakeBlockUnless(Text, u'#', [&] { return static_cast<void*>(Element.TakeAdoptedText()); })) {
    SetNull(false);
    NoteValueStored();
    return true;
  }
  return false;
}
WideString TStringField::GetDisplayName() const { return res::SString; }
// A native keeps its line breaks as they are, while a translation has them encoded too.
// DecodeXmlText then chooses the kind of line break when such a text is read.
WideString TStringField::EncodeXmlText(const WideString& Text) const {
  return IsNative() ? EscapeControlChars(Text, u"\t") : EscapeControlCharsAndNewLines(Text, u"\t");
}
// Decoded line breaks follow the native's style, or CR LF while there is no native text. The
// native must therefore be loaded before its translations are decoded.
WideString TStringField::DecodeXmlText(const WideString& Text) const {
  const TField* Native = GetNative();
  const auto* StringNative = dynamic_cast<const TStringField*>(Native);
  // Storage that View may need for its result, so it is declared outside the expression and
  // outlives the view.
  WideString Buffer;
  const TQlNewLine NewLine = !Native || Native->IsNull() ? nlCrLf
                             : StringNative          ? DetectNewLine(StringNative->FValue.View(Buffer))
                                                     : DetectNewLine(Native->GetText());
  return WideDecodeHashCodes(Text, NewLine);
}
int TStringField::CompareValue(const TField& Other) const {
  // Two buffers, because both views are in use at the same time.
  WideString Mine, Theirs;
  return CompareTexts(FValue.View(Mine), As<TStringField>(Other).FValue.View(Theirs));
}

WideString TFontNameField::GetDisplayName() const { return res::SFontName; }
void TFontNameField::GetValueList(TFieldList& List) const {
  std::vector<TFontNameItem> Families;
  FontCatalogue().GetFontNames(Families, ~TScriptSet(0));
  std::vector<WideString> Names;
  for (const auto& Family : Families) Names.push_back(Family.Name);
  // CompareTexts gives 0 only for identical names, so names the locale finds equal still come out
  // in a fixed order.
  std::sort(Names.begin(), Names.end(), [](const WideString& A, const WideString& B) { return CompareTexts(A, B) < 0; });
  for (const WideString& Name : Names) {
    std::unique_ptr<TField> Field = QlCreate<TFontNameField>();
    Field->SetText(Name);
    List.Add(Field);
  }
}

// ---- Enumerations -----------------------------------------------------------------------------

void TEnumField::Assign(const TQlObject& Source) {
  TField::Assign(Source);
  if (const auto* F = dynamic_cast<const TEnumField*>(&Source)) FValue = F->FValue;
}
// Takes any number without a range check, which is why GetDisplayText tests the range itself.
void TEnumField::SetAsInteger(int32_t Value) {
  ChangeValue(Value != FValue, [&] { FValue = Value; });
}
WideString TEnumField::GetText() const {
  return IsNull() ? WideString() : AsciiToWide(GetEnumTypeInfo().NameOf(FValue));
}
void TEnumField::SetText(const WideString& Text) {
  // An unknown name makes the field null, as empty text does; no exception is raised.
  const int Ordinal = Text.empty() ? -1 : GetEnumTypeInfo().OrdinalOf(WideToAscii(Text));
  if (Ordinal < 0) SetToNull();
  else SetAsInteger(Ordinal);
}
WideString TEnumField::GetDisplayText() const {
  const auto Texts = GetDisplayTexts();
  // The texts may also be fewer than the names, so the index is checked against their own count.
  if (IsNull() || FValue < 0 || static_cast<size_t>(FValue) >= Texts.size()) return {};
  return Texts[static_cast<size_t>(FValue)];
}
int TEnumField::CompareValue(const TField& Other) const { return CompareIntegers(FValue, As<TEnumField>(Other).FValue); }
void TEnumField::GetValueList(TFieldList& List) const {
  for (int I = 0; I < GetEnumTypeInfo().Count(); ++I) {
    // Creating an object of the field's own class lets this one method serve each enumeration
    // class, with entries in ordinal order.
    std::unique_ptr<TField> Field = QlCast<TField>(CreateOfSameClass());
    Field->SetAsInteger(I);
    List.Add(Field);
  }
}

WideString TImeField::GetDisplayName() const { return res::SImeMode; }
// In each of these enumeration classes the names, used by GetText, and the display texts are
// indexed by the same FValue. Their order must match, or a field would show the text of another
// value.
const TEnumNames& TImeField::GetEnumTypeInfo() const { return ImeModeNames(); }
std::span<const char16_t* const> TImeField::GetDisplayTexts() const { return ImeModeTexts; }

WideString TPalmFontField::GetDisplayName() const { return res::SPalmFont; }
const TEnumNames& TPalmFontField::GetEnumTypeInfo() const { return PRCFontNames(); }
std::span<const char16_t* const> TPalmFontField::GetDisplayTexts() const { return PalmFontTexts; }

WideString TReadingOrderField::GetDisplayName() const { return res::SReadingOrder; }
const TEnumNames& TReadingOrderField::GetEnumTypeInfo() const { return ReadingOrderNames(); }
std::span<const char16_t* const> TReadingOrderField::GetDisplayTexts() const { return ReadingOrderTexts; }

// ---- TFontStyleField, TPointField, TSizeField -------------------------------------------------

WideString TFontStyleField::GetText() const {
  return IsNull() ? WideString() : AsciiToWide(FontStyleValueNames().SetToText(FValue.Bits()));
}
void TFontStyleField::SetText(const WideString& Text) {
  if (Text.empty()) {
    SetToNull();
    return;
  }
  uint64_t Set = 0;
  if (!FontStyleValueNames().TextToSet(WideToAscii(Text), Set))
    throw EConvertError(Format(res::SInvalidIntegerValue, {Text}));
  // The cast to eight bits is enough for a table of four names.
  SetAsFontStyle(TFontStyles::FromBits(static_cast<uint8_t>(Set)));
}
WideString TFontStyleField::GetDisplayName() const { return res::SFontStyle; }
// Orders by the text form, so by the names of the styles and not by their bits. No cast is needed,
// since GetText is asked of both fields.
int TFontStyleField::CompareValue(const TField& Other) const { return CompareTexts(GetText(), Other.GetText()); }

// Writes "10; 20"; ParseIntegerPair drops the blank after the semicolon when reading it back.
WideString TPointField::GetText() const {
  return IsNull() ? WideString() : Format(u"%d; %d", {FValue.X, FValue.Y});
}
void TPointField::SetText(const WideString& Text) {
  if (Text.empty()) {
    SetToNull();
    return;
  }
  // Parsed into a local value, so a bad text raises its error before the field is touched.
  TPoint Value;
  ParseIntegerPair(Text, Value.X, Value.Y);
  SetAsPoint(Value);
}
WideString TPointField::GetDisplayName() const { return res::SPoint; }
int TPointField::CompareValue(const TField& Other) const { return ComparePoints(FValue, As<TPointField>(Other).FValue); }

WideString TSizeField::GetText() const {
  return IsNull() ? WideString() : Format(u"%d; %d", {FValue.cx, FValue.cy});
}
void TSizeField::SetText(const WideString& Text) {
  if (Text.empty()) {
    SetToNull();
    return;
  }
  TSize Value;
  ParseIntegerPair(Text, Value.cx, Value.cy);
  SetAsSize(Value);
}
WideString TSizeField::GetDisplayName() const { return res::SSize; }
int TSizeField::CompareValue(const TField& Other) const { return CompareSizes(FValue, As<TSizeField>(Other).FValue); }

// ---- TFontField -------------------------------------------------------------------------------

TFontField::TFontField() : FFont(QlCreate<TValueFont>()) {
  // Any change of the font gives the field a value.
  FFont->OnChange = [this](TQlFont*) { SetNull(false); };
}
TFontField::~TFontField() = default;

void TFontField::Assign(const TQlObject& Source) {
  TField::Assign(Source);
  if (const auto* F = dynamic_cast<const TFontField*>(&Source)) {
    // Assigning the font fires its OnChange handler, which marks the field as not null. The null
    // state left by TField::Assign is therefore saved here and put back afterwards; without this,
    // copying a null field would give a field with a value.
    const bool Null = IsNull();
    FFont->Assign(*F->FFont);
    SetNull(Null);
  }
}
void TFontField::SetAsFont(const TValueFont* Value) {
  // A null pointer is ignored and the present font stays; it does not clear the field.
  if (!Value) return;
  ChangeValue(!FFont->Equals(*Value), [&] { FFont->Assign(*Value); });
}
WideString TFontField::GetText() const { return IsNull() ? WideString() : FFont->GetValueText(); }
void TFontField::SetText(const WideString& Text) {
  if (Text.empty()) {
    SetToNull();
    return;
  }
  FFont->SetValueText(Text);
  // Set outright, because a text that leaves the font as it was may not fire OnChange.
  SetNull(false);
}
WideString TFontField::GetDisplayName() const { return res::SFont; }
WideString TFontField::GetDisplayText() const { return IsNull() ? WideString() : u"(" + GetText() + u")"; }
// The length is tested first because front and back need a text that is not empty. "()" gives an
// empty inner text and so makes the field null.
void TFontField::SetDisplayText(const WideString& Text) {
  // What GetDisplayText showed (a copied or undone cell) reads back as the same font.
  if (Text.size() >= 2 && Text.front() == u'(' && Text.back() == u')') SetText(Text.substr(1, Text.size() - 2));
  else SetText(Text);
}
bool TFontField::Edit() {
  IFieldDialogs* Dialogs = FieldDialogs();
  if (!Dialogs) return false;
  auto Chosen = QlCreate<TValueFont>();
  // Without a font to start from, the dialog gets a newly created one.
  if (const TValueFont* Preset = DialogPreset(*this).GetAsFont()) Chosen->Assign(*Preset);
  if (!Dialogs->ChooseFont(*Chosen)) return false;
  // A new font of the dialog's name, size, colour and style.
  auto Font = QlCreate<TValueFont>();
  Font->SetName(Chosen->GetName());
  Font->SetSize(Chosen->GetSize());
  Font->SetColor(Chosen->GetColor());
  Font->SetStyle(Chosen->GetStyle());
  // SetAsFont copies the font, so the local object may go away on return. Other properties that
  // Chosen took from the preset are not carried over.
  SetAsFont(Font.get());
  return true;
}
bool TFontField::HasEditDialog() const { return FieldDialogs() != nullptr; }
int TFontField::CompareValue(const TField& Other) const { return FFont->Compare(*As<TFontField>(Other).FFont); }
// Clearing the font can fire OnChange and mark the field as not null, so the null state is kept
// and restored, as in Assign.
void TFontField::ClearValue() {
  const bool Null = IsNull();
  FFont->ClearFont();
  SetNull(Null);
}

// ---- Data fields ------------------------------------------------------------------------------

void TDataField::WriteToXml(TQlXmlFile& File, WideStringView ElementName, const TQlXmlAttributes* Attributes) const {
  if (!IsDataStored()) return;
  const AnsiString Data = GetAsData();
  if (ElementName.empty()) File.WriteBinary(Data.data(), Data.size());
  else File.WriteBinaryElement(ElementName, Data.data(), Attributes, Data.size());
}

// Reads pairs of hexadecimal digits in either letter case, skipping white space anywhere, even
// inside a pair. SetAsData comes last, so a character that is no digit raises its error before the
// field changes.
void TDataField::ReadFromTag(const TQlXmlTag& Tag) {
  const WideString Text = Tag.ReadChildText({});
  AnsiString Data;
  // The first digit of a pair waits in High, with -1 meaning none. For "4A", 4 waits, then (4 <<
  // 4) | 10 gives the byte 0x4A.
  int High = -1;
  // Counts the digits accepted so far, without white space; the error message reports this count.
  int Digits = 0;
  for (WideChar C : Text) {
    if (IsXmlSpace(C)) continue;
    int Digit;
    if (C >= u'0' && C <= u'9') Digit = C - u'0';
    else if (C >= u'A' && C <= u'F') Digit = C - u'A' + 10;
    else if (C >= u'a' && C <= u'f') Digit = C - u'a' + 10;
    else throw EConvertError(Format(res::SNotHexDigit, {WideString(1, C), Digits}));
    ++Digits;
    if (High < 0) {
      High = Digit;
    } else {
      Data.push_back(static_cast<char>((High << 4) | Digit));
      High = -1;
    }
  }
  SetAsData(Data);
}

// Gives data under 12 bytes in full, and longer data as its first eight and last three bytes. The
// twelve bytes 00 to 0B give "0001020304050607...090A0B", where only 08 is hidden; eleven bytes
// would have nothing to hide.
AnsiString MakeBinarySummary(std::string_view Data) {
  static const char Hex[] = "0123456789ABCDEF";
  auto Digits = [](std::string_view Bytes) {
    AnsiString S;
    for (unsigned char B : Bytes) {
      S += Hex[B >> 4];
      S += Hex[B & 15];
    }
    return S;
  };
  if (Data.size() < 12) return Digits(Data);
  return Digits(Data.substr(0, 8)) + "..." + Digits(Data.substr(Data.size() - 3));
}

void TBinaryField::Assign(const TQlObject& Source) {
  TField::Assign(Source);
  if (const auto* F = dynamic_cast<const TBinaryField*>(&Source)) {
    // Data and summary are copied together, because GetDisplayText prefers the summary and would
    // otherwise show the old one.
    FData = F->FData;
    FSummary = F->FSummary;
  }
}

// A translation is compared by its full bytes, a native only by its summary. This lets real data
// replace the summary text that SetSummaryData put into FData without counting as a change. Long
// native data that differs only between its first eight and last three bytes also counts as
// unchanged.
void TBinaryField::SetAsData(const AnsiString& Value) {
  if (!IsNative()) {
    ChangeValue(Value != FData, [&] { FData = Value; });
    return;
  }
  const AnsiString Summary = MakeBinarySummary(Value);
  if (IsNull() || Summary != FSummary) {
    BeforeChange();
    FData = Value;
    FSummary = Summary;
    SetNull(false);
    AfterChange();
  } else {
    FData = Value;  // same summary: the data is kept, nothing to tell
  }
}

WideString TBinaryField::GetText() const { return AnsiToWide(FData, 0); }
void TBinaryField::SetText(const WideString& Text) { SetAsData(WideToAnsi(Text, 0)); }
WideString TBinaryField::GetDisplayName() const { return res::SBinaryValue; }
WideString TBinaryField::GetDisplayText() const {
  // A translation set through SetAsData gets no summary there, so one is made from the data when
  // none is kept.
  return AsciiToWide(FSummary.empty() ? MakeBinarySummary(FData) : FSummary);
}
int TBinaryField::CompareValue(const TField& Other) const { return CompareStrings(FData, As<TBinaryField>(Other).FData); }
// Sets a native's summary without its data: both members hold the summary text until SetAsData
// brings the bytes. An equal summary returns at once, so data already present is not overwritten.
// No change protocol runs.
void TBinaryField::SetSummaryData(const AnsiString& Text) {
  if (Text == FSummary) return;
  FSummary = Text;
  FData = Text;
  SetNull(false);
}

TPictureField::TPictureField() : FPicture(std::make_unique<TQlPicture>()) {}
TPictureField::~TPictureField() = default;

void TPictureField::Assign(const TQlObject& Source) {
  TField::Assign(Source);
  if (const auto* F = dynamic_cast<const TPictureField*>(&Source)) FPicture->Assign(*F->FPicture);
}
AnsiString TPictureField::GetAsData() const { return FPicture->GetStoredForm(); }
void TPictureField::SetAsData(const AnsiString& Value) {
  if (Value.empty()) {
    SetToNull();
    return;
  }
  // The data is read into a temporary picture. If reading fails or yields no graphic, the field
  // keeps the picture it has.
  TQlPicture Temp;
  TMemoryStream Stream(Value);
  Temp.ReadData(Stream);
  if (Temp.GetGraphic()) SetAsPicture(Temp.GetGraphic());
}
void TPictureField::SetAsPicture(const TGraphic* Value) {
  FPicture->SetGraphic(Value);
  SetNull(false);
}
// A null pointer gives an empty picture that still counts as a value; the field does not become
// null.
void TPictureField::SetAsQlPicture(const TQlPicture* Value) {
  if (Value) FPicture->Assign(*Value);
  else FPicture->Clear();
  SetNull(false);
}
WideString TPictureField::GetText() const { return FPicture->GetGraphic() ? WideString(res::SPictureText) : WideString(); }
// A picture cannot be made from text, so only empty text has an effect. The fixed word from
// GetText is ignored when it comes back here.
void TPictureField::SetText(const WideString& Text) {
  if (Text.empty()) SetToNull();
}
WideString TPictureField::GetDisplayName() const { return res::SImage; }
bool TPictureField::CanUseClipboard() const {
  const TField* Native = GetNative();
  // A translation answers as its native does. The test against this prevents endless recursion
  // when the field is its own native.
  if (Native && Native != this) return Native->CanUseClipboard();
  return dynamic_cast<const TBitmap*>(FPicture->GetGraphic()) != nullptr;
}
void TPictureField::LoadFromFile(const std::filesystem::path& FileName) {
  // Loaded into a temporary picture, and checked against the native, before the field is touched.
  TQlPicture Temp;
  Temp.LoadFromFile(FileName);
  // A translation must keep the native's graphic format.
  const TField* Native = GetNative();
  const TGraphic* NativeGraphic = Native && Native != this ? Native->GetAsPicture() : nullptr;
  // Compared as text through string_view, by the class names of the two graphics. The exception
  // comes before BeforeChange, so a refused file leaves no half-made change.
  if (NativeGraphic && std::string_view(NativeGraphic->ClassName()) != Temp.GetGraphic()->ClassName())
    throw EInvalidGraphic(res::SInvalidGraphicFormat);
  BeforeChange();
  FPicture->Assign(Temp);
  SetNull(false);
  AfterChange();
}
void TPictureField::SaveToFile(const std::filesystem::path& FileName) const {
  // An empty picture would empty the file the user named: said instead.
  if (!FPicture->GetGraphic()) throw Exception(res::SEmptyPictureNotSaved);
  // The graphic is written to memory first, so an error while it is being produced comes before
  // the named file is touched.
  TMemoryStream Bytes;
  FPicture->GetGraphic()->SaveToStream(Bytes);
  WriteFileReplacing(FileName, Bytes.DataString());
}
int TPictureField::CompareValue(const TField& Other) const { return FPicture->Compare(*As<TPictureField>(Other).FPicture); }

// ---- Factory ----------------------------------------------------------------------------------

bool TFieldFactory::IsDataTypeAt(int Index) const {
  // IsDataType is asked of an object, so one is created for the question and destroyed on return.
  const auto Field = QlCast<TField>(GetClass(Index)->Create());
  return Field->IsDataType();
}

// Classes keep the order in which they were registered. Registering the same class twice raises an
// exception and leaves the list as it was.
void TFieldFactory::Register(TFieldClass FieldClass) {
  for (TFieldClass Class : FClasses)
    if (Class == FieldClass) throw Exception(Format(res::SFieldRegistered, {AnsiString(FieldClass->Name)}));
  FClasses.push_back(FieldClass);
}

namespace {
std::unique_ptr<TFieldFactory>& FieldFactoryInstance() {
  static std::unique_ptr<TFieldFactory> Instance;
  return Instance;
}
}  // namespace

// Created at first use and empty until classes are registered. The reference is valid only until
// ResetFieldFactory.
TFieldFactory& FieldFactory() {
  auto& Instance = FieldFactoryInstance();
  if (!Instance) Instance = std::make_unique<TFieldFactory>();
  return *Instance;
}

// Destroys the factory; the next FieldFactory call makes an empty one. ClassRegistry is not
// touched here.
void ResetFieldFactory() { FieldFactoryInstance().reset(); }

void RegisterFieldClass(TFieldClass FieldClass) {
  // The factory comes first: it refuses a class it already has, and the exception then keeps the
  // class from being registered again in ClassRegistry.
  FieldFactory().Register(FieldClass);
  ClassRegistry().Register(*FieldClass);
}

// The order of this list is the order of the classes in the factory. A second call without
// ResetFieldFactory in between raises an exception at the first class.
void RegisterFieldClasses() {
  for (TFieldClass Class :
       {&TBooleanField::StaticClass(), &TColorField::StaticClass(), &TCurrencyField::StaticClass(),
        &TFloatField::StaticClass(), &TIntegerField::StaticClass(), &TShortCutField::StaticClass(),
        &TStringField::StaticClass(), &TImeField::StaticClass(), &TPalmFontField::StaticClass(),
        &TReadingOrderField::StaticClass(), &TPointField::StaticClass(), &TSizeField::StaticClass(),
        &TFontField::StaticClass(), &TFontColorField::StaticClass(), &TFontNameField::StaticClass(),
        &TFontSizeField::StaticClass(), &TFontStyleField::StaticClass(), &TBinaryField::StaticClass(),
        &TPictureField::StaticClass()})
    RegisterFieldClass(Class);
}

}  // namespace ql
