// Lists that own the stored objects they hold, and small stacks of strings and objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/exceptions.h"
#include "core/ql_object.h"
#include "core/ql_string.h"

namespace ql {

// An index outside a list ("List index out of bounds").
QL_EXCEPTION_CLASS(EListError, Exception);
// An index outside a wide string list ("Out of string list range").
QL_EXCEPTION_CLASS(ERangeError, Exception);

// Comparison of two items for Sort: negative, 0 or positive.
using TListSortCompare = std::function<int(TQlObject* Item1, TQlObject* Item2)>;
// Comparison of the items at two indices for CustomSort.
using TListIndexCompare = std::function<int(int Index1, int Index2)>;

// A list of object references that frees its items while Owns is set.
class TQlCustomList {
 public:
  explicit TQlCustomList(bool AOwns = true) : Owns(AOwns) {}
  virtual ~TQlCustomList();
  TQlCustomList(const TQlCustomList&) = delete;
  TQlCustomList& operator=(const TQlCustomList&) = delete;

  bool Owns;

  int Count() const { return static_cast<int>(FItems.size()); }
  TQlObject* GetItem(int Index) const;  // EListError outside the list
  template <class T>
  T* ItemAs(int Index) const { return static_cast<T*>(GetItem(Index)); }
  // Appends; the list takes the item over while it owns its items.
  int Add(TQlObject* Item);
  int Add(std::unique_ptr<TQlObject> Item) { return Add(Item.release()); }
  void Insert(int Index, TQlObject* Item);
  // Frees the item when the list owns it, then removes it.
  void Delete(int Index);
  // Removes the item without freeing it; the caller takes it over.
  TQlObject* Extract(int Index);
  int Remove(TQlObject* Item);
  int IndexOf(const TQlObject* Item) const;
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  // Frees the items, last first, when the list owns them; then empties the list.
  virtual void Clear();

 protected:
  void CheckIndex(int Index) const;
  std::vector<TQlObject*> FItems;
};

class TQlObjectList : public TQlCustomList {
 public:
  using TQlCustomList::TQlCustomList;
  // Clear, then a clone of every source item in order.
  void Assign(const TQlObjectList& Source);
  // Same count and pairwise Equals.
  bool Equals(const TQlObjectList& Other) const;
  std::unique_ptr<TQlObjectList> CloneList() const;
};

// A stack on the end of an object list.
class TQlObjectStack : public TQlCustomList {
 public:
  using TQlCustomList::TQlCustomList;
  ~TQlObjectStack() override;
  virtual int Push(TQlObject* Item);
  // The last item, removed (nullptr when empty); the caller takes it over.
  virtual TQlObject* Pop();
  // Pops and frees the item when the stack owns its items.
  virtual void Drop();
  // The last item; EListError when empty.
  virtual TQlObject* Top() const;
  // The last item or nullptr.
  TQlObject* Peek() const;
};

// An owning list of stored objects with sorted binary search by the items' own order.
class TQlItems : public TQlObject {
  QL_CLASS(TQlItems, TQlObject)

 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TQlObject* GetItem(int Index) const;  // EListError outside the list
  template <class T>
  T* ItemAs(int Index) const { return static_cast<T*>(GetItem(Index)); }
  int Add(std::unique_ptr<TQlObject> Item);
  // Appends for a negative Index, else inserts at Index (EListError beyond the end).
  void Insert(int Index, std::unique_ptr<TQlObject> Item);
  void Delete(int Index);
  std::unique_ptr<TQlObject> Extract(int Index);
  // Index of this very object, or -1.
  int IndexOf(const TQlObject* Item) const;
  // Linear search: the first item that Equals Key, or -1.
  int IndexOfEqual(const TQlObject& Key) const;
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  void Clear() override;

  // Source must be a TQlItems (else the list is left empty and EInvalidCast raised); the items
  // become clones of Source's items.
  void Assign(const TQlObject& Source) override;
  // Sorts by the items' Compare.
  virtual void Sort();
  // Binary search over a list sorted by Compare: Item.Compare(Key) decides; -1 when not found.
  int IndexOfSorted(const TQlObject& Key) const;
  TQlObject* FindSorted(const TQlObject& Key) const;

 protected:
  std::vector<std::unique_ptr<TQlObject>> FItems;
};

// A list of stored objects with an owns-items flag and an optional sorted order.
class TMyList : public TQlObject {
  QL_CLASS(TMyList, TQlObject)

 public:
  TMyList() = default;
  ~TMyList() override;

  bool Owns = true;
  bool Sorted = false;

  int Count() const { return static_cast<int>(FItems.size()); }
  int GetCount() const { return Count(); }
  // EListError outside the list. Inline with Add's append: a scan or a load calls them for every
  // object of a project.
  TQlObject* GetItem(int Index) const {
    if (static_cast<size_t>(static_cast<unsigned>(Index)) >= FItems.size()) [[unlikely]]
      IndexError();
    return FItems[static_cast<size_t>(Index)];
  }
  template <class T>
  T* ItemAs(int Index) const { return static_cast<T*>(GetItem(Index)); }
  // Room for Capacity items, so that a list filled from a known count grows once.
  void Reserve(int Capacity) {
    if (Capacity > Count()) FItems.reserve(static_cast<size_t>(Capacity));
  }

  // Sorted: binary search by Item.Compare(element); unsorted: the first element that Item
  // Equals. -1 when not found.
  int IndexOf(const TQlObject& Item) const;
  // Appends (unsorted) or inserts at its sorted place, before an equal element; the list takes
  // the item over while it owns its items. Returns the index.
  int Add(TQlObject* Item) {
    // Appending into room there is first; growing, and placing in sorted order, out of its way.
    if ((!Sorted || !Item) && FItems.size() != FItems.capacity()) [[likely]] {
      FItems.push_back(Item);
      return Count() - 1;
    }
    return AddSlowly(Item);
  }
  int Add(std::unique_ptr<TQlObject> Item) { return Add(Item.release()); }
  // Add of an item the list owns while it is not sorted (a run of items appended together).
  void Append(TQlObject* Item) { FItems.push_back(Item); }
  // Removes this very item without freeing it; its former index or -1.
  int Remove(TQlObject* Item);
  void Delete(int Index);
  // Nothing while Sorted.
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  void Clear() override;
  // Sorts with Compare, or with the items' own Compare; Sorted is neither needed nor set.
  void Sort(const TListSortCompare& Compare = nullptr);
  // Quicksort over indices that moves items with Exchange (no effect on a sorted list).
  void CustomSort(const TListIndexCompare& CompareMethod);

  // Source must be a TMyList (else EInvalidCast); copies Owns and Sorted, then clones (owning
  // source) or the same references.
  void Assign(const TQlObject& Source) override;
  bool Equals(const TQlObject& Obj) const override;

 private:
  int SearchSorted(const TQlObject& Item, bool& Found) const;
  int AddSlowly(TQlObject* Item);
  [[noreturn]] static void IndexError();

  // The items, the first of them in place: a list of one item (a node's one child, an item's one
  // link; a project of many small targets holds thousands of them) takes no block of its own.
  // As a vector of them, as far as the list uses one.
  class TItems {
   public:
    TItems() = default;
    TItems(const TItems&) = delete;
    TItems& operator=(const TItems&) = delete;
    ~TItems() {
      if (FData != &FInPlace) ::operator delete(FData);
    }
    size_t size() const { return FSize; }
    size_t capacity() const { return FCapacity; }
    bool empty() const { return FSize == 0; }
    TQlObject*& operator[](size_t Index) { return FData[Index]; }
    TQlObject* operator[](size_t Index) const { return FData[Index]; }
    TQlObject** begin() { return FData; }
    TQlObject** end() { return FData + FSize; }
    TQlObject* const* begin() const { return FData; }
    TQlObject* const* end() const { return FData + FSize; }
    TQlObject* back() const { return FData[FSize - 1]; }
    void reserve(size_t Capacity) {
      if (Capacity > FCapacity) Grow(Capacity);
    }
    void push_back(TQlObject* Item) {
      if (FSize == FCapacity) Grow(FSize + 1);
      FData[FSize++] = Item;
    }
    void pop_back() { --FSize; }
    void clear() { FSize = 0; }
    TQlObject** insert(TQlObject** At, TQlObject* Item);
    TQlObject** erase(TQlObject** At);

   private:
    // Room for at least Capacity items: from the place in it to eight, else twice as many.
    void Grow(size_t Capacity);
    TQlObject** FData = &FInPlace;
    uint32_t FSize = 0;
    uint32_t FCapacity = 1;
    TQlObject* FInPlace = nullptr;
  };
  TItems FItems;
};

// A stack of references it never owns.
template <class T = void>
class TMyStack {
 public:
  int Push(T* Item) {
    FItems.push_back(Item);
    return static_cast<int>(FItems.size()) - 1;
  }
  T* Pop() {
    if (FItems.empty()) return nullptr;
    T* Item = FItems.back();
    FItems.pop_back();
    return Item;
  }
  T* Peek() const { return FItems.empty() ? nullptr : FItems.back(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  int GetCount() const { return Count(); }

 private:
  std::vector<T*> FItems;
};

// A stack of 8-bit strings; indexed from the bottom.
class TQlStringStack {
 public:
  void Push(const AnsiString& S) { FItems.push_back(S); }
  // The last string, removed; '' when empty.
  AnsiString Pop();
  int Count() const { return static_cast<int>(FItems.size()); }
  const AnsiString& Get(int Index) const;  // EListError outside the stack
  void Clear() { FItems.clear(); }

 private:
  std::vector<AnsiString> FItems;
};

// Wide strings, each with a 32-bit value.
class TQlWideStringList {
 public:
  TQlWideStringList() = default;
  virtual ~TQlWideStringList() = default;
  TQlWideStringList(const TQlWideStringList& Other) { Assign(Other); }
  TQlWideStringList& operator=(const TQlWideStringList& Other) {
    if (this != &Other) Assign(Other);
    return *this;
  }

  bool Sorted = false;

  int Count() const { return FCount; }
  int Capacity() const { return FCapacity; }
  // ERangeError ("Out of string list range") outside the list.
  const WideString& GetString(int Index) const;
  int32_t GetValue(int Index) const;
  void SetString(int Index, WideStringView S);
  void SetValue(int Index, int32_t Value);
  int Add(WideStringView S) { return AddObject(S, 0); }
  // Appends and returns the index appended at; a sorted list is sorted again afterwards.
  int AddObject(WideStringView S, int32_t Value);
  void Delete(int Index);
  virtual void Clear();
  virtual void Assign(const TQlWideStringList& Source);
  // Quicksort by the locale-aware, case-sensitive comparison.
  virtual void Sort();

 private:
  struct TEntry {
    WideString S;
    int32_t Value = 0;
  };
  void Grow();
  void CheckIndex(int Index) const;
  std::vector<TEntry> FItems;  // size is the capacity; entries at and beyond FCount are unused
  int FCount = 0;
  int FCapacity = 0;
};

class TQlWideStringStack : public TQlWideStringList {
 public:
  int Push(WideStringView S) { return Add(S); }
  // The last string, removed; '' when empty.
  WideString Pop();
};

// Puts a wide string where an object is expected.
class TQlWideStringObject {
 public:
  explicit TQlWideStringObject(WideString S) : Text(std::move(S)) {}
  WideString Text;
};

// Registers the list classes that stored files may name (TMyList).
void RegisterListClasses();

}  // namespace ql
