// One row of the translation grid: a project row (not owned) with its place in the grid, its
// measured height and its place on the screen, answering what the columns ask about it.
#pragma once

#include <cstdint>

#include "core/ql_string.h"
#include "document/document_types.h"

namespace ql {

class TGridHost;

class TGridRow {
 public:
  TGridRow(TRow* Row, int32_t AIndex) : Index(AIndex), FRow(Row) {}

  TRow* GetRow() const { return FRow; }
  TFieldClass GetFieldClass() const;
  bool IsDisabled() const;
  bool IsTranslated() const;
  // Captions of the nodes from the row's node up to (not including) GridNode, then the row's
  // local name; only the local name when GridNode is temporary.
  WideString GetContextPath(const TNode* GridNode) const;
  // Its two parts: the captions of the nodes (empty: none), the same for every row of a node; and
  // the whole path from them, into Out (whose room serves the next row).
  WideString GetContextNodePath(const TNode* GridNode) const;
  void ContextPathFrom(WideStringView NodePath, WideString& Out) const;
  TField* GetNativeField() const;
  WideString GetNativeText() const;
  TField* GetOldNativeField() const;
  WideString GetOldNativeText() const;
  TTranslation* GetCurrentTranslation() const;
  TField* GetTranslationField() const;
  WideString GetTranslationText() const;
  WideString GetTranslationComment() const;
  void SetTranslationComment(const WideString& Text);

  void ClearMeasure() { MeasuredAt = 0; }
  // The row's context menu on the index column; its commands act on every selected row of Grid.
  void FillPopupMenu(TQlPopupMenu& Menu, TGridHost& Grid) const;

  // A grid holds one of these for every row it shows (by the hundred thousand): 16 bytes.
  static constexpr int MostMeasuredHeight = (1 << 20) - 1;
  static constexpr uint32_t MeasureCounts = 1u << 12;

  int32_t Index;  // place in the grid's rows, renumbered after sorting
  // Tallest cell content (at most MostMeasuredHeight pixels); 0 = one font line.
  uint32_t MeasuredHeight : 20 = 0;
  // The grid's measure count when the row was measured (0: never; below MeasureCounts): the
  // grid forgets every height at once by counting on.
  uint32_t MeasuredAt : 12 = 0;

 private:
  TRow* FRow;  // not owned
};
static_assert(sizeof(TGridRow) == 16);

}  // namespace ql
