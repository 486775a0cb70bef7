// The options file through the program's own start-up: every section gets the class its library
// registers, and a file as the program writes it reads and writes back byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <vector>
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
#include "platform/settings_store.h"
#include "tm/database/ql_database.h"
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

namespace ql {
namespace {

// The registry stand-in "registry.ini" beside the user's options: a file that is damaged is
// logged as a damaged options file is, and start-up goes on.
TEST_F(StartUpOptionsTest, DamagedSettingsFileIsLogged) {
  std::string Random(4096, '\0');
  uint32_t Seed = 12345;
  for (char& C : Random) {
    Seed = Seed * 1103515245 + 12345;
    C = static_cast<char>(Seed >> 24);
  }
  struct TCase {
    const char* Name;
    std::function<void(const fs::path& File)> Make;
    std::vector<const char*> Logged;   // parts of the log's lines about the file
    const char* RootDir;               // what the store gives for AppForge's ROOTDIR
  };
  const auto Text = [](std::string Bytes) { return [Bytes](const fs::path& File) { test::WriteBytes(File, Bytes); }; };
  const TCase Cases[] = {
      {"whole", Text("[HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge]\nROOTDIR=/opt/appforge\n"), {}, "/opt/appforge"},
      {"cut_inside_a_key", Text("[HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge]\nROOTDIR=/opt/appforge\n[HKEY_LOCAL_MA"),
       {"line 3 fits no entry and is skipped: [HKEY_LOCAL_MA", "does not end with a line break"}, "/opt/appforge"},
      // A last line without its line break that fits an entry is no sign of damage: editors write such files.
      {"no_final_line_break", Text("[HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge]\nROOTDIR=/opt/app"), {}, "/opt/app"},
      {"cut_inside_a_comment", Text("[HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge]\nROOTDIR=/opt/app\n; set by"), {},
       "/opt/app"},
      {"named_pipe", [](const fs::path& File) { ASSERT_EQ(::mkfifo(File.c_str(), 0600), 0); },
       {"could not be read (not a regular file); no settings are taken from it"}, nullptr},
      {"folder", [](const fs::path& File) { fs::create_directories(File); },
       {"could not be read (not a regular file)"}, nullptr},
      {"random_bytes", Text(Random), {"could not be read (it holds binary data)"}, nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Config = Dir / C.Name;
    const fs::path File = Config / "quillory" / "registry.ini";
    fs::create_directories(File.parent_path());
    C.Make(File);
    const fs::path Log = Dir / (std::string(C.Name) + ".log");
    {
      TRestartWithConfig Restart(Config, Log);
      const auto RootDir = SettingsStore().ReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge", "ROOTDIR");
      EXPECT_EQ(RootDir.value_or("none"), C.RootDir ? C.RootDir : "none");
    }
    const std::string Written = test::ReadBytes(Log);
    for (const char* Part : C.Logged) {
      const size_t At = Written.find(Part);
      ASSERT_NE(At, std::string::npos) << Part << "\n" << Written;
      // Each line names the file.
      const size_t LineStart = Written.rfind('\n', At);
      EXPECT_NE(Written.substr(LineStart, At - LineStart).find(File.string()), std::string::npos) << Written;
    }
    if (C.Logged.empty()) {
      EXPECT_EQ(Written.find("Settings file"), std::string::npos) << Written;
    }
  }
}

// One value of the options file that cannot be read (a memory's password that is no hexadecimal
// text) costs that value alone: the other settings and sections are read, the log names the
// setting and the memory, and the file is not saved over.
TEST_F(StartUpOptionsTest, OneBadValueKeepsTheRestOfTheOptions) {
  const fs::path Config = Dir / "config";
  const fs::path UserFile = Config / "quillory" / OptionsFileName;
  fs::create_directories(UserFile.parent_path());
  const std::string Stored = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<options version=\"6.2.21\">\n"
                             "  <settings autosave=\"1\"/>\n"
                             "  <languages native=\"de\"/>\n"
                             "  <tms savemode=\"taAutomatic\">\n"
                             "    <item name=\"Team memory\" username=\"ann\" password=\"3z00\">\n"
                             "      <database type=\"MySQL\" name=\"tm\" address=\"db.example\" user=\"ann\" password=\"" +
                                 std::string(96, 'Q') + "\"/>\n"
                             "    </item>\n"
                             "    <item name=\"Second\" username=\"bob\"/>\n"
                             "  </tms>\n"
                             "  <mts/>\n"
                             "</options>\n";
  test::WriteBytes(UserFile, Stored);
  const fs::path Log = Dir / "debug.log";
  {
    TRestartWithConfig Restart(Config, Log);
    TOptions* Options = GlobalOptions();
    ASSERT_NE(Options, nullptr);
    EXPECT_EQ(Options->GetLanguages().Native, "de");
    EXPECT_TRUE(Options->GetSettings().AutoSave);
    const TTranslationMemories* Memories = GetTranslationMemories(*Options);
    ASSERT_NE(Memories, nullptr);
    EXPECT_EQ(Memories->SaveMode, taAutomatic);
    ASSERT_EQ(Memories->GetCount(), 2);
    TTranslationMemory* Team = Memories->GetItem(0);
    EXPECT_EQ(Team->Name, u"Team memory");
    EXPECT_EQ(Team->UserName, u"ann");
    EXPECT_TRUE(Team->Password.empty());
    // The connection stays the server's, without its password.
    EXPECT_EQ(Team->GetDatabase().GetDatabaseType(), dtMySQL);
    EXPECT_EQ(Team->GetDatabase().GetDatabaseName(), u"tm");
    EXPECT_TRUE(Team->GetDatabase().GetPassword().empty());
    EXPECT_EQ(Memories->GetItem(1)->UserName, u"bob");
    // The passwords were not read: saving would clear them in the user's file.
    EXPECT_TRUE(Options->UserFileProtected);
    EXPECT_FALSE(SaveUserOptions());
    EXPECT_EQ(test::ReadBytes(UserFile), Stored) << "the file stays as it was";
  }
  const std::string Written = test::ReadBytes(Log);
  EXPECT_NE(Written.find("Setting \"password\" of translation memory \"Team memory\" could not be read ('$3z' is not "
                         "a valid integer value); it is left empty"),
            std::string::npos)
      << Written;
  EXPECT_NE(Written.find("Setting \"database password\" of translation memory \"Team memory\" could not be read ('$QQ'"),
            std::string::npos)
      << Written;
  EXPECT_NE(Written.find("Options read from " + UserFile.string()), std::string::npos) << Written;
}

}  // namespace
}  // namespace ql
