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

  int32_t Index;               // place in the grid's rows, renumbered after sorting
  int32_t MeasuredHeight = 0;  // tallest cell content; 0 = one font line
  int32_t Top = 0;             // y counted from the first row at the header height
  // The grid's measure count when the row was measured (0: never): the grid forgets every
  // height at once by counting on.
  uint32_t MeasuredAt = 0;

 private:
  TRow* FRow;  // not owned
};

}  // namespace ql
