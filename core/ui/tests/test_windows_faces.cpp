// The standard Windows dialog fonts measured and drawn on their stand-ins (Wine's own fonts, the
// Liberation fonts), loaded by file, as Wine's dialog manager measures them.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "core/dialog_units.h"
#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/text_renderer.h"
#include "core/ui/windows_faces.h"
#include "core/ui/windows_text.h"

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
// Drawn: whether Qt draws the size from the stand-in's family (a bitmap face's first size only);
// the dialog text engine (windows_text.h) draws every size from the stand-in's own strikes.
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

namespace {

// Fonts as the dialog manager measures them in Wine 8 with Wine's own fonts: GDI's extent of the
// 52 letters, the text metrics' height and average width (GetTextExtentPoint32, GetTextMetrics);
// the system font is its 16-pixel cell, a face the machine lacks Wine's default sans-serif one.
struct TMetricsRow {
  const char* Name;
  TFontData Font;
  int LettersWidth, Height, AveCharWidth;
};

TFontData FontOf(const char16_t* Name, int Points, TFontStyles Style = {}) {
  TFontData Font;
  Font.Name = Name;
  Font.Size = Points;
  Font.Style = Style;
  return Font;
}

const TMetricsRow MetricsRows[] = {
    {"Tahoma8", FontOf(u"MS Shell Dlg", 8), 330, 13, 7},
    {"MSSansSerif8", FontOf(u"MS Sans Serif", 8), 323, 13, 5},
    {"MSSansSerif10StrikeOfItsOwn", FontOf(u"MS Sans Serif", 10), 405, 16, 7},
    {"MSSansSerif12StrikeOfItsOwn", FontOf(u"MS Sans Serif", 12), 483, 20, -1},
    {"SystemFontCell16", FontOf(u"System", 10, {fsBold}), 429, 16, 7},
    {"MissingFaceOnDefaultSans", FontOf(u"Microsoft Sans Serif", 8), 334, 12, 6},
    {"ItalicWithoutItalicFace", FontOf(u"MS Shell Dlg", 9, {fsItalic}), 353, 14, 7},
    {"BoldItalicOfMissingFace", FontOf(u"Segoe UI", 9, {fsBold, fsItalic}), 382, 14, 7},
};

}  // namespace

// Every size of a stand-in is measured and drawn on it, a bitmap face's other sizes from their
// own strikes (Qt draws only its first): the letters as wide as Wine measures them, the lines as
// high, the tab stops as far apart; and drawn taller at a larger size.
TEST(WindowsFaces, EverySizeIsMeasuredAndDrawnOnItsStandIn) {
  REQUIRE_STAND_INS();
  if (!QFile::exists("/usr/share/wine/fonts/system.ttf")) GTEST_SKIP() << "Wine's system font is missing";
  const QString Letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  for (const TMetricsRow& Row : MetricsRows) {
    SCOPED_TRACE(Row.Name);
    TWindowsTextFont Font;
    ASSERT_TRUE(TWindowsTextFont::Find(Row.Font, Font));
    EXPECT_EQ(Font.Extent(Letters), Row.LettersWidth);
    EXPECT_EQ(Font.Height(), Row.Height);
    if (Row.AveCharWidth > 0) {
      EXPECT_EQ(Font.AveCharWidth(), Row.AveCharWidth);
    }
  }
  for (const TWineRow& Row : WineRows) {
    SCOPED_TRACE(RowName(Row));
    TWindowsTextFont Font;
    ASSERT_TRUE(TWindowsTextFont::Find(FontOf(Row.Name, Row.Points, Row.Bold ? TFontStyles{fsBold} : TFontStyles{}), Font));
    EXPECT_EQ(Font.Extent(Letters), Row.LettersWidth);
    EXPECT_EQ(Font.Height(), Row.Y);
  }
  // The bitmaps of 8, 10 and 12 points are three strikes, drawn at their heights.
  int Before = 0;
  for (const int Points : {8, 10, 12}) {
    SCOPED_TRACE(Points);
    TWindowsTextFont Font;
    ASSERT_TRUE(TWindowsTextFont::Find(FontOf(u"MS Sans Serif", Points), Font));
    QImage Image(60, 40, QImage::Format_RGB32);
    Image.fill(Qt::white);
    {
      QPainter Canvas(&Image);
      Font.Draw(Canvas, 0, 0, u"H", Qt::black);
    }
    const auto [Top, Bottom] = InkRows(Image);
    ASSERT_GE(Top, 0);
    EXPECT_GT(Bottom - Top, Before);
    Before = Bottom - Top;
  }
}

namespace {

// The text drawn by the text engine in black on white in a room Width by 40 pixels, on an image
// ImageWidth wide where that is wider.
QImage EngineText(const TFontData& Data, const QString& Text, uint32_t Format, int Width, int ImageWidth = 0) {
  TWindowsTextFont Font;
  QImage Image(std::max(Width, ImageWidth), 40, QImage::Format_RGB32);
  Image.fill(Qt::white);
  if (!TWindowsTextFont::Find(Data, Font)) return Image;
  QPainter Canvas(&Image);
  QRect Room(0, 0, Width, 40);
  WindowsDrawText(&Canvas, Font, Text, Room, Format, Qt::black);
  return Image;
}

}  // namespace

// DrawText's lines as the dialog manager draws a static's or a button's text: each row's image
// equals the text written as DrawText turns it into lines (tab stops, prefixes, ellipses, breaks
// at line-break opportunities), as Wine showed them (scripts/dialog-peer.sh, styles64.exe).
TEST(WindowsFaces, DrawTextTurnsTextIntoLinesAsTheDialogManagerDoes) {
  REQUIRE_STAND_INS();
  const TFontData Dialog = FontOf(u"MS Shell Dlg", 8);
  const QString Path = QStringLiteral("C:\\Program Files\\Quillory\\Projects\\A folder with a long name\\project.qpr");
  const struct {
    const char* Name;
    QString Text;
    uint32_t Format;
    int Width;
    QString Shown;  // the same drawn as it stands
    uint32_t ShownFormat;
  } Rows[] = {
      {"TabStopsAreEightAverageWidths", QStringLiteral("Name:\tValue\tMore"), DT_EXPANDTABS | DT_NOPREFIX, 300,
       QStringLiteral("Name:"), DT_NOPREFIX},
      {"NoPrefixShowsTheAmpersands", QStringLiteral("Save && exit"), DT_NOPREFIX, 200, QStringLiteral("Save &&&& exit"),
       0},
      {"PathEllipsisKeepsTheLastPart", Path, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOPREFIX, 225,
       QStringLiteral("C:\\Program Files\\Quillory\\Proj...\\project.qpr"), DT_SINGLELINE | DT_NOPREFIX},
      {"EndEllipsisCutsTheLetters", Path, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, 225,
       QStringLiteral("C:\\Program Files\\Quillory\\Projects\\A folde..."), DT_SINGLELINE | DT_NOPREFIX},
      {"LinesBreakAfterAHyphen", QStringLiteral("of a multi-line edit"), DT_WORDBREAK, 70,
       QStringLiteral("of a multi-\nline edit"), 0},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    const QImage Drawn = EngineText(Dialog, Row.Text, Row.Format, Row.Width);
    ASSERT_GE(InkRows(Drawn).first, 0);
    if (QString(Row.Name) == "TabStopsAreEightAverageWidths") {
      // "Value" at the first stop, 8 x 7 pixels, "More" at the second.
      const QImage First = EngineText(Dialog, QStringLiteral("Value"), DT_NOPREFIX, 300);
      const QImage Second = EngineText(Dialog, QStringLiteral("More"), DT_NOPREFIX, 300);
      EXPECT_EQ(Drawn.copy(56, 0, 50, 40), First.copy(0, 0, 50, 40));
      EXPECT_EQ(Drawn.copy(112, 0, 50, 40), Second.copy(0, 0, 50, 40));
      continue;
    }
    EXPECT_EQ(Drawn, EngineText(Dialog, Row.Shown, Row.ShownFormat, Row.Width));
  }
  // A word longer than the line stays whole on it, unless an edit control breaks it after the
  // last letter that fits.
  const QImage Whole = EngineText(Dialog, QStringLiteral("Wwwwwwwwwwww"), DT_WORDBREAK | DT_NOCLIP, 40, 150);
  const QImage Broken = EngineText(Dialog, QStringLiteral("Wwwwwwwwwwww"), DT_WORDBREAK | DT_EDITCONTROL, 40);
  EXPECT_EQ(InkLines(Whole), 1);
  EXPECT_GT(InkColumns(Whole).second, 40);
  EXPECT_GT(InkLines(Broken), 1);
  EXPECT_LT(InkColumns(Broken).second, 40);
  // A single line aligned to the bottom keeps its place in the room it is measured in, as a
  // button's label is placed.
  TWindowsTextFont Font;
  ASSERT_TRUE(TWindowsTextFont::Find(Dialog, Font));
  QRect Room(0, 0, 100, 20);
  WindowsDrawText(nullptr, Font, u"Bottom", Room, DT_SINGLELINE | DT_BOTTOM | DT_CALCRECT, Qt::black);
  EXPECT_EQ(Room.height(), 20);
  Room = QRect(0, 0, 100, 20);
  WindowsDrawText(nullptr, Font, u"Top", Room, DT_SINGLELINE | DT_CALCRECT, Qt::black);
  EXPECT_EQ(Room.height(), 13);
}

// Letters that a font has none for and letters that join: a control character is the face's
// glyph for a missing letter, as GDI draws it; Arabic letters join, though the engine draws other
// scripts letter by letter; a link's letters are underlined a pixel below the baseline.
TEST(WindowsFaces, ControlCharactersArabicAndUnderlinesAreDrawnAsGdiDraws) {
  REQUIRE_STAND_INS();
  const TFontData Dialog = FontOf(u"MS Shell Dlg", 8);
  TWindowsTextFont Font;
  ASSERT_TRUE(TWindowsTextFont::Find(Dialog, Font));
  EXPECT_GT(Font.Extent(u"a\bb"), Font.Extent(u"ab"));
  const QImage Box = EngineText(Dialog, QStringLiteral("\b"), DT_SINGLELINE, 40);
  EXPECT_GE(InkRows(Box).first, 0) << "the missing glyph is drawn";
  // The Arabic word drawn joined differs from its letters drawn one by one.
  const QString Word = QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627");
  const QImage Joined = EngineText(Dialog, Word, DT_SINGLELINE | DT_NOPREFIX, 100);
  QImage Apart(100, 40, QImage::Format_RGB32);
  Apart.fill(Qt::white);
  {
    QPainter Canvas(&Apart);
    // Right to left, as the word is shown.
    int X = Font.DrawnWidth(Word);
    for (const QChar Letter : Word) {
      X -= Font.DrawnWidth(QString(Letter));
      Font.Draw(Canvas, X, 0, QString(Letter), Qt::black);
    }
  }
  EXPECT_NE(Joined, Apart);
  TWindowsTextFont Link;
  ASSERT_TRUE(TWindowsTextFont::Find(FontOf(u"MS Shell Dlg", 8, {fsUnderline}), Link));
  QImage Underlined(60, 20, QImage::Format_RGB32);
  Underlined.fill(Qt::white);
  {
    QPainter Canvas(&Underlined);
    Link.Draw(Canvas, 0, 0, u"link", Qt::black);
  }
  const int Row = Link.Ascent() + 1;
  int Inked = 0;
  for (int X = 0; X < Link.DrawnWidth(u"link"); ++X) Inked += (Underlined.pixel(X, Row) & 0xFFFFFF) == 0;
  EXPECT_EQ(Inked, Link.DrawnWidth(u"link"));
}
