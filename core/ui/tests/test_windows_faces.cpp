// The standard Windows dialog fonts measured and drawn on their stand-ins (Wine's own fonts, the
// Liberation fonts), loaded by file, as Wine's dialog manager measures them.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <vector>

#include "core/dialog_units.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/text_renderer.h"
#include "core/ui/windows_faces.h"

using namespace ql;

namespace {

// The binary's environment (test_text_renderer.cpp) starts the offscreen application and installs
// the text renderers, which load the stand-ins.

bool HaveStandIns() {
  return QFile::exists("/usr/share/wine/fonts/tahoma.ttf") &&
         QFile::exists("/usr/share/wine/fonts/ms_sans_serif.ttf") &&
         QFile::exists("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
}


#define REQUIRE_STAND_INS() \
  if (!HaveStandIns()) GTEST_SKIP() << "the stand-in faces are missing (fonts-wine, fonts-liberation)"

// Base units and the 52 letters' width as Wine 8's dialog manager and GDI give them at 96 dots per
// inch, with Wine's own fonts where Wine looks for them (scripts/dialog-peer.sh sets that up).
// Drawn: whether the editor draws the size on the stand-in (Qt draws a bitmap face's first size
// only; other sizes are drawn as before, on fontconfig's face).
struct TWineRow {
  const char16_t* Name;
  int Points;
  bool Bold;
  int X, Y;
  int LettersWidth;
  bool Drawn = true;
};
const TWineRow WineRows[] = {
    {u"MS Shell Dlg", 8, false, 6, 13, 330},
    {u"MS Shell Dlg 2", 8, false, 6, 13, 330},
    {u"ms shell dlg", 8, false, 6, 13, 330},
    {u"Tahoma", 8, true, 7, 13, 376},
    {u"Tahoma", 10, false, 7, 16, 385},
    {u"Tahoma", 24, false, 18, 39, 919},
    {u"MS Sans Serif", 8, false, 6, 13, 323},
    {u"MS Sans Serif", 8, true, 7, 13, 375},
    {u"MS Sans Serif", 10, false, 8, 16, 405, false},
    {u"MS Sans Serif", 12, false, 9, 20, 483, false},
    {u"MS Sans Serif", 24, false, 19, 40, 966, false},
    {u"Helv", 8, false, 6, 13, 323},
    {u"Courier", 8, false, 8, 13, 416},
    {u"Courier", 18, false, 16, 26, 832, false},
    {u"Small Fonts", 7, false, 5, 11, 283},
    {u"Small Fonts", 14, false, 11, 22, 566, false},
    {u"Arial", 8, false, 6, 12, 334},
    {u"Arial", 11, false, 9, 17, 456},
    {u"Arial", 12, true, 10, 17, 515},
};

std::string RowName(const TWineRow& Row) {
  return QString::fromUtf16(Row.Name).toStdString() + " " + std::to_string(Row.Points) + (Row.Bold ? " bold" : "");
}

TEST(WindowsFaces, DialogFontsMeasureAsWinesDialogManagerMeasuresThem) {
  REQUIRE_STAND_INS();
  ASSERT_EQ(ScreenPixelsPerInchY(), 96);
  for (const TWineRow& Row : WineRows) {
    SCOPED_TRACE(RowName(Row));
    const TDialogBaseUnits Units = DialogBaseUnits(Row.Name, Row.Points, Row.Bold);
    EXPECT_EQ(Units.X, Row.X);
    EXPECT_EQ(Units.Y, Row.Y);
  }
}

// What fits in the editor fits in the program: the forms' text is drawn in the stand-in and
// measured by it, the letters as wide as Wine measures them and the lines as high, whichever face
// fontconfig would give for the Windows name.
TEST(WindowsFaces, FormsDrawTheStandardFacesOnTheStandIns) {
  REQUIRE_STAND_INS();
  for (const TWineRow& Row : WineRows) {
    SCOPED_TRACE(RowName(Row));
    TFontData Font;
    Font.Name = Row.Name;
    Font.Size = Row.Points;
    if (Row.Bold) Font.Style.Set(fsBold, true);
    const QFontMetrics Metrics(ToMeasuringFont(Font));
    const int Width = Metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    if (Row.Drawn)
      EXPECT_EQ(Width, Row.LettersWidth);
    else
      EXPECT_EQ(ToDrawingFont(Font), ToQFont(Font));
    int Height = 0;
    ASSERT_TRUE(WindowsLineHeight(Font, Height));
    EXPECT_EQ(Height, Row.Y);
    // The font keeps its own name: only the drawing takes the stand-in.
    EXPECT_EQ(ToQFont(Font).family(), QString::fromUtf16(Row.Name));
  }
  TFontData Dialog;
  Dialog.Name = u"MS Shell Dlg";
  Dialog.Size = 8;
  EXPECT_EQ(QFontInfo(ToDrawingFont(Dialog)).family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(ToDrawingFont(Dialog).pixelSize(), 11);
  // Drawn without smoothing, from Tahoma's own 11-pixel bitmaps as Wine draws it: narrower than
  // the outlines measure ("Alignment" 47 pixels against 54).
  EXPECT_TRUE(ToDrawingFont(Dialog).styleStrategy() & QFont::NoAntialias);
  EXPECT_EQ(QFontMetrics(ToDrawingFont(Dialog)).horizontalAdvance(QStringLiteral("Alignment")), 47);
  EXPECT_EQ(QFontMetrics(ToMeasuringFont(Dialog)).horizontalAdvance(QStringLiteral("Alignment")), 54);
  // Other names are drawn as before.
  TFontData Other;
  Other.Name = u"DejaVu Sans";
  Other.Size = 8;
  int Height = 0;
  EXPECT_FALSE(WindowsLineHeight(Other, Height));
  EXPECT_EQ(ToDrawingFont(Other), ToQFont(Other));
}

// The columns of Image that hold a pixel other than white: first and last; -1 for none.
std::pair<int, int> InkColumns(const QImage& Image) {
  int First = -1, Last = -1;
  for (int X = 0; X < Image.width(); ++X)
    for (int Y = 0; Y < Image.height(); ++Y)
      if ((Image.pixel(X, Y) & 0xFFFFFF) != 0xFFFFFF) {
        if (First < 0) First = X;
        Last = X;
        break;
      }
  return {First, Last};
}

// The rows of Image that hold ink: how many separate bands (lines of text).
int InkLines(const QImage& Image) {
  int Lines = 0;
  bool Before = false;
  for (int Y = 0; Y < Image.height(); ++Y) {
    bool Ink = false;
    for (int X = 0; X < Image.width() && !Ink; ++X) Ink = (Image.pixel(X, Y) & 0xFFFFFF) != 0xFFFFFF;
    Lines += Ink && !Before;
    Before = Ink;
  }
  return Lines;
}

// A dialog's text drawn as the dialog manager draws it: Tahoma's 11-pixel bitmaps (narrower than
// the outlines), broken into lines and aligned by the widths GDI measures. "Alignment" is drawn
// 47 pixels wide but measured 54: in a box 50 pixels wide it fits as drawn, yet DrawText breaks
// before it, and a right-aligned one starts 54 pixels from the box's right edge.
TEST(WindowsFaces, DialogTextIsBrokenAndAlignedByTheMeasuredWidths) {
  REQUIRE_STAND_INS();
  TFontData Font;
  Font.Name = u"MS Shell Dlg";
  Font.Size = 8;
  const struct {
    const char* Name;
    const char16_t* Text;
    uint32_t Format;
    int Width;
    int Lines;
    int First;  // the first column of ink; -1: not checked
  } Rows[] = {
      {"FitsByTheMeasureOnOneLine", u"Go Alignment", DT_WORDBREAK, 80, 1, 0},
      {"BreaksWhereOnlyTheMeasureDoesNotFit", u"Go Alignment", DT_WORDBREAK, 66, 2, 0},
      {"LongWordStaysWholeOnItsLine", u"Alignment", DT_WORDBREAK, 30, 1, 0},
      {"RightAlignedByTheMeasuredWidth", u"Alignment", DT_RIGHT | DT_SINGLELINE, 100, 1, 100 - 54},
      {"CentredByTheMeasuredWidth", u"Alignment", DT_CENTER | DT_SINGLELINE, 100, 1, (100 - 54) / 2},
  };
  // The box of the break lies between the drawn and the measured width.
  ASSERT_LE(QFontMetrics(ToDrawingFont(Font)).horizontalAdvance(QStringLiteral("Go Alignment")), 66);
  ASSERT_GT(QFontMetrics(ToMeasuringFont(Font)).horizontalAdvance(QStringLiteral("Go Alignment")), 66);
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    QImage Image(120, 60, QImage::Format_RGB32);
    Image.fill(Qt::white);
    {
      QPainter Canvas(&Image);
      Canvas.setFont(ToDrawingFont(Font));
      Canvas.setPen(Qt::black);
      WideDrawText(Canvas, 0, 0, Row.Width, 60, Row.Text, Row.Format | DT_NOCLIP, 0);
    }
    EXPECT_EQ(InkLines(Image), Row.Lines);
    const auto [First, Last] = InkColumns(Image);
    if (Row.First >= 0) {
      EXPECT_NEAR(First, Row.First, 1);
    }
    EXPECT_GE(Last, 0);
  }
}

// The rows of Image that hold ink: the first and the last; -1 for none.
std::pair<int, int> InkRows(const QImage& Image) {
  int First = -1, Last = -1;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if ((Image.pixel(X, Y) & 0xFFFFFF) != 0xFFFFFF) {
        if (First < 0) First = Y;
        Last = Y;
        break;
      }
  return {First, Last};
}

QImage DrawnDialogText(const TFontData& Font, const char16_t* Text, uint32_t Format, int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  Image.fill(Qt::white);
  QPainter Canvas(&Image);
  Canvas.setFont(ToDrawingFont(Font));
  Canvas.setPen(Qt::black);
  WideDrawText(Canvas, 0, 0, Width, Height, Text, Format, 0);
  return Image;
}

// Lines as DrawText lays them out: a text height apart (13 pixels for Tahoma 8, where Qt's line
// of the face's bitmaps is 11) and the first line's baseline the font's ascent below the top, so
// that the ink starts and ends on the rows Wine's static controls give it (scripts/dialog-peer.sh,
// layout64.exe's dialog 300).
TEST(WindowsFaces, DialogTextLinesLieWhereDrawTextLaysThemOut) {
  REQUIRE_STAND_INS();
  TFontData Font;
  Font.Name = u"MS Shell Dlg";
  Font.Size = 8;
  int Ascent = 0, Height = 0;
  ASSERT_TRUE(WindowsFaceLineMetrics(ToDrawingFont(Font).family(), 11, false, Ascent, Height));
  EXPECT_EQ(Ascent, 11);
  EXPECT_EQ(Height, 13);
  const struct {
    const char* Name;
    const char16_t* Text;
    uint32_t Format;
    int Width, Top, Bottom;  // the box's width; the ink's first and last row as Wine draws them
  } Rows[] = {
      {"OneLine", u"Fifty fine fluffy offices", DT_WORDBREAK, 300, 2, 12},
      {"LinesByLineFeeds", u"First line\nSecond line\nThird line", DT_WORDBREAK, 135, 2, 36},
      {"LinesByWidth", u"The official files find their way into the office by themselves.", DT_WORDBREAK, 135, 2, 38},
      {"CentredLines", u"Centred text that takes two lines here", DT_WORDBREAK | DT_CENTER, 120, 2, 23},
      {"PrefixUnderlinedBelowTheBaseline", u"&Name", DT_SINGLELINE, 100, 3, 12},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const auto [Top, Bottom] = InkRows(DrawnDialogText(Font, Row.Text, Row.Format, Row.Width, 60));
    EXPECT_EQ(Top, Row.Top);
    EXPECT_EQ(Bottom, Row.Bottom);
  }
  // Every stand-in drawn on it: lines the text height Wine measures apart (WineRows).
  for (const TWineRow& Row : WineRows) {
    if (!Row.Drawn || Row.Bold) continue;
    SCOPED_TRACE(RowName(Row));
    TFontData Other;
    Other.Name = Row.Name;
    Other.Size = Row.Points;
    const QImage One = DrawnDialogText(Other, u"H", DT_NOPREFIX, 100, 80);
    const QImage Two = DrawnDialogText(Other, u"H\nH", DT_NOPREFIX, 100, 80);
    EXPECT_EQ(InkRows(Two).second - InkRows(One).second, Row.Y);
  }
  // A single line centred in a box as DrawText centres it: its top at half the box less half a
  // line, both rounded down (a push button's text in 23 pixels: 11 - 6).
  const int TopAligned = InkRows(DrawnDialogText(Font, u"OK", DT_SINGLELINE, 50, 23)).first;
  EXPECT_EQ(InkRows(DrawnDialogText(Font, u"OK", DT_SINGLELINE | DT_VCENTER, 50, 23)).first, TopAligned + 5);
}

// GDI draws letter by letter: "fi", "ffi" and "fl" are separate letters at their own advances,
// never a face's ligature.
TEST(WindowsFaces, DialogTextHasNoLigatures) {
  REQUIRE_STAND_INS();
  TFontData Font;
  Font.Name = u"MS Shell Dlg";
  Font.Size = 8;
  for (const QFont& Q : {ToDrawingFont(Font), ToMeasuringFont(Font)}) {
    const QFontMetrics Metrics(Q);
    for (const QString& Word : {QStringLiteral("fi"), QStringLiteral("ffi"), QStringLiteral("office"),
                               QStringLiteral("fluffy")}) {
      SCOPED_TRACE(Word.toStdString());
      int Sum = 0;
      for (const QChar Letter : Word) Sum += Metrics.horizontalAdvance(Letter);
      EXPECT_EQ(Metrics.horizontalAdvance(Word), Sum);
    }
  }
  // Drawn: the word's pixels are its letters' pixels side by side.
  const QImage Word = DrawnDialogText(Font, u"ffi", DT_SINGLELINE | DT_NOPREFIX, 40, 16);
  QImage Letters(40, 16, QImage::Format_RGB32);
  Letters.fill(Qt::white);
  {
    QPainter Canvas(&Letters);
    Canvas.setFont(ToDrawingFont(Font));
    Canvas.setPen(Qt::black);
    int X = 0;
    for (const char16_t* Letter : {u"f", u"f", u"i"}) {
      WideDrawText(Canvas, X, 0, 40 - X, 16, Letter, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP, 0);
      X += QFontMetrics(ToDrawingFont(Font)).horizontalAdvance(QString::fromUtf16(Letter));
    }
  }
  EXPECT_EQ(Word, Letters);
}

// The faces loaded for the dialogs are not fonts of the machine: the font lists stay as they were.
TEST(WindowsFaces, TheStandInsStayOutOfTheFontLists) {
  REQUIRE_STAND_INS();
  std::vector<TFontNameItem> Names;
  StandardTextRenderer().GetFontNames(Names, 0);
  for (const TFontNameItem& Item : Names)
    EXPECT_FALSE(IsStandInOnlyFamily(QString::fromStdU16String(Item.Name))) << WideToUtf8(Item.Name);
  for (const char* Family : {"Tahoma", "MS Sans Serif", "Small Fonts"}) {
    if (!IsStandInOnlyFamily(Family)) continue;
    EXPECT_TRUE(QFontDatabase::families().contains(Family)) << Family << " is loaded for the dialogs";
    EXPECT_FALSE(StandardTextRenderer().IsNonTrueTypeFont(QString(Family).toStdU16String())) << Family;
    std::vector<int> Sizes;
    StandardTextRenderer().GetFontSizes(QString(Family).toStdU16String(), Sizes);
    EXPECT_TRUE(Sizes.empty()) << Family;
  }
}

}  // namespace
