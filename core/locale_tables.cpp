/*
 * Answers questions about cultures by linear searches over constant tables, where the first
 * matching row wins, so the order of the rows is part of the behaviour. A culture id such as
 * "sr_SP.lat" is split into language, country, variant and script, these parts select a locale
 * row, and the row gives names, an encoding list, a font charset or Windows ids. Charsets and code
 * pages are translated into each other through the font signature table. For some answers the
 * machine is asked and the locale table fills the gaps, or the other way round. State that changes
 * at run time is small: remembered look-ups and the keyboard layout noted before the first switch.
 */
#include "core/locale_tables.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/str_utils.h"
#include "platform/icu_codepage.h"
#include "platform/keyboard_layouts.h"
#include "platform/locale_services.h"

namespace ql {

namespace locale_detail {

// Encoding lists, indexed by TQlEncodingFamily.
#define QL_UNICODE_ENCODINGS "utf-8", "unicode", "unicodeFFFE", "unicode-escape"
// A const object at namespace scope has internal linkage unless it is declared extern, so the
// keyword is what lets other source files point at these lists. Each slot needs a string, "" for
// none: a slot left out would be a null pointer, and GetLocaleEncoding reads the first character
// of each name it passes.
extern const TQlEncodingList EncodingListA = {"", "", "", "", "", "", "", "", "", ""};
extern const TQlEncodingList EncodingListB = {QL_UNICODE_ENCODINGS, "", "", "", "", "", ""};
extern const TQlEncodingList EncodingListC = {QL_UNICODE_ENCODINGS, "windows-1252", "iso-8859-1", "macintosh",
                                              "ibm850", "ebcdic-1047", ""};
extern const TQlEncodingList EncodingListD = {QL_UNICODE_ENCODINGS, "windows-1252", "iso-8859-1",
                                              "x-mac-icelandic", "ibm861", "x-ebcdic-icelandic-euro", ""};
extern const TQlEncodingList EncodingListE = {QL_UNICODE_ENCODINGS, "windows-1250", "iso-8859-2", "macintosh",
                                              "ibm852", "CP870", ""};
extern const TQlEncodingList EncodingListF = {QL_UNICODE_ENCODINGS, "windows-1257", "iso-8859-4", "x-mac-latin",
                                              "ibm852", "CP870", ""};
extern const TQlEncodingList EncodingListG = {QL_UNICODE_ENCODINGS, "windows-1254", "iso-8859-9", "x-mac-turkish",
                                              "ibm857", "CP1026", ""};
extern const TQlEncodingList EncodingListH = {QL_UNICODE_ENCODINGS, "windows-1253", "iso-8859-7", "x-mac-greek",
                                              "ibm869", "x-EBCDIC-Greek", ""};
extern const TQlEncodingList EncodingListI = {QL_UNICODE_ENCODINGS, "windows-1251", "iso-8859-5", "x-mac-cyrillic",
                                              "ibm855", "x-EBCDIC-CyrillicRussian", "koi8-r"};
extern const TQlEncodingList EncodingListJ = {QL_UNICODE_ENCODINGS, "windows-1251", "iso-8859-5", "x-mac-ukraine",
                                              "ibm855", "x-EBCDIC-CyrillicRussian", "koi8-u"};
extern const TQlEncodingList EncodingListK = {QL_UNICODE_ENCODINGS, "windows-1256", "iso-8859-6", "x-mac-arabic",
                                              "DOS-864", "x-EBCDIC-Arabic", ""};
extern const TQlEncodingList EncodingListL = {QL_UNICODE_ENCODINGS, "windows-1255", "iso-8859-8", "x-mac-hebrew",
                                              "DOS-862", "x-EBCDIC-Hebrew", ""};
// The position carries the meaning, so a missing family keeps its "" in the middle of the list;
// dropping it would move the names behind it into the wrong family.
extern const TQlEncodingList EncodingListM = {QL_UNICODE_ENCODINGS, "big5", "iso-2022-tw", "x-mac-chinesetrad",
                                              "", "x-EBCDIC-TraditionalChinese", ""};
extern const TQlEncodingList EncodingListN = {QL_UNICODE_ENCODINGS, "gb2312", "iso-2022-cn", "x-mac-chinesesimp",
                                              "", "x-EBCDIC-SimplifiedChinese", "GB18030"};
extern const TQlEncodingList EncodingListO = {QL_UNICODE_ENCODINGS, "shift_jis", "iso-2022-jp", "x-mac-japanese",
                                              "", "x-EBCDIC-JapaneseAndKana", "euc-jp"};
extern const TQlEncodingList EncodingListP = {QL_UNICODE_ENCODINGS, "ks_c_5601-1987", "iso-2022-kr", "x-mac-korean",
                                              "", "x-EBCDIC-KoreanAndKoreanExtended", "euc-kr"};
extern const TQlEncodingList EncodingListQ = {QL_UNICODE_ENCODINGS, "windows-874", "", "x-mac-thai",
                                              "", "x-EBCDIC-Thai", ""};
extern const TQlEncodingList EncodingListR = {QL_UNICODE_ENCODINGS, "windows-1258", "", "", "", "", ""};
#undef QL_UNICODE_ENCODINGS

// The one entry beyond LocaleRowCount is the end row. Rows() leaves it out, so its empty language
// and -1 ids can never match a search.
extern const TQlLocaleData LocaleRows[LocaleRowCount + 1];

}  // namespace locale_detail

using locale_detail::LocaleRows;

namespace {

// The index is the script number, so the order must follow the sc constants of the header:
// scCyrillic is 3 and GScripts[3] is "cyr".
constexpr TQlScriptData GScripts[ScriptCount] = {
    {"def", u"Default", "default"},
    {"lat", u"Latin", "latin"},
    {"gre", u"Greek", "greek"},
    {"cyr", u"Cyrillic", "cyrillic"},
    {"ara", u"Arabic", "arabic"},
    {"heb", u"Hebrew", "hebrew"},
    {"jap", u"Japanese", "japanese"},
    {"tra", u"Chinese, traditional", "chinesetraditional"},
    {"sim", u"Chinese, simplified", "chinesesimplified"},
    {"kor", u"Korean", "korean"},
    {"tha", u"Thai", "thai"},
    {"arm", u"Armenian", "armenian"},
    {"geo", u"Georgian", "georgian"},
    {"syr", u"Syriac", "syriac"},
    {"dhi", u"Dhives akuru", "dhives"},
    {"dev", u"Devanagari", "devanagari"},
    {"ben", u"Bengali", "bengali"},
    {"gur", u"Gurmukhi", "gurmukhi"},
    {"ori", u"Oriya", "oriya"},
    {"tam", u"Tamil", "tamil"},
    {"tel", u"Telugu", "telugu"},
    {"kan", u"Kannada", "kannada"},
    {"mal", u"Malayalam", "malayalam"},
    {"guj", u"Gujarati", "gujarati"},
};

// Indexed by the enumeration value, so names and enumerators must stay in the same order.
// GetSymbianLanguageConstant also relies on the two-letter prefix of each name.
constexpr const char* GSymbianNames[SymbianLanguageCount] = {
    "slTest", "slEnglish", "slFrench", "slGerman", "slSpanish", "slItalian", "slSwedish", "slDanish",
    "slNorwegian", "slFinnish", "slAmerican", "slSwissFrench", "slSwissGerman", "slPortuguese", "slTurkish",
    "slIcelandic", "slRussian", "slHungarian", "slDutch", "slBelgianFlemish", "slAustralian",
    "slBelgianFrench", "slAustrian", "slNewZealand", "slInternationalFrench", "slCzech", "slSlovak",
    "slPolish", "slSlovenian", "slTaiwanChinese", "slHongKongChinese", "slPrcChinese", "slJapanese",
    "slThai", "slAfrikaans", "slAlbanian", "slAmharic", "slArabic", "slArmenian", "slAzerbaijani",
    "slBelarussian", "slBengali", "slBulgarian", "slBurmese", "slCatalan", "slCroatian",
    "slCanadianEnglish", "slInternationalEnglish", "slSouthAfricanEnglish", "slEstonian", "slFarsi",
    "slCanadianFrench", "slScotsGaelic", "slGeorgian", "slGreek", "slCyprusGreek", "slGujarati",
    "slHebrew", "slHindi", "slIndonesian", "slIrish", "slSwissItalian", "slKannada", "slKazakh",
    "slKhmer", "slKorean", "slLao", "slLatvian", "slLithuanian", "slMacedonian", "slMalay",
    "slMalayalam", "slMarathi", "slMoldavian", "slMongolian", "slNorwegianNynorsk",
    "slBrazilianPortuguese", "slPunjabi", "slRomanian", "slSerbian", "slSinhalese", "slSomali",
    "slInternationalSpanish", "slLatinAmericanSpanish", "slSwahili", "slFinlandSwedish", "slTajik",
    "slTamil", "slTelugu", "slTibetan", "slTigrinya", "slCyprusTurkish", "slTurkmen", "slUkrainian",
    "slUrdu", "slUzbek", "slVietnamese", "slWelsh", "slZulu", "slOther"};

// One entry per code-page bit of a font or locale signature; unused bits are zero.
constexpr TQlFontSignatureData GFontSignatures[32] = {
    {0, 1252, 0},   {238, 1250, 0}, {204, 1251, 0}, {161, 1253, 0}, {162, 1254, 0}, {177, 1255, 1},
    {178, 1256, 1}, {186, 1257, 0}, {163, 1258, 0}, {0, 0, 0},      {0, 0, 0},      {0, 0, 0},
    {0, 0, 0},      {0, 0, 0},      {0, 0, 0},      {0, 0, 0},      {222, 874, 0},  {128, 932, 0},
    {134, 936, 0},  {129, 949, 0},  {136, 950, 0},  {130, 1361, 0}, {0, 0, 0},      {0, 0, 0},
    {0, 0, 0},      {0, 0, 0},      {0, 0, 0},      {0, 0, 0},      {0, 0, 0},      {0, 0, 0},
    {0, 0, 0},      {0, 0, 0},
};

// The culture rows without the end row.
std::span<const TQlLocaleData> Rows() { return {LocaleRows, LocaleRowCount}; }

// An empty part given by the caller means "any", not "the row's part is empty". Searches that need
// a row without a country or variant compare with == instead.
bool PartMatches(std::string_view Given, const char* RowValue) { return Given.empty() || Given == RowValue; }
// Script 0 plays the same wildcard role for scripts as an empty string does for the other parts.
bool ScriptMatches(uint8_t Given, uint8_t RowValue) { return Given == 0 || Given == RowValue; }

// The language is compared exactly, so an empty one finds nothing, as the end row is not searched.
const TQlLocaleData* FirstRowOfLanguage(std::string_view Language, uint8_t Script = 0) {
  for (const TQlLocaleData& Row : Rows())
    if (Language == Row.Language && ScriptMatches(Script, Row.Script)) return &Row;
  return nullptr;
}

// Compares a counted text with a zero-terminated one, folding only the letters a to z; other
// letters must be identical.
bool SameTextWide(WideStringView A, const char16_t* B) {
  size_t I = 0;
  for (; I < A.size(); ++I) {
    char16_t X = A[I], Y = B[I];
    // Stops at the terminator before anything is compared, so B is never read past its end when A
    // is longer.
    if (Y == 0) return false;
    if (X >= u'a' && X <= u'z') X -= 32;
    if (Y >= u'a' && Y <= u'z') Y -= 32;
    if (X != Y) return false;
  }
  // A has run out here; the texts are equal only if B ends at the same place, otherwise A is just
  // a prefix.
  return B[I] == 0;
}

// The primary id fills the low ten bits and the sub id the bits above: primary 7 and sub 1 give 1
// * 1024 + 7, which is 0407 hex.
uint32_t MakeLangId(uint32_t Primary, uint32_t Sub) { return Sub << 10 | Primary; }

// The Windows language id of a culture: the primary id of its language's first row, the sub id of
// the first row of that language with exactly this country and variant (and script unless 0).
uint32_t LanguageIdOf(std::string_view Language, std::string_view Country, std::string_view Variant,
                      uint8_t Script) {
  auto All = Rows();
  auto First = std::find_if(All.begin(), All.end(), [&](const TQlLocaleData& R) { return Language == R.Language; });
  // 0 tells the caller that the language is unknown. A known language whose country is not found
  // still gives its primary id with sub id 0.
  if (First == All.end()) return 0;
  uint32_t Sub = 0;
  // The walk ends at the first row of another language, so the rows of one language must stand
  // together in the table; a row placed apart would not be reached.
  for (auto It = First; It != All.end() && Language == It->Language; ++It)
    if (Country == It->Country && Variant == It->Variant && ScriptMatches(Script, It->Script)) {
      Sub = uint32_t(It->SubLanguage);
      break;
    }
  return MakeLangId(uint32_t(First->PrimaryLanguage), Sub);
}

// Keeps ASCII only and puts a question mark for each other UTF-16 unit, so a character stored as a
// surrogate pair becomes two of them.
std::string Narrow(const std::u16string& S) {
  std::string Out;
  for (char16_t C : S) Out += C < 0x80 ? char(C) : '?';
  return Out;
}

// The three-letter abbreviation the machine gives a locale; the locale table knows it when the
// machine does not.
std::string AbbreviationOfLocale(uint32_t Lcid) {
  std::string Answer = Narrow(PlatformGetLocaleInfo(Lcid, LOCALE_SABBREVLANGNAME));
  if (!Answer.empty()) return Answer;
  // The low ten bits are the primary id and the next six the sub id. With sub id 0 the first row
  // of the primary language answers.
  const TQlLocaleData* Row = FindLocaleByLanguageId(Lcid & 0x3FF, (Lcid >> 10) & 0x3F);
  return Row ? Row->Abbreviation : "";
}

}  // namespace

std::span<const TQlScriptData> ScriptTable() { return GScripts; }

// The range test matters because an enumeration with a fixed underlying type can hold numbers
// beyond its last enumerator.
const char* SymbianLanguageName(TQlSymbianLanguage Value) {
  return Value < SymbianLanguageCount ? GSymbianNames[Value] : "";
}

std::span<const TQlLocaleData> LocaleTable() { return {LocaleRows, LocaleRowCount + 1}; }

std::span<const TQlLocaleData> CultureRows() {
  const auto All = LocaleTable();
  // Counts up to the first row with an empty language; the size test keeps the loop inside the
  // table even if no such row came.
  size_t N = 0;
  while (N < All.size() && All[N].Language[0] != 0) ++N;
  return All.first(N);
}

std::span<const TQlFontSignatureData> FontSignatureTable() { return GFontSignatures; }

// --- culture ids ---

void SplitCultureName(std::string_view Name, char Separator, std::string& Language, std::string& Country,
                      std::string& Variant) {
  std::string* Fields[3] = {&Language, &Country, &Variant};
  // All three results are emptied first, so parts absent from the name do not keep old text. For
  // the same reason Name must not be a view into one of the result strings.
  for (std::string* F : Fields) F->clear();
  size_t Start = 0;
  for (std::string* F : Fields) {
    // After the last part Start is one past the size, and substr would throw from there. A
    // trailing separator leaves Start equal to the size, which is valid and gives an empty part.
    if (Start > Name.size()) break;
    size_t End = Name.find(Separator, Start);
    // The third part also ends at a separator, so "a_b_c_d" gives "a", "b" and "c" and the rest is
    // dropped.
    if (End == std::string_view::npos) End = Name.size();
    F->assign(Name.substr(Start, End - Start));
    Start = End + 1;
  }
}

std::string JoinCultureName(std::string_view Language, std::string_view Country, std::string_view Variant,
                            char Separator) {
  std::string Result(Language);
  // A country that begins with a blank counts as no country.
  if (!Country.empty() && Country[0] != ' ') {
    Result += Separator;
    Result += Country;
    if (!Variant.empty()) {
      Result += Separator;
      Result += Variant;
    }
  } else if (!Variant.empty()) {
    // The doubled separator holds the place of the missing country: "es" with variant "MOD" gives
    // "es__MOD", which SplitCultureName takes apart into the same three parts.
    Result += Separator;
    Result += Separator;
    Result += Variant;
  }
  return Result;
}

void ParseCultureId(std::string_view Id, std::string& Language, std::string& Country, std::string& Variant,
                    uint8_t& Script) {
  size_t Dot = Id.find('.');
  // Without a dot the length is npos and substr takes the whole id. For "sr_SP.lat" the dot is at
  // 5, so "sr_SP" is split here and "lat" becomes the script code.
  SplitCultureName(Id.substr(0, Dot), '_', Language, Country, Variant);
  std::string_view Code;
  if (Dot != std::string_view::npos) {
    Code = Id.substr(Dot + 1);
    Code = Code.substr(0, Code.find('.'));
  }
  // 0xFF lies outside the script numbers and marks a missing or unknown code; 0 could not serve,
  // because it is the number of the code "def". The culture's default script then takes its place.
  uint8_t Found = Code.empty() ? uint8_t(0xFF) : FindScriptByCode(Code, 0xFF);
  Script = Found != 0xFF ? Found : DefaultScript(Language, Country, Variant);
}

std::string MakeCultureId(std::string_view Language, std::string_view Country, std::string_view Variant,
                          uint8_t Script) {
  std::string Result = JoinCultureName(Language, Country, Variant, '_');
  // The script is written only when it differs from the one ParseCultureId would assume for the
  // same name, so an id stays short and still reads back to the same script. Script 0 is never
  // written.
  if (!Result.empty() && Script != 0 && Script != DefaultScriptOfCultureName(Result)) {
    Result += '.';
    Result += GetScriptCode(Script);
  }
  return Result;
}

uint8_t DefaultScript(std::string_view Language, std::string_view Country, std::string_view Variant) {
  if (Language.empty()) return scLatin;
  // The search loosens step by step: all parts, then without the variant, then just the language's
  // first row. Latin is the answer when no row is found or the row found has script 0.
  const TQlLocaleData* Row = FindLocaleData(Language, Country, Variant, 0);
  if (!Row) Row = FindLocaleData(Language, Country, {}, 0);
  if (!Row) Row = FirstRowOfLanguage(Language);
  return Row && Row->Script != 0 ? Row->Script : scLatin;
}

uint8_t DefaultScriptOfCultureName(std::string_view Name) {
  std::string Language, Country, Variant;
  SplitCultureName(Name, '_', Language, Country, Variant);
  return DefaultScript(Language, Country, Variant);
}

std::string GetScriptCode(uint8_t Script) { return Script < ScriptCount ? GScripts[Script].Code : ""; }

// Default is the caller's own mark for "not found", as ParseCultureId uses it with 0xFF.
uint8_t FindScriptByCode(std::string_view Code, uint8_t Default) {
  for (int I = 0; I < ScriptCount; ++I)
    if (SameTextAscii(Code, GScripts[I].Code)) return uint8_t(I);
  return Default;
}

// --- locale rows ---

const TQlLocaleData* FindLocaleData(std::string_view Language, std::string_view Country,
                                    std::string_view Variant, uint8_t Script) {
  // With neither language nor script the search is refused, since with all parts empty the
  // wildcards would accept the first row. An empty language with a script is allowed and finds the
  // first row of that script, which GetLocaleEncoding uses.
  if (Language.empty() && Script == 0) return nullptr;
  for (const TQlLocaleData& Row : Rows())
    if (PartMatches(Language, Row.Language) && PartMatches(Country, Row.Country) &&
        PartMatches(Variant, Row.Variant) && ScriptMatches(Script, Row.Script))
      return &Row;
  return nullptr;
}

// Sub id 0 accepts any sub id, so a neutral id gets the first row of its primary language.
const TQlLocaleData* FindLocaleByLanguageId(uint32_t Primary, uint32_t Sub) {
  for (const TQlLocaleData& Row : Rows())
    if (uint32_t(Row.PrimaryLanguage) == Primary && (Sub == 0 || uint32_t(Row.SubLanguage) == Sub)) return &Row;
  return nullptr;
}

bool IsUnknownCulture(std::string_view Language, std::string_view Country, std::string_view Variant,
                      uint8_t Script) {
  return FindLocaleData(Language, Country, Variant, Script) == nullptr;
}

bool IsUnknownLanguageId(uint32_t Primary, uint32_t Sub) { return FindLocaleByLanguageId(Primary, Sub) == nullptr; }

// Language must match exactly, while script 0 and an empty variant accept any row. The name is
// empty when no row fits.
WideString GetLanguageName(std::string_view Language, uint8_t Script, std::string_view Variant) {
  for (const TQlLocaleData& Row : Rows())
    if (Language == Row.Language && ScriptMatches(Script, Row.Script) && PartMatches(Variant, Row.Variant))
      return Row.LanguageName;
  return {};
}

WideString GetCountryName(std::string_view Language, std::string_view Country, uint8_t Script) {
  for (const TQlLocaleData& Row : Rows())
    if (Language == Row.Language && Country == Row.Country && ScriptMatches(Script, Row.Script)) {
      if (*Row.CountryName) return Row.CountryName;
      // Only the first matching row is asked; if it has no country name, the machine is asked
      // instead of later rows.
      break;
    }
  // The variant is empty and LanguageIdOf compares it exactly, so the sub id comes from a row
  // without a variant. An unknown language gives 0, and the machine is then not asked.
  uint32_t LangId = LanguageIdOf(Language, Country, {}, Script);
  return LangId ? PlatformGetLocaleInfo(LangId, LOCALE_SENGCOUNTRY) : WideString();
}

// The first row of a language decides its default country, so reordering the rows changes this
// answer. It is "" for an unknown language or when that first row has no country.
std::string GetDefaultCountry(std::string_view Language, uint8_t Script) {
  const TQlLocaleData* Row = FirstRowOfLanguage(Language, Script);
  return Row ? Row->Country : "";
}

void LanguageCodeOfName(WideStringView Name, std::string& Code) {
  for (const TQlLocaleData& Row : Rows())
    if (SameTextWide(Name, Row.LanguageName)) {
      Code = Row.Language;
      return;
    }
}

// Cuts at two characters whatever follows: "de_DE" gives "de", and a shorter name comes back
// whole.
std::string ExtractLanguageCode(std::string_view Name) { return std::string(Name.substr(0, 2)); }

std::string GetNlsLanguageAbbreviation(std::string_view CultureId) {
  std::string Language, Country, Variant;
  uint8_t Script;
  ParseCultureId(CultureId, Language, Country, Variant, Script);
  // The language is compared exactly instead of through FindLocaleData: an empty id parses to an
  // empty language with script Latin, and there the wildcards would return the first Latin row.
  for (const TQlLocaleData& Row : Rows())
    if (Language == Row.Language && PartMatches(Country, Row.Country) && PartMatches(Variant, Row.Variant) &&
        ScriptMatches(Script, Row.Script))
      return Row.NlsAbbreviation;
  return {};
}

TQlSymbianLanguage GetSymbianLanguage(std::string_view Language, std::string_view Country, uint8_t Script,
                                      std::string_view Variant) {
  auto All = Rows();
  auto First = std::find_if(All.begin(), All.end(), [&](const TQlLocaleData& R) { return Language == R.Language; });
  // An unknown language gives slOther, while a known language with an unknown country falls back
  // to the language's first row below. The loop relies on the rows of a language standing
  // together.
  if (First == All.end()) return slOther;
  for (auto It = First; It != All.end() && Language == It->Language; ++It)
    if (Country == It->Country && Variant == It->Variant && ScriptMatches(Script, It->Script))
      return It->SymbianLanguage;
  return First->SymbianLanguage;
}

std::string GetSymbianLanguageConstant(TQlSymbianLanguage Value) {
  std::string Name = SymbianLanguageName(Value);
  // Replaces the two-letter prefix, so "slPrcChinese" becomes "ELangPrcChinese". A value outside
  // the enumeration has an empty name, and substr(2) on that would throw, hence the length test.
  return "ELang" + (Name.size() > 2 ? Name.substr(2) : std::string());
}

// --- encodings and code pages of a culture ---

std::string GetLocaleEncoding(std::string_view Language, std::string_view Country, std::string_view Variant,
                              TQlEncodingFamilies Families, uint8_t Script) {
  // Needed because FindLocaleData accepts an empty language when a script is given and would
  // answer for some other culture.
  if (Language.empty()) return {};
  const TQlLocaleData* Row = FindLocaleData(Language, Country, Variant, Script);
  // A culture without a row borrows the encodings of the first row that uses its script.
  if (!Row && Script != 0) Row = FindLocaleData({}, {}, {}, Script);
  if (!Row) return {};
  // Families 0 means any family. The first name in family order wins, so a culture with Unicode
  // names then gets "utf-8"; empty slots are passed over, and the result is empty if the wanted
  // families have no name.
  for (int F = 0; F < EncodingFamilyCount; ++F) {
    const char* Name = (*Row->Encodings)[F];
    if (*Name && (Families == 0 || InFamilies(TQlEncodingFamily(F), Families))) return Name;
  }
  return {};
}

std::string GetCultureEncoding(std::string_view CultureId, TQlEncodingFamilies Families) {
  // The tables never change: the last answer serves the many targets that ask the same.
  struct TLast {
    std::string Id;
    TQlEncodingFamilies Families = 0;
    std::string Encoding;
    bool Known = false;
  };
  // One remembered answer per thread, so no lock is needed.
  thread_local TLast Last;
  // Known tells a filled entry from the initial one, which would otherwise match an empty id with
  // families 0.
  if (Last.Known && Last.Families == Families && Last.Id == CultureId) return Last.Encoding;
  std::string Language, Country, Variant;
  uint8_t Script;
  ParseCultureId(CultureId, Language, Country, Variant, Script);
  std::string Encoding = GetLocaleEncoding(Language, Country, Variant, Families, Script);
  Last = {std::string(CultureId), Families, Encoding, true};
  return Encoding;
}

uint32_t GetCultureCodePage(std::string_view CultureId) {
  std::string Language, Country, Variant;
  uint8_t Script;
  ParseCultureId(CultureId, Language, Country, Variant, Script);
  // As in GetNlsLanguageAbbreviation, the exact language test keeps an empty id from matching the
  // first Latin row; it gives 0 instead.
  for (const TQlLocaleData& Row : Rows())
    if (Language == Row.Language && PartMatches(Country, Row.Country) && PartMatches(Variant, Row.Variant) &&
        ScriptMatches(Script, Row.Script))
      return CodePageOfCharset(Row.Charset);
  return 0;
}

// --- charsets ---

uint8_t CharsetOfCodePage(uint32_t CodePage) {
  for (const TQlFontSignatureData& E : GFontSignatures)
    if (E.CodePage == CodePage) return E.Charset;
  return 1;
}

// Charset 0 matches the first entry and gives 1252, so a caller for whom 0 means "no charset" has
// to test for it before asking.
uint32_t CodePageOfCharset(uint8_t Charset) {
  for (const TQlFontSignatureData& E : GFontSignatures)
    if (E.Charset == Charset) return E.CodePage;
  return 0;
}

uint8_t CharsetOfScript(uint8_t Script) { return CharsetOfCodePage(DefaultCodePageOfScript(Script)); }

namespace {

const TQlFontSignatureData& LookUpLocaleFontCharset(uint32_t Lcid) {
  uint32_t CodePage = 0;
  std::u16string Answer = PlatformGetLocaleInfo(Lcid, LOCALE_IDEFAULTANSICODEPAGE);
  if (!Answer.empty()) {
    // Builds the number digit by digit: "1252" goes 1, 12, 125, 1252. A character that is no digit
    // sets it back to 0, and so does a further digit once 100000 is reached, which keeps the
    // multiplication from overflowing.
    for (char16_t C : Answer) CodePage = (C >= u'0' && C <= u'9' && CodePage < 100000) ? CodePage * 10 + (C - u'0') : 0;
  } else if (const TQlLocaleData* Row = FindLocaleByLanguageId(Lcid & 0x3FF, (Lcid >> 10) & 0x3F)) {
    // A row's charset 0 means it has none, and must not reach CodePageOfCharset, which would take
    // it for 1252.
    CodePage = Row->Charset ? CodePageOfCharset(Row->Charset) : 0;
  }
  // The unused table entries have code page 0, so searching for 0 would find one of them. Without
  // a code page the first entry, 1252 and left to right, is the answer.
  if (CodePage != 0)
    for (const TQlFontSignatureData& E : GFontSignatures)
      if (E.CodePage == CodePage) return E;
  return GFontSignatures[0];
}

}  // namespace

const TQlFontSignatureData& GetLocaleFontCharset(uint32_t Lcid) {
  // The machine's locale signature stands here as the ANSI code page it gives the locale; the
  // locale table's charset answers for a locale the machine does not know. Both are fixed for
  // the run, and views ask for every cell they paint (a language's direction).
  Lcid &= 0xFFFF;
  // The default locales follow the machine's settings, which may change.
  if ((Lcid & 0x3FF) == 0) return LookUpLocaleFontCharset(Lcid);
  static std::mutex Guard;
  static std::unordered_map<uint32_t, const TQlFontSignatureData*> Known;
  // The map is shared by all threads, and the lock is held during the look-up as well. The look-up
  // must therefore not call this function again, because the mutex is not recursive.
  const std::lock_guard<std::mutex> Lock(Guard);
  // One map access both searches and reserves the place; the null pointer is replaced before the
  // lock is released. The pointers refer to the constant table and stay valid for the whole run.
  const auto [At, Added] = Known.try_emplace(Lcid, nullptr);
  if (Added) At->second = &LookUpLocaleFontCharset(Lcid);
  return *At->second;
}

uint8_t CharsetOfLocale(uint32_t Lcid) { return GetLocaleFontCharset(Lcid).Charset; }

// The direction follows from the ANSI code page: only 1255 and 1256 are marked right to left in
// the table, so a locale with any other code page, or none, answers false.
bool IsLocaleRightToLeft(uint32_t Lcid) { return GetLocaleFontCharset(Lcid).RightToLeft != 0; }

// --- Windows locales ---

std::string LcidToCultureId(uint32_t Lcid) {
  uint32_t Primary = Lcid & 0x3FF, Sub = (Lcid >> 10) & 0x3F;
  auto All = Rows();
  auto First = std::find_if(All.begin(), All.end(),
                            [&](const TQlLocaleData& R) { return uint32_t(R.PrimaryLanguage) == Primary; });
  if (First == All.end()) return {};
  // These values from the first row stand when no row has the sub id: the result is then the
  // language without a country. 0407 hex splits into primary 7 and sub 1.
  const char* Language = First->Language;
  const char* Country = "";
  uint8_t Script = First->Script;
  for (auto It = First; It != All.end() && uint32_t(It->PrimaryLanguage) == Primary; ++It)
    if (uint32_t(It->SubLanguage) == Sub) {
      // Croatian, Serbian and Bosnian share one primary id: the matching row names the language.
      Language = It->Language;
      Country = It->Country;
      Script = It->Script;
      break;
    }
  // The variant is left empty, so the id never names one, and the script appears only if it is not
  // the culture's default.
  return MakeCultureId(Language, Country, {}, Script);
}

uint32_t LcidOfFileExtension(std::string_view FileName) {
  size_t Slash = FileName.find_last_of("/\\");
  // The folder part is cut off first, so that a dot in a folder name is not taken for the start of
  // the extension.
  std::string_view Base = Slash == std::string_view::npos ? FileName : FileName.substr(Slash + 1);
  size_t Dot = Base.rfind('.');
  if (Dot == std::string_view::npos) return 0;
  std::string_view Ext = Base.substr(Dot + 1);
  if (Ext.empty()) return 0;

  // The machine's specific locales (no language-neutral ids, no alternate sorts), and those of the
  // locale table it may not list, in ascending order.
  std::vector<uint32_t> Locales;
  for (uint32_t Lcid : PlatformEnumSystemLocales())
    if (Lcid <= 0xFFFF && ((Lcid >> 10) & 0x3F) != 0) Locales.push_back(Lcid);
  for (const TQlLocaleData& Row : Rows())
    Locales.push_back(MakeLangId(uint32_t(Row.PrimaryLanguage), uint32_t(Row.SubLanguage)));
  // Sorting makes the result independent of the order in which the machine lists its locales, and
  // std::unique removes only neighbouring duplicates.
  std::sort(Locales.begin(), Locales.end());
  Locales.erase(std::unique(Locales.begin(), Locales.end()), Locales.end());

  for (uint32_t Lcid : Locales) {
    std::string Abbreviation = AbbreviationOfLocale(Lcid);
    if (Abbreviation.empty()) continue;
    // The full abbreviation gives the specific locale, its first two letters only the primary
    // language: "x.DEU" gives 0407 hex and "x.DE" gives 0007 hex.
    if (SameTextAscii(Abbreviation, Ext)) return Lcid;
    if (Abbreviation.size() >= 2 && SameTextAscii(std::string_view(Abbreviation).substr(0, 2), Ext))
      return Lcid & 0x3FF;
  }
  return 0;
}

std::string GetLanguageAbbreviation(uint32_t Lcid) {
  std::string Result = AbbreviationOfLocale(Lcid & 0xFFFF);
  // A neutral id drops the last letter, which tells the countries apart: "ENU" becomes "EN". The
  // test for empty is needed because pop_back on an empty string is undefined.
  if (((Lcid >> 10) & 0x3F) == 0 && !Result.empty()) Result.pop_back();
  return Result;
}

bool IsCodePageInstalled(uint32_t CodePage) {
  // 0 is the Windows number for the system's default ANSI code page, which needs no look-up.
  if (CodePage == 0) return true;
  // The machine is asked once, at the first call, so later changes go unnoticed during the run.
  // The binary search requires the list to be in ascending order.
  static const std::vector<uint32_t> Installed = PlatformEnumSystemCodePages();
  return std::binary_search(Installed.begin(), Installed.end(), CodePage);
}

namespace {
// Stays empty until a layout is noted, which keeps "nothing noted yet" apart from every possible
// handle value.
std::optional<uintptr_t>& NotedKeyboardLayout() {
  static std::optional<uintptr_t> Layout;
  return Layout;
}

// The layout that was active before the program first switched one.
uintptr_t StartupKeyboardLayout() {
  std::optional<uintptr_t>& Layout = NotedKeyboardLayout();
  if (!Layout) Layout = PlatformGetKeyboardLayout();
  return *Layout;
}
}  // namespace

void NoteStartupKeyboardLayout() {
  // Forgets an earlier note first, because StartupKeyboardLayout reads the active layout only when
  // none is noted.
  NotedKeyboardLayout().reset();
  StartupKeyboardLayout();
}

void ActivateKeyboardLayoutFor(uint32_t Lcid) {
  // Called for its side effect: the active layout has to be noted before the first switch,
  // otherwise RestoreKeyboardLayout would go back to a layout chosen here.
  StartupKeyboardLayout();
  std::vector<uintptr_t> Layouts = PlatformGetKeyboardLayoutList();
  // The low word of a layout handle is its language id. The exact match gets a pass of its own, so
  // that a related layout earlier in the list cannot win over it.
  for (uintptr_t Layout : Layouts)
    if ((Layout & 0xFFFF) == (Lcid & 0xFFFF)) return PlatformActivateKeyboardLayout(Layout);
  // The low byte holds the primary language: for 0807 hex a loaded 0407 hex layout qualifies, as
  // both end in 07, provided the code pages agree. The layout's code page is looked up from that
  // low byte alone.
  for (uintptr_t Layout : Layouts)
    if ((Layout & 0xFF) == (Lcid & 0xFF) && LcidToAnsiCodePage(Layout & 0xFF) == LcidToAnsiCodePage(Lcid))
      return PlatformActivateKeyboardLayout(Layout);
  RestoreKeyboardLayout();
}

// If nothing was noted before, the active layout is noted now and activated again, so the call
// changes nothing.
void RestoreKeyboardLayout() { PlatformActivateKeyboardLayout(StartupKeyboardLayout()); }

}  // namespace ql
