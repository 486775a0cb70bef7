// Making and freeing many pooled objects at once (a project's rows when it loads and closes).
#pragma once

namespace ql {

// While one lives on a thread, the blocks that thread gives back to the pool wait on lists of
// its own and go back together, every few thousand and when the outermost one ends: freeing a
// project's hundreds of thousands of objects then takes the pool's lock a few times instead of
// once per object. They may nest. A block waiting is not handed out again before it goes back.
class TPoolFreeBatch {
 public:
  TPoolFreeBatch() noexcept;
  ~TPoolFreeBatch();
  TPoolFreeBatch(const TPoolFreeBatch&) = delete;
  TPoolFreeBatch& operator=(const TPoolFreeBatch&) = delete;
};

// While one lives on a thread, the pooled blocks that thread asks for are cut from a run of a
// slab it has taken for itself, a few hundred at a time, without taking the pool's lock for
// each (a project's objects made by the hundred thousand while it loads). Blocks freed meanwhile
// are handed out again after the outermost one ends. They may nest.
class TPoolAllocateBatch {
 public:
  TPoolAllocateBatch() noexcept;
  ~TPoolAllocateBatch();
  TPoolAllocateBatch(const TPoolAllocateBatch&) = delete;
  TPoolAllocateBatch& operator=(const TPoolAllocateBatch&) = delete;
};

}  // namespace ql
