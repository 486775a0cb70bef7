/*
 * Converts the values a variant holds into other forms: time stamps to and from SQL text, numbers
 * to and from decimal, and 8-bit text to and from UTF-16. AsString is the general route that
 * handles each kind, and the numeric and wide readers fall back on it after trying the kinds they
 * can convert directly. The wide writers avoid temporaries for integers and text, since rows are
 * filled again and again. The UTF converters at the end copy the leading ASCII run themselves and
 * pass only the remainder to the full decoder or encoder.
 */
#include "tm/database/ql_variant.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/code_pages.h"
#include "core/ql_string.h"

namespace ql {

namespace {

// Days from 1899-12-30 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  // Years are counted from March, so the leap day falls at the end of a year and needs no special
  // case; January and February belong to the year before.
  Y -= M <= 2;
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned Yoe = static_cast<unsigned>(Y - Era * 400);
  // Day of the March-based year, from 0. For 1970-01-01 the month is 10, giving 306; with year 369
  // of era 4 the sum comes to 25569.
  const unsigned Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const unsigned Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + static_cast<int64_t>(Doe) - 719468 + 25569;  // 25569: 1899-12-30 to 1970-01-01
}

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras of 146097 days;
// day 0 gives 1899-12-30.
void CivilFromDays(int64_t Z, int64_t& Y, unsigned& M, unsigned& D) {
  Z += 719468 - 25569;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned Doe = static_cast<unsigned>(Z - Era * 146097);
  // The leap days are taken out before dividing by 365. On the last day of an era, 146096 - 100 +
  // 4 - 1 = 145999 gives year 399, not 400.
  const unsigned Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  Y = static_cast<int64_t>(Yoe) + Era * 400;
  const unsigned Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const unsigned Mp = (5 * Doy + 2) / 153;
  D = Doy - (153 * Mp + 2) / 5 + 1;
  M = Mp < 10 ? Mp + 3 : Mp - 9;
  Y += M <= 2;
}

}  // namespace

AnsiString DateTimeToSqlText(TQlDateTime Value) {
  // Rounding down keeps the day fraction non-negative before 1899-12-30 too: -0.25 is day -1 at
  // 18:00.
  const double Days = std::floor(Value.Value);
  int64_t Seconds = std::llround((Value.Value - Days) * 86400.0);
  int64_t Day = static_cast<int64_t>(Days);
  // Rounding to whole seconds can reach a full day: 1.999999 gives 86400 seconds, which must
  // become day 2 at 00:00:00, not hour 24.
  if (Seconds >= 86400) {
    Seconds -= 86400;
    ++Day;
  }
  int64_t Y;
  unsigned M, D;
  CivilFromDays(Day, Y, M, D);
  const int Hour = static_cast<int>(Seconds / 3600), Minute = static_cast<int>(Seconds / 60 % 60),
            Second = static_cast<int>(Seconds % 60);
  // The fixed template below has room for exactly four year digits, so other years go through the
  // formatter.
  if (Y < 0 || Y > 9999) {
    char Buffer[80];
    std::snprintf(Buffer, sizeof Buffer, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(Y), M, D, Hour,
                  Minute, Second);
    return Buffer;
  }
  // Every stored row has a time stamp: written without the formatter's parsing.
  AnsiString Text = "0000-00-00 00:00:00";
  // Value must be below 100, as just two digits are written.
  auto Put = [&](size_t At, unsigned Value) {
    Text[At] = static_cast<char>('0' + Value / 10);
    Text[At + 1] = static_cast<char>('0' + Value % 10);
  };
  Put(0, static_cast<unsigned>(Y / 100));
  Put(2, static_cast<unsigned>(Y % 100));
  Put(5, M);
  Put(8, D);
  Put(11, static_cast<unsigned>(Hour));
  Put(14, static_cast<unsigned>(Minute));
  Put(17, static_cast<unsigned>(Second));
  return Text;
}

bool SqlTextToDateTime(std::string_view Text, TQlDateTime& Value) {
  int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, S = 0;
  char Sep = ' ';
  // sscanf needs a terminated string, which a string_view does not promise.
  const AnsiString Copy(Text);
  const int Got = std::sscanf(Copy.c_str(), "%d-%d-%d%c%d:%d:%d", &Y, &Mo, &D, &Sep, &H, &Mi, &S);
  // Three fields are a date alone, seven a date with a full time. A time cut short, as in
  // "2024-01-02 10:30", gives six and is refused, with Value left unchanged.
  if (Got != 3 && Got != 7) return false;
  if (Mo < 1 || Mo > 12 || D < 1 || D > 31 || H < 0 || H > 23 || Mi < 0 || Mi > 59 || S < 0 || S > 60) return false;
  Value.Value = static_cast<double>(DaysFromCivil(Y, static_cast<unsigned>(Mo), static_cast<unsigned>(D))) +
                (H * 3600 + Mi * 60 + S) / 86400.0;
  return true;
}

// A double is cut toward zero. Other kinds are read from their text up to the first non-digit, so
// "12abc" gives 12; null, text that starts with no number and numbers out of range give 0.
int64_t TQlVariant::AsInteger() const {
  if (const auto* I = std::get_if<int64_t>(&FValue)) return *I;
  if (const auto* F = std::get_if<double>(&FValue)) return static_cast<int64_t>(*F);
  const AnsiString Text = AsString();
  int64_t Result = 0;
  std::from_chars(Text.data(), Text.data() + Text.size(), Result);
  return Result;
}

double TQlVariant::AsFloat() const {
  if (const auto* F = std::get_if<double>(&FValue)) return *F;
  if (const auto* I = std::get_if<int64_t>(&FValue)) return static_cast<double>(*I);
  if (const auto* T = std::get_if<TQlDateTime>(&FValue)) return T->Value;
  return std::strtod(AsString().c_str(), nullptr);
}

AnsiString TQlVariant::AsString() const {
  struct {
    AnsiString operator()(std::monostate) const { return {}; }
    AnsiString operator()(int64_t V) const { return std::to_string(V); }
    AnsiString operator()(double V) const {
      char Buffer[64];
      // The shortest text that reads back as the same double, so 0.1 stays "0.1". to_chars writes
      // no terminator, hence the explicit end.
      const auto R = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
      return AnsiString(Buffer, R.ptr);
    }
    AnsiString operator()(const AnsiString& V) const { return V; }
    AnsiString operator()(const WideString& V) const { return WideToUtf8(V); }
    AnsiString operator()(const TQlBytes& V) const { return V.Data; }
    AnsiString operator()(TQlDateTime V) const { return DateTimeToSqlText(V); }
  } Visitor;
  return std::visit(Visitor, FValue);
}

namespace {

constexpr size_t IntegerUnits = TQlVariant::IntegerUnits;

// "00" to "99": two digits at a time.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits from the last, straight into UTF-16 (keys are mostly integers), ending at End: the first.
char16_t* IntegerToWide(int64_t Value, char16_t* End) {
  // Each pair of digits as its two UTF-16 units, stored at once.
  static constexpr auto WidePairs = [] {
    std::array<std::array<char16_t, 2>, 100> Pairs{};
    for (size_t I = 0; I < 100; ++I)
      Pairs[I] = {static_cast<char16_t>(DigitPairs[2 * I]), static_cast<char16_t>(DigitPairs[2 * I + 1])};
    return Pairs;
  }();
  char16_t* P = End;
  // Negating as unsigned is defined even for the lowest int64_t, whose magnitude does not fit the
  // signed type.
  uint64_t U = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  // 12345 writes "45", then "23", and leaves 1 for the single digit below.
  for (; U >= 100; U /= 100) {
    P -= 2;
    std::memcpy(P, WidePairs[U % 100].data(), sizeof(char16_t) * 2);
  }
  if (U >= 10) {
    P -= 2;
    std::memcpy(P, WidePairs[U].data(), sizeof(char16_t) * 2);
  } else {
    *--P = static_cast<char16_t>(u'0' + U);
  }
  if (Value < 0) *--P = u'-';
  return P;
}

}  // namespace

// Out needs room for PlainWideBound units, even where the result is shorter.
size_t TQlVariant::WritePlainWide(char16_t* Out) const {
  if (const auto* Text = std::get_if<AnsiString>(&FValue)) {
    const size_t N = Text->size();
    return WidenAsciiPrefix(*Text, Out) == N ? N : WideString::npos;
  }
  if (const auto* I = std::get_if<int64_t>(&FValue)) {
    // The cast turns negative numbers into huge ones, so one comparison keeps them out of the
    // short path.
    if (static_cast<uint64_t>(*I) < SmallIntegerLimit) return WriteSmallIntegerWide(static_cast<uint32_t>(*I), Out);
    // The digits counted first, then written from the last straight into Out.
    const bool Negative = *I < 0;
    const uint64_t U = Negative ? 0 - static_cast<uint64_t>(*I) : static_cast<uint64_t>(*I);
    // From the highest bit, then one below the next power of ten.
    static constexpr uint64_t Powers[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                          100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                          1000000000000ull, 10000000000000ull, 100000000000000ull,
                                          1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                          1000000000000000000ull, 10000000000000000000ull};
    // 1233 / 4096 approximates log10(2), turning a bit count into a digit count that may be one
    // short. 999 and 1000 both have 10 bits and guess 3; only 1000 reaches Powers[3], so it gets
    // 4.
    const auto Guess = static_cast<size_t>((64 - std::countl_zero(U | 1)) * 1233 >> 12);
    const size_t Digits = Guess + (Guess < 20 && (U | 1) >= Powers[Guess]);
    const size_t N = Digits + Negative;
    // Writing runs backwards from Out + N and must end exactly at Out, so N has to match the
    // digits and sign precisely.
    IntegerToWide(*I, Out + N);
    return N;
  }
  return WideString::npos;
}

WideString TQlVariant::AsWide() const {
  WideString Result;
  AssignWideTo(Result);
  return Result;
}

void TQlVariant::AssignWideTo(WideString& Out) const {
  if (const auto* W = std::get_if<WideString>(&FValue)) {
    Out = *W;
    return;
  }
  if (const auto* I = std::get_if<int64_t>(&FValue)) {
    // Room for the longest integer, and for the eight units the short path may write whatever the
    // digit count.
    char16_t Digits[IntegerUnits];
    if (static_cast<uint64_t>(*I) < SmallIntegerLimit) {
      Out.assign(Digits, WriteSmallIntegerWide(static_cast<uint32_t>(*I), Digits));
      return;
    }
    char16_t* const End = Digits + IntegerUnits;
    const char16_t* P = IntegerToWide(*I, End);
    Out.assign(P, static_cast<size_t>(End - P));
    return;
  }
  const AnsiString* Text = std::get_if<AnsiString>(&FValue);
  if (!Text) {
    // Bytes are decoded in place like text; null, doubles and time stamps have no stored text and
    // go through AsString.
    if (const auto* Bytes = std::get_if<TQlBytes>(&FValue)) Text = &Bytes->Data;
  }
  if (!Text) {
    Utf8ToWideInto(AsString(), Out);
    return;
  }
  Utf8ToWideInto(*Text, Out);
}

// Text already held is returned with its old content, so the caller must overwrite it. The
// reference lasts only while the variant keeps this kind.
AnsiString& TQlVariant::TextStorage() {
  if (auto* Text = std::get_if<AnsiString>(&FValue)) return *Text;
  return FValue.emplace<AnsiString>();
}

// Works as TextStorage does, but the value stays marked as bytes, which back-ends bind differently
// from text.
std::string& TQlVariant::BytesStorage() {
  if (auto* Bytes = std::get_if<TQlBytes>(&FValue)) return Bytes->Data;
  return FValue.emplace<TQlBytes>().Data;
}

void Utf8ToWideInto(std::string_view Text, WideString& Out) {
  // Column texts are mostly ASCII: widen that run eight bytes at a time, and hand the rest (from
  // the first byte that starts a sequence) to the full decoder, which keeps no state across
  // characters. UTF-8 never gives more UTF-16 units than it has bytes.
  const size_t N = Text.size();
  Out.resize(N);
  const size_t I = WidenAsciiPrefix(Text, Out.data());
  if (I == N) return;
  // Cut back to the ASCII run before the rest is appended: "abé" is four bytes, keeps two units
  // and gains one.
  Out.resize(I);
  Out += Utf8ToWide(Text.substr(I));
}

void WideToUtf8Into(WideStringView Text, AnsiString& Out) {
  const size_t N = Text.size();
  // Enough for the ASCII run alone; later characters can take more bytes than units, so they are
  // appended rather than written in place.
  Out.resize(N);
  char* D = Out.data();
  size_t I = 0;
  for (; I < N && Text[I] < 0x80; ++I) D[I] = static_cast<char>(Text[I]);
  if (I == N) return;
  Out.resize(I);
  Out += WideToUtf8(Text.substr(I));
}

}  // namespace ql
