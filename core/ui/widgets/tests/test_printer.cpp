// Printed pages: the page geometry in printer dots, page breaks, the preview and test mode, and
// a printout to PDF read back by poppler's pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/ui/widgets/printer.h"
#include "platform/process.h"
#include "offscreen_app.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// A peer tool's standard output; empty when it cannot run.
std::string Peer(const std::string& Tool, std::vector<std::string> Arguments) {
  TProcessOptions Options;
  Options.Program = Tool;
  Options.Arguments = std::move(Arguments);
  Options.Capture = true;
  return RunProcess(Options).Output;
}

bool HavePoppler() {
  TProcessOptions Options;
  Options.Program = "pdfinfo";
  Options.Arguments = {"-v"};
  Options.DiscardOutput = true;
  return RunProcess(Options).StartError == 0;
}

TEST(Printer, PageGeometryFollowsTheScreenResolution) {
  struct TCase {
    int ScreenDpi, Resolution, Margin, PrintWidth, PrintHeight;
  };
  for (const TCase& C : {TCase{96, 600, 295, 4086, 6154}, TCase{120, 750, 369, 3938, 6006}}) {
    TMyPrinter Printer(C.ScreenDpi);
    EXPECT_EQ(Printer.GetResolution(), C.Resolution) << C.ScreenDpi;
    EXPECT_EQ(Printer.MarginDots(Printer.MarginLeft), C.Margin) << C.ScreenDpi;
    EXPECT_EQ(Printer.GetPrintWidth(), C.PrintWidth) << C.ScreenDpi;
    EXPECT_EQ(Printer.GetPrintHeight(), C.PrintHeight) << C.ScreenDpi;
  }
  EXPECT_NEAR(TMyPrinter(96).DotsPerMm(), 23.622047f, 1e-5);
}

// Three pages, each with its number near the top and a box over the printable area.
void PrintThreePages(TMyPrinter& Printer) {
  Printer.SetItemCount(3);
  for (int I = 1; I <= 3; ++I) {
    if (I > 1) Printer.NewPage();
    QPainter& Canvas = *Printer.GetCanvas();
    Canvas.drawText(QPoint(100, 300), QStringLiteral("Page %1 of the printout").arg(I));
    Canvas.drawRect(QRect(0, 0, Printer.GetPrintWidth() - 1, Printer.GetPrintHeight() - 1));
    Printer.StepProgress();
    if (Printer.GetCancelled()) return;
  }
}

class PrintToPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureOffscreenApp();
    Pdf = fs::temp_directory_path() / ("ql_printout_" + std::to_string(::getpid()) + ".pdf");
  }
  void TearDown() override { fs::remove(Pdf); }
  fs::path Pdf;
};

TEST_F(PrintToPdf, PagesReachThePdfWithTheirText) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TMyPrinter Printer(96);
  int Steps = 0;
  Printer.OnPrint = PrintThreePages;
  Printer.OnProgress = [&](TMyPrinter& Sender) { Steps = Sender.GetPrintedCount(); };
  ASSERT_TRUE(Printer.PrintToPdf(QString::fromStdString(Pdf.string())));
  EXPECT_EQ(Steps, 3);
  EXPECT_EQ(Printer.GetPageCount(), 3);
  const std::string Info = Peer("pdfinfo", {Pdf.string()});
  EXPECT_NE(Info.find("Pages:           3"), std::string::npos) << Info;
  EXPECT_NE(Info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << Info;
  // One page per page, each with its own text.
  for (int I = 1; I <= 3; ++I) {
    const std::string Text =
        Peer("pdftotext", {"-f", std::to_string(I), "-l", std::to_string(I), Pdf.string(), "-"});
    EXPECT_NE(Text.find("Page " + std::to_string(I) + " of the printout"), std::string::npos) << Text;
  }
  // The text sits at the margins: 295 + 100 dots from the left is 47.4 points.
  const std::string Box = Peer("pdftotext", {"-bbox", "-f", "1", "-l", "1", Pdf.string(), "-"});
  const size_t Word = Box.find(">Page<");
  ASSERT_NE(Word, std::string::npos) << Box;
  const size_t XMin = Box.rfind("xMin=\"", Word);
  ASSERT_NE(XMin, std::string::npos);
  EXPECT_NEAR(std::stod(Box.substr(XMin + 6)), (295 + 100) * 72.0 / 600, 1.5);
}

class TRecordingPreview : public IPrintPreview {
 public:
  std::vector<std::string> Events;
  void PageStarted(TMyPrinterPage& Page) override { Events.push_back("start " + std::to_string(Page.GetIndex())); }
  void PageFinished(TMyPrinterPage& Page) override { Events.push_back("end " + std::to_string(Page.GetIndex())); }
};

TEST_F(PrintToPdf, APreviewTakesThePagesInsteadOfThePrinter) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TMyPrinter Printer(96);
  TRecordingPreview Preview;
  Printer.Preview = &Preview;
  Printer.OnPrint = PrintThreePages;
  ASSERT_TRUE(Printer.PrintToPdf(QString::fromStdString(Pdf.string())));
  EXPECT_EQ(Preview.Events, (std::vector<std::string>{"start 0", "end 0", "start 1", "end 1", "start 2", "end 2"}));
  EXPECT_EQ(Peer("pdftotext", {Pdf.string(), "-"}).find("Page"), std::string::npos);
  // The recorded pages are there for the preview to show.
  EXPECT_FALSE(Printer.GetPage(2)->Metafile.isNull());
}

TEST_F(PrintToPdf, TestModeAndCancellingKeepPagesFromThePrinter) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  TMyPrinter Printer(96);
  Printer.TestMode = true;
  Printer.OnPrint = PrintThreePages;
  ASSERT_TRUE(Printer.PrintToPdf(QString::fromStdString(Pdf.string())));
  EXPECT_EQ(Printer.GetPageCount(), 3);
  EXPECT_EQ(Peer("pdftotext", {Pdf.string(), "-"}).find("Page"), std::string::npos);

  TMyPrinter Cancelled(96);
  Cancelled.Progress = std::make_unique<TPrintProgress>();
  Cancelled.Progress->Cancelled = true;
  Cancelled.OnPrint = PrintThreePages;
  ASSERT_TRUE(Cancelled.PrintToPdf(QString::fromStdString(Pdf.string())));
  EXPECT_EQ(Cancelled.GetPrintedCount(), 1);
  EXPECT_NE(Peer("pdfinfo", {Pdf.string()}).find("Pages:           1"), std::string::npos);
}

// A printout that fails half-way keeps nothing of its job: no open page, no printer or painter
// that later pages would be drawn on.
TEST_F(PrintToPdf, AFailedPrintoutKeepsNothingOfItsJob) {
  TMyPrinter Printer(96);
  Printer.OnPrint = [](TMyPrinter& Sender) {
    Sender.GetCanvas()->drawText(QPoint(100, 300), QStringLiteral("first page"));
    Sender.NewPage();
    throw std::runtime_error("the printout failed");
  };
  EXPECT_THROW(Printer.PrintToPdf(QString::fromStdString(Pdf.string())), std::runtime_error);
  ASSERT_EQ(Printer.GetCanvas(), nullptr) << "the open page is closed";
  EXPECT_EQ(Printer.GetPageCount(), 2);
  // A page drawn afterwards, outside any job, reaches no printer.
  Printer.OnPrint = nullptr;
  Printer.BeginPage();
  Printer.GetCanvas()->drawText(QPoint(100, 300), QStringLiteral("later"));
  Printer.EndPage();
  EXPECT_EQ(Printer.GetPageCount(), 3);
  // And the next jobs print as usual: from their own first page, counting their own rows.
  Printer.OnPrint = PrintThreePages;
  for (int Job = 1; Job <= 2; ++Job) {
    SCOPED_TRACE(Job);
    EXPECT_TRUE(Printer.PrintToPdf(QString::fromStdString(Pdf.string())));
    EXPECT_EQ(Printer.GetPrintedCount(), 3);
    if (!HavePoppler()) continue;
    EXPECT_NE(Peer("pdfinfo", {Pdf.string()}).find("Pages:           3"), std::string::npos);
    EXPECT_NE(Peer("pdftotext", {"-f", "1", "-l", "1", Pdf.string(), "-"}).find("Page 1 of the printout"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace ql
