// Delphi, .NET, Palm and Symbian targets of loaded projects, with the classes the program's
// start-up registered: the localized files and languages a Delphi binary finds beside it, the
// files it refuses, its build times and its runs; a .NET project built with Mono whose satellite
// lands beside the program that Mono then runs in the translated language, with its forms linked
// to their ancestors and user controls; Palm overlay captions and XML resource descriptions;
// Symbian menu texts whose translations live through rescans.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "core/exceptions.h"
#include "core/file_types.h"
#include "core/file_utils.h"
#include "core/ql_lists.h"
#include "core/task.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "core/tests/test_peer_tools.h"
#include "document/document.h"
#include "document/options.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/symbian_options.h"
#include "document/tests/test_rows.h"
#include "document/typed_links.h"
#include "document/view_coupling.h"
#include "forms/rad_menus.h"
#include "forms/standard_controls.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/dotnet-java-data/net_options.h"
#include "targets/dotnet-java-data/net_targets.h"
#include "targets/windows/vcl_target.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/palm_target.h"
#include "targets/xml-source-device/symbian_nodes.h"
#include "targets/xml-source-device/symbian_target.h"

using namespace ql;
namespace fs = std::filesystem;

namespace {

using ::ql::testrows::FindRow;
using ::ql::testrows::Translate;
using ::ql::testtools::HaveProgram;

fs::path SourceTree() { return (fs::path(QL_TEST_DATA) / ".." / ".." / ".." / "..").lexically_normal(); }

// The fixtures of a target family's tests.
fs::path FamilyData(const std::string& Family, const std::string& Name) {
  return SourceTree() / "targets" / Family / "tests" / "data" / Name;
}

// Waits (up to a limit far above a program's start) until File holds a line.
std::string WaitForLine(const fs::path& File) {
  for (int I = 0; I < 400; ++I) {
    const std::string Text = test::ReadBytes(File);
    if (Text.find('\n') != std::string::npos) return Text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return test::ReadBytes(File);
}

// What a program started (without waiting) by Start writes on its standard output: while Start
// runs our standard output is a file, which the child keeps.
std::string OutputOfStarted(const std::function<void()>& Start, const fs::path& File) {
  std::fflush(stdout);
  const int Saved = ::dup(1);
  const int Fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(Fd, 1);
  ::close(Fd);
  try {
    Start();
  } catch (...) {
    ::dup2(Saved, 1);
    ::close(Saved);
    throw;
  }
  ::dup2(Saved, 1);
  ::close(Saved);
  return WaitForLine(File);
}

// The native text of a component's text link; "" without one.
WideString NativeText(const TRadComponent& Component) {
  return Component.GetTextLink() ? Component.GetTextLink()->GetNative() : WideString();
}

// Puts Folder first on the search path (Only: makes it the whole search path) for the life of
// the object.
class TPathScope {
 public:
  explicit TPathScope(const fs::path& Folder, bool Only = false)
      : FOld(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", (Only ? Folder.string() : Folder.string() + ":" + FOld).c_str(), 1);
  }
  ~TPathScope() { ::setenv("PATH", FOld.c_str(), 1); }

 private:
  std::string FOld;
};

// The node tree of a document view: what the user selects.
class TSelectionView : public IDocumentView, public IDocumentViewEx, public INodeTreeView {
 public:
  TNodeTree* GetTree() override { return nullptr; }
  IGrid* GetGrid() override { return nullptr; }
  void ShowNode(TNode*) override {}
  void Refresh() override {}
  IInfoPage* GetInfoPage() override { return nullptr; }
  void RepaintNodeView() override {}
  IStatusView* GetStatusView() override { return nullptr; }
  INodeTreeView* GetNodeTreeView() override { return this; }
  void Repaint() override {}
  void SetGridEnabled(bool) override {}
  void ShowInformation(WideStringView) override {}
  TNode* GetSelectedNode() const override { return Selected; }
  void SelectNode(TNode* Node) override { Selected = Node; }
  std::vector<WideString> GetSelectionPath() const override { return {}; }
  void SelectPath(const std::vector<WideString>&) override {}
  void UpdateContentWidth() override {}
  void SetEnabled(bool) override {}

  TNode* Selected = nullptr;
};

void WriteScript(const fs::path& File, const std::string& Body) {
  test::WriteBytes(File, "#!/bin/sh\n" + Body);
  fs::permissions(File, fs::perms::owner_all);
}

class TargetRuns : public test::TTempDirTest {
 protected:
  void SetUp() override {
    test::TTempDirTest::SetUp();
    Task.Verbose = false;
    SetGlobalTask(&Task);
  }
  void TearDown() override {
    for (auto& Document : Documents) TDocument::Close(std::move(Document));
    SetGlobalTask(nullptr);
    test::TTempDirTest::TearDown();
  }

  // An old project in Folder with the languages and the target elements, loaded.
  TDocument& Load(const fs::path& Folder, const std::vector<std::string>& Languages, const std::string& Targets) {
    std::string Xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\n";
    for (const std::string& Id : Languages) Xml += "  <lang id=\"" + Id + "\"/>\n";
    Xml += Targets + "</document>\n";
    const fs::path File = Folder / "project.qpr";
    test::WriteBytes(File, Xml);
    Documents.push_back(QlCreate<TDocument>());
    Documents.back()->LoadFromFile(File.string());
    return *Documents.back();
  }
  template <class T>
  T& TargetOf(TDocument& Document, int Index = 0) {
    auto* Target = dynamic_cast<T*>(Document.GetNode(Index));
    EXPECT_NE(Target, nullptr);
    return *Target;
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> Lines;
    for (int I = 0; I < Task.Log().Count(); ++I) Lines.push_back(WideToUtf8(Task.Log().GetString(I)));
    return Lines;
  }

  TTask Task;
  std::vector<std::unique_ptr<TDocument>> Documents;
};

// ---- where a run reports ----------------------------------------------------------------------

// A scan handed a task of its own: what each family's scanner meets reaches that task, and the
// process-wide one hears nothing of it.
TEST_F(TargetRuns, EachFamilysScanWarnsTheTaskItWasHanded) {
  const struct {
    const char* Name;
    const char* File;
    const char* Content;  // nullptr: the family's own fixture of that name
    const char* Class;
    const char* Warning;
  } Cases[] = {
      {"resource script", "a.rc", "D1 DIALOG 0, 0, 10, 10\r\nEXSTYLE WS_EX_NOSUCH\r\nBEGIN\r\nEND\r\n", "TWinRcTarget",
       "Warning: Unknown style WS_EX_NOSUCH"},
      {".NET resource", "Strings.resx", nullptr, "TNetResourceTarget",
       "Warning: Skipping non-string data resource \"Count\" in resource \"Strings\"."},
      {"XML", "a.xml", "<r><t xml:lang=\"de\">Text</t></r>\n", "TXmlTarget",
       "Warning: One or more tags were not scanned, because tag's language didn't match native language"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const fs::path Folder = Dir / Case.Class;
    fs::create_directories(Folder);
    if (Case.Content)
      test::WriteBytes(Folder / Case.File, Case.Content);
    else
      fs::copy_file(FamilyData("dotnet-java-data", std::string("net/") + Case.File), Folder / Case.File);
    const std::string File = Case.File;
    TDocument& Document = Load(Folder, {"de"},
                               "  <target name=\"" + File + "\" class=\"" + Case.Class + "\" filename=\"" + File +
                                   "\" native=\"en\"/>\n");
    Task.ClearLog();
    const int Warnings = Task.Warnings();
    TTask Handed;
    Handed.Verbose = false;
    ScanOrBuild(Document, 0, nullptr, Document.GetSelectedLanguageIndex(), {}, Handed);
    std::vector<std::string> Heard;
    for (int I = 0; I < Handed.Log().Count(); ++I) Heard.push_back(WideToUtf8(Handed.Log().GetString(I)));
    EXPECT_TRUE(std::any_of(Heard.begin(), Heard.end(),
                            [&](const std::string& Line) { return Line.rfind(Case.Warning, 0) == 0; }))
        << ::testing::PrintToString(Heard);
    EXPECT_EQ(Handed.Errors(), 0) << ::testing::PrintToString(Heard);
    EXPECT_EQ(Heard.front(), "Scan") << "the run's own lines go there too";
    EXPECT_EQ(LogLines(), std::vector<std::string>{}) << "the process-wide task";
    EXPECT_EQ(Task.Warnings(), Warnings);
    EXPECT_EQ(Document.GetRunTask(), nullptr) << "nothing of the run is left behind";
  }
}

// ---- Delphi and C++Builder binaries ---------------------------------------------------------

const fs::path DelphiApp = FamilyData("windows", "forms/delphiapp.exe");

std::string DelphiTarget(const char* Extra = "") {
  return std::string("  <target name=\"delphiapp.exe\" class=\"TDelphiBinaryTarget\" filename=\"delphiapp.exe\"") +
         Extra + "/>\n";
}

// Beside the binary: copies of it (executables) and, for the names in Texts, text files.
void PutBeside(const fs::path& Folder, const std::vector<std::string>& Executables,
               const std::vector<std::string>& Texts = {}) {
  fs::copy_file(DelphiApp, Folder / "delphiapp.exe", fs::copy_options::overwrite_existing);
  for (const std::string& Extension : Executables)
    fs::copy_file(DelphiApp, Folder / ("delphiapp." + Extension), fs::copy_options::overwrite_existing);
  for (const std::string& Extension : Texts) test::WriteBytes(Folder / ("delphiapp." + Extension), "no program");
}

TEST_F(TargetRuns, DelphiLocalizedFilesFollowTheAbbreviationsInTurn) {
  const struct {
    const char* Name;
    const char* Language;
    std::vector<std::string> Executables, Texts;
    const char* Expected;  // the extension of the file found; "" for none
  } Rows[] = {
      {"CountryAbbreviationFirst", "de_AT", {"DEA", "DE", "DEU"}, {}, "DEA"},
      {"ThenTheLanguagesOwn", "de_AT", {"DE", "DEU"}, {}, "DE"},
      {"ThenTheFirstExecutableBeginningWithIt", "de_AT", {"DEU", "DES"}, {"DEC"}, "DES"},
      {"TextFilesAreNoLocalizedPrograms", "de_AT", {"DEU"}, {"DEB"}, "DEU"},
      {"LanguageWithoutCountry", "de", {"DEU"}, {}, "DEU"},
      {"ChineseTakesOnlyItsExactAbbreviation", "zh_TW", {"CHS", "CH"}, {}, ""},
      {"ChineseExact", "zh_TW", {"CHT"}, {}, "CHT"},
      {"NoneForAnotherLanguage", "fr_FR", {"DEU"}, {}, ""},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const fs::path Folder = Dir / Row.Name;
    fs::create_directories(Folder);
    PutBeside(Folder, Row.Executables, Row.Texts);
    TDocument& Document = Load(Folder, {Row.Language}, DelphiTarget());
    TQlWideStringList Found;
    TargetOf<TDelphiBinaryTarget>(Document).FindLocalizedFiles(Found);
    if (!*Row.Expected) {
      EXPECT_EQ(Found.Count(), 0);
      continue;
    }
    ASSERT_EQ(Found.Count(), 1);
    EXPECT_EQ(fs::path(WideToUtf8(Found.GetString(0))), Folder / ("delphiapp." + std::string(Row.Expected)));
    EXPECT_EQ(Found.GetValue(0), 0) << "the language's index";
  }
}

TEST_F(TargetRuns, DelphiLanguagesComeFromResourceDllProjectsElseFromTheExecutablesBeside) {
  PutBeside(Dir, {"DEU", "FRA"}, {"ENU"});
  TDocument& Document = Load(Dir, {"de"}, DelphiTarget());
  auto& Target = TargetOf<TDelphiBinaryTarget>(Document);
  std::vector<AnsiString> Languages;
  Target.FindLanguages(Languages);
  EXPECT_EQ(Languages, (std::vector<AnsiString>{"de_DE", "fr_FR"})) << "a text file is no resource DLL";

  test::WriteBytes(Dir / "delphiapp.dof",
                   "[Resource DLL Projects]\nItem0=delphiapp*$0C07*DEA*DEA\nItem1=delphiapp*1040*ITA*ITA\n");
  Languages.clear();
  Target.FindLanguages(Languages);
  EXPECT_EQ(Languages, (std::vector<AnsiString>{"de_AT", "it_IT"})) << "the projects alone, in their order";
}

TEST_F(TargetRuns, OnlyVclBuiltBinariesAreFound) {
  PutBeside(Dir, {});
  fs::copy_file(SourceTree() / "platform" / "tests" / "data" / "pe" / "app32.exe", Dir / "plain.exe");
  fs::copy_file(DelphiApp, Dir / "cbapp.exe");
  TDocument& Document = Load(Dir, {"de"},
                             DelphiTarget() +
                                 "  <target name=\"cbapp.exe\" class=\"TCBuilderBinaryTarget\" filename=\"cbapp.exe\"/>\n");
  auto& CBuilder = TargetOf<TCBuilderBinaryTarget>(Document, 0);
  auto& Delphi = TargetOf<TDelphiBinaryTarget>(Document, 1);
  const WideString Folder = Utf8ToWide(Dir.string());
  EXPECT_EQ(Delphi.GetLocalizedFileName(Folder, u"delphiapp.exe", false), Utf8ToWide((Dir / "delphiapp.exe").string()));
  EXPECT_EQ(Delphi.GetLocalizedFileName(Folder, u"plain.exe", false), u"") << "no \"DVCLAL\" resource: no VCL binary";
  EXPECT_EQ(Delphi.GetLocalizedFileName(Folder, u"delphiapp.exe", true), u"") << "the caller skips";
  EXPECT_EQ(CBuilder.GetLocalizedFileName(Folder, u"cbapp.exe", false), u"") << "no project beside it";
  test::WriteBytes(Dir / "cbapp.bpr", "<PROJECT/>");
  EXPECT_EQ(CBuilder.GetLocalizedFileName(Folder, u"cbapp.exe", false), Utf8ToWide((Dir / "cbapp.exe").string()));
}

TEST_F(TargetRuns, DelphiBuildTimeIsTheOneOfWhatTheOutputItemsBuild) {
  PutBeside(Dir, {"DEU"});
  fs::create_directories(Dir / "de_DE");
  fs::create_directories(Dir / "all");
  fs::copy_file(DelphiApp, Dir / "de_DE" / "delphiapp.exe");
  fs::copy_file(DelphiApp, Dir / "all" / "delphiapp.exe");
  const auto Base = fs::file_time_type::clock::now() - std::chrono::hours(48);
  const struct {
    const char* Name;
    const char* OutputItems;
    fs::path File;
  } Rows[] = {
      {"ResourceDllBesideTheOriginal", "", Dir / "delphiapp.DEU"},
      {"LocalizedCopy", " outputitems=\"1\"", Dir / "de_DE" / "delphiapp.exe"},
      {"MultilingualFile", " outputitems=\"4\"", Dir / "all" / "delphiapp.exe"},
      {"ResourceDllOfTheCopyElseTheMultilingualFile", " outputitems=\"6\" rootresources=\"0\"", Dir / "all" / "delphiapp.exe"},
  };
  int Hour = 0;
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    fs::last_write_time(Row.File, Base + std::chrono::hours(++Hour));
    TDocument& Document = Load(Dir, {"de_DE"}, DelphiTarget(Row.OutputItems));
    Document.SelectLanguage(0);
    EXPECT_DOUBLE_EQ(TargetOf<TDelphiBinaryTarget>(Document).GetBuildTime(),
                     GetFileDateTime(Row.File.string(), true));
  }
  fs::remove(Dir / "delphiapp.DEU");
  TDocument& Document = Load(Dir, {"de_DE"}, DelphiTarget());
  Document.SelectLanguage(0);
  EXPECT_EQ(TargetOf<TDelphiBinaryTarget>(Document).GetBuildTime(), 0) << "not built yet";
}

// A Windows program runs through Wine. One built with resource DLLs first gets the language whose
// DLL it is to load written where it reads it: HKEY_CURRENT_USER "Software\Borland\Locales", under
// the name Wine gives its file, through Wine's registry tool with each argument as it is (a
// folder name with blanks, quotes and a semicolon stays one argument); it then runs in that
// language's locale, also when the value could not be written. Without Wine on the search path
// the command is disabled and a run says why.
TEST_F(TargetRuns, DelphiProgramWithResourceDllsRunsThroughWineWithItsLanguageInTheRegistry) {
  // A stand-in Wine: it notes every call's arguments, answers winepath as WINEPATH_SAYS and reg
  // with REG_STATUS, and notes the locale a program runs in.
  const fs::path Bin = Dir / "bin", Empty = Dir / "empty", Calls = Dir / "wine.calls";
  fs::create_directories(Bin);
  fs::create_directories(Empty);
  WriteScript(Bin / "wine", "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" + Calls.string() +
                                "\"; echo >> \"" + Calls.string() + "\"\n"
                                "case \"$1\" in\n"
                                "  winepath) [ -n \"$WINEPATH_SAYS\" ] || exit 1; printf '%s\\r\\n' \"$WINEPATH_SAYS\" ;;\n"
                                "  reg) exit \"${REG_STATUS:-0}\" ;;\n"
                                "  *) echo \"$LC_ALL $# $1\" > \"" + (Dir / "wine.ran").string() + "\" ;;\n"
                                "esac\n");
  const fs::path Folder = Dir / "Prog \"Files\"; it's";
  fs::create_directories(Folder);
  test::WriteBytes(Folder / "app.exe", "MZ");
  TDocument& Document = Load(Folder, {"de_AT"},
                             "  <target name=\"app.exe\" class=\"TDelphiBinaryTarget\" filename=\"app.exe\"/>\n");
  Document.SelectLanguage(0);
  auto& Target = TargetOf<TDelphiBinaryTarget>(Document);
  uint8_t Kind = 9;
  AnsiString RunFile;
  Target.GetRunInfo(Kind, RunFile);
  EXPECT_EQ(Kind, 1) << "resource DLLs beside the original";
  EXPECT_EQ(fs::path(RunFile), Folder / "app.exe");
  const std::string Program = (Folder / "app.exe").string();
  std::string Mapped = "Z:" + Program;
  std::replace(Mapped.begin(), Mapped.end(), '/', '\\');
  struct TRow {
    const char* Name;
    const char* WinepathSays;  // empty: winepath fails
    const char* RegStatus;
    std::string ValueName;
  } Rows[] = {
      {"the name Wine gives the file", "C:\\users\\me\\app.exe", "0", "C:\\users\\me\\app.exe"},
      {"Wine's default mapping when winepath fails", "", "0", Mapped},
      {"started also when the value is refused", "C:\\app.exe", "1", "C:\\app.exe"},
  };
  const TPathScope Path(Bin);
  ASSERT_TRUE(Target.CanRun());
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    fs::remove(Calls);
    fs::remove(Dir / "wine.ran");
    ::setenv("WINEPATH_SAYS", Row.WinepathSays, 1);
    ::setenv("REG_STATUS", Row.RegStatus, 1);
    Target.Run();
    EXPECT_EQ(WaitForLine(Dir / "wine.ran"), "de_AT.UTF-8 1 " + Program + "\n");
    EXPECT_EQ(test::ReadBytes(Calls), "[winepath][-w][" + Program + "]\n"
                                      "[reg][add][HKCU\\Software\\Borland\\Locales][/v][" + Row.ValueName +
                                      "][/t][REG_SZ][/d][DEA][/f]\n"
                                      "[" + Program + "]\n")
        << "the value is written before the program starts";
  }
  ::unsetenv("WINEPATH_SAYS");
  ::unsetenv("REG_STATUS");
  EXPECT_FALSE(TargetOf<TDelphiBinaryTarget>(Load(Dir, {"de"}, DelphiTarget(" outputitems=\"1\""))).CanRun())
      << "no localized copy yet";
  const TPathScope NoWine(Empty, true);
  EXPECT_FALSE(Target.CanRun());
  try {
    Target.Run();
    ADD_FAILURE() << "started";
  } catch (const Exception& E) {
    EXPECT_EQ(WideToUtf8(E.Message()), "Could not start \"" + Program +
                                           "\": Windows programs run through Wine, which is not installed (no \"wine\" "
                                           "on the search path)");
  }
}

TEST_F(TargetRuns, OpeningTheOriginalOfAResourceDllBuildRemovesTheDllsFirst) {
  PutBeside(Dir, {"DEU", "FRA", "ITA"});
  const fs::path Bin = Dir / "bin";
  fs::create_directories(Bin);
  WriteScript(Bin / "xdg-open", "echo \"$1\" > \"" + (Dir / "opened").string() + "\"\n");
  const TPathScope Path(Bin);
  TDocument& Document = Load(Dir, {"de_DE", "fr_FR"}, DelphiTarget());
  TargetOf<TDelphiBinaryTarget>(Document).OpenOriginal();
  EXPECT_EQ(WaitForLine(Dir / "opened"), (Dir / "delphiapp.exe").string() + "\n");
  EXPECT_FALSE(fs::exists(Dir / "delphiapp.DEU"));
  EXPECT_FALSE(fs::exists(Dir / "delphiapp.FRA"));
  EXPECT_TRUE(fs::exists(Dir / "delphiapp.ITA")) << "no project language";
}

// ---- .NET ---------------------------------------------------------------------------------

class NetTargetRuns : public TargetRuns {
 protected:
  void SetUp() override {
    TargetRuns::SetUp();
    fs::copy(FamilyData("dotnet-java-data", "net/greeter"), Dir / "greeter", fs::copy_options::recursive);
    Project = Dir / "greeter";
    Program = Project / "bin" / "Debug";
  }
  void TearDown() override {
    if (Options) {
      Options->AlPath = SavedAl;
      Options->ResGenPath = SavedResGen;
    }
    TargetRuns::TearDown();
  }
  // The assembly linker and resource generator of Mono; false when they are missing.
  bool UseMonoTools() {
    for (const char* Tool : {"resgen", "al", "mono"})
      if (!HaveProgram(Tool)) return false;
    Options = dynamic_cast<TNetOptions*>(GlobalOptions()->GetRadOptions(2));
    if (!Options) return false;
    SavedAl = Options->AlPath;
    SavedResGen = Options->ResGenPath;
    Options->AlPath = FindToolOnPath("al");
    Options->ResGenPath = FindToolOnPath("resgen");
    return true;
  }

  fs::path Project, Program;
  TSelectionView View;  // outlives the documents
  TNetOptions* Options = nullptr;
  AnsiString SavedAl, SavedResGen;
};

const TNetFormNode* FormNode(const TNode& Target, const WideString& Name) {
  const TNode* Forms = Target.FindNode(u"Forms", nullptr, false);
  return Forms ? dynamic_cast<const TNetFormNode*>(Forms->FindNode(Name, nullptr, false)) : nullptr;
}

TEST_F(NetTargetRuns, SatelliteLandsBesideTheProgramWhichRunsInTheLanguage) {
  TDocument& Document =
      Load(Project, {"de_DE"},
           "  <target name=\"Greeter.csproj\" class=\"TVisualStudioNetProjectTarget\" filename=\"Greeter.csproj\" "
           "languageparameter=\"--culture=%\"/>\n");
  auto& Target = TargetOf<TVisualStudioNetProjectTarget>(Document);
  EXPECT_EQ(fs::path(Target.GetLocalizedFile().OutputDir), Program) << "the program's folder";
  ScanAll(Document);

  // One project's forms: the inherited form gets its base form, a user control marks its uses.
  const TNetFormNode* Edit = FormNode(Target, u"Greeter.EditForm");
  const TNetFormNode* Postal = FormNode(Target, u"Greeter.PostalBox");
  ASSERT_NE(Edit, nullptr);
  ASSERT_NE(Postal, nullptr);
  EXPECT_EQ(Edit->GetForm().GetPrefix(), cpInherited);
  EXPECT_EQ(Edit->GetForm().GetAncestorName(), u"Greeter.BaseForm");
  EXPECT_EQ(Edit->GetForm().GetKind(), fkForm);
  ASSERT_NE(Edit->GetForm().GetAncestor(), nullptr) << "linked when the target loaded after the scan";
  EXPECT_EQ(Edit->GetForm().GetAncestor(), &FormNode(Target, u"Greeter.BaseForm")->GetForm());
  EXPECT_EQ(Postal->GetForm().GetAncestorName(), u"Greeter.AddressBox");
  EXPECT_EQ(Postal->GetForm().GetKind(), fkFrame) << "a form deriving from a user control is one too";
  const TRadComponent* Address = Edit->GetForm().FindChildComponent(u"address", "Greeter.AddressBox");
  const TRadComponent* Note = Edit->GetForm().FindChildComponent(u"note", "System.Windows.Forms.Label");
  ASSERT_NE(Address, nullptr);
  ASSERT_NE(Note, nullptr);
  EXPECT_EQ(Address->GetPrefix(), cpInline);
  EXPECT_NE(Note->GetPrefix(), cpInline);

  if (!UseMonoTools()) GTEST_SKIP() << "Mono's resgen, al or mono is not installed";
  Translate(FindRow(Target, u"Greeting"), 0, u"Hallo, Welt");
  BuildDocument(Document, &Target, 0);
  const fs::path Satellite = Program / "de-DE" / "Greeter.resources.dll";
  ASSERT_TRUE(fs::exists(Satellite));
  Document.SelectLanguage(0);
  EXPECT_EQ(fs::path(Target.GetOutputFileName()), Satellite);
  EXPECT_DOUBLE_EQ(Target.GetBuildTime(), GetFileDateTime(Satellite.string(), true));

  ASSERT_TRUE(Target.CanRun());
  EXPECT_EQ(OutputOfStarted([&] { Target.Run(); }, Dir / "run.txt"), "Hallo, Welt\n");
  EXPECT_EQ(OutputOfStarted([&] { Target.OpenOriginal(); }, Dir / "open.txt"), "Hello, world\n");

  // The assembly as a target of its own starts the same way and finds its project.
  TDocument& Assembly =
      Load(Program, {"de_DE"},
           "  <target name=\"Greeter.exe\" class=\"TNetBinaryTarget\" filename=\"Greeter.exe\" "
           "languageparameter=\"--culture=%\"/>\n");
  Assembly.SelectLanguage(0);
  auto& Binary = TargetOf<TNetBinaryTarget>(Assembly);
  Binary.ProjectFile.clear();
  Binary.InitDefaults();
  EXPECT_EQ(fs::path(Binary.ProjectFile), Project / "Greeter.csproj");
  EXPECT_EQ(fs::path(Binary.GetOutputFileName()), Satellite);
  EXPECT_DOUBLE_EQ(Binary.GetBuildTime(), GetFileDateTime(Satellite.string(), true));
  EXPECT_EQ(OutputOfStarted([&] { Binary.Run(); }, Dir / "binary.txt"), "Hallo, Welt\n");
}

TEST_F(NetTargetRuns, NewProjectTargetsTakeTheirDefaultsFromTheProjectFile) {
  std::unique_ptr<TQlObject> Made = ClassRegistry().Find("TVisualStudioNetProjectTarget")->Create();
  auto* Target = dynamic_cast<TVisualStudioNetProjectTarget*>(Made.get());
  ASSERT_NE(Target, nullptr);
  fs::rename(Project / "Greeter.csproj", Project / "App.csproj");
  Target->SetFileName((Project / "App.csproj").string());
  EXPECT_EQ(Target->GetDefaultOutputDir(), "") << "no App.exe";
  Target->InitDefaults();
  EXPECT_EQ(Target->AssemblyName, "Greeter");
  EXPECT_EQ(fs::path(Target->GetLocalizedFile().OutputDir), Program);
  EXPECT_EQ(Target->GetSourceCodeLanguage(), sclCSharp);
  Target->ProjectKind = vsnpVisualBasic;
  EXPECT_EQ(Target->GetSourceCodeLanguage(), sclBasic);

  ASSERT_EQ(Target->GetFileTypeCount(), 2);
  EXPECT_EQ(GetFileType(Target->GetFileType(0)).Extensions, u"resx");
  EXPECT_EQ(GetFileType(Target->GetFileType(1)).Extensions, u"txt");
  const std::unique_ptr<TStorageTarget> Copy = Target->CreateCopy((Project / "Strings.resx").string());
  EXPECT_NE(dynamic_cast<TNetResourceTarget*>(Copy.get()), nullptr);
  EXPECT_EQ(fs::path(Copy->FileName), Project / "Strings.resx");
}

TEST_F(NetTargetRuns, ASolutionRunsTheProgramOfItsSelectedProject) {
  test::WriteBytes(Dir / "All.sln",
                   "Microsoft Visual Studio Solution File, Format Version 9.00\n"
                   "Project(\"{FAE04EC0-301F-11D3-BF4B-00C04F79EFBC}\") = \"Greeter\", \"greeter\\Greeter.csproj\", "
                   "\"{11111111-2222-3333-4444-555555555555}\"\nEndProject\n");
  TDocument& Document =
      Load(Dir, {"de_DE"},
           "  <target name=\"All.sln\" class=\"TVisualStudioNetSolutionTarget\" filename=\"All.sln\" "
           "languageparameter=\"--culture=%\"/>\n");
  auto& Group = TargetOf<TVisualStudioNetSolutionTarget>(Document);
  EXPECT_FALSE(Group.CanRun()) << "no project folder yet";
  ScanAll(Document);
  ASSERT_EQ(Group.GetNodeCount(), 1);
  auto* Folder = dynamic_cast<TVisualStudioNetProjectFolder*>(Group.GetNode(0));
  ASSERT_NE(Folder, nullptr);
  EXPECT_EQ(fs::path(Folder->GetDirectory()), Program);
  EXPECT_EQ(fs::path(Folder->GetLocalizedFile().OutputDir), Program) << "its satellites beside the program";
  Document.SetView(&View);
  EXPECT_EQ(Group.GetMainFileName(), "") << "nothing selected";
  Document.SelectNode(&Group);
  EXPECT_EQ(fs::path(Group.GetMainFileName()), Program / "Greeter.exe") << "the group's first project";
  Document.SelectNode(Folder);
  EXPECT_EQ(fs::path(Group.GetMainFileName()), Program / "Greeter.exe");
  EXPECT_NE(dynamic_cast<TNetResourceTarget*>(Group.CreateCopy((Project / "Strings.resx").string()).get()), nullptr);
  {
    // Without Mono the program cannot start: the commands are disabled, and a run says why.
    fs::create_directories(Dir / "empty");
    const TPathScope NoMono(Dir / "empty", true);
    EXPECT_FALSE(Group.CanRun());
    EXPECT_FALSE(Group.CanOpenOriginal());
    try {
      Group.Run();
      ADD_FAILURE() << "started";
    } catch (const Exception& E) {
      EXPECT_EQ(WideToUtf8(E.Message()), "Could not start \"" + (Program / "Greeter.exe").string() +
                                             "\": .NET programs run through Mono, which is not installed (no \"mono\" "
                                             "on the search path)");
    }
  }
  if (!HaveProgram("mono")) GTEST_SKIP() << "Mono is not installed";
  ASSERT_TRUE(Group.CanRun());
  EXPECT_EQ(OutputOfStarted([&] { Group.OpenOriginal(); }, Dir / "open.txt"), "Hello, world\n");
}

// ---- Palm and Symbian ---------------------------------------------------------------------

TEST_F(TargetRuns, PalmOverlayBuildsCaptionTheirOverlays) {
  fs::copy_file(FamilyData("xml-source-device", "palm/app.prc"), Dir / "app.prc");
  const std::string App = (Dir / "app.prc").string();
  for (const bool AllCountries : {false, true}) {
    SCOPED_TRACE(AllCountries ? "AllCountries" : "DefaultCountry");
    TDocument& Document =
        Load(Dir, {"de"},
             std::string("  <target name=\"app.prc\" class=\"TPalmPRCTarget\" filename=\"app.prc\" outputitems=\"2\"") +
                 (AllCountries ? " overlayoptions=\"2\"" : "") + "/>\n");
    auto& Target = TargetOf<TPalmPRCTarget>(Document);
    ScanAll(Document);
    Task.ClearLog();
    BuildDocument(Document, &Target, 0);
    const std::vector<std::string> Lines = LogLines();
    auto Has = [&](const std::string& Line) { return std::find(Lines.begin(), Lines.end(), Line) != Lines.end(); };
    const std::string German = "Building \"" + (Dir / "de" / "app_deDE.oprc").string() + "\", the German overlay file of \"" + App + "\"";
    if (AllCountries) {
      EXPECT_TRUE(Has("Building all \"German\" country specific overlays of \"" + App + "\""));
      EXPECT_TRUE(Has(German));
      EXPECT_TRUE(Has("Building \"" + (Dir / "de" / "app_deAT.oprc").string() + "\", the German overlay file of \"" + App + "\""));
      EXPECT_TRUE(fs::exists(Dir / "de" / "app_deCH.oprc"));
    } else {
      EXPECT_EQ(std::count(Lines.begin(), Lines.end(), German), 2) << "the caption's line and the build's";
      EXPECT_FALSE(fs::exists(Dir / "de" / "app_deAT.oprc"));
    }
    Target.OpenOriginal();  // no emulator starts
    Target.Run();
  }
}

TEST_F(TargetRuns, PalmXmlResourceDescriptionReadsIntoFormAndNodes) {
  TQlXmlFile Xrd;
  Xrd.LoadFromFile(FamilyData("xml-source-device", "palm/sample.xrd"));
  TDocument& Document = Load(Dir, {"de"}, "  <target name=\"app.prc\" class=\"TPalmPRCTarget\" filename=\"app.prc\"/>\n");
  TNode& Target = TargetOf<TPalmPRCTarget>(Document);
  // A node of the class the start-up registered for each resource element.
  const std::map<std::string, const char*> Classes = {{"FORM_RESOURCE", "TPalmFormNode"},
                                                      {"ALERT_RESOURCE", "TPalmAlertNode"},
                                                      {"STRING_RESOURCE", "TPalmStringNode"},
                                                      {"STRING_LIST_RESOURCE", "TPalmStringListNode"},
                                                      {"MENU_BAR_RESOURCE", "TPalmMenuNode"}};
  std::map<std::string, TPalmNode*> Nodes;
  // As a scan reads it: its links get rows.
  Document.SetState(dsProcessing);
  for (TQlXmlTag* Element : Xrd.Root()->Children()) {
    if (!IsElementTag(*Element)) continue;
    const std::string Name = WideToUtf8(Element->Name());
    std::unique_ptr<TQlObject> Made = ClassRegistry().Find(Classes.at(Name))->Create();
    auto* Node = dynamic_cast<TPalmNode*>(Made.get());
    ASSERT_NE(Node, nullptr) << Name;
    Node->SetName(Element->Attributes().ReadString(u"RESOURCE_ID"));
    Node->SetParent(&Target);
    Made.release();  // the target owns it now
    Node->ReadXrd(*Element);
    Nodes[Name] = Node;
  }
  Document.SetState(dsIdle);

  TPalmForm& Form = static_cast<TPalmFormNode*>(Nodes.at("FORM_RESOURCE"))->GetForm();
  EXPECT_EQ(Form.GetNameField(), u"1000");
  EXPECT_EQ(Form.GetTypeName(), "FORM_RESOURCE");
  EXPECT_EQ(NativeText(Form), u"Address");
  EXPECT_EQ(Form.GetNativeWidth(), 160);
  const struct {
    const char* Id;
    const char* Type;
    int Left, Top, Width;
    const char16_t* Text;
  } Components[] = {
      {"1001", "FORM_LABEL", 5, 20, -1, u"Street:"},
      {"1002", "FORM_FIELD", 40, 20, 110, u""},
      {"1003", "FORM_BUTTON", 5, 145, 36, u"Done"},
      {"1004", "FORM_SCROLLBAR", 153, 40, 7, u""},
  };
  for (const auto& C : Components) {
    SCOPED_TRACE(C.Id);
    auto* Control = dynamic_cast<TRadControl*>(Form.FindChildComponent(Utf8ToWide(C.Id), C.Type));
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(Control->GetNativeLeft(), C.Left);
    EXPECT_EQ(Control->GetNativeTop(), C.Top);
    if (C.Width >= 0) {
      EXPECT_EQ(Control->GetNativeWidth(), C.Width);
    }
    EXPECT_EQ(NativeText(*Control), C.Text);
  }
  EXPECT_NE(dynamic_cast<TRadLabel*>(Form.FindChildComponent(u"1001", "FORM_LABEL")), nullptr);
  auto* ScrollBar = dynamic_cast<TRadScrollBar*>(Form.FindChildComponent(u"1004", "FORM_SCROLLBAR"));
  ASSERT_NE(ScrollBar, nullptr);
  EXPECT_EQ(ScrollBar->GetKind(), sbVertical);
  EXPECT_EQ(Form.FindChildComponent(u"1005", "FORM_GADGET"), nullptr) << "a gadget has no text";

  auto Native = [](const TNode* Node, const WideString& Link) {
    const auto* String = dynamic_cast<const TStringLink*>(Node->FindLink(Link, nullptr));
    return String ? WideToUtf8(String->GetNative()) : std::string("(none)");
  };
  const TNode* Alert = Nodes.at("ALERT_RESOURCE");
  EXPECT_EQ(Native(Alert, u"Title"), "Delete");
  EXPECT_EQ(Native(Alert, u"Message"), "Delete this address?");
  EXPECT_EQ(Native(Alert, u"Buttons[0].Text"), "Yes");
  EXPECT_EQ(Native(Alert, u"Buttons[1].Text"), "No");
  EXPECT_EQ(Native(Nodes.at("STRING_RESOURCE"), u"Text"), "First line\rSecond line");
  const TNode* List = Nodes.at("STRING_LIST_RESOURCE");
  EXPECT_EQ(Native(List, u"Prefix"), "Day: ");
  EXPECT_EQ(Native(List, u"0"), "Monday");
  EXPECT_EQ(Native(List, u"1"), "Tuesday");
  TRadMenu& Menu = static_cast<TPalmMenuNode*>(Nodes.at("MENU_BAR_RESOURCE"))->GetMenu();
  auto* Record = dynamic_cast<TRadMenuItem*>(Menu.FindChild(u"0", &TRadMenuItem::StaticClass()));
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(NativeText(*Record), u"Record");
  ASSERT_NE(Record->FindChild(u"1401", &TRadMenuItem::StaticClass()), nullptr);
  EXPECT_EQ(NativeText(*static_cast<TRadMenuItem*>(Record->FindChild(u"1401", &TRadMenuItem::StaticClass()))), u"New");
  EXPECT_EQ(Record->FindChild(u"1402", &TRadMenuItem::StaticClass()), nullptr) << "a separator has no title";
  EXPECT_NE(Record->FindChild(u"1403", &TRadMenuItem::StaticClass()), nullptr);

  // Translated texts go back into the description, quoted.
  Translate(FindRow(*Nodes.at("STRING_RESOURCE"), u"Text"), 0, u"Erste Zeile");
  Translate(FindRow(*Alert, u"Buttons[1].Text"), 0, u"Nein");
  Document.SelectLanguage(0);
  Document.SetState(dsProcessing);
  for (TQlXmlTag* Element : Xrd.Root()->Children())
    if (IsElementTag(*Element)) Nodes.at(WideToUtf8(Element->Name()))->ReadXrd(*Element);
  Document.SetState(dsIdle);
  const TQlXmlTag* StringElement = Xrd.Root()->FindChild(u"STRING_RESOURCE");
  EXPECT_EQ(StringElement->ReadChildText(u"TEXT"), u"\"Erste Zeile\"");
  const TQlXmlTag* Buttons = Xrd.Root()->FindChild(u"ALERT_RESOURCE")->FindChild(u"BUTTONS");
  std::vector<WideString> ButtonTexts;
  for (const TQlXmlTag* Child : Buttons->Children())
    if (IsElementTag(*Child)) ButtonTexts.push_back(Child->ReadText());
  EXPECT_EQ(ButtonTexts, (std::vector<WideString>{u"\"Yes\"", u"\"Nein\""}));
  EXPECT_EQ(Native(Nodes.at("STRING_RESOURCE"), u"Text"), "First line\rSecond line") << "the native text stays";
}

TEST_F(TargetRuns, SymbianTargetCaptionsItsProjectAndListsResourceScripts) {
  test::WriteBytes(Dir / "app.mmp", "TARGET app.app\n");
  TDocument& Document =
      Load(Dir, {"de"}, "  <target name=\"app.mmp\" class=\"TSymbianTarget\" filename=\"app.mmp\"/>\n");
  auto& Target = TargetOf<TSymbianTarget>(Document);
  EXPECT_EQ(WideToUtf8(Target.GetScanCaption()), "Scanning file \"" + (Dir / "app.mmp").string() + "\"");
  ASSERT_EQ(Target.GetFileTypeCount(), 1);
  EXPECT_EQ(GetFileType(Target.GetFileType(0)).Extensions, u"rss");
}

// A menu item's text is its "txt" field, and its row goes by that name: a project stored in any of
// the forms below, or scanned afresh, shows the text and keeps its translation through rescans.
TEST_F(TargetRuns, SymbianMenuTextsKeepTheirTranslationsThroughRescans) {
  if (!HaveProgram("cpp")) GTEST_SKIP() << "GCC's cpp is not installed";
  // An SDK to scan with; detection gives the list back as the start-up made it.
  auto Sdk = QlCreate<TSymbianSdk>();
  Sdk->Name = "TestKit";
  GlobalOptions()->GetSymbian().GetSdks().Add(std::move(Sdk));
  struct TRedetect {
    ~TRedetect() { GlobalOptions()->GetSymbian().GetSdks().Clear(); }
  } Redetect;

  // The bar's title "File" (item r_pane) and the pane's first entry "Open file" (item ECmdOpen).
  const auto Stored = [](const char* Attributes) {
    return std::string("    <node name=\"demo.rss\" class=\"TSymbianResourceFileNode\">\n"
                       "      <node name=\"Menus\" class=\"TSymbianMenuFolder\">\n"
                       "        <node name=\"r_menubar\" class=\"TSymbianMenuNode\">\n"
                       "          <menu class=\"TRadMenu\">\n"
                       "            <component name=\"r_pane\" class=\"TRadMenuItem\">\n"
                       "              <row ") + Attributes + "><native>File</native><lang id=\"de\" status=\"3\">Datei</lang></row>\n"
                       "              <component name=\"ECmdOpen\" class=\"TRadMenuItem\">\n"
                       "                <row " + Attributes + "><native>Open file</native>"
                       "<lang id=\"de\" status=\"3\">Datei \u00f6ffnen</lang></row>\n"
                       "              </component>\n"
                       "            </component>\n"
                       "          </menu>\n"
                       "        </node>\n"
                       "      </node>\n"
                       "    </node>\n";
  };
  const struct {
    const char* Name;
    std::string Nodes;  // empty: scanned first, then translated
    size_t KeptIds;  // rows saved with the id they were stored with
  } Rows[] = {
      {"ScannedAfresh", "", 0},
      {"StoredByName", Stored("name=\"txt\""), 0},
      {"StoredWithTheTextLinksId", Stored("name=\"txt\" id=\"Text\""), 2},
      {"StoredUnderTheOlderName", Stored("name=\"Text\""), 0},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const fs::path Folder = Dir / Row.Name;
    fs::create_directories(Folder);
    for (const char* File : {"demo.rss", "demo.hrh"})
      fs::copy_file(FamilyData("xml-source-device", std::string("symbian/") + File), Folder / File);
    test::WriteBytes(Folder / "demo.mmp", "TARGET demo.app\nRESOURCE demo.rss\n");
    const std::string Target = "  <target name=\"demo.mmp\" class=\"TSymbianTarget\" filename=\"demo.mmp\" sdk=\"TestKit\"" +
                               (Row.Nodes.empty() ? std::string("/>\n") : ">\n" + Row.Nodes + "  </target>\n");
    TDocument* Document = &Load(Folder, {"de"}, Target);
    // The items of the bar's menu: its title and the title's first entry.
    const auto Items = [&Document]() -> std::pair<TRadMenuItem*, TRadMenuItem*> {
      TNode* Node = Document->GetNode(0)->FindNode(u"demo.rss", nullptr, false);
      Node = Node ? Node->FindNode(u"Menus", nullptr, false) : nullptr;
      auto* Bar = Node ? dynamic_cast<TSymbianMenuNode*>(Node->FindNode(u"r_menubar", nullptr, false)) : nullptr;
      TRadMenuItem* Title = Bar ? Bar->GetMenu().GetItem(0) : nullptr;
      return {Title, Title ? Title->GetItem(0) : nullptr};
    };
    if (Row.Nodes.empty()) {
      ScanAll(*Document);
      auto [Title, Open] = Items();
      ASSERT_NE(Open, nullptr);
      Translate(Title->GetTextRow(), 0, u"Datei");
      Translate(Open->GetTextRow(), 0, u"Datei \u00f6ffnen");
    }
    const auto Expect = [&](const char* When) {
      SCOPED_TRACE(When);
      auto [Title, Open] = Items();
      ASSERT_NE(Open, nullptr);
      for (const auto& [Item, Native, German] : {std::tuple{Title, u"File", u"Datei"},
                                                 std::tuple{Open, u"Open file", u"Datei \u00f6ffnen"}}) {
        EXPECT_EQ(Item->GetTextLinkField()->GetNative(), Native);
        TRow* Text = Item->GetTextRow();
        ASSERT_NE(Text, nullptr);
        const TField* Value = Text->GetTranslation(0)->GetValue();
        ASSERT_NE(Value, nullptr);
        EXPECT_EQ(Value->GetText(), German);
        EXPECT_NE(Text->GetStatus(), rsUnused);
        // No second row beside the text's.
        for (int I = 0; I < Item->GetLinkCount(); ++I) {
          const TLink* Link = Item->GetLink(I);
          if (Link != Item->GetTextLinkField()) {
            EXPECT_TRUE(Link->IsNull()) << WideToUtf8(Link->GetName());
          }
        }
      }
    };
    Expect("loaded");
    ScanAll(*Document);
    ASSERT_EQ(Task.Errors(), 0);
    Expect("rescanned");
    EXPECT_EQ(Items().first->GetTextLinkField()->GetName(), u"txt");

    // Saved, loaded and scanned again.
    const fs::path Saved = Folder / "saved.qpr";
    Document->SaveToFile(Saved.string());
    const std::string Text = test::ReadBytes(Saved);
    EXPECT_NE(Text.find("<row name=\"txt\""), std::string::npos) << Text;
    EXPECT_EQ(Text.find("name=\"Text\""), std::string::npos) << Text;
    size_t Ids = 0;
    for (size_t At = Text.find("id=\"Text\""); At != std::string::npos; At = Text.find("id=\"Text\"", At + 1)) ++Ids;
    EXPECT_EQ(Ids, Row.KeptIds) << Text;
    Documents.push_back(QlCreate<TDocument>());
    Document = Documents.back().get();
    Document->LoadFromFile(Saved.string());
    Expect("saved and loaded");
    ScanAll(*Document);
    Expect("saved and rescanned");
  }
}

}  // namespace
