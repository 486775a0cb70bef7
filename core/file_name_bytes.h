// Names of files as the system has them: bytes, which need not be UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "core/ql_string.h"

namespace ql {

// File names are bytes. FileNameToWide decodes their UTF-8 and keeps each byte that is no part of
// it as the lone surrogate U+DC00 + byte (0x80..0xFF), which valid UTF-8 never yields;
// FileNameBytes gives those bytes back, so any name the system passes round-trips exactly.
WideString FileNameToWide(std::string_view Bytes);
std::string FileNameBytes(WideStringView Name);
// A unit FileNameToWide made of a byte that is not UTF-8.
inline bool IsEscapedNameByte(char16_t C) { return C >= 0xDC80 && C <= 0xDCFF; }

}  // namespace ql
