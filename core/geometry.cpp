/*
 * Fills and orders rectangles in place and scans number lists for their extremes.
 */
#include "core/geometry.h"

#include <algorithm>

#include "core/exceptions.h"

namespace ql {

// Stores the edges as given, even reversed ones; NormalizeRect puts them in order.
void MakeRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, TRect& Rect) {
  Rect = TRect{Left, Top, Right, Bottom};
}

TRect& NormalizeRect(TRect& Rect) {
  if (Rect.Right < Rect.Left) std::swap(Rect.Left, Rect.Right);
  if (Rect.Bottom < Rect.Top) std::swap(Rect.Top, Rect.Bottom);
  return Rect;
}

int32_t MinOf(std::span<const int32_t> Values) {
  QL_ASSERT(!Values.empty());
  int32_t Result = Values[0];
  for (int32_t V : Values.subspan(1))
    if (V < Result) Result = V;
  return Result;
}

// Starting from the first value rather than zero keeps the result right when all values are
// negative.
int32_t MaxOf(std::span<const int32_t> Values) {
  QL_ASSERT(!Values.empty());
  int32_t Result = Values[0];
  for (int32_t V : Values.subspan(1))
    if (V > Result) Result = V;
  return Result;
}

}  // namespace ql
