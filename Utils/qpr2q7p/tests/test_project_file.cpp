#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "CommonLib/QlCore/native_xml.h"
#include "Utils/qpr2q7p/context_rules.h"
#include "Utils/qpr2q7p/project_file.h"
#include "Utils/qpr2q7p/scanner_options.h"
#include "Utils/qpr2q7p/target_tables.h"

using namespace ql;

namespace {

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

class ProjectFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = std::filesystem::temp_directory_path() / ("ql_convert_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::filesystem::path Dir;
};

}  // namespace

// A project with a Windows binary target (two rows), an ini target without rows, a context and
// a native exclude, two languages and the two infos, as the converter assembles it.
TEST_F(ProjectFile, WholeFileByteForByte) {
  std::unique_ptr<TNativeXml> Doc = CreateProjectDocument();
  TXmlNode& Root = *Doc->GetRoot();
  TXmlNode& Targets = *Root.FindOrNewChild(u"targets");
  TXmlNode& Excludes = *Root.FindOrNewChild(u"excludes");

  TXmlNode* Pe = AddTargetElement(Targets, TargetRowScannerGuid(FindTargetRow(u"Windows binary file")));
  AddFileNameOption(*Pe->NewChild(u"options"), u"app.exe");
  TXmlNode& Rows = *Pe->FindOrNewChild(u"stringdata");
  TProjectRow Row;
  Row.Name = TranslateContext(ckPe, u"Strings.4064.65000", u"app.exe");
  Row.Native = u"Save & Exit";
  Row.Comment = u"menu & more";
  Row.Status = 2;
  Row.MaxChars = 20;
  TXmlNode* First = AddRowElement(Rows, Row);
  AddLangElement(*First, "de_DE", u"Speichern & Beenden", u"check", 1);
  AddLangElement(*First, "fi_FI", u"rivi1\r\nrivi2", u"", 0);
  EXPECT_EQ(AddLangElement(*First, "sv_SE", u"", u"ignored", 5), nullptr);
  TProjectRow Second;
  Second.Name = TranslateContext(ckPe, u"Dialogs.100.1001.Text", u"app.exe");
  Second.Native = u"OK";
  Second.ReadOnly = true;
  AddRowElement(Rows, Second);
  AddContextExclude(Excludes, TranslateContext(ckPe, u"Strings.1.2", u"app.exe"), u"app.exe");

  TXmlNode* Ini = AddTargetElement(Targets, TargetRowScannerGuid(FindTargetRow(u"Ini file")));
  AddIniOptions(*Ini->NewChild(u"options"), u"lang.ini");
  Ini->FindOrNewChild(u"stringdata");

  TXmlNode* Languages = Root.NewChild(u"languages");
  AddLanguageElement(*Languages, "de_DE");
  AddLanguageElement(*Languages, "fi_FI");
  AddNativeExclude(*Root.FindOrNewChild(u"excludes"), u"<OK>");
  AddProjectInfos(Root, u"C:\\P\\demo.qpr", EncodeDateTime(2010, 3, 9, 14, 5, 7, 999));

  const std::filesystem::path File = Dir / "demo.qpr.q7p";
  SaveProjectDocument(*Doc, File);
  EXPECT_EQ(ReadFile(File),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<xml version=\"7.5.0.0\">\r\n"
            "  <targets>\r\n"
            "    <target visible=\"True\" enabled=\"True\" scanner=\"{15E641C1-EBD7-48FB-B3FA-8CB95E26F550}\">\r\n"
            "      <options>\r\n"
            "        <filename>app.exe</filename>\r\n"
            "      </options>\r\n"
            "      <stringdata>\r\n"
            "        <row name=\"String.65000\" status=\"active\" maxchar=\"20\" comment=\"menu &amp; more\">\r\n"
            "          <native>&quot;Save &amp; Exit&quot;</native>\r\n"
            "          <lang id=\"de_DE\" status=\"fuzzy\" comment=\"check\">&quot;Speichern &amp; Beenden&quot;</lang>\r\n"
            "          <lang id=\"fi_FI\" status=\"translated\">&quot;rivi1\r\nrivi2&quot;</lang>\r\n"
            "        </row>\r\n"
            "        <row name=\"Dialog.100.ID1001.Caption\" status=\"new\" readonly=\"yes\">\r\n"
            "          <native>&quot;OK&quot;</native>\r\n"
            "        </row>\r\n"
            "      </stringdata>\r\n"
            "    </target>\r\n"
            "    <target visible=\"True\" enabled=\"True\" scanner=\"{57BE2D5B-8B00-4E5F-B4E5-4B6FF97E7BEA}\">\r\n"
            "      <options>\r\n"
            "        <filename>.\\lang.ini</filename>\r\n"
            "        <Rules CurrentRuleIndex=\"0\">\r\n"
            "          <Rule Index=\"0\" Name=\"Ini\">\r\n"
            "            <Item Type=\"0\" ResourceType=\"\" Begin=\"[\" End=\"]\" UseRegExp=\"0\"/>\r\n"
            "            <Item Type=\"1\" IDofString=\"5\" nIDofString=\"1\" CommentOfString=\"0\" "
            "nCommentOfString=\"0\" RestrictToResource=\"\" Begin=\"^([A-Za-z_0-9].+)=\" End=\"$\" UseRegExp=\"1\"/>\r\n"
            "          </Rule>\r\n"
            "        </Rules>\r\n"
            "      </options>\r\n"
            "      <stringdata/>\r\n"
            "    </target>\r\n"
            "  </targets>\r\n"
            "  <excludes>\r\n"
            "    <exclude type=\"context\" filename=\"app.exe\" global=\"False\">String.2</exclude>\r\n"
            "    <exclude type=\"native\" filename=\"\" global=\"True\">&lt;OK&gt;</exclude>\r\n"
            "  </excludes>\r\n"
            "  <languages>\r\n"
            "    <language>de_DE</language>\r\n"
            "    <language>fi_FI</language>\r\n"
            "  </languages>\r\n"
            "  <infos>\r\n"
            "    <info infotype=\"description\">Upgraded Quillory 6 project.</info>\r\n"
            "    <info infotype=\"log\" datetime=\"2010-03-09 14-05-07\" action=\"S\">"
            "&quot;C:\\P\\demo.qpr&quot; converted and saved.</info>\r\n"
            "  </infos>\r\n"
            "</xml>\r\n");

  // Saving again over the file replaces it whole.
  TNativeXml Back;
  Back.LoadFromFile(File);
  EXPECT_EQ(Back.GetRoot()->FindChild(u"targets")->GetChild(0)->FindChild(u"stringdata")->GetChild(0)
                ->FindChild(u"native")->GetValue(),
            u"\"Save & Exit\"");
  std::unique_ptr<TNativeXml> Empty = CreateProjectDocument();
  Empty->GetRoot()->NewChild(u"languages");
  SaveProjectDocument(*Empty, File);
  EXPECT_EQ(ReadFile(File),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<xml version=\"7.5.0.0\">\r\n"
            "  <languages/>\r\n"
            "</xml>\r\n");
}

TEST(ProjectFileTexts, StatusTexts) {
  const char16_t* Translation[] = {u"translated", u"fuzzy", u"auto", u"translated", u"qaed", u"ready", u"translated"};
  for (int S = 0; S < 7; ++S) EXPECT_EQ(TranslationStatusText(static_cast<uint8_t>(S)), Translation[S]) << S;
  EXPECT_EQ(TranslationStatusText(255), u"translated");
  const char16_t* Row[] = {u"new", u"removed", u"active", u"changed", u""};
  for (int S = 0; S < 5; ++S) EXPECT_EQ(RowStatusText(static_cast<uint8_t>(S)), Row[S]) << S;
}

TEST(ProjectFileTexts, NamesAndDates) {
  EXPECT_EQ(NewProjectFileName(u"C:\\P\\demo.qpr"), u"C:\\P\\demo.qpr.q7p");
  EXPECT_EQ(InfoDateTimeText(EncodeDateTime(2010, 3, 9, 0, 0, 0, 0)), u"2010-03-09 00-00-00");
  EXPECT_EQ(InfoDateTimeText(EncodeDateTime(1999, 12, 31, 23, 59, 59, 999)), u"1999-12-31 23-59-59");
}
