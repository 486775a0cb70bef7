// Scrolling in abstract units without a window: clamping, keeping the current row on the page,
// scroll-bar requests, the wheel and what the bars show.
#include <gtest/gtest.h>

#include "core/scroll_arithmetic.h"

namespace ql {
namespace {

// Rows and columns of one size: Rows rows with Page of them per page, Cols units with ColPage.
class TFixedContent : public TScrollArithmetic {
 public:
  // Tests write these fields directly and the base class is not told. A new value counts only when
  // a later call asks for it through the getters below, which is how a test can shrink or grow the
  // page between two calls.
  int32_t Rows = 0, Page = 1, Cols = 0, ColPage = 1, Current = 0, CurrentCol = 0;
  // Each counter rises by one per call of its virtual method, so a test can prove both that a step
  // happened and that it did not happen twice.
  int Repaints = 0, Hooks = 0, BarUpdates = 0;
  TScrollBarState LastVert, LastHorz;

  int32_t GetVertRange() const override { return Rows; }
  int32_t GetVertPageSize() const override { return Page; }
  int32_t GetCurrentRow() const override { return Current; }
  int32_t GetHorzRange() const override { return Cols; }
  int32_t GetHorzPageSize() const override { return ColPage; }
  int32_t GetCurrentCol() const override { return CurrentCol; }
  void ScrollPositionChanged() override { ++Hooks; }

 protected:
  // Takes the place of a real window: the states handed over by the base class are stored, so
  // LastVert and LastHorz show what the bars were last told, which may lag behind the actual
  // position.
  void ApplyScrollBars(const TScrollBarState& Vert, const TScrollBarState& Horz) override {
    ++BarUpdates;
    LastVert = Vert;
    LastHorz = Horz;
  }
  void InvalidateAll() override { ++Repaints; }
};

// Position carries a value only in the thumb rows; the rows for the other codes pass 0.
struct TRequestCase {
  const char* Name;
  int32_t Rows, Page, Top;
  TScrollCode Code;
  int32_t Position;
  int32_t ExpectedTop;
};

class ScrollRequest : public ::testing::TestWithParam<TRequestCase> {};

TEST_P(ScrollRequest, MovesTheTopRowWithinTheContent) {
  const TRequestCase& C = GetParam();
  TFixedContent Content;
  // Range and page come before SetTopRow, because the position is limited by them. With the
  // default of 0 rows the starting position of a case would not be kept.
  Content.Rows = C.Rows;
  Content.Page = C.Page;
  Content.SetTopRow(C.Top);
  Content.VertScroll(C.Code, C.Position);
  EXPECT_EQ(Content.GetTopRow(), C.ExpectedTop);
  // The same requests sideways, with columns standing in for rows.
  TFixedContent Wide;
  // The expected value is shared with the vertical half, so HorzScroll has to step and clamp
  // exactly as VertScroll does. A change to one direction alone fails here.
  Wide.Cols = C.Rows;
  Wide.ColPage = C.Page;
  Wide.SetLeftCol(C.Top);
  Wide.HorzScroll(C.Code, C.Position);
  EXPECT_EQ(Wide.GetLeftCol(), C.ExpectedTop);
}

// The greatest top row is Rows - Page, here 100 - 10 = 90, so a thumb at 500 ends at 90. A page
// down moves a full page, 20 to 30, and a page up from 4 would give -6 and stops at 0. In the
// large grid the limit is 199990, so 199989 passes unchanged; 0xFFFF must arrive as 65535, where a
// signed 16-bit value would be -1.
const TRequestCase RequestCases[] = {
    {"EmptyContentThumbGivesZero", 0, 10, 0, TScrollCode::scThumbTrack, 5, 0},
    {"EmptyContentBottomGivesZero", 0, 10, 0, TScrollCode::scBottom, 0, 0},
    {"PageLargerThanRangeStaysAtZero", 5, 10, 0, TScrollCode::scPageDown, 0, 0},
    {"LineDown", 100, 10, 0, TScrollCode::scLineDown, 0, 1},
    {"LineUpAtTopStays", 100, 10, 0, TScrollCode::scLineUp, 0, 0},
    {"PageDown", 100, 10, 20, TScrollCode::scPageDown, 0, 30},
    {"PageUpStopsAtZero", 100, 10, 4, TScrollCode::scPageUp, 0, 0},
    // SB_BOTTOM leaves the top one above the greatest top row; the thumb reaches it.
    {"BottomIsOneAboveTheGreatest", 100, 10, 0, TScrollCode::scBottom, 0, 89},
    {"ThumbToTheEndReachesTheGreatest", 100, 10, 0, TScrollCode::scThumbPosition, 500, 90},
    // Grids run to hundreds of thousands of rows: the thumb's position is taken whole.
    {"ThumbPastRow32767", 200000, 10, 0, TScrollCode::scThumbTrack, 0xFFFF, 0xFFFF},
    {"ThumbNearTheEndOfALargeGrid", 200000, 10, 0, TScrollCode::scThumbPosition, 199989, 199989},
    {"Top", 100, 10, 50, TScrollCode::scTop, 0, 0},
    {"EndScrollDoesNothing", 100, 10, 50, TScrollCode::scEndScroll, 0, 50},
};

// The row's Name becomes part of the test name, so it must be unique and consist of letters,
// digits and underscores; GoogleTest rejects anything else.
INSTANTIATE_TEST_SUITE_P(Codes, ScrollRequest, ::testing::ValuesIn(RequestCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ScrollArithmetic, WheelMovesAtMostAPageAndStopsAtZero) {
  TFixedContent Content;
  Content.Rows = 100;
  Content.Page = 10;
  // One wheel step is three rows. Up from 2 would give -1 and stops at 0; down from 0 gives 3.
  // With a page of 2 the step shrinks to 2, so that no row is skipped unseen: 3 to 5 and back to
  // 3.
  Content.SetTopRow(2);
  Content.WheelUp();
  EXPECT_EQ(Content.GetTopRow(), 0);
  Content.WheelDown();
  EXPECT_EQ(Content.GetTopRow(), 3);
  Content.Page = 2;  // a page smaller than the wheel step
  Content.WheelDown();
  EXPECT_EQ(Content.GetTopRow(), 5);
  Content.WheelUp();
  EXPECT_EQ(Content.GetTopRow(), 3);
}

// The page keys of the lists: the other end of the page, one row of it kept, within the rows.
TEST(ScrollArithmetic, PageKeysGoToTheOtherEndOfThePage) {
  struct Case {
    const char* Name;
    int32_t Rows, Page, From, Up, Down;
  };
  // The step is Page - 1: from 25 with a page of 10 it goes to 16 or 34. Results are held within 0
  // and Rows - 1, so 35 + 9 = 44 becomes 39. No selection counts as row -1, and -1 + 9 = 8. A page
  // of one row has a step of 0 and stays put. Without rows, down gives -1 but up gives 0, which is
  // then no existing row.
  const Case Cases[] = {
      {"middle", 40, 10, 25, 16, 34},
      {"near_the_top", 40, 10, 3, 0, 12},
      {"near_the_end", 40, 10, 35, 26, 39},
      {"no_selection", 40, 10, -1, 0, 8},
      {"one_row_pages", 40, 1, 7, 7, 7},
      {"no_rows", 0, 10, -1, 0, -1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFixedContent Content;
    Content.Rows = C.Rows;
    Content.Page = C.Page;
    EXPECT_EQ(Content.PageUpRow(C.From), C.Up);
    EXPECT_EQ(Content.PageDownRow(C.From), C.Down);
  }
}

TEST(ScrollArithmetic, ChangeRunsHookBarsAndRepaintOnce) {
  TFixedContent Content;
  Content.Rows = 100;
  Content.Page = 10;
  Content.SetScrollBars(TScrollBarStyle::ssVertical);
  // Read after SetScrollBars, so that updates made by choosing the style stay out of the count.
  const int Bars = Content.BarUpdates;
  Content.SetTopRow(5);
  EXPECT_EQ(Content.Hooks, 1);
  EXPECT_EQ(Content.Repaints, 1);
  EXPECT_EQ(Content.BarUpdates, Bars + 1);
  // The range is given as 99, the last row of 100, followed by the page of 10 and the position 5.
  // In scroll-bar terms the farthest position is 99 - 10 + 1 = 90, the same as the greatest top
  // row.
  EXPECT_EQ(Content.LastVert, (TScrollBarState{true, 99, 10, 5}));
  Content.SetTopRow(5);  // unchanged: nothing
  EXPECT_EQ(Content.Hooks, 1);
  EXPECT_EQ(Content.Repaints, 1);
  // The reset moves the top row from 5 to 0 without running the hook, so code that follows the
  // position through ScrollPositionChanged does not hear of it.
  Content.ResetScrollPosition();
  EXPECT_EQ(Content.GetTopRow(), 0);
  EXPECT_EQ(Content.Hooks, 1);
}

TEST(ScrollArithmetic, LockedBarsStayButPositionStillRepaints) {
  TFixedContent Content;
  Content.Rows = 100;
  Content.Page = 10;
  Content.SetScrollBars(TScrollBarStyle::ssVertical);
  Content.LockScrollBars();
  const int Bars = Content.BarUpdates;
  // The lock holds back only the bars. The content still moves to 40 and repaints, while the last
  // state handed to the bars keeps the old position.
  Content.SetTopRow(40);
  EXPECT_EQ(Content.Repaints, 1);
  EXPECT_EQ(Content.BarUpdates, Bars);
  EXPECT_EQ(Content.LastVert.Position, 0);
  Content.UnlockScrollBars();
  // The update is requested explicitly after unlocking; this test does not establish that
  // unlocking alone brings the bars up to date.
  Content.UpdateScrollBars();
  EXPECT_EQ(Content.LastVert.Position, 40);
}

struct TBarCase {
  const char* Name;
  bool AutoHide;
  int32_t Rows, Page, Cols, ColPage;
  bool Vert, Horz;
};

class ScrollBarShows : public ::testing::TestWithParam<TBarCase> {};

TEST_P(ScrollBarShows, WhenTheContentDoesNotFit) {
  const TBarCase& C = GetParam();
  TFixedContent Content;
  Content.Rows = C.Rows;
  Content.Page = C.Page;
  Content.Cols = C.Cols;
  Content.ColPage = C.ColPage;
  Content.SetAutoHideScrollBars(C.AutoHide);
  Content.SetScrollBars(TScrollBarStyle::ssBoth);
  EXPECT_EQ(Content.GetVertScrollBarVisible(), C.Vert);
  EXPECT_EQ(Content.GetHorzScrollBarVisible(), C.Horz);
}

// The vertical bar needs Rows > Page (11 > 10 shows, 10 > 10 does not), the horizontal one Cols >=
// ColPage (10 >= 10 shows, 5 >= 10 does not). Each direction is judged by itself, and without
// auto-hide even empty content has both bars.
const TBarCase BarCases[] = {
    {"NothingToScroll", true, 0, 10, 0, 10, false, false},
    // Exactly all rows fit: no bar; exactly as wide as the page: the bar still shows.
    {"ExactFitHidesRowsButNotColumns", true, 10, 10, 10, 10, false, true},
    {"OneMoreRowShows", true, 11, 10, 5, 10, true, false},
    {"WithoutAutoHideBothShow", false, 0, 10, 0, 10, true, true},
};

INSTANTIATE_TEST_SUITE_P(Content, ScrollBarShows, ::testing::ValuesIn(BarCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ScrollArithmetic, StyleDecidesWhichBarsMayShow) {
  TFixedContent Content;
  // Both pages keep their default of 1, so the content overflows in both directions and only the
  // style can be the reason for a hidden bar.
  Content.Rows = Content.Cols = 100;
  Content.SetScrollBars(TScrollBarStyle::ssHorizontal);
  EXPECT_FALSE(Content.GetVertScrollBarVisible());
  EXPECT_TRUE(Content.GetHorzScrollBarVisible());
  Content.SetScrollBars(TScrollBarStyle::ssNone);
  EXPECT_FALSE(Content.GetHorzScrollBarVisible());
}

struct TCurrentRowCase {
  const char* Name;
  int32_t Rows, Page, Top, Current, ExpectedTop;
};

class CurrentRow : public ::testing::TestWithParam<TCurrentRowCase> {};

TEST_P(CurrentRow, StaysOnThePage) {
  const TCurrentRowCase& C = GetParam();
  TFixedContent Content;
  Content.Rows = C.Rows;
  Content.Page = C.Page;
  Content.SetTopRow(C.Top);
  // Changing the current row moves nothing by itself; the page follows only when
  // ScrollToCurrentRow is called.
  Content.Current = C.Current;
  Content.ScrollToCurrentRow();
  EXPECT_EQ(Content.GetTopRow(), C.ExpectedTop);
}

// With the top at 50 and a page of 10, rows 50 to 59 are visible. Row 59 therefore needs no move,
// while row 60 needs the top 60 - 10 + 1 = 51. A current row of -1 must not pull the top below 0.
const TCurrentRowCase CurrentRowCases[] = {
    {"AboveThePageBecomesTheTop", 100, 10, 50, 20, 20},
    {"OnThePageStays", 100, 10, 50, 59, 50},
    {"BelowThePageBecomesTheLastRow", 100, 10, 50, 60, 51},
    {"NoRows", 0, 10, 0, -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Rows, CurrentRow, ::testing::ValuesIn(CurrentRowCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ScrollArithmetic, CurrentColumnAndResizingKeepTheLastPageFull) {
  TFixedContent Content;
  Content.Cols = 50;
  Content.ColPage = 10;
  Content.CurrentCol = 30;
  // Column 30 lies to the right of the visible 0 to 9, so it becomes the last visible one: 30 - 10
  // + 1 = 21.
  Content.ScrollToCurrentCol();
  EXPECT_EQ(Content.GetLeftCol(), 21);
  // The page grows: the left column moves back so that the last page is full.
  Content.ColPage = 40;
  // The row page is still 10 here, which makes 90 a valid top row; it becomes too large only when
  // the page grows to 30.
  Content.Rows = 100;
  Content.Page = 10;
  Content.SetTopRow(90);
  Content.Page = 30;
  // Both directions are limited again in this one call: 21 falls to 50 - 40 = 10 and 90 falls to
  // 100 - 30 = 70.
  Content.Resized();
  EXPECT_EQ(Content.GetLeftCol(), 10);
  EXPECT_EQ(Content.GetTopRow(), 70);
}

}  // namespace
}  // namespace ql
