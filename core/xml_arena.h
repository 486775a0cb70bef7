// The memory of a tree the reader builds: while an arena is the thread's current one, the small
// blocks of the XML layer (nodes, attributes, arrays, texts; see XmlAllocate) are cut from it one
// after another instead of being taken from the shared pool. A block of an arena may be freed one
// by one as any other, and a tree taken apart drops its arena blocks without a destructor per
// node. The arena's memory goes back when its holder has let it go and no block of it is left,
// so a block may outlive the reader (a node or text kept by a caller stays valid).
#pragma once

#include <cstddef>

namespace ql {

class TQlXmlArena;

// A new arena, held by the caller until XmlArenaRelease.
TQlXmlArena* XmlArenaCreate();
// The holder lets the arena go; it is freed now or with its last block.
void XmlArenaRelease(TQlXmlArena* Arena) noexcept;

// While it lives, Arena (nullptr: none) is the current arena of this thread.
class TQlXmlArenaScope {
 public:
  explicit TQlXmlArenaScope(TQlXmlArena* Arena) noexcept;
  ~TQlXmlArenaScope();
  TQlXmlArenaScope(const TQlXmlArenaScope&) = delete;
  TQlXmlArenaScope& operator=(const TQlXmlArenaScope&) = delete;

 private:
  TQlXmlArena* FSaved;
};

// Arenas made and not yet freed (held, or holding blocks); for tests.
size_t XmlArenasAlive() noexcept;

// True when Block (of Bytes, from XmlAllocate) lies in an arena; for tests.
bool XmlInArena(const void* Block, size_t Bytes) noexcept;

}  // namespace ql
