// The upgrade of version-5 projects (root "PROJECT") while they load: the current targets are
// created from the old target elements, scanned, and the old rows with their translations are
// merged into the scanned rows through the importer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/exceptions.h"
#include "core/ql_string.h"
#include "document/document.h"
#include "document/import_data.h"

namespace ql {

class TQlXmlTag;
class TTarget;

// Raised when no target could be created and the refused kinds are localized another way now.
// Like the other refusals it passes the loader unchanged, so that its message reaches the user.
QL_EXCEPTION_CLASS(EMigrationException, EUnsupportedProject);

// What the upgrade asks of target kinds the document model cannot reach itself. The target
// libraries fill it from their registration; each entry is optional.
struct TUpgradeHooks {
  // Kind-specific settings of a created target from its version-5 element (resource-string map,
  // key rules, key filter, text-file options, database tables), by the target's class name.
  using TSettingsHook = std::function<void(TTarget& Target, const TQlXmlTag& Element, TDocument& Document)>;
  // The binary a Delphi (CBuilder false) or C++Builder project builds; empty when unknown.
  using TProjectBinaryHook = std::function<AnsiString(const AnsiString& ProjectFile, bool CBuilder)>;
  std::function<void(const WideString& Message)> ShowError;  // a modal error box
  TProjectBinaryHook ProjectBinary;
};
TUpgradeHooks& UpgradeHooks();
void SetUpgradeSettingsHook(std::string_view ClassName, TUpgradeHooks::TSettingsHook Hook);
void ResetUpgradeHooks();

class TQpr51Reader : public TDocumentWorker {
 public:
  bool Execute() override;
  const TQlXmlTag* ProjectTag = nullptr;  // not owned

 private:
  void CreateTarget(const TQlXmlTag& Element);
  // The target of ClassName for FileName, added to the document; null (a warning written) when a
  // kind made from a file names none.
  TTarget* AddTarget(std::string_view ClassName, const AnsiString& FileName, const TQlXmlTag& Element);
  void Refuse(int List, const char16_t* DisplayName, const char16_t* Warning);
  void CreateFromProject(const TQlXmlTag& Element, bool CBuilder);

  std::vector<WideString> FRefused[3];  // not yet supported, migration, no longer supported
  // The FILENAME (or PROJECTFILE) of each target element as the project writes it, and the target
  // made of it: the rows' locations name their target so.
  std::vector<std::pair<WideString, const TTarget*>> FStoredNames;
};

// The context path of a version-5 "LOCATION" by its TYPE's recipe; empty for types whose rows
// are dropped (an unknown type also logs a warning).
// With Target, that name stands for the location's TARGET (the name of the target it found).
WideString UpgradeContextPath(const TQlXmlTag& Location, WideStringView Target = {});
// A path that names a Windows drive ("C:\\Projects\\app.ini") or share ("\\\\server\\x").
bool IsWindowsAbsolutePath(WideStringView Path);
// The first child element of that exact name (nil when none), and its text ("" when none): how the
// older files are read, also by the target kinds' settings hooks.
const TQlXmlTag* UpgradeChild(const TQlXmlTag& Tag, WideStringView Name);
WideString UpgradeChildText(const TQlXmlTag& Tag, WideStringView Name);

void UpgradeOldProject(TDocument& Document, const TQlXmlTag& ProjectTag);
bool IsOldDictionaryComponent(std::string_view ClassName);

}  // namespace ql
