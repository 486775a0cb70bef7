// The database memory on real back-ends: the embedded SQLite file (checked with the sqlite3
// tool) and the private MariaDB server. One lifecycle table runs on both: create, log in,
// insert, find, enumerate, delete with the document and language cascades, reopen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/file_utils.h"
#include "core/tests/test_temp_folder.h"
#include "core/xml_tag.h"
#include "tm/database/password_cipher.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/remote_memory_module.h"
#include "tm/database/sql_engine.h"
#include "tm/database/tests/db_test_servers.h"
#include "tm/tm_backend_memories.h"
#include "tm/tm_common.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_locks.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using dbtest::TMariaDbTestServer;

const char* const Sqlite3Tool = "/usr/bin/sqlite3";

// Binary mode keeps the bytes as they are on disk, which the comparisons before and after a
// refused operation need. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// What a shell command writes.
std::string CommandOutput(const std::string& Command) {
  // Stays empty when the command cannot be started. The exit status is not passed on, so callers
  // judge a command by its text alone.
  std::string Output;
  if (FILE* P = popen(Command.c_str(), "r")) {
    char Buffer[4096];
    size_t N;
    while ((N = fread(Buffer, 1, sizeof Buffer, P)) > 0) Output.append(Buffer, N);
    pclose(P);
  }
  return Output;
}

// The sqlite3 tool's output of one statement (or dot command) on File.
std::string Sqlite3(const fs::path& File, const std::string& Sql) {
  // The statement reaches the tool through a script file on its standard input, so quotes, dollar
  // signs and backslashes in the SQL are not touched by the shell.
  const fs::path Script = File.string() + ".cmd";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // script before the tool reads it.
  std::ofstream(Script) << Sql << "\n";
  // Standard error is merged into the output: a failing statement returns its error text, so a
  // comparison with "" or "ok" fails and shows the reason.
  std::string Output =
      CommandOutput(std::string(Sqlite3Tool) + " -batch '" + File.string() + "' < '" + Script.string() + "' 2>&1");
  fs::remove(Script);
  while (!Output.empty() && (Output.back() == '\n' || Output.back() == '\r')) Output.pop_back();
  return Output;
}

enum TBackend { bSqlite, bMariaDb };
struct TBackendRow {
  const char* Name;
  TBackend Backend;
};

// Gives a test a folder of its own, with the lock files inside it, and connections to empty places
// on the back-end named by the parameter. When SetUp() skips or fails fatally, googletest leaves
// out the test body but still calls TearDown(), which therefore has to work with no memory and no
// database made.
class TmMemory : public ::testing::TestWithParam<TBackendRow> {
 protected:
  void SetUp() override {
    char Pattern[] = "/tmp/qpr2q7p-tm-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    SetTmLockFolder((Folder / "locks").string());
    if (GetParam().Backend == bMariaDb) {
      TMariaDbTestServer& Server = TMariaDbTestServer::Instance();
      if (!Server.Available()) {
        // A server that reports an error fails the test; one that is unavailable without an error
        // skips it.
        ASSERT_TRUE(Server.Error().empty()) << Server.Error();
        GTEST_SKIP() << Server.SkipReason();
      }
    }
  }
  void TearDown() override {
    // The memory goes first, then the connections, then the folder, so that the embedded file is
    // no longer in use when its folder is deleted.
    Memory.reset();
    Databases.clear();
    SetTmLockFolder({});
    std::error_code E;
    fs::remove_all(Folder, E);
  }

  // A connection to a new, empty place for a memory; the fixture keeps it until after the memory
  // made on it, which uses it while it goes.
  TQlDatabase* NewDatabase() {
    TQlDatabase* Db = Databases.emplace_back(std::make_unique<TQlDatabase>()).get();
    if (GetParam().Backend == bSqlite) {
      // Counting up gives tm1, tm2 and so on, so a test that calls this several times gets a
      // separate file for each memory.
      MemoryFolder = Folder / ("tm" + std::to_string(++Count));
      // In these tests dtDbisam opens the embedded SQLite memory, whose file is database.sqlite
      // inside this folder.
      Db->CreateConnection(dtDbisam, {}, Utf8ToWide(MemoryFolder.string()), {}, {}, {}, {}, false);
    } else {
      TMariaDbTestServer& Server = TMariaDbTestServer::Instance();
      DatabaseName = Server.CreateDatabase();
      Db->CreateConnection(dtMySQL, {}, Utf8ToWide(DatabaseName), {}, Utf8ToWide(Server.User),
                           Utf8ToWide(Server.Password), {}, false);
      // The private server is reached through its socket, which is added as parameter text once
      // the connection data is set.
      Db->SetParamsText(Utf8ToWide("Socket=" + Server.Socket));
    }
    return Db;
  }
  // A second connection to the same memory.
  TQlDatabase* SameDatabase(const TQlDatabase& Db) {
    TQlDatabase* Copy = Databases.emplace_back(std::make_unique<TQlDatabase>()).get();
    Copy->Assign(Db);
    return Copy;
  }

  std::vector<AnsiString> MemoryTables(TQlDatabase& Db) {
    std::vector<AnsiString> Names, Result;
    Db.Connect();
    Db.GetTableNames(Names);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // QLSEGMENT is kept, a table such as sqlite_sequence is not.
    for (const AnsiString& N : Names)
      if (N.rfind("QL", 0) == 0) Result.push_back(N);
    return Result;
  }
  std::string Scalar(TQlDatabase& Db, const AnsiString& Sql) {
    Db.Connect();
    auto Query = Db.CreateQuery(Sql, false);
    Db.OpenDataSet(*Query);
    return Query->IsEmpty() ? "<none>" : Query->Field(0).Value().AsString();
  }

  // MemoryFolder and DatabaseName describe the latest NewDatabase() call and are overwritten by
  // the next one.
  fs::path Folder, MemoryFolder;
  std::string DatabaseName;
  int Count = 0;
  // Before the memory: the memory goes first.
  std::vector<std::unique_ptr<TQlDatabase>> Databases;
  IQlTranslationMemory Memory;
};

INSTANTIATE_TEST_SUITE_P(Backends, TmMemory,
                         ::testing::Values(TBackendRow{"SQLite", bSqlite}, TBackendRow{"MariaDb", bMariaDb}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_P(TmMemory, NewMemoryHoldsItsTablesVersionAndDefaultUser) {
  // The table counts add up by option: 15 for a plain memory, 6 more with fuzzy matching (21) and
  // 2 more for several users (23). A table added to the schema changes these numbers.
  struct {
    uint8_t Options;
    size_t Tables;
  } const Rows[] = {{tmoMultiUser | tmoFuzzy, 23}, {0, 15}, {tmoFuzzy, 21}};
  for (const auto& Row : Rows) {
    auto Db = NewDatabase();
    Memory = CreateTranslationMemory("en", *Db, true, Row.Options);
    ASSERT_TRUE(Memory);
    EXPECT_EQ(MemoryTables(*Db).size(), Row.Tables) << int(Row.Options);
    // 589827 is 9 * 65536 + 3, the same 9 and 3 that appear in the text "3.00.009" which the
    // lifecycle test reads from a new memory.
    EXPECT_EQ(Scalar(*Db, "SELECT DATA FROM QLINFORMATION WHERE NAME='VERSION'"), "589827");
    EXPECT_EQ(Scalar(*Db, "SELECT DATA FROM QLINFORMATION WHERE NAME='OPTIONS'"), std::to_string(Row.Options));
    // Version and options are the whole content: a new memory must not carry the UPGRADING row
    // that marks a half-done upgrade.
    EXPECT_EQ(Scalar(*Db, "SELECT COUNT(*) FROM QLINFORMATION"), "2");
    // The embedded file, which only this program reads, holds a hash; a server's memory, which
    // other clients share, the enciphered form they read.
    const std::string Pass = Scalar(*Db, "SELECT PASS2 FROM QLUSER WHERE NAME='quillory'");
    // The enciphered form follows from the password and the user name, so it can be compared
    // whole. The hash is recognised by its prefix.
    if (GetParam().Backend == bSqlite)
      EXPECT_EQ(Pass.rfind("$pbkdf2-sha256$", 0), 0u) << Pass;
    else
      EXPECT_EQ(Pass, EncipherString("parnovedik", "quillory", 48, true));
    EXPECT_EQ(Scalar(*Db, "SELECT POLICY FROM QLUSER WHERE NAME='quillory'"), "255");
    // Single-user memories log in the default user whatever the names given.
    EXPECT_TRUE(Row.Options & tmoMultiUser ? Memory->Login(u"quillory", u"parnovedik")
                                           : Memory->Login(u"anyone", u"anything"));
    EXPECT_EQ(Memory->GetUserName(), u"quillory");
    // The memory and its connection are gone before the tool opens the file, so the tool judges
    // what was really stored.
    Memory.reset();
    Db->Disconnect();
    // Options 3 is the first row, multi user and fuzzy together, to which the expected OPTIONS=3
    // below belongs. Without the tool these checks are passed over and the rest still counts.
    if (GetParam().Backend == bSqlite && access(Sqlite3Tool, X_OK) == 0 && Row.Options == 3) {
      // The independent tool reads the same file.
      const fs::path File = MemoryFolder / "database.sqlite";
      const std::string Tables = Sqlite3(File, ".tables");
      for (const char* Name : {"QLSEGMENT", "QLCONNECTEDUSER", "QLSTEMLINK", "QLDOCUMENTLANGUAGE"})
        EXPECT_NE(Tables.find(Name), std::string::npos) << Tables;
      EXPECT_EQ(Sqlite3(File, "SELECT NAME || '=' || DATA FROM QLINFORMATION ORDER BY NAME;"),
                "OPTIONS=3\nVERSION=589827");
      // The 15 characters cut out by substr are exactly the prefix "$pbkdf2-sha256$"; what follows
      // it is not compared.
      EXPECT_EQ(Sqlite3(File, "SELECT ID, NAME, FULLNAME, ACTIVESTAT, POLICY, substr(PASS2, 1, 15) FROM QLUSER;"),
                "0|quillory|Default User|1|255|$pbkdf2-sha256$");
      EXPECT_EQ(Sqlite3(File, "PRAGMA integrity_check;"), "ok");
      // The underscore is LIKE's wildcard for one character, so QLSEGMENT6Idx counts, while a
      // longer name that merely begins with QLSEGMENT, such as an index of QLSEGMENTSTEM, does
      // not.
      EXPECT_EQ(Sqlite3(File, "SELECT count(*) FROM sqlite_master WHERE type='index' AND name LIKE 'QLSEGMENT_Idx' ESCAPE '\\';"),
                "7");
    }
  }
}

// Logging in never writes the user's row; a changed password takes the form of its memory: a
// hash in the embedded file, the enciphered form other clients read on a server.
TEST_P(TmMemory, ChangedPasswordsTakeTheFormOfTheirMemory) {
  auto Db = NewDatabase();
  Memory = CreateTranslationMemory("en", *Db, true, tmoMultiUser);
  ASSERT_TRUE(Memory);
  const AnsiString Select = "SELECT PASS2 FROM QLUSER WHERE NAME='quillory'";
  const std::string Before = Scalar(*Db, Select);
  std::vector<WideString> Errors;
  Memory->SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
  // One letter short of the real password: a comparison that accepted a matching beginning would
  // let this in.
  EXPECT_FALSE(Memory->Login(u"quillory", u"parnovedi"));
  EXPECT_EQ(Scalar(*Db, Select), Before);
  ASSERT_TRUE(Memory->Login(u"QUILLORY", u"Parnovedik"));
  EXPECT_EQ(Scalar(*Db, Select), Before);
  ASSERT_TRUE(dynamic_cast<TDatabaseTranslationMemory&>(*Memory).ChangePassword(u"parnovedik", u"Neu-7"));
  // The new password is enciphered as typed, with its capital N, although logging in compares
  // without regard to case.
  const std::string After = Scalar(*Db, Select);
  if (GetParam().Backend == bSqlite)
    EXPECT_EQ(After.rfind("$pbkdf2-sha256$", 0), 0u) << After;
  else
    EXPECT_EQ(After, EncipherString("Neu-7", "quillory", 48, true));
  Memory->Disconnect(false);
  Memory.reset();
  // Opened with options 0, the memory still has to take the multi-user option from its store. As a
  // single-user memory it would log in the default user with whatever password is given, and the
  // refusal below would fail.
  Memory = CreateTranslationMemory("en", *Db, false, 0);
  // The handler belongs to the memory object, so the reopened memory needs it set again.
  Memory->SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
  EXPECT_FALSE(Memory->Login(u"quillory", u"parnovedik"));
  EXPECT_TRUE(Memory->Login(u"quillory", u"neu-7"));
  EXPECT_EQ(Scalar(*Db, Select), After);
  // One error for the refused login before the change and one for the old password after it; the
  // successful logins and the change itself report nothing.
  EXPECT_EQ(Errors.size(), 2u);
}

// Builds a small web of documents, segments and stems and then deletes it from the top, counting
// what is left after each step. CountObjects() takes a table by its number: 6 is documents, 7
// document languages, 9 languages, 15 segments, 16 segment links, 17 segment stems and 19 stems.
// The steps build on each other, so an added row changes the counts that follow it.
TEST_P(TmMemory, LifecycleWithDocumentAndLanguageCascades) {
  auto Db = NewDatabase();
  Memory = CreateTranslationMemory("en", *Db, true, tmoMultiUser | tmoFuzzy);
  ASSERT_TRUE(Memory);
  // Making a memory logs nobody in: until Login() it is not connected and has no options text to
  // give.
  EXPECT_FALSE(Memory->IsConnected());
  EXPECT_EQ(Memory->GetOptionsText(), u"N/A");
  ASSERT_TRUE(Memory->Login(u"QUILLORY", u"PARNOVEDIK"));  // name and password without regard to case
  // On a connected memory Login() answers true without looking at the name or password, and the
  // user stays the one logged in first, as the user name read below shows.
  EXPECT_TRUE(Memory->Login(u"x", u"y"));                  // already connected
  EXPECT_EQ(Memory->GetVersionText(), u"3.00.009");
  EXPECT_EQ(Memory->GetOptionsText(), u"Multi user, Fuzzy matching");
  EXPECT_EQ(Memory->GetUserName(), u"quillory");
  EXPECT_EQ(Memory->GetUserRights(), 255);

  const int En = Memory->GetLanguageId("en", false);
  EXPECT_GE(En, 0);  // made when the memory opened
  // With true a missing language is added and its new id returned; with false a missing one gives
  // -1. A regional code such as de_AT does not fall back to de.
  const int De = Memory->GetLanguageId("de", true);
  EXPECT_EQ(Memory->GetLanguageId("de_AT", false), -1);
  for (const char* Code : {"DE", "dE", "EN"})  // codes are known without regard to case
    EXPECT_EQ(Memory->GetLanguageId(Code, false), Code[0] == 'E' ? En : De) << Code;
  auto Doc1 = Memory->AddDocument(u"first.qpr", "en", u"one");
  auto Doc2 = Memory->AddDocument(u"second.qpr", "en", u"two");
  ASSERT_TRUE(Doc1 && Doc2);
  EXPECT_THROW(Memory->AddDocument(u"first.qpr", "en", u"again"), Exception);  // names are unique

  // Stems: segment stem 0 links stems 0 and 1; stem 1 is also used by segment stem 1.
  auto AddStem = [&](const TQlClass& Class, const char16_t* Text) {
    auto Stem = Memory->CreateObject(Class);
    // The cast is unchecked, so Class has to be TTmStemObject or a class derived from it.
    static_cast<TTmStemObject&>(*Stem).Data = Text;
    return Memory->InsertObject(*Stem);
  };
  const int S0 = AddStem(TTmStemObject::StaticClass(), u"open");
  const int S1 = AddStem(TTmStemObject::StaticClass(), u"file");
  const int Ss0 = AddStem(TTmSegmentStemObject::StaticClass(), u"open file");
  const int Ss1 = AddStem(TTmSegmentStemObject::StaticClass(), u"file");
  // Left is the stem or the document, right is what hangs on it: a segment stem, a segment or a
  // language. Class must derive from TTmLinkObject, because the casts are unchecked.
  auto Link = [&](const TQlClass& Class, int Left, int Right) {
    auto L = Memory->CreateObject(Class);
    static_cast<TTmLinkObject&>(*L).SetLeft(Left);
    static_cast<TTmLinkObject&>(*L).SetRight(Right);
    Memory->InsertObject(*L);
  };
  Link(TTmStemLinkObject::StaticClass(), S0, Ss0);
  Link(TTmStemLinkObject::StaticClass(), S1, Ss0);
  Link(TTmStemLinkObject::StaticClass(), S1, Ss1);
  // Returns the id of the new row. A Stem of -1 means that the segment has no segment stem.
  auto AddSegment = [&](const char16_t* Text, int Language, int Stem, bool Native) {
    auto Segment = CreateTmObject<TTmSegmentObject>();
    Segment->SetData(Text);
    Segment->Language = Language;
    Segment->Stem = Stem;
    Segment->Native = Native;
    Segment->Status = tmsQA;
    return Memory->InsertObject(*Segment);
  };
  // A uses segment stem Ss0 and will be linked to the first document alone. B uses Ss1 and is
  // linked to both documents. C has no stem and no document, so deleting documents must not touch
  // it.
  const int A = AddSegment(u"&Open file", En, Ss0, true);
  const int B = AddSegment(u"File", En, Ss1, true);
  const int C = AddSegment(u"Datei öffnen", De, -1, false);
  EXPECT_EQ(std::set<int>({A, B, C}).size(), 3u);
  Link(TTmSegmentLinkObject::StaticClass(), Doc1->GetId(), A);
  Link(TTmSegmentLinkObject::StaticClass(), Doc1->GetId(), B);
  Link(TTmSegmentLinkObject::StaticClass(), Doc2->GetId(), B);
  Link(TTmDocumentLanguageObject::StaticClass(), Doc1->GetId(), De);

  // Find, enumerate, count.
  auto Found = Memory->FindObject(TTmSegmentObject::StaticClass(), "ID", false, {A});
  ASSERT_TRUE(Found);
  auto& Segment = static_cast<TTmSegmentObject&>(*Found);
  EXPECT_EQ(Segment.GetText(), u"&Open file");
  EXPECT_EQ(Segment.Node, A);  // a new native starts its own node
  EXPECT_EQ(Segment.GetEditor(), Memory->GetUser()->GetId());
  EXPECT_EQ(Memory->CountObjects(16, "DOCUMENTID", {Doc1->GetId()}, {}), 2);
  // No key means the whole table: A, B and C, although C belongs to no document.
  EXPECT_EQ(Memory->CountObjects(15, {}, {}, {}), 3);
  std::vector<WideString> Texts;
  // The key names are separated by semicolons and paired with the values by position: LANGID = En
  // and NATIVE = 1. That selects A and B and leaves out C, which is German and not native.
  Memory->EnumObjects(TTmSegmentObject::StaticClass(), "LANGID;NATIVE", false, true,
                      [&](TTmTranslationMemory&, TTmBaseObject& R) {
                        Texts.push_back(static_cast<TTmSegmentObject&>(R).Data);
                        return true;
                      },
                      {En, 1});
  EXPECT_EQ(Texts.size(), 2u);
  // With true as the third argument the name is found although its case differs from the stored
  // "second.qpr".
  auto ByName = Memory->FindObject(TTmDocumentObject::StaticClass(), "NAME", true, {TQlVariant(u"SECOND.QPR")});
  ASSERT_TRUE(ByName);
  EXPECT_EQ(ByName->ClassType().Name, std::string("TTmDocumentObject"));
  // Update.
  Segment.Status = tmsReady;
  EXPECT_TRUE(Memory->UpdateObject(Segment));
  // Read with plain SQL, past the record objects, to show that the update reached the table:
  // tmsReady is stored as 3.
  EXPECT_EQ(Scalar(*Db, "SELECT STATUS FROM QLSEGMENT WHERE ID=" + std::to_string(A)), "3");

  // Deleting the first document keeps B (still in the second one) and removes A with its
  // segment stem and the stem only it used.
  EXPECT_TRUE(Memory->DeleteObject(*Doc1, {}));
  // Of three segments A is gone; B is held by the second document and C was never linked.
  EXPECT_EQ(Memory->CountObjects(15, {}, {}, {}), 2);
  EXPECT_FALSE(Memory->FindObject(TTmSegmentObject::StaticClass(), "ID", false, {A}));
  EXPECT_TRUE(Memory->FindObject(TTmSegmentObject::StaticClass(), "ID", false, {B}));
  // There were three segment links: first document to A, first to B and second to B. The last one
  // remains.
  EXPECT_EQ(Memory->CountObjects(16, {}, {}, {}), 1);
  EXPECT_EQ(Memory->CountObjects(17, {}, {}, {}), 1);  // Ss0 gone
  EXPECT_EQ(Memory->CountObjects(19, {}, {}, {}), 1);  // "open" gone, "file" kept
  EXPECT_EQ(Memory->CountObjects(7, {}, {}, {}), 0);   // its language link went with it
  // The last document using B takes B and the rest of the stems.
  EXPECT_TRUE(Memory->DeleteObject(*Doc2, {}));
  // C is left. Nothing links it to a document, so the cascade from documents does not reach it.
  EXPECT_EQ(Memory->CountObjects(15, {}, {}, {}), 1);
  EXPECT_EQ(Memory->CountObjects(17, {}, {}, {}), 0);
  EXPECT_EQ(Memory->CountObjects(19, {}, {}, {}), 0);
  EXPECT_EQ(Memory->CountObjects(18, {}, {}, {}), 0);

  // A language takes its documents and segments with it.
  auto Doc3 = Memory->AddDocument(u"third.qpr", "de", u"");
  ASSERT_TRUE(Doc3);
  const int D = AddSegment(u"Speichern", De, -1, true);
  Link(TTmSegmentLinkObject::StaticClass(), Doc3->GetId(), D);
  auto German = Memory->FindObject(TTmLanguageObject::StaticClass(), "ID", false, {De});
  ASSERT_TRUE(German);
  // Two segments are German at this point: D through the third document and C without a document.
  // Both have to go, which shows that the language cascade looks at the segment's own language and
  // not just at documents.
  EXPECT_TRUE(Memory->DeleteObject(*German, {}));
  EXPECT_EQ(Memory->CountObjects(15, {}, {}, {}), 0);
  EXPECT_EQ(Memory->CountObjects(6, {}, {}, {}), 0);
  EXPECT_EQ(Memory->CountObjects(9, "ID", {De}, {}), 0);

  // Reopen with a new memory object: what was stored is there.
  AddSegment(u"Keep me", En, -1, true);
  Memory->Disconnect(true);
  EXPECT_FALSE(Memory->IsConnected());
  Memory.reset();
  // A fresh connection, so what is found below comes from the store and not from state held by the
  // first one.
  auto Again = SameDatabase(*Db);
  Memory = CreateTranslationMemory("en", *Again, false, 0);
  EXPECT_EQ(Memory->GetOptions(), tmoMultiUser | tmoFuzzy);  // from the store
  ASSERT_TRUE(Memory->Login(u"quillory", u"parnovedik"));
  auto Kept = Memory->FindObject(TTmSegmentObject::StaticClass(), "DATA", false, {TQlVariant(u"Keep me")});
  ASSERT_TRUE(Kept);
  EXPECT_EQ(static_cast<TTmSegmentObject&>(*Kept).Status, tmsQA);
  int Rows = 0;
  Memory->EnumAllObjects(TTmUserObject::StaticClass(), true, [&](TTmTranslationMemory&, TTmBaseObject&) {
    ++Rows;
    return true;
  });
  EXPECT_EQ(Rows, 1);
  // Without keys the deletion covers the whole table.
  Memory->DeleteObjects(TTmSegmentObject::StaticClass(), {}, {}, {});
  EXPECT_EQ(Memory->CountObjects(15, {}, {}, {}), 0);
}

TEST_P(TmMemory, ProgressThatSaysStopEndsTheDeletionAfterTheCurrentLink) {
  auto Db = NewDatabase();
  Memory = CreateTranslationMemory("en", *Db, true, 0);
  // With options 0 this is a single-user memory, so empty names log in the default user.
  ASSERT_TRUE(Memory->Login({}, {}));
  auto Doc = Memory->AddDocument(u"d", "en", u"");
  for (int I = 0; I < 4; ++I) {
    auto Segment = CreateTmObject<TTmSegmentObject>();
    Segment->SetData(u"s" + Utf8ToWide(std::to_string(I)));
    Segment->Language = Doc->Language;
    const int Id = Memory->InsertObject(*Segment);
    auto Link = CreateTmObject<TTmSegmentLinkObject>();
    Link->SetLeft(Doc->GetId());
    Link->SetRight(Id);
    Memory->InsertObject(*Link);
  }
  int Calls = 0;
  // The callback returns true at position 1 and false at position 2. The second link is still
  // deleted, so 4 - 2 = 2 links are left, the callback is not called a third time and
  // DeleteObject() answers false.
  EXPECT_FALSE(Memory->DeleteObject(*Doc, [&](TTmTranslationMemory&, const WideString&, int Position, int Total) {
    EXPECT_EQ(Total, 4);
    EXPECT_EQ(Position, ++Calls);
    return Calls < 2;
  }));
  EXPECT_EQ(Calls, 2);
  EXPECT_EQ(Memory->CountObjects(16, {}, {}, {}), 2);  // what was deleted stays deleted
  EXPECT_EQ(Memory->CountObjects(6, {}, {}, {}), 1);   // the document stays
}

TEST_P(TmMemory, UsersRightsAndRefusedLogins) {
  auto Db = NewDatabase();
  Memory = CreateTranslationMemory("en", *Db, true, tmoMultiUser);
  std::vector<WideString> Errors;
  Memory->SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
  EXPECT_FALSE(Memory->Login(u"quillory", u"wrong"));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], u"Specified user doesn't exist on this database");
  ASSERT_TRUE(Memory->Login(u"quillory", u"parnovedik"));
  // A reader, with a password as long as the memory's stored form holds: a hash keeps any length
  // in the column, the enciphered form of a server's memory fills it at 96 bytes.
  const WideString Long(GetParam().Backend == bSqlite ? 500 : 96, u'p');
  auto Reader = CreateTmObject<TTmUserObject>();
  Reader->Name = u"reader";
  // Holds both kinds of quote, a semicolon and a statement. It has to travel as a value and come
  // back unchanged at the login below.
  Reader->FullName = u"O'Reader \"; DROP TABLE QLUSER; --";
  // Puts the password into the record in the form this memory stores, so it has to come before the
  // insert.
  dynamic_cast<TDatabaseTranslationMemory&>(*Memory).StorePassword(*Reader, Long);
  Reader->Active = true;
  Reader->Policy = tmrRead;
  ASSERT_GE(Memory->InsertObject(*Reader), 0);
  Memory->Disconnect(false);
  ASSERT_TRUE(Memory->Login(u"reader", Long));
  EXPECT_EQ(Memory->GetUser()->FullName, u"O'Reader \"; DROP TABLE QLUSER; --");
  auto Doc = CreateTmObject<TTmDocumentObject>();
  Doc->Name = u"x";
  // A user who may only read gets -1 from an insert and false from a delete. Each refusal reports
  // one error, which with the failed login at the start makes three.
  EXPECT_EQ(Memory->InsertObject(*Doc), -1);
  EXPECT_FALSE(Memory->DeleteObject(*Doc, {}));
  EXPECT_EQ(Errors.size(), 3u);
  EXPECT_EQ(Errors.back(), u"You don't have permission for this operation");
  EXPECT_TRUE(Memory->FindObject(TTmUserObject::StaticClass(), "NAME", false, {TQlVariant(u"quillory")}));
  // Reconnect finds the user again by the form stored at the log-in.
  Memory->Disconnect(false);
  EXPECT_TRUE(Memory->Reconnect());
}

TEST_P(TmMemory, BadInputIsRefusedOrKeptExactly) {
  auto Db = NewDatabase();
  Memory = CreateTranslationMemory("en", *Db, true, tmoFuzzy);
  ASSERT_TRUE(Memory->Login({}, {}));
  const int En = Memory->GetLanguageId("en", false);
  // Texts that a numeric column affinity would turn into numbers stay texts.
  const WideString Digits = u"00000000000000000000" + WideString(250, u'7');
  // A numeric column would keep 0012 as 12 and 1e5 as 100000. Each row fills either the short text
  // or the long one, and the other must come back empty.
  struct {
    const char* Name;
    WideString Data, Long;
  } const Texts[] = {{"LeadingZeros", u"0012", {}}, {"Exponent", u"1e5", {}}, {"LongDigits", {}, Digits},
                     {"LongExponent", {}, u"1" + WideString(230, u'0') + u"e5"}};
  for (const auto& Row : Texts) {
    auto Segment = CreateTmObject<TTmSegmentObject>();
    Segment->SetData(Row.Data);
    if (!Row.Long.empty()) Segment->SetLongData(Row.Long);
    Segment->Language = En;
    const int Id = Memory->InsertObject(*Segment);
    auto Read = Memory->FindObject(TTmSegmentObject::StaticClass(), "ID", false, {Id});
    ASSERT_TRUE(Read) << Row.Name;
    EXPECT_EQ(static_cast<TTmSegmentObject&>(*Read).Data, Row.Data) << Row.Name;
    EXPECT_EQ(static_cast<TTmSegmentObject&>(*Read).LongData, Row.Long) << Row.Name;
  }
  if (GetParam().Backend == bSqlite) {
    // typeof gives the storage class SQLite really used for the value. Null is allowed because a
    // segment holds one of its two texts and the other column stays NULL.
    EXPECT_EQ(Scalar(*Db, "SELECT COUNT(*) FROM QLSEGMENT WHERE typeof(DATA_L) NOT IN ('text', 'null') OR "
                          "typeof(DATA) NOT IN ('text', 'null')"),
              "0");
  }
  // -1 keys match rows that hold NULL.
  EXPECT_EQ(Memory->CountObjects(15, "STEMID", {-1}, {}), 4);
  // A NULL key and an ordinary one in the same condition: -1 has to become a test for NULL while
  // the language is compared as usual.
  EXPECT_TRUE(Memory->FindObject(TTmSegmentObject::StaticClass(), "STEMID;LANGID", false, {-1, En}));
  int Seen = 0;
  // The callback counts rows and its result is true each time, so the enumeration runs through all
  // four segments.
  Memory->EnumObjects(TTmSegmentObject::StaticClass(), "LOCKID", false, false,
                      [&](TTmTranslationMemory&, TTmBaseObject&) { return ++Seen > 0; }, {-1});
  EXPECT_EQ(Seen, 4);
  // Names are columns of the table or nothing; values never become statement text.
  struct {
    const char* Name;
    std::function<void()> Call;
  } const Refused[] = {
      {"KeyNotAColumn", [&] { Memory->FindObject(TTmSegmentObject::StaticClass(), "ID;1=1 OR ID", false, {1, 2}); }},
      {"ReadyCondition", [&] { Memory->CountObjects(15, "ID=1 OR 1=1", {}, {}); }},
      {"Conjunction", [&] { Memory->CountObjects(15, "ID;NODE", {1, 2}, "OR 1=1 OR"); }},
      {"DeleteKey", [&] { Memory->DeleteObjects(TTmSegmentObject::StaticClass(), "ID;DATA); --", {}, {1, 2}); }},
  };
  // Each call has to raise before its statement runs; the unchanged count of 4 below shows that
  // the deletion among them removed nothing.
  for (const auto& Row : Refused) EXPECT_THROW(Row.Call(), TmException) << Row.Name;
  EXPECT_EQ(Memory->CountObjects(15, {}, {}, {}), 4);
  const WideString Quote = u"x' OR '1'='1";
  EXPECT_FALSE(Memory->FindObject(TTmDocumentObject::StaticClass(), "NAME", false, {TQlVariant(Quote)}));
  // A plain "or" is accepted as the conjunction, in lower case too. It joins the two keys, so the
  // condition is ID = 1 or NODE = 1, and this must select as many rows as ID = 1 alone.
  EXPECT_EQ(Memory->CountObjects(15, "ID;NODE", {1, 1}, "or"), Memory->CountObjects(15, "ID", {1}, {}));
}


// An upgrade that fails half-way: SQLite undoes it all (the memory stays as it was and the next
// open tries again); MariaDB cannot undo its schema changes, so the memory is marked and every
// later open refuses it. A memory whose upgrade works is used at once.
TEST_P(TmMemory, UpgradesThatFailAreNeverUsedHalfDone) {
  const bool Sqlite = GetParam().Backend == bSqlite;
  auto Db = NewDatabase();
  // The memory is made for its tables alone and dropped at once; the statements below then turn it
  // into one of an older version.
  CreateTranslationMemory("en", *Db, true, tmoFuzzy);
  Db->Connect();
  // From 196611 MariaDB changes its schema before the step that fails; SQLite would make the
  // segment table again there (with every column), so it starts later.
  const std::string From = Sqlite ? "393219" : "196611";
  Db->ExecSQL("UPDATE QLINFORMATION SET DATA='" + From + "' WHERE NAME='VERSION'");
  // SQLite refuses to drop a column that an index uses, so the index has to go before STATUS does.
  // MariaDB takes the column out of its indexes by itself.
  if (Sqlite) Db->ExecSQL("DROP INDEX QLSEGMENT6Idx");
  // The missing column is what makes the upgrade fail: a later step needs STATUS and does not find
  // it.
  Db->ExecSQL("ALTER TABLE QLSEGMENT DROP COLUMN STATUS");
  Db->ExecSQL("ALTER TABLE QLSEGMENT DROP COLUMN HOTKEY");
  Db->Disconnect();
  // The second attempt meets what the first one left behind. On SQLite the upgrade runs and fails
  // again from the same state; on MariaDB the mark refuses the memory. The message must be the
  // same both times.
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    try {
      CreateTranslationMemory("en", *Db, false, 0);
      ADD_FAILURE() << "opened";
    } catch (const TmException& E) {
      const std::string Message = WideToUtf8(E.Message());
      // On SQLite only the beginning is compared, since the engine's own error text follows it.
      // The MariaDB message is compared whole.
      if (Sqlite)
        EXPECT_EQ(Message.rfind("This translation memory could not be upgraded from version " + From + "; it is left as it was.", 0), 0u)
            << Message;
      else
        EXPECT_EQ(Message, "This translation memory was only partly upgraded from version 196611 and cannot be used; "
                           "restore it from a backup");
    }
    Db->Disconnect();
  }
  // The version stays at the old number on both back-ends; the UPGRADING row is what tells a
  // half-changed MariaDB memory from an untouched one.
  EXPECT_EQ(Scalar(*Db, "SELECT DATA FROM QLINFORMATION WHERE NAME='VERSION'"), From);
  EXPECT_EQ(Scalar(*Db, "SELECT COUNT(*) FROM QLINFORMATION WHERE NAME='UPGRADING'"), Sqlite ? "0" : "1");
  Db->Disconnect();

  // The last step alone, which works.
  auto Good = NewDatabase();
  CreateTranslationMemory("en", *Good, true, tmoFuzzy);
  Good->Connect();
  Good->ExecSQL("UPDATE QLINFORMATION SET DATA='524291' WHERE NAME='VERSION'");
  // HOTKEY is taken away to give the table the shape it had before the last step, which puts the
  // column back.
  Good->ExecSQL("ALTER TABLE QLSEGMENT DROP COLUMN HOTKEY");
  Good->Disconnect();
  Memory = CreateTranslationMemory("en", *Good, false, 0);
  EXPECT_EQ(Memory->GetVersion(), TmCurrentVersion);
  ASSERT_TRUE(Memory->Login({}, {}));
  auto Segment = CreateTmObject<TTmSegmentObject>();
  Segment->SetData(u"&Save");
  Segment->Language = Memory->GetLanguageId("en", false);
  const int Id = Memory->InsertObject(*Segment);
  auto Read = Memory->FindObject(TTmSegmentObject::StaticClass(), "ID", false, {Id});
  ASSERT_TRUE(Read);
  EXPECT_EQ(static_cast<TTmSegmentObject&>(*Read).GetText(), u"&Save");
  EXPECT_EQ(Scalar(*Good, "SELECT DATA FROM QLINFORMATION WHERE NAME='VERSION'"), "589827");
}

// Tests that need the memory to be a file: they lock it from a second connection, take away its
// write permission or open it from several processes. They run on the SQLite row alone.
class TmMemoryFile : public TmMemory {
 protected:
  // A memory with one document, closed again.
  void MakeMemory() {
    Db = NewDatabase();
    Memory = CreateTranslationMemory("en", *Db, true, tmoMultiUser);
    ASSERT_TRUE(Memory->Login(u"quillory", u"parnovedik"));
    ASSERT_TRUE(Memory->AddDocument(u"doc", "en", u""));
    Memory->Disconnect(true);
    Memory.reset();
    // No connection may be open when a test forks, because an SQLite connection must not be
    // carried into a child process. Db keeps its settings, so children can copy them with
    // Assign().
    Db->Disconnect();
  }
  // Counts the inserts that gave an id; a refused one returns -1 and is not counted. An exception
  // goes through to the caller, who can examine the engine's error. The texts are Prefix0, Prefix1
  // and so on.
  int InsertSegments(TTmTranslationMemory& M, int Count, const char16_t* Prefix) {
    int Done = 0;
    for (int I = 0; I < Count; ++I) {
      auto Segment = CreateTmObject<TTmSegmentObject>();
      Segment->SetData(Prefix + Utf8ToWide(std::to_string(I)));
      Segment->Language = M.GetLanguageId("en", false);
      if (M.InsertObject(*Segment) >= 0) ++Done;
    }
    return Done;
  }
  TQlDatabase* Db = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, TmMemoryFile, ::testing::Values(TBackendRow{"SQLite", bSqlite}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_P(TmMemoryFile, ALockedFileGivesTheEnginesErrorAndNothingIsLost) {
  MakeMemory();
  Memory = CreateTranslationMemory("en", *Db, false, 0);
  ASSERT_TRUE(Memory->Login(u"quillory", u"parnovedik"));
  auto Other = OpenSqliteEngine((MemoryFolder / "database.sqlite").string(), false);
  // The login comes before this lock, so what fails below is the write and not the opening. An
  // exclusive transaction keeps other connections from writing until the rollback.
  Other->ExecDirect("BEGIN EXCLUSIVE");
  try {
    InsertSegments(*Memory, 1, u"a");
    ADD_FAILURE() << "written into a locked file";
  } catch (const Exception& E) {
    EXPECT_NE(WideToUtf8(E.Message()).find("locked"), std::string::npos) << WideToUtf8(E.Message());
  }
  Other->ExecDirect("ROLLBACK");
  Other.reset();
  // The same memory object goes on working, so the failed insert must not have left a transaction
  // or a row lock behind. The count of 2 below holds the new segments alone: nothing of the failed
  // one was stored.
  EXPECT_EQ(InsertSegments(*Memory, 2, u"b"), 2);
  EXPECT_EQ(Memory->CountObjects(15, {}, {}, {}), 2);
  EXPECT_EQ(Memory->CountObjects(6, {}, {}, {}), 1);
}

TEST_P(TmMemoryFile, AReadOnlyFileIsReadAndRefusesWrites) {
  MakeMemory();
  const fs::path File = MemoryFolder / "database.sqlite";
  // The child runs as another user and has to create lock files, so it gets a folder that everyone
  // may write to.
  const fs::path NobodyLocks = Folder / "nobody-locks";
  fs::create_directories(NobodyLocks);
  fs::permissions(NobodyLocks, fs::perms::all);
  // mkdtemp makes the folder accessible to its owner alone; the child needs read and search rights
  // on it to reach the file.
  fs::permissions(Folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  // The folder loses its write permission as well, because SQLite puts its journal beside the
  // database when it writes.
  fs::permissions(MemoryFolder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(File, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string Before = ReadFile(File);
  // Giving up root cannot be taken back, so it happens in a child. There the group is changed
  // first: after setuid the process no longer has the right to change it.
  const pid_t Child = fork();
  if (Child == 0) {
    // Root writes any file: the child reads as nobody.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    SetTmLockFolder(NobodyLocks.string());
    // The child reports through its exit code, 10 to 16 depending on the step that failed, and
    // leaves with _exit so that the fixture's clean-up and googletest's report run in the parent
    // alone.
    int Code = 0;
    try {
      TQlDatabase ReadOnly;
      ReadOnly.Assign(*Db);
      IQlTranslationMemory M = CreateTranslationMemory("en", ReadOnly, false, 0);
      if (!M->Login(u"quillory", u"parnovedik")) _exit(11);
      if (!M->FindObject(TTmDocumentObject::StaticClass(), "NAME", false, {TQlVariant(u"doc")})) _exit(12);
      try {
        InsertSegments(*M, 1, u"x");
        Code = 13;
      } catch (const Exception& E) {
        if (WideToUtf8(E.Message()).find("readonly") == std::string::npos) Code = 14;
      }
      // Reading has to go on working after the refused write.
      if (M->CountObjects(6, {}, {}, {}) != 1) Code = 15;
    } catch (...) {
      Code = 16;
    }
    _exit(Code);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  EXPECT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0);
  EXPECT_EQ(ReadFile(File), Before);
  // Deleting a file needs write permission on its folder, so this is given back before TearDown()
  // removes everything.
  fs::permissions(MemoryFolder, fs::perms::owner_all);
  fs::permissions(File, fs::perms::owner_read | fs::perms::owner_write);
}

// Processes adding to one memory: the row locks keep their new ids apart.
TEST_P(TmMemoryFile, ProcessesAddingToOneMemoryGetDistinctIds) {
  MakeMemory();
  pid_t Children[4];
  for (int P = 0; P < 4; ++P) {
    Children[P] = fork();
    if (Children[P] == 0) {
      int Code = 0;
      try {
        // Each process opens its own connection with the copied settings; the lock folder set in
        // SetUp() is inherited, so their row locks meet in the same files.
        TQlDatabase Own;
        Own.Assign(*Db);
        IQlTranslationMemory M = CreateTranslationMemory("en", Own, false, 0);
        if (!M->Login(u"quillory", u"parnovedik")) _exit(2);
        // The prefix is a temporary string that lives until the call returns, so passing its
        // c_str() is valid. It ends in a space: "process 2 " gives "process 2 0" to "process 2
        // 39".
        if (InsertSegments(*M, 40, (u"process " + Utf8ToWide(std::to_string(P)) + u" ").c_str()) != 40) Code = 3;
      } catch (const Exception& E) {
        // A failed expectation in a child would not reach the parent's report, so the text goes to
        // standard error and the exit code fails the test.
        std::fprintf(stderr, "%s\n", E.what());
        Code = 1;
      }
      _exit(Code);
    }
  }
  for (pid_t Child : Children) {
    int Status = 0;
    waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
  }
  // 4 processes with 40 segments each make 160. One id given out twice would bring the distinct
  // count down to 159.
  EXPECT_EQ(Scalar(*Db, "SELECT COUNT(DISTINCT ID) FROM QLSEGMENT"), "160");
}


TEST_P(TmMemory, StopWordsPropertiesAndClear) {
  auto Db = NewDatabase();
  Memory = CreateTranslationMemory("en", *Db, true, tmoMultiUser | tmoFuzzy);
  ASSERT_TRUE(Memory->Login(u"quillory", u"parnovedik"));
  Memory->AddStopWord("en", u"the", 5);
  Memory->AddStopWord("fr", u"le", 2);  // a language the memory did not have yet
  // Loads the stored stop words into the stemmer. It takes those of the memory's own language, so
  // "the" is known while the French "le" is in the tables but not in the stemmer.
  Memory->RefreshFuzzyData();
  auto* Stemmer = dynamic_cast<TTmStemmer*>(Memory->GetStemmer().get());
  ASSERT_NE(Stemmer, nullptr);
  EXPECT_TRUE(Stemmer->StopWords().IsStopWord(u"the"));
  EXPECT_FALSE(Stemmer->StopWords().IsStopWord(u"le"));
  EXPECT_GE(Memory->GetLanguageId("fr", false), 0);

  std::vector<int> Kinds;
  Memory->GetTableKinds(Kinds);
  // The numbers 0 to 22 except 1. The order matters for whoever copies tables one by one:
  // languages (9) come before documents (6), documents before segments (15), and segment links
  // (16), which refer to both, after them.
  EXPECT_EQ(Kinds, (std::vector<int>{8, 9, 20, 14, 13, 4, 6, 10, 17, 19, 12, 11, 2, 21, 15, 16, 22, 0, 18, 3, 5, 7}));
  // Property names are matched without regard to case. Setting a name the memory does not know is
  // ignored, and reading it gives null.
  Memory->SetProperty("threshold", 12);
  Memory->SetProperty("Unknown", 3);
  EXPECT_EQ(Memory->GetProperty("THRESHOLD").AsInteger(), 12);
  EXPECT_TRUE(Memory->GetProperty("Unknown").IsNull());
  const fs::path Map = Folder / "maps" / "tm.tmm";
  // Setting the name creates the map file at once, including its missing folder.
  Memory->SetProperty("MapName", TQlVariant(Utf8ToWide(Map.string())));
  EXPECT_TRUE(fs::exists(Map));
  // A database memory repairs its maps (and, embedded, its indexes) and keeps its content.
  EXPECT_NO_THROW(Memory->Repair({}));

  auto Doc = Memory->AddDocument(u"d", "en", u"");
  ASSERT_TRUE(Doc);
  const int Before = Memory->CountAllRecords();
  EXPECT_GT(Before, 5);
  int Calls = 0;
  // Progress is reported once per table, positions 1 to 23, whether or not the table holds rows.
  Memory->Clear([&](TTmTranslationMemory&, const WideString&, int Position, int Total) {
    EXPECT_EQ(Total, 23);
    EXPECT_EQ(Position, ++Calls);
    return true;
  });
  EXPECT_EQ(Calls, 23);
  EXPECT_EQ(Memory->CountObjects(6, {}, {}, {}), 0);
  EXPECT_EQ(Memory->CountObjects(0, {}, {}, {}), 0);
  EXPECT_EQ(Memory->CountObjects(20, {}, {}, {}), 1);  // the default user again
  EXPECT_EQ(Memory->CountObjects(8, {}, {}, {}), 2);   // version and options
  // English and French were there before; clearing leaves the language the memory was made with.
  EXPECT_EQ(Memory->CountObjects(9, {}, {}, {}), 1);   // the memory's language
  EXPECT_TRUE(Memory->AddDocument(u"d", "en", u""));
}

TEST(TmMemoryFactory, TypesWithoutAMemoryAndDefaultOptions) {
  TQlDatabase Db;
  Db.CreateConnection(dtMySql322, {}, u"x", {}, {}, {}, {}, false);
  // A database type without a memory gives a null pointer here, not an exception, so callers have
  // to check the result.
  EXPECT_EQ(CreateTranslationMemory("en", Db, true, 0), nullptr);
  EXPECT_FALSE(TranslationMemoryExists(Db));  // never raises
  // The type weighs more than the options asked for: with 0 the embedded type still gets fuzzy
  // matching and MySQL both options, Access answers 0 even when given 3, while Paradox keeps the 1
  // it is given.
  EXPECT_EQ(DefaultMemoryOptions(dtDbisam, 0), tmoFuzzy);
  EXPECT_EQ(DefaultMemoryOptions(dtMySQL, 0), tmoMultiUser | tmoFuzzy);
  EXPECT_EQ(DefaultMemoryOptions(dtAccess, 3), 0);
  EXPECT_EQ(DefaultMemoryOptions(dtParadox, 1), 1);
}

// A remote memory whose module cannot load: asking whether it exists says why, as making one
// does, instead of answering that there is no such memory.
TEST(TmMemoryFactory, RemoteModuleThatCannotLoadIsReported) {
  // With the module in place it could load, and there would be no error to look at.
  if (fs::exists(ProgramFolder() / RemoteMemoryModuleFile)) GTEST_SKIP() << "the module is beside the tests";
  RegisterRemoteMemoryModule();
  TQlDatabase Db;
  Db.SetDatabaseType(dtQlTMServer);
  std::string Said;
  try {
    TranslationMemoryExists(Db);
    ADD_FAILURE() << "answered without the module";
  } catch (const TmCreateException& E) {
    Said = WideToUtf8(E.Message());
  }
  // The registration is shared by the whole process, so it is taken back before the checks to keep
  // it from reaching later tests.
  UnregisterRemoteMemoryModule();
  EXPECT_NE(Said.find("The remote translation memory cannot be used here"), std::string::npos) << Said;
  EXPECT_NE(Said.find(RemoteMemoryModuleFile), std::string::npos) << Said;
}

// ODBC databases take the SQL Server and Access memories only: another DBMS behind the driver is
// refused before anything is written.
TEST(TmMemoryFactory, OdbcToAnotherDbmsIsRefused) {
  dbtest::TOdbcTestConfig& Odbc = dbtest::TOdbcTestConfig::Instance();
  if (Odbc.SqliteDriver().empty()) GTEST_SKIP() << "the SQLite ODBC driver (package libsqliteodbc) is not installed";
  const qltest::TTempFolder Temp("qpr2q7p-tmodbc");
  const fs::path File = Temp.Path() / "odbc.db";
  TQlDatabase Db;
  Db.CreateConnection(dtAdo, {}, Utf8ToWide("Driver=QlSQLite3;Database=" + File.string()), {}, {}, {}, {}, false);
  try {
    CreateTranslationMemory("en", Db, true, 3);
    ADD_FAILURE() << "a memory was made";
  } catch (const TmCreateException& E) {
    EXPECT_EQ(E.Message(), u"Selected database is not a SQL Server database, cannot create the translation memory");
  }
  // Closing here makes the question below open the connection anew. For the same foreign DBMS it
  // has to answer false, where making a memory raises.
  Db.Disconnect();
  EXPECT_FALSE(TranslationMemoryExists(Db));
}

// Memory files made or changed by the sqlite3 tool, in a folder of their own.
class TmMemorySqlite : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves Folder empty, which is why TearDown() looks at it before deleting.
    if (access(Sqlite3Tool, X_OK) != 0) GTEST_SKIP() << "the sqlite3 tool (package sqlite3) is not installed";
    char Pattern[] = "/tmp/qpr2q7p-tmfile-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    SetTmLockFolder((Folder / "locks").string());
  }
  void TearDown() override {
    SetTmLockFolder({});
    std::error_code E;
    if (!Folder.empty()) fs::remove_all(Folder, E);
  }
  fs::path Folder;
};

TEST_F(TmMemorySqlite, OldMemoryMadeByTheToolUpgradesOnOpen) {
  const fs::path File = Folder / "database.sqlite";
  // The tool builds the old file before any connection exists. QL_TEST_DATA is a string literal
  // that the compiler joins with its neighbours into one path.
  ASSERT_EQ(std::system(("'" + std::string(Sqlite3Tool) + "' '" + File.string() + "' < '" QL_TEST_DATA
                         "/old_memory_v3.sql'")
                            .c_str()),
            0);
  TQlDatabase Db;
  Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  {
    // Opening is what upgrades: the object returned already has the current version. Options 0 is
    // passed, and the fuzzy option comes from the file.
    IQlTranslationMemory Memory = CreateTranslationMemory("en", Db, false, 0);
    EXPECT_EQ(Memory->GetVersion(), TmCurrentVersion);
    EXPECT_EQ(Memory->GetOptions(), tmoFuzzy);
    ASSERT_TRUE(Memory->Login({}, {}));
    // The old password still works after its stored form was converted, in another case than the
    // "OldSecret" that was stored. The other user's password must not open this account.
    auto Old = Memory->FindUser(u"olduser", u"oldsecret");
    ASSERT_TRUE(Old);
    EXPECT_FALSE(Memory->FindUser(u"olduser", u"parnovedik"));
    auto Long = Memory->FindObject(TTmSegmentObject::StaticClass(), "ID", false, {2});
    ASSERT_TRUE(Long);
    // 20 zeros followed by 25 times ten digits, 270 characters in all. A step that copied the
    // column as a number would lose the zeros and change the text.
    const WideString Digits = u"00000000000000000000" + [] {
      WideString T;
      for (int I = 0; I < 25; ++I) T += u"1234567890";
      return T;
    }();
    EXPECT_EQ(static_cast<TTmSegmentObject&>(*Long).LongData, Digits);
    // The hash has to be that of the long text with its zeros, or a search by hash would miss the
    // segment.
    EXPECT_EQ(static_cast<TTmSegmentObject&>(*Long).HashValue, SegmentHash(Digits));
    EXPECT_EQ(static_cast<TTmSegmentObject&>(*Long).GetText(), Digits);
    Memory->Disconnect(false);
  }
  Db.Disconnect();
  EXPECT_EQ(Sqlite3(File, "SELECT NAME || '=' || DATA FROM QLINFORMATION ORDER BY NAME;"), "OPTIONS=2\nVERSION=589827");
  // The exact list in its order, so a password column of the old layout left behind would show up
  // here.
  EXPECT_EQ(Sqlite3(File, "SELECT group_concat(name) FROM pragma_table_info('QLUSER');"),
            "ID,NAME,FULLNAME,ACTIVESTAT,POLICY,PASS2");
  // The scrambled passwords took the enciphered form every client reads, keyed with each name.
  EXPECT_EQ(Sqlite3(File, "SELECT NAME || ':' || POLICY || ':' || PASS2 FROM QLUSER ORDER BY ID;"),
            "quillory:255:" + EncipherString("parnovedik", "quillory", 48, true) + "\nolduser:3:" +
                EncipherString("OldSecret", "olduser", 48, true));
  // Segment 2 keeps its text in the long column: DATA is null and DATA_L is text, not a number.
  // The other two are the other way round.
  EXPECT_EQ(Sqlite3(File, "SELECT ID || ':' || STATUS || ':' || typeof(DATA) || ':' || typeof(DATA_L) FROM QLSEGMENT "
                          "ORDER BY ID;"),
            "0:0:text:null\n1:1:text:null\n2:2:null:text");
  EXPECT_EQ(Sqlite3(File, "SELECT count(*) FROM pragma_table_info('QLDOCUMENT') WHERE name IN ('DESCR', 'RULELISTID');"),
            "2");
  EXPECT_EQ(Sqlite3(File, "SELECT DESCR FROM QLDOCUMENT;"), "An old import");
  EXPECT_EQ(Sqlite3(File, "SELECT count(*) FROM pragma_table_info('QLSEGMENT') WHERE name = 'HOTKEY';"), "1");
  EXPECT_EQ(Sqlite3(File, "SELECT count(*) FROM sqlite_master WHERE name IN ('QLBLOCKLIST', 'QLSEGMENT_OLD');"), "0");
  EXPECT_EQ(Sqlite3(File, "SELECT count(*) FROM QLSEGMENTLINK;"), "3");
  EXPECT_EQ(Sqlite3(File, "PRAGMA integrity_check;"), "ok");
}

// A memory whose user rows the sqlite3 tool wrote as other clients store them (the enciphered
// form; openssl made the bytes, make_parts_form_users.sh): logging in, checking a session and a
// wrong password leave the stored bytes as they are, and the form's own reading, by openssl
// as well, gives each password back. A password changed here is a new one: this file, which
// only this program reads, stores it as a hash, and the other rows keep theirs.
TEST_F(TmMemorySqlite, PasswordsOtherClientsStoredAreReadAndNeverRewritten) {
  const fs::path File = Folder / "database.sqlite";
  TQlDatabase Db;
  Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
  CreateTranslationMemory("en", Db, true, tmoMultiUser | tmoFuzzy);
  Db.Disconnect();
  ASSERT_EQ(std::system(("'" + std::string(Sqlite3Tool) + "' '" + File.string() + "' < '" QL_TEST_DATA
                         "/parts_form_users.sql'")
                            .c_str()),
            0);
  const std::string Rows = "SELECT ID || '|' || NAME || '|' || PASS2 FROM QLUSER ORDER BY ID;";
  // Taken before any login; the comparison below covers the id, name and stored password of each
  // user.
  const std::string Before = Sqlite3(File, Rows);
  {
    IQlTranslationMemory Memory = CreateTranslationMemory("en", Db, false, 0);
    std::vector<WideString> Errors;
    Memory->SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
    EXPECT_FALSE(Memory->Login(u"anna", u"geheim-4"));
    EXPECT_EQ(Errors.size(), 1u);
    ASSERT_TRUE(Memory->Login(u"anna", u"GEHEIM-42")) << "passwords match without regard to case";
    EXPECT_EQ(Memory->GetUserName(), u"anna");
    auto* Database = dynamic_cast<TDatabaseTranslationMemory*>(Memory.get());
    ASSERT_NE(Database, nullptr);
    // A session written here carries the password as every client writes it (for this form the
    // stored text itself), and restores the user from the same row.
    TQlXmlTag Session(xkElement, u"session", {});
    Database->SaveSessionToXml(Session, true);
    Memory->Disconnect(false);
    // "1|anna|" has 7 characters, so the 96 characters cut out after it are the stored password of
    // that row.
    EXPECT_EQ(WideToUtf8(Session.Attributes().ReadString(u"password")),
              Before.substr(Before.find("1|anna|") + 7, 96));
    // Starts without a language and with a connection that has no settings, so what Reconnect()
    // needs has to come from the session alone.
    auto Restored = std::make_shared<TDBISAMTranslationMemory>("", false, tmoFuzzy | tmoMultiUser,
                                                               std::make_unique<TQlDatabase>());
    Restored->LoadSessionFromXml(Session);
    EXPECT_EQ(Restored->GetUserName(), u"anna");
    EXPECT_TRUE(Restored->Reconnect());
    Restored->Disconnect(false);
  }
  Db.Disconnect();
  EXPECT_EQ(Sqlite3(File, Rows), Before) << "the stored form stays as other clients wrote it";
  // The form's own reading gives the password: here, and by openssl.
  const std::string Anna = Sqlite3(File, "SELECT PASS2 FROM QLUSER WHERE NAME='anna';");
  EXPECT_EQ(DecipherString(Anna, "anna", true), "Geheim-42");
  if (std::system("openssl version > /dev/null 2>&1") == 0) {
    // Repeats the deciphering with other tools. xxd turns the hex digits into bytes, and the key
    // is the MD5 digest of the user name. OpenSSL 3 offers Blowfish through its legacy provider
    // only. With -nopad the zero bytes that fill up the last block stay in the output, and tr
    // removes them.
    const std::string Command = "printf '%s' '" + Anna + "' | xxd -r -p | openssl enc -d -bf-cbc -provider legacy "
                                "-provider default -K $(printf anna | openssl dgst -md5 -r | cut -d' ' -f1) "
                                "-iv 0000000000000000 -nopad | tr -d '\\000'";
    EXPECT_EQ(CommandOutput(Command), "Geheim-42");
  }

  IQlTranslationMemory Memory = CreateTranslationMemory("en", Db, false, 0);
  ASSERT_TRUE(Memory->Login(u"anna", u"Geheim-42"));
  ASSERT_TRUE(dynamic_cast<TDatabaseTranslationMemory&>(*Memory).ChangePassword(u"Geheim-42", u"Neu-7"));
  Memory->Disconnect(false);
  Db.Disconnect();
  EXPECT_EQ(Sqlite3(File, "SELECT substr(PASS2, 1, 15) FROM QLUSER WHERE NAME='anna';"), "$pbkdf2-sha256$");
  // "0|quillory|" has 11 characters. Changing one user's password must leave the other row exactly
  // as it was read at the start.
  EXPECT_EQ(Sqlite3(File, "SELECT PASS2 FROM QLUSER WHERE NAME='quillory';"),
            Before.substr(Before.find("0|quillory|") + 11, 96));
  Memory = CreateTranslationMemory("en", Db, false, 0);
  EXPECT_TRUE(Memory->Login(u"anna", u"neu-7"));
  Memory->Disconnect(false);
  Db.Disconnect();
}

// Memories that must not be used: each is refused with its message and left as it was.
TEST_F(TmMemorySqlite, NewerDamagedAndHalfUpgradedMemoriesAreRefused) {
  const fs::path& Root = Folder;
  const WideString Invalid =
      u"This translation memory appears to be invalid, its version is not supported or it doesn't exist";
  // The versions surround the current 589827: 655363 is 10 * 65536 + 3 and 589828 is one more than
  // the current number. "5e5" must not be read as 500000, which would look like an older version
  // to upgrade.
  struct {
    const char* Name;
    std::string Change;  // run by the sqlite3 tool on a new memory ("" for a file of garbage)
    WideString Message;
  } const Rows[] = {
      {"Newer", "UPDATE QLINFORMATION SET DATA='655363' WHERE NAME='VERSION';", Invalid},
      {"UnknownVersion", "UPDATE QLINFORMATION SET DATA='589828' WHERE NAME='VERSION';", Invalid},
      {"VersionNotANumber", "UPDATE QLINFORMATION SET DATA='5e5' WHERE NAME='VERSION';", Invalid},
      {"NoOptions", "DELETE FROM QLINFORMATION WHERE NAME='OPTIONS';", Invalid},
      {"NotAnSqliteFile", "", Invalid},
      {"MissingTable", "DROP TABLE QLSEGMENTLINK;",
       u"This translation memory appears to be invalid: its table QLSEGMENTLINK is missing"},
      {"HalfUpgraded", "INSERT INTO QLINFORMATION VALUES ('UPGRADING', '131075');",
       u"This translation memory was only partly upgraded from version 131075 and cannot be used; restore it from a "
       u"backup"},
      {"Version51",
       "CREATE TABLE QLTRANSLATION (ID INTEGER); CREATE TABLE QLIMPORT (ID INTEGER); CREATE TABLE QLNATIVE (ID "
       "INTEGER); CREATE TABLE QLTRANSLATIONIMPORT (ID INTEGER);",
       u"This is a 5.1 translation memory, its version is not directly supported.\rIf you want to import it into a "
       u"new version please create a new translation \rmemory and use the import option from the Maintenance page"},
      {"FailingUpgradeIsUndone",
       "UPDATE QLINFORMATION SET DATA='393219' WHERE NAME='VERSION'; DROP INDEX QLSEGMENT6Idx; ALTER TABLE QLSEGMENT "
       "DROP COLUMN STATUS;",
       u"This translation memory could not be upgraded from version 393219; it is left as it was. The server "
       u"reported: 'no such column: STATUS'"},
  };
  int N = 0;
  for (const auto& Row : Rows) {
    // A folder for each row, so one damaged memory cannot influence the next.
    const fs::path Place = Root / std::to_string(++N);
    const fs::path File = Place / "database.sqlite";
    TQlDatabase Db;
    Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Place.string()), {}, {}, {}, {}, false);
    CreateTranslationMemory("en", Db, true, tmoFuzzy);
    Db.Disconnect();
    // Replaces the whole file with bytes that carry no SQLite header. The other rows change a
    // working memory, and an empty output from the tool shows that the change went through.
    if (Row.Change.empty()) std::ofstream(File, std::ios::binary | std::ios::trunc) << std::string(4096, '\x5A');
    else ASSERT_EQ(Sqlite3(File, Row.Change), "") << Row.Name;
    const std::string Before = ReadFile(File);
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
      try {
        // The create flag is true here: a memory that cannot be used must not be replaced by a new
        // one. The byte comparison after both attempts shows that nothing was written, also where
        // an upgrade was begun and undone.
        CreateTranslationMemory("en", Db, true, tmoFuzzy);
        ADD_FAILURE() << Row.Name << " was opened";
      } catch (const TmException& E) {
        EXPECT_EQ(WideToUtf8(E.Message()), WideToUtf8(Row.Message)) << Row.Name;
      }
      Db.Disconnect();
      EXPECT_EQ(ReadFile(File), Before) << Row.Name << ": the file was changed";
    }
  }
}

}  // namespace
}  // namespace ql
