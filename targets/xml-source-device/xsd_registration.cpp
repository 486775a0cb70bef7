#include "targets/xml-source-device/xsd_registration.h"

namespace ql {

void RegisterXsdTargets() {}

}  // namespace ql
