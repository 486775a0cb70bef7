// The remote memory through a private naming service and the test server (over the embedded
// memory): the translate-from-memory scenario against the embedded memory, what travels on the
// wire, and what the client says when the service is missing, refuses or stops answering.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <omniORB4/CORBA.h>

#include "core/exceptions.h"
#include "core/task.h"
#include "tm/corbalib/orb_thread.h"
#include "tm/corbalib/remote_strings.h"
#include "platform/tests/wait_until.h"
#include "tm/corbalib/tests/remote_test_rig.h"
#include "tm/corbalib/tm_client.h"
#include "tm/database/ql_database.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_locks.h"
#include "tm/tm_schema.h"
#include "tm/tm_stemmers.h"

namespace ql {
namespace {

using remotetest::TRemoteRig;

// Drives the remote client end to end: a test starts a TRemoteRig, connects through a dtQlTMServer
// database, logs in and then checks both what the client returns and what the server logged in
// Rig.Calls(). Lookups are gathered as TFound values, so remote results can be compared directly
// with those of an embedded memory. The call timeout, the lock folder and the ORB thread are
// shared by the whole process, so tests that change the timeout depend on the fixture to set it
// again. The ORB thread lives as long as some client does, which makes the order in which clients
// are created and freed matter.
struct TFound {
  WideString Source, Translation;
  double Score;
  int Status;
  // Vectors of results are compared element by element, so the order of the matches counts too.
  // Scores may differ by less than 1e-9; texts and status must be equal.
  bool operator==(const TFound& O) const {
    return Source == O.Source && Translation == O.Translation && std::abs(Score - O.Score) < 1e-9 && Status == O.Status;
  }
};

// GoogleTest finds this overload by argument lookup and uses it to print readable pairs when a
// comparison of results fails.
void PrintTo(const TFound& F, std::ostream* Os) {
  *Os << WideToUtf8(F.Source) << " -> " << WideToUtf8(F.Translation) << " " << F.Score << " s" << F.Status;
}

// Collects the matches in the order they are reported. MinMatch is a fraction, so 0.75 asks for 75
// percent, and the recorded status is the translation's, not the source segment's.
std::vector<TFound> Find(TTmTranslationMemory& M, WideStringView Text, const AnsiString& Target, double MinMatch,
                         uint8_t MinStatus = 0) {
  std::vector<TFound> Result;
  M.FindTranslations(
      Text, Target, fmtPercentage, MinMatch, MinStatus,
      [&](TTmTranslationMemory&, const TTmSegmentObject& S, const TTmSegmentObject& T, double Score) {
        Result.push_back({S.GetText(), T.GetText(), Score, T.Status});
        // Returning true asks for the next match; false would end the search early.
        return true;
      },
      false, false);
  return Result;
}

class RemoteMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string Reason = remotetest::SkipReason();
    // The skip returns from SetUp, so nothing below is registered and the test body does not run.
    if (!Reason.empty()) GTEST_SKIP() << Reason;
    RegisterSnowballStemmers();
    RegisterRemoteTranslationMemory();
    // Some tests lower this limit to one or two seconds, so every test starts again from a
    // generous one.
    SetRemoteCallTimeout(std::chrono::seconds(20));
  }
  void TearDown() override { SetTmLockFolder({}); }

  // A connection to the rig's naming service.
  static std::unique_ptr<TQlDatabase> Connection(const TRemoteRig& Rig, std::u16string Host = u"127.0.0.1") {
    auto Db = std::make_unique<TQlDatabase>();
    // For this database type the port goes in the place of the database name and the host in that
    // of the address; GetDatabaseName() and GetAddress() return them again.
    Db->CreateConnection(dtQlTMServer, {}, Rig.PortText(), Host, {}, {}, {}, false);
    return Db;
  }
  // The message of what Make raises, or "(nothing)".
  template <class F>
  static std::string MessageOf(F&& Make) {
    // Only the program's own Exception is turned into text; another type passes through and fails
    // the test. "(nothing)" keeps "no exception" apart from an exception with an empty message.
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
  // "Close the file" occurs once for German and once for French, so a lookup that ignored the
  // target language would find one match too many.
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
  // Here the third argument is a folder instead of a port. It lies inside the rig's folder, next
  // to the lock folder set above.
  TQlDatabase LocalDb;
  LocalDb.CreateConnection(dtDbisam, {}, Utf8ToWide((Rig.Folder() / "local").string()), {}, {}, {}, {}, false);
  IQlTranslationMemory Local = CreateTranslationMemory("en", LocalDb, true, tmoFuzzy);
  ASSERT_TRUE(Local->Login(TmDefaultUserName, TmDefaultUserPassword));

  auto Db = Connection(Rig);
  ASSERT_TRUE(TranslationMemoryExists(*Db));
  IQlTranslationMemory Remote = CreateTranslationMemory("en", *Db, false, 0);
  ASSERT_TRUE(dynamic_cast<TTranslationMemoryClient*>(Remote.get()));
  // Creating the client reaches the service but opens no session; that takes Login.
  EXPECT_FALSE(Remote->IsConnected());
  ASSERT_TRUE(Remote->Login(TmDefaultUserName, TmDefaultUserPassword));
  EXPECT_TRUE(Remote->IsConnected());
  EXPECT_EQ(Remote->GetUserName(), TmDefaultUserName);
  EXPECT_NE(Remote->GetUser()->GetId(), -1);
  EXPECT_NE(WideToUtf8(Remote->GetVersionText()).find("Test server"), std::string::npos);

  // Both memories get the same calls in the same order, so a difference in the lookups below must
  // come from the way through the service.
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
  // An id of -1 would mean that the language is missing from the cache.
  EXPECT_NE(Remote->GetLanguageId("fr", false), -1);

  const struct {
    const char16_t* Text;
    const char* Target;
    double MinMatch;
    uint8_t MinStatus;
    // A fixed count keeps the comparison from passing when both memories find nothing. "Close the
    // files" at 0.5 gives 4: the German pairs for open, close, close all and save, without the
    // French pair or the unrelated "Print" one. "Open the file" without "&" gives 0 at 1.0,
    // because the hotkey is part of an exact match.
    size_t Expected;
  } Lookups[] = {
      {u"&Open the file", "de", 1.0, 0, 1},   {u"Open the file", "de", 1.0, 0, 0},
      {u"Close the file", "de", 1.0, 0, 1},   {u"Close the file", "fr", 1.0, 0, 1},
      {u"Close the file", "de", 1.0, tmsQA, 0}, {u"Close the files", "de", 0.5, 0, 4},
      {u"Print the current pages", "de", 0.5, 0, 1},   {u"Nothing like it", "de", 0.5, 0, 0},
  };
  for (const auto& L : Lookups) {
    SCOPED_TRACE(WideToUtf8(L.Text) + " " + L.Target + " " + std::to_string(L.MinMatch));
    // The embedded result is checked against the table first and then serves as the expectation
    // for the remote one.
    const auto Expected = Find(*Local, L.Text, L.Target, L.MinMatch, L.MinStatus);
    EXPECT_EQ(Expected.size(), L.Expected);
    EXPECT_EQ(Find(*Remote, L.Text, L.Target, L.MinMatch, L.MinStatus), Expected);
  }

  // Enumerations through the callback: documents, then users.
  std::vector<WideString> Names;
  int DocumentId = -1;
  Remote->EnumAllObjects(TTmDocumentObject::StaticClass(), false, [&](TTmTranslationMemory&, TTmBaseObject& R) {
    Names.push_back(static_cast<TTmDocumentObject&>(R).Name + u"|" + static_cast<TTmDocumentObject&>(R).Description);
    // The id was given out by the server, so it is kept here for the search and the deletion
    // further down.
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
  // Before any operation has reported progress there is nothing to read, so the call returns
  // false. After the deletion the last report can still be read, with the position equal to the
  // total.
  EXPECT_FALSE(Remote->GetProgress(Position, Total));
  EXPECT_TRUE(Remote->DeleteObject(*Found, nullptr));
  EXPECT_TRUE(Remote->GetProgress(Position, Total));
  EXPECT_EQ(Position, 4);
  EXPECT_EQ(Total, 4);

  Remote->Disconnect(false);
  EXPECT_FALSE(Remote->IsConnected());
  // Read after Disconnect, so that the log includes the log-out.
  const std::string Calls = Rig.Calls();
  EXPECT_NE(Calls.find("log_out"), std::string::npos);
  // The password never reaches the server's log of calls.
  EXPECT_EQ(Calls.find(WideToUtf8(TmDefaultUserPassword)), std::string::npos);
}

// A client of a fresh rig, logged in, with a document.
struct TLoggedIn {
  // Fatal assertions need a function returning void and cannot stand in a constructor, so a failed
  // login is only recorded here. Tests that cannot go on without the document check it themselves.
  explicit TLoggedIn(TRemoteRig& Rig, const char16_t* DocumentName = u"doc.qpr")
      : Db(RemoteMemoryConnection(Rig)), Client("en", true, 0, *Db) {
    EXPECT_TRUE(Client.Login(TmDefaultUserName, TmDefaultUserPassword));
    Document = Client.AddDocument(DocumentName, "en", u"");
  }
  static std::unique_ptr<TQlDatabase> RemoteMemoryConnection(const TRemoteRig& Rig) {
    auto Db = std::make_unique<TQlDatabase>();
    Db->CreateConnection(dtQlTMServer, {}, Rig.PortText(), u"127.0.0.1", {}, {}, {}, false);
    return Db;
  }
  // The order of the members matters: Client is built from *Db, so Db comes first. Destruction
  // runs backwards and frees the document and the client before the connection.
  std::unique_ptr<TQlDatabase> Db;
  TTranslationMemoryClient Client;
  std::unique_ptr<TTmDocumentObject> Document;
};

size_t CountOf(const std::string& Text, const std::string& Part) {
  size_t N = 0;
  // The search resumes one character after the last hit, so overlapping occurrences count
  // separately: "aa" is found twice in "aaa". Part must not be empty, or every position would
  // count.
  for (size_t P = Text.find(Part); P != std::string::npos; P = Text.find(Part, P + 1)) ++N;
  return N;
}

TEST_F(RemoteMemory, ArgumentsTravelInTheServicesForms) {
  TRemoteRig Rig;
  ASSERT_EQ(Rig.Error(), "");
  TLoggedIn C(Rig);
  ASSERT_TRUE(C.Document);
  // No hotkey is an empty string (a string cannot carry the NUL character); statuses are shifted by one.
  ASSERT_TRUE(C.Client.AddTranslation(u"Save", u"Speichern", -1, tmsInvalid, "de", C.Document.get()));
  ASSERT_TRUE(C.Client.AddTranslation(u"&Open", u"Ö&ffnen", -1, tmsReady, "de", C.Document.get()));
  Find(C.Client, u"Save", "de", 1.0);
  Find(C.Client, u"Save", "de", 0.75, tmsQA);
  const std::string Calls = Rig.Calls();
  // The "&" is taken out of the text and the letter behind it travels on its own: "Ö&ffnen" goes
  // out as "Öffnen" with hotkey "f". A match of 1.0 travels as kind 0 with min 100, 0.75 as kind 2
  // with min 75, and the minimum status tmsQA, locally 2, as 3.
  for (const char* Expected :
       {"doc.qpr en>de native=[Save] hotkey=[] translation=[Speichern] hotkey=[] status=1",
        "doc.qpr en>de native=[Open] hotkey=[O] translation=[\xC3\x96" "ffnen] hotkey=[f] status=4",
        "text=[Save] hotkey=[] en>de kind=0 min=100 status=1", "text=[Save] hotkey=[] en>de kind=2 min=75 status=3"})
    EXPECT_NE(Calls.find(Expected), std::string::npos) << Expected << "\n" << Calls;
  // A text a string would cut short is refused before anything is sent.
  const std::string Message = MessageOf([&] {
    // The length 9 is given because a plain literal would end at the NUL and leave just "Save",
    // which can be sent.
    C.Client.AddTranslation(std::u16string(u"Save\0 all", 9), u"x", -1, tmsReady, "de", C.Document.get());
  });
  EXPECT_NE(Message.find("U+0000"), std::string::npos) << Message;
  EXPECT_NE(MessageOf([&] { Find(C.Client, u"a\xD800", "de", 1.0); }).find("U+D800"), std::string::npos);
  // Two of each are the accepted calls from above, so neither refused text reached the server. The
  // trailing space in the search text ends the operation's name.
  EXPECT_EQ(CountOf(Rig.Calls(), "add_translation "), 2u);
  EXPECT_EQ(CountOf(Rig.Calls(), "translate "), 2u);
}

TEST_F(RemoteMemory, TextsThatAreNotUtf8FromTheServerAreReplacedNotPassedOn) {
  TRemoteRig Rig({"--bad-utf8"});
  ASSERT_EQ(Rig.Error(), "");
  TLoggedIn C(Rig);
  EXPECT_NE(C.Client.GetVersionText().find(u" \uFFFD( \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD\uFFFD\uFFFD \uFFFD\uFFFD"),
            WideString::npos);
  ASSERT_TRUE(C.Client.AddTranslation(u"Save", u"Speichern", -1, tmsReady, "de", C.Document.get()));
  const auto Found = Find(C.Client, u"Save", "de", 1.0);
  // Fatal, because the next line reads the first element.
  ASSERT_EQ(Found.size(), 1u);
  // The valid beginning of the text survives, and each of the two broken bytes after it becomes
  // one mark.
  EXPECT_EQ(Found[0].Translation, u"Speichern\uFFFD\uFFFD");
  std::vector<WideString> Descriptions;
  C.Client.EnumAllObjects(TTmDocumentObject::StaticClass(), false, [&](TTmTranslationMemory&, TTmBaseObject& R) {
    Descriptions.push_back(static_cast<TTmDocumentObject&>(R).Description);
    return true;
  });
  // The document was added with an empty description, so the single mark stands for a byte the
  // server put there.
  EXPECT_EQ(Descriptions, std::vector<WideString>{u"\uFFFD"});
}

TEST_F(RemoteMemory, RecordsUsersAndWhatTheServiceDoesNotOffer) {
  TRemoteRig Rig;
  ASSERT_EQ(Rig.Error(), "");
  TLoggedIn C(Rig);
  TTranslationMemoryClient& M = C.Client;
  // Users: by name (case ignored) only; by id nothing.
  auto User = M.FindObject(TTmUserObject::StaticClass(), "NAME", false, {TQlVariant(WideString(u"QUILLORY"))});
  ASSERT_TRUE(User);
  EXPECT_EQ(static_cast<TTmUserObject&>(*User).Name, TmDefaultUserName);
  EXPECT_FALSE(M.FindObject(TTmUserObject::StaticClass(), "ID", false, {TQlVariant(1)}));
  // New users need their plain password, which user records never keep: refused without one.
  auto Ana = CreateTmObject<TTmUserObject>();
  Ana->Name = u"ana";
  Ana->Active = true;
  // Read has no bit of its own on the wire, modify is 2 and add is 1, which gives the "rights=3"
  // expected in the log below.
  Ana->Policy = tmrRead | tmrModify | tmrAdd;
  EXPECT_EQ(MessageOf([&] { M.InsertObject(*Ana); }), WideToUtf8(res::SRemoteNeedsPassword));
  EXPECT_EQ(CountOf(Rig.Calls(), "add_user"), 0u);
  // The password is handed over apart from the record and serves one call: the second InsertObject
  // below is refused again.
  M.SetUserPassword(u"s3cr\u00E9t");
  const int AnaId = M.InsertObject(*Ana);
  EXPECT_GE(AnaId, 0);
  EXPECT_NE(Rig.Calls().find("add_user ana rights=3"), std::string::npos);
  EXPECT_EQ(MessageOf([&] { M.InsertObject(*Ana); }), WideToUtf8(res::SRemoteNeedsPassword));  // used up
  {
    // A second client logs in while the first keeps its session, to show that the server really
    // stored the password and the rights.
    TTranslationMemoryClient AsAna("en", true, 0, *C.Db);
    ASSERT_TRUE(AsAna.Login(u"ana", u"s3cr\u00E9t"));
    EXPECT_EQ(AsAna.GetUser()->GetId(), AnaId);
    // Modify and add come back together with the fixed bits 97, although the local record had just
    // the read bit of these.
    EXPECT_EQ(AsAna.GetUserRights(), 97 | tmrModify | tmrAdd);
    EXPECT_TRUE(AsAna.GetUser()->Active);
  }
  // An update addresses the user by id, so the record needs the one the server gave out. The
  // password set below replaces the old one.
  Ana->SetId(AnaId);
  Ana->Policy = tmrRead;
  M.SetUserPassword(u"other");
  EXPECT_TRUE(M.UpdateObject(*Ana));
  EXPECT_NE(Rig.Calls().find("update_user " + std::to_string(AnaId) + " rights=0"), std::string::npos);
  {
    TTranslationMemoryClient AsAna("en", true, 0, *C.Db);
    // The old password is refused now, and the same client object can still log in with the new
    // one right after the failure.
    EXPECT_NE(MessageOf([&] { AsAna.Login(u"ana", u"s3cr\u00E9t"); }).find("Remote exception"), std::string::npos);
    ASSERT_TRUE(AsAna.Login(u"ana", u"other"));
    EXPECT_EQ(AsAna.GetUserRights(), 97);
  }
  // The search uses the plain ASCII beginning of the password, so it would find it however the
  // accented letter had been written to the log.
  EXPECT_EQ(Rig.Calls().find("s3cr"), std::string::npos);
  // Stop words: stored, found by language through remote conditions, deleted by language name.
  M.AddStopWord("en", u"the", 5);
  // Deleting a stop word sends the language's name, which the client looks up by id in its cache.
  // The cache is therefore loaded after the word, and with it the language, has been added.
  M.LoadLanguages();
  const int English = M.GetLanguageId("en", false);
  ASSERT_NE(English, -1);
  std::vector<WideString> Words;
  M.EnumObjects(TTmBlockWordObject::StaticClass(), "LANGID", false, false,
                [&](TTmTranslationMemory&, TTmBaseObject& R) {
                  Words.push_back(static_cast<TTmBlockWordObject&>(R).Data);
                  return true;
                },
                {TQlVariant(English)});
  EXPECT_EQ(Words, std::vector<WideString>{u"the"});
  // The server's log shows the local column LANGID under its remote name, so the condition was
  // translated before it was sent.
  EXPECT_NE(Rig.Calls().find("get_objects TMBlockWord LANGUAGEID_=" + std::to_string(English) + ";"), std::string::npos);
  auto Word = CreateTmObject<TTmBlockWordObject>();
  Word->Data = u"the";
  Word->Language = 999;  // not in the language cache: nothing is sent
  EXPECT_FALSE(M.DeleteObject(*Word, nullptr));
  EXPECT_EQ(CountOf(Rig.Calls(), "delete_block_word"), 0u);
  Word->Language = English;
  EXPECT_TRUE(M.DeleteObject(*Word, nullptr));
  // The id in the record was turned into the name "en" on the way. The count of one also confirms
  // that the attempt with the unknown language sent nothing.
  EXPECT_EQ(CountOf(Rig.Calls(), "delete_block_word en the"), 1u);
  // Operations without a remote counterpart are assertions naming them.
  std::vector<int> Ids;
  auto Document = CreateTmObject<TTmDocumentObject>();
  const struct {
    const char* Name;
    std::function<void()> Call;
    const char* Message;
  } Refused[] = {
      {"locks", [&] { M.GetLockIds(-1, Ids); }, "Not implemented in CORBA"},
      {"release", [&] { M.ReleaseLocks(-1); }, "Not implemented in CORBA"},
      {"segment update", [&] { M.UpdateSegment(1, u"x", 0); }, "Not implemented yet in CORBA"},
      {"insert a document", [&] { M.InsertObject(*Document); }, "Add object not implemented for: TTmDocumentObject"},
      {"enumerate segments", [&] { M.EnumAllObjects(TTmSegmentObject::StaticClass(), false, nullptr); },
       "Case not implemented for object search TTmSegmentObject"},
  };
  for (const auto& R : Refused) {
    SCOPED_TRACE(R.Name);
    const std::string Message = MessageOf(R.Call);
    EXPECT_NE(Message.find(R.Message), std::string::npos) << Message;
    // The assertion's source name is part of its message, which tells these refusals apart from
    // errors the server sent.
    EXPECT_NE(Message.find("TmCorba"), std::string::npos) << Message;
  }
}

TEST_F(RemoteMemory, ChangingTheConnectionKeepsACopyOfItsOwn) {
  TRemoteRig Rig;
  ASSERT_EQ(Rig.Error(), "");
  TLoggedIn C(Rig);
  const std::vector<AnsiString> Names = GetServantNames();
  EXPECT_NE(std::find(Names.begin(), Names.end(), "TranslationMemoryC"), Names.end());
  {
    TQlDatabase Other;
    Other.CreateConnection(dtQlTMServer, {}, u"2809", u"translation-memory.example.org", {}, {}, {}, false);
    // Other is destroyed at the end of this block. The address and port read below can therefore
    // come only from a copy the client made.
    C.Client.SetDatabase(&Other, false);
  }
  // Its own connection again, then none: the copy it holds stays whole.
  C.Client.SetDatabase(C.Client.GetDatabase(), false);
  C.Client.SetDatabase(nullptr, false);
  ASSERT_NE(C.Client.GetDatabase(), nullptr);
  EXPECT_EQ(C.Client.GetDatabase()->GetAddress(), u"translation-memory.example.org");
  EXPECT_EQ(C.Client.GetDatabase()->GetDatabaseName(), u"2809");
}

// ---- threads --------------------------------------------------------------------------------------------------

TEST_F(RemoteMemory, TwoClientsAtOnceShareOneOrbThread) {
  TRemoteRig Rig;
  ASSERT_EQ(Rig.Error(), "");
  {
    // This client ends with the block, but its pairs stay in the server's memory, where the next
    // two clients find them.
    TLoggedIn Filler(Rig);
    for (const auto& P : ProjectPairs)
      ASSERT_TRUE(Filler.Client.AddTranslation(P.Native, P.Translation, -1, P.Status, P.Language, Filler.Document.get()));
  }
  auto A = std::make_unique<TLoggedIn>(Rig, u"second.qpr");
  // A second client joins the running ORB thread, whatever its own address says.
  TQlDatabase Elsewhere;
  Elsewhere.CreateConnection(dtQlTMServer, {}, u"1", u"192.0.2.1", {}, {}, {}, false);
  // Nothing can be reached at the address given here, so creation and login succeed only because A
  // keeps the ORB thread running. B must be created while A is alive.
  auto B = std::make_unique<TTranslationMemoryClient>("en", true, 0, Elsewhere);
  ASSERT_TRUE(B->Login(TmDefaultUserName, TmDefaultUserPassword));
  const auto Expected = Find(A->Client, u"Close the files", "de", 0.5);
  ASSERT_EQ(Expected.size(), 4u);
  // Both threads may count at once, hence the atomic. Expected is only read while they run, so it
  // needs no lock.
  std::atomic<int> Mismatches{0};
  auto Work = [&](TTranslationMemoryClient& M) {
    for (int I = 0; I < 20; ++I)
      if (Find(M, u"Close the files", "de", 0.5) != Expected) ++Mismatches;
  };
  // std::thread copies its arguments, and std::ref passes the clients themselves. Both threads are
  // joined before either client is freed.
  std::thread TA(Work, std::ref(A->Client)), TB(Work, std::ref(*B));
  TA.join();
  TB.join();
  EXPECT_EQ(Mismatches.load(), 0);
  // Either may end first; the thread stops with the last.
  A.reset();
  ASSERT_NE(OrbThread(), nullptr);
  EXPECT_EQ(Find(*B, u"Close the files", "de", 0.5), Expected);
  B.reset();
  EXPECT_EQ(OrbThread(), nullptr);
}

TEST_F(RemoteMemory, ClosingOrFailingInsideACallbackIsSafe) {
  TRemoteRig Rig;
  ASSERT_EQ(Rig.Error(), "");
  TLoggedIn C(Rig);
  for (const auto& P : ProjectPairs)
    ASSERT_TRUE(C.Client.AddTranslation(P.Native, P.Translation, -1, P.Status, P.Language, C.Document.get()));
  // The client logs out while the server still reports matches.
  int Calls = 0;
  C.Client.FindTranslations(
      u"Close the files", "de", fmtPercentage, 0.5, 0,
      [&](TTmTranslationMemory& M, const TTmSegmentObject&, const TTmSegmentObject&, double) {
        // Only the first callback logs out, which is why the server's log holds exactly one
        // log_out.
        if (++Calls == 1) M.Disconnect(false);
        return true;
      },
      false, false);
  // Logging out does not cut the running search short: the three matches after the first still
  // reach the callback.
  EXPECT_EQ(Calls, 4);
  EXPECT_FALSE(C.Client.IsConnected());
  EXPECT_EQ(CountOf(Rig.Calls(), "log_out"), 1u);
  // A cancel raised inside a callback reaches the caller, and the server hears "stop".
  ASSERT_TRUE(C.Client.Login(TmDefaultUserName, TmDefaultUserPassword));
  Calls = 0;
  EXPECT_THROW(C.Client.FindTranslations(
                   u"Close the files", "de", fmtPercentage, 0.5, 0,
                   [&](TTmTranslationMemory&, const TTmSegmentObject&, const TTmSegmentObject&, double) -> bool {
                     ++Calls;
                     throw ECancelException();
                   },
                   false, false),
               ECancelException);
  // The exception left the first callback and no second one followed, although four matches were
  // waiting.
  EXPECT_EQ(Calls, 1);
}

TEST_F(RemoteMemory, ACallbackOutlivingItsTimedOutCallFindsNoClient) {
  TRemoteRig Rig;
  ASSERT_EQ(Rig.Error(), "");
  // Held by pointer so that the client can be freed in the middle of the test, while the server is
  // still busy with its call.
  auto C = std::make_unique<TLoggedIn>(Rig);
  for (const auto& P : ProjectPairs)
    ASSERT_TRUE(C->Client.AddTranslation(P.Native, P.Translation, -1, P.Status, P.Language, C->Document.get()));
  // Atomic because the first callback is still running on another thread when the timed-out call
  // has already returned. It refers to these locals, so the test must not end before it has.
  std::atomic<int> Calls{0};
  std::atomic<bool> FirstReturned{false};
  // Only the call under test runs with the short timeout: setting up may be slow on a busy machine.
  // The first callback outlasts the timeout by far, so a late timeout on a busy machine still ends
  // the call before the server can send the next one.
  SetRemoteCallTimeout(std::chrono::seconds(1));
  const std::string Message = MessageOf([&] {
    C->Client.FindTranslations(
        u"Close the files", "de", fmtPercentage, 0.5, 0,
        [&](TTmTranslationMemory&, const TTmSegmentObject&, const TTmSegmentObject&, double) {
          ++Calls;
          std::this_thread::sleep_for(std::chrono::milliseconds(2500));
          FirstReturned = true;
          return true;
        },
        false, false);
  });
  EXPECT_NE(Message.find("did not answer"), std::string::npos) << Message;
  // Freed right away: the callbacks the server still sends once the first returns find the call
  // ended.
  C.reset();
  // The callback still uses Calls and FirstReturned, so its return is awaited before anything
  // else. Waiting for the server's own log entry after that makes the count final.
  ASSERT_TRUE(test::WaitUntil([&] { return FirstReturned.load(); }, "the first callback to return"));
  ASSERT_TRUE(test::WaitUntil([&] { return Rig.Calls().find("callbacks ended") != std::string::npos; },
                              "the server to end its callbacks"))
      << Rig.Calls();
  // The client is gone by now, so a further match passed on would show up here as a second call.
  EXPECT_EQ(Calls.load(), 1);
}

TEST_F(RemoteMemory, ClearingAndDeletingADocumentOutlastTheCallTimeout) {
  // The server takes longer than the timeout over each operation, and over the version asked
  // after it: only the short calls fail.
  const struct {
    const char* Operation;
    // Whether the operation may outlast the limit. Each is delayed by 2.5 seconds against a limit
    // of one second.
    bool Completes;
  } Rows[] = {{"clear", true}, {"delete_document", true}, {"get_version", false}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Operation);
    TRemoteRig Rig({"--slow-in", Row.Operation, "2500", "--slow-in", "get_version", "2500"});
    ASSERT_EQ(Rig.Error(), "");
    TLoggedIn C(Rig);
    ASSERT_TRUE(C.Client.AddTranslation(u"Open", u"\u00D6ffnen", -1, tmsReady, "de", C.Document.get()));
    std::unique_ptr<TTmBaseObject> Document;
    C.Client.EnumAllObjects(TTmDocumentObject::StaticClass(), false, [&](TTmTranslationMemory&, TTmBaseObject& R) {
      // The record belongs to the enumeration, so a copy is kept for the deletion below. Returning
      // false stops after the first, and there is just one document.
      Document = CloneTmObject(R);
      return false;
    });
    ASSERT_TRUE(Document);
    // Lowered only after login, adding and enumerating are done, so a slow machine cannot fail the
    // preparation.
    SetRemoteCallTimeout(std::chrono::seconds(1));
    const std::string Operation = Row.Operation;
    const std::string Message = MessageOf([&] {
      if (Operation == "clear") C.Client.Clear(nullptr);
      else if (Operation == "delete_document") EXPECT_TRUE(C.Client.DeleteObject(*Document, nullptr));
      else C.Client.GetVersionText();
    });
    if (!Row.Completes) {
      EXPECT_NE(Message.find("did not answer"), std::string::npos) << Message;
    } else {
      // No exception may have come, and the enumeration below confirms that the operation really
      // finished on the server.
      EXPECT_EQ(Message, "(nothing)");
      int Documents = 0;
      C.Client.EnumAllObjects(TTmDocumentObject::StaticClass(), false, [&](TTmTranslationMemory&, TTmBaseObject&) {
        ++Documents;
        return true;
      });
      EXPECT_EQ(Documents, 0);
    }
    // The limit is back for the thread's next calls.
    EXPECT_NE(MessageOf([&] { C.Client.GetVersionText(); }).find("did not answer"), std::string::npos);
    // The next row starts a new rig and logs in again, which must not run under the one-second
    // limit.
    SetRemoteCallTimeout(std::chrono::seconds(20));
  }
}

// ---- bad input ---------------------------------------------------------------------------------------------

// A loopback port this process holds: listening, it takes connections and never answers a
// byte; not listening, a connection there is refused. While it lives no other program can take
// it (a port found free and let go can be taken at once, by another test's naming service, say).
class THeldPort {
 public:
  // Binding to port 0 lets the system choose a free one, and getsockname reads back which it was.
  // Without listen() a connection is refused; with it the system completes connections by itself,
  // although nothing here accepts or answers them.
  explicit THeldPort(bool Listening) {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A = remotetest::LoopbackAddress(0);
    bind(FSocket, reinterpret_cast<sockaddr*>(&A), sizeof A);
    if (Listening) listen(FSocket, 16);
    socklen_t L = sizeof A;
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&A), &L);
    FPort = ntohs(A.sin_port);
  }
  ~THeldPort() { close(FSocket); }
  // Two copies would both close the same descriptor, and the second could hit one opened since.
  THeldPort(const THeldPort&) = delete;
  THeldPort& operator=(const THeldPort&) = delete;
  std::u16string PortText() const { return Utf8ToWide(std::to_string(FPort)); }
  int Port() const { return FPort; }

 private:
  int FSocket = -1;
  int FPort = 0;
};

// Whether a server (which binds with SO_REUSEADDR, as omniNames and MariaDB do) could listen on
// Port now.
bool CanBeTaken(int Port) {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  const int On = 1;
  // THeldPort does not set this option on its own socket, so on Linux the bind below fails for a
  // held port even though this side sets it.
  setsockopt(S, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
  const sockaddr_in A = remotetest::LoopbackAddress(Port);
  // Both steps must succeed, because with the option set a bind alone does not prove that the port
  // can be listened on.
  const bool Taken = bind(S, reinterpret_cast<const sockaddr*>(&A), sizeof A) == 0 && listen(S, 1) == 0;
  close(S);
  return Taken;
}

TEST_F(RemoteMemory, MissingServiceOrBindingIsReportedWithoutWaitingForever) {
  SetRemoteCallTimeout(std::chrono::seconds(2));
  const auto Start = [](std::u16string Port) {
    TQlDatabase Db;
    Db.CreateConnection(dtQlTMServer, {}, Port, u"127.0.0.1", {}, {}, {}, false);
    // The failure comes from the constructor itself, so no login is needed. On success the client
    // is freed again before the message is returned.
    return MessageOf([&] { TTranslationMemoryClient Client("en", true, 0, Db); });
  };
  {
    SCOPED_TRACE("no naming service on the port");
    const THeldPort Closed(false);
    EXPECT_FALSE(CanBeTaken(Closed.Port())) << "another server could take the port meanwhile";
    EXPECT_EQ(Start(Closed.PortText()), WideToUtf8(res::SNoNameService));
    // A constructor that failed must leave no ORB thread behind, or the next client would join it
    // and its old address.
    EXPECT_EQ(OrbThread(), nullptr);
  }
  {
    SCOPED_TRACE("a port that never answers");
    const THeldPort Silent(true);
    const auto Began = std::chrono::steady_clock::now();
    EXPECT_EQ(Start(Silent.PortText()), WideToUtf8(res::SNoNameService));
    // Far above the limit of two seconds to allow for a busy machine, yet low enough to notice a
    // wait without end.
    EXPECT_LT(std::chrono::steady_clock::now() - Began, std::chrono::seconds(15));
    EXPECT_EQ(OrbThread(), nullptr);
  }
  // Address and port go into an object URL: anything but a host and a number is refused.
  for (const char16_t* Port : {u"x/../NameService", u"", u"0", u"65536", u"80 -ORBtraceLevel 40", u"-1"}) {
    SCOPED_TRACE(WideToUtf8(Port));
    EXPECT_EQ(Start(Port), WideToUtf8(res::SNoNameService));
  }
  for (const char16_t* Host : {u"", u"a@b", u"host/NameService", u"[::1", u"h:1"}) {
    SCOPED_TRACE(WideToUtf8(Host));
    TQlDatabase Db;
    Db.CreateConnection(dtQlTMServer, {}, u"2809", Host, {}, {}, {}, false);
    EXPECT_EQ(MessageOf([&] { TTranslationMemoryClient Client("en", true, 0, Db); }), WideToUtf8(res::SNoNameService));
    // The same bad address raises in the constructor, while the plain question whether a memory
    // exists answers false.
    EXPECT_FALSE(TranslationMemoryExists(Db));
  }
  EXPECT_EQ(OrbThread(), nullptr);
  const struct {
    const char* Name;
    std::vector<std::string> Options;
    // The error expected, or null when the client must start. Nine extra bindings leave the
    // service in tenth place, where it is still found; ten push it to the eleventh, where it is
    // not.
    const char16_t* Message;
  } Servers[] = {
      {"no binding", {"--no-bind"}, res::SImplementationNotFound},
      {"the binding is the eleventh", {"--extra-bindings", "10"}, res::SImplementationNotFound},
      {"the binding is the tenth", {"--extra-bindings", "9"}, nullptr},
  };
  for (const auto& Row : Servers) {
    SCOPED_TRACE(Row.Name);
    TRemoteRig Rig(Row.Options);
    ASSERT_EQ(Rig.Error(), "");
    auto Db = Connection(Rig);
    EXPECT_EQ(Start(Rig.PortText()), Row.Message ? WideToUtf8(Row.Message) : "(nothing)");
    EXPECT_EQ(TranslationMemoryExists(*Db), Row.Message == nullptr);
    EXPECT_EQ(OrbThread(), nullptr);
  }
}

TEST_F(RemoteMemory, ServerFailuresBecomeTheMemorysErrors) {
  SetRemoteCallTimeout(std::chrono::seconds(2));
  const std::string Remote = "Remote exception: ";
  const std::string NotAnswering = "The remote translation memory did not answer";
  const struct {
    const char* Name;
    std::vector<std::string> Options;
    // Tells which step has to fail. For the other rows the login must succeed first, so that the
    // error surely belongs to the lookup.
    bool DuringLogin;
    std::string Message;
  } Rows[] = {
      {"the server refuses the log-in", {"--raise-in", "log_in"}, true, Remote + "The server refused log_in"},
      {"the server refuses the call", {"--raise-in", "translate"}, false, Remote + "The server refused translate"},
      {"the server dies in the call", {"--die-in", "translate"}, false, NotAnswering},
      {"the server hangs in the call", {"--hang-in", "translate"}, false, NotAnswering},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TRemoteRig Rig(Row.Options);
    ASSERT_EQ(Rig.Error(), "");
    auto Db = Connection(Rig);
    TTranslationMemoryClient Client("en", true, 0, *Db);
    const auto Began = std::chrono::steady_clock::now();
    std::string Message = MessageOf([&] { Client.Login(TmDefaultUserName, TmDefaultUserPassword); });
    if (!Row.DuringLogin) {
      ASSERT_EQ(Message, "(nothing)");
      Message = MessageOf([&] { Find(Client, u"Open the file", "de", 0.75); });
    }
    // Only the beginning is compared, since further detail may follow it. The remote prefix marks
    // an answer from the server, the other text a server that died or went silent.
    EXPECT_EQ(Message.substr(0, Row.Message.size()), Row.Message) << Message;
    EXPECT_LT(std::chrono::steady_clock::now() - Began, std::chrono::seconds(15));
  }
  // A wrong password is the server's refusal too, and no session is left.
  TRemoteRig Rig;
  ASSERT_EQ(Rig.Error(), "");
  auto Db = Connection(Rig);
  TTranslationMemoryClient Client("en", true, 0, *Db);
  EXPECT_EQ(MessageOf([&] { Client.Login(TmDefaultUserName, u"wrong"); }),
            Remote + "Unknown user or wrong password");
  // A refused login leaves the client unconnected, though it was able to reach the server.
  EXPECT_FALSE(Client.IsConnected());
}

// ---- what the tools of the broker see ----------------------------------------------------------------------

std::mutex TraceLock;
// Global because omniORB takes a plain function pointer, which cannot carry a buffer of its own.
// Lines may come from different ORB threads, so each access holds TraceLock.
std::string Trace;
void CollectTrace(const char* Line) {
  std::lock_guard Guard(TraceLock);
  Trace += Line;
}

TEST_F(RemoteMemory, NamingToolsAndWireTraceSeeTheService) {
  TRemoteRig Rig;
  ASSERT_EQ(Rig.Error(), "");
  const std::string Init = " -ORBInitRef " + Rig.NameServiceRef();
  // The binding, as the naming service's own client lists it.
  EXPECT_NE(remotetest::Run(std::string(QL_NAMECLT) + Init + " list").find("TranslationMemoryC"), std::string::npos);
  // The reference decodes with the service's repository id and an IIOP 1.2 profile on loopback.
  std::string Ior = remotetest::Run(std::string(QL_NAMECLT) + Init + " resolve TranslationMemoryC");
  // The reference goes into the next command line, so the line end printed by the tool is cut off.
  Ior = Ior.substr(0, Ior.find_first_of("\r\n"));
  // rfind with position 0 tests the beginning only, so an error text from the tool fails here and
  // is not passed to the decoder.
  ASSERT_EQ(Ior.rfind("IOR:", 0), 0u) << Ior;
  const std::string Decoded = remotetest::Run(std::string(QL_CATIOR) + " " + Ior);
  EXPECT_NE(Decoded.find("RMI:quillory.tm.corba.TranslationMemoryC:0000000000000000"), std::string::npos) << Decoded;
  EXPECT_NE(Decoded.find("IIOP 1.2"), std::string::npos) << Decoded;
  EXPECT_NE(Decoded.find("127.0.0.1"), std::string::npos) << Decoded;

  // The client's own calls go out as GIOP 1.2 ("GIOP" 1 2 in the message header).
  auto Db = Connection(Rig);
  // Created before tracing starts, so that the trace covers the one call made below and not the
  // start of the client.
  TTranslationMemoryClient Client("en", true, 0, *Db);
  {
    // The block releases the lock before tracing begins. CollectTrace takes the same mutex, so
    // holding it during the call would block whichever thread logs.
    std::lock_guard Guard(TraceLock);
    Trace.clear();
  }
  omniORB::setLogFunction(&CollectTrace);
  const CORBA::ULong Level = omniORB::traceLevel;
  // At this level omniORB dumps whole messages in hex, which the search for the header bytes
  // needs. The former level is put back right after the call.
  omniORB::traceLevel = 40;
  omniORB::traceInvocations = true;
  const WideString Version = Client.GetVersionText();
  omniORB::traceLevel = Level;
  omniORB::traceInvocations = false;
  // Put back last, so lines written while the levels are being reset still go to the collector.
  omniORB::setLogFunction(nullptr);
  EXPECT_FALSE(Version.empty());
  std::lock_guard Guard(TraceLock);
  // The dump groups bytes in pairs: 47 49 4f 50 are the letters "GIOP", and 01 02 are the major
  // and minor version.
  EXPECT_NE(Trace.find("4749 4f50 0102"), std::string::npos) << Trace.substr(0, 2000);
  EXPECT_NE(Trace.find("get_version"), std::string::npos) << Trace.substr(0, 2000);
}

}  // namespace
}  // namespace ql
