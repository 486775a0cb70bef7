// Solutions and project groups: one project folder per member project, scanned with the group's
// settings, kept across scans; localized resources built per member. And the assembly target's
// own file look-up, which only ever finds .NET assemblies.
#include "net_db_test_support.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "core/file_utils.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql::dnjdtest {

namespace {

// A C#Builder project with one string table, in a group file beside it.
void WriteBorlandGroup(const fs::path& Folder) {
  // Leaves three files on disk: the project Lib/Lib.bdsproj, its Texts.resx with the single string
  // Hello, and Group.bdsgroup one level above. Lib.cs is named in the project but never written,
  // and the scans that use this group still have to end without errors.
  fs::create_directories(Folder / "Lib");
  WriteBytes(Folder / "Lib" / "Lib.bdsproj",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<BorlandProject>\n"
             "  <PersonalityInfo><Option><Option Name=\"Personality\">CSharp.Personality</Option></Option></PersonalityInfo>\n"
             "  <CSharp.Personality>\n    <FileList>\n"
             "      <File FileName=\"Lib.cs\" ContainerId=\"CSharpCompiler\" />\n"
             "      <File FileName=\"Texts.resx\" ContainerId=\"ResXCompiler\" />\n"
             "    </FileList>\n  </CSharp.Personality>\n</BorlandProject>\n");
  WriteBytes(Folder / "Lib" / "Texts.resx",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
             "  <resheader name=\"resmimetype\"><value>text/microsoft-resx</value></resheader>\n"
             "  <resheader name=\"version\"><value>2.0</value></resheader>\n"
             "  <data name=\"Hello\" xml:space=\"preserve\"><value>Hello</value></data>\n</root>\n");
  // The Targets entry repeats an output name and is no member, so a scan has to give one folder
  // from these two entries. The backslash path of the first entry comes back unchanged as the
  // folder's name, Lib\Lib.bdsproj.
  WriteBytes(Folder / "Group.bdsgroup",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<BorlandProject>\n  <Default.Personality>\n"
             "    <Projects>\n      <Projects Name=\"Lib.dll\">Lib\\Lib.bdsproj</Projects>\n"
             "      <Projects Name=\"Targets\">Lib.dll</Projects>\n    </Projects>\n"
             "  </Default.Personality>\n</BorlandProject>\n");
}

// Flattens two levels of the tree into one comparable string: each child's name, then its own
// children in braces, each closed by a semicolon. A child App.csproj holding Forms and Strings
// gives "App.csproj{Forms;Strings;}". Deeper levels are left out, a childless child gives "{}",
// and a node without children gives an empty string.
std::string NodeNames(const TNode& Node) {
  std::string Names;
  for (int I = 0; I < Node.GetNodeCount(); ++I) {
    const TNode* Child = Node.GetNode(I);
    Names += WideToUtf8(Child->GetNameField()) + "{";
    for (int J = 0; J < Child->GetNodeCount(); ++J) Names += WideToUtf8(Child->GetNode(J)->GetNameField()) + ";";
    Names += "}";
  }
  return Names;
}

}  // namespace

class NetGroups : public NetDbTest {};

TEST_F(NetGroups, MembersBecomeProjectFoldersThatLaterScansKeep) {
  struct TCase {
    const char* Name;
    // Writes the case's files into the test folder and adds the group target to the document. The
    // lambdas capture this, so they read Folder at the time of the call; that matters because the
    // loop below replaces Folder after each case.
    std::function<TNetProjectGroupTarget*(TDocument&)> Make;
    const char* FolderClass;
    std::string Folders;
  };
  const std::vector<TCase> Cases = {
      {"solution",
       [this](TDocument& Document) -> TNetProjectGroupTarget* {
         fs::copy(DataPath("net/msbuild"), Folder / "msbuild", fs::copy_options::recursive);
         return AddTarget<TVisualStudioNetSolutionTarget>(Document, InFolder("msbuild/App.sln"));
       },
       "TVisualStudioNetProjectFolder", "App.csproj{Forms;Strings;}"},
      {"projectGroup",
       [this](TDocument& Document) -> TNetProjectGroupTarget* {
         WriteBorlandGroup(Folder);
         return AddTarget<TBorlandNetProjectGroupTarget>(Document, InFolder("Group.bdsgroup"));
       },
       "TBorlandNetProjectFolder", "Lib\\Lib.bdsproj{Strings;}"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Document = NewDocument({"de_DE"});
    TNetProjectGroupTarget* Group = Case.Make(*Document);
    ScanAll(*Document);
    ASSERT_TRUE(Errors().empty()) << Errors()[0];
    ASSERT_EQ(Group->GetNodeCount(), 1);
    // The raw pointer is kept over the second scan on purpose, as its identity is what gets
    // compared there. The document has to stay alive until then.
    const TNode* Member = Group->GetNode(0);
    EXPECT_EQ(Member->ClassType().Name, std::string(Case.FolderClass));
    EXPECT_EQ(NodeNames(*Group), Case.Folders);
    EXPECT_FALSE(Dump(*Group).empty());

    // Nothing on disk has changed since the first scan, so a repeat must neither add a second
    // folder nor put a new object in place of the old one.
    ScanAll(*Document);
    ASSERT_TRUE(Errors().empty()) << Errors()[0];
    ASSERT_EQ(Group->GetNodeCount(), 1);
    EXPECT_EQ(Group->GetNode(0), Member) << "the second scan keeps the folder";
    // The same string as after the first scan also shows that the nodes inside the kept folder
    // were not doubled or dropped.
    EXPECT_EQ(NodeNames(*Group), Case.Folders);
    // The document goes first, then the files it was built on. The next case starts in a new
    // folder, so nothing left by the solution case can turn up in the project group case.
    Document.reset();
    testfiles::RemoveTestFolder(Folder);
    Folder = testfiles::MakeTestFolder("ql_dnjd_tests");
  }
}

// Without a selected member project the group has nothing to run and no build time; its localized
// files are those of every member's resource files.
TEST_F(NetGroups, RunFileBuildTimeAndLocalizedFilesOfTheMembers) {
  fs::copy(DataPath("net/msbuild"), Folder / "msbuild", fs::copy_options::recursive);
  auto Document = NewDocument({"de_DE"});
  auto* Group = AddTarget<TVisualStudioNetSolutionTarget>(*Document, InFolder("msbuild/App.sln"));
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  auto* Member = dynamic_cast<TNetProjectFolder*>(Group->GetNode(0));
  ASSERT_NE(Member, nullptr);
  const fs::path Program = Folder / "msbuild" / "bin" / "Debug" / "App.exe";
  fs::create_directories(Program.parent_path());
  WriteBytes(Program, "MZ");
  // Asked directly with the member's project file and assembly name, because the group itself
  // answers with an empty name as long as no member is selected.
  EXPECT_EQ(FindNetRunFile(Member->FileName, Member->GetEffectiveAssemblyName()), Program.string())
      << "the run file a selected member gives";
  // The member supplies the satellite path. With both the program and the satellite on disk, the
  // empty name and the zero build time below come from the missing selection and not from missing
  // files.
  const fs::path Satellite = ToSystemPath(Member->GetSatelliteFileName());
  fs::create_directories(Satellite.parent_path());
  WriteBytes(Satellite, "MZ");

  EXPECT_EQ(Group->GetSelectedProjectFolder(), nullptr) << "nothing selected";
  EXPECT_EQ(Group->GetMainFileName(), "");
  EXPECT_FALSE(Group->CanRun());
  EXPECT_EQ(Group->GetBuildTime(), 0);

  // A copy under the culture "de" is written after the scan. The document's language is de_DE, so
  // the look-up has to accept the file of the plain language as well.
  WriteBytes(Folder / "msbuild" / "Strings.de.resx", ReadBytes(Folder / "msbuild" / "Strings.resx"));
  TQlWideStringList Found;
  Group->FindLocalizedFiles(Found);
  // Exactly one entry means that neither the neutral Strings.resx nor the satellite created above
  // counts as a localized file here.
  ASSERT_EQ(Found.Count(), 1);
  EXPECT_EQ(Found.GetString(0), Utf8ToWide(InFolder("msbuild/Strings.de.resx")));
  EXPECT_EQ(Group->GetNodeCount(), 1) << "reading the members leaves no folder behind";
}

// A member's translated string goes into its localized resource file; the group's options
// (no compiling here) apply to every member.
TEST_F(NetGroups, BuildWritesTheMembersLocalizedResources) {
  WriteBorlandGroup(Folder);
  auto Document = NewDocument({"de_DE"});
  auto* Group = AddTarget<TBorlandNetProjectGroupTarget>(*Document, InFolder("Group.bdsgroup"));
  // The option names are bit positions, so each is shifted into a mask before it is cleared; an
  // option at position 3 would clear the value 8. The other defaults stay set. This is done before
  // the scan, since members are scanned with the group's settings.
  Group->Settings.Options = DefaultNetBuildOptions & ~((1u << nboCompileResource) | (1u << nboCreateAssemblies));
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  // The cast gives null if the scan made another kind of folder, and the assertion stops the test
  // before the members are read.
  auto* Member = dynamic_cast<TBorlandNetProjectFolder*>(Group->GetNode(0));
  ASSERT_NE(Member, nullptr);
  EXPECT_EQ(Member->GetSourceLanguage(), 1) << "the C# personality";
  EXPECT_EQ(Member->Version.GetText(), "0.0.0.0") << "a Delphi group's folder reads no AssemblyInfo";
  // Index 0 is de_DE, the only language given to the document.
  Translate(FindRow(*Group, u"Hello"), 0, u"Hallo");
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  // The document's de_DE appears as de-DE in file and folder names. The resource may be in a
  // culture folder or beside the original; the test accepts both places.
  const fs::path Localized = Folder / "Lib" / "de-DE" / "Texts.de-DE.resx";
  const fs::path Beside = Folder / "Lib" / "Texts.de-DE.resx";
  // If neither file exists this falls back to Beside, and the assertion that follows then fails
  // with its own message.
  const fs::path Written = fs::exists(Localized) ? Localized : Beside;
  ASSERT_TRUE(fs::exists(Written)) << "no localized resource file";
  // Searching with the value tags makes sure the translation stands as a resource value; on
  // failure the whole file is printed.
  EXPECT_NE(ReadBytes(Written).find("<value>Hallo</value>"), std::string::npos) << ReadBytes(Written);
}

TEST_F(NetGroups, AssemblyLookUpFindsOnlyAssemblies) {
  // Four steps up from the test data folder, then down into the scanner's own test data. The count
  // depends on the depth of QL_TEST_DATA, and a trailing slash there would use up one step.
  const fs::path Fixture = fs::path(QL_TEST_DATA).parent_path().parent_path().parent_path().parent_path() / "platform" /
                           "netscanner" / "tests" / "data" / "Fixture.dll";
  fs::create_directories(Folder / "de");
  fs::copy_file(Fixture, Folder / "de" / "Fixture.dll");
  // The file starts with MZ like a real executable, so a check of the extension or of these two
  // bytes alone would wrongly let it pass.
  WriteBytes(Folder / "de" / "Native.dll", "MZ not a managed image");
  auto Document = NewDocument({"de_DE"});
  // No scan is run: the look-up works from the directory and file name handed to it, and the only
  // real assembly lies in the de folder.
  auto* Target = AddTarget<TNetBinaryTarget>(*Document, InFolder("Fixture.dll"));
  const WideString Dir = Utf8ToWide((Folder / "de").string());
  const WideString Found = Target->GetLocalizedFileName(Dir, u"Fixture.dll", false);
  EXPECT_EQ(fs::path(WideToUtf8(Found)).filename(), "Fixture.dll");
  EXPECT_EQ(Target->GetLocalizedFileName(Dir, u"Native.dll", false), u"") << "a .dll that is no .NET assembly";
  // The directory and file are the ones just found, so the flag alone makes the result empty.
  EXPECT_EQ(Target->GetLocalizedFileName(Dir, u"Fixture.dll", true), u"") << "only the first role";
  // A path that does not exist has to answer false rather than raise an error.
  EXPECT_FALSE(IsNetAssemblyFile((Folder / "missing.dll").string()));
}

}  // namespace ql::dnjdtest
