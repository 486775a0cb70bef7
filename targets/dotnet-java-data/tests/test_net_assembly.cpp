// .NET assemblies through our support library: an mcs-built assembly's embedded resources scanned
// into rows, a satellite assembly built with Mono's resgen and al and read back by a Mono program
// through ResourceManager, serialized list-view items through the wrapper, and the messages when
// the library is missing.
#include <signal.h>
#include <sys/resource.h>

#include "core/net_scanner.h"
#include "net_db_test_support.h"
#include "targets/dotnet-java-data/net_build.h"
#include "targets/dotnet-java-data/net_options.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql::dnjdtest {

namespace {

fs::path FixtureAssembly() {
  return fs::path(QL_TEST_DATA).parent_path().parent_path().parent_path().parent_path() / "platform" / "netscanner" /
         "tests" / "data" / "Fixture.dll";
}

}  // namespace

class NetAssembly : public NetScannerTest {
 protected:
  TNetBinaryTarget* AddAssembly(TDocument& Document) {
    fs::copy_file(FixtureAssembly(), Folder / "Fixture.dll", fs::copy_options::overwrite_existing);
    return AddTarget<TNetBinaryTarget>(Document, InFolder("Fixture.dll"));
  }
};

TEST_F(NetAssembly, EmbeddedResourcesBecomeRows) {
  auto Document = NewDocument({});
  TNetBinaryTarget* Target = AddAssembly(*Document);
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  const std::string Rows = Dump(*Target);
  EXPECT_NE(Rows.find("Strings.Fixture.Strings|Greeting|Hello, world\n"), std::string::npos) << Rows;
  ASSERT_NE(FindRow(*Target, u"Farewell"), nullptr);
  EXPECT_EQ(FindRow(*Target, u"Farewell")->GetNative()->GetText(), u"N\u00e4kemiin \u2013 \u65e5\u672c \U0001F600");
  const TNode* Forms = Target->FindNode(u"Forms", nullptr, false);
  ASSERT_NE(Forms, nullptr);
  ASSERT_EQ(Forms->GetNodeCount(), 1);
  EXPECT_EQ(Forms->GetNode(0)->GetNameField(), u"Fixture.Form1");
  EXPECT_FALSE(Target->VclProject);
}

TEST_F(NetAssembly, SatelliteAssemblyServesTheTranslations) {
  for (const char* Tool : {"resgen", "al", "mcs", "mono"})
    if (!HaveProgram(Tool)) GTEST_SKIP() << Tool << " (Mono) is not installed";
  ASSERT_NO_FATAL_FAILURE(UseMonoTools());

  auto Document = NewDocument({"de_DE"});
  TNetBinaryTarget* Target = AddAssembly(*Document);
  ScanAll(*Document);
  Translate(FindRow(*Target, u"Greeting"), 0, u"Hallo, Welt");
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  const fs::path Satellite = Folder / "de-DE" / "Fixture.resources.dll";
  ASSERT_TRUE(fs::exists(Satellite));

  const fs::path Reader = Folder / "ReadSatellite.exe";
  ASSERT_EQ(RunTool("mcs", {"-out:" + Reader.string(), DataPath("net/ReadSatellite.cs").string()}), "");
  EXPECT_EQ(RunTool("mono", {Reader.string(), InFolder("Fixture.dll"), "Fixture.Strings", "de-DE", "Greeting", "Farewell"}),
            "Greeting=Hallo, Welt\nFarewell=Näkemiin – 日本 😀\n")
      << "untranslated strings fall back to the neutral resources";
}

// Mono's own forms assembly holds one resource in the older format version (serialized keyboard
// layouts) beside its strings: every string becomes a row, no serialized object does.
TEST_F(NetAssembly, MonosFormsAssemblyKeepsEveryString) {
  const fs::path Forms = "/usr/lib/mono/4.5/System.Windows.Forms.dll";
  if (!fs::exists(Forms)) GTEST_SKIP() << Forms << " (Mono) is not installed";
  fs::copy_file(Forms, Folder / "System.Windows.Forms.dll", fs::copy_options::overwrite_existing);
  auto Document = NewDocument({});
  TNetBinaryTarget* Target = AddTarget<TNetBinaryTarget>(*Document, InFolder("System.Windows.Forms.dll"));
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  const std::string Rows = Dump(*Target);
  EXPECT_EQ(std::count(Rows.begin(), Rows.end(), '\n'), 44) << Rows;
  EXPECT_EQ(Rows.find("AAEAAAD/////"), std::string::npos) << "no serialized object is a text row";
}

// A bitmap among the strings of an assembly's resources stays an object: no row offers its base64
// text, and the localized copy with the translated strings compiles into a satellite.
TEST_F(NetAssembly, SerializedObjectsAreNoRows) {
  for (const char* Tool : {"resgen", "al", "mcs"})
    if (!HaveProgram(Tool)) GTEST_SKIP() << Tool << " (Mono) is not installed";
  const fs::path Source = Folder / "Empty.cs";
  std::ofstream(Source) << "class Empty {}\n";
  const fs::path Resources = FixtureAssembly().parent_path() / "Image.resources";
  ASSERT_EQ(RunTool("mcs", {"-target:library", "-out:" + InFolder("Pictures.dll"),
                            "-resource:" + Resources.string() + ",Pictures.Image.resources", Source.string()}),
            "");
  auto Document = NewDocument({"de_DE"});
  TNetBinaryTarget* Target = AddTarget<TNetBinaryTarget>(*Document, InFolder("Pictures.dll"));
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_EQ(Dump(*Target), "Strings.Pictures.Image|Hello|Hallo\n");
  Translate(FindRow(*Target, u"Hello"), 0, u"Hallo, Welt");
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_TRUE(fs::exists(Folder / "de-DE" / "Pictures.resources.dll"));
}

// File names reach resgen and al as the arguments they are: a quote cannot end one and start an
// option ("-r:" loads an assembly), a leading "-" is no option.
TEST_F(NetAssembly, FileNamesReachTheToolsAsTheyAre) {
  for (const char* Tool : {"resgen", "al"})
    if (!HaveProgram(Tool)) GTEST_SKIP() << Tool << " (Mono) is not installed";
  auto Document = NewDocument({"de_DE"});
  const TQlCulture* German = Document->GetLanguage(0);
  ASSERT_NE(German, nullptr);
  const std::string Resx = ReadBytes(FixtureAssembly().parent_path() / "Strings.resx");
  for (const std::string Name : {"q\"uote", "x\" \"-r:evil.dll\" \"y", "-dash", "blank name"}) {
    SCOPED_TRACE(Name);
    const fs::path Sub = Folder / ("in " + Name);
    fs::create_directories(Sub);
    std::ofstream(Sub / (Name + ".de-DE.resx"), std::ios::binary) << Resx;
    Task->ClearLog();
    CompileLocalizedResx((Sub / (Name + ".de-DE.resx")).string(), false, Task.get());
    ASSERT_TRUE(Errors().empty()) << Errors()[0];
    ASSERT_TRUE(fs::exists(Sub / (Name + ".de-DE.resources")));
    const fs::path Satellite = Sub / "de-DE" / (Name + ".resources.dll");
    fs::create_directories(Satellite.parent_path());
    BuildSatelliteAssembly(Satellite.string(), Sub.string(), German, "", false, {"Names"}, {Name + ".resources"}, false,
                           "1.0.0.0", Task.get());
    ASSERT_TRUE(Errors().empty()) << Errors()[0];
    EXPECT_TRUE(fs::exists(Satellite));
  }
}

TEST_F(NetAssembly, ListViewItemsThroughTheWrapper) {
  const std::string Item = ReadBytes(FixtureAssembly().parent_path() / "listviewitem.b64");
  TQlNetScanner& Scanner = NetScanner();
  Scanner.SetListViewItemData(Utf8ToWide(Item));
  ASSERT_EQ(Scanner.GetListViewItemSubItemCount(), 3);
  EXPECT_EQ(Scanner.GetListViewItemSubItem(1), u"Second column");
  Scanner.SetListViewItemSubItem(1, u"Zweite");
  Scanner.SetListViewItemData(Scanner.GetListViewItemData());
  EXPECT_EQ(Scanner.GetListViewItemSubItem(1), u"Zweite");
  EXPECT_THROW(Scanner.SetListViewItemData(u"AAEAAAD/////"), Exception) << "a cut stream is an error, not an empty item";
  EXPECT_THROW(Scanner.SetTreeNodeData(Utf8ToWide(Item)), Exception) << "an item is no tree node";
}

TEST_F(NetAssembly, MissingLibraryIsReportedAndTheScanStops) {
  NetScanner().LibraryName = "libQlNetScannerMissing.so";
  auto Document = NewDocument({});
  TNetBinaryTarget* Target = AddAssembly(*Document);
  ScanAll(*Document);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("No .NET scanner DLL \"libQlNetScannerMissing.so\" found!"), std::string::npos) << Errors()[0];
  bool Warned = false;
  for (int I = 0; I < Task->Log().Count(); ++I)
    Warned |= Task->Log().GetString(I).find(u"QlNetScanner is not available. Can't scan .NET asseblies.") != WideString::npos;
  EXPECT_TRUE(Warned);
  EXPECT_EQ(Target->GetNodeCount(), 0);
}

class NetBuildScript : public DnjdTest {
 protected:
  void SetUp() override {
    DnjdTest::SetUp();
    SetBuildScriptFolder(Folder);
  }
  void TearDown() override {
    SetBuildScriptFolder({});
    DnjdTest::TearDown();
  }
};

// The build script is written whole or not at all: a line that cannot be written (a full disk;
// here a limit on file sizes) takes the script with it, and the build says so as an error.
TEST_F(NetBuildScript, IsWrittenWholeOrNotAtAll) {
  const fs::path Script = BuildScriptFileName();
  const std::string Header = "REM Quillory 6.2 assembly compilation script\r\n";
  const auto Write = [&](int Lines) {
    for (int I = 0; I < Lines; ++I) AppendBuildScriptLine("\"tool\" \"in" + std::to_string(I) + "\"", Task.get());
  };
  ResetBuildScript(Task.get());
  AppendBuildScriptChdir("C:\\work\\x", Task.get());
  Write(1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ReadBytes(Script), Header + "C:\r\nchdir \"C:\\work\\x\\\"\r\n\"tool\" \"in0\"\r\n");
  struct Row {
    const char* Name;
    int Before;  // lines written before the one that fails; -1: the header fails
  };
  for (const Row& R : {Row{"the_header", -1}, Row{"a_line", 2}}) {
    SCOPED_TRACE(R.Name);
    Task->ClearLog();
    if (R.Before >= 0) {
      ResetBuildScript(Task.get());
      Write(R.Before);
    }
    // No file of this process may grow past what the script holds now.
    std::error_code Ec;
    const uintmax_t Size = R.Before >= 0 ? fs::file_size(Script, Ec) : 0;
    struct rlimit Old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
    const auto OldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit Limited = Old;
    Limited.rlim_cur = static_cast<rlim_t>(Size);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Limited), 0);
    if (R.Before >= 0)
      Write(1);
    else
      ResetBuildScript(Task.get());
    ::setrlimit(RLIMIT_FSIZE, &Old);
    ::signal(SIGXFSZ, OldSignal);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Error: Cannot create file \"" + Script.string() + "\". File too large"});
    EXPECT_FALSE(fs::exists(fs::symlink_status(Script))) << "a script without its line is left";
    Write(1);  // no script: the lines that follow go nowhere, without a word
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Script)));
  }
}

}  // namespace ql::dnjdtest
