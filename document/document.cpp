/*
 * Implements the root node of a project's tree and the state that belongs to the whole project:
 * file name, languages, selection, exclusions, undo stack and validator. Bulk edits run between
 * BeginUpdate and EndUpdate: while FUpdating is set, OnChange fires only when forced, and the end
 * of the block brings the view, the tree and the status counts up to date. The order of the
 * language list matters everywhere, because a language's position is also the index its
 * translation has in each row. Selecting a language goes from SelectLanguage, which records an
 * undo step, through SwitchLanguage, which updates views and validator, to SetLanguageIndex, which
 * checks and stores the index. Excluded contexts are kept sorted and unique under WideCompareText,
 * which the binary searches at the end depend on.
 */
#include "document/document.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "core/confirmation.h"
#include "core/file_utils.h"
#include "core/fonts.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/popup_menu.h"
#include "core/task.h"
#include "core/translation_enums.h"
#include "core/view_hooks.h"
#include "core/xml_tag.h"
#include "document/class_aliases.h"
#include "document/desktop.h"
#include "document/document_strings.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/pool_batch.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/undo.h"
#include "document/validation.h"
#include "document/view_coupling.h"

namespace ql {

// ---- Settings of the options ----------------------------------------------------------------

namespace {
// A function-local static is constructed on its first use, so the query can be installed or asked
// during start-up whatever the order in which other statics are initialized.
std::function<TDocumentSettings()>& SettingsQuery() {
  static std::function<TDocumentSettings()> Query;
  return Query;
}

// Every row of the subtree, rows of a node before those of its children.
template <class F>
void ForEachRow(const TNode& Node, F&& Visit) {
  for (int I = 0; I < Node.GetRowCount(); ++I) Visit(*Node.GetRow(I));
  for (int I = 0; I < Node.GetNodeCount(); ++I) ForEachRow(*Node.GetNode(I), Visit);
}
}  // namespace

// Asks the installed query anew on each call; without one the settings are those of a
// default-constructed TDocumentSettings.
TDocumentSettings GetDocumentSettings() {
  const auto& Query = SettingsQuery();
  return Query ? Query() : TDocumentSettings{};
}

// While the document is being read, the settings are fetched once and kept in FReadingSettings, so
// the query does not run for every element and the whole read sees the same values. Outside a read
// they are fetched fresh.
TDocumentSettings TDocument::ReadingSettings() const {
  if (!FReading) return GetDocumentSettings();
  if (!FReadingSettings) FReadingSettings = GetDocumentSettings();
  return *FReadingSettings;
}

// Replaces the former query; an empty function brings back the default settings.
void SetDocumentSettingsQuery(std::function<TDocumentSettings()> Query) { SettingsQuery() = std::move(Query); }

// ---- Life cycle -----------------------------------------------------------------------------

WideString TDocument::DefaultExcludedChars() {
  // 43 characters and a double quote; the backslash stands between "/" and "?".
  return WideString(u"-+0123456789\u20ac$\u00a3=_,.;:<>()[]{}/\\?!*#@%&\u00a4~^|'") + u"\"";
}

TDocument::TDocument() {
  SetNameField(u"All");
  FDesktop = QlCreate<TDesktop>();
  FClassAliases = std::make_unique<TDocumentClassList>();
  FSummary = QlCreate<TDocumentSummary>();
  FDataTypes = QlCreate<TDataTypes>();
  FBookmark = std::make_unique<TDocumentBookmark>();
  FNativeLanguage = QlCreate<TLanguage>();
  FNativeLanguage->SetId("en");
  // The list deletes its languages, which is why they are handed to it with release(). Sorting
  // stays off because the position of a language is its index and must not move when another one
  // is added.
  FLanguages.Owns = true;
  FLanguages.Sorted = false;
  ExcludedChars = DefaultExcludedChars();
  FExcludedNatives = QlCreate<TFieldList>();
  FExcludedNatives->SetSorted(true);
  FExcludedValidations = QlCreate<TExcludedValidationList>();
  FFilter = QlCreate<TFilter>();
  FUndoStack = std::make_unique<TUndoStack>();
  // The undo stack and the validator point back to the document, so neither may be used after it;
  // the destructor resets both.
  FUndoStack->SetDocument(this);
  FValidator = QlCreate<TValidator>();
  FValidator->SetDocument(this);
}

void TDocument::Initialize() {
  TNode::Initialize();
  SetName(u"All");
  SetStatusField(rsInUse);
  SetExpanded(true);
  // Cleared last and directly: whatever the calls above did to the flag, a new document starts
  // unmodified, and OnChange does not fire for it as it could through SetModified.
  FModified = false;
}

TDocument::~TDocument() {
  // The whole tree goes: nodes are not detached one by one and no target events fire.
  FState = dsClosing;
  // The state is set directly above rather than by SetState, so neither the view nor OnChange
  // hears of it; from here on code that checks FView finds no view to update.
  FView = nullptr;
  {
    // The blocks of all the targets go back to the pool together, not target by target.
    TPoolFreeBatch Batch;
    // The nodes go first, while the languages, undo stack and validator still exist, and inside
    // the braces so that the batch ends before the other members are released.
    ClearNodes();
  }
  FDesktop.reset();
  FClassAliases.reset();
  FSummary.reset();
  FDataTypes.reset();
  FBookmark.reset();
  FNativeLanguage.reset();
  FLanguages.Clear();
  FExcludedContexts.clear();
  FExcludedNatives.reset();
  FExcludedValidations.reset();
  FFilter.reset();
  FUndoStack.reset();
  FValidator.reset();
  FExchangeFiles.clear();
}

// Takes ownership and destroys the document; null is allowed. The state is set before the
// deletion, so destructors of derived classes, which run before ~TDocument, already find the
// document closing.
void TDocument::Close(std::unique_ptr<TDocument> Document) {
  if (!Document) return;
  Document->FState = dsClosing;
  Document.reset();
}

void TDocument::Assign(const TQlObject& Source) {
  TNode::Assign(Source);
  const auto* Document = dynamic_cast<const TDocument*>(&Source);
  // A source of another class gives only what TNode::Assign takes from it. Self-assignment has to
  // stop here, since clearing the language list below would destroy the languages about to be
  // copied.
  if (!Document || Document == this) return;
  FSummary->Assign(*Document->FSummary);
  FNativeLanguage->Assign(*Document->FNativeLanguage);
  FLanguages.Clear();
  for (int I = 0; I < Document->GetLanguageCount(); ++I) {
    auto Language = QlCreate<TLanguage>();
    Language->Assign(*Document->GetLanguage(I));
    // The copy carries over the source's values, but it must refer to this document and to its
    // place in this list.
    Language->SetDocument(this);
    Language->SetIndex(I);
    FLanguages.Add(Language.release());
  }
  // The new list can be shorter than the old one: with index 3 selected and two languages copied,
  // the selection becomes -1, no language.
  if (FSelectedLanguageIndex >= GetLanguageCount()) SetLanguageIndex(-1);
}

AnsiString TDocument::GetImage() const { return "Document"; }
WideString TDocument::GetCaption() const { return res::SAll; }
TDocument* TDocument::GetDocument() const { return const_cast<TDocument*>(this); }
AnsiString TDocument::GetXliffDataType() const { return "document"; }

void TDocument::FillPopupMenu(TQlPopupMenu& Menu) {
  TNode::FillPopupMenu(Menu);
  FillDocumentCommands(Menu);
}

void TDocument::FillDocumentCommands(TQlPopupMenu& Menu) {
  Menu.AddSeparator();
  // An exchanged document gets the separator and none of the target commands.
  if (GetExchanged()) return;
  // Choosing a target file is the user interface's, which replaces these two handlers.
  Menu.AddItem(res::SMenuNewTarget, "DocumentNewTarget", nullptr);
  Menu.AddItem(res::SMenuAddTarget, "DocumentAddTarget", nullptr);
  // Offered only when the selected node is a target. The handler holds this document by pointer,
  // so the menu item must not be invoked after the document is gone.
  if (dynamic_cast<TTarget*>(GetSelectedNode()))
    Menu.AddItem(res::SMenuRemoveTarget, "DocumentRemoveTarget", [this](TQlMenuItem&) { RemoveSelectedTarget(); });
}

const TClassList& TDocument::GetClassAliases() const { return *FClassAliases; }

// ---- File names -----------------------------------------------------------------------------

void TDocument::SetFileName(const AnsiString& FileName) {
  // The contexts' first part, as each target gives it before and after the rename.
  const bool Contexts = !FExcludedContexts.empty();
  std::vector<TTarget*> Targets;
  std::vector<WideString> OldNames;
  for (int I = 0; I < GetNodeCount(); ++I)
    if (auto* Target = dynamic_cast<TTarget*>(GetNode(I))) {
      Targets.push_back(Target);
      // Must be read before FFileName changes. OldNames[I] belongs to Targets[I], and NewNames is
      // filled in the same order below, so the two lists match index by index.
      if (Contexts) OldNames.push_back(Target->GetPath(this));
    }
  FFileName = FileName;
  FFileDir = StoredFileDir(FFileName);
  static std::atomic<uint64_t> Folders{0};
  // The counter is shared by all documents and atomic, so each rename gives a serial no other
  // document or earlier name has had; the first is 1.
  FFolderSerial = ++Folders;
  FDesktop->FileName = FileName.empty() ? AnsiString() : ChangeStoredFileExt(FileName, ".qds");
  if (const auto& SetWorkingFolder = DocumentServices().SetWorkingFolder) SetWorkingFolder(GetFileDir());
  // A renamed target moves in the sorted list: walk the copy of it.
  for (TTarget* Target : Targets) Target->DocumentRenamed();
  if (!Contexts) return;
  std::vector<WideString> NewNames;
  for (TTarget* Target : Targets) NewNames.push_back(Target->GetPath(this));
  // Reached only with excluded contexts present, and skipped when the rename left every target's
  // path as it was.
  if (NewNames != OldNames) RenameExcludedContexts(OldNames, NewNames);
}

void TDocument::RenameExcludedContexts(const std::vector<WideString>& OldNames, const std::vector<WideString>& NewNames) {
  // A context belongs to the target whose path it continues with a "." (the longest such one:
  // "app" and "app.ini" may both be targets); it follows that target's new name, so that it
  // still excludes what it excluded.
  bool Changed = false;
  for (WideString& Context : FExcludedContexts) {
    // The size of the list, one past the last index, stands for "no owner yet".
    size_t Owner = OldNames.size();
    for (size_t I = 0; I < OldNames.size(); ++I) {
      const WideString& Name = OldNames[I];
      // The context must be longer than the name and go on with a dot. For "app.ini.Title" both
      // "app" and "app.ini" match, and the second wins with 7 characters against 3; for
      // "apple.Title" the target "app" does not match, as an "l" follows instead of a dot.
      if (Context.size() > Name.size() && Context[Name.size()] == u'.' &&
          WideCompareText(WideStringView(Context).substr(0, Name.size()), Name) == 0 &&
          (Owner == OldNames.size() || Name.size() > OldNames[Owner].size()))
        Owner = I;
    }
    // A context that begins with a dot matches an empty old name; it names no target and stays as
    // it is, as does a context whose target kept its name.
    if (Owner == OldNames.size() || OldNames[Owner].empty() || NewNames[Owner] == OldNames[Owner]) continue;
    // The rest begins at the dot: with "app.ini" renamed to "new.ini", "app.ini.Title" becomes
    // "new.ini" followed by ".Title".
    Context = NewNames[Owner] + Context.substr(OldNames[Owner].size());
    Changed = true;
  }
  if (!Changed) return;
  const auto Less = [](const WideString& A, const WideString& B) { return WideCompareText(A, B) < 0; };
  // New prefixes can break the order or make two contexts equal. Sorting comes first because
  // unique drops only neighbours; being stable, it keeps the earlier of two equal contexts in
  // front, and that one survives.
  std::stable_sort(FExcludedContexts.begin(), FExcludedContexts.end(), Less);
  FExcludedContexts.erase(std::unique(FExcludedContexts.begin(), FExcludedContexts.end(),
                                      [](const WideString& A, const WideString& B) { return WideCompareText(A, B) == 0; }),
                          FExcludedContexts.end());
}

AnsiString TDocument::RelativePath(const AnsiString& FileName) const {
  return StoredRelativePath(FileName, GetFileDir());
}

AnsiString TDocument::AbsolutePath(const AnsiString& FileName) const {
  return StoredAbsolutePath(FileName, GetFileDir());
}

// The wide overloads go through UTF-8, so both kinds of string follow the same path rules.
WideString TDocument::RelativePath(const WideString& FileName) const {
  return Utf8ToWide(RelativePath(WideToUtf8(FileName)));
}

WideString TDocument::AbsolutePath(const WideString& FileName) const {
  return Utf8ToWide(AbsolutePath(WideToUtf8(FileName)));
}

void TDocument::Save() { SaveToFile(FFileName); }

// ---- Statuses after loading -----------------------------------------------------------------

int TDocument::CountTranslationsWithStatus(TTranslationStatus Status) const {
  int Count = 0;
  ForEachRow(*this, [&](TRow& Row) {
    for (int I = 0; I < Row.GetTranslationCount(); ++I) {
      const TTranslation* Translation = Row.GetTranslation(I);
      // Empty translations are left out whatever their status, here and in
      // ChangeTranslationStatus, so the count tells how many translations the change would touch.
      if (!Translation->IsEmpty() && Translation->GetStatus() == Status) ++Count;
    }
  });
  return Count;
}

void TDocument::ChangeTranslationStatus(TTranslationStatus FromStatus, TTranslationStatus ToStatus) {
  BeginUpdate(false);
  try {
    ForEachRow(*this, [&](TRow& Row) {
      for (int I = 0; I < Row.GetTranslationCount(); ++I) {
        TTranslation* Translation = Row.GetTranslation(I);
        if (!Translation->IsEmpty() && Translation->GetStatus() == FromStatus) Translation->SetStatus(ToStatus);
      }
    });
  } catch (...) {
    // FUpdating must not stay set after an exception: AutoTranslate would return at once and
    // unforced change notifications would stay silent. Statuses changed before the exception are
    // kept.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TDocument::HasCurrentNativeIndex() const { return FNativeIndex && FNativeIndex->IsCurrent(); }

// Rebuilds the index only when there is none or it is no longer current. A rebuild destroys the
// former index, so a reference returned earlier must not be kept across calls.
const TNativeIndex& TDocument::CurrentNativeIndex() {
  if (!FNativeIndex || !FNativeIndex->IsCurrent()) {
    FNativeIndex.reset();  // the old one's room serves the new one
    FNativeIndex = std::make_unique<TNativeIndex>(*this);
  }
  return *FNativeIndex;
}

void TDocument::AutoTranslate(const WideString& NativeText, const WideString& TranslationText) {
  // Does nothing inside an update block, so bulk edits do not spread translations, and neither
  // does a call that comes back here while the loop below is setting texts.
  if (FUpdating) return;
  BeginUpdate(false);
  auto Event = std::make_unique<TAutoTranslateEvent>(NativeText, TranslationText);
  bool Translated = false;
  try {
    // The rows of that native text, in the order a walk of the tree meets them: each edit would
    // otherwise walk every row of the project.
    for (TRow* Candidate : CurrentNativeIndex().Candidates(NativeText)) {
      TRow& Row = *Candidate;
      if (!Row.GetEnabled() || !Row.IsStringRow() || !Row.GetNative()) continue;
      TTranslation* Translation = Row.GetCurrentTranslation();
      // Only a translation without a value or with a null one is filled; a text already there is
      // never overwritten.
      if (!Translation || (Translation->GetValue() && !Translation->GetValue()->IsNull())) continue;
      // The index gives candidates only; the native text itself decides, compared exactly.
      if (Row.GetNative()->GetText() != NativeText) continue;
      if (!Translation->GetValue()) Translation->CreateValue();
      Translation->GetValue()->SetText(TranslationText);
      Translation->SetStatus(tsAutoTranslated);
      Event->AddRow(&Row);
    }
    // Asked before the next line moves the event to the undo stack, which leaves the pointer null.
    Translated = !Event->IsEmpty();
    FUndoStack->Push(std::move(Event));
  } catch (...) {
    EndUpdate();
    throw;
  }
  // No other row changed: nothing of the tree either.
  if (Translated) EndUpdate();
  else EndUpdate(nullptr);
  // The rows it translated are shown anew; with none, only the edited row changed, which its
  // editor shows anew (a refresh would measure a page of unchanged rows again on every edit).
  if (Translated) RefreshGrid();
}

void TDocument::AskLoadStatus(TTranslationStatus FromStatus) {
  const TTranslationStatus LoadStatus = GetDocumentSettings().LoadStatus;
  // The setting is compared first because counting walks every row of the project. The user is
  // asked only when the change would affect at least one translation.
  if (LoadStatus == FromStatus || CountTranslationsWithStatus(FromStatus) == 0) return;
  if (ConfirmDlgFmt(res::SChangeLoadStatus,
                    {TranslationStatusTexts[FromStatus], TranslationStatusTexts[LoadStatus]}))
    ChangeTranslationStatus(FromStatus, LoadStatus);
}

// ---- State, change and update blocks --------------------------------------------------------

void TDocument::SetState(uint8_t Value) {
  if (Value == FState) return;
  FState = Value;
  if (IDocumentViewEx* View = GetViewEx()) {
    // Tree and grid accept input only while the document is idle.
    if (INodeTreeView* Tree = View->GetNodeTreeView()) Tree->SetEnabled(FState == dsIdle);
    View->SetGridEnabled(FState == dsIdle);
    View->RepaintState();
  }
  // Forced, because an unforced notification is dropped in a busy state, and the switch into such
  // a state has to be reported too.
  NotifyChange(true);
}

void TDocument::NotifyChange(bool Force) {
  if (OnChange && (Force || (!FUpdating && !IsBusy()))) OnChange(this);
}

void TDocument::SetModified(bool Value) {
  // Runs before the early return, so the undo stack marks its present position as clean even when
  // the document already counted as unmodified.
  if (!Value && FUndoStack) FUndoStack->SetClean();
  if (Value == FModified) return;
  FModified = Value;
  NotifyChange(false);
}

// FUpdating is a flag and not a counter: blocks do not nest, and the first EndUpdate ends the
// update. Every path out of a block, exceptions included, has to reach one of the two EndUpdate
// methods.
void TDocument::BeginUpdate(bool ShowHourglass) {
  if (ShowHourglass) {
    if (TTask* Task = GlobalTask()) Task->BeginWait();
    // Remembered so that EndUpdate ends only a wait that was asked for here.
    FHourglass = true;
  }
  FUpdating = true;
}

void TDocument::EndUpdate() {
  // Cleared first, as NotifyChange(false) below would otherwise stay silent.
  FUpdating = false;
  RefreshView();
  NotifyChange(false);
  InvalidateTree();
  UpdateStatusCounts();
  if (FHourglass) {
    if (TTask* Task = GlobalTask()) Task->EndWait();
    FHourglass = false;
  }
}

// The light end of a block, for when at most one node changed: the node editor is refreshed and
// that node repainted instead of the whole view and tree. With null no tree node is repainted.
void TDocument::EndUpdate(const TNode* Changed) {
  FUpdating = false;
  // The grid repainted the rows it changed; the whole view does not repaint for them.
  if (FView) FView->RefreshNodeEditor();
  NotifyChange(false);
  if (INodeTreeView* Tree = Changed ? GetNodeTree() : nullptr) Tree->RepaintNode(*Changed);
  UpdateStatusCounts();
  if (FHourglass) {
    if (TTask* Task = GlobalTask()) Task->EndWait();
    FHourglass = false;
  }
}

// ---- Project languages ----------------------------------------------------------------------

TLanguage* TDocument::GetLanguage(int Index) const { return FLanguages.ItemAs<TLanguage>(Index); }

// Null when nothing is selected (-1) or the index no longer fits the list.
TLanguage* TDocument::GetCurrentLanguage() const {
  if (FSelectedLanguageIndex < 0 || FSelectedLanguageIndex >= GetLanguageCount()) return nullptr;
  return GetLanguage(FSelectedLanguageIndex);
}

AnsiString TDocument::GetLanguageCode() const {
  const TLanguage* Language = GetCurrentLanguage();
  return Language ? Language->GetId() : AnsiString();
}

// The selection as an undoable step. The old language is fetched before the switch, since
// afterwards GetCurrentLanguage gives the new one; SwitchLanguage alone records nothing.
void TDocument::SelectLanguage(int Index) {
  if (Index == FSelectedLanguageIndex) return;
  TLanguage* OldLanguage = GetCurrentLanguage();
  SwitchLanguage(Index);
  FUndoStack->Push(std::make_unique<TSelectLanguageEvent>(OldLanguage, GetCurrentLanguage()));
}

void TDocument::SwitchLanguage(int Index) {
  if (Index == FSelectedLanguageIndex) return;
  TLanguage* OldLanguage = GetCurrentLanguage();
  // Comes before the view steps, which are to show the new selection. A bad index throws here,
  // before anything has changed.
  SetLanguageIndex(Index);
  RefreshView();
  SwitchLanguageColumns(OldLanguage, GetCurrentLanguage());
  FValidator->ClearResults();
  if (OnLanguageChange) OnLanguageChange(this);
  UpdateStatusCounts();
}

void TDocument::SetLanguageIndex(int Index) {
  // An index outside the list is refused rather than kept: every row is indexed by it.
  if (Index < -1 || Index >= GetLanguageCount()) throw EListError(res::SListIndexError);
  FSelectedLanguageIndex = Index;
  // Looked up anew for each selection: the first other language that is the neutral one of the
  // selected language, or -1 when there is none or nothing is selected.
  FRelatedLanguageIndex = -1;
  const TLanguage* Selected = GetCurrentLanguage();
  if (!Selected) return;
  for (int I = 0; I < GetLanguageCount(); ++I) {
    if (I == Index) continue;
    if (GetLanguage(I)->IsNeutralOf(*Selected)) {
      FRelatedLanguageIndex = I;
      break;
    }
  }
}

// The ids are cached per language and rebuilt only when a part changed; the parts are compared
// in place, since this runs for every translation a project reads.
const AnsiString& TDocument::CachedLanguageId(int Index) const {
  if (FLanguageIds.size() != static_cast<size_t>(GetLanguageCount())) FLanguageIds.resize(GetLanguageCount());
  const TLanguage* Language = GetLanguage(Index);
  TLanguageIdCache& Cache = FLanguageIds[static_cast<size_t>(Index)];
  const AnsiString& Code = Language->LanguageRef();
  const AnsiString& Country = Language->Country;
  const AnsiString& Variant = Language->VariantRef();
  const uint8_t Script = Language->GetScript();
  // An empty id marks an entry not built yet. Entries belong to positions, not to language
  // objects, so comparing the parts also catches a language that was replaced by another at the
  // same index. The returned reference holds only until the entry is rebuilt or the cache resized.
  if (Cache.Id.empty() || Cache.Language != Code || Cache.Country != Country || Cache.Variant != Variant ||
      Cache.Script != Script) {
    Cache.Language = Code;
    Cache.Country = Country;
    Cache.Variant = Variant;
    Cache.Script = Script;
    Cache.Id = Language->GetId();
  }
  return Cache.Id;
}

// The id has to match exactly, case included; -1 when no language has it.
int TDocument::IndexOfLanguage(const AnsiString& Id) const {
  for (int I = 0; I < GetLanguageCount(); ++I)
    if (CachedLanguageId(I) == Id) return I;
  return -1;
}

int TDocument::IndexOfLanguage(WideStringView Id) const {
  // An id with a non-ASCII character is converted and looked up by the other overload. For the
  // rest one unit equals one byte, so the comparison below needs no converted copy.
  for (char16_t C : Id)
    if (C >= 0x80) return IndexOfLanguage(WideToUtf8(Id));
  const auto Same = [Id](const AnsiString& Cached) {
    return Cached.size() == Id.size() &&
           std::equal(Id.begin(), Id.end(), Cached.begin(), [](char16_t W, char A) { return W == static_cast<unsigned char>(A); });
  };
  // Most look-ups hit a cached id: only that language's parts are checked, not every language's.
  if (FLanguageIds.size() == static_cast<size_t>(GetLanguageCount()))
    for (size_t I = 0; I < FLanguageIds.size(); ++I)
      if (Same(FLanguageIds[I].Id)) {
        // The cached id may be out of date, so it is compared again after CachedLanguageId has
        // checked the parts. If entry 0 still says "de" but the language there is now "fr", the
        // entry is rebuilt, the comparison fails and the full search below decides.
        if (Same(CachedLanguageId(static_cast<int>(I)))) return static_cast<int>(I);
        break;
      }
  for (int I = 0; I < GetLanguageCount(); ++I)
    if (Same(CachedLanguageId(I))) return I;
  return -1;
}

TLanguage* TDocument::FindLanguage(const AnsiString& Id) const {
  const int Index = IndexOfLanguage(Id);
  return Index < 0 ? nullptr : GetLanguage(Index);
}

void TDocument::AddTranslationToRows(TNode& Node) {
  ForEachRow(Node, [](TRow& Row) { Row.AddTranslation(); });
}

void TDocument::AddLanguage(const TLanguage& Language) {
  // Checked before anything is created, so a refused language leaves the list and the rows as they
  // were.
  if (const TLanguage* Existing = FindLanguage(Language.GetId())) {
    throw Exception(Format(res::SDuplicateLanguage, {Existing->GetName(), Existing->GetId(),
                                                    Existing->GetLanguageId(), Existing->LocalizedName}));
  }
  auto NewLanguage = QlCreate<TLanguage>();
  NewLanguage->Assign(Language);
  NewLanguage->SetDocument(this);
  // The count before the addition is the new language's position: with two languages present it
  // gets index 2.
  NewLanguage->SetIndex(GetLanguageCount());
  NewLanguage->ApplyDefaults();
  FLanguages.Add(NewLanguage.release());
  // Must follow the addition to the list: each row gets one more translation, which keeps the
  // translations of a row in step with the languages.
  AddTranslationToRows(*this);
}

void TDocument::AddLanguageById(const AnsiString& Id) {
  auto Language = QlCreate<TLanguage>();
  std::string Code, Country, Variant;
  uint8_t Script = 0;
  ParseCultureId(Id, Code, Country, Variant, Script);
  if (const TQlSystemLanguage* Entry = SystemLanguages().Find(Code, Script, Variant))
    Language->AssignSystemLanguage(*Entry);
  else
    Language->SetId(Id);
  AddLanguage(*Language);
}

// Concerns the translations shown: while native texts are displayed, or without a selected
// language, the answer is false.
bool TDocument::IsRightToLeft() const {
  const TLanguage* Language = GetCurrentLanguage();
  return Language && !FShowNatives && Language->GetBiDiMode() == 1;
}

// Marks the fonts that differ from freshly made ones of the same purpose, but only for the scripts
// the project's languages use. A language without a script of its own counts with its default
// script; a script missing from either set is passed over.
void TDocument::MarkChangedFonts(TChangeFonts& Fonts) {
  Fonts.ClearModified();
  const TPurposeFonts Fresh(Fonts.GetPurpose());
  for (int I = 0; I < GetLanguageCount(); ++I) {
    const TLanguage* Language = GetLanguage(I);
    uint8_t Script = Language->GetScript();
    if (Script == 0) Script = Language->GetDefaultScript();
    TPurposeFont* Font = Fonts.GetFont(Script);
    const TPurposeFont* FreshFont = Fresh.GetFont(Script);
    if (Font && FreshFont && !Font->Equals(*FreshFont)) Font->Modified = true;
  }
}

// ---- Targets --------------------------------------------------------------------------------

TTarget* TDocument::GetTarget(int Index) const {
  // Known by its class, as the ancestors of a node are, without a cast's search.
  TNode* Node = GetNode(Index);
  // The static_cast below relies on this check; a null node and a node of another class both
  // throw.
  if (!Node || !Node->InheritsFrom(TTarget::StaticClass())) throw EInvalidCast(res::SInvalidCast);
  return static_cast<TTarget*>(Node);
}

TTarget* TDocument::GetFirstTarget() const { return GetNodeCount() > 0 ? GetTarget(0) : nullptr; }

TTarget* TDocument::GetLastTarget() const { return GetNodeCount() > 0 ? GetTarget(GetNodeCount() - 1) : nullptr; }

// ---- Exclusions -----------------------------------------------------------------------------

namespace {

// The ASCII part of an excluded-character set as bits, so a character below 128 is looked up at
// once rather than searched for in the set. Kept per thread for the last set seen (a copy of it
// tells when the set changed).
struct TAsciiCharSet {
  WideString Chars;
  uint64_t Bits[2] = {0, 0};
  bool Made = false;

  const TAsciiCharSet& For(const WideString& Set) {
    // memcmp: char16_t strings compare a unit at a time.
    if (Made && Chars.size() == Set.size() && std::memcmp(Chars.data(), Set.data(), Set.size() * sizeof(WideChar)) == 0)
      return *this;
    // The copy is what the next call is compared with, so a changed set is noticed without anyone
    // having to report it.
    Chars = Set;
    Bits[0] = Bits[1] = 0;
    // Two words of 64 bits: "A" is 65, which gives word 65 >> 6 = 1 and bit 65 & 63 = 1.
    // Characters from 128 on have no bit, and Has searches the copied set for them.
    for (WideChar C : Set)
      if (C < 128) Bits[C >> 6] |= uint64_t{1} << (C & 63);
    Made = true;
    return *this;
  }
  bool Has(WideChar C) const { return C < 128 ? (Bits[C >> 6] >> (C & 63)) & 1 : Chars.find(C) != WideString::npos; }
};

}  // namespace

// True when every character of the text is excluded, so one other character is enough to keep the
// text. With the default set "12:30" is excluded, while "12h" is not because of the "h". An empty
// text counts as excluded once the set is in use; with an empty set the control and white-space
// options have no effect on their own.
bool TDocument::IsExcludedText(WideStringView Text) const {
  if (!UseExcludedChars || ExcludedChars.empty()) return false;
  thread_local TAsciiCharSet Cache;
  const TAsciiCharSet& Set = Cache.For(ExcludedChars);
  for (WideChar C : Text) {
    if (Set.Has(C)) continue;
    if (ExcludeControlChars && (C < 32 || C == 127)) continue;
    if (ExcludeWhiteSpaces && IsXmlSpace(C)) continue;
    return false;
  }
  return true;
}

// Inserts at the place lower_bound finds, which keeps the list sorted. A context already there,
// even in another case, is not added again.
void TDocument::AddExcludedContext(const WideString& Context) {
  auto It = std::lower_bound(FExcludedContexts.begin(), FExcludedContexts.end(), Context,
                             [](const WideString& A, const WideString& B) { return WideCompareText(A, B) < 0; });
  if (It != FExcludedContexts.end() && WideCompareText(*It, Context) == 0) return;
  FExcludedContexts.insert(It, Context);
}

// Must use the same comparison as the insertion and the sort after a rename, or the binary search
// would miss entries. Case is ignored, and only the whole context matches, not a part of it.
bool TDocument::IsExcludedContext(WideStringView Context) const {
  auto It = std::lower_bound(FExcludedContexts.begin(), FExcludedContexts.end(), Context,
                             [](const WideString& A, WideStringView B) { return WideCompareText(A, B) < 0; });
  return It != FExcludedContexts.end() && WideCompareText(*It, Context) == 0;
}

}  // namespace ql
