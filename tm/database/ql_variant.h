// The values that cross the database layer: null, integers, floating point, 8-bit text (bytes in
// whatever encoding the column holds, UTF-8 on our back-ends), wide text, binary data and time
// stamps. Rows of datasets and query parameters hold them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "core/ql_string.h"
#include "core/text_primitives.h"

namespace ql {

// Binary data, kept apart from text so that back-ends bind it as bytes.
struct TQlBytes {
  std::string Data;
  bool operator==(const TQlBytes&) const = default;
};

// A time stamp as the class library keeps it: days since 1899-12-30, the day fraction the time.
struct TQlDateTime {
  double Value = 0;
  bool operator==(const TQlDateTime&) const = default;
};

class TQlVariant {
 public:
  using TValue = std::variant<std::monostate, int64_t, double, AnsiString, WideString, TQlBytes, TQlDateTime>;

  TQlVariant() = default;
  TQlVariant(int Value) : FValue(int64_t{Value}) {}
  TQlVariant(int64_t Value) : FValue(Value) {}
  TQlVariant(double Value) : FValue(Value) {}
  TQlVariant(AnsiString Value) : FValue(std::move(Value)) {}
  TQlVariant(const char* Value) : FValue(AnsiString(Value)) {}
  TQlVariant(WideString Value) : FValue(std::move(Value)) {}
  TQlVariant(const char16_t* Value) : FValue(WideString(Value)) {}
  TQlVariant(TQlBytes Value) : FValue(std::move(Value)) {}
  TQlVariant(TQlDateTime Value) : FValue(Value) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(FValue); }
  bool IsInteger() const { return std::holds_alternative<int64_t>(FValue); }
  bool IsFloat() const { return std::holds_alternative<double>(FValue); }
  bool IsText() const { return std::holds_alternative<AnsiString>(FValue); }
  bool IsWide() const { return std::holds_alternative<WideString>(FValue); }
  bool IsBytes() const { return std::holds_alternative<TQlBytes>(FValue); }
  bool IsDateTime() const { return std::holds_alternative<TQlDateTime>(FValue); }
  const TValue& Value() const { return FValue; }
  // The held integer, or 8-bit text; null for any other kind.
  const int64_t* IntegerIf() const { return std::get_if<int64_t>(&FValue); }
  const AnsiString* TextIf() const { return std::get_if<AnsiString>(&FValue); }

  // The most units of an integer in decimal: a sign and 19 digits.
  static constexpr size_t IntegerUnits = 20;

  int64_t AsInteger() const;
  double AsFloat() const;
  // 8-bit text: text and bytes as they are, wide text as UTF-8, numbers in decimal, time stamps
  // as "YYYY-MM-DD hh:mm:ss"; empty for null.
  AnsiString AsString() const;
  // Wide text: 8-bit text and bytes read as UTF-8.
  WideString AsWide() const;
  // AsWide into Out, reusing its buffer.
  void AssignWideTo(WideString& Out) const;
  // For texts written straight into blocks: the most units AsWide gives for an integer or 8-bit
  // text, npos for other values; and for those, AsWide written to Out (room for that many
  // units): the units written, or npos (Out then undefined) for 8-bit text with a byte past ASCII.
  size_t PlainWideBound() const {
    if (const auto* Text = std::get_if<AnsiString>(&FValue)) return Text->size();
    if (std::holds_alternative<int64_t>(FValue)) return IntegerUnits;
    return WideString::npos;
  }
  size_t WritePlainWide(char16_t* Out) const;

  // For engines filling a row again and again: the held text (or bytes), switching the variant
  // to that kind first, so a value of the same kind keeps its buffer from row to row.
  AnsiString& TextStorage();
  std::string& BytesStorage();
  void SetNull() { FValue.emplace<std::monostate>(); }
  void SetInteger(int64_t Value) { FValue.emplace<int64_t>(Value); }
  void SetFloat(double Value) { FValue.emplace<double>(Value); }

  bool operator==(const TQlVariant& Other) const = default;

 private:
  TValue FValue;
};

// Integers below SmallIntegerLimit in decimal, written to Out with room for SmallIntegerUnits
// units (all of which may be written): the number of digits. The digits are found all at once,
// two lanes of four digits split into four of two and those into eight of one.
constexpr uint32_t SmallIntegerLimit = 100000000;
constexpr size_t SmallIntegerUnits = 8;
inline size_t WriteSmallIntegerWide(uint32_t Value, char16_t* Out) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t Lanes = Value / 10000 | uint64_t{Value % 10000} << 32;  // the first four digits lowest
    const uint64_t Hundreds = (Lanes * 10486 >> 20) & 0x0000007F0000007Full;  // a lane / 100, exact below 10,000
    Lanes = Hundreds | (Lanes - Hundreds * 100) << 16;
    const uint64_t Tens = (Lanes * 103 >> 10) & 0x000F000F000F000Full;  // a lane / 10, exact below 100
    Lanes = Tens | (Lanes - Tens * 10) << 8;  // byte I: digit I of eight
    // The leading zeros dropped (one digit for zero).
    const int Zeros = Lanes ? std::countr_zero(Lanes) / 8 : 7;
    Lanes >>= 8 * Zeros;
    WidenEightBytes(Lanes + 0x3030303030303030ull, Out);  // each byte a digit: no carries
    return static_cast<size_t>(8 - Zeros);
  } else {
    char16_t Digits[SmallIntegerUnits];
    size_t N = 0;
    do Digits[SmallIntegerUnits - ++N] = static_cast<char16_t>(u'0' + Value % 10);
    while ((Value /= 10) != 0);
    std::memcpy(Out, Digits + SmallIntegerUnits - N, N * sizeof(char16_t));
    return N;
  }
}

// The ASCII bytes at the start of Text widened into Out (room for Text.size() units, and only
// those written): how many there were.
[[gnu::always_inline]] inline size_t WidenAsciiPrefix(std::string_view Text, char16_t* D) {
  return WidenAsciiPrefix(Text.data(), Text.size(), D);
}

// Utf8ToWide and WideToUtf8 into an existing string, reusing its buffer; the same results.
void Utf8ToWideInto(std::string_view Text, WideString& Out);
void WideToUtf8Into(WideStringView Text, AnsiString& Out);

// "YYYY-MM-DD hh:mm:ss" and back; the reader accepts a date alone and "T" for the blank.
AnsiString DateTimeToSqlText(TQlDateTime Value);
bool SqlTextToDateTime(std::string_view Text, TQlDateTime& Value);

}  // namespace ql
