// The grid's rows printed as a ruled table: every visible column equally wide, the column header
// (and, on request, the project and target titles) on every page, page numbers at the bottom.
#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <vector>

#include "core/code_pages.h"
#include "core/draw_text_flags.h"
#include "core/format.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/text_blocks.h"
#include "core/ui/widgets/printer.h"
#include "document/document.h"
#include "document/nodes.h"
#include "document/view_coupling.h"
#include "views/ui/grid.h"
#include "views/ui/grid_cells.h"
#include "views/views_strings.h"

namespace ql {

// Lays out the table in one pass. Each row is measured first, a new page is started if the row
// would not fit, and only then is it painted, so a row is never split between pages. The lambdas
// share Y, SectionTop and Footer by reference, which makes their order matter. Without a canvas
// nothing is printed.
void TGrid::Print(TMyPrinter& Printer, int PrintFlags) {
  if (!Printer.GetCanvas()) Printer.BeginPage();
  QPainter* Canvas = Printer.GetCanvas();
  if (!Canvas) return;
  FPrintDpi = Printer.GetResolution();
  // Clears the member on every way out, exceptions included, so a resolution left in it means a
  // print is running.
  struct TEndPrint {
    int& Dpi;
    ~TEndPrint() { Dpi = 0; }
  } EndPrint{FPrintDpi};
  // Each cell is measured and then painted from one layout of its text.
  const TTextBlockScope KeepBlocks;
  const QFont Normal = DeviceFont(font());
  Canvas->setFont(Normal);
  const QFontMetrics Metrics = MetricsOf(*Canvas);
  const int M = Metrics.horizontalAdvance(QLatin1Char(' '));
  const int V = M / 2;
  const int H = Metrics.height();
  const int PrintWidth = Printer.GetPrintWidth();
  const int PrintHeight = Printer.GetPrintHeight();
  const int Cols = GetColCount();
  // Rounded to whole units: a width of 1000 with 3 columns gives 333, and vertical rules at 0,
  // 333, 666 and 999.
  const int W = Cols > 0 ? static_cast<int>(std::nearbyint(static_cast<double>(PrintWidth) / Cols)) : PrintWidth;
  Printer.SetItemCount(GetRowCount());

  int Y = 0, Page = 0, SectionTop = 0, Footer = 0;
  const auto Line = [&](int At) {
    // A pen of width 0 is cosmetic in Qt: one pixel wide under any scaling.
    Canvas->setPen(QPen(Qt::black, 0));
    Canvas->drawLine(0, At, PrintWidth, At);
  };
  const auto CloseSection = [&] {
    Canvas->setPen(QPen(Qt::black, 0));
    // One rule more than there are columns, to close the right edge. Y must still be the table's
    // bottom here, so this runs before StartPage resets it.
    for (int K = 0; K <= Cols; ++K) Canvas->drawLine(K * W, SectionTop, K * W, Y);
  };
  const auto StartPage = [&] {
    Y = 0;
    ++Page;
    // The first page is already begun on entry. Later ones need their canvas fetched again and the
    // font set on it.
    if (Page > 1) {
      Printer.NewPage();
      Canvas = Printer.GetCanvas();
      Canvas->setFont(Normal);
    }
    Canvas->setPen(Qt::black);
    if (PrintFlags & gpTitles) {
      const WideString Project = FDocument ? Utf8ToWide(FDocument->GetFileName()) : WideString();
      WideTextOut(*Canvas, 0, Y, Format(res::SPrintProject, {Project}));
      Y += H;
      WideTextOut(*Canvas, 0, Y, Format(res::SPrintTarget, {FNode ? FNode->GetName() : WideString()}));
      Y += 2 * H;
    }
    // Taken below the titles, so that the vertical rules do not run through them.
    SectionTop = Y;
    QFont Bold = Normal;
    Bold.setBold(true);
    Canvas->setFont(Bold);
    Line(Y);
    for (int K = 0; K < Cols; ++K)
      WideDrawText(*Canvas, K * W + M, Y + V, W - 2 * M, H, GetCol(K)->GetCaption(),
                   DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    Y += H + 2 * V;
    Line(Y);
    Canvas->setFont(Normal);
    Footer = 0;
    if (PrintFlags & gpPageNumbers) {
      const WideString Text = Format(res::SPrintPage, {Page});
      const int TW = WideTextWidth(*Canvas, Text, DT_SINGLELINE);
      WideTextOut(*Canvas, (PrintWidth - TW) / 2, PrintHeight - H, Text);
      // The number fills the lowest line and another stays clear above it.
      Footer = 2 * H;
    }
  };

  StartPage();
  // A row's texts, fetched once for measuring and painting it (a path is built for each).
  std::vector<WideString> Texts(static_cast<size_t>(std::max(Cols, 0)));
  std::vector<char> Empty(Texts.size()), Fetched(Texts.size());
  std::vector<TPathLayout> Paths(Texts.size());
  for (int R = 0; R < GetRowCount(); ++R) {
    TGridRow& Row = FRows[static_cast<size_t>(R)];
    int RowHeight = 0;
    for (int K = 0; K < Cols; ++K) {
      TGridCol& Col = *GetCol(K);
      const auto C = static_cast<size_t>(K);
      if (const TField* Field = Col.GetField(Row)) {
        // The text stays unfetched, and the null passed on below keeps an earlier row's text in
        // this slot from being used.
        Fetched[C] = false;
        Empty[C] = Field->IsNull();
      } else {
        Texts[C] = Col.GetText(Row);
        Fetched[C] = true;
        Empty[C] = Texts[C].empty();
      }
      // Empty cells add no height: a row of nothing else is just 2 * V high.
      if (Empty[C]) continue;
      SetCellFont(*Canvas, Col, Row);
      RowHeight =
          std::max(RowHeight, MeasureGridCell(*this, Col, Row, *Canvas, W - 2 * M, Fetched[C] ? &Texts[C] : nullptr,
                                              &Paths[C]));
    }
    // With a height of 1000, Footer 40, V 4 and Y 900, a row of 60 needs 968 but has 960, so it
    // moves to the next page.
    if (PrintHeight - Footer < Y + RowHeight + 2 * V) {
      CloseSection();
      StartPage();
    }
    Canvas->setBrush(Qt::NoBrush);
    for (int K = 0; K < Cols; ++K) {
      TGridCol& Col = *GetCol(K);
      const auto C = static_cast<size_t>(K);
      if (Empty[C]) continue;
      // Measuring left the font of the last cell that had text, or a new page the normal one.
      SetCellFont(*Canvas, Col, Row);
      SetCanvasFontColor(*Canvas, clWindowText);
      PaintGridCell(*this, Col, Row, *Canvas, true, RowHeight, W - 2 * M, Y + V, K * W + M,
                    Fetched[C] ? &Texts[C] : nullptr, Fetched[C] ? &Paths[C] : nullptr);
    }
    Canvas->setFont(Normal);
    Y += RowHeight + 2 * V;
    Line(Y);
    // Checked after the row's bottom rule, so a stopped print still ends in a closed table.
    if (Printer.GetStopped()) break;
    Printer.StepProgress();
  }
  CloseSection();
}

void InstallDocumentPrinter() {
  DocumentServices().CreatePrinter = [](TDocument& Document) {
    auto Printer = std::make_shared<TMyPrinter>();
    // The document is held by reference and must outlive the printer's use of this handler.
    Printer->OnPrint = [&Document](TMyPrinter& Page) { Document.PrintGrid(Page); };
    return Printer;
  };
}

}  // namespace ql
