/*
 * Loads ReportBuilder templates as binary form streams into VCL forms and, in a build, writes
 * localized copies of them. Each call of ProcessFile handles one file: it picks the form, checks
 * the signature and lets the form read the stream, and rewrite it when an output is given. The
 * target also owns a set of fonts that is saved with it and counts when two targets are compared.
 * Target and nodes alike need Initialize before use, since their constructors create no form.
 */
#include "targets/windows/rb_target.h"

#include "core/file_utils.h"
#include "core/fonts.h"
#include "core/format.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/localized_files.h"
#include "document/scan_build.h"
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

// Until this has run, FFonts and FForm are null, and GetFonts and GetForm dereference them without
// a check.
void TReportBuilderTarget::Initialize() {
  TFilesTarget::Initialize();
  FFonts = CreateVclFonts();
  FForm = QlCreate<TVclForm>();
  FForm->SetNode(this);
}

void TReportBuilderTarget::Assign(const TQlObject& Source) {
  TFilesTarget::Assign(Source);
  // A source of another type leaves the fonts as they are.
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

// Two targets of this type still differ when their fonts do, even if the base class finds them
// compatible.
bool TReportBuilderTarget::IsCompatible(const TNode& Other) const {
  if (!TFilesTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TReportBuilderTarget*>(&Other);
  return Target && FFonts->Equals(*Target->FFonts);
}

// The index is ignored because GetFileDataCount gives 1.
TTargetFileData TReportBuilderTarget::GetFileData(int) const { return {res::SReportBuilderFiles, u"rtm"}; }

bool TReportBuilderTarget::IsFixedCharsetFont(const WideString& FontName) const {
  return IsVclFixedCharsetFont(FontName);
}

TQlEncodingFamilies TReportBuilderTarget::GetEncodingFamilies() const { return EncodingFamilies({efAnsi}); }

void TReportBuilderTarget::StartScanTask() {
  if (TTask* Task = ScanTaskOf(*this)) Task->WriteLn();
}

void TReportBuilderTarget::ProcessFile(const AnsiString& AFileName, int Mode) {
  TFilesTarget::ProcessFile(AFileName, Mode);
  TVclForm* Form = FForm.get();
  if (AFileName != FileName) {
    auto* Node = dynamic_cast<TReportBuilderNode*>(
        FindOrCreateNode(Utf8ToWide(MakeRelativePath(AFileName)), &TReportBuilderNode::StaticClass()));
    if (Node) Form = &Node->GetForm();
  }
  TDocument* Document = GetDocument();
  // Both conditions must hold: a nonzero Mode outside a document build still only scans.
  const bool Building = Mode != 0 && Document && Document->IsBuilding();
  TTask* Task = ScanTaskOf(*this);
  // The localized copy is made in memory and written once whole: a report that fails to read
  // leaves no cut copy behind, nor replaces the copy of an earlier build.
  std::unique_ptr<TMemoryStream> Output;
  AnsiString OutputFile;
  if (Building) {
    const TLanguage* Language = Document->GetCurrentLanguage();
    OutputFile = GetLocalizedFile().GetCurrentLocalizedFileName(AFileName, false);
    if (Task)
      Task->WriteCreating(Utf8ToWide(AFileName), Utf8ToWide(OutputFile), false,
                          Language ? Language->GetEnglishName() : WideString());
    Output = std::make_unique<TMemoryStream>();
  } else if (Task) {
    Task->WriteScanning(Utf8ToWide(AFileName), false);
  }
  TFileStream Input(AFileName, TFileMode::fmOpenRead);
  // The length is tested first, so a file under four bytes gets the same error as one with a wrong
  // signature. Reading also moves Input past the signature, which is why the copy gets its own
  // below.
  if (Input.Remaining() < 4 || Input.ReadBytes(4) != "TPF0")
    throw Exception(Format(res::SNotReportBuilderFile, {Utf8ToWide(AFileName)}));
  if (Output) Output->WriteBytes("TPF0");
  // Output is null in a scan, so the form gets mode 0 and no stream to write to.
  Form->ProcessFormStream(Building ? 1 : 0, Input, Output.get());
  if (!Output) return;
  Output->WriteByte(0);
  // The folder is made only once the whole report has been processed, so a failed read does not
  // create it either.
  CreateFolderPath(std::filesystem::path(OutputFile).parent_path().string());
  Output->SaveToFile(OutputFile);
}

void TReportBuilderTarget::SetFonts(const TChangeFonts& Value) {
  // Equal fonts return early, so Changed is called only for a real difference, also when Assign
  // comes through here.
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
