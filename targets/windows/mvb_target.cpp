/*
 * Handles a MobileVB project as a localization target: it reads the device and CPU from the
 * project's INI text, scans strings and form streams into child nodes, and can compile, link and
 * run the result. Scan carries the main path. It first visits the nodes, which write localized
 * copies during a build, then runs the compiler, rewrites the paths in the application description
 * and runs the compiler again to link. Device decides much of the rest through its row in the
 * device table: the default CPU, whether a run file exists, and which localized projects match.
 */
#include "targets/windows/mvb_target.h"

#include <algorithm>
#include <filesystem>

#include "core/file_utils.h"
#include "core/str_utils.h"
#include "core/format.h"
#include "core/task.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/localized_files.h"
#include "document/mappings.h"
#include "document/options.h"
#include "document/platform_options.h"
#include "document/scan_build.h"
#include "platform/process.h"
#include "targets/windows/mvb_nodes.h"
#include "targets/windows/mvb_stream.h"
#include "targets/windows/vb_strings.h"
#include "targets/windows/vcl_ini.h"

namespace ql {

// Row 0 stands in for a name that is not found, so its Kind and empty default CPU apply to unknown
// devices. Its Kind equals that of PalmOS, which makes the two alike wherever only Kind is
// compared.
const TDeviceData DeviceTable[DeviceCount] = {
    {"", "Unknown", 0, ""},
    {"PalmOS", "Palm OS", 0, "DragonBall"},
    {"PocketPC", "Pocket PC", 1, "ARM"},
    {"NokiaSeries60", "Symbian, Series 60", 2, "ARMI"},
    {"NokiaSeries80", "Symbian, Series 80", 2, "ARMI"},
    {"UIQ208", "Symbian, UIQ", 2, "ARMI"},
};

// The search starts at 1 and falls back to 0, so the result can index DeviceTable without a check,
// even for an empty name.
int FindDevice(std::string_view Name) {
  for (int I = 1; I < DeviceCount; ++I)
    if (SameText(Name, DeviceTable[I].Name)) return I;
  return 0;
}


bool TMobileVbTarget::IsMobileVbProject(const AnsiString& FileName) {
  TIniText Ini;
  return Ini.LoadFromFile(FileName) && Ini.HasSection("AppForge Global");
}

// Splits the value at its first dash: "PalmOS-DragonBall" gives device "PalmOS" and CPU
// "DragonBall". Without a dash the whole value is the device and the CPU stays empty. Both results
// are cleared first, so a file that can't be loaded or has no such entry leaves them empty, not at
// their earlier values.
void TMobileVbTarget::ReadProjectDevice(const AnsiString& FileName, AnsiString& ADevice, AnsiString& ACpu) {
  ADevice.clear();
  ACpu.clear();
  TIniText Ini;
  AnsiString Value;
  if (!Ini.LoadFromFile(FileName) || !Ini.Read("AppForge Global", "TargetDevice", Value)) return;
  const size_t Dash = Value.find('-');
  ADevice = Value.substr(0, Dash);
  if (Dash != AnsiString::npos) ACpu = Value.substr(Dash + 1);
}

void TMobileVbTarget::Assign(const TQlObject& Source) {
  TProjectTarget::Assign(Source);
  if (const auto* Other = dynamic_cast<const TMobileVbTarget*>(&Source)) {
    Device = Other->Device;
    Cpu = Other->Cpu;
    ScanImages = Other->ScanImages;
  }
}

void TMobileVbTarget::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TProjectTarget::WriteAttributes(Attributes);
  Attributes.WriteString(u"device", Utf8ToWide(Device), true, {});
  Attributes.WriteString(u"cpu", Utf8ToWide(Cpu), true, Utf8ToWide(DeviceTable[FindDevice(Device)].DefaultCpu));
  Attributes.WriteBoolean(u"scanimages", ScanImages, true, true);
}

void TMobileVbTarget::ReadFromTag(const TQlXmlTag& Tag) {
  TProjectTarget::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Device = WideToUtf8(A.ReadString(u"device"));
  // Device must be read before this line, because the CPU's default comes from the device's row;
  // WriteAttributes passes the same default, and the two have to stay in agreement.
  Cpu = WideToUtf8(A.ReadString(u"cpu", Utf8ToWide(DeviceTable[FindDevice(Device)].DefaultCpu)));
  ScanImages = A.ReadBoolean(u"scanimages", true);
}

bool TMobileVbTarget::IsCompatible(const TNode& Other) const {
  if (!TProjectTarget::IsCompatible(Other)) return false;
  const auto* Target = dynamic_cast<const TMobileVbTarget*>(&Other);
  return Target && Target->Device == Device && Target->Cpu == Cpu && Target->ScanImages == ScanImages;
}

TTargetFileData TMobileVbTarget::GetFileData(int) const { return {res::SVisualBasicProjectFiles, u"vbp"}; }

bool TMobileVbTarget::PrepareScan(int, int& StepCount) {
  StepCount = 0;
  return true;
}

void TMobileVbTarget::StartScanTask() {}

AnsiString TMobileVbTarget::GetRunFileName() const {
  // Only devices of Kind 0 have a run file; for the others the empty name makes CanRun false and
  // Run return early.
  if (DeviceTable[FindDevice(Device)].Kind != 0) return {};
  return ChangeStoredFileExt(GetLocalizedFile().GetCurrentLocalizedFileName(FileName, false), ".prc");
}

bool TMobileVbTarget::CanRun() const {
  const TOptions* Options = GlobalOptions();
  const AnsiString RunFile = GetRunFileName();
  return Options && Options->GetPalm().HasTester() && !RunFile.empty() && StoredFileExists(RunFile);
}

void TMobileVbTarget::Run() {
  const TOptions* Options = GlobalOptions();
  const AnsiString RunFile = GetRunFileName();
  if (!Options || RunFile.empty()) return;
  TPalmOptions& Palm = Options->GetPalm();
  const bool Emulator = Palm.GetEmulator().ProgramExists(), Simulator = Palm.GetSimulator().ProgramExists();
  // The emulator is taken when it exists and either the simulator is missing or the options prefer
  // it. In the remaining cases the simulator is used, even if neither program exists, so callers
  // should ask CanRun first.
  TPalmTester& Tester = Emulator && (!Simulator || Palm.PreferEmulator) ? static_cast<TPalmTester&>(Palm.GetEmulator())
                                                                        : static_cast<TPalmTester&>(Palm.GetSimulator());
  const TDocument* Document = GetDocument();
  Tester.Run(RunFile, RemoveFileExt(StoredFileName(FileName)), Document ? Document->GetCurrentLanguage() : nullptr);
}


WideString TMobileVbTarget::GetLocalizedFileName(const WideString& Dir, const WideString& Name, bool Loose) const {
  if (Loose) return {};
  const WideString Found = LocateFile(Dir, GetFileExtensions(), u"rsp", Name);
  if (Found.empty()) return {};
  AnsiString FoundDevice, FoundCpu;
  ReadProjectDevice(WideToUtf8(Found), FoundDevice, FoundCpu);
  // Kinds are compared, not device names: a NokiaSeries60 project accepts a UIQ208 one, both being
  // Kind 2, but turns down a PocketPC one, which is Kind 1.
  if (DeviceTable[FindDevice(FoundDevice)].Kind != DeviceTable[FindDevice(Device)].Kind) return {};
  return Found;
}

namespace {

WideString LanguageName(const TDocument* Document) {
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  if (!Language) return {};
  return Language->LocalizedName.empty() ? Language->GetEnglishName() : Language->LocalizedName;
}

AnsiString BareName(const AnsiString& FileName) {
  const size_t P = FileName.find_last_of("\\/");
  return P == AnsiString::npos ? FileName : FileName.substr(P + 1);
}

// The form streams of the folder, in name order.
std::vector<AnsiString> ListFormStreams(const AnsiString& Folder) {
  std::vector<AnsiString> Names;
  std::error_code Ec;
  // The error-code overloads keep a missing or unreadable folder from throwing; the loop just
  // ends, with whatever names were gathered so far.
  for (std::filesystem::directory_iterator It(ToSystemPath(Folder), Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code Ec2;
    const std::string Name = It->path().filename().string();
    if (Name.empty() || Name[0] == '.' || !It->is_regular_file(Ec2)) continue;
    if (WideWildcardMatch(u"*.rpp", Utf8ToWide(Name), true)) Names.push_back(Name);
  }
  // Directory iteration has no guaranteed order, so sorting keeps the order of scanning the same
  // from run to run.
  std::sort(Names.begin(), Names.end());
  return Names;
}

template <class T>
T* FirstChild(TNode& Parent) {
  for (int I = 0; I < Parent.GetNodeCount(); ++I)
    if (auto* Node = dynamic_cast<T*>(Parent.GetNode(I))) return Node;
  return nullptr;
}

template <class T>
T* FirstOrNewChild(TNode& Parent) {
  if (T* Found = FirstChild<T>(Parent)) return Found;
  std::unique_ptr<T> Made = QlCreate<T>();
  T* Raw = Made.get();
  Raw->SetName(Raw->GetDefaultName());
  Raw->SetParent(&Parent);
  // Ownership is let go only after SetParent has returned; if naming or attaching throws, the
  // unique_ptr still frees the node.
  Made.release();
  return Raw;
}

// Runs the compiler in the target's folder with an argument vector; the task line that the
// caller started ends with "OK" or the failure.
void RunCompiler(const AnsiString& Compiler, const std::vector<std::string>& Arguments, const AnsiString& Folder,
                 const char16_t* Failure, TTask* Task) {
  try {
    TProcessOptions Options;
    Options.Program = ToSystemPath(Compiler);
    Options.Arguments = Arguments;
    Options.WorkingFolder = ToSystemPath(Folder);
    Options.Capture = true;
    const TProcessResult Result = RunProcess(Options);
    // Thrown to reach the handler below, so a program that can't be started is logged the same way
    // as other exceptions and doesn't leave this function.
    if (Result.StartError != 0) throw Exception(Utf8ToWide(SystemErrorText(Result.StartError)));
    if (!Task) return;
    if (Result.ExitCode != 0) {
      // Error output is preferred for the message; standard output serves when the tool wrote
      // nothing there.
      const std::string& Output = Result.ErrorOutput.empty() ? Result.Output : Result.ErrorOutput;
      Task->WriteFailedFmt(Failure, {Result.ExitCode, Utf8ToWide(Output)});
    } else {
      Task->WriteOK();
    }
  } catch (const std::exception& E) {
    if (Task) Task->WriteException(E);
  }
}

}  // namespace

// Child nodes are scanned first, and outside a build with a Mode other than 1 the work ends there.
// The order matters when building: the nodes write their localized files before the description is
// rewritten, since that step tests which localized files exist.
void TMobileVbTarget::Scan(int Mode) {
  TTask* Task = ScanTaskOf(*this);
  if (Task) Task->WriteLn();
  const AnsiString Folder = GetFileDir();
  const AnsiString Strings = RemoveFileExt(FileName) + ".rsp";
  if (StoredFileExists(Strings)) {
    TMobileVbStringNode* Node = FirstOrNewChild<TMobileVbStringNode>(*this);
    Node->MarkUsed();
    Node->Scan(Strings);
  }
  const std::vector<AnsiString> Forms = ListFormStreams(Folder);
  if (!Forms.empty()) {
    TMobileVbFolder* FormsFolder = FirstOrNewChild<TMobileVbFolder>(*this);
    FormsFolder->MarkUsed();
    for (const AnsiString& Name : Forms) {
      const AnsiString File = ExpandPath(Name, Folder, false);
      // Nodes are looked up by form name, so a repeated scan finds the existing node again. The
      // cast guards against a node of another class coming back under that name.
      auto* Node = dynamic_cast<TMobileVbFormNode*>(
          FormsFolder->FindOrCreateNode(MobileVbFormName(File), &TMobileVbFormNode::StaticClass()));
      if (!Node) throw EInvalidCast(u"Invalid class typecast");
      Node->MarkUsed();
      Node->Scan(File);
    }
  }
  if (Mode != 1 && !(GetDocument() && GetDocument()->GetProcessMode() == pmBuild)) return;

  const AnsiString Compiler = GlobalOptions() ? GlobalOptions()->GetMobileVb().Compiler : AnsiString();
  // A missing compiler is reported once; the localized files are still written, and the tool
  // that is not there is not started.
  const bool HaveCompiler = !Compiler.empty() && StoredFileExists(Compiler);
  if (Task) {
    if (Compiler.empty())
      Task->WriteLn(res::SNoMobileVbCompiler);
    else if (!HaveCompiler)
      Task->WriteLn(Format(res::SMobileVbCompilerNotFound, {Utf8ToWide(Compiler)}));
  }
  const WideString Language = LanguageName(GetDocument());
  const AnsiString Project = BareName(FileName);
  const AnsiString Hsx = RemoveFileExt(FileName) + ".hsx";
  if (HaveCompiler) {
    if (Task) Task->Write(Format(res::SCompilingFiles, {Language}));
    // The tool runs in the project's folder, which is why the project and the description are
    // passed as bare names. Each option and value is its own argument, so they need no joining
    // into one command line.
    RunCompiler(Compiler,
                {"/vbp", FileArgument(Project), "/platform", Device, "/cpu", Cpu, "/hsx", FileArgument(BareName(Hsx)),
                 "/nopackage"}, Folder,
                res::SCouldNotCompileFiles, Task);
  }

  // The description of the application, pointing at the localized files.
  const TDocument* Document = GetDocument();
  const TLanguage* Current = Document ? Document->GetCurrentLanguage() : nullptr;
  const AnsiString LocalizedHsx = GetLocalizedFile().GetLocalizedFileNameOfKind(Hsx, Current, false, lfkBundle);
  try {
    TQlXmlFile Xml;
    // White space is kept so that saving changes the rewritten paths and not the layout of the
    // rest.
    Xml.Options = xoPreserveWhiteSpace;
    Xml.LoadFromFile(ToSystemPath(Hsx));
    auto Localized = [&](const WideString& Path) {
      return Utf8ToWide(GetLocalizedFile().GetLocalizedFileName(WideToUtf8(Path), Current, false));
    };
    if (TQlXmlTag* Root = Xml.Root())
      for (int I = 0; I < Root->GetChildCount(); ++I) {
        TQlXmlTag* Part = Root->GetChild(I);
        const WideString& PartName = Part->Name();
        if (PartName != u"palmbinary" && PartName != u"winbinary" && PartName != u"palmbundle" &&
            PartName != u"winbundle")
          continue;
        // The output path is switched to the localized name without testing for the file, because
        // it names something to be produced, not something read.
        if (Part->Attributes().Find(u"outputpath"))
          Part->Attributes().WriteString(u"outputpath", Localized(Part->Attributes().ReadString(u"outputpath")), false, {});
        for (int J = 0; J < Part->GetChildCount(); ++J) {
          TQlXmlTag* Item = Part->GetChild(J);
          if (!Item->Attributes().Find(u"sourcepath")) continue;
          const WideString Path = Localized(Item->Attributes().ReadString(u"sourcepath"));
          // A ".prc" file listed in a "palmbundle" is switched even when it isn't on disk, as this
          // runs before the link step. Other sources change only if their localized file exists,
          // so an item without a localized copy keeps its original path.
          const bool PalmFile = PartName == u"palmbundle" && Item->Name() == u"file" &&
                                SameText(StoredFileExt(WideToUtf8(Path)), ".prc");
          if (StoredFileExists(ExpandPath(WideToUtf8(Path), Folder, false)) || PalmFile)
            Item->Attributes().WriteString(u"sourcepath", Path, false, {});
        }
      }
    Xml.SaveToFile(ToSystemPath(LocalizedHsx));
  } catch (const std::exception& E) {
    if (Task) Task->WriteException(E);
  }
  // Without a compiler the work stops only here, after the localized description has been handled.
  if (!HaveCompiler) return;
  if (Task) Task->Write(Format(res::SLinkingFiles, {Language}));
  RunCompiler(Compiler, {"/hs", FileArgument(LocalizedHsx)}, Folder, res::SCouldNotLinkFiles, Task);
}

void TMobileVbTarget::InitDefaults() {
  TProjectTarget::InitDefaults();
  // A project file that exists replaces both Device and Cpu, and empties them when it names no
  // target device.
  if (!FileName.empty() && StoredFileExists(FileName)) ReadProjectDevice(FileName, Device, Cpu);
}

}  // namespace ql
