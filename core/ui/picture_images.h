// Pictures as Qt images: a graphic's pixels, the program's named pictures (decoded once), and the
// embossed look of a disabled glyph that buttons and the node tree show.
#pragma once

#include <QImage>

#include <string_view>

#include "core/colors.h"

namespace ql {

class TGraphic;

// The graphic's pixels; a null image for a graphic that does not decode.
QImage GraphicImage(const TGraphic& Graphic);
// The picture LoadNamedBitmap finds under Name; a null image when there is none.
QImage NamedPictureImage(std::string_view Name);
// The glyph's shape (its pixels that are neither transparent nor white) in the button-shadow
// colour, with a copy in the button-highlight colour one pixel right and down, on Colour.
QImage CreateDisabledGlyph(const QImage& Glyph, TColor Colour);

}  // namespace ql
