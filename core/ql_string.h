// Basic text types shared by every module.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ql {

// User text is UTF-16 code units so binary resources and UTF-16 files round-trip exactly,
// unpaired surrogates included. Ansi strings hold bytes in some code page.
using WideChar = char16_t;
using WideString = std::u16string;
using WideStringView = std::u16string_view;
using AnsiChar = char;
using AnsiString = std::string;

// Pure Unicode transforms (no code page involved). Malformed UTF-8 decodes to U+FFFD per bad
// sequence; an unpaired surrogate encodes as U+FFFD, since UTF-8 cannot carry it.
WideString Utf8ToWide(std::string_view Text);
// Strict UTF-8: no overlong forms, no encoded surrogates, nothing past U+10FFFF. A byte that is no
// part of a character becomes U+DC00 plus the byte with EscapeBadBytes (it can be given back), else U+FFFD.
WideString StrictUtf8ToWide(std::string_view Bytes, bool EscapeBadBytes);
std::string WideToUtf8(WideStringView Text);

// Widening of 7-bit text (string literals of the program, numbers); bytes >= 0x80 become U+FFFD.
WideString AsciiToWide(std::string_view Text);
// Narrowing for 7-bit text only; other characters become '?'.
std::string WideToAscii(WideStringView Text);

inline bool IsHighSurrogate(WideChar C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLowSurrogate(WideChar C) { return C >= 0xDC00 && C <= 0xDFFF; }

// Texts of the same units, compared as bytes (16-bit strings compare unit by unit otherwise). An
// empty view may have no units at all to point at, which memcmp may not be given.
inline bool SameUnits(WideStringView A, WideStringView B) {
  return A.size() == B.size() && (A.empty() || std::memcmp(A.data(), B.data(), A.size() * sizeof(WideChar)) == 0);
}

// Decimal text of a number, as the program writes numbers into files and messages.
WideString IntToWide(int64_t Value);

}  // namespace ql
