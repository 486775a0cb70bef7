// Single .NET resource files: how ".resx" files are classified and named, string tables and text
// resources scanned into rows, localized copies that keep only translated entries (and that
// Mono's resource generator accepts), and the culture-suffixed copies of a file family.
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "net_db_test_support.h"
#include "forms/net_property.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/dotnet-java-data/net_resources.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql::dnjdtest {

namespace {

constexpr TNetBuildOptions NoCompile = DefaultNetBuildOptions & ~(1u << nboCompileResource);

// The resource generator's verdict on a file; empty when it accepted it. Skips without Mono.
std::string ResGenFailure(const fs::path& Resx, const fs::path& Resources) {
  TProcessOptions Options;
  Options.Program = "resgen";
  Options.Arguments = {Resx.string(), Resources.string()};
  Options.Capture = true;
  const TProcessResult Result = RunProcess(Options);
  if (Result.StartError != 0) return "resgen did not start";
  return Result.ExitCode == 0 ? std::string() : Result.Output + Result.ErrorOutput;
}

}  // namespace

TEST(NetResourceNames, KindsOfResx) {
  const struct {
    const char* Name;
    const char* Body;
    TNetResourceKind Kind;
  } Cases[] = {
      {"Version13TypedWithAssembly",
       "<resheader name=\"version\"><value>1.3</value></resheader>"
       "<data name=\"b.Location\" type=\"System.Drawing.Point, System.Drawing\"><value>1, 2</value></data>",
       nrkForm},
      {"Version20PlainStrings",
       "<resheader name=\"version\"><value>2.0</value></resheader>"
       "<data name=\"b.Location\" type=\"System.Drawing.Point, System.Drawing\"><value>1, 2</value></data>",
       nrkString},
      {"Version20MetaEntry",
       "<resheader name=\"version\"><value>2.0</value></resheader><data name=\"&gt;&gt;b.Name\"><value>b</value></data>",
       nrkForm},
      {"DataBeforeVersionJudgedAsOld",
       "<data name=\"b.Location\" type=\"System.Drawing.Point, System.Drawing\"><value>1, 2</value></data>"
       "<resheader name=\"version\"><value>2.0</value></resheader>",
       nrkForm},
      {"VersionComparedAsText",
       "<resheader name=\"version\"><value>10.0</value></resheader>"
       "<data name=\"b\" type=\"System.Int32, mscorlib\"><value>1</value></data>",
       nrkForm},
      {"NoEntries", "", nrkString},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TQlXmlFile Xml;
    TMemoryStream Stream;
    const std::string Text = std::string("<root>") + Case.Body + "</root>";
    Stream.Write(Text.data(), Text.size());
    Stream.SetPosition(0);
    Xml.LoadFromStream(Stream);
    EXPECT_EQ(GetResxKind(*Xml.Root()), Case.Kind);
  }
}

TEST(NetResourceNames, FileNamesAndNamespaces) {
  EXPECT_EQ(ResourceNameOfFile("/p/Forms/Main.resx", "/p"), "Forms.Main");
  EXPECT_EQ(ResourceNameOfFile("/p/Forms/Main.de-DE.resx", "/p"), "Forms.Main");
  EXPECT_EQ(ResourceNameOfFile("/p/Main.resx", ""), "Main");
  EXPECT_EQ(NamespaceOfFileName("/p/App.Forms.Main.resx"), "App.Forms");
  EXPECT_EQ(NamespaceOfFileName("/p/Main.resx"), "");
  EXPECT_EQ(ResourceBaseFile("/p/Form1.de-DE.resx"), "/p/Form1.resx");
  EXPECT_EQ(CultureOfResourceFile("/p/Form1.de-DE.resx"), "de_DE");
  EXPECT_EQ(CultureOfResourceFile("/p/Form1.resx"), "");

  auto Target = QlCreate<TNetResourceTarget>();
  const struct {
    const char* Name;
    bool Localized;
  } Cases[] = {{"Form1.de-DE.resx", true}, {"Form1.de.resx", true}, {"Form1.zh-CHS.resx", false},
               {"Form1.resx", false}};
  for (const auto& Case : Cases) EXPECT_EQ(Target->IsLocalizedFileName(Utf8ToWide(Case.Name)), Case.Localized) << Case.Name;
}

class NetResources : public NetDbTest {
 protected:
  TNetResourceTarget* AddResource(TDocument& Document, const AnsiString& File) {
    TNetResourceTarget* Target = AddTarget<TNetResourceTarget>(Document, File);
    Target->Settings.Options = NoCompile;
    return Target;
  }
};

TEST_F(NetResources, StringTableRowsAndNonStringWarning) {
  auto Document = NewDocument({});
  TNetResourceTarget* Target = AddResource(*Document, CopyData("net/Strings.resx"));
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_EQ(Dump(*Target),
            "Strings.Strings|Greeting|Hello, world\n"
            "Strings.Strings|Farewell|Goodbye & see you\n"
            "Strings.Strings|Format|{0} files in {1,-8:N2}\n");
  ASSERT_NE(FindRow(*Target, u"Greeting"), nullptr);
  EXPECT_EQ(FindRow(*Target, u"Greeting")->GetComment(), u"Shown at start-up");
  bool Warned = false;
  for (int I = 0; I < Task->Log().Count(); ++I)
    Warned |= Task->Log().GetString(I).find(u"Skipping non-string data resource \"Count\" in resource \"Strings\".") !=
              WideString::npos;
  EXPECT_TRUE(Warned);
  EXPECT_EQ(Target->CountFormatItems(u"{0} files in {1,-8:N2}"), 2);
}

TEST_F(NetResources, LocalizedStringTableKeepsOnlyTranslatedEntries) {
  auto Document = NewDocument({"de_DE"});
  TNetResourceTarget* Target = AddResource(*Document, CopyData("net/Strings.resx"));
  ScanAll(*Document);
  Translate(FindRow(*Target, u"Greeting"), 0, u"Hallo, Welt <&>");
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];

  const fs::path Localized = Folder / "Strings.de-DE.resx";
  const std::string Text = ReadBytes(Localized);
  EXPECT_NE(Text.find("<value>Hallo, Welt &lt;&amp;&gt;</value>"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Farewell"), std::string::npos) << "untranslated entries are left out";
  EXPECT_NE(Text.find("name=\"Count\""), std::string::npos) << "typed entries stay as they are";
  EXPECT_NE(Text.find("<resheader name=\"version\">"), std::string::npos);

  // The copy reads back as a string table with the translation as its text.
  auto Second = NewDocument({});
  TNetResourceTarget* Reread = AddResource(*Second, Localized.string());
  ScanAll(*Second);
  EXPECT_EQ(Dump(*Reread), "Strings.Strings|Greeting|Hallo, Welt <&>\n");

  if (!HaveProgram("resgen")) GTEST_SKIP() << "Mono's resgen is not installed";
  EXPECT_EQ(ResGenFailure(Localized, Folder / "Strings.de-DE.resources"), "");
}

TEST_F(NetResources, TextResourcesSkipBothCommentKinds) {
  auto Document = NewDocument({"fi"});
  TNetResourceTarget* Target = AddResource(*Document, CopyData("net/Texts.txt"));
  ScanAll(*Document);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Dump(*Target), "Texts.Texts|Title|Report tool\nTexts.Texts|Prompt|Name:\\tvalue\n");
  Translate(FindRow(*Target, u"Title"), 0, u"Raporttity\u00f6kalu");
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  const std::string Text = ReadBytes(Folder / "Texts.fi.txt");
  EXPECT_NE(Text.find("Title=Raporttity\xC3\xB6kalu"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("Prompt"), std::string::npos) << Text;
}

TEST_F(NetResources, FormResourceIsNamedByItsResourceAndWarnsWhenNotLocalizable) {
  WriteBytes(Folder / "Plain.resx",
             "<root><resheader name=\"version\"><value>2.0</value></resheader>"
             "<data name=\"&gt;&gt;$this.Name\"><value>PlainForm</value></data></root>");
  auto Document = NewDocument({});
  TNetResourceTarget* Target = AddResource(*Document, CopyData("net/Form1.resx"));
  TNetResourceTarget* Plain = AddResource(*Document, InFolder("Plain.resx"));
  ScanAll(*Document);
  ASSERT_EQ(Target->GetNodeCount(), 1);
  const TNode* Forms = Target->GetNode(0);
  EXPECT_EQ(Forms->GetNameField(), u"Forms");
  ASSERT_EQ(Forms->GetNodeCount(), 1);
  EXPECT_EQ(Forms->GetNode(0)->GetNameField(), u"Form1");
  EXPECT_TRUE(static_cast<const TNetFormNode*>(Forms->GetNode(0))->GetForm().Localizable);
  ASSERT_EQ(Plain->GetNodeCount(), 1);
  EXPECT_EQ(Plain->GetNode(0)->GetNode(0)->GetNameField(), u"PlainForm");
  EXPECT_EQ(Task->Warnings(), 1) << "Plain.resx does not set $this.Localizable";
}

TEST_F(NetResources, DesignerNamespaceExpandsTheFormName) {
  fs::create_directories(Folder / "Forms");
  WriteBytes(Folder / "Forms" / "Main.resx",
             "<root><resheader name=\"version\"><value>2.0</value></resheader>"
             "<data name=\"&gt;&gt;$this.Name\"><value>Main</value></data></root>");
  WriteBytes(Folder / "Forms" / "Main.cs", "using System;\nnamespace App.Forms\n{\n  public class Main : Form {}\n}\n");
  WriteBytes(Folder / "Forms" / "Other.resx", ReadBytes(Folder / "Forms" / "Main.resx"));
  auto Document = NewDocument({});
  TNetResourceTarget* Target = AddResource(*Document, InFolder("Forms/Main.resx"));
  AnsiString NodeName;
  ScanResxFile(NodeName, InFolder("Forms/Main.resx"), Folder.string(), false, false, false, *Target, 0, "App");
  EXPECT_EQ(NodeName, "App.Forms.Main");
  ScanResxFile(NodeName, InFolder("Forms/Other.resx"), Folder.string(), false, false, false, *Target, 0, "App");
  EXPECT_EQ(NodeName, "App.Main") << "without designer source the root namespace leads";
  EXPECT_EQ(SourceNamespace(InFolder("Forms/Main.cs"), 1), "App.Forms");
}

TEST_F(NetResources, LanguagesAndCopiesOfAFileFamily) {
  const AnsiString File = CopyData("net/Strings.resx");
  WriteBytes(Folder / "Strings.de.resx", ReadBytes(File));
  WriteBytes(Folder / "Strings.fi-FI.resx", ReadBytes(File));
  WriteBytes(Folder / "Strings.zh-CHS.resx", ReadBytes(File));
  auto Document = NewDocument({"de_DE", "fi_FI", "sv"});
  TNetResourceTarget* Target = AddResource(*Document, File);

  std::vector<AnsiString> Languages;
  Target->FindLanguages(Languages);
  EXPECT_EQ(Languages, (std::vector<AnsiString>{"de", "fi_FI"}));

  TQlWideStringList Found;
  Target->FindLocalizedFiles(Found);
  ASSERT_EQ(Found.Count(), 2);
  EXPECT_EQ(Found.GetString(0), Utf8ToWide(InFolder("Strings.de.resx"))) << "de-DE falls back to de";
  EXPECT_EQ(Found.GetValue(0), 0);
  EXPECT_EQ(Found.GetString(1), Utf8ToWide(InFolder("Strings.fi-FI.resx")));
  EXPECT_EQ(Found.GetValue(1), 1);
}

TEST_F(NetResources, MalformedFilesGiveErrorsAndTheWalkGoesOn) {
  const struct {
    const char* Name;
    const char* Bytes;
  } Cases[] = {
      {"Cut.resx", "<root><data name=\"a\"><value>x</value>"},
      {"Broken.resx", "<root><data name=\"a\"><value>x</data></root>"},
  };
  for (const auto& Case : Cases) WriteBytes(Folder / Case.Name, Case.Bytes);
  WriteBytes(Folder / "Good.resx", "<root><data name=\"a\"><value>x</value></data></root>");
  auto Document = NewDocument({});
  TNetResourceTarget* Target = AddResource(*Document, InFolder("*.resx"));
  ScanAll(*Document);
  EXPECT_EQ(Errors().size(), std::size(Cases));
  EXPECT_NE(FindRow(*Target, u"a"), nullptr) << "the good file is still scanned";
}

}  // namespace ql::dnjdtest

namespace ql::dnjdtest {

TEST_F(NetResources, FormEntriesBecomeComponentRowsAndOnlyChangesAreWritten) {
  const fs::path Data = fs::path(QL_TEST_DATA).parent_path().parent_path().parent_path().parent_path() / "platform" /
                        "netscanner" / "tests" / "data" / "Form1.resx";
  fs::copy_file(Data, Folder / "Form1.resx");
  auto Document = NewDocument({"de_DE"});
  TNetResourceTarget* Target = AddResource(*Document, InFolder("Form1.resx"));
  ScanAll(*Document);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];
  EXPECT_EQ(Dump(*Target),
            "Forms.Form1|Location.X|16\nForms.Form1|Location.Y|24\nForms.Form1|Size.Width|75\nForms.Form1|Size.Height|23\n"
            "Forms.Form1|Text|OK\nForms.Form1|Text|Main window\n"
            "Forms.Form1|Font|Microsoft Sans Serif,8\nForms.Form1|Font|Microsoft Sans Serif,8\n")
      << "button1's bounds and text, the form's text, then the fonts the form hands down";
  TRow* Text = FindRow(*Target, u"Text");
  ASSERT_NE(Text, nullptr);
  EXPECT_EQ(Text->GetNative()->GetText(), u"OK");
  Translate(Text, 0, u"Schlie\u00dfen");
  BuildDocument(*Document, nullptr, -1);
  ASSERT_TRUE(Errors().empty()) << Errors()[0];

  const std::string Localized = ReadBytes(Folder / "Form1.de-DE.resx");
  EXPECT_NE(Localized.find("<data name=\"button1.Text\" xml:space=\"preserve\">\n    <value>Schlie\xC3\x9F" "en</value>"),
            std::string::npos) << Localized;
  for (const char* Gone : {"$this.Text", "button1.Location", "button1.Size", "button1.Anchor", "&gt;&gt;", "Localizable"})
    EXPECT_EQ(Localized.find(Gone), std::string::npos) << Gone << " is unchanged and left out";
  EXPECT_NE(Localized.find("<resheader name=\"reader\">"), std::string::npos);
  EXPECT_NE(Localized.find("<assembly alias=\"System.Drawing\""), std::string::npos);
  if (!HaveProgram("resgen")) GTEST_SKIP() << "Mono's resgen is not installed";
  EXPECT_EQ(ResGenFailure(Folder / "Form1.de-DE.resx", Folder / "Form1.de-DE.resources"), "");
}

TEST(NetShortCuts, NamesRoundTrip) {
  const struct {
    const char16_t* Text;
    uint16_t Key;
  } Cases[] = {{u"CtrlShiftA", 0x6041}, {u"F12", 0x7B}, {u"None", 0}, {u"AltF4", 0x8073}, {u"CtrlDel", 0x402E}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(TNetProperty::ShortCutFromText(Case.Text), Case.Key) << WideToUtf8(Case.Text);
    EXPECT_EQ(TNetProperty::ShortCutToText(Case.Key), Case.Text);
  }
}

}  // namespace ql::dnjdtest
