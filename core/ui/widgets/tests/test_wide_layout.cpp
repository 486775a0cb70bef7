// The Unicode editor's layout on a real font: line breaks (CR LF, LF CR, lone CR), words,
// wrapping, tabs, bidirectional reordering, Arabic joining, combining marks and surrogates, and
// hit tests. The cases check structure and order; only the joining test looks at ink, and counts
// strokes rather than pixels of a particular font.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>

#include <unicode/uchar.h>

#include <filesystem>

#include "core/draw_text_flags.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "core/ui/qt_text.h"
#include "core/ui/widgets/wide_layout.h"

namespace ql {
namespace {

// Gives each case a painter on a small white image and an area that measures through that painter.
// The area is 10000 pixels wide, so a text wraps only in cases that narrow it.
class WideLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs an application object before fonts can be used, so this comes ahead of the painter
    // and the font.
    test::EnsureOffscreenApp();
    Image = QImage(400, 300, QImage::Format_RGB32);
    Image.fill(Qt::white);
    Canvas = std::make_unique<QPainter>(&Image);
    // Monospaced: the wrapping cases count cells, not pixels of a font.
    QFont Font(QStringLiteral("DejaVu Sans Mono"));
    Font.setPixelSize(14);
    Canvas->setFont(Font);
    Area.Canvas = Canvas.get();
    Area.SetWidth(10000);
    Area.SetHeight(300);
  }
  // Measures with a separate area on the same painter and font, so the text and width of Area stay
  // as they are. Only the first line counts, so Text should hold no line break; a text without
  // lines gives 0.
  int TextWidth(const WideString& Text) {
    TWideDrawArea Probe;
    Probe.Canvas = Canvas.get();
    Probe.SetWidth(100000);
    Probe.SetText(Text);
    return Probe.LineCount() ? Probe.Line(0)->Width : 0;
  }

  QImage Image;
  // Declared after Image: members are destroyed in reverse order, so the painter ends before the
  // image it paints on goes away.
  std::unique_ptr<QPainter> Canvas;
  TWideDrawArea Area;
};

std::vector<WideString> Lines(const TWideArea& Area) {
  std::vector<WideString> Out;
  for (int I = 0; I < Area.LineCount(); ++I) Out.push_back(Area.Line(I)->Text);
  return Out;
}

std::vector<WideString> Words(const TWideArea& Area) {
  std::vector<WideString> Out;
  for (int I = 0; I < Area.WordCount(); ++I) Out.push_back(Area.Word(I)->Text);
  return Out;
}

// Indexes of the units that carry the break flag. A pair of CR and LF is expected to flag only its
// second unit, so u"a\r\nb" gives {2}.
std::vector<int> Breaks(const TWideArea& Area) {
  std::vector<int> Out;
  for (int I = 0; I < Area.CharCount(); ++I)
    if (Area.Char(I)->IsHardBreak) Out.push_back(I);
  return Out;
}

// Each line's units in display order, left to right.
std::vector<WideString> VisualLines(const TWideArea& Area) {
  std::vector<WideString> Out;
  for (int I = 0; I < Area.LineCount(); ++I) {
    const TWideLine* Line = Area.Line(I);
    // VisualIndex counts from the start of the line. A display position that no unit claims keeps
    // its '?' and makes the comparison fail.
    WideString Visual(Line->Chars.size(), u'?');
    for (const TWideChar* Char : Line->Chars) Visual[static_cast<size_t>(Char->VisualIndex)] = Char->Ch;
    Out.push_back(Visual);
  }
  return Out;
}

// One text with the lines, flagged break indexes and words expected from it. Breaks holds indexes
// into the whole text, not into a line.
struct TBreakCase {
  const char* Name;
  WideString Text;
  std::vector<WideString> Lines;
  std::vector<int> Breaks;
  std::vector<WideString> Words;
};

TEST_F(WideLayout, LineBreaksAndWords) {
  // In u"a\r\r\nb" the first CR is followed by another CR, so it breaks alone at index 1; the
  // second CR pairs with the LF and breaks at index 3. That makes three lines but two words, since
  // white units stay with the word before them. A break at the end of the text adds an empty line
  // but no word.
  const TBreakCase Cases[] = {
      {"Empty", u"", {}, {}, {}},
      {"CrLfBreaksOnce", u"a\r\nb", {u"a\r\n", u"b"}, {2}, {u"a\r\n", u"b"}},
      {"LfCrBreaksOnce", u"a\n\rb", {u"a\n\r", u"b"}, {2}, {u"a\n\r", u"b"}},
      {"LoneCr", u"a\rb", {u"a\r", u"b"}, {1}, {u"a\r", u"b"}},
      {"LoneLf", u"a\nb", {u"a\n", u"b"}, {1}, {u"a\n", u"b"}},
      {"CrBeforeCrLf", u"a\r\r\nb", {u"a\r", u"\r\n", u"b"}, {1, 3}, {u"a\r\r\n", u"b"}},
      {"TrailingCrLfAddsEmptyLine", u"ab\r\n", {u"ab\r\n", u""}, {3}, {u"ab\r\n"}},
      {"LeadingSpacesAreAWord", u"  ab cd", {u"  ab cd"}, {}, {u"  ", u"ab ", u"cd"}},
      {"TabIsWhite", u"a\tb", {u"a\tb"}, {}, {u"a\t", u"b"}},
      {"MixedScriptsOneLine", u"ab \u05D0\u05D1 cd", {u"ab \u05D0\u05D1 cd"}, {}, {u"ab ", u"\u05D0\u05D1 ", u"cd"}},
      {"UnpairedSurrogates", u"a\xD800 b\xDC00", {u"a\xD800 b\xDC00"}, {}, {u"a\xD800 ", u"b\xDC00"}},
  };
  for (const TBreakCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The same area takes all the cases in turn, so nothing of the text before may show in the
    // next result.
    Area.SetText(Case.Text);
    EXPECT_EQ(Area.GetText(), Case.Text);
    EXPECT_EQ(Lines(Area), Case.Lines);
    EXPECT_EQ(Breaks(Area), Case.Breaks);
    EXPECT_EQ(Words(Area), Case.Words);
    // Every unit lies on exactly one line, in order.
    WideString Joined;
    for (const WideString& Line : Lines(Area)) Joined += Line;
    EXPECT_EQ(Joined, Case.Text);
  }
}

TEST_F(WideLayout, WidthsOfSpecialUnits) {
  struct TCase {
    const char* Name;
    WideString Text;
    int Index;
    bool ZeroWidth;
  };
  // Index is a UTF-16 unit, not a character: in u"a\U0001F600b" the high half is unit 1 and
  // carries the whole width, the low half is unit 2 with none, and b is unit 3.
  const TCase Cases[] = {
      {"TabAlwaysSixteen", u"a\tb", 1, false},
      {"HiddenCrOfPair", u"a\r\nb", 1, true},
      {"HiddenLfOfPair", u"a\r\nb", 2, true},
      {"CombiningAcuteRidesOnItsLetter", u"e\u0301x", 1, true},
      {"LowHalfOfPairRidesOnHighHalf", u"a\U0001F600b", 2, true},
      {"HighHalfOfPairIsTheWholeCharacter", u"a\U0001F600b", 1, false},
      {"UnpairedHighShowsAsReplacement", u"a\xD800" u"b", 1, false},
      {"UnpairedLowShowsAsReplacement", u"a\xDC00" u"b", 1, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Area.SetText(Case.Text);
    EXPECT_EQ(Area.Char(Case.Index)->GetWidth() == 0, Case.ZeroWidth) << Area.Char(Case.Index)->GetWidth();
  }
  Area.SetText(u"a\tb");
  EXPECT_EQ(Area.Char(1)->GetWidth(), 16);
  // The font changes on the painter and not through the area, so Remeasure has to fetch the new
  // widths. The tab must stay at 16 pixels even with much larger letters.
  Canvas->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 30));
  Area.Remeasure();
  EXPECT_EQ(Area.Char(1)->GetWidth(), 16);
}

TEST_F(WideLayout, ClustersKeepTheirUnitsTogether) {
  struct TCase {
    const char* Name;
    WideString Text;
    std::vector<int> Continuations;
  };
  const TCase Cases[] = {
      {"PlainLetters", u"abc", {}},
      {"CombiningMarks", u"e\u0301\u0323x", {1, 2}},
      {"HebrewPoint", u"\u05D0\u05B8", {1}},
      {"SurrogatePair", u"a\U0001F600", {2}},
      {"UnpairedHalves", u"\xDC00" u"a\xD800" u"b", {}},
      {"MarkAfterLineBreakStandsAlone", u"\n\u0301", {}},
      {"MarkFirstStandsAlone", u"\u0301a", {}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Area.SetText(Case.Text);
    std::vector<int> Found;
    for (int I = 0; I < Area.CharCount(); ++I)
      if (IsClusterContinuation(Area, I)) Found.push_back(I);
    EXPECT_EQ(Found, Case.Continuations);
  }
}

TEST_F(WideLayout, ShowHiddenMarksOneBreakOfAPair) {
  Area.SetShowHidden(true);
  Area.SetText(u"a b\r\nc\td");
  EXPECT_EQ(Area.Char(1)->DisplayChar, u'\u00B7');
  EXPECT_EQ(Area.Char(3)->GetWidth(), 0);            // the CR of the pair
  EXPECT_EQ(Area.Char(4)->DisplayChar, u'\u00B6');  // the LF, its hard break
  EXPECT_GT(Area.Char(4)->GetWidth(), 0);
  EXPECT_EQ(Area.Char(6)->DisplayChar, u'\u00AC');
  EXPECT_EQ(Area.Char(6)->GetWidth(), 16);
}

TEST_F(WideLayout, VisualOrderOfMixedDirections) {
  struct TCase {
    const char* Name;
    WideString Text;
    bool RightToLeftLanguage;
    WideString Visual;
    std::vector<bool> RightToLeft;
  };
  // Visual is in display order, RightToLeft in the order of the text. In the Hebrew run case units
  // 3, 4 and 5 appear at positions 5, 4 and 3, while the spaces at 2 and 6 stay put. In the digits
  // case 1 and 2 are units 2 and 3 but take positions 0 and 1, still in their own order, and the
  // alef goes last.
  const TCase Cases[] = {
      {"LatinOnly", u"abc", false, u"abc", {false, false, false}},
      {"HebrewRunReversedInLatin", u"ab \u05D0\u05D1\u05D2 cd", false, u"ab \u05D2\u05D1\u05D0 cd",
       {false, false, false, true, true, true, false, false, false}},
      {"ArabicRunReversedInLatin", u"x \u0633\u0644\u0627\u0645 y", false, u"x \u0645\u0627\u0644\u0633 y",
       {false, false, true, true, true, true, false, false}},
      {"LatinRunInRightToLeftParagraph", u"\u05D0 ab \u05D1", true, u"\u05D1 ab \u05D0",
       {true, true, false, false, true, true}},
      {"DigitsKeepTheirOrderInHebrew", u"\u05D0 12", true, u"12 \u05D0", {true, true, false, false}},
      {"CombiningMarkFollowsItsHebrewLetter", u"\u05D0\u05B8\u05D1", false, u"\u05D1\u05B8\u05D0",
       {true, true, true}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The language decides the direction of the paragraph, so it is set before the text is laid
    // out.
    Area.Language().SetPrimaryLanguage(Case.RightToLeftLanguage ? 0x0D : 0x09);
    Area.SetText(Case.Text);
    ASSERT_EQ(Area.LineCount(), 1);
    EXPECT_EQ(VisualLines(Area)[0], Case.Visual);
    std::vector<bool> Rtl;
    for (int I = 0; I < Area.CharCount(); ++I) Rtl.push_back(Area.Char(I)->RightToLeft);
    EXPECT_EQ(Rtl, Case.RightToLeft);
    // Placed left to right in display order without gaps.
    const TWideLine* Line = Area.Line(0);
    // The walk below relies on each display position of the line being taken by exactly one unit.
    std::vector<const TWideChar*> Visual(Line->Chars.size());
    for (const TWideChar* Char : Line->Chars) Visual[static_cast<size_t>(Char->VisualIndex)] = Char;
    int X = Line->Left;
    for (const TWideChar* Char : Visual) {
      // Each unit has to start where the one to its left ended. A unit without width therefore
      // shares its left edge with the next one.
      EXPECT_EQ(Char->Left, X) << Char->Index;
      X += Char->GetWidth();
    }
  }
}

// What GNU FriBidi's command-line tool prints for one line of Text in a paragraph of the given
// direction, with the options given.
QString RunFriBidi(const WideString& Text, bool RightToLeft, QStringList Options) {
  // Padding would shift a right-to-left line with spaces and breaking would split a long one;
  // either would spoil a comparison with a single laid out line.
  Options << QStringLiteral("--nopad") << QStringLiteral("--nobreak")
          << (RightToLeft ? QStringLiteral("--rtl") : QStringLiteral("--ltr"));
  QProcess Peer;
  Peer.start(QStringLiteral("/usr/bin/fribidi"), Options);
  Peer.waitForStarted();
  Peer.write(ToQString(Text).toUtf8() + "\n");
  // The tool reads until its input ends; without this it would go on waiting and the wait below
  // would run into its timeout.
  Peer.closeWriteChannel();
  Peer.waitForFinished();
  return QString::fromUtf8(Peer.readAllStandardOutput());
}

// The display order of the peer: its visual-to-logical map (the visual text it prints has Arabic
// shaped into presentation forms). Texts of the BMP only.
WideString FriBidiVisual(const WideString& Text, bool RightToLeft) {
  WideString Visual;
  const QString Map = RunFriBidi(Text, RightToLeft, {QStringLiteral("--novisual"), QStringLiteral("--vtol")});
  for (const QString& Index : Map.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    bool Ok = false;
    const int Logical = Index.trimmed().toInt(&Ok);
    // The map counts characters and Text is indexed by UTF-16 units; the two agree only as long as
    // no character needs a surrogate pair. Anything that is not a number within the text is passed
    // over.
    if (Ok && Logical >= 0 && static_cast<size_t>(Logical) < Text.size()) Visual += Text[static_cast<size_t>(Logical)];
  }
  return Visual;
}

// Without combining marks: the peer and ICU place a mark on either side of its letter, and the
// editor draws a mark with its letter anyway.
WideString WithoutMarks(const WideString& Text) {
  WideString Out;
  for (WideChar C : Text)
    if (u_charType(C) != U_NON_SPACING_MARK) Out += C;
  return Out;
}

TEST_F(WideLayout, VisualOrderAgreesWithFriBidi) {
  if (!std::filesystem::exists("/usr/bin/fribidi")) GTEST_SKIP() << "fribidi is not installed (bash scripts/install-deps.sh)";
  const WideString Texts[] = {
      u"ab \u05D0\u05D1\u05D2 cd",
      u"x \u0633\u0644\u0627\u0645 y",
      u"\u05D0 ab \u05D1",
      u"\u05D0 12",
      u"\u05D0\u05B8\u05D1 e\u0301",
      u"a (\u05D0\u05D1 c) d",
      u"\u0627\u0644\u0639\u062F\u062F 123 \u0634 x-y",
      u"1.5% \u05E9\u05DC\u05D5\u05DD, world!",
      u"\u05E9\u05DC\u05D5\u05DD 'abc' \u05E2\u05D5\u05DC\u05DD.",
  };
  for (const WideString& Text : Texts)
    for (const bool RightToLeft : {false, true}) {
      SCOPED_TRACE(WideToUtf8(Text) + (RightToLeft ? " (right to left)" : " (left to right)"));
      Area.Language().SetPrimaryLanguage(RightToLeft ? 0x0D : 0x09);
      // Each text is laid out once per direction. Going through the empty text makes the second
      // SetText a real change, so the result does not hang on what setting an equal text does.
      Area.SetText(u"");
      Area.SetText(Text);
      ASSERT_EQ(Area.LineCount(), 1);
      // Compared as UTF-8, so a failure prints readable text instead of unit numbers.
      EXPECT_EQ(WideToUtf8(WithoutMarks(VisualLines(Area)[0])), WideToUtf8(WithoutMarks(FriBidiVisual(Text, RightToLeft))));
    }
}

// The shaped visual text: fribidi joins Arabic letters into their presentation forms and marks the
// place of a ligature's second letter with U+FEFF.
WideString FriBidiShaped(const WideString& Text, bool RightToLeft) {
  WideString Shaped;
  // Trimming removes the newline the tool prints after the line.
  for (QChar C : RunFriBidi(Text, RightToLeft, {}).trimmed())
    if (C.unicode() != 0xFEFF) Shaped += static_cast<WideChar>(C.unicode());
  return Shaped;
}

// What the area draws on its first line, left to right: the units' display forms.
WideString DrawnLine(const TWideArea& Area) {
  const TWideLine* Line = Area.Line(0);
  WideString Visual(Line->Chars.size(), u'?');
  // An absorbed unit, such as the second letter of a ligature, still holds its display position.
  // It gets a marker first and is dropped only once all units are placed, as leaving it out
  // earlier would shift the positions of the others.
  for (const TWideChar* Char : Line->Chars) Visual[static_cast<size_t>(Char->VisualIndex)] = Char->Absorbed ? u'\xFEFF' : Char->DisplayChar;
  WideString Drawn;
  for (WideChar C : Visual)
    if (C != u'\xFEFF') Drawn += C;
  return Drawn;
}

TEST_F(WideLayout, ArabicLettersTakeTheFormsFriBidiGives) {
  if (!std::filesystem::exists("/usr/bin/fribidi")) GTEST_SKIP() << "fribidi is not installed (bash scripts/install-deps.sh)";
  // Besides plain joining, the cases cover lam and alef merging into one form, marks that must not
  // interrupt the joining of the letters around them, letters outside the basic Arabic set, and
  // one, two and three behs in a row.
  const struct {
    const char* Name;
    WideString Text;
  } Cases[] = {
      {"Sentence", u"\u0647\u0644 \u062A\u0631\u064A\u062F \u062D\u0641\u0638 \u0627\u0644\u062A\u063A\u064A\u064A\u0631\u0627\u062A\u061F"},
      {"LamAlefLigatures", u"\u0627\u0644\u0625\u063A\u0644\u0627\u0642 \u0644\u0627 \u0633\u0644\u0627\u0645"},
      {"LatinInside", u"\u0627\u062D\u0641\u0638 report.txt \u0642\u0628\u0644"},
      {"MarksAreTransparent", u"\u0633\u064E\u0644\u0627\u0645 \u0628\u0650\u0628"},
      {"PersianLetters", u"\u067E\u06CC\u0634 \u06AF\u0686"},
      {"LoneLetters", u"\u0628 \u0628\u0628 \u0628\u0628\u0628"},
  };
  for (const auto& Case : Cases)
    for (const bool RightToLeft : {false, true}) {
      SCOPED_TRACE(std::string(Case.Name) + (RightToLeft ? " (right to left)" : " (left to right)"));
      Area.Language().SetPrimaryLanguage(RightToLeft ? 0x01 : 0x09);
      Area.SetText(u"");
      Area.SetText(Case.Text);
      ASSERT_EQ(Area.LineCount(), 1);
      EXPECT_EQ(WideToUtf8(WithoutMarks(DrawnLine(Area))), WideToUtf8(WithoutMarks(FriBidiShaped(Case.Text, RightToLeft))));
    }
  // Editing reshapes the neighbours: a letter typed after a lone beh makes it initial.
  Area.SetText(u"\u0628");
  EXPECT_EQ(Area.Char(0)->DisplayChar, u'\uFE8F');
  Area.InsertText(1, u"\u0628");
  EXPECT_EQ(Area.Char(0)->DisplayChar, u'\uFE91');
  EXPECT_EQ(Area.Char(1)->DisplayChar, u'\uFE90');
  // Deleting has to reshape the neighbour too: the beh that is left goes from its initial form
  // U+FE91 back to the isolated U+FE8F.
  Area.DeleteChars(1, 1);
  EXPECT_EQ(Area.Char(0)->DisplayChar, u'\uFE8F');
}

// Ink blobs (8-connected dark pixels) of Text drawn by the layout.
int InkBlobs(const WideString& Text) {
  QImage Image(240, 60, QImage::Format_RGB32);
  Image.fill(Qt::white);
  {
    // The painter has a block of its own, so painting has ended before the pixels are read.
    QPainter Canvas(&Image);
    QFont Font(QStringLiteral("DejaVu Sans"));
    Font.setPixelSize(32);
    Canvas.setFont(Font);
    TWideDrawArea Area;
    Area.Canvas = &Canvas;
    // The area spans 10 to 230 across and 8 to 58 down in an image of 240 by 60, which leaves a
    // margin on every side.
    Area.SetOriginX(10);
    Area.SetOriginY(8);
    Area.SetWidth(220);
    Area.SetHeight(50);
    Area.SetText(Text);
    Area.PaintLines(Canvas);
  }
  std::vector<bool> Seen(static_cast<size_t>(Image.width() * Image.height()), false);
  // Smoothed glyph edges give grey pixels. Counting only the darker half keeps faint edges from
  // linking two separate strokes.
  auto Dark = [&](int X, int Y) { return qGray(Image.pixel(X, Y)) < 128; };
  int Blobs = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) {
      if (!Dark(X, Y) || Seen[static_cast<size_t>(Y * Image.width() + X)]) continue;
      // A dark pixel not seen so far starts a new blob. The fill below marks everything connected
      // to it, so the scan does not count that blob again.
      ++Blobs;
      std::vector<QPoint> Stack{{X, Y}};
      Seen[static_cast<size_t>(Y * Image.width() + X)] = true;
      while (!Stack.empty()) {
        const QPoint P = Stack.back();
        Stack.pop_back();
        for (int DY = -1; DY <= 1; ++DY)
          for (int DX = -1; DX <= 1; ++DX) {
            const int NX = P.x() + DX, NY = P.y() + DY;
            if (NX < 0 || NY < 0 || NX >= Image.width() || NY >= Image.height() || !Dark(NX, NY)) continue;
            if (Seen[static_cast<size_t>(NY * Image.width() + NX)]) continue;
            // Marked when pushed and not when popped, so a pixel with several dark neighbours
            // enters the stack only once.
            Seen[static_cast<size_t>(NY * Image.width() + NX)] = true;
            Stack.push_back({NX, NY});
          }
      }
    }
  return Blobs;
}

TEST_F(WideLayout, JoinedArabicLettersAreDrawnAsOneStroke) {
  // Four behs apart: four bodies and four dots. Joined: one body under four dots.
  const int Apart = InkBlobs(u"\u0628 \u0628 \u0628 \u0628");
  const int Joined = InkBlobs(u"\u0628\u0628\u0628\u0628");
  EXPECT_EQ(Apart, 8);
  EXPECT_EQ(Joined, 5);
}

TEST_F(WideLayout, WrappingAtSpacesAndInsideLongWords) {
  struct TCase {
    const char* Name;
    WideString Text;
    WideString FitsInWidth;  // the area is as wide as this text, plus one pixel
    std::vector<WideString> Lines;
  };
  // The font is monospaced, so widths can be read as cells. For u"ab cd" the area holds four
  // cells: "ab " takes three and cd would need five, so cd moves down. In u"a bcdefgh" with three
  // cells the long word starts a line of its own and is then cut into bcd, efg and h. A surrogate
  // pair moves down whole.
  const TCase Cases[] = {
      {"SecondWordMovesDown", u"ab cd", u"ab c", {u"ab ", u"cd"}},
      {"ThreeWords", u"ab cd ef", u"ab cd e", {u"ab cd ", u"ef"}},
      {"WordWiderThanAreaBreaksBetweenLetters", u"abcdefgh", u"abc", {u"abc", u"def", u"gh"}},
      {"LongWordAfterShortOne", u"a bcdefgh", u"abc", {u"a ", u"bcd", u"efg", u"h"}},
      {"HardBreakStillBreaks", u"ab\r\ncd", u"abcdef", {u"ab\r\n", u"cd"}},
      {"PairNeverSplit", u"ab\U0001F600", u"ab", {u"ab", u"\U0001F600"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The extra pixel keeps the result independent of whether a line exactly as wide as the area
    // still counts as fitting.
    Area.SetWidth(TextWidth(Case.FitsInWidth) + 1);
    Area.SetText(u"");
    Area.SetText(Case.Text);
    EXPECT_EQ(Lines(Area), Case.Lines);
    for (int I = 0; I < Area.LineCount(); ++I) EXPECT_FALSE(Area.Line(I)->Chars.empty());
  }
  // Narrower than any letter: one letter per line, never an empty line.
  Area.SetWidth(1);
  Area.SetText(u"abc");
  EXPECT_EQ(Lines(Area), (std::vector<WideString>{u"a", u"b", u"c"}));
  // Without wrapping everything stays on one line.
  Area.SetWordWrap(false);
  // No text is set in between, so switching wrapping off must itself lay out the present text
  // again, although the width is still 1.
  EXPECT_EQ(Lines(Area), (std::vector<WideString>{u"abc"}));
}

TEST_F(WideLayout, AlignmentAndLinePositions) {
  Area.SetWidth(301);
  Area.SetAlignment(TWideAlignment::taRightJustify);
  Area.SetText(u"ab\ncde");
  for (int I = 0; I < 2; ++I) EXPECT_EQ(Area.Line(I)->Right(), 301);
  Area.SetAlignment(TWideAlignment::taCenter);
  // The text is already in place when the alignment changes here, so the test asks for the new
  // positions before reading them. Further up, SetText came after the alignment.
  Area.Relayout();
  const TWideLine* Line = Area.Line(1);
  EXPECT_EQ(Line->Left, (301 - Line->Width) / 2);
  EXPECT_EQ(Area.Line(1)->Top, Area.Line(0)->Height);
  // With AutoAlignment the input language's direction chooses the side.
  Area.SetAutoAlignment(true);
  Area.Language().SetPrimaryLanguage(0x0D);
  EXPECT_EQ(Area.GetAlignment(), TWideAlignment::taRightJustify);
  EXPECT_EQ(Area.Line(0)->Right(), 301);
  // Nothing calls Relayout after the language changes, so the change itself has to move the lines
  // to the other side.
  Area.Language().SetPrimaryLanguage(0x07);
  EXPECT_EQ(Area.GetAlignment(), TWideAlignment::taLeftJustify);
  EXPECT_EQ(Area.Line(0)->Left, 0);
}

TEST_F(WideLayout, HitTests) {
  // Eight units: the CR and LF are 2 and 3, the emoji is 6 and 7. Units 2, 3 and 7 have no width
  // and are passed over in the loop.
  Area.SetText(u"ab\r\ncd\U0001F600");
  // The centre of each visible unit hits it; the hidden CR LF and the pair's low half never do.
  for (int I = 0; I < Area.CharCount(); ++I) {
    const TWideChar* Char = Area.Char(I);
    if (Char->GetWidth() == 0) continue;
    EXPECT_EQ(Area.CharAt(Char->CenterX(), Char->Top + 1), Char) << I;
  }
  // A point beyond the end of a line hits no unit. CharAt does not settle for the nearest one,
  // unlike LineAtY below, which answers the first or last line for heights outside the text.
  EXPECT_EQ(Area.CharAt(Area.Char(1)->Right() + 50, Area.Char(1)->Top + 1), nullptr);
  // Lines by height: above the text the first, below it the last.
  const int H = Area.GetLineHeight();
  EXPECT_EQ(Area.LineAtY(-5), Area.Line(0));
  EXPECT_EQ(Area.LineAtY(H + 1), Area.Line(1));
  EXPECT_EQ(Area.LineAtY(H * 10), Area.Line(1));
  Area.SetText(u"");
  EXPECT_EQ(Area.LineAtY(0), nullptr);
}

TEST_F(WideLayout, DrawTextMeasuresWithoutDrawing) {
  const int Width = TextWidth(u"ab c");
  const QImage Before = Image.copy();  // the painter writes into Image's own buffer
  TWideDrawArea Probe;
  Probe.Canvas = Canvas.get();
  Probe.SetText(u"x");
  const int LineHeight = Probe.GetLineHeight();
  // The width takes "ab c" but not "ab cd", so the text needs three lines. The full height is
  // expected although the rectangle is only 10 pixels high.
  EXPECT_EQ(WideEditDrawText(*Canvas, u"ab cd ef", 10, 10, 10 + Width + 1, 20, DT_CALCRECT), 3 * LineHeight);
  EXPECT_EQ(Image, Before);
  // The right edge at 5 lies left of the left edge at 10, so there is no room for any text and the
  // answer is 0.
  EXPECT_EQ(WideEditDrawText(*Canvas, u"ab", 10, 10, 5, 20, 0), 0);
  // Without DT_CALCRECT the expected answer is the height of the rectangle, two line heights here,
  // although the text has a single line.
  EXPECT_EQ(WideEditDrawText(*Canvas, u"ab", 10, 10, 200, 10 + 2 * LineHeight, 0), 2 * LineHeight);
  EXPECT_NE(Image, Before);
}

}  // namespace
}  // namespace ql
