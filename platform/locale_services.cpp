/*
 * Answers Windows-style locale questions (comparing text, sort keys, locale names and properties,
 * the user's interface language) through ICU. A locale id is first resolved, the default ids
 * giving way to the user's own, and then turned into an ICU locale name, from which a collator is
 * opened or a property read. Comparison and sort keys draw on one per-thread cache of collators,
 * so for the same id and flags both follow the same rules.
 */
#include "platform/locale_services.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/system_settings.h"

namespace ql {

namespace {

// Zero and both default ids give the user's id from the settings; every other id passes through
// unchanged.
uint32_t ResolveLcid(uint32_t Lcid) {
  if (Lcid == 0 || Lcid == LOCALE_USER_DEFAULT || Lcid == LOCALE_SYSTEM_DEFAULT)
    return SystemSettings().UserDefaultLcid;
  return Lcid;
}

// ICU's name of a locale id; the sort-order bits are tried first, then dropped.
std::string LocaleNameOf(uint32_t Lcid) {
  Lcid = ResolveLcid(Lcid);
  if (Lcid == LOCALE_INVARIANT) return "root";
  // An id with sort bits such as 0x10407 is looked up whole, then as 0x0407. When ICU knows
  // neither, the empty name tells callers the locale is unknown.
  for (uint32_t Id : {Lcid, Lcid & 0xFFFF}) {
    char Buf[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode Err = U_ZERO_ERROR;
    int32_t Len = uloc_getLocaleForLCID(Id, Buf, sizeof(Buf) - 1, &Err);
    if (U_SUCCESS(Err) && Len > 0) return std::string(Buf, size_t(Len));
  }
  return {};
}

std::u16string FromIcu(const UChar* Text, int32_t Len) {
  return Len > 0 ? std::u16string(reinterpret_cast<const char16_t*>(Text), size_t(Len)) : std::u16string();
}

// Widens char by char, which is right only for ASCII such as ISO codes and digits.
std::u16string AsciiText(const std::string& S) { return std::u16string(S.begin(), S.end()); }

// Collators are opened once per thread, locale and strength; ICU shares their data.
class TThreadCollators {
 public:
  ~TThreadCollators() {
    for (auto& [Key, Coll] : FCollators)
      if (Coll) ucol_close(Coll);
  }
  UCollator* Get(uint32_t Lcid, uint32_t Flags) {
    // Flags that do not change how the collator is set up are masked out, so they cannot create
    // duplicate entries. The id fills the upper half of the key: 0x0419 without flags gives
    // 0x0000041900000000.
    uint32_t Relevant = Flags & (NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS);
    uint64_t Key = uint64_t(Lcid) << 32 | Relevant;
    auto It = FCollators.find(Key);
    if (It != FCollators.end()) return It->second;
    UCollator* Coll = Open(Lcid, Relevant);
    // A failed open is stored as null too, so an unknown locale is not tried again on each call.
    // The cache owns the collator; callers must not close it.
    FCollators.emplace(Key, Coll);
    return Coll;
  }

 private:
  static UCollator* Open(uint32_t Lcid, uint32_t Flags) {
    std::string Name = LocaleNameOf(Lcid);
    if (Name.empty()) return nullptr;
    UErrorCode Err = U_ZERO_ERROR;
    UCollator* Coll = ucol_open(Name == "root" ? "" : Name.c_str(), &Err);
    // ICU's fallback to a parent or root locale is a warning, not a failure, so a locale without
    // rules of its own still gets a collator.
    if (U_FAILURE(Err)) {
      if (Coll) ucol_close(Coll);
      return nullptr;
    }
    // Composed and decomposed forms compare equal, as the system's comparison has them.
    ucol_setAttribute(Coll, UCOL_NORMALIZATION_MODE, UCOL_ON, &Err);
    if (Flags & NORM_IGNORENONSPACE) {
      // Primary strength drops case along with accents, so the separate case level must bring case
      // back when only accents are to be ignored.
      ucol_setStrength(Coll, UCOL_PRIMARY);
      // Accents go, case stays unless it is ignored too.
      if (!(Flags & NORM_IGNORECASE)) ucol_setAttribute(Coll, UCOL_CASE_LEVEL, UCOL_ON, &Err);
    } else if (Flags & NORM_IGNORECASE) {
      // Secondary strength still tells "e" from "é" but no longer "e" from "E".
      ucol_setStrength(Coll, UCOL_SECONDARY);
    }
    // Shifted handling makes spaces and punctuation ignorable at these strengths, so "co-op"
    // equals "coop".
    if (Flags & NORM_IGNORESYMBOLS) ucol_setAttribute(Coll, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &Err);
    return Coll;
  }

  std::map<uint64_t, UCollator*> FCollators;
};

bool IsOneOf(const char* Value, std::initializer_list<const char*> Values) {
  for (const char* V : Values)
    if (std::strcmp(Value, V) == 0) return true;
  return false;
}

// The ANSI code page the system gives a locale, from the script ICU expects for it; "0" for
// scripts without one.
uint32_t AnsiCodePageOfLocale(const std::string& Name) {
  char Full[ULOC_FULLNAME_CAPACITY] = {}, Script[ULOC_SCRIPT_CAPACITY] = {}, Lang[ULOC_LANG_CAPACITY] = {};
  UErrorCode Err = U_ZERO_ERROR;
  // Likely subtags supply the script a short name leaves out: "ru" becomes ru_Cyrl_RU, which gives
  // 1251 below.
  uloc_addLikelySubtags(Name.c_str(), Full, sizeof(Full) - 1, &Err);
  if (U_FAILURE(Err)) return 0;
  uloc_getScript(Full, Script, sizeof(Script) - 1, &Err);
  uloc_getLanguage(Full, Lang, sizeof(Lang) - 1, &Err);
  if (U_FAILURE(Err)) return 0;
  struct TScriptPage {
    const char* Script;
    uint32_t CodePage;
  };
  static const TScriptPage ScriptPages[] = {{"Arab", 1256}, {"Cyrl", 1251}, {"Grek", 1253}, {"Hebr", 1255},
                                            {"Jpan", 932},  {"Kore", 949},  {"Thai", 874},  {"Hans", 936},
                                            {"Hant", 950}};
  for (const TScriptPage& S : ScriptPages)
    if (std::strcmp(Script, S.Script) == 0) return S.CodePage;
  if (std::strcmp(Script, "Latn") != 0) return 0;
  // Only Latin-script locales get this far, so "sr" here means Serbian in Latin letters; in
  // Cyrillic it has already returned 1251.
  if (IsOneOf(Lang, {"cs", "hu", "pl", "ro", "sk", "sq", "sl", "hr", "bs", "sr", "hsb", "dsb", "tk"})) return 1250;
  if (IsOneOf(Lang, {"tr", "az", "uz"})) return 1254;
  if (IsOneOf(Lang, {"et", "lv", "lt"})) return 1257;
  if (IsOneOf(Lang, {"vi"})) return 1258;
  return 1252;
}

}  // namespace

namespace {
TThreadCollators& ThreadCollators() {
  // Each thread has its own cache, so the map needs no lock; its collators are closed when the
  // thread ends.
  thread_local TThreadCollators Collators;
  return Collators;
}
}  // namespace

// Returns 0, which is none of the CSTR_ results, when no collator opens. The id is resolved before
// the lookup, so a default id and the explicit id it stands for share one collator.
int PlatformCompareString(uint32_t Lcid, uint32_t Flags, std::u16string_view A, std::u16string_view B) {
  UCollator* Coll = ThreadCollators().Get(ResolveLcid(Lcid), Flags);
  if (!Coll) return 0;
  switch (ucol_strcoll(Coll, reinterpret_cast<const UChar*>(A.data()), int32_t(A.size()),
                       reinterpret_cast<const UChar*>(B.data()), int32_t(B.size()))) {
    case UCOL_LESS:
      return CSTR_LESS_THAN;
    case UCOL_GREATER:
      return CSTR_GREATER_THAN;
    default:
      return CSTR_EQUAL;
  }
}

bool PlatformSortKey(uint32_t Lcid, uint32_t Flags, std::u16string_view Text, std::string& Key) {
  Key.clear();
  UCollator* Coll = ThreadCollators().Get(ResolveLcid(Lcid), Flags);
  if (!Coll || !CollatorSortKey(Coll, Text, Key)) return false;
  Key.pop_back();  // the closing zero byte, which every key has: it need not be kept
  return true;
}

// On success the key still ends in ICU's zero byte, which PlatformSortKey relies on when it
// removes the last byte.
bool CollatorSortKey(const UCollator* Collator, std::u16string_view Text, std::string& Key) {
  const auto* Source = reinterpret_cast<const UChar*>(Text.data());
  Key.resize(Text.size() * 4 + 16);
  for (;;) {
    // ICU returns the full length needed even when the buffer is too small. "abc" starts with 28
    // bytes; a longer key resizes the buffer to exactly its length and the second pass fills it,
    // while a shorter one is trimmed.
    const int32_t Length = ucol_getSortKey(Collator, Source, int32_t(Text.size()),
                                           reinterpret_cast<uint8_t*>(Key.data()), int32_t(Key.size()));
    if (Length <= 0) {
      Key.clear();
      return false;
    }
    const bool Fits = size_t(Length) <= Key.size();
    Key.resize(size_t(Length));
    if (Fits) return true;
  }
}

std::string PlatformLocaleName(uint32_t Lcid) { return LocaleNameOf(Lcid); }

std::u16string PlatformGetLocaleInfo(uint32_t Lcid, uint32_t LcType) {
  std::string Name = LocaleNameOf(Lcid);
  if (Name.empty()) return {};
  UChar Buf[256];
  UErrorCode Err = U_ZERO_ERROR;
  int32_t Len = 0;
  switch (LcType) {
    case LOCALE_SENGLANGUAGE:
      Len = uloc_getDisplayLanguage(Name.c_str(), "en", Buf, 255, &Err);
      break;
    case LOCALE_SENGCOUNTRY:
      Len = uloc_getDisplayCountry(Name.c_str(), "en", Buf, 255, &Err);
      break;
    case LOCALE_SNATIVELANGNAME:
      Len = uloc_getDisplayLanguage(Name.c_str(), Name.c_str(), Buf, 255, &Err);
      break;
    case LOCALE_SISO639LANGNAME: {
      char Lang[ULOC_LANG_CAPACITY] = {};
      uloc_getLanguage(Name.c_str(), Lang, sizeof(Lang) - 1, &Err);
      return U_SUCCESS(Err) ? AsciiText(Lang) : std::u16string();
    }
    case LOCALE_SISO3166CTRYNAME: {
      char Country[ULOC_COUNTRY_CAPACITY] = {};
      uloc_getCountry(Name.c_str(), Country, sizeof(Country) - 1, &Err);
      return U_SUCCESS(Err) ? AsciiText(Country) : std::u16string();
    }
    case LOCALE_IDEFAULTANSICODEPAGE:
      return AsciiText(std::to_string(AnsiCodePageOfLocale(Name)));
    default:  // the three-letter abbreviation and the rest are not known here
      return {};
  }
  // A name too long for the buffer sets an error and gives an empty string rather than a cut one.
  return U_SUCCESS(Err) ? FromIcu(Buf, std::min<int32_t>(Len, 255)) : std::u16string();
}

// The first variable that is set and not empty decides alone: with LC_ALL=C and LANG=ru_RU the
// loop stops at LC_ALL and the user's default id is used.
uint16_t PlatformUserUILanguage() {
  for (const char* Variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* Value = std::getenv(Variable);
    if (!Value || !*Value) continue;
    // "language_TERRITORY.codeset@modifier": the codeset and modifier name no language.
    const std::string Name(Value, std::strcspn(Value, ".@"));
    if (Name.empty() || Name == "C" || Name == "POSIX") break;
    if (const uint32_t Lcid = uloc_getLCID(Name.c_str()); Lcid != 0) return static_cast<uint16_t>(Lcid & 0xFFFF);
    break;
  }
  return static_cast<uint16_t>(SystemSettings().UserDefaultLcid & 0xFFFF);
}

std::vector<uint32_t> PlatformEnumSystemLocales() {
  std::vector<uint32_t> Result;
  int32_t Count = uloc_countAvailable();
  for (int32_t I = 0; I < Count; ++I) {
    uint32_t Id = uloc_getLCID(uloc_getAvailable(I));
    if (Id != 0) Result.push_back(Id);
  }
  // Several ICU names can share one id; sorting first puts equal ids side by side, the only place
  // where std::unique finds them.
  std::sort(Result.begin(), Result.end());
  Result.erase(std::unique(Result.begin(), Result.end()), Result.end());
  return Result;
}

}  // namespace ql
