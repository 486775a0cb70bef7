#include "core/xml_tag.h"
#include "core/page_blocks.h"
#include "core/xml_attribute_values.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/enum_names.h"
#include "core/file_utils.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/streams.h"
#include "core/time_stamp.h"
#include "core/xml_arena.h"

namespace ql {

namespace {

std::atomic<bool> GOmitDefaults{true};

[[noreturn]] void ListIndexError(int Index) {
  throw EListError(Format(u"%s (%d)", {WideStringView(res::SListIndexError), Index}));
}

// Decimal 64-bit number with an optional sign; false for anything else (overflow included).
bool TryParseInt64(WideStringView S, int64_t& Value) {
  size_t I = 0;
  bool Negative = false;
  if (I < S.size() && (S[I] == u'-' || S[I] == u'+')) Negative = S[I++] == u'-';
  if (I >= S.size()) return false;
  uint64_t Magnitude = 0;
  const uint64_t Limit = Negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  for (; I < S.size(); ++I) {
    const WideChar C = S[I];
    if (C < u'0' || C > u'9') return false;
    const uint64_t Digit = uint64_t(C - u'0');
    if (Magnitude > (Limit - Digit) / 10) return false;
    Magnitude = Magnitude * 10 + Digit;
  }
  Value = Negative ? static_cast<int64_t>(0 - Magnitude) : static_cast<int64_t>(Magnitude);
  return true;
}

int64_t StrToInt64Zero(WideStringView S) {
  int64_t V = 0;
  return TryParseInt64(S, V) ? V : 0;
}

WideString FloatText(double Value) { return AsciiToWide(FloatToStrDot(Value)); }
WideString DateTimeText(TDateTime Value) { return AsciiToWide(DateTimeToTimeStamp(false, Value)); }

// Hexadecimal digits in pairs after removing white space; an odd last digit is ignored. "0" to
// "9" and "A" to "F" are digits; any other character counts as its code minus that of "0".
std::vector<uint8_t> HexDecode(WideStringView Text) {
  WideString Digits;
  Digits.reserve(Text.size());
  for (WideChar C : Text)
    if (!IsXmlSpace(C)) Digits += C;
  std::vector<uint8_t> Result(Digits.size() / 2);
  for (size_t I = 0; I < Result.size(); ++I)
    Result[I] = static_cast<uint8_t>(16 * HexDigitValue(Digits[2 * I]) + HexDigitValue(Digits[2 * I + 1]));
  return Result;
}

WideString HexEncode(const void* Data, size_t Size) {
  static const char16_t Digits[] = u"0123456789ABCDEF";
  WideString Result;
  Result.resize(Size * 2);
  const auto* P = static_cast<const uint8_t*>(Data);
  for (size_t I = 0; I < Size; ++I) {
    Result[2 * I] = Digits[P[I] >> 4];
    Result[2 * I + 1] = Digits[P[I] & 15];
  }
  return Result;
}

std::vector<uint8_t> Base64DecodeText(WideStringView Text) {
  WideString Clean;
  Clean.reserve(Text.size());
  for (WideChar C : Text)
    if (!IsXmlSpace(C)) Clean += C;
  return Base64Decode(WideStringView(Clean));
}

std::unique_ptr<TMemoryStream> StreamOf(const std::vector<uint8_t>& Bytes) {
  auto Stream = std::make_unique<TMemoryStream>(AnsiString(Bytes.begin(), Bytes.end()));
  Stream->SetPosition(0);
  return Stream;
}

// ---- the pool and the arenas ----

constexpr size_t PoolGranule = 8;
constexpr size_t PoolLargest = 512;  // larger blocks come from the general heap
constexpr size_t PoolClasses = PoolLargest / PoolGranule;
// Small blocks live in slabs aligned to their size, each headed by the arena it belongs to
// (none for the pool's), so that a block tells by its address where it goes back to.
constexpr size_t SlabBytes = 64 * 1024;
constexpr size_t SlabHeadBytes = 16;

struct TSlabHead {
  TQlXmlArena* Arena;  // nullptr: a slab of the pool
};

inline TSlabHead* SlabOf(const void* Block) {
  return reinterpret_cast<TSlabHead*>(reinterpret_cast<uintptr_t>(Block) & ~uintptr_t(SlabBytes - 1));
}

// The checker sees a slab's blocks as the pools hand them out: the rest of the slab past its head
// is poisoned while no block of it is in use (core/checked_memory.h).
void DeleteSlab(void* Slab) noexcept {
  UnwatchSlab(Slab, SlabBytes);
  FreePageBlock(Slab, SlabBytes);
}
void PoisonSlab(void* Slab) noexcept { PoisonMemory(static_cast<char*>(Slab) + SlabHeadBytes, SlabBytes - SlabHeadBytes); }

// A few things given back, kept under a lock of their own for the next taker.
template <class T, int Capacity>
struct TSpares {
  std::atomic_flag Lock = ATOMIC_FLAG_INIT;
  T* Items[Capacity] = {};
  int Count = 0;

  void Acquire() {
    while (Lock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void ReleaseLock() { Lock.clear(std::memory_order_release); }
  T* Take() {
    Acquire();
    T* Item = Count ? Items[--Count] : nullptr;
    ReleaseLock();
    return Item;
  }
  // False, with nothing kept, when full.
  bool Keep(T* Item) {
    Acquire();
    const bool Kept = Count < Capacity;
    if (Kept) Items[Count++] = Item;
    ReleaseLock();
    return Kept;
  }
};

// Slabs given back by arenas, kept for the next ones: most parses are of small files, and each
// would otherwise take a new slab from the heap and give it back.
struct TSlabCache : TSpares<void, 64> {
  void Clear() {
    Acquire();
    while (Count) DeleteSlab(Items[--Count]);
    ReleaseLock();
  }
};

constinit TSlabCache GSlabCache;

char* NewSlab(TQlXmlArena* Arena) {
  void* Slab = GSlabCache.Take();
  if (!Slab) {
    Slab = AllocatePageBlock(SlabBytes);
    WatchSlab(Slab, SlabBytes);
  }
  reinterpret_cast<TSlabHead*>(Slab)->Arena = Arena;
  PoisonSlab(Slab);
  return static_cast<char*>(Slab);
}

void FreeSlab(void* Slab) noexcept {
  PoisonSlab(Slab);
  if (!GSlabCache.Keep(Slab)) DeleteSlab(Slab);
}

// Constant-initialised and never destroyed (trees may outlive statics), so that no call tests a
// guard first.
struct TPool {
  std::atomic_flag Lock = ATOMIC_FLAG_INIT;
  void* Free[PoolClasses + 1] = {};
  // The room of each class's newest slab not yet handed out: a slab is touched only as far as
  // it is used, so classes that are little used keep little memory.
  char* Next[PoolClasses + 1] = {};
  char* Limit[PoolClasses + 1] = {};
  size_t Live = 0;                     // blocks handed out and not yet given back
  std::vector<void*>* Slabs = nullptr;  // every slab, for XmlReleasePool

  void Acquire() {
    while (Lock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void ReleaseLock() { Lock.clear(std::memory_order_release); }

  // A new slab for one class; called with the lock held.
  void Refill(size_t Class) {
    if (!Slabs) Slabs = new std::vector<void*>;
    Slabs->reserve(Slabs->size() + 1);
    char* Slab = NewSlab(nullptr);
    Slabs->push_back(Slab);
    Next[Class] = Slab + SlabHeadBytes;
    Limit[Class] = Slab + SlabBytes;
  }
};

constinit TPool GPool;
static_assert(std::is_trivially_destructible_v<TPool> && std::is_trivially_destructible_v<TSlabCache>);

[[gnu::always_inline]] inline TPool& Pool() { return GPool; }

thread_local TQlXmlArena* GCurrentArena = nullptr;

}  // namespace

__thread TQlXmlBump GXmlBump = {nullptr, nullptr, 0};

namespace {
std::atomic<size_t> GArenasAlive{0};
}  // namespace

// Blocks are cut one after another; what is freed is not reused, as a tree is mostly freed as a
// whole. Live counts the blocks not yet given back, plus a large bias while the holder keeps the
// arena: whoever brings it to 0 frees the arena.
// While the arena is current its room lives in GXmlBump, where XmlAllocate cuts blocks inline;
// Load and Unload move it between the two.
class TQlXmlArena {
 public:
  static constexpr int64_t Bias = int64_t(1) << 48;

  // Called by XmlAllocate when the current slab has no room for Bytes (<= PoolLargest).
  void* AllocateInNewSlab(size_t Bytes) {
    // Room first, so that a failure leaks no slab; the list grows by half (a large tree takes
    // thousands of slabs).
    if (FSlabs.size() == FSlabs.capacity()) FSlabs.reserve(FSlabs.size() + FSlabs.size() / 2 + 16);
    char* Slab = NewSlab(this);
    FSlabs.push_back(Slab);
    const size_t Size = (Bytes + PoolGranule - 1) & ~(PoolGranule - 1);
    TQlXmlBump& B = GXmlBump;
    B.Next = Slab + SlabHeadBytes + Size;
    B.Limit = Slab + SlabBytes;
    ++B.Blocks;
    UnpoisonMemory(Slab + SlabHeadBytes, Size);
    return Slab + SlabHeadBytes;
  }
  // Count blocks are given back (freed, or dropped with their tree).
  void Drop(int64_t Count) noexcept {
    if (FLive.fetch_sub(Count, std::memory_order_acq_rel) == Count) Destroy();
  }
  void Release() noexcept {
    if (GCurrentArena == this) Unload();
    Drop(Bias - FHanded);
  }
  // The arena becomes the current one of this thread.
  void Load() noexcept { GXmlBump = {FNext, FLimit, 0}; }
  // The current arena stops being so.
  void Unload() noexcept {
    TQlXmlBump& B = GXmlBump;
    FNext = B.Next;
    FLimit = B.Limit;
    FHanded += B.Blocks;
    B = {nullptr, nullptr, 0};
  }

 private:
  void Destroy() noexcept;
  // Made ready for a new holder, its list's room kept (XmlArenaCreate takes it from the spares).
  void Reset() noexcept {
    FLive.store(Bias, std::memory_order_relaxed);
    FHanded = 0;
    FNext = FLimit = nullptr;
    FSlabs.clear();
  }

  std::atomic<int64_t> FLive{Bias};
  int64_t FHanded = 0;  // counted by the thread that cuts the blocks
  char* FNext = nullptr;
  char* FLimit = nullptr;
  std::vector<void*> FSlabs;
};

namespace {

// The arena of a block of Bytes, or nullptr (a block of the pool or of the general heap).
inline TQlXmlArena* ArenaOf(const void* Block, size_t Bytes) {
  return Bytes - 1 < PoolLargest ? SlabOf(Block)->Arena : nullptr;
}

// Arena blocks dropped while a tree is taken apart, given back in one count per arena.
struct TArenaTally {
  TQlXmlArena* Arena = nullptr;
  int64_t Count = 0;
  void Add(TQlXmlArena* A) { Add(A, 1); }
  void Add(TQlXmlArena* A, int64_t N) {
    if (A != Arena) {
      Flush();
      Arena = A;
    }
    Count += N;
  }
  void Flush() noexcept {
    if (Arena) Arena->Drop(Count);
    Arena = nullptr;
    Count = 0;
  }
  ~TArenaTally() { Flush(); }
};

// The size of an array's block.
template <class T>
inline size_t ArrayBytes(const TQlXmlPtrArray<T>& Array) {
  return 2 * sizeof(uint32_t) + Array.capacity() * sizeof(T*);
}

// The block of an array whose tree is taken apart: counted when it lies in an arena, else freed.
template <class T>
__attribute__((always_inline)) inline void DropArray(TQlXmlPtrArray<T>& Array, TArenaTally& Tally) {
  if (!Array.data()) return;
  if (TQlXmlArena* A = ArenaOf(Array.data(), ArrayBytes(Array)))
    Tally.Add(A);
  else
    Array = TQlXmlPtrArray<T>();
}

// ---- shared names ----

constexpr size_t MaxSharedNameLength = 64;
constexpr size_t MaxSharedNames = 8192;

struct TNameTable {
  std::mutex Lock;
  std::unordered_set<WideString> Names;  // node-based: entries never move
};

TNameTable& NameTable() {
  static TNameTable* Table = new TNameTable;  // lives to the end of the process
  return *Table;
}

}  // namespace

namespace {

[[gnu::noinline]] void* AllocateFromPool(size_t Bytes) {
  const size_t Class = (Bytes + PoolGranule - 1) / PoolGranule;
  const size_t Size = Class * PoolGranule;
  TPool& P = Pool();
  P.Acquire();
  void* Block = P.Free[Class];
  if (Block) {
    UnpoisonMemory(Block, Size);
    P.Free[Class] = *static_cast<void**>(Block);
  } else {
    if (static_cast<size_t>(P.Limit[Class] - P.Next[Class]) < Size) {
      try {
        P.Refill(Class);
      } catch (...) {
        P.ReleaseLock();
        throw;
      }
    }
    Block = P.Next[Class];
    P.Next[Class] += Size;
    UnpoisonMemory(Block, Size);
  }
  ++P.Live;
  P.ReleaseLock();
  return Block;
}

}  // namespace

static_assert(PoolLargest == 512, "XmlAllocate's inline test");
static_assert(PoolLargest == XmlLargestPooledBlock, "TQlXmlText::Adopt's test");

void* XmlAllocateSlow(size_t Bytes) {
  // One test for both ends: 0 wraps round to the largest size.
  if (Bytes - 1 >= PoolLargest) [[unlikely]]
    return Bytes ? ::operator new(Bytes) : XmlAllocate(1);
  if (TQlXmlArena* Arena = GCurrentArena) return Arena->AllocateInNewSlab(Bytes);
  return AllocateFromPool(Bytes);
}

bool XmlReleasePool() noexcept {
  TPool& P = Pool();
  P.Acquire();
  const bool Idle = P.Live == 0;
  if (Idle) {
    // No block is in use: every block on the free lists lies in one of the slabs.
    GSlabCache.Clear();
    if (P.Slabs) {
      for (void* Slab : *P.Slabs) DeleteSlab(Slab);
      delete P.Slabs;
      P.Slabs = nullptr;
    }
    std::fill(std::begin(P.Free), std::end(P.Free), nullptr);
    std::fill(std::begin(P.Next), std::end(P.Next), nullptr);
    std::fill(std::begin(P.Limit), std::end(P.Limit), nullptr);
  }
  P.ReleaseLock();
  return Idle;
}

void XmlDeallocate(void* Block, size_t Bytes) noexcept {
  if (!Block) return;
  if (Bytes - 1 >= PoolLargest) [[unlikely]] {
    if (Bytes) {
      ::operator delete(Block);
      return;
    }
    Bytes = 1;
  }
  const size_t Class = (Bytes + PoolGranule - 1) / PoolGranule;
  CheckGivenBack("XML pool", Block, Class * PoolGranule);
  PoisonMemory(Block, Class * PoolGranule);
  if (TQlXmlArena* Arena = SlabOf(Block)->Arena) {
    Arena->Drop(1);
    return;
  }
  TPool& P = Pool();
  P.Acquire();
  UnpoisonMemory(Block, sizeof(void*));
  *static_cast<void**>(Block) = P.Free[Class];
  PoisonMemory(Block, sizeof(void*));
  P.Free[Class] = Block;
  --P.Live;
  P.ReleaseLock();
}

namespace {

// Arenas done with, kept for the next holders: a project's reader makes one for each node and
// target it streams, and would otherwise take two blocks from the heap and give them back each
// time. One that grew a long slab list (a large tree's) goes back to the heap instead.
using TSpareArenas = TSpares<TQlXmlArena, 16>;
constexpr size_t LongestKeptSlabList = 64;

constinit TSpareArenas GSpareArenas;
static_assert(std::is_trivially_destructible_v<TSpareArenas>);

}  // namespace

void TQlXmlArena::Destroy() noexcept {
  for (void* Slab : FSlabs) FreeSlab(Slab);
  GArenasAlive.fetch_sub(1, std::memory_order_relaxed);
  if (FSlabs.capacity() <= LongestKeptSlabList) {
    Reset();
    if (GSpareArenas.Keep(this)) return;
  }
  delete this;
}

TQlXmlArena* XmlArenaCreate() {
  TQlXmlArena* Arena = GSpareArenas.Take();
  if (!Arena) Arena = new TQlXmlArena;
  GArenasAlive.fetch_add(1, std::memory_order_relaxed);
  return Arena;
}

size_t XmlArenasAlive() noexcept { return GArenasAlive.load(std::memory_order_relaxed); }

void XmlArenaRelease(TQlXmlArena* Arena) noexcept {
  if (Arena) Arena->Release();
}

TQlXmlArenaScope::TQlXmlArenaScope(TQlXmlArena* Arena) noexcept : FSaved(GCurrentArena) {
  if (FSaved) FSaved->Unload();
  GCurrentArena = Arena;
  if (Arena) Arena->Load();
}
TQlXmlArenaScope::~TQlXmlArenaScope() {
  if (GCurrentArena) GCurrentArena->Unload();
  GCurrentArena = FSaved;
  if (FSaved) FSaved->Load();
}

bool XmlInArena(const void* Block, size_t Bytes) noexcept { return Block && ArenaOf(Block, Bytes); }

// ---- TQlXmlText ----

void TQlXmlText::AssignSlow(WideStringView S) {
  const WideStringView Old = View();
  const std::less_equal<const WideChar*> NotAfter;
  if (!S.empty() && !Old.empty() && NotAfter(Old.data(), S.data()) && NotAfter(S.data(), &Old.back())) {
    // A piece of its own text: copied before the old text goes.
    const WideString Copy(S);
    Assign(Copy);
    return;
  }
  if (S.size() > 0xFFFFFFFFu) throw std::length_error("XML text too long");
  if (S.size() <= 7) {
    Release();
    if (!S.empty()) std::memcpy(F, S.data(), S.size() * sizeof(WideChar));
    F[7] = WideChar(InlineMark | S.size());
    return;
  }
  auto* Block = static_cast<WideChar*>(XmlAllocate(S.size() * sizeof(WideChar)));
  std::memcpy(Block, S.data(), S.size() * sizeof(WideChar));
  Release();
  const uint32_t N = static_cast<uint32_t>(S.size());
  std::memcpy(F, &Block, sizeof Block);
  std::memcpy(F + 4, &N, sizeof N);
  F[6] = 0;
  F[7] = 0;
}

void TQlXmlText::Release() noexcept {
  if (!(F[7] & InlineMark)) {
    WideChar* P;
    uint32_t N;
    std::memcpy(&P, F, sizeof P);
    std::memcpy(&N, F + 4, sizeof N);
    // F[6]: the units of room an adopted block has before the text.
    XmlDeallocate(P - F[6], (N + F[6]) * sizeof(WideChar));
  }
  SetEmpty();
}

bool XmlOmitDefaults() { return GOmitDefaults.load(std::memory_order_relaxed); }
void SetXmlOmitDefaults(bool Value) { GOmitDefaults.store(Value, std::memory_order_relaxed); }

// ---- TQlXmlName ----

const WideString& TQlXmlName::Empty() {
  static const WideString E;
  return E;
}

const WideString* TQlXmlName::Intern(WideStringView Name) {
  if (Name.empty() || Name.size() > MaxSharedNameLength) return nullptr;
  TNameTable& T = NameTable();
  std::lock_guard<std::mutex> Guard(T.Lock);
  auto It = T.Names.find(WideString(Name));
  if (It != T.Names.end()) return &*It;
  if (T.Names.size() >= MaxSharedNames) return nullptr;
  return &*T.Names.emplace(Name).first;
}

TQlXmlName::TQlXmlName(WideStringView Name) {
  if (Name.empty()) return;
  if (const WideString* Shared = Intern(Name)) {
    FBits = reinterpret_cast<uintptr_t>(Shared);
  } else {
    FBits = reinterpret_cast<uintptr_t>(new WideString(Name)) | 1;
  }
}

uintptr_t TQlXmlName::CopyOwned(uintptr_t Bits) {
  return reinterpret_cast<uintptr_t>(new WideString(*reinterpret_cast<const WideString*>(Bits & ~uintptr_t(1)))) | 1;
}

void TQlXmlName::ReleaseOwned(uintptr_t Bits) noexcept { delete reinterpret_cast<WideString*>(Bits & ~uintptr_t(1)); }

// ---- TQlXmlItem ----


void TQlXmlItem::SetItemText(WideStringView Value) {
  if (FText.View() == Value) return;
  FText.Assign(Value);
  Changed();
}

namespace {
struct TSideSpaces {
  std::mutex Lock;
  std::unordered_map<const TQlXmlItem*, std::array<WideString, 5>> Map;  // nodes never move
};
TSideSpaces& SideSpaces() {
  static TSideSpaces* S = new TSideSpaces;  // lives to the end of the process, as the trees may
  return *S;
}
}  // namespace

const WideString& TQlXmlItem::Space(int Slot) const {
  static const WideString Empty, Blank(u" ");
  if (FBlank & (1u << Slot)) return Blank;
  if (!(FBlank & HasSideSpaces)) return Empty;
  TSideSpaces& T = SideSpaces();
  std::lock_guard<std::mutex> Guard(T.Lock);
  auto It = T.Map.find(this);
  return It == T.Map.end() ? Empty : It->second[static_cast<size_t>(Slot)];
}

void TQlXmlItem::SetSpaceSlow(int Slot, WideStringView Value) {
  const bool IsBlank = Value.size() == 1 && Value[0] == u' ';
  if (IsBlank)
    FBlank |= uint8_t(1u << Slot);
  else
    FBlank &= uint8_t(~(1u << Slot));
  if ((IsBlank || Value.empty()) && !(FBlank & HasSideSpaces)) return;
  TSideSpaces& T = SideSpaces();
  std::lock_guard<std::mutex> Guard(T.Lock);
  T.Map[this][static_cast<size_t>(Slot)].assign(IsBlank ? WideStringView() : Value);
  FBlank |= HasSideSpaces;
}

void TQlXmlItem::DropSideSpaces() noexcept {
  TSideSpaces& T = SideSpaces();
  std::lock_guard<std::mutex> Guard(T.Lock);
  T.Map.erase(this);
}

bool TQlXmlItem::SpacesEqual(const TQlXmlItem& Other) const {
  for (int I = 0; I < spCount; ++I)
    if (Space(I) != Other.Space(I)) return false;
  return true;
}

std::vector<uint8_t> TQlXmlItem::GetHexData() const { return HexDecode(GetText()); }
std::vector<uint8_t> TQlXmlItem::GetBase64Data() const { return Base64DecodeText(GetText()); }
void TQlXmlItem::SetHexData(const void* Data, size_t Size) { SetText(HexEncode(Data, Size)); }
void TQlXmlItem::SetBase64Data(const void* Data, size_t Size) { SetText(AsciiToWide(Base64Encode(Data, Size))); }
std::unique_ptr<TMemoryStream> TQlXmlItem::GetHexStream() const { return StreamOf(GetHexData()); }
std::unique_ptr<TMemoryStream> TQlXmlItem::GetBase64Stream() const { return StreamOf(GetBase64Data()); }

void TQlXmlItem::SetHexStream(TStream& Stream) {
  Stream.SetPosition(0);
  const AnsiString Bytes = Stream.ReadToEnd();
  SetHexData(Bytes.data(), Bytes.size());
}

void TQlXmlItem::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  if (const auto* S = dynamic_cast<const TQlXmlItem*>(&Source)) {
    if (S == this) return;
    FOwner = S->FOwner;
    FName = S->FName;
    FText = S->FText;
    FBlank &= HasSideSpaces;
    for (int I = 0; I < spCount; ++I) SetSpace(I, S->Space(I));
  }
}

// ---- TQlXmlAttribute ----

std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateEx(WideStringView Name, const TQlXmlEntityForms& Forms,
                                                           WideString Value) {
  auto A = std::make_unique<TQlXmlAttribute>(Name, Value);
  A->EntityForms = Forms;
  return A;
}

std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateString(WideStringView Name, WideStringView Value) {
  return CreateEx(Name, {}, WideString(Value));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateWideChar(WideStringView Name, WideChar Value) {
  return CreateEx(Name, {}, WideString(1, Value));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateChar(WideStringView Name, AnsiChar Value) {
  return CreateEx(Name, {}, AnsiToWide(std::string_view(&Value, 1), 0));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateInt64(WideStringView Name, int64_t Value) {
  return CreateEx(Name, {}, IntToWide(Value));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateFloat(WideStringView Name, double Value) {
  return CreateEx(Name, {}, FloatText(Value));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateByte(WideStringView Name, uint8_t Value) {
  return CreateEx(Name, {}, IntToWide(Value));
}
std::unique_ptr<TQlXmlAttribute> TQlXmlAttribute::CreateDateTime(WideStringView Name, TDateTime Value) {
  return CreateEx(Name, {}, DateTimeText(Value));
}

WideChar TQlXmlAttribute::GetAsWideChar() const { return FText.empty() ? WideChar(0) : FText.View()[0]; }
void TQlXmlAttribute::SetAsWideChar(WideChar Value) { FText.Assign(WideStringView(&Value, 1)); }

AnsiChar TQlXmlAttribute::GetAsChar() const {
  if (FText.empty()) return 0;
  const AnsiString A = WideToAnsi(FText.View().substr(0, 1), 0);
  return A.empty() ? AnsiChar(0) : A[0];
}

void TQlXmlAttribute::SetAsChar(AnsiChar Value) { FText.Assign(AnsiToWide(std::string_view(&Value, 1), 0)); }
int64_t TQlXmlAttribute::GetAsInt64() const { return StrToInt64Zero(FText.View()); }
void TQlXmlAttribute::SetAsInt64(int64_t Value) { FText.Assign(IntToWide(Value)); }
double TQlXmlAttribute::GetAsFloat() const { return StrToFloatDot(FText.View()); }
void TQlXmlAttribute::SetAsFloat(double Value) { FText.Assign(FloatText(Value)); }
TDateTime TQlXmlAttribute::GetAsDateTime() const { return TimeStampToDateTime(FText.View()); }
void TQlXmlAttribute::SetAsDateTime(TDateTime Value) { FText.Assign(DateTimeText(Value)); }

namespace {
// Every character a decimal digit; true for an empty text.
bool AllDigits(WideStringView Text) {
  return std::all_of(Text.begin(), Text.end(), [](WideChar C) { return C >= u'0' && C <= u'9'; });
}
}  // namespace

bool TQlXmlAttribute::IsInteger() const { return AllDigits(FText.View()); }

void TQlXmlAttribute::Assign(const TQlObject& Source) {
  TQlXmlItem::Assign(Source);
  if (const auto* S = dynamic_cast<const TQlXmlAttribute*>(&Source)) {
    EntityForms = S->EntityForms;
    QuoteKind = S->QuoteKind;
    RawControls = S->RawControls;
  }
}

bool TQlXmlAttribute::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TQlXmlAttribute*>(&Obj);
  if (!O) return false;
  return Name() == O->Name() && FText.View() == O->FText.View() && SpaceBeforeEquals() == O->SpaceBeforeEquals() &&
         SpaceAfterEquals() == O->SpaceAfterEquals() && SpaceAfter() == O->SpaceAfter() &&
         EntityForms == O->EntityForms && QuoteKind == O->QuoteKind && RawControls == O->RawControls;
}

// ---- TQlXmlAttributes ----

TQlXmlAttributes::~TQlXmlAttributes() { Clear(); }

void TQlXmlAttributes::Clear() {
  for (TQlXmlAttribute* A : FItems.Span()) delete A;
  FItems.clear();
}

TQlXmlAttribute* TQlXmlAttributes::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  return FItems[static_cast<size_t>(Index)];
}

void TQlXmlAttributes::Delete(int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError(Index);
  delete FItems[static_cast<size_t>(Index)];
  FItems.erase(static_cast<size_t>(Index));
}

TQlXmlAttribute* TQlXmlAttributes::Find(WideStringView Name) const {
  for (TQlXmlAttribute* A : FItems.Span())
    if (WideStringView(A->Name()) == Name) return A;
  return nullptr;
}

TQlXmlAttribute* TQlXmlAttributes::Insert(std::unique_ptr<TQlXmlAttribute> Attribute, int Index) {
  FItems.reserve(FItems.size() + 1);
  TQlXmlAttribute* A = Attribute.release();
  FItems.insert(Index < 0 || Index >= Count() ? FItems.size() : static_cast<size_t>(Index), A);
  return A;
}

WideString TQlXmlAttributes::GetLang() const { return ReadString(u"xml:lang", {}); }
void TQlXmlAttributes::SetLang(WideStringView Value) { WriteString(u"xml:lang", Value, true, {}, 0); }

WideString TQlXmlAttributes::ReadString(WideStringView Name, WideStringView Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetValue() : WideString(Default);
}

WideStringView TQlXmlAttributes::ReadView(WideStringView Name, WideStringView Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetValueView() : Default;
}

WideChar TQlXmlAttributes::ReadWideChar(WideStringView Name, WideChar Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetAsWideChar() : Default;
}

AnsiChar TQlXmlAttributes::ReadChar(WideStringView Name, AnsiChar Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetAsChar() : Default;
}

int64_t TQlXmlAttributes::ReadInteger(WideStringView Name, int64_t Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetAsInt64() : Default;
}

double TQlXmlAttributes::ReadFloat(WideStringView Name, double Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetAsFloat() : Default;
}

int64_t XmlInt64Value(WideStringView Value) { return StrToInt64Zero(Value); }

int64_t XmlEnumCandidate(WideStringView Value, const TEnumNames& TypeInfo) {
  int64_t Candidate = 0;
  if (AllDigits(Value)) {
    if (!TryParseInt64(Value, Candidate)) Candidate = 0;  // empty or too large
  } else {
    Candidate = TypeInfo.OrdinalOf(WideToUtf8(Value));
  }
  return Candidate;
}

bool XmlEnumValueReadable(WideStringView Value, const TEnumNames& TypeInfo) {
  if (Value.empty()) return false;
  int64_t Candidate = 0;
  // A few digits, as nearly every stored value is: the number they spell.
  if (XmlShortNumber(Value, Candidate)) return Candidate < TypeInfo.Count();
  if (AllDigits(Value)) {
    if (!TryParseInt64(Value, Candidate)) return false;
  } else {
    Candidate = TypeInfo.OrdinalOf(WideToUtf8(Value));
  }
  return Candidate >= 0 && Candidate < TypeInfo.Count();
}

bool TQlXmlAttributes::ReadBoolean(WideStringView Name, bool Default) const {
  return XmlBooleanValue(Find(Name), Default);
}

TDateTime TQlXmlAttributes::ReadDateTime(WideStringView Name, TDateTime Default) const {
  const TQlXmlAttribute* A = Find(Name);
  return A ? A->GetAsDateTime() : Default;
}

int TQlXmlAttributes::ReadEnum(WideStringView Name, const TEnumNames* TypeInfo, int Default) const {
  if (!TypeInfo) throw EConvertError(Format(res::SXmlNotEnumType, {WideStringView(u"?")}));
  return XmlEnumValue(Find(Name), *TypeInfo, Default);
}

TQlXmlAttribute* TQlXmlAttributes::SetOrAdd(WideStringView Name, WideStringView Value, int Index) {
  if (TQlXmlAttribute* A = Find(Name)) {
    A->SetValue(Value);
    return A;
  }
  return Insert(std::make_unique<TQlXmlAttribute>(Name, Value), Index);
}

void TQlXmlAttributes::WriteString(WideStringView Name, WideStringView Value, bool OmitDefault,
                                   WideStringView Default, int Index) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, Value, Index);
}

void TQlXmlAttributes::WriteWideChar(WideStringView Name, WideChar Value, bool OmitDefault, WideChar Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, WideStringView(&Value, 1), -1);
}

void TQlXmlAttributes::WriteChar(WideStringView Name, AnsiChar Value, bool OmitDefault, AnsiChar Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, AnsiToWide(std::string_view(&Value, 1), 0), -1);
}

void TQlXmlAttributes::WriteInteger(WideStringView Name, int64_t Value, bool OmitDefault, int64_t Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, IntToWide(Value), -1);
}

void TQlXmlAttributes::WriteFloat(WideStringView Name, double Value, bool OmitDefault, double Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, FloatText(Value), -1);
}

void TQlXmlAttributes::WriteBoolean(WideStringView Name, bool Value, bool OmitDefault, bool Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, Value ? u"1" : u"0", -1);
}

void TQlXmlAttributes::WriteDateTime(WideStringView Name, TDateTime Value, bool OmitDefault, TDateTime Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, DateTimeText(Value), -1);
}

void TQlXmlAttributes::WriteEnum(WideStringView Name, const TEnumNames* TypeInfo, int Value, bool OmitDefault,
                                 int Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, TypeInfo ? Utf8ToWide(TypeInfo->NameOf(Value)) : IntToWide(Value), -1);
}

void TQlXmlAttributes::WriteOrdinal(WideStringView Name, int64_t Value, bool OmitDefault, int64_t Default) {
  if (OmitDefault && XmlOmitDefaults() && Value == Default) return;
  SetOrAdd(Name, IntToWide(Value), -1);
}

void TQlXmlAttributes::InsertString(WideStringView Name, WideStringView Value, int Index) {
  Insert(TQlXmlAttribute::CreateString(Name, Value), Index);
}
void TQlXmlAttributes::InsertWideChar(WideStringView Name, WideChar Value, int Index) {
  Insert(TQlXmlAttribute::CreateWideChar(Name, Value), Index);
}
void TQlXmlAttributes::InsertChar(WideStringView Name, AnsiChar Value, int Index) {
  Insert(TQlXmlAttribute::CreateChar(Name, Value), Index);
}
void TQlXmlAttributes::InsertInteger(WideStringView Name, int64_t Value, int Index) {
  Insert(TQlXmlAttribute::CreateInt64(Name, Value), Index);
}
void TQlXmlAttributes::InsertFloat(WideStringView Name, double Value, int Index) {
  Insert(TQlXmlAttribute::CreateFloat(Name, Value), Index);
}
void TQlXmlAttributes::InsertBoolean(WideStringView Name, bool Value, int Index) {
  Insert(TQlXmlAttribute::CreateString(Name, Value ? u"1" : u"0"), Index);
}
void TQlXmlAttributes::InsertDateTime(WideStringView Name, TDateTime Value, int Index) {
  Insert(TQlXmlAttribute::CreateDateTime(Name, Value), Index);
}

namespace {

// Value escaped as Entities escapes texts; TAB, LF and CR as character references unless the
// attribute had them as such.
void AppendAttributeValue(WideString& Out, bool RawControls, WideStringView Value, const TQlXmlEntities& Entities,
                          uint8_t Mode, const TQlXmlEntityForms& Forms) {
  size_t From = 0;
  for (size_t I; !RawControls && (I = Value.find_first_of(u"\t\n\r", From)) != WideStringView::npos; From = I + 1) {
    Entities.AppendEncoded(Out, Value.substr(From, I - From), Mode, Forms);
    Out += Value[I] == u'\t' ? u"&#9;" : Value[I] == u'\n' ? u"&#10;" : u"&#13;";
  }
  Entities.AppendEncoded(Out, Value.substr(From), Mode, Forms);
}

}  // namespace

void AppendNewAttributeText(WideString& Out, WideStringView Name, WideStringView Value, const TQlXmlEntities& Entities,
                            uint8_t Mode) {
  TQlXmlEntityForms Forms;
  Forms.fill(uint8_t(xfNamed));
  Out += Name;
  Out += u"=\"";
  AppendAttributeValue(Out, false, Value, Entities, Mode, Forms);
  Out += u'"';
}

WideString TQlXmlAttributes::GetAttributesText(WideStringView Prefix, TQlXmlOptions Options,
                                               const TQlXmlEntities& Entities) const {
  WideString Out;
  AppendAttributesText(Out, Prefix, Options, Entities, EntityMode);
  return Out;
}

void TQlXmlAttributes::AppendAttributesText(WideString& Out, WideStringView Prefix, TQlXmlOptions Options,
                                            const TQlXmlEntities& Entities, uint8_t Mode) const {
  const bool Preserve = Options & xoPreserveWhiteSpace;
  if (!Prefix.empty())
    Out += Prefix;
  else if (!FItems.empty())
    Out += u' ';
  for (size_t I = 0; I < FItems.size(); ++I) {
    const TQlXmlAttribute& A = *FItems[I];
    // Each special character comes out in the highest form met in the file up to this value;
    // the attribute default is the named entity.
    TQlXmlEntityForms Forms;
    for (int C = 0; C < XmlSpecialCount; ++C)
      Forms[C] = A.EntityForms[C] ? HighestXmlForm(A.EntityForms[C]) : uint8_t(xfNamed);
    const WideChar Quote = A.QuoteKind == 0 ? u'"' : u'\'';
    // A quote met as such in a value of the other quote would end this one.
    uint8_t& OwnQuote = Forms[XmlSpecialIndex(Quote)];
    if (OwnQuote == xfPlain) OwnQuote = xfNamed;
    Out += A.Name();
    if (Preserve) Out += A.SpaceBeforeEquals();
    Out += u'=';
    if (Preserve) Out += A.SpaceAfterEquals();
    Out += Quote;
    if (Preserve && (!A.LeadingSpace().empty() || !A.TrailingSpace().empty())) {
      const WideString Whole = A.LeadingSpace() + A.GetValue() + A.TrailingSpace();
      AppendAttributeValue(Out, A.RawControls, Whole, Entities, Mode, Forms);
    } else {
      AppendAttributeValue(Out, A.RawControls, A.GetValueView(), Entities, Mode, Forms);
    }
    Out += Quote;
    const WideString& After = Preserve ? A.SpaceAfter() : WideString();
    if (!After.empty())
      Out += After;
    else if (I + 1 < FItems.size())
      Out += u' ';
  }
}

void TQlXmlAttributes::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  const auto* S = dynamic_cast<const TQlXmlAttributes*>(&Source);
  if (!S) throw EInvalidCast(res::SInvalidCast);
  if (S == this) return;
  Clear();
  FItems.reserve(S->FItems.size());
  for (const TQlXmlAttribute* A : S->FItems.Span()) {
    auto Copy = std::make_unique<TQlXmlAttribute>();
    Copy->Assign(*A);
    FItems.push_back(Copy.release());
  }
  EntityMode = S->EntityMode;
}

bool TQlXmlAttributes::Equals(const TQlObject& Obj) const {
  const auto* O = dynamic_cast<const TQlXmlAttributes*>(&Obj);
  if (!O || O->FItems.size() != FItems.size()) return false;
  for (size_t I = 0; I < FItems.size(); ++I)
    if (!FItems[I]->Equals(*O->FItems[I])) return false;
  return true;
}

// ---- TQlXmlTag ----

TQlXmlTag::TQlXmlTag(TQlXmlTagKind AKind, WideStringView AName, WideStringView AText) : Kind(AKind) {
  SetName(AName);
  FText.Assign(AText);
}

// Takes apart what lies below an element: for the tree's destructor, and for an element whose
// content is freed before its tree.
struct TQlXmlTag::TBreaker {
  // The name, side spaces and text of a node of an arena (an element or an attribute) leave:
  // what lies in an arena is counted as given back, anything else freed.
  template <class TPart>
  static void DropNameAndText(TPart* Part, TArenaTally& Tally) noexcept {
    Part->FName = TQlXmlName();
    if (Part->FBlank & HasSideSpaces) Part->DropSideSpaces();
    // A text longer than 7 units is a block (see TQlXmlText).
    if (const WideStringView Text = Part->FText.View(); Text.size() > 7) {
      if (TQlXmlArena* A = ArenaOf(Text.data(), Text.size() * sizeof(WideChar)))
        Tally.Add(A);
      else
        Part->FText = TQlXmlText();
    }
  }

  // The arena blocks a part of Arena holds, its own included, when it holds nothing else (a
  // shared name, no side spaces, its text in place or in Arena); 0 otherwise. Such a part is
  // only counted when it leaves: nothing in it needs freeing or clearing.
  template <class TPart>
  static int64_t OwnBlocks(const TPart* Part, const TQlXmlArena* Arena) noexcept {
    if ((Part->FBlank & HasSideSpaces) || Part->FName.Owned()) return 0;
    if (Part->FText.InPlace()) return 1;
    const WideStringView Text = Part->FText.View();
    return ArenaOf(Text.data(), Text.size() * sizeof(WideChar)) == Arena ? 2 : 0;
  }

  // The same for a node of Arena without children: with its attributes and their list.
  static int64_t LeafBlocks(const TQlXmlTag* T, const TQlXmlArena* Arena) noexcept {
    int64_t Blocks = OwnBlocks(T, Arena);
    const TQlXmlPtrArray<TQlXmlAttribute>& Items = T->FAttributes.FItems;
    if (!Blocks || !Items.data()) return Blocks;
    if (ArenaOf(Items.data(), ArrayBytes(Items)) != Arena) return 0;
    ++Blocks;
    for (const TQlXmlAttribute* Attribute : Items.Span()) {
      const int64_t N = SlabOf(Attribute)->Arena == Arena ? OwnBlocks(Attribute, Arena) : 0;
      if (!N) return 0;
      Blocks += N;
    }
    return Blocks;
  }

  // T's attributes leave: one of an arena has what it holds there counted and no destructor run
  // (as a node of an arena), any other is deleted; then the list's own block.
  static void DropAttributes(TQlXmlTag* T, TArenaTally& Tally) noexcept {
    static_assert(sizeof(TQlXmlAttribute) - 1 < PoolLargest, "an attribute is a block of a slab");
    for (TQlXmlAttribute* Attribute : T->FAttributes.FItems.Span()) {
      if (TQlXmlArena* A = SlabOf(Attribute)->Arena) {
        if (const int64_t N = OwnBlocks(Attribute, A)) {
          Tally.Add(A, N);
          continue;
        }
        DropNameAndText(Attribute, Tally);
        Tally.Add(A);
      } else {
        delete Attribute;
      }
    }
    DropArray(T->FAttributes.FItems, Tally);
  }

  // Everything below Top leaves; Top keeps its (emptied) list of children.
  static void TakeApartBelow(TQlXmlTag* Top, std::vector<TQlXmlTag*>& Work) {
    TArenaTally Tally;
    // A node of an arena: what it holds outside its arena is freed, its arena blocks are counted
    // as given back, and no destructor runs for it.
    auto DropInArena = [&Tally](TQlXmlTag* T, TQlXmlArena* Arena) noexcept {
      TQlXmlFlatContent::Free(T->FFlat);
      DropNameAndText(T, Tally);
      DropAttributes(T, Tally);
      DropArray(T->FChildren, Tally);
      Tally.Add(Arena);
    };
    // The children of each node leave it, this one's first: a childless node of an arena that
    // holds nothing outside it (see LeafBlocks) is only counted; the others go on the work list.
    static_assert(sizeof(TQlXmlTag) - 1 < PoolLargest, "a node is a block of a slab");
    auto TakeChildren = [&Work, &Tally](TQlXmlTag* T) __attribute__((always_inline)) {
      const size_t Pushed = Work.size();
      // The tally's arena and count are kept in locals through the loop: Tally's address goes to
      // calls the compiler may or may not inline, and when it does not, every child costs a load
      // and a store of them around the calls of push_back.
      TQlXmlArena* RunArena = Tally.Arena;
      int64_t RunCount = Tally.Count;
      for (TQlXmlTag* C : T->FChildren.Span()) {
        if (!C->FChildren.data() && !C->FFlat) {
          if (TQlXmlArena* const A = SlabOf(C)->Arena) {
            if (const int64_t N = LeafBlocks(C, A)) {
              if (A != RunArena) [[unlikely]] {
                Tally.Arena = RunArena;
                Tally.Count = RunCount;
                Tally.Flush();
                RunArena = A;
                RunCount = 0;
              }
              RunCount += N;
              continue;
            }
          }
        }
        Work.push_back(C);
      }
      Tally.Arena = RunArena;
      Tally.Count = RunCount;
      // The first child is taken next: the walk then goes through the tree in the order the reader
      // laid it in memory, which the cache streams; the other way it meets every node cold.
      std::reverse(Work.begin() + static_cast<std::ptrdiff_t>(Pushed), Work.end());
      T->FChildren.clear();
    };
    TakeChildren(Top);
    while (!Work.empty()) {
      TQlXmlTag* T = Work.back();
      Work.pop_back();
      if (T->FChildren.data()) TakeChildren(T);
      if (TQlXmlArena* Arena = ArenaOf(T, sizeof(TQlXmlTag)))
        DropInArena(T, Arena);
      else
        delete T;
    }
  }
};

namespace {
// One work list per thread, kept while small: a reader hands over element after element, and
// a project read target by target frees a tag with children for each. Taken while in use, so
// that a tree freed meanwhile makes a list of its own; a tree freed after the thread's list is
// gone (a static one at exit) makes its own too.
constexpr size_t KeptWork = 1024;
struct TSpareWork {
  std::vector<TQlXmlTag*> List;
  ~TSpareWork();
};
thread_local TSpareWork SpareWork;
thread_local bool SpareWorkGone = false;
TSpareWork::~TSpareWork() { SpareWorkGone = true; }

std::vector<TQlXmlTag*> TakeSpareWork() noexcept {
  return SpareWorkGone ? std::vector<TQlXmlTag*>() : std::move(SpareWork.List);
}
void KeepSpareWork(std::vector<TQlXmlTag*>& Work) noexcept {
  if (!SpareWorkGone && Work.capacity() <= KeptWork) SpareWork.List = std::move(Work);
}
}  // namespace

TQlXmlTag::~TQlXmlTag() {
  TQlXmlFlatContent::Free(FFlat);
  // Deep trees are taken apart with a work list instead of nested destructor calls.
  if (FChildren.empty()) return;
  std::vector<TQlXmlTag*> Work = TakeSpareWork();
  Work.reserve(FChildren.size());  // as many as this node's children (mostly the most at once)
  TBreaker::TakeApartBelow(this, Work);
  KeepSpareWork(Work);
}

void TQlXmlTag::TakeApartContent() noexcept {
  TArenaTally Tally;
  // The attributes: as those of a node taken apart with its tree.
  TBreaker::DropAttributes(this, Tally);
  FAttributes.FItems.Abandon();  // counted or freed just now
  TQlXmlFlatContent::Free(FFlat);
  FFlat = nullptr;
  if (!FChildren.data()) return;
  std::vector<TQlXmlTag*> Work = TakeSpareWork();
  TBreaker::TakeApartBelow(this, Work);
  DropArray(FChildren, Tally);
  FChildren.Abandon();
  KeepSpareWork(Work);
}

void XmlDoneWith(const TQlXmlTag* Root, const TQlXmlTag& Tag) noexcept {
  if (!Root || &Tag == Root) return;
  for (const TQlXmlTag* Up = Tag.Owner(); Up; Up = Up->Owner())
    if (Up == Root) {
      const_cast<TQlXmlTag&>(Tag).TakeApartContent();
      return;
    }
}

std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateNamed(WideStringView Name, WideStringView Text) {
  return std::make_unique<TQlXmlTag>(xkElement, Name, Text);
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateDeclaration() {
  return std::make_unique<TQlXmlTag>(xkDeclaration, WideStringView(), WideStringView());
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateDocType(WideStringView Text) {
  return std::make_unique<TQlXmlTag>(xkDocType, WideStringView(), Text);
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateCData(WideStringView Text) {
  return std::make_unique<TQlXmlTag>(xkCData, WideStringView(), Text);
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateWhiteSpace(WideStringView Text) {
  return std::make_unique<TQlXmlTag>(xkWhiteSpace, WideStringView(), Text);
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateComment(WideStringView Text) {
  return std::make_unique<TQlXmlTag>(xkComment, WideStringView(), Text);
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateScript(WideStringView Text) {
  return std::make_unique<TQlXmlTag>(xkScript, WideStringView(), Text);
}
std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateProcessingInstruction(WideStringView Text) {
  return std::make_unique<TQlXmlTag>(xkProcessingInstruction, WideStringView(), Text);
}

std::unique_ptr<TQlXmlTag> TQlXmlTag::CreateText(WideStringView Text, TQlXmlOptions Options) {
  auto T = std::make_unique<TQlXmlTag>(xkText, WideStringView(), WideStringView());
  if (Options & xoSplitWhiteSpace) {
    size_t B = 0, E = Text.size();
    while (B < E && IsXmlSpace(Text[B])) ++B;
    while (E > B && IsXmlSpace(Text[E - 1])) --E;
    if (B > 0 || E < Text.size()) {
      if (Options & xoPreserveWhiteSpace) {
        T->SetLeadingSpace(Text.substr(0, B));
        T->SetTrailingSpace(Text.substr(E));
      }
      Text = Text.substr(B, E - B);
    }
  }
  T->FText.Assign(Text);
  return T;
}

void TQlXmlTag::Changed() {
  if (Kind == xkEmptyElement) {
    Kind = xkElement;
    SetSpaceAfterName({});
  }
}

TQlXmlAttribute* TQlXmlTag::AddAttribute(std::unique_ptr<TQlXmlAttribute> Attribute, bool AtFront) {
  Attribute->SetOwner(this);
  return FAttributes.Insert(std::move(Attribute), AtFront ? 0 : -1);
}

TQlXmlTag* TQlXmlTag::GetChild(int Index) const {
  if (Index < 0 || Index >= GetChildCount()) ListIndexError(Index);  // makes the children
  return FChildren[static_cast<size_t>(Index)];
}

void TQlXmlTag::DeleteChild(int Index) {
  if (Index < 0 || Index >= GetChildCount()) ListIndexError(Index);
  delete FChildren[static_cast<size_t>(Index)];
  FChildren.erase(static_cast<size_t>(Index));
}

namespace {
bool CountsOccurrence(TQlXmlTagKind K) { return K == xkElement || K == xkEmptyElement || K == xkText; }
bool SameOccurrenceClass(TQlXmlTagKind A, TQlXmlTagKind B) {
  const bool EA = A == xkElement || A == xkEmptyElement, EB = B == xkElement || B == xkEmptyElement;
  return A == B || (EA && EB);
}
}  // namespace

int32_t TQlXmlTag::NextOccurrence(const TQlXmlTag& Child, size_t Before) const {
  if (!CountsOccurrence(Child.Kind)) return 0;
  const WideString& Name = Child.Name();
  for (size_t I = std::min(Before, FChildren.size()); I-- > 0;) {
    const TQlXmlTag& S = *FChildren[I];
    // Shared names are one string: the same address is the same name.
    if (SameOccurrenceClass(S.Kind, Child.Kind) && (&S.Name() == &Name || S.Name() == Name))
      return S.Occurrence + 1;
  }
  return 0;
}

TQlXmlTag* TQlXmlTag::AddChildAt(std::unique_ptr<TQlXmlTag> Child, int Index) {
  MakeChildren();
  const bool Append = Index < 0 || Index >= GetChildCount();
  const size_t At = Append ? FChildren.size() : static_cast<size_t>(Index);
  Child->Occurrence = NextOccurrence(*Child, At);
  Child->SetOwner(this);
  FChildren.reserve(FChildren.size() + 1);
  TQlXmlTag* C = Child.release();
  FChildren.insert(At, C);
  return C;
}

TQlXmlTag* TQlXmlTag::AddChild(WideStringView Name) { return AddChildAt(CreateNamed(Name), -1); }

TQlXmlTag* TQlXmlTag::AddChildOrFree(std::unique_ptr<TQlXmlTag> Child, bool FreeIfEmpty) {
  if (FreeIfEmpty && Child->IsEmpty()) return nullptr;
  return AddChildAt(std::move(Child), -1);
}

TQlXmlTag* TQlXmlTag::AddChildBeforeSpace(std::unique_ptr<TQlXmlTag> Child) {
  MakeChildren();
  if (!FChildren.empty() && FChildren.back()->Kind == xkWhiteSpace)
    return AddChildAt(std::move(Child), GetChildCount() - 1);
  return AddChildAt(std::move(Child), -1);
}

const TQlXmlTag* TQlXmlTag::FindChild(WideStringView Name, int AOccurrence,
                                      std::optional<WideStringView> Lang) const {
  if (Name.empty()) return this;
  for (const TQlXmlTag* C : Children()) {
    if (WideStringView(C->Name()) != Name) continue;
    if (AOccurrence != -1 && C->Occurrence != AOccurrence) continue;
    if (Lang && WideStringView(C->GetLang()) != *Lang) continue;
    return C;
  }
  return nullptr;
}

TQlXmlTag* TQlXmlTag::FindChild(WideStringView Name, int AOccurrence, std::optional<WideStringView> Lang) {
  return const_cast<TQlXmlTag*>(static_cast<const TQlXmlTag*>(this)->FindChild(Name, AOccurrence, Lang));
}

WideString TQlXmlTag::ReadChildText(WideStringView Name, WideStringView Default) const {
  const TQlXmlTag* C = FindChild(Name);
  return C ? C->FText.Str() : WideString(Default);
}

WideStringView TQlXmlTag::ReadChildTextView(WideStringView Name, WideStringView Default) const {
  const TQlXmlTag* C = FindChild(Name);
  return C ? C->FText.View() : Default;
}

AnsiString TQlXmlTag::ReadChildAnsiText(WideStringView Name, std::string_view Default) const {
  const TQlXmlTag* C = FindChild(Name);
  return C ? WideToAnsi(C->FText.View(), 0) : AnsiString(Default);
}

WideChar TQlXmlTag::ReadChildChar(WideStringView Name, WideChar Default) const {
  const TQlXmlTag* C = FindChild(Name);
  return C && !C->FText.empty() ? C->FText.View()[0] : Default;
}

int64_t TQlXmlTag::ReadChildInt64(WideStringView Name, int64_t Default) const {
  const TQlXmlTag* C = FindChild(Name);
  int64_t V;
  return C && TryParseInt64(C->FText.View(), V) ? V : Default;
}

bool TQlXmlTag::ReadChildBoolean(WideStringView Name, bool Default) const {
  const TQlXmlTag* C = FindChild(Name);
  if (!C) return Default;
  if (C->FText.View() == u"1") return true;
  if (C->FText.View() == u"0") return false;
  return Default;
}

int64_t TQlXmlTag::ReadInt64(int64_t Default) const {
  int64_t V;
  return TryParseInt64(FText.View(), V) ? V : Default;
}

std::vector<uint8_t> TQlXmlTag::ReadChildHexData(WideStringView Name) const {
  const TQlXmlTag* C = FindChild(Name);
  return C ? C->GetHexData() : std::vector<uint8_t>();
}

AnsiString TQlXmlTag::ReadBinaryString() const {
  const std::vector<uint8_t> Bytes = GetHexData();
  return AnsiString(Bytes.begin(), Bytes.end());
}

void TQlXmlTag::WriteChildText(WideStringView Name, WideStringView Text, bool OmitDefault, WideStringView Default) {
  if (OmitDefault && Text == Default) return;
  if (TQlXmlTag* C = FindChild(Name))
    C->SetItemText(Text);
  else
    AddChildAt(CreateNamed(Name, Text), -1);
}

WideString TQlXmlTag::GetTextWithoutWhitespace() const {
  WideString R;
  R.reserve(FText.size());
  for (WideChar C : FText.View())
    if (!IsXmlSpace(C)) R += C;
  return R;
}

// ---- flat content ----

static_assert(std::is_trivially_copyable_v<TQlXmlFlatElement> && std::is_trivially_copyable_v<TQlXmlFlatAttribute>,
              "a flat content's pieces are copied as bytes");

namespace {
// Blocks of flat contents let go, kept for the next ones by their size in steps: a project that
// loads frees a node's rows (their contents) once it has read them, and the next node's rows take
// the blocks again, which spares the general heap's work for blocks of their size.
constexpr size_t FlatStep = 256;
constexpr size_t FlatSteps = 16;
constexpr size_t FlatKeptBytes = size_t(1) << 20;
struct TFlatBlocks {
  std::vector<void*> Kept[FlatSteps];
  size_t KeptBytes = 0;
  TFlatBlocks() = default;
  TFlatBlocks(const TFlatBlocks&) = delete;
  TFlatBlocks& operator=(const TFlatBlocks&) = delete;
  ~TFlatBlocks();
};
thread_local TFlatBlocks GFlatBlocks;
// Set once the thread's kept blocks are gone (a content freed later goes straight back).
thread_local bool GFlatBlocksGone = false;
TFlatBlocks::~TFlatBlocks() {
  GFlatBlocksGone = true;
  for (auto& Blocks : Kept)
    for (void* Block : Blocks) ::operator delete(Block);
}
}  // namespace

TQlXmlFlatContent* TQlXmlFlatContent::Create(std::span<const TQlXmlFlatElement> Elements,
                                             std::span<const TQlXmlFlatAttribute> Attributes, WideStringView Text,
                                             WideStringView More) {
  const size_t ElementBytes = Elements.size() * sizeof(TQlXmlFlatElement);
  const size_t AttributeBytes = Attributes.size() * sizeof(TQlXmlFlatAttribute);
  const size_t Bytes = sizeof(TQlXmlFlatContent) + ElementBytes + AttributeBytes + (Text.size() + More.size()) * sizeof(WideChar);
  const size_t Steps = (Bytes + FlatStep - 1) / FlatStep;
  char* Block;
  if (Steps < FlatSteps && !GFlatBlocksGone && !GFlatBlocks.Kept[Steps].empty()) {
    Block = static_cast<char*>(GFlatBlocks.Kept[Steps].back());
    GFlatBlocks.Kept[Steps].pop_back();
    GFlatBlocks.KeptBytes -= Steps * FlatStep;
  } else {
    Block = static_cast<char*>(::operator new(Steps < FlatSteps ? Steps * FlatStep : Bytes));
  }
  auto* const Content = new (Block) TQlXmlFlatContent;
  Content->FSteps = Steps;
  Content->FElementCount = Elements.size();
  Content->FAttributeCount = Attributes.size();
  // Plain data, copied as bytes.
  char* To = Block + sizeof(TQlXmlFlatContent);
  if (ElementBytes) std::memcpy(To, Elements.data(), ElementBytes);
  To += ElementBytes;
  if (AttributeBytes) std::memcpy(To, Attributes.data(), AttributeBytes);
  To += AttributeBytes;
  Content->FUnits = reinterpret_cast<const WideChar*>(To);
  if (!Text.empty()) std::memcpy(To, Text.data(), Text.size() * sizeof(WideChar));
  To += Text.size() * sizeof(WideChar);
  if (!More.empty()) std::memcpy(To, More.data(), More.size() * sizeof(WideChar));
  return Content;
}

void TQlXmlFlatContent::Free(TQlXmlFlatContent* Content) noexcept {
  if (!Content) return;
  // Nothing in the block has a destructor to run.
  const size_t Steps = Content->FSteps;
  if (Steps < FlatSteps && !GFlatBlocksGone && GFlatBlocks.KeptBytes + Steps * FlatStep <= FlatKeptBytes) {
    try {
      GFlatBlocks.Kept[Steps].push_back(Content);
      GFlatBlocks.KeptBytes += Steps * FlatStep;
      return;
    } catch (...) {
      // No room to keep it: it goes back to the heap.
    }
  }
  ::operator delete(static_cast<void*>(Content));
}

std::unique_ptr<TQlXmlTag> TQlXmlFlatContent::MakeElement(size_t Index) const {
  const TQlXmlFlatElement& E = Elements()[Index];
  auto Tag = std::make_unique<TQlXmlTag>();
  Tag->Kind = E.Empty ? xkEmptyElement : xkElement;
  Tag->SetName(TQlXmlName(NameOf(E)));
  if (E.BlankAfterName) Tag->SetSpaceAfterName(u" ");
  Tag->Attributes().Reserve(E.AttributeCount);
  for (const TQlXmlFlatAttribute& A : AttributesOf(E))
    Tag->AddAttribute(
        std::make_unique<TQlXmlAttribute>(TQlXmlName(NameOf(A)), ValueOf(A), E.Forms, A.QuoteKind, A.BlankAfter));
  if (!E.Empty) {
    // As the reader holds a text it took in one step with its element.
    Tag->FText.Assign(TextOf(E));
    Tag->HasTextChild = true;
  }
  return Tag;
}

void TQlXmlTag::SetFlatContent(TQlXmlFlatContent* Content) noexcept {
  TQlXmlFlatContent::Free(FFlat);
  FFlat = Content;
}

void TQlXmlTag::MakeChildrenFromFlat() {
  const TQlXmlFlatContent& Flat = *FFlat;
  const size_t Count = Flat.Elements().size();
  // All made before any joins: a failure leaves the content as it was.
  std::vector<std::unique_ptr<TQlXmlTag>> Made;
  Made.reserve(Count);
  for (size_t I = 0; I < Count; ++I) Made.push_back(Flat.MakeElement(I));
  FChildren.reserve(FChildren.size() + Count);
  TQlXmlFlatContent* const Gone = FFlat;
  FFlat = nullptr;
  for (auto& Child : Made) {
    Child->Occurrence = NextOccurrence(*Child, FChildren.size());
    Child->SetOwner(this);
    FChildren.push_back(Child.release());
  }
  TQlXmlFlatContent::Free(Gone);
}

void TQlXmlTag::Assign(const TQlObject& Source) {
  TQlXmlItem::Assign(Source);
  const auto* S = dynamic_cast<const TQlXmlTag*>(&Source);
  if (!S || S == this) return;
  MakeChildren();  // the copies come after the children this tag has
  Kind = S->Kind;
  Enabled = S->Enabled;
  HasTextChild = S->HasTextChild;
  Ordinal = S->Ordinal;
  Occurrence = S->Occurrence;
  FAttributes.Assign(S->FAttributes);
  for (TQlXmlAttribute* A : FAttributes.FItems.Span()) A->SetOwner(this);
  // Copies of the children, level by level, without recursion.
  std::vector<std::pair<const TQlXmlTag*, TQlXmlTag*>> Work{{S, this}};
  while (!Work.empty()) {
    auto [From, To] = Work.back();
    Work.pop_back();
    From->MakeChildren();
    const size_t Count = From->FChildren.size();  // a tag assigned from itself copies once
    To->FChildren.reserve(To->FChildren.size() + Count);
    for (size_t I = 0; I < Count; ++I) {
      const TQlXmlTag& FC = *From->FChildren[I];
      auto Copy = std::make_unique<TQlXmlTag>();
      Copy->TQlXmlItem::Assign(FC);
      Copy->Kind = FC.Kind;
      Copy->Enabled = FC.Enabled;
      Copy->HasTextChild = FC.HasTextChild;
      Copy->Ordinal = FC.Ordinal;
      Copy->Occurrence = FC.Occurrence;
      Copy->FAttributes.Assign(FC.FAttributes);
      for (TQlXmlAttribute* A : Copy->FAttributes.FItems.Span()) A->SetOwner(Copy.get());
      Copy->SetOwner(To);
      To->FChildren.reserve(To->FChildren.size() + 1);
      TQlXmlTag* C = Copy.release();
      To->FChildren.push_back(C);
      if (!FC.FChildren.empty() || FC.FFlat) Work.push_back({&FC, C});
    }
  }
}

}  // namespace ql
