#include "core/ui/windows_text.h"

#include <QColor>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTextBoundaryFinder>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "core/draw_text_flags.h"
#include "core/ui/font_metrics.h"

namespace ql {

namespace {

// Letters of the scripts whose letters change with their neighbours (Arabic joining, Indic
// clusters): the no-ligature drawing would draw them apart.
bool NeedsShaping(QStringView Text) {
  for (const QChar C : Text) {
    const char16_t U = C.unicode();
    if ((U >= 0x0590 && U <= 0x08FF) || (U >= 0x0900 && U <= 0x0DFF) || (U >= 0x0F00 && U <= 0x109F) ||
        (U >= 0x1780 && U <= 0x18AF) || (U >= 0xFB1D && U <= 0xFDFF) || (U >= 0xFE70 && U <= 0xFEFF))
      return true;
  }
  return false;
}

// The slant GDI gives a face without italics: FreeType's oblique, about 12 degrees.
constexpr double SlantFactor = 0x0366A / 65536.0;

}  // namespace

// A bitmap face's strike, loaded once.
QRawFont StrikeOf(const QString& File, int PixelSize) {
  static std::mutex Lock;
  static std::map<std::pair<QString, int>, QRawFont> Loaded;
  std::lock_guard Guard(Lock);
  auto Found = Loaded.find({File, PixelSize});
  if (Found == Loaded.end())
    Found = Loaded.emplace(std::make_pair(File, PixelSize), QRawFont(File, PixelSize, QFont::PreferFullHinting)).first;
  return Found->second;
}

bool TWindowsTextFont::Make(const TWindowsFaceFont& Face) {
  FFace = Face;
  // A bitmap face draws from its strike; an outline face's letters for control characters (the
  // face's glyph for a missing letter) come from the file as well.
  FRaw = StrikeOf(Face.File, Face.PixelSize);
  if (Face.Bitmap && !FRaw.isValid()) return false;
  return FFace.Height > 0;
}

namespace {

// Control characters have no letter: GDI measures and draws the face's glyph for a missing one.
bool IsControl(QChar C) { return C.unicode() < 0x20 || C.unicode() == 0x7F; }

bool HasControls(QStringView Text) { return std::any_of(Text.begin(), Text.end(), IsControl); }

// The runs of Text of control characters and of other letters, in order: where each starts and
// whether it is of control characters.
std::vector<std::pair<qsizetype, bool>> ControlRuns(QStringView Text) {
  std::vector<std::pair<qsizetype, bool>> Runs;
  for (qsizetype I = 0; I < Text.size(); ++I)
    if (Runs.empty() || Runs.back().second != IsControl(Text[I])) Runs.push_back({I, IsControl(Text[I])});
  return Runs;
}

}  // namespace

int TWindowsTextFont::MissingAdvance() const {
  if (!FRaw.isValid()) return 0;
  const QList<QPointF> Advance = FRaw.advancesForGlyphIndexes(QList<quint32>{0});
  return Advance.isEmpty() ? 0 : static_cast<int>(std::lround(Advance.front().x())) * FFace.Scale;
}

void TWindowsTextFont::DrawMissing(QPainter& Canvas, int X, int Top, int Count) const {
  if (!FRaw.isValid() || Count <= 0) return;
  QGlyphRun Run;
  Run.setRawFont(FRaw);
  QList<quint32> Glyphs;
  QList<QPointF> Positions;
  const int Advance = MissingAdvance() / FFace.Scale;
  for (int I = 0; I < Count; ++I) {
    Glyphs.push_back(0);
    Positions.push_back(QPointF(I * Advance, 0));
  }
  Run.setGlyphIndexes(Glyphs);
  Run.setPositions(Positions);
  Canvas.drawGlyphRun(QPointF(X, Top + FFace.Ascent / FFace.Scale), Run);
}

bool TWindowsTextFont::Find(const TFontData& Font, TWindowsTextFont& Out) {
  if (Font.Size <= 0) return false;
  const int Em = static_cast<int>(std::lround(Font.Size * ScreenPixelsPerInchY() / 72.0));
  TWindowsFaceFont Face;
  if (!SelectWindowsFace(QString::fromStdU16String(Font.Name), Em, Font.Style.Contains(fsBold),
                         Font.Style.Contains(fsItalic), Face) ||
      !Out.Make(Face))
    return false;
  Out.FUnderline = Font.Style.Contains(fsUnderline);
  return true;
}

bool TWindowsTextFont::FromDrawingFont(const QFont& Font, TWindowsTextFont& Out) {
  if (!(Font.styleStrategy() & QFont::NoAntialias)) return false;
  TWindowsFaceFont Face;
  return SelectWindowsDrawingFace(Font.family(), Font.pixelSize(), Font.bold(), Font.italic(), Face) &&
         Out.Make(Face);
}

QFont TWindowsTextFont::QtFont(bool Shaped) const {
  QFont Result(FFace.Family);
  Result.setPixelSize(FFace.PixelSize);
  Result.setBold(FFace.Bold);
  Result.setItalic(FFace.Italic);
  Result.setHintingPreference(QFont::PreferFullHinting);
  Result.setKerning(false);
  if (!Shaped) Result.setStyleStrategy(QFont::PreferNoShaping);
  if (FFace.Emboldened) Result.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  return Result;
}

int TWindowsTextFont::Extent(QStringView Text) const {
  if (Text.isEmpty()) return 0;
  const QString S = Text.toString();
  if (FFace.Bitmap) {
    int Width = 0;
    const QList<quint32> Glyphs = FRaw.glyphIndexesForString(S);
    for (const QPointF& Advance : FRaw.advancesForGlyphIndexes(Glyphs))
      Width += static_cast<int>(std::lround(Advance.x())) * FFace.Scale + (FFace.Emboldened ? 1 : 0);
    return Width;
  }
  // GDI measures the hinted outlines, also where it draws a face's narrower bitmaps, letter by
  // letter, also where it draws joined letters.
  const QFontMetrics Metrics(QtFont(false));
  if (!HasControls(Text)) return Metrics.horizontalAdvance(S);
  int Width = 0;
  const auto Runs = ControlRuns(Text);
  for (size_t R = 0; R < Runs.size(); ++R) {
    const qsizetype End = R + 1 < Runs.size() ? Runs[R + 1].first : Text.size();
    Width += Runs[R].second ? static_cast<int>(End - Runs[R].first) * MissingAdvance()
                            : Metrics.horizontalAdvance(S.mid(Runs[R].first, End - Runs[R].first));
  }
  return Width;
}

int TWindowsTextFont::DrawnWidth(QStringView Text) const {
  if (FFace.Bitmap || FFace.Slanted || Text.isEmpty() || HasControls(Text)) return Extent(Text);
  QFont Drawn = QtFont(NeedsShaping(Text));
  Drawn.setStyleStrategy(QFont::StyleStrategy(Drawn.styleStrategy() | QFont::NoAntialias));
  return QFontMetrics(Drawn).horizontalAdvance(Text.toString());
}

void TWindowsTextFont::Draw(QPainter& Canvas, int X, int Top, QStringView Text, const QColor& Colour,
                            bool ByExtents) const {
  if (Text.isEmpty()) return;
  const QString S = Text.toString();
  Canvas.save();
  Canvas.setPen(Colour);
  Canvas.setRenderHint(QPainter::TextAntialiasing, false);
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  if (FUnderline) {
    // A line the letters' width long, a pixel below the baseline.
    Canvas.fillRect(QRect(X, Top + FFace.Ascent + 1, ByExtents ? Extent(Text) : DrawnWidth(Text), 1), Colour);
  }
  if (FFace.Bitmap) {
    // The strike's own letters at their own advances; a whole multiple of the strike's size
    // is the strike enlarged pixel by pixel.
    const QList<quint32> Glyphs = FRaw.glyphIndexesForString(S);
    const QList<QPointF> Advances = FRaw.advancesForGlyphIndexes(Glyphs);
    QList<QPointF> Positions;
    qreal At = 0;
    for (const QPointF& Advance : Advances) {
      Positions.push_back(QPointF(At, 0));
      At += std::lround(Advance.x()) + (FFace.Emboldened ? 1 : 0);
    }
    QGlyphRun Run;
    Run.setRawFont(FRaw);
    Run.setGlyphIndexes(Glyphs);
    Run.setPositions(Positions);
    const int Above = FFace.Ascent / FFace.Scale;
    const auto Put = [&](QPainter& On, qreal Left, qreal Baseline) {
      On.drawGlyphRun(QPointF(Left, Baseline), Run);
      if (FFace.Emboldened) On.drawGlyphRun(QPointF(Left + 1, Baseline), Run);
    };
    if (FFace.Scale == 1) {
      Put(Canvas, X, Top + Above);
    } else {
      QImage Strip(static_cast<int>(At) + 2, FFace.Height / FFace.Scale + 1, QImage::Format_ARGB32_Premultiplied);
      Strip.fill(Qt::transparent);
      {
        QPainter On(&Strip);
        On.setPen(Colour);
        Put(On, 0, Above);
      }
      Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
      Canvas.drawImage(QRect(X, Top, Strip.width() * FFace.Scale, Strip.height() * FFace.Scale), Strip);
    }
    Canvas.restore();
    return;
  }
  if (HasControls(Text)) {
    // Run by run: the letters as they are drawn, each control character as the missing glyph.
    Canvas.restore();
    int At = X;
    const auto Runs = ControlRuns(Text);
    for (size_t R = 0; R < Runs.size(); ++R) {
      const qsizetype End = R + 1 < Runs.size() ? Runs[R + 1].first : Text.size();
      const QStringView Run = Text.mid(Runs[R].first, End - Runs[R].first);
      if (Runs[R].second) {
        Canvas.save();
        Canvas.setPen(Colour);
        DrawMissing(Canvas, At, Top, static_cast<int>(Run.size()));
        Canvas.restore();
      } else {
        Draw(Canvas, At, Top, Run, Colour, ByExtents);
      }
      At += Extent(Run);
    }
    return;
  }
  const bool Shaped = NeedsShaping(Text);
  QFont Drawn = QtFont(Shaped);
  Drawn.setStyleStrategy(QFont::StyleStrategy(Drawn.styleStrategy() | QFont::NoAntialias));
  Canvas.setFont(Drawn);
  const int Baseline = Top + FFace.Ascent;
  if ((!FFace.Slanted && !ByExtents) || Shaped) {
    Canvas.drawText(QPoint(X, Baseline), S);
  } else {
    // Letter by letter at the outlines' advances; slanted letters are outlines leaning right
    // from their baseline.
    const QFontMetrics Sizes(QtFont(false));
    int At = X;
    for (const QChar Letter : S) {
      Canvas.save();
      Canvas.translate(At, Baseline);
      if (FFace.Slanted) Canvas.setTransform(QTransform(1, 0, -SlantFactor, 1, 0, 0), true);
      Canvas.drawText(QPoint(0, 0), QString(Letter));
      Canvas.restore();
      At += Sizes.horizontalAdvance(Letter);
    }
  }
  Canvas.restore();
}

// ---- DrawText ------------------------------------------------------------------------------------

namespace {

constexpr char16_t Tab = u'\t', Lf = u'\n', Cr = u'\r', Space = u' ', Prefix = u'&';

// One line as DrawText draws it: its letters (prefixes taken out, tabs kept: each starts a run at
// the next tab stop), the underlined letter (-1: none) and the width with the tab stops.
struct TLine {
  QString Drawn;
  int Marked = -1;
  int Width = 0;
};

// The number of letters of Text from the start that fit in Width (GetTextExtentExPoint).
int LettersThatFit(const TWindowsTextFont& Font, const QString& Text, int Width) {
  int Low = 0, High = static_cast<int>(Text.size());
  while (Low < High) {
    const int Middle = (Low + High + 1) / 2;
    if (Font.Extent(QStringView(Text).left(Middle)) <= Width)
      Low = Middle;
    else
      High = Middle - 1;
  }
  return Low;
}

// Where a line may break before each letter (index 0 .. size), by the Unicode line-breaking rules.
std::vector<bool> BreakOpportunities(const QString& Text) {
  std::vector<bool> Soft(static_cast<size_t>(Text.size()) + 1, false);
  QTextBoundaryFinder Finder(QTextBoundaryFinder::Line, Text);
  for (qsizetype At = Finder.toNextBoundary(); At > 0 && At <= Text.size(); At = Finder.toNextBoundary())
    Soft[static_cast<size_t>(At)] = true;
  return Soft;
}

// DrawText's word break of a run that does not fit: Length becomes the letters kept on the line,
// Used the letters taken from the text (a space the break falls on is dropped).
void BreakWords(const QString& Text, int Fit, uint32_t Format, int& Length, int& Used) {
  const std::vector<bool> Soft = BreakOpportunities(Text);
  int P = Fit;  // the first letter that does not fit
  bool WordFits = true;
  if (Fit == 0) {
    WordFits = false;
  } else if (Soft[static_cast<size_t>(Fit)]) {
    P = Fit - 1;  // the word just fitted
  } else {
    int I = Fit;
    while (I > 0 && !Soft[static_cast<size_t>(I)]) --I;
    WordFits = I > 0;
    P = I - 1;
  }
  if (WordFits) {
    // Left-aligned lines (and an edit's) keep the spaces after their last word, centred and
    // right-aligned ones drop the one the break falls on.
    if (!(Format & (DT_RIGHT | DT_CENTER)) || (Format & DT_EDIT_TEXT) || Text[P] != Space) ++P;
    Length = P;
    Used = P + (P < Text.size() && Text[P] == Space ? 1 : 0);
  } else if ((Format & (DT_EDITCONTROL | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) == DT_EDITCONTROL) {
    // As an edit control breaks a word longer than the line: after its last letter that fits.
    Length = Used = std::max(Fit, 1);
  } else {
    // The whole word stays on the line (an ellipsis may shorten it).
    int End = Fit;
    while (End < Text.size() && Text[End] != Space) ++End;
    Length = End;
    Used = End + (End < Text.size() ? 1 : 0);
  }
}

// "..." after as many letters as fit before it in Width (all of them dropped if even it does not fit).
void EndEllipsis(const TWindowsTextFont& Font, QString& Text, int Width, int& Before) {
  int Length = static_cast<int>(Text.size());
  if (Font.Extent(Text) > Width) {
    // The first length that no longer fits.
    int Low = 0, High = Length;
    while (Low < High) {
      const int Middle = (Low + High) / 2;
      if (Font.Extent(QStringView(Text).left(Middle)) > Width)
        High = Middle;
      else
        Low = Middle + 1;
    }
    Length = High;
  }
  while (Length > 0 && Font.Extent(Text.left(Length) + QStringLiteral("...")) > Width) --Length;
  Before = Length;
  Text = Text.left(Length) + QStringLiteral("...");
}

// "..." before the last "\" or "/" (before the whole text without one), the letters before it
// dropped from its left until the text fits.
void PathEllipsis(const TWindowsTextFont& Font, QString& Text, int Width, int& Before) {
  int Slash = static_cast<int>(std::max(Text.lastIndexOf(u'\\'), Text.lastIndexOf(u'/')));
  if (Slash < 0) Slash = 0;
  const QString Tail = QStringLiteral("...") + Text.mid(Slash);
  QString Head = Text.left(Slash);
  while (!Head.isEmpty() && Font.Extent(Head + Tail) > Width) Head.chop(1);
  Before = static_cast<int>(Head.size());
  Text = Head + Tail;
}

// The next line of Text from At (DrawText's line reader); At moves past it.
TLine NextLine(const TWindowsTextFont& Font, const QString& Text, qsizetype& At, int Width, uint32_t Format,
               bool LastLine, int TabWidth) {
  TLine Line;
  const qsizetype End = Text.size();
  const bool Tabs = (Format & DT_EXPANDTABS) != 0, Prefixes = !(Format & DT_NOPREFIX);
  const auto IsLineEnd = [&](qsizetype I) { return !(Format & DT_SINGLELINE) && (Text[I] == Cr || Text[I] == Lf); };
  int Position = 0;  // from the line's left edge, tab stops included
  while (At < End) {
    if (Tabs && Text[At] == Tab) {
      Position = (Position / TabWidth + 1) * TabWidth;
      Line.Drawn += Tab;
      for (++At; At < End && Text[At] == Tab; ++At) {
        Position += TabWidth;
        Line.Drawn += Tab;
      }
    }
    // A run up to the next tab, line end or the end of the text, its prefixes resolved; Starts
    // holds where each drawn letter's source begins (its prefix included).
    QString Run;
    int Marked = -1;
    std::vector<qsizetype> Starts;
    while (At < End && !(Tabs && Text[At] == Tab) && !IsLineEnd(At)) {
      if (Prefixes && Text[At] == Prefix && At + 1 < End) {
        const qsizetype From = At++;
        if (Text[At] == Prefix || (!(Tabs && Text[At] == Tab) && !IsLineEnd(At))) {
          if (Text[At] != Prefix && Marked < 0) Marked = static_cast<int>(Run.size());
          Starts.push_back(From);
          Run += Text[At++];
        }
        continue;
      }
      Starts.push_back(At);
      Run += Text[At++];
    }
    const int Room = Width - Position;
    bool Fits = LettersThatFit(Font, Run, Room) >= Run.size(), Broken = false, Ellipsized = false;
    if (!Fits && (Format & DT_WORDBREAK)) {
      int Length = 0, Used = 0;
      BreakWords(Run, LettersThatFit(Font, Run, Room), Format, Length, Used);
      if (Used < static_cast<int>(Starts.size())) At = Starts[static_cast<size_t>(Used)];
      Run.truncate(Length);
      if (Marked >= Length) Marked = -1;
      Fits = Font.Extent(Run) <= Room;
      Broken = true;
    }
    int Before = static_cast<int>(Run.size());
    if (!Fits && (Format & DT_PATH_ELLIPSIS)) {
      PathEllipsis(Font, Run, Room, Before);
      Fits = Font.Extent(Run) <= Room;
      Ellipsized = true;
    }
    // What follows the run: nothing, or nothing but one line end.
    qsizetype Rest = At;
    if (Rest < End && IsLineEnd(Rest)) {
      ++Rest;
      if (Rest < End && IsLineEnd(Rest) && Text[Rest] != Text[Rest - 1]) ++Rest;
    }
    if ((!Fits && (Format & DT_WORD_ELLIPSIS)) ||
        ((Format & DT_END_ELLIPSIS) && ((LastLine && At < End) || (Rest >= End && !Fits)))) {
      int Kept = 0;
      EndEllipsis(Font, Run, Room, Kept);
      Before = std::min(Before, Kept);
      Ellipsized = true;
    }
    if (Ellipsized && Marked >= Before) Marked = -1;
    if (Tabs && Ellipsized) {
      // The rest of the line is given up.
      while (At < End && !IsLineEnd(At)) ++At;
    }
    if (Marked >= 0 && Line.Marked < 0) Line.Marked = static_cast<int>(Line.Drawn.size()) + Marked;
    Line.Drawn += Run;
    Position += Font.Extent(Run);
    if (Broken || At >= End) break;
    if (IsLineEnd(At)) {
      ++At;
      if (At < End && IsLineEnd(At) && Text[At] != Text[At - 1]) ++At;
      break;
    }
    // Else a tab: the next run follows on this line.
  }
  Line.Width = Position;
  return Line;
}

}  // namespace

int WindowsDrawText(QPainter* Canvas, const TWindowsTextFont& Font, QStringView View, QRect& Rect, uint32_t Format,
                    const QColor& Colour, bool Mirrored) {
  if (Format & DT_SINGLELINE) Format &= ~DT_WORDBREAK;
  const int LineHeight = Font.Height();
  const int Left = Rect.left(), Top = Rect.top(), Right = Rect.left() + Rect.width(),
            Bottom = Rect.top() + Rect.height();
  QString Text = View.toString();
  if (Text.isEmpty()) {
    if (Format & DT_CALCRECT) Rect = QRect(Left, Top, 0, (Format & DT_SINGLELINE) ? LineHeight : 0);
    return LineHeight;
  }
  if (Format & DT_PASSWORD_TEXT) Text.fill(u'*');
  if (Format & DT_UPPERCASE_TEXT) Text = Text.toUpper();
  if (Format & DT_LOWERCASE_TEXT) Text = Text.toLower();
  const int Width = Right - Left;
  const int TabWidth = std::max(1, Font.AveCharWidth() * 8);
  const bool Calculating = (Format & DT_CALCRECT) != 0;
  if (Calculating) Format |= DT_NOCLIP;
  if (!Calculating && !Canvas) return 0;
  if (!Calculating) {
    Canvas->save();
    if (!(Format & DT_NOCLIP)) Canvas->setClipRect(QRect(Left, Top, Width, Bottom - Top), Qt::IntersectClip);
  }
  int Y = Top, Widest = 0;
  qsizetype At = 0;
  bool LastLine = false;
  do {
    LastLine = !(Format & DT_NOCLIP) && Y + ((Format & DT_EDITCONTROL) ? 2 * LineHeight - 1 : LineHeight) > Bottom;
    const TLine Line = NextLine(Font, Text, At, Width, Format, LastLine, TabWidth);
    int X = Left;
    if (Format & DT_CENTER)
      X = (Left + Right - Line.Width) / 2;
    else if (Format & DT_RIGHT)
      X = Right - Line.Width;
    if (Format & DT_SINGLELINE) {
      if (Format & DT_VCENTER)
        Y = Top + (Bottom - Top) / 2 - LineHeight / 2;
      else if (Format & DT_BOTTOM)
        Y = Bottom - LineHeight;
    }
    if (!Calculating) {
      int Segment = X;
      qsizetype From = 0;
      while (From <= Line.Drawn.size()) {
        qsizetype To = Line.Drawn.indexOf(Tab, From);
        if (To < 0) To = Line.Drawn.size();
        const QStringView Run = QStringView(Line.Drawn).mid(From, To - From);
        const bool ByExtents = (Format & DT_EDIT_TEXT) != 0;
        const int Drawn = ByExtents ? Font.Extent(Run) : Font.DrawnWidth(Run);
        Font.Draw(*Canvas, Mirrored ? Left + Right - Segment - Drawn : Segment, Y, Run, Colour, ByExtents);
        if (Line.Marked >= From && Line.Marked < To) {
          // The marked letter underlined one row below the baseline, its last column left out.
          const int Marked = static_cast<int>(Line.Marked - From);
          int Start = Segment + Font.Extent(Run.left(Marked));
          int Stop = Segment + Font.Extent(Run.left(Marked + 1)) - 1;
          if (Mirrored) std::tie(Start, Stop) = std::make_pair(Left + Right - Stop, Left + Right - Start);
          if (Stop > Start) Canvas->fillRect(QRect(Start, Y + Font.Ascent() + 1, Stop - Start, 1), Colour);
        }
        if (To >= Line.Drawn.size()) break;
        // The run after a tab starts at the next stop counted from the run before it, as
        // DrawText places it.
        Segment += (Font.Extent(Run) / TabWidth + 1) * TabWidth;
        From = To + 1;
      }
    } else {
      Widest = std::max(Widest, Line.Width);
    }
    Y += LineHeight;
  } while (At < Text.size() && !LastLine);
  if (!Calculating) Canvas->restore();
  if (Calculating) Rect = QRect(Left, Top, Widest, Y - Top);
  return Y - Top == 0 ? 1 : Y - Top;
}

}  // namespace ql
