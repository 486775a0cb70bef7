#include "Utils/qpr2q7p/qpr_project.h"

#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/native_xml.h"
#include "Utils/qpr2q7p/project_file.h"
#include "Utils/qpr2q7p/qpr_target.h"
#include "core/format.h"
#include "core/task.h"
#include "core/time_stamp.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/targets.h"

namespace ql {

namespace {

// The document is closed (not detached node by node) also when loading raised.
struct TDocumentCloser {
  void operator()(TDocument* Document) const { TDocument::Close(std::unique_ptr<TDocument>(Document)); }
};

}  // namespace

TQPRProject::TQPRProject(WideString AFileName) : FileName(std::move(AFileName)) {
  FTask = std::make_unique<TTask>();
  FPreviousTask = GlobalTask();
  SetGlobalTask(FTask.get());
}

TQPRProject::~TQPRProject() {
  FTask.reset();
  SetGlobalTask(FPreviousTask);
}

void TQPRProject::Log(const WideString& Caption, const WideString& Text) const {
  if (OnLog) OnLog(Caption, Text);
}

void TQPRProject::Save(const WideString& NewFileName) {
  if (OnProgress) FTask->OnProgress = [this](TTask& Task) { OnProgress(Task.Percent()); };
  std::unique_ptr<TNativeXml> Xml = CreateProjectDocument();
  // The rows go from the loaded document straight into the file: it lives until written.
  std::unique_ptr<TDocument, TDocumentCloser> Document(LoadDocument().release());
  FillProject(*Document, Xml->GetRoot(), true);
  Log(res::SWritingProject, NewFileName);
  // Readable form, written through a temporary file: an existing file survives a failure.
  SaveProjectDocument(*Xml, std::filesystem::path(WideToUtf8(NewFileName)));
}

void TQPRProject::ConvertDocument(TXmlNode* Root) {
  std::unique_ptr<TDocument, TDocumentCloser> Document(LoadDocument().release());
  FillProject(*Document, Root, false);
}

std::unique_ptr<TDocument> TQPRProject::LoadDocument() {
  std::unique_ptr<TDocument, TDocumentCloser> Document(QlCreate<TDocument>().release());
  Log(res::SReadingProject, FileName);
  Document->LoadFromFile(WideToUtf8(FileName));
  // The reader's tag tree is gone: its memory goes back to the heap for the new tree.
  XmlReleasePool();
  Log(res::SFound, Format(res::STargetsFound, {Document->GetNodeCount()}));
  Log(res::SFound, Format(res::SLanguagesFound, {Document->GetLanguageCount()}));
  if (FTask->Warnings() > 0) Log(res::SWarningCaption, Format(res::SOpenWarnings, {FTask->Warnings()}));
  // Errors of loading are reported as a warning of the conversion.
  if (FTask->Errors() > 0) Log(res::SWarningCaption, Format(res::SOpenErrors, {FTask->Errors()}));
  return std::unique_ptr<TDocument>(Document.release());
}

void TQPRProject::FillProject(TDocument& Document, TXmlNode* Root, bool Streamed) {
  for (int I = 0; I < Document.GetNodeCount(); ++I)
    if (TTarget* Target = Document.GetTarget(I)) ConvertTarget(*Target, Root, Streamed);
  if (!Root) return;

  TXmlNode* Languages = Root->NewChild(u"languages");
  for (int I = 0; I < Document.GetLanguageCount(); ++I)
    if (const TLanguage* Language = Document.GetLanguage(I)) AddLanguageElement(*Languages, Language->GetId());

  TXmlNode* Excludes = Root->FindOrNewChild(u"excludes");
  const TFieldList& Natives = Document.GetExcludedNatives();
  for (int I = 0; I < Natives.GetCount(); ++I) {
    const TField* Native = Natives.GetField(I);
    if (Native && Native->IsString()) AddNativeExclude(*Excludes, Native->GetText());
  }
  AddProjectInfos(*Root, FileName, CurrentDateTime(false));
}

void TQPRProject::ConvertTarget(TTarget& Target, TXmlNode* Root) { ConvertTarget(Target, Root, false); }

void TQPRProject::ConvertTarget(TTarget& Target, TXmlNode* Root, bool Streamed) {
  TQPRTarget Converter(Target);
  if (Converter.GetKind() == ckNone) {
    Log(res::SCantConvertTarget, Converter.GetOldKind());
    return;
  }
  Converter.CollectRows();
  if (Root) {
    Converter.WriteTargetXml(Root->FindOrNewChild(u"targets"), Streamed);
    Converter.WriteContextExcludes(Root->FindOrNewChild(u"excludes"));
  }
  if (OnTarget) {
    TTargetInfo Info;
    Info.Converted = Converter.GetKind() != ckNone;
    Info.OldKind = Converter.GetOldKind();
    Info.NewKind = Converter.GetNewKind();
    Info.Rows = Converter.GetRowCount();
    OnTarget(Info);
  }
}

}  // namespace ql
