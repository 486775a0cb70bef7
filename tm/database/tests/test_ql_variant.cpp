// The variant's buffer-reusing forms against the plain ones: the text conversions into an
// existing string and the storage engines fill rows through.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/ql_string.h"
#include "tm/database/ql_variant.h"

namespace ql {
namespace {

struct TUtf8Row {
  const char* Name;
  std::string Utf8;
};

// Every ASCII byte, each in every place of an eight-byte word.
std::string EveryAsciiByte() {
  std::string Text;
  for (int Shift = 0; Shift < 8; ++Shift) {
    Text.append(static_cast<size_t>(Shift), 'x');
    for (int C = 0; C < 128; ++C) Text += static_cast<char>(C);
  }
  return Text;
}

const TUtf8Row Utf8Rows[] = {
    {"Empty", ""},
    {"EveryAsciiByteInEveryPlace", EveryAsciiByte()},
    {"TwoByteAfterTwoWords", "0123456789abcdef\xC3\xA9tail"},
    {"TwoByteInASecondWord", "01234567ab\xC3\xA9" "cdefgh"},
    {"Ascii", "Native text of row 12345"},
    {"AsciiWithControls", std::string("tab\there\r\nnul\0end", 17)},
    {"TwoByteFirst", "\xC3\xA9t\xC3\xA9"},
    {"TwoByteLast", "caf\xC3\xA9"},
    {"ThreeByte", "ab \xE6\x97\xA5\xE6\x9C\xAC"},
    {"FourByteGivesAPair", "x\xF0\x9F\x98\x80y"},
    {"LoneContinuationByte", "ok\x80ok"},
    {"TruncatedSequenceAtEnd", "ok\xE6\x97"},
    {"OverlongForm", "a\xC0\xAFz"},
    {"EncodedSurrogateKept", "a\xED\xA0\x80z"},
    {"BeyondUnicode", "a\xF4\x90\x80\x80z"},
};

// What WritePlainWide writes into a block with room for PlainWideBound units and guards on both
// sides: the text, or "not plain"; a write past the room shows as a changed guard.
std::string WrittenPlain(const TQlVariant& Value) {
  const size_t Room = Value.PlainWideBound();
  if (Room == WideString::npos) return "no bound";
  std::vector<char16_t> Block(Room + 2, u'#');
  const size_t N = Value.WritePlainWide(Block.data() + 1);
  if (Block.front() != u'#' || Block.back() != u'#') return "wrote past the room";
  if (N == WideString::npos) return "not plain";
  if (N > Room) return "longer than the room";
  return WideToUtf8(WideString(Block.data() + 1, N));
}

bool IsAscii(const std::string& Text) {
  for (char C : Text)
    if (static_cast<unsigned char>(C) >= 0x80) return false;
  return true;
}

class Utf8IntoTest : public ::testing::TestWithParam<TUtf8Row> {};

TEST_P(Utf8IntoTest, GivesWhatThePlainConversionGives) {
  const std::string& Text = GetParam().Utf8;
  // Into a string that held something longer, something shorter and nothing.
  for (const WideString& Before : {WideString(u"an earlier and much longer value of the column"), WideString(u"x"),
                                   WideString()}) {
    WideString Out = Before;
    Utf8ToWideInto(Text, Out);
    EXPECT_EQ(Out, Utf8ToWide(Text));
  }
  const TQlVariant Value{AnsiString(Text)};
  WideString Out(u"old");
  Value.AssignWideTo(Out);
  EXPECT_EQ(Out, Utf8ToWide(Text));
  EXPECT_EQ(Value.AsWide(), Utf8ToWide(Text));
  const TQlVariant Bytes{TQlBytes{Text}};
  EXPECT_EQ(Bytes.AsWide(), Utf8ToWide(Text));
  // Written straight into a block: ASCII text as it is, any other text left to the plain way.
  EXPECT_EQ(WrittenPlain(Value), IsAscii(Text) ? Text : std::string("not plain"));
  EXPECT_EQ(WrittenPlain(Bytes), "no bound");
}

// A sequence at every place of the first words: each lane of the ASCII run stops where it starts.
TEST(QlVariant, Utf8IntoStopsAtASequenceInAnyPlace) {
  for (const char* Sequence : {"\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\x80"}) {
    for (size_t Place = 0; Place <= 40; ++Place) {
      std::string Text(Place, 'a');
      for (size_t K = 0; K < Place; ++K) Text[K] = static_cast<char>('!' + K % 90);
      Text += Sequence;
      Text += "tail of 19 letters.";
      WideString Out(u"before");
      Utf8ToWideInto(Text, Out);
      ASSERT_EQ(Out, Utf8ToWide(Text)) << Place;
      ASSERT_EQ(WrittenPlain(TQlVariant(Text)), "not plain") << Place;
      // The text of every length without the sequence, written straight into a block.
      const std::string Ascii = Text.substr(0, Place) + "tail";
      ASSERT_EQ(WrittenPlain(TQlVariant(Ascii)), Ascii) << Place;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8IntoTest, ::testing::ValuesIn(Utf8Rows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TWideRow {
  const char* Name;
  WideString Wide;
};

const TWideRow WideRows[] = {
    {"Empty", u""},
    {"Ascii", u"Native text of row 12345"},
    {"NonAsciiFirst", u"\u00e9t\u00e9"},
    {"NonAsciiLast", u"caf\u00e9"},
    {"ThreeByte", u"ab \u65e5\u672c"},
    {"Pair", u"x\U0001F600y"},
    {"LoneHighSurrogate", WideString(u"a") + char16_t(0xD800) + u"z"},
    {"LoneLowSurrogateLast", WideString(u"a") + char16_t(0xDC00)},
    {"HighSurrogateAtEnd", WideString(u"a") + char16_t(0xDBFF)},
};

class WideIntoTest : public ::testing::TestWithParam<TWideRow> {};

TEST_P(WideIntoTest, GivesWhatThePlainConversionGives) {
  const WideString& Text = GetParam().Wide;
  for (const AnsiString& Before : {AnsiString("an earlier and much longer value of the column"), AnsiString("x"),
                                   AnsiString()}) {
    AnsiString Out = Before;
    WideToUtf8Into(Text, Out);
    EXPECT_EQ(Out, WideToUtf8(Text));
  }
  WideString Out(u"old");
  TQlVariant(Text).AssignWideTo(Out);
  EXPECT_EQ(Out, Text);
}

INSTANTIATE_TEST_SUITE_P(Texts, WideIntoTest, ::testing::ValuesIn(WideRows),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The wide form of every kind but wide text is its 8-bit text read as UTF-8, into a string that
// held something before too.
TEST(QlVariant, WideFormIsTheTextReadAsUtf8) {
  const TQlVariant Values[] = {TQlVariant(),
                               TQlVariant(int64_t{0}),
                               TQlVariant(int64_t{-42}),
                               TQlVariant(int64_t{7}),
                               TQlVariant(int64_t{12345678}),
                               TQlVariant(int64_t{87654321}),
                               TQlVariant(int64_t{1020304}),
                               TQlVariant(int64_t{-12345678}),
                               TQlVariant(INT64_MAX),
                               TQlVariant(INT64_MIN),
                               TQlVariant(-0.5),
                               TQlVariant("caf\xC3\xA9"),
                               TQlVariant(TQlBytes{"ok\x80"}),
                               TQlVariant(TQlDateTime{45000.5})};
  std::vector<TQlVariant> All(std::begin(Values), std::end(Values));
  // Integers of every length, and one below and above each power of ten.
  for (int64_t Ten = 1; Ten <= INT64_MAX / 10; Ten *= 10)
    for (int64_t Step : {-1, 0, 1})
      for (int64_t Sign : {1, -1}) All.emplace_back(Sign * (Ten * 10 + Step));
  for (const TQlVariant& V : All) {
    SCOPED_TRACE(V.AsString());
    WideString Out(u"something longer than any of the values");
    V.AssignWideTo(Out);
    EXPECT_EQ(Out, Utf8ToWide(V.AsString()));
    EXPECT_EQ(V.AsWide(), Out);
    // Integers and ASCII text are written straight into a block; other kinds have no bound.
    const bool Plain = V.IsInteger() || (V.IsText() && IsAscii(V.AsString()));
    EXPECT_EQ(WrittenPlain(V), Plain ? V.AsString() : V.IsText() ? "not plain" : "no bound");
  }
  EXPECT_EQ(WrittenPlain(TQlVariant(u"wide")), "no bound");
}

// The text a time stamp is stored as: days since 1899-12-30 and the time to the nearest second,
// a second that rounds to midnight giving the next day; years outside four digits as printf
// writes them.
TEST(QlVariant, DateTimeTextIsTheStoredForm) {
  struct TRow {
    double Value;
    const char* Text;
  } const Rows[] = {
      {0, "1899-12-30 00:00:00"},
      {45000.5, "2023-03-15 12:00:00"},
      {45351 + (10 * 3600 + 20 * 60 + 30) / 86400.0, "2024-02-29 10:20:30"},
      {45000 + 86399.6 / 86400.0, "2023-03-16 00:00:00"},
      {45000 + 59.4 / 86400.0, "2023-03-15 00:00:59"},
      {-693593, "0001-01-01 00:00:00"},
      {2958465 + 0.999988, "9999-12-31 23:59:59"},
      {2958466, "10000-01-01 00:00:00"},
      {-693594, "0000-12-31 00:00:00"},
      {-693960, "-001-12-31 00:00:00"},
  };
  for (const TRow& Row : Rows) {
    SCOPED_TRACE(Row.Text);
    EXPECT_EQ(DateTimeToSqlText(TQlDateTime{Row.Value}), Row.Text);
    TQlDateTime Back;
    if (Row.Value >= 0 && Row.Value < 2958466) {
      ASSERT_TRUE(SqlTextToDateTime(Row.Text, Back));
      EXPECT_EQ(DateTimeToSqlText(Back), Row.Text);
    }
  }
}

// A variant filled again through its storage ends equal to one made from the value, whatever
// kind it held before.
TEST(QlVariant, StorageSwitchesKindAndKeepsNothingOfTheOldValue) {
  const TQlVariant Kinds[] = {TQlVariant(), TQlVariant(int64_t{42}), TQlVariant(2.5), TQlVariant("a long text value here"),
                              TQlVariant(u"wide"), TQlVariant(TQlBytes{std::string("\x00\x01", 2)}),
                              TQlVariant(TQlDateTime{45000.5})};
  for (const TQlVariant& Before : Kinds) {
    SCOPED_TRACE(Before.AsString());
    TQlVariant V = Before;
    V.TextStorage().assign("text");
    EXPECT_EQ(V, TQlVariant("text"));
    V = Before;
    V.BytesStorage().assign("bytes");
    EXPECT_EQ(V, TQlVariant(TQlBytes{"bytes"}));
    V = Before;
    V.SetInteger(-7);
    EXPECT_EQ(V, TQlVariant(int64_t{-7}));
    V = Before;
    V.SetFloat(0.25);
    EXPECT_EQ(V, TQlVariant(0.25));
    V = Before;
    V.SetNull();
    EXPECT_TRUE(V.IsNull());
  }
}

}  // namespace
}  // namespace ql
