// A white canvas a look draws on, for the drawing tests of every look.
#pragma once

#include <QImage>
#include <QPainter>

namespace ql::test {

// The colour of a pixel without its alpha.
inline QRgb Pixel(const QImage& Image, int X, int Y) { return Image.pixel(X, Y) & 0xFFFFFF; }

template <class TLookKind, int Size>
struct TLookCanvas {
  QImage Image{Size, Size, QImage::Format_RGB32};
  QPainter Painter;
  TLookKind Look;
  TLookCanvas() {
    Image.fill(Qt::white);
    Painter.begin(&Image);
    Look.Canvas = &Painter;
  }
  // The pixel as drawn so far: the painter is flushed first.
  QRgb At(int X, int Y) {
    Painter.end();
    const QRgb Result = Pixel(Image, X, Y);
    Painter.begin(&Image);
    return Result;
  }
};

}  // namespace ql::test
