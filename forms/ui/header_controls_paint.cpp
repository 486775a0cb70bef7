// Painting of the header controls.
#include "forms/header_controls.h"
#include "forms/ui/component_paint.h"

namespace ql {

void RegisterHeaderControlPainting() {}

}  // namespace ql
