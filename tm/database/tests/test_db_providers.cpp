// The same provider table against every real back-end: SQLite in a database folder, the MariaDB
// client on a private server, dbExpress MySQL over the loopback port, and both through ODBC.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/code_pages.h"
#include "core/exceptions.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/sql_engine.h"
#include "tm/database/tests/db_test_servers.h"
#include "tm/database/tests/firebird_test_server.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using dbtest::TFirebirdTestServer;
using dbtest::TMariaDbTestServer;
using dbtest::TOdbcTestConfig;

// The driver manager keeps the configuration it read first: point it at ours before any test runs.
const bool OdbcConfigured = (TOdbcTestConfig::Instance(), true);

enum TBackend { bSqlite, bMariaDb, bDbExpress, bOdbcSqlite, bOdbcMariaDb, bInterbase };

struct TBackendRow {
  const char* Name;
  TBackend Backend;
  const char* LoginError;  // part of the message of a refused login
};

const TBackendRow Backends[] = {
    {"SQLite", bSqlite, "does not exist"},
    {"MariaDbNative", bMariaDb, "Access denied"},
    {"DbExpressMySql", bDbExpress, "Access denied"},
    {"OdbcSqlite", bOdbcSqlite, "connect failed"},
    {"OdbcMariaDb", bOdbcMariaDb, "Access denied"},
    {"DbExpressInterbase", bInterbase, "user name and password are not defined"},
};

class ProviderTest : public ::testing::TestWithParam<TBackendRow> {
 protected:
  void SetUp() override {
    char Pattern[] = "/tmp/qpr2q7p-dbtest-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    const TBackend B = GetParam().Backend;
    if (B == bMariaDb || B == bDbExpress || B == bOdbcMariaDb) {
      TMariaDbTestServer& Server = TMariaDbTestServer::Instance();
      if (!Server.Available()) {
        ASSERT_TRUE(Server.Error().empty()) << Server.Error();
        GTEST_SKIP() << Server.SkipReason();
      }
    }
    if (B == bInterbase) {
      TFirebirdTestServer& Server = TFirebirdTestServer::Instance();
      if (!Server.Available()) {
        ASSERT_TRUE(Server.Error().empty()) << Server.Error();
        GTEST_SKIP() << Server.SkipReason();
      }
    }
    if ((B == bOdbcSqlite && TOdbcTestConfig::Instance().SqliteDriver().empty()) ||
        (B == bOdbcMariaDb && TOdbcTestConfig::Instance().MariaDbDriver().empty()))
      GTEST_SKIP() << "the ODBC driver (package libsqliteodbc or odbc-mariadb) is not installed";
    Configure(Db, true);
  }
  void TearDown() override {
    Db.Disconnect();
    std::error_code E;
    fs::remove_all(Folder, E);
  }

  // The connection of the row; with Good false the login or the database is wrong.
  void Configure(TQlDatabase& D, bool Good) {
    TMariaDbTestServer& Server = TMariaDbTestServer::Instance();
    const WideString User = Utf8ToWide(Server.User);
    const WideString Password = Utf8ToWide(Good ? Server.Password : "wrong" + Server.Password);
    switch (GetParam().Backend) {
      case bSqlite:
        D.CreateConnection(dtDbisam, {}, Utf8ToWide((Good ? Folder : Folder / "missing").string()), {}, {}, {}, {},
                           false);
        break;
      case bMariaDb:
        if (DatabaseName.empty()) DatabaseName = Server.CreateDatabase();
        D.CreateConnection(dtMySQL, {}, Utf8ToWide(DatabaseName), {}, User, Password, {}, false);
        D.SetParamsText(Utf8ToWide("Socket=" + Server.Socket));
        break;
      case bDbExpress:
        if (DatabaseName.empty()) DatabaseName = Server.CreateDatabase();
        D.CreateConnection(dtMySql323, {}, Utf8ToWide(DatabaseName), Utf8ToWide("127.0.0.1:" + std::to_string(Server.Port)),
                           User, Password, {}, false);
        break;
      case bOdbcSqlite: {
        TOdbcTestConfig::Instance();
        const fs::path File = (Good ? Folder : Folder / "missing") / "test.db";
        D.CreateConnection(dtAdo, {}, Utf8ToWide("Driver=QlSQLite3;Database=" + File.string() + ";NoCreat=" + (Good ? "0" : "1")),
                           {}, {}, {}, {}, false);
        break;
      }
      case bOdbcMariaDb: {
        if (DatabaseName.empty()) DatabaseName = Server.CreateDatabase();
        // The driver manager reads odbc.ini once per process: the database goes into the connection string.
        TOdbcTestConfig::Instance().WriteDataSources("[QlMariaDbDsn]\nDriver=QlMariaDB\nServer=127.0.0.1\nPort=" +
                                                     std::to_string(Server.Port) + "\nCHARSET=utf8mb4\n");
        D.CreateConnection(dtAdo, {}, Utf8ToWide("DSN=QlMariaDbDsn;DATABASE=" + DatabaseName), {}, User, Password, {},
                           false);
        break;
      }
      case bInterbase: {
        TFirebirdTestServer& Firebird = TFirebirdTestServer::Instance();
        if (DatabaseName.empty()) DatabaseName = Firebird.CreateDatabase();
        D.CreateConnection(dtInterbase, {}, Utf8ToWide(DatabaseName), Utf8ToWide(Firebird.Address()),
                           Utf8ToWide(Firebird.User), Utf8ToWide(Good ? Firebird.Password : "wrong" + Firebird.Password),
                           {}, false);
        break;
      }
    }
  }

  // The password of the row's server, empty for back-ends without one.
  std::string ServerPassword() const {
    if (GetParam().Backend == bInterbase) return TFirebirdTestServer::Instance().Password;
    return TMariaDbTestServer::Instance().Password;
  }

  // QLTEST (ID integer key, NAME text 100 with a unique case-insensitive index, NOTE memo, DATA
  // blob, STAMP date and time), made by the statement builder.
  void CreateTestTable() {
    Db.Connect();
    Db.BeginCreateTable("QLTEST", nullptr);
    Db.AddField("ID", ftInteger, true);
    Db.AddField("NAME", ftString, true, 100);
    Db.AddField("NOTE", ftMemo, false, 2000);
    Db.AddField("DATA", ftBlob, false, 400);
    Db.AddField("STAMP", ftDateTime, false);
    Db.AddPrimaryKey({"ID"});
    Db.AddIndex("QLTEST", {"NAME"}, ixUnique | ixCaseInsensitive);
    Db.EndFieldList();
    Db.ExecuteCreateTable();
  }

  void InsertRow(int Id, const TQlVariant& Name) {
    auto Query = Db.CreateQuery("INSERT INTO QLTEST (ID, NAME) VALUES (:ID, :NAME)", false);
    Db.SetParamByName(*Query, "ID;NAME", {TQlVariant(Id), Name});
    Db.ExecQuery(*Query);
  }

  int CountRows() {
    auto Query = Db.CreateQuery("SELECT COUNT(*) AS N FROM QLTEST", false);
    Db.OpenDataSet(*Query);
    return static_cast<int>(Query->Field(0).Value().AsInteger());
  }

  fs::path Folder;
  std::string DatabaseName;
  TQlDatabase Db;
};

TEST_P(ProviderTest, CreatesListsAndDescribesTables) {
  CreateTestTable();
  std::vector<AnsiString> Tables;
  Db.GetTableNames(Tables);
  EXPECT_NE(std::find_if(Tables.begin(), Tables.end(), [](const AnsiString& T) { return T == "QLTEST" || T == "qltest"; }),
            Tables.end());
  EXPECT_TRUE(Db.TableExists("qltest"));
  EXPECT_FALSE(Db.TableExists("QLOTHER"));
  EXPECT_EQ(Db.GetKeyFields("QLTEST"), "ID");
  auto Table = Db.CreateTable("QLTEST", true);
  Db.OpenDataSet(*Table);
  ASSERT_EQ(Table->FieldCount(), 5);
  std::vector<AnsiString> Names = Table->FieldNames();
  for (AnsiString& N : Names) std::transform(N.begin(), N.end(), N.begin(), ::toupper);
  EXPECT_EQ(Names, (std::vector<AnsiString>{"ID", "NAME", "NOTE", "DATA", "STAMP"}));
  EXPECT_EQ(Db.GetFieldLength(Table->FieldByName("NAME")), 100);
  EXPECT_EQ(Db.GetFieldLength(Table->FieldByName("DATA")), 0);
  // The unique case-insensitive index refuses a second name that differs only in case.
  InsertRow(1, "Alpha");
  // The row count the MySQL client reads from the catalogue (for progress: an estimate, which the
  // server gathers when it gets round to it); the others keep none.
  const bool KeepsCount = GetParam().Backend == bMariaDb || GetParam().Backend == bDbExpress;
  ASSERT_NE(Db.GetProvider().GetConnection(), nullptr);
  const int64_t Kept = Db.GetProvider().GetConnection()->KeptRowCount("QLTEST");
  if (KeepsCount) EXPECT_TRUE(Kept == 0 || Kept == 1) << Kept;
  else EXPECT_EQ(Kept, -1);
  EXPECT_EQ(Db.GetProvider().GetConnection()->KeptRowCount("QLOTHER"), -1);
  EXPECT_THROW(InsertRow(2, GetParam().Backend == bSqlite ? "ALPHA" : "Alpha"), Exception);
  auto Dropped = Db.CreateTable("QLTEST", false);
  Db.DropTable(*Dropped);
  EXPECT_FALSE(Db.TableExists("QLTEST"));
}

TEST_P(ProviderTest, InsertLocateEditPost) {
  CreateTestTable();
  auto Table = Db.CreateTable("QLTEST", false);
  Db.OpenDataSet(*Table);
  for (int Id = 1; Id <= 3; ++Id) {
    Table->Append();
    Table->FieldByName("ID").SetValue(TQlVariant(Id));
    Table->FieldByName("NAME").SetValue(TQlVariant("Row " + std::to_string(Id)));
    Db.Post(*Table);
  }
  const TQlVariant Key[] = {TQlVariant("ROW 2")};
  ASSERT_TRUE(Table->Locate("NAME", Key, true));
  EXPECT_EQ(Table->FieldByName("ID").Value().AsInteger(), 2);
  EXPECT_FALSE(Table->Locate("NAME", Key, false));
  Table->Edit();
  Table->FieldByName("NOTE").SetValue(TQlVariant("edited"));
  Db.Post(*Table);

  auto Reread = Db.CreateTable("qltest", true);
  Db.OpenDataSet(*Reread);
  EXPECT_EQ(Reread->RecordCount(), 3);
  const TQlVariant Id2[] = {TQlVariant(2)};
  ASSERT_TRUE(Reread->Locate("ID", Id2, false));
  EXPECT_EQ(Reread->FieldByName("NOTE").AsString(), "edited");
  const TQlVariant Id1[] = {TQlVariant(1)};
  ASSERT_TRUE(Reread->Locate("ID", Id1, false));
  EXPECT_TRUE(Reread->FieldByName("NOTE").IsNull());
  EXPECT_THROW(Reread->Edit(), QlDBException);
}

TEST_P(ProviderTest, ParametersOfEveryType) {
  CreateTestTable();
  TQlDateTime Day;
  ASSERT_TRUE(SqlTextToDateTime("2024-02-29", Day));
  const std::string Bytes("\x00\x01\xFF'\\;", 6);
  auto Insert =
      Db.CreateQuery("INSERT INTO QLTEST (ID, NAME, NOTE, DATA, STAMP) VALUES (:ID, :NAME, :NOTE, :DATA, :STAMP)", true);
  Db.SetParams(*Insert, {TQlVariant(int64_t{7}), TQlVariant("eight-bit"), TQlVariant(u"wide \u00e9"),
                         TQlVariant(TQlBytes{Bytes}), TQlVariant(Day)});
  Db.ExecQuery(*Insert);
  Db.SetParams(*Insert, {TQlVariant(8), TQlVariant("nulls"), TQlVariant(), TQlVariant(), TQlVariant()});
  Db.ExecQuery(*Insert);

  auto Select = Db.CreateQuery("SELECT ID, NAME, NOTE, DATA, STAMP FROM QLTEST WHERE ID = :ID", true);
  Db.SetParamByName(*Select, "ID", {TQlVariant(7)});
  Db.OpenDataSet(*Select);
  ASSERT_EQ(Select->RecordCount(), 1);
  EXPECT_EQ(Select->FieldByName("ID").Value().AsInteger(), 7);
  EXPECT_EQ(Select->FieldByName("NAME").AsString(), "eight-bit");
  EXPECT_EQ(GetFieldUtf8Text(*Select, "NOTE"), u"wide \u00e9");
  EXPECT_EQ(Select->FieldByName("DATA").AsString(), Bytes);
  EXPECT_EQ(Select->FieldByName("STAMP").AsString().substr(0, 10), "2024-02-29");
  Select->Close();
  Db.SetParamByName(*Select, "ID", {TQlVariant(8)});
  Db.OpenDataSet(*Select);
  ASSERT_EQ(Select->RecordCount(), 1);
  EXPECT_TRUE(Select->FieldByName("NOTE").IsNull());
  EXPECT_TRUE(Select->FieldByName("DATA").IsNull());
  EXPECT_TRUE(Select->FieldByName("STAMP").IsNull());
}

TEST_P(ProviderTest, UnicodeAndCodePageRoundTrip) {
  CreateTestTable();
  const WideString Unicode = u"Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 \u0645\u0631\u062d\u0628\u0627";
  const WideString Western = u"Gr\u00fc\u00dfe \u00e0 \u20ac";
  auto Table = Db.CreateTable("QLTEST", false);
  Db.OpenDataSet(*Table);
  Table->Append();
  Table->FieldByName("ID").SetValue(TQlVariant(1));
  SetFieldUtf8Text(*Table, "NAME", Unicode);
  // A memo is a byte column on some back-ends (MySQL keeps it as BLOB): those take UTF-8 here.
  const bool NoteIsBytes = IsByteField(Table->FieldByName("NOTE").DataType);
  if (NoteIsBytes) SetFieldUtf8Text(*Table, "NOTE", Unicode);
  else SetFieldWideText(*Table, "NOTE", Unicode, 1252);
  SetFieldWideText(*Table, "DATA", Western, 1252);
  Db.Post(*Table);

  auto Reread = Db.CreateTable("QLTEST", true);
  Db.OpenDataSet(*Reread);
  ASSERT_EQ(Reread->RecordCount(), 1);
  EXPECT_EQ(GetFieldUtf8Text(*Reread, "NAME"), Unicode);
  EXPECT_EQ(GetFieldWideText(*Reread, "NAME", 1252), Unicode);
  // The byte column holds the text in the code page, one byte a character.
  EXPECT_EQ(Reread->FieldByName("DATA").AsString(), WideToAnsi(Western, 1252));
  EXPECT_EQ(Reread->FieldByName("DATA").AsString().size(), Western.size());
  EXPECT_EQ(GetFieldWideText(*Reread, "DATA", 1252), Western);
  if (!NoteIsBytes) {
    EXPECT_EQ(GetFieldWideText(*Reread, "NOTE", 1252), Unicode);
  }
  EXPECT_EQ(GetFieldUtf8Text(*Reread, "NOTE"), Unicode);
}

TEST_P(ProviderTest, RefusedLoginGivesTheBackEndsMessage) {
  TQlDatabase Bad;
  Configure(Bad, false);
  try {
    Bad.Connect();
    FAIL() << "connected with a wrong login";
  } catch (const QlDBException& E) {
    EXPECT_NE(std::string(E.what()).find(GetParam().LoginError), std::string::npos) << E.what();
  }
  EXPECT_FALSE(Bad.IsConnected());
  // The password never shows in the message.
  if (!ServerPassword().empty()) {
    try {
      Bad.Connect();
    } catch (const Exception& E) {
      EXPECT_EQ(std::string(E.what()).find(ServerPassword()), std::string::npos);
    }
  }
}

struct TInjection {
  const char* Name;
  const char* Text;
};

const TInjection Injections[] = {
    {"SingleQuote", "O'Brien"},
    {"DoubleQuote", "say \"hi\""},
    {"Backslash", "C:\\path\\"},
    {"BackslashQuote", "\\' OR 1=1 -- "},
    {"Semicolon", "x'); DROP TABLE QLTEST; --"},
    {"Comment", "-- comment"},
    {"OrTrue", "' OR '1'='1"},
    {"Backtick", "`QLTEST`"},
    {"ColonName", ":ID"},
};

TEST_P(ProviderTest, InjectionPayloadsStayData) {
  CreateTestTable();
  int Id = 0;
  for (const TInjection& Row : Injections) {
    SCOPED_TRACE(Row.Name);
    InsertRow(++Id, TQlVariant(AnsiString(Row.Text)));
    // Found as the one row it is, never as every row.
    auto Query = Db.CreateQuery("SELECT ID, NAME FROM QLTEST WHERE NAME = :NAME", false);
    Db.SetParamByName(*Query, "NAME", {TQlVariant(AnsiString(Row.Text))});
    Db.OpenDataSet(*Query);
    ASSERT_EQ(Query->RecordCount(), 1);
    EXPECT_EQ(Query->FieldByName("NAME").AsString(), Row.Text);
    EXPECT_EQ(Query->FieldByName("ID").Value().AsInteger(), Id);
    // As a table or field name it names nothing and changes no statement.
    auto Table = Db.CreateTable(Row.Text, false);
    EXPECT_THROW(Db.OpenDataSet(*Table), QlDBException);
    auto Named = Db.CreateTable(AnsiString("QLTEST") + Row.Text, false);
    EXPECT_THROW(Db.OpenDataSet(*Named), QlDBException);
    EXPECT_THROW(Db.BeginCreateTable(Row.Text, nullptr), QlDBException);
    auto Valid = Db.CreateTable("QLTEST", false);
    Db.OpenDataSet(*Valid);
    EXPECT_EQ(Valid->FindField(Row.Text), nullptr);
    const TQlVariant Key[] = {TQlVariant(AnsiString(Row.Text))};
    ASSERT_TRUE(Valid->Locate("NAME", Key, false));
    EXPECT_EQ(Valid->FieldByName("ID").Value().AsInteger(), Id);
    // Edited through the table dataset, the text still is data.
    Valid->Edit();
    Valid->FieldByName("NOTE").SetValue(TQlVariant(AnsiString(Row.Text)));
    Db.Post(*Valid);
    EXPECT_EQ(CountRows(), Id);
  }
  EXPECT_TRUE(Db.TableExists("QLTEST"));
}

// A text with a NUL character inside is written and read whole, through a statement's parameters
// and through a table dataset, as Unicode and as 8-bit text.
TEST_P(ProviderTest, TextsWithNulAreWrittenWhole) {
  CreateTestTable();
  const WideString Wide(u"wide\0after \u00e9", 12);
  const AnsiString Bytes("bytes\0after", 11);
  auto Insert = Db.CreateQuery("INSERT INTO QLTEST (ID, NAME, NOTE) VALUES (:ID, :NAME, :NOTE)", true);
  Db.SetParams(*Insert, {TQlVariant(1), TQlVariant(Wide), TQlVariant(Bytes)});
  Db.ExecQuery(*Insert);
  auto Table = Db.CreateTable("QLTEST", false);
  Db.OpenDataSet(*Table);
  Table->Append();
  Table->FieldByName("ID").SetValue(TQlVariant(2));
  Table->FieldByName("NAME").SetValue(TQlVariant(Bytes));
  Table->FieldByName("NOTE").SetValue(TQlVariant(Wide));
  Db.Post(*Table);

  // Stored bytes, counted by the server.
  const bool Sqlite = GetParam().Backend == bSqlite || GetParam().Backend == bOdbcSqlite;
  const char* Octets = Sqlite ? "LENGTH(CAST(%s AS BLOB))" : GetParam().Backend == bInterbase ? "OCTET_LENGTH(%s)" : "LENGTH(%s)";
  auto LengthOf = [&](const char* Column) {
    char Expression[64];
    std::snprintf(Expression, sizeof Expression, Octets, Column);
    return AnsiString(Expression);
  };
  auto Select = Db.CreateQuery("SELECT ID, NAME, NOTE, " + LengthOf("NAME") + ", " + LengthOf("NOTE") +
                                   " FROM QLTEST ORDER BY ID",
                               false);
  Db.OpenDataSet(*Select);
  std::map<std::pair<int64_t, std::string>, std::pair<WideString, int64_t>> Read;
  for (Select->First(); !Select->Eof(); Select->Next())
    for (int C : {1, 2})
      Read[{Select->Field(0).Value().AsInteger(), Select->Field(C).FieldName}] = {
          GetFieldUtf8Text(*Select, Select->Field(C).FieldName), Select->Field(C + 2).Value().AsInteger()};
  const struct {
    const char* Name;
    int Id;
    const char* Column;
    WideString Expected;
  } Cases[] = {{"ParameterWide", 1, "NAME", Wide},
               {"ParameterBytes", 1, "NOTE", Utf8ToWide(Bytes)},
               {"TableBytes", 2, "NAME", Utf8ToWide(Bytes)},
               {"TableWide", 2, "NOTE", Wide}};
  // Read back whole, through the ODBC drivers too (which cut what they give as characters at a
  // NUL); the server's own count of the stored bytes agrees.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const auto& Got = Read[std::make_pair(int64_t{Case.Id}, std::string(Case.Column))];
    EXPECT_EQ(Got.second, static_cast<int64_t>(WideToUtf8(Case.Expected).size()));
    EXPECT_EQ(Got.first, Case.Expected);
  }
  // A table read and a look-up by key give them whole as well.
  auto Reread = Db.CreateTable("QLTEST", true);
  Db.OpenDataSet(*Reread);
  const TQlVariant Two(2);
  ASSERT_TRUE(Reread->Locate("ID", std::span<const TQlVariant>(&Two, 1), false));
  EXPECT_EQ(GetFieldUtf8Text(*Reread, "NAME"), Utf8ToWide(Bytes));
  EXPECT_EQ(GetFieldUtf8Text(*Reread, "NOTE"), Wide);
}

// A query's ORDER BY and LIMIT hold through every engine, also where the ODBC engine reads the
// texts of SQLite whole (through a query around the user's): by name, by column number, by a
// column the result does not hold, with a collation, and the field names stay the query's own.
TEST_P(ProviderTest, OrderedQueriesKeepTheirOrder) {
  CreateTestTable();
  const char* Names[] = {"delta", "alpha", "echo", "charlie", "bravo", "Foxtrot"};
  for (int Id = 1; Id <= 6; ++Id) InsertRow(Id, TQlVariant(Names[Id - 1]));
  auto Note = Db.CreateQuery("UPDATE QLTEST SET NOTE = :NOTE WHERE ID = 3", true);
  Db.SetParams(*Note, {TQlVariant(WideString(u"with\0nul", 8))});
  Db.ExecQuery(*Note);
  const bool Sqlite = GetParam().Backend == bSqlite || GetParam().Backend == bOdbcSqlite;
  const struct {
    const char* Name;
    const char* Sql;
    const char* Expected;  // the first column of each row
    bool SqliteOnly = false;
    bool NoFirebird = false;
  } Rows[] = {
      {"ByName", "SELECT ID, NAME, NOTE FROM QLTEST WHERE ID < 6 ORDER BY NAME", "2,5,4,1,3"},
      {"Descending", "SELECT ID, NAME FROM QLTEST WHERE ID < 6 ORDER BY NAME DESC", "3,1,4,5,2"},
      {"ByNumber", "SELECT NAME, ID FROM QLTEST WHERE ID < 6 ORDER BY 1 DESC", "echo,delta,charlie,bravo,alpha"},
      {"Limit", "SELECT ID, NAME FROM QLTEST WHERE ID < 6 ORDER BY NAME LIMIT 2 OFFSET 1", "5,4", false, true},
      {"ByColumnNotSelected", "SELECT NAME, NOTE FROM QLTEST WHERE ID < 6 ORDER BY ID DESC",
       "bravo,charlie,echo,alpha,delta"},
      {"Collation", "SELECT ID, NAME FROM QLTEST WHERE ID IN (2, 6) ORDER BY NAME COLLATE NOCASE DESC", "6,2", true},
      {"InnerOrderAndOuterLimit",
       "SELECT ID, NAME FROM (SELECT ID, NAME FROM QLTEST ORDER BY ID) T WHERE ID < 6 ORDER BY NAME DESC LIMIT 2",
       "3,1", false, true},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    if ((Row.SqliteOnly && !Sqlite) || (Row.NoFirebird && GetParam().Backend == bInterbase)) continue;
    auto Query = Db.CreateQuery(Row.Sql, false);
    Db.OpenDataSet(*Query);
    std::string Got;
    for (Query->First(); !Query->Eof(); Query->Next()) {
      Got += (Got.empty() ? "" : ",") + Query->Field(0).Value().AsString();
      if (Query->FindField("NOTE") && !Query->FieldByName("NOTE").IsNull()) {
        EXPECT_EQ(GetFieldUtf8Text(*Query, "NOTE"), WideString(u"with\0nul", 8)) << "read whole";
      }
    }
    EXPECT_EQ(Got, Row.Expected);
    EXPECT_EQ(Query->Field(0).FieldName == "ID" || Query->Field(0).FieldName == "NAME", true) << Query->Field(0).FieldName;
  }
}

// Every row and value of a dataset, read from the start.
std::vector<std::vector<TQlVariant>> ReadAll(TQlDataSet& DataSet) {
  std::vector<std::vector<TQlVariant>> Rows;
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
    Rows.emplace_back();
    for (int I = 0; I < DataSet.FieldCount(); ++I) Rows.back().push_back(DataSet.Field(I).Value());
  }
  return Rows;
}

// A forward-only read gives the rows and values of the full read, also where a column's kind
// changes from row to row (text, null, longer and shorter text) and texts pass the engines'
// buffers; it can start over, and refuses what needs the rows held.
TEST_P(ProviderTest, ForwardOnlyReadsGiveTheRowsOfTheFullRead) {
  CreateTestTable();
  WideString LongNote;
  for (int I = 0; I < 300; ++I) LongNote += u"\u00e9t\u00e9 ";
  TQlDateTime Day;
  ASSERT_TRUE(SqlTextToDateTime("2024-02-29 10:20:30", Day));
  auto Insert = Db.CreateQuery("INSERT INTO QLTEST (ID, NAME, NOTE, DATA, STAMP) VALUES (:ID, :NAME, :NOTE, :DATA, :STAMP)",
                               true);
  const std::vector<std::vector<TQlVariant>> Inserted = {
      {TQlVariant(1), TQlVariant("short"), TQlVariant(LongNote), TQlVariant(TQlBytes{std::string("\x00\x01\xFF", 3)}),
       TQlVariant(Day)},
      {TQlVariant(2), TQlVariant(u"Gr\u00fc\u00dfe \U0001F600"), TQlVariant(), TQlVariant(), TQlVariant()},
      {TQlVariant(3), TQlVariant(AnsiString(99, 'n')), TQlVariant("x"), TQlVariant(TQlBytes{std::string(300, 'b')}),
       TQlVariant()},
      {TQlVariant(4), TQlVariant("after the long one"), TQlVariant(u"\u65e5\u672c"), TQlVariant(TQlBytes{"b"}),
       TQlVariant(Day)},
  };
  for (const auto& Row : Inserted) {
    Db.SetParams(*Insert, Row);
    Db.ExecQuery(*Insert);
  }

  auto Full = Db.CreateTable("QLTEST", true);
  Db.OpenDataSet(*Full);
  const auto Expected = ReadAll(*Full);
  ASSERT_EQ(Expected.size(), Inserted.size());

  auto Forward = Db.CreateTable("QLTEST", false);
  Forward->ForwardOnly = true;
  Db.OpenDataSet(*Forward);
  EXPECT_FALSE(Forward->IsEmpty());
  EXPECT_EQ(Forward->FieldNames(), Full->FieldNames());
  Full->First();
  EXPECT_TRUE(GetFieldWideText(*Forward, "NOTE", 1252) == GetFieldWideText(*Full, "NOTE", 1252));
  EXPECT_TRUE(ReadAll(*Forward) == Expected);
  EXPECT_TRUE(Forward->Eof());
  EXPECT_EQ(Forward->RecordCount(), 4);
  EXPECT_TRUE(Forward->FieldByName("NAME").IsNull());  // no row past the end
  // Once more from the start: the statement runs again.
  EXPECT_TRUE(ReadAll(*Forward) == Expected);
  Forward->First();
  EXPECT_EQ(Forward->RecNo(), 0);
  Forward->Next();
  EXPECT_EQ(Forward->RecNo(), 1);
  EXPECT_EQ(Forward->RecordCount(), 2);
  const TQlVariant Key[] = {TQlVariant(2)};
  EXPECT_THROW(Forward->Locate("ID", Key, false), EAssertionFailed);
  EXPECT_THROW(Forward->SetRecNo(0), EAssertionFailed);
  EXPECT_THROW(Forward->Edit(), EAssertionFailed);
  EXPECT_THROW(Forward->Append(), EAssertionFailed);
  Forward->Close();
  EXPECT_FALSE(Forward->Active());

  // Queries with parameters, run again with new values; an empty result is empty at once.
  auto FullQuery = Db.CreateQuery("SELECT ID, NAME, NOTE, DATA, STAMP FROM QLTEST WHERE ID > :ID ORDER BY ID", true);
  auto ForwardQuery = Db.CreateQuery("SELECT ID, NAME, NOTE, DATA, STAMP FROM QLTEST WHERE ID > :ID ORDER BY ID", true);
  ForwardQuery->ForwardOnly = true;
  for (int From : {0, 2, 4}) {
    SCOPED_TRACE(From);
    for (TQlDataSet* Query : {FullQuery.get(), ForwardQuery.get()}) {
      Query->Close();
      Db.SetParamByName(*Query, "ID", {TQlVariant(From)});
      Db.OpenDataSet(*Query);
    }
    EXPECT_EQ(ForwardQuery->IsEmpty(), From == 4);
    EXPECT_EQ(ForwardQuery->Eof(), From == 4);
    EXPECT_TRUE(ReadAll(*ForwardQuery) == ReadAll(*FullQuery));
  }
  // A statement run for no rows ends the read first.
  Db.SetParamByName(*ForwardQuery, "ID", {TQlVariant(0)});
  ForwardQuery->Close();
  Db.OpenDataSet(*ForwardQuery);
  ForwardQuery->SetPrepared(false);
  EXPECT_TRUE(ForwardQuery->Eof());
  EXPECT_TRUE(ForwardQuery->FieldByName("ID").IsNull());
}

struct TLocateRow {
  const char* Name;
  const char* Fields;
  std::vector<TQlVariant> Values;
  bool CaseInsensitive;
  int Id;  // of the row found; 0: none
};

// LOC (ID, K1, K2): texts that differ in case only, numbers as text, a null, an empty text.
const std::vector<std::vector<TQlVariant>> LocateTable = {
    {TQlVariant(1), TQlVariant("abc"), TQlVariant("x")},     {TQlVariant(2), TQlVariant("ABC"), TQlVariant("x")},
    {TQlVariant(3), TQlVariant("5"), TQlVariant("y")},       {TQlVariant(4), TQlVariant("5.0"), TQlVariant("y")},
    {TQlVariant(5), TQlVariant(), TQlVariant("x")},          {TQlVariant(6), TQlVariant(u"Stra\u00dfe"), TQlVariant("z")},
    {TQlVariant(7), TQlVariant("STRASSE"), TQlVariant("z")}, {TQlVariant(8), TQlVariant("abc"), TQlVariant("y")},
    {TQlVariant(9), TQlVariant(""), TQlVariant("x")},        {TQlVariant(10), TQlVariant("-0"), TQlVariant("y")},
};

const TLocateRow LocateRows[] = {
    {"CaseIgnoredFindsTheFirst", "K1", {TQlVariant("ABC")}, true, 1},
    {"CaseKept", "K1", {TQlVariant("ABC")}, false, 2},
    {"TwoFields", "K1;K2", {TQlVariant("abc"), TQlVariant("y")}, false, 8},
    {"TwoFieldsCaseIgnored", "k2;K1", {TQlVariant("Y"), TQlVariant("ABC")}, true, 8},
    {"IntegerAgainstText", "K1", {TQlVariant(5)}, false, 3},
    {"FloatAgainstText", "K1", {TQlVariant(5.0)}, true, 3},
    {"NegativeZeroAgainstText", "K1", {TQlVariant(-0.0)}, false, 10},
    {"Null", "K1", {TQlVariant()}, false, 5},
    {"FoldingSharpS", "K1", {TQlVariant("strasse")}, true, 6},
    {"EmptyText", "K1", {TQlVariant("")}, true, 9},
    {"IntegerKey", "ID", {TQlVariant(7)}, false, 7},
    {"FloatAgainstIntegerKey", "ID", {TQlVariant(7.0)}, false, 7},
    {"TextAgainstIntegerKey", "ID", {TQlVariant("7")}, true, 7},
    {"TextOfAnotherFormAgainstIntegerKey", "ID", {TQlVariant("7.0")}, false, 0},
    {"Missing", "K1", {TQlVariant("nothing")}, true, 0},
    {"TooFewValues", "K1;K2", {TQlVariant("abc")}, false, 0},
};

// Locate asked again for the same key files the rows by it: it finds what a first Locate finds,
// also after Post edits and appends rows.
TEST_P(ProviderTest, RepeatedLocatesFindWhatAFirstLocateFinds) {
  Db.Connect();
  Db.BeginCreateTable("LOC", nullptr);
  Db.AddField("ID", ftInteger, true);
  Db.AddField("K1", ftString, false, 40);
  Db.AddField("K2", ftString, false, 40);
  Db.AddPrimaryKey({"ID"});
  Db.EndFieldList();
  Db.ExecuteCreateTable();
  auto Insert = Db.CreateQuery("INSERT INTO LOC (ID, K1, K2) VALUES (:ID, :K1, :K2)", true);
  for (const auto& Row : LocateTable) {
    Db.SetParams(*Insert, Row);
    Db.ExecQuery(*Insert);
  }
  auto Repeated = Db.CreateTable("LOC", false);
  Db.OpenDataSet(*Repeated);
  // A first Locate on a fresh dataset reads the rows one by one.
  auto FirstLocate = [&](const TLocateRow& Row) {
    auto Fresh = Db.CreateTable("LOC", true);
    Db.OpenDataSet(*Fresh);
    return Fresh->Locate(Row.Fields, Row.Values, Row.CaseInsensitive) ? Fresh->FieldByName("ID").Value().AsInteger()
                                                                       : 0;
  };
  for (const TLocateRow& Row : LocateRows) {
    SCOPED_TRACE(Row.Name);
    ASSERT_EQ(FirstLocate(Row), Row.Id);
    for (int Time = 0; Time < 3; ++Time) {
      Repeated->SetRecNo(3);
      const bool Found = Repeated->Locate(Row.Fields, Row.Values, Row.CaseInsensitive);
      EXPECT_EQ(Found, Row.Id != 0);
      EXPECT_EQ(Repeated->FieldByName("ID").Value().AsInteger(), Found ? Row.Id : 4);  // kept when not found
    }
  }
  // Rows changed and added by Post are found by their new values, and not by the old ones.
  const TLocateRow Abc{"Abc", "K1", {TQlVariant("abc")}, false, 0};
  ASSERT_TRUE(Repeated->Locate("K1", Abc.Values, false));
  ASSERT_TRUE(Repeated->Locate("K1", Abc.Values, false));
  Repeated->Edit();
  Repeated->FieldByName("K1").SetValue(TQlVariant("changed"));
  Db.Post(*Repeated);
  Repeated->Append();
  Repeated->FieldByName("ID").SetValue(TQlVariant(11));
  Repeated->FieldByName("K1").SetValue(TQlVariant("abc"));
  Db.Post(*Repeated);
  for (const TLocateRow& Row : {Abc, TLocateRow{"Changed", "K1", {TQlVariant("CHANGED")}, true, 0},
                                TLocateRow{"Added", "K1;K2", {TQlVariant("abc"), TQlVariant()}, false, 0}}) {
    SCOPED_TRACE(Row.Name);
    const int64_t Expected = FirstLocate(Row);
    EXPECT_NE(Expected, 0);
    ASSERT_TRUE(Repeated->Locate(Row.Fields, Row.Values, Row.CaseInsensitive));
    EXPECT_EQ(Repeated->FieldByName("ID").Value().AsInteger(), Expected);
  }
}

// dbExpress is the one provider with transactions: on MariaDB and on Firebird.
void CheckTransactions(TQlDatabase& Db, const AnsiString& CreateTable) {
  ASSERT_TRUE(Db.Connect());
  EXPECT_FALSE(Db.UsesTables());
  Db.ExecSQL(CreateTable);
  void* Handle = Db.StartTransaction();
  ASSERT_NE(Handle, nullptr);
  EXPECT_EQ(Db.StartTransaction(), nullptr);  // one at a time
  Db.Commit(nullptr);                          // nothing
  Db.ExecSQL("INSERT INTO T VALUES (1)");
  Db.Rollback(Handle);
  Handle = Db.StartTransaction();
  Db.ExecSQL("INSERT INTO T VALUES (2)");
  Db.Commit(Handle);
  auto Query = Db.CreateQuery("SELECT ID FROM T", false);
  Db.OpenDataSet(*Query);
  ASSERT_EQ(Query->RecordCount(), 1);
  EXPECT_EQ(Query->Field(0).Value().AsInteger(), 2);
}

TEST(DbExpressProvider, TransactionsOnMariaDb) {
  TMariaDbTestServer& Server = TMariaDbTestServer::Instance();
  if (!Server.Available()) {
    ASSERT_TRUE(Server.Error().empty()) << Server.Error();
    GTEST_SKIP() << Server.SkipReason();
  }
  TQlDatabase Db;
  Db.CreateConnection(dtMySql323, {}, Utf8ToWide(Server.CreateDatabase()), Utf8ToWide("127.0.0.1:" + std::to_string(Server.Port)),
                      Utf8ToWide(Server.User), Utf8ToWide(Server.Password), {}, false);
  CheckTransactions(Db, "CREATE TABLE T (ID INTEGER) ENGINE=InnoDB");
}

TEST(DbExpressProvider, TransactionsOnInterbase) {
  TFirebirdTestServer& Server = TFirebirdTestServer::Instance();
  if (!Server.Available()) {
    ASSERT_TRUE(Server.Error().empty()) << Server.Error();
    GTEST_SKIP() << Server.SkipReason();
  }
  TQlDatabase Db;
  Db.CreateConnection(dtInterbase, {}, Utf8ToWide(Server.CreateDatabase()), Utf8ToWide(Server.Address()),
                      Utf8ToWide(Server.User), Utf8ToWide(Server.Password), {}, false);
  CheckTransactions(Db, "CREATE TABLE T (ID INTEGER)");
  EXPECT_EQ(Db.GetDBMSName(), "Firebird");
}

// A program that takes the test server's port between its choice and the server's start answers
// there: the server is up only once it listens itself, on another port then.
TEST(FirebirdTestServer, StartsOnAnotherPortWhenItsOwnIsTakenMeanwhile) {
  int Taker = -1;
  unsigned Taken = 0;
  TFirebirdTestServer Server;
  Server.OnPortChosen = [&](unsigned Port) {
    if (Taker >= 0) return;
    Taker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    A.sin_port = htons(static_cast<uint16_t>(Port));
    const int On = 1;
    setsockopt(Taker, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    if (bind(Taker, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0 && listen(Taker, 16) == 0) Taken = Port;
  };
  const bool Up = Server.Available();
  if (!Up && Server.Error().empty()) GTEST_SKIP() << Server.SkipReason();
  ASSERT_TRUE(Up) << Server.Error();
  ASSERT_NE(Taken, 0u) << "the port could not be taken";
  EXPECT_NE(Server.Port, Taken);
  TQlDatabase Db;
  Db.CreateConnection(dtInterbase, {}, Utf8ToWide(Server.CreateDatabase()), Utf8ToWide(Server.Address()),
                      Utf8ToWide(Server.User), Utf8ToWide(Server.Password), {}, false);
  EXPECT_EQ(Db.GetDBMSName(), "Firebird");
  close(Taker);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProviderTest, ::testing::ValuesIn(Backends),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace ql
