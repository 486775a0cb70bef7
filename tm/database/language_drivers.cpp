#include "tm/database/language_drivers.h"

#include "core/str_utils.h"
#include "tm/database/table_folder_engine.h"

namespace ql {

namespace tablefolder {

namespace {

constexpr TDriver Drivers[] = {{"DBWINUS0", 1252, 0x57}, {"DBWINWE0", 1252, 0x58}, {"DB437US0", 437, 0x01},
                               {"DB850WE0", 850, 0x02},  {"DB852PO0", 852, 0x64},  {"DB866RU0", 866, 0x65}};

}  // namespace

int CodePageOfLdid(int Ldid) {
  for (const TDriver& D : Drivers)
    if (D.Ldid == Ldid) return D.CodePage;
  switch (Ldid) {
    case 0x03: return 1252;
    case 0xC8: return 1250;
    case 0xC9: return 1251;
    case 0xCA: return 1254;
    case 0xCB: return 1253;
    case 0x7D: return 1255;
    case 0x7E: return 1256;
    default: return 1252;
  }
}

const TDriver* FindLanguageDriver(const AnsiString& Name) {
  for (const TDriver& D : Drivers)
    if (SameTextAscii(D.Name, Name)) return &D;
  return nullptr;
}

}  // namespace tablefolder

int LanguageDriverCodePage(const AnsiString& Driver) {
  const tablefolder::TDriver* Found = tablefolder::FindLanguageDriver(Driver);
  return Found ? Found->CodePage : 0;
}

}  // namespace ql
