// A PDF file drawn on through QPainter and written page by page as the pages end: Qt's own PDF
// engine writes each glyph as a text operation of its own and compresses every page at zlib's
// default level, which makes long prints several times slower than drawing them. Here a glyph
// run is one text operation, pages are deflated at the fastest level, and fonts are embedded
// whole as CID TrueType fonts with widths and a ToUnicode map, so that text can be copied and
// searched. The file replaces its target only once it is complete.
#pragma once

#include <QPaintDevice>
#include <QPointF>
#include <QSizeF>

#include <filesystem>
#include <memory>

class QGlyphRun;
class QPainter;
class QRawFont;

namespace ql {

class TPdfEngine;

class TPdfWriter : public QPaintDevice {
 public:
  // Pages of PageSize points, drawn on in dots of Resolution per inch.
  TPdfWriter(int Resolution, const QSizeF& PageSize);
  ~TPdfWriter() override;
  TPdfWriter(const TPdfWriter&) = delete;
  TPdfWriter& operator=(const TPdfWriter&) = delete;

  // Starts the file that will replace FileName; 0 or the system's error.
  int Open(const std::filesystem::path& FileName);
  // Ends the page drawn on and starts the next one.
  bool NewPage();
  // Ends the last page and puts the file in place; false (nothing replaced) when it cannot be
  // written. A writer destroyed unfinished leaves its target as it was.
  bool Finish();

  int GetResolution() const { return FResolution; }
  QPaintEngine* paintEngine() const override;

 protected:
  int metric(PaintDeviceMetric Metric) const override;

 private:
  int FResolution;
  QSizeF FPageSize;
  std::unique_ptr<TPdfEngine> FEngine;
};

// Draws Run at Origin as one text operation where Canvas draws on a PDF writer; false (nothing
// drawn) on any other canvas.
bool DrawPdfGlyphRun(QPainter& Canvas, const QPointF& Origin, const QGlyphRun& Run);
// The same for Count glyphs of Font at Origin plus their positions, without making a glyph run
// of them; Canvas draws on Writer.
void DrawPdfGlyphs(TPdfWriter& Writer, QPainter& Canvas, const QPointF& Origin, const QRawFont& Font,
                   const quint32* Glyphs, const QPointF* Positions, qsizetype Count);

}  // namespace ql
