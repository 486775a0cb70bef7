// Printed pages: the printing code draws each page on a recorded canvas of fixed size in printer
// dots; finished pages go to a printer (a QPrinter, a PDF file in the tests) at the page margins,
// or to a preview.
#pragma once

#include <QPicture>
#include <QSizeF>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPaintDevice;
class QPrinter;

namespace ql {

class TMyPrinter;

// The recorded drawing of a page: in the printer's dots, which the picture's own resolution does
// not tell.
class TPrinterMetafile : public QPicture {
 public:
  explicit TPrinterMetafile(int Resolution) : FResolution(Resolution) {}
  int GetResolution() const { return FResolution; }

 private:
  int FResolution;
};

// Dots per inch of a canvas that draws a printer's page, 0 for any other canvas: sizes given in
// points (fonts, pictures made for the screen) are sized in dots there.
int PrinterDotsPerInch(const QPainter& Canvas);

class TMyPrinterPage {
 public:
  TMyPrinterPage(TMyPrinter& Printer, int Index);
  int GetIndex() const { return FIndex; }
  TMyPrinter& GetPrinter() const { return FPrinter; }
  // The recorded drawing of the page, complete once the page has ended.
  TPrinterMetafile Metafile;

 private:
  TMyPrinter& FPrinter;
  int FIndex;
};

// Takes finished pages instead of the printer.
class IPrintPreview {
 public:
  virtual ~IPrintPreview() = default;
  virtual void PageStarted(TMyPrinterPage& Page) = 0;
  virtual void PageFinished(TMyPrinterPage& Page) = 0;
};

// A cancel flag another thread or a dialog may raise.
struct TPrintProgress {
  std::atomic<bool> Cancelled{false};
};

// The pages a print job prints, counted from 1: Last 0 for every page from First on. Pages
// before First are laid out as they would be (the pages inside keep their content and numbers)
// but not printed, and the job stops once Last is laid out; a preview takes every page.
struct TPrintPageRange {
  int First = 1, Last = 0;
  bool Holds(int Page) const { return Page >= First && (Last == 0 || Page <= Last); }
};

class TMyPrinter {
 public:
  // ScreenDpi 0: the screen's.
  explicit TMyPrinter(int ScreenDpi = 0);
  ~TMyPrinter();
  TMyPrinter(const TMyPrinter&) = delete;
  TMyPrinter& operator=(const TMyPrinter&) = delete;

  static constexpr int PageWidth = 4676;
  static constexpr int PageHeight = 6744;

  bool TestMode = false;  // pages wait 100 ms instead of printing
  std::unique_ptr<TPrintProgress> Progress;
  IPrintPreview* Preview = nullptr;  // not owned
  float MarginLeft = 12.5f, MarginTop = 12.5f, MarginRight = 12.5f, MarginBottom = 12.5f;
  std::function<void(TMyPrinter& Printer)> OnPrint;
  std::function<void(TMyPrinter& Printer)> OnProgress;

  int GetResolution() const { return FResolution; }
  float DotsPerMm() const { return static_cast<float>(FResolution) / 25.4f; }
  int MarginDots(float Millimetres) const;
  int GetPrintWidth() const;
  int GetPrintHeight() const;

  int GetItemCount() const { return FItemCount; }
  void SetItemCount(int Value) { FItemCount = Value; }
  int GetPrintedCount() const { return FPrintedCount; }
  void StepProgress();
  bool GetCancelled() const { return Progress && Progress->Cancelled; }
  // Cancelled, or the job has laid out the last page of its range: printing code ends here.
  bool GetStopped() const { return GetCancelled() || FPastRange; }
  // Of the job running or last run: the pages laid out, and those its device got.
  int GetJobPageCount() const { return FJobPageNumber; }
  int GetJobPagesSent() const { return FJobPages; }

  // The canvas of the current page (nullptr between pages), in printer dots: the page's recording
  // for a preview or in test mode, else the printer itself (no recording played back again).
  QPainter* GetCanvas() const { return FDrawing; }
  TMyPrinterPage* GetCurrentPage() const { return FCurrentPage; }
  int GetPageCount() const { return static_cast<int>(FPages.size()); }
  TMyPrinterPage* GetPage(int Index) const { return FPages.at(static_cast<size_t>(Index)).get(); }

  void BeginPage();
  void EndPage();
  void NewPage() {
    EndPage();
    BeginPage();
  }
  void PrintPage(TMyPrinterPage& Page);

  // The pages chosen on Printer (in its dialog): its range of pages, else every page.
  static TPrintPageRange ChosenPages(const QPrinter& Printer);

  // A whole print job on Printer: the first page, OnPrint, the last page, of the pages chosen on
  // the printer (its page range). The printer is set to this resolution and full-page
  // coordinates, and started with the first page it gets: a range past the last page starts
  // nothing (GetJobPagesSent 0). Answers false when the printer cannot start.
  bool Print(QPrinter& Printer);
  // Prints to a PDF file of A4 pages (or pages PagePoints large), written by our own writer
  // (printers and the preview keep Qt's); the file replaces FileName only once it is complete,
  // and not at all when no page of the range exists.
  bool PrintToPdf(const QString& FileName);
  bool PrintToPdf(const QString& FileName, const QSizeF& PagePoints, TPrintPageRange Pages = {});

 private:
  int FResolution;
  int FItemCount = 0;
  int FPrintedCount = 0;
  int FJobPages = 0;  // the pages the running job has sent to its device
  int FJobPageNumber = 0;  // of the page in hand, from 1
  TPrintPageRange FJobRange;
  bool FSkipping = false;  // the page in hand is outside the job's range
  bool FPastRange = false;  // the page in hand comes after the job's range
  bool FStartFailed = false;  // the device would not start
  QPainter* FJobCanvas = nullptr;  // the job's painter, begun on the device with its first page
  std::unique_ptr<QPainter> FCanvas;  // the page's recording
  QPainter* FDrawing = nullptr;        // FCanvas, or the printer's painter
  TMyPrinterPage* FCurrentPage = nullptr;
  std::vector<std::unique_ptr<TMyPrinterPage>> FPages;
  // A print job on Device, which NewPage moves to its next page.
  bool RunJob(QPaintDevice& Device, const std::function<void()>& NewPage, TPrintPageRange Pages);
  QPainter* FPrinterCanvas = nullptr;  // during a job
  QPaintDevice* FDevice = nullptr;
  std::function<void()> FNewPage;
};

}  // namespace ql
