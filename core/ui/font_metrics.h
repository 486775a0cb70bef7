// The meeting point of the engine's fonts and colours with Qt's: conversions between TFontData /
// TColor and QFont / QColor, and the process-wide screen font.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "core/colors.h"
#include "core/fonts.h"
#include "core/ql_string.h"
#include "core/ui/qt_text.h"  // ToQString, FromQString

namespace ql {

// System colours resolve to the default scheme.
QColor ToQColor(TColor Color);
TColor FromQColor(const QColor& Color);

// Name, point size and style (bold, italic, underline, strike-out); the colour is not part of a QFont.
QFont ToQFont(const TFontData& Font);
// The colour stays as Font had it.
void AssignQFont(TFontData& Font, const QFont& From);

// A stored font as Qt draws it, and a stored font taken from a Qt font.
QFont QFontOf(const TQlFont& Font);
void AssignFromQFont(TQlFont& Font, const QFont& From);

// The screen's font (the application font once a QGuiApplication exists).
const QFont& ScreenFont();
// Vertical pixels per inch of the screen; 96 without a screen.
int ScreenPixelsPerInchY();

}  // namespace ql
