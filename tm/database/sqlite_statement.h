#pragma once
// The SQLite statements of the engines that keep a folder's tables in SQLite in memory (the
// folder engine and its dBase reader and writer): a failure is a database error with SQLite's
// own message.
#include <sqlite3.h>

#include "core/str_utils.h"
#include "tm/database/ql_database.h"

namespace ql {

// A prepared statement, finalized with its owner.
class TSqlitePrepared {
 public:
  TSqlitePrepared(sqlite3* Db, const AnsiString& Sql) : FDb(Db) {
    if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &S, nullptr) != SQLITE_OK)
      throw QlDBException(Utf8ToWide(sqlite3_errmsg(Db)));
  }
  TSqlitePrepared(const TSqlitePrepared&) = delete;
  TSqlitePrepared& operator=(const TSqlitePrepared&) = delete;
  ~TSqlitePrepared() { sqlite3_finalize(S); }
  // True while it gives a row.
  bool Step() {
    const int Rc = sqlite3_step(S);
    if (Rc == SQLITE_ROW) return true;
    if (Rc != SQLITE_DONE) throw QlDBException(Utf8ToWide(sqlite3_errmsg(FDb)));
    return false;
  }
  // Ready to run again, its parameters unbound.
  void Reset() {
    sqlite3_reset(S);
    sqlite3_clear_bindings(S);
  }
  sqlite3_stmt* S = nullptr;

 private:
  sqlite3* FDb;
};

// Runs statements that give no rows.
inline void SqliteExec(sqlite3* Db, const AnsiString& Sql) {
  char* Error = nullptr;
  if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
    const AnsiString Message = Error ? Error : "error";
    sqlite3_free(Error);
    throw QlDBException(Utf8ToWide(Message));
  }
}

}  // namespace ql
