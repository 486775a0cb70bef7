/*
 * Runs a document's checks and keeps what they find: the results, the fixes with their undo, the
 * checks the user switched off or excluded, and the report. TDocument::Validate clears the old
 * results, walks the nodes and then saves the report; AddResult stores a copy of a finding unless
 * its class and row context are on the document's exclusion list. A result acts through its
 * Validator pointer, which leads on to the document and its undo stack. The set of checks comes
 * from one process-wide factory, and InitTypes turns its classes into a validator's types, so
 * classes have to be registered before that.
 */
#include "document/validation.h"

#include <unordered_map>

#include <unistd.h>

#include <algorithm>
#include <exception>

#include "core/confirmation.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/popup_menu.h"
#include "core/task.h"
#include "core/view_hooks.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/fields.h"
#include "document/rows.h"
#include "document/storage_targets.h"
#include "document/targets.h"
#include "document/undo.h"
#include "document/xml_report.h"

namespace ql {

namespace {
// Null until ValidationFactory() is first called, and null again after ResetValidationFactory().
// InitTypes looks here directly, so that asking for types does not create an empty factory.
std::unique_ptr<TValidationFactory>& FactoryHolder() {
  static std::unique_ptr<TValidationFactory> Factory;
  return Factory;
}

// Writes one language's text of a row. An index outside 0..count-1 is ignored, so an undo event
// that outlives a language it names changes nothing for it. A translation without a value object
// gets one first, because the text is stored in that object.
void SetCurrentTranslation(TRow& Row, int32_t LanguageIndex, const WideString& Text) {
  if (LanguageIndex < 0 || LanguageIndex >= Row.GetTranslationCount()) return;
  TTranslation* Translation = Row.GetTranslation(LanguageIndex);
  if (!Translation->GetValue()) Translation->CreateValue();
  Translation->GetValue()->SetText(Text);
}
}  // namespace

// The translations that fixes changed, undone and redone together.
class TFixTranslationsEvent : public TDocumentEvent {
 public:
  explicit TFixTranslationsEvent(WideString Caption) : FCaption(std::move(Caption)) {}
  WideString GetCaption() const override { return FCaption; }
  bool IsEmpty() const override { return FChanges.empty(); }
  void Undo() override {
    // Newest change first: if one batch turned a translation from "a" to "b" and then from "b" to
    // "c", going backwards writes "b", then "a". Going forwards would end at "b".
    for (auto It = FChanges.rbegin(); It != FChanges.rend(); ++It) SetCurrentTranslation(*It->Row, It->Language, It->Old);
    Refresh();
  }
  void Redo() override {
    for (const TChange& Change : FChanges) SetCurrentTranslation(*Change.Row, Change.Language, Change.New);
    Refresh();
  }
  // Only records the change; the caller has already written New to the row. Row is kept as a plain
  // pointer, so it must live as long as the event can be undone or redone.
  void Add(TRow& Row, int32_t Language, const WideString& Old, const WideString& New) {
    FChanges.push_back({&Row, Language, Old, New});
  }

 private:
  struct TChange {
    TRow* Row;  // not owned
    int32_t Language;
    WideString Old;
    WideString New;
  };
  // An event that has no document still changes the rows and merely skips the redraw.
  void Refresh() const {
    if (TDocument* Document = GetDocument()) Document->RefreshGrid();
  }

  WideString FCaption;
  std::vector<TChange> FChanges;
};

// ---- TValidation ----------------------------------------------------------------------------

void TValidation::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  if (const auto* Validation = dynamic_cast<const TValidation*>(&Source)) {
    Fixed = Validation->Fixed;
    // The copy points to the same validator, which it needs to reach the document, the view and
    // the fix batch.
    Validator = Validation->Validator;
  }
}

bool TValidation::IsEnabledByDefault() const { return true; }
// Decides whether the menu offers the two fix entries, so a check that implements Fix has to
// override this as well.
bool TValidation::CanFix() const { return false; }
void TValidation::ValidateRow(TRow&) {}
void TValidation::ValidateNode(TNode&) {}
// FixAll calls this on every result without asking CanFix or looking at Fixed, so an override must
// cope with a result that is already fixed or cannot be fixed.
void TValidation::Fix() {}
void TValidation::Revert() {}
void TValidation::Show() {}
// The handlers capture this result, which therefore has to exist as long as the menu can call
// them. Excluding is offered only for results that belong to a row, since an exclusion is stored
// by the row's context.
void TValidation::FillPopupMenu(TQlPopupMenu& Menu) {
  if (!Fixed && CanFix()) {
    Menu.AddItem(res::SMenuFix, "ValidationFix", [this](TQlMenuItem&) { FixCommand(); });
    Menu.AddItem(res::SMenuFixAll, "ValidationFixAll", [this](TQlMenuItem&) { FixAllCommand(); });
  }
  if (GetRow()) Menu.AddItem(res::SMenuExclude, "ValidationEnabled", [this](TQlMenuItem&) { ExcludeCommand(); });
}

TDocument* TValidation::GetDocument() const { return Validator ? Validator->GetDocument() : nullptr; }

void TValidation::InvalidateView() const {
  if (Validator && Validator->GetDocument() && Validator->View) Validator->View->Repaint();
}

void TValidation::FixAllCommand() {
  if (Validator && ConfirmDlg(res::SConfirmFixAll)) Validator->FixAll();
}

// Stores the exclusion under this result's class and the row's relative context, the same pair
// AddResult looks up, so the next run leaves the finding out. Native is filled for string rows
// only and stays empty for others.
void TValidation::ExcludeCommand() {
  TRow* Row = GetRow();
  TDocument* Document = GetDocument();
  if (!Row || !Document) return;
  WideString Native;
  if (Row->IsStringRow() && Row->GetNative()) Native = Row->GetNative()->GetText();
  Document->GetExcludedValidations()->Add(&ClassType(), Row->GetRelativeContext(), Native);
  // Takes this very object out of the results while its method is still running. RemoveResult
  // keeps it in FRemoved, and what follows uses only the local Document.
  Validator->RemoveResult(this);
  Document->MarkModified();
}

// ---- TValidationType ------------------------------------------------------------------------

int TValidationType::GetElementKind() const { return ekEmpty; }

// Tells WriteChildren which types to leave out of the project file. The default is asked from a
// fresh instance of the check; a type without a class counts as default when it is off.
bool TValidationType::IsDefault() const {
  if (!ValidationClass) return !Enabled;
  const auto Fresh = QlCast<TValidation>(ValidationClass->Create());
  return Enabled == Fresh->IsEnabledByDefault();
}

bool TValidationType::Equals(const TQlObject& Obj) const {
  const auto* Type = dynamic_cast<const TValidationType*>(&Obj);
  // The stored name matters only when neither side has a class; with one, equal class pointers
  // already settle it.
  return Type && Type->Enabled == Enabled && Type->ValidationClass == ValidationClass &&
         (ValidationClass || Type->ClassName == ClassName);
}

void TValidationType::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* Type = dynamic_cast<const TValidationType*>(&Source)) {
    Enabled = Type->Enabled;
    ValidationClass = Type->ValidationClass;
    ClassName = Type->ClassName;
  }
}

void TValidationType::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  // The class's own name wins; ClassName serves types whose check is not registered, so their name
  // is written back as it was read.
  Attributes.WriteString(u"class", Utf8ToWide(ValidationClass ? AnsiString(ValidationClass->Name) : ClassName), true, {});
  Attributes.WriteBoolean(u"enabled", Enabled, true, false);
}

void TValidationType::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  // A missing attribute means off, even for a check that is on by default. Going through
  // SetEnabled, a value that differs from the present one also marks the document modified.
  SetEnabled(Tag.Attributes().ReadBoolean(u"enabled", false));
}

void TValidationType::SetEnabled(bool Value) {
  if (Value == Enabled) return;
  Enabled = Value;
  // Validator is null while a type is being built, and then nothing is marked modified. InitTypes
  // and TValidator::Assign set the fields directly and so avoid this notice.
  if (Validator) Validator->Changed();
}

AnsiString TValidationType::GetName() const {
  return ValidationClass ? TValidationFactory::GetName(ValidationClass) : AnsiString();
}

// ---- Excluded validations -------------------------------------------------------------------

int TExcludedValidation::GetElementKind() const { return ekEmpty; }

void TExcludedValidation::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* Entry = dynamic_cast<const TExcludedValidation*>(&Source)) {
    ValidationClass = Entry->ValidationClass;
    ClassName = Entry->ClassName;
    Context = Entry->Context;
    Native = Entry->Native;
  }
}

bool TExcludedValidation::Equals(const TQlObject& Obj) const {
  const auto* Entry = dynamic_cast<const TExcludedValidation*>(&Obj);
  return Entry && Entry->ValidationClass == ValidationClass && Entry->ClassName == ClassName &&
         Entry->Context == Context && Entry->Native == Native;
}

void TExcludedValidation::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  const AnsiString Name = ValidationClass ? AnsiString(ValidationClass->Name) : ClassName;
  Attributes.WriteString(u"class", Utf8ToWide(Name), true, {});
  Attributes.WriteString(u"context", Context, true, {});
  Attributes.WriteString(u"native", Native, true, {});
}

// The class is looked up by name and accepted only if it descends from TValidation. Otherwise
// ValidationClass stays null while ClassName keeps the text, so WriteAttributes can save the entry
// again unchanged.
void TExcludedValidation::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  ClassName = WideToUtf8(A.ReadString(u"class"));
  const TQlClass* Class = ClassName.empty() ? nullptr : ClassRegistry().Find(ClassName);
  ValidationClass = Class && Class->InheritsFrom(TValidation::StaticClass()) ? Class : nullptr;
  Context = A.ReadString(u"context");
  Native = A.ReadString(u"native");
}

void TExcludedValidationList::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* List = dynamic_cast<const TExcludedValidationList*>(&Source)) {
    FItems.Clear();
    for (int I = 0; I < List->GetCount(); ++I) FItems.Add(List->GetItem(I)->Clone());
  }
}

// Compares by position, so the same entries in another order make the lists unequal.
bool TExcludedValidationList::Equals(const TQlObject& Obj) const {
  const auto* List = dynamic_cast<const TExcludedValidationList*>(&Obj);
  if (!List || List->GetCount() != GetCount()) return false;
  for (int I = 0; I < GetCount(); ++I)
    if (!GetItem(I)->Equals(*List->GetItem(I))) return false;
  return true;
}

void TExcludedValidationList::WriteChildren(TQlXmlFile& XmlFile) const {
  for (int I = 0; I < GetCount(); ++I) GetItem(I)->SaveToXml(XmlFile, u"item");
}

// Adds to the entries already present, and passes over children that are not "item" elements. Each
// entry joins the list before it is read, so the list already holds it if reading throws.
void TExcludedValidationList::ReadFromTag(const TQlXmlTag& Tag) {
  for (const auto& Child : Tag.Children()) {
    if (!IsElementTag(*Child) || Child->Name() != u"item") continue;
    auto* Entry = new TExcludedValidation;
    FItems.Add(Entry);
    Entry->ReadFromTag(*Child);
  }
}

// Native is not compared: an exclusion still holds after the row's native text has changed. An
// entry whose class could not be resolved is never found, because a null class is turned away at
// the start.
TExcludedValidation* TExcludedValidationList::Find(TValidationClass ValidationClass,
                                                   const WideString& Context) const {
  if (!ValidationClass) return nullptr;
  for (int I = 0; I < GetCount(); ++I) {
    TExcludedValidation* Entry = GetItem(I);
    if (Entry->ValidationClass == ValidationClass && Entry->Context == Context) return Entry;
  }
  return nullptr;
}

// Does not look for an equal entry first, so adding the same pair twice gives two entries; Find
// returns the earlier one.
TExcludedValidation* TExcludedValidationList::Add(TValidationClass ValidationClass, const WideString& Context,
                                                  const WideString& Native) {
  auto* Entry = new TExcludedValidation;
  Entry->ValidationClass = ValidationClass;
  Entry->ClassName = ValidationClass ? AnsiString(ValidationClass->Name) : AnsiString();
  Entry->Context = Context;
  Entry->Native = Native;
  FItems.Add(Entry);
  return Entry;
}

// ---- TValidator -----------------------------------------------------------------------------

const TEnumNames& ValidationReportFormatNames() {
  static const TEnumNames Names{"vrfCompact", "vrfDetailed"};
  return Names;
}

TValidator::TValidator() = default;
TValidator::~TValidator() = default;

void TValidator::Initialize() {
  TQlXmlObject::Initialize();
  InitTypes();
}

// Copies the settings and both type lists, but neither the results nor the document pointer.
// Assigning to itself returns early, since clearing FTypes would otherwise destroy the source.
void TValidator::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  const auto* Validator = dynamic_cast<const TValidator*>(&Source);
  if (!Validator || Validator == this) return;
  Generate = Validator->Generate;
  Legend = Validator->Legend;
  ViewReport = Validator->ViewReport;
  FileName = Validator->FileName;
  Format = Validator->Format;
  FTypes.Clear();
  for (int I = 0; I < Validator->GetTypeCount(); ++I) {
    auto* Type = new TValidationType;
    Type->Assign(*Validator->GetType(I));
    // TValidationType::Assign leaves Validator alone, so the copy is tied to its new owner here;
    // without that, switching it would not mark the document modified.
    Type->Validator = this;
    FTypes.Add(Type);
  }
  FUnknownTypes.Clear();
  for (int I = 0; I < Validator->GetUnknownTypeCount(); ++I) {
    auto* Type = new TValidationType;
    Type->Assign(*Validator->GetUnknownType(I));
    Type->Validator = this;
    FUnknownTypes.Add(Type);
  }
}

bool TValidator::Equals(const TQlObject& Obj) const {
  const auto* Validator = dynamic_cast<const TValidator*>(&Obj);
  if (!Validator || Validator->Generate != Generate || Validator->Legend != Legend ||
      Validator->ViewReport != ViewReport || Validator->FileName != FileName || Validator->Format != Format ||
      Validator->GetTypeCount() != GetTypeCount() || Validator->GetUnknownTypeCount() != GetUnknownTypeCount())
    return false;
  for (int I = 0; I < GetTypeCount(); ++I)
    if (!GetType(I)->Equals(*Validator->GetType(I))) return false;
  for (int I = 0; I < GetUnknownTypeCount(); ++I)
    if (!GetUnknownType(I)->Equals(*Validator->GetUnknownType(I))) return false;
  return true;
}

void TValidator::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"generate", Generate, true, false);
  Attributes.WriteBoolean(u"legend", Legend, true, false);
  Attributes.WriteBoolean(u"view", ViewReport, true, true);
  // Stored relative to the project when there is a document, so the name still fits after the
  // project folder moves. ReadFromTag makes it absolute again.
  const AnsiString Stored = FDocument ? FDocument->RelativePath(FileName) : FileName;
  Attributes.WriteString(u"filename", Utf8ToWide(Stored), true, {});
  Attributes.WriteInteger(u"format", Format, true, 0);
}

// Writes only what differs from the defaults, and no "types" element when nothing does. Unknown
// types are always written, since their default cannot be asked. With five checks of which one was
// switched off, the element holds that single "type".
void TValidator::WriteChildren(TQlXmlFile& XmlFile) const {
  bool AnyChanged = GetUnknownTypeCount() > 0;
  for (int I = 0; I < GetTypeCount() && !AnyChanged; ++I) AnyChanged = !GetType(I)->IsDefault();
  if (!AnyChanged) return;
  XmlFile.WriteStartTag(u"types");
  for (int I = 0; I < GetTypeCount(); ++I)
    if (!GetType(I)->IsDefault()) GetType(I)->SaveToXml(XmlFile, u"type");
  for (int I = 0; I < GetUnknownTypeCount(); ++I) GetUnknownType(I)->SaveToXml(XmlFile, u"type");
  XmlFile.WriteEndTag(true);
}

// Types that the element does not name keep their present state, which is the default after
// InitTypes. The types therefore have to exist before this is called; otherwise every named one
// would land among the unknown types.
void TValidator::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  Generate = A.ReadBoolean(u"generate", false);
  Legend = A.ReadBoolean(u"legend", false);
  ViewReport = A.ReadBoolean(u"view", true);
  const AnsiString Stored = WideToUtf8(A.ReadString(u"filename"));
  FileName = Stored.empty() ? AnsiString() : (FDocument ? FDocument->AbsolutePath(Stored) : Stored);
  // Remembered in its absolute form, so that GetReportPath can tell a name that came from the
  // project file from one chosen later.
  FStoredFileName = FileName;
  Format = A.ReadEnumValue(u"format", ValidationReportFormatNames(), vrfCompact);
  FUnknownTypes.Clear();
  const TQlXmlTag* Types = Tag.FindChild(u"types");
  if (!Types) return;
  for (const auto& Child : Types->Children()) {
    if (!IsElementTag(*Child) || Child->Name() != u"type") continue;
    const AnsiString ClassName = WideToUtf8(Child->Attributes().ReadString(u"class"));
    if (ClassName.empty()) continue;
    bool Known = false;
    for (int I = 0; I < GetTypeCount() && !Known; ++I) {
      TValidationType* Type = GetType(I);
      if (Type->ValidationClass && ClassName == Type->ValidationClass->Name) {
        Type->ReadFromTag(*Child);
        Known = true;
      }
    }
    if (Known) continue;
    // A validation this build does not have: the next save must not lose the user's choice.
    auto* Unknown = new TValidationType;
    Unknown->ClassName = ClassName;
    Unknown->Enabled = Child->Attributes().ReadBoolean(u"enabled", false);
    Unknown->Validator = this;
    FUnknownTypes.Add(Unknown);
  }
}

// Makes one type per registered class, in the factory's order, each with its check's default
// state. Earlier types are dropped along with the user's choices in them, and classes registered
// later do not appear until this runs again.
void TValidator::InitTypes() {
  FTypes.Clear();
  if (!FactoryHolder()) return;
  for (int I = 0; I < ValidationFactory().GetCount(); ++I) {
    const TValidationClass Class = ValidationFactory().GetClass(I);
    const auto Fresh = QlCast<TValidation>(Class->Create());
    auto* Type = new TValidationType;
    Type->ValidationClass = Class;
    Type->Validator = this;
    Type->Enabled = Fresh->IsEnabledByDefault();
    FTypes.Add(Type);
  }
}

TValidationType* TValidator::FindType(TValidationClass ValidationClass) const {
  for (int I = 0; I < GetTypeCount(); ++I)
    if (GetType(I)->ValidationClass == ValidationClass) return GetType(I);
  return nullptr;
}

void TValidator::RepaintView() const {
  if (View) View->Repaint();
}

// Stores a clone, so the caller may go on using or destroy the object it passed.
void TValidator::AddResult(const TValidation& Validation) {
  // The row's context is made only when the user excluded something.
  if (const TRow* Row = Validation.GetRow(); Row && FDocument && FDocument->GetExcludedValidations()->GetCount() > 0) {
    // A match needs the same class and relative context. Results without a row skip this test and
    // are always added.
    if (FDocument->GetExcludedValidations()->Find(&Validation.ClassType(), Row->GetRelativeContext())) return;
  }
  auto Result = QlCast<TValidation>(Validation.Clone());
  FResults.Add(Result.release());
  RepaintView();
}

// The removed result is kept until ClearResults, because the call may come from one of its own
// methods. If it was not in the list, Remove gives a negative index and it is not kept a second
// time.
void TValidator::RemoveResult(TValidation* Validation) {
  if (FResults.Remove(Validation) >= 0) FRemoved.Add(Validation);
  RepaintView();
}

void TValidator::ClearResults() {
  FResults.Clear();
  FRemoved.Clear();
  ResultsChanged();
}

void TValidator::ResultsChanged() {
  if (FDocument) FDocument->NotifyChange(false);
  if (View) View->UpdateList();
}

// Collects the changes of all results into one undo step. While FFixBatch is set, WriteTranslation
// adds to that event instead of pushing its own, so ten fixed translations are undone at once
// rather than in ten steps.
void TValidator::FixAll() {
  if (FFixBatch) return;  // a fix that asks for all fixes again changes nothing more
  auto Batch = std::make_unique<TFixTranslationsEvent>(res::SMenuFixAll);
  FFixBatch = Batch.get();
  try {
    for (int I = 0; I < GetResultCount(); ++I) GetResult(I)->Fix();
  } catch (...) {
    // Reset before the event is handed over, as the pointer must not outlive this call: a later
    // single fix would otherwise write into an event it no longer belongs to.
    FFixBatch = nullptr;
    // What was fixed before the failure stays undoable.
    if (FDocument) FDocument->GetUndoStack().Push(std::move(Batch));
    throw;
  }
  FFixBatch = nullptr;
  if (FDocument) FDocument->GetUndoStack().Push(std::move(Batch));
  RepaintView();
}

// The way for a fix to change a translation so that it can be undone. It writes to the selected
// language, and does nothing when the text is unchanged or no language is selected. Old is taken
// from the caller, not read from the row, and is what undo restores.
void TValidator::WriteTranslation(TRow& Row, const WideString& Old, const WideString& New, const WideString& Caption) {
  if (Old == New) return;
  // Without a document the index is -1 and the method returns, so FDocument can be used below
  // without another test.
  const int32_t Language = FDocument ? FDocument->GetSelectedLanguageIndex() : -1;
  if (Language < 0) return;
  SetCurrentTranslation(Row, Language, New);
  if (FFixBatch) {
    FFixBatch->Add(Row, Language, Old, New);
    return;
  }
  auto Event = std::make_unique<TFixTranslationsEvent>(ql::Format(res::SValFixEvent, {Caption}));
  Event->Add(Row, Language, Old, New);
  FDocument->GetUndoStack().Push(std::move(Event));
}

void TValidator::RevertAll() {
  for (int I = 0; I < GetResultCount(); ++I) GetResult(I)->Revert();
  RepaintView();
}

// A report that does not exist gives a warning in the running task's output, and nothing at all
// when there is no task.
void TValidator::OpenReport() {
  if (StoredFileExists(FileName)) {
    ShellOpen(Utf8ToWide(ToSystemPath(FileName).string()));
    return;
  }
  const WideString Message = ql::Format(res::SValidationReportMissing, {FileName});
  if (TTask* Task = GlobalTask()) Task->WriteWarning(Message);
}

namespace {
// The nearest folder of Path that exists.
std::filesystem::path ExistingFolder(std::filesystem::path Folder) {
  // Climbs one parent at a time: for /a/b/c with only /a present it returns /a. The root is its
  // own parent, which is where the loop has to stop.
  std::error_code Ec;
  while (!Folder.empty() && !std::filesystem::exists(Folder, Ec)) {
    if (Folder == Folder.parent_path()) break;
    Folder = Folder.parent_path();
  }
  return Folder;
}
}  // namespace

namespace {
// The same file, whether or not it exists yet.
bool SameFile(const std::filesystem::path& A, const std::filesystem::path& B) {
  std::error_code Ec;
  // Finds links to one file under different names, but needs files that exist. For a report not
  // yet written the comparison falls back to the resolved paths, and a path that cannot be
  // resolved counts as different.
  if (std::filesystem::equivalent(A, B, Ec)) return true;
  const std::filesystem::path CA = std::filesystem::weakly_canonical(A, Ec);
  if (Ec) return false;
  const std::filesystem::path CB = std::filesystem::weakly_canonical(B, Ec);
  return !Ec && CA == CB;
}

// The project file and the files of its targets, at every level of the tree.
void CollectProjectFiles(const TDocument& Document, const TNode& Node, std::vector<std::filesystem::path>& Files) {
  for (int I = 0; I < Node.GetNodeCount(); ++I) {
    const TNode* Child = Node.GetNode(I);
    // Storage targets give their file by the FileName field, other targets through GetFileName().
    // Both are made absolute against the project, and targets without a file add nothing.
    if (const auto* Storage = dynamic_cast<const TStorageTarget*>(Child)) {
      if (!Storage->FileName.empty()) Files.push_back(ToSystemPath(Document.AbsolutePath(Storage->FileName)));
    } else if (const auto* Target = dynamic_cast<const TTarget*>(Child)) {
      const WideString Name = Target->GetFileName();
      if (!Name.empty()) Files.push_back(ToSystemPath(Document.AbsolutePath(WideToUtf8(Name))));
    }
    // Runs for every child, target or not, since targets may lie below other nodes.
    CollectProjectFiles(Document, *Child, Files);
  }
}
}  // namespace

// Checks where the report may go and returns its path, or throws EReportPath with a message for
// the user. Nothing is created or written here. Boundary, when given, is set only on success: the
// project folder for a name read from the project, otherwise the report's own folder. For
// /p/out/r.xml in project /p that is /p in the first case and /p/out in the second.
std::filesystem::path TValidator::GetReportPath(std::filesystem::path* Boundary) const {
  const std::filesystem::path Path = ToSystemPath(FileName);
  std::error_code Ec;
  // A name that came with the project file is not the user's choice: it stays in the project's
  // folder, so that opening someone's project cannot overwrite files elsewhere.
  std::filesystem::path Home = Path.parent_path().empty() ? std::filesystem::path(".") : Path.parent_path();
  if (FDocument && !FStoredFileName.empty() && FileName == FStoredFileName) {
    const AnsiString ProjectFolder = FDocument->GetFileDir();
    const std::filesystem::path Folder = ToSystemPath(ProjectFolder);
    // A project without a folder has nothing to measure the stored name against, so the name is
    // refused too.
    if (ProjectFolder.empty() || !IsPathInsideFolder(Path, Folder) || Path.filename().empty())
      throw EReportPath(ql::Format(res::SReportPathOutside, {FileName, ProjectFolder}));
    Home = Folder;
  }
  // The report's folder may not exist yet, so the nearest existing one above it is tested: it must
  // be a directory in which this process may create entries, which takes both write and search
  // permission.
  const std::filesystem::path Folder = ExistingFolder(Path.parent_path().empty() ? "." : Path.parent_path());
  if (Path.filename().empty() || !std::filesystem::is_directory(Folder, Ec) ||
      ::access(Folder.c_str(), W_OK | X_OK) != 0 || std::filesystem::is_directory(Path, Ec))
    throw EReportPath(ql::Format(res::SReportFolderNotWritable, {Path.parent_path().string()}));
  // Neither the report nor its style files may replace the project file or a target's file.
  if (FDocument) {
    std::vector<std::filesystem::path> Files;
    if (!FDocument->GetFileName().empty()) Files.push_back(ToSystemPath(FDocument->GetFileName()));
    // The document is itself the root node, so passing it twice starts the walk at the top of its
    // own tree.
    CollectProjectFiles(*FDocument, *FDocument, Files);
    for (const std::filesystem::path& Written : {Path, Path.parent_path() / "ql60.css", Path.parent_path() / "ql60.xsl"})
      for (const std::filesystem::path& File : Files)
        if (SameFile(Written, File))
          throw EReportPath(ql::Format(res::SReportIsProjectFile, {FileName, File.string()}));
  }
  if (Boundary) *Boundary = Home;
  return Path;
}

void TValidator::Changed() {
  if (FDocument) FDocument->MarkModified();
}

// ---- TValidationFactory ---------------------------------------------------------------------

void TValidationFactory::Register(TValidationClass ValidationClass) {
  if (!ValidationClass) return;
  if (std::find(FClasses.begin(), FClasses.end(), ValidationClass) != FClasses.end())
    throw Exception(Format(res::SValidationRegistered, {AnsiString(ValidationClass->Name)}));
  FClasses.push_back(ValidationClass);
  ClassRegistry().Register(*ValidationClass);
}

// The name belongs to an instance, so a temporary one is created for each call.
AnsiString TValidationFactory::GetName(TValidationClass ValidationClass) {
  if (!ValidationClass) return {};
  return QlCast<TValidation>(ValidationClass->Create())->GetName();
}

TValidationFactory& ValidationFactory() {
  auto& Factory = FactoryHolder();
  if (!Factory) Factory = std::make_unique<TValidationFactory>();
  return *Factory;
}

// References obtained from ValidationFactory() earlier are invalid after this; the next call
// starts with an empty factory.
void ResetValidationFactory() { FactoryHolder().reset(); }

}  // namespace ql

namespace ql {

// ---- The document's validation run ----------------------------------------------------------

std::vector<std::pair<AnsiString, int>> TValidator::CountResultsByCheck() const {
  std::unordered_map<TValidationClass, int> Counts;
  for (int I = 0; I < GetResultCount(); ++I) ++Counts[&GetResult(I)->ClassType()];
  std::vector<std::pair<AnsiString, int>> ByCheck;
  for (int I = 0; I < GetTypeCount() && ByCheck.size() < Counts.size(); ++I)
    if (const auto It = Counts.find(GetType(I)->ValidationClass); It != Counts.end())
      ByCheck.emplace_back(GetType(I)->GetName(), It->second);
  return ByCheck;
}


void TDocument::ValidateCommand() {
  PostEdit();
  // Validate itself also runs without a file name and then makes no report; this command needs the
  // name.
  if (!GetValidator()->FileName.empty()) Validate();
}

// Runs all checks on the document. The task, if there is one, is stopped on each way out after it
// was started, and the result list is refreshed even when the run fails or is cancelled.
void TDocument::Validate() {
  TValidator& Validator = *GetValidator();
  if (IDocumentView* View = GetView())
    if (IInfoPage* Info = View->GetInfoPage()) Info->ShowPage(pmValidate);
  // Settled before the run, so the decision to write a report and the later one to open it agree.
  const bool Report = Validator.Generate && !Validator.FileName.empty();
  TTask* Task = GlobalTask();
  if (Task) Task->Start(res::SValidate, CountNodes(false), false);
  // A report that cannot be written takes nothing from the run: the results are shown first,
  // then its failure alone goes to the caller.
  std::exception_ptr ReportFailure;
  try {
    Validator.ClearResults();
    // Qualified to call the base class's walk over the nodes, not this method again. The findings
    // reach the validator through AddResult.
    TNode::Validate(Validator);
    if (Report) {
      try {
        TValidationReport ValidationReport(&Validator);
        // Asked only after the checks have run, so a refused path costs the report but not the
        // results.
        const std::filesystem::path ReportPath = Validator.GetReportPath(&ValidationReport.Boundary);
        ValidationReport.Save(ReportPath);
      } catch (const ECancelException&) {
        throw;
      } catch (const Exception&) {
        ReportFailure = std::current_exception();
      }
    }
  } catch (...) {
    Validator.ResultsChanged();
    if (Task) Task->Stop();
    throw;
  }
  Validator.ResultsChanged();
  if (Task) {
    // How many results each check gave, after the run's line.
    Task->WriteLnFmt(res::SValidateResults, {Validator.GetResultCount()});
    for (const auto& [Name, Count] : Validator.CountResultsByCheck())
      Task->WriteLnFmt(res::SValidateCheckResults, {Utf8ToWide(Name), Count});
    Task->Stop();
  }
  // Thrown only after the results are shown and the task is stopped. It also skips OpenReport,
  // which could otherwise open the report of an earlier run.
  if (ReportFailure) std::rethrow_exception(ReportFailure);
  if (Report && Validator.ViewReport) Validator.OpenReport();
}

}  // namespace ql
