// Painting of the report components.
#include "forms/report_components.h"
#include "forms/ui/component_paint.h"

namespace ql {

void RegisterReportPainting() {}

}  // namespace ql
