// What mdbtools' ODBC driver does not tell of an Access file, read from the file's own table
// definitions through mdbtools' library (libmdb), opened read-only.
// mdbtools.h takes glib in a C block, which glib's C++ parts do not stand: glib comes first.
#include <glib.h>
#include <mdbtools.h>

#include "core/format.h"
#include "platform/client_library.h"
#include "tm/database/database_strings.h"
#include "tm/database/sql_engine.h"

namespace ql {

namespace {

#define QL_MDB_FUNCTIONS(X) \
  X(mdb_open) X(mdb_close) X(mdb_read_catalog) X(mdb_read_table_by_name) X(mdb_read_columns) X(mdb_read_indices) \
  X(mdb_free_tabledef)

QL_CLIENT_TABLE(TMdbCalls, QL_MDB_FUNCTIONS)

const TMdbCalls& Mdb() {
  return RequireClientLibrary<TMdbCalls>("libmdb.so.3", [](const std::string& Error) {
    return QlDBException(Format(res::SAccessLibraryMissing, {Utf8ToWide(Error)}));
  });
}

// An index that Access makes for a relationship on the referencing side; it identifies no rows.
constexpr unsigned char ForeignKeyIndex = 2;
constexpr unsigned char PrimaryKeyIndex = 1;

// The file and one table of it, both freed on every way out.
class TMdbTable {
 public:
  TMdbTable(const AnsiString& File, const AnsiString& Table) {
    FHandle = Mdb().mdb_open(File.c_str(), MDB_NOFLAGS);
    if (!FHandle) throw QlDBException(Format(res::SAccessFileUnreadable, {Utf8ToWide(File), res::SAccessNoCatalog}));
    if (!Mdb().mdb_read_catalog(FHandle, MDB_TABLE)) {
      Mdb().mdb_close(FHandle);
      throw QlDBException(Format(res::SAccessFileUnreadable, {Utf8ToWide(File), res::SAccessNoCatalog}));
    }
    AnsiString Name = Table;
    FTable = Mdb().mdb_read_table_by_name(FHandle, Name.data(), MDB_TABLE);
    if (!FTable) {
      Mdb().mdb_close(FHandle);
      throw QlDBException(Format(res::STableNotFound, {Utf8ToWide(Table)}));
    }
    Mdb().mdb_read_columns(FTable);
  }
  ~TMdbTable() {
    Mdb().mdb_free_tabledef(FTable);
    Mdb().mdb_close(FHandle);
  }
  TMdbTable(const TMdbTable&) = delete;
  TMdbTable& operator=(const TMdbTable&) = delete;

  MdbTableDef& Def() { return *FTable; }
  bool Jet3() const { return FHandle->f->jet_version == MDB_VER_JET3; }

 private:
  MdbHandle* FHandle = nullptr;
  MdbTableDef* FTable = nullptr;
};

}  // namespace

std::vector<AnsiString> AccessKeyFields(const AnsiString& File, const AnsiString& Table) {
  TMdbTable Access(File, Table);
  MdbTableDef& Def = Access.Def();
  Mdb().mdb_read_indices(&Def);
  const MdbIndex* Primary = nullptr;
  const MdbIndex* Unique = nullptr;
  for (guint I = 0; Def.indices && I < Def.indices->len; ++I) {
    const auto* Index = static_cast<const MdbIndex*>(g_ptr_array_index(Def.indices, I));
    if (Index->index_type == ForeignKeyIndex) continue;
    if (Index->index_type == PrimaryKeyIndex) Primary = Index;
    else if (Index->flags & MDB_IDX_UNIQUE) Unique = Index;
  }
  const MdbIndex* Key = Primary ? Primary : Unique;
  std::vector<AnsiString> Names;
  if (!Key) return Names;
  for (unsigned K = 0; K < Key->num_keys && K < MDB_MAX_IDX_COLS; ++K) {
    // Columns are counted from 1.
    const int Column = Key->key_col_num[K] - 1;
    if (Column < 0 || !Def.columns || static_cast<guint>(Column) >= Def.columns->len) return {};
    Names.emplace_back(static_cast<const MdbColumn*>(g_ptr_array_index(Def.columns, Column))->name);
  }
  return Names;
}

std::vector<int> AccessTextLengths(const AnsiString& File, const AnsiString& Table) {
  TMdbTable Access(File, Table);
  MdbTableDef& Def = Access.Def();
  std::vector<int> Lengths;
  for (guint I = 0; Def.columns && I < Def.columns->len; ++I) {
    const auto* Column = static_cast<const MdbColumn*>(g_ptr_array_index(Def.columns, I));
    // Jet 4 and later keep texts as UTF-16: the declared size counts bytes.
    Lengths.push_back(Column->col_type != MDB_TEXT ? 0 : Access.Jet3() ? Column->col_size : Column->col_size / 2);
  }
  return Lengths;
}

}  // namespace ql
