#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/xml_tag.h"

using namespace ql;

// The converter hands the reader's pool back once the loaded tags are gone; it must refuse while
// any block is in use and stay usable afterwards.
TEST(XmlPool, ReleasedOnlyWhileNoBlockIsInUse) {
  ASSERT_TRUE(XmlReleasePool());  // nothing of the pool is alive in this program now
  void* Small = XmlAllocate(24);
  void* Other = XmlAllocate(200);
  std::memset(Small, 1, 24);
  EXPECT_FALSE(XmlReleasePool());
  XmlDeallocate(Small, 24);
  EXPECT_FALSE(XmlReleasePool());
  std::memset(Other, 2, 200);  // still the caller's
  XmlDeallocate(Other, 200);
  EXPECT_TRUE(XmlReleasePool());

  // A tree built after the release lives on fresh chunks.
  {
    std::unique_ptr<TQlXmlTag> Tag = TQlXmlTag::CreateNamed(u"row");
    for (int I = 0; I < 1000; ++I) Tag->AddChild(u"a-rather-long-element-name")->AddChild(u"x");
    EXPECT_FALSE(XmlReleasePool());
    EXPECT_EQ(Tag->GetChildCount(), 1000);
  }
  EXPECT_TRUE(XmlReleasePool());
}
