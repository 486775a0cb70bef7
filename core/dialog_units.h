// Base units of dialog fonts: the average letter width and the height in pixels from which
// dialog units are derived (a dialog unit is a quarter of the width and an eighth of the height).
// Without a user interface they are estimated from the point size; the text renderers install a
// measure that asks the real font.
#pragma once

#include "core/ql_string.h"

namespace ql {

struct TDialogBaseUnits {
  int X = 8;
  int Y = 16;
};

// PointSize 0 or below: the system font's 8 x 16 pixels.
TDialogBaseUnits DialogBaseUnits(WideStringView FontName, int PointSize, bool Bold = false);

// Answers false when it cannot measure; the estimate then stands.
using TDialogFontMeasure = bool (*)(WideStringView FontName, int PointSize, bool Bold, TDialogBaseUnits& Units);
// nullptr restores the estimate.
void SetDialogFontMeasure(TDialogFontMeasure Measure);

}  // namespace ql
