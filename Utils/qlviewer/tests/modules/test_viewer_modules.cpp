// The viewer's start-up as its main() runs it, in a program that the build puts beside the viewer
// and links as it links the viewer: a .NET assembly that Mono's compiler built scans through the
// support library, and a remote memory opens through its module, each found where the viewer
// finds it (the folder beside the converter), with nothing set up by the test.
#include <gtest/gtest.h>

#include <QApplication>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Utils/qlviewer/viewer_window.h"
#include "core/file_utils.h"
#include "core/net_scanner.h"
#include "core/popup_menu.h"
#include "document/document.h"
#include "document/targets.h"
#include "document/tests/test_rows.h"
#include "tm/remote_memory_module.h"
#include "tm/tests/remote_memory_probe.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

using testremote::LoadedFrom;

class ViewerModules : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("ql_viewer_modules_" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder / "config");
    fs::create_directories(Folder / "tmp");
    // The user's options stay out, and the assembly's resources go to a folder of this run.
    setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    setenv("TMPDIR", (Folder / "tmp").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  void TearDown() override {
    std::error_code Ec;
    fs::remove_all(Folder, Ec);
  }
  fs::path Folder;
};

TEST_F(ViewerModules, AssemblyScansAndRemoteMemoryOpensThroughTheModulesTheViewerFinds) {
  static int Argc = 1;
  static char Name[] = "ql_viewer_module_tests";
  static char* Argv[] = {Name, nullptr};
  QApplication App(Argc, Argv);
  TViewerStartUp StartUp;
  ASSERT_EQ(NetScanner().LibraryName, fs::path("libQlNetScanner.so")) << "the library is looked for by its name";
  ASSERT_FALSE(fs::exists(ProgramFolder() / "libQlNetScanner.so")) << "the test would prove nothing beside it";

  fs::copy_file(fs::path(QL_NET_FIXTURES) / "Fixture.dll", Folder / "Fixture.dll");
  {
    std::ofstream Project(Folder / "project.qpr");
    Project << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\n"
               "  <lang id=\"de\"/>\n"
               "  <target name=\"Fixture.dll\" class=\"TNetBinaryTarget\" filename=\"Fixture.dll\"/>\n"
               "</document>\n";
  }
  {
    TViewerWindow Window;
    Window.show();
    ASSERT_TRUE(Window.OpenProject(Folder / "project.qpr"));
    auto* Target = dynamic_cast<TTarget*>(Window.GetDocument()->GetNode(0));
    ASSERT_NE(Target, nullptr);
    // Scan, as the target's menu in the project tree offers it.
    TQlPopupMenu Menu;
    Target->FillPopupMenu(Menu);
    TQlMenuItem* Scan = Menu.Items().Find(u"Scan");
    ASSERT_NE(Scan, nullptr);
    ASSERT_TRUE(Scan->Click());
    const TRow* Greeting = testrows::FindRow(*Target, u"Greeting");
    ASSERT_NE(Greeting, nullptr) << "the assembly's resources were not read";
    EXPECT_EQ(Greeting->GetNative()->GetText(), u"Hello, world");
  }
  EXPECT_EQ(LoadedFrom("libQlNetScanner.so"), fs::path(QL_MODULE_DIR) / "libQlNetScanner.so");

#ifdef QL_HAVE_REMOTE_TM
  // A remote memory with no server behind it: the client in the module answers for itself.
  EXPECT_TRUE(LoadedFrom(RemoteMemoryModuleFile).empty());
  const std::string Said = testremote::OpenWithoutServer();
  EXPECT_NE(Said.find("name service"), std::string::npos) << Said;
  EXPECT_EQ(LoadedFrom(RemoteMemoryModuleFile), fs::path(QL_MODULE_DIR) / RemoteMemoryModuleFile);
#endif
}

}  // namespace
}  // namespace ql
