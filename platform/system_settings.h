// Process-wide stand-ins for what the platform would tell about the machine: the system ANSI code
// page, the locale's number format and the user's locale. One setting each, reset in tests.
#pragma once

#include <cstdint>
#include <string>

namespace ql {

struct TSystemSettings {
  uint32_t AnsiCodePage = 1252;  // what "code page 0" means
  uint32_t OemCodePage = 850;
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  uint32_t UserDefaultLcid = 0x0409;  // en-US
  std::string UserLocaleName = "en_US";
};

// The one settings object; tests may change and reset it.
TSystemSettings& SystemSettings();
void ResetSystemSettings();

}  // namespace ql
