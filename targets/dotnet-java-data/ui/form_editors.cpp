#include "targets/dotnet-java-data/ui/form_editors.h"

#include "forms/ui/node_editors.h"
#include "targets/dotnet-java-data/net_nodes.h"

namespace ql {

void RegisterDnjdEditors() {
  RegisterFormEditor<TNetFormNode>([](TNetFormNode& N) -> TRadForm* { return &N.GetForm(); });
  RegisterMenuEditor<TNetWysiwygMenuNode>([](TNetWysiwygMenuNode& N) { return N.GetMenu(); });
}

}  // namespace ql
