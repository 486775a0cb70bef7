// What the upgrade of older projects asks of the Windows targets: the resource-string map of a
// Delphi binary and the binary that a Delphi or C++Builder project builds.
#pragma once

namespace ql {

void RegisterWindowsUpgradeHooks();

}  // namespace ql
