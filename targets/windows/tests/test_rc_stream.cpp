// The resource-script tokenizer: lossless token lists, quoted strings, comments, step-backs and
// deletions, code-page pragmas, and the escapes of script texts.
#include <gtest/gtest.h>

#include "core/code_pages.h"
#include "core/exceptions.h"
#include "platform/system_settings.h"
#include "targets/windows/rc_stream.h"

namespace ql {
namespace {

// Reads Stream to its end and keeps the tags in source order, so that a test can address them by
// index. The pointers are not freed here, and the callers use them only while their stream is in
// scope.
std::vector<TRcTag*> ReadAll(TRcStream& Stream) {
  std::vector<TRcTag*> Tags;
  while (!Stream.AtEnd()) Tags.push_back(Stream.NextTag());
  return Tags;
}

// Name becomes part of the GoogleTest name, so it must be unique in the table and hold only
// letters, digits or underscores. Source is a C string: a NUL byte inside it would cut the case
// short.
struct TRoundTrip {
  const char* Name;
  const char* Source;
};

class RcRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

// The tags are dropped, because what counts is the source that GetSource puts together after the
// stream was read to its end. A blank, comma or quote that the reading lost would show here as a
// difference.
TEST_P(RcRoundTrip, WritesTheSourceBackUnchanged) {
  TRcStream Stream;
  Stream.LoadFromString(GetParam().Source);
  ReadAll(Stream);
  EXPECT_EQ(Stream.GetSource(), GetParam().Source);
}

// The rows hold spots where a tokenizer could lose bytes: blanks after the last word, strings
// without a closing quote, commas with blanks on either side. In the Shift-JIS row the byte 0x5c
// in front of a closing quote is the second half of a character. In the last row "cut\" stays open
// to the end, because its final quote is escaped.
const TRoundTrip RoundTrips[] = {
    {"DoubledQuotes", "IDS_A \"say \"\"hi\"\"\"\r\n"},
    {"NumbersWithCommas", "1, 2,3 ,4"},
    {"EndsDirectlyAfterToken", "BEGIN\r\nEND"},
    {"EndsAfterLineFeed", "BEGIN\nEND\n"},
    {"CommentWithQuoteAndComma", "// it's 5\" wide, isn't it\r\nEND\r\n"},
    {"UnterminatedQuote", "CAPTION \"cut \"\"here"},
    {"QuoteRightAfterWord", "abc\"def\"ghi,  \t\r\n"},
    {"Empty", ""},
    {"OnlyBlanks", " \r\n\t "},
    {"BlockCommentAndPreprocessor", "/* MENU */\r\n#define X \\\r\n  1\r\n#include \"a.h\"\r\n"},
    {"WideStrings", "L\"\\x6587 x\", l\"a\"L\"b\" L"},
    {"ShiftJisSecondByteBackslash", "#pragma code_page(932)\r\nLTEXT \"\x8b\x40\x94\x5c\", 1 \"\x95\x5c\""},
    {"EscapedQuotes", "\"a\\\"b\", \"\\\\\" \"\\\"\"\"\" \"cut\\\""},
};

INSTANTIATE_TEST_SUITE_P(Sources, RcRoundTrip, ::testing::ValuesIn(RoundTrips),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Five tags come from one string and four numbers, since a comma makes no tag of its own: it sets
// Comma on the tag in front of it. Text holds the string with its doubled quotes made single,
// while the outer quotes go to LeadingText and TrailingText.
TEST(RcStream, CutsQuotedStringsAndCommaSeparatedNumbers) {
  TRcStream Stream;
  Stream.LoadFromString("\"a \"\"b\"\" c\" 1, 2, 3, 4");
  const std::vector<TRcTag*> Tags = ReadAll(Stream);
  ASSERT_EQ(Tags.size(), 5u);
  EXPECT_TRUE(Tags[0]->Quoted);
  EXPECT_EQ(Tags[0]->Text, "a \"b\" c");
  EXPECT_EQ(Tags[0]->LeadingText, "\"");
  EXPECT_EQ(Tags[0]->TrailingText, "\"");
  for (int I = 1; I <= 4; ++I) {
    EXPECT_EQ(Tags[I]->GetInteger(), I);
    EXPECT_EQ(Tags[I]->Comma, I < 4) << I;
    EXPECT_EQ(Tags[I]->LeadingText, " ") << I;
  }
}

TEST(RcStream, CommentsAreSkippedToTheirLineBreak) {
  TRcStream Stream;
  Stream.LoadFromString("// MENU \"x, y\r\nDIALOG // BEGIN\nEND");
  std::vector<std::string> Words;
  while (TRcTag* Tag = Stream.NextToken()) Words.push_back(Tag->Text);
  EXPECT_EQ(Words, (std::vector<std::string>{"DIALOG", "END"}));
  EXPECT_EQ(Stream.GetTag(2)->Line, 2);
  EXPECT_EQ(Stream.GetTag(3)->Line, 3);
}

// Braces stand for BEGIN and END. The quoted "END" at index 3 must not close a block, or a text of
// that wording would end its own table.
TEST(RcStream, BlocksAreUnquotedAndCaseSensitive) {
  TRcStream Stream;
  Stream.LoadFromString("BEGIN { begin \"END\" END } End");
  const std::vector<TRcTag*> Tags = ReadAll(Stream);
  const bool Begins[] = {true, true, false, false, false, false, false};
  const bool Ends[] = {false, false, false, false, true, true, false};
  for (size_t I = 0; I < Tags.size(); ++I) {
    EXPECT_EQ(Tags[I]->IsBegin(), Begins[I]) << Tags[I]->Text;
    EXPECT_EQ(Tags[I]->IsEnd(), Ends[I]) << Tags[I]->Text;
  }
}

// This is the way to join adjacent string pieces: append the second text to the first tag, then
// delete the second tag. StepBack(1) makes NextTag return the same tag object again, not a new
// one.
TEST(RcStream, StepBackReplaysAndDeleteDropsExactlyTheDeletedText) {
  TRcStream Stream;
  Stream.LoadFromString("ID \"one \"\r\n   \"two\"   NEXT");
  Stream.NextTag();
  TRcTag* Kept = Stream.NextTag();
  TRcTag* Piece = Stream.NextTag();
  Stream.StepBack(1);
  EXPECT_EQ(Stream.NextTag(), Piece);
  Kept->Text += Piece->Text;
  // DeleteCurrent acts on the tag NextTag returned last, so it has to come before the next read.
  // The line break and blanks in front of "two" go with it, while the three blanks before NEXT
  // belong to NEXT and stay.
  Stream.DeleteCurrent();
  EXPECT_EQ(Stream.NextTag()->Text, "NEXT");
  EXPECT_TRUE(Stream.AtEnd());
  EXPECT_EQ(Stream.GetSource(), "ID \"one two\"   NEXT");
}

// Blanks after the last word are kept as the LeadingText of an empty closing tag, which is how "A
// " can be written back whole. Further NextTag calls still return but must not add tags or text,
// whereas NextToken answers with nullptr at the end.
TEST(RcStream, ReadsPastTheEndWithoutGrowing) {
  TRcStream Stream;
  Stream.LoadFromString("A  ");
  Stream.NextTag();
  TRcTag* End = Stream.NextTag();
  EXPECT_EQ(End->Text, "");
  EXPECT_EQ(End->LeadingText, "  ");
  for (int I = 0; I < 5; ++I) Stream.NextTag();
  EXPECT_LE(Stream.GetCount(), 3);
  EXPECT_EQ(Stream.GetSource(), "A  ");
  EXPECT_EQ(Stream.NextToken(), nullptr);
}

// IsInteger and GetInteger must agree on what a number is: no hexadecimal, no trailing letters, no
// lone sign, and nothing too large, as 99999999999 is for 32 bits.
TEST(RcStream, IntegersAreDecimalOnly) {
  TRcTag Tag;
  for (const char* Text : {"0x10", "12a", "", "-", "99999999999"}) {
    Tag.Text = Text;
    EXPECT_FALSE(Tag.IsInteger()) << Text;
    EXPECT_THROW(Tag.GetInteger(), EConvertError) << Text;
  }
  Tag.Text = "-1";
  EXPECT_EQ(Tag.GetInteger(), -1);
  Tag.SetInteger(42);
  EXPECT_EQ(Tag.Text, "42");
}

TEST(RcStream, CodePagePragmaGovernsTheTextsAfterIt) {
  ResetSystemSettings();
  TRcStream Stream;
  Stream.LoadFromString("\"Caf\xE9\" #pragma code_page(65001) \"Caf\xC3\xA9\" #pragma code_page(DEFAULT) \"\xE9\"");
  const std::vector<TRcTag*> Tags = ReadAll(Stream);
  ASSERT_EQ(Tags.size(), 7u);
  EXPECT_EQ(Tags[0]->GetWideText(), u"Caf\u00e9");
  EXPECT_EQ(Tags[3]->GetWideText(), u"Caf\u00e9");
  EXPECT_EQ(Tags[6]->GetWideText(), u"\u00e9");
  Tags[3]->SetWideText(u"\u263A");
  EXPECT_EQ(Tags[3]->Text, "\xE2\x98\xBA");

  // The system code page is one setting.
  SystemSettings().AnsiCodePage = 1251;
  // The bytes are decoded when the text is asked for, not at loading: the E9 read as U+00E9 above
  // now gives U+0439 from the same tag.
  EXPECT_EQ(Tags[0]->GetWideText(), u"Caf\u0439");
  ResetSystemSettings();
}

TEST(RcStream, UnknownCodePageKeepsThePageBefore) {
  TRcStream Stream;
  Stream.LoadFromString("#pragma code_page(99999) \"\xE9\"");
  const std::vector<TRcTag*> Tags = ReadAll(Stream);
  EXPECT_EQ(Tags.back()->GetWideText(), u"\u00e9");
}

// In a double-byte code page a character's second byte may be a backslash ("\x94\x5c" in Shift-JIS):
// it escapes nothing, and a quote after it ends the string or is doubled as any other.
TEST(RcStream, DoubleByteCharactersEndingInABackslash) {
  TRcStream Stream;
  Stream.LoadFromString("#pragma code_page(932) \"\x8b\x40\x94\x5c\", 1");
  const std::vector<TRcTag*> Tags = ReadAll(Stream);
  ASSERT_EQ(Tags.size(), 4u);
  EXPECT_EQ(Tags[2]->GetWideText(), u"\u6a5f\u80fd");
  // Unescaping works on the decoded text, where the byte 0x5c has already become part of U+80FD,
  // so it finds no backslash.
  EXPECT_EQ(UnescapeRcText(Tags[2]->GetWideText(), Tags[2]->GetTextForm(true)), u"\u6a5f\u80fd");
  EXPECT_TRUE(Tags[2]->Comma);
  EXPECT_EQ(Tags[3]->Text, "1");
  // U+8868 is 95 5c in this page. The quote after it is doubled and then the string is closed,
  // which gives three quotes in a row before the comma.
  Tags[2]->SetWideText(u"\u8868\"");
  EXPECT_EQ(Tags[2]->GetSource(), " \"\x95\x5c\"\"\",");
  // Johab's pairs, which glibc converts, may end in a backslash too.
  TRcStream Johab;
  Johab.LoadFromString("#pragma code_page(1361) \"\x88\x61\x88\x5c\", 1");
  const std::vector<TRcTag*> JohabTags = ReadAll(Johab);
  ASSERT_EQ(JohabTags.size(), 4u);
  EXPECT_EQ(JohabTags[2]->Text, "\x88\x61\x88\x5c");
  EXPECT_TRUE(JohabTags[2]->Comma);
  EXPECT_EQ(JohabTags[3]->Text, "1");
}

// Each row: a quoted token's text as a script writes it, and the text the program shows, as windres
// compiles it (but line breaks, which read as CR LF).
struct TEscape {
  const char* Name;
  std::u16string Script;
  bool Wide;
  std::u16string Text;
};

class RcEscapes : public ::testing::TestWithParam<TEscape> {};

// The system settings are reset first because a narrow byte escape is read through the code page:
// \374 gives U+00FC and \x80 gives U+20AC.
TEST_P(RcEscapes, ReadAsTheCompilerReadsThem) {
  ResetSystemSettings();
  TRcTextForm Form;
  Form.Wide = GetParam().Wide;
  Form.NulEnds = true;
  EXPECT_EQ(UnescapeRcText(GetParam().Script, Form), GetParam().Text);
  // Written back, the text reads the same again.
  EXPECT_EQ(UnescapeRcText(EscapeRcText(GetParam().Text, Form), Form), GetParam().Text);
}

// "\1014\18" shows the octal limit: \101 is "A", the 4 is plain text, and \1 stops before the 8,
// which is no octal digit. \777 is 511 and is cut to its low byte, 255. Hexadecimal escapes take
// two digits in a narrow string and four in a wide one, so \x4142 gives "A42" when narrow. \a
// reads as U+0008, the same as \b.
const TEscape Escapes[] = {
    {"Tab", u"a\\tb", false, u"a\tb"},
    {"NewLine", u"a\\nb", false, u"a\r\nb"},
    {"OctalLineFeed", u"a\\012b", false, u"a\r\nb"},
    {"CarriageReturnLineFeed", u"a\\r\\nb", false, u"a\r\nb"},
    {"LoneCarriageReturn", u"a\\rb", false, u"a\rb"},
    {"Backslash", u"C:\\\\Documents", false, u"C:\\Documents"},
    {"FinalBackslash", u"tr\\\\", false, u"tr\\"},
    {"EscapedQuote", u"say \\\"hi\\\"", false, u"say \"hi\""},
    {"OctalCodePageByte", u"f\\374r", false, u"f\u00fcr"},
    {"OctalUpToThreeDigits", u"\\1014\\18", false, u"A4\u00018"},
    {"OctalCutToAByte", u"\\777", false, u"\u00ff"},
    {"HexTwoDigitsNarrow", u"\\x4142", false, u"A42"},
    {"HexCodePageBytes", u"\\xe9\\x80", false, u"\u00e9\u20ac"},
    {"HexFourDigitsWide", u"\\x6587\\x4ef6 x", true, u"\u6587\u4ef6 x"},
    {"HexFiveDigitsWide", u"\\x41424", true, u"\u41424"},
    {"OctalWide", u"f\\374r", true, u"f\u00fcr"},
    {"Surrogates", u"\\xd83d\\xde00", true, u"\U0001F600"},
    {"NulEnds", u"cut\\0here", false, u"cut"},
    {"HexWithoutDigitsEnds", u"cut\\xhere", false, u"cut"},
    {"UnknownEscapesStay", u"\\q\\?\\'\\%", false, u"\\q\\?\\'\\%"},
    {"ControlCharacters", u"\\a\\b\\f\\v", false, u"\u0008\u0008\u000c\u000b"},
    {"RawCharacters", u"plain \u00e9", false, u"plain \u00e9"},
};

INSTANTIATE_TEST_SUITE_P(Texts, RcEscapes, ::testing::ValuesIn(Escapes),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(RcStream, EscapesWriteWhatTheTextNeeds) {
  const TRcTextForm Narrow;
  TRcTextForm Wide;
  Wide.Wide = true;
  // CR LF and a lone LF both become \n, while a lone CR becomes \r.
  EXPECT_EQ(EscapeRcText(u"x\r\ny\nz\rw\t\\", Narrow), u"x\\ny\\nz\\rw\\t\\\\");
  // The octal escape is padded to three digits, the most a reader takes, so a digit that follows
  // in the text cannot join it.
  EXPECT_EQ(EscapeRcText(u"bell\u0007", Narrow), u"bell\\007");
  // A script that wrote its line breaks "\r\n" gets them so again.
  TRcTextForm CrLf;
  CrLf.CrLfBreaks = true;
  EXPECT_EQ(EscapeRcText(u"x\r\ny", CrLf), u"x\\r\\ny");
  // A wide string holds what is not ASCII as hexadecimal escapes; a narrow one in its code page.
  EXPECT_EQ(EscapeRcText(u"\u00e9\u6587", Wide), u"\\x00e9\\x6587");
  EXPECT_EQ(EscapeRcText(u"\u00e9\u6587", Narrow), u"\u00e9\u6587");
}

// Text keeps backslash escapes as written and undoes only the doubling of quotes. In "\\" the
// second backslash is itself escaped, so the quote after it closes the string.
TEST(RcStream, WideStringsAndEscapedQuotesAreOneToken) {
  TRcStream Stream;
  Stream.LoadFromString("L\"\\x6587 x\", l\"a\" \"say \\\"hi\\\"\"\"\" \"\\\\\" L\"\\\"\"");
  const std::vector<TRcTag*> Tags = ReadAll(Stream);
  ASSERT_EQ(Tags.size(), 5u);
  EXPECT_TRUE(Tags[0]->Quoted && Tags[0]->Wide && Tags[0]->Comma);
  EXPECT_EQ(Tags[0]->Text, "\\x6587 x");
  EXPECT_EQ(Tags[0]->LeadingText, "L\"");
  EXPECT_TRUE(Tags[1]->Wide);
  EXPECT_EQ(Tags[2]->Text, "say \\\"hi\\\"\"");
  EXPECT_FALSE(Tags[2]->Wide);
  EXPECT_EQ(Tags[3]->Text, "\\\\");
  EXPECT_EQ(Tags[4]->Text, "\\\"");
  EXPECT_EQ(Stream.GetSource(), "L\"\\x6587 x\", l\"a\" \"say \\\"hi\\\"\"\"\" \"\\\\\" L\"\\\"\"");
  // A changed text doubles its own quotes and keeps the escaped ones.
  Tags[2]->Text = "\\\"a\"";
  // The bare quote is doubled and the closing one follows it, hence three at the end. Doubling the
  // escaped quote too would change the text.
  EXPECT_EQ(Tags[2]->GetSource(), " \"\\\"a\"\"\"");
}

}  // namespace
}  // namespace ql
