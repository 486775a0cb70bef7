// The Yes/No confirmation.
#pragma once

#include <initializer_list>

#include "core/ql_string.h"

namespace ql {

class TVarRec;

// Asks Yes/No through the process's user-interaction service; true for Yes.
bool ConfirmDlg(const WideString& Message);
bool ConfirmDlgFmt(WideStringView Pattern, std::initializer_list<TVarRec> Args);

}  // namespace ql
