// Platform sections of the options: the settings store they read, tool detection, the stored
// forms of the Java, Palm, Windows, database and Symbian sections, and how tools are started.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/file_utils.h"
#include "core/project_language.h"
#include "core/xml_file.h"
#include "document/mappings.h"
#include "document/platform_options.h"
#include "document/symbian_options.h"
#include "document/tests/test_document_classes.h"
#include "platform/settings_store.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using testdoc::ParseXml;
using testdoc::TScopedVariable;
using testdoc::ReadBytes;
using testdoc::ToXml;
using testdoc::WriteBytes;

// Each test gets a freshly reset process-wide settings store and Symbian environment, plus a
// scratch folder of its own. Both resets run before and after the test, so keys or drives set in
// one test cannot leak into the next.
class PlatformOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsStore();
    ResetSymbianEnvironment();
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps parallel runs of the same test apart; the test name keeps tests within
    // one process apart.
    Folder = fs::path(::testing::TempDir()) / "ql_platform_options" / (std::string(Info->name()) + "_" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an aborted run may still be there and must go
    // first: several tests depend on files being absent.
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  void TearDown() override {
    ResetSettingsStore();
    ResetSymbianEnvironment();
    // With an error code the removal does not throw, so a failed cleanup does not fail a test that
    // has already passed.
    std::error_code Error;
    fs::remove_all(Folder, Error);
  }
  // Returns the full path, ready to be stored in an option. Callers pass nested paths without
  // making the folders first, so this relies on WriteBytes creating them.
  std::string Touch(const fs::path& Relative, const std::string& Text = "x") {
    WriteBytes(Folder / Relative, Text);
    return (Folder / Relative).string();
  }
  std::string MakeFolder(const fs::path& Relative) {
    fs::create_directories(Folder / Relative);
    return (Folder / Relative).string();
  }
  // Writes the object as XML and loads the result into a new object, so a value that is written
  // but not read, or the reverse, shows up in the caller's comparison. The object must differ from
  // its defaults where its section is left out when default, or there is no tag to read.
  template <class T>
  std::unique_ptr<T> ReadBack(const T& Object, WideStringView Name) {
    const std::string Xml = ToXml(Object, Name);
    auto Copy = QlCreate<T>();
    // Skips the XML declaration: the first '<' after "?>" opens the root tag. Without a
    // declaration both searches give npos and substr throws.
    Copy->LoadFromTag(ParseXml(Xml.substr(Xml.find('<', Xml.find("?>"))))->Root());
    return Copy;
  }

  fs::path Folder;
};

TEST_F(PlatformOptionsTest, SettingsStoreReadsKeysWithoutRegardToCase) {
  TSettingsStore Store;
  // The text mixes a byte order mark, both line endings, both slash directions and a leading
  // backslash. The last section names the first one again in another case, so its rootdir replaces
  // C:\Program Files\AppForge with D:\Later.
  Store.LoadFromText(
      "\xEF\xBB\xBF; installation keys\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge]\r\n"
      "ROOTDIR = C:\\Program Files\\AppForge\r\n"
      "@=default text\n"
      "# comment\n"
      "no equals sign here\n"
      "[HKEY_LOCAL_MACHINE/Software/Uninstall/First]\n"
      "DisplayName=one\n"
      "[\\HKEY_LOCAL_MACHINE\\Software\\Uninstall\\Second\\Deeper]\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Uninstall\\FIRST\\Deeper]\n"
      "[broken\n"
      "Orphan=dropped with its broken section\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\APPFORGE]\n"
      "rootdir=D:\\Later\n");
  struct TCase {
    const char* Key;
    const char* Name;
    std::optional<std::string> Expected;
  };
  // Keys match whatever their case, slash direction, or leading and trailing slashes. An empty
  // name and "@" both address the default value. A missing key and a missing name both give
  // nullopt, not an empty string.
  const TCase Cases[] = {
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge", "ROOTDIR", "D:\\Later"},
      {"hkey_local_machine/software/appforge/", "rootdir", "D:\\Later"},
      {"\\HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge", "", "default text"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge", "@", "default text"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge", "Missing", std::nullopt},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing", "ROOTDIR", std::nullopt},
      {"HKEY_LOCAL_MACHINE\\Software\\Uninstall\\First", "DisplayName", "one"},
      {"broken", "Orphan", std::nullopt},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Store.ReadString(C.Key, C.Name), C.Expected) << C.Key << " " << C.Name;
  // Only direct children are listed. FIRST\Deeper folds into First, which keeps its first
  // spelling, and Second appears although only Second\Deeper has a section.
  EXPECT_EQ(Store.GetSubKeys("HKEY_LOCAL_MACHINE\\SOFTWARE\\Uninstall"), (std::vector<std::string>{"First", "Second"}));
  // Uninstall has no section of its own; it exists because keys below it do.
  EXPECT_TRUE(Store.KeyExists("HKEY_LOCAL_MACHINE\\Software\\Uninstall"));
  Store.WriteString("hkey_local_machine\\software\\appforge", "RootDir", "E:\\Set");
  EXPECT_EQ(Store.ReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge", "ROOTDIR"), "E:\\Set") << "one value, any case";
  EXPECT_FALSE(Store.KeyExists("HKEY_LOCAL_MACHINE\\Software\\Nothing"));

  // A missing file counts as a successful load, but it still replaces the earlier contents, so the
  // value written above is gone.
  EXPECT_TRUE(Store.LoadFromFile(Folder / "absent.ini"));
  EXPECT_FALSE(Store.ReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\AppForge", "ROOTDIR")) << "a missing file is empty";
  // The section and value take 8 bytes, so the file is 8 bytes over the limit. They stand at the
  // front, where a reader that merely stopped at the limit would still have picked them up.
  Touch("big.ini", "[K]\nV=1\n" + std::string(TSettingsStore::MaxFileSize, ';'));
  EXPECT_FALSE(Store.LoadFromFile(Folder / "big.ini"));
  EXPECT_FALSE(Store.KeyExists("K")) << "an oversized file is refused whole";
}

TEST_F(PlatformOptionsTest, UserConfigFolderFollowsXdgThenHome) {
  {
    // The variable is overridden for this block only, so the cases below can set their own value.
    TScopedVariable Xdg("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(UserConfigFolder(), fs::path("/xdg/config/quillory"));
  }
  // Stays set to the end of the test: both the relative and the unset XDG case fall back to
  // .config below it.
  TScopedVariable Home("HOME", "/home/ann");
  {
    TScopedVariable Relative("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(UserConfigFolder(), fs::path("/home/ann/.config/quillory")) << "a relative XDG folder is ignored";
  }
  // A null value stands for an unset variable, as opposed to one set to an unusable path.
  TScopedVariable NoXdg("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(UserConfigFolder(), fs::path("/home/ann/.config/quillory"));
  EXPECT_EQ(SettingsStoreFileName(), fs::path("/home/ann/.config/quillory/registry.ini"));
}

TEST_F(PlatformOptionsTest, MobileVbCompilerIsDetectedOnlyWhereItExists) {
  TMobileVbOptions Options;
  Options.DetectDefaults();
  EXPECT_EQ(Options.Compiler, "") << "no key: nothing";

  // The key holds only the installation folder; detection appends VB Toolkit/bin/afvbc.exe and
  // accepts the result only if that file exists.
  SettingsStore().WriteString(AppForgeKey, "ROOTDIR", (Folder / "AppForge").string());
  Options.DetectDefaults();
  EXPECT_EQ(Options.Compiler, "") << "the key names a folder without the compiler";

  const std::string Compiler = Touch("AppForge/VB Toolkit/bin/afvbc.exe");
  Options.DetectDefaults();
  // Compared as system paths, so the test does not depend on which separators the option stores.
  EXPECT_EQ(fs::path(ToSystemPath(Options.Compiler)), fs::path(Compiler));

  // The compiler named by the key still exists here, so keeping this one shows that a valid
  // setting wins over detection.
  Options.Compiler = Touch("mine/afvbc.exe");
  Options.DetectDefaults();
  EXPECT_EQ(Options.Compiler, (Folder / "mine/afvbc.exe").string()) << "an existing compiler is kept";
  EXPECT_NE(ToXml(Options, u"mobilevb").find("compiler="), std::string::npos);
  EXPECT_EQ(ReadBack(Options, u"mobilevb")->Compiler, Options.Compiler);
}

TEST_F(PlatformOptionsTest, PalmEmulatorIsFoundFromItsIconKeyWithItsSkins) {
  const std::string Program = Touch("palm/Emulator.exe");
  const std::string German = Touch("palm/German.psf");
  const std::string English = Touch("palm/English.psf");
  // Neither this file nor the next may become an item: Skins.psf does not name a language, and
  // French.txt names one but has the wrong extension.
  Touch("palm/Skins.psf");
  Touch("palm/French.txt");
  // An icon entry has the form "file,index". Detection has to cut off ",0" to get the program, and
  // then looks for skins in the program's folder.
  SettingsStore().WriteString(PsfFileIconKey, "", Program + ",0");

  TPalmOptions Palm;
  Palm.DetectDefaults();
  TPalmEmulator& Emulator = Palm.GetEmulator();
  EXPECT_EQ(Emulator.ProgramFile, Program);
  // Two skins give three items: English once without a language, as the default, then once each
  // for en and de.
  ASSERT_EQ(Emulator.GetItemCount(), 3);
  EXPECT_EQ(Emulator.GetItem(0)->Language, "") << "English before German as the default skin";
  EXPECT_EQ(fs::path(Emulator.GetItem(0)->FileName), fs::path(English));
  EXPECT_EQ(Emulator.GetItem(1)->Language, "en");
  EXPECT_EQ(Emulator.GetItem(2)->Language, "de");
  EXPECT_EQ(fs::path(Emulator.GetItem(2)->FileName), fs::path(German));
  EXPECT_EQ(Palm.GetSimulator().ProgramFile, "") << "the simulator has no default place";
  EXPECT_TRUE(Palm.HasTester());

  // Stored items are not replaced by detection, and the section writes the emulator now.
  auto Copy = ReadBack(Palm, u"palm");
  EXPECT_TRUE(Copy->GetEmulator().Equals(Emulator));
  // Detecting again would find the same skins on disk, so a count still at 3 shows that they are
  // not appended a second time.
  Copy->DetectDefaults();
  EXPECT_EQ(Copy->GetEmulator().GetItemCount(), 3);
}

TEST_F(PlatformOptionsTest, DefaultPalmTestersAreNotWrittenAndDuplicateLanguagesAreDropped) {
  TPalmOptions Palm;
  const std::string Written = ToXml(Palm, u"palm");
  EXPECT_EQ(Written.find("emulator"), std::string::npos) << Written;
  EXPECT_EQ(Written.find("simulator"), std::string::npos) << Written;

  // "DE" repeats "de" in another case, so b.rom is dropped and the first entry, a.rom, stays. The
  // item without a language counts as a language of its own, which leaves two.
  auto Parsed = ParseXml(R"(<palm><simulator filename="sim.exe" close="0"><items>
    <item lang="de" filename="a.rom"/><item lang="DE" filename="b.rom"/><item filename="c.rom"/>
  </items></simulator></palm>)");
  Palm.LoadFromTag(Parsed->Root());
  const TPalmSimulator& Simulator = Palm.GetSimulator();
  EXPECT_EQ(Simulator.ProgramFile, "sim.exe");
  EXPECT_FALSE(Simulator.Close);
  ASSERT_EQ(Simulator.GetItemCount(), 2) << "a second item of a language is dropped (case ignored)";
  EXPECT_EQ(Simulator.GetItem(0)->FileName, "a.rom");
  EXPECT_TRUE(ReadBack(Palm, u"palm")->Equals(Palm));
}

TEST_F(PlatformOptionsTest, PalmSkinOfALanguage) {
  // The items cover each step of the lookup: a full culture, a bare language, a language whose
  // file is missing, and the entry without a language that serves as the fallback.
  TPalmEmulator Emulator;
  Emulator.AddItem(Touch("skins/us.psf"), "en_US");
  Emulator.AddItem(Touch("skins/en.psf"), "en");
  Emulator.AddItem((Folder / "skins/missing.psf").string(), "fi");
  Emulator.AddItem(Touch("skins/any.psf"), "");
  struct TCase {
    const char* Culture;
    const char* Expected;
  };
  // en_US matches exactly; en_GB has no item and falls back to en. The fi item is passed over
  // because its file does not exist, so the entry without a language is used, as it is for an
  // empty culture.
  const TCase Cases[] = {{"en_US", "us.psf"}, {"en_GB", "en.psf"}, {"fi", "any.psf"}, {"", "any.psf"}};
  for (const TCase& C : Cases)
    EXPECT_EQ(fs::path(Emulator.FindFileForLanguage(C.Culture)).filename(), C.Expected) << C.Culture;
  TPalmEmulator Empty;
  EXPECT_EQ(Empty.FindFileForLanguage("en"), "");

  auto English = QlCreate<TQlProjectLanguage>();
  English->SetId("en_US");
  Emulator.Close = true;
  // The name "My App" must remain one element despite its space. Close adds the final
  // -quit_on_exit.
  const std::vector<std::string> Arguments = Emulator.RunArguments("app.prc", "My App", English.get());
  const std::vector<std::string> Expected{"-psf",     (Folder / "skins/us.psf").string(),
                                          "-load_apps", ToSystemPath(std::string("app.prc")).string(),
                                          "-run_app", "My App",
                                          "-quit_on_exit"};
  EXPECT_EQ(Arguments, Expected);
}

TEST_F(PlatformOptionsTest, PalmSimulatorPreparesAFreshAutoRunFolder) {
  TPalmSimulator Simulator;
  Simulator.ProgramFile = (Folder / "sim/Simulator.exe").string();
  // Programs left from earlier runs, one in each auto-run folder. Close decides which folder the
  // simulator gets; the other must not keep a program that would start as well.
  Touch("sim/AutoRun/old.prc");
  Touch("sim/AutoRunAndQuit/older.prc");
  const std::string App = Touch("build/My App.prc", "program");
  Simulator.Close = true;
  // The simulator file has not been created yet, so the run must fail before it touches the
  // folders.
  EXPECT_NE(Simulator.Run(App, "My App", nullptr), 0) << "the start error of a missing program";
  EXPECT_TRUE(fs::exists(Folder / "sim/AutoRun/old.prc")) << "nothing is cleared beside a missing simulator";

  // A stub that exits with 0 stands in for the simulator; it needs the execute permission set on
  // the next line to be started.
  Touch("sim/Simulator.exe", "#!/bin/sh\nexit 0\n");
  fs::permissions(Folder / "sim/Simulator.exe", fs::perms::owner_all);
  EXPECT_EQ(Simulator.Run(App, "My App", nullptr), 0);
  // Both folders are cleared, not just the one in use. AutoRun stays away, while AutoRunAndQuit is
  // made again with only the new program in it.
  EXPECT_FALSE(fs::exists(Folder / "sim/AutoRun"));
  EXPECT_FALSE(fs::exists(Folder / "sim/AutoRunAndQuit/older.prc"));
  EXPECT_EQ(ReadBytes(Folder / "sim/AutoRunAndQuit/My App.prc"), "program");
  EXPECT_TRUE(Simulator.RunArguments(nullptr).empty()) << "no ROM: no arguments";
}

TEST_F(PlatformOptionsTest, JavaClassPathAndEmulatorDefaults) {
  const std::string Bin = MakeFolder("wtk/bin");
  const std::string Lib = MakeFolder("wtk/lib");
  MakeFolder("wtk/classes");
  // The emulator file itself is never created: the class path is derived from the folders around
  // it. The lib folder beside bin is preferred, then classes, then nothing, and the folders are
  // removed in that order to reach each step.
  const std::string Application = Bin + "/emulator";
  EXPECT_EQ(TJavaEmulator::DefaultClassPath(Application), Lib);
  fs::remove_all(Folder / "wtk/lib");
  EXPECT_EQ(TJavaEmulator::DefaultClassPath(Application), (Folder / "wtk/classes").string());
  fs::remove_all(Folder / "wtk/classes");
  EXPECT_EQ(TJavaEmulator::DefaultClassPath(Application), "");
  EXPECT_EQ(TJavaEmulator::DefaultClassPath(""), "") << "no application: no class path (not the root's lib)";
  // A bare file name has no folder to start from, so there is no class path either.
  EXPECT_EQ(TJavaEmulator::DefaultClassPath("emulator.exe"), "");

  MakeFolder("wtk/lib");
  TJavaOptions Java;
  // Only the application is given. Class path, start mode and language are missing from the tag
  // and must be filled with defaults while it is read.
  auto Parsed = ParseXml(R"(<java><j2me application=")" + Bin + R"(/7210.exe"/><j2se application="java"/></java>)");
  Java.LoadFromTag(Parsed->Root());
  const TJ2MeEmulator& J2Me = Java.GetJ2Me();
  EXPECT_EQ(J2Me.ClassPath, Lib) << "the default class path is computed from the application read";
  EXPECT_EQ(J2Me.Start, esJad);
  EXPECT_EQ(J2Me.Language, elNokia);
  // Values equal to their computed defaults are left out, so the class path is worked out again
  // from the application at the next load instead of being frozen in the file.
  const std::string Written = ToXml(Java, u"java");
  EXPECT_EQ(Written.find("classpath"), std::string::npos) << Written;
  EXPECT_EQ(Written.find("start"), std::string::npos) << Written;
  EXPECT_EQ(Written.find("language"), std::string::npos) << Written;
  EXPECT_NE(Written.find("<j2se application=\"java\"/>"), std::string::npos) << Written;

  // Differs from the default esJad, so it is now written, as the enumerator's name and not as a
  // number.
  Java.GetJ2Me().Start = esDirect;
  EXPECT_NE(ToXml(Java, u"java").find("start=\"esDirect\""), std::string::npos);
  EXPECT_TRUE(ReadBack(Java, u"java")->Equals(Java));
}

TEST_F(PlatformOptionsTest, JavaRunsPassArgumentVectors) {
  auto German = QlCreate<TQlProjectLanguage>();
  German->SetId("de_DE");
  TJ2SeEmulator J2Se;
  // de_DE is split into language and country, and the variant is passed empty. Without a project
  // language only an empty user.language is passed.
  EXPECT_EQ(J2Se.ClassArguments("app.jar", "com.example.Main", German.get()),
            (std::vector<std::string>{"-classpath", "app.jar", "-Duser.language=de", "-Duser.country=DE",
                                      "-Duser.variant=", "com.example.Main"}));
  EXPECT_EQ(J2Se.ClassArguments("app.jar", "Main", nullptr),
            (std::vector<std::string>{"-classpath", "app.jar", "-Duser.language=", "Main"}));

  TJ2MeEmulator J2Me;
  J2Me.ClassPath = "/wtk/lib";
  J2Me.Language = elNokia;
  // The program's own archive comes before the emulator's class path, joined with ':'. With
  // elNokia the language is passed by its English name, not by its code.
  EXPECT_EQ(J2Me.MidletArguments("game.jar", "Game", German.get(), ""),
            (std::vector<std::string>{"-classpath", "game.jar:/wtk/lib", "-language", "German", "Game"}));
  // The name contains "..", so using it unchanged would put the descriptor outside the temporary
  // folder.
  EXPECT_EQ(fs::path(TJ2MeEmulator::JadFileName("../../etc/game")).parent_path(), fs::path(GetTempFolder()))
      << "the descriptor stays in the temporary folder";

  // A descriptor-started emulator: the program sees each value as one argument, quotes and all.
  const fs::path Script = Folder / "emulator.sh";
  const fs::path Seen = Folder / "seen.txt";
  // The script writes each argument it receives on its own line, so an argument split in two or
  // altered on the way shows up in seen.txt.
  WriteBytes(Script, "#!/bin/sh\nfor A in \"$@\"; do printf '%s\\n' \"$A\"; done > '" + Seen.string() + "'\n");
  fs::permissions(Script, fs::perms::owner_all);
  J2Me.Application = Script.string();
  // With no class path and elNone, only the archive follows -classpath and no -language is passed.
  J2Me.ClassPath.clear();
  J2Me.Start = esJad;
  J2Me.Language = elNone;
  // If the command went through a shell, the quote would end the argument and the rest would run
  // as a command. Passed as an argument vector, the text arrives unchanged.
  const std::string Path = "a\"; touch pwned; \".jar";
  ASSERT_EQ(J2Me.RunMidlet("Game", Path, "Game", "", nullptr), 0);
  const std::string Jad = TJ2MeEmulator::JadFileName("Game");
  EXPECT_EQ(ReadBytes(Seen), "-classpath\n" + Path + "\n" + Jad + "\n");
  EXPECT_EQ(ReadBytes(Jad), "MIDlet-1: Game, , Game\r\n");
  EXPECT_FALSE(fs::exists(Folder / "pwned"));
  // The descriptor lies in the shared temporary folder, not in the test's own, so TearDown would
  // not remove it.
  fs::remove(Jad);
}

TEST_F(PlatformOptionsTest, TargetExcludePropertiesMatchCaseSensitively) {
  TTargetExcludeProperties Excludes;
  EXPECT_EQ(ToXml(Excludes, u"excludeproperties").find("excludeproperties"), std::string::npos)
      << "an empty list is not written";
  // The root's name does not matter here, and only item children are read: Caption sits in another
  // tag and is not excluded. The second load adds Hint to Font.*, giving two entries.
  Excludes.LoadFromTag(ParseXml("<x><item>Font.*</item><other>Caption</other></x>")->Root());
  Excludes.LoadFromTag(ParseXml("<x><item>Hint</item></x>")->Root());
  EXPECT_EQ(Excludes.GetCount(), 2) << "reading appends";
  EXPECT_TRUE(Excludes.IsExcluded("Font.Name"));
  EXPECT_FALSE(Excludes.IsExcluded("font.name"));
  EXPECT_FALSE(Excludes.IsExcluded("Caption"));
  Excludes.CaseSensitive = false;
  EXPECT_TRUE(Excludes.IsExcluded("font.name"));
  EXPECT_TRUE(ReadBack(Excludes, u"excludeproperties")->Equals(Excludes));
}

TEST_F(PlatformOptionsTest, DatabaseTypeIsStoredAsNumberAndReadAsEither) {
  TDatabaseOptions Database;
  EXPECT_EQ(ToXml(Database, u"database").find("databasetype"), std::string::npos);
  // Numbers and names are both accepted, names in any case. One object is reused, so "unknown"
  // after 11 shows that an invalid value resets the type to 0 instead of keeping the old one; 99
  // is out of range and does the same.
  for (const auto& [Text, Expected] : std::vector<std::pair<std::string, int>>{
           {"11", 11}, {"dtMySQL", 11}, {"dtmysql", 11}, {"unknown", 0}, {"99", 0}}) {
    Database.LoadFromTag(ParseXml("<database databasetype=\"" + Text + "\"/>")->Root());
    EXPECT_EQ(Database.DatabaseType, Expected) << Text;
  }
  // Always stored as a number, even though names can be read.
  Database.DatabaseType = 7;
  EXPECT_NE(ToXml(Database, u"database").find("databasetype=\"7\""), std::string::npos);
}

TEST_F(PlatformOptionsTest, WindowsSectionIsDefaultUntilMappingsOrFontsChange) {
  auto Windows = QlCreate<TWindowsOptions>();
  const TMapKeywords& Keywords = Windows->GetMappings().GetKeywords();
  std::vector<std::string> Names;
  for (int I = 0; I < Keywords.GetCount(); ++I) Names.push_back(Keywords.GetItem(I)->Name);
  // The order is part of the check: Panel comes last, outside the otherwise alphabetical list.
  EXPECT_EQ(Names, (std::vector<std::string>{"Button", "CheckBox", "ComboBox", "Edit", "Group", "GroupBox", "Label",
                                             "ListBox", "Memo", "RadioButton", "Panel"}));
  EXPECT_TRUE(Windows->IsDefault());
  EXPECT_EQ(Windows->GetMappings().GetComponents().GetCount(), 0);

  Windows->GetFonts().GetFont(1)->SetName(u"Some Other Font");
  EXPECT_FALSE(Windows->IsDefault()) << "changed fonts are written with the section";
  EXPECT_NE(ToXml(*Windows, u"windows").find("Some Other Font"), std::string::npos);
  EXPECT_TRUE(ReadBack(*Windows, u"windows")->Equals(*Windows));
}

TEST_F(PlatformOptionsTest, SymbianResourceKindsAndRoots) {
  // Names match case-sensitively, so TBUF is 0 while tbuf gives 5, the result for any name that is
  // not recognized.
  const std::pair<const char*, int> Kinds[] = {{"TBUF16", 0}, {"TBUF", 0}, {"tbuf", 5},    {"MENU_BAR", 1},
                                               {"MENU_PANE", 2}, {"ARRAY", 3}, {"HOTKEYS", 4}, {"menu_bar", 5}};
  for (const auto& [Name, Kind] : Kinds) EXPECT_EQ(TSymbianOptions::GetResourceKind(Name), Kind) << Name;

  TSymbianSdk Sdk;
  // Both roots come from cutting epoc32\include off the path. The EPOC root also loses the drive
  // letter, while the root folder keeps it.
  Sdk.IncludeDir = "C:\\Symbian\\6.1\\Series60\\epoc32\\include";
  EXPECT_EQ(Sdk.GetEpocRoot(), "\\Symbian\\6.1\\Series60\\");
  EXPECT_EQ(Sdk.GetRootDir(), "C:\\Symbian\\6.1\\Series60\\");
  // The version is an index, not a version number. Index 2 has no EPOC root, even with the same
  // include folder.
  Sdk.Version = 2;
  EXPECT_EQ(Sdk.GetEpocRoot(), "");
  Sdk.IncludeDir = "include";
  EXPECT_EQ(Sdk.GetRootDir(), "") << "too short a path gives no root";

  // The stored text is mapped to an index: "6" gives 0, "7" gives 2, and other text, such as "6.0"
  // or an empty value, gives 1.
  for (const auto& [Text, Index] : std::vector<std::pair<std::string, int>>{{"6", 0}, {"7", 2}, {"6.0", 1}, {"", 1}}) {
    Sdk.ReadFromTag(*ParseXml("<item version=\"" + Text + "\"/>")->Root());
    EXPECT_EQ(Sdk.Version, Index) << Text;
  }
}

TEST_F(PlatformOptionsTest, SymbianSdksAreDetectedOnFixedDrivesAndInTheUninstallKeys) {
  TSymbianEnvironment& Environment = SymbianEnvironment();
  // Drive letters are mapped to scratch folders, so Windows paths can be looked up on any machine.
  // Only D is fixed; E is there to be ignored.
  Environment.Drives = {{'D', dtFixed, Folder / "d"}, {'E', dtRemovable, Folder / "e"}};
  // The resource compiler and preprocessor sit in the shared folder beside Series60, while the
  // headers and the emulator sit inside Series60.
  Touch("d/Symbian/6.1/shared/epoc32/tools/rcomp.exe");
  Touch("d/Symbian/6.1/shared/epoc32/gcc/bin/cpp.exe");
  MakeFolder("d/Symbian/6.1/Series60/epoc32/include");
  MakeFolder("d/Symbian/6.1/Series60/Series60Ex");
  Touch("d/Symbian/6.1/Series60/epoc32/release/winsb/udeb/epoc.exe");
  MakeFolder("e/Symbian/6.1/Series60");
  // EPOCROOT has no drive letter, so the environment must find the drive that holds the folder.
  // The result below gains "D:" and loses the trailing backslash.
  TScopedVariable EpocRoot("EPOCROOT", "\\Symbian\\6.1\\Series60\\");

  EXPECT_EQ(Environment.GetEpocRootFolder(), "D:\\Symbian\\6.1\\Series60");
  EXPECT_TRUE(Environment.IsSdkInstalled(1));
  EXPECT_FALSE(Environment.IsSdkInstalled(0)) << "EPOCROOT names a Series 60 folder";
  EXPECT_FALSE(Environment.IsSdkInstalled(2));

  // The UIQ kit from its uninstall entry.
  const std::string Uiq = MakeFolder("uiq");
  Touch("uiq/epoc32/tools/rcomp.exe");
  // An unrelated program in the uninstall list: entries are told apart by DisplayName, and this
  // one must not be taken for the kit.
  SettingsStore().WriteString(std::string(SymbianUninstallKey) + "\\Other", "DisplayName", "Something else");
  SettingsStore().WriteString(std::string(SymbianUninstallKey) + "\\Kit", "DisplayName",
                              "Symbian OS Kit Installer UIQ_70");
  // Target gives the installation folder directly, so this kit is found without EPOCROOT or a
  // mapped drive.
  SettingsStore().WriteString(std::string(SymbianUninstallKey) + "\\Kit", "Target", Uiq);
  EXPECT_TRUE(Environment.IsSdkInstalled(2));

  TSymbianOptions Options;
  Options.DetectDefaults();
  TSymbianSdks& Sdks = Options.GetSdks();
  ASSERT_EQ(Sdks.GetCount(), 2);
  EXPECT_EQ(Sdks.GetItem(0)->Version, 2) << "newest first";
  EXPECT_EQ(Sdks.GetItem(0)->Name, "Version 7.0");
  EXPECT_EQ(Sdks.GetItem(0)->Device, "UIQ_70:com.symbian.UIQ");
  const TSymbianSdk& S60 = *Sdks.GetItem(1);
  EXPECT_EQ(S60.Name, "Series 60");
  EXPECT_EQ(S60.IncludeDir, "D:\\Symbian\\6.1\\Series60\\epoc32\\Include");
  // Taken from the shared folder one level above the kit's own root.
  EXPECT_EQ(S60.ResourceCompiler, "D:\\Symbian\\6.1\\shared\\epoc32\\tools\\rcomp.exe");
  EXPECT_EQ(S60.Emulator, "D:\\Symbian\\6.1\\Series60\\epoc32\\release\\winsb\\udeb\\epoc.exe");
  EXPECT_TRUE(S60.IsEmulatorPresent());
  // A present emulator is not enough to run a program: the kit also needs an application folder.
  EXPECT_FALSE(S60.CanRun()) << "no application folder";
  EXPECT_EQ(S60.GetEpocRoot(), "\\Symbian\\6.1\\Series60\\");

  // Only the default index comes from the file, kept within the detected list.
  Options.LoadFromTag(ParseXml(R"(<symbian><sdk default="5"><item name="a"/><item name="b"/><item name="c"/></sdk></symbian>)")
                          ->Root());
  // The three items in the file do not replace the two detected kits, and the stored index 5 is
  // cut to 1, the last valid one.
  EXPECT_EQ(Sdks.GetCount(), 2);
  EXPECT_EQ(Sdks.GetDefault(), Sdks.GetItem(1));
  EXPECT_EQ(Sdks.DefaultIndex, 1);
  const std::string Written = ToXml(Options, u"symbian");
  // The index is written after clamping. The kits are written too, although reading takes only the
  // index.
  EXPECT_NE(Written.find("<sdk default=\"1\">"), std::string::npos) << Written;
  EXPECT_NE(Written.find("name=\"Series 60\""), std::string::npos) << Written;

  // A removable drive alone is not searched.
  Environment.Drives = {{'E', dtRemovable, Folder / "e"}};
  // EPOCROOT is still set and the folder exists on E, so the empty result comes from the drive
  // type alone.
  EXPECT_EQ(Environment.GetEpocRootFolder(), "");
}

TEST_F(PlatformOptionsTest, NothingIsDetectedOnAMachineWithoutTheTools) {
  // A bare root folder names no kit, and SetUp has emptied the settings store, so neither source
  // offers anything to detect.
  TScopedVariable EpocRoot("EPOCROOT", "\\");
  TSymbianOptions Options;
  Options.DetectDefaults();
  EXPECT_EQ(Options.GetSdks().GetCount(), 0);
  // With no kits there is no default: the pointer is null and callers must check it, while the
  // name is simply empty.
  EXPECT_EQ(Options.GetSdks().GetDefault(), nullptr);
  EXPECT_EQ(Options.GetSdks().GetDefaultName(), "");
  TPalmOptions Palm;
  Palm.DetectDefaults();
  EXPECT_FALSE(Palm.HasTester());
}

TEST_F(PlatformOptionsTest, EpocVariablesChangeOnlyWhenDifferent) {
  // The setters below change the real process environment, so both variables are scoped here to
  // begin unset and not outlast the test.
  TScopedVariable Root("EPOCROOT", nullptr);
  TScopedVariable Device("EPOCDEVICE", nullptr);
  EXPECT_EQ(TSymbianEnvironment::GetEpocRoot(), "");
  TSymbianEnvironment::SetEpocRoot("\\Symbian\\");
  TSymbianEnvironment::SetEpocDevice("UIQ_70:com.symbian.UIQ");
  EXPECT_EQ(TSymbianEnvironment::GetEpocRoot(), "\\Symbian\\");
  // Read with getenv because programs started later inherit the process environment, not a value
  // held in a field.
  EXPECT_STREQ(std::getenv("EPOCDEVICE"), "UIQ_70:com.symbian.UIQ");
  TSymbianEnvironment::SetEpocDevice("");
  EXPECT_EQ(std::getenv("EPOCDEVICE"), nullptr) << "an empty value removes the variable";
}

}  // namespace
}  // namespace ql
