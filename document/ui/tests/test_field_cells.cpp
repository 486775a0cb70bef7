#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/draw_text_flags.h"
#include "core/pictures.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/widgets/printer.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "document/languages.h"
#include "document/tests/test_document_classes.h"
#include "document/typed_fields.h"
#include "document/ui/field_cells.h"

using namespace ql;

namespace {

class FieldCells : public testdoc::DocumentTest {
 protected:
  void SetUp() override {
    test::EnsureOffscreenApp();
    DocumentTest::SetUp();
    Image.fill(Qt::white);
    Canvas = std::make_unique<QPainter>(&Image);
    QFont Font(QStringLiteral("DejaVu Sans"));
    Font.setPixelSize(12);
    Canvas->setFont(Font);
  }
  void TearDown() override {
    Canvas.reset();
    DocumentTest::TearDown();
  }
  QRgb At(int X, int Y) {
    Canvas->end();
    const QRgb Pixel = Image.pixel(X, Y) & 0xFFFFFF;
    Canvas->begin(&Image);
    return Pixel;
  }

  // A green bitmap 4 pixels wide and 6 high, read from a file into Field.
  bool SetGreenPicture(TPictureField& Field) {
    TRgbaImage Pixels;
    Pixels.Width = 4;
    Pixels.Height = 6;
    Pixels.Pixels.assign(24, 0xFF00FF00u);
    const std::filesystem::path File = Folder / "green.bmp";
    std::ofstream(File, std::ios::binary) << EncodeBitmapFile(Pixels);
    TQlPicture Picture;
    if (!Picture.TryLoadFromFile(File)) return false;
    Field.SetAsQlPicture(&Picture);
    return true;
  }

  QImage Image{300, 200, QImage::Format_RGB32};
  std::unique_ptr<QPainter> Canvas;
};

}  // namespace

TEST_F(FieldCells, DrawFlagsFollowTheLanguageAndTheGrid) {
  TLanguage German, Arabic;
  German.SetId("de");
  Arabic.SetId("ar_SA");
  ASSERT_TRUE(Arabic.IsRightToLeft());
  struct Case {
    int Flags;
    const TLanguage* Language;
    uint32_t Format;
  };
  const Case Cases[] = {{0, nullptr, 0x810}, {cfFocused | cfSelected, &German, 0x810}, {cfShowHidden, &German, 0x80810},
                        {0, &Arabic, 0x812}, {cfShowHidden, &Arabic, 0x80812}};
  for (const Case& C : Cases) EXPECT_EQ(FieldDrawFlags(C.Flags, C.Language), C.Format) << C.Flags;
  EXPECT_EQ(WideToUtf8(ShowHiddenCharacters(u"a b\tc\r\nd")), "a·\u200Bb→\u200Bc¶\nd");
}

TEST_F(FieldCells, TextWrapsToTheWidth) {
  TStringField Field;
  EXPECT_EQ(MeasureField(Field, *Canvas, 100, nullptr, 0), 0) << "null";
  Field.SetText(u"one two three four five six seven eight");
  const int Line = MeasureField(Field, *Canvas, 1000, nullptr, 0);
  EXPECT_GT(Line, 0);
  EXPECT_GE(MeasureField(Field, *Canvas, 60, nullptr, 0), 3 * Line) << "wrapped at the blanks";
  EXPECT_GE(MeasureField(Field, *Canvas, 60, nullptr, cfShowHidden), 3 * Line) << "marked blanks still wrap";
  Field.SetText(u"Supercalifragilistic");
  EXPECT_EQ(MeasureField(Field, *Canvas, 20, nullptr, 0), Line) << "a word wider than the cell stays whole";
  PaintField(Field, *Canvas, 10, nullptr, 0, 0, 100, 10);  // an empty rectangle draws nothing
  EXPECT_EQ(At(12, 12), 0xFFFFFFu);
}

TEST_F(FieldCells, ColourSwatchBeforeItsName) {
  TColorField Field;
  Field.SetAsColor(clRed);
  PaintField(Field, *Canvas, 10, nullptr, 0, 20, 200, 30);
  const int H = WideTextHeight(*Canvas, Field.GetText(), 0) - 2;
  EXPECT_EQ(At(11, 31), 0x000000u) << "the outline from (Left + 1, Top + 1)";
  EXPECT_EQ(At(13, 33), 0xFF0000u) << "filled with the colour";
  EXPECT_EQ(At(10 + H - 1, 30 + H - 1), 0x000000u) << "to (Left + H, Top + H), exclusive";
  EXPECT_EQ(At(10 + H, 30 + H), 0xFFFFFFu);
}

TEST_F(FieldCells, FontFieldInItsOwnFaceAndColour) {
  TFontField Field;
  TValueFont Font;
  Font.SetName(u"DejaVu Sans");
  Font.SetSize(30);
  Font.SetColor(clBlue);
  Field.SetAsFont(&Font);
  const int Big = MeasureField(Field, *Canvas, 300, nullptr, 0);
  EXPECT_GT(Big, 30) << "measured in its own size";
  SetCanvasFontColor(*Canvas, clBlack);
  PaintField(Field, *Canvas, 0, nullptr, 0, 60, 300, 0);
  bool Blue = false;
  Canvas->end();
  for (int Y = 0; Y < 60; ++Y)
    for (int X = 0; X < 300; ++X) Blue |= (Image.pixel(X, Y) & 0xFFFFFF) == 0x0000FFu;
  Canvas->begin(&Image);
  EXPECT_TRUE(Blue) << "drawn in the font's colour";
}

TEST_F(FieldCells, PictureTakesItsHeightScaledToTheCanvas) {
  TPictureField Field;
  ASSERT_TRUE(SetGreenPicture(Field));
  EXPECT_EQ(MeasureField(Field, *Canvas, 100, nullptr, 0), 6);
  PaintField(Field, *Canvas, 50, nullptr, 0, 3, 100, 40);
  EXPECT_EQ(At(51, 41), 0x00FF00u);
  EXPECT_EQ(At(51, 43), 0xFFFFFFu) << "cropped to the cell's height";
  EXPECT_EQ(MeasureField(TPictureField(), *Canvas, 100, nullptr, 0), 0);

  // A canvas of twice the screen's resolution (a printer's, say) draws it twice as large.
  Canvas->end();
  Image.setDotsPerMeterY(std::lround(2.0 * ScreenPixelsPerInchY() / 0.0254));
  ASSERT_EQ(Image.logicalDpiY(), 2 * ScreenPixelsPerInchY());
  Image.fill(Qt::white);
  Canvas->begin(&Image);
  EXPECT_EQ(MeasureField(Field, *Canvas, 100, nullptr, 0), 12);
  PaintField(Field, *Canvas, 50, nullptr, 0, 100, 100, 40);
  EXPECT_EQ(At(51, 51), 0x00FF00u);
  EXPECT_EQ(At(57, 45), 0x00FF00u);
  EXPECT_EQ(At(51, 53), 0xFFFFFFu) << "twelve rows high";
  EXPECT_EQ(At(59, 45), 0xFFFFFFu) << "eight columns wide";
}

// A printer's page draws in its dots: a font value's points and a picture made for the screen take
// their size in those dots, as the grid's own text does.
TEST_F(FieldCells, OnAPrintersPageSizesAreInItsDots) {
  TFontField Font;
  Font.SetText(u"DejaVu Sans,10");
  TPictureField Image;
  ASSERT_TRUE(SetGreenPicture(Image));

  TMyPrinter Printer;
  const int Dpi = Printer.GetResolution();
  Printer.BeginPage();
  QPainter& Page = *Printer.GetCanvas();
  ASSERT_EQ(PrinterDotsPerInch(Page), Dpi);
  EXPECT_EQ(PrinterDotsPerInch(*Canvas), 0);
  QFont Ten(QStringLiteral("DejaVu Sans"));
  Ten.setPixelSize(static_cast<int>(std::lround(10 * Dpi / 72.0)));
  Page.setFont(Ten);
  const int Line = QFontMetrics(Page.font(), Page.device()).height();
  EXPECT_NEAR(MeasureField(Font, Page, 3000, nullptr, 0), Line, Line / 10) << "ten points are ten points of dots";
  EXPECT_EQ(MeasureField(Image, Page, 3000, nullptr, 0),
            static_cast<int>(std::lround(6.0 * Dpi / ScreenPixelsPerInchY())));
  Printer.EndPage();
}
