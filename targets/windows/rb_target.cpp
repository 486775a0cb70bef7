#include "targets/windows/rb_target.h"

#include "core/fonts.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_options.h"
#include "targets/windows/vcl_vb_strings.h"

namespace ql {

// ---- TReportBuilderTarget ---------------------------------------------------------------------

TReportBuilderTarget::TReportBuilderTarget() = default;

TReportBuilderTarget::~TReportBuilderTarget() {
  FForm.reset();
  FFonts.reset();
}

void TReportBuilderTarget::Initialize() {
  TFilesTarget::Initialize();
  FFonts = CreateVclFonts();
  FForm = QlCreate<TVclForm>();
  FForm->SetNode(this);
}

void TReportBuilderTarget::Assign(const TQlObject& Source) {
  TFilesTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TReportBuilderTarget*>(&Source); Other && Other != this)
    SetFonts(*Other->FFonts);
}

void TReportBuilderTarget::WriteChildren(TQlXmlFile& XmlFile) const {
  if (TDocument* Document = GetDocument()) Document->MarkChangedFonts(*FFonts);
  FFonts->SaveToXml(XmlFile, u"fonts");
  TFilesTarget::WriteChildren(XmlFile);
}

void TReportBuilderTarget::ReadFromTag(const TQlXmlTag& Tag) {
  FFonts->LoadFromXml(&Tag, u"fonts");
  TFilesTarget::ReadFromTag(Tag);
}

TElement* TReportBuilderTarget::GetRootElement() const { return FForm.get(); }

bool TReportBuilderTarget::IsCompatible(const TNode& Other) const {
  if (!TFilesTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TReportBuilderTarget*>(&Other);
  return Target && FFonts->Equals(*Target->FFonts);
}

TTargetFileData TReportBuilderTarget::GetFileData(int) const { return {res::SReportBuilderFiles, u"rtm"}; }

bool TReportBuilderTarget::IsFixedCharsetFont(const WideString& FontName) const {
  return IsVclFixedCharsetFont(FontName);
}

TQlEncodingFamilies TReportBuilderTarget::GetEncodingFamilies() const { return EncodingFamilies({efAnsi}); }

void TReportBuilderTarget::StartScanTask() {
  if (TTask* Task = GlobalTask()) Task->WriteLn();
}

void TReportBuilderTarget::SetFonts(const TChangeFonts& Value) {
  if (FFonts->Equals(Value)) return;
  FFonts->Assign(Value);
  Changed();
}

// ---- TReportBuilderNode -----------------------------------------------------------------------

TReportBuilderNode::TReportBuilderNode() = default;

TReportBuilderNode::~TReportBuilderNode() { FForm.reset(); }

void TReportBuilderNode::Initialize() {
  TCustomNode::Initialize();
  FForm = QlCreate<TVclForm>();
  FForm->SetNode(this);
}

TElement* TReportBuilderNode::GetRootElement() const { return FForm.get(); }

}  // namespace ql
