#include "targets/dotnet-java-data/net_build.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "core/debug_log.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/net_scanner.h"
#include "core/task.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/localized_files.h"
#include "document/options.h"
#include "document/targets.h"
#include "platform/process.h"
#include "targets/dotnet-java-data/dnjd_strings.h"
#include "targets/dotnet-java-data/net_nodes.h"
#include "targets/dotnet-java-data/net_options.h"
#include "targets/dotnet-java-data/net_resources.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

// The debug log runs only between start-up and shut-down.
void NetDebugLog(const AnsiString& Text, int Level) {
  if (DebugLogRunning()) DebugLog(Text, Level);
}

const TNetOptions* NetOptions() {
  TOptions* Options = GlobalOptions();
  return Options ? dynamic_cast<const TNetOptions*>(Options->GetRadOptions(2)) : nullptr;
}

bool ToolExists(const AnsiString& Path) {
  std::error_code Ec;
  return !Path.empty() && fs::is_regular_file(ToSystemPath(Path), Ec);
}

// "C:" of a Windows path; '' for a path of this system.
AnsiString DriveOf(const AnsiString& Path) {
  return Path.size() >= 2 && Path[1] == ':' ? Path.substr(0, 2) : AnsiString();
}

AnsiString WithTrailingSeparator(const AnsiString& Folder) {
  if (Folder.empty() || Folder.back() == '/' || Folder.back() == '\\') return Folder;
  return Folder + (Folder.find('\\') != AnsiString::npos && Folder.find('/') == AnsiString::npos ? "\\" : "/");
}

// An argument as the build script shows it: quoted when it holds a blank.
AnsiString QuotedArgument(const std::string& Argument) {
  return Argument.find_first_of(" \t") == std::string::npos ? Argument : "\"" + Argument + "\"";
}

AnsiString CultureCode(const TQlCulture* Language) {
  return TLocalizedFile::LanguageCodeForCoding(Language, lfcNet, "-");
}

}  // namespace

fs::path BuildScriptFileName() { return ProgramFolder() / "batchcompile.bat"; }

void ResetBuildScript() {
  std::ofstream Out(BuildScriptFileName(), std::ios::binary | std::ios::trunc);
  if (Out) Out << "REM Quillory 6.2 assembly compilation script\r\n";
}

void AppendBuildScriptLine(const AnsiString& Text) {
  std::error_code Ec;
  if (!fs::exists(BuildScriptFileName(), Ec)) return;
  std::ofstream Out(BuildScriptFileName(), std::ios::binary | std::ios::app);
  if (Out) Out << Text << "\r\n";
}

void AppendBuildScriptChdir(const AnsiString& Folder) {
  if (const AnsiString Drive = DriveOf(Folder); !Drive.empty()) AppendBuildScriptLine(Drive);
  AppendBuildScriptLine("chdir \"" + WithTrailingSeparator(Folder) + "\"");
}

AnsiString LocalizedResourceName(const AnsiString& Name, const TQlCulture* Language) {
  return TLocalizedFile::BuildLocalizedFileName(Name, Language, "all", false, {}, {}, "-", ".", lfcNet, lfkBundle);
}

AnsiString SatelliteAssemblyName(const AnsiString& FileName, const AnsiString& AssemblyName,
                                 const TQlCulture* Language, const TLocalizedFile& Rule, bool CreateDir) {
  const AnsiString Name = AssemblyName.empty() ? RemoveFileExt(StoredFileName(FileName)) : AssemblyName;
  const AnsiString Satellite = ExpandPath(Name + ".resources.dll", StoredFileDir(FileName), false);
  return Rule.GetLocalizedFileNameOfKind(Satellite, Language, CreateDir, lfkDirectory);
}

void CompileLocalizedResx(const AnsiString& ResxFile, bool CompactFramework, TTask* Task) {
  const AnsiString ResourcesFile = ChangeStoredFileExt(ResxFile, ".resources");
  const TNetOptions* Options = NetOptions();
  AnsiString Tool = Options ? (CompactFramework ? Options->CfResGenPath : Options->ResGenPath) : AnsiString();
  // No generator set: Mono's on the search path stands in (there is none for compact frameworks).
  if (Tool.empty() && !CompactFramework) Tool = FindToolOnPath("resgen");
  NetDebugLog(Format("Starting to compile: %s", {ResxFile}), 1);
  NetDebugLog(Format("Command:\r\n\tapplicationname: %s\r\n\tcommandline: \"%s\" \"%s\"", {Tool, ResxFile, ResourcesFile}), 1);
  const WideString ShortResx = Utf8ToWide(StoredFileName(ResxFile));
  const WideString ShortResources = Utf8ToWide(StoredFileName(ResourcesFile));
  if (ToolExists(Tool)) {
    AppendBuildScriptLine(Format("\"%s\" \"%s\" \"%s\"", {Tool, ResxFile, ResourcesFile}));
    if (Task) Task->WriteFmt(res::SNetCompiling, {ShortResx, ShortResources});
    std::string Output;
    // File names go as arguments of their own: no quote or blank in them can add an option.
    const int Code = RunProgramCaptured(Output, Tool, {FileArgument(ResxFile), FileArgument(ResourcesFile)}, {},
                                        rpWait | rpDetached);
    if (Task) {
      if (Code == 0)
        Task->WriteOK();
      else
        Task->WriteFailedFmt(res::SNetCompileFailed, {Utf8ToWide(Output)});
    }
  } else if (CompactFramework) {
    if (Task) Task->WriteWarning(res::SNetNoCfResGen);
    return;
  } else {
    if (Task) Task->WriteFmt(res::SNetCompiling, {ShortResx, ShortResources});
    TQlNetScanner& Scanner = NetScanner();
    WideString Error;
    bool Done = false;
    try {
      Done = Scanner.CompileResxFile(ResxFile);
      if (!Done) Error = Scanner.GetLastError();
    } catch (const Exception& E) {
      Error = E.Message();
    }
    if (Task) {
      if (Done)
        Task->WriteOK();
      else
        Task->WriteFailedFmt(res::SNetCompileFailed, {Error});
    }
  }
  NetDebugLog("Compile ok", 1);
}

void BuildSatelliteAssembly(const AnsiString& OutputFile, const AnsiString& Folder, const TQlCulture* Language,
                            const AnsiString& AlParameters, bool DeleteResources, const std::vector<AnsiString>& Names,
                            const std::vector<AnsiString>& ResourceFiles, bool PrivateResource,
                            const AnsiString& VersionText, TTask* Task) {
  const TNetOptions* Options = NetOptions();
  AnsiString AlPath = Options ? Options->AlPath : AnsiString();
  if (AlPath.empty()) AlPath = FindToolOnPath("al");  // Mono's linker when none is set
  if (!ToolExists(AlPath)) {
    if (Task) Task->WriteWarning(res::SNetNoAl);
    return;
  }
  std::vector<AnsiString> Localized;
  for (const AnsiString& File : ResourceFiles) {
    const AnsiString Path = ExpandPath(LocalizedResourceName(File, Language), Folder, false);
    if (!StoredFileExists(Path)) {
      if (Task) Task->WriteFailedFmt(res::SNetResourcesMissing, {Utf8ToWide(Path)});
      return;
    }
    Localized.push_back(Path);
  }
  if (Task) Task->WriteFmt(res::SNetWritingSatellite, {Utf8ToWide(Language ? Language->GetDisplayName() : ""),
                                                      Utf8ToWide(OutputFile)});
  AnsiString Lower = AlParameters;
  std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return std::tolower(C); });
  // Every option is one argument: file names are never joined into a command line and split again.
  std::vector<std::string> Arguments = {"/out:" + OutputFile};
  if (Lower.find("/template") == AnsiString::npos) Arguments.push_back("/v:" + VersionText);
  Arguments.push_back("/c:" + CultureCode(Language));
  for (size_t J = 0; J < ResourceFiles.size(); ++J) {
    AnsiString Name = J < Names.size() ? Names[J] : AnsiString();
    if (Name.empty()) Name = ResourceNameOfFile(ExpandPath(ResourceFiles[J], Folder, false), {});
    Name += ".resources";
    // The file as this system names it: a stored relative name may carry "\" separators.
    AnsiString Embed = "/embed:" + ToSystemPath(Localized[J]).string() + "," + LocalizedResourceName(Name, Language);
    if (PrivateResource) Embed += ",Private";
    Arguments.push_back(std::move(Embed));
  }
  // The user's own extra options are a command line of their own.
  for (std::string& Extra : SplitCommandLine(AlParameters)) Arguments.push_back(std::move(Extra));
  AnsiString Command;
  for (const std::string& A : Arguments) Command += (Command.empty() ? "" : " ") + QuotedArgument(A);
  if (Task) Task->Write(u"Running Al.exe");
  NetDebugLog(Format("Compiling resource with Al.exe command:\r\n\tapplicationname: %s\r\n\tcommandline: %s\r\n\tdir: %s",
                  {AlPath, Command, Folder}),
           1);
  AppendBuildScriptChdir(Folder);
  AppendBuildScriptLine(AlPath + " " + Command);
  AppendBuildScriptLine("REM End of script");
  std::string Output;
  const int Code = RunProgramCaptured(Output, AlPath, Arguments, Folder, rpWait | rpDetached);
  NetDebugLog(Format("Result is: %d", {Code}), 1);
  if (Code != 0) {
    if (Task) Task->WriteFailedFmt(res::SNetAssemblyFailed, {Code, Utf8ToWide(Output)});
    return;
  }
  if (DeleteResources)
    for (const AnsiString& Path : Localized) {
      std::error_code Ec;
      fs::remove(ToSystemPath(Path), Ec);
    }
  if (Task) Task->WriteOK();
}

}  // namespace ql
