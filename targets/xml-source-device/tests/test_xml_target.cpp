#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "targets/xml-source-device/tests/xml_src_test_support.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql::xsdtest {

namespace {

std::unique_ptr<TXmlTagKey> Rules(const std::string& Xml) {
  TQlXmlFile File;
  File.Options = 0;
  TMemoryStream Stream(Xml);
  File.LoadFromStream(Stream);
  auto Key = QlCreate<TXmlTagKey>();
  Key->ReadFromTag(*File.Root());
  return Key;
}

const char* kCatalogRules = R"(<key name="catalog">
  <key name="item">
    <attribute name="title"/>
    <key name="name"/>
    <key name="desc"/>
    <key name="x:note"/>
    <key name="data" type="xdtBinary"/>
    <key name="blob" type="xdtBinary" encoding="xdeBase64"/>
    <key name="empty"/>
  </key>
  <key name="group" checked="1"><key name="sub"/></key>
</key>)";

}  // namespace

class XmlTarget : public TargetTest {
 protected:
  TXmlTarget* AddXml(TDocument& Document, const std::string& Data, const char* RulesXml) {
    fs::copy_file(DataPath("xml/" + Data), Folder / Data, fs::copy_options::overwrite_existing);
    auto* Target = AddTarget<TXmlTarget>(Document, Data);
    Target->SetKeys(*Rules(RulesXml));
    return Target;
  }
};

TEST_F(XmlTarget, ScansTheValuesItsRulesName) {
  auto Document = NewDocument({"fi"});
  TXmlTarget* Target = AddXml(*Document, "catalog.xml", kCatalogRules);
  ScanAll(*Document);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(Dump(*Target), "");
}

TEST_F(XmlTarget, UntranslatedBuildKeepsTheContent) {
  auto Document = NewDocument({"fi"});
  TXmlTarget* Target = AddXml(*Document, "catalog.xml", kCatalogRules);
  ScanAll(*Document);
  BuildDocument(*Document, Target, 0);
  ASSERT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(ReadBytes(Folder / "fi" / "catalog.xml"), ReadBytes(Folder / "catalog.xml"));
  EXPECT_EQ(Canonical(Folder / "fi" / "catalog.xml"), Canonical(Folder / "catalog.xml"));
}

}  // namespace ql::xsdtest
