/*
 * Keeps the settings of Windows targets and their resource nodes, carries them to and from the
 * project XML, and derives from them the names of the files a build writes. The target classes
 * stack up: each one adds its own values to what its base copies, stores and compares. Initialize
 * has to run after construction and before other use, because it makes the font list and takes
 * defaults from virtual methods. Values at their default are left out of the XML, so the reading
 * and the writing side must agree on each default.
 */
#include "targets/windows/win_target.h"

#include <string>

#include "core/enum_names.h"
#include "core/fonts.h"
#include "core/format.h"
#include "core/format_items.h"
#include "core/task.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/options.h"
#include "document/platform_options.h"
#include "targets/windows/win_pe_checks.h"
#include "targets/windows/win_strings.h"

namespace ql {

// ---- TWindowsTarget ----------------------------------------------------------------------------

TWindowsTarget::TWindowsTarget()
    : FDisabledResources(std::make_unique<TWinResourceItems>()), FExcludedDataTypes(QlCreate<TDataTypes>()) {
  FExcludedDataTypes->RemoveAll();  // a data-type set starts full; this one starts empty
}

// Defined here because the header only forward-declares the font and data-type classes, and the
// unique pointers need their full definitions to delete them.
TWindowsTarget::~TWindowsTarget() = default;

// A constructor would reach only this class's CreateFonts, not an override such as that of
// TWindowsResourceBinaryTarget. Until this has run FFonts is null, while GetFonts, Assign and
// WriteChildren dereference it.
void TWindowsTarget::Initialize() {
  TFileTarget::Initialize();
  FFonts = CreateFonts();
  FFonts->Clear();  // keeps the purpose of a copied set, starts from its defaults
}

std::unique_ptr<TChangeFonts> TWindowsTarget::CreateFonts() const { return std::make_unique<TChangeFonts>(); }

void TWindowsTarget::Assign(const TQlObject& Source) {
  TFileTarget::Assign(Source);
  const auto* Other = dynamic_cast<const TWindowsTarget*>(&Source);
  // A source of another class has given its base part by now and leaves the three sets as they
  // are. The test for self keeps a list from being copied onto itself.
  if (!Other || Other == this) return;
  FFonts->Assign(*Other->FFonts);
  FDisabledResources->Assign(*Other->FDisabledResources);
  FExcludedDataTypes->Assign(*Other->FExcludedDataTypes);
}

void TWindowsTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  // An empty list writes no element at all, not an empty "resources".
  if (FDisabledResources->Count() > 0) {
    XmlFile.WriteStartTag(u"resources");
    for (int I = 0; I < FDisabledResources->Count(); ++I) FDisabledResources->Items(I)->SaveToXml(XmlFile, u"disabled");
    XmlFile.WriteEndTag(true);
  }
  if (FExcludedDataTypes->GetCount() > 0) FExcludedDataTypes->SaveToXml(XmlFile, u"excludeddatatypes");
  // Comes before the fonts are saved, so that what the document marks in the list goes into the
  // same save. A target without a document saves the list as it stands.
  if (TDocument* Document = GetDocument()) Document->MarkChangedFonts(*FFonts);
  FFonts->SaveToXml(XmlFile, u"fonts");
  TFileTarget::WriteChildren(XmlFile);
}

void TWindowsTarget::ReadFromTag(const TQlXmlTag& Tag) {
  // Without a "resources" element the present list stays; with one, the list is replaced, not
  // added to.
  if (const TQlXmlTag* Resources = Tag.FindChild(u"resources")) {
    FDisabledResources->Clear();
    for (const auto& Child : Resources->Children()) {
      // Accepts both an element with an end tag and an empty one, and passes over text, comments
      // and elements of other names.
      if ((Child->Kind != xkElement && Child->Kind != xkEmptyElement) || Child->Name() != u"disabled") continue;
      if (const TQlXmlAttribute* Kind = Child->Attributes().Find(u"kind")) {
        // The older form names a resource kind.
        int Ordinal = WinResourceKindNames().OrdinalOf(WideToUtf8(Kind->GetValue()));
        if (Ordinal < 0) Ordinal = rkUnknown;
        FDisabledResources->AddValue(TResourceValue::Number(ResourceTypeOf(static_cast<TWinResourceKind>(Ordinal))));
      } else {
        // The unique pointer holds the item while it is read, so an exception there frees it;
        // release then passes it to the owning list.
        auto Item = QlCreate<TWinResourceItem>();
        Item->ReadFromTag(*Child);
        FDisabledResources->Add(Item.release());
      }
    }
  }
  FExcludedDataTypes->LoadFromXml(&Tag, u"excludeddatatypes");
  FFonts->LoadFromXml(&Tag, u"fonts");
  // Runs last, as in WriteChildren, after this class has taken its own elements.
  TFileTarget::ReadFromTag(Tag);
}

bool TWindowsTarget::IsCompatible(const TNode& Other) const {
  if (!TFileTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TWindowsTarget*>(&Other);
  // The disabled types are compared index by index, so the same types in another order make two
  // targets incompatible.
  return Target && FFonts->Equals(*Target->FFonts) && FDisabledResources->Equals(*Target->FDisabledResources) &&
         FExcludedDataTypes->Equals(*Target->FExcludedDataTypes);
}

bool TWindowsTarget::ExcludesDataType(TFieldClass FieldClass) const { return FExcludedDataTypes->Contains(FieldClass); }

// ---- TWinBinaryNode, TWinBinaryFolder ----------------------------------------------------------

void TWinBinaryNode::Assign(const TQlObject& Source) {
  TCustomNode::Assign(Source);
  if (const auto* Other = dynamic_cast<const TWinBinaryNode*>(&Source)) {
    ResKind = Other->ResKind;
    ResId = Other->ResId;
    ResName = Other->ResName;
  }
}

void TWinBinaryNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TCustomNode::WriteAttributes(Attributes);
  // Each default given here must match the one in ReadFromTag: a ResId of 0 is not written and
  // comes back as 0 only because the reader assumes 0 too.
  Attributes.WriteEnum(u"reskind", &WinResourceKindNames(), ResKind, true, rkCustom);
  Attributes.WriteInteger(u"resid", ResId, true, 0);
  Attributes.WriteString(u"resname", ResName, true, {});
}

void TWinBinaryNode::ReadFromTag(const TQlXmlTag& Tag) {
  TCustomNode::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  ResKind = A.ReadEnumValue(u"reskind", WinResourceKindNames(), rkCustom);
  ResId = static_cast<int32_t>(A.ReadInteger(u"resid", 0));
  ResName = A.ReadString(u"resname");
}

// Null when the node has no target or its target is not a Windows one.
TWindowsTarget* TWinBinaryNode::GetWindowsTarget() const { return dynamic_cast<TWindowsTarget*>(GetTarget()); }


// ---- TWindowsBinaryTarget ----------------------------------------------------------------------

void TWindowsBinaryTarget::Initialize() {
  TWindowsTarget::Initialize();
  // Replaces the member's initial true by the class's own default. WriteAttributes compares with
  // the same query, so an untouched target writes no "copyallresources".
  FCopyAllResources = GetDefaultCopyAllResources();
}

void TWindowsBinaryTarget::Assign(const TQlObject& Source) {
  TWindowsTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TWindowsBinaryTarget*>(&Source)) {
    FCopyAllResources = Other->FCopyAllResources;
    FRootResources = Other->FRootResources;
    FWriteEmbeddedResourceFile = Other->FWriteEmbeddedResourceFile;
  }
}

void TWindowsBinaryTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TWindowsTarget::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"copyallresources", FCopyAllResources, true, GetDefaultCopyAllResources());
  Attributes.WriteBoolean(u"rootresources", FRootResources, true, true);
  Attributes.WriteBoolean(u"writeembeddedresourcefile", FWriteEmbeddedResourceFile, true, false);
}

void TWindowsBinaryTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TWindowsTarget::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  FCopyAllResources = A.ReadBoolean(u"copyallresources", GetDefaultCopyAllResources());
  FRootResources = A.ReadBoolean(u"rootresources", true);
  FWriteEmbeddedResourceFile = A.ReadBoolean(u"writeembeddedresourcefile", false);
}

bool TWindowsBinaryTarget::IsCompatible(const TNode& Other) const {
  if (!TWindowsTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TWindowsBinaryTarget*>(&Other);
  return Target && Target->FCopyAllResources == FCopyAllResources && Target->FRootResources == FRootResources &&
         Target->FWriteEmbeddedResourceFile == FWriteEmbeddedResourceFile;
}

TTargetFileData TWindowsBinaryTarget::GetFileData(int Index) const {
  switch (Index) {
    case 0: return {res::SWindowsExecutableFiles, u"exe"};
    case 1: return {res::SWindowsLibraryFiles, u"dll"};
    case 2: return {res::SWindowsComponentFiles, u"ocx"};
    // Serves index 3, the last one under GetFileDataCount, and also any index out of range.
    default: return {res::SBorlandPackageFiles, u"bpl"};
  }
}

AnsiString TWindowsBinaryTarget::OutputFileName(uint8_t BuildMode, const TQlCulture* Language) const {
  const TLocalizedFile& Rule = GetLocalizedFile();
  switch (BuildMode) {
    case oiResourceFile: {
      // Chooses the folder and base name of the resource DLL: those of the source file, or those
      // of its localized copy.
      const AnsiString Source = FRootResources ? FileName : Rule.GetLocalizedFileName(FileName, Language, false);
      // The empty arguments stand where EmbeddedFileName passes the output folder, the owner
      // folder and the separators; Source already brings its folder, and only the language part is
      // added.
      return TLocalizedFile::BuildLocalizedFileName(Source, Language, "all", false, {}, {}, {}, {}, lfcWindows,
                                                    lfkExtension);
    }
    // No language is passed, since one file serves all of them.
    case oiMultilingualFile: return Rule.GetLocalizedFileName(FileName, nullptr, false);
    default: return Rule.GetLocalizedFileName(FileName, Language, false);
  }
}

AnsiString TWindowsBinaryTarget::GetOutputFileName() const {
  const TDocument* Document = GetDocument();
  // Build mode and language both come from the document; without one, the base class's name is
  // used.
  if (!Document) return TWindowsTarget::GetOutputFileName();
  return OutputFileName(Document->GetOutputItem(), Document->GetCurrentLanguage());
}

AnsiString TWindowsBinaryTarget::EmbeddedFileName() const {
  const TLocalizedFile& Rule = GetLocalizedFile();
  // With no language given, "emb" takes its place, and lfkDirectory makes it a folder: app.exe
  // becomes app.exe in "emb" under the output folder.
  return TLocalizedFile::BuildLocalizedFileName(FileName, nullptr, "emb", false, Rule.OutputDir, Rule.GetOwnerDir(),
                                                Rule.CountrySeparator, Rule.LocaleSeparator, Rule.Coding,
                                                lfkDirectory);
}

void TWindowsBinaryTarget::SetOutputItems(TOutputItems Value) {
  // As in the other setters, an equal value returns early, so Changed is called only for a real
  // change.
  if (Value == FOutputItems) return;
  FOutputItems = Value;
  Changed();
}

void TWindowsBinaryTarget::SetCopyAllResources(bool Value) {
  if (Value == FCopyAllResources) return;
  FCopyAllResources = Value;
  Changed();
}

void TWindowsBinaryTarget::SetRootResources(bool Value) {
  if (Value == FRootResources) return;
  FRootResources = Value;
  Changed();
}

void TWindowsBinaryTarget::SetWriteEmbeddedResourceFile(bool Value) {
  if (Value == FWriteEmbeddedResourceFile) return;
  FWriteEmbeddedResourceFile = Value;
  Changed();
}

void TWindowsBinaryTarget::ListResourceTypes(TWinResourceItems& Types) {
  // A file that does not exist adds nothing and raises no error.
  if (!StoredFileExists(FileName)) return;
  std::vector<TResourceValue> Found;
  try {
    // Collected in a separate list first, so a file that cannot be read leaves Types untouched. On
    // success the found types are added to what Types already holds.
    Found = ListPeResourceTypes(FileName);
  } catch (const Exception&) {
    throw Exception(Format(res::SNotValidPeFile, {Utf8ToWide(FileName)}));
  }
  for (const TResourceValue& Type : Found) Types.AddValue(Type);
}

// ---- TPlatformBinaryTarget ---------------------------------------------------------------------

namespace {
// Indexed by FPlatform and stored in project files as the "platform" value, so changing a text
// changes how saved projects are read.
const char16_t* const PlatformNames[2] = {u"32", u"CE"};
}

void TPlatformBinaryTarget::Assign(const TQlObject& Source) {
  TWindowsBinaryTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TPlatformBinaryTarget*>(&Source)) FPlatform = Other->FPlatform;
}

void TPlatformBinaryTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TWindowsBinaryTarget::WriteAttributes(Attributes);
  // SetPlatform takes any byte, and the array has two elements: a value of 2 or more is written as
  // "32" instead of reading past the end.
  Attributes.WriteString(u"platform", PlatformNames[FPlatform > 1 ? 0 : FPlatform], true, PlatformNames[0]);
}

void TPlatformBinaryTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TWindowsBinaryTarget::ReadFromTag(Tag);
  const WideString Name = Tag.Attributes().ReadString(u"platform", PlatformNames[0]);
  // Any name but "CE" gives 0, including one this code does not know.
  FPlatform = CompareFolded(Name, PlatformNames[1]) == 0 ? 1 : 0;
}

bool TPlatformBinaryTarget::IsCompatible(const TNode& Other) const {
  if (!TWindowsBinaryTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TPlatformBinaryTarget*>(&Other);
  return Target && Target->FPlatform == FPlatform;
}

TQlEncodingFamilies TPlatformBinaryTarget::GetEncodingFamilies() const { return EncodingFamilies({efUtf16Le}); }

void TPlatformBinaryTarget::SetPlatform(uint8_t Value) {
  if (Value == FPlatform) return;
  FPlatform = Value;
  Changed();
}

// ---- TWindowsResourceBinaryTarget, TVisualBasicBinaryTarget -------------------------------------

AnsiString TWindowsResourceBinaryTarget::GetKindName() const {
  return GetPlatformKind() == 1 ? "Windows CE binary file" : "Windows binary file";
}

WideString TWindowsResourceBinaryTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name,
                                                              bool Skip) const {
  // The reverse of TVisualBasicBinaryTarget, which returns nothing when Skip is true: for the same
  // Skip, only one of the two classes looks for a file.
  if (!Skip) return {};
  return LocateFile(Dir, GetFileExtensions(), {}, Name);
}

int TWindowsResourceBinaryTarget::CountFormatItems(const WideString& Text) const {
  // Uses the same CFormatItems rules as GetFormatItems; change both together, or the count and the
  // keys would no longer describe the same items.
  return CountFormatItemsOf(CFormatItems, Text);
}

// By index and type: a printf argument's index is its place, so a reordering is a change.
void TWindowsResourceBinaryTarget::GetFormatItems(const WideString& Text, std::vector<WideString>& Items) const {
  AppendFormatItemKeysOf(CFormatItems, Text, Items);
}

std::unique_ptr<TChangeFonts> TWindowsResourceBinaryTarget::CreateFonts() const {
  // Copies the user's Windows fonts if global options exist, otherwise starts a set for fpWindows.
  // Initialize clears the result, so the copy sets the purpose and not the entries.
  if (TOptions* Options = GlobalOptions()) return std::make_unique<TChangeFonts>(Options->GetWindows().GetFonts());
  return std::make_unique<TChangeFonts>(fpWindows);
}

// A located binary counts only when it imports the Visual Basic 6 run-time.
WideString TVisualBasicBinaryTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name,
                                                          bool Skip) const {
  if (Skip) return {};
  const WideString Found = LocateFile(Dir, GetFileExtensions(), {}, Name);
  // Nothing located, so there is no file whose imports could be checked.
  if (Found.empty()) return {};
  try {
    return IsVb6Binary(WideToUtf8(Found)) ? Found : WideString();
  } catch (const Exception&) {
    return {};  // no PE file, or unreadable: not a Visual Basic binary
  }
}

}  // namespace ql
