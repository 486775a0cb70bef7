#include "forms/vb_property.h"

namespace ql {

AnsiString TVbProperty::GetLocalName() const {
  if (GroupPath.empty() || Name.size() <= GroupPath.size()) return Name;
  return Name.substr(GroupPath.size() + 1);
}

}  // namespace ql
