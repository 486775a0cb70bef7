/*
 * Writes a PDF file from what a QPainter draws. TPdfWriter is the paint device and passes its work
 * to TPdfEngine, which turns each drawing call into operators in the current page's content;
 * ending a page writes that content out as numbered objects. Open comes first, then drawing with
 * NewPage between pages, then Finish, which writes the fonts, the resources, the page tree and the
 * offset table. Fonts wait until the end because drawing glyphs marks which of them are used.
 * Output goes through a memory buffer to a replacement file, and a failed write is remembered
 * until Finish reports it.
 */
#include "core/ui/pdf_writer.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/font_tables.h"
#include "platform/file_replacement.h"

namespace ql {

namespace {

// High byte first, the order font files use.
void Put16(std::string& S, uint16_t V) {
  S += static_cast<char>(V >> 8);
  S += static_cast<char>(V & 0xFF);
}

void Put32(std::string& S, uint32_t V) {
  Put16(S, static_cast<uint16_t>(V >> 16));
  Put16(S, static_cast<uint16_t>(V & 0xFFFF));
}

// Declared ahead because Num and Fine write their whole parts with it.
void Int(std::string& S, long long V);

// A number as PDF writes it: at most two decimals, no trailing zeros (hundredths as integers:
// formatting doubles costs more than the rest of a glyph run).
void Num(std::string& S, double V) {
  // Values that are not finite or too large for the integer step become 0, so llround stays in
  // range and no "inf" or "nan" gets into the file.
  if (!std::isfinite(V) || std::abs(V) > 1e15) V = 0;
  long long Hundredths = std::llround(V * 100);
  // The sign is written by itself because the whole part can be 0: -0.4 becomes -40 hundredths,
  // and -40 / 100 alone would lose the minus. -3.456 gives "-3.46" and 2.5 gives "2.5".
  if (Hundredths < 0) {
    S += '-';
    Hundredths = -Hundredths;
  }
  Int(S, Hundredths / 100);
  if (const int Fraction = static_cast<int>(Hundredths % 100)) {
    S += '.';
    S += static_cast<char>('0' + Fraction / 10);
    if (Fraction % 10) S += static_cast<char>('0' + Fraction % 10);
  }
}

// A coefficient of a matrix, where two decimals would turn text askew.
void Fine(std::string& S, double V) {
  if (V == std::nearbyint(V) && std::abs(V) < 1e9) {
    Int(S, static_cast<long long>(V));
    return;
  }
  char Buffer[32];
  const int N = std::snprintf(Buffer, sizeof Buffer, "%.6f", std::isfinite(V) ? V : 0.0);
  // Trailing zeros go first, then a point left bare: 0.12 is printed as "0.120000" and kept as
  // "0.12". The zeros stop at the point, so a whole number keeps its own.
  int End = N;
  while (End > 0 && Buffer[End - 1] == '0') --End;
  if (End > 0 && Buffer[End - 1] == '.') --End;
  S.append(Buffer, static_cast<size_t>(End));
}

void Int(std::string& S, long long V) {
  // 24 characters hold any 64-bit number with its sign, so the conversion cannot run out of room.
  char Buffer[24];
  auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
  S.append(Buffer, static_cast<size_t>(End - Buffer));
}

// Writes the low 16 bits; a larger character has to be split into two units by the caller.
void Hex4(std::string& S, unsigned V) {
  static const char Digits[] = "0123456789ABCDEF";
  const char Chars[4] = {Digits[(V >> 12) & 15], Digits[(V >> 8) & 15], Digits[(V >> 4) & 15], Digits[V & 15]};
  S.append(Chars, 4);
}

// Returns an empty string on failure, which WriteStream takes as the sign to store the data
// uncompressed. Room goes in as the worst-case size and comes back as the size used.
std::string Deflate(const char* Data, size_t Size, int Level) {
  uLongf Room = compressBound(static_cast<uLong>(Size));
  std::string Out(Room, '\0');
  if (compress2(reinterpret_cast<Bytef*>(Out.data()), &Room, reinterpret_cast<const Bytef*>(Data),
                static_cast<uLong>(Size), Level) != Z_OK)
    return {};
  Out.resize(Room);
  return Out;
}

// The tables a TrueType font is drawn and read back with.
constexpr const char* FontTables[] = {"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head",
                                      "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};

// A font file of the face's own tables (one face out of a collection).
std::string FontFile(const QRawFont& Font) {
  std::vector<std::pair<std::string, QByteArray>> Tables;
  // A table the font lacks is left out. FontTables is in ascending byte order, capitals before
  // small letters, and the directory keeps that order, as a font file requires.
  for (const char* Tag : FontTables)
    if (QByteArray Table = Font.fontTable(Tag); !Table.isEmpty()) Tables.emplace_back(Tag, Table);
  const auto Count = static_cast<uint16_t>(Tables.size());
  // The header holds search figures made from the largest power of two not above Count: 14 tables
  // give Power 8 and Log 3, then 8 * 16 = 128 and 14 * 16 - 128 = 96.
  uint16_t Power = 1, Log = 0;
  while (Power * 2 <= Count) Power *= 2, ++Log;
  std::string Out;
  Put32(Out, 0x00010000);
  Put16(Out, Count);
  Put16(Out, static_cast<uint16_t>(Power * 16));
  Put16(Out, Log);
  Put16(Out, static_cast<uint16_t>(Count * 16 - Power * 16));
  // Table data starts after the 12-byte header and 16 bytes of directory per table: at 236 for 14
  // tables.
  uint32_t Offset = 12 + 16 * uint32_t{Count};
  for (const auto& [Tag, Table] : Tables) {
    // A table's checksum is the sum of its big-endian 32-bit words, wrapping on overflow, with a
    // short last word filled up with zeros.
    uint32_t Sum = 0;
    for (qsizetype I = 0; I < Table.size(); I += 4) {
      uint32_t Word = 0;
      for (int K = 0; K < 4; ++K)
        Word = (Word << 8) | (I + K < Table.size() ? static_cast<uint8_t>(Table[I + K]) : 0u);
      Sum += Word;
    }
    Out += Tag;
    Put32(Out, Sum);
    Put32(Out, Offset);
    Put32(Out, static_cast<uint32_t>(Table.size()));
    // Tables start on 4-byte boundaries: one of 10 bytes moves the next offset by 12. The
    // directory keeps the true length, and the padding written below must match this rounding.
    Offset += (static_cast<uint32_t>(Table.size()) + 3) & ~3u;
  }
  for (const auto& [Tag, Table] : Tables) {
    Out.append(Table.constData(), static_cast<size_t>(Table.size()));
    // The outer remainder turns a padding of 4 into 0 for a table that already ends on a boundary.
    Out.append((4 - Table.size() % 4) % 4, '\0');
  }
  return Out;
}

// The lowest character of each glyph that the font's character map gives.
std::vector<char32_t> CharactersOfGlyphs(const QByteArray& Cmap, size_t GlyphCount) {
  std::vector<char32_t> Chars(GlyphCount, 0);
  // Glyph 0 stands for a missing character and is left unmapped, as are glyph numbers past the
  // font's count. Of several characters for one glyph the lowest stays.
  const auto Set = [&](char32_t C, uint32_t Glyph) {
    if (Glyph > 0 && Glyph < GlyphCount && (Chars[Glyph] == 0 || C < Chars[Glyph])) Chars[Glyph] = C;
  };
  qsizetype Best4 = -1, Best12 = -1;
  for (int I = 0, N = FontTableU16(Cmap, 2); I < N; ++I) {
    const uint16_t Platform = FontTableU16(Cmap, 4 + I * 8), Encoding = FontTableU16(Cmap, 6 + I * 8);
    const qsizetype At = FontTableU32(Cmap, 8 + I * 8);
    // Platform 0 is Unicode; on platform 3, encoding 1 covers the 16-bit characters and 10 the
    // full range. Other subtables are not keyed by Unicode and would give wrong text.
    const bool Unicode = Platform == 0 || (Platform == 3 && (Encoding == 1 || Encoding == 10));
    if (!Unicode) continue;
    if (FontTableU16(Cmap, At) == 12) Best12 = At;
    else if (FontTableU16(Cmap, At) == 4 && Best4 < 0) Best4 = At;
  }
  // A sound map's ranges do not overlap, so it names each character once at most: a damaged one
  // that names them over and over is read no further.
  size_t Budget = 0x110000;
  // Format 12 is preferred because it reaches characters above 0xFFFF, which format 4 cannot. Its
  // groups are 12 bytes each: first character, last character, first glyph.
  if (Best12 >= 0) {
    for (uint32_t G = 0, N = FontTableU32(Cmap, Best12 + 12); G < N; ++G) {
      const qsizetype At = Best12 + 16 + qsizetype{G} * 12;
      // The group count comes from the font, so the loop also ends where the table does.
      if (At + 12 > Cmap.size()) break;
      // The cap at the last Unicode character also keeps C from wrapping round at the top of 32
      // bits, where the loop would never end.
      const uint32_t First = FontTableU32(Cmap, At), Last = std::min<uint32_t>(FontTableU32(Cmap, At + 4), 0x10FFFF);
      const uint32_t Glyph = FontTableU32(Cmap, At + 8);
      for (uint32_t C = First; C <= Last && Glyph + (C - First) < GlyphCount; ++C) {
        if (Budget-- == 0) return Chars;
        Set(C, Glyph + (C - First));
      }
    }
    return Chars;
  }
  if (Best4 < 0) return Chars;
  const int Segments = FontTableU16(Cmap, Best4 + 6) / 2;
  // Four parallel arrays follow the 14-byte head, with 2 bytes of padding after the first. For 3
  // segments they start at 14, 22, 28 and 34.
  const qsizetype Ends = Best4 + 14, Starts = Ends + Segments * 2 + 2, Deltas = Starts + Segments * 2,
                  Ranges = Deltas + Segments * 2;
  for (int S = 0; S < Segments; ++S) {
    const uint16_t End = FontTableU16(Cmap, Ends + S * 2), Start = FontTableU16(Cmap, Starts + S * 2);
    const uint16_t Delta = FontTableU16(Cmap, Deltas + S * 2), Range = FontTableU16(Cmap, Ranges + S * 2);
    // C is wider than 16 bits, so a segment ending at 0xFFFF cannot wrap round. 0xFFFF itself is
    // the closing segment's mark and not a character.
    for (uint32_t C = Start; C <= End && C != 0xFFFF; ++C) {
      if (Budget-- == 0) return Chars;
      uint32_t Glyph;
      if (Range == 0) {
        // The delta works modulo 65536, so it can move downwards: character 65 with delta 0xFFE3
        // (-29) gives glyph 36.
        Glyph = (C + Delta) & 0xFFFF;
      } else {
        // The stored offset counts from the position of its own entry in the Ranges array, not
        // from the start of the table.
        const qsizetype At = Ranges + S * 2 + Range + (C - Start) * 2;
        Glyph = FontTableU16(Cmap, At);
        // A 0 in the glyph array means missing and must not be shifted by the delta into a real
        // glyph.
        if (Glyph) Glyph = (Glyph + Delta) & 0xFFFF;
      }
      Set(C, Glyph);
    }
  }
  return Chars;
}

// One face as the file holds it, shared by its sizes. Widths and Used have an entry per glyph when
// Embeddable is set and are empty otherwise, so glyph numbers may index them only then.
struct TPdfFont {
  QRawFont Raw;
  std::string Name;  // the resource name
  std::string BaseName;
  // False when the face lacks usable TrueType outlines or metrics; its glyphs are then drawn as
  // paths and it gets no font object.
  bool Embeddable = false;
  double UnitsPerEm = 1000;
  std::vector<int> Widths;  // thousandths of an em per glyph
  // Set as glyphs are drawn; WriteFont lists widths and characters for these alone.
  std::vector<bool> Used;
};

}  // namespace

// Turns QPainter's calls into page content. Drawing methods do nothing outside a page. They call
// SyncClip before writing coordinates, because it refreshes FMatrix, and they write a colour or
// line setting only when it differs from the one last written.
class TPdfEngine : public QPaintEngine {
 public:
  // Claiming all features makes QPainter hand over transformations, clips and the rest instead of
  // emulating them itself.
  TPdfEngine(int Resolution, const QSizeF& PageSize)
      : QPaintEngine(AllFeatures), FResolution(Resolution), FPageSize(PageSize) {}

  int Open(const std::filesystem::path& FileName);
  bool NewPage();
  bool Finish();

  // A painter's begin and end leave the file alone: its life runs from Open to Finish, so several
  // painters may draw on it in turn.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return static_cast<Type>(User + 7); }

  static constexpr DirtyFlags ClipFlags{DirtyClipPath | DirtyClipRegion | DirtyClipEnabled | DirtyTransform};
  // Only notes that the clip must be written again; SyncClip does so at the next drawing call.
  // Pens and brushes need no note, since they are read from the painter when used.
  void updateState(const QPaintEngineState& State) override {
    if (State.state() & ClipFlags) FClipDirty = true;
  }
  // Whether glyphs drawn on Canvas now may be written without QPainter: it would hand this
  // engine no change of clip or transformation first (those it hands on as they are made).
  bool TakesGlyphsFrom(const QPainter& Canvas) const {
    return FInPage && state && state->painter() == &Canvas && !(state->state() & ClipFlags);
  }
  void WriteGlyphs(const QPointF& Origin, const QRawFont& Raw, const quint32* Glyphs, const QPointF* Positions,
                   qsizetype Count);

  void drawRects(const QRectF* Rects, int Count) override;
  void drawRects(const QRect* Rects, int Count) override {
    for (int I = 0; I < Count; ++I) {
      const QRectF R(Rects[I]);
      drawRects(&R, 1);
    }
  }
  void drawLines(const QLineF* Lines, int Count) override;
  void drawLines(const QLine* Lines, int Count) override {
    for (int I = 0; I < Count; ++I) {
      const QLineF L(Lines[I]);
      drawLines(&L, 1);
    }
  }
  void drawPath(const QPainterPath& Path) override;
  void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) override;
  void drawPolygon(const QPoint* Points, int Count, PolygonDrawMode Mode) override {
    QPolygonF P;
    for (int I = 0; I < Count; ++I) P << QPointF(Points[I]);
    drawPolygon(P.constData(), Count, Mode);
  }
  void drawPixmap(const QRectF& Rect, const QPixmap& Pixmap, const QRectF& Source) override {
    drawImage(Rect, Pixmap.toImage(), Source, Qt::AutoColor);
  }
  void drawImage(const QRectF& Rect, const QImage& Image, const QRectF& Source,
                 Qt::ImageConversionFlags Flags) override;
  void drawTiledPixmap(const QRectF& Rect, const QPixmap& Pixmap, const QPointF&) override {
    drawPixmap(Rect, Pixmap, QRectF(0, 0, Pixmap.width(), Pixmap.height()));
  }
  void drawTextItem(const QPointF& At, const QTextItem& Item) override;

  // Set while QPainter draws a glyph run that the writer writes itself.
  const QGlyphRun* PendingRun = nullptr;
  QPointF PendingOrigin;

 private:
  void Flush(bool All);
  // FOffset counts bytes as they are handed in, buffered or not, so an object's recorded offset is
  // its place in the finished file.
  void Write(std::string_view Bytes) {
    FOut += Bytes;
    FOffset += Bytes.size();
    if (FOut.size() >= (1u << 20)) Flush(false);
  }
  int BeginObject(int Number);
  // Reserves a number before the object is written, so that other objects can refer to it; its
  // offset stays 0 until BeginObject.
  int NewObject() {
    FOffsets.push_back(0);
    return static_cast<int>(FOffsets.size()) - 1;
  }
  void WriteStream(int Number, const std::string& Data, std::string_view Dictionary = {}, int Level = 1);
  void EndPage();

  void SyncClip();
  void Color(std::optional<QColor>& Current, const QColor& Color, const char* Operator);
  void FillColor(const QColor& C) { Color(FFill, C, " rg\n"); }
  void StrokeColor(const QColor& C) { Color(FStroke, C, " RG\n"); }
  void StrokeStyle();
  void PathOf(const QPainterPath& Path);
  bool Fills() const { return painter()->brush().style() != Qt::NoBrush; }
  bool Strokes() const { return painter()->pen().style() != Qt::NoPen; }
  void Paint(bool EvenOdd);
  // Applies the transformation here, so page content holds device dots and the file needs no
  // matrix per drawing call. FMatrix must be current, which SyncClip sees to.
  void Point(const QPointF& P) {
    const QPointF D = FMatrix.map(P);
    Num(FPage, D.x());
    FPage += ' ';
    Num(FPage, D.y());
    FPage += ' ';
  }

  TPdfFont* FontOf(const QRawFont& Raw);
  void WriteRun(const QPointF& Origin, const QGlyphRun& Run);
  void WriteFont(TPdfFont& Font);

  // The runs of text items laid out lately: page titles and column headers come again on every
  // page, and laying them out again is most of what drawing them costs.
  struct TLaidOutItem {
    QString Text;
    QFont Font;
    qreal Width = 0;
    bool RightToLeft = false;
    qreal Ascent = 0;
    QList<QGlyphRun> Runs;
  };
  // A ring of the last 16 layouts; FNextItem is the slot to overwrite next.
  std::array<TLaidOutItem, 16> FItems;
  size_t FNextItem = 0;

  int FResolution;
  QSizeF FPageSize;
  std::filesystem::path FTarget;
  TReplacementFile FFile;
  // Once set it stays set, so an early write error still makes Finish fail.
  bool FFailed = false;
  std::string FOut;
  uint64_t FOffset = 0;
  std::vector<uint64_t> FOffsets{0, 0, 0, 0};  // 1 catalog, 2 pages, 3 resources
  std::vector<int> FPages;
  bool FInPage = false;
  // Content of the open page, held back until EndPage because a stream's length is written before
  // its data.
  std::string FPage;
  QTransform FMatrix;

  bool FClipDirty = true;
  bool FClipped = false;
  // The settings from here to FDash mirror what the page content last set. An empty colour or -1
  // means unknown and forces the next use to write it.
  std::optional<QColor> FFill, FStroke;
  double FLineWidth = -1;
  int FCap = -1, FJoin = -1;
  int FDash = -1;

  // Owns the fonts. FRawFonts and FFontsByKey hold plain pointers into it, which stay good as the
  // vector grows because each font is allocated by itself.
  std::vector<std::unique_ptr<TPdfFont>> FFonts;
  std::vector<std::pair<QRawFont, TPdfFont*>> FRawFonts;
  std::map<QString, TPdfFont*> FFontsByKey;
  std::vector<std::pair<std::string, int>> FImages;
};

// Returns 0 or the error of creating the file. The second header line holds bytes above 127, the
// usual sign to other programs that the file is binary.
int TPdfEngine::Open(const std::filesystem::path& FileName) {
  FTarget = FileName;
  if (const int Error = FFile.Create(FileName, ".pdf")) return Error;
  Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  return 0;
}

void TPdfEngine::Flush(bool All) {
  // Short of a megabyte the bytes wait, unless All is set. After a failed write they are dropped
  // while FOffset counts on, so memory does not grow.
  if (!All && FOut.size() < (1u << 20)) return;
  if (!FFailed && !FOut.empty() && !FFile.Write(FOut)) FFailed = true;
  FOut.clear();
}

int TPdfEngine::BeginObject(int Number) {
  // The offset has to be taken before the object's head is written, since the file's table points
  // at that head.
  FOffsets[static_cast<size_t>(Number)] = FOffset;
  std::string Head;
  Int(Head, Number);
  Head += " 0 obj\n";
  Write(Head);
  return Number;
}

void TPdfEngine::WriteStream(int Number, const std::string& Data, std::string_view Dictionary, int Level) {
  // Level 0 or a failed compression stores the data as it is and leaves out the filter entry; the
  // length is that of the bytes really written.
  const std::string Packed = Level > 0 ? Deflate(Data.data(), Data.size(), Level) : std::string();
  const bool Deflated = Level > 0 && !Packed.empty();
  const std::string& Body = Deflated ? Packed : Data;
  BeginObject(Number);
  std::string Head = "<< /Length ";
  Int(Head, static_cast<long long>(Body.size()));
  if (Deflated) Head += " /Filter /FlateDecode";
  Head += Dictionary;
  Head += " >>\nstream\n";
  Write(Head);
  Write(Body);
  Write("\nendstream\nendobj\n");
}

bool TPdfEngine::NewPage() {
  EndPage();
  FInPage = true;
  FPage.clear();
  // PDF counts in points from the bottom left, the painter in dots from the top left. At 600 dots
  // per inch on a page 842 points high this writes "0.12 0 0 -0.12 0 842 cm", which puts dot row 0
  // at the top.
  const double Scale = 72.0 / FResolution;
  Fine(FPage, Scale);
  FPage += " 0 0 ";
  Fine(FPage, -Scale);
  FPage += " 0 ";
  Num(FPage, FPageSize.height());
  FPage += " cm\n";
  // A page starts with a fresh graphics state, so what was remembered from the previous page is
  // forgotten. FCap and FJoin need no reset: the line width of -1 makes StrokeStyle write all
  // three.
  FClipDirty = true;
  FClipped = false;
  FFill.reset();
  FStroke.reset();
  FLineWidth = -1;
  FDash = -1;
  return !FFailed;
}

void TPdfEngine::EndPage() {
  // Does nothing without an open page, so NewPage can call it for the first page and Finish after
  // the last.
  if (!FInPage) return;
  FInPage = false;
  // Closes the state SyncClip opened for a clip, so saves and restores balance within the page.
  if (FClipped) FPage += "Q\n";
  const int Contents = NewObject(), Page = NewObject();
  WriteStream(Contents, FPage);
  BeginObject(Page);
  // Objects 2 and 3, the page tree and the resources, are named here but written in Finish; their
  // numbers are fixed from the start.
  std::string Dictionary = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
  Num(Dictionary, FPageSize.width());
  Dictionary += ' ';
  Num(Dictionary, FPageSize.height());
  Dictionary += "] /Resources 3 0 R /Contents ";
  Int(Dictionary, Contents);
  Dictionary += " 0 R >>\nendobj\n";
  Write(Dictionary);
  FPages.push_back(Page);
  FPage.clear();
}

void TPdfEngine::SyncClip() {
  // The matrix is taken on each call, before the early return, because Point needs it even when
  // the clip has not changed.
  FMatrix = painter()->combinedTransform();
  if (!FClipDirty) return;
  FClipDirty = false;
  // PDF can only narrow a clip. To change one, the state saved before it is restored, which also
  // undoes colours and line settings made since, so they count as unknown again.
  if (FClipped) {
    FPage += "Q\n";
    FClipped = false;
    FFill.reset();
    FStroke.reset();
    FLineWidth = -1;
    FDash = -1;
  }
  if (!painter()->hasClipping()) return;
  const QPainterPath Clip = painter()->clipPath();
  FPage += "q ";
  FClipped = true;
  PathOf(Clip);
  // W takes the path as the clip, and n ends it without painting.
  FPage += Clip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
}

void TPdfEngine::Color(std::optional<QColor>& Current, const QColor& Color, const char* Operator) {
  if (Current == Color) return;
  Current = Color;
  const QColor C = Color.toRgb();
  Num(FPage, C.redF());
  FPage += ' ';
  Num(FPage, C.greenF());
  FPage += ' ';
  Num(FPage, C.blueF());
  FPage += Operator;
}

void TPdfEngine::StrokeStyle() {
  const QPen& Pen = painter()->pen();
  StrokeColor(Pen.color());
  // A cosmetic pen is as wide in dots whatever the transformation; 0, the thinnest line a device
  // draws, as Qt's printer writes it.
  double Width = Pen.widthF();
  // The square root of the determinant is the average scale: stretching by 2 across and 8 down has
  // determinant 16 and multiplies the width by 4.
  if (!Pen.isCosmetic()) Width *= std::sqrt(std::abs(FMatrix.determinant()));
  // PDF numbers caps 0 flat, 1 round, 2 square, and joins 0 mitre, 1 round, 2 bevel. Styles not
  // named here fall to 2 and 0.
  const int Cap = Pen.capStyle() == Qt::FlatCap ? 0 : Pen.capStyle() == Qt::RoundCap ? 1 : 2;
  const int Join = Pen.joinStyle() == Qt::RoundJoin ? 1 : Pen.joinStyle() == Qt::BevelJoin ? 2 : 0;
  if (Width != FLineWidth || Cap != FCap || Join != FJoin) {
    FLineWidth = Width;
    FCap = Cap;
    FJoin = Join;
    Num(FPage, Width);
    FPage += " w ";
    Int(FPage, Cap);
    FPage += " J ";
    Int(FPage, Join);
    FPage += " j\n";
  }
  // Pen styles other than dash and dot are written as solid lines.
  const int Dash = Pen.style() == Qt::DashLine ? 1 : Pen.style() == Qt::DotLine ? 2 : 0;
  if (Dash != FDash) {
    FDash = Dash;
    if (Dash == 0) FPage += "[] 0 d\n";
    else {
      FPage += '[';
      // Lengths grow with the line: at width 3 a dash pen gives [12 6] and a dot pen [3 6]. The
      // floor of 1 keeps a line of width 0 from getting an all-zero pattern.
      const double Unit = std::max(1.0, Width);
      Num(FPage, Unit * (Dash == 1 ? 4 : 1));
      FPage += ' ';
      Num(FPage, Unit * 2);
      FPage += "] 0 d\n";
    }
  }
}

void TPdfEngine::PathOf(const QPainterPath& Path) {
  for (int I = 0; I < Path.elementCount(); ++I) {
    const QPainterPath::Element E = Path.elementAt(I);
    if (E.isMoveTo()) {
      Point(E);
      FPage += "m ";
    } else if (E.isLineTo()) {
      Point(E);
      FPage += "l ";
    } else if (E.isCurveTo() && I + 2 < Path.elementCount()) {
      Point(E);
      Point(Path.elementAt(I + 1));
      Point(Path.elementAt(I + 2));
      FPage += "c ";
      I += 2;
    }
  }
}

void TPdfEngine::Paint(bool EvenOdd) {
  // Ends the path the caller has already put into FPage. With neither brush nor pen it is ended by
  // n, so its points do not run into the next path.
  const bool Fill = Fills(), Stroke = Strokes();
  if (Fill) FillColor(painter()->brush().color());
  if (Stroke) StrokeStyle();
  if (Fill && Stroke) FPage += EvenOdd ? "B*\n" : "B\n";
  else if (Fill) FPage += EvenOdd ? "f*\n" : "f\n";
  else if (Stroke) FPage += "S\n";
  else FPage += "n\n";
}

void TPdfEngine::drawRects(const QRectF* Rects, int Count) {
  if (!FInPage || (!Fills() && !Strokes())) return;
  SyncClip();
  for (int I = 0; I < Count; ++I) {
    const QRectF& R = Rects[I];
    // Without rotation or shear a rectangle stays upright and fits the short "re" operator;
    // otherwise its corners are mapped one by one as a path.
    if (FMatrix.type() <= QTransform::TxScale) {
      const QRectF D = FMatrix.mapRect(R);
      Num(FPage, D.x());
      FPage += ' ';
      Num(FPage, D.y());
      FPage += ' ';
      Num(FPage, D.width());
      FPage += ' ';
      Num(FPage, D.height());
      FPage += " re ";
    } else {
      QPainterPath P;
      P.addRect(R);
      PathOf(P);
      FPage += "h ";
    }
  }
  // The rectangles form one path, painted once. The nonzero rule keeps overlapping ones filled,
  // where even-odd would cut holes.
  Paint(false);
}

void TPdfEngine::drawLines(const QLineF* Lines, int Count) {
  if (!FInPage || !Strokes()) return;
  SyncClip();
  for (int I = 0; I < Count; ++I) {
    Point(Lines[I].p1());
    FPage += "m ";
    Point(Lines[I].p2());
    FPage += "l ";
  }
  StrokeStyle();
  FPage += "S\n";
}

void TPdfEngine::drawPath(const QPainterPath& Path) {
  if (!FInPage || Path.isEmpty()) return;
  SyncClip();
  PathOf(Path);
  Paint(Path.fillRule() == Qt::OddEvenFill);
}

void TPdfEngine::drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) {
  if (!FInPage || Count < 2) return;
  SyncClip();
  for (int I = 0; I < Count; ++I) {
    Point(Points[I]);
    FPage += I == 0 ? "m " : "l ";
  }
  if (Mode == PolylineMode) {
    // The points are already in the page, so the path has to be ended even when there is no pen to
    // draw it.
    if (!Strokes()) {
      FPage += "n\n";
      return;
    }
    StrokeStyle();
    FPage += "S\n";
    return;
  }
  // Polygons are closed before painting, while polylines above stay open and are never filled.
  FPage += "h ";
  Paint(Mode == OddEvenMode);
}

void TPdfEngine::drawImage(const QRectF& Rect, const QImage& Image, const QRectF& Source, Qt::ImageConversionFlags) {
  if (!FInPage || Image.isNull() || Rect.isEmpty()) return;
  SyncClip();
  const QImage Part = Image.copy(Source.toAlignedRect());
  if (Part.isNull()) return;
  const QImage Rgb = Part.convertToFormat(QImage::Format_RGB888);
  std::string Pixels;
  // Image rows may be padded in memory, so each is copied by its pixel bytes: 5 pixels take 15
  // bytes of a 16-byte row.
  Pixels.reserve(static_cast<size_t>(Rgb.width()) * Rgb.height() * 3);
  for (int Y = 0; Y < Rgb.height(); ++Y)
    Pixels.append(reinterpret_cast<const char*>(Rgb.constScanLine(Y)), static_cast<size_t>(Rgb.width()) * 3);
  std::string Size = " /Width ";
  Int(Size, Rgb.width());
  Size += " /Height ";
  Int(Size, Rgb.height());
  std::string Mask;
  int MaskObject = 0;
  // The colour image carries no transparency, so the alpha values become a grey image of the same
  // size, one byte per pixel. It is written first because the colour image's dictionary names its
  // number.
  if (Part.hasAlphaChannel()) {
    const QImage Alpha = Part.convertToFormat(QImage::Format_ARGB32);
    std::string Levels;
    for (int Y = 0; Y < Alpha.height(); ++Y) {
      const auto* Line = reinterpret_cast<const QRgb*>(Alpha.constScanLine(Y));
      for (int X = 0; X < Alpha.width(); ++X) Levels += static_cast<char>(qAlpha(Line[X]));
    }
    MaskObject = NewObject();
    WriteStream(MaskObject, Levels, "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8" + Size);
  }
  const int Object = NewObject();
  std::string Dictionary = "/Type /XObject /Subtype /Image /ColorSpace /DeviceRGB /BitsPerComponent 8" + Size;
  if (MaskObject) {
    Dictionary += " /SMask ";
    Int(Dictionary, MaskObject);
    Dictionary += " 0 R";
  }
  WriteStream(Object, Pixels, Dictionary);
  std::string Name = "Im";
  Int(Name, static_cast<long long>(FImages.size()) + 1);
  FImages.emplace_back(Name, Object);
  // The unit square onto the rectangle: image rows run from its top.
  const QPointF BottomLeft = FMatrix.map(Rect.bottomLeft()), BottomRight = FMatrix.map(Rect.bottomRight()),
                TopLeft = FMatrix.map(Rect.topLeft());
  FPage += "q ";
  // The matrix columns are the image's right and up directions and its bottom-left corner, taken
  // from mapped corners so that rotation and mirroring work too. The surrounding q and Q keep it
  // off later drawing and leave the remembered colours valid.
  Num(FPage, BottomRight.x() - BottomLeft.x());
  FPage += ' ';
  Num(FPage, BottomRight.y() - BottomLeft.y());
  FPage += ' ';
  Num(FPage, TopLeft.x() - BottomLeft.x());
  FPage += ' ';
  Num(FPage, TopLeft.y() - BottomLeft.y());
  FPage += ' ';
  Num(FPage, BottomLeft.x());
  FPage += ' ';
  Num(FPage, BottomLeft.y());
  FPage += " cm /" + Name + " Do Q\n";
}

// Two lookups: first by the raw font itself, then by a key of family, style, weight and slant.
// Size is not in the key, so one face drawn at two sizes is embedded once.
TPdfFont* TPdfEngine::FontOf(const QRawFont& Raw) {
  for (const auto& [Known, Font] : FRawFonts)
    if (Known == Raw) return Font;
  const QString Key = Raw.familyName() + u'\n' + Raw.styleName() + u'\n' + QString::number(Raw.weight()) + u'\n' +
                      QString::number(static_cast<int>(Raw.style()));
  // A reference into the map: assigning Font below also fills the entry for later lookups.
  TPdfFont*& Font = FFontsByKey[Key];
  if (!Font) {
    auto Made = std::make_unique<TPdfFont>();
    Made->Raw = Raw;
    Made->Name = "F" + std::to_string(FFonts.size() + 1);
    // Keeps letters, digits and hyphens, since spaces and some other signs would need escaping in
    // a PDF name: "Some Face" without a style name becomes "SomeFace-Regular".
    for (QChar C : Raw.familyName() + u'-' + (Raw.styleName().isEmpty() ? QStringLiteral("Regular") : Raw.styleName()))
      if ((C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') || C == u'-')
        Made->BaseName += static_cast<char>(C.unicode());
    if (Made->BaseName.empty()) Made->BaseName = Made->Name;
    const QByteArray Head = Raw.fontTable("head"), Hhea = Raw.fontTable("hhea"), Hmtx = Raw.fontTable("hmtx");
    const QByteArray Maxp = Raw.fontTable("maxp");
    const int Glyphs = FontTableU16(Maxp, 4), Metrics = FontTableU16(Hhea, 34);
    // A missing or zero figure becomes 1000, so the widths below never divide by zero.
    Made->UnitsPerEm = FontTableU16(Head, 18) > 0 ? FontTableU16(Head, 18) : 1000;
    Made->Embeddable = !Raw.fontTable("glyf").isEmpty() && !Raw.fontTable("loca").isEmpty() && Glyphs > 0 &&
                       Metrics > 0 && Hmtx.size() >= Metrics * 4;
    if (Made->Embeddable) {
      Made->Widths.resize(static_cast<size_t>(Glyphs));
      Made->Used.assign(static_cast<size_t>(Glyphs), false);
      // Glyphs past the last width entry share that entry, as fonts of fixed width store it. An
      // advance of 1229 in an em of 2048 becomes 600.
      for (int G = 0; G < Glyphs; ++G)
        Made->Widths[static_cast<size_t>(G)] = static_cast<int>(
            std::lround(FontTableU16(Hmtx, std::min(G, Metrics - 1) * 4) * 1000.0 / Made->UnitsPerEm));
    }
    Font = Made.get();
    FFonts.push_back(std::move(Made));
  }
  FRawFonts.emplace_back(Raw, Font);
  return Font;
}

void TPdfEngine::WriteRun(const QPointF& Origin, const QGlyphRun& Run) {
  const QList<quint32> Glyphs = Run.glyphIndexes();
  const QList<QPointF> Positions = Run.positions();
  // The shorter of the two lists sets the count, so neither is read past its end.
  WriteGlyphs(Origin, Run.rawFont(), Glyphs.constData(), Positions.constData(), std::min(Glyphs.size(), Positions.size()));
}

// Writes a run as one text object of glyph numbers, with corrections where the wanted positions
// differ from the font's own advances. Positions are relative to Origin, and the painter's pen
// gives the colour.
void TPdfEngine::WriteGlyphs(const QPointF& Origin, const QRawFont& Raw, const quint32* Glyphs,
                             const QPointF* Positions, qsizetype Count) {
  if (Count == 0) return;
  SyncClip();
  TPdfFont* Font = FontOf(Raw);
  FillColor(painter()->pen().color());
  if (!Font->Embeddable) {
    // Outlines the file cannot embed (bitmaps, other formats) are drawn as shapes.
    QPainterPath Shapes;
    for (qsizetype I = 0; I < Count; ++I) Shapes.addPath(Raw.pathForGlyph(Glyphs[I]).translated(Origin + Positions[I]));
    if (Shapes.isEmpty()) return;
    PathOf(Shapes);
    FPage += "f\n";
    return;
  }
  const double Size = Raw.pixelSize();
  if (Size <= 0) return;
  // Writes the text matrix and opens the array and its first hex string. The second column is
  // negated because glyph outlines count upwards while the page's dots run downwards; without that
  // the letters would stand on their heads.
  const auto Matrix = [&](const QPointF& At) {
    const QPointF D = FMatrix.map(Origin + At);
    Fine(FPage, FMatrix.m11());
    FPage += ' ';
    Fine(FPage, FMatrix.m12());
    FPage += ' ';
    Fine(FPage, -FMatrix.m21());
    FPage += ' ';
    Fine(FPage, -FMatrix.m22());
    FPage += ' ';
    Num(FPage, D.x());
    FPage += ' ';
    Num(FPage, D.y());
    FPage += " Tm [<";
  };
  FPage += "BT /";
  FPage += Font->Name;
  FPage += ' ';
  Num(FPage, Size);
  FPage += " Tf ";
  Matrix(Positions[0]);
  // Tracks where a viewer's pen will be after what has been written, so that only differences from
  // it need a correction.
  double PenX = Positions[0].x();
  const double BaseY = Positions[0].y();
  const size_t Known = Font->Widths.size();
  // Glyph ids and adjustments go through a buffer of their own: a run is mostly these.
  static const char Digits[] = "0123456789ABCDEF";
  char Buffer[1024];
  char* Out = Buffer;
  const auto Flush = [&] {
    FPage.append(Buffer, static_cast<size_t>(Out - Buffer));
    Out = Buffer;
  };
  for (qsizetype I = 0; I < Count; ++I) {
    // One step adds at most 14 characters: a correction of up to 10 and 4 digits. The 64 kept free
    // are ample.
    if (Out > Buffer + sizeof Buffer - 64) Flush();
    // A number past the font's table becomes glyph 0, which keeps the accesses to Used and Widths
    // below in range.
    const quint32 Glyph = Glyphs[I] < Known ? Glyphs[I] : 0;
    const QPointF& At = Positions[I];
    if (I > 0) {
      if (std::abs(At.y() - BaseY) > 0.01 || std::abs(At.x() - PenX) * 1000 / Size > 30000) {
        Flush();
        FPage += ">] TJ ";
        Matrix(At);
        PenX = At.x();
      } else if (const double Shift = (At.x() - PenX) * 1000 / Size; std::abs(Shift) >= 0.5) {
        *Out++ = '>';
        *Out++ = ' ';
        // Numbers in the array move the pen back, hence the minus. At size 10 a glyph wanted at
        // 50.2 with the pen at 50 gives Shift 20 and writes -20.
        Out = std::to_chars(Out, Buffer + sizeof Buffer, static_cast<long long>(std::lround(-Shift))).ptr;
        *Out++ = ' ';
        *Out++ = '<';
        // Adds the rounded correction, the one a viewer will apply. Remainders, and shifts too
        // small to write, stay in the difference and are made up later instead of piling up.
        PenX += std::lround(Shift) * Size / 1000;
      }
    }
    *Out++ = Digits[(Glyph >> 12) & 15];
    *Out++ = Digits[(Glyph >> 8) & 15];
    *Out++ = Digits[(Glyph >> 4) & 15];
    *Out++ = Digits[Glyph & 15];
    Font->Used[Glyph] = true;
    // Uses the same rounded widths that WriteFont puts into the file, so PenX matches a viewer's
    // own reckoning.
    PenX += Font->Widths[Glyph] * Size / 1000;
  }
  Flush();
  FPage += ">] TJ ET\n";
}

void TPdfEngine::drawTextItem(const QPointF& At, const QTextItem& Item) {
  if (!FInPage) return;
  // DrawPdfGlyphRun left the run here, so its glyphs are written as given and the text item is not
  // looked at. The pointer is cleared first, so it serves one call.
  if (PendingRun) {
    const QGlyphRun* Run = PendingRun;
    PendingRun = nullptr;
    WriteRun(PendingOrigin, *Run);
    return;
  }
  // Text QPainter lays out itself comes one item (one direction, one font) at a time; it is laid
  // out again the same way to reach its glyphs.
  const QString Text = Item.text();
  if (Text.isEmpty()) return;
  const QFont Font = Item.font();
  const qreal Width = Item.width();
  const bool RightToLeft = Item.renderFlags() & QTextItem::RightToLeft;
  const TLaidOutItem* Laid = nullptr;
  // Width and direction count along with text and font. Slots never filled have no runs and are
  // passed over.
  for (const TLaidOutItem& K : FItems)
    if (K.Width == Width && K.RightToLeft == RightToLeft && K.Text == Text && K.Font == Font && !K.Runs.isEmpty()) {
      Laid = &K;
      break;
    }
  if (!Laid) {
    QTextLayout Layout(Text, Font, painter()->device());
    QTextOption Option;
    Option.setWrapMode(QTextOption::NoWrap);
    // Absolute alignment keeps right-to-left text at the left edge too; otherwise the spare width
    // given below would push it far to the right.
    Option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    Option.setTextDirection(RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    Layout.setTextOption(Option);
    Layout.beginLayout();
    QTextLine Line = Layout.createLine();
    if (!Line.isValid()) {
      Layout.endLayout();
      return;
    }
    // Spare width, so that rounding of the item's width cannot leave the line too narrow.
    Line.setLineWidth(Width + 0x10000);
    Line.setPosition(QPointF(0, 0));
    Layout.endLayout();
    TLaidOutItem& Slot = FItems[FNextItem];
    FNextItem = (FNextItem + 1) % FItems.size();
    Slot = TLaidOutItem{Text, Font, Width, RightToLeft, Line.ascent(), Line.glyphRuns()};
    Laid = &Slot;
  }
  // At lies on the baseline, while the glyph positions count from the top of the line: baseline
  // 100 with ascent 12 gives an origin at 88.
  const QPointF Origin(At.x(), At.y() - Laid->Ascent);
  for (const QGlyphRun& Run : Laid->Runs) WriteRun(Origin, Run);
}

// Writes the five objects of an embedded font: the font file, its descriptor, the glyph font with
// widths, the map back to characters and the outer font that pages use. Their numbers are reserved
// first because they refer to each other. Call it once per font, after the last page, when Used is
// complete.
void TPdfEngine::WriteFont(TPdfFont& Font) {
  const int File = NewObject(), Descriptor = NewObject(), Cid = NewObject(), Map = NewObject(), Type0 = NewObject();
  const std::string Bytes = FontFile(Font.Raw);
  std::string Length1 = " /Length1 ";
  // Length1 is the size before compression; the stream's own Length is the size after it.
  Int(Length1, static_cast<long long>(Bytes.size()));
  WriteStream(File, Bytes, Length1, 6);

  const QByteArray Head = Font.Raw.fontTable("head"), Hhea = Font.Raw.fontTable("hhea");
  const double Em = 1000.0 / Font.UnitsPerEm;
  std::string D = "<< /Type /FontDescriptor /FontName /" + Font.BaseName + " /Flags 4 /FontBBox [";
  for (int K = 0; K < 4; ++K) {
    if (K) D += ' ';
    // The four bounds from the head table, scaled to thousandths of an em.
    Int(D, std::lround(FontTableS16(Head, 36 + K * 2) * Em));
  }
  // The ascent and descent the text was laid out with (which metrics a font engine takes varies).
  const double Ascent = Font.Raw.pixelSize() > 0 ? Font.Raw.ascent() * 1000 / Font.Raw.pixelSize() : FontTableS16(Hhea, 4) * Em;
  // Written as a negative number, since the file measures upwards from the baseline.
  const double Descent = Font.Raw.pixelSize() > 0 ? -Font.Raw.descent() * 1000 / Font.Raw.pixelSize() : FontTableS16(Hhea, 6) * Em;
  D += "] /ItalicAngle 0 /Ascent ";
  Num(D, Ascent);
  D += " /Descent ";
  Num(D, Descent);
  D += " /CapHeight ";
  Num(D, Ascent);
  D += " /StemV 80 /FontFile2 ";
  Int(D, File);
  D += " 0 R >>\nendobj\n";
  BeginObject(Descriptor);
  Write(D);

  std::string C = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + Font.BaseName +
                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor ";
  Int(C, Descriptor);
  // With the identity map a character code is the glyph number itself, which is what WriteGlyphs
  // puts into its hex strings.
  C += " 0 R /CIDToGIDMap /Identity /DW ";
  Int(C, Font.Widths.empty() ? 1000 : Font.Widths[0]);
  C += " /W [";
  // Neighbouring used glyphs share one bracket: glyphs 3, 4, 5 and 9 give "3 [a b c] 9 [d]", with
  // their widths in the brackets.
  for (size_t G = 0; G < Font.Used.size();) {
    if (!Font.Used[G]) {
      ++G;
      continue;
    }
    Int(C, static_cast<long long>(G));
    C += " [";
    for (bool First = true; G < Font.Used.size() && Font.Used[G]; ++G, First = false) {
      if (!First) C += ' ';
      Int(C, Font.Widths[G]);
    }
    C += "] ";
  }
  C += "] >>\nendobj\n";
  BeginObject(Cid);
  Write(C);

  const std::vector<char32_t> Chars = CharactersOfGlyphs(Font.Raw.fontTable("cmap"), Font.Used.size());
  std::vector<std::pair<unsigned, char32_t>> Pairs;
  // A glyph the font maps from no character is left out, so it is drawn but has no text for
  // copying or searching.
  for (size_t G = 0; G < Font.Used.size(); ++G)
    if (Font.Used[G] && Chars[G]) Pairs.emplace_back(static_cast<unsigned>(G), Chars[G]);
  std::string M =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> "
      "<FFFF>\nendcodespacerange\n";
  // A bfchar block may hold 100 entries at most, so longer lists are split.
  for (size_t I = 0; I < Pairs.size(); I += 100) {
    const size_t N = std::min<size_t>(100, Pairs.size() - I);
    Int(M, static_cast<long long>(N));
    M += " beginbfchar\n";
    for (size_t K = I; K < I + N; ++K) {
      M += '<';
      Hex4(M, Pairs[K].first);
      M += "> <";
      const char32_t U = Pairs[K].second;
      // Characters above 0xFFFF are written as a UTF-16 surrogate pair: 0x1F600 becomes D83D DE00.
      if (U > 0xFFFF) {
        Hex4(M, 0xD800 + ((U - 0x10000) >> 10));
        Hex4(M, 0xDC00 + ((U - 0x10000) & 0x3FF));
      } else {
        Hex4(M, U);
      }
      M += ">\n";
    }
    M += "endbfchar\n";
  }
  M += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  WriteStream(Map, M);

  std::string T = "<< /Type /Font /Subtype /Type0 /BaseFont /" + Font.BaseName + " /Encoding /Identity-H /DescendantFonts [";
  Int(T, Cid);
  T += " 0 R] /ToUnicode ";
  Int(T, Map);
  T += " 0 R >>\nendobj\n";
  BeginObject(Type0);
  Write(T);
  // Hands the object's number back inside the name, so that "F1" becomes "F1 12", for Finish to
  // split. The page content already written uses the plain name.
  Font.Name += ' ';
  Int(Font.Name, Type0);
}

// The last page is ended first, because ending it writes objects; then come fonts, resources, page
// tree and catalog. The offset table goes last, when each object's place is known.
bool TPdfEngine::Finish() {
  if (!FFile.IsOpen()) return false;
  EndPage();
  std::string Fonts = "<< /ProcSet [/PDF /Text /ImageC] /Font <<";
  for (const auto& Font : FFonts) {
    if (!Font->Embeddable) continue;
    WriteFont(*Font);
    // WriteFont appended the object's number to the name.
    const size_t Space = Font->Name.find(' ');
    // "F1 12" is split at the space into the entry " /F1 12 0 R".
    Fonts += " /" + Font->Name.substr(0, Space) + Font->Name.substr(Space) + " 0 R";
  }
  Fonts += " >> /XObject <<";
  for (const auto& [Name, Object] : FImages) {
    Fonts += " /" + Name + ' ';
    Int(Fonts, Object);
    Fonts += " 0 R";
  }
  Fonts += " >> >>\nendobj\n";
  BeginObject(3);
  Write(Fonts);
  std::string Pages = "<< /Type /Pages /Kids [";
  for (const int Page : FPages) {
    Int(Pages, Page);
    Pages += " 0 R ";
  }
  Pages += "] /Count ";
  Int(Pages, static_cast<long long>(FPages.size()));
  Pages += " >>\nendobj\n";
  BeginObject(2);
  Write(Pages);
  BeginObject(1);
  Write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  // Taken before the table is written, since the file's last lines must tell readers where the
  // table starts.
  const uint64_t Xref = FOffset;
  std::string Table = "xref\n0 ";
  Int(Table, static_cast<long long>(FOffsets.size()));
  // Entry 0 is the fixed head of the list of free objects; real objects start at 1.
  Table += "\n0000000000 65535 f \n";
  for (size_t I = 1; I < FOffsets.size(); ++I) {
    char Line[24];
    // Each entry must be exactly 20 bytes, because readers find entries by multiplying: 10 digits,
    // a space, 5 digits, a space, the letter, a space and the line end.
    std::snprintf(Line, sizeof Line, "%010llu 00000 n \n", static_cast<unsigned long long>(FOffsets[I]));
    Table += Line;
  }
  Table += "trailer\n<< /Size ";
  Int(Table, static_cast<long long>(FOffsets.size()));
  Table += " /Root 1 0 R >>\nstartxref\n";
  Int(Table, static_cast<long long>(Xref));
  Table += "\n%%EOF\n";
  Write(Table);
  // The rest of the buffer has to be out before FFailed is tested, or a failure in the last write
  // would go unseen.
  Flush(true);
  // A failed write skips the commit; after either failure the file being written is removed and
  // the caller gets false.
  if (FFailed || FFile.Commit(FTarget, NewFileMode()) != 0) {
    FFile.Remove();
    return false;
  }
  return true;
}

// A resolution of 0 or less becomes 72, one dot per point, because the page scale divides by it.
// The engine gets the corrected value.
TPdfWriter::TPdfWriter(int Resolution, const QSizeF& PageSize)
    : FResolution(Resolution > 0 ? Resolution : 72),
      FPageSize(PageSize),
      FEngine(std::make_unique<TPdfEngine>(FResolution, PageSize)) {}

// Defined here, where TPdfEngine is complete, as deleting it through the unique_ptr requires.
TPdfWriter::~TPdfWriter() = default;

// Starts the first page too, so NewPage is needed only from the second page on.
int TPdfWriter::Open(const std::filesystem::path& FileName) {
  if (const int Error = FEngine->Open(FileName)) return Error;
  FEngine->NewPage();
  return 0;
}

bool TPdfWriter::NewPage() { return FEngine->NewPage(); }

bool TPdfWriter::Finish() { return FEngine->Finish(); }

QPaintEngine* TPdfWriter::paintEngine() const { return FEngine.get(); }

int TPdfWriter::metric(PaintDeviceMetric Metric) const {
  switch (Metric) {
    // Points to dots: 595 points at 600 dots per inch are 4958 wide. The millimetre sizes below
    // depend on the page alone: 595 points give 210.
    case PdmWidth: return static_cast<int>(std::lround(FPageSize.width() * FResolution / 72.0));
    case PdmHeight: return static_cast<int>(std::lround(FPageSize.height() * FResolution / 72.0));
    case PdmWidthMM: return static_cast<int>(std::lround(FPageSize.width() * 25.4 / 72.0));
    case PdmHeightMM: return static_cast<int>(std::lround(FPageSize.height() * 25.4 / 72.0));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return FResolution;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    default: return 0;
  }
}

// Returns false, having drawn nothing, when Canvas does not paint on a TPdfWriter, so the caller
// can draw the run another way.
bool DrawPdfGlyphRun(QPainter& Canvas, const QPointF& Origin, const QGlyphRun& Run) {
  auto* Writer = dynamic_cast<TPdfWriter*>(Canvas.device());
  if (!Writer) return false;
  auto* Engine = static_cast<TPdfEngine*>(Writer->paintEngine());
  Engine->PendingRun = &Run;
  Engine->PendingOrigin = Origin;
  // Through QPainter, so that the engine has the painter's pen, transformation and clip.
  Canvas.drawGlyphRun(Origin, Run);
  // QPainter may return without calling the engine, for an empty run for instance. A pointer left
  // set would then outlive Run and be used by the next text.
  Engine->PendingRun = nullptr;
  return true;
}

// The short way writes the glyphs directly. It is open while the engine is in a page with Canvas
// as its painter and no clip or transformation change is waiting; otherwise the glyphs are packed
// into a run and sent through QPainter, which brings the engine up to date first.
void DrawPdfGlyphs(TPdfWriter& Writer, QPainter& Canvas, const QPointF& Origin, const QRawFont& Font,
                   const quint32* Glyphs, const QPointF* Positions, qsizetype Count) {
  auto* Engine = static_cast<TPdfEngine*>(Writer.paintEngine());
  if (Font.isValid() && Engine->TakesGlyphsFrom(Canvas)) return Engine->WriteGlyphs(Origin, Font, Glyphs, Positions, Count);
  // A change QPainter has yet to hand on goes through it, in its order.
  QGlyphRun Run;
  Run.setRawFont(Font);
  Run.setGlyphIndexes(QList<quint32>(Glyphs, Glyphs + Count));
  Run.setPositions(QList<QPointF>(Positions, Positions + Count));
  DrawPdfGlyphRun(Canvas, Origin, Run);
}

}  // namespace ql
