/*
 * Feeds XML bytes to TNativeXml and checks the tree, the written text, the error messages and the
 * events that come out. Load wraps the bytes in a stream, Compact turns the loaded document back
 * into text, and Utf16Le makes two-byte input from a literal. The table tests use a new document
 * for each row, so neither options nor content carry over, and they print the row's name when a
 * check fails.
 */
#include <gtest/gtest.h>

#include "CommonLib/QlCore/native_xml.h"
#include "CommonLib/QlCore/sd_builders.h"
#include "core/format.h"
#include "core/streams.h"

using namespace ql;
using namespace std::string_literals;

namespace {

// The stream lives only for this call, so the tests look at the document after its input is gone.
// Taking std::string lets input hold NUL bytes.
void Load(TNativeXml& Doc, const std::string& Bytes) {
  TMemoryStream Stream(Bytes);
  Doc.LoadFromStream(Stream);
}

WideString Compact(TNativeXml& Doc) {
  TsdStringBuilder Builder;
  Doc.WriteToBuilder(Builder, false);
  return Builder.GetText();
}

// The low byte goes first whatever the byte order of the machine: U+20AC becomes AC 20.
std::string Utf16Le(WideStringView Text) {
  std::string Bytes;
  for (WideChar C : Text) {
    Bytes.push_back(static_cast<char>(C & 0xFF));
    Bytes.push_back(static_cast<char>(C >> 8));
  }
  return Bytes;
}

}  // namespace

// The inputs are already in the form the writer gives, so a difference means that reading lost
// something. Quote style counts, and so does the form of an empty element: "<b/>" and "<r></r>"
// each come back as they were.
TEST(XmlRead, CompactTextReadsAndWritesBackUnchanged) {
  const char* Texts[] = {
      "<a>x<b/>y</a>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a k=\"v\" l='w &amp; x'/></r>",
      "<r><!-- c --><![CDATA[a<b]]><?pi x?><!NOTE it></r>",
      "<?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\"?><r>t&lt;</r>",
      "<!DOCTYPE r SYSTEM \"r.dtd\"><r></r>",
  };
  for (const char* Text : Texts) {
    TNativeXml Doc;
    Load(Doc, Text);
    EXPECT_EQ(WideToUtf8(Compact(Doc)), Text);
  }
}

TEST(XmlRead, ElementsTextsAndSpecialNodes) {
  TNativeXml Doc;
  Load(Doc, "<a>x<b/>y</a>");
  TXmlNode& A = *Doc.GetRoot();
  // Text before the first child is the element's own value. Text after a child becomes a character
  // data node, so "y" is the second child and "x" is not counted.
  EXPECT_EQ(A.GetValue(), u"x");
  ASSERT_EQ(A.GetChildCount(), 2);
  EXPECT_EQ(A.GetChild(0)->GetName(), u"b");
  EXPECT_EQ(A.GetChild(1)->GetNodeKind(), xeCharData);
  EXPECT_EQ(A.GetChild(1)->GetValue(), u"y");

  // Loading into a filled document replaces its tree, so the root is fetched again after each
  // load.
  Load(Doc, "<r><![CDATA[abc]]><br/><A  k = \"v\"  l='y z' flag ></a ></r>");
  TXmlNode& R = *Doc.GetRoot();
  ASSERT_EQ(R.GetChildCount(), 3);
  EXPECT_EQ(R.GetChild(0)->GetNodeKind(), xeCData);
  EXPECT_EQ(R.GetChild(0)->GetName(), u"CData");
  EXPECT_EQ(R.GetChild(0)->GetValue(), u"abc");
  EXPECT_EQ(R.GetChild(1)->GetName(), u"br");
  EXPECT_EQ(R.GetChild(1)->GetAttributeCount(), 0);
  const TXmlNode& Upper = *R.GetChild(2);  // closed by "a": the close tag ignores case
  EXPECT_EQ(Upper.GetName(), u"A");
  // Blanks around "=" are dropped while the quotes stay part of the pair. A bare name is kept as a
  // pair without "=" and reads as an empty value.
  EXPECT_EQ(Upper.GetAttributePair(0), u"k=\"v\"");
  EXPECT_EQ(Upper.GetAttribute(u"l"), u"y z");
  EXPECT_EQ(Upper.GetAttributePair(2), u"flag");
  EXPECT_EQ(Upper.GetAttribute(u"flag"), u"");

  // The declarations between the brackets become children of the doctype node, and the entity
  // keeps the quotes around its value.
  Load(Doc, "<!DOCTYPE r [\r\n  <!ENTITY e \"v w\">\r\n  <!ELEMENT r ANY>\r\n]>\r\n<r/>");
  const TXmlNode& DocType = *Doc.GetTopNodes().GetChild(0);
  EXPECT_EQ(DocType.GetNodeKind(), xeDoctype);
  EXPECT_EQ(DocType.GetName(), u"r");
  ASSERT_EQ(DocType.GetChildCount(), 2);
  EXPECT_EQ(DocType.GetChild(0)->GetNodeKind(), xeDtdEntity);
  EXPECT_EQ(DocType.GetChild(0)->GetName(), u"e");
  EXPECT_EQ(DocType.GetChild(0)->GetValueDirect(), u"\"v w\"");
  EXPECT_EQ(DocType.GetChild(1)->GetValueDirect(), u"ANY");
  EXPECT_EQ(Doc.GetRoot()->GetName(), u"r");
}

TEST(XmlRead, WhatTheWriterWroteReadsBackTheSame) {
  TNativeXml Doc(u"xml");
  Doc.LineBreak = xlbCrLf;
  TXmlNode& Root = *Doc.GetRoot();
  Root.AddAttribute(u"version", u"7.5.0.0");
  TXmlNode* Row = Root.NewChild(u"targets")->NewChild(u"target")->NewChild(u"stringdata")->NewChild(u"row");
  Row->AddAttribute(u"name", u"A\"B'<&>");
  Row->NewChild(u"native")->SetValue(u"\"Save & Exit\"");
  Row->NewChild(u"lang")->SetValue(u"\"line1\r\nline2\"");
  Root.NewChild(u"languages");
  // The NUL is appended as a character because a literal passed as a pointer would end at it.
  Root.NewChild(u"excludes")->NewChild(u"exclude")->SetValue(WideString(u"nul") + WideChar(0));
  TMemoryStream First;
  Doc.SaveToStream(First, false);

  TNativeXml Back;
  // Reading has to start at the first byte of what was just saved.
  First.SetPosition(0);
  Back.LoadFromStream(First);
  // The second save needs the same line break setting as the first, or the bytes could not match.
  Back.LineBreak = xlbCrLf;
  TMemoryStream Second;
  Back.SaveToStream(Second, false);
  EXPECT_EQ(Second.DataString(), First.DataString());
  // The path is targets, target, stringdata, row. It holds only if the breaks between elements
  // leave no text nodes, which would shift the indexes.
  const TXmlNode* BackRow = Back.GetRoot()->GetChild(0)->GetChild(0)->GetChild(0)->GetChild(0);
  EXPECT_EQ(BackRow->GetAttribute(u"name"), u"A\"B'<&>");
  EXPECT_EQ(BackRow->GetChild(1)->GetValue(), u"\"line1\r\nline2\"");
  // NUL was written as "&null;" and reads back as NUL.
  EXPECT_EQ(Back.GetRoot()->FindChild(u"excludes")->GetChild(0)->GetValue(), WideString(u"nul") + WideChar(0));
}

TEST(XmlRead, TextAroundChildren) {
  // Value is the stored text with its entities untouched, and Children counts text nodes as well
  // as elements. In the first row the text ends at "x" and the break after "<b/>" adds no node,
  // which leaves one child. KeepBlankText saves blanks that are the whole content of an element,
  // but not blanks between two children.
  struct Row { const char* Name; const char* Text; bool KeepBlank; const char16_t* Value; int Children; };
  const Row Rows[] = {
      // A CR after the last child trims the end of every text child, not its start.
      {"indented_mixed", "<r>\r\n  x\r\n  <b/>\r\n</r>", false, u"\r\n  x", 1},
      {"no_cr_after_last_child", "<r>x  <b/></r>", false, u"x  ", 1},
      {"blank_only_dropped", "<r>  \r\n  </r>", false, u"", 0},
      {"blank_kept", "<r>  </r>", true, u"  ", 0},
      {"blank_between_children_dropped", "<r><a/>  <b/></r>", true, u"", 2},
      {"entities_stay_escaped", "<r>a&amp;b&#65;</r>", false, u"a&amp;b&#65;", 0},
  };
  for (const Row& R : Rows) {
    TNativeXml Doc;
    // The option acts while reading, so it must be set before Load.
    Doc.KeepBlankText = R.KeepBlank;
    Load(Doc, R.Text);
    EXPECT_EQ(WideToUtf8(Doc.GetRoot()->GetValueDirect()), WideToUtf8(R.Value)) << R.Name;
    EXPECT_EQ(Doc.GetRoot()->GetChildCount(), R.Children) << R.Name;
  }
  TNativeXml Doc;
  Load(Doc, "<r>a&amp;b&#65;</r>");
  // GetValue decodes what GetValueDirect leaves alone: "&amp;" gives "&" and "&#65;" gives "A".
  EXPECT_EQ(Doc.GetRoot()->GetValue(), u"a&bA");
  Doc.SkipComments = true;
  Load(Doc, "<r><!--c--><a/></r>");
  ASSERT_EQ(Doc.GetRoot()->GetChildCount(), 1);
  EXPECT_EQ(Doc.GetRoot()->GetChild(0)->GetName(), u"a");
}

TEST(XmlRead, MalformedInputGivesTheReadersMessages) {
  // Bytes is a std::string with the s suffix where a row holds NUL, as a plain literal would be
  // cut there. The messages name the element that was open when reading failed: in
  // "<r><a></b></r>" that is a, not b.
  struct Row { const char* Name; std::string Bytes; bool Strict; const char16_t* Message; };
  const Row Rows[] = {
      {"empty", "", false, u"Xml header error (empty stream?)"},
      {"no_tag", "just text", false, u"Xml header error (empty stream?)"},
      {"no_close", "<r><a>text</a>", false, u"Missing close tag in element r"},
      {"wrong_close", "<r><a></b></r>", false, u"Incorrect close tag in element a"},
      {"lt_at_end", "<r>text<", false, u"Missing data after \"<\" in element r"},
      {"lt_blank_at_end", "<r>text< \r\n", false, u"Missing data after \"<\" in element r"},
      {"close_without_gt", "<r></r", false, u"Missing \">\" in close tag of element r"},
      {"no_name", "<r>< ></r>", false, u"Missing element name"},
      {"no_name_self_closed", "</>", false, u"Missing element name"},
      {"no_root", "<?xml version=\"1.0\"?><!-- only -->", false, u"No root element found in xml"},
      {"start_tag_cut", "<r><a k=\"v", false, u"Missing close tag in element a"},
      {"two_roots", "<a/><b/>", true, u"More than one root element found in xml"},
      {"two_declarations", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>", true,
       u"More than one xml declaration found in xml"},
      {"declaration_later", "<!--c--><?xml version=\"1.0\"?><a/>", true, u"Xml declaration must be first element"},
      {"two_doctypes", "<!DOCTYPE a><!DOCTYPE a><a/>", true, u"More than one doctype declaration found in root"},
      {"doctype_after_root", "<a/><!DOCTYPE a>", true, u"Doctype declaration found after root element"},
      {"cdata_at_top", "<![CDATA[x]]><a/>", true, u"No CDATA allowed in root"},
      {"zero_byte_ends_8bit_text", "<r>a\0b</r>"s, false, u"Missing close tag in element r"},
      {"odd_four_byte_mark", "\x00\x00\xFF\xFE<\x00\x00\x00"s, false,
       u"The encoding of the xml stream (code page -1) is not supported"},
  };
  for (const Row& R : Rows) {
    TNativeXml Doc;
    Doc.StrictChecks = R.Strict;
    try {
      Load(Doc, R.Bytes);
      // Reached only when Load did not throw. It records the failure and lets the remaining rows
      // run.
      ADD_FAILURE() << R.Name;
    } catch (const ENativeXmlError& E) {
      EXPECT_EQ(WideToUtf8(E.Message()), WideToUtf8(R.Message)) << R.Name;
    }
    // The strict rows are about structure, not syntax: with StrictChecks left at its default the
    // same bytes must load.
    if (R.Strict) {
      TNativeXml Lenient;
      EXPECT_NO_THROW(Load(Lenient, R.Bytes)) << R.Name;
    }
  }
}

TEST(XmlRead, InputEncodings) {
  // Value is what the root's text must decode to. A byte order mark decides first, and the zero
  // bytes of unmarked UTF-16 are recognised too. Otherwise the declaration names the code page, so
  // byte C0 under windows-1251 is U+0410. The last row has neither and expects E9 to be U+00E9,
  // which needs an ANSI code page that maps it so.
  struct Row { const char* Name; std::string Bytes; const char16_t* Value; };
  const Row Rows[] = {
      {"utf16_le_mark", "\xFF\xFE"s + Utf16Le(u"<r>\u00e9\u20ac</r>"), u"\u00e9\u20ac"},
      {"utf16_le_no_mark", Utf16Le(u"<r>\u00e9</r>"), u"\u00e9"},
      {"utf16_be_mark", "\xFE\xFF\x00<\x00r\x00>\x20\xAC\x00<\x00/\x00r\x00>"s, u"\u20ac"},
      {"utf32_le_mark", "\xFF\xFE\x00\x00<\x00\x00\x00r\x00\x00\x00>\x00\x00\x00\x00\xF6\x01\x00<\x00\x00\x00/\x00\x00\x00r\x00\x00\x00>\x00\x00\x00"s,
       u"\U0001F600"},
      {"utf8_mark", "\xEF\xBB\xBF<r>\xc3\xa9</r>", u"\u00e9"},
      {"utf8_declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xe2\x82\xac</r>", u"\u20ac"},
      {"cp1252_declared", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\xe9\x80</r>", u"\u00e9\u20ac"},
      {"cp1251_declared", "<?xml version=\"1.0\" encoding='windows-1251'?><r>\xc0</r>", u"\u0410"},
      {"no_declaration_is_ansi", "<r>\xe9</r>", u"\u00e9"},
  };
  for (const Row& R : Rows) {
    TNativeXml Doc;
    Load(Doc, R.Bytes);
    EXPECT_EQ(WideToUtf8(Doc.GetRoot()->GetValue()), WideToUtf8(R.Value)) << R.Name;
  }
}

TEST(XmlRead, NestingDepthIsCapped) {
  // Nested(2) gives "<a><a></a></a>".
  auto Nested = [](int Depth) {
    std::string Text;
    for (int I = 0; I < Depth; ++I) Text += "<a>";
    for (int I = 0; I < Depth; ++I) Text += "</a>";
    return Text;
  };
  TNativeXml Doc;
  // The limit itself must still load and one level more must fail. The expected message spells out
  // 1000, so it has to change together with MaxReadDepth.
  EXPECT_NO_THROW(Load(Doc, Nested(TNativeXml::MaxReadDepth)));
  try {
    Load(Doc, Nested(TNativeXml::MaxReadDepth + 1));
    ADD_FAILURE();
  } catch (const ENativeXmlError& E) {
    EXPECT_EQ(E.Message(), u"Elements nested deeper than 1000 levels in element a");
  }
}

TEST(XmlRead, EveryTruncationFailsCleanly) {
  // The sample puts ">" inside an entity value and an attribute value, so cuts also fall inside
  // quotes, markup and the two-byte character.
  const std::string Sample =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE r [<!ENTITY e 'x>y'>]>\r\n"
      "<r a=\"1\" b='>'><!-- c --><![CDATA[d]]><e f=\"g\"/>text&amp;<?pi?><h>\xc3\xa9</h></r>\r\n";
  // A prefix may load or raise ENativeXmlError. Another exception type is not caught here and
  // fails the test.
  for (size_t Length = 0; Length <= Sample.size(); ++Length) {
    TNativeXml Doc;
    try {
      Load(Doc, Sample.substr(0, Length));
    } catch (const ENativeXmlError&) {
    }
  }
  TNativeXml Doc;
  Load(Doc, Sample);
  EXPECT_EQ(Doc.GetRoot()->GetAttribute(u"b"), u">");
  EXPECT_EQ(Doc.GetRoot()->FindChild(u"h")->GetValue(), u"\u00e9");
}

TEST(XmlRead, EventsAndStopReading) {
  TNativeXml Doc;
  std::vector<std::string> Seen;
  Doc.OnNodeStart = [&](TNativeXml& Sender, TXmlNode& Node) {
    Seen.push_back("start " + WideToUtf8(Node.GetName()));
    // The flag is set from inside the start event, when the name is known but no child has been
    // read.
    if (Node.GetName() == u"stop") Sender.StopReading = true;
  };
  Doc.OnNodeRead = [&](TNativeXml&, TXmlNode& Node) { Seen.push_back("read " + WideToUtf8(Node.GetName())); };
  int64_t LastSize = -1;
  Doc.OnProgress = [&](TNativeXml&, int64_t, int64_t Size) { LastSize = Size; };
  const std::string Text = "<r><a/><stop><b/></stop><c/></r>";
  Load(Doc, Text);
  // Neither "stop" nor "r" gets a read event, since reading ends before they are complete.
  EXPECT_EQ(Seen, (std::vector<std::string>{"start r", "start a", "read a", "start stop"}));
  // The element that stopped the reading stays in the tree, but without its child b. The later c
  // is missing.
  ASSERT_EQ(Doc.GetRoot()->GetChildCount(), 2);
  EXPECT_EQ(Doc.GetRoot()->GetChild(1)->GetChildCount(), 0);
  // Progress counts the text as UTF-16, two bytes for each character: this input of 32 bytes
  // reports 64.
  EXPECT_EQ(LastSize, static_cast<int64_t>(2 * Text.size()));
}

TEST(XmlRead, NodeReadsOneElementFromAStream) {
  TsdStringStream Stream(u"  <a k=\"1\">x</a><b/>");
  TXmlNode Node;
  Node.ReadFromStream(Stream);
  EXPECT_EQ(Node.GetName(), u"a");
  EXPECT_EQ(Node.GetValue(), u"x");
  // Two blanks, nine characters of start tag, "x" and four of close tag make 16 units of two
  // bytes. The stream stops right there, so the next element can still be read from it.
  EXPECT_EQ(Stream.GetPosition(), 2 * 16);
  TXmlNode Next;
  Next.ReadFromString(u"<b>1<c/></b>");
  EXPECT_EQ(Next.GetChildCount(), 1);
  EXPECT_EQ(Next.GetValue(), u"1");
}
