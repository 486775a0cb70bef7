#include "core/page_blocks.h"

#include "core/checked_memory.h"

#include <sys/mman.h>

#include <bit>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace ql {

namespace {

constexpr size_t SmallestBlock = 4096;
constexpr int Classes = std::countr_zero(PageBlockChunkBytes / SmallestBlock) + 1;  // 4 KiB .. 2 MiB
constexpr size_t MostBlocks = PageBlockChunkBytes / SmallestBlock;
// Empty chunks kept for the next document (up to 1 GiB): loading another project, or scanning
// again, then neither maps nor faults them in anew, which on some systems costs more than
// filling the memory. Past the first few the system may take their pages back when it needs
// them (MADV_FREE), so that what is kept is not lost to other programs.
constexpr size_t KeptEmptyChunks = 512;
constexpr size_t KeptHotChunks = 8;

struct TChunk {
  char* Base;
  int Class;
  size_t Blocks;     // blocks in the chunk
  size_t FreeCount;  // of them free
  uint64_t Free[MostBlocks / 64];  // a set bit: the block is free
};

// Every call takes the lock: a call hands out at least 4 KiB, so there are few of them.
// Each class's list has room for all the class's chunks, and the list of empty chunks for as
// many as are kept, so that freeing a block never allocates.
struct TChunks {
  std::mutex Lock;
  std::unordered_map<uintptr_t, TChunk*> ByBase;
  std::vector<TChunk*> WithRoom[Classes];  // chunks of each class that have a free block
  size_t ChunksOf[Classes] = {};
  std::vector<char*> Empty;                // mapped chunks no class uses now
  size_t BlockBytes = 0;                   // in blocks handed out

  TChunks() { Empty.reserve(KeptEmptyChunks); }

  void KeepOrUnmap(char* Base) noexcept {
    if (Empty.size() >= KeptEmptyChunks) {
      UnpoisonMemory(Base, PageBlockChunkBytes);  // the next mapping there may be anyone's
      munmap(Base, PageBlockChunkBytes);
      return;
    }
#ifdef MADV_FREE
    if (Empty.size() >= KeptHotChunks) madvise(Base, PageBlockChunkBytes, MADV_FREE);
#endif
    Empty.push_back(Base);
  }
};

TChunks& Chunks() {
  static TChunks* C = new TChunks;  // never destroyed: blocks may be freed after statics go
  return *C;
}

int ClassOf(size_t Bytes) {
  if (Bytes < SmallestBlock || Bytes > PageBlockChunkBytes || !std::has_single_bit(Bytes)) throw std::bad_alloc();
  return std::countr_zero(Bytes / SmallestBlock);
}

// A chunk aligned to its size: map twice as much and give back the ends.
char* MapChunk() {
  const size_t Bytes = PageBlockChunkBytes;
  void* P = mmap(nullptr, 2 * Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (P == MAP_FAILED) throw std::bad_alloc();
  char* Start = static_cast<char*>(P);
  char* Base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(Start) + Bytes - 1) & ~uintptr_t(Bytes - 1));
  if (Base > Start) munmap(Start, size_t(Base - Start));
  if (Base + Bytes < Start + 2 * Bytes) munmap(Base + Bytes, size_t(Start + 2 * Bytes - (Base + Bytes)));
  return Base;
}

// A class's first chunk stays in small pages, so that a small document (or the one block of a
// class, say one list's) holds the pages it touches, not 2 MiB for each class; from its second
// chunk on the class grows with the document and takes huge pages. Advice only: without huge
// pages a chunk still works. A kept chunk's advice is set again either way (pages it faulted in
// stay as they are).
void AdviseForClass(char* Base, size_t ChunksOfClass, bool Fresh) {
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  if (ChunksOfClass > 0) madvise(Base, PageBlockChunkBytes, MADV_HUGEPAGE);
  else if (!Fresh) madvise(Base, PageBlockChunkBytes, MADV_NOHUGEPAGE);
#else
  (void)Base, (void)ChunksOfClass, (void)Fresh;
#endif
}

}  // namespace

void* AllocatePageBlock(size_t Bytes) {
  const int Class = ClassOf(Bytes);
  TChunks& C = Chunks();
  std::lock_guard<std::mutex> Guard(C.Lock);
  auto& Room = C.WithRoom[Class];
  if (Room.empty()) {
    char* Base;
    const bool Fresh = C.Empty.empty();
    if (!Fresh) {
      Base = C.Empty.back();
      C.Empty.pop_back();
    } else {
      Base = MapChunk();
    }
    AdviseForClass(Base, C.ChunksOf[Class], Fresh);
    TChunk* Chunk = nullptr;
    try {
      Chunk = new TChunk{Base, Class, PageBlockChunkBytes / Bytes, PageBlockChunkBytes / Bytes, {}};
      Room.reserve(C.ChunksOf[Class] + 1);
      C.ByBase.emplace(reinterpret_cast<uintptr_t>(Base), Chunk);
    } catch (...) {
      delete Chunk;
      C.KeepOrUnmap(Base);
      throw;
    }
    ++C.ChunksOf[Class];
    for (size_t I = 0; I < Chunk->Blocks; ++I) Chunk->Free[I / 64] |= uint64_t(1) << (I % 64);
    Room.push_back(Chunk);
  }
  TChunk* Chunk = Room.back();
  // The lowest free block: blocks are handed out in address order.
  size_t Word = 0;
  while (!Chunk->Free[Word]) ++Word;
  const int Bit = std::countr_zero(Chunk->Free[Word]);
  Chunk->Free[Word] &= ~(uint64_t(1) << Bit);
  if (--Chunk->FreeCount == 0) Room.pop_back();
  C.BlockBytes += Bytes;
  char* Block = Chunk->Base + (Word * 64 + size_t(Bit)) * Bytes;
  UnpoisonMemory(Block, Bytes);
  return Block;
}

void FreePageBlock(void* Block, size_t Bytes) noexcept {
  if (!Block) return;
  // A free block is poisoned for the address checker until it is handed out again.
  PoisonMemory(Block, Bytes);
  TChunks& C = Chunks();
  std::lock_guard<std::mutex> Guard(C.Lock);
  char* Base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(Block) & ~uintptr_t(PageBlockChunkBytes - 1));
  TChunk* Chunk = C.ByBase.at(reinterpret_cast<uintptr_t>(Base));
  const size_t Index = size_t(static_cast<char*>(Block) - Base) / Bytes;
  Chunk->Free[Index / 64] |= uint64_t(1) << (Index % 64);
  C.BlockBytes -= Bytes;
  auto& Room = C.WithRoom[Chunk->Class];
  if (Chunk->FreeCount++ == 0) Room.push_back(Chunk);  // full until now
  if (Chunk->FreeCount < Chunk->Blocks) return;
  // Empty: out of its class, kept for the next document or given back.
  for (size_t I = Room.size(); I-- > 0;)
    if (Room[I] == Chunk) {
      Room.erase(Room.begin() + std::ptrdiff_t(I));
      break;
    }
  C.ByBase.erase(reinterpret_cast<uintptr_t>(Base));
  --C.ChunksOf[Chunk->Class];
  delete Chunk;
  C.KeepOrUnmap(Base);
}

TPageBlockChunks PageBlockChunks() noexcept {
  TChunks& C = Chunks();
  std::lock_guard<std::mutex> Guard(C.Lock);
  return {C.ByBase.size(), C.Empty.size(), C.BlockBytes};
}

}  // namespace ql
