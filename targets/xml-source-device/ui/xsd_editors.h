// The node editors of the XML and source-code targets.
#pragma once

namespace ql {

// Start-up: the XML editor (XML targets) and the source editor (source targets and their file
// nodes) join the node editor factories.
void RegisterXsdEditors();

}  // namespace ql
