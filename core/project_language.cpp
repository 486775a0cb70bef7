/*
 * Implements a project's language entry, made up of language, script, country and variant codes
 * plus ids, code page, names, font and test settings, and the list that holds such entries. The
 * codes are the base: ids, code page and names are derived from them through the locale tables and
 * ICU. A nonzero Primary or Sub takes precedence over the table's id. ApplyDefaults fills in a
 * missing script and empty names once the codes are set. XML writing and reading use the same
 * default getters, and reading follows a fixed order because later defaults depend on earlier
 * values. The list finds entries by match level, where 2 is the exact match and 1 a looser one.
 */
#include "core/project_language.h"

#include <array>
#include <mutex>
#include <optional>

#include <unicode/uloc.h>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/fonts.h"
#include "core/locale_tables.h"
#include "core/pseudo_translation.h"
#include "core/str_utils.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "platform/locale_services.h"

namespace ql {

namespace {

// The first row in table order wins, so should several rows share a primary id, their order
// decides which language code SetLangId and SetPrimaryLanguage pick.
const TQlLocaleData* RowOfPrimary(int Primary) {
  for (const TQlLocaleData& Row : CultureRows())
    if (Row.PrimaryLanguage == Primary) return &Row;
  return nullptr;
}

const TQlLocaleData* RowOfIds(int Primary, int Sub) {
  for (const TQlLocaleData& Row : CultureRows())
    if (Row.PrimaryLanguage == Primary && Row.SubLanguage == Sub) return &Row;
  return nullptr;
}

// A code beginning with a blank counts as empty.
std::string_view CodeOrEmpty(std::string_view Code) { return !Code.empty() && Code[0] == ' ' ? std::string_view() : Code; }

WideString Widen(std::string_view S) { return AnsiToWide(S, 0); }
AnsiString Narrow(WideStringView S) { return WideToAnsi(S, 0); }

// The names a locale gives itself (ICU's self-display names); empty for an unknown locale.
WideString NativeLanguageNameOf(int LocaleId) {
  if (LocaleId == 0) return {};
  return PlatformGetLocaleInfo(static_cast<uint32_t>(LocaleId), LOCALE_SNATIVELANGNAME);
}

WideString NativeCountryNameOf(int LocaleId) {
  if (LocaleId == 0) return {};
  std::string Name = PlatformLocaleName(static_cast<uint32_t>(LocaleId));
  if (Name.empty()) return {};
  // ICU is told of 255 units, and a longer name comes back as a buffer overflow error, which
  // counts as a failure and gives an empty name. A name of exactly 255 units has no terminator,
  // which does no harm because the string is built from Len.
  UChar Buf[256];
  UErrorCode Err = U_ZERO_ERROR;
  // The same name serves as the locale and as the display language, so the country comes out in
  // the locale's own language: de_DE gives "Deutschland".
  int32_t Len = uloc_getDisplayCountry(Name.c_str(), Name.c_str(), Buf, 255, &Err);
  if (U_FAILURE(Err) || Len <= 0) return {};
  return WideString(reinterpret_cast<const char16_t*>(Buf), static_cast<size_t>(std::min<int32_t>(Len, 255)));
}

}  // namespace

// ---- TQlProjectLanguage -----------------------------------------------------------------------

TQlProjectLanguage::TQlProjectLanguage() { Font->MakeEmpty(fpDisplay); }

TQlProjectLanguage::~TQlProjectLanguage() = default;

std::unique_ptr<TQlProjectLanguage> TQlProjectLanguage::CreateCode(std::string_view Id) {
  auto Language = QlCreate<TQlProjectLanguage>();
  Language->SetId(Id);
  return Language;
}

std::unique_ptr<TQlProjectLanguage> TQlProjectLanguage::CreateFull(std::string_view Language, uint8_t Script,
                                                                   std::string_view Country) {
  // The codes go straight into the fields, past the setters, so no names are made from a
  // half-filled entry. ApplyDefaults then works once on the complete set; a Script of 0 asks it
  // for the default script.
  auto Result = QlCreate<TQlProjectLanguage>();
  Result->FLanguage = AnsiString(Language);
  Result->FScript = Script;
  Result->Country = AnsiString(Country);
  Result->ApplyDefaults();
  return Result;
}

std::unique_ptr<TQlProjectLanguage> TQlProjectLanguage::CloneLanguage() const {
  return QlCast<TQlProjectLanguage>(Clone());
}

void TQlProjectLanguage::AssignSystemLanguage(const TQlSystemLanguage& Entry) {
  // The qualified call copies the base part only and does not enter this class's own Assign. Font
  // and Test are not among the fields copied here.
  TQlLanguage::Assign(Entry);
  Country = Entry.Country;
  LocalizedName = Entry.LocalizedName;
  NativeName = Entry.NativeName;
  Primary = Entry.Primary;
  Sub = Entry.Sub;
  CodePage = Entry.CodePage;
  LocalizedVariant = Entry.LocalizedVariant;
  NativeVariant = Entry.NativeVariant;
}

// Fills in a country only where none is set, working on copies so that the fields stay as they
// are. For "zh" without a country, Traditional script gives TW and any other script CN. For "az"
// or "uz" in Cyrillic, CYR also takes the place of the variant.
AnsiString TQlProjectLanguage::GetSpecificName() const {
  AnsiString C = Country, V = FVariant;
  if (C.empty()) {
    if (FLanguage == "zh") {
      C = FScript == scChineseTraditional ? "TW" : "CN";
    } else if (FLanguage == "az" && FScript == scCyrillic) {
      C = "AZ";
      V = "CYR";
    } else if (FLanguage == "uz" && FScript == scCyrillic) {
      C = "UZ";
      V = "CYR";
    }
  }
  return JoinCultureName(FLanguage, C, V, '_');
}

int TQlProjectLanguage::GetLangId() const {
  // Grids ask for it for every cell they measure and paint (its direction); it follows from these
  // fields through the fixed locale tables alone, and a search of the tables costs thousands of
  // instructions. The last few answers are kept, for any language with the same fields.
  struct TKnown {
    // The key must hold every field that the primary and sub language ids depend on. If their
    // calculation comes to use another field, add it here and to the comparison below, or a
    // language would get the id remembered for a different one.
    AnsiString Language, Country, Variant;
    uint8_t Script;
    int32_t Primary, Sub;
    int Id;
  };
  static std::mutex Lock;
  // Never destroyed: languages may still be asked while statics are destroyed.
  static auto* const Known = new std::array<std::optional<TKnown>, 4>;
  static size_t Next = 0;
  {
    const std::lock_guard<std::mutex> Hold(Lock);
    for (const auto& K : *Known)
      if (K && K->Primary == Primary && K->Sub == Sub && K->Script == FScript && K->Language == FLanguage &&
          K->Country == Country && K->Variant == FVariant)
        return K->Id;
  }
  // Worked out without the lock, so a table search does not hold up other threads. Two threads may
  // compute and store the same answer; that only costs a slot.
  const int Id = MakeLanguageId(GetPrimaryLanguage(), GetSubLanguage());
  const std::lock_guard<std::mutex> Hold(Lock);
  (*Known)[Next] = TKnown{FLanguage, Country, FVariant, FScript, Primary, Sub, Id};
  // The slots are filled in turn, 0, 1, 2, 3 and then 0 again, so the oldest answer is the one
  // replaced.
  Next = (Next + 1) % Known->size();
  return Id;
}

int TQlProjectLanguage::GetLocaleId() const { return LocaleIdOf(GetLangId()); }

void TQlProjectLanguage::SetLangId(int LanguageId) {
  // A Windows language id holds the primary language in its low 10 bits and the sublanguage in the
  // 6 bits above. 0x0804 splits into P = 4 and S = 2.
  int P = LanguageId & 0x3FF, S = (LanguageId >> 10) & 0x3F;
  const TQlLocaleData* Row = RowOfPrimary(P);
  // An id that the table does not know is kept as its decimal number, so P = 999 without a row
  // gives the language code "999". The country below is treated the same way.
  FLanguage = Row ? AnsiString(Row->Language) : std::to_string(P);
  if (P == 0 || S == 0) {
    Country.clear();
  } else {
    const TQlLocaleData* Both = RowOfIds(P, S);
    Country = Both ? AnsiString(Both->Country) : std::to_string(S);
  }
  FVariant.clear();
  // The row of the new language and country decides; looking it up with the old script would
  // give a reused language the wrong script (zh_TW after a Latin language).
  FScript = 0;
  FScript = GetDefaultScript();
  UpdateFontScript();
}

bool TQlProjectLanguage::IsFontDefault() const { return Font->GetName().empty() && Font->GetSize() == 0; }

int TQlProjectLanguage::GetBiDiMode() const {
  return IsLocaleRightToLeft(static_cast<uint32_t>(GetLangId())) ? 1 : 0;
}

WideString TQlProjectLanguage::GetEnglishName() const {
  if (FLanguage.empty()) return res::SNativeLanguage;
  WideString Name = CultureDisplayName(FLanguage, Country, FScript, FVariant, std::nullopt, std::nullopt,
                                       std::nullopt, true);
  // The trip through the ANSI form leaves only characters which that form can carry. GetNativeName
  // returns its text without this step.
  return Widen(Narrow(Name));
}

WideString TQlProjectLanguage::GetNativeName() const {
  if (FLanguage.empty()) return res::SNativeLanguage;
  int LocaleId = GetLocaleId();
  WideString Language = NativeLanguageNameOf(LocaleId);
  // Without a country the language-only form is used and no country name is looked up. For an
  // unknown locale the looked-up names are empty strings, passed on as given values and not as
  // nullopt.
  if (!Country.empty()) {
    WideString Land = NativeCountryNameOf(LocaleId);
    return CultureDisplayName(FLanguage, Country, FScript, FVariant, WideStringView(Language), WideStringView(Land),
                              std::nullopt, false);
  }
  return LanguageOnlyDisplayName(FLanguage, FScript, FVariant, WideStringView(Language), std::nullopt, false);
}

int TQlProjectLanguage::GetDefaultCodePage() const {
  const TQlLocaleData* Row = LocaleRow();
  return Row ? static_cast<int>(CodePageOfCharset(Row->Charset)) : 0;
}

AnsiString TQlProjectLanguage::GetDefaultLocalizedVariant() const {
  const TQlLocaleData* Row = LocaleRow();
  // The table's variant name may be null or empty; the variant code itself then stands in for it.
  if (Row && Row->VariantName && *Row->VariantName) return Narrow(Row->VariantName);
  return FVariant;
}

WideString TQlProjectLanguage::GetDefaultNativeVariant() const {
  if (FLanguage == "no" && FVariant == "NYNORSK") return u"nynorsk";
  return Widen(FVariant);
}

// With OnlyEmpty, names already set survive, as ApplyDefaults needs for names read from a file.
// Without it both are remade from the codes, which replaces names set by hand; SetLanguage and
// SetCountry ask for that.
void TQlProjectLanguage::UpdateNames(bool OnlyEmpty) {
  if (!OnlyEmpty || LocalizedName.empty()) LocalizedName = GetEnglishName();
  if (!OnlyEmpty || NativeName.empty()) NativeName = GetNativeName();
}

void TQlProjectLanguage::UpdateFontScript() { Font->Script = FScript; }

void TQlProjectLanguage::ClearFields() {
  Country.clear();
  LocalizedName.clear();
  NativeName.clear();
  LocalizedVariant.clear();
  NativeVariant.clear();
  Primary = 0;
  Sub = 0;
  CodePage = 0;
}

void TQlProjectLanguage::Assign(const TQlObject& Source) {
  TQlLanguage::Assign(Source);
  auto* S = dynamic_cast<const TQlProjectLanguage*>(&Source);
  // A source of another class contributes only what the base Assign took from it. Assigning to
  // itself stops here.
  if (!S || S == this) return;
  Country = S->Country;
  LocalizedName = S->LocalizedName;
  NativeName = S->NativeName;
  Primary = S->Primary;
  Sub = S->Sub;
  Font->Assign(*S->Font);
  Test->Assign(*S->Test);
  SetCodePage(S->GetCodePage());
  LocalizedVariant = S->LocalizedVariant;
  NativeVariant = S->NativeVariant;
}

bool TQlProjectLanguage::Equals(const TQlObject& Obj) const {
  auto* O = dynamic_cast<const TQlProjectLanguage*>(&Obj);
  return O && Country == O->Country && LocalizedName == O->LocalizedName && NativeName == O->NativeName &&
         Primary == O->Primary && Sub == O->Sub && CodePage == O->CodePage &&
         LocalizedVariant == O->LocalizedVariant && NativeVariant == O->NativeVariant && Font->Equals(*O->Font) &&
         Test->Equals(*O->Test);
}

// Orders by the localized name alone, in its ANSI form. A result of 0 does not mean equal: two
// languages with the same name give it, and so does an object of another class.
int TQlProjectLanguage::Compare(const TQlObject& Obj) const {
  auto* O = dynamic_cast<const TQlProjectLanguage*>(&Obj);
  if (!O) return 0;
  return AnsiLocaleCompare(Narrow(LocalizedName), Narrow(O->LocalizedName), LOCALE_USER_DEFAULT, false);
}

void TQlProjectLanguage::Clear() {
  TQlLanguage::Clear();
  ClearFields();
}

// Rests on the same test as WriteChildren, and the two must stay in step: the element is announced
// as empty exactly when no "test" child is written here.
int TQlProjectLanguage::GetElementKind() const { return Test->IsDefault() ? ekEmpty : ekMultiLine; }

void TQlProjectLanguage::WriteAttributes(TQlXmlAttributes& A) const {
  // The last argument of each write is the attribute's default. It has to agree with the default
  // that ReadFromTag uses for the same attribute, or a value left out on writing would come back
  // as a different one.
  TQlLanguage::WriteAttributes(A);
  A.WriteString(u"id", Widen(GetId()), true, u"");
  // Without a locale row the table has no say: "primary" is always written then.
  bool HasRow = LocaleRow() != nullptr;
  A.WriteInteger(u"primary", GetPrimaryLanguage(), HasRow, HasRow ? GetLocalePrimaryLanguage() : 0);
  // Code page 0 is not written; when the attribute is missing, ReadFromTag takes the default code
  // page.
  if (GetCodePage() != 0) A.WriteInteger(u"codepage", GetCodePage(), true, GetDefaultCodePage());
  A.WriteString(u"wincode", Widen(GetWinCode()), true, Widen(GetDefaultWinCode()));
  A.WriteString(u"localized", LocalizedName, true, GetEnglishName());
  A.WriteString(u"localizedvar", Widen(LocalizedVariant), true, Widen(GetDefaultLocalizedVariant()));
  A.WriteString(u"native", NativeName, true, GetNativeName());
  A.WriteString(u"nativevar", NativeVariant, true, GetDefaultNativeVariant());
  if (!IsFontDefault()) {
    A.WriteString(u"fontname", Font->GetName(), true, u"");
    A.WriteInteger(u"fontsize", Font->GetIntSize(), true, 0);
  }
}

void TQlProjectLanguage::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlLanguage::WriteChildren(XmlFile);
  if (!Test->IsDefault()) Test->SaveToXml(XmlFile, u"test");
}

void TQlProjectLanguage::ReadFromTag(const TQlXmlTag& Tag) {
  TQlLanguage::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  // Each default follows from what the earlier steps set, the id first. The names the id's
  // defaults would make are made from the same parts below, and nothing reads them before:
  // made once, not twice.
  FNamesFollow = true;
  try {
    SetId(Narrow(A.ReadString(u"id", u"")));
  } catch (...) {
    // Left as the id's defaults leave them.
    FNamesFollow = false;
    UpdateNames(true);
    throw;
  }
  FNamesFollow = false;
  // Has to come before the native name is read: the default for that name goes through
  // GetLocaleId, which uses Primary when it is not 0.
  Primary = static_cast<int32_t>(A.ReadInteger(u"primary", GetLocalePrimaryLanguage()));
  CodePage = static_cast<int32_t>(A.ReadInteger(u"codepage", GetDefaultCodePage()));
  SetWinCode(Narrow(A.ReadString(u"wincode", Widen(GetDefaultWinCode()))));
  LocalizedName = A.ReadString(u"localized", GetEnglishName());
  LocalizedVariant = Narrow(A.ReadString(u"localizedvar", Widen(GetDefaultLocalizedVariant())));
  NativeName = A.ReadString(u"native", GetNativeName());
  NativeVariant = A.ReadString(u"nativevar", GetDefaultNativeVariant());
  Font->SetName(A.ReadString(u"fontname", u""));
  Font->SetSize(static_cast<double>(A.ReadInteger(u"fontsize", 0)));
  // Runs again after the attributes, now with FNamesFollow off, so a name stored as an empty
  // string is replaced by the generated one. It also brings the font's script into line.
  ApplyDefaults();
  if (const TQlXmlTag* Child = Tag.FindChild(u"test")) Test->ReadFromTag(*Child);
}

void TQlProjectLanguage::SetLanguage(std::string_view Value) {
  // A value with a leading blank clears the code. The comparison comes after this step, so setting
  // " " on an already empty language changes nothing and reports no change.
  Value = CodeOrEmpty(Value);
  if (FLanguage == Value) return;
  FLanguage = AnsiString(Value);
  // During an update the names stay as they are, while Changed is still called.
  if (!Updating()) UpdateNames(false);
  Changed();
}

void TQlProjectLanguage::SetCountry(std::string_view Value) {
  Value = CodeOrEmpty(Value);
  if (Country == Value) return;
  Country = AnsiString(Value);
  if (!Updating()) UpdateNames(false);
  Changed();
}

void TQlProjectLanguage::SetScript(uint8_t Value) {
  if (FScript == Value) return;
  FScript = Value;
  UpdateFontScript();
}

// Primary = 0 means "not set", and the table's id for the language code is used. Sub works in the
// same way.
int TQlProjectLanguage::GetPrimaryLanguage() const { return Primary != 0 ? Primary : GetTablePrimaryLanguage(); }

void TQlProjectLanguage::SetPrimaryLanguage(int Value) {
  const TQlLocaleData* Row = RowOfPrimary(Value);
  // The language code is switched only if the table knows the new id and this language has a row
  // of its own. Otherwise the bare number is kept in Primary.
  if (!Row || !LocaleRow())
    Primary = Value;
  else
    FLanguage = Row->Language;
}

int TQlProjectLanguage::GetSubLanguage() const {
  return Sub != 0 ? Sub : TableSubLanguage(FLanguage, Country, GetPrimaryLanguage(), FVariant, FScript);
}

void TQlProjectLanguage::SetSubLanguage(int Value) {
  // A sub id has meaning only together with its primary id, so the pair is looked up, using the
  // primary id in force at this moment.
  const TQlLocaleData* Row = RowOfIds(GetPrimaryLanguage(), Value);
  if (!Row || !LocaleRow())
    Sub = Value;
  else
    Country = Row->Country;
}

void TQlProjectLanguage::SetCodePage(int Value) { CodePage = Value; }

void TQlProjectLanguage::ApplyDefaults() {
  TQlLanguage::ApplyDefaults();
  // The script comes before the names because GetEnglishName and GetNativeName build on it.
  if (GetScript() == 0) SetScript(DefaultScript(FLanguage, Country, FVariant));
  // ReadFromTag sets the flag around SetId, since it makes the names itself afterwards.
  if (!FNamesFollow) UpdateNames(true);
  // Needed even after SetScript, which returns early for an unchanged value and is skipped when a
  // script is already set. CreateFull, for one, writes FScript directly.
  UpdateFontScript();
}

AnsiString TQlProjectLanguage::GetDisplayName() const { return Narrow(LocalizedName); }

// ---- TQlProjectLanguages ----------------------------------------------------------------------

TQlProjectLanguage* TQlProjectLanguages::AddId(std::string_view Id) {
  auto Language = TQlProjectLanguage::CreateCode(Id);
  // The plain pointer is taken before the move hands the entry to the list; the list owns it from
  // then on.
  TQlProjectLanguage* Result = Language.get();
  TQlItems::Add(std::move(Language));
  return Result;
}

// With Unique, an exactly matching entry is returned as it stands, and nothing of the given
// language, such as its names or font, is merged into it. Otherwise the list gets a clone, so
// callers should go on with the returned entry and not with their argument.
TQlProjectLanguage* TQlProjectLanguages::Add(const TQlProjectLanguage& Language, bool Unique) {
  if (Unique) {
    for (int I = 0; I < Count(); ++I)
      if (TQlCulture::MatchLevel(*GetItem(I), Language) == 2) return GetItem(I);
  }
  auto Copy = Language.CloneLanguage();
  TQlProjectLanguage* Result = Copy.get();
  TQlItems::Add(std::move(Copy));
  return Result;
}

int TQlProjectLanguages::IndexOf(const TQlProjectLanguage& Language, bool Exact) const {
  // Two passes, so that an exact match further down wins over a looser one before it. With levels
  // 1, 0, 2 the answer is 2; with 0, 1, 1 it is 1, or -1 if Exact is set.
  for (int I = 0; I < Count(); ++I)
    if (TQlCulture::MatchLevel(*GetItem(I), Language) == 2) return I;
  if (!Exact)
    for (int I = 0; I < Count(); ++I)
      if (TQlCulture::MatchLevel(*GetItem(I), Language) == 1) return I;
  return -1;
}

int TQlProjectLanguages::IndexOfId(std::string_view Id, bool Exact) const {
  // The id is turned into a full entry first, so it is matched with the same defaults as entries
  // made by AddId.
  auto Probe = TQlProjectLanguage::CreateCode(Id);
  return IndexOf(*Probe, Exact);
}

}  // namespace ql
