// The options file through the program's own start-up: every section gets the class its library
// registers, and a file as the program writes it reads and writes back byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Utils/qpr2q7p/startup.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "core/debug_log.h"
#include "core/file_utils.h"
#include "document/database_types.h"
#include "document/document.h"
#include "document/options.h"
#include "document/platform_options.h"
#include "tm/machine_translation.h"
#include "tm/translation_memories.h"
#include "forms/graph_settings.h"
#include "views/environment.h"
#include "views/grid_search_params.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Start-up again with the user's configuration in Config; the binary's own start-up comes back
// at the end of the scope.
class TRestartWithConfig {
 public:
  TRestartWithConfig(const fs::path& Config, const fs::path& Log) {
    if (const char* Old = std::getenv("XDG_CONFIG_HOME")) FOld = Old;
    ShutDown();
    ::setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    StartUp(Log);
    test::RegisterConvertTestClasses();
  }
  ~TRestartWithConfig() {
    ShutDown();
    if (FOld)
      ::setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    StartUp(test::TestTempRoot() / "debug.log");
    test::RegisterConvertTestClasses();
  }

 private:
  std::optional<std::string> FOld;
};

std::string Canonical(std::string Text) {
  if (Text.rfind("\xEF\xBB\xBF", 0) == 0) Text.erase(0, 3);
  std::erase(Text, '\r');
  return Text;
}

class StartUpOptionsTest : public test::TTempDirTest {};

TEST_F(StartUpOptionsTest, EverySectionRoundTripsThroughTheProgramsStartUp) {
  const fs::path Config = Dir / "config";
  const fs::path UserFile = Config / "quillory" / OptionsFileName;
  fs::create_directories(UserFile.parent_path());
  fs::create_directories("/tmp/ql-options-dir");  // the file's recent folder must exist to be kept
  const std::string Original = test::ReadBytes(fs::path(QL_TEST_DATA) / "options" / "every_section.qlo");
  test::WriteBytes(UserFile, Original);

  TRestartWithConfig Restart(Config, Dir / "debug.log");
  TOptions* Options = GlobalOptions();
  ASSERT_NE(Options, nullptr);
  ASSERT_EQ(Options->FileName, UserFile.string());
  EXPECT_EQ(test::ReadBytes(Dir / "debug.log").find("could not be read"), std::string::npos);

  // The sections owned above the document model come with their libraries' classes.
  const TTranslationMemories* Memories = GetTranslationMemories(*Options);
  ASSERT_NE(Memories, nullptr);
  EXPECT_EQ(Memories->SaveMode, taAutomatic);
  EXPECT_EQ(Memories->Overwrite, toAlways);
  ASSERT_EQ(Memories->GetCount(), 1);
  EXPECT_EQ(Memories->GetItem(0)->UserName, u"ann");
  EXPECT_EQ(GetDocumentSettings().TmSaveMode, taAutomatic) << "the memories' save mode reaches the document";
  const TMachineTranslators* Translators = GetMachineTranslators(*Options);
  ASSERT_NE(Translators, nullptr);
  ASSERT_EQ(Translators->GetCount(), 1);
  EXPECT_FALSE(Translators->GetItem(0)->Enabled);
  const TEnvironment* Environment = GetEnvironment(*Options);
  ASSERT_NE(Environment, nullptr);
  EXPECT_EQ(Environment->Version, u"6.2.21") << "the options give the environment the program's version";
  EXPECT_EQ(Environment->Width, 800);
  EXPECT_EQ(Environment->GetGrid().GetSearchParams().FindText, u"Cancel");
  EXPECT_EQ(Options->GetLanguages().Native, "de");
  EXPECT_EQ(Options->GetDatabase().DatabaseType, dtMySQL);

  const fs::path Saved = Dir / "saved.qlo";
  Options->SaveToFile(Saved);
  EXPECT_EQ(Canonical(test::ReadBytes(Saved)), Canonical(Original));
}

// The layout editor's settings live in the views' section, but the form model applies them while it
// translates (automatic bounds, shrinking sizes): start-up hands them over, and shut-down takes them back.
TEST_F(StartUpOptionsTest, TheGraphSettingsReachTheFormModel) {
  const fs::path Config = Dir / "config";
  const fs::path UserFile = Config / "quillory" / OptionsFileName;
  fs::create_directories(UserFile.parent_path());
  test::WriteBytes(UserFile,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<options>\n"
                   "  <environment>\n    <graph untranslatedfontcolor=\"clGreen\">\n"
                   "      <options markbounds=\"1\" markstatus=\"1\"/>\n"
                   "    </graph>\n  </environment>\n</options>\n");
  {
    TRestartWithConfig Restart(Config, Dir / "debug.log");
    ASSERT_NE(GlobalOptions(), nullptr);
    ASSERT_EQ(GlobalOptions()->FileName, UserFile.string());
    const TGraphSettings& Settings = GraphSettings();
    EXPECT_FALSE(Settings.Has(goAutoBounds));
    EXPECT_FALSE(Settings.Has(goCanReduce));
    EXPECT_FALSE(Settings.Has(goShowComponents));
    EXPECT_TRUE(Settings.Has(goMarkStatus));
    EXPECT_TRUE(Settings.Has(goMarkBounds));
    EXPECT_EQ(Settings.UntranslatedFontColor, clGreen);
  }
  EXPECT_TRUE(GraphSettings().Has(goAutoBounds)) << "the next start-up without the file has the defaults again";
  EXPECT_EQ(GraphSettings().UntranslatedFontColor, TGraphSettings().UntranslatedFontColor);
}

}  // namespace
}  // namespace ql
