/*
 * Holds fonts as a name and a size, turns them into text, XML attributes and user interface data
 * and back, and supplies default fonts per script and purpose. Defaults come from a static table
 * indexed by script; for the display purpose the font catalogue decides which family is usable.
 * Purpose fonts look up their defaults while being constructed, so a catalogue must be set before
 * them to influence their names. Font sets keep one font per script, and the Modified flags decide
 * what reaches the XML file. The catalogue pointer is mutable state shared by all fonts and is not
 * locked.
 */
#include "core/fonts.h"

#include <cmath>
#include <cstdlib>

#include "core/core_strings.h"
#include "core/enum_names.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/locale_tables.h"
#include "core/str_utils.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"

namespace ql {

// Indexed by TFontStyle, so the order must follow that enum. The spellings go into value texts and
// the style attribute; a renamed style would be dropped as unknown when older text is read.
const char16_t* const FontStyleNames[4] = {u"Bold", u"Italic", u"Underline", u"StrikeOut"};
// Indexed by SizeUnit. The case numbers in PointsToUnit and UnitToPoints depend on this order: 1
// is px, 2 is mm, 3 is in.
const char16_t* const FontUnitNames[FontUnitCount] = {u"pt", u"px", u"mm", u"in", u"world", u"doc"};

// The order must match TFontPurpose, because PurposeOfName casts the ordinal found here straight
// to the enum. The names are also the stored form of the purpose attribute.
const TEnumNames& FontPurposeNames() {
  static const TEnumNames Names{"fpDisplay", "fpWindows",  "fpCe",       "fpNet",      "fpNetVcl", "fpVcl",
                                "fpPalm",    "fpSeries60", "fpSeries80", "fpSeries90", "fpUiq"};
  return Names;
}

// Kept in the order of TFontChange; the change attribute of TChangeFonts is written and read
// through these names.
const TEnumNames& FontChangeNames() {
  static const TEnumNames Names{"fcNone", "fcExactMatch", "fcNameMatch", "fcAll"};
  return Names;
}

// ---- font catalogue -------------------------------------------------------------------------

namespace {

// With no family listed, DisplayFontName has nothing to choose from and returns an empty name, so
// display fonts built without a user interface have a size but no name.
class THeadlessCatalogue : public TFontCatalogue {
 public:
  void GetFontNames(std::vector<TFontNameItem>& List, TScriptSet) override { List.clear(); }
  int ScreenPixelsPerInch() override { return 96; }
};

THeadlessCatalogue& HeadlessCatalogue() {
  static THeadlessCatalogue Instance;
  return Instance;
}

// Null selects the headless catalogue. The pointer is not owned, so an installed catalogue must
// stay alive until another one or nullptr replaces it.
TFontCatalogue* GCatalogue = nullptr;

}  // namespace

TFontCatalogue& FontCatalogue() { return GCatalogue ? *GCatalogue : HeadlessCatalogue(); }
void SetFontCatalogue(TFontCatalogue* Catalogue) { GCatalogue = Catalogue; }

// ---- default fonts --------------------------------------------------------------------------

namespace {

// Rows of the first seven purposes; the four device purposes have no defaults.
TDefaultFontRow Row(uint8_t Script, uint32_t CodePage, std::initializer_list<const char16_t*> Names,
                    std::initializer_list<int> Sizes) {
  // The empty braces zero both arrays, so sizes that are not passed stay 0. Neither list may hold
  // more than FontPurposeCount items, as the loops below do not check.
  TDefaultFontRow R{Script, CodePage, {}, {}};
  int I = 0;
  for (const char16_t* N : Names) R.Names[I++] = N;
  // Unset names become empty text, not null, because GetDefaultName builds a WideString from the
  // pointer and a null one would be undefined behaviour.
  for (; I < FontPurposeCount; ++I) R.Names[I] = u"";
  I = 0;
  for (int S : Sizes) R.Sizes[I++] = S;
  return R;
}

TDefaultFontRow Western(uint8_t Script, uint32_t CodePage) {
  return Row(Script, CodePage,
             {u"Arial", u"MS Sans Serif", u"MS Sans Serif", u"Microsoft Sans Serif", u"Tahoma", u"MS Sans Serif",
              u"PalmText9B"},
             {10, 8, 8, 8, 8, 8, 8});
}
TDefaultFontRow Thai(uint8_t Script, uint32_t CodePage) {
  return Row(Script, CodePage,
             {u"Arial", u"MS Sans Serif", u"MS Sans Serif", u"Microsoft Sans Serif", u"Tahoma", u"MS Sans Serif",
              u"MS Sans Serif"},
             {10, 8, 8, 8, 8, 8, 8});
}
// The display purpose has a font of its own at 10 points; the other named purposes share the
// second font at 9, except the last at 8.
TDefaultFontRow FarEast(uint8_t Script, uint32_t CodePage, const char16_t* Display, const char16_t* Name) {
  return Row(Script, CodePage, {Display, Name, Name, Name, Name, Name, Name}, {10, 9, 9, 9, 9, 9, 8});
}
TDefaultFontRow Unicode(uint8_t Script, const char16_t* Display, const char16_t* Name) {
  return Row(Script, 0, {Display, Name, Name, Name, Name, Name, Name}, {10, 8, 8, 8, 8, 8, 8});
}

// DefaultFonts indexes this table by script number, so each row must stand at the position of its
// own script. The number of rows also has to agree with PurposeFontCount, since a font set creates
// one font per script.
const std::vector<TDefaultFontRow>& DefaultFontTable() {
  static const std::vector<TDefaultFontRow> Table = {
      Row(scDefault, 1252, {}, {}),
      Western(scLatin, 1252),
      Western(scGreek, 1253),
      Western(scCyrillic, 1251),
      Western(scArabic, 1256),
      Western(scHebrew, 1255),
      FarEast(scJapanese, 932, u"MS UI Gothic", u"MS UI Gothic"),
      FarEast(scChineseTraditional, 950, u"Arial", u"PMingLiU"),
      FarEast(scChineseSimplified, 936, u"Arial", u"Simsun"),
      FarEast(scKorean, 949, u"Arial", u"Gulim"),
      Thai(scThai, 874),
      Unicode(scArmenian, u"Arial Unicode", u"Arial Unicode"),
      Unicode(scGeorgian, u"Arial Unicode", u"Arial Unicode"),
      Thai(scSyriac, 0),
      Thai(scDhives, 0),
      Unicode(scDevanagari, u"Mangal", u"Mangal"),
      Unicode(scBengali, u"Mangal", u"Mangal"),
      Thai(scGurmukhi, 0),
      Thai(scOriya, 0),
      Unicode(scTamil, u"Arial", u"Latha"),
      Thai(scTelugu, 0),
      Thai(scKannada, 0),
      Thai(scMalayalam, 0),
      Thai(scGujarati, 0),
  };
  return Table;
}

WideString TrimBlanks(WideStringView S) {
  WideString R(S);
  return WideTrimVar(R);
}

// Keeps empty items and always returns at least one: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty item. SetNetFontString relies on this when it takes Items[0] unchecked.
std::vector<WideString> SplitAt(WideStringView Text, WideChar Separator) {
  std::vector<WideString> Items;
  size_t Start = 0;
  while (true) {
    size_t P = Text.find(Separator, Start);
    Items.emplace_back(Text.substr(Start, P == WideStringView::npos ? WideStringView::npos : P - Start));
    if (P == WideStringView::npos) break;
    Start = P + 1;
  }
  return Items;
}

// Returns the TFontStyle ordinal or -1. NetNames switches to the .NET spelling "Strikeout", the
// one style name that differs between the two forms.
int StyleOfName(WideStringView Name, bool NetNames) {
  for (int I = 0; I < 4; ++I) {
    WideStringView N = (NetNames && I == fsStrikeOut) ? u"Strikeout" : FontStyleNames[I];
    if (SameTextAscii(N, Name)) return I;
  }
  return -1;
}

// Names come out in enum order, whatever order the styles were added in, so equal sets give equal
// texts.
WideString JoinStyles(TFontStyles Style, bool NetNames) {
  WideString Result;
  for (int I = 0; I < 4; ++I) {
    if (!Style.Contains(static_cast<TFontStyle>(I))) continue;
    if (!Result.empty()) Result += u',';
    Result += (NetNames && I == fsStrikeOut) ? u"Strikeout" : FontStyleNames[I];
  }
  return Result;
}

bool StartsWithText(WideStringView S, WideStringView Prefix) {
  return S.size() >= Prefix.size() && SameTextAscii(S.substr(0, Prefix.size()), Prefix);
}

bool IsHexText(WideStringView S) {
  if (S.empty()) return false;
  for (WideChar C : S)
    if (!((C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F'))) return false;
  return true;
}

bool IsDigits(WideStringView S) {
  if (S.empty()) return false;
  for (WideChar C : S)
    if (C < u'0' || C > u'9') return false;
  return true;
}

// Digits with one "." between digits: a size written with a fraction.
bool IsDecimal(WideStringView S) {
  // Splitting at the first dot rejects a second one: "1.2.3" leaves "2.3", which is not all
  // digits. "8." and ".5" fail too, because IsDigits refuses an empty part.
  size_t Dot = S.find(u'.');
  return Dot != WideStringView::npos && IsDigits(S.substr(0, Dot)) && IsDigits(S.substr(Dot + 1));
}

// Lets SetValueText tell a colour from a font name that merely begins with "cl", such as
// Clarendon. The colour value itself is not needed here.
bool IsColorName(WideStringView S) {
  TColor Unused;
  return IdentToColor(WideToUtf8(S), Unused);
}

WideString FloatText(double Value) { return AsciiToWide(FloatToStrDot(Value)); }

// Falls back to 96 when the catalogue reports zero or less, so callers can divide by the result.
double ScreenPpi() {
  int Ppi = FontCatalogue().ScreenPixelsPerInch();
  return Ppi > 0 ? Ppi : 96;
}

// Banker's rounding, kept inside the int range.
int RoundToInt(double V) {
  // Infinity and NaN become 0, since converting them to int would be undefined. The range checks
  // below exist for the same reason and clamp to the nearest int limit.
  if (!std::isfinite(V)) return 0;
  // Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
  double R = std::nearbyint(V);
  if (R > 2147483647.0) return 2147483647;
  if (R < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(R);
}

}  // namespace

const TDefaultFontRow& DefaultFonts(uint8_t Script) {
  const auto& Table = DefaultFontTable();
  // Row 0 has no names and zero sizes, so an unknown script yields an empty font instead of
  // reading past the table. The returned reference stays valid because the table is static.
  return Table[Script < Table.size() ? Script : 0];
}

// ---- TQlFont --------------------------------------------------------------------------------

void TQlFont::Changed() {
  if (OnChange) OnChange(this);
}

void TQlFont::SetName(WideStringView Value) {
  if (FName == Value) return;
  FName = WideString(Value);
  Changed();
}

void TQlFont::SetSize(double Value) {
  if (FSize == Value) return;
  FSize = Value;
  Changed();
}

int TQlFont::GetIntSize() const { return RoundToInt(FSize); }

void TQlFont::SetPixelHeight(int Height) {
  // Widened to 64 bits first, because the absolute value of the smallest int does not fit in an
  // int. Example: a height of -11 at 96 pixels per inch gives (792 + 48) / 96, which is 8 points.
  int64_t H = std::llabs(static_cast<int64_t>(Height));
  int64_t Ppi = static_cast<int64_t>(ScreenPpi());
  // MulDiv: rounded to the nearest integer.
  SetSize(static_cast<double>((H * 72 + Ppi / 2) / Ppi));
}

// Copies the fields directly, so no change event fires, unlike the setters. A source that is not a
// TQlFont leaves name and size as they are.
void TQlFont::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TQlFont*>(&Source)) {
    FName = S->FName;
    FSize = S->FSize;
  }
}

bool TQlFont::Equals(const TQlObject& Obj) const {
  auto* O = dynamic_cast<const TQlFont*>(&Obj);
  return O && FName == O->FName && FSize == O->FSize;
}

// Orders by name without regard to case, then by size. Equals compares names exactly, so two fonts
// can compare as 0 and still not be equal. An object of another class also gives 0.
int TQlFont::Compare(const TQlObject& Obj) const {
  auto* O = dynamic_cast<const TQlFont*>(&Obj);
  if (!O) return 0;
  int C = CompareTextAscii(FName, O->FName);
  if (C != 0) return C < 0 ? -1 : 1;
  return FSize < O->FSize ? -1 : (FSize > O->FSize ? 1 : 0);
}

int TQlFont::GetElementKind() const { return ekEmpty; }

void TQlFont::WriteAttributes(TQlXmlAttributes& A) const {
  TQlXmlObject::WriteAttributes(A);
  A.WriteString(u"name", FName, true, u"");
  A.WriteFloat(u"size", FSize, true, 0);
}

void TQlFont::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  FName = Tag.Attributes().ReadString(u"name", u"");
  FSize = Tag.Attributes().ReadFloat(u"size", 0);
}

void TQlFont::AssignFromFont(const TFontData& Font) {
  FName = Font.Name;
  FSize = Font.Size;
}

void TQlFont::ClearFont() {
  FName.clear();
  FSize = 0;
}

// The user interface font holds whole points, so a fractional size is lost here: 8.25 becomes 8.
TFontData& TQlFont::AssignToFont(TFontData& Font) const {
  Font.Name = FName;
  Font.Size = GetIntSize();
  return Font;
}

// ---- TValueFont -----------------------------------------------------------------------------

double PointsToUnit(double Points, uint8_t Unit) {
  switch (Unit) {
    case 1: return Points / 72 * ScreenPpi();
    case 2: return Points / 72 * 25.4;
    case 3: return Points / 72;
    case 4: return Points / 72 * 100;
    case 5: return Points / 72 * 300;
    default: return Points;
  }
}

// The inverse of PointsToUnit, but rounded to whole points, so a round trip may not be exact: 11
// px at 96 pixels per inch is 8.25 points, becomes 8, and converts back to about 10.67 px.
int UnitToPoints(double Value, uint8_t Unit) {
  switch (Unit) {
    case 1: return RoundToInt(Value / ScreenPpi() * 72);
    case 2: return RoundToInt(Value / 25.4 * 72);
    case 3: return RoundToInt(Value * 72);
    case 4: return RoundToInt(Value / 100 * 72);
    case 5: return RoundToInt(Value / 300 * 72);
    default: return RoundToInt(Value);
  }
}

void TValueFont::SetStyle(TFontStyles Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}

// The colour is stored even when ColorIgnored is set; just the event is suppressed.
void TValueFont::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  if (!ColorIgnored) Changed();
}

AnsiString TValueFont::GetColorText() const { return ColorToString(FColor); }

void TValueFont::SetColorText(std::string_view Text) { SetColor(Text.empty() ? 0 : StringToColor(Text)); }

WideString TValueFont::GetStyleText() const { return JoinStyles(FStyle, false); }

// Replaces the whole style set. It is collected locally and handed to SetStyle once, so at most
// one event fires, and an empty text removes all styles.
void TValueFont::SetStyleText(WideStringView Text) {
  TFontStyles Style;
  if (!Text.empty()) {
    for (WideString& Item : SplitAt(Text, u',')) {
      WideStringView Name = Item;
      // The prefix is 6 characters long. It is accepted on each item, not just on the first.
      if (StartsWithText(Name, u"style=")) Name.remove_prefix(6);
      int S = StyleOfName(Name, false);
      if (S >= 0) Style.Include(static_cast<TFontStyle>(S));
    }
  }
  SetStyle(Style);
}

// Styles must come last, because SetValueText reads whatever follows "style=" as further style
// names. Colour 0 is left out, which is what ClearFont sets before reading, so it survives a round
// trip.
WideString TValueFont::GetValueText() const {
  WideString Result;
  auto Add = [&](WideStringView Item) {
    if (!Result.empty()) Result += u',';
    Result += Item;
  };
  if (!FName.empty()) Add(FName);
  Add(FloatText(FSize));
  if (FColor != 0) Add(AsciiToWide(GetColorText()));
  if (!FStyle.Empty()) Add(u"style=" + GetStyleText());
  return Result;
}

// Recognises items by their form, not by position, and the order of the tests matters: six
// hexadecimal digits are taken as a colour before digits are tried as a size, so 123456 is a
// colour and 8 is a size. What fits no test becomes the name, the last such item winning. Fields
// without an item keep their cleared values.
void TValueFont::SetValueText(WideStringView Text) {
  // The handler is set to null after the move because a moved-from std::function is left in an
  // unspecified state and might still be callable.
  TChangeEvent Saved = std::move(OnChange);
  OnChange = nullptr;  // one event at the end, not one per item
  try {
    ClearFont();
    bool InStyles = false;
    for (const WideString& Item : SplitAt(Text, u',')) {
      // Once a style has been found, the remaining items can be nothing but styles, and unknown
      // ones are skipped. In Tahoma,8,clRed,style=Bold,Italic the last item is read here.
      if (InStyles) {
        int S = StyleOfName(Item, false);
        if (S >= 0) FStyle.Include(static_cast<TFontStyle>(S));
        continue;
      }
      if (StartsWithText(Item, u"style=") && StyleOfName(WideStringView(Item).substr(6), false) >= 0) {
        FStyle.Include(static_cast<TFontStyle>(StyleOfName(WideStringView(Item).substr(6), false)));
        InStyles = true;
      } else if (Item.size() == 6 && IsHexText(Item)) {
        // The "$" prefix makes StrToInt read hexadecimal: FF0000 becomes 16711680.
        FColor = StrToInt(u"$" + Item);
      } else if (Item.size() == 9 && Item[0] == u'$' && IsHexText(WideStringView(Item).substr(1))) {
        FColor = StrToInt(Item);  // the written form of an unnamed colour
      } else if (StartsWithText(Item, u"cl") && IsColorName(Item)) {
        FColor = StringToColor(WideToUtf8(Item));
      } else if (IsDigits(Item) || IsDecimal(Item)) {
        FSize = StrToFloatDot(Item);  // the written form of a fractional size
      } else {
        FName = Item;
      }
    }
  } catch (...) {
    // The handler comes back but no event fires. Items read before the failure stay in the font.
    OnChange = std::move(Saved);
    throw;
  }
  OnChange = std::move(Saved);
  // Fires even when the text describes the font as it already was.
  Changed();
}

WideString TValueFont::GetNetFontString() const {
  // An index outside the unit table falls back to points, which keeps the lookup in FontUnitNames
  // within bounds.
  uint8_t Unit = SizeUnit < FontUnitCount ? SizeUnit : 0;
  WideString Result = FName + u", " + FloatText(PointsToUnit(FSize, Unit)) + FontUnitNames[Unit];
  if (!FStyle.Empty()) Result += u", style=" + JoinStyles(FStyle, true);
  return Result;
}

// Reads name, size with unit, then styles, separated by commas. "Microsoft Sans Serif, 8.25pt,
// style=Bold" gives the number 8.25 in points, stored as 8 because UnitToPoints rounds. Without a
// second item size and unit keep their previous values. One event fires at the end in every
// successful call.
void TValueFont::SetNetFontString(WideStringView Text) {
  std::vector<WideString> Items = SplitAt(Text, u',');
  for (WideString& Item : Items) WideTrimVar(Item);
  FName = Items[0];
  if (Items.size() > 1) {
    WideStringView SizeItem = Items[1];
    uint8_t Unit = 0;
    size_t At = WideStringView::npos;
    // The first unit name found in table order wins, and the number is the text before it. Without
    // a unit the whole item is the number, in points.
    for (uint8_t U = 0; U < FontUnitCount; ++U) {
      At = SizeItem.find(FontUnitNames[U]);
      if (At != WideStringView::npos) {
        Unit = U;
        break;
      }
    }
    WideString Number = TrimBlanks(At == WideStringView::npos ? SizeItem : SizeItem.substr(0, At));
    double Value = 0;
    // A size that is no number (a damaged resource) reads as 0 rather than failing the scan.
    try {
      Value = StrToFloatDot(Number);
    } catch (const EConvertError&) {
      Value = 0;
    }
    SizeUnit = Unit;
    FSize = UnitToPoints(Value, Unit);
  }
  for (size_t I = 2; I < Items.size(); ++I) {
    WideString Item = Items[I];
    // Removes the 6-character prefix, so "style=Bold" and a following plain "Italic" are looked up
    // the same way.
    for (size_t P; (P = Item.find(u"style=")) != WideString::npos;) Item.erase(P, 6);
    int S = StyleOfName(Item, true);
    if (S >= 0) FStyle.Include(static_cast<TFontStyle>(S));
  }
  FColor = 0;
  // The .NET text carries no colour, so the 0 set above must not make this font differ from a
  // coloured one in Equals.
  ColorIgnored = true;
  Changed();
}

// When the source is a plain TQlFont, just name and size are taken over and colour, style and unit
// remain.
void TValueFont::Assign(const TQlObject& Source) {
  TQlFont::Assign(Source);
  if (auto* S = dynamic_cast<const TValueFont*>(&Source)) {
    FColor = S->FColor;
    ColorIgnored = S->ColorIgnored;
    FStyle = S->FStyle;
    SizeUnit = S->SizeUnit;
  }
}

bool TValueFont::Equals(const TQlObject& Obj) const {
  if (!TQlFont::Equals(Obj)) return false;
  auto* O = dynamic_cast<const TValueFont*>(&Obj);
  if (!O) return false;
  // It is enough that one side ignores colours, which keeps the comparison symmetric. SizeUnit
  // still counts, so the same point size in pt and px is not equal.
  bool ColorsMatch = ColorIgnored || O->ColorIgnored || FColor == O->FColor;
  return ColorsMatch && FStyle == O->FStyle && SizeUnit == O->SizeUnit;
}

void TValueFont::WriteAttributes(TQlXmlAttributes& A) const {
  TQlFont::WriteAttributes(A);
  A.WriteString(u"style", GetStyleText(), true, u"");
  A.WriteString(u"color", AsciiToWide(GetColorText()), true, u"");
}

// Name and size are stored silently by the base class, but style and colour go through setters, so
// a handler may be called while the font is partly read. Missing attributes mean no styles and
// colour 0.
void TValueFont::ReadFromTag(const TQlXmlTag& Tag) {
  TQlFont::ReadFromTag(Tag);
  SetStyleText(Tag.Attributes().ReadString(u"style", u""));
  SetColorText(WideToUtf8(Tag.Attributes().ReadString(u"color", u"")));
}

void TValueFont::AssignFromFont(const TFontData& Font) {
  TQlFont::AssignFromFont(Font);
  FColor = Font.Color;
  FStyle = Font.Style;
}

void TValueFont::ClearFont() {
  TQlFont::ClearFont();
  FColor = 0;
  ColorIgnored = false;
  FStyle = {};
  SizeUnit = 0;
}

TFontData& TValueFont::AssignToFont(TFontData& Font) const {
  TQlFont::AssignToFont(Font);
  Font.Color = FColor;
  Font.Style = FStyle;
  return Font;
}

// ---- TPurposeFont ---------------------------------------------------------------------------

TPurposeFont::TPurposeFont() : TPurposeFont(fpDisplay, scLatin) {}

// Purpose and Script have to be set before the body runs, as both default lookups read them. FName
// is still empty then, so a display font gets the default family, the first installed one or no
// name.
TPurposeFont::TPurposeFont(TFontPurpose APurpose, uint8_t AScript) : Purpose(APurpose), Script(AScript) {
  FName = GetDefaultName();
  FSize = GetDefaultSize();
}

std::unique_ptr<TPurposeFont> TPurposeFont::CreateEmpty(TFontPurpose APurpose) {
  auto Font = QlCreate<TPurposeFont>();
  Font->MakeEmpty(APurpose);
  return Font;
}

void TPurposeFont::MakeEmpty(TFontPurpose APurpose) {
  Purpose = APurpose;
  FName.clear();
  FSize = 0;
  Modified = true;
}

uint32_t TPurposeFont::GetCodePage() const { return DefaultFonts(Script).CodePage; }

// The range check must precede the table access, since Names has an entry per known purpose only.
// The device purposes pass the check and yield an empty name.
WideString TPurposeFont::GetDefaultName() const {
  if (Purpose == fpDisplay) return DisplayFontName();
  if (Purpose > fpUiq) throw Exception(res::SDefaultNameNotImplemented);
  return DefaultFonts(Script).Names[Purpose];
}

double TPurposeFont::GetDefaultSize() const {
  if (Purpose > fpUiq) throw Exception(res::SDefaultSizeNotImplemented);
  return DefaultFonts(Script).Sizes[Purpose];
}

// Family names are matched exactly, including case. The result can depend on the current FName, so
// the same script and purpose may give different names for two fonts.
WideString TPurposeFont::DisplayFontName() const {
  std::vector<TFontNameItem> List;
  FontCatalogue().GetFontNames(List, ScriptSetOf(Script));
  auto Listed = [&](WideStringView Name) {
    for (const auto& Item : List)
      if (Item.Name == Name) return true;
    return false;
  };
  WideStringView Default = DefaultFonts(Script).Names[fpDisplay];
  if (Listed(Default)) return WideString(Default);
  if (!FName.empty() && Listed(FName)) return FName;
  return List.empty() ? WideString() : List.front().Name;
}

AnsiString TPurposeFont::PurposeName(TFontPurpose Value) { return FontPurposeNames().NameOf(Value); }

TFontPurpose TPurposeFont::PurposeOfName(std::string_view Name) {
  int Ordinal = FontPurposeNames().OrdinalOf(Name);
  return Ordinal < 0 ? fpDisplay : static_cast<TFontPurpose>(Ordinal);
}

void TPurposeFont::Assign(const TQlObject& Source) {
  TQlFont::Assign(Source);
  if (auto* S = dynamic_cast<const TPurposeFont*>(&Source)) {
    Purpose = S->Purpose;
    Script = S->Script;
    Modified = S->Modified;
  }
}

// Modified takes no part, because WriteChanged uses this comparison to work that flag out.
bool TPurposeFont::Equals(const TQlObject& Obj) const {
  if (!TQlFont::Equals(Obj)) return false;
  auto* O = dynamic_cast<const TPurposeFont*>(&Obj);
  return O && Purpose == O->Purpose && Script == O->Script;
}

void TPurposeFont::Clear() {
  TQlFont::Clear();
  FName = GetDefaultName();
  FSize = GetDefaultSize();
}

void TPurposeFont::WriteAttributes(TQlXmlAttributes& A) const {
  A.WriteEnum(u"purpose", &FontPurposeNames(), Purpose, true, fpDisplay);
  A.WriteString(u"script", AsciiToWide(GetScriptCode(Script)), false, u"");
  TQlFont::WriteAttributes(A);
}

// The defaults given for missing attributes, fpDisplay and "lat", match those of a
// default-constructed font.
void TPurposeFont::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  Purpose = PurposeOfName(WideToUtf8(A.ReadString(u"purpose", u"fpDisplay")));
  Script = FindScriptByCode(WideToUtf8(A.ReadString(u"script", u"lat")), scLatin);
  TQlFont::ReadFromTag(Tag);
}

// ---- TPurposeFonts --------------------------------------------------------------------------

TPurposeFonts::TPurposeFonts(TFontPurpose APurpose) : FPurpose(APurpose) {
  for (int S = 0; S < PurposeFontCount; ++S)
    FFonts.Add(std::make_unique<TPurposeFont>(APurpose, static_cast<uint8_t>(S)));
}

TPurposeFonts::TPurposeFonts(const TPurposeFonts& Source) : FPurpose(Source.FPurpose) { FFonts.Assign(Source.FFonts); }

// Changes just the purpose label of the fonts. Names and sizes stay those of the old purpose until
// ResetFonts is called.
void TPurposeFonts::SetPurpose(TFontPurpose Value) {
  if (FPurpose == Value) return;
  FPurpose = Value;
  for (int S = 0; S < FFonts.Count(); ++S) FFonts.ItemAs<TPurposeFont>(S)->Purpose = Value;
}

TPurposeFont* TPurposeFonts::GetFont(uint8_t Script) const {
  return Script < FFonts.Count() ? FFonts.ItemAs<TPurposeFont>(Script) : nullptr;
}

void TPurposeFonts::SetFont(uint8_t Script, const TPurposeFont& Font) {
  // Assign copies Font.Script as well, so it must equal the Script argument or the slot would hold
  // a font labelled for another script. A script outside the set is ignored.
  if (TPurposeFont* Target = GetFont(Script)) Target->Assign(Font);
}

bool TPurposeFonts::AnyModified() const {
  for (int S = 0; S < FFonts.Count(); ++S)
    if (FFonts.ItemAs<TPurposeFont>(S)->Modified) return true;
  return false;
}

void TPurposeFonts::ClearModified() {
  for (int S = 0; S < FFonts.Count(); ++S) FFonts.ItemAs<TPurposeFont>(S)->Modified = false;
}

void TPurposeFonts::ResetFonts() {
  for (int S = 0; S < FFonts.Count(); ++S) FFonts.ItemAs<TPurposeFont>(S)->Clear();
}

// Purpose should be the one the fonts carry: Equals compares it, so with another purpose each font
// would count as changed.
void TPurposeFonts::WriteChanged(TQlXmlFile& XmlFile, WideStringView ElementName, TFontPurpose Purpose) {
  bool Any = false;
  {
    // The inner block releases the comparison set before anything is written.
    TPurposeFonts Fresh(Purpose);
    for (int S = 0; S < FFonts.Count(); ++S) {
      auto* Font = FFonts.ItemAs<TPurposeFont>(S);
      Font->Modified = !Font->Equals(*Fresh.GetFont(static_cast<uint8_t>(S)));
      // The loop does not stop at the first difference, because WriteChildren later needs a
      // correct flag on each font.
      Any = Any || Font->Modified;
    }
  }
  if (Any) SaveToXml(XmlFile, ElementName);
}

void TPurposeFonts::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (auto* S = dynamic_cast<const TPurposeFonts*>(&Source)) {
    // Self-assignment ends here, before the list would be copied onto itself.
    if (S == this) return;
    FPurpose = S->FPurpose;
    FFonts.Assign(S->FFonts);
  }
}

bool TPurposeFonts::Equals(const TQlObject& Obj) const {
  auto* O = dynamic_cast<const TPurposeFonts*>(&Obj);
  return O && FPurpose == O->FPurpose && FFonts.Equals(O->FFonts);
}

void TPurposeFonts::Clear() {
  TQlXmlObject::Clear();
  ResetFonts();
}

WideString TPurposeFonts::GetElementName() const { return u"fonts"; }

// Fonts start out with Modified true, so a new set is written until ClearModified or WriteChanged
// resets the flags.
int TPurposeFonts::GetElementKind() const { return AnyModified() ? ekMultiLine : ekNotWritten; }

void TPurposeFonts::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  // Starts at 1: the font of script 0 is not written, even when it is modified.
  for (int S = 1; S < FFonts.Count(); ++S) {
    auto* Font = FFonts.ItemAs<TPurposeFont>(S);
    if (Font->Modified) Font->SaveToXml(XmlFile);
  }
}

// Each child element replaces the font of the script it names, so a later child for the same
// script wins. Scripts without a child are not touched by this loop.
void TPurposeFonts::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  for (int I = 0; I < Tag.GetChildCount(); ++I) {
    const TQlXmlTag* Child = Tag.GetChild(I);
    // Comments and text between the elements are not fonts and are passed over.
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    TPurposeFont Font;
    Font.Purpose = FPurpose;
    Font.ReadFromTag(*Child);
    Font.Modified = true;
    SetFont(Font.Script, Font);
  }
}

// ---- TChangeFonts ---------------------------------------------------------------------------

void TChangeFonts::Assign(const TQlObject& Source) {
  TPurposeFonts::Assign(Source);
  if (auto* S = dynamic_cast<const TChangeFonts*>(&Source)) Change = S->Change;
}

bool TChangeFonts::Equals(const TQlObject& Obj) const {
  auto* O = dynamic_cast<const TChangeFonts*>(&Obj);
  return O && TPurposeFonts::Equals(Obj) && Change == O->Change;
}

void TChangeFonts::Clear() {
  TPurposeFonts::Clear();
  Change = fcExactMatch;
}

int TChangeFonts::GetElementKind() const {
  if (AnyModified()) return ekMultiLine;
  // With unmodified fonts a rule other than fcExactMatch still has to be stored, so an element
  // with attributes but no children is written.
  return Change != fcExactMatch ? ekEmpty : ekNotWritten;
}

void TChangeFonts::WriteAttributes(TQlXmlAttributes& A) const {
  TPurposeFonts::WriteAttributes(A);
  A.WriteEnum(u"change", &FontChangeNames(), Change, true, fcExactMatch);
}

void TChangeFonts::ReadFromTag(const TQlXmlTag& Tag) {
  TPurposeFonts::ReadFromTag(Tag);
  // The present Change is passed as the fallback value, so call Clear first when a reused object
  // should start from fcExactMatch.
  Change = Tag.Attributes().ReadEnumValue(u"change", FontChangeNames(), Change);
}

}  // namespace ql
