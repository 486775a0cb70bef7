/*
 * Mirrors one XML file as a tree of content items and, in a build, writes a localized copy of it.
 * Scan loads the file, passes its root to TXmlScan together with the build state, and in a build
 * saves that same in-memory document under the output name. The key rules decide what data the
 * items hold, so they have to be in place before the items are read and are applied to the tree
 * again whenever they change. The rules, the segmentation and the option bits pass through Assign,
 * IsCompatible, the two writers and ReadFromTag, and a new setting needs its place in them all.
 */
#include "targets/xml-source-device/xml_target.h"

#include <algorithm>
#include <cctype>

#include "core/enum_names.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/task.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "core/code_pages.h"
#include "core/file_utils.h"
#include "core/text_file.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/localized_files.h"
#include "document/scan_build.h"
#include "targets/xml-source-device/xml_scan.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

const TEnumNames& XmlEncodingFamilyNames() {
  static const TEnumNames Names{"efUtf8", "efUtf16Le", "efUtf16Be", "efUnicodeEscape", "efAnsi",
                                "efIso",  "efMac",     "efOem",     "efEbcdic",        "efOther"};
  return Names;
}

namespace {

// Bit is a position, not a mask: xoRemoveWhiteSpaces has the value 1, so its mask is 1 << 1 = 2.
// The other bits of Set keep their values whichever way the attribute reads.
void ReadBit(uint8_t& Set, int Bit, const TQlXmlAttributes& A, WideStringView Name, bool Default) {
  if (A.ReadBoolean(Name, Default))
    Set |= static_cast<uint8_t>(1 << Bit);
  else
    Set &= static_cast<uint8_t>(~(1 << Bit));
}

bool HasBit(uint8_t Set, int Bit) { return (Set >> Bit) & 1; }

// The markup the writer puts out as it stands: names, comments, instructions, CDATA sections and
// document types; texts too when they are written without escapes.
WideString WrittenMarkup(const TQlXmlFile& Xml, bool RawTexts) {
  WideString Markup;
  // An explicit stack replaces recursion, so a deeply nested file costs heap memory and not call
  // stack.
  std::vector<const TQlXmlTag*> Pending;
  // Nodes go on last to first, here and for the children below, so that they come off in document
  // order.
  for (int I = Xml.NodeCount(); I-- > 0;) Pending.push_back(Xml.GetNode(I));
  while (!Pending.empty()) {
    const TQlXmlTag& Tag = *Pending.back();
    Pending.pop_back();
    switch (Tag.Kind) {
      case xkElement:
      case xkEmptyElement:
        Markup += Tag.Name();
        Markup += u'\n';
        for (int A = 0; A < Tag.Attributes().Count(); ++A) {
          Markup += Tag.Attributes().GetItem(A)->Name();
          Markup += u'\n';
        }
        // With RawTexts the surrounding space counts too, since it is written without escapes like
        // the text itself.
        if (RawTexts) Markup += Tag.LeadingSpace() + Tag.Text() + Tag.TrailingSpace();
        break;
      case xkText:
        if (RawTexts) Markup += Tag.LeadingSpace() + Tag.Text() + Tag.TrailingSpace();
        break;
      case xkDeclaration:
      case xkWhiteSpace: break;
      default: Markup += Tag.Text();
    }
    // The line break keeps neighbouring pieces apart; it is plain ASCII and so does not sway the
    // check for the usual code pages.
    Markup += u'\n';
    const auto Children = Tag.Children();
    for (size_t I = Children.size(); I-- > 0;) Pending.push_back(Children[I]);
  }
  return Markup;
}

// Tells whether Markup can be written in Encoding without loss. Names that do not map to the
// tffAnsi format pass at once, and so does a name whose code page comes back as 0; only a real
// code page is tested against the characters.
bool EncodingHolds(std::string_view Encoding, const WideString& Markup) {
  if (TQlTextFile::FormatOfEncodingName(Encoding) != tffAnsi) return true;
  const TQlNamedCodePage Page = NamedCodePage(Encoding);
  return Page.CodePage == 0 || CodePageHolds(Markup, Page);
}

}  // namespace

TXmlTarget::TXmlTarget()
    : FKeys(QlCreate<TXmlTagKey>()), FSegmentation(QlCreate<TXmlSegmentation>()), FRoot(QlCreate<TXmlTag>()) {
  FRoot->SetNode(this);
}

TXmlTarget::~TXmlTarget() {
  // The items' links leave while the target's row list still lives.
  FRoot.reset();
}

// The base part is copied from any source, the rest only from another TXmlTarget. SetKeys and
// SetSegmentation copy into the objects this target owns, so the two targets share no rules
// afterwards.
void TXmlTarget::Assign(const TQlObject& Source) {
  TFileTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TXmlTarget*>(&Source)) {
    SetKeys(*Other->FKeys);
    SetSegmentation(*Other->FSegmentation);
    XmlOptions = Other->XmlOptions;
    EntityOptions = Other->EntityOptions;
    EncodingFamily = Other->EncodingFamily;
    Multilingual = Other->Multilingual;
  }
}

bool TXmlTarget::IsCompatible(const TNode& Other) const {
  if (!TFileTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TXmlTarget*>(&Other);
  return Target && Target->FKeys->Equals(*FKeys) && Target->FSegmentation->Equals(*FSegmentation) &&
         Target->XmlOptions == XmlOptions && Target->EntityOptions == EntityOptions &&
         Target->EncodingFamily == EncodingFamily && Target->Multilingual == Multilingual;
}

// The last argument of each WriteBoolean call repeats the default that ReadFromTag passes for the
// same name, such as true for "keepformat" and false for "file". Change both together.
void TXmlTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TFileTarget::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"keepformat", HasBit(XmlOptions, xoKeepFormat), true, true);
  Attributes.WriteBoolean(u"removewhitespaces", HasBit(XmlOptions, xoRemoveWhiteSpaces), true, false);
  Attributes.WriteBoolean(u"predefined", HasBit(EntityOptions, eoPredefined), true, true);
  Attributes.WriteBoolean(u"string", HasBit(EntityOptions, eoString), true, true);
  Attributes.WriteBoolean(u"file", HasBit(EntityOptions, eoFile), true, false);
  Attributes.WriteEnum(u"encodingfamily", &XmlEncodingFamilyNames(), EncodingFamily, true, efUtf8);
  Attributes.WriteBoolean(u"multilingual", Multilingual, true, false);
}

void TXmlTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  FKeys->SaveToXml(XmlFile, u"key");
  FSegmentation->SaveToXml(XmlFile, u"segmentation");
  TFileTarget::WriteChildren(XmlFile);
}

void TXmlTarget::ReadFromTag(const TQlXmlTag& Tag) {
  const TQlXmlAttributes& A = Tag.Attributes();
  Multilingual = A.ReadBoolean(u"multilingual", false);
  // Older projects name the Ansi family "efWindows".
  if (A.ReadString(u"encodingfamily") == u"efWindows")
    EncodingFamily = efAnsi;
  else
    EncodingFamily = A.ReadEnumValue(u"encodingfamily", XmlEncodingFamilyNames(), EncodingFamily);
  // Starting from zero also drops bits that neither of the two attributes covers.
  XmlOptions = 0;
  ReadBit(XmlOptions, xoKeepFormat, A, u"keepformat", true);
  ReadBit(XmlOptions, xoRemoveWhiteSpaces, A, u"removewhitespaces", false);
  EntityOptions = 0;
  ReadBit(EntityOptions, eoPredefined, A, u"predefined", true);
  ReadBit(EntityOptions, eoString, A, u"string", true);
  ReadBit(EntityOptions, eoFile, A, u"file", false);
  // The rules come first: every item reads its links by its rule's data type.
  if (const TQlXmlTag* Keys = Tag.FindChild(u"key")) {
    // Reading into a fresh object lets attributes absent from the tag fall back to their defaults
    // instead of the old values. The swap comes last, so an exception while reading leaves the
    // former rules in place. A tag without this child keeps the present rules.
    auto Read = QlCreate<TXmlTagKey>();
    Read->ReadFromTag(*Keys);
    FKeys = std::move(Read);
  }
  if (const TQlXmlTag* Segmentation = Tag.FindChild(u"segmentation")) {
    auto Read = QlCreate<TXmlSegmentation>();
    Read->ReadFromTag(*Segmentation);
    FSegmentation = std::move(Read);
  }
  TFileTarget::ReadFromTag(Tag);
  // The base reader has brought in the items by now, so the rules can be applied to the whole
  // tree.
  FRoot->ApplyKeys();
}

TTargetFileData TXmlTarget::GetFileData(int) const { return {res::SXmlFiles, u"xml"}; }

// Builds a set with one bit per family, bit F for family F, leaving out efUnicodeEscape.
TQlEncodingFamilies TXmlTarget::GetEncodingFamilies() const {
  TQlEncodingFamilies All = 0;
  for (int F = 0; F < EncodingFamilyCount; ++F)
    if (F != efUnicodeEscape) All |= TQlEncodingFamilies(1) << F;
  return All;
}

void TXmlTarget::StartScanTask() {
  if (TTask* Task = ScanTaskOf(*this)) Task->WriteLn();
}

bool TXmlTarget::PrepareScan(int, int& StepCount) {
  StepCount = 200;
  return true;
}

// An equal value returns early, so Scan can call this on every run without reporting a change that
// did not happen.
void TXmlTarget::SetOutputItems(TOutputItems Value) {
  if (Value == FOutputItems) return;
  FOutputItems = Value;
  Changed();
}

AnsiString TXmlTarget::GetOutputFileName() const {
  const TDocument* Document = GetDocument();
  // The all-languages file is the file of no language.
  if (Document && Document->GetOutputItem() == oiMultilingualFile)
    return GetLocalizedFile().GetLocalizedFileName(FileName, nullptr, false);
  return TFileTarget::GetOutputFileName();
}

// A localized file wins when both kinds are selected; without a document it is named for no
// language. An empty name is the answer when neither kind is selected.
AnsiString TXmlTarget::GetRunFileName() const {
  const TOutputItems Items = GetOutputItems();
  const TDocument* Document = GetDocument();
  if (Items.Contains(oiLocalizedFile))
    return GetLocalizedFile().GetLocalizedFileName(FileName, Document ? Document->GetCurrentLanguage() : nullptr, false);
  if (Items.Contains(oiMultilingualFile)) return GetLocalizedFile().GetLocalizedFileName(FileName, nullptr, false);
  return {};
}

void TXmlTarget::Scan(int) {
  TTask* Task = ScanTaskOf(*this);
  const TDocument* Document = GetDocument();
  const bool Building = Document && Document->GetProcessMode() == pmBuild;
  const bool AllLanguages = Building && Document->GetOutputItem() == oiMultilingualFile;
  if (Task) {
    Task->Write(GetScanCaption());
    Task->Write(u" ... ");
  }
  // The name is fixed before the scan, so a switch of the output items further down does not move
  // the file of the running build.
  const AnsiString Output = Building ? GetOutputFileName() : AnsiString();

  TQlXmlFile Xml;
  // Keeping the format takes precedence: with both bits set, white space is preserved and the
  // remove option has no effect.
  Xml.Options = HasBit(XmlOptions, xoKeepFormat) ? TQlXmlOptions(xoSplitWhiteSpace | xoPreserveWhiteSpace)
                : HasBit(XmlOptions, xoRemoveWhiteSpaces) ? xoSplitWhiteSpace
                                                          : TQlXmlOptions(0);
  Xml.ExpandEntities = EntityOptions & XmlExpandAll;
  // The file's own DTDs and entities, in its folder tree, load; others only when the setting
  // allows external documents.
  Xml.Entities().LocalFolder = Utf8ToWide(ToSystemPath(FileName).parent_path().string());
  Xml.LoadFromFile(ToSystemPath(FileName));
  // Thrown before any item is scanned or any output written, so a file cut short changes neither
  // the tree nor the built copy.
  if (Xml.Truncated || !Xml.Root()) throw XMLException(Format(res::SXmlFileTruncated, {Utf8ToWide(FileName)}));
  Xml.NumberTags();
  const std::string Encoding = Xml.GetEncoding();
  // What the file declares replaces the stored encoding and family; without a declaration both
  // stay as they were.
  if (!Encoding.empty()) {
    SetEncoding(Encoding);
    EncodingFamily = EncodingFamilyOfName(Encoding);
  }

  TXmlScan Scan(*this);
  Scan.Building = Building;
  Scan.AllLanguages = AllLanguages;
  Scan.ScanTag(*Xml.Root(), nullptr, 0, nullptr);
  // More than one language in the file makes the multilingual file the sole output item, replacing
  // the earlier choice.
  if (Scan.LanguagesMet.size() > 1) SetOutputItems(TOutputItems{oiMultilingualFile});

  WideString EncodingWarning;
  if (Building) {
    // The copy keeps the file's own spelling of its encoding and its want of a byte-order mark.
    // Texts and values take references for what the language's encoding lacks; markup cannot,
    // so markup that encoding cannot hold keeps the file in an encoding that holds it.
    const AnsiString Current = GetCurrentEncoding();
    if (!Current.empty() && !SameTextAscii(Current, Encoding)) {
      const WideString Markup = WrittenMarkup(Xml, !(Xml.ExpandEntities & XmlExpandPredefined));
      // Tries the language's encoding, then the file's own, then UTF-8. For example, an ISO-8859-1
      // file with an element named "é", built for windows-1251, stays in ISO-8859-1 and a warning
      // is reported, because windows-1251 has no "é".
      if (EncodingHolds(Current, Markup)) {
        Xml.SetEncoding(Current);
      } else {
        if (!EncodingHolds(Encoding, Markup)) Xml.SetEncoding("utf-8");
        EncodingWarning = Format(res::SXmlMarkupEncodingKept,
                                 {Utf8ToWide(Output), Utf8ToWide(Current), Utf8ToWide(Xml.GetEncoding())});
      }
    }
    if (!Xml.TextFile().GetByteOrderMarkFound()) Xml.TextFile().ByteOrderMark = bomUtf16Only;
    Xml.SaveToFile(ToSystemPath(Output));
  }
  // The scan collects flags and the warnings follow the OK, so each kind appears once per file
  // however many tags caused it.
  if (Task) {
    Task->WriteOK();
    if (Scan.LanguageSkipped) Task->WriteWarning(res::SXmlLanguageSkipped);
    if (Scan.CaseMismatch) Task->WriteWarning(res::SXmlLanguageCase);
    if (!EncodingWarning.empty()) Task->WriteWarning(EncodingWarning);
  }
}

// Equal rules return early, which also covers a call with this target's own keys. The items get
// their data before Changed runs, so whatever reacts to it finds the tree already matching the new
// rules.
void TXmlTarget::SetKeys(const TXmlTagKey& Value) {
  if (Value.Equals(*FKeys)) return;
  FKeys->Assign(Value);
  FRoot->ApplyKeys();
  Changed();
}

// Unlike SetKeys, this leaves the items as they are and just reports the change.
void TXmlTarget::SetSegmentation(const TXmlSegmentation& Value) {
  if (Value.Equals(*FSegmentation)) return;
  FSegmentation->Assign(Value);
  Changed();
}

}  // namespace ql
