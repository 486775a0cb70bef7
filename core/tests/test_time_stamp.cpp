/*
 * Checks the conversion between date-times and digit-string time stamps, and Base64 encoding and
 * decoding of buffers, strings and streams. Date-times are doubles counting days from 30 December
 * 1899, so stamp results are compared through SameMoment with a tolerance below one millisecond.
 * Tables of rows drive many of the tests, and the row's name or text is streamed into the
 * expectation so that a failure points to its row. Stamps and Base64 text are also passed in both
 * narrow and wide form, and the two must agree.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/streams.h"
#include "core/time_stamp.h"

using namespace ql;

namespace {

// Two date-times that are the same to the millisecond.
::testing::AssertionResult SameMoment(TDateTime A, TDateTime B) {
  // The unit is a day, so a millisecond is 1/86400000 and the tolerance is half of that. A NaN
  // difference fails the comparison and so counts as a mismatch.
  if (std::fabs(A - B) < 0.5 / 86400000.0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << A << " vs " << B;
}

// ---- Time stamps ----

TEST(TimeStamp, WritesBothForms) {
  struct TRow {
    const char* Name;
    TDateTime Value;
    const char* Short;
    const char* Long;
  };
  // For a negative value the whole part counts days back while the fraction still counts forward
  // from midnight: -1.25 is 29 December 1899 plus a quarter of a day, 06:00.
  const TRow Rows[] = {
      {"fifth_of_march", EncodeDateTime(2021, 3, 5, 7, 8, 9, 10), "20210305070809", "20210305070809010"},
      {"date_zero", 0.0, "18991230000000", "18991230000000000"},
      {"before_1899_time_runs_forward", -1.25, "18991229060000", "18991229060000000"},
      {"first_year", EncodeDateTime(1, 1, 1, 0, 0, 0, 0), "00010101000000", "00010101000000000"},
      {"last_moment", EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), "99991231235959", "99991231235959999"},
      {"leap_day", EncodeDateTime(2000, 2, 29, 12, 0, 0, 0), "20000229120000", "20000229120000000"},
  };
  for (const auto& R : Rows) {
    EXPECT_EQ(DateTimeToTimeStamp(false, R.Value), R.Short) << R.Name;
    EXPECT_EQ(DateTimeToTimeStamp(true, R.Value), R.Long) << R.Name;
    // The long form is read back because the short one drops the milliseconds; fifth_of_march
    // would come back 10 ms early and miss the tolerance.
    EXPECT_TRUE(SameMoment(TimeStampToDateTime(R.Long), R.Value)) << R.Name;
  }
  EXPECT_TRUE(SameMoment(EncodeDate(1899, 12, 29) , -1.0));
  EXPECT_TRUE(SameMoment(EncodeDate(1900, 1, 1), 2.0));
}

TEST(TimeStamp, ReadsShortAndCutStamps) {
  struct TRow {
    const char* Name;
    const char* Stamp;
    TDateTime Expected;
  };
  // Year, month and day are required; later parts count as zero when cut off. An unreadable hour
  // also becomes zero while the minutes behind it are still read. Milliseconds are taken as a
  // plain number, so a cut "01" means 1 ms, not 10 ms.
  const TRow Rows[] = {
      {"empty", "", 0.0},
      {"cut_after_day_is_midnight", "20210305", EncodeDateTime(2021, 3, 5, 0, 0, 0, 0)},
      {"cut_after_hour", "2021030507", EncodeDateTime(2021, 3, 5, 7, 0, 0, 0)},
      {"short_form", "20210305070809", EncodeDateTime(2021, 3, 5, 7, 8, 9, 0)},
      {"long_form", "20210305070809010", EncodeDateTime(2021, 3, 5, 7, 8, 9, 10)},
      {"hour_not_a_number_is_zero", "20210305xx30", EncodeDateTime(2021, 3, 5, 0, 30, 0, 0)},
      {"milliseconds_cut", "2021030507080901", EncodeDateTime(2021, 3, 5, 7, 8, 9, 1)},
      {"characters_after_ignored", "20210305070809010zz", EncodeDateTime(2021, 3, 5, 7, 8, 9, 10)},
  };
  for (const auto& R : Rows) {
    EXPECT_TRUE(SameMoment(TimeStampToDateTime(R.Stamp), R.Expected)) << R.Name;
    EXPECT_TRUE(SameMoment(TimeStampToDateTime(AsciiToWide(R.Stamp)), R.Expected)) << R.Name;
  }
}

TEST(TimeStamp, BadStampsRaise) {
  // The date parts must be complete and made of digits alone: a sign, a leading space or a missing
  // month or day raises.
  const char* const NotNumbers[] = {"abcd0305", "2021", "202103", "2021x305", "+0210305", " 2021030"};
  for (const char* S : NotNumbers) EXPECT_THROW(TimeStampToDateTime(S), EConvertError) << S;
  // These are digits throughout but out of range: month 13, 30 February, year 0, hour 25 and
  // minute 76. Hour 25 raises although an hour of "xx" gives zero.
  const char* const Impossible[] = {"20211305", "20210230", "00000101", "2021030525", "20210305076000"};
  for (const char* S : Impossible) EXPECT_THROW(TimeStampToDateTime(S), EConvertError) << S;
  // The loop above already requires this stamp to raise, so this block checks just the message,
  // which quotes the four year characters and not the whole stamp.
  try {
    TimeStampToDateTime("abcd0305");
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), u"'abcd' is not a valid integer value");
  }
  EXPECT_THROW(TimeStampToDateTime(u"\u0662\u0660\u0662\u0661" "0305"), EConvertError);  // Arabic-Indic digits
}

TEST(TimeStamp, RoundTripsAcrossTheRange) {
  for (int Year = 1; Year <= 9999; Year += 37)
    for (int Month = 1; Month <= 12; Month += 5) {
      // Day 28 exists in every month, and the remainders keep the hour below 24 and the
      // milliseconds below 1000, so no combination is an invalid date.
      TDateTime V = EncodeDateTime(Year, Month, 28, Year % 24, Month * 4, 59, Year % 1000);
      ASSERT_TRUE(SameMoment(TimeStampToDateTime(DateTimeToTimeStamp(true, V)), V)) << Year << "-" << Month;
    }
}

TEST(TimeStamp, ValuesOutsideTheCalendarRaise) {
  // The last value is the day after 31 December 9999, which is day 2958465.
  const TDateTime Bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300,
                           -1e12, 2958466.0};
  for (TDateTime V : Bad) EXPECT_THROW(DateTimeToTimeStamp(false, V), EConvertError) << V;
  // Rounding to the millisecond may carry into the next day.
  EXPECT_EQ(DateTimeToTimeStamp(true, 1.0 - 1e-12), "18991231000000000");
}

TEST(TimeStamp, CurrentDateTime) {
  using namespace std::chrono;
  // The clock is read before and after the call, so the result must lie between the two readings.
  // The slack of 1e-8 day, under a millisecond, absorbs rounding.
  const double Before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 86400000.0;
  const TDateTime Utc = CurrentDateTime(true);
  const double After = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 86400000.0;
  const double UnixEpoch = 25569.0;  // 1 January 1970
  EXPECT_GE(Utc, UnixEpoch + Before - 1e-8);
  EXPECT_LE(Utc, UnixEpoch + After + 1e-8);
  EXPECT_LT(std::fabs(CurrentDateTime(false) - Utc), 1.1);  // time zones are within a day
}

// ---- Base64 ----

struct TBase64Row {
  // A std::string with an explicit length, since the last row's bytes end in a zero that a C
  // string would lose.
  std::string Bytes;
  const char* Text;
};

TEST(Base64, StandardVectorsBothWays) {
  const TBase64Row Rows[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xFF\xFE\x00", 3), "//4A"},
  };
  for (const auto& R : Rows) {
    EXPECT_EQ(Base64Encode(R.Bytes.data(), R.Bytes.size()), R.Text);
    std::vector<uint8_t> Decoded = Base64Decode(std::string_view(R.Text));
    EXPECT_EQ(std::string(Decoded.begin(), Decoded.end()), R.Bytes) << R.Text;
    EXPECT_EQ(Base64Decode(AsciiToWide(R.Text)), Decoded) << R.Text;
  }
  std::string All;
  for (int I = 0; I < 256; ++I) All += static_cast<char>(I);
  // Steps of 17 leave remainders 0, 2 and 1 by 3 in turn, so full and padded endings both occur.
  // The length check gives 4 * (19 / 3) = 24 characters for 17 bytes.
  for (size_t N = 0; N <= All.size(); N += 17) {
    AnsiString Text = Base64Encode(All.data(), N);
    ASSERT_EQ(Text.size(), 4 * ((N + 2) / 3));
    std::vector<uint8_t> Back = Base64Decode(Text);
    ASSERT_EQ(std::string(Back.begin(), Back.end()), All.substr(0, N));
  }
}

TEST(Base64, MalformedTextGivesOnlyTheBytesItHolds) {
  struct TRow {
    const char* Name;
    std::string Text;
    std::vector<uint8_t> Bytes;
  };
  // A character outside the alphabet contributes six zero bits. In "Zm 9v" the first four
  // characters have the values 25, 38, 0 and 61, giving 66 60 3D, and the single "v" left over
  // holds no whole byte. Padding shortens just the last group, so the first "Zg==" of pad_inside
  // still yields three bytes.
  const TRow Rows[] = {
      {"unpadded_pair", "Zm9", {'f', 'o'}},
      {"unpadded_single", "Zg", {'f'}},
      {"one_char", "Z", {}},
      {"lone_pad", "=", {}},
      {"outside_alphabet_counts_zero", "!!!!", {0, 0, 0}},
      {"white_space_not_skipped", "Zm 9v", {0x66, 0x60, 0x3D}},
      {"pad_inside", "Zg==Zg==", {0x66, 0, 0, 0x66}},
      {"high_bytes", "\xC3\xA9\xFF\x80", {0, 0, 0}},
  };
  for (const auto& R : Rows) EXPECT_EQ(Base64Decode(R.Text), R.Bytes) << R.Name;
  EXPECT_EQ(Base64Decode(u"Zg\u00E9\u00E9"), (std::vector<uint8_t>{0x66, 0, 0}));
  // Long garbage never reads or writes outside the text or the result.
  std::string Garbage;
  // 7919 is odd, so the low byte runs through all 256 values before it repeats.
  for (int I = 0; I < 10001; ++I) Garbage += static_cast<char>(I * 7919 % 256);
  EXPECT_LE(Base64Decode(Garbage).size(), Garbage.size() * 3 / 4 + 3);
}

TEST(Base64, Streams) {
  TMemoryStream In(std::string("stream bytes\0!", 14));
  In.SetPosition(5);  // read from its start whatever the position
  AnsiString Text = StreamToBase64(In);
  EXPECT_EQ(Text, Base64Encode(std::string_view("stream bytes\0!", 14)));

  // The stream stands at its end, so the 14 decoded bytes follow "ab" to make 16, and the position
  // is 0 afterwards.
  TMemoryStream Out(std::string("ab"));
  Out.SetPosition(2);
  Base64ToStream(Text, Out);
  EXPECT_EQ(Out.GetPosition(), 0);
  EXPECT_EQ(Out.DataString(), std::string("abstream bytes\0!", 16));

  TMemoryStream Empty;
  Base64ToStream(u"", Empty);
  EXPECT_EQ(Empty.GetSize(), 0);
  EXPECT_EQ(StreamToBase64(Empty), "");
}

}  // namespace
