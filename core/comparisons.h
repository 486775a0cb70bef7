// Three-way comparisons (-1, 0, 1) of the value types of row fields, for the typed fields and
// for sorting.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/geometry.h"
#include "core/ql_string.h"

namespace ql {

int CompareIntegers(int32_t A, int32_t B);
// Boolean bytes compared on their low 7 bits, so 1 and 129 are equal.
int CompareBooleans(uint8_t A, uint8_t B);
int CompareColors(int32_t A, int32_t B);
int CompareWords(uint16_t A, uint16_t B);
// Currency values: 64-bit fixed point with four decimals.
int CompareCurrencies(int64_t A, int64_t B);
int CompareFloats(long double A, long double B);
int ComparePoints(const TPoint& A, const TPoint& B);
int CompareSizes(const TSize& A, const TSize& B);
// Byte strings, case-sensitive and ordinal (bytes as unsigned values).
int CompareStrings(std::string_view A, std::string_view B);
// Wide strings, case-sensitive, by the user's default locale; 0 only for the same text.
int CompareWideStrings(WideStringView A, WideStringView B);
// Direction 1: CompareWideStrings; 2: its negation; anything else: 0.
int CompareWideStringsSorted(WideStringView A, WideStringView B, int Direction);

}  // namespace ql
