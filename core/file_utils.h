// Operating-system helpers: path arithmetic on stored (Windows-style) paths, the one mapping of
// such paths onto the file system, folders, file times, temporary files, safe file replacement,
// running external programs, character classes, byte swapping, numbers with a fixed decimal
// point, length-prefixed strings on streams and the descrambler of stored settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/ql_string.h"
#include "platform/file_replacement.h"

namespace ql {

class TStream;
class TQlPicture;
struct TPoint;

QL_EXCEPTION_CLASS(EResNotFound, Exception);

// ---- The file-system boundary ---------------------------------------------------------------

// Maps a stored path onto the file system: the name itself when it exists; otherwise "\" becomes
// "/", a drive ("C:") is dropped, "\\server\share" becomes "//server/share", and every element
// that does not exist with its exact name is looked up in its folder without regard to case.
// Elements that match nothing are kept as written, so the result also names files to create.
std::filesystem::path ToSystemPath(std::string_view Path);
std::filesystem::path ToSystemPath(const std::filesystem::path& Path);
inline std::filesystem::path ToSystemPath(const std::string& Path) { return ToSystemPath(std::string_view(Path)); }
inline std::filesystem::path ToSystemPath(const char* Path) { return ToSystemPath(std::string_view(Path)); }

// ---- Path arithmetic ------------------------------------------------------------------------
// Paths are UTF-8 text. "\" and "/" both separate folders; a separator that is added follows the
// path's own style ("/" for a path that starts with "/" or holds "/" but no "\", else "\").

std::string AddExtensionDot(std::string_view Ext);
std::string ExtractFileBaseName(std::string_view Path);
std::string RemoveFileExt(std::string_view Path);
std::string AddTrailingBackslash(std::string_view Path);
// Name in Folder: Folder with a trailing separator of its style (none when empty), then Name.
std::string JoinToFolder(std::string_view Folder, std::string_view Name);
std::string RemoveTrailingBackslash(std::string_view Path);
// False for an empty path, a path beginning with a separator, and a path with ":" second.
bool IsRelativePath(std::string_view Path);
std::string ExpandPath(std::string_view FileName, std::string_view BaseFolder, bool ReturnBase);
std::string MakeRelativePath(std::string_view FileName, std::string_view BaseFolder);
std::string GetShortPath(std::string_view Path);  // no short names here: Path itself
std::string GetTempFolder();                       // $TMPDIR or /tmp
std::string GetWindowsFolder();                    // none on this platform: ""
// The running program's file and folder (the folder without a trailing separator).
std::filesystem::path ProgramFileName();
std::filesystem::path ProgramFolder();

// ---- Files and folders ----------------------------------------------------------------------

// Creates a new, empty, uniquely named file (Prefix, six random characters, ".tmp") in the
// temporary folder, or in Folder when one is given; raises EFCreateError when it cannot.
std::string CreateTempFileName(std::string_view Prefix);
std::filesystem::path CreateTempFileIn(const std::filesystem::path& Folder, std::string_view Prefix);
// Files are replaced through platform/file_replacement.h (TReplacementFile,
// RemoveStaleReplacementFiles): a new file beside the target, held under a lock of its writer.
// Writes Bytes as FileName the same way (a replacement file renamed over it), landing only inside
// Boundary, a folder already resolved (std::filesystem::weakly_canonical, taken as it stands): at
// the moment of writing the opened folder, and the file a link at FileName leads to, must lie
// inside it; a link planted after that check is replaced, never followed. WrittenFolder receives
// the resolved folder of FileName. Returns 0, -1 when the file would land outside Boundary, or the
// system's error.
int WriteFileInside(const std::filesystem::path& FileName, std::string_view Bytes, const std::filesystem::path& Boundary,
                    std::filesystem::path* WrittenFolder = nullptr);
// Last-write time as a DOS date-time (local time when Local); 0 for a missing file or a folder.
uint32_t GetFileDosTime(std::string_view FileName, bool Local);
double GetFileDateTime(std::string_view FileName, bool Local);  // TDateTime; 0 when the DOS time is 0
// The file exists and carries no owner write permission (the read-only attribute).
bool IsReadOnlyFile(std::string_view FileName);
bool IsExecutableFile(std::string_view FileName);  // begins with "MZ"
bool HasWildcards(std::string_view Name);
// Where a replacement of Path writes: Path itself, or, when it is a symbolic link, the end of the
// link's chain resolved (also a name nothing exists at yet: a dangling link is written through,
// not replaced). A chain that loops or cannot be read gives Path.
std::filesystem::path FollowLinks(const std::filesystem::path& Path);
// Where a write of Name through a symbolic link lands: the regular file at the end of the link's
// chain. Empty when Name is no link, or its chain ends in anything else (a folder, nothing, a
// loop): a write replaces such a link itself.
std::filesystem::path LinkedRegularFile(const std::filesystem::path& Name);
// Path is Folder or lies below it once ".", ".." and the links of its existing parts are
// resolved, so that neither leads out of the folder. False when either cannot be resolved.
bool IsPathInsideFolder(const std::filesystem::path& Path, const std::filesystem::path& Folder);
// Copies through a temporary file beside Target that is renamed over it, so a failed copy leaves
// Target as it was. False when Source cannot be read, Target is read-only, or the copy fails.
bool CopyFileOverwrite(std::string_view Source, std::string_view Target);
// The same, answering 0 or the system's error of the failure.
int CopyFileReplacing(std::string_view Source, std::string_view Target);
// Source's bytes kept under Target (a backup), for a Source that is about to be replaced by a
// rename and never written in place: Target becomes a second name of the file itself (no byte
// copied) when nothing else can write it (no other name, no descriptor open elsewhere, as a write
// lease tells), else a copy. A link at Target is replaced, never followed; a read-only file there
// is refused (EACCES). 0 or the system's error.
int KeepFileReplacing(std::string_view Source, std::string_view Target);
void CopyFileSilently(std::string_view Source, std::string_view Target);
// Writes Bytes to FileName the same safe way (temporary file beside it, then rename); raises
// EFCreateError when it cannot.
void WriteFileReplacing(const std::filesystem::path& FileName, std::string_view Bytes);
// The same for the name exactly as given: a file of the name in another case is left alone.
void WriteFileReplacingAsNamed(const std::filesystem::path& FileName, std::string_view Bytes);
void ListSubfolders(std::string_view Folder, std::vector<std::string>& List);
// Creates every missing folder of Path (the share of a "\\server\share" path must exist);
// raises EInOutError when a folder cannot be created.
void CreateFolderPath(std::string_view Path);
// Deletes Folder with everything in it; symbolic links are removed, never followed; failures
// are ignored.
void DeleteFolderTree(std::string_view Folder);

// ---- Processes and the shell ----------------------------------------------------------------

inline constexpr int rpWait = 1;
inline constexpr int rpHidden = 2;    // no windows here: ignored
inline constexpr int rpDetached = 4;  // the child gets a session of its own

// Parameters are split into arguments by the Windows command-line rules (blanks separate,
// double quotes group, backslashes escape quotes); no shell sees them. Returns the exit code when
// waiting, 0 when the program was started without waiting, and the system error number when it
// could not be started.
int RunProgram(std::string_view FileName, std::string_view Parameters, std::string_view WorkingFolder, int Flags);
// As RunProgram; standard output and error are drained while the child runs. Output receives the
// error output, or the standard output when the error output is empty. Without rpWait nothing is
// captured (the child's output is discarded).
int RunProgramCaptured(std::string& Output, std::string_view FileName, std::string_view Parameters,
                       std::string_view WorkingFolder, int Flags);
// As RunProgramCaptured with the arguments as they are: nothing splits or joins them.
int RunProgramCaptured(std::string& Output, std::string_view FileName, const std::vector<std::string>& Arguments,
                       std::string_view WorkingFolder, int Flags);
// Hands the file to the desktop's own handler for the verb, started with an argument vector (no
// shell): "open" (or empty) opens it with its default application (xdg-open), "explore" opens its
// folder (the folder itself for a folder), "edit" opens it in the default application for plain
// text (xdg-mime, then gio launch of that desktop file; xdg-open where none is named). Other verbs
// have no handler here and give false, as does a handler that cannot be started.
bool ShellExecuteVerb(WideStringView FileName, WideStringView Verb);
// The arguments ShellExecuteVerb runs for a verb (program first); empty for a verb without a
// handler. The "edit" handler is looked up here.
std::vector<std::string> ShellVerbCommand(const std::filesystem::path& FileName, WideStringView Verb);
bool ShellOpen(WideStringView FileName);
// The program path as the command line starts: argv[0] of this process.
std::string CommandLineProgramName();
// The rule on one command line: text between leading double quotes, else up to the first blank.
std::string ProgramNameOfCommandLine(std::string_view CommandLine);
bool IsWindowsNT();   // Unicode text is native: true
int GetPlatformId();  // 2
// The system's message for an error number (-1: the calling thread's last error); at most 256
// characters, trailing white space removed; "" when the system has no text for it.
std::string SystemErrorText(int Code);

// ---- Module resources -----------------------------------------------------------------------

// The program's own resources (style sheets and the like) are registered at start-up by the
// modules that carry them; Module 0 is the program.
void RegisterModuleResource(std::string_view ResourceType, std::string_view Name, std::string_view Bytes);
void ClearModuleResources();
// Raises EResNotFound "%s.%s resource was not found" (type, name) when nothing is registered.
std::string ModuleResourceBytes(std::string_view ResourceType, std::string_view Name);
// The same for a missing resource.
void SaveResourceToFile(uintptr_t Module, std::string_view Name, std::string_view ResourceType,
                        const std::filesystem::path& FileName);
// A resource type or name of a Windows module: a number (Id) or a text.
struct TResourceName {
  bool IsId = true;
  uint16_t Id = 0;
  WideString Name;
  TResourceName(uint16_t AId) : IsId(true), Id(AId) {}
  TResourceName(WideStringView AName) : IsId(false), Name(AName) {}
  TResourceName(const char16_t* AName) : IsId(false), Name(AName) {}
};
// True when the Windows module file (PE) holds the resource in that language; false for a
// missing file, a name with wildcards, a file that is no module, and any failure.
bool HasResource(std::string_view FileName, const TResourceName& ResourceType, const TResourceName& Name,
                 uint16_t Language);
// The program's picture stored under Name (core/named_pictures.h), found without regard to
// case; nullptr when it has none or start-up has not registered them.
TQlPicture* LoadNamedBitmap(std::string_view Name);

// ---- Characters and numbers -----------------------------------------------------------------

inline bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }
inline bool IsWideDigit(WideChar Ch) { return Ch >= u'0' && Ch <= u'9'; }
inline bool IsWideOctalDigit(WideChar Ch) { return Ch >= u'0' && Ch <= u'7'; }
inline bool IsWideHexDigit(WideChar Ch) {
  return IsWideDigit(Ch) || (Ch >= u'a' && Ch <= u'f') || (Ch >= u'A' && Ch <= u'F');
}
inline bool IsIdentStart(char Ch) { return (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z') || Ch == '_'; }
inline bool IsIdentChar(char Ch) { return IsIdentStart(Ch) || IsDigit(Ch); }
bool IsNumber(std::string_view S);  // true for an empty S
inline int DigitValue(WideChar Ch) { return int(Ch) - int(u'0'); }
// Upper-case A to F give 10 to 15; every other character its code minus that of "0" ("a": 49).
inline int HexDigitValue(WideChar Ch) { return Ch >= u'A' && Ch <= u'F' ? int(Ch) - int(u'A') + 10 : DigitValue(Ch); }
// 1-based position of SubStr in S, both lower-cased (ASCII letters); 0 when absent.
int PosText(std::string_view SubStr, std::string_view S);
// "." is the decimal separator whatever the user's settings; no process-wide state is touched.
// StrToFloatDot raises EConvertError "'%s' is not a valid floating point value".
double StrToFloatDot(std::string_view S);
double StrToFloatDot(WideStringView S);
std::string FloatToStrDot(double Value);
inline int MinInteger(int A, int B) { return A < B ? A : B; }
inline int MaxInteger(int A, int B) { return A > B ? A : B; }
TPoint MakePoint(int X, int Y);
inline uint16_t MakeLangId(uint16_t Primary, uint16_t Sub) { return uint16_t(Primary | (Sub << 10)); }
inline uint32_t MakeLcid(uint16_t LangId, uint16_t Sort) { return uint32_t(LangId) | (uint32_t(Sort) << 16); }
inline uint16_t PrimaryLangId(uint32_t Id) { return uint16_t(Id & 0x3FF); }
inline uint16_t SubLangId(uint32_t Id) { return uint16_t((Id >> 10) & 0x3F); }
inline uint16_t SwapWord(uint16_t V) { return uint16_t((V >> 8) | (V << 8)); }
inline uint32_t SwapDWord(uint32_t V) {
  return (V >> 24) | ((V >> 8) & 0xFF00u) | ((V << 8) & 0xFF0000u) | (V << 24);
}
inline void SwapWordVar(uint16_t& V) { V = SwapWord(V); }
inline void SwapDWordVar(uint32_t& V) { V = SwapDWord(V); }
void SwapWideStringBytes(WideString& S);
void FillBytes(void* Buffer, uint8_t Value, size_t Count);
void* CopyBytes(void* Dest, const void* Source, size_t Count);

// ---- Length-prefixed strings on streams -----------------------------------------------------
// A 32-bit little-endian count, then the UTF-16 LE units or the bytes; a count <= 0 is the empty
// string. A stream that ends inside the count or the text raises EReadError before anything is
// allocated for a count the stream cannot hold.
WideString ReadStreamWideString(TStream& Stream);
void WriteStreamWideString(TStream& Stream, WideStringView S);
AnsiString ReadStreamAnsiString(TStream& Stream);
void WriteStreamAnsiString(TStream& Stream, std::string_view S);

// ---- Scrambled settings ---------------------------------------------------------------------

AnsiString DescrambleHex(std::string_view HexText, uint16_t StartKey);
AnsiString DescrambleSetting(std::string_view Text);

}  // namespace ql
