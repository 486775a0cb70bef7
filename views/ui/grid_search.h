// The translation grid's find and replace commands over its search parameters, and the moves to
// the next row that still needs work or to a row by its number. Everything walks the grid's own
// rows, in their filtered and sorted order; cells are the visible columns' texts.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/ql_string.h"
#include "views/grid_search.h"

namespace ql {

class TGrid;
class TGridCol;
class TGridRow;
class TGridSearchParams;
class TRow;

enum class TReplaceAnswer : uint8_t { Yes, No, All, Cancel };

// What a replace run changed.
struct TReplaceCount {
  int Occurrences = 0;
  int Translations = 0;
  int TooLong = 0;  // matches left alone: the new text would pass the row's length limit
};

class TGridSearch {
 public:
  explicit TGridSearch(TGrid& Grid) : FGrid(Grid) {}
  TGridSearch(const TGridSearch&) = delete;
  TGridSearch& operator=(const TGridSearch&) = delete;

  // The commands of the menus and keys; each records an open cell edit first. Find and Replace
  // show the dialog with the grid's search parameters and, when the user accepts it, keep the
  // settings (OnParamsChanged) and run. The replace dialog stays open, each press of its
  // "Replace" or "Replace All" one run, until the user closes it.
  void FindCommand();
  void ReplaceCommand();
  // The last search again, down or up from the current cell; the find dialog when there is
  // nothing to find yet.
  void FindNextCommand();
  void FindPreviousCommand();
  // Asks for a row number and goes there.
  void GoToRowCommand();

  // Finds the find text with the grid's parameters in Direction. From the cursor the search
  // starts after the current cell and, past the last (first) cell, goes on from the other end up
  // to the current cell (a notice says so); otherwise it covers the whole scope from its first
  // (last) cell. The cell found becomes current; nothing found: a message, the current cell stays.
  bool Find(TSearchDirection Direction, bool FromCursor);
  // Replaces the find text in the translations of the scope: only in cells of the edited
  // language's column that are not read-only, in string rows. Each replacement writes the cell
  // as typing does (its status follows the edit rules). From the cursor it starts at the current
  // cell; with soReplaceAll it replaces every match to the end of the scope (the entire scope:
  // all), else the next match alone, past the end going on from the other end as Find does; the
  // cell replaced becomes current, and the next replacement goes on after the text it replaced
  // (the next match in the cell, then the next cell). With soPromptOnReplace each match is shown
  // and asked about (Yes, No, All, Cancel). A match whose new text would be longer
  // than its row allows is left alone (the cell would cut it) and counted. One undo step for the
  // run ("Replace All" or "Replace"); a message says how many were replaced after a run of all,
  // and how many were left for their length.
  TReplaceCount Replace();
  // Makes current the next row (Direction) after the current one that waits for Work in the
  // edited language, past the end going on from the other end (a notice), and its translation
  // column when shown. False, with a message, when no row shown waits.
  bool GoToRowNeedingWork(TRowWork Work, TSearchDirection Direction);
  // Row Number (1 for the first row shown) becomes current; a message when there is none.
  bool GoToRowNumber(int Number);
  // The rows shown that are translated in the edited language: "Translated", "QAed" or "Ready"
  // with a text, or not to be translated (all without an edited language); WithText, when
  // given, those that have a translation at all (the statistics' "Translated rows").
  int CountTranslatedRows(int* WithText = nullptr) const;

  // The dialogs and messages; Qt's own when unset. EditParams shows the dialog on Params and
  // stores the user's settings into it (false: cancelled).
  std::function<bool(TGridSearchParams& Params, bool Replace)> EditParams;
  std::function<TReplaceAnswer(const WideString& Question)> AskReplace;
  std::function<void(const WideString& Message)> ShowMessage;
  // Passing the end of the rows: the host's status line; nothing when unset. Each move first
  // takes the last notice away (an empty one).
  std::function<void(const WideString& Notice)> ShowNotice;
  // A row number from 1 to Count, Current proposed; 0 cancels.
  std::function<int(int Current, int Count)> AskRowNumber;
  // The dialog's settings were taken over by the grid's parameters.
  std::function<void()> OnParamsChanged;

 private:
  // A cell's place: row, then the column's index among the visible ones.
  struct TPlace {
    int Row;
    int Col;
  };
  static constexpr TPlace Start{INT_MIN, INT_MIN};
  static constexpr TPlace End{INT_MAX, INT_MAX};
  // Calls Visit for the cells of Cols (visible columns in display order) from First to Last, both
  // inclusive, down or up; true as soon as Visit returns true.
  bool Walk(const std::vector<TGridCol*>& Cols, TPlace First, TPlace Last, bool Down,
            const std::function<bool(TGridCol& Col, TGridRow& Row)>& Visit);
  std::vector<TGridCol*> ScopeColumns(const TGridSearchParams& Params) const;
  bool RunDialog(bool Replace);
  void Message(const WideString& Text);
  TReplaceAnswer Ask(const WideString& Question);
  void Notice(const WideString& Text);
  void MoveTo(int Row, int Col);
  WideString LanguageName() const;

  TGrid& FGrid;
  // Where a replacement one at a time left off: the cell (its project row and column), its text
  // after the replacement and the span the replacement took in it, and what was replaced with
  // what.
  struct TResume {
    const TRow* Row = nullptr;
    const TGridCol* Col = nullptr;
    WideString Text;
    size_t Begin = 0, End = 0;
    WideString FindText, ReplaceText;
    TSearchOptions Options;
  };
  TResume FResume;
  // The last count: each shown row translated (bit 0) and with a text (bit 1) or not, for the
  // grid's rows version and language it was made for; rows changed one by one since are counted
  // again alone.
  mutable std::vector<uint8_t> FTranslated;
  mutable int FTranslatedCount = 0, FWithTextCount = 0;
  mutable uint64_t FCountedVersion = 0;
  mutable int FCountedLanguage = -2;
};

}  // namespace ql
