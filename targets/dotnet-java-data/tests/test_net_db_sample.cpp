// The sample project of the .NET and database kinds: written by hand, it loads and saves back
// unchanged; every kind answers its type name, menus come back as nodes, and the connection's
// password is kept enciphered.
#include <regex>

#include "net_db_test_support.h"
#include "core/tests/mdb_export_peer.h"
#include "forms/rad_menus.h"
#include "targets/dotnet-java-data/db_target.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/dotnet-java-data/net_targets.h"
#include "tm/database/ql_database.h"

namespace ql::dnjdtest {

namespace {

const fs::path Examples = fs::path(QL_TEST_DATA) / ".." / ".." / ".." / ".." / "examples";

}  // namespace

class NetDbSample : public NetDbTest {
 protected:
  void SetUp() override {
    NetDbTest::SetUp();
    Original = ReadBytes(Examples / "net_db.qpr");
    Document = LoadText(Original);
  }
  void TearDown() override {
    Document.reset();
    NetDbTest::TearDown();
  }
  TTarget* Target(const char16_t* Name) const {
    auto* Found = dynamic_cast<TTarget*>(Document->FindNode(Name, nullptr, false));
    EXPECT_NE(Found, nullptr) << WideToUtf8(Name);
    return Found;
  }

  std::string Original;
  std::unique_ptr<TDocument> Document;
};

TEST_F(NetDbSample, LoadsAndSavesBackUnchanged) {
  EXPECT_EQ(Task->Errors(), 0);
  EXPECT_EQ(Task->Warnings(), 0);
  EXPECT_EQ(WithoutDocumentDate(Saved(*Document)), WithoutDocumentDate(Original));
}

TEST_F(NetDbSample, EveryKindAnswersItsTypeName) {
  const struct {
    const char16_t* Target;
    const char* Class;
    const char* TypeName;
  } Cases[] = {
      {u"net\\All.sln", "TVisualStudioNetSolutionTarget", "Visual Studio .NET solution file"},
      {u"net\\App.vbproj", "TVisualStudioNetProjectTarget", "Visual Studio .NET project file"},
      {u"net\\bin\\Release\\App.exe", "TNetBinaryTarget", ".NET assembly file"},
      {u"net\\Delphi.bdsproj", "TBorlandNetProjectTarget", "Delphi .NET and C#Builder project file"},
      {u"net\\Group.bdsgroup", "TBorlandNetProjectGroupTarget", "Delphi .NET and C#Builder project group file"},
      {u"net\\Resources.resx", "TNetResourceTarget", ".NET resource file"},
      {u"Assets", "TDatabaseTarget", "Database"},
  };
  ASSERT_EQ(Document->GetNodeCount(), static_cast<int>(std::size(Cases)));
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Class);
    const TTarget* Found = Target(Case.Target);
    ASSERT_NE(Found, nullptr);
    EXPECT_EQ(Found->ClassType().Name, std::string(Case.Class));
    EXPECT_EQ(Found->GetKindName(), Case.TypeName);
  }
}

// The sample's Access target reads the Access file beside the project through mdbtools: its
// rows are the keys and texts mdb-export prints. A file that is missing or is no Access file is
// named with what is wrong with it, and a build into it is refused with the file unchanged.
TEST_F(NetDbSample, AccessTargetReadsTheRowsMdbExportPrintsAndIsNeverWritten) {
  const std::string Start = GetStartFolder(false);
  SetStartFolder(Folder.string());  // the project's folder, as the programs set it
  auto* Assets = dynamic_cast<TDatabaseTarget*>(Target(u"Assets"));
  ASSERT_NE(Assets, nullptr);
  std::vector<const TTarget*> Others;
  for (int I = 0; I < Document->GetNodeCount(); ++I)
    if (Document->GetNode(I) != Assets) Others.push_back(dynamic_cast<const TTarget*>(Document->GetNode(I)));
  auto Log = [&] {
    std::string Text;
    for (int I = 0; I < Task->Log().Count(); ++I) Text += WideToUtf8(Task->Log().GetString(I)) + "\n";
    Task->ClearLog();
    return Text;
  };
  const fs::path File = Folder / "data" / "assets.accdb";
  auto Scan = [&] {
    try {
      ScanAll(*Document, Others);
    } catch (const Exception& E) {
      Task->WriteException(E);
    }
    return Log();
  };
  std::string Text = Scan();
  EXPECT_NE(Text.find("The Access file '" + File.string() + "' does not exist"), std::string::npos) << Text;
  fs::create_directories(File.parent_path());
  WriteBytes(File, std::string(4096, '\x7f'));
  Text = Scan();
  EXPECT_NE(Text.find("The Access file '" + File.string() + "' could not be read"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("is currently not supported"), std::string::npos) << Text;

  fs::copy_file(Examples / "data" / "assets.accdb", File, fs::copy_options::overwrite_existing);
  const std::string Bytes = ReadBytes(File);
  Text = Scan();
  EXPECT_EQ(Text.find("due to fatal errors"), std::string::npos) << Text;
  if (HaveProgram("mdb-export")) {
    const testtools::TMdbExport Peer = testtools::MdbExport(File, "Asset Items");
    ASSERT_TRUE(Peer.Error.empty()) << Peer.Error;
    const auto Keys = Peer.Column("Asset No");
    ASSERT_FALSE(Keys.empty());
    // The stored row keeps its translations, and the new rows of the same text take them.
    std::string Expected;
    for (const char* Column : {"Description", "Model"}) {
      const auto Values = Peer.Column(Column);
      for (size_t Row = 0; Row < Keys.size(); ++Row) {
        Expected += std::string("Asset Items.") + Column + "|" + Keys[Row].value_or("") + "|" +
                    DumpText(Utf8ToWide(Values[Row].value_or("")));
        if (Values[Row] == "Computer" && std::string(Column) == "Description") Expected += "|Rechner|\u30b3\u30f3\u30d4\u30e5\u30fc\u30bf\u30fc";
        Expected += "\n";
      }
    }
    EXPECT_EQ(Dump(*Assets), Expected) << Text;
  }
  try {
    BuildDocument(*Document, Assets, 0);
  } catch (const Exception& E) {
    Task->WriteException(E);
  }
  Text = Log();
  EXPECT_NE(Text.find("Access files are read here but not written"), std::string::npos) << Text;
  EXPECT_EQ(ReadBytes(File), Bytes);
  SetStartFolder(Start);
}

TEST_F(NetDbSample, StoredSettingsReadBack) {
  auto* App = dynamic_cast<TVisualStudioNetProjectTarget*>(Target(u"net\\App.vbproj"));
  ASSERT_NE(App, nullptr);
  EXPECT_EQ(App->ProjectKind, vsnpJSharp) << "kept whatever the extension";
  EXPECT_EQ(App->GetSourceLanguage(), 3);
  EXPECT_EQ(App->Settings.Options, DefaultNetBuildOptions ^ (1 << nboMirrorForms) ^ (1 << nboDeleteResources));
  EXPECT_EQ(App->GetEffectiveAssemblyName(), "ExampleApp");
  EXPECT_EQ(App->Version.GetText(), "1.0.0.0");
  EXPECT_EQ(App->Settings.ImeModes->Japanese, jiOn);
  EXPECT_EQ(App->Settings.ExcludedProperties->GetCount(), 1);

  auto* Delphi = dynamic_cast<TBorlandNetProjectTarget*>(Target(u"net\\Delphi.bdsproj"));
  ASSERT_NE(Delphi, nullptr);
  EXPECT_EQ(Delphi->GetEffectiveAssemblyName(), "Delphi") << "the project file's base name";
  EXPECT_EQ(Delphi->Settings.Options, 155);

  auto* Solution = Target(u"net\\All.sln");
  auto* Mobile = dynamic_cast<TVisualStudioNetProjectFolder*>(Solution->FindNode(u"Mobile.vbdproj", nullptr, false));
  ASSERT_NE(Mobile, nullptr);
  EXPECT_EQ(Mobile->ProjectKind, vsnpEmbeddedCSharp);
  EXPECT_EQ(Mobile->GetDefaultAssemblyName(), "Mobile");
  EXPECT_EQ(Mobile->Version.GetText(), "0.0.0.0") << "a folder starts at zero";

  auto* Assembly = dynamic_cast<TNetBinaryTarget*>(Target(u"net\\bin\\Release\\App.exe"));
  ASSERT_NE(Assembly, nullptr);
  EXPECT_EQ(Assembly->GetMappingPlatform(), 1) << "VCL.NET forms map through the VCL options";
  EXPECT_EQ(Assembly->VclOptions, 5);
  EXPECT_EQ(Assembly->VclScaling, vsNone);
  EXPECT_EQ(StoredFileName(Assembly->ProjectFile), "App.vbproj");

  auto* Database = dynamic_cast<TDatabaseTarget*>(Target(u"Assets"));
  ASSERT_NE(Database, nullptr);
  EXPECT_EQ(Database->GetDatabase().GetDatabaseType(), dtAccess);
  EXPECT_EQ(Database->GetDatabase().GetPassword(), u"s3cret") << "deciphered with the user name";
  EXPECT_TRUE(Database->GetDatabase().SavePassword);
  EXPECT_EQ(Database->GetDatabase().GetParams(), (std::vector<WideString>{u"Mode=Read", u"Locale Identifier=1033"}));
  EXPECT_EQ(Original.find("s3cret"), std::string::npos) << "never in the clear";
  ASSERT_EQ(Database->GetTableCount(), 1);
  EXPECT_EQ(Database->GetTable(0)->GetKeyFields(), (std::vector<AnsiString>{"Asset No"}));
  EXPECT_EQ(Database->GetDefaultProjectFileName(), u"data\\assets.qpr");
}

// Menu nodes are not stored: each form node makes one per menu when it loads, holding the rows
// of the menu items' texts.
TEST_F(NetDbSample, FormNodesRebuildTheirMenuNodes) {
  TNode* Form = Target(u"net\\App.vbproj")->FindNode(u"Forms", nullptr, false)->FindNode(u"MainForm", nullptr, false);
  ASSERT_NE(Form, nullptr);
  ASSERT_EQ(Form->GetNodeCount(), 1);
  auto* Menu = dynamic_cast<TNetWysiwygMenuNode*>(Form->GetNode(0));
  ASSERT_NE(Menu, nullptr) << "forms outside assemblies edit their menus in place";
  EXPECT_EQ(Menu->GetNameField(), u"mainMenu1");
  EXPECT_EQ(Menu->GetCaption(), u"mainMenu1");
  EXPECT_FALSE(Menu->GetMenu()->GetVisible());
  std::vector<std::string> Texts;
  for (int I = 0; I < Menu->GetRowCount(); ++I) Texts.push_back(WideToUtf8(Menu->GetRow(I)->GetNative()->GetText()));
  EXPECT_EQ(Texts, (std::vector<std::string>{"&File", "E&xit"}));
  // Saving leaves them out, and a second load makes them again.
  auto Again = LoadText(Saved(*Document), "again.qpr");
  TNode* FormAgain = Again->FindNode(u"net\\App.vbproj", nullptr, false)->FindNode(u"Forms", nullptr, false)->GetNode(0);
  EXPECT_EQ(FormAgain->GetNodeCount(), 1);
}

}  // namespace ql::dnjdtest

namespace ql::dnjdtest {

// Every attribute of the sample replaced by a value of the wrong kind: the project loads, or
// fails with the system's own exception, and whatever loads saves again.
TEST_F(NetDbSample, WrongAttributeValuesNeverCrash) {
  const std::regex Value("=\"[^\"]*\"");
  std::vector<std::pair<size_t, size_t>> Spans;
  for (auto It = std::sregex_iterator(Original.begin(), Original.end(), Value); It != std::sregex_iterator(); ++It)
    Spans.emplace_back(It->position() + 2, It->length() - 3);
  ASSERT_GT(Spans.size(), 100u);
  for (const auto& [Start, Length] : Spans) {
    for (const char* Wrong : {"-1", "\xC3\xBF;\\..\\zz"}) {
      std::string Text = Original;
      Text.replace(Start, Length, Wrong);
      SCOPED_TRACE(Text.substr(Original.rfind('\n', Start) + 1, 80));
      try {
        auto Loaded = LoadText(Text, "wrong.qpr");
        Saved(*Loaded, "wrong_saved.qpr");
      } catch (const Exception&) {
        // The system's own message: acceptable for a damaged project.
      }
    }
  }
}

}  // namespace ql::dnjdtest
