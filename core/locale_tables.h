// Scripts, the locale table, encoding lists and font charsets; culture ids built on them
// ("de_DE", "es__MOD", "sr_SP.lat") and the few locale services of the machine they need.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/code_pages.h"
#include "core/ql_string.h"

namespace ql {

// Script numbers (one byte in tables and culture ids).
inline constexpr uint8_t scDefault = 0, scLatin = 1, scGreek = 2, scCyrillic = 3, scArabic = 4,
                         scHebrew = 5, scJapanese = 6, scChineseTraditional = 7, scChineseSimplified = 8,
                         scKorean = 9, scThai = 10, scArmenian = 11, scGeorgian = 12, scSyriac = 13,
                         scDhives = 14, scDevanagari = 15, scBengali = 16, scGurmukhi = 17, scOriya = 18,
                         scTamil = 19, scTelugu = 20, scKannada = 21, scMalayalam = 22, scGujarati = 23;
inline constexpr int ScriptCount = 24;

struct TQlScriptData {
  const char* Code;         // three letters, used in culture ids ("lat")
  const char16_t* DisplayName;
  const char* Identifier;
};
std::span<const TQlScriptData> ScriptTable();

// Symbian OS language numbers 0 to 98; slOther stands for any other language.
enum TQlSymbianLanguage : uint8_t {
  slTest, slEnglish, slFrench, slGerman, slSpanish, slItalian, slSwedish, slDanish, slNorwegian,
  slFinnish, slAmerican, slSwissFrench, slSwissGerman, slPortuguese, slTurkish, slIcelandic,
  slRussian, slHungarian, slDutch, slBelgianFlemish, slAustralian, slBelgianFrench, slAustrian,
  slNewZealand, slInternationalFrench, slCzech, slSlovak, slPolish, slSlovenian, slTaiwanChinese,
  slHongKongChinese, slPrcChinese, slJapanese, slThai, slAfrikaans, slAlbanian, slAmharic,
  slArabic, slArmenian, slAzerbaijani, slBelarussian, slBengali, slBulgarian, slBurmese,
  slCatalan, slCroatian, slCanadianEnglish, slInternationalEnglish, slSouthAfricanEnglish,
  slEstonian, slFarsi, slCanadianFrench, slScotsGaelic, slGeorgian, slGreek, slCyprusGreek,
  slGujarati, slHebrew, slHindi, slIndonesian, slIrish, slSwissItalian, slKannada, slKazakh,
  slKhmer, slKorean, slLao, slLatvian, slLithuanian, slMacedonian, slMalay, slMalayalam,
  slMarathi, slMoldavian, slMongolian, slNorwegianNynorsk, slBrazilianPortuguese, slPunjabi,
  slRomanian, slSerbian, slSinhalese, slSomali, slInternationalSpanish, slLatinAmericanSpanish,
  slSwahili, slFinlandSwedish, slTajik, slTamil, slTelugu, slTibetan, slTigrinya,
  slCyprusTurkish, slTurkmen, slUkrainian, slUrdu, slUzbek, slVietnamese, slWelsh, slZulu,
  slOther
};
inline constexpr int SymbianLanguageCount = 100;
// The value's name ("slPrcChinese"); "" outside the enumeration.
const char* SymbianLanguageName(TQlSymbianLanguage Value);

// One encoding name per TQlEncodingFamily; "" where the culture has none of that family.
using TQlEncodingList = std::array<const char*, EncodingFamilyCount>;

struct TQlLocaleData {
  const char16_t* LanguageName;  // English names
  const char16_t* CountryName;   // "" for rows without a country
  const char16_t* VariantName;   // "" for most rows
  const char* Language;          // "de", "kok"; "" only in the end row
  const char* Country;           // "DE"; "" for a language-only row
  const char* Variant;           // "MOD", "NORTHERN"; "" for most rows
  uint8_t Script;
  const TQlEncodingList* Encodings;
  int32_t PrimaryLanguage;       // Windows primary language id (-1 in the end row)
  int32_t SubLanguage;           // Windows sub-language id (-1 in the end row)
  const char* Abbreviation;      // "DEU"
  uint8_t Charset;               // font charset of the culture's ANSI code page; 0 for none
  uint8_t PalmLanguage;
  uint8_t PalmCountry;
  TQlSymbianLanguage SymbianLanguage;
  const char* SymbianCode;       // "AM", "GE"; "" for most rows
  const char* NlsAbbreviation;   // Oracle NLS language abbreviation ("us", "d")
  const char* NlsLanguage;
  const char* NlsTerritory;
};

inline constexpr int LocaleRowCount = 165;
// The 165 culture rows in their fixed order followed by the end row (Language ""): 166 entries.
std::span<const TQlLocaleData> LocaleTable();
// The culture rows of LocaleTable up to its end row, where look-ups stop.
std::span<const TQlLocaleData> CultureRows();

struct TQlFontSignatureData {
  uint8_t Charset;
  uint32_t CodePage;
  uint8_t RightToLeft;  // 1 or 0
};
// One entry per code-page bit of a font or locale signature.
std::span<const TQlFontSignatureData> FontSignatureTable();

// --- culture ids ---
void SplitCultureName(std::string_view Name, char Separator, std::string& Language, std::string& Country,
                      std::string& Variant);
std::string JoinCultureName(std::string_view Language, std::string_view Country, std::string_view Variant,
                            char Separator);
void ParseCultureId(std::string_view Id, std::string& Language, std::string& Country, std::string& Variant,
                    uint8_t& Script);
std::string MakeCultureId(std::string_view Language, std::string_view Country, std::string_view Variant,
                          uint8_t Script);
uint8_t DefaultScript(std::string_view Language, std::string_view Country, std::string_view Variant);
uint8_t DefaultScriptOfCultureName(std::string_view Name);
std::string GetScriptCode(uint8_t Script);  // "" outside the table
uint8_t FindScriptByCode(std::string_view Code, uint8_t Default);

// --- locale rows ---
const TQlLocaleData* FindLocaleData(std::string_view Language, std::string_view Country,
                                    std::string_view Variant, uint8_t Script);
const TQlLocaleData* FindLocaleByLanguageId(uint32_t Primary, uint32_t Sub);
bool IsUnknownCulture(std::string_view Language, std::string_view Country, std::string_view Variant,
                      uint8_t Script);
bool IsUnknownLanguageId(uint32_t Primary, uint32_t Sub);
WideString GetLanguageName(std::string_view Language, uint8_t Script, std::string_view Variant);
WideString GetCountryName(std::string_view Language, std::string_view Country, uint8_t Script);
std::string GetDefaultCountry(std::string_view Language, uint8_t Script);
// Leaves Code unchanged when no row has that English language name (case ignored).
void LanguageCodeOfName(WideStringView Name, std::string& Code);
std::string ExtractLanguageCode(std::string_view Name);
std::string GetNlsLanguageAbbreviation(std::string_view CultureId);
TQlSymbianLanguage GetSymbianLanguage(std::string_view Language, std::string_view Country, uint8_t Script,
                                      std::string_view Variant);
std::string GetSymbianLanguageConstant(TQlSymbianLanguage Value);  // "ELangPrcChinese"

// --- encodings and code pages of a culture ---
std::string GetLocaleEncoding(std::string_view Language, std::string_view Country, std::string_view Variant,
                              TQlEncodingFamilies Families, uint8_t Script);
std::string GetCultureEncoding(std::string_view CultureId, TQlEncodingFamilies Families);
uint32_t GetCultureCodePage(std::string_view CultureId);

// --- charsets ---
uint8_t CharsetOfCodePage(uint32_t CodePage);  // 1 (DEFAULT_CHARSET) when none
uint32_t CodePageOfCharset(uint8_t Charset);   // 0 when none
uint8_t CharsetOfScript(uint8_t Script);
const TQlFontSignatureData& GetLocaleFontCharset(uint32_t Lcid);
uint8_t CharsetOfLocale(uint32_t Lcid);
bool IsLocaleRightToLeft(uint32_t Lcid);

// --- Windows locales ---
std::string LcidToCultureId(uint32_t Lcid);
uint32_t LcidOfFileExtension(std::string_view FileName);  // "x.DEU" gives 0407 hex; 0 when none
std::string GetLanguageAbbreviation(uint32_t Lcid);       // "ENU"; "EN" for the neutral 0009 hex
bool IsCodePageInstalled(uint32_t CodePage);
// The first loaded layout of the language (Lcid's low word), else of its primary language with the
// same ANSI code page, else the layout noted at start-up (platform/keyboard_layouts.h).
void ActivateKeyboardLayoutFor(uint32_t Lcid);
void RestoreKeyboardLayout();
// Notes the active layout as the one RestoreKeyboardLayout goes back to (start-up does it once).
void NoteStartupKeyboardLayout();

}  // namespace ql
