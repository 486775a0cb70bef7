// Memories on every engine the tests can start: the embedded SQLite memory, the private MariaDB
// server (its own client and its ODBC driver) and the private Firebird server. A connection for
// each, and the reason a test skips when an engine is absent.
#pragma once

#include <filesystem>
#include <string>

#include "tm/ql_database.h"
#include "tm/tests/db_test_servers.h"
#include "tm/tests/firebird_test_server.h"

namespace ql::tmtest {

enum TTmEngine { teSqlite, teMariaDb, teOdbcMariaDb, teFirebird };

struct TTmEngineRow {
  const char* Name;
  TTmEngine Engine;
};

inline constexpr TTmEngineRow TmEngineRows[] = {{"Embedded", teSqlite},
                                               {"MariaDb", teMariaDb},
                                               {"OdbcMariaDb", teOdbcMariaDb},
                                               {"Firebird", teFirebird}};

// Empty when the engine can run here; else why not (the test skips). A server that is installed
// but fails to start gives Error.
inline std::string EngineSkipReason(TTmEngine Engine, std::string& Error) {
  if (Engine == teMariaDb || Engine == teOdbcMariaDb) {
    dbtest::TMariaDbTestServer& Server = dbtest::TMariaDbTestServer::Instance();
    if (!Server.Available()) {
      Error = Server.Error();
      return Server.SkipReason();
    }
  }
  if (Engine == teFirebird) {
    dbtest::TFirebirdTestServer& Server = dbtest::TFirebirdTestServer::Instance();
    if (!Server.Available()) {
      Error = Server.Error();
      return Server.SkipReason();
    }
  }
  if (Engine == teOdbcMariaDb && dbtest::TOdbcTestConfig::Instance().MariaDbDriver().empty())
    return "the MariaDB ODBC driver (package odbc-mariadb) is not installed";
  return {};
}

// A connection to a new, empty database of the engine; file engines keep theirs in Folder.
inline void ConnectEngine(TQlDatabase& Db, TTmEngine Engine, const std::filesystem::path& Folder) {
  static int Made = 0;
  const std::string Local = (Folder / ("tm" + std::to_string(++Made))).string();
  switch (Engine) {
    case teSqlite: Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Local), {}, {}, {}, {}, false); break;
    case teMariaDb: {
      dbtest::TMariaDbTestServer& Server = dbtest::TMariaDbTestServer::Instance();
      Db.CreateConnection(dtMySQL, {}, Utf8ToWide(Server.CreateDatabase()), {}, Utf8ToWide(Server.User),
                          Utf8ToWide(Server.Password), {}, false);
      Db.SetParamsText(Utf8ToWide("Socket=" + Server.Socket));
      break;
    }
    case teOdbcMariaDb: {
      dbtest::TMariaDbTestServer& Server = dbtest::TMariaDbTestServer::Instance();
      Db.CreateConnection(dtAdo, {},
                          Utf8ToWide("Driver=QlMariaDB;Server=127.0.0.1;Port=" + std::to_string(Server.Port) +
                                     ";CHARSET=utf8mb4;DATABASE=" + Server.CreateDatabase()),
                          {}, Utf8ToWide(Server.User), Utf8ToWide(Server.Password), {}, false);
      break;
    }
    case teFirebird: {
      dbtest::TFirebirdTestServer& Server = dbtest::TFirebirdTestServer::Instance();
      Db.CreateConnection(dtInterbase, {}, Utf8ToWide(Server.CreateDatabase()), Utf8ToWide(Server.Address()),
                          Utf8ToWide(Server.User), Utf8ToWide(Server.Password), {}, false);
      break;
    }
  }
}

}  // namespace ql::tmtest
