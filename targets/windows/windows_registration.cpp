#include "targets/windows/windows_registration.h"

namespace ql {

void RegisterWindowsTargets() {
  RegisterWinBinaryClasses();
  RegisterVclVbClasses();
}

}  // namespace ql
