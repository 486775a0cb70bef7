// A translation grid for editor tests: no rows of its own; FindRow makes the row current and
// records it, so a test sees which rows an editor asked the grid to show.
#pragma once

#include <vector>

#include "core/view_hooks.h"

namespace ql::test {

class TStubGrid : public IGrid {
 public:
  void PostEdit() override {}
  void RefreshRows() override {}
  void Reload() override {}
  void RefreshRow(TRow*) override {}
  void SwitchLanguage(TLanguage*, TLanguage*) override {}
  int GetCurrentColumn() const override { return 0; }
  void SetCurrentColumn(int) override {}
  int GetCurrentRowIndex() const override { return 0; }
  void SetCurrentRow(int) override {}
  int GetColumnCount() const override { return ColumnCount; }
  int GetRowCount() const override { return 0; }
  TRow* GetCurrentRow() const override { return Current; }
  AnsiString GetCurrentRowContext() const override { return {}; }
  int FindRowByContext(const AnsiString&) override { return -1; }
  int FindRow(TRow* Row) override {
    Found.push_back(Row);
    Current = Row;
    return 0;
  }
  bool SelectColumnById(int) override { return true; }
  void PrintRows(TMyPrinter&, int) override {}

  int ColumnCount = 1;
  TRow* Current = nullptr;
  std::vector<TRow*> Found;
};

}  // namespace ql::test
