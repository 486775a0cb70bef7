// Memory for the slabs of arenas and pools that grow with a document. A block's size is a power
// of two from 4 KiB to 2 MiB and the block is aligned to it. Blocks are cut from chunks of 2 MiB,
// aligned to 2 MiB and, from a size's second chunk on, advised for transparent huge pages: a large
// document then touches its memory a huge page at a time, one page fault per 2 MiB instead of one
// per 4 KiB, and gives it back a chunk at a time instead of a slab at a time. Empty chunks are kept, up to a bound, for
// the next document; the system may take back the pages of most of them when it needs memory.
#pragma once

#include <cstddef>

namespace ql {

constexpr size_t PageBlockChunkBytes = size_t(2) << 20;

// A block of Bytes (a power of two, 4 KiB to 2 MiB), aligned to Bytes; throws std::bad_alloc.
void* AllocatePageBlock(size_t Bytes);
// Gives back a block from AllocatePageBlock with the same Bytes.
void FreePageBlock(void* Block, size_t Bytes) noexcept;

// Chunks that hold blocks now, empty ones kept, and the bytes of the blocks handed out; for
// tests and measurements.
struct TPageBlockChunks {
  size_t InUse, Kept, BlockBytes;
};
TPageBlockChunks PageBlockChunks() noexcept;

}  // namespace ql
