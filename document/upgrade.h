// The upgrade of version-5 projects (root "PROJECT") while they load: the current targets are
// created from the old target elements, scanned, and the old rows with their translations are
// merged into the scanned rows through the importer.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/exceptions.h"
#include "core/format.h"
#include "core/ql_string.h"
#include "document/document.h"
#include "document/import_data.h"

namespace ql {

class TQlXmlFile;
class TQlXmlTag;
class TRow;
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
  // The file the element tree was pulled from (PullOldProject), for the lines of what is passed
  // over; none for a tree made otherwise.
  TQlXmlFile* Lines = nullptr;

 private:
  struct TMade;
  struct TOldRow;
  void CreateTarget(const TQlXmlTag& Element);
  // The target of ClassName for FileName, added to the document; null (a warning written) when a
  // kind made from a file names none, or another target has its file.
  TTarget* AddTarget(std::string_view ClassName, const AnsiString& FileName, const TQlXmlTag& Element);
  void Refuse(int List, const char16_t* DisplayName, const char16_t* Warning);
  void CreateFromProject(const TQlXmlTag& Element, bool CBuilder);
  void ReadLanguages(const TQlXmlTag& Languages);
  // A text file without a byte-order mark whose bytes are UTF-8 is read so.
  void TakeEncodingOfFile(TTarget& Target);
  // The target a location's TARGET names, and the name its rows' contexts begin with.
  // Shared: several targets have the file name it names, and Decide chooses among them (else nil).
  const TMade* TargetOf(const TQlXmlTag& Location, bool Decide, WideString& Name, bool& Shared);
  // Nil for a row left out; without Decide, also for one whose target waits for the other rows
  // (TOldRow::Deferred).
  std::unique_ptr<TImportData> ReadRow(const TQlXmlTag& Row, const TQlXmlTag* Location, TOldRow& Old, bool Decide);
  void TellRowsNotCarried();
  void PassOver(WideStringView Fmt, std::initializer_list<TVarRec> Args) const;
  // SNearLine of an element's place (or the place itself); nothing without lines.
  WideString NearLine(const TQlXmlTag& Tag) const;
  WideString PlaceNear(int32_t Place) const;

  std::vector<WideString> FRefused[3];  // not yet supported, migration, no longer supported
  std::vector<TMade> FMade;
  std::vector<TOldRow> FOldRows;
  // The written language ids of the "LANGUAGE" elements, by index of the language they made.
  std::vector<std::pair<WideString, int>> FLanguageIds;
  // The contexts of the rows of the targets (made when a location names its target by a file
  // name several targets have).
  std::unordered_set<WideString> FSharedContexts;
  bool FSharedContextsMade = false;
  // The place of the first old row at each context.
  std::unordered_map<WideString, int32_t> FLocated;
  // Rows of location types whose texts the upgrade carries no text of, told after the rows.
  struct TDroppedType {
    WideString Type;
    int Count;
    int32_t Place;
  };
  std::vector<TDroppedType> FDroppedTypes;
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

// Reads a version 5 project's root element Project (its start tag the one BeginPull returned)
// from File as tree mode would, but with the places of its data elements, their targets, rows
// and translations, marked for their lines (TQlXmlTag::Ordinal).
void PullOldProject(TQlXmlFile& File, TQlXmlTag& Project);
// Lines: the file Project was pulled from, for the lines of what the upgrade passes over.
void UpgradeOldProject(TDocument& Document, const TQlXmlTag& ProjectTag, TQlXmlFile* Lines = nullptr);
// Where a file or folder a version 5 project names is: as it names it (relative to the project's
// folder); a Windows path whose drive or share is not there, beside the project by its name when
// it is there.
AnsiString UpgradeFilePath(const TDocument& Document, const WideString& Name);
bool IsOldDictionaryComponent(std::string_view ClassName);

}  // namespace ql
