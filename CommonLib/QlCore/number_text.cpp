/*
 * Both readers share one scan of blanks, sign and prefix. The 32-bit reader then leaves the digits
 * to TryStrToInt, while the 64-bit one gathers them itself and sets Value only on success.
 */
#include "CommonLib/QlCore/number_text.h"

#include "core/str_utils.h"

namespace ql {

namespace {

// Where the digits of Text begin after blanks and a sign, and whether they are hexadecimal.
size_t DigitsStart(WideStringView Text, bool& Negative, bool& Hex) {
  size_t I = 0;
  while (I < Text.size() && Text[I] == u' ') ++I;
  Negative = false;
  if (I < Text.size() && (Text[I] == u'-' || Text[I] == u'+')) Negative = Text[I++] == u'-';
  Hex = false;
  if (I < Text.size() && (Text[I] == u'$' || Text[I] == u'x' || Text[I] == u'X')) {
    Hex = true;
    ++I;
  } else if (I + 1 < Text.size() && Text[I] == u'0' && (Text[I + 1] == u'x' || Text[I + 1] == u'X')) {
    Hex = true;
    I += 2;
  }
  return I;
}

}  // namespace

bool TryReadInteger(WideStringView Text, int32_t& Value) {
  bool Negative, Hex;
  const size_t Start = DigitsStart(Text, Negative, Hex);
  if (!Hex) return TryStrToInt(Text, Value);
  // The core parser knows "$"; a lone "x" prefix is read the same way.
  WideString Normal(Negative ? u"-$" : u"$");
  Normal.append(Text.substr(Start));
  return TryStrToInt(WideStringView(Normal), Value);
}

bool TryReadInt64(WideStringView Text, int64_t& Value) {
  bool Negative, Hex;
  size_t I = DigitsStart(Text, Negative, Hex);
  // Blanks, a sign or a prefix with no digit after them are no number.
  if (I >= Text.size()) return false;
  // The bound is for the magnitude: a negative decimal may reach 2^63, and hexadecimal may fill
  // all 64 bits.
  const uint64_t Limit = Hex ? UINT64_MAX : (Negative ? (uint64_t(1) << 63) : uint64_t(INT64_MAX));
  const uint64_t Base = Hex ? 16 : 10;
  uint64_t Acc = 0;
  for (; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    uint64_t Digit;
    if (C >= u'0' && C <= u'9')
      Digit = C - u'0';
    else if (Hex && C >= u'a' && C <= u'f')
      Digit = C - u'a' + 10;
    else if (Hex && C >= u'A' && C <= u'F')
      Digit = C - u'A' + 10;
    else
      return false;
    // Checked before multiplying, since unsigned arithmetic wraps silently.
    if (Acc > (Limit - Digit) / Base) return false;
    Acc = Acc * Base + Digit;
  }
  // Negating while still unsigned turns 2^63 into the lowest int64_t without signed overflow.
  Value = static_cast<int64_t>(Negative ? 0 - Acc : Acc);
  return true;
}

}  // namespace ql
