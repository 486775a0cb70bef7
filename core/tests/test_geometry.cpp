/*
 * Checks that normalizing a rectangle swaps reversed edges on each axis by itself, and that the
 * minimum and maximum of a number list refuse an empty one.
 */
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "core/geometry.h"

using namespace ql;

TEST(Geometry, RectanglesAndNumbers) {
  TRect R;
  MakeRect(10, 1, 2, 5, R);
  EXPECT_EQ(NormalizeRect(R), (TRect{2, 1, 10, 5}));
  MakeRect(1, 9, 2, 3, R);
  EXPECT_EQ(NormalizeRect(R), (TRect{1, 3, 2, 9}));

  EXPECT_EQ(MinOf({4, -2, 7, -2}), -2);
  EXPECT_EQ(MaxOf({4, -2, 7, 7}), 7);
  EXPECT_EQ(MinOf({5}), 5);
  EXPECT_THROW(MinOf(std::span<const int32_t>()), EAssertionFailed);
  EXPECT_THROW(MaxOf(std::span<const int32_t>()), EAssertionFailed);
}
