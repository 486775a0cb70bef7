// Allocation for the objects a project holds by the hundred thousand (rows, translations, fields,
// links). A general allocator spends a few hundred instructions on each of them when a large
// project loads and again when it closes; these come from large slabs instead, and a freed block
// goes on a free list of its size for the next one. Ownership is unchanged: the objects are made
// with new and freed with delete as before, one by one, by whoever owns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ql {

// A block of at least Size bytes, aligned like operator new. Large sizes go to operator new.
void* PoolAllocate(std::size_t Size);
// Gives back a block PoolAllocate made for the same Size. When no pooled block is in use any
// more, the slabs past a bounded number go back to the system; the rest wait for the next use.
void PoolFree(void* Block, std::size_t Size) noexcept;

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
  bool Pooled = true;  // false under an address checker, which must see every block on its own
  std::size_t LiveBlocks = 0;
  std::size_t Slabs = 0;
};
TPoolUsage PoolUsage();

// A text in one pool block (its length, then its UTF-16 units): one pointer in the object that
// holds it, no block while it is empty. Project values are short texts by the hundred thousand,
// which a string object would hold in a larger object plus a general heap block.
class TPooledText {
 public:
  TPooledText() = default;
  TPooledText(const TPooledText& Other) { Assign(Other.View()); }
  TPooledText& operator=(const TPooledText& Other) {
    if (this != &Other) Assign(Other.View());
    return *this;
  }
  ~TPooledText() { Release(); }

  std::u16string_view View() const {
    return FBlock ? std::u16string_view(reinterpret_cast<const char16_t*>(FBlock + 1), FBlock->Length)
                  : std::u16string_view();
  }
  bool empty() const { return !FBlock; }
  std::size_t size() const { return FBlock ? FBlock->Length : 0; }
  // Text may be a part of this text.
  void Assign(std::u16string_view Text);
  void clear() noexcept { Release(); }

 private:
  struct THead {
    std::size_t Length;
  };
  static std::size_t BlockSize(std::size_t Length) { return sizeof(THead) + Length * sizeof(char16_t); }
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
  static void* operator new(std::size_t Size) { return ::ql::PoolAllocate(Size); }               \
  static void operator delete(void* Block, std::size_t Size) noexcept { ::ql::PoolFree(Block, Size); } \
                                                                                                 \
 private:
