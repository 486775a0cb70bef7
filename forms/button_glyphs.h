// The glyphs of the bitmap-button kinds (OK, Cancel, Help, ...): the program's own pictures of
// the "BBOK" ... "BBALL" bitmaps, each a strip of two 18 x 18 glyphs (normal and disabled) on
// an olive background, the colour its bottom-left pixel gives as transparent.
#pragma once

#include <memory>

#include "core/pictures.h"
#include "forms/vcl_types.h"

namespace ql {

// nullptr for bkCustom and values outside the kinds.
std::unique_ptr<TQlPicture> LoadKindGlyph(TBitBtnKind Kind);

}  // namespace ql
