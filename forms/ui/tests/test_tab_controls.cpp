// The tab strip of tab controls and page controls laid out through a view whose text measure is
// fixed (2 pixels per character, 13 high), so every rectangle is known: rows, justification, the
// active row next to the page, scroll buttons, vertical strips, and the commands that walk pages.
#include <gtest/gtest.h>

#include "core/popup_menu.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "forms/data_components.h"
#include "forms/tab_controls.h"
#include "forms/tests/forms_test_support.h"
#include "forms/ui/look_view.h"
#include "forms/ui/painting.h"
#include "forms/ui/windows_look.h"

namespace ql::testforms {
namespace {

class TFixedMeasureView : public TLookView {
 public:
  TFixedMeasureView() : TLookView(std::make_unique<TWindowsLook>(), 500, 400) {}
  TSize MeasureText(WideStringView Text, int32_t, uint32_t, uint32_t) override {
    return {2 * static_cast<int32_t>(Text.size()), 13};
  }
};

// Two design units to a pixel.
class TScaledMeasureView : public TFixedMeasureView {
 public:
  int32_t FormToScreenX(int32_t V) const override { return V / 2; }
  int32_t FormToScreenY(int32_t V) const override { return V / 2; }
  int32_t ScreenToFormX(int32_t V) const override { return V * 2; }
  int32_t ScreenToFormY(int32_t V) const override { return V * 2; }
};

// A text of N characters: a tab 2 * N + 16 pixels wide.
QRgb Drawn(TColor Colour) {
  const TColor C = ColorToRGB(Colour);
  return static_cast<QRgb>((GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C));
}

WideString Chars(int N) { return WideString(static_cast<size_t>(N), u'x'); }

struct TBox {
  int32_t Left, Top, Width, Height;
  bool operator==(const TBox&) const = default;
};
TBox Box(const TRadTab& Tab) { return {Tab.Left, Tab.Top, Tab.Width, Tab.Height}; }
std::ostream& operator<<(std::ostream& Out, const TBox& B) {
  return Out << "(" << B.Left << ", " << B.Top << ", " << B.Width << ", " << B.Height << ")";
}

class TabStrips : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    test::EnsureOffscreenApp();
    RegisterFormPainting();
  }
  void TearDown() override {
    UnregisterFormPainting();
    FormsTest::TearDown();
  }
  QRgb At(int X, int Y) { return View.Image().pixel(X, Y) & 0xFFFFFF; }
  // A tab control of the given view size with tabs of the given text lengths.
  std::unique_ptr<TRadTabControl> TabControl(int32_t Width, int32_t Height, std::initializer_list<int> Lengths) {
    auto Control = CreateComponent<TRadTabControl>();
    Control->SetName(u"Tabs");
    for (int Length : Lengths) static_cast<TStringLink*>(Control->FindOrCreateTab(Control->GetTabCount())->Link)->SetLocalText(Chars(Length));
    Control->SetView(&View);
    Control->SetBounds(0, 0, Width, Height);
    return Control;
  }

  TFixedMeasureView View;
};

TEST_F(TabStrips, OneRowFromTheMarginAndItsThicknessInTheTopInset) {
  auto Control = TabControl(300, 120, {5, 0, 10});
  Control->UpdateLayout();
  ASSERT_EQ(Control->GetRowCount(), 1);
  EXPECT_EQ(Box(*Control->GetTab(0)), (TBox{2, 2, 26, 19}));
  EXPECT_EQ(Box(*Control->GetTab(1)), (TBox{28, 2, 18, 19})) << "an empty text is measured as one space";
  EXPECT_EQ(Box(*Control->GetTab(2)), (TBox{46, 2, 36, 19}));
  EXPECT_EQ(Control->TotalExtent, 19);
  EXPECT_EQ(Control->GetInsetTop(), 4 + 19);
  EXPECT_EQ(Control->GetInsetLeft(), 4);
  EXPECT_FALSE(Control->GetLeftScroll().Visible);
}

// Tabs 40, 50 and 60 wide fill a 200-pixel strip up to 152; the fourth starts a row. Each row is
// justified to the strip: extra (200 - 150) div 3 = 16.
TEST_F(TabStrips, MultiLineRowsAreJustifiedAndTheActiveRowLiesNextToThePage) {
  auto Control = TabControl(204, 150, {12, 17, 22, 22});
  Control->SetMultiLine(true);
  Control->UpdateLayout();
  ASSERT_EQ(Control->GetRowCount(), 2);
  EXPECT_EQ(Box(*Control->GetTab(0)), (TBox{2, 21, 56, 19}));
  EXPECT_EQ(Box(*Control->GetTab(1)), (TBox{58, 21, 66, 19}));
  EXPECT_EQ(Box(*Control->GetTab(2)), (TBox{124, 21, 78, 19}));
  EXPECT_EQ(Box(*Control->GetTab(3)), (TBox{2, 2, 200, 19})) << "a row of one tab spans the strip";
  EXPECT_EQ(Control->TotalExtent, 38);
  EXPECT_EQ(Control->GetRow(1)->Tabs.front(), Control->GetTab(0)) << "the active tab's row is placed last";
  // Drawn as laid out: raised left edges, the active tab two pixels wider on each side (covering
  // its neighbour's edge), the page frame below the second row.
  PaintAll(*Control);
  EXPECT_EQ(At(2, 10), Drawn(clBtnHighlight)) << "fourth tab, first row";
  EXPECT_EQ(At(0, 30), Drawn(clBtnHighlight)) << "active tab";
  EXPECT_EQ(At(2, 30), Drawn(clBtnFace)) << "active tab";
  EXPECT_EQ(At(124, 30), Drawn(clBtnHighlight)) << "third tab";
  EXPECT_EQ(At(100, 38), Drawn(cl3DLight)) << "page frame under the second tab";
  EXPECT_EQ(At(30, 38), Drawn(clBtnFace)) << "the active tab is open to the page";

  // Activating the fourth tab brings its row next to the page; a bottom strip puts it on top.
  Control->SetTabIndex(3);
  EXPECT_EQ(Control->GetTab(3)->Top, 21);
  EXPECT_EQ(Control->GetTab(0)->Top, 2);
  Control->SetTabPosition(tpBottom);
  Control->UpdateLayout();
  EXPECT_EQ(Control->GetTab(0)->Top, 150 - 19 - 2);
  EXPECT_EQ(Control->GetTab(3)->Top, 150 - 19 - 2 - 19);
  EXPECT_EQ(Control->GetInsetBottom(), 4 + 38);
  EXPECT_EQ(Control->GetInsetTop(), 4);

  // Button styles keep the rows in the order they were made.
  Control->SetStyle(tsButtons);
  Control->UpdateLayout();
  EXPECT_EQ(Control->GetTab(0)->Top, 2);
  EXPECT_EQ(Control->GetTab(3)->Top, 21);
}

TEST_F(TabStrips, OneRowWiderThanTheStripGetsScrollButtons) {
  // Five tabs of 56 pixels: 280 in a strip of 196.
  auto Control = TabControl(200, 100, {20, 20, 20, 20, 20});
  Control->UpdateLayout();
  TRadTabScroll& Left = Control->GetLeftScroll();
  TRadTabScroll& Right = Control->GetRightScroll();
  ASSERT_TRUE(Left.Visible && Right.Visible);
  EXPECT_EQ(Left.Left, 200 - 32);
  EXPECT_EQ(Right.Left, 200 - 16);
  EXPECT_EQ(Left.Top, 0);
  // Only the tabs that end inside the client area are shown.
  EXPECT_TRUE(Control->GetTab(2)->Shown);
  EXPECT_FALSE(Control->GetTab(3)->Shown);

  // Pressing the left button at the start scrolls nothing; the right one scrolls by one tab.
  Control->MouseDown(mbLeft, 0, Left.ViewLeft() + 8, Left.ViewTop() + 8);
  EXPECT_TRUE(Left.Pressed);
  EXPECT_EQ(Control->FirstVisible, 0);
  Control->MouseUp(mbLeft, 0, 0, 0);
  EXPECT_FALSE(Left.Pressed);
  Control->MouseDown(mbLeft, 0, Right.ViewLeft() + 8, Right.ViewTop() + 8);
  EXPECT_EQ(Control->FirstVisible, 1);
  EXPECT_FALSE(Control->GetTab(0)->Shown);
  EXPECT_EQ(Control->GetTab(1)->Left, 2);
  Control->MouseDown(mbLeft, 0, Left.ViewLeft() + 8, Left.ViewTop() + 8);
  EXPECT_EQ(Control->FirstVisible, 0);

  // A press on a tab makes it the active one; the tab index does not modify the project.
  Control->MouseDown(mbLeft, 0, Control->GetTab(1)->ViewLeft() + 3, Control->GetTab(1)->ViewTop() + 3);
  EXPECT_EQ(Control->GetTabIndex(), 1);
}

// Tab rectangles are view pixels: a tab shows while it ends inside the control's client area in
// pixels, also where design units are not pixels (dialog units, twips).
TEST_F(TabStrips, TabsShowInsideTheClientAreaInViewPixels) {
  TScaledMeasureView Scaled;
  auto Control = CreateComponent<TRadTabControl>();
  for (int I = 0; I < 5; ++I) static_cast<TStringLink*>(Control->FindOrCreateTab(I)->Link)->SetLocalText(Chars(20));
  Control->SetView(&Scaled);
  Control->SetBounds(0, 0, 400, 200);  // 200 x 100 pixels
  Control->UpdateLayout();
  ASSERT_EQ(Control->GetViewClientWidth(), 192);
  EXPECT_TRUE(Control->GetTab(2)->Shown);
  EXPECT_FALSE(Control->GetTab(3)->Shown) << "its right edge, 226, lies beyond the 192 pixels of the client area";
  EXPECT_TRUE(Control->GetLeftScroll().Visible);
  EXPECT_EQ(Control->GetLeftScroll().Left, 200 - 32);
}

TEST_F(TabStrips, LeftStripStacksTabsDownTheSide) {
  auto Control = TabControl(200, 150, {10, 20});
  Control->SetTabPosition(tpLeft);
  Control->UpdateLayout();
  EXPECT_EQ(Box(*Control->GetTab(0)), (TBox{2, 2, 19, 36}));
  EXPECT_EQ(Box(*Control->GetTab(1)), (TBox{2, 38, 19, 56}));
  EXPECT_EQ(Control->GetInsetLeft(), 4 + 19);
  EXPECT_FALSE(Control->GetLeftScroll().Visible);
  Control->SetTabPosition(tpRight);
  Control->UpdateLayout();
  EXPECT_EQ(Control->GetTab(0)->Left, 200 - 19 - 2);
  EXPECT_EQ(Control->GetInsetRight(), 4 + 19);
}

// The first tab is wider than the strip: it opens no empty row before it (whose justification
// would divide by no tabs); hidden, it takes no room from the next tab.
TEST_F(TabStrips, ATabWiderThanTheStripStartsNoEmptyRow) {
  auto Control = TabControl(60, 80, {60, 3});
  Control->SetMultiLine(true);
  Control->UpdateLayout();
  ASSERT_EQ(Control->GetRowCount(), 1);
  EXPECT_EQ(Control->GetRow(0)->Tabs.size(), 2u);
  EXPECT_FALSE(Control->GetTab(0)->Shown);
  EXPECT_EQ(Box(*Control->GetTab(1)), (TBox{2, 2, 22, 19}));
}

// A measure that fails (a font the view cannot make) stops that layout only: the next one lays
// the tabs out again.
TEST_F(TabStrips, AFailedMeasureDoesNotStopLaterLayouts) {
  class TFailingView : public TFixedMeasureView {
   public:
    bool Fail = true;
    TSize MeasureText(WideStringView Text, int32_t Width, uint32_t Format, uint32_t CodePage) override {
      if (Fail && Text == Chars(5)) throw Exception(u"no font");
      return TFixedMeasureView::MeasureText(Text, Width, Format, CodePage);
    }
  } Failing;
  auto Control = TabControl(300, 120, {5, 10});
  Control->SetView(&Failing);
  EXPECT_THROW(Control->UpdateLayout(), Exception);
  Failing.Fail = false;
  Control->UpdateLayout();
  ASSERT_EQ(Control->GetRowCount(), 1);
  EXPECT_EQ(Box(*Control->GetTab(1)), (TBox{28, 2, 36, 19}));
  Control->SetView(nullptr);
}

TEST_F(TabStrips, PageControlShowsItsActiveSheetAndWalksThePagesFromItsMenu) {
  auto Pages = CreateComponent<TRadPageControl>();
  Pages->SetName(u"Pages");
  for (const char16_t* Name : {u"One", u"Two", u"Three"}) {
    auto Sheet = CreateComponent<TRadTabSheet>();
    Sheet->SetName(Name);
    Sheet->GetCaptionLink()->SetLocalText(Name);
    Pages->AddChild(std::move(Sheet))->Loaded();
  }
  Pages->SetView(&View);
  Pages->SetBounds(0, 0, 300, 200);
  Pages->UpdateLayout();
  const auto Shown = [&] {
    std::vector<int> Visible;
    for (int I = 0; I < Pages->GetSheetCount(); ++I)
      if (Pages->GetSheet(I)->IsVisible()) Visible.push_back(I);
    return Visible;
  };
  EXPECT_EQ(Shown(), std::vector<int>{0});
  EXPECT_EQ(Pages->GetSheet(0)->GetTop(), 0);
  EXPECT_EQ(Pages->GetSheet(0)->GetHeight(), 200 - 8 - 19) << "a sheet fills the page below the strip";

  TQlPopupMenu Menu;
  Pages->FillPopupMenu(Menu);
  ASSERT_EQ(Menu.Items().GetItem(0)->GetHelpKeyword(), "RadPageControlNextPage");
  ASSERT_EQ(Menu.Items().GetItem(1)->GetHelpKeyword(), "RadPageControlPrevPage");
  EXPECT_TRUE(Menu.Items().GetItem(2)->IsSeparator());
  Menu.Items().GetItem(0)->Click();
  EXPECT_EQ(Shown(), std::vector<int>{1});
  Menu.Items().GetItem(0)->Click();
  Menu.Items().GetItem(0)->Click();
  EXPECT_EQ(Shown(), std::vector<int>{0}) << "Next Page on the last page goes to the first";
  Menu.Items().GetItem(1)->Click();
  EXPECT_EQ(Shown(), std::vector<int>{2}) << "Previous Page on the first goes to the last";

  Pages->SetTabIndex(-1);
  EXPECT_TRUE(Shown().empty());
  // Sheets whose tabs are all hidden leave no strip.
  for (int I = 0; I < Pages->GetSheetCount(); ++I) Pages->GetSheet(I)->SetTabVisible(false);
  Pages->UpdateLayout();
  EXPECT_EQ(Pages->TotalExtent, 0);
  EXPECT_EQ(Pages->GetInsetTop(), 4);
}

TEST_F(TabStrips, NotebookShowsTheNextAndPreviousPageAtOnce) {
  auto Notebook = CreateComponent<TRadNotebook>();
  for (int I = 0; I < 3; ++I) Notebook->AddChild(CreateComponent<TRadNotebookPage>());
  Notebook->Loaded();
  const auto ShownPage = [&] {
    for (int I = 0; I < Notebook->GetPageCount(); ++I)
      if (Notebook->GetPage(I)->IsVisible()) return I;
    return -1;
  };
  EXPECT_EQ(ShownPage(), 0);
  TQlPopupMenu Menu;
  Notebook->FillPopupMenu(Menu);
  ASSERT_EQ(Menu.Items().GetItem(0)->GetHelpKeyword(), "RadNotebookNextPage");
  ASSERT_EQ(Menu.Items().GetItem(1)->GetHelpKeyword(), "RadNotebookPrevPage");
  Menu.Items().GetItem(1)->Click();
  EXPECT_EQ(ShownPage(), 2);
  Menu.Items().GetItem(0)->Click();
  EXPECT_EQ(ShownPage(), 0);
}

// Tabs from the start margin past the slant, as downward trapezoids over a dithered background.
TEST_F(TabStrips, TabSetPlacesItsTabsAndDithersItsBackground) {
  auto TabSet = CreateComponent<TRadTabSet>();
  TabSet->TabByIndex(0)->SetLocalText(Chars(15));  // 30 pixels
  TabSet->TabByIndex(1)->SetLocalText(Chars(20));  // 40 pixels
  TabSet->SetDefaultColor(clBlue);
  TabSet->SetView(&View);
  TabSet->SetBounds(0, 0, 185, 21);
  TabSet->UpdateLayout();
  EXPECT_EQ(TabSet->GetTab(0)->GetTextLeft(), 12);
  EXPECT_EQ(TabSet->GetTab(1)->GetTextLeft(), 51);
  PaintAll(*TabSet);
  EXPECT_EQ(At(150, 10), 0xFFFFFFu) << "even column, even row: white";
  EXPECT_EQ(At(151, 10), Drawn(clBlue));
  EXPECT_EQ(At(151, 11), 0xFFFFFFu);
  EXPECT_EQ(At(12 - 5 - 2, 0), 0x000000u) << "the trapezoid's top-left corner";
  EXPECT_EQ(At(8, 3), 0xFFFFFFu) << "inside the first tab, before its text";
  EXPECT_EQ(At(7, 12), Drawn(clBlue)) << "the slant leaves the background below";
}

}  // namespace
}  // namespace ql::testforms
