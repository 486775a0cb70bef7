#include "core/ui/font_metrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "core/ui/windows_faces.h"

namespace ql {

namespace {
bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

QColor ToQColor(TColor Color) {
  TColor C = ColorToRGB(Color);
  return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

TColor FromQColor(const QColor& Color) {
  return RGB(static_cast<uint8_t>(Color.red()), static_cast<uint8_t>(Color.green()),
             static_cast<uint8_t>(Color.blue()));
}

QFont ToQFont(const TFontData& Font) {
  QFont Result(QString::fromStdU16String(Font.Name));
  if (Font.Size > 0) Result.setPointSize(Font.Size);
  Result.setBold(Font.Style.Contains(fsBold));
  Result.setItalic(Font.Style.Contains(fsItalic));
  Result.setUnderline(Font.Style.Contains(fsUnderline));
  Result.setStrikeOut(Font.Style.Contains(fsStrikeOut));
  return Result;
}

QFont ToDrawingFont(const TFontData& Font) {
  QFont Result = ToQFont(Font);
  if (Font.Size <= 0) return Result;
  TWindowsFace Face;
  const int Em = static_cast<int>(std::lround(Font.Size * ScreenPixelsPerInchY() / 72.0));
  if (!FindWindowsFace(QString::fromStdU16String(Font.Name), Em, Face)) return Result;
  Result.setFamily(Face.Family);
  Result.setPixelSize(Face.PixelSize);
  Result.setHintingPreference(QFont::PreferFullHinting);
  // Drawn in black and white as the dialog manager draws without font smoothing: the faces' own
  // bitmaps at the sizes that have them (Tahoma's 8 to 16 pixels), with the advances those give,
  // else the hinted outline. Windows draws a dialog's text without kerning and letter by letter,
  // never joining letters into ligatures ("fi", "ffi").
  Result.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferNoShaping));
  Result.setKerning(false);
  if (Face.Emboldened && Font.Style.Contains(fsBold)) Result.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  return Result;
}

QFont ToMeasuringFont(const TFontData& Font) {
  QFont Result = ToDrawingFont(Font);
  Result.setStyleStrategy(QFont::PreferNoShaping);
  return Result;
}

bool WindowsLineHeight(const TFontData& Font, int& Height) {
  if (Font.Size <= 0) return false;
  const int Em = static_cast<int>(std::lround(Font.Size * ScreenPixelsPerInchY() / 72.0));
  int Width = 0;
  return MeasureWindowsFace(QString::fromStdU16String(Font.Name), Em, Font.Style.Contains(fsBold), Width, Height);
}

void AssignQFont(TFontData& Font, const QFont& From) {
  Font.Name = From.family().toStdU16String();
  if (From.pointSizeF() > 0) {
    Font.Size = static_cast<int>(std::lround(From.pointSizeF()));
  } else {
    // A font sized in pixels: points at the screen's resolution.
    Font.Size = static_cast<int>(std::lround(From.pixelSize() * 72.0 / ScreenPixelsPerInchY()));
  }
  TFontStyles Style;
  Style.Set(fsBold, From.weight() >= QFont::Bold);
  Style.Set(fsItalic, From.italic());
  Style.Set(fsUnderline, From.underline());
  Style.Set(fsStrikeOut, From.strikeOut());
  Font.Style = Style;
}

QFont QFontOf(const TQlFont& Font) {
  TFontData Data;
  return ToQFont(Font.AssignToFont(Data));
}

void AssignFromQFont(TQlFont& Font, const QFont& From) {
  TFontData Data;
  Font.AssignToFont(Data);  // keeps the colour of a value font
  AssignQFont(Data, From);
  Font.AssignFromFont(Data);
}

const QFont& ScreenFont() {
  static const QFont Font = HaveGuiApplication() ? QGuiApplication::font() : QFont();
  return Font;
}

int ScreenPixelsPerInchY() {
  if (HaveGuiApplication()) {
    if (QScreen* Screen = QGuiApplication::primaryScreen()) {
      int Dpi = static_cast<int>(std::lround(Screen->logicalDotsPerInchY()));
      if (Dpi > 0) return Dpi;
    }
  }
  return 96;
}

}  // namespace ql
