// A project value's text in one pool block, in one byte a unit when every unit of it is below
// 0x100 (most texts of most projects) and in UTF-16 units otherwise: the texts are the largest
// part of a project in memory, twice the bytes of the file they came from when held as UTF-16.
// Either form holds exactly the units it was given, a surrogate without its other half as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "core/latin1_units.h"
#include "document/object_pool.h"

namespace ql {

class TCompactText {
 public:
  // The stored units: Narrow (one byte a unit) or Wide, never both; neither while empty.
  using TUnits = TTextUnits;

  TCompactText() = default;
  TCompactText(const TCompactText& Other) { CopyFrom(Other); }
  TCompactText& operator=(const TCompactText& Other) {
    if (this != &Other) CopyFrom(Other);
    return *this;
  }
  TCompactText(TCompactText&& Other) noexcept : FBlock(std::exchange(Other.FBlock, nullptr)) {}
  TCompactText& operator=(TCompactText&& Other) noexcept {
    if (this != &Other) {
      Release();
      FBlock = std::exchange(Other.FBlock, nullptr);
    }
    return *this;
  }
  ~TCompactText() { Release(); }

  bool empty() const { return !FBlock; }
  std::size_t size() const { return FBlock ? FBlock->Length & LengthMask : 0; }
  bool IsNarrow() const { return FBlock && (FBlock->Length & NarrowFlag); }
  TUnits Units() const {
    if (!FBlock) return {};
    const std::size_t N = FBlock->Length & LengthMask;
    if (FBlock->Length & NarrowFlag) return {reinterpret_cast<const char*>(FBlock + 1), nullptr, N};
    return {nullptr, reinterpret_cast<const char16_t*>(FBlock + 1), N};
  }
  // The text as UTF-16 units: the stored units themselves, or the one-byte form widened into the
  // start of Buffer (which may hold more after them; its room is used again by a caller that
  // reads many texts).
  std::u16string_view View(std::u16string& Buffer) const;
  std::u16string Text() const;
  bool Equals(std::u16string_view Text) const;

  // The bytes before the units in a text's block.
  static constexpr std::size_t HeadBytes = 4;
  // The bytes of the pool block Text takes (its form decided by its units).
  static std::size_t BlockBytes(std::u16string_view Text);
  // Assign into Block, a block of BlockBytes(Text) cut from the pool for it, while the text is
  // empty; Text is not.
  void AssignInBlock(void* Block, std::u16string_view Text);
  // Whether TakeBlockUnless takes a text of Length units: one too long for a block of the pool.
  static constexpr bool TakesBlockOf(std::size_t Length) {
    return Length <= LengthMask && !IsPooledSize(BlockSize(Length, false));
  }
  // Text, the units of a block of the general heap (::operator new, with room for HeadBytes
  // before them; TakesBlockOf(Text.size())) that Take() hands over, becomes the text, which is
  // empty, unless Text holds Unit (below 0x100): false then, Take not called. Text is searched
  // while it is narrowed: the block is kept, not copied, unless every unit is below 0x100 (then
  // copied into a block of half the room, and the block freed).
  template <class FTake>
  bool TakeBlockUnless(std::u16string_view Text, char16_t Unit, FTake&& Take) {
    bool HasUnit = false;
    if (THead* Narrow = NarrowUnless(Text, Unit, HasUnit)) {
      PoolFree(Take(), BlockSize(Text.size(), false));
      FBlock = Narrow;
      return true;
    }
    if (HasUnit) return false;
    auto* Head = static_cast<THead*>(Take());
    Head->Length = static_cast<std::uint32_t>(Text.size());
    FBlock = Head;
    return true;
  }
  // Text may be a part of this text.
  void Assign(std::u16string_view Text) {
    if (Text.empty()) Release();  // inline: most texts read are empty
    else AssignText(Text);
  }
  void clear() noexcept { Release(); }
  // The texts trade places, neither copied.
  void swap(TCompactText& Other) noexcept { std::swap(FBlock, Other.FBlock); }
  // Assign, unless Text holds Unit (below 0x100): false then, the text left as it was. Text is
  // searched while it is copied (a text read from a file, seldom holding Unit).
  bool AssignUnless(std::u16string_view Text, char16_t Unit);

 private:
  // The length's top bit marks the one-byte form; a text of 2 Gi units or more (4 GiB as
  // UTF-16) is refused as memory not at hand.
  struct THead {
    std::uint32_t Length;
  };
  static constexpr std::uint32_t NarrowFlag = 0x80000000u;
  static constexpr std::uint32_t LengthMask = 0x7FFFFFFFu;
  static_assert(sizeof(THead) == HeadBytes && alignof(THead) <= alignof(char16_t) * 2);
  static constexpr std::size_t BlockSize(std::size_t Length, bool Narrow) {
    return sizeof(THead) + Length * (Narrow ? 1 : sizeof(char16_t));
  }
  static void CheckLength(std::size_t Length) {
    if (Length > LengthMask) throw std::bad_alloc();
  }
  // A new block holding Text (not empty), in the one-byte form when it can be.
  static THead* MakeBlock(std::u16string_view Text);
  // A new block of Text in one byte a unit, or nullptr when Text holds Unit (HasUnit set then)
  // or a unit above 0xFF.
  static THead* NarrowUnless(std::u16string_view Text, char16_t Unit, bool& HasUnit);
  void AssignText(std::u16string_view Text);  // Text not empty
  void CopyFrom(const TCompactText& Other);
  void Release() noexcept {
    if (FBlock) PoolFree(FBlock, BlockSize(FBlock->Length & LengthMask, FBlock->Length & NarrowFlag));
    FBlock = nullptr;
  }
  THead* FBlock = nullptr;
};

}  // namespace ql
