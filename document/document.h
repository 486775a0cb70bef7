// One open project: the root node of the project tree (its children are the targets) and the
// owner of the project languages, exclusion settings, validator, exchange files, undo stack,
// summary, desktop and class aliases. Loads and saves the project file of the old format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/ql_lists.h"
#include "core/task.h"
#include "document/doc_common.h"
#include "document/native_index.h"
#include "document/nodes.h"

namespace ql {

class INodeTreeView;
struct TProjectRead;
class IDocumentViewEx;
class IGrid;

// What the document reads of the application options (settings, languages and the
// translation-memory save mode). The options install the query; without it the defaults hold.
struct TDocumentSettings {
  bool UseBackup = true;                // "usebackup": saving keeps the old file as "*.~ext"
  bool AutoBuild = true;                // "autobuild": running a target rebuilds an old output
  bool AutoSave = true;                 // "autosave": running a target saves a modified project
  bool AutoLoadStatus = false;          // "autoloadstatus": loading asks to change statuses
  TTranslationStatus LoadStatus = tsNotReady;  // "loadstatus"
  AnsiString DocumentStyleSheet;        // "documentstylesheet": written as xml-stylesheet
  AnsiString ReportStyleSheet;          // "reportstylesheet": the href of reports
  AnsiString NativeLanguage;            // "native" of "languages": a target read without "native"
  TTaskActivation TmSaveMode = taManual;  // "savemode" of the translation-memory settings
};
TDocumentSettings GetDocumentSettings();
// Installs the query (nullptr: the defaults).
void SetDocumentSettingsQuery(std::function<TDocumentSettings()> Query);
// A project of an older version whose upgrade this build does not carry yet.
QL_EXCEPTION_CLASS(EUnsupportedProject, Exception);
// A file whose root element is not an old project's: the message says what it is instead.
QL_EXCEPTION_CLASS(ENotAProject, Exception);
// A target or node of a project that could not be read: the message names it, where it stands and
// why.
QL_EXCEPTION_CLASS(EElementNotRead, Exception);
// The same for an element that goes without its line (a row): the element that holds it adds its
// own line to the message.
class EUnplacedElementNotRead : public EElementNotRead {
 public:
  EUnplacedElementNotRead(WideString AWhat, WideString AReason);
  WideString ClassName() const override { return u"EUnplacedElementNotRead"; }
  WideString What, Reason;
};
// Rethrows the exception in flight unless it is a failure to read the element Tag (which
// What names) that says nothing of where it stands; such a failure is raised as EElementNotRead
// with What, where Tag stands and the failure's message. Called from a catch block.
[[noreturn]] void RaiseElementNotRead(const TProjectRead& Read, const WideString& What, const TQlXmlTag& Tag);

class TDocument : public TNode {
  QL_CLASS(TDocument, TNode)

 public:
  TDocument();
  ~TDocument() override;
  void Initialize() override;

  // Destroys the document without detaching its nodes one by one (state dsClosing).
  static void Close(std::unique_ptr<TDocument> Document);
  void Assign(const TQlObject& Source) override;  // node part, summary, native language, languages

  // Node and item overrides.
  AnsiString GetImage() const override;  // "Document"
  WideString GetCaption() const override;  // "All"
  TDocument* GetDocument() const override;
  AnsiString GetXliffDataType() const override;  // "document"
  // The node's commands, then the document's own (FillDocumentCommands).
  void FillPopupMenu(TQlPopupMenu& Menu) override;
  // A separator and, unless exchanged, "New Target...", "Add Target..." and, with a target
  // selected, "Remove Target": what the tree adds below another node's commands.
  void FillDocumentCommands(TQlPopupMenu& Menu);
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // Project file. FileName is a stored path (UTF-8, "\" or "/"); it reaches the file system
  // through ToSystemPath.
  void LoadFromFile(const AnsiString& FileName);
  // The same, with Log's task running the load: its progress, and what the readers pass over or
  // read in a way of their own, go there (the task the program shows).
  void LoadFromFile(const AnsiString& FileName, TLoadLog Log);
  // The load in progress (what its readers meet); nullptr outside one.
  TProjectRead* Reading() const { return FReading; }
  // GetDocumentSettings, asked once for the load in progress: a project's many targets do not
  // each ask the options again.
  TDocumentSettings ReadingSettings() const;
  // A read-only document writes nothing. The old file is replaced only by a complete new one.
  void SaveToFile(const AnsiString& FileName);
  void Save();
  const AnsiString& GetFileName() const { return FFileName; }
  void SetFileName(const AnsiString& FileName);
  // The folder of the project file; empty for a new project.
  AnsiString GetFileDir() const;
  AnsiString RelativePath(const AnsiString& FileName) const;
  AnsiString AbsolutePath(const AnsiString& FileName) const;
  WideString RelativePath(const WideString& FileName) const;
  WideString AbsolutePath(const WideString& FileName) const;
  const AnsiString& GetVersion() const { return FVersion; }
  void AskLoadStatus(TTranslationStatus FromStatus);
  int CountTranslationsWithStatus(TTranslationStatus Status) const;
  void ChangeTranslationStatus(TTranslationStatus FromStatus, TTranslationStatus ToStatus);
  // Every enabled, untranslated string row with exactly that native text gets TranslationText
  // in the selected language (one undo event); nothing inside an update block.
  void AutoTranslate(const WideString& NativeText, const WideString& TranslationText);

  // State, change and update blocks.
  uint8_t GetState() const { return FState; }
  void SetState(uint8_t Value);
  uint8_t GetProcessMode() const { return FProcessMode; }
  void SetProcessMode(uint8_t Value) { FProcessMode = Value; }
  uint8_t GetOutputItem() const { return FOutputItem; }
  void SetOutputItem(uint8_t Value) { FOutputItem = Value; }
  // The task the scan or build in progress reports to; nullptr outside one.
  TTask* GetRunTask() const { return FRunTask; }
  void SetRunTask(TTask* Task) { FRunTask = Task; }
  bool IsBusy() const { return FState == dsProcessing || FState == dsLoading; }
  bool IsBuilding() const { return FState == dsProcessing && FProcessMode == pmBuild; }
  bool IsLoading() const { return FState == dsLoading; }
  void NotifyChange(bool Force);
  bool GetModified() const { return FModified; }
  // Not modified: the document is as its file has it, and so is the undo stack's present state.
  void SetModified(bool Value);
  void MarkModified() {
    // Inline: rows made by the hundred thousand mark the document, nearly always marked already.
    if (FState == dsLoading) return;
    ++FChangeSerial;
    if (!FModified) SetModified(true);
  }
  // Counts the changes (MarkModified) since the document was made: the undo stack tells the ones
  // its steps made from the ones no step can take back.
  uint64_t GetChangeSerial() const { return FChangeSerial; }
  void BeginUpdate(bool ShowHourglass);
  void EndUpdate();
  // The end of an update that changed rows of one node only, which the grid repainted itself:
  // the node's editor refreshes, the tree repaints that node's caption alone (nullptr: no row
  // changed, nothing of the tree), the rest of the view stays as painted.
  void EndUpdate(const TNode* Changed);
  bool GetUpdating() const { return FUpdating; }
  bool GetExchanged() const { return FExchanged; }
  void SetExchanged(bool Value) { FExchanged = Value; }
  bool GetReadOnly() const { return FReadOnly; }
  // A copy saved under another name is not read-only: its file is a new one.
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetShowNatives() const { return FShowNatives; }
  void SetShowNatives(bool Value) { FShowNatives = Value; }

  // Project languages.
  int GetLanguageCount() const { return FLanguages.Count(); }
  TLanguage* GetLanguage(int Index) const;
  TLanguage* GetCurrentLanguage() const;
  TLanguage* GetNativeLanguage() const { return FNativeLanguage.get(); }
  AnsiString GetLanguageCode() const;
  AnsiString GetSelectedLanguageId() const { return GetLanguageCode(); }
  int32_t GetSelectedLanguageIndex() const { return FSelectedLanguageIndex; }
  int32_t GetRelatedLanguageIndex() const { return FRelatedLanguageIndex; }
  void SelectLanguage(int Index);
  void SwitchLanguage(int Index);
  void SetCurrentLanguage(int Index) { SwitchLanguage(Index); }
  void SetLanguageIndex(int Index);
  int IndexOfLanguage(const AnsiString& Id) const;
  // The id of language Index (GetId), made again only when one of its parts changed: a save
  // writes it for every translation.
  const AnsiString& GetLanguageIdAt(int Index) const { return CachedLanguageId(Index); }
  int IndexOfLanguage(WideStringView Id) const;  // the same for an id read from a file
  TLanguage* FindLanguage(const AnsiString& Id) const;
  void AddLanguage(const TLanguage& Language);
  void AddLanguageById(const AnsiString& Id);
  bool IsRightToLeft() const;
  void MarkChangedFonts(TChangeFonts& Fonts);

  // Targets: the child nodes.
  TTarget* GetTarget(int Index) const;
  TTarget* GetFirstTarget() const;
  TTarget* GetLastTarget() const;

  // Exclusions.
  bool IsExcludedText(WideStringView Text) const;
  // Kept sorted without regard to case; an equal entry is not added twice.
  const std::vector<WideString>& GetExcludedContexts() const { return FExcludedContexts; }
  void AddExcludedContext(const WideString& Context);
  void ClearExcludedContexts() { FExcludedContexts.clear(); }
  bool IsExcludedContext(WideStringView Context) const;
  // Where the load met rows of a case-sensitive item whose names differ only in case (" near
  // line N"): a reader that keys names without regard to case can say which row it leaves out.
  void NoteRowPlace(const TRow* Row, WideString Place) { FRowPlaces[Row] = std::move(Place); }
  WideString RowPlace(const TRow* Row) const {
    const auto It = FRowPlaces.find(Row);
    return It == FRowPlaces.end() ? WideString() : It->second;
  }
  TFieldList& GetExcludedNatives() const { return *FExcludedNatives; }
  TExcludedValidationList* GetExcludedValidations() const { return FExcludedValidations.get(); }
  // A save's warning of a text holding a character without a code (written as it is, so XML
  // tools refuse the file): into the log, and counted; the count of the last save.
  void TellUnwritableText(const WideString& Warning) const;
  int GetUnwritableCount() const { return FUnwritableCount; }
  bool UseExcludedChars = true;
  WideString ExcludedChars;  // the default set is filled by the constructor
  bool ExcludeControlChars = true;
  bool ExcludeWhiteSpaces = true;
  WideString SymbolChars = u"\u00a9\u00ae";
  static WideString DefaultExcludedChars();

  // Owned parts.
  TUndoStack& GetUndoStack() const { return *FUndoStack; }
  TDocumentSummary& GetSummary() const { return *FSummary; }
  const TClassList& GetClassAliases() const;
  TDataTypes& GetDataTypes() const { return *FDataTypes; }
  TValidator* GetValidator() const { return FValidator.get(); }
  TFilter* GetFilter() const { return FFilter.get(); }
  TDesktop* GetDesktop() const { return FDesktop.get(); }
  // The document's printer, made on first use by the user interface's print support (nullptr
  // without one, as in the converter); it prints the grid's rows (PrintRow).
  TMyPrinter* GetPrinter();
  std::vector<WideString>& GetExchangeFiles() { return FExchangeFiles; }
  const std::vector<WideString>& GetExchangeFiles() const { return FExchangeFiles; }
  TDocumentBookmark& GetBookmark() const { return *FBookmark; }

  // The editor's view; nullptr in the converter. Every operation below does nothing without it.
  IDocumentView* GetView() const { return FView; }
  // A document in a view is edited: the view's attach and a load under a view make the index of
  // the rows by native text, so that the first edit finds it made.
  void SetView(IDocumentView* View);
  // Whether that index holds the rows as they are now (an edit's duplicates need no walk).
  bool HasCurrentNativeIndex() const;
  INodeTreeView* GetNodeTree() const;
  TNode* GetSelectedNode() const;
  void SelectNode(TNode* Node);
  // The only target, else the target of the selected node; works without a view for one target.
  TTarget* GetActiveTarget() const;
  void NodeSelected();
  void PostEdit();
  void InvalidateView();
  void InvalidateTree();
  void RefreshView();
  void RefreshGrid();
  void ReloadGrid();
  void RefreshRow(TRow* Row);
  void SwitchLanguageColumns(TLanguage* OldLanguage, TLanguage* NewLanguage);
  void UpdateStatusCounts();
  void UpdateStatusRow();
  void UpdateStatusView() { UpdateStatusCounts(); }
  bool GotoRow(TRow* Row, bool SelectNode, int Column, bool SelectColumn);
  void PrintRow(TMyPrinter& Page);
  // The grid of the view prints its rows, with the project and target titles and the page
  // numbers, on Printer's pages; nothing without a view.
  void PrintGrid(TMyPrinter& Printer) { PrintRow(Printer); }
  void SaveBookmark();
  void RestoreBookmark();

  // Events of targets and views.
  void TargetAdded(TTarget* Target);
  void TargetRemoving(TTarget* Target);
  void DoCopy();

  // Commands on the active and selected targets.
  void OpenActiveOriginal();
  void RunActiveTarget();
  void DeleteTarget(int Index);
  void RemoveTarget(TTarget* Target);
  void RemoveSelectedTarget();
  // Runs the validator over the project (with the report, when one is asked for);
  // ValidateCommand does so only when the validator has a report file name.
  void ValidateCommand();
  void Validate();

  // The translation-memory run (filled by the translation commands).
  int32_t TranslateLanguageIndex = 0;
  TTmTranslationMemory* TranslateMemory = nullptr;  // not owned
  int32_t MatchCount = 0;
  int32_t TranslatedCount = 0;
  TTranslationOverwrite OverwriteMode = toNever;
  bool Abort = false;
  bool NoUniqueMatch = false;

  TNotifyEvent OnChange;
  TNotifyEvent OnCopy;
  TNotifyEvent OnLanguageChange;
  TNotifyEvent OnViewAttach;
  TTargetEvent OnTargetAdded;
  TTargetEvent OnTargetRemoving;

 private:
  void LoadTree(const AnsiString& FileName, TLoadLog Log);
  void WriteProject(const AnsiString& FileName);
  IDocumentViewEx* GetViewEx() const;
  IGrid* GetGrid() const;
  void AddTranslationToRows(TNode& Node);

  std::unique_ptr<TDocumentBookmark> FBookmark;
  TProjectRead* FReading = nullptr;
  mutable std::optional<TDocumentSettings> FReadingSettings;  // while FReading
  std::unordered_map<const TRow*, WideString> FRowPlaces;
  AnsiString FVersion;
  std::unique_ptr<TUndoStack> FUndoStack;
  // The rows by native text: made as a view shows the document, and again by an edit that finds
  // the rows changed since.
  std::unique_ptr<TNativeIndex> FNativeIndex;
  const TNativeIndex& CurrentNativeIndex();
  IDocumentView* FView = nullptr;
  uint8_t FProcessMode = pmScan;
  std::unique_ptr<TDesktop> FDesktop;
  std::unique_ptr<TDocumentClassList> FClassAliases;
  std::unique_ptr<TDocumentSummary> FSummary;
  uint8_t FState = dsIdle;
  AnsiString FFileName;
  std::unique_ptr<TLanguage> FNativeLanguage;
  uint8_t FOutputItem = 0;
  TTask* FRunTask = nullptr;
  int32_t FSelectedLanguageIndex = -1;
  int32_t FRelatedLanguageIndex = -1;
  TMyList FLanguages;  // owning TLanguage, unsorted
  // The targets were renamed (the project moved): the excluded contexts of each follow its name.
  void RenameExcludedContexts(const std::vector<WideString>& OldNames, const std::vector<WideString>& NewNames);
  std::vector<WideString> FExcludedContexts;
  std::unique_ptr<TFieldList> FExcludedNatives;
  std::unique_ptr<TExcludedValidationList> FExcludedValidations;
  bool FHourglass = false;
  bool FUpdating = false;
  bool FModified = false;
  uint64_t FChangeSerial = 0;
  bool FExchanged = false;
  bool FReadOnly = false;
  std::unique_ptr<TDataTypes> FDataTypes;
  std::unique_ptr<TFilter> FFilter;
  std::unique_ptr<TValidator> FValidator;
  std::shared_ptr<TMyPrinter> FPrinter;  // the print support's, made on first use
  bool FShowNatives = false;
  std::vector<WideString> FExchangeFiles;
  // Culture ids of the languages with the parts they were made of: every "lang" element of a
  // row looks its language up, and making an id consults the locale table.
  struct TLanguageIdCache {
    AnsiString Language, Country, Variant;
    uint8_t Script = 0;
    AnsiString Id;
  };
  mutable std::vector<TLanguageIdCache> FLanguageIds;
  mutable int FUnwritableCount = 0;  // texts the last save wrote with a character without a code
  const AnsiString& CachedLanguageId(int Index) const;
};

// The document's update block for the life of the object (nothing for a null document); closed
// also when the work inside raises.
class TDocumentUpdateBlock {
 public:
  TDocumentUpdateBlock(TDocument* Document, bool ShowHourglass) : FDocument(Document) {
    if (FDocument) FDocument->BeginUpdate(ShowHourglass);
  }
  ~TDocumentUpdateBlock() {
    if (FDocument) FDocument->EndUpdate();
  }
  TDocumentUpdateBlock(const TDocumentUpdateBlock&) = delete;
  TDocumentUpdateBlock& operator=(const TDocumentUpdateBlock&) = delete;

 private:
  TDocument* FDocument;
};

}  // namespace ql
