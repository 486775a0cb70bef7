// Integer text as the standard conversion reads it: optional blanks, a sign, then decimal digits
// or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing after.
#pragma once

#include <cstdint>

#include "core/ql_string.h"

namespace ql {

// 32 bits; hexadecimal text may use all of them ("$FFFFFFFF" is -1).
bool TryReadInteger(WideStringView Text, int32_t& Value);
// 64 bits, the same syntax.
bool TryReadInt64(WideStringView Text, int64_t& Value);

}  // namespace ql
