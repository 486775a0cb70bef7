/*
 * Fixes the edge cases of the string helpers: wildcard matching, "#" codes, white space, cutting,
 * quoting, number parsing and locale comparison. Many helpers come in a narrow and a wide form,
 * and the tables feed ASCII rows to both where they must agree, with separate checks where they
 * differ. Much of the cutting code changes its argument and returns the removed part, so tests
 * check both, and consecutive lines often work on what the previous call left. The order of such
 * lines therefore matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/exceptions.h"
#include "core/str_utils.h"

using namespace ql;

namespace {

struct TWildRow {
  const char* Name;
  const char* Pattern;
  const char* Text;
  bool IgnoreCase;
  bool Expected;
};

// "?" takes exactly one character and "*" takes none or more. The backtracking row needs a second
// try: in "abxabab" the last "ab" of the pattern first fits at offset 3, which leaves "ab" over,
// so the star has to stretch until it fits at offset 5, the end of the text.
const TWildRow WildRows[] = {
    {"suffix_match", "*.txt", "file.txt", false, true},
    {"suffix_mismatch", "*.txt", "file.txx", false, false},
    {"suffix_only", "*.txt", ".txt", false, true},
    {"question_mark", "a?c", "abc", false, true},
    {"question_needs_a_char", "a?c", "ac", false, false},
    {"plain_ignore_case", "ABC", "abc", true, true},
    {"plain_case_sensitive", "ABC", "abc", false, false},
    {"empty_pattern_empty_text", "", "", false, true},
    {"empty_pattern_text", "", "a", false, false},
    {"star_empty_text", "*", "", false, true},
    {"star_anything", "*", "anything", false, true},
    {"star_suffix_empty_text", "*a", "", false, false},
    {"prefix", "a*", "a", false, true},
    {"middle_stars", "a*b*c", "aXbYc", false, true},
    {"middle_stars_missing_end", "a*b*c", "aXbY", false, false},
    {"both_ends_star", "*a*", "bab", false, true},
    {"both_ends_star_absent", "*a*", "bbb", false, false},
    {"backtracking", "*ab*ab", "abxabab", false, true},
    {"wildcard_case", "*.TXT", "a.txt", true, true},
    {"wildcard_case_sensitive", "*.TXT", "a.txt", false, false},
    // A run of stars is one star (a literal "**" would otherwise only match a "*" in the text).
    {"double_star", "**", "abc", false, true},
    {"double_star_inside", "*a**b", "axb", false, true},
};

class WildcardTest : public testing::TestWithParam<TWildRow> {};

// The rows must stay pure ASCII, since the same text is widened for the second check.
TEST_P(WildcardTest, AnsiAndWideAgreeOnAscii) {
  const TWildRow& R = GetParam();
  EXPECT_EQ(WildcardMatch(R.Pattern, R.Text, R.IgnoreCase), R.Expected);
  EXPECT_EQ(WideWildcardMatch(AsciiToWide(R.Pattern), AsciiToWide(R.Text), R.IgnoreCase), R.Expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, WildcardTest, testing::ValuesIn(WildRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Wildcard, CaseBeyondAscii) {
  // The wide form folds every letter, the Ansi form only ASCII letters (bytes of cp1252 here).
  EXPECT_TRUE(WideWildcardMatch(u"*.\u00C4RGER", u"x.\u00E4rger", true));
  EXPECT_TRUE(WideWildcardMatch(u"\u00C4BC", u"\u00E4bc", true));
  EXPECT_FALSE(WildcardMatch("\xC4" "BC", "\xE4" "bc", true));
  EXPECT_TRUE(ContainsWildcards("a?") && WideContainsWildcards(u"*") && !ContainsWildcards("abc"));
}

TEST(Wildcard, ManyStarsOnLongTextStayFast) {
  // Naive recursion over the stars takes exponential time here; the matcher must not.
  std::string Text(4000, 'a');
  // The text has no "b", so the match must fail, and a naive matcher would first try every way of
  // spreading ten letters over 4000 places. The next pattern ends in a star instead and matches.
  EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*a*a*a*b", Text, false));
  EXPECT_TRUE(WildcardMatch("*a*a*a*a*a*a*a*a*a*a*", Text, false));
  EXPECT_FALSE(WideWildcardMatch(u"*a*a*a*a*a*a*a*a*a*a*b", WideString(4000, u'a'), true));
}

// ---- "#" codes ----

struct THashEncodeRow {
  const char* Name;
  WideString Text;
  WideString Keep;
  bool UseNewLineCode;
  WideString Expected;
};

TEST(HashCodes, Encode) {
  // Keep names characters that stay uncoded, and it works on single characters: keeping only the
  // line feed still codes the carriage return before it. With the newline code a CR LF or LF CR
  // pair becomes one "#N", but two equal characters are two line ends. "#" becomes "##" and NUL
  // becomes "#0", so "#", NUL, "x" gives "###0x"; the explicit length 3 keeps the NUL in the text.
  const THashEncodeRow Rows[] = {
      {"crlf_newline_code", u"a\r\nb", u"", true, u"a#Nb"},
      {"crlf_without", u"a\r\nb", u"", false, u"a#C#Lb"},
      {"lfcr_one_code", u"\n\r", u"", true, u"#N"},
      {"two_cr_two_codes", u"\r\r", u"", true, u"#N#N"},
      {"hash_and_nul", WideString(u"#\0x", 3), u"", false, u"###0x"},
      {"tab", u"a\tb", u"", false, u"a#Tb"},
      {"tab_kept", u"a\tb", u"\t", false, u"a\tb"},
      {"lf_kept_cr_coded", u"\r\n", u"\n", false, u"#C\n"},
      {"other_controls_stay", u"\x01\u00A0", u"", true, u"\x01\u00A0"},
  };
  for (const auto& R : Rows)
    EXPECT_EQ(WideEncodeHashCodes(R.Text, R.Keep, R.UseNewLineCode), R.Expected) << R.Name;
}

struct THashDecodeRow {
  const char* Name;
  const char* Text;
  TQlNewLine NewLine;
  std::string Expected;
};

TEST(HashCodes, DecodeAnsiAndWide) {
  // The single-character codes are tried before a hex pair: "#C3" is a carriage return followed by
  // "3", not the byte C3. What is neither a code nor a hex pair becomes "?" and uses up both
  // characters, as "#n0" shows. A "#" with one unusable character after it also gives "?", while a
  // "#" at the very end vanishes.
  const THashDecodeRow Rows[] = {
      {"hex_pair", "#41B", nlCrLf, "AB"},
      {"not_hex", "#ZZ", nlCrLf, "?"},
      {"no_hash_unchanged", "abc", nlCrLf, "abc"},
      {"hash", "a##b", nlCrLf, "a#b"},
      {"nul", "#0", nlCrLf, std::string("\0", 1)},
      {"controls", "#C#L#T", nlCrLf, "\r\n\t"},
      {"newline_lf", "#N", nlLf, "\n"},
      {"newline_cr", "#N", nlCr, "\r"},
      {"newline_lfcr", "#N", nlLfCr, "\n\r"},
      {"newline_crlf", "#N", nlCrLf, "\r\n"},
      {"codes_case_sensitive", "#n0", nlCrLf, "?"},
      {"lower_hex", "#4a", nlCrLf, "J"},
      {"hash_at_end_dropped", "ab#", nlCrLf, "ab"},
      {"one_char_after_hash", "ab#4", nlCrLf, "ab?"},
      {"code_before_hex_digit", "#C3", nlCrLf, "\r3"},
  };
  for (const auto& R : Rows) {
    EXPECT_EQ(DecodeHashCodes(R.Text, R.NewLine), R.Expected) << R.Name;
    // Copies character by character, which is right only for ASCII: where char is signed, 0xFF
    // would turn into 0xFFFF. That is why "#FF" is checked on its own after the loop.
    WideString Wide(R.Expected.begin(), R.Expected.end());
    EXPECT_EQ(WideDecodeHashCodes(AsciiToWide(R.Text), R.NewLine), Wide) << R.Name;
  }
  EXPECT_EQ(DecodeHashCodes("#FF", nlCrLf), "\xFF");
  EXPECT_EQ(WideDecodeHashCodes(u"#FF", nlCrLf), u"\u00FF");
}

TEST(HashCodes, RoundTrip) {
  // The text mixes a CR LF pair, a lone CR, a lone LF and a NUL; the length 14 is needed to get
  // past the NUL.
  const WideString Text(u"a#b\tc\r\nd\re\nf\0g", 14);
  // Without the newline code each line-end character keeps its own code, so any mixture survives.
  // With it, a lone CR would come back as whichever line end the decoder is given.
  EXPECT_EQ(WideDecodeHashCodes(WideEncodeHashCodes(Text, u"", false), nlCrLf), Text);
  const WideString Long = WideString(3000, u'\n') + u"#";  // past the appending size
  // Each line feed grows to two characters, so the encoded form has 3000 * 2 + 2 = 6002.
  EXPECT_EQ(WideDecodeHashCodes(WideEncodeHashCodes(Long, u"", false), nlCrLf), Long);
  EXPECT_EQ(WideDecodeHashCodes(WideEncodeHashCodes(u"x\r\ny", u"", true), nlCrLf), u"x\r\ny");
}

// ---- White space ----

TEST(WhiteSpace, LeadingTrailingAndCuts) {
  EXPECT_EQ(TrailingWideSpaces(u"x \t"), u" \t");
  // The no-break space counts as white space in the wide form.
  EXPECT_EQ(LeadingWideSpaces(u"\u00A0\r x"), u"\u00A0\r ");
  // Empty text counts as white space only, so a caller cannot conclude from true that there is a
  // space in it.
  EXPECT_TRUE(IsWideSpaceOnly(u""));
  EXPECT_TRUE(IsWideSpaceOnly(u" \u00A0\t"));
  EXPECT_FALSE(IsWideSpaceOnly(u" x"));

  WideString S = u" \tab c\u00A0 ";
  // Returns the removed spaces and shortens S itself; the space between "b" and "c" survives both
  // cuts.
  EXPECT_EQ(CutLeadingWideSpaces(S), u" \t");
  EXPECT_EQ(CutTrailingWideSpaces(S), u"\u00A0 ");
  EXPECT_EQ(S, u"ab c");

  WideString W = u"\u00A0 a b \n";
  // These forms change their argument and also return the result. The two calls on L below build
  // on each other: first "a ", then "a".
  EXPECT_EQ(WideTrimVar(W), u"a b");
  WideString L = u" a ";
  EXPECT_EQ(WideTrimLeftVar(L), u"a ");
  EXPECT_EQ(WideTrimRightVar(L), u"a");
  EXPECT_EQ(WideTrimLeft(u"\t x "), u"x ");

  // The Ansi forms know four white-space characters; byte A0 is a letter in most code pages.
  AnsiString A = "\xA0 a \r\n";
  // Byte A0 stops the trimming on the left, so the space behind it is no longer leading and stays
  // too.
  EXPECT_EQ(TrimVar(A), "\xA0 a");
  AnsiString B = " b ";
  EXPECT_EQ(TrimLeftVar(B), "b ");
  EXPECT_EQ(TrimRightVar(B), "b");

  WideString R = u"a b\u00A0c\td";
  EXPECT_EQ(RemoveWideSpaces(R), u"abcd");
  // The expected "abd" has no spaces, which shows that the previous call changed R itself and did
  // not just return a cleaned copy.
  EXPECT_EQ(RemoveWideChar(R, u'c'), u"abd");
}

// ---- Pieces ----

TEST(Pieces, CopiesOutsideTheStringAreEmpty) {
  // Positions count from 1, so 2 starts at "b". Position 0 is treated as the start, and a position
  // past the end gives an empty text instead of an error.
  EXPECT_EQ(CopyFrom("abc", 2), "bc");
  EXPECT_EQ(CopyFrom("abc", 4), "");
  EXPECT_EQ(CopyFrom("abc", 0), "abc");
  EXPECT_EQ(WideCopyFrom(u"abc", 99), u"");
  EXPECT_EQ(LeftChars("abc", 2), "ab");
  EXPECT_EQ(LeftChars("abc", -1), "");
  EXPECT_EQ(LeftChars("abc", 9), "abc");
  EXPECT_EQ(RightChars("abc", 2), "bc");
  EXPECT_EQ(RightChars("abc", 9), "abc");
  EXPECT_EQ(WideRightChars(u"abc", 0), u"");
  EXPECT_EQ(WideCharCount(u"a,b,,c", u','), 3);

  AnsiString S = "abcdef";
  EXPECT_EQ(CutRange(S, 2, 3), "bcd");
  EXPECT_EQ(S, "aef");
  // S is "aef" here: the count 10 is cut down to the one character left, and S becomes "ae".
  // Position 9 then removes nothing, and position 0 acts as 1, which leaves "e".
  EXPECT_EQ(CutRange(S, 3, 10), "f");
  EXPECT_EQ(CutRange(S, 9, 1), "");
  EXPECT_EQ(CutRange(S, 0, 1), "a");  // what is returned is what is removed
  EXPECT_EQ(S, "e");

  WideString W = u"abcdef";
  EXPECT_EQ(WideCutLeft(W, 2), u"ab");
  // W is "cdef" after the previous cut, so position 2 is "d".
  EXPECT_EQ(WideCutRange(W, 2, 2), u"de");
  EXPECT_EQ(W, u"cf");
  EXPECT_EQ(WideDeleteLeftVar(W, 5), u"");

  AnsiString D = "abc";
  // The delete forms return what is left, the cut forms what was removed. A negative count removes
  // nothing.
  EXPECT_EQ(DeleteLeftVar(D, 1), "bc");
  EXPECT_EQ(CutLeft(D, -3), "");
  EXPECT_EQ(D, "bc");

  AnsiString Rep = "a.b.c";
  // The result is the number of characters replaced, 0 when none was found.
  EXPECT_EQ(ReplaceChar(Rep, '.', '/'), 2);
  EXPECT_EQ(Rep, "a/b/c");
  WideString WRep = u"x";
  EXPECT_EQ(WideReplaceChar(WRep, u'y', u'z'), 0);
}

TEST(Pieces, CutUpToWordAndChars) {
  struct TRow {
    const char* Text;
    const char* Separator;
    bool Include;
    const char* Result;
    const char* Rest;
  };
  // Include decides who gets the separator: the result, or the rest, which then still begins with
  // it. The cut is made at the first separator only, and the separator may have several
  // characters. Without one the whole text is taken and the rest is empty.
  const TRow Rows[] = {
      {"a=b", "=", false, "a", "=b"},
      {"a=b", "=", true, "a=", "b"},
      {"ab", "=", false, "ab", ""},
      {"k::v::w", "::", true, "k::", "v::w"},
      {"", "=", true, "", ""},
  };
  for (const auto& R : Rows) {
    AnsiString S = R.Text;
    EXPECT_EQ(CutUpTo(S, R.Separator, R.Include), R.Result) << R.Text;
    EXPECT_EQ(S, R.Rest) << R.Text;
  }
  AnsiString C = "x=y";
  EXPECT_EQ(CutUpTo(C, '=', true), "x=");

  AnsiString W = "first \t second";
  // The run of white space after the word is removed as well but not returned, so the next call
  // starts directly at a word.
  EXPECT_EQ(CutWord(W), "first");
  EXPECT_EQ(W, "second");
  EXPECT_EQ(CutWord(W), "second");
  EXPECT_EQ(W, "");

  WideString WW = u"one\u00A0 two";
  // With false the white space stays in front of the rest. The next call therefore finds an empty
  // word first, and its true then removes those spaces and leaves "two".
  EXPECT_EQ(WideCutWord(WW, false), u"one");
  EXPECT_EQ(WW, u"\u00A0 two");
  EXPECT_EQ(WideCutWord(WW, true), u"");
  EXPECT_EQ(WW, u"two");

  AnsiString U = "name(1)";
  // The second argument is a set of characters, not a separator text: the first one found ends the
  // cut and stays in the rest. If none occurs, everything is taken.
  EXPECT_EQ(CutUntilChars(U, "([{"), "name");
  EXPECT_EQ(U, "(1)");
  EXPECT_EQ(CutUntilChars(U, ";"), "(1)");
  EXPECT_EQ(U, "");
}

TEST(Pieces, AppendWithSeparator) {
  // The separator is added only between two non-empty parts, so a list can be built up from an
  // empty string without a leading separator.
  EXPECT_EQ(AppendWithSeparator("", "b", ", "), "b");
  EXPECT_EQ(AppendWithSeparator("a", "", ", "), "a");
  EXPECT_EQ(AppendWithSeparator("a", "b", ", "), "a, b");
  EXPECT_EQ(AppendWithSeparator(u"a", u"b", u";"), u"a;b");
}

// A limit cuts a text where a character ends as a reader sees it, never inside one.
TEST(Pieces, CharacterCutEndsBetweenCharacters) {
  // Limits count 16-bit units. "abcd" plus an emoji takes 4 + 2 units, so a limit of 5 would split
  // the surrogate pair and only 4 are kept. The emoji sequence begins after "a" and runs for 2 + 1
  // + 2 units; a limit of 4 lands inside it, and the cut goes back to 1. If even the first
  // character does not fit, nothing is kept.
  const struct {
    const char* Name;
    WideString Text;
    size_t Limit, Kept;
  } Cases[] = {
      {"fits", u"Title", 5, 5},
      {"letters", u"Titlebar", 5, 5},
      {"inside_a_surrogate_pair", u"abcd\U0001F600x", 5, 4},
      {"after_a_surrogate_pair", u"abcd\U0001F600x", 6, 6},
      {"before_a_combining_mark", u"abcde\u0301f", 5, 4},
      {"after_a_combining_mark", u"abcde\u0301f", 6, 6},
      {"inside_an_emoji_sequence", u"a\U0001F469\u200D\U0001F4BB!", 4, 1},
      {"inside_a_flag", u"a\U0001F1E9\U0001F1EA", 3, 1},
      {"a_line_break_is_one", u"ab\r\nc", 3, 2},
      {"no_room_for_the_first", u"\U0001F600", 1, 0},
      {"no_limit_room", u"abc", 0, 0},
      {"empty", u"", 3, 0},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(CharacterCut(C.Text, C.Limit), C.Kept) << C.Name;
    // The two functions read a limit of 0 differently: CharacterCut keeps nothing, while
    // CutToLimit takes it as no limit and returns the whole text.
    EXPECT_EQ(CutToLimit(C.Text, static_cast<int32_t>(C.Limit)).size(), C.Limit == 0 ? C.Text.size() : C.Kept) << C.Name;
  }
}

TEST(Quoting, QuoteAndUndouble) {
  // A quote of the same kind inside the text is doubled; with qtNone the text passes through
  // unchanged.
  EXPECT_EQ(WideQuote(u"it's", qtSingle), u"'it's'");
  EXPECT_EQ(WideQuote(u"x", qtDouble), u"\"x\"");
  EXPECT_EQ(WideQuote(u"x", qtNone), u"x");
  // Pairs are taken from left to right, so four quotes become two. Quotes of the other kind are
  // left alone, as the next line shows.
  EXPECT_EQ(UndoubleQuotes("b''c''''", qtSingle), "b'c''");
  EXPECT_EQ(UndoubleQuotes("b''c", qtDouble), "b''c");
  EXPECT_EQ(WideUndoubleQuotes(u"\"\"x\"\"", qtDouble), u"\"x\"");
  // A lone quote is malformed; it and the character after it are kept.
  EXPECT_EQ(UndoubleQuotes("a'b", qtSingle), "a'b");
  EXPECT_EQ(UndoubleQuotes("a'", qtSingle), "a'");
}

// ---- Numbers ----

TEST(Numbers, StrToInt) {
  struct TRow {
    const char* Text;
    bool Valid;
    int32_t Value;
  };
  // Leading spaces are accepted, trailing ones are not. "$" and "0x" start a hexadecimal number,
  // which may fill all 32 bits, so "$FFFFFFFF" is -1 and a ninth digit is refused. Decimal numbers
  // must fit the signed range: 2147483647 passes and 2147483648 fails. A sign or prefix without
  // digits is invalid.
  const TRow Rows[] = {
      {"12", true, 12},         {"  12", true, 12},       {"-5", true, -5},        {"+7", true, 7},
      {"$1F", true, 31},        {"0x10", true, 16},       {"$FFFFFFFF", true, -1}, {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},                    {"2147483648", false, 0}, {"$100000000", false, 0},
      {"12 ", false, 0},        {"", false, 0},           {"+", false, 0},         {"$", false, 0},
      {"1a", false, 0},         {"99999999999999999999", false, 0},
  };
  for (const auto& R : Rows) {
    int32_t V = 0;
    EXPECT_EQ(TryStrToInt(R.Text, V), R.Valid) << R.Text;
    EXPECT_EQ(TryStrToInt(AsciiToWide(R.Text), V), R.Valid) << R.Text;
    // The value is compared only after success, so the test makes no promise about V after a
    // refused text. The default -99 below equals none of the valid values and cannot be mistaken
    // for a parsed one.
    if (R.Valid) {
      EXPECT_EQ(V, R.Value) << R.Text;
    }
    EXPECT_EQ(StrToIntDef(R.Text, -99), R.Valid ? R.Value : -99) << R.Text;
  }
  try {
    StrToInt("4x");
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"'4x' is not a valid integer value");
  }
}

// ---- Locale comparison ----

TEST(LocaleCompare, OrderCaseAndFailure) {
  const uint32_t EnUs = 0x0409, German = 0x0407;
  // Locale order puts "apple" before "Banana", although "B" has the smaller character code. Only
  // the sign of the result is checked, not its size.
  EXPECT_LT(LocaleCompare(u"apple", u"Banana", EnUs, false), 0);
  EXPECT_GT(LocaleCompare(u"b", u"a", EnUs, false), 0);
  EXPECT_EQ(LocaleCompare(u"same", u"same", EnUs, false), 0);
  EXPECT_NE(LocaleCompare(u"abc", u"ABC", EnUs, false), 0);
  EXPECT_EQ(LocaleCompare(u"abc", u"ABC", EnUs, true), 0);
  // The Ansi form reads its bytes in the locale's code page: E4 is a-umlaut, before "b".
  EXPECT_LT(AnsiLocaleCompare("\xE4", "b", German, false), 0);
  EXPECT_EQ(AnsiLocaleCompare("X", "x", German, true), 0);
  try {
    // The number in the message is the locale in decimal, 0x12345 = 74565. An unusable locale has
    // to throw, because a returned 0 would pass for equal texts.
    LocaleCompare(u"a", u"b", 0x12345, false);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"Locale (74565) based sorting of \"a\" and \"b\" failed");
  }
  EXPECT_THROW(AnsiLocaleCompare("a", "b", 0x12345, false), Exception);
}

}  // namespace

TEST(Pieces, SplitHead) {
  struct Row { const char* Name; const char* Text; int Count; const char* Head; const char* Rest; };
  const Row Rows[] = {
      {"middle", "abcdef", 2, "ab", "cdef"},
      {"all", "abc", 3, "abc", ""},
      {"past_end", "abc", 10, "abc", ""},
      {"zero", "abc", 0, "", "abc"},
      {"negative", "abc", -1, "", "abc"},
  };
  for (const auto& Rw : Rows) {
    AnsiString S = Rw.Text, Head = "old";
    // The first Count characters move to Head and S keeps the remainder, so the two always add up
    // to the original text. A count past the end takes everything and a negative one nothing.
    SplitHead(S, Rw.Count, Head);
    EXPECT_EQ(Head, Rw.Head) << Rw.Name;
    EXPECT_EQ(S, Rw.Rest) << Rw.Name;
  }
  WideString W = u"\u20acuro";
  WideString WHead;
  // The count is in 16-bit units in the wide form, and the euro sign is one of them.
  SplitHead(W, 1, WHead);
  EXPECT_EQ(WHead, u"\u20ac");
  EXPECT_EQ(W, u"uro");
}
