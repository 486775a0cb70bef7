#include "core/ui/text_blocks.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>
#include <QGlyphRun>

#include <algorithm>
#include <array>
#include <cmath>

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
  QString Out = Text;
  for (QChar& C : Out) {
    if (C == u'\r' || C == u'\t' || (SingleLine && C == u'\n')) C = u' ';
    else if (C == u'\n') C = QChar::LineSeparator;
  }
  return Out;
}

}  // namespace

bool TTextBlock::Handles(const QString& Text, int QtFlags) {
  if (QtFlags & ~HandledFlags) return false;
  // Expanded tabs and length variants take drawText's own handling.
  if ((QtFlags & Qt::TextExpandTabs) && Text.contains(u'\t')) return false;
  if (Text.contains(QChar(0x9C))) return false;
  return !NeedsBidi(Text);
}

TTextBlock::TTextBlock(const QString& Text, const QFont& Font, QPaintDevice* Device, int QtFlags, int Width)
    : FLayout(LaidOutCharacters(Text, QtFlags & Qt::TextSingleLine), Font, Device) {
  QTextOption Option;
  Option.setTextDirection(Qt::LeftToRight);
  Option.setAlignment(Qt::AlignLeft);
  FLayout.setTextOption(Option);
  FLayout.setCacheEnabled(true);
  const QFontMetricsF Metrics(Device ? QFont(Font, Device) : Font);
  const bool Wrap = QtFlags & Qt::TextWordWrap;
  const qreal LineWidth = Wrap ? std::max<qreal>(0, Width) : 0x01000000;
  const qreal Leading = Metrics.leading();
  qreal Height = -Leading;
  FLayout.beginLayout();
  for (;;) {
    QTextLine Line = FLayout.createLine();
    if (!Line.isValid()) break;
    Line.setLineWidth(LineWidth);
    Height = std::ceil(Height + Leading);  // lines start on whole pixels
    Line.setPosition(QPointF(0, Height));
    Height += Line.ascent() + Line.descent();
    FBottoms.push_back(Height);
    FWidths.push_back(Line.naturalTextWidth());
  }
  FLayout.endLayout();
  FHeight = FBottoms.empty() ? 0 : static_cast<int>(std::ceil(Height));
}

void TTextBlock::Draw(QPainter& Canvas, const QRect& Room) const {
  // The lines drawText lays out in the room: up to the first one that reaches its bottom.
  int Count = 0;
  qreal Width = 0, Height = 0;
  while (Count < static_cast<int>(FBottoms.size())) {
    Width = std::max(Width, FWidths[static_cast<size_t>(Count)]);
    Height = FBottoms[static_cast<size_t>(Count)];
    ++Count;
    if (Height >= Room.height()) break;
  }
  const bool Clip = !QRectF(Room).contains(QRectF(Room.x(), Room.y(), Width, Height));
  if (Clip) {
    Canvas.save();
    Canvas.setClipRect(Room, Qt::IntersectClip);
  }
  const QPointF Origin(Room.x(), Room.y());
  // A PDF file takes each glyph run as one text operation.
  if (dynamic_cast<TPdfWriter*>(Canvas.device())) {
    for (int I = 0; I < Count; ++I)
      for (const QGlyphRun& Run : FLayout.lineAt(I).glyphRuns()) DrawPdfGlyphRun(Canvas, Origin, Run);
  } else {
    for (int I = 0; I < Count; ++I) FLayout.lineAt(I).draw(&Canvas, Origin);
  }
  if (Clip) Canvas.restore();
}

qreal TTextBlock::X(int Position) const {
  return FLayout.lineCount() > 0 ? FLayout.lineAt(0).cursorToX(Position) : 0;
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
  if (!TTextBlock::Handles(Text, QtFlags) || Canvas.layoutDirection() == Qt::RightToLeft) return nullptr;
  const QFont& Font = Canvas.font();
  if (Font.underline() || Font.strikeOut() || Font.overline()) return nullptr;
  QPaintDevice* Device = Canvas.device();
  if (!GKept) return std::make_shared<const TTextBlock>(Text, Font, Device, QtFlags, Width);
  const int DpiX = Device ? Device->logicalDpiX() : 0, DpiY = Device ? Device->logicalDpiY() : 0;
  for (const TKeptBlock& K : GKept->Items)
    if (K.Block && K.Width == Width && K.Flags == QtFlags && K.DpiX == DpiX && K.DpiY == DpiY && K.Text == Text &&
        K.Font == Font)
      return K.Block;
  TKeptBlock& Slot = GKept->Items[GKept->Next];
  GKept->Next = (GKept->Next + 1) % GKept->Items.size();
  Slot = TKeptBlock{Text, Font, DpiX, DpiY, QtFlags, Width,
                    std::make_shared<const TTextBlock>(Text, Font, Device, QtFlags, Width)};
  return Slot.Block;
}

}  // namespace ql
