#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/xml_arena.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "test_xml_support.h"

using namespace ql;
using namespace ql::xmltest;

namespace {

const char* const Sample =
    "<?xml version=\"1.0\"?>\r\n<r a=\"a value longer than seven\">\r\n"
    "  <e n=\"1\">a text longer than seven units</e>\r\n"
    "  <e n=\"2\" m='x'>short<b/>mixed content</e>\r\n"
    "  <e n=\"3\"/>\r\n</r>\r\n";

TQlXmlTag* FirstChild(TQlXmlTag* Tag) { return Tag->GetChild(0); }

}  // namespace

TEST(XmlArena, ReaderTreeLivesInItsArenaAndBuiltTagsDoNot) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, Sample, xoSplitWhiteSpace));
  TQlXmlTag* Root = F.Root();
  ASSERT_NE(Root, nullptr);
  EXPECT_TRUE(XmlInArena(Root, sizeof(TQlXmlTag)));
  EXPECT_TRUE(XmlInArena(Root->Attributes().GetItem(0), sizeof(TQlXmlAttribute)));
  EXPECT_TRUE(XmlInArena(FirstChild(Root), sizeof(TQlXmlTag)));
  const std::unique_ptr<TQlXmlTag> Built = TQlXmlTag::CreateNamed(u"x", u"a text longer than seven units");
  EXPECT_FALSE(XmlInArena(Built.get(), sizeof(TQlXmlTag)));
  EXPECT_FALSE(XmlInArena(nullptr, 8));
  EXPECT_FALSE(XmlInArena(Built.get(), 4096));  // larger blocks never come from a slab
}

// Whatever callers change in a tree read by the reader (blocks of the pool among arena blocks,
// arena blocks freed one by one), taking it apart gives every pool block back.
TEST(XmlArena, ChangedTreesGiveEveryPoolBlockBack) {
  using TEdit = void (*)(TQlXmlTag& Root);
  const struct {
    const char* Name;
    bool UsesPool;  // the edit puts blocks of the pool into the tree
    TEdit Edit;
  } Rows[] = {
      {"nothing", false, [](TQlXmlTag&) {}},
      {"built_child_deep_down", true,
       [](TQlXmlTag& R) {
         auto C = TQlXmlTag::CreateNamed(u"built", u"a text longer than seven units");
         C->Attributes().InsertString(u"k", u"a value longer than seven");
         C->AddChild(u"grandchild")->SetText(u"another long text here");
         FirstChild(&R)->AddChildAt(std::move(C));
       }},
      {"long_texts_replaced", true,
       [](TQlXmlTag& R) {
         R.SetText(u"a new text, longer than the old one");
         FirstChild(&R)->SetText(u"x");
         R.GetChild(1)->SetText(u"a text longer than seven, set later");
       }},
      {"attributes_added_and_changed", true,
       [](TQlXmlTag& R) {
         for (int I = 0; I < 20; ++I)
           FirstChild(&R)->Attributes().InsertString(u"k" + Utf8ToWide(std::to_string(I)), u"value number ten and more");
         R.Attributes().WriteString(u"a", u"changed to something long", false, {});
       }},
      {"children_grow_past_their_array", true,
       [](TQlXmlTag& R) {
         for (int I = 0; I < 100; ++I) R.GetChild(1)->AddChild(u"n")->SetText(u"text of the new node");
       }},
      {"children_deleted", false,
       [](TQlXmlTag& R) {
         R.GetChild(1)->DeleteChild(0);
         R.DeleteChild(0);
         R.Attributes().Delete(0);
       }},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    ASSERT_TRUE(XmlReleasePool());  // nothing of the pool is alive in this program now
    {
      TQlXmlFile F;
      ASSERT_TRUE(Parse(F, Sample, xoSplitWhiteSpace));
      Row.Edit(*F.Root());
      EXPECT_EQ(XmlReleasePool(), !Row.UsesPool);  // the reader itself takes nothing from the pool
    }
    EXPECT_TRUE(XmlReleasePool());
  }
}

// The arena tree reads as a copy of it built from the pool.
TEST(XmlArena, TreeEqualsItsPoolCopy) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, Sample, xoPreserveWhiteSpace | xoSplitWhiteSpace));
  auto Copy = std::make_unique<TQlXmlTag>();
  Copy->Assign(*F.Root());
  EXPECT_FALSE(XmlInArena(Copy.get(), sizeof(TQlXmlTag)));
  EXPECT_EQ(Dump(*Copy), Dump(*F.Root()));
  EXPECT_TRUE(Copy->Equals(*F.Root()));
}

// A block cut from the arena during the parse (here by a progress event) stays valid after the
// reader and its tree are gone; the arena goes with the last such block.
TEST(XmlArena, BlocksOutliveTheirReader) {
  std::unique_ptr<TQlXmlTag> Kept;
  {
    TQlXmlFile F;
    F.OnProgress = [&](TQlXmlFile&, int, bool&) {
      if (Kept) return;
      Kept = TQlXmlTag::CreateNamed(u"kept", u"a text longer than seven units");
      Kept->Attributes().InsertString(u"k", u"a value longer than seven");
    };
    ASSERT_TRUE(Parse(F, Sample, xoSplitWhiteSpace));
    ASSERT_TRUE(Kept);
    EXPECT_TRUE(XmlInArena(Kept.get(), sizeof(TQlXmlTag)));
  }
  EXPECT_EQ(Kept->Text(), u"a text longer than seven units");
  EXPECT_EQ(Kept->Attributes().ReadString(u"k"), u"a value longer than seven");
  Kept->AddChild(u"c")->SetText(u"one more long text");
  Kept->SetText(u"and a new one, as long");
  EXPECT_EQ(Kept->GetChild(0)->Text(), u"one more long text");
  Kept.reset();
}

// Elements handed over one by one are freed as they go: no arena holds them.
TEST(XmlArena, PerElementModeUsesNoArena) {
  TQlXmlFile F;
  int Seen = 0;
  F.OnElement = [&](TQlXmlFile&, TQlXmlTag& Tag, int& Action) {
    EXPECT_FALSE(XmlInArena(&Tag, sizeof(TQlXmlTag)));
    ++Seen;
    Action = xeaSkipInto;
  };
  ASSERT_TRUE(Parse(F, Sample, xoSplitWhiteSpace));
  EXPECT_EQ(Seen, 5);
}

// A parse inside a progress event of another (each with its own arena, current in turn on the
// same thread), and a node made in the event after it: each tree is what it is read alone,
// every block is where it belongs, and all of it comes back when the trees go.
TEST(XmlArena, NestedParsesKeepTheirOwnArenas) {
  std::string Large = "<r>";
  for (int I = 0; I < 3000; ++I)
    Large += "<e n=\"" + std::to_string(I) + "\" v=\"a value longer than seven\">a text longer than seven</e>\r\n";
  Large += "</r>";
  std::string Alone;
  {
    TQlXmlFile F;
    ASSERT_TRUE(Parse(F, Large, 0));
    Alone = Dump(*F.Root());
  }
  {
    std::unique_ptr<TQlXmlFile> Inner;
    std::unique_ptr<TQlXmlTag> Made;
    TQlXmlFile Outer;
    int Events = 0;
    Outer.OnProgress = [&](TQlXmlFile&, int, bool&) {
      if (++Events != 500) return;
      Inner = std::make_unique<TQlXmlFile>();
      ASSERT_TRUE(Parse(*Inner, Large, 0));
      Made = TQlXmlTag::CreateNamed(u"made", u"a text longer than seven units");
    };
    ASSERT_TRUE(Parse(Outer, Large, 0));
    ASSERT_TRUE(Inner && Made);
    EXPECT_EQ(Dump(*Outer.Root()), Alone);
    EXPECT_EQ(Dump(*Inner->Root()), Alone);
    EXPECT_TRUE(XmlInArena(Made.get(), sizeof(TQlXmlTag)));
    EXPECT_TRUE(XmlInArena(Inner->Root(), sizeof(TQlXmlTag)));
    EXPECT_EQ(Made->Text(), u"a text longer than seven units");
    // Outside any parse, blocks come from the pool again.
    const std::unique_ptr<TQlXmlTag> After = TQlXmlTag::CreateNamed(u"after");
    EXPECT_FALSE(XmlInArena(After.get(), sizeof(TQlXmlTag)));
  }
  EXPECT_TRUE(XmlReleasePool());
}

// Arenas are made again and again (one for each streamed head of a project): each new one, even
// one made from an arena that went before, starts empty, hands out blocks of its own, and goes
// with its last block, not before. Rounds hold more arenas at once than are kept for reuse, and
// arenas of one block, of several slabs and of so many slabs that their list is not kept.
TEST(XmlArena, ArenasMadeAgainStartEmptyAndGoWithTheirLastBlock) {
  const struct {
    const char* Name;
    int Arenas;  // alive at once
    int Blocks;  // of 256 bytes each (256 to a slab)
  } Rounds[] = {
      {"one_block", 1, 1},         {"one_block_again", 1, 1},     {"many_small", 40, 3},
      {"several_slabs", 5, 1000},  {"long_slab_list", 1, 20000},  {"after_a_long_list", 20, 2},
  };
  for (int Pass = 0; Pass < 2; ++Pass)
    for (const auto& R : Rounds) {
      const size_t AliveBefore = XmlArenasAlive();
      std::vector<std::vector<char*>> Blocks(R.Arenas);
      for (auto& Own : Blocks) {
        TQlXmlArena* Arena = XmlArenaCreate();
        {
          const TQlXmlArenaScope Scope(Arena);
          for (int I = 0; I < R.Blocks; ++I) {
            auto* B = static_cast<char*>(XmlAllocate(256));
            std::memset(B, static_cast<int>(Own.size() & 0x7F), 256);
            Own.push_back(B);
          }
        }
        XmlArenaRelease(Arena);  // the blocks keep it
      }
      EXPECT_EQ(XmlArenasAlive(), AliveBefore + R.Arenas) << R.Name;
      for (const auto& Own : Blocks)
        for (size_t I = 0; I < Own.size(); ++I) {
          EXPECT_TRUE(XmlInArena(Own[I], 256)) << R.Name;
          // No block was cut twice: each still holds what was written into it.
          ASSERT_EQ(Own[I][0], static_cast<char>(I & 0x7F)) << R.Name;
          ASSERT_EQ(Own[I][255], static_cast<char>(I & 0x7F)) << R.Name;
        }
      // All but one block of each arena go: every arena stays; with the last, each goes.
      for (auto& Own : Blocks)
        for (size_t I = 1; I < Own.size(); ++I) XmlDeallocate(Own[I], 256);
      EXPECT_EQ(XmlArenasAlive(), AliveBefore + R.Arenas) << R.Name;
      for (auto& Own : Blocks) XmlDeallocate(Own[0], 256);
      EXPECT_EQ(XmlArenasAlive(), AliveBefore) << R.Name;
    }
  // An arena let go with no block cut goes at once.
  const size_t AliveBefore = XmlArenasAlive();
  XmlArenaRelease(XmlArenaCreate());
  EXPECT_EQ(XmlArenasAlive(), AliveBefore);
}

// Under the address checker the pool's and the arenas' free memory is poisoned: a block freed
// twice is reported, and so is a read of a freed block or past a block into a slab's free rest.
TEST(XmlArena, UnderTheAddressCheckerFreeMemoryIsPoisonedAndWrongFreesAreReported) {
#ifndef QL_ADDRESS_CHECKER
  GTEST_SKIP() << "built without the address checker";
#else
  const struct {
    const char* Name;
    void (*Fault)();
    const char* Report;
  } Cases[] = {
      {"PoolBlockFreedTwice", [] { void* B = XmlAllocate(24); XmlDeallocate(B, 24); XmlDeallocate(B, 24); },
       "XML pool: the block at .* is given back while it is not in use"},
      {"ArenaBlockFreedTwice",
       [] {
         TQlXmlArena* Arena = XmlArenaCreate();
         void* B;
         {
           const TQlXmlArenaScope Scope(Arena);
           B = XmlAllocate(40);
         }
         XmlDeallocate(B, 40);
         XmlDeallocate(B, 40);
       },
       "given back while it is not in use"},
      {"PoolBlockReadAfterFree",
       [] {
         auto* B = static_cast<volatile char*>(XmlAllocate(32));
         XmlDeallocate(const_cast<char*>(B), 32);
         (void)B[8];
       },
       "use-after-poison"},
      {"ReadPastAnArenaBlock",
       [] {
         TQlXmlArena* Arena = XmlArenaCreate();
         const TQlXmlArenaScope Scope(Arena);
         auto* B = static_cast<volatile char*>(XmlAllocate(16));
         (void)B[16];
       },
       "use-after-poison"},
      {"ReadOfATreeFreedWithItsArena",
       [] {
         const volatile char* Node = nullptr;
         {
           TQlXmlFile F;
           if (!Parse(F, Sample, xoSplitWhiteSpace)) return;
           Node = reinterpret_cast<const volatile char*>(FirstChild(F.Root()));
         }
         (void)Node[0];
       },
       "use-after-poison"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& Case : Cases) EXPECT_DEATH(Case.Fault(), Case.Report) << Case.Name;
#endif
}
