#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/page_blocks.h"

using namespace ql;

// Blocks of every size, over several chunks: aligned, apart, each keeps what was written in it;
// once all are freed in a shuffled order their chunks are empty, and the next size's blocks are
// cut from those kept chunks instead of new ones.
TEST(PageBlocks, BlocksAreAlignedApartAndTheirChunksGoBack) {
  // Not the sizes the XML arenas and the object pool take (64 and 256 KiB): other tests in the
  // same process may hold chunks of those.
  const size_t Sizes[] = {4096, 8192, 128 * 1024, 1024 * 1024, PageBlockChunkBytes};
  const size_t InUseBefore = PageBlockChunks().InUse, BytesBefore = PageBlockChunks().BlockBytes;
  size_t Mapped = 0;
  std::mt19937 Random(7);
  for (size_t Bytes : Sizes) {
    SCOPED_TRACE(Bytes);
    const size_t Count = 2 * PageBlockChunkBytes / Bytes + 1;  // into a third chunk
    std::vector<char*> Blocks;
    for (size_t I = 0; I < Count; ++I) {
      auto* Block = static_cast<char*>(AllocatePageBlock(Bytes));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(Block) % Bytes, 0u);
      std::memset(Block, int(I % 251), Bytes);
      Blocks.push_back(Block);
    }
    std::vector<char*> Sorted = Blocks;
    std::sort(Sorted.begin(), Sorted.end());
    for (size_t I = 1; I < Sorted.size(); ++I) EXPECT_GE(Sorted[I] - Sorted[I - 1], std::ptrdiff_t(Bytes));
    for (size_t I = 0; I < Count; ++I) {
      EXPECT_EQ(Blocks[I][0], char(I % 251));
      EXPECT_EQ(Blocks[I][Bytes - 1], char(I % 251));
    }
    // Free half, take as many again (they fill the holes), then free everything.
    std::shuffle(Blocks.begin(), Blocks.end(), Random);
    for (size_t I = 0; I < Count / 2; ++I) FreePageBlock(Blocks[I], Bytes);
    for (size_t I = 0; I < Count / 2; ++I) Blocks[I] = static_cast<char*>(AllocatePageBlock(Bytes));
    EXPECT_EQ(PageBlockChunks().InUse, InUseBefore + 3);
    std::shuffle(Blocks.begin(), Blocks.end(), Random);
    for (char* Block : Blocks) FreePageBlock(Block, Bytes);
    const TPageBlockChunks After = PageBlockChunks();
    EXPECT_EQ(After.InUse, InUseBefore);
    EXPECT_EQ(After.BlockBytes, BytesBefore);
    if (Mapped) {
      EXPECT_EQ(After.InUse + After.Kept, Mapped);  // no chunk mapped anew
    }
    Mapped = After.InUse + After.Kept;
  }
}

namespace {

// Whether the mapping that holds At is advised for huge pages ("hg" among its flags).
bool AdvisedForHugePages(const void* At) {
  std::ifstream Maps("/proc/self/smaps");
  const auto Address = reinterpret_cast<uintptr_t>(At);
  bool Inside = false;
  for (std::string Line; std::getline(Maps, Line);) {
    uintptr_t Start = 0, End = 0;
    char Dash = 0;
    std::istringstream Head(Line);
    if (Head >> std::hex >> Start >> Dash >> End && Dash == '-') {
      Inside = Start <= Address && Address < End;
    } else if (Inside && Line.rfind("VmFlags:", 0) == 0) {
      return (Line + " ").find(" hg ") != std::string::npos;
    }
  }
  ADD_FAILURE() << "no mapping holds " << At;
  return false;
}

}  // namespace

// A size's first chunk stays in small pages (a small document holds what it touches, not 2 MiB
// for every size it uses); its later chunks take huge pages. Kept chunks, advised or not before,
// are advised again for their new place.
TEST(PageBlocks, OnlyASizesLaterChunksTakeHugePages) {
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  // A kernel without transparent huge pages refuses the advice.
  {
    const size_t Probe = 2 * PageBlockChunkBytes;
    void* At = mmap(nullptr, Probe, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(At, MAP_FAILED);
    const bool Taken = madvise(At, Probe, MADV_HUGEPAGE) == 0;
    munmap(At, Probe);
    if (!Taken) GTEST_SKIP() << "this kernel takes no huge page advice";
  }
  // As above, sizes no other test holds chunks of; the second round takes kept chunks.
  for (int Round = 0; Round < 2; ++Round)
    for (size_t Bytes : {size_t(8192), size_t(1024 * 1024), PageBlockChunkBytes}) {
      SCOPED_TRACE(testing::Message() << Bytes << " round " << Round);
      const size_t PerChunk = PageBlockChunkBytes / Bytes;
      std::vector<void*> Blocks;
      for (size_t I = 0; I < 3 * PerChunk; ++I) Blocks.push_back(AllocatePageBlock(Bytes));
      EXPECT_FALSE(AdvisedForHugePages(Blocks.front()));
      EXPECT_FALSE(AdvisedForHugePages(Blocks[PerChunk - 1]));
      EXPECT_TRUE(AdvisedForHugePages(Blocks[PerChunk]));
      EXPECT_TRUE(AdvisedForHugePages(Blocks.back()));
      for (void* Block : Blocks) FreePageBlock(Block, Bytes);
    }
#else
  GTEST_SKIP() << "no huge page advice on this system";
#endif
}

TEST(PageBlocks, OtherSizesAreRefused) {
  for (size_t Bytes : {size_t(0), size_t(1), size_t(2048), size_t(3 * 4096), PageBlockChunkBytes * 2})
    EXPECT_THROW(AllocatePageBlock(Bytes), std::bad_alloc) << Bytes;
}
