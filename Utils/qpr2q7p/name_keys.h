// Keys that order row names and language codes of the new project file without regard to case,
// by the collation of the user's locale. Equal keys mean the same entry.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/ql_string.h"

struct UCollator;

namespace ql {

// A name made of two parts written one after the other: the rows of a node share the node's part
// (Head, held once), each row adding its own (Tail). Head is empty or ends in a character that is
// no surrogate, so the parts are joined as they are. A row index holds one for each row: two
// places and two 32-bit lengths (24 bytes, not the 32 of two views).
class TSplitName {
 public:
  TSplitName() = default;
  TSplitName(WideStringView AHead, WideStringView ATail)
      : FHead(AHead.data()), FTail(ATail.data()), FHeadSize(SizeOf(AHead)), FTailSize(SizeOf(ATail)) {}
  TSplitName(WideStringView Whole) : TSplitName({}, Whole) {}  // NOLINT: a name of one part
  WideStringView Head() const { return {FHead, FHeadSize}; }
  WideStringView Tail() const { return {FTail, FTailSize}; }
  size_t size() const { return size_t(FHeadSize) + FTailSize; }
  bool SameHead(const TSplitName& Other) const {
    return FHeadSize == Other.FHeadSize && (FHeadSize == 0 || FHead == Other.FHead);
  }
  WideString Joined() const {
    WideString Text;
    Text.reserve(size());
    Text.append(Head());
    Text.append(Tail());
    return Text;
  }

 private:
  // A part of 4 Gi units or more (8 GiB of text) is memory not at hand.
  static uint32_t SizeOf(WideStringView Part) {
    if (Part.size() > UINT32_MAX) throw std::bad_alloc();
    return static_cast<uint32_t>(Part.size());
  }
  const char16_t* FHead = nullptr;
  const char16_t* FTail = nullptr;
  uint32_t FHeadSize = 0, FTailSize = 0;
};
static_assert(sizeof(TSplitName) == 24);

// Names in the order of their keys: Order lists their places, SameKey[I] tells whether the name
// at Order[I] has the key of the one before it.
struct TNameOrder {
  std::vector<uint32_t> Order;
  std::vector<bool> SameKey;
};

class TNameKeys {
 public:
  // The collator of the user's locale (SystemSettings), case ignored.
  TNameKeys();
  ~TNameKeys();
  TNameKeys(const TNameKeys&) = delete;
  TNameKeys& operator=(const TNameKeys&) = delete;

  // The collation sort key, then the case-folded text in canonical form (NFC) as tie-break:
  // names that differ only in case or normal form share a key, while names that the collation
  // alone would merge although they differ in more (ignorable characters, compatibility forms)
  // stay apart, so no row is lost to a merge.
  std::string Key(WideStringView Name) const;
  // The order of the two names' keys (<0, 0, >0) without making them: the collation compares
  // what the keys would, and only names it finds equal are folded.
  int Compare(WideStringView A, WideStringView B) const;
  // The same for the joined names, the shared head not compared where it cannot decide.
  int Compare(const TSplitName& A, const TSplitName& B) const;
  // The names sorted stably by their keys. Names mostly in order already (runs of them) are
  // merged by comparison; with more than MaxMergedRuns runs every name is keyed once instead.
  static constexpr size_t kMaxMergedRuns = 8;
  TNameOrder Sort(std::span<const WideStringView> Names, size_t MaxMergedRuns = kMaxMergedRuns) const;
  // The same for the joined names. The work grows with the parts that differ, not with the heads
  // shared (a deep node's path): ordered by comparison, never keyed, where keys would grow so.
  TNameOrder Sort(std::span<const TSplitName> Names, size_t MaxMergedRuns = kMaxMergedRuns) const;

 private:
  UCollator* FCollator = nullptr;  // nullptr when the locale cannot sort: folded text only
  uint32_t FLcid = 0;               // the locale FCollator is for
  bool FPlainOrder = false;         // whether plain ASCII names may be ordered without it
};

}  // namespace ql
