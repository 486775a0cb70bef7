// The grid's rows printed as a ruled table: every visible column equally wide, the column header
// (and, on request, the project and target titles) on every page, page numbers at the bottom.
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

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

void TGrid::Print(TMyPrinter& Printer, int PrintFlags) {
  if (!Printer.GetCanvas()) Printer.BeginPage();
  QPainter* Canvas = Printer.GetCanvas();
  if (!Canvas) return;
  FPrintDpi = Printer.GetResolution();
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
  const int W = Cols > 0 ? static_cast<int>(std::nearbyint(static_cast<double>(PrintWidth) / Cols)) : PrintWidth;
  Printer.SetItemCount(GetRowCount());

  int Y = 0, Page = 0, SectionTop = 0, Footer = 0;
  const auto Line = [&](int At) {
    Canvas->setPen(QPen(Qt::black, 0));
    Canvas->drawLine(0, At, PrintWidth, At);
  };
  const auto CloseSection = [&] {
    Canvas->setPen(QPen(Qt::black, 0));
    for (int K = 0; K <= Cols; ++K) Canvas->drawLine(K * W, SectionTop, K * W, Y);
  };
  const auto StartPage = [&] {
    Y = 0;
    ++Page;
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
      Footer = 2 * H;
    }
  };

  StartPage();
  for (int R = 0; R < GetRowCount(); ++R) {
    TGridRow& Row = FRows[static_cast<size_t>(R)];
    int RowHeight = 0;
    for (int K = 0; K < Cols; ++K) {
      TGridCol& Col = *GetCol(K);
      if (IsCellEmpty(Col, Row)) continue;
      SetCellFont(*Canvas, Col, Row);
      RowHeight = std::max(RowHeight, MeasureGridCell(*this, Col, Row, *Canvas, W - 2 * M));
    }
    if (PrintHeight - Footer < Y + RowHeight + 2 * V) {
      CloseSection();
      StartPage();
    }
    Canvas->setBrush(Qt::NoBrush);
    for (int K = 0; K < Cols; ++K) {
      TGridCol& Col = *GetCol(K);
      if (IsCellEmpty(Col, Row)) continue;
      SetCellFont(*Canvas, Col, Row);
      SetCanvasFontColor(*Canvas, clWindowText);
      PaintGridCell(*this, Col, Row, *Canvas, true, RowHeight, W - 2 * M, Y + V, K * W + M);
    }
    Canvas->setFont(Normal);
    Y += RowHeight + 2 * V;
    Line(Y);
    if (Printer.GetCancelled()) break;
    Printer.StepProgress();
  }
  CloseSection();
}

void InstallDocumentPrinter() {
  DocumentServices().CreatePrinter = [](TDocument& Document) {
    auto Printer = std::make_shared<TMyPrinter>();
    Printer->OnPrint = [&Document](TMyPrinter& Page) { Document.PrintGrid(Page); };
    return Printer;
  };
}

}  // namespace ql
