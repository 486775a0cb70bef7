// The locale table: 165 culture rows in their fixed order, then the end row. Look-ups take the
// first match, so the order decides: the first row of a language is its default. Generated from
// the list of locale rows; keep the order.
#include "core/locale_tables.h"

namespace ql::locale_detail {

// Holds the locale data as one constant array that look-ups scan from the front, each row tying a
// language, country and variant to its script, codes and a list of encodings. The encoding lists
// are only declared here and defined elsewhere; a row keeps the address of its list, so many rows
// share one (EncodingListC serves English, French and Spanish alike) and a change to a list
// reaches each row that points to it. Taking an address does not read the list, so the table does
// not depend on the lists being initialised first.
extern const TQlEncodingList EncodingListA, EncodingListB, EncodingListC, EncodingListD, EncodingListE,
    EncodingListF, EncodingListG, EncodingListH, EncodingListI, EncodingListJ, EncodingListK, EncodingListL,
    EncodingListM, EncodingListN, EncodingListO, EncodingListP, EncodingListQ, EncodingListR;

// LanguageName, CountryName, VariantName, Language, Country, Variant, Script, Encodings,
// PrimaryLanguage, SubLanguage, Abbreviation, Charset, PalmLanguage, PalmCountry, SymbianLanguage,
// SymbianCode, NlsAbbreviation, NlsLanguage, NlsTerritory
extern const TQlLocaleData LocaleRows[LocaleRowCount + 1];
// The fields are filled by position, so two neighbouring numbers swapped still compile. Order is
// not SubLanguage order: Portugal (row 99, SubLanguage 2) precedes Brazil (row 100, SubLanguage
// 1), so a look-up by "pt" alone gives Portugal. Some keys repeat: "sr" with "SP" is in rows 106
// and 107, which differ in Script (3, then 1), so a match on those two codes stops at 106; 0x1A
// covers Croatian, Serbian and Bosanski. Row 131 has two spaces as Country, not an empty text. The
// end row has -1 for both language numbers, which no culture row uses, and must stay last.
const TQlLocaleData LocaleRows[LocaleRowCount + 1] = {
    {u"Arabic", u"Saudi Arabia", u"", "ar", "SA", "", 4, &EncodingListK, 0x01, 1, "ARA", 178, 12, 188, slArabic, "", "ar", "ARABIC", "SAUDI ARABIA"},  // 0
    {u"Arabic", u"Iraq", u"", "ar", "IQ", "", 4, &EncodingListK, 0x01, 2, "ARI", 178, 12, 118, slArabic, "", "ar", "ARABIC", "IRAQ"},  // 1
    {u"Arabic", u"Egypt", u"", "ar", "EG", "", 4, &EncodingListK, 0x01, 3, "ARE", 178, 12, 85, slArabic, "", "eg", "EGYPTIAN", "EGYPT"},  // 2
    {u"Arabic", u"Libya", u"", "ar", "LY", "", 4, &EncodingListK, 0x01, 4, "ARL", 178, 12, 141, slArabic, "", "ar", "ARABIC", "LIBYA"},  // 3
    {u"Arabic", u"Algeria", u"", "ar", "DZ", "", 4, &EncodingListK, 0x01, 5, "ARG", 178, 12, 82, slArabic, "", "ar", "ARABIC", "ALGERIA"},  // 4
    {u"Arabic", u"Morocco", u"", "ar", "MA", "", 4, &EncodingListK, 0x01, 6, "ARM", 178, 12, 142, slArabic, "", "ar", "ARABIC", "MOROCCO"},  // 5
    {u"Arabic", u"Tunisia", u"", "ar", "TN", "", 4, &EncodingListK, 0x01, 7, "ART", 178, 12, 212, slArabic, "", "ar", "ARABIC", "TUNISIA"},  // 6
    {u"Arabic", u"Oman", u"", "ar", "OM", "", 4, &EncodingListK, 0x01, 8, "ARO", 178, 12, 170, slArabic, "", "ar", "ARABIC", "OMAN"},  // 7
    {u"Arabic", u"Yemen", u"", "ar", "YE", "", 4, &EncodingListK, 0x01, 9, "ARY", 178, 12, 233, slArabic, "", "ar", "ARABIC", "YEMEN"},  // 8
    {u"Arabic", u"Syria", u"", "ar", "SY", "", 4, &EncodingListK, 0x01, 10, "ARS", 178, 12, 203, slArabic, "", "ar", "ARABIC", "SYRIA"},  // 9
    {u"Arabic", u"Jordan", u"", "ar", "JO", "", 4, &EncodingListK, 0x01, 11, "ARJ", 178, 12, 121, slArabic, "", "ar", "ARABIC", "JORDAN"},  // 10
    {u"Arabic", u"Lebanon", u"", "ar", "LB", "", 4, &EncodingListK, 0x01, 12, "ARB", 178, 12, 133, slArabic, "", "ar", "ARABIC", "LEBANON"},  // 11
    {u"Arabic", u"Kuwait", u"", "ar", "KW", "", 4, &EncodingListK, 0x01, 13, "ARK", 178, 12, 129, slArabic, "", "ar", "ARABIC", "KUWAIT"},  // 12
    {u"Arabic", u"U.A.E.", u"", "ar", "AE", "", 4, &EncodingListK, 0x01, 14, "ARU", 178, 12, 34, slArabic, "", "ar", "ARABIC", "UNITED ARAB EMIRATES"},  // 13
    {u"Arabic", u"Bahrain", u"", "ar", "BH", "", 4, &EncodingListK, 0x01, 15, "ARH", 178, 12, 52, slArabic, "", "ar", "ARABIC", "BAHRAIN"},  // 14
    {u"Arabic", u"Qatar", u"", "ar", "QA", "", 4, &EncodingListK, 0x01, 16, "ARQ", 178, 12, 183, slArabic, "", "ar", "ARABIC", "QATAR"},  // 15
    {u"Armenian", u"Armenia", u"", "hy", "AM", "", 11, &EncodingListB, 0x2B, 1, "HYE", 0, 48, 39, slArmenian, "", "", "", ""},  // 16
    {u"Georgian", u"Georgia", u"", "ka", "GE", "", 12, &EncodingListB, 0x37, 1, "KAT", 0, 57, 96, slGeorgian, "", "", "", ""},  // 17
    {u"Hindi", u"India", u"", "hi", "IN", "", 15, &EncodingListB, 0x39, 1, "HIN", 0, 45, 24, slHindi, "", "hi", "HINDI", "INDIA"},  // 18
    {u"Bengali", u"India", u"", "bn", "IN", "", 16, &EncodingListB, 0x45, 1, "BNG", 0, 21, 24, slBengali, "", "", "", ""},  // 19
    {u"Malayalam", u"India", u"", "ml", "IN", "", 22, &EncodingListB, 0x4C, 1, "MYM", 0, 74, 24, slMalayalam, "", "", "", ""},  // 20
    {u"Punjabi", u"India", u"", "pa", "IN", "", 17, &EncodingListB, 0x46, 1, "PAN", 0, 87, 24, slPunjabi, "", "pa", "PUNJABI", "INDIA"},  // 21
    {u"Gujarati", u"India", u"", "gu", "IN", "", 23, &EncodingListB, 0x47, 1, "GUJ", 0, 43, 24, slGujarati, "", "gu", "GUJARATI", "INDIA"},  // 22
    {u"Tamil", u"India", u"", "ta", "IN", "", 19, &EncodingListB, 0x49, 1, "TAM", 0, 114, 24, slTamil, "", "ta", "TAMIL", "INDIA"},  // 23
    {u"Telugu", u"India", u"", "te", "IN", "", 20, &EncodingListB, 0x4A, 1, "TEL", 0, 115, 24, slTelugu, "", "te", "TELUGU", "INDIA"},  // 24
    {u"Kannada", u"India", u"", "kn", "IN", "", 21, &EncodingListB, 0x4B, 1, "KAN", 0, 61, 24, slKannada, "", "kn", "KANNADA", "INDIA"},  // 25
    {u"Marathi", u"India", u"", "mr", "IN", "", 15, &EncodingListB, 0x4E, 1, "MAR", 0, 77, 24, slMarathi, "", "mr", "MARATHI", "INDIA"},  // 26
    {u"Sanskrit", u"India", u"", "sa", "IN", "", 15, &EncodingListB, 0x4F, 1, "SAN", 0, 97, 24, slOther, "", "", "", ""},  // 27
    {u"Konkani", u"India", u"", "kok", "IN", "", 15, &EncodingListB, 0x57, 1, "KNK", 0, 0, 24, slOther, "", "", "", ""},  // 28
    {u"Syriac", u"Syria", u"", "syr", "SY", "", 13, &EncodingListB, 0x5A, 1, "SYR", 0, 0, 24, slOther, "", "", "", ""},  // 29
    {u"Divehi", u"Maldives", u"", "div", "MV", "", 14, &EncodingListB, 0x65, 1, "DIV", 0, 0, 24, slOther, "", "", "", ""},  // 30
    {u"Bulgarian", u"Bulgaria", u"", "bg", "BG", "", 3, &EncodingListI, 0x02, 1, "BGR", 204, 18, 51, slBulgarian, "", "bg", "BULGARIAN", "BULGARIA"},  // 31
    {u"Catalan", u"Spain", u"", "ca", "ES", "", 1, &EncodingListC, 0x03, 1, "CAT", 0, 24, 19, slCatalan, "", "ca", "CATALAN", "SPAIN"},  // 32
    {u"Chinese", u"People's Republic of China", u"", "zh", "CN", "", 8, &EncodingListN, 0x04, 2, "CHS", 134, 135, 28, slPrcChinese, "ZH", "zhs", "SIMPLIFIED CHINESE", "CHINA"},  // 33
    {u"Chinese", u"Singapore", u"", "zh", "SG", "", 8, &EncodingListN, 0x04, 4, "ZHI", 134, 135, 30, slPrcChinese, "", "zhs", "SIMPLIFIED CHINESE", "SINGAPORE"},  // 34
    {u"Chinese", u"Taiwan", u"", "zh", "TW", "", 7, &EncodingListM, 0x04, 1, "CHT", 136, 135, 32, slTaiwanChinese, "TC", "zht", "TRADITIONAL CHINESE", "TAIWAN"},  // 35
    {u"Chinese", u"Hong Kong S.A.R.", u"", "zh", "HK", "", 7, &EncodingListM, 0x04, 3, "ZHH", 136, 135, 9, slHongKongChinese, "HK", "zht", "TRADITIONAL CHINESE", "HONG KONG"},  // 36
    {u"Chinese", u"Macau S.A.R.", u"", "zh", "MO", "", 7, &EncodingListM, 0x04, 5, "ZHM", 136, 135, 151, slHongKongChinese, "", "zht", "TRADITIONAL CHINESE", "MACAO"},  // 37
    {u"Czech", u"Czech Republic", u"", "cs", "CZ", "", 1, &EncodingListE, 0x05, 1, "CSY", 238, 26, 78, slCzech, "CS", "cs", "CZECH", "CZECH REPUBLIC"},  // 38
    {u"Danish", u"Denmark", u"", "da", "DK", "", 1, &EncodingListC, 0x06, 1, "DAN", 0, 28, 5, slDanish, "DA", "dk", "DANISH", "DENMARK"},  // 39
    {u"German", u"Germany", u"", "de", "DE", "", 1, &EncodingListC, 0x07, 1, "DEU", 0, 2, 8, slGerman, "GE", "d", "GERMAN", "GERMANY"},  // 40
    {u"German", u"Switzerland", u"", "de", "CH", "", 1, &EncodingListC, 0x07, 2, "DES", 0, 2, 21, slSwissGerman, "SG", "d", "GERMAN", "SWITZERLAND"},  // 41
    {u"German", u"Austria", u"", "de", "AT", "", 1, &EncodingListC, 0x07, 3, "DEA", 0, 2, 1, slAustrian, "AS", "d", "GERMAN", "AUSTRIA"},  // 42
    {u"German", u"Luxembourg", u"", "de", "LU", "", 1, &EncodingListC, 0x07, 4, "DEL", 0, 2, 14, slGerman, "", "d", "GERMAN", "LUXEMBOURG"},  // 43
    {u"German", u"Liechtenstein", u"", "de", "LI", "", 1, &EncodingListC, 0x07, 5, "DEC", 0, 2, 135, slGerman, "", "d", "GERMAN", "LIECHTENSTEIN"},  // 44
    {u"Greek", u"Greece", u"", "el", "GR", "", 2, &EncodingListH, 0x08, 1, "ELL", 161, 30, 105, slGreek, "", "el", "GREEK", "GREECE"},  // 45
    {u"Greek", u"Cyprus", u"", "el", "CY", "", 2, &EncodingListH, 0x08, 2, "ELC", 161, 30, 77, slCyprusGreek, "", "el", "GREEK", "CYPRUS"},  // 46
    {u"English", u"United States", u"", "en", "US", "", 1, &EncodingListC, 0x09, 1, "ENU", 0, 0, 23, slAmerican, "AM", "us", "AMERICAN", "AMERICA"},  // 47
    {u"English", u"United Kingdom", u"", "en", "GB", "", 1, &EncodingListC, 0x09, 2, "ENG", 0, 0, 22, slEnglish, "EN", "gb", "ENGLISH", "UNITED KINGDOM"},  // 48
    {u"English", u"Australia", u"", "en", "AU", "", 1, &EncodingListC, 0x09, 3, "ENA", 0, 0, 0, slAustralian, "AU", "gb", "ENGLISH", "AUSTRALIA"},  // 49
    {u"English", u"Canada", u"", "en", "CA", "", 1, &EncodingListC, 0x09, 4, "ENC", 0, 0, 4, slCanadianEnglish, "", "gb", "ENGLISH", "CANADA"},  // 50
    {u"English", u"New Zealand", u"", "en", "NZ", "", 1, &EncodingListC, 0x09, 5, "ENZ", 0, 0, 17, slNewZealand, "NZ", "gb", "ENGLISH", "NEW ZEALAND"},  // 51
    {u"English", u"Ireland", u"", "en", "IE", "", 1, &EncodingListC, 0x09, 6, "ENI", 0, 0, 11, slInternationalEnglish, "", "gb", "ENGLISH", "IRELAND"},  // 52
    {u"English", u"South Africa", u"", "en", "ZA", "", 1, &EncodingListC, 0x09, 7, "ENS", 0, 0, 236, slInternationalEnglish, "", "gb", "ENGLISH", "SOUTH AFRICA"},  // 53
    {u"English", u"Jamaica", u"", "en", "JM", "", 1, &EncodingListC, 0x09, 8, "ENJ", 0, 0, 120, slInternationalEnglish, "", "gb", "ENGLISH", "JAMAICA"},  // 54
    {u"English", u"Caribbean", u"", "en", "CB", "", 1, &EncodingListC, 0x09, 9, "ENB", 0, 0, 0, slInternationalEnglish, "", "gb", "ENGLISH", "CARIBBEAN"},  // 55
    {u"English", u"Belize", u"", "en", "BZ", "", 1, &EncodingListC, 0x09, 10, "ENL", 0, 0, 63, slInternationalEnglish, "", "gb", "ENGLISH", "BELIZE"},  // 56
    {u"English", u"Trinidad and Tobago", u"", "en", "TT", "", 1, &EncodingListC, 0x09, 11, "ENT", 0, 0, 216, slInternationalEnglish, "", "gb", "ENGLISH", "TRINIDAD AND TOBAGO"},  // 57
    {u"English", u"Zimbabwe", u"", "en", "ZW", "", 1, &EncodingListC, 0x09, 12, "ENW", 0, 0, 238, slInternationalEnglish, "", "gb", "ENGLISH", "ZIMBABWE"},  // 58
    {u"English", u"Republic of the Philippines", u"", "en", "PH", "", 1, &EncodingListC, 0x09, 13, "ENP", 0, 0, 29, slInternationalEnglish, "", "gb", "ENGLISH", "PHILIPPINES"},  // 59
    {u"Spanish", u"Spain", u"", "es", "ES", "", 1, &EncodingListC, 0x0A, 1, "ESP", 0, 4, 19, slSpanish, "SP", "e", "SPANISH", "SPAIN"},  // 60
    {u"Spanish", u"Mexico", u"", "es", "MX", "", 1, &EncodingListC, 0x0A, 2, "ESM", 0, 4, 15, slLatinAmericanSpanish, "", "esm", "MEXICAN SPANISH", "MEXICO"},  // 61
    {u"Spanish", u"Spain", u"Modern", "es", "ES", "MOD", 1, &EncodingListC, 0x0A, 3, "ESN", 0, 4, 19, slInternationalSpanish, "", "e", "SPANISH", "SPAIN"},  // 62
    {u"Spanish", u"Guatemala", u"", "es", "GT", "", 1, &EncodingListC, 0x0A, 4, "ESG", 0, 4, 107, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "GUATEMALA"},  // 63
    {u"Spanish", u"Costa Rica", u"", "es", "CR", "", 1, &EncodingListC, 0x0A, 5, "ESC", 0, 4, 73, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "COSTA RICA"},  // 64
    {u"Spanish", u"Panama", u"", "es", "PA", "", 1, &EncodingListC, 0x0A, 6, "ESA", 0, 4, 171, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "PANAMA"},  // 65
    {u"Spanish", u"Dominican Republic", u"", "es", "DO", "", 1, &EncodingListC, 0x0A, 7, "ESD", 0, 4, 81, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "DOMINICAN REPUBLIC"},  // 66
    {u"Spanish", u"Venezuela", u"", "es", "VE", "", 1, &EncodingListC, 0x0A, 8, "ESV", 0, 4, 226, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "VENEZUELA"},  // 67
    {u"Spanish", u"Colombia", u"", "es", "CO", "", 1, &EncodingListC, 0x0A, 9, "ESO", 0, 4, 72, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "COLOMBIA"},  // 68
    {u"Spanish", u"Peru", u"", "es", "PE", "", 1, &EncodingListC, 0x0A, 10, "ESR", 0, 4, 172, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "PERU"},  // 69
    {u"Spanish", u"Argentina", u"", "es", "AR", "", 1, &EncodingListC, 0x0A, 11, "ESS", 0, 4, 43, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "ARGENTINA"},  // 70
    {u"Spanish", u"Ecuador", u"", "es", "EC", "", 1, &EncodingListC, 0x0A, 12, "ESF", 0, 4, 83, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "ECUADOR"},  // 71
    {u"Spanish", u"Chile", u"", "es", "CL", "", 1, &EncodingListC, 0x0A, 13, "ESL", 0, 4, 70, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "CHILE"},  // 72
    {u"Spanish", u"Uruguay", u"", "es", "UY", "", 1, &EncodingListC, 0x0A, 14, "ESY", 0, 4, 222, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "URUGUAY"},  // 73
    {u"Spanish", u"Paraguay", u"", "es", "PY", "", 1, &EncodingListC, 0x0A, 15, "ESZ", 0, 4, 182, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "PARAGUAY"},  // 74
    {u"Spanish", u"Bolivia", u"", "es", "BO", "", 1, &EncodingListC, 0x0A, 16, "ESB", 0, 4, 57, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "BOLIVIA"},  // 75
    {u"Spanish", u"El Salvador", u"", "es", "SV", "", 1, &EncodingListC, 0x0A, 17, "ESE", 0, 4, 202, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "EL SALVADOR"},  // 76
    {u"Spanish", u"Honduras", u"", "es", "HN", "", 1, &EncodingListC, 0x0A, 18, "ESH", 0, 4, 112, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "HONDURAS"},  // 77
    {u"Spanish", u"Nicaragua", u"", "es", "NI", "", 1, &EncodingListC, 0x0A, 19, "ESI", 0, 4, 166, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "NICARAGUA"},  // 78
    {u"Spanish", u"Puerto Rico", u"", "es", "PR", "", 1, &EncodingListC, 0x0A, 20, "ESU", 0, 4, 179, slLatinAmericanSpanish, "", "esa", "LATIN AMERICAN SPANISH", "PUERTO RICO"},  // 79
    {u"Finnish", u"Finland", u"", "fi", "FI", "", 1, &EncodingListC, 0x0B, 1, "FIN", 0, 35, 6, slFinnish, "FI", "sf", "FINNISH", "FINLAND"},  // 80
    {u"French", u"France", u"", "fr", "FR", "", 1, &EncodingListC, 0x0C, 1, "FRA", 0, 1, 7, slFrench, "FR", "f", "FRENCH", "FRANCE"},  // 81
    {u"French", u"Belgium", u"", "fr", "BE", "", 1, &EncodingListC, 0x0C, 2, "FRB", 0, 1, 2, slBelgianFrench, "BF", "f", "FRENCH", "BELGIUM"},  // 82
    {u"French", u"Canada", u"", "fr", "CA", "", 1, &EncodingListC, 0x0C, 3, "FRC", 0, 1, 4, slCanadianFrench, "IF", "frc", "CANADIAN FRENCH", "CANADA"},  // 83
    {u"French", u"Switzerland", u"", "fr", "CH", "", 1, &EncodingListC, 0x0C, 4, "FRS", 0, 1, 21, slSwissFrench, "SF", "f", "FRENCH", "SWITZERLAND"},  // 84
    {u"French", u"Luxembourg", u"", "fr", "LU", "", 1, &EncodingListC, 0x0C, 5, "FRL", 0, 1, 14, slInternationalFrench, "IF", "f", "FRENCH", "LUXEMBOURG"},  // 85
    {u"French", u"Principality of Monaco", u"", "fr", "MC", "", 1, &EncodingListC, 0x0C, 6, "FRM", 0, 1, 143, slInternationalFrench, "IF", "f", "FRENCH", "MONACO"},  // 86
    {u"Hebrew", u"Israel", u"", "he", "IL", "", 5, &EncodingListL, 0x0D, 1, "HEB", 177, 54, 116, slHebrew, "", "iw", "HEBREW", "ISRAEL"},  // 87
    {u"Hungarian", u"Hungary", u"", "hu", "HU", "", 1, &EncodingListE, 0x0E, 1, "HUN", 238, 47, 115, slHungarian, "HU", "hu", "HUNGARIAN", "HUNGARY"},  // 88
    {u"Icelandic", u"Iceland", u"", "is", "IS", "", 1, &EncodingListD, 0x0F, 1, "ISL", 0, 53, 10, slIcelandic, "IC", "is", "ICELANDIC", "ICELAND"},  // 89
    {u"Italian", u"Italy", u"", "it", "IT", "", 1, &EncodingListC, 0x10, 1, "ITA", 0, 3, 12, slItalian, "IT", "i", "ITALIAN", "ITALY"},  // 90
    {u"Italian", u"Switzerland", u"", "it", "CH", "", 1, &EncodingListC, 0x10, 2, "ITS", 0, 3, 21, slSwissItalian, "", "i", "ITALIAN", "SWITZERLAND"},  // 91
    {u"Japanese", u"Japan", u"", "ja", "JP", "", 6, &EncodingListO, 0x11, 1, "JPN", 128, 6, 13, slJapanese, "JA", "ja", "JAPANESE", "JAPAN"},  // 92
    {u"Korean", u"Korea", u"", "ko", "KR", "", 9, &EncodingListP, 0x12, 1, "KOR", 129, 62, 26, slKorean, "", "ko", "KOREAN", "KOREA"},  // 93
    {u"Dutch", u"Netherlands", u"", "nl", "NL", "", 1, &EncodingListC, 0x13, 1, "NLD", 0, 7, 16, slDutch, "DU", "nl", "DUTCH", "NETHERLANDS"},  // 94
    {u"Dutch", u"Belgium", u"", "nl", "BE", "", 1, &EncodingListC, 0x13, 2, "NLB", 0, 7, 2, slBelgianFlemish, "BL", "nl", "DUTCH", "BELGIUM"},  // 95
    {u"Norwegian", u"Norway", u"", "no", "NO", "", 1, &EncodingListC, 0x14, 1, "NOR", 0, 83, 18, slNorwegian, "NO", "n", "NORWEGIAN", "NORWAY"},  // 96
    {u"Norwegian", u"Norway", u"Nynorsk", "no", "NO", "NYNORSK", 1, &EncodingListC, 0x14, 2, "NON", 0, 83, 18, slNorwegianNynorsk, "NO", "n", "NORWEGIAN", "NORWAY"},  // 97
    {u"Polish", u"Poland", u"", "pl", "PL", "", 1, &EncodingListE, 0x15, 1, "PLK", 238, 88, 176, slPolish, "PL", "pl", "POLISH", "POLAND"},  // 98
    {u"Portuguese", u"Portugal", u"", "pt", "PT", "", 1, &EncodingListC, 0x16, 2, "PTG", 0, 90, 180, slPortuguese, "PO", "pt", "PORTUGUESE", "PORTUGAL"},  // 99
    {u"Portuguese", u"Brazil", u"", "pt", "BR", "", 1, &EncodingListC, 0x16, 1, "PTB", 0, 90, 3, slBrazilianPortuguese, "PO", "ptb", "BRAZILIAN PORTUGUESE", "BRAZIL"},  // 100
    {u"Rhaeto-Romance", u"Switzerland", u"", "rm", "CH", "", 1, &EncodingListC, 0x17, 1, "", 0, 92, 21, slOther, "", "", "", ""},  // 101
    {u"Romanian", u"Romania", u"", "ro", "RO", "", 1, &EncodingListE, 0x18, 1, "ROM", 238, 94, 185, slRomanian, "", "ro", "ROMANIAN", "ROMANIA"},  // 102
    {u"Russian", u"Russia", u"", "ru", "RU", "", 3, &EncodingListI, 0x19, 1, "RUS", 204, 95, 186, slRussian, "RU", "ru", "RUSSIAN", "RUSSIA"},  // 103
    {u"Croatian", u"Croatia", u"", "hr", "HR", "", 1, &EncodingListE, 0x1A, 1, "HRV", 238, 100, 113, slCroatian, "", "hr", "CROATIAN", "CROATIA"},  // 104
    {u"Croatian", u"Bosnia and Herzegovina", u"", "hr", "BA", "", 1, &EncodingListE, 0x1A, 4, "HRB", 238, 100, 47, slCroatian, "", "hr", "CROATIAN", "BOSNIA AND HERZEGOVINA"},  // 105
    {u"Serbian", u"Serbia and Montenegro", u"", "sr", "SP", "", 3, &EncodingListI, 0x1A, 3, "SRB", 204, 100, 235, slSerbian, "", "", "", ""},  // 106
    {u"Serbian", u"Serbia and Montenegro", u"", "sr", "SP", "", 1, &EncodingListE, 0x1A, 2, "SRL", 238, 100, 235, slSerbian, "", "", "", ""},  // 107
    {u"Serbian", u"Bosnia and Herzegovina", u"", "sr", "BA", "", 3, &EncodingListI, 0x1A, 7, "SRN", 204, 100, 47, slSerbian, "", "", "", ""},  // 108
    {u"Serbian", u"Bosnia and Herzegovina", u"", "sr", "BA", "", 1, &EncodingListE, 0x1A, 6, "SRS", 238, 100, 47, slSerbian, "", "", "", ""},  // 109
    {u"Bosanski", u"Bosnia and Herzegovina", u"", "bs", "BA", "", 1, &EncodingListE, 0x1A, 5, "BSB", 238, 100, 47, slCroatian, "", "", "", ""},  // 110
    {u"Slovak", u"Slovakia", u"", "sk", "SK", "", 1, &EncodingListE, 0x1B, 1, "SKY", 238, 102, 195, slSlovak, "SK", "sk", "SLOVAK", "SLOVAKIA"},  // 111
    {u"Albanian", u"Albania", u"", "sq", "AL", "", 1, &EncodingListE, 0x1C, 1, "SQI", 238, 107, 38, slAlbanian, "", "", "", ""},  // 112
    {u"Swedish", u"Sweden", u"", "sv", "SE", "", 1, &EncodingListC, 0x1D, 1, "SVE", 0, 112, 20, slSwedish, "SW", "s", "SWEDISH", "SWEDEN"},  // 113
    {u"Swedish", u"Finland", u"", "sv", "FI", "", 1, &EncodingListC, 0x1D, 2, "SVF", 0, 112, 6, slFinlandSwedish, "", "s", "SWEDISH", "FINLAND"},  // 114
    {u"Thai", u"Thailand", u"", "th", "TH", "", 10, &EncodingListQ, 0x1E, 1, "THA", 222, 117, 31, slThai, "TH", "th", "THAI", "THAILAND"},  // 115
    {u"Turkish", u"Turkey", u"", "tr", "TR", "", 1, &EncodingListG, 0x1F, 1, "TRK", 162, 123, 215, slTurkish, "TU", "tr", "TURKISH", "TURKEY"},  // 116
    {u"Urdu", u"Islamic Republic of Pakistan", u"", "ur", "PK", "", 4, &EncodingListK, 0x20, 1, "URD", 178, 128, 175, slUrdu, "", "", "", ""},  // 117
    {u"Indonesian", u"Indonesia", u"", "id", "ID", "", 1, &EncodingListC, 0x21, 1, "IND", 0, 52, 25, slIndonesian, "", "in", "INDONESIAN", "INDONESIA"},  // 118
    {u"Ukrainian", u"Ukraine", u"", "uk", "UA", "", 3, &EncodingListJ, 0x22, 1, "UKR", 204, 127, 219, slUkrainian, "", "uk", "UKRAINIAN", "UKRAINE"},  // 119
    {u"Belarusian", u"Belarus", u"", "be", "BY", "", 3, &EncodingListI, 0x23, 1, "BEL", 204, 17, 62, slBelarussian, "", "", "", ""},  // 120
    {u"Slovenian", u"Slovenia", u"", "sl", "SI", "", 1, &EncodingListE, 0x24, 1, "SLV", 238, 103, 193, slSlovenian, "SL", "sl", "SLOVENIAN", "SLOVENIA"},  // 121
    {u"Estonian", u"Estonia", u"", "et", "EE", "", 1, &EncodingListF, 0x25, 1, "ETI", 186, 32, 84, slEstonian, "", "et", "ESTONIAN", "ESTONIA"},  // 122
    {u"Latvian", u"Latvia", u"", "lv", "LV", "", 1, &EncodingListF, 0x26, 1, "LVI", 186, 70, 140, slLatvian, "", "lv", "LATVIAN", "LATVIA"},  // 123
    {u"Lithuanian", u"Lithuania", u"", "lt", "LT", "", 1, &EncodingListF, 0x27, 1, "LTH", 186, 69, 139, slLithuanian, "", "lt", "LITHUANIAN", "LITHUANIA"},  // 124
    {u"Farsi", u"Iran", u"", "fa", "IR", "", 4, &EncodingListK, 0x29, 1, "FAR", 178, 34, 119, slFarsi, "", "", "", ""},  // 125
    {u"Vietnamese", u"Viet Nam", u"", "vi", "VN", "", 1, &EncodingListR, 0x2A, 1, "VIT", 163, 130, 229, slVietnamese, "", "vn", "VIETNAMESE", "VIETNAM"},  // 126
    {u"Azeri", u"Azerbaijan", u"", "az", "AZ", "", 1, &EncodingListG, 0x2C, 1, "AZE", 162, 15, 46, slAzerbaijani, "", "", "", ""},  // 127
    {u"Azeri", u"Azerbaijan", u"", "az", "AZ", "", 3, &EncodingListI, 0x2C, 2, "AZE", 204, 15, 46, slAzerbaijani, "", "", "", ""},  // 128
    {u"Basque", u"Spain", u"", "eu", "ES", "", 1, &EncodingListC, 0x2D, 1, "EUQ", 0, 33, 19, slOther, "", "", "", ""},  // 129
    {u"Macedonian", u"Former Yugoslav Republic of Macedonia", u"", "mk", "MK", "", 3, &EncodingListI, 0x2F, 1, "MKI", 204, 73, 147, slMacedonian, "", "", "", ""},  // 130
    {u"Tsonga", u"", u"", "ts", "  ", "", 1, &EncodingListC, 0x31, 1, "", 0, 124, 0, slOther, "", "", "", ""},  // 131
    {u"Xhosa", u"South Africa", u"", "xh", "ZA", "", 1, &EncodingListC, 0x34, 1, "XHO", 0, 133, 236, slOther, "", "", "", ""},  // 132
    {u"Zulu", u"South Africa", u"", "zu", "ZA", "", 1, &EncodingListC, 0x35, 1, "ZUL", 0, 136, 236, slZulu, "", "", "", ""},  // 133
    {u"Afrikaans", u"South Africa", u"", "af", "ZA", "", 1, &EncodingListC, 0x36, 1, "AFK", 0, 10, 236, slAfrikaans, "", "", "", ""},  // 134
    {u"Faeroese", u"Faeroe Islands", u"", "fo", "FO", "", 1, &EncodingListC, 0x38, 1, "FOS", 0, 37, 92, slOther, "", "", "", ""},  // 135
    {u"Maltese", u"Malta", u"", "mt", "MT", "", 1, &EncodingListC, 0x3A, 1, "MLT", 0, 79, 156, slOther, "", "", "", ""},  // 136
    {u"Mongolian", u"Mongolia", u"", "mn", "MN", "", 3, &EncodingListI, 0x50, 1, "MON", 204, 75, 150, slMongolian, "", "", "", ""},  // 137
    {u"Kyrgyz", u"Kyrgyzstan", u"", "ky", "KG", "", 3, &EncodingListI, 0x40, 1, "KYR", 204, 65, 123, slOther, "", "", "", ""},  // 138
    {u"Scots Gaelic", u"United Kingdom", u"", "gd", "GB", "", 1, &EncodingListC, 0x3C, 1, "", 0, 40, 22, slScotsGaelic, "", "", "", ""},  // 139
    {u"Malay", u"Malaysia", u"", "ms", "MY", "", 1, &EncodingListC, 0x3E, 1, "MSL", 0, 78, 27, slMalay, "", "ms", "MALAY", "MALAYSIA"},  // 140
    {u"Malay", u"Brunei Darussalam", u"", "ms", "BN", "", 1, &EncodingListC, 0x3E, 2, "MSB", 0, 78, 56, slMalay, "", "ms", "MALAY", "BRUNEI"},  // 141
    {u"Kazakh", u"Kazakhstan", u"", "kk", "KZ", "", 3, &EncodingListI, 0x3F, 1, "KKZ", 204, 58, 131, slKazakh, "", "", "", ""},  // 142
    {u"Swahili", u"Kenya", u"", "sw", "KE", "", 1, &EncodingListC, 0x41, 1, "SWK", 0, 113, 122, slSwahili, "", "", "", ""},  // 143
    {u"Uzbek", u"Uzbekistan", u"", "uz", "UZ", "", 1, &EncodingListG, 0x43, 1, "UZB", 162, 129, 223, slUzbek, "", "", "", ""},  // 144
    {u"Uzbek", u"Uzbekistan", u"", "uz", "UZ", "", 3, &EncodingListI, 0x43, 2, "UZB", 204, 129, 223, slUzbek, "", "", "", ""},  // 145
    {u"Tatar", u"Tatarstan", u"", "tt", "TA", "", 3, &EncodingListI, 0x44, 1, "TTT", 204, 125, 0, slOther, "", "", "", ""},  // 146
    {u"Assame", u"India", u"", "as", "IN", "", 16, &EncodingListC, 0x4D, 1, "", 0, 13, 24, slOther, "", "as", "ASSAMESE", "INDIA"},  // 147
    {u"Galician", u"Spain", u"", "gl", "ES", "", 1, &EncodingListC, 0x56, 1, "GLC", 0, 41, 19, slOther, "", "", "", ""},  // 148
    {u"Welsh", u"United Kingdom", u"", "cy", "GB", "", 1, &EncodingListC, 0x52, 1, "CYM", 0, 27, 22, slOther, "", "", "", ""},  // 149
    {u"Maori", u"New Zealand", u"", "mi", "NZ", "", 1, &EncodingListC, 0x81, 1, "MRI", 0, 72, 17, slOther, "", "", "", ""},  // 150
    {u"Quechua", u"Bolivia", u"", "qu", "BO", "", 1, &EncodingListC, 0x6B, 1, "QUB", 0, 91, 57, slOther, "", "", "", ""},  // 151
    {u"Quechua", u"Ecuador", u"", "qu", "EC", "", 1, &EncodingListC, 0x6B, 2, "QUE", 0, 91, 83, slOther, "", "", "", ""},  // 152
    {u"Quechua", u"Peru", u"", "qu", "PE", "", 1, &EncodingListC, 0x6B, 3, "QUP", 0, 91, 172, slOther, "", "", "", ""},  // 153
    {u"Setswana", u"South Africa", u"", "tn", "ZA", "", 1, &EncodingListC, 0x32, 1, "TSN", 0, 121, 236, slOther, "", "", "", ""},  // 154
    {u"Sesotho", u"South Africa", u"", "na", "ZA", "", 1, &EncodingListC, 0x6C, 1, "NSO", 0, 110, 236, slOther, "", "", "", ""},  // 155
    {u"Sami", u"Norway", u"Northern", "se", "NO", "NORTHERN", 1, &EncodingListC, 0x3B, 1, "SME", 0, 0, 18, slOther, "", "", "", ""},  // 156
    {u"Sami", u"Sweden", u"Northern", "se", "SE", "NORTHERN", 1, &EncodingListC, 0x3B, 2, "SMF", 0, 0, 20, slOther, "", "", "", ""},  // 157
    {u"Sami", u"Finland", u"Northern", "se", "FI", "NORTHERN", 1, &EncodingListC, 0x3B, 3, "SMG", 0, 0, 6, slOther, "", "", "", ""},  // 158
    {u"Sami", u"Norway", u"Lule", "se", "NO", "LULE", 1, &EncodingListC, 0x3B, 4, "SMJ", 0, 0, 18, slOther, "", "", "", ""},  // 159
    {u"Sami", u"Sweden", u"Lule", "se", "SE", "LULE", 1, &EncodingListC, 0x3B, 5, "SMK", 0, 0, 20, slOther, "", "", "", ""},  // 160
    {u"Sami", u"Norway", u"Southern", "se", "NO", "SOUTHERN", 1, &EncodingListC, 0x3B, 6, "SMA", 0, 0, 18, slOther, "", "", "", ""},  // 161
    {u"Sami", u"Sweden", u"Southern", "se", "SE", "SOUTHERN", 1, &EncodingListC, 0x3B, 7, "SMB", 0, 0, 20, slOther, "", "", "", ""},  // 162
    {u"Sami", u"Finland", u"Skolt", "se", "FI", "SKOLT", 1, &EncodingListC, 0x3B, 8, "SMS", 0, 0, 6, slOther, "", "", "", ""},  // 163
    {u"Sami", u"Finland", u"Inari", "se", "FI", "INARI", 1, &EncodingListC, 0x3B, 9, "SMN", 0, 0, 6, slOther, "", "", "", ""},  // 164
    // end row
    {u"", u"", u"", "", "", "", 1, &EncodingListA, -1, -1, "", 1, 0, 0, slOther, "", "", "", ""},
};

}  // namespace ql::locale_detail
