// The conversion's large arrays: every size class of the allocator (the heap below 64 KiB, page
// blocks up to 2 MiB, a mapping of its own beyond) keeps what is stored through growth and copies.
#include <gtest/gtest.h>

#include <cstdint>

#include "Utils/qpr2q7p/block_allocator.h"
#include "core/page_blocks.h"

using namespace ql;

TEST(BlockAllocator, ArraysOfEverySizeKeepTheirEntries) {
  const size_t BlockBytesBefore = PageBlockChunks().BlockBytes;
  const size_t Counts[] = {0, 1, 8191, 8192, 8193, 262144, 262145, 600000};  // entries of 8 bytes
  for (const size_t Count : Counts) {
    for (const bool Reserved : {false, true}) {
      TBlockVector<uint64_t> Values;
      if (Reserved) Values.reserve(Count);
      for (size_t I = 0; I < Count; ++I) Values.push_back(I * 2654435761u);
      TBlockVector<uint64_t> Copy = Values;
      Values.push_back(7);  // one more: a block of the next size when full
      Values.shrink_to_fit();
      ASSERT_EQ(Values.size(), Count + 1) << Count;
      ASSERT_EQ(Copy.size(), Count) << Count;
      for (size_t I = 0; I < Count; ++I) {
        ASSERT_EQ(Values[I], I * 2654435761u) << Count << " at " << I;
        ASSERT_EQ(Copy[I], Values[I]) << Count << " at " << I;
      }
      EXPECT_EQ(Values.back(), 7u);
    }
  }
  // Every block went back.
  EXPECT_EQ(PageBlockChunks().BlockBytes, BlockBytesBefore);
}
