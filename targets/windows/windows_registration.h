// Start-up of the Windows target unit: its target classes join the target factory, its node,
// folder and statement classes the class-by-name registry, and its options sections the options.
// The start-up sequence calls it once, after the form components.
#pragma once

namespace ql {

void RegisterWindowsTargets();

// The two halves it calls: PE binaries, their resources and resource scripts; VCL,
// ReportBuilder, Visual Basic and MobileVB.
void RegisterWinBinaryClasses();
void RegisterVclVbClasses();

}  // namespace ql
