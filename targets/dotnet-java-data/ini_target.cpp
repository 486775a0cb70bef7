/*
 * Reads ini and InstallShield string table files line by line, gathers their values as string
 * links under one node per section, and when building writes the localized file in the same pass.
 * Scan drives a TIniScanner whose buffer holds the unread rest of the current line: text is either
 * copied to the output as it is consumed or held back and replaced by the link's text. A TIniKeys
 * list can narrow which keys become rows. That list and the white-space flag are stored as XML
 * with the target and decide whether two targets are compatible.
 */
#include "targets/dotnet-java-data/ini_target.h"

#include <memory>
#include <unordered_map>

#include "core/file_utils.h"
#include "core/format.h"
#include "core/task.h"
#include "core/xliff_types.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/scan_build.h"
#include "targets/dotnet-java-data/bundle_targets.h"
#include "targets/dotnet-java-data/dnjd_strings.h"

namespace ql {

// ---- TIniKey / TIniKeys ---------------------------------------------------------------------

void TIniKey::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* Other = dynamic_cast<const TIniKey*>(&Source)) {
    Section = Other->Section;
    Key = Other->Key;
  }
}

bool TIniKey::Equals(const TQlObject& Obj) const {
  // Class descriptors are compared by address, so an object of a derived class is unequal even
  // with the same section and key.
  const auto* Other = dynamic_cast<const TIniKey*>(&Obj);
  return Other && &Other->ClassType() == &ClassType() && Section == Other->Section && Key == Other->Key;
}

void TIniKey::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  Attributes.WriteString(u"section", Section, true, {});
  Attributes.WriteString(u"indent", Key, true, {});  // the key name is stored under "indent"
}

void TIniKey::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  Section = Tag.Attributes().ReadString(u"section");
  Key = Tag.Attributes().ReadString(u"indent");
}

TIniKeys::TIniKeys() { FItems.Owns = true; }

void TIniKeys::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  const auto* Other = dynamic_cast<const TIniKeys*>(&Source);
  // Assigning a list to itself must stop here: the list owns its entries, and Clear would free the
  // ones about to be copied.
  if (!Other || Other == this) return;
  FItems.Clear();
  for (int I = 0; I < Other->Count(); ++I) Add(*Other->Items(I));
}

bool TIniKeys::Equals(const TQlObject& Obj) const {
  const auto* Other = dynamic_cast<const TIniKeys*>(&Obj);
  if (!Other || &Other->ClassType() != &ClassType() || Other->Count() != Count()) return false;
  // Compares position by position, so the same entries in another order make a different list.
  for (int I = 0; I < Count(); ++I)
    if (!Items(I)->Equals(*Other->Items(I))) return false;
  return true;
}

void TIniKeys::WriteChildren(TQlXmlFile& XmlFile) const {
  for (int I = 0; I < Count(); ++I) Items(I)->SaveToXml(XmlFile);
}

void TIniKeys::ReadFromTag(const TQlXmlTag& Tag) {
  TQlXmlObject::ReadFromTag(Tag);
  for (const TQlXmlTag* Child : Tag.Children()) {
    // Both element forms count, because a key has only attributes and may be stored as an empty
    // element. Entries are appended to those present, which is why TIniTarget::ReadFromTag starts
    // from a new list.
    if ((Child->Kind != xkElement && Child->Kind != xkEmptyElement) || Child->Name() != u"key") continue;
    auto Key = std::make_unique<TIniKey>();
    Key->ReadFromTag(*Child);
    FItems.Add(Key.release());
  }
}

void TIniKeys::Add(const TIniKey& Key) { FItems.Add(new TIniKey(Key.Section, Key.Key)); }

void TIniKeys::AddPair(const WideString& Section, const WideString& Key) { FItems.Add(new TIniKey(Section, Key)); }

// An empty part of an entry matches anything: section "Menu" with an empty key admits every key of
// [Menu]. Comparison is exact, including case. An empty list matches nothing, so Scan tests for it
// first and then takes all keys.
bool TIniKeys::Match(const WideString& Section, const WideString& Key) const {
  for (int I = 0; I < Count(); ++I) {
    const TIniKey* Entry = Items(I);
    if ((Entry->Section.empty() || Entry->Section == Section) && (Entry->Key.empty() || Entry->Key == Key))
      return true;
  }
  return false;
}

// ---- TIniTarget -----------------------------------------------------------------------------

namespace {

// A value ends at its line's end: a line break written into it would start a new key or section
// line in the localized file. Each break (CR LF, CR or LF) is written as one space instead.
WideString OnOneLine(WideString Text) {
  size_t At = 0;
  while ((At = Text.find_first_of(u"\r\n", At)) != WideString::npos) {
    // CR LF counts as one break: "a\r\nb" becomes "a b", while "a\n\nb" gets two spaces.
    const size_t Length = Text[At] == u'\r' && At + 1 < Text.size() && Text[At + 1] == u'\n' ? 2 : 1;
    Text.replace(At, Length, u" ");
    ++At;
  }
  return Text;
}

}  // namespace

TIniTarget::TIniTarget() : FKeys(std::make_unique<TIniKeys>()) {}

TIniTarget::~TIniTarget() = default;

void TIniTarget::Assign(const TQlObject& Source) {
  TFileTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TIniTarget*>(&Source)) {
    SetIgnoreWhiteSpaces(Other->FIgnoreWhiteSpaces);
    SetKeys(*Other->FKeys);
  }
}

void TIniTarget::Clear() {
  TFileTarget::Clear();
  FIgnoreWhiteSpaces = true;
}

bool TIniTarget::IsCompatible(const TNode& Other) const {
  if (!TFileTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TIniTarget*>(&Other);
  // Another flag or key list can yield other values or rows from the same file, so either
  // difference makes the targets incompatible.
  return Target && Target->FIgnoreWhiteSpaces == FIgnoreWhiteSpaces && Target->FKeys->Equals(*FKeys);
}

void TIniTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TFileTarget::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"ignorewhitespaces", FIgnoreWhiteSpaces, true, true);
}

void TIniTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  FKeys->SaveToXml(XmlFile);
  TFileTarget::WriteChildren(XmlFile);
}

void TIniTarget::ReadFromTag(const TQlXmlTag& Tag) {
  FIgnoreWhiteSpaces = Tag.Attributes().ReadBoolean(u"ignorewhitespaces", true);
  TFileTarget::ReadFromTag(Tag);
  if (const TQlXmlTag* Keys = Tag.FindChild(u"keys")) {
    // The list is read aside and then swapped in, so an exception while reading leaves the old one
    // whole. Without a "keys" child the present list stays.
    auto Read = std::make_unique<TIniKeys>();
    Read->ReadFromTag(*Keys);
    FKeys = std::move(Read);
  }
}

TTargetFileData TIniTarget::GetFileData(int Index) const {
  return Index == 0 ? TTargetFileData{res::SIniFiles, u"ini"} : TTargetFileData{res::SInstallShieldFiles, u"shl"};
}

void TIniTarget::StartScanTask() {
  if (TTask* Task = ScanTaskOf(*this)) Task->WriteLn();
}

bool TIniTarget::PrepareScan(int, int& StepCount) {
  // One step per line; a file that does not exist counts as 0 steps and is no failure here. The
  // 64-bit count is capped at INT32_MAX before it is narrowed to int.
  const int64_t Lines = StoredFileExists(FileName) ? TQlTextFile::CountLines(ToSystemPath(FileName)) : 0;
  StepCount = static_cast<int>(std::min<int64_t>(Lines, INT32_MAX));
  return true;
}

void TIniTarget::Scan(int) {
  TTask* Task = ScanTaskOf(*this);
  const bool Building = DocumentBuilds(*this);
  const AnsiString Output = Building ? GetOutputFileName() : AnsiString();
  if (Task) {
    if (Building)
      Task->WriteCreating(Utf8ToWide(FileName), Utf8ToWide(Output), false, CurrentLanguageName(*this));
    else
      Task->WriteScanning(Utf8ToWide(FileName), false);
  }

  auto Scanner = QlCreate<TIniScanner>();
  Scanner->OpenFile(this, FileName, Output, bomUtf8AndUtf16);
  WideString Section;
  // Keys come in the file's order: each section's links are sorted in once, at the end.
  std::unordered_map<TNode*, std::unique_ptr<TLinkKeyScope>> LinkKeys;
  while (!Scanner->Eof() && !(Task && Task->Cancel())) {
    Scanner->NextLine();
    // Taken before SkipBlanks, after which a line of blanks would look empty too and could be
    // dropped at the end of the file.
    const bool EmptyLine = Scanner->Buffer.empty();
    Scanner->SkipBlanks();
    TScanBuffer& Buffer = Scanner->Buffer;
    if (Buffer.empty()) {
      // nothing more on this line
    } else if (Buffer[0] == u'[') {
      // With "[" consumed, the position of "]" is also the length of the name: "Menu]" gives 4 and
      // the section "Menu". The "]" and what follows it are copied by the ReadRest after the
      // branches.
      Scanner->ReadChar(true);
      const size_t Close = Buffer.find(u']');
      if (Close == WideString::npos) throw Exception(Format(res::SInvalidIniFile, {Scanner->LineCount}));
      Section = Buffer.substr(0, Close);
      Scanner->ReadChars(static_cast<int>(Close), true);
    } else if (!Section.empty()) {
      // Reached only under a section with a name. Lines before the first header fall through and
      // are copied unchanged.
      WideString Key, Value;
      const size_t Equal = Buffer.find(u'=');
      if (Equal == WideString::npos) {
        Key = Scanner->ReadRest(true);
      } else {
        // For "Open = Go" this copies "Open " to the output, then "=" and the blank; Value is
        // "Go". Key is trimmed only afterwards, so the file keeps its spacing while the row is
        // named "Open".
        Key = Scanner->ReadChars(static_cast<int>(Equal), true);
        Scanner->ReadChar(true);
        if (FIgnoreWhiteSpaces) Scanner->SkipWhiteSpace(true);
        // Not copied yet: WriteText below puts out either this value or the text of its link.
        Value = Scanner->ReadRest(false);
      }
      WideTrimRightVar(Key);
      // A section that appears twice in the file gets the same node, and so finds its key scope
      // already made.
      TNode* Node = FindOrCreateNode(Section, &TIniNode::StaticClass());
      if (auto& Keys = LinkKeys[Node]; !Keys) Keys = std::make_unique<TLinkKeyScope>(*Node);
      WideString Text = Value;
      // A key without a name cannot be a row; its value stays as it is.
      if (!Key.empty() && (FKeys->Count() == 0 || FKeys->Match(Section, Key))) {
        const WideString Shown = Node->SetStringLink(Key, Value)->GetDisplayText();
        Text = OnOneLine(Shown);
        // The texts differ only if OnOneLine replaced a break, so the warning is limited to values
        // that were really altered, and to builds.
        if (Building && Task && Text != Shown) Task->WriteWarningFmt(res::SIniLineBreaksWritten, {Section, Key});
      }
      Scanner->WriteText(Text);
    }
    // Every line reaches the output with its line break; the empty line after the file's last
    // line break is none of the file's lines.
    Scanner->ReadRest(true);
    if (!Scanner->Eof() || !EmptyLine) Scanner->FlushOutput(true);
  }
  Scanner->CloseFiles();
  if (Task) Task->WriteOK();
}

void TIniTarget::SetIgnoreWhiteSpaces(bool Value) {
  if (Value == FIgnoreWhiteSpaces) return;
  FIgnoreWhiteSpaces = Value;
  Changed();
}

void TIniTarget::SetKeys(const TIniKeys& Value) {
  // An equal list returns early and does not call Changed; since order counts in Equals, a
  // reordered list does.
  if (Value.Equals(*FKeys)) return;
  FKeys->Assign(Value);
  Changed();
}

// ---- TIniNode -------------------------------------------------------------------------------

void TIniNode::ReadFromTag(const TQlXmlTag& Tag) {
  TNode::ReadFromTag(Tag);
  // The "section" attribute is only a fallback: a name that TNode has read is kept.
  if (GetNameField().empty()) {
    const WideString Section = Tag.Attributes().ReadString(u"section");
    if (!Section.empty()) SetName(Section);
  }
}

void TIniNode::WriteXliff(TXliffFile& Xliff) const {
  Xliff.BeginNamedGroup(GetNameField(), {});
  for (int I = 0; I < GetLinkCount(); ++I) WriteXliffUnit(Xliff, GetLink(I));
  Xliff.EndGroup();
}

// ---- TIniScanner ----------------------------------------------------------------------------

bool TIniScanner::SkipComment() {
  // Only a ";" at the front of the unread text starts a comment; one further along is left alone.
  // True means the rest of the line has been consumed.
  if (Buffer.empty() || Buffer[0] != u';') return false;
  ReadRest(true);
  return true;
}

}  // namespace ql
