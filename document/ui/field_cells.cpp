/*
 * Measures and paints a field's value inside a grid or list cell. MeasureField and PaintField are
 * the entry points: they set null fields aside, find the field's kind by dynamic_cast and hand
 * over to a helper, with wrapped text as the fallback. Text takes its flags from FieldDrawFlags,
 * passes through ShowHiddenCharacters when asked for, and ends in MeasureWrappedText or
 * DrawWrappedText; both passes must build the same flags and text, or the measured height stops
 * matching what is drawn. Helpers that change the canvas's font, pen or clip restore it before
 * they return.
 */
#include "document/ui/field_cells.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

#include "core/draw_text_flags.h"
#include "core/pictures.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/text_blocks.h"
#include "core/ui/widgets/printer.h"
#include "document/languages.h"
#include "document/typed_fields.h"

namespace ql {

namespace {

// Centre wins over right when both bits are set, and a single line wins over word break.
// DT_NOPREFIX needs no counterpart, because Qt draws "&" as it stands unless told to show
// mnemonics.
int QtWrapFlags(uint32_t Format) {
  int Flags = (Format & DT_CENTER) ? Qt::AlignHCenter : (Format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  Flags |= Qt::AlignTop;
  if (Format & DT_SINGLELINE) Flags |= Qt::TextSingleLine;
  else if (Format & DT_WORDBREAK) Flags |= Qt::TextWordWrap;
  if (Format & DT_EXPANDTABS) Flags |= Qt::TextExpandTabs;
  return Flags;
}

QImage ImageOf(const TGraphic& Graphic) {
  TRgbaImage Pixels;
  try {
    Pixels = Graphic.Decode();
  } catch (const std::exception&) {
    return {};  // a broken picture shows nothing rather than failing the paint
  }
  if (Pixels.Width <= 0 || Pixels.Height <= 0) return {};
  // The decoded pixels are row by row without padding, so pixel (X, Y) sits at Y * Width + X; the
  // product is taken in size_t so that a large picture does not overflow int.
  QImage Image(Pixels.Width, Pixels.Height, QImage::Format_ARGB32);
  for (int Y = 0; Y < Pixels.Height; ++Y)
    for (int X = 0; X < Pixels.Width; ++X)
      Image.setPixel(X, Y, Pixels.Pixels[static_cast<size_t>(Y) * static_cast<size_t>(Pixels.Width) +
                                         static_cast<size_t>(X)]);
  return Image;
}

// Canvas resolution over the screen's (1 on the screen).
double ResolutionRatio(const QPainter& Canvas) {
  // A printer's own resolution comes before the device's logical one, and an unknown or equal
  // resolution gives exactly 1.0. A 600 dpi page against a 96 dpi screen gives 6.25.
  const QPaintDevice* Device = Canvas.device();
  const int Printer = PrinterDotsPerInch(Canvas);
  const int Dpi = Printer > 0 ? Printer : Device ? Device->logicalDpiY() : 0;
  const int Screen = ScreenPixelsPerInchY();
  return Dpi > 0 && Screen > 0 && Dpi != Screen ? static_cast<double>(Dpi) / Screen : 1.0;
}

// The font of a value as the canvas draws it: on a printer's page its points are that many dots.
QFont CanvasFontOfValue(const TValueFont& Value, const QPainter& Canvas) {
  QFont Font = FontOfValue(Value, Canvas.font());
  const int Printer = PrinterDotsPerInch(Canvas);
  // A point is 1/72 inch, so 10 points at 600 dpi become 83 pixels. A font sized in pixels reports
  // a point size of -1 and is left alone; the floor of 1 is there because Qt rejects a pixel size
  // of 0.
  if (Printer > 0 && Font.pointSizeF() > 0)
    Font.setPixelSize(std::max(1, static_cast<int>(std::lround(Font.pointSizeF() * Printer / 72.0))));
  return Font;
}

int MeasureText(const TField& Field, QPainter& Canvas, int Width, const TLanguage* Language, int Flags) {
  // The steps up to the text must stay in line with PaintText: the marks for hidden characters
  // have widths of their own and can move the wrapping.
  const uint32_t Format = FieldDrawFlags(Flags, Language);
  WideString Text = Field.GetDisplayText();
  if (Format & DT_SHOWHIDDEN) Text = ShowHiddenCharacters(Text);
  return MeasureWrappedText(Canvas, Text, Format, Width);
}

void PaintText(const TField& Field, QPainter& Canvas, int Left, const TLanguage* Language, int Flags, int Height,
               int Width, int Top) {
  const uint32_t Format = FieldDrawFlags(Flags, Language);
  WideString Text = Field.GetDisplayText();
  if (Format & DT_SHOWHIDDEN) Text = ShowHiddenCharacters(Text);
  DrawWrappedText(Canvas, Text, Format, Left, Top, Width, Height);
}

void PaintColor(const TField& Field, QPainter& Canvas, int Left, int Height, int Width, int Top) {
  const WideString Text = Field.GetText();
  // A text height of 16 gives H = 14 and a swatch of 13 by 13 pixels; with a height of 3 or less
  // no swatch is drawn.
  const int H = WideTextHeight(Canvas, Text, 0) - 2;
  if (H > 1) {
    // The square from (Left + 1, Top + 1) to (Left + H, Top + H), exclusive.
    const QRect Swatch(Left + 1, Top + 1, H - 1, H - 1);
    Canvas.fillRect(Swatch, ToQColor(Field.GetAsColor()));
    Canvas.save();
    // Width 0 is a cosmetic pen, one device pixel wide at any scale. Qt's outline reaches one
    // pixel beyond the rectangle's size, hence the -1 adjustments that keep it on the swatch's
    // edge.
    Canvas.setPen(QPen(Qt::black, 0));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(Swatch.adjusted(0, 0, -1, -1));
    Canvas.restore();
  }
  const int Space = WideTextWidth(Canvas, u" ", DT_SINGLELINE);
  // With H = 14, a 4 pixel space, Left = 0 and Width = 100, the text runs from 18 to 82. A cell
  // too narrow for that shows the swatch without text.
  const int TextLeft = Left + std::max(H, 0) + Space;
  const int TextRight = Left + Width - std::max(H, 0) - Space;
  if (TextRight > TextLeft) WideDrawText(Canvas, TextLeft, Top, TextRight - TextLeft, Height, Text, 0);
}

int MeasureFont(const TFontField& Field, QPainter& Canvas) {
  const TValueFont* Value = Field.GetAsFont();
  if (!Value) return WideTextHeight(Canvas, Field.GetDisplayText(), 0);
  Canvas.save();
  // The height has to come from the same font PaintFont sets. CanvasFontOfValue starts from the
  // canvas's current font, so the restore below also keeps one value's font from becoming the base
  // of the next.
  Canvas.setFont(CanvasFontOfValue(*Value, Canvas));
  const int Height = WideTextHeight(Canvas, Field.GetDisplayText(), 0);
  Canvas.restore();
  return Height;
}

void PaintFont(const TFontField& Field, QPainter& Canvas, int Left, int Flags, int Height, int Width, int Top) {
  Canvas.save();
  if (const TValueFont* Value = Field.GetAsFont()) {
    Canvas.setFont(CanvasFontOfValue(*Value, Canvas));
    // A selected cell keeps the canvas's text colour, and so does a font whose own colour is
    // white.
    if (!(Flags & cfSelected) && Value->GetColor() != clWhite) SetCanvasFontColor(Canvas, Value->GetColor());
  }
  WideDrawText(Canvas, Left, Top, Width, Height, Field.GetDisplayText(), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  Canvas.restore();
}

int MeasurePicture(const TField& Field, QPainter& Canvas) {
  const TGraphic* Graphic = Field.GetAsPicture();
  if (!Graphic) return 0;
  // Scaled by the same ratio as in PaintPicture: a picture 100 pixels high takes 625 on a 600 dpi
  // page with a 96 dpi screen.
  return static_cast<int>(std::lround(Graphic->GetHeight() * ResolutionRatio(Canvas)));
}

void PaintPicture(const TField& Field, QPainter& Canvas, int Left, int Flags, int Height, int Width, int Top) {
  const TGraphic* Graphic = Field.GetAsPicture();
  if (!Graphic) return;
  const QImage Image = ImageOf(*Graphic);
  const QRect Cell(Left, Top, Width, Height);
  Canvas.save();
  // Intersecting keeps whatever clip the caller has set, while a picture larger than the cell is
  // cut at the cell's edge.
  Canvas.setClipRect(Cell, Qt::IntersectClip);
  if (!Image.isNull()) {
    const double Ratio = ResolutionRatio(Canvas);
    // Comparing a double for equality works here because ResolutionRatio returns the literal 1.0
    // when no scaling is needed; the picture is then copied pixel for pixel.
    if (Ratio == 1.0) {
      Canvas.drawImage(QPoint(Left, Top), Image);
    } else {
      const QSize Size(static_cast<int>(std::lround(Image.width() * Ratio)),
                       static_cast<int>(std::lround(Image.height() * Ratio)));
      Canvas.drawImage(QRect(QPoint(Left, Top), Size), Image);
    }
  }
  // The name does not depend on the image, so a picture that failed to decode still shows its
  // class name.
  if (Flags & cfShowGraphicName) {
    QFont Small(QStringLiteral("Arial"));
    Small.setPointSize(7);
    Canvas.setFont(Small);
    SetCanvasFontColor(Canvas, (Flags & cfSelected) ? CanvasFontColor(Canvas) : clSilver);
    const WideString Name = AsciiToWide(Graphic->ClassName());
    WideDrawText(Canvas, Left, Top, Width, Height, Name, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  }
  Canvas.restore();
}

}  // namespace

QFont FontOfValue(const TValueFont& Value, const QFont& Base) {
  QFont Font(Base);
  // An empty name or a size of 0 or less leaves Base's own. The four styles are set either way, so
  // a bold Base does not make a plain value bold.
  if (!Value.GetName().empty()) Font.setFamily(ToQString(Value.GetName()));
  if (Value.GetSize() > 0) Font.setPointSizeF(Value.GetSize());
  const TFontStyles Style = Value.GetStyle();
  Font.setBold(Style.Contains(fsBold));
  Font.setItalic(Style.Contains(fsItalic));
  Font.setUnderline(Style.Contains(fsUnderline));
  Font.setStrikeOut(Style.Contains(fsStrikeOut));
  return Font;
}

uint32_t FieldDrawFlags(int Flags, const TLanguage* Language) {
  // Focus and selection do not change the layout, so those bits are ignored here. Without a
  // language the text is aligned left.
  uint32_t Format = DT_WORDBREAK | DT_NOPREFIX;
  if (Flags & cfShowHidden) Format |= DT_SHOWHIDDEN;
  if (Language && Language->IsRightToLeft()) Format |= DT_RIGHT;
  return Format;
}

WideString ShowHiddenCharacters(WideStringView Text) {
  WideString Result;
  Result.reserve(Text.size() + 4);
  for (size_t I = 0; I < Text.size(); ++I) {
    const WideChar C = Text[I];
    // A zero-width space after each mark keeps the break opportunity the blank gave.
    if (C == u' ') {
      Result += u"\u00B7\u200B";
    } else if (C == u'\t') {
      Result += u"\u2192\u200B";
    } else if (C == u'\r' || C == u'\n') {
      // The mark is added before a real line feed, so the text still breaks there: "a", CR, LF,
      // "b" becomes "a¶", LF, "b". A lone CR also ends up as a line feed.
      Result += u'\u00B6';
      // A CR LF pair is one break.
      if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') ++I;
      Result += u'\n';
    } else {
      Result += C;
    }
  }
  return Result;
}

int MeasureWrappedText(QPainter& Canvas, WideStringView Text, uint32_t Format, int Width) {
  if (Text.empty()) return 0;
  const QString S = ToQString(Text);
  // A column of zero or negative width is measured as one pixel wide, so the layout is not asked
  // for an impossible width.
  Width = std::max(Width, 1);
  // DrawWrappedText makes the same choice between a text block and Qt's own layout, with the same
  // flags; changing it in one place alone would make heights and drawing disagree.
  if (const auto Block = CanvasTextBlock(Canvas, S, QtWrapFlags(Format), Width)) return Block->Height();
  return MetricsOf(Canvas).boundingRect(QRect(0, 0, Width, 0), QtWrapFlags(Format), S).height();
}

void DrawWrappedText(QPainter& Canvas, WideStringView Text, uint32_t Format, int Left, int Top, int Width,
                     int Height) {
  if (Text.empty() || Width <= 0 || Height <= 0) return;
  const QRect Room(Left, Top, Width, Height);
  const QString S = ToQString(Text);
  // drawText clips to the room itself where the text does not fit it.
  if (const auto Block = CanvasTextBlock(Canvas, S, QtWrapFlags(Format), Width)) return Block->Draw(Canvas, Room);
  Canvas.drawText(Room, QtWrapFlags(Format), S);
}

int MeasureField(const TField& Field, QPainter& Canvas, int Width, const TLanguage* Language, int Flags) {
  // Colour fields have no branch here and are measured as wrapped text. Width matters to the text
  // branch alone, as fonts and pictures do not wrap.
  if (Field.IsNull()) return 0;
  if (const auto* Font = dynamic_cast<const TFontField*>(&Field)) return MeasureFont(*Font, Canvas);
  if (dynamic_cast<const TPictureField*>(&Field)) return MeasurePicture(Field, Canvas);
  return MeasureText(Field, Canvas, Width, Language, Flags);
}

// The order is Left, then Height, Width, Top, unlike the Left, Top, Width, Height of
// DrawWrappedText. They are all int, so a swapped pair compiles without complaint.
void PaintField(const TField& Field, QPainter& Canvas, int Left, const TLanguage* Language, int Flags, int Height,
                int Width, int Top) {
  if (Field.IsNull() || Width <= 0 || Height <= 0) return;
  if (dynamic_cast<const TColorField*>(&Field)) return PaintColor(Field, Canvas, Left, Height, Width, Top);
  if (const auto* Font = dynamic_cast<const TFontField*>(&Field))
    return PaintFont(*Font, Canvas, Left, Flags, Height, Width, Top);
  if (dynamic_cast<const TPictureField*>(&Field)) return PaintPicture(Field, Canvas, Left, Flags, Height, Width, Top);
  PaintText(Field, Canvas, Left, Language, Flags, Height, Width, Top);
}

}  // namespace ql
