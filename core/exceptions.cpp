#include "core/exceptions.h"

namespace ql {

EAssertionFailed::EAssertionFailed(const char* Condition, const char* File, int Line)
    : Exception(AsciiToWide(std::string("Assertion failed: ") + Condition + " (" + File + ", line " +
                            std::to_string(Line) + ")")),
      FFile(File),
      FLine(Line) {}

}  // namespace ql
