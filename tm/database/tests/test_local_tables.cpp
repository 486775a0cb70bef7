// Paradox and dBase tables in a folder through the BDE types: tables made and read back by peers
// that are not ours (pxlib's own writer, Python's dbf module, dbview), tables made from the
// statement builder's definitions, and what the files cannot take.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "core/debug_log.h"
#include "core/tests/test_file_size_limit.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/database/table_commit.h"
#include "tm/database/table_folder_engine.h"
#include "tm/database/table_folder_files.h"
#include "tm/database/tests/db_test_servers.h"
#include "tm/database/tests/local_table_peers.h"
#include "tm/database/tests/sql_test_rows.h"
#include "tm/database/tests/table_folder_processes.h"
#include "platform/tests/wait_until.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using dbtest::FileBytes;
using dbtest::FileIdentity;
using dbtest::Fingerprint;
using dbtest::FolderState;
using dbtest::HiddenFiles;
using dbtest::InChild;
using dbtest::InOtherPidNamespace;
using dbtest::Patch;
using dbtest::RunPeer;

class LocalTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Pattern[] = "/tmp/ql_local_tables_XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
  }
  void TearDown() override {
    Db.Disconnect();
    std::error_code E;
    fs::remove_all(Folder, E);
  }
  void Connect(TQlDatabaseType Type, const char16_t* Password = u"") {
    Db.Disconnect();
    Db.CreateConnection(Type, {}, Utf8ToWide(Folder.string()), {}, {}, Password, {}, false);
    Db.Connect();
  }
  std::string Peer(const std::vector<std::string>& Args) {
    int Status = 0;
    std::string Out = RunPeer(Args, Status);
    EXPECT_EQ(Status, 0) << Out;
    return Out;
  }
  void Exec(const AnsiString& Sql, const std::vector<TQlVariant>& Values = {}) { tmtest::ExecSql(Db, Sql, Values); }
  std::string Rows(const AnsiString& Sql) { return tmtest::DataSetRows(Db, Sql); }
  std::string Failure(const std::function<void()>& Action) {
    try {
      Action();
    } catch (const Exception& E) {
      return WideToUtf8(E.Message());
    }
    return "no failure";
  }
  TQlTableFolderEngine& Engine() { return *dynamic_cast<TQlTableFolderEngine*>(Db.GetProvider().GetConnection()); }

  fs::path Folder;
  TQlDatabase Db;
};

// A folder read against one listing of it finds what it finds without one: a table's files in any
// spelling, the first of two spellings, prefixes of other names, and nothing for names not there.
TEST_F(LocalTablesTest, OneListingOfTheFolderFindsWhatTheFolderHolds) {
  for (const char* Name : {"ITEMS.DBF", "items.dbt", "Items.NDX", "ITEMS_A.ndx", "ITEMSX.DBF", "IT.DBF", "a.dbt", "A.DBT",
                           "Zeta", "item", "[ITEMS].DBF"})
    std::ofstream(Folder / Name) << "x";
  const fs::path Other = Folder / "other";
  fs::create_directories(Other);
  std::ofstream(Other / "ITEMS.DBT") << "x";
  using tablefolder::NamesStarting, tablefolder::SiblingFile;
  const std::vector<std::string> Prefixes{"ITEMS", "items.DBT", "it", "A.DBT", "a", "zz", "", "[", "ITEMS_", "~"};
  std::vector<std::vector<std::string>> Listed;
  std::vector<fs::path> Found;
  for (const std::string& P : Prefixes) Listed.push_back(NamesStarting(Folder, P));
  for (const char* Extension : {".DBT", ".ndx", ".mb"}) Found.push_back(SiblingFile(Folder, "items", Extension));
  EXPECT_EQ(Listed[0], (std::vector<std::string>{"ITEMS.DBF", "ITEMSX.DBF", "ITEMS_A.ndx", "Items.NDX", "items.dbt"}));
  EXPECT_EQ(Listed[3], (std::vector<std::string>{"A.DBT", "a.dbt"}));
  EXPECT_EQ(Found, (std::vector<fs::path>{Folder / "items.dbt", Folder / "Items.NDX", Folder / "items.mb"}));
  EXPECT_EQ(Listed[6].size(), 12u);
  const tablefolder::TFolderListing Listing(Folder);
  const tablefolder::TFolderListing OtherListing(Other);
  for (size_t I = 0; I < Prefixes.size(); ++I) EXPECT_EQ(NamesStarting(Folder, Prefixes[I]), Listed[I]) << Prefixes[I];
  size_t I = 0;
  for (const char* Extension : {".DBT", ".ndx", ".mb"}) EXPECT_EQ(SiblingFile(Folder, "items", Extension), Found[I++]);
  EXPECT_EQ(NamesStarting(Other, "items"), std::vector<std::string>{"ITEMS.DBT"});
  EXPECT_EQ(tablefolder::FolderNames(Folder), NamesStarting(Folder, ""));
}

TEST_F(LocalTablesTest, ParadoxTableOfPxlibReadWrittenAndReadBackByPxlib) {
  const std::string File = (Folder / "PRODUCTS.DB").string();
  Peer({dbtest::PxTableTool(), "create", File, "-"});
  Connect(dtParadox);
  std::vector<AnsiString> Names;
  Db.GetTableNames(Names);
  EXPECT_EQ(Names, std::vector<AnsiString>{"PRODUCTS"});
  EXPECT_EQ(Db.GetKeyFields("products"), "ID");
  EXPECT_EQ(Rows("SELECT ID, NAME, NAME_DE, NOTE FROM PRODUCTS ORDER BY ID"),
            "1|Apple|-|fruit\n2|P\u00e9ar|-|-\n3|Plum|Pflaume|-\n");
  // A query with parameters, as the database targets write.
  Exec("UPDATE PRODUCTS SET NAME_DE = :a WHERE ID = :b", {TQlVariant(u"Birne \u00fc"), TQlVariant(2)});
  Exec("INSERT INTO PRODUCTS (ID, NAME) VALUES (:a, :b)", {TQlVariant(0), TQlVariant("Zero")});
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}),
            "keys=1 codepage=1252 protected=0\n0|Zero|-|-\n1|Apple|-|fruit\n2|P\u00e9ar|Birne \u00fc|-\n3|Plum|Pflaume|-\n");
  // A table dataset edits by the key, and the next connection reads what was written.
  auto Table = Db.CreateTable("PRODUCTS", false);
  Db.OpenDataSet(*Table);
  const TQlVariant One(1);
  ASSERT_TRUE(Table->Locate("ID", {&One, 1}, false));
  Table->Edit();
  Table->FieldByName("NOTE").SetValue(TQlVariant("red"));
  Db.Post(*Table);
  EXPECT_EQ(Failure([&] { Db.Post(*Table); }), "Dataset not in edit or insert mode");
  Connect(dtParadox);
  EXPECT_EQ(Rows("SELECT NOTE FROM PRODUCTS WHERE ID = 1"), "red\n");
}

// A table written here is the table pxlib writes when it puts the same records one by one: its
// data blocks byte for byte (filled in order, their heads, the zeros after the last record,
// enciphered for a protected table), and its header but for the bytes where pxlib leaves the
// addresses of its own memory. Record counts around the edges of a block, keyed or not.
TEST_F(LocalTablesTest, WrittenParadoxTableIsTheTablePxlibWritesOfTheSameRecords) {
  struct TCase {
    const char* Name;
    const char* Password;  // "-": none; else the table is made by pxlib, protected
    bool Keyed;
  };
  for (const TCase& C : {TCase{"keyed", "-", true}, TCase{"protected", "secret", true}, TCase{"without key", "-", false}}) {
    Db.Disconnect();
    std::error_code E;
    for (const char* Name : {"PRODUCTS.DB", "PRODUCTS.db"}) fs::remove(Folder / Name, E);
    // The engine names the files of the tables it makes itself.
    const fs::path File = Folder / (C.Keyed ? "PRODUCTS.DB" : "PRODUCTS.db");
    if (C.Keyed) {
      Peer({dbtest::PxTableTool(), "create", File.string(), C.Password});
      Connect(dtParadox, *C.Password == '-' ? u"" : u"secret");
      Exec("DELETE FROM PRODUCTS");
    } else {
      Connect(dtParadox);
      Exec("CREATE TABLE PRODUCTS (ID INTEGER, NAME VARCHAR(20), NAME_DE VARCHAR(20), NOTE VARCHAR(40))");
    }
    // The records a block holds, from the header: record size, header size, block size in KB.
    std::string Bytes = FileBytes(File);
    ASSERT_GE(Bytes.size(), 6u);
    auto U16 = [&](size_t At) { return static_cast<size_t>(static_cast<unsigned char>(Bytes[At]) | static_cast<unsigned char>(Bytes[At + 1]) << 8); };
    const size_t RecordSize = U16(0), HeaderSize = U16(2), PerBlock = (static_cast<unsigned char>(Bytes[5]) * 1024u - 6) / RecordSize;
    const size_t Fields = U16(0x21);
    size_t Had = 0;
    for (const size_t Count : {size_t{0}, size_t{1}, PerBlock - 1, PerBlock, PerBlock + 1, 3 * PerBlock + 7}) {
      SCOPED_TRACE(std::string(C.Name) + ", " + std::to_string(Count) + " records");
      if (Count > Had)
        Exec("INSERT INTO PRODUCTS (ID, NAME, NOTE) WITH RECURSIVE N(I) AS (SELECT " + std::to_string(Had + 1) +
             " UNION ALL SELECT I + 1 FROM N WHERE I < " + std::to_string(Count) +
             ") SELECT I, 'Name ' || I, CASE WHEN I % 3 = 0 THEN NULL ELSE 'note of ' || I END FROM N");
      Had = std::max(Had, Count);
      Bytes = FileBytes(File);
      const fs::path Theirs = Folder / "theirs.db";
      Peer({dbtest::PxTableTool(), "rewrite", File.string(), Theirs.string(), C.Password});
      std::string Expected = FileBytes(Theirs);
      fs::remove(Theirs);
      ASSERT_EQ(Bytes.size(), Expected.size());
      ASSERT_GE(Bytes.size(), HeaderSize);
      EXPECT_TRUE(Bytes.compare(HeaderSize, std::string::npos, Expected, HeaderSize) == 0) << "the data blocks differ";
      // pxlib's pointers: two in the first part of the header, the table name's and the field
      // names' after the field types; a byte it leaves as its memory held it; and the time of
      // the write.
      for (std::string* B : {&Bytes, &Expected}) {
        B->replace(0x16, 8, 8, '\0');
        B->replace(0x30, 8, 8, '\0');
        (*B)[0x55] = '\0';
        B->replace(0x60, 4, 4, '\0');
        B->replace(0x78 + 2 * Fields, 4 * (Fields + 1), 4 * (Fields + 1), '\0');
      }
      EXPECT_EQ(Bytes.substr(0, HeaderSize), Expected.substr(0, HeaderSize));
      EXPECT_NE(Peer({dbtest::PxTableTool(), "head", File.string()}).find(" records=" + std::to_string(Count) + "\n"), std::string::npos);
    }
  }
}

TEST_F(LocalTablesTest, ProtectedParadoxTableOpensOnlyWithItsPassword) {
  const std::string File = (Folder / "PRODUCTS.DB").string();
  Peer({dbtest::PxTableTool(), "create", File, "secret"});
  const std::string Before = Peer({dbtest::PxTableTool(), "dump", File});
  // No password and a wrong one are told apart; the password given is never part of the message.
  const std::pair<const char16_t*, const char*> Wrong[] = {
      {u"", "The table 'PRODUCTS' is protected by a password that was not given"},
      {u"Secret", "The table 'PRODUCTS' is protected by another password than the one given"}};
  for (const auto& [Password, Message] : Wrong) {
    SCOPED_TRACE(Message);
    Connect(dtParadox, Password);
    std::vector<AnsiString> Names;
    Db.GetTableNames(Names);
    EXPECT_EQ(Names, std::vector<AnsiString>{"PRODUCTS"});
    EXPECT_EQ(Failure([&] { Rows("SELECT NAME FROM PRODUCTS"); }), Message);
    EXPECT_EQ(Failure([&] { Db.GetKeyFields("PRODUCTS"); }), Message);
  }
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}), Before);
  // A protected table with a memo is refused alone, with its password given: it cannot be read here.
  Peer({dbtest::PxTableTool(), "memo", (Folder / "NOTES.DB").string(), (Folder / "NOTES.MB").string(), "secret"});
  const std::string Notes = dbtest::FileBytes(Folder / "NOTES.DB");
  Connect(dtParadox, u"secret");
  EXPECT_EQ(Failure([&] { Rows("SELECT ID FROM NOTES"); }),
            "The table 'NOTES' is protected by a password and has memo or blob fields: it cannot be read here");
  EXPECT_EQ(dbtest::FileBytes(Folder / "NOTES.DB"), Notes);
  Exec("UPDATE PRODUCTS SET NAME_DE = 'Apfel' WHERE ID = 1");
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}),
            "keys=1 codepage=1252 protected=1\n1|Apple|Apfel|fruit\n2|P\u00e9ar|-|-\n3|Plum|Pflaume|-\n");
}

// The statement builder's definitions make the table; the statement text plays no part.
TEST_F(LocalTablesTest, TablesFromDefinitionsGetLanguageDriverPasswordAndKey) {
  struct TRow {
    const char* Name;
    TQlDatabaseType Type;
    const char16_t* Password;
    const char* File;
    bool Memo;
  };
  for (const TRow& Row : {TRow{"paradox protected", dtParadox, u"pw1", "NOTES.db", false},
                          TRow{"paradox with memo", dtParadox, u"", "NOTES.db", true},
                          TRow{"dbase", dtDbase, u"pw1", "NOTES.dbf", false}}) {
    SCOPED_TRACE(Row.Name);
    std::error_code E;
    fs::remove(Folder / Row.File, E);
    fs::remove(Folder / "NOTES.qlx", E);
    Connect(Row.Type, Row.Password);
    const bool Paradox = Row.Type == dtParadox;
    Db.BeginCreateTable("NOTES", nullptr);
    Db.AddField("NOTEID", ftInteger, true);
    Db.AddField("LANG", ftString, true, 10);
    Db.AddField("TXT", ftString, false, 60);
    if (Row.Memo) Db.AddField("BODY", ftMemo, false);
    Db.AddPrimaryKey({"NOTEID", "LANG"});
    Db.AppendSQL(", EXTRA INTEGER");
    Db.EndFieldList();
    Db.AddIndex("NOTES", {"TXT"}, 0);
    Db.AddIndex("NOTES", {"NOTEID", "LANG"}, ixUnique);
    EXPECT_EQ(Db.TableDataSet->IndexDefs.back().Fields, Paradox ? "NOTEID;LANG" : "NOTEID + LANG");
    Db.ExecuteCreateTable();
    ASSERT_TRUE(fs::exists(Folder / Row.File));
    EXPECT_EQ(Db.GetKeyFields("NOTES"), "NOTEID;LANG");
    auto Columns = Engine().TableColumns("NOTES");
    EXPECT_EQ(Columns.size(), Row.Memo ? 4u : 3u) << "EXTRA is in the text only";
    const auto Facts = Engine().Facts("NOTES");
    EXPECT_EQ(Facts.CodePage, 1252);
    EXPECT_EQ(Facts.Protected, Paradox && *Row.Password);
    if (Row.Memo) {
      Exec("INSERT INTO NOTES (NOTEID, LANG, TXT, BODY) VALUES (:a, :b, :c, :d)",
           {TQlVariant(7), TQlVariant("de"), TQlVariant(u"Gr\u00fc\u00dfe"), TQlVariant(std::string(3000, 'm'))});
      // Small blobs share a block of the blob file; an empty one is none.
      Exec("INSERT INTO NOTES (NOTEID, LANG, BODY) VALUES (8, 'de', :a)", {TQlVariant(u"kurz \u00e4")});
      Exec("INSERT INTO NOTES (NOTEID, LANG, BODY) VALUES (9, 'de', :a)", {TQlVariant(std::string(40, 'z'))});
      Exec("INSERT INTO NOTES (NOTEID, LANG) VALUES (10, 'de')");
    } else {
      Exec("INSERT INTO NOTES (NOTEID, LANG, TXT) VALUES (:a, :b, :c)",
           {TQlVariant(7), TQlVariant("de"), TQlVariant(u"Gr\u00fc\u00dfe")});
    }
    // The key holds in the next connection: a second row of the same key is refused.
    Connect(Row.Type, Row.Password);
    EXPECT_EQ(Db.GetKeyFields("NOTES"), "NOTEID;LANG");
    EXPECT_NE(Failure([&] { Exec("INSERT INTO NOTES (NOTEID, LANG) VALUES (7, 'de')"); }), "no failure");
    EXPECT_EQ(Rows(Row.Memo ? "SELECT NOTEID, LANG, TXT, length(BODY), substr(BODY, 1, 6) FROM NOTES ORDER BY NOTEID"
                            : "SELECT NOTEID, LANG, TXT FROM NOTES"),
              Row.Memo ? "7|de|Gr\u00fc\u00dfe|3000|mmmmmm\n8|de|-|6|kurz \u00e4\n9|de|-|40|zzzzzz\n10|de|-|-|-\n"
                       : "7|de|Gr\u00fc\u00dfe\n");
    if (Row.Memo) {
      // pxlib cannot write the blob file of a protected table: the password is refused, nothing changes.
      auto Table = Db.CreateTable("NOTES", false);
      Table->Exclusive = true;
      Db.OpenDataSet(*Table);
      EXPECT_EQ(Failure([&] { AddParadoxPassword(*Table, u"pw"); }),
                "The table 'NOTES' has memo or blob fields: it cannot be protected by a password here");
      EXPECT_FALSE(Engine().Facts("NOTES").Protected);
    }
    if (!Paradox) {
      EXPECT_EQ(Engine().Facts("NOTES").LanguageDriverId, 0x57);
      const std::string Python = dbtest::DbfPython();
      if (!Python.empty()) {
        EXPECT_EQ(Peer({Python, "-c",
                        "import dbf, sys\nt = dbf.Table(sys.argv[1]); t.open()\n"
                        "print(t.codepage.name, [f for f in t.field_names])\n"
                        "for r in t: print(r.noteid, r.lang.strip(), r.txt.strip())",
                        (Folder / Row.File).string()}),
                  "cp1252 ['noteid', 'lang', 'txt']\n7 de Gr\u00fc\u00dfe\n");
      }
    }
    Db.Disconnect();
  }
}

TEST_F(LocalTablesTest, DBaseTableOfPythonsDbfReadWrittenAndReadBackByDbview) {
  const std::string Python = dbtest::DbfPython();
  if (Python.empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  const std::string File = (Folder / "items.dbf").string();
  Peer({Python, "-c",
        "import dbf, sys\n"
        "t = dbf.Table(sys.argv[1], 'ID N(6,0); TITLE C(30); TITLE_DE C(30)', codepage='cp1252', dbf_type='db3')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append((1, 'Title one', ''))\nt.append((2, 'Caf\\xe9', ''))\nt.append((3, 'Gone', ''))\n"
        "dbf.delete(t[2])\nt.close()",
        File});
  Connect(dtDbase);
  EXPECT_EQ(Rows("SELECT ID, TITLE FROM items ORDER BY ID"), "1|Title one\n2|Caf\u00e9\n") << "deleted rows are not read";
  EXPECT_EQ(Db.GetKeyFields("items"), "") << "no index file says which key";
  Exec("UPDATE items SET TITLE_DE = :a WHERE ID = :b", {TQlVariant(u"Titel \u00e4"), TQlVariant(1)});
  const std::string View = dbtest::Dbview();
  if (View.empty()) GTEST_SKIP() << "dbview is not installed";
  // dbview prints the bytes as they are: the table's code page.
  EXPECT_EQ(Peer({View, "-b", "-t", "-d", "|", File}), "1|Title one|Titel \xe4|\n2|Caf\xe9||\n");
}

TEST_F(LocalTablesTest, WhatTheFilesCannotTakeIsRefusedAndTheFileKept) {
  const std::string File = (Folder / "PRODUCTS.DB").string();
  Peer({dbtest::PxTableTool(), "create", File, "-"});
  const std::string Before = Peer({dbtest::PxTableTool(), "dump", File});
  Connect(dtParadox);
  struct TCase {
    const char* Name;
    AnsiString Sql;
    std::vector<TQlVariant> Values;
    const char* Message;  // a part of the message
  };
  const TCase Cases[] = {
      {"outside the code page", "UPDATE PRODUCTS SET NAME = :a WHERE ID = 1", {TQlVariant(u"\u65e5\u672c")},
       "The text '\xe6\x97\xa5\xe6\x9c\xac' of the field 'NAME' in the row of key ID=1 cannot be kept in the code page "
       "1252 of the table 'PRODUCTS': nothing of the table is written"},
      {"longer than the field", "UPDATE PRODUCTS SET NAME = :a WHERE ID = 1", {TQlVariant(std::string(21, 'x'))},
       "CHECK constraint failed"},
      {"renaming", "ALTER TABLE PRODUCTS RENAME TO OTHER", {}, "not authorized"},
      {"name not plain", "CREATE TABLE \"../escape\" (A INTEGER)", {}, "is not a valid table name"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_NE(Failure([&] { Exec(Case.Sql, Case.Values); }).find(Case.Message), std::string::npos)
        << Failure([&] { Exec(Case.Sql, Case.Values); });
    EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}), Before);
    EXPECT_EQ(Rows("SELECT NAME FROM PRODUCTS WHERE ID = 1"), "Apple\n") << "the connection holds what the file holds";
  }
  EXPECT_FALSE(fs::exists(Folder.parent_path() / "escape.db"));
  // A table that is a link: read through it, never written (the link would become a file).
  const fs::path Outside = Folder / "outside";
  fs::create_directories(Outside);
  fs::rename(File, Outside / "REAL.DB");
  fs::create_symlink(Outside / "REAL.DB", File);
  Connect(dtParadox);
  EXPECT_EQ(Rows("SELECT NAME FROM PRODUCTS WHERE ID = 1"), "Apple\n");
  EXPECT_NE(Failure([&] { Exec("UPDATE PRODUCTS SET NOTE = 'x' WHERE ID = 2"); }).find(File + " is a link"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(File));
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", (Outside / "REAL.DB").string()}), Before);
  // No folder, no connection.
  Db.Disconnect();
  Db.CreateConnection(dtDbase, {}, Utf8ToWide((Folder / "missing").string()), {}, {}, {}, {}, false);
  EXPECT_NE(Failure([&] { Db.Connect(); }).find("does not exist"), std::string::npos);
  EXPECT_FALSE(Db.IsConnected());
}

TEST_F(LocalTablesTest, TableOperationsAskForAnOpenExclusiveTable) {
  Peer({dbtest::PxTableTool(), "create", (Folder / "PRODUCTS.DB").string(), "-"});
  Connect(dtParadox);
  auto Table = Db.CreateTable("PRODUCTS", false);
  EXPECT_EQ(Failure([&] { SetTableLanguageDriver(*Table, "DBWINUS0"); }),
            "Table must be opened in exclusive mode to change the language driver");
  Db.OpenDataSet(*Table);
  EXPECT_EQ(Failure([&] { AddParadoxPassword(*Table, u"pw"); }), "Table must be opened in exclusive mode to add passwords");
  Table->Exclusive = true;
  EXPECT_EQ(Failure([&] { SetTableLanguageDriver(*Table, "NOSUCH00"); }), "Unknown language driver 'NOSUCH00'");
  EXPECT_TRUE(Table->Active()) << "opened again after a failed change";
  AddParadoxPassword(*Table, u"pw");
  EXPECT_TRUE(Table->Active());
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", (Folder / "PRODUCTS.DB").string()}).substr(0, 34),
            "keys=1 codepage=1252 protected=1\n1");
  Connect(dtParadox, u"pw");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM PRODUCTS"), "3\n");

  // A dBase table of another language driver gets ours; the header's driver byte says so.
  const std::string Python = dbtest::DbfPython();
  if (Python.empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  const std::string File = (Folder / "T.DBF").string();
  Peer({Python, "-c",
        "import dbf, sys\nt = dbf.Table(sys.argv[1], 'A C(5)', codepage='cp1252', dbf_type='db3')\n"
        "t.open(dbf.READ_WRITE)\nt.append(('x',))\nt.close()",
        File});
  auto DriverByte = [&] {
    std::ifstream In(File, std::ios::binary);
    In.seekg(29);
    return In.get();
  };
  EXPECT_EQ(DriverByte(), 0x03);
  Connect(dtDbase);
  auto DBase = Db.CreateTable("T", false);
  DBase->Exclusive = true;
  Db.OpenDataSet(*DBase);
  SetTableLanguageDriver(*DBase, BdeLanguageDriver);
  EXPECT_EQ(DriverByte(), 0x57);
  EXPECT_EQ(Rows("SELECT A FROM T"), "x\n");
  EXPECT_EQ(Failure([&] { AddParadoxPassword(*DBase, u"pw"); }), "Only Paradox tables are protected by passwords");
}

// Two connections to one folder: the second one's write over a table the first one wrote since
// starts from what the first one wrote: both updates stay.
TEST_F(LocalTablesTest, WriteOverAnotherConnectionsWriteKeepsBoth) {
  const std::string File = (Folder / "PRODUCTS.DB").string();
  Peer({dbtest::PxTableTool(), "create", File, "-"});
  Connect(dtParadox);
  TQlDatabase Other;
  Other.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  Other.Connect();
  Exec("INSERT INTO PRODUCTS (ID, NAME) VALUES (4, 'Quince')");
  auto Query = Other.CreateQuery("UPDATE PRODUCTS SET NOTE = 'late' WHERE ID = 1", false);
  Other.ExecQuery(*Query);
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}),
            "keys=1 codepage=1252 protected=0\n1|Apple|-|late\n2|P\u00e9ar|-|-\n3|Plum|Pflaume|-\n4|Quince|-|-\n");
  Other.Disconnect();
}

// pxlib's table keyed by a BCD field, with BCD, bytes, graphic and OLE values: each value is read
// as pxlib reads it (BCD numbers exact, as their digits; bytes, pictures and OLE objects as their
// bytes), every record a row, the record without a key among them.
TEST_F(LocalTablesTest, BcdBytesGraphicAndOleValuesReadAsPxlibReadsThem) {
  const fs::path File = Folder / "PRICES.DB", Blobs = Folder / "PRICES.MB";
  Peer({dbtest::PxTableTool(), "bcd", File.string(), Blobs.string()});
  // pxlib's values of the BCD, text and bytes fields; the blobs' bytes from the blob file.
  std::string Expected = Peer({dbtest::PxTableTool(), "values", File.string()});
  const std::string Raw = Peer({dbtest::PxTableTool(), "raw", File.string(), Blobs.string()});
  for (const char* Field : {"PIC=", "OBJ="}) {
    size_t Line = 0, At = 0;
    for (size_t From = 0; (At = Raw.find(Field, From)) != std::string::npos; From = At + 1, ++Line) {
      const size_t Start = At + strlen(Field), End = Raw.find_first_of("|\n", Start);
      // The first "?" of the line in the peer's values is this field's.
      size_t Row = 0;
      for (size_t K = 0; K < Line; ++K) Row = Expected.find('\n', Row) + 1;
      Expected.replace(Expected.find('?', Row), 1, Raw.substr(Start, End - Start));
    }
  }
  ASSERT_EQ(Expected, "1234.56|Apple|-|98765432109876.5432|01020304|4749463839612070696374757265|004f4c45ff\n"
                      "-7.50|Pear|-|-|-|-|-\n-|Plum|-|-|-|-|-\n");
  Connect(dtParadox);
  auto Hex = [](const char* Column) {
    return "CASE WHEN " + std::string(Column) + " IS NULL THEN NULL ELSE lower(hex(" + Column + ")) END";
  };
  EXPECT_EQ(Rows("SELECT CODE, NAME, NAME_DE, AMOUNT, " + Hex("RAW") + ", " + Hex("PIC") + ", " + Hex("OBJ") +
                 " FROM PRICES ORDER BY rowid"),
            Expected);
  EXPECT_EQ(Db.GetKeyFields("PRICES"), "CODE");
  EXPECT_EQ(Rows("SELECT NAME FROM PRICES WHERE CODE = '1234.56'"), "Apple\n");
  // Read, not written: a write is refused naming the field, and the files stay.
  const std::string Table = dbtest::FileBytes(File);
  EXPECT_EQ(Failure([&] { Exec("UPDATE PRICES SET NAME_DE = 'Apfel'"); }),
            "The table 'PRICES' holds the field 'CODE' of a type that is read here but not written: nothing is written "
            "to the table");
  EXPECT_EQ(dbtest::FileBytes(File), Table);
}

// Damaged Paradox tables a user may be sent: the connection refuses them with the reason, at once
// (pxlib alone would follow a chain of blocks in a circle forever or read past what the file
// holds), and the file stays as it was.
TEST_F(LocalTablesTest, DamagedParadoxTablesAreRefused) {
  const fs::path Good = Folder / "good.db";
  Peer({dbtest::PxTableTool(), "create", Good.string(), "-"});
  std::string Table;
  {
    std::ifstream In(Good, std::ios::binary);
    Table.assign(std::istreambuf_iterator<char>(In), {});
  }
  fs::remove(Good);
  ASSERT_GT(Table.size(), 0x100u);
  const size_t Header = static_cast<unsigned char>(Table[2]) | static_cast<unsigned char>(Table[3]) << 8;
  ASSERT_EQ(Table.size(), Header + 3072) << "one data block of 3 KiB";
  auto Put16 = [](std::string& B, size_t At, unsigned Value) {
    B[At] = static_cast<char>(Value & 0xFF);
    B[At + 1] = static_cast<char>(Value >> 8);
  };
  // The table name follows the header's two parts, the four fields' types and sizes and the pointers.
  const size_t Name = 0x78 + 4 * 2 + 4 + 4 * 4;
  const size_t NameLength = Table[0x39] == 12 ? 261 : 79;  // by the format's version
  struct TCase {
    const char* Name;
    std::function<void(std::string&)> Damage;
    const char* Message;
  };
  const TCase Cases[] = {
      {"blocks in a circle", [&](std::string& B) { Put16(B, Header, 1); }, "its data blocks run in a circle"},
      {"first block past the end", [&](std::string& B) { Put16(B, 0x0E, 9); },
       "its data blocks run past the end of the file"},
      {"block cut short", [&](std::string& B) { B.resize(Header + 3000); }, "its data blocks run past the end of the file"},
      {"more records than the block holds", [&](std::string& B) { Put16(B, Header + 4, 0x7FF8); },
       "a data block holds more than fits"},
      {"fields longer than the records", [&](std::string& B) { Put16(B, 0, 10); }, "its fields are longer than its records"},
      {"table name without its end", [&](std::string& B) { B.replace(Name, NameLength, NameLength, 'x'); },
       "its table name does not fit its header"},
      {"field names past the header", [&](std::string& B) { std::fill(B.begin() + Name + NameLength, B.begin() + Header, 'n'); },
       "its field names do not fit its header"},
      {"no fields", [&](std::string& B) { Put16(B, 0x21, 0); }, "it has no fields"},
      {"an index, not a table", [&](std::string& B) { B[4] = 3; }, "it is no table but an index"},
      {"header longer than the file", [&](std::string& B) { B.resize(Header - 100); }, "its header is longer than the file"},
      {"header cut short", [&](std::string& B) { B.resize(0x40); }, "its header is cut short"},
      // A header length that ends inside the header's fixed parts, with and without a check value there.
      {"header said shorter than its fixed parts", [&](std::string& B) { Put16(B, 2, 0x20); }, "its header is cut short"},
      {"header said to end before its check value",
       [&](std::string& B) { Put16(B, 2, 0x5A), Put16(B, 0x25, 0xFF00), Put16(B, 0x27, 0xFF00); }, "its header is cut short"},
      // Paradox keeps a key's values apart: the second record's ID made the first's.
      {"a key that repeats", [&](std::string& B) { B.replace(Header + 6 + 84, 4, B.substr(Header + 6, 4)); },
       "its key (ID) holds the same value in more than one record"},
  };
  const fs::path File = Folder / "PRODUCTS.DB";
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::string Damaged = Table;
    Case.Damage(Damaged);
    std::ofstream(File, std::ios::binary | std::ios::trunc) << Damaged;
    // The folder connects; the table alone is refused, by name, whenever a statement uses it.
    Connect(dtParadox);
    EXPECT_EQ(Failure([&] { Rows("SELECT COUNT(*) FROM PRODUCTS"); }),
              "The table " + File.string() + " is damaged: " + Case.Message);
    EXPECT_EQ(Failure([&] { Exec("DELETE FROM PRODUCTS"); }), "The table " + File.string() + " is damaged: " + Case.Message);
    std::ifstream In(File, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Damaged) << "the file is kept";
  }
  // The table as pxlib wrote it reads.
  std::ofstream(File, std::ios::binary | std::ios::trunc) << Table;
  Connect(dtParadox);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM PRODUCTS"), "3\n");
}

// A dBase III table of one text field NAME of 5 characters and two records, Apple and Pear.
std::string SmallDBaseTable() {
  std::string Table(32, '\0');
  Table[0] = 0x03;
  Table[4] = 2;                                // records
  Table[8] = 65;                               // header length: one field and the end mark
  Table[10] = 6;                               // record length: the deletion mark and the field
  Table[29] = 0x57;                            // language driver
  std::string Field(32, '\0');
  Field.replace(0, 4, "NAME");
  Field[11] = 'C';
  Field[16] = 5;
  Table += Field + "\x0D" + " Apple Pear " + "\x1A";
  return Table;
}

// The same for dBase tables, whose header gives the record count and the field widths.
TEST_F(LocalTablesTest, DamagedDBaseTablesAreRefused) {
  const std::string Table = SmallDBaseTable();
  ASSERT_EQ(Table.size(), 65u + 12 + 1);
  struct TCase {
    const char* Name;
    std::function<void(std::string&)> Damage;
    const char* Message;
  };
  const TCase Cases[] = {
      {"records past the end", [](std::string& B) { B[6] = 0x40; }, "its records run past the end of the file"},
      {"last record cut short", [](std::string& B) { B.resize(65 + 9); }, "its records run past the end of the file"},
      {"fields longer than the records", [](std::string& B) { B[32 + 16] = static_cast<char>(200); },
       "its fields are longer than its records"},
      {"records without length", [](std::string& B) { B[10] = 0; }, "its records have no length"},
      {"header longer than the file", [](std::string& B) { B[9] = 0x10; }, "its header is longer than the file"},
      {"header shorter than a header", [](std::string& B) { B[8] = 20; }, "its header is shorter than a header can be"},
      {"header cut short", [](std::string& B) { B.resize(20); }, "its header is cut short"},
  };
  const fs::path File = Folder / "items.dbf";
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::string Damaged = Table;
    Case.Damage(Damaged);
    std::ofstream(File, std::ios::binary | std::ios::trunc) << Damaged;
    Connect(dtDbase);
    EXPECT_EQ(Failure([&] { Rows("SELECT NAME FROM items"); }), "The table " + File.string() + " is damaged: " + Case.Message);
    std::ifstream In(File, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), Damaged) << "the file is kept";
  }
  std::ofstream(File, std::ios::binary | std::ios::trunc) << Table;
  Connect(dtDbase);
  EXPECT_EQ(Rows("SELECT NAME FROM items"), "Apple\nPear\n");
  // Index lines over fields the table does not have leave it readable, without them.
  std::ofstream(Folder / "items.qlx") << "primary\tPK\tGONE\nunique\tU\tNAME;ALSO_GONE\nindex\tX\tNAME\n";
  Connect(dtDbase);
  EXPECT_EQ(Db.GetKeyFields("items"), "");
  EXPECT_EQ(Rows("SELECT NAME FROM items"), "Apple\nPear\n");
}

// Tables the fuzzer made from pxlib's and Python's dbf module's, on which pxlib and shapelib ran
// without end: protected tables, whose block heads are read deciphered, and a dBase table.
TEST_F(LocalTablesTest, TablesFoundByFuzzingAreRefusedAtOnce) {
  struct TCase {
    const char* Fixture;
    TQlDatabaseType Type;
    const char* File;
    const char* Message;
  };
  const TCase Cases[] = {
      {"protected_next_block_past_end.db", dtParadox, "T.db", "its data blocks run past the end of the file"},
      {"protected_block_cut.db", dtParadox, "T.db", "its data blocks run past the end of the file"},
      {"records_past_end.dbf", dtDbase, "T.dbf", "its records run past the end of the file"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Fixture);
    std::error_code E;
    fs::remove(Folder / "T.db", E);
    fs::remove(Folder / "T.dbf", E);
    fs::copy_file(fs::path(QL_TEST_DATA) / "tables" / Case.Fixture, Folder / Case.File);
    Connect(Case.Type, u"secret");
    EXPECT_EQ(Failure([&] { Rows("SELECT * FROM T"); }),
              "The table " + (Folder / Case.File).string() + " is damaged: " + Case.Message);
  }
}

// A BDE alias is a named data source: the ODBC one of that name, with the user and password.
TEST_F(LocalTablesTest, BdeAliasIsTheOdbcDataSourceOfItsName) {
  dbtest::TOdbcTestConfig& Odbc = dbtest::TOdbcTestConfig::Instance();
  if (Odbc.SqliteDriver().empty()) GTEST_SKIP() << "the SQLite ODBC driver (package libsqliteodbc) is not installed";
  const std::string File = (Folder / "alias.db").string();
  Odbc.WriteDataSources("[QlBdeAlias]\nDriver=QlSQLite3\nDatabase=" + File + "\n");
  // SQLite asks for no user: an alias to it connects without one, and with one.
  Db.CreateConnection(dtBde, {}, u"QlBdeAlias", {}, {}, {}, {}, false);
  Db.Connect();
  EXPECT_TRUE(Db.IsConnected());
  Db.Disconnect();
  Db.CreateConnection(dtBde, {}, u"QlBdeAlias", {}, u"someone", {}, {}, false);
  Db.Connect();
  Db.ExecSQL("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))");
  Exec("INSERT INTO T (ID, NAME) VALUES (:a, :b)", {TQlVariant(1), TQlVariant(u"\u00e4")});
  EXPECT_EQ(Rows("SELECT ID, NAME FROM T"), "1|\u00e4\n");
  EXPECT_EQ(Db.GetKeyFields("T"), "ID");
  Db.Disconnect();
  EXPECT_TRUE(fs::exists(File));
  Db.CreateConnection(dtBde, {}, u"QlNoSuchAlias", {}, u"someone", {}, {}, false);
  EXPECT_EQ(Failure([&] { Db.Connect(); }), "Could not find the data source name 'QlNoSuchAlias'");
  Db.CreateConnection(dtBde, {}, u"QlBdeAlias;Driver=x", {}, u"someone", {}, {}, false);
  EXPECT_EQ(Failure([&] { Db.Connect(); }), "Could not find the data source name 'QlBdeAlias;Driver=x'");
  Odbc.WriteDataSources("");
}

// A run of deferred writes rewrites its tables once: at Drain, or when the connection closes;
// until then the files keep their rows.
TEST_F(LocalTablesTest, DeferredWritesReachTheFileAtDrainAndDisconnect) {
  const std::string File = (Folder / "PRODUCTS.DB").string();
  Peer({dbtest::PxTableTool(), "create", File, "-"});
  const std::string Before = Peer({dbtest::PxTableTool(), "dump", File});
  Connect(dtParadox);
  Engine().DeferWrites(true);
  Exec("UPDATE PRODUCTS SET NOTE = 'a' WHERE ID = 2");
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}), Before);
  EXPECT_EQ(Rows("SELECT NOTE FROM PRODUCTS WHERE ID = 2"), "a\n");
  Engine().Drain();
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}),
            "keys=1 codepage=1252 protected=0\n1|Apple|-|fruit\n2|P\u00e9ar|-|a\n3|Plum|Pflaume|-\n");
  Exec("UPDATE PRODUCTS SET NOTE = 'b' WHERE ID = 3");
  Db.Disconnect();
  const std::string Written = Peer({dbtest::PxTableTool(), "dump", File});
  EXPECT_EQ(Written, "keys=1 codepage=1252 protected=0\n1|Apple|-|fruit\n2|P\u00e9ar|-|a\n3|Plum|Pflaume|b\n");
  // Among deferred writes, a statement that fails, a transaction of the caller's begun and rolled
  // back, and a table made leave the other writes standing, and Drain writes them all.
  Connect(dtParadox);
  Engine().DeferWrites(true);
  Exec("UPDATE PRODUCTS SET NOTE = 'c' WHERE ID = 1");
  EXPECT_NE(Failure([&] { Exec("INSERT INTO PRODUCTS (ID, NAME) VALUES (1, 'Again')"); }), "no failure");
  Engine().StartTransaction();
  Exec("UPDATE PRODUCTS SET NOTE = 'x' WHERE ID = 3");
  Engine().Rollback();
  Exec("UPDATE PRODUCTS SET NAME_DE = 'Birne' WHERE ID = 2");
  Db.ExecSQL("CREATE TABLE EXTRA (ID INTEGER)");
  Exec("INSERT INTO EXTRA (ID) VALUES (7)");
  Exec("UPDATE PRODUCTS SET NAME_DE = 'Apfel' WHERE ID = 1");
  EXPECT_EQ(Rows("SELECT ID, NOTE, NAME_DE FROM PRODUCTS ORDER BY ID"), "1|c|Apfel\n2|a|Birne\n3|b|Pflaume\n");
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}), Written);
  Engine().Drain();
  EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", File}),
            "keys=1 codepage=1252 protected=0\n1|Apple|Apfel|c\n2|P\u00e9ar|Birne|a\n3|Plum|Pflaume|b\n");
  Connect(dtParadox);
  EXPECT_EQ(Rows("SELECT ID FROM EXTRA"), "7\n");
}

// Statements inside one transaction of the engine, as a memory's batch runs them: each table they
// wrote is written back once, at the commit (a rollback writes nothing); the files hold the old
// rows until then. A case-insensitive unique index stays one in the next connection (its .qlx
// says so in a line older readers pass over), and a look-up by it or by the second field of a
// key of two is answered through an index of the mirror, not by reading the whole table.
TEST_F(LocalTablesTest, OneTransactionWritesEachTableOnceAtItsCommit) {
  for (const TQlDatabaseType Type : {dtParadox, dtDbase}) {
    SCOPED_TRACE(Type == dtParadox ? "paradox" : "dbase");
    for (const auto& Entry : fs::directory_iterator(Folder)) fs::remove_all(Entry.path());
    Connect(Type);
    Db.BeginCreateTable("WORDS", nullptr);
    Db.AddField("ID", ftInteger, true);
    Db.AddField("DATA", ftString, false, 40);
    Db.EndFieldList();
    // As a memory makes its tables: these provide no PRIMARY KEY clause, the key is an index.
    Db.AddIndex("WORDS", {"ID"}, ixPrimary | ixUnique);
    Db.AddIndex("WORDS", {"DATA"}, ixUnique | ixCaseInsensitive);
    Db.ExecuteCreateTable();
    Db.BeginCreateTable("LINKS", nullptr);
    Db.AddField("LEFTID", ftInteger, true);
    Db.AddField("RIGHTID", ftInteger, true);
    Db.EndFieldList();
    Db.AddIndex("LINKS", {"LEFTID", "RIGHTID"}, ixPrimary | ixUnique);
    Db.ExecuteCreateTable();
    Exec("INSERT INTO WORDS (ID, DATA) VALUES (1, 'Open')");
    Connect(Type);
    EXPECT_NE(Failure([&] { Exec("INSERT INTO WORDS (ID, DATA) VALUES (2, 'OPEN')"); }), "no failure")
        << "the index compares ignoring case";
    const std::string Qlx = FileBytes(Folder / "WORDS.qlx");
    EXPECT_NE(Qlx.find("\tDATA\n"), std::string::npos) << Qlx;
    EXPECT_NE(Qlx.find("nocase\t"), std::string::npos) << Qlx;
    EXPECT_EQ(FileBytes(Folder / "LINKS.qlx").find("lookup"), std::string::npos) << "the mirror's own index stays in it";
    for (const char* Query : {"SELECT ID FROM WORDS WHERE DATA = 'open' COLLATE NOCASE",
                              "SELECT COUNT(*) FROM LINKS WHERE RIGHTID = 3"}) {
      const std::string Plan = Rows(AnsiString("EXPLAIN QUERY PLAN ") + Query);
      EXPECT_NE(Plan.find("INDEX"), std::string::npos) << Query << ": " << Plan;
    }

    const fs::path Words = Folder / (Type == dtParadox ? "WORDS.db" : "WORDS.dbf");
    const fs::path Links = Folder / (Type == dtParadox ? "LINKS.db" : "LINKS.dbf");
    auto Writes = [&](const char* Table) { return tablefolder::TFolderLock(Folder).Writes(Table); };
    const uint64_t WordWrites = Writes("WORDS"), LinkWrites = Writes("LINKS");
    const std::string WordsBefore = Fingerprint(Words), LinksBefore = Fingerprint(Links);
    for (const bool Commit : {false, true}) {
      SCOPED_TRACE(Commit ? "committed" : "rolled back");
      Engine().StartTransaction();
      for (int I = 10; I < 110; ++I) {
        Exec("INSERT INTO WORDS (ID, DATA) VALUES (:a, :b)", {TQlVariant(I), TQlVariant("word " + std::to_string(I))});
        Exec("INSERT INTO LINKS (LEFTID, RIGHTID) VALUES (:a, :b)", {TQlVariant(I), TQlVariant(I % 7)});
      }
      EXPECT_EQ(Fingerprint(Words), WordsBefore);
      EXPECT_EQ(Fingerprint(Links), LinksBefore);
      if (Commit) Engine().Commit();
      else Engine().Rollback();
      EXPECT_EQ(Writes("WORDS"), WordWrites + Commit);
      EXPECT_EQ(Writes("LINKS"), LinkWrites + Commit);
    }
    Connect(Type);
    EXPECT_EQ(Rows("SELECT COUNT(*), MIN(ID), MAX(ID) FROM WORDS"), "101|1|109\n");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM LINKS WHERE RIGHTID = 3"), "15\n");
    Db.Disconnect();
  }
}

// A .qlx of an older writer (no "nocase" lines) reads as it did: its index compares case.
TEST_F(LocalTablesTest, IndexLinesOfAnOlderWriterStillRead) {
  Peer({dbtest::PxTableTool(), "create", (Folder / "PRODUCTS.DB").string(), "-"});
  std::ofstream(Folder / "PRODUCTS.qlx") << "unique\tPRODUCTS_NAME\tNAME\n";
  Connect(dtParadox);
  Exec("INSERT INTO PRODUCTS (ID, NAME) VALUES (4, 'APPLE')");
  EXPECT_NE(Failure([&] { Exec("INSERT INTO PRODUCTS (ID, NAME) VALUES (5, 'APPLE')"); }), "no failure");
  EXPECT_EQ(FileBytes(Folder / "PRODUCTS.qlx"), "unique\tPRODUCTS_NAME\tNAME\n");
}

// A disk that takes the table but not the whole index side file: the write fails with the
// system's reason and the side file keeps every line it had, the user's among them; with room
// the next write goes through.
TEST_F(LocalTablesTest, AFullDiskLeavesTheIndexSideFileWhole) {
  Peer({dbtest::PxTableTool(), "create", (Folder / "PRODUCTS.DB").string(), "-"});
  // Lines of indexes this table has not: kept as they stand.
  std::string Qlx = "unique\tPRODUCTS_NAME\tNAME\n";
  for (int I = 0; Qlx.size() < 7000; ++I) Qlx += "nocase\tGONE_" + std::to_string(I) + "\tNAME\n";
  std::ofstream(Folder / "PRODUCTS.qlx") << Qlx;
  Connect(dtParadox);
  Exec("INSERT INTO PRODUCTS (ID, NAME) VALUES (4, 'APPLE')");
  ASSERT_EQ(FileBytes(Folder / "PRODUCTS.qlx"), Qlx);
  uintmax_t Largest = 0;
  for (const auto& Entry : fs::directory_iterator(Folder))
    if (Entry.path().extension() != ".qlx" && Entry.is_regular_file()) Largest = std::max(Largest, Entry.file_size());
  ASSERT_LT(Largest + 1024, Qlx.size()) << "the table's files are smaller than the side file";
  const auto Names = [&] {
    std::set<std::string> Found;
    for (const auto& Entry : fs::directory_iterator(Folder)) Found.insert(Entry.path().filename().string());
    return Found;
  };
  const std::set<std::string> NamesBefore = Names();
  std::string Message;
  {
    qltest::TFileSizeLimit Limit(static_cast<rlim_t>(Largest + 512));
    Message = Failure([&] { Exec("INSERT INTO PRODUCTS (ID, NAME) VALUES (5, 'PEAR')"); });
  }
  EXPECT_NE(Message.find(strerror(EFBIG)), std::string::npos) << Message;
  EXPECT_EQ(FileBytes(Folder / "PRODUCTS.qlx"), Qlx);
  EXPECT_EQ(Names(), NamesBefore) << "no file is left behind";
  Exec("INSERT INTO PRODUCTS (ID, NAME) VALUES (6, 'PLUM')");
  EXPECT_EQ(FileBytes(Folder / "PRODUCTS.qlx"), Qlx);
}

// dBase tables of Python's dbf module with index files made from the formats (fixtures in
// data/dbase, made by make_dbase_fixtures.py and read back by Perl's XBase): the tables are
// read through their own files, and written back as dBase does.
class DBaseTablesTest : public LocalTablesTest {
 protected:
  void CopyFixtures(std::initializer_list<const char*> Names) {
    for (const char* Name : Names) fs::copy_file(dbtest::DBaseFixtures() / Name, Folder / Name);
  }
  // What Perl's XBase reads through each index of the folder's tables.
  std::string Indexes() {
    if (dbtest::XBasePerl().empty()) return "";
    std::string Text;
    struct TIndex {
      const char* Table;
      const char* File;
      const char* Tag;
    };
    for (const TIndex& I : {TIndex{"PRODUCTS.DBF", "PRODUCTS.MDX", "CODE"}, TIndex{"PRODUCTS.DBF", "PRODUCTS.MDX", "NAME"},
                            TIndex{"ITEMS.DBF", "ITEMS.NDX", ""}, TIndex{"ITEMS.DBF", "ITEMS_TITLE.NDX", ""}}) {
      if (!fs::exists(Folder / I.File)) continue;
      int Status = 0;
      Text += std::string(I.File) + " " + I.Tag + "\n" + dbtest::XBaseIndex(Folder / I.Table, Folder / I.File, I.Tag, Status);
      EXPECT_EQ(Status, 0) << Text;
    }
    return Text;
  }
};

TEST_F(DBaseTablesTest, KeysComeFromTheTablesOwnIndexes) {
  CopyFixtures({"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX", "ITEMS.DBF", "ITEMS.NDX", "ITEMS_TITLE.NDX", "NOTES.DBF",
                "NOTES.MDX"});
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    const char* Table;
    AnsiString Key;
    AnsiString Reason;
  };
  auto ClearProductionFlag = [&] {
    std::fstream F(Folder / "PRODUCTS.DBF", std::ios::in | std::ios::out | std::ios::binary);
    F.seekp(28);
    F.put('\0');
  };
  auto SetProductionFlag = [&] {
    std::fstream F(Folder / "PRODUCTS.DBF", std::ios::in | std::ios::out | std::ios::binary);
    F.seekp(28);
    F.put('\1');
  };
  // Without a key the table says what stands beside it that gives none.
  const TCase Cases[] = {
      {"unique tag of the production index", [] {}, "PRODUCTS", "CODE", ""},
      {"unique .NDX named after the table", [] {}, "ITEMS", "ID", ""},
      {"unique tag over an expression, non-unique tag", [] {}, "NOTES", "",
       "the tag 'UTXT' of NOTES.MDX (UPPER(TXT)) is over an expression, not plain field names; the tag 'TXT' of "
       "NOTES.MDX (TXT) is not unique"},
      {"an .NDX of another name is not the table's", [&] { fs::rename(Folder / "ITEMS.NDX", Folder / "OTHER.NDX"); },
       "ITEMS", "", "the index ITEMS_TITLE.NDX (TITLE) is not unique"},
      {"a production index the header does not flag", ClearProductionFlag, "PRODUCTS", "",
       "PRODUCTS.MDX beside it is not read: the table's header names no production index"},
      {"a production index the header flags that is missing",
       [&] {
         SetProductionFlag();
         fs::remove(Folder / "PRODUCTS.MDX");
       },
       "PRODUCTS", "", "its production index PRODUCTS.MDX, which its header names, is missing"},
      {"key fields of the side file whose values repeat",
       [&] { std::ofstream(Folder / "ITEMS.qlx") << "primary\tKEY\tTITLE\n"; }, "ITEMS", "",
       "the index ITEMS_TITLE.NDX (TITLE) is not unique; the key fields its file ITEMS.qlx names (TITLE) repeat their "
       "values: no key is taken from it"},
      {"the side file gives a key", [&] { std::ofstream(Folder / "ITEMS.qlx") << "unique\tBYTITLE\tTITLE;ID\n"; },
       "ITEMS", "TITLE;ID", ""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Case.Change();
    Connect(dtDbase);
    EXPECT_EQ(Db.GetKeyFields(Case.Table), Case.Key);
    EXPECT_EQ(Engine().NoKeyReason(Case.Table), Case.Reason);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM " + AnsiString(Case.Table)),
              std::string(Case.Table) == "PRODUCTS" ? "5\n" : std::string(Case.Table) == "ITEMS" ? "3\n" : "2\n");
  }
}

TEST_F(DBaseTablesTest, EveryFieldTypeAndWidthReadsExactly) {
  CopyFixtures({"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX"});
  Connect(dtDbase);
  // The deleted record D4 is not read; empty fields are null; wide numbers keep every digit.
  EXPECT_EQ(Rows("SELECT CODE, NAME, NAME_DE, NOTE, DESCR, DESCR_DE, QTY, PRICE, BIG, WEIGHT, ADDED, ACTIVE "
                 "FROM PRODUCTS ORDER BY CODE"),
            "A1|Apple|-|fruit|A red apple|-|9876543210|12345678901234.5684|1234567890123456768|1.25|2024-01-15|1\n"
            "B2|Pear|-|-|-|-|-|-|-|-|-|-\n"
            "C3|Plum|Pflaume|-|Sweet plum|S\u00fc\u00dfe Pflaume|0|-0.5000|-123|0.001|1999-12-31|0\n"
            "E5|Caf\u00e9|-|-|Caf\u00e9 au lait|-|-9876543210|-1234567890123.4568|-123456789012345680|-12.5|2020-02-29|-\n"
            "F6|-|-|no name|-|-|1|-|-|-|-|1\n");
}

// A write changes the fields the statement changed and nothing else: the other bytes of the
// table (header, descriptions, numbers, empty fields, the deleted record, the end mark), the memo
// file's memos and the index stay, and the peers read the change.
TEST_F(DBaseTablesTest, WriteBackChangesOnlyWhatTheStatementChanged) {
  CopyFixtures({"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX"});
  const std::string Table = dbtest::FileBytes(Folder / "PRODUCTS.DBF"), Memo = dbtest::FileBytes(Folder / "PRODUCTS.DBT"),
                    Index = dbtest::FileBytes(Folder / "PRODUCTS.MDX");
  const std::string IndexesBefore = Indexes();
  Connect(dtDbase);
  // Values as they are: no record changes, the file stays as it was.
  Exec("UPDATE PRODUCTS SET QTY = QTY, PRICE = PRICE, BIG = BIG, WEIGHT = WEIGHT, ADDED = ADDED, NOTE = NOTE");
  EXPECT_EQ(dbtest::FileBytes(Folder / "PRODUCTS.DBF"), Table);
  Exec("UPDATE PRODUCTS SET NAME_DE = :a, DESCR_DE = :b WHERE CODE = 'B2'",
       {TQlVariant(u"Birne \u00fc"), TQlVariant(u"Eine gelbe Birne")});
  Exec("UPDATE PRODUCTS SET NAME_DE = NULL, QTY = 12, ACTIVE = NULL, ADDED = NULL WHERE CODE = 'C3'");
  const std::string After = dbtest::FileBytes(Folder / "PRODUCTS.DBF");
  EXPECT_EQ(dbtest::DbfChanges(Table, After),
            (std::set<std::string>{"date", "record 2 NAME_DE", "record 2 DESCR_DE", "record 3 NAME_DE", "record 3 QTY",
                                   "record 3 ADDED", "record 3 ACTIVE"}));
  // dBase's own forms: a number right-aligned, blanks for what is empty, '?' for a logical not set.
  EXPECT_EQ(After.substr(417 + 2 * 196, 196).substr(37, 30), std::string(30, ' '));
  EXPECT_EQ(After.substr(417 + 2 * 196, 196).substr(127, 12), "          12");
  EXPECT_EQ(After.substr(417 + 2 * 196, 196).substr(187, 9), std::string(8, ' ') + "?");
  EXPECT_EQ(dbtest::FileBytes(Folder / "PRODUCTS.MDX"), Index);
  const std::string MemoAfter = dbtest::FileBytes(Folder / "PRODUCTS.DBT");
  EXPECT_EQ(MemoAfter.substr(4, Memo.size() - 4), Memo.substr(4)) << "memos are added after the others";
  EXPECT_EQ(Indexes(), IndexesBefore);
  const std::string Python = dbtest::DbfPython();
  if (Python.empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  int Status = 0;
  const auto Before = dbtest::DbfFieldLines(Python, dbtest::DBaseFixtures() / "PRODUCTS.DBF", Status);
  ASSERT_EQ(Status, 0);
  EXPECT_EQ(dbtest::NewLines(Before, dbtest::DbfFieldLines(Python, Folder / "PRODUCTS.DBF", Status)),
            (std::vector<std::string>{"2| |name_de='Birne \u00fc                       '",
                                      "2| |descr_de='Eine gelbe Birne'", "3| |name_de='                              '",
                                      "3| |qty=12", "3| |added=None", "3| |active=None"}));
}

// New records go after the others, removed ones are marked deleted; the next write finds each
// row at its record again.
TEST_F(DBaseTablesTest, RowsAddedAndRemovedAsDBaseDoes) {
  CopyFixtures({"PRODUCTS.DBF", "PRODUCTS.DBT"});  // no index: nothing keeps a record from being added
  const std::string Table = dbtest::FileBytes(Folder / "PRODUCTS.DBF");
  Connect(dtDbase);
  Exec("DELETE FROM PRODUCTS WHERE CODE IN ('A1', 'F6')");
  // The new row takes the last one's place in the connection, and goes after the records in the file.
  Exec("INSERT INTO PRODUCTS (CODE, NAME, DESCR, QTY, PRICE, BIG, WEIGHT, ADDED, ACTIVE) "
       "VALUES ('G7', 'Grape', :a, 98765432101, :b, :c, 2.5, '2025-06-30', 0)",
       {TQlVariant(u"Gr\u00fcne Traube"), TQlVariant("-1234567890123.5678"), TQlVariant("9999999999999999999")});
  std::string After = dbtest::FileBytes(Folder / "PRODUCTS.DBF");
  EXPECT_EQ(dbtest::DbfChanges(Table, After), (std::set<std::string>{"date", "count", "record 1 mark", "record 6 mark",
                                                                     "after the records", "length"}));
  ASSERT_EQ(After.size(), Table.size() + 196);
  EXPECT_EQ(After.substr(417 + 6 * 196 + 127, 69), " 98765432101-1234567890123.56789999999999999999999     2.50020250630F");
  EXPECT_EQ(After.back(), '\x1A') << "the end mark stays at the end";
  Exec("UPDATE PRODUCTS SET NAME = 'Grapes' WHERE CODE = 'G7'");
  After = dbtest::FileBytes(Folder / "PRODUCTS.DBF");
  ASSERT_EQ(After.size(), Table.size() + 196) << "the row is written at its record, not added again";
  EXPECT_EQ(After.substr(417 + 6 * 196, 14), " G7    Grapes ");
  Connect(dtDbase);
  EXPECT_EQ(Rows("SELECT CODE, QTY, PRICE, BIG FROM PRODUCTS WHERE CODE = 'G7'"),
            "G7|98765432101|-1234567890123.5678|9999999999999999999\n");
  Exec("INSERT INTO PRODUCTS (CODE, NAME) VALUES ('H8', 'Hazel')");
  Exec("UPDATE PRODUCTS SET NOTE = 'nut' WHERE CODE = 'H8'");
  EXPECT_EQ(dbtest::FileBytes(Folder / "PRODUCTS.DBF").size(), Table.size() + 2 * 196);
  // A logical not set is written as dBase and Python's dbf module write it: '?', which a copied
  // record keeps.
  EXPECT_EQ(dbtest::FileBytes(Folder / "PRODUCTS.DBF")[417 + 7 * 196 + 195], '?');
  const std::string Python = dbtest::DbfPython();
  if (Python.empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  EXPECT_EQ(Peer({Python, "-c",
                  "import dbf, sys\nt = dbf.Table(sys.argv[1]); t.open()\n"
                  "for r in t: print('*' if dbf.is_deleted(r) else ' ', r.code.strip(), r.name.strip(), r.descr, r.qty, "
                  "r.added, r.active, r.note.strip(), sep='|')",
                  (Folder / "PRODUCTS.DBF").string()}),
            "*|A1|Apple|A red apple|9876543210|2024-01-15|True|fruit\n"
            " |B2|Pear||None|None|None|\n"
            " |C3|Plum|Sweet plum|0|1999-12-31|False|\n"
            "*|D4|Gone|Never seen|7|2001-02-03|True|deleted\n"
            " |E5|Caf\u00e9|Caf\u00e9 au lait|-9876543210|2020-02-29|None|\n"
            "*|F6|||1|None|True|no name\n"
            " |G7|Grapes|Gr\u00fcne Traube|98765432101|2025-06-30|False|\n"
            " |H8|Hazel||None|None|None|nut\n");
}

// A write that an index file would no longer match, or that the table cannot hold, is refused
// with the reason; the files stay as they were and the connection holds what they hold.
TEST_F(DBaseTablesTest, WritesThatWouldBreakAnIndexOrAFieldAreRefused) {
  CopyFixtures({"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX", "ITEMS.DBF", "ITEMS.NDX", "ITEMS_TITLE.NDX"});
  // An .NDX over an expression: its keys cannot be made here.
  {
    std::string Upper = dbtest::FileBytes(Folder / "ITEMS_TITLE.NDX");
    const std::string Expression("UPPER(TITLE)\0", 13);
    Upper.replace(24, Expression.size(), Expression);
    std::ofstream(Folder / "ITEMS_UPPER.NDX", std::ios::binary) << Upper;
  }
  const char* Files[] = {"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX", "ITEMS.DBF",
                         "ITEMS.NDX",    "ITEMS_TITLE.NDX", "ITEMS_UPPER.NDX"};
  std::map<std::string, std::string> Before;
  for (const char* F : Files) Before[F] = dbtest::FileBytes(Folder / F);
  Connect(dtDbase);
  const std::string Rows0 = Rows("SELECT * FROM PRODUCTS ORDER BY CODE") + Rows("SELECT * FROM ITEMS ORDER BY ID");
  struct TCase {
    const char* Name;
    AnsiString Sql;
    const char* Message;
  };
  const TCase Cases[] = {
      {"key of a unique tag", "UPDATE PRODUCTS SET CODE = 'Z9' WHERE CODE = 'A1'",
       "The table 'PRODUCTS' was not written: the changed field 'CODE' is a key of its index PRODUCTS.MDX (tag 'CODE', "
       "CODE), which is not rewritten here. Rebuild the index in dBase after such a change, or leave the indexed fields "
       "as they are"},
      {"key of a non-unique tag", "UPDATE PRODUCTS SET NAME = 'Apfel' WHERE CODE = 'A1'",
       "The table 'PRODUCTS' was not written: the changed field 'NAME' is a key of its index PRODUCTS.MDX (tag 'NAME', "
       "NAME), which is not rewritten here. Rebuild the index in dBase after such a change, or leave the indexed fields "
       "as they are"},
      {"new record of a table with an .NDX over an expression", "INSERT INTO ITEMS (ID, TITLE) VALUES (5, 'Five')",
       "The table 'ITEMS' was not written: new records would be missing from its index ITEMS_UPPER.NDX (tag "
       "'ITEMS_UPPER', UPPER(TITLE)), which is not rewritten here. Rebuild the index in dBase after such a change, or "
       "leave the indexed fields as they are"},
      {"key of an .NDX over an expression", "UPDATE ITEMS SET TITLE = 'Other' WHERE ID = 2",
       "The table 'ITEMS' was not written: the changed field 'TITLE' is a key of its index ITEMS_UPPER.NDX (tag "
       "'ITEMS_UPPER', UPPER(TITLE)), which is not rewritten here. Rebuild the index in dBase after such a change, or "
       "leave the indexed fields as they are"},
      {"number wider than its field", "UPDATE PRODUCTS SET QTY = 1234567890123 WHERE CODE = 'A1'",
       "The number 1234567890123 does not fit the field 'QTY' N(12,0) of the table 'PRODUCTS'"},
      {"decimals rounded into a wider number", "UPDATE PRODUCTS SET WEIGHT = 999999.9999 WHERE CODE = 'A1'",
       "The number 1000000.000 does not fit the field 'WEIGHT' F(10,3) of the table 'PRODUCTS'"},
      {"no date", "UPDATE PRODUCTS SET ADDED = 'tomorrow' WHERE CODE = 'A1'", "'tomorrow' is no date (field 'ADDED')"},
      {"no number", "UPDATE PRODUCTS SET PRICE = 'cheap' WHERE CODE = 'A1'", "'cheap' is no number (field 'PRICE')"},
      {"memo outside the code page", "UPDATE PRODUCTS SET DESCR_DE = '\xe6\x97\xa5' WHERE CODE = 'A1'",
       "The text '\xe6\x97\xa5' of the field 'DESCR_DE' in the row of key CODE=A1 cannot be kept in the code page 1252 "
       "of the table 'PRODUCTS': nothing of the table is written"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Failure([&] { Exec(Case.Sql); }), Case.Message);
    for (const char* F : Files) EXPECT_EQ(dbtest::FileBytes(Folder / F), Before[F]) << F;
    EXPECT_EQ(Rows("SELECT * FROM PRODUCTS ORDER BY CODE") + Rows("SELECT * FROM ITEMS ORDER BY ID"), Rows0);
  }
  // Removing a record keeps the indexes true: dBase marks it, its keys stay.
  const std::string IndexesBefore = Indexes();
  Exec("DELETE FROM ITEMS WHERE ID = 2");
  EXPECT_EQ(dbtest::DbfChanges(Before["ITEMS.DBF"], dbtest::FileBytes(Folder / "ITEMS.DBF")),
            (std::set<std::string>{"date", "record 2 mark"}));
  if (!IndexesBefore.empty()) {
    std::string Expected = IndexesBefore;
    for (const char* Entry : {"2|2|2\n", "Caf\xe9|2|2\n"}) {
      const size_t At = Expected.find(Entry);
      ASSERT_NE(At, std::string::npos) << Entry;
      Expected.insert(At + std::string(Entry).size() - 2, "*");
    }
    EXPECT_EQ(Indexes(), Expected);
  }
}

// Another language driver is another code page: the texts are written anew in it, memos too,
// and the other fields stay.
TEST_F(DBaseTablesTest, NewLanguageDriverWritesTheTextsInItsCodePage) {
  const std::string Python = dbtest::DbfPython();
  if (Python.empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  const fs::path File = Folder / "T.DBF";
  Peer({Python, "-c",
        "import dbf, sys\nt = dbf.Table(sys.argv[1], 'A C(8); B M; N N(4,0)', codepage='cp1251', dbf_type='db3')\n"
        "t.open(dbf.READ_WRITE)\nt.append(('5 \\u20ac', '\\u20ac each', 7))\nt.append(('plain', '', None))\nt.close()",
        File.string()});
  const std::string Before = dbtest::FileBytes(File);
  ASSERT_EQ(Before[29], '\xC9');
  Connect(dtDbase);
  EXPECT_EQ(Rows("SELECT A, B, N FROM T"), "5 \u20ac|\u20ac each|7\nplain|-|-\n");
  auto Table = Db.CreateTable("T", false);
  Table->Exclusive = true;
  Db.OpenDataSet(*Table);
  SetTableLanguageDriver(*Table, BdeLanguageDriver);
  const std::string After = dbtest::FileBytes(File);
  std::set<std::string> Changes = dbtest::DbfChanges(Before, After);
  Changes.erase("date");  // the table was made today
  EXPECT_EQ(Changes, (std::set<std::string>{"header 29", "record 1 A", "record 1 B"}));
  EXPECT_NE(After.find("5 \x80"), std::string::npos) << "the euro sign of the code page 1252";
  Connect(dtDbase);
  EXPECT_EQ(Rows("SELECT A, B, N FROM T"), "5 \u20ac|\u20ac each|7\nplain|-|-\n");
  EXPECT_EQ(Peer({Python, "-c",
                  "import dbf, sys\nt = dbf.Table(sys.argv[1]); t.open()\n"
                  "print(t.codepage.name)\nfor r in t: print(r.a.strip(), r.b, r.n, sep='|')",
                  File.string()}),
            "cp1252\n5 \u20ac|\u20ac each|7\nplain||None\n");
}

// An .NDX of plain fields is made anew when a write adds records or changes its keys: Perl's
// XBase walks it (over more keys than a page holds) in key order, deleted records included.
TEST_F(DBaseTablesTest, NdxFilesOfPlainFieldsAreMadeAnew) {
  CopyFixtures({"ITEMS.DBF", "ITEMS.NDX", "ITEMS_TITLE.NDX"});
  Connect(dtDbase);
  Engine().DeferWrites(true);
  struct TRecord {
    long long Id;
    std::string Title;
    bool Deleted;
  };
  std::vector<TRecord> Records{{9876543210LL, "Title one", false}, {2, "Zebra", false}, {3, "Gone", true},
                               {4, "Title one", false}};
  Exec("UPDATE ITEMS SET TITLE = 'Zebra' WHERE ID = 2");
  for (int I = 0; I < 200; ++I) {
    char Title[8];
    snprintf(Title, sizeof Title, "T%03d", I * 7 % 200);
    Records.push_back({100000 - I, Title, false});
    Exec("INSERT INTO ITEMS (ID, TITLE) VALUES (:a, :b)", {TQlVariant(static_cast<int64_t>(100000 - I)), TQlVariant(Title)});
  }
  Engine().Drain();
  if (dbtest::XBasePerl().empty()) GTEST_SKIP() << "Perl's XBase module (package libdbd-xbase-perl) is not installed";
  // Keys in order, records of the same key in the table's order.
  auto Lines = [&](auto Key, auto Less) {
    std::vector<size_t> Order(Records.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Less(Key(Records[A]), Key(Records[B])); });
    std::string Text;
    for (size_t I : Order)
      Text += Key(Records[I]) + "|" + std::to_string(I + 1) + "|" + (Records[I].Deleted ? "*" : "") +
              std::to_string(Records[I].Id) + "\n";
    return Text;
  };
  const std::string ById = Lines([](const TRecord& R) { return std::to_string(R.Id); },
                                 [](const std::string& A, const std::string& B) { return std::stoll(A) < std::stoll(B); });
  const std::string ByTitle = Lines([](const TRecord& R) { return R.Title; }, std::less<std::string>());
  int Status = 0;
  EXPECT_EQ(dbtest::XBaseIndex(Folder / "ITEMS.DBF", Folder / "ITEMS.NDX", "", Status), ById);
  EXPECT_EQ(Status, 0);
  EXPECT_EQ(dbtest::XBaseIndex(Folder / "ITEMS.DBF", Folder / "ITEMS_TITLE.NDX", "", Status), ByTitle);
  EXPECT_EQ(Status, 0);
  // The header keeps the key, its length and the unique flag; the tree has grown past one page.
  const std::string Index = dbtest::FileBytes(Folder / "ITEMS.NDX"), Fixture = dbtest::FileBytes(dbtest::DBaseFixtures() / "ITEMS.NDX");
  EXPECT_EQ(Index.substr(8, 512 - 8), Fixture.substr(8, 512 - 8));
  EXPECT_GT(Index.size(), 512u * 8);
}

// A table a statement makes has no records to keep yet: while the connection that made it lasts
// (its key is the rowid) it is written whole, then, read again, field by field like any other.
TEST_F(DBaseTablesTest, TableMadeByAStatementIsWrittenWholeThenInPlace) {
  const std::string Python = dbtest::DbfPython();
  if (Python.empty()) GTEST_SKIP() << "Python's dbf module (package python3-dbf) is not installed";
  Connect(dtDbase);
  Exec("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(10))");
  for (int Id : {30, 10, 20}) Exec("INSERT INTO T (ID, NAME) VALUES (:a, :b)", {TQlVariant(Id), TQlVariant("n" + std::to_string(Id))});
  Exec("DELETE FROM T WHERE ID = 10");
  Exec("UPDATE T SET ID = 40 WHERE ID = 30");
  const std::string Dump = "import dbf, sys\nt = dbf.Table(sys.argv[1]); t.open()\n"
                           "for r in t: print('*' if dbf.is_deleted(r) else ' ', r.id, r.name.strip(), sep='|')";
  EXPECT_EQ(Peer({Python, "-c", Dump, (Folder / "T.dbf").string()}), " |20|n20\n |40|n30\n");
  Connect(dtDbase);
  EXPECT_EQ(Db.GetKeyFields("T"), "ID");
  Exec("UPDATE T SET NAME = 'x' WHERE ID = 40");
  Exec("DELETE FROM T WHERE ID = 20");
  Exec("INSERT INTO T (ID, NAME) VALUES (5, 'five')");
  EXPECT_EQ(Peer({Python, "-c", Dump, (Folder / "T.dbf").string()}), "*|20|n20\n |40|x\n |5|five\n");
}

// A memo a record points at that cannot be read (past the end of the memo file, or no memo file):
// the table is refused as damaged rather than read with that memo empty, and its files stay.
TEST_F(DBaseTablesTest, MemoThatCannotBeReadRefusesTheTable) {
  const fs::path Table = Folder / "PRODUCTS.DBF", Memos = Folder / "PRODUCTS.DBT";
  struct TCase {
    const char* Name;
    std::function<void()> Damage;
  };
  const TCase Cases[] = {
      {"pointer past the end of the memo file",
       [&] {
         std::string B = dbtest::FileBytes(Table);
         const size_t Header = static_cast<unsigned char>(B[8]) | static_cast<unsigned char>(B[9]) << 8;
         // DESCR of the first record: after the deletion mark, CODE (6), NAME (30), NAME_DE (30) and NOTE (40).
         B.replace(Header + 1 + 6 + 30 + 30 + 40, 10, "      9999");
         std::ofstream(Table, std::ios::binary | std::ios::trunc) << B;
       }},
      {"memo file missing", [&] { fs::remove(Memos); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::error_code E;
    fs::remove(Table, E);
    fs::remove(Memos, E);
    CopyFixtures({"PRODUCTS.DBF", "PRODUCTS.DBT"});
    Case.Damage();
    const std::string TableBefore = dbtest::FileBytes(Table), MemosBefore = dbtest::FileBytes(Memos);
    Connect(dtDbase);
    // A memo file that is not there is called missing, in the spelling of the table's own file.
    EXPECT_EQ(Failure([&] { Rows("SELECT CODE FROM PRODUCTS"); }),
              std::string(Case.Name) == "memo file missing"
                  ? "The table " + Table.string() + " cannot be read: its memo file " + Memos.string() +
                        " is missing (the memo of the field 'DESCR' in record 1 is there)"
                  : "The table " + Table.string() +
                        " is damaged: the memo of the field 'DESCR' in record 1 cannot be read from " + Memos.string());
    EXPECT_EQ(dbtest::FileBytes(Table), TableBefore);
    EXPECT_EQ(dbtest::FileBytes(Memos), MemosBefore);
  }
}

// A memo file that is a pipe is not read (that would wait for a writer): the table is refused,
// naming it, rather than read with its memos empty; nothing is written.
TEST_F(DBaseTablesTest, MemoFileThatIsAPipeIsNotRead) {
  CopyFixtures({"PRODUCTS.DBF"});
  ASSERT_EQ(mkfifo((Folder / "PRODUCTS.DBT").c_str(), 0600), 0);
  const std::string Table = dbtest::FileBytes(Folder / "PRODUCTS.DBF");
  Connect(dtDbase);
  const std::string Refusal = "The table 'PRODUCTS' cannot be read: " + (Folder / "PRODUCTS.DBT").string() +
                              " is no file but a FIFO, a device or a socket";
  EXPECT_EQ(Failure([&] { Rows("SELECT CODE, DESCR FROM PRODUCTS WHERE CODE IN ('A1', 'C3')"); }), Refusal);
  EXPECT_EQ(Failure([&] { Exec("UPDATE PRODUCTS SET DESCR_DE = 'x' WHERE CODE = 'A1'"); }), Refusal);
  EXPECT_EQ(dbtest::FileBytes(Folder / "PRODUCTS.DBF"), Table);
  EXPECT_TRUE(fs::is_fifo(Folder / "PRODUCTS.DBT"));
}

// ---- the folder's files as the folder had them --------------------------------------------------

// A memo the table's pointer leads nowhere with: the table is refused as damaged, not read as
// empty (the next write-back would lose the memo for good), and its files stay.
TEST_F(LocalTablesTest, MemoThatCannotBeReadRefusesTheTable) {
  const fs::path Table = Folder / "NOTES.DB", Blobs = Folder / "NOTES.MB";
  struct TCase {
    const char* Name;
    std::function<void()> Damage;
  };
  const TCase Cases[] = {
      {"pointer past the end of the blob file",
       [&] {
         std::string B = FileBytes(Table);
         const size_t Header = static_cast<unsigned char>(B[2]) | static_cast<unsigned char>(B[3]) << 8;
         // The first record after the block's 6-byte head: ID (4 bytes), then BODY's blob place.
         B[Header + 6 + 4 + 1] = '\x7F';
         B[Header + 6 + 4 + 2] = '\x7F';
         std::ofstream(Table, std::ios::binary | std::ios::trunc) << B;
       }},
      {"blob file missing", [&] { fs::remove(Blobs); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::error_code E;
    fs::remove(Table, E);
    fs::remove(Blobs, E);
    Peer({dbtest::PxTableTool(), "memo", Table.string(), Blobs.string()});
    Case.Damage();
    const std::string TableBefore = FileBytes(Table), BlobsBefore = FileBytes(Blobs);
    Connect(dtParadox);
    EXPECT_EQ(Failure([&] { Rows("SELECT ID FROM NOTES"); }),
              std::string(Case.Name) == "blob file missing"
                  ? "The table " + Table.string() + " cannot be read: its memo file " + Blobs.string() +
                        " is missing (the memo of the field 'BODY' in record 1 is there)"
                  : "The table " + Table.string() + " is damaged: the memo of the field 'BODY' in record 1 cannot be read from " +
                        Blobs.string());
    EXPECT_EQ(FileBytes(Table), TableBefore);
    EXPECT_EQ(FileBytes(Blobs), BlobsBefore);
    EXPECT_EQ(fs::exists(Blobs), std::string(Case.Name) != "blob file missing");
  }
}

// The modes and groups a shared folder may give its files (another group only where we may give it).
struct TSharedMode {
  const char* Name;
  mode_t Mode;
  gid_t Group;  // -1: the file's own
};
std::vector<TSharedMode> SharedModes() {
  const gid_t Own = static_cast<gid_t>(-1);
  return {{"readable by all", 0644, Own},
          {"written by the group", 0664, Own},
          {"group only", 0640, geteuid() == 0 ? 4242 : Own},
          {"owner only", 0600, Own}};
}
// Gives File the case's mode and group; the state it has then.
struct stat GiveSharedMode(const fs::path& File, const TSharedMode& Case) {
  struct stat Now {};
  EXPECT_EQ(chmod(File.c_str(), Case.Mode), 0) << File;
  if (Case.Group != static_cast<gid_t>(-1)) {
    EXPECT_EQ(chown(File.c_str(), static_cast<uid_t>(-1), Case.Group), 0);
  }
  EXPECT_EQ(stat(File.c_str(), &Now), 0) << File;
  return Now;
}
// File, rewritten, kept the mode, group and owner it had Before; its new inode when it was replaced.
ino_t ExpectSharedModeKept(const fs::path& File, const TSharedMode& Case, const struct stat& Before) {
  struct stat After {};
  EXPECT_EQ(stat(File.c_str(), &After), 0) << File;
  EXPECT_EQ(After.st_mode & 07777, Case.Mode) << File;
  EXPECT_EQ(After.st_gid, Before.st_gid) << File;
  EXPECT_EQ(After.st_uid, Before.st_uid) << File;
  return After.st_ino;
}

// A rewritten table and blob file keep the mode and group the folder gave them (other users of a
// shared folder keep their access), and no file of the write-back stays.
TEST_F(LocalTablesTest, WriteBackKeepsModeAndGroup) {
  const fs::path Table = Folder / "NOTES.db", Blobs = Folder / "NOTES.mb";
  Peer({dbtest::PxTableTool(), "memo", Table.string(), Blobs.string()});
  int Round = 0;
  for (const TSharedMode& Case : SharedModes()) {
    SCOPED_TRACE(Case.Name);
    std::vector<struct stat> Before;
    for (const fs::path& File : {Table, Blobs}) Before.push_back(GiveSharedMode(File, Case));
    Connect(dtParadox);
    Exec("UPDATE NOTES SET BODY = :a WHERE ID = 2", {TQlVariant(std::string(700 + Round++, 'x'))});
    ExpectSharedModeKept(Table, Case, Before[0]);
    ExpectSharedModeKept(Blobs, Case, Before[1]);
    EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{});
    Db.Disconnect();
  }
}

// The same for a dBase table, the .NDX file its write makes anew and its side file of index lines:
// each file is replaced (another inode) and keeps its mode, group and owner.
TEST_F(DBaseTablesTest, WriteBackKeepsModeAndGroupOfEveryFile) {
  CopyFixtures({"ITEMS.DBF", "ITEMS.NDX", "ITEMS_TITLE.NDX"});
  std::ofstream(Folder / "ITEMS.qlx") << "index\tBYGERMAN\tTITLE_DE\n";
  const fs::path Files[] = {Folder / "ITEMS.DBF", Folder / "ITEMS_TITLE.NDX", Folder / "ITEMS.qlx"};
  int Round = 0;
  for (const TSharedMode& Case : SharedModes()) {
    SCOPED_TRACE(Case.Name);
    std::vector<struct stat> Before;
    for (const fs::path& File : Files) Before.push_back(GiveSharedMode(File, Case));
    Connect(dtDbase);
    // A new title is a new key of ITEMS_TITLE.NDX.
    Exec("UPDATE ITEMS SET TITLE = :a WHERE ID = 2", {TQlVariant("T" + std::to_string(Round++))});
    for (size_t I = 0; I < std::size(Files); ++I)
      EXPECT_NE(ExpectSharedModeKept(Files[I], Case, Before[I]), Before[I].st_ino) << Files[I] << " was written anew";
    EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{});
    Db.Disconnect();
  }
}

// The state a writer leaves when it is killed between putting its NOTES.mb and its NOTES.db in
// place: its two new files (from Written) and its list of the renames, the first one made. An
// older writer's list names the files only.
// A writer that writes into the files themselves (they belong to another owner) is killed while
// it writes NOTES.mb: that file is cut.
void LeaveBrokenOffWrite(const fs::path& Folder, const fs::path& Written, const std::string& Id, bool Identities,
                         bool InPlace = false) {
  const std::string Mb = ".NOTES.mb." + Id + ".tmp.mb", Db = ".NOTES.db." + Id + ".tmp.db";
  fs::copy_file(Written / "NOTES.mb", Folder / Mb);
  fs::copy_file(Written / "NOTES.db", Folder / Db);
  std::ofstream List(Folder / (".NOTES.db." + Id + ".tmp.commit"));
  for (const auto& [From, To] : {std::pair<std::string, std::string>{Mb, "NOTES.mb"}, {Db, "NOTES.db"}}) {
    List << From << '\t' << To;
    if (Identities) List << '\t' << FileIdentity(Folder / From) << '\t' << FileIdentity(Folder / To);
    List << (InPlace ? "\tcopy\n" : "\n");
  }
  List.close();
  if (!InPlace) {
    fs::rename(Folder / Mb, Folder / "NOTES.mb");
    return;
  }
  const std::string New = FileBytes(Folder / Mb);
  std::fstream Cut(Folder / "NOTES.mb", std::ios::in | std::ios::out | std::ios::binary);
  Cut.write(New.data(), static_cast<std::streamsize>(New.size() / 2));
}

// A writer killed between the renames of its blob file and its table, and another process (in a
// PID namespace of its own) that connects next: the list is completed when its files are still
// the ones the writer wrote, whatever its process id says now (an id that is in use again, an id
// of another namespace); a later write in between wins, and the list is dropped, said in the log.
TEST_F(LocalTablesTest, BrokenOffWriteMeetsTheNextConnection) {
  const fs::path Table = Folder / "NOTES.db", Blobs = Folder / "NOTES.mb", Log = Folder / "log" / "debug.log";
  const fs::path Written = Folder.string() + "_written";
  struct TCase {
    const char* Name;
    bool Alive;        // the list's process id is in use again
    bool Identities;   // a list of this version
    bool InPlace;      // its files written into the old ones
    std::function<void()> Between;  // what happens between the kill and the connection
    const char* Rows;
    bool Dropped;  // the list is dropped, said in the log
  };
  const char* Killed = "1|2500|w\n2|2500|w\n";
  const char* Peers = "1|6|k\n2|600|m\n";
  auto PeerWrites = [&] { Peer({dbtest::PxTableTool(), "memo", Table.string(), Blobs.string()}); };
  auto WeWrite = [&] {
    const std::string Answer = InOtherPidNamespace([&] {
      TQlDatabase Other;
      Other.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
      Other.Connect();
      tmtest::ExecSql(Other, "UPDATE NOTES SET BODY = :a WHERE ID = 2", {TQlVariant(std::string(40, 'n'))});
      return std::string("written");
    });
    EXPECT_TRUE(Answer == "written" || Answer.rfind("skip:", 0) == 0) << Answer;
  };
  const TCase Cases[] = {
      {"killed writer's list", false, true, false, [] {}, Killed, false},
      {"killed writer's list, its id in use again", true, true, false, [] {}, Killed, false},
      {"its id in use again and a later write by another program", true, true, false, PeerWrites, Peers, true},
      {"its id in use again and a later write by another connection", true, true, false, WeWrite, "1|2500|w\n2|40|n\n",
       false},
      {"older writer's list and a later write", false, false, false, PeerWrites, Peers, true},
      {"killed while writing into the files", false, true, true, [] {}, Killed, false},
  };
  // What the killed writer wrote, made by a write of this engine in a folder of its own.
  fs::create_directories(Written);
  Peer({dbtest::PxTableTool(), "memo", (Written / "NOTES.db").string(), (Written / "NOTES.mb").string()});
  Db.CreateConnection(dtParadox, {}, Utf8ToWide(Written.string()), {}, {}, {}, {}, false);
  Db.Connect();
  Exec("UPDATE NOTES SET BODY = :a", {TQlVariant(std::string(2500, 'w'))});
  Db.Disconnect();
  // An id in use: a child that waits; one that is not: a child that ended.
  const pid_t Waiting = fork();
  if (Waiting == 0) {
    pause();
    _exit(0);
  }
  const pid_t Gone = fork();
  if (Gone == 0) _exit(0);
  waitpid(Gone, nullptr, 0);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::error_code E;
    fs::remove_all(Folder, E);
    fs::create_directories(Log.parent_path());
    PeerWrites();
    const std::string Id = std::to_string(Case.Alive ? Waiting : Gone);
    LeaveBrokenOffWrite(Folder, Written, Id, Case.Identities, Case.InPlace);
    // Lines that lead out of the folder or over something not written by the engine are passed over.
    std::ofstream(Folder / (".X.db." + Id + ".tmp.commit")) << ".NOTES.db." << Id << ".tmp.db\t../escaped.db\t-\t-\n"
                                                            << "NOTES.mb\tNOTES.db\t-\t-\n";
    Case.Between();
    const std::string Answer = InOtherPidNamespace([&] {
      InitializeDebugLog(Log);
      TQlDatabase Next;
      Next.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
      Next.Connect();
      const std::string Rows = tmtest::DataSetRows(Next, "SELECT ID, length(BODY), substr(BODY, 1, 1) FROM NOTES ORDER BY ID");
      Next.Disconnect();
      FinalizeDebugLog();
      return Rows;
    });
    if (Answer.rfind("skip:", 0) == 0) {
      kill(Waiting, SIGKILL);
      waitpid(Waiting, nullptr, 0);
      GTEST_SKIP() << Answer;
    }
    EXPECT_EQ(Answer, Case.Rows);
    EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{}) << "the list and the writer's files are gone";
    EXPECT_FALSE(fs::exists(Folder.parent_path() / "escaped.db"));
    const std::string Logged = FileBytes(Log);
    EXPECT_EQ(Logged.find("is not completed (" + (Folder / (".NOTES.db." + Id + ".tmp.commit")).string() + "): " +
                          (Folder / "NOTES.mb").string() + " was written since") !=
                  std::string::npos,
              Case.Dropped)
        << Logged;
  }
  kill(Waiting, SIGKILL);
  waitpid(Waiting, nullptr, 0);
  fs::remove_all(Written);
}

// A killed writer's list that the next connection cannot complete (its user may read the table
// but not write it) stays with the writer's files for one that can: a reader never drops the
// only whole copy of what the writer wrote and leaves the cut file.
TEST_F(LocalTablesTest, BrokenOffWriteOutlivesAConnectionThatCannotCompleteIt) {
  if (geteuid() != 0) GTEST_SKIP() << "another user is needed to connect";
  const fs::path Written = Folder.string() + "_written";
  fs::create_directories(Written);
  Peer({dbtest::PxTableTool(), "memo", (Written / "NOTES.db").string(), (Written / "NOTES.mb").string()});
  Db.CreateConnection(dtParadox, {}, Utf8ToWide(Written.string()), {}, {}, {}, {}, false);
  Db.Connect();
  Exec("UPDATE NOTES SET BODY = :a", {TQlVariant(std::string(2500, 'w'))});
  Db.Disconnect();
  Peer({dbtest::PxTableTool(), "memo", (Folder / "NOTES.db").string(), (Folder / "NOTES.mb").string()});
  const pid_t Gone = fork();
  if (Gone == 0) _exit(0);
  waitpid(Gone, nullptr, 0);
  LeaveBrokenOffWrite(Folder, Written, std::to_string(Gone), true, true);
  ASSERT_EQ(chmod(Folder.c_str(), 0777), 0);
  const std::vector<std::string> Left = HiddenFiles(Folder);
  const std::string Reader = InChild([&] {
    if (setuid(65534) != 0) return std::string("cannot become another user");
    TQlDatabase Other;
    Other.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
    Other.Connect();
    return std::string("connected");
  });
  EXPECT_NE(Reader, "cannot become another user");
  EXPECT_EQ(HiddenFiles(Folder), Left) << "the list and the writer's files stay";
  Connect(dtParadox);
  EXPECT_EQ(Rows("SELECT ID, length(BODY), substr(BODY, 1, 1) FROM NOTES ORDER BY ID"), "1|2500|w\n2|2500|w\n");
  EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{});
  fs::remove_all(Written);
}

// A writer that runs while another process connects to its folder (from this PID namespace, or
// from another, as a container or another machine sharing the folder would): its files are
// left to it, whatever that process can tell of its process id, and every write it makes succeeds.
TEST_F(LocalTablesTest, RunningWritersFilesAreLeftToIt) {
  const fs::path Table = Folder / "NOTES.db", Blobs = Folder / "NOTES.mb", Stop = Folder / "stop";
  SetTableFolderWriteWait(300);
  struct TWaitBack {
    ~TWaitBack() { SetTableFolderWriteWait(30000); }
  } WaitBack;
  Peer({dbtest::PxTableTool(), "memo", Table.string(), Blobs.string()});
  int Pipe[2];
  ASSERT_EQ(pipe(Pipe), 0);
  const pid_t Writer = fork();
  if (Writer == 0) {
    close(Pipe[0]);
    std::string Failure;
    try {
      TQlDatabase Db;
      Db.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
      Db.Connect();
      for (int N = 0; !fs::exists(Stop); ++N)
        tmtest::ExecSql(Db, "UPDATE NOTES SET BODY = :a",
                        {TQlVariant(std::string(1000 + N % 7 * 500, static_cast<char>('a' + N % 7)))});
    } catch (const Exception& E) {
      Failure = WideToUtf8(E.Message());
    }
    if (write(Pipe[1], Failure.data(), Failure.size()) < 0) _exit(3);
    _exit(Failure.empty() ? 0 : 1);
  }
  close(Pipe[1]);
  struct TCase {
    const char* Name;
    bool OwnNamespace;
  };
  std::string Skipped;
  for (const TCase& Case : {TCase{"connection in this PID namespace", false}, TCase{"connection in another PID namespace", true}}) {
    SCOPED_TRACE(Case.Name);
    // The writer stopped while it has files of its own in the folder.
    std::map<std::string, std::string> Files;
    for (int Try = 0; Files.empty() && Try < 1000; ++Try) {
      ASSERT_TRUE(test::WaitUntil([&] { return !HiddenFiles(Folder).empty(); }, "a write-back's file"));
      kill(Writer, SIGSTOP);
      int Status = 0;
      ASSERT_EQ(waitpid(Writer, &Status, WUNTRACED), Writer);
      ASSERT_TRUE(WIFSTOPPED(Status));
      for (const std::string& Name : HiddenFiles(Folder)) Files[Name] = Fingerprint(Folder / Name);
      if (Files.empty()) kill(Writer, SIGCONT);
    }
    ASSERT_FALSE(Files.empty());
    auto Connect = [&] {
      TQlDatabase Other;
      Other.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
      Other.Connect();
      return tmtest::DataSetRows(Other, "SELECT COUNT(*) FROM NOTES");
    };
    const std::string Answer = Case.OwnNamespace ? InOtherPidNamespace(Connect) : InChild(Connect);
    // Stopped between its renames (its list is there), the writer has put the new blob file in
    // place but not yet the table: what other programs see then, the table may read as damaged.
    const bool BetweenRenames = std::any_of(Files.begin(), Files.end(), [](const auto& F) {
      return F.first.size() > 7 && F.first.compare(F.first.size() - 7, 7, ".commit") == 0;
    });
    if (Answer.rfind("skip:", 0) == 0) {
      Skipped = Answer;
    } else {
      // Stopped between its renames, the writer holds the folder's files: the reader waits up to
      // the deadline, then the table waits for the write, said so; never read half renamed.
      if (BetweenRenames) EXPECT_NE(Answer.find("waits to be completed"), std::string::npos) << Answer;
      else EXPECT_EQ(Answer, "2\n");
      std::map<std::string, std::string> Now;
      for (const std::string& Name : HiddenFiles(Folder)) Now[Name] = Fingerprint(Folder / Name);
      EXPECT_EQ(Now, Files) << "the running writer's files are untouched";
    }
    kill(Writer, SIGCONT);
  }
  std::ofstream(Stop) << "stop";
  int Status = 0;
  ASSERT_EQ(waitpid(Writer, &Status, 0), Writer);
  std::string Failure;
  char Buffer[4096];
  ssize_t Read;
  while ((Read = read(Pipe[0], Buffer, sizeof Buffer)) > 0) Failure.append(Buffer, static_cast<size_t>(Read));
  close(Pipe[0]);
  EXPECT_EQ(Failure, "") << "every write of the running writer succeeded";
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{});
  if (!Skipped.empty()) GTEST_SKIP() << "the case in another PID namespace: " << Skipped;
}

// The same entries in a dBase folder, with a ".cpg" beside the table that nothing may wait on.
TEST_F(LocalTablesTest, HostileEntriesOfADBaseFolder) {
  struct TCase {
    const char* Name;
    const char* Entry;
    std::function<void(const fs::path&)> Plant;
    const char* Sql;
    const char* Answer;  // the query's rows, or a part of its message
  };
  auto Fifo = [](const fs::path& At) { ASSERT_EQ(mkfifo(At.c_str(), 0644), 0); };
  auto Zero = [](const fs::path& At) { fs::create_symlink("/dev/zero", At); };
  const TCase Cases[] = {
      {"FIFO at the code page file", "items.cpg", Fifo, "SELECT NAME FROM items", "Apple\nPear\n"},
      {"link to a device at the code page file", "items.cpg", Zero, "SELECT NAME FROM items", "Apple\nPear\n"},
      {"FIFO at the index file", "items.qlx", Fifo, "SELECT NAME FROM items",
       "items.qlx is no file but a FIFO, a device or a socket"},
      {"folder at a table's name", "other.dbf", [](const fs::path& At) { fs::create_directory(At); },
       "SELECT * FROM other", "other.dbf is a folder, not a file"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::error_code E;
    fs::remove_all(Folder, E);
    fs::create_directories(Folder);
    std::ofstream(Folder / "items.dbf", std::ios::binary) << SmallDBaseTable();
    Case.Plant(Folder / Case.Entry);
    const std::string Answer = InChild([&] {
      TQlDatabase Db;
      Db.CreateConnection(dtDbase, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
      Db.Connect();
      std::string Rows;
      try {
        Rows = tmtest::DataSetRows(Db, Case.Sql);
      } catch (const Exception& Error) {
        Rows = WideToUtf8(Error.Message());
      }
      return Rows;
    });
    EXPECT_NE(Answer.find(Case.Answer), std::string::npos) << Answer;
  }
}

// What a write meets at a table's files, in Paradox and dBase folders: a link at the name of the
// table or of a side file (refused, naming the link: the link and the file it leads to stay), an
// index whose header does not fit its file (refused, naming the table and the index), a side
// file its user may not read (the table refused, naming the file as what it is, with the cause),
// and a Paradox primary index (.PX), made anew with the table. Every file is compared before and
// after; a refusal leaves each as it was.
TEST_F(DBaseTablesTest, WritesMeetingLinksDamageAndRightsNameTheFile) {
  const fs::path Outside = Folder.string() + "_outside";
  struct TCase {
    const char* Name;
    TQlDatabaseType Type;
    std::function<void()> Plant;
    const char* Sql;
    bool OtherUser;        // run as a user the file's rights stop (root reads every file)
    std::string Message;   // a part of the refusal; empty: the statement succeeds
    std::function<void()> Check;  // after a success
  };
  auto LinkOut = [&](const char* Name) {
    return [&, Name] {
      fs::rename(Folder / Name, Outside / Name);
      fs::create_symlink(Outside / Name, Folder / Name);
    };
  };
  auto Unreadable = [&](const char* Name) { return [&, Name] { ASSERT_EQ(chmod((Folder / Name).c_str(), 0), 0); }; };
  auto At = [&](const char* Name) { return (Folder / Name).string(); };
  auto IndexOfPxlib = [&](int Records) {
    return [&, Records] {
      // The .PX matches the table as pxlib itself indexes it.
      const fs::path Copy = Outside / "copy";
      fs::create_directories(Copy);
      fs::copy_file(Folder / "PRODUCTS.DB", Copy / "PRODUCTS.DB");
      Peer({dbtest::PxTableTool(), "primindex", (Copy / "PRODUCTS.DB").string(), (Copy / "PRODUCTS.PX").string()});
      const std::string Ours = Peer({dbtest::PxTableTool(), "index", At("PRODUCTS.DB"), At("PRODUCTS.PX")});
      EXPECT_EQ(Ours, Peer({dbtest::PxTableTool(), "index", (Copy / "PRODUCTS.DB").string(), (Copy / "PRODUCTS.PX").string()}));
      const std::string Count = std::to_string(Records);
      EXPECT_NE(Ours.find("records=" + Count + " table=" + Count), std::string::npos) << Ours;
    };
  };
  // Files given to another owner (group-writable, in a folder all may write), as a shared folder
  // holds them; the written file keeps owner, group and inode.
  std::map<std::string, ino_t> Inodes;
  auto GiveAway = [&](std::vector<const char*> Names, uid_t User, gid_t Group) {
    return [&, Names, User, Group] {
      ASSERT_EQ(chmod(Folder.c_str(), 0777), 0);
      for (const char* Name : Names) {
        ASSERT_EQ(chown(At(Name).c_str(), User, Group), 0);
        ASSERT_EQ(chmod(At(Name).c_str(), 0666), 0);
        struct stat St {};
        ASSERT_EQ(stat(At(Name).c_str(), &St), 0);
        Inodes[Name] = St.st_ino;
      }
    };
  };
  auto OwnerKept = [&](std::vector<const char*> Names, uid_t User, gid_t Group, std::function<void()> More) {
    return [&, Names, User, Group, More] {
      for (const char* Name : Names) {
        struct stat St {};
        ASSERT_EQ(stat(At(Name).c_str(), &St), 0);
        EXPECT_EQ(St.st_uid, User) << Name;
        EXPECT_EQ(St.st_gid, Group) << Name;
        EXPECT_EQ(St.st_mode & 07777, 0666u) << Name;
        EXPECT_EQ(St.st_ino, Inodes[Name]) << Name << " was written in place";
      }
      EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{});
      More();
    };
  };
  const TCase Cases[] = {
      {"Paradox table of another owner", dtParadox, GiveAway({"PRODUCTS.DB"}, 1234, 2345),
       "UPDATE PRODUCTS SET NOTE = 'written' WHERE ID = 2", true, "",
       OwnerKept({"PRODUCTS.DB"}, 1234, 2345, [&] {
         EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", At("PRODUCTS.DB")}),
                   "keys=1 codepage=1252 protected=0\n1|Apple|-|fruit\n2|P\u00e9ar|-|written\n3|Plum|Pflaume|-\n");
       })},
      {"Paradox table and blob file of another owner", dtParadox, GiveAway({"NOTES.db", "NOTES.mb"}, 2000, 2000),
       "UPDATE NOTES SET BODY = 'written'", true, "", OwnerKept({"NOTES.db", "NOTES.mb"}, 2000, 2000, [&] {
         Connect(dtParadox);
         EXPECT_EQ(Rows("SELECT ID, BODY FROM NOTES ORDER BY ID"), "1|written\n2|written\n");
         Db.Disconnect();
       })},
      {"dBase table and .NDX of another owner", dtDbase, GiveAway({"ITEMS.DBF", "ITEMS_TITLE.NDX"}, 1234, 2345),
       "UPDATE ITEMS SET TITLE = 'written' WHERE ID = 2", true, "", OwnerKept({"ITEMS.DBF", "ITEMS_TITLE.NDX"}, 1234, 2345, [&] {
         if (dbtest::XBasePerl().empty()) return;
         int Status = 0;
         const std::string Keys = dbtest::XBaseIndex(At("ITEMS.DBF"), At("ITEMS_TITLE.NDX"), "", Status);
         EXPECT_NE(Keys.find("written|2|2"), std::string::npos) << Keys;
       })},
      {"Paradox table that is a link", dtParadox, LinkOut("PRODUCTS.DB"), "UPDATE PRODUCTS SET NOTE = 'x'", false,
       At("PRODUCTS.DB") + " is a link (to " + (Outside / "PRODUCTS.DB").string() + ")", {}},
      {"link at the blob file", dtParadox, LinkOut("NOTES.mb"), "UPDATE NOTES SET BODY = 'x'", false,
       At("NOTES.mb") + " is a link", {}},
      {"link at the index lines", dtParadox,
       [&] {
         std::ofstream(Folder / "PRODUCTS.qlx") << "index\tBYNAME\tNAME\n";
         LinkOut("PRODUCTS.qlx")();
       },
       "DELETE FROM PRODUCTS WHERE ID = 3", false, At("PRODUCTS.qlx") + " is a link", {}},
      {"blob file the user may not read", dtParadox, Unreadable("NOTES.mb"), "SELECT COUNT(*) FROM NOTES", true,
       "The table 'NOTES' cannot be read: the blob file " + At("NOTES.mb") + " cannot be read: Permission denied", {}},
      {"blob file that is read-only", dtParadox, [&] { ASSERT_EQ(chmod(At("NOTES.mb").c_str(), 0444), 0); },
       "UPDATE NOTES SET BODY = 'x'", false, "Cannot write " + At("NOTES.mb") + ": the file is read-only", {}},
      {"primary index that is read-only", dtParadox,
       [&] {
         Peer({dbtest::PxTableTool(), "primindex", At("PRODUCTS.DB"), At("PRODUCTS.PX")});
         ASSERT_EQ(chmod(At("PRODUCTS.PX").c_str(), 0444), 0);
       },
       "UPDATE PRODUCTS SET NOTE = 'x'", false, "Cannot write " + At("PRODUCTS.PX") + ": the file is read-only", {}},
      {"dBase memo file that is read-only", dtDbase, [&] { ASSERT_EQ(chmod(At("PRODUCTS.DBT").c_str(), 0444), 0); },
       "UPDATE PRODUCTS SET DESCR = 'x'", false, "Cannot write " + At("PRODUCTS.DBT") + ": the file is read-only", {}},
      {".NDX that is read-only", dtDbase, [&] { ASSERT_EQ(chmod(At("ITEMS_TITLE.NDX").c_str(), 0444), 0); },
       "UPDATE ITEMS SET TITLE = 'x'", false, "Cannot write " + At("ITEMS_TITLE.NDX") + ": the file is read-only", {}},
      {"primary index beside the table", dtParadox,
       [&] { Peer({dbtest::PxTableTool(), "primindex", At("PRODUCTS.DB"), At("PRODUCTS.PX")}); },
       "INSERT INTO PRODUCTS (ID, NAME) SELECT ID + 10, NAME FROM PRODUCTS WHERE ID < 3", false, "", IndexOfPxlib(5)},
      {"primary index of a table of many blocks, rows added before and between", dtParadox,
       [&] { Peer({dbtest::PxTableTool(), "primindex", At("PRODUCTS.DB"), At("PRODUCTS.PX")}); },
       "INSERT INTO PRODUCTS (ID, NAME) WITH RECURSIVE N(I) AS (SELECT -3000 UNION ALL SELECT I + 2 FROM N WHERE I < 3000) "
       "SELECT I, 'n' || I FROM N WHERE I NOT IN (SELECT ID FROM PRODUCTS)",
       false, "", IndexOfPxlib(3003)},
      {"dBase memo file that is a link", dtDbase, LinkOut("PRODUCTS.DBT"), "UPDATE PRODUCTS SET NOTE = 'x'", false,
       At("PRODUCTS.DBT") + " is a link", {}},
      {"link at an .NDX", dtDbase, LinkOut("ITEMS_TITLE.NDX"), "UPDATE ITEMS SET TITLE = 'x'", false,
       At("ITEMS_TITLE.NDX") + " is a link", {}},
      {".NDX of key length FFFF", dtDbase, [&] { Patch(Folder / "ITEMS_TITLE.NDX", 12, "\xFF\xFF"); },
       "UPDATE ITEMS SET TITLE_DE = 'x'", false,
       "The table 'ITEMS' was not written: The index " + At("ITEMS_TITLE.NDX") +
           " is damaged: its key length (65535) is none a key can have", {}},
      {".NDX whose root page is past its end", dtDbase, [&] { Patch(Folder / "ITEMS.NDX", 0, std::string("\x00\x01\x00\x00", 4)); },
       "UPDATE ITEMS SET TITLE_DE = 'x'", false,
       "The table 'ITEMS' was not written: The index " + At("ITEMS.NDX") + " is damaged: its root page (256) lies past its pages", {}},
      {".MDX of a wrong block size", dtDbase, [&] { Patch(Folder / "PRODUCTS.MDX", 22, std::string("\x00\x03", 2)); },
       "UPDATE PRODUCTS SET NOTE = 'x'", false,
       "The table 'PRODUCTS' was not written: The index " + At("PRODUCTS.MDX") +
           " is damaged: its block size (2 pages, 768 bytes) is none an index can have", {}},
      {".MDX tag whose header is past its pages", dtDbase, [&] { Patch(Folder / "PRODUCTS.MDX", 544, std::string("\x20\x00", 2)); },
       "UPDATE PRODUCTS SET NOTE = 'x'", false,
       "The table 'PRODUCTS' was not written: The index " + At("PRODUCTS.MDX") +
           " is damaged: the header of the tag 'CODE' lies past the pages it counts", {}},
      {"memo file the user may not read", dtDbase, Unreadable("PRODUCTS.DBT"), "SELECT COUNT(*) FROM PRODUCTS", true,
       "The table 'PRODUCTS' cannot be read: the memo file " + At("PRODUCTS.DBT") + " cannot be read: Permission denied", {}},
      {"index the user may not read", dtDbase, Unreadable("ITEMS.NDX"), "SELECT COUNT(*) FROM ITEMS", true,
       "The table 'ITEMS' cannot be read: the index " + At("ITEMS.NDX") + " cannot be read: Permission denied", {}},
  };
  std::string Skipped;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    if (Case.OtherUser && Case.Message.empty() && geteuid() != 0) {
      Skipped += std::string(" ") + Case.Name + " (files of another owner are made as root only);";
      continue;
    }
    std::error_code E;
    fs::remove_all(Folder, E);
    fs::remove_all(Outside, E);
    fs::create_directories(Folder);
    fs::create_directories(Outside);
    chmod(Folder.c_str(), 0755);
    chmod(Outside.c_str(), 0755);
    if (Case.Type == dtParadox) {
      Peer({dbtest::PxTableTool(), "create", At("PRODUCTS.DB"), "-"});
      Peer({dbtest::PxTableTool(), "memo", At("NOTES.db"), At("NOTES.mb")});
    } else {
      CopyFixtures({"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX", "ITEMS.DBF", "ITEMS.NDX", "ITEMS_TITLE.NDX"});
    }
    Case.Plant();
    const auto Before = FolderState(Folder), BeforeOutside = FolderState(Outside);
    const std::string Answer = InChild([&] {
      if (Case.OtherUser && geteuid() == 0 && setuid(65534) != 0) return std::string("cannot become another user");
      TQlDatabase Db;
      Db.CreateConnection(Case.Type, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
      Db.Connect();
      try {
        Db.ExecSQL(Case.Sql);
      } catch (const Exception& Error) {
        return WideToUtf8(Error.Message());
      }
      Db.Disconnect();
      return std::string("no failure");
    });
    if (Case.Message.empty()) {
      EXPECT_EQ(Answer, "no failure");
      if (Case.Check) Case.Check();
    } else {
      EXPECT_NE(Answer.find(Case.Message), std::string::npos) << Answer;
      EXPECT_EQ(FolderState(Folder), Before) << "no file of the folder changed";
    }
    EXPECT_EQ(FolderState(Outside).size() >= BeforeOutside.size(), true);
    for (const auto& [Name, What] : BeforeOutside) EXPECT_EQ(FolderState(Outside)[Name], What) << Name << " (outside)";
  }
  fs::remove_all(Outside);
  if (!Skipped.empty()) GTEST_SKIP() << "skipped:" << Skipped;
}

// Whatever stands at the name of a dBase table's memo file or of one of its index files, other
// than a file, refuses that table, naming the entry (memos read as empty, or an index passed
// over, would be lost or left stale by the next write); the folder's other table reads as before.
TEST_F(DBaseTablesTest, HostileEntriesAtMemoAndIndexNamesRefuseTheirTable) {
  struct TCase {
    const char* Name;
    const char* Entry;
    std::function<void(const fs::path&)> Plant;
    const char* Reason;
  };
  auto Fifo = [](const fs::path& At) { ASSERT_EQ(mkfifo(At.c_str(), 0644), 0); };
  auto Zero = [](const fs::path& At) { fs::create_symlink("/dev/zero", At); };
  auto Dangling = [](const fs::path& At) { fs::create_symlink("nowhere", At); };
  auto Folder_ = [](const fs::path& At) { fs::create_directory(At); };
  const char* Special = "is no file but a FIFO, a device or a socket";
  const TCase Cases[] = {
      {"dangling link at the memo file", "PRODUCTS.DBT", Dangling, "is a link that leads nowhere"},
      {"link to a device at the memo file", "PRODUCTS.DBT", Zero, Special},
      {"folder at the production index", "PRODUCTS.MDX", Folder_, "is a folder, not a file"},
      {"FIFO at the production index", "PRODUCTS.MDX", Fifo, Special},
      {"FIFO at an index file", "ITEMS_TITLE.NDX", Fifo, Special},
      {"dangling link at an index file", "ITEMS.NDX", Dangling, "is a link that leads nowhere"},
  };
  const char* Files[] = {"PRODUCTS.DBF", "PRODUCTS.DBT", "PRODUCTS.MDX", "ITEMS.DBF", "ITEMS.NDX", "ITEMS_TITLE.NDX"};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::error_code E;
    fs::remove_all(Folder, E);
    fs::create_directories(Folder);
    for (const char* Name : Files)
      if (std::string(Name) != Case.Entry) CopyFixtures({Name});
    Case.Plant(Folder / Case.Entry);
    const bool AboutItems = std::string(Case.Entry).rfind("ITEMS", 0) == 0;
    const char* Table = AboutItems ? "ITEMS" : "PRODUCTS";
    const std::string Answer = InChild([&] {
      TQlDatabase Db;
      Db.CreateConnection(dtDbase, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
      Db.Connect();
      std::string Message = "no failure";
      try {
        Db.ExecSQL(AnsiString("UPDATE ") + Table + " SET " + (AboutItems ? "TITLE_DE" : "NOTE") + " = 'x'");
      } catch (const Exception& Error) {
        Message = WideToUtf8(Error.Message());
      }
      return Message + "\n" + tmtest::DataSetRows(Db, AboutItems ? "SELECT COUNT(*) FROM PRODUCTS" : "SELECT COUNT(*) FROM ITEMS");
    });
    const size_t End = Answer.find('\n');
    ASSERT_NE(End, std::string::npos) << Answer;
    EXPECT_EQ(Answer.substr(0, End).rfind("The table '" + std::string(Table) + "' cannot be read: " +
                                              (Folder / Case.Entry).string() + " " + Case.Reason,
                                          0),
              0u)
        << Answer;
    EXPECT_EQ(Answer.substr(End + 1), AboutItems ? "5\n" : "3\n") << "the other table reads as before";
    for (const char* Name : Files) {
      if (std::string(Name) != Case.Entry) {
        EXPECT_EQ(dbtest::FileBytes(Folder / Name), dbtest::FileBytes(dbtest::DBaseFixtures() / Name)) << Name;
      }
    }
  }
}

// A table file its user may not write is not replaced behind its back (the folder's write right
// would let the rename through): the write is refused and the file stays.
TEST_F(LocalTablesTest, ReadOnlyTableFileIsNotReplaced) {
  const fs::path File = Folder / "PRODUCTS.DB";
  Peer({dbtest::PxTableTool(), "create", File.string(), "-"});
  ASSERT_EQ(chmod(File.c_str(), 0444), 0);
  ASSERT_EQ(chmod(Folder.c_str(), 0777), 0);
  const std::string Before = FileBytes(File);
  const std::string Answer = InChild([&] {
    // Root may write any file: the write is made as a user who may not.
    if (geteuid() == 0 && setuid(65534) != 0) return std::string("cannot become another user");
    TQlDatabase Db;
    Db.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
    Db.Connect();
    tmtest::ExecSql(Db, "UPDATE PRODUCTS SET NOTE = 'x' WHERE ID = 1");
    return std::string("written");
  });
  EXPECT_EQ(Answer, "Cannot write " + File.string() + ": the file is read-only");
  EXPECT_EQ(FileBytes(File), Before);
  EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{});
}

// Entries a folder of tables may hold besides tables: whatever stands at a table's or a side
// file's name, that table is refused with a message naming the entry; anything else is passed
// over. Nothing aborts, nothing waits for a FIFO or reads a device, nothing outside is written.
TEST_F(LocalTablesTest, HostileFolderEntriesRefuseTheirTableOnly) {
  struct TCase {
    const char* Name;
    const char* Entry;  // the entry planted, in the folder
    std::function<void(const fs::path&)> Plant;
    std::function<void(TQlDatabase&)> Action;
    const char* Reason;  // empty: the action succeeds
  };
  const fs::path Outside = Folder / "outside";
  auto Folder_ = [](const fs::path& At) { fs::create_directory(At); };
  auto Fifo = [](const fs::path& At) { ASSERT_EQ(mkfifo(At.c_str(), 0644), 0); };
  auto Zero = [](const fs::path& At) { fs::create_symlink("/dev/zero", At); };
  auto Dangling = [](const fs::path& At) { fs::create_symlink("nowhere", At); };
  auto ToFolder = [&](const fs::path& At) { fs::create_directory_symlink(Outside, At); };
  auto Query = [](const char* Sql) {
    return [Sql](TQlDatabase& Db) { tmtest::DataSetRows(Db, Sql); };
  };
  auto Statement = [](const char* Sql) { return [Sql](TQlDatabase& Db) { Db.ExecSQL(Sql); }; };
  auto FromDefinitions = [](TQlDatabase& Db) {
    Db.BeginCreateTable("NEWT", nullptr);
    Db.AddField("ID", ftInteger, true);
    Db.EndFieldList();
    Db.ExecuteCreateTable();
  };
  const char* Folder_Reason = "is a folder, not a file";
  const char* Special = "is no file but a FIFO, a device or a socket";
  const TCase Cases[] = {
      {"folder at the blob file", "NOTES.mb", Folder_, Query("SELECT COUNT(*) FROM NOTES"), Folder_Reason},
      {"FIFO at the blob file", "NOTES.mb", Fifo, Query("SELECT COUNT(*) FROM NOTES"), Special},
      {"link to a device at the blob file", "NOTES.mb", Zero, Query("SELECT COUNT(*) FROM NOTES"), Special},
      {"dangling link at the blob file", "NOTES.mb", Dangling, Query("SELECT COUNT(*) FROM NOTES"),
       "is a link that leads nowhere"},
      {"link to a device at the index file", "PRODUCTS.qlx", Zero, Query("SELECT COUNT(*) FROM PRODUCTS"), Special},
      {"FIFO at the index file", "PRODUCTS.qlx", Fifo, Query("SELECT COUNT(*) FROM PRODUCTS"), Special},
      {"folder at a table's name", "OTHER.db", Folder_, Query("SELECT * FROM OTHER"), Folder_Reason},
      {"FIFO at a table's name", "OTHER.db", Fifo, Query("SELECT * FROM OTHER"), Special},
      {"dangling link at a table's name", "OTHER.db", Dangling, Query("SELECT * FROM OTHER"),
       "is a link that leads nowhere"},
      {"new table over a link to a folder", "NEWT.db", ToFolder, Statement("CREATE TABLE NEWT (ID INTEGER)"),
       Folder_Reason},
      {"new table over a FIFO", "NEWT.db", Fifo, Statement("CREATE TABLE NEWT (ID INTEGER)"), Special},
      {"table from definitions over a link to a folder", "NEWT.db", ToFolder, FromDefinitions, Folder_Reason},
      {"dangling link of another name", "a.txt", Dangling, Query("SELECT COUNT(*) FROM NOTES"), ""},
      {"folder of another name", "sub.DBX", Folder_, Query("SELECT COUNT(*) FROM PRODUCTS"), ""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::error_code E;
    fs::remove_all(Folder, E);
    fs::create_directories(Outside);
    Peer({dbtest::PxTableTool(), "create", (Folder / "PRODUCTS.DB").string(), "-"});
    Peer({dbtest::PxTableTool(), "memo", (Folder / "NOTES.db").string(), (Folder / "NOTES.mb").string()});
    const fs::path Entry = Folder / Case.Entry;
    fs::remove(Entry, E);
    Case.Plant(Entry);
    // The table the entry is not about reads all the same.
    const bool AboutProducts = std::string(Case.Entry).rfind("PRODUCTS", 0) == 0;
    const char* Other = AboutProducts ? "SELECT COUNT(*) FROM NOTES" : "SELECT COUNT(*) FROM PRODUCTS";
    const std::string OtherRows = AboutProducts ? "2\n" : "3\n";
    const std::string Answer = InChild([&] {
      TQlDatabase Db;
      Db.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
      Db.Connect();
      std::string Message = "no failure";
      try {
        Case.Action(Db);
      } catch (const Exception& Error) {
        Message = WideToUtf8(Error.Message());
      }
      Message += "\n" + tmtest::DataSetRows(Db, Other);
      Db.Disconnect();
      return Message;
    });
    const size_t End = Answer.find('\n');
    ASSERT_NE(End, std::string::npos) << Answer;
    if (*Case.Reason) EXPECT_NE(Answer.substr(0, End).find(Entry.string() + " " + Case.Reason), std::string::npos) << Answer;
    else EXPECT_EQ(Answer.substr(0, End), "no failure");
    EXPECT_EQ(Answer.substr(End + 1), OtherRows) << Answer;
    EXPECT_TRUE(fs::is_empty(Outside)) << "nothing written outside";
    EXPECT_EQ(Peer({dbtest::PxTableTool(), "dump", (Folder / "PRODUCTS.DB").string()}),
              "keys=1 codepage=1252 protected=0\n1|Apple|-|fruit\n2|P\u00e9ar|-|-\n3|Plum|Pflaume|-\n");
  }
}

// A write-back killed at any moment: the next connection opens the folder with each table as it
// was before or after that write, never a half of one, never a temporary file as a table; and
// the files the killed writer left are gone after it.
TEST_F(LocalTablesTest, WriteBackKilledAnywhereLeavesTablesBeforeOrAfter) {
  const fs::path Table = Folder / "NOTES.db", Blobs = Folder / "NOTES.mb";
  const std::string Original = "1|6|k\n2|600|m\n";
  // The writer's own files, renamed into place; and files of another owner that a writer who may
  // not give its new files away writes into (a kill may leave one cut until the next connection).
  for (const bool OtherOwner : {false, true}) {
    SCOPED_TRACE(OtherOwner ? "another owner's files" : "the writer's own files");
    if (OtherOwner && geteuid() != 0) GTEST_SKIP() << "another user is needed to write";
    std::error_code E;
    fs::remove_all(Folder, E);
    fs::create_directories(Folder);
    Peer({dbtest::PxTableTool(), "memo", Table.string(), Blobs.string()});
    Peer({dbtest::PxTableTool(), "create", (Folder / "PRODUCTS.DB").string(), "-"});
    std::map<fs::path, ino_t> Inodes;
    if (OtherOwner) {
      ASSERT_EQ(chmod(Folder.c_str(), 0777), 0);
      for (const fs::path& File : {Table, Blobs}) {
        ASSERT_EQ(chown(File.c_str(), 1234, 2345), 0);
        ASSERT_EQ(chmod(File.c_str(), 0666), 0);
        struct stat St {};
        ASSERT_EQ(stat(File.c_str(), &St), 0);
        Inodes[File] = St.st_ino;
      }
    }
    for (int Round = 0; Round < 10; ++Round) {
      SCOPED_TRACE("round " + std::to_string(Round));
      const pid_t Child = fork();
      if (Child == 0) {
        // Writes both tables' files again and again, each whole value telling the write it was.
        try {
          if (OtherOwner && setuid(65534) != 0) _exit(2);
          TQlDatabase Writer;
          Writer.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
          Writer.Connect();
          for (int N = 0;; ++N)
            tmtest::ExecSql(Writer, "UPDATE NOTES SET BODY = :a",
                            {TQlVariant(std::string(1000 + N % 7 * 500, static_cast<char>('a' + N % 7)))});
        } catch (...) {
        }
        _exit(1);
      }
      ASSERT_TRUE(test::WaitUntil([&] { return !HiddenFiles(Folder).empty(); }, "a write-back's file"));
      kill(Child, SIGKILL);
      int Status = 0;
      waitpid(Child, &Status, 0);
      ASSERT_TRUE(WIFSIGNALED(Status)) << "the writer ran until it was killed";
      Connect(dtParadox);
      std::vector<AnsiString> Names;
      Db.GetTableNames(Names);
      EXPECT_EQ(Names, (std::vector<AnsiString>{"NOTES", "PRODUCTS"}));
      const std::string Now = Rows("SELECT ID, length(BODY), substr(BODY, 1, 1) FROM NOTES ORDER BY ID");
      bool Whole = Now == Original;
      for (int N = 0; N < 7 && !Whole; ++N) {
        const std::string Size = std::to_string(1000 + N * 500), Letter(1, static_cast<char>('a' + N));
        Whole = Now == "1|" + Size + "|" + Letter + "\n2|" + Size + "|" + Letter + "\n";
      }
      EXPECT_TRUE(Whole) << Now;
      EXPECT_EQ(Rows("SELECT COUNT(*) FROM PRODUCTS"), "3\n");
      EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{}) << "left by the killed writer";
      for (const fs::path& File : {Table, Blobs}) {
        struct stat St {};
        ASSERT_EQ(stat(File.c_str(), &St), 0);
        EXPECT_EQ(St.st_uid, OtherOwner ? 1234u : geteuid()) << File;
        if (OtherOwner) {
          EXPECT_EQ(St.st_ino, Inodes[File]) << File << " was written in place";
        }
      }
      Db.Disconnect();
    }
  }
}

// The same for a dBase table whose write also makes its .NDX files anew: after a writer killed at
// any moment, the next connection finds the table and each index as one write left them (Perl's
// XBase reads every key as the table holds it), and no file of the killed writer.
TEST_F(DBaseTablesTest, WriteBackKilledAnywhereLeavesTableAndIndexesTogether) {
  if (dbtest::XBasePerl().empty()) GTEST_SKIP() << "Perl's XBase module (package libdbd-xbase-perl) is not installed";
  CopyFixtures({"ITEMS.DBF", "ITEMS.NDX", "ITEMS_TITLE.NDX"});
  // Titles of plain letters from here on, each after "Gone" (the deleted record's key).
  Connect(dtDbase);
  Exec("UPDATE ITEMS SET TITLE = 'T'");
  Db.Disconnect();
  for (int Round = 0; Round < 10; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    const pid_t Child = fork();
    if (Child == 0) {
      // Every write gives all titles one new value: the key of ITEMS_TITLE.NDX.
      try {
        TQlDatabase Writer;
        Writer.CreateConnection(dtDbase, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
        Writer.Connect();
        for (int N = 0;; ++N) tmtest::ExecSql(Writer, "UPDATE ITEMS SET TITLE = :a", {TQlVariant("T" + std::to_string(N))});
      } catch (...) {
      }
      _exit(1);
    }
    ASSERT_TRUE(test::WaitUntil([&] { return !HiddenFiles(Folder).empty(); }, "a write-back's file"));
    kill(Child, SIGKILL);
    int Status = 0;
    waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFSIGNALED(Status)) << "the writer ran until it was killed";
    Connect(dtDbase);
    const std::string Titles = Rows("SELECT DISTINCT TITLE FROM ITEMS");
    Db.Disconnect();
    EXPECT_EQ(HiddenFiles(Folder), std::vector<std::string>{}) << "left by the killed writer";
    ASSERT_EQ(std::count(Titles.begin(), Titles.end(), '\n'), 1) << Titles;
    const std::string Title = Titles.substr(0, Titles.size() - 1);
    // The deleted record keeps its key; every other entry has the title the table holds.
    std::string Expected = "Gone|3|*3\n";
    for (const char* Entry : {"|1|9876543210\n", "|2|2\n", "|4|4\n"}) Expected += Title + Entry;
    EXPECT_EQ(dbtest::XBaseIndex(Folder / "ITEMS.DBF", Folder / "ITEMS_TITLE.NDX", "", Status), Expected);
    EXPECT_EQ(Status, 0);
  }
}

}  // namespace
}  // namespace ql
