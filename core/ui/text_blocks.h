// Text laid out once for both measuring and drawing it. A cell is measured (for its row's height)
// and then painted with the same text, font and width; laying it out for each costs as much
// again, and printing long projects spends most of its time there. A block is laid out as
// QPainter::drawText lays out text in a rectangle, so that it draws the same pixels.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHashFunctions>
#include <QString>
#include <QTextLayout>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace ql {

class TShapedWords;

class TTextBlock {
 public:
  // Qt text flags that a block lays out itself: top-left alignment, one line or wrapped at
  // words (tabs as spaces); anything else goes to QPainter::drawText.
  static bool Handles(const QString& Text, int QtFlags);

  // The text with the canvas's font on the canvas's device. With Words, a text of plain Latin
  // characters is laid out from the words shaped before (see TShapedWords), the same lines and
  // glyphs as QTextLayout gives it; anything else, or without Words, through QTextLayout.
  TTextBlock(const QString& Text, const QFont& Font, QPaintDevice* Device, int QtFlags, int Width,
             TShapedWords* Words = nullptr);

  // As QFontMetrics::boundingRect(QRect(0, 0, Width, 0), QtFlags, Text).height().
  int Height() const { return FHeight; }
  // As QPainter::drawText(Room, QtFlags, Text), Room being Width wide.
  void Draw(QPainter& Canvas, const QRect& Room) const;
  // The pen position before the character at Position of a single line (0 at its start).
  qreal X(int Position) const;
  // The glyphs of the lines drawn in a room Height high, placed as Draw places them at (0, 0).
  std::vector<QGlyphRun> GlyphRuns(int Height) const;
  // The natural width of each line.
  const std::vector<qreal>& LineWidths() const { return FWidths; }
  // Whether the lines came from shaped words rather than QTextLayout.
  bool FromWords() const { return !FWordLines.empty(); }

 private:
  bool LayOutWords(const QString& Text, TShapedWords& Words, int QtFlags, int Width);
  int DrawnLines(int Height, qreal* Width) const;
  // Take(face, glyphs, positions, count) for each run of the first Count lines laid out from words.
  template <typename TTake>
  void ForEachWordRun(int Count, TTake&& Take) const;

  std::optional<QTextLayout> FLayout;
  // Laid out from shaped words: each character's pen position (1/64 pixel), glyph and face, and
  // the lines; glyph runs are made only for what is drawn.
  struct TWordLine {
    int Start, End;
    qreal Baseline;
  };
  std::vector<TWordLine> FWordLines;
  std::vector<int64_t> FPen;
  std::vector<quint32> FGlyphs;
  std::vector<uint8_t> FFaceOf;
  std::vector<QRawFont> FFaces;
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

// Pieces of words of one font on one device, each shaped once by QTextLayout with the character
// after it: the advances and glyphs a text of such pieces is laid out from. Printing lays out
// hundreds of thousands of short texts that repeat their words, and shaping is most of the cost.
class TShapedWords {
 public:
  TShapedWords(const QFont& Font, QPaintDevice* Device);
  ~TShapedWords();
  TShapedWords(const TShapedWords&) = delete;
  TShapedWords& operator=(const TShapedWords&) = delete;

  struct TWord {
    std::vector<quint32> Glyphs;   // one a character
    std::vector<int> Advances;     // in 1/64 pixel, one a character
    std::vector<uint8_t> Faces;    // the face of each character's glyph (see Face)
    bool Ok = false;               // false: the word takes QTextLayout (ligatures, other fonts, ...)
  };
  // Word: characters up to and including the blanks after them; Next: the character after it (0
  // at the end of the text).
  const TWord& Shape(QStringView Word, QChar Next);
  // The glyph's right bearing where it reaches past its advance, else 0; in 1/64 pixel.
  int RightBearing(QChar C);

  const QFont& Font() const { return FFont; }
  QPaintDevice* Device() const { return FDevice; }
  // The font that draws glyphs of the face (the font's own or one standing in for it), and the
  // height a line takes above and below its baseline where it draws one of them.
  struct TFace {
    QRawFont Raw;
    qreal Ascent, Descent;
  };
  const TFace& Face(uint8_t Index) const { return FFaces[Index]; }
  qreal Leading() const { return FLeading; }

 private:
  QFont FFont;
  QPaintDevice* FDevice;
  QFontMetricsF FMetrics;
  std::vector<TFace> FFaces;
  std::array<int, 257> FBearings;  // Latin-1, then the zero-width space
  qreal FLeading = 0;
  // A piece and the character after it, looked up without building a string of them.
  struct TKey {
    QString Word;
    char16_t Next;
  };
  struct TKeyView {
    QStringView Word;
    char16_t Next;
  };
  struct THash {
    using is_transparent = void;
    // The process's own seed: the keys are the project's text.
    THash() noexcept : Seed(QHashSeed::globalSeed()) {}
    size_t Seed;
    size_t operator()(QStringView Word, char16_t Next) const noexcept {
      return qHash(Word, Seed) ^ (Next * size_t{0x9E3779B97F4A7C15});
    }
    size_t operator()(const TKey& K) const noexcept { return (*this)(K.Word, K.Next); }
    size_t operator()(const TKeyView& K) const noexcept { return (*this)(K.Word, K.Next); }
  };
  struct TEqual {
    using is_transparent = void;
    static bool Same(QStringView A, char16_t NextA, QStringView B, char16_t NextB) noexcept {
      return NextA == NextB && A.size() == B.size() &&
             std::equal(A.utf16(), A.utf16() + A.size(), B.utf16());
    }
    template <typename A, typename B>
    bool operator()(const A& X, const B& Y) const noexcept {
      return Same(X.Word, X.Next, Y.Word, Y.Next);
    }
  };
  std::unordered_map<TKey, TWord, THash, TEqual> FWords;
};

// The block of Text on the canvas at Width, a kept one where the text, font, device, flags and
// width match; nullptr where TTextBlock does not handle the flags or the text.
std::shared_ptr<const TTextBlock> CanvasTextBlock(QPainter& Canvas, const QString& Text, int QtFlags, int Width);

}  // namespace ql
