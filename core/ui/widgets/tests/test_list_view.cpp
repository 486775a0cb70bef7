// The owner-drawn list view driven by QTest offscreen: columns by weight, grip resizing, the sort
// cycle, keys, text fitting, the item menu, and pixels at the view's own coordinates.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/widgets/list_view.h"
#include "offscreen_app.h"

namespace ql {
namespace {

// Drives a real, shown TMyListView with synthetic mouse and key events and reads back its state,
// its callbacks and its pixels. The fixture builds a borderless 500 by 300 view with three columns
// weighted 1, 2 and 2, so the expected positions can be worked out by hand: the column borders lie
// at 100 and 300. Rows come from AddItems, which keeps the objects alive and hands the view plain
// pointers. HeaderPoint and RowPoint turn columns and rows into widget coordinates from the view's
// own heights, so the tests do not depend on the font.
class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureOffscreenApp();
    View = std::make_unique<TMyListView>();
    View->SetBorderKind(0);  // the client area is the whole widget
    // The weights add up to 5, so 500 pixels give 100 for each unit: 100, 200 and 200.
    for (int Weight : {1, 2, 2}) {
      TMyListColumn* Column = View->AddColumn();
      Column->Weight = Weight;
      Column->Caption = u"Column";
    }
    // Each cell's text names its row and column, for example "r1c2".
    View->OnText = [](int Col, int Row, TQlObject*, WideString& Text) {
      Text = Utf8ToWide("r" + std::to_string(Row) + "c" + std::to_string(Col));
    };
    View->resize(500, 300);
    View->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(View.get()));
  }

  // Objects owns the items and the view gets raw pointers. Clearing Objects destroys the earlier
  // items, so a test that refills the view calls ClearItems first; this helper does not empty the
  // view itself.
  void AddItems(int Count) {
    Objects.clear();
    for (int I = 0; I < Count; ++I) Objects.push_back(std::make_unique<TQlObject>());
    for (auto& Object : Objects) View->AddItem(Object.get());
    View->ItemsChanged();
  }

  std::vector<int> Widths() const {
    std::vector<int> W;
    for (int I = 0; I < View->GetColumnCount(); ++I) W.push_back(View->GetColumn(I)->GetWidth());
    return W;
  }

  QPoint HeaderPoint(int X) const { return QPoint(X, View->HeaderHeight() / 2); }
  // Row counts from the first visible row, so it equals the item index only while the top row is
  // 0. The point lies 2 pixels below the row's upper edge.
  QPoint RowPoint(int Row) const { return QPoint(20, View->HeaderHeight() + Row * View->RowHeight() + 2); }

  std::unique_ptr<TMyListView> View;
  std::vector<std::unique_ptr<TQlObject>> Objects;
};

TEST_F(ListViewTest, ColumnsShareTheWidthByWeightAndGripsResizeThem) {
  EXPECT_EQ(Widths(), (std::vector<int>{100, 200, 200}));
  // The border between the first two columns drags the first; the last takes the rest.
  QTest::mousePress(View.get(), Qt::LeftButton, {}, HeaderPoint(101));
  ASSERT_EQ(View->GetResizingColumn(), View->GetColumn(0));
  QTest::mouseMove(View.get(), HeaderPoint(151));
  // The drag from 101 to 151 adds 50 to the first column: 100 + 50 = 150. The second keeps 200,
  // and the last gets 500 - 150 - 200 = 150.
  EXPECT_EQ(Widths(), (std::vector<int>{150, 200, 150}));
  EXPECT_EQ(View->GetColumn(1)->GetLeft(), 150);
  // Never narrower than two grips.
  QTest::mouseMove(View.get(), HeaderPoint(2));
  // Moving from 101 to 2 would leave 100 - 99 = 1 pixel, so the minimum of 10 applies.
  EXPECT_EQ(View->GetColumn(0)->GetWidth(), 10);
  QTest::mouseRelease(View.get(), Qt::LeftButton, {}, HeaderPoint(2));
  EXPECT_EQ(View->GetResizingColumn(), nullptr);
  // A resize of the window shares by weight again.
  View->resize(250, 300);
  QApplication::processEvents();
  // 250 pixels over a weight sum of 5 is 50 a unit, and the width set by dragging is gone.
  EXPECT_EQ(Widths(), (std::vector<int>{50, 100, 100}));
}

TEST_F(ListViewTest, HalfPixelsOfAWeightRoundToEven) {
  View->resize(250, 300);
  // Lets pending resize events through before the widths are read.
  QApplication::processEvents();
  // 250 / 4 = 62.5 goes to 62; the last column takes what remains.
  View->GetColumn(1)->Weight = 1;
  // The weights are now 1, 1 and 2. Widths are reset and laid out again so that the new weight
  // takes effect: 62 + 62 leaves 250 - 124 = 126 for the last column.
  View->ResetColumnWidths();
  View->LayoutColumns();
  EXPECT_EQ(Widths(), (std::vector<int>{62, 62, 126}));
  // 8.25 pixels a weight: the narrow columns get their minimum, the last the rest.
  View->resize(33, 300);
  QApplication::processEvents();
  // 33 / 4 = 8.25 is below the minimum of 10, so the first two get 10 each and the last 33 - 20 =
  // 13.
  EXPECT_EQ(Widths(), (std::vector<int>{10, 10, 13}));
}

TEST_F(ListViewTest, HeaderClicksCycleTheSortOnlyWhenSortingIsOn) {
  const QPoint Middle = HeaderPoint(250);  // inside the second column, away from its grips
  QTest::mousePress(View.get(), Qt::LeftButton, {}, Middle);
  EXPECT_TRUE(View->GetColumn(1)->GetPressed());
  QTest::mouseRelease(View.get(), Qt::LeftButton, {}, Middle);
  EXPECT_FALSE(View->GetColumn(1)->GetPressed());
  // While CanSort is off the header still shows the press, but the click leaves the sort state at
  // 0.
  EXPECT_EQ(View->GetColumn(1)->GetSortState(), 0);

  View->CanSort = true;
  std::vector<int> States;
  for (int I = 0; I < 4; ++I) {
    QTest::mouseClick(View.get(), Qt::LeftButton, {}, Middle);
    States.push_back(View->GetColumn(1)->GetSortState());
  }
  // Starting from 0, four clicks step through 1, 2 and back to 0, then begin the cycle again with
  // 1.
  EXPECT_EQ(States, (std::vector<int>{1, 2, 0, 1}));
  // Sorting by another column clears this one.
  QTest::mouseClick(View.get(), Qt::LeftButton, {}, HeaderPoint(50));
  EXPECT_EQ(View->GetColumn(0)->GetSortState(), 1);
  EXPECT_EQ(View->GetColumn(1)->GetSortState(), 0);
  // Released away from the column: no click.
  QTest::mousePress(View.get(), Qt::LeftButton, {}, Middle);
  // 450 lies in the third column, which spans 300 to 500, so the pressed look of the second one
  // must go while the button is still held.
  QTest::mouseMove(View.get(), HeaderPoint(450));
  EXPECT_FALSE(View->GetColumn(1)->GetPressed());
  QTest::mouseRelease(View.get(), Qt::LeftButton, {}, HeaderPoint(450));
  EXPECT_EQ(View->GetColumn(1)->GetSortState(), 0);
}

TEST_F(ListViewTest, KeysMoveTheSelection) {
  AddItems(40);
  struct TKeyCase {
    const char* Name;
    int From;
    Qt::Key Key;
    int Expected;
  };
  // The page size is taken from the view, so the expected indexes hold for whatever number of rows
  // fits.
  const int Page = View->GetVertPageSize();
  ASSERT_GT(Page, 2);
  const TKeyCase Cases[] = {
      {"UpWithoutSelectionDoesNothing", -1, Qt::Key_Up, -1},
      {"LeftWithoutSelectionDoesNothing", -1, Qt::Key_Left, -1},
      {"DownSelectsTheFirst", -1, Qt::Key_Down, 0},
      {"PageUpWithoutSelectionSelectsTheFirst", -1, Qt::Key_PageUp, 0},
      {"PageDownKeepsOneRowOfThePage", 0, Qt::Key_PageDown, Page - 1},
      {"DownAtTheLastStays", 39, Qt::Key_Down, 39},
      {"End", 3, Qt::Key_End, 39},
      {"Home", 30, Qt::Key_Home, 0},
      {"Right", 5, Qt::Key_Right, 6},
  };
  for (const TKeyCase& C : Cases) {
    // The view must let go of the old items before AddItems destroys them; the fresh fill also
    // keeps one case from affecting the next.
    View->ClearItems();
    AddItems(40);
    View->SetItemIndex(C.From);
    QTest::keyClick(View.get(), C.Key);
    EXPECT_EQ(View->GetItemIndex(), C.Expected) << C.Name;
  }
  // The selection stays on the page.
  View->SetItemIndex(39);
  // Item 39 has to be the bottom row of the page, so the top row is 39 - Page + 1 = 40 - Page.
  EXPECT_EQ(View->GetTopRow(), 40 - Page);
}

TEST_F(ListViewTest, DeleteAndDoubleClickReachTheOwnerWithTheSelectedItem) {
  AddItems(3);
  std::vector<TQlObject*> Deleted, Edited;
  View->OnItemDelete = [&](TQlObject* Item) { Deleted.push_back(Item); };
  View->OnItemEdit = [&](TQlObject* Item) { Edited.push_back(Item); };
  QTest::keyClick(View.get(), Qt::Key_Delete);  // nothing selected
  EXPECT_TRUE(Deleted.empty());
  QTest::mouseDClick(View.get(), Qt::LeftButton, {}, RowPoint(2));
  EXPECT_EQ(Edited, (std::vector<TQlObject*>{Objects[2].get()}));
  // The double-click also selected row 2, so Delete now reports the same object.
  QTest::keyClick(View.get(), Qt::Key_Delete);
  EXPECT_EQ(Deleted, (std::vector<TQlObject*>{Objects[2].get()}));
}

TEST_F(ListViewTest, OwnersTakeMouseAndKeyEventsBeforeTheView) {
  AddItems(5);
  std::vector<std::string> Seen;
  // The callbacks append to one log, so the order of events is checked as well as their arguments.
  // Modifiers are reduced to 0 or 1: Shift with the left button gives "down 1 1 x,y".
  View->OnMouseDown = [&](Qt::MouseButton B, Qt::KeyboardModifiers M, int X, int Y) {
    Seen.push_back("down " + std::to_string(int(B)) + " " + std::to_string(int(M != Qt::NoModifier)) + " " +
                   std::to_string(X) + "," + std::to_string(Y));
  };
  View->OnMouseUp = [&](Qt::MouseButton B, Qt::KeyboardModifiers, int X, int Y) {
    Seen.push_back("up " + std::to_string(int(B)) + " " + std::to_string(X) + "," + std::to_string(Y));
  };
  View->OnMouseMove = [&](Qt::KeyboardModifiers, int X, int Y) { Seen.push_back("move " + std::to_string(X) + "," + std::to_string(Y)); };
  View->OnDblClick = [&] { Seen.push_back("dblclick"); };
  View->OnKeyDown = [&](int& Key, Qt::KeyboardModifiers) {
    Seen.push_back("keydown " + std::to_string(Key));
    // Key is passed by reference, and setting it to 0 tells the view to skip its own handling.
    // Without this, End would move the selection from 1 to 4.
    if (Key == Qt::Key_End) Key = 0;  // taken by the owner
  };
  View->OnKeyPress = [&](char16_t& Key) { Seen.push_back("keypress " + std::to_string(int(Key))); };
  View->OnKeyUp = [&](int& Key, Qt::KeyboardModifiers) { Seen.push_back("keyup " + std::to_string(Key)); };
  const QPoint P = RowPoint(1);
  QTest::mousePress(View.get(), Qt::LeftButton, Qt::ShiftModifier, P);
  QTest::mouseMove(View.get(), P + QPoint(3, 0));
  QTest::mouseRelease(View.get(), Qt::LeftButton, {}, P + QPoint(3, 0));
  QTest::mouseDClick(View.get(), Qt::LeftButton, {}, P);
  const std::string Point = std::to_string(P.x()) + "," + std::to_string(P.y());
  ASSERT_GE(Seen.size(), 4u);
  EXPECT_EQ(Seen[0], "down 1 1 " + Point);
  EXPECT_EQ(Seen[1], "move " + std::to_string(P.x() + 3) + "," + std::to_string(P.y()));
  EXPECT_EQ(Seen[2], "up 1 " + std::to_string(P.x() + 3) + "," + std::to_string(P.y()));
  EXPECT_EQ(Seen.back(), "dblclick");
  EXPECT_EQ(View->GetItemIndex(), 1);
  Seen.clear();
  QTest::keyClick(View.get(), Qt::Key_End);
  EXPECT_EQ(View->GetItemIndex(), 1) << "the owner took End";
  QTest::keyClick(View.get(), Qt::Key_A);
  QTest::keyClick(View.get(), Qt::Key_Down);
  EXPECT_EQ(View->GetItemIndex(), 2);
  // End and Down produce no keypress because they carry no character, while A without Shift gives
  // 97, the code of "a". A key taken by the owner still gets its keyup.
  EXPECT_EQ(Seen, (std::vector<std::string>{"keydown " + std::to_string(Qt::Key_End), "keyup " + std::to_string(Qt::Key_End),
                                            "keydown " + std::to_string(Qt::Key_A), "keypress 97",
                                            "keyup " + std::to_string(Qt::Key_A), "keydown " + std::to_string(Qt::Key_Down),
                                            "keyup " + std::to_string(Qt::Key_Down)}));
}

TEST(MyCustomControl, FontHeightIsZeroUntilTheWindowExistsAndFollowsTheFont) {
  test::EnsureOffscreenApp();
  // A view of its own is used because the fixture's is already shown, and the height must be read
  // before that.
  TMyListView View;
  EXPECT_EQ(View.GetFontHeight(), 0);
  View.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
  const int Shown = View.GetFontHeight();
  EXPECT_EQ(Shown, QFontMetrics(View.font()).height());
  QFont Larger = View.font();
  Larger.setPointSize(Larger.pointSize() * 3);
  View.setFont(Larger);
  EXPECT_GT(View.GetFontHeight(), Shown);
}

TEST_F(ListViewTest, TextWiderThanItsCellEndsInDots) {
  const QFontMetrics Metrics(View->font());
  const QString Long = QStringLiteral("A rather long caption for a narrow cell");
  // The room fits "A rather long" and 2 pixels more but no dots, so the fitted prefix has to be
  // shorter than that.
  const int Room = Metrics.horizontalAdvance(QStringLiteral("A rather long")) + 2;
  const QString Fitted = TMyListView::FitText(Metrics, Long, Room);
  ASSERT_TRUE(Fitted.endsWith(QStringLiteral("...")));
  const QString Prefix = Fitted.chopped(3);
  EXPECT_TRUE(Long.startsWith(Prefix));
  EXPECT_LE(Metrics.horizontalAdvance(Fitted), Room);
  // One more character would not fit.
  EXPECT_GT(Metrics.horizontalAdvance(Long.left(Prefix.size() + 1) + QStringLiteral("...")), Room);
  // When not even one character fits beside them, the dots are returned alone, whatever the width.
  EXPECT_EQ(TMyListView::FitText(Metrics, Long, 2), QStringLiteral("..."));
  EXPECT_EQ(TMyListView::FitText(Metrics, QStringLiteral("fits"), 500), QStringLiteral("fits"));
}

// The fitted text is the one the character-by-character rule gives: the prefix grows while it
// still fits with the dots; a character outside the basic plane is kept whole or left out.
TEST_F(ListViewTest, FittedTextIsTheLongestPrefixThatFitsWithTheDots) {
  const QFontMetrics Metrics(View->font());
  const QString Dots = QStringLiteral("...");
  // A plain reference for FitText that measures the prefix with its dots after each added
  // character and stops at the first that is too wide. It steps by UTF-16 unit and could cut a
  // surrogate pair, so the text with such a pair is checked separately below.
  auto ByCharacter = [&](const QString& Text, int Width) {
    if (Metrics.horizontalAdvance(Text) <= Width) return Text;
    QString Prefix;
    for (const QChar C : Text) {
      if (Metrics.horizontalAdvance(Prefix + C + Dots) > Width) break;
      Prefix += C;
    }
    return Prefix + Dots;
  };
  QString Long;
  // Digits with a space after every seventh index, starting "0 1234567 8901234 ", make a text far
  // longer than a cell.
  for (int I = 0; I < 2000; ++I) Long += QString::number(I % 10) + (I % 7 == 0 ? QStringLiteral(" ") : QString());
  struct Case {
    const char* Name;
    QString Text;
  };
  const Case Cases[] = {
      {"words", QStringLiteral("A rather long caption for a narrow cell")},
      {"narrow_and_wide_letters", QStringLiteral("iiiiWWWWiiiiWWWWlllMMM")},
      {"long", Long},
      {"one_character", QStringLiteral("W")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int Full = Metrics.horizontalAdvance(C.Text);
    // The widths cover both sides of each limit: Full - 1 is the widest that still forces a cut,
    // and Full the narrowest that returns the text unchanged.
    for (const int Width : {0, 2, Metrics.horizontalAdvance(Dots), Full / 3, Full / 2, Full - 1, Full, Full + 5})
      EXPECT_EQ(TMyListView::FitText(Metrics, C.Text, Width), ByCharacter(C.Text, Width)) << "width " << Width;
  }
  // A pair of surrogates is never split.
  const QString Clef = QStringLiteral("ab") + QString::fromUcs4(U"\U0001D11E") + QStringLiteral("cdefgh");
  // Trying every width below the full one moves the cut along the whole text, including the pair
  // at indexes 2 and 3. A split pair would show as a prefix ending in its high surrogate.
  for (int Width = 0; Width < Metrics.horizontalAdvance(Clef); ++Width) {
    const QString Fitted = TMyListView::FitText(Metrics, Clef, Width);
    if (Fitted.endsWith(Dots)) {
      const QString Prefix = Fitted.chopped(3);
      EXPECT_TRUE(Prefix.isEmpty() || !Prefix.back().isHighSurrogate()) << "width " << Width;
    }
  }
}

TEST_F(ListViewTest, RightClickSelectsAndShowsTheItemMenuOnlyWithAHandler) {
  AddItems(3);
  // No OnItemMenu is set yet, so the click selects the row and opens nothing.
  QTest::mouseClick(View.get(), Qt::RightButton, {}, RowPoint(1));
  EXPECT_EQ(View->GetItemIndex(), 1);
  EXPECT_EQ(View->GetShownMenu(), nullptr);

  TQlObject* MenuItem = nullptr;
  View->OnItemMenu = [&](TQlObject* Item, TQlPopupMenu& Menu) {
    MenuItem = Item;
    Menu.AddItem(u"Revert", "Revert", nullptr);
  };
  QTest::mouseClick(View.get(), Qt::RightButton, {}, RowPoint(2));
  EXPECT_EQ(MenuItem, Objects[2].get());
  ASSERT_NE(View->GetShownMenu(), nullptr);
  EXPECT_EQ(View->GetShownMenu()->actions().at(0)->text(), QStringLiteral("Revert"));
  View->GetShownMenu()->close();
}

TEST_F(ListViewTest, PaintsHeaderButtonsAndTheSelectedRowInTheSelectionColours) {
  AddItems(3);
  View->SetItemIndex(1);
  // Showing the window may have given the view the focus, which would change the selection colour.
  View->clearFocus();
  QApplication::processEvents();
  ASSERT_FALSE(View->GetHasFocus());
  QImage Image = test::Grab(*View);
  const int Header = View->HeaderHeight();
  // A raised button: highlight at the top-left, the darkest shadow at the bottom-right.
  EXPECT_EQ(Image.pixelColor(5, 0), ToQColor(clBtnHighlight));
  EXPECT_EQ(Image.pixelColor(5, Header - 1), ToQColor(cl3DDkShadow));
  EXPECT_EQ(Image.pixelColor(2, Header / 2), ToQColor(clBtnFace));
  // Inactive selection (no focus) over the whole width of row 1; row 0 stays white.
  const int Y1 = Header + View->RowHeight() + View->RowHeight() / 2;
  // Column 498 is near the right edge, clear of the short cell texts, so the pixel shows the row's
  // background.
  EXPECT_EQ(Image.pixelColor(498, Y1), ToQColor(InactiveSelectionColor()));
  EXPECT_EQ(Image.pixelColor(498, Header + 2), ToQColor(clWhite));
  // With the focus: the active colours.
  View->activateWindow();
  View->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(View->GetHasFocus());
  // The earlier image is a snapshot, so the new colours need another grab.
  Image = test::Grab(*View);
  EXPECT_EQ(Image.pixelColor(498, Y1), ToQColor(clHighlight));
}

TEST_F(ListViewTest, PressingTheHeaderDrawsItPushed) {
  // The button stays down during the grab, since releasing it would restore the raised look.
  QTest::mousePress(View.get(), Qt::LeftButton, {}, HeaderPoint(250));
  const QImage Image = test::Grab(*View);
  // x = 110 is inside the second column, and its top edge now has the dark shadow where a raised
  // button has the highlight.
  EXPECT_EQ(Image.pixelColor(110, 0), ToQColor(cl3DDkShadow));
  QTest::mouseRelease(View.get(), Qt::LeftButton, {}, HeaderPoint(250));
}

}  // namespace
}  // namespace ql
