// The stored forms of the .NET targets: defaults that are computed from the file name, the build
// flags, older folder classes, what a resource target never stores, the assembly's project file
// and VCL options, and the culture suffix of localized resource files.
#include "core/format_items.h"
#include "net_db_test_support.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql::dnjdtest {

namespace {

std::string Project(const std::string& Targets) {
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\r\n  <lang id=\"de\"/>\r\n" +
         Targets + "</document>\r\n";
}

// The target elements of a saved project (between the languages and the document's end tag).
std::string TargetsOf(const std::string& Saved) {
  const size_t Start = Saved.find("  <target ");
  const size_t End = Saved.rfind("</document>");
  return Start == std::string::npos ? std::string() : Saved.substr(Start, End - Start);
}

}  // namespace

class NetTargets : public NetDbTest {
 protected:
  TTarget* LoadOne(const std::string& Target) {
    Document = LoadText(Project(Target));
    EXPECT_EQ(Document->GetNodeCount(), 1);
    return Document->GetNodeCount() == 1 ? Document->GetTarget(0) : nullptr;
  }
  void TearDown() override {
    Document.reset();
    NetDbTest::TearDown();
  }
  std::unique_ptr<TDocument> Document;
};

// A target whose settings are all at their defaults writes none of them, and reads them back as
// the defaults computed from its file name.
TEST_F(NetTargets, DefaultsAreNotWrittenAndComeFromTheFileName) {
  const struct {
    const char* Name;
    const char* Element;
    TVisualStudioNetProject Kind;
  } Cases[] = {
      {"CSharp", "App.csproj", vsnpCSharp},
      {"VisualBasic", "App.vbproj", vsnpVisualBasic},
      {"JSharp", "App.vjsproj", vsnpJSharp},
      {"DeviceCSharp", "App.csdproj", vsnpEmbeddedCSharp},
      {"DeviceVisualBasic", "App.vbdproj", vsnpEmbeddedVisualBasic},
      {"OtherExtension", "App.proj", vsnpCSharp},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Element = std::string("  <target name=\"") + Case.Element +
                                "\" class=\"TVisualStudioNetProjectTarget\" filename=\"" + Case.Element +
                                "\" date=\"18991230000000\">\r\n  </target>\r\n";
    auto* Target = dynamic_cast<TVisualStudioNetProjectTarget*>(LoadOne(Element));
    ASSERT_NE(Target, nullptr);
    EXPECT_EQ(Target->ProjectKind, Case.Kind);
    EXPECT_EQ(Target->Settings.Options, 155);
    EXPECT_EQ(Target->AssemblyName, "App");
    EXPECT_EQ(TargetsOf(Saved(*Document)), Element);
  }
}

TEST_F(NetTargets, EachBuildFlagIsOneAttribute) {
  const struct {
    const char* Attribute;
    TNetBuildOption Option;
  } Cases[] = {
      {"scanimages=\"0\"", nboScanImages},         {"setrighttoleft=\"0\"", nboSetRightToLeft},
      {"mirrorforms=\"1\"", nboMirrorForms},       {"compileresource=\"0\"", nboCompileResource},
      {"createassemblies=\"0\"", nboCreateAssemblies}, {"privateresource=\"1\"", nboPrivateResource},
      {"deleteresx=\"1\"", nboDeleteResx},         {"deleteresources=\"0\"", nboDeleteResources},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Attribute);
    TParsed Xml(std::string("<target ") + Case.Attribute + "/>");
    const TNetBuildOptions Options = ReadNetBuildOptions(Xml.Root().Attributes());
    EXPECT_EQ(Options, DefaultNetBuildOptions ^ (1u << Case.Option));
    TQlXmlAttributes Written;
    WriteNetBuildOptions(Written, Options);
    ASSERT_EQ(Written.Count(), 1);
    EXPECT_EQ(WideToUtf8(Written.GetItem(0)->Name()) + "=\"" + WideToUtf8(Written.GetItem(0)->GetValue()) + "\"", Case.Attribute);
  }
}

// Older projects keep their resource folders in one class told apart by "kind".
TEST_F(NetTargets, OlderResourceFoldersTakeTheClassOfTheirKind) {
  const struct {
    const char* Kind;
    const char* Class;
  } Cases[] = {
      {" kind=\"nrkForm\"", "TNetFormFolder"},
      {" kind=\"nrkString\"", "TNetStringFolder"},
      {" kind=\"nrkText\"", "TNetTextFolder"},
      {"", "TNetTextFolder"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Class);
    const std::string Folder = std::string("<node name=\"R\" class=\"TNetResourceFolder\"") + Case.Kind + "/>";
    TTarget* Target = LoadOne("<target name=\"A.csproj\" class=\"TVisualStudioNetProjectTarget\" filename=\"A.csproj\">" +
                              Folder + "</target>");
    ASSERT_NE(Target, nullptr);
    EXPECT_EQ(Target->FindNode(u"R", nullptr, false)->ClassType().Name, std::string(Case.Class));
    Target = LoadOne("<target name=\"All.sln\" class=\"TVisualStudioNetSolutionTarget\" filename=\"All.sln\">"
                     "<node name=\"A.csproj\" class=\"TVisualStudioNetProjectFolder\" filename=\"A.csproj\">" +
                     Folder + "</node></target>");
    ASSERT_NE(Target, nullptr);
    EXPECT_EQ(Target->FindNode(u"A.csproj", nullptr, false)->FindNode(u"R", nullptr, false)->ClassType().Name,
              std::string(Case.Class))
        << "below a project folder too";
  }
}

TEST_F(NetTargets, ResourceTargetKeepsOnlyFlagsAndExcludes) {
  const std::string Element =
      "  <target name=\"Form1.resx\" class=\"TNetResourceTarget\" filename=\"Form1.resx\" date=\"18991230000000\" "
      "alparameters=\"/x\" languageparameter=\"%\" deleteresx=\"1\">\r\n    <fonts>\r\n"
      "      <font purpose=\"fpNet\" name=\"Arial\" size=\"20\"/>\r\n    </fonts>\r\n    <ime korean=\"kiOn\"/>\r\n"
      "  </target>\r\n";
  auto* Target = dynamic_cast<TNetResourceTarget*>(LoadOne(Element));
  ASSERT_NE(Target, nullptr);
  Target->Settings.AlParameters = "/company:X";
  Target->Settings.ImeModes->Japanese = jiOn;
  Target->Settings.ExcludedProperties->Add("*.Font");
  EXPECT_EQ(TargetsOf(Saved(*Document)),
            "  <target name=\"Form1.resx\" class=\"TNetResourceTarget\" filename=\"Form1.resx\" "
            "date=\"18991230000000\" deleteresx=\"1\">\r\n    <excludes>\r\n      <item>*.Font</item>\r\n"
            "    </excludes>\r\n  </target>\r\n");
}

TEST_F(NetTargets, LocalizedResourceFilesCarryADotNetCulture) {
  const struct {
    const char* Name;
    bool Localized;
  } Cases[] = {
      {"Form1.de-DE.resx", true}, {"Form1.de.resx", true},   {"Form1.zh-CHS.resx", false},
      {"Form1.resx", false},      {"sub\\Form1.fi-FI.txt", true},
  };
  auto Target = QlCreate<TNetResourceTarget>();
  for (const auto& Case : Cases) EXPECT_EQ(Target->IsLocalizedFileName(Utf8ToWide(Case.Name)), Case.Localized) << Case.Name;
}

// The project file of an assembly is stored only when it is not the one found beside it.
TEST_F(NetTargets, AssemblyStoresAProjectFileOnlyWhenNotFound) {
  WriteBytes(Folder / "app/bin/Release/App.exe", "MZ");
  WriteBytes(Folder / "app/App.csproj", "<Project/>");
  const std::string Plain =
      "  <target name=\"app\\bin\\Release\\App.exe\" class=\"TNetBinaryTarget\" "
      "filename=\"app\\bin\\Release\\App.exe\" date=\"18991230000000\">\r\n  </target>\r\n";
  auto* Target = dynamic_cast<TNetBinaryTarget*>(LoadOne(Plain));
  ASSERT_NE(Target, nullptr);
  EXPECT_EQ(StoredFileName(Target->ProjectFile), "App.csproj") << "found above \\bin\\Release";
  EXPECT_EQ(TargetsOf(Saved(*Document)), Plain);

  WriteBytes(Folder / "app/bin/Release/App.vbproj", "<Project/>");
  Target = dynamic_cast<TNetBinaryTarget*>(LoadOne(Plain));
  EXPECT_EQ(StoredFileName(Target->ProjectFile), "App.vbproj") << "the assembly's own folder comes first";
  Target->ProjectFile = StoredAbsolutePath("..\\..\\App.csproj", Target->GetFileDir());
  EXPECT_NE(TargetsOf(Saved(*Document)).find(" projectfile=\"..\\..\\App.csproj\""), std::string::npos);
}

TEST_F(NetTargets, AssemblyVclOptions) {
  const struct {
    const char* Name;
    const char* Element;
    uint8_t Options;
    TVclScaling Scaling;
    bool WrittenBack;
  } Cases[] = {
      {"Defaults", "", 3, vsSetScaledFalse, true},
      {"Flags", "<vcloptions scanimages=\"0\" mirrorforms=\"1\"/>", 6, vsSetScaledFalse, true},
      {"Scaling", "<vcloptions scaling=\"vsScaleForm\"/>", 3, vsScaleForm, true},
      {"OlderCheckScaled", "<vcloptions checkscaled=\"1\"/>", 3, vsSetScaledFalse, false},
      {"UnknownScaling", "<vcloptions scaling=\"vsBogus\" setbidi=\"0\"/>", 1, vsSetScaledFalse, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto* Target = dynamic_cast<TNetBinaryTarget*>(
        LoadOne(std::string("<target name=\"A.dll\" class=\"TNetBinaryTarget\" filename=\"A.dll\">") + Case.Element +
                "</target>"));
    ASSERT_NE(Target, nullptr);
    EXPECT_EQ(Target->VclOptions, Case.Options);
    EXPECT_EQ(Target->VclScaling, Case.Scaling);
    const std::string Out = TargetsOf(Saved(*Document));
    if (Case.WrittenBack) {
      EXPECT_EQ(Out.find("<vcloptions") != std::string::npos, *Case.Element != '\0') << Out;
    }
    EXPECT_EQ(Out.find("checkscaled"), std::string::npos) << "the older attribute is not written";
  }
}

TEST_F(NetTargets, VersionTextWritesMissingNumbersAsZero) {
  TNetVersion Version;
  EXPECT_EQ(Version.GetText(), "1.0.0.0");
  Version.Numbers[1] = 2;
  Version.Numbers[2] = -1;  // "1.2.*"
  EXPECT_EQ(Version.GetText(), "1.2.0.0");
  EXPECT_EQ(CountFormatItemsOf(NetFormatItems, u"{0} of {1,5:N2}"), 2);
  EXPECT_EQ(CountFormatItemsOf(NetFormatItems, u"{x}"), 0);
}

}  // namespace ql::dnjdtest

namespace ql::dnjdtest {

// A project runs the program of its assembly's name, the newest of those in its folder and in
// "bin", "bin\Debug" and "bin\Release".
TEST_F(NetTargets, RunFileIsTheNewestProgramOfTheAssembly) {
  auto Document = NewDocument({"de_DE"});
  auto* Target = AddTarget<TVisualStudioNetProjectTarget>(*Document, InFolder("app/App.csproj"));
  EXPECT_EQ(Target->GetRunFileName(), "");
  EXPECT_FALSE(Target->CanRun());
  EXPECT_FALSE(Target->CanOpenOriginal());

  WriteBytes(Folder / "app/bin/Debug/App.exe", "MZ");
  WriteBytes(Folder / "app/bin/Release/App.exe", "MZ");
  fs::last_write_time(Folder / "app/bin/Debug/App.exe", fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(fs::path(Target->GetRunFileName()), Folder / "app" / "bin" / "Release" / "App.exe");
  // The program runs through Mono: the commands are there only where Mono is (a stand-in here).
  auto* Assembly = AddTarget<TNetBinaryTarget>(*Document, InFolder("app/bin/Release/App.exe"));
  const std::string Path = std::getenv("PATH") ? std::getenv("PATH") : "";
  WriteBytes(Folder / "bin" / "mono", "#!/bin/sh\n");
  fs::permissions(Folder / "bin" / "mono", fs::perms::owner_all);
  fs::create_directories(Folder / "empty");
  for (const bool Mono : {true, false}) {
    SCOPED_TRACE(Mono ? "Mono" : "no Mono");
    ::setenv("PATH", (Folder / (Mono ? "bin" : "empty")).c_str(), 1);
    EXPECT_EQ(Target->CanRun(), Mono);
    EXPECT_EQ(Target->CanOpenOriginal(), Mono);
    EXPECT_EQ(Assembly->CanRun(), Mono);
    EXPECT_EQ(Assembly->CanOpenOriginal(), Mono);
  }
  ::setenv("PATH", Path.c_str(), 1);
  Target->AssemblyName = "Other";
  EXPECT_EQ(Target->GetRunFileName(), "") << "named by the assembly, not by the project file";
}

TEST_F(NetTargets, LanguageParameterTakesTheDotNetCulture) {
  auto Document = NewDocument({"de_DE"});
  const TQlCulture* German = Document->GetLanguage(0);
  const struct {
    const char* Name;
    const char* Parameter;
    const TQlCulture* Language;
    std::vector<std::string> Arguments;
  } Cases[] = {
      {"NoPercent", "/lang", German, {}},
      {"Empty", "", German, {}},
      {"Culture", "/lang:%", German, {"/lang:de-DE"}},
      {"NoLanguage", "/lang:%", nullptr, {"/lang:"}},
  };
  for (const auto& Case : Cases) EXPECT_EQ(NetRunArguments(Case.Parameter, Case.Language), Case.Arguments) << Case.Name;
}

}  // namespace ql::dnjdtest

namespace ql::dnjdtest {

// Forms of an assembly get plain menu nodes; each menu of the form, at any depth, gets one.
TEST_F(NetTargets, AssemblyFormsGetPlainMenuNodes) {
  TTarget* Target = LoadOne(
      "<target name=\"A.exe\" class=\"TNetBinaryTarget\" filename=\"A.exe\">"
      "<node name=\"Forms\" class=\"TNetFormFolder\"><node name=\"Main\" class=\"TNetFormNode\">"
      "<form name=\"Main\" class=\"TNetForm\">"
      "<component name=\"panel1\" class=\"TRadPanel\"><component name=\"popup1\" class=\"TRadPopupMenu\">"
      "<component name=\"copyItem\" class=\"TRadMenuItem\"><row name=\"Text\">Copy</row></component>"
      "</component></component>"
      "<component name=\"mainMenu1\" class=\"TRadMainMenu\"/>"
      "</form></node></node></target>");
  ASSERT_NE(Target, nullptr);
  TNode* Form = Target->FindNode(u"Forms", nullptr, false)->FindNode(u"Main", nullptr, false);
  ASSERT_EQ(Form->GetNodeCount(), 2);
  for (int I = 0; I < Form->GetNodeCount(); ++I) {
    EXPECT_EQ(&Form->GetNode(I)->ClassType(), &TNetMenuNode::StaticClass());
    EXPECT_TRUE(Form->GetNode(I)->IsTemporary());
  }
  const TNode* Popup = Form->FindNode(u"popup1", nullptr, false);
  ASSERT_NE(Popup, nullptr);
  ASSERT_EQ(Popup->GetRowCount(), 1);
  EXPECT_EQ(Popup->GetRow(0)->GetNative()->GetText(), u"Copy");
  EXPECT_EQ(TargetsOf(Saved(*Document)).find("TNetMenuNode"), std::string::npos);
}

}  // namespace ql::dnjdtest
