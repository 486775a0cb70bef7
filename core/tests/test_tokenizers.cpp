/*
 * Checks the text splitters: a field tokenizer in Ansi and wide forms, a tokenizer over a set of
 * separators, a parser and writer for set texts built on enum names, and a splitter into quoted
 * and unquoted pieces. The field tokenizers keep a position that reads move forward, so within a
 * test the order of the calls matters and an expectation starts where the previous read stopped.
 * Shared rows go through both the Ansi and wide forms, which must give the same fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "core/exceptions.h"
#include "core/tokenizers.h"

using namespace ql;

namespace {

// ---- Field tokenizer ----

struct TFieldRow {
  // Becomes part of the test's name at the instantiation below, so it must be unique and consist
  // of letters, digits and underscores.
  const char* Name;
  const char* Text;
  TQlQuoteType Quote;
  char Separator;
  std::vector<std::string> Fields;
};

// A separator ends the field before it and does not open another, so "a,b," has two fields while
// ",a" starts with an empty one. Inside quotes a separator is plain text and a doubled quote
// stands for one. A lone quote gives one empty field, whereas empty text gives none.
const TFieldRow FieldRows[] = {
    {"empty_field_in_middle", "a,b,,c", qtNone, ',', {"a", "b", "", "c"}},
    {"trailing_separator_has_no_last_field", "a,b,", qtNone, ',', {"a", "b"}},
    {"leading_separator_gives_empty_first", ",a", qtNone, ',', {"", "a"}},
    {"no_text", "", qtNone, ',', {}},
    {"single_quoted_doubled_quote", "'a','b''c'", qtSingle, ',', {"a", "b'c"}},
    {"double_quoted", "\"x\";\"y z\"", qtDouble, ';', {"x", "y z"}},
    {"quoted_empty_field", "'','b'", qtSingle, ',', {"", "b"}},
    {"separator_inside_quotes", "'a,b','c'", qtSingle, ',', {"a,b", "c"}},
    {"quoted_field_is_the_separator", "','", qtSingle, ',', {","}},
    {"missing_closing_quote_keeps_text", "'a','bc", qtSingle, ',', {"a", "bc"}},
    {"missing_opening_quote_keeps_text", "ab", qtSingle, ',', {"ab"}},
    {"lone_quote", "'", qtSingle, ',', {""}},
};

class FieldTokenizerTest : public testing::TestWithParam<TFieldRow> {};

TEST_P(FieldTokenizerTest, AnsiAndWideReadTheSameFields) {
  const TFieldRow& R = GetParam();
  TQlAnsiParser A(R.Text, R.Quote, R.Separator);
  // The limit of 20 ends the loop if Eof should fail to become true; the longest row has four
  // fields.
  std::vector<std::string> Got;
  while (!A.Eof() && Got.size() < 20) Got.push_back(A.ReadToken());
  EXPECT_EQ(Got, R.Fields);

  TQlWideParser W(AsciiToWide(R.Text), R.Quote, static_cast<WideChar>(R.Separator));
  std::vector<std::string> WideGot;
  while (!W.Eof() && WideGot.size() < 20) WideGot.push_back(WideToUtf8(W.ReadToken()));
  EXPECT_EQ(WideGot, R.Fields);
  // Reading past the end stays empty and never reads outside the text.
  EXPECT_EQ(A.ReadToken(), "");
  EXPECT_EQ(W.ReadToken(), u"");
}

INSTANTIATE_TEST_SUITE_P(Rows, FieldTokenizerTest, testing::ValuesIn(FieldRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(FieldTokenizer, SpaceSeparated) {
  // Tab and space each end a field, so the pair gives an empty field between "ab" and "cd".
  auto A = TQlAnsiParser::CreateSpaceSeparated("ab\t cd");
  EXPECT_EQ(A->ReadToken(), "ab");
  EXPECT_EQ(A->ReadToken(), "");
  EXPECT_EQ(A->ReadToken(), "cd");
  EXPECT_TRUE(A->Eof());
  // The wide form also ends fields at a no-break space; the Ansi form does not know it.
  auto W = TQlWideParser::CreateSpaceSeparated(u"ab\u00A0cd");
  EXPECT_EQ(W->ReadToken(), u"ab");
  EXPECT_EQ(W->ReadToken(), u"cd");
  // The literal is split because "c" and "d" are hex digits and would be taken into the escape.
  auto B = TQlAnsiParser::CreateSpaceSeparated("ab\xA0" "cd");
  EXPECT_EQ(B->ReadToken(), "ab\xA0" "cd");
  // Setting a separator leaves white-space mode.
  A->SetText("a b,c");
  A->SetSeparator(',');
  EXPECT_EQ(A->ReadToken(), "a b");
}

TEST(FieldTokenizer, DecodeAndTrim) {
  // "#41" is a hexadecimal character code and gives "A", "#T" gives a tab, and a "#" with nothing
  // behind it vanishes.
  TQlAnsiParser A(" a#41 , b#T ,#", qtNone, ',');
  A.DecodeHashCodes = true;
  A.Trim = true;
  EXPECT_EQ(A.ReadToken(), "aA");
  EXPECT_EQ(A.ReadToken(), "b");  // the decoded tab is trimmed too
  EXPECT_EQ(A.ReadToken(), "");
  TQlWideParser W(u"'x#N'", qtSingle, u',');
  // Codes are decoded inside quotes too, and "#N" gives a carriage return and a line feed.
  W.DecodeHashCodes = true;
  EXPECT_EQ(W.ReadToken(), u"x\r\n");
}

TEST(FieldTokenizer, IntegersCharsAndRest) {
  TQlAnsiParser A("12;$1F;x;7", ';', qtNone);  // the other argument order
  EXPECT_EQ(A.ReadInteger(), 12);
  // A leading "$" marks hexadecimal: 1F is 31.
  EXPECT_EQ(A.ReadInteger(), 31);
  EXPECT_THROW(A.ReadInteger(), EConvertError);
  // The field that failed to convert has been consumed, so the rest starts behind it. GetRest does
  // not move the position, and the next read still returns 7.
  EXPECT_EQ(A.GetRest(), "7");
  EXPECT_EQ(A.ReadIntegerDef(-1), 7);
  // At the end of the text the default is returned instead of an exception.
  EXPECT_EQ(A.ReadIntegerDef(-1), -1);

  TQlAnsiParser C(" \t\r\nab", qtNone, ',');
  C.SkipWhiteSpace();
  EXPECT_EQ(C.PeekChar(), 'a');
  EXPECT_EQ(C.ReadChar(), 'a');
  EXPECT_EQ(C.GetRest(), "b");
  EXPECT_EQ(C.ReadChar(), 'b');
  EXPECT_TRUE(C.Eof());
  EXPECT_EQ(C.ReadChar(), '\0');
  EXPECT_EQ(C.PeekChar(), '\0');
  EXPECT_EQ(C.GetRest(), "");

  TQlWideParser W(u"5,-3,z", qtNone, u',');
  EXPECT_EQ(W.ReadInteger(), 5);
  EXPECT_EQ(W.ReadInteger(), -3);
  EXPECT_THROW(W.ReadInteger(), EConvertError);
  W.Position = 1000;  // a caller's bad position reads nothing outside the text
  EXPECT_EQ(W.PeekChar(), u'\0');
  EXPECT_EQ(W.ReadChar(), u'\0');
  EXPECT_EQ(W.ReadToken(), u"");
  EXPECT_EQ(W.GetRest(), u"");
}

TEST(FieldTokenizer, RestWithSeparator) {
  TQlWideParser W(u"key,v1,v2", qtNone, u',');
  // Before the first read no separator has been passed, so the whole text is returned. After a
  // read this form still includes the separator that ended the field, while GetRest starts behind
  // it.
  EXPECT_EQ(W.GetRestWithSeparator(), u"key,v1,v2");
  EXPECT_EQ(W.ReadToken(), u"key");
  EXPECT_EQ(W.GetRestWithSeparator(), u",v1,v2");
  EXPECT_EQ(W.GetRest(), u"v1,v2");
  W.ReadToken();
  W.ReadToken();
  EXPECT_EQ(W.GetRestWithSeparator(), u"");
  W.SetText(u"'a','b'");
  W.QuoteType = qtSingle;
  W.ReadToken();
  // The closing quote belongs to the field just read, so the rest starts at the separator.
  EXPECT_EQ(W.GetRestWithSeparator(), u",'b'");
}

TEST(FieldTokenizer, AnsiTokenInCodePage) {
  TQlWideParser W(u"\u00E4,\u20AC", qtNone, u',');
  W.CodePage = 1252;
  EXPECT_EQ(W.ReadAnsiToken(), "\xE4");
  // The euro sign is U+20AC but the single byte 80 in code page 1252, so cutting the character to
  // its low byte, AC, would fail here.
  EXPECT_EQ(W.ReadAnsiToken(), "\x80");
}

// ---- Separator-set tokenizer ----

TEST(MyParser, Tokens) {
  struct TRow {
    const char* Text;
    std::vector<std::string> Tokens;
  };
  // The default separators include space, carriage return and line feed. Runs of them are skipped,
  // so there are no empty tokens, unlike with the field tokenizer.
  const TRow Rows[] = {
      {"x", {"x"}},
      {"   ", {}},
      {"", {}},
      {"  ab \r\n cd ", {"ab", "cd"}},
  };
  for (const auto& R : Rows) {
    TMyParser P;
    P.SetText(R.Text);
    std::vector<std::string> Got;
    AnsiString T;
    while (P.NextToken(T) && Got.size() < 10) Got.push_back(T);
    EXPECT_EQ(Got, R.Tokens) << R.Text;
    EXPECT_EQ(P.NextToken(), "");
  }
  TMyParser P;
  P.SetSeparators(";");
  P.SetText("a b;;c");
  EXPECT_EQ(P.NextToken(), "a b");
  // Positions count from 1: the first ";" of "a b;;c" is the fourth character. The next call skips
  // both separators.
  EXPECT_EQ(P.Position, 4);  // stays on the separator
  EXPECT_EQ(P.NextToken(), "c");
}

// A name's place in the list is its ordinal, so fsBold is 0 and fsStrikeOut is 3.
const TEnumNames FontStyles{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

TEST(MySetParser, ReadAndWriteSetTexts) {
  struct TRow {
    const char* Text;
    int Count;
    const char* Written;
    bool AllKnown;
  };
  // Count covers known names; unknown ones are dropped and flagged. Writing uses the listed
  // spelling and keeps the order read, not the ordinal order. In the tab row the whole text
  // between the brackets is one unknown name.
  const TRow Rows[] = {
      {"[fsBold, fsItalic]", 2, "[fsBold,fsItalic]", true},
      {"[fsBold,fsNope,fsUnderline]", 2, "[fsBold,fsUnderline]", false},
      {"[]", 0, "[]", true},
      {"", 0, "[]", true},
      {"[FSBOLD]", 1, "[fsBold]", true},
      {"fsItalic fsBold", 2, "[fsItalic,fsBold]", true},
      {"[fsBold\tfsItalic]", 0, "[]", false},  // a tab is no separator
  };
  for (const auto& R : Rows) {
    TMySetParser P(&FontStyles);
    P.SetText(R.Text);
    EXPECT_EQ(P.GetCount(), R.Count) << R.Text;
    EXPECT_EQ(P.GetText(), R.Written) << R.Text;
    EXPECT_EQ(!P.HadUnknownNames(), R.AllKnown) << R.Text;
    // TextToSet has to agree with the parser on whether all names were known.
    uint64_t Set = 0;
    EXPECT_EQ(FontStyles.TextToSet(R.Text, Set), R.AllKnown) << R.Text;
  }
  TMySetParser P(&FontStyles);
  P.Add(3);
  P.Add(0);
  EXPECT_EQ(P.GetText(), "[fsStrikeOut,fsBold]");
  EXPECT_EQ(P.GetValue(1), 0);
  EXPECT_THROW(P.GetValue(2), EAssertionFailed);
  P.Clear();
  EXPECT_EQ(P.GetCount(), 0);
}

TEST(MySetParser, SetValuesOfAnySize) {
  // Bits 1 and 3 are set, the ordinals of fsItalic and fsStrikeOut.
  uint8_t One = 0b1010;
  EXPECT_EQ(SetValueToText(&One, 1, FontStyles), "[fsItalic,fsStrikeOut]");
  uint8_t Empty = 0;
  EXPECT_EQ(SetValueToText(&Empty, 1, FontStyles), "[]");

  // Members not named are cleared; Size bytes are written, no more.
  uint8_t Bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  TextToSetValue(Bytes, 1, FontStyles, "[fsBold,fsUnderline]");
  EXPECT_EQ(Bytes[0], 0b101);
  EXPECT_EQ(Bytes[1], 0xFF);
  TextToSetValue(Bytes, 0, FontStyles, "[fsBold]");
  EXPECT_EQ(Bytes[0], 0b101);

  // Ordinals past the value's bits are ignored on both sides.
  const TEnumNames Ten{"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9"};
  uint16_t Wide = 0;
  TextToSetValue(&Wide, 2, Ten, "[v9,v1]");
  EXPECT_EQ(Wide, (1u << 9) | (1u << 1));
  uint8_t Narrow = 0xFF;
  // One byte holds ordinals 0 to 7, so v9 sets nothing, but the old bits are still cleared.
  TextToSetValue(&Narrow, 1, Ten, "[v9]");
  EXPECT_EQ(Narrow, 0);
  // Reads just the first byte of Wide, which holds the bit for v1 on a little-endian machine.
  EXPECT_EQ(SetValueToText(&Wide, 1, Ten), "[v1]");

  // A set can hold 256 members; a larger Size clears the bytes past them.
  uint8_t Big[40];
  // The 0xAA filling makes a byte that was not cleared visible. 256 members take 32 bytes, so 8 of
  // the 40 lie past them.
  std::memset(Big, 0xAA, sizeof Big);
  TextToSetValue(Big, 40, Ten, "[v0]");
  for (size_t I = 1; I < sizeof Big; ++I) ASSERT_EQ(Big[I], 0) << I;
  EXPECT_EQ(Big[0], 1);
  EXPECT_EQ(SetValueToText(Big, 40, Ten), "[v0]");
}

// ---- Quoted pieces ----

TEST(StringParser, Pieces) {
  struct TPiece {
    const char16_t* Text;
    bool Quoted;
  };
  struct TRow {
    const char16_t* Text;
    std::vector<TPiece> Pieces;
  };
  // Text keeps its quotes, and line breaks are dropped without splitting a piece. A doubled quote
  // is no escape here: "'a''b'" gives two quoted pieces. An unclosed quote still makes a quoted
  // piece.
  const TRow Rows[] = {
      {u"ab'cd'ef", {{u"ab", false}, {u"'cd'", true}, {u"ef", false}}},
      {u"'open", {{u"'open", true}}},
      {u"a\r\nb", {{u"ab", false}}},
      {u"''x", {{u"''", true}, {u"x", false}}},
      {u"'a''b'", {{u"'a'", true}, {u"'b'", true}}},
      {u"", {}},
  };
  for (const auto& R : Rows) {
    TStringParser P;
    // Set first so that the second SetText has to replace the pieces of the first.
    P.SetText(u"something else");
    P.SetText(R.Text);
    // The loop below uses this count to index the expected pieces, so a wrong count has to end the
    // test here.
    ASSERT_EQ(P.GetCount(), static_cast<int>(R.Pieces.size())) << WideToUtf8(R.Text);
    for (int I = 0; I < P.GetCount(); ++I) {
      EXPECT_EQ(P.GetItem(I)->Text, R.Pieces[I].Text);
      EXPECT_EQ(P.GetItem(I)->Quoted, R.Pieces[I].Quoted);
    }
    EXPECT_EQ(P.GetItem(P.GetCount()), nullptr);
    EXPECT_EQ(P.GetItem(-1), nullptr);
  }
}

}  // namespace
