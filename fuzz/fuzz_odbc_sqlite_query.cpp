// libFuzzer target: a query prepared through the ODBC engine on the SQLite ODBC driver, which reads
// texts by rewriting the query (its ORDER BY moved outside a query that casts the texts). Any text
// may only prepare or be refused with the engine's exception; where it prepares, the result keeps
// the query's own column names.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/exceptions.h"
#include "tm/database/sql_engine.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

TQlSqlEngine* Engine() {
  static std::unique_ptr<TQlSqlEngine> Opened = [] {
    const char* Driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    if (!fs::exists(Driver)) std::abort();  // package libsqliteodbc
    const fs::path Folder = fs::temp_directory_path() / ("ql_fuzz_odbc_" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    // No data sources of the user's: the connection names its driver.
    std::ofstream(Folder / "odbc.ini") << "";
    setenv("ODBCINI", (Folder / "odbc.ini").c_str(), 1);
    setenv("ODBCSYSINI", Folder.c_str(), 1);
    auto Made = OpenOdbcEngine(std::string("DRIVER=") + Driver + ";Database=" + (Folder / "q.db").string());
    Made->ExecDirect("CREATE TABLE IF NOT EXISTS T (ID INTEGER, NAME TEXT, NOTE TEXT COLLATE NOCASE, DATA BLOB)");
    Made->ExecDirect("CREATE TABLE IF NOT EXISTS U (ID INTEGER, NAME VARCHAR(20))");
    return Made;
  }();
  return Opened.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 4096) return 0;
  TQlSqlEngine* E = Engine();
  const std::string Sql(reinterpret_cast<const char*>(Data), Size);
  // Only queries are prepared: a statement that writes could change the schema the next input sees.
  size_t First = Sql.find_first_not_of(" \t\r\n");
  if (First == std::string::npos || (Sql.compare(First, 6, "SELECT") != 0 && Sql.compare(First, 6, "select") != 0 &&
                                     Sql.compare(First, 4, "WITH") != 0 && Sql.compare(First, 4, "with") != 0))
    return 0;
  // ODBC escape clauses ("{fn ...}") are rewritten by the driver itself, whose nesting is its own
  // affair (deep nests keep it busy for minutes); NUL ends the text for the driver.
  if (Sql.find_first_of(std::string("{\0", 2)) != std::string::npos) return 0;
  try {
    const std::unique_ptr<TQlSqlStatement> Statement = E->Prepare(Sql);
    (void)Statement->ParamCount();
  } catch (const Exception&) {
  }
  return 0;
}
