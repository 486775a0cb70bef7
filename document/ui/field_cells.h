// Measuring and painting a value field in a cell of the editor's grids and lists: text fields as
// word-wrapped text in the language's direction, colours with a swatch, fonts in their own face,
// pictures scaled to the canvas's resolution. The model's fields (document/fields.h) know
// nothing of canvases; these are their user-interface half.
#pragma once

#include <QFont>

#include <cstdint>

#include "core/ql_string.h"
#include "document/document_types.h"

class QPainter;

namespace ql {

// Flags of a cell: the grid has the focus, the cell is selected, hidden characters are shown,
// a picture's class name is shown.
inline constexpr int cfFocused = 1, cfSelected = 2, cfShowHidden = 4, cfShowGraphicName = 8;

// DrawText flags of a field's text: word break and no prefix (0x810), with hidden characters
// 0x80810, right-aligned (0x2) for a language written right to left.
inline constexpr uint32_t DT_SHOWHIDDEN = 0x80000;
uint32_t FieldDrawFlags(int Flags, const TLanguage* Language);

// The text with its spaces, tabs and line breaks made visible.
WideString ShowHiddenCharacters(WideStringView Text);

// The height Text takes in Width pixels with the DrawText flags (word break) on the canvas's font.
int MeasureWrappedText(QPainter& Canvas, WideStringView Text, uint32_t Format, int Width);
// Text into the rectangle with the flags, clipped to it.
void DrawWrappedText(QPainter& Canvas, WideStringView Text, uint32_t Format, int Left, int Top, int Width,
                     int Height);

// Base with the name, size and style of a font value.
QFont FontOfValue(const TValueFont& Value, const QFont& Base);

// 0 for a null field, else the height of its content at Width.
int MeasureField(const TField& Field, QPainter& Canvas, int Width, const TLanguage* Language, int Flags);
// Nothing for a null field or an empty rectangle.
void PaintField(const TField& Field, QPainter& Canvas, int Left, const TLanguage* Language, int Flags, int Height,
                int Width, int Top);

}  // namespace ql
