#include "Utils/qpr2q7p/startup.h"

#include "core/code_pages.h"
#include "core/debug_log.h"
#include "core/exceptions.h"
#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/task.h"
#include "document/target_factory.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#ifdef QL_HAVE_FORMS
#include "forms/forms_registration.h"
#endif
#ifdef QL_HAVE_TM
#include "tm/machine_translation.h"
#endif

namespace ql {

namespace {
bool GStarted = false;
}  // namespace

void StartUp(const std::filesystem::path& DebugLogFile) {
  QL_ASSERT(!GStarted);
  // The debug log first, so that every later step can write to it.
  InitializeDebugLog(DebugLogFile);

  // Core library: the code-page converter, the stored list classes, the progress object.
  MLangConverter();
  RegisterListClasses();
  CreateGlobalProgress();

  // Document model: the field and link classes, then the unit itself (its data types are made
  // from the registered field classes), before any target unit registers.
  RegisterFieldClasses();
  RegisterLinkClasses();
  DocumentUnitInitialization();

  // The form components, then the target kinds (Windows; .NET, Java and data files; XML, source
  // code and devices) and the validations, as their units are built.
#ifdef QL_HAVE_FORMS
  RegisterFormComponents();
#endif

#ifdef QL_HAVE_TM
  RegisterMachineTranslators();
#endif

  // The options object ("Quillory.qlo" in the program's folder) is created and loaded here once
  // the options unit exists.
  GStarted = true;
}

void ShutDown() {
  if (!GStarted) return;
  GStarted = false;
  // Reverse order: the options would go first; then every registration of the subsystems.
#ifdef QL_HAVE_FORMS
  UnregisterFormComponents();
#endif
  DocumentUnitFinalization();
  ResetFieldFactory();
  ResetClassRegistry();
  FreeGlobalProgress();
  FinalizeDebugLog();
}

bool IsStartedUp() { return GStarted; }

}  // namespace ql
