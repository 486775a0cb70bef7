// Bytes as hexadecimal text and back, for the code-page tests' tables and messages.
#pragma once

#include <string>
#include <string_view>

namespace ql::testhex {

inline std::string FromHex(std::string_view Hex) {
  std::string Out;
  for (size_t I = 0; I + 1 < Hex.size(); I += 2) Out += char(std::stoi(std::string(Hex.substr(I, 2)), nullptr, 16));
  return Out;
}

inline std::string ToHex(std::string_view Bytes) {
  static const char Digits[] = "0123456789abcdef";
  std::string Out;
  for (unsigned char C : Bytes) {
    Out += Digits[C >> 4];
    Out += Digits[C & 15];
  }
  return Out;
}

// UTF-16 units as four hexadecimal digits each, and back.
inline std::u16string UnitsFromHex(std::string_view Hex) {
  std::u16string Out;
  for (size_t I = 0; I + 3 < Hex.size(); I += 4) Out += char16_t(std::stoi(std::string(Hex.substr(I, 4)), nullptr, 16));
  return Out;
}

inline std::string UnitsToHex(std::u16string_view Text) {
  static const char Digits[] = "0123456789abcdef";
  std::string Out;
  for (char16_t C : Text)
    for (int Shift = 12; Shift >= 0; Shift -= 4) Out += Digits[(C >> Shift) & 15];
  return Out;
}

}  // namespace ql::testhex
