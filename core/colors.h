// Colour values of the visual class library: 0x00BBGGRR for plain colours, 0xFF0000nn for the
// system colours (nn is the system colour index), and their identifiers (clRed, clBtnFace...).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/ql_string.h"

namespace ql {

using TColor = int32_t;

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor SystemColor(int Index) { return static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(Index)); }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);
inline constexpr TColor clHotLight = SystemColor(26);
inline constexpr TColor clGradientActiveCaption = SystemColor(27);
inline constexpr TColor clGradientInactiveCaption = SystemColor(28);
inline constexpr TColor clMenuHighlight = SystemColor(29);
inline constexpr TColor clMenuBar = SystemColor(30);

constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B) {
  return static_cast<TColor>(uint32_t(R) | (uint32_t(G) << 8) | (uint32_t(B) << 16));
}
constexpr uint8_t GetRValue(TColor C) { return static_cast<uint8_t>(uint32_t(C)); }
constexpr uint8_t GetGValue(TColor C) { return static_cast<uint8_t>(uint32_t(C) >> 8); }
constexpr uint8_t GetBValue(TColor C) { return static_cast<uint8_t>(uint32_t(C) >> 16); }

// One row of the identifier table, in the library's order.
struct TColorIdent {
  const char* Name;
  TColor Value;
};
// The named colours (52 rows). clLtGray and clDkGray are aliases that the table leaves out, so
// their values answer clSilver and clGray.
std::span<const TColorIdent> ColorIdents();

// Identifier of a colour value; false when the value has none.
bool ColorToIdent(TColor Color, AnsiString& Ident);
// Colour of an identifier, compared without regard to ASCII case; false when unknown.
bool IdentToColor(std::string_view Ident, TColor& Color);
// The identifier, or "$" and eight upper-case hexadecimal digits.
AnsiString ColorToString(TColor Color);
// An identifier or an integer ("$hex", "0x hex" or decimal); anything else raises EConvertError
// "'%s' is not a valid integer value".
TColor StringToColor(std::string_view Text);

// A system colour resolved to its RGB value in the default scheme; other values are returned as they are.
TColor ColorToRGB(TColor Color);

}  // namespace ql
