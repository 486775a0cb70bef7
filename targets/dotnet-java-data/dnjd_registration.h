// Start-up of the .NET, Java and data-file target unit: its target classes join the target
// factory and its node and folder classes the class-by-name registry. The start-up sequence calls
// it once, after the document unit.
#pragma once

namespace ql {

void RegisterDnjdTargets();

}  // namespace ql
