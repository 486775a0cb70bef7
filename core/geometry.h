// Points, sizes and rectangles, and the smallest and largest of a list of numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

namespace ql {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

void MakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TRect& Rect);
// Swaps Left/Right and Top/Bottom where they are reversed; answers the rectangle.
TRect& NormalizeRect(TRect& Rect);

// The smallest / largest value (the first one wins ties). An empty list is a caller's fault and
// raises EAssertionFailed instead of reading outside the list.
int32_t MinOf(std::span<const int32_t> Values);
int32_t MaxOf(std::span<const int32_t> Values);
inline int32_t MinOf(std::initializer_list<int32_t> Values) { return MinOf(std::span<const int32_t>(Values.begin(), Values.size())); }
inline int32_t MaxOf(std::initializer_list<int32_t> Values) { return MaxOf(std::span<const int32_t>(Values.begin(), Values.size())); }

}  // namespace ql
