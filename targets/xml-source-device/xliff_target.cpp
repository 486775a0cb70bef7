#include "targets/xml-source-device/xliff_target.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/enum_names.h"
#include "core/format.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "core/code_pages.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/str_utils.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/localized_files.h"
#include "forms/rad_control.h"
#include "forms/rad_menus.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

const TEnumNames& XliffDataTypeValueNames() {
  static const TEnumNames Names{
      "xdtUnknown", "xdtAsp", "xdtC", "xdtCdf", "xdtCfm", "xdtCpp", "xdtCSharp", "xdtCString", "xdtCsv",
      "xdtDatabase", "xdtDocumentFooter", "xdtDocumentHeader", "xdtFiledialog", "xdtForm", "xdtHtml",
      "xdtHtmlBody", "xdtIni", "xdtInterLeaf", "xdtJavaClass", "xdtJavaPropertyreSourceBundle",
      "xdtJavaListResourceBundle", "xdtJavaScript", "xdtJScript", "xdtLayout", "xdtLisp", "xdtMargin",
      "xdtMenuFile", "xdtMessageFile", "xdtMif", "xdtMimetype", "xdtMo", "xdtMsglib", "xdtPageFooter",
      "xdtPageHeader", "xdtParameters", "xdtPascal", "xdtPhp", "xdtPlainText", "xdtPo", "xdtReport",
      "xdtResources", "xdtResx", "xdtRtf", "xdtSgml", "xdtSgmlDtd", "xdtSvg", "xdtVBScript", "xdtWarning",
      "xdtWinRes", "xdtXhtml", "xdtXml", "xdtXmlDtd", "xdtXsl", "xdtXul"};
  return Names;
}

namespace {

WideString CurrentLanguageText(const TNode& Node) {
  const TDocument* Document = Node.GetDocument();
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  if (!Language) return {};
  return Language->LocalizedName.empty() ? Language->GetEnglishName() : Language->LocalizedName;
}

bool Building(const TNode& Node) {
  const TDocument* Document = Node.GetDocument();
  return Document && Document->GetProcessMode() == pmBuild;
}

// The text of the unit's first "source" child ('' when it has none).
WideString SourceText(const TQlXmlTag& Unit) {
  const TQlXmlTag* Source = Unit.FindChild(u"source");
  return Source ? Source->Text() : WideString();
}

// The unit's first "target" child, or a new one appended as its last child: before the white
// space that closes the unit, on a line of its own indented as the unit's last element.
TQlXmlTag& TargetElement(TQlXmlTag& Unit) {
  if (TQlXmlTag* Target = Unit.FindChild(u"target")) return *Target;
  const auto Children = Unit.Children();
  int At = static_cast<int>(Children.size());
  if (At > 0 && Children[At - 1]->Kind == xkWhiteSpace) --At;
  for (int I = At; I-- > 1;) {
    if (!IsElementTag(*Children[I])) continue;
    if (Children[I - 1]->Kind == xkWhiteSpace) Unit.AddChildAt(TQlXmlTag::CreateWhiteSpace(Children[I - 1]->Text()), At++);
    break;
  }
  return *Unit.AddChildAt(TQlXmlTag::CreateNamed(u"target"), At);
}

void WriteTarget(TQlXmlTag& Unit, const WideString& Text) { TargetElement(Unit).SetItemText(Text); }

std::vector<WideString> SplitFields(const WideString& Text) {
  std::vector<WideString> Fields;
  size_t Start = 0;
  for (;;) {
    const size_t End = Text.find(u';', Start);
    Fields.push_back(Text.substr(Start, End == WideString::npos ? WideString::npos : End - Start));
    if (End == WideString::npos) return Fields;
    Start = End + 1;
  }
}

int32_t FieldInt(const std::vector<WideString>& Fields, size_t Index) {
  if (Index >= Fields.size()) return 0;
  return std::max<int32_t>(0, StrToIntDef(Fields[Index], 0));
}

void ReadGeometry(TRadControl& Control, TQlXmlTag& Element, bool Build) {
  TQlXmlAttributes& A = Element.Attributes();
  if (const TQlXmlAttribute* Coord = A.Find(u"coord"); Coord && !Coord->GetValue().empty()) {
    const std::vector<WideString> Fields = SplitFields(Coord->GetValue());
    Control.SetNativeLeft(FieldInt(Fields, 0));
    Control.SetNativeTop(FieldInt(Fields, 1));
    Control.SetNativeClientWidth(FieldInt(Fields, 2));
    Control.SetNativeClientHeight(FieldInt(Fields, 3));
    if (Build)
      A.WriteString(u"coord",
                    Format(u"%d;%d;%d;%d", {Control.GetLeft(), Control.GetTop(), Control.GetClientWidth(),
                                            Control.GetClientHeight()}),
                    false, {});
  }
  if (const TQlXmlAttribute* Font = A.Find(u"font"); Font && !Font->GetValue().empty()) {
    const std::vector<WideString> Fields = SplitFields(Font->GetValue());
    Control.SetParentFont(false);
    if (TLink* Link = Control.GetFontLink()) Link->ApplyExclusion(u"");
    const WideString SizeText = Fields.size() < 2 ? WideString() : Fields[1];
    const int32_t Size = StrToIntDef(SizeText, INT32_MIN);
    if (Size == INT32_MIN) throw EConvertError(Format(u"'%s' is not a valid integer value", {SizeText}));
    if (TValueFont* Native = Control.GetNativeFont()) {
      Native->SetName(Fields[0]);
      Native->SetSize(Size);
    }
    if (Build)
      A.WriteString(u"font", Format(u"%s;%d", {Control.GetFont().GetName(), Control.GetFont().GetIntSize()}), false,
                    {});
  }
}

}  // namespace

void TXliffNode::ScanUnits(TQlXmlTag* Tag) {
  if (!Tag) return;
  const bool Build = Building(*this);
  // Units come in the file's order: their links are sorted in once, at the end.
  const TLinkKeyScope LinkKeys(*this);
  for (TQlXmlTag* Child : Tag->Children()) {
    if (!IsElementTag(*Child)) continue;
    const TQlXmlAttributes& A = Child->Attributes();
    if (Child->Name() == u"trans-unit") {
      const WideString Source = SourceText(*Child);
      if (Source.empty()) continue;
      TXliffLink* Link = SetUnit(A.ReadString(u"id"), A.ReadString(u"restype"), Source);
      if (Build) WriteTarget(*Child, Link->GetDisplayText());
    } else if (Child->Name() == u"group") {
      const WideString ResType = A.ReadString(u"restype");
      WideString Name = A.ReadString(u"resname");
      if (Name.empty()) Name = A.ReadString(u"id");
      const TQlClass* Class = ResType == u"dialog" ? &TXliffFormNode::StaticClass()
                              : ResType == u"menu" ? &TXliffMenuNode::StaticClass()
                                                   : &TXliffGroupNode::StaticClass();
      auto* Node = dynamic_cast<TXliffNode*>(FindOrCreateNode(Name, static_cast<TNodeClass>(Class)));
      if (Node) Node->ScanGroup(*Child);
    }
  }
}

void TXliffGroupNode::ScanGroup(TQlXmlTag& Tag) {
  TXliffNode::ScanGroup(Tag);
  ScanUnits(&Tag);
}

void TXliffFileNode::ScanGroup(TQlXmlTag& Tag) {
  TXliffNode::ScanGroup(Tag);
  Language = Tag.Attributes().ReadString(u"source-language");
  ScanUnits(Tag.FindChild(u"body"));
  if (Building(*this)) {
    const TDocument* Document = GetDocument();
    Tag.Attributes().WriteString(
        u"target-language",
        Utf8ToWide(TLocalizedFile::LanguageCodeForCoding(Document->GetCurrentLanguage(), lfcIso, "-")), true, {});
  }
}

void TXliffFormNode::ScanGroup(TQlXmlTag& Tag) {
  const bool Build = Building(*this);
  TXliffForm& Form = *FForm;
  Form.SetName(GetName());
  Form.MarkUsed();
  ReadGeometry(Form, Tag, Build);
  auto* Target = dynamic_cast<TRadTarget*>(GetTarget());
  const TLanguage* Current = GetDocument() ? GetDocument()->GetCurrentLanguage() : nullptr;
  for (TQlXmlTag* Unit : Tag.Children()) {
    if (!IsElementTag(*Unit) || Unit->Name() != u"trans-unit") continue;
    const TQlXmlAttributes& A = Unit->Attributes();
    const WideString ResType = A.ReadString(u"restype");
    WideString Id = A.ReadString(u"id");
    if (Id.empty()) Id = A.ReadString(u"resname");
    const WideString Source = SourceText(*Unit);
    WideString Text = Source;
    if (ResType == u"caption") {
      Form.SetNativeText(Source);
      Text = Form.GetDisplayText();
    } else {
      bool Excluded = false;
      const AnsiString TypeName = WideToUtf8(ResType);
      const TQlClass* Class = Target ? Target->MapComponentClass(&Form, TypeName, Excluded) : nullptr;
      TRadComponent* Component = Form.FindChildComponent(Id, TypeName);
      if (Component && Class && &Component->ClassType() != Class) {
        Component->SetStale(true);
        Component = nullptr;
      } else if (Component) {
        Component->MarkUsed();
      }
      if (!Component && Class && !Id.empty()) {
        std::unique_ptr<TRadComponent> Created = QlCast<TRadComponent>(Class->Create());
        Component = Created.get();
        Component->SetParent(&Form);
        Created.release();  // the form owns it now
        Component->SetNode(this);
        Component->SetName(Id);
        Component->SetTypeName(TypeName);
        Changed();
      }
      if (auto* Control = dynamic_cast<TRadControl*>(Component)) {
        Control->SetNativeText(Source);
        Text = Control->GetDisplayText();
        ReadGeometry(*Control, *Unit, Build);
      }
    }
    if (Build) {
      TQlXmlTag& TargetTag = TargetElement(*Unit);
      TargetTag.SetItemText(Text);
      if (Current) TargetTag.SetLang(Utf8ToWide(Current->GetId()));
    }
  }
}

void TXliffTarget::Scan(int) {
  TTask* Task = GlobalTask();
  const TDocument* Document = GetDocument();
  const bool Build = Document && Document->GetProcessMode() == pmBuild;
  const AnsiString Output =
      Build ? GetLocalizedFile().GetLocalizedFileName(FileName, Document->GetCurrentLanguage(), false) : AnsiString();
  if (Task) {
    if (Build)
      Task->WriteCreating(Utf8ToWide(FileName), Utf8ToWide(Output), false, CurrentLanguageText(*this));
    else
      Task->WriteScanning(Utf8ToWide(FileName), false);
  }
  try {
    TQlXmlFile Xml;
    // Texts as read, white space included (a gettext string may end in a line break); the
    // copy keeps the file's own layout.
    Xml.Options = xoPreserveWhiteSpace;
    Xml.LoadFromFile(ToSystemPath(FileName));
    if (Xml.Truncated || !Xml.Root()) throw XMLException(Format(res::SXmlFileTruncated, {Utf8ToWide(FileName)}));
    for (TQlXmlTag* Child : Xml.Root()->Children()) {
      if (!IsElementTag(*Child) || Child->Name() != u"file") continue;
      const AnsiString Original = MakeRelativePath(WideToUtf8(Child->Attributes().ReadString(u"original")));
      auto* Node = dynamic_cast<TXliffNode*>(FindOrCreateNode(Utf8ToWide(Original), &TXliffFileNode::StaticClass()));
      if (Node) Node->ScanGroup(*Child);
    }
    if (Build) {
      if (Xml.TextFile().GetFormat() == tffAnsi && Document->GetCurrentLanguage()) {
        const std::string Encoding = EncodingNameOfScript(Document->GetCurrentLanguage()->GetScript(),
                                                          TQlEncodingFamilies(1) << EncodingFamilyOfCodePage(Xml.TextFile().GetCodePage()));
        if (!Encoding.empty()) Xml.TextFile().SetEncoding(Encoding);
      }
      if (!Xml.TextFile().GetByteOrderMarkFound()) Xml.TextFile().ByteOrderMark = bomUtf16Only;
      Xml.SaveToFile(ToSystemPath(Output));
    }
    if (Task) Task->WriteOK();
  } catch (const ECancelException&) {
    throw;
  } catch (const Exception& E) {
    if (Task) Task->WriteException(E);
  }
}

// ---- TXliffLink -----------------------------------------------------------------------------

void TXliffLink::Assign(const TQlObject& Source) {
  TStringLink::Assign(Source);
  if (const auto* Other = dynamic_cast<const TXliffLink*>(&Source)) ResType = Other->ResType;
}

void TXliffLink::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TStringLink::WriteAttributes(Attributes);
  Attributes.WriteString(u"restype", ResType, true, {});
}

void TXliffLink::ReadFromTag(const TQlXmlTag& Tag) {
  TStringLink::ReadFromTag(Tag);
  ResType = Tag.Attributes().ReadString(u"restype");
}

// ---- TXliffNode -----------------------------------------------------------------------------

void TXliffNode::Assign(const TQlObject& Source) {
  TCustomNode::Assign(Source);
  if (const auto* Other = dynamic_cast<const TXliffNode*>(&Source)) {
    DataType = Other->DataType;
    DataTypeValue = Other->DataTypeValue;
  }
}

void TXliffNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TCustomNode::WriteAttributes(Attributes);
  Attributes.WriteEnum(u"datatype", &XliffDataTypeValueNames(), DataType, true, xdtUnknown);
  if (DataType == xdtUnknown) Attributes.WriteString(u"datatypevalue", DataTypeValue, true, {});
}

void TXliffNode::ReadFromTag(const TQlXmlTag& Tag) {
  TCustomNode::ReadFromTag(Tag);
  // By name or, in older projects, by number.
  DataType = Tag.Attributes().ReadEnumValue(u"datatype", XliffDataTypeValueNames(), xdtUnknown);
  if (DataType == xdtUnknown) DataTypeValue = Tag.Attributes().ReadString(u"datatypevalue");
}

void TXliffNode::ScanGroup(TQlXmlTag& Tag) { SetDataTypeValue(Tag.Attributes().ReadString(u"datatype")); }

void TXliffNode::SetDataTypeValue(const WideString& Text) {
  if (Text == DataTypeValue) return;
  DataTypeValue = Text;
  DataType = TXliffFile::StrToDataType(Text);
}

TXliffDataType TXliffNode::GetEffectiveDataType() const {
  for (const TNode* Node = this; Node; Node = Node->GetParent()) {
    const auto* Xliff = dynamic_cast<const TXliffNode*>(Node);
    if (!Xliff) break;
    if (Xliff->DataType != xdtUnknown) return Xliff->DataType;
  }
  return xdtUnknown;
}

TXliffLink* TXliffNode::FindUnitLink(const WideString& Name) const {
  // The sorted list's search; only names that the list's order counts as equal but that differ
  // (in case, say) need the look through every link.
  TLink* Link = FindLink(Name, nullptr);
  if (!Link) return nullptr;
  if (Link->GetName() == Name) return dynamic_cast<TXliffLink*>(Link);
  for (int I = 0; I < GetLinkCount(); ++I)
    if (GetLink(I)->GetName() == Name) return dynamic_cast<TXliffLink*>(GetLink(I));
  return nullptr;
}

TXliffLink* TXliffNode::SetUnit(const WideString& Id, const WideString& ResType, const WideString& Source) {
  TXliffLink* Link = FindUnitLink(Id);
  if (!Link) {
    auto Created = QlCreate<TXliffLink>();
    Link = Created.get();
    Created->SetNameField(Id);
    Link->SetParent(this);
    Created.release();  // the node owns it now
  }
  Link->SetName(Id);
  Link->ResType = ResType;
  Link->SetNative(Source);
  return Link;
}

// ---- forms and menus ------------------------------------------------------------------------

double TXliffForm::GetUnitsPerPixelX() const {
  const auto* Node = dynamic_cast<const TXliffNode*>(GetNode());
  return Node && Node->GetEffectiveDataType() == xdtWinRes ? static_cast<double>(0.6666667f) : 1.0;
}

TXliffFormNode::~TXliffFormNode() { FForm.reset(); }

void TXliffFormNode::Initialize() {
  TXliffGroupNode::Initialize();
  FForm = QlCreate<TXliffForm>();
  FForm->SetNode(this);
}

TXliffMenuNode::~TXliffMenuNode() { FMenu.reset(); }

void TXliffMenuNode::Initialize() {
  TXliffGroupNode::Initialize();
  FMenu = QlCreate<TRadMainMenu>();
  FMenu->SetNode(this);
}

TElement* TXliffMenuNode::GetRootElement() const { return FMenu.get(); }

// ---- TXliffFileNode -------------------------------------------------------------------------

void TXliffFileNode::Assign(const TQlObject& Source) {
  TXliffNode::Assign(Source);
  if (const auto* Other = dynamic_cast<const TXliffFileNode*>(&Source)) Language = Other->Language;
}

void TXliffFileNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TXliffNode::WriteAttributes(Attributes);
  Attributes.WriteString(u"language", Language, true, {});
}

void TXliffFileNode::ReadFromTag(const TQlXmlTag& Tag) {
  TXliffNode::ReadFromTag(Tag);
  Language = Tag.Attributes().ReadString(u"language");
}

// ---- TXliffTarget ---------------------------------------------------------------------------

TTargetFileData TXliffTarget::GetFileData(int) const { return {res::SXliffFiles, u"xlf"}; }

void TXliffTarget::StartScanTask() {
  if (TTask* Task = GlobalTask()) Task->WriteLn();
}

bool TXliffTarget::PrepareScan(int, int& StepCount) {
  StepCount = 1;
  return true;
}


}  // namespace ql
