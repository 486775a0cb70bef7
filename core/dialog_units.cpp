#include "core/dialog_units.h"

#include <algorithm>
#include <cmath>

#include "core/fonts.h"

namespace ql {

namespace {
TDialogFontMeasure GMeasure = nullptr;
}  // namespace

void SetDialogFontMeasure(TDialogFontMeasure Measure) { GMeasure = Measure; }

TDialogBaseUnits DialogBaseUnits(WideStringView FontName, int PointSize, bool Bold) {
  TDialogBaseUnits Units;
  if (PointSize <= 0) return Units;
  if (GMeasure && GMeasure(FontName, PointSize, Bold, Units) && Units.X > 0 && Units.Y > 0) return Units;
  // The dialog fonts' line height is about 1.2 em and their letters about 6/13 of it wide
  // (8-point "MS Shell Dlg": 6 x 13 pixels at 96 dpi).
  const double Em = PointSize * FontCatalogue().ScreenPixelsPerInch() / 72.0;
  Units.Y = std::max(1, static_cast<int>(std::lround(Em * 1.2)));
  Units.X = std::max(1, static_cast<int>(std::lround(Units.Y * 6.0 / 13.0)));
  return Units;
}

}  // namespace ql
