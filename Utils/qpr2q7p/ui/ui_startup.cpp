/*
 * Fills the process-wide registries that the window draws and edits with, and empties them again.
 * Both functions work on shared state and return nothing, so calls must come in pairs;
 * TUserInterfaceScope does that. The text renderers come first and go last, because fonts and
 * screen resolution rest on them.
 */
#include "Utils/qpr2q7p/ui/ui_startup.h"

#include <QCoreApplication>

#include "core/locale_tables.h"
#include "core/ui/text_renderer.h"
#include "core/ui/widgets/html_help.h"
#include "document/editor_factories.h"
#include "document/ui/field_dialogs.h"
#include "forms/rad_property.h"
#include "forms/ui/component_mapping_dialog.h"
#include "forms/ui/painting.h"
#include "forms/ui/render.h"
#include "forms/ui/windows_look.h"
#include "targets/dotnet-java-data/ui/form_editors.h"
#include "targets/windows/ui/accelerator_editor.h"
#include "targets/windows/ui/vcl_form_dialogs.h"
#include "targets/xml-source-device/ui/form_editors.h"
#include "targets/xml-source-device/ui/palm_look.h"
#include "targets/xml-source-device/ui/xsd_editors.h"

namespace ql {

void StartUpUserInterface() {
  // The installed fonts and the screen: the font-name value lists, each script's display font,
  // the dialog fonts' base units and the forms' screen resolution follow them from here on.
  InitializeTextRenderers();
  ReadScreenPixelsPerInch();
  RegisterFormTextHeightMeasure();
  RegisterLooks();
  RegisterWindowsLook();
  RegisterPalmLook();
  RegisterFormPainting();
  RegisterPalmPainting();
  RegisterWindowsEditors();
  RegisterDnjdEditors();
  RegisterXsdFormEditors();
  RegisterXsdEditors();
  RegisterVbSourceEditors(&MakeSourceItemEditor);
  RegisterComponentMappingEditor();
  RegisterFieldDialogs();
  // The path comes from the application object, which must therefore exist by now; the help file
  // has the program's name with the extension .chm.
  StartUpHelpIndex(QCoreApplication::applicationFilePath().toStdString());
  NoteStartupKeyboardLayout();
}

void ShutDownUserInterface() {
  SetHelpIndex(nullptr);
  UnregisterFieldDialogs();
  UnregisterComponentMappingEditor();
  UnregisterVclFormCommands();
  // One call takes out the node editor factories of all target families, which were registered by
  // separate calls.
  ResetEditorFactories();
  UnregisterFormPainting();
  UnregisterPalmLook();
  UnregisterWindowsLook();
  UnregisterLooks();
  UnregisterFormTextHeightMeasure();
  FinalizeTextRenderers();
  // Read after the renderers are gone, so that the resolution does not keep the value taken with
  // them.
  ReadScreenPixelsPerInch();
}

}  // namespace ql
