#include "document/native_index.h"

#include <algorithm>
#include <functional>

#include "document/fields.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/typed_fields.h"

namespace ql {

namespace {

uint64_t HashOf(WideStringView Text) { return std::hash<WideStringView>{}(Text); }

uint64_t NativeHash(const TField& Native) {
  if (const auto* Text = dynamic_cast<const TStringField*>(&Native)) return HashOf(Text->GetTextRef());
  return HashOf(Native.GetText());
}

void Collect(const TNode& Node, std::vector<std::pair<uint64_t, TRow*>>& Rows) {
  for (int I = 0; I < Node.GetRowCount(); ++I) {
    TRow* Row = Node.GetRow(I);
    if (Row && Row->GetNative() && Row->IsStringRow()) Rows.emplace_back(NativeHash(*Row->GetNative()), Row);
  }
  for (int I = 0; I < Node.GetNodeCount(); ++I) Collect(*Node.GetNode(I), Rows);
}

}  // namespace

TNativeIndex::TNativeIndex(const TNode& Root) : FVersion(NativesVersion()) {
  Collect(Root, FRows);
  std::stable_sort(FRows.begin(), FRows.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
}

std::vector<TRow*> TNativeIndex::Candidates(WideStringView Text) const {
  const uint64_t Hash = HashOf(Text);
  auto It = std::lower_bound(FRows.begin(), FRows.end(), Hash, [](const auto& E, uint64_t H) { return E.first < H; });
  std::vector<TRow*> Rows;
  for (; It != FRows.end() && It->first == Hash; ++It) Rows.push_back(It->second);
  return Rows;
}

}  // namespace ql
