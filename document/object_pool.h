// Allocation for the objects a project holds by the hundred thousand (rows, translations, fields,
// links). A general allocator spends a few hundred instructions on each of them when a large
// project loads and again when it closes; these come from large slabs instead, and a freed block
// goes on a free list of its size for the next one. Ownership is unchanged: the objects are made
// with new and freed with delete as before, one by one, by whoever owns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/checked_memory.h"

// Under the address checker the pool stays on, so that the checked code is the code users run:
// its memory is poisoned while no block of it is in use (a slab's unused rest, a free block) and
// unpoisoned while a block is handed out, and a block given back that is not in use, or that the
// general heap made, is reported. QL_POOL_PASS_THROUGH (cmake -DQL_POOL_PASS_THROUGH=ON), for
// hunting a fault the checker's own allocator shows better, sends every block to operator new.
#if defined(QL_ADDRESS_CHECKER) && !defined(QL_POOL_PASS_THROUGH)
#define QL_POOL_POISONS 1
#endif

namespace ql {

namespace pool_detail {

inline constexpr std::size_t Granule = sizeof(void*);
// Blocks of PoolAllocate: texts and small objects.
inline constexpr std::size_t ClassCount = 64;
inline constexpr std::size_t LargestPooled = Granule * ClassCount;
// Objects of a pooled class (PoolAllocateObject) are pooled up to a larger size: a target is
// a kilobyte or more, and a project may hold ten thousands of them; a row's block of
// translations takes 32 bytes for each of up to 63 languages.
inline constexpr std::size_t ObjectClassCount = 256;
inline constexpr std::size_t LargestPooledObject = Granule * ObjectClassCount;
// The room a thread takes from a slab at a time while a TPoolAllocateBatch lives.
inline constexpr std::size_t RunBytes = 16 * 1024;

struct TFreeBlock {
  TFreeBlock* Next;
};

// The checker's view of the pool's memory (core/checked_memory.h); nothing without it.
inline void Poison(const void* At, std::size_t Bytes) { PoisonMemory(At, Bytes); }
inline void Unpoison(const void* At, std::size_t Bytes) { UnpoisonMemory(At, Bytes); }
// A block of Bytes given back: reported unless it is in use and the pool's.
inline void CheckGivenBack(const void* Block, std::size_t Bytes) noexcept { ::ql::CheckGivenBack("object pool", Block, Bytes); }
// The link of a free block, which stays poisoned around it.
inline TFreeBlock* NextOf(const TFreeBlock* Block) {
  Unpoison(Block, sizeof(TFreeBlock));
  TFreeBlock* Next = Block->Next;
  Poison(Block, sizeof(TFreeBlock));
  return Next;
}
inline void SetNext(TFreeBlock* Block, TFreeBlock* Next) {
  Unpoison(Block, sizeof(TFreeBlock));
  Block->Next = Next;
  Poison(Block, sizeof(TFreeBlock));
}

// Blocks made on a thread while a TPoolAllocateBatch lives: cut from a run of the newest slab
// that the thread has taken for itself. A granule skipped to align a block waits on a list of
// its own, as the pool would put it on the smallest size's list, until the run goes back; the
// list is kept first skipped first, with its last piece at hand, so that it joins the pool's list
// in one step (a walk over the pieces, scattered over the run, waited on memory for each).
struct TCutting {
  std::size_t Depth;
  char* Next;  // the run's rest; End is null while the thread holds no run
  char* End;
  std::size_t Made;  // blocks cut from runs, not yet counted in the pool's LiveBlocks
  TFreeBlock* Skipped;      // the first piece skipped
  TFreeBlock* LastSkipped;  // the last one (when Skipped is not null)
};
extern constinit thread_local TCutting Cutting;

void* AllocateSlowly(std::size_t Size);
void* AllocateObjectSlowly(std::size_t Size);

// Blocks given back on a thread while a TPoolFreeBatch lives, by size class.
inline constexpr std::size_t BatchLimit = 4096;
inline constexpr std::size_t ClassWords = (ObjectClassCount + 63) / 64;
struct TFreeBatch {
  std::size_t Depth;
  std::size_t Count;
  std::uint64_t Classes[ClassWords];  // a bit for each class with blocks waiting
  TFreeBlock* Head[ObjectClassCount];
  TFreeBlock* Tail[ObjectClassCount];
};
extern constinit thread_local TFreeBatch FreeBatch;

// The waiting blocks go back to the pool.
void FlushBatch(TFreeBatch& B) noexcept;
void FreeSlowly(void* Block, std::size_t Size) noexcept;
void FreeObjectSlowly(void* Block, std::size_t Size) noexcept;

// Block, of size class Class, waits on the batch's list of its class.
inline void BatchBlock(TFreeBatch& B, void* Block, std::size_t Class) noexcept {
  CheckGivenBack(Block, (Class + 1) * Granule);
  Poison(Block, (Class + 1) * Granule);
  auto* Free = static_cast<TFreeBlock*>(Block);
  TFreeBlock* Head = B.Head[Class];
  SetNext(Free, Head);
  if (!Head) {
    B.Tail[Class] = Free;
    B.Classes[Class / 64] |= std::uint64_t(1) << (Class % 64);
  }
  B.Head[Class] = Free;
  if (++B.Count == BatchLimit) FlushBatch(B);
}

// Does a block of Bytes cut at At skip a granule to be aligned?
inline bool SkipsGranule(const char* At, std::size_t Bytes) {
  return Bytes % alignof(std::max_align_t) == 0 &&
         reinterpret_cast<std::uintptr_t>(At) % alignof(std::max_align_t) != 0;
}

// The functions on the thread's run name Cutting itself, never through a reference: GCC 12's
// null check of a reference to it (-fsanitize=null) may take its flags from another comparison
// and report a null run that cannot be.

// CutFromRun in room known to be there.
inline char* CutFromRoom(std::size_t Bytes) {
  char* At = Cutting.Next;
  if (SkipsGranule(At, Bytes)) {
    auto* Skipped = reinterpret_cast<TFreeBlock*>(At);
    SetNext(Skipped, nullptr);
    if (Cutting.Skipped) SetNext(Cutting.LastSkipped, Skipped);
    else Cutting.Skipped = Skipped;
    Cutting.LastSkipped = Skipped;
    At += Granule;
  }
  Cutting.Next = At + Bytes;
  ++Cutting.Made;
  Unpoison(At, Bytes);
  return At;
}

// A block of Bytes (whole granules) cut from the thread's run, or nullptr when it holds no run or
// the run has no room. A granule skipped to align a block that needs it waits on the run's list.
inline char* CutFromRun(std::size_t Bytes) {
  if (static_cast<std::size_t>(Cutting.End - Cutting.Next) < Bytes + (SkipsGranule(Cutting.Next, Bytes) ? Granule : 0))
    return nullptr;
  return CutFromRoom(Bytes);
}

// A new run with room for Bytes, taken while a TPoolAllocateBatch lives on the thread (the old
// run's rest goes back); false, with nothing changed, when none lives or Bytes is more than a
// run holds. A new slab may fail (std::bad_alloc), with nothing changed.
bool TakeRunWithRoom(std::size_t Bytes);

}  // namespace pool_detail

// A block of at least Size bytes, aligned like operator new. Large sizes go to operator new.
// Inline for the common case (objects made by the hundred thousand): a block cut from the rest
// of the thread's run while a TPoolAllocateBatch lives.
inline void* PoolAllocate(std::size_t Size) {
#ifndef QL_POOL_PASS_THROUGH
  using namespace pool_detail;
  if (Size - 1 < LargestPooled)  // 0 wraps round
    if (char* Block = CutFromRun((Size + Granule - 1) & ~(Granule - 1))) return Block;
#endif
  return pool_detail::AllocateSlowly(Size);
}
// Gives back a block PoolAllocate made for the same Size. When no pooled block is in use any
// more, the slabs past a bounded number go back to the system; the rest wait for the next use.
// Inline for the common case (objects freed by the hundred thousand): the block waits on the
// thread's list of its size while a TPoolFreeBatch lives.
inline void PoolFree(void* Block, std::size_t Size) noexcept {
#ifndef QL_POOL_PASS_THROUGH
  using namespace pool_detail;
  TFreeBatch& B = FreeBatch;
  if (B.Depth && Size - 1 < LargestPooled && Block) {  // 0 wraps round
    BatchBlock(B, Block, (Size - 1) / Granule);
    return;
  }
#endif
  pool_detail::FreeSlowly(Block, Size);
}

// PoolAllocate for an object of a pooled class (QL_POOLED_OBJECTS), which pools larger sizes
// too (up to pool_detail::LargestPooledObject); given back with PoolFreeObject only.
inline void* PoolAllocateObject(std::size_t Size) {
  if (Size - 1 < pool_detail::LargestPooled) return PoolAllocate(Size);  // 0 wraps round
  return pool_detail::AllocateObjectSlowly(Size);
}
// Gives back a block PoolAllocateObject made for the same Size.
inline void PoolFreeObject(void* Block, std::size_t Size) noexcept {
  if (Size - 1 < pool_detail::LargestPooled) return PoolFree(Block, Size);  // 0 wraps round
  pool_detail::FreeObjectSlowly(Block, Size);
}

// Whether the thread cuts blocks from a run (a TPoolAllocateBatch lives) that has room for
// Bytes, the whole granules of blocks to come plus one granule for each (a granule skipped to
// align it): those blocks are then cut with PoolCutFromRun, one after another, in order.
inline bool PoolRunHasRoom(std::size_t Bytes) {
#ifndef QL_POOL_PASS_THROUGH
  using pool_detail::Cutting;
  return Cutting.Depth && Cutting.End && static_cast<std::size_t>(Cutting.End - Cutting.Next) >= Bytes;
#else
  (void)Bytes;
  return false;
#endif
}
// PoolRunHasRoom, where a run without that room is first replaced by a new one (a few hundred
// blocks apart): true whenever a TPoolAllocateBatch lives and Bytes is at most a run's size
// (a few kilobytes).
inline bool PoolMakeRoom(std::size_t Bytes) {
#ifndef QL_POOL_PASS_THROUGH
  if (PoolRunHasRoom(Bytes)) return true;
  return pool_detail::TakeRunWithRoom(Bytes);
#else
  (void)Bytes;
  return false;
#endif
}
// Count blocks laid one after another in Bytes (whole granules) from the room PoolRunHasRoom
// or PoolMakeRoom found, in one step: the caller places them so that each block of a size a
// multiple of the full alignment starts on it. Each is given back on its own with PoolFree, so
// each must be of a pooled size (IsPooledSize).
inline char* PoolCutPiece(std::size_t Bytes, std::size_t Count) {
  using pool_detail::Cutting;
  char* At = Cutting.Next;
  Cutting.Next = At + Bytes;
  Cutting.Made += Count;
  pool_detail::Unpoison(At, Bytes);
  return At;
}
// Whether PoolFree takes a block of Size back to the pool; a larger one goes to operator delete,
// so it must never be cut from a run.
inline constexpr bool IsPooledSize(std::size_t Size) { return Size - 1 < pool_detail::LargestPooled; }  // 0 wraps round
// A block of Size (a pooled size) from the room PoolRunHasRoom or PoolMakeRoom found.
template <std::size_t Size>
inline void* PoolCutFromRun() {
  static_assert(IsPooledSize(Size), "a block cut from a run goes back to the pool: it must be of a pooled size");
  using namespace pool_detail;
  return CutFromRoom((Size + Granule - 1) & ~(Granule - 1));
}

// Count blocks of the given sizes in one call, as Count calls of PoolAllocate would make them
// (each is given back on its own with PoolFree), laid one after another where the newest slab
// has room: objects made together (a row's translations and values) then lie together.
void PoolAllocateMany(const std::size_t* Sizes, std::size_t Count, void** Blocks);

// A standard allocator over the pool (small arrays that project objects hold by the hundred
// thousand, such as a row's translations).
template <class T>
struct TPoolAllocator {
  using value_type = T;
  TPoolAllocator() = default;
  template <class U>
  TPoolAllocator(const TPoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t Count) { return static_cast<T*>(PoolAllocate(Count * sizeof(T))); }
  void deallocate(T* Block, std::size_t Count) noexcept { PoolFree(Block, Count * sizeof(T)); }
  template <class U>
  bool operator==(const TPoolAllocator<U>&) const noexcept {
    return true;
  }
};

// What the pool holds now (tests).
struct TPoolUsage {
  bool Pooled = true;  // false when built to pass every block through (QL_POOL_PASS_THROUGH)
  std::size_t LiveBlocks = 0;
  std::size_t Slabs = 0;
};
TPoolUsage PoolUsage();

// A text in one pool block (its length, then its UTF-16 units): one pointer in the object that
// holds it, no block while it is empty. Link names and comments are short texts by the hundred
// thousand, which a string object would hold in a larger object plus a general heap block (values
// are held in one byte a unit where they can be: TCompactText).
class TPooledText {
 public:
  TPooledText() = default;
  TPooledText(const TPooledText& Other) { Assign(Other.View()); }
  TPooledText& operator=(const TPooledText& Other) {
    if (this != &Other) Assign(Other.View());
    return *this;
  }
  TPooledText(TPooledText&& Other) noexcept : FBlock(std::exchange(Other.FBlock, nullptr)) {}
  TPooledText& operator=(TPooledText&& Other) noexcept {
    if (this != &Other) {
      Release();
      FBlock = std::exchange(Other.FBlock, nullptr);
    }
    return *this;
  }
  ~TPooledText() { Release(); }

  std::u16string_view View() const {
    return FBlock ? std::u16string_view(reinterpret_cast<const char16_t*>(FBlock + 1), FBlock->Length)
                  : std::u16string_view();
  }
  bool empty() const { return !FBlock; }
  std::size_t size() const { return FBlock ? FBlock->Length : 0; }
  // The bytes before the units in a text's block.
  static constexpr std::size_t HeadBytes = 4;
  // Text may be a part of this text.
  void Assign(std::u16string_view Text) {
    if (Text.empty()) Release();  // inline: most texts read are empty (comments)
    else AssignText(Text);
  }
  void clear() noexcept { Release(); }
  // The texts trade places, neither copied.
  void swap(TPooledText& Other) noexcept { std::swap(FBlock, Other.FBlock); }

 private:
  // A 32-bit length: half of all texts then fit a block a granule smaller. Longer texts than it
  // counts would take 8 GiB; they are refused as memory not at hand.
  struct THead {
    std::uint32_t Length;
  };
  static_assert(sizeof(THead) == HeadBytes && alignof(THead) <= alignof(char16_t) * 2);
  static constexpr std::size_t BlockSize(std::size_t Length) { return sizeof(THead) + Length * sizeof(char16_t); }
  static void CheckLength(std::size_t Length) {
    if (Length > UINT32_MAX) throw std::bad_alloc();
  }
  void AssignText(std::u16string_view Text);  // Text not empty
  void Release() noexcept {
    if (FBlock) PoolFree(FBlock, BlockSize(FBlock->Length));
    FBlock = nullptr;
  }
  THead* FBlock = nullptr;
};

}  // namespace ql

// Makes a class and its subclasses take their objects from the pool. A deleting destructor calls
// the sized delete with the size of the object's own class, so subclasses of every size share it.
#define QL_POOLED_OBJECTS                                                                        \
 public:                                                                                         \
  static void* operator new(std::size_t Size) { return ::ql::PoolAllocateObject(Size); }         \
  static void operator delete(void* Block, std::size_t Size) noexcept { ::ql::PoolFreeObject(Block, Size); } \
                                                                                                 \
 private:
