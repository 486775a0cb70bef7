#include "core/ui/picture_images.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "core/file_utils.h"
#include "core/pictures.h"
#include "core/ui/font_metrics.h"

namespace ql {

QImage GraphicImage(const TGraphic& Graphic) {
  try {
    const TRgbaImage Pixels = Graphic.Decode();
    if (Pixels.Width <= 0 || Pixels.Height <= 0) return {};
    QImage Image(Pixels.Width, Pixels.Height, QImage::Format_ARGB32);
    for (int32_t Y = 0; Y < Pixels.Height; ++Y)
      std::copy_n(&Pixels.Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Pixels.Width)], Pixels.Width,
                  reinterpret_cast<uint32_t*>(Image.scanLine(Y)));
    return Image;
  } catch (const Exception&) {
    return {};  // a damaged picture is left out of the drawing, never ends it
  }
}

QImage NamedPictureImage(std::string_view Name) {
  // Trees ask for the same few pictures on every paint: each is decoded once. The picture the
  // registry gives is part of the key, so pictures registered anew are decoded anew.
  struct TEntry {
    const TQlPicture* Source;
    QImage Image;
  };
  static std::map<std::string, TEntry> Cache;
  const TQlPicture* Picture = LoadNamedBitmap(Name);
  if (!Picture || !Picture->GetGraphic()) return {};
  std::string Key(Name);  // names are found without regard to case
  for (char& C : Key) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  auto It = Cache.find(Key);
  if (It == Cache.end() || It->second.Source != Picture)
    It = Cache.insert_or_assign(Key, TEntry{Picture, GraphicImage(*Picture->GetGraphic())}).first;
  return It->second.Image;
}

QImage CreateDisabledGlyph(const QImage& Glyph, TColor Colour) {
  const QImage Source = Glyph.convertToFormat(QImage::Format_ARGB32);
  QImage Result(Source.size(), QImage::Format_ARGB32);
  Result.fill(ToQColor(Colour));
  const QRgb Highlight = ToQColor(clBtnHighlight).rgba(), Shadow = ToQColor(clBtnShadow).rgba();
  // A monochrome mask of the glyph: white (and what is not drawn) is background, every other
  // colour the shape.
  auto InShape = [&](int X, int Y) {
    const QRgb P = Source.pixel(X, Y);
    return qAlpha(P) >= 128 && (P & 0xFFFFFF) != 0xFFFFFF;
  };
  // The highlight copy first, then the shadow over it.
  for (int Y = 0; Y < Source.height(); ++Y)
    for (int X = 0; X < Source.width(); ++X)
      if (InShape(X, Y) && X + 1 < Result.width() && Y + 1 < Result.height()) Result.setPixel(X + 1, Y + 1, Highlight);
  for (int Y = 0; Y < Source.height(); ++Y)
    for (int X = 0; X < Source.width(); ++X)
      if (InShape(X, Y)) Result.setPixel(X, Y, Shadow);
  return Result;
}

}  // namespace ql
