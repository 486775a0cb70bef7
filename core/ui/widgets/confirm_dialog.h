// The Yes/No confirmation of the user interface: a message box whose default answer is No, so a
// stray Enter never confirms.
#pragma once

#include "core/ql_string.h"

class QWidget;

namespace ql {

// True when the user chose Yes; Escape and closing the box answer No.
bool ConfirmDialog(QWidget* Parent, WideStringView Question);

}  // namespace ql
