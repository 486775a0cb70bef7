/*
 * Gives scan targets two layers: a component mapping list that picks the class for a scanned
 * component, and a file name with its scan date and caption. Mapping calls go through FComponents,
 * which stays null when the platform has no options, and then fall back to a default class or do
 * nothing. A new file name passes through SetFileName, FileNameChanged and DocumentRenamed, which
 * names the target after its caption. That caption is cached with the serial of the document's
 * folder, so loading a project can fill it in advance and spare working it out again.
 */
#include "document/storage_targets.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/popup_menu.h"
#include "core/task.h"
#include "core/task_ui.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/file_targets.h"
#include "document/mappings.h"
#include "document/options.h"
#include "document/platform_options.h"
#include "document/project_stream.h"
#include "document/scan_build.h"

namespace ql {

// ---- TRadTarget -----------------------------------------------------------------------------

namespace {

// A function-local static is built on first use, so an editor can be installed from another file's
// static initialiser whatever the order of initialisation.
TComponentMappingEditor& MappingEditor() {
  static TComponentMappingEditor Editor;
  return Editor;
}

}  // namespace

void SetComponentMappingEditor(TComponentMappingEditor Editor) { MappingEditor() = std::move(Editor); }
bool HasComponentMappingEditor() { return static_cast<bool>(MappingEditor()); }

TRadTarget::TRadTarget() = default;
TRadTarget::~TRadTarget() = default;

// The list is made just when the platform has options. A null FComponents therefore means a target
// without component mappings, and the methods below test for it.
void TRadTarget::Initialize() {
  TTarget::Initialize();
  if (GetRadOptions()) FComponents = QlCreate<TMapComponents>();
}

TRadOptions* TRadTarget::GetRadOptions() const {
  const TOptions* Options = GlobalOptions();
  return Options ? Options->GetRadOptions(GetMappingPlatform()) : nullptr;
}

// The menu item captures this, so the target must still exist when the item is chosen.
void TRadTarget::FillPopupMenu(TQlPopupMenu& Menu) {
  TTarget::FillPopupMenu(Menu);
  if (FComponents)
    Menu.AddItem(res::SComponentsMenu, "ProjectComponentMappingsMenu", [this](TQlMenuItem&) { EditComponentMappings(); });
}

void TRadTarget::EditComponentMappings() {
  if (!FComponents) return;
  TRadOptions* Options = GetRadOptions();
  // The list is edited in place; the copy tells whether the editor changed anything.
  const std::unique_ptr<TQlObject> Before = FComponents->Clone();
  // Edit must run before Equals, as it changes the list that is compared with the copy. A refused
  // or unchanged edit ends here, without Changed and without a question about scanning again.
  if (!FComponents->Edit(Options, Options ? &Options->GetMappings() : nullptr) || FComponents->Equals(*Before)) return;
  Changed();
  AskRescanAfterMappingChange();
}

// With a SendCommand hook the matter is left to AskRescan. Otherwise the user is asked here,
// provided AutoRescan is on, and the scan starts on a yes.
void TRadTarget::AskRescanAfterMappingChange() {
  if (GetScanHooks().SendCommand)
    AskRescan();
  else if (GetScanSettings().AutoRescan && TaskUI().Confirm(res::SAskRescan, false))
    ScanTargetCommand(*this);
}

void TRadTarget::BeginScan() {
  TTarget::BeginScan();
  if (FComponents) MarkComponentsUnused(*FComponents);
}

void TRadTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  if (FComponents) WriteTargetComponents(*FComponents, XmlFile);
  TTarget::WriteChildren(XmlFile);
}

void TRadTarget::ReadFromTag(const TQlXmlTag& Tag) {
  // The mappings are read first, so they are in place while the base class reads the rest of the
  // tag.
  if (FComponents) ReadTargetComponents(*FComponents, Tag);
  TTarget::ReadFromTag(Tag);
}

// Without a mapping list a forced class wins over the default control and nothing is excluded.
// With one, the lookup may itself alter the mappings, which Mapping.Changed reports and Changed
// passes on.
const TQlClass* TRadTarget::MapComponentClass(const TQlObject* Parent, std::string_view ClassName, bool& Excluded,
                                              const TQlClass* ForcedClass) {
  Excluded = false;
  if (!FComponents) return ForcedClass ? ForcedClass : ClassRegistry().Find("TRadDefaultControl");
  // The ql:: is needed: inside the class the plain name finds this method, which hides the free
  // function.
  const TComponentMapping Mapping = ql::MapComponentClass(*FComponents, GetRadOptions(), Parent, ClassName, ForcedClass);
  if (Mapping.Changed) Changed();
  Excluded = Mapping.Excluded;
  return Mapping.ComponentClass;
}

const TQlClass* TRadTarget::MapControlClass(const TQlObject* Parent, std::string_view ClassName, bool& Excluded) {
  Excluded = false;
  if (!FComponents) return ClassRegistry().Find("TRadDefaultControl");
  const TComponentMapping Mapping = ql::MapControlClass(*FComponents, GetRadOptions(), Parent, ClassName);
  if (Mapping.Changed) Changed();
  Excluded = Mapping.Excluded;
  return Mapping.ComponentClass;
}

bool TRadTarget::CanEditComponentMapping() const { return FComponents && HasComponentMappingEditor(); }

bool TRadTarget::EditComponentMapping(const AnsiString& TypeName, const TQlClass* InUse) {
  if (!CanEditComponentMapping() || TypeName.empty()) return false;
  // Current points into FComponents and is used again after the editor returns, so the entry has
  // to stay in the list until then.
  TMapComponent* Current = FComponents->Find(TypeName);
  const TMapComponent* Platform = nullptr;
  // Options is null on purpose when the target has its own mapping: the platform's list is
  // searched just for a type the target does not map yet.
  if (const TRadOptions* Options = Current ? nullptr : GetRadOptions())
    Platform = Options->GetMappings().GetComponents().Find(TypeName);
  auto Edited = std::make_unique<TMapComponent>(TypeName, InUse ? InUse : ClassRegistry().Find("TRadDefaultControl"));
  if (Current) Edited->Assign(*Current);
  else if (Platform) Edited->Assign(*Platform);
  // The starting point is the target's mapping, else the platform's, else the class in use or the
  // default control. This snapshot of it shows later whether the editor changed anything, so
  // accepting a platform mapping as it stands adds no entry to the target.
  const auto InForce = QlCast<TMapComponent>(Edited->Clone());
  // The editor may be a dialog: a copy keeps the list whole until the user accepts.
  const TComponentMappingEditor Editor = MappingEditor();
  if (!Editor(*this, *Edited)) return false;
  // Compared before Auto and State are set below, so the result reflects the editor's work and not
  // those two marks.
  if (InForce->Equals(*Edited)) return false;
  // A mapping the user chose is no automatic one.
  Edited->Auto = false;
  // A mapping that began as the platform's counts as msCustom too, since the target had no entry
  // of its own.
  Edited->State = Current ? msModified : msCustom;
  if (Current)
    Current->Assign(*Edited);
  else
    FComponents->Add(std::move(Edited));
  Changed();
  AskRescanAfterMappingChange();
  return true;
}

bool TRadTarget::AcceptsProperty(std::string_view ClassName, std::string_view PropertyName) const {
  return ql::AcceptsProperty(FComponents.get(), ClassName, PropertyName);
}

bool TRadTarget::IsPropertyIncluded(std::string_view ClassName, std::string_view PropertyName) const {
  return ql::IsPropertyIncluded(FComponents.get(), ClassName, PropertyName);
}

// ---- TStorageTarget -------------------------------------------------------------------------

namespace {

// StoredFolderIsPlain for the document's folder, found once for each of its folders (a serial
// is never given twice) rather than for each of its targets.
bool FolderIsPlain(const TDocument& Document) {
  // Each thread keeps its own pair, so no lock is needed. UINT64_MAX stands for no folder looked
  // at yet.
  thread_local uint64_t Serial = UINT64_MAX;
  thread_local bool Plain = false;
  if (Serial != Document.GetFolderSerial()) {
    Plain = StoredFolderIsPlain(Document.GetFileDir());
    // Set after Plain: if the check throws, the old pair still belongs together and the next call
    // tries again.
    Serial = Document.GetFolderSerial();
  }
  return Plain;
}

}  // namespace

void TStorageTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TRadTarget::WriteAttributes(Attributes);
  const TDocument* Document = GetDocument();
  const AnsiString Stored = Document ? Document->RelativePath(FileName) : FileName;
  Attributes.WriteString(u"filename", Utf8ToWide(Stored), true, {});
  Attributes.WriteString(u"date", Utf8ToWide(DateTimeToTimeStamp(false, ScanDate)), false, {});
}

void TStorageTarget::ReadFromTag(const TQlXmlTag& Tag) {
  static constexpr WideStringView Names[] = {u"filename", u"date"};
  const TQlXmlAttribute* Found[std::size(Names)];
  Tag.Attributes().FindEach(Names, Found);
  const WideStringView StoredText = Found[0] ? Found[0]->GetValueView() : WideStringView();
  const AnsiString Stored = WideToUtf8(StoredText);
  const TDocument* Document = GetDocument();
  if (Document && StoredNameIsPlain(Stored) && FolderIsPlain(*Document)) {
    // The caption is the name as the file gives it: made relative again it would come back the
    // same. As many bytes as units is plain ASCII, which converts back unit for unit. A plain
    // name in a plain folder is the two joined (what AbsolutePath makes of it, asked no more).
    AnsiString Absolute = JoinToFolder(Document->GetFileDir(), Stored);
    if (Absolute != FileName) {
      // The absolute name is the folder and the caption: known again from the two, without a
      // copy of it. A name that is not ASCII keeps the copy.
      FCaptionJoined = Stored.size() == StoredText.size();
      // For example "a.pas" has 5 units and 5 bytes and is joined, while "é.pas" has 5 units but 6
      // bytes and keeps the copy.
      if (FCaptionJoined) {
        FCaption.assign(StoredText);
        FCaptionFile.clear();
      } else {
        FCaption = Utf8ToWide(Stored);
        FCaptionFile = Absolute;
      }
      FCaptionFolder = Document->GetFolderSerial();
      // Comes after the caption fields are filled: SetFileName leads to DocumentRenamed, which
      // asks CurrentCaption and would otherwise work out the relative path after all. It also
      // moves Absolute away, so FCaptionFile must have its copy by now.
      SetFileName(std::move(Absolute));
    }
  } else {
    SetFileName(Document ? Document->AbsolutePath(Stored) : Stored);
  }
  TRadTarget::ReadFromTag(Tag);
  const WideStringView Date = Found[1] ? Found[1]->GetValueView() : WideStringView();
  // Zero means no earlier scan is known, and EndScan then compares nothing. A missing or empty
  // date leaves it so without a warning.
  ScanDate = 0;
  // A date that is no time stamp only loses the time of the last scan.
  if (!Date.empty()) {
    // Exactly 14 digits are wanted; 13 digits, or 14 characters with a hyphen among them, go to
    // the warning unconverted. Digits that form no valid time throw below, before ScanDate is
    // assigned, so it stays 0.
    bool Read = Date.size() == 14 && std::all_of(Date.begin(), Date.end(), [](WideChar C) { return C >= u'0' && C <= u'9'; });
    try {
      if (Read) ScanDate = TimeStampToDateTime(Date);
    } catch (const Exception&) {
      Read = false;
    }
    if (!Read) {
      const TProjectRead Load = ReadOf(*this);
      Load.Log.Warning(Format(res::SUnreadableTargetDate, {GetNameField(), Load.NearLine(Tag), WideString(Date)}));
    }
  }
}

void TStorageTarget::EndScan() {
  TRadTarget::EndScan();
  const TDateTime Time = GetFileDateTime(FileName, true);
  // ScanDate still holds the file's time from the previous scan here; it is replaced at the end,
  // with or without a task to report to. Equal times report nothing.
  if (ScanDate != 0) {
    if (TTask* Task = ScanTaskOf(*this)) {
      if (Time > ScanDate)
        Task->WriteNoteFmt(res::SFileChangedSinceScan, {FileName});
      else if (Time < ScanDate)
        Task->WriteWarningFmt(res::SFileOlderThanScan, {FileName});
    }
  }
  ScanDate = Time;
}

WideString TStorageTarget::GetCaption() const {
  const TDocument* Document = GetDocument();
  return Document ? CurrentCaption(*Document) : Utf8ToWide(FileName);
}

bool TStorageTarget::IsCaptionJoined(std::string_view Folder) const {
  // As JoinToFolder joins them; the folder is one of this system's (it begins with "/").
  if (Folder.empty() || Folder[0] != '/') return false;
  // Counts as 0 or 1 in the sums below. Folder "/p/src" with caption "a.pas" needs 6 + 1 + 5 = 12
  // bytes, the length of "/p/src/a.pas"; a folder that ends in a separator adds none.
  const bool Sep = Folder.back() != '/' && Folder.back() != '\\';
  const std::string_view File(FileName);
  // The length test comes first: it keeps the index and substr below in range, and gives
  // std::equal as many caption units as there are bytes in Name.
  if (File.size() != Folder.size() + Sep + FCaption.size() || !File.starts_with(Folder)) return false;
  if (Sep && File[Folder.size()] != '/') return false;
  const std::string_view Name = File.substr(Folder.size() + Sep);
  return std::equal(Name.begin(), Name.end(), FCaption.begin(),
                    [](char Byte, char16_t Unit) { return static_cast<unsigned char>(Byte) == Unit; });
}

// The cache holds while the folder serial and the file name are unchanged. A joined caption is
// checked against folder and name, another against FCaptionFile. The result refers to the cached
// field, so a later call may change the text behind it.
const WideString& TStorageTarget::CurrentCaption(const TDocument& Document) const {
  if (FCaptionFolder != Document.GetFolderSerial() ||
      (FCaptionJoined ? !IsCaptionJoined(Document.GetFileDir()) : FCaptionFile != FileName)) {
    FCaption = Utf8ToWide(Document.RelativePath(FileName));
    FCaptionFile = FileName;
    FCaptionJoined = false;
    FCaptionFolder = Document.GetFolderSerial();
  }
  return FCaption;
}

bool TStorageTarget::IsCompatible(const TNode& Other) const {
  if (!TRadTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TStorageTarget*>(&Other);
  return Target && Target->FileName == FileName;
}

// A name with wildcards, such as "*.pas", names no single file, so the project gets the untitled
// name in the same folder. Otherwise "/p/a.pas" gives "/p/a.qpr".
WideString TStorageTarget::GetDefaultProjectFileName() const {
  if (dynamic_cast<const TFileTarget*>(this) && HasWildcards(FileName))
    return Utf8ToWide(ExpandPath(WideToUtf8(WideString(res::SUntitled) + u".qpr"), GetFileDir(), false));
  return Utf8ToWide(ChangeStoredFileExt(FileName, ".qpr"));
}

void TStorageTarget::DocumentRenamed() {
  // A target without a file keeps its name: an empty name is refused.
  if (FileName.empty()) return;
  const TDocument* Document = GetDocument();
  if (Document) {
    if (const WideString& Name = CurrentCaption(*Document); !Name.empty()) SetName(Name);
    return;
  }
  // Without a document there is no folder to be relative to, so the name comes from StoredFileName
  // instead of the caption.
  const WideString Name = Utf8ToWide(StoredFileName(FileName));
  if (!Name.empty()) SetName(Name);
}

AnsiString TStorageTarget::GetDefaultOutputDir() const { return GetFileDir(); }

void TStorageTarget::FileNameChanged() { DocumentRenamed(); }

// Just the class and the file name are carried over here; the mappings and the scan date of this
// target are not.
std::unique_ptr<TStorageTarget> TStorageTarget::CreateCopy(const AnsiString& AFileName) const {
  auto Copy = QlCast<TStorageTarget>(CreateOfSameClass());
  Copy->SetFileName(AFileName);
  return Copy;
}

AnsiString TStorageTarget::GetFileDir() const { return StoredFileDir(FileName); }

// An equal name returns early, so FileNameChanged does not run and the target's name stays.
// FileName is assigned before the call because DocumentRenamed reads it.
void TStorageTarget::SetFileName(const AnsiString& Value) {
  if (Value == FileName) return;
  FileName = Value;
  FileNameChanged();
}

void TStorageTarget::SetFileName(AnsiString&& Value) {
  if (Value == FileName) return;
  FileName = std::move(Value);
  FileNameChanged();
}

AnsiString TStorageTarget::MakeRelativePath(const AnsiString& AFileName) const {
  const AnsiString Dir = GetFileDir();
  // Without a folder there is nothing to be relative to, and the name goes back as given.
  if (Dir.empty()) return AFileName;
  return StoredRelativePath(AFileName, Dir);
}

AnsiString TStorageTarget::MakeAbsolutePath(const AnsiString& AFileName) const {
  return StoredAbsolutePath(AFileName, GetFileDir());
}

}  // namespace ql
