// How each column kind measures and paints a cell of the translation grid: text columns as
// (wrapped) text, path columns wrapped after dots, field columns by their field, and the
// translation column's long-text background and status letter.
#pragma once

#include <vector>

#include "core/ql_string.h"
#include "views/grid_columns.h"

class QPainter;

namespace ql {

class TGrid;

// A path cell's lines and the height each takes, as measuring found them.
struct TPathLine {
  WideString Text;
  int Height;
};
using TPathLayout = std::vector<TPathLine>;

// The height of the column's content for the row at Width (0 for an empty cell). Text, where
// given, is the column's text for the row (Col.GetText), fetched once for both. Path, where
// given, takes a path cell's lines for painting the cell with the same font and width.
int MeasureGridCell(TGrid& Grid, TGridCol& Col, TGridRow& Row, QPainter& Canvas, int Width,
                    const WideString* Text = nullptr, TPathLayout* Path = nullptr);
void PaintGridCell(TGrid& Grid, TGridCol& Col, TGridRow& Row, QPainter& Canvas, bool Printing, int Height, int Width,
                   int Top, int Left, const WideString* Text = nullptr, const TPathLayout* Path = nullptr);
// The cell's background before its text (long and hidden translations).
void PaintGridCellBackground(TGrid& Grid, TGridCol& Col, TGridRow& Row, QPainter& Canvas, int Top, int Height);
// Marks over the text: the comment triangle, the status letter.
void PaintGridCellOverlay(TGrid& Grid, TGridCol& Col, TGridRow& Row, QPainter& Canvas, int Top, bool Selected);

// The widths (pixels, single line, the cell's font) of the native Wn and the translation Wt that
// the long-text mark compares; false where no mark applies (not a translation column, not a
// string row, "marklong" off, no translation).
bool TranslationWidths(TGrid& Grid, TGridCol& Col, TGridRow& Row, QPainter& Canvas, int& Wn, int& Wt);
// What the cell's marks mean and why it takes no typing, for its tooltip; empty without marks.
WideString GridCellTip(TGrid& Grid, TGridCol& Col, TGridRow& Row);

// The background colour of a translation Wt pixels wide against a native Wn pixels wide with the
// long-text threshold in percent; false when the translation is not long.
bool LongTextColor(int Wn, int Wt, int Threshold, TColor& Color);
// The status letter of a translation ("b 85" for a partial machine match); empty for tsNotReady.
WideString StatusLetter(TTranslationStatus Status, int Percent);
TColor StatusLetterColor(TTranslationStatus Status);

// Lines of Text cut after every dot, each as wide as fits Width (a piece wider than Width stays
// whole on its line).
std::vector<WideString> PathLines(QPainter& Canvas, WideStringView Text, int Width);

}  // namespace ql
