// Big-endian numbers of a font's table (QRawFont::fontTable): 0 past its end, as a font on the
// user's machine may carry short or damaged tables.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace ql {

inline uint16_t FontTableU16(const QByteArray& Table, qsizetype At) {
  if (At < 0 || At + 2 > Table.size()) return 0;
  return static_cast<uint16_t>((static_cast<uint8_t>(Table[At]) << 8) | static_cast<uint8_t>(Table[At + 1]));
}

inline int16_t FontTableS16(const QByteArray& Table, qsizetype At) {
  return static_cast<int16_t>(FontTableU16(Table, At));
}

inline uint32_t FontTableU32(const QByteArray& Table, qsizetype At) {
  return (uint32_t{FontTableU16(Table, At)} << 16) | FontTableU16(Table, At + 2);
}

}  // namespace ql
