/*
 * Counts the grid's rows and paints the figures in four columns. UpdateStatistics fills FCounts in
 * one pass over the rows, UpdateCurrentRow stores the two lengths of the current row, and Layout
 * turns both into positioned texts that paintEvent draws. A count asked for while the sheet is
 * hidden only sets FStale; the next showEvent or GetCounts call then does the work, so readers go
 * through GetCounts and not FCounts.
 */
#include "views/ui/status_view.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "document/document.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/rows.h"
#include "document/typed_fields.h"
#include "document/xml_report.h"
#include "views/ui/grid.h"
#include "views/views_strings.h"

namespace ql {

TStatusView::TStatusView(QWidget* Parent) : TSheetControl(Parent) {}

TStatusView::~TStatusView() = default;

void TStatusView::UpdateCounts() {
  if (!isVisible()) {
    FStale = true;
    return;
  }
  UpdateStatistics();
}

const TStatusCounts& TStatusView::GetCounts() const {
  // A const reader may have to do the postponed count, which changes FCounts and FStale; hence the
  // cast.
  if (FStale) const_cast<TStatusView*>(this)->UpdateStatistics();
  return FCounts;
}

void TStatusView::showEvent(QShowEvent* Event) {
  TSheetControl::showEvent(Event);
  if (FStale) UpdateStatistics();
}

void TStatusView::UpdateStatistics() {
  FStale = false;
  // Starting from empty counts keeps a second call from adding to the first, and leaves zeros when
  // there is no grid.
  FCounts = TStatusCounts{};
  if (FGrid) {
    FCounts.Rows = FGrid->GetRowCount();
    // The grid's rows are all of its document: the selected language is looked up once, not
    // through each row's parents (a screenful of work per row on projects of many rows).
    const TDocument* Document = FGrid->GetDocument();
    // With -1 the test below fails for every row, so only disabled rows count as translated.
    const int Language = Document ? Document->GetSelectedLanguageIndex() : -1;
    const auto IsTranslated = [Language](const TRow& Row) {
      // The range check has to precede GetTranslation, as a row may hold fewer translations than
      // the selected index needs.
      if (!Row.GetNative() || Language < 0 || Language >= Row.GetTranslationCount()) return false;
      const TField* Value = Row.GetTranslation(Language)->GetValue();
      return Value && !Value->IsNull();
    };
    // Text may point into Copy, so Copy is declared outside the block that fills it and lives
    // longer than the view.
    WideString Copy;
    for (int I = 0; I < FCounts.Rows; ++I) {
      const TRow* Row = FGrid->GetRow(I)->GetRow();
      // Such a grid row stays in FCounts.Rows but adds to no other figure.
      if (!Row) continue;
      const bool Enabled = Row->GetEnabled();
      if (Enabled && Row->IsStringRow() && Row->GetNative()) {
        // String natives are read in place (widened into Copy when held in one byte a unit);
        // other kinds through their text.
        const TField* Native = Row->GetNative();
        WideStringView Text;
        if (const auto* String = dynamic_cast<const TStringField*>(Native)) {
          Text = String->GetTextView(Copy);
        } else {
          Copy = Native->GetText();
          Text = Copy;
        }
        ++FCounts.Strings;
        FCounts.Words += TXmlReport::CountWords(Text);
        FCounts.Characters += TXmlReport::CountChars(Text);
        FCounts.Keys += TXmlReport::CountNonBlankChars(Text);
      }
      // A disabled row counts as translated, since it needs no work. With 8 rows, 4 of them
      // enabled and translated and 1 disabled, Translated is 5, and 62.5 percent rounds to the
      // even 62.
      if (!Enabled || IsTranslated(*Row)) ++FCounts.Translated;
      if (!Enabled) ++FCounts.Disabled;
      const int Status = static_cast<int>(Row->GetStatus());
      // The status is an index into a four-element array, so values outside 0..3 are left out.
      if (Status >= 0 && Status < 4) ++FCounts.Status[static_cast<size_t>(Status)];
    }
    if (TDocument* Document = FGrid->GetDocument())
      if (TLanguage* Language = Document->GetCurrentLanguage()) FCounts.LanguageName = Language->LocalizedName;
    // Without rows Percent keeps its 0 and the division is skipped.
    if (FCounts.Rows > 0)
      FCounts.Percent = static_cast<int>(std::nearbyint(FCounts.Translated * 100.0 / FCounts.Rows));
  }
  update();
}

void TStatusView::UpdateCurrentRow() {
  // Both lengths go back to 0 first, so a row that is no string, or no row at all, leaves no
  // figures of the previous one. Lengths are counted in units of the display text.
  FNativeLength = FTranslationLength = 0;
  TGridRow* GridRow = FGrid ? FGrid->GetCurrentGridRow() : nullptr;
  if (const TRow* Row = GridRow ? GridRow->GetRow() : nullptr; Row && Row->IsStringRow()) {
    if (const TField* Native = Row->GetNative()) FNativeLength = static_cast<int>(Native->GetDisplayText().size());
    if (const TField* Value = Row->GetCurrentTranslationValue())
      FTranslationLength = static_cast<int>(Value->GetDisplayText().size());
  }
  update();
}

namespace {

int TextWidth(const QFontMetrics& Metrics, const WideString& Text) { return Metrics.horizontalAdvance(ToQString(Text)); }

WideString Number(int Value) { return Utf8ToWide(std::to_string(Value)); }

}  // namespace

std::vector<TStatusText> TStatusView::Layout(const QFontMetrics& Normal, const QFontMetrics& Bold, int Width) const {
  // GetCounts, not FCounts, so that a postponed count is done before its figures are laid out.
  const TStatusCounts& Counts = GetCounts();
  std::vector<TStatusText> Texts;
  const int H = Normal.horizontalAdvance(QLatin1Char(' ')) > 0 ? Normal.height() : 1;
  // A quarter of the width less 4 pixels on each side: 408 pixels give columns of 100, starting at
  // 4, 104, 204 and 304.
  const int C = (Width - 8) / 4;
  using TLine = std::pair<WideString, WideString>;
  // One column: its title in bold, then label and value lines; Extra labels count for the width.
  const auto Column = [&](int Index, const WideString& Title, const std::vector<TLine>& Lines,
                          std::initializer_list<const char16_t*> Extra, bool Bar) {
    const int X = 4 + Index * C;
    int Y = 4;
    int LabelWidth = TextWidth(Bold, Title);
    for (const TLine& Line : Lines) LabelWidth = std::max(LabelWidth, TextWidth(Normal, Line.first));
    // Labels that are not among the lines still widen the column, so the values keep their place
    // when a line comes or goes.
    for (const char16_t* Label : Extra) LabelWidth = std::max(LabelWidth, TextWidth(Normal, Label));
    Texts.push_back({X, Y, Title, true});
    Y += H;
    for (const TLine& Line : Lines) {
      Texts.push_back({X, Y, Line.first, false});
      Texts.push_back({X + LabelWidth + 4, Y, Line.second, false});
      Y += H;
    }
    if (Bar) {
      TStatusText Progress{X, Y, Format(res::SStatPercent, {Counts.Percent}), false, true};
      Progress.BarWidth = C - 8;
      // With C at 100 the bar is 92 wide, and 62 percent fills 57.04, rounded to 57 pixels.
      Progress.BarFill = static_cast<int>(std::nearbyint(Counts.Percent / 100.0 * Progress.BarWidth));
      Progress.BarHeight = H;
      Texts.push_back(Progress);
    }
  };
  Column(0, res::SStatNative,
         {{res::SStatStringCount, Number(Counts.Strings)}, {res::SStatWordCount, Number(Counts.Words)},
          {res::SStatCharCount, Number(Counts.Characters)}, {res::SStatKeyCount, Number(Counts.Keys)}},
         {res::SStatStringLength}, false);
  Column(1, Counts.LanguageName,
         {{res::SStatTranslated, Number(Counts.Translated)},
          {res::SStatUntranslated, Number(Counts.Rows - Counts.Translated)}},
         {}, ShowProgressBar);
  // The four status lines read Status by position, so their order follows the values of
  // TRowStatus.
  Column(2, res::SStatOthers,
         {{res::SStatDisabled, Number(Counts.Disabled)}, {res::SStatNew, Number(Counts.Status[0])},
          {res::SStatUnused, Number(Counts.Status[1])}, {res::SStatUsed, Number(Counts.Status[2])},
          {res::SStatChanged, Number(Counts.Status[3])}},
         {}, false);
  std::vector<TLine> Current;
  TGridRow* GridRow = FGrid ? FGrid->GetCurrentGridRow() : nullptr;
  // Without a current row the column shows its title alone; a row that is no string adds just its
  // data type.
  if (const TRow* Row = GridRow ? GridRow->GetRow() : nullptr) {
    Current.push_back({res::SStatDataType, Row->GetDataTypeName()});
    if (Row->IsStringRow()) {
      Current.push_back({res::SStatNativeLength, Number(FNativeLength)});
      if (Row->IsTranslated()) Current.push_back({res::SStatTranslationLength, Number(FTranslationLength)});
    }
  }
  Column(3, res::SStatSelectedRow, Current, {res::SStatNativeLength, res::SStatTranslationLength}, false);
  return Texts;
}

void TStatusView::FillPopupMenu(TQlPopupMenu& Menu) { Menu.AddItem(res::SMenuOptions, "StatusViewOptions", {}); }

void TStatusView::paintEvent(QPaintEvent*) {
  QPainter Canvas(this);
  const QRect Client = BeginSheetPaint(Canvas);
  const QFont Normal = font();
  const QFont Bold = BoldFont();
  for (const TStatusText& Text : Layout(QFontMetrics(Normal), QFontMetrics(Bold), Client.width())) {
    Canvas.setFont(Text.Bold ? Bold : Normal);
    SetCanvasFontColor(Canvas, clBlack);
    if (!Text.Bar) {
      WideTextOut(Canvas, Text.X, Text.Y, Text.Text);
      continue;
    }
    // The order matters: the fill goes under the caption and the frame comes last, over the edge
    // of both.
    FillColorRect(Canvas, Text.X, Text.Y, Text.BarFill, Text.BarHeight, clSilver);
    SetCanvasFontColor(Canvas, clBlack);
    WideDrawText(Canvas, Text.X, Text.Y, Text.BarWidth, Text.BarHeight, Text.Text,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    Canvas.setPen(Qt::black);
    Canvas.setBrush(Qt::NoBrush);
    // drawRect with a one pixel pen covers one pixel more than the given size, so 1 is taken off
    // to stay within the bar.
    Canvas.drawRect(Text.X, Text.Y, Text.BarWidth - 1, Text.BarHeight - 1);
  }
}

}  // namespace ql
