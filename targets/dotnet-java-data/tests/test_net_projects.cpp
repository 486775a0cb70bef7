// .NET project files of both Visual Studio layouts, AssemblyInfo versions and solutions; a
// Windows Forms project scanned into forms and string tables and built into a satellite assembly
// that a Mono program reads through ResourceManager.
#include "net_db_test_support.h"
#include "targets/dotnet-java-data/net_build.h"
#include "targets/dotnet-java-data/net_options.h"
#include "targets/dotnet-java-data/net_project_files.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql::dnjdtest {

namespace {

std::vector<std::string> Names(const std::vector<AnsiString>& Files, const fs::path& Folder) {
  std::vector<std::string> Result;
  for (const AnsiString& File : Files) Result.push_back(fs::path(File).lexically_relative(Folder).generic_string());
  return Result;
}

}  // namespace

class NetProjects : public NetDbTest {
 protected:
  void TearDown() override {
    SetGlobalOptions(nullptr);
    NetDbTest::TearDown();
  }
  fs::path CopyProject(const std::string& Name) {
    fs::copy(DataPath("net/" + Name), Folder / Name, fs::copy_options::recursive);
    return Folder / Name;
  }
};

TEST_F(NetProjects, VisualStudio2003Layout) {
  const fs::path Project = CopyProject("vs2003");
  std::vector<AnsiString> Files;
  AnsiString AssemblyInfo;
  ReadVisualStudioProject((Project / "App.csproj").string(), "CSHARP", vsnpCSharp, AssemblyInfo, Files, Task.get());
  EXPECT_EQ(Names(Files, Project), (std::vector<std::string>{"Form1.resx", "Texts.txt", "Sub/Strings.resx"}))
      << "localized copies, pictures and other build actions are left out";
  EXPECT_EQ(AssemblyInfo, (Project / "AssemblyInfo.cs").string());

  AnsiString AssemblyName, RootNamespace;
  ReadVisualStudioAssemblyNames((Project / "App.csproj").string(), "CSHARP", AssemblyName, RootNamespace);
  EXPECT_EQ(AssemblyName, "AppTool");
  EXPECT_EQ(RootNamespace, "App");

  TNetVersion Version;
  ReadAssemblyInfoVersion(AssemblyInfo, Version, Task.get());
  EXPECT_EQ(Version.GetText(), "2.1.0.0") << "the tab-indented line does not count; a star ends the numbers";
}

TEST_F(NetProjects, AssemblyVersionLines) {
  const struct {
    const char* Name;
    const char* Line;
    TNetVersion Version;
  } Cases[] = {
      {"Full", "[assembly: AssemblyVersion(\"1.2.3.4\")]", {{1, 2, 3, 4}}},
      {"StarThird", "[assembly: AssemblyVersion(\"2.1.*\")]", {{2, 1, -1, -1}}},
      {"TwoNumbers", "<Assembly: AssemblyVersion(\"3.5\")>", {{3, 5, -1, -1}}},
      {"LeadingBlankIgnored", " [assembly: AssemblyVersion(\"7.7.7.7\")]", {{1, -1, -1, -1}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    WriteBytes(Folder / "AssemblyInfo.cs", std::string(Case.Line) + "\n");
    TNetVersion Version;
    ReadAssemblyInfoVersion(InFolder("AssemblyInfo.cs"), Version, Task.get());
    EXPECT_EQ(std::vector<int32_t>(Version.Numbers, Version.Numbers + 4),
              std::vector<int32_t>(Case.Version.Numbers, Case.Version.Numbers + 4));
  }
  WriteBytes(Folder / "AssemblyInfo.cs", "[assembly: AssemblyVersion(\"x.1\")]\n");
  TNetVersion Version;
  EXPECT_THROW(ReadAssemblyInfoVersion(InFolder("AssemblyInfo.cs"), Version, Task.get()), Exception);
  ReadAssemblyInfoVersion(InFolder("missing.cs"), Version, Task.get());
  EXPECT_EQ(Task->Warnings(), 1);
}

TEST_F(NetProjects, MSBuildLayoutAndSolution) {
  const fs::path Project = CopyProject("msbuild");
  std::vector<AnsiString> Files;
  AnsiString AssemblyInfo;
  ReadVisualStudioProject((Project / "App.csproj").string(), "CSHARP", vsnpCSharp, AssemblyInfo, Files, Task.get());
  EXPECT_EQ(Names(Files, Project), (std::vector<std::string>{"Strings.resx", "Forms/Main.resx"}));
  EXPECT_EQ(AssemblyInfo, "") << "only embedded resources are examined";
  EXPECT_EQ(Task->Warnings(), 0);

  WriteBytes(Folder / "Bare.csproj", "<Project><PropertyGroup><AssemblyName>Tool</AssemblyName></PropertyGroup></Project>");
  AnsiString AssemblyName, RootNamespace;
  ReadVisualStudioAssemblyNames(InFolder("Bare.csproj"), "CSHARP", AssemblyName, RootNamespace);
  EXPECT_EQ(AssemblyName, "Tool");
  EXPECT_EQ(RootNamespace, "Bare");
  ReadVisualStudioProject(InFolder("Bare.csproj"), "CSHARP", vsnpCSharp, AssemblyInfo, Files, Task.get());
  EXPECT_EQ(Task->Warnings(), 1) << "no ProductVersion";

  std::vector<AnsiString> Projects;
  ReadSolutionProjects((Project / "App.sln").string(), Projects);
  EXPECT_EQ(Names(Projects, Project), std::vector<std::string>{"App.csproj"}) << "the solution folder adds nothing";
}

TEST_F(NetProjects, WindowsFormsProjectScansAndBuildsASatellite) {
  const fs::path Project = CopyProject("msbuild");
  auto Document = NewDocument({"de_DE"});
  auto* Target = AddTarget<TVisualStudioNetProjectTarget>(*Document, (Project / "App.csproj").string());
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  const TNode* Forms = Target->FindNode(u"Forms", nullptr, false);
  ASSERT_NE(Forms, nullptr);
  ASSERT_EQ(Forms->GetNodeCount(), 1);
  EXPECT_EQ(Forms->GetNode(0)->GetNameField(), u"App.Forms.Main") << "named by the designer source's namespace";
  const TNode* Strings = Target->FindNode(u"Strings", nullptr, false);
  ASSERT_NE(Strings, nullptr);
  ASSERT_EQ(Strings->GetNodeCount(), 1);
  EXPECT_EQ(Strings->GetNode(0)->GetNameField(), u"App.Strings") << "the root namespace leads string tables";
  std::vector<AnsiString> Languages;
  Target->FindLanguages(Languages);
  EXPECT_TRUE(Languages.empty());

  for (const char* Tool : {"resgen", "al", "mcs", "mono"})
    if (!HaveProgram(Tool)) GTEST_SKIP() << Tool << " (Mono) is not installed";
  SetGlobalOptions(QlCreate<TOptions>());
  auto* Options = dynamic_cast<TNetOptions*>(GlobalOptions()->GetRadOptions(2));
  ASSERT_NE(Options, nullptr);
  Options->AlPath = FindToolOnPath("al");
  Options->ResGenPath = FindToolOnPath("resgen");
  Translate(FindRow(*Target, u"Greeting"), 0, u"Hallo, Welt");
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  ASSERT_TRUE(fs::exists(Project / "de-DE" / "App.resources.dll"));
  EXPECT_FALSE(fs::exists(Project / "Strings.de-DE.resources")) << "deleted after linking";
  EXPECT_TRUE(fs::exists(Project / "Strings.de-DE.resx")) << "kept: deleteresx is off";

  // The program itself, built with the neutral resources, finds the translation in the satellite.
  ASSERT_EQ(RunTool("resgen", {(Project / "Strings.resx").string(), (Project / "App.Strings.resources").string()}).rfind("failed", 0),
            std::string::npos);
  const fs::path Dll = Project / "App.dll";
  ASSERT_EQ(RunTool("mcs", {"-target:library", "-out:" + Dll.string(), "-resource:" + (Project / "App.Strings.resources").string(),
                            (Project / "Forms" / "Main.cs").string(), "-r:System.Windows.Forms.dll"})
                .rfind("failed", 0),
            std::string::npos);
  const fs::path Reader = Folder / "ReadSatellite.exe";
  ASSERT_EQ(RunTool("mcs", {"-out:" + Reader.string(), DataPath("net/ReadSatellite.cs").string()}), "");
  EXPECT_EQ(RunTool("mono", {Reader.string(), Dll.string(), "App.Strings", "de-DE", "Greeting", "Farewell"}),
            "Greeting=Hallo, Welt\nFarewell=Goodbye & see you\n");
}

}  // namespace ql::dnjdtest
