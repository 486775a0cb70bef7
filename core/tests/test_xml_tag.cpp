#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "core/ql_lists.h"
#include "core/time_stamp.h"
#include "core/xml_attribute_values.h"
#include "core/xml_arena.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "test_xml_support.h"

using namespace ql;
using namespace ql::xmltest;

namespace {

const TEnumNames TranslationStatus{"tsNotReady", "tsBestGuess", "tsAutoTranslated", "tsTranslated", "tsQAed", "tsReady"};

std::string AttrText(const TQlXmlAttributes& A, TQlXmlOptions Options = 0) {
  TQlXmlEntities E;
  return WideToUtf8(A.GetAttributesText({}, Options, E));
}

TEST(XmlAttributes, AnEnumValueIsReadableWhereItNumbersOrNamesOneOfTheValues) {
  const struct {
    const char16_t* Value;
    bool Readable;
  } Cases[] = {
      {u"0", true},           {u"5", true},           {u"6", false},         {u"005", true},
      {u"006", false},        {u"000000000", true},   {u"000000006", false}, {u"0000000005", true},
      {u"99999999999999999999", false},               {u"-1", false},        {u"+1", false},
      {u" 1", false},         {u"1 ", false},         {u"", false},          {u"tsReady", true},
      {u"TSREADY", true},     {u"tsready ", false},   {u"ts", false},        {u"\u0661", false},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(XmlEnumValueReadable(C.Value, TranslationStatus), C.Readable) << WideToUtf8(C.Value);
    // Readable exactly where the value read is no stand-in for it.
    if (C.Readable) {
      EXPECT_EQ(XmlEnumValue(C.Value, TranslationStatus, 9), XmlEnumValue(C.Value, TranslationStatus, 8))
          << WideToUtf8(C.Value);
    }
  }
}

TEST(XmlAttributes, WritersOmitDefaultsAndChangeInPlace) {
  TQlXmlAttributes A;
  A.WriteBoolean(u"hint", true, true, true);
  EXPECT_EQ(A.Count(), 0);
  A.WriteBoolean(u"hint", true, false, true);
  A.WriteInteger(u"n", 5, true, 0);
  A.WriteBoolean(u"hint", false, true, true);  // changes the existing one, which keeps its place
  A.WriteFloat(u"f", 0.1, true, 0.0);
  A.WriteFloat(u"g", 0.0, true, 0.0);
  A.WriteEnum(u"status", &TranslationStatus, 3, true, 0);
  A.WriteEnum(u"raw", nullptr, 3, true, 0);
  A.WriteWideChar(u"c", u'\u00E9', true, u'x');
  A.WriteString(u"first", u"v", true, u"", 0);
  EXPECT_EQ(AttrText(A), " first=\"v\" hint=\"0\" n=\"5\" f=\"0.1\" status=\"tsTranslated\" raw=\"3\" c=\"\xC3\xA9\"");
  SetXmlOmitDefaults(false);
  A.WriteInteger(u"zero", 0, true, 0);
  SetXmlOmitDefaults(true);
  EXPECT_EQ(A.ReadString(u"zero"), u"0");
}

TEST(XmlAttributes, ReadersFallBack) {
  TQlXmlTag T;
  for (auto [N, V] : std::vector<std::pair<const char16_t*, const char16_t*>>{
           {u"t", u"true"}, {u"yes", u"yes"}, {u"one", u"1"}, {u"zero", u"0"}, {u"bad", u"12x"}, {u"big", u"99999999999999999999"},
           {u"neg", u"-7"}, {u"f", u"2.5"}, {u"fbad", u"2,5"}, {u"e", u""}, {u"s", u"TSTRANSLATED"}, {u"s3", u"3"},
           {u"sneg", u"-1"}, {u"s99", u"99"}, {u"sfoo", u"foo"}, {u"ts", u"20240305070809"}})
    T.Attributes().InsertString(N, V);
  const TQlXmlAttributes& A = T.Attributes();
  EXPECT_TRUE(A.ReadBoolean(u"t", true));
  EXPECT_FALSE(A.ReadBoolean(u"yes", false));
  EXPECT_TRUE(A.ReadBoolean(u"one", false));
  EXPECT_FALSE(A.ReadBoolean(u"zero", true));
  EXPECT_EQ(A.ReadInteger(u"bad", 9), 0);
  EXPECT_EQ(A.ReadInteger(u"big", 9), 0);
  EXPECT_EQ(A.ReadInteger(u"neg", 9), -7);
  EXPECT_EQ(A.ReadInteger(u"absent", 9), 9);
  EXPECT_DOUBLE_EQ(A.ReadFloat(u"f", 0), 2.5);
  EXPECT_THROW(A.ReadFloat(u"fbad", 0), EConvertError);
  EXPECT_DOUBLE_EQ(A.ReadFloat(u"absent", 1.25), 1.25);
  EXPECT_EQ(A.ReadWideChar(u"e", u'x'), u'\0');
  EXPECT_EQ(A.ReadString(u"absent", u"d"), u"d");
  EXPECT_EQ(A.ReadEnum(u"s", &TranslationStatus, 0), 3);
  EXPECT_EQ(A.ReadEnum(u"s3", &TranslationStatus, 0), 3);
  EXPECT_EQ(A.ReadEnum(u"big", &TranslationStatus, 1), 0);  // a number too large reads as 0
  for (const char16_t* N : {u"sneg", u"s99", u"sfoo", u"absent"}) EXPECT_EQ(A.ReadEnum(N, &TranslationStatus, 1), 1);
  EXPECT_THROW(A.ReadEnum(u"s", nullptr, 0), EConvertError);
  const TDateTime D = A.ReadDateTime(u"ts", 0);
  EXPECT_EQ(DateTimeToTimeStamp(false, D), "20240305070809");
  EXPECT_TRUE(A.Find(u"s3")->IsInteger());
  EXPECT_FALSE(A.Find(u"neg")->IsInteger());
  EXPECT_TRUE(A.Find(u"e")->IsInteger());
}

TEST(XmlAttributes, FindEachFindsWhatFindFinds) {
  const std::u16string Long(100, u'q');  // past the shared names: held by the attribute itself
  const std::vector<std::vector<std::u16string>> Elements = {
      {},
      {u"name"},
      {u"name", u"class", u"status"},
      {u"status", u"name", u"status"},  // a second of a name: the first counts
      {u"stat", u"statu", u"statuS", u"statusx", u"tatus"},
      {Long, u"states", Long + u"r"},
      {u"", u"enabled"},
  };
  static constexpr WideStringView Names[] = {u"status", u"name", u"states", u"enabled", u"class", u"absent"};
  for (const auto& Attributes : Elements) {
    TQlXmlTag T;
    for (size_t I = 0; I < Attributes.size(); ++I)
      T.Attributes().Insert(std::make_unique<TQlXmlAttribute>(Attributes[I], Utf8ToWide(std::to_string(I))));
    const TQlXmlAttribute* Found[std::size(Names)];
    T.Attributes().FindEach(Names, Found);
    for (size_t I = 0; I < std::size(Names); ++I)
      EXPECT_EQ(Found[I], T.Attributes().Find(Names[I])) << Attributes.size() << " attributes, " << WideToUtf8(Names[I]);
    // A long name is found as a short one is.
    const WideStringView LongNames[] = {Long};
    const TQlXmlAttribute* LongFound[1];
    T.Attributes().FindEach(LongNames, LongFound);
    EXPECT_EQ(LongFound[0], T.Attributes().Find(Long));
  }
}

TEST(XmlAttributes, LangGoesFirst) {
  TQlXmlAttributes A;
  A.WriteString(u"id", u"x", true, u"");
  A.SetLang(u"");
  EXPECT_EQ(A.Count(), 1);
  A.SetLang(u"de");
  EXPECT_EQ(AttrText(A), " xml:lang=\"de\" id=\"x\"");
  EXPECT_EQ(A.GetLang(), u"de");
}

TEST(XmlAttributes, AttributesTextKeepsSpacingOnlyWhenPreserving) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<a  k = 'it&apos;s'\n m=\"&#34;\" />", xoPreserveWhiteSpace | xoSplitWhiteSpace));
  const TQlXmlAttributes& A = F.GetNode(0)->Attributes();  // an empty element is never the root
  EXPECT_EQ(AttrText(A, xoPreserveWhiteSpace), " k = 'it&apos;s'\n m=\"&#34;\" ");
  EXPECT_EQ(AttrText(A), " k='it&apos;s' m=\"&#34;\"");
}

TEST(XmlTag, FindChildAndOccurrences) {
  TQlXmlTag T;
  T.AddChild(u"item");
  T.AddChildAt(TQlXmlTag::CreateComment(u"c"));
  auto Empty = TQlXmlTag::CreateNamed(u"item");
  Empty->Kind = xkEmptyElement;
  T.AddChildAt(std::move(Empty));
  T.AddChild(u"Item");
  TQlXmlTag* Third = T.AddChild(u"item");
  Third->SetLang(u"de");
  EXPECT_EQ(T.GetChild(2)->Occurrence, 1);
  EXPECT_EQ(T.GetChild(3)->Occurrence, 0);
  EXPECT_EQ(Third->Occurrence, 2);
  EXPECT_EQ(T.FindChild(u"item", 1), T.GetChild(2));
  EXPECT_EQ(T.FindChild(u"item", -1, u"de"), Third);
  EXPECT_EQ(T.FindChild(u"item", 1, u"de"), nullptr);
  EXPECT_EQ(T.FindChild(u""), &T);
  EXPECT_EQ(T.FindChild(u"ITEM"), nullptr);
  EXPECT_THROW(T.GetChild(5), EListError);
  EXPECT_THROW(T.DeleteChild(-1), EListError);
  EXPECT_EQ(Third->Owner(), &T);
}

TEST(XmlTag, ChildAddersAndTextReaders) {
  TQlXmlTag T;
  T.AddChildAt(TQlXmlTag::CreateWhiteSpace(u"\n"));
  T.AddChildBeforeSpace(TQlXmlTag::CreateNamed(u"n", u"42"));
  EXPECT_EQ(Dump(T), "{n\"42\" _\"\\n\"}");
  EXPECT_EQ(T.AddChildOrFree(TQlXmlTag::CreateNamed(u"e"), true), nullptr);
  T.AddChildOrFree(TQlXmlTag::CreateNamed(u"e"), false);
  T.WriteChildText(u"b", u"1", true, u"1");  // at its default: nothing
  T.WriteChildText(u"b", u"1", false, u"1");
  T.WriteChildText(u"n", u"43", true, u"");
  EXPECT_EQ(T.ReadChildInt64(u"n", 0), 43);
  EXPECT_EQ(T.ReadChildInt64(u"e", 7), 7);
  EXPECT_TRUE(T.ReadChildBoolean(u"b", false));
  EXPECT_TRUE(T.ReadChildBoolean(u"e", true));
  EXPECT_EQ(T.ReadChildChar(u"e", u'z'), u'z');
  EXPECT_EQ(T.ReadChildText(u"missing", u"d"), u"d");
  T.SetText(u" a \u00A0b\t");
  EXPECT_EQ(T.GetTextWithoutWhitespace(), u"ab");
}

// Adding children one by one grows the list by half, not by one: a wide tree is built in
// linear time.
TEST(XmlTag, ManyChildrenAddedOneByOne) {
  TQlXmlTag T;
  for (int I = 0; I < 200000; ++I) T.AddChild(I % 2 ? u"a" : u"b");
  ASSERT_EQ(T.GetChildCount(), 200000);
  EXPECT_EQ(T.GetChild(199999)->Occurrence, 99999);
}

// Runs of blocks cut at once and single blocks, interleaved, across the ends of slabs and while
// other arenas (or none) are current for a while: no two blocks overlap, each lies in an arena
// exactly when one was current, and once all are freed and the arenas let go, none is left.
TEST(XmlTag, RunsOfBlocksAndSingleBlocksNeverOverlap) {
  using TSteps = std::vector<std::pair<char, size_t>>;  // r: run, s: singles, o: other arena, n: none
  const struct {
    const char* Name;
    size_t Bytes;
    TSteps Steps;
    bool ReleaseFirst;  // the arenas are let go before their blocks are freed
  } Rows[] = {
      {"one_run", 88, {{'r', 5}}, false},
      {"runs_across_slab_ends", 88, {{'r', 700}, {'r', 100}, {'r', 3000}}, false},
      {"runs_and_singles_in_turn", 88, {{'s', 1}, {'r', 743}, {'s', 3}, {'r', 2}, {'s', 700}, {'r', 900}}, true},
      {"reloaded_between_runs", 88, {{'r', 600}, {'o', 300}, {'r', 300}, {'n', 5}, {'r', 1000}}, false},
      {"smallest_blocks", 8, {{'r', 10000}, {'s', 5}, {'o', 9000}, {'r', 1}}, true},
      {"largest_pool_blocks", 512, {{'r', 127}, {'s', 1}, {'r', 300}, {'n', 3}}, false},
      {"blocks_of_the_heap", 513, {{'r', 3}, {'s', 2}, {'o', 2}}, false},
  };
  const size_t Alive = XmlArenasAlive();
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    struct TBlock {
      char* At;
      bool InArena;
    };
    std::vector<TBlock> Blocks;
    const size_t Stride = (Row.Bytes + 7) & ~size_t(7);
    bool Many = false;  // a run gave more than one block
    auto Run = [&](size_t N, bool Arena) {
      for (size_t Got = 0; Got < N;) {
        void* First = nullptr;
        const size_t K = XmlAllocateRun(Row.Bytes, N - Got, First);
        ASSERT_GE(K, 1u);
        ASSERT_LE(K, N - Got);
        Many |= K > 1;
        for (size_t I = 0; I < K; ++I) Blocks.push_back({static_cast<char*>(First) + I * Stride, Arena});
        Got += K;
      }
    };
    auto Singles = [&](size_t N, bool Arena) {
      for (size_t I = 0; I < N; ++I) Blocks.push_back({static_cast<char*>(XmlAllocate(Row.Bytes)), Arena});
    };
    const bool Slab = Row.Bytes <= 512;
    TQlXmlArena* Arena = XmlArenaCreate();
    TQlXmlArena* Other = XmlArenaCreate();
    {
      TQlXmlArenaScope Scope(Arena);
      for (const auto& [Step, N] : Row.Steps) {
        if (Step == 'r') Run(N, Slab);
        if (Step == 's') Singles(N, Slab);
        if (Step == 'o' || Step == 'n') {
          TQlXmlArenaScope Inner(Step == 'o' ? Other : nullptr);
          Run(N, Step == 'o' && Slab);
          Singles(2, Step == 'o' && Slab);
        }
      }
    }
    Run(3, false);  // no arena current any more
    EXPECT_EQ(Many, Slab);
    for (size_t I = 0; I < Blocks.size(); ++I) {
      EXPECT_EQ(XmlInArena(Blocks[I].At, Row.Bytes), Blocks[I].InArena) << I;
      std::memset(Blocks[I].At, int(I % 251), Row.Bytes);
    }
    std::vector<TBlock> Sorted = Blocks;
    std::sort(Sorted.begin(), Sorted.end(), [](const TBlock& A, const TBlock& B) { return A.At < B.At; });
    for (size_t I = 1; I < Sorted.size(); ++I) ASSERT_LE(Sorted[I - 1].At + Row.Bytes, Sorted[I].At) << I;
    for (size_t I = 0; I < Blocks.size(); ++I) {
      const std::string Expected(Row.Bytes, char(I % 251));
      ASSERT_EQ(std::memcmp(Blocks[I].At, Expected.data(), Row.Bytes), 0) << I;
    }
    if (Row.ReleaseFirst) {
      XmlArenaRelease(Arena);
      XmlArenaRelease(Other);
    }
    for (const TBlock& B : Blocks) XmlDeallocate(B.At, Row.Bytes);
    if (!Row.ReleaseFirst) {
      EXPECT_EQ(XmlArenasAlive(), Alive + 2);  // held by their holder
      XmlArenaRelease(Arena);
      XmlArenaRelease(Other);
    }
    EXPECT_EQ(XmlArenasAlive(), Alive);
  }
  EXPECT_TRUE(XmlReleasePool());
}

// Trees read into an arena, with leaves of every kind the teardown counts without a visit or
// takes apart (texts in place, in blocks of the arena, of the heap, of the pool after an edit,
// attributes of the arena, of the heap, with their own spaces, added after reading, owned names,
// children), some with a child deleted first: once the file is gone, so is the arena.
TEST(XmlTag, TakingTreesApartGivesTheirArenasBack) {
  const std::string LongName(80, 'n'), HeapText(300, 'h');
  const struct {
    const char* Name;
    std::string Body;
    char Edit;         // the first leaf gets, made outside the arena: 't' a long text, 'a' attributes
    bool DeleteFirst;  // the first child is deleted on its own before the tree goes
    TQlXmlOptions Options = 0;
  } Rows[] = {
      {"texts_in_place", "<a>x</a><b/>y<a>z</a>", 0, false},
      {"texts_in_blocks", "<a>a text longer than seven</a>more than seven units<b/>", 0, false},
      {"texts_of_the_heap", "<a>" + HeapText + "</a>" + HeapText + "<b/>", 0, false},
      {"texts_edited", "<a>a text longer than seven</a><b/>", 't', false},
      {"attributes_and_owned_names", "<a k=\"v\">t</a><" + LongName + ">t</" + LongName + "><b/>", 0, false},
      {"leaf_attributes", "<a k=\"v\" l=\"a value longer than seven\">a text longer than seven</a><b k=\"v\"/>", 0,
       false},
      {"leaf_attribute_of_the_heap", "<a k=\"v\" l=\"" + HeapText + "\"/><b/>", 0, false},
      {"leaf_attribute_owned_name", "<a " + LongName + "=\"v\"/><b/>", 0, false},
      {"leaf_attribute_spaces", "<a k = \"v\"  l=\"a value longer than seven\"/><b  />", 0, false,
       xoPreserveWhiteSpace},
      {"leaf_attributes_added", "<a k=\"v\"/><b/>", 'a', false},
      {"children", "<a><b>a text longer than seven</b><c/></a><b/>", 0, false},
      {"deleted_leaf", "<a>a text longer than seven</a><b/>", 0, true},
      {"deleted_after_edit", "<b/><a>a text longer than seven</a>", 't', true},
  };
  const size_t Alive = XmlArenasAlive();
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    std::string Doc = "<r>";
    for (int I = 0; I < 200; ++I) Doc += Row.Body;
    Doc += "</r>";
    {
      TQlXmlFile F;
      ASSERT_TRUE(Parse(F, Doc, Row.Options));
      TQlXmlTag* Root = F.Root();
      ASSERT_NE(Root, nullptr);
      EXPECT_EQ(XmlArenasAlive(), Alive + 1);
      if (Row.Edit == 't') Root->GetChild(0)->SetText(u"a new text, longer than the old one");
      if (Row.Edit == 'a')
        for (const char16_t* Name : {u"l", u"m", u"n", u"o"})
          Root->GetChild(0)->Attributes().WriteString(Name, u"a value longer than seven", false, u"");
      if (Row.DeleteFirst) Root->DeleteChild(0);
    }
    EXPECT_EQ(XmlArenasAlive(), Alive);
  }
  EXPECT_TRUE(XmlReleasePool());
}

// Elements a reader is done with, taken apart early when it names their tree: only those below
// the root named lose their attributes and children (of every kind the teardown meets), the rest
// of the tree stays as it was, and once the file is gone so is the arena.
TEST(XmlTag, ElementsDoneWithAreTakenApartOnlyBelowTheRootNamed) {
  const std::string LongName(80, 'n'), HeapText(300, 'h');
  const struct {
    const char* Name;
    std::string Body;  // one element, with content
    const char* Scope;  // the root named: "tree": this tree's; "other": another tree's; "none"; "self": the element itself
  } Rows[] = {
      {"attributes", "<a k=\"v\" l=\"a value longer than seven\"/>", "tree"},
      {"attribute_of_the_heap", "<a k=\"" + HeapText + "\">t</a>", "tree"},
      {"owned_names", "<a><" + LongName + " " + LongName + "=\"1\">t</" + LongName + "></a>", "tree"},
      {"children", "<a x=\"1\"><b>a text longer than seven</b><c><d/>text</c>" + HeapText + "</a>", "tree"},
      {"another_tree", "<a k=\"v\"><b/></a>", "other"},
      {"no_scope", "<a k=\"v\"><b/></a>", "none"},
      {"scope_of_the_element", "<a k=\"v\"><b/></a>", "self"},
  };
  const size_t Alive = XmlArenasAlive();
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    std::string Doc = "<r>";
    for (int I = 0; I < 50; ++I) Doc += Row.Body + "<s k=\"v\"><b/></s>";
    Doc += "</r>";
    {
      TQlXmlFile F, Other;
      ASSERT_TRUE(Parse(F, Doc, 0));
      ASSERT_TRUE(Parse(Other, "<o/>", 0));
      TQlXmlTag* Root = F.Root();
      ASSERT_NE(Root, nullptr);
      const bool Taken = std::string(Row.Scope) == "tree";
      for (TQlXmlTag* Child : Root->Children()) {
        if (Child->Name() != u"a") continue;
        const TQlXmlTag* ScopeRoot = std::string(Row.Scope) == "tree"    ? Root
                                     : std::string(Row.Scope) == "other" ? Other.Root()
                                     : std::string(Row.Scope) == "self"  ? Child
                                                                        : nullptr;
        const int Attributes = Child->Attributes().Count(), Children = Child->GetChildCount();
        ASSERT_GT(Attributes + Children, 0);
        XmlDoneWith(ScopeRoot, *Child);
        EXPECT_EQ(Child->Name(), u"a");
        EXPECT_EQ(Child->Attributes().Count(), Taken ? 0 : Attributes);
        EXPECT_EQ(Child->GetChildCount(), Taken ? 0 : Children);
      }
      // The siblings are untouched.
      for (TQlXmlTag* Child : Root->Children()) {
        if (Child->Name() != u"s") continue;
        EXPECT_EQ(Child->Attributes().ReadString(u"k"), u"v");
        EXPECT_EQ(Child->GetChildCount(), 1);
      }
      // Without a tree named nothing more happens.
      XmlDoneWith(nullptr, *Root->GetChild(1));
      EXPECT_EQ(Root->GetChild(1)->GetChildCount(), 1);
    }
    EXPECT_EQ(XmlArenasAlive(), Alive);
  }
  EXPECT_TRUE(XmlReleasePool());
}

// Short texts are copied in two fixed-size moves: every length, from outside and from a piece
// of the text itself, reads back as a plain string would.
TEST(XmlTag, TextAssignOfEveryShortLengthAndOverlap) {
  const WideString Source = u"abcdefghijklmnop";
  for (size_t Length = 0; Length <= 9; ++Length) {
    SCOPED_TRACE(Length);
    TQlXmlText T;
    T.Assign(WideStringView(Source).substr(3, Length));
    EXPECT_EQ(T.Str(), Source.substr(3, Length));
    for (size_t From = 0; From <= Length; ++From) {
      TQlXmlText Own(WideStringView(Source).substr(0, Length));
      const WideString Expected(Own.View().substr(From));
      Own.Assign(Own.View().substr(From));
      EXPECT_EQ(Own.Str(), Expected) << From;
    }
  }
}

// Children appended one by one and in one go: the same list as a plain vector.
TEST(XmlTag, PointerArrayAppendsAsAVector) {
  std::vector<TQlXmlTag*> Tags;
  for (int I = 0; I < 40; ++I) Tags.push_back(reinterpret_cast<TQlXmlTag*>(uintptr_t(16 * (I + 1))));
  for (size_t First = 0; First <= 9; ++First) {
    for (size_t Then : {size_t(0), size_t(1), size_t(7), size_t(30)}) {
      TQlXmlPtrArray<TQlXmlTag> A;
      std::vector<TQlXmlTag*> Expected;
      for (size_t I = 0; I < First; ++I) {
        A.push_back(Tags[I]);
        Expected.push_back(Tags[I]);
      }
      A.append(Tags.data() + First, Then);
      Expected.insert(Expected.end(), Tags.begin() + long(First), Tags.begin() + long(First + Then));
      A.push_back(Tags[39]);
      Expected.push_back(Tags[39]);
      ASSERT_EQ(A.size(), Expected.size());
      EXPECT_GE(A.capacity(), A.size());
      for (size_t I = 0; I < Expected.size(); ++I) EXPECT_EQ(A[I], Expected[I]) << First << " " << Then << " " << I;
      A.clear();  // the array does not own the objects
    }
  }
}

TEST(XmlTag, EmptyElementBecomesElementWhenGivenText) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<a />", xoPreserveWhiteSpace));
  TQlXmlTag* A = F.GetNode(0);
  EXPECT_EQ(A->Kind, xkEmptyElement);
  EXPECT_EQ(A->SpaceAfterName(), u" ");
  A->SetItemText(u"x");
  EXPECT_EQ(A->Kind, xkElement);
  EXPECT_EQ(A->SpaceAfterName(), u"");
}

TEST(XmlTag, CreateTextSplitsOnRequest) {
  auto Keep = TQlXmlTag::CreateText(u" \tx y\n", xoSplitWhiteSpace | xoPreserveWhiteSpace);
  EXPECT_EQ(Keep->Text(), u"x y");
  EXPECT_EQ(Keep->LeadingSpace(), u" \t");
  EXPECT_EQ(Keep->TrailingSpace(), u"\n");
  auto Drop = TQlXmlTag::CreateText(u" x ", xoSplitWhiteSpace);
  EXPECT_EQ(Drop->Text(), u"x");
  EXPECT_EQ(Drop->LeadingSpace(), u"");
  EXPECT_EQ(TQlXmlTag::CreateText(u" x ", 0)->Text(), u" x ");
}

TEST(XmlTag, ByteBlocks) {
  TQlXmlTag T;
  const uint8_t Two[] = {0x0A, 0xFF};
  T.SetHexData(Two, 2);
  EXPECT_EQ(T.Text(), u"0AFF");
  EXPECT_EQ(T.GetHexData(), (std::vector<uint8_t>{0x0A, 0xFF}));
  T.SetText(u"0a ff");  // lower case is no digit here: each counts as its code minus "0"
  EXPECT_EQ(T.GetHexData(), (std::vector<uint8_t>{0x31, 0x96}));
  T.SetText(u"0A\r\n F");  // odd last digit ignored
  EXPECT_EQ(T.ReadBinaryString(), std::string("\x0A", 1));
  std::vector<uint8_t> Block(100);
  for (size_t I = 0; I < Block.size(); ++I) Block[I] = uint8_t(I * 7);
  for (size_t Size : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(100)}) {
    T.SetBase64Data(Block.data(), Size);
    EXPECT_EQ(T.GetBase64Data(), std::vector<uint8_t>(Block.begin(), Block.begin() + Size));
  }
  T.SetBase64Data("abc", 3);
  EXPECT_EQ(T.Text(), u"YWJj");
  T.SetText(u"YW\nJj");
  EXPECT_EQ(T.GetBase64Stream()->DataString(), "abc");
}

TEST(XmlTag, AssignAppendsCopiesAfterExistingChildren) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<src k=\"v\"><a>1</a><b><c/></b></src>", 0));
  TQlXmlTag Target;
  Target.AddChild(u"old");
  Target.Attributes().InsertString(u"gone", u"x");
  Target.Assign(*F.Root());
  EXPECT_EQ(Dump(Target), "src(k=v){old a\"1\" b{c/}}");
  EXPECT_EQ(Target.GetChild(2)->GetChild(0)->Owner(), Target.GetChild(2));
  EXPECT_EQ(Target.Attributes().GetItem(0)->Owner(), &Target);
  auto Copy = QlCast<TQlXmlTag>(F.Root()->Clone());
  EXPECT_EQ(Dump(*Copy), "src(k=v){a\"1\" b{c/}}");
  auto Attr = QlCast<TQlXmlAttribute>(F.Root()->Attributes().GetItem(0)->Clone());
  EXPECT_TRUE(Attr->Equals(*F.Root()->Attributes().GetItem(0)));
  Attr->QuoteKind = 1;
  EXPECT_FALSE(Attr->Equals(*F.Root()->Attributes().GetItem(0)));
}

TEST(XmlTag, SharedAndOwnedNamesBehaveAlike) {
  const std::u16string Long(200, u'n');
  TQlXmlTag A(xkElement, Long, u"");
  TQlXmlTag B(xkElement, u"short", u"");
  A.Assign(B);
  EXPECT_EQ(A.Name(), u"short");
  B.SetName(Long);
  A.Assign(B);
  EXPECT_EQ(A.Name(), Long);
  B.SetName(u"");
  EXPECT_EQ(B.Name(), u"");
  EXPECT_EQ(A.Name(), Long);
}

}  // namespace
