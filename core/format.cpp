/*
 * Expands a pattern in one left-to-right pass, with one template serving both the UTF-16 and the
 * narrow result. Literal text is copied; at a "%" the loop reads index, alignment, width and
 * precision, takes an argument, converts it by type letter, pads the piece and appends it. One
 * running argument index is shared by plain specifiers, "*" values and explicit indexes, so the
 * order of reading decides which argument each part gets. Real numbers go through three helpers
 * that print with snprintf and then apply the separators from SystemSettings. A bad specifier
 * raises, so no partial result is returned.
 */
#include "core/format.h"

#include <cmath>
#include <cstdio>

#include "core/exceptions.h"
#include "platform/system_settings.h"

namespace ql {

namespace {

template <class CharT>
std::basic_string<CharT> Widen(std::string_view Ascii) {
  return std::basic_string<CharT>(Ascii.begin(), Ascii.end());
}

// The first letter of Message selects the ending: a message that begins with 'F' gets the "invalid
// or incompatible" tail, another one ends after the quoted specifier. Keep this in mind when
// wording a new message.
template <class CharT>
[[noreturn]] void Fail(const char* Message, std::basic_string_view<CharT> Spec) {
  WideString S;
  if constexpr (sizeof(CharT) == 1) S = Utf8ToWide(std::string_view(Spec.data(), Spec.size()));
  else S = WideString(Spec);
  throw EConvertError(AsciiToWide(Message) + u"'" + S + u"'" +
                      (Message[0] == 'F' ? WideString(u" invalid or incompatible with argument") : WideString()));
}

// Text of an argument for "%s": wide into a wide result, or bytes / UTF-8 into a narrow one.
template <class CharT>
bool TextOf(const TVarRec& Arg, std::basic_string<CharT>& Out) {
  const auto& V = Arg.Get();
  if constexpr (sizeof(CharT) == 2) {
    if (auto* W = std::get_if<WideStringView>(&V)) { Out.assign(*W); return true; }
    if (auto* A = std::get_if<std::string_view>(&V)) { Out = Utf8ToWide(*A); return true; }
    if (auto* C = std::get_if<char16_t>(&V)) { Out.assign(1, *C); return true; }
    if (auto* C = std::get_if<char>(&V)) { Out = Utf8ToWide(std::string_view(C, 1)); return true; }
  } else {
    if (auto* W = std::get_if<WideStringView>(&V)) { Out = WideToUtf8(*W); return true; }
    if (auto* A = std::get_if<std::string_view>(&V)) { Out.assign(*A); return true; }
    if (auto* C = std::get_if<char16_t>(&V)) { Out = WideToUtf8(WideStringView(C, 1)); return true; }
    if (auto* C = std::get_if<char>(&V)) { Out.assign(1, *C); return true; }
  }
  // Integers, reals and pointers are not turned into text here; FormatImpl answers this false with
  // an error.
  return false;
}

// Prec counts the digits after the point. FormatImpl caps it at 18, so even the largest double,
// 309 integer digits plus sign, point and decimals, fits Buf.
std::string FixedText(double Value, int Prec, bool Thousands) {
  char Buf[400];
  if (!std::isfinite(Value)) return std::isnan(Value) ? "NAN" : (Value > 0 ? "INF" : "-INF");
  std::snprintf(Buf, sizeof Buf, "%.*f", Prec, Value);
  std::string S = Buf;
  const auto& Settings = SystemSettings();
  std::string Dec = WideToUtf8(WideStringView(&Settings.DecimalSeparator, 1));
  size_t Dot = S.find('.');
  std::string IntPart = S.substr(0, Dot), Frac = Dot == std::string::npos ? "" : S.substr(Dot + 1);
  if (Thousands) {
    std::string Sep = WideToUtf8(WideStringView(&Settings.ThousandSeparator, 1));
    // The sign is set aside before grouping; counted as a digit, it would turn -123456 into
    // "-,123,456".
    bool Neg = !IntPart.empty() && IntPart[0] == '-';
    std::string Digits = Neg ? IntPart.substr(1) : IntPart, Grouped;
    for (size_t I = 0; I < Digits.size(); ++I) {
      // Counts the digits still to come, so groups line up from the right: "1234567" has 7 digits
      // and gets separators before I = 1 and I = 4, giving 1,234,567.
      if (I > 0 && (Digits.size() - I) % 3 == 0) Grouped += Sep;
      Grouped += Digits[I];
    }
    IntPart = (Neg ? "-" : "") + Grouped;
  }
  return Frac.empty() ? IntPart : IntPart + Dec + Frac;
}

// Prec counts significant digits, one of which stands before the point, hence Prec - 1 below. The
// exponent keeps its sign and is filled to three digits: 1.5 with Prec 3 prints as "1.50E+00" and
// becomes "1.50E+000".
std::string ExponentText(double Value, int Prec) {
  if (!std::isfinite(Value)) return std::isnan(Value) ? "NAN" : (Value > 0 ? "INF" : "-INF");
  if (Prec < 1) Prec = 1;
  if (Prec > 18) Prec = 18;
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.*E", Prec - 1, Value);
  std::string S = Buf;
  size_t E = S.find('E');
  std::string Mant = S.substr(0, E), Exp = S.substr(E + 1);
  char Sign = Exp[0];
  std::string Digits = Exp.substr(1);
  while (Digits.size() < 3) Digits = "0" + Digits;
  size_t Dot = Mant.find('.');
  if (Dot != std::string::npos) Mant.replace(Dot, 1, WideToUtf8(WideStringView(&SystemSettings().DecimalSeparator, 1)));
  return Mant + "E" + Sign + Digits;
}

std::string GeneralText(double Value, int Prec) {
  if (!std::isfinite(Value)) return std::isnan(Value) ? "NAN" : (Value > 0 ? "INF" : "-INF");
  // An out-of-range precision falls back to 15 here, whereas ExponentText clamps it to the nearest
  // limit.
  if (Prec < 1 || Prec > 18) Prec = 15;
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.*G", Prec, Value);
  std::string S = Buf;
  size_t E = S.find('E');
  if (E != std::string::npos) {  // "1.5E+20" -> "1.5E20", "1E-05" -> "1E-5"
    std::string Mant = S.substr(0, E), Exp = S.substr(E + 1);
    bool Neg = Exp[0] == '-';
    size_t First = Exp.find_first_not_of("+-0", 0);
    S = Mant + "E" + (Neg ? "-" : "") + (First == std::string::npos ? "0" : Exp.substr(First));
  }
  size_t Dot = S.find('.');
  if (Dot != std::string::npos) S.replace(Dot, 1, WideToUtf8(WideStringView(&SystemSettings().DecimalSeparator, 1)));
  return S;
}

template <class CharT>
std::basic_string<CharT> FormatImpl(std::basic_string_view<CharT> Pattern, TVarRecs Args) {
  using Str = std::basic_string<CharT>;
  Str Out;
  Out.reserve(Pattern.size() + 16 * Args.size());
  const TVarRec* ArgV = Args.data();
  const size_t ArgC = Args.size();
  size_t ArgIndex = 0;
  const size_t N = Pattern.size();
  size_t I = 0;
  while (I < N) {
    CharT C = Pattern[I];
    if (C != '%') {
      Out.push_back(C);
      ++I;
      continue;
    }
    const size_t SpecStart = I;
    ++I;
    if (I < N && Pattern[I] == '%') {
      Out.push_back('%');
      ++I;
      continue;
    }
    auto SpecText = [&]() { return Pattern.substr(SpecStart, std::min(I + 1, N) - SpecStart); };
    auto NextArg = [&]() -> const TVarRec& {
      if (ArgIndex >= ArgC) Fail<CharT>("No argument for format ", SpecText());
      return ArgV[ArgIndex++];
    };
    // A number or "*" (taken from the arguments); -1 when absent.
    auto ReadNumber = [&]() -> int64_t {
      if (I < N && Pattern[I] == '*') {
        ++I;
        const auto* V = std::get_if<int64_t>(&NextArg().Get());
        // Same bound as written digits: a huge width or precision would pad out of memory.
        if (!V || *V > 100000) Fail<CharT>("Format ", SpecText());
        return *V;
      }
      if (I >= N || Pattern[I] < '0' || Pattern[I] > '9') return -1;
      int64_t V = 0;
      while (I < N && Pattern[I] >= '0' && Pattern[I] <= '9') {
        V = V * 10 + (Pattern[I] - '0');
        if (V > 100000) Fail<CharT>("Format ", SpecText());
        ++I;
      }
      return V;
    };
    int64_t Width = ReadNumber();
    if (I < N && Pattern[I] == ':') {
      ++I;
      if (Width < 0) Fail<CharT>("Format ", SpecText());
      // The number was an argument index, not a width. It moves the running index for good: after
      // "%1:d" a plain "%d" takes argument 2. NextArg does the range check.
      ArgIndex = static_cast<size_t>(Width);
      Width = -1;
    }
    bool Left = false;
    if (I < N && Pattern[I] == '-') {
      Left = true;
      ++I;
    }
    // In "%5d" the width was already read above; in "%-5d" and "%1:5d" it comes only after the
    // alignment or index, so it is read here.
    if (Width < 0) Width = ReadNumber();
    int64_t Prec = -1;
    if (I < N && Pattern[I] == '.') {
      ++I;
      Prec = ReadNumber();
      // A point without digits means precision 0, which differs from an absent precision (-1),
      // where each type uses its own default.
      if (Prec < 0) Prec = 0;
    }
    if (I >= N) Fail<CharT>("Format ", SpecText());
    CharT Type = Pattern[I];
    if (Type >= 'A' && Type <= 'Z') Type = static_cast<CharT>(Type - 'A' + 'a');
    // Taken only after width and precision, so "%*.*f" consumes its arguments in the order width,
    // precision, value.
    const TVarRec& Arg = NextArg();
    const auto& V = Arg.Get();
    Str Piece;
    auto Number = [&]() -> int64_t {
      const auto* P = std::get_if<int64_t>(&V);
      if (!P) Fail<CharT>("Format ", SpecText());
      return *P;
    };
    auto Real = [&]() -> double {
      if (const auto* D = std::get_if<double>(&V)) return *D;
      if (const auto* P = std::get_if<int64_t>(&V)) return static_cast<double>(*P);
      Fail<CharT>("Format ", SpecText());
    };
    // For integers the precision is a minimum digit count that excludes the sign: "%.4d" with -7
    // gives "-0007".
    auto PadDigits = [&](std::string Digits) {
      bool Neg = !Digits.empty() && Digits[0] == '-';
      if (Neg) Digits.erase(0, 1);
      if (Prec > 0 && static_cast<int64_t>(Digits.size()) < Prec) Digits.insert(0, Prec - Digits.size(), '0');
      return (Neg ? "-" : "") + Digits;
    };
    switch (Type) {
      case 'd':
        Piece = Widen<CharT>(PadDigits(std::to_string(Number())));
        break;
      case 'u': {
        int64_t X = Number();
        // Negative values that fit 32 bits wrap as 32-bit numbers, so -1 gives 4294967295 rather
        // than the 64-bit maximum. Values below INT32_MIN wrap as 64-bit ones.
        uint64_t U = (X < 0 && X >= INT32_MIN) ? static_cast<uint32_t>(X) : static_cast<uint64_t>(X);
        Piece = Widen<CharT>(PadDigits(std::to_string(U)));
        break;
      }
      case 'x': {
        int64_t X = Number();
        uint64_t U = (X < 0 && X >= INT32_MIN) ? static_cast<uint32_t>(X) : static_cast<uint64_t>(X);
        char Buf[32];
        std::snprintf(Buf, sizeof Buf, "%llX", static_cast<unsigned long long>(U));
        Piece = Widen<CharT>(PadDigits(Buf));
        break;
      }
      case 'p': {
        const auto* P = std::get_if<const void*>(&V);
        if (!P) Fail<CharT>("Format ", SpecText());
        char Buf[32];
        // Pointers are zero-filled to two hex digits per byte, 16 digits where pointers have 8
        // bytes; the precision is ignored.
        std::snprintf(Buf, sizeof Buf, "%0*llX", static_cast<int>(sizeof(void*) * 2),
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(*P)));
        Piece = Widen<CharT>(Buf);
        break;
      }
      case 'f': Piece = Widen<CharT>(FixedText(Real(), Prec < 0 ? 2 : static_cast<int>(std::min<int64_t>(Prec, 18)), false)); break;
      case 'n':
      case 'm': Piece = Widen<CharT>(FixedText(Real(), Prec < 0 ? 2 : static_cast<int>(std::min<int64_t>(Prec, 18)), true)); break;
      case 'e': Piece = Widen<CharT>(ExponentText(Real(), Prec < 0 ? 15 : static_cast<int>(Prec))); break;
      case 'g': Piece = Widen<CharT>(GeneralText(Real(), Prec < 0 ? 15 : static_cast<int>(Prec))); break;
      case 's':
        if (!TextOf<CharT>(Arg, Piece)) Fail<CharT>("Format ", SpecText());
        // For text the precision is a maximum length, counted in CharT units.
        if (Prec >= 0 && static_cast<int64_t>(Piece.size()) > Prec) Piece.resize(Prec);
        break;
      default:
        Fail<CharT>("Format ", SpecText());
    }
    ++I;
    // Width is only a minimum: a longer piece is never cut. Padding goes in front unless "-" was
    // given.
    if (Width > 0 && static_cast<int64_t>(Piece.size()) < Width) {
      Str Pad(Width - Piece.size(), ' ');
      Piece = Left ? Piece + Pad : Pad + Piece;
    }
    Out += Piece;
  }
  return Out;
}

}  // namespace

WideString Format(WideStringView Pattern, TVarRecs Args) { return FormatImpl<char16_t>(Pattern, Args); }
AnsiString Format(std::string_view Pattern, TVarRecs Args) { return FormatImpl<char>(Pattern, Args); }

}  // namespace ql
