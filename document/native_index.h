// The rows of a document by native text, for the edits that give one translation to every row of
// the same native (a project holds rows by the hundred thousand; an edit touches a handful). A
// process-wide count moves on every change that can add a row to a native text or take one from
// it; an index made at one count holds exactly the rows a walk of the document finds, in the
// walk's order, while the count stays.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/ql_string.h"

namespace ql {

class TNode;
class TRow;

namespace detail {
inline std::atomic<uint64_t> NativesCount{1};
}  // namespace detail

// A row made, freed, joining or leaving a node; a node joining or leaving a parent; a native
// value given to a row or its text changed. Rows are made on the user-interface thread only; a
// load and a store keep the count cheap where rows are made by the million.
inline void NativesChanged() {
  detail::NativesCount.store(detail::NativesCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
inline uint64_t NativesVersion() { return detail::NativesCount.load(std::memory_order_relaxed); }

class TNativeIndex {
 public:
  // The string rows of Root's tree (rows of a node before those of its children) with a native,
  // whatever the native text, as a walk visits them now.
  explicit TNativeIndex(const TNode& Root);
  // Whether the index still holds the rows as a walk would find them.
  bool IsCurrent() const { return FVersion == NativesVersion(); }
  // The rows whose native text may be Text, in the walk's order; the caller compares the texts.
  std::vector<TRow*> Candidates(WideStringView Text) const;

 private:
  struct TNodeRows {
    const TNode* Node;
    uint32_t First;  // the place of the node's first row in the walk
  };
  // The row at that place of the walk, and its native text's hash.
  TRow* RowAt(uint32_t Place) const;
  uint32_t HashAt(uint32_t Place) const;

  uint64_t FVersion;
  // The nodes that hold rows, in the walk's order; the places of the indexed rows sorted by their
  // native text's hash, then by place: 4 bytes a row (opening a project makes the index), each
  // look-up hashing the texts its binary search meets.
  std::vector<TNodeRows> FNodes;
  std::vector<uint32_t> FPlaces;
};

}  // namespace ql
