// The remote memory through a private naming service and the test server (over the embedded
// memory): the translate-from-memory scenario against the embedded memory, what travels on the
// wire, and what the client says when the service is missing, refuses or stops answering.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/exceptions.h"
#include "tm/corbalib/orb_thread.h"
#include "tm/corbalib/remote_strings.h"
#include "tm/corbalib/tests/remote_test_rig.h"
#include "tm/corbalib/tm_client.h"
#include "tm/ql_database.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_locks.h"
#include "tm/tm_schema.h"
#include "tm/tm_stemmers.h"

namespace ql {
namespace {

using remotetest::TRemoteRig;

struct TFound {
  WideString Source, Translation;
  double Score;
  int Status;
  bool operator==(const TFound& O) const {
    return Source == O.Source && Translation == O.Translation && std::abs(Score - O.Score) < 1e-9 && Status == O.Status;
  }
};

void PrintTo(const TFound& F, std::ostream* Os) {
  *Os << WideToUtf8(F.Source) << " -> " << WideToUtf8(F.Translation) << " " << F.Score << " s" << F.Status;
}

std::vector<TFound> Find(TTmTranslationMemory& M, WideStringView Text, const AnsiString& Target, double MinMatch,
                         uint8_t MinStatus = 0) {
  std::vector<TFound> Result;
  M.FindTranslations(
      Text, Target, fmtPercentage, MinMatch, MinStatus,
      [&](TTmTranslationMemory&, const TTmSegmentObject& S, const TTmSegmentObject& T, double Score) {
        Result.push_back({S.GetText(), T.GetText(), Score, T.Status});
        return true;
      },
      false, false);
  return Result;
}

class RemoteMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string Reason = remotetest::SkipReason();
    if (!Reason.empty()) GTEST_SKIP() << Reason;
    RegisterSnowballStemmers();
    RegisterRemoteTranslationMemory();
    SetRemoteCallTimeout(std::chrono::seconds(20));
  }
  void TearDown() override { SetTmLockFolder({}); }

  // A connection to the rig's naming service.
  static std::unique_ptr<TQlDatabase> Connection(const TRemoteRig& Rig, std::u16string Host = u"127.0.0.1") {
    auto Db = std::make_unique<TQlDatabase>();
    Db->CreateConnection(dtQlTMServer, {}, Rig.PortText(), Host, {}, {}, {}, false);
    return Db;
  }
  // The message of what Make raises, or "(nothing)".
  template <class F>
  static std::string MessageOf(F&& Make) {
    try {
      Make();
    } catch (const Exception& E) {
      return E.what();
    }
    return "(nothing)";
  }
};

// The pairs of a small project: hotkeys, a long text, statuses, two languages.
const struct {
  const char16_t* Native;
  const char16_t* Translation;
  uint8_t Status;
  const char* Language;
} ProjectPairs[] = {
    {u"&Open the file", u"Datei ö&ffnen", tmsReady, "de"},
    {u"Close the file", u"Datei schließen", tmsTranslated, "de"},
    {u"Close all files", u"Alle Dateien schließen", tmsQA, "de"},
    {u"Save the file as", u"Datei speichern unter", tmsReady, "de"},
    {u"Close the file", u"Fermer le fichier", tmsReady, "fr"},
    {u"Print the current page", u"Aktuelle Seite drucken", tmsInvalid, "de"},
};

TEST_F(RemoteMemory, TranslateFromMemoryGivesWhatTheEmbeddedMemoryGives) {
  TRemoteRig Rig;
  ASSERT_EQ(Rig.Error(), "");
  // The embedded memory the comparison runs against, filled the same way.
  SetTmLockFolder((Rig.Folder() / "locks").string());
  TQlDatabase LocalDb;
  LocalDb.CreateConnection(dtDbisam, {}, Utf8ToWide((Rig.Folder() / "local").string()), {}, {}, {}, {}, false);
  IQlTranslationMemory Local = CreateTranslationMemory("en", LocalDb, true, tmoFuzzy);
  ASSERT_TRUE(Local->Login(TmDefaultUserName, TmDefaultUserPassword));

  auto Db = Connection(Rig);
  ASSERT_TRUE(TranslationMemoryExists(*Db));
  IQlTranslationMemory Remote = CreateTranslationMemory("en", *Db, false, 0);
  ASSERT_TRUE(dynamic_cast<TTranslationMemoryClient*>(Remote.get()));
  EXPECT_FALSE(Remote->IsConnected());
  ASSERT_TRUE(Remote->Login(TmDefaultUserName, TmDefaultUserPassword));
  EXPECT_TRUE(Remote->IsConnected());
  EXPECT_EQ(Remote->GetUserName(), TmDefaultUserName);
  EXPECT_NE(Remote->GetUser()->GetId(), -1);
  EXPECT_NE(WideToUtf8(Remote->GetVersionText()).find("Test server"), std::string::npos);

  for (IQlTranslationMemory* M : {&Local, &Remote}) {
    auto Document = (*M)->AddDocument(u"project.qpr", "en", u"The project");
    ASSERT_TRUE(Document);
    EXPECT_EQ(Document->Name, u"project.qpr");
    for (const auto& P : ProjectPairs)
      ASSERT_TRUE((*M)->AddTranslation(P.Native, P.Translation, -1, P.Status, P.Language, Document.get()));
    (*M)->LoadLanguages();
  }
  // The language cache came over the enumeration.
  EXPECT_EQ(Remote->GetLanguageId("de", false), Local->GetLanguageId("de", false));
  EXPECT_NE(Remote->GetLanguageId("fr", false), -1);

  const struct {
    const char16_t* Text;
    const char* Target;
    double MinMatch;
    uint8_t MinStatus;
    size_t Expected;
  } Lookups[] = {
      {u"&Open the file", "de", 1.0, 0, 1},   {u"Open the file", "de", 1.0, 0, 0},
      {u"Close the file", "de", 1.0, 0, 1},   {u"Close the file", "fr", 1.0, 0, 1},
      {u"Close the file", "de", 1.0, tmsQA, 0}, {u"Close the files", "de", 0.5, 0, 4},
      {u"Print the current pages", "de", 0.5, 0, 1},   {u"Nothing like it", "de", 0.5, 0, 0},
  };
  for (const auto& L : Lookups) {
    SCOPED_TRACE(WideToUtf8(L.Text) + " " + L.Target + " " + std::to_string(L.MinMatch));
    const auto Expected = Find(*Local, L.Text, L.Target, L.MinMatch, L.MinStatus);
    EXPECT_EQ(Expected.size(), L.Expected);
    EXPECT_EQ(Find(*Remote, L.Text, L.Target, L.MinMatch, L.MinStatus), Expected);
  }

  // Enumerations through the callback: documents, then users.
  std::vector<WideString> Names;
  int DocumentId = -1;
  Remote->EnumAllObjects(TTmDocumentObject::StaticClass(), false, [&](TTmTranslationMemory&, TTmBaseObject& R) {
    Names.push_back(static_cast<TTmDocumentObject&>(R).Name + u"|" + static_cast<TTmDocumentObject&>(R).Description);
    DocumentId = static_cast<TTmDocumentObject&>(R).GetId();
    return true;
  });
  EXPECT_EQ(Names, std::vector<WideString>{u"project.qpr|The project"});
  Names.clear();
  Remote->EnumAllObjects(TTmUserObject::StaticClass(), false, [&](TTmTranslationMemory&, TTmBaseObject& R) {
    Names.push_back(static_cast<TTmUserObject&>(R).Name);
    return false;  // one is enough
  });
  EXPECT_EQ(Names, std::vector<WideString>{TmDefaultUserName});

  // Deleting the document reports progress through the callback.
  auto Found = Remote->FindObject(TTmDocumentObject::StaticClass(), "ID", false, {TQlVariant(DocumentId)});
  ASSERT_TRUE(Found);
  int Position = -1, Total = -1;
  EXPECT_FALSE(Remote->GetProgress(Position, Total));
  EXPECT_TRUE(Remote->DeleteObject(*Found, nullptr));
  EXPECT_TRUE(Remote->GetProgress(Position, Total));
  EXPECT_EQ(Position, 4);
  EXPECT_EQ(Total, 4);

  Remote->Disconnect(false);
  EXPECT_FALSE(Remote->IsConnected());
  const std::string Calls = Rig.Calls();
  EXPECT_NE(Calls.find("log_out"), std::string::npos);
  // The password never reaches the server's log of calls.
  EXPECT_EQ(Calls.find(WideToUtf8(TmDefaultUserPassword)), std::string::npos);
}

}  // namespace
}  // namespace ql
