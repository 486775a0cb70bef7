// The settings that version-5 target elements give the .NET, Java and data-file targets the
// upgrade of older projects creates (key filter, text-file options, database tables).
#pragma once

namespace ql {

void RegisterDnjdUpgradeHooks();

}  // namespace ql
