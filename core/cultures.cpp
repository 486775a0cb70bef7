/*
 * Derives Windows ids, code pages, scripts and display names from a culture's language, country,
 * variant and script by searching the rows of the locale table. Subclasses store the parts; the
 * base class reads them through virtual getters at each call, so derived values are computed
 * afresh. Text ids are split and stored in one update, during which a new language does not reset
 * the script; ending the update fills in a missing script and win code. Codes the table lacks may
 * be read as decimal numbers. The display-name functions are independent of any culture object and
 * take the parts as arguments.
 */
#include "core/cultures.h"

#include <algorithm>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/file_utils.h"
#include "core/locale_tables.h"
#include "core/str_utils.h"
#include "platform/locale_services.h"

namespace ql {

namespace {

// A code read as a decimal number; 0 when it is none.
int DecimalOrZero(std::string_view S) {
  // Nine digits at most keep V within a 32-bit int: the largest result is 999999999.
  if (S.empty() || S.size() > 9) return 0;
  int V = 0;
  for (char C : S) {
    if (C < '0' || C > '9') return 0;
    V = V * 10 + (C - '0');
  }
  return V;
}

int DecimalOrZero(WideStringView S) {
  std::string Ascii;
  // A non-ASCII character becomes '?', which the narrow overload rejects, so the whole text yields
  // 0 and not the number formed by its other digits.
  for (WideChar C : S) Ascii += C < 0x80 ? static_cast<char>(C) : '?';
  return DecimalOrZero(Ascii);
}

WideString VariantAsText(std::string_view Variant) { return ql::AnsiToWide(Variant, 0); }

// Without Ch in S, find returns npos and substr then keeps the whole text.
WideString TextBefore(WideStringView S, WideChar Ch) { return WideString(S.substr(0, S.find(Ch))); }

}  // namespace

// ---- TQlCulture -------------------------------------------------------------------------------

const TQlLocaleData* TQlCulture::LocaleRow() const {
  return FindLocaleData(GetLanguage(), GetCountry(), GetVariant(), GetScript());
}

void TQlCulture::LanguageChanged() {
  if (!FUpdating) SetScript(GetDefaultScript());
}

// The table row for the current parts decides first. Without one, the platform is asked for the
// locale's ANSI code page as text: "1251" becomes 1251 and then the script of that page. An empty
// answer counts as 1252.
uint8_t TQlCulture::GetDefaultScript() const {
  if (const TQlLocaleData* Row = LocaleRow()) return Row->Script;
  std::u16string Answer = PlatformGetLocaleInfo(static_cast<uint32_t>(GetLocaleId()), LOCALE_IDEFAULTANSICODEPAGE);
  uint32_t CodePage = Answer.empty() ? 1252 : static_cast<uint32_t>(DecimalOrZero(Answer));
  return ScriptOfCodePage(CodePage);
}

int TQlCulture::TablePrimaryLanguage(std::string_view Language) {
  for (const TQlLocaleData& Row : CultureRows())
    if (SameTextAscii(Row.Language, Language)) return Row.PrimaryLanguage;
  return DecimalOrZero(Language);
}

int TQlCulture::TableSubLanguage(std::string_view Language, std::string_view Country, int Primary,
                                 std::string_view Variant, uint8_t Script) {
  // A language alone in its default script is neutral, sub-language 0. With another script the
  // search goes on, and the first row having that script supplies the value even though no country
  // is set.
  if (Country.empty() && Script == DefaultScript(Language, "", "")) return 0;
  for (const TQlLocaleData& Row : CultureRows()) {
    if (Row.PrimaryLanguage != Primary) continue;
    // Empty parts and script 0 act as wildcards in these tests, so table order decides between
    // several matching rows.
    if (!Language.empty() && Language != Row.Language) continue;
    if (!Country.empty() && Country != Row.Country) continue;
    if (!Variant.empty() && Variant != Row.Variant) continue;
    if (Script != 0 && Script != Row.Script) continue;
    return Row.SubLanguage;
  }
  // A country code that is itself a number serves as the sub-language: "3" gives 3, while letters
  // give 0.
  return DecimalOrZero(Country);
}

int TQlCulture::GetPrimaryLanguage() const { return TablePrimaryLanguage(GetLanguage()); }

void TQlCulture::SetPrimaryLanguage(int Value) {
  if (Value == GetPrimaryLanguage()) return;
  for (const TQlLocaleData& Row : CultureRows()) {
    if (Row.PrimaryLanguage == Value) {
      SetLanguage(Row.Language);
      return;
    }
  }
  // An id without a row is kept as decimal text, which TablePrimaryLanguage can turn back into the
  // number: 200 is stored as "200".
  SetLanguage(std::to_string(Value));
}

int TQlCulture::GetLocalePrimaryLanguage() const {
  // Needs a row that fits all the current parts, whereas GetPrimaryLanguage goes by the language
  // code alone and also accepts numeric codes.
  const TQlLocaleData* Row = LocaleRow();
  return Row ? Row->PrimaryLanguage : 0;
}

int TQlCulture::GetSubLanguage() const { return GetLocaleSubLanguage(); }

int TQlCulture::GetLocaleSubLanguage() const {
  return TableSubLanguage(GetLanguage(), GetCountry(), TablePrimaryLanguage(GetLanguage()), GetVariant(), GetScript());
}

void TQlCulture::SetSubLanguage(int Value) {
  if (Value == GetSubLanguage()) return;
  int Primary = GetPrimaryLanguage();
  // The ids identify a row only together, since sub-language numbers repeat between languages. The
  // first matching row supplies script, country and variant; the language code stays as it is.
  if (Primary != 0 && Value != 0) {
    for (const TQlLocaleData& Row : CultureRows()) {
      if (Row.PrimaryLanguage == Primary && Row.SubLanguage == Value) {
        SetScript(Row.Script);
        SetCountry(Row.Country);
        SetVariant(Row.Variant);
        return;
      }
    }
  }
  // Zero or an unmatched value reduces the culture to its bare language; the number itself is not
  // stored.
  SetScript(0);
  SetCountry("");
  SetVariant("");
}

AnsiString TQlCulture::GetDefaultWinCode() const {
  const TQlLocaleData* Row = LocaleRow();
  return Row ? AnsiString(Row->Abbreviation) : AnsiString();
}

int TQlCulture::GetLanguageId() const {
  int Primary = GetPrimaryLanguage();
  int Sub = GetSubLanguage();
  // Example: primary 7 and sub 1 give (1 << 10) | 7 = 0x0407.
  if (Primary != 0 && Sub != 0) return MakeLanguageId(Primary, Sub);
  AnsiString Language = GetLanguage(), Country = GetCountry(), Variant = GetVariant();
  uint8_t Script = GetScript();
  auto All = CultureRows();
  auto First = std::find_if(All.begin(), All.end(), [&](const TQlLocaleData& R) { return Language == R.Language; });
  if (First == All.end()) return 0;
  int Found = 0;
  // Stops at the first row of another language, so the table must keep the rows of one language
  // together.
  for (auto It = First; It != All.end() && Language == It->Language; ++It) {
    // Stricter than TableSubLanguage: an empty country or variant matches only an empty one in the
    // row. Only script 0 is a wildcard here.
    if (Country == It->Country && Variant == It->Variant && (Script == 0 || Script == It->Script)) {
      Found = It->SubLanguage;
      break;
    }
  }
  // With no matching row Found is still 0, and the result is the primary id alone.
  return MakeLanguageId(First->PrimaryLanguage, Found);
}

int TQlCulture::LocaleIdOf(int LanguageId) const {
  // The choices below are for cultures without a country; with one, the language id already serves
  // as the locale id. For "zh" with primary id 4, the traditional script picks sub 1 and gives
  // 0x0404, any other script picks sub 2 and gives 0x0804.
  if (!GetCountry().empty()) return LanguageId;
  AnsiString Language = GetLanguage(), Variant = GetVariant();
  uint8_t Script = GetScript();
  int Sub;
  if (Language == "es")
    Sub = Variant == "MOD" ? 3 : 0;
  else if (Language == "no")
    Sub = Variant == "NYNORSK" ? 2 : 0;
  else if (Language == "zh")
    Sub = Script == scChineseTraditional ? 1 : 2;
  else if (Language == "sr")
    Sub = Script == scLatin ? 2 : 3;
  else if (Language == "bs")
    Sub = 5;
  else if (Language == "az" || Language == "uz")
    Sub = Script == scCyrillic ? 2 : 1;
  else if (Language == "se")
    Sub = Variant == "NORTHERN" ? 1 : Variant == "LULE" ? 4 : Variant == "SOUTHERN" ? 6 : Variant == "SKOLT" ? 8 : 9;
  else
    return LanguageId;
  return MakeLanguageId(TablePrimaryLanguage(Language), Sub);
}

int TQlCulture::GetLocaleId() const { return LocaleIdOf(GetLanguageId()); }

int TQlCulture::GetCodePage() const {
  AnsiString Language = GetLanguage(), Country = GetCountry(), Variant = GetVariant();
  uint8_t Script = GetScript();
  const TQlLocaleData* Row = FindLocaleData(Language, Country, Variant, Script);
  // The search widens step by step, dropping first the variant and then the country. The script is
  // kept throughout, because the code page depends on it.
  if (!Row) Row = FindLocaleData(Language, Country, "", Script);
  if (!Row) Row = FindLocaleData(Language, "", "", Script);
  if (!Row || !Row->Encodings) return 0;
  const char* Name = (*Row->Encodings)[efAnsi];
  return Name && *Name ? static_cast<int>(CodePageOfName(std::string_view(Name))) : 0;
}

// Only the script is stored. GetCodePage then works out the page from the table again, so it need
// not return the Value passed in.
void TQlCulture::SetCodePage(int Value) { SetScript(ScriptOfCodePage(static_cast<uint32_t>(Value))); }

int TQlCulture::GetCharset() const { return CharsetOfCodePage(static_cast<uint32_t>(GetCodePage())); }

void TQlCulture::ApplyDefaults() {
  // The script must come first: the default win code is taken from the locale row, and that
  // look-up uses the script. Values already set are left alone.
  if (GetScript() == 0) SetScript(GetDefaultScript());
  if (GetWinCode().empty()) SetWinCode(GetDefaultWinCode());
}

void TQlCulture::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  // Copies the updating flag too, so a copy made in the middle of an update is itself still
  // updating. OnChange is not copied here.
  if (auto* S = dynamic_cast<const TQlCulture*>(&Source)) FUpdating = S->FUpdating;
}

bool TQlCulture::Equals(const TQlObject& Obj) const {
  if (!TQlXmlObject::Equals(Obj)) return false;
  auto* O = dynamic_cast<const TQlCulture*>(&Obj);
  // Scripts are compared as stored, so script 0 differs from the same default script set
  // explicitly, although GetId gives both the same id. The win code plays no part.
  return O && GetLanguage() == O->GetLanguage() && GetCountry() == O->GetCountry() &&
         GetVariant() == O->GetVariant() && GetScript() == O->GetScript();
}

int TQlCulture::Compare(const TQlObject& Obj) const {
  auto* O = dynamic_cast<const TQlCulture*>(&Obj);
  // An object that is not a culture also yields 0, so 0 alone does not prove equality.
  return O ? CompareTextAscii(GetId(), O->GetId()) : 0;
}

void TQlCulture::Clear() {
  TQlXmlObject::Clear();
  // Ends an update without ApplyDefaults, so a cleared culture is not given a default script or
  // win code.
  FUpdating = false;
}

AnsiString TQlCulture::GetJoinedName(char Separator) const {
  return JoinCultureName(GetLanguage(), GetCountry(), GetVariant(), Separator);
}

AnsiString TQlCulture::GetId() const {
  AnsiString Result = GetJoinedName('_');
  uint8_t Script = GetScript();
  // The script is written only when the name does not already imply it. For "sr_SP" in Latin
  // script, a default other than Latin leads to the suffix ".lat".
  if (Script != 0 && Script != DefaultScriptOfCultureName(Result)) {
    Result += '.';
    Result += GetScriptCode(Script);
  }
  return Result;
}

void TQlCulture::SetId(std::string_view Id) {
  // Returning here also skips ApplyDefaults, so a stored script of 0 stays 0.
  if (Id == GetId()) return;
  std::string Language, Country, Variant;
  uint8_t Script = 0;
  ParseCultureId(Id, Language, Country, Variant, Script);
  // While updating, LanguageChanged leaves the script alone and does no look-up with half-set
  // parts. An id without a script gets its default in EndUpdate, once all the parts are known.
  BeginUpdate();
  try {
    SetLanguage(Language);
    SetCountry(Country);
    SetVariant(Variant);
    SetScript(Script);
  } catch (...) {
    // The flag has to be cleared on failure as well, or later language changes would no longer
    // reset the script.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TQlCulture::EndUpdate() {
  // The flag is not a counter: the first EndUpdate ends nested updates too, including the one made
  // inside SetId. It is cleared before the defaults are applied.
  FUpdating = false;
  ApplyDefaults();
}

void TQlCulture::Changed() {
  // Calling an empty std::function would throw, hence the test. The setters of TQlLanguage and
  // SetId do not call this; whoever changes a culture must do so to notify the handler.
  if (OnChange) OnChange(this);
}

WideString TQlCulture::AnsiToWide(std::string_view Text) const {
  // The page is looked up on every call, and 0 is passed on when the table names none.
  return ql::AnsiToWide(Text, static_cast<uint32_t>(GetCodePage()));
}

AnsiString TQlCulture::WideToAnsi(WideStringView Text) const {
  return ql::WideToAnsi(Text, static_cast<uint32_t>(GetCodePage()));
}

bool TQlCulture::IsNeutralOf(const TQlCulture& Other) const {
  // The variant is ignored, and scripts must be equal as stored: 0 does not match an explicit
  // default.
  return GetCountry().empty() && !Other.GetCountry().empty() && GetLanguage() == Other.GetLanguage() &&
         GetScript() == Other.GetScript();
}

int TQlCulture::MatchLevel(const TQlCulture& A, const TQlCulture& B) {
  if (A.GetId() == B.GetId()) return 2;
  // Country and variant may differ at this level: de_DE and de_AT with the same stored script give
  // 1.
  return A.GetLanguage() == B.GetLanguage() && A.GetScript() == B.GetScript() ? 1 : 0;
}

// ---- TQlLanguage ------------------------------------------------------------------------------

void TQlLanguage::SetLanguage(std::string_view Value) {
  // Setting the same language again keeps the script. A real change outside an update replaces it,
  // so set a chosen script after the language.
  if (FLanguage == Value) return;
  FLanguage = AnsiString(Value);
  LanguageChanged();
}

void TQlLanguage::SetVariant(std::string_view Value) {
  if (FVariant != Value) FVariant = AnsiString(Value);
}

void TQlLanguage::SetScript(uint8_t Value) {
  if (FScript != Value) FScript = Value;
}

AnsiString TQlLanguage::GetDefaultWinCode() const { return TQlCulture::GetDefaultWinCode().substr(0, 2); }

AnsiString TQlLanguage::GetDisplayName() const {
  return ql::WideToAnsi(LanguageOnlyDisplayName(FLanguage, FScript, FVariant, std::nullopt, std::nullopt, true), 0);
}

void TQlLanguage::Assign(const TQlObject& Source) {
  TQlCulture::Assign(Source);
  if (auto* S = dynamic_cast<const TQlLanguage*>(&Source)) {
    // The fields are copied directly because SetLanguage would replace the script with a default.
    // A source that is not a TQlLanguage leaves them unchanged.
    FLanguage = S->FLanguage;
    FScript = S->FScript;
    FVariant = S->FVariant;
    FWinCode = S->FWinCode;
  }
}

void TQlLanguage::Clear() {
  TQlCulture::Clear();
  FLanguage.clear();
  FScript = 0;
  FVariant.clear();
  FWinCode.clear();
}

WideString TQlLanguage::GetElementName() const { return u"language"; }

// ---- display names ----------------------------------------------------------------------------

WideString LanguageOnlyDisplayName(std::string_view Language, uint8_t Script, std::string_view Variant,
                                   std::optional<WideStringView> BaseName, std::optional<WideStringView> VariantText,
                                   bool Qualifiers) {
  WideString Name = BaseName ? WideString(*BaseName) : GetLanguageName(Language, Script, Variant);
  const char16_t* Qualifier = nullptr;
  if (Language == "no" || Language == "es") {
    // Names are cut to the bare language even when Qualifiers is false; the flag only governs the
    // script or encoding word added at the end.
    Name = TextBefore(Name, u' ');
  } else if (Language == "zh") {
    Name = TextBefore(Name, u'(');
    // Any script other than simplified, including 0, is named as traditional.
    Qualifier = Script == scChineseSimplified ? res::SQualSimplified : res::SQualTraditional;
  } else if (Language == "ko") {
    Name = TextBefore(Name, u'(');
    if (Variant == "JOHAB") Qualifier = res::SQualJohab;
  } else if (Language == "sr" || Language == "az" || Language == "uz") {
    Name = TextBefore(Name, u' ');
    Qualifier = Script == scCyrillic ? res::SQualCyrillic : res::SQualLatin;
  }
  // The variant comes before the qualifier and does not depend on Qualifiers.
  if (!Variant.empty()) Name += u", " + (VariantText ? WideString(*VariantText) : VariantAsText(Variant));
  if (Qualifiers && Qualifier) Name += WideString(u", ") + Qualifier;
  return Name;
}

WideString CultureDisplayName(std::string_view Language, std::string_view Country, uint8_t Script,
                              std::string_view Variant, std::optional<WideStringView> LanguageName,
                              std::optional<WideStringView> CountryName, std::optional<WideStringView> VariantText,
                              bool Qualifiers) {
  WideString Name = LanguageName ? WideString(*LanguageName) : GetLanguageName(Language, Script, Variant);
  WideString Qualifier;
  auto VariantOr = [&](const char16_t* Text) { return VariantText ? WideString(*VariantText) : WideString(Text); };
  // Unlike LanguageOnlyDisplayName, this trims the name and adds the variant only when Qualifiers
  // is set, and at most one qualifier follows the name.
  if (Qualifiers) {
    if (Language == "no") {
      Name = TextBefore(Name, u' ');
      if (Variant == "NYNORSK") Qualifier = VariantOr(res::SQualNynorsk);
    } else if (Language == "es") {
      Name = TextBefore(Name, u' ');
      if (Variant == "MOD") Qualifier = VariantOr(res::SQualModern);
    } else if (Language == "zh") {
      Name = TextBefore(Name, u'(');
      // The country can settle it when the script is not simplified: script 0 with "SG" counts as
      // simplified, with "TW" as traditional.
      bool Simplified = Script == scChineseSimplified || Country == "CN" || Country == "SG";
      Qualifier = Simplified ? res::SQualSimplified : res::SQualTraditional;
    } else if (Language == "ko") {
      Name = TextBefore(Name, u'(');
      if (Variant == "JOHAB") Qualifier = VariantOr(res::SQualJohab);
    } else if (Language == "az" || Language == "uz") {
      Name = TextBefore(Name, u' ');
      Qualifier = Script == scCyrillic ? res::SQualCyrillic : res::SQualLatin;
    } else if (!Variant.empty()) {
      Qualifier = VariantText ? WideString(*VariantText) : VariantAsText(Variant);
    }
  }
  if (!Qualifier.empty()) Name += u", " + Qualifier;
  if (!Country.empty()) {
    WideString Land = CountryName ? WideString(*CountryName) : GetCountryName(Language, Country, Script);
    // The country comes last, after any qualifier: "German" and "Austria" give "German (Austria)".
    Name += u" (" + Land + u")";
  }
  return Name;
}

// ---- installed languages ----------------------------------------------------------------------

void TQlSystemLanguage::Assign(const TQlObject& Source) {
  TQlLanguage::Assign(Source);
  if (auto* S = dynamic_cast<const TQlSystemLanguage*>(&Source)) {
    // This field is separate from GetCountry, which TQlLanguage answers with an empty string.
    Country = S->Country;
    LocalizedName = S->LocalizedName;
    NativeName = S->NativeName;
    Primary = S->Primary;
    Sub = S->Sub;
    CodePage = S->CodePage;
    LocalizedVariant = S->LocalizedVariant;
    NativeVariant = S->NativeVariant;
    Countries.Assign(S->Countries);
  }
}

std::filesystem::path TQlSystemLanguages::FileName() {
  std::filesystem::path Path = ProgramFileName();
  return Path.replace_extension(".qll");
}

int TQlSystemLanguages::IndexOf(std::string_view Language, uint8_t Script, std::string_view Variant) const {
  for (int I = 0; I < Count(); ++I) {
    // The base accessor with a dynamic_cast lets entries of another type be skipped. Script 0 is
    // no wildcard here; it matches only a stored 0.
    auto* Entry = dynamic_cast<TQlSystemLanguage*>(TQlItems::GetItem(I));
    if (Entry && Entry->GetLanguage() == Language && Entry->GetScript() == Script && Entry->GetVariant() == Variant)
      return I;
  }
  return -1;
}

TQlSystemLanguage* TQlSystemLanguages::Find(std::string_view Language, uint8_t Script, std::string_view Variant) const {
  int I = IndexOf(Language, Script, Variant);
  return I < 0 ? nullptr : GetItem(I);
}

void TQlSystemLanguages::Sort() {
  TQlItems::Sort();
  // The base sort orders only the languages, so each entry's country list is sorted separately.
  for (int I = 0; I < Count(); ++I)
    if (auto* Entry = dynamic_cast<TQlSystemLanguage*>(TQlItems::GetItem(I))) Entry->Countries.Sort();
}

TQlSystemLanguages& SystemLanguages() {
  // Created on the first call and shared by all callers. The language makes that creation
  // thread-safe, but not later changes to the list.
  static TQlSystemLanguages Instance;
  return Instance;
}

}  // namespace ql
