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
// A font as forms draw it: the standard Windows faces ("MS Shell Dlg", "MS Sans Serif", ...) on
// their metric-compatible stand-ins at the em height in whole pixels, hinted fully and drawn
// without smoothing (the faces' own bitmaps where they have them) as the dialog manager draws
// them; any other as ToQFont gives it. Only for drawing: the family it names is not the
// font's own name.
QFont ToDrawingFont(const TFontData& Font);
// The font text is measured with for a form: as ToDrawingFont, but by the hinted outlines' widths,
// which the dialog manager measures, breaks and aligns lines with even where it draws a face's
// narrower bitmaps.
QFont ToMeasuringFont(const TFontData& Font);
// The height of a line of Font on its stand-in as Windows measures it (the text metrics' height,
// which Qt's line height of the same face need not be); false for a font without a stand-in.
bool WindowsLineHeight(const TFontData& Font, int& Height);

// A stored font as Qt draws it, and a stored font taken from a Qt font.
QFont QFontOf(const TQlFont& Font);
void AssignFromQFont(TQlFont& Font, const QFont& From);

// The screen's font (the application font once a QGuiApplication exists).
const QFont& ScreenFont();
// Vertical pixels per inch of the screen; 96 without a screen.
int ScreenPixelsPerInchY();

}  // namespace ql
