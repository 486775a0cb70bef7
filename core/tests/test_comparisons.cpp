/*
 * Checks the three-way comparison functions against one table that pairs each result with the
 * value expected. The expected values are exactly -1, 0 or 1, so a function that returned a
 * difference, such as -8 for -5 and 3, would fail.
 */
#include <gtest/gtest.h>

#include "core/comparisons.h"

using namespace ql;

TEST(Comparisons, ThreeWay) {
  struct Row { const char* Name; int Result; int Expected; };
  // The calls run while the array is filled. 129 counts as 1 for booleans because its low seven
  // bits are 1. The colour 0xFF000005 is negative as a signed number and sorts first, while the
  // word 0x8000 is 32768 and sorts after 1. A sorted direction of 1 keeps the result, 2 reverses
  // it, and 0 and 7 give 0.
  const Row Rows[] = {
      {"integers_less", CompareIntegers(-5, 3), -1},
      {"integers_equal", CompareIntegers(7, 7), 0},
      {"booleans_low_seven_bits", CompareBooleans(1, 129), 0},
      {"booleans_false_true", CompareBooleans(0, 1), -1},
      {"colors_signed", CompareColors(static_cast<int32_t>(0xFF000005), 0x000000FF), -1},
      {"words_unsigned", CompareWords(0x8000, 0x0001), 1},
      {"currencies", CompareCurrencies(-10000, 5), -1},
      {"floats", CompareFloats(2.5L, 2.25L), 1},
      {"points_x_first", ComparePoints({3, 1}, {3, 2}), -1},
      {"points_x_decides", ComparePoints({4, 0}, {3, 9}), 1},
      {"sizes_width_first", CompareSizes({2, 9}, {3, 0}), -1},
      {"sizes_then_height", CompareSizes({3, 1}, {3, 1}), 0},
      {"strings_case_sensitive", CompareStrings("B", "a"), -1},
      {"strings_bytes_unsigned", CompareStrings("\x80", "a"), 1},
      {"strings_prefix", CompareStrings("ab", "abc"), -1},
      {"wide_equal", CompareWideStrings(u"abc", u"abc"), 0},
      {"wide_locale_order", CompareWideStrings(u"a", u"B"), -1},
      // Texts the collation ties (an ignored control character) are still different texts.
      {"wide_ignored_control_character", CompareWideStrings(u"a\bb", u"ab"), -1},
      {"wide_escape_sequence", CompareWideStrings(u"[0m", u"\x1b[0m"), 1},
      {"sorted_direction_0", CompareWideStringsSorted(u"a", u"b", 0), 0},
      {"sorted_direction_1", CompareWideStringsSorted(u"a", u"b", 1), -1},
      {"sorted_direction_2", CompareWideStringsSorted(u"a", u"b", 2), 1},
      {"sorted_direction_other", CompareWideStringsSorted(u"a", u"b", 7), 0},
  };
  for (const auto& R : Rows) EXPECT_EQ(R.Result, R.Expected) << R.Name;
}
