// Scores how alike two memory texts are, from 0 (nothing alike) to 1 (equal).
#pragma once

#include <memory>

#include "core/ql_string.h"

namespace ql {

class ITmCorrelator {
 public:
  virtual ~ITmCorrelator() = default;
  virtual double Correlate(WideStringView Text1, WideStringView Text2) = 0;
};
using ITmCorrelatorRef = std::shared_ptr<ITmCorrelator>;

// The built-in score: 1 for texts equal but for case, 0.99 for texts equal but for case and
// hotkey markers, else 1 - D / M with D the least edit count of Text1 against Text2 placed at
// every offset (plus the length difference) and M the longer length.
class TTmIntCorrelator : public ITmCorrelator {
 public:
  double Correlate(WideStringView Text1, WideStringView Text2) override;
};

// The correlator a memory is given. No outside scoring component can be registered on this
// platform, so it scores with the built-in correlator.
class TTmCorrelator : public ITmCorrelator {
 public:
  TTmCorrelator();
  double Correlate(WideStringView Text1, WideStringView Text2) override;

 private:
  ITmCorrelatorRef FIntCorrelator;
};

// The alignment distance D of two upper-cased texts (exposed for the tests and the benchmark).
int TmAlignmentDistance(WideStringView A, WideStringView B);

}  // namespace ql
