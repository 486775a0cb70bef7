#include "targets/windows/windows_registration.h"

namespace ql {

void RegisterWinBinaryClasses() {}

}  // namespace ql
