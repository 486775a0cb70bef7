// One open project: the root node of the project tree (its children are the targets) and the
// owner of the project languages, exclusion settings, validator, exchange files, undo stack,
// summary and class aliases. Loads and saves the project file of the old format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/ql_lists.h"
#include "document/doc_common.h"
#include "document/nodes.h"

namespace ql {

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
  void FillPopupMenu(TQlPopupMenu& Menu) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // Project file.
  void LoadFromFile(const AnsiString& FileName);
  void SaveToFile(const AnsiString& FileName);
  void Save();
  const AnsiString& GetFileName() const { return FFileName; }
  void SetFileName(const AnsiString& FileName);
  AnsiString RelativePath(const AnsiString& FileName) const;
  AnsiString AbsolutePath(const AnsiString& FileName) const;
  WideString RelativePath(const WideString& FileName) const;
  WideString AbsolutePath(const WideString& FileName) const;
  const AnsiString& GetVersion() const { return FVersion; }
  void AskLoadStatus(TTranslationStatus FromStatus);
  int CountTranslationsWithStatus(TTranslationStatus Status) const;
  void ChangeTranslationStatus(TTranslationStatus FromStatus, TTranslationStatus ToStatus);

  // State, change and update blocks.
  uint8_t GetState() const { return FState; }
  void SetState(uint8_t Value);
  uint8_t GetProcessMode() const { return FProcessMode; }
  void SetProcessMode(uint8_t Value) { FProcessMode = Value; }
  uint8_t GetOutputItem() const { return FOutputItem; }
  void SetOutputItem(uint8_t Value) { FOutputItem = Value; }
  bool IsBusy() const { return FState == dsProcessing || FState == dsLoading; }
  bool IsBuilding() const { return FState == dsProcessing && FProcessMode == pmBuild; }
  bool IsLoading() const { return FState == dsLoading; }
  void NotifyChange(bool Force);
  bool GetModified() const { return FModified; }
  void SetModified(bool Value);
  void MarkModified();
  void BeginUpdate(bool ShowHourglass);
  void EndUpdate();
  bool GetUpdating() const { return FUpdating; }
  bool GetExchanged() const { return FExchanged; }
  void SetExchanged(bool Value) { FExchanged = Value; }
  bool GetReadOnly() const { return FReadOnly; }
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
  TFieldList& GetExcludedNatives() const { return *FExcludedNatives; }
  TExcludedValidationList* GetExcludedValidations() const { return FExcludedValidations.get(); }
  bool UseExcludedChars = true;
  WideString ExcludedChars;  // the default set is filled by the constructor
  bool ExcludeControlChars = true;
  bool ExcludeWhiteSpaces = true;
  WideString SymbolChars = u"\u00a9\u00ae";

  // Owned parts.
  TUndoStack& GetUndoStack() const { return *FUndoStack; }
  TDocumentSummary& GetSummary() const { return *FSummary; }
  const TClassList& GetClassAliases() const;
  TDataTypes& GetDataTypes() const { return *FDataTypes; }
  TValidator* GetValidator() const { return FValidator.get(); }
  TFilter* GetFilter() const { return FFilter.get(); }
  TDesktop* GetDesktop() const { return FDesktop.get(); }
  TMyPrinter* GetPrinter() const { return FPrinter.get(); }
  std::vector<WideString>& GetExchangeFiles() { return FExchangeFiles; }

  // The editor's view; nullptr in the converter.
  IDocumentView* GetView() const { return FView; }
  void SetView(IDocumentView* View);
  // View coupling; nothing without a view.
  void UpdateStatusView();
  void RefreshRow(TRow* Row);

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
  std::unique_ptr<TDocumentBookmark> FBookmark;
  AnsiString FVersion;
  std::unique_ptr<TUndoStack> FUndoStack;
  std::unique_ptr<TMyPrinter> FPrinter;
  IDocumentView* FView = nullptr;
  uint8_t FProcessMode = pmScan;
  std::unique_ptr<TDesktop> FDesktop;
  std::unique_ptr<TDocumentClassList> FClassAliases;
  std::unique_ptr<TDocumentSummary> FSummary;
  uint8_t FState = dsIdle;
  AnsiString FFileName;
  std::unique_ptr<TLanguage> FNativeLanguage;
  uint8_t FOutputItem = 0;
  int32_t FSelectedLanguageIndex = -1;
  int32_t FRelatedLanguageIndex = -1;
  TMyList FLanguages;  // owning TLanguage, unsorted
  std::vector<WideString> FExcludedContexts;
  std::unique_ptr<TFieldList> FExcludedNatives;
  std::unique_ptr<TExcludedValidationList> FExcludedValidations;
  bool FHourglass = false;
  bool FUpdating = false;
  bool FModified = false;
  bool FExchanged = false;
  bool FReadOnly = false;
  std::unique_ptr<TDataTypes> FDataTypes;
  std::unique_ptr<TFilter> FFilter;
  std::unique_ptr<TValidator> FValidator;
  bool FShowNatives = false;
  std::vector<WideString> FExchangeFiles;
};

}  // namespace ql
