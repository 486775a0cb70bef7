// The node editors of the XML and source-code targets.
#pragma once

#include "document/document_types.h"

namespace ql {

class TNode;
class TSourceCode;

// The source editor of a node whose root element is a source item, its literals quoted as Code
// writes them; nullptr for a node without one. Other families' code nodes show in it.
TNodeEditor* MakeSourceItemEditor(TNode& Node, void* Parent, const TSourceCode& Code);

// Start-up: the XML editor (XML targets) and the source editor (source targets and their file
// nodes) join the node editor factories.
void RegisterXsdEditors();

}  // namespace ql
