/*
 * Runs the escaping functions, the charset map and the encoding detection against tables of input
 * and expected result. A row's name goes into its failure message, and EXPECT lets the rows after
 * a failing one still run. The escape tables are checked in both directions, while the unescape
 * table goes one way, because EscapeXml would not turn its results back into its inputs. Detection
 * is tried mostly on byte strings and once on a stream, where the position matters too.
 */
#include <gtest/gtest.h>

#include "CommonLib/QlCore/xml_encoding.h"
#include "core/streams.h"

using namespace ql;

TEST(XmlEscape, SixCharactersInOrderNothingElse) {
  struct Row { const char* Name; WideString Text; WideString Escaped; };
  const Row Rows[] = {
      {"plain", u"Save Exit", u"Save Exit"},
      {"ampersand", u"Save & Exit", u"Save &amp; Exit"},
      {"all_five", u"&<>'\"", u"&amp;&lt;&gt;&apos;&quot;"},
      {"entity_text_is_escaped_again", u"&amp;", u"&amp;amp;"},
      {"line_breaks_and_tabs_stay", u"a\r\nb\tc", u"a\r\nb\tc"},
      {"neighbours_of_the_six_stay", u"!#%()=?@[]~", u"!#%()=?@[]~"},
      {"non_ascii_stays", u"\u00e4\u20ac\U0001F600", u"\u00e4\u20ac\U0001F600"},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(EscapeXml(R.Text), R.Escaped) << R.Name;
    // Unescaping is a single pass: "&amp;amp;" gives back "&amp;" and must not be decoded further
    // to "&".
    EXPECT_EQ(UnescapeXml(R.Escaped), R.Text) << R.Name;
  }
}

// The new project file escapes exactly six characters: NUL becomes "&null;", which the new
// format's reader turns back; every other control character is written as it is, so that it
// reads back unchanged.
TEST(XmlEscape, NulIsTheOnlyControlCharacterEscaped) {
  struct Row { const char* Name; WideString Text; WideString Escaped; };
  const Row Rows[] = {
      {"nul", WideString(u"a") + WideChar(0) + u"b", u"a&null;b"},
      {"start_of_heading", u"\u0001", u"\u0001"},
      {"escape_sequence", u"\u001B[1m", u"\u001B[1m"},
      {"vertical_tab", u"a\vb", u"a\vb"},
      {"unit_separator_beside_markup", u"<\u001F>", u"&lt;\u001F&gt;"},
      {"tab_line_feed_carriage_return_stay", u"\t\n\r", u"\t\n\r"},
      {"delete_is_an_xml_character", u"\u007F", u"\u007F"},
      {"noncharacters_stay", u"\uFFFE\uFFFF", u"\uFFFE\uFFFF"},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(EscapeXml(R.Text), R.Escaped) << R.Name;
    // U+FFFF returns here because it was written as itself; as the reference "&#65535;" it would
    // stay plain text.
    EXPECT_EQ(UnescapeXml(R.Escaped), R.Text) << R.Name;
  }
}

TEST(XmlEscape, UnescapeReferencesAndUnknownEntities) {
  struct Row { const char* Name; const char16_t* Text; const char16_t* Expected; };
  // An entity reaches from "&" to the next ";", wherever that is. In "a &amp b &lt;" the whole of
  // "&amp b &lt;" is therefore one unknown name, and the "&lt;" inside it is not decoded.
  const Row Rows[] = {
      {"decimal", u"&#65;&#66;", u"AB"},
      {"hex_both_cases", u"&#x41;&#X6a;", u"Aj"},
      {"largest_code", u"&#65534;", u"\uFFFE"},
      {"too_large_stays", u"&#65535;&#x1F600;", u"&#65535;&#x1F600;"},
      {"not_a_number_stays", u"&#12a;&#x;&#;", u"&#12a;&#x;&#;"},
      {"unknown_name_stays", u"&nbsp;&copy;", u"&nbsp;&copy;"},
      {"no_semicolon_copies_rest", u"a &amp b &lt;", u"a &amp b &lt;"},
      {"empty_entity", u"&;", u"&;"},
      {"lone_ampersand_at_end", u"x&", u"x&"},
  };
  for (const Row& R : Rows) EXPECT_EQ(UnescapeXml(R.Text), R.Expected) << R.Name;
}

TEST(XmlEscape, QuoteValuePicksTheQuote) {
  // The single quote inside needs no escape, since the value is closed by a double quote.
  EXPECT_EQ(QuoteValue(u"a'b"), u"\"a'b\"");
  EXPECT_EQ(QuoteValue(u"a\"b"), u"'a\"b'");
  EXPECT_EQ(QuoteValue(u""), u"\"\"");
}

TEST(Charsets, MimeNamesToCodePages) {
  struct Row { const char* Name; int32_t CodePage; };
  // The number after "windows-" may be hexadecimal, marked by "$" or "x": x4E3 is 4*256 + 14*16 +
  // 3 = 1251.
  const Row Rows[] = {
      {"WINDOWS-1251", 1251}, {"windows-abc", 1252}, {"ISO-8859-9", 28599}, {"iso-8859-8", 28598},
      {"latin1", UsAsciiCodePage}, {"US-ASCII", UsAsciiCodePage}, {"", UsAsciiCodePage},
      {"windows-0", UsAsciiCodePage},  // 0 falls through to the map, which has no such name
      {"windows-$4E4", 1252}, {"Windows-x4E3", 1251}, {"utf-8", 65001}, {"UTF-8", 65001},
      {"x-euc-jp", 51932}, {"ks_c_5601-1987", 949}, {"koi8", 20866}, {"Shift-JIS", 932},
  };
  for (const Row& R : Rows) EXPECT_EQ(MimeCharsetToCodePage(std::string_view(R.Name)), R.CodePage) << R.Name;
  // ASSERT stops the test here on a wrong size, because the next line reads row 35, the last of
  // 36.
  ASSERT_EQ(CharsetMap().size(), 36u);
  EXPECT_STREQ(CharsetMap()[35].MimeName, "utf-8");
}

TEST(Charsets, DetectEncodingFromMarkZeroAndDeclaration) {
  using namespace std::string_literals;
  // Bytes is a std::string filled from "s" literals because many rows hold zero bytes, at which a
  // plain C string would end.
  struct Row { const char* Name; std::string Bytes; int32_t CodePage; };
  const Row Rows[] = {
      {"utf32_be_mark", "\x00\x00\xFE\xFF\x00\x00\x00<\x00"s, 12001},
      {"utf32_le_mark", "\xFF\xFE\x00\x00<\x00\x00\x00a"s, 12000},
      {"odd_order_3412", "\x00\x00\xFF\xFE<\x00"s, UnsupportedByteOrderMark},
      {"odd_order_2143", "\xFE\xFF\x00\x00<\x00"s, UnsupportedByteOrderMark},
      {"utf16_be_mark", "\xFE\xFF\x00<\x00a"s, 1201},
      {"utf16_le_mark", "\xFF\xFE<\x00?\x00"s, 1200},
      {"utf8_mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>"s, 65001},
      {"utf16_le_without_mark", "<\x00?\x00x\x00"s, 1200},
      {"declared_double_quotes", "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a/>"s, 1250},
      {"declared_single_quotes", "<?xml version='1.0' encoding='iso-8859-2'?>"s, 28592},
      {"declaration_without_encoding", "<?xml version=\"1.0\"?><a/>"s, 0},
      {"no_declaration", "<a>x</a>"s, 0},
      {"blanks_before_lt_are_no_mark", "  \r\n<?xml encoding=\"utf-8\"?>"s, 65001},
      {"encoding_after_first_gt_unseen", "<a>x</a><?xml encoding=\"utf-8\"?>"s, 0},
  };
  for (const Row& R : Rows) EXPECT_EQ(DetectXmlEncoding(std::string_view(R.Bytes)), R.CodePage) << R.Name;
}

TEST(Charsets, DetectEncodingRefusesAHeaderWithoutTag) {
  for (const char* Bytes : {"", "abc", "<", "abc<", "   <", ">"})
    EXPECT_THROW(DetectXmlEncoding(std::string_view(Bytes)), ENativeXmlError) << '"' << Bytes << '"';
  // The header ends after 255 bytes.
  EXPECT_THROW(DetectXmlEncoding(std::string(255, ' ') + "<a/>"), ENativeXmlError);
  // 253 blanks leave room for "<a" within the 255 bytes, which is enough for a tag to begin. One
  // more blank would make "<" the last byte of the header and raise the error.
  EXPECT_EQ(DetectXmlEncoding(std::string(253, ' ') + "<a/>"), 0);
}

TEST(Charsets, DetectEncodingLeavesTheStreamWhereItWas) {
  TMemoryStream Stream(std::string("xx<?xml encoding=\"utf-8\"?><a/>"));
  // Detection must begin at the current position, not at the start of the stream, and return to 2
  // rather than to 0.
  Stream.SetPosition(2);
  EXPECT_EQ(DetectXmlEncoding(Stream), 65001);
  EXPECT_EQ(Stream.GetPosition(), 2);
}
