/*
 * Looks language drivers up by name, ASCII case ignored, in a small fixed table that gives the
 * code page and header byte of each; the way from a header byte to a code page goes through the
 * dBase code instead.
 */
#include "tm/database/language_drivers.h"

#include "core/str_utils.h"
#include "tm/database/dbase_table.h"
#include "tm/database/table_folder_engine.h"

namespace ql {

namespace tablefolder {

namespace {

constexpr TDriver Drivers[] = {{"DBWINUS0", 1252, 0x57}, {"DBWINWE0", 1252, 0x58}, {"DB437US0", 437, 0x01},
                               {"DB850WE0", 850, 0x02},  {"DB852PO0", 852, 0x64},  {"DB866RU0", 866, 0x65}};

}  // namespace

int CodePageOfLdid(int Ldid) { return dbase::CodePageOfLanguageDriverByte(Ldid); }

const TDriver* FindLanguageDriver(const AnsiString& Name) {
  for (const TDriver& D : Drivers)
    if (SameTextAscii(D.Name, Name)) return &D;
  return nullptr;
}

}  // namespace tablefolder

int LanguageDriverCodePage(const AnsiString& Driver) {
  const tablefolder::TDriver* Found = tablefolder::FindLanguageDriver(Driver);
  // 0 marks a name the table lacks: "db850we0" gives 850.
  return Found ? Found->CodePage : 0;
}

}  // namespace ql
