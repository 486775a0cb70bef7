// What the address checker (AddressSanitizer) needs to know of the memory our own pools hand out:
// a pool's memory is poisoned while no block of it is in use and unpoisoned while a block is, so
// that the checker reports an access to a free block or past a block into free memory, and a
// block given back the wrong way is reported before it corrupts the pool. Without the checker
// these cost nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QL_ADDRESS_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QL_ADDRESS_CHECKER 1
#endif
#endif
#ifdef QL_ADDRESS_CHECKER
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>

// Whether the checker's heap made the block (sanitizer/allocator_interface.h, which not every
// compiler ships).
extern "C" int __sanitizer_get_ownership(const volatile void* Block);
#endif

namespace ql {

#ifdef QL_ADDRESS_CHECKER
inline void PoisonMemory(const void* At, std::size_t Bytes) { ASAN_POISON_MEMORY_REGION(At, Bytes); }
inline void UnpoisonMemory(const void* At, std::size_t Bytes) { ASAN_UNPOISON_MEMORY_REGION(At, Bytes); }
// Block, of Bytes, given back to Pool: reported (and the program stopped) when any of it is free,
// as a block freed twice or with a larger size than it was made with is, or when the checker's
// own heap made it.
[[gnu::noinline]] inline void CheckGivenBack(const char* Pool, const void* Block, std::size_t Bytes) noexcept {
  if (const void* Free = __asan_region_is_poisoned(const_cast<void*>(Block), Bytes)) {
    std::fprintf(stderr,
                 "%s: the block at %p (%zu bytes) is given back while it is not in use: freed twice, freed with a "
                 "larger size than it was made with, or never made by the pool\n",
                 Pool, Block, Bytes);
    // Read where it is free: the checker reports the access with this stack and the block's story.
    (void)*static_cast<const volatile char*>(Free);
    std::abort();
  }
  if (__sanitizer_get_ownership(Block)) {
    std::fprintf(stderr, "%s: the block at %p (%zu bytes) is given back to the pool, but the general heap made it\n",
                 Pool, Block, Bytes);
    __sanitizer_print_stack_trace();
    std::abort();
  }
}
// A pool's slab is read by the leak checker for the pointers its blocks in use hold (the checker
// passes over poisoned words: a free block's stale pointers keep nothing alive).
inline void WatchSlab(const void* Slab, std::size_t Bytes) noexcept { __lsan_register_root_region(Slab, Bytes); }
inline void UnwatchSlab(const void* Slab, std::size_t Bytes) noexcept { __lsan_unregister_root_region(Slab, Bytes); }
#else
inline void PoisonMemory(const void*, std::size_t) {}
inline void UnpoisonMemory(const void*, std::size_t) {}
inline void CheckGivenBack(const char*, const void*, std::size_t) noexcept {}
inline void WatchSlab(const void*, std::size_t) noexcept {}
inline void UnwatchSlab(const void*, std::size_t) noexcept {}
#endif

}  // namespace ql
