// Conversions of the XML, source-code, XLIFF and device target kinds: the row contexts each kind
// hands to the new project file, and the kinds that have no counterpart.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Utils/qpr2q7p/qpr_project.h"
#include "Utils/qpr2q7p/qpr_target.h"
#include "Utils/qpr2q7p/tests/convert_test_support.h"
#include "core/task.h"

using namespace ql;

namespace {

struct TXsdKindCase {
  const char* Name;
  std::string Target;                    // the target element of the old project
  std::vector<std::string> Log;          // the target's log line
  std::vector<std::string> RowNames;     // in the new file's order
};

void PrintTo(const TXsdKindCase& Case, std::ostream* Out) { *Out << Case.Name; }

std::string OldProject(const std::string& Target) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" "
         "version=\"6.2.21\">\n  <lang id=\"de\"/>\n" +
         Target + "</document>\n";
}

std::vector<std::string> RowNames(const std::string& NewFile) {
  std::vector<std::string> Names;
  static const std::regex Row("<row name=\"([^\"]*)\"");
  for (auto It = std::sregex_iterator(NewFile.begin(), NewFile.end(), Row); It != std::sregex_iterator(); ++It)
    Names.push_back((*It)[1]);
  return Names;
}

const TXsdKindCase KindCases[] = {
    {"Xml",
     R"(  <target name="app.xml" class="TXmlTarget" filename="app.xml">
    <key name="root">
      <key name="item">
        <attribute name="id"/>
      </key>
    </key>
    <tag name="root">
      <tag name="item">
        <attribute name="id">
          <row name="Value">A</row>
        </attribute>
      </tag>
      <tag name="item">
        <attribute name="id">
          <row name="Value">B</row>
        </attribute>
      </tag>
      <tag name="item">
        <row name="Value">
          <native>Text</native>
          <lang id="de" status="3">Satz</lang>
        </row>
        <attribute name="id">
          <row name="Value">C</row>
        </attribute>
      </tag>
    </tag>
  </target>
)",
     {"#1\tXML file\tMSXML\t4"},
     {"root[0].item[0].=id", "root[0].item[1].=id", "root[0].item[2]", "root[0].item[2].=id"}},
    {"XmlSegments",
     R"(  <target name="seg.xml" class="TXmlTarget" filename="seg.xml">
    <key name="doc"/>
    <segmentation enabled="1"/>
    <tag name="doc">
      <row name="0">One. </row>
      <row name="1">Two.</row>
      <tag name="#3">
        <row name="Value">Three</row>
      </tag>
    </tag>
  </target>
)",
     {"#1\tXML file\tMSXML\t3"},
     {"doc[0].#3.Value", "doc[0].0", "doc[0].1"}},
    {"SourceFile",
     R"(  <target name="src\main.cpp" class="TSourceTarget" filename="src\main.cpp">
    <segments>
      <row name="Hello">Hello</row>
      <row name="Two#Llines">Two#Llines</row>
      <segment code="puts("/>
      <segment string="Hello"/>
      <segment code=");puts("/>
      <segment string="Two#Llines"/>
      <segment code=");"/>
    </segments>
  </target>
)",
     {"#1\tSource code file\tSource\t2"},
     {"Hello", "Two#Llines"}},
    {"SourceFiles",
     R"(  <target name="src\*.cpp" class="TSourceTarget" filename="src\*.cpp" subdirs="1">
    <node name="sub\b.cpp" class="TSourceNode">
      <segments>
        <row name="Bye">Bye</row>
        <segment string="Bye"/>
      </segments>
    </node>
    <node name="a.cpp" class="TSourceNode">
      <segments>
        <row name="Hi">Hi</row>
        <segment string="Hi"/>
      </segments>
    </node>
  </target>
)",
     {"#1\tSource code file\tSource\t2"},
     {"a.cpp.Hi", "sub\\b.cpp.Bye"}},
    {"Xliff",
     R"(  <target name="app.xlf" class="TXliffTarget" filename="app.xlf">
    <node name="app.rc" class="TXliffFileNode" datatype="xdtWinRes">
      <node name="IDD_ABOUT" class="TXliffFormNode">
        <form name="IDD_ABOUT" class="TXliffForm" type="dialog">
          <row name="Caption">About</row>
          <component name="IDOK" class="TRadButton" type="defpushbutton">
            <row name="Caption">OK</row>
          </component>
        </form>
      </node>
      <node name="Strings" class="TXliffGroupNode">
        <row name="1001" restype="string">
          <native>Hello</native>
          <lang id="de" status="3">Hallo</lang>
        </row>
      </node>
    </node>
  </target>
)",
     {"#1\tXML Localization Interchange File Format file\tXlf\t3"},
     {"app.rc.IDD_ABOUT.Caption", "app.rc.IDD_ABOUT.IDOK.Caption", "app.rc.Strings.1001"}},
    {"Palm",
     R"(  <target name="app.prc" class="TPalmPRCTarget" filename="app.prc">
    <node name="Bitmaps" class="TPalmIconBitmapFolder">
      <node name="2000" class="TPalmIconBitmapNode"/>
    </node>
    <node name="Forms" class="TPalmFormFolder">
      <node name="1000" class="TPalmFormNode">
        <form name="1000" class="TPalmForm">
          <row name="Caption">Main</row>
          <component name="Label.1001" class="TRadLabel" type="Label">
            <row name="Caption">
              <native>Name:</native>
              <lang id="de" status="3">Name:</lang>
            </row>
          </component>
          <component name="PushGraphicButton.1002" class="TRadPictureButton" type="PushGraphicButton" tag="2000"/>
        </form>
      </node>
    </node>
    <node name="Strings" class="TPalmStringFolder">
      <node name="1400" class="TPalmStringNode">
        <row name="Text">Hello</row>
      </node>
    </node>
  </target>
)",
     {"#1\tPalm file\tPalm\t3"},
     {"Forms.1000.Caption", "Forms.1000.Label.1001.Caption", "Strings.1400.Text"}},
    {"Symbian",
     R"(  <target name="app.mmp" class="TSymbianTarget" filename="app.mmp">
    <node name="data\app.rss" class="TSymbianResourceFileNode">
      <row name="r_app_name">Demo</row>
    </node>
  </target>
)",
     {"Error: Can't convert target.\tSymbian project file\tapp.mmp"},
     {}},
};

class XsdSample : public test::TTempDirTest {};

class XsdKindConversion : public test::TTempDirTest, public ::testing::WithParamInterface<TXsdKindCase> {};

TEST_P(XsdKindConversion, RowsKeepTheirContexts) {
  const TXsdKindCase& Case = GetParam();
  const std::filesystem::path OldFile = Dir / "project.qpr";
  const std::filesystem::path NewFile = Dir / "project.qpr.q7p";
  test::WriteBytes(OldFile, OldProject(Case.Target));
  std::vector<std::string> Lines;
  TQPRProject Project(Utf8ToWide(OldFile.string()));
  Project.OnTarget = [&Lines](TTargetInfo& Info) {
    Lines.push_back("#" + std::to_string(Info.Converted) + "\t" + WideToUtf8(Info.OldKind) + "\t" +
                    WideToUtf8(Info.NewKind) + "\t" + std::to_string(Info.Rows));
  };
  Project.OnLog = [&Lines](const WideString& Caption, const WideString& Text) {
    if (WideToUtf8(Caption).rfind("Error", 0) == 0) Lines.push_back(WideToUtf8(Caption) + "\t" + WideToUtf8(Text));
  };
  Project.Save(Utf8ToWide(NewFile.string()));
  EXPECT_EQ(Lines, Case.Log);
  EXPECT_EQ(RowNames(test::ReadBytes(NewFile)), Case.RowNames);
}

INSTANTIATE_TEST_SUITE_P(Kinds, XsdKindConversion, ::testing::ValuesIn(KindCases),
                         [](const ::testing::TestParamInfo<TXsdKindCase>& Info) { return std::string(Info.param.Name); });

// The sample of these kinds: every convertible target converts, the Symbian project is logged.
TEST_F(XsdSample, ConvertsEveryConvertibleKind) {
  const std::filesystem::path Sample = std::filesystem::path(QL_TEST_DATA) / ".." / ".." / ".." / ".." / "examples";
  std::filesystem::copy(Sample / "xml_src_device.qpr", Dir / "xml_src_device.qpr");
  std::vector<std::string> Lines;
  TQPRProject Project(Utf8ToWide((Dir / "xml_src_device.qpr").string()));
  Project.OnTarget = [&Lines](TTargetInfo& Info) {
    Lines.push_back(WideToUtf8(Info.OldKind) + "\t" + WideToUtf8(Info.NewKind) + "\t" + std::to_string(Info.Rows));
  };
  Project.OnLog = [&Lines](const WideString& Caption, const WideString& Text) {
    if (WideToUtf8(Caption).rfind("Error", 0) == 0) Lines.push_back(WideToUtf8(Caption) + "\t" + WideToUtf8(Text));
  };
  Project.Save(Utf8ToWide((Dir / "xml_src_device.qpr.q7p").string()));
  EXPECT_EQ(Lines, (std::vector<std::string>{"Error: Can't convert target.\tSymbian project file\txsd\\app.mmp",
                                             "Palm file\tPalm\t3",
                                             "XML Localization Interchange File Format file\tXlf\t3",
                                             "XML file\tMSXML\t5", "Source code file\tSource\t2"}));
}

}  // namespace
