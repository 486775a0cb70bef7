// Checks on Windows executable files besides their resources: the header, whether a file is a
// .NET assembly, the DLLs it imports and whether Visual Basic 6 built it. Every offset from the
// file is checked against the bytes read before use.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/ql_string.h"
#include "targets/windows/win_resources.h"

namespace ql {

// Where the NT headers of an image lie and which optional-header layout it has.
struct TPeHeaders {
  uint32_t Offset = 0;    // of the "PE\0\0" signature
  uint16_t Magic = 0;     // 0x10B PE32, 0x20B PE32+
};

// Raises "This is not a valid PE file" unless Image begins with "MZ", its NT headers can be read
// for 248 bytes and the optional header's magic is 0x10B or 0x20B.
TPeHeaders CheckPeHeader(std::string_view Image);
// The CLR runtime header's directory entry has an address and a size (first 4096 bytes read).
bool IsDotNetAssembly(const AnsiString& FileName);
// The names of the DLLs the file imports, sorted, case ignored, each once.
std::vector<AnsiString> ListImportedDlls(const AnsiString& FileName);
// The file imports "msvbvm60.dll" (case ignored).
bool IsVb6Binary(const AnsiString& FileName);
// Writes the bytes of DataFile as the resource (ResType, ResName) in language 0 of PeFile, through
// a temporary file beside it. Raises EFOpenError when DataFile cannot be read, EInOutError ("Error",
// or the reason naming the file) when PeFile cannot be updated; PeFile is unchanged then.
void ReplaceResourceFromFile(const AnsiString& PeFile, const AnsiString& DataFile, const TResourceValue& ResType,
                             const TResourceValue& ResName);
// The resource types at the top of the file's resource directory, in directory order.
std::vector<TResourceValue> ListPeResourceTypes(const AnsiString& FileName);

// The same on an image in memory (the whole file, or its first bytes for IsDotNetImage).
bool IsDotNetImage(std::string_view Image);
std::vector<AnsiString> ImportedDllsOfImage(std::string_view Image);
std::vector<TResourceValue> ResourceTypesOfImage(std::string_view Image);

}  // namespace ql
