#include "document/links.h"

#include "document/items.h"
#include "document/nodes.h"

namespace ql {

// Links: the parts the value fields rely on. The rest joins this file when the links are built.

TNode* TLink::GetNode() const { return FParent ? FParent->GetOwnerNode() : nullptr; }

TDocument* TLink::GetDocument() const {
  const TNode* Node = GetNode();
  return Node ? Node->GetDocument() : nullptr;
}

}  // namespace ql
