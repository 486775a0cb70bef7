// The application options: the options file read and written back, its sections, where start-up
// finds it and what happens when it cannot be read, and the settings reaching their readers.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/task.h"
#include "core/xml_file.h"
#include "document/document.h"
#include "document/mappings.h"
#include "document/options.h"
#include "document/platform_options.h"
#include "document/rows.h"
#include "document/symbian_options.h"
#include "document/tests/test_document_classes.h"
#include "platform/settings_store.h"

namespace ql {
namespace {

namespace fs = std::filesystem;
using namespace testdoc::fakes;
using testdoc::ParseXml;
using testdoc::TScopedVariable;
using testdoc::ReadBytes;
using testdoc::WriteBytes;

fs::path OptionsData(const char* Name) { return fs::path(QL_TEST_DATA) / "options" / Name; }

// A written file without its byte-order mark and with LF line ends, as the fixtures are kept.
std::string Canonical(std::string Text) {
  if (Text.rfind("\xEF\xBB\xBF", 0) == 0) Text.erase(0, 3);
  std::erase(Text, '\r');
  return Text;
}


// The VCL section as a target library would make it: built-in TButton and TLabel mappings.
class TTestVclOptions : public TRadOptions {
  QL_CLASS(TTestVclOptions, TRadOptions)

 public:
  TFontPurpose GetFontPurpose() const override { return fpVcl; }
  void AddDefaultMappings(TRadMappings& Mappings) const override {
    Mappings.GetKeywords().AddKeyword("Button", &FakeButton);
    Mappings.GetComponents().Add(std::make_unique<TMapComponent>("TButton", &FakeButton))->GetProperties().AddProperty(
        "Hint", pmExcluded);
    Mappings.GetComponents().Add(std::make_unique<TMapComponent>("TLabel", &FakeLabel));
  }
};

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClassRegistry();
    for (const TQlClass* C : {&FakeComponent, &FakeControl, &FakeButton, &FakeLabel, &FakeEdit})
      ClassRegistry().Register(*C);
    ResetOptionsSectionClasses();
    ResetSettingsStore();
    ResetSymbianEnvironment();
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    Folder = fs::path(::testing::TempDir()) / "ql_options" / (std::string(Info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    ProgramFolder = Folder / "program";
    fs::create_directories(ProgramFolder);
    // Never the real user's configuration.
    Config.emplace("XDG_CONFIG_HOME", (Folder / "config").c_str());
  }
  void TearDown() override {
    FreeOptions();
    ResetOptionsSectionClasses();
    ResetClassRegistry();
    Config.reset();
    std::error_code Error;
    fs::remove_all(Folder, Error);
  }

  fs::path ProgramFile() const { return ProgramFolder / "Quillory.qlo"; }
  fs::path UserFile() const { return Folder / "config" / "quillory" / "Quillory.qlo"; }
  void WriteOptions(const fs::path& Path, const std::string& Body) {
    WriteBytes(Path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Body);
  }
  std::unique_ptr<TOptions> LoadText(const std::string& Body) {
    WriteOptions(ProgramFile(), Body);
    auto Options = QlCreate<TOptions>();
    Options->ProgramFolder = ProgramFolder.string();
    Options->FileName = ProgramFile().string();
    EXPECT_EQ(Options->Load(), olRead);
    return Options;
  }
  // The names of the root's element children of a written options file.
  static std::vector<std::string> ChildNames(const fs::path& File) {
    auto Parsed = ParseXml(ReadBytes(File).substr(ReadBytes(File).find("<options")));
    std::vector<std::string> Names;
    for (const TQlXmlTag* Child : Parsed->Root()->Children())
      if (Child->Kind == xkElement || Child->Kind == xkEmptyElement) Names.push_back(WideToUtf8(Child->Name()));
    return Names;
  }

  fs::path Folder;
  fs::path ProgramFolder;
  std::optional<TScopedVariable> Config;
};

TEST_F(OptionsTest, WithoutAFileEverySectionHasItsDefaults) {
  TOptions& Options = CreateOptions(ProgramFolder);
  EXPECT_EQ(&Options, GlobalOptions());
  EXPECT_EQ(Options.GetLanguages().Ids, (std::vector<AnsiString>{"en", "fi"}));
  EXPECT_TRUE(Options.GetSettings().Dirs.empty());
  EXPECT_TRUE(Options.GetSettings().Equals(TSettingsOptions()));
  EXPECT_EQ(Options.FileName, ProgramFile().string());
  EXPECT_FALSE(Options.UserFileProtected);
  EXPECT_EQ(TOptions::GetVersion(), "6.2.21");
  EXPECT_NE(dynamic_cast<TKeptSection*>(Options.GetSection("tms")), nullptr) << "no class named for it";
  EXPECT_EQ(Options.GetRadOptions(1), nullptr) << "the VCL section is not in this build";
  EXPECT_EQ(Options.GetRadOptions(4), &static_cast<TRadOptions&>(Options.GetWindows()));
  EXPECT_EQ(Options.GetRadOptions(0x84), Options.GetRadOptions(4)) << "the low seven bits count";
  EXPECT_EQ(Options.GetRadOptions(0), nullptr);
  EXPECT_EQ(Options.GetRadOptions(6), nullptr);
}

TEST_F(OptionsTest, AFileWithOnlyTheRootGivesTheProgramFolderAsRecentFolder) {
  auto Options = LoadText("<options/>");
  EXPECT_EQ(Options->GetSettings().Dirs, std::vector<AnsiString>{ProgramFolder.string()});
  EXPECT_EQ(Options->GetLanguages().Ids, (std::vector<AnsiString>{"en", "fi"}));
}

TEST_F(OptionsTest, SettingsReadTheirValuesByNameOrNumber) {
  struct TCase {
    const char* Attributes;
    TTranslationStatus Modify;
    bool LiveLog;
    bool AutoSave;
  };
  const TCase Cases[] = {
      {R"(modifystatus="5")", tsReady, true, true},
      {R"(modifystatus="tsQAed")", tsQAed, true, true},
      {R"(modifystatus="tsqaed" livelog="0")", tsQAed, false, true},
      {R"(modifystatus="99" livelog="yes" autosave="0")", tsTranslated, true, false},
      {R"(modifystatus="tsNoSuch" livelog="1" autosave="true")", tsTranslated, true, true},
  };
  for (const TCase& C : Cases) {
    auto Options = LoadText(std::string("<options><settings ") + C.Attributes + "/></options>");
    const TSettingsOptions& S = Options->GetSettings();
    EXPECT_EQ(S.ModifyStatus, C.Modify) << C.Attributes;
    EXPECT_EQ(S.LiveLog, C.LiveLog) << C.Attributes;
    EXPECT_EQ(S.AutoSave, C.AutoSave) << C.Attributes;
  }
}

TEST_F(OptionsTest, RecentFoldersKeepOnlyExistingOnesAndWriteAtMostForty) {
  std::string Dirs;
  for (const char* Name : {"a", "gone", "b"}) {
    if (std::string(Name) != "gone") fs::create_directories(Folder / Name);
    Dirs += "<item>" + (Folder / Name).string() + "</item>";
  }
  auto Options = LoadText("<options><settings><dirs>" + Dirs + "</dirs></settings></options>");
  EXPECT_EQ(Options->GetSettings().Dirs, (std::vector<AnsiString>{(Folder / "a").string(), (Folder / "b").string()}));

  auto& List = Options->GetSettings().Dirs;
  List.clear();
  for (int I = 0; I < 50; ++I) List.push_back("/folder" + std::to_string(I));
  Options->SaveToFile(Folder / "saved.qlo");
  const std::string Saved = ReadBytes(Folder / "saved.qlo");
  EXPECT_NE(Saved.find("<item>/folder39</item>"), std::string::npos);
  EXPECT_EQ(Saved.find("/folder40"), std::string::npos);
}

TEST_F(OptionsTest, OtherRootsAreIgnored) {
  for (const char* Root : {"<Options><languages native=\"de\"/></Options>", "<document/>"}) {
    WriteOptions(ProgramFile(), Root);
    auto Options = QlCreate<TOptions>();
    Options->FileName = ProgramFile().string();
    EXPECT_EQ(Options->Load(), olWrongRoot) << Root;
    EXPECT_EQ(Options->GetLanguages().Native, "") << Root;
  }
}

// The full file: every section, platform sections at and away from their defaults, mapping
// differences with "delete" entries, and sections of libraries not in this build kept as read.
TEST_F(OptionsTest, FullFileLoadsAndSavesBackUnchanged) {
  SetOptionsSectionClass("vcl", TTestVclOptions::StaticClass());
  fs::copy_file(OptionsData("full.qlo"), ProgramFile());
  fs::create_directories("/tmp/ql-options-dir");
  TOptions& Options = CreateOptions(ProgramFolder);
  ASSERT_EQ(Options.FileName, ProgramFile().string());

  EXPECT_EQ(Options.GetLanguages().Native, "de");
  EXPECT_EQ(Options.GetLanguages().Ids, (std::vector<AnsiString>{"de", "fr_FR"}));
  EXPECT_EQ(Options.GetSettings().ImportStatus, tsQAed);
  EXPECT_EQ(Options.GetDatabase().DatabaseType, 11);
  EXPECT_EQ(Options.GetProjects().Files, (std::vector<AnsiString>{"/work/a.qpr", "/work/b.qpr"}));
  auto* Vcl = Options.GetRadOptions(1);
  ASSERT_NE(Vcl, nullptr);
  EXPECT_EQ(Vcl->GetMappings().GetComponents().Find("TLabel"), nullptr) << "deleted by the file";
  EXPECT_EQ(Vcl->GetMappings().GetComponents().Find("TButton")->GetProperties().GetCount(), 0);
  EXPECT_EQ(Vcl->GetMappings().GetComponents().Find("TMyEdit")->ComponentClass, &FakeEdit);
  EXPECT_EQ(Options.GetWindows().GetMappings().GetKeywords().Find("Memo"), nullptr);
  EXPECT_EQ(Options.GetWindows().GetMappings().GetKeywords().Find("Edit")->ComponentClass, &FakeEdit);
  EXPECT_EQ(Options.GetWindows().GetMappings().GetKeywords().Find("Label")->ComponentClass, &FakeLabel);
  EXPECT_EQ(Options.GetWindows().GetMappings().GetKeywords().Find("Panel")->ComponentClass, nullptr)
      << "a class the form model has not registered";
  EXPECT_EQ(Options.GetPalm().GetEmulator().GetItemCount(), 2);
  EXPECT_EQ(Options.GetJava().GetJ2Me().Start, esJad);
  EXPECT_EQ(Options.GetMobileVb().Compiler, "C:\\AppForge\\afvbc.exe");
  EXPECT_EQ(Options.GetSymbian().GetSdks().DefaultIndex, 2) << "kept while no SDK is detected";

  const fs::path Saved = Folder / "saved.qlo";
  Options.SaveToFile(Saved);
  EXPECT_EQ(Canonical(ReadBytes(Saved)), Canonical(ReadBytes(OptionsData("full.qlo"))));
  EXPECT_EQ(ChildNames(Saved),
            (std::vector<std::string>{"settings", "database", "environment", "projects", "languages", "net", "vb",
                                      "vcl", "windows", "xliff", "java", "palm", "symbian", "mobilevb", "import",
                                      "tms", "mts"}));
}

TEST_F(OptionsTest, DefaultSectionsAreWrittenInTheirOrderWithoutVclAndWindows) {
  SetOptionsSectionClass("vcl", TTestVclOptions::StaticClass());
  TOptions& Options = CreateOptions(ProgramFolder);
  const fs::path Saved = Folder / "defaults.qlo";
  Options.SaveToFile(Saved);
  EXPECT_EQ(ChildNames(Saved),
            (std::vector<std::string>{"settings", "database", "environment", "projects", "languages", "net", "vb",
                                      "xliff", "java", "palm", "symbian", "mobilevb", "import", "tms", "mts"}));
  // Read back, the defaults are still the defaults.
  fs::copy_file(Saved, ProgramFile());
  TOptions& Again = CreateOptions(ProgramFolder);
  EXPECT_TRUE(Again.GetRadOptions(1)->IsDefault());
  EXPECT_TRUE(Again.GetWindows().IsDefault());
  EXPECT_EQ(Again.GetLanguages().Ids, (std::vector<AnsiString>{"en", "fi"}));
}

TEST_F(OptionsTest, SectionClassesAreCheckedByKind) {
  EXPECT_THROW(SetOptionsSectionClass("windows", TTestVclOptions::StaticClass()), Exception) << "not replaceable";
  EXPECT_THROW(SetOptionsSectionClass("tms", TTestVclOptions::StaticClass()), EInvalidCast);
  EXPECT_THROW(SetOptionsSectionClass("vcl", TRadOptions::StaticClass()), EInvalidCast) << "abstract";
  EXPECT_THROW(SetOptionsSectionClass("net", TSettingsOptions::StaticClass()), EInvalidCast);
  SetOptionsSectionClass("net", TTestVclOptions::StaticClass());
  EXPECT_NE(CreateOptions(ProgramFolder).GetRadOptions(2), nullptr);
}

TEST_F(OptionsTest, BrokenFilesLeaveTheDefaultsAndSayWhy) {
  struct TCase {
    const char* Name;
    std::optional<std::string> Text;  // nullopt: no file
    const char* Logged;
    bool Dirs;  // the program folder became a recent folder
  };
  const TCase Cases[] = {
      {"Missing", std::nullopt, "No options file", false},
      {"Empty", std::string(), "is empty or not XML", false},
      {"NotXml", std::string("options: yes"), "is empty or not XML", false},
      {"Malformed", std::string("<?xml version=\"1.0\"?>\n<options><settings autosave=\"0\"></settings</options>"),
       "could not be read", false},
      {"UnknownEntity", std::string("<?xml version=\"1.0\"?>\n<options><languages native=\"&nosuch;\"/></options>"),
       "could not be read", false},
      {"CutShort", std::string("<?xml version=\"1.0\"?>\n<options><languages native=\"de\"><item id="),
       "the file was cut short", false},
      {"OtherXmlVersion", std::string("<?xml version=\"2.0\"?>\n<options><languages native=\"de\"/></options>"),
       "could not be read", false},
      {"WrongRoot", std::string("<project/>"), "has no \"options\" root", true},
  };
  const fs::path Log = Folder / "debug.log";
  for (const TCase& C : Cases) {
    fs::remove(ProgramFile());
    if (C.Text) WriteBytes(ProgramFile(), *C.Text);
    fs::remove(Log);
    InitializeDebugLog(Log);
    TOptions& Options = CreateOptions(ProgramFolder);
    FinalizeDebugLog();
    EXPECT_TRUE(Options.GetSettings().AutoSave) << C.Name << ": nothing of a half-read file stays";
    EXPECT_EQ(Options.GetLanguages().Native, "") << C.Name;
    EXPECT_EQ(Options.GetSettings().Dirs.empty(), !C.Dirs) << C.Name;
    EXPECT_NE(ReadBytes(Log).find(C.Logged), std::string::npos) << C.Name << ": " << ReadBytes(Log);
    if (C.Text) {
      EXPECT_EQ(ReadBytes(ProgramFile()), *C.Text) << C.Name << ": the file is left as it was";
    }
  }
}

// A section the file cannot give is left as it was, and the log names it; the file's other
// sections are read.
TEST_F(OptionsTest, ASectionThatCannotBeReadCostsThatSectionAlone) {
  WriteBytes(ProgramFile(), "<options><settings autosave=\"0\"/><windows><mappings><keywords><item name=\"X\" "
                            "class=\"TNoSuchClass\"/></keywords></mappings></windows><languages native=\"de\"/>"
                            "</options>");
  const fs::path Log = Folder / "debug.log";
  InitializeDebugLog(Log);
  TOptions& Options = CreateOptions(ProgramFolder);
  FinalizeDebugLog();
  EXPECT_FALSE(Options.GetSettings().AutoSave);
  EXPECT_EQ(Options.GetLanguages().Native, "de");
  EXPECT_TRUE(Options.GetWindows().IsDefault()) << "the section is as it was before reading";
  EXPECT_NE(ReadBytes(Log).find("Section \"windows\" of options file " + ProgramFile().string() + " could not be read ("),
            std::string::npos)
      << ReadBytes(Log);
}

TEST_F(OptionsTest, TheUserCopyIsReadFirstAndNeverSavedOverWhenBroken) {
  WriteOptions(ProgramFile(), R"(<options><languages native="fr"/></options>)");
  EXPECT_EQ(CreateOptions(ProgramFolder).GetLanguages().Native, "fr") << "the installation's file";

  // Saving goes to the user's folder; the next start reads that copy.
  GlobalOptions()->GetLanguages().Native = "de";
  ASSERT_TRUE(SaveUserOptions());
  EXPECT_TRUE(fs::exists(UserFile()));
  EXPECT_EQ(ReadBytes(ProgramFile()).find("\"de\""), std::string::npos) << "the program's folder is not written";
  TOptions& Again = CreateOptions(ProgramFolder);
  EXPECT_EQ(Again.GetLanguages().Native, "de");
  EXPECT_EQ(Again.FileName, UserFile().string());

  // A user copy that cannot be used: the installation's file is read, the reason is logged, and
  // the user's file is kept as it is.
  const struct {
    const char* Name;
    std::string Text;
    const char* Logged;
  } Broken[] = {
      {"Empty", "", "is empty or not XML"},
      {"NotXml", "native=it", "is empty or not XML"},
      {"WrongRoot", "<?xml version=\"1.0\"?>\n<Options><languages native=\"it\"/></Options>", "has no \"options\" root"},
      {"Malformed", "<?xml version=\"1.0\"?>\n<options><languages native=\"it&nosuch;\"/></options>", "could not be read"},
      {"CutShort", "<?xml version=\"1.0\"?>\n<options><languages native=\"it\"><item id=", "cut short"},
  };
  const fs::path Log = Folder / "debug.log";
  for (const auto& B : Broken) {
    WriteBytes(UserFile(), B.Text);
    fs::remove(Log);
    InitializeDebugLog(Log);
    TOptions& Fallback = CreateOptions(ProgramFolder);
    FinalizeDebugLog();
    EXPECT_EQ(Fallback.GetLanguages().Native, "fr") << B.Name;
    EXPECT_TRUE(Fallback.UserFileProtected) << B.Name;
    EXPECT_NE(ReadBytes(Log).find(B.Logged), std::string::npos) << B.Name << ": " << ReadBytes(Log);
    EXPECT_FALSE(SaveUserOptions()) << B.Name;
    EXPECT_EQ(ReadBytes(UserFile()), B.Text) << B.Name;
  }
  EXPECT_TRUE(SaveUserOptions(true)) << "an explicit save may replace it";
  EXPECT_EQ(CreateOptions(ProgramFolder).GetLanguages().Native, "fr");
  EXPECT_FALSE(GlobalOptions()->UserFileProtected);

  // A user copy read in part is used, and kept as it is: the section that could not be read is
  // never saved back as its defaults.
  const std::string Partly = "<?xml version=\"1.0\"?>\n<options><windows><mappings><keywords><item name=\"X\" "
                             "class=\"TNoSuchClass\"/></keywords></mappings></windows><languages native=\"it\"/>"
                             "</options>\n";
  WriteBytes(UserFile(), Partly);
  TOptions& Read = CreateOptions(ProgramFolder);
  EXPECT_EQ(Read.GetLanguages().Native, "it");
  EXPECT_TRUE(Read.UserFileProtected);
  EXPECT_FALSE(SaveUserOptions());
  EXPECT_EQ(ReadBytes(UserFile()), Partly);

  FreeOptions();
  EXPECT_EQ(GlobalOptions(), nullptr);
  EXPECT_FALSE(SaveUserOptions()) << "no options, nothing to save";
}

TEST_F(OptionsTest, SettingsReachTheTaskTheRulesAndTheDocument) {
  WriteOptions(ProgramFile(), R"(<options>
  <settings livelog="0" usebackup="0" autoloadstatus="1" loadstatus="tsReady" automodifystatus="0"
            modifystatus="tsQAed" autotranslateduplicates="0" documentstylesheet="my.xsl"/>
  <languages native="de"/>
</options>)");
  CreateOptions(ProgramFolder);
  TTask Task;
  Task.Verbose = false;
  Task.Start(u"x", 1, false);
  EXPECT_FALSE(Task.LiveLog());
  Task.Stop();
  const TTranslationEditSettings Edit = GetTranslationEditSettings();
  EXPECT_FALSE(Edit.AutoModifyStatus);
  EXPECT_EQ(Edit.ModifyStatus, tsQAed);
  EXPECT_FALSE(Edit.AutoTranslateDuplicates);
  const TDocumentSettings Document = GetDocumentSettings();
  EXPECT_FALSE(Document.UseBackup);
  EXPECT_TRUE(Document.AutoLoadStatus);
  EXPECT_EQ(Document.LoadStatus, tsReady);
  EXPECT_EQ(Document.DocumentStyleSheet, "my.xsl");
  EXPECT_EQ(Document.NativeLanguage, "de");

  FreeOptions();
  EXPECT_EQ(GetDocumentSettings().NativeLanguage, "") << "the readers are given back their defaults";
  EXPECT_TRUE(GetTranslationEditSettings().AutoModifyStatus);
}

// A target read without "native" takes the options' native language.
class OptionsDocumentTest : public testdoc::DocumentTest {
 protected:
  void TearDown() override {
    FreeOptions();
    testdoc::DocumentTest::TearDown();
  }
};

TEST_F(OptionsDocumentTest, NativeLanguageReachesLoadedTargets) {
  const fs::path Program = Folder / "program";
  WriteBytes(Program / "Quillory.qlo", R"(<?xml version="1.0"?><options><languages native="de"/></options>)");
  TScopedVariable Config("XDG_CONFIG_HOME", (Folder / "config").c_str());
  CreateOptions(Program);
  const fs::path Project = Folder / "p.qpr";
  WriteBytes(Project, R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <target name="a.txt" class="TTestFileTarget" filename="a.txt"/>
  <target name="b.txt" class="TTestFileTarget" filename="b.txt" native="fr"/>
</document>)");
  auto Document = Load(Project.string());
  ASSERT_EQ(Document->GetNodeCount(), 2);
  EXPECT_EQ(Document->GetTarget(0)->GetNativeLanguage()->GetId(), "de");
  EXPECT_EQ(Document->GetTarget(1)->GetNativeLanguage()->GetId(), "fr");
  TDocument::Close(std::move(Document));
}

TEST(ParseVersionTest, SplitsAtDotsIntoSixteenBitParts) {
  struct TCase {
    const char* Text;
    uint16_t Major, Minor, Release;
  };
  const TCase Cases[] = {{"6.2.21", 6, 2, 21}, {"6..2", 6, 2, 0},   {"5", 5, 0, 0},         {"", 0, 0, 0},
                         {"a.2.x", 0, 2, 0},   {"7.5.0.0", 7, 5, 0}, {"70000.-1.3", 0, 0, 3}};
  for (const TCase& C : Cases) {
    uint16_t Major = 9, Minor = 9, Release = 9;
    ParseVersion(C.Text, Major, Minor, Release);
    EXPECT_EQ(Major, C.Major) << C.Text;
    EXPECT_EQ(Minor, C.Minor) << C.Text;
    EXPECT_EQ(Release, C.Release) << C.Text;
  }
}

}  // namespace
}  // namespace ql
