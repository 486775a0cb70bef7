// The pull reader: a file read element by element at the caller's pace, each element as the tree
// reader would read it; one run of the main loop counts the lines of the whole file.
#include "core/core_strings.h"
#include "core/task.h"
#include "core/xml_reader.h"

namespace ql {

std::unique_ptr<TQlXmlTag> TQlXmlFile::BeginPull(const std::filesystem::path& FileName, bool AllowEscape) {
  FReader.reset();
  FNodes.clear();
  FRoot = nullptr;
  FTagsNumbered = -1;
  FTextFile->OpenRead(FileName);
  FEntities->BaseFolder = TReader::FolderOfPath(FileName);
  FReader = std::make_unique<TReader>(*this);
  TReader& R = *FReader;
  R.LinesFile = FileName;
  Cancelled = false;
  Truncated = false;
  FEntities->ExpandedChars = 0;
  FEntities->ExpandedKinds = ExpandEntities;
  if (TQlProgress* Progress = R.Progress) {
    R.PullProgress = Progress;
    R.PullSavedEscape = Progress->AllowEscape;
    Progress->Cancelled = false;
    Progress->AllowEscape = AllowEscape;
  }
  // The main loop of a pull session stops at each start tag at the level the caller streams.
  R.Pulling = true;
  R.Loop = TReader::LoopFor(DeclarationOnly ? TReader::xrDeclaration : TReader::xrPull, WellFormed);
  R.Run = &R.PullRun;
  std::unique_ptr<TQlXmlTag> Root = PullElement();
  R.RootPulled = true;
  return Root;
}

std::unique_ptr<TQlXmlTag> TQlXmlFile::PullElement() {
  if (!FReader || !FReader->Pulling) throw Exception(res::SXmlNotInProcessMode);
  FReader->Pulled.reset();
  ParseMain(nullptr);
  return std::move(FReader->Pulled);
}

void TQlXmlFile::PullContent(TQlXmlTag& Element) {
  if (!FReader || !FReader->Pulling) throw Exception(res::SXmlNotInProcessMode);
  if (Element.Kind == xkElement) ParseMain(&Element);
}

int32_t TQlXmlFile::MarkPlace() { return FReader ? FReader->MarkPlace(FReader->Pos) : 0; }

int TQlXmlFile::LineOfPlace(int32_t Place) { return FReader ? FReader->LineOfPlace(Place) : 0; }

void TQlXmlFile::EndPull() {
  FReader.reset();
  FTextFile->Close();
}

}  // namespace ql
