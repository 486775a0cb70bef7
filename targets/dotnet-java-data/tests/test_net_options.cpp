// The "net" options section: read and written back at and away from its defaults, the tool
// paths the framework keys lead to, and the built-in mappings of .NET control classes.
#include "net_db_test_support.h"
#include "document/mappings.h"
#include "platform/settings_store.h"
#include "targets/dotnet-java-data/net_options.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql::dnjdtest {

class NetOptions : public NetDbTest {
 protected:
  // The global options and the settings store outlive a single test. Without this reset, the tool
  // folders stored by the detection test or the options set by the mapping test would reach
  // whichever test runs next.
  void TearDown() override {
    SetGlobalOptions(nullptr);
    ResetSettingsStore();
    NetDbTest::TearDown();
  }
  // Reads the section over a freshly created options object, so whatever the XML leaves out keeps
  // its initial value. The parsed document ends with this function, while the options live on in
  // the caller.
  static std::unique_ptr<TNetOptions> Read(const std::string& Xml) {
    auto Options = QlCreate<TNetOptions>();
    TParsed Parsed(Xml);
    Options->ReadFromTag(Parsed.Root());
    return Options;
  }
};

TEST_F(NetOptions, SectionLoadsAndSavesBack) {
  // Each text is both the input and the exact expected output, so attribute order, indentation and
  // the final line break all count. A change in how the section is written shows up here even if
  // the values survive.
  const struct {
    const char* Name;
    const char* Xml;
  } Cases[] = {
      {"Defaults", "<net/>\n"},
      {"ToolPaths",
       "<net al=\"C:\\WINDOWS\\Microsoft.NET\\Framework\\v1.1.4322\\AL.exe\" resgen=\"C:\\SDK\\v1.1\\Bin\\ResGen.exe\" "
       "cfresgen=\"C:\\CF\\v1.0\\Bin\\CfResGen.exe\"/>\n"},
      {"FontsAndMappings",
       "<net al=\"AL.exe\">\n  <fonts>\n    <object purpose=\"fpNet\" script=\"gre\" name=\"Tahoma\" size=\"12\"/>\n"
       "  </fonts>\n  <mappings automap=\"0\">\n    <components>\n"
       "      <item name=\"MyCompany.Gauge\" class=\"TRadProgressBar\"/>\n"
       "      <item name=\"System.Windows.Forms.TextBox\" class=\"TRadEdit\">\n        <properties>\n"
       "          <delete>PasswordChar</delete>\n        </properties>\n      </item>\n"
       "      <delete>System.Windows.Forms.Timer</delete>\n    </components>\n  </mappings>\n</net>\n"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Options = Read(Case.Xml);
    // The case name decides the expected answer: only the one called Defaults may report default
    // options, so renaming it would turn the check around.
    EXPECT_EQ(Options->IsDefault(), std::string(Case.Name) == "Defaults");
    EXPECT_EQ(ToXml(*Options, u"net"), Case.Xml);
  }
}

TEST_F(NetOptions, MissingPathKeepsTheDetectedTool) {
  auto Options = QlCreate<TNetOptions>();
  // Set before reading, in the place of a detected path. The XML has resgen but no al, so reading
  // must replace ResGenPath and leave this value alone.
  Options->AlPath = "/opt/sdk/AL.exe";
  TParsed Parsed("<net resgen=\"R.exe\"/>");
  Options->ReadFromTag(Parsed.Root());
  EXPECT_EQ(Options->AlPath, "/opt/sdk/AL.exe");
  EXPECT_EQ(Options->ResGenPath, "R.exe");
}

// The framework keys of the settings store lead to the newest tool of each kind; a stored path
// that names an existing file stays.
TEST_F(NetOptions, DetectionTakesTheNewestTool) {
  const fs::path Root = Folder / "Framework";
  // Both versions hold an AL.exe, so the choice between them rests on the version in the folder
  // name: v1.1.4322 has to win over v1.0.3705.
  for (const char* Version : {"v1.0.3705", "v1.1.4322"}) WriteBytes(Root / Version / "AL.exe", "MZ");
  // Starts with v like a version folder but carries no number and holds no tool, so detection has
  // to pass over it.
  fs::create_directories(Root / "vbogus");
  WriteBytes(Folder / "sdk10/Bin/ResGen.exe", "MZ");
  WriteBytes(Folder / "sdk11/Bin/ResGen.exe", "MZ");
  WriteBytes(Folder / "cf/v1.0/Bin/CfResGen.exe", "MZ");
  WriteBytes(Folder / "cf/v2.0/Bin/CfResGen.exe", "MZ");
  // The keys point at different depths. InstallRoot and the compact framework key name a folder of
  // version folders, while each sdkInstallRoot value of the framework key names one SDK with Bin
  // directly below.
  SettingsStore().WriteString(NetFrameworkKey, "InstallRoot", Root.string());
  SettingsStore().WriteString(NetFrameworkKey, "sdkInstallRoot", (Folder / "sdk10").string());
  SettingsStore().WriteString(NetFrameworkKey, "sdkInstallRootv1.1", (Folder / "sdk11").string());
  SettingsStore().WriteString(NetCompactFrameworkKey, "sdkInstallRoot", (Folder / "cf").string());

  auto Options = QlCreate<TNetOptions>();
  // Deliberately the older SDK: sdk11 is available, so this path survives only if detection
  // respects an existing file.
  Options->ResGenPath = InFolder("sdk10/Bin/ResGen.exe");
  // This file does not exist, so detection has to replace the path, and it takes v2.0 over v1.0.
  Options->CfResGenPath = InFolder("missing/CfResGen.exe");
  Options->DetectDefaults();
  EXPECT_EQ(fs::path(Options->AlPath), Root / "v1.1.4322" / "AL.exe");
  EXPECT_EQ(Options->ResGenPath, InFolder("sdk10/Bin/ResGen.exe")) << "an existing stored tool stays";
  EXPECT_EQ(fs::path(Options->CfResGenPath), Folder / "cf" / "v2.0" / "Bin" / "CfResGen.exe");

  // With the stored path gone, the same keys are searched again and the newer SDK can win: 1.1
  // from the key's suffix against 1 for the plain name.
  Options->ResGenPath.clear();
  Options->DetectDefaults();
  EXPECT_EQ(fs::path(Options->ResGenPath), Folder / "sdk11" / "Bin" / "ResGen.exe")
      << "sdkInstallRootv1.1 is newer than the plain name, which counts as 1";
  EXPECT_EQ(NetToolVersion("1.x"), 0) << "a version that is no number counts 0";

  // With the store emptied, detection finds no SDK keys and must leave both paths empty instead of
  // inventing one.
  ResetSettingsStore();
  auto Bare = QlCreate<TNetOptions>();
  Bare->DetectDefaults();
  EXPECT_EQ(Bare->ResGenPath, "");
  EXPECT_EQ(Bare->CfResGenPath, "");
}

TEST_F(NetOptions, DefaultTableNamesRegisteredComponentClasses) {
  auto Options = QlCreate<TNetOptions>();
  const TRadMappings& Mappings = Options->GetDefaultMappings();
  // The sizes are pinned, so a row added to or removed from the built-in tables needs a change
  // here too.
  EXPECT_EQ(Mappings.GetComponents().GetCount(), 155);
  EXPECT_EQ(Mappings.GetKeywords().GetCount(), 10);
  // A class name in the table that is not registered would leave a null class behind; the row's
  // name is printed to find it.
  for (int I = 0; I < Mappings.GetComponents().GetCount(); ++I)
    EXPECT_NE(Mappings.GetComponents().GetItem(I)->ComponentClass, nullptr) << Mappings.GetComponents().GetItem(I)->Name;
  for (int I = 0; I < Mappings.GetKeywords().GetCount(); ++I)
    EXPECT_NE(Mappings.GetKeywords().GetItem(I)->ComponentClass, nullptr) << Mappings.GetKeywords().GetItem(I)->Name;
  EXPECT_EQ(Mappings.Group, "XtraEditors") << "the group of the last rows";
}

// A .NET target maps the classes of its forms through the "net" section of the options.
TEST_F(NetOptions, TargetsMapThroughTheSection) {
  // Installed before the target is created, so that the target has a "net" section to map through;
  // TearDown takes the options away again.
  SetGlobalOptions(QlCreate<TOptions>());
  auto Target = QlCreate<TVisualStudioNetProjectTarget>();
  ASSERT_NE(Target->GetRadOptions(), nullptr);
  // Accepted is separate from the mapping: TextBox still maps to TRadEdit while its PasswordChar
  // is refused. FancyLabel has no row of its own and gets TRadLabel through a keyword, and Widget,
  // matching nothing, falls back to TRadDefaultControl.
  const struct {
    const char* Name;
    const char* ClassName;
    const char* Component;
    const char* Property;
    bool Accepted;
  } Cases[] = {
      {"exactButton", "System.Windows.Forms.Button", "TRadPictureButton", "Text", true},
      {"passwordCharExcluded", "System.Windows.Forms.TextBox", "TRadEdit", "PasswordChar", false},
      {"commandTextExcluded", "System.Data.SqlClient.SqlCommand", "TRadHiddenComponent", "CommandText", false},
      {"hiddenTimer", "System.Windows.Forms.Timer", "TRadHiddenComponent", "Interval", true},
      {"listViewColumn", "System.Windows.Forms.ColumnHeader", "TNetListViewColumn", "Text", true},
      {"rtlForm", "RTLControls.RTLForm", "TNetForm", "Mirrored", true},
      {"keywordLabel", "MyCompany.FancyLabel", "TRadLabel", "Text", true},
      {"unknown", "MyCompany.Widget", "TRadDefaultControl", "Text", true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    bool Excluded = true;
    const TQlClass* Class = Target->MapComponentClass(nullptr, C.ClassName, Excluded);
    ASSERT_NE(Class, nullptr);
    EXPECT_STREQ(Class->Name, C.Component);
    EXPECT_EQ(Target->AcceptsProperty(C.ClassName, C.Property), C.Accepted);
  }
  // Mirrored on the form is checked a second way: besides being accepted in the table above, it
  // must also be reported as explicitly included.
  EXPECT_TRUE(Target->IsPropertyIncluded("RTLControls.RTLForm", "Mirrored"));
}

}  // namespace ql::dnjdtest
