#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/task.h"
#include "core/xml_entities.h"
#include "core/xml_file.h"
#include "platform/tests/wait_until.h"
#include "test_xml_support.h"

using namespace ql;
using namespace ql::xmltest;

namespace {

struct TEncodeRow {
  const char* Name;
  const char16_t* Text;
  uint8_t Mode;
  const char16_t* Expected;
};

// A fresh table: "&", ">" and "<" named, the quotes plain.
const TEncodeRow EncodeRows[] = {
    {"plain_text_unchanged", u"abc \u00E9", XmlEscapeSpecial, u"abc \u00E9"},
    {"ampersand_and_space", u"a & b", XmlEscapeSpecial, u"a &amp; b"},
    {"quotes_stay_plain_in_text", u"it's \"x\"", XmlEscapeSpecial, u"it's \"x\""},
    {"lt_gt", u"<a>", XmlEscapeSpecial, u"&lt;a&gt;"},
    {"reference_lookalike", u"&copy; &#65; &x-1.y:z_;", XmlEscapeSpecial, u"&amp;copy; &amp;#65; &amp;x-1.y:z_;"},
    {"nbsp_mode0", u"\u00A0", XmlEscapeSpecial, u"\u00A0"},
    {"nbsp_mode1", u"\u00A0", XmlEscapeNbsp, u"&#160;"},
    {"above128_mode2", u"\u00E9\u0080\u20AC", XmlEscapeAbove128, u"&#233;\u0080&#8364;"},
    {"pair_mode2_one_reference", u"\U0001F600", XmlEscapeAbove128, u"&#128512;"},
};

class EncodeTest : public testing::TestWithParam<TEncodeRow> {};

TEST_P(EncodeTest, Escapes) {
  TQlXmlEntities E;
  EXPECT_EQ(E.Encode(GetParam().Text, GetParam().Mode), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Xml, EncodeTest, testing::ValuesIn(EncodeRows),
                         [](const testing::TestParamInfo<TEncodeRow>& I) { return std::string(I.param.Name); });

TEST(XmlEntities, FormsMetWhileReadingDecideTheFormsWritten) {
  TQlXmlEntities E;
  E.Decode(u"&lt; &#62;", XmlExpandPredefined);
  EXPECT_EQ(E.Encode(u"<>", 0), u"&lt;&#62;");
  E.Decode(u"&gt;", XmlExpandPredefined);  // named beats decimal
  E.Decode(u"&#x26;", XmlExpandPredefined);
  EXPECT_EQ(E.Encode(u"<> & &x;", 0), u"&lt;&gt; &#x26; &amp;x;");
  E.OutputForms[0] = xfPlain;  // a reference lookalike is still escaped
  EXPECT_EQ(E.Encode(u"&amp;", 0), u"&amp;amp;");
  // Attribute values take the named form for all five by default.
  TQlXmlAttributes A;
  A.InsertString(u"v", u"it's");
  EXPECT_EQ(A.GetAttributesText({}, 0, TQlXmlEntities()), u" v=\"it&apos;s\"");
}

TEST(XmlEntities, DecodeKinds) {
  TQlXmlEntities E;
  E.AddNew(u"int", u"[i]", xekInternal);
  E.AddNew(u"ext", u"[e]", xekExternal);
  EXPECT_EQ(E.Decode(u"&int;&ext;&amp;&#65;", XmlExpandInternal | XmlExpandExternal), u"[i][e]&amp;&#65;");
  EXPECT_EQ(E.Decode(u"&int;&ext;&amp;&#65;", XmlExpandPredefined), u"&int;&ext;&A");
  EXPECT_EQ(E.Decode(u"&int;", 0), u"&int;");
  EXPECT_TRUE(E.Find(u"int")->Used);
  EXPECT_FALSE(E.Find(u"nope"));
  EXPECT_THROW(E.Decode(u"&nope;", XmlExpandInternal), XMLException);
}

// A malformed character reference fails as the number parser does; one without ";" runs to the
// end of its text, and the message quotes only the start of it.
TEST(XmlEntities, MalformedCharacterReferencesQuoteTheirStart) {
  TQlXmlEntities E;
  const WideString Long = u"&#1" + WideString(100, u'2') + u"&#1";
  const struct {
    WideString Text;
    std::string Message;
  } Rows[] = {
      {u"&#1x;", "'1x' is not a valid integer value"},
      {u"&#xZ;", "'$Z' is not a valid integer value"},
      {u"a &#12 b", "'12 b' is not a valid integer value"},
      {u"&#1&#1", "'1&#1' is not a valid integer value"},
      {Long, "'1" + std::string(63, '2') + "...' is not a valid integer value"},
  };
  for (const auto& Row : Rows) {
    try {
      E.Decode(Row.Text, XmlExpandPredefined);
      ADD_FAILURE() << Row.Message;
    } catch (const EConvertError& Error) {
      EXPECT_EQ(std::string(Error.what()), Row.Message);
    }
  }
}

// Names near the predefined ones: the first entity of a name wins, a name runs to the next ";"
// (or the end), and a name nobody declared fails.
TEST(XmlEntities, DecodeLooksNamesUpAsFindDoes) {
  TQlXmlEntities E;
  E.AddNew(u"gt", u"[second gt]", xekInternal);  // the predefined "gt" came first
  E.AddNew(u"ap", u"[ap]", xekInternal);
  E.AddNew(u"ampx", u"[ampx]", xekInternal);
  E.AddNew(u"l", u"0123456789", xekInternal);
  E.AddNew(u"nothing", u"", xekInternal);
  const struct {
    const char* Name;
    const char16_t* Text;
    const char16_t* Expected;  // nullptr: unknown entity
  } Rows[] = {
      {"predefined_five", u"&amp;&apos;&quot;&gt;&lt;", u"&'\"><"},
      {"first_of_a_name_wins", u"&gt;", u">"},
      {"shorter_than_a_predefined", u"&ap;", u"[ap]"},
      {"longer_than_a_predefined", u"&ampx;", u"[ampx]"},
      {"same_length_other_letters", u"&amq;", nullptr},
      {"same_first_letter_other_length", u"&a;", nullptr},
      {"name_runs_to_next_semicolon", u"&am p;", nullptr},
      {"name_runs_to_the_end", u"x &amp", u"x &"},
      {"empty_name", u"&;", nullptr},
      {"upper_case", u"&AMP;", nullptr},
      // The decoded text against the length of the text read.
      {"values_longer_than_references", u"&l;&l;x&l;", u"01234567890123456789x0123456789"},
      {"empty_value", u"a&nothing;b", u"ab"},
      {"character_references_two_units", u"&#x1F600;&#65536;&#1", u"\U0001F600\U00010000\u0001"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    if (Row.Expected) {
      EXPECT_EQ(E.Decode(Row.Text, XmlExpandAll), Row.Expected);
      EXPECT_NO_THROW(E.WouldReplace(Row.Text, XmlExpandInternal));
    } else {
      EXPECT_THROW(E.Decode(Row.Text, XmlExpandAll), XMLException);
      EXPECT_THROW(E.WouldReplace(Row.Text, XmlExpandInternal), XMLException);
    }
  }
}

// References taken in place and those read the general way give the same: at the edges of the
// in-place forms, in texts longer than a short one, and after a predefined entity was renamed.
TEST(XmlEntities, DecodeInPlaceFormsAgreeWithTheGeneralWay) {
  const WideString Run(300, u'x');
  const auto Repeat = [](WideStringView Piece, size_t Times) {
    WideString S;
    for (size_t K = 0; K < Times; ++K) S += Piece;
    return S;
  };
  const struct {
    const char* Name;
    WideString Text;
    WideString Expected;
    std::string Failure;  // "": none
  } Rows[] = {
      {"upper_and_lower_hex", u"&#x4a;&#X4A;&#x4A;", u"", "'X4A' is not a valid integer value"},
      {"hex_digits", u"&#x4a;&#x4A;&#074;", u"JJJ", ""},
      {"largest_code", u"&#x10FFFF;&#1114111;", u"\U0010FFFF\U0010FFFF", ""},
      {"above_the_largest", u"&#x110000;", u"", "'$110000' is not a valid integer value"},
      {"no_hex_digits", u"&#x;", u"", "'$' is not a valid integer value"},
      {"at_the_end", u"a&#65", u"aA", ""},
      {"names_at_the_end", u"&lt", u"<", ""},
      {"long_text", Run + u"&lt;&#65;" + Run, Run + u"<A" + Run, ""},
      {"usual_names_ending_a_long_text", Run + u"&amp;&lt;&gt;", Run + u"&<>", ""},
      {"usual_names_with_a_unit_after", Run + u"&gt;y&lt;x&amp;z&gt;", Run + u">y<x&z>", ""},
      {"names_like_the_usual", Run + u"&#38;&l;&lt", Run + u"&0123456789<", ""},
      {"usual_names_taken_again", Run + u"&amp;&amp;x&lt;&lt;&gt;y&gt;&amp;" + Run + u"&lt;",
       Run + u"&&x<<>y>&" + Run + u"<", ""},
      {"taken_names_between_others", Run + u"&amp;&apos;&amp;&quot;&#38;&amp;&l;&amp;&#x3C;&lt;",
       Run + u"&'&\"&&0123456789&<<", ""},
      {"taken_names_cut_at_the_end", Run + u"&amp;&lt;x&amp;&lt", Run + u"&<x&<", ""},
      {"taken_name_four_units_from_the_end", Run + u"&amp;x&amp", Run + u"&x&", ""},
      {"long_text_growing", Run + u"&l;" + Run + u"&l;", Run + u"0123456789" + Run + u"0123456789", ""},
      {"short_text_growing_past_its_room", u"&l;" + Run + u"&l;", u"0123456789" + Run + u"0123456789", ""},
      {"short_text_growing_many_times", Repeat(u"&l;y", 60), Repeat(u"0123456789y", 60), ""},
      {"long_text_growing_many_times", Repeat(u"&l;y", 600), Repeat(u"0123456789y", 600), ""},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TQlXmlEntities E;
    E.AddNew(u"l", u"0123456789", xekInternal);
    if (Row.Failure.empty()) {
      EXPECT_EQ(E.Decode(Row.Text, XmlExpandAll), Row.Expected);
    } else {
      try {
        E.Decode(Row.Text, XmlExpandAll);
        ADD_FAILURE() << Row.Failure;
      } catch (const EConvertError& Error) {
        EXPECT_EQ(std::string(Error.what()), Row.Failure);
      }
    }
  }
  // A predefined entity renamed in place: found by its new name, and by the name the index
  // took when it was added.
  TQlXmlEntities E;
  E.GetItem(3)->Name = u"gx";
  EXPECT_EQ(E.Decode(u"&gt;&gx;&lt;", XmlExpandAll), u">><");
  EXPECT_THROW(E.Decode(u"&gy;", XmlExpandAll), XMLException);
  // The same in a long text, and a predefined entity given another value.
  EXPECT_EQ(E.Decode(Run + u"&gt;&gx;&lt;&gt;", XmlExpandAll), Run + u">><>");
  EXPECT_EQ(E.Decode(Run + u"&lt;&gt;&lt;&gt;&gx;&amp;&gt;", XmlExpandAll), Run + u"<><>>&>");
  TQlXmlEntities Changed;
  Changed.GetItem(0)->Value = u"and";
  EXPECT_EQ(Changed.Decode(Run + u"&amp;&lt;&amp;", XmlExpandAll), Run + u"and<and");
  EXPECT_EQ(Changed.Decode(u"&amp;&lt;&amp;", XmlExpandAll), u"and<and");
  EXPECT_EQ(Changed.Decode(Run + u"&lt;&amp;&lt;&amp;", XmlExpandAll), Run + u"<and<and");
}

// Runs between references are copied up to thirty-two units a step: a reference (or a special
// character standing as itself) at every place of runs up to past the longest step, alone and
// next to another (a usual reference after one of its name taken the quick way again),
// decoded with predefined entities or with character references alone, against the plain
// result; and DecodeInto gives the same into a string already holding text, and from a piece
// of its own output string.
TEST(XmlEntities, DecodeCopiesRunsOfEveryLength) {
  const struct {
    const char16_t* Written;
    const char16_t* Predefined;  // read with XmlExpandPredefined
    const char16_t* CharRefs;    // with XmlExpandCharRefs
  } Pieces[] = {
      {u"&amp;", u"&", u"&amp;"},          {u"&lt;", u"<", u"&lt;"},      {u"&quot;", u"\"", u"&quot;"},
      {u"&#233;", u"\u00E9", u"\u00E9"},   {u"&#x20AC;", u"\u20AC", u"\u20AC"}, {u">", u">", u">"},
      {u"'", u"'", u"'"},                  {u"\u00E9", u"\u00E9", u"\u00E9"},
  };
  for (const auto& A : Pieces) {
    for (const auto& B : Pieces) {
      for (size_t Length = 0; Length <= 36; ++Length) {
        for (size_t At = 0; At <= Length; ++At) {
          // A at At, B after the run, and B again right after A when At is odd.
          const bool Twice = At % 2 == 1;
          WideString Text = WideString(At, u'x') + A.Written + (Twice ? B.Written : u"") +
                            WideString(Length - At, u'y') + B.Written;
          for (const bool Predefined : {true, false}) {
            SCOPED_TRACE(WideToUtf8(Text) + (Predefined ? " predefined" : " char refs"));
            const auto Read = [&](const auto& P) { return WideString(Predefined ? P.Predefined : P.CharRefs); };
            const WideString Expected =
                WideString(At, u'x') + Read(A) + (Twice ? Read(B) : u"") + WideString(Length - At, u'y') + Read(B);
            const TQlXmlEntityKinds Kinds = Predefined ? XmlExpandPredefined : XmlExpandCharRefs;
            TQlXmlEntities E;
            EXPECT_EQ(E.Decode(Text, Kinds), Expected);
            WideString Out(Length * 3 + 40, u'z');
            E.DecodeInto(Text, Kinds, Out);
            EXPECT_EQ(Out, Expected);
            Out = u"#" + Text;
            E.DecodeInto(WideStringView(Out).substr(1), Kinds, Out);
            EXPECT_EQ(Out, Expected);
            TQlUnitBlock Block;
            size_t Units = 0;
            E.DecodeToBlock(Text, Kinds, Block, Units);
            EXPECT_EQ(WideStringView(Block.get() + UnitBlockHead, Units), Expected);
          }
        }
      }
    }
  }
}

// A text decoded into a block of its own, after the room left for its holder's head: longer than
// the room kept from the text before, shorter, longer than it was written (a declared value longer
// than its reference), empty, or of many pages.
TEST(XmlEntities, DecodeToBlockGivesWhatDecodeGives) {
  TQlXmlEntities E;
  E.AddNew(u"long", u"0123456789abcdef", xekInternal);
  WideString Grown, Shrunk;
  for (int I = 0; I < 200; ++I) Grown += u"x&long;";
  for (int I = 0; I < 100; ++I) Shrunk += u"&amp;";
  // A text of many pages (handed over in the room it was decoded in), and the next after it.
  const WideString Pages = WideString(40000, u'p') + u"&amp;" + WideString(10, u'q');
  for (const WideString& Text :
       {Grown, Shrunk, Shrunk + Grown, WideString(u"&lt;"), WideString(), Pages, Shrunk, Pages + Grown, Pages}) {
    SCOPED_TRACE(WideToUtf8(Text.substr(0, 20)));
    TQlUnitBlock Block;
    size_t Units = 99;
    E.DecodeToBlock(Text, XmlExpandAll, Block, Units);
    ASSERT_TRUE(Block);
    EXPECT_EQ(WideStringView(Block.get() + UnitBlockHead, Units), E.Decode(Text, XmlExpandAll));
  }
}

TEST(XmlEntities, InternalSubset) {
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F,
                    "<!DOCTYPE r [\n"
                    "  <!ENTITY % pe '<!ENTITY fromPe \"P\">'>\n"
                    "  %pe;\n"
                    "  <!-- <!ENTITY commented \"no\"> -->\n"
                    "  <!ELEMENT r ANY>\n"
                    "  <!ENTITY a \"A&#66;&lt;\">\n"
                    "  <!ENTITY b \"[&a;]\">\n"
                    "  <!ENTITY a \"second declaration loses\">\n"
                    "]>\n"
                    "<r>&b;&fromPe;</r>",
                    0));
  EXPECT_EQ(F.Root()->Text(), u"[AB<]P");
  EXPECT_EQ(F.Entities().Find(u"commented"), nullptr);
  EXPECT_EQ(F.Entities().ParameterEntityCount(), 1);
}

// ---- where declared entities are replaced ----

struct TUseRow {
  const char* Name;
  const char* Subset;  // the declarations of the document type
  const char* Body;
  const char* Expected;  // DumpNodes of the nodes after the document type
};

const TUseRow UseRows[] = {
    {"forward_reference", "<!ENTITY a \"&b;\"><!ENTITY b \"v\">", "<r>&a;</r>", "r\"v\""},
    {"reference_in_cdata_of_value_stays_text", "<!ENTITY b \"v\"><!ENTITY c \"<![CDATA[&b;]]>\">",
     "<r>&c;</r>", "r{C\"&b;\"}"},
    {"reference_inside_markup_of_value", "<!ENTITY b \"v\"><!ENTITY e \"<i>&b;</i>&b;\">", "<r>&e;</r>",
     "r{i\"v\" #\"v\"}"},
    {"predefined_in_value_read_once", "<!ENTITY e \"a&amp;b\">", "<r k=\"&e;\">&e;</r>", "r(k=a&b)\"a&b\""},
    {"character_reference_read_again", "<!ENTITY e \"&#38;#60;\">", "<r k=\"&e;\">&e;</r>", "r(k=<)\"<\""},
    {"attribute_nested_and_forward", "<!ENTITY a \"[&b;]\"><!ENTITY b \"v&amp;w\">",
     "<r k=\"&a;|&amp;|&#65;\" j='&b;'/>", "r/(k=[v&w]|&|A,j=v&w)"},
    {"internal_subset_beside_external_dtd", nullptr, "<r k=\"&e;\">&e;</r>", "r(k=v)\"v\""},
};

class EntityUseTest : public testing::TestWithParam<TUseRow> {};

TEST_P(EntityUseTest, ReplacedWhereUsed) {
  const TUseRow& Row = GetParam();
  // Without declarations of its own, the row's document names an external DTD (not read: external
  // documents are off) beside its internal subset.
  const std::string DocType = Row.Subset ? std::string("<!DOCTYPE r [") + Row.Subset + "]>"
                                         : "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ENTITY e \"v\">]>";
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, DocType + Row.Body, 0));
  ASSERT_GE(F.NodeCount(), 2);
  std::string After;
  for (int I = 1; I < F.NodeCount(); ++I) After += (I > 1 ? " " : "") + Dump(*F.GetNode(I));
  EXPECT_EQ(After, Row.Expected);
}

INSTANTIATE_TEST_SUITE_P(Xml, EntityUseTest, testing::ValuesIn(UseRows),
                         [](const testing::TestParamInfo<TUseRow>& I) { return std::string(I.param.Name); });

TEST(XmlEntities, ReferenceLoopsAndUnknownNamesFail) {
  const struct {
    const char* Name;
    const char* Input;
    const char16_t* Message;
  } Rows[] = {
      {"loop_in_text", "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"x&a;\">]><r>&a;</r>",
       u"entity references nest deeper than 64 levels"},
      {"loop_in_attribute", "<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"x&a;\">]><r k=\"&a;\"/>",
       u"entity references nest deeper than 64 levels"},
      {"unknown_in_value_used_in_attribute", "<!DOCTYPE r [<!ENTITY a \"&nope;\">]><r k=\"&a;\"/>",
       u"Entity \"&nope;\" is unknown."},
      {"unknown_in_value_used_in_text", "<!DOCTYPE r [<!ENTITY a \"&nope;\">]><r>&a;</r>",
       u"Entity \"&nope;\" is unknown."},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    TQlXmlFile F;
    try {
      Parse(F, Row.Input, 0);
      ADD_FAILURE() << "no failure";
    } catch (const XMLException& E) {
      EXPECT_NE(E.Message().find(Row.Message), WideString::npos) << WideToUtf8(E.Message());
    }
  }
  // A value that refers to an unknown name is no failure while it is not used.
  TQlXmlFile G;
  EXPECT_TRUE(Parse(G, "<!DOCTYPE r [<!ENTITY a \"&nope;\">]><r/>", 0));
}

// ---- limits against hostile documents ----

// Many declarations, each referring to an earlier one, and many parameter references: every
// look-up and declaration costs the same however many came before. References are replaced
// where they are used, so the chain is followed there only as deep as the nesting limit.
TEST(XmlEntities, ManyDeclarationsStayFast) {
  const int N = 20000;
  std::string Doc = "<!DOCTYPE r [<!ENTITY e0 \"x\">";
  for (int I = 1; I < N; ++I) Doc += "<!ENTITY e" + std::to_string(I) + " \"&e" + std::to_string(I - 1) + ";\">";
  for (int I = 0; I < N; ++I) Doc += "<!ENTITY % p" + std::to_string(I) + " \"\">";
  for (int I = 0; I < N; ++I) Doc += "%p" + std::to_string(I) + ";";
  Doc += "<!ENTITY e0 \"second declaration loses\">]>";
  const auto Start = std::chrono::steady_clock::now();
  TQlXmlFile F;
  ASSERT_TRUE(Parse(F, Doc + "<r>&e40;</r>", 0));
  EXPECT_EQ(F.Root()->Text(), u"x");
  EXPECT_EQ(F.Entities().ParameterEntityCount(), N);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
  // The whole chain nests deeper than the limit (xmllint refuses it as well).
  TQlXmlFile Deep;
  try {
    Parse(Deep, Doc + "<r>&e" + std::to_string(N - 1) + ";</r>", 0);
    FAIL() << "no limit met";
  } catch (const XMLException& E) {
    EXPECT_NE(E.Message().find(u"nest deeper than 64 levels"), WideString::npos) << WideToUtf8(E.Message());
  }
}

TEST(XmlEntities, AmplificationFailsQuickly) {
  std::string Laughs = "<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  Laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
  for (int I = 2; I <= 9; ++I) {
    Laughs += "<!ENTITY lol" + std::to_string(I) + " \"";
    for (int J = 0; J < 10; ++J) Laughs += "&lol" + std::to_string(I - 1) + ";";
    Laughs += "\">";
  }
  Laughs += "]><lolz>&lol9;</lolz>";
  const std::string Recursive = "<!DOCTYPE r [<!ENTITY e \"<x/>&#38;e;\">]><r>&e;</r>";
  const std::string ParamLoop = "<!DOCTYPE r [<!ENTITY % a \"%a;\"> %a;]><r/>";
  const std::string ParamDoubling = "<!DOCTYPE r [<!ENTITY % a \"%a;%a;\"> %a;]><r/>";
  std::string Repeated = "<!DOCTYPE r [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><r>";
  for (int I = 0; I < 200; ++I) Repeated += "&big;";
  Repeated += "</r>";
  const struct {
    const std::string& Input;
    const char16_t* Message;
  } Rows[] = {
      {Laughs, u"entity expansion produces more than 10000000 characters"},
      {ParamLoop, u"entity expansion produces more than 10000000 characters"},
      {ParamDoubling, u"entity expansion produces more than 10000000 characters"},
      {Repeated, u"entity expansion produces more than 10000000 characters"},
      {Recursive, u"entity references nest deeper than 64 levels"},
  };
  for (const auto& Row : Rows) {
    const auto Start = std::chrono::steady_clock::now();
    TQlXmlFile F;
    try {
      Parse(F, Row.Input, 0);
      FAIL() << "no limit met";
    } catch (const XMLException& E) {
      EXPECT_NE(E.Message().find(Row.Message), WideString::npos) << WideToUtf8(E.Message());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
  }
  // Replacement text that holds a predefined reference is read once, as XML reads it.
  TQlXmlFile G;
  ASSERT_TRUE(Parse(G, "<!DOCTYPE r [<!ENTITY e \"<x/>&amp;e;\">]><r>&e;</r>", 0));
  EXPECT_EQ(DumpNodes(G), "D\"r [<!ENTITY e \\\"<x/>&amp;e;\\\">]\" r{x/ #\"&e;\"}");
}

// ---- external documents ----

class XmlExternal : public testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(Dir.Path / "defs.dtd", "<!ENTITY who \"world\">\n<!ENTITY part SYSTEM \"part.ent\">\n");
    WriteFileBytes(Dir.Path / "part.ent", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<b>caf\xE9</b>");
    WriteFileBytes(Dir.Path / "plain.ent", "line1\nline2");
  }
  void TearDown() override { SetXmlExternalDocumentsAllowed(false); }

  std::filesystem::path Write(const std::string& Name, const std::string& Bytes) {
    WriteFileBytes(Dir.Path / Name, Bytes);
    return Dir.Path / Name;
  }

  TTempDir Dir;
};

TEST_F(XmlExternal, NotLoadedUnlessAllowedAndTheLogSaysSo) {
  const auto Doc = Write("doc.xml", "<!DOCTYPE r SYSTEM \"defs.dtd\"><r>x</r>");
  TTask Task;
  SetGlobalTask(&Task);
  TQlXmlFile F;
  ASSERT_TRUE(F.LoadFromFile(Doc));
  SetGlobalTask(nullptr);
  EXPECT_EQ(F.Entities().Find(u"who"), nullptr);
  ASSERT_EQ(Task.Warnings(), 1);
  bool Logged = false;
  for (int I = 0; I < Task.Log().Count(); ++I)
    Logged |= Task.Log().GetString(I).find(u"defs.dtd\" was not loaded") != WideString::npos;
  EXPECT_TRUE(Logged);
}

TEST_F(XmlExternal, LoadedWhenAllowed) {
  SetXmlExternalDocumentsAllowed(true);
  const auto Doc = Write("doc.xml",
                         "<!DOCTYPE r SYSTEM \"defs.dtd\">\n"
                         "<r>hello &who;: &part;</r>");
  TQlXmlFile F;
  F.Options = 0;
  ASSERT_TRUE(F.LoadFromFile(Doc));
  // The line break after the entity's text declaration belongs to its text.
  EXPECT_EQ(Dump(*F.Root()), "r{#\"hello world: \\n\" b\"caf\xC3\xA9\"}");
  EXPECT_EQ(F.Entities().Find(u"part")->Kind, xekExternal);

  const auto Plain = Write("plain.xml", "<!DOCTYPE r [<!ENTITY p SYSTEM \"plain.ent\">]><r>&p;</r>");
  TQlXmlFile G;
  G.Options = 0;
  ASSERT_TRUE(G.LoadFromFile(Plain));
  EXPECT_EQ(G.Root()->Text(), u"line1\r\nline2");

  TQlXmlFile NoDtd;  // the file's own switch: the DTD is not read, so "who" is unknown
  NoDtd.NoExternalDtd = true;
  EXPECT_THROW(NoDtd.LoadFromFile(Doc), XMLException);
}

TEST_F(XmlExternal, MissingDocuments) {
  SetXmlExternalDocumentsAllowed(true);
  // A missing DTD (any case of its extension) is no failure; a missing entity file is.
  const auto Dtd = Write("a.xml", "<!DOCTYPE r SYSTEM \"MISSING.DTD\"><r/>");
  TQlXmlFile F;
  EXPECT_TRUE(F.LoadFromFile(Dtd));
  const auto Ent = Write("b.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"missing.ent\">]><r/>");
  TQlXmlFile G;
  try {
    G.LoadFromFile(Ent);
    FAIL();
  } catch (const XMLException& E) {
    EXPECT_EQ(E.Message().rfind(u"XML error in line 1\r", 0), 0u);
  }
  // An unreachable web address gives no entities and the document is still read.
  const auto Web = Write("c.xml", "<!DOCTYPE r PUBLIC \"-//X//EN\" \"http://127.0.0.1:9/none.dtd\"><r>ok</r>");
  TQlXmlFile H;
  ASSERT_TRUE(H.LoadFromFile(Web));
  EXPECT_EQ(H.Root()->Text(), u"ok");
}

namespace {

// Python's own web server on a free loopback port, serving one folder while it lives.
class TWebServer {
 public:
  explicit TWebServer(const std::filesystem::path& Folder) {
    if (::access("/usr/bin/python3", X_OK) != 0) return;
    const int Probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    ::bind(Probe, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
    ::getsockname(Probe, reinterpret_cast<sockaddr*>(&Address), &Length);
    ::close(Probe);
    FPort = ntohs(Address.sin_port);
    const std::string Port = std::to_string(FPort), Dir = Folder.string();
    const char* Argv[] = {"/usr/bin/python3", "-m", "http.server", Port.c_str(), "--bind", "127.0.0.1",
                          "--directory", Dir.c_str(), nullptr};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&FPid, Argv[0], &Actions, nullptr, const_cast<char**>(Argv), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    // Ready once it accepts a connection.
    if (FPid <= 0) return;
    FStarted = true;
    FReady = ql::test::WaitUntil(
        [&] {
          const int S = ::socket(AF_INET, SOCK_STREAM, 0);
          const bool Up = ::connect(S, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
          ::close(S);
          return Up;
        },
        "python3's web server to accept connections on port " + Port);
  }
  ~TWebServer() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  bool Started() const { return FStarted; }
  const ::testing::AssertionResult& Ready() const { return FReady; }
  std::string Url(const std::string& Name) const { return "http://127.0.0.1:" + std::to_string(FPort) + "/" + Name; }

 private:
  pid_t FPid = -1;
  int FPort = 0;
  bool FStarted = false;
  ::testing::AssertionResult FReady = ::testing::AssertionFailure();
};

bool Mapped(const std::string& Library) {
  return ReadFileBytes("/proc/self/maps").find(Library) != std::string::npos;
}

}  // namespace

// A DTD by web address is downloaded when the setting allows it; the network library is loaded
// for that download, not before.
TEST_F(XmlExternal, WebDtdIsDownloadedWhenAllowed) {
  std::filesystem::create_directories(Dir.Path / "web");
  WriteFileBytes(Dir.Path / "web" / "web.dtd", "<!ENTITY who \"the web\">");
  const TWebServer Server(Dir.Path / "web");
  if (!Server.Started()) GTEST_SKIP() << "no web server: /usr/bin/python3 (package python3) is needed";
  ASSERT_TRUE(Server.Ready());
  const auto Doc = Write("doc.xml", "<!DOCTYPE r SYSTEM \"" + Server.Url("web.dtd") + "\"><r>hello &who;</r>");
  TQlXmlFile Refused;
  EXPECT_THROW(Refused.LoadFromFile(Doc), XMLException);  // not allowed: "who" is unknown
  SetXmlExternalDocumentsAllowed(true);
  TQlXmlFile F;
  ASSERT_TRUE(F.LoadFromFile(Doc));
  EXPECT_EQ(F.Root()->Text(), u"hello the web");
  EXPECT_TRUE(Mapped("libcurl")) << "downloaded without libcurl?";
}

TEST_F(XmlExternal, InternalSubsetWinsOverTheExternalDtd) {
  SetXmlExternalDocumentsAllowed(true);
  Write("r.dtd", "<!ENTITY ext \"from dtd\"><!ENTITY e \"external loses\">");
  const auto Doc = Write("doc.xml", "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ENTITY e \"v\">]>\n<r>&e; &ext;</r>");
  TQlXmlFile F;
  ASSERT_TRUE(F.LoadFromFile(Doc));
  EXPECT_EQ(F.Root()->Text(), u"v from dtd");  // as xmllint --noent reads it
}

// Unparsed entities are named by attributes and never read as text; a missing one is no failure.
TEST_F(XmlExternal, UnparsedEntitiesAreNotRead) {
  SetXmlExternalDocumentsAllowed(true);
  Write("pic.gif", "GIF89a<b>not text</b>");
  const std::string Subset =
      "<!DOCTYPE r [<!NOTATION gif SYSTEM \"image/gif\">"
      "<!ENTITY missing SYSTEM \"missing.gif\" NDATA gif>"
      "<!ENTITY pic PUBLIC \"-//X//EN\" \"pic.gif\" NDATA gif>"
      "<!ATTLIST r p ENTITY #IMPLIED>]>";
  const auto Doc = Write("doc.xml", Subset + "<r p=\"pic\">x</r>");
  TQlXmlFile F;
  ASSERT_TRUE(F.LoadFromFile(Doc));
  EXPECT_EQ(Dump(*F.Root()), "r(p=pic)\"x\"");
  EXPECT_EQ(F.Entities().Find(u"pic"), nullptr);
  EXPECT_EQ(F.Entities().Find(u"missing"), nullptr);
  // A reference to one is no reference to text.
  const auto Ref = Write("ref.xml", Subset + "<r>&pic;</r>");
  TQlXmlFile G;
  EXPECT_THROW(G.LoadFromFile(Ref), XMLException);
}

TEST_F(XmlExternal, SelfIncludingDtdStops) {
  SetXmlExternalDocumentsAllowed(true);
  Write("self.dtd", "<!ENTITY % again SYSTEM \"self.dtd\"> %again;");
  const auto Doc = Write("doc.xml", "<!DOCTYPE r SYSTEM \"self.dtd\"><r/>");
  TQlXmlFile F;
  EXPECT_THROW(F.LoadFromFile(Doc), XMLException);
}

TEST(XmlEntitiesWeb, IsWebAddress) {
  EXPECT_TRUE(TQlXmlEntities::IsWebAddress(u"HTTP://x/y.dtd"));
  EXPECT_TRUE(TQlXmlEntities::IsWebAddress(u"https://x/y.dtd"));
  EXPECT_FALSE(TQlXmlEntities::IsWebAddress(u"http:/x"));
  EXPECT_FALSE(TQlXmlEntities::IsWebAddress(u"C:\\x\\http.dtd"));
}

}  // namespace
