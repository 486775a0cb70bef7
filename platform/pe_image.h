// A bounds-checked view of a PE image held in memory (a whole file): its headers, sections, data
// directories and the mapping of relative virtual addresses to file positions. Nothing read from
// the bytes is used before it is checked against them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ql::pe {

// A malformed, truncated or forged PE image, or a file that cannot be read or written.
class EPeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int DirImport = 1;
inline constexpr int DirResource = 2;
inline constexpr int DirSecurity = 4;
inline constexpr int DirClr = 14;

struct TPeSection {
  std::string Name;  // up to 8 bytes, zeros dropped
  uint32_t VirtualSize = 0;
  uint32_t VirtualAddress = 0;
  uint32_t SizeOfRawData = 0;
  uint32_t PointerToRawData = 0;
  uint32_t Characteristics = 0;
  uint32_t HeaderOffset = 0;  // file position of the 40-byte section header
};

struct TPeDirectory {
  uint32_t Rva = 0;
  uint32_t Size = 0;
};

class TPeImage {
 public:
  // Parses the headers of Data, which must outlive the image. Raises EPeError when Data is no
  // PE image: no "MZ", no "PE\0\0" signature, an unknown optional-header magic, or headers or a
  // section table that run past the bytes.
  explicit TPeImage(std::string_view Data);

  std::string_view Data() const { return FData; }
  bool IsPlus() const { return Magic == 0x20B; }

  // {0, 0} for an entry the header does not have.
  TPeDirectory Directory(int Index) const;
  // File position of directory entry Index (8 bytes), 0 when the header has no such entry.
  uint32_t DirectoryEntryOffset(int Index) const;

  const std::vector<TPeSection>& Sections() const { return FSections; }
  // Index of the section whose virtual range holds Rva, or -1.
  int SectionOfRva(uint32_t Rva) const;
  // The Size bytes at Rva, when they all lie in the file (in one section's raw data, or in the
  // headers); false with an empty view otherwise. Zero bytes are always there.
  bool BytesAtRva(uint32_t Rva, uint32_t Size, std::string_view& Bytes) const;
  // File position of Rva, or UINT64_MAX when no section's raw data (nor the headers) holds it.
  uint64_t RvaToOffset(uint32_t Rva) const;

  uint32_t NtOffset = 0;        // of "PE\0\0"
  uint32_t OptionalOffset = 0;  // of the optional header
  uint16_t Machine = 0;
  uint16_t OptionalSize = 0;
  uint16_t Magic = 0;  // 0x10B PE32, 0x20B PE32+
  uint64_t ImageBase = 0;
  uint32_t SectionAlignment = 0;
  uint32_t FileAlignment = 0;
  uint32_t SizeOfImage = 0;
  uint32_t SizeOfHeaders = 0;
  uint32_t DirectoryCount = 0;  // entries present, at most 16
  uint32_t SectionTableOffset = 0;

 private:
  std::string_view FData;
  std::vector<TPeSection> FSections;
};

// Little-endian reads; the caller has checked the bounds.
inline uint16_t Get16(std::string_view D, uint64_t At) {
  return static_cast<uint16_t>(static_cast<uint8_t>(D[At]) | static_cast<uint8_t>(D[At + 1]) << 8);
}
inline uint32_t Get32(std::string_view D, uint64_t At) {
  return static_cast<uint32_t>(Get16(D, At)) | static_cast<uint32_t>(Get16(D, At + 2)) << 16;
}
inline void Put16(std::string& D, uint64_t At, uint16_t V) {
  D[At] = static_cast<char>(V & 0xFF);
  D[At + 1] = static_cast<char>(V >> 8);
}
inline void Put32(std::string& D, uint64_t At, uint32_t V) {
  Put16(D, At, static_cast<uint16_t>(V & 0xFFFF));
  Put16(D, At + 2, static_cast<uint16_t>(V >> 16));
}
inline bool Fits(std::string_view D, uint64_t At, uint64_t Size) { return At <= D.size() && Size <= D.size() - At; }

// The image checksum as the loader checks it: 32-bit little-endian words summed with their carries
// folded back (a short last word padded with zeros), the word holding the checksum field skipped,
// folded to 16 bits, plus the file's length.
uint32_t PeChecksum(std::string_view Data, uint64_t CheckSumOffset);
// File position of the optional header's CheckSum field.
inline uint64_t CheckSumOffset(const TPeImage& Image) { return Image.OptionalOffset + 64ull; }

}  // namespace ql::pe
