// The numbers the reader gives tags as they close, against the walk of NumberTags over the same
// tree: where the reader says it numbered the tree, every tag holds what the walk gives it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "test_xml_support.h"

namespace ql {
namespace {

using xmltest::Parse;

std::vector<int32_t> Ordinals(const TQlXmlTag& Root) {
  std::vector<int32_t> Result;
  std::function<void(const TQlXmlTag&)> Visit = [&](const TQlXmlTag& T) {
    Result.push_back(T.Ordinal);
    for (int I = 0; I < T.GetChildCount(); ++I) Visit(*T.GetChild(I));
  };
  Visit(Root);
  return Result;
}

std::string Nested(int Depth) {
  std::string Xml;
  for (int I = 0; I < Depth; ++I) Xml += "<n>" + std::string(I % 3 == 0 ? "t" : "") + (I % 5 == 0 ? "<e/>" : "");
  for (int I = 0; I < Depth; ++I) Xml += I % 4 == 0 ? "x</n>" : "</n>";
  return Xml;
}

std::string Wide(int Children) {
  std::string Xml = "<a>";
  for (int I = 0; I < Children; ++I) Xml += I % 3 == 0 ? "<b>" + std::to_string(I) + "</b>" : I % 3 == 1 ? "<c/>" : "t<d> </d>";
  return Xml + "</a>";
}

TEST(XmlTagNumbering, TagsNumberedWhileReadingAreAsTheWalkNumbersThem) {
  constexpr TQlXmlOptions None = 0, Split = xoSplitWhiteSpace, Keep = xoSplitWhiteSpace | xoPreserveWhiteSpace;
  struct TRow {
    const char* Name;
    std::string Input;
    TQlXmlOptions Options;
    const char16_t* RootName;
    bool Numbered;  // the reader numbered the tree (else NumberTags must walk)
  };
  const TRow Rows[] = {
      {"nested", "<a><b><c/></b><d/></a>", None, u"", true},
      {"texts_folded", "<a><b>x</b><c>y</c></a>", None, u"", true},
      {"mixed_content", "<a>x<b/>y<c>z</c>w</a>", None, u"", true},
      {"text_then_element", "<a>text<b>in</b></a>", None, u"", true},
      {"indentation_dropped", "<a>\n  <b>1</b>\n  <c/>\n</a>\n", None, u"", true},
      {"indentation_split", "<a>\n  <b>1</b>\n  <c/>\n</a>\n", Split, u"", true},
      {"white_space_kept", "<a>\n  <b> </b>\n  <c> x </c><d>\t</d>\n</a>", Keep, u"", true},
      {"only_white_space_kept", "<a><b>  </b></a>", Keep, u"", true},
      {"other_kinds", "<a><!--c--><![CDATA[d]]><?p q?><%s%><b/>e</a>", None, u"", true},
      {"nodes_around_root", "<?xml version=\"1.0\"?><!DOCTYPE a><!--x--><a><b/></a><!--after--><z><y/></z>", None,
       u"", true},
      {"text_entities", "<!DOCTYPE a [<!ENTITY e \"text\">]><a>&e;<b>&amp;&e;</b><c>&#65;</c></a>", None, u"", true},
      {"deep", Nested(300), None, u"", true},
      {"wide", Wide(200), Keep, u"", true},
      {"wide_split", Wide(200), Split, u"", true},
      {"markup_copied", "<!DOCTYPE a [<!ENTITY m \"<i>x<j/></i>\">]><a>&m;&m;<b>&m;</b></a>", None, u"", false},
      {"root_after_another_element", "<x><y/></x><a><b/></a>", None, u"a", false},
      {"cut_off", "<a><b>x</b><c>", None, u"", false},
      {"empty_root", "<a/>", None, u"", false},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    TQlXmlFile F{WideString(R.RootName)};
    F.NumberTagsWhileReading = true;
    ASSERT_TRUE(Parse(F, R.Input, R.Options));
    ASSERT_NE(F.Root(), nullptr);
    const int Numbered = F.TagsNumberedWhileReading();
    EXPECT_EQ(Numbered >= 0, R.Numbered);
    const std::vector<int32_t> Read = Ordinals(*F.Root());
    const int Count = F.NumberTags();
    EXPECT_EQ(static_cast<size_t>(Count), Read.size());
    if (Numbered >= 0) {
      EXPECT_EQ(Numbered, Count);
      EXPECT_EQ(Read, Ordinals(*F.Root()));
    }
  }
}

TEST(XmlTagNumbering, OnlyAFileAskedToNumbersTheTags) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<a><b>x</b><c/>y</a>", 0));
  EXPECT_EQ(F.TagsNumberedWhileReading(), -1);
  EXPECT_EQ(Ordinals(*F.Root()), std::vector<int32_t>(4, 0));
}

TEST(XmlTagNumbering, ChangingTheTreeDropsTheNumbersOfTheRead) {
  TQlXmlFile F;
  F.NumberTagsWhileReading = true;
  ASSERT_TRUE(Parse(F, "<a><b/></a>", 0));
  EXPECT_EQ(F.TagsNumberedWhileReading(), 2);
  F.ClearNodes();
  EXPECT_EQ(F.TagsNumberedWhileReading(), -1);
  ASSERT_TRUE(Parse(F, "<a><b/></a>", 0));
  F.SetRoot(F.Root()->GetChild(0));
  EXPECT_EQ(F.TagsNumberedWhileReading(), -1);
}

}  // namespace
}  // namespace ql
