// The .NET form nodes show their forms in the layout editor, and the menu nodes of forms that are
// not compiled assemblies their menus in the menu editor.
#pragma once

namespace ql {

// Start-up: the editors join the editor factories.
void RegisterDnjdEditors();

}  // namespace ql
