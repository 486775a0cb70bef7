// Text between the engine's UTF-16 strings and Qt's: both hold UTF-16 units, so nothing is
// converted, only copied.
#pragma once

#include <QString>

#include "core/ql_string.h"

namespace ql {

inline QString ToQString(WideStringView Text) {
  return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

// A menu entry's text as it stands: Qt would take an "&" for the mark of the entry's key (a
// native "Hello & welcome" in Exclude Native "..."); the menus' own texts carry no such marks.
inline QString ToMenuText(WideStringView Text) {
  return ToQString(Text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

inline WideString FromQString(const QString& Text) {
  return WideString(reinterpret_cast<const char16_t*>(Text.utf16()), static_cast<size_t>(Text.size()));
}

}  // namespace ql
