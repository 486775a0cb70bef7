#include "document/object_pool.h"

#include "core/page_blocks.h"
#include "document/pool_batch.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <cstddef>
#include <new>
#include <thread>
#include <vector>

namespace ql {

namespace {

// Sizes in steps of a pointer, up to the largest object pooled. A block whose size is a multiple
// of the alignment operator new guarantees starts on that alignment: an object that needs it
// has such a size (a size is a multiple of the alignment), and the others need no more than a
// pointer's. Most project objects are an odd number of pointers long.
using pool_detail::Granule;
using pool_detail::LargestPooled;
using pool_detail::LargestPooledObject;
using pool_detail::ObjectClassCount;
constexpr std::size_t FullAlignment = alignof(std::max_align_t);
static_assert(FullAlignment % Granule == 0);
constexpr std::size_t SlabSize = 256 * 1024;
// Slabs an empty pool keeps (up to 64 MiB): a project closed and another opened (or a scan run
// again) finds them mapped already, without a page fault per page. Those past the bound go back
// to the page blocks, which let the system take their pages when it needs them: a program left
// open after closing a large project does not hold all of its memory.
constexpr std::size_t KeptSlabs = 256;

using pool_detail::TFreeBlock;
using pool_detail::NextOf;
using pool_detail::Poison;
using pool_detail::SetNext;
using pool_detail::Unpoison;

struct TPool {
  std::atomic_flag Busy = ATOMIC_FLAG_INIT;
  TFreeBlock* Free[ObjectClassCount] = {};
  char* Next = nullptr;  // the unused rest of the newest slab
  char* End = nullptr;
  std::size_t LiveBlocks = 0;
  std::vector<void*> Slabs;
  std::size_t SlabsInUse = 0;  // Slabs[0, SlabsInUse) are carved from; the rest wait empty
  // Runs of slabs that threads cut blocks from on their own (TPoolAllocateBatch). While any is
  // held, LiveBlocks lacks the blocks cut from it and an empty pool keeps its slabs as they are.
  std::size_t Runs = 0;
};

// Never destroyed (objects freed during the program's own shutdown still find it), and set up
// before any code runs, so that reaching it costs no guard test per call.
union TPoolStorage {
  constexpr TPoolStorage() : Pool() {}
  ~TPoolStorage() {}
  TPool Pool;
};
constinit TPoolStorage PoolStorage;

TPool& Pool() { return PoolStorage.Pool; }

// Nearly always free at once; a thread that finds it held waits its turn (out of line, so that
// the common path stays short).
[[gnu::noinline]] void WaitForPool(TPool& P) {
  while (P.Busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

class TPoolLock {
 public:
  explicit TPoolLock(TPool& P) : FPool(P) {
    if (FPool.Busy.test_and_set(std::memory_order_acquire)) WaitForPool(FPool);
  }
  ~TPoolLock() { FPool.Busy.clear(std::memory_order_release); }
  TPoolLock(const TPoolLock&) = delete;
  TPoolLock& operator=(const TPoolLock&) = delete;

 private:
  TPool& FPool;
};

bool IsFullyAligned(const char* At) { return reinterpret_cast<std::uintptr_t>(At) % FullAlignment == 0; }

void PushFree(TPool& P, std::size_t Class, char* At) {
  Poison(At, (Class + 1) * Granule);
  auto* Block = reinterpret_cast<TFreeBlock*>(At);
  SetNext(Block, P.Free[Class]);
  P.Free[Class] = Block;
}

// A slab joins the pool, every byte of it free; one leaves it, for other users of page blocks.
// The leak checker reads the slabs for the pointers that the blocks in use hold (it passes over
// poisoned words: a free block's stale pointers keep nothing alive).
void AdoptSlab(void* Slab) {
  Poison(Slab, SlabSize);
  WatchSlab(Slab, SlabSize);
}
void GiveUpSlab(void* Slab) noexcept {
  UnwatchSlab(Slab, SlabSize);
  FreePageBlock(Slab, SlabSize);
}

// A block of Bytes from the newest slab, or nullptr when it has no room; a granule skipped to
// align it goes to the smallest size's list.
char* Carve(TPool& P, std::size_t Bytes) {
  char* At = P.Next;
  if (!At) return nullptr;
  if (Bytes % FullAlignment == 0 && !IsFullyAligned(At)) At += Granule;
  if (At > P.End || static_cast<std::size_t>(P.End - At) < Bytes) return nullptr;
  if (At != P.Next) PushFree(P, 0, P.Next);
  P.Next = At + Bytes;
  Unpoison(At, Bytes);
  return At;
}

// With no block in use the slabs past a bounded number go back; the rest are carved again
// from the first on (a program making and freeing one object at a time keeps its one slab).
[[gnu::noinline]] void ReleaseSlabs(TPool& P) noexcept {
  if (P.Runs) return;  // blocks cut from runs are not counted yet
  for (TFreeBlock*& Head : P.Free) Head = nullptr;
  if (P.Slabs.empty()) return;
  for (size_t I = KeptSlabs; I < P.Slabs.size(); ++I) GiveUpSlab(P.Slabs[I]);
  if (P.Slabs.size() > KeptSlabs) P.Slabs.resize(KeptSlabs);
  for (void* Slab : P.Slabs) Poison(Slab, SlabSize);  // every block is free: so is all of it
  P.SlabsInUse = 1;
  P.Next = static_cast<char*>(P.Slabs.front());
  P.End = P.Next + SlabSize;
}

using pool_detail::TFreeBatch;
using pool_detail::FreeBatch;

}  // namespace

constinit thread_local TFreeBatch pool_detail::FreeBatch{};

// Each class's waiting blocks go in front of its free list, in the order one PoolFree after
// another would have put them there.
[[gnu::noinline]] void pool_detail::FlushBatch(TFreeBatch& B) noexcept {
  if (!B.Count) return;
  TPool& P = Pool();
  {
    TPoolLock Lock(P);
    for (std::size_t Word = 0; Word < pool_detail::ClassWords; ++Word)
      for (std::uint64_t Classes = B.Classes[Word]; Classes; Classes &= Classes - 1) {
        const auto Class = Word * 64 + static_cast<std::size_t>(__builtin_ctzll(Classes));
        SetNext(B.Tail[Class], P.Free[Class]);
        P.Free[Class] = B.Head[Class];
        B.Head[Class] = nullptr;
      }
    P.LiveBlocks -= B.Count;
    if (P.LiveBlocks == 0) ReleaseSlabs(P);
  }
  for (std::uint64_t& Classes : B.Classes) Classes = 0;
  B.Count = 0;
}

namespace {

// Memory from Next to End goes to the free lists of the sizes that fit it.
void GiveBackRest(TPool& P, char* Next, const char* End) {
  while (End - Next >= static_cast<std::ptrdiff_t>(Granule)) {
    std::size_t Rest = std::min<std::size_t>(static_cast<std::size_t>(End - Next), LargestPooled);
    Rest -= Rest % Granule;
    if (Rest % FullAlignment == 0 && !IsFullyAligned(Next)) Rest -= Granule;
    PushFree(P, Rest / Granule - 1, Next);
    Next += Rest;
  }
}

// A new newest slab (one kept while the pool was empty first); the old one's rest goes to the
// free lists. On a failure nothing has changed.
[[gnu::noinline]] void NewSlab(TPool& P) {
  char* Slab;
  if (P.SlabsInUse < P.Slabs.size()) {
    Slab = static_cast<char*>(P.Slabs[P.SlabsInUse]);
  } else {
    P.Slabs.reserve(P.Slabs.size() + 1);  // before the slab, so that a failure leaks nothing
    Slab = static_cast<char*>(AllocatePageBlock(SlabSize));
    AdoptSlab(Slab);
    P.Slabs.push_back(Slab);
  }
  ++P.SlabsInUse;
  if (P.Next) GiveBackRest(P, P.Next, P.End);
  P.Next = Slab;
  P.End = Slab + SlabSize;
}

// A block of size class Class when its free list is empty: carved from the newest slab, or from
// a new one. Called with the pool locked.
[[gnu::noinline]] char* CarveBlock(TPool& P, std::size_t Class) {
  const std::size_t Bytes = (Class + 1) * Granule;
  char* Block = Carve(P, Bytes);
  if (!Block) {
    NewSlab(P);
    Block = Carve(P, Bytes);
  }
  return Block;
}

}  // namespace

namespace {

// A pooled block of size class Class, with the pool locked.
inline void* AllocateLocked(TPool& P, std::size_t Class) {
  TFreeBlock* Block = P.Free[Class];
  if (Block) {
    P.Free[Class] = NextOf(Block);
    Unpoison(Block, (Class + 1) * Granule);
  } else {
    // The newest slab's rest, when it has room (a granule skipped to align the block goes to the
    // smallest size's list); else the slow way.
    const std::size_t Bytes = (Class + 1) * Granule;
    char* At = P.Next;
    const std::size_t Skip = Bytes % FullAlignment == 0 && !IsFullyAligned(At) ? Granule : 0;
    if (At && static_cast<std::size_t>(P.End - At) >= Bytes + Skip) {
      if (Skip) PushFree(P, 0, At);
      P.Next = At + Skip + Bytes;
      Block = reinterpret_cast<TFreeBlock*>(At + Skip);
      Unpoison(Block, Bytes);
    } else {
      Block = reinterpret_cast<TFreeBlock*>(CarveBlock(P, Class));
    }
  }
  ++P.LiveBlocks;
  return Block;
}

using TAllocateBatch = pool_detail::TCutting;
using pool_detail::RunBytes;
static_assert(RunBytes >= LargestPooledObject + Granule && RunBytes <= SlabSize);
using pool_detail::Cutting;
using pool_detail::CutFromRun;

// What the thread's run holds goes back to the pool: its rest and the skipped granules to the
// free lists, its blocks into the count. With the pool locked.
void ReturnRun(TPool& P, TAllocateBatch& A) {
  GiveBackRest(P, A.Next, A.End);
  // The pieces go in front of the list, the first skipped first (as pushing them one by one, the
  // last skipped first, would leave them).
  if (A.Skipped) {
    SetNext(A.LastSkipped, P.Free[0]);
    P.Free[0] = A.Skipped;
    A.Skipped = A.LastSkipped = nullptr;
  }
  P.LiveBlocks += A.Made;
  A.Made = 0;
  A.Next = A.End = nullptr;
  --P.Runs;
}

// The thread's run is used up (or it holds none): the rest goes back and a new run of at least
// Room bytes (at most RunBytes) is taken from the newest slab, or from a new one. A failure
// changes nothing.
void NewRun(TAllocateBatch& A, std::size_t Room) {
  TPool& P = Pool();
  TPoolLock Lock(P);
  if (!P.Next || static_cast<std::size_t>(P.End - P.Next) < Room) NewSlab(P);
  if (A.End) ReturnRun(P, A);
  ++P.Runs;
  A.Next = P.Next;
  A.End = P.Next + std::min<std::size_t>(RunBytes, static_cast<std::size_t>(P.End - P.Next));
  P.Next = A.End;
}

// A new run, then the block is cut from it (room for the block however it falls).
[[gnu::noinline]] char* CutFromNewRun(TAllocateBatch& A, std::size_t Bytes) {
  NewRun(A, Bytes + Granule);
  return CutFromRun(Bytes);
}

inline void* CutBlock(TAllocateBatch& A, std::size_t Class) {
  const std::size_t Bytes = (Class + 1) * Granule;
  if (A.End)
    if (char* Block = CutFromRun(Bytes)) return Block;
  return CutFromNewRun(A, Bytes);
}

}  // namespace

constinit thread_local pool_detail::TCutting pool_detail::Cutting{};

bool pool_detail::TakeRunWithRoom(std::size_t Bytes) {
#ifdef QL_POOL_PASS_THROUGH
  (void)Bytes;
  return false;
#else
  TAllocateBatch& A = Cutting;
  if (!A.Depth || Bytes > RunBytes) return false;
  NewRun(A, Bytes);
  return true;
#endif
}

namespace {

// A block of Size, pooled up to Largest.
void* AllocateUpTo(std::size_t Size, std::size_t Largest) {
#ifdef QL_POOL_PASS_THROUGH
  (void)Largest;
  return ::operator new(Size);
#else
  if (Size - 1 >= Largest) return ::operator new(Size);  // 0 wraps round
  if (TAllocateBatch& A = Cutting; A.Depth) return CutBlock(A, (Size - 1) / Granule);
  TPool& P = Pool();
  TPoolLock Lock(P);
  return AllocateLocked(P, (Size - 1) / Granule);
#endif
}

// Gives back a block AllocateUpTo made for the same Size and Largest.
void FreeUpTo(void* Block, std::size_t Size, std::size_t Largest) noexcept {
#ifdef QL_POOL_PASS_THROUGH
  (void)Size;
  (void)Largest;
  ::operator delete(Block);
#else
  if (!Block) return;
  if (Size - 1 >= Largest) {  // 0 wraps round
    ::operator delete(Block);
    return;
  }
  const std::size_t Class = (Size - 1) / Granule;
  if (pool_detail::TFreeBatch& B = FreeBatch; B.Depth) return pool_detail::BatchBlock(B, Block, Class);
  pool_detail::CheckGivenBack(Block, (Class + 1) * Granule);
  TPool& P = Pool();
  TPoolLock Lock(P);
  PushFree(P, Class, static_cast<char*>(Block));
  // The last block of a closed project gives the slabs back.
  if (--P.LiveBlocks == 0) ReleaseSlabs(P);
#endif
}

}  // namespace

void* pool_detail::AllocateSlowly(std::size_t Size) { return AllocateUpTo(Size, LargestPooled); }
void* pool_detail::AllocateObjectSlowly(std::size_t Size) { return AllocateUpTo(Size, LargestPooledObject); }

void PoolAllocateMany(const std::size_t* Sizes, std::size_t Count, void** Blocks) {
#ifndef QL_POOL_PASS_THROUGH
  // While the thread cuts from a run (a project loading) that has room for them all, even with a
  // granule skipped before each: pooled sizes are cut from it in one pass, as one by one.
  if (TAllocateBatch& A = Cutting; A.Depth && A.End) {
    std::size_t Room = 0;
    bool Pooled = true;
    for (std::size_t I = 0; I < Count; ++I) {
      Pooled &= Sizes[I] - 1 < LargestPooled;
      Room += (Sizes[I] + Granule - 1) / Granule * Granule + Granule;
    }
    if (Pooled && Room <= static_cast<std::size_t>(A.End - A.Next)) {
      for (std::size_t I = 0; I < Count; ++I) Blocks[I] = CutFromRun(((Sizes[I] - 1) / Granule + 1) * Granule);
      return;
    }
  }
#endif
  // Blocks past the pooled sizes first, outside the lock; on a failure what was made goes back.
  std::size_t Made = 0;
  try {
    for (; Made < Count; ++Made) {
#ifdef QL_POOL_PASS_THROUGH
      Blocks[Made] = ::operator new(Sizes[Made]);
#else
      Blocks[Made] = Sizes[Made] - 1 >= LargestPooled ? ::operator new(Sizes[Made]) : nullptr;
#endif
    }
  } catch (...) {
    while (Made-- > 0)
      if (Blocks[Made]) ::operator delete(Blocks[Made]);
    throw;
  }
#ifndef QL_POOL_PASS_THROUGH
  if (TAllocateBatch& A = Cutting; A.Depth) {
    std::size_t Pooled = 0;
    try {
      for (; Pooled < Count; ++Pooled)
        if (!Blocks[Pooled]) Blocks[Pooled] = CutBlock(A, (Sizes[Pooled] - 1) / Granule);
    } catch (...) {
      // Only a new run can fail; the blocks before it go back.
      for (std::size_t I = 0; I < Count; ++I) {
        if (Sizes[I] - 1 >= LargestPooled) ::operator delete(Blocks[I]);
        else if (I < Pooled) PoolFree(Blocks[I], Sizes[I]);
      }
      throw;
    }
    return;
  }
  TPool& P = Pool();
  TPoolLock Lock(P);
  std::size_t Pooled = 0;
  try {
    for (; Pooled < Count; ++Pooled)
      if (!Blocks[Pooled]) Blocks[Pooled] = AllocateLocked(P, (Sizes[Pooled] - 1) / Granule);
  } catch (...) {
    // Only a new slab can fail; the blocks before it go back to their lists.
    for (std::size_t I = 0; I < Count; ++I) {
      if (Sizes[I] - 1 >= LargestPooled) {
        ::operator delete(Blocks[I]);
      } else if (I < Pooled) {
        PushFree(P, (Sizes[I] - 1) / Granule, static_cast<char*>(Blocks[I]));
        --P.LiveBlocks;
      }
    }
    throw;
  }
#endif
}

// PoolFree outside a batch (or of a block past the pooled sizes, or of none).
void pool_detail::FreeSlowly(void* Block, std::size_t Size) noexcept { FreeUpTo(Block, Size, LargestPooled); }
void pool_detail::FreeObjectSlowly(void* Block, std::size_t Size) noexcept { FreeUpTo(Block, Size, LargestPooledObject); }

TPoolFreeBatch::TPoolFreeBatch() noexcept {
#ifndef QL_POOL_PASS_THROUGH
  ++FreeBatch.Depth;
#endif
}

TPoolFreeBatch::~TPoolFreeBatch() {
#ifndef QL_POOL_PASS_THROUGH
  TFreeBatch& B = FreeBatch;
  if (--B.Depth == 0) pool_detail::FlushBatch(B);
#endif
}

TPoolAllocateBatch::TPoolAllocateBatch() noexcept {
#ifndef QL_POOL_PASS_THROUGH
  ++Cutting.Depth;
#endif
}

TPoolAllocateBatch::~TPoolAllocateBatch() {
#ifndef QL_POOL_PASS_THROUGH
  TAllocateBatch& A = Cutting;
  if (--A.Depth != 0 || !A.End) return;
  TPool& P = Pool();
  TPoolLock Lock(P);
  ReturnRun(P, A);
  if (P.LiveBlocks == 0) ReleaseSlabs(P);
#endif
}

TPoolUsage PoolUsage() {
#ifdef QL_POOL_PASS_THROUGH
  return {false, 0, 0};
#else
  TPool& P = Pool();
  TPoolLock Lock(P);
  // The blocks this thread has cut from a run of its own count too.
  return {true, P.LiveBlocks + Cutting.Made, P.Slabs.size()};
#endif
}

void TPooledText::AssignText(std::u16string_view Text) {
  // The same length fits the block in place (Text may lie in it: memmove).
  if (FBlock && FBlock->Length == Text.size()) {
    std::memmove(FBlock + 1, Text.data(), Text.size() * sizeof(char16_t));
    return;
  }
  CheckLength(Text.size());
  auto* Block = static_cast<THead*>(PoolAllocate(BlockSize(Text.size())));
  Block->Length = static_cast<std::uint32_t>(Text.size());
  std::memcpy(Block + 1, Text.data(), Text.size() * sizeof(char16_t));
  Release();
  FBlock = Block;
}

}  // namespace ql
