// The start-up that the test binary ran (the same that the program runs): the debug log first,
// then every unit's classes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "core/debug_log.h"
#include "core/exceptions.h"
#include "core/ql_object.h"
#include "core/task.h"
#include "document/document.h"
#include "document/scan_build.h"
#include "document/target_factory.h"
#include "document/view_coupling.h"
#include "tm/ql_database.h"
#include "core/small_utils.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "tm/remote_memory_module.h"
#include "tm/tm_stemmers.h"
#include "tm/translation_memories.h"

using namespace ql;

TEST(StartUp, EveryUnitIsRegistered) {
  ASSERT_TRUE(IsStartedUp());
  EXPECT_TRUE(DebugLogRunning());
  EXPECT_NE(GlobalProgress(), nullptr);
  // One class of each unit that registers by name.
  for (const char* Name : {"TMyList", "TStringField", "TPictureField", "TStringLink", "TIntegerLink"})
    EXPECT_NE(ClassRegistry().Find(Name), nullptr) << Name;
#ifdef QL_HAVE_FORMS
  EXPECT_NE(ClassRegistry().Find("TRadForm"), nullptr);
#endif
#ifdef QL_HAVE_TM
  EXPECT_NE(ClassRegistry().Find("TPtMachineTranslator"), nullptr);
#endif
  EXPECT_NE(StemmerFactory().FindClass("de"), nullptr);
  EXPECT_TRUE(TargetFactory().Contains(&test::TTestPeTarget::StaticClass()));
  // A second start-up without shut-down is an internal error, not a second registration.
  EXPECT_THROW(StartUp(test::TestTempRoot() / "second.log"), EAssertionFailed);
  EXPECT_TRUE(IsStartedUp());
  const std::string Log = test::ReadBytes(DebugLogFileName());
  EXPECT_NE(Log.find("Application started"), std::string::npos);
}

// The hooks through which the document model reaches the units above it are installed.
TEST(StartUp, DocumentHooksOfHigherUnitsAreInstalled) {
  ASSERT_TRUE(IsStartedUp());
  EXPECT_TRUE(GetScanHooks().ReportUnknownComponents) << "unknown-component report after a scan";
  ASSERT_TRUE(DocumentServices().SetWorkingFolder) << "database working folder";
  const AnsiString Before = GetStartFolder(false);
  {
    auto Document = QlCreate<TDocument>();
    Document->SetFileName("/data/projects/app.qpr");
    EXPECT_EQ(GetStartFolder(false), "/data/projects");
  }
  SetStartFolder(Before);
}

#ifdef QL_HAVE_REMOTE_TM
namespace {

bool IsMapped(const char* Library) {
  std::ifstream Maps("/proc/self/maps");
  const std::string Text((std::istreambuf_iterator<char>(Maps)), std::istreambuf_iterator<char>());
  return Text.find(Library) != std::string::npos;
}

// A loopback port nobody listens on.
int ClosedPort() {
  const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Length = sizeof Address;
  int Port = 0;
  if (::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
      ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
    Port = ntohs(Address.sin_port);
  ::close(Fd);
  return Port;
}

}  // namespace

// A remote memory named by the options is made by the client in its module, which start-up
// registers but does not load: the CORBA broker loads with the first remote memory.
TEST(StartUp, RemoteMemoryOfTheOptionsOpensThroughItsModuleLoadedOnFirstUse) {
  ASSERT_TRUE(IsStartedUp());
  EXPECT_FALSE(IsMapped(RemoteMemoryModuleFile));
  EXPECT_FALSE(IsMapped("libomniORB4"));
  const int Port = ClosedPort();
  ASSERT_NE(Port, 0);
  const std::string Item = "<item name=\"Server\"><database type=\"TMServer\" name=\"" + std::to_string(Port) +
                           "\" address=\"127.0.0.1\"/></item>";
  TQlXmlFile File;
  TMemoryStream Input(Item);
  File.LoadFromStream(Input);
  ASSERT_NE(File.Root(), nullptr);
  TTranslationMemory Memory;
  Memory.ReadFromTag(*File.Root());
  ASSERT_EQ(Memory.GetDatabase().GetDatabaseType(), dtQlTMServer);
  // No server there: the client's own error (no naming service), not a back-end without a memory.
  try {
    Memory.Open(false);
    ADD_FAILURE() << "a remote memory without a server";
  } catch (const Exception& E) {
    std::string Said = E.what();
    for (char& C : Said) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    EXPECT_NE(Said.find("name service"), std::string::npos) << E.what();
  }
  EXPECT_FALSE(Memory.IsOpen());
  EXPECT_TRUE(IsMapped(RemoteMemoryModuleFile));
  EXPECT_TRUE(IsMapped("libomniORB4"));
}
#endif
