// Date-time values, the compact time stamps in which stored files write them
// ("yyyymmddhhnnss" or with milliseconds "yyyymmddhhnnsszzz") and Base64 for byte blocks held
// as text (standard alphabet, "=" padding, no line breaks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ql_string.h"

namespace ql {

class TStream;

// Days since 30 December 1899, 00:00; the fraction is the time of day. Before that day the
// whole part is negative and the fraction still counts forward (-1.25 is 29 December, 06:00).
using TDateTime = double;

// Raise EConvertError "Invalid argument to date encode" / "... time encode" for an impossible
// date (years 1 to 9999) or time.
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Minute, int Second, int MilliSecond);
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond);
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond,
                       TDateTime& Value);
// Raises EConvertError for a value outside years 1 to 9999 (or not finite).
void DecodeDateTime(TDateTime Value, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second,
                    int& MilliSecond);

// 14 digits, or 17 with milliseconds.
AnsiString DateTimeToTimeStamp(bool WithMilliseconds, TDateTime Value);
// 0 for an empty text. Year, month and day must be decimal digits (else EConvertError "'%s' is
// not a valid integer value"); hour, minute, second and milliseconds are 0 when absent or no
// number; an impossible date or time raises the date-time conversion error.
TDateTime TimeStampToDateTime(std::string_view Stamp);
TDateTime TimeStampToDateTime(WideStringView Stamp);
// The current date and time with milliseconds, UTC or local time.
TDateTime CurrentDateTime(bool Utc);

// 4 * ((Size + 2) / 3) characters.
AnsiString Base64Encode(const void* Data, size_t Size);
inline AnsiString Base64Encode(std::string_view Bytes) { return Base64Encode(Bytes.data(), Bytes.size()); }
// The whole content of the stream, read from its start; the position is left at the end.
AnsiString StreamToBase64(TStream& Stream);
// Every character outside the alphabet ("=" included) counts as 0; white space is not skipped.
// Text without its pad characters gives only the bytes its characters hold.
std::vector<uint8_t> Base64Decode(std::string_view Text);
std::vector<uint8_t> Base64Decode(WideStringView Text);
// Writes the decoded bytes into Stream at its position and moves it back to its start.
void Base64ToStream(std::string_view Text, TStream& Stream);
void Base64ToStream(WideStringView Text, TStream& Stream);

}  // namespace ql
