// Text between the engine's UTF-16 strings and Qt's: both hold UTF-16 units, so nothing is
// converted, only copied.
#pragma once

#include <QString>

#include "core/ql_string.h"

namespace ql {

inline QString ToQString(WideStringView Text) {
  return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

inline WideString FromQString(const QString& Text) {
  return WideString(reinterpret_cast<const char16_t*>(Text.utf16()), static_cast<size_t>(Text.size()));
}

}  // namespace ql
