// The application object and the engine's start-up for the window tests (offscreen).
#include <QApplication>
#include <cstdlib>
#include <memory>

#include "Utils/qpr2q7p/tests/convert_test_support.h"

namespace {

class TWindowEnvironment : public ql::test::TConvertEnvironment {
 public:
  void SetUp() override {
    // The last argument 0 keeps a platform that the caller has already set. This must precede the
    // QApplication, which reads the variable.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int Argc = 1;
    static char Name[] = "ql_convert_ui_tests";
    static char* Argv[] = {Name, nullptr};
    FApplication = std::make_unique<QApplication>(Argc, Argv);
    TConvertEnvironment::SetUp();
  }
  void TearDown() override {
    // Reverse of SetUp: the engine shuts down while the application still exists.
    TConvertEnvironment::TearDown();
    FApplication.reset();
  }

 private:
  std::unique_ptr<QApplication> FApplication;
};

[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new TWindowEnvironment);

}  // namespace
