// Storing pairs in a database memory and finding them again: exact natives, texts stored as
// translations, fuzzy candidates with Snowball stems, statuses and languages. The embedded
// SQLite memory and the private MariaDB server run the same tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/format.h"
#include "tm/database/ql_database.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/tests/db_test_servers.h"
#include "tm/tests/tm_map_links.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_locks.h"
#include "tm/tm_stemmers.h"
#include "tm/tm_strings.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using dbtest::TMariaDbTestServer;

enum TTransBackend { tbSqlite, tbMariaDb };
struct TTransBackendRow {
  const char* Name;
  TTransBackend Backend;
};

struct TFound {
  WideString Source, Translation;
  double Score;
  int Status;
};

class TmTranslations : public ::testing::TestWithParam<TTransBackendRow> {
 protected:
  void SetUp() override {
    RegisterSnowballStemmers();
    char Pattern[] = "/tmp/qpr2q7p-tmtr-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Folder = Pattern;
    SetTmLockFolder((Folder / "locks").string());
    if (GetParam().Backend == tbMariaDb) {
      TMariaDbTestServer& Server = TMariaDbTestServer::Instance();
      if (!Server.Available()) {
        ASSERT_TRUE(Server.Error().empty()) << Server.Error();
        GTEST_SKIP() << Server.SkipReason();
      }
    }
  }
  void TearDown() override {
    Memory.reset();
    Db.reset();
    SetTmLockFolder({});
    std::error_code E;
    fs::remove_all(Folder, E);
  }

  // A new memory of that language and options, logged in, errors collected; with MapFile, a
  // logical map kept in that file, built before it returns.
  TDatabaseTranslationMemory& NewMemory(const AnsiString& Language, uint8_t Options, const fs::path& MapFile = {}) {
    Memory.reset();
    Db = std::make_unique<TQlDatabase>();
    if (GetParam().Backend == tbSqlite) {
      Db->CreateConnection(dtDbisam, {}, Utf8ToWide((Folder / ("tm" + std::to_string(++Made))).string()), {}, {},
                           {}, {}, false);
    } else {
      TMariaDbTestServer& Server = TMariaDbTestServer::Instance();
      Db->CreateConnection(dtMySQL, {}, Utf8ToWide(Server.CreateDatabase()), {}, Utf8ToWide(Server.User),
                           Utf8ToWide(Server.Password), {}, false);
      Db->SetParamsText(Utf8ToWide("Socket=" + Server.Socket));
    }
    Memory = CreateTranslationMemory(Language, *Db, true, Options);
    if (!MapFile.empty()) {
      Memory->SetProperty("MapName", TQlVariant(Utf8ToWide(MapFile.string())));
      Memory->SetProperty("Mapped", TQlVariant(1));
    }
    EXPECT_TRUE(Memory->Login(u"quillory", u"parnovedik"));
    Memory->SetOnError([this](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
    auto& Result = dynamic_cast<TDatabaseTranslationMemory&>(*Memory);
    if (!MapFile.empty()) {
      EXPECT_TRUE(Result.WaitForMaps(120000));
    }
    return Result;
  }
  int64_t Count(const AnsiString& Sql) {
    auto Query = Db->CreateQuery(Sql, false);
    Db->OpenDataSet(*Query);
    return Query->IsEmpty() ? -1 : Query->Field(0).Value().AsInteger();
  }
  // The first value of a query through a connection of its own, which sees what was committed.
  TQlVariant ReadCommitted(const AnsiString& Sql) {
    TQlDatabase Other;
    Other.Assign(*Db);
    Other.Connect();
    TQlVariant Value;
    {
      auto Query = Other.CreateQuery(Sql, false);
      Other.OpenDataSet(*Query);
      Value = Query->Field(0).Value();
    }
    Other.Disconnect();
    return Value;
  }
  // What the memory committed, without ids (which a memory may hand out differently): every
  // segment with its language, its node's native and its segment stem, every link with the
  // document's name and the segment's text, every stem link with both texts; stems, segment
  // stems, languages and documents. A reference to a missing row reads NULL.
  std::vector<std::string> CommittedContents() {
    static const char* const Queries[] = {
        "SELECT 'segment', S.DATA, S.NATIVE, S.STATUS, L.LANG, N.DATA, G.DATA FROM QLSEGMENT S LEFT JOIN QLLANGUAGE "
        "L ON L.ID=S.LANGID LEFT JOIN QLSEGMENT N ON N.ID=S.NODE LEFT JOIN QLSEGMENTSTEM G ON G.ID=S.STEMID",
        "SELECT 'link', D.NAME, S.DATA FROM QLSEGMENTLINK K LEFT JOIN QLDOCUMENT D ON D.ID=K.DOCUMENTID LEFT JOIN "
        "QLSEGMENT S ON S.ID=K.SEGMENTID",
        "SELECT 'stem link', T.DATA, G.DATA FROM QLSTEMLINK K LEFT JOIN QLSTEM T ON T.ID=K.STEMID LEFT JOIN "
        "QLSEGMENTSTEM G ON G.ID=K.SEGMENTSTEMID",
        "SELECT 'stem', DATA FROM QLSTEM",
        "SELECT 'segment stem', DATA FROM QLSEGMENTSTEM",
        "SELECT 'language', LANG, COUNTRY FROM QLLANGUAGE",
        "SELECT 'document', NAME FROM QLDOCUMENT"};
    TQlDatabase Other;
    Other.Assign(*Db);
    Other.Connect();
    std::vector<std::string> Rows;
    for (const char* Sql : Queries) {
      auto Query = Other.CreateQuery(Sql, false);
      Other.OpenDataSet(*Query);
      for (Query->First(); !Query->Eof(); Query->Next()) {
        std::string Row;
        for (int I = 0; I < Query->FieldCount(); ++I) {
          const TQlVariant& Value = Query->Field(I).Value();
          Row += (I ? "|" : "") + (Value.IsNull() ? std::string("NULL") : Value.AsString());
        }
        Rows.push_back(Row);
      }
    }
    Other.Disconnect();
    std::sort(Rows.begin(), Rows.end());
    return Rows;
  }
  // The embedded memory's trigger that fails inserting the segment Text, with RAISE(Kind).
  void FailInsertOf(const char* Name, const char* Text, const char* Kind, const AnsiString& When = {}) {
    Db->ExecSQL(AnsiString("CREATE TRIGGER ") + Name + " BEFORE INSERT ON QLSEGMENT WHEN NEW.DATA='" + Text + "'" +
                When + " BEGIN SELECT RAISE(" + Kind + ", '" + Text + "'); END");
  }
  // The embedded memory's commit fails once the segment Text was inserted (a deferred foreign
  // key that a trigger breaks); the trigger is DANGLE.
  void BreakCommitsAfter(const char* Text) {
    Db->ExecSQL("PRAGMA foreign_keys=ON");
    Db->ExecSQL("CREATE TABLE PARENT (ID INTEGER PRIMARY KEY)");
    Db->ExecSQL("CREATE TABLE CHILD (P INTEGER REFERENCES PARENT(ID) DEFERRABLE INITIALLY DEFERRED)");
    Db->ExecSQL(AnsiString("CREATE TRIGGER DANGLE AFTER INSERT ON QLSEGMENT WHEN NEW.DATA='") + Text +
                "' BEGIN INSERT INTO CHILD VALUES (7); END");
  }
  std::string FirstError() const { return Errors.empty() ? std::string() : WideToUtf8(Errors[0]); }

  std::vector<TFound> Find(const WideString& Text, const AnsiString& Target, double MinMatch, uint8_t MinStatus = 0,
                           bool Bidirectional = false, bool StopOnPerfect = false,
                           TTmFuzzyType MatchType = fmtPercentage) {
    std::vector<TFound> Result;
    Memory->FindTranslations(
        Text, Target, MatchType, MinMatch, MinStatus,
        [&](TTmTranslationMemory&, const TTmSegmentObject& Source, const TTmSegmentObject& Translation, double Score) {
          Result.push_back({Source.GetText(), Translation.GetText(), Score, Translation.Status});
          return true;
        },
        Bidirectional, StopOnPerfect);
    return Result;
  }

  fs::path Folder;
  int Made = 0;
  std::unique_ptr<TQlDatabase> Db;
  IQlTranslationMemory Memory;
  std::vector<WideString> Errors;
};

INSTANTIATE_TEST_SUITE_P(Backends, TmTranslations,
                         ::testing::Values(TTransBackendRow{"SQLite", tbSqlite}, TTransBackendRow{"MariaDb", tbMariaDb}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_P(TmTranslations, StoringReusesNativesNodesAndLinks) {
  for (const uint8_t Options : {uint8_t(tmoFuzzy), uint8_t(0)}) {
    SCOPED_TRACE(int(Options));
    TDatabaseTranslationMemory& M = NewMemory("en", Options);
    auto Doc1 = M.AddDocument(u"one.qpr", "en", u"");
    auto Doc2 = M.AddDocument(u"two.qpr", "en", u"");
    ASSERT_TRUE(Doc1 && Doc2);
    ASSERT_TRUE(M.AddTranslation(u"  Open the files ", u"Dateien öffnen", -1, tmsReady, "de", Doc1.get()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENTLINK"), 2);
    // Stored trimmed, the native in its own node, the translation in the native's.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT WHERE DATA='Open the files' AND NATIVE=1 AND NODE=ID AND STATUS=1"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT T, QLSEGMENT N WHERE T.NATIVE=0 AND N.NATIVE=1 AND T.NODE=N.ID "
                    "AND T.STATUS=3"),
              1);
    // The same pair again (the case of the native differs): nothing new.
    ASSERT_TRUE(M.AddTranslation(u"open the FILES", u"Dateien öffnen", -1, tmsReady, "de", Doc1.get()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENTLINK"), 2);
    // With a second document: two links, no segment.
    ASSERT_TRUE(M.AddTranslation(u"Open the files", u"Dateien öffnen", -1, tmsReady, "de", Doc2.get()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENTLINK"), 4);
    // A second language: one row in the native's node.
    ASSERT_TRUE(M.AddTranslation(u"Open the files", u"Ouvrir les fichiers", -1, tmsQA, "fr", Doc1.get()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT"), 3);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT NODE) FROM QLSEGMENT"), 1);
    // Stems only in fuzzy memories.
    if (Options & tmoFuzzy) {
      EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENTSTEM"), 1);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSTEM"), 3);  // file, open, the
      EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSTEMLINK"), 3);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT WHERE NATIVE=1 AND STEMID IS NOT NULL"), 1);
    } else {
      EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT WHERE STEMID IS NOT NULL"), 0);
    }
    // A hotkey is kept apart from the text.
    ASSERT_TRUE(M.AddTranslation(u"&Save", u"&Speichern", -1, tmsReady, "de", Doc1.get()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT WHERE DATA='Save'"), 1);
    EXPECT_TRUE(Errors.empty());
  }
}

// A native of more stems than one insert statement carries: every stem linked, in the order the
// stems were stored, and the links in a batch as outside one.
TEST_P(TmTranslations, EveryStemOfALongNativeIsLinked) {
  WideString Native;
  for (const char16_t First : {u'q', u'x', u'z'})
    for (char16_t Second = u'a'; Second <= u'v'; ++Second) Native += WideString{First, Second, u' '};
  for (const bool Batch : {false, true}) {
    SCOPED_TRACE(Batch);
    TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
    if (Batch) M.BeginBatch();
    ASSERT_TRUE(M.AddTranslation(Native, u"Viele Wörter", -1, tmsReady, "de", nullptr));
    if (Batch) M.EndBatch();
    EXPECT_TRUE(Errors.empty()) << FirstError();
    const int64_t Stems = Count("SELECT COUNT(*) FROM QLSTEM");
    EXPECT_GT(Stems, 64);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSTEMLINK"), Stems);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT STEMID) FROM QLSTEMLINK"), Stems);
    if (GetParam().Backend == tbSqlite) {
      EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSTEMLINK A, QLSTEMLINK B WHERE A.ROWID<B.ROWID AND A.STEMID>B.STEMID"),
                0);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSTEMLINK K, QLSEGMENT S WHERE S.STEMID=K.SEGMENTSTEMID AND S.NATIVE=1"),
              Stems);
  }
}

// Pairs of a batch: one that fails after some of its rows were written leaves none of them, the
// pairs around it stay, look-ups in between see what was stored, and the end commits.
TEST_P(TmTranslations, ABatchKeepsEachPairApart) {
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
  ASSERT_TRUE(Doc);
  // The translation "Boom" cannot be inserted: the pair fails after its native was written.
  if (GetParam().Backend == tbSqlite)
    Db->ExecSQL("CREATE TRIGGER BOOM BEFORE INSERT ON QLSEGMENT WHEN NEW.DATA='Boom' BEGIN SELECT RAISE(ABORT, "
                "'boom'); END");
  else
    Db->ExecSQL("CREATE TRIGGER BOOM BEFORE INSERT ON QLSEGMENT FOR EACH ROW BEGIN IF NEW.DATA='Boom' THEN SIGNAL "
                "SQLSTATE '45000' SET MESSAGE_TEXT='boom'; END IF; END");
  M.BeginBatch();
  EXPECT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
  EXPECT_FALSE(M.AddTranslation(u"Close the window", u"Boom", -1, tmsReady, "de", Doc.get()));
  EXPECT_TRUE(M.AddTranslation(u"Save the project", u"Projekt speichern", -1, tmsReady, "de", Doc.get()));
  // The same native again inside the batch reuses its node.
  EXPECT_TRUE(M.AddTranslation(u"Save the project", u"Enregistrer le projet", -1, tmsReady, "fr", Doc.get()));
  ASSERT_EQ(Find(u"Save the project", "de", 1.0).size(), 1u);
  M.EndBatch();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(WideToUtf8(Errors[0]).find("boom"), std::string::npos);
  TQlDatabase Other;
  Other.Assign(*Db);
  Other.Connect();
  auto OtherCount = [&](const AnsiString& Sql) {
    auto Query = Other.CreateQuery(Sql, false);
    Other.OpenDataSet(*Query);
    return Query->Field(0).Value().AsInteger();
  };
  EXPECT_EQ(OtherCount("SELECT COUNT(*) FROM QLSEGMENT"), 5);
  EXPECT_EQ(OtherCount("SELECT COUNT(*) FROM QLSEGMENT WHERE DATA='Close the window'"), 0);
  EXPECT_EQ(OtherCount("SELECT COUNT(*) FROM QLSEGMENTLINK"), 5);
  EXPECT_EQ(OtherCount("SELECT COUNT(*) FROM QLSEGMENTSTEM"), 2);
  // file, open, the, project, save: no stem of the failed pair (close, window).
  EXPECT_EQ(OtherCount("SELECT COUNT(*) FROM QLSTEM"), 5);
  EXPECT_EQ(OtherCount("SELECT COUNT(*) FROM QLSTEMLINK"), 6);
  EXPECT_EQ(OtherCount("SELECT COUNT(DISTINCT NODE) FROM QLSEGMENT"), 2);
  Other.Disconnect();
  // The failed pair goes in once it can.
  Db->ExecSQL("DROP TRIGGER BOOM");
  EXPECT_TRUE(M.AddTranslation(u"Close the window", u"Fenster schließen", -1, tmsReady, "de", Doc.get()));
  EXPECT_EQ(Find(u"Close the window", "de", 1.0).size(), 1u);
}

// A batch whose commit fails (a deferred foreign key the pairs broke): the transaction goes back
// instead of staying open, the language it inserted is asked for afresh, the message counts the
// lost pairs, the memory stores again, and the file is left in the ordinary journal mode.
TEST_P(TmTranslations, ABatchWhoseCommitFailsIsTakenBack) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "deferred foreign keys of SQLite";
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
  ASSERT_TRUE(Doc);
  BreakCommitsAfter("Dangling");
  M.BeginBatch();
  ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
  ASSERT_TRUE(M.AddTranslation(u"Close the window", u"Dangling", -1, tmsReady, "de", Doc.get()));
  EXPECT_NE(M.GetLanguageId("de", false), -1);
  M.EndBatch();
  ASSERT_EQ(Errors.size(), 1u);
  const std::string Message = WideToUtf8(Errors[0]);
  EXPECT_NE(Message.find("FOREIGN KEY"), std::string::npos) << Message;
  EXPECT_NE(Message.find(WideToUtf8(Format(res::STmBatchLost, {2}))), std::string::npos) << Message;
  EXPECT_EQ(M.GetLanguageId("de", false), -1);
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), 0);
  // Nothing of the failed transaction is left open: the pairs go in again.
  Db->ExecSQL("DROP TRIGGER DANGLE");
  Errors.clear();
  M.BeginBatch();
  EXPECT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
  EXPECT_TRUE(M.AddTranslation(u"Close the window", u"Fenster schließen", -1, tmsReady, "de", Doc.get()));
  M.EndBatch();
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? std::string() : WideToUtf8(Errors[0]));
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), 4);
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLLANGUAGE WHERE LANG='de'").AsInteger(), 1);
  M.Close();
  EXPECT_EQ(ReadCommitted("PRAGMA journal_mode").AsString(), "delete");
}

// The memory's language changed inside a batch whose transaction then goes back (its commit
// fails): the language's row went with it, so the natives stored afterwards name a language row
// that is there, not the id of the one taken back (which the next new language would get).
TEST_P(TmTranslations, ABatchTakenBackForgetsTheLanguageItAdded) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "deferred foreign keys of SQLite";
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
  ASSERT_TRUE(Doc);
  BreakCommitsAfter("Dangling");
  M.BeginBatch();
  ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Dangling", -1, tmsReady, "de", Doc.get()));
  M.SetLanguage("fr");
  EXPECT_FALSE(M.AddTranslation(u"Fermer", u"Close", -1, tmsReady, "en", Doc.get()));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(FirstError().find("FOREIGN KEY"), std::string::npos) << FirstError();
  Db->ExecSQL("PRAGMA foreign_keys=OFF");
  Db->ExecSQL("DROP TRIGGER DANGLE");
  EXPECT_TRUE(M.AddTranslation(u"Ouvrir le fichier", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
  EXPECT_TRUE(M.AddTranslation(u"Fermer", u"Chiudi", -1, tmsReady, "it", Doc.get()));
  M.EndBatch();
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT S JOIN QLLANGUAGE L ON L.ID=S.LANGID WHERE S.NATIVE=1 AND "
                          "L.LANG='fr'")
                .AsInteger(),
            2);
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT S LEFT JOIN QLLANGUAGE L ON L.ID=S.LANGID WHERE L.ID IS "
                          "NULL")
                .AsInteger(),
            0);
  EXPECT_EQ(Find(u"Fermer", "it", 1.0).size(), 1u);
}

// Failures inside a batch that take back its whole transaction, reported without an error
// handler: the one exception names the failure and the pairs lost with it, and pairs of the
// batch that a failure did not take back stay.
TEST_P(TmTranslations, ABatchReportsItsLostPairsWithoutHandler) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "RAISE(ROLLBACK) of SQLite triggers";
  struct TRow {
    const char* Name;
    bool MissingDictionary;  // else a pair whose insert ends the transaction
    const char* Failure;
    int Lost;
    int Stored;  // segments another connection reads after the batch's end
  };
  for (const TRow& Row : {TRow{"transaction ended by the engine", false, "boom", 1, 0},
                          TRow{"dictionary not found", true, "General", 0, 2}}) {
    SCOPED_TRACE(Row.Name);
    TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
    auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
    ASSERT_TRUE(Doc);
    Db->ExecSQL("CREATE TRIGGER BOOM BEFORE INSERT ON QLSEGMENT WHEN NEW.DATA='Boom' BEGIN SELECT RAISE(ROLLBACK, "
                "'boom'); END");
    M.SetOnError({});
    M.BeginBatch();
    ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
    std::string Message;
    try {
      if (Row.MissingDictionary)
        M.AddDictionaryPair(u"Open", u"Öffnen", -1, tmsReady, "de", u"General");
      else
        M.AddTranslation(u"Close the window", u"Boom", -1, tmsReady, "de", Doc.get());
      ADD_FAILURE() << "no error";
    } catch (const TmException& E) {
      Message = WideToUtf8(E.Message());
    }
    EXPECT_NE(Message.find(Row.Failure), std::string::npos) << Message;
    const std::string LostText = WideToUtf8(Format(res::STmBatchLost, {Row.Lost}));
    EXPECT_EQ(Message.find(LostText) != std::string::npos, Row.Lost > 0) << Message;
    // The count went with that message: the batch ends without another.
    EXPECT_NO_THROW(M.EndBatch());
    EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), Row.Stored);
  }
}

// Inside a batch a document is deleted (its stems and segment stems go with its segments) and
// the batch ended from the deletion's progress, while a unit of the deletion still runs: the
// same pairs stored again get stem rows of their own, and the batch's transaction is committed
// when that unit ends, not left open without an owner.
TEST_P(TmTranslations, ABatchSurvivesDeletesInsideIt) {
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Kept = M.AddDocument(u"kept.tmx", "en", u"");
  auto Gone = M.AddDocument(u"gone.tmx", "en", u"");
  ASSERT_TRUE(Kept && Gone);
  M.BeginBatch();
  ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Kept.get()));
  ASSERT_TRUE(M.AddTranslation(u"Close the window", u"Fenster schließen", -1, tmsReady, "de", Gone.get()));
  ASSERT_TRUE(M.DeleteObject(*Gone, {}));
  // Stems and the segment stem of the deleted pair are asked for again, not taken from before.
  ASSERT_TRUE(M.AddTranslation(u"Close the window", u"Fenster schließen", -1, tmsReady, "de", Kept.get()));
  auto Third = M.AddDocument(u"third.tmx", "en", u"");
  ASSERT_TRUE(Third);
  ASSERT_TRUE(M.AddTranslation(u"Save the file", u"Datei speichern", -1, tmsReady, "de", Third.get()));
  bool Ended = false;
  ASSERT_TRUE(M.DeleteObject(*Third, [&](TTmTranslationMemory& Memory, const WideString&, int, int) {
    if (!Ended) Memory.EndBatch();
    Ended = true;
    return true;
  }));
  ASSERT_TRUE(Ended);
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? std::string() : WideToUtf8(Errors[0]));
  auto OtherCount = [&](const AnsiString& Sql) { return ReadCommitted(Sql).AsInteger(); };
  EXPECT_EQ(OtherCount("SELECT COUNT(*) FROM QLSEGMENT"), 4);
  EXPECT_EQ(OtherCount("SELECT COUNT(*) FROM QLSEGMENTSTEM"), 2);
  EXPECT_EQ(OtherCount("SELECT COUNT(*) FROM QLSTEMLINK L WHERE NOT EXISTS (SELECT 1 FROM QLSTEM S WHERE "
                       "S.ID=L.STEMID) OR NOT EXISTS (SELECT 1 FROM QLSEGMENTSTEM G WHERE G.ID=L.SEGMENTSTEMID)"),
            0);
  EXPECT_EQ(OtherCount("SELECT COUNT(*) FROM QLSEGMENT S WHERE STEMID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                       "QLSEGMENTSTEM G WHERE G.ID=S.STEMID)"),
            0);
  EXPECT_EQ(Find(u"Close the windows", "de", 0.5).size(), 1u);
}

// The batch's locks belong to the thread that began it: another thread can neither end the
// batch nor close the memory under it, and what the batch stored is kept for its own thread.
TEST_P(TmTranslations, ABatchEndsOnlyOnItsOwnThread) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "batches of the embedded memory";
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
  ASSERT_TRUE(Doc);
  M.BeginBatch();
  ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
  bool CloseRefused = false;
  std::thread([&] {
    M.EndBatch();
    try {
      M.Close();
    } catch (const TmException& E) {
      CloseRefused = E.Message() == res::STmBatchOtherThread;
    }
  }).join();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], res::STmBatchOtherThread);
  EXPECT_TRUE(CloseRefused);
  ASSERT_TRUE(M.AddTranslation(u"Save the file", u"Datei speichern", -1, tmsReady, "de", Doc.get()));
  M.EndBatch();
  EXPECT_EQ(Errors.size(), 1u);
  // The locks went with the end: another thread writes.
  bool Stored = false;
  std::thread([&] { Stored = M.AddTranslation(u"Close the window", u"Fenster schließen", -1, tmsReady, "de", Doc.get()); })
      .join();
  EXPECT_TRUE(Stored);
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), 6);
}

// The shared connection is made again between two batches: the savepoints of the second are of
// the new connection, so a failed pair goes back alone.
TEST_P(TmTranslations, ABatchAfterTheConnectionWasMadeAgain) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "batches of the embedded memory";
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
  ASSERT_TRUE(Doc);
  M.BeginBatch();
  ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
  M.EndBatch();
  Db->Disconnect();
  Db->Connect();
  Db->ExecSQL("CREATE TRIGGER BOOM BEFORE INSERT ON QLSEGMENT WHEN NEW.DATA='Boom' BEGIN SELECT RAISE(ABORT, "
              "'boom'); END");
  M.BeginBatch();
  EXPECT_TRUE(M.AddTranslation(u"Save the file", u"Datei speichern", -1, tmsReady, "de", Doc.get()));
  EXPECT_FALSE(M.AddTranslation(u"Close the window", u"Boom", -1, tmsReady, "de", Doc.get()));
  EXPECT_TRUE(M.AddTranslation(u"Print the file", u"Datei drucken", -1, tmsReady, "de", Doc.get()));
  M.EndBatch();
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(WideToUtf8(Errors[0]).find("took back"), std::string::npos) << WideToUtf8(Errors[0]);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT"), 6);
}

struct TBatchPairRow {
  const char16_t* Native;
  const char16_t* Translation;
  const char* Language;
};

// A batch of a mapped fuzzy memory in which a pair fails half-way (its native and stems written,
// its translation refused): the memory commits exactly what a batch of the other pairs alone
// commits (a language first used in the batch, the stems the failed pair shared with a later
// one, every link), its map holds the stem links of the tables, and look-ups find the pairs.
TEST_P(TmTranslations, ABatchPairFailingHalfWayLeavesTheOthersExactly) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "batches of the embedded memory";
  const TBatchPairRow Failing{u"Print the page rows", u"Boom", "de"};
  const TBatchPairRow Pairs[] = {
      {u"Open the file", u"Datei öffnen", "de"},
      {u"Close the window", u"Fermer la fenêtre", "fr"},
      {u"Save the project", u"Projekt speichern", "de"},
      {nullptr, nullptr, nullptr},  // where the failing pair comes
      {u"Save the project", u"Enregistrer le projet", "fr"},
      {u"Print the pages", u"Seiten drucken", "de"},
  };
  auto Store = [&](bool WithFailure) {
    TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy, Folder / ("map" + std::to_string(Made + 1) + ".tmm"));
    auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
    EXPECT_TRUE(Doc);
    FailInsertOf("BOOM", "Boom", "ABORT");
    M.BeginBatch();
    for (const TBatchPairRow& Row : Pairs) {
      if (!Row.Native) {
        if (WithFailure) {
          EXPECT_FALSE(M.AddTranslation(Failing.Native, Failing.Translation, -1, tmsReady, Failing.Language, Doc.get()));
        }
        continue;
      }
      EXPECT_TRUE(M.AddTranslation(Row.Native, Row.Translation, -1, tmsReady, Row.Language, Doc.get()))
          << WideToUtf8(Row.Native);
    }
    M.EndBatch();
    return CommittedContents();
  };
  const std::vector<std::string> Expected = Store(false);
  EXPECT_TRUE(Errors.empty()) << FirstError();
  const std::vector<std::string> Contents = Store(true);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(FirstError(), "Boom");
  EXPECT_EQ(Contents, Expected);
  for (const std::string& Row : Contents) EXPECT_EQ(Row.find("NULL|"), std::string::npos) << Row;

  auto& M = dynamic_cast<TDatabaseTranslationMemory&>(*Memory);
  ASSERT_NE(M.GetMap(), nullptr);
  tmtest::TLinks Links;
  auto Query = Db->CreateQuery("SELECT STEMID, SEGMENTSTEMID FROM QLSTEMLINK", false);
  Db->OpenDataSet(*Query);
  for (Query->First(); !Query->Eof(); Query->Next())
    Links.emplace(static_cast<int>(Query->Field(0).Value().AsInteger()),
                  static_cast<int>(Query->Field(1).Value().AsInteger()));
  Query.reset();
  EXPECT_EQ(tmtest::MapLinks(*M.GetMap()), Links);
  // Through the map: the pairs stored before the failure and after it, nothing of the failed one.
  EXPECT_EQ(Find(u"Open the files", "de", 0.5).size(), 1u);
  EXPECT_EQ(Find(u"Close the windows", "fr", 0.5).size(), 1u);
  const auto Printed = Find(u"Print the page", "de", 0.5);
  ASSERT_EQ(Printed.size(), 1u);
  EXPECT_EQ(Printed[0].Translation, u"Seiten drucken");
  EXPECT_LT(Printed[0].Score, 1.0);
}

// Pairs of the batch stored before a failed pair that themselves fail when they are stored again
// (a trigger that refuses them once the connection changed enough rows): each is counted as
// lost once, in the failed pair's message, and the batch ends without another.
TEST_P(TmTranslations, ABatchCountsPairsThatFailWhenStoredAgain) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "batches of the embedded memory";
  struct TRow {
    const char* Name;
    const char* Kind;  // of the refusal when stored again
    int Lost;
    int64_t Committed;  // segments after the batch's end
  };
  // Lines stored before the failed pair; the second is refused when stored again.
  const TBatchPairRow Before[] = {{u"Open the file", u"Datei öffnen", "de"},
                                  {u"Close the window", u"Fragile", "de"},
                                  {u"Save the project", u"Projekt speichern", "de"},
                                  {u"Print the page", u"Seite drucken", "de"}};
  // Far more rows than the pairs before the fragile one change, far fewer than all of them.
  constexpr int Margin = 30;
  for (const TRow& Row : {TRow{"refused alone", "ABORT", 1, 6}, TRow{"transaction ended", "ROLLBACK", 4, 0}}) {
    SCOPED_TRACE(Row.Name);
    Errors.clear();
    TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
    auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
    ASSERT_TRUE(Doc);
    Db->ExecSQL("CREATE TABLE BASE (V INTEGER)");
    Db->ExecSQL("INSERT INTO BASE VALUES (total_changes())");
    const int64_t Base = Count("SELECT V FROM BASE");
    FailInsertOf("FRAGILE", "Fragile", Row.Kind,
                 " AND total_changes()>(SELECT V FROM BASE)+" + std::to_string(Margin));
    FailInsertOf("BOOM", "Boom", "ABORT");
    M.BeginBatch();
    for (const TBatchPairRow& Pair : Before) {
      ASSERT_TRUE(M.AddTranslation(Pair.Native, Pair.Translation, -1, tmsReady, Pair.Language, Doc.get()));
      if (std::u16string_view(Pair.Translation) == u"Fragile") {
        ASSERT_LE(Count("SELECT total_changes()"), Base + Margin) << "the fragile pair is refused the first time";
      }
    }
    ASSERT_GT(Count("SELECT total_changes()"), Base + Margin) << "the fragile pair is stored again";
    EXPECT_FALSE(M.AddTranslation(u"Delete the row", u"Boom", -1, tmsReady, "de", Doc.get()));
    ASSERT_EQ(Errors.size(), 1u);
    const std::string Message = FirstError();
    EXPECT_EQ(Message.rfind("Boom\n", 0), 0u) << Message;
    EXPECT_NE(Message.find(WideToUtf8(Format(res::STmBatchLost, {Row.Lost}))), std::string::npos) << Message;
    M.EndBatch();
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), Row.Committed);
    EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT WHERE DATA IN ('Close the window','Fragile','Delete "
                            "the row','Boom')")
                  .AsInteger(),
              0);
    // The memory goes on storing.
    EXPECT_TRUE(M.AddTranslation(u"Close the window", u"Fenster schließen", -1, tmsReady, "de", Doc.get()));
    EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), Row.Committed + 2);
  }
}

// What else a batch's transaction holds when a later pair fails half-way (written by the memory
// between two pairs, or by the caller on the memory's connection) stays: the pairs are stored
// again, the rest is not taken back with them.
TEST_P(TmTranslations, ABatchKeepsOtherWorkWhenAPairFails) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "batches of the embedded memory";
  struct TRow {
    const char* Name;
    std::function<void(TDatabaseTranslationMemory&, const TTmDocumentObject&)> Write;
    const char* Check;  // a count of what Write stored
    int64_t Expected;
  };
  auto FirstId = [&](const AnsiString& Sql) { return static_cast<int>(Count(Sql)); };
  const TRow Rows[] = {
      {"a document", [](auto& M, auto&) { EXPECT_TRUE(M.AddDocument(u"late.tmx", "en", u"")); },
       "SELECT COUNT(*) FROM QLDOCUMENT WHERE NAME='late.tmx'", 1},
      {"a dictionary pair",
       [](auto& M, auto&) { EXPECT_TRUE(M.AddDictionaryPair(u"Open", u"Öffnen", -1, tmsReady, "de", u"General")); },
       "SELECT COUNT(*) FROM QLWORD", 2},
      {"a segment added to a node",
       [&](auto& M, auto& Doc) {
         M.AddSegmentToNode(FirstId("SELECT NODE FROM QLSEGMENT WHERE DATA='Open the file'"), Doc.GetId(), -1,
                            tmsReady, u"Datei aufmachen", "de");
       },
       "SELECT COUNT(*) FROM QLSEGMENT WHERE DATA='Datei aufmachen'", 1},
      {"a segment changed",
       [&](auto& M, auto&) {
         M.UpdateSegment(FirstId("SELECT ID FROM QLSEGMENT WHERE DATA='Datei öffnen'"), u"Datei aufmachen", tmsQA);
       },
       "SELECT COUNT(*) FROM QLSEGMENT WHERE DATA='Datei aufmachen' AND STATUS=2", 1},
      {"a statement of the caller's", [this](auto&, auto&) { Db->ExecSQL("INSERT INTO NOTES VALUES (1)"); },
       "SELECT COUNT(*) FROM NOTES", 1},
      {"a table of the caller's", [this](auto&, auto&) { Db->ExecSQL("CREATE TABLE LATER (X INTEGER)"); },
       "SELECT COUNT(*) FROM sqlite_master WHERE name='LATER'", 1},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    Errors.clear();
    TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
    auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
    ASSERT_TRUE(Doc);
    auto Dictionary = CreateTmObject<TTmDictionaryObject>();
    Dictionary->Name = u"General";
    Dictionary->Language = M.GetLanguageId("en", true);
    M.InsertObject(*Dictionary);
    Db->ExecSQL("CREATE TABLE NOTES (X INTEGER)");
    FailInsertOf("BOOM", "Boom", "ABORT");
    M.BeginBatch();
    ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
    Row.Write(M, *Doc);
    ASSERT_TRUE(M.AddTranslation(u"Save the project", u"Projekt speichern", -1, tmsReady, "de", Doc.get()));
    EXPECT_FALSE(M.AddTranslation(u"Print the page", u"Boom", -1, tmsReady, "de", Doc.get()));
    M.EndBatch();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(FirstError(), "Boom");
    EXPECT_EQ(ReadCommitted(Row.Check).AsInteger(), Row.Expected);
    EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT WHERE DATA IN ('Open the file','Save the project')")
                  .AsInteger(),
              2);
    EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT WHERE DATA='Print the page'").AsInteger(), 0);
  }
}

// After a failed pair the batch's pairs are stored again and committed; the batch then commits
// again after its full count of pairs, neither earlier nor later.
TEST_P(TmTranslations, ABatchCommitsOnScheduleAfterAFailedPair) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "batches of the embedded memory";
  TDatabaseTranslationMemory& M = NewMemory("en", 0);
  auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
  ASSERT_TRUE(Doc);
  FailInsertOf("BOOM", "Boom", "ABORT");
  M.BeginBatch();
  ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
  ASSERT_TRUE(M.AddTranslation(u"Save the project", u"Projekt speichern", -1, tmsReady, "de", Doc.get()));
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), 0);
  EXPECT_FALSE(M.AddTranslation(u"Print the page", u"Boom", -1, tmsReady, "de", Doc.get()));
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), 4);
  const int Pairs = TDatabaseTranslationMemory::BatchPairCount;
  for (int I = 0; I < Pairs; ++I) {
    const WideString Native = Utf8ToWide("Line " + std::to_string(I));
    ASSERT_TRUE(M.AddTranslation(Native, Native + u" de", -1, tmsReady, "de", Doc.get()));
    if (I == Pairs - 2) {
      EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), 4);
    }
  }
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), 4 + 2 * Pairs);
  M.EndBatch();
  EXPECT_EQ(Errors.size(), 1u);
}

// The import sets the memory's language to each pair's native one: a pair failing half-way
// stores the batch's earlier pairs again under the languages they came with, in either direction.
TEST_P(TmTranslations, ABatchStoresPairsAgainUnderTheirOwnNativeLanguage) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "batches of the embedded memory";
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
  ASSERT_TRUE(Doc);
  ASSERT_NE(M.GetLanguageId("fr", true), -1);
  ASSERT_NE(M.GetLanguageId("de", true), -1);
  FailInsertOf("BOOM", "Boom", "ABORT");
  M.BeginBatch();
  ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
  M.SetLanguage("fr");
  ASSERT_TRUE(M.AddTranslation(u"Fermer", u"Schließen", -1, tmsReady, "de", Doc.get()));
  M.SetLanguage("de");
  ASSERT_TRUE(M.AddTranslation(u"Drucken", u"Print", -1, tmsReady, "en", Doc.get()));
  EXPECT_FALSE(M.AddTranslation(u"Speichern", u"Boom", -1, tmsReady, "en", Doc.get()));
  EXPECT_EQ(M.GetLanguage(), "de");
  M.EndBatch();
  ASSERT_EQ(Errors.size(), 1u);
  const auto LanguageOf = [&](const char* Data, int Native) {
    return ReadCommitted(std::string("SELECT L.LANG FROM QLSEGMENT S JOIN QLLANGUAGE L ON L.ID=S.LANGID WHERE S.DATA='") +
                         Data + "' AND S.NATIVE=" + std::to_string(Native))
        .AsString();
  };
  EXPECT_EQ(LanguageOf("Open the file", 1), "en");
  EXPECT_EQ(LanguageOf("Datei öffnen", 0), "de");
  EXPECT_EQ(LanguageOf("Fermer", 1), "fr");
  EXPECT_EQ(LanguageOf("Drucken", 1), "de");
  EXPECT_EQ(LanguageOf("Print", 0), "en");
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), 6);
}

// A pair refused before it writes anything (its stems longer than their column) leaves the
// batch's transaction as it is: the pairs before it are neither stored again nor committed early.
TEST_P(TmTranslations, ABatchPairRefusedBeforeWritingLeavesTheBatchAsItIs) {
  if (GetParam().Backend != tbSqlite) GTEST_SKIP() << "batches of the embedded memory";
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
  ASSERT_TRUE(Doc);
  WideString Many;
  for (char16_t A = u'a'; A <= u'z'; ++A)
    for (char16_t B = u'a'; B <= u'c'; ++B) Many += WideString(u"word") + A + B + u" ";
  M.BeginBatch();
  ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
  EXPECT_FALSE(M.AddTranslation(Many, u"Viele Wörter", -1, tmsReady, "de", Doc.get()));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(FirstError().find("wordaa"), std::string::npos) << FirstError();
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), 0);
  ASSERT_TRUE(M.AddTranslation(u"Save the project", u"Projekt speichern", -1, tmsReady, "de", Doc.get()));
  M.EndBatch();
  EXPECT_EQ(Errors.size(), 1u);
  EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT").AsInteger(), 4);
}

// A batch into a fresh memory skips the look-ups that could only find nothing, from one batch to
// the next, until anything else writes: a pair stored between two batches by another
// connection, or by the memory outside a batch, is found by the next batch, which stores neither
// its native nor its stems twice. Natives that differ in case, or are too long for the indexed
// column, are found again as any others.
TEST_P(TmTranslations, ABatchIntoAFreshMemoryFindsWhatWasStoredBetweenBatches) {
  WideString Long;
  for (int I = 0; I < 30; ++I) Long += u"Print the page ";
  struct TBetween {
    const char* Name;
    std::function<void(TDatabaseTranslationMemory&, const TTmDocumentObject*)> Write;
  };
  const TBetween Cases[] = {
      {"nothing", {}},
      {"another connection",
       [this](TDatabaseTranslationMemory&, const TTmDocumentObject*) {
         TQlDatabase Other;
         Other.Assign(*Db);
         IQlTranslationMemory Writer = CreateTranslationMemory("en", Other, false, tmoFuzzy);
         ASSERT_TRUE(Writer->Login(u"quillory", u"parnovedik"));
         EXPECT_TRUE(Writer->AddTranslation(u"Close the window", u"Fenster schließen", -1, tmsReady, "de", nullptr));
       }},
      {"the memory outside a batch",
       [](TDatabaseTranslationMemory& M, const TTmDocumentObject* Doc) {
         EXPECT_TRUE(M.AddTranslation(u"Close the window", u"Fenster schließen", -1, tmsReady, "de", Doc));
       }},
  };
  for (const TBetween& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
    auto Doc = M.AddDocument(u"batch.tmx", "en", u"");
    ASSERT_TRUE(Doc);
    M.BeginBatch();
    ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
    ASSERT_TRUE(M.AddTranslation(Long, u"Lang", -1, tmsReady, "de", Doc.get()));
    M.EndBatch();
    if (Case.Write) Case.Write(M, Doc.get());
    M.BeginBatch();
    ASSERT_TRUE(M.AddTranslation(u"Close the window", u"Fermer la fenêtre", -1, tmsReady, "fr", Doc.get()));
    ASSERT_TRUE(M.AddTranslation(u"OPEN the file", u"Ouvrir le fichier", -1, tmsReady, "fr", Doc.get()));
    ASSERT_TRUE(M.AddTranslation(Long, u"Long", -1, tmsReady, "fr", Doc.get()));
    M.EndBatch();
    EXPECT_TRUE(Errors.empty()) << FirstError();
    EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENT WHERE NATIVE=1").AsInteger(), 3);
    EXPECT_EQ(ReadCommitted("SELECT COUNT(DISTINCT NODE) FROM QLSEGMENT").AsInteger(), 3);
    EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM QLSEGMENTSTEM").AsInteger(), 3);
    EXPECT_EQ(ReadCommitted("SELECT COUNT(*) FROM (SELECT STEMID, SEGMENTSTEMID FROM QLSTEMLINK GROUP BY STEMID, "
                            "SEGMENTSTEMID HAVING COUNT(*)>1) D")
                  .AsInteger(),
              0);
    EXPECT_EQ(Find(u"Close the window", "fr", 1.0).size(), 1u);
    EXPECT_EQ(Find(Long, "fr", 1.0).size(), 1u);
    Errors.clear();
  }
}

// Dictionary word pairs: into one node per native word, each word linked to its dictionary.
TEST_P(TmTranslations, DictionaryWordPairs) {
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto AddDictionary = [&](const WideString& Name) {
    auto Dictionary = CreateTmObject<TTmDictionaryObject>();
    Dictionary->Name = Name;
    Dictionary->Language = M.GetLanguageId("en", true);
    return M.InsertObject(*Dictionary);
  };
  const int General = AddDictionary(u"General");
  const int Menus = AddDictionary(u"Menus");
  ASSERT_TRUE(M.AddDictionaryPair(u" Open ", u"Öffnen", -1, tmsReady, "de", u"General"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLWORD"), 2);
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT NODE) FROM QLWORD"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLWORD WHERE DATA='Open' AND NATIVE=1 AND NODE=ID AND STATUS=1 AND STEMID IS "
                  "NOT NULL"),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLWORD WHERE NATIVE=0 AND STATUS=3 AND STEMID IS NULL"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLWORDLINK WHERE DICTIONARYID=" + std::to_string(General)), 2);

  struct {
    const char* Name;
    WideString Native, Translation, Dictionary;
    bool Stored;
    int64_t Words, Nodes, Links;
  } const Rows[] = {
      {"SamePairAgainAddsNothing", u"OPEN", u"öffnen", u"General", true, 2, 1, 2},
      {"NewTranslationGoesIntoTheNativesNode", u"Open", u"Aufmachen", u"General", true, 3, 1, 3},
      {"NewNativeGoesIntoTheTranslationsNode", u"Unlock", u"Öffnen", u"General", true, 4, 1, 4},
      {"AnotherDictionaryLinksBothWords", u"Open", u"Öffnen", u"Menus", true, 4, 1, 6},
      {"NewPairMakesANode", u"Close", u"Schließen", u"Menus", true, 6, 2, 8},
      {"MissingDictionary", u"Save", u"Speichern", u"Nope", false, 6, 2, 8},
      {"WordLongerThanTheColumn", WideString(101, u'w'), u"x", u"General", false, 6, 2, 8},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    Errors.clear();
    EXPECT_EQ(M.AddDictionaryPair(Row.Native, Row.Translation, -1, tmsReady, "de", Row.Dictionary), Row.Stored);
    EXPECT_EQ(Errors.empty(), Row.Stored);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLWORD"), Row.Words);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT NODE) FROM QLWORD"), Row.Nodes);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QLWORDLINK"), Row.Links);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLWORDLINK WHERE DICTIONARYID=" + std::to_string(Menus)), 4);
  Errors.clear();
  M.AddDictionaryPair(u"Save", u"Speichern", -1, tmsReady, "de", u"Nope");
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], u"The document 'Nope' was not found");
}

TEST_P(TmTranslations, LongTextsSameLanguageAndQuotesAreSafe) {
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Doc = M.AddDocument(u"d", "en", u"");
  ASSERT_TRUE(Doc);
  const int Max = M.GetMaxDataLength();
  // Shorter than the limit in UTF-8 bytes goes into DATA; at the limit into DATA_L with its hash.
  const WideString Below(Max - 1, u'a'), AtLimit(Max - 2, u'b');
  const WideString WithUmlaut = AtLimit + u"ü";  // Max - 1 characters, Max bytes
  ASSERT_TRUE(M.AddTranslation(Below, u"x1", -1, tmsReady, "de", Doc.get()));
  ASSERT_TRUE(M.AddTranslation(WithUmlaut, u"x2", -1, tmsReady, "de", Doc.get()));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT WHERE NATIVE=1 AND DATA_L IS NOT NULL AND DATA_L<>'' AND "
                  "HASHVALUE<>0"),
            1);
  EXPECT_EQ(Find(WithUmlaut, "de", 1.0).size(), 1u);
  EXPECT_EQ(Find(Below, "de", 1.0).size(), 1u);
  // The same language on both sides is refused and stores nothing.
  const int64_t Before = Count("SELECT COUNT(*) FROM QLSEGMENT");
  EXPECT_FALSE(M.AddTranslation(u"Yes", u"Yes", -1, tmsReady, "en", Doc.get()));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], res::STmSameLanguage);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT"), Before);
  // Quotes and SQL text stay text.
  const WideString Nasty = u"It's '); DROP TABLE QLSEGMENT; --";
  ASSERT_TRUE(M.AddTranslation(Nasty, u"C'est", -1, tmsReady, "fr", Doc.get()));
  const auto Found = Find(Nasty, "fr", 1.0);
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Translation, u"C'est");
}

TEST_P(TmTranslations, ExactReverseAndStatusLookups) {
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Doc = M.AddDocument(u"d", "en", u"");
  ASSERT_TRUE(M.AddTranslation(u"&Open", u"Ö&ffnen", -1, tmsReady, "de", Doc.get()));
  ASSERT_TRUE(M.AddTranslation(u"Close", u"Schließen", -1, tmsTranslated, "de", Doc.get()));
  ASSERT_TRUE(M.AddTranslation(u"Close", u"Fermer", -1, tmsReady, "fr", Doc.get()));

  // Exact, case ignored; the hotkey belongs to the text.
  auto Found = Find(u"&open", "de", 1.0);
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Translation, u"Ö&ffnen");
  EXPECT_DOUBLE_EQ(Found[0].Score, 1.0);
  EXPECT_TRUE(Find(u"Open", "de", 1.0).empty());
  // The status floor.
  EXPECT_EQ(Find(u"Close", "de", 1.0, tmsTranslated).size(), 1u);
  EXPECT_TRUE(Find(u"Close", "de", 1.0, tmsQA).empty());
  // Only the asked language.
  Found = Find(u"Close", "fr", 1.0);
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Translation, u"Fermer");
  // A regional target finds its base language's translations.
  Found = Find(u"Close", "fr_CA", 1.0);
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Translation, u"Fermer");
  // A language the memory never saw: no call, false.
  int Calls = 0;
  EXPECT_FALSE(M.FindTranslations(u"Close", "ja", fmtPercentage, 0.5, 0,
                                  [&](auto&, const auto&, const auto&, double) { return ++Calls > 0; }, true, false));
  EXPECT_EQ(Calls, 0);
  // A pair stored the other way round (German native, English translation) answers only with
  // Bidirectional, at 0.99 even when identical (so never when only 1.0 counts); the native's
  // node gives its other texts.
  M.SetLanguage("de");
  ASSERT_TRUE(M.AddTranslation(u"Speichern", u"Save", -1, tmsReady, "en", Doc.get()));
  ASSERT_TRUE(M.AddTranslation(u"Speichern", u"Enregistrer", -1, tmsReady, "fr", Doc.get()));
  M.SetLanguage("en");
  EXPECT_TRUE(Find(u"Save", "fr", 0.9).empty());
  EXPECT_TRUE(Find(u"Save", "fr", 1.0, 0, true).empty());
  Found = Find(u"save", "fr", 0.9, 0, true);
  ASSERT_EQ(Found.size(), 1u);
  EXPECT_EQ(Found[0].Translation, u"Enregistrer");
  EXPECT_DOUBLE_EQ(Found[0].Score, 0.99);
}

TEST_P(TmTranslations, FuzzyMatchesWithSnowballStems) {
  TDatabaseTranslationMemory& M = NewMemory("en", tmoFuzzy);
  auto Doc = M.AddDocument(u"d", "en", u"");
  ASSERT_TRUE(M.AddTranslation(u"The file was saved", u"Die Datei wurde gespeichert", -1, tmsReady, "de", Doc.get()));
  ASSERT_TRUE(M.AddTranslation(u"The files were saved", u"Die Dateien wurden gespeichert", -1, tmsReady, "de",
                               Doc.get()));
  ASSERT_TRUE(M.AddTranslation(u"Print the page", u"Seite drucken", -1, tmsReady, "de", Doc.get()));

  // A differing ending: found, scored below 1, best first; the unrelated text is not.
  auto Found = Find(u"The file were saved", "de", 0.7);
  ASSERT_EQ(Found.size(), 2u);
  EXPECT_GT(Found[0].Score, Found[1].Score);
  EXPECT_LT(Found[0].Score, 1.0);
  EXPECT_GE(Found[1].Score, 0.7);
  // The exact match first, and its node only once.
  Found = Find(u"The files were saved", "de", 0.5);
  ASSERT_EQ(Found.size(), 2u);
  EXPECT_EQ(Found[0].Translation, u"Die Dateien wurden gespeichert");
  EXPECT_DOUBLE_EQ(Found[0].Score, 1.0);
  // Stop on perfect ends the search at the exact match.
  EXPECT_EQ(Find(u"The files were saved", "de", 0.5, 0, false, true).size(), 1u);
  // Below the minimum nothing.
  EXPECT_TRUE(Find(u"The file was printed", "de", 0.95).empty());
  // Close-to-match finds segments with the same stems only.
  Found = Find(u"the FILES was saving", "de", 0.5, 0, false, false, fmtCloseToMatch);
  ASSERT_GE(Found.size(), 1u);
  EXPECT_LT(Found[0].Score, 1.0);
}

TEST_P(TmTranslations, LanguageWithoutStemmerFindsExactMatchesOnly) {
  TDatabaseTranslationMemory& M = NewMemory("ja", tmoFuzzy);
  EXPECT_FALSE(M.CanMatchFuzzily());
  auto Doc = M.AddDocument(u"d", "ja", u"");
  ASSERT_TRUE(M.AddTranslation(u"ファイルを保存しました", u"The file was saved", -1, tmsReady, "en", Doc.get()));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENTSTEM"), 0);
  EXPECT_EQ(Find(u"ファイルを保存しました", "en", 0.5).size(), 1u);
  EXPECT_TRUE(Find(u"ファイルを保存しました。", "en", 0.5).empty());
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

TEST_P(TmTranslations, PasswordsUsersAndSegmentLocks) {
  TDatabaseTranslationMemory& M = NewMemory("en", tmoMultiUser | tmoFuzzy);
  auto Doc = M.AddDocument(u"d", "en", u"");
  ASSERT_TRUE(M.AddTranslation(u"Open", u"Öffnen", -1, tmsReady, "de", Doc.get()));
  ASSERT_TRUE(M.AddTranslation(u"Close", u"Fermer", -1, tmsTranslated, "fr", Doc.get()));
  // A second document of the same name fails loudly.
  EXPECT_THROW(M.AddDocument(u"d", "en", u""), Exception);
  // User names are values, never statement text.
  EXPECT_EQ(M.FindUser(u"o'brien' OR '1'='1", u"x"), nullptr);

  EXPECT_FALSE(M.ChangePassword(u"wrong", u"new secret"));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], res::STmInvalidPassword);
  EXPECT_TRUE(M.ChangePassword(u"parnovedik", u"new secret"));
  EXPECT_NE(M.FindUser(u"QUILLORY", u"new secret"), nullptr);
  EXPECT_EQ(M.FindUser(u"quillory", u"parnovedik"), nullptr);
  std::vector<std::unique_ptr<TTmUserObject>> Users;
  M.GetUsers(Users);
  ASSERT_EQ(Users.size(), 1u);
  EXPECT_EQ(Users[0]->Name, u"quillory");

  auto Rows = [&](const std::vector<int>& Languages, uint8_t LockFilter, uint8_t Statuses) {
    auto Query = M.OpenDocumentSegments(*Doc, Languages, false, false, LockFilter, Statuses);
    int N = 0;
    for (Query->First(); !Query->Eof(); Query->Next()) ++N;
    return N;
  };
  EXPECT_EQ(Rows({}, 0, 0x0F), 4);
  EXPECT_EQ(Rows({M.GetLanguageId("fr", false)}, 0, 0x0F), 3);  // natives and French
  EXPECT_EQ(Rows({}, 0, 0x0F & ~(1 << tmsTranslated)), 3);     // all but the translated one
  M.LockDocumentSegments(*Doc, false);
  EXPECT_EQ(M.CountLockedSegments(-1), 4);
  std::vector<int> Locks;
  M.GetLockIds(-1, Locks);
  ASSERT_EQ(Locks.size(), 1u);
  EXPECT_EQ(Rows({}, 1, 0x0F), 0);  // unlocked or locked by others
  EXPECT_EQ(Rows({}, 2, 0x0F), 4);  // unlocked or mine
  M.ReleaseLocks(-1);
  EXPECT_EQ(M.CountLockedSegments(-1), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLLOCK"), 0);

  TDatabaseTranslationMemory& Single = NewMemory("en", tmoFuzzy);
  EXPECT_TRUE(Single.HasRights(255));
  EXPECT_EQ(Single.CountLockedSegments(-1), 0);
}

// The batch's ids of stems and segment stems: found whatever the case of their ASCII letters (as
// the columns' index folds them), other bytes exactly; growing keeps every id; cleared, none is left.
TEST(TmTextIds, FindsTextsWithASCIILettersFoldedThroughGrowth) {
  TTmTextIds Ids;
  EXPECT_EQ(Ids.Find("open"), -1);
  for (int I = 0; I < 1000; ++I) Ids.Add("stem" + std::to_string(I), I);
  Ids.Add("\xC3\xA4pfel", 2000);  // äpfel
  Ids.Add("stem7", 3000);          // already there: kept as it was
  const struct {
    const char* Text;
    int Id;
  } Rows[] = {{"stem0", 0}, {"STEM999", 999}, {"sTeM500", 500}, {"stem7", 7}, {"stem1000", -1}, {"stem", -1},
              {"\xC3\xA4PFEL", 2000}, {"\xC3\x84pfel", -1}, {"", -1}};
  for (const auto& Row : Rows) EXPECT_EQ(Ids.Find(Row.Text), Row.Id) << Row.Text;
  Ids.Clear();
  EXPECT_EQ(Ids.Find("stem0"), -1);
  Ids.Add("STEM0", 5);
  EXPECT_EQ(Ids.Find("stem0"), 5);
}

}  // namespace
}  // namespace ql
