#include "targets/xml-source-device/tests/xsd_test_support.h"

namespace ql::xsdtest {

class StoredProjects : public XsdTest {};

TEST_F(StoredProjects, EveryKindLoadsAndSavesBackUnchanged) {
  const std::string Original = ReadBytes(DataPath("projects/xsd_kinds.qpr"));
  auto Document = Load(Original);
  EXPECT_EQ(Task->Errors(), 0);
  EXPECT_EQ(WithoutDocumentDate(Save(*Document)), WithoutDocumentDate(Original));
}

}  // namespace ql::xsdtest
