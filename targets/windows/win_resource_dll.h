// The program's own resource-DLL template: a resource-only 32-bit DLL without code that a build
// fills with the localized resources.
#pragma once

#include <string>

#include "core/ql_string.h"

namespace ql {

// The template's bytes: headers and one empty resource section.
std::string ResourceDllTemplate();
// Registers the template as the program's resource "RESOURCEDLL" of type "QUILLORY".
void RegisterResourceDllTemplate();

}  // namespace ql
