/*
 * Holds the object lists and stacks of the program and two containers for strings. Ownership comes
 * in two forms: lists of plain pointers free their items only when Owns is set, while TQlItems
 * holds unique pointers. Sorting goes through one quicksort that knows only indices and is given a
 * comparison and an exchange; the binary searches work only on a list already in the order of its
 * items' Compare. Object lists may hold null entries, which the searches and comparisons allow
 * for. Indices count from 0, and a search without a match gives -1.
 */
#include "core/ql_lists.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "core/core_strings.h"
#include "core/str_utils.h"

namespace ql {

namespace {

[[noreturn]] void ListIndexError() { throw EListError(res::SListIndexError); }

// Empties a list, freeing the items it Owns last first; an item's destructor may look at the
// list, so each is taken out before it is freed.
template <class TItems>
void ClearItems(TItems& Items, bool Owns) {
  // The list is tested anew after each delete, so a destructor that takes further items out of it
  // does no harm. Without Owns the objects live on and only the pointers are dropped.
  if (Owns)
    while (!Items.empty()) {
      TQlObject* Item = Items.back();
      Items.pop_back();
      delete Item;
    }
  Items.clear();
}

// Quicksort over indices with a pivot index that follows its item through exchanges. Scans are
// kept inside L..R so that a comparison that is not a consistent order cannot lead them out of
// the list, and the smaller part is sorted recursively to bound the depth.
template <class Compare, class Swap>
void QuickSortIndices(int L, int R, Compare&& Cmp, Swap&& Exchange) {
  while (L < R) {
    // The middle item as pivot splits an already sorted list evenly. P is an index, not a value,
    // because the comparison is given only indices.
    int I = L, J = R, P = L + (R - L) / 2;
    do {
      while (I < R && Cmp(I, P) < 0) ++I;
      while (J > L && Cmp(J, P) > 0) --J;
      // When both scans meet on one item there is nothing to exchange, but both still have to step
      // past it or the loop would not end.
      if (I <= J) {
        if (I != J) Exchange(I, J);
        // If the pivot at index 2 is exchanged with the item at index 4, P has to become 4;
        // otherwise the rest of the pass would compare with another item.
        if (P == I)
          P = J;
        else if (P == J)
          P = I;
        ++I;
        --J;
      }
    } while (I <= J);
    // Recursion takes the smaller part, at most half of the range, and the loop goes on with the
    // larger one. The depth thus stays near the binary logarithm of the count, about 10 for 1000
    // items.
    if (J - L < R - I) {
      QuickSortIndices(L, J, Cmp, Exchange);
      L = I;
    } else {
      QuickSortIndices(I, R, Cmp, Exchange);
      R = J;
    }
  }
}

}  // namespace

// --- TQlCustomList ---

TQlCustomList::~TQlCustomList() { TQlCustomList::Clear(); }

void TQlCustomList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError();
}

// May return null, since null entries can be stored.
TQlObject* TQlCustomList::GetItem(int Index) const {
  CheckIndex(Index);
  return FItems[Index];
}

// With Owns set an object must be listed only once, because each entry is deleted on its own.
int TQlCustomList::Add(TQlObject* Item) {
  FItems.push_back(Item);
  return Count() - 1;
}

void TQlCustomList::Insert(int Index, TQlObject* Item) {
  // An index equal to the count is allowed and appends.
  if (Index < 0 || Index > Count()) ListIndexError();
  FItems.insert(FItems.begin() + Index, Item);
}

void TQlCustomList::Delete(int Index) {
  CheckIndex(Index);
  TQlObject* Item = FItems[Index];
  FItems.erase(FItems.begin() + Index);
  if (Owns) delete Item;
}

// The caller takes over the item, even when the list Owns its items.
TQlObject* TQlCustomList::Extract(int Index) {
  CheckIndex(Index);
  TQlObject* Item = FItems[Index];
  FItems.erase(FItems.begin() + Index);
  return Item;
}

// Takes out the first entry with this address and, unlike Delete, never frees it. Returns the
// index it had, or -1 when it was not listed.
int TQlCustomList::Remove(TQlObject* Item) {
  const int Index = IndexOf(Item);
  if (Index >= 0) FItems.erase(FItems.begin() + Index);
  return Index;
}

// Compares addresses, not contents, so null can be looked for as well.
int TQlCustomList::IndexOf(const TQlObject* Item) const {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

void TQlCustomList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[Index1], FItems[Index2]);
}

void TQlCustomList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  // Both indices are checked before the erase, which leaves the list one shorter.
  CheckIndex(NewIndex);
  TQlObject* Item = FItems[CurIndex];
  FItems.erase(FItems.begin() + CurIndex);
  // NewIndex is the final position: moving 0 to 2 in A B C D first leaves B C D and then gives B C
  // A D.
  FItems.insert(FItems.begin() + NewIndex, Item);
}

void TQlCustomList::Clear() { ClearItems(FItems, Owns); }

// --- TQlObjectList ---

void TQlObjectList::Assign(const TQlObjectList& Source) {
  // Clear would otherwise drop the very items that are to be cloned.
  if (&Source == this) return;
  Clear();
  for (TQlObject* Item : Source.FItems) Add(Item ? Item->Clone() : nullptr);
}

bool TQlObjectList::Equals(const TQlObjectList& Other) const {
  if (Count() != Other.Count()) return false;
  for (int I = 0; I < Count(); ++I) {
    const TQlObject* A = FItems[I];
    const TQlObject* B = Other.FItems[I];
    // The same object, or null in both places, counts as equal without asking Equals. The order of
    // the items matters.
    if (A == B) continue;
    if (!A || !B || !A->Equals(*B)) return false;
  }
  return true;
}

std::unique_ptr<TQlObjectList> TQlObjectList::CloneList() const {
  auto Copy = std::make_unique<TQlObjectList>(true);
  Copy->Assign(*this);
  return Copy;
}

// --- TQlObjectStack ---

TQlObjectStack::~TQlObjectStack() {
  while (Count() > 0) Drop();
}

int TQlObjectStack::Push(TQlObject* Item) { return Add(Item); }

// The caller gets the item whatever Owns says; an empty stack gives null.
TQlObject* TQlObjectStack::Pop() {
  if (FItems.empty()) return nullptr;
  TQlObject* Item = FItems.back();
  FItems.pop_back();
  return Item;
}

void TQlObjectStack::Drop() {
  TQlObject* Item = Pop();
  // On an empty stack Pop has returned null, and deleting null does nothing.
  if (Owns) delete Item;
}

// An empty stack is an error here, while Peek answers it with null.
TQlObject* TQlObjectStack::Top() const {
  if (FItems.empty()) ListIndexError();
  return FItems.back();
}

TQlObject* TQlObjectStack::Peek() const { return FItems.empty() ? nullptr : FItems.back(); }

// --- TQlItems ---

TQlObject* TQlItems::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError();
  return FItems[Index].get();
}

int TQlItems::Add(std::unique_ptr<TQlObject> Item) {
  FItems.push_back(std::move(Item));
  return Count() - 1;
}

void TQlItems::Insert(int Index, std::unique_ptr<TQlObject> Item) {
  // A negative index means append, so the -1 of a failed search can be passed on.
  if (Index < 0) {
    Add(std::move(Item));
    return;
  }
  if (Index > Count()) ListIndexError();
  FItems.insert(FItems.begin() + Index, std::move(Item));
}

// Extract takes the item out first, so its destructor no longer finds it in the list.
void TQlItems::Delete(int Index) { Extract(Index).reset(); }

std::unique_ptr<TQlObject> TQlItems::Extract(int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError();
  // The move leaves an empty pointer in the slot, which the erase then removes.
  std::unique_ptr<TQlObject> Item = std::move(FItems[Index]);
  FItems.erase(FItems.begin() + Index);
  return Item;
}

int TQlItems::IndexOf(const TQlObject* Item) const {
  for (int I = 0; I < Count(); ++I)
    if (FItems[I].get() == Item) return I;
  return -1;
}

// Searches by content: each listed item is asked whether it equals Key, and null entries are
// passed over.
int TQlItems::IndexOfEqual(const TQlObject& Key) const {
  for (int I = 0; I < Count(); ++I)
    if (FItems[I] && FItems[I]->Equals(Key)) return I;
  return -1;
}

void TQlItems::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= Count() || Index2 < 0 || Index2 >= Count()) ListIndexError();
  std::swap(FItems[Index1], FItems[Index2]);
}

void TQlItems::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count() || NewIndex < 0 || NewIndex >= Count()) ListIndexError();
  std::unique_ptr<TQlObject> Item = Extract(CurIndex);
  // Extract has shortened the list, so the highest valid NewIndex is now its end: in a list of
  // four, index 3 inserts behind the remaining three.
  FItems.insert(FItems.begin() + NewIndex, std::move(Item));
}

void TQlItems::Clear() {
  while (!FItems.empty()) {
    // The pointer is moved out and its slot removed before the item is freed at the end of the
    // loop body; the last item goes first.
    std::unique_ptr<TQlObject> Item = std::move(FItems.back());
    FItems.pop_back();
  }
}

void TQlItems::Assign(const TQlObject& Source) {
  if (&Source == this) return;
  Clear();
  const auto* Items = dynamic_cast<const TQlItems*>(&Source);
  // A source of another class ends in EInvalidCast, with this list already emptied.
  if (!Items) throw EInvalidCast(res::SInvalidCast);
  for (const auto& Item : Items->FItems) FItems.push_back(Item ? Item->Clone() : nullptr);
}

void TQlItems::Sort() {
  if (Count() < 2) return;
  QuickSortIndices(
      0, Count() - 1,
      [this](int A, int B) {
        // A null entry counts as equal to everything. That is no consistent order, which the
        // bounded scans of QuickSortIndices allow for.
        if (!FItems[A] || !FItems[B]) return 0;
        return FItems[A]->Compare(*FItems[B]);
      },
      [this](int A, int B) { std::swap(FItems[A], FItems[B]); });
}

// Needs a list sorted by Compare. Among several equal items it returns whichever the halving meets
// first. Looking for 30 in 10 20 30 40: the middle is 1, 20 is less, so Low becomes 2 and the item
// there matches.
int TQlItems::IndexOfSorted(const TQlObject& Key) const {
  int Low = 0, High = Count() - 1;
  while (Low <= High) {
    const int Middle = Low + (High - Low) / 2;
    const TQlObject* Item = FItems[Middle].get();
    // A null entry counts as less than the key, so the search goes on to its right.
    const int C = Item ? Item->Compare(Key) : -1;
    if (C == 0) return Middle;
    if (C < 0)
      Low = Middle + 1;
    else
      High = Middle - 1;
  }
  return -1;
}

TQlObject* TQlItems::FindSorted(const TQlObject& Key) const {
  const int Index = IndexOfSorted(Key);
  return Index < 0 ? nullptr : FItems[Index].get();
}

// --- TMyList ---

TMyList::~TMyList() { TMyList::Clear(); }

void TMyList::TItems::Grow(size_t Capacity) {
  // Leaving the single in-place slot gives room for 8 at once; after that the room doubles, 8 to
  // 16 to 32. Capacity wins if it asks for more.
  const size_t Room = std::max<size_t>(Capacity, FData == &FInPlace ? 8 : size_t(FCapacity) * 2);
  if (Room > UINT32_MAX) throw std::bad_alloc();
  // Allocated before anything is changed, so the list stays as it was if memory runs out.
  auto** Data = static_cast<TQlObject**>(::operator new(Room * sizeof(TQlObject*)));
  if (FSize) std::memcpy(Data, FData, FSize * sizeof(TQlObject*));
  // The in-place slot is part of the list object and must not be given to operator delete.
  if (FData != &FInPlace) ::operator delete(FData);
  FData = Data;
  FCapacity = static_cast<uint32_t>(Room);
}

TQlObject** TMyList::TItems::insert(TQlObject** At, TQlObject* Item) {
  // Taken before Grow, which may move the items to a new block and leave At pointing into the old
  // one.
  const size_t Index = static_cast<size_t>(At - FData);
  if (FSize == FCapacity) Grow(FSize + 1);
  // The ranges overlap, so memmove is needed. Inserting at 1 in a list of four shifts three
  // pointers.
  std::memmove(FData + Index + 1, FData + Index, (FSize - Index) * sizeof(TQlObject*));
  FData[Index] = Item;
  ++FSize;
  return FData + Index;
}

TQlObject** TMyList::TItems::erase(TQlObject** At) {
  // Erasing the last item moves 0 bytes. The room is kept, and the returned place now holds the
  // item that followed.
  std::memmove(At, At + 1, static_cast<size_t>(end() - At - 1) * sizeof(TQlObject*));
  --FSize;
  return At;
}

void TMyList::IndexError() { ListIndexError(); }

// Binary search by Item.Compare(element): the index of an equal element (Found), else the
// place where the search ended.
int TMyList::SearchSorted(const TQlObject& Item, bool& Found) const {
  int Low = 0, High = Count() - 1;
  Found = false;
  while (Low <= High) {
    const int Middle = Low + (High - Low) / 2;
    // A null element counts as less than the item, which sends the search to the right.
    const int C = FItems[Middle] ? Item.Compare(*FItems[Middle]) : 1;
    if (C == 0) {
      Found = true;
      return Middle;
    }
    if (C < 0)
      High = Middle - 1;
    else
      Low = Middle + 1;
  }
  // Inserting here keeps the order: 30 in 10 20 40 passes 20, stops before 40 and returns 2.
  return Low;
}

// A sorted list is searched by Compare, an unsorted one by Equals; for the same answer from both,
// Compare must give 0 exactly for equal items.
int TMyList::IndexOf(const TQlObject& Item) const {
  if (Sorted) {
    bool Found;
    const int Index = SearchSorted(Item, Found);
    return Found ? Index : -1;
  }
  for (int I = 0; I < Count(); ++I)
    if (FItems[I] && Item.Equals(*FItems[I])) return I;
  return -1;
}

int TMyList::AddSlowly(TQlObject* Item) {
  // A list that takes a second item mostly takes more (an item's properties and links come by
  // the dozen): its first block has room for a few (TItems::Grow), sparing the first doublings.
  if (!Sorted || !Item) {
    // Null has no Compare to place it by, so it goes to the end even in a sorted list.
    FItems.push_back(Item);
    return Count() - 1;
  }
  bool Found;
  const int Index = SearchSorted(*Item, Found);
  // Equal items are not refused: the new one is put in front of the equal one that was found.
  FItems.insert(FItems.begin() + Index, Item);
  return Index;
}

// Looks for the address and not for an equal item, so it goes through the whole list even when
// Sorted. The item is not freed.
int TMyList::Remove(TQlObject* Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It == FItems.end()) return -1;
  const int Index = static_cast<int>(It - FItems.begin());
  FItems.erase(It);
  return Index;
}

void TMyList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) ListIndexError();
  TQlObject* Item = FItems[Index];
  FItems.erase(FItems.begin() + Index);
  if (Owns) delete Item;
}

void TMyList::Exchange(int Index1, int Index2) {
  // Moving items by hand would break the order the binary search relies on, so a sorted list
  // ignores the call, before the indices are checked. Move does the same.
  if (Sorted) return;
  if (Index1 < 0 || Index1 >= Count() || Index2 < 0 || Index2 >= Count()) ListIndexError();
  std::swap(FItems[Index1], FItems[Index2]);
}

void TMyList::Move(int CurIndex, int NewIndex) {
  if (Sorted || CurIndex == NewIndex) return;
  if (CurIndex < 0 || CurIndex >= Count() || NewIndex < 0 || NewIndex >= Count()) ListIndexError();
  TQlObject* Item = FItems[CurIndex];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, Item);
}

void TMyList::Clear() { ClearItems(FItems, Owns); }

void TMyList::Sort(const TListSortCompare& Compare) {
  if (Count() < 2) return;
  auto Cmp = [&](int A, int B) {
    // A given Compare also receives null entries and must cope with them. A list with Sorted set
    // must not be put in an order that differs from its items' own Compare, as SearchSorted uses
    // the latter.
    if (Compare) return Compare(FItems[A], FItems[B]);
    if (!FItems[A] || !FItems[B]) return 0;
    return FItems[A]->Compare(*FItems[B]);
  };
  // Swaps directly, because Exchange does nothing on a list with Sorted set.
  QuickSortIndices(0, Count() - 1, Cmp, [this](int A, int B) { std::swap(FItems[A], FItems[B]); });
}

// CompareMethod is given indices and has to read the items there at each call, since they move
// during the sort. The exchanges go through Exchange, so a list with Sorted set keeps its order.
void TMyList::CustomSort(const TListIndexCompare& CompareMethod) {
  if (Count() < 2 || !CompareMethod) return;
  QuickSortIndices(0, Count() - 1, CompareMethod, [this](int A, int B) { Exchange(A, B); });
}

void TMyList::Assign(const TQlObject& Source) {
  if (&Source == this) return;
  // Has to run before Owns is taken from the source: the old items are freed or kept by the old
  // setting.
  Clear();
  const auto* List = dynamic_cast<const TMyList*>(&Source);
  if (!List) throw EInvalidCast(res::SInvalidCast);
  Owns = List->Owns;
  Sorted = List->Sorted;
  // Appended in source order: the source is already in its order.
  for (TQlObject* Item : List->FItems) {
    // An owning source is copied deeply, since two owners of one object would free it twice;
    // otherwise both lists point to the same objects.
    if (List->Owns && Item)
      FItems.push_back(Item->Clone().release());
    else
      FItems.push_back(Item);
  }
}

bool TMyList::Equals(const TQlObject& Obj) const {
  const auto* List = dynamic_cast<const TMyList*>(&Obj);
  // Only the items count; Owns and Sorted may differ.
  if (!List || List->Count() != Count()) return false;
  for (int I = 0; I < Count(); ++I) {
    const TQlObject* A = FItems[I];
    const TQlObject* B = List->FItems[I];
    if (A == B) continue;
    if (!A || !B || !A->Equals(*B)) return false;
  }
  return true;
}

// --- TQlStringStack ---

AnsiString TQlStringStack::Pop() {
  if (FItems.empty()) return {};
  AnsiString S = std::move(FItems.back());
  FItems.pop_back();
  return S;
}

const AnsiString& TQlStringStack::Get(int Index) const {
  if (Index < 0 || Index >= Count()) ListIndexError();
  return FItems[Index];
}

// --- TQlWideStringList ---

void TQlWideStringList::CheckIndex(int Index) const {
  // The limit is FCount and not the size of FItems, which also holds spare entries behind the used
  // ones.
  if (Index < 0 || Index >= FCount) throw ERangeError(res::SStringListRange);
}

const WideString& TQlWideStringList::GetString(int Index) const {
  CheckIndex(Index);
  return FItems[Index].S;
}

int32_t TQlWideStringList::GetValue(int Index) const {
  CheckIndex(Index);
  return FItems[Index].Value;
}

// The order is not restored here, even with Sorted set; AddObject is what sorts.
void TQlWideStringList::SetString(int Index, WideStringView S) {
  CheckIndex(Index);
  FItems[Index].S.assign(S);
}

void TQlWideStringList::SetValue(int Index, int32_t Value) {
  CheckIndex(Index);
  FItems[Index].Value = Value;
}

void TQlWideStringList::Grow() {
  // The capacity goes 0, 4, 8, 16, 32, 48: small steps first, then 16 at a time.
  const int Delta = FCapacity < 5 ? 4 : (FCapacity <= 8 ? 8 : 16);
  FCapacity += Delta;
  // The spare entries exist from now on, so AddObject only fills the next one.
  FItems.resize(FCapacity);
}

int TQlWideStringList::AddObject(WideStringView S, int32_t Value) {
  if (FCount == FCapacity) Grow();
  const int Index = FCount;
  FItems[Index].S.assign(S);
  FItems[Index].Value = Value;
  ++FCount;
  if (Sorted) Sort();
  return Index;
}

void TQlWideStringList::Delete(int Index) {
  CheckIndex(Index);
  std::move(FItems.begin() + Index + 1, FItems.begin() + FCount, FItems.begin() + Index);
  --FCount;
  // After the shift the last used slot is a leftover: A B C without A is B C and a spare slot,
  // which is reset so that it holds no old text.
  FItems[FCount] = TEntry{};
}

void TQlWideStringList::Clear() {
  FItems.clear();
  FItems.shrink_to_fit();
  FCount = 0;
  // FCapacity must match the size of FItems, because AddObject trusts it when it decides whether
  // to grow.
  FCapacity = 0;
}

void TQlWideStringList::Assign(const TQlWideStringList& Source) {
  if (&Source == this) return;
  Clear();
  // Room for exactly the source's strings, so AddObject does not have to grow. Sorted is not taken
  // over; this list's own setting decides whether the copies are sorted.
  FCapacity = Source.FCount;
  FItems.resize(FCapacity);
  for (int I = 0; I < Source.FCount; ++I) AddObject(Source.FItems[I].S, Source.FItems[I].Value);
}

void TQlWideStringList::Sort() {
  // Only the used entries take part, up to FCount - 1. Whole entries are swapped, so each value
  // stays with its string.
  if (FCount <= 1) return;
  QuickSortIndices(
      0, FCount - 1, [this](int A, int B) { return LocaleCompare(FItems[A].S, FItems[B].S, 0, false); },
      [this](int A, int B) { std::swap(FItems[A], FItems[B]); });
}

WideString TQlWideStringStack::Pop() {
  if (Count() == 0) return {};
  // A copy is needed: GetString returns a reference to the entry that Delete then resets.
  WideString S = GetString(Count() - 1);
  Delete(Count() - 1);
  return S;
}

// --- registration ---

void RegisterListClasses() { ClassRegistry().Register(TMyList::StaticClass()); }

}  // namespace ql
