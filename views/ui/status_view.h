// The "Statistics" sheet of the information page: counts over the rows the translation grid
// lists (strings, words, characters, keys, translated and disabled rows, rows by status) and the
// current row's figures, in four columns.
#pragma once

#include <array>
#include <vector>

#include "views/ui/sheet_control.h"
#include "core/view_hooks.h"

class QFontMetrics;
class QPaintEvent;
class QShowEvent;

namespace ql {

class TGrid;

struct TStatusCounts {
  int Rows = 0;
  int Strings = 0, Words = 0, Characters = 0, Keys = 0;
  int Translated = 0, Disabled = 0;
  std::array<int, 4> Status{};  // by TRowStatus
  int Percent = 0;
  WideString LanguageName;
};

// One text of the sheet at its place, or the progress bar (Bar set: the text is its caption).
struct TStatusText {
  int X = 0, Y = 0;
  WideString Text;
  bool Bold = false;
  bool Bar = false;
  int BarWidth = 0, BarFill = 0, BarHeight = 0;
};

class TStatusView : public TSheetControl, public IStatusView {
 public:
  explicit TStatusView(QWidget* Parent = nullptr);
  ~TStatusView() override;

  TGrid* GetGrid() const { return FGrid; }
  void SetGrid(TGrid* Grid) { FGrid = Grid; }
  bool ShowProgressBar = true;

  // The figures, counted now when a count was put off while the sheet was hidden.
  const TStatusCounts& GetCounts() const;
  int GetNativeLength() const { return FNativeLength; }
  int GetTranslationLength() const { return FTranslationLength; }

  // Recounts the grid's rows and repaints.
  void UpdateStatistics();
  // What the sheet draws for a client area Width pixels wide.
  std::vector<TStatusText> Layout(const QFontMetrics& Normal, const QFontMetrics& Bold, int Width) const;

  void FillPopupMenu(TQlPopupMenu& Menu) override;

  // IStatusView. A hidden sheet counts when it is shown: nobody sees its figures before.
  void UpdateCounts() override;
  void UpdateCurrentRow() override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  bool FStale = false;  // a count was asked for while hidden
  TGrid* FGrid = nullptr;  // not owned
  TStatusCounts FCounts;
  int FNativeLength = 0;
  int FTranslationLength = 0;
};

}  // namespace ql
