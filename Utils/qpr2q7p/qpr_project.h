// The conversion of one old project file into the new project file: loads it into a document,
// reports what it finds through its log event, converts every target that has a counterpart and
// writes the new file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ql_string.h"

namespace ql {

class TDocument;
class TTarget;
class TTask;
class TXmlNode;
struct TRowWriterCache;

// What the window lists for one converted target.
struct TTargetInfo {
  bool Converted = false;
  WideString OldKind;
  WideString NewKind;
  int32_t Rows = 0;
};

// Raises the reason a project file cannot be read before its XML is parsed: the system's reason
// for a file that cannot be opened, a folder, an empty file, a file of binary data.
void CheckProjectFile(const WideString& FileName);
// Why the regular file FileName cannot be read at all: the system's reason when it cannot be
// opened, or that it is empty; empty when it can be read.
WideString UnreadableProjectReason(const WideString& FileName);
// Why FileName names no project file to read: no such file, a folder, a file that is not a
// regular one; empty for a regular file.
WideString NoProjectFileReason(const WideString& FileName);
// The same, also for the name made absolute (FullName), which may pass the system's limit of a
// path's length where FileName does not; the message names FileName.
WideString NoProjectFileReason(const WideString& FileName, const WideString& FullName);

class TQPRProject {
 public:
  using TLogEvent = std::function<void(const WideString& Caption, const WideString& Text)>;
  using TTargetEvent = std::function<void(TTargetInfo& Info)>;
  using TProgressEvent = std::function<void(int Percent)>;

  // Creates the process-wide task object, which the document model reports loading problems to.
  explicit TQPRProject(WideString FileName);
  // Frees the task object (the one that was global before comes back).
  ~TQPRProject();
  TQPRProject(const TQPRProject&) = delete;
  TQPRProject& operator=(const TQPRProject&) = delete;

  // Converts and writes NewFileName. Loading and writing failures propagate; an existing file
  // of that name is then left as it was.
  void Save(const WideString& NewFileName);
  // Loads the old project and fills Root (every row in the tree).
  void ConvertDocument(TXmlNode* Root);
  void ConvertTarget(TTarget& Target, TXmlNode* Root);

  TTask& GetTask() const { return *FTask; }

  WideString FileName;
  TLogEvent OnLog;        // optional
  TTargetEvent OnTarget;  // optional
  TProgressEvent OnProgress;  // optional: the task's percent while loading
  // Set: a symbolic link at the new name is written through only when it leads to this file (the
  // one the overwrite question named; empty: none), else replaced itself. Unset: a link to any
  // regular file is written through.
  std::optional<std::filesystem::path> ThroughLinkOnlyTo;

 private:
  std::unique_ptr<TDocument> LoadDocument();
  // The warning and error lines the loading left in the task, as log lines.
  void LogTaskLines();
  // The targets, languages, excludes and infos under Root. Streamed: each target's rows are made
  // only as the document is written, and Document must live until then.
  void FillProject(TDocument& Document, TXmlNode* Root, bool Streamed);
  void ConvertTarget(TTarget& Target, TXmlNode* Root, bool Streamed);
  void Log(const WideString& Caption, const WideString& Text) const;
  // A warning in the log and in the debug log.
  void Warn(const WideString& Text) const;
  // A warning that What holds the lone surrogate Unit, written as U+FFFD.
  void WarnLoneSurrogate(const WideString& What, char16_t Unit) const;

  std::unique_ptr<TTask> FTask;
  TTask* FPreviousTask = nullptr;
  // While the targets are filled: the places of each target's excluded contexts, by its name.
  std::unordered_map<WideString, std::vector<size_t>> FOwnedContexts;
  bool FOwnersKnown = false;
  // While the targets are filled: the root's "targets" and "excludes", once a target made them.
  const TXmlNode* FFilledRoot = nullptr;
  TXmlNode* FFilledTargets = nullptr;
  TXmlNode* FFilledExcludes = nullptr;
  // The row writer the targets' rows share while the new file is written.
  std::shared_ptr<TRowWriterCache> FRowWriters;
  TTargetInfo FTargetInfo;  // what OnTarget is told, reused from one target to the next
  // The kinds of the look-up row FKindsRow (-2: none yet), texts that live as long as the program.
  int FKindsRow = -2;
  WideStringView FOldKind, FNewKind;
  // The rows already told of, by the conversion of their target (each ConvertTarget counts one):
  // a row is told once also when the document is written more than once. Kept here, the
  // targets' reports hold nothing of their own.
  uint64_t FConversions = 0;
  std::set<std::pair<uint64_t, WideString>> FToldControl;
  std::set<std::pair<uint64_t, WideString>> FToldLone;
};

}  // namespace ql
