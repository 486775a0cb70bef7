// Text laid out once for both measuring and drawing it. A cell is measured (for its row's height)
// and then painted with the same text, font and width; laying it out for each costs as much
// again, and printing long projects spends most of its time there. A block is laid out as
// QPainter::drawText lays out text in a rectangle, so that it draws the same pixels.
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace ql {

class TTextBlock {
 public:
  // Qt text flags that a block lays out itself: top-left alignment, one line or wrapped at
  // words (tabs as spaces); anything else goes to QPainter::drawText.
  static bool Handles(const QString& Text, int QtFlags);

  // The text with the canvas's font on the canvas's device.
  TTextBlock(const QString& Text, const QFont& Font, QPaintDevice* Device, int QtFlags, int Width);

  // As QFontMetrics::boundingRect(QRect(0, 0, Width, 0), QtFlags, Text).height().
  int Height() const { return FHeight; }
  // As QPainter::drawText(Room, QtFlags, Text), Room being Width wide.
  void Draw(QPainter& Canvas, const QRect& Room) const;
  // The pen position before the character at Position of a single line (0 at its start).
  qreal X(int Position) const;

 private:
  QTextLayout FLayout;
  std::vector<qreal> FBottoms;  // the bottom of each line
  std::vector<qreal> FWidths;   // the natural width of each line
  int FHeight = 0;
};

// While one lives (on its thread), the last blocks laid out are kept: a row's cells are measured,
// then painted, so a few cover a row. Scopes nest; the outermost keeps the blocks.
class TTextBlockScope {
 public:
  TTextBlockScope();
  ~TTextBlockScope();
  TTextBlockScope(const TTextBlockScope&) = delete;
  TTextBlockScope& operator=(const TTextBlockScope&) = delete;

 private:
  bool FOwner;
};

// The block of Text on the canvas at Width, a kept one where the text, font, device, flags and
// width match; nullptr where TTextBlock does not handle the flags or the text.
std::shared_ptr<const TTextBlock> CanvasTextBlock(QPainter& Canvas, const QString& Text, int QtFlags, int Width);

}  // namespace ql
