#include "Utils/qpr2q7p/qpr_project.h"

#include <errno.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "CommonLib/QlCore/converter_strings.h"
#include "CommonLib/QlCore/native_xml.h"
#include "Utils/qpr2q7p/context_rules.h"
#include "Utils/qpr2q7p/escaped_text.h"
#include "Utils/qpr2q7p/project_file.h"
#include "Utils/qpr2q7p/qpr_target.h"
#include "core/debug_log.h"
#include "core/exceptions.h"
#include "core/file_name_bytes.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/time_stamp.h"
#include "core/translation_enums.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/fields.h"
#include "platform/file_replacement.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/targets.h"

namespace ql {

namespace {

// The document is closed (not detached node by node) also when loading raised.
struct TDocumentCloser {
  void operator()(TDocument* Document) const { TDocument::Close(std::unique_ptr<TDocument>(Document)); }
};

bool IsBlankByte(unsigned char B) { return B == ' ' || B == '\t' || B == '\n' || B == '\r'; }

// What the first bytes of a project file show, apart from UTF-8 or a code page: a byte-order mark
// of UTF-16, or XML's first character ("<" or white space) in UTF-16 or UTF-32 without one.
enum TUnitWidth { uwBytes, uwUtf16, uwUtf16Unmarked, uwUtf32 };
TUnitWidth UnitWidthOf(const unsigned char* Data, size_t Size, bool& BigEndian) {
  const auto Opens = [](unsigned char B) { return B == '<' || IsBlankByte(B); };
  BigEndian = false;
  if (Size >= 4 && Data[0] == 0xFF && Data[1] == 0xFE && Data[2] == 0 && Data[3] == 0) return uwUtf32;
  if (Size >= 4 && Data[0] == 0 && Data[1] == 0 && Data[2] == 0xFE && Data[3] == 0xFF) return BigEndian = true, uwUtf32;
  if (Size >= 2 && Data[0] == 0xFF && Data[1] == 0xFE) return uwUtf16;
  if (Size >= 2 && Data[0] == 0xFE && Data[1] == 0xFF) return BigEndian = true, uwUtf16;
  if (Size >= 4 && Opens(Data[0]) && Data[1] == 0 && Data[2] == 0 && Data[3] == 0) return uwUtf32;
  if (Size >= 4 && Data[0] == 0 && Data[1] == 0 && Data[2] == 0 && Opens(Data[3])) return BigEndian = true, uwUtf32;
  if (Size >= 2 && Opens(Data[0]) && Data[1] == 0) return uwUtf16Unmarked;
  if (Size >= 2 && Data[0] == 0 && Opens(Data[1])) return BigEndian = true, uwUtf16Unmarked;
  return uwBytes;
}

// The first bytes of a file that does not begin as XML does, control characters escaped.
WideString ShownStart(const unsigned char* Data, size_t Size) {
  WideString Shown;
  for (size_t I = 0; I < std::min<size_t>(Size, 8); ++I) {
    if (Data[I] >= 0x20 && Data[I] < 0x7F) {
      Shown += char16_t(Data[I]);
    } else {
      char Escape[8];
      std::snprintf(Escape, sizeof Escape, "\\x%02X", unsigned(Data[I]));
      Shown += AsciiToWide(Escape);
    }
  }
  return Shown;
}

// A loading's error line as a user reads it: without the names of exception classes ("EFOpenError:
// Cannot open file" says no more than "Cannot open file"), and without the dots of a line whose
// step said nothing before it failed.
WideString WithoutClassNames(WideStringView Text) {
  WideString Line;
  size_t From = 0;
  for (size_t Colon = Text.find(u": "); Colon != WideStringView::npos; Colon = Text.find(u": ", Colon + 2)) {
    size_t Start = Colon;
    const auto Alnum = [](char16_t C) { return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z'); };
    while (Start > From && Alnum(Text[Start - 1])) --Start;
    const WideStringView Word = Text.substr(Start, Colon - Start);
    const bool ClassName = (Word.size() > 1 && Word[0] == u'E' && Word[1] >= u'A' && Word[1] <= u'Z') ||
                           Word.ends_with(u"Exception");
    if (!ClassName || (Start > 0 && Text[Start - 1] != u' ' && Text[Start - 1] != u'\t')) continue;
    Line.append(Text.substr(From, Start - From));
    From = Colon + 2;
  }
  Line.append(Text.substr(From));
  size_t Lead = 0;
  while (Lead < Line.size() && (Line[Lead] == u' ' || Line[Lead] == u'\t')) ++Lead;
  if (WideStringView(Line).substr(Lead).starts_with(u"... ")) Lead += 4;
  return Line.substr(Lead);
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
  return NoProjectFileReason(FileName, FileName);
}

WideString NoProjectFileReason(const WideString& FileName, const WideString& FullName) {
  // A loop of links and a name the system cannot take are not a missing file.
  struct stat St {};
  for (const WideString* Name : {&FileName, &FullName}) {
    if (::stat(FileNameBytes(*Name).c_str(), &St) == 0) continue;
    if (errno == ELOOP) return Format(res::SProjectLinkLoop, {FileName});
    if (errno == ENAMETOOLONG) return Format(res::SProjectNameTooLong, {FileName});
  }
  std::error_code Error;
  const std::filesystem::file_status Kind = std::filesystem::status(std::filesystem::path(FileNameBytes(FileName)), Error);
  if (std::filesystem::is_regular_file(Kind)) {
    // A name the system makes for an open file (/dev/stdin, /dev/fd/0, /proc/self/fd/0) puts the
    // new project beside it, among the system's devices.
    const std::filesystem::path Folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(FileNameBytes(FullName), Error).parent_path(), Error);
    const std::string Text = Folder.string();
    if (!Error && (Text == "/dev" || Text == "/proc" || Text.starts_with("/proc/")))
      return Format(res::SProjectInSystemFolder, {FileName, Utf8ToWide(Text)});
    return {};
  }
  if (std::filesystem::is_directory(Kind)) return Format(res::SProjectIsFolder, {FileName});
  if (std::filesystem::exists(Kind)) return Format(res::SProjectNotRegular, {FileName, NotRegularKind(Kind.type())});
  return Format(res::SConsoleNoFile, {FileName});
}

WideString UnreadableProjectReason(const WideString& FileName) {
  const int Fd = OpenNonBlocking(FileNameBytes(FileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return Format(res::SProjectCannotOpen, {FileName, Utf8ToWide(SystemErrorText(errno))});
  struct stat St {};
  const bool Empty = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_size == 0;
  ::close(Fd);
  return Empty ? Format(res::SProjectEmpty, {FileName}) : WideString();
}

void CheckProjectFile(const WideString& FileName) {
  const std::string Name = FileNameBytes(FileName);
  const int Fd = OpenNonBlocking(Name.c_str(), O_RDONLY | O_CLOEXEC);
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
  const size_t Size = Got > 0 ? static_cast<size_t>(Got) : 0;
  bool BigEndian = false;
  switch (UnitWidthOf(Head, Size, BigEndian)) {
    case uwUtf16: return;  // the reader reads it
    case uwUtf16Unmarked:
      throw EFOpenError(Format(res::SProjectUtf16WithoutMark, {FileName, BigEndian ? res::SBigEndian : res::SLittleEndian}));
    case uwUtf32: throw EFOpenError(Format(res::SProjectUtf32, {FileName, BigEndian ? res::SBigEndian : res::SLittleEndian}));
    case uwBytes: break;
  }
  // A file of bytes (UTF-8 or a code page): NUL stands in no text, and XML begins with "<" after
  // a byte-order mark and white space. Other control characters are text the new file keeps.
  if (std::memchr(Head, 0, Size)) throw EFOpenError(Format(res::SProjectNotXml, {FileName}));
  size_t First = Size >= 3 && Head[0] == 0xEF && Head[1] == 0xBB && Head[2] == 0xBF ? 3 : 0;
  while (First < Size && IsBlankByte(Head[First])) ++First;
  if (First < Size && Head[First] != '<')
    throw EFOpenError(Format(res::SProjectNotXmlStart, {FileName, ShownStart(Head + First, Size - First)}));
}

TQPRProject::TQPRProject(WideString AFileName)
    : FileName(std::move(AFileName)), FRowWriters(std::make_shared<TRowWriterCache>()) {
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

void TQPRProject::Warn(const WideString& Text) const {
  Log(res::SWarningCaption, Text);
  if (DebugLogRunning()) DebugLog(WideToUtf8(res::SWarningCaption) + WideToUtf8(Text), 2);
}

void TQPRProject::Save(const WideString& NewFileName) {
  if (OnProgress) FTask->OnProgress = [this](TTask& Task) { OnProgress(Task.Percent()); };
  std::unique_ptr<TNativeXml> Xml = CreateProjectDocument();
  // The rows go from the loaded document straight into the file: it lives until written.
  std::unique_ptr<TDocument, TDocumentCloser> Document(LoadDocument().release());
  FillProject(*Document, Xml->GetRoot(), true);
  Log(res::SWritingProject, NewFileName);
  // Readable form, written through a temporary file: an existing file survives a failure.
  SaveProjectDocument(*Xml, std::filesystem::path(FileNameBytes(NewFileName)),
                      ThroughLinkOnlyTo ? &*ThroughLinkOnlyTo : nullptr);
}

void TQPRProject::ConvertDocument(TXmlNode* Root) {
  std::unique_ptr<TDocument, TDocumentCloser> Document(LoadDocument().release());
  FillProject(*Document, Root, false);
}

std::unique_ptr<TDocument> TQPRProject::LoadDocument() {
  std::unique_ptr<TDocument, TDocumentCloser> Document(QlCreate<TDocument>().release());
  Log(res::SReadingProject, FileName);
  CheckProjectFile(FileName);
  try {
    Document->LoadFromFile(FileNameBytes(FileName), TLoadLog(FTask.get()));
  } catch (...) {
    // What the loading met before it failed (the unknown targets of an upgrade that then has
    // none left) explains the failure: said before it.
    LogTaskLines();
    throw;
  }
  // The reader's tag tree is gone: its memory goes back to the heap for the new tree.
  XmlReleasePool();
  Log(res::SFound, Format(res::STargetsFound, {Document->GetNodeCount()}));
  Log(res::SFound, Format(res::SLanguagesFound, {Document->GetLanguageCount()}));
  // Counted from the lines that follow: the task's own counts start again with each of its runs,
  // and an upgrade runs several (its scan, its rows, their import).
  int Warnings = 0, Errors = 0;
  const TQlWideStringList& TaskLog = FTask->Log();
  for (int I = 0; I < TaskLog.Count(); ++I) {
    if (TaskLog.GetString(I).empty()) continue;
    Warnings += TaskLog.GetValue(I) == lkWarning;
    Errors += TaskLog.GetValue(I) == lkError;
  }
  if (Warnings > 0) Log(res::SWarningCaption, Format(res::SOpenWarnings, {Warnings}));
  // Errors of loading are reported as a warning of the conversion.
  if (Errors > 0) Log(res::SWarningCaption, Format(res::SOpenErrors, {Errors}));
  LogTaskLines();
  return std::unique_ptr<TDocument>(Document.release());
}

void TQPRProject::LogTaskLines() {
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
      Log(res::SErrorCaption, WithoutClassNames(Text));
      continue;
    }
    Warn(WideString(Text));
  }
}

void TQPRProject::FillProject(TDocument& Document, TXmlNode* Root, bool Streamed) {
  // Which target owns each excluded context, found once for all targets: asking each target
  // about every other would cost the square of their number.
  std::vector<WideString> TargetNames;
  if (!Document.GetExcludedContexts().empty())
    for (int I = 0; I < Document.GetNodeCount(); ++I)
      if (const TNode* Node = Document.GetNode(I)) TargetNames.push_back(Node->GetName());
  FOwnedContexts = ExcludedContextsByTarget(Document.GetExcludedContexts(), TargetNames);
  FOwnersKnown = true;
  {
    // Forgotten also when a target's conversion throws: Root may go with it.
    struct TFilling {
      TQPRProject& Project;
      ~TFilling() {
        Project.FFilledRoot = nullptr;
        Project.FFilledTargets = Project.FFilledExcludes = nullptr;
      }
    } Filling{*this};
    FFilledRoot = Root;
    for (int I = 0; I < Document.GetNodeCount(); ++I)
      if (TTarget* Target = Document.GetTarget(I)) ConvertTarget(*Target, Root, Streamed);
  }
  FOwnersKnown = false;
  FOwnedContexts.clear();
  if (!Root) return;

  TXmlNode* Languages = Root->NewChild(u"languages");
  // Ids are told apart as the rows' translations are written, without regard to case: a later id
  // of one language ("DE" after "de") is left out as its translations are, and said.
  if (!FRowWriters->Keys) FRowWriters->Keys = std::make_unique<TNameKeys>();
  std::vector<std::pair<std::string, AnsiString>> Listed;
  for (int I = 0; I < Document.GetLanguageCount(); ++I) {
    const TLanguage* Language = Document.GetLanguage(I);
    if (!Language) continue;
    std::string Key = FRowWriters->Keys->Key(Utf8ToWide(Language->GetId()));
    const auto First = std::find_if(Listed.begin(), Listed.end(), [&](const auto& L) { return L.first == Key; });
    if (First == Listed.end()) {
      Listed.emplace_back(std::move(Key), Language->GetId());
      AddLanguageElement(*Languages, Language->GetId());
      continue;
    }
    const WideString Warning = Format(res::SLanguageOfOneKey, {Utf8ToWide(Language->GetId()), Utf8ToWide(First->second)});
    Warn(Warning);
  }

  TXmlNode* Excludes = Root->FindOrNewChild(u"excludes");
  const TFieldList& Natives = Document.GetExcludedNatives();
  for (int I = 0; I < Natives.GetCount(); ++I) {
    const TField* Native = Natives.GetField(I);
    if (!Native || !Native->IsString()) continue;
    const WideString Text = Native->GetText();
    AddNativeExclude(*Excludes, Text);
    if (HasXmlControlCharacters(Text)) {
      Warn(Format(res::SControlCharactersExclude, {EscapeControlCharacters(Text), XmlRefusedText(XmlRefusedKinds({Text}))}));
    }
    if (const char16_t Unit = FirstLoneSurrogate(Text))
      WarnLoneSurrogate(Format(res::SExcludedText, {EscapeControlCharacters(Text)}), Unit);
  }
  AddProjectInfos(*Root, FileName, CurrentDateTime(false));
}

void TQPRProject::WarnLoneSurrogate(const WideString& What, char16_t Unit) const {
  char Hex[8];
  std::snprintf(Hex, sizeof Hex, "%04X", unsigned(Unit));
  const WideString Text = Format(res::SLoneSurrogate, {What, AsciiToWide(Hex)});
  Warn(Text);
}

void TQPRProject::ConvertTarget(TTarget& Target, TXmlNode* Root) { ConvertTarget(Target, Root, false); }

void TQPRProject::ConvertTarget(TTarget& Target, TXmlNode* Root, bool Streamed) {
  TQPRTarget Converter(Target);
  Converter.RowWriters = FRowWriters;
  // The reports hold no more than the project and the conversion: small enough for a function
  // to hold in itself, a project of many targets makes none of them on the heap.
  const uint64_t Conversion = ++FConversions;
  Converter.OnControlCharacters = [this, Conversion](const WideString& TargetName, WideStringView RowName, int Kinds) {
    // Once per row, also when the document is written more than once.
    if (!FToldControl.emplace(Conversion, WideString(RowName)).second) return;
    const WideString Text = Format(res::SControlCharacters, {WideString(RowName), TargetName, XmlRefusedText(Kinds)});
    Warn(Text);
  };
  Converter.OnControlContext = [this](const WideString& TargetName, WideStringView Context) {
    const WideString Text = Format(res::SControlCharactersContext,
                                   {EscapeControlCharacters(Context), EscapeControlCharacters(TargetName),
                                    XmlRefusedText(XmlRefusedKinds({Context}))});
    Warn(Text);
  };
  Converter.OnLoneSurrogate = [this, Conversion](const WideString& TargetName, WideStringView RowName, char16_t Unit) {
    if (!FToldLone.emplace(Conversion, WideString(RowName)).second) return;
    WarnLoneSurrogate(Format(res::SRowOfTarget, {WideString(RowName), TargetName}), Unit);
  };
  Converter.OnLoneSurrogateContext = [this](const WideString& TargetName, WideStringView Context, char16_t Unit) {
    WarnLoneSurrogate(
        Format(res::SExcludedContextOfTarget, {EscapeControlCharacters(Context), EscapeControlCharacters(TargetName)}),
        Unit);
  };
  Converter.OnRowLeftOut = [this](const WideString& TargetName, WideStringView NewName, const TRow& Kept,
                                  const TRow& LeftOut) {
    const TDocument* Document = LeftOut.GetDocument();
    // Rows of one context (names that hold the dots a path joins them with) are told apart by
    // their nodes.
    const bool Alike = LeftOut.GetContextPath() == Kept.GetContextPath();
    const auto Place = [Document, Alike](const TRow& Row) {
      WideString Where = Document ? Document->RowPlace(&Row) : WideString();
      if (Alike && Row.GetNode())
        Where += Format(res::SRowOfNode, {EscapeControlCharacters(Row.GetLinkName()),
                                          EscapeControlCharacters(Row.GetNode()->GetName())});
      return Where;
    };
    const WideString Text =
        Format(res::SRowLeftOutOfNewProject,
               {EscapeControlCharacters(LeftOut.GetContextPath()), Place(LeftOut), EscapeControlCharacters(TargetName),
                EscapeControlCharacters(WideString(NewName)), EscapeControlCharacters(Kept.GetContextPath()),
                Place(Kept)});
    Warn(Text);
  };
  Converter.OnEmptyTranslation = [this](const WideString& TargetName, WideStringView RowName,
                                        const WideString& LanguageCode, const TTranslation& Translation) {
    const int Status = Translation.GetStatus();
    const WideString Comment = WideString(Translation.GetComment());
    const WideString Text =
        Format(res::SEmptyTranslationLeftOut,
               {EscapeControlCharacters(WideString(RowName)), EscapeControlCharacters(TargetName), LanguageCode, Status,
                WideString(TranslationStatusTexts[std::clamp(Status, 0, 5)]),
                Comment.empty() ? WideString() : Format(res::SWithComment, {EscapeControlCharacters(Comment)})});
    Warn(Text);
  };
  if (Converter.GetKind() == ckNone) {
    // The kind, then which target it is: a project often holds several of one kind.
    Log(res::SCantConvertTarget, WideString(Converter.GetOldKind()) + u"\t" + EscapeControlCharacters(Target.GetName()));
    return;
  }
  Converter.CollectRows();
  if (Root) {
    // Found among the root's children once for all the targets FillProject converts.
    const bool Filling = Root == FFilledRoot;
    TXmlNode* Targets = Filling && FFilledTargets ? FFilledTargets : Root->FindOrNewChild(u"targets");
    if (Filling) FFilledTargets = Targets;
    Converter.WriteTargetXml(Targets, Streamed);
    TXmlNode* Excludes = Filling && FFilledExcludes ? FFilledExcludes : Root->FindOrNewChild(u"excludes");
    if (Filling) FFilledExcludes = Excludes;
    static const std::vector<size_t> None;
    const auto Owned = FOwnedContexts.find(Converter.GetName());
    Converter.WriteContextExcludes(Excludes,
                                   !FOwnersKnown ? nullptr : Owned == FOwnedContexts.end() ? &None : &Owned->second);
  }
  if (OnTarget) {
    // Kept from one target to the next: a run of targets of one kind makes no texts.
    TTargetInfo& Info = FTargetInfo;
    Info.Converted = Converter.GetKind() != ckNone;
    // The kinds are the look-up row's texts: measured once for a run of targets of one row.
    if (FKindsRow != Converter.GetLutRow()) {
      FKindsRow = Converter.GetLutRow();
      FOldKind = Converter.GetOldKind();
      FNewKind = Converter.GetNewKind();
    }
    if (Info.OldKind != FOldKind) Info.OldKind.assign(FOldKind);
    if (Info.NewKind != FNewKind) Info.NewKind.assign(FNewKind);
    Info.Rows = Converter.GetRowCount();
    OnTarget(Info);
  }
}

}  // namespace ql
