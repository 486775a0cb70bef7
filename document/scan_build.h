// The one procedure through which a document scans its targets' files into rows and builds the
// localized files of one or all project languages: task, scanning state, the order of targets,
// languages and output items, the fixed steps around each target's own scan, and the summary of
// row statuses afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/translation_enums.h"
#include "document/document_types.h"

namespace ql {

class TTask;

// Settings of the application options the driver reads ("autoclearnewstatus",
// "autoclearchangedstatus", "autotranslateduplicates", "autorescan"). The options install the
// query; without it these defaults hold.
struct TScanSettings {
  bool AutoClearNewStatus = false;
  bool AutoClearChangedStatus = false;
  bool AutoTranslateDuplicates = true;
  bool AutoRescan = true;
};
TScanSettings GetScanSettings();
void SetScanSettingsQuery(std::function<TScanSettings()> Query);

// What the driver asks of subsystems the document model cannot reach itself. Each is optional.
struct TScanHooks {
  // The form component model reports the unknown components of the document's forms.
  std::function<void(TDocument& Document)> ReportUnknownComponents;
  // The main window takes the rescan command (WM_COMMAND with the rescan command identifier).
  std::function<void(uint16_t CommandId)> SendCommand;
};
void SetScanHooks(TScanHooks Hooks);
const TScanHooks& GetScanHooks();

// The process-wide rescan command identifier (0; nothing changes it).
uint16_t RescanCommandId();

// Mode 0 scans, mode 1 builds. Target nullptr: every target. LanguageIndex -1 (building): every
// project language, one pass each.
// The targets in Skip are passed over.
void ScanOrBuild(TDocument& Document, int Mode, TTarget* Target, int LanguageIndex,
                 std::span<const TTarget* const> Skip = {});
// The same run reported to Task: its progress, captions and what every target's scan or build
// tells go there. The form above hands the process-wide task (one made for the run when none).
void ScanOrBuild(TDocument& Document, int Mode, TTarget* Target, int LanguageIndex,
                 std::span<const TTarget* const> Skip, TTask& Task);
void ScanDocument(TDocument& Document, TTarget* Target);
void ScanAll(TDocument& Document, std::span<const TTarget* const> Skip = {});
void BuildDocument(TDocument& Document, TTarget* Target, int LanguageIndex);
void BuildAll(TDocument& Document);
// The target's own commands: scan it / build it in the selected language.
void ScanTargetCommand(TTarget& Target);
void BuildTargetCommand(TTarget& Target);

// One target's scan or build inside a run; raises "Document is not in a scan mode" outside one.
void ScanOrBuildTarget(TTarget& Target, int Mode);

// Where the scan or build of Node's target reports: the task of its document's run, or the
// process-wide task when Node is scanned outside a run (nullptr when there is none). The targets'
// scans ask it once at their entry and hand it down.
TTask* ScanTaskOf(const TNode& Node);
// The same; the process-wide task for no node.
TTask* ScanTaskOf(const TNode* Node);

// Asks whether to rescan after a change of settings and, on yes, sends the rescan command.
void AskRescan();

}  // namespace ql
