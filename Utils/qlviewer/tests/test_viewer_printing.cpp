// Printing from the viewer's File menu shows how many rows are printed and takes a Cancel, which
// stops the job after the row in hand and says how far it came.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "Utils/qlviewer/tests/viewer_test_support.h"
#include "core/ui/widgets/printer.h"
#include "document/document.h"
#include "views/ui/tests/pdf_text.h"

namespace ql::viewertest {
namespace {

// A project of Rows string rows in one ini node.
void WriteRows(const std::filesystem::path& File, int Rows) {
  std::ofstream Out(File, std::ios::binary);
  Out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<document name=\"All\" class=\"TDocument\" version=\"6.2.21\">\n"
         "  <lang id=\"de\"/>\n  <target name=\"app.ini\" class=\"TIniTarget\" filename=\"app.ini\">\n"
         "    <node name=\"Texts\" class=\"TIniNode\">\n";
  for (int R = 0; R < Rows; ++R)
    Out << "      <row name=\"Text" << R << "\"><native>Hello world, number " << R
        << "</native><lang id=\"de\" status=\"3\">Hallo Welt, Nummer " << R << "</lang></row>\n";
  Out << "    </node>\n  </target>\n</document>\n";
}

// The print dialog's answer: a PDF file, in colour (the program's writer) or grey (Qt's), of Range.
std::function<bool(QPrinter&)> PdfAnswer(const std::filesystem::path& Pdf, QPrinter::ColorMode Color,
                                         QPrinter::PrintRange Range, int From, int To) {
  return [=](QPrinter& Printer) {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(Pdf.string()));
    Printer.setColorMode(Color);
    Printer.setPrintRange(Range);
    Printer.setFromTo(From, To);
    return true;
  };
}

// The viewer shown with a project of Rows rows in Folder open and its whole project selected.
bool ShowRows(TTestViewer& Viewer, const std::filesystem::path& Folder, int Rows) {
  WriteRows(Folder / "rows.qpr", Rows);
  WriteBytes(Folder / "app.ini", "");
  Viewer.show();
  if (!Viewer.OpenProject(Folder / "rows.qpr")) return false;
  Viewer.GetDocument()->SelectNode(Viewer.GetDocument());
  return true;
}

TEST(ViewerPrinting, ThePrintShowsItsProgressAndStopsOnCancel) {
  const std::filesystem::path Folder = TestFolder();
  // Enough rows for the print to outlast the dialog's delay (a quarter of a second).
  constexpr int Rows = 20000;
  TTestViewer Viewer;
  ASSERT_TRUE(ShowRows(Viewer, Folder, Rows));
  Viewer.PdfAnswer = Folder / "rows.pdf";

  // The dialog, once it shows: its count of rows, then Cancel (Cancel: false lets the job run on).
  struct TSeen {
    bool Shown = false;
    int Maximum = 0, Value = 0;
  };
  const auto Watch = [](TSeen& Seen, bool Cancel) {
    auto* Timer = new QTimer(qApp);
    QObject::connect(Timer, &QTimer::timeout, Timer, [Timer, &Seen, Cancel] {
      auto* Dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
      if (!Dialog || !Dialog->isVisible() || Dialog->value() <= 0) return;
      Seen = {true, Dialog->maximum(), Dialog->value()};
      if (!Cancel) return;
      Timer->stop();
      Timer->deleteLater();
      Dialog->cancel();
    });
    Timer->start(5);
    return Timer;
  };
  TSeen Cancelled;
  Watch(Cancelled, true);
  EXPECT_TRUE(Viewer.PrintToPdfCommand());
  ASSERT_TRUE(Cancelled.Shown) << "no progress dialog";
  EXPECT_EQ(Cancelled.Maximum, Rows);
  const QString Said = Viewer.statusBar()->currentMessage();
  EXPECT_TRUE(Said.startsWith(QStringLiteral("Printing stopped after "))) << Said.toStdString();
  EXPECT_TRUE(Said.endsWith(QStringLiteral(" of 20000 rows."))) << Said.toStdString();
  EXPECT_LT(Said.mid(23).section(QLatin1Char(' '), 0, 0).toInt(), Rows);
  EXPECT_TRUE(std::filesystem::exists(Viewer.PdfAnswer)) << "the pages so far are closed";

  // Not cancelled: every row, nothing said.
  Viewer.statusBar()->clearMessage();
  TSeen Whole;
  QTimer* Timer = Watch(Whole, false);
  EXPECT_TRUE(Viewer.PrintToPdfCommand());
  delete Timer;
  EXPECT_TRUE(Whole.Shown);
  EXPECT_EQ(Viewer.statusBar()->currentMessage(), QString());
  EXPECT_EQ(Viewer.Errors, std::vector<WideString>{});
  testfiles::RemoveTestFolder(Folder);
}

TEST(ViewerPrinting, APdfFileChosenInThePrintDialogIsWrittenAsPrintToPdfWritesIt) {
  const std::filesystem::path Folder = TestFolder();
  TTestViewer Viewer;
  ASSERT_TRUE(ShowRows(Viewer, Folder, 300));
  Viewer.PdfAnswer = Folder / "direct.pdf";
  ASSERT_TRUE(Viewer.PrintToPdfCommand());
  const std::string Direct = ReadBytes(Viewer.PdfAnswer);
  QMenu& File = *Viewer.GetFileMenu();
  emit File.aboutToShow();
  QAction* Print = FindMenuEntry(File, {"&Print..."});
  ASSERT_NE(Print, nullptr);

  const struct {
    const char* Name;
    QPageSize::PageSizeId Paper;
    QPageLayout::Orientation Orientation;
    QPrinter::ColorMode Color;
    const char* MediaBox;  // the paper as the program's writer gives it
    bool Ours;          // the program's writer, else Qt's printer
    bool AsPrintToPdf;  // byte for byte
  } Cases[] = {
      {"A4", QPageSize::A4, QPageLayout::Portrait, QPrinter::Color, "/MediaBox [0 0 595 842]", true, true},
      {"Letter, landscape", QPageSize::Letter, QPageLayout::Landscape, QPrinter::Color, "/MediaBox [0 0 792 612]", true,
       false},
      {"grey", QPageSize::A4, QPageLayout::Portrait, QPrinter::GrayScale, nullptr, false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::filesystem::path Pdf = Folder / (std::string(C.Name) + ".pdf");
    Viewer.PrinterAnswer = [&](QPrinter& Printer) {
      Printer.setOutputFormat(QPrinter::PdfFormat);
      Printer.setOutputFileName(QString::fromStdString(Pdf.string()));
      Printer.setPageSize(QPageSize(C.Paper));
      Printer.setPageOrientation(C.Orientation);
      Printer.setColorMode(C.Color);
      return true;
    };
    Print->trigger();
    ASSERT_TRUE(std::filesystem::exists(Pdf));
    const std::string Written = ReadBytes(Pdf);
    if (C.MediaBox) {
      EXPECT_NE(Written.find(C.MediaBox), std::string::npos);
    }
    if (C.AsPrintToPdf) {
      EXPECT_TRUE(Written == Direct);
    }
    // Qt's printer names itself in the file; the program's writer does not.
    EXPECT_EQ(Written.find("/Producer ") == std::string::npos, C.Ours);
  }
  EXPECT_EQ(Viewer.Errors, std::vector<WideString>{});
  testfiles::RemoveTestFolder(Folder);
}

// File > Print... of the viewer shown with Rows rows (ShowRows); nullptr when either fails.
QAction* PrintEntryOfRows(TTestViewer& Viewer, const std::filesystem::path& Folder, int Rows) {
  if (!ShowRows(Viewer, Folder, Rows)) return nullptr;
  QMenu& File = *Viewer.GetFileMenu();
  emit File.aboutToShow();
  return FindMenuEntry(File, {"&Print..."});
}

// The pages of a printed PDF file as pdftotext reads them.
std::vector<std::string> PrintedPages(const std::filesystem::path& Pdf) {
  std::vector<std::string> Pages;
  std::istringstream Text(test::PdfText(Pdf));
  for (std::string Page; std::getline(Text, Page, '\f');) Pages.push_back(Page);
  // The text ends with a form feed after its last page.
  if (!Pages.empty() && Pages.back().find_first_not_of(" \n") == std::string::npos) Pages.pop_back();
  return Pages;
}

// The pages chosen in the print dialog are the pages printed, by either writer: each as it is
// in the whole print, with its own number.
TEST(ViewerPrinting, OnlyThePagesChosenInThePrintDialogArePrinted) {
  if (!test::HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  const std::filesystem::path Folder = TestFolder();
  TTestViewer Viewer;
  QAction* Print = PrintEntryOfRows(Viewer, Folder, 300);
  ASSERT_NE(Print, nullptr);
  const auto Answer = [&](const std::filesystem::path& Pdf, QPrinter::ColorMode Color, QPrinter::PrintRange Range,
                          int From, int To) { Viewer.PrinterAnswer = PdfAnswer(Pdf, Color, Range, From, To); };
  // Every page, by each writer.
  std::map<QPrinter::ColorMode, std::vector<std::string>> Whole;
  for (const QPrinter::ColorMode Color : {QPrinter::Color, QPrinter::GrayScale}) {
    const std::filesystem::path Pdf = Folder / (Color == QPrinter::Color ? "whole.pdf" : "whole grey.pdf");
    Answer(Pdf, Color, QPrinter::AllPages, 0, 0);
    Print->trigger();
    Whole[Color] = PrintedPages(Pdf);
  }
  const int Count = static_cast<int>(Whole[QPrinter::Color].size());
  ASSERT_GE(Count, 4) << "too few pages to choose from";
  ASSERT_EQ(Whole[QPrinter::GrayScale].size(), Whole[QPrinter::Color].size());

  const struct {
    const char* Name;
    QPrinter::PrintRange Range;
    int From, To;  // as the dialog sets them
    QPrinter::ColorMode Color;  // grey goes through Qt's printer
    int First, Last;  // the pages of the whole print expected, from 1
  } Cases[] = {
      {"pages 2 to 3", QPrinter::PageRange, 2, 3, QPrinter::Color, 2, 3},
      {"pages 2 to 3, grey", QPrinter::PageRange, 2, 3, QPrinter::GrayScale, 2, 3},
      {"the first page", QPrinter::PageRange, 1, 1, QPrinter::Color, 1, 1},
      {"the last page", QPrinter::PageRange, Count, Count, QPrinter::Color, Count, Count},
      {"page 3 to past the end", QPrinter::PageRange, 3, Count + 50, QPrinter::Color, 3, Count},
      {"page 3 to past the end, grey", QPrinter::PageRange, 3, Count + 50, QPrinter::GrayScale, 3, Count},
      {"a range without numbers", QPrinter::PageRange, 0, 0, QPrinter::Color, 1, Count},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::filesystem::path Pdf = Folder / (std::string(C.Name) + ".pdf");
    Answer(Pdf, C.Color, C.Range, C.From, C.To);
    Print->trigger();
    ASSERT_TRUE(std::filesystem::exists(Pdf));
    // Qt's printer names itself in the file; the program's writer does not.
    EXPECT_EQ(ReadBytes(Pdf).find("/Producer ") == std::string::npos, C.Color == QPrinter::Color);
    const std::vector<std::string> Got = PrintedPages(Pdf);
    const std::vector<std::string>& Pages = Whole[C.Color];
    const std::vector<std::string> Expected(Pages.begin() + (C.First - 1), Pages.begin() + C.Last);
    ASSERT_EQ(Got.size(), Expected.size());
    for (size_t I = 0; I < Got.size(); ++I) EXPECT_EQ(Got[I], Expected[I]) << "page " << C.First + I;
  }
  EXPECT_EQ(Viewer.Errors, std::vector<WideString>{});
  testfiles::RemoveTestFolder(Folder);
}

// A range wholly past the last page says so and prints nothing, by either writer: no file is
// made and one already there stays as it was. A range that ends early stops laying out pages
// after its last one.
TEST(ViewerPrinting, ARangePastTheLastPageSaysSoAndPrintsNothing) {
  const std::filesystem::path Folder = TestFolder();
  TTestViewer Viewer;
  QAction* Print = PrintEntryOfRows(Viewer, Folder, 300);
  ASSERT_NE(Print, nullptr);
  const auto Answer = [&](const std::filesystem::path& Pdf, QPrinter::ColorMode Color, int From, int To) {
    Viewer.PrinterAnswer = PdfAnswer(Pdf, Color, QPrinter::PageRange, From, To);
  };
  Answer(Folder / "whole.pdf", QPrinter::Color, 1, 9999);
  Print->trigger();
  TMyPrinter& Printer = *Viewer.GetDocument()->GetPrinter();
  const int Count = Printer.GetJobPageCount();
  ASSERT_GE(Count, 4);
  ASSERT_EQ(Printer.GetJobPagesSent(), Count);
  ASSERT_EQ(Viewer.Errors, std::vector<WideString>{});

  const struct {
    const char* Name;
    QPrinter::ColorMode Color;  // grey goes through Qt's printer
    bool FileBefore;
    int From, To;
  } Cases[] = {
      {"own writer", QPrinter::Color, false, Count + 1, Count + 5},
      {"own writer over a file", QPrinter::Color, true, Count + 2, Count + 2},
      {"Qt's printer", QPrinter::GrayScale, false, Count + 1, Count + 5},
      {"Qt's printer over a file", QPrinter::GrayScale, true, Count + 3, Count + 9},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::filesystem::path Pdf = Folder / (std::string(C.Name) + ".pdf");
    if (C.FileBefore) WriteBytes(Pdf, "kept");
    Viewer.Errors.clear();
    Answer(Pdf, C.Color, C.From, C.To);
    Print->trigger();
    EXPECT_EQ(Printer.GetJobPagesSent(), 0);
    EXPECT_EQ(Viewer.Errors, std::vector<WideString>{Utf8ToWide(
                                 "The print has " + std::to_string(Count) + " pages: pages " + std::to_string(C.From) +
                                 " to " + std::to_string(C.To) + " do not exist. Nothing was printed.")});
    if (C.FileBefore)
      EXPECT_EQ(ReadBytes(Pdf), "kept");
    else
      EXPECT_FALSE(std::filesystem::exists(Pdf));
  }

  for (const QPrinter::ColorMode Color : {QPrinter::Color, QPrinter::GrayScale}) {
    SCOPED_TRACE(Color == QPrinter::Color ? "early end, own writer" : "early end, Qt's printer");
    Viewer.Errors.clear();
    Answer(Folder / "first two.pdf", Color, 1, 2);
    Print->trigger();
    EXPECT_EQ(Printer.GetJobPagesSent(), 2);
    // The page after the range is begun, and the rows stop there.
    EXPECT_EQ(Printer.GetJobPageCount(), 3);
    EXPECT_EQ(Viewer.Errors, std::vector<WideString>{});
  }
  testfiles::RemoveTestFolder(Folder);
}

}  // namespace
}  // namespace ql::viewertest
