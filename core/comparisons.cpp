#include "core/comparisons.h"

#include "platform/locale_services.h"

namespace ql {

namespace {

template <class T>
int Sign3(const T& A, const T& B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

}  // namespace

int CompareIntegers(int32_t A, int32_t B) { return Sign3(A, B); }
int CompareBooleans(uint8_t A, uint8_t B) { return Sign3(A & 0x7F, B & 0x7F); }
int CompareColors(int32_t A, int32_t B) { return Sign3(A, B); }
int CompareWords(uint16_t A, uint16_t B) { return Sign3(A, B); }
int CompareCurrencies(int64_t A, int64_t B) { return Sign3(A, B); }
int CompareFloats(long double A, long double B) { return Sign3(A, B); }

int ComparePoints(const TPoint& A, const TPoint& B) {
  int C = Sign3(A.X, B.X);
  return C != 0 ? C : Sign3(A.Y, B.Y);
}

int CompareSizes(const TSize& A, const TSize& B) {
  int C = Sign3(A.cx, B.cx);
  return C != 0 ? C : Sign3(A.cy, B.cy);
}

int CompareStrings(std::string_view A, std::string_view B) {
  int C = A.compare(B);  // char_traits<char>::compare orders bytes as unsigned values
  return C < 0 ? -1 : (C > 0 ? 1 : 0);
}

int CompareWideStrings(WideStringView A, WideStringView B) {
  const int R = PlatformCompareString(LOCALE_USER_DEFAULT, 0, A, B);
  // Without a collation for the user's locale, and where it ties texts that differ (ignorable
  // control characters, other normal forms): code-unit order, so only the same text is equal.
  if (R == 0 || R == CSTR_EQUAL) {
    const int C = A.compare(B);
    return C < 0 ? -1 : (C > 0 ? 1 : 0);
  }
  return R - CSTR_EQUAL;
}

int CompareWideStringsSorted(WideStringView A, WideStringView B, int Direction) {
  switch (Direction) {
    case 1: return CompareWideStrings(A, B);
    case 2: return -CompareWideStrings(A, B);
    default: return 0;
  }
}

}  // namespace ql
