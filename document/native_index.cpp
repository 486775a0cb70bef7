#include "document/native_index.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/latin1_units.h"
#include "document/fields.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/typed_fields.h"

namespace ql {

namespace {

constexpr uint64_t HashFactor = 0x9E3779B97F4A7C15ull;

// The N units from P into the hash H, eight bytes a step (the index hashes every native of the
// project while it opens); fewer than four units are left only at the text's end.
uint64_t HashUnits(uint64_t H, const char16_t* P, size_t N) {
  for (; N >= 4; N -= 4, P += 4) {
    uint64_t W;
    std::memcpy(&W, P, sizeof W);
    H = (H ^ W) * HashFactor;
    H ^= H >> 29;
  }
  if (N > 0) {
    uint64_t W = 0;
    std::memcpy(&W, P, N * sizeof(char16_t));
    H = (H ^ W) * HashFactor;
  }
  return H;
}

uint32_t HashEnd(uint64_t H) {
  H ^= H >> 32;
  H *= 0xD6E8FEB86659FD93ull;
  return static_cast<uint32_t>(H >> 32);
}

uint32_t HashOf(WideStringView Text) { return HashEnd(HashUnits(HashFactor ^ Text.size(), Text.data(), Text.size())); }

// The same hash of a text in either form: one byte a unit is widened on the stack, a whole
// number of words at a time.
uint32_t HashOf(const TCompactText::TUnits& Units) {
  if (!Units.Narrow) return HashOf(WideStringView(Units.Wide, Units.Size));
  uint64_t H = HashFactor ^ Units.Size;
  char16_t Wide[256];
  static_assert(std::size(Wide) % 4 == 0);
  for (size_t At = 0; At < Units.Size; At += std::size(Wide)) {
    const size_t N = std::min(std::size(Wide), Units.Size - At);
    WidenLatin1(Units.Narrow + At, N, Wide);
    H = HashUnits(H, Wide, N);
  }
  return HashEnd(H);
}

// The text a string field keeps, not copied; any other field's text as it shows it.
uint32_t NativeHash(const TField& Native) {
  if (&Native.ClassType() == &TStringField::StaticClass())
    return HashOf(static_cast<const TStringField&>(Native).GetTextUnits());
  return HashOf(Native.GetText());
}

size_t CountRows(const TNode& Node) {
  size_t Count = static_cast<size_t>(std::max(0, Node.GetRowCount()));
  for (int I = 0; I < Node.GetNodeCount(); ++I) Count += CountRows(*Node.GetNode(I));
  return Count;
}

}  // namespace

TNativeIndex::TNativeIndex(const TNode& Root) : FVersion(NativesVersion()) {
  // Keys of the native's hash above the row's place, made with room for every row and sorted in
  // place: no two are equal, so a hash's rows come in the walk's order without a stable sort.
  std::vector<uint64_t> Keys;
  Keys.reserve(CountRows(Root));
  uint32_t Place = 0;
  const auto Collect = [&](const auto& Self, const TNode& Node) -> void {
    const int Count = Node.GetRowCount();
    if (Count > 0) FNodes.push_back({&Node, Place});
    for (int I = 0; I < Count; ++I, ++Place) {
      const TRow* Row = Node.GetRow(I);
      if (Row && Row->GetNative() && Row->IsStringRow()) Keys.push_back(uint64_t(NativeHash(*Row->GetNative())) << 32 | Place);
    }
    for (int I = 0; I < Node.GetNodeCount(); ++I) Self(Self, *Node.GetNode(I));
  };
  Collect(Collect, Root);
  std::sort(Keys.begin(), Keys.end());
  FPlaces.resize(Keys.size());
  for (size_t I = 0; I < Keys.size(); ++I) FPlaces[I] = static_cast<uint32_t>(Keys[I]);
}

TRow* TNativeIndex::RowAt(uint32_t Place) const {
  const auto Node = std::upper_bound(FNodes.begin(), FNodes.end(), Place,
                                     [](uint32_t P, const TNodeRows& N) { return P < N.First; }) - 1;
  return Node->Node->GetRow(static_cast<int>(Place - Node->First));
}

uint32_t TNativeIndex::HashAt(uint32_t Place) const { return NativeHash(*RowAt(Place)->GetNative()); }

std::vector<TRow*> TNativeIndex::Candidates(WideStringView Text) const {
  const uint32_t Hash = HashOf(Text);
  auto It = std::partition_point(FPlaces.begin(), FPlaces.end(), [&](uint32_t Place) { return HashAt(Place) < Hash; });
  std::vector<TRow*> Rows;
  for (; It != FPlaces.end(); ++It) {
    TRow* Row = RowAt(*It);
    if (NativeHash(*Row->GetNative()) != Hash) break;
    Rows.push_back(Row);
  }
  return Rows;
}

}  // namespace ql
