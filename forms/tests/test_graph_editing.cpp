// Trackers, hit tests, regions, figures and grid rounding of the graph layer, on figures without
// a view (every conversion the identity).
#include <gtest/gtest.h>

#include "forms/graph_figures.h"

using namespace ql;

namespace {

// A rectangle whose width or height may be fixed and that may refuse selection or take children.
class TEditGraph : public TGraphRectangle {
  QL_CLASS(TEditGraph, TGraphRectangle)

 public:
  bool ResizeWidth = true, ResizeHeight = true, Selectable = true, Container = false;
  bool CanResizeWidth() const override { return ResizeWidth; }
  bool CanResizeHeight() const override { return ResizeHeight; }
  bool CanSelect() const override { return Selectable; }
  bool IsContainer() const override { return Container; }
};

TEditGraph* Add(TGraph& Parent, int32_t L, int32_t T, int32_t W, int32_t H) {
  auto G = std::make_unique<TEditGraph>();
  G->SetBounds(L, T, W, H);
  return Parent.AddChild(std::move(G));
}

TEST(GraphTrackers, EightAroundTheGraphCentredOnEdgesAndCorners) {
  TEditGraph G;
  G.SetBounds(10, 20, 40, 30);  // view rect (10, 20, 50, 50), centre (30, 35)
  struct {
    int Number;
    int32_t Left, Top;
    TTrackerCursor Cursor;
  } const Rows[] = {{1, 8, 18, tcSizeNWSE},  {2, 28, 18, tcSizeNS}, {3, 48, 18, tcSizeNESW},
                    {4, 48, 33, tcSizeWE},   {5, 48, 48, tcSizeNWSE}, {6, 28, 48, tcSizeNS},
                    {7, 8, 48, tcSizeNESW}, {8, 8, 33, tcSizeWE}};
  for (const auto& Row : Rows) {
    TGraphTracker T;
    ASSERT_TRUE(G.CreateTracker(Row.Number, true, T)) << Row.Number;
    EXPECT_EQ(T.Left, Row.Left) << Row.Number;
    EXPECT_EQ(T.Top, Row.Top) << Row.Number;
    EXPECT_TRUE(T.Enabled) << Row.Number;
    EXPECT_EQ(TGraph::GetTrackerCursor(Row.Number), Row.Cursor) << Row.Number;
  }
  TGraphTracker T;
  EXPECT_FALSE(G.CreateTracker(0, true, T));
  EXPECT_FALSE(G.CreateTracker(9, true, T));
  EXPECT_FALSE(G.CreateTracker(5, false, T));
}

TEST(GraphTrackers, FourDisabledInsideTheCornersForSeveralSelected) {
  TEditGraph G;
  G.SetBounds(10, 20, 40, 30);
  const TPoint Expected[] = {{10, 20}, {45, 20}, {45, 45}, {10, 45}};
  for (int N = 1; N <= 4; ++N) {
    TGraphTracker T;
    ASSERT_TRUE(G.CreateTracker(N, false, T));
    EXPECT_EQ(T.Left, Expected[N - 1].X) << N;
    EXPECT_EQ(T.Top, Expected[N - 1].Y) << N;
    EXPECT_FALSE(T.Enabled) << N;
  }
}

TEST(GraphTrackers, TrackerAtCountsRightAndBottomEdgesInsideAndSkipsDisabled) {
  TEditGraph G;
  G.SetBounds(10, 20, 40, 30);
  struct {
    const char* Name;
    bool Width, Height;
    int32_t X, Y;
    int Expected;
  } const Rows[] = {
      {"tracker 1's right-bottom corner is inside", true, true, 13, 23, 1},
      {"tracker 1's left edge is outside", true, true, 8, 20, 0},
      {"tracker 1's top edge is outside", true, true, 10, 18, 0},
      {"tracker 5", true, true, 50, 50, 5},
      {"fixed width: corner tracker 5 is ignored", false, true, 50, 50, 0},
      {"fixed width: tracker 6 stays", false, true, 30, 50, 6},
      {"fixed width: tracker 4 is ignored", false, true, 50, 35, 0},
      {"fixed height: tracker 2 is ignored", true, false, 30, 20, 0},
      {"fixed height: tracker 8 stays", true, false, 10, 35, 8},
      {"nowhere near", true, true, 30, 35, 0},
  };
  for (const auto& Row : Rows) {
    G.ResizeWidth = Row.Width;
    G.ResizeHeight = Row.Height;
    EXPECT_EQ(G.TrackerAt(Row.X, Row.Y), Row.Expected) << Row.Name;
  }
}

TEST(GraphTrackers, MoveTrackerMovesItsEdgesAndRefusesOtherNumbers) {
  struct {
    int Number;
    TRect Expected;
  } const Rows[] = {{1, {5, 6, 50, 50}},  {2, {10, 6, 50, 50}}, {3, {10, 6, 5, 50}}, {4, {10, 20, 5, 50}},
                    {5, {10, 20, 5, 6}},  {6, {10, 20, 50, 6}}, {7, {5, 20, 50, 6}}, {8, {5, 20, 50, 50}}};
  for (const auto& Row : Rows) {
    TEditGraph G;
    G.SetBounds(10, 20, 40, 30);
    G.MoveTracker(Row.Number, 5, 6);
    EXPECT_EQ(G.GetRect().Left, Row.Expected.Left) << Row.Number;
    EXPECT_EQ(G.GetRect().Top, Row.Expected.Top) << Row.Number;
    EXPECT_EQ(G.GetRect().Right, Row.Expected.Right) << Row.Number;
    EXPECT_EQ(G.GetRect().Bottom, Row.Expected.Bottom) << Row.Number;
  }
  // Dragged past the opposite edge the rectangle is inverted until normalized.
  TEditGraph G;
  G.SetBounds(10, 20, 40, 30);
  G.MoveTracker(5, 0, 0);
  EXPECT_EQ(G.GetWidth(), -10);
  G.Normalize();
  EXPECT_EQ(G.GetLeft(), 0);
  EXPECT_EQ(G.GetWidth(), 10);
  EXPECT_EQ(G.GetHeight(), 20);
  for (int Bad : {0, 9, -1}) {
    try {
      G.MoveTracker(Bad, 1, 1);
      FAIL() << Bad;
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), u"Invalid tracker handle " + Utf8ToWide(std::to_string(Bad)));
    }
    EXPECT_THROW(TGraph::GetTrackerCursor(Bad), Exception);
  }
  EXPECT_EQ(G.GetWidth(), 10);
}

TEST(GraphHitTest, DeepestQualifyingGraphOnTheFrontMostPath) {
  TGraphPicture Root;
  TEditGraph* Back = Add(Root, 0, 0, 100, 100);
  TEditGraph* Page = Add(*Back, 10, 10, 80, 80);  // like a tab sheet: not selectable
  Page->Selectable = false;
  Page->Container = true;
  TEditGraph* Button = Add(*Page, 10, 10, 20, 10);  // absolute (20, 20, 40, 30)
  TEditGraph* Hidden = Add(*Page, 50, 50, 20, 20);
  Hidden->SetVisible(false);
  TEditGraph* Unused = Add(*Page, 10, 40, 20, 20);  // absolute (20, 50, 40, 70)
  Unused->SetStatus(rsUnused);
  struct {
    const char* Name;
    int32_t X, Y;
    int Flags;
    TGraph* Expected;
  } const Rows[] = {
      {"a selectable control on the sheet", 30, 25, htSelectable, Button},
      {"the sheet itself is passed over for its parent", 60, 20, htSelectable, Back},
      {"without flags the sheet answers", 60, 20, 0, Page},
      {"containers only", 30, 25, htContainers, Page},
      {"left edge is outside", 20, 25, htSelectable, Back},
      {"right edge is inside", 40, 25, htSelectable, Button},
      {"a hidden control is not hit", 70, 70, htSelectable, Back},
      {"an unused control is hit without the flag", 30, 60, htSelectable, Unused},
      {"an unused control is skipped with the flag", 30, 60, htSelectable | htSkipUnused, Back},
      {"outside everything", 150, 150, htSelectable, nullptr},
  };
  for (const auto& Row : Rows) EXPECT_EQ(Root.HitTest(Row.X, Row.Y, Row.Flags), Row.Expected) << Row.Name;
  EXPECT_NE(Back->HitTest(5, 5, 0), Back);  // never the graph it starts on
}

TEST(GraphRegion, UnionOfMembersAndRectangleTests) {
  TGraphRegion Region;
  Add(Region, 0, 0, 10, 10);
  Add(Region, 20, 0, 10, 10);
  TRgn R;
  Region.GetRegion(R);
  EXPECT_FALSE(R.RectIn({12, 2, 16, 6}));
  EXPECT_TRUE(R.RectIn({8, 2, 22, 6}));
  EXPECT_TRUE(R.RectIn({25, 5, 24, 4}));  // an inverted rectangle is normalized
  EXPECT_FALSE(R.RectIn({10, 0, 10, 10}));  // empty
  EXPECT_TRUE(Region.GetChild(1)->IntersectsRect({25, 5, 40, 40}));
  EXPECT_FALSE(Region.GetChild(0)->IntersectsRect({25, 5, 40, 40}));
}

TEST(GraphFigures, PictureFitsItsChildrenAndPassesResizes) {
  TGraphPicture Picture;
  Picture.SetBounds(3, 4, 99, 99);
  Picture.FitChildren();
  EXPECT_EQ(Picture.GetLeft(), 3);
  EXPECT_EQ(Picture.GetTop(), 4);
  EXPECT_EQ(Picture.GetWidth(), 0);
  EXPECT_EQ(Picture.GetHeight(), 0);
  TEditGraph* A = Add(Picture, 10, 20, 10, 10);
  TEditGraph* B = Add(Picture, -5, 30, 10, 40);
  Picture.FitChildren();
  EXPECT_EQ(Picture.GetRect().Left, -5);
  EXPECT_EQ(Picture.GetRect().Top, 20);
  EXPECT_EQ(Picture.GetRect().Right, 20);
  EXPECT_EQ(Picture.GetRect().Bottom, 70);
  Picture.ResizeBy(2, 3);
  EXPECT_EQ(A->GetWidth(), 12);
  EXPECT_EQ(B->GetHeight(), 43);
  EXPECT_EQ(Picture.GetWidth(), 25);
  const TRect Bounds = A->GetBoundsRect();
  EXPECT_EQ(Bounds.Left, 9);
  EXPECT_EQ(Bounds.Bottom, 34);
}

TEST(GraphGrid, RoundingToTheStep) {
  struct {
    int32_t Value, Step, Expected;
  } const Rows[] = {{12, 8, 8}, {13, 8, 16}, {4, 8, 0}, {5, 8, 8}, {0, 8, 0},  {-3, 8, -3},
                    {-12, 8, -12}, {13, 0, 13}, {13, -8, 13}, {7, 1, 7}, {2147483647, 8, 2147483640}};
  for (const auto& Row : Rows)
    EXPECT_EQ(GridRound(Row.Value, Row.Step), Row.Expected) << Row.Value << " step " << Row.Step;
  TEditGraph G;
  G.SetBounds(13, 12, 29, 5);
  G.AlignToGrid(false, 8, 8);
  EXPECT_EQ(G.GetLeft(), 13);
  G.AlignToGrid(true, 8, 4);
  EXPECT_EQ(G.GetLeft(), 16);
  EXPECT_EQ(G.GetTop(), 12);
  EXPECT_EQ(G.GetWidth(), 32);
  EXPECT_EQ(G.GetHeight(), 4);
}

}  // namespace
