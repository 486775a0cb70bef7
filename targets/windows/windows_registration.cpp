/*
 * Runs the Windows target registrations in order, with the upgrade hooks last.
 */
#include "targets/windows/windows_registration.h"
#include "targets/windows/upgrade_hooks.h"

namespace ql {

void RegisterWindowsTargets() {
  RegisterWinBinaryClasses();
  RegisterVclVbClasses();
  RegisterWindowsUpgradeHooks();
}

}  // namespace ql
