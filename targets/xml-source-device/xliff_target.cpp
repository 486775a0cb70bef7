#include "targets/xml-source-device/xliff_target.h"

#include "core/enum_names.h"
#include "core/format.h"
#include "core/task.h"
#include "core/xml_tag.h"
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

void TXliffNode::ScanGroup(const TQlXmlTag& Tag) { SetDataTypeValue(Tag.Attributes().ReadString(u"datatype")); }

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

void TXliffTarget::Scan(int) { throw Exception(Format(res::SScanNotAvailable, {WideString(res::SXliffFile)})); }

}  // namespace ql
