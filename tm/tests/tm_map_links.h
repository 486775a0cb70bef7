// The links a logical map holds, read from both of its sides, for tests that compare them with
// the stem links of the tables.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tm/tm_stem_map.h"

namespace ql::tmtest {

using TLinks = std::set<std::pair<int, int>>;  // (stem, segment stem)

// Both sides of the map, checked against each other.
inline TLinks MapLinks(const TTmDynamicMap& Map) {
  TLinks Forward, Reverse;
  for (int I = 0; I < Map.Forward().Count(); ++I)
    for (uint32_t V : Map.Forward().GetItem(I)->Values.Items())
      Forward.emplace(Map.Forward().GetItem(I)->Key, static_cast<int>(V));
  for (int I = 0; I < Map.Reverse().Count(); ++I)
    for (uint32_t V : Map.Reverse().GetItem(I)->Values.Items())
      Reverse.emplace(static_cast<int>(V), Map.Reverse().GetItem(I)->Key);
  EXPECT_EQ(Forward, Reverse);
  return Forward;
}

}  // namespace ql::tmtest
