#include "targets/windows/vb_targets.h"

#include "core/core_strings.h"
#include "core/enum_names.h"
#include "core/ql_lists.h"
#include "core/tokenizers.h"
#include "core/xml_tag.h"
#include "targets/windows/vb_forms.h"
#include "targets/windows/vcl_vb_strings.h"

namespace ql {

const TEnumNames& VbResourceNames() {
  static const TEnumNames Names{"vrUnknown", "vrForm",   "vrUserControl", "vrPropertyPage",
                                "vrDesigner", "vrModule", "vrClass"};
  return Names;
}

AnsiString VbResourcesToText(TVbResources Set) {
  AnsiString Result;
  for (int I = 0; I < VbResourceNames().Count(); ++I) {
    if (!(Set & (1u << I))) continue;
    if (!Result.empty()) Result += ';';
    Result += VbResourceNames().NameOf(I);
  }
  return Result;
}

TVbResources TextToVbResources(std::string_view Text) {
  TVbResources Set = 0;
  TQlAnsiParser Parser(AnsiString(Text), qtNone, ';');
  while (!Parser.Eof()) {
    const int Ordinal = VbResourceNames().OrdinalOf(Parser.ReadToken());
    if (Ordinal >= 0) Set |= static_cast<TVbResources>(1u << Ordinal);
  }
  return Set;
}

// ---- TVbTarget --------------------------------------------------------------------------------

void TVbTarget::Assign(const TQlObject& Source) {
  TProjectTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TVbTarget*>(&Source)) {
    FDisabledResources = Other->FDisabledResources;
    FShowWysiwyg = Other->FShowWysiwyg;
    FCompile = Other->FCompile;
  }
}

void TVbTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TProjectTarget::WriteAttributes(Attributes);
  Attributes.WriteString(u"disabledresources", Utf8ToWide(VbResourcesToText(FDisabledResources)), true, {});
  Attributes.WriteBoolean(u"showwysiwyg", FShowWysiwyg, true, true);
  Attributes.WriteBoolean(u"compile", FCompile, true, true);
}

void TVbTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TProjectTarget::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  FDisabledResources = TextToVbResources(WideToUtf8(A.ReadString(u"disabledresources")));
  FShowWysiwyg = A.ReadBoolean(u"showwysiwyg", true);
  FCompile = A.ReadBoolean(u"compile", true);
}

bool TVbTarget::IsCompatible(const TNode& Other) const {
  if (!TProjectTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TVbTarget*>(&Other);
  return Target && Target->FDisabledResources == FDisabledResources && Target->FShowWysiwyg == FShowWysiwyg &&
         Target->FCompile == FCompile;
}

bool TVbTarget::PrepareScan(int, int& StepCount) {
  StepCount = 0;
  return true;
}

void TVbTarget::Scan(int) {}

void TVbTarget::SetDisabledResources(TVbResources Value) {
  if (Value == FDisabledResources) return;
  FDisabledResources = Value;
  Changed();
}

void TVbTarget::SetShowWysiwyg(bool Value) {
  if (Value == FShowWysiwyg) return;
  FShowWysiwyg = Value;
  Changed();
}

void TVbTarget::SetCompile(bool Value) {
  if (Value == FCompile) return;
  FCompile = Value;
  Changed();
}

TTargetFileData TVisualBasicProjectTarget::GetFileData(int) const { return {res::SVisualBasicProjectFiles, u"vbp"}; }

TTargetFileData TEmbeddedVisualBasicProjectTarget::GetFileData(int) const {
  return {res::SEmbeddedVisualBasicProjectFiles, u"ebp"};
}

// ---- TVisualBasicFormTarget -------------------------------------------------------------------

TVisualBasicFormTarget::TVisualBasicFormTarget() = default;

TVisualBasicFormTarget::~TVisualBasicFormTarget() { FForm.reset(); }

void TVisualBasicFormTarget::Initialize() {
  TFilesTarget::Initialize();
  FForm = QlCreate<TVbForm>();
  FForm->SetNode(this);
}

TElement* TVisualBasicFormTarget::GetRootElement() const { return FForm.get(); }

TTargetFileData TVisualBasicFormTarget::GetFileData(int Index) const {
  switch (Index) {
    case 0: return {res::SVisualBasicFormFiles, u"frm"};
    case 1: return {res::SVisualBasicCtlFiles, u"ctl"};
    case 2: return {res::SVisualBasicPagFiles, u"pag"};
    default: throw EListError(res::SListIndexError);
  }
}

void TVisualBasicFormTarget::CountFile(const AnsiString&, int) { AddScanCount(1); }

}  // namespace ql
