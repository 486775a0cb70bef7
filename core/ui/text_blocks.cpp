#include "core/ui/text_blocks.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>
#include <QGlyphRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/ui/pdf_writer.h"

namespace ql {

namespace {

constexpr int HandledFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextWordWrap | Qt::TextExpandTabs;

// Right-to-left text is laid out with its bidirectional levels when drawn but without them when
// measured; such text keeps Qt's own two passes.
bool NeedsBidi(const QString& Text) {
  for (qsizetype I = 0; I < Text.size(); ++I) {
    char32_t C = Text[I].unicode();
    if (C < 0x0590) continue;
    if (QChar::isHighSurrogate(C) && I + 1 < Text.size() && Text[I + 1].isLowSurrogate()) {
      C = QChar::surrogateToUcs4(Text[I], Text[I + 1]);
      ++I;
    }
    switch (QChar::direction(C)) {
      case QChar::DirR:
      case QChar::DirAL:
      case QChar::DirAN:
      case QChar::DirRLE:
      case QChar::DirRLO:
      case QChar::DirRLI:
        return true;
      default:
        break;
    }
  }
  return false;
}

// The characters as drawText lays them out: CR a space, LF a line separator (a space on a single
// line), a tab a space.
QString LaidOutCharacters(const QString& Text, bool SingleLine) {
  // Most texts have none of them, and keep sharing their characters.
  const auto Changed = [](QChar C) { return C == u'\r' || C == u'\t' || C == u'\n'; };
  if (std::none_of(Text.begin(), Text.end(), Changed)) return Text;
  QString Out = Text;
  for (QChar& C : Out) {
    if (C == u'\r' || C == u'\t' || (SingleLine && C == u'\n')) C = u' ';
    else if (C == u'\n') C = QChar::LineSeparator;
  }
  return Out;
}

constexpr char16_t ZeroWidthSpace = 0x200B;
constexpr int NotTaken = 1;  // a right bearing not taken yet (they are at most 0)

// Characters whose text QTextLayout breaks only after blanks, shapes one glyph each without
// joining or marks, and draws in one script: Latin letters, digits and some punctuation.
bool PlainCharacter(char16_t C) {
  if ((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9')) return true;
  if (C >= 0xC0 && C <= 0xFF) return C != 0xD7 && C != 0xF7;
  // The marks of blanks where hidden characters are shown: a middle dot and a zero-width space.
  if (C == 0xB7 || C == 0x200B) return true;
  switch (C) {
    case u' ': case u'.': case u',': case u':': case u';': case u'&': case u'\'': case u'"': case u'_':
    case u'#': case u'@': case u'*': case u'=':
      return true;
    default:
      return false;
  }
}

}  // namespace

TShapedWords::TShapedWords(const QFont& Font, QPaintDevice* Device)
    : FFont(Font), FDevice(Device), FMetrics(Device ? QFont(Font, Device) : Font) {
  FLeading = FMetrics.leading();
  FBearings.fill(NotTaken);
}

TShapedWords::~TShapedWords() = default;

int TShapedWords::RightBearing(QChar C) {
  // As QTextLayout takes it: only what the glyph reaches past its advance.
  // Latin-1 and the zero-width space that ends shown blanks are kept (its slot is the last).
  const size_t Kept = FBearings.size() - 1;
  const size_t Code = C.unicode() < Kept ? C.unicode() : C.unicode() == ZeroWidthSpace ? Kept : FBearings.size();
  if (Code >= FBearings.size()) return std::min(0, static_cast<int>(FMetrics.rightBearing(C) * 64));
  int& Bearing = FBearings[Code];
  if (Bearing == NotTaken) Bearing = std::min(0, static_cast<int>(FMetrics.rightBearing(C) * 64));
  return Bearing;
}

const TShapedWords::TWord& TShapedWords::Shape(QStringView Word, QChar Next) {
  // Most pieces are found, and need no string made of them.
  if (const auto Found = FWords.find(TKeyView{Word, Next.unicode()}); Found != FWords.end()) return Found->second;
  TWord& Result = FWords.try_emplace(TKey{Word.toString(), Next.unicode()}).first->second;
  // Shaped with the next character, whose pair adjustment belongs to this word's last glyph.
  QTextLayout Layout(Next.isNull() ? Word.toString() : Word.toString() + Next, FFont, FDevice);
  QTextOption Option;
  Option.setTextDirection(Qt::LeftToRight);
  Option.setAlignment(Qt::AlignLeft);
  Layout.setTextOption(Option);
  Layout.beginLayout();
  QTextLine Line = Layout.createLine();
  if (Line.isValid()) Line.setLineWidth(0x01000000);
  Layout.endLayout();
  if (!Line.isValid()) return Result;
  const auto Count = static_cast<int>(Word.size());
  const QList<QGlyphRun> Runs = Line.glyphRuns();
  if (Runs.isEmpty()) return Result;
  // Runs in the order of their characters, one glyph a character on the baseline, each at the
  // pen position its predecessors leave.
  std::vector<quint32> Glyphs;
  std::vector<qreal> Xs;
  std::vector<uint8_t> Faces;
  qreal Ascent = 0, Descent = 0;
  for (const QGlyphRun& Run : Runs) {
    const QRawFont Raw = Run.rawFont();
    size_t Index = 0;
    while (Index < FFaces.size() && !(FFaces[Index].Raw == Raw)) ++Index;
    if (Index == FFaces.size()) {
      if (Index >= 32) return Result;
      FFaces.push_back({Raw, Raw.ascent(), Raw.descent()});
    }
    Ascent = std::max(Ascent, FFaces[Index].Ascent);
    Descent = std::max(Descent, FFaces[Index].Descent);
    const QList<quint32> RunGlyphs = Run.glyphIndexes();
    const QList<QPointF> Positions = Run.positions();
    if (RunGlyphs.size() != Positions.size()) return Result;
    for (qsizetype I = 0; I < RunGlyphs.size(); ++I) {
      Glyphs.push_back(RunGlyphs[I]);
      Xs.push_back(Positions[I].x());
      Faces.push_back(static_cast<uint8_t>(Index));
    }
  }
  const auto Shaped = static_cast<size_t>(Next.isNull() ? Count : Count + 1);
  if (Glyphs.size() != Shaped || Ascent != Line.ascent() || Descent != Line.descent() || Xs[0] != 0) return Result;
  for (const QGlyphRun& Run : Runs)
    for (const QPointF& P : Run.positions())
      if (P.y() != Line.ascent()) return Result;
  Xs.push_back(Line.cursorToX(Count));
  Result.Glyphs.assign(Glyphs.begin(), Glyphs.begin() + Count);
  Result.Faces.assign(Faces.begin(), Faces.begin() + Count);
  Result.Advances.resize(static_cast<size_t>(Count));
  for (size_t I = 0; I < static_cast<size_t>(Count); ++I) {
    if (Xs[I + 1] < Xs[I]) return Result;
    Result.Advances[I] = static_cast<int>(std::lround((Xs[I + 1] - Xs[I]) * 64));
  }
  Result.Ok = true;
  return Result;
}

bool TTextBlock::Handles(const QString& Text, int QtFlags) {
  if (QtFlags & ~HandledFlags) return false;
  // Expanded tabs and length variants take drawText's own handling.
  if ((QtFlags & Qt::TextExpandTabs) && Text.contains(u'\t')) return false;
  if (Text.contains(QChar(0x9C))) return false;
  return !NeedsBidi(Text);
}

TTextBlock::TTextBlock(const QString& Text, const QFont& Font, QPaintDevice* Device, int QtFlags, int Width,
                       TShapedWords* Words) {
  if (Words && LayOutWords(Text, *Words, QtFlags, Width)) return;
  FLayout.emplace(LaidOutCharacters(Text, QtFlags & Qt::TextSingleLine), Font, Device);
  QTextOption Option;
  Option.setTextDirection(Qt::LeftToRight);
  Option.setAlignment(Qt::AlignLeft);
  FLayout->setTextOption(Option);
  FLayout->setCacheEnabled(true);
  const QFontMetricsF Metrics(Device ? QFont(Font, Device) : Font);
  const bool Wrap = QtFlags & Qt::TextWordWrap;
  const qreal LineWidth = Wrap ? std::max<qreal>(0, Width) : 0x01000000;
  const qreal Leading = Metrics.leading();
  qreal Height = -Leading;
  FLayout->beginLayout();
  for (;;) {
    QTextLine Line = FLayout->createLine();
    if (!Line.isValid()) break;
    Line.setLineWidth(LineWidth);
    Height = std::ceil(Height + Leading);  // lines start on whole pixels
    Line.setPosition(QPointF(0, Height));
    Height += Line.ascent() + Line.descent();
    FBottoms.push_back(Height);
    FWidths.push_back(Line.naturalTextWidth());
  }
  FLayout->endLayout();
  FHeight = FBottoms.empty() ? 0 : static_cast<int>(std::ceil(Height));
}

namespace {

bool IsDigit(QChar C) { return C >= u'0' && C <= u'9'; }
bool IsStop(QChar C) { return C == u'.' || C == u',' || C == u':' || C == u';' || C == QChar(0xB7); }

// Where the text is cut into the pieces it is shaped in: blanks stay with what they follow, digits
// go one by one and a word ends after its stops, so that paths and numbers repeat their pieces.
bool PieceStartsAt(const QString& S, int I) {
  const QChar Before = S[I - 1], C = S[I];
  if (C == u' ') return false;
  return Before == u' ' || Before == ZeroWidthSpace || IsDigit(Before) || IsDigit(C) ||
         (IsStop(Before) && !IsStop(C) && C != ZeroWidthSpace);
}

}  // namespace

bool TTextBlock::LayOutWords(const QString& Text, TShapedWords& Words, int QtFlags, int Width) {
  const QString S = LaidOutCharacters(Text, QtFlags & Qt::TextSingleLine);
  // Blanks that begin a text break lines their own way.
  if (S.isEmpty() || S[0] == u' ') return false;
  for (QChar C : S)
    if (!PlainCharacter(C.unicode())) return false;
  const auto Length = static_cast<int>(S.size());
  const auto At = [](int I) { return static_cast<size_t>(I); };
  // Each character's pen position and glyph, from its piece shaped with the character after it.
  std::vector<int64_t>& Pen = FPen;
  std::vector<quint32>& Glyphs = FGlyphs;
  std::vector<uint8_t>& Faces = FFaceOf;
  Pen.assign(At(Length) + 1, 0);
  Glyphs.resize(At(Length));
  Faces.resize(At(Length));
  for (int I = 0; I < Length;) {
    const int Start = I++;
    while (I < Length && !PieceStartsAt(S, I)) ++I;
    const auto& Piece = Words.Shape(QStringView(S).mid(Start, I - Start), I < Length ? S[I] : QChar());
    if (!Piece.Ok) return false;
    for (int K = Start; K < I; ++K) {
      Glyphs[At(K)] = Piece.Glyphs[At(K - Start)];
      Faces[At(K)] = Piece.Faces[At(K - Start)];
      Pen[At(K) + 1] = Pen[At(K)] + Piece.Advances[At(K - Start)];
    }
  }
  // Every line is as high as the faces of the whole text need (QTextLayout takes them for each
  // run of a script, which a text of these characters is, where it has no blanks).
  uint32_t FacesUsed = 0;
  for (const uint8_t Face : Faces) FacesUsed |= 1u << Face;
  if ((FacesUsed & (FacesUsed - 1)) != 0 && S.contains(u' ')) return false;
  qreal Ascent = 0, Descent = 0;
  for (uint8_t Face = 0; Face < 32; ++Face)
    if (FacesUsed & (1u << Face)) {
      Ascent = std::max(Ascent, Words.Face(Face).Ascent);
      Descent = std::max(Descent, Words.Face(Face).Descent);
    }
  // Lines filled as QTextLayout fills them: a word goes on the line when the line so far, the
  // blanks before the word, the word and the overhang of its last glyph fit the width (a word
  // alone on a line always goes on it); blanks that end a line count only at the end of the
  // text, where they fit.
  const int64_t Room = (QtFlags & Qt::TextWordWrap) ? std::lround(std::max(0, Width) * 64.0) : int64_t{0x01000000} * 64;
  qreal Height = -Words.Leading();
  for (int I = 0; I < Length;) {
    int64_t Used = 0, Blanks = 0;
    bool Full = false;
    const int LineStart = I;
    int LineEnd = I;
    while (I < Length) {
      const int Start = I;
      // A word ends before blanks or after a zero-width space.
      while (I < Length && S[I] != u' ')
        if (S[I++] == ZeroWidthSpace) break;
      const int64_t Word = Pen[At(I)] - Pen[At(Start)];
      if (LineEnd > LineStart && Used + Blanks + Word - Words.RightBearing(S[I - 1]) > Room) {
        I = Start;
        Full = true;
        break;
      }
      Used += Blanks + Word;
      LineEnd = I;
      const int BlanksStart = I;
      while (I < Length && S[I] == u' ') ++I;
      Blanks = std::min(Pen[At(I)] - Pen[At(BlanksStart)], Room);
    }
    int64_t Overhang = 0;
    if (!Full) {
      if (LineEnd < Length && Used + Blanks <= Room) {
        Used += Blanks;
        LineEnd = Length;
      }
      if (S[Length - 1] != u' ') Overhang = -Words.RightBearing(S[Length - 1]);
    }
    // The characters drawn: not the blanks that end a line uncounted.
    Height = std::ceil(Height + Words.Leading());
    FWordLines.push_back({LineStart, LineEnd, Height + Ascent});
    Height += Ascent + Descent;
    FBottoms.push_back(Height);
    FWidths.push_back(static_cast<qreal>(Used + Overhang) / 64);
  }
  for (uint8_t Face = 0; Face < 32; ++Face)
    if (FacesUsed & (1u << Face)) {
      FFaces.resize(Face + 1u);
      FFaces[Face] = Words.Face(Face).Raw;
    }
  FHeight = static_cast<int>(std::ceil(Height));
  return true;
}

int TTextBlock::DrawnLines(int Height, qreal* Width) const {
  // The lines drawText lays out in the room: up to the first one that reaches its bottom.
  int Count = 0;
  qreal Widest = 0;
  while (Count < static_cast<int>(FBottoms.size())) {
    Widest = std::max(Widest, FWidths[static_cast<size_t>(Count)]);
    ++Count;
    if (FBottoms[static_cast<size_t>(Count - 1)] >= Height) break;
  }
  if (Width) *Width = Widest;
  return Count;
}

template <typename TTake>
void TTextBlock::ForEachWordRun(int Count, TTake&& Take) const {
  // A run for each stretch of a line in one face.
  std::vector<QPointF> Positions;
  for (int L = 0; L < Count; ++L) {
    const TWordLine& Line = FWordLines[static_cast<size_t>(L)];
    const int64_t Left = FPen[static_cast<size_t>(Line.Start)];
    for (int I = Line.Start; I < Line.End;) {
      const int Start = I;
      const uint8_t Face = FFaceOf[static_cast<size_t>(I)];
      Positions.clear();
      for (; I < Line.End && FFaceOf[static_cast<size_t>(I)] == Face; ++I)
        Positions.emplace_back(static_cast<qreal>(FPen[static_cast<size_t>(I)] - Left) / 64, Line.Baseline);
      Take(FFaces[Face], FGlyphs.data() + Start, Positions.data(), static_cast<qsizetype>(Positions.size()));
    }
  }
}

std::vector<QGlyphRun> TTextBlock::GlyphRuns(int Height) const {
  const int Count = DrawnLines(Height, nullptr);
  std::vector<QGlyphRun> Runs;
  if (!FLayout) {
    ForEachWordRun(Count, [&](const QRawFont& Face, const quint32* Glyphs, const QPointF* Positions, qsizetype N) {
      QGlyphRun& Run = Runs.emplace_back();
      Run.setRawFont(Face);
      Run.setGlyphIndexes(QList<quint32>(Glyphs, Glyphs + N));
      Run.setPositions(QList<QPointF>(Positions, Positions + N));
    });
    return Runs;
  }
  for (int I = 0; I < Count; ++I)
    for (const QGlyphRun& Run : FLayout->lineAt(I).glyphRuns()) Runs.push_back(Run);
  return Runs;
}

void TTextBlock::Draw(QPainter& Canvas, const QRect& Room) const {
  qreal Width = 0;
  const int Count = DrawnLines(Room.height(), &Width);
  const qreal Height = Count > 0 ? FBottoms[static_cast<size_t>(Count - 1)] : 0;
  const bool Clip = !QRectF(Room).contains(QRectF(Room.x(), Room.y(), Width, Height));
  if (Clip) {
    Canvas.save();
    Canvas.setClipRect(Room, Qt::IntersectClip);
  }
  const QPointF Origin(Room.x(), Room.y());
  // A PDF file takes each glyph run as one text operation; the runs of shaped words go to it as
  // they are kept.
  if (auto* Pdf = dynamic_cast<TPdfWriter*>(Canvas.device()); Pdf && !FLayout) {
    ForEachWordRun(Count, [&](const QRawFont& Face, const quint32* Glyphs, const QPointF* Positions, qsizetype N) {
      DrawPdfGlyphs(*Pdf, Canvas, Origin, Face, Glyphs, Positions, N);
    });
  } else if (Pdf) {
    for (const QGlyphRun& Run : GlyphRuns(Room.height())) DrawPdfGlyphRun(Canvas, Origin, Run);
  } else if (!FLayout) {
    for (const QGlyphRun& Run : GlyphRuns(Room.height())) Canvas.drawGlyphRun(Origin, Run);
  } else {
    for (int I = 0; I < Count; ++I) FLayout->lineAt(I).draw(&Canvas, Origin);
  }
  if (Clip) Canvas.restore();
}

qreal TTextBlock::X(int Position) const {
  if (!FLayout) return static_cast<qreal>(FPen[static_cast<size_t>(std::clamp<int>(Position, 0, static_cast<int>(FPen.size()) - 1))]) / 64;
  return FLayout->lineCount() > 0 ? FLayout->lineAt(0).cursorToX(Position) : 0;
}

namespace {

struct TKeptBlock {
  QString Text;
  QFont Font;
  int DpiX = 0, DpiY = 0, Flags = 0, Width = 0;
  std::shared_ptr<const TTextBlock> Block;
};

struct TKeptBlocks {
  std::array<TKeptBlock, 16> Items;
  size_t Next = 0;
  std::vector<std::unique_ptr<TShapedWords>> Words;  // a font a device

  TShapedWords& WordsOf(const QFont& Font, QPaintDevice* Device) {
    for (const auto& W : Words)
      if (W->Device() == Device && W->Font() == Font) return *W;
    return *Words.emplace_back(std::make_unique<TShapedWords>(Font, Device));
  }
};

// The kept blocks of the thread's outermost scope; none outside one (fonts and layouts must not
// outlive the application).
thread_local TKeptBlocks* GKept = nullptr;

}  // namespace

TTextBlockScope::TTextBlockScope() : FOwner(GKept == nullptr) {
  if (FOwner) GKept = new TKeptBlocks;
}

TTextBlockScope::~TTextBlockScope() {
  if (!FOwner) return;
  delete GKept;
  GKept = nullptr;
}

std::shared_ptr<const TTextBlock> CanvasTextBlock(QPainter& Canvas, const QString& Text, int QtFlags, int Width) {
  // Text without right-to-left characters is left to right under either direction.
  if (Canvas.layoutDirection() == Qt::RightToLeft) return nullptr;
  const QFont& Font = Canvas.font();
  if (Font.underline() || Font.strikeOut() || Font.overline()) return nullptr;
  QPaintDevice* Device = Canvas.device();
  if (!GKept) {
    if (!TTextBlock::Handles(Text, QtFlags)) return nullptr;
    return std::make_shared<const TTextBlock>(Text, Font, Device, QtFlags, Width);
  }
  const int DpiX = Device ? Device->logicalDpiX() : 0, DpiY = Device ? Device->logicalDpiY() : 0;
  // A kept block's text and flags were handled when it was made.
  for (const TKeptBlock& K : GKept->Items)
    if (K.Block && K.Width == Width && K.Flags == QtFlags && K.DpiX == DpiX && K.DpiY == DpiY && K.Text == Text &&
        K.Font == Font)
      return K.Block;
  if (!TTextBlock::Handles(Text, QtFlags)) return nullptr;
  TKeptBlock& Slot = GKept->Items[GKept->Next];
  GKept->Next = (GKept->Next + 1) % GKept->Items.size();
  // Pages of a PDF file take their words' glyphs as they come; the screen and printers keep
  // QTextLayout's drawing.
  TShapedWords* Words = dynamic_cast<TPdfWriter*>(Device) ? &GKept->WordsOf(Font, Device) : nullptr;
  Slot = TKeptBlock{Text, Font, DpiX, DpiY, QtFlags, Width,
                    std::make_shared<const TTextBlock>(Text, Font, Device, QtFlags, Width, Words)};
  return Slot.Block;
}

}  // namespace ql
