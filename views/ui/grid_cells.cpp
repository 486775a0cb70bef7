/*
 * Measures and paints single cells by the column's runtime type: field columns hand the work to
 * their field, path columns are cut into lines after dots, and the rest go out as plain text.
 * Measuring fixes a path cell's lines and heights, and painting can take that layout over or work
 * it out again with the same helper. The long-text test runs in two steps, pixel widths first and
 * then a threshold and colour, and both the cell background and the tooltip go through it. The
 * status letter is likewise built in one place for the overlay and the tooltip.
 */
#include "views/ui/grid_cells.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/draw_text_flags.h"
#include "core/format.h"
#include "core/translation_enums.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/text_blocks.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/ui/field_cells.h"
#include "views/ui/grid.h"
#include "views/views_strings.h"

namespace ql {

namespace {

// Alignment 1 sets the right bit and 2 the centre bit; any other value sets neither.
uint32_t TextColFlags(const TGridCol& Col) {
  uint32_t Flags = Col.IsWordWrap() ? DT_WORDBREAK : 0;
  if (Col.GetAlignment() == 1) Flags |= DT_RIGHT;
  else if (Col.GetAlignment() == 2) Flags |= DT_CENTER;
  return Flags;
}

// Printing returns 0 before the grid is asked anything, so focus, selection and the view options
// never reach a printed field.
int FieldFlags(TGrid& Grid, const TGridCol& Col, const TGridRow& Row, bool Printing) {
  if (Printing) return 0;
  int Flags = 0;
  if (Grid.hasFocus()) Flags |= cfFocused;
  if (Grid.IsCellSelected(Col, Row)) Flags |= cfSelected;
  if (Grid.Flags.Contains(gfShowHidden)) Flags |= cfShowHidden;
  if (Grid.Flags.Contains(gfShowGraphicName)) Flags |= cfShowGraphicName;
  return Flags;
}

// The height of one line of a path as its cell draws it (unwrapped at Width).
int LineHeightOf(QPainter& Canvas, WideStringView Text, uint32_t Flags, int Width) {
  // Without line breaks a line drawn unwrapped is one line, laid out as it is then drawn.
  if (Text.find_first_of(u"\r\n") == WideStringView::npos) return MeasureWrappedText(Canvas, Text, Flags, Width);
  // Qt::TextSingleLine treats line breaks as spaces, so a text that holds some is still measured
  // as one line; the very wide rectangle leaves it room.
  return MetricsOf(Canvas).boundingRect(QRect(0, 0, 1 << 20, 0), Qt::TextSingleLine, ToQString(Text)).height();
}

}  // namespace

// Takes one piece at a time, each ending just after a dot, and closes the line before the piece
// that would overflow it. With 10-pixel characters and a Width of 50, "a.bb.ccc" gives "a.bb."
// (exactly 50, which still fits) and then "ccc". The lines joined together are the whole Text
// again; an empty Text gives no lines.
std::vector<WideString> PathLines(QPainter& Canvas, WideStringView Text, int Width) {
  std::vector<WideString> Lines;
  // The whole path laid out once on one line: a run of it is as wide as the distance between
  // its ends there.
  const auto Whole = CanvasTextBlock(Canvas, ToQString(Text), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                                     1 << 20);
  const QFontMetrics Metrics = MetricsOf(Canvas);
  // Without a laid-out block the run is measured by itself, from the font metrics alone.
  const auto WidthOf = [&](size_t From, size_t To) {
    if (Whole) return static_cast<int>(std::lround(Whole->X(static_cast<int>(To)) - Whole->X(static_cast<int>(From))));
    return Metrics.horizontalAdvance(ToQString(Text.substr(From, To - From)));
  };
  size_t LineStart = 0, Start = 0;
  while (Start < Text.size()) {
    size_t Dot = Text.find(u'.', Start);
    const size_t End = Dot == WideStringView::npos ? Text.size() : Dot + 1;
    // Start > LineStart holds only when the line already has a piece, so an overlong first piece
    // is kept and no empty line is emitted.
    if (Start > LineStart && WidthOf(LineStart, End) > Width) {
      Lines.emplace_back(Text.substr(LineStart, Start - LineStart));
      LineStart = Start;
    }
    Start = End;
  }
  // The loop only emits a line when another piece follows it, so the last line is added here.
  if (Start > LineStart) Lines.emplace_back(Text.substr(LineStart, Start - LineStart));
  return Lines;
}

namespace {

// The height is taken before the line is moved into the result, because the move may leave Line
// empty.
TPathLayout PathLayout(QPainter& Canvas, WideStringView Text, uint32_t LineFlags, int Width) {
  TPathLayout Lines;
  for (WideString& Line : PathLines(Canvas, Text, Width)) {
    const int Height = LineHeightOf(Canvas, Line, LineFlags, Width);
    Lines.push_back({std::move(Line), Height});
  }
  return Lines;
}

}  // namespace

int MeasureGridCell(TGrid& Grid, TGridCol& Col, TGridRow& Row, QPainter& Canvas, int Width, const WideString* Given,
                    TPathLayout* Path) {
  // A field column without a field for this row counts as empty, and Given is not used for field
  // columns.
  if (dynamic_cast<TFieldCol*>(&Col)) {
    const TField* Field = Col.GetField(Row);
    if (!Field) return 0;
    return MeasureField(*Field, Canvas, Width, Col.GetLanguage(Row), Grid.Flags.Contains(gfShowHidden) ? cfShowHidden : 0);
  }
  // The column is asked for its text only when the caller brought none; the reference then avoids
  // copying a given text.
  const WideString Own = Given ? WideString() : Col.GetText(Row);
  const WideString& Text = Given ? *Given : Own;
  if (Text.empty()) return 0;
  // The flags are also left in the column itself, so measuring a non-empty text cell changes Col.
  Col.DrawFlags = TextColFlags(Col);
  if (dynamic_cast<TPathCol*>(&Col)) {
    int Height = 0;
    // The lines are already cut to fit, so word wrapping is turned off; otherwise a piece wider
    // than the cell would be broken a second time.
    TPathLayout Lines = PathLayout(Canvas, Text, (Col.DrawFlags | DT_NOPREFIX) & ~DT_WORDBREAK, Width);
    for (const TPathLine& Line : Lines) Height += Line.Height;
    // Path is written only here: for an empty text or another kind of column it keeps what it held
    // before. The move comes after the heights are summed.
    if (Path) *Path = std::move(Lines);
    return Height;
  }
  return MeasureWrappedText(Canvas, Text, Col.DrawFlags, Width);
}

void PaintGridCell(TGrid& Grid, TGridCol& Col, TGridRow& Row, QPainter& Canvas, bool Printing, int Height, int Width,
                   int Top, int Left, const WideString* Given, const TPathLayout* Path) {
  if (dynamic_cast<TFieldCol*>(&Col)) {
    if (const TField* Field = Col.GetField(Row))
      PaintField(*Field, Canvas, Left, Col.GetLanguage(Row), FieldFlags(Grid, Col, Row, Printing), Height, Width, Top);
    return;
  }
  const WideString Own = Given ? WideString() : Col.GetText(Row);
  const WideString& Text = Given ? *Given : Own;
  if (Text.empty()) return;
  const uint32_t Flags = TextColFlags(Col) | DT_NOPREFIX;
  if (dynamic_cast<TPathCol*>(&Col)) {
    int Y = Top;
    // A layout passed in must come from the same text, font and width, since its lines and heights
    // are used unchecked.
    const TPathLayout Own = Path ? TPathLayout() : PathLayout(Canvas, Text, Flags & ~DT_WORDBREAK, Width);
    for (const TPathLine& Line : Path ? *Path : Own) {
      // The last line gets only the height that is left. With Top 10, Height 30 and lines of 14,
      // the lines start at 10, 24 and 38 and get heights 14, 14 and 2; the next Y, 52, is past the
      // bottom at 40 and ends the loop.
      DrawWrappedText(Canvas, Line.Text, Flags & ~DT_WORDBREAK, Left, Y, Width, std::min(Line.Height, Top + Height - Y));
      Y += Line.Height;
      if (Y >= Top + Height) break;
    }
    return;
  }
  DrawWrappedText(Canvas, Text, Flags, Left, Top, Width, Height);
}

// A translation is long when Wt exceeds Wn enlarged by Threshold percent; equality is not long,
// and Color is then left unset. The longer it is, the smaller C and the deeper the blue: Wn 100,
// Wt 240 and Threshold 20 give F 1.2, a root of 100 / 200, V 181 and the colour (180, 180, 255).
bool LongTextColor(int Wn, int Wt, int Threshold, TColor& Color) {
  const double F = (Threshold + 100) / 100.0;
  if (!(Wt > Wn * F)) return false;
  const int V = static_cast<int>(std::trunc(std::sqrt(Wn / (Wt / F)) * 256));
  // The double modulo keeps the result in 0..255: a Wn of 0 makes V 0, and V - 1 wraps round to
  // 255.
  const uint8_t C = static_cast<uint8_t>(((V - 1) % 256 + 256) % 256);
  Color = RGB(C, C, 255);
  return true;
}

// An automatic translation at 100 percent falls through to the first character of its status text,
// as the other statuses do.
WideString StatusLetter(TTranslationStatus Status, int Percent) {
  if (Status == tsNotReady) return {};
  if (Status == tsAutoTranslated && Percent < 100) return AsciiToWide("b " + std::to_string(Percent));
  return WideString(1, TranslationStatusTexts[Status][0]);
}

// The blue gets lighter from tsBestGuess to tsReady. Black also covers tsNotReady, which has no
// letter to colour.
TColor StatusLetterColor(TTranslationStatus Status) {
  switch (Status) {
    case tsBestGuess: return RGB(0, 0, 255);
    case tsAutoTranslated: return RGB(48, 48, 255);
    case tsTranslated: return RGB(96, 96, 255);
    case tsQAed: return RGB(144, 144, 255);
    case tsReady: return RGB(176, 176, 255);
    default: return clBlack;
  }
}

// Wn and Wt are written only when the result is true, so callers must test it before using them.
bool TranslationWidths(TGrid& Grid, TGridCol& Col, TGridRow& Row, QPainter& Canvas, int& Wn, int& Wt) {
  auto* Translation = dynamic_cast<TTranslationCol*>(&Col);
  const TTranslation* T = Translation ? Translation->GetTranslation(*Row.GetRow()) : nullptr;
  const TField* Value = T ? T->GetValue() : nullptr;
  if (!Row.GetRow()->IsStringRow() || !Grid.Flags.Contains(gfMarkLong) || !Value || Value->IsNull()) return false;
  // The cell's font is set only between save and restore, so the caller's painter keeps its own
  // font.
  Canvas.save();
  WideString Name;
  int Size = 0;
  if (Col.GetCellFont(Row, Name, Size)) {
    QFont Font(ToQString(Name));
    Font.setPointSize(Size);
    Canvas.setFont(Font);
  }
  const QFontMetrics Metrics = MetricsOf(Canvas);
  Wn = Metrics.horizontalAdvance(ToQString(Row.GetNativeText()));
  Wt = Metrics.horizontalAdvance(ToQString(Value->GetDisplayText()));
  Canvas.restore();
  return true;
}

void PaintGridCellBackground(TGrid& Grid, TGridCol& Col, TGridRow& Row, QPainter& Canvas, int Top, int Height) {
  auto* Translation = dynamic_cast<TTranslationCol*>(&Col);
  if (!Translation) return;
  const TTranslation* T = Translation->GetTranslation(*Row.GetRow());
  if (!T) return;
  const int Left = Grid.ColScreenLeft(Col);
  int Wn = 0, Wt = 0;
  TColor Color;
  // Color has a value only after both calls succeed, and the && guarantees that order.
  if (TranslationWidths(Grid, Col, Row, Canvas, Wn, Wt) && LongTextColor(Wn, Wt, Grid.LongTextThreshold, Color))
    FillColorRect(Canvas, Left, Top, Col.GetWidth(), Height, Color);
  // Filled second, so the grey of a hidden translation goes over a long-text colour.
  if (T->GetHidden()) FillColorRect(Canvas, Left, Top, Col.GetWidth(), Height, RGB(243, 243, 243));
}

// Collects one line per mark and joins them with line breaks at the end, so an empty list gives an
// empty tip.
WideString GridCellTip(TGrid& Grid, TGridCol& Col, TGridRow& Row) {
  std::vector<WideString> Lines;
  if (Row.IsDisabled()) Lines.push_back(res::SGridTipDisabled);
  if (dynamic_cast<TNativeCol*>(&Col) && !Row.GetRow()->GetComment().empty())
    Lines.push_back(Format(res::SGridTipRowComment, {WideString(Row.GetRow()->GetComment())}));
  auto* Translation = dynamic_cast<TTranslationCol*>(&Col);
  const TTranslation* T = Translation ? Translation->GetTranslation(*Row.GetRow()) : nullptr;
  if (T) {
    if (const WideString Letter = StatusLetter(T->GetStatus(), T->GetPercent()); !Letter.empty()) {
      const WideString Status = TranslationStatusTexts[T->GetStatus()];
      if (T->GetStatus() == tsAutoTranslated && T->GetPercent() < 100)
        Lines.push_back(Format(res::SGridTipMatch, {Status, Letter, static_cast<int>(T->GetPercent())}));
      else
        Lines.push_back(Format(res::SGridTipStatus, {Status, Letter}));
    }
    // Measuring text needs a painter and a tooltip has none, so a one-pixel image serves as its
    // device. It is declared before the painter because it must outlive it.
    QImage Scratch(1, 1, QImage::Format_RGB32);
    QPainter Canvas(&Scratch);
    Canvas.setFont(Grid.font());
    int Wn = 0, Wt = 0;
    TColor Color;
    if (TranslationWidths(Grid, Col, Row, Canvas, Wn, Wt) && LongTextColor(Wn, Wt, Grid.LongTextThreshold, Color)) {
      const auto Times = [](double Value) {
        char Text[32];
        std::snprintf(Text, sizeof Text, "%.2f", Value);
        return AsciiToWide(Text);
      };
      // Shows the actual ratio beside the allowed one: widths 100 and 240 with threshold 20 give
      // 2.40 and 1.20. The max avoids dividing by zero when the native text has no width.
      Lines.push_back(Format(res::SGridTipLong, {Times(static_cast<double>(Wt) / std::max(Wn, 1)),
                                                 Times((Grid.LongTextThreshold + 100) / 100.0)}));
    }
    if (T->GetHidden()) Lines.push_back(res::SGridTipHidden);
    if (!T->GetComment().empty())
      Lines.push_back(Format(res::SGridTipTranslationComment, {WideString(T->GetComment())}));
  }
  WideString Tip;
  for (const WideString& Line : Lines) Tip += (Tip.empty() ? u"" : u"\n") + Line;
  return Tip;
}

void PaintGridCellOverlay(TGrid& Grid, TGridCol& Col, TGridRow& Row, QPainter& Canvas, int Top, bool Selected) {
  const int Right = Grid.ColScreenLeft(Col) + Col.GetWidth();
  const auto CommentMark = [&] {
    Canvas.save();
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(ToQColor(RGB(255, 128, 128)));
    // A small triangle in the cell's top right corner, ending one pixel short of the column's
    // right edge.
    const QPoint Corners[3] = {QPoint(Right - 6, Top), QPoint(Right - 1, Top), QPoint(Right - 1, Top + 5)};
    Canvas.drawPolygon(Corners, 3);
    Canvas.restore();
  };
  if (dynamic_cast<TNativeCol*>(&Col)) {
    if (!Row.GetRow()->GetComment().empty()) CommentMark();
    return;
  }
  auto* Translation = dynamic_cast<TTranslationCol*>(&Col);
  if (!Translation) return;
  const TTranslation* T = Translation->GetTranslation(*Row.GetRow());
  if (!T) return;
  if (!T->GetComment().empty()) CommentMark();
  const WideString Letter = StatusLetter(T->GetStatus(), T->GetPercent());
  if (Letter.empty()) return;
  Canvas.save();
  QFont Small = Canvas.font();
  // The small font must be set before the letter is measured, since W places it against the right
  // edge.
  Small.setPointSize(6);
  Canvas.setFont(Small);
  // On a selected cell the letter keeps the painter's current text colour instead of its status
  // colour.
  if (!Selected) SetCanvasFontColor(Canvas, StatusLetterColor(T->GetStatus()));
  const int W = MetricsOf(Canvas).horizontalAdvance(ToQString(Letter));
  WideTextOut(Canvas, Right - 2 - W, Top, Letter);
  Canvas.restore();
}

}  // namespace ql
