// The layout editor on a small form: drags in each mode, snapping, selection within one parent,
// keys, read-only views, the popup commands and bad layouts (outside the form, deep nesting).
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "core/ui/widgets/tests/offscreen_app.h"
#include "forms/tests/forms_test_support.h"

#include "forms/standard_controls.h"
#include "forms/ui/form_editor.h"
#include "forms/ui/painting.h"
#include "forms/ui/windows_look.h"

namespace ql::testforms {
namespace {

// A form whose scale a test can change at will, the same on both axes. Units is a plain field that
// notifies nobody, so a new value takes effect because the editor asks the form again at each
// conversion.
class TScaledForm : public TRadForm {
  QL_CLASS(TScaledForm, TRadForm)

 public:
  double GetUnitsPerPixelX() const override { return Units; }
  double GetUnitsPerPixelY() const override { return Units; }
  double Units = 2.0;
};

// A button that notes what the view tells it.
class TProbeButton : public TRadButton {
  QL_CLASS(TProbeButton, TRadButton)

 public:
  // The overrides just record and do not call the inherited methods, so Events shows what the view
  // sent and in what order.
  void Selected() override { Events.push_back("selected"); }
  void Deselected() override { Events.push_back("deselected"); }
  // Key and Shift are noted as numbers: Ctrl+Right arrives as "down 39 4", where 39 is the Windows
  // virtual key code and 4 the Ctrl bit. Key is passed by reference and left as it is, and the
  // view goes on to handle the arrow itself.
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    Events.push_back("down " + std::to_string(Key) + " " + std::to_string(Shift));
  }
  void KeyPress(WideChar& Key) override { Events.push_back("press " + WideToUtf8(WideString(1, Key))); }
  // The position is noted as it comes, in view pixels, so it can be compared with Centre(). The
  // left button counts as 0 and Shift as bit 1.
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    Events.push_back("mouse down " + std::to_string(Button) + " " + std::to_string(Shift) + " " + std::to_string(X) +
                     " " + std::to_string(Y));
  }
  void MouseUp(TMouseButton Button, TShiftState, int32_t, int32_t) override {
    Events.push_back("mouse up " + std::to_string(Button));
  }
  std::vector<std::string> Events;
};

// Creates a control, names it and hands its ownership to Parent. The returned pointer is a plain
// observer that stays valid as long as the parent keeps the child. Bounds are in the parent's
// coordinates, so a button at left 5 in a panel at left 20 reports 5, not 25.
template <class T>
T* AddControl(TGraph& Parent, const char16_t* Name, int32_t L, int32_t T_, int32_t W, int32_t H) {
  auto Component = CreateComponent<T>();
  Component->SetName(Name);
  T* Raw = Parent.AddChild(std::move(Component));
  Raw->SetBounds(L, T_, W, H);
  return Raw;
}

// The centre in view pixels, which is what the simulated mouse events need. It includes the margin
// and the scroll position, so it has to be asked for again once the control has moved or the view
// has scrolled.
QPoint Centre(const TGraph& G) { return {G.GetViewCenterX(), G.GetViewCenterY()}; }

// Shows a 300 x 220 form in a 400 x 300 editor, which leaves empty view to the right of the form
// and below it for rubber bands. Button1 and Button3 share Panel1 while Button2 stands on the form
// itself, so that selection across two parents can be tried. The tests work by sending mouse and
// key events to Editor and reading the controls' bounds afterwards.
class GraphView : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Qt needs its application object before the first widget is built, so this comes ahead of the
    // editor.
    test::EnsureOffscreenApp();
    RegisterWindowsLook();
    RegisterFormPainting();
    Form = CreateComponent<TRadForm>();
    Form->SetName(u"Form1");
    Form->SetBounds(0, 0, 300, 220);
    Panel = AddControl<TRadPanel>(*Form, u"Panel1", 20, 30, 120, 100);
    Button1 = AddControl<TRadButton>(*Panel, u"Button1", 5, 6, 50, 20);
    Button3 = AddControl<TRadButton>(*Panel, u"Button3", 60, 40, 40, 20);
    Button2 = AddControl<TRadButton>(*Form, u"Button2", 160, 30, 60, 24);
    Editor = std::make_unique<TRadFormEditor>();
    Editor->resize(400, 300);
    // The editor gets a plain pointer; the fixture keeps ownership of the form.
    Editor->SetForm(Form.get());
    // Hooked up last, so nothing that happens while the form is being attached is counted.
    Editor->OnChange = [this](TGraphView&) { ++Changes; };
  }
  void TearDown() override {
    // The editor goes before the form it points to, and the looks are unregistered once neither
    // exists.
    Editor.reset();
    Form.reset();
    UnregisterFormPainting();
    UnregisterWindowsLook();
    // Leaves the look registry empty for the next test, since registering a name that is already
    // there throws.
    UnregisterLooks();
    FormsTest::TearDown();
  }
  void Click(const QPoint& P, Qt::KeyboardModifiers Keys = {}) {
    QTest::mousePress(Editor.get(), Qt::LeftButton, Keys, P);
    QTest::mouseRelease(Editor.get(), Qt::LeftButton, Keys, P);
  }
  // One press, one move straight to the end point, one release there. Keys go with the press and
  // the release; QTest's mouse move takes no modifiers.
  void Drag(const QPoint& From, const QPoint& To, Qt::KeyboardModifiers Keys = {}) {
    QTest::mousePress(Editor.get(), Qt::LeftButton, Keys, From);
    QTest::mouseMove(Editor.get(), To);
    QTest::mouseRelease(Editor.get(), Qt::LeftButton, Keys, To);
  }
  // Sets the same step on both axes. Tests that expect exact pixel distances switch snapping off
  // first, because a snapped move differs from the pointer's.
  void SetSnap(bool Snap, int32_t Step = 8) {
    TGraphGrid G;
    G.Snap = Snap;
    G.CX = G.CY = Step;
    Editor->SetGrid(G);
  }

  std::unique_ptr<TRadForm> Form;
  // The controls belong to Form, so these pointers dangle once it is reset.
  TRadPanel* Panel = nullptr;
  TRadButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
  std::unique_ptr<TRadFormEditor> Editor;
  int Changes = 0;
};

TEST_F(GraphView, FormIsShownEightPixelsFromThePictureCorner) {
  EXPECT_EQ(Form->GetViewLeft(), 8);
  EXPECT_EQ(Form->GetViewTop(), 8);
  // The margin is on both sides: 8 + 300 + 8 = 316.
  EXPECT_EQ(Editor->GetPicture().GetWidth(), 16 + 300);
  EXPECT_EQ(Editor->GetPicture().GetChild(0), Form.get());
}

TEST_F(GraphView, EachDragModeChangesWhatItShould) {
  SetSnap(false);
  // Move: the selection follows the pointer by the same amount.
  const QPoint From = Centre(*Button2);
  // The mode is settled by the press alone, before the pointer has moved: on a control's inside it
  // is a move, on a tracker a resize, on empty view a rubber band.
  QTest::mousePress(Editor.get(), Qt::LeftButton, {}, From);
  EXPECT_EQ(Editor->GetDragMode(), dmMove);
  QTest::mouseMove(Editor.get(), From + QPoint(13, 7));
  EXPECT_EQ(Button2->GetLeft(), 160);  // only the feedback moves while dragging
  QTest::mouseRelease(Editor.get(), Qt::LeftButton, {}, From + QPoint(13, 7));
  EXPECT_EQ(Editor->GetDragMode(), dmNone);
  EXPECT_EQ(Editor->GetFeedback(), nullptr);
  // 160 + 13 and 30 + 7; the new place is written at the release.
  EXPECT_EQ(Button2->GetLeft(), 173);
  EXPECT_EQ(Button2->GetTop(), 37);
  EXPECT_EQ(Changes, 1);

  // Resize: tracker 5 at the bottom-right corner.
  const QPoint Corner(Button2->GetViewRight(), Button2->GetViewBottom());
  QTest::mousePress(Editor.get(), Qt::LeftButton, {}, Corner);
  EXPECT_EQ(Editor->GetDragMode(), dmResize);
  QTest::mouseMove(Editor.get(), Corner + QPoint(20, 10));
  // The opposite corner stays put, so the pointer's way goes wholly into the size: 60 + 20 = 80
  // wide and 24 + 10 = 34 high.
  QTest::mouseRelease(Editor.get(), Qt::LeftButton, {}, Corner + QPoint(20, 10));
  EXPECT_EQ(Button2->GetLeft(), 173);
  EXPECT_EQ(Button2->GetWidth(), 80);
  EXPECT_EQ(Button2->GetHeight(), 34);

  // Resize past the opposite corner: the rectangle comes out normalized.
  const QPoint TopLeft(Button2->GetViewLeft(), Button2->GetViewTop());
  QTest::mousePress(Editor.get(), Qt::LeftButton, {}, QPoint(Button2->GetViewRight(), Button2->GetViewBottom()));
  QTest::mouseMove(Editor.get(), TopLeft - QPoint(10, 10));
  QTest::mouseRelease(Editor.get(), Qt::LeftButton, {}, TopLeft - QPoint(10, 10));
  // The left edge was at 173 and the dragged corner ends 10 pixels to its left, so the rectangle
  // runs from 163 to 173. Without normalizing, the width would be -10.
  EXPECT_EQ(Button2->GetLeft(), 163);
  EXPECT_EQ(Button2->GetWidth(), 10);
  EXPECT_EQ(Button2->GetHeight(), 10);

  // Rubber band from outside the form over it, in both directions: the form is selected.
  for (const auto& [A, B] : {std::pair{QPoint(390, 290), QPoint(200, 200)}, std::pair{QPoint(200, 200), QPoint(390, 290)}}) {
    Editor->ClearSelection();
    // The form covers view pixels 8 to 308 across and 8 to 228 down, so (390, 290) is empty view.
    // The press and release without a move check the mode by itself.
    QTest::mousePress(Editor.get(), Qt::LeftButton, {}, QPoint(390, 290));
    EXPECT_EQ(Editor->GetDragMode(), dmRubberBand);
    QTest::mouseRelease(Editor.get(), Qt::LeftButton, {}, QPoint(390, 290));
    // (200, 200) is on the form but clear of its controls, so the second pass starts over the form
    // and ends outside it. Both passes must leave the same selection.
    Drag(A, B);
    ASSERT_EQ(Editor->GetSelection().Count(), 1);
    EXPECT_EQ(Editor->GetSelected(), Form.get());
  }
}

TEST_F(GraphView, MovesSnapToTheGrid) {
  SetSnap(true);
  const QPoint From = Centre(*Button2);
  const QPoint To = From + QPoint(13, 3);
  Drag(From, To);
  // Both ends snap (design units are view pixels here): the move is the distance between the
  // snapped points.
  const int32_t DX = GridRound(To.x(), 8) - GridRound(From.x(), 8);
  // Button2's centre is at view (198, 50) and the pointer ends at (211, 53). Across, 198 and 211
  // round to 200 and 208; down, 50 and 53 round to 48 and 56. Moves of 13 and 3 pixels thus both
  // become 8.
  const int32_t DY = GridRound(To.y(), 8) - GridRound(From.y(), 8);
  EXPECT_EQ(Button2->GetLeft(), 160 + DX);
  EXPECT_EQ(Button2->GetTop(), 30 + DY);

  // Resizing snaps the dragged edge to the grid in absolute units.
  const QPoint Corner(Button2->GetViewRight(), Button2->GetViewBottom());
  Drag(Corner, Corner + QPoint(11, 5));
  // After the move the corner is at (236, 70). The pointer ends at (247, 75), which rounds to
  // (248, 72). Absolute units count from the picture's corner, margin included, so they match view
  // pixels while nothing is scrolled.
  EXPECT_EQ(Button2->GetAbsRight(), GridRound(Corner.x() + 11, 8));
  EXPECT_EQ(Button2->GetAbsBottom(), GridRound(Corner.y() + 5, 8));

  // Align To Grid from the popup rounds the bounds.
  Button2->SetBounds(161, 29, 61, 23);
  // Position and size are each rounded to the nearest multiple of 8 on their own: 161 to 160, 29
  // to 32, 61 to 64, 23 to 24.
  Editor->AlignSelectionToGrid();
  EXPECT_EQ(Button2->GetLeft(), 160);
  EXPECT_EQ(Button2->GetTop(), 32);
  EXPECT_EQ(Button2->GetWidth(), 64);
  EXPECT_EQ(Button2->GetHeight(), 24);
}

TEST_F(GraphView, KeysAndMouseReachTheSelectedGraph) {
  SetSnap(false);
  auto* Probe = AddControl<TProbeButton>(*Form, u"Probe", 20, 160, 60, 24);
  const QPoint At = Centre(*Probe);
  // The graph hears of the mouse press before it is told that it is selected, and the expected
  // list below depends on that order.
  Click(At, Qt::ShiftModifier);
  QTest::keyClick(Editor.get(), Qt::Key_A);
  // QTest presses the modifier as a key of its own, hence "down 17 4" ahead of "down 39 4".
  // Neither key yields a character, so no "press" entry follows them.
  QTest::keyClick(Editor.get(), Qt::Key_Right, Qt::ControlModifier);
  Click(QPoint(Form->GetViewRight() + 4, Form->GetViewBottom() + 4));  // nothing there: the selection clears
  using V = std::vector<std::string>;
  EXPECT_EQ(Probe->Events, (V{"mouse down 0 1 " + std::to_string(At.x()) + " " + std::to_string(At.y()), "selected",
                              "mouse up 0", "down 65 0", "press a", "down 17 4", "down 39 4", "deselected"}));
  EXPECT_EQ(Probe->GetLeft(), 21) << "the view moved it as well";

  // Read-only, key downs stop at the view; characters still reach the graph.
  Probe->Events.clear();
  // This click comes before the view turns read-only. The earlier click beside the form deselected
  // the probe, so "selected" is sent again.
  Click(Centre(*Probe));
  Editor->SetReadOnly(true);
  QTest::keyClick(Editor.get(), Qt::Key_B);
  // There is no "down 66" in front of "press b": that is the key down the view kept to itself.
  EXPECT_EQ(Probe->Events, (V{"mouse down 0 0 " + std::to_string(Centre(*Probe).x()) + " " +
                                  std::to_string(Centre(*Probe).y()),
                              "selected", "mouse up 0", "press b"}));
}

TEST_F(GraphView, SelectionKeepsToOneParent) {
  Click(Centre(*Button1));
  EXPECT_EQ(Editor->GetSelected(), Button1);
  Click(Centre(*Button2), Qt::ControlModifier);  // another parent: refused
  EXPECT_EQ(Editor->GetSelection().Count(), 1);
  // Button3 shares Panel1 with Button1, so it may join the selection that Button2 could not.
  Click(Centre(*Button3), Qt::ControlModifier);
  EXPECT_EQ(Editor->GetSelection().Count(), 2);
  EXPECT_EQ(Editor->GetSelection().GetParent(), Panel);
  // Shift-click on a selected control takes it out and still moves the rest.
  SetSnap(false);
  // The press lands on Button1 and drops it from the selection, yet the drag goes on with what is
  // left: Button3 goes from 40 to 44 while Button1 stays at 6.
  Drag(Centre(*Button1), Centre(*Button1) + QPoint(0, 4), Qt::ShiftModifier);
  EXPECT_FALSE(Editor->IsSelected(Button1));
  EXPECT_EQ(Button1->GetTop(), 6);
  EXPECT_EQ(Button3->GetTop(), 44);
  // A plain click elsewhere starts afresh.
  Click(Centre(*Button2));
  EXPECT_EQ(Editor->GetSelected(), Button2);
}

TEST_F(GraphView, GridRowSelectsItsControlAlone) {
  Click(Centre(*Button1));
  Click(Centre(*Button3), Qt::ControlModifier);
  ASSERT_EQ(Editor->GetSelection().Count(), 2);
  // A null row is enough, as the selection depends on the control that reports the change. Button2
  // replaces both selected buttons although it has another parent.
  Button2->RowChanged(nullptr);  // the translation grid went to one of Button2's rows
  EXPECT_EQ(Editor->GetSelected(), Button2);
}

TEST_F(GraphView, ArrowKeysMoveWithCtrlAndResizeWithShift) {
  Click(Centre(*Button2));
  // Starts the count afresh after the click, so the check at the end concerns the keys alone.
  Changes = 0;
  // The rows build on one another: each gives the bounds after its key and those above it, with no
  // reset in between. The height of 25 from Shift+Down therefore stays to the end, and the order
  // of the rows matters.
  struct {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Keys;
    int32_t Left, Top, Width, Height;
  } const Rows[] = {
      {"Ctrl+Right moves right", Qt::Key_Right, Qt::ControlModifier, 161, 30, 60, 24},
      {"Ctrl+Down moves down", Qt::Key_Down, Qt::ControlModifier, 161, 31, 60, 24},
      {"Ctrl+Left moves back", Qt::Key_Left, Qt::ControlModifier, 160, 31, 60, 24},
      {"Ctrl+Up moves up", Qt::Key_Up, Qt::ControlModifier, 160, 30, 60, 24},
      {"Shift+Right widens", Qt::Key_Right, Qt::ShiftModifier, 160, 30, 61, 24},
      {"Shift+Down heightens", Qt::Key_Down, Qt::ShiftModifier, 160, 30, 61, 25},
      {"Shift+Left narrows", Qt::Key_Left, Qt::ShiftModifier, 160, 30, 60, 25},
      {"a plain arrow changes nothing", Qt::Key_Right, Qt::NoModifier, 160, 30, 60, 25},
  };
  for (const auto& Row : Rows) {
    QTest::keyClick(Editor.get(), Row.Key, Row.Keys);
    EXPECT_EQ(Button2->GetLeft(), Row.Left) << Row.Name;
    EXPECT_EQ(Button2->GetTop(), Row.Top) << Row.Name;
    EXPECT_EQ(Button2->GetWidth(), Row.Width) << Row.Name;
    EXPECT_EQ(Button2->GetHeight(), Row.Height) << Row.Name;
  }
  EXPECT_EQ(Changes, 0);  // keyboard moves do not mark the view modified
}

TEST_F(GraphView, ReadOnlyViewSelectsButNeverMoves) {
  Editor->SetReadOnly(true);
  SetSnap(false);
  const QPoint From = Centre(*Button2);
  // The same kind of drag moves the button in a writable view; here just the selection part of the
  // press takes effect.
  Drag(From, From + QPoint(30, 30));
  EXPECT_EQ(Editor->GetSelected(), Button2);  // the press still selects
  EXPECT_EQ(Button2->GetLeft(), 160);
  EXPECT_EQ(Button2->GetTop(), 30);
  const QPoint Corner(Button2->GetViewRight(), Button2->GetViewBottom());
  Drag(Corner, Corner + QPoint(20, 20));
  EXPECT_EQ(Button2->GetWidth(), 60);
  // The keyboard is a second way to move and resize, so it is tried apart from the mouse.
  QTest::keyClick(Editor.get(), Qt::Key_Right, Qt::ControlModifier);
  QTest::keyClick(Editor.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Button2->GetLeft(), 160);
  EXPECT_EQ(Button2->GetWidth(), 60);
  // No layout commands; the form editor's own entry stays.
  TQlPopupMenu& Menu = Editor->BuildPopupMenu(From.x(), From.y());
  // FindPath gives null for an entry that is not in the menu, which tells a missing command from a
  // disabled one.
  EXPECT_EQ(Menu.FindPath({u"Bring to Front"}), nullptr);
  EXPECT_EQ(Menu.FindPath({u"Position"}), nullptr);
  EXPECT_NE(Menu.FindPath({u"Options..."}), nullptr);
  // Trackers are drawn grey.
  const QImage Shot = test::Grab(*Editor);
  // The mask drops the alpha byte. A tracker sits on each corner tested, so the control's top-left
  // pixel shows its colour; in a writable view it is black.
  EXPECT_EQ(Shot.pixel(Button2->GetViewLeft(), Button2->GetViewTop()) & 0xFFFFFF, 0x808080u);
}

// The figure of a drag is drawn over the picture until the button is released: a dotted band.
TEST_F(GraphView, RubberBandIsDrawnDottedWhileTheButtonIsDown) {
  // The band is drawn to the right of the form, over the picture's plain background, so the pixel
  // row examined below holds nothing but the band's edge.
  EXPECT_EQ(Editor->GetPicture().GetColor(), Editor->GetViewColor());
  const QPoint From(330, 20), To(380, 120);
  QTest::mousePress(Editor.get(), Qt::LeftButton, {}, From);
  QTest::mouseMove(Editor.get(), To);
  ASSERT_EQ(Editor->GetDragMode(), dmRubberBand);
  const QImage During = test::Grab(*Editor);
  // Counts the colour changes between neighbours along y = 20, the band's top edge, just inside
  // its two ends. A solid line or a plain background gives 0 and a dotted line gives many,
  // whatever its colours. The name hides the fixture's Changes counter within this test.
  auto Changes = [](const QImage& I) {
    int N = 0;
    for (int X = 332; X < 378; ++X) N += (I.pixel(X, 20) & 0xFFFFFF) != (I.pixel(X + 1, 20) & 0xFFFFFF);
    return N;
  };
  EXPECT_GT(Changes(During), 10);
  QTest::mouseRelease(Editor.get(), Qt::LeftButton, {}, To);
  EXPECT_EQ(Changes(test::Grab(*Editor)), 0);
}

TEST_F(GraphView, TrackersAndPopupCommandsOfASelectedControl) {
  Click(Centre(*Button2));
  const QImage Shot = test::Grab(*Editor);
  EXPECT_EQ(Shot.pixel(Button2->GetViewLeft(), Button2->GetViewTop()) & 0xFFFFFF, 0x000000u);
  // The middle of the right edge has a tracker too, not just the corners.
  EXPECT_EQ(Shot.pixel(Button2->GetViewRight(), Button2->GetViewCenterY()) & 0xFFFFFF, 0x000000u);
  TQlPopupMenu& Menu = Editor->BuildPopupMenu(Centre(*Button2).x(), Centre(*Button2).y());
  // FindPath takes the captions from the outer menu inwards. These entries must exist before the
  // lines below may look at their Enabled field.
  ASSERT_NE(Menu.FindPath({u"Position", u"Align To Grid"}), nullptr);
  ASSERT_NE(Menu.FindPath({u"Position", u"Size..."}), nullptr);
  // Commands without an action of their own are offered disabled.
  EXPECT_FALSE(Menu.FindPath({u"Position", u"Size..."})->Enabled);
  EXPECT_FALSE(Menu.FindPath({u"Position", u"Align..."})->Enabled);
  EXPECT_FALSE(Menu.FindPath({u"Options..."})->Enabled);
  ASSERT_NE(Menu.FindPath({u"Send to Back"}), nullptr);
  Menu.FindPath({u"Send to Back"})->Click();
  // Index 0 is the back and the last index the front, so the commands work by changing the child
  // order.
  EXPECT_EQ(Button2->GetIndex(), 0);
  Menu.FindPath({u"Bring to Front"})->Click();
  EXPECT_EQ(Button2->GetIndex(), Form->GetChildCount() - 1);
}

TEST_F(GraphView, DragBeyondTheParentHoldsThePointerAtItsEdge) {
  SetSnap(false);
  const QPoint From = Centre(*Button1);
  QTest::mousePress(Editor.get(), Qt::LeftButton, {}, From);
  // This move inside the panel matters: it gives the drag a valid place, 5 + 10 = 15, to fall back
  // on. The move and release beyond the panel change nothing after it.
  QTest::mouseMove(Editor.get(), From + QPoint(10, 0));
  QTest::mouseMove(Editor.get(), QPoint(Panel->GetViewRight() + 50, From.y()));  // beyond the panel
  QTest::mouseRelease(Editor.get(), Qt::LeftButton, {}, QPoint(Panel->GetViewRight() + 50, From.y()));
  EXPECT_EQ(Button1->GetLeft(), 15);  // the last place inside the panel
  EXPECT_EQ(Button1->GetParent(), Panel);
  // Upwards out of the form as well.
  QTest::mousePress(Editor.get(), Qt::LeftButton, {}, Centre(*Button2));
  // Here the pointer never stops at another place within the form, so the last valid place is
  // where the drag began and the top stays at 30.
  QTest::mouseMove(Editor.get(), QPoint(Centre(*Button2).x(), -200));
  QTest::mouseRelease(Editor.get(), Qt::LeftButton, {}, QPoint(Centre(*Button2).x(), -200));
  EXPECT_EQ(Button2->GetTop(), 30);
}

TEST_F(GraphView, BadLayoutsDrawAndHitWithoutFaults) {
  // Bounds wholly beyond the form, at negative positions, with negative sizes and of zero size;
  // drawing and hit testing have to cope with each of them.
  AddControl<TRadButton>(*Form, u"Outside", 500, 400, 40, 20);
  AddControl<TRadButton>(*Form, u"Negative", -30, -30, 20, 20);
  AddControl<TRadButton>(*Form, u"Inverted", 50, 150, -20, -10);
  AddControl<TRadLabel>(*Form, u"Empty", 10, 180, 0, 0);
  TRadPanel* Deepest = nullptr;
  TGraph* Parent = Form.get();
  // Each panel is 1 pixel further in and 2 pixels smaller than its parent. The sixtieth is 200 -
  // 118 = 82 by 150 - 118 = 32, so it still has an area to hit.
  for (int I = 0; I < 60; ++I) {
    Deepest = AddControl<TRadPanel>(*Parent, u"Nested", 1, 1, 200 - I * 2, 150 - I * 2);
    Parent = Deepest;
  }
  Editor->Relayout();
  const QImage Shot = test::Grab(*Editor);
  EXPECT_FALSE(Shot.isNull());
  // The deepest panel is the one hit where nothing in front of it lies.
  EXPECT_EQ(Editor->GetPicture().HitTest(Deepest->GetAbsLeft() + 5, Deepest->GetAbsTop() + 5, htSelectable), Deepest);
  Click(QPoint(Deepest->GetViewLeft() + 5, Deepest->GetViewTop() + 5));
  EXPECT_EQ(Editor->GetSelected(), Deepest);
  QTest::keyClick(Editor.get(), Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(Deepest->GetLeft(), 0);
}

// The picture is the form with an 8-pixel margin: 316 x 236 pixels. A bar shows only while the
// picture does not fit beside the other bar.
TEST_F(GraphView, ScrollBarsShowOnlyWhenThePictureDoesNotFit) {
  // The bar's thickness depends on the widget style, so it is asked for rather than written down.
  const int Bar = Editor->VertScrollBar()->sizeHint().width();
  // In the last case the width would do by itself, but the low height calls for the vertical bar.
  // With a bar of 16 pixels, 324 - 16 = 308 remain for a picture of 316, so the horizontal bar
  // must appear too.
  const struct {
    const char* Name;
    int Width, Height;
    bool Horz, Vert;
  } Cases[] = {
      {"RoomToSpare", 400, 300, false, false},
      {"ExactFit", 316, 236, false, false},
      {"TooNarrow", 200, 300, true, false},
      {"TooLow", 400, 150, false, true},
      {"TheVerticalBarLeavesTooLittleWidth", 316 + Bar / 2, 150, true, true},
  };
  // A child widget reports isVisible() as false until its window is shown, so the checks on the
  // bars themselves need this.
  Editor->show();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // One editor goes through the cases in turn, so a bar shown for one case also has to disappear
    // again for the next.
    Editor->resize(Case.Width, Case.Height);
    EXPECT_EQ(Editor->GetHorzScrollBarVisible(), Case.Horz);
    EXPECT_EQ(Editor->GetVertScrollBarVisible(), Case.Vert);
    EXPECT_EQ(Editor->HorzScrollBar()->isVisible(), Case.Horz);
    EXPECT_EQ(Editor->VertScrollBar()->isVisible(), Case.Vert);
  }
}

TEST_F(GraphView, ScrolledFormIsDrawnAndHitWhereItNowStands) {
  SetSnap(false);
  Editor->resize(200, 150);
  Editor->show();
  ASSERT_TRUE(Editor->GetHorzScrollBarVisible() && Editor->GetVertScrollBarVisible());
  // 300 + 16 and 220 + 16: the range is the whole picture, margin included.
  EXPECT_EQ(Editor->GetHorzRange(), 316);
  EXPECT_EQ(Editor->GetVertRange(), 236);
  // Button2 (160, 30, 60 x 24) lies beyond the right edge until the view scrolls.
  EXPECT_GT(Button2->GetViewRight(), Editor->ClientWidth());
  Editor->SetScrollPos(10000, 10000);  // kept to the last full page
  // The furthest position is the range less the visible part, so the request for 10000 ends with
  // the picture's edge at the client area's edge.
  EXPECT_EQ(Editor->GetHorzScrollPos(), 316 - Editor->ClientWidth());
  EXPECT_EQ(Editor->GetVertScrollPos(), 236 - Editor->ClientHeight());
  EXPECT_EQ(Form->GetViewRight() + 8, Editor->ClientWidth()) << "the whole form can be seen";
  EXPECT_EQ(Form->GetViewBottom() + 8, Editor->ClientHeight());
  const QImage Shot = test::Grab(*Editor);
  // The right and bottom edges are exclusive, so the last painted pixel is one before them.
  EXPECT_NE(Shot.pixel(Form->GetViewRight() - 1, Form->GetViewBottom() - 1) & 0xFFFFFF, 0xFFFFFFu)
      << "the form's bottom-right frame is painted at its scrolled place";
  Click(Centre(*Button2));
  EXPECT_EQ(Editor->GetSelected(), Button2);
  // A move by the mouse keeps to design units whatever the scroll position.
  Drag(Centre(*Button2), Centre(*Button2) + QPoint(-20, 5));
  // 160 - 20 = 140 and 30 + 5 = 35; the scroll offset must not creep into the stored position.
  EXPECT_EQ(Button2->GetLeft(), 140);
  EXPECT_EQ(Button2->GetTop(), 35);
  // The scroll bar and the wheel move the picture.
  Editor->HorzScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(Editor->GetHorzScrollPos(), 0);
  EXPECT_EQ(Form->GetViewLeft(), 8);
  // Kept before the wheel event, as the expected position is reckoned from it.
  const int Top = Editor->GetVertScrollPos();
  // An angle delta of 120 is one notch of an ordinary wheel, turned away from the user. It scrolls
  // up by three steps and stops at 0.
  QWheelEvent Up(QPointF(50, 50), Editor->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(Editor.get(), &Up);
  EXPECT_EQ(Editor->GetVertScrollPos(), std::max(Top - 3 * TGraphView::ScrollStep, 0));
  // Another form starts from its top-left corner.
  auto Small = CreateComponent<TRadForm>();
  // With its margin this form makes a picture of 116 x 76, which fits into 200 x 150, so both bars
  // must go.
  Small->SetBounds(0, 0, 100, 60);
  Editor->SetForm(Small.get());
  EXPECT_EQ(Editor->GetHorzScrollPos(), 0);
  EXPECT_EQ(Editor->GetVertScrollPos(), 0);
  EXPECT_FALSE(Editor->GetHorzScrollBarVisible() || Editor->GetVertScrollBarVisible());
  // Small is a local and dies before TearDown resets the editor, so the editor has to let go of it
  // here.
  Editor->SetForm(nullptr);
}

TEST(FormEditorScale, DesignUnitsToPixelsRoundHalfToEven) {
  test::EnsureOffscreenApp();
  auto Form = QlCreate<TScaledForm>();
  // Declared after Form, so it is destroyed first.
  TRadFormEditor Editor;
  EXPECT_EQ(Editor.FormToScreenX(7), 7);  // no form: the identity
  Editor.SetForm(Form.get());
  // Pixels are design units divided by Units. 5 / 2 = 2.5 gives 2 and 7 / 2 = 3.5 gives 4, where
  // rounding halves away from zero would give 3 and 4; likewise -2.5 gives -2. Units of zero or
  // below cannot scale anything, and the value comes back unchanged.
  struct {
    double Units;
    int32_t Design, Pixels;
  } const Rows[] = {{2.0, 5, 2}, {2.0, 7, 4}, {2.0, -5, -2}, {14.3, 1430, 100}, {0.0, 9, 9}, {-3.0, 9, 9}};
  for (const auto& Row : Rows) {
    Form->Units = Row.Units;
    EXPECT_EQ(Editor.FormToScreenX(Row.Design), Row.Pixels) << Row.Units << " " << Row.Design;
  }
  Form->Units = 2.0;
  // The way back multiplies: 8 x 2 = 16. These conversions only scale and do not take off the
  // 8-pixel margin, or the result would be 0.
  EXPECT_EQ(Editor.ScreenToFormY(8), 16);
  Editor.SetForm(nullptr);
  // Taking the form out of the editor clears both links, to the view and to the picture that was
  // its parent; the form itself lives on.
  EXPECT_EQ(Form->GetView(), nullptr);
  EXPECT_EQ(Form->GetParent(), nullptr);
}

}  // namespace
}  // namespace ql::testforms

namespace ql::testforms {
namespace {

// A control whose caption comes from its "Caption" link (Visual Basic, Delphi) shows that text.
TEST_F(FormsTest, CaptionOfAControlIsDrawnInTheEditor) {
  test::EnsureOffscreenApp();
  RegisterWindowsLook();
  RegisterFormPainting();
  TFormFixture F = MakeFormDocument("Form1");
  // The document is in its loading state while the tag is read. Loaded() follows once the state is
  // idle again and the children exist.
  F.Document->SetState(dsLoading);
  TParsedXml Parsed = ParseXml(R"(<form name="Form1" class="TRadForm">
      <component name="Button1" class="TRadButton">
        <row name="Left">10</row><row name="Top">10</row><row name="Width">120</row><row name="Height">30</row>
        <row name="Caption">MMMMMM</row>
      </component>
    </form>)");
  F.Form().ReadFromTag(Parsed.Root());
  F.Document->SetState(dsIdle);
  F.Form().Loaded();
  auto* Button = dynamic_cast<TRadButton*>(F.Form().FindChild(u"Button1"));
  ASSERT_NE(Button, nullptr);
  // Checks the text itself first, so that a failure further down points to the drawing.
  ASSERT_EQ(Button->GetVisibleText(), u"MMMMMM");
  {
    // The inner block ends the editor's life before the looks are unregistered and before the
    // form's document goes.
    TRadFormEditor Editor;
    Editor.resize(300, 200);
    Editor.SetForm(&F.Form());
    const QImage Shot = test::Grab(Editor);
    int Ink = 0;
    // Keeping 4 pixels away from each edge leaves the button's frame out of the count, so the dark
    // pixels found are those of the caption.
    for (int Y = Button->GetViewTop() + 4; Y < Button->GetViewBottom() - 4; ++Y)
      for (int X = Button->GetViewLeft() + 4; X < Button->GetViewRight() - 4; ++X)
        Ink += qGray(Shot.pixel(X, Y)) < 100;  // the text's strokes, smoothed at their edges
    EXPECT_GT(Ink, 20);
  }
  // This test runs on FormsTest, not on GraphView, so it undoes its registrations itself.
  UnregisterFormPainting();
  UnregisterWindowsLook();
  UnregisterLooks();
}

}  // namespace
}  // namespace ql::testforms
