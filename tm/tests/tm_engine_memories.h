// Memories on every engine the tests can start: the embedded SQLite memory, the private MariaDB
// server (its own client and its ODBC driver) and the private Firebird server. A connection for
// each, the reason a test skips when an engine is absent, and the fixture of the tests that run
// on every engine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/tests/test_temp_folder.h"
#include "tm/database/ql_database.h"
#include "tm/database/tests/db_test_servers.h"
#include "tm/database/tests/firebird_test_server.h"
#include "tm/tm_locks.h"
#include "tm/tm_stemmers.h"

namespace ql::tmtest {

enum TTmEngine { teSqlite, teMariaDb, teOdbcMariaDb, teFirebird, teParadox };

struct TTmEngineRow {
  const char* Name;
  TTmEngine Engine;
};

inline constexpr TTmEngineRow TmEngineRows[] = {{"Embedded", teSqlite},
                                               {"MariaDb", teMariaDb},
                                               {"OdbcMariaDb", teOdbcMariaDb},
                                               {"Firebird", teFirebird}};
// The local tables, instantiated by the suites whose operations they give.
inline constexpr TTmEngineRow ParadoxEngineRow{"Paradox", teParadox};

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
    case teParadox:
      std::filesystem::create_directories(Local);
      Db.CreateConnection(dtParadox, {}, Utf8ToWide(Local), {}, {}, {}, {}, false);
      break;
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

// A temporary folder whose "locks" folder holds the memory lock files while it lives.
class TTmTempFolder : public qltest::TTempFolder {
 public:
  explicit TTmTempFolder(const char* Prefix) : TTempFolder(Prefix) { SetTmLockFolder((Path() / "locks").string()); }
  ~TTmTempFolder() { SetTmLockFolder({}); }
};

// Tests on every engine: the Snowball stemmers registered, the engine's server running (else the
// test skips), a folder with the lock files, and Db connected to a new, empty database. A derived
// SetUp calls this one first and returns when IsSkipped() or HasFatalFailure().
class TTmEngineTest : public ::testing::TestWithParam<TTmEngineRow> {
 protected:
  void SetUp() override {
    RegisterSnowballStemmers();
    std::string Error;
    const std::string Skip = EngineSkipReason(GetParam().Engine, Error);
    ASSERT_TRUE(Error.empty()) << Error;
    if (!Skip.empty()) GTEST_SKIP() << Skip;
    Temp = std::make_unique<TTmTempFolder>("qpr2q7p-tm");
    Folder = Temp->Path();
    ConnectEngine(Db, GetParam().Engine, Folder);
  }
  // Derived TearDowns free their memories first, then call this one.
  void TearDown() override {
    Db.Disconnect();
    Temp.reset();
  }

 public:
  std::unique_ptr<TTmTempFolder> Temp;
  std::filesystem::path Folder;
  TQlDatabase Db;
};

}  // namespace ql::tmtest
