/*
 * Scans Visual Basic projects line by line and, in mode 1, builds a localized project file
 * alongside. Each line whose key names a known kind of file leads to a node in that kind's folder,
 * and the node scans the file itself; other lines pass through unchanged. The new text is gathered
 * in memory, written at the end and only then handed to the virtual Compile, which the two
 * concrete project targets pass on to one shared routine with their own tool path. Loose form
 * files take another way: the target owns one form for its own file and creates nodes for the
 * others.
 */
#include "targets/windows/vb_targets.h"

#include <algorithm>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/debug_log.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/tokenizers.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/mappings.h"
#include "document/options.h"
#include "document/scan_build.h"
#include "platform/process.h"
#include "targets/windows/mvb_target.h"
#include "targets/windows/vb_forms.h"
#include "targets/windows/vb_options.h"
#include "targets/windows/vb_strings.h"

namespace ql {

// The position of a name is its enum value, so a new kind has to be added at the same place here
// and in TVbResource. The table is built at the first call.
const TEnumNames& VbResourceNames() {
  static const TEnumNames Names{"vrUnknown", "vrForm",   "vrUserControl", "vrPropertyPage",
                                "vrDesigner", "vrModule", "vrClass"};
  return Names;
}

// Bit numbers serve as indexes into the name table: 0x22 has bits 1 and 5 set and gives
// "vrForm;vrModule". An empty set gives an empty text.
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
    // A negative ordinal marks an unknown name and must be tested before the shift. The highest
    // kind, vrClass, is bit 6 and still fits the 8-bit set.
    if (Ordinal >= 0) Set |= static_cast<TVbResources>(1u << Ordinal);
  }
  return Set;
}

// ---- TVbTarget --------------------------------------------------------------------------------

void TVbTarget::Assign(const TQlObject& Source) {
  TProjectTarget::Assign(Source);
  // A source of another class hands over only what the base class copies; the three settings here
  // then keep their values.
  if (const auto* Other = dynamic_cast<const TVbTarget*>(&Source)) {
    FDisabledResources = Other->FDisabledResources;
    FShowWysiwyg = Other->FShowWysiwyg;
    FCompile = Other->FCompile;
  }
}

void TVbTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TProjectTarget::WriteAttributes(Attributes);
  Attributes.WriteString(u"disabledresources", Utf8ToWide(VbResourcesToText(FDisabledResources)), true, {});
  // The last argument is the default value and must agree with the one ReadFromTag uses and with
  // the field's initializer, or a stored project could read back differently.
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

// Two targets match only when the base class agrees and all three settings are equal; the same
// project with Compile switched off is already another target.
bool TVbTarget::IsCompatible(const TNode& Other) const {
  if (!TProjectTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TVbTarget*>(&Other);
  return Target && Target->FDisabledResources == FDisabledResources && Target->FShowWysiwyg == FShowWysiwyg &&
         Target->FCompile == FCompile;
}

bool TVbTarget::PrepareScan(int, int& StepCount) {
  // A missing project file counts as 0 steps and still returns true, so the failure shows up in
  // Scan, which loads the file. The clamp below keeps the cast to int in range.
  const int64_t Lines = StoredFileExists(FileName) ? TQlTextFile::CountLines(ToSystemPath(FileName)) : 0;
  StepCount = static_cast<int>(std::min<int64_t>(Lines, INT32_MAX));
  return true;
}

namespace {

struct TVbKind {
  const char* Key;
  TVbResource Resource;
  const char16_t* Folder;
};
// Key is compared with the whole text left of the first "=" and Folder names the node that groups
// the entries. vrUnknown has no row, so a line with any other key gets no node and is copied as it
// stands.
constexpr TVbKind VbKinds[] = {
    {"Form", vrForm, u"Forms"},         {"UserControl", vrUserControl, u"UserControls"},
    {"PropertyPage", vrPropertyPage, u"PropertyPages"}, {"Designer", vrDesigner, u"Designers"},
    {"Module", vrModule, u"Modules"},   {"Class", vrClass, u"Classes"},
};

// Accepts both separators, since project files use backslashes while system paths may not:
// "a\b/c.vbp" gives "a\b". A bare file name gives an empty folder.
AnsiString FolderOfFile(const AnsiString& FileName) {
  const size_t P = FileName.find_last_of("\\/");
  return P == AnsiString::npos ? AnsiString() : FileName.substr(0, P);
}

// A path written into a project file: the project belongs to Windows tools.
AnsiString WindowsSeparators(AnsiString Path) {
  std::replace(Path.begin(), Path.end(), '/', '\\');
  return Path;
}

void Log3(const AnsiString& Text) {
  if (DebugLogRunning()) DebugLog(std::string_view(Text), 3);
}

}  // namespace

void TVbTarget::Scan(int Mode) {
  TTask* Task = ScanTaskOf(*this);
  const AnsiString ProjectFile = FileName;
  const AnsiString ProjectFolder = FolderOfFile(ProjectFile);
  AnsiString OutputProject, OutputFolder;
  // The output names are settled before the first line is read, because the rewritten file
  // references are relative to OutputFolder.
  if (Mode == 1) {
    OutputProject = GetLocalizedFile().GetCurrentLocalizedFileName(ProjectFile, false);
    OutputFolder = FolderOfFile(OutputProject);
    Log3("Attempt to create output dir: " + OutputFolder);
    CreateFolderPath(OutputFolder);
  }
  TMemoryStream Input;
  Input.LoadFromFile(ToSystemPath(ProjectFile));
  if (Mode == 1) Log3("Attempt to create output project file: " + OutputProject);
  AnsiString Output;
  const AnsiString& Data = Input.DataString();
  try {
    size_t Start = 0;
    while (Start < Data.size()) {
      if (Task && Task->Cancel()) break;
      size_t End = Data.find_first_of("\r\n", Start);
      size_t Next = End;
      // A last line without a line break ends at the end of the data; its Break is empty and the
      // loop stops after it.
      if (End == AnsiString::npos) {
        End = Next = Data.size();
      } else {
        // CR LF counts as one break of two bytes, a lone CR or LF as one byte. In "A\r\nB" End is
        // 1 and Next is 3, so the following line starts at "B".
        Next = End + (Data[End] == '\r' && End + 1 < Data.size() && Data[End + 1] == '\n' ? 2 : 1);
      }
      AnsiString Line = Data.substr(Start, End - Start);
      // The break is kept beside the line so that the output repeats each line's own ending, even
      // in a file that mixes them.
      const AnsiString Break = Data.substr(End, Next - End);
      Start = Next;
      Log3("Start processing project line: " + Line + "\"");

      const size_t Equal = Line.find('=');
      const TVbKind* Kind = nullptr;
      if (Equal != AnsiString::npos)
        for (const TVbKind& K : VbKinds)
          if (SameText(std::string_view(Line).substr(0, Equal), K.Key)) Kind = &K;
      if (Kind) {
        const AnsiString Key = Line.substr(0, Equal);
        const AnsiString Rest = Line.substr(Equal + 1);
        const size_t ValueEnd = Rest.find('=');
        AnsiString Value = Rest.substr(0, ValueEnd);
        AnsiString ModuleName;
        // Module and class lines carry a name before the path. "Module=Main; Src\Main.bas" gives
        // ModuleName "Main" and, once the blanks are dropped, Value "Src\Main.bas". Without a
        // semicolon Value becomes empty and no node is made.
        const bool Module = Kind->Resource == vrModule || Kind->Resource == vrClass;
        if (Module) {
          const size_t Semicolon = Value.find(';');
          ModuleName = Value.substr(0, Semicolon);
          Value = Semicolon == AnsiString::npos ? AnsiString() : Value.substr(Semicolon + 1);
          Value.erase(0, Value.find_first_not_of(" \t"));
        }
        const AnsiString File = ExpandPath(Value, ProjectFolder, false);
        const bool Excluded = IsExcluded(File);
        if (Mode == 1) {
          // An excluded file gets no localized copy, so the new project keeps pointing at the
          // source file.
          const AnsiString Localized =
              Excluded ? File : GetLocalizedFile().GetCurrentLocalizedFileName(File, false);
          // Relative to the output folder, not to the source project, because that is where the
          // rewritten project file will lie.
          const AnsiString Relative = WindowsSeparators(ql::MakeRelativePath(Localized, OutputFolder));
          Line = Key + "=" + (Module ? ModuleName + "; " : AnsiString()) + Relative;
        }
        if (!(FDisabledResources & (1u << Kind->Resource)) && !Excluded && !Value.empty()) {
          auto* Folder = FindOrCreateNode(Kind->Folder, &TVbFolder::StaticClass());
          // The node is found again by this name, which is relative to the source project's folder
          // and thus the same in each build, whatever the language.
          const WideString NodeName = Utf8ToWide(ql::MakeRelativePath(File, ProjectFolder));
          auto* Node = dynamic_cast<TVbNode*>(Folder->FindOrCreateNode(
              NodeName, Module ? &TVbModuleNode::StaticClass() : &TVbFormNode::StaticClass()));
          // A node of that name may exist with a class that is no TVbNode; the cast then gives
          // null.
          if (!Node) throw EInvalidCast(u"Invalid class typecast");
          Node->MarkUsed();
          Node->SetFileName(File);
          try {
            Node->Scan(Mode);
          } catch (const std::exception& E) {
            const WideString Message = ExceptionMessage(E);
            if (DebugLogRunning())
              DebugLog(Format(Module ? u"Error scanning module: %s / %s (%s)" : u"Error scanning form: %s / %s (%s)",
                            {WideString(Kind->Folder), Utf8ToWide(File), Message}),
                     3);
            // Only the log entry is added here. The exception goes on to the outer handler and
            // ends the whole scan.
            throw;
          }
        }
      }
      Log3("Attempt to write project line: " + Line + "\"");
      if (Mode == 1) Output += Line + Break;
      // One step for each line, matching the count PrepareScan announced.
      if (Task) Task->Step();
    }
  } catch (...) {
    // After a failure the lines finished so far are still written, then the same exception goes
    // on. Compile is not reached on this path.
    Log3("Attempt to close output project file");
    if (Mode == 1) WriteFileReplacing(ToSystemPath(OutputProject), Output);
    throw;
  }
  Log3("Attempt to close output project file");
  if (Mode == 1) {
    WriteFileReplacing(ToSystemPath(OutputProject), Output);
    // Has to follow the write, since the compiler reads the project from disk.
    if (FCompile) Compile(OutputProject);
  }
}

AnsiString TVbTarget::GetRunFileName() const {
  const AnsiString Localized = GetLocalizedFile().GetCurrentLocalizedFileName(FileName, false);
  const AnsiString Exe = RemoveFileExt(Localized) + ".exe";
  // The program is expected beside the localized project: "out\App.vbp" gives "out\App.exe". The
  // test for an empty name keeps a bare ".exe" from being taken; otherwise the base class decides.
  if (!Localized.empty() && StoredFileExists(Exe)) return Exe;
  return TProjectTarget::GetRunFileName();
}

void TVbTarget::Compile(const AnsiString&) {}

// Reports problems on the Task instead of raising them, so a failed compiler start does not undo a
// finished scan. Task may be null, in which case nothing is told.
void CompileVbProject(const AnsiString& Tool, const AnsiString& OutputProjectFile, WideStringView Missing,
                      TTask* Task) {
  if (Tool.empty() || !StoredFileExists(Tool)) {
    if (Task) Task->WriteHint(Missing);
    return;
  }
  if (Task) Task->Write(u"Compiling the project ... ");
  try {
    TProcessOptions Options;
    Options.Program = ToSystemPath(Tool);
    // Cuts the bare name off behind the folder: for "C:\out\App.vbp" the folder has 6 characters
    // and the name starts at 7. Without a folder the whole text is the name.
    const AnsiString Folder = FolderOfFile(OutputProjectFile);
    // The bare name goes as one argument: no shell and no command line ever parses it.
    Options.Arguments = {"/make", FileArgument(OutputProjectFile.substr(Folder.empty() ? 0 : Folder.size() + 1))};
    Options.WorkingFolder = ToSystemPath(Folder);
    Options.Capture = true;
    const TProcessResult Result = RunProcess(Options);
    // A start failure is turned into an exception so that the handler below reports it like the
    // others.
    if (Result.StartError != 0) throw Exception(Utf8ToWide(SystemErrorText(Result.StartError)));
    if (Task) Task->WriteOK();
  } catch (const std::exception& E) {
    if (Task) Task->WriteException(E);
  }
}

void TVisualBasicProjectTarget::Compile(const AnsiString& OutputProjectFile) {
  // Without global options or a "vb" section the tool path is empty, and CompileVbProject answers
  // with the hint.
  const auto* Vb = GlobalOptions() ? dynamic_cast<const TVbOptions*>(GlobalOptions()->GetSection("vb")) : nullptr;
  CompileVbProject(Vb ? Vb->VbPath : AnsiString(), OutputProjectFile, res::SNoVisualBasicPath, ScanTaskOf(*this));
}

void TEmbeddedVisualBasicProjectTarget::Compile(const AnsiString& OutputProjectFile) {
  const auto* Vb = GlobalOptions() ? dynamic_cast<const TVbOptions*>(GlobalOptions()->GetSection("vb")) : nullptr;
  CompileVbProject(Vb ? Vb->EvbPath : AnsiString(), OutputProjectFile, res::SNoEmbeddedVisualBasicPath,
                   ScanTaskOf(*this));
}

WideString TVisualBasicProjectTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name,
                                                           bool Loose) const {
  // Loose files belong to TVisualBasicFormTarget, which answers in exactly the opposite case.
  if (Loose) return {};
  const WideString Found = LocateFile(Dir, GetFileExtensions(), {}, Name);
  if (!Found.empty() && TMobileVbTarget::IsMobileVbProject(WideToUtf8(Found))) return {};
  return Found;
}

void TVbTarget::SetDisabledResources(TVbResources Value) {
  // Setting the same value again returns before Changed(), so it does not count as a modification.
  // The other setters keep the same rule.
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

// The form goes first, while the target it refers to is still whole. The destructor lives here
// because the header only forward-declares TVbForm.
TVisualBasicFormTarget::~TVisualBasicFormTarget() { FForm.reset(); }

// Creates the form after construction. Until this has run FForm is null, so GetForm must not be
// called and GetRootElement returns null.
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

WideString TVisualBasicFormTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name,
                                                       bool Loose) const {
  if (!Loose) return {};
  return LocateFile(Dir, GetFileExtensions(), {}, Name);
}

void TVisualBasicFormTarget::ProcessFile(const AnsiString& AFileName, int Mode) {
  TFilesTarget::ProcessFile(AFileName, Mode);
  // The names are compared as exact strings; a different spelling of the same path would go to a
  // form node below.
  if (AFileName == FileName) {
    ScanFormFile(AFileName, Mode, *FForm, *this, this);
    return;
  }
  auto* Node = dynamic_cast<TVbFormNode*>(
      FindOrCreateNode(Utf8ToWide(ql::MakeRelativePath(AFileName, GetFileDir())), &TVbFormNode::StaticClass()));
  if (!Node) throw EInvalidCast(u"Invalid class typecast");
  Node->MarkUsed();
  Node->SetFileName(AFileName);
  ScanFormFile(AFileName, Mode, Node->GetForm(), *Node, this);
}

}  // namespace ql
