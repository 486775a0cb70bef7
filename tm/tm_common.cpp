/*
 * Supplies identifier names for both enums, in tables built on first call, and display texts for
 * statuses.
 */
#include "tm/tm_common.h"

#include "core/enum_names.h"
#include "tm/tm_strings.h"

namespace ql {

const TEnumNames& TmStatusNames() {
  static const TEnumNames Names{"tmsInvalid", "tmsTranslated", "tmsQA", "tmsReady"};
  return Names;
}

const TEnumNames& TmFuzzyTypeNames() {
  static const TEnumNames Names{"fmtCloseToMatch", "fmtPercentage"};
  return Names;
}

// Order must follow TTmStatus: tmsQA is 2, so it picks the third entry.
const char16_t* const TmStatusTexts[4] = {res::STmStatusInvalid, res::STmStatusTranslated, res::STmStatusQA,
                                          res::STmStatusReady};

}  // namespace ql
