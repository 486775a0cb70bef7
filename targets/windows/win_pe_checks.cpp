/*
 * Examines Windows PE images to recognise .NET assemblies and VB6 programs and to list imported
 * DLLs and resource types, and replaces a resource from a data file. Queries by file name load the
 * bytes through ReadFile and pass them on to the image functions. Those begin with CheckPeHeader,
 * then use DirectoryEntry to find a data directory and, for imports and resources, RvaToOffset to
 * turn memory addresses into file positions. U16 and U32 throw outside the image, while Fits lets
 * a caller stop quietly.
 */
#include "targets/windows/win_pe_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "core/exceptions.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "targets/windows/win_resource_writer.h"
#include "targets/windows/win_strings.h"

namespace ql {

namespace {

// Subtracts because Offset + Size could wrap around. In 100 bytes, offset 98 with size 4 fails as
// 4 exceeds the 2 left.
bool Fits(std::string_view Data, uint64_t Offset, uint64_t Size) {
  return Offset <= Data.size() && Size <= Data.size() - Offset;
}

uint16_t U16(std::string_view Data, uint64_t Offset) {
  if (!Fits(Data, Offset, 2)) throw Exception(res::SNotValidPe);
  // Low byte first. Without the uint8_t casts a byte such as 0xFF could extend its sign over the
  // high byte.
  return static_cast<uint16_t>(static_cast<uint8_t>(Data[Offset]) | static_cast<uint8_t>(Data[Offset + 1]) << 8);
}

uint32_t U32(std::string_view Data, uint64_t Offset) {
  return static_cast<uint32_t>(U16(Data, Offset)) | static_cast<uint32_t>(U16(Data, Offset + 2)) << 16;
}

std::string ReadFile(const AnsiString& FileName, std::streamsize Limit) {
  // A regular file only: a named pipe would wait for a writer for ever.
  WideString Reason;
  const int Fd = OpenRegularFile(ToSystemPath(FileName), Reason);
  if (Fd < 0) throw EFOpenError(Format(res::SCannotOpenFile, {Utf8ToWide(FileName)}));
  std::string Data;
  char Buffer[65536];
  while (Limit < 0 || static_cast<std::streamsize>(Data.size()) < Limit) {
    size_t Want = sizeof(Buffer);
    // With Limit 4096 and 1000 bytes already read, 3096 are asked for. A negative Limit reads to
    // the end of the file.
    if (Limit >= 0) Want = std::min(Want, static_cast<size_t>(Limit) - Data.size());
    const ssize_t Got = ::read(Fd, Buffer, Want);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) break;
    Data.append(Buffer, static_cast<size_t>(Got));
  }
  ::close(Fd);
  return Data;
}

// The file offset of data directory entry Index, or 0 when the header has no such entry.
uint64_t DirectoryEntry(std::string_view Image, const TPeHeaders& Headers, int Index) {
  const uint64_t Optional = Headers.Offset + 24ull;
  const bool Plus = Headers.Magic == 0x20B;
  // Wider fields in the 64-bit format move the count from 92 to 108 and the table from 96 to 112.
  // Entries take 8 bytes, address then size, so index 14 lies at 96 + 112 = 208 in the 32-bit
  // format.
  const uint32_t Count = U32(Image, Optional + (Plus ? 108 : 92));
  if (static_cast<uint32_t>(Index) >= Count) return 0;
  return Optional + (Plus ? 112 : 96) + 8ull * static_cast<uint64_t>(Index);
}

// The file position of a relative virtual address through the section holding it; nullopt-like
// UINT64_MAX when no section holds it.
uint64_t RvaToOffset(std::string_view Image, const TPeHeaders& Headers, uint32_t Rva) {
  const uint16_t Sections = U16(Image, Headers.Offset + 6ull);
  const uint16_t OptionalSize = U16(Image, Headers.Offset + 20ull);
  const uint64_t Table = Headers.Offset + 24ull + OptionalSize;
  for (uint16_t I = 0; I < Sections; ++I) {
    const uint64_t Section = Table + 40ull * I;
    const uint32_t VirtualSize = U32(Image, Section + 8);
    const uint32_t Address = U32(Image, Section + 12);
    const uint32_t RawSize = U32(Image, Section + 16);
    const uint32_t RawPointer = U32(Image, Section + 20);
    // Either size can be larger, as raw data is padded and memory may reach beyond what the file
    // stores. The result can thus lie past the file's end, and callers have to check it.
    const uint64_t Extent = std::max(VirtualSize, RawSize);
    // With Address 0x2000 and RawPointer 0x400, Rva 0x2010 gives 0x410. Comparing first keeps the
    // unsigned difference from wrapping.
    if (Rva >= Address && Rva - Address < Extent) return static_cast<uint64_t>(Rva) - Address + RawPointer;
  }
  return UINT64_MAX;
}

// Lower-case order: the lists it keeps sorted are in that order.
char Folded(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

bool LessFolded(const AnsiString& A, const AnsiString& B) {
  return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
    return Folded(X) < Folded(Y);
  });
}

}  // namespace

TPeHeaders CheckPeHeader(std::string_view Image) {
  if (Image.size() < 64 || Image[0] != 'M' || Image[1] != 'Z') throw Exception(res::SNotValidPe);
  TPeHeaders Headers;
  Headers.Offset = U32(Image, 0x3C);
  // 248 is 4 + 20 + 224: signature, file header and 32-bit optional header with 16 directories.
  // The 64-bit header is 16 bytes longer, so later reads still need their own checks.
  if (!Fits(Image, Headers.Offset, 248) || Image.substr(Headers.Offset, 4) != std::string_view("PE\0\0", 4))
    throw Exception(res::SNotValidPe);
  Headers.Magic = U16(Image, Headers.Offset + 24ull);
  if (Headers.Magic != 0x10B && Headers.Magic != 0x20B) throw Exception(res::SNotValidPe);
  return Headers;
}

// The first 4096 bytes normally hold the headers. A file without a valid PE header throws instead
// of giving false.
bool IsDotNetAssembly(const AnsiString& FileName) { return IsDotNetImage(ReadFile(FileName, 4096)); }

bool IsDotNetImage(std::string_view Image) {
  const TPeHeaders Headers = CheckPeHeader(Image);
  const uint64_t Entry = DirectoryEntry(Image, Headers, 14);
  if (Entry == 0 || !Fits(Image, Entry, 8)) return false;  // headers beyond the bytes read: no assembly
  return U32(Image, Entry) != 0 && U32(Image, Entry + 4) != 0;
}

std::vector<AnsiString> ListImportedDlls(const AnsiString& FileName) { return ImportedDllsOfImage(ReadFile(FileName, -1)); }

std::vector<AnsiString> ImportedDllsOfImage(std::string_view Image) {
  const TPeHeaders Headers = CheckPeHeader(Image);
  std::vector<AnsiString> List;
  const uint64_t Entry = DirectoryEntry(Image, Headers, 1);
  if (Entry == 0) return List;
  uint64_t Descriptor = RvaToOffset(Image, Headers, U32(Image, Entry));
  if (Descriptor == UINT64_MAX) return List;
  // No real binary imports from this many DLLs; the cap keeps a crafted file from walking long.
  constexpr int MaxDescriptors = 4096;
  for (int Count = 0; Count < MaxDescriptors && Fits(Image, Descriptor, 20); ++Count, Descriptor += 20) {
    if (Image.substr(Descriptor, 20).find_first_not_of('\0') == std::string_view::npos) break;
    const uint64_t Name = RvaToOffset(Image, Headers, U32(Image, Descriptor + 12));
    // Also catches UINT64_MAX, the answer when no section holds the name.
    if (Name >= Image.size()) continue;
    const size_t End = Image.find('\0', Name);
    if (End == std::string_view::npos) continue;  // a name that runs off the file is no name
    AnsiString Dll(Image.substr(Name, End - Name));
    // Finds the place that keeps the list sorted, which is also where an equal name would be. With
    // "KERNEL32.dll" listed, "kernel32.DLL" is dropped and the first spelling stays.
    const auto At = std::lower_bound(List.begin(), List.end(), Dll, LessFolded);
    if (At == List.end() || !SameTextAscii(*At, Dll)) List.insert(At, std::move(Dll));
  }
  return List;
}

bool IsVb6Binary(const AnsiString& FileName) {
  for (const AnsiString& Dll : ListImportedDlls(FileName))
    if (SameTextAscii(Dll, "msvbvm60.dll")) return true;
  return false;
}

void ReplaceResourceFromFile(const AnsiString& PeFile, const AnsiString& DataFile, const TResourceValue& ResType,
                             const TResourceValue& ResName) {
  // Read before the update begins, so a data file that cannot be opened fails while the PE file is
  // untouched.
  const std::string Bytes = ReadFile(DataFile, -1);
  WideString Error;
  auto Handle = BeginUpdate(PeFile, false, &Error);
  if (!Handle) throw EInOutError(Error);
  if (!UpdateResource(*Handle, ResType, ResName, 0, Bytes.data(), static_cast<int64_t>(Bytes.size()))) {
    EndUpdate(*Handle, true);  // nothing changed: the file is not rewritten
    throw EInOutError(res::SResourceUpdateError);
  }
  if (!EndUpdate(*Handle, false)) throw EInOutError(Handle->LastError);
}

std::vector<TResourceValue> ListPeResourceTypes(const AnsiString& FileName) {
  return ResourceTypesOfImage(ReadFile(FileName, -1));
}

std::vector<TResourceValue> ResourceTypesOfImage(std::string_view Image) {
  const TPeHeaders Headers = CheckPeHeader(Image);
  std::vector<TResourceValue> Types;
  const uint64_t Entry = DirectoryEntry(Image, Headers, 2);
  if (Entry == 0 || U32(Image, Entry) == 0) return Types;
  const uint64_t Root = RvaToOffset(Image, Headers, U32(Image, Entry));
  if (Root == UINT64_MAX || !Fits(Image, Root, 16)) return Types;
  // Named and numbered entries are counted apart but stored in one run after the 16-byte header: 1
  // named and 3 numbered make 4 entries, at 16, 24, 32 and 40 from Root.
  const uint32_t Count = static_cast<uint32_t>(U16(Image, Root + 12)) + U16(Image, Root + 14);
  for (uint32_t I = 0; I < Count && Fits(Image, Root + 16 + 8ull * I, 8); ++I) {
    const uint32_t Name = U32(Image, Root + 16 + 8ull * I);
    // A clear top bit means a type number, such as 16. A set one marks an offset: 0x80000148 leads
    // to a name 0x148 bytes from Root.
    if ((Name & 0x80000000u) == 0) {
      Types.push_back(TResourceValue::Number(static_cast<uint16_t>(Name)));
      continue;
    }
    // A name: a 16-bit length and that many UTF-16 units, from the directory's start.
    const uint64_t At = Root + (Name & 0x7FFFFFFFu);
    if (!Fits(Image, At, 2)) continue;
    const uint16_t Length = U16(Image, At);
    if (!Fits(Image, At + 2, 2ull * Length)) continue;
    WideString Text;
    // The units are gathered before the conversion to UTF-8, because some characters take two of
    // them.
    for (uint16_t C = 0; C < Length; ++C) Text += static_cast<char16_t>(U16(Image, At + 2 + 2ull * C));
    Types.push_back(TResourceValue::Text(WideToUtf8(Text)));
  }
  return Types;
}

}  // namespace ql
