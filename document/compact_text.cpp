#include "document/compact_text.h"

#include <algorithm>
#include <cstring>

#include "core/latin1_units.h"
#include "core/text_primitives.h"

namespace ql {

std::u16string_view TCompactText::View(std::u16string& Buffer) const {
  const TUnits U = Units();
  if (!U.Narrow) return {U.Wide, U.Size};
  // The buffer only grows: a reader of many texts then pays for no resize but the first.
  if (Buffer.size() < U.Size) Buffer.resize(U.Size);
  WidenLatin1(U.Narrow, U.Size, Buffer.data());
  return {Buffer.data(), U.Size};
}

std::u16string TCompactText::Text() const {
  const TUnits U = Units();
  if (!U.Narrow) return std::u16string(U.Wide, U.Size);
  std::u16string Result(U.Size, u'\0');
  WidenLatin1(U.Narrow, U.Size, Result.data());
  return Result;
}

bool TCompactText::Equals(std::u16string_view Text) const {
  const TUnits U = Units();
  if (U.Size != Text.size()) return false;
  if (!U.Narrow) return U.Size == 0 || std::memcmp(U.Wide, Text.data(), U.Size * sizeof(char16_t)) == 0;
  // Compared a few hundred units at a time, widened on the stack.
  char16_t Wide[256];
  for (std::size_t At = 0; At < U.Size; At += std::size(Wide)) {
    const std::size_t N = std::min(std::size(Wide), U.Size - At);
    WidenLatin1(U.Narrow + At, N, Wide);
    if (std::memcmp(Wide, Text.data() + At, N * sizeof(char16_t)) != 0) return false;
  }
  return true;
}

std::size_t TCompactText::BlockBytes(std::u16string_view Text) {
  const std::size_t Bytes = BlockSize(Text.size(), AllLatin1(Text.data(), Text.size()));
  return (Bytes + pool_detail::Granule - 1) & ~(pool_detail::Granule - 1);
}

void TCompactText::AssignInBlock(void* Block, std::u16string_view Text) {
  auto* Head = static_cast<THead*>(Block);
  CheckLength(Text.size());
  // The form BlockBytes chose: every unit below 0x100 or not.
  const std::size_t N = Text.size();
  if (NarrowLatin1Prefix(Text.data(), N, reinterpret_cast<char*>(Head + 1)) == N) {
    Head->Length = static_cast<std::uint32_t>(N) | NarrowFlag;
  } else {
    std::memcpy(Head + 1, Text.data(), N * sizeof(char16_t));
    Head->Length = static_cast<std::uint32_t>(N);
  }
  FBlock = Head;
}

TCompactText::THead* TCompactText::NarrowUnless(std::u16string_view Text, char16_t Unit, bool& HasUnit) {
  const std::size_t N = Text.size();
  CheckLength(N);
  auto* Block = static_cast<THead*>(PoolAllocate(BlockSize(N, true)));
  const std::size_t Plain = NarrowLatin1Until(Text.data(), N, reinterpret_cast<char*>(Block + 1), Unit);
  if (Plain == N) {
    Block->Length = static_cast<std::uint32_t>(N) | NarrowFlag;
    return Block;
  }
  PoolFree(Block, BlockSize(N, true));
  HasUnit = Text[Plain] == Unit || FindUnit(Text.data() + Plain, N - Plain, Unit);
  return nullptr;
}

TCompactText::THead* TCompactText::MakeBlock(std::u16string_view Text) {
  const std::size_t N = Text.size();
  CheckLength(N);
  // Narrowed while read; a text with a unit above 0xFF (mostly early) is then copied whole.
  auto* Block = static_cast<THead*>(PoolAllocate(BlockSize(N, true)));
  if (NarrowLatin1Prefix(Text.data(), N, reinterpret_cast<char*>(Block + 1)) == N) {
    Block->Length = static_cast<std::uint32_t>(N) | NarrowFlag;
    return Block;
  }
  PoolFree(Block, BlockSize(N, true));
  Block = static_cast<THead*>(PoolAllocate(BlockSize(N, false)));
  std::memcpy(Block + 1, Text.data(), N * sizeof(char16_t));
  Block->Length = static_cast<std::uint32_t>(N);
  return Block;
}

void TCompactText::AssignText(std::u16string_view Text) {
  // A wide text of the same length takes a wide text in place (Text may lie in it: memmove).
  if (FBlock && FBlock->Length == Text.size() && !AllLatin1(Text.data(), Text.size())) {
    std::memmove(FBlock + 1, Text.data(), Text.size() * sizeof(char16_t));
    return;
  }
  THead* Block = MakeBlock(Text);
  Release();
  FBlock = Block;
}

void TCompactText::CopyFrom(const TCompactText& Other) {
  if (!Other.FBlock) {
    Release();
    return;
  }
  const std::size_t Bytes = BlockSize(Other.size(), Other.IsNarrow());
  auto* Block = static_cast<THead*>(PoolAllocate(Bytes));
  std::memcpy(Block, Other.FBlock, Bytes);
  Release();
  FBlock = Block;
}

bool TCompactText::AssignUnless(std::u16string_view Text, char16_t Unit) {
  const std::size_t N = Text.size();
  // No block yet and eight units or more (a value read): narrowed while searched.
  if (!FBlock && N >= 8) {
    CheckLength(N);
    auto* Block = static_cast<THead*>(PoolAllocate(BlockSize(N, true)));
    const std::size_t Plain = NarrowLatin1Until(Text.data(), N, reinterpret_cast<char*>(Block + 1), Unit);
    if (Plain == N) {
      Block->Length = static_cast<std::uint32_t>(N) | NarrowFlag;
      FBlock = Block;
      return true;
    }
    PoolFree(Block, BlockSize(N, true));
    if (Text[Plain] == Unit) return false;
    // A unit above 0xFF: the units before it hold no Unit.
    Block = static_cast<THead*>(PoolAllocate(BlockSize(N, false)));
    auto* To = reinterpret_cast<char16_t*>(Block + 1);
    std::memcpy(To, Text.data(), Plain * sizeof(char16_t));
    if (CopyUntilUnit(Text.data() + Plain, N - Plain, To + Plain, Unit) != N - Plain) {
      PoolFree(Block, BlockSize(N, false));
      return false;
    }
    Block->Length = static_cast<std::uint32_t>(N);
    FBlock = Block;
    return true;
  }
  if (Text.find(Unit) != std::u16string_view::npos) return false;
  Assign(Text);
  return true;
}

}  // namespace ql
