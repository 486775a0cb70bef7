/*
 * Turns calendar dates and clock times into TDateTime numbers and back, writes and reads them as
 * digit stamps, and converts bytes to and from Base64. Dates pass through a day count whose zero
 * EpochDays shifts to that of TDateTime. Encoding checks date and time separately, then
 * JoinDateTime merges them; stamp reading and the system clock both end in EncodeDateTime, so they
 * meet the same range checks. Stamp writing starts from DecodeDateTime. The Base64 functions are
 * independent of the dates, and their stream forms wrap the in-memory ones.
 */
#include "core/time_stamp.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/core_strings.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/streams.h"

namespace ql {

namespace {

constexpr int64_t MSecsPerDay = 86400000;

// Days since 1 March of year 0 in the proleptic Gregorian calendar (civil calendar arithmetic).
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  // January and February count as months 10 and 11 of the previous year, which puts the leap day
  // at the very end of a year.
  Y -= M <= 2;
  // Division truncates toward zero, so negative years are lowered by 399 first to get the floor;
  // Yoe then stays within 0 to 399.
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
  // (153 * m + 2) / 5 is the number of days before month m counted from March: 0, 31, 61, 92 and
  // so on.
  const unsigned Doy = (153 * (M > 2 ? M - 3 : M + 9) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  // Subtracting 719468 makes 1 January 1970 day 0: that date has Era 4 and Doe 135080, and 4 *
  // 146097 + 135080 = 719468.
  return Era * 146097 + static_cast<int64_t>(Doe) - 719468;
}

// Inverse of DaysFromCivil, with the same zero day and the same years starting in March.
void CivilFromDays(int64_t Z, int& Year, int& Month, int& Day) {
  Z += 719468;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
  // Takes out the leap days before dividing by 365. The last term matters only for day 146096, the
  // end of the era, which would otherwise come out as year 400 instead of 399.
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const unsigned Mp = (5 * Doy + 2) / 153;
  Day = static_cast<int>(Doy - (153 * Mp + 2) / 5 + 1);
  Month = static_cast<int>(Mp < 10 ? Mp + 3 : Mp - 9);
  // Gives January and February back the year that DaysFromCivil took from them.
  Year = static_cast<int>(static_cast<int64_t>(Yoe) + Era * 400 + (Month <= 2));
}

// TDateTime 0 is 30 December 1899.
const int64_t EpochDays = DaysFromCivil(1899, 12, 30);
// 1 January 0001 and the day after 31 December 9999.
const int64_t MinDays = DaysFromCivil(1, 1, 1) - EpochDays;
// Exclusive limit. Constants here are initialised in order of definition, so EpochDays has to stay
// above the limits that use it.
const int64_t EndDays = DaysFromCivil(10000, 1, 1) - EpochDays;

bool IsLeapYear(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

// M must already be 1 to 12, as it indexes the table unchecked; TryEncodeDate tests the month
// before it calls this.
int DaysInMonth(int Y, int M) {
  static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return M == 2 && IsLeapYear(Y) ? 29 : Days[M - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
    return false;
  // 1 January 1900 gives -25567 - (-25569) = 2. Value is left alone when the date is refused.
  Value = static_cast<double>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) - EpochDays);
  return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int MilliSecond, TDateTime& Value) {
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || MilliSecond < 0 ||
      MilliSecond > 999)
    return false;
  // At most 86399999 milliseconds, which fits an int, so the result stays below 1; 06:00 is
  // 21600000 / 86400000 = 0.25.
  Value = static_cast<double>(((Hour * 60 + Minute) * 60 + Second) * 1000 + MilliSecond) / MSecsPerDay;
  return true;
}

// Date and time parts joined the way date-times count: the fraction runs forward from the day
// also before 1899.
TDateTime JoinDateTime(TDateTime Date, TDateTime Time) { return Date >= 0 ? Date + Time : Date - Time; }

bool IsDigits(std::string_view S) {
  // An absent part is therefore no number: RequiredPart raises for it and OptionalPart gives 0.
  if (S.empty()) return false;
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

// A stamp part of at most 4 digits.
int DigitsValue(std::string_view S) {
  int V = 0;
  for (char C : S) V = V * 10 + (C - '0');
  return V;
}

int RequiredPart(std::string_view S) {
  if (!IsDigits(S)) throw EConvertError(Format(res::SInvalidIntegerValue, {S}));
  return DigitsValue(S);
}

int OptionalPart(std::string_view S) { return IsDigits(S) ? DigitsValue(S) : 0; }

std::string_view Part(std::string_view Stamp, size_t Start, size_t Length) {
  // substr throws when the start lies beyond the end, so a short stamp gives an empty part here; a
  // part that is only cut off comes back shorter.
  if (Start >= Stamp.size()) return {};
  return Stamp.substr(Start, Length);
}

const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline int Base64Value(uint32_t C) {
  if (C >= 'A' && C <= 'Z') return static_cast<int>(C - 'A');
  if (C >= 'a' && C <= 'z') return static_cast<int>(C - 'a' + 26);
  if (C >= '0' && C <= '9') return static_cast<int>(C - '0' + 52);
  if (C == '+') return 62;
  if (C == '/') return 63;
  return 0;  // "=" and anything else
}

template <class Ch>
std::vector<uint8_t> Base64DecodeImpl(std::basic_string_view<Ch> Text) {
  const size_t Length = Text.size();
  // Upper limit on the output, three bytes per group of four characters begun, less one per pad:
  // "TWE=" gives 2.
  size_t Size = 3 * ((Length + 3) / 4);
  if (Length > 0 && Text[Length - 1] == Ch('=')) {
    --Size;
    if (Length > 1 && Text[Length - 2] == Ch('=')) --Size;
  }
  // Text without its pads yields fewer bytes than Size: only those are given.
  std::vector<uint8_t> Result;
  Result.reserve(std::min(Size, Length * 3 / 4 + 1));
  uint32_t Bits = 0;
  int Count = 0;
  // Stopping at Size keeps the zero bits of the pads from becoming bytes.
  for (size_t I = 0; I < Length && Result.size() < Size; ++I) {
    Bits = (Bits << 6) | static_cast<uint32_t>(Base64Value(static_cast<uint32_t>(Text[I])));
    Count += 6;
    // The bits left over run 6, 4, 2, 0 through a group, so one character never completes more
    // than one byte.
    if (Count >= 8) {
      Count -= 8;
      Result.push_back(static_cast<uint8_t>(Bits >> Count));
      Bits &= (1u << Count) - 1;
    }
  }
  return Result;
}

}  // namespace

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime V = 0;
  if (!TryEncodeDate(Year, Month, Day, V)) throw EConvertError(res::SDateEncodeError);
  return V;
}

TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond) {
  TDateTime V = 0;
  if (!TryEncodeTime(Hour, Minute, Second, MilliSecond, V)) throw EConvertError(res::STimeEncodeError);
  return V;
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond,
                       TDateTime& Value) {
  TDateTime Date = 0, Time = 0;
  // Both parts go into locals first, so Value changes only when date and time are both valid.
  if (!TryEncodeDate(Year, Month, Day, Date) || !TryEncodeTime(Hour, Minute, Second, MilliSecond, Time)) return false;
  Value = JoinDateTime(Date, Time);
  return true;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond) {
  return JoinDateTime(EncodeDate(Year, Month, Day), EncodeTime(Hour, Minute, Second, MilliSecond));
}

void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second,
                    int& MilliSecond) {
  // Tested before the cast, since converting NaN or a huge double to an integer is undefined. The
  // lower limit is MinDays - 1 because the times of the first day lie below MinDays: MinDays -
  // 0.25 is its 06:00.
  if (!std::isfinite(Value) || Value <= static_cast<double>(MinDays - 1) || Value >= static_cast<double>(EndDays))
    throw EConvertError(res::SDateTimeOutOfRange);
  int64_t Days = static_cast<int64_t>(std::trunc(Value));
  // The fraction counts forward on both sides of zero, hence fabs: -1.25 gives day -1 and 21600000
  // ms. Rounding absorbs the inexact binary fraction.
  int64_t MSecs = std::llround(std::fabs(Value - static_cast<double>(Days)) * MSecsPerDay);
  if (MSecs >= MSecsPerDay) {  // rounded up to the next midnight
    MSecs -= MSecsPerDay;
    Days += Value < 0 ? -1 : 1;
  }
  // Rounding can carry the last moment of 9999 to EndDays, which the first test could not see.
  if (Days < MinDays || Days >= EndDays) throw EConvertError(res::SDateTimeOutOfRange);
  CivilFromDays(Days + EpochDays, Year, Month, Day);
  MilliSecond = static_cast<int>(MSecs % 1000);
  Second = static_cast<int>(MSecs / 1000 % 60);
  Minute = static_cast<int>(MSecs / 60000 % 60);
  Hour = static_cast<int>(MSecs / 3600000);
}

AnsiString DateTimeToTimeStamp(bool WithMilliseconds, TDateTime Value) {
  int Y, M, D, H, N, S, Z;
  DecodeDateTime(Value, Y, M, D, H, N, S, Z);
  // Decoded years have at most four digits, so the longest stamp needs 17 characters and the
  // terminator.
  char Buffer[32];
  if (WithMilliseconds)
    std::snprintf(Buffer, sizeof Buffer, "%.4d%.2d%.2d%.2d%.2d%.2d%.3d", Y, M, D, H, N, S, Z);
  else
    std::snprintf(Buffer, sizeof Buffer, "%.4d%.2d%.2d%.2d%.2d%.2d", Y, M, D, H, N, S);
  return Buffer;
}

TDateTime TimeStampToDateTime(std::string_view Stamp) {
  if (Stamp.empty()) return 0;
  int Year = RequiredPart(Part(Stamp, 0, 4));
  int Month = RequiredPart(Part(Stamp, 4, 2));
  int Day = RequiredPart(Part(Stamp, 6, 2));
  // "2024051006" gives 45422.25: the hour is read, and the parts beyond the end become 0. Anything
  // after the 17th character is ignored.
  int Hour = OptionalPart(Part(Stamp, 8, 2));
  int Minute = OptionalPart(Part(Stamp, 10, 2));
  int Second = OptionalPart(Part(Stamp, 12, 2));
  int MilliSecond = OptionalPart(Part(Stamp, 14, 3));
  return EncodeDateTime(Year, Month, Day, Hour, Minute, Second, MilliSecond);
}

TDateTime TimeStampToDateTime(WideStringView Stamp) { return TimeStampToDateTime(WideToAscii(Stamp)); }

TDateTime CurrentDateTime(bool Utc) {
  using namespace std::chrono;
  const int64_t Ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // Floors for times before 1970 as well, so the milliseconds stay 0 to 999: Ms = -1 gives Secs =
  // -1 and 999 ms.
  const int64_t Secs = Ms >= 0 ? Ms / 1000 : (Ms - 999) / 1000;
  const int MilliSecond = static_cast<int>(Ms - Secs * 1000);
  std::time_t T = static_cast<std::time_t>(Secs);
  std::tm Parts{};
  if (Utc) gmtime_r(&T, &Parts);
  else localtime_r(&T, &Parts);
  // tm_year counts from 1900 and tm_mon from 0. tm_sec may be 60 in a leap second, which
  // EncodeTime would refuse, so it is held at 59.
  return EncodeDateTime(Parts.tm_year + 1900, Parts.tm_mon + 1, Parts.tm_mday, Parts.tm_hour, Parts.tm_min,
                        std::min(Parts.tm_sec, 59), MilliSecond);
}

AnsiString Base64Encode(const void* Data, size_t Size) {
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  AnsiString Result;
  if (Size == 0 || Bytes == nullptr) return Result;
  // Sized once for whole groups, pads included; the writes below fill it exactly.
  Result.resize(4 * ((Size + 2) / 3));
  size_t Out = 0;
  size_t I = 0;
  for (; I + 3 <= Size; I += 3) {
    uint32_t V = (uint32_t(Bytes[I]) << 16) | (uint32_t(Bytes[I + 1]) << 8) | Bytes[I + 2];
    Result[Out++] = Alphabet[(V >> 18) & 63];
    Result[Out++] = Alphabet[(V >> 12) & 63];
    Result[Out++] = Alphabet[(V >> 6) & 63];
    Result[Out++] = Alphabet[V & 63];
  }
  // One byte left over fills two characters, the second padded with zero bits: "M" becomes "TQ==".
  // Two bytes fill three: "Ma" becomes "TWE=".
  if (Size - I == 1) {
    uint32_t V = uint32_t(Bytes[I]) << 16;
    Result[Out++] = Alphabet[(V >> 18) & 63];
    Result[Out++] = Alphabet[(V >> 12) & 63];
    Result[Out++] = '=';
    Result[Out++] = '=';
  } else if (Size - I == 2) {
    uint32_t V = (uint32_t(Bytes[I]) << 16) | (uint32_t(Bytes[I + 1]) << 8);
    Result[Out++] = Alphabet[(V >> 18) & 63];
    Result[Out++] = Alphabet[(V >> 12) & 63];
    Result[Out++] = Alphabet[(V >> 6) & 63];
    Result[Out++] = '=';
  }
  return Result;
}

AnsiString StreamToBase64(TStream& Stream) {
  Stream.SetPosition(0);
  AnsiString Bytes = Stream.ReadToEnd();
  return Base64Encode(Bytes.data(), Bytes.size());
}

std::vector<uint8_t> Base64Decode(std::string_view Text) { return Base64DecodeImpl<char>(Text); }
std::vector<uint8_t> Base64Decode(WideStringView Text) { return Base64DecodeImpl<char16_t>(Text); }

void Base64ToStream(std::string_view Text, TStream& Stream) {
  std::vector<uint8_t> Bytes = Base64Decode(Text);
  // Empty text writes nothing, yet the stream is still moved to its start.
  if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream.SetPosition(0);
}

void Base64ToStream(WideStringView Text, TStream& Stream) {
  std::vector<uint8_t> Bytes = Base64Decode(Text);
  if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  Stream.SetPosition(0);
}

}  // namespace ql
