/*
 * Reads, writes and looks up the parts of a project that stand for files, each class adding its
 * own attribute or element to what its base reads and writes. A folder's path is made absolute
 * against its group target when read and relative again when written, so the folder must already
 * stand under its group at both times; without a group the path passes through unchanged.
 * SetFileName derives the folder's name and output directory from that path. The folder's file
 * settings start from a row of defaults and are written only where they differ from it.
 */
#include "document/project_targets.h"

#include "core/file_utils.h"
#include "core/xliff_types.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document_strings.h"
#include "document/links.h"
#include "document/rows.h"

namespace ql {

// ---- TProjectTarget -------------------------------------------------------------------------

void TProjectTarget::Assign(const TQlObject& Source) {
  TExcludeTarget::Assign(Source);
  // A source of another class gives only what the base copies, and InitializationFunction keeps
  // its value.
  if (const auto* Target = dynamic_cast<const TProjectTarget*>(&Source))
    InitializationFunction = Target->InitializationFunction;
}

void TProjectTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TExcludeTarget::WriteAttributes(Attributes);
  Attributes.WriteString(u"initializationfunction", InitializationFunction, true, {});
}

void TProjectTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TExcludeTarget::ReadFromTag(Tag);
  InitializationFunction = Tag.Attributes().ReadString(u"initializationfunction");
}

WideString TProjectTarget::GetFilesLabel() const { return res::SProjectFilesLabel; }
int TProjectTarget::GetFileCountKind() const { return 0; }
int TProjectTarget::GetFileTypeCount() const { return 0; }
int TProjectTarget::GetFileType(int) const { return -1; }

// ---- TProjectGroupTarget --------------------------------------------------------------------

bool TProjectGroupTarget::CanOpenOriginal() const { return !GetMainFileName().empty(); }
bool TProjectGroupTarget::CanRun() const { return !GetMainFileName().empty(); }
TDateTime TProjectGroupTarget::GetBuildTime() const { return GetFileDateTime(GetMainFileName(), true); }
WideString TProjectGroupTarget::GetFileName() const { return Utf8ToWide(StoredFileName(FileName)); }

TProjectFolder* TProjectGroupTarget::GetFolder(int Index) const {
  // The cast gives null both for a missing node and for a node of another class, so either one
  // raises and callers never get nullptr.
  auto* Folder = dynamic_cast<TProjectFolder*>(GetNode(Index));
  if (!Folder) throw EInvalidCast(res::SInvalidCast);
  return Folder;
}

// Compares the whole held path, not the name shown, and takes the first match; nullptr when none
// fits. A node that is no folder ends the search with GetFolder's exception.
TProjectFolder* TProjectGroupTarget::FindFolder(const AnsiString& AFileName) const {
  const WideString Name = Utf8ToWide(AFileName);
  for (int I = 0; I < GetFolderCount(); ++I) {
    TProjectFolder* Folder = GetFolder(I);
    if (CompareFolded(Utf8ToWide(Folder->FileName), Name) == 0) return Folder;
  }
  return nullptr;
}

// ---- TProjectFolder -------------------------------------------------------------------------

TProjectFolder::TProjectFolder() {
  FLocalizedFile = std::make_unique<TLocalizedFile>();
  FLocalizedFile->Owner = this;
  // Row 0 is also what GetLocalizedFileDefaults returns here, so a new folder starts from the row
  // that Initialize and Clear go back to.
  FLocalizedFile->LoadDefaults(0);
}

TProjectFolder::~TProjectFolder() = default;

void TProjectFolder::Initialize() {
  TFolder::Initialize();
  ResetFileSettings();
}

void TProjectFolder::Clear() {
  TFolder::Clear();
  ResetFileSettings();
}

void TProjectFolder::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TFolder::WriteAttributes(Attributes);
  const TProjectGroupTarget* Group = dynamic_cast<const TProjectGroupTarget*>(GetTarget());
  const AnsiString Stored = Group ? Group->MakeRelativePath(FileName) : FileName;
  Attributes.WriteString(u"filename", Utf8ToWide(Stored), true, {});
}

void TProjectFolder::WriteChildren(TQlXmlFile& XmlFile) const {
  const int Row = GetLocalizedFileDefaults();
  if (!FLocalizedFile->IsDefault(Row)) {
    // The scope covers the save alone and ends with this block, before the base writes the
    // folder's other children.
    TLocalizedFile::TDefaultsRowScope Scope(static_cast<uint8_t>(Row));
    FLocalizedFile->SaveToXml(XmlFile, u"localizedfile");
  }
  // The base comes last so that the settings stand ahead of any "node" child: a streamed load
  // reads an element's head only up to the first of those.
  TFolder::WriteChildren(XmlFile);
}

void TProjectFolder::ReadFromTag(const TQlXmlTag& Tag) {
  TFolder::ReadFromTag(Tag);
  const AnsiString Stored = WideToUtf8(Tag.Attributes().ReadString(u"filename"));
  const TProjectGroupTarget* Group = dynamic_cast<const TProjectGroupTarget*>(GetTarget());
  // Runs after the base has read the tag, so a changed path also replaces the name the base may
  // have set.
  SetFileName(Group ? Group->MakeAbsolutePath(Stored) : Stored);
  // Read after SetFileName, which sets OutputDir: in the other order the derived directory would
  // overwrite any that the settings bring.
  FLocalizedFile->LoadFromXml(&Tag, u"localizedfile");
}

AnsiString TProjectFolder::GetDirectory() const { return GetFileDir(); }
int TProjectFolder::GetLocalizedFileDefaults() const { return 0; }
AnsiString TProjectFolder::GetFileDir() const { return StoredFileDir(FileName); }

// No target gives nullptr, but a target of another class raises, unlike the casts in the reading
// and writing above, which then just use the path as it is.
TProjectGroupTarget* TProjectFolder::GetGroupTarget() const {
  TTarget* Target = GetTarget();
  if (!Target) return nullptr;
  auto* Group = dynamic_cast<TProjectGroupTarget*>(Target);
  if (!Group) throw EInvalidCast(res::SInvalidCast);
  return Group;
}

void TProjectFolder::SetFileName(const AnsiString& Value) {
  // The same path again changes nothing, so a name or output directory set since then stays.
  if (Value == FileName) return;
  FileName = Value;
  const TProjectGroupTarget* Group = dynamic_cast<const TProjectGroupTarget*>(GetTarget());
  SetName(Utf8ToWide(Group ? Group->MakeRelativePath(FileName) : StoredFileName(FileName)));
  // GetDirectory works from FileName, so this has to follow the assignment above.
  FLocalizedFile->OutputDir = GetDirectory();
}

AnsiString TProjectFolder::MakeRelativePath(const AnsiString& AFileName) const {
  return StoredRelativePath(AFileName, GetFileDir());
}

void TProjectFolder::ResetFileSettings() { FLocalizedFile->LoadDefaults(GetLocalizedFileDefaults()); }

// ---- TDataNode ------------------------------------------------------------------------------

void TDataNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TNode::WriteAttributes(Attributes);
  // Unlike a folder's, this path is written and read back just as it is held, with no group to
  // resolve it.
  Attributes.WriteString(u"filename", Utf8ToWide(FileName), true, {});
}

void TDataNode::ReadFromTag(const TQlXmlTag& Tag) {
  TNode::ReadFromTag(Tag);
  FileName = WideToUtf8(Tag.Attributes().ReadString(u"filename"));
}

TStringLink* TDataNode::GetStringLink(int Index) const {
  auto* Link = dynamic_cast<TStringLink*>(GetLink(Index));
  if (!Link) throw EInvalidCast(res::SInvalidCast);
  return Link;
}

// Names must match exactly, case included, and the first of several equal ones wins. Each call
// walks the list, so adding 1000 different names through SetString to an empty node takes 0 + 1 +
// ... + 999 = 499,500 comparisons.
TStringLink* TDataNode::FindStringLink(const WideString& Name) const {
  for (int I = 0; I < GetStringLinkCount(); ++I) {
    TStringLink* Link = GetStringLink(I);
    if (Link->GetName() == Name) return Link;
  }
  return nullptr;
}

// Setting "A" to "x" and then to "y" leaves one link holding "y": the second call finds the first
// one's link and makes no other.
TStringLink* TDataNode::SetString(const WideString& Name, const WideString& Native) {
  TStringLink* Link = FindStringLink(Name);
  if (!Link) {
    // Created owns the link until it has its parent, so an exception from SetName frees it.
    auto Created = QlCreate<TStringLink>();
    Created->SetName(Name);
    Created->SetParent(this);
    Link = Created.release();  // the link list owns it now
  }
  Link->SetName(Name);
  Link->SetNative(Native);
  return Link;
}

void TDataNode::WriteXliff(TXliffFile& Xliff) const {
  for (int I = 0; I < GetStringLinkCount(); ++I) {
    const TStringLink* Link = GetStringLink(I);
    const TRow* Row = Link->GetRow();
    // A link without a row is still written, with an empty comment.
    Xliff.WriteTransUnit(Link->GetName(), Link->GetNative(), Row ? Row->GetComment() : WideString(),
                         Link->GetDisplayText());
  }
}

}  // namespace ql
