// The cells selected in the translation grid: one dragged rectangle plus rectangles kept with
// Ctrl, and their exchange with the clipboard as text and as an XML document of typed values
// under the private format "Quillory6". The same document holds the before and after contents
// of the grid's clear, cut and paste undo events.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/exceptions.h"
#include "core/ql_string.h"

namespace ql {

class TGrid;
class TGridCol;
class TGridRow;
class TQlXmlFile;
class TQlXmlTag;

// Clipboard data that is not a selection of this grid, or not well-formed.
QL_EXCEPTION_CLASS(EGridClipboard, Exception);

// A rectangle of cells: column and row indexes, inclusive.
struct TGridArea {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Contains(int Col, int Row) const { return Left <= Col && Col <= Right && Top <= Row && Row <= Bottom; }
  bool ContainsRow(int Row) const { return Top <= Row && Row <= Bottom; }
  void Offset(int DCol, int DRow) {
    Left += DCol;
    Right += DCol;
    Top += DRow;
    Bottom += DRow;
  }
  // An empty element with the attributes "left", "top", "right", "bottom" (0 is not written).
  void WriteToXml(TQlXmlFile& File, WideStringView Name) const;
  void ReadFromTag(const TQlXmlTag& Tag);
  bool operator==(const TGridArea&) const = default;
};

// The name of the private clipboard format and its number.
inline constexpr char16_t GridClipboardFormatName[] = u"Quillory6";
uint32_t GridClipboardFormat();

// Where the cells of a document that an undo event replays go, by their offsets from the
// document's top-left corner; nullptr skips the cell.
class IGridCellFinder {
 public:
  virtual TGridCol* FindCol(int DCol) = 0;
  virtual TGridRow* FindRow(int DRow) = 0;

 protected:
  ~IGridCellFinder() = default;
};

class TGridSelection {
 public:
  explicit TGridSelection(TGrid& Grid) : FGrid(Grid) {}

  const TGridArea& GetBounds() const { return FBounds; }
  const TGridArea& GetDragArea() const { return FDrag; }
  const std::vector<TGridArea>& GetAddedAreas() const { return FAdded; }
  int GetColCount() const { return FBounds.Right - FBounds.Left + 1; }
  int GetRowCount() const { return FBounds.Bottom - FBounds.Top + 1; }
  int64_t GetCellCount() const { return int64_t(GetColCount()) * GetRowCount(); }

  void Update();
  void SetArea(int AnchorCol, int AnchorRow, int EndCol, int EndRow);
  void Reset();
  void StartAtCurrent();
  void ExtendToCurrent();
  void AddArea();
  bool ContainsCell(int Col, int Row) const;
  bool ContainsRow(int Row) const;
  void MoveTo(int Col, int Row);

  // The XML document of the selected cells (UTF-8 bytes).
  AnsiString SaveToText() const;
  // Reads a document and writes its cells from the grid's current cell on. Every part of the
  // document is checked before the first cell changes: a document that does not parse, whose root
  // is not "selection" or whose fields are of no known field class raises EGridClipboard and
  // leaves the grid as it was.
  void LoadFromText(const AnsiString& Text);
  // Writes the cells of a document this grid saved into the cells Finder names, and with Clear
  // then clears them; with SetAreas the selection becomes the document's areas. Checked as
  // LoadFromText checks.
  void ReplayText(const AnsiString& Text, IGridCellFinder& Finder, bool Clear, bool SetAreas);
  void CopyToClipboard() const;
  // Pastes the private format at the current cell as one undo step; false when the clipboard
  // does not hold it.
  bool PasteFromClipboard();

 private:
  TGrid& FGrid;
  TGridArea FBounds;
  TGridArea FDrag;
  int FAnchorCol = 0, FAnchorRow = 0, FEndCol = 0, FEndRow = 0;
  std::vector<TGridArea> FAdded;
};

}  // namespace ql
