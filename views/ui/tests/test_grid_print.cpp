// The grid printed to PDF and read back with poppler's pdftotext.
#include <gtest/gtest.h>

#include <QPainter>
// An earlier test of the same unit may have brought X11's macros in.
#ifdef GrayScale
#undef GrayScale
#endif
#include <QPrinter>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

#include <string>
#include <vector>

#include "core/tests/test_peer_tools.h"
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
  // The title holds the project's path, cut where the page ends (the temporary folder's path may
  // be long).
  const std::string Title = "Project: " + (Folder / "grid.qpr").string();
  const size_t At = Text.find("Project: /");
  ASSERT_NE(At, std::string::npos) << Text;
  const std::string Printed = Text.substr(At, Text.find('\n', At) - At);
  EXPECT_EQ(Title.substr(0, Printed.size()), Printed) << Text;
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
  // The page's width cuts a long path's end off, so the names go under a folder of a short path
  // whatever the temporary folder's (TMPDIR) is.
  std::string Short = "/tmp/qlgpXXXXXX";
  ASSERT_NE(::mkdtemp(Short.data()), nullptr) << std::strerror(errno);
  struct TRemove {
    std::filesystem::path Path;
    ~TRemove() { std::filesystem::remove_all(Path); }
  } Remove{Short};
  // File names are UTF-8.
  for (const char* Name : {"plain", "\u00DCbersetzungen \u00E9t\u00E9", "\u041F\u0440\u043E\u0435\u043A\u0442/\u0395\u03C1\u03B3\u03B1\u03C3\u03AF\u03B1"}) {
    SCOPED_TRACE(Name);
    const std::filesystem::path Project = std::filesystem::path(Short) / Name / "grid.qpr";
    std::filesystem::create_directories(Project.parent_path());
    Document->SetFileName(Project.string());
    const std::string Text = PdfText(PrintPdf(gpTitles));
    const size_t Title = Text.find("Project: " + Short);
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

namespace {

std::string RunPeer(const std::string& Tool, const std::vector<std::string>& Arguments) {
  return testtools::RunTool(Tool, Arguments).Output;
}

// The pages of a PDF file as grey pictures, read back by pdftoppm.
std::vector<QImage> PdfPages(const std::filesystem::path& Pdf, const std::filesystem::path& Stem) {
  RunPeer("pdftoppm", {"-r", "60", "-gray", Pdf.string(), Stem.string()});
  std::vector<std::filesystem::path> Files;
  for (const auto& Entry : std::filesystem::directory_iterator(Stem.parent_path()))
    if (Entry.path().filename().string().rfind(Stem.filename().string() + "-", 0) == 0) Files.push_back(Entry.path());
  // pdftoppm pads the page numbers to one width.
  std::sort(Files.begin(), Files.end());
  std::vector<QImage> Pages;
  for (const auto& File : Files) {
    Pages.emplace_back(QString::fromStdString(File.string()));
    std::filesystem::remove(File);
  }
  return Pages;
}

// The share of pixels that differ by more than a quarter of the grey scale.
double Differing(const QImage& A, const QImage& B) {
  if (A.size() != B.size()) return 1;
  long Count = 0;
  for (int Y = 0; Y < A.height(); ++Y)
    for (int X = 0; X < A.width(); ++X)
      if (std::abs(qGray(A.pixel(X, Y)) - qGray(B.pixel(X, Y))) > 64) ++Count;
  return static_cast<double>(Count) / (A.width() * A.height());
}

}  // namespace

// Our own PDF output against Qt's printer output of the same pages, read back by poppler.
TEST_F(GridPrint, PdfFilesReadBackAsTheQtPrinterWritesThem) {
  if (!HavePdfToText()) GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
  std::string Long;
  for (int I = 0; I < 900; ++I) Long += "word" + std::to_string(I) + " ";
  struct TCase {
    const char* Name;
    std::string Native, German;
    bool AboveTheBmp = false;
  };
  const std::vector<TCase> Cases = {
      {"Latin", "Open the file", "Datei \u00F6ffnen, gr\u00FC\u00DFe"},
      {"CJK", "\u6253\u5F00\u6587\u4EF6", "\u30D5\u30A1\u30A4\u30EB\u3092\u958B\u304F"},
      {"RightToLeft", "\u05E4\u05EA\u05D7 \u05E7\u05D5\u05D1\u05E5 file", "\u0641\u062A\u062D \u0627\u0644\u0645\u0644\u0641"},
      {"CombiningMarks", "e\u0301te\u0301 n\u0303", "A\u030A\u0323 \u0E01\u0E34\u0E19"},
      {"Emoji", "Smile \U0001F600 \u2764", "\U0001F44D ok", true},
      {"Empty", "", ""},
      {"LongerThanAPage", Long, "kurz"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Project = GridProject;
    std::string Rows;
    for (int I = 0; I < 3; ++I)
      Rows += "<row name=\"Case" + std::to_string(I) + "\"><native>" + C.Native + "</native><lang id=\"de\">" +
              C.German + "</lang></row>\n";
    Project.insert(Project.find("    <row name=\"Title\""), Rows);
    Show(Project.c_str());
    const std::filesystem::path Ours = PrintPdf(gpTitles | gpPageNumbers);
    const std::filesystem::path Qt = Folder / "qt.pdf";
    {
      TMyPrinter Printer(96);
      Printer.OnPrint = [&](TMyPrinter& P) { Grid().Print(P, gpTitles | gpPageNumbers); };
      QPrinter Device(QPrinter::HighResolution);
      Device.setOutputFormat(QPrinter::PdfFormat);
      Device.setOutputFileName(QString::fromStdString(Qt.string()));
      Device.setPageSize(QPageSize(QPageSize::A4));
      ASSERT_TRUE(Printer.Print(Device));
    }
    const std::string Text = PdfText(Ours);
    if (C.AboveTheBmp) {
      // Qt's printer maps no character past U+FFFF back from its glyph; the file keeps them.
      EXPECT_NE(Text.find("\U0001F600"), std::string::npos) << Text;
      EXPECT_EQ(PdfText(Qt).find("\U0001F600"), std::string::npos);
    } else {
      EXPECT_EQ(Text, PdfText(Qt));
    }
    const std::vector<QImage> Mine = PdfPages(Ours, Folder / "ours"), Theirs = PdfPages(Qt, Folder / "qt");
    ASSERT_EQ(Mine.size(), Theirs.size());
    for (size_t P = 0; P < Mine.size(); ++P) EXPECT_LT(Differing(Mine[P], Theirs[P]), 0.002) << "page " << P + 1;
    const std::string Fonts = RunPeer("pdffonts", {Ours.string()});
    // Each font's line ends "emb sub uni object generation".
    std::istringstream Lines(Fonts);
    int Listed = 0;
    for (std::string Line; std::getline(Lines, Line);) {
      if (Line.find("CID TrueType") == std::string::npos) continue;
      ++Listed;
      std::istringstream Words(Line);
      std::vector<std::string> W{std::istream_iterator<std::string>(Words), {}};
      ASSERT_GE(W.size(), 5u) << Line;
      EXPECT_EQ(W[W.size() - 5], "yes") << "embedded: " << Line;
      EXPECT_EQ(W[W.size() - 3], "yes") << "mapped to Unicode: " << Line;
    }
    EXPECT_GE(Listed, 2) << Fonts;
    if (const std::string Check = RunPeer("qpdf", {"--check", Ours.string()}); !Check.empty()) {
      EXPECT_NE(Check.find("No syntax or stream encoding errors"), std::string::npos) << Check;
    }
  }
}
