#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/task.h"
#include "core/task_ui.h"
#include "core/text_file.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "test_peer_tools.h"
#include "test_xml_support.h"

using namespace ql;
using namespace ql::xmltest;

namespace {

constexpr TQlXmlOptions None = 0;
constexpr TQlXmlOptions Keep = xoPreserveWhiteSpace;
constexpr TQlXmlOptions Split = xoSplitWhiteSpace;

struct TTreeRow {
  const char* Name;
  const char* Input;
  TQlXmlOptions Options;
  const char* Expected;  // DumpNodes
};

// The tree the reader builds, node by node, for the shapes its users meet.
const TTreeRow TreeRows[] = {
    {"text_folds_into_element", "<a>x</a>", None, "a\"x\""},
    {"mixed_content_keeps_text_nodes", "<a>x<b/>y</a>", None, "a{#\"x\" b/ #\"y\"}"},
    {"indentation_dropped", "<a>\n  <b>1</b>\n</a>", None, "a{b\"1\"}"},
    {"indentation_kept_as_nodes", "<a>\n  <b>1</b>\n</a>", Keep, "a{_\"\\n  \" b\"1\" _\"\\n\"}"},
    {"two_spaces_none", "<a>  </a>", None, "a\"  \""},
    {"two_spaces_kept", "<a>  </a>", Keep, "a\"  \""},
    {"two_spaces_split", "<a>  </a>", Split, "a\"  \""},
    {"split_cuts_text", "<a> x </a>", Split, "a\"x\""},
    {"no_split_keeps_text", "<a> x </a>", None, "a\" x \""},
    {"end_tag_name_not_compared", "<a></b><c/>", None, "a c/"},
    {"stray_end_tag_at_top", "</x><a/>", None, "a/"},
    {"references_in_text", "<a>&lt;&#65;&#x42;&amp;&quot;</a>", None, "a\"<AB&\\\"\""},
    {"surrogate_pair_reference", "<a>&#x1F600;</a>", None, "a\"\xF0\x9F\x98\x80\""},
    {"references_in_attribute", "<a k=\"&lt;&#38;x&apos;\"/>", None, "a/(k=<&x')"},
    {"single_quotes_and_spaces", "<a k = 'v' m=\"w\" />", None, "a/(k=v,m=w)"},
    {"cdata_kept_verbatim", "<a><![CDATA[<x>&amp;]]></a>", None, "a{C\"<x>&amp;\"}"},
    {"comment_and_element", "<a><!-- c --><b/></a>", None, "a{!\" c \" b/}"},
    {"processing_instruction", "<?xml-stylesheet href='s.css'?><a/>", None, "P\"xml-stylesheet href='s.css'\" a/"},
    {"declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", None, "?(version=1.0,encoding=utf-8) a/"},
    {"script_block", "<a><% x %></a>", None, "a{%\" x \"}"},
    {"other_declaration_skipped", "<!ELEMENT a ANY><a/>", None, "a/"},
    {"doctype_internal_entity_markup",
     "<!DOCTYPE a [<!ENTITY e \"<b>v</b>\">]><a>&e;</a>", None,
     "D\"a [<!ENTITY e \\\"<b>v</b>\\\">]\" a{b\"v\"}"},
    {"doctype_single_quoted_value", "<!DOCTYPE a [<!ENTITY e 'it \"is\"'>]><a>&e;</a>", None,
     "D\"a [<!ENTITY e 'it \\\"is\\\"'>]\" a\"it \\\"is\\\"\""},
    {"missing_comment_end", "<a><!-- x", None, "a{!\" x\"}"},
    {"missing_cdata_end", "<a><![CDATA[x", None, "a{C\"x\"}"},
    {"lt_inside_attribute_value", "<a k=\"1<2\">t</a>", None, "a(k=1<2)\"t\""},
    {"gt_inside_attribute_value", "<a k=\"x>y\" m=\"2\"/>", None, "a/(k=x>y,m=2)"},
    {"windows_path_kept", "<t file=\"C:\\Projects\\App\\App.exe\"/>", None, "t/(file=C:\\Projects\\App\\App.exe)"},
    // An element's first text, and what may follow it.
    {"text_then_skipped_markup", "<a>x<!y>z</a>", None, "a{#\"x\" #\"z\"}"},
    {"text_then_comment", "<a>x<!--c--></a>", None, "a{#\"x\" !\"c\"}"},
    {"text_left_open", "<a>x", None, "a{#\"x\"}"},
    {"texts_left_open_nested", "<a>x<b>y", None, "a{#\"x\" b{#\"y\"}}"},
    {"text_then_kept_space", "<a>x<b/> </a>", Keep, "a{#\"x\" b/ _\" \"}"},
    {"text_split_and_kept", "<a> x <b/></a>", Split | Keep, "a{#\"x\" b/}"},
    {"text_in_each_of_siblings", "<a><b>1</b><b>2</b><c>3</c></a>", None, "a{b\"1\" b\"2\" c\"3\"}"},
    {"text_with_attributes", "<a k=\"v\">t</a>", Split, "a(k=v)\"t\""},
    {"split_cuts_trailing_space", "<a><b>x </b></a>", Split, "a{b\"x\"}"},
    {"no_split_keeps_trailing_space", "<a><b>x </b></a>", None, "a{b\"x \"}"},
    {"leading_space_kept_in_text", "<a><b> x</b></a>", Keep, "a{b\" x\"}"},
};

class TreeTest : public testing::TestWithParam<TTreeRow> {};

TEST_P(TreeTest, Builds) {
  const TTreeRow& Row = GetParam();
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, Row.Input, Row.Options));
  EXPECT_EQ(DumpNodes(F), Row.Expected);
}

INSTANTIATE_TEST_SUITE_P(Xml, TreeTest, testing::ValuesIn(TreeRows),
                         [](const testing::TestParamInfo<TTreeRow>& I) { return std::string(I.param.Name); });

TEST(XmlReader, RootIsTheFirstElementOfTheExpectedName) {
  TQlXmlFile Full(u"document");
  ASSERT_TRUE(Parse(Full, "<!-- x --><other></other><document></document>", None));
  ASSERT_NE(Full.Root(), nullptr);
  EXPECT_EQ(Full.Root()->Name(), u"document");
  EXPECT_EQ(Full.NodeCount(), 3);
}

TEST(XmlReader, NamesThatTakeTurnsAreReadAsWritten) {
  // Names alike in length and in their first, middle and last letters, in turn and in every
  // order: each is read as it stands, however the reader keeps the names it met last.
  const std::vector<std::string> Names = {"class", "chars", "cxaxs", "clads", "class", "cxaxs", "chars", "chars"};
  std::string Text = "<r>";
  for (size_t I = 0; I < Names.size(); ++I) {
    Text += "<" + Names[I] + " " + Names[(I + 1) % Names.size()] + "=\"1\"";
    if (Names[(I + 2) % Names.size()] != Names[(I + 1) % Names.size()]) Text += " " + Names[(I + 2) % Names.size()] + "=\"2\"";
    Text += "/>";
  }
  Text += "</r>";
  TQlXmlFile F(u"r");
  ASSERT_TRUE(Parse(F, Text, None));
  ASSERT_NE(F.Root(), nullptr);
  const auto& Children = F.Root()->Children();
  ASSERT_EQ(Children.size(), Names.size());
  for (size_t I = 0; I < Names.size(); ++I) {
    const TQlXmlTag& E = *Children[I];
    EXPECT_EQ(WideToUtf8(E.Name()), Names[I]);
    ASSERT_GE(E.Attributes().Count(), 1);
    EXPECT_EQ(WideToUtf8(E.Attributes().GetItem(0)->Name()), Names[(I + 1) % Names.size()]) << I;
    if (E.Attributes().Count() > 1) {
      EXPECT_EQ(WideToUtf8(E.Attributes().GetItem(1)->Name()), Names[(I + 2) % Names.size()]) << I;
    }
  }
}

TEST(XmlReader, KeepsSourceShapeForWritingBack) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<a  k = 'v'\tm=\"w\" >  x  </a >", Keep | Split));
  const TQlXmlTag* A = F.Root();
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(A->SpaceAfterName(), u"  ");
  EXPECT_EQ(A->SpaceInEndTag(), u" ");
  EXPECT_EQ(A->Text(), u"x");
  EXPECT_EQ(A->LeadingSpace(), u"  ");
  EXPECT_EQ(A->TrailingSpace(), u"  ");
  const TQlXmlAttribute* K = A->Attributes().Find(u"k");
  ASSERT_NE(K, nullptr);
  EXPECT_EQ(K->QuoteKind, 1);
  EXPECT_EQ(K->SpaceBeforeEquals(), u" ");
  EXPECT_EQ(K->SpaceAfterEquals(), u" ");
  EXPECT_EQ(K->SpaceAfter(), u"\t");
  EXPECT_EQ(K->Owner(), A);
  EXPECT_EQ(A->Attributes().Find(u"m")->QuoteKind, 0);
}

// The usual attribute (name="value", one blank or none after it) and the shapes beside it: each
// keeps its quote, its value and every piece of white space around it.
TEST(XmlReader, AttributeShapesKeepTheirWhiteSpace) {
  const struct {
    const char* Tag;  // the start tag's attributes, before "/>"
    TQlXmlOptions Options;
    const char16_t* Value;  // of the first attribute
    uint8_t Quote;
    const char16_t *BeforeEquals, *AfterEquals, *After, *Leading, *Trailing;
    int Count;
  } Rows[] = {
      {"a=\"v\"", None, u"v", 0, u"", u"", u"", u"", u"", 1},
      {"a='v' b=\"w\"", None, u"v", 1, u"", u"", u" ", u"", u"", 2},
      {"a=\"v\"  b=\"w\"", None, u"v", 0, u"", u"", u"  ", u"", u"", 2},
      {"a=\"v\"\tb=\"w\"", None, u"v", 0, u"", u"", u"\t", u"", u"", 2},
      {"a=\"v\" \nb=\"w\"", None, u"v", 0, u"", u"", u" \n", u"", u"", 2},
      {"a=\"v\"\xC2\xA0" "b=\"w\"", None, u"v", 0, u"", u"", u"\u00A0", u"", u"", 2},
      {"a=\"v\" \xC2\xA0" "b=\"w\"", None, u"v", 0, u"", u"", u" \u00A0", u"", u"", 2},
      {"a=\"v\" ", None, u"v", 0, u"", u"", u" ", u"", u"", 1},
      {"a =\"v\"", None, u"v", 0, u" ", u"", u"", u"", u"", 1},
      {"a= 'v'", None, u"v", 1, u"", u" ", u"", u"", u"", 1},
      {"a=\"it's\"", None, u"it's", 0, u"", u"", u"", u"", u"", 1},
      {"a='say \"x\"'", None, u"say \"x\"", 1, u"", u"", u"", u"", u"", 1},
      {"a=\"\"", None, u"", 0, u"", u"", u"", u"", u"", 1},
      {"a=\" v \"", None, u" v ", 0, u"", u"", u"", u"", u"", 1},
      {"a=\" v \"", Split, u"v", 0, u"", u"", u"", u"", u"", 1},
      {"a=\" v\xC2\xA0\" b='w'", Split | Keep, u"v", 0, u"", u"", u" ", u" ", u"\u00A0", 2},
      {"a=\"a long value of many units\" b='w'", None, u"a long value of many units", 0, u"", u"", u" ", u"", u"", 2},
      // No attribute begins with "?".
      {"?a=\"v\"", None, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Tag);
    TQlXmlFile F;
    ASSERT_TRUE(Parse(F, std::string("<r ") + Row.Tag + "/>", Row.Options));
    ASSERT_GE(F.NodeCount(), 1);
    const TQlXmlTag& R = *F.GetNode(0);
    ASSERT_EQ(R.Attributes().Count(), Row.Count);
    if (!Row.Count) continue;
    EXPECT_EQ(R.Kind, xkEmptyElement);
    const TQlXmlAttribute& A = *R.Attributes().GetItem(0);
    EXPECT_EQ(A.Name(), u"a");
    EXPECT_EQ(A.Owner(), &R);
    EXPECT_TRUE(A.GetValue() == Row.Value);
    EXPECT_EQ(A.QuoteKind, Row.Quote);
    EXPECT_TRUE(A.SpaceBeforeEquals() == Row.BeforeEquals);
    EXPECT_TRUE(A.SpaceAfterEquals() == Row.AfterEquals);
    EXPECT_TRUE(A.SpaceAfter() == Row.After);
    EXPECT_TRUE(A.LeadingSpace() == Row.Leading);
    EXPECT_TRUE(A.TrailingSpace() == Row.Trailing);
    EXPECT_FALSE(A.RawControls);
    if (Row.Count == 2) {
      EXPECT_TRUE(R.Attributes().GetItem(1)->GetValue() == u"w");
    }
  }
}

TEST(XmlReader, OccurrencesCountSameNamedSiblings) {
  // Wide elements go through the counting map; the result must be the same.
  for (int Count : {3, 200}) {
    std::string Xml = "<r>";
    for (int I = 0; I < Count; ++I) Xml += "<item/><!--c--><other>t</other>";
    Xml += "</r>";
    TQlXmlFile F;
    ASSERT_TRUE(Parse(F, Xml, None));
    const TQlXmlTag* R = F.Root();
    ASSERT_EQ(R->GetChildCount(), Count * 3);
    for (int I = 0; I < Count; ++I) {
      EXPECT_EQ(R->GetChild(3 * I)->Occurrence, I);
      EXPECT_EQ(R->GetChild(3 * I + 1)->Occurrence, 0);
      EXPECT_EQ(R->GetChild(3 * I + 2)->Occurrence, I);
    }
    EXPECT_EQ(R->FindChild(u"item", 1), R->GetChild(3));
  }
}

TEST(XmlReader, OccurrencesOfTextsApartFromElements) {
  // Mixed content: texts count among texts, elements among elements, also in wide elements.
  for (int Count : {3, 200}) {
    std::string Xml = "<r>";
    for (int I = 0; I < Count; ++I) Xml += "t<e/>";
    Xml += "</r>";
    TQlXmlFile F;
    ASSERT_TRUE(Parse(F, Xml, None));
    const TQlXmlTag* R = F.Root();
    ASSERT_EQ(R->GetChildCount(), Count * 2);
    for (int I = 0; I < Count; ++I) {
      EXPECT_EQ(R->GetChild(2 * I)->Kind, xkText);
      EXPECT_EQ(R->GetChild(2 * I)->Occurrence, I);
      EXPECT_EQ(R->GetChild(2 * I + 1)->Occurrence, I);
    }
  }
}

TEST(XmlReader, OccurrencesInWideElementsOfManyKinds) {
  // More kinds of child than the counters kept at hand, names shared and names too long to be
  // shared: each child's occurrence is the number of earlier siblings of its name and kind.
  const std::string Long(80, 'n');
  const std::vector<std::string> Pieces = {"<a/>", "<b/>", "t", "<c/>", "<" + Long + "/>", "<a/>", "<" + Long + "x/>"};
  std::string Xml = "<r>";
  std::vector<std::string> Keys;
  for (int I = 0; I < 300; ++I) {
    const std::string& P = Pieces[size_t(I * 3 + I / 7) % Pieces.size()];
    if (P == "t" && !Keys.empty() && Keys.back() == "#") continue;  // two texts would be one
    Xml += P;
    Keys.push_back(P == "t" ? "#" : P);
  }
  Xml += "</r>";
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, Xml, None));
  const TQlXmlTag* R = F.Root();
  ASSERT_EQ(R->GetChildCount(), int(Keys.size()));
  std::map<std::string, int> Seen;
  for (size_t I = 0; I < Keys.size(); ++I) EXPECT_EQ(R->GetChild(int(I))->Occurrence, Seen[Keys[I]]++) << I;
}

TEST(XmlReader, NumberTagsChildrenFirst) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<a><b><c/></b><d/></a>", None));
  EXPECT_EQ(F.NumberTags(), 4);
  const TQlXmlTag* A = F.Root();
  EXPECT_EQ(A->GetChild(0)->GetChild(0)->Ordinal, 0);
  EXPECT_EQ(A->GetChild(0)->Ordinal, 1);
  EXPECT_EQ(A->GetChild(1)->Ordinal, 2);
  EXPECT_EQ(A->Ordinal, 3);
  TQlXmlFile NoRoot(u"x");
  ASSERT_TRUE(Parse(NoRoot, "<a/>", None));
  EXPECT_EQ(NoRoot.NumberTags(), 0);
}

TEST(XmlReader, InputEndingInsideAnElementIsMarkedTruncated) {
  struct Row { const char* Name; const char* Input; bool Truncated; };
  const Row Rows[] = {
      {"whole", "<document><target name=\"t\"/></document>", false},
      {"inside_element", "<document><target name=\"t\"><node>x", true},
      {"inside_start_tag", "<document><target", true},
      {"inside_comment", "<a><!-- x", true},
      {"inside_root_end_tag", "<a><b/></a", true},
      {"after_root", "<a></a><!-- x", false},
  };
  for (const Row& R : Rows) {
    TQlXmlFile F;
    ASSERT_TRUE(Parse(F, R.Input, None)) << R.Name;
    EXPECT_EQ(F.Truncated, R.Truncated) << R.Name;
  }
}

TEST(XmlReader, EmptyElementRootIsTheRoot) {
  TQlXmlFile F(u"document");
  ASSERT_TRUE(Parse(F, "<?xml version=\"1.0\"?>\r\n<document name=\"p\"/>", None));
  ASSERT_NE(F.Root(), nullptr);
  EXPECT_EQ(F.Root()->Name(), u"document");
  EXPECT_EQ(F.NumberTags(), 1);
}

// ---- failures ----

struct TErrorRow {
  const char* Name;
  const char* Input;
  const char* MessageStart;
};

const TErrorRow ErrorRows[] = {
    {"version_1_1", "<?xml version=\"1.1\"?><a/>", "XML error in line 1\r"},
    {"lt_in_end_tag", "<a>\n<b>x</b\n<c>", "XML error in line"},
    {"bad_decimal_reference", "<a>&#12a;</a>", "XML error in line 2\r</a>"},
    {"bad_hex_reference", "<a k=\"&#xZZ;\"/>", "XML error in line 1\r"},
    {"reference_out_of_range", "<a>&#x110000;</a>", "XML error in line 2\r</a>"},
    {"unknown_entity", "<a>&nbsp;</a>", "Entity \"&nbsp;\" is unknown."},
    {"unknown_entity_in_attribute", "<a k=\"&x;\"/>", "Entity \"&x;\" is unknown."},
    {"stray_ampersand", "<a>fish & chips</a>", "Entity \"& chips;\" is unknown."},
};

class ErrorTest : public testing::TestWithParam<TErrorRow> {};

TEST_P(ErrorTest, RaisesXmlException) {
  TQlXmlFile F;
  try {
    Parse(F, GetParam().Input, None);
    FAIL() << "no exception";
  } catch (const XMLException& E) {
    EXPECT_EQ(WideToUtf8(E.Message()).rfind(GetParam().MessageStart, 0), 0u) << WideToUtf8(E.Message());
  }
}

INSTANTIATE_TEST_SUITE_P(Xml, ErrorTest, testing::ValuesIn(ErrorRows),
                         [](const testing::TestParamInfo<TErrorRow>& I) { return std::string(I.param.Name); });

// A well-formed reading (a project's): the faults a lenient reading goes past, losing what
// follows them, fail and name the exact line; well-formed files read as before. xmllint judges
// every row the same way.
struct TWellFormedRow {
  const char* Name;
  const char* Input;
  const char* Failure;  // the message's start; nullptr: the file reads
};

const TWellFormedRow WellFormedRows[] = {
    {"end_tag_names_another_element", "<a>\n<b>x</c>\n</a>",
     "XML error in line 2\rThe end tag \"</c>\" does not close the open element \"b\""},
    {"end_tag_closes_nothing", "<a/>\n\n</a>", "XML error in line 3\rThe end tag \"</a>\" closes no open element"},
    {"more_in_an_end_tag", "<a></a x>", "XML error in line 1\rThe end tag \"</a x>\" does not close"},
    {"value_without_quotes", "<a>\n<b k=#v\"/></a>",
     "XML error in line 2\rThe value of the attribute \"k\" of the element \"b\" is not in quotes"},
    {"attribute_without_value", "<a k/>", "XML error in line 1\rThe attribute \"k\" of the element \"a\" has no value"},
    {"attribute_without_name", "<a =\"v\"/>", "XML error in line 1\rAn attribute of the element \"a\" has no name"},
    {"value_without_closing_quote", "<a>\n<b k=\"v/>\n</a>", "XML error in line 2\rThe value of the attribute \"k\""},
    {"lt_in_a_value", "<a k=\"1<2\"/>", "XML error in line 1\rThe value of the attribute \"k\" of the element \"a\" holds"},
    {"lt_that_begins_no_tag", "<a>\n< b/></a>", "XML error in line 2\rA \"<\" that begins no tag: \"< b/>"},
    {"name_begun_by_no_name_character", "<a>\n<=b k=\"v\"/></a>", "XML error in line 2\rA \"<\" that begins no tag: \"<=b k=\"v\"/>"},
    {"names_of_other_scripts", "<\xc3\xa4\xe6\x97\xa5>x</\xc3\xa4\xe6\x97\xa5>", nullptr},
    {"start_tag_not_ended", "<a k=\"v\" ?></a>", "XML error in line 1\rThe start tag of the element \"a\" does not end"},
    {"slash_without_gt", "<a/ >", "XML error in line 1\rThe start tag of the element \"a\" does not end"},
    {"text_after_the_root", "<a/>\n\njunk\n", "XML error in line 3\rText outside the root element: \"junk\""},
    {"text_before_the_root", "junk<a/>", "XML error in line 1\rText outside the root element: \"junk\""},
    {"element_after_the_root", "<a></a>\n<b/>", "XML error in line 2\rThe element \"b\" follows the end of the root"},
    {"cdata_after_the_root", "<a/><![CDATA[x]]>", "XML error in line 1\r\"<![CDATA[\" may not stand here"},
    {"doctype_after_the_root", "<a/><!DOCTYPE a>", "XML error in line 1\r\"<!DOCTYPE\" may not stand here"},
    {"comment_cut_off", "<a/><!-- x", "XML error in line 1\rThe file ends before \"-->\""},
    {"comment_and_instruction_after_the_root", "<a/>\n<!-- c -->\n<?pi x?>\n", nullptr},
    {"doctype_before_the_root", "<!DOCTYPE a>\n<a/>", nullptr},
    {"quotes_and_spaces", "<a k='v' m = \"w\" ><b\n/></a >", nullptr},
    {"text_and_markup_inside", "<a>x<b>y</b>z<!--c--><![CDATA[<d>]]></a>", nullptr},
    {"gt_in_a_value", "<a k=\"x>y\"/>", nullptr},
};

TEST(XmlReader, WellFormedReadingRefusesWhatALenientOneReadsPast) {
  TTempDir Folder;
  std::vector<std::string> Files;
  for (const TWellFormedRow& Row : WellFormedRows) {
    SCOPED_TRACE(Row.Name);
    const std::string Input = std::string("<?xml version=\"1.0\"?>") + Row.Input;
    Files.push_back((Folder.Path / (std::string(Row.Name) + ".xml")).string());
    WriteFileBytes(Files.back(), Input);
    std::string Failure;
    for (const bool Lenient : {true, false}) {
      TQlXmlFile F;
      F.WellFormed = !Lenient;
      try {
        Parse(F, Input, None);
      } catch (const XMLException& E) {
        Failure = WideToUtf8(E.Message());
      }
      if (Lenient) {
        EXPECT_EQ(Failure, "") << "read as it always was";
      }
    }
    if (Row.Failure) {
      EXPECT_EQ(Failure.rfind(Row.Failure, 0), 0u) << Failure;
    } else {
      EXPECT_EQ(Failure, "");
    }
  }
  if (!testtools::HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed (package libxml2-utils)";
  std::vector<std::string> Arguments{"--noout"};
  Arguments.insert(Arguments.end(), Files.begin(), Files.end());
  const std::string Verdicts = testtools::RunTool("xmllint", Arguments).ErrorOutput;
  for (size_t I = 0; I < Files.size(); ++I)
    EXPECT_EQ(Verdicts.find(Files[I] + ":") != std::string::npos, WellFormedRows[I].Failure != nullptr)
        << WellFormedRows[I].Name << ": xmllint says\n" << Verdicts;
}

// A character reference that names no character fails either way; a well-formed reading says
// which reference it is and on which line, a lenient one quotes what it read around it.
TEST(XmlReader, WellFormedReadingNamesAMalformedCharacterReference) {
  const TWellFormedRow Rows[] = {
      {"beyond_the_last_character", "<a>\n<b>x&#x110000;y</b></a>",
       "XML error in line 2\rThe character reference \"&#x110000;\" names no character"},
      {"decimal_beyond_the_last", "<a>&#1114112;</a>", "XML error in line 1\rThe character reference \"&#1114112;\""},
      {"no_hexadecimal_digits", "<a>\n\n<b k=\"&#xZZ;\"/></a>", "XML error in line 3\rThe character reference \"&#xZZ;\""},
  };
  for (const TWellFormedRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    for (const bool WellFormed : {true, false}) {
      TQlXmlFile F;
      F.WellFormed = WellFormed;
      std::string Failure;
      try {
        Parse(F, Row.Input, None);
      } catch (const XMLException& E) {
        Failure = WideToUtf8(E.Message());
      }
      if (WellFormed) {
        EXPECT_EQ(Failure.rfind(Row.Failure, 0), 0u) << Failure;
      } else {
        EXPECT_EQ(Failure.rfind("XML error in line ", 0), 0u) << Failure;
        EXPECT_EQ(Failure.find("character reference"), std::string::npos) << Failure;
      }
    }
  }
}

// Outside the root, white space goes as it is read; a text piece of any size ends after a blank.
TEST(XmlReader, PaddingOutsideTheRootIsNeverHeld) {
  const std::string Padding((3u << 20) + 5, ' ');
  for (const bool WellFormed : {true, false}) {
    TQlXmlFile F;
    F.WellFormed = WellFormed;
    ASSERT_TRUE(Parse(F, "<?xml version=\"1.0\"?>\n<a>x</a>" + Padding + "\n<!-- c -->" + Padding, None));
    ASSERT_NE(F.Root(), nullptr);
    EXPECT_EQ(F.Root()->Text(), u"x");
  }
  TQlXmlFile F;
  F.WellFormed = true;
  EXPECT_THROW(Parse(F, "<a>x</a>" + Padding + "!", None), XMLException);
}

// References in texts, with and without declared entities and with each set of kinds expanded:
// References in texts, with and without declared entities and with each set of kinds expanded:
// the text read, or the message of the first failure (an unknown name before a malformed
// character reference, wherever each stands in the text).
TEST(XmlReader, ReferencesInTextsReadOrFailAlike) {
  const std::string Doctype = "<!DOCTYPE a [<!ENTITY e \"v\">]>";
  const struct {
    const char* Name;
    std::string Input;
    TQlXmlOptions Options;
    TQlXmlEntityKinds Kinds;
    const char* Expected;  // the root's text, or the start of the message
  } Rows[] = {
      {"predefined", "<a>x &amp; &#65;</a>", None, XmlExpandAll, "x & A"},
      {"unknown_after_bad_char_ref", "<a>&#xZZ; &foo;</a>", None, XmlExpandAll, "Entity \"&foo;\" is unknown."},
      {"unknown_before_bad_char_ref", "<a>&foo; &#xZZ;</a>", None, XmlExpandAll, "Entity \"&foo;\" is unknown."},
      {"bad_char_ref_alone", "<a>&amp; &#xZZ;</a>", None, XmlExpandAll, "XML error in line 2\r</a>"},
      {"last_name_without_semicolon", "<a>x &amp</a>", None, XmlExpandAll, "x &"},
      {"last_name_without_semicolon_split", "<a>x &amp </a>", Split, XmlExpandAll, "Entity \"&amp ;\" is unknown."},
      {"unknown_after_bad_char_ref_split", "<a> &#xZZ; &foo; </a>", Split, XmlExpandAll,
       "Entity \"&foo;\" is unknown."},
      {"declared_entity", Doctype + "<a>&e; &amp;</a>", None, XmlExpandAll, "v &"},
      {"declared_then_unknown_after_bad", Doctype + "<a>&#xZZ; &foo;</a>", None, XmlExpandAll,
       "Entity \"&foo;\" is unknown."},
      {"predefined_kinds_only", "<a>&#xZZ; &foo;</a>", None, XmlExpandPredefined, "XML error in line 2\r</a>"},
      {"internal_kinds_only", "<a>&#xZZ; &foo;</a>", None, XmlExpandInternal, "Entity \"&foo;\" is unknown."},
      {"internal_kinds_only_known", "<a>&#xZZ; &amp;</a>", None, XmlExpandInternal, "&#xZZ; &amp;"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TQlXmlFile F;
    F.ExpandEntities = Row.Kinds;
    std::string Got;
    try {
      Parse(F, Row.Input, Row.Options);
      Got = F.Root() ? WideToUtf8(F.Root()->Text()) : "(no root)";
    } catch (const XMLException& E) {
      Got = WideToUtf8(E.Message());
    }
    EXPECT_EQ(Got.substr(0, std::strlen(Row.Expected)), Row.Expected) << Got;
  }
}

// An element's first text holding references, read the short way where it can be (decoded
// straight into the element) and the general way where it cannot (white space the options cut
// at an end of the decoded text, a long text, declared entities, unknown names, malformed
// references): the tree, the white space kept, the forms met and the entities used, or the
// message with its line, as the general way alone gives them.
TEST(XmlReader, FirstTextsWithReferencesReadAsTheGeneralWayReadsThem) {
  const std::string LongText = [] {
    std::string T;
    for (int I = 0; I < 300; ++I) T += "&amp;";
    return T;
  }();
  const struct {
    const char* Name;
    std::string Input;
    TQlXmlOptions Options;
    std::string Expected;  // Shape below, or the start of the message
  } Rows[] = {
      {"names_and_char_refs", "<r><a>x &amp; &#60;&#x3E; &#x1F600; y</a></r>", None,
       "r{a\"x & <> \xF0\x9F\x98\x80 y\"} lead=\"\" trail=\"\" forms=8,0,0,4,2 used=amp"},
      {"plain_specials", "<r><a>it's \"q\" &gt;</a></r>", None,
       "r{a\"it's \\\"q\\\" >\"} lead=\"\" trail=\"\" forms=0,1,1,8,0 used=gt"},
      {"decoded_spaces_kept", "<r><a>&#32;x&#x20;</a></r>", None,
       "r{a\" x \"} lead=\"\" trail=\"\" forms=0,0,0,0,0 used="},
      {"decoded_spaces_cut", "<r><a>&#32;x&#x20;</a></r>", Split,
       "r{a\"x\"} lead=\"\" trail=\"\" forms=0,0,0,0,0 used="},
      {"decoded_spaces_cut_and_kept", "<r><a>&#32;x&amp;&#x20;</a></r>", Split | Keep,
       "r{a\"x&\"} lead=\" \" trail=\" \" forms=8,0,0,0,0 used=amp"},
      {"long_text", "<r><a>" + LongText + "</a></r>", None,
       "r{a\"" + std::string(300, '&') + "\"} lead=\"\" trail=\"\" forms=8,0,0,0,0 used=amp"},
      {"long_text_decoded_short", "<r><a>" + LongText.substr(0, 500) + "x</a></r>", None,
       "r{a\"" + std::string(100, '&') + "x\"} lead=\"\" trail=\"\" forms=8,0,0,0,0 used=amp"},
      {"long_text_before_an_element", "<r><a>" + LongText + "<b/></a></r>", None,
       "r{a{#\"" + std::string(300, '&') + "\" b/}} lead=\"\" trail=\"\" forms=8,0,0,0,0 used=amp"},
      {"declared_entity", "<!DOCTYPE r [<!ENTITY e \"<i/>\">]><r><a>x&amp;&e;</a></r>", None,
       "r{a{#\"x&\" i/}} lead=\"\" trail=\"\" forms=8,0,0,0,0 used=amp"},
      {"unknown_name", "<r>\n<a>x&amp;y</a>\n<b>&foo;</b></r>", None, "Entity \"&foo;\" is unknown."},
      {"malformed_after_decoded", "<r>\n<a>x&amp;y</a>\n<b>&#xQ;</b>\n</r>", None,
       "XML error in line 5\r</b>\n"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TQlXmlFile F;
    std::string Got;
    try {
      Parse(F, Row.Input, Row.Options);
      const TQlXmlTag& A = *F.Root()->GetChild(0);
      Got = Dump(*F.Root()) + " lead=" + Quoted(A.LeadingSpace()) + " trail=" + Quoted(A.TrailingSpace()) + " forms=";
      for (int I = 0; I < 5; ++I) Got += (I ? "," : "") + std::to_string(F.Entities().FormsSeen[I]);
      Got += " used=";
      for (int I = 0; I < 5; ++I)
        if (F.Entities().GetItem(I)->Used) Got += WideToUtf8(F.Entities().GetItem(I)->Name);
    } catch (const XMLException& E) {
      Got = WideToUtf8(E.Message());
    }
    EXPECT_EQ(Got.substr(0, Row.Expected.size()), Row.Expected) << Got;
  }
}

// A long first text with references is decoded into a block of its own, which a holder may take
// over with the units where they are (its own head before them); other texts keep their text.
TEST(XmlReader, LongDecodedTextsGiveTheirBlockUp) {
  std::string Long;
  for (int I = 0; I < 60; ++I) Long += "caf\xC3\xA9 &amp; &lt;b&gt;";  // 600 units decoded
  const struct {
    const char* Name;
    std::string Element;
    bool Given;
  } Rows[] = {
      {"long_decoded", "<a>" + Long + "</a>", true},
      {"decoded_to_256_units", "<a>" + std::string(255, 'x') + "&amp;</a>", false},
      {"decoded_to_257_units", "<a>" + std::string(256, 'x') + "&amp;</a>", true},
      {"long_without_references", "<a>" + std::string(700, 'x') + "</a>", false},
      {"short_decoded", "<a>x&amp;y</a>", false},
      {"many_pages_decoded", "<a>" + std::string(40000, 'x') + "&amp;</a>", true},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TQlXmlFile F;
    Parse(F, "<r>" + Row.Element + "</r>", None);
    TQlXmlTag& A = *F.Root()->GetChild(0);
    const WideString Text = A.Text();
    ASSERT_FALSE(Text.empty());
    EXPECT_EQ(A.HasAdoptedText(), Row.Given);
    WideChar* const Block = A.TakeAdoptedText();
    EXPECT_EQ(Block != nullptr, Row.Given);
    if (!Block) {
      EXPECT_EQ(A.Text(), Text);
      continue;
    }
    EXPECT_EQ(WideStringView(Block + UnitBlockHead, Text.size()), Text);
    EXPECT_TRUE(A.TextView().empty());
    EXPECT_FALSE(A.HasAdoptedText());
    EXPECT_EQ(A.TakeAdoptedText(), nullptr);
    ::operator delete(Block);
  }
}

TEST(XmlReader, ErrorNamesLineAndQuotesTheChunk) {
  // Each further chunk that text reading needs counts a line; the last one is quoted.
  const std::string Xml = "<r>\n  <a>1</a>\n  <b>2</b>\n  <c>&#xQ;</c>\n</r>";
  TQlXmlFile F;
  try {
    Parse(F, Xml, None);
    FAIL();
  } catch (const XMLException& E) {
    EXPECT_EQ(E.Message(), u"XML error in line 7\r</c>\n");
  }
  EXPECT_EQ(F.Root()->GetChildCount(), 3);  // what was built stays
}

TEST(XmlReader, ErrorQuotesChunkReadBlocksEarlier) {
  // The quoted chunk was read long before the error, with much input decoded since.
  std::string Xml = "<r>\n";
  while (Xml.size() < (300u << 10)) Xml += "<e k=\"v\"/>";
  Xml += "<b k=\"&#xZZ;\"/></r>";
  TQlXmlFile F;
  try {
    Parse(F, Xml, None);
    FAIL();
  } catch (const XMLException& E) {
    EXPECT_EQ(E.Message(), u"XML error in line 2\r<e k=\"v\"/>");
  }
}

// Markup holding "<" is split into chunks; where a block of decoded input ends inside it, the
// rest comes from the next block and the piece reads as it does on its own.
TEST(XmlReader, MarkupHoldingLtAcrossDecodingBlocks) {
  const char* const Pieces[] = {
      "<e a=\"1<2\" b='x<y'>t</e>",
      "<e><!-- a<b --></e>",
      "<e><![CDATA[x<y]]>z</e>",
      "<e><?pi a<b?></e>",
      "<e a=\"&amp;<&#38;\">caf\xC3\xA9</e>",
  };
  for (const char* Piece : Pieces) {
    SCOPED_TRACE(Piece);
    TQlXmlFile Alone;
    ASSERT_TRUE(Parse(Alone, std::string("<r>") + Piece + "</r>", Keep));
    ASSERT_EQ(Alone.Root()->GetChildCount(), 1);
    const std::string Expected = Dump(*Alone.Root()->GetChild(0));
    for (size_t Shift = 0; Shift < 24; ++Shift) {
      SCOPED_TRACE(Shift);
      // The "<" inside the piece lands on or near the end of the first block (64 KB).
      std::string Xml = "<r>";
      Xml.append(65536 - 14 - Shift, ' ');
      Xml += Piece;
      Xml += "</r>";
      TQlXmlFile F;
      ASSERT_TRUE(Parse(F, Xml, Keep));
      ASSERT_EQ(F.Root()->GetChildCount(), 2);  // the white space, then the same element
      EXPECT_EQ(Dump(*F.Root()->GetChild(1)), Expected);
    }
  }
}

// Special characters are looked for eight at a time: each one, at every place of values and
// texts of up to two such runs and more, in either quotes, reads as written.
TEST(XmlReader, SpecialCharactersAnywhereInValuesAndTexts) {
  const struct {
    const char* Written;
    const char16_t* Read;
    char Quote;
  } Specials[] = {
      {"&amp;", u"&", '"'}, {"&lt;", u"<", '"'}, {"&gt;", u">", '\''}, {">", u">", '"'},
      {"'", u"'", '"'},     {"\"", u"\"", '\''}, {"&quot;", u"\"", '"'}, {"&#65;", u"A", '\''},
  };
  for (const auto& S : Specials) {
    for (size_t Length = 0; Length <= 18; ++Length) {
      for (size_t At = 0; At <= Length; ++At) {
        SCOPED_TRACE(std::string(S.Written) + " " + std::to_string(Length) + " " + std::to_string(At));
        const std::string Value = std::string(At, 'a') + S.Written + std::string(Length - At, 'b');
        const WideString Expected = WideString(At, u'a') + S.Read + WideString(Length - At, u'b');
        TQlXmlFile F;
        const std::string Text = std::string(S.Written) == ">" || S.Written[0] == '&' ? Value : "t";
        ASSERT_TRUE(Parse(F, "<r k=" + std::string(1, S.Quote) + Value + S.Quote + " m=\"x\">" + Text + "</r>", None));
        EXPECT_EQ(F.Root()->Attributes().ReadString(u"k"), Expected);
        EXPECT_EQ(F.Root()->Attributes().ReadString(u"m"), u"x");
        if (Text == Value) {
          EXPECT_EQ(F.Root()->Text(), Expected);
        }
      }
    }
  }
}

// TAB, LF and CR written as such in a value stay as such when it is written back; as character
// references, they come back as references. The scan for the closing quote looks for them eight
// units at a time: every length and place up to past two steps.
TEST(XmlReader, ControlsInValuesKeepTheirFormAnywhere) {
  const struct {
    const char* Written;
    const char* Back;
  } Controls[] = {{"\t", "\t"}, {"\n", "\n"}, {"\r", "\r"}, {"&#9;", "&#9;"}, {"&#10;", "&#10;"}, {"x", "x"}};
  for (const auto& C : Controls) {
    for (size_t Length = 0; Length <= 18; ++Length) {
      for (size_t At = 0; At <= Length; ++At) {
        SCOPED_TRACE(std::string(C.Written) + " " + std::to_string(Length) + " " + std::to_string(At));
        const std::string Value = std::string(At, 'a') + C.Written + std::string(Length - At, 'b');
        TQlXmlFile F;
        ASSERT_TRUE(Parse(F, "<r k=\"" + Value + "\" m='x'/>", None));
        const TQlXmlAttributes& Attributes = F.Root()->Attributes();
        EXPECT_EQ(WideToUtf8(Attributes.GetAttributesText({}, None, F.Entities())),
                  " k=\"" + std::string(At, 'a') + C.Back + std::string(Length - At, 'b') + "\" m='x'");
      }
    }
  }
}

// White space is skipped sixteen and eight units at a time: runs of every length up to past two
// steps, of each kind of white space, ending in markup or holding a character anywhere.
TEST(XmlReader, WhiteSpaceRunsOfEveryLengthAndKind) {
  const char* const Kinds[] = {" ", "\t", "\n", "\r", "\xC2\xA0"};
  const char16_t Units[] = {u' ', u'\t', u'\n', u'\r', u'\u00A0'};
  for (size_t Kind = 0; Kind < std::size(Kinds); ++Kind) {
    for (size_t Length = 0; Length <= 40; ++Length) {
      // A run alone (At == Length + 1), or with an "x" standing before its unit At.
      for (size_t At = 0; At <= Length + 1; ++At) {
        SCOPED_TRACE(std::to_string(Kind) + " " + std::to_string(Length) + " " + std::to_string(At));
        std::string Run;
        WideString Expected;
        for (size_t I = 0; I <= Length; ++I) {
          if (I == At) {
            Run += 'x';
            Expected += u'x';
          }
          if (I == Length) break;
          // Blanks mixed in, so that every unit of a step is tried against each kind.
          const size_t K = (I * 7 + Kind) % 11 == 0 ? 0 : Kind;
          Run += Kinds[K];
          Expected += Units[K];
        }
        TQlXmlFile Plain;
        ASSERT_TRUE(Parse(Plain, "<r>" + Run + "</r>", None));
        EXPECT_TRUE(Plain.Root()->Text() == Expected);
        TQlXmlFile Kept;
        ASSERT_TRUE(Parse(Kept, "<r>" + Run + "<b/></r>", Keep));
        const TQlXmlTag& R = *Kept.Root();
        if (Expected.empty()) {
          EXPECT_EQ(Dump(R), "r{b/}");
        } else {
          ASSERT_EQ(R.GetChildCount(), 2);
          EXPECT_EQ(R.GetChild(0)->Kind, At <= Length ? xkText : xkWhiteSpace);
          EXPECT_TRUE(R.GetChild(0)->Text() == Expected);
        }
      }
    }
  }
}

// Names are scanned eight units a step and compared with the names met before in one step:
// names of every length up to past two steps, ending at each character that ends one, holding
// the characters that may stop the scan without ending the name, next to names that differ
// from them only in their last unit or only after their first eight; element and attribute
// names, as the last thing in the input read so far and with more input after them.
TEST(XmlReader, NamesOfEveryLengthEndingAtEachStop) {
  const char* const Ends[] = {">", "/>", " >", "\n>", "\r>", "\t>", "\xC2\xA0>"};
  for (size_t Length = 1; Length <= 20; ++Length) {
    for (const char* End : Ends) {
      for (const char Inner : {'a', '.', '1', ':', '-'}) {
        SCOPED_TRACE(std::to_string(Length) + " " + End + " " + Inner);
        std::string Name;
        for (size_t I = 0; I < Length; ++I) Name += I == Length / 2 ? Inner : char('a' + I % 26);
        std::string Other = Name;  // the same but for its last unit
        Other.back() = Other.back() == 'z' ? 'y' : 'z';
        const std::string Longer = Name + "q";  // the same first units, one more
        const auto Element = [&](const std::string& X, const std::string& Attributes) {
          return "<" + X + Attributes + End + (std::string(End) == "/>" ? "" : "</" + X + ">");
        };
        const std::string Xml = "<r>" + Element(Name, "") + Element(Other, "") +
                                Element(Name, " " + Name + "=\"1\" " + Other + "=\"2\" " + Longer + "=\"3\"") +
                                Element(Longer, "") + Element(Name, "") + "</r>";
        TQlXmlFile F;
        ASSERT_TRUE(Parse(F, Xml, None));
        const auto C = F.Root()->Children();
        ASSERT_EQ(C.size(), 5u);
        const WideString N = Utf8ToWide(Name), O = Utf8ToWide(Other), L = Utf8ToWide(Longer);
        EXPECT_EQ(C[0]->Name(), N);
        EXPECT_EQ(C[1]->Name(), O);
        EXPECT_EQ(C[2]->Name(), N);
        EXPECT_EQ(C[3]->Name(), L);
        EXPECT_EQ(C[4]->Name(), N);
        EXPECT_EQ(C[0]->Occurrence, 0);
        EXPECT_EQ(C[2]->Occurrence, 1);
        EXPECT_EQ(C[4]->Occurrence, 2);
        const auto A = C[2]->Attributes().Items();
        ASSERT_EQ(A.size(), 3u);
        EXPECT_EQ(A[0]->Name(), N);
        EXPECT_EQ(A[1]->Name(), O);
        EXPECT_EQ(A[2]->Name(), L);
        EXPECT_EQ(A[2]->GetValue(), u"3");
        // The name as the last units of the input.
        TQlXmlFile Cut;
        Parse(Cut, "<r><" + Name, None);
        ASSERT_NE(Cut.Root(), nullptr);
        ASSERT_EQ(Cut.Root()->GetChildCount(), 1);
        EXPECT_EQ(Cut.Root()->GetChild(0)->Name(), N);
      }
    }
  }
}

// A "<" inside an end tag fails wherever it stands before the ">"; one after it is the next tag.
TEST(XmlReader, LtInEndTagAtAnyDistance) {
  for (size_t Spaces = 0; Spaces <= 40; ++Spaces) {
    SCOPED_TRACE(Spaces);
    const std::string Gap(Spaces, ' ');
    TQlXmlFile Broken;
    EXPECT_THROW(Parse(Broken, "<r><a></a" + Gap + "<></r>", None), XMLException);
    TQlXmlFile Good;
    ASSERT_TRUE(Parse(Good, "<r><a></a" + Gap + "><b/></r>", Keep));
    EXPECT_EQ(Dump(*Good.Root()), "r{a b/}");
  }
}

TEST(XmlReader, TextBeforeAFailureOrCancelStaysAChild) {
  // A failure in the element's next tag, and a cancel while the element is open: the text read
  // before stays under its element, as a child, with its element marked as holding a text.
  TQlXmlFile Failed;
  EXPECT_THROW(Parse(Failed, "<r><a>x<b k=\"&#xZZ;\"/></a></r>", None), XMLException);
  EXPECT_EQ(DumpNodes(Failed), "r{a{#\"x\"}}");
  TQlXmlFile Cancelled;
  int Calls = 0;
  Cancelled.OnProgress = [&](TQlXmlFile&, int, bool& Cancel) { Cancel = ++Calls == 3; };
  EXPECT_FALSE(Parse(Cancelled, "<r><a>x<b/>y</a></r>", None));
  EXPECT_EQ(DumpNodes(Cancelled), "r{a{#\"x\"}}");
  for (TQlXmlFile* F : {&Failed, &Cancelled}) {
    const TQlXmlTag* A = F->Root()->GetChild(0);
    EXPECT_TRUE(A->HasTextChild);
    EXPECT_EQ(A->GetChild(0)->Owner(), A);
    EXPECT_EQ(A->GetChild(0)->Occurrence, 0);
  }
}

// Children of elements still open when a parse fails, is cancelled or the input ends: all of
// them stay in their elements, in order, with their owners and occurrences, as a tree built one
// child at a time holds them (also past the width where occurrences are counted by name).
TEST(XmlReader, ChildrenOfOpenElementsStayAfterAFailureCancelOrEnd) {
  std::string Wide;
  for (int I = 0; I < 60; ++I) Wide += I % 2 ? "<w/>" : "<v>x</v>";
  const struct {
    const char* Name;
    std::string Input;
    bool Fails;
  } Rows[] = {
      {"failure", "<r><a>x<b/><c><d/>t<e/><f k=\"&#xZZ;\"/></c></a></r>", true},
      {"end_of_input", "<r><a>x<b/><c><d/>t<e/>", false},
      {"wide_failure", "<r><a>" + Wide + "<c><d/><f k=\"&#xZZ;\"/>", true},
      {"wide_end_of_input", "<r><a>" + Wide + "<c><d/>", false},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TQlXmlFile F;
    if (Row.Fails)
      EXPECT_THROW(Parse(F, Row.Input, None), XMLException);
    else
      EXPECT_TRUE(Parse(F, Row.Input, None));
    ASSERT_NE(F.Root(), nullptr);
    // The same tree, built one child at a time.
    TQlXmlFile Built;
    std::string Closed = Row.Input.substr(0, Row.Input.find("<f "));
    Closed += "</c></a></r>";
    ASSERT_TRUE(Parse(Built, Closed, None));
    EXPECT_EQ(DumpNodes(F), DumpNodes(Built));
    std::vector<std::pair<const TQlXmlTag*, const TQlXmlTag*>> Work = {{F.Root(), Built.Root()}};
    while (!Work.empty()) {
      const auto [T, B] = Work.back();
      Work.pop_back();
      ASSERT_EQ(T->GetChildCount(), B->GetChildCount());
      for (int I = 0; I < T->GetChildCount(); ++I) {
        EXPECT_EQ(T->GetChild(I)->Owner(), T);
        EXPECT_EQ(T->GetChild(I)->Occurrence, B->GetChild(I)->Occurrence);
        Work.push_back({T->GetChild(I), B->GetChild(I)});
      }
    }
  }
  // White space kept at the end of the input goes into the element left open.
  for (const char* Input : {"<r><a> ", "<r><a><b/> "}) {
    SCOPED_TRACE(Input);
    TQlXmlFile F;
    EXPECT_TRUE(Parse(F, Input, xoPreserveWhiteSpace));
    ASSERT_NE(F.Root(), nullptr);
    ASSERT_EQ(F.Root()->GetChildCount(), 1);
    const TQlXmlTag& A = *F.Root()->GetChild(0);
    ASSERT_GE(A.GetChildCount(), 1);
    EXPECT_EQ(A.GetChild(A.GetChildCount() - 1)->Kind, xkWhiteSpace);
    EXPECT_EQ(A.GetChild(A.GetChildCount() - 1)->Owner(), &A);
  }
  // A cancel in the middle of a nested element keeps what was read.
  TQlXmlFile Cancelled;
  int Calls = 0;
  Cancelled.OnProgress = [&](TQlXmlFile&, int, bool& Cancel) { Cancel = ++Calls == 6; };
  EXPECT_FALSE(Parse(Cancelled, "<r><a><b/><c>t</c><d/><e/></a></r>", None));
  EXPECT_EQ(DumpNodes(Cancelled), "r{a{b/ c\"t\" d/}}");  // the tag read with the cancelling report
}

// A version other than 1.0 is refused on its line, with the reason instead of a quote of input.
TEST(XmlReader, VersionErrorSaysWhy) {
  for (const bool WellFormed : {false, true}) {
    TQlXmlFile F;
    F.WellFormed = WellFormed;
    try {
      Parse(F, "<?xml version=\"1.1\"?>\n<a/>", None);
      FAIL();
    } catch (const XMLException& E) {
      EXPECT_EQ(E.Message(), u"XML error in line 1\rThe declaration names XML version \"1.1\", and this program reads "
                             u"version 1.0 only: write version=\"1.0\" in it (a project uses nothing that later versions "
                             u"add)");
    }
  }
}

// A file of single bytes that declares a 16- or 32-bit encoding: a well-formed reading (a
// project's) says so instead of reading the rest as garbage.
TEST(XmlReader, DeclaredEncodingTheBytesDoNotMatchIsSaid) {
  for (const char* Name : {"UTF-16", "utf-16le", "UTF-16BE", "UTF-32", "ucs-2"}) {
    SCOPED_TRACE(Name);
    TQlXmlFile F;
    F.WellFormed = true;
    try {
      Parse(F, std::string("<?xml version=\"1.0\" encoding=\"") + Name + "\"?>\n<a>Cancel</a>\n", None);
      FAIL();
    } catch (const XMLException& E) {
      EXPECT_EQ(WideToUtf8(E.Message()), std::string("XML error in line 1\rthe file declares the encoding \"") + Name +
                                             "\" but is written one byte a character");
    }
  }
}

// ---- hostile input: a message, never a crash, hang or exhaustion ----

TEST(XmlReader, DeepNestingFailsWithMessage) {
  std::string Xml;
  for (int I = 0; I < 100000; ++I) Xml += "<a>";
  TQlXmlFile F;
  try {
    Parse(F, Xml, None);
    FAIL();
  } catch (const XMLException& E) {
    EXPECT_NE(E.Message().find(u"nested deeper than 4096"), WideString::npos);
  }
  // Nesting within the limit is read, and the tree is freed without deep recursion.
  std::string Ok;
  for (int I = 0; I < 4000; ++I) Ok += "<a>";
  TQlXmlFile G;
  ASSERT_TRUE(Parse(G, Ok, None));
  EXPECT_EQ(G.NumberTags(), 4000);
}

namespace {

// Runs Work on a thread of its own with a stack of Bytes.
void OnStackOf(size_t Bytes, const std::function<void()>& Work) {
  pthread_attr_t Attributes;
  pthread_attr_init(&Attributes);
  pthread_attr_setstacksize(&Attributes, Bytes);
  pthread_t Thread;
  auto Run = [](void* P) -> void* {
    (*static_cast<const std::function<void()>*>(P))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&Thread, &Attributes, Run, const_cast<std::function<void()>*>(&Work)), 0);
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attributes);
}

}  // namespace

// The limit is sized to the stack of the thread that parses: a small stack takes fewer levels, and
// says so, while the usual one takes them all.
TEST(XmlReader, NestingLimitFollowsTheThreadsStack) {
  EXPECT_EQ(XmlDepthLimit(), XmlMaxDepth) << "the usual 8 MiB stack";
  std::string Xml;
  for (int I = 0; I < 4000; ++I) Xml += "<a>";
  int Small = 0;
  std::string Failure;
  OnStackOf(1 << 20, [&] {
    Small = XmlDepthLimit();
    TQlXmlFile F;
    try {
      Parse(F, Xml, None);
    } catch (const XMLException& E) {
      Failure = WideToUtf8(E.Message());
    }
  });
  // Fewer under the address checker, whose frames are several times larger.
  EXPECT_GT(Small, 50);
  EXPECT_LT(Small, 1000);
  EXPECT_NE(Failure.find("nested deeper than " + std::to_string(Small) + " levels, the most the stack"), std::string::npos)
      << Failure;
}

TEST(XmlReader, HugeAttributeValueAndManyAttributes) {
  const std::string Big(4 << 20, 'v');
  std::string Xml = "<a k=\"" + Big + "\"";
  for (int I = 0; I < 20000; ++I) Xml += " a" + std::to_string(I) + "=\"" + std::to_string(I) + "\"";
  Xml += ">x</a>";
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, Xml, None));
  EXPECT_EQ(F.Root()->Attributes().Count(), 20001);
  EXPECT_EQ(F.Root()->Attributes().ReadString(u"k", u"").size(), Big.size());
  EXPECT_EQ(F.Root()->Attributes().ReadInteger(u"a19999", -1), 19999);
}

// Attributes of both forms (the usual one and one with spaces around "=") in the order read,
// each owned by its tag, however many the tag has; a failure in a later one frees those before.
TEST(XmlReader, AttributesKeepTheirOrderAndOwner) {
  for (const int Count : {1, 15, 16, 17, 40}) {
    SCOPED_TRACE(Count);
    std::string Xml = "<a";
    for (int I = 0; I < Count; ++I) Xml += " n" + std::to_string(I) + (I % 3 ? "=\"v\"" : " = 'w'");
    TQlXmlFile F;
    ASSERT_TRUE(Parse(F, Xml + ">x</a>", None));
    const TQlXmlAttributes& A = F.Root()->Attributes();
    ASSERT_EQ(A.Count(), Count);
    for (int I = 0; I < Count; ++I) {
      EXPECT_EQ(WideToUtf8(A.GetItem(I)->Name()), "n" + std::to_string(I));
      EXPECT_TRUE(A.GetItem(I)->GetValueView() == (I % 3 ? u"v" : u"w"));
      EXPECT_EQ(A.GetItem(I)->Owner(), F.Root());
    }
    TQlXmlFile G;
    EXPECT_THROW(Parse(G, Xml + " bad=\"&nope;\">x</a>", None), XMLException);
  }
}

TEST(XmlReader, ManyLtInsideOneValueStaysLinear) {
  std::string Xml = "<a k=\"";
  for (int I = 0; I < 200000; ++I) Xml += "<";
  Xml += "\">x</a>";
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, Xml, None));
  EXPECT_EQ(F.Root()->Attributes().ReadString(u"k", u"").size(), 200000u);
}

// A wide element: each child is appended without copying the list of its siblings.
TEST(XmlReader, WideElementsStayLinear) {
  std::string Xml = "<r>";
  for (int I = 0; I < 100000; ++I) Xml += "<c/><!--n--><?p?><![CDATA[d]]>";
  Xml += "</r>";
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, Xml, None));
  ASSERT_EQ(F.Root()->GetChildCount(), 400000);
  EXPECT_EQ(F.Root()->GetChild(399996)->Occurrence, 99999);
}

TEST(XmlReader, TruncatedAndMalformedInputDoesNotCrash) {
  const std::vector<std::string> Inputs = {
      "", "<", "<a", "<a b", "<a b=", "<a b=\"", "<a b=\"1", "</", "<?", "<?xml", "<?xml version=", "<!", "<!DOCTYPE",
      "<!DOCTYPE a [", "<!DOCTYPE a [<!ENTITY", "<!DOCTYPE a [<!ENTITY e", "<![CDATA[", "<!--", "<%", "&", "a&b;<",
      "<a>&#", "<a>&#x", "<a b=\">\"", "<a/", "<a><b></a></b>", "<<<<>>>>", "<a =\"1\" ==''/>", std::string("\0<a>\0", 5),
      "\xEF\xBB\xBF", "\xFF\xFE<\0a\0", "\xFE\xFF\0<\0a\0>", "\xFF\xFE<\0a\0>\0x", "<a>\xC3</a>",
  };
  for (const std::string& In : Inputs) {
    SCOPED_TRACE(testing::PrintToString(In));
    TQlXmlFile F;
    try {
      Parse(F, In, Keep | Split);
    } catch (const XMLException&) {
    }
  }
}

TEST(XmlReader, InvalidUtf8FallsBackToSystemCodePage) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<a>caf\xE9</a>", None));  // Latin-1 byte in an undeclared file
  EXPECT_EQ(F.Root()->Text(), u"caf\u00E9");
}

// UTF-8 is widened sixteen bytes a step up to the first byte that is not ASCII: a character of
// each length (and a byte that is no UTF-8, which sends its chunk to the code page) at every
// place of texts up to past two steps, two of them next to each other, in an attribute value
// and in a text.
TEST(XmlReader, Utf8CharactersAtEveryPlaceOfAStep) {
  const struct {
    const char* Bytes;
    const char16_t* Utf8;   // read as UTF-8
    const char16_t* Ansi;   // read through the code page, when the chunk holds no UTF-8
  } Chars[] = {
      {"\xC3\xA9", u"\u00E9", nullptr},
      {"\xE2\x82\xAC", u"\u20AC", nullptr},
      {"\xF0\x9F\x98\x80", u"\U0001F600", nullptr},
      {"\xE9", nullptr, u"\u00E9"},
  };
  for (const auto& C : Chars) {
    for (size_t Length = 0; Length <= 40; ++Length) {
      for (size_t At = 0; At <= Length; At += (At < 20 ? 1 : 3)) {
        SCOPED_TRACE(std::string(C.Bytes) + " " + std::to_string(Length) + " " + std::to_string(At));
        const std::string Twice = At % 3 == 0 ? std::string(C.Bytes) : "";
        const std::string Text = std::string(At, 'a') + C.Bytes + Twice + std::string(Length - At, 'b');
        const WideString One = C.Utf8 ? C.Utf8 : C.Ansi;
        const WideString Expected =
            WideString(At, u'a') + One + (Twice.empty() ? u"" : One) + WideString(Length - At, u'b');
        TQlXmlFile F;
        ASSERT_TRUE(Parse(F, "<r k=\"" + Text + "\">" + Text + "</r>", None));
        EXPECT_TRUE(F.Root()->Text() == Expected);
        EXPECT_TRUE(F.Root()->Attributes().ReadString(u"k") == Expected);
      }
    }
  }
}

// White space between tags is held as a view of the decoded block until the next tag: runs of
// several lengths and kinds end a block (at the "<" after them), and the next block, longer,
// is decoded over the first; the runs read as written.
TEST(XmlReader, WhiteSpaceBetweenTagsAcrossDecodingBlocks) {
  for (size_t Length = 1; Length <= 40; Length += 3) {
    SCOPED_TRACE(Length);
    std::string Run;
    for (size_t I = 0; I < Length; ++I) Run += " \t\r\n"[I % 4];
    const std::string Xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><r><e>" + std::string(60000 + Length * 7, 'p') +
                            "</e>" + Run + "<f>" + std::string(100000, 'y') + "</f></r>";
    for (const TQlXmlOptions Options : {None, Keep}) {
      TQlXmlFile F;
      ASSERT_TRUE(Parse(F, Xml, Options));
      const auto Children = F.Root()->Children();
      ASSERT_EQ(Children.size(), Options == Keep ? 3u : 2u);
      EXPECT_EQ(Children.back()->Text(), WideString(100000, u'y'));
      if (Options == Keep) {
        EXPECT_EQ(Children[1]->Kind, xkWhiteSpace);
        EXPECT_EQ(Children[1]->Text(), Utf8ToWide(Run));
      }
    }
  }
}

// Input far larger than the blocks the reader decodes at a time: characters of every UTF-8
// length, and chunks that are not UTF-8, on both sides of every block boundary.
TEST(XmlReader, LargeInputAcrossDecodingBlocks) {
  std::string Xml = "<r>";
  for (int I = 0; I < 20000; ++I) {
    Xml += "<e n=\"" + std::to_string(I) + "\">caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80 &amp; ";
    Xml += I % 1000 == 7 ? "\xE9" : "x";  // a Latin-1 byte: this chunk alone falls back
    Xml += "</e>\r\n";
  }
  Xml += "</r>";
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, Xml, None));
  ASSERT_EQ(F.Root()->GetChildCount(), 20000);
  int Elements = 0;
  for (const TQlXmlTag* C : F.Root()->Children()) {
    if (C->Kind != xkElement) continue;
    const int I = Elements++;
    SCOPED_TRACE(I);
    ASSERT_EQ(C->Attributes().ReadInteger(u"n", -1), I);
    const WideString Expected =
        I % 1000 == 7 ? WideString(u"caf\u00C3\u00A9 \u00E2\u201A\u00AC\u00F0\u0178\u02DC\u20AC & \u00E9")
                      : WideString(u"caf\u00E9 \u20AC\U0001F600 & x");
    ASSERT_EQ(C->Text(), Expected);
  }
  EXPECT_EQ(Elements, 20000);
}

TEST(XmlReader, DeclaredEncodingSwitchesAfterTheDeclaration) {
  // The declaration itself is read as UTF-8; what follows in windows-1252.
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a k=\"\x80\">\xE9\x9F</a>", None));
  EXPECT_EQ(F.Root()->Text(), u"\u00E9\u0178");
  EXPECT_EQ(F.Root()->Attributes().ReadString(u"k"), u"\u20AC");
  EXPECT_EQ(F.GetEncoding(), "windows-1252");
}

// Encoding names in a declaration are case-insensitive; bytes made with iconv.
struct TEncodingRow {
  const char* Name;
  const char* Declared;
  const char* Bytes;
  const char16_t* Text;
  const char* Encoding;  // the table's name of it, what the file reports afterwards
};

const TEncodingRow EncodingRows[] = {
    {"iso_8859_2_upper", "ISO-8859-2", "\xB1", u"\u0105", "iso-8859-2"},
    {"shift_jis_mixed", "Shift_JIS", "\x93\xFA\x96\x7B", u"\u65E5\u672C", "shift_jis"},
    {"euc_jp_upper", "EUC-JP", "\xC6\xFC\xCB\xDC", u"\u65E5\u672C", "euc-jp"},
    {"windows_1250_capital", "Windows-1250", "\x8A", u"\u0160", "windows-1250"},
    {"koi8_r_upper", "KOI8-R", "\xF0\xD2\xC9", u"\u041F\u0440\u0438", "koi8-r"},
    {"big5_mixed", "Big5", "\xA4\xA4", u"\u4E2D", "big5"},
    {"exact_table_name", "gb2312", "\xD6\xD0", u"\u4E2D", "gb2312"},
    // Other names of the table's pages, as iconv and Python take them; the file then reports the
    // table's name. 936 is GBK: 镕 E946 and 丂 8140 are no GB2312.
    {"cp936_alias", "CP936", "\xD6\xD0\xE9\x46\x81\x40", u"\u4E2D\u9555\u4E02", "gb2312"},
    {"windows_936_alias", "windows-936", "\xD6\xD0\xE9\x46", u"\u4E2D\u9555", "gb2312"},
    {"latin1_alias", "latin1", "\xE9\xFF", u"\u00E9\u00FF", "iso-8859-1"},
    {"iana_iso_name", "ISO_8859-2:1987", "\xB1", u"\u0105", "iso-8859-2"},
    {"windows_31j_alias", "Windows-31J", "\x93\xFA\x87\x40", u"\u65E5\u2460", "shift_jis"},
    {"ibm866_alias", "IBM866", "\x8F\xE0\xA8", u"\u041F\u0440\u0438", "cp866"},
    {"cp1251_alias", "cp1251", "\xCF\xF0\xE8", u"\u041F\u0440\u0438", "windows-1251"},
};

class EncodingTest : public testing::TestWithParam<TEncodingRow> {};

TEST_P(EncodingTest, DeclaredNameDecodesTheRest) {
  const TEncodingRow& Row = GetParam();
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, std::string("<?xml version=\"1.0\" encoding=\"") + Row.Declared + "\"?><a k=\"" + Row.Bytes +
                           "\">" + Row.Bytes + "</a>",
                    None));
  EXPECT_EQ(F.Root()->Text(), Row.Text);
  EXPECT_EQ(F.Root()->Attributes().ReadString(u"k"), Row.Text);
  EXPECT_EQ(F.GetEncoding(), Row.Encoding);
}

INSTANTIATE_TEST_SUITE_P(Xml, EncodingTest, testing::ValuesIn(EncodingRows),
                         [](const testing::TestParamInfo<TEncodingRow>& I) { return std::string(I.param.Name); });

// Stateful encodings: the JIS bytes of U+5BA4 are two "<"; the shift state runs across elements.
TEST(XmlReader, Iso2022JpIsDecodedBeforeSplittingAtMarkup) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F,
                    "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>\n"
                    "<r>\x1B$B$3$s$K$A$O\x1B(B &lt; <b k=\"\x1B$B<<\x1B(B\">\x1B$B<<\x1B(B</b>\x1B$B<<\x1B(B</r>",
                    None));
  EXPECT_EQ(Dump(*F.Root()), "r{#\"\u3053\u3093\u306B\u3061\u306F < \" b(k=\u5BA4)\"\u5BA4\" #\"\u5BA4\"}");
  EXPECT_EQ(F.GetEncoding(), "iso-2022-jp");
}

TEST(XmlReader, ByteOrderMarkWinsOverDeclaration) {
  // A UTF-16 file that claims to be UTF-8 stays UTF-16.
  const std::u16string Text = u"\uFEFF<?xml version=\"1.0\" encoding=\"utf-8\"?><a>\u00E9\u4E2D</a>";
  std::string Bytes(reinterpret_cast<const char*>(Text.data()), Text.size() * 2);
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, Bytes, None));
  EXPECT_EQ(F.Root()->Text(), u"\u00E9\u4E2D");
}

// ---- per-element mode ----

TEST(XmlReader, PerElementActions) {
  const std::string Xml = "<r><e>1</e><e><f>2</f></e><g/></r>";
  {
    TQlXmlFile F;
    std::vector<std::string> Seen;
    F.OnElement = [&](TQlXmlFile&, TQlXmlTag& Tag, int& Action) {
      Seen.push_back(WideToUtf8(Tag.Name()));
      Action = xeaSkipInto;
    };
    ASSERT_TRUE(Parse(F, Xml, None));
    EXPECT_EQ(Seen, (std::vector<std::string>{"r", "e", "e", "f", "g"}));
  }
  {
    TQlXmlFile F;
    std::vector<std::string> Read;
    F.OnElement = [&](TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action) {
      if (Tag.Name() == u"r") return;  // into the root
      Action = xeaReadContent;
      if (Tag.Name() == u"e") Read.push_back(Dump(*Sender.GetCurrentTag()));  // read once, early
      else Read.push_back(Dump(Tag));
    };
    ASSERT_TRUE(Parse(F, Xml, None));
    EXPECT_EQ(Read, (std::vector<std::string>{"e\"1\"", "e{f\"2\"}", "g/"}));
    EXPECT_EQ(F.NodeCount(), 0);
  }
  {
    TQlXmlFile F;
    int Calls = 0;
    F.OnElement = [&](TQlXmlFile&, TQlXmlTag&, int& Action) {
      ++Calls;
      Action = xeaStop;
    };
    EXPECT_FALSE(Parse(F, Xml, None));
    EXPECT_EQ(Calls, 1);
  }
}

TEST(XmlReader, CallbackFailureBecomesXmlError) {
  TQlXmlFile F;
  F.OnElement = [](TQlXmlFile&, TQlXmlTag&, int&) { throw ECancelException(); };
  EXPECT_THROW(Parse(F, "<a/>", None), XMLException);
  TQlXmlFile G;
  EXPECT_THROW(G.GetCurrentTag(), Exception);
  try {
    G.GetCurrentTag();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Not in process mode!");
  }
}

// ---- progress and cancel ----

TEST(XmlReader, ProgressEventCanCancel) {
  std::string Xml = "<r>";
  for (int I = 0; I < 100; ++I) Xml += "<e>x</e>";
  Xml += "</r>";
  TQlXmlFile F;
  int Calls = 0, Last = -1;
  F.OnProgress = [&](TQlXmlFile&, int Percent, bool& Cancel) {
    EXPECT_GE(Percent, Last);
    Last = Percent;
    if (++Calls == 50) Cancel = true;
  };
  EXPECT_FALSE(Parse(F, Xml, None));
  EXPECT_EQ(Calls, 50);
  ASSERT_NE(F.Root(), nullptr);  // what was built stays
  EXPECT_GT(F.Root()->GetChildCount(), 10);
  EXPECT_LT(F.Root()->GetChildCount(), 100);
}

// By percent, each report brings a higher percentage than the one before, every percentage the
// reading passes through comes (the input decoded in blocks, which move the position), and a
// cancel from a report still stops the parse; otherwise every chunk brings a report.
TEST(XmlReader, ProgressByPercentReportsEachPercentageOnce) {
  std::string Xml = "<r>";
  for (int I = 0; I < 20000; ++I) Xml += "<e>some text</e>";
  Xml += "</r>";
  const struct {
    bool ByPercent;
    int CancelAt;  // 0: none
  } Rows[] = {{false, 0}, {true, 0}, {true, 3}};
  std::vector<int> Percentages;
  for (const auto& Row : Rows) {
    SCOPED_TRACE(testing::Message() << Row.ByPercent << " " << Row.CancelAt);
    TQlXmlFile F;
    F.ProgressByPercent = Row.ByPercent;
    std::vector<int> Seen;
    F.OnProgress = [&](TQlXmlFile&, int Percent, bool& Cancel) {
      Seen.push_back(Percent);
      Cancel = static_cast<int>(Seen.size()) == Row.CancelAt;
    };
    EXPECT_EQ(Parse(F, Xml, None), Row.CancelAt == 0);
    ASSERT_FALSE(Seen.empty());
    EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end()));
    if (!Row.ByPercent) {
      EXPECT_GT(Seen.size(), 20000u);
      Seen.erase(std::unique(Seen.begin(), Seen.end()), Seen.end());
      Percentages = Seen;  // those a report by percent brings
      EXPECT_GT(Percentages.size(), 3u);
      continue;
    }
    EXPECT_EQ(std::adjacent_find(Seen.begin(), Seen.end()), Seen.end());
    if (Row.CancelAt) {
      EXPECT_EQ(static_cast<int>(Seen.size()), Row.CancelAt);
      EXPECT_LT(F.Root()->GetChildCount(), 20000);
    } else {
      EXPECT_EQ(Seen, Percentages);
      EXPECT_EQ(F.Root()->GetChildCount(), 20000);
    }
  }
}

namespace {

// How many elements way 3 of ReadOneWay read flat.
int GReadFlat = 0;

// Reads Bytes with F in one of four ways (0: the tree, 1: per element, 2: element by element
// pulled from a file in Folder, 3: the same with the content of the elements below the top one
// read flat where the reader can), noting with Show what each way hands over; then the result or
// the message.
std::string ReadOneWay(TQlXmlFile& F, const std::string& Bytes, int Way, const std::filesystem::path& Folder,
                       const std::function<std::string(const TQlXmlTag&)>& Show) {
  std::string Got;
  int Elements = 0;
  if (Way == 1) {
    F.OnElement = [&](TQlXmlFile& Sender, TQlXmlTag& Tag, int& Action) {
      Action = ++Elements % 3;
      if (Action == 0 && Elements % 2) Sender.GetCurrentTag();
      if (Action != 1) Got += Show(Tag) + " ";
    };
  }
  try {
    if (Way >= 2) {
      const auto Path = Folder / "pulled.xml";
      WriteFileBytes(Path, Bytes);
      for (auto Top = F.BeginPull(Path); Top; Top = F.PullElement()) {
        // Way 3 pulls every child, way 2 the first three (then the rest with the top element).
        for (int I = 0; Top->Kind == xkElement && (Way == 3 || I < 3); ++I) {
          auto Child = F.PullElement();
          if (!Child) break;
          if (Way == 3 && F.PullFlatContent(*Child))
            ++GReadFlat;
          else
            F.PullContent(*Child);
          Got += Show(*Child) + " ";
        }
        F.PullContent(*Top);
        Got += Show(*Top) + "; ";
      }
      F.EndPull();
    } else {
      Got += F.LoadFromStream(*std::make_unique<TMemoryStream>(Bytes)) ? "read " : "cancelled ";
    }
  } catch (const XMLException& E) {
    Got += "error " + WideToUtf8(E.Message()) + " ";
  }
  // The handler sees locals of this call.
  F.OnElement = nullptr;
  return Got;
}

}  // namespace

// Reports by percent are due once per block at most, and between them the reader takes the
// decoded block in larger steps than chunk by chunk; what it reads must not change: the same
// nodes with the same white space and quotes (written back), the same result, and the same
// message with the same line and quoted chunk, in each way of reading (tree, per element,
// pulled). Each input follows two comments, so that the steps between reports come early.
TEST(XmlReader, ReadsAlikeWithReportsByPercentAndByChunk) {
  const std::string Block = [] {  // more than one block of decoded input
    std::string T = "<r>\n";
    for (int I = 0; T.size() < (70u << 10); ++I)
      T += "  <e k=\"v" + std::to_string(I) + "\" m='x'>text " + std::to_string(I) + "</e>\n  <f/>\n";
    return T;
  }();
  std::vector<std::string> Inputs = {
      "<a>\n  <b k=\"v\" m='w'>1</b>\n  <c/>\n  <d>x &amp; y</d>\n</a>",
      "<a x=\"1\" <b>t</b></a>",
      "<a x=\"1\"<b>t</b></a>",
      "<a x=\"1\" />\n<b/ ><c>t</c>",
      "<a<b>t</b></a>",
      "<a>t</a ><b>u</b\t>\n</a>",
      "<a>x > y</a><b>it's</b><c>\"q\"</c>",
      "<a> t </a><b>\xC2\xA0t\xC2\xA0</b><c k=\"v\"\xC2\xA0m=\"w\"/>",
      "<a>t<b/>u<!--c-->v<?pi x?><![CDATA[<w>]]><% s %></a>",
      "<!DOCTYPE a [<!ENTITY e \"<i>v</i>\">]><a><b>&e;</b> &e; </a>",
      "<a><b>1</b>\n<b>2</b>\n<c>&#xQ;</c>\n</a>",
      "<a>\n<b k=\"&#xQ;\"/></a>",
      "<a>\n<b>x</b\n<c>",
      "<a>\n<b>&nbsp;</b></a>",
      "<a k=\"v",
      "<a>text",
      "<a></a",
      "<a>\n  \n</a>\n",
      Block + "</r>",
      Block + "<b>&#xQ;</b></r>",
      Block + "  <b k=\"&#xQ;\"/></r>",
      Block + "<b k=\"1<2\">t</b>\n<!-- c -->\n<b>t</b></r>",
  };
  for (const TTreeRow& Row : TreeRows) Inputs.push_back(Row.Input);
  for (const TErrorRow& Row : ErrorRows) Inputs.push_back(Row.Input);
  TTempDir Dir;
  const auto Read = [&](const std::string& Input, TQlXmlOptions Options, int Way, bool ByPercent) {
    const std::string Bytes = "<!--1--><!--2-->" + Input;
    TQlXmlFile F;
    F.Options = Options;
    F.ProgressByPercent = ByPercent;
    F.OnProgress = [](TQlXmlFile&, int, bool&) {};
    std::string Got = ReadOneWay(F, Bytes, Way, Dir.Path, [](const TQlXmlTag& Tag) { return Dump(Tag); });
    TMemoryStream Out;
    F.BeginWriteStream(Out);
    for (int I = 0; I < F.NodeCount(); ++I) F.WriteNode(*F.GetNode(I), false);
    F.EndWrite();
    return Got + DumpNodes(F) + " written " + Out.DataString();
  };
  for (const std::string& Input : Inputs) {
    const bool Long = Input.size() > Block.size();
    for (const TQlXmlOptions Options : {None, Keep, Split, TQlXmlOptions(Keep | Split)}) {
      if (Long && (Options & Split)) continue;
      for (const int Way : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << Input.substr(0, 60) << " options " << int(Options) << " way " << Way);
        const std::string ByChunk = Read(Input, Options, Way, false);
        EXPECT_EQ(Read(Input, Options, Way, true), ByChunk);
        if (Input == Block + "</r>" && Way != 1) {
          EXPECT_NE(ByChunk.find("text 5"), std::string::npos);  // the elements were read
        }
      }
    }
  }
}

// A text that runs on for megabytes comes from the text file in pieces (cut after a blank, or
// where a character ends when there is none): read in any way, it is one text again, in an
// element of its own, in mixed content and in a value, with the references in it decoded.
TEST(XmlReader, LongTextsCutWhileReadStayWhole) {
  struct TLong {
    const char* Name;
    std::string Unit;      // repeated to make the raw text
    std::string Decoded;  // what one unit reads as
  };
  const TLong Longs[] = {
      {"blanks", "ab ", "ab "},
      {"letters", "abc", "abc"},
      {"references_and_characters", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x&amp;y", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x&y"},
  };
  TTempDir Dir;
  for (const TLong& L : Longs) {
    std::string Raw, Decoded;
    while (Raw.size() < (5u << 20)) {
      Raw += L.Unit;
      Decoded += L.Decoded;
    }
    const WideString Expected = Utf8ToWide(Decoded);
    const auto Desc = [&](WideStringView T) { return T == Expected ? std::string("T") : std::to_string(T.size()); };
    const auto Show = [&](const TQlXmlTag& Tag) {
      std::string S = WideToUtf8(Tag.Name()) + "[" + Desc(Tag.Text()) + "]";
      for (int I = 0; I < Tag.Attributes().Count(); ++I) S += "(" + Desc(Tag.Attributes().GetItem(I)->GetValue()) + ")";
      S += "{";
      for (const TQlXmlTag* C : Tag.Children())
        S += (C->Kind == xkText ? Desc(C->Text()) : C->Kind == xkElement || C->Kind == xkEmptyElement ? WideToUtf8(C->Name()) : "#" + std::to_string(C->Kind)) + " ";
      return S + "}";
    };
    const std::string Input = "<?xml version=\"1.0\"?>\n<a><b>" + Raw + "</b><c k=\"" + Raw + "\"/><d>" + Raw + "<e/></d></a>";
    const std::string Children = "b[T]{} c[0](T){} d[0]{T e } ";
    for (const TQlXmlOptions Options : {None, Keep}) {
      for (const bool ByPercent : {false, true}) {
        for (const int Way : {0, 2, 3}) {
          SCOPED_TRACE(testing::Message() << L.Name << " options " << int(Options) << " by percent " << ByPercent
                                          << " way " << Way);
          TQlXmlFile F;
          F.Options = Options;
          F.WellFormed = true;
          F.ProgressByPercent = ByPercent;
          F.OnProgress = [](TQlXmlFile&, int, bool&) {};
          std::string Got = ReadOneWay(F, Input, Way, Dir.Path, Show);
          if (Way == 0) {
            ASSERT_NE(F.Root(), nullptr) << Got;
            for (const TQlXmlTag* C : F.Root()->Children()) Got += Show(*C) + " ";
            EXPECT_EQ(Got + Show(*F.Root()), "read " + Children + "a[0]{b c d }");
          } else {
            EXPECT_EQ(Got, Children + "a[0]{}; ");
          }
        }
      }
    }
  }
}

namespace {

// Every field of a node that the reader sets, and its subtree: what Dump shows, and the white
// space, quotes, entity forms, occurrences, numbers and owners besides.
std::string DumpExact(const TQlXmlTag& T, const TQlXmlTag* Owner) {
  std::string R = std::to_string(T.Kind) + Quoted(T.Name()) + Quoted(T.Text()) + "[" + Quoted(T.LeadingSpace()) +
                  Quoted(T.TrailingSpace()) + Quoted(T.SpaceAfterName()) + Quoted(T.SpaceInEndTag()) + " o" +
                  std::to_string(T.Occurrence) + " n" + std::to_string(T.Ordinal) + (T.HasTextChild ? " t" : "") +
                  (T.Owner() == Owner ? "" : " OWNER") + "]";
  for (int I = 0; I < T.Attributes().Count(); ++I) {
    const TQlXmlAttribute& A = *T.Attributes().GetItem(I);
    R += " @" + Quoted(A.Name()) + "=" + Quoted(A.GetValue()) + std::to_string(A.QuoteKind) +
         std::to_string(A.RawControls) + Quoted(A.SpaceBeforeEquals()) + Quoted(A.SpaceAfterEquals()) +
         Quoted(A.SpaceAfter()) + (A.Owner() == &T ? "" : " OWNER");
    for (const auto Form : A.EntityForms) R += "," + std::to_string(int(Form));
  }
  R += "{";
  for (const TQlXmlTag* C : T.Children()) R += DumpExact(*C, &T) + " ";
  return R + "}";
}

}  // namespace

// An element holding one plain text is read in one step while the reader takes the decoded block
// in large steps (reports by percent), and an element pulled whose content is made of such
// elements is read flat; the tree (the flat content made children when asked for), the result
// and any message must be exactly what the steps one by one give, in each way of reading, with
// each option, however the elements lie across decoding blocks, and when a report cancels the
// parse.
TEST(XmlReader, LeafTextStepReadsAsTheStepsOneByOne) {
  std::string Rows;  // rows of a project, each of a size of its own, over more than one block
  const std::string LongText = std::string(150, 'x') + " caf\xC3\xA9 &amp; r\xC3\xA9sum\xC3\xA9 " + std::string(150, 'y');
  for (int I = 0; Rows.size() < (80u << 10); ++I)
    Rows += "  <row name=\"L" + std::to_string(I) + ".Caption\" chars=\"" + std::to_string(I % 97) +
            "\">\n    <native>Caption " + std::string(I % 13, 'x') + " &amp; more</native>\n    <lang id=\"de\" status=\"3\">"
            "Beschriftung " + std::to_string(I) + "</lang>\n    <lang id='fr' comment=\"c\">L\xC3\xA9gende</lang>\n  </row>\n";
  std::vector<std::string> Inputs = {
      "<document>\n" + Rows + "</document>\n",
      "<document>\n" + Rows.substr(0, 2000) + "<row name=\"cut\"><native>x</nat",
      "<document>\n" + Rows.substr(0, 2000) + "<row name=\"cut\"><native>x</native",
      "<document>\n" + Rows.substr(0, 2000) + "<row><lang id=\"de\">x &#xQ; y</lang></row></document>",
      // Texts and end tags of every other shape in a row.
      "<r><row>\n <native>a</native >\n <lang id=\"de\" >b</lang\t>\n <old>c</old\n></row></r>",
      "<r><row><native>a</lang><lang>b</nativ><lang>c</langs><x>d</X></row></r>",
      "<r><row><native> a</native><lang>a </lang><lang>\xC2\xA0" "a</lang><lang>a\xC2\xA0</lang><lang>a\tb</lang></row></r>",
      "<r><row><native>a &lt; b</native><lang>&#65;</lang><lang>it's \"q\" x > y</lang><lang>&amp;</lang></row></r>",
      "<r><row><native></native><lang/><lang id=\"de\"></lang><lang> </lang></row></r>",
      // Texts with references that the short decoding leaves to the long way: unknown or cut
      // references, white space decoded at an end, a text too long for it. One to an input: after
      // the long way the reader reads chunk by chunk up to the next block.
      "<r><row><native>a &unknown; b</native><lang>c</lang></row></r>",
      "<r><row><native>a &amp b</native><lang>c</lang></row></r>",
      "<r><row><native>&#32;a</native><lang>c</lang></row></r>",
      "<r><row><native>a&#x9;</native><lang>c</lang></row></r>",
      "<r><row><native>a &#1114112; b</native><lang>c</lang></row></r>",
      "<r><row><native>" + std::string(300, 'x') + "&amp;</native><lang>c</lang></row></r>",
      // Texts to decode of as many units as the short decoding takes, and one more.
      "<r><row><native>" + std::string(251, 'x') + "&amp;</native><lang>&lt;" + std::string(251, 'y') +
          "</lang></row></r>",
      "<r><row><native>&amp;" + std::string(252, 'x') + "</native><lang>c</lang></row></r>",
      "<r><row><native>a<!-- c --></native><lang><![CDATA[x]]></lang><lang>a<?pi x?></lang><lang>a<b/></lang></row></r>",
      "<r><row><native>a<b>c</b></native><lang>x<y>z</y>w</lang><!-- c --><unknown>u</unknown></row></r>",
      "<r><row><native>a</native><lang>b</lang>tail</row><row><native>a\nb</native><lang>c\r\nd</lang></row></r>",
      "<!DOCTYPE r [<!ENTITY e \"<i>v</i>\"><!ENTITY t \"text\">]><r><row><native>&e;</native><lang>&t;</lang>"
      "<lang>plain</lang></row></r>",
      "<r><row><native>a</native><lang id=\"x>b</lang><lang>c</lang></row></r>",
      "<r><row><native>a</native><lang>b</lang></row></r><after>t</after>",
      "<a>t</a>",
      "<a><b>t</b>",
      "<a><b>t</",
      "<a><b>t</b",
      // Rows of every shape that is read flat, or almost.
      "<r>\n<row>\n  <native k=\"1\">a &amp; b</native>\n  <lang id=\"de\" test='1'/>\n  <lang id=\"fr\" />\n</row>\n"
      "<row><native>&quot;&#65;&apos;</native><lang a=\"1\"b=\"2\">x</lang><native>y</native></row>\n"
      "<row><lang id=\"de\"\tx=\"1\">a</lang></row><row><lang  id=\"de\">a</lang></row><row><lang\nid=\"de\">a</lang></row>"
      "<row><lang id=\"de\" >a</lang><lang id=\"de\"  x=\"1\">b</lang></row><row><lang id=\"a&amp;b\">c</lang></row>"
      "<row> <native>a</native> text </row><row><native>a</native></row ><row><native>a</native></ro></row>"
      "<row></row><row> </row><row/><row>t</row><row><native>a</native><?pi?></row><row><native>a</native><!--c--></row>\n"
      "<row><native>a</native>\n<bad x=\"1\" <b>t</b></row></r>",
      "<r><row><native>a</native><lang id=\"de\">b</lang></row><bad x=\"1\" <b>t</b></r>",
      "<r><row><lang id=\"de\"/></row><bad x=\"1\" <b>t</b></r>",
      "<r>\n<row><native>a</native><lang id=\"de\">b</lang></row><bad k=\"&#xQ;\"/></r>",
      "<r>\n<row><native>&amp;" + std::string(251, 'x') + "</native><lang id=\"de\">" + std::string(251, 'y') +
          "&gt;</lang></row>\n<row><native>" + std::string(252, 'x') + "&lt;</native><lang id=\"de\">b</lang></row>\n</r>",
      // Given up after a text with a reference: the attributes before it met no reference yet.
      "<r><row><native k=\"1\">a &amp; b &#x3E;</native><lang k=\"2\">c</lang>tail</row></r>",
      // Long texts decoded on the way to their end: every usual reference and plain special, one
      // right before the end, texts one after another, a text that goes on after markup, white
      // space at an end, and the lines after them.
      "<r><row><native>" + LongText + "&amp;&lt;&gt;&quot;&apos;&#38;&#x3C;&#x1F600;'\"></native><lang>" + LongText +
          "&lt;</lang><lang>&gt;" + LongText + "</lang></row>\n<row><native>" + LongText + "</native></row>\n</r>",
      "<r><row><native>" + LongText + "&amp;<!-- c -->" + LongText + "&lt;<b/>t</native><lang>" + LongText +
          "&amp;<![CDATA[x]]>y</lang></row></r>",
      "<r><row><native> " + LongText + "&amp; </native><lang>\n" + LongText + "&amp;\n\n</lang></row>\n<bad x=\"1\" <b/></r>",
      // References the usual steps leave to the general way, after a long run: unknown, cut at
      // the text's end, malformed, not closed, to an entity of the document, and a text of
      // references and white space only.
      "<r><row><native>" + LongText + "&unknown;</native><lang>c</lang></row></r>",
      "<r><row><native>" + LongText + "&amp</native><lang>c</lang></row></r>",
      "<r><row><native>" + LongText + "&#xQ;</native><lang>c</lang></row></r>",
      "<r><row><native>" + LongText + "& b</native><lang>c</lang></row>\n<bad x=\"1\" <b/></r>",
      "<!DOCTYPE r [<!ENTITY t \"text\">]><r><row><native>" + LongText + "&amp;&t;</native><lang>&t;" + LongText +
          "</lang></row></r>",
      "<r><row><native>" + std::string(300, ' ') + "&amp;" + std::string(300, '\n') + "</native></row></r>",
      // Longer than the steps search, and over the end of the decoded block.
      "<r><row><native>&amp;" + std::string(40000, 'x') + "&lt;</native><lang>" + LongText + "&gt;</lang></row></r>",
      "<r><row><native>&amp;" + std::string(30000, 'x') + "&lt;</native><lang>" + std::string(40000, 'y') +
          "&gt;</lang><lang>" + LongText + "&quot;</lang></row></r>",
  };
  // Start tags of rows' children, which are read from one bitmap of the units that may end their
  // pieces: an odd unit at the end of a value at every offset from the tag's start, over both
  // halves of the bitmap and past it, with each way a tag goes on; odd names and blanks; and
  // units the reader refuses, each in an input of its own (the first ends the reading).
  {
    const char* const Odd[] = {"v", " ", "=", "/", "\t", "\n", "\r", ">", "&amp;", "'", "\xC2\xA0", "\xC3\xA9",
                               "\xE4\xB8\x80", "\xF0\x9F\x98\x80", "\xC2\x80"};
    const char* const Ends[] = {"\" b='2'>t</lang>", "\"b='2'>t</lang>", "\" >t</lang>", "\"/>", "\"  b='2'>t</lang>",
                                "\" b='2' c=\"3\">&amp;</lang>"};
    std::string Tags = "<r>\n";
    for (size_t V = 0; V <= 64; ++V)
      for (const char* U : Odd) Tags += "<row>\n  <lang a=\"" + std::string(V, 'v') + U + Ends[V % 6] + "\n</row>\n";
    for (const char* Tag : {"<l-n.g:x id=\"1\">t</l-n.g:x>", "<lang\tid=\"1\">t</lang>", "<lang  id=\"1\">t</lang>",
                            "<lang id = \"1\">t</lang>", "<lang id=\"1\"\t>t</lang>", "<lang id='1\">t</lang>",
                            "<lang id=\"1\" ?x=\"1\">t</lang>", "<lang id=\"1\"b>t</lang>", "<lang/>", "<lang />"})
      for (size_t Pad : {0, 20, 40, 60}) Tags += "<row><native>" + std::string(Pad, 'p') + "</native>" + Tag + "</row>\n";
    Inputs.push_back(Tags + "</r>");
    for (const char* Bad : {"<", "\x01", "&", "\"", "a\xC2\xA0=\"1"})
      for (size_t V : {3, 29, 45}) {
        std::string Input = "<r>\n<row><lang a=\"" + std::string(V, 'v') + Bad + "\">t</lang></row>\n";
        Inputs.push_back(Input + "<row><lang id=\"" + std::string(100, 'x') + "\">t</lang></row>\n</r>");
      }
    // A tag read as one read before it of the same stops: each pair differs only where a unit
    // the reading passes over stands in the first (a digit, '.', '-') or where no stop stands.
    for (const auto& [First, Second] : {std::pair{"<lang a1=\"x\">t</lang>", "<lang a =\"x\">t</lang>"},
                                        {"<lang id=\"1-2\">t</lang>", "<lang id=\"1>2\">t</lang>"},
                                        {"<lang id=\"1.2\">t</lang>", "<lang id=\"1&amp;2\">t</lang>"},
                                        {"<lang a=\"1\" b=\"2\">t</lang>", "<lang a=\"1\" ?=\"2\">t</lang>"},
                                        {"<lang a.b=\"x\">t</lang>", "<lang a/b=\"x\">t</lang>"}})
      Inputs.push_back("<r>\n<row>" + std::string(First) + "</row>\n<row>" + Second + "</row>\n<row><lang id=\"" +
                       std::string(70, 'x') + "\">t</lang></row>\n</r>");
    for (const char* Tag : {"< lang id=\"1\">t</lang>", "<>t</>", "</>"})
      Inputs.push_back("<r>\n<row><native>a</native>" + std::string(Tag) + "</row>\n<row><lang id=\"" + std::string(70, 'x') +
                       "\">t</lang></row>\n</r>");
  }
  TTempDir Dir;
  GReadFlat = 0;
  const auto Read = [&](const std::string& Input, TQlXmlOptions Options, int Way, bool Step, int CancelAt) {
    const std::string Bytes = "<!--1--><!--2-->" + Input;
    const bool Saved = GXmlLeafTextStep;
    GXmlLeafTextStep = Step;
    TQlXmlFile F;
    F.Options = Options;
    F.ProgressByPercent = true;
    F.NumberTagsWhileReading = Way == 0;
    int Reports = 0;
    F.OnProgress = [&](TQlXmlFile&, int, bool& Cancel) { Cancel = ++Reports == CancelAt; };
    std::string Got =
        ReadOneWay(F, Bytes, Way, Dir.Path, [](const TQlXmlTag& Tag) { return DumpExact(Tag, nullptr); });
    GXmlLeafTextStep = Saved;
    Got += (F.Truncated ? "truncated " : "") + std::to_string(F.TagsNumberedWhileReading()) + " ";
    for (int I = 0; I < F.NodeCount(); ++I) Got += DumpExact(*F.GetNode(I), nullptr) + " ";
    for (const uint8_t Seen : F.Entities().FormsSeen) Got += std::to_string(Seen) + ",";  // as the writer takes them
    return Got;
  };
  for (const std::string& Input : Inputs) {
    const bool Long = Input.size() > Rows.size();
    for (const TQlXmlOptions Options : {None, Keep, Split, TQlXmlOptions(Keep | Split)}) {
      if (Long && (Options & Split)) continue;
      for (const int Way : {0, 1, 2, 3}) {
        for (const int CancelAt : {0, 2}) {
          SCOPED_TRACE(testing::Message() << Input.substr(0, 60) << " options " << int(Options) << " way " << Way
                                          << " cancel " << CancelAt);
          EXPECT_EQ(Read(Input, Options, Way, true, CancelAt), Read(Input, Options, Way, false, CancelAt));
        }
      }
    }
  }
  EXPECT_GT(GReadFlat, 500) << "the rows were read flat";
}

// An element read flat is the element read whole to whoever asks for its children, whatever
// asks first: a look-up, a copy, a child added, or nobody (the content goes with the element).
TEST(XmlReader, FlatContentBecomesTheChildrenForAnyoneWhoAsks) {
  TTempDir Dir;
  const auto Path = Dir.Path / "rows.xml";
  // After two comments the reader takes the decoded block in large steps (see above).
  WriteFileBytes(Path, "<!--1--><!--2--><r>\n<row n=\"1\">\n  <native>a &amp; b</native>\n  <lang id=\"de\">c</lang>\n"
                       "  <lang id=\"fr\" test=\"1\"/>\n</row>\n</r>\n");
  // The row as the reader reads it whole, and read flat.
  const auto Pull = [&](bool Flat) {
    TQlXmlFile F;
    F.Options = None;  // as a project loads
    F.ProgressByPercent = true;
    F.OnProgress = [](TQlXmlFile&, int, bool&) {};
    auto Top = F.BeginPull(Path);
    auto Row = F.PullElement();
    const bool ReadFlat = Flat && F.PullFlatContent(*Row);
    if (!ReadFlat) F.PullContent(*Row);
    EXPECT_EQ(ReadFlat, Flat);
    EXPECT_EQ(Row->FlatContent() != nullptr, Flat);
    EXPECT_EQ(F.PullElement(), nullptr);  // the reader went on after the row's end tag
    F.EndPull();
    return Row;
  };
  const std::string Whole = DumpExact(*Pull(false), nullptr);
  {
    auto Row = Pull(true);
    const TQlXmlTag* Lang = Row->FindChild(u"lang", 1);
    ASSERT_NE(Lang, nullptr);
    EXPECT_EQ(Lang->Attributes().ReadString(u"id"), u"fr");
    EXPECT_EQ(Row->FlatContent(), nullptr);
    EXPECT_EQ(DumpExact(*Row, nullptr), Whole);
  }
  {
    auto Row = Pull(true);
    TQlXmlTag Copy;
    Copy.Assign(*Row);
    EXPECT_EQ(DumpExact(Copy, nullptr), Whole);
  }
  {
    auto Row = Pull(true);
    Row->AddChildAt(TQlXmlTag::CreateNamed(u"old", u"x"));
    ASSERT_EQ(Row->GetChildCount(), 4);
    EXPECT_EQ(Row->GetChild(0)->Name(), u"native");
    EXPECT_EQ(Row->GetChild(3)->Name(), u"old");
  }
  {
    auto Row = Pull(true);
    EXPECT_FALSE(Row->IsEmpty());
    XmlDoneWith(nullptr, *Row);  // no tree named: nothing is taken apart
    EXPECT_NE(Row->FlatContent(), nullptr);
    Row->TakeApartContent();
    EXPECT_EQ(Row->FlatContent(), nullptr);
    EXPECT_EQ(Row->GetChildCount(), 0);
  }
  Pull(true);  // freed unasked
}

// Reports one Escape key press on its first message query.
class TEscapeUI : public THeadlessTaskUI {
 public:
  bool TakeMessage(bool& IsEscape) override {
    IsEscape = !Sent;
    return !std::exchange(Sent, true);
  }
  void DispatchTaken() override {}
  bool Sent = false;
};

TEST(XmlReader, EscapeCancelsOnlyWhenAllowed) {
  CreateGlobalProgress();
  for (bool Allow : {true, false}) {
    TEscapeUI UI;
    SetTaskUI(&UI);
    TQlXmlFile F;
    TMemoryStream S(std::string("<r><a/><b/><c/></r>"));
    GlobalProgress()->AllowEscape = !Allow;
    EXPECT_EQ(F.LoadFromStream(S, Allow), !Allow);
    EXPECT_EQ(GlobalProgress()->AllowEscape, !Allow);  // restored
    SetTaskUI(nullptr);
  }
  FreeGlobalProgress();
}

// Texts read as XML defines them (TextAsXml, as projects are read): a CDATA section is text, a
// comment or processing instruction inside a text is passed over, and the parts are joined with
// the white space between them; an element that holds an element keeps its children. Read whole
// and element by element alike, and python3's XML parser reads every text the same.
TEST(XmlReader, TextsAsXmlJoinCDataCommentsAndInstructions) {
  struct TRow {
    const char* Name;
    const char* Content;   // of the element t
    const char* Text;      // its text
    const char* Children;  // Dump of its children, when it keeps them
  };
  const TRow Rows[] = {
      {"cdata_alone", "<![CDATA[Cancel]]>", "Cancel", ""},
      {"cdata_keeps_markup_characters", "<![CDATA[<b>&amp;]]>", "<b>&amp;", ""},
      {"comment_inside", "Can<!-- note -->cel", "Cancel", ""},
      {"instruction_inside", "Can<?note x?>cel", "Cancel", ""},
      {"references_then_cdata", "a &lt; <![CDATA[b & c]]> d", "a < b & c d", ""},
      {"space_between_parts", "<![CDATA[a]]> <!--x--> <![CDATA[b]]>", "a  b", ""},
      {"space_before_and_after", "  <!--x-->x  ", "  x  ", ""},
      {"space_after_the_last_part", "x<!--x-->  ", "x  ", ""},
      {"comment_alone", "<!-- none -->", "", ""},
      {"empty_cdata", "<![CDATA[]]>", "", ""},
      {"cdata_over_lines", "<![CDATA[one\ntwo]]>", "one\ntwo", ""},
      {"cdata_of_spaces", "<![CDATA[  ]]>", "  ", ""},
      {"element_keeps_its_children", "<n>x</n><!--c--><l>y</l>", "", "n\"x\" !\"c\" l\"y\""},
  };
  TTempDir Folder;
  std::vector<std::string> Files;
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const std::string Bytes =
        std::string("<?xml version=\"1.0\"?>\n<r>\n  <t>") + Row.Content + "</t>\n  <u>after</u>\n</r>\n";
    Files.push_back((Folder.Path / (std::string(Row.Name) + ".xml")).string());
    WriteFileBytes(Files.back(), Bytes);
    const auto Check = [&](const TQlXmlTag& Root) {
      const TQlXmlTag* T = Root.FindChild(u"t");
      ASSERT_NE(T, nullptr);
      EXPECT_EQ(WideToUtf8(T->Text()), Row.Text);
      std::string Children;
      for (int I = 0; I < T->GetChildCount(); ++I) Children += (I ? " " : "") + Dump(*T->GetChild(I));
      EXPECT_EQ(Children, Row.Children);
      const TQlXmlTag* U = Root.FindChild(u"u");
      ASSERT_NE(U, nullptr);
      EXPECT_EQ(WideToUtf8(U->Text()), "after");
    };
    {
      TQlXmlFile F;
      F.Options = None;
      F.WellFormed = true;
      F.TextAsXml = true;
      ASSERT_TRUE(F.LoadFromFile(Files.back()));
      ASSERT_NE(F.Root(), nullptr);
      Check(*F.Root());
    }
    {
      // Element by element, a decoded block at a time, as a project is read.
      TQlXmlFile F;
      F.Options = None;
      F.WellFormed = true;
      F.TextAsXml = true;
      F.ProgressByPercent = true;
      F.OnProgress = [](TQlXmlFile&, int, bool&) {};
      std::unique_ptr<TQlXmlTag> Root = F.BeginPull(Files.back());
      ASSERT_NE(Root, nullptr);
      F.PullContent(*Root);
      Check(*Root);
    }
    // Off, the parts stay children, for files written back in their own shape.
    TQlXmlFile F;
    F.Options = None;
    ASSERT_TRUE(F.LoadFromFile(Files.back()));
    if (std::string_view(Row.Content).find("<!") != std::string_view::npos ||
        std::string_view(Row.Content).find("<?") != std::string_view::npos) {
      EXPECT_GT(F.Root()->FindChild(u"t")->GetChildCount(), 0);
    }
  }
  if (!testtools::HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  // The text python3 reads in each file's t, its characters as code points.
  const std::string Script =
      "import sys, xml.etree.ElementTree as E\n"
      "for f in sys.argv[1:]:\n"
      "    t = E.parse(f).getroot().find('t')\n"
      "    print(' '.join(str(ord(c)) for c in ('' if len(t) else ''.join(t.itertext()))))\n";
  std::vector<std::string> Arguments{"-c", Script};
  Arguments.insert(Arguments.end(), Files.begin(), Files.end());
  const TProcessResult Peer = testtools::RunTool("python3", Arguments);
  ASSERT_EQ(Peer.ExitCode, 0) << Peer.ErrorOutput;
  std::vector<std::string> Lines;
  for (size_t At = 0; At < Peer.Output.size();) {
    const size_t End = std::min(Peer.Output.find('\n', At), Peer.Output.size());
    Lines.push_back(Peer.Output.substr(At, End - At));
    At = End + 1;
  }
  ASSERT_EQ(Lines.size(), std::size(Rows));
  for (size_t I = 0; I < Lines.size(); ++I) {
    std::string Ours;
    for (const WideChar C : Utf8ToWide(Rows[I].Text)) Ours += (Ours.empty() ? "" : " ") + std::to_string(int(C));
    EXPECT_EQ(Lines[I], Ours) << Rows[I].Name;
  }
}

// ---- files ----

TEST(XmlReader, IsXmlFile) {
  TTempDir Dir;
  struct Row {
    const char* Name;
    std::string Bytes;
    bool Expected;
  };
  const Row Rows[] = {
      {"x.xml", "<a/>", true},
      {"lead.xml", " <a/>", false},
      {"empty.xml", "", false},
      {"text.txt", "hello <a/>", false},
      {"bom16.xml", std::string("\xFF\xFE<\0a\0/\0>\0", 10), true},
  };
  for (const Row& R : Rows) {
    WriteFileBytes(Dir.Path / R.Name, R.Bytes);
    EXPECT_EQ(TQlXmlFile::IsXmlFile(Dir.Path / R.Name), R.Expected) << R.Name;
  }
  EXPECT_FALSE(TQlXmlFile::IsXmlFile(Dir.Path / "missing.xml"));
}

}  // namespace
