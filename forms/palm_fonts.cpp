#include "forms/palm_fonts.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/core_strings.h"
#include "core/streams.h"
#include "forms/forms_strings.h"
#include "forms/picture_formats.h"

namespace ql {

namespace {

const TPRCFontMap DefaultFontMap[] = {
    {u"PalmText9", u"Arial"},  {u"PalmText9B", u"Arial"}, {u"PalmText12", u"Arial"}, {u"PalmSymbols9", u""},
    {u"PalmSymbols11", u""},   {u"PalmSymbols7", u""},    {u"PalmLED", u""},         {u"PalmText12B", u""},
};
constexpr int FontCount = static_cast<int>(sizeof DefaultFontMap / sizeof DefaultFontMap[0]);

struct TPalmFontState {
  std::array<TPRCFontMap, FontCount> Map;
  bool Installed = false;
  TPalmFontState() { std::copy(std::begin(DefaultFontMap), std::end(DefaultFontMap), Map.begin()); }
};

TPalmFontState& State() {
  static TPalmFontState S;
  return S;
}

// The published Palm OS 8-bit palette (as netpbm's palmtopnm has it): the 6 x 6 x 6 cube in two
// halves by blue (FF, CC, 99, then 66, 33, 00), red the outer loop, blue the middle, green the
// inner one, without the final black; fifteen greys and named colours; black to the end.
std::array<uint32_t, 256> MakeColorTable() {
  std::array<uint32_t, 256> T{};
  const uint32_t Levels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
  size_t N = 0;
  for (int Half = 0; Half < 2; ++Half)
    for (int R = 0; R < 6; ++R)
      for (int B = 3 * Half; B < 3 * Half + 3; ++B)
        for (int G = 0; G < 6; ++G)
          if (N < 215) T[N++] = (Levels[R] << 16) | (Levels[G] << 8) | Levels[B];
  const uint32_t Extra[15] = {0x111111, 0x222222, 0x444444, 0x555555, 0x777777, 0x888888, 0xAAAAAA, 0xBBBBBB,
                              0xDDDDDD, 0xEEEEEE, 0xC0C0C0, 0x800000, 0x800080, 0x008000, 0x008080};
  for (uint32_t C : Extra) T[N++] = C;
  while (N < 256) T[N++] = 0;
  return T;
}

constexpr int FramePaletteEntry = 88;

}  // namespace

const TPRCFontMap& PalmFontMap(TPRCFonts Font) {
  return State().Map[std::min<size_t>(static_cast<size_t>(Font), FontCount - 1)];
}

bool PalmFontsInstalled() { return State().Installed; }

bool FontFileExists(const WideString& Name) {
  std::vector<std::filesystem::path> Folders;
  if (const char* Home = std::getenv("HOME")) {
    Folders.push_back(std::filesystem::path(Home) / ".fonts");
    Folders.push_back(std::filesystem::path(Home) / ".local/share/fonts");
  }
  Folders.push_back("/usr/local/share/fonts");
  Folders.push_back("/usr/share/fonts");
  const std::filesystem::path File = std::filesystem::path(WideToUtf8(Name)).filename();
  // No name, or one that names a folder, is no font file.
  if (File.empty() || File == "." || File == "..") return false;
  for (const std::filesystem::path& Folder : Folders) {
    std::error_code E;
    if (std::filesystem::exists(Folder / File, E)) return true;
  }
  return false;
}

void InitializePalmFonts(const std::function<bool(const WideString&)>& FontFileExists) {
  ResetPalmFonts();
  auto Exists = [&](const WideString& Name) { return FontFileExists ? FontFileExists(Name) : ql::FontFileExists(Name); };
  TPalmFontState& S = State();
  const WideString Standard = S.Map[pfStandard].PalmName;
  if (Exists(Standard + u".fon")) {
    S.Installed = true;
  } else if (Exists(u"N" + Standard + u".fon")) {
    S.Installed = true;
    for (TPRCFontMap& Entry : S.Map) Entry.PalmName = u"N" + Entry.PalmName;
  }
}

void ResetPalmFonts() { State() = TPalmFontState(); }

void AssignPalmFont(TPRCFonts FontType, TFontData& Font) {
  const TPRCFontMap& Map = PalmFontMap(FontType);
  if (PalmFontsInstalled()) {
    Font.Name = Map.PalmName;
    return;
  }
  Font.Name = Map.Substitute;
  Font.Style = {};
  Font.Size = 8;
  if (FontType == pfBold || FontType == pfBold12) Font.Style.Include(fsBold);
  if (FontType == pfLarge || FontType == pfBold12) Font.Size = 11;
}

std::unique_ptr<TFontData> CreatePalmBoldFont() {
  auto Font = std::make_unique<TFontData>();
  AssignPalmFont(pfBold, *Font);
  return Font;
}

const TPalmScreen& PalmScreen() {
  static const TPalmScreen Screen;
  return Screen;
}

int PalmScreenScale() { return PalmScreen().Height / 160; }

TColor PalmFrameColor() {
  if (PalmScreen().Depth < 8) return 0;
  const uint32_t Entry = PalmColorTable()[FramePaletteEntry];
  return RGB(static_cast<uint8_t>(Entry >> 16), static_cast<uint8_t>(Entry >> 8), static_cast<uint8_t>(Entry));
}

const uint32_t* PalmColorTable() {
  static const std::array<uint32_t, 256> Table = MakeColorTable();
  return Table.data();
}

int ColorToPalmIndex(int Count, TColor Color) {
  if (Count <= 0) return -1;
  Count = std::min(Count, 256);
  const TColor Rgb = ColorToRGB(Color);
  const int64_t R = Rgb & 0xFF, G = (Rgb >> 8) & 0xFF, B = (Rgb >> 16) & 0xFF;
  const uint32_t* T = PalmColorTable();
  int Best = 0;
  int64_t BestDistance = -1;
  for (int I = 0; I < Count; ++I) {
    const int64_t DR = int64_t((T[I] >> 16) & 0xFF) - R;
    const int64_t DG = int64_t((T[I] >> 8) & 0xFF) - G;
    const int64_t DB = int64_t(T[I] & 0xFF) - B;
    const int64_t D = DR * DR + DG * DG + DB * DB;
    if (D == 0) return I;
    if (BestDistance < 0 || D < BestDistance) {
      BestDistance = D;
      Best = I;
    }
  }
  return Best;
}

uint32_t GetPalmHeaderFlags(std::string_view Header) {
  if (Header.size() < 60) return 0;
  auto U32 = [&](size_t At) {
    return uint32_t(static_cast<uint8_t>(Header[At])) | uint32_t(static_cast<uint8_t>(Header[At + 1])) << 8 |
           uint32_t(static_cast<uint8_t>(Header[At + 2])) << 16 | uint32_t(static_cast<uint8_t>(Header[At + 3])) << 24;
  };
  if ((U32(8) & 0x20) == 0) return 0;
  return U32(56) < 0x10000 ? 0x20 : 0x1020;
}

// ---- RGX pictures --------------------------------------------------------------------------------

TRgbaImage TRgxImage::DecodeData(std::string_view Data) const {
  constexpr size_t HeaderSize = 128;
  // Pictures of a small device: refused above this before any allocation.
  constexpr int64_t MaxPixels = int64_t(1) << 22;
  if (Data.size() < HeaderSize) throw EReadError(res::SReadError);
  auto U8 = [&](size_t At) { return static_cast<uint8_t>(Data[At]); };
  auto U16 = [&](size_t At) { return static_cast<uint16_t>(U8(At) | U8(At + 1) << 8); };
  const bool RunLength = U8(2) == 1;
  if (U8(3) != 2) throw EInvalidGraphic(res::SRgxOnly2Bit);
  TRgbaImage Image;
  Image.Width = U16(8) + 1;
  Image.Height = U16(10) + 1;
  if (int64_t(Image.Width) * Image.Height > MaxPixels) throw EInvalidGraphic(res::SRgxTooLarge);
  Image.Pixels.assign(static_cast<size_t>(Image.Width) * static_cast<size_t>(Image.Height), 0);
  static const uint32_t Colors[4] = {0xFFFFFFFF, 0xFFAAAAAA, 0xFF555555, 0xFF000000};
  size_t At = HeaderSize;
  auto Next = [&]() {
    if (At >= Data.size()) throw EReadError(res::SReadError);
    return U8(At++);
  };
  for (int32_t Y = 0; Y < Image.Height; ++Y) {
    uint32_t* Row = &Image.Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Image.Width)];
    int32_t X = 0;
    auto Put = [&](uint8_t Byte) {
      for (int Shift = 6; Shift >= 0; Shift -= 2, ++X)
        if (X < Image.Width) Row[X] = Colors[(Byte >> Shift) & 3];
    };
    while (X < Image.Width) {
      const uint8_t Byte = Next();
      if (!RunLength || Byte < 0xC0) {
        Put(Byte);
        continue;
      }
      const int Count = Byte & 0x3F;
      const uint8_t Pixels = Next();
      for (int I = 0; I < Count; ++I) Put(Pixels);
    }
  }
  return Image;
}

void RegisterRgxPictureFormat() {
  RegisterFileFormat({u"RGX", res::SRgxDescription, "TRgxImage", [] { return std::make_unique<TRgxImage>(); }});
}

void UnregisterRgxPictureFormat() { UnregisterGraphicClass("TRgxImage"); }

}  // namespace ql
