// The language of the user interface: the locale of a localized resource file next to the program
// ("qpr2q7p.DEU", or "qpr2q7p.DE" for the language as a whole), chosen by the user's setting or by
// the thread's locale. The help system picks its localized file by it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ql {

// The user's setting: key HKEY_CURRENT_USER "Software\Borland\Locales", value named after the
// program's full path, holding a language abbreviation.
inline constexpr std::string_view UILocaleKey = "HKEY_CURRENT_USER\\Software\\Borland\\Locales";

// The user-interface locale when there is one, else Default. The first call determines it from
// the running program when start-up has not.
uint32_t GetUILocale(uint32_t Default);
// Start-up: determines the locale for ProgramFile (the running program when empty). Later calls
// change nothing until ResetUILocale.
void InitializeUILocale(const std::filesystem::path& ProgramFile = {});
void ResetUILocale();

// The locale the user's setting names for ProgramFile; 0 without a setting or for an unknown name.
uint32_t RegistryLocale(const std::filesystem::path& ProgramFile);
// The first locale whose three-letter abbreviation is Abbr (case ignored) gives its id, or the
// first whose abbreviation less its last letter is Abbr gives its primary language id; 0 for none.
uint32_t FindLocaleByAbbreviation(std::string_view Abbr);
// Lcid when FileName with the extension ".<abbreviation>" exists; else, when AllowLanguage is set
// or Lcid is a language alone, its primary language when ".<first two letters>" exists; else 0.
uint32_t FindLocaleFile(const std::filesystem::path& FileName, uint32_t Lcid, bool AllowLanguage);
// "DEU" for 0407 hex, "DE" for the language alone (0007 hex), "" for 0.
std::string LocaleAbbreviation(uint32_t Lcid);

}  // namespace ql
