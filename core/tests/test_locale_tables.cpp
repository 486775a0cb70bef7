/*
 * Checks the built-in locale table and the lookups made from it: culture ids, names, encodings,
 * code pages, charsets, language ids, keyboard layouts and comparison by locale. The first tests
 * pin the order of the rows and hold them against ICU and the platform layer. Later ones depend on
 * that order, because a lookup that leaves parts open is expected to answer with the first fitting
 * row. The keyboard tests change environment variables of the whole process and cached layout
 * state, so they reset the cache around their calls and put the variables back.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/locale_tables.h"

#include "platform/keyboard_layouts.h"
#include "platform/locale_services.h"
#include "platform/system_settings.h"

using namespace ql;

namespace {

// Unsets DISPLAY for the life of the object.
struct TNoDisplay {
  // A copy, because the pointer from getenv need not stay valid once the variable is unset.
  std::string Saved;
  // Kept apart from Saved so that a DISPLAY set to an empty text comes back empty rather than
  // unset.
  bool Had;
  TNoDisplay() : Had(std::getenv("DISPLAY") != nullptr) {
    if (Had) Saved = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
  }
  ~TNoDisplay() {
    if (Had) setenv("DISPLAY", Saved.c_str(), 1);
  }
};

// Builds a Windows language id: the primary language in the low ten bits, the sublanguage above
// them. Primary 0x07 with sublanguage 1 gives 0x400 | 0x07 = 0x0407. Not for the end row, whose
// parts are -1.
uint32_t IdOf(const TQlLocaleData& Row) { return uint32_t(Row.SubLanguage) << 10 | uint32_t(Row.PrimaryLanguage); }

// The underscore before the country is always written, the one before the variant only if there is
// a variant. The Tsonga row, whose country is two blanks, therefore becomes "ts_  ", the key used
// in CountryAliases below.
std::string RowName(const TQlLocaleData& Row) {
  return std::string(Row.Language) + "_" + Row.Country + (*Row.Variant ? "_" : "") + Row.Variant;
}

struct TParsed {
  std::string Language, Country, Variant;
  uint8_t Script;
};

// Gathers the four output arguments in one value. TParsed gives Script no initial value, so this
// relies on ParseCultureId setting it even for an empty id.
TParsed Parse(std::string_view Id) {
  TParsed P;
  ParseCultureId(Id, P.Language, P.Country, P.Variant, P.Script);
  return P;
}

}  // namespace

// --- the tables themselves ---

TEST(LocaleTable, ShapeAndOrderRules) {
  auto Table = LocaleTable();
  ASSERT_EQ(Table.size(), 166u);
  // The last entry closes the table and is no locale: its language is empty and its ids are -1.
  // The loop below expects a language in each row before LocaleRowCount.
  const TQlLocaleData& End = Table[165];
  EXPECT_STREQ(End.Language, "");
  EXPECT_EQ(End.Script, scLatin);
  EXPECT_EQ(End.PrimaryLanguage, -1);
  EXPECT_EQ(End.SubLanguage, -1);
  EXPECT_EQ(End.Charset, 1);
  EXPECT_EQ(End.SymbianLanguage, slOther);
  for (const char* Name : *End.Encodings) EXPECT_STREQ(Name, "");

  // Rows of one language, and of one primary id, stand together; every row has its own id.
  std::set<std::string> LanguagesSeen;
  std::set<int32_t> PrimariesSeen;
  std::set<uint32_t> Ids;
  for (int I = 0; I < LocaleRowCount; ++I) {
    const TQlLocaleData& Row = Table[I];
    SCOPED_TRACE(I);
    EXPECT_NE(*Row.Language, 0);
    // A language is inserted only where it differs from the row before, so a failed insert means
    // that its rows stand in two separate groups.
    if (I == 0 || std::string(Table[I - 1].Language) != Row.Language) {
      EXPECT_TRUE(LanguagesSeen.insert(Row.Language).second) << Row.Language;
    }
    if (I == 0 || Table[I - 1].PrimaryLanguage != Row.PrimaryLanguage) {
      EXPECT_TRUE(PrimariesSeen.insert(Row.PrimaryLanguage).second) << Row.PrimaryLanguage;
    }
    // Two rows with one id would make the way back from an id to its row ambiguous.
    EXPECT_TRUE(Ids.insert(IdOf(Row)).second);
    EXPECT_STREQ((*Row.Encodings)[efUtf8], "utf-8");
    EXPECT_STREQ((*Row.Encodings)[efUnicodeEscape], "unicode-escape");
    // The Windows encoding of a row belongs to its charset.
    if (Row.Charset != 0) {
      // Charset 0 is left out because rows without an ANSI encoding carry it too: hi_IN has
      // charset 0 and no such encoding, while charset 0 itself maps to 1252.
      EXPECT_EQ(CodePageOfName((*Row.Encodings)[efAnsi]), CodePageOfCharset(Row.Charset));
    }
  }
  // Fixed row numbers: a row inserted or moved above these shifts them, and can also change which
  // row answers for a language given without a country.
  EXPECT_EQ(std::string(Table[106].Language) + Table[106].Country, "srSP");
  EXPECT_EQ(Table[106].Script, scCyrillic);  // Cyrillic before Latin
  EXPECT_STREQ(Table[131].Country, "  ");    // Tsonga
  EXPECT_EQ(std::u16string(Table[147].LanguageName), u"Assame");

  // With 24 entries numbered from 0, 24 is the first number without a script; GetScriptCode(24) is
  // expected to be empty further down.
  EXPECT_EQ(ScriptTable().size(), 24u);
  EXPECT_STREQ(ScriptTable()[14].Code, "dhi");
  EXPECT_EQ(FontSignatureTable().size(), 32u);
}

// The locale ids of the table, looked up in ICU's own LCID data, name the same culture; the
// exceptions are the older codes the table keeps.
TEST(LocaleTable, LocaleIdsAgreeWithIcu) {
  // Keyed by the whole row name, since variants of one culture can be languages of their own for
  // ICU: no_NO is "nb" but no_NO_NYNORSK is "nn".
  const std::map<std::string, std::string> LanguageAliases = {
      {"div_MV", "dv"}, {"no_NO", "nb"}, {"no_NO_NYNORSK", "nn"}, {"na_ZA", "nso"},
      {"se_NO_LULE", "smj"}, {"se_SE_LULE", "smj"}, {"se_NO_SOUTHERN", "sma"}, {"se_SE_SOUTHERN", "sma"},
      {"se_FI_SKOLT", "sms"}, {"se_FI_INARI", "smn"}};
  // Keyed by language and country alone, so one entry covers the variants as well. The empty value
  // for el_CY means that ICU is expected to name no country.
  const std::map<std::string, std::string> CountryAliases = {
      {"en_CB", "029"}, {"sr_SP", "CS"}, {"tt_TA", "RU"}, {"ts_  ", "ZA"}, {"el_CY", ""}};
  // Cuts off the end row, whose ids of -1 make no locale id that ICU could look up.
  for (const TQlLocaleData& Row : LocaleTable().first(LocaleRowCount)) {
    std::string Name = RowName(Row);
    SCOPED_TRACE(Name);
    // The buffers start zeroed and ICU is told one byte less than they hold, so a terminator
    // remains even if a result fills the room it was given.
    char Icu[ULOC_FULLNAME_CAPACITY] = {}, Lang[ULOC_LANG_CAPACITY] = {}, Country[ULOC_COUNTRY_CAPACITY] = {};
    UErrorCode Err = U_ZERO_ERROR;
    uloc_getLocaleForLCID(IdOf(Row), Icu, sizeof(Icu) - 1, &Err);
    ASSERT_TRUE(U_SUCCESS(Err)) << u_errorName(Err);
    uloc_getLanguage(Icu, Lang, sizeof(Lang) - 1, &Err);
    uloc_getCountry(Icu, Country, sizeof(Country) - 1, &Err);
    auto L = LanguageAliases.find(Name);
    EXPECT_EQ(Lang, L != LanguageAliases.end() ? L->second : std::string(Row.Language));
    auto C = CountryAliases.find(std::string(Row.Language) + "_" + Row.Country);
    EXPECT_EQ(Country, C != CountryAliases.end() ? C->second : std::string(Row.Country));

    // The charset the table gives follows the ANSI code page the machine gives the locale.
    std::u16string Acp = PlatformGetLocaleInfo(IdOf(Row), LOCALE_IDEFAULTANSICODEPAGE);
    // The answer is decimal digits in UTF-16, so it can be narrowed unit by unit; stoul throws if
    // it is empty.
    uint32_t Cp = std::stoul(std::string(Acp.begin(), Acp.end()));
    // Code page 0 means that the locale has no ANSI code page, and such rows are expected to carry
    // charset 0.
    EXPECT_EQ(Cp == 0 ? 0 : CharsetOfCodePage(Cp), Row.Charset);
    EXPECT_EQ(CharsetOfLocale(IdOf(Row)), Row.Charset);

    // The id leads back to the row.
    EXPECT_EQ(FindLocaleByLanguageId(Row.PrimaryLanguage, Row.SubLanguage), &Row);
    // The id is parsed rather than compared as text, because it names the script only when that is
    // not the culture's default: "sr_SP" gives Cyrillic and "sr_SP.lat" Latin.
    TParsed P = Parse(LcidToCultureId(IdOf(Row)));
    EXPECT_EQ(P.Language, Row.Language);
    EXPECT_EQ(P.Script, Row.Script);
    // A country of blanks does not survive the way through the id: Tsonga becomes just "ts", which
    // parses to an empty country.
    if (*Row.Country != ' ') {
      EXPECT_EQ(P.Country, Row.Country);
    }
  }
}

// --- culture ids ---

TEST(CultureIds, SplitJoinParseMake) {
  std::string L, C, V;
  // Three parts are taken and what follows the third separator is dropped, here "d".
  SplitCultureName("a_b_c_d", '_', L, C, V);
  EXPECT_EQ(L + "|" + C + "|" + V, "a|b|c");
  // L, C and V still hold "a", "b" and "c", so the split must empty the parts it does not find.
  SplitCultureName("de", '_', L, C, V);
  EXPECT_EQ(L + "|" + C + "|" + V, "de||");
  SplitCultureName("", '-', L, C, V);
  EXPECT_EQ(L + "|" + C + "|" + V, "||");

  // A country of blanks counts as none. If a variant follows, the empty place keeps its separator,
  // as in "ts--X", so that the variant is still the third part.
  struct {
    const char *Language, *Country, *Variant, *Joined;
  } Joins[] = {{"de", "DE", "", "de-DE"}, {"es", "", "MOD", "es--MOD"}, {"ts", "  ", "", "ts"},
               {"ts", " ", "X", "ts--X"}, {"no", "NO", "NYNORSK", "no-NO-NYNORSK"}, {"", "", "", ""}};
  for (auto& J : Joins) EXPECT_EQ(JoinCultureName(J.Language, J.Country, J.Variant, '-'), J.Joined);

  // The script code stands after the first dot, is matched without regard to case and ends at the
  // next dot. Without a code, or with an unknown one, the culture's default applies, which depends
  // on the country too: "zh" is simplified but "zh_TW" traditional.
  struct {
    const char* Id;
    const char *Language, *Country, *Variant;
    uint8_t Script;
  } Parses[] = {{"zh_TW", "zh", "TW", "", scChineseTraditional},
                {"zh", "zh", "", "", scChineseSimplified},
                {"sr_SP.lat", "sr", "SP", "", scLatin},
                {"sr_SP", "sr", "SP", "", scCyrillic},
                {"sr_SP.LAT.x", "sr", "SP", "", scLatin},
                {"de_DE.xyz", "de", "DE", "", scLatin},  // unknown script code: the default
                {"es__MOD", "es", "", "MOD", scLatin},
                {"xx_YY", "xx", "YY", "", scLatin},
                {"", "", "", "", scLatin},
                {".cyr", "", "", "", scCyrillic}};
  for (auto& E : Parses) {
    SCOPED_TRACE(E.Id);
    TParsed P = Parse(E.Id);
    EXPECT_EQ(P.Language, E.Language);
    EXPECT_EQ(P.Country, E.Country);
    EXPECT_EQ(P.Variant, E.Variant);
    EXPECT_EQ(P.Script, E.Script);
  }

  // The script is written only if it differs from the default, which is what parsing fills in
  // again: Latin adds ".lat" to sr_SP, Cyrillic adds nothing. Without a language the id stays
  // empty, whatever the script.
  EXPECT_EQ(MakeCultureId("zh", "TW", "", scChineseTraditional), "zh_TW");
  EXPECT_EQ(MakeCultureId("zh", "TW", "", scChineseSimplified), "zh_TW.sim");
  EXPECT_EQ(MakeCultureId("sr", "SP", "", scCyrillic), "sr_SP");
  EXPECT_EQ(MakeCultureId("sr", "SP", "", scLatin), "sr_SP.lat");
  EXPECT_EQ(MakeCultureId("de", "DE", "", 0), "de_DE");
  EXPECT_EQ(MakeCultureId("", "", "", scCyrillic), "");
  EXPECT_EQ(DefaultScriptOfCultureName("az_AZ"), scLatin);
  EXPECT_EQ(DefaultScript("ja", "", ""), scJapanese);
  EXPECT_EQ(DefaultScript("sr", "BA", "XX"), scCyrillic);  // falls back to (language, country)
  EXPECT_EQ(GetScriptCode(scGujarati), "guj");
  EXPECT_EQ(GetScriptCode(24), "");
  // The second argument comes back if no code matches. 99 is no script number, so it cannot be
  // mistaken for a hit; a partial code such as "cy" does not match.
  EXPECT_EQ(FindScriptByCode("CYR", 99), scCyrillic);
  EXPECT_EQ(FindScriptByCode("cy", 99), 99);
}

// --- locale rows ---

TEST(LocaleRows, Lookups) {
  // Empty texts and script 0 leave a part open, but a language or a script must be given: "BR"
  // alone finds nothing, "BR" with Latin finds the PTB row.
  EXPECT_EQ(FindLocaleData("", "", "", 0), nullptr);
  ASSERT_NE(FindLocaleData("", "", "", scKorean), nullptr);
  EXPECT_STREQ(FindLocaleData("", "", "", scKorean)->Language, "ko");
  EXPECT_EQ(FindLocaleData("", "", "", 30), nullptr);  // never the end row
  EXPECT_EQ(FindLocaleData("", "BR", "", 0), nullptr);  // no language and no script: nothing
  // The first row that fits all given parts answers. "sr" with Latin passes over the Cyrillic row,
  // which stands earlier, and gives SRL.
  struct {
    const char *Language, *Country, *Variant;
    uint8_t Script;
    const char* Abbreviation;
  } Finds[] = {{"en", "", "", 0, "ENU"},       {"", "BR", "", scLatin, "PTB"},  {"se", "", "LULE", 0, "SMJ"},
               {"sr", "SP", "", 0, "SRB"},     {"sr", "", "", scLatin, "SRL"},  {"es", "ES", "", 0, "ESP"},
               {"es", "ES", "MOD", 0, "ESN"},  {"", "", "", scThai, "THA"}};
  for (auto& F : Finds) {
    const TQlLocaleData* Row = FindLocaleData(F.Language, F.Country, F.Variant, F.Script);
    ASSERT_NE(Row, nullptr) << F.Abbreviation;
    EXPECT_STREQ(Row->Abbreviation, F.Abbreviation);
  }
  EXPECT_TRUE(IsUnknownCulture("xx", "", "", 0));
  EXPECT_FALSE(IsUnknownCulture("de", "AT", "", scLatin));
  // Language and country exist, but no row has them with this script, so the culture counts as
  // unknown.
  EXPECT_TRUE(IsUnknownCulture("de", "AT", "", scCyrillic));
  // Several languages share primary id 0x1A, so the sublanguage decides: 0 takes the first row,
  // Croatian, and 5 finds Bosnian.
  EXPECT_STREQ(FindLocaleByLanguageId(0x1A, 0)->Language, "hr");
  EXPECT_STREQ(FindLocaleByLanguageId(0x1A, 5)->Language, "bs");
  EXPECT_TRUE(IsUnknownLanguageId(0x3FF, 0));
  EXPECT_TRUE(IsUnknownLanguageId(0x07, 9));

  EXPECT_EQ(GetLanguageName("es", 0, "MOD"), u"Spanish");
  EXPECT_EQ(GetLanguageName("sr", scLatin, ""), u"Serbian");
  // Mind the order of arguments: this call takes the script second and the variant last,
  // GetCountryName the country second and the script last.
  EXPECT_EQ(GetLanguageName("de", scCyrillic, ""), u"");
  EXPECT_EQ(GetCountryName("de", "AT", 0), u"Austria");
  EXPECT_EQ(GetCountryName("sr", "BA", scLatin), u"Bosnia and Herzegovina");
  // Rows without a country name: the machine's English name of the country.
  EXPECT_EQ(GetCountryName("ts", "  ", 0), u"South Africa");
  EXPECT_EQ(GetCountryName("xx", "YY", 0), u"");
  // The country is that of the first row with the language and script, so asking for the
  // traditional script moves the answer from CN to TW.
  EXPECT_EQ(GetDefaultCountry("zh", 0), "CN");
  EXPECT_EQ(GetDefaultCountry("zh", scChineseTraditional), "TW");
  EXPECT_EQ(GetDefaultCountry("xx", 0), "");

  std::string Code = "keep";
  LanguageCodeOfName(u"GERMAN", Code);
  EXPECT_EQ(Code, "de");
  // An unknown name leaves the output as it was, here "de" from the call before.
  LanguageCodeOfName(u"Klingon", Code);
  EXPECT_EQ(Code, "de");
  // At most two characters are taken, so the three-letter "kok" comes back as "ko".
  EXPECT_EQ(ExtractLanguageCode("kok_IN"), "ko");
  EXPECT_EQ(ExtractLanguageCode("d"), "d");

  EXPECT_EQ(GetNlsLanguageAbbreviation("es_MX"), "esm");
  EXPECT_EQ(GetNlsLanguageAbbreviation("de_AT"), "d");
  EXPECT_EQ(GetNlsLanguageAbbreviation("zh_TW"), "zht");
  EXPECT_EQ(GetNlsLanguageAbbreviation("hy_AM"), "");
}

TEST(LocaleRows, SymbianLanguages) {
  // If no row matches exactly, the language's first row answers: fr_CA with Cyrillic falls back to
  // plain French. An unknown language gives slOther.
  struct {
    const char *Language, *Country, *Variant;
    uint8_t Script;
    TQlSymbianLanguage Expected;
  } Cases[] = {{"xx", "", "", 0, slOther},
               {"en", "GB", "", 0, slEnglish},
               {"en", "XX", "", 0, slAmerican},  // the language's first row
               {"en", "", "", 0, slAmerican},
               {"fr", "CA", "", scLatin, slCanadianFrench},
               {"fr", "CA", "", scCyrillic, slFrench},
               {"no", "NO", "NYNORSK", 0, slNorwegianNynorsk},
               {"no", "NO", "", 0, slNorwegian},
               {"zh", "HK", "", 0, slHongKongChinese}};
  for (auto& C : Cases)
    EXPECT_EQ(GetSymbianLanguage(C.Language, C.Country, C.Script, C.Variant), C.Expected)
        << C.Language << "_" << C.Country;
  EXPECT_EQ(GetSymbianLanguageConstant(slPrcChinese), "ELangPrcChinese");
  EXPECT_EQ(GetSymbianLanguageConstant(slAmerican), "ELangAmerican");
  EXPECT_EQ(GetSymbianLanguageConstant(slOther), "ELangOther");
}

// --- encodings, code pages and charsets of a culture ---

TEST(CultureEncodings, ByFamily) {
  // An empty family set asks for utf-8. A known culture without an encoding in the family gives an
  // empty text, not a substitute, as hi_IN shows. An unknown culture takes the first row of its
  // script, which is Latin unless the id says otherwise.
  struct {
    const char* Id;
    TQlEncodingFamilies Families;
    const char* Expected;
  } Cases[] = {{"ru_RU", EncodingFamilies({efOther}), "koi8-r"},
               {"ru_RU", 0, "utf-8"},
               {"uk_UA", EncodingFamilies({efOther}), "koi8-u"},
               {"ja_JP", EncodingFamilies({efAnsi}), "shift_jis"},
               {"ja_JP", EncodingFamilies({efOem, efEbcdic}), "x-EBCDIC-JapaneseAndKana"},
               {"is_IS", EncodingFamilies({efMac}), "x-mac-icelandic"},
               {"hi_IN", EncodingFamilies({efAnsi}), ""},
               {"vi_VN", EncodingFamilies({efIso}), ""},
               {"xx_YY", EncodingFamilies({efAnsi}), "windows-1252"},      // the first Latin row
               {"xx_YY.cyr", EncodingFamilies({efAnsi}), "windows-1251"},  // the first Cyrillic row
               {"", 0, ""}};
  for (auto& C : Cases) EXPECT_EQ(GetCultureEncoding(C.Id, C.Families), C.Expected) << C.Id;
  // Here no script is given and none is derived from an id, so the fallback by script has nothing
  // to go on.
  EXPECT_EQ(GetLocaleEncoding("xx", "", "", 0, 0), "");
}

TEST(CultureEncodings, CodePagesAndCharsets) {
  // Unlike the encodings above, code pages have no fallback by script: "xx" gives 0, and so does a
  // known culture with a script it has no row for.
  struct {
    const char* Id;
    uint32_t CodePage;
  } Pages[] = {{"de_DE", 1252}, {"ru_RU", 1251}, {"sr_SP.lat", 1250}, {"sr_SP", 1251}, {"zh_TW", 950},
               {"zh", 936},     {"hi_IN", 1252}, {"ja", 932},          {"xx", 0},        {"de_DE.cyr", 0}};
  for (auto& P : Pages) EXPECT_EQ(GetCultureCodePage(P.Id), P.CodePage) << P.Id;

  // Charset 1 has no code page of its own and gives 0. In the other direction a code page without
  // a charset, such as 437, gives 1, but code page 0 gives charset 0.
  EXPECT_EQ(CodePageOfCharset(1), 0u);
  EXPECT_EQ(CodePageOfCharset(0), 1252u);
  EXPECT_EQ(CodePageOfCharset(130), 1361u);
  EXPECT_EQ(CharsetOfCodePage(1258), 163);
  EXPECT_EQ(CharsetOfCodePage(0), 0);
  EXPECT_EQ(CharsetOfCodePage(437), 1);
  EXPECT_EQ(CharsetOfScript(scCyrillic), 204);
  EXPECT_EQ(CharsetOfScript(scArmenian), 0);  // 1252

  // 0x10407 carries a sort order above bit 15 on top of 0x0407, and 0x0FFF is an unknown locale;
  // both must answer charset 0 and left to right.
  struct {
    uint32_t Lcid;
    uint8_t Charset;
    bool RightToLeft;
  } Locales[] = {{0x0411, 128, false}, {0x0401, 178, true}, {0x040D, 177, true}, {0x0409, 0, false},
                 {0x0439, 0, false},   {0x0FFF, 0, false},  {0x10407, 0, false}, {0x0C1A, 204, false}};
  for (auto& L : Locales) {
    EXPECT_EQ(CharsetOfLocale(L.Lcid), L.Charset) << std::hex << L.Lcid;
    EXPECT_EQ(IsLocaleRightToLeft(L.Lcid), L.RightToLeft) << std::hex << L.Lcid;
  }
}

// --- Windows locales ---

TEST(WindowsLocales, LcidToCultureId) {
  // Sublanguage 0 (0x0009) and the unlisted 31 (0x7C09) both give the language alone, while an
  // unknown primary id gives an empty text. Both Spanish sort variants end in the same id, because
  // the variant is not carried over.
  struct {
    uint32_t Lcid;
    const char* Id;
  } Cases[] = {{0x0804, "zh_CN"},     {0x0409, "en_US"},     {0x0C0A, "es_ES"}, {0x040A, "es_ES"},
               {0x0404, "zh_TW"},     {0x0C1A, "sr_SP"},     {0x081A, "sr_SP.lat"}, {0x141A, "bs_BA"},
               {0x082C, "az_AZ.cyr"}, {0x0431, "ts"},        {0x0009, "en"},    {0x0004, "zh"},
               {0x7C09, "en"},        {0x03FF, ""},          {0x0000, ""}};
  for (auto& C : Cases) EXPECT_EQ(LcidToCultureId(C.Lcid), C.Id) << std::hex << C.Lcid;
}

TEST(WindowsLocales, AbbreviationsAndFileExtensions) {
  EXPECT_EQ(GetLanguageAbbreviation(0x0409), "ENU");
  // Without a sublanguage there is no row to take the abbreviation from, so the language code is
  // returned in capitals.
  EXPECT_EQ(GetLanguageAbbreviation(0x0009), "EN");
  EXPECT_EQ(GetLanguageAbbreviation(0x0007), "DE");
  EXPECT_EQ(GetLanguageAbbreviation(0x0C1A), "SRB");
  EXPECT_EQ(GetLanguageAbbreviation(0x03FF), "");

  // A three-letter extension is a row's abbreviation and gives a full id, ".DEU" 0x0407; a
  // two-letter one is a language code and gives sublanguage 0, ".de" 0x0007. Case is ignored, and
  // a dot in a folder name does not start an extension.
  struct {
    const char* FileName;
    uint32_t Lcid;
  } Cases[] = {{"Project.DEU", 0x0407}, {"dir.x/app.deu", 0x0407}, {"app.DES", 0x0807}, {"app.ENU", 0x0409},
               {"app.de", 0x0007},      {"app.EN", 0x0009},        {"app.xyz", 0},      {"app", 0},
               {"app.", 0},             {"dir.DEU/app", 0},        {"", 0},             {"a.D", 0}};
  for (auto& C : Cases) EXPECT_EQ(LcidOfFileExtension(C.FileName), C.Lcid) << C.FileName;
}

TEST(WindowsLocales, InstalledCodePagesAndKeyboards) {
  EXPECT_TRUE(IsCodePageInstalled(0));
  EXPECT_TRUE(IsCodePageInstalled(1252));
  EXPECT_TRUE(IsCodePageInstalled(932));
  EXPECT_FALSE(IsCodePageInstalled(12345));
  EXPECT_TRUE(IsCodePageInstalled(20269));  // through iconv
  EXPECT_TRUE(IsCodePageInstalled(20000));  // from our own tables
  // Without an X display and an input-method daemon there are no layouts: both calls do nothing.
  const TNoDisplay NoDisplay;
  // Clears layout state that earlier tests may have left; the reset at the end does the same for
  // later ones.
  ResetKeyboardLayouts();
  NoteStartupKeyboardLayout();
  ActivateKeyboardLayoutFor(0x0407);
  RestoreKeyboardLayout();
  EXPECT_EQ(PlatformGetKeyboardLayout(), 0u);
  ResetKeyboardLayouts();
}

TEST(KeyboardLayouts, LanguageOfXkbLayoutNames) {
  // Layout names mostly follow countries, not languages: "gr" is Greek and "il" Hebrew. A variant
  // in brackets does not change the language, and a layout without one, such as "brai", gives 0.
  const struct {
    const char* Layout;
    uint16_t LangId;
  } Rows[] = {{"us", 0x0409}, {"ru", 0x0419}, {"de", 0x0407}, {"jp", 0x0411}, {"gr", 0x0408}, {"il", 0x040D},
              {"ara", 0x0C01}, {"ru(phonetic)", 0x0419}, {"gb", 0x0809}, {"kr", 0x0412}, {"brai", 0}, {"", 0},
              {"1x", 0}};
  for (const auto& Row : Rows) EXPECT_EQ(LangIdOfXkbLayout(Row.Layout), Row.LangId) << Row.Layout;
}

// The IBus daemon is asked for its engines once; the active engine, which the user may change with
// IBus's own keys, at each switch, and the engine already active is not set again. (A stand-in
// "ibus" notes each call.)
TEST(KeyboardLayouts, IbusEnginesAreAskedOnceAndTheActiveOneAtEachSwitch) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time from sharing a folder and its call log.
  const fs::path Dir = fs::temp_directory_path() / ("ql_ibus_" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  const fs::path Calls = Dir / "calls";
  const fs::path State = Dir / "engine";  // the stand-in daemon's active engine
  {
    // The enclosing block closes the stream, so the script is completely written, and no longer
    // open for writing, before it is run.
    std::ofstream Script(Dir / "ibus");
    // The script logs its arguments first. "engine" alone prints the stored engine, or xkb:us::eng
    // if none is stored; "engine hangul" fails without storing; another name is stored.
    Script << "#!/bin/sh\necho \"$*\" >> '" << Calls.string() << "'\n"
           << "case \"$1\" in\n"
              "  list-engine) printf 'language: English\\n  xkb:us::eng - English (US)\\nlanguage: Japanese\\n"
              "  anthy - Anthy\\nlanguage: Korean\\n  hangul - Hangul\\n' ;;\n"
              "  engine) if [ $# -eq 1 ]; then cat '" << State.string() << "' 2>/dev/null || echo xkb:us::eng;\n"
              "          elif [ \"$2\" = hangul ]; then exit 1; else echo \"$2\" > '" << State.string() << "'; fi ;;\n"
              "esac\n";
  }
  // A file made by a stream has no execute permission, and without it the shell search would pass
  // over the script.
  fs::permissions(Dir / "ibus", fs::perms::owner_all);
  const std::string Path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Put in front so that this "ibus" is found before an installed one; the old path stays because
  // the script itself needs cat.
  setenv("PATH", (Dir.string() + ":" + Path).c_str(), 1);
  // The client runs only where a daemon could be reached; the stand-in stands for one, whatever
  // this machine's home folder holds.
  const char* Address = std::getenv("IBUS_ADDRESS");
  // An optional keeps a variable that was unset apart from one that was empty, so that each can be
  // put back as it was.
  const std::optional<std::string> OldAddress = Address ? std::optional<std::string>(Address) : std::nullopt;
  setenv("IBUS_ADDRESS", ("unix:path=" + (Dir / "bus").string()).c_str(), 1);
  const TNoDisplay NoDisplay;
  ResetKeyboardLayouts();
  NoteStartupKeyboardLayout();
  ActivateKeyboardLayoutFor(0x0411);
  ActivateKeyboardLayoutFor(0x0411);
  const uintptr_t Japanese = PlatformGetKeyboardLayout();
  // The temporary stream replaces the file's content and closes at the end of the statement, so
  // the next call already reads the new engine.
  std::ofstream(State) << "xkb:us::eng\n";  // the user's own switch, outside the program
  ActivateKeyboardLayoutFor(0x0411);
  ActivateKeyboardLayoutFor(0x0412);
  // A switch reported failed leaves the engine unknown: the next switch asks which one is active.
  ActivateKeyboardLayoutFor(0x0412);
  ResetKeyboardLayouts();
  setenv("PATH", Path.c_str(), 1);
  if (OldAddress)
    setenv("IBUS_ADDRESS", OldAddress->c_str(), 1);
  else
    unsetenv("IBUS_ADDRESS");
  // The low 16 bits of a layout handle hold the language id; the rest is not compared.
  EXPECT_EQ(Japanese & 0xFFFF, 0x0411u);
  std::ifstream In(Calls);
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  const std::string Logged((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Logged,
            "list-engine\nengine\n"              // the first look
            "engine\nengine anthy\n"             // a switch asks which engine is active
            "engine\n"                           // the same language again: no switch
            "engine\n"                           // the layout asked for
            "engine\nengine anthy\n"             // switched back after the user's own switch
            "engine\nengine hangul\n"            // a switch IBus refuses
            "engine\nengine hangul\n");         // and again
  // Reached even after a failed check, since EXPECT macros do not leave the test.
  fs::remove_all(Dir);
}

TEST(KeyboardLayouts, IbusEngineListKeepsInputMethodsWithTheirLanguage) {
  // Left out are the xkb entries, which are plain layouts, engines of a language without a known
  // id, and the line without a name. The hyphen in "mozc-jp" stays because a name ends at the
  // blank.
  const auto Engines = ParseIbusEngineList(
      "language: English\n  xkb:us::eng - English (US)\nlanguage: Japanese\n  xkb:jp::jpn - Japanese\n"
      "  anthy - Anthy\n  mozc-jp - Mozc\nlanguage: Klingonese\n  tlh - Klingon\nlanguage: Korean\n"
      "  hangul - Hangul\n   - broken\n");
  ASSERT_EQ(Engines.size(), 3u);
  EXPECT_EQ(Engines[0], std::make_pair(std::string("anthy"), uint16_t(0x0411)));
  EXPECT_EQ(Engines[1].first, "mozc-jp");
  EXPECT_EQ(Engines[2], std::make_pair(std::string("hangul"), uint16_t(0x0412)));
}

// --- comparison by locale ---

TEST(PlatformCompareString, ByLocaleAndFlags) {
  struct {
    const char* Name;
    uint32_t Lcid, Flags;
    // In the case of lone surrogates the literal is split in two, since an "a" directly after
    // \xDC00 would be read as one more hexadecimal digit.
    std::u16string A, B;
    // 0 reports a failed call, as for the unknown locale, and not equality, which is CSTR_EQUAL.
    int Expected;
  } Cases[] = {
      {"less", 0x0409, 0, u"apple", u"banana", CSTR_LESS_THAN},
      {"linguistic, not ordinal", 0x0409, 0, u"a", u"B", CSTR_LESS_THAN},
      {"greater", 0x0409, 0, u"b", u"A", CSTR_GREATER_THAN},
      {"case counts", 0x0409, 0, u"abc", u"ABC", CSTR_LESS_THAN},
      {"case ignored", 0x0409, NORM_IGNORECASE, u"abc", u"ABC", CSTR_EQUAL},
      {"accent counts with case ignored", 0x0409, NORM_IGNORECASE, u"e", u"\xE9", CSTR_LESS_THAN},
      {"accent ignored", 0x0409, NORM_IGNORENONSPACE, u"resume", u"r\xE9sum\xE9", CSTR_EQUAL},
      {"accent ignored, case kept", 0x0409, NORM_IGNORENONSPACE, u"Resume", u"r\xE9sum\xE9", CSTR_GREATER_THAN},
      {"symbols ignored", 0x0409, NORM_IGNORESYMBOLS, u"co-op", u"coop", CSTR_EQUAL},
      {"composed equals decomposed", 0x0409, 0, u"\xE9", u"e\x0301", CSTR_EQUAL},
      {"empty strings", 0x0409, 0, u"", u"", CSTR_EQUAL},
      {"empty first", 0x0409, 0, u"", u"a", CSTR_LESS_THAN},
      {"swedish o-umlaut after z", 0x041D, 0, u"z", u"\xF6", CSTR_LESS_THAN},
      {"german o-umlaut before z", 0x0407, 0, u"z", u"\xF6", CSTR_GREATER_THAN},
      {"user default", LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"X", u"x", CSTR_EQUAL},
      {"invariant", LOCALE_INVARIANT, 0, u"a", u"b", CSTR_LESS_THAN},
      {"lone surrogates", 0x0409, 0, u"\xD800", u"\xDC00" "a", CSTR_LESS_THAN},
      {"unknown locale", 0x0FFF, 0, u"a", u"b", 0},
  };
  for (auto& C : Cases) EXPECT_EQ(PlatformCompareString(C.Lcid, C.Flags, C.A, C.B), C.Expected) << C.Name;
}
