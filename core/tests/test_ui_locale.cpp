// The user-interface locale: which localized resource file next to the program wins, by the
// user's setting and by the thread's locale.
#include <gtest/gtest.h>

#include <fstream>

#include "core/tests/test_xml_support.h"
#include "core/ui_locale.h"
#include "platform/settings_store.h"
#include "platform/system_settings.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

// The chosen locale, the settings store and the system settings outlive a single test, so the
// fixture clears the locale before and after each one and the other two afterwards.
class UILocale : public ::testing::Test {
 protected:
  void SetUp() override { ResetUILocale(); }
  void TearDown() override {
    ResetUILocale();
    ResetSettingsStore();
    ResetSystemSettings();
  }
  void Touch(const std::string& Name) { std::ofstream(Dir.Path / Name) << "x"; }
  // No program file is created here; the path locates the resource files beside it and names the
  // entry under which the setting is stored.
  fs::path Program() const { return Dir.Path / "prog.exe"; }

  xmltest::TTempDir Dir;
};

}  // namespace

TEST_F(UILocale, ChosenByFilesSettingAndThreadLocale) {
  struct Row {
    const char* Name;
    std::vector<std::string> Files;
    const char* Setting;  // nullptr: none
    uint32_t ThreadLcid;
    uint32_t Expected;
  };
  // The low ten bits of an LCID are its language: 0x0407 & 0x3FF = 0x0007, so under a German
  // thread prog.DE alone yields 0x0007 and prog.DEU yields 0x0407. Expected 0 means that no file
  // matches.
  const Row Rows[] = {
      {"country_file_under_german_thread", {"prog.DEU"}, nullptr, 0x0407, 0x0407},
      {"language_file_only", {"prog.DE"}, nullptr, 0x0407, 0x0007},
      {"country_file_preferred_to_language_file", {"prog.DEU", "prog.DE"}, nullptr, 0x0407, 0x0407},
      {"setting_wins_over_thread", {"prog.DEU", "prog.FRA"}, "FRA", 0x0407, 0x040C},
      {"setting_without_file_falls_to_thread", {"prog.DEU"}, "FRA", 0x0407, 0x0407},
      {"setting_case_ignored", {"prog.FRA"}, "fra", 0x0409, 0x040C},
      // The setting's own locale never falls back to its language.
      {"setting_country_needs_country_file", {"prog.FR"}, "FRA", 0x0409, 0},
      {"setting_language_uses_language_file", {"prog.FR"}, "FR", 0x0409, 0x000C},
      {"unknown_setting", {"prog.DEU"}, "XYZ", 0x0407, 0x0407},
      {"setting_with_path_refused", {"prog.DEU"}, "../DEU", 0x0409, 0},
      {"no_file", {}, nullptr, 0x0407, 0},
      {"file_of_another_language", {"prog.FRA"}, nullptr, 0x0407, 0},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    for (const auto& Entry : fs::directory_iterator(Dir.Path)) fs::remove(Entry.path());
    for (const std::string& File : R.Files) Touch(File);
    ResetSettingsStore();
    if (R.Setting) SettingsStore().WriteString(UILocaleKey, Program().string(), R.Setting);
    SystemSettings().UserDefaultLcid = R.ThreadLcid;
    // InitializeUILocale keeps an earlier result, so without this reset later rows would see the
    // locale of a row before them.
    ResetUILocale();
    InitializeUILocale(Program());
    // The argument comes back when no locale was found; no row expects 0xFFFF, so it can't pass
    // for a match.
    EXPECT_EQ(GetUILocale(0xFFFF), R.Expected == 0 ? 0xFFFFu : R.Expected);
  }
}

TEST_F(UILocale, DeterminedOnceForTheRun) {
  Touch("prog.DEU");
  SystemSettings().UserDefaultLcid = 0x0407;
  InitializeUILocale(Program());
  // A second search would now find nothing and GetUILocale(0) would return 0, so 0x0407 shows that
  // the first result was kept.
  fs::remove(Dir.Path / "prog.DEU");
  InitializeUILocale(Program());
  EXPECT_EQ(GetUILocale(0), 0x0407u);
}

TEST_F(UILocale, AbbreviationsBothWays) {
  struct Row { const char* Name; const char* Abbr; uint32_t Lcid; };
  // Zero stands for no locale in both directions.
  const Row Rows[] = {
      {"country", "DEU", 0x0407},
      {"lower_case", "deu", 0x0407},
      {"language_alone", "DE", 0x0007},
      {"unknown", "QQQ", 0},
      {"empty", "", 0},
      {"dotted", "x.DEU", 0},
  };
  for (const Row& R : Rows) EXPECT_EQ(FindLocaleByAbbreviation(R.Abbr), R.Lcid) << R.Name;
  EXPECT_EQ(LocaleAbbreviation(0x0407), "DEU");
  EXPECT_EQ(LocaleAbbreviation(0x0007), "DE");
  EXPECT_EQ(LocaleAbbreviation(0), "");
}
