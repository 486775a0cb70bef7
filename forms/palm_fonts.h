// Palm OS devices as the form model shows them: the system fonts mapped to desktop fonts, the
// screen, the 8-bit system palette, and the 2-bit RGX pictures of MobileVB projects.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/colors.h"
#include "core/fonts.h"
#include "core/pictures.h"
#include "document/typed_fields.h"

namespace ql {

struct TPRCFontMap {
  WideString PalmName;    // the Palm screen font's face name
  WideString Substitute;  // the desktop face used when the Palm fonts are not installed
};

// Whether a font file of that name (any folder part is ignored) lies in the user's or the
// system's font folders.
bool FontFileExists(const WideString& FileName);

const TPRCFontMap& PalmFontMap(TPRCFonts Font);
bool PalmFontsInstalled();
// Looks for "PalmText9.fon", then "NPalmText9.fon" (which renames every Palm face with the
// prefix "N"); FontFileExists answers for a file name in the font folders. Without an answer
// the user's and the system's font folders are searched.
void InitializePalmFonts(const std::function<bool(const WideString&)>& FontFileExists = {});
// Back to the map as built in, no Palm fonts installed.
void ResetPalmFonts();

// The Palm face name alone when the Palm fonts are installed; else the substitute with the
// font's size and style.
void AssignPalmFont(TPRCFonts FontType, TFontData& Font);
std::unique_ptr<TFontData> CreatePalmBoldFont();

struct TPalmScreen {
  int Width = 160;
  int Height = 160;
  int Depth = 8;
};
const TPalmScreen& PalmScreen();
int PalmScreenScale();
// Black below 8 bits of depth, else the palette's frame entry (88).
TColor PalmFrameColor();

// The 256 entries of the Palm OS 8-bit system palette as 0xRRGGBB.
const uint32_t* PalmColorTable();
// The first entry among the first Count (at most 256) with exactly the colour's components,
// else the nearest by Euclidean distance (the first of equals); -1 when Count <= 0.
int ColorToPalmIndex(int Count, TColor Color);

// The form flags a Palm resource-file header gives: 0, 0x20 (modal) or 0x1020 (modal with a
// help id at offset 56). A header shorter than 60 bytes gives 0.
uint32_t GetPalmHeaderFlags(std::string_view Header);

// A 2-bit AppForge picture: a 128-byte PCX-style header, then rows of four pixels a byte, raw or
// run-length coded. Saving writes the bytes read.
class TRgxImage : public TGraphic {
 public:
  const char* ClassName() const override { return "TRgxImage"; }
  std::unique_ptr<TGraphic> Clone() const override { return CloneAs<TRgxImage>(); }

 protected:
  TRgbaImage DecodeData(std::string_view Data) const override;
};

// The extension "RGX" ("AppForge Image") in the picture-format registry, read by TRgxImage.
void RegisterRgxPictureFormat();
void UnregisterRgxPictureFormat();

}  // namespace ql
