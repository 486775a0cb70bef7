/*
 * Checks core's text helpers: pattern formatting, UTF-8 conversion, file names as bytes, enum
 * names and the assertion exception. The larger tests walk a table of named rows and print the
 * row's name on failure. Expected values are written out as literals, except where ICU encodes the
 * same text or a round trip must give back the input. The tests share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include "core/enum_names.h"
#include "core/exceptions.h"
#include "core/file_name_bytes.h"
#include "core/format.h"

using namespace ql;

TEST(Format, Specifiers) {
  struct Row { const char* Name; const char16_t* Pattern; std::vector<TVarRec> Args; const char16_t* Expected; };
  const WideString S = u"abc", T = u"xyz";
  // An explicit index also moves the running position: after %0:s a plain %s takes argument 1,
  // hence "abc xyz abc". The star takes its width from the arguments first, so {3, 7} prints 7 in
  // three columns. With %e the precision counts significant digits, so .3 gives 1.50E+000.
  const Row Rows[] = {
      {"plain", u"no args", {}, u"no args"},
      {"percent", u"100%%", {}, u"100%"},
      {"string", u"[%s]", {S}, u"[abc]"},
      {"int", u"%d items", {42}, u"42 items"},
      {"negative_prec", u"%.4d", {-5}, u"-0005"},
      {"hex_upper", u"%x", {255}, u"FF"},
      {"hex_prec", u"%.4x", {255}, u"00FF"},
      {"width_right", u"[%5d]", {42}, u"[   42]"},
      {"width_left", u"[%-5d]", {42}, u"[42   ]"},
      {"indexed", u"%1:s %0:s", {S, T}, u"xyz abc"},
      {"index_then_next", u"%0:s %s %0:s", {S, T}, u"abc xyz abc"},
      {"star_width", u"[%*d]", {3, 7}, u"[  7]"},
      {"str_prec", u"%.2s", {S}, u"ab"},
      {"fixed", u"%.3f", {1.5}, u"1.500"},
      {"exp", u"%.3e", {1.5}, u"1.50E+000"},
      {"thousands", u"%n", {1234567.0}, u"1,234,567.00"},
      {"general", u"%g", {0.25}, u"0.25"},
  };
  for (const auto& R : Rows)
    EXPECT_EQ(WideToUtf8(Format(WideStringView(R.Pattern), TVarRecs(R.Args))), WideToUtf8(R.Expected)) << R.Name;
}

TEST(Format, NarrowAndMixedArguments) {
  EXPECT_EQ(Format("%s=%s", {std::string("k"), WideString(u"\u00e9")}), "k=\xc3\xa9");
  EXPECT_EQ(Format(u"%s%s", {'a', u'\u20ac'}), u"a\u20ac");
  // The int is reinterpreted at its own 32 bits: -1 becomes 2^32 - 1, not the 64-bit maximum.
  EXPECT_EQ(Format(u"%u", {-1}), u"4294967295");
}

TEST(Format, BadPatternsRaise) {
  struct Row { const char* Name; const char16_t* Pattern; };
  const Row Rows[] = {
      {"missing_argument", u"%s %s"},
      {"index_past_end", u"%5:s"},
      {"unknown_type", u"%q"},
      {"dangling_percent", u"abc%"},
      {"string_for_int", u"%d"},
      {"int_for_string", u"%1:s"},
      {"huge_width", u"%999999999d"},
      {"huge_index", u"%99999999999999999999:s"},
  };
  for (const auto& R : Rows) {
    // Every pattern gets the same arguments, a string at 0 and an int at 1, so %d fails on the
    // type of the first and %1:s on that of the second.
    EXPECT_THROW(Format(R.Pattern, {u"x", 1}), EConvertError) << R.Name;
  }
  // Widths and precisions taken from the arguments are bounded like written ones.
  EXPECT_THROW(Format(u"%*d", {2000000000LL, 1}), EConvertError);
  EXPECT_THROW(Format(u"%.*d", {2000000000LL, 1}), EConvertError);
  try {
    Format(u"%s %s", {u"x"});
    FAIL();
  } catch (const EConvertError& E) {
    // The message quotes the one specifier that found no argument, not the whole pattern.
    EXPECT_EQ(E.Message(), u"No argument for format '%s'");
    EXPECT_EQ(E.ClassName(), u"EConvertError");
  }
}

TEST(Utf8, RoundTripAndMalformed) {
  // One character for each UTF-8 length from one to four bytes; the last is a surrogate pair in
  // UTF-16.
  const WideString Text = u"a\u00e9\u20ac\U0001F600";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(Text)), Text);
  EXPECT_EQ(WideToUtf8(WideString(1, u'\xD800')), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToWide("\xC3"), u"\uFFFD");          // truncated sequence
  EXPECT_EQ(Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
}

// Every form of text against ICU's own encoder (unpaired surrogates written as U+FFFD).
TEST(Utf8, WideToUtf8AgreesWithIcu) {
  const struct {
    const char* Name;
    // Owns its length, so that NulInside can keep the zero in its middle.
    WideString Text;
  } Rows[] = {
      {"Empty", u""},
      {"Ascii", u"plain text\t\r\n~\x7F"},
      {"NulInside", WideString(u"a\0b", 3)},
      {"TwoBytesAfterAscii", u"caf\u00e9"},
      {"TwoBytesFirst", u"\u0080abc"},
      {"ThreeBytesBetweenAscii", u"ab\u20acde\uFFFF"},
      {"PairAfterAscii", u"smile \U0001F600 again"},
      {"HighSurrogateAlone", u"ab\xD800"},
      {"LowSurrogateAlone", u"ab\xDC00" u"cd"},
      {"ReversedPair", u"x\xDC00\xD800y"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    // A unit needs at most three bytes, and a surrogate pair four for its two units; the extra one
    // leaves room for a terminator.
    std::string Expected(Row.Text.size() * 3 + 1, '\0');
    int32_t Length = 0;
    UErrorCode Status = U_ZERO_ERROR;
    u_strToUTF8WithSub(Expected.data(), static_cast<int32_t>(Expected.size()), &Length,
                       reinterpret_cast<const UChar*>(Row.Text.data()), static_cast<int32_t>(Row.Text.size()), 0xFFFD,
                       nullptr, &Status);
    ASSERT_TRUE(U_SUCCESS(Status));
    Expected.resize(static_cast<size_t>(Length));
    EXPECT_EQ(WideToUtf8(Row.Text), Expected);
  }
}

// File names are bytes: every name round-trips, its UTF-8 read as characters, each byte that is
// no part of UTF-8 (stray, cut off, overlong, an encoded surrogate, past U+10FFFF) kept alone.
TEST(FileNameBytes, EveryNameRoundTrips) {
  const struct {
    const char* Name;
    std::string Bytes;
    // A byte kept alone becomes DC00 hex plus its value, so E9 reads as DCE9. EncodedSurrogate
    // would decode to that same DCE9 and be written back as the single byte E9, so its three bytes
    // are escaped one by one. U+10080 is D800 DC80 in UTF-16: its second half looks like an
    // escaped 80 and must be written as part of the pair.
    WideString Wide;
  } Rows[] = {
      {"Ascii", "a.qpr", u"a.qpr"},
      {"Utf8", "caf\xC3\xA9 \xF0\x9F\x98\x80.qpr", u"caf\u00E9 \U0001F600.qpr"},
      {"Latin1", "caf\xE9.qpr", u"caf\xDCE9.qpr"},
      {"CutOff", "a\xE2\x82", u"a\xDCE2\xDC82"},
      {"Overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
      {"EncodedSurrogate", "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},
      {"PastUnicode", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
      {"PairEndingInTheEscapedRange", "\xF0\x90\x82\x80", u"\U00010080"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(FileNameToWide(Row.Bytes), Row.Wide);
    EXPECT_EQ(FileNameBytes(FileNameToWide(Row.Bytes)), Row.Bytes);
  }
  // Every single byte and every pair of bytes.
  for (int A = 0; A < 256; ++A)
    for (int B = 0; B < 256; ++B) {
      const std::string Bytes{char(A), char(B)};
      ASSERT_EQ(FileNameBytes(FileNameToWide(Bytes)), Bytes) << A << " " << B;
    }
}

TEST(EnumNames, NamesOrdinalsAndSets) {
  const TEnumNames Names{"qtNone", "qtSingle", "qtDouble"};
  EXPECT_EQ(Names.NameOf(1), "qtSingle");
  EXPECT_EQ(Names.NameOf(3), "");
  EXPECT_EQ(Names.OrdinalOf("QTDOUBLE"), 2);
  EXPECT_EQ(Names.OrdinalOf("qtTriple"), -1);
  // Bit N stands for ordinal N, so 101 binary holds ordinals 0 and 2.
  EXPECT_EQ(Names.SetToText(0b101), "[qtNone,qtDouble]");
  EXPECT_EQ(Names.SetToText(0), "[]");
  // A nonzero start shows that parsing replaces the old set instead of adding to it.
  uint64_t Set = 99;
  EXPECT_TRUE(Names.TextToSet("[qtSingle, qtDouble]", Set));
  EXPECT_EQ(Set, 0b110u);
  EXPECT_TRUE(Names.TextToSet("[]", Set));
  EXPECT_EQ(Set, 0u);
  // An unknown name is skipped; the result tells that there was one.
  EXPECT_FALSE(Names.TextToSet("[qtNone,bogus]", Set));
  EXPECT_EQ(Set, 1u);
}

TEST(Assert, CarriesFileAndLine) {
  try {
    QL_ASSERT(1 + 1 == 3);
    FAIL();
  } catch (const EAssertionFailed& E) {
    // Searches for the bare name, as the recorded path may include folders.
    EXPECT_NE(std::string(E.File()).find("test_base.cpp"), std::string::npos);
    EXPECT_GT(E.Line(), 0);
  }
}
