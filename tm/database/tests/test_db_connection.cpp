// The connection front without a server: the statement builder, login checks, the factory, the
// parameter rules of providers, and the back-ends that have no engine on this platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/exceptions.h"
#include "core/streams.h"
#include "core/tests/test_temp_folder.h"
#include "tm/database/database_strings.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"

namespace ql {
namespace {

// One back-end with the two texts its statement builder must give, compared character for
// character: Table with CreateSQL, Index with the single index statement. A change of spacing or
// of a closing semicolon in the builder therefore fails here.
struct TBuilderRow {
  const char* Name;
  TQlDatabaseType Type;
  const char* Table;
  const char* Index;
};

// The same calls give four dialects. Only DBISAM turns the case-insensitive flag into NOCASE;
// Oracle writes VARCHAR2 and ends neither statement with a semicolon; DB2 ends only the index
// statement with one; MySQL ends both.
const TBuilderRow BuilderRows[] = {
    {"Dbisam", dtDbisam,
     "CREATE TABLE T1 (ID INTEGER NOT NULL, NAME VARCHAR(100) NOT NULL, PRIMARY KEY(ID));",
     "CREATE UNIQUE NOCASE INDEX T11Idx ON T1(NAME);"},
    {"Oracle", dtOracle,
     "CREATE TABLE T1 (ID INTEGER NOT NULL, NAME VARCHAR2(100) NOT NULL, PRIMARY KEY(ID))",
     "CREATE UNIQUE INDEX T11Idx ON T1(NAME)"},
    {"Db2", dtDb2, "CREATE TABLE T1 (ID INTEGER NOT NULL, NAME VARCHAR(100) NOT NULL, PRIMARY KEY(ID))",
     "CREATE UNIQUE INDEX T11Idx ON T1(NAME);"},
    {"MySql", dtMySQL, "CREATE TABLE T1 (ID INTEGER NOT NULL, NAME VARCHAR(100) NOT NULL, PRIMARY KEY(ID));",
     "CREATE UNIQUE INDEX T11Idx ON T1(NAME);"},
};

class StatementBuilderTest : public ::testing::TestWithParam<TBuilderRow> {};

// No server is needed, since Connect is not called: the connection's type alone picks the dialect.
TEST_P(StatementBuilderTest, BuildsTableAndIndexStatements) {
  TQlDatabase Db;
  Db.CreateConnection(GetParam().Type, {}, u"db", {}, u"u", u"p", {}, false);
  Db.BeginCreateTable("T1", nullptr);
  Db.AddField("ID", ftInteger, true);
  Db.AddField("NAME", ftString, true, 100);
  Db.AddPrimaryKey({"ID"});
  // The index does not become part of CREATE TABLE but a statement of its own in IndexStatements.
  // Its name is the table name, a number and "Idx": T1 and 1 give T11Idx.
  Db.AddIndex("T1", {"NAME"}, ixUnique | ixCaseInsensitive);
  // The texts are compared only once the field list is ended; until then CreateSQL is an open
  // statement that starts with "CREATE TABLE T1 (".
  Db.EndFieldList();
  EXPECT_EQ(Db.CreateSQL, GetParam().Table);
  // Fatal on purpose, because the next line reads element 0.
  ASSERT_EQ(Db.IndexStatements.size(), 1u);
  EXPECT_EQ(WideToUtf8(Db.IndexStatements[0]), GetParam().Index);
}

INSTANTIATE_TEST_SUITE_P(Types, StatementBuilderTest, ::testing::ValuesIn(BuilderRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(StatementBuilder, RefusesNamesThatAreNoPlainNames) {
  // No connection is created here: a fresh TQlDatabase builds for DBISAM, which the foreign key
  // check below relies on.
  TQlDatabase Db;
  // The names break the rule in different ways: a second statement, a space, a quote, a leading
  // digit, no text at all and a comment mark.
  for (const char* Name : {"T1; DROP TABLE T2", "T 1", "T'1", "1T", "", "T1--"}) {
    SCOPED_TRACE(Name);
    EXPECT_THROW(Db.BeginCreateTable(Name, nullptr), QlDBException);
    // A valid table is begun again after the refused one, so that the refusal of the field is due
    // to its name and not to a missing table.
    Db.BeginCreateTable("T1", nullptr);
    EXPECT_THROW(Db.AddField(Name, ftInteger, false), QlDBException);
    // The bad name stands second, behind a plain one, so checking just the first name of a key
    // would not be enough.
    EXPECT_THROW(Db.AddPrimaryKey({"ID", Name}), QlDBException);
  }
  // A field type no back-end column stores is an assertion, not a statement.
  EXPECT_THROW(Db.AddField("F", ftGraphic, false), EAssertionFailed);
  // Foreign keys are left out on DBISAM; the index name has no ";".
  Db.BeginCreateTable("T1", nullptr);
  Db.AddForeignKey({"A"}, "T2", {"B"});
  // The exact match also shows that BeginCreateTable starts the text afresh: nothing is left of
  // the tables begun in the loop.
  EXPECT_EQ(Db.CreateSQL, "CREATE TABLE T1 (");
  EXPECT_EQ(TQlDatabase::MakeIndexName("A;B", 3), "AB3Idx");
}

struct TLoginRow {
  const char* Name;
  TQlDatabaseType Type;
  const char16_t* User;
  const char16_t* Password;
  const char16_t* Message;  // the login check's message; empty when the check passes
};

// The need for a login depends on the type: Oracle wants both user and password, dtMySQL wants a
// password, while dtMySql323 goes without one.
const TLoginRow LoginRows[] = {
    {"OracleWithoutUser", dtOracle, u"", u"p", u"No user name given"},
    {"OracleWithoutPassword", dtOracle, u"u", u"", u"No password given"},
    {"MySqlWithoutPassword", dtMySQL, u"u", u"", u"No password given"},
    {"MySql323PasswordOptional", dtMySql323, u"u", u"", u""},
    {"AccessBothOptional", dtAccess, u"", u"", u""},
    {"DbisamNoLogin", dtDbisam, u"", u"", u""},
    // Whether an alias's data source asks for a user is for it to say.
    {"BdeAliasUserLeftToItsDataSource", dtBde, u"", u"", u""},
};

class LoginCheckTest : public ::testing::TestWithParam<TLoginRow> {};

TEST_P(LoginCheckTest, ChecksTheLoginBeforeConnecting) {
  TQlDatabase Db;
  // Neither the folder nor the port can be expected to answer, so rows that pass the login check
  // still end in an exception, a later one from the back-end.
  Db.CreateConnection(GetParam().Type, {}, u"/nonexistent/qpr2q7p", u"127.0.0.1:1", GetParam().User,
                      GetParam().Password, {}, false);
  try {
    Db.Connect();
    // FAIL returns from the test and throws nothing, so the catch below does not swallow it.
    FAIL() << "connected";
  } catch (const Exception& E) {
    // A login message is compared whole. For an empty one the failure comes from elsewhere and its
    // text depends on the back-end, so it is only told apart from the missing user name.
    if (*GetParam().Message) EXPECT_EQ(E.Message(), GetParam().Message);
    else EXPECT_NE(E.Message(), u"No user name given");
  }
  EXPECT_FALSE(Db.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Types, LoginCheckTest, ::testing::ValuesIn(LoginRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Providers, BackEndsWithoutAnEngineSayItClearly) {
  struct TRow {
    TQlDatabaseType Type;
    const char16_t* Message;
  };
  // The same name 'alias' is taken in different ways: Paradox and dBASE look for a folder, BDE for
  // a data source, while Oracle and DB2 are refused for the platform whatever the name.
  for (const TRow& Row : {TRow{dtOracle, u"is not supported on this platform"},
                          TRow{dtDb2, u"is not supported on this platform"},
                          TRow{dtParadox, u"The database folder 'alias' does not exist"},
                          TRow{dtDbase, u"The database folder 'alias' does not exist"},
                          TRow{dtBde, u"Could not find the data source name 'alias'"}}) {
    SCOPED_TRACE(static_cast<int>(Row.Type));
    TQlDatabase Db;
    Db.CreateConnection(Row.Type, {}, u"alias", {}, u"u", u"p", {}, false);
    try {
      Db.Connect();
      FAIL() << "connected";
    } catch (const QlDBException& E) {
      EXPECT_NE(E.Message().find(Row.Message), WideString::npos) << WideToUtf8(E.Message());
    }
    EXPECT_FALSE(Db.IsConnected());
  }
  // This type is refused when the provider is created, before there is anything to connect.
  EXPECT_THROW(CreateProvider(dtZeosDriver, {}, {}, {}, {}, {}, {}), EAssertionFailed);
}

TEST(Providers, ParameterRules) {
  IQlProviderRef P = CreateProvider(dtDbisam, "proto", u"name", u"addr", u"user", u"pw", u"Schema");
  std::vector<WideString> List;
  // AddParam works on the list it is handed, not on the provider's own. Names match without regard
  // to case and a match is replaced in place: a=1, then noequals, then A=2 leaves A=2 first. Text
  // without an equals sign is kept under an empty name, as =noequals.
  P->AddParam(u"a=1", List);
  P->AddParam(u"noequals", List);
  P->AddParam(u"A=2", List);
  EXPECT_EQ(List, (std::vector<WideString>{u"A=2", u"=noequals"}));
  // An empty value removes the entry, here A=2 although it is asked for as a.
  P->AddParam(u"a=", List);
  EXPECT_EQ(List, (std::vector<WideString>{u"=noequals"}));
  EXPECT_EQ(P->GetParam("databasename"), u"name");
  // An empty name gives an empty text, but a name the provider does not know is an assertion, so
  // callers must ask for known names only.
  EXPECT_EQ(P->GetParam(""), u"");
  EXPECT_THROW(P->GetParam("Host"), EAssertionFailed);
  // Same database: user, password and extra parameters do not count; the schema's case does.
  IQlProviderRef Q = CreateProvider(dtDbisam, "proto", u"name", u"addr", u"other", u"", u"Schema");
  // GetParams gives the provider's own list by reference, which is how an extra parameter gets
  // into the connection.
  Q->AddParam(u"x=1", Q->GetParams());
  EXPECT_TRUE(P->SameDatabase(*Q));
  IQlProviderRef R = CreateProvider(dtDbisam, "proto", u"name", u"addr", u"user", u"pw", u"SCHEMA");
  EXPECT_FALSE(P->SameDatabase(*R));
  // The clone has to carry x=1 too, which was added after creation and is no argument of
  // CreateProvider.
  IQlProviderRef Copy = Q->Clone();
  EXPECT_TRUE(Copy->SameDatabase(*Q));
  EXPECT_EQ(Copy->GetParams(), Q->GetParams());
  EXPECT_FALSE(Copy->IsConnected());
  // The display name connects for the question: a missing folder says so.
  EXPECT_THROW(P->GetDisplayName(), QlDBException);
  // The display name is address, colon and name, so an empty address leaves ":tm". Unlike P above,
  // this provider has no folder to miss, and it reports itself connected without a call of Connect
  // here.
  IQlProviderRef External = CreateProvider(dtQlTMServer, {}, u"tm", u"", u"u", u"p", {});
  EXPECT_EQ(External->GetDisplayName(), u":tm");
  EXPECT_TRUE(External->IsConnected());
}

TEST(Providers, InterbaseDialect) {
  IQlProviderRef P = CreateProvider(dtInterbase, {}, u"db", {}, u"u", u"p", {});
  EXPECT_EQ(P->GetParams(), (std::vector<WideString>{u"SQLDialect=1"}));
  // AdjustParams edits the list in place and its result differs by dialect: true for the default
  // list with dialect 1, false for dialect 3, where the isolation entry is appended behind the
  // existing one.
  EXPECT_TRUE(P->AdjustParams(P->GetParams()));
  std::vector<WideString> List{u"SQLDialect=3"};
  EXPECT_FALSE(P->AdjustParams(List));
  EXPECT_EQ(List, (std::vector<WideString>{u"SQLDialect=3", u"Interbase TransIsolation=readcommited"}));
}

TEST(Providers, OdbcDriverCheck) {
  // The whole message is compared below, so adding a supported driver or changing their order
  // means changing this text as well.
  const std::string Supported =
      " The ODBC drivers supported: MICROSOFT ACCESS DRIVER, SQL SERVER, ORACLE ODBC DRIVER, ORACLE IN ORACLE9I, "
      "ORACLE7, SQL NATIVE CLIENT, SQLITE, MARIADB, MYSQL.";
  struct TRow {
    const char* Name;
    const char16_t* Connection;
    std::string Message;
  } Rows[] = {
      {"UnknownDsn", u"DSN=QlNoSuchSource", "Could not find the data source name 'QlNoSuchSource'"},
      {"SpreadsheetDriver", u"Driver=Spreadsheet Driver;DBQ=x",
       "The ODBC driver 'Spreadsheet Driver' is currently not supported. Please use the native drivers." + Supported},
      {"NoDriver", u"Database=x",
       "The ODBC driver '(none: the connection names neither a DRIVER nor a DSN)' is currently not supported. "
       "Please use the native drivers." + Supported},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TQlDatabase Db;
    // With dtAdo the database name argument holds the entire connection string. A DSN that is not
    // found is reported by its name, without the list of drivers.
    Db.CreateConnection(dtAdo, {}, Row.Connection, {}, {}, {}, {}, false);
    try {
      Db.Connect();
      FAIL() << "connected";
    } catch (const QlDBException& E) {
      EXPECT_EQ(WideToUtf8(E.Message()), Row.Message);
    }
  }
}

// Access files go to mdbtools' ODBC driver whichever Access provider or driver names them.
TEST(Providers, AccessFilesOfConnections) {
  const qltest::TTempFolder Temp("qpr2q7p-access");
  // The start folder is shared beyond this test and relative file names are resolved against it,
  // so the old one is kept and put back at the end.
  const std::string Start = GetStartFolder(false);
  SetStartFolder(Temp.Path().string());
  // File is the full path expected, or empty when the connection is not one to an Access file. A
  // bare products.mdb counts as a file under dtAccess but not under dtAdo, and backslashes come
  // out as slashes.
  struct TRow {
    const char* Name;
    TQlDatabaseType Type;
    const char16_t* Connection;
    std::string File;
  } Rows[] = {
      {"AccessByFile", dtAccess, u"data\\products.mdb", Temp.Path().string() + "/data/products.mdb"},
      {"Jet", dtAdo, u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/abs/a.mdb;Mode=Read", "/abs/a.mdb"},
      {"Ace", dtAccess, u"Provider=Microsoft.ACE.OLEDB.12.0; Data Source = b.accdb", Temp.Path().string() + "/b.accdb"},
      {"AccessDriver", dtAdo, u"Driver={Microsoft Access Driver (*.mdb)};DBQ=/abs/c.mdb", "/abs/c.mdb"},
      {"SqliteDriver", dtAdo, u"Driver=QlSQLite3;Database=/abs/x.db", ""},
      {"PlainNameUnderAdo", dtAdo, u"products.mdb", ""},
      {"Dsn", dtAdo, u"DSN=foo", ""},
      {"Empty", dtAccess, u"", ""},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(AccessFileOf(Row.Type, Row.Connection), Row.File);
  }
  // Connecting says which file is missing or unreadable, never that a driver is unsupported.
  std::ofstream(Temp.Path() / "junk.mdb") << std::string(8192, 'x');
  struct TConnectRow {
    const char* Name;
    const char16_t* Connection;
    std::string Message;
  } Connects[] = {
      {"Missing", u"data\\products.mdb", "The Access file '" + Temp.Path().string() + "/data/products.mdb' does not exist"},
      {"NotAnAccessFile", u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=junk.mdb",
       "The Access file '" + Temp.Path().string() + "/junk.mdb' could not be read: "},
  };
  // Without the driver library both rows expect the message about the missing driver, even the one
  // whose file does not exist: the driver is looked for before the file.
  const bool Driver = std::filesystem::exists("/usr/lib/x86_64-linux-gnu/odbc/libmdbodbc.so");
  for (const TConnectRow& Row : Connects) {
    SCOPED_TRACE(Row.Name);
    TQlDatabase Db;
    Db.CreateConnection(dtAccess, {}, Row.Connection, {}, {}, {}, {}, false);
    try {
      Db.Connect();
      FAIL() << "connected";
    } catch (const QlDBException& E) {
      // Only the beginning is compared, since the reason that follows "could not be read: " is
      // left open.
      if (Driver) EXPECT_EQ(WideToUtf8(E.Message()).substr(0, Row.Message.size()), Row.Message);
      else EXPECT_EQ(WideToUtf8(E.Message()), WideToUtf8(res::SAccessDriverMissing));
    }
    EXPECT_FALSE(Db.IsConnected());
  }
  SetStartFolder(Start);
}

TEST(Connection, ChangedParametersCloseTheConnection) {
  const qltest::TTempFolder Temp("qpr2q7p-conn");
  const std::string Pattern = Temp.Path().string();
  TQlDatabase Db;
  Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Pattern), u"host", {}, {}, {}, false);
  // Has to be set before Connect, which runs it once the connection is open; the table it makes is
  // the proof.
  Db.AfterConnectSQL = "CREATE TABLE AFTER_CONNECT (ID INTEGER)";
  ASSERT_TRUE(Db.Connect());
  EXPECT_TRUE(Db.TableExists("AFTER_CONNECT"));
  // The host takes part in the display name only: the database is still opened as a file in the
  // local folder.
  EXPECT_EQ(Db.GetDisplayName(), u"host:" + Utf8ToWide(Pattern));
  EXPECT_EQ(Db.GetFileName(), Utf8ToWide(std::string(Pattern) + "/" + DbisamFileName));
  TQlDatabase Copy;
  // Assign takes over the parameters but not the open connection, so the copy must connect for
  // itself.
  Copy.Assign(Db);
  EXPECT_FALSE(Copy.IsConnected());
  // DBISAM needs no login, yet a new user name closes the connection all the same.
  Db.SetUserName(u"someone");
  EXPECT_FALSE(Db.IsConnected());
}

// Names holds the parameter names in the order of their markers, joined with commas, and is empty
// when the statement has none.
struct TMarkerRow {
  const char* Name;
  const char* Sql;
  const char* Result;
  const char* Names;
};

// A colon starts a marker only outside quotes and directly before a name. A doubled quote does not
// end the quoted text, two colons become one plain colon, and a colon followed by a space stays as
// it is.
const TMarkerRow MarkerRows[] = {
    {"TwoNames", "UPDATE T SET A=:A WHERE ID=:ID", "UPDATE T SET A=? WHERE ID=?", "A,ID"},
    {"InQuotedText", "SELECT ':x' FROM T WHERE B=:B", "SELECT ':x' FROM T WHERE B=?", "B"},
    {"InQuotedName", "SELECT \"a:b\" FROM T", "SELECT \"a:b\" FROM T", ""},
    {"DoubledQuote", "SELECT 'it''s :x' WHERE C=:C", "SELECT 'it''s :x' WHERE C=?", "C"},
    {"DoubleColon", "SELECT a::int", "SELECT a:int", ""},
    {"AtTheEnd", "WHERE X=:LAST", "WHERE X=?", "LAST"},
    {"LoneColon", "a : b", "a : b", ""},
};

class ParamMarkerTest : public ::testing::TestWithParam<TMarkerRow> {};

TEST_P(ParamMarkerTest, TurnsNamedMarkersIntoPositionalOnes) {
  std::vector<AnsiString> Names;
  EXPECT_EQ(ParseParamMarkers(GetParam().Sql, Names), GetParam().Result);
  AnsiString Joined;
  for (const AnsiString& N : Names) Joined += (Joined.empty() ? "" : ",") + N;
  EXPECT_EQ(Joined, GetParam().Names);
}

INSTANTIATE_TEST_SUITE_P(Statements, ParamMarkerTest, ::testing::ValuesIn(MarkerRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace ql

namespace ql {
namespace {

struct TStreamRow {
  const char* Name;
  const char16_t* Password;
};

// The lengths lie around 48 bytes of UTF-8: 0, exactly 48 (24 characters of two bytes each) and
// 55.
const TStreamRow StreamRows[] = {
    {"EmptyPassword", u""},
    {"Exactly48Utf8Bytes", u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                           u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
    {"LongerThan48", u"a password that is longer than forty-eight bytes in all"},
};

class ProviderStreamTest : public ::testing::TestWithParam<TStreamRow> {};

TEST_P(ProviderStreamTest, RoundTripsParametersAndPassword) {
  TQlDatabase Db;
  Db.CreateConnection(dtMySQL, "proto", u"db", u"host", u"us\u00e9r", GetParam().Password, u"sch", false);
  Db.SetParamsText(u"a=1;b=2");
  TMemoryStream Stream;
  Db.SaveToStream(Stream);
  // The password never stands in the stream in the clear.
  if (*GetParam().Password) {
    // Asked only for a password with text in it, because find reports an empty string at position
    // 0 and the check would fail.
    EXPECT_EQ(Stream.DataString().find(WideToUtf8(GetParam().Password)), std::string::npos);
  }
  // Writing leaves the position at the end, so without going back the load would find nothing to
  // read.
  Stream.SetPosition(0);
  TQlDatabase Read;
  Read.SetDatabaseType(dtMySQL);
  Read.LoadFromStream(Stream);
  EXPECT_EQ(Read.GetPassword(), GetParam().Password);
  EXPECT_EQ(Read.GetUserName(), u"us\u00e9r");
  EXPECT_EQ(Read.GetParamsText(), u"a=1;b=2");
  EXPECT_TRUE(Read.Equals(Db));
}

INSTANTIATE_TEST_SUITE_P(Passwords, ProviderStreamTest, ::testing::ValuesIn(StreamRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ProviderStream, TruncatedStreams) {
  TQlDatabase Db;
  Db.CreateConnection(dtDbisam, {}, u"folder", {}, {}, {}, {}, false);
  Db.SetParamsText(u"a=1;b=2");
  TMemoryStream Stream;
  Db.SaveToStream(Stream);
  // Cut inside the second extra parameter: an error of the stream, not a crash.
  const AnsiString Whole = Stream.DataString();
  // The extra parameters stand last in the stream. Two bytes less take away the final UTF-16
  // character of b=2, while its length still promises three.
  TMemoryStream Cut(Whole.substr(0, Whole.size() - 2));
  TQlDatabase Read;
  EXPECT_THROW(Read.LoadFromStream(Cut), Exception);
  // A stream that ends right after the first line keeps the lines read.
  TMemoryStream Short(Whole.substr(0, Whole.size() - (4 + 2 * 3)));
  // The 10 bytes cut are the whole second line, a length of 4 bytes and 3 characters of 2 bytes.
  // The same object is loaded again after the failed load, and ends up with a=1 alone.
  Read.LoadFromStream(Short);
  EXPECT_EQ(Read.GetParamsText(), u"a=1");
  // A length larger than the stream is refused before anything is allocated.
  TMemoryStream Huge(AnsiString("\xff\xff\xff\x7f", 4));
  // The four bytes are the little-endian length 2147483647, the largest a signed 32-bit number
  // holds, with no data behind it.
  EXPECT_THROW(Read.LoadFromStream(Huge), Exception);
}

}  // namespace
}  // namespace ql
