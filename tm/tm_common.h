// What every translation-memory unit shares: its exceptions and the memory status and
// fuzzy-match kinds.
#pragma once

#include <cstdint>

#include "core/exceptions.h"

namespace ql {

class TEnumNames;

QL_EXCEPTION_CLASS(TmException, Exception);
// A memory that cannot be created on the selected database.
QL_EXCEPTION_CLASS(TmCreateException, TmException);

// The status of a pair in a memory; a look-up returns pairs at or above a chosen status.
enum TTmStatus : uint8_t { tmsInvalid, tmsTranslated, tmsQA, tmsReady };
// How a fuzzy look-up scores candidates.
enum TTmFuzzyType : uint8_t { fmtCloseToMatch, fmtPercentage };

const TEnumNames& TmStatusNames();
const TEnumNames& TmFuzzyTypeNames();
// Display texts indexed by TTmStatus.
extern const char16_t* const TmStatusTexts[4];

}  // namespace ql
