// The parsed XML element tree: TQlXmlTag nodes with their TQlXmlAttributes, the typed attribute
// readers (absent -> the default) and writers (a value equal to its default is left out), and the
// tree operations that stored objects read with. Enough of the source text is kept (white space,
// quote characters, the form of special characters) to write a parsed file back in its shape.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ql_object.h"
#include "core/ql_string.h"
#include "core/checked_memory.h"
#include "core/xml_entities.h"

namespace ql {

class TEnumNames;
class TQlXmlTag;
class TQlXmlFile;
class TStream;        // core/streams.h
class TMemoryStream;  // core/streams.h
using TDateTime = double;

// White space of the XML layer: tab, LF, CR, space and U+00A0.
inline bool IsXmlSpace(WideChar C) {
  return C == u' ' || C == u'\n' || C == u'\r' || C == u'\t' || C == u'\u00A0';
}

// Reader and writer options of TQlXmlFile (a set of these bits).
using TQlXmlOptions = uint8_t;
inline constexpr TQlXmlOptions xoPreserveWhiteSpace = 1;
inline constexpr TQlXmlOptions xoSplitWhiteSpace = 2;
inline constexpr TQlXmlOptions xoEmptyElements = 4;  // childless elements without text as "<a/>"

// The process-wide omit-defaults switch: attribute writers leave out a value equal to its default
// only while it is on (and the caller asks). On from start-up; tests may turn it off.
bool XmlOmitDefaults();
void SetXmlOmitDefaults(bool Value);

class TQlXmlEntities;
// Name="Value" as an attribute list writes an attribute a writer made (not one read from a file):
// double quotes, entities in their named form, TAB, LF and CR as character references.
void AppendNewAttributeText(WideString& Out, WideStringView Name, WideStringView Value, const TQlXmlEntities& Entities,
                            uint8_t Mode);

// Memory of the tree: nodes, attributes, arrays and long texts come from one process-wide pool
// of size classes, so a large tree carries no per-block overhead of the general heap. The pool
// keeps what is freed for the next tree.
// While an arena is current (see core/xml_arena.h), the room left in its newest slab: blocks are
// cut from it inline; empty otherwise. Blocks counts those cut since the arena became current.
struct TQlXmlBump {
  char* Next;
  char* Limit;
  int64_t Blocks;
};
extern __thread TQlXmlBump GXmlBump;
void* XmlAllocateSlow(size_t Bytes);
// Inlined where it is called: a tree takes a block per node, attribute and long text, and the
// usual one is a few steps (the compiler would keep a call of it).
[[gnu::always_inline]] inline void* XmlAllocate(size_t Bytes) {
  const size_t Size = (Bytes + 7) & ~size_t(7);
  TQlXmlBump& B = GXmlBump;
  // Blocks of the pool's sizes only (0 wraps round to the largest size).
  if (Bytes - 1 < 512 && static_cast<size_t>(B.Limit - B.Next) >= Size) [[likely]] {
    char* const Block = B.Next;
    B.Next = Block + Size;
    ++B.Blocks;
    UnpoisonMemory(Block, Size);
    return Block;
  }
  return XmlAllocateSlow(Bytes);
}
// Up to Count (at least 1) blocks of Bytes each, one after another at a stride of Bytes rounded up
// to 8, cut from the current arena's room; First gets the first. Returns how many: at least one,
// as XmlAllocate gives it, when no arena is current, its slab has no room left or Bytes is not a
// size of the pool. Each block is freed as one from XmlAllocate.
inline size_t XmlAllocateRun(size_t Bytes, size_t Count, void*& First) {
  if (Bytes - 1 < 512) {
    const size_t Size = (Bytes + 7) & ~size_t(7);
    TQlXmlBump& B = GXmlBump;
    const size_t Fit = static_cast<size_t>(B.Limit - B.Next) / Size;
    if (Fit) [[likely]] {
      const size_t N = Fit < Count ? Fit : Count;
      First = B.Next;
      B.Next += N * Size;
      B.Blocks += static_cast<int64_t>(N);
      UnpoisonMemory(First, N * Size);
      return N;
    }
  }
  First = XmlAllocate(Bytes);
  return 1;
}
void XmlDeallocate(void* Block, size_t Bytes) noexcept;
// The largest block the pool gives; larger ones are the general heap's (::operator new, freed
// with ::operator delete whatever size is given back).
inline constexpr size_t XmlLargestPooledBlock = 512;
// Gives the pool's memory back to the general heap when no block of it is in use (after the
// last tree is freed); false, and nothing changes, while a block is still in use.
bool XmlReleasePool() noexcept;

// The text of an element or attribute: up to 7 UTF-16 units in place, a longer text in one block
// of the pool.
class TQlXmlText {
 public:
  TQlXmlText() noexcept { SetEmpty(); }
  explicit TQlXmlText(WideStringView S) {
    SetEmpty();
    Assign(S);
  }
  TQlXmlText(const TQlXmlText& Other) {
    SetEmpty();
    Assign(Other.View());
  }
  TQlXmlText(TQlXmlText&& Other) noexcept {
    std::memcpy(F, Other.F, sizeof F);
    Other.SetEmpty();
  }
  TQlXmlText& operator=(const TQlXmlText& Other) {
    if (this != &Other) Assign(Other.View());
    return *this;
  }
  TQlXmlText& operator=(TQlXmlText&& Other) noexcept {
    if (this != &Other) {
      Release();
      std::memcpy(F, Other.F, sizeof F);
      Other.SetEmpty();
    }
    return *this;
  }
  ~TQlXmlText() { Release(); }

  WideStringView View() const {
    if (F[7] & InlineMark) return WideStringView(F, F[7] & 0xFF);
    const WideChar* P;
    uint32_t N;
    std::memcpy(&P, F, sizeof P);
    std::memcpy(&N, F + 4, sizeof N);
    return WideStringView(P, N);
  }
  WideString Str() const { return WideString(View()); }
  bool empty() const { return F[7] == InlineMark; }
  // Held in the object itself (7 units at most): no block of its own.
  bool InPlace() const { return F[7] & InlineMark; }
  size_t size() const { return View().size(); }
// The short copy below reads whole words only when the text holds them; with a constant text
// the compiler would still warn about the branch that is never taken.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
  void Assign(WideStringView S) {
    // Short into short (most values): in place, no block.
    if (S.size() <= 7 && (F[7] & InlineMark)) {
      // Two overlapping words instead of a call of memmove; both are read before either is
      // written, as S may be a piece of F.
      const size_t N = S.size();
      const WideChar* const Src = S.data();
      if (N >= 4) {
        uint64_t A, B;
        std::memcpy(&A, Src, sizeof A);
        std::memcpy(&B, Src + (N - 4), sizeof B);
        std::memcpy(F, &A, sizeof A);
        std::memcpy(F + (N - 4), &B, sizeof B);
      } else if (N >= 2) {
        uint32_t A, B;
        std::memcpy(&A, Src, sizeof A);
        std::memcpy(&B, Src + (N - 2), sizeof B);
        std::memcpy(F, &A, sizeof A);
        std::memcpy(F + (N - 2), &B, sizeof B);
      } else if (N == 1) {
        F[0] = Src[0];
      }
      F[7] = WideChar(InlineMark | N);
      return;
    }
    AssignSlow(S);
  }
#pragma GCC diagnostic pop
  // The Length units UnitBlockHead units into Block (as DecodeToBlock leaves them) become the
  // text as they are, when a text that long is kept in a block of the general heap anyway; a
  // shorter one is copied.
  void Adopt(TQlUnitBlock Block, size_t Length) {
    if (Length * sizeof(WideChar) <= XmlLargestPooledBlock || Length > 0xFFFFFFFFu) {
      Assign(WideStringView(Block.get() + UnitBlockHead, Length));
      return;
    }
    Release();
    WideChar* const P = Block.release() + UnitBlockHead;
    const uint32_t N = static_cast<uint32_t>(Length);
    std::memcpy(F, &P, sizeof P);
    std::memcpy(F + 4, &N, sizeof N);
    F[6] = UnitBlockHead;
    F[7] = 0;
  }
  // A text Adopt took over gives its block up, the text left empty: the block's start, of the
  // general heap (freed with ::operator delete), the units UnitBlockHead units into it. nullptr,
  // the text left as it is, for any other text.
  bool IsAdopted() const noexcept { return F[7] == 0 && F[6] == UnitBlockHead; }
  WideChar* TakeAdopted() noexcept {
    if (!IsAdopted()) return nullptr;
    WideChar* P;
    std::memcpy(&P, F, sizeof P);
    SetEmpty();
    return P - UnitBlockHead;
  }

 private:
  static constexpr WideChar InlineMark = 0x8000;
  void AssignSlow(WideStringView S);
  void SetEmpty() noexcept {
    std::memset(F, 0, sizeof F);
    F[7] = InlineMark;
  }
  void Release() noexcept;
  // In place: units 0..6, unit 7 = InlineMark | length. In a block: the pointer in units 0..3,
  // the 32-bit length in units 4..5, in unit 6 the units of room before the text in a block
  // Adopt took (0 in the pool's), unit 7 = 0.
  WideChar F[8];
};

// An array of pointers in one pool block (count, capacity, then the pointers). It owns the block,
// not the objects: its holder frees them.
template <class T>
class TQlXmlPtrArray {
 public:
  TQlXmlPtrArray() = default;
  TQlXmlPtrArray(const TQlXmlPtrArray&) = delete;
  TQlXmlPtrArray& operator=(const TQlXmlPtrArray&) = delete;
  TQlXmlPtrArray(TQlXmlPtrArray&& Other) noexcept : FHead(Other.FHead) { Other.FHead = nullptr; }
  TQlXmlPtrArray& operator=(TQlXmlPtrArray&& Other) noexcept {
    std::swap(FHead, Other.FHead);
    return *this;
  }
  ~TQlXmlPtrArray() { Free(); }

  size_t size() const { return FHead ? FHead->Count : 0; }
  bool empty() const { return size() == 0; }
  size_t capacity() const { return FHead ? FHead->Capacity : 0; }
  T* const* data() const { return FHead ? Items() : nullptr; }
  T* operator[](size_t I) const { return Items()[I]; }
  T* back() const { return Items()[FHead->Count - 1]; }
  std::span<T* const> Span() const { return std::span<T* const>(data(), size()); }

  // Grows by half at least, as insert does: callers reserve one more before each insert (so the
  // insert cannot throw), and exact steps would copy the whole array every time.
  void reserve(size_t N) {
    if (N > capacity()) Reallocate(std::max(N, capacity() + capacity() / 2));
  }
  void shrink_to_fit() {
    if (capacity() > size()) Reallocate(size());
  }
  void push_back(T* P) {
    // Room left (the usual case after reserve): nothing to move.
    if (FHead && FHead->Count < FHead->Capacity) {
      Items()[FHead->Count++] = P;
      return;
    }
    insert(size(), P);
  }
  // Appends Count pointers at once.
  void append(T* const* P, size_t Count) {
    if (Count == 0) return;
    reserve(size() + Count);
    T** const To = Items() + FHead->Count;
    // Mostly a few pointers (attributes, children): fewer steps than a call of memcpy costs.
    if (Count <= 8)
      for (size_t I = 0; I < Count; ++I) To[I] = P[I];
    else
      std::memcpy(To, P, Count * sizeof(T*));
    FHead->Count += static_cast<uint32_t>(Count);
  }
  void insert(size_t I, T* P) {
    const size_t N = size();
    if (N == capacity()) Reallocate(N < 4 ? N + 1 : N + N / 2);
    T** Data = Items();
    std::memmove(Data + I + 1, Data + I, (N - I) * sizeof(T*));
    Data[I] = P;
    ++FHead->Count;
  }
  void erase(size_t I) {
    T** Data = Items();
    std::memmove(Data + I, Data + I + 1, (FHead->Count - I - 1) * sizeof(T*));
    --FHead->Count;
  }
  void pop_back() { --FHead->Count; }
  void clear() {
    if (FHead) FHead->Count = 0;
  }
  // Lets go of the block without freeing it: its tree has given it back already.
  void Abandon() noexcept { FHead = nullptr; }

 private:
  struct THead {
    uint32_t Count;
    uint32_t Capacity;
  };
  T** Items() const { return reinterpret_cast<T**>(FHead + 1); }
  static size_t BlockSize(size_t Capacity) { return sizeof(THead) + Capacity * sizeof(T*); }
  void Reallocate(size_t Capacity) {
    if (Capacity == 0) {
      Free();
      return;
    }
    auto* Head = static_cast<THead*>(XmlAllocate(BlockSize(Capacity)));
    Head->Count = static_cast<uint32_t>(size());
    Head->Capacity = static_cast<uint32_t>(Capacity);
    if (FHead) std::memcpy(Head + 1, FHead + 1, size() * sizeof(T*));
    Free();
    FHead = Head;
  }
  void Free() noexcept {
    if (FHead) XmlDeallocate(FHead, BlockSize(FHead->Capacity));
    FHead = nullptr;
  }
  THead* FHead = nullptr;
};

// A name held by an element or attribute. Short names are shared process-wide (a document has few
// distinct ones), so a large tree does not carry one string per node; others are owned.
class TQlXmlName {
 public:
  TQlXmlName() = default;
  explicit TQlXmlName(WideStringView Name);
  // Shared names (the usual ones) are copied and dropped inline; owned ones out of line.
  TQlXmlName(const TQlXmlName& Other) : FBits(Other.FBits) {
    if (FBits & 1) FBits = CopyOwned(Other.FBits);
  }
  TQlXmlName(TQlXmlName&& Other) noexcept : FBits(Other.FBits) { Other.FBits = 0; }
  TQlXmlName& operator=(const TQlXmlName& Other) {
    if (this != &Other) {
      const uintptr_t Bits = Other.FBits & 1 ? CopyOwned(Other.FBits) : Other.FBits;
      Release();
      FBits = Bits;
    }
    return *this;
  }
  TQlXmlName& operator=(TQlXmlName&& Other) noexcept {
    if (this != &Other) {
      Release();
      FBits = Other.FBits;
      Other.FBits = 0;
    }
    return *this;
  }
  ~TQlXmlName() { Release(); }

  const WideString& Get() const {
    return FBits ? *reinterpret_cast<const WideString*>(FBits & ~uintptr_t(1)) : Empty();
  }
  // True when the name holds its own text (not a shared one).
  bool Owned() const { return FBits & 1; }
  // The shared entry of Name, or nullptr when it is not shared (too long, table full).
  static const WideString* Intern(WideStringView Name);
  static TQlXmlName FromShared(const WideString* Shared) {
    TQlXmlName N;
    N.FBits = reinterpret_cast<uintptr_t>(Shared);
    return N;
  }

 private:
  static const WideString& Empty();
  static uintptr_t CopyOwned(uintptr_t Bits);
  static void ReleaseOwned(uintptr_t Bits) noexcept;
  void Release() noexcept {
    if (FBits & 1) ReleaseOwned(FBits);
    FBits = 0;
  }
  uintptr_t FBits = 0;  // pointer to the text; bit 0 set when owned
};

// Common part of an element and an attribute.
class TQlXmlItem : public TQlObject {
  QL_ABSTRACT_CLASS(TQlXmlItem, TQlObject)

 public:
  TQlXmlItem() = default;
  explicit TQlXmlItem(TQlXmlName&& AName) noexcept : FName(std::move(AName)) {}
  ~TQlXmlItem() override {
    if (FBlank & HasSideSpaces) DropSideSpaces();
  }

  TQlXmlTag* Owner() const { return FOwner; }
  void SetOwner(TQlXmlTag* Value) { FOwner = Value; }
  const WideString& Name() const { return FName.Get(); }
  void SetName(WideStringView Value) { FName = TQlXmlName(Value); }
  void SetName(const TQlXmlName& Value) { FName = Value; }
  void SetName(TQlXmlName&& Value) noexcept { FName = std::move(Value); }
  const TQlXmlName& SharedName() const { return FName; }
  WideString Text() const { return FText.Str(); }
  WideStringView TextView() const { return FText.View(); }
  // The block of a long text the reader decoded, for a holder that keeps the text to take over
  // (see TQlXmlText::TakeAdopted): the item's text is empty from then on.
  bool HasAdoptedText() const noexcept { return FText.IsAdopted(); }
  WideChar* TakeAdoptedText() noexcept { return FText.TakeAdopted(); }

  virtual WideString GetText() const { return FText.Str(); }
  // Stores the text; no Changed call.
  virtual void SetText(WideStringView Value) { FText.Assign(Value); }
  // Stores Value when it differs from Text, then calls Changed.
  void SetItemText(WideStringView Value);
  virtual void Changed() {}

  // White space the reader cut off before and after the text or value.
  const WideString& LeadingSpace() const { return Space(spLeading); }
  void SetLeadingSpace(WideStringView Value) { SetSpace(spLeading, Value); }
  const WideString& TrailingSpace() const { return Space(spTrailing); }
  void SetTrailingSpace(WideStringView Value) { SetSpace(spTrailing, Value); }

  // Byte blocks held as text (white space in the text is ignored when decoding).
  std::vector<uint8_t> GetHexData() const;
  std::vector<uint8_t> GetBase64Data() const;
  void SetHexData(const void* Data, size_t Size);  // two upper-case digits per byte
  void SetBase64Data(const void* Data, size_t Size);
  // The decoded bytes in a new memory stream, positioned at 0.
  std::unique_ptr<TMemoryStream> GetHexStream() const;
  std::unique_ptr<TMemoryStream> GetBase64Stream() const;
  void SetHexStream(TStream& Stream);  // its whole content

  void Assign(const TQlObject& Source) override;

 protected:
  enum TSpaceSlot { spLeading, spTrailing, spThird, spFourth, spFifth, spCount };
  const WideString& Space(int Slot) const;
  // Empty and single blanks are bits of FBlank while the item has no side-table entry.
  void SetSpace(int Slot, WideStringView Value) {
    if (!(FBlank & HasSideSpaces)) {
      if (Value.empty()) {
        FBlank &= uint8_t(~(1u << Slot));
        return;
      }
      if (Value.size() == 1 && Value[0] == u' ') {
        FBlank |= uint8_t(1u << Slot);
        return;
      }
    }
    SetSpaceSlow(Slot, Value);
  }
  void SetSpaceSlow(int Slot, WideStringView Value);
  void DropSideSpaces() noexcept;
  bool SpacesEqual(const TQlXmlItem& Other) const;
  friend class TQlXmlTag;  // takes its attributes apart with it

  TQlXmlTag* FOwner = nullptr;
  TQlXmlName FName;
  TQlXmlText FText;
  // The pieces of white space. A single blank (the usual one) is a bit of FBlank; any other
  // piece lives in a process-wide side table (bit 7 says there is an entry), so a large tree
  // read without them carries nothing for them.
  static constexpr uint8_t HasSideSpaces = 0x80;
  uint8_t FBlank = 0;
};

class TQlXmlAttribute : public TQlXmlItem {
  QL_CLASS(TQlXmlAttribute, TQlXmlItem)

 public:
  TQlXmlAttribute() = default;
  TQlXmlAttribute(WideStringView AName, WideStringView Value) {
    SetName(AName);
    FText.Assign(Value);
  }
  // As the reader makes most: the value as read, one blank after the closing quote or none.
  TQlXmlAttribute(TQlXmlName&& AName, WideStringView Value, const TQlXmlEntityForms& Forms, uint8_t AQuoteKind,
                  bool BlankAfter)
      : TQlXmlItem(std::move(AName)), EntityForms(Forms), QuoteKind(AQuoteKind) {
    FText.Assign(Value);
    if (BlankAfter) FBlank = uint8_t(1u << spFifth);
  }
  static void* operator new(size_t Size) { return XmlAllocate(Size); }
  static void operator delete(void* Block, size_t Size) noexcept { XmlDeallocate(Block, Size); }

  static std::unique_ptr<TQlXmlAttribute> CreateEx(WideStringView Name, const TQlXmlEntityForms& Forms,
                                                   WideString Value);
  static std::unique_ptr<TQlXmlAttribute> CreateString(WideStringView Name, WideStringView Value);
  static std::unique_ptr<TQlXmlAttribute> CreateWideChar(WideStringView Name, WideChar Value);
  static std::unique_ptr<TQlXmlAttribute> CreateChar(WideStringView Name, AnsiChar Value);
  static std::unique_ptr<TQlXmlAttribute> CreateInt64(WideStringView Name, int64_t Value);
  static std::unique_ptr<TQlXmlAttribute> CreateFloat(WideStringView Name, double Value);
  static std::unique_ptr<TQlXmlAttribute> CreateByte(WideStringView Name, uint8_t Value);
  static std::unique_ptr<TQlXmlAttribute> CreateDateTime(WideStringView Name, TDateTime Value);

  // White space around "=" and after the closing quote.
  const WideString& SpaceBeforeEquals() const { return Space(spThird); }
  void SetSpaceBeforeEquals(WideStringView Value) { SetSpace(spThird, Value); }
  const WideString& SpaceAfterEquals() const { return Space(spFourth); }
  void SetSpaceAfterEquals(WideStringView Value) { SetSpace(spFourth, Value); }
  const WideString& SpaceAfter() const { return Space(spFifth); }
  void SetSpaceAfter(WideStringView Value) { SetSpace(spFifth, Value); }

  WideString GetValue() const { return FText.Str(); }
  WideStringView GetValueView() const { return FText.View(); }
  void SetValue(WideStringView Value) { FText.Assign(Value); }
  WideChar GetAsWideChar() const;  // #0 for an empty value
  void SetAsWideChar(WideChar Value);
  AnsiChar GetAsChar() const;
  void SetAsChar(AnsiChar Value);
  int64_t GetAsInt64() const;  // 0 when the value is no valid number
  void SetAsInt64(int64_t Value);
  double GetAsFloat() const;  // "." as separator; EConvertError on an invalid value
  void SetAsFloat(double Value);
  bool GetAsBoolean() const { return FText.View() != u"0"; }
  void SetAsByte(uint8_t Value) { SetAsInt64(Value); }
  TDateTime GetAsDateTime() const;
  void SetAsDateTime(TDateTime Value);
  bool IsInteger() const;  // every character a decimal digit; true for an empty value

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;

  // Per special character the set of forms the reader had met up to the end of this value;
  // empty for attributes the program made.
  TQlXmlEntityForms EntityForms{};
  uint8_t QuoteKind = 0;  // 0 double quotes, 1 single quotes
  // The value read held TAB, LF or CR as such, none as a reference: they are written back as
  // such (an XML reader sees spaces there). Otherwise they are written as character references,
  // the only form in which an attribute value keeps them.
  bool RawControls = false;
};

class TQlXmlAttributes : public TQlObject {
  QL_CLASS(TQlXmlAttributes, TQlObject)

 public:
  TQlXmlAttributes() = default;
  ~TQlXmlAttributes() override;

  int Count() const { return static_cast<int>(FItems.size()); }
  TQlXmlAttribute* GetItem(int Index) const;  // EListError outside the list
  std::span<TQlXmlAttribute* const> Items() const { return FItems.Span(); }
  void Delete(int Index);
  void Clear() override;
  void Reserve(size_t Count) { FItems.reserve(Count); }

  // The first attribute named Name exactly, or nullptr.
  TQlXmlAttribute* Find(WideStringView Name) const;
  // Find for each of Names, in one pass over the attributes the element has: each name of
  // theirs is taken once, and one the reader does not look for costs a length or two compared.
  // For readers of several attributes that elements mostly lack.
  template <size_t N>
  void FindEach(const WideStringView (&Names)[N], const TQlXmlAttribute* (&Found)[N]) const {
    for (const TQlXmlAttribute*& F : Found) F = nullptr;
    for (const TQlXmlAttribute* A : FItems.Span()) {
      const WideString& Own = A->Name();
      for (size_t I = 0; I < N; ++I)
        if (!Found[I] && Own.size() == Names[I].size() && WideStringView(Own) == Names[I]) {
          Found[I] = A;
          break;
        }
    }
  }
  // Appends for a negative Index; the list owns what it holds. Returns the attribute.
  TQlXmlAttribute* Insert(std::unique_ptr<TQlXmlAttribute> Attribute, int Index = -1);
  TQlXmlAttribute* InsertFirst(std::unique_ptr<TQlXmlAttribute> Attribute) { return Insert(std::move(Attribute), 0); }

  WideString GetLang() const;  // "xml:lang", '' when absent
  void SetLang(WideStringView Value);

  // --- readers: Default when the attribute is absent ---
  WideString ReadString(WideStringView Name, WideStringView Default = {}) const;
  // The same without a copy; valid while the attribute (or Default) lives.
  WideStringView ReadView(WideStringView Name, WideStringView Default = {}) const;
  WideChar ReadWideChar(WideStringView Name, WideChar Default) const;
  AnsiChar ReadChar(WideStringView Name, AnsiChar Default) const;
  int64_t ReadInteger(WideStringView Name, int64_t Default) const;  // present but invalid: 0
  double ReadFloat(WideStringView Name, double Default) const;       // raises on invalid text
  bool ReadBoolean(WideStringView Name, bool Default) const;         // "1", "0", else Default
  TDateTime ReadDateTime(WideStringView Name, TDateTime Default) const;
  // A decimal number or a value name (any case) within the enumeration, else Default. A null
  // TypeInfo is no enumeration: raises "Type %s in not an enumeration type".
  int ReadEnum(WideStringView Name, const TEnumNames* TypeInfo, int Default) const;
  template <class E>
  E ReadEnumValue(WideStringView Name, const TEnumNames& TypeInfo, E Default) const {
    return static_cast<E>(ReadEnum(Name, &TypeInfo, static_cast<int>(Default)));
  }

  // --- writers: nothing while the omit-defaults switch is on, OmitDefault is set and Value
  // equals Default; else an existing attribute changes in place or a new one is appended ---
  void WriteString(WideStringView Name, WideStringView Value, bool OmitDefault, WideStringView Default,
                   int Index = -1);
  void WriteWideChar(WideStringView Name, WideChar Value, bool OmitDefault, WideChar Default);
  void WriteChar(WideStringView Name, AnsiChar Value, bool OmitDefault, AnsiChar Default);
  void WriteInteger(WideStringView Name, int64_t Value, bool OmitDefault, int64_t Default);
  void WriteFloat(WideStringView Name, double Value, bool OmitDefault, double Default);
  void WriteBoolean(WideStringView Name, bool Value, bool OmitDefault, bool Default);
  void WriteDateTime(WideStringView Name, TDateTime Value, bool OmitDefault, TDateTime Default);
  // With TypeInfo the value name, without it the number.
  void WriteEnum(WideStringView Name, const TEnumNames* TypeInfo, int Value, bool OmitDefault, int Default);
  void WriteOrdinal(WideStringView Name, int64_t Value, bool OmitDefault, int64_t Default);

  // --- inserters: a new attribute at Index (appended for a negative one), no look-up ---
  void InsertString(WideStringView Name, WideStringView Value, int Index = -1);
  void InsertWideChar(WideStringView Name, WideChar Value, int Index = -1);
  void InsertChar(WideStringView Name, AnsiChar Value, int Index = -1);
  void InsertInteger(WideStringView Name, int64_t Value, int Index = -1);
  void InsertFloat(WideStringView Name, double Value, int Index = -1);
  void InsertBoolean(WideStringView Name, bool Value, int Index = -1);
  void InsertDateTime(WideStringView Name, TDateTime Value, int Index = -1);

  // The text between an element name and the end of its tag: Prefix (one space when empty and
  // there are attributes), then each attribute with its white space (only with
  // xoPreserveWhiteSpace), quotes and escaped value.
  WideString GetAttributesText(WideStringView Prefix, TQlXmlOptions Options, const TQlXmlEntities& Entities) const;
  void AppendAttributesText(WideString& Out, WideStringView Prefix, TQlXmlOptions Options,
                            const TQlXmlEntities& Entities, uint8_t Mode) const;

  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;

  uint8_t EntityMode = XmlEscapeNbsp;  // escape mode of the values when written

 private:
  friend class TQlXmlFile;
  friend class TQlXmlTag;
  TQlXmlAttribute* SetOrAdd(WideStringView Name, WideStringView Value, int Index);
  TQlXmlPtrArray<TQlXmlAttribute> FItems;  // owned
};

enum TQlXmlTagKind : uint8_t {
  xkDeclaration,
  xkDocType,
  xkElementDecl,
  xkCData,
  xkElement,
  xkEmptyElement,
  xkText,
  xkWhiteSpace,
  xkComment,
  xkScript,
  xkProcessingInstruction
};

// The content of an element as the reader may leave it for a reader of its own (see
// TQlXmlFile::PullFlatContent): elements that each hold one text or nothing, with their
// attributes, in one block instead of a node per element and attribute. Texts are pieces of the
// block's units, given by where they start and their length.
struct TQlXmlFlatAttribute {
  uint32_t NameAt, NameSize;
  uint32_t ValueAt, ValueSize;
  uint8_t QuoteKind;  // as TQlXmlAttribute's
  bool BlankAfter;    // one blank after the closing quote
};
struct TQlXmlFlatElement {
  uint32_t NameAt, NameSize;
  uint32_t TextAt, TextSize;  // decoded
  uint32_t FirstAttribute, AttributeCount;
  TQlXmlEntityForms Forms;  // the forms the reader had met at its attributes (their EntityForms)
  bool Empty;               // an empty-element tag
  bool BlankAfterName;      // one blank after the name
};
class TQlXmlFlatContent {
 public:
  // A block holding Elements, Attributes (the first attribute of each element counted from the
  // first of Attributes) and the units of Text and then More; freed with Free.
  static TQlXmlFlatContent* Create(std::span<const TQlXmlFlatElement> Elements,
                                   std::span<const TQlXmlFlatAttribute> Attributes, WideStringView Text,
                                   WideStringView More);
  static void Free(TQlXmlFlatContent* Content) noexcept;

  std::span<const TQlXmlFlatElement> Elements() const {
    return {reinterpret_cast<const TQlXmlFlatElement*>(this + 1), FElementCount};
  }
  std::span<const TQlXmlFlatAttribute> AttributesOf(const TQlXmlFlatElement& Element) const {
    return {FirstAttribute() + Element.FirstAttribute, Element.AttributeCount};
  }
  WideStringView NameOf(const TQlXmlFlatElement& E) const { return Piece(E.NameAt, E.NameSize); }
  WideStringView TextOf(const TQlXmlFlatElement& E) const { return Piece(E.TextAt, E.TextSize); }
  WideStringView NameOf(const TQlXmlFlatAttribute& A) const { return Piece(A.NameAt, A.NameSize); }
  WideStringView ValueOf(const TQlXmlFlatAttribute& A) const { return Piece(A.ValueAt, A.ValueSize); }
  // Element Index as a node, the reader would have made it: its attributes and text, no owner.
  std::unique_ptr<TQlXmlTag> MakeElement(size_t Index) const;

 private:
  TQlXmlFlatContent() = default;
  const TQlXmlFlatAttribute* FirstAttribute() const {
    return reinterpret_cast<const TQlXmlFlatAttribute*>(Elements().data() + FElementCount);
  }
  WideStringView Piece(uint32_t At, uint32_t Size) const { return {FUnits + At, Size}; }
  size_t FElementCount = 0;
  size_t FAttributeCount = 0;
  // Where the units start (after the attributes): kept, as every name and text is a piece of them.
  const WideChar* FUnits = nullptr;
  size_t FSteps = 0;  // the block's size in the steps blocks are kept by
};

// One node of the tree: an element or any other piece of markup or text.
class TQlXmlTag : public TQlXmlItem {
  QL_CLASS(TQlXmlTag, TQlXmlItem)

 public:
  TQlXmlTag() = default;
  TQlXmlTag(TQlXmlTagKind AKind, WideStringView AName, WideStringView AText);
  ~TQlXmlTag() override;  // frees the children without deep recursion
  static void* operator new(size_t Size) { return XmlAllocate(Size); }
  static void operator delete(void* Block, size_t Size) noexcept { XmlDeallocate(Block, Size); }

  static std::unique_ptr<TQlXmlTag> CreateNamed(WideStringView Name, WideStringView Text = {});
  static std::unique_ptr<TQlXmlTag> CreateDeclaration();
  static std::unique_ptr<TQlXmlTag> CreateDocType(WideStringView Text);
  static std::unique_ptr<TQlXmlTag> CreateCData(WideStringView Text);
  // With xoSplitWhiteSpace the leading and trailing white space is cut off, and kept in
  // LeadingSpace / TrailingSpace only with xoPreserveWhiteSpace.
  static std::unique_ptr<TQlXmlTag> CreateText(WideStringView Text, TQlXmlOptions Options);
  static std::unique_ptr<TQlXmlTag> CreateWhiteSpace(WideStringView Text);
  static std::unique_ptr<TQlXmlTag> CreateComment(WideStringView Text);
  static std::unique_ptr<TQlXmlTag> CreateScript(WideStringView Text);
  static std::unique_ptr<TQlXmlTag> CreateProcessingInstruction(WideStringView Text);

  // An empty-element node that gets a text becomes an ordinary element.
  void Changed() override;
  bool IsEmpty() const { return !FFlat && FChildren.empty() && FAttributes.Count() == 0; }

  const WideString& SpaceAfterName() const { return Space(spThird); }
  void SetSpaceAfterName(WideStringView Value) { SetSpace(spThird, Value); }
  const WideString& SpaceInEndTag() const { return Space(spFourth); }
  void SetSpaceInEndTag(WideStringView Value) { SetSpace(spFourth, Value); }

  TQlXmlAttributes& Attributes() { return FAttributes; }
  const TQlXmlAttributes& Attributes() const { return FAttributes; }
  // Makes the tag the attribute's owner; first or last.
  TQlXmlAttribute* AddAttribute(std::unique_ptr<TQlXmlAttribute> Attribute, bool AtFront = false);

  // --- children ---
  int GetChildCount() const {
    MakeChildren();
    return static_cast<int>(FChildren.size());
  }
  TQlXmlTag* GetChild(int Index) const;  // EListError outside the list
  // The children in order; each element is a pointer (the tag owns them).
  std::span<TQlXmlTag* const> Children() const {
    MakeChildren();
    return FChildren.Span();
  }
  void DeleteChild(int Index);
  // Sets Occurrence and Owner; appends for Index -1, else inserts at Index. Returns the child.
  TQlXmlTag* AddChildAt(std::unique_ptr<TQlXmlTag> Child, int Index = -1);
  TQlXmlTag* AddChild(WideStringView Name);
  // Drops Child instead when FreeIfEmpty is set and it IsEmpty; returns what was added.
  TQlXmlTag* AddChildOrFree(std::unique_ptr<TQlXmlTag> Child, bool FreeIfEmpty);
  // Appends, but before a trailing white-space run, so a parent's closing indentation stays last.
  TQlXmlTag* AddChildBeforeSpace(std::unique_ptr<TQlXmlTag> Child);
  // Empty Name: the tag itself. Else the first child named Name (exact), with that Occurrence
  // unless it is -1, and with that "xml:lang" when Lang is given; nullptr when none.
  TQlXmlTag* FindChild(WideStringView Name, int Occurrence = -1, std::optional<WideStringView> Lang = std::nullopt);
  const TQlXmlTag* FindChild(WideStringView Name, int Occurrence = -1,
                             std::optional<WideStringView> Lang = std::nullopt) const;

  WideString GetLang() const { return FAttributes.GetLang(); }
  void SetLang(WideStringView Value) { FAttributes.SetLang(Value); }

  // --- text of the first child element Name (own text for an empty Name); Default when absent ---
  WideString ReadChildText(WideStringView Name, WideStringView Default = {}) const;
  WideStringView ReadChildTextView(WideStringView Name, WideStringView Default = {}) const;  // no copy
  AnsiString ReadChildAnsiText(WideStringView Name, std::string_view Default = {}) const;
  WideChar ReadChildChar(WideStringView Name, WideChar Default) const;      // Default also for ''
  int64_t ReadChildInt64(WideStringView Name, int64_t Default) const;        // and for no number
  bool ReadChildBoolean(WideStringView Name, bool Default) const;            // "0", "1", else Default
  WideString ReadText() const { return FText.Str(); }
  int64_t ReadInt64(int64_t Default) const;
  std::vector<uint8_t> ReadChildHexData(WideStringView Name) const;
  AnsiString ReadBinaryString() const;  // own text, hex-decoded
  // Nothing when OmitDefault and Text == Default; else the first child Name gets the text
  // (SetItemText) or a new element child is appended.
  void WriteChildText(WideStringView Name, WideStringView Text, bool OmitDefault, WideStringView Default);

  WideString GetTextWithoutWhitespace() const;

  // Copies every field (Owner included), replaces the attributes by copies and appends copies
  // of the source's children after the children the tag already has.
  void Assign(const TQlObject& Source) override;

  // Frees the attributes and the children with all below them, as the tree's destructor would;
  // the tag stays where it is, an element without attributes or children.
  void TakeApartContent() noexcept;

  // Content the reader left flat, or nullptr: whoever asks for the children gets them made from
  // it (and it is gone then); a reader that knows the form reads it as it is.
  const TQlXmlFlatContent* FlatContent() const { return FFlat; }
  // Takes Content as the content of this tag, which holds no children.
  void SetFlatContent(TQlXmlFlatContent* Content) noexcept;

  TQlXmlTagKind Kind = xkElement;
  bool Enabled = true;        // the node writer writes only enabled nodes
  bool HasTextChild = false;  // the reader added a text node under this element
  int32_t Ordinal = 0;        // from TQlXmlFile::NumberTags
  int32_t Occurrence = 0;     // among earlier siblings of the same name and kind

 private:
  friend class TQlXmlFile;
  friend class TQlXmlFlatContent;  // makes the nodes of its elements
  struct TBreaker;
  // Occurrence of Child if it were appended (reader fast path passes a known count).
  int32_t NextOccurrence(const TQlXmlTag& Child, size_t Before) const;

  // The children made from the flat content, which goes.
  void MakeChildren() const {
    if (FFlat) [[unlikely]] const_cast<TQlXmlTag*>(this)->MakeChildrenFromFlat();
  }
  void MakeChildrenFromFlat();

  TQlXmlAttributes FAttributes;
  TQlXmlPtrArray<TQlXmlTag> FChildren;  // owned
  TQlXmlFlatContent* FFlat = nullptr;   // owned
};

// An element, with or without content: not text, a comment, CDATA or an instruction.
inline bool IsElementTag(const TQlXmlTag& Tag) { return Tag.Kind == xkElement || Tag.Kind == xkEmptyElement; }
inline bool IsElementNamed(const TQlXmlTag& Tag, WideStringView Name) { return IsElementTag(Tag) && Tag.Name() == Name; }

// Whoever reads the tree under Root and is done with an element Tag of it may say so: Tag's
// attributes and children are taken apart then, while they are still in the cache, instead of with
// the tree, which would meet them cold. A reader that builds objects from a large tree it then
// frees (a project that loads) walks its memory once instead of twice. Nothing happens when Root
// is nullptr, is Tag itself or is no ancestor of Tag; nothing may read Tag's content afterwards.
void XmlDoneWith(const TQlXmlTag* Root, const TQlXmlTag& Tag) noexcept;

}  // namespace ql
