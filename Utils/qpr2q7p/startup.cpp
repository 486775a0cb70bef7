#include "Utils/qpr2q7p/startup.h"

#include "core/code_pages.h"
#include "core/debug_log.h"
#include "core/exceptions.h"
#include "core/named_pictures.h"
#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/task.h"
#include "core/ui_locale.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "core/file_utils.h"
#include "document/desktop.h"
#include "document/import_targets.h"
#include "document/upgrade.h"
#include "document/options.h"
#include "document/row_validations.h"
#include "document/xml_report.h"
#include "document/symbian_options.h"
#include "forms/form_validations.h"
#include "forms/forms_registration.h"
#include "forms/palm_fonts.h"
#include "platform/settings_store.h"
#include "targets/dotnet-java-data/dnjd_registration.h"
#include "targets/dotnet-java-data/net_targets.h"
#include "targets/windows/vcl_nodes.h"
#include "targets/windows/windows_registration.h"
#include "targets/xml-source-device/xsd_registration.h"
#include "tm/document_memory_services.h"
#include "tm/field_import_target.h"
#include "tm/machine_translation.h"
#include "tm/tm_records.h"
#include "tm/tm_stemmers.h"
#include "core/odbc_data_sources.h"
#include "tm/database/ql_database.h"
#include "tm/remote_memory_module.h"
#include "tm/translation_memories.h"
#include "views/environment.h"
#include "views/grid_col_factory.h"
#include "views/grid_columns.h"

namespace ql {

namespace {
bool GStarted = false;
}  // namespace

void StartUp(const std::filesystem::path& DebugLogFile) {
  QL_ASSERT(!GStarted);
  // The debug log first, so that every later step can write to it.
  InitializeDebugLog(DebugLogFile);
  // The registry stand-in: tool locations and locales the options read.
  LoadSettingsStore();

  // Core library: the code-page converter, the stored list classes, the progress object.
  MLangConverter();
  RegisterListClasses();
  CreateGlobalProgress();
  ODBCUnitInitialization();
  // The program's pictures by name (tree images, form decorations, button glyphs).
  RegisterNamedPictures();
  // The language of the user interface, from the localized files next to the program.
  InitializeUILocale();

  // Document model: the field and link classes, then the unit itself (its data types are made
  // from the registered field classes), before any target unit registers.
  RegisterFieldClasses();
  RegisterLinkClasses();
  DocumentUnitInitialization();
  // The validations in their fixed order: the row checks here, the form checks with the forms.
  RegisterRowValidations();
  RegisterReportResources();

  // The form components, then the target kinds (Windows; .NET, Java and data files; XML, source
  // code and devices), the translators and the editor's grid classes, which also give every new
  // desktop its filter and columns.
  RegisterFormComponents();
  // Palm forms use the Palm screen fonts when their files are installed.
  InitializePalmFonts();
  RegisterFormValidations();
  RegisterWindowsTargets();
  RegisterDnjdTargets();
  RegisterXsdTargets();
  // The VCL.NET forms of an assembly find their ancestors through the assembly's Delphi project.
  SetVclNetProjectHook([](const TTarget& Target, AnsiString& ProjectFile) {
    const auto* Net = dynamic_cast<const TNetBinaryTarget*>(&Target);
    if (Net) ProjectFile = Net->ProjectFile;
    return Net != nullptr;
  });
  SetNetVclFormPass(ProcessVclFormsResx);
  // Import targets and the options' import section.
  RegisterImportTargets();
  RegisterFieldImportTarget();
  RegisterMachineTranslators();
  RegisterTmRecordClasses();
  RegisterSnowballStemmers();
  DatabaseUnitInitialization();
  // The remote memory's module (and the CORBA broker with it) loads when one is first made.
  RegisterRemoteMemoryModule();
  RegisterGridClasses();

  // The options object: "Quillory.qlo" from the program's folder (a user's copy first). Sections
  // whose classes live above the document model are named by their libraries before it is read.
  // A bad file never stops start-up: the options log why and go on with their defaults.
  RegisterTmOptionsSections();
  RegisterDocumentMemoryServices();
  RegisterViewsOptionsSections();
  ApplyGraphSettings(CreateOptions(ProgramFolder()));
  GStarted = true;
}

void ShutDown() {
  if (!GStarted) return;
  GStarted = false;
  // Reverse order: the options first, then every registration of the subsystems.
  FreeOptions();
  ResetGraphSettings();
  ResetOptionsSectionClasses();
  ResetSymbianEnvironment();
  ResetDesktopViewServices();
  ResetGridColFactory();
  ResetPalmFonts();
  UnregisterFormComponents();
  UnregisterRemoteMemoryModule();
  DatabaseUnitFinalization();
  ResetStemmerFactory();
  ResetImportTargetFactory();
  ResetUpgradeHooks();
  SetVclNetProjectHook(nullptr);
  SetNetVclFormPass(nullptr);
  ResetValidationFactory();
  DocumentUnitFinalization();
  ResetFieldFactory();
  ResetClassRegistry();
  UnregisterNamedPictures();
  ODBCUnitFinalization();
  FreeGlobalProgress();
  ResetUILocale();
  ResetSettingsStore();
  FinalizeDebugLog();
}

bool IsStartedUp() { return GStarted; }

}  // namespace ql
