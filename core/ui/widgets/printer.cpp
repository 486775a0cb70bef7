#include "core/ui/widgets/printer.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/ui/font_metrics.h"
#include "core/ui/pdf_writer.h"

namespace ql {

// Printer dots are six and a quarter screen pixels: 600 dpi on a 96 dpi screen.
TMyPrinter::TMyPrinter(int ScreenDpi)
    : FResolution(static_cast<int>(std::nearbyint((ScreenDpi > 0 ? ScreenDpi : ScreenPixelsPerInchY()) * 6.25))) {}

TMyPrinter::~TMyPrinter() {
  FDrawing = nullptr;
  FCanvas.reset();
  FPages.clear();
}

int TMyPrinter::MarginDots(float Millimetres) const { return static_cast<int>(std::nearbyint(DotsPerMm() * Millimetres)); }

int PrinterDotsPerInch(const QPainter& Canvas) {
  if (const auto* Page = dynamic_cast<const TPrinterMetafile*>(Canvas.device())) return Page->GetResolution();
  if (const auto* Printer = dynamic_cast<const QPrinter*>(Canvas.device())) return Printer->resolution();
  if (const auto* Pdf = dynamic_cast<const TPdfWriter*>(Canvas.device())) return Pdf->GetResolution();
  return 0;
}

TMyPrinterPage::TMyPrinterPage(TMyPrinter& Printer, int Index)
    : Metafile(Printer.GetResolution()), FPrinter(Printer), FIndex(Index) {}

int TMyPrinter::GetPrintWidth() const { return PageWidth - MarginDots(MarginLeft) - MarginDots(MarginRight); }

int TMyPrinter::GetPrintHeight() const { return PageHeight - MarginDots(MarginTop) - MarginDots(MarginBottom); }

void TMyPrinter::StepProgress() {
  ++FPrintedCount;
  if (OnProgress) OnProgress(*this);
}

void TMyPrinter::BeginPage() {
  if (FDrawing) EndPage();
  FPages.push_back(std::make_unique<TMyPrinterPage>(*this, GetPageCount()));
  FCurrentPage = FPages.back().get();
  // A page the job leaves out is laid out on a recording that goes once the page ends.
  const bool InJob = FJobCanvas && !Preview;
  FSkipping = InJob && !FJobRange.Holds(++FJobPageNumber);
  if (InJob && FJobRange.Last > 0 && FJobPageNumber > FJobRange.Last) FPastRange = true;
  // The device starts with the first page it gets, so that a range past the end starts nothing.
  if (InJob && FStartFailed) {
    FSkipping = true;
  } else if (InJob && !FSkipping && !FPrinterCanvas) {
    if (FJobCanvas->begin(FDevice)) {
      FPrinterCanvas = FJobCanvas;
    } else {
      FStartFailed = true;
      FPastRange = true;
      FSkipping = true;
    }
  }
  // Straight onto the printer while nothing else takes the pages: a recording played back costs
  // as much again as drawing it (every text laid out twice).
  if (FPrinterCanvas && !Preview && !TestMode && !FSkipping) {
    if (FJobPages++ > 0) FNewPage();
    FPrinterCanvas->save();
    FPrinterCanvas->translate(MarginDots(MarginLeft), MarginDots(MarginTop));
    FDrawing = FPrinterCanvas;
  } else {
    FCurrentPage->Metafile.setBoundingRect(QRect(0, 0, PageWidth, PageHeight));
    FCanvas = std::make_unique<QPainter>(&FCurrentPage->Metafile);
    FDrawing = FCanvas.get();
  }
  FDrawing->setBrush(Qt::NoBrush);
  // Arial 10 at the printer's resolution, in dots.
  QFont Font(QStringLiteral("Arial"));
  Font.setPixelSize(static_cast<int>(std::nearbyint(10.0 * FResolution / 72.0)));
  FDrawing->setFont(Font);
  if (Preview) Preview->PageStarted(*FCurrentPage);
}

void TMyPrinter::EndPage() {
  if (!FDrawing) return;
  if (!FCanvas) {
    FPrinterCanvas->restore();
    FDrawing = nullptr;
    return;
  }
  FCanvas->end();
  FCanvas.reset();
  FDrawing = nullptr;
  if (FSkipping) {
    FSkipping = false;
    FCurrentPage->Metafile = TPrinterMetafile(FResolution);
    return;
  }
  if (Preview)
    Preview->PageFinished(*FCurrentPage);
  else
    PrintPage(*FCurrentPage);
}

void TMyPrinter::PrintPage(TMyPrinterPage& Page) {
  if (TestMode) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return;
  }
  if (!FPrinterCanvas) return;
  if (FJobPages++ > 0) FNewPage();
  // A recorded picture plays back scaled from its own resolution to the device's; the page is in
  // printer dots already.
  FPrinterCanvas->save();
  FPrinterCanvas->translate(MarginDots(MarginLeft), MarginDots(MarginTop));
  FPrinterCanvas->scale(static_cast<qreal>(Page.Metafile.logicalDpiX()) / FDevice->logicalDpiX(),
                        static_cast<qreal>(Page.Metafile.logicalDpiY()) / FDevice->logicalDpiY());
  FPrinterCanvas->drawPicture(0, 0, Page.Metafile);
  FPrinterCanvas->restore();
}

TPrintPageRange TMyPrinter::ChosenPages(const QPrinter& Printer) {
  if (Printer.printRange() != QPrinter::PageRange || Printer.fromPage() <= 0) return {};
  return {Printer.fromPage(), std::max(Printer.toPage(), Printer.fromPage())};
}

bool TMyPrinter::Print(QPrinter& Printer) {
  Printer.setResolution(FResolution);
  Printer.setFullPage(true);
  return RunJob(Printer, [&Printer] { Printer.newPage(); }, ChosenPages(Printer));
}

bool TMyPrinter::RunJob(QPaintDevice& Device, const std::function<void()>& NewPage, TPrintPageRange Pages) {
  QPainter Canvas;
  FDevice = &Device;
  FNewPage = NewPage;
  FJobCanvas = &Canvas;
  FPrinterCanvas = nullptr;
  FStartFailed = false;
  FPastRange = false;
  // A preview takes every page: the device starts at once, as it gets none of them.
  if (Preview) {
    if (!Canvas.begin(&Device)) {
      FJobCanvas = nullptr;
      return false;
    }
    FPrinterCanvas = &Canvas;
  }
  // A job counts its own rows and starts on its own first page, whatever jobs came before.
  FPrintedCount = 0;
  FJobPages = 0;
  FJobPageNumber = 0;
  FJobRange = Pages;
  // However the job ends (OnPrint may raise), nothing of it is kept: neither the device nor its
  // painter, which is gone with this call, nor a page left open.
  struct TJobEnd {
    TMyPrinter& Self;
    ~TJobEnd() {
      Self.FCanvas.reset();
      Self.FDrawing = nullptr;
      Self.FPrinterCanvas = nullptr;
      Self.FJobCanvas = nullptr;
      Self.FPastRange = false;
      Self.FDevice = nullptr;
      Self.FNewPage = nullptr;
      Self.FJobRange = {};
      Self.FSkipping = false;
    }
  } JobEnd{*this};
  BeginPage();
  if (OnPrint) OnPrint(*this);
  EndPage();
  if (FStartFailed) return false;
  return !Canvas.isActive() || Canvas.end();
}

bool TMyPrinter::PrintToPdf(const QString& FileName) {
  // Whole points, as Qt's printer gives the page.
  return PrintToPdf(FileName, QSizeF(QPageSize(QPageSize::A4).sizePoints()));
}

bool TMyPrinter::PrintToPdf(const QString& FileName, const QSizeF& PagePoints, TPrintPageRange Pages) {
  TPdfWriter Writer(FResolution, PagePoints);
  if (Writer.Open(FileName.toStdString()) != 0) return false;
  if (!RunJob(Writer, [&Writer] { Writer.NewPage(); }, Pages)) return false;
  // No page of the range: the file stays as it was.
  if (FJobPages == 0) return true;
  return Writer.Finish();
}

}  // namespace ql
