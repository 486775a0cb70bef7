// The PDF writer's drawing against Qt's own PDF output of the same drawing, both read back by
// poppler's pdftoppm and pdftotext, and the file it replaces.
#include <gtest/gtest.h>

#include "core/ui/tests/offscreen_gui.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/ui/pdf_writer.h"
#include "core/tests/test_peer_tools.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Both writers draw at this resolution, so one drawing's coordinates mean the same places in both
// files: a dot is 72/600 = 0.12 point, and a page of 595 by 842 points is about 4958 by 7017 dots.
constexpr int Dpi = 600;

// Keeps the tool's output alone. A tool that fails shows only in what it printed or left behind,
// so a test that needs the exit code or the error output calls RunTool itself.
std::string Peer(const std::string& Tool, const std::vector<std::string>& Arguments) {
  return testtools::RunTool(Tool, Arguments).Output;
}

// pdftoppm stands for the whole of poppler-utils: pdftotext and pdfinfo are called on the strength
// of this check too.
bool HavePoppler() { return testtools::HaveProgram("pdftoppm"); }

// At 72 dots per inch a pixel is one point. With -singlefile the tool adds no page number to the
// name, and with -gray it ends it in .pgm, which is why the stem is passed without an extension.
// When no picture was written the result is a null image, which Differing counts as wholly
// different.
QImage FirstPage(const fs::path& Pdf) {
  const fs::path Stem = Pdf.parent_path() / (Pdf.stem().string() + "_page");
  Peer("pdftoppm", {"-r", "72", "-gray", "-singlefile", Pdf.string(), Stem.string()});
  QImage Page(QString::fromStdString(Stem.string() + ".pgm"));
  fs::remove(Stem.string() + ".pgm");
  return Page;
}

// The share of pixels whose grey values are more than 64 apart, from 0 to 1; smaller steps, as
// smoothed edges give, do not count. A null A or unequal sizes answer 1, above any limit a test
// sets, and a null B fails the size check.
double Differing(const QImage& A, const QImage& B) {
  if (A.isNull() || A.size() != B.size()) return 1;
  long Count = 0;
  for (int Y = 0; Y < A.height(); ++Y)
    for (int X = 0; X < A.width(); ++X)
      if (std::abs(qGray(A.pixel(X, Y)) - qGray(B.pixel(X, Y))) > 64) ++Count;
  // The cast comes before the division, which would otherwise be one of whole numbers. On a page
  // of 595 by 842 pixels the limit of 0.003 lets some 1500 pixels differ.
  return static_cast<double>(Count) / (A.width() * A.height());
}

// Text drawn as the grid draws it: laid out once, its glyph runs given to the writer.
void DrawLaidOut(QPainter& Canvas, const QPointF& At, const QString& Text) {
  // Laid out for the canvas's device, so that the font is measured at the writer's resolution and
  // not the screen's.
  QTextLayout Layout(Text, Canvas.font(), Canvas.device());
  Layout.beginLayout();
  // Only one line is made: text beyond its 4000 dots would not be drawn, so the texts passed in
  // must be short enough.
  QTextLine Line = Layout.createLine();
  Line.setLineWidth(4000);
  Layout.endLayout();
  // DrawPdfGlyphRun draws nothing on Qt's own writer, so there the same laid out line is drawn the
  // usual way and serves as the model.
  if (!dynamic_cast<TPdfWriter*>(Canvas.device())) {
    Line.draw(&Canvas, At);
    return;
  }
  for (const QGlyphRun& Run : Line.glyphRuns()) DrawPdfGlyphRun(Canvas, At, Run);
}

// Gives each test an empty folder and two ways to turn one drawing function into a file, Ours and
// Qt, whose pages can then be compared.
class PdfWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureOffscreenGui("ql_core_ui_tests");
    // The process id keeps test binaries that run at the same time out of each other's folder.
    Folder = fs::temp_directory_path() / ("ql_pdf_writer_" + std::to_string(::getpid()));
    fs::create_directories(Folder);
  }
  // Removed after every test: ReplacesItsTargetOnlyWhenFinished counts the files in the folder and
  // must not find another test's.
  void TearDown() override { fs::remove_all(Folder); }

  // The order matters: Open before the painter starts, and the painter ended before Finish. Canvas
  // would otherwise live until the return, past Finish. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  fs::path Ours(const std::string& Name, const std::function<void(QPainter&)>& Draw) {
    const fs::path File = Folder / (Name + "_ours.pdf");
    TPdfWriter Writer(Dpi, QSizeF(595, 842));
    EXPECT_EQ(Writer.Open(File), 0);
    QPainter Canvas(&Writer);
    Draw(Canvas);
    Canvas.end();
    EXPECT_TRUE(Writer.Finish());
    return File;
  }
  // The function's name does not get in the way of Qt::black and the like in the tests, as only
  // namespaces and types are looked up before "::".
  fs::path Qt(const std::string& Name, const std::function<void(QPainter&)>& Draw) {
    const fs::path File = Folder / (Name + "_qt.pdf");
    QPdfWriter Writer(QString::fromStdString(File.string()));
    Writer.setResolution(Dpi);
    // A4 without margins matches the 595 by 842 points given to TPdfWriter, with the origin in the
    // page's corner; a margin would shift every drawing against ours.
    Writer.setPageSize(QPageSize(QPageSize::A4));
    Writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter Canvas(&Writer);
    Draw(Canvas);
    // Canvas is destroyed before Writer, being declared after it, and both are gone before the
    // caller reads the file.
    return File;
  }
  fs::path Folder;
};

TEST_F(PdfWriter, DrawsShapesTextAndPicturesAsQtsPdfOutputDoes) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils is not installed";
  // The colours change along both axes, (180, 0, 75) at the top right and (180, 240, 75) at the
  // bottom right, so a picture drawn upside down would differ. Drawn 2400 dots wide, each of its
  // pixels covers 600 dots, or 72 pixels of the compared page.
  QImage Picture(4, 3, QImage::Format_RGB32);
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 4; ++X) Picture.setPixel(X, Y, qRgb(60 * X, 120 * Y, 255 - 60 * X));
  struct TCase {
    const char* Name;
    std::function<void(QPainter&)> Draw;
    // Cases that leave this out compare the extracted text as well as the pixels.
    bool SameText = true;
  };
  const std::vector<TCase> Cases = {
      {"Lines",
       [](QPainter& C) {
         // A pen of width 0 is cosmetic: one device dot wide under any transformation. The pen of
         // 40 dots below is 4.8 points wide.
         C.setPen(QPen(Qt::black, 0));
         for (int I = 0; I < 10; ++I) C.drawLine(200, 200 + 150 * I, 4000, 300 + 150 * I);
         C.setPen(QPen(Qt::blue, 40));
         C.drawLine(300, 3000, 3000, 3200);
       }},
      {"FilledAndFramedRectangles",
       [](QPainter& C) {
         C.fillRect(QRect(300, 300, 1200, 800), QColor(200, 30, 30));
         C.setPen(QPen(Qt::black, 0));
         C.setBrush(QColor(30, 160, 30));
         C.drawRect(QRect(1800, 300, 900, 1400));
         C.setBrush(Qt::NoBrush);
         C.setPen(QPen(Qt::black, 12));
         C.drawRect(QRect(300, 2000, 2500, 600));
       }},
      {"PathsAndPolygons",
       [](QPainter& C) {
         QPainterPath Path;
         Path.addEllipse(QRectF(400, 400, 1600, 1000));
         C.setBrush(Qt::darkGray);
         C.setPen(Qt::NoPen);
         C.drawPath(Path);
         C.setPen(QPen(Qt::black, 8));
         C.setBrush(Qt::NoBrush);
         const QPointF Star[] = {{2500, 400}, {3200, 1800}, {2200, 900}, {3400, 900}, {2400, 1800}};
         C.drawPolygon(Star, 5, Qt::OddEvenFill);
         C.drawPolyline(Star, 3);
       }},
      {"TransformedAndClipped",
       [](QPainter& C) {
         // A point (x, y) now lands at (600 + 2x, 600 + 1.5y). The clip covers 600 to 2200 across
         // and 600 to 1800 down, and the black fill reaches past it on all four sides.
         C.translate(600, 600);
         C.scale(2, 1.5);
         C.setClipRect(QRect(0, 0, 800, 800));
         C.fillRect(QRect(-200, -200, 1600, 1600), Qt::black);
         C.setClipping(false);
         // Lies outside the former clip, from 2600 across, so it shows only if turning clipping
         // off really reaches the file.
         C.fillRect(QRect(1000, 0, 200, 200), Qt::darkBlue);
         // Turning inside an uneven scale skews the rectangle, so the whole matrix must be carried
         // over, not just an angle and a size.
         C.rotate(20);
         C.setPen(QPen(Qt::black, 6));
         C.drawRect(QRect(400, 1200, 600, 300));
       }},
      {"Pictures", [&](QPainter& C) { C.drawImage(QRect(400, 400, 2400, 1800), Picture); }},
      {"Text",
       [](QPainter& C) {
         QFont Font(QStringLiteral("Arial"));
         Font.setPixelSize(120);
         C.setFont(Font);
         C.setPen(Qt::black);
         C.drawText(QPoint(300, 500), QStringLiteral("Drawn by QPainter: Ärger, fine"));
         // One accented letter is a single character, the other an "e" followed by a combining
         // accent; the extracted text must match Qt's for both.
         DrawLaidOut(C, QPointF(300, 800), QStringLiteral("Laid out once: AVA Wolf, \u00E9te\u0301"));
         C.drawText(QPoint(300, 1200), QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 mixed"));
       }},
      // The same texts again and again, as page titles and headers come on every page, in fonts of
      // one family that differ in weight, size or slant (as wide as upright), and right to left.
      {"RepeatedText",
       [](QPainter& C) {
         QFont Plain(QStringLiteral("Arial"));
         Plain.setPixelSize(110);
         QFont Bold = Plain, Big = Plain;
         Bold.setBold(true);
         Big.setPixelSize(190);
         QFont Slanted = Big;
         Slanted.setItalic(true);
         int Y = 300;
         // Twelve lines, from 300 down to 2500. Each font comes back after the three others, so
         // text drawn with what belongs to another font of the family would show.
         for (int I = 0; I < 3; ++I)
           for (const QFont& Font : {Plain, Big, Slanted, Bold}) {
             C.setFont(Font);
             C.drawText(QPoint(300, Y), QStringLiteral("Project: Repeated title"));
             C.drawText(QPoint(2600, Y), QStringLiteral("\u05E9\u05DC\u05D5\u05DD"));
             Y += 200;
           }
       }},
      // pdftotext groups a turned run's glyphs otherwise than glyphs placed one by one: pixels only.
      {"TurnedText",
       [](QPainter& C) {
         QFont Font(QStringLiteral("Arial"));
         Font.setPixelSize(120);
         C.setFont(Font);
         // The turns add up: the first text stands at 10 degrees, the second at 10 - 25 = -15. The
         // first goes through glyph runs, the second through drawText.
         C.rotate(10);
         DrawLaidOut(C, QPointF(600, 1500), QStringLiteral("Turned text"));
         C.rotate(-25);
         C.drawText(QPoint(600, 2500), QStringLiteral("The other way"));
       },
       false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Mine = Ours(C.Name, C.Draw), Theirs = Qt(C.Name, C.Draw);
    const QImage A = FirstPage(Mine), B = FirstPage(Theirs);
    // Checked on its own so that a wrong page size is named; Differing would only answer 1.
    EXPECT_EQ(A.size(), B.size());
    EXPECT_LT(Differing(A, B), 0.003);
    if (C.SameText) {
      // With -layout the text keeps its place on the page, so spacing and the order of lines are
      // compared along with the characters.
      EXPECT_EQ(Peer("pdftotext", {"-layout", Mine.string(), "-"}), Peer("pdftotext", {"-layout", Theirs.string(), "-"}));
    }
  }
}

TEST_F(PdfWriter, ReplacesItsTargetOnlyWhenFinished) {
  const fs::path Target = Folder / "kept.pdf";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // writer opens the target.
  std::ofstream(Target) << "the user's file";
  const auto Contents = [](const fs::path& File) {
    std::ifstream In(File);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  };
  {
    TPdfWriter Writer(Dpi, QSizeF(595, 842));
    ASSERT_EQ(Writer.Open(Target), 0);
    QPainter Canvas(&Writer);
    Canvas.drawLine(0, 0, 100, 100);
    // One page is ended and another begun, then both objects go out of scope without Finish.
    Writer.NewPage();
  }
  EXPECT_EQ(Contents(Target), "the user's file") << "an unfinished file replaces nothing";
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1) << "and leaves nothing beside it";

  // A link planted at the name is replaced, never written through.
  const fs::path Elsewhere = Folder / "elsewhere.txt";
  std::ofstream(Elsewhere) << "not ours";
  fs::remove(Target);
  fs::create_symlink(Elsewhere, Target);
  {
    TPdfWriter Writer(Dpi, QSizeF(595, 842));
    ASSERT_EQ(Writer.Open(Target), 0);
    QPainter Canvas(&Writer);
    Canvas.drawLine(0, 0, 100, 100);
    Canvas.end();
    ASSERT_TRUE(Writer.Finish());
  }
  EXPECT_EQ(Contents(Elsewhere), "not ours");
  EXPECT_FALSE(fs::is_symlink(Target));
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // file begins with the PDF header.
  EXPECT_EQ(Contents(Target).rfind("%PDF-1.4", 0), 0u);
  if (HavePoppler()) {
    const std::string Info = Peer("pdfinfo", {Target.string()});
    const size_t Pages = Info.find("Pages:");
    ASSERT_NE(Pages, std::string::npos) << Info;
    EXPECT_EQ(std::atoi(Info.c_str() + Pages + 6), 1) << Info;
  }
}

// ---- fonts with damaged tables ------------------------------------------------------------------

void PutBe(std::string& S, uint32_t V, int Bytes) {
  // Appends the low Bytes bytes of V, highest first: 0x0409 in two bytes gives 04 09. Negative
  // values are cast to 16 bits by the callers, so -200 becomes FF 38.
  for (int K = Bytes - 1; K >= 0; --K) S += static_cast<char>((V >> (8 * K)) & 0xFF);
}

// A TrueType font of these tables, its glyphs without outlines.
QByteArray FontOf(const std::map<std::string, std::string>& Tables) {
  std::string Out;
  PutBe(Out, 0x00010000, 4);
  PutBe(Out, static_cast<uint32_t>(Tables.size()), 2);
  PutBe(Out, 0, 6);
  // Table data begins after the 12-byte header and 16 bytes per directory entry: at 140 for the
  // eight tables of SoundTables. Offsets count from the start of the file, so this is added to
  // what Data already holds.
  uint32_t Offset = 12 + 16 * static_cast<uint32_t>(Tables.size());
  std::string Data;
  // The map hands out the tags in ascending order, as a font's directory needs them.
  for (const auto& [Tag, Table] : Tables) {
    Out += Tag;
    PutBe(Out, 0, 4);
    PutBe(Out, Offset + static_cast<uint32_t>(Data.size()), 4);
    PutBe(Out, static_cast<uint32_t>(Table.size()), 4);
    Data += Table;
    // Pads to a multiple of four: 54 bytes get 2 more, 56 get none. The length written above stays
    // the unpadded one, so a cut table is seen as short.
    Data.append((4 - Table.size() % 4) % 4, '\0');
  }
  Out += Data;
  return QByteArray(Out.data(), static_cast<qsizetype>(Out.size()));
}

// Four glyphs (none, A, B, C), half an em wide, the letters mapped by a format 4 character map.
std::map<std::string, std::string> SoundTables(int Glyphs = 4) {
  std::map<std::string, std::string> T;
  std::string& Head = T["head"];
  for (const uint32_t V : {0x00010000u, 0x00010000u, 0u, 0x5F0F3CF5u}) PutBe(Head, V, 4);
  PutBe(Head, 0x000B, 2);
  // 1000 units to the em: the advance of 500 in hmtx is half an em, or 50 at the test's pixel size
  // of 100, which is the distance between the run's positions.
  PutBe(Head, 1000, 2);
  PutBe(Head, 0, 16);
  for (const int V : {0, -200, 1000, 800}) PutBe(Head, static_cast<uint16_t>(V), 2);
  for (const int V : {0, 8, 2, 0, 0}) PutBe(Head, static_cast<uint16_t>(V), 2);
  std::string& Hhea = T["hhea"];
  PutBe(Hhea, 0x00010000, 4);
  for (const int V : {800, -200, 0, 500, 0, 0, 500, 1, 0, 0, 0, 0, 0, 0, 0}) PutBe(Hhea, static_cast<uint16_t>(V), 2);
  PutBe(Hhea, static_cast<uint32_t>(Glyphs), 2);
  std::string& Maxp = T["maxp"];
  PutBe(Maxp, 0x00010000, 4);
  PutBe(Maxp, static_cast<uint32_t>(Glyphs), 2);
  for (int K = 0; K < 13; ++K) PutBe(Maxp, K == 4 ? 2 : 0, 2);
  for (int G = 0; G < Glyphs; ++G) PutBe(T["hmtx"], 500, 2), PutBe(T["hmtx"], 0, 2);
  // One entry more than there are glyphs, all equal, so every glyph has a length of zero and no
  // outline. Two bytes an entry agrees with the short format set in head.
  T["loca"] = std::string(static_cast<size_t>(Glyphs + 1) * 2, '\0');
  T["glyf"] = std::string(4, '\0');
  std::string& Name = T["name"];
  for (const int V : {0, 1, 18, 3, 1, 0x409, 1, 14, 0}) PutBe(Name, static_cast<uint16_t>(V), 2);
  for (const char C : std::string("Brittle")) PutBe(Name, static_cast<uint8_t>(C), 2);
  std::string& Cmap = T["cmap"];
  // The subtable starts at 12, after 4 bytes of header and one record of 8. Its first segment adds
  // 1 - 'A' = -64 to a character, so 65 becomes glyph 1 and 67 glyph 3.
  for (const int V : {0, 1, 3, 1}) PutBe(Cmap, static_cast<uint16_t>(V), 2);
  PutBe(Cmap, 12, 4);
  // Two segments: A-C onto glyphs 1-3, and the closing one.
  for (const int V : {4, 32, 0, 4, 4, 1, 0, int{'C'}, 0xFFFF, 0, int{'A'}, 0xFFFF, 1 - 'A', 1, 0, 0})
    PutBe(Cmap, static_cast<uint16_t>(V), 2);
  return T;
}

// A font's tables come from a file on the user's machine: damaged ones print what can be printed
// (glyphs as outlines where the metrics do not serve, text without a character map that cannot be
// read) and the file stays sound.
TEST_F(PdfWriter, PrintsWithFontsWhoseTablesAreShortOrDamaged) {
  const auto With = [](const char* Tag, std::string Table, int Glyphs = 4) {
    auto T = SoundTables(Glyphs);
    T[Tag] = std::move(Table);
    return T;
  };
  const auto Cut = [](const char* Tag, size_t Size) {
    auto T = SoundTables();
    T[Tag].resize(Size);
    return T;
  };
  // A format 12 map that claims every group there may be, of every length.
  std::string Endless = SoundTables()["cmap"];
  // The length is given because the bytes contain zeros, at which a plain C string would end. The
  // table stops after this header, with no group behind the count it claims.
  Endless.replace(12, std::string::npos, std::string("\0\x0C\0\0\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF", 16));
  // A format 12 map of every character onto every glyph, over and over.
  std::string Overlapping;
  for (const int V : {0, 1, 3, 10}) PutBe(Overlapping, static_cast<uint16_t>(V), 2);
  PutBe(Overlapping, 12, 4);
  PutBe(Overlapping, 12 << 16, 4);
  PutBe(Overlapping, 16 + 12 * 20000, 4);
  PutBe(Overlapping, 0, 4);
  PutBe(Overlapping, 20000, 4);
  // Each group spans 1114112 characters, so walking all 20000 in full would take some 22 billion
  // steps: a reader has to bound its work, or this case does not end in reasonable time.
  for (int G = 0; G < 20000; ++G) PutBe(Overlapping, 0, 4), PutBe(Overlapping, 0x10FFFF, 4), PutBe(Overlapping, 0, 4);
  // FreeType refuses fonts without metrics or with a short header: those never reach the writer.
  const struct {
    const char* Name;
    std::map<std::string, std::string> Tables;
    const char* Text;  // pdftotext's, trimmed (glyphs drawn as outlines give none); nullptr: any
  } Cases[] = {
      {"sound", SoundTables(), "ABC"},
      {"character map cut in its segments", Cut("cmap", 30), nullptr},
      {"character map cut in its header", Cut("cmap", 3), nullptr},
      {"no character map", Cut("cmap", 0), nullptr},
      {"subtables beyond the map", With("cmap", std::string("\0\0\xFF\xFF\0\x03\0\x01\x7F\xFF\xFF\xF0", 12)), nullptr},
      {"format 12 of endless groups", With("cmap", Endless), nullptr},
      {"format 12 of overlapping groups", With("cmap", Overlapping, 65535), nullptr},
      {"metrics shorter than their count", Cut("hmtx", 6), ""},
      {"horizontal header cut", Cut("hhea", 30), ""},
      {"glyph count cut", Cut("maxp", 5), ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const QRawFont Raw(FontOf(C.Tables), 100);
    ASSERT_TRUE(Raw.isValid());
    QGlyphRun Run;
    Run.setRawFont(Raw);
    // Glyphs past the font's count too: a run may name them where the font's tables disagree.
    Run.setGlyphIndexes({1, 2, 3, 7, 70000});
    Run.setPositions({{0, 0}, {50, 0}, {100, 0}, {150, 0}, {200, 0}});
    // Every case writes to the same name, so each Finish also replaces the file of the case
    // before.
    const fs::path File = Folder / "damaged.pdf";
    TPdfWriter Writer(Dpi, QSizeF(595, 842));
    ASSERT_EQ(Writer.Open(File), 0);
    QPainter Canvas(&Writer);
    EXPECT_TRUE(DrawPdfGlyphRun(Canvas, QPointF(500, 500), Run));
    Canvas.end();
    ASSERT_TRUE(Writer.Finish());
    // Without poppler the case still checks that drawing and finishing succeed.
    if (!HavePoppler()) continue;
    const TProcessResult Read = testtools::RunTool("pdftotext", {File.string(), "-"});
    EXPECT_EQ(Read.ExitCode, 0);
    // Poppler reports broken structures here even where it manages to read the file, so an empty
    // error output is the test of a sound one.
    EXPECT_EQ(Read.ErrorOutput, "");
    // A null Text must not reach the comparison. Trimming drops the line ends and the form feed
    // that pdftotext puts after a page.
    if (C.Text) {
      EXPECT_EQ(QString::fromStdString(Read.Output).trimmed().toStdString(), C.Text);
    }
  }
}

}  // namespace
}  // namespace ql
