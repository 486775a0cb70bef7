// The tables of a translation memory in a database: columns with types and sizes, keys,
// indexes and foreign keys, which option a table needs, the schema versions and the named
// queries a memory prepares. Statements are built only from these names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/ql_string.h"
#include "tm/database/ql_database.h"

namespace ql {

// The size of a column: a number, or one of the sizes a memory reads from its back-end.
enum TTmSize : int { tsMaxData = -1, tsMapBlob = -2, tsLongData = -3 };

struct TTmColumnDef {
  const char* Name;
  TFieldType Type;
  bool Required;
  int Size;  // characters of a text, bytes of a blob; a TTmSize
};

struct TTmIndexDef {
  std::vector<AnsiString> Fields;
  int Options;       // ixUnique, ixCaseInsensitive
  uint8_t Needs;     // option bits the index needs (0: always)
};

struct TTmForeignKeyDef {
  std::vector<AnsiString> Fields;
  const char* Table;
  std::vector<AnsiString> RefFields;
  uint8_t Needs;
};

struct TTmTableDef {
  const char* Name;
  uint8_t Needs;  // option bits the table needs (0: always)
  std::vector<TTmColumnDef> Columns;
  std::vector<AnsiString> PrimaryKey;
  // Link tables: on the back-ends without a key for them, one index per key column instead.
  bool LinkKey;
  std::vector<TTmIndexDef> Indexes;
  std::vector<TTmForeignKeyDef> ForeignKeys;

  const TTmColumnDef* FindColumn(std::string_view Column) const;
};

// The tables in creation order.
std::span<const TTmTableDef> TmTableDefs();
// The table of that name (case ignored), or nullptr.
const TTmTableDef* FindTmTableDef(std::string_view Name);
// Whether a memory with these options has the table.
inline bool TmTableInMemory(const TTmTableDef& Table, uint8_t Options) {
  return (Table.Needs & Options) == Table.Needs;
}

// The schema versions in upgrade order; the last is current.
std::span<const int> TmSchemaVersions();

struct TTmNamedQuery {
  const char* Name;
  const char* Sql;
  uint8_t Needs;
};
// The eleven prepared queries; "%s" of SEGMENT_MINIMAL is the subquery operator.
std::span<const TTmNamedQuery> TmNamedQueries();

// The name of the information row that marks an upgrade in progress (its DATA: the version it
// started from). A memory holding it was left half-upgraded.
inline constexpr char TmUpgradeMarker[] = "UPGRADING";

// The user every new memory holds, and the login of single-user memories.
inline constexpr char16_t TmDefaultUserName[] = u"quillory";
inline constexpr char16_t TmDefaultUserPassword[] = u"parnovedik";

}  // namespace ql
