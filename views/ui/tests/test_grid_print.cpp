// The grid printed to PDF and read back with poppler's pdftotext.
#include <gtest/gtest.h>

#include <QPainter>

#include <string>
#include <vector>

#include "core/ui/widgets/printer.h"
#include "views/ui/tests/pdf_text.h"
#include "views/ui/tests/grid_fixture.h"

using namespace ql;
using namespace ql::gridtest;
using ql::test::HavePdfToText;
using ql::test::PdfText;

namespace {

class GridPrint : public GridViewTest {
 protected:
  std::filesystem::path PrintPdf(int Flags, const std::function<void(TMyPrinter&)>& Before = {}) {
    const std::filesystem::path Pdf = Folder / "grid.pdf";
    TMyPrinter Printer(96);
    if (Before) Before(Printer);
    Printer.OnPrint = [&](TMyPrinter& P) { Grid().Print(P, Flags); };
    EXPECT_TRUE(Printer.PrintToPdf(QString::fromStdString(Pdf.string())));
    Pages = Printer.GetPageCount();
    Printed = Printer.GetPrintedCount();
    return Pdf;
  }
  int Pages = 0, Printed = 0;
};

size_t Count(const std::string& Text, const std::string& Word) {
  size_t N = 0;
  for (size_t At = Text.find(Word); At != std::string::npos; At = Text.find(Word, At + 1)) ++N;
  return N;
}

}  // namespace

TEST_F(GridPrint, PrintsTitlesHeaderRowsAndPageNumbers) {
  if (!HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  Show();
  const std::string Text = PdfText(PrintPdf(gpTitles | gpPageNumbers));
  EXPECT_EQ(Pages, 1);
  EXPECT_EQ(Printed, Grid().GetRowCount()) << "one progress step per row";
  EXPECT_NE(Text.find("Project: " + (Folder / "grid.qpr").string()), std::string::npos) << Text;
  EXPECT_NE(Text.find("Target: app.txt"), std::string::npos);
  EXPECT_NE(Text.find("Context"), std::string::npos);
  EXPECT_NE(Text.find("Native"), std::string::npos);
  EXPECT_NE(Text.find("German"), std::string::npos);
  EXPECT_NE(Text.find("Page: 1"), std::string::npos);
  for (const char* Cell : {"Open file", "Datei öffnen", "Dup.Ok1", "Abbrechen", "clRed", "Nothing yet"})
    EXPECT_NE(Text.find(Cell), std::string::npos) << Cell;
  // Every column equally wide: the three headers at a third of the width each.
  const size_t HeaderLine = Text.rfind('\n', Text.find("Context")) + 1;
  const std::string Header = Text.substr(HeaderLine, Text.find('\n', HeaderLine) - HeaderLine);
  const size_t Native = Header.find("Native"), German = Header.find("German");
  ASSERT_NE(German, std::string::npos);
  EXPECT_NEAR(static_cast<double>(German - Native), static_cast<double>(Native - Header.find("Context")), 3.0);
}

TEST_F(GridPrint, TheProjectTitleKeepsTheFoldersCharacters) {
  if (!HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  Show();
  // File names are UTF-8.
  for (const char* Name : {"plain", "\u00DCbersetzungen \u00E9t\u00E9", "\u041F\u0440\u043E\u0435\u043A\u0442/\u0395\u03C1\u03B3\u03B1\u03C3\u03AF\u03B1"}) {
    SCOPED_TRACE(Name);
    const std::filesystem::path Project = Folder / Name / "grid.qpr";
    std::filesystem::create_directories(Project.parent_path());
    Document->SetFileName(Project.string());
    const std::string Text = PdfText(PrintPdf(gpTitles));
    // The page's width may cut the end of the path off.
    const size_t Title = Text.find("Project: " + Folder.string());
    ASSERT_NE(Title, std::string::npos) << Text;
    EXPECT_NE(Text.substr(Title, Text.find('\n', Title) - Title).find(Name), std::string::npos) << Text;
  }
}

TEST_F(GridPrint, ManyRowsRunOverPagesWithTheHeaderOnEach) {
  if (!HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  std::string Project = GridProject;
  std::string Rows;
  for (int I = 0; I < 150; ++I) Rows += "<row name=\"Line" + std::to_string(I) + "\">Line number " + std::to_string(I) + "</row>\n";
  Project.insert(Project.find("    <row name=\"Title\""), Rows);
  Show(Project.c_str());
  const std::string Text = PdfText(PrintPdf(gpTitles | gpPageNumbers));
  ASSERT_GT(Pages, 1);
  EXPECT_EQ(Count(Text, "Target: app.txt"), static_cast<size_t>(Pages)) << "titles on every page";
  EXPECT_EQ(Count(Text, "Context"), static_cast<size_t>(Pages)) << "the header on every page";
  for (int P = 1; P <= Pages; ++P) EXPECT_NE(Text.find("Page: " + std::to_string(P)), std::string::npos) << P;
  EXPECT_NE(Text.find("Line number 149"), std::string::npos);
  EXPECT_EQ(Count(Text, "Line number 7\n") + Count(Text, "Line number 7 "), 1u) << "each row printed once";
}

TEST_F(GridPrint, EmptyGridAndCancelling) {
  if (!HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  Show();
  Grid().GetFilter().NativeText = u"nothing matches this";
  Grid().ReloadRows();
  std::string Text = PdfText(PrintPdf(gpTitles | gpPageNumbers));
  EXPECT_EQ(Pages, 1);
  EXPECT_NE(Text.find("Context"), std::string::npos);
  EXPECT_NE(Text.find("Page: 1"), std::string::npos);

  Grid().GetFilter().Clear();
  Grid().ReloadRows();
  Text = PdfText(PrintPdf(0, [](TMyPrinter& P) {
    P.Progress = std::make_unique<TPrintProgress>();
    P.OnProgress = [](TMyPrinter& Printer) {
      if (Printer.GetPrintedCount() == 2) Printer.Progress->Cancelled = true;
    };
  }));
  EXPECT_EQ(Text.find("Project:"), std::string::npos) << "no titles without the flag";
  EXPECT_EQ(Text.find("Page:"), std::string::npos);
  EXPECT_NE(Text.find("Nothing yet"), std::string::npos);
  EXPECT_NE(Text.find("Dup.Ok1"), std::string::npos) << "the row during which the cancel came";
  EXPECT_EQ(Text.find("Dup.Ok2"), std::string::npos) << "nothing after it";
}
