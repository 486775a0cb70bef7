/*
 * Parses PE headers from bytes held elsewhere and turns relative virtual addresses into file
 * positions. The constructor checks each header's extent before reading its fields and fills the
 * section list, on which the address lookups then depend. SectionOfRva picks the section,
 * RvaToOffset turns that into a position, and BytesAtRva also checks the length before it hands
 * out a view. PeChecksum works on raw bytes alone and needs no parsed image.
 */
#include "platform/pe_image.h"

#include <algorithm>

namespace ql::pe {

TPeImage::TPeImage(std::string_view Data) : FData(Data) {
  // 64 bytes is the size of the DOS header, so the read of the PE offset at 0x3C is in bounds.
  if (Data.size() < 64 || Data[0] != 'M' || Data[1] != 'Z') throw EPeError("no MZ header");
  NtOffset = Get32(Data, 0x3C);
  // 24 bytes cover the 4-byte signature and the 20-byte file header.
  if (!Fits(Data, NtOffset, 24) || Data.substr(NtOffset, 4) != std::string_view("PE\0\0", 4))
    throw EPeError("no PE signature");
  Machine = Get16(Data, NtOffset + 4ull);
  const uint16_t SectionCount = Get16(Data, NtOffset + 6ull);
  OptionalSize = Get16(Data, NtOffset + 20ull);
  OptionalOffset = NtOffset + 24;
  if (!Fits(Data, OptionalOffset, OptionalSize) || OptionalSize < 2) throw EPeError("truncated optional header");
  Magic = Get16(Data, OptionalOffset);
  if (Magic != 0x10B && Magic != 0x20B) throw EPeError("unknown optional header magic");
  const uint32_t Fixed = IsPlus() ? 112 : 96;  // where the data directories begin
  if (OptionalSize < Fixed) throw EPeError("truncated optional header");
  const std::string_view Opt = Data.substr(OptionalOffset, OptionalSize);
  // PE32+ widens the image base to 8 bytes starting at 24, where PE32 has another field and a
  // 4-byte base at 28. The fields read from 32 to 60 sit at the same offsets in both formats.
  ImageBase = IsPlus() ? (static_cast<uint64_t>(Get32(Opt, 24)) | static_cast<uint64_t>(Get32(Opt, 28)) << 32)
                       : Get32(Opt, 28);
  SectionAlignment = Get32(Opt, 32);
  FileAlignment = Get32(Opt, 36);
  SizeOfImage = Get32(Opt, 56);
  SizeOfHeaders = Get32(Opt, 60);
  const uint32_t Declared = Get32(Opt, Fixed - 4);
  // The declared count is capped by the room in the optional header: a PE32 header of 224 bytes
  // leaves (224 - 96) / 8 = 16 entries. Directory can therefore read an entry without a further
  // bounds check.
  DirectoryCount = std::min<uint32_t>({Declared, 16u, (OptionalSize - Fixed) / 8});
  SectionTableOffset = OptionalOffset + OptionalSize;
  if (!Fits(Data, SectionTableOffset, 40ull * SectionCount)) throw EPeError("truncated section table");
  FSections.reserve(SectionCount);
  for (uint16_t I = 0; I < SectionCount; ++I) {
    const uint32_t At = SectionTableOffset + 40u * I;
    TPeSection S;
    const std::string_view Name = Data.substr(At, 8);
    // A name that fills all 8 bytes has no terminator; find then gives npos and min takes the
    // whole field.
    S.Name = std::string(Name.substr(0, std::min(Name.find('\0'), Name.size())));
    S.VirtualSize = Get32(Data, At + 8ull);
    S.VirtualAddress = Get32(Data, At + 12ull);
    S.SizeOfRawData = Get32(Data, At + 16ull);
    S.PointerToRawData = Get32(Data, At + 20ull);
    S.Characteristics = Get32(Data, At + 36ull);
    S.HeaderOffset = At;
    FSections.push_back(std::move(S));
  }
}

uint32_t TPeImage::DirectoryEntryOffset(int Index) const {
  if (Index < 0 || static_cast<uint32_t>(Index) >= DirectoryCount) return 0;
  return OptionalOffset + (IsPlus() ? 112u : 96u) + 8u * static_cast<uint32_t>(Index);
}

TPeDirectory TPeImage::Directory(int Index) const {
  const uint32_t At = DirectoryEntryOffset(Index);
  if (At == 0) return {};
  return {Get32(FData, At), Get32(FData, At + 4ull)};
}

int TPeImage::SectionOfRva(uint32_t Rva) const {
  for (size_t I = 0; I < FSections.size(); ++I) {
    const TPeSection& S = FSections[I];
    // A virtual size of zero falls back to the raw size, otherwise such a section would hold no
    // address. Comparing the difference avoids overflow in VirtualAddress + Extent.
    const uint32_t Extent = S.VirtualSize ? S.VirtualSize : S.SizeOfRawData;
    if (Rva >= S.VirtualAddress && Rva - S.VirtualAddress < Extent) return static_cast<int>(I);
  }
  return -1;
}

uint64_t TPeImage::RvaToOffset(uint32_t Rva) const {
  const int Index = SectionOfRva(Rva);
  // Outside the sections only the headers are mapped, and there the address equals the file
  // position.
  if (Index < 0) return Rva < SizeOfHeaders && Rva < FData.size() ? Rva : UINT64_MAX;
  const TPeSection& S = FSections[static_cast<size_t>(Index)];
  const uint32_t Delta = Rva - S.VirtualAddress;
  if (Delta >= S.SizeOfRawData) return UINT64_MAX;  // in the zero-filled tail, not in the file
  // For a section at 0x1000 with raw data at 0x400, address 0x1010 gives 0x400 + 0x10 = 0x410.
  const uint64_t Offset = static_cast<uint64_t>(S.PointerToRawData) + Delta;
  return Offset < FData.size() ? Offset : UINT64_MAX;
}

bool TPeImage::BytesAtRva(uint32_t Rva, uint32_t Size, std::string_view& Bytes) const {
  Bytes = {};
  if (Size == 0) return true;  // nothing to read, wherever it points
  const uint64_t Offset = RvaToOffset(Rva);
  if (Offset == UINT64_MAX || !Fits(FData, Offset, Size)) return false;
  const int Index = SectionOfRva(Rva);
  if (Index >= 0) {
    // The bytes must stay inside the one section's raw data.
    const TPeSection& S = FSections[static_cast<size_t>(Index)];
    if (static_cast<uint64_t>(Rva - S.VirtualAddress) + Size > S.SizeOfRawData) return false;
  }
  Bytes = FData.substr(Offset, Size);
  return true;
}

uint32_t PeChecksum(std::string_view Data, uint64_t CheckSumOffset) {
  uint64_t Sum = 0;
  const size_t Words = Data.size() / 4;
  const size_t Skip = static_cast<size_t>(CheckSumOffset / 4);
  const auto* Bytes = reinterpret_cast<const uint8_t*>(Data.data());
  for (size_t I = 0; I < Words; ++I) {
    // The field cannot be part of its own sum.
    if (I == Skip) continue;
    const uint8_t* P = Bytes + 4 * I;
    Sum += static_cast<uint32_t>(P[0] | P[1] << 8 | P[2] << 16 | static_cast<uint32_t>(P[3]) << 24);
    // Adding the carry back at each step keeps Sum within 32 bits.
    Sum = (Sum & 0xFFFFFFFFu) + (Sum >> 32);
  }
  if (const size_t Rest = Data.size() % 4; Rest != 0 && Words != Skip) {
    uint32_t Last = 0;
    for (size_t K = 0; K < Rest; ++K) Last |= static_cast<uint32_t>(Bytes[4 * Words + K]) << (8 * K);
    Sum += Last;
    Sum = (Sum & 0xFFFFFFFFu) + (Sum >> 32);
  }
  // The first fold can carry again, hence the second: 0x1FFFF becomes 0x10000, then 0x10001, and
  // the mask leaves 1.
  Sum = (Sum & 0xFFFF) + (Sum >> 16);
  Sum = Sum + (Sum >> 16);
  Sum &= 0xFFFF;
  return static_cast<uint32_t>(Sum + Data.size());
}

}  // namespace ql::pe
