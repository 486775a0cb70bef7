#include "targets/xml-source-device/xsd_registration.h"

#include "core/ql_object.h"
#include "document/options.h"
#include "document/target_factory.h"
#include "targets/xml-source-device/src_items.h"
#include "targets/xml-source-device/xliff_options.h"
#include "targets/xml-source-device/xliff_target.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql {

void RegisterXsdTargets() {
  RegisterTarget(&TXmlTarget::StaticClass());
  RegisterTarget(&TSourceTarget::StaticClass());
  RegisterNode(&TSourceNode::StaticClass());

  RegisterTarget(&TXliffTarget::StaticClass());
  RegisterNode(&TXliffGroupNode::StaticClass());
  RegisterNode(&TXliffFileNode::StaticClass());
  RegisterNode(&TXliffFormNode::StaticClass());
  RegisterNode(&TXliffMenuNode::StaticClass());
  RegisterNode(&TXliffStringNode::StaticClass());
  ClassRegistry().Register(TXliffLink::StaticClass());
  SetOptionsSectionClass("xliff", TXliffOptions::StaticClass());
}

}  // namespace ql
