#include "targets/windows/windows_registration.h"

namespace ql {

void RegisterVclVbClasses() {}

}  // namespace ql
