// The application object, the engine's start-up and the user interface's registrations for the
// viewer's tests (offscreen), in a private configuration and program folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/ui/qt_task_ui.h"
#include "Utils/qpr2q7p/ui/ui_startup.h"
#include "document/doc_common.h"
#include "document/languages.h"
#include "tm/tm_locks.h"
#include "views/ui/grid.h"

namespace ql::viewertest {
namespace {

// The program folder (embedded memory, debug log) and configuration of the test run.
std::filesystem::path TempRoot() {
  static const std::filesystem::path Root =
      std::filesystem::temp_directory_path() / ("ql_viewer_env_" + std::to_string(::getpid()));
  return Root;
}

class TViewerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::filesystem::create_directories(TempRoot() / "config");
    // No options file of the user's is read.
    setenv("XDG_CONFIG_HOME", (TempRoot() / "config").c_str(), 1);
    static int Argc = 1;
    static char Name[] = "ql_viewer_tests";
    static char* Argv[] = {Name, nullptr};
    FApplication = std::make_unique<QApplication>(Argc, Argv);
    StartUp(TempRoot() / "debug.log");
    ApplicationFolder() = TempRoot().string();
    SetTmLockFolder((TempRoot() / "locks").string());
    FTaskUI = std::make_unique<TQtTaskUIScope>();
    StartUpUserInterface();
    InstallTranslationColumns();
    InstallDocumentPrinter();
  }
  void TearDown() override {
    SetTranslationColFactory(nullptr);
    ShutDownUserInterface();
    FTaskUI.reset();
    SetTmLockFolder({});
    ApplicationFolder().clear();
    ShutDown();
    FApplication.reset();
    std::error_code Error;
    std::filesystem::remove_all(TempRoot(), Error);
  }

 private:
  std::unique_ptr<QApplication> FApplication;
  std::unique_ptr<TQtTaskUIScope> FTaskUI;
};

[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new TViewerEnvironment);

}  // namespace
}  // namespace ql::viewertest
