// Readable pages between two that cannot be read, for tests of code that reads or writes memory
// in blocks: bytes placed at the very start or end of the readable pages show any read or write
// before or after them.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <stdexcept>

namespace qltest {

// Readable pages (16 KB at least) between two that cannot be read.
class TGuardedPages {
 public:
  TGuardedPages() {
    const size_t Page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    FPage = Page;
    FSize = (16384 + Page - 1) / Page * Page;
    void* Map = mmap(nullptr, FSize + 2 * Page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Map == MAP_FAILED) throw std::runtime_error("no guarded pages");
    FMap = static_cast<char*>(Map);
    if (mprotect(FMap + Page, FSize, PROT_READ | PROT_WRITE) != 0) throw std::runtime_error("no guarded pages");
  }
  TGuardedPages(const TGuardedPages&) = delete;
  TGuardedPages& operator=(const TGuardedPages&) = delete;
  ~TGuardedPages() { munmap(FMap, FSize + 2 * FPage); }
  char* Begin() const { return FMap + FPage; }
  char* End() const { return Begin() + FSize; }
  size_t Size() const { return FSize; }

 private:
  size_t FPage, FSize;
  char* FMap;
};

}  // namespace qltest
