/*
 * Settles once which localized resource file beside the program applies and caches its locale id.
 * The user's setting is tried first, then the system default, and either counts only if a matching
 * file exists. A program path passed after the first query has no effect until a reset.
 */
#include "core/ui_locale.h"

#include <optional>
#include <system_error>

#include "core/file_utils.h"
#include "core/locale_tables.h"
#include "platform/settings_store.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

// Empty means undetermined; 0 means determined without a match, which keeps the search from
// running again.
std::optional<uint32_t> GUILocale;

constexpr uint32_t PrimaryLanguage(uint32_t Lcid) { return Lcid & 0x3FF; }
constexpr uint32_t SubLanguage(uint32_t Lcid) { return (Lcid >> 10) & 0x3F; }

bool FileExists(std::filesystem::path FileName, const std::string& Extension) {
  if (Extension.empty()) return false;
  FileName.replace_extension("." + Extension);
  // A lookup error counts as no file instead of throwing.
  std::error_code Error;
  return std::filesystem::is_regular_file(FileName, Error);
}

}  // namespace

uint32_t GetUILocale(uint32_t Default) {
  if (!GUILocale) InitializeUILocale();
  return *GUILocale != 0 ? *GUILocale : Default;
}

void InitializeUILocale(const std::filesystem::path& ProgramFile) {
  if (GUILocale) return;
  const std::filesystem::path Program = ProgramFile.empty() ? ProgramFileName() : ProgramFile;
  if (Program.empty()) {
    GUILocale = 0;
    return;
  }
  // A full locale from the setting needs its exact file: 0x0407 (sublanguage 1) with only a
  // two-letter file gives 0, and the default locale is tried next.
  uint32_t Lcid = FindLocaleFile(Program, RegistryLocale(Program), false);
  if (Lcid == 0) Lcid = FindLocaleFile(Program, SystemSettings().UserDefaultLcid, true);
  GUILocale = Lcid;
}

void ResetUILocale() { GUILocale.reset(); }

uint32_t RegistryLocale(const std::filesystem::path& ProgramFile) {
  const std::optional<std::string> Value = SettingsStore().ReadString(UILocaleKey, ProgramFile.string());
  return Value ? FindLocaleByAbbreviation(*Value) : 0;
}

uint32_t FindLocaleByAbbreviation(std::string_view Abbr) {
  // Only a bare abbreviation: the locale walk reads it as a file extension.
  if (Abbr.empty() || Abbr.find_first_of("./\\") != std::string_view::npos) return 0;
  // The lookup expects a file name, so a dummy stem precedes the abbreviation.
  return LcidOfFileExtension("x." + std::string(Abbr));
}

uint32_t FindLocaleFile(const std::filesystem::path& FileName, uint32_t Lcid, bool AllowLanguage) {
  if (Lcid == 0) return 0;
  const std::string Abbr = GetLanguageAbbreviation(Lcid);
  if (SubLanguage(Lcid) != 0 && FileExists(FileName, Abbr)) return Lcid;
  if (AllowLanguage || SubLanguage(Lcid) == 0)
    return FileExists(FileName, Abbr.substr(0, 2)) ? PrimaryLanguage(Lcid) : 0;
  return 0;
}

std::string LocaleAbbreviation(uint32_t Lcid) { return Lcid == 0 ? std::string() : GetLanguageAbbreviation(Lcid); }

}  // namespace ql
