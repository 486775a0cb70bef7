// Cell drawing on a canvas: wide text measured and drawn with DrawText flags, selection colours,
// focus rectangles by inversion and button frames, checked at the pixels the helpers own.
#include <gtest/gtest.h>

#include "core/ui/tests/offscreen_gui.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"

namespace ql {
namespace {

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureOffscreenGui("ql_core_ui_tests");
    Image = QImage(120, 60, QImage::Format_RGB32);
    Image.fill(Qt::white);
    Canvas = std::make_unique<QPainter>(&Image);
    QFont Font = Canvas->font();
    Font.setPixelSize(12);
    Canvas->setFont(Font);
  }
  void TearDown() override { Canvas.reset(); }

  // Pixels of the rectangle that are not white.
  int Ink(const QRect& R) {
    Canvas->end();
    int Count = 0;
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
      for (int X = R.left(); X <= R.right(); ++X)
        if (Image.pixelColor(X, Y) != QColor(Qt::white)) ++Count;
    Canvas->begin(&Image);
    return Count;
  }

  QImage Image;
  std::unique_ptr<QPainter> Canvas;
};

TEST_F(CanvasTest, TextExtentFollowsTheFormatFlags) {
  const QFontMetrics Metrics(Canvas->font(), &Image);
  int Width = 0, Height = 0;
  WideTextExtent(*Canvas, u"0", DT_NOPREFIX, Width, Height);
  EXPECT_EQ(Height, Metrics.height());
  EXPECT_EQ(Width, Metrics.horizontalAdvance(QStringLiteral("0")));
  // "&&" is one ampersand unless prefixes are off; a prefix "&" takes no room.
  EXPECT_EQ(WideTextWidth(*Canvas, u"A&&B", 0), WideTextWidth(*Canvas, u"A&B", DT_NOPREFIX));
  EXPECT_GT(WideTextWidth(*Canvas, u"A&&B", DT_NOPREFIX), WideTextWidth(*Canvas, u"A&B", DT_NOPREFIX));
  EXPECT_EQ(WideTextWidth(*Canvas, u"&Open", 0), WideTextWidth(*Canvas, u"Open", DT_NOPREFIX));
  // Two lines are twice as high, unless drawn as a single line.
  EXPECT_EQ(WideTextHeight(*Canvas, u"one\r\ntwo", DT_NOPREFIX), 2 * Metrics.height());
  EXPECT_EQ(WideTextHeight(*Canvas, u"one\r\ntwo", DT_NOPREFIX | DT_SINGLELINE), Metrics.height());
  // An empty text still answers a line's height.
  EXPECT_EQ(WideTextHeight(*Canvas, u"", DT_NOPREFIX), Metrics.height());
}

TEST_F(CanvasTest, DrawTextClipsToItsRectangleAndCalcRectDrawsNothing) {
  const QFontMetrics Metrics(Canvas->font(), &Image);
  EXPECT_EQ(WideDrawText(*Canvas, 0, 0, 120, 60, u"MMMM", DT_CALCRECT), Metrics.height());
  EXPECT_EQ(Ink(Image.rect()), 0);
  EXPECT_EQ(WideDrawText(*Canvas, 10, 10, 8, 30, u"MMMMMMMM", DT_NOPREFIX | DT_SINGLELINE), Metrics.height());
  EXPECT_GT(Ink(QRect(10, 10, 8, 30)), 0);
  EXPECT_EQ(Ink(QRect(18, 0, 102, 60)), 0);
  EXPECT_EQ(Ink(QRect(0, 0, 10, 60)), 0);
  // Without clipping the text runs on.
  WideDrawText(*Canvas, 10, 40, 8, 15, u"MMMMMMMM", DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(Ink(QRect(18, 40, 102, 20)), 0);
}

TEST_F(CanvasTest, DisabledTextIsEmbossedAndLeavesTheShadowColour) {
  Canvas->fillRect(Image.rect(), ToQColor(clBtnFace));
  WideDrawTextEnabled(*Canvas, 10, 10, 100, 40, u"IIII", false, DT_NOPREFIX);
  EXPECT_EQ(Canvas->pen().color(), ToQColor(clBtnShadow));
  Canvas->end();
  bool Shadow = false, Highlight = false;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X) {
      const QColor C = Image.pixelColor(X, Y);
      // Smoothed strokes blend with the face: darker is the shadow, lighter the highlight.
      Shadow |= C.red() < ToQColor(clBtnFace).red() - 30;
      Highlight |= C.red() > ToQColor(clBtnFace).red();
    }
  EXPECT_TRUE(Shadow);
  // The highlight copy shows one pixel right of the shadow's strokes.
  EXPECT_TRUE(Highlight);
}

TEST_F(CanvasTest, SelectionColoursFollowActiveAndHideInactive) {
  struct TCase {
    const char* Name;
    bool Active, HideInactive;
    QColor Fill;
    TColor Font;
  };
  const TCase Cases[] = {
      {"Active", true, false, ToQColor(clHighlight), clHighlightText},
      {"Inactive", false, false, ToQColor(InactiveSelectionColor()), clWindowText},
      {"InactiveHidden", false, true, QColor(Qt::white), clRed},
  };
  for (const TCase& C : Cases) {
    Image.fill(Qt::white);
    SetCanvasFontColor(*Canvas, clRed);
    DrawSelectionRect(*Canvas, 5, 5, 20, 10, C.Active, C.HideInactive);
    EXPECT_EQ(Canvas->pen().color(), ToQColor(C.Font)) << C.Name;
    Canvas->end();
    EXPECT_EQ(Image.pixelColor(5, 5), C.Fill) << C.Name;
    EXPECT_EQ(Image.pixelColor(24, 14), C.Fill) << C.Name;
    EXPECT_EQ(Image.pixelColor(25, 15), QColor(Qt::white)) << C.Name;
    Canvas->begin(&Image);
  }
}

// The default scheme's inactive caption text is black like the window text: a selected row would
// hide its text, so the button face stands in.
TEST_F(CanvasTest, InactiveSelectionKeepsItsTextReadable) {
  EXPECT_NE(ToQColor(InactiveSelectionColor()), ToQColor(clWindowText));
  QImage Row(40, 10, QImage::Format_RGB32);
  Row.fill(Qt::white);
  QPainter RowCanvas(&Row);
  DrawSelectionRect(RowCanvas, 0, 0, 40, 10, false);
  EXPECT_NE(RowCanvas.brush().color(), RowCanvas.pen().color());
}

TEST_F(CanvasTest, FocusRectangleInvertsEveryOtherPixelAndTwiceIsGone) {
  Image.fill(Qt::white);
  DrawFocusRectangle(*Canvas, 10, 10, 6, 4);
  Canvas->end();
  EXPECT_EQ(Image.pixelColor(10, 10), QColor(Qt::black));
  EXPECT_EQ(Image.pixelColor(11, 10), QColor(Qt::white));
  EXPECT_EQ(Image.pixelColor(12, 10), QColor(Qt::black));
  EXPECT_EQ(Image.pixelColor(12, 12), QColor(Qt::white));  // inside stays
  Canvas->begin(&Image);
  DrawFocusRectangle(*Canvas, 10, 10, 6, 4);
  EXPECT_EQ(Ink(Image.rect()), 0);
}

TEST_F(CanvasTest, ButtonFramesAreRaisedOrPushed) {
  DrawButtonFrame(*Canvas, 0, 0, 40, 20, DFCS_BUTTONPUSH);
  DrawButtonFrame(*Canvas, 50, 0, 40, 20, DFCS_BUTTONPUSH | DFCS_PUSHED);
  DrawButtonFrame(*Canvas, 0, 30, 13, 13, DFCS_BUTTONCHECK | DFCS_CHECKED);
  Canvas->end();
  EXPECT_EQ(Image.pixelColor(5, 0), ToQColor(clBtnHighlight));
  EXPECT_EQ(Image.pixelColor(5, 19), ToQColor(cl3DDkShadow));
  EXPECT_EQ(Image.pixelColor(5, 18), ToQColor(clBtnShadow));
  EXPECT_EQ(Image.pixelColor(20, 10), ToQColor(clBtnFace));
  EXPECT_EQ(Image.pixelColor(55, 0), ToQColor(cl3DDkShadow));
  EXPECT_EQ(Image.pixelColor(55, 1), ToQColor(clBtnShadow));
  // A checked box: window colour inside, the mark in window text.
  EXPECT_EQ(Image.pixelColor(0, 30), ToQColor(clBtnShadow));
  bool Mark = false;
  for (int Y = 33; Y < 40; ++Y)
    for (int X = 3; X < 10; ++X) Mark |= Image.pixelColor(X, Y) == ToQColor(clWindowText);
  EXPECT_TRUE(Mark);
}

}  // namespace
}  // namespace ql
