/*
 * Compiles localized ".resx" files into ".resources" files, links those into satellite assemblies
 * and records the external commands in a batch script. Compiling prefers the configured generator,
 * then one on the search path, and at last the support library; linking needs an external linker
 * and checks that every localized resource is there before it starts. ResetBuildScript has to come
 * first for a script to be kept, since appending never creates one. Failures are reported through
 * the task and not by a return value, so a caller without a task is not told of them.
 */
#include "targets/dotnet-java-data/net_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/core_strings.h"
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

// Null when there are no global options or the entry is of another class; the callers then treat
// each tool path as not set.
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
  // "C:\out" gets "\" and "/work/out" gets "/". A name with both separators, or with none, gets
  // "/"; an empty one stays empty, as a lone separator would mean the root folder.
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

namespace {
fs::path GBuildScriptFolder;
}  // namespace

fs::path BuildScriptFileName() {
  return (GBuildScriptFolder.empty() ? ProgramFolder() : GBuildScriptFolder) / "batchcompile.bat";
}

void SetBuildScriptFolder(const fs::path& Folder) { GBuildScriptFolder = Folder; }

namespace {

// Writes Line and its line break into the script, opened with Flags; 0, or the system's error
// (-1: no script to append to).
int WriteScriptLine(const AnsiString& Line, int Flags) {
  const fs::path Name = BuildScriptFileName();
  // O_CLOEXEC keeps the open script from being inherited by programs started meanwhile.
  const int Fd = ::open(Name.c_str(), O_WRONLY | O_CLOEXEC | Flags, 0666);
  // A missing file is an expected case when appending, so it gets -1, apart from the positive
  // system errors.
  if (Fd < 0) return errno == ENOENT && !(Flags & O_CREAT) ? -1 : errno;
  const std::string Bytes = Line + "\r\n";
  int Error = 0;
  // A write may take only part of the bytes, so the loop goes on from Done. An interrupted call is
  // tried again, while a write of zero bytes becomes EIO, as it could otherwise repeat forever.
  for (size_t Done = 0; Done < Bytes.size() && !Error;) {
    const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N > 0)
      Done += static_cast<size_t>(N);
    else if (N < 0 && errno != EINTR)
      Error = errno;
    else if (N == 0)
      Error = EIO;
  }
  // Some write errors show up only on closing; an earlier error is kept, since it is the cause.
  if (::close(Fd) != 0 && !Error && errno != EINTR) Error = errno;
  return Error;
}

// A script that lacks a line would repeat another build than the one run: it goes whole, and
// the user is told why (the lines after it find no script, as the build goes on).
void ScriptNotWritten(int Error, TTask* Task) {
  const fs::path Name = BuildScriptFileName();
  // A folder that lets nobody remove it: emptied instead.
  if (::unlink(Name.c_str()) != 0 && errno != ENOENT) [[maybe_unused]] const int Emptied = ::truncate(Name.c_str(), 0);
  const WideString Message = Format(res::SFCreateErrorEx, {Utf8ToWide(Name.string()), Utf8ToWide(SystemErrorText(Error))});
  NetDebugLog(WideToUtf8(Message), 1);
  if (Task) Task->WriteError(Message);
}

}  // namespace

void ResetBuildScript(TTask* Task) {
  if (const int Error = WriteScriptLine("REM Quillory 6.2 assembly compilation script", O_CREAT | O_TRUNC))
    ScriptNotWritten(Error, Task);
}

void AppendBuildScriptLine(const AnsiString& Text, TTask* Task) {
  const int Error = WriteScriptLine(Text, O_APPEND);
  // Only positive values are failures; -1 means there is no script, and the line is dropped
  // silently.
  if (Error > 0) ScriptNotWritten(Error, Task);
}

void AppendBuildScriptChdir(const AnsiString& Folder, TTask* Task) {
  // On Windows, chdir alone does not change the current drive. "D:\out" therefore gives the line
  // D: and then chdir "D:\out\".
  if (const AnsiString Drive = DriveOf(Folder); !Drive.empty()) AppendBuildScriptLine(Drive, Task);
  AppendBuildScriptLine("chdir \"" + WithTrailingSeparator(Folder) + "\"", Task);
}

AnsiString LocalizedResourceName(const AnsiString& Name, const TQlCulture* Language) {
  return TLocalizedFile::BuildLocalizedFileName(Name, Language, "all", false, {}, {}, "-", ".", lfcNet, lfkBundle);
}

AnsiString SatelliteAssemblyName(const AnsiString& FileName, const AnsiString& AssemblyName,
                                 const TQlCulture* Language, const TLocalizedFile& Rule, bool CreateDir) {
  // Without an assembly name, "bin/App.exe" gives "App" and so "App.resources.dll" beside it,
  // before Rule places that name in the culture's folder.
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
    // Only this branch adds to the script, since the support library is called in-process and has
    // no command line to repeat.
    AppendBuildScriptLine(Format("\"%s\" \"%s\" \"%s\"", {Tool, ResxFile, ResourcesFile}), Task);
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
    // Compact frameworks get no substitute generator, so the ".resources" file is not made and the
    // build goes on after a warning.
    return;
  } else {
    if (Task) Task->WriteFmt(res::SNetCompiling, {ShortResx, ShortResources});
    TQlNetScanner& Scanner = NetScanner();
    WideString Error;
    bool Done = false;
    // The library can fail in two ways, by returning false with a last error or by throwing; both
    // end up in Error for the one report below.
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
    // A single missing file ends the job before the linker runs, so no assembly is made with part
    // of its resources. It also keeps Localized in step with ResourceFiles, which the loop over J
    // relies on.
    if (!StoredFileExists(Path)) {
      if (Task) Task->WriteFailedFmt(res::SNetResourcesMissing, {Utf8ToWide(Path)});
      return;
    }
    Localized.push_back(Path);
  }
  if (Task) Task->WriteFmt(res::SNetWritingSatellite, {Utf8ToWide(Language ? Language->GetDisplayName() : ""),
                                                      Utf8ToWide(OutputFile)});
  // The lower-case copy serves the search for "/template" only; the linker gets AlParameters as
  // the user wrote them, as file names in them may depend on case.
  AnsiString Lower = AlParameters;
  std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return std::tolower(C); });
  // Every option is one argument: file names are never joined into a command line and split again.
  std::vector<std::string> Arguments = {"/out:" + OutputFile};
  // A template assembly supplies the version itself, so none is passed beside it.
  if (Lower.find("/template") == AnsiString::npos) Arguments.push_back("/v:" + VersionText);
  Arguments.push_back("/c:" + CultureCode(Language));
  for (size_t J = 0; J < ResourceFiles.size(); ++J) {
    // Names may be shorter than ResourceFiles. A missing or empty name is derived from the neutral
    // file, not the localized one, so that the culture is not already in it when it is added
    // below.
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
  // This joined text is for the log and the script; the linker itself is started with the separate
  // Arguments.
  AnsiString Command;
  for (const std::string& A : Arguments) Command += (Command.empty() ? "" : " ") + QuotedArgument(A);
  if (Task) Task->Write(u"Running Al.exe");
  NetDebugLog(Format("Compiling resource with Al.exe command:\r\n\tapplicationname: %s\r\n\tcommandline: %s\r\n\tdir: %s",
                  {AlPath, Command, Folder}),
           1);
  // The script changes to the folder that the run below uses as its working directory, so relative
  // names in the options mean the same files in both.
  AppendBuildScriptChdir(Folder, Task);
  AppendBuildScriptLine(AlPath + " " + Command, Task);
  AppendBuildScriptLine("REM End of script", Task);
  std::string Output;
  const int Code = RunProgramCaptured(Output, AlPath, Arguments, Folder, rpWait | rpDetached);
  NetDebugLog(Format("Result is: %d", {Code}), 1);
  // After a failure the localized resources stay on disk, even with DeleteResources set, and can
  // be used for another attempt.
  if (Code != 0) {
    if (Task) Task->WriteFailedFmt(res::SNetAssemblyFailed, {Code, Utf8ToWide(Output)});
    return;
  }
  if (DeleteResources)
    for (const AnsiString& Path : Localized) {
      // Deleting is only tidying up: the assembly exists by now, so an error here is ignored and
      // the build still counts as done.
      std::error_code Ec;
      fs::remove(ToSystemPath(Path), Ec);
    }
  if (Task) Task->WriteOK();
}

}  // namespace ql
