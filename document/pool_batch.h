// Freeing many pooled objects at once (a project's rows when it closes).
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

}  // namespace ql
