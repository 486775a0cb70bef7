// Palm bitmap pixels: the system colour table, pixel packing and the three compressions (scan
// line, run length, PackBits) in both directions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/pictures.h"
#include "forms/palm_fonts.h"

namespace ql {

enum TPalmCompression { pcScanLine = 0, pcRle = 1, pcPackBits = 2 };

// The index of Rgb (0xRRGGBB) among the first Count entries: the exact match, else the nearest.
int PalmColorIndex(uint32_t Rgb, int Count);

// Each expands Input into exactly Length bytes (zero where the input ran out).
std::string DecodeScanLine(std::string_view Input, size_t RowBytes, size_t Length);
std::string DecodeRle(std::string_view Input, size_t Length);
std::string DecodePackBits(std::string_view Input, size_t Length);
// Compresses whole rows of Pixels (a multiple of RowBytes bytes).
std::string CompressBitmapRows(std::string_view Pixels, TPalmCompression Method, size_t RowBytes);

// Pixels of a packed image (rows of RowBytes bytes, PixelSize 1, 2, 4 or 8) and back; packing
// keeps the geometry and leaves bytes that no pixel of Image fills at 0.
TRgbaImage UnpackPalmPixels(std::string_view Data, int Width, int Height, size_t RowBytes, int PixelSize);
std::string PackPalmPixels(const TRgbaImage& Image, int Width, int Height, size_t RowBytes, int PixelSize);

// A picture holding Image as a 24-bit Windows bitmap, and the pixels of any picture (an empty
// image when it has none or they do not decode).
class TQlPicture;
void PalmImageToPicture(const TRgbaImage& Image, TQlPicture& Picture);
TRgbaImage PalmPictureToImage(const TQlPicture* Picture);

}  // namespace ql
