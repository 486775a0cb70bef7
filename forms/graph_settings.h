// The editor environment's graph settings as the form component model reads them: which marks
// are drawn, whether translated sizes may shrink, whether non-visual components show, and the
// colours of bound marks and untranslated texts. The editor views keep the stored settings and
// hand them over here; without them the model uses the defaults of the options file.
#pragma once

#include <cstdint>

#include "core/colors.h"

namespace ql {

enum TGraphOption : uint8_t {
  goAutoBounds,
  goCanReduce,
  goClipChildren,
  goMarkBounds,
  goMarkInherited,
  goMarkStatus,
  goReadOnly,
  goShowComponents,
  goShowUnnamedComponentHint
};

struct TGraphSettings {
  // Bit i = option of ordinal i. Default: autobounds, canreduce, clipchildren, markbounds,
  // markinherited, showcomponents.
  uint16_t Options = (1u << goAutoBounds) | (1u << goCanReduce) | (1u << goClipChildren) | (1u << goMarkBounds) |
                     (1u << goMarkInherited) | (1u << goShowComponents);
  TColor TranslatedBoundsLowColor = 0xFF0000;
  TColor TranslatedBoundsHighColor = 255;
  TColor UntranslatedFontColor = 255;

  bool Has(TGraphOption Option) const { return (Options >> Option) & 1u; }
  void Set(TGraphOption Option, bool On) {
    Options = static_cast<uint16_t>(On ? Options | (1u << Option) : Options & ~(1u << Option));
  }
};

// The process-wide settings; ResetGraphSettings restores the defaults (tests).
TGraphSettings& GraphSettings();
void ResetGraphSettings();

}  // namespace ql
