// The sources translations can be imported into a memory from, and the test that recognizes a
// memory of the old 5.1 generation.
#pragma once

#include <array>
#include <cstdint>

#include "core/ql_string.h"

namespace ql {

struct TFileData;
class TQlDatabase;

struct TImportItemData {
  const char16_t* Name;       // display name
  const char* Extension;      // without the dot; empty for none
  uint8_t Values[4];
  int32_t Value;
  const char16_t* FileType;   // extension of the file-type table row; nullptr for none
  // The row of the core library's file-type table, or nullptr.
  const TFileData* GetFileType() const;
};

inline constexpr int ImportKindCount = 12;
const std::array<TImportItemData, ImportKindCount>& ImportKinds();
// The names of the two families of import sources: "File" and "Database".
const char16_t* ImportFamilyName(bool Database);

class TTm51Reader {
 public:
  // True when the database holds all four tables of a 5.1 memory.
  static bool IsOldMemory(TQlDatabase& Database);
};

}  // namespace ql
