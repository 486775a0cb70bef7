/*
 * Checks the object lists, stacks and string lists: order, search, growth, ownership and the
 * errors they raise. The object tests fill the containers with TNum, which counts its live
 * instances, and the ListsTest fixture compares that count with zero after the test body has
 * ended. A leak or a double free therefore fails a test even where nothing in its body looks for
 * one. Expected contents are mostly compared through Values, which copies a list's numbers in list
 * order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/ql_lists.h"

using namespace ql;

namespace {

// A value with an identity of its own, so tests can tell equal items apart; counts live ones.
class TNum : public TQlObject {
  QL_CLASS(TNum, TQlObject)

 public:
  // Raised by both constructors below and lowered by the destructor. The implicit copy constructor
  // does not raise it, so copies have to come from Clone, which creates a default instance and
  // then calls Assign.
  static inline int Alive = 0;
  int Value = 0;
  int Id = 0;
  TNum() { ++Alive; }
  TNum(int V, int I = 0) : Value(V), Id(I) { ++Alive; }
  ~TNum() override { --Alive; }
  void Assign(const TQlObject& Source) override {
    if (const auto* N = dynamic_cast<const TNum*>(&Source)) Value = N->Value, Id = N->Id;
  }
  // Leaves Id out, so two items with the same Value are equal and a test can still tell by Id
  // which of them it got.
  bool Equals(const TQlObject& Obj) const override {
    const auto* N = dynamic_cast<const TNum*>(&Obj);
    return N && N->Value == Value;
  }
  // Casts without a check: a list that sorts or searches by this must hold TNum items alone.
  int Compare(const TQlObject& Obj) const override {
    const int Other = static_cast<const TNum&>(Obj).Value;
    return Value < Other ? -1 : (Value > Other ? 1 : 0);
  }
};

std::vector<int> Values(const TMyList& L) {
  std::vector<int> V;
  for (int I = 0; I < L.Count(); ++I) V.push_back(L.ItemAs<TNum>(I)->Value);
  return V;
}

std::vector<int> Values(const TQlItems& L) {
  std::vector<int> V;
  for (int I = 0; I < L.Count(); ++I) V.push_back(L.ItemAs<TNum>(I)->Value);
  return V;
}

// The count is static and shared by the tests, so it is reset before each one. TearDown runs after
// the locals of the test body are gone, when the lists have already freed what they own.
class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override { TNum::Alive = 0; }
  void TearDown() override { EXPECT_EQ(TNum::Alive, 0) << "leaked or freed twice"; }
};

}  // namespace

TEST_F(ListsTest, SortedMyListSearchesAndInsertsByCompare) {
  TMyList L;
  L.Sorted = true;
  for (int V : {5, 1, 9, 3, 7}) L.Add(new TNum(V));
  EXPECT_EQ(Values(L), (std::vector<int>{1, 3, 5, 7, 9}));

  // Equal to the 5 already in the list but with its own Id. In 1, 3, 5, 7, 9 the first place not
  // below 5 is index 2, so the twin lands there and the older item moves to 3.
  auto* Twin = new TNum(5, 42);
  EXPECT_EQ(L.Add(Twin), 2);
  EXPECT_EQ(L.GetItem(2), Twin) << "an equal item goes before the existing one";
  EXPECT_EQ(L.ItemAs<TNum>(3)->Id, 0);

  struct Row { int Probe; bool Found; };
  // Hits both ends and the inside of the list, then misses below, between and above its values,
  // the places where a binary search goes wrong by one.
  for (Row R : {Row{1, true}, Row{9, true}, Row{7, true}, Row{0, false}, Row{4, false}, Row{10, false}}) {
    const int Index = L.IndexOf(TNum(R.Probe));
    if (R.Found)
      EXPECT_EQ(L.ItemAs<TNum>(Index)->Value, R.Probe) << R.Probe;
    else
      EXPECT_EQ(Index, -1) << R.Probe;
  }

  // Index 5 is valid here, as the twin made it six items; the calls are ignored because of Sorted,
  // not because of a bad index.
  L.Exchange(0, 5);
  L.Move(0, 5);
  EXPECT_EQ(Values(L), (std::vector<int>{1, 3, 5, 5, 7, 9})) << "no reordering while sorted";
  // Would turn the list around if it were carried out.
  L.CustomSort([&](int A, int B) { return L.ItemAs<TNum>(B)->Value - L.ItemAs<TNum>(A)->Value; });
  EXPECT_EQ(Values(L), (std::vector<int>{1, 3, 5, 5, 7, 9}));
}

// A list holds its first item in place and takes a block from the second on: edits of every
// kind, in runs that cross from one item to two and through the growths after, leave it as the
// same edits leave a vector, and every item is freed once.
TEST_F(ListsTest, EditsAcrossTheFirstItemAndEachGrowthMatchAVector) {
  // The fixed seed makes a failing run and step repeatable.
  std::mt19937 Random(122);
  for (int Run = 0; Run < 200; ++Run) {
    TMyList L;
    std::vector<int> Model;
    // Gives 1 to 40 steps, so the lengths come round five times in 200 runs and many runs end
    // while the list is still short.
    const int Steps = 1 + Run % 40;
    for (int Step = 0; Step < Steps; ++Step) {
      const int N = static_cast<int>(Model.size());
      const int Value = static_cast<int>(Random() % 1000);
      // An empty list can only be appended to here: the other cases draw an index with % N, which
      // must not be zero.
      switch (N == 0 ? 0 : Random() % 6) {
        case 0:  // appended, also onto a list taken back to none
          L.Add(new TNum(Value));
          Model.push_back(Value);
          break;
        case 1: {  // inserted in order: a sorted list's insertion
          std::vector<int> Sorted = Model;
          std::sort(Sorted.begin(), Sorted.end());
          // The list has to be in order before Sorted is set, since Add then finds the place by
          // comparing. The model is sorted alongside it.
          if (Sorted != Model) {
            L.Sort();
            Model = Sorted;
          }
          L.Sorted = true;
          L.Add(new TNum(Value));
          // lower_bound gives the place before equal values, as the sorted list does.
          Model.insert(std::lower_bound(Model.begin(), Model.end(), Value), Value);
          // Move and Exchange do nothing on a sorted list, so later steps would part from the
          // model if this stayed on.
          L.Sorted = false;
          break;
        }
        case 2: {
          const int At = static_cast<int>(Random() % N);
          L.Delete(At);
          Model.erase(Model.begin() + At);
          break;
        }
        case 3: {
          const int From = static_cast<int>(Random() % N), To = static_cast<int>(Random() % N);
          // To is the index after the item has been taken out: moving 0 to 2 in a, b, c gives b,
          // c, a. Erasing first and then inserting at To does the same to the vector.
          L.Move(From, To);
          const int Moved = Model[From];
          Model.erase(Model.begin() + From);
          Model.insert(Model.begin() + To, Moved);
          break;
        }
        case 4: {  // taken out without being freed
          const int At = static_cast<int>(Random() % N);
          TQlObject* Item = L.GetItem(At);
          // Remove hands the item back to the caller, who has to delete it or the count stays
          // above zero.
          EXPECT_EQ(L.Remove(Item), At);
          delete Item;
          Model.erase(Model.begin() + At);
          break;
        }
        default:
          // Clears in one of four draws, so lists also get the chance to grow long. With one item
          // left, the exchange swaps it with itself.
          if (Random() % 4 == 0) {
            L.Clear();
            Model.clear();
          } else {
            L.Exchange(0, N - 1);
            std::swap(Model.front(), Model.back());
          }
      }
      ASSERT_EQ(Values(L), Model) << "run " << Run << ", step " << Step;
    }
  }
}

TEST_F(ListsTest, UnsortedIndexOfFindsFirstEqualItem) {
  TMyList L;
  L.Add(new TNum(4, 1));
  L.Add(new TNum(8, 2));
  L.Add(new TNum(4, 3));
  TNum Probe(4, 99);
  EXPECT_EQ(L.IndexOf(Probe), 0) << "linear search by Equals, not by identity";
  EXPECT_EQ(L.IndexOf(TNum(6)), -1);
  // Probe equals the items with value 4, but Remove looks for the very object and finds none.
  EXPECT_EQ(L.Remove(&Probe), -1);
  TQlObject* Second = L.GetItem(1);
  EXPECT_EQ(L.Remove(Second), 1);
  delete Second;  // Remove does not free
  EXPECT_EQ(Values(L), (std::vector<int>{4, 4}));
  // Two items are left, so 2 is the first index past the end.
  EXPECT_THROW(L.GetItem(2), EListError);
  EXPECT_THROW(L.Delete(-1), EListError);
}

TEST_F(ListsTest, OwnershipAndAssign) {
  TNum A(1), B(2), C(3);
  {
    TMyList Refs;
    // Has to be off before the list could free an item: A, B and C live on the stack, and deleting
    // them would be undefined behaviour.
    Refs.Owns = false;
    Refs.Add(&A);
    Refs.Add(&B);
    Refs.Add(&C);
    Refs.Delete(2);  // frees nothing: C lives on the stack
    TMyList Copy;
    Copy.Assign(Refs);
    EXPECT_FALSE(Copy.Owns);
    EXPECT_EQ(Copy.GetItem(0), &A) << "a non-owning source gives its references";
    Refs.Clear();
  }  // neither list frees anything
  EXPECT_EQ(TNum::Alive, 3);

  TMyList Owner;
  Owner.Sorted = true;
  Owner.Add(new TNum(2));
  Owner.Add(std::make_unique<TNum>(1));
  TMyList Copy;
  Copy.Assign(Owner);
  EXPECT_TRUE(Copy.Owns && Copy.Sorted);
  EXPECT_NE(Copy.GetItem(0), Owner.GetItem(0)) << "an owning source gives clones";
  EXPECT_TRUE(Copy.Equals(Owner));
  Copy.Delete(0);
  // Three on the stack, two in Owner and the one clone left in Copy.
  EXPECT_EQ(TNum::Alive, 3 + 2 + 1);
  EXPECT_FALSE(Copy.Equals(Owner));

  TQlItems Other;
  // The wrong list type raises, but only after Copy has been emptied; its remaining clone is freed
  // then. Callers that catch this cannot count on the old contents.
  EXPECT_THROW(Copy.Assign(Other), EInvalidCast);
  EXPECT_EQ(Copy.Count(), 0) << "left empty";
  EXPECT_TRUE(TMyList().Equals(TMyList()));
  // Both lists are empty, so the difference in class alone makes them unequal.
  EXPECT_FALSE(TMyList().Equals(Other));
}

TEST_F(ListsTest, MyListSorts) {
  TMyList L;
  for (int V : {3, 1, 2}) L.Add(new TNum(V));
  L.Sort();
  EXPECT_EQ(Values(L), (std::vector<int>{1, 2, 3}));
  // Sorting once does not turn on sorted mode, so a later Add would append again.
  EXPECT_FALSE(L.Sorted);
  L.Sort([](TQlObject* A, TQlObject* B) { return static_cast<TNum*>(B)->Value - static_cast<TNum*>(A)->Value; });
  EXPECT_EQ(Values(L), (std::vector<int>{3, 2, 1}));
  // CustomSort passes indices instead of items, so the comparison looks them up in the list while
  // it is being sorted.
  L.CustomSort([&](int A, int B) { return L.ItemAs<TNum>(A)->Value - L.ItemAs<TNum>(B)->Value; });
  EXPECT_EQ(Values(L), (std::vector<int>{1, 2, 3}));
}

// Many values with duplicates, and a comparison that is no order at all: the sort must neither
// leave the list nor lose or duplicate an item.
TEST_F(ListsTest, SortsAreSafeAndCorrectOnLargeInput) {
  std::mt19937 Random(7);
  TMyList L;
  std::vector<int> Expected;
  for (int I = 0; I < 2000; ++I) {
    // 2000 draws from 300 values must contain duplicates.
    const int V = int(Random() % 300);
    L.Add(new TNum(V));
    Expected.push_back(V);
  }
  L.Sort();
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Values(L), Expected);

  // Answers -1, 0 or 1 at random, even for the same pair. std::sort has undefined behaviour with
  // such a comparison, so the list's own sort must keep its bounds without relying on the answers.
  // No order can be expected afterwards, hence the comparison of the sorted contents.
  L.Sort([&](TQlObject*, TQlObject*) { return int(Random() % 3) - 1; });
  std::vector<int> After = Values(L);
  std::sort(After.begin(), After.end());
  EXPECT_EQ(After, Expected);

  L.CustomSort([&](int, int) { return int(Random() % 3) - 1; });
  EXPECT_EQ(L.Count(), 2000);
}

TEST_F(ListsTest, ItemsSortedBinarySearch) {
  TQlItems Items;
  Items.Sort();  // empty: nothing
  for (int V : {40, 10, 30, 20, 50}) Items.Add(std::make_unique<TNum>(V));
  Items.Sort();
  EXPECT_EQ(Values(Items), (std::vector<int>{10, 20, 30, 40, 50}));
  // IndexOfSorted relies on the Sort above; the value 10 is at index 0, 20 at 1 and so on up to 50
  // at 4.
  for (int I = 0; I < 5; ++I) EXPECT_EQ(Items.IndexOfSorted(TNum((I + 1) * 10)), I);
  for (int Missing : {5, 25, 55}) {
    EXPECT_EQ(Items.IndexOfSorted(TNum(Missing)), -1) << Missing;
    EXPECT_EQ(Items.FindSorted(TNum(Missing)), nullptr);
  }
  EXPECT_EQ(Items.FindSorted(TNum(30)), Items.GetItem(2));
  EXPECT_EQ(Items.IndexOfEqual(TNum(40)), 3);
  EXPECT_EQ(Items.IndexOfEqual(TNum(41)), -1);

  // Insert accepts -1 as an index. After these two calls there are seven items, so 9 is refused
  // for Insert and 7 for GetItem.
  Items.Insert(-1, std::make_unique<TNum>(60));
  Items.Insert(0, std::make_unique<TNum>(0));
  EXPECT_THROW(Items.Insert(9, std::make_unique<TNum>(1)), EListError);
  EXPECT_THROW(Items.GetItem(7), EListError);
  // Clone gives a pointer to the base class; QlCast takes it over and returns it as TQlItems.
  auto Clone = QlCast<TQlItems>(Items.Clone());
  EXPECT_EQ(Values(*Clone), Values(Items));
  EXPECT_NE(Clone->GetItem(0), Items.GetItem(0));
  Items.Delete(0);
  EXPECT_EQ(Items.Count(), 6);
  TMyList NotItems;
  EXPECT_THROW(Clone->Assign(NotItems), EInvalidCast);
  EXPECT_EQ(Clone->Count(), 0);
}

TEST_F(ListsTest, ObjectListAndStack) {
  TQlObjectList List;
  List.Add(new TNum(1));
  List.Add(new TNum(2));
  auto Copy = List.CloneList();
  EXPECT_TRUE(Copy->Equals(List));
  Copy->Delete(1);
  EXPECT_FALSE(Copy->Equals(List));

  TNum Kept(9);
  {
    TQlObjectStack Stack;
    EXPECT_EQ(Stack.Pop(), nullptr);
    EXPECT_EQ(Stack.Peek(), nullptr);
    EXPECT_THROW(Stack.Top(), EListError);
    Stack.Push(new TNum(1));
    Stack.Push(new TNum(2));
    EXPECT_EQ(static_cast<TNum*>(Stack.Top())->Value, 2);
    Stack.Drop();  // frees 2
    // Two in List, one left in Copy, Kept, and the 1 still on the stack.
    EXPECT_EQ(TNum::Alive, 2 + 1 + 1 + 1);
    // Drop goes by the value Owns has when it is called. It is off while Kept is on top and on
    // again before the stack ends, so that the remaining TNum is freed.
    Stack.Owns = false;
    Stack.Push(&Kept);
    Stack.Drop();  // not owned: Kept stays
    Stack.Owns = true;
  }  // frees 1
  EXPECT_EQ(TNum::Alive, 2 + 1 + 1);

  // This stack holds plain references: Kept is a local, and Pop returns the pointer without
  // freeing it.
  TMyStack<TNum> Refs;
  EXPECT_EQ(Refs.Pop(), nullptr);
  Refs.Push(&Kept);
  EXPECT_EQ(Refs.Peek(), &Kept);
  EXPECT_EQ(Refs.Pop(), &Kept);
  EXPECT_EQ(Refs.Count(), 0);
}

TEST(StringStacks, PopOfEmptyGivesEmptyText) {
  TQlStringStack S;
  EXPECT_EQ(S.Pop(), "");
  S.Push("a");
  S.Push("b");
  // Index 0 is the bottom, the oldest entry, while Pop takes the newest.
  EXPECT_EQ(S.Get(0), "a");
  EXPECT_EQ(S.Pop(), "b");
  EXPECT_THROW(S.Get(1), EListError);

  TQlWideStringStack W;
  EXPECT_EQ(W.Pop(), u"");
  W.Push(u"x");
  W.Push(u"y");
  EXPECT_EQ(W.Pop(), u"y");
  EXPECT_EQ(W.Pop(), u"x");
  EXPECT_EQ(W.Pop(), u"");
}

TEST(WideStringList, RangeGrowthSortAndAssign) {
  TQlWideStringList L;
  for (int Bad : {-1, 0}) {
    try {
      L.GetString(Bad);
      FAIL();
    } catch (const ERangeError& E) {
      EXPECT_EQ(E.Message(), u"Out of string list range");
    }
  }
  // Capacity grows by 4 below 5, by 8 up to 8, by 16 above.
  std::vector<int> Capacities;
  // Traced from zero: 4, 8 by another 4, 16 by 8, then 32 and 48 by 16 each. Forty strings need
  // the last step.
  for (int I = 0; I < 40; ++I) {
    L.AddObject(u"s", I);
    if (Capacities.empty() || Capacities.back() != L.Capacity()) Capacities.push_back(L.Capacity());
  }
  EXPECT_EQ(Capacities, (std::vector<int>{4, 8, 16, 32, 48}));
  L.Delete(0);
  // The value equals the index at which the string was added, so 1 at the front shows that values
  // shift down with their strings.
  EXPECT_EQ(L.GetValue(0), 1);
  EXPECT_EQ(L.Count(), 39);

  TQlWideStringList S;
  S.Sorted = true;
  S.AddObject(u"pear", 1);
  S.AddObject(u"apple", 2);
  // "fig" is appended at 2 and then sorted to 1, so the returned index must not be used to reach
  // the string in a sorted list.
  EXPECT_EQ(S.AddObject(u"fig", 3), 2) << "the index before sorting";
  EXPECT_EQ(S.GetString(0), u"apple");
  EXPECT_EQ(S.GetValue(0), 2) << "values move with their strings";
  EXPECT_EQ(S.GetString(2), u"pear");

  TQlWideStringList Copy;
  Copy.Assign(S);
  EXPECT_EQ(Copy.Count(), 3);
  EXPECT_EQ(Copy.GetValue(2), 1);
  Copy.Clear();
  EXPECT_EQ(Copy.Count(), 0);
  EXPECT_EQ(Copy.Capacity(), 0);
}

TEST(ListRegistration, MyListCanBeCreatedByName) {
  // The registry is shared by the whole process: emptied first so earlier registrations cannot
  // help, and again at the end so this one does not reach later tests.
  ResetClassRegistry();
  RegisterListClasses();
  auto Obj = TQlObject::CreateByClassName("TMyList");
  auto* List = dynamic_cast<TMyList*>(Obj.get());
  ASSERT_NE(List, nullptr);
  EXPECT_TRUE(List->Owns);
  EXPECT_FALSE(List->Sorted);
  ResetClassRegistry();
}
