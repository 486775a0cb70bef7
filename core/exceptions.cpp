/*
 * Builds the assertion text and gets a wide message out of a caught exception.
 */
#include "core/exceptions.h"

namespace ql {

// FFile keeps the pointer, so File must outlive the exception, as __FILE__ does.
EAssertionFailed::EAssertionFailed(const char* Condition, const char* File, int Line)
    : Exception(AsciiToWide(std::string("Assertion failed: ") + Condition + " (" + File + ", line " +
                            std::to_string(Line) + ")")),
      FFile(File),
      FLine(Line) {}

WideString ExceptionMessage(const std::exception& E) {
  if (const auto* Own = dynamic_cast<const Exception*>(&E)) return Own->Message();
  return Utf8ToWide(E.what());
}

}  // namespace ql
