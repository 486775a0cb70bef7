// The form, alert and menu nodes of the XLIFF and Palm targets show their forms in the layout
// editor (a Palm alert read-only) and their menus in the menu editor; so do Symbian menu nodes.
#pragma once

namespace ql {

// Start-up: the editors join the editor factories.
void RegisterXsdFormEditors();

}  // namespace ql
