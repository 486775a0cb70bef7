/*
 * Maps a PE file, keeps the raw bytes of its first section and answers which class is the parent
 * of a given class from the class records in them. Open must run first: it fills the headers,
 * SectionBase and SectionData. GetParentClassName then searches for a record by name, and
 * ReadClassInfo decodes it and follows its parent reference. Decoded classes stay in FClasses
 * until the next Open, so a repeated query does not search the bytes again.
 */
#include "targets/windows/win_pe_file.h"

#include <algorithm>
#include <cstring>

#include "core/file_utils.h"
#include "core/str_utils.h"
#include "platform/pe_file_map.h"
#include "platform/pe_image.h"

namespace ql {

// ---- TPeStream ---------------------------------------------------------------------------------

TPeStream::TPeStream(const AnsiString& FileName) {
  try {
    FFile = std::make_unique<pe::TMappedFile>(ToSystemPath(FileName));
  } catch (const pe::EPeError&) {
    FFile.reset();
  }
}

// Defined here because the header only forward-declares TMappedFile, and unique_ptr needs the
// complete type to delete it.
TPeStream::~TPeStream() = default;

int64_t TPeStream::Size() const { return FFile ? static_cast<int64_t>(FFile->Data().size()) : 0; }

void TPeStream::Seek(int64_t Offset, int Origin) { FPosition = Origin == 0 ? Offset : FPosition + Offset; }

bool TPeStream::Read(void* Buffer, int64_t Count) {
  // Seek accepts any position, so the range is checked here. Comparing Count with the bytes left,
  // instead of adding it to FPosition, cannot overflow.
  if (Count < 0 || FPosition < 0 || FPosition > Size() || Count > Size() - FPosition) return false;
  std::memcpy(Buffer, FFile->Data().data() + FPosition, static_cast<size_t>(Count));
  FPosition += Count;
  return true;
}

bool TPeStream::ReadLong(uint32_t& Value) {
  uint8_t B[4];
  if (!Read(B, 4)) return false;
  // The top byte is widened to unsigned before the shift, since 0x80 or more shifted by 24 does
  // not fit a signed int.
  Value = static_cast<uint32_t>(B[0] | B[1] << 8 | B[2] << 16) | static_cast<uint32_t>(B[3]) << 24;
  return true;
}

// ---- TPeFile -----------------------------------------------------------------------------------

bool TPeFile::TLessFolded::operator()(const AnsiString& A, const AnsiString& B) const {
  return CompareTextAscii(A, B) < 0;
}

TPeFile::TPeFile() = default;
TPeFile::~TPeFile() = default;

namespace {

uint32_t Long(const uint8_t* P) {
  return static_cast<uint32_t>(P[0] | P[1] << 8 | P[2] << 16) | static_cast<uint32_t>(P[3]) << 24;
}
uint16_t Word(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }

}  // namespace

void TPeFile::Open(const AnsiString& FileName) {
  this->FileName = FileName;
  // Cleared before anything is read, so each early return below leaves no section data and no
  // classes from the previous file.
  FClasses.clear();
  SectionData.clear();
  SectionBase = 0;
  FStream = std::make_unique<TPeStream>(FileName);
  if (!FStream->Read(DosHeader, sizeof DosHeader) || Word(DosHeader) != 0x5A4D) return;
  const uint32_t NtOffset = Long(DosHeader + 60);
  FStream->Seek(NtOffset, 0);
  uint32_t Sig = 0;
  if (!FStream->ReadLong(Sig) || !FStream->Read(FileHeader, sizeof FileHeader)) return;
  Signature = Sig;
  const uint16_t SectionCount = Word(FileHeader + 2);
  // The 24 used below is 4 signature bytes plus 20 file header bytes: with NtOffset 0x80 and
  // OptionalSize 0xE0 the section table starts at 0x80 + 0x18 + 0xE0 = 0x178.
  const uint16_t OptionalSize = Word(FileHeader + 16);
  if (OptionalSize != 0 && !FStream->Read(OptionalHeader, std::min<int64_t>(OptionalSize, sizeof OptionalHeader))) return;
  // The section table follows the optional header, whatever its declared size.
  FStream->Seek(int64_t{NtOffset} + 24 + OptionalSize, 0);
  if (SectionCount == 0 || !FStream->Read(FirstSection, sizeof FirstSection)) return;
  // Image base plus the section's virtual address. Pointers in the records are absolute, so
  // subtracting this gives an index into SectionData: 0x400000 + 0x1000 = 0x401000, and pointer
  // 0x401040 means index 0x40.
  SectionBase = Long(OptionalHeader + 28) + Long(FirstSection + 12);
  const uint32_t RawSize = Long(FirstSection + 16);
  const uint32_t RawPointer = Long(FirstSection + 20);
  // Added in 64 bits, because 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass. Checking before the
  // resize also limits the allocation to the file's size.
  if (int64_t{RawPointer} + RawSize > FStream->Size()) return;  // no bytes past the file
  SectionData.resize(RawSize);
  FStream->Seek(RawPointer, 0);
  if (!FStream->Read(SectionData.data(), RawSize)) SectionData.clear();
}

const TPeClassInfo* TPeFile::FindClassInfo(const AnsiString& ClassName) const {
  const auto At = FClasses.find(ClassName);
  return At == FClasses.end() ? nullptr : &At->second;
}

// A record is four skipped bytes, kind byte 7, a length byte, the name, then two 32-bit values:
// the class reference and the parent's address. For "TButton" (7 characters) these lie at Offset +
// 13 and Offset + 17.
const TPeClassInfo* TPeFile::ReadClassInfo(int64_t Offset, int Depth) {
  // No real hierarchy is this deep; a forged chain of distinct classes stops here.
  constexpr int MaxDepth = 1024;
  const auto Size = static_cast<int64_t>(SectionData.size());
  if (Depth > MaxDepth || Offset < 0 || Offset + 6 > Size) return nullptr;
  const auto* Data = reinterpret_cast<const uint8_t*>(SectionData.data());
  if (Data[Offset + 4] != 7) return nullptr;
  const uint8_t Length = Data[Offset + 5];
  if (Offset + 6 + Length + 8 > Size) return nullptr;
  const AnsiString Name(SectionData, static_cast<size_t>(Offset + 6), Length);
  const uint32_t ClassRef = Long(Data + Offset + 6 + Length);
  const uint32_t ParentInfo = Long(Data + Offset + 10 + Length);
  if (const TPeClassInfo* Known = FindClassInfo(Name)) return Known;
  if (ClassRef == 0 || ParentInfo == 0) return nullptr;
  // Entered before the parent is read, so a chain that loops back finds this class in FClasses and
  // ends. Info stays valid while the recursion inserts more classes, as std::map does not move its
  // elements.
  TPeClassInfo& Info = FClasses[Name];
  Info.ClassName = Name;
  // A parent address below the section, or a record that cannot be read, leaves ParentName empty,
  // but the class itself still counts as known.
  if (ParentInfo >= SectionBase)
    if (const TPeClassInfo* Parent = ReadClassInfo(int64_t{ParentInfo} - SectionBase, Depth + 1))
      Info.ParentName = Parent->ClassName;
  return &FClasses[Name];
}

AnsiString TPeFile::GetParentClassName(const AnsiString& ClassName) {
  if (const TPeClassInfo* Known = FindClassInfo(ClassName)) return Known->ParentName;
  // The record stores the name's length in one byte, so a longer name cannot occur.
  if (ClassName.empty() || ClassName.size() > 255) return {};
  std::string Pattern;
  Pattern += '\x07';
  Pattern += static_cast<char>(ClassName.size());
  Pattern += ClassName;
  const size_t At = SectionData.find(Pattern);
  if (At == std::string::npos) return {};
  // The pattern starts at the kind byte, four bytes into the record: a match at 0x44 means a
  // record at 0x40. A match below 4 gives a negative offset, which ReadClassInfo rejects.
  const TPeClassInfo* Info = ReadClassInfo(static_cast<int64_t>(At) - 4, 0);
  return Info ? Info->ParentName : AnsiString();
}

}  // namespace ql
