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
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/scan_build.h"
#include "document/target_factory.h"
#include "document/view_coupling.h"
#include "tm/database/ql_database.h"
#include "tm/remote_memory_module.h"
#include "tm/tests/remote_memory_probe.h"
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
// A remote memory named by the options is made by the client in its module, which start-up
// registers but does not load: the CORBA broker loads with the first remote memory.
TEST(StartUp, RemoteMemoryOfTheOptionsOpensThroughItsModuleLoadedOnFirstUse) {
  using testremote::LoadedFrom;
  ASSERT_TRUE(IsStartedUp());
  EXPECT_TRUE(LoadedFrom(RemoteMemoryModuleFile).empty());
  EXPECT_TRUE(LoadedFrom("libomniORB4").empty());
  // No server there: the client's own error (no naming service), not a back-end without a memory.
  const std::string Said = testremote::OpenWithoutServer();
  EXPECT_NE(Said.find("name service"), std::string::npos) << Said;
  EXPECT_FALSE(LoadedFrom(RemoteMemoryModuleFile).empty());
  EXPECT_FALSE(LoadedFrom("libomniORB4").empty());
}
#endif
