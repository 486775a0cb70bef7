// The converter's start-up as its main() runs it (TStartUpScope), in private folders; the engine's
// tables (engine_lists.cpp) are checked against what it made. A program of its own: the other
// converter tests start the engine with test classes of their own registered beside it.
#include <gtest/gtest.h>

#include <memory>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/tests/startup/startup_lists.h"
#include "core/fonts.h"

namespace ql::startuptest {
namespace {

class TConverterStartUp : public ::testing::Environment {
 public:
  void SetUp() override {
    FFolders = std::make_unique<TStartUpFolders>("ql_converter_startup");
    FStartUp = std::make_unique<TStartUpScope>();
  }
  void TearDown() override {
    FStartUp.reset();
    FFolders.reset();
  }

 private:
  std::unique_ptr<TStartUpFolders> FFolders;
  std::unique_ptr<TStartUpScope> FStartUp;
};

// On the console no font is installed: the catalogue answers nothing and the screen's 96 pixels
// per inch, so a conversion loads no drawing code.
TEST(ConverterStartUp, TheConsoleHasTheHeadlessFontCatalogue) {
  std::vector<TFontNameItem> Names;
  FontCatalogue().GetFontNames(Names, 0);
  EXPECT_TRUE(Names.empty());
  EXPECT_EQ(FontCatalogue().ScreenPixelsPerInch(), 96);
}

}  // namespace
}  // namespace ql::startuptest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ql::startuptest::TConverterStartUp);
  return RUN_ALL_TESTS();
}
