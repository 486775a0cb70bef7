// The SDK tool steps of the Symbian target: reading the ".mmp", the C preprocessor and the
// resource compiler. The tools run as child processes with argument vectors; EPOCROOT and
// EPOCDEVICE are set in the child's environment only.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/cultures.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/locale_tables.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/text_file.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/options.h"
#include "document/scan_build.h"
#include "document/symbian_options.h"
#include "platform/process.h"
#include "targets/xml-source-device/symbian_nodes.h"
#include "targets/xml-source-device/symbian_target.h"
#include "targets/xml-source-device/xsd_strings.h"

namespace ql {

namespace fs = std::filesystem;

namespace {

// ".mmp" files name folders the Windows way.
fs::path SlashPath(std::string_view Path) {
  // Where the host separates folders with slashes a backslash is an ordinary character, so
  // "..\data\a.rss" would be one single name without this; it becomes "../data/a.rss".
  std::string S(Path);
  for (char& C : S)
    if (C == '\\') C = '/';
  return fs::path(S);
}

// With Folder /p/group, "..\data\a.rss" gives /p/data/a.rss. The ".." is resolved as text without
// looking at the disk; an absolute name ignores Folder.
fs::path AbsoluteAgainst(const fs::path& Folder, std::string_view Name) {
  const fs::path P = SlashPath(Name);
  return P.is_absolute() ? P : (Folder / P).lexically_normal();
}

// The error_code form does not throw on a path that cannot be examined; such a path counts as
// missing.
bool Exists(const fs::path& P) {
  std::error_code Ec;
  return fs::exists(P, Ec);
}

std::string LowerAscii(std::string S) {
  for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

std::string CommandLineOf(const std::string& Program, const std::vector<std::string>& Arguments) {
  std::string Line = Program;
  for (const std::string& A : Arguments) Line += " \"" + A + "\"";
  return Line;
}

// The failed command kept for a rerun by hand, written whole or not at all; one that cannot be
// written is told (the tool's own failure is told as well).
void WriteCommandScript(const fs::path& File, const std::string& Bytes, TTask* Task) {
  // An exception leaving here would replace the tool failure that the caller has yet to report.
  try {
    WriteFileReplacing(File, Bytes);
  } catch (const Exception& E) {
    if (Task) Task->WriteError(E.Message());
  }
}

// Output of nothing but white space becomes empty, which makes the callers fall back to the exit
// code.
WideString TrimmedText(const std::string& Text) {
  WideString W = Utf8ToWide(Text);
  WideTrimVar(W);
  return W;
}

}  // namespace

const TSymbianSdk* TSymbianTarget::GetSdk() const {
  TOptions* Options = GlobalOptions();
  if (!Options) return nullptr;
  TSymbianSdks& Sdks = Options->GetSymbian().GetSdks();
  // The first match wins when two SDK names differ only in case. The name is looked up on each
  // call, so a changed SdkName takes effect at once.
  for (int I = 0; I < Sdks.GetCount(); ++I)
    if (LowerAscii(Sdks.GetItem(I)->Name) == LowerAscii(SdkName)) return Sdks.GetItem(I);
  return nullptr;
}

AnsiString TSymbianTarget::GetApplicationName() const { return SlashPath(FileName).stem().string(); }

void TSymbianTarget::ReadProjectFile() {
  // A uid or a resource from an earlier call means the project is already loaded; parsing it again
  // would append its resources and include folders a second time.
  if (!Uid2.empty() || !ResourceFiles.empty()) return;
  const fs::path Mmp = SlashPath(FileName);
  const fs::path MmpFolder = Mmp.parent_path();
  const TSymbianSdk* Sdk = GetSdk();
  std::ifstream In(Mmp);
  if (!In) throw EFOpenError(Format(u"Cannot open file \"%s\"", {Utf8ToWide(FileName)}));
  fs::path SourceFolder;
  std::string Line;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    AnsiString Rest = Line;
    TrimVar(Rest);
    const std::string Keyword = LowerAscii(CutWord(Rest));
    TrimVar(Rest);
    if (Keyword == "target") {
      TargetName = Rest;
    } else if (Keyword == "targetpath") {
      // Keeps the last folder only: \system\apps\hello gives hello, and a path without a backslash
      // is kept whole.
      TargetPath = Rest.substr(Rest.find_last_of('\\') == std::string::npos ? 0 : Rest.find_last_of('\\') + 1);
    } else if (Keyword == "uid") {
      // With a single uid on the line Uid3 is empty, and the skeleton writers fall back to Uid2.
      Uid2 = CutWord(Rest);
      TrimVar(Rest);
      Uid3 = CutWord(Rest);
    } else if (Keyword == "sourcepath") {
      SourceFolder = AbsoluteAgainst(MmpFolder, Rest);
    } else if (Keyword == "resource" || Keyword == "systemresource") {
      fs::path File = AbsoluteAgainst(MmpFolder, Rest);
      // A relative script is looked for beside the project first, then in the folder of the latest
      // sourcepath line. If neither has it, the source folder's path is stored unchecked, and the
      // failure shows up when the script is preprocessed.
      if (!SlashPath(Rest).is_absolute() && !Exists(File) && !SourceFolder.empty())
        File = AbsoluteAgainst(SourceFolder, Rest);
      ResourceFiles.push_back(File.string());
      PreprocessedFiles.emplace_back();
    } else if (Keyword == "userinclude" || Keyword == "systeminclude") {
      const bool System = Keyword == "systeminclude";
      // Both kinds of system folder are built from the SDK's paths, so without an SDK the line is
      // skipped.
      if (System && !Sdk) continue;
      while (!Rest.empty()) {
        const std::string Token = CutWord(Rest);
        TrimVar(Rest);
        if (Token == "//") break;
        if (Token.empty() || Token == ".") continue;
        fs::path Folder;
        if (!System) {
          Folder = AbsoluteAgainst(MmpFolder, Token);
        } else if (!SlashPath(Token).is_absolute() && Token[0] != '\\') {
          // A leading backslash is tested apart from is_absolute, since on Windows \epoc32\include
          // has no drive and does not count as absolute.
          Folder = AbsoluteAgainst(SlashPath(Sdk->GetEpocRoot()), Token);
        } else {
          // An absolute SDK folder: under the SDK's root first, then beside the ".mmp".
          const std::string Relative = SlashPath(Token).relative_path().string();
          // Relative has lost its root, because joining an absolute path would discard Base:
          // \epoc32\include is tried as Base/epoc32/include. If neither base has the folder, the
          // last try remains and the existence test below drops it.
          for (const fs::path& Base : {SlashPath(Sdk->GetRootDir()), MmpFolder}) {
            Folder = (Base / Relative).lexically_normal();
            if (Exists(Folder)) break;
          }
        }
        if (Exists(Folder)) IncludeDirs.emplace_back(Folder.string(), System);
      }
    }
  }
}

// The child runs in the script's own folder, which is why include folders are passed relative to
// it. On success the temporary file stays for the caller; on failure it is removed and an
// exception carries the tool's message or its code.
void TSymbianTarget::PreprocessResourceFile(const AnsiString& RssFile, AnsiString& RppFile) {
  const TSymbianSdk* Sdk = GetSdk();
  const fs::path Rss = SlashPath(RssFile);
  const fs::path Folder = Rss.parent_path();
  if (!fs::is_directory(Folder)) throw Exception(Format(res::SSymbianNoWorkingDir, {Utf8ToWide(Folder.string())}));
  RppFile = CreateTempFileName("sym");
  std::vector<std::string> Args = {"-undef", "-I", ".", "-I", ".."};
  for (const auto& [Dir, System] : IncludeDirs) {
    Args.push_back(System ? "-isystem" : "-I");
    Args.push_back(fs::path(Dir).lexically_relative(Folder).string());
  }
  // In GCC's preprocessor, -I folders before this mark serve only quoted includes, and the
  // including file's own folder is no longer searched by itself, so the explicit "-I ." matters.
  // The SDK folder after the mark serves both quoted and angle-bracket includes.
  Args.push_back("-I-");
  Args.push_back("-I");
  Args.push_back(Sdk ? SlashPath(Sdk->IncludeDir).lexically_relative(Folder).string() : std::string("."));
  Args.push_back("-D_UNICODE");
  // Define takes the place of LANGUAGE_SC here, whereas CompileResourceFile passes both.
  Args.push_back(Define.empty() ? std::string("-DLANGUAGE_SC") : "-D" + Define);
  if (!Sdk || Sdk->Version != 0) Args.push_back("-C");
  // The child gets the file by name in its own working folder: no short names are needed here.
  Args.push_back(FileArgument(Rss.filename().string()));
  Args.push_back(FileArgument(RppFile));
  TProcessOptions P;
  P.Program = Sdk && !Sdk->Preprocessor.empty() ? SlashPath(Sdk->Preprocessor) : fs::path("cpp");
  P.Arguments = Args;
  P.WorkingFolder = Folder;
  P.Capture = true;
  if (Sdk) P.Environment = {{"EPOCROOT", Sdk->GetEpocRoot()}};
  const TProcessResult R = RunProcess(P);
  // A process that never started has no meaningful exit code, so the start error takes precedence.
  const int Code = R.StartError != 0 ? R.StartError : R.ExitCode;
  if (Code == 0) return;
  std::error_code Ec;
  fs::remove(RppFile, Ec);  // nothing is left behind in the temporary folder
  WriteCommandScript(Folder / "qlpre.bat", "rem QL version 6.2.21\r\n" + CommandLineOf(P.Program.string(), Args) + "\r\n",
                     ScanTaskOf(*this));
  const WideString Error = TrimmedText(R.ErrorOutput.empty() ? R.Output : R.ErrorOutput);
  if (!Error.empty()) throw Exception(Format(res::SSymbianPreprocessText, {Utf8ToWide(RssFile), Error}));
  throw Exception(Format(res::SSymbianPreprocessCode, {Utf8ToWide(RssFile), Code}));
}

// Makes the .rsc in up to two child runs, preprocess then compile, and optionally a numbered copy.
// A preprocessor failure throws even when Quiet is set; a compiler failure is at most written to
// the task, and the method returns normally.
void TSymbianTarget::CompileResourceFile(const AnsiString& File, const TQlCulture* Language, bool Quiet) {
  TTask* Task = ScanTaskOf(*this);
  const TSymbianSdk* Sdk = GetSdk();
  if (!Sdk) {
    if (!Quiet && Task) Task->WriteLn(res::SSymbianNoSdkCompile);
    return;
  }
  const fs::path Path = SlashPath(File);
  const fs::path Folder = Path.parent_path();
  if (!fs::is_directory(Folder)) throw Exception(res::SSymbianNoDirectory);
  // Extensions are appended to the stem rather than swapped in: menu.fi.rss has the stem menu.fi
  // and gives menu.fi.rsc, where replacing the extension of the stem would lose .fi.
  const fs::path Base = Folder / Path.stem();
  const fs::path Rsc = fs::path(Base.string() + ".rsc");
  const fs::path Rss = fs::path(Base.string() + ".rss");
  fs::path Rpp = fs::path(Base.string() + ".rpp");
  fs::path Numbered;
  if (Language && !Language->GetLanguage().empty()) {
    const int Number = GetSymbianLanguage(Language->GetLanguage(), Language->GetCountry(), Language->GetScript(),
                                          Language->GetVariant());
    char Extension[8];
    // Language number 1 gives .r01 and 10 gives .r10; the remainder keeps the suffix at two
    // digits, within the buffer. For 99 Numbered stays empty, which also disables the copy at the
    // end.
    std::snprintf(Extension, sizeof Extension, ".r%.2d", Number % 100);
    if (Number != 99) Numbered = fs::path(Base.string() + Extension);
  }
  const std::vector<std::pair<std::string, std::string>> Environment = {{"EPOCROOT", Sdk->GetEpocRoot()},
                                                                        {"EPOCDEVICE", Sdk->Device}};
  if (LowerAscii(Path.extension().string()) != ".rpp") {
    std::vector<std::string> Args = {"-undef", "-I", ".", "-I", ".."};
    for (const auto& [Dir, System] : IncludeDirs) {
      Args.push_back(System ? "-isystem" : "-I");
      Args.push_back(fs::path(Dir).lexically_relative(Folder).string());
    }
    Args.insert(Args.end(), {"-I-", "-I", SlashPath(Sdk->IncludeDir).lexically_relative(Folder).string(),
                             "-DLANGUAGE_SC", "-D_UNICODE"});
    if (!Define.empty()) Args.push_back("-D" + Define);
    if (Sdk->Version != 0) Args.push_back("-C");
    Args.push_back(FileArgument(Path.filename().string()));  // "-x.rss" is a file, not an option
    Args.push_back(FileArgument(Rpp.string()));
    TProcessOptions P;
    P.Program = Sdk->Preprocessor.empty() ? fs::path("cpp") : SlashPath(Sdk->Preprocessor);
    P.Arguments = Args;
    P.WorkingFolder = Folder;
    P.Capture = true;
    P.Environment = Environment;
    const TProcessResult R = RunProcess(P);
    const int Code = R.StartError != 0 ? R.StartError : R.ExitCode;
    if (Code != 0) throw Exception(Format(res::SSymbianPreprocessBuild, {Code, TrimmedText(R.ErrorOutput)}));
  } else {
    Rpp = Path;
  }
  if (!Quiet && Task) Task->Write(Format(res::SSymbianCompiling, {Utf8ToWide(Rpp.string()), Utf8ToWide(Rsc.string())}));
  TProcessOptions P;
  P.Program = SlashPath(Sdk->ResourceCompiler);
  P.Arguments = {"-u", "-o" + Rsc.string(), "-hquillory.tmp", "-i" + Rss.string(), "-s" + Rpp.string()};
  P.WorkingFolder = Folder;
  P.Capture = true;
  P.Environment = Environment;
  const TProcessResult R = RunProcess(P);
  const int Code = R.StartError != 0 ? R.StartError : R.ExitCode;
  if (Code != 0) {
    WriteCommandScript(Folder / "qlbuild.bat", CommandLineOf(P.Program.string(), P.Arguments) + "\r\n",
                       Quiet ? nullptr : Task);
    if (!Quiet && Task) {
      const WideString Error = TrimmedText(R.ErrorOutput.empty() ? R.Output : R.ErrorOutput);
      if (!Error.empty())
        Task->WriteErrorFmt(res::SSymbianCompileText, {Error});
      else
        Task->WriteErrorFmt(res::SSymbianCompileCode, {Code});
    }
    // Leaving here keeps an older numbered file from being overwritten after a failed compile.
    return;
  }
  if (!Quiet && Task) Task->WriteOK();
  // Numbered is filled only when Language is non-null, so Language may be dereferenced below.
  if (!Numbered.empty() && (Options & soCopyRsc)) {
    if (!Quiet && Task) {
      const WideString Name = Utf8ToWide(Language->GetLanguage());
      Task->Write(Format(res::SSymbianCopying, {Utf8ToWide(Numbered.string()), Name}));
    }
    std::error_code Ec;
    fs::copy_file(Rsc, Numbered, fs::copy_options::overwrite_existing, Ec);
    if (!Quiet && Task) {
      if (Ec)
        Task->WriteFailed();
      else
        Task->WriteOK();
    }
  }
}

}  // namespace ql

namespace ql {

void TSymbianTarget::RunInEmulator(const TQlCulture* Language) {
  const TSymbianSdk* Sdk = GetSdk();
  if (!Sdk || !Sdk->CanRun()) throw Exception(Format(res::SNoEmulator, {WideString(res::SSymbian)}));
  // Fills IncludeDirs, which compiling the originals needs; a project that is already loaded is
  // not read again.
  ReadProjectFile();
  for (int I = 0; I < GetNodeCount(); ++I) {
    const auto* Node = dynamic_cast<const TSymbianResourceFileNode*>(GetNode(I));
    if (!Node) continue;
    AnsiString File = Node->GetFileName();
    // A localized file is not compiled here: its .rsc must already exist, or the copy below fails
    // and throws.
    if (Language)
      File = GetLocalizedFile().GetLocalizedFileName(File, Language, false);
    else
      CompileResourceFile(File, nullptr, true);
    const fs::path Path = SlashPath(File);
    const fs::path Rsc = Path.parent_path() / (Path.stem().string() + ".rsc");
    // For hello.rss the destination is hello/hello.rsc under the application folder. copy_file
    // does not create folders, so a missing one ends in the exception below.
    const fs::path Destination = SymbianEnvironment().SystemPath(Sdk->ApplicationDir) / Path.stem() / Rsc.filename();
    std::error_code Ec;
    fs::copy_file(Rsc, Destination, fs::copy_options::overwrite_existing, Ec);
    // The emulator would show stale resources: nothing is started.
    if (Ec)
      throw Exception(Format(res::SSymbianEmulatorCopyFailed, {Utf8ToWide(Rsc.string()),
                                                                Utf8ToWide(Destination.string()),
                                                                Utf8ToWide(Ec.message())}));
  }
  TProcessOptions P;
  P.Program = SymbianEnvironment().SystemPath(Sdk->Emulator);
  // Without waiting there is no exit code to judge, so only StartError is examined.
  P.Wait = false;
  P.NewSession = true;
  P.Environment = {{"EPOCROOT", Sdk->GetEpocRoot()}, {"EPOCDEVICE", Sdk->Device}};
  const TProcessResult R = RunProcess(P);
  if (R.StartError != 0)
    throw Exception(Format(res::SSymbianEmulatorStartFailed, {Utf8ToWide(P.Program.string()),
                                                               Utf8ToWide(std::strerror(R.StartError))}));
}

void TSymbianTarget::OpenOriginal() { RunInEmulator(nullptr); }

void TSymbianTarget::Run() {
  TDocument* Document = GetDocument();
  // No document or no current language gives null, which runs the originals.
  RunInEmulator(Document ? Document->GetCurrentLanguage() : nullptr);
}

}  // namespace ql
