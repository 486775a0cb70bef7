// The key rules that version-5 XML target elements give the XML targets the upgrade creates.
#pragma once

namespace ql {

void RegisterXsdUpgradeHooks();

}  // namespace ql
