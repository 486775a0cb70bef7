// What mdbtools' ODBC driver does not tell of an Access file, read from the file's own table
// definitions through mdbtools' library (libmdb), opened read-only.
// mdbtools.h takes glib in a C block, which glib's C++ parts do not stand: glib comes first.
#include <glib.h>
#include <mdbtools.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include "core/file_utils.h"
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
    TAccessDriverOutput Output;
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
    TAccessDriverOutput Output;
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

// The one capture of the standard error at a time, and how deep the thread is in it.
std::mutex& OutputLock() {
  static std::mutex Lock;
  return Lock;
}
thread_local int OutputDepth = 0;

}  // namespace

std::vector<AnsiString> AccessKeyFields(const AnsiString& File, const AnsiString& Table) {
  TMdbTable Access(File, Table);
  MdbTableDef& Def = Access.Def();
  {
    TAccessDriverOutput Output;
    Mdb().mdb_read_indices(&Def);
  }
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

bool HasAccessHeader(const AnsiString& File) {
  char Head[20] = {};
  std::ifstream In(ToSystemPath(File), std::ios::binary);
  if (!In.read(Head, sizeof Head)) return false;
  // The first page's type (0) and "Standard Jet DB" or "Standard ACE DB", whatever the version.
  return std::memcmp(Head, "\0\1\0\0Standard Jet DB\0", 20) == 0 ||
         std::memcmp(Head, "\0\1\0\0Standard ACE DB\0", 20) == 0;
}

TAccessDriverOutput::TAccessDriverOutput() {
  if (OutputDepth++ > 0) return;
  OutputLock().lock();
  std::fflush(stderr);
  FFile = memfd_create("mdbtools-stderr", MFD_CLOEXEC);
  if (FFile >= 0) FSaved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (FSaved >= 0 && dup2(FFile, STDERR_FILENO) >= 0) {
    FActive = true;
    return;
  }
  // Without a file of ours the lines go where they went.
  if (FSaved >= 0) close(FSaved);
  if (FFile >= 0) close(FFile);
  FSaved = FFile = -1;
  OutputLock().unlock();
}

void TAccessDriverOutput::Restore() {
  if (!FActive) return;
  FActive = false;
  std::fflush(stderr);
  dup2(FSaved, STDERR_FILENO);
  close(FSaved);
  std::string Text;
  char Buffer[4096];
  for (off_t At = 0;;) {
    const ssize_t Got = pread(FFile, Buffer, sizeof Buffer, At);
    if (Got <= 0) break;
    Text.append(Buffer, static_cast<size_t>(Got));
    At += Got;
  }
  close(FFile);
  OutputLock().unlock();
  for (size_t Start = 0; Start < Text.size();) {
    const size_t End = std::min(Text.find('\n', Start), Text.size());
    AnsiString Line = Text.substr(Start, End - Start);
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ')) Line.pop_back();
    // Names the driver was given in another code page come as bytes that are no UTF-8.
    if (!Line.empty()) FLines.push_back(WideToUtf8(Utf8ToWide(Line)));
    Start = End + 1;
  }
}

TAccessDriverOutput::~TAccessDriverOutput() {
  Restore();
  --OutputDepth;
  for (const AnsiString& Line : FLines) std::fprintf(stderr, "mdbtools: %s\n", Line.c_str());
}

std::vector<AnsiString> TAccessDriverOutput::Take() {
  Restore();
  std::vector<AnsiString> Lines;
  for (AnsiString& Line : FLines) {
    // "Got no result for '<statement>' command" only restates what failed.
    if (Line.rfind("Got no result for ", 0) == 0) continue;
    // A reason printed twice, as a line and as the end of the line before ("Error at Line :
    // syntax error", "syntax error"), is given once.
    if (!Lines.empty() && Lines.back().size() >= Line.size() &&
        Lines.back().compare(Lines.back().size() - Line.size(), Line.size(), Line) == 0)
      continue;
    Lines.push_back(std::move(Line));
  }
  FLines.clear();
  return Lines;
}

AnsiString TAccessDriverOutput::Reason(const AnsiString& Fallback) {
  AnsiString Text;
  for (const AnsiString& Line : Take()) Text += (Text.empty() ? "" : "; ") + Line;
  return Text.empty() ? Fallback : Text;
}

}  // namespace ql
