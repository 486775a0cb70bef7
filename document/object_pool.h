// Allocation for the objects a project holds by the hundred thousand (rows, translations, fields,
// links). A general allocator spends a few hundred instructions on each of them when a large
// project loads and again when it closes; these come from large slabs instead, and a freed block
// goes on a free list of its size for the next one. Ownership is unchanged: the objects are made
// with new and freed with delete as before, one by one, by whoever owns them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ql {

// A block of at least Size bytes, aligned like operator new. Large sizes go to operator new.
void* PoolAllocate(std::size_t Size);
// Gives back a block PoolAllocate made for the same Size. When no pooled block is in use any
// more, the slabs go back to the system.
void PoolFree(void* Block, std::size_t Size) noexcept;

// What the pool holds now (tests).
struct TPoolUsage {
  bool Pooled = true;  // false under an address checker, which must see every block on its own
  std::size_t LiveBlocks = 0;
  std::size_t Slabs = 0;
};
TPoolUsage PoolUsage();

}  // namespace ql

// Makes a class and its subclasses take their objects from the pool. A deleting destructor calls
// the sized delete with the size of the object's own class, so subclasses of every size share it.
#define QL_POOLED_OBJECTS                                                                        \
 public:                                                                                         \
  static void* operator new(std::size_t Size) { return ::ql::PoolAllocate(Size); }               \
  static void operator delete(void* Block, std::size_t Size) noexcept { ::ql::PoolFree(Block, Size); } \
                                                                                                 \
 private:
