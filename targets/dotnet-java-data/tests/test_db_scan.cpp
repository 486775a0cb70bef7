// Database targets scanned and written on real back-ends: SQLite in a database folder and the
// MariaDB client through the table path, dbExpress MySQL and ODBC SQLite through the statement
// path. The tests make their tables themselves, but for the Access files (read-only here), which
// come from mdbtools' test data.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <functional>
#include <set>
#include <sstream>
#include <fstream>

#include "core/task_ui.h"
#include "core/tests/mdb_export_peer.h"

#include "db_target_test_support.h"
#include "dnjd_test_support.h"
#include "document/scan_build.h"
#include "targets/dotnet-java-data/db_target.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/tests/db_test_servers.h"
#include "tm/database/tests/firebird_test_server.h"
#include "tm/database/tests/local_table_peers.h"
#include "tm/database/tests/sql_test_rows.h"

namespace ql::dnjdtest {
namespace {

using dbtest::TFirebirdTestServer;
using dbtest::TMariaDbTestServer;
using dbtest::TOdbcTestConfig;

const bool OdbcConfigured = (TOdbcTestConfig::Instance(), true);

enum TBackend { bSqlite, bMariaDb, bDbExpress, bOdbcSqlite, bInterbase };

struct TBackendRow {
  const char* Name;
  TBackend Backend;
};

const TBackendRow Backends[] = {
    {"SQLite", bSqlite}, {"MariaDbNative", bMariaDb}, {"DbExpressMySql", bDbExpress}, {"OdbcSqlite", bOdbcSqlite}};

class DbScanTest : public DnjdTest, public ::testing::WithParamInterface<TBackendRow> {
 protected:
  void SetUp() override {
    DnjdTest::SetUp();
    const TBackend B = GetParam().Backend;
    if (B == bMariaDb || B == bDbExpress) {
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
    if (B == bOdbcSqlite && TOdbcTestConfig::Instance().SqliteDriver().empty())
      GTEST_SKIP() << "the SQLite ODBC driver (package libsqliteodbc) is not installed";
    DbFolder = Folder / "db";
    fs::create_directories(DbFolder);
    TMariaDbTestServer& Server = TMariaDbTestServer::Instance();
    switch (B) {
      case bSqlite: Connection.CreateConnection(dtDbisam, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false); break;
      case bMariaDb:
        Connection.CreateConnection(dtMySQL, {}, Utf8ToWide(Server.CreateDatabase()), {}, Utf8ToWide(Server.User),
                                    Utf8ToWide(Server.Password), {}, true);
        Connection.SetParamsText(Utf8ToWide("Socket=" + Server.Socket));
        break;
      case bDbExpress:
        Connection.CreateConnection(dtMySql323, {}, Utf8ToWide(Server.CreateDatabase()),
                                    Utf8ToWide("127.0.0.1:" + std::to_string(Server.Port)), Utf8ToWide(Server.User),
                                    Utf8ToWide(Server.Password), {}, true);
        break;
      case bOdbcSqlite:
        Connection.CreateConnection(dtAdo, {}, Utf8ToWide("Driver=QlSQLite3;Database=" + (DbFolder / "t.db").string()),
                                    {}, {}, {}, {}, false);
        break;
      case bInterbase: {
        TFirebirdTestServer& Firebird = TFirebirdTestServer::Instance();
        Connection.CreateConnection(dtInterbase, {}, Utf8ToWide(Firebird.CreateDatabase()),
                                    Utf8ToWide(Firebird.Address()), Utf8ToWide(Firebird.User),
                                    Utf8ToWide(Firebird.Password), {}, false);
        break;
      }
    }
    Connection.Connect();
  }
  void TearDown() override {
    Connection.Disconnect();
    DnjdTest::TearDown();
  }

  void Exec(const AnsiString& Sql, const std::vector<TQlVariant>& Values = {}) { tmtest::ExecSql(Connection, Sql, Values); }

  // "ID|COLUMN..." lines of a table ordered by its key, nulls as "-".
  std::string Rows(const AnsiString& Sql) { return tmtest::DataSetRows(Connection, Sql); }

  TDatabaseTarget* NewTarget(TDocument& Document, std::initializer_list<TQlDatabaseTable*> Tables) {
    return NewDatabaseTarget(Document, Connection, Tables);
  }

  static TQlDatabaseField* Field(const char* Name, bool Tagged = false, const char* Lang = "") {
    auto* F = QlCreate<TQlDatabaseField>().release();
    F->Name = Name;
    F->Tagged = Tagged;
    F->Lang = Lang;
    return F;
  }

  std::string Log() const {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Text;
  }

  // Method 1: NAME with the language columns NAME_DE and NAME_FI, NOTE as the comment.
  TQlDatabaseTable* ProductsTable() {
    auto* Table = QlCreate<TQlDatabaseTable>().release();
    Table->Name = "PRODUCTS";
    Table->Method = 1;
    Table->Comment = "NOTE";
    TQlDatabaseField* Name = Field("NAME");
    Name->AddItem(std::unique_ptr<TQlDatabaseObject>(Field("NAME_DE", false, "de")));
    Name->AddItem(std::unique_ptr<TQlDatabaseObject>(Field("NAME_FI", false, "fi")));
    Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Name));
    return Table;
  }

  // Method 2: the tagged column TITLE, with the language table ITEMS_DE for "de".
  TQlDatabaseTable* ItemsTable() {
    auto* Table = QlCreate<TQlDatabaseTable>().release();
    Table->Name = "ITEMS";
    Table->Method = 2;
    Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Field("TITLE", true)));
    auto* German = QlCreate<TQlDatabaseTable>().release();
    German->Name = "ITEMS_DE";
    German->Lang = "de";
    German->AddItem(std::unique_ptr<TQlDatabaseObject>(Field("TITLE", true)));
    Table->AddItem(std::unique_ptr<TQlDatabaseObject>(German));
    return Table;
  }

  void MakeProducts(int NameLength = 20) {
    const std::string Length = std::to_string(NameLength);
    Exec("CREATE TABLE PRODUCTS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(" + Length +
         "), NAME_DE VARCHAR(20), NAME_FI VARCHAR(20), NOTE VARCHAR(40))");
    Exec("INSERT INTO PRODUCTS (ID, NAME, NAME_DE, NOTE) VALUES (:a, :b, :c, :d)",
         {TQlVariant(1), TQlVariant("Apple"), TQlVariant(), TQlVariant("fruit")});
    Exec("INSERT INTO PRODUCTS (ID, NAME, NAME_DE, NOTE) VALUES (:a, :b, :c, :d)",
         {TQlVariant(2), TQlVariant(u"P\u00e9ar"), TQlVariant(), TQlVariant()});
    Exec("INSERT INTO PRODUCTS (ID, NAME, NAME_DE, NOTE) VALUES (:a, :b, :c, :d)",
         {TQlVariant(3), TQlVariant("Plum"), TQlVariant("Pflaume"), TQlVariant()});
  }

  fs::path DbFolder;
  TQlDatabase Connection;
};

TEST_P(DbScanTest, ColumnsPerLanguageScanWriteAndRescan) {
  MakeProducts();
  auto Document = NewDocument({"de", "fi"});
  TDatabaseTarget* Target = NewTarget(*Document, {ProductsTable()});
  ScanAll(*Document);
  EXPECT_EQ(Dump(*Target), "PRODUCTS.NAME|1|Apple\nPRODUCTS.NAME|2|P\u00e9ar\nPRODUCTS.NAME|3|Plum\n") << Log();
  EXPECT_EQ(FindRow(*Target, u"1")->GetComment(), u"fruit");
  Translate(FindRow(*Target, u"1"), 0, u"Apfel");
  Translate(FindRow(*Target, u"2"), 0, u"Birne \u00fc");
  BuildDocument(*Document, Target, 0);
  EXPECT_TRUE(Errors().empty()) << Log();
  // Row 3 has no translation: its native text is written.
  EXPECT_EQ(Rows("SELECT ID, NAME_DE, NAME_FI FROM PRODUCTS ORDER BY ID"), "1|Apfel|-\n2|Birne \u00fc|-\n3|Plum|-\n");
  EXPECT_NE(Log().find("Processed successfully 3 rows"), std::string::npos) << Log();

  // A rescan that reads translations back fills the new project's "de" column.
  auto Second = NewDocument({"de", "fi"});
  TDatabaseTarget* Reread = NewTarget(*Second, {ProductsTable()});
  Reread->RescanAction = 1;
  ScanAll(*Second);
  EXPECT_EQ(Dump(*Reread), "PRODUCTS.NAME|1|Apple|Apfel\nPRODUCTS.NAME|2|P\u00e9ar|Birne \u00fc\nPRODUCTS.NAME|3|Plum|Plum\n");
}

TEST_P(DbScanTest, IncompleteRowsTooLongTranslationsAndMissingColumns) {
  MakeProducts();
  auto Document = NewDocument({"de", "fi", "sv"});
  TDatabaseTarget* Target = NewTarget(*Document, {ProductsTable()});
  Target->IncompleteRowAction = 2;
  ScanAll(*Document);
  Translate(FindRow(*Target, u"1"), 0, u"Apfel");   // exactly the native column's length
  Translate(FindRow(*Target, u"2"), 0, u"Birnen");  // one too many: the native text
  // The columns are narrower by the time the translations are written.
  Exec("DROP TABLE PRODUCTS");
  MakeProducts(5);
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(Rows("SELECT ID, NAME_DE FROM PRODUCTS ORDER BY ID"), "1|Apfel\n2|P\u00e9ar\n3|Pflaume\n");
  EXPECT_NE(Log().find("is too long. Using native instead"), std::string::npos) << Log();
  EXPECT_NE(Log().find("1 rows skipped because incomplete"), std::string::npos) << Log();
  // No column for "sv": one warning, nothing written, nothing dropped from the project.
  BuildDocument(*Document, Target, 2);
  EXPECT_NE(Log().find("There is no column associated with language"), std::string::npos) << Log();
  EXPECT_EQ(Rows("SELECT ID, NAME_FI FROM PRODUCTS ORDER BY ID"), "1|-\n2|-\n3|-\n");
  EXPECT_NE(FindRow(*Target, u"3"), nullptr);
}

TEST_P(DbScanTest, TablePerLanguageInsertsMissingRows) {
  Exec("CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(30), CODE VARCHAR(10))");
  Exec("CREATE TABLE ITEMS_DE (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(30), CODE VARCHAR(10))");
  for (int Id = 1; Id <= 2; ++Id)
    Exec("INSERT INTO ITEMS (ID, TITLE, CODE) VALUES (:a, :b, :c)",
         {TQlVariant(Id), TQlVariant("Title " + std::to_string(Id)), TQlVariant("C" + std::to_string(Id))});
  Exec("INSERT INTO ITEMS_DE (ID, TITLE, CODE) VALUES (1, 'alt', 'C1')");
  auto* Table = ItemsTable();
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Target = NewTarget(*Document, {Table});
  ScanAll(*Document);
  ASSERT_EQ(Dump(*Target), "ITEMS.TITLE|1|Title 1\nITEMS.TITLE|2|Title 2\n") << Log();
  Translate(FindRow(*Target, u"1"), 0, u"Titel eins");
  Translate(FindRow(*Target, u"2"), 0, u"Titel zwei");
  BuildDocument(*Document, Target, 0);
  EXPECT_TRUE(Errors().empty()) << Log();
  EXPECT_EQ(Rows("SELECT ID, TITLE, CODE FROM ITEMS_DE ORDER BY ID"), "1|Titel eins|C1\n2|Titel zwei|C2\n");
  EXPECT_NE(Log().find("1 rows where not found: added"), std::string::npos) << Log();

  // A rescan keeps the translations: empty ones are filled from the language table.
  Translate(FindRow(*Target, u"2"), 0, u"");
  Target->RescanAction = 2;
  ScanAll(*Document);
  EXPECT_EQ(Dump(*Target), "ITEMS.TITLE|1|Title 1|Titel eins\nITEMS.TITLE|2|Title 2|Titel zwei\n");
}

TEST_P(DbScanTest, RowsPerLanguageInsertUpdateAndReadBack) {
  Exec("CREATE TABLE TEXTS (ID INTEGER NOT NULL, LANG VARCHAR(10) NOT NULL, TXT VARCHAR(40), PRIMARY KEY (ID, LANG))");
  Exec("INSERT INTO TEXTS (ID, LANG, TXT) VALUES (1, 'en', 'Hello')");
  Exec("INSERT INTO TEXTS (ID, LANG, TXT) VALUES (2, 'EN', 'Bye')");
  auto MakeTable = [] {
    auto* Table = QlCreate<TQlDatabaseTable>().release();
    Table->Name = "TEXTS";
    Table->Method = 3;
    Table->LangId = "LANG";
    Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Field("TXT", true)));
    return Table;
  };
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Target = NewTarget(*Document, {MakeTable()});
  ScanAll(*Document);
  ASSERT_EQ(Dump(*Target), "TEXTS.TXT|1;en|Hello\nTEXTS.TXT|2;EN|Bye\n") << Log();
  Translate(FindRow(*Target, u"1;en"), 0, u"Hallo");
  Translate(FindRow(*Target, u"2;EN"), 0, u"Tsch\u00fcss");
  BuildDocument(*Document, Target, 0);
  EXPECT_TRUE(Errors().empty()) << Log();
  EXPECT_EQ(Rows("SELECT ID, LANG, TXT FROM TEXTS ORDER BY ID, TXT"),
            "1|de|Hallo\n1|en|Hello\n2|EN|Bye\n2|de|Tsch\u00fcss\n");
  // A second write updates the rows it inserted.
  Translate(FindRow(*Target, u"1;en"), 0, u"Guten Tag");
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(Rows("SELECT ID, LANG, TXT FROM TEXTS WHERE LANG = 'de' ORDER BY ID"), "1|de|Guten Tag\n2|de|Tsch\u00fcss\n");

  auto Second = NewDocument({"de"});
  TDatabaseTarget* Reread = NewTarget(*Second, {MakeTable()});
  Reread->RescanAction = 1;
  ScanAll(*Second);
  EXPECT_EQ(Dump(*Reread), "TEXTS.TXT|1;en|Hello|Guten Tag\nTEXTS.TXT|2;EN|Bye|Tsch\u00fcss\n") << Log();
}

TEST_P(DbScanTest, UnsafeNamesInSettingsChangeNoStatement) {
  MakeProducts();
  auto* Table = ProductsTable();
  Table->Name = "PRODUCTS; DROP TABLE PRODUCTS";
  auto* Other = ProductsTable();
  Other->Name = "PRODUCTS";
  Other->GetItem(0)->Name = "NAME = NAME_DE --";
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Target = NewTarget(*Document, {Table, Other});
  ScanAll(*Document);
  EXPECT_NE(Log().find("does not exist"), std::string::npos) << Log();
  EXPECT_NE(Log().find("has no column"), std::string::npos) << Log();

  EXPECT_EQ(Rows("SELECT COUNT(*) FROM PRODUCTS"), "3\n");
  (void)Target;
}

// A write reads the rows it writes, not the table as a scan does: the use of every row stays as
// the last scan left it, on every back-end and by every method, rows skipped as incomplete included.
class DbRowUseTest : public DbScanTest {
 protected:
  // "node|key" of every row below Node that is marked unused.
  static void CollectUnused(const TNode& Node, const TNode& Root, std::string& Out) {
    for (int I = 0; I < Node.GetRowCount(); ++I)
      if (Node.GetRow(I)->GetStatus() == rsUnused)
        Out += WideToUtf8(Node.GetPath(&Root)) + "|" + WideToUtf8(Node.GetRow(I)->GetLink()->GetName()) + "\n";
    for (int I = 0; I < Node.GetNodeCount(); ++I) CollectUnused(*Node.GetNode(I), Root, Out);
  }
  static std::string Unused(const TNode& Target) {
    std::string Out;
    CollectUnused(Target, Target, Out);
    return Out;
  }
};

TEST_P(DbRowUseTest, WritingLeavesRowsInUse) {
  MakeProducts();  // method 1
  Exec("CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(30))");
  Exec("CREATE TABLE ITEMS_DE (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(30))");
  Exec("CREATE TABLE TEXTS (ID INTEGER NOT NULL, LANG VARCHAR(10) NOT NULL, TXT VARCHAR(40), PRIMARY KEY (ID, LANG))");
  for (int Id = 1; Id <= 2; ++Id) {
    Exec("INSERT INTO ITEMS (ID, TITLE) VALUES (:a, :b)", {TQlVariant(Id), TQlVariant("Title " + std::to_string(Id))});
    Exec("INSERT INTO TEXTS (ID, LANG, TXT) VALUES (:a, :b, :c)",
         {TQlVariant(Id), TQlVariant("en"), TQlVariant("Text " + std::to_string(Id))});
  }
  auto* Items = ItemsTable();
  auto* Texts = QlCreate<TQlDatabaseTable>().release();
  Texts->Name = "TEXTS";
  Texts->Method = 3;
  Texts->LangId = "LANG";
  Texts->AddItem(std::unique_ptr<TQlDatabaseObject>(Field("TXT", true)));
  auto Document = NewDocument({"de", "sv"});
  TDatabaseTarget* Target = NewTarget(*Document, {ProductsTable(), Items, Texts});
  // Untranslated rows are skipped when written, and stay in use all the same.
  Target->IncompleteRowAction = 2;
  ScanAll(*Document);
  ASSERT_EQ(Dump(*Target),
            "ITEMS.TITLE|1|Title 1\nITEMS.TITLE|2|Title 2\nPRODUCTS.NAME|1|Apple\nPRODUCTS.NAME|2|P\u00e9ar\n"
            "PRODUCTS.NAME|3|Plum\nTEXTS.TXT|1;en|Text 1\nTEXTS.TXT|2;en|Text 2\n")
      << Log();
  // PRODUCTS and ITEMS share the key "1".
  Translate(FindRow(*Target->FindNode(u"PRODUCTS", nullptr, false), u"1"), 0, u"Apfel");
  Translate(FindRow(*Target->FindNode(u"ITEMS", nullptr, false), u"1"), 0, u"Titel eins");
  Translate(FindRow(*Target, u"1;en"), 0, u"Text eins");
  BuildDocument(*Document, Target, 0);
  EXPECT_TRUE(Errors().empty()) << Log();
  EXPECT_EQ(Rows("SELECT ID, TITLE FROM ITEMS_DE ORDER BY ID"), "1|Titel eins\n");
  EXPECT_EQ(Rows("SELECT ID, TXT FROM TEXTS WHERE LANG = 'de' ORDER BY ID"), "1|Text eins\n");
  EXPECT_EQ(Unused(*Target), "") << Log();
  // No column or table for "sv": nothing is written, nothing turns unused.
  BuildDocument(*Document, Target, 1);
  EXPECT_EQ(Unused(*Target), "") << Log();

  // A row gone from the database is unused after the next scan; a write leaves it so.
  Exec("DELETE FROM PRODUCTS WHERE ID = 3");
  ScanAll(*Document);
  EXPECT_EQ(Unused(*Target), "PRODUCTS.NAME|3\n") << Log();
  BuildDocument(*Document, Target, 0);
  EXPECT_EQ(Unused(*Target), "PRODUCTS.NAME|3\n") << Log();
  EXPECT_EQ(Rows("SELECT ID, NAME_DE FROM PRODUCTS ORDER BY ID"), "1|Apfel\n2|-\n");
}

// Method 4 needs a database that is a file: the copy is made beside it for each language.
class DbCopyTest : public DbScanTest {};

TEST_P(DbCopyTest, LocalizedCopyGetsEveryColumn) {
  MakeProducts();
  auto* Table = QlCreate<TQlDatabaseTable>().release();
  Table->Name = "PRODUCTS";
  Table->Method = 4;
  Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Field("NAME")));
  Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Field("NOTE")));
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Target = NewTarget(*Document, {Table});
  ScanAll(*Document);
  // Every column is read; empty ones are left out.
  EXPECT_EQ(Dump(*Target), "PRODUCTS.NAME|1|Apple\nPRODUCTS.NAME|2|P\u00e9ar\nPRODUCTS.NAME|3|Plum\nPRODUCTS.NOTE|1|fruit\n")
      << Log();
  Translate(FindRow(*Target, u"1"), 0, u"Apfel");
  TDatabaseFieldNode* Note = static_cast<TDatabaseTableNode*>(Target->GetNode(0))->GetFieldNode(u"NOTE");
  Translate(Note->GetRow(0), 0, u"Obst");
  BuildDocument(*Document, Target, 0);
  EXPECT_TRUE(Errors().empty()) << Log();
  fs::path CopyFile;
  for (const auto& Entry : fs::recursive_directory_iterator(Folder))
    if (Entry.path().filename() == DbisamFileName && Entry.path().parent_path() != DbFolder) CopyFile = Entry.path();
  ASSERT_FALSE(CopyFile.empty()) << Log();
  TQlDatabase Copy;
  Copy.CreateConnection(dtDbisam, {}, Utf8ToWide(CopyFile.parent_path().string()), {}, {}, {}, {}, false);
  Copy.Connect();
  auto Query = Copy.CreateQuery("SELECT ID, NAME, NOTE FROM PRODUCTS ORDER BY ID", false);
  Copy.OpenDataSet(*Query);
  std::string Text;
  for (Query->First(); !Query->Eof(); Query->Next())
    Text += Query->Field(0).AsString() + "|" + WideToUtf8(Query->Field(1).Value().AsWide()) + "|" +
            (Query->Field(2).IsNull() ? std::string("-") : Query->Field(2).AsString()) + "\n";
  EXPECT_EQ(Text, "1|Apfel|Obst\n2|P\u00e9ar|-\n3|Plum|-\n");
  // The original keeps its texts.
  EXPECT_EQ(Rows("SELECT ID, NAME, NOTE FROM PRODUCTS ORDER BY ID"), "1|Apple|fruit\n2|P\u00e9ar|-\n3|Plum|-\n");
}

// Keys the rows' names cannot tell apart ('a' and 'A'): the copy's row 'A' keeps its own text, not
// the translation of 'a', whose row the scan kept.
TEST_P(DbCopyTest, RowLeftOutByTheScanKeepsItsTextInTheCopy) {
  Exec("CREATE TABLE CODES (CODE VARCHAR(5) NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
  Exec("INSERT INTO CODES (CODE, NAME) VALUES ('a', 'lower')");
  Exec("INSERT INTO CODES (CODE, NAME) VALUES ('A', 'upper')");
  auto* Table = QlCreate<TQlDatabaseTable>().release();
  Table->Name = "CODES";
  Table->Method = 4;
  Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Field("NAME")));
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Target = NewTarget(*Document, {Table});
  ScanAll(*Document);
  ASSERT_NE(FindRow(*Target, u"a"), nullptr) << Dump(*Target);
  Translate(FindRow(*Target, u"a"), 0, u"klein");
  Task->ClearLog();
  BuildDocument(*Document, Target, 0);
  EXPECT_NE(Log().find("only the first row of each value was written, the others are left out ('A')"), std::string::npos)
      << Log();
  fs::path CopyFile;
  for (const auto& Entry : fs::recursive_directory_iterator(Folder))
    if (Entry.path().filename() == DbisamFileName && Entry.path().parent_path() != DbFolder) CopyFile = Entry.path();
  ASSERT_FALSE(CopyFile.empty()) << Log();
  TQlDatabase Copy;
  Copy.CreateConnection(dtDbisam, {}, Utf8ToWide(CopyFile.parent_path().string()), {}, {}, {}, {}, false);
  Copy.Connect();
  auto Query = Copy.CreateQuery("SELECT CODE, NAME FROM CODES ORDER BY NAME", false);
  Copy.OpenDataSet(*Query);
  std::string Text;
  for (Query->First(); !Query->Eof(); Query->Next()) Text += Query->Field(0).AsString() + "|" + Query->Field(1).AsString() + "\n";
  EXPECT_EQ(Text, "a|klein\nA|upper\n");
}

// A first scan makes a table's links after reading its rows; a node that holds links already
// takes them row by row. Both must give the same links, rows, texts and log.
struct TFirstScanCase {
  const char* Name;
  std::vector<std::array<const char*, 4>> Rows;  // key, NAME, DESCR, NOTE; null for NULL
  const char* KeyType = "VARCHAR(40)";
  bool Comments = true;  // NOTE is the table's comment column
  const char* Fill = nullptr;  // SQL adding rows after Rows
};

// Texts longer than the blocks a first scan keeps its rows' texts in.
const std::string LongText(40000, 'x'), LongerText(70000, 'y');

const TFirstScanCase FirstScanCases[] = {
    {"numbers_out_of_text_order",
     {{"10", "Ten", "x", nullptr}, {"9", "Nine", nullptr, "n"}, {"100", "Hundred", "", nullptr}, {"1", "One", "y", "o"},
      {"11", "", "z", nullptr}, {"2", nullptr, "w", nullptr}, {"20", "Twenty", "v", "t"}}},
    {"case_variants_of_a_key",
     {{"b", "Bee", "1", "first"}, {"a", "Ay", "2", nullptr}, {"B", "Big bee", "3", "second"}, {"A", "Big ay", "", nullptr},
      {"c", "See", "4", nullptr}, {"C", "", "5", "last"}}},
    {"every_case_variant_of_a_key",
     {{"abc", "First", "1", "c1"}, {"x", "Ex", "2", nullptr}, {"ABC", "Second", "3", "c2"}, {"aBc", "Third", "", nullptr},
      {"y", "Why", "4", nullptr}, {"AbC", "Fourth", "5", "c4"}, {"abC", "Fifth", nullptr, nullptr}, {"Abc", "Sixth", "6", nullptr},
      {"aBC", "Seventh", "7", "c7"}, {"ABc", "Eighth", "8", nullptr}, {"ab", "Short", "9", nullptr}, {"abcd", "Long", "10", nullptr}}},
    {"excluded_and_blank_natives",
     {{"k1", "123", "Text", nullptr}, {"k2", "  ", "-", "c"}, {"k3", "Word", "42", nullptr}, {"k4", "\t", "Ok", "d"},
      {"k5", "...", "9.5", nullptr}}},
    {"empty_key_stops_the_table",
     {{"x", "Ex", "1", nullptr}, {"y", "Why", "2", "c"}, {"", "Nothing", "3", nullptr}, {"z", "Zed", "4", nullptr}}},
    {"accents_and_long_keys",
     {{"\xc3\xa9t\xc3\xa9", "Summer", "s", nullptr}, {"ete", "Plain", "p", nullptr}, {"\xc3\x89T\xc3\x89", "Loud", "l", "u"},
      {"a-rather-long-key-0002", "Two", "t", nullptr}, {"a-rather-long-key-0001", "One", "o", nullptr},
      {"\xc3\x84pfel", "Apples", "a", nullptr}, {"zz", "Last", "", nullptr}}},
    {"letter_and_digit_keys_past_ten_characters",
     {{"abcdefghijk", "Eleven", "1", nullptr}, {"ABCDEFGHIJ", "Ten", "2", "c"}, {"abcdefghij", "ten", "3", nullptr},
      {"abcdefghij0", "Zero", "4", nullptr}, {"abcdefghiJA", "Upper", "5", "u"}, {"abcdefghija", "Lower", "6", nullptr},
      {"1234567890123", "Long number", "7", nullptr}, {"123456789012", "Number", "8", nullptr},
      {"abcdefghijK", "ELEVEN", "9", "e"}, {"Z", "Zed", "10", nullptr}, {"0", "Nought", "11", nullptr}}},
    {"keys_apart_only_past_ten_characters",
     {{"abcdefghijk", "Eleven", "1", nullptr}, {"abcdefghija", "Other", "2", "c"}, {"ABCDEFGHIJA", "Upper", "3", nullptr},
      {"abcdefghij", "Ten", "4", nullptr}}},
    {"texts_longer_than_a_block",
     {{"k1", LongText.c_str(), "short", nullptr}, {"k2", "Short", LongerText.c_str(), LongText.c_str()},
      {"k3", LongerText.c_str(), LongText.c_str(), "c"}, {"k4", "Last", "one", nullptr}}},
    {"integer_keys_of_every_length",
     {{"10", "Ten", "a", nullptr}, {"9", "Nine", "b", nullptr}, {"100", "Hundred", "", nullptr}, {"0", "Nought", "c", nullptr},
      {"12345678", "Eight", "d", nullptr}, {"1234567", "Seven", nullptr, nullptr}, {"99999999", "Nines", "e", nullptr},
      {"1", "One", "f", nullptr}, {"2", "P\xc3\xa9" "ar", "g", nullptr}, {"20", "Twenty", "h", nullptr},
      {"11", "", "i", nullptr}, {"1000", "Thousand", "j", nullptr}},
     "INTEGER",
     false},
    {"negative_and_large_integer_keys",
     {{"5", "Five", "a", nullptr}, {"-1", "Minus one", "b", nullptr}, {"100000000", "Large", "c", nullptr},
      {"-10", "Minus ten", "d", nullptr}, {"50", "Fifty", "e", nullptr}, {"99999999", "Nines", "f", nullptr},
      {"123456789012345678", "Longest", "g", nullptr}},
     "INTEGER",
     false},
    {"digit_strings_and_other_keys",
     {{"70", "Seventy", "a", nullptr}, {"007", "Agent", "b", nullptr}, {"7", "Seven", "c", "s"}, {"08", "Eight", "d", nullptr},
      {"0", "Nought", "e", nullptr}, {"00", "Noughts", "f", nullptr}, {"12345678901234567", "Seventeen", "g", nullptr},
      {"1234567890123456", "Sixteen", "h", nullptr}, {"5x", "Five ex", "i", nullptr}, {"6", "Six", "j", nullptr}}},
    {"digit_strings_past_seventeen_digits",
     {{"70", "Seventy", "a", nullptr}, {"123456789012345678", "Eighteen", "b", nullptr}, {"7", "Seven", "c", nullptr},
      {"1234567890123456789", "Nineteen", "d", nullptr}, {"12345678901234567", "Seventeen", "e", nullptr},
      {"999999999999999999", "Nines", "f", nullptr}, {"9999999999999999999", "More nines", "g", nullptr},
      {"100000000000000000", "Noughts", "h", nullptr}},
     "VARCHAR(40)",
     false},
    // Thousands of rows: texts over many blocks (long ones among them), names appended by more
    // than one batch, and keys repeated (case variants) on either side of a batch's end.
    {"many_rows_letter_keys",
     {},
     "VARCHAR(40)",
     true,
     "WITH RECURSIVE N(X) AS (SELECT 0 UNION ALL SELECT X + 1 FROM N WHERE X < 2999) "
     "INSERT INTO T (K, NAME, DESCR, NOTE) SELECT printf('key%05d', X), "
     "CASE WHEN X % 1000 = 7 THEN substr(replace(hex(zeroblob(20000)), '0', 'x'), 1, 40000) || X "
     "ELSE 'Native text of the row ' || X END, 'd' || X, CASE WHEN X % 3 = 0 THEN 'note ' || X END FROM N "
     "UNION ALL SELECT printf('KEY%05d', X), 'Upper ' || X, NULL, 'u' FROM N "
     "WHERE X IN (0, 1000, 1022, 1023, 1024, 1025, 2047, 2048, 2999)"},
    {"many_rows_integer_keys",
     {},
     "INTEGER",
     false,
     "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 3000) "
     "INSERT INTO T (K, NAME, DESCR) SELECT X * 7 % 3001, 'Native text of the row ' || X, "
     "CASE WHEN X % 1500 = 1 THEN substr(replace(hex(zeroblob(35000)), '0', 'y'), 1, 70000) END FROM N"},
};

class DbFirstScanTest : public DbScanTest {
 protected:
  void MakeTable(const TFirstScanCase& Case) {
    Current = &Case;
    Exec("CREATE TABLE T (K " + std::string(Case.KeyType) + " NOT NULL PRIMARY KEY, NAME VARCHAR(40), DESCR VARCHAR(40), NAME_DE VARCHAR(40), "
         "DESCR_DE VARCHAR(40), NOTE VARCHAR(40))");
    auto Value = [](const char* Text) { return Text ? TQlVariant(AnsiString(Text)) : TQlVariant(); };
    for (const auto& Row : Case.Rows)
      Exec("INSERT INTO T (K, NAME, DESCR, NOTE) VALUES (:a, :b, :c, :d)",
           {Value(Row[0]), Value(Row[1]), Value(Row[2]), Value(Row[3])});
    if (Case.Fill) Exec(Case.Fill);
  }
  TQlDatabaseTable* Table(int Method) {
    auto* Table = QlCreate<TQlDatabaseTable>().release();
    Table->Name = "T";
    Table->Method = Method;
    if (Current->Comments) Table->Comment = "NOTE";
    for (const char* Column : {"NAME", "DESCR"}) {
      TQlDatabaseField* F = Field(Column, true);
      F->AddItem(std::unique_ptr<TQlDatabaseObject>(Field((std::string(Column) + "_DE").c_str(), false, "de")));
      Table->AddItem(std::unique_ptr<TQlDatabaseObject>(F));
    }
    return Table;
  }
  // Every link of every node in list order: name, native, whether it has a row, unused, comment;
  // the marker link of the reference project is left out.
  static void DumpLinks(const TNode& Node, std::string& Out) {
    for (int I = 0; I < Node.GetLinkCount(); ++I) {
      const TLink* Link = Node.GetLink(I);
      if (Link->GetName() == u"~marker") continue;
      const auto* Text = dynamic_cast<const TStringLink*>(Link);
      Out += WideToUtf8(Node.GetName()) + "|" + DumpText(Link->GetName()) + "|" +
             (Text ? DumpText(Text->GetNative()) : std::string("?")) + "|" + (Link->GetRow() ? "row" : "no row") + "|" +
             (Link->IsUnused() ? "unused" : "used") + "|" +
             (Link->GetRow() ? DumpText(Link->GetRow()->GetComment()) + "|" + std::to_string(Link->GetRow()->GetStatus())
                             : std::string()) +
             "\n";
    }
    for (int I = 0; I < Node.GetNodeCount(); ++I) DumpLinks(*Node.GetNode(I), Out);
  }
  // The project after a scan: its links, its rows in the order they were made, the log.
  std::string Scan(int Method, bool HoldsLinks) {
    Task->ClearLog();
    auto Document = NewDocument({"de"});
    TDatabaseTarget* Target = NewTarget(*Document, {Table(Method)});
    if (HoldsLinks) {
      // A link in each field node beforehand: the rows take the row-by-row way.
      auto* Node = dynamic_cast<TDatabaseTableNode*>(Target->GetTableNode(u"T"));
      for (const char16_t* Column : {u"NAME", u"DESCR"}) Node->GetFieldNode(Column)->SetStringLink(u"~marker", u"m");
    }
    ScanAll(*Document);
    std::string Out;
    DumpLinks(*Target, Out);
    return Out + "-- rows\n" + Dump(*Target) + "-- log\n" + Log();
  }
  const TFirstScanCase* Current = nullptr;
};

TEST_P(DbFirstScanTest, LinksMadeAfterTheRowsAreAsLinksMadeRowByRow) {
  for (const TFirstScanCase& Case : FirstScanCases) {
    SCOPED_TRACE(Case.Name);
    Exec("DROP TABLE IF EXISTS T");
    MakeTable(Case);
    for (const int Method : {1, 2, 4}) {
      SCOPED_TRACE("method " + std::to_string(Method));
      const std::string First = Scan(Method, false);
      EXPECT_EQ(First, Scan(Method, true));
      EXPECT_NE(First.find("|row|"), std::string::npos) << First;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FileDatabase, DbFirstScanTest, ::testing::Values(Backends[0], Backends[3]),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Progress over a table of many rows: every row counts, and Escape stops the table before its end.
class DbProgressTest : public DbScanTest {
 protected:
  // Escape waits from the first progress of the table's rows on; the question is answered yes.
  struct TEscapeUI : ITaskUI {
    bool Escape = false, Asked = false;
    bool TakeMessage(bool& IsEscape) override {
      if (!Escape || Asked) return false;
      IsEscape = true;
      return true;
    }
    void DispatchTaken() override {}
    bool Confirm(WideStringView, bool) override { return Asked = true; }
    void ShowHourglass() override {}
    void RestoreCursor() override {}
    std::unique_ptr<ITaskTimer> CreateTimer(int, std::function<void()>) override { return nullptr; }
  };

  static constexpr int RowCount = 150;

  void MakeManyRows() {
    Exec("CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), NAME_DE VARCHAR(20))");
    Exec("WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < " + std::to_string(RowCount) +
         ") INSERT INTO ITEMS (ID, NAME) SELECT X, 'Item ' || X FROM N");
  }
  TQlDatabaseTable* ItemsTable() {
    auto* Table = QlCreate<TQlDatabaseTable>().release();
    Table->Name = "ITEMS";
    Table->Method = 1;
    TQlDatabaseField* Name = Field("NAME");
    Name->AddItem(std::unique_ptr<TQlDatabaseObject>(Field("NAME_DE", false, "de")));
    Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Name));
    return Table;
  }
  static int Lines(const std::string& Text) { return static_cast<int>(std::count(Text.begin(), Text.end(), '\n')); }
};

TEST_P(DbProgressTest, EveryRowStepsAndEscapeStopsTheTable) {
  MakeManyRows();
  for (const bool Cancel : {false, true}) {
    SCOPED_TRACE(Cancel ? "escape" : "to the end");
    TEscapeUI UI;
    SetTaskUI(&UI);
    int MostRows = 0;
    Task->OnProgress = [&](TTask& Sender) {
      if (Sender.SubStepCount() != RowCount) return;
      MostRows = std::max(MostRows, Sender.SubStepIndex());
      UI.Escape = Cancel;
    };
    auto Document = NewDocument({"de"});
    TDatabaseTarget* Target = NewTarget(*Document, {ItemsTable()});
    try {
      ScanAll(*Document);
    } catch (const ECancelException&) {
    }
    SetTaskUI(nullptr);
    Task->OnProgress = nullptr;
    const int Scanned = Lines(Dump(*Target));
    if (!Cancel) {
      EXPECT_EQ(MostRows, RowCount);
      EXPECT_EQ(Scanned, RowCount) << Log();
      EXPECT_FALSE(UI.Asked);
    } else {
      EXPECT_TRUE(UI.Asked);
      EXPECT_GT(Scanned, 0);
      EXPECT_LT(Scanned, RowCount) << "the table stops at the Escape";
      EXPECT_LT(MostRows, RowCount);
    }
  }
}

// Rows that come after the count (a count the back-end keeps may also be short): the bar stops at
// its end and every row is still read.
TEST_P(DbProgressTest, RowsBeyondTheCountStopTheBarAtItsEnd) {
  MakeManyRows();
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Target = NewTarget(*Document, {ItemsTable()});
  int Steps = 0;
  ASSERT_TRUE(Target->PrepareScan(0, Steps));
  ASSERT_EQ(Steps, RowCount);
  Exec("INSERT INTO ITEMS (ID, NAME) SELECT ID + 1000, NAME || ' more' FROM ITEMS");
  int MostRows = 0;
  Task->OnProgress = [&](TTask& Sender) { MostRows = std::max(MostRows, Sender.SubStepIndex()); };
  // As the document's scan drives a target, with the count taken before the rows came.
  Task->SetStepCount(1);
  Task->BeginSubSteps(Steps);
  Document->SetState(dsProcessing);
  Target->BeginScan();
  Target->Scan(0);
  Task->OnProgress = nullptr;
  Task->EndSubSteps();
  Target->MarkUsed();
  Target->EndScan();
  Document->SetState(dsIdle);
  EXPECT_EQ(MostRows, RowCount);
  EXPECT_EQ(Lines(Dump(*Target)), 2 * RowCount) << Log();
}

INSTANTIATE_TEST_SUITE_P(FileDatabase, DbProgressTest, ::testing::Values(Backends[0]),
                         [](const auto& Info) { return std::string(Info.param.Name); });

INSTANTIATE_TEST_SUITE_P(FileDatabase, DbCopyTest, ::testing::Values(Backends[0]),
                         [](const auto& Info) { return std::string(Info.param.Name); });

INSTANTIATE_TEST_SUITE_P(Backends, DbScanTest, ::testing::ValuesIn(Backends),
                         [](const auto& Info) { return std::string(Info.param.Name); });

INSTANTIATE_TEST_SUITE_P(Backends, DbRowUseTest,
                         ::testing::Values(Backends[0], Backends[1], Backends[2], Backends[3],
                                           TBackendRow{"DbExpressInterbase", bInterbase}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Paradox and dBase tables that peers made (pxlib's own writer, Python's dbf module) are scanned
// through a database target, the translations built back, and the tables read back by the peers.
class DbLocalTablesTest : public DnjdTest {
 protected:
  // The task's log so far, a line each.
  std::string LogText() const {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Text;
  }
  std::string Peer(const std::vector<std::string>& Args) {
    int Status = 0;
    std::string Out = dbtest::RunPeer(Args, Status);
    EXPECT_EQ(Status, 0) << Out;
    return Out;
  }
  // PRODUCTS: NAME with its German column NAME_DE, NOTE as the comment.
  static TQlDatabaseTable* Products() {
    auto* Table = QlCreate<TQlDatabaseTable>().release();
    Table->Name = "PRODUCTS";
    Table->Method = 1;
    Table->Comment = "NOTE";
    auto* Name = QlCreate<TQlDatabaseField>().release();
    Name->Name = "NAME";
    auto* German = QlCreate<TQlDatabaseField>().release();
    German->Name = "NAME_DE";
    German->Lang = "de";
    Name->AddItem(std::unique_ptr<TQlDatabaseObject>(German));
    Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Name));
    return Table;
  }
  // Scans the folder, translates two rows, builds German; the log of the run.
  std::string ScanAndBuild(TQlDatabaseType Type, const fs::path& DbFolder) {
    TQlDatabase Connection;
    Connection.CreateConnection(Type, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
    auto Document = NewDocument({"de"});
    TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {Products()});
    ScanAll(*Document);
    std::string Log = LogText();
    EXPECT_EQ(Dump(*Raw), "PRODUCTS.NAME|1|Apple\nPRODUCTS.NAME|2|P\u00e9ar\nPRODUCTS.NAME|3|Plum\n") << Log;
    if (!FindRow(*Raw, u"1")) return Log;
    EXPECT_EQ(FindRow(*Raw, u"1")->GetComment(), u"fruit");
    Translate(FindRow(*Raw, u"1"), 0, u"Apfel");
    Translate(FindRow(*Raw, u"2"), 0, u"Birne \u00fc");
    BuildDocument(*Document, Raw, 0);
    EXPECT_TRUE(Errors().empty()) << Log;
    Raw->GetDatabase().Disconnect();
    return Log;
  }
};

TEST_F(DbLocalTablesTest, ParadoxTableOfPxlib) {
  const fs::path DbFolder = Folder / "paradox";
  fs::create_directories(DbFolder);
  const std::string File = (DbFolder / "PRODUCTS.DB").string();
  Peer({dbtest::PxTableTool(), "create", File, "-"});
  ScanAndBuild(dtParadox, DbFolder);
  // Row 3 has no translation: its native text is written.
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}),
            "keys=1 codepage=1252 protected=0\n1|Apple|Apfel|fruit\n2|P\u00e9ar|Birne \u00fc|-\n3|Plum|Plum|-\n");
}

TEST_F(DbLocalTablesTest, DBaseTableOfPythonsDbf) {
  const std::string Python = dbtest::DbfPython();
  if (Python.empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  const fs::path DbFolder = Folder / "dbase";
  fs::create_directories(DbFolder);
  const std::string File = (DbFolder / "products.dbf").string();
  Peer({Python, "-c",
        "import dbf, sys\n"
        "t = dbf.Table(sys.argv[1], 'ID N(6,0); NAME C(20); NAME_DE C(20); NOTE C(40)', codepage='cp1252', "
        "dbf_type='db3')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append((1, 'Apple', '', 'fruit'))\nt.append((2, 'P\\xe9ar', '', ''))\nt.append((3, 'Plum', '', ''))\n"
        "t.close()",
        File});
  // dBase keeps its key in index files this layer does not read: the key is declared beside it.
  std::ofstream(DbFolder / "products.qlx") << "primary\tKEY\tID\n";
  ScanAndBuild(dtDbase, DbFolder);
  EXPECT_EQ(Peer({Python, "-c",
                  "import dbf, sys\nt = dbf.Table(sys.argv[1]); t.open()\n"
                  "for r in t: print(r.id, r.name.strip(), r.name_de.strip(), r.note.strip(), sep='|')",
                  File}),
            "1|Apple|Apfel|fruit\n2|P\u00e9ar|Birne \u00fc|\n3|Plum|Plum|\n");
  const std::string View = dbtest::Dbview();
  if (!View.empty()) {
    EXPECT_EQ(Peer({View, "-b", "-t", "-d", "|", File}), "1|Apple|Apfel|fruit|\n2|P\xe9" "ar|Birne \xfc||\n3|Plum|Plum||\n");
  }
}

// A dBase table of Python's dbf module with its production index (fixtures of the database
// layer's tests): the key comes from the index's unique tag, no side file; the Build writes the
// German names and memos, and every other field of every record (wide numbers, empty fields, the
// deleted record) and the index stay as the peers read them before.
TEST_F(DbLocalTablesTest, DBaseTableWithItsIndexKeepsAllButTheTranslations) {
  const std::string Python = dbtest::DbfPython();
  if (Python.empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  const fs::path DbFolder = Folder / "dbase";
  fs::create_directories(DbFolder);
  for (const char* Name : {"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX", "NOTES.DBF", "NOTES.MDX"})
    fs::copy_file(dbtest::DBaseFixtures() / Name, DbFolder / Name);
  const fs::path File = DbFolder / "PRODUCTS.DBF";
  int Status = 0;
  const std::vector<std::string> Before = dbtest::DbfFieldLines(Python, File, Status);
  ASSERT_EQ(Status, 0);
  const bool Perl = !dbtest::XBasePerl().empty();
  auto Index = [&](const char* Tag) {
    int Status = 0;
    std::string Out = dbtest::XBaseIndex(File, DbFolder / "PRODUCTS.MDX", Tag, Status);
    EXPECT_EQ(Status, 0) << Out;
    return Out;
  };
  const std::string Codes = Perl ? Index("CODE") : "", Names = Perl ? Index("NAME") : "";

  auto* Table = Products();
  auto* Descr = QlCreate<TQlDatabaseField>().release();
  Descr->Name = "DESCR";
  auto* German = QlCreate<TQlDatabaseField>().release();
  German->Name = "DESCR_DE";
  German->Lang = "de";
  Descr->AddItem(std::unique_ptr<TQlDatabaseObject>(German));
  Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Descr));
  // NOTES has only a unique tag over an expression: it has no key, and says why.
  auto* Notes = QlCreate<TQlDatabaseTable>().release();
  Notes->Name = "NOTES";
  Notes->Method = 1;
  auto* Txt = QlCreate<TQlDatabaseField>().release();
  Txt->Name = "TXT";
  auto* TxtDe = QlCreate<TQlDatabaseField>().release();
  TxtDe->Name = "TXT_DE";
  TxtDe->Lang = "de";
  Txt->AddItem(std::unique_ptr<TQlDatabaseObject>(TxtDe));
  Notes->AddItem(std::unique_ptr<TQlDatabaseObject>(Txt));

  TQlDatabase Connection;
  Connection.CreateConnection(dtDbase, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {Table, Notes});
  ScanAll(*Document);
  std::string Log = LogText();
  EXPECT_NE(Log.find("Table 'NOTES' has no primary key or unique index to identify its rows: the tag 'UTXT' of NOTES.MDX "
                     "(UPPER(TXT)) is over an expression, not plain field names; the tag 'TXT' of NOTES.MDX (TXT) is "
                     "not unique"),
            std::string::npos)
      << Log;
  EXPECT_EQ(Dump(*Raw),
            "PRODUCTS.DESCR|A1|A red apple\nPRODUCTS.DESCR|C3|Sweet plum\nPRODUCTS.DESCR|E5|Caf\u00e9 au lait\n"
            "PRODUCTS.NAME|A1|Apple\nPRODUCTS.NAME|B2|Pear\nPRODUCTS.NAME|C3|Plum\nPRODUCTS.NAME|E5|Caf\u00e9\n")
      << Log;
  auto Child = [](const TNode& Node, const WideString& Name) -> const TNode* {
    for (int I = 0; I < Node.GetNodeCount(); ++I)
      if (Node.GetNode(I)->GetPath(&Node) == Name) return Node.GetNode(I);
    return nullptr;
  };
  const TNode* ProductsNode = Child(*Raw, u"PRODUCTS");
  ASSERT_NE(ProductsNode, nullptr);
  EXPECT_EQ(FindRow(*Child(*ProductsNode, u"NAME"), u"A1")->GetComment(), u"fruit");
  Translate(FindRow(*Child(*ProductsNode, u"NAME"), u"A1"), 0, u"Apfel");
  Translate(FindRow(*Child(*ProductsNode, u"NAME"), u"E5"), 0, u"Kaffee \u00fc");
  Translate(FindRow(*Child(*ProductsNode, u"DESCR"), u"A1"), 0, u"Ein roter Apfel");
  Task->ClearLog();
  BuildDocument(*Document, Raw, 0);
  Raw->GetDatabase().Disconnect();
  Log = LogText();
  EXPECT_NE(Log.find("Updating localized columns in table 'PRODUCTS'"), std::string::npos) << Log;

  // Rows without a translation get their native text (B2, C3); C3's memo had its German text.
  EXPECT_EQ(dbtest::NewLines(Before, dbtest::DbfFieldLines(Python, File, Status)),
            (std::vector<std::string>{
                "1| |name_de='Apfel                         '", "1| |descr_de='Ein roter Apfel'",
                "2| |name_de='Pear                          '", "3| |name_de='Plum                          '",
                "3| |descr_de='Sweet plum'", "5| |name_de='Kaffee \u00fc                      '",
                "5| |descr_de='Caf\u00e9 au lait'"}));
  EXPECT_EQ(dbtest::DbfChanges(dbtest::FileBytes(dbtest::DBaseFixtures() / "PRODUCTS.DBF"), dbtest::FileBytes(File)),
            (std::set<std::string>{"date", "record 1 NAME_DE", "record 1 DESCR_DE", "record 2 NAME_DE", "record 3 NAME_DE",
                                   "record 3 DESCR_DE", "record 5 NAME_DE", "record 5 DESCR_DE"}));
  EXPECT_EQ(dbtest::FileBytes(DbFolder / "PRODUCTS.MDX"), dbtest::FileBytes(dbtest::DBaseFixtures() / "PRODUCTS.MDX"));
  if (Perl) {
    EXPECT_EQ(Index("CODE"), Codes);
    EXPECT_EQ(Index("NAME"), Names);
  }
  EXPECT_FALSE(fs::exists(DbFolder / "PRODUCTS.qlx")) << "nothing beside the table";
}

// A Build whose translations go into a field of the table's index is refused when the table is
// written back, naming the index; the table, its memos and the index stay as they were.
TEST_F(DbLocalTablesTest, DBaseBuildIntoAnIndexedFieldIsRefused) {
  const fs::path DbFolder = Folder / "dbase";
  fs::create_directories(DbFolder);
  const char* Files[] = {"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX"};
  for (const char* Name : Files) fs::copy_file(dbtest::DBaseFixtures() / Name, DbFolder / Name);
  // DESCR's translations are put into NAME, a key of the tag NAME.
  auto* Table = QlCreate<TQlDatabaseTable>().release();
  Table->Name = "PRODUCTS";
  Table->Method = 1;
  auto* Descr = QlCreate<TQlDatabaseField>().release();
  Descr->Name = "DESCR";
  auto* Into = QlCreate<TQlDatabaseField>().release();
  Into->Name = "NAME";
  Into->Lang = "de";
  Descr->AddItem(std::unique_ptr<TQlDatabaseObject>(Into));
  Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Descr));
  TQlDatabase Connection;
  Connection.CreateConnection(dtDbase, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {Table});
  ScanAll(*Document);
  ASSERT_NE(FindRow(*Raw, u"A1"), nullptr) << Dump(*Raw);
  Translate(FindRow(*Raw, u"A1"), 0, u"Ein Apfel");
  Task->ClearLog();
  try {
    BuildDocument(*Document, Raw, 0);
  } catch (const Exception& E) {
    Task->WriteException(E);
  }
  std::string Log = LogText();
  EXPECT_NE(Log.find("The table 'PRODUCTS' was not written: the changed field 'NAME' is a key of its index "
                     "PRODUCTS.MDX (tag 'NAME', NAME), which is not rewritten here."),
            std::string::npos)
      << Log;
  for (const char* Name : Files)
    EXPECT_EQ(dbtest::FileBytes(DbFolder / Name), dbtest::FileBytes(dbtest::DBaseFixtures() / Name)) << Name;
}

// pxlib's table of every field type it writes, nulls, zeros and milliseconds among them, with its
// memos and blobs, built through a database target: every field of every record read back by the
// peer is as pxlib wrote it but the translated one, and the files keep their mode and group.
TEST_F(DbLocalTablesTest, ParadoxTableOfEveryFieldTypeChangesOnlyItsTranslations) {
  const fs::path DbFolder = Folder / "paradox";
  fs::create_directories(DbFolder);
  const fs::path File = DbFolder / "ITEMS.db", Blobs = DbFolder / "ITEMS.mb";
  Peer({dbtest::PxTableTool(), "alltypes", File.string(), Blobs.string()});
  const gid_t Group = geteuid() == 0 ? 4242 : getegid();
  for (const fs::path& F : {File, Blobs}) {
    ASSERT_EQ(chmod(F.c_str(), 0664), 0);
    ASSERT_EQ(chown(F.c_str(), static_cast<uid_t>(-1), Group), 0);
  }
  const std::string Before = Peer({dbtest::PxTableTool(), "raw", File.string(), Blobs.string()});
  ASSERT_NE(Before.find("|TIM=-|"), std::string::npos) << "a null time: " << Before;

  TQlDatabase Connection;
  Connection.CreateConnection(dtParadox, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
  auto Document = NewDocument({"de"});
  auto* Table = QlCreate<TQlDatabaseTable>().release();
  Table->Name = "ITEMS";
  Table->Method = 1;
  auto* Name = QlCreate<TQlDatabaseField>().release();
  Name->Name = "NAME";
  auto* German = QlCreate<TQlDatabaseField>().release();
  German->Name = "NAME_DE";
  German->Lang = "de";
  Name->AddItem(std::unique_ptr<TQlDatabaseObject>(German));
  Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Name));
  TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {Table});
  ScanAll(*Document);
  ASSERT_EQ(Dump(*Raw), "ITEMS.NAME|1|Apple\nITEMS.NAME|2|Pear\nITEMS.NAME|3|Plum\n");
  Translate(FindRow(*Raw, u"1"), 0, u"Apfel");
  Translate(FindRow(*Raw, u"2"), 0, u"Birne \u00fc");
  BuildDocument(*Document, Raw, 0);
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  Connection.Disconnect();

  // The translations as the field holds them: code page 1252, zeros to the field's 20 bytes.
  auto Alpha = [](const std::string& Bytes) {
    std::string Hex;
    char Pair[3];
    for (size_t I = 0; I < 20; ++I) {
      snprintf(Pair, sizeof Pair, "%02x", I < Bytes.size() ? static_cast<unsigned char>(Bytes[I]) : 0);
      Hex += Pair;
    }
    return "NAME_DE=" + Hex;
  };
  const std::string Translated[] = {Alpha("Apfel"), Alpha("Birne \xfc"), Alpha("Plum")};
  std::string Expected;
  size_t Line = 0;
  for (size_t At = 0; At < Before.size(); ++Line) {
    const size_t End = Before.find('\n', At);
    std::string Row = Before.substr(At, End - At);
    const size_t Field = Row.find("|NAME_DE=-|");
    if (Field != std::string::npos && Line < 3) Row.replace(Field + 1, 9, Translated[Line]);
    Expected += Row + "\n";
    At = End + 1;
  }
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "raw", File.string(), Blobs.string()}), Expected);
  for (const fs::path& F : {File, Blobs}) {
    struct stat After;
    ASSERT_EQ(stat(F.c_str(), &After), 0);
    EXPECT_EQ(After.st_mode & 07777, 0664u) << F;
    EXPECT_EQ(After.st_gid, Group) << F;
  }
  for (const auto& Entry : fs::directory_iterator(DbFolder)) {
    if (Entry.path().filename() != ".ql-tables.lock") {  // the folder's lock file, which every connection shares
      EXPECT_NE(Entry.path().filename().string()[0], '.') << "left behind: " << Entry.path();
    }
  }
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& Folder) {
  std::map<std::string, std::string> Files;
  for (const auto& Entry : fs::directory_iterator(Folder))
    if (Entry.path().filename() != ".ql-tables.lock")  // the lock file every connection shares
      Files[Entry.path().filename().string()] = dbtest::FileBytes(Entry.path());
  return Files;
}

// In a folder of tables every table stands alone: a file that is no table of the folder's kind, or
// a damaged table, beside a good one refuses itself by name when the target names it, and nothing
// else; the good table is scanned and built, and the bad one's files stay as they were.
TEST_F(DbLocalTablesTest, OneStrayOrDamagedFileRefusesOnlyItsTable) {
  const fs::path DbFolder = Folder / "tables";
  auto Cut = [](const fs::path& File, size_t Size) { fs::resize_file(File, Size); };
  struct TCase {
    const char* Name;
    TQlDatabaseType Type;
    std::function<void(const fs::path&)> Make;  // the bad file(s) in the folder
    TQlDatabaseTable* (*BadTable)();
    const char* BadFile;
    const char* Refusal;  // what the refusal says after the bad file's path
  };
  const TCase Cases[] = {
      {"a SQLite file named cache.db", dtParadox,
       [&](const fs::path& F) {
         Peer({"python3", "-c",
               "import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\nc.execute('CREATE TABLE t (x TEXT)')\n"
               "c.execute(\"INSERT INTO t VALUES ('a')\")\nc.commit()",
               (F / "cache.db").string()});
       },
       [] { return OneColumnTable("cache", "x"); }, "cache.db", " is no Paradox table"},
      {"a junk .DB", dtParadox, [&](const fs::path& F) { std::ofstream(F / "JUNK.DB") << std::string(3000, 'j'); },
       [] { return OneColumnTable("JUNK", "x"); }, "JUNK.DB", " is no Paradox table"},
      {"a cut .MB", dtParadox,
       [&](const fs::path& F) {
         Peer({dbtest::PxTableTool(), "memo", (F / "NOTES.DB").string(), (F / "NOTES.MB").string()});
         Cut(F / "NOTES.MB", 4096);
       },
       [] { return OneColumnTable("NOTES", "BODY"); }, "NOTES.DB",
       " is damaged: the memo of the field 'BODY' in record 1 cannot be read from "},
      {"a Paradox memo pointer past the end", dtParadox,
       [&](const fs::path& F) {
         Peer({dbtest::PxTableTool(), "memo", (F / "NOTES.DB").string(), (F / "NOTES.MB").string()});
         std::string B = dbtest::FileBytes(F / "NOTES.DB");
         const size_t Header = static_cast<unsigned char>(B[2]) | static_cast<unsigned char>(B[3]) << 8;
         B[Header + 6 + 4 + 1] = '\x7F';
         B[Header + 6 + 4 + 2] = '\x7F';
         std::ofstream(F / "NOTES.DB", std::ios::binary | std::ios::trunc) << B;
       },
       [] { return OneColumnTable("NOTES", "BODY"); }, "NOTES.DB",
       " is damaged: the memo of the field 'BODY' in record 1 cannot be read from "},
      {"a cut .DBT", dtDbase,
       [&](const fs::path& F) {
         for (const char* Name : {"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX"})
           fs::copy_file(dbtest::DBaseFixtures() / Name, F / Name);
         Cut(F / "PRODUCTS.DBT", 1024);
       },
       [] { return OneColumnTable("PRODUCTS", "DESCR"); }, "PRODUCTS.DBF",
       " is damaged: the memo of the field 'DESCR_DE' in record 1 cannot be read from "},
      {"a dBase memo pointer past the end", dtDbase,
       [&](const fs::path& F) {
         for (const char* Name : {"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX"})
           fs::copy_file(dbtest::DBaseFixtures() / Name, F / Name);
         std::string B = dbtest::FileBytes(F / "PRODUCTS.DBF");
         const size_t Header = static_cast<unsigned char>(B[8]) | static_cast<unsigned char>(B[9]) << 8;
         B.replace(Header + 1 + 6 + 30 + 30 + 40, 10, "      9999");
         std::ofstream(F / "PRODUCTS.DBF", std::ios::binary | std::ios::trunc) << B;
       },
       [] { return OneColumnTable("PRODUCTS", "DESCR"); }, "PRODUCTS.DBF",
       " is damaged: the memo of the field 'DESCR' in record 1 cannot be read from "},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::error_code E;
    fs::remove_all(DbFolder, E);
    fs::create_directories(DbFolder);
    const bool Paradox = Case.Type == dtParadox;
    // The good table: pxlib's PRODUCTS, or the dBase fixture ITEMS keyed by its ITEMS.NDX.
    if (Paradox) {
      Peer({dbtest::PxTableTool(), "create", (DbFolder / "PRODUCTS.DB").string(), "-"});
    } else {
      for (const char* Name : {"ITEMS.DBF", "ITEMS.NDX", "ITEMS_TITLE.NDX"})
        fs::copy_file(dbtest::DBaseFixtures() / Name, DbFolder / Name);
    }
    Case.Make(DbFolder);
    std::map<std::string, std::string> Bad = FolderFiles(DbFolder);
    Bad.erase(Paradox ? "PRODUCTS.DB" : "ITEMS.DBF");

    Task->ClearLog();
    TQlDatabase Connection;
    Connection.CreateConnection(Case.Type, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
    auto Document = NewDocument({"de"});
    TDatabaseTarget* Raw =
        NewDatabaseTarget(*Document, Connection, {Paradox ? Products() : OneColumnTable("ITEMS", "TITLE"), Case.BadTable()});
    ScanAll(*Document);
    const std::string Refusal = (DbFolder / Case.BadFile).string() + Case.Refusal;
    ASSERT_EQ(Errors().size(), 1u) << Dump(*Raw);
    EXPECT_EQ(Errors()[0].find("The table " + Refusal), 0u) << Errors()[0];
    const char* Key = Paradox ? "1" : "2";
    ASSERT_NE(FindRow(*Raw, Utf8ToWide(Key)), nullptr) << Dump(*Raw);
    Translate(FindRow(*Raw, Utf8ToWide(Key)), 0, u"Gut");
    Task->ClearLog();
    BuildDocument(*Document, Raw, 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].find("The table " + Refusal), 0u) << Errors()[0];
    Connection.Disconnect();
    // The good table holds the translation, as a peer reads it; the bad files are as they were.
    if (Paradox) {
      EXPECT_NE(Peer({dbtest::PxTableTool(), "dump", (DbFolder / "PRODUCTS.DB").string()}).find("\n1|Apple|Gut|fruit\n"),
                std::string::npos);
    } else {
      EXPECT_NE(dbtest::FileBytes(DbFolder / "ITEMS.DBF").find("Caf\xe9" + std::string(26, ' ') + "Gut"), std::string::npos);
    }
    std::map<std::string, std::string> After = FolderFiles(DbFolder);
    After.erase(Paradox ? "PRODUCTS.DB" : "ITEMS.DBF");
    EXPECT_EQ(After, Bad);
  }
}

// A Build's log says what happened to each table of a folder, in order: a refusal found when the
// table is written back comes before any success line of that table, which then has none (nor
// its rows added); a Build that cannot connect says the building, not a scan, was cancelled.
TEST_F(DbLocalTablesTest, WriteBackRefusalsComeBeforeAnySuccessInTheLog) {
  const fs::path DbFolder = Folder / "tables";
  struct TCase {
    const char* Name;
    TQlDatabaseType Type;
    std::function<TQlDatabaseTable*()> Make;  // the folder's tables, and the target's
    const char* Key;
    const char16_t* Translation;
    std::vector<std::string> Lines;  // in this order (each a part of a line)
    std::vector<std::string> Absent;
  };
  const std::string Path = DbFolder.string() + "/";
  const TCase Cases[] = {
      {"written", dtParadox,
       [&] {
         Peer({dbtest::PxTableTool(), "create", (DbFolder / "PRODUCTS.DB").string(), "-"});
         return Products();
       },
       "1", u"Apfel",
       {"Updating the German", "Updating localized columns in table 'PRODUCTS'", "Processed successfully 3 rows"},
       {"due to fatal errors"}},
      {"a translation the code page cannot hold", dtParadox,
       [&] {
         Peer({dbtest::PxTableTool(), "create", (DbFolder / "PRODUCTS.DB").string(), "-"});
         return Products();
       },
       "2", u"\u65e5\u672c",
       {"Updating localized columns in table 'PRODUCTS'",
        "The text '\u65e5\u672c' of the field 'NAME_DE' in the row of key ID=2 cannot be kept in the code page 1252 of "
        "the table 'PRODUCTS': nothing of the table is written",
        "Interrupted due to fatal errors"},
       {"Processed successfully"}},
      {"a read-only table", dtParadox,
       [&] {
         Peer({dbtest::PxTableTool(), "create", (DbFolder / "PRODUCTS.DB").string(), "-"});
         fs::permissions(DbFolder / "PRODUCTS.DB", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return Products();
       },
       "1", u"Apfel",
       {"Updating localized columns in table 'PRODUCTS'", "Cannot write " + Path + "PRODUCTS.DB: the file is read-only",
        "Interrupted due to fatal errors"},
       {"Processed successfully"}},
      {"a read-only dBase table", dtDbase,
       [&] {
         for (const char* Name : {"ITEMS.DBF", "ITEMS.NDX", "ITEMS_TITLE.NDX"})
           fs::copy_file(dbtest::DBaseFixtures() / Name, DbFolder / Name);
         fs::permissions(DbFolder / "ITEMS.DBF", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return OneColumnTable("ITEMS", "TITLE");
       },
       "2", u"Kaffee",
       {"Updating localized columns in table 'ITEMS'", "Cannot write " + Path + "ITEMS.DBF: the file is read-only",
        "Interrupted due to fatal errors"},
       {"Processed successfully"}},
      {"an index whose keys would change", dtDbase,
       [&] {
         for (const char* Name : {"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX"})
           fs::copy_file(dbtest::DBaseFixtures() / Name, DbFolder / Name);
         // DESCR's translations go into NAME, a key of the tag NAME.
         auto* Table = QlCreate<TQlDatabaseTable>().release();
         Table->Name = "PRODUCTS";
         Table->Method = 1;
         auto* Descr = QlCreate<TQlDatabaseField>().release();
         Descr->Name = "DESCR";
         auto* Into = QlCreate<TQlDatabaseField>().release();
         Into->Name = "NAME";
         Into->Lang = "de";
         Descr->AddItem(std::unique_ptr<TQlDatabaseObject>(Into));
         Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Descr));
         return Table;
       },
       "A1", u"Ein Apfel",
       {"Updating localized columns in table 'PRODUCTS'",
        "The table 'PRODUCTS' was not written: the changed field 'NAME' is a key of its index PRODUCTS.MDX",
        "Interrupted due to fatal errors"},
       {"Processed successfully"}},
      {"rows to add to a read-only language table", dtParadox,
       [&] {
         Peer({dbtest::PxTableTool(), "create", (DbFolder / "PRODUCTS.DB").string(), "-"});
         {
           TQlDatabase Maker;
           Maker.CreateConnection(dtParadox, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
           Maker.Connect();
           tmtest::ExecSql(Maker, "CREATE TABLE PRODUCTS_DE (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), "
                                  "NAME_DE VARCHAR(20), NOTE VARCHAR(40))");
           tmtest::ExecSql(Maker, "INSERT INTO PRODUCTS_DE (ID, NAME) VALUES (1, 'Apfel')");
           Maker.Disconnect();
         }
         fs::permissions(DbFolder / "PRODUCTS_DE.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         auto* Table = QlCreate<TQlDatabaseTable>().release();
         Table->Name = "PRODUCTS";
         Table->Method = 2;
         auto* Name = QlCreate<TQlDatabaseField>().release();
         Name->Name = "NAME";
         Name->Tagged = true;
         Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Name));
         auto* German = QlCreate<TQlDatabaseTable>().release();
         German->Name = "PRODUCTS_DE";
         German->Lang = "de";
         Table->AddItem(std::unique_ptr<TQlDatabaseObject>(German));
         return Table;
       },
       "2", u"Birne",
       {"Updating table 'PRODUCTS_DE', localized version of 'PRODUCTS'",
        "Cannot write " + Path + "PRODUCTS_DE.db: the file is read-only",
        "Interrupted due to fatal errors"},
       {"Processed successfully", "where not found"}},
      {"a folder that is not there", dtParadox, [&] { fs::remove_all(DbFolder); return Products(); }, nullptr, u"",
       {"Building cancelled"}, {"Scanning cancelled", "Processed successfully"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::error_code E;
    fs::remove_all(DbFolder, E);
    fs::create_directories(DbFolder);
    TQlDatabaseTable* Table = Case.Make();
    const std::map<std::string, std::string> Before = fs::exists(DbFolder) ? FolderFiles(DbFolder) : std::map<std::string, std::string>{};
    TQlDatabase Connection;
    Connection.CreateConnection(Case.Type, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
    auto Document = NewDocument({"de"});
    TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {Table});
    if (Case.Key) {
      ScanAll(*Document);
      ASSERT_NE(FindRow(*Raw, Utf8ToWide(Case.Key)), nullptr) << Dump(*Raw);
      Translate(FindRow(*Raw, Utf8ToWide(Case.Key)), 0, Case.Translation);
    }
    Task->ClearLog();
    BuildDocument(*Document, Raw, 0);
    Connection.Disconnect();
    std::vector<std::string> Log;
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) {
      Log.push_back(WideToUtf8(Task->Log().GetString(I)));
      Text += Log.back() + "\n";
    }
    size_t At = 0;
    for (const std::string& Line : Case.Lines) {
      while (At < Log.size() && Log[At].find(Line) == std::string::npos) ++At;
      EXPECT_LT(At, Log.size()) << "not found in order: " << Line << "\n" << Text;
    }
    for (const std::string& Line : Case.Absent) EXPECT_EQ(Text.find(Line), std::string::npos) << Text;
    if (std::string(Case.Name) != "written" && fs::exists(DbFolder)) {
      EXPECT_EQ(FolderFiles(DbFolder), Before);
    }
  }
}

// What a Build writes into the rows that have no translation, as the README says: with the default
// settings their native text, over what the table held; a Scan that reads the language columns
// first keeps those values; rows with an empty translation may also be left unwritten.
TEST_F(DbLocalTablesTest, UntranslatedRowsGetTheNativeTextUnlessTheTableIsReadFirst) {
  struct TCase {
    const char* Name;
    uint8_t Rescan, Incomplete;
    const char* Rows;  // as the peer dumps them after the Build
  };
  const TCase Cases[] = {
      {"default settings", 0, 0, "1|Apple|Apfel|fruit\n2|P\u00e9ar|P\u00e9ar|-\n3|Plum|Plum|-\n"},
      {"translations the project lacks read first", 2, 0, "1|Apple|Apfel|fruit\n2|P\u00e9ar|P\u00e9ar|-\n3|Plum|Pflaume|-\n"},
      {"rows without a translation not written", 0, 2, "1|Apple|Apfel|fruit\n2|P\u00e9ar|-|-\n3|Plum|Pflaume|-\n"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const fs::path DbFolder = Folder / "paradox";
    std::error_code E;
    fs::remove_all(DbFolder, E);
    fs::create_directories(DbFolder);
    const std::string File = (DbFolder / "PRODUCTS.DB").string();
    Peer({dbtest::PxTableTool(), "create", File, "-"});
    TQlDatabase Connection;
    Connection.CreateConnection(dtParadox, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
    auto Document = NewDocument({"de"});
    TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {Products()});
    Raw->RescanAction = Case.Rescan;
    Raw->IncompleteRowAction = Case.Incomplete;
    ScanAll(*Document);
    ASSERT_NE(FindRow(*Raw, u"1"), nullptr);
    Translate(FindRow(*Raw, u"1"), 0, u"Apfel");
    BuildDocument(*Document, Raw, 0);
    Connection.Disconnect();
    EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}), std::string("keys=1 codepage=1252 protected=0\n") + Case.Rows);
  }
}

// A Paradox table keyed by a bytes field: a row per record, named by its key in hex as pxlib's
// readers show it (read as text, keys that differ in a byte past 0x7F would read alike and the
// later rows be left out).
TEST_F(DbLocalTablesTest, ParadoxTableKeyedByABytesFieldScansARowPerRecord) {
  const fs::path DbFolder = Folder / "paradox";
  fs::create_directories(DbFolder);
  const std::string File = (DbFolder / "KEYS.DB").string();
  Peer({dbtest::PxTableTool(), "byteskey", File});
  std::string Expected;
  std::istringstream Values(Peer({dbtest::PxTableTool(), "values", File}));
  for (std::string Row; std::getline(Values, Row);) Expected += "KEYS.NAME|" + Row.substr(0, Row.rfind('|')) + "\n";
  ASSERT_EQ(Expected, "KEYS.NAME|41018043|Apple\nKEYS.NAME|41018143|Pear\nKEYS.NAME|41018243|Plum\n");
  TQlDatabase Connection;
  Connection.CreateConnection(dtParadox, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {OneColumnTable("KEYS", "NAME")});
  ScanAll(*Document);
  std::string Log = LogText();
  EXPECT_EQ(Dump(*Raw), Expected) << Log;
  EXPECT_TRUE(Errors().empty()) << Log;
  EXPECT_EQ(Log.find("Warning"), std::string::npos) << Log;
  Connection.Disconnect();
}

// A dBase table whose unique index leaves two records of one key (dBase indexes the first only):
// the scan leaves the second out, and the Build writes neither, since a write by that key would
// put one record's text into the other; the other records are written.
TEST_F(DbLocalTablesTest, DBaseRecordsSharingAKeyAreNotWrittenIntoEachOther) {
  const fs::path DbFolder = Folder / "dbase";
  fs::create_directories(DbFolder);
  for (const char* Name : {"ITEMS.DBF", "ITEMS.NDX", "ITEMS_TITLE.NDX"})
    fs::copy_file(dbtest::DBaseFixtures() / Name, DbFolder / Name);
  const fs::path File = DbFolder / "ITEMS.DBF";
  std::string Bytes = dbtest::FileBytes(File);
  auto U16 = [&](size_t At) { return static_cast<size_t>(static_cast<unsigned char>(Bytes[At]) | static_cast<unsigned char>(Bytes[At + 1]) << 8); };
  const size_t Header = U16(8), Record = U16(10), IdLength = static_cast<unsigned char>(Bytes[32 + 16]);
  // The second record takes the first one's ID.
  Bytes.replace(Header + Record + 1, IdLength, Bytes.substr(Header + 1, IdLength));
  std::ofstream(File, std::ios::binary | std::ios::trunc) << Bytes;
  const std::string Kept = Bytes.substr(Header, 2 * Record);

  TQlDatabase Connection;
  Connection.CreateConnection(dtDbase, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {OneColumnTable("ITEMS", "TITLE")});
  ScanAll(*Document);
  ASSERT_NE(FindRow(*Raw, u"4"), nullptr) << Dump(*Raw);
  Translate(FindRow(*Raw, u"4"), 0, u"Vier");
  Task->ClearLog();
  BuildDocument(*Document, Raw, 0);
  Connection.Disconnect();
  std::string Log = LogText();
  EXPECT_NE(Log.find("Table 'ITEMS': rows share the value of the key (ID): none of them is written, a write by that "
                     "value would reach them all ('9876543210')"),
            std::string::npos)
      << Log;
  EXPECT_TRUE(Errors().empty()) << Log;
  const std::string After = dbtest::FileBytes(File);
  EXPECT_EQ(After.substr(Header, 2 * Record), Kept) << "the records of the shared key are as they were";
  EXPECT_NE(After.substr(Header + 3 * Record, Record).find("Vier"), std::string::npos);
}

// Keys the rows' names cannot tell apart ('a' and 'A', of a table of Python's dbf module keyed in
// its side file): the scan leaves the second row out, and the Build does not write the first
// one's translation into it.
TEST_F(DbLocalTablesTest, DBaseRowLeftOutByTheScanIsNotWrittenWithAnotherRowsText) {
  const std::string Python = dbtest::DbfPython();
  if (Python.empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  const fs::path DbFolder = Folder / "dbase";
  fs::create_directories(DbFolder);
  const std::string File = (DbFolder / "codes.dbf").string();
  Peer({Python, "-c",
        "import dbf, sys\n"
        "t = dbf.Table(sys.argv[1], 'CODE C(5); NAME C(20); NAME_DE C(20)', codepage='cp1252', dbf_type='db3')\n"
        "t.open(dbf.READ_WRITE)\nt.append(('a', 'lower', ''))\nt.append(('A', 'upper', ''))\nt.append(('b', 'bee', ''))\n"
        "t.close()",
        File});
  std::ofstream(DbFolder / "codes.qlx") << "primary\tKEY\tCODE\n";
  TQlDatabase Connection;
  Connection.CreateConnection(dtDbase, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {OneColumnTable("codes", "NAME")});
  ScanAll(*Document);
  ASSERT_NE(FindRow(*Raw, u"a"), nullptr) << Dump(*Raw);
  Translate(FindRow(*Raw, u"a"), 0, u"klein");
  Task->ClearLog();
  BuildDocument(*Document, Raw, 0);
  Connection.Disconnect();
  std::string Log = LogText();
  EXPECT_NE(Log.find("Table 'codes': rows that cannot be told apart share the value of the key (CODE): only the first "
                     "row of each value was written, the others are left out ('A')"),
            std::string::npos)
      << Log;
  EXPECT_EQ(Peer({Python, "-c",
                  "import dbf, sys\nt = dbf.Table(sys.argv[1]); t.open()\n"
                  "for r in t: print(r.code.strip(), r.name.strip(), r.name_de.strip(), sep='|')",
                  File}),
            "a|lower|klein\nA|upper|\nb|bee|bee\n");

  // The same through a language table the Build fills: no row 'A' with 'a''s translation.
  Peer({Python, "-c",
        "import dbf, sys\n"
        "t = dbf.Table(sys.argv[1], 'CODE C(5); NAME C(20); NAME_DE C(20)', codepage='cp1252', dbf_type='db3')\n"
        "t.open(dbf.READ_WRITE)\nt.close()",
        (DbFolder / "codes_de.dbf").string()});
  std::ofstream(DbFolder / "codes_de.qlx") << "primary\tKEY\tCODE\n";
  TQlDatabase Second;
  Second.CreateConnection(dtDbase, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
  auto Other = NewDocument({"de"});
  auto* Table = QlCreate<TQlDatabaseTable>().release();
  Table->Name = "codes";
  Table->Method = 2;
  auto* Name = QlCreate<TQlDatabaseField>().release();
  Name->Name = "NAME";
  Name->Tagged = true;
  Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Name));
  auto* German = QlCreate<TQlDatabaseTable>().release();
  German->Name = "codes_de";
  German->Lang = "de";
  Table->AddItem(std::unique_ptr<TQlDatabaseObject>(German));
  TDatabaseTarget* ByTable = NewDatabaseTarget(*Other, Second, {Table});
  ScanAll(*Other);
  ASSERT_NE(FindRow(*ByTable, u"a"), nullptr) << Dump(*ByTable);
  Translate(FindRow(*ByTable, u"a"), 0, u"klein");
  Task->ClearLog();
  BuildDocument(*Other, ByTable, 0);
  Second.Disconnect();
  Log = LogText();
  EXPECT_NE(Log.find("only the first row of each value was written, the others are left out ('A')"), std::string::npos)
      << Log;
  EXPECT_EQ(Peer({Python, "-c",
                  "import dbf, sys\nt = dbf.Table(sys.argv[1]); t.open()\n"
                  "for r in t: print(r.code.strip(), r.name.strip(), sep='|')",
                  (DbFolder / "codes_de.dbf").string()}),
            "a|klein\nb|bee\n");
}

// A protected table keeps its protection and every field but the translated ones.
TEST_F(DbLocalTablesTest, ProtectedParadoxTableChangesOnlyItsTranslations) {
  const fs::path DbFolder = Folder / "paradox";
  fs::create_directories(DbFolder);
  const fs::path File = DbFolder / "PRODUCTS.DB";
  Peer({dbtest::PxTableTool(), "create", File.string(), "secret"});
  const std::string Before = Peer({dbtest::PxTableTool(), "raw", File.string(), "-"});
  TQlDatabase Connection;
  Connection.CreateConnection(dtParadox, {}, Utf8ToWide(DbFolder.string()), {}, {}, u"secret", {}, false);
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {Products()});
  ScanAll(*Document);
  ASSERT_TRUE(FindRow(*Raw, u"2"));
  Translate(FindRow(*Raw, u"2"), 0, u"Birne");
  BuildDocument(*Document, Raw, 0);
  EXPECT_TRUE(Errors().empty()) << Errors()[0];
  Connection.Disconnect();
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File.string()}).substr(0, 33), "keys=1 codepage=1252 protected=1\n");
  // Row 1 and 3 get their native texts (no translation), row 2 its translation; the rest as it was.
  std::string Expected = Before;
  const char* Texts[] = {"4170706c65", "4269726e65", "506c756d"};  // Apple, Birne, Plum
  size_t At = 0;
  for (const char* Text : Texts) {
    At = Expected.find("NAME_DE=", At) + 8;
    std::string New = Text;
    New.resize(40, '0');
    Expected.replace(At, Expected.find('|', At) - At, New);
  }
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "raw", File.string(), "-"}), Expected);
}

// A table with a field of a type written nowhere here: the build says which field, before any
// row, in the database's own words, and leaves the file as it was.
TEST_F(DbLocalTablesTest, FieldThatCannotBeWrittenIsNamedBeforeAnyRow) {
  const fs::path DbFolder = Folder / "paradox";
  fs::create_directories(DbFolder);
  const fs::path File = DbFolder / "PRODUCTS.DB";
  Peer({dbtest::PxTableTool(), "bytes", File.string()});
  const std::string Bytes = [&] {
    std::ifstream In(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
  }();
  TQlDatabase Connection;
  Connection.CreateConnection(dtParadox, {}, Utf8ToWide(DbFolder.string()), {}, {}, {}, {}, false);
  auto Document = NewDocument({"de"});
  TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {Products()});
  ScanAll(*Document);
  ASSERT_TRUE(FindRow(*Raw, u"1"));
  Translate(FindRow(*Raw, u"1"), 0, u"Apfel");
  Task->ClearLog();
  BuildDocument(*Document, Raw, 0);
  std::string Log = LogText();
  EXPECT_EQ(Errors(), std::vector<std::string>{"The table 'PRODUCTS' holds the field 'RAW' of a type that is read "
                                               "here but not written: nothing is written to the table"})
      << Log;
  EXPECT_EQ(Log.find("Processed successfully"), std::string::npos) << Log;
  EXPECT_NE(Log.find("Interrupted due to fatal errors"), std::string::npos) << Log;
  std::ifstream In(File, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Bytes);
}

// A protected table scanned with a wrong password: the message says so, and names no class.
TEST_F(DbLocalTablesTest, WrongPasswordIsToldApartFromNone) {
  const fs::path DbFolder = Folder / "paradox";
  fs::create_directories(DbFolder);
  Peer({dbtest::PxTableTool(), "create", (DbFolder / "PRODUCTS.DB").string(), "secret"});
  const std::pair<const char16_t*, const char*> Rows[] = {
      {u"", "The table 'PRODUCTS' is protected by a password that was not given"},
      {u"wrong", "The table 'PRODUCTS' is protected by another password than the one given"}};
  for (const auto& [Password, Message] : Rows) {
    SCOPED_TRACE(Message);
    Task->ClearLog();
    TQlDatabase Connection;
    Connection.CreateConnection(dtParadox, {}, Utf8ToWide(DbFolder.string()), {}, {}, Password, {}, false);
    auto Document = NewDocument({"de"});
    NewDatabaseTarget(*Document, Connection, {Products()});
    ScanAll(*Document);
    EXPECT_EQ(Errors(), std::vector<std::string>{Message});
  }
}

// An Access target as the sample project has it: read through mdbtools' driver, never written.
TEST_F(DbLocalTablesTest, AccessFileIsReadNotWritten) {
  const fs::path Data = Folder / "data";
  fs::create_directories(Data);
  const fs::path File = Data / "products.mdb";
  const std::string Bytes(8192, 'x');  // no Access file: no tool here writes one
  std::ofstream(File, std::ios::binary) << Bytes;
  // The project's folder, as the programs set it for a project they open.
  const std::string Start = GetStartFolder(false);
  SetStartFolder(Folder.string());
  TQlDatabase Connection;
  Connection.CreateConnection(dtAccess, {}, u"data\\products.mdb", {}, u"admin", {}, {}, false);
  Connection.SetParamsText(u"Mode=Read;Locale Identifier=1033");
  auto Document = NewDocument({"de"});
  auto Target = QlCreate<TDatabaseTarget>();
  TDatabaseTarget* Raw = Target.get();
  Raw->SetDocument(Document.get());
  Target.release();
  Raw->SetName(u"Products");
  Raw->SetDatabase(Connection);
  Raw->GetTables().Add(std::unique_ptr<TQlDatabaseTable>(Products()));
  auto Log = [&] {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    return Text;
  };
  try {
    ScanAll(*Document);
  } catch (const Exception& E) {
    Task->WriteException(E);
  }
  EXPECT_NE(Log().find("The Access file '" + File.string() +
                       "' could not be read: it is not an Access file (it does not begin as a Jet or ACE database does)"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Log().find("is currently not supported"), std::string::npos) << Log();
  Task->ClearLog();
  try {
    BuildDocument(*Document, Raw, 0);
  } catch (const Exception& E) {
    Task->WriteException(E);
  }
  EXPECT_NE(Log().find("Access files are read here but not written: nothing was written to '" + File.string() + "'"),
            std::string::npos)
      << Log();
  std::ifstream In(File, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(Data), fs::directory_iterator()), 1);
  SetStartFolder(Start);
}

// Real Access files that no code here wrote: the keyed tables scan with the key and texts that
// mdb-export prints for their rows, also beside binary columns that mdbtools' driver cannot name;
// the table without a primary key or unique index is refused by name; a build into either file is
// refused and leaves it as it was, byte for byte.
TEST_F(DbLocalTablesTest, RealAccessFilesScanTheirRowsAndAreNeverWritten) {
  if (!HaveProgram("mdb-export")) GTEST_SKIP() << "mdb-export (package mdbtools) is not installed";
  const struct {
    const char* Name;
    const char* File;
    const char* Table;
    const char* Key;  // nullptr: the table has none
    std::vector<const char*> Texts;
    std::vector<std::pair<const char*, int>> Lengths;  // declared lengths, in characters
  } Cases[] = {
      {"KeyedAccdb",
       "ASampleDatabase.accdb",
       "Asset Items",
       "Asset No",
       {"Description", "Make", "Model"},
       {{"Description", 40}, {"Make", 25}}},
      {"KeyedBesideBinaryColumns", "ASampleDatabase.accdb", "MSysObjects", "Id", {"Name"}, {{"Name", 255}}},
      {"UnkeyedJet4", "DateTestDatabase.mdb", "DateTest", nullptr, {"ShortTextCol"}, {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Task->ClearLog();
    const fs::path File = Folder / Case.Name / Case.File;
    fs::create_directories(File.parent_path());
    fs::copy_file(testtools::AccessTestFile(Case.File), File);
    const std::string Bytes = ReadBytes(File);
    auto* Table = QlCreate<TQlDatabaseTable>().release();
    Table->Name = Case.Table;
    Table->Method = 2;
    for (const char* Text : Case.Texts) {
      auto* Field = QlCreate<TQlDatabaseField>().release();
      Field->Name = Text;
      Field->Tagged = true;
      Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Field));
    }
    TQlDatabase Connection;
    Connection.CreateConnection(dtAccess, {}, Utf8ToWide(File.string()), {}, {}, {}, {}, false);
    auto Document = NewDocument({"de"});
    TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {Table});
    ScanAll(*Document);
    std::string Log = LogText();
    if (!Case.Key) {
      EXPECT_NE(Log.find(std::string("Table '") + Case.Table + "' has no primary key or unique index to identify its rows"),
                std::string::npos)
          << Log;
      EXPECT_EQ(Dump(*Raw), "");
    } else {
      const testtools::TMdbExport Peer = testtools::MdbExport(File, Case.Table);
      ASSERT_TRUE(Peer.Error.empty()) << Peer.Error;
      const auto Keys = Peer.Column(Case.Key);
      ASSERT_FALSE(Keys.empty());
      std::string Expected;
      for (const char* Text : Case.Texts) {
        const auto Values = Peer.Column(Text);
        for (size_t Row = 0; Row < Keys.size(); ++Row)
          Expected += std::string(Case.Table) + "." + Text + "|" + Keys[Row].value_or("") + "|" +
                      DumpText(Utf8ToWide(Values[Row].value_or(""))) + "\n";
      }
      EXPECT_EQ(Dump(*Raw), Expected) << Log;
      EXPECT_EQ(Log.find("due to fatal errors"), std::string::npos) << Log;
      // The declared lengths, in characters, as the file's table definition has them.
      const TNode* TableNode = Raw->FindNode(Utf8ToWide(Case.Table), nullptr, false);
      ASSERT_NE(TableNode, nullptr);
      for (const auto& [Column, Length] : Case.Lengths) {
        const TNode* Field = TableNode->FindNode(Utf8ToWide(Column), nullptr, false);
        ASSERT_NE(Field, nullptr) << Column;
        EXPECT_EQ(Field->GetDefaultMaxChars(), Length) << Column;
      }
    }
    Task->ClearLog();
    try {
      BuildDocument(*Document, Raw, 0);
    } catch (const Exception& E) {
      Task->WriteException(E);
    }
    Log = LogText();
    EXPECT_NE(Log.find("Access files are read here but not written: nothing was written to '" + File.string() + "'"),
              std::string::npos)
        << Log;
    EXPECT_EQ(ReadBytes(File), Bytes);
  }
}

// A copy of a real Access file patched in its catalogue: a table and columns named in German and
// Greek scan as mdb-export prints them (key, texts, declared lengths); a table keyed with a binary
// column, whose values repeat and partly read alike as text, and one keyed by values that repeat
// never fold rows into one: the first row of each key value is scanned, the later ones are left
// out with a warning that names the table, the key and the values, at each scan.
TEST_F(DbLocalTablesTest, PatchedAccessFileNamesAndRepeatedKeys) {
  if (!HaveProgram("mdb-export")) GTEST_SKIP() << "mdb-export (package mdbtools) is not installed";
  const fs::path File = Folder / "patched" / "Geräte.accdb";
  fs::create_directories(File.parent_path());
  const std::string Made = testtools::MakePatchedAccessFile(File);
  ASSERT_TRUE(Made.empty()) << Made;
  const std::string Bytes = ReadBytes(File);
  const struct {
    const char* Name;
    const char* Table;
    std::vector<const char*> Key;
    std::vector<const char*> Texts;
    bool Repeats;
  } Cases[] = {
      {"NotAsciiNames", "Geräteliste", {"Gerät Nr"}, {"Description", "Maße", "Τύπος"}, false},
      {"WithABinaryKeyColumn", "MSysObjects", {"ParentId", "Owner"}, {"Name"}, true},
      {"RepeatedKey", "MSysNavPaneGroups", {"GroupCategoryID"}, {"Name"}, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Task->ClearLog();
    auto* Table = QlCreate<TQlDatabaseTable>().release();
    Table->Name = Case.Table;
    Table->Method = 2;
    for (const char* Text : Case.Texts) {
      auto* Field = QlCreate<TQlDatabaseField>().release();
      Field->Name = Text;
      Field->Tagged = true;
      Table->AddItem(std::unique_ptr<TQlDatabaseObject>(Field));
    }
    TQlDatabase Connection;
    Connection.CreateConnection(dtAccess, {}, Utf8ToWide(File.string()), {}, {}, {}, {}, false);
    auto Document = NewDocument({"de"});
    TDatabaseTarget* Raw = NewDatabaseTarget(*Document, Connection, {Table});
    ScanAll(*Document);
    std::string Log = LogText();
    EXPECT_EQ(Log.find("Interrupted due to fatal errors"), std::string::npos) << Log;

    const testtools::TMdbExport Peer = testtools::MdbExport(File, Case.Table, true);
    ASSERT_TRUE(Peer.Error.empty()) << Peer.Error;
    // Each row's key as text, its values joined by ";", a binary column's bytes in hex.
    std::vector<std::string> Keys(Peer.Rows.size());
    std::string KeyName;
    for (const char* Column : Case.Key) {
      const auto Values = Peer.Column(Column);
      ASSERT_EQ(Values.size(), Keys.size()) << Column;
      for (size_t Row = 0; Row < Keys.size(); ++Row) {
        std::string Value = Values[Row].value_or("");
        if (std::string(Column) == "Owner") std::transform(Value.begin(), Value.end(), Value.begin(), ::tolower);
        Keys[Row] += (KeyName.empty() ? "" : ";") + Value;
      }
      KeyName += (KeyName.empty() ? "" : ";") + std::string(Column);
    }
    // Each column's rows with a text in table order, but for those whose key an earlier row had.
    std::string Expected;
    std::set<std::string> Repeated;
    for (const char* Text : Case.Texts) {
      const auto Values = Peer.Column(Text);
      std::set<std::string> Seen;
      for (size_t Row = 0; Row < Keys.size(); ++Row) {
        if (Values[Row].value_or("").empty()) continue;
        const std::string& Key = Keys[Row];
        if (!Seen.insert(Key).second) {
          Repeated.insert(Key);
          continue;
        }
        Expected += std::string(Case.Table) + "." + Text + "|" + DumpText(Utf8ToWide(Key)) + "|" +
                    DumpText(Utf8ToWide(*Values[Row])) + "\n";
      }
    }
    EXPECT_EQ(Dump(*Raw), Expected) << Log;
    EXPECT_EQ(!Repeated.empty(), Case.Repeats);
    const std::string Warning = std::string("Table '") + Case.Table +
                                "': rows that cannot be told apart share the value of the key (" + KeyName + ")";
    EXPECT_EQ(Log.find(Warning) != std::string::npos, Case.Repeats) << Log;
    // The values named (those of control characters are written otherwise).
    for (const std::string& Key : Repeated) {
      if (std::any_of(Key.begin(), Key.end(), [](char C) { return C >= 0 && C < ' '; })) continue;
      EXPECT_NE(Log.find("'" + Key + "'"), std::string::npos) << Key << "\n" << Log;
    }
    if (!Case.Repeats) {
      // The declared lengths, in characters, as the file's table definition has them.
      const TNode* TableNode = Raw->FindNode(Utf8ToWide(Case.Table), nullptr, false);
      ASSERT_NE(TableNode, nullptr);
      for (const char* Column : {"Maße", "Τύπος"}) {
        const TNode* Field = TableNode->FindNode(Utf8ToWide(Column), nullptr, false);
        ASSERT_NE(Field, nullptr) << Column;
        EXPECT_EQ(Field->GetDefaultMaxChars(), 25) << Column;
      }
    }
    // A second scan finds the same rows and leaves out the same ones.
    const std::string First = Dump(*Raw);
    Task->ClearLog();
    ScanAll(*Document);
    Log = LogText();
    EXPECT_EQ(Dump(*Raw), First);
    EXPECT_EQ(Log.find(Warning) != std::string::npos, Case.Repeats) << Log;
  }
  EXPECT_EQ(ReadBytes(File), Bytes);
}

}  // namespace
}  // namespace ql::dnjdtest
