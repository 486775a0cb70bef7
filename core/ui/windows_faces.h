// The faces that stand in for the standard Windows user-interface fonts: "MS Shell Dlg" and
// "Tahoma", "MS Sans Serif", "Arial" and the others resolve to metric-compatible faces loaded by
// file (Wine's own fonts, the Liberation fonts), not to whatever fontconfig substitutes for the
// name, so that a dialog is measured and drawn as the Windows dialog manager lays it out.
#pragma once

#include <QString>
#include <QStringView>

namespace ql {

// Loads the stand-in faces installed on this machine into the application's font database, once
// per process; does nothing before the QGuiApplication exists.
void LoadWindowsFaces();

// A family that only the stand-ins brought (no face of that name is installed on the machine):
// it serves the dialogs and stays out of the font lists.
bool IsStandInOnlyFamily(const QString& Family);

// The face to draw a Windows font with: the family Qt knows it by and the pixel size to ask for.
struct TWindowsFace {
  QString Family;
  int PixelSize = 0;
  // Without a bold face of its own, bold letters are one pixel wider each, as Windows emboldens.
  bool Emboldened = false;
};
// Name at an em height of EmPixels (the dialog manager's -MulDiv(points, dpi, 72)); false when
// the name has no stand-in installed, the faces are not loaded, or the stand-in is a bitmap face
// whose size for that height Qt cannot draw (it draws an application font's first size only).
bool FindWindowsFace(QStringView Name, int EmPixels, TWindowsFace& Face);

// The stand-in family Wine's font mapper gives a face this machine lacks (Arial's); empty for a
// standard name, a face installed, or before the faces are loaded.
QString WindowsFaceFallback(QStringView Name);

// As the dialog manager measures a dialog font on its stand-in: the text height and the average
// width of the 52 Latin letters rounded as (width / 26 + 1) / 2. False when the name has no
// stand-in installed or the faces are not loaded.
bool MeasureWindowsFace(QStringView Name, int EmPixels, bool Bold, int& BaseX, int& BaseY);

// A Windows font as GDI selects it on its stand-in: what the dialog text engine
// (windows_text.h) measures and draws with.
struct TWindowsFaceFont {
  QString Family;         // the stand-in's family as Qt knows it
  QString File;           // the face file of the weight and slant drawn
  int PixelSize = 0;      // the em height, or the size of the bitmap strike drawn
  int Scale = 1;          // a bitmap strike drawn a whole number of times its size
  bool Bitmap = false;    // a face without outlines, drawn from its strike
  bool Bold = false;      // the bold face, or the regular one emboldened
  bool Emboldened = false;  // no bold face of its own: letters a pixel wider, drawn twice a pixel apart
  bool Italic = false;    // an italic face of its own
  bool Slanted = false;   // no italic face: the upright letters slanted as GDI slants them
  int Ascent = 0;         // the baseline below a line's top
  int Height = 0;         // the pitch of DrawText's lines
  int AveCharWidth = 0;   // the text metrics' average width: a tab stop is 8 of them
};
// Name at an em height of EmPixels; false when the name has no stand-in (nor falls back to one)
// or the faces are not loaded.
bool SelectWindowsFace(QStringView Name, int EmPixels, bool Bold, bool Italic, TWindowsFaceFont& Font);
// The same for the family and pixel size of a drawing font that FindWindowsFace made (a bitmap
// face's strike size).
bool SelectWindowsDrawingFace(const QString& Family, int PixelSize, bool Bold, bool Italic, TWindowsFaceFont& Font);

// The text metrics GDI gives a drawing font that FindWindowsFace made (its stand-in family at its
// pixel size): the ascent, where a line's baseline lies below its top, and the height, the pitch
// of DrawText's lines. False for a font that is no stand-in.
bool WindowsFaceLineMetrics(const QString& Family, int PixelSize, bool Bold, int& Ascent, int& Height);

}  // namespace ql
