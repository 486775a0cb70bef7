#include "Utils/qpr2q7p/qpr_project.h"

#include <errno.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>

#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/native_xml.h"
#include "Utils/qpr2q7p/console_view.h"
#include "Utils/qpr2q7p/project_file.h"
#include "Utils/qpr2q7p/qpr_target.h"
#include "core/debug_log.h"
#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/small_utils.h"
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

// Bytes no XML text holds in its first bytes: control characters but TAB, LF and CR, in a file
// of single-byte units (UTF-16 and UTF-32 hold NULs and are left to the reader).
bool LooksBinary(const unsigned char* Data, size_t Size) {
  if (Size >= 2 && ((Data[0] == 0xFF && Data[1] == 0xFE) || (Data[0] == 0xFE && Data[1] == 0xFF))) return false;
  if (Size >= 2 && ((Data[0] == '<' && Data[1] == 0) || (Data[0] == 0 && Data[1] == '<'))) return false;
  if (Size >= 4 && Data[0] == 0 && Data[1] == 0 && (Data[2] == 0xFE || Data[2] == 0)) return false;
  for (size_t I = 0; I < Size; ++I)
    if (Data[I] < 0x20 && Data[I] != '\t' && Data[I] != '\n' && Data[I] != '\r') return true;
  return false;
}

// What a name that is no regular file names instead.
const char16_t* NotRegularKind(std::filesystem::file_type Type) {
  switch (Type) {
    case std::filesystem::file_type::fifo: return res::SNamedPipe;
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block: return res::SDevice;
    case std::filesystem::file_type::socket: return res::SSocket;
    default: return res::SSpecialFile;
  }
}

}  // namespace

WideString NoProjectFileReason(const WideString& FileName) {
  std::error_code Error;
  const std::filesystem::file_status Kind = std::filesystem::status(std::filesystem::path(WideToUtf8(FileName)), Error);
  if (std::filesystem::is_regular_file(Kind)) return {};
  if (std::filesystem::is_directory(Kind)) return Format(res::SProjectIsFolder, {FileName});
  if (std::filesystem::exists(Kind)) return Format(res::SProjectNotRegular, {FileName, NotRegularKind(Kind.type())});
  return Format(res::SConsoleNoFile, {FileName});
}

void CheckProjectFile(const WideString& FileName) {
  const std::string Name = WideToUtf8(FileName);
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) throw EFOpenError(Format(res::SProjectCannotOpen, {FileName, Utf8ToWide(SystemErrorText(errno))}));
  struct stat St {};
  unsigned char Head[512];
  ssize_t Got = 0;
  const bool Stated = ::fstat(Fd, &St) == 0;
  if (Stated && S_ISREG(St.st_mode) && St.st_size > 0) Got = ::pread(Fd, Head, sizeof Head, 0);
  const int ReadError = errno;
  ::close(Fd);
  if (Stated && S_ISDIR(St.st_mode)) throw EFOpenError(Format(res::SProjectIsFolder, {FileName}));
  if (Stated && S_ISREG(St.st_mode) && St.st_size == 0) throw EFOpenError(Format(res::SProjectEmpty, {FileName}));
  if (Got < 0) throw EFOpenError(Format(res::SProjectCannotOpen, {FileName, Utf8ToWide(SystemErrorText(ReadError))}));
  if (LooksBinary(Head, static_cast<size_t>(Got))) throw EFOpenError(Format(res::SProjectNotXml, {FileName}));
}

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
  CheckProjectFile(FileName);
  Document->LoadFromFile(WideToUtf8(FileName));
  // The reader's tag tree is gone: its memory goes back to the heap for the new tree.
  XmlReleasePool();
  Log(res::SFound, Format(res::STargetsFound, {Document->GetNodeCount()}));
  Log(res::SFound, Format(res::SLanguagesFound, {Document->GetLanguageCount()}));
  if (FTask->Warnings() > 0) Log(res::SWarningCaption, Format(res::SOpenWarnings, {FTask->Warnings()}));
  // Errors of loading are reported as a warning of the conversion.
  if (FTask->Errors() > 0) Log(res::SWarningCaption, Format(res::SOpenErrors, {FTask->Errors()}));
  // What was counted, line by line (refused kinds, unknown targets and locations of an upgrade,
  // targets it had to leave out): warnings in the log and the debug log, errors as errors.
  const TQlWideStringList& TaskLog = FTask->Log();
  for (int I = 0; I < TaskLog.Count(); ++I) {
    const int32_t Kind = TaskLog.GetValue(I);
    WideStringView Text = TaskLog.GetString(I);
    if ((Kind != lkWarning && Kind != lkError) || Text.empty()) continue;
    // The task's own "Warning: " or "Error: " is the caption already.
    const WideStringView Caption = Kind == lkError ? WideStringView(u"Error: ") : WideStringView(res::SWarningCaption);
    if (Text.starts_with(Caption)) Text.remove_prefix(Caption.size());
    if (Kind == lkError) {
      Log(res::SErrorCaption, WideString(Text));
      continue;
    }
    Log(res::SWarningCaption, WideString(Text));
    if (DebugLogRunning()) DebugLog(WideToUtf8(res::SWarningCaption) + WideToUtf8(Text), 2);
  }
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
  Converter.OnControlCharacters = [this, Told = std::make_shared<std::set<WideString>>()](
                                      const WideString& TargetName, WideStringView RowName) {
    // Once per row, also when the document is written more than once.
    if (!Told->insert(WideString(RowName)).second) return;
    const WideString Text = Format(res::SControlCharacters, {WideString(RowName), TargetName});
    Log(res::SWarningCaption, Text);
    if (DebugLogRunning()) DebugLog(WideToUtf8(res::SWarningCaption) + WideToUtf8(Text), 2);
  };
  if (Converter.GetKind() == ckNone) {
    // The kind, then which target it is: a project often holds several of one kind.
    Log(res::SCantConvertTarget, Converter.GetOldKind() + u"\t" + EscapeControlCharacters(Target.GetName()));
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
