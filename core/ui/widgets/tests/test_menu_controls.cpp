// Menus rendered from the widget-free model, the list control's selection and keys, the hint
// window's lines, and the scroll control's bars and wheel, offscreen with QTest.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/widgets/html_help.h"
#include "core/ui/widgets/menu_controls.h"
#include "offscreen_app.h"

namespace ql {
namespace {

// ---- popup menus --------------------------------------------------------------------------------

QAction* ActionOf(QMenu& Menu, const QString& Text) {
  // Looks at this menu's own entries only and returns the first match, or null. Entries of a
  // submenu are found by calling it again on that submenu, as the tests do for "More" and "Deep".
  for (QAction* Action : Menu.actions())
    if (Action->text() == Text) return Action;
  return nullptr;
}

TEST(QtPopupMenu, ShowsEntriesSubmenusAndStatesOfTheModel) {
  test::EnsureOffscreenApp();
  TQlPopupMenu Model;
  std::vector<int> Chosen;
  auto Choose = [&](TQlMenuItem& Item) { Chosen.push_back(Item.Tag); };
  Model.AddItem(u"Open", "Open", Choose, true, false, false, 1);
  Model.AddSeparator();
  // Entries added from here go into the innermost open submenu until the matching EndSubMenu, so
  // "Deep" ends up under Status and More.
  Model.BeginSubMenu(u"Status", "Status");
  // The three flags are enabled, checked and radio, followed by the tag that Choose records.
  Model.AddItem(u"New", {}, Choose, true, true, true, 10);
  Model.AddItem(u"Translated", {}, Choose, true, false, true, 11);
  Model.BeginSubMenu(u"More", {});
  Model.AddItem(u"Deep", {}, Choose, true, false, false, 20);
  Model.EndSubMenu();
  Model.EndSubMenu();
  Model.AddItem(u"Disabled", {}, Choose, false, false, false, 2);

  // The menu's actions lead back to entries of Model, so Model is declared first and destroyed
  // last.
  TQtPopupMenu Menu(Model.Items(), nullptr);
  const QList<QAction*> Actions = Menu.actions();
  // Open, the separator, Status and Disabled; the entries of the submenus do not count here.
  ASSERT_EQ(Actions.size(), 4);
  EXPECT_TRUE(Actions[1]->isSeparator());
  QAction* Status = ActionOf(Menu, QStringLiteral("Status"));
  ASSERT_NE(Status, nullptr);
  ASSERT_NE(Status->menu(), nullptr);
  QMenu& Sub = *Status->menu();
  QAction* New = ActionOf(Sub, QStringLiteral("New"));
  QAction* Translated = ActionOf(Sub, QStringLiteral("Translated"));
  ASSERT_TRUE(New && Translated);
  EXPECT_TRUE(New->isChecked());
  EXPECT_FALSE(Translated->isChecked());
  ASSERT_NE(New->actionGroup(), nullptr);
  // Neighbouring radio entries share one exclusive group, so checking one unchecks the other.
  EXPECT_EQ(New->actionGroup(), Translated->actionGroup());
  EXPECT_TRUE(New->actionGroup()->isExclusive());
  QAction* More = ActionOf(Sub, QStringLiteral("More"));
  ASSERT_TRUE(More && More->menu());
  QAction* Deep = ActionOf(*More->menu(), QStringLiteral("Deep"));
  ASSERT_NE(Deep, nullptr);
  // Comparing pointers shows that the action refers to the model's own entry and not to a copy.
  EXPECT_EQ(TQtPopupMenu::ItemOf(Deep), Model.FindPath({u"Status", u"More", u"Deep"}));
  EXPECT_FALSE(ActionOf(Menu, QStringLiteral("Disabled"))->isEnabled());

  // Choosing runs the handler with the entry, whose tag carries the value.
  Deep->trigger();
  Translated->trigger();
  // Triggering a disabled action does nothing, so its tag 2 is missing from Chosen.
  ActionOf(Menu, QStringLiteral("Disabled"))->trigger();
  EXPECT_EQ(Chosen, (std::vector<int>{20, 11}));
}

TEST(QtPopupMenu, F1OnTheHighlightedEntryOpensTheTopicOfItsKeyword) {
  test::EnsureOffscreenApp();
  auto Help = std::make_unique<TQlHtmlHelp>();
  Help->FileName = std::string(QL_TEST_DATA) + "/help/help.chm";
  std::vector<WideString> Errors;
  Help->ReportError = [&](const WideString& Message) { Errors.push_back(Message); };
  // The lookup takes two steps: the keyword "PrintCommand" gives the context number 7, and 7 gives
  // the topic "printing".
  Help->AddKeyword("PrintCommand", 7);
  Help->AddTopic(u"printing", 7);
  // Ownership moves into SetHelpIndex on the next line, so a plain pointer is kept for looking at
  // the browser. It must not be used once the index is replaced.
  TQlHtmlHelp* Index = Help.get();
  SetHelpIndex(std::move(Help));

  TQlPopupMenu Model;
  // Entries with handlers: an entry without one is disabled and cannot be highlighted.
  Model.AddItem(u"Print", "PrintCommand", [](TQlMenuItem&) {});
  Model.AddItem(u"Other", "NotListed", [](TQlMenuItem&) {});
  TQtPopupMenu Menu(Model.Items(), nullptr);
  Menu.popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Menu));
  // F1 acts on the highlighted entry, so one is made active before each key press.
  Menu.setActiveAction(Menu.actions().at(0));
  QTest::keyClick(&Menu, Qt::Key_F1);
  ASSERT_NE(Index->Browser(), nullptr);
  EXPECT_TRUE(Index->Browser()->toPlainText().contains(QStringLiteral("Printing pages")));
  EXPECT_TRUE(Errors.empty());
  // A keyword the map does not list names its topic itself; this help file lacks it.
  Menu.setActiveAction(Menu.actions().at(1));
  QTest::keyClick(&Menu, Qt::Key_F1);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(WideToUtf8(Errors[0]), "Unknown topic: " + std::string(QL_TEST_DATA) + "/help/help.chm->NotListed.htm");
  Menu.close();
  // The index is global and its ReportError refers to the local Errors, so it is removed before
  // this test returns.
  SetHelpIndex(nullptr);
}

TEST(QtPopupMenu, ShortCutsStandBesideTheirEntries) {
  test::EnsureOffscreenApp();
  TQlPopupMenu Model;
  // The last argument holds a key code in its low byte and modifiers in the bits above: 0x4000 |
  // 'C' is Ctrl+C, and 0x71 alone is F2.
  Model.AddItem(u"Copy", "Copy", nullptr, true, false, false, 0, 0x4000 | 'C');
  Model.AddItem(u"Rename", "Rename", nullptr, true, false, false, 0, 0x71);
  Model.AddItem(u"Delete", "Delete", nullptr, true, false, false, 0, 0x2000 | 0x8000 | 0x2E);
  Model.AddItem(u"Plain", "Plain", nullptr);
  Model.AddItem(u"Odd", "Odd", nullptr, true, false, false, 0, 0xFF);
  TQtPopupMenu Menu(Model.Items(), nullptr);
  const QList<QAction*> Actions = Menu.actions();
  ASSERT_EQ(Actions.size(), 5);
  EXPECT_EQ(Actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  // Qt can leave shortcuts out of context menus, so having one set is not enough for it to be
  // seen.
  EXPECT_TRUE(Actions[0]->isShortcutVisibleInContextMenu());
  EXPECT_EQ(Actions[1]->shortcut(), QKeySequence(Qt::Key_F2));
  EXPECT_EQ(Actions[2]->shortcut(), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Delete));
  EXPECT_TRUE(Actions[3]->shortcut().isEmpty());
  EXPECT_TRUE(Actions[4]->shortcut().isEmpty()) << "a key without a Qt key shows nothing";
}

// ---- list control -------------------------------------------------------------------------------

class TFixedList : public TMyListControl {
 public:
  // Tests write Count directly and the control is not told, so they call a method that reads it
  // again afterwards, such as SetItemIndex or UpdateScrollBars.
  int Count = 0;
  int Height = 18;
  // Indexes pile up over all paints; a test interested in one paint clears the list first.
  std::vector<int> Drawn;
  int GetItemCount() const override { return Count; }
  int GetItemHeight(int) const override { return Height; }
  // Nothing is painted here, so the pixels of a row show just the background that the control
  // itself fills in.
  void DrawItem(QPainter&, int Index, int, int, int, int, bool, bool) override { Drawn.push_back(Index); }
};

class ListControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureOffscreenApp();
    List = std::make_unique<TFixedList>();
    List->SetBorderKind(0);
    List->Count = 100;
    // Ten items of 20 pixels (18 and a margin above and below) fill the page.
    List->resize(200, 200);
    List->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(List.get()));
  }
  std::unique_ptr<TFixedList> List;
};

TEST_F(ListControlTest, SelectionIsClampedToTheItems) {
  struct TCase {
    const char* Name;
    int Count, Index, Expected;
  };
  // Indexes are clamped into 0 to Count - 1, so 500 of 100 items becomes 99. An empty list has no
  // valid index and gives -1.
  const TCase Cases[] = {
      {"BelowZeroSelectsTheFirst", 100, -5, 0},
      {"BeyondTheEndSelectsTheLast", 100, 500, 99},
      {"NoItemsNoSelection", 0, 3, -1},
  };
  for (const TCase& C : Cases) {
    List->Count = C.Count;
    List->SetItemIndex(C.Index);
    EXPECT_EQ(List->GetItemIndex(), C.Expected) << C.Name;
  }
}

TEST_F(ListControlTest, PagesKeepOneItemOfThePreviousPage) {
  ASSERT_EQ(List->GetPageDownSize(0), 10);
  List->SetItemIndex(25);
  QTest::keyClick(List.get(), Qt::Key_PageUp);
  // A page holds 10 items and one is kept in view, so the step is 9: 25 - 9 = 16, and Page Down
  // returns to 25.
  EXPECT_EQ(List->GetItemIndex(), 16);
  QTest::keyClick(List.get(), Qt::Key_PageDown);
  EXPECT_EQ(List->GetItemIndex(), 25);
  QTest::keyClick(List.get(), Qt::Key_End);
  EXPECT_EQ(List->GetItemIndex(), 99);
  // The last page starts at 100 - 10 = 90.
  EXPECT_EQ(List->GetTopRow(), 90);
  EXPECT_TRUE(List->GetVertScrollBarVisible());
}

TEST_F(ListControlTest, ClickSelectsTheItemUnderThePointFromTheTopRow) {
  List->SetTopRow(30);
  QTest::mouseClick(List.get(), Qt::LeftButton, {}, QPoint(50, 45));
  // y = 45 falls into the third row of the page, as 45 / 20 = 2, and 30 + 2 = 32.
  EXPECT_EQ(List->GetItemIndex(), 32);
  EXPECT_EQ(List->ItemAtY(100000), -1);
  EXPECT_EQ(List->GetFirstItemHeight(), 20);
}

TEST_F(ListControlTest, PaintsFromTheTopRowWithTheSelectionColours) {
  List->SetItemIndex(2);
  // Drops the indexes recorded while the window was first shown.
  List->Drawn.clear();
  const QImage Image = test::Grab(*List);
  ASSERT_FALSE(List->Drawn.empty());
  EXPECT_EQ(List->Drawn.front(), 0);
  // Ten rows fill the page; the limit shows that painting stops near its end instead of running
  // through all 100 items.
  EXPECT_LE(List->Drawn.size(), 12u);
  // ActiveSelection is on by default: active colours even without the focus.
  EXPECT_EQ(Image.pixelColor(100, 2 * 20 + 10), ToQColor(clHighlight));
  EXPECT_EQ(Image.pixelColor(100, 10), ToQColor(clWhite));
  List->clearFocus();
  List->SetActiveSelection(false);
  List->HideInactiveSelection = true;
  // With ActiveSelection off, no focus and HideInactiveSelection on, row 2 looks like an
  // unselected one.
  EXPECT_EQ(test::Grab(*List).pixelColor(100, 2 * 20 + 10), ToQColor(clWhite));
}

// ---- scroll control -----------------------------------------------------------------------------

void Wheel(QWidget& Widget, int Notches) {
  // Qt reports 120 units of angle for one notch, positive when scrolling up. All notches travel in
  // a single event, so 5 is sent as 600.
  QWheelEvent Event(QPointF(10, 10), Widget.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120 * Notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&Widget, &Event);
  EXPECT_TRUE(Event.isAccepted());
}

TEST_F(ListControlTest, WheelStepsAndBarsFollowTheContent) {
  int Ups = 0;
  List->OnMouseWheelUp = [&] { ++Ups; };
  Wheel(*List, -1);
  EXPECT_EQ(List->GetTopRow(), 3);
  Wheel(*List, -2);
  // One notch moves three rows: 3 after the first, then 3 + 2 * 3 = 9.
  EXPECT_EQ(List->GetTopRow(), 9);
  Wheel(*List, 5);
  // 9 - 5 * 3 = -6 is clamped to 0.
  EXPECT_EQ(List->GetTopRow(), 0);
  // The handler runs once for each notch, even when they arrive in one event or the top is already
  // reached.
  EXPECT_EQ(Ups, 5);
  EXPECT_EQ(List->VertScrollBar()->value(), 0);
  List->SetTopRow(40);
  EXPECT_EQ(List->VertScrollBar()->value(), 40);
  EXPECT_EQ(List->VertScrollBar()->pageStep(), 10);
  // The bar's own buttons go through the same clamping.
  List->VertScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(List->GetTopRow(), 89);  // one above the greatest, as a scroll to the bottom does
  // A page larger than the content: nothing to scroll, no bar.
  List->Count = 5;
  List->SetTopRow(3);
  EXPECT_EQ(List->GetTopRow(), 0);
  // Count was assigned directly, so the bars are brought up to date by hand. Five items of 20
  // pixels take 100 of the 200 available.
  List->UpdateScrollBars();
  EXPECT_FALSE(List->GetVertScrollBarVisible());
  EXPECT_FALSE(List->VertScrollBar()->isVisible());
  // No content at all.
  List->Count = 0;
  // Even an empty list has to accept the event, which Wheel checks.
  Wheel(*List, -1);
  EXPECT_EQ(List->GetTopRow(), 0);
}

// A window with a list and another control that takes the focus, active.
struct TFocusWindow {
  QWidget Window;
  TFixedList* List = new TFixedList;
  QWidget* Other = new QWidget;
  TFocusWindow() {
    // The window becomes the Qt parent of both children and deletes them, so nothing else may own
    // them.
    List->setParent(&Window);
    Other->setParent(&Window);
    List->setGeometry(0, 0, 100, 100);
    Other->setGeometry(0, 100, 100, 20);
    // A plain QWidget has no focus policy, and Tab would pass over it.
    Other->setFocusPolicy(Qt::StrongFocus);
    List->Count = 5;
    Window.resize(100, 120);
    Window.show();
    // Focus checks need an active window, so the constructor waits for activation.
    Window.activateWindow();
    (void)QTest::qWaitForWindowActive(&Window);
  }
};

TEST(FocusControl, LeftAndRightButtonsTakeTheFocusTheMiddleOneDoesNot) {
  test::EnsureOffscreenApp();
  TFocusWindow W;
  struct TCase {
    Qt::MouseButton Button;
    bool Focus;
  };
  for (const TCase& C : {TCase{Qt::MiddleButton, false}, TCase{Qt::LeftButton, true}, TCase{Qt::RightButton, true}}) {
    // Each case starts with the focus elsewhere; otherwise one left by an earlier click would pass
    // for the result of this one.
    W.Other->setFocus();
    ASSERT_TRUE(W.Other->hasFocus());
    QTest::mouseClick(W.List, C.Button, {}, QPoint(20, 20));
    // A popup left open would catch the mouse press of the next case.
    if (W.List->GetShownMenu()) W.List->GetShownMenu()->close();
    EXPECT_EQ(W.List->hasFocus(), C.Focus) << C.Button;
    EXPECT_EQ(W.List->GetHasFocus(), C.Focus) << C.Button;
  }
}

TEST(FocusControl, WantTabsKeepsTabInTheControl) {
  test::EnsureOffscreenApp();
  TFocusWindow W;
  W.List->setFocus();
  ASSERT_TRUE(W.List->hasFocus()) << QApplication::activeWindow();
  W.List->SetWantTabs(true);
  QTest::keyClick(W.List, Qt::Key_Tab);
  EXPECT_TRUE(W.List->hasFocus());
  W.List->SetWantTabs(false);
  QTest::keyClick(W.List, Qt::Key_Tab);
  // With WantTabs off, Tab moves on to the next widget that accepts it, which is Other.
  EXPECT_TRUE(W.Other->hasFocus());
}

// ---- menu control -------------------------------------------------------------------------------

class TCommandList : public TFixedList {
 public:
  std::vector<std::pair<int, int>> Points;
  void FillPopupMenuAt(TQlPopupMenu& Menu, int X, int Y) override {
    Points.emplace_back(X, Y);
    Menu.AddItem(u"At point", {}, nullptr);
    // The base method adds the general entries through FillPopupMenu, so calling it last puts them
    // below the entry for the point.
    TMyListControl::FillPopupMenuAt(Menu, X, Y);
  }
  void FillPopupMenu(TQlPopupMenu& Menu) override { Menu.AddItem(u"General", {}, nullptr); }
};

TEST(MenuControl, RightReleaseBuildsAFreshMenuForThePoint) {
  test::EnsureOffscreenApp();
  TCommandList List;
  List.Count = 3;
  List.resize(100, 100);
  List.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&List));
  QTest::mouseClick(&List, Qt::RightButton, {}, QPoint(30, 40));
  // The second click shows that entries are not carried over: the menu ends with two entries, not
  // four.
  QTest::mouseClick(&List, Qt::RightButton, {}, QPoint(31, 41));
  EXPECT_EQ(List.Points, (std::vector<std::pair<int, int>>{{30, 40}, {31, 41}}));
  ASSERT_NE(List.GetShownMenu(), nullptr);
  QStringList Texts;
  for (QAction* Action : List.GetShownMenu()->actions()) Texts << Action->text();
  EXPECT_EQ(Texts, (QStringList{QStringLiteral("At point"), QStringLiteral("General")}));
  List.GetShownMenu()->close();
}

// ---- hint window --------------------------------------------------------------------------------

TEST(HintWindow, DrawsLinesFromTheMarginOneLineHeightApart) {
  test::EnsureOffscreenApp();
  TMyHintWindow Hint;
  QFont Font = Hint.font();
  Font.setPixelSize(10);
  Hint.setFont(Font);
  Hint.LineHeight = 14;
  Hint.Lines = {u"", u"MMMM"};  // only the second line has ink
  Hint.resize(80, 40);
  const QImage Image = test::Grab(Hint);
  // The frame: silver left and top, black right and bottom.
  EXPECT_EQ(Image.pixelColor(0, 10), ToQColor(clSilver));
  EXPECT_EQ(Image.pixelColor(10, 0), ToQColor(clSilver));
  EXPECT_EQ(Image.pixelColor(79, 10), ToQColor(clBlack));
  EXPECT_EQ(Image.pixelColor(10, 39), ToQColor(clBlack));
  EXPECT_EQ(Image.pixelColor(2, 2), ToQColor(clInfoBk));
  // Rows are scanned from the top, inside the one-pixel frame, so the first pixel unlike the
  // background gives the highest ink. If nothing was drawn it stays -1 and the check against 18
  // fails.
  int FirstInk = -1;
  for (int Y = 1; Y < 39 && FirstInk < 0; ++Y)
    for (int X = 1; X < 79; ++X)
      if (Image.pixelColor(X, Y) != ToQColor(clInfoBk)) {
        FirstInk = Y;
        break;
      }
  // The second line's box starts 4 + 14 = 18 pixels below the top.
  EXPECT_GE(FirstInk, 18);
  EXPECT_LT(FirstInk, 18 + 14);
}

}  // namespace
}  // namespace ql
