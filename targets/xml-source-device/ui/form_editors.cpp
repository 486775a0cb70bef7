#include "targets/xml-source-device/ui/form_editors.h"

#include "forms/ui/node_editors.h"
#include "targets/xml-source-device/palm_nodes.h"
#include "targets/xml-source-device/symbian_nodes.h"
#include "targets/xml-source-device/xliff_target.h"

namespace ql {

void RegisterXsdFormEditors() {
  RegisterFormEditor<TXliffFormNode>([](TXliffFormNode& N) -> TRadForm* { return &N.GetForm(); });
  RegisterMenuEditor<TXliffMenuNode>([](TXliffMenuNode& N) -> TRadMenu* { return &N.GetMenu(); });
  RegisterFormEditor<TPalmAlertNode>([](TPalmAlertNode& N) -> TRadForm* { return &N.GetAlert(); }, true);
  RegisterFormEditor<TPalmFormNode>([](TPalmFormNode& N) -> TRadForm* { return &N.GetForm(); });
  RegisterMenuEditor<TPalmMenuNode>([](TPalmMenuNode& N) -> TRadMenu* { return &N.GetMenu(); });
  RegisterMenuEditor<TSymbianMenuNode>([](TSymbianMenuNode& N) -> TRadMenu* { return &N.GetMenu(); });
}

}  // namespace ql
