// Text laid out once for measuring and drawing: the same height as Qt's measure and the same
// pixels as Qt's drawText, on the screen and at a printer's resolution.
#include <gtest/gtest.h>

#include "core/ui/tests/offscreen_gui.h"

#include <QFontMetrics>
#include <QImage>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>

#include <string_view>
#include <tuple>

#include "core/ui/text_blocks.h"

namespace ql {
namespace {

// One layout to compare: Text is laid out with Flags in Width pixels. A RoomHeight above 0 changes
// only the rectangle drawn into; the measured height still has to be that of the whole text.
struct TCase {
  const char* Name;
  QString Text;
  int Flags;
  int Width;
  int RoomHeight;  // 0: the text's own height
};

// Three ways of treating lines: Wrap breaks at line feeds and at the width, Unwrapped at line
// feeds only, and OneLine turns line breaks into blanks. None asks for TextDontClip, so Qt clips
// text that leaves its room.
const int Wrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
const int OneLine = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
const int Unwrapped = Qt::AlignLeft | Qt::AlignTop;

// Widths are multiples of the font's pixel size, so a case keeps its shape at both resolutions: 12
// * Em is 156 pixels with Em 13 and 972 with Em 81. The one-pixel case stays at 1 to force the
// narrowest layout.
std::vector<TCase> Cases(int Em) {
  return {
      {"plain", "Hello world & welcome, number 12345", Wrap, 12 * Em, 0},
      {"one word wider than the room", "app.txt.Group00.Form0000.Label0000.Caption", Wrap, 4 * Em, 0},
      {"line breaks", "first\nsecond\r\nthird\n\nfifth", Wrap, 20 * Em, 0},
      {"breaks on one line", "first\nsecond\r\nthird", OneLine, 40 * Em, 0},
      {"breaks unwrapped", "first\nsecond", Unwrapped, 3 * Em, 0},
      {"tabs and spaces", "  a\tb  c   ", Wrap, 3 * Em, 0},
      {"combining marks", QString::fromUtf8("Cafe\xCC\x81 na\xC3\xAFve \xE1\xBB\x87\xCC\x81 "), Wrap, 4 * Em, 0},
      {"emoji and CJK", QString::fromUtf8("\xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text"), Wrap,
       5 * Em, 0},
      {"Thai", QString::fromUtf8("\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"), Wrap,
       6 * Em, 0},
      {"one pixel wide", "a few words", Wrap, 1, 0},
      {"room lower than the text", "one two three four five six seven", Wrap, 3 * Em, Em},
      {"room narrower than a line", "unbreakable", Unwrapped, 2 * Em, 0},
  };
}

class TextBlockTest : public ::testing::TestWithParam<int> {
 protected:
  // Qt needs a running QGuiApplication before fonts are used, so this comes before the test body
  // touches any.
  void SetUp() override { test::EnsureOffscreenGui("ql_core_ui_tests"); }

  // An image at Dpi with the font at Pixels.
  static QImage Page(int Dpi) {
    // The page keeps its physical size: 900 x 260 pixels at 96 dpi become 5625 x 1625 at 600.
    QImage Image(900 * Dpi / 96, 260 * Dpi / 96, QImage::Format_RGB32);
    // Inches become metres, rounded to the nearest whole number: 96 dpi gives 3780 dots per metre.
    // Font metrics taken for this image depend on it.
    Image.setDotsPerMeterX(static_cast<int>(Dpi / 0.0254 + 0.5));
    Image.setDotsPerMeterY(static_cast<int>(Dpi / 0.0254 + 0.5));
    Image.fill(Qt::white);
    return Image;
  }
};

TEST_P(TextBlockTest, MeasuresAndDrawsAsQtDoes) {
  const int Dpi = GetParam();
  QFont Font(QStringLiteral("Arial"));
  Font.setPixelSize(13 * Dpi / 96);
  const int Em = Font.pixelSize();
  // Blocks are kept only while a scope lives. Without this one the second CanvasTextBlock call
  // below would build a new block and the identity check would fail.
  const TTextBlockScope Keep;
  for (const TCase& C : Cases(Em)) {
    SCOPED_TRACE(C.Name);
    QImage Expected = Page(Dpi), Actual = Page(Dpi);
    QPainter Qt(&Expected), Ours(&Actual);
    Qt.setFont(Font);
    Ours.setFont(Font);
    // The reference height comes from Qt's own metrics for the image's resolution. The rectangle's
    // zero height does not limit the result; only its width matters for wrapping.
    const int Height = QFontMetrics(Qt.font(), Qt.device()).boundingRect(QRect(0, 0, C.Width, 0), C.Flags, C.Text).height();
    const auto Block = CanvasTextBlock(Ours, C.Text, C.Flags, C.Width);
    ASSERT_TRUE(Block);
    EXPECT_EQ(Block->Height(), Height);
    // The offset of 7 and 5 shows that Draw honours the room's origin. For the low room the height
    // is Em, less than the text needs, so clipping is compared as well.
    const QRect Room(7, 5, C.Width, C.RoomHeight > 0 ? C.RoomHeight : Height);
    Qt.drawText(Room, C.Flags, C.Text);
    Block->Draw(Ours, Room);
    // Kept: measuring again answers the same block.
    EXPECT_EQ(CanvasTextBlock(Ours, C.Text, C.Flags, C.Width), Block);
    Qt.end();
    Ours.end();
    // The comparison is exact, so a single glyph pixel that is shifted or smoothed differently
    // fails the case.
    EXPECT_TRUE(Actual == Expected);
  }
}

// The font is 13 pixels high at 96 dpi and, rounded down from 81.25, 81 pixels at 600.
INSTANTIATE_TEST_SUITE_P(ScreenAndPrinter, TextBlockTest, ::testing::Values(96, 600));

TEST(TextBlocks, LeavesWhatTheyDoNotLayOutToQt) {
  test::EnsureOffscreenGui("ql_core_ui_tests");
  QImage Image(40, 40, QImage::Format_RGB32);
  QPainter Canvas(&Image);
  // Some rows differ from an accepted layout by a single flag: an ampersand or a tab is laid out
  // under plain Wrap in the test above, but refused once TextShowMnemonic or TextExpandTabs gives
  // it a meaning.
  const struct {
    const char* Name;
    QString Text;
    int Flags;
  } Cases[] = {
      {"Hebrew", QString::fromUtf8("abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), Wrap},
      {"Arabic digits", QString::fromUtf8("\xD9\xA1\xD9\xA2"), Wrap},
      {"a right-to-left embedding", QString::fromUtf8("abc\xE2\x80\xAB"), Wrap},
      {"mnemonics", "&File", Wrap | Qt::TextShowMnemonic},
      {"right alignment", "text", Qt::AlignRight | Qt::AlignTop},
      {"vertical centring", "text", Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine},
      {"expanded tabs", "a\tb", Wrap | Qt::TextExpandTabs},
  };
  for (const auto& C : Cases) EXPECT_FALSE(CanvasTextBlock(Canvas, C.Text, C.Flags, 100)) << C.Name;
  // The text, flags and width are ones the next test gets a block for with the plain font, so only
  // the underline can cause the refusal.
  QFont Underlined = Canvas.font();
  Underlined.setUnderline(true);
  Canvas.setFont(Underlined);
  EXPECT_FALSE(CanvasTextBlock(Canvas, "text", Wrap, 100));
}

TEST(TextBlocks, KeepsBlocksOnlyWithinAScope) {
  test::EnsureOffscreenGui("ql_core_ui_tests");
  QImage Image(40, 40, QImage::Format_RGB32);
  QPainter Canvas(&Image);
  // Both results live until the end of the expression, so two blocks cannot compare equal through
  // a reused address. The inequality also rules out that both are null.
  EXPECT_NE(CanvasTextBlock(Canvas, "text", Wrap, 100), CanvasTextBlock(Canvas, "text", Wrap, 100));
  const TTextBlockScope Outer;
  const auto First = CanvasTextBlock(Canvas, "text", Wrap, 100);
  {
    // Scopes nest: the inner one finds the block made under the outer one, and its end must not
    // drop that block.
    const TTextBlockScope Inner;
    EXPECT_EQ(CanvasTextBlock(Canvas, "text", Wrap, 100), First);
  }
  EXPECT_EQ(CanvasTextBlock(Canvas, "text", Wrap, 100), First);
  // Another width or font is another block.
  EXPECT_NE(CanvasTextBlock(Canvas, "text", Wrap, 99), First);
  // The font is read from the painter at the call, so changing it there is enough to get another
  // block.
  QFont Bold = Canvas.font();
  Bold.setBold(true);
  Canvas.setFont(Bold);
  EXPECT_NE(CanvasTextBlock(Canvas, "text", Wrap, 100), First);
}

// Texts of plain words laid out from shaped words give the lines, widths, glyphs and positions
// QTextLayout gives them, at every width from one pixel to wider than the text.
TEST(TextBlocks, LaysOutPlainWordsAsQTextLayoutDoes) {
  test::EnsureOffscreenGui("ql_core_ui_tests");
  const QString Texts[] = {
      "Hello world & welcome, number 12345",
      "Hallo Welt und willkommen, Nummer 199999",
      "app.txt.Group00.Form0000.Label0000.Caption",
      "  leading and trailing blanks   ",
      "a  b   c    d",
      "AVA To Ty Yo LT \"quoted\" it's",
      QString::fromUtf8("Gr\xC3\xBC\xC3\x9F Gott, \xC3\x85ngstr\xC3\xB6m fj\xC3\xB8rd"),
      "x",
      "first\r\nsecond\tthird",
      // Blanks marked as shown: a zero-width space, drawn by a stand-in font, after each dot.
      QString::fromUtf8("Hello\u00B7\u200Bworld\u00B7\u200B&\u00B7\u200Bwelcome,\u00B7\u200Bnumber\u00B7\u200B12345"),
      QString::fromUtf8("1\u00B7\u200Bnumber\u200B1\u00B7\u200Bover\u00B7\u200B"),
  };
  for (const int Dpi : {96, 600}) {
    // Nothing is drawn on this page; it only supplies the resolution the layouts are measured for.
    QImage Page(10, 10, QImage::Format_RGB32);
    Page.setDotsPerMeterX(static_cast<int>(Dpi / 0.0254 + 0.5));
    Page.setDotsPerMeterY(static_cast<int>(Dpi / 0.0254 + 0.5));
    for (const char* Family : {"Arial", "Tahoma"})
      for (const bool Bold : {false, true}) {
        QFont Font{QString::fromLatin1(Family)};
        Font.setPixelSize(13 * Dpi / 96);
        Font.setBold(Bold);
        // One set of shaped words serves every text, flag and width of this font, so a result must
        // not depend on what was laid out before it.
        TShapedWords Words(Font, &Page);
        for (const QString& Text : Texts) {
          // The cast drops the fraction and the 2 more than makes up for it, so the last widths
          // tried are wider than the text's advance.
          const int Full = static_cast<int>(QFontMetricsF(QFont(Font, &Page)).horizontalAdvance(Text)) + 2;
          // Wrap is tried at steps of Dpi / 96, which is 1 pixel at 96 dpi and 6 at 600. The other
          // two step by Full and so run once, at width 1.
          for (const int Flags : {Wrap, OneLine, Unwrapped})
            for (int Width = 1; Width <= Full; Width += (Flags == Wrap ? Dpi / 96 : Full)) {
              SCOPED_TRACE(testing::Message() << Dpi << " dpi " << Family << (Bold ? " bold" : "") << " \""
                                              << Text.toStdString() << "\" flags " << Flags << " width " << Width);
              // The two blocks differ only in the Words argument; the one without it is the
              // QTextLayout reference.
              const TTextBlock Qt(Text, Font, &Page, Flags, Width), Ours(Text, Font, &Page, Flags, Width, &Words);
              // If the reference came from shaped words too, the comparisons below would prove
              // nothing.
              ASSERT_FALSE(Qt.FromWords());
              // (Tahoma's stand-in joins "fi" into one glyph, which QTextLayout lays out.)
              if (std::string_view(Family) == "Arial") {
                // A leading blank, or a line feed outside OneLine, sends the text to QTextLayout
                // even when Words is given: "first\r\nsecond\tthird" comes from words under
                // OneLine but not under Wrap. The results must agree either way.
                ASSERT_EQ(Ours.FromWords(), !Text.startsWith(u' ') && (Flags == OneLine || !Text.contains(u'\n')));
              }
              ASSERT_EQ(Ours.Height(), Qt.Height());
              ASSERT_EQ(Ours.LineWidths(), Qt.LineWidths());
              // The runs are flattened into glyph, x and y, so the blocks may divide their glyphs
              // into runs differently, but order and positions must match exactly.
              std::vector<std::tuple<quint32, qreal, qreal>> Expected, Actual;
              for (const QGlyphRun& Run : Qt.GlyphRuns(1 << 20))
                for (qsizetype I = 0; I < Run.glyphIndexes().size(); ++I)
                  Expected.emplace_back(Run.glyphIndexes()[I], Run.positions()[I].x(), Run.positions()[I].y());
              for (const QGlyphRun& Run : Ours.GlyphRuns(1 << 20))
                for (qsizetype I = 0; I < Run.glyphIndexes().size(); ++I)
                  Actual.emplace_back(Run.glyphIndexes()[I], Run.positions()[I].x(), Run.positions()[I].y());
              ASSERT_EQ(Actual, Expected);
              if (Flags == OneLine) {
                // The index runs up to and including Text.size(), so the end of the text is
                // compared too.
                for (int I = 0; I <= Text.size(); ++I) ASSERT_EQ(Ours.X(I), Qt.X(I)) << I;
              }
            }
        }
      }
  }
}

}  // namespace
}  // namespace ql
