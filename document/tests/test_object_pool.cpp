#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "document/compact_text.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/object_pool.h"
#include "document/pool_batch.h"
#include "document/rows.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"

using namespace ql;

namespace {

struct TBlock {
  unsigned char* Data;
  size_t Size;
};

bool Overlap(const TBlock& A, const TBlock& B) { return A.Data < B.Data + B.Size && B.Data < A.Data + A.Size; }

// The alignment an object of Size bytes may need: a size is a multiple of its type's alignment,
// so only sizes that are multiples of operator new's alignment may need all of it.
size_t NeededAlignment(size_t Size) {
  const size_t Full = alignof(std::max_align_t);
  const size_t Rounded = (Size + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
  return Rounded % Full == 0 || Size > 512 ? Full : sizeof(void*);
}

// Each block keeps what is written into it while the others are written, and none overlaps
// another.
void ExpectKeptAndApart(const std::vector<TBlock>& Blocks) {
  for (size_t I = 0; I < Blocks.size(); ++I) std::memset(Blocks[I].Data, static_cast<int>(I % 251), Blocks[I].Size);
  for (size_t I = 0; I < Blocks.size(); ++I) {
    const auto Expected = static_cast<unsigned char>(I % 251);
    EXPECT_TRUE(std::all_of(Blocks[I].Data, Blocks[I].Data + Blocks[I].Size,
                            [&](unsigned char C) { return C == Expected; }))
        << "block " << I << " of " << Blocks[I].Size << " bytes was overwritten";
  }
  std::vector<TBlock> Sorted = Blocks;
  std::sort(Sorted.begin(), Sorted.end(), [](const TBlock& A, const TBlock& B) { return A.Data < B.Data; });
  for (size_t I = 1; I < Sorted.size(); ++I) EXPECT_FALSE(Overlap(Sorted[I - 1], Sorted[I]));
}

}  // namespace

// Blocks of every size class and its neighbours, and sizes past the largest pooled one: each is
// aligned as an object of its size may need, keeps what is written into it while the others are
// written, and none overlaps another; freed in another order and asked for again, they serve
// again.
TEST(ObjectPool, BlocksOfEverySizeAreAlignedSeparateAndReused) {
  const TPoolUsage Before = PoolUsage();
  std::vector<size_t> Sizes = {1, 8, 15, 16, 17, 31, 32, 33, 40, 48, 56, 100, 160, 255, 256, 257, 511, 512, 513, 1000, 70000};
  for (size_t S = 24; S <= 520; S += 24) Sizes.push_back(S);
  for (size_t S = 8; S <= 64; S += 8) Sizes.push_back(S);  // neighbours of odd and even granules in a row
  for (int Round = 0; Round < 3; ++Round) {
    std::vector<TBlock> Blocks;
    for (int Copy = 0; Copy < 40; ++Copy)
      for (size_t Size : Sizes) Blocks.push_back({static_cast<unsigned char*>(PoolAllocate(Size)), Size});
    for (const TBlock& B : Blocks)
      EXPECT_EQ(reinterpret_cast<uintptr_t>(B.Data) % NeededAlignment(B.Size), 0u) << B.Size;
    ExpectKeptAndApart(Blocks);
    if (Before.Pooled) {
      size_t Pooled = 0;
      for (const TBlock& B : Blocks) Pooled += B.Size <= 512;
      EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks + Pooled);
    }
    // Every other block first, then the rest backwards.
    for (size_t I = 0; I < Blocks.size(); I += 2) PoolFree(Blocks[I].Data, Blocks[I].Size);
    for (size_t I = Blocks.size(); I-- > 0;)
      if (I % 2) PoolFree(Blocks[I].Data, Blocks[I].Size);
    EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
  }
  PoolFree(nullptr, 16);  // nothing, as delete of a null pointer
}

// Blocks asked for together: each as a block asked for alone would be (aligned as its size may
// need, separate, counted as live, kept as written), and each given back on its own.
TEST(ObjectPool, BlocksMadeTogetherAreAsBlocksMadeOneByOne) {
  const TPoolUsage Before = PoolUsage();
  const std::vector<std::vector<size_t>> Cases = {
      {},
      {32},
      {32, 32, 32, 40, 40, 40},      // a row's values, then its translations
      {40, 32, 40, 32, 8, 48, 16},  // sizes that want the full alignment after ones that do not
      {513, 32, 70000, 40, 512},    // past the largest pooled size, between pooled ones
      std::vector<size_t>(300, 40),  // more than a slab's rest
  };
  for (size_t Case = 0; Case < Cases.size(); ++Case) {
    const std::vector<size_t>& Sizes = Cases[Case];
    std::vector<void*> Made(Sizes.size() + 1, nullptr);
    PoolAllocateMany(Sizes.data(), Sizes.size(), Made.data());
    std::vector<TBlock> Blocks;
    for (size_t I = 0; I < Sizes.size(); ++I) {
      Blocks.push_back({static_cast<unsigned char*>(Made[I]), Sizes[I]});
      ASSERT_NE(Made[I], nullptr) << Case << " " << I;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(Made[I]) % NeededAlignment(Sizes[I]), 0u) << Case << " " << I;
      std::memset(Made[I], static_cast<int>(I % 251), Sizes[I]);
    }
    EXPECT_EQ(Made[Sizes.size()], nullptr) << Case << ": nothing written past the last block";
    for (size_t I = 0; I < Blocks.size(); ++I)
      EXPECT_TRUE(std::all_of(Blocks[I].Data, Blocks[I].Data + Blocks[I].Size,
                              [&](unsigned char C) { return C == static_cast<unsigned char>(I % 251); }))
          << Case << " " << I;
    std::vector<TBlock> Sorted = Blocks;
    std::sort(Sorted.begin(), Sorted.end(), [](const TBlock& A, const TBlock& B) { return A.Data < B.Data; });
    for (size_t I = 1; I < Sorted.size(); ++I) EXPECT_FALSE(Overlap(Sorted[I - 1], Sorted[I])) << Case;
    if (Before.Pooled) {
      size_t Pooled = 0;
      for (size_t Size : Sizes) Pooled += Size <= 512;
      EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks + Pooled) << Case;
    }
    // Given back one by one, the second half first.
    for (size_t I = Blocks.size() / 2; I < Blocks.size(); ++I) PoolFree(Blocks[I].Data, Blocks[I].Size);
    for (size_t I = 0; I < Blocks.size() / 2; ++I) PoolFree(Blocks[I].Data, Blocks[I].Size);
    EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks) << Case;
  }
}

// Blocks given back while batches live (nested, more than a batch holds back at once, sizes
// past the largest pooled one) go back as the same blocks given back one by one do: the live
// count falls when the outermost batch ends, and the blocks asked for next are the freed ones,
// the last freed of each size first.
TEST(ObjectPool, BlocksFreedInABatchGoBackAsBlocksFreedOneByOne) {
  if (!PoolUsage().Pooled) GTEST_SKIP() << "built to pass every block through (QL_POOL_PASS_THROUGH): every block comes from the system";
  void* const Anchor = PoolAllocate(8);  // keeps the pool in use, so its free lists stay
  const TPoolUsage Before = PoolUsage();
  std::vector<size_t> Mixed;
  for (size_t I = 0; I < 5000; ++I) Mixed.push_back(std::vector<size_t>{8, 40, 32, 16, 48, 513, 24, 512, 70000}[I % 9]);
  const struct {
    const char* Name;
    std::vector<size_t> Sizes;
    int Depth;  // 0: freed one by one
  } Cases[] = {
      {"nothing", {}, 1},
      {"one size, one by one", std::vector<size_t>(100, 40), 0},
      {"one size", std::vector<size_t>(100, 40), 1},
      {"mixed, one by one", std::vector<size_t>(Mixed.begin(), Mixed.begin() + 90), 0},
      {"mixed", std::vector<size_t>(Mixed.begin(), Mixed.begin() + 90), 1},
      {"mixed, nested", std::vector<size_t>(Mixed.begin(), Mixed.begin() + 90), 3},
      {"more than a batch holds back, one by one", Mixed, 0},
      {"more than a batch holds back", Mixed, 2},
  };
  for (const auto& Case : Cases) {
    std::vector<void*> Blocks;
    size_t Pooled = 0;
    for (size_t Size : Case.Sizes) {
      Blocks.push_back(PoolAllocate(Size));
      Pooled += Size <= 512;
    }
    // Given back every other one first, then the rest backwards; the blocks of each rounded
    // size stacked in that order tell which the next requests get.
    std::vector<size_t> Order;
    for (size_t I = 0; I < Blocks.size(); I += 2) Order.push_back(I);
    for (size_t I = Blocks.size(); I-- > 0;)
      if (I % 2) Order.push_back(I);
    std::map<size_t, std::vector<void*>> Stacks;
    for (size_t I : Order)
      if (Case.Sizes[I] <= 512) Stacks[(Case.Sizes[I] + 7) / 8].push_back(Blocks[I]);
    {
      std::vector<std::unique_ptr<TPoolFreeBatch>> Batches;
      for (int D = 0; D < Case.Depth; ++D) Batches.push_back(std::make_unique<TPoolFreeBatch>());
      for (size_t I : Order) PoolFree(Blocks[I], Case.Sizes[I]);
      while (Batches.size() > 1) Batches.pop_back();
      if (Case.Depth > 0 && Case.Sizes.size() < 4000) {
        EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks + Pooled) << Case.Name << ": waiting while a batch lives";
      }
    }
    EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks) << Case.Name;
    for (size_t I = 0; I < Case.Sizes.size(); ++I) {
      void* Again = PoolAllocate(Case.Sizes[I]);
      if (Case.Sizes[I] <= 512) {
        std::vector<void*>& Stack = Stacks[(Case.Sizes[I] + 7) / 8];
        ASSERT_FALSE(Stack.empty());
        EXPECT_EQ(Again, Stack.back()) << Case.Name << ": request " << I;
        Stack.pop_back();
      }
      Blocks[I] = Again;
    }
    for (size_t I = 0; I < Blocks.size(); ++I) PoolFree(Blocks[I], Case.Sizes[I]);
    EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks) << Case.Name;
  }
  PoolFree(Anchor, 8);
}

// Blocks made while a TPoolAllocateBatch lives (cut from runs the thread holds, one by one or
// together) are as blocks made one by one: aligned as their size may need, apart from every other
// live block (another thread's made meanwhile included), keeping what is written into them, and
// counted. Blocks freed meanwhile are handed out again after the batch ends, and the pool going
// empty while a run is held does not take back the memory the run is cut from.
TEST(ObjectPool, BlocksMadeInABatchAreAsBlocksMadeOneByOne) {
  if (!PoolUsage().Pooled) GTEST_SKIP() << "built to pass every block through (QL_POOL_PASS_THROUGH): every block comes from the system";
  const std::vector<size_t> Kinds = {40, 16, 48, 8, 24, 32, 80, 513, 512, 56, 96, 70000, 72};
  const struct {
    const char* Name;
    size_t Count;
    int Depth;  // 0: no batch
    bool Together;  // groups of six through PoolAllocateMany
    bool FreeSome;  // every third given back while the batch lives
    bool OtherThread;  // another thread makes blocks meanwhile
  } Cases[] = {
      {"none made", 0, 1, false, false, false},
      {"one by one, no batch", 3000, 0, false, false, false},
      {"one by one", 3000, 1, false, false, false},
      {"together, no batch", 3000, 0, true, false, false},
      {"together", 3000, 1, true, false, false},
      {"nested, some freed meanwhile", 3000, 3, false, true, false},
      {"many runs and slabs, together, some freed", 40000, 2, true, true, false},
      {"another thread meanwhile", 20000, 1, false, true, true},
  };
  for (const auto& Case : Cases) {
    void* const Anchor = PoolAllocate(8);  // keeps the pool in use
    const TPoolUsage Before = PoolUsage();
    std::vector<TBlock> Live, Other;
    std::vector<TBlock> Freed;
    size_t Pooled = 0;
    {
      std::vector<std::unique_ptr<TPoolAllocateBatch>> Batches;
      for (int D = 0; D < Case.Depth; ++D) Batches.push_back(std::make_unique<TPoolAllocateBatch>());
      std::thread Thread;
      if (Case.OtherThread)
        Thread = std::thread([&Other, &Kinds] {
          for (size_t I = 0; I < 5000; ++I) {
            const size_t Size = Kinds[I % Kinds.size()];
            Other.push_back({static_cast<unsigned char*>(PoolAllocate(Size)), Size});
          }
        });
      for (size_t I = 0; I < Case.Count;) {
        const size_t N = Case.Together ? std::min<size_t>(6, Case.Count - I) : 1;
        size_t Sizes[6];
        void* Blocks[6];
        for (size_t K = 0; K < N; ++K) Sizes[K] = Kinds[(I + K) % Kinds.size()];
        if (Case.Together) PoolAllocateMany(Sizes, N, Blocks);
        else Blocks[0] = PoolAllocate(Sizes[0]);
        for (size_t K = 0; K < N; ++K, ++I) {
          TBlock Block{static_cast<unsigned char*>(Blocks[K]), Sizes[K]};
          ASSERT_EQ(reinterpret_cast<uintptr_t>(Block.Data) % NeededAlignment(Block.Size), 0u) << Case.Name << " " << I;
          std::memset(Block.Data, static_cast<int>(I % 251), Block.Size);
          if (Case.FreeSome && I % 3 == 0 && Block.Size <= 512) {
            Freed.push_back(Block);
            PoolFree(Block.Data, Block.Size);
          } else {
            Live.push_back(Block);
            Pooled += Block.Size <= 512;
          }
        }
      }
      if (Thread.joinable()) Thread.join();
      if (!Case.OtherThread) {
        EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks + Pooled) << Case.Name << ": while the batch lives";
      }
      Batches.clear();
    }
    if (!Case.OtherThread) {
      EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks + Pooled) << Case.Name;
    }
    // Apart and intact.
    std::vector<TBlock> All = Live;
    All.insert(All.end(), Other.begin(), Other.end());
    std::sort(All.begin(), All.end(), [](const TBlock& A, const TBlock& B) { return A.Data < B.Data; });
    for (size_t I = 1; I < All.size(); ++I) ASSERT_FALSE(Overlap(All[I - 1], All[I])) << Case.Name;
    for (const TBlock& Block : Live) {
      const auto First = Block.Data[0];
      EXPECT_TRUE(std::all_of(Block.Data, Block.Data + Block.Size, [First](unsigned char C) { return C == First; }))
          << Case.Name;
    }
    // Blocks freed while the batch lives wait for it to end, then come back among the next
    // requests of their sizes (the rests of runs, given back as runs are used up, may lie on top;
    // skipped granules do, on the smallest size's list, which is not looked at).
    if (Case.Depth > 0 && !Case.OtherThread) {
      std::map<size_t, std::vector<void*>> FreedBySize;
      std::set<const void*> LiveAt;
      for (const TBlock& Block : Live) LiveAt.insert(Block.Data);
      for (const TBlock& Block : Freed) {
        EXPECT_EQ(LiveAt.count(Block.Data), 0u) << Case.Name << ": a block freed in the batch was handed out in it";
        if (Block.Size > 8) FreedBySize[Block.Size].push_back(Block.Data);
      }
      for (auto& [Size, Blocks] : FreedBySize) {
        std::vector<void*> Again;
        for (size_t I = 0; I < 2 * Blocks.size() + 64; ++I) Again.push_back(PoolAllocate(Size));
        for (void* Block : Blocks)
          EXPECT_NE(std::find(Again.begin(), Again.end(), Block), Again.end()) << Case.Name << ": size " << Size;
        for (void* Block : Again) PoolFree(Block, Size);
      }
    }
    for (const TBlock& Block : Live) PoolFree(Block.Data, Block.Size);
    for (const TBlock& Block : Other) PoolFree(Block.Data, Block.Size);
    EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks) << Case.Name;
    PoolFree(Anchor, 8);
  }
  // Every block outside the run freed while the thread holds it: the memory the run is cut from
  // stays its own, and runs taken afterwards lie apart from it.
  const TPoolUsage Before = PoolUsage();
  void* const Outside = PoolAllocate(40);
  std::vector<TBlock> Live;
  {
    TPoolAllocateBatch Batch;
    for (int I = 0; I < 100; ++I) Live.push_back({static_cast<unsigned char*>(PoolAllocate(48)), 48});
    PoolFree(Outside, 40);
    for (int I = 0; I < 2000; ++I) Live.push_back({static_cast<unsigned char*>(PoolAllocate(48)), 48});
  }
  std::sort(Live.begin(), Live.end(), [](const TBlock& A, const TBlock& B) { return A.Data < B.Data; });
  for (size_t I = 1; I < Live.size(); ++I) ASSERT_FALSE(Overlap(Live[I - 1], Live[I]));
  EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks + Live.size());
  for (const TBlock& Block : Live) PoolFree(Block.Data, Block.Size);
  EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
}

// The granules a batch skips to align blocks that need it go to the smallest size's list when
// the batch ends, on top of it and the first skipped first (as the pool would hand them out
// had they been given back one by one from the last skipped on), apart from every live block.
TEST(ObjectPool, GranulesSkippedInABatchComeBackFirstSkippedFirst) {
  if (!PoolUsage().Pooled) GTEST_SKIP() << "built to pass every block through (QL_POOL_PASS_THROUGH): every block comes from the system";
  const struct {
    const char* Name;
    std::vector<size_t> Pattern;  // sizes cut in turn
    size_t Rounds;
    bool Together;  // each round through PoolAllocateMany
    bool Skips;     // some granule is skipped
  } Cases[] = {
      {"none skipped", {8, 24}, 12, false, false},
      {"one per round", {8, 16}, 12, false, true},
      {"after an odd object", {40, 32}, 10, false, true},
      {"several per round", {8, 16, 24, 48}, 8, false, true},
      {"together", {8, 16, 56, 32}, 8, true, true},
      {"one round", {8, 16, 8, 16}, 1, false, true},
  };
  for (const auto& Case : Cases) {
    void* const Anchor = PoolAllocate(8);  // keeps the pool in use, so that its lists stay
    const TPoolUsage Before = PoolUsage();
    // A run ending within the rounds scatters the pieces over two runs: then once more.
    for (int Attempt = 0; Attempt < 3; ++Attempt) {
      std::vector<TBlock> Live;
      {
        TPoolAllocateBatch Batch;
        for (size_t R = 0; R < Case.Rounds; ++R) {
          void* Blocks[8];
          if (Case.Together) {
            PoolAllocateMany(Case.Pattern.data(), Case.Pattern.size(), Blocks);
          } else {
            for (size_t K = 0; K < Case.Pattern.size(); ++K) Blocks[K] = PoolAllocate(Case.Pattern[K]);
          }
          for (size_t K = 0; K < Case.Pattern.size(); ++K)
            Live.push_back({static_cast<unsigned char*>(Blocks[K]), Case.Pattern[K]});
        }
      }
      // Cut one after another, each right after the last or one granule on.
      std::vector<void*> Skipped;
      bool OneRun = true;
      for (size_t I = 1; I < Live.size() && OneRun; ++I) {
        unsigned char* const End = Live[I - 1].Data + (Live[I - 1].Size + 7) / 8 * 8;
        if (Live[I].Data == End + 8) Skipped.push_back(End);
        else OneRun = Live[I].Data == End;
      }
      std::vector<void*> Again;
      if (OneRun)
        for (size_t I = 0; I < Skipped.size(); ++I) Again.push_back(PoolAllocate(8));
      std::vector<TBlock> All = Live;
      for (void* Block : Again) All.push_back({static_cast<unsigned char*>(Block), 8});
      std::sort(All.begin(), All.end(), [](const TBlock& A, const TBlock& B) { return A.Data < B.Data; });
      for (size_t I = 1; I < All.size(); ++I) EXPECT_FALSE(Overlap(All[I - 1], All[I])) << Case.Name;
      EXPECT_EQ(Again, Skipped) << Case.Name;
      if (OneRun) {
        EXPECT_EQ(!Skipped.empty(), Case.Skips) << Case.Name;
      }
      for (void* Block : Again) PoolFree(Block, 8);
      for (const TBlock& Block : Live) PoolFree(Block.Data, Block.Size);
      EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks) << Case.Name;
      if (OneRun) break;
      ASSERT_LT(Attempt, 2) << Case.Name << ": no run held all the blocks";
    }
    PoolFree(Anchor, 8);
  }
}

// Objects of pooled classes are pooled past the sizes of texts too (a target is a kilobyte or
// more), up to the largest pooled object; larger ones come from the system. Made one by one or
// cut from a run, freed one by one or in a batch, they are aligned, keep what is written into
// them, are counted while they live, and the block freed last of a size is the next one made.
TEST(ObjectPool, ObjectsPastTheTextSizesArePooledToo) {
  const TPoolUsage Before = PoolUsage();
  const size_t Largest = pool_detail::LargestPooledObject;
  const std::vector<size_t> Sizes = {24, 512, 513, 520, 1000, 1176, Largest - 8, Largest, Largest + 1, 70000};
  for (const bool Cut : {false, true})
    for (const bool Batched : {false, true}) {
      SCOPED_TRACE(std::string(Cut ? "cut from a run" : "one by one") + (Batched ? ", freed in a batch" : ""));
      std::vector<TBlock> Blocks;
      {
        std::optional<TPoolAllocateBatch> Run;
        if (Cut) Run.emplace();
        for (int Copy = 0; Copy < 20; ++Copy)
          for (size_t Size : Sizes) Blocks.push_back({static_cast<unsigned char*>(PoolAllocateObject(Size)), Size});
      }
      for (const TBlock& B : Blocks) {
        // A pooled size needs the full alignment only when its granules make a multiple of it.
        const size_t Full = alignof(std::max_align_t);
        const size_t Needed = B.Size > Largest || (B.Size + 7) / 8 * 8 % Full == 0 ? Full : sizeof(void*);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(B.Data) % Needed, 0u) << B.Size;
      }
      ExpectKeptAndApart(Blocks);
      if (Before.Pooled) {
        size_t Pooled = 0;
        for (const TBlock& B : Blocks) Pooled += B.Size <= Largest;
        EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks + Pooled);
      }
      {
        std::optional<TPoolFreeBatch> Batch;
        if (Batched) Batch.emplace();
        for (const TBlock& B : Blocks) PoolFreeObject(B.Data, B.Size);
      }
      EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
      if (Before.Pooled && !Batched) {
        // The last freed of a pooled size comes back first, while others are in use.
        void* Keep = PoolAllocateObject(1176);
        void* A = PoolAllocateObject(1000);
        PoolFreeObject(A, 1000);
        EXPECT_EQ(PoolAllocateObject(1000), A);
        PoolFreeObject(A, 1000);
        PoolFreeObject(Keep, 1176);
      }
    }
}

// Rows, translations, fields and links of every kind come from the pool and go back to it when
// their owners free them, one by one or with the row.
TEST(ObjectPool, ProjectObjectsComeFromThePoolAndGoBack) {
  const TPoolUsage Before = PoolUsage();
  if (!Before.Pooled) GTEST_SKIP() << "built to pass every block through (QL_POOL_PASS_THROUGH): every block comes from the system";
  {
    std::vector<std::unique_ptr<TQlObject>> Objects;
    Objects.push_back(QlCreate<TRow>());
    Objects.push_back(QlCreate<TTranslation>());
    Objects.push_back(QlCreate<TStringField>());
    Objects.push_back(QlCreate<TIntegerField>());
    Objects.push_back(QlCreate<TFloatField>());
    Objects.push_back(QlCreate<TStringLink>());
    Objects.push_back(QlCreate<TIntegerLink>());
    EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks + Objects.size());
    for (const auto& Object : Objects)
      EXPECT_EQ(reinterpret_cast<uintptr_t>(Object.get()) % NeededAlignment(sizeof(*Object)), 0u) << Object->ClassName();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Objects[4].get()) % alignof(TFloatField), 0u) << "a float field needs all of it";
    std::unique_ptr<TField> Copy = QlCast<TField>(static_cast<TField&>(*Objects[2]).Clone());
    EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks + Objects.size() + 1);
    Objects.erase(Objects.begin() + 3);
  }
  EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
}

// A pooled text after each step of a sequence of assignments holds what a string given the same
// assignments holds: empty, short, the same length in place, other lengths, a part of itself,
// texts past the largest pooled block, copies. Its blocks go back to the pool.
TEST(ObjectPool, PooledTextsHoldWhatAStringHolds) {
  const TPoolUsage Before = PoolUsage();
  const std::u16string Long(300, u'L');
  const std::u16string Mixed = u"Caption \u00E9\u30AD\U0001F600 end";
  {
    TPooledText Text;
    std::u16string Mirror;
    const auto Check = [&](const char* Step) {
      EXPECT_EQ(Text.View(), Mirror) << Step;
      EXPECT_EQ(Text.size(), Mirror.size()) << Step;
      EXPECT_EQ(Text.empty(), Mirror.empty()) << Step;
    };
    Check("fresh");
    const struct {
      const char* Name;
      std::function<void()> Step;
    } Steps[] = {
        {"a short text", [&] { Text.Assign(u"abc"); Mirror = u"abc"; }},
        {"the same length in place", [&] { Text.Assign(u"xyz"); Mirror = u"xyz"; }},
        {"longer", [&] { Text.Assign(Mixed); Mirror = Mixed; }},
        {"a part of itself, same length", [&] { Text.Assign(Text.View()); }},
        {"a part of itself, shorter", [&] { Text.Assign(Text.View().substr(2, 5)); Mirror = Mirror.substr(2, 5); }},
        {"past the largest pooled block", [&] { Text.Assign(Long); Mirror = Long; }},
        {"a tail of the long text", [&] { Text.Assign(Text.View().substr(1)); Mirror = Mirror.substr(1); }},
        {"empty", [&] { Text.Assign(u""); Mirror.clear(); }},
        {"one unit", [&] { Text.Assign(u"\uFFFF"); Mirror = u"\uFFFF"; }},
        {"cleared", [&] { Text.clear(); Mirror.clear(); }},
        {"again", [&] { Text.Assign(Mixed); Mirror = Mixed; }},
    };
    for (const auto& S : Steps) {
      S.Step();
      Check(S.Name);
      TPooledText Copy(Text);
      EXPECT_EQ(Copy.View(), Mirror) << S.Name << " (copy)";
      TPooledText Assigned;
      Assigned.Assign(u"other");
      Assigned = Text;
      EXPECT_EQ(Assigned.View(), Mirror) << S.Name << " (assigned)";
      const TPooledText& Same = Assigned;
      Assigned = Same;
      EXPECT_EQ(Assigned.View(), Mirror) << S.Name << " (assigned to itself)";
    }
  }
  EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
}

// Under the address checker the pool is the one users run, and the checker sees its blocks: a
// block is readable while in use only, and a block given back the wrong way is reported, whether
// freed one by one or in a batch.
TEST(ObjectPool, UnderTheAddressCheckerFreeMemoryIsPoisonedAndWrongFreesAreReported) {
#ifndef QL_POOL_POISONS
  GTEST_SKIP() << "built without the address checker";
#else
  ASSERT_TRUE(PoolUsage().Pooled);
  for (const bool Batched : {false, true}) {
    SCOPED_TRACE(Batched ? "in a batch" : "one by one");
    std::vector<void*> Blocks;
    {
      const TPoolAllocateBatch Cut;
      for (const size_t Size : {1, 8, 24, 48, 100, 512}) {
        auto* Block = static_cast<char*>(PoolAllocate(Size));
        EXPECT_EQ(__asan_region_is_poisoned(Block, Size), nullptr) << Size;
        // Past the block lies free memory: the run's rest, not yet cut.
        EXPECT_TRUE(__asan_address_is_poisoned(Block + (Size + 7) / 8 * 8)) << Size;
        Blocks.push_back(Block);
      }
    }
    std::optional<TPoolFreeBatch> Batch;
    if (Batched) Batch.emplace();
    size_t I = 0;
    for (const size_t Size : {1, 8, 24, 48, 100, 512}) {
      PoolFree(Blocks[I], Size);
      EXPECT_TRUE(__asan_address_is_poisoned(Blocks[I])) << Size;
      EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(Blocks[I]) + Size - 1)) << Size;
      ++I;
    }
  }

  // Faults of a block of Size made and given back with Allocate and Free: a small block's, and
  // an object's past the sizes of texts.
  using TAllocate = void* (*)(size_t);
  using TFree = void (*)(void*, size_t) noexcept;
  const auto FreedTwiceInABatch = [](TAllocate Allocate, TFree Free, size_t Size) {
    return [=] {
      void* B = Allocate(Size);
      const TPoolFreeBatch Batch;
      Free(B, Size);
      Free(B, Size);
    };
  };
  const auto UsedAfterFree = [](TAllocate Allocate, TFree Free, size_t Size) {
    return [=] {
      auto* B = static_cast<volatile char*>(Allocate(Size));
      Free(const_cast<char*>(B), Size);
      (void)B[Size / 2];
    };
  };
  const struct {
    const char* Name;
    std::function<void()> Fault;
    const char* Report;
  } Cases[] = {
      {"FreedTwice", [] { void* B = PoolAllocate(24); PoolFree(B, 24); PoolFree(B, 24); },
       "object pool: the block at .* is given back while it is not in use"},
      {"FreedTwiceInABatch", FreedTwiceInABatch(PoolAllocate, PoolFree, 40), "given back while it is not in use"},
      {"ObjectFreedTwiceInABatch", FreedTwiceInABatch(PoolAllocateObject, PoolFreeObject, 1000),
       "given back while it is not in use"},
      {"UsedAfterFree", UsedAfterFree(PoolAllocate, PoolFree, 32), "use-after-poison"},
      {"ObjectUsedAfterFree", UsedAfterFree(PoolAllocateObject, PoolFreeObject, 1176), "use-after-poison"},
      {"ReadPastTheBlock",
       [] {
         const TPoolAllocateBatch Cut;
         auto* B = static_cast<volatile char*>(PoolAllocate(16));
         (void)B[16];
       },
       "use-after-poison"},
      {"HeapBlockGivenToThePool", [] { PoolFree(::operator new(24), 24); }, "given back to the pool, but the general heap made it"},
      // As a text cut from a run with its row, too long for the pool, went to operator delete.
      {"PoolBlockGivenToTheHeap",
       [] {
         const TPoolAllocateBatch Cut;
         std::memset(PoolAllocate(64), 0, 64);
         ::operator delete(PoolAllocate(64));
       },
       "attempting free on address which was not malloc"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& Case : Cases) EXPECT_DEATH(Case.Fault(), Case.Report) << Case.Name;
#endif
}

namespace compact_text_test {

bool AllBelow256(std::u16string_view Text) {
  for (char16_t C : Text)
    if (C > 0xFF) return false;
  return true;
}

// What a compact text gives back of Mirror: its units through each reader, its form by its
// units, and Equals against the mirror and against texts one unit off.
void ExpectHolds(const TCompactText& Text, const std::u16string& Mirror, const std::string& Step) {
  SCOPED_TRACE(Step);
  std::u16string Buffer = u"left over from before";
  EXPECT_EQ(Text.View(Buffer), Mirror);
  EXPECT_EQ(Text.Text(), Mirror);
  EXPECT_EQ(Text.size(), Mirror.size());
  EXPECT_EQ(Text.empty(), Mirror.empty());
  EXPECT_EQ(Text.IsNarrow(), !Mirror.empty() && AllBelow256(Mirror));
  const TCompactText::TUnits Units = Text.Units();
  EXPECT_EQ(Units.Size, Mirror.size());
  EXPECT_EQ(Units.Narrow != nullptr, Text.IsNarrow());
  EXPECT_EQ(Units.Wide != nullptr, !Mirror.empty() && !Text.IsNarrow());
  EXPECT_TRUE(Text.Equals(Mirror));
  if (!Mirror.empty()) {
    std::u16string Other = Mirror;
    Other.back() = Other.back() == u'\u00FF' ? u'\u0100' : u'\u00FF';
    EXPECT_FALSE(Text.Equals(Other));
    EXPECT_FALSE(Text.Equals(std::u16string_view(Mirror).substr(1)));
  }
}

// After each step of a sequence of assignments a compact text holds what a string given the
// same assignments holds, every unit exactly (0xFF and 0x100, a lone surrogate, U+FFFF), moving
// between its two forms: same length either way, a part of itself, texts past the largest pooled
// block and past the stack's widening, copies and moves. Its blocks go back to the pool.
TEST(CompactText, HoldsWhatAStringHoldsInEitherForm) {
  const TPoolUsage Before = PoolUsage();
  const std::u16string LongLatin = std::u16string(700, u'\u00E9') + u"&<>\u00FF";
  const std::u16string LongWide = std::u16string(700, u'x') + u"\u4E2D";
  const std::u16string Mixed = u"Caption \u00E9\u30AD\U0001F600 end";
  {
    TCompactText Text;
    std::u16string Mirror;
    ExpectHolds(Text, Mirror, "fresh");
    const struct {
      const char* Name;
      std::function<void()> Step;
    } Steps[] = {
        {"a short Latin-1 text", [&] { Text.Assign(u"ab\u00FF"); Mirror = u"ab\u00FF"; }},
        {"the same length beyond Latin-1", [&] { Text.Assign(u"ab\u0100"); Mirror = u"ab\u0100"; }},
        {"the same length beyond Latin-1 again", [&] { Text.Assign(u"\u0101yz"); Mirror = u"\u0101yz"; }},
        {"the same length in Latin-1", [&] { Text.Assign(u"xyz"); Mirror = u"xyz"; }},
        {"a lone surrogate", [&] { Text.Assign(std::u16string{u'a', static_cast<char16_t>(0xD800), u'b'}); Mirror = std::u16string{u'a', static_cast<char16_t>(0xD800), u'b'}; }},
        {"longer, with a pair", [&] { Text.Assign(Mixed); Mirror = Mixed; }},
        {"a part of itself, same length", [&] { Text.Assign(Text.Text()); }},
        {"a part of itself that is Latin-1", [&] {
           std::u16string Buffer;
           Text.Assign(Text.View(Buffer).substr(0, 9));
           Mirror = Mirror.substr(0, 9);
         }},
        {"a part of itself, beyond Latin-1", [&] {
           Text.Assign(Mixed);
           std::u16string Buffer;
           Text.Assign(Text.View(Buffer).substr(8, 3));
           Mirror = Mixed.substr(8, 3);
         }},
        {"a long Latin-1 text", [&] { Text.Assign(LongLatin); Mirror = LongLatin; }},
        {"a long text beyond Latin-1 at its end", [&] { Text.Assign(LongWide); Mirror = LongWide; }},
        {"a tail of the long text", [&] {
           std::u16string Buffer;
           Text.Assign(Text.View(Buffer).substr(1));
           Mirror = Mirror.substr(1);
         }},
        {"empty", [&] { Text.Assign(u""); Mirror.clear(); }},
        {"one unit", [&] { Text.Assign(u"\uFFFF"); Mirror = u"\uFFFF"; }},
        {"a NUL", [&] { Text.Assign(std::u16string(1, u'\0')); Mirror = std::u16string(1, u'\0'); }},
        {"cleared", [&] { Text.clear(); Mirror.clear(); }},
        {"again", [&] { Text.Assign(LongLatin); Mirror = LongLatin; }},
    };
    for (const auto& S : Steps) {
      S.Step();
      ExpectHolds(Text, Mirror, S.Name);
      TCompactText Copy(Text);
      ExpectHolds(Copy, Mirror, std::string(S.Name) + " (copy)");
      TCompactText Assigned;
      Assigned.Assign(u"other \u4E2D");
      Assigned = Text;
      ExpectHolds(Assigned, Mirror, std::string(S.Name) + " (assigned)");
      const TCompactText& Same = Assigned;
      Assigned = Same;
      ExpectHolds(Assigned, Mirror, std::string(S.Name) + " (assigned to itself)");
      TCompactText Moved(std::move(Assigned));
      ExpectHolds(Moved, Mirror, std::string(S.Name) + " (moved)");
      ExpectHolds(Assigned, u"", std::string(S.Name) + " (moved from)");
    }
  }
  EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
}

// A text assigned unless it holds "#": for lengths around the sixteen units narrowed at a time,
// "#" and a unit above 0xFF each nowhere, first, in the middle or last, in either order; when
// "#" is there the text stays as it was. Its blocks go back to the pool.
TEST(CompactText, AssignedUnlessItHoldsAUnitInEitherForm) {
  const TPoolUsage Before = PoolUsage();
  {
    const size_t Lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 300};
    const int Places[] = {-1, 0, 1, 2};  // none, first, middle, last
    const auto Place = [](std::u16string& Text, int Where, char16_t Unit) {
      if (Where >= 0) Text[Where == 0 ? 0 : Where == 1 ? Text.size() / 2 : Text.size() - 1] = Unit;
    };
    for (const bool HadText : {false, true})
      for (const size_t Length : Lengths)
        for (const int Hash : Places)
          for (const int Wide : Places) {
            if ((Hash >= 0 || Wide >= 0) && Length == 0) continue;
            std::u16string Source(Length, u'a');
            for (size_t I = 0; I < Length; ++I) Source[I] = static_cast<char16_t>(u'a' + I % 26);
            Place(Source, Wide, u'\u0416');
            Place(Source, Hash, u'#');
            SCOPED_TRACE(testing::Message() << HadText << " " << Length << " " << Hash << " " << Wide);
            TCompactText Text;
            const std::u16string Old = HadText ? u"old" : u"";
            Text.Assign(Old);
            const bool Assigned = Text.AssignUnless(Source, u'#');
            EXPECT_EQ(Assigned, Source.find(u'#') == std::u16string::npos);
            ExpectHolds(Text, Assigned ? Source : Old, "after");
          }
  }
  EXPECT_EQ(PoolUsage().LiveBlocks, Before.LiveBlocks);
}

// A long text decoded into a heap block of its own: taken in place when a unit of it is above
// 0xFF, else copied into one byte a unit (the block freed, which the address checker watches);
// not taken at all when it holds "#", before or after a unit above 0xFF.
TEST(CompactText, TakesADecodedBlockOrHalvesIt) {
  const struct {
    const char* Name;
    char16_t Last;
    size_t HashAt;  // none past the text
    bool Narrow;
  } Cases[] = {{"Latin-1", u'\u00FF', 1000, true},
               {"beyond Latin-1", u'\u263A', 1000, false},
               {"with a code", u'\u00FF', 10, false},
               {"with a code after a unit beyond Latin-1", u'\u263A', 399, false},
               {"with a code before a unit beyond Latin-1", u'\u263A', 200, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::u16string Units(400, u'\u00E9');
    Units[C.HashAt == 399 ? 398 : 399] = C.Last;
    if (C.HashAt < Units.size()) Units[C.HashAt] = u'#';
    ASSERT_TRUE(TCompactText::TakesBlockOf(Units.size()));
    void* Block = ::operator new(TCompactText::HeadBytes + Units.size() * sizeof(char16_t));
    char16_t* At = reinterpret_cast<char16_t*>(static_cast<char*>(Block) + TCompactText::HeadBytes);
    std::copy(Units.begin(), Units.end(), At);
    TCompactText Text;
    bool Taken = false;
    const bool Took = Text.TakeBlockUnless(std::u16string_view(At, Units.size()), u'#', [&] {
      Taken = true;
      return Block;
    });
    EXPECT_EQ(Took, C.HashAt >= Units.size());
    EXPECT_EQ(Taken, Took);
    if (!Took) {
      ExpectHolds(Text, u"", "not taken");
      ::operator delete(Block);
      continue;
    }
    ExpectHolds(Text, Units, "taken");
    EXPECT_EQ(Text.IsNarrow(), C.Narrow);
    if (!C.Narrow) {
      EXPECT_EQ(Text.Units().Wide, At);
    }
  }
  EXPECT_FALSE(TCompactText::TakesBlockOf(100));
}

}  // namespace compact_text_test
