// An allocator for the conversion's large arrays (one entry per row): from 64 KiB on, their
// memory comes in page blocks, which reuse the memory the reader's tree gave back and fault in a
// huge page at a time, and beyond a block's largest size from a mapping of its own advised for
// huge pages, instead of faulting in fresh memory 4 KiB at a time.
#pragma once

#include <sys/mman.h>

#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "core/page_blocks.h"

namespace ql {

template <class T>
class TBlockAllocator {
 public:
  using value_type = T;

  TBlockAllocator() noexcept = default;
  template <class U>
  TBlockAllocator(const TBlockAllocator<U>&) noexcept {}

  T* allocate(size_t Count) {
    if (Count > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    const size_t Bytes = Count * sizeof(T);
    if (Bytes < kSmallest) return std::allocator<T>().allocate(Count);
    if (Bytes <= PageBlockChunkBytes) return static_cast<T*>(AllocatePageBlock(std::bit_ceil(Bytes)));
    const size_t Mapped = MappedBytes(Bytes);
    void* P = mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (P == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Advice only, and for the whole huge pages the array fills: its last part stays in small
    // pages, so that it holds what it touches, not up to 2 MiB more.
    if (const size_t Whole = Bytes & ~(PageBlockChunkBytes - 1)) madvise(P, Whole, MADV_HUGEPAGE);
#endif
    return static_cast<T*>(P);
  }

  void deallocate(T* P, size_t Count) noexcept {
    const size_t Bytes = Count * sizeof(T);
    if (Bytes < kSmallest) return std::allocator<T>().deallocate(P, Count);
    if (Bytes <= PageBlockChunkBytes) return FreePageBlock(P, std::bit_ceil(Bytes));
    munmap(P, MappedBytes(Bytes));
  }

  template <class U>
  bool operator==(const TBlockAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static constexpr size_t kSmallest = size_t(64) << 10;
  static size_t MappedBytes(size_t Bytes) { return (Bytes + PageBlockChunkBytes - 1) & ~(PageBlockChunkBytes - 1); }
};

template <class T>
using TBlockVector = std::vector<T, TBlockAllocator<T>>;

}  // namespace ql
