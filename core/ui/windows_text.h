// Text as the Windows dialog manager measures, breaks and draws it in a Windows font on its
// stand-in face: GDI's extents (the hinted outlines' widths, a bitmap face's own), its text
// metrics (ascent, line pitch, average width), DrawText's lines (breaks at line-break
// opportunities, tab stops, "&" prefixes, ellipses, alignment) and ExtTextOut's letters (a
// face's own bitmaps where it has them, no smoothing, no ligatures, joined Arabic).
#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>
#include <QStringView>

#include <cstdint>

#include "core/fonts.h"
#include "core/ui/windows_faces.h"

class QColor;
class QPainter;
class QRect;

namespace ql {

class TWindowsTextFont {
 public:
  // The font of that name, point size (at the screen's resolution) and style on its stand-in;
  // false for a name without one.
  static bool Find(const TFontData& Font, TWindowsTextFont& Out);
  // The font a QFont made by ToDrawingFont stands for; false for any other.
  static bool FromDrawingFont(const QFont& Font, TWindowsTextFont& Out);

  int Ascent() const { return FFace.Ascent; }
  int Height() const { return FFace.Height; }
  int AveCharWidth() const { return FFace.AveCharWidth; }
  // As GetTextExtentPoint32 measures the text on one line.
  int Extent(QStringView Text) const;
  // As ExtTextOut draws the text with its top-left corner at X, Top in Colour; ByExtents places
  // each letter where Extent puts it, as an edit control's text is placed.
  void Draw(QPainter& Canvas, int X, int Top, QStringView Text, const QColor& Colour, bool ByExtents = false) const;
  // The width the drawn letters take (a face's bitmaps may be narrower than Extent measures).
  int DrawnWidth(QStringView Text) const;

 private:
  bool Make(const TWindowsFaceFont& Face);
  QFont QtFont(bool Shaped) const;
  // The face's glyph for a missing letter: its advance, and Count of them drawn from X.
  int MissingAdvance() const;
  void DrawMissing(QPainter& Canvas, int X, int Top, int Count) const;

  TWindowsFaceFont FFace;
  QRawFont FRaw;  // a bitmap face's strike
  bool FUnderline = false;
};

// DrawText's format flags (core/draw_text_flags.h) on Rect. With DT_CALCRECT nothing is drawn
// (Canvas may be null) and Rect's right and bottom become those of the text; else the text is
// drawn in Colour, clipped to Rect unless DT_NOCLIP; Mirrored draws as on a device context of
// right-to-left layout (each run laid out from the left, then turned round in Rect with its
// letters in their order). Answers the height of the text as DrawText does.
int WindowsDrawText(QPainter* Canvas, const TWindowsTextFont& Font, QStringView Text, QRect& Rect, uint32_t Format,
                    const QColor& Colour, bool Mirrored = false);

}  // namespace ql
