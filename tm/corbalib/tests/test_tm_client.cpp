// The remote memory through a private naming service and the test server (over the embedded
// memory): the translate-from-memory scenario against the embedded memory, what travels on the
// wire, and what the client says when the service is missing, refuses or stops answering.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <omniORB4/CORBA.h>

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

// ---- bad input ---------------------------------------------------------------------------------------------

// A port that takes connections and never answers a byte.
class TSilentPort {
 public:
  TSilentPort() {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FSocket, reinterpret_cast<sockaddr*>(&A), sizeof A);
    listen(FSocket, 16);
    socklen_t L = sizeof A;
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&A), &L);
    FPort = ntohs(A.sin_port);
  }
  ~TSilentPort() { close(FSocket); }
  std::u16string PortText() const { return Utf8ToWide(std::to_string(FPort)); }

 private:
  int FSocket = -1;
  int FPort = 0;
};

TEST_F(RemoteMemory, MissingServiceOrBindingIsReportedWithoutWaitingForever) {
  SetRemoteCallTimeout(std::chrono::seconds(2));
  const auto Start = [](std::u16string Port) {
    TQlDatabase Db;
    Db.CreateConnection(dtQlTMServer, {}, Port, u"127.0.0.1", {}, {}, {}, false);
    return MessageOf([&] { TTranslationMemoryClient Client("en", true, 0, Db); });
  };
  {
    SCOPED_TRACE("no naming service on the port");
    EXPECT_EQ(Start(Utf8ToWide(std::to_string(remotetest::FreePort()))), WideToUtf8(res::SNoNameService));
    EXPECT_EQ(OrbThread(), nullptr);
  }
  {
    SCOPED_TRACE("a port that never answers");
    TSilentPort Silent;
    const auto Began = std::chrono::steady_clock::now();
    EXPECT_EQ(Start(Silent.PortText()), WideToUtf8(res::SNoNameService));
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
    EXPECT_FALSE(TranslationMemoryExists(Db));
  }
  EXPECT_EQ(OrbThread(), nullptr);
  const struct {
    const char* Name;
    std::vector<std::string> Options;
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
  EXPECT_FALSE(Client.IsConnected());
}

// ---- what the tools of the broker see ----------------------------------------------------------------------

std::mutex TraceLock;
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
  Ior = Ior.substr(0, Ior.find_first_of("\r\n"));
  ASSERT_EQ(Ior.rfind("IOR:", 0), 0u) << Ior;
  const std::string Decoded = remotetest::Run(std::string(QL_CATIOR) + " " + Ior);
  EXPECT_NE(Decoded.find("RMI:quillory.tm.corba.TranslationMemoryC:0000000000000000"), std::string::npos) << Decoded;
  EXPECT_NE(Decoded.find("IIOP 1.2"), std::string::npos) << Decoded;
  EXPECT_NE(Decoded.find("127.0.0.1"), std::string::npos) << Decoded;

  // The client's own calls go out as GIOP 1.2 ("GIOP" 1 2 in the message header).
  auto Db = Connection(Rig);
  TTranslationMemoryClient Client("en", true, 0, *Db);
  {
    std::lock_guard Guard(TraceLock);
    Trace.clear();
  }
  omniORB::setLogFunction(&CollectTrace);
  const CORBA::ULong Level = omniORB::traceLevel;
  omniORB::traceLevel = 40;
  omniORB::traceInvocations = true;
  const WideString Version = Client.GetVersionText();
  omniORB::traceLevel = Level;
  omniORB::traceInvocations = false;
  omniORB::setLogFunction(nullptr);
  EXPECT_FALSE(Version.empty());
  std::lock_guard Guard(TraceLock);
  EXPECT_NE(Trace.find("4749 4f50 0102"), std::string::npos) << Trace.substr(0, 2000);
  EXPECT_NE(Trace.find("get_version"), std::string::npos) << Trace.substr(0, 2000);
}

}  // namespace
}  // namespace ql
