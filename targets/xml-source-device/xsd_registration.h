// Start-up of the XML, source-code, XLIFF and device target unit: its target classes join the
// target factory and its node and folder classes the class-by-name registry. The start-up
// sequence calls it once, after the form components.
#pragma once

namespace ql {

void RegisterXsdTargets();

}  // namespace ql
