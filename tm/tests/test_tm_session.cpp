// Saving and restoring a memory's session (stream and element "tm"), sessions cut short or of
// another version, and a server that ends in the middle of a run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/streams.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "tm/database/ql_dataset.h"
#include "tm/tests/tm_engine_memories.h"
#include "tm/tm_backend_memories.h"
#include "tm/tm_locks.h"
#include "tm/tm_stemmers.h"
#include "tm/tm_strings.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

class TmSession : public tmtest::TTmEngineTest {
 protected:
  void SetUp() override {
    TTmEngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Memory = CreateTranslationMemory("en", Db, true, tmoFuzzy | tmoMultiUser);
    ASSERT_TRUE(Memory->Login(u"quillory", u"parnovedik"));
    auto& M = dynamic_cast<TDatabaseTranslationMemory&>(*Memory);
    auto Doc = M.AddDocument(u"d", "en", u"");
    ASSERT_TRUE(M.AddTranslation(u"Open the file", u"Datei öffnen", -1, tmsReady, "de", Doc.get()));
  }
  void TearDown() override {
    Memory.reset();
    Restored.reset();
    TTmEngineTest::TearDown();
  }
  TDatabaseTranslationMemory& Source() { return dynamic_cast<TDatabaseTranslationMemory&>(*Memory); }
  // A memory of the same class with a connection of its own and nothing else: what a session
  // is restored into.
  TDatabaseTranslationMemory& Blank() {
    auto Own = std::make_unique<TQlDatabase>();
    switch (GetParam().Engine) {
      case tmtest::teSqlite:
        Restored = std::make_shared<TDBISAMTranslationMemory>("", false, tmoFuzzy | tmoMultiUser, std::move(Own));
        break;
      case tmtest::teMariaDb:
        Restored = std::make_shared<TMySQLTranslationMemory>("", false, tmoFuzzy | tmoMultiUser, std::move(Own));
        break;
      case tmtest::teOdbcMariaDb:
        Restored = std::make_shared<TOdbcTranslationMemory>("", false, tmoFuzzy | tmoMultiUser, std::move(Own));
        break;
      case tmtest::teFirebird:
        Restored = std::make_shared<TDBExpressTranslationMemory>("", false, tmoFuzzy | tmoMultiUser, std::move(Own));
        break;
      case tmtest::teParadox:
        Restored = std::make_shared<TBDETranslationMemory>("", false, tmoFuzzy | tmoMultiUser, std::move(Own));
        break;
    }
    return dynamic_cast<TDatabaseTranslationMemory&>(*Restored);
  }
  static std::vector<WideString> Translations(TTmTranslationMemory& M, const WideString& Text) {
    std::vector<WideString> Found;
    M.FindTranslations(
        Text, "de", fmtPercentage, 1.0, 0,
        [&](TTmTranslationMemory&, const TTmSegmentObject&, const TTmSegmentObject& T, double) {
          Found.push_back(T.GetText());
          return true;
        },
        false, false);
    return Found;
  }

  IQlTranslationMemory Memory, Restored;
};

INSTANTIATE_TEST_SUITE_P(Engines, TmSession, ::testing::ValuesIn(tmtest::TmEngineRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });
INSTANTIATE_TEST_SUITE_P(LocalTables, TmSession, ::testing::Values(tmtest::ParadoxEngineRow),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_P(TmSession, StreamRestoresConnectionLanguageAndUser) {
  for (const bool WithLogin : {true, false}) {
    SCOPED_TRACE(WithLogin);
    TMemoryStream Stream;
    Source().SaveSessionToStream(Stream, WithLogin);
    Stream.SetPosition(0);
    TDatabaseTranslationMemory& R = Blank();
    R.LoadSessionFromStream(Stream);
    EXPECT_EQ(Stream.Remaining(), 0);
    EXPECT_EQ(R.GetLanguage(), "en");
    EXPECT_EQ(R.GetDatabase()->GetDatabaseType(), Db.GetDatabaseType());
    EXPECT_EQ(R.GetDatabase()->GetDatabaseName(), Db.GetDatabaseName());
    if (!WithLogin) {
      // No user: nothing to reconnect with until one logs in.
      EXPECT_EQ(R.GetUser(), nullptr);
      ASSERT_TRUE(R.Login(u"quillory", u"parnovedik"));
    } else {
      ASSERT_NE(R.GetUser(), nullptr);
      EXPECT_EQ(R.GetUserName(), u"quillory");
      ASSERT_TRUE(R.Reconnect());
    }
    EXPECT_EQ(Translations(R, u"Open the file"), std::vector<WideString>{u"Datei öffnen"});
    R.Disconnect(false);
  }
  // The session holds no password, only the stored form: a password changed since logs nobody in.
  TMemoryStream Stream;
  Source().SaveSessionToStream(Stream, true);
  EXPECT_EQ(Stream.DataString().find("parnovedik"), std::string::npos);
  ASSERT_TRUE(Source().ChangePassword(u"parnovedik", u"another one"));
  Stream.SetPosition(0);
  TDatabaseTranslationMemory& R = Blank();
  R.LoadSessionFromStream(Stream);
  EXPECT_EQ(R.GetUser(), nullptr);
}

TEST_P(TmSession, XmlRestoresAndOmitsTheLoginWithoutOne) {
  // The connection's attributes carry its password only when it is to be kept.
  Source().GetDatabase()->SavePassword = true;
  TQlXmlTag Tag(xkElement, u"session", {});
  Source().SaveSessionToXml(Tag, true);
  EXPECT_EQ(Tag.Name(), u"tm");
  EXPECT_EQ(Tag.Attributes().ReadString(u"user"), u"quillory");
  EXPECT_FALSE(Tag.Attributes().ReadString(u"password").empty());
  EXPECT_EQ(Tag.Attributes().ReadInteger(u"version", 0), TmCurrentVersion);
  EXPECT_EQ(Tag.Attributes().ReadString(u"language"), u"en");
  ASSERT_NE(Tag.FindChild(u"database"), nullptr);
  TDatabaseTranslationMemory& R = Blank();
  R.LoadSessionFromXml(Tag);
  ASSERT_NE(R.GetUser(), nullptr);
  ASSERT_TRUE(R.Reconnect());
  EXPECT_EQ(Translations(R, u"open the file").size(), 1u);
  R.Disconnect(false);

  TQlXmlTag Plain(xkElement, u"tm", {});
  Source().SaveSessionToXml(Plain, false);
  EXPECT_TRUE(Plain.Attributes().ReadString(u"user").empty());
  EXPECT_TRUE(Plain.Attributes().ReadString(u"password").empty());
  // A restore on a connected memory is a programming error.
  EXPECT_THROW(Source().LoadSessionFromXml(Plain), EAssertionFailed);
}

// An element that cannot be restored leaves the memory as it was: language, connection and the
// connection's own settings.
TEST_P(TmSession, XmlThatIsRefusedChangesNothing) {
  const std::string NotHex(48, 'z');
  const std::string Type = DatabaseDataOf(Db.GetDatabaseType()).ShortName;
  struct TRow {
    const char* Name;
    std::string Xml;
    bool Connected;  // restored into the connected memory (an assertion) or a blank one
  };
  const TRow Rows[] = {
      {"DatabasePasswordNotHex",
       "<tm language=\"fr\"><database type=\"" + Type + "\" name=\"/elsewhere\" user=\"u\" password=\"" + NotHex +
           "\"/></tm>",
       false},
      {"UserPasswordNotHex",
       "<tm language=\"fr\" user=\"u\" password=\"" + NotHex + "\"><database type=\"" + Type + "\" name=\"/elsewhere\"/></tm>",
       false},
      {"WhileConnected", "<tm language=\"fr\"><database type=\"" + Type + "\" name=\"/elsewhere\"/></tm>", true},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TQlXmlFile File;
    TMemoryStream Input(Row.Xml);
    File.LoadFromStream(Input);
    ASSERT_NE(File.Root(), nullptr);
    TDatabaseTranslationMemory& M = Row.Connected ? Source() : Blank();
    if (!Row.Connected) {
      M.GetDatabase()->CreateConnection(Db.GetDatabaseType(), {}, u"before", {}, {}, {}, {}, false);
      M.GetDatabase()->AfterConnectSQL = "SELECT 1";
    }
    const AnsiString Language = M.GetLanguage();
    const WideString Name = M.GetDatabase()->GetDatabaseName();
    if (Row.Connected) {
      EXPECT_THROW(M.LoadSessionFromXml(*File.Root()), EAssertionFailed);
    } else {
      try {
        M.LoadSessionFromXml(*File.Root());
        ADD_FAILURE() << "restored";
      } catch (const TmException& E) {
        EXPECT_EQ(E.Message(), res::STmSessionTruncated);
      }
      EXPECT_EQ(M.GetDatabase()->AfterConnectSQL, "SELECT 1");
      EXPECT_EQ(M.GetDatabase()->GetDatabaseType(), Db.GetDatabaseType());
    }
    EXPECT_EQ(M.GetLanguage(), Language);
    EXPECT_EQ(M.GetDatabase()->GetDatabaseName(), Name);
  }
}

// A memory made without a connection starts from an empty one, which a session fills: one that
// is refused leaves it empty, and the memory still ends cleanly.
TEST(TmSessionWithoutConnection, RefusedSessionLeavesTheEmptyConnection) {
  auto M = std::make_unique<TDBISAMTranslationMemory>("xx", false, 0, nullptr);
  ASSERT_NE(M->GetDatabase(), nullptr);
  TMemoryStream Cut(std::string("\0\0", 2));
  EXPECT_THROW(M->LoadSessionFromStream(Cut), TmException);
  EXPECT_TRUE(M->GetDatabase()->GetDatabaseName().empty());
  EXPECT_EQ(M->GetLanguage(), "xx");
  M.reset();
}

TEST_P(TmSession, CutShortOtherVersionOrOtherBackEndGiveClearErrors) {
  TMemoryStream Stream;
  Source().SaveSessionToStream(Stream, true);
  const std::string Whole = Stream.DataString();
  // Every cut: an error with the session message (never a crash, never a half-set memory).
  for (size_t Length = 0; Length < Whole.size(); ++Length) {
    SCOPED_TRACE(Length);
    TMemoryStream Cut(Whole.substr(0, Length));
    TDatabaseTranslationMemory& R = Blank();
    try {
      R.LoadSessionFromStream(Cut);
      ADD_FAILURE() << "restored from a cut session";
    } catch (const TmException& E) {
      EXPECT_EQ(E.Message(), res::STmSessionTruncated);
    }
    EXPECT_TRUE(R.GetDatabase()->GetDatabaseName().empty());
  }
  struct TRow {
    const char* Name;
    size_t Offset;
    std::string Bytes;
    const char16_t* Says;  // nullptr: the type assertion
  };
  const size_t VersionAt = 1 + 4 + 2;  // type, language "en"
  const TRow Rows[] = {
      {"NewerVersion", VersionAt, std::string("\x04\x00\x09\x00", 4), u"another version (589828)"},
      {"NegativeVersion", VersionAt, std::string("\xFF\xFF\xFF\xFF", 4), u"another version (-1)"},
      {"UnknownBackEnd", 0, "\xC8", res::STmSessionTruncated},
      {"OtherBackEnd", 0, std::string(1, static_cast<char>(Db.GetDatabaseType() == dtDbisam ? dtMySQL : dtDbisam)),
       nullptr},
      {"LanguageLongerThanTheStream", 1, "\xFF\xFF\x00\x00", res::STmSessionTruncated},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    std::string Bytes = Whole;
    Bytes.replace(Row.Offset, Row.Bytes.size(), Row.Bytes);
    TMemoryStream Changed(Bytes);
    TDatabaseTranslationMemory& R = Blank();
    if (!Row.Says) {
      EXPECT_THROW(R.LoadSessionFromStream(Changed), EAssertionFailed);
      continue;
    }
    try {
      R.LoadSessionFromStream(Changed);
      ADD_FAILURE() << "restored";
    } catch (const TmException& E) {
      EXPECT_NE(E.Message().find(Row.Says), WideString::npos) << WideToUtf8(E.Message());
    }
  }
}

// ---- a server that ends during a run ----------------------------------------------------------------

TEST(TmServerCrash, ClearErrorAndContentIntactAfterRestart) {
  RegisterSnowballStemmers();
  dbtest::TMariaDbTestServer& Server = dbtest::TMariaDbTestServer::Instance();
  if (!Server.Available()) {
    ASSERT_TRUE(Server.Error().empty()) << Server.Error();
    GTEST_SKIP() << Server.SkipReason();
  }
  tmtest::TTmTempFolder Temp("qpr2q7p-tmcrash");
  TQlDatabase Db;
  tmtest::ConnectEngine(Db, tmtest::teMariaDb, Temp.Path());
  IQlTranslationMemory M = CreateTranslationMemory("en", Db, true, tmoFuzzy | tmoMultiUser);
  ASSERT_TRUE(M->Login(u"quillory", u"parnovedik"));
  std::vector<WideString> Errors;
  M->SetOnError([&](TTmTranslationMemory&, const WideString& Message) { Errors.push_back(Message); });
  // Pairs stored one by one while the server is killed from another thread.
  std::atomic<int> Stored{0};
  std::atomic<bool> RunEnded{false};
  std::thread Killer([&] {
    // Also when the run ended early (an error before the 20th pair): the checks below say so.
    while (Stored < 20 && !RunEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Server.Crash(false);
  });
  std::vector<int> Confirmed;
  for (int I = 0; I < 2000 && Errors.empty(); ++I) {
    const WideString Native = Utf8ToWide("Entry number " + std::to_string(I) + " of the run");
    if (M->AddTranslation(Native, Native + u" (de)", -1, tmsReady, "de", nullptr)) Confirmed.push_back(I);
    ++Stored;
  }
  RunEnded = true;
  Killer.join();
  ASSERT_EQ(Errors.size(), 1u) << "the run went on without its server";
  // The client library's own words say what happened.
  const std::string Said = WideToUtf8(Errors[0]);
  EXPECT_TRUE(Said.find("server") != std::string::npos || Said.find("connect") != std::string::npos) << Said;
  // Asking again without a server: an error, not a hang or a crash.
  EXPECT_FALSE(M->AddTranslation(u"After the end", u"Danach", -1, tmsReady, "de", nullptr));
  EXPECT_EQ(Errors.size(), 2u);

  ASSERT_TRUE(Server.Crash(true)) << Server.Error();
  M->Disconnect(false);
  ASSERT_TRUE(M->Reconnect());
  // Every pair confirmed is there, whole, and nothing half-stored is.
  auto Count = [&](const AnsiString& Sql) {
    auto Q = M->GetDatabase()->CreateQuery(Sql, false);
    M->GetDatabase()->OpenDataSet(*Q);
    return Q->Field(0).Value().AsInteger();
  };
  // The pair whose commit was on its way when the server ended may be stored though its answer
  // was lost; it is then stored whole, like every other.
  const int64_t Natives = Count("SELECT COUNT(*) FROM QLSEGMENT WHERE NATIVE=1");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QLSEGMENT WHERE NATIVE=0"), Natives) << "no pair is half-stored";
  EXPECT_GE(Natives, static_cast<int64_t>(Confirmed.size()));
  EXPECT_LE(Natives, static_cast<int64_t>(Confirmed.size()) + 1);
  for (const int I : Confirmed) {
    const WideString Native = Utf8ToWide("Entry number " + std::to_string(I) + " of the run");
    std::vector<WideString> Found;
    M->FindTranslations(
        Native, "de", fmtPercentage, 1.0, 0,
        [&](TTmTranslationMemory&, const TTmSegmentObject&, const TTmSegmentObject& T, double) {
          Found.push_back(T.GetText());
          return true;
        },
        false, false);
    ASSERT_EQ(Found, std::vector<WideString>{Native + u" (de)"}) << I;
  }
  // And the memory takes new pairs again.
  EXPECT_TRUE(M->AddTranslation(u"After the restart", u"Nach dem Neustart", -1, tmsReady, "de", nullptr));
  M->Disconnect(false);
}

}  // namespace
}  // namespace ql
