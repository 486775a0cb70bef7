// Locale services of the machine, over ICU: string comparison by locale, locale information,
// the list of locales (keyboard layouts: platform/keyboard_layouts.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct UCollator;

namespace ql {

// Locale ids with a meaning of their own.
inline constexpr uint32_t LOCALE_USER_DEFAULT = 0x0400;
inline constexpr uint32_t LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr uint32_t LOCALE_INVARIANT = 0x007F;

// Comparison flags.
inline constexpr uint32_t NORM_IGNORECASE = 0x0001;
inline constexpr uint32_t NORM_IGNORENONSPACE = 0x0002;
inline constexpr uint32_t NORM_IGNORESYMBOLS = 0x0004;
inline constexpr uint32_t SORT_STRINGSORT = 0x1000;

// Results of PlatformCompareString.
inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;

// Compares A with B by the collation of the locale: 1 less, 2 equal, 3 greater; 0 when the
// locale id is unknown. LOCALE_USER_DEFAULT / LOCALE_SYSTEM_DEFAULT stand for
// SystemSettings().UserDefaultLcid, LOCALE_INVARIANT for the root collation.
int PlatformCompareString(uint32_t Lcid, uint32_t Flags, std::u16string_view A, std::u16string_view B);
// The collation key of Text under the same locale and flags: comparing two keys bytewise
// (std::string::compare) orders and equates as PlatformCompareString does. False, with Key
// empty, when the locale id is unknown.
bool PlatformSortKey(uint32_t Lcid, uint32_t Flags, std::u16string_view Text, std::string& Key);
// Collator's sort key of Text, with the zero byte that ends every key and stands nowhere else in
// one. False, with Key empty, when the collator makes none.
bool CollatorSortKey(const UCollator* Collator, std::u16string_view Text, std::string& Key);

// Kinds of locale information.
inline constexpr uint32_t LOCALE_SABBREVLANGNAME = 0x0003;
inline constexpr uint32_t LOCALE_SNATIVELANGNAME = 0x0004;
inline constexpr uint32_t LOCALE_SISO639LANGNAME = 0x0059;
inline constexpr uint32_t LOCALE_SISO3166CTRYNAME = 0x005A;
inline constexpr uint32_t LOCALE_SENGLANGUAGE = 0x1001;
inline constexpr uint32_t LOCALE_SENGCOUNTRY = 0x1002;
inline constexpr uint32_t LOCALE_IDEFAULTANSICODEPAGE = 0x1004;

// One item of locale information as text; empty when the locale is unknown or the machine
// cannot tell (the three-letter abbreviation is never known here: callers fall back to the
// locale table).
std::u16string PlatformGetLocaleInfo(uint32_t Lcid, uint32_t LcType);

// The locale's ICU name ("de_DE", "sr_Latn_RS"); empty when the id is unknown.
std::string PlatformLocaleName(uint32_t Lcid);

// The user's interface language as a Windows language id: the locale that LC_ALL, LC_MESSAGES or
// LANG names (the first one set; "de_DE.UTF-8" gives 0407 hex), else, where that names no
// language ("C", "POSIX", unset), the user default locale's.
uint16_t PlatformUserUILanguage();

// The Windows locale ids the machine knows, ascending.
std::vector<uint32_t> PlatformEnumSystemLocales();

}  // namespace ql
