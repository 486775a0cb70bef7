// Bounds-checked big-endian access to the bytes of a Palm resource.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ql::palmbytes {

// Raised by the accessors below for a read or write outside the bytes; the caller names the
// resource in the error it reports.
struct TOutOfRange {};

inline uint8_t Get8(std::string_view D, size_t At) {
  if (At >= D.size()) throw TOutOfRange{};
  return static_cast<uint8_t>(D[At]);
}
inline uint16_t Get16(std::string_view D, size_t At) {
  if (At > D.size() || D.size() - At < 2) throw TOutOfRange{};
  return static_cast<uint16_t>((uint8_t(D[At]) << 8) | uint8_t(D[At + 1]));
}
inline uint32_t Get32(std::string_view D, size_t At) {
  if (At > D.size() || D.size() - At < 4) throw TOutOfRange{};
  return (uint32_t(uint8_t(D[At])) << 24) | (uint32_t(uint8_t(D[At + 1])) << 16) | (uint32_t(uint8_t(D[At + 2])) << 8) |
         uint8_t(D[At + 3]);
}
inline void Put16(std::string& D, size_t At, uint16_t V) {
  if (At > D.size() || D.size() - At < 2) throw TOutOfRange{};
  D[At] = static_cast<char>(V >> 8);
  D[At + 1] = static_cast<char>(V & 0xFF);
}
inline void Put32(std::string& D, size_t At, uint32_t V) {
  if (At > D.size() || D.size() - At < 4) throw TOutOfRange{};
  for (int i = 0; i < 4; ++i) D[At + i] = static_cast<char>(V >> (24 - 8 * i));
}
inline void Append16(std::string& D, uint16_t V) {
  D += static_cast<char>(V >> 8);
  D += static_cast<char>(V & 0xFF);
}
inline void Append32(std::string& D, uint32_t V) {
  for (int i = 0; i < 4; ++i) D += static_cast<char>(V >> (24 - 8 * i));
}
// The zero-terminated string at At (to the end of the bytes when it has no terminator).
inline std::string_view ZString(std::string_view D, size_t At) {
  if (At > D.size()) throw TOutOfRange{};
  std::string_view S = D.substr(At);
  return S.substr(0, S.find('\0'));
}

}  // namespace ql::palmbytes
