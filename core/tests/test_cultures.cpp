/*
 * Checks how a language or culture is read from an id such as zh_TW.sim and what follows from it:
 * script, font charset, Windows language numbers, code page, match level and display name.
 * Language, country, variant and script are the state that the other answers are worked out from,
 * so the tests set these by id or setter and then read the results. The last test covers the list
 * of system languages, first the shared one and then a local one with a single entry.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/cultures.h"
#include "core/fonts.h"
#include "core/locale_tables.h"
#include "core/project_language.h"

using namespace ql;

namespace {

}  // namespace

TEST(Culture, IdsParseAndJoin) {
  // The id is language, country and variant joined by underscores, with the script after a dot.
  // WrittenId leaves the script out when it is the default for that language and country, so
  // de_DE.LAT comes back as de_DE while sr_SP.lat keeps its suffix, because sr_SP alone means
  // Cyrillic. An unknown suffix such as xyz falls back to the default script.
  struct TCase {
    const char* Id;
    const char* Language;
    const char* Country;
    const char* Variant;
    uint8_t Script;
    const char* WrittenId;
  } Cases[] = {
      {"zh_TW", "zh", "TW", "", scChineseTraditional, "zh_TW"},
      {"zh_TW.sim", "zh", "TW", "", scChineseSimplified, "zh_TW.sim"},
      {"sr_SP.lat", "sr", "SP", "", scLatin, "sr_SP.lat"},
      {"sr_SP", "sr", "SP", "", scCyrillic, "sr_SP"},
      {"es__MOD", "es", "", "MOD", scLatin, "es__MOD"},
      {"de_DE.LAT", "de", "DE", "", scLatin, "de_DE"},
      {"de_DE.xyz", "de", "DE", "", scLatin, "de_DE"},
  };
  for (const auto& C : Cases) {
    auto L = TQlProjectLanguage::CreateCode(C.Id);
    EXPECT_EQ(L->GetLanguage(), C.Language) << C.Id;
    EXPECT_EQ(L->GetCountry(), C.Country) << C.Id;
    EXPECT_EQ(L->GetVariant(), C.Variant) << C.Id;
    EXPECT_EQ(L->GetScript(), C.Script) << C.Id;
    EXPECT_EQ(L->GetId(), C.WrittenId) << C.Id;
    EXPECT_EQ(L->Font->Script, C.Script) << C.Id << ": the font follows the script";
  }
  // A country that begins with a blank is no country.
  auto Blank = TQlProjectLanguage::CreateFull("de", scLatin, " DE");
  EXPECT_EQ(Blank->GetCountry(), " DE");
  EXPECT_EQ(Blank->GetId(), "de");
  auto BlankWithVariant = TQlProjectLanguage::CreateFull("es", scLatin, " X");
  BlankWithVariant->SetVariant("MOD");
  // The second underscore keeps the place of the left-out country, so that MOD is not read as one.
  EXPECT_EQ(BlankWithVariant->GetId(), "es__MOD");

  TQlLanguage Language("es__MOD");
  EXPECT_EQ(Language.GetId(), "es__MOD");
  Language.SetCountry("ES");
  EXPECT_EQ(Language.GetCountry(), "") << "a language has no country";
}

TEST(Culture, WindowsIds) {
  TQlLanguage Traditional, Simplified;
  Traditional.SetId("zh.tra");
  Simplified.SetId("zh.sim");
  EXPECT_EQ(Traditional.GetLocaleId(), MakeLanguageId(0x04, 1));
  EXPECT_EQ(Simplified.GetLocaleId(), MakeLanguageId(0x04, 2));

  TQlLanguage German("de");
  EXPECT_EQ(German.GetPrimaryLanguage(), 0x07);
  EXPECT_EQ(German.GetSubLanguage(), 0) << "no country, default script: neutral";
  EXPECT_EQ(German.GetLanguageId(), 0x0007);
  auto Austrian = TQlProjectLanguage::CreateCode("de_AT");
  EXPECT_EQ(Austrian->GetSubLanguage(), 3);
  // The sublanguage sits above the low ten bits: 3 * 0x400 + 0x07 = 0x0C07.
  EXPECT_EQ(Austrian->GetLangId(), 0x0C07);
  EXPECT_EQ(Austrian->GetLocaleId(), 0x0C07);

  TQlLanguage Numeric("1033");
  EXPECT_EQ(Numeric.GetPrimaryLanguage(), 1033) << "a code no row carries, read as a number";
  TQlLanguage Unknown("xx");
  EXPECT_EQ(Unknown.GetPrimaryLanguage(), 0);
  EXPECT_EQ(Unknown.GetLanguageId(), 0);

  // Without a country, the variant or the script picks the sublanguage: MOD gives 3 for es, as
  // 0x0C0A is 3 * 0x400 + 0x0A, and plain es gives 0. For sr, Latin gives 2 and Cyrillic 3.
  struct TLocale {
    const char* Id;
    int LocaleId;
  } Locales[] = {
      {"es__MOD", 0x0C0A}, {"es", 0x000A}, {"no__NYNORSK", MakeLanguageId(0x14, 2)},
      {"sr.lat", MakeLanguageId(0x1A, 2)}, {"sr", MakeLanguageId(0x1A, 3)}, {"bs", MakeLanguageId(0x1A, 5)},
      {"se__LULE", MakeLanguageId(0x3B, 4)}, {"de", 0x0007},
  };
  for (const auto& L : Locales) {
    TQlLanguage Culture(L.Id);
    EXPECT_EQ(Culture.GetLocaleId(), L.LocaleId) << L.Id;
  }

  TQlLanguage French("fr");
  French.SetPrimaryLanguage(0x07);
  EXPECT_EQ(French.GetLanguage(), "de");
  // A number no row carries becomes its decimal text as the code, the reverse of reading 1033
  // above.
  French.SetPrimaryLanguage(999);
  EXPECT_EQ(French.GetLanguage(), "999");
}

TEST(Culture, DefaultsCodePagesAndCharsets) {
  TQlLanguage German("de");
  EXPECT_EQ(German.GetWinCode(), "DE") << "the two letters of DEU";
  EXPECT_EQ(German.GetCodePage(), 1252);
  EXPECT_EQ(German.GetCharset(), 0);
  TQlLanguage Russian("ru");
  EXPECT_EQ(Russian.GetCodePage(), 1251);
  EXPECT_EQ(Russian.GetCharset(), 204);
  TQlLanguage Armenian("hy");
  EXPECT_EQ(Armenian.GetCodePage(), 0) << "no Windows code page";

  auto NoCodePage = TQlProjectLanguage::CreateCode("de_DE");
  NoCodePage->CodePage = 0;
  EXPECT_EQ(NoCodePage->GetCharset(), 0);
  NoCodePage->CodePage = 12345;
  EXPECT_EQ(NoCodePage->GetCharset(), 1) << "a code page no entry names";

  // Changing the language of a language sets the default script, looked up with the old script.
  TQlLanguage Changing("de");
  Changing.SetLanguage("ru");
  EXPECT_EQ(Changing.GetScript(), scCyrillic);
  // Setting a code page picks the script too, here Greek for 1253, although the language was just
  // set to ru.
  Changing.SetCodePage(1253);
  EXPECT_EQ(Changing.GetScript(), scGreek);
}

TEST(Culture, ComparisonAndMatching) {
  TQlLanguage Lower("de"), Upper("DE");
  // Compare ignores case and Equals does not, so a result of 0 does not mean that Equals holds.
  EXPECT_EQ(Lower.Compare(Upper), 0);
  EXPECT_FALSE(Lower.Equals(Upper));
  TQlLanguage Other("de");
  EXPECT_TRUE(Lower.Equals(Other));

  auto Austria = TQlProjectLanguage::CreateCode("de_AT");
  auto Latin = TQlProjectLanguage::CreateCode("sr_SP.lat");
  auto Cyrillic = TQlProjectLanguage::CreateCode("sr_SP");
  EXPECT_TRUE(Lower.IsNeutralOf(*Austria));
  EXPECT_FALSE(Austria->IsNeutralOf(Lower));
  // Level 2 is a full match and 1 a neutral language against one of its countries; a different
  // script gives 0 even when language and country agree.
  EXPECT_EQ(TQlCulture::MatchLevel(Lower, *Austria), 1);
  EXPECT_EQ(TQlCulture::MatchLevel(*Latin, *Cyrillic), 0);
  EXPECT_EQ(TQlCulture::MatchLevel(*Latin, *TQlProjectLanguage::CreateCode("sr_SP.lat")), 2);
}

TEST(Culture, DisplayNames) {
  // Got is worked out while the array is filled. The name Zh (Old) loses its bracketed part but
  // keeps the blank before it, which gives "Zh , Var, Traditional", where the variant text
  // replaces the code X. For SG the script passed in is overruled, so Traditional becomes
  // Simplified.
  struct TCase {
    const char* Name;
    WideString Got;
    const char* Expected;
  } Cases[] = {
      {"simplified chinese", LanguageOnlyDisplayName("zh", scChineseSimplified, "", {}, {}, true),
       "Chinese, Simplified"},
      {"serbian takes its script", LanguageOnlyDisplayName("sr", scCyrillic, "", {}, {}, true), "Serbian, Cyrillic"},
      {"no qualifiers", LanguageOnlyDisplayName("sr", scLatin, "", {}, {}, false), "Serbian"},
      {"variant code", LanguageOnlyDisplayName("es", scLatin, "MOD", {}, {}, true), "Spanish, MOD"},
      {"base name and variant text", LanguageOnlyDisplayName("zh", scChineseTraditional, "X", u"Zh (Old)", u"Var", true),
       "Zh , Var, Traditional"},
      {"country", CultureDisplayName("zh", "TW", scChineseTraditional, "", {}, {}, {}, true),
       "Chinese, Traditional (Taiwan)"},
      {"singapore is simplified", CultureDisplayName("zh", "SG", scChineseTraditional, "", {}, u"Singapore", {}, true),
       "Chinese, Simplified (Singapore)"},
      {"modern spanish", CultureDisplayName("es", "ES", scLatin, "MOD", {}, {}, {}, true), "Spanish, Modern (Spain)"},
      {"serbian takes no script here", CultureDisplayName("sr", "SP", scLatin, "", {}, {}, {}, true),
       "Serbian (Serbia and Montenegro)"},
      {"other variant", CultureDisplayName("se", "NO", scLatin, "LULE", {}, {}, {}, true), "Sami, LULE (Norway)"},
      {"variant text", CultureDisplayName("no", "NO", scLatin, "NYNORSK", {}, {}, u"ny", true), "Norwegian, ny (Norway)"},
      {"given names", CultureDisplayName("de", "DE", scLatin, "", u"Deutsch", u"Deutschland", {}, false),
       "Deutsch (Deutschland)"},
  };
  for (const auto& C : Cases) EXPECT_EQ(WideToUtf8(C.Got), C.Expected) << C.Name;

  TQlLanguage Chinese("zh.sim");
  EXPECT_EQ(Chinese.GetDisplayName(), "Chinese, Simplified");
}

TEST(SystemLanguages, NothingIsInstalled) {
  EXPECT_EQ(SystemLanguages().Count(), 0);
  EXPECT_EQ(SystemLanguages().Find("de", scLatin, ""), nullptr);
  EXPECT_EQ(SystemLanguages().IndexOf("de", scLatin, ""), -1);
  EXPECT_EQ(TQlSystemLanguages::FileName().extension(), ".qll");

  // A list of its own, so that the shared list stays empty for other tests.
  TQlSystemLanguages List;
  auto Entry = QlCreate<TQlSystemLanguage>();
  Entry->SetId("fr");
  List.Add(std::move(Entry));
  EXPECT_EQ(List.IndexOf("fr", scLatin, ""), 0);
  EXPECT_EQ(List.IndexOf("FR", scLatin, ""), -1) << "codes compare exactly";
}
