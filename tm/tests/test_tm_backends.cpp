// The memory classes of the back-ends: one store-and-find scenario on every engine that runs
// here, with results that agree with the embedded memory's; the back-ends without a client here;
// the TRADOS memory; new ids under two writers; texts that look like SQL or escapes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/tests/mdb_export_peer.h"
#include "core/tests/test_file_bytes.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/table_commit.h"
#include "tm/tests/tm_engine_memories.h"
#include "tm/tm_backend_memories.h"
#include "tm/tm_locks.h"
#include "tm/tm_stemmers.h"
#include "tm/tm_strings.h"
#include "tm/tm_trados_memory.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using tmtest::TTmEngine;
using tmtest::TTmEngineRow;

// Texts that are data on every engine: quotes, MySQL backslash escapes, LIKE wildcards, SQL.
const WideString TrickyTexts[] = {u"It's \"quoted\"", u"C:\\new\\table", u"back\\'slash\\' quote", u"\\0 and \\Z",
                                  u"100% of _all_", u"x'); DROP TABLE QLSEGMENT; --", u"tab\\tnot a tab"};

// The scenario: pairs stored, then exact, reverse, status, regional and fuzzy look-ups, each
// result written as one line.
std::string RunScenario(TTmTranslationMemory& M, std::vector<WideString>& Errors) {
  auto& D = dynamic_cast<TDatabaseTranslationMemory&>(M);
  auto Doc = D.AddDocument(u"scenario.qpr", "en", u"");
  struct TPair {
    const char16_t* Native;
    const char16_t* Translation;
    uint8_t Status;
    const char* Language;
  };
  const TPair Pairs[] = {{u"The file was saved", u"Die Datei wurde gespeichert", tmsReady, "de"},
                         {u"The files were saved", u"Die Dateien wurden gespeichert", tmsReady, "de"},
                         {u"Print the page", u"Seite drucken", tmsTranslated, "de"},
                         {u"&Open", u"Ö&ffnen", tmsReady, "de"},
                         {u"Close", u"Schließen", tmsTranslated, "de"},
                         {u"Close", u"Fermer", tmsReady, "fr"},
                         {u"Save the file", u"Enregistrer le fichier", tmsQA, "fr"}};
  for (const TPair& P : Pairs) D.AddTranslation(P.Native, P.Translation, -1, P.Status, P.Language, Doc.get());
  for (const WideString& T : TrickyTexts) D.AddTranslation(T, T + u" (de)", -1, tmsReady, "de", Doc.get());
  std::ostringstream Out;
  auto Find = [&](const WideString& Text, const AnsiString& Target, double Min, uint8_t MinStatus, bool Bidi,
                  TTmFuzzyType Type) {
    Out << WideToUtf8(Text) << " -> " << Target << " " << Min << ":";
    std::vector<std::string> Lines;
    D.FindTranslations(
        Text, Target, Type, Min, MinStatus,
        [&](TTmTranslationMemory&, const TTmSegmentObject& Source, const TTmSegmentObject& Translation, double Score) {
          char Buffer[32];
          std::snprintf(Buffer, sizeof Buffer, "%.4f", Score);
          Lines.push_back(" [" + WideToUtf8(Source.GetText()) + " | " + WideToUtf8(Translation.GetText()) + " | " +
                          Buffer + " | " + std::to_string(Translation.Status) + "]");
          return true;
        },
        Bidi, false);
    // Candidates of equal score may come in any order from a server.
    std::sort(Lines.begin(), Lines.end());
    for (const std::string& L : Lines) Out << L;
    Out << "\n";
  };
  Find(u"&open", "de", 1.0, 0, false, fmtPercentage);
  Find(u"Close", "de", 1.0, tmsTranslated, false, fmtPercentage);
  Find(u"Print the page", "de", 1.0, tmsQA, false, fmtPercentage);
  Find(u"Close", "fr_CA", 1.0, 0, false, fmtPercentage);
  Find(u"The file were saved", "de", 0.7, 0, false, fmtPercentage);
  Find(u"the FILES was saving", "de", 0.5, 0, false, fmtCloseToMatch);
  Find(u"Save the files", "fr", 0.5, 0, false, fmtPercentage);
  Find(u"Print the pages", "de", 0.6, 0, false, fmtPercentage);
  for (const WideString& T : TrickyTexts) Find(T, "de", 1.0, 0, false, fmtPercentage);
  for (const WideString& E : Errors) Out << "error: " << WideToUtf8(E) << "\n";
  return Out.str();
}

class TmEngines : public ::testing::TestWithParam<TTmEngineRow> {
 protected:
  void SetUp() override {
    RegisterSnowballStemmers();
    std::string Error;
    const std::string Skip = tmtest::EngineSkipReason(GetParam().Engine, Error);
    ASSERT_TRUE(Error.empty()) << Error;
    if (!Skip.empty()) GTEST_SKIP() << Skip;
  }
  void TearDown() override {
    Memory.reset();
    Db.reset();
  }
  IQlTranslationMemory NewMemory(TTmEngine Engine, uint8_t Options) {
    Db = std::make_unique<TQlDatabase>();
    tmtest::ConnectEngine(*Db, Engine, Temp.Path());
    IQlTranslationMemory M = CreateTranslationMemory("en", *Db, true, Options);
    M->SetOnError([this](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
    EXPECT_TRUE(M->Login(u"quillory", u"parnovedik"));
    return M;
  }

  tmtest::TTmTempFolder Temp{"qpr2q7p-tmbe"};
  std::unique_ptr<TQlDatabase> Db;
  IQlTranslationMemory Memory;
  std::vector<WideString> Errors;
};

INSTANTIATE_TEST_SUITE_P(Engines, TmEngines, ::testing::ValuesIn(tmtest::TmEngineRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });
INSTANTIATE_TEST_SUITE_P(LocalTables, TmEngines, ::testing::Values(tmtest::ParadoxEngineRow),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The embedded memory's answers, once per process.
const std::string& EmbeddedAnswers() {
  static const std::string Answers = [] {
    tmtest::TTmTempFolder Temp{"qpr2q7p-tmbe"};
    TQlDatabase Db;
    tmtest::ConnectEngine(Db, tmtest::teSqlite, Temp.Path());
    IQlTranslationMemory M = CreateTranslationMemory("en", Db, true, tmoFuzzy);
    M->Login(u"quillory", u"parnovedik");
    std::vector<WideString> Errors;
    std::string Result = RunScenario(*M, Errors);
    M->Disconnect(false);
    return Result;
  }();
  return Answers;
}

TEST_P(TmEngines, ScenarioAgreesWithTheEmbeddedMemory) {
  Memory = NewMemory(GetParam().Engine, tmoFuzzy);
  const std::string Answers = RunScenario(*Memory, Errors);
  EXPECT_TRUE(Errors.empty()) << WideToUtf8(Errors.front());
  EXPECT_EQ(Answers, EmbeddedAnswers());
  // Only the look-up below its status floor finds nothing: the scenario is not vacuous.
  size_t Empty = 0;
  for (size_t At = Answers.find(":\n"); At != std::string::npos; At = Answers.find(":\n", At + 1)) ++Empty;
  EXPECT_EQ(Empty, 1u) << Answers;
}

TEST_P(TmEngines, BackEndClassServesItsType) {
  Memory = NewMemory(GetParam().Engine, tmoFuzzy | tmoMultiUser);
  auto* D = dynamic_cast<TDatabaseTranslationMemory*>(Memory.get());
  ASSERT_NE(D, nullptr);
  EXPECT_TRUE(D->AcceptsDatabaseType(Db->GetDatabaseType()));
  const bool Server = GetParam().Engine != tmtest::teSqlite && GetParam().Engine != tmtest::teParadox;
  EXPECT_EQ(dynamic_cast<TRDBMSTranslationMemory*>(D) != nullptr, Server);
  // A multi-user memory with its users and locks on every engine.
  auto Doc = D->AddDocument(u"d", "en", u"");
  ASSERT_TRUE(D->AddTranslation(u"Open", u"Öffnen", -1, tmsReady, "de", Doc.get()));
  D->LockDocumentSegments(*Doc, false);
  EXPECT_EQ(D->CountLockedSegments(-1), 2);
  D->ReleaseLocks(-1);
  EXPECT_EQ(D->CountLockedSegments(-1), 0);
  // Updating a segment goes through the back-end's statements.
  auto Native = D->FindSegment(u"Open", D->GetLanguageId("en", false), 4, true, -1);
  ASSERT_TRUE(Native);
  D->UpdateSegment(Native->GetId(), u"Open it", tmsQA);
  auto Again = D->FindSegment(u"Open it", D->GetLanguageId("en", false), 7, true, -1);
  ASSERT_TRUE(Again);
  EXPECT_EQ(Again->GetId(), Native->GetId());
  EXPECT_EQ(Again->Status, tmsQA);
  EXPECT_TRUE(Errors.empty());
}

// ---- back-ends without a client here ---------------------------------------------------------------

struct TAbsentRow {
  const char* Name;
  TQlDatabaseType Type;
  const char* Connection;
  const char* Says;
};

class TmAbsentBackEnds : public ::testing::TestWithParam<TAbsentRow> {};

INSTANTIATE_TEST_SUITE_P(
    BackEnds, TmAbsentBackEnds,
    ::testing::Values(
        TAbsentRow{"Access", dtAccess, "Driver={Microsoft Access Driver (*.mdb)};DBQ=/tmp/none.mdb",
                   "The Access file '/tmp/none.mdb' does not exist"},
        TAbsentRow{"SqlServer", dtAdo, "Driver={SQL Server};Server=db.example;Database=tm",
                   "SQL Server back-end is not supported on this platform"},
        TAbsentRow{"Oracle", dtOracle, "tm", "back-end is not supported on this platform"},
        TAbsentRow{"Db2", dtDb2, "tm", "back-end is not supported on this platform"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_P(TmAbsentBackEnds, FactoryAndClassFailWithTheClearError) {
  tmtest::TTmTempFolder Temp{"qpr2q7p-tmbe"};
  dbtest::TOdbcTestConfig::Instance();
  TQlDatabase Db;
  Db.CreateConnection(GetParam().Type, {}, Utf8ToWide(GetParam().Connection), u"server", u"user", u"secret", {},
                      false);
  auto Expect = [&](const std::function<void()>& Make) {
    try {
      Make();
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      EXPECT_NE(WideToUtf8(E.Message()).find(GetParam().Says), std::string::npos) << WideToUtf8(E.Message());
    }
  };
  Expect([&] { CreateTranslationMemory("en", Db, true, tmoFuzzy); });
  // The classes themselves, made directly, fail at their connect the same way.
  switch (GetParam().Type) {
    case dtAccess: Expect([&] { StartTranslationMemory<TAccessTranslationMemory>("en", true, 0, Db); }); break;
    case dtAdo: Expect([&] { StartTranslationMemory<TMSSQLTranslationMemory>("en", true, tmoFuzzy, Db); }); break;
    default: Expect([&] { StartTranslationMemory<TDBExpressTranslationMemory>("en", true, tmoFuzzy, Db); }); break;
  }
  EXPECT_FALSE(Db.IsConnected());
}

// A real Access file is read here but never written: a memory in it is refused by the file's
// name, however the connection names the file, and the file is left as it was.
TEST(TmAccessFile, NoMemoryIsKeptInARealAccessFile) {
  tmtest::TTmTempFolder Temp{"qpr2q7p-tmaccess"};
  const fs::path File = Temp.Path() / "memory.accdb";
  fs::copy_file(testtools::AccessTestFile("ASampleDatabase.accdb"), File);
  const std::string Bytes = testfiles::ReadBytes(File);
  for (const char* Connection : {"", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source="}) {
    SCOPED_TRACE(Connection);
    TQlDatabase Db;
    Db.CreateConnection(dtAccess, {}, Utf8ToWide(Connection + File.string()), {}, {}, {}, {}, false);
    try {
      CreateTranslationMemory("en", Db, true, 0);
      ADD_FAILURE() << "no error";
    } catch (const TmCreateException& E) {
      EXPECT_EQ(WideToUtf8(E.Message()),
                "Access files are read here but not written: no translation memory can be kept in '" + File.string() +
                    "'");
    }
    EXPECT_FALSE(Db.IsConnected());
  }
  EXPECT_EQ(testfiles::ReadBytes(File), Bytes);
}

// dBase tables take field names of ten characters at most, texts of 254, no dates with times and
// (made here) no memo: the memory's tables cannot be made, and the creation says so before any
// is made, naming the limits and fields of each kind, with or without the fuzzy tables; nothing
// is left in the folder.
TEST(TmLocalTables, DBaseFolderCannotHoldAMemory) {
  tmtest::TTmTempFolder Temp{"qpr2q7p-tmbe"};
  RegisterSnowballStemmers();
  struct TRow {
    uint8_t Options;
    std::vector<std::string> Named, NotNamed;
  };
  for (const TRow& Row : {TRow{tmoFuzzy,
                               {"10 characters", "QLSEGMENTSTEM.DATA (255)", "254 characters", "QLMAPSHEADER.CHANGED",
                                "QLRULE.LEADINGCHARS", "QLMAP.DATA", "Paradox"},
                               {}},
                          TRow{0,
                               {"10 characters", "QLRULE.LEADINGCHARS", "QLSEGMENT.DATA (255)", "QLRULELIST.CREATED",
                                "QLSEGMENT.DATA_L"},
                               {"QLSEGMENTSTEM", "QLMAP"}}}) {
    SCOPED_TRACE(Row.Options);
    const fs::path Folder = Temp.Path() / ("dbase" + std::to_string(Row.Options));
    fs::create_directories(Folder);
    TQlDatabase Db;
    Db.CreateConnection(dtDbase, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
    try {
      CreateTranslationMemory("en", Db, true, Row.Options);
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      const std::string Message = WideToUtf8(E.Message());
      EXPECT_EQ(Message.rfind("Translation memory could not be created.\rThe server reported: 'A translation memory "
                              "cannot be kept in dBase tables: its tables need field names longer than",
                              0),
                0u)
          << Message;
      for (const std::string& Text : Row.Named) EXPECT_NE(Message.find(Text), std::string::npos) << Text << ": " << Message;
      for (const std::string& Text : Row.NotNamed) EXPECT_EQ(Message.find(Text), std::string::npos) << Text << ": " << Message;
    }
    std::vector<std::string> Left;
    for (const auto& Entry : fs::directory_iterator(Folder))
      if (Entry.path().filename() != ".ql-tables.lock") Left.push_back(Entry.path().filename().string());
    EXPECT_EQ(Left, std::vector<std::string>{});
  }
}

// A fuzzy memory made in a folder of Paradox tables, logged in, with its error event collecting
// the errors in Errors, and a document of its own.
struct TParadoxMemory {
  TParadoxMemory(const fs::path& Folder, std::vector<WideString>& Errors) {
    Db.CreateConnection(dtParadox, {}, Utf8ToWide(Folder.string()), {}, {}, {}, {}, false);
    M = CreateTranslationMemory("en", Db, true, tmoFuzzy);
    M->SetOnError([&Errors](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
    EXPECT_TRUE(M->Login(u"quillory", u"parnovedik"));
    D = dynamic_cast<TDatabaseTranslationMemory*>(M.get());
    Doc = D->AddDocument(u"d", "en", u"");
  }
  TQlDatabase Db;
  IQlTranslationMemory M;
  TDatabaseTranslationMemory* D = nullptr;
  std::unique_ptr<TTmDocumentObject> Doc;
};

// A memory's folder of Paradox tables may hold other files: a SQLite "cache.db" or a junk ".DB"
// is refused on its own, and the memory is made, filled and used beside them, which stay as they were.
TEST(TmLocalTables, StrayFilesInAParadoxFolderLeaveTheMemoryWorking) {
  tmtest::TTmTempFolder Temp{"qpr2q7p-tmbe"};
  RegisterSnowballStemmers();
  const fs::path Folder = Temp.Path() / "paradox";
  fs::create_directories(Folder);
  const std::string Make = "python3 -c \"import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); "
                           "c.execute('CREATE TABLE t (x TEXT)'); c.commit()\" '" +
                           (Folder / "cache.db").string() + "'";
  ASSERT_EQ(std::system(Make.c_str()), 0);
  std::ofstream(Folder / "JUNK.DB") << std::string(3000, 'j');
  const std::string Cache = testfiles::ReadBytes(Folder / "cache.db"), Junk = testfiles::ReadBytes(Folder / "JUNK.DB");
  {
    std::vector<WideString> Errors;
    TParadoxMemory P(Folder, Errors);
    ASSERT_TRUE(P.D->AddTranslation(u"Open", u"\u00d6ffnen", -1, tmsReady, "de", P.Doc.get()));
    EXPECT_TRUE(P.D->FindSegment(u"Open", P.D->GetLanguageId("en", false), 4, true, -1));
    EXPECT_TRUE(Errors.empty()) << WideToUtf8(Errors.front());
    P.M->Disconnect(false);
  }
  EXPECT_EQ(testfiles::ReadBytes(Folder / "cache.db"), Cache);
  EXPECT_EQ(testfiles::ReadBytes(Folder / "JUNK.DB"), Junk);
}

// An import into a memory on Paradox tables stores its pairs in batches, as the embedded memory
// does: each of the memory's tables is written back once a batch, at its commit, not once a
// pair (which made an import cost the square of its size); every pair is found after.
TEST(TmLocalTables, ParadoxMemoryWritesItsTablesOnceABatch) {
  tmtest::TTmTempFolder Temp{"qpr2q7p-tmbe"};
  RegisterSnowballStemmers();
  const fs::path Folder = Temp.Path() / "paradox";
  fs::create_directories(Folder);
  std::vector<WideString> Errors;
  TParadoxMemory P(Folder, Errors);
  IQlTranslationMemory& M = P.M;
  TDatabaseTranslationMemory* D = P.D;
  auto& Doc = P.Doc;
  auto Writes = [&](const char* Table) { return tablefolder::TFolderLock(Folder).Writes(Table); };
  const char* const Tables[] = {"QLSEGMENT", "QLSEGMENTLINK", "QLSEGMENTSTEM", "QLSTEM", "QLSTEMLINK"};
  std::map<std::string, uint64_t> Before;
  for (const char* Table : Tables) Before[Table] = Writes(Table);
  constexpr int Pairs = 120;
  auto Native = [](int I) { return Utf8ToWide("Open the file number " + std::to_string(I) + " now"); };
  M->BeginBatch();
  for (int I = 0; I < Pairs; ++I)
    ASSERT_TRUE(D->AddTranslation(Native(I), Utf8ToWide("Datei " + std::to_string(I) + " jetzt offnen"), -1, tmsReady,
                                  "de", Doc.get()));
  M->EndBatch();
  for (const char* Table : Tables) EXPECT_EQ(Writes(Table), Before[Table] + 1) << Table;
  M->Disconnect(false);
  ASSERT_TRUE(M->Login(u"quillory", u"parnovedik"));
  for (int I = 0; I < Pairs; I += 17)
    EXPECT_TRUE(D->FindSegment(Native(I), D->GetLanguageId("en", false), static_cast<int>(Native(I).size()), true, -1))
        << I;
  EXPECT_TRUE(Errors.empty()) << WideToUtf8(Errors.front());
  M->Disconnect(false);
}

TEST(TmTrados, LoginSaysTheMemoryDoesNotExistHere) {
  TQlDatabase Db;
  Db.CreateConnection(dtTradOS, {}, u"/tmp/some.tmw", {}, u"user", u"secret", {}, false);
  IQlTranslationMemory M = CreateTranslationMemory("en", Db, false, 0);
  ASSERT_NE(dynamic_cast<TTRADOSTranslationMemory*>(M.get()), nullptr);
  EXPECT_EQ(M->GetVersion(), TmCurrentVersion);
  // Without an error event: raised; with one: reported, and the answer is false.
  try {
    M->Login(u"user", u"secret");
    ADD_FAILURE() << "no error";
  } catch (const TmException& E) {
    EXPECT_EQ(E.Message(), res::STmTradosMissing);
  }
  std::vector<WideString> Errors;
  M->SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
  EXPECT_FALSE(M->Login(u"user", u"secret"));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], res::STmTradosMissing);
  EXPECT_FALSE(M->IsConnected());
  EXPECT_TRUE(M->GetVersionText().empty());
  // What a read-only Workbench memory cannot do is refused as the other memories' programming errors are.
  EXPECT_THROW(M->Open(), EAssertionFailed);
  EXPECT_THROW(M->AddTranslation(u"a", u"b", -1, tmsReady, "de", nullptr), EAssertionFailed);
  EXPECT_THROW(M->CountAllRecords(), EAssertionFailed);
  EXPECT_TRUE(dynamic_cast<TDatabaseTranslationMemory&>(*M).AcceptsDatabaseType(dtTradOS));
  EXPECT_FALSE(dynamic_cast<TDatabaseTranslationMemory&>(*M).AcceptsDatabaseType(dtDbisam));
}

// ---- two writers ------------------------------------------------------------------------------------

// Two processes, each with its own connection and its own lock folder (as two machines would
// have), store pairs into one MariaDB memory at the same time: ids they both read as free are
// detected and given again, every pair is stored once, no row shares an id.
TEST(TmTwoWriters, NewIdsAreRetriedNeverShared) {
  RegisterSnowballStemmers();
  dbtest::TMariaDbTestServer& Server = dbtest::TMariaDbTestServer::Instance();
  if (!Server.Available()) {
    ASSERT_TRUE(Server.Error().empty()) << Server.Error();
    GTEST_SKIP() << Server.SkipReason();
  }
  tmtest::TTmTempFolder Temp{"qpr2q7p-tmbe"};
  TQlDatabase Db;
  Db.CreateConnection(dtMySQL, {}, Utf8ToWide(Server.CreateDatabase()), {}, Utf8ToWide(Server.User),
                      Utf8ToWide(Server.Password), {}, false);
  Db.SetParamsText(Utf8ToWide("Socket=" + Server.Socket));
  { CreateTranslationMemory("en", Db, true, tmoFuzzy | tmoMultiUser)->Disconnect(false); }
  Db.Disconnect();
  constexpr int Pairs = 120;
  const fs::path Go = Temp.Path() / "go";
  std::vector<pid_t> Children;
  for (int Child = 0; Child < 2; ++Child) {
    const pid_t Pid = fork();
    ASSERT_GE(Pid, 0);
    if (Pid == 0) {
      int Failures = 0;
      try {
        SetTmLockFolder((Temp.Path() / ("locks" + std::to_string(Child))).string());
        TQlDatabase Own;
        Own.Assign(Db);
        IQlTranslationMemory M = CreateTranslationMemory("en", Own, false, tmoFuzzy | tmoMultiUser);
        M->SetOnError([&](TTmTranslationMemory&, const WideString& Message) {
          ++Failures;
          std::fprintf(stderr, "child %d: %s\n", Child, WideToUtf8(Message).c_str());
        });
        if (!M->Login(u"quillory", u"parnovedik")) _exit(100);
        // The parent's word to start; a parent that stopped before it (a failed check) ends us.
        for (int Tick = 0; !fs::exists(Go); ++Tick) {
          if (Tick > 20000) _exit(102);
          usleep(1000);
        }
        for (int I = 0; I < Pairs; ++I) {
          // Shared words make both writers add the same stems too.
          const std::u16string N = Utf8ToWide("Shared words of entry " + std::to_string(I) + " written by writer " +
                                              std::to_string(Child));
          M->AddTranslation(N, N + u" (de)", -1, tmsReady, "de", nullptr);
        }
        M->Disconnect(true);
      } catch (const std::exception& E) {
        std::fprintf(stderr, "child %d: %s\n", Child, E.what());
        _exit(101);
      }
      _exit(std::min(Failures, 99));
    }
    Children.push_back(Pid);
  }
  std::ofstream(Go) << "1";
  for (pid_t Pid : Children) {
    int Status = 0;
    ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "failed stores (or 100/101: no start)";
  }
  Db.Connect();
  auto Scalar = [&](const AnsiString& Sql) {
    auto Q = Db.CreateQuery(Sql, false);
    Db.OpenDataSet(*Q);
    return Q->Field(0).Value().AsInteger();
  };
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM QLSEGMENT"), 2 * 2 * Pairs);
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT ID) FROM QLSEGMENT"), 2 * 2 * Pairs);
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT NODE) FROM QLSEGMENT"), 2 * Pairs);
  // Each translation sits in its own native's node.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM QLSEGMENT T, QLSEGMENT N WHERE T.NATIVE=0 AND N.NATIVE=1 AND T.NODE=N.ID AND "
                   "T.DATA=CONCAT(N.DATA, ' (de)')"),
            2 * Pairs);
  // Stems are shared, never repeated.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM QLSTEM"), Scalar("SELECT COUNT(DISTINCT DATA) FROM QLSTEM"));
  Db.Disconnect();
}

}  // namespace
}  // namespace ql
