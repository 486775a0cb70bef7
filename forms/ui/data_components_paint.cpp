// Painting of the data, extended, sample, internet and tab-set components.
#include "forms/data_components.h"
#include "forms/ui/component_paint.h"

namespace ql {

void RegisterDataComponentPainting() {}

}  // namespace ql
