/*
 * Shows a picture of graphs in a scrolling editor widget and lets the user select, move, resize
 * and snap them by mouse and keyboard. The selection holds plain pointers to graphs of one parent
 * together with their joint bounds; the view adds the events, the painting and the notices around
 * it. A left press picks a drag mode and creates a feedback figure, mouse moves change that figure
 * alone, and the release applies the result to the selected graphs and ends the drag. After a
 * change of bounds, the rectangles taken beforehand are compared with the new ones to explain why
 * a graph did not follow.
 */
#include "forms/ui/graph_view.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/ui/virtual_keys.h"
#include "core/ui/widgets/html_help.h"
#include "core/ui/widgets/menu_controls.h"
#include "core/format.h"
#include "core/task.h"
#include "forms/forms_strings.h"
#include "forms/rad_form.h"
#include "forms/ui/painting.h"

namespace ql {

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers) {
  TShiftState Shift = 0;
  if (Modifiers & Qt::ShiftModifier) Shift |= ssShift;
  if (Modifiers & Qt::AltModifier) Shift |= ssAlt;
  if (Modifiers & Qt::ControlModifier) Shift |= ssCtrl;
  return Shift;
}

}  // namespace

// ---- TGraphSelection -------------------------------------------------------------------------------

int TGraphSelection::IndexOf(const TGraph* Graph) const {
  const auto It = std::find(FItems.begin(), FItems.end(), Graph);
  return It == FItems.end() ? -1 : static_cast<int>(It - FItems.begin());
}

// Neither duplicates nor a differing parent are checked here: TGraphView::Select refuses both
// before it calls this. The first graph fixes the parent for the whole selection.
void TGraphSelection::Add(TGraph* Graph) {
  if (FItems.empty()) FParent = Graph->GetParent();
  FItems.push_back(Graph);
  UpdateBounds();
}

void TGraphSelection::Remove(TGraph* Graph) {
  const int Index = IndexOf(Graph);
  if (Index < 0) return;
  FItems.erase(FItems.begin() + Index);
  // The bounds follow the graphs that are left. When none is, Clear also resets the parent, and
  // with the list already empty it tells no graph a second time.
  UpdateBounds();
  if (FItems.empty()) Clear();
}

void TGraphSelection::Clear() {
  // Copied: a graph told it leaves the selection may change the list.
  const std::vector<TGraph*> Items = FItems;
  // The graphs are told while the list still holds them; it is emptied afterwards. No selection
  // event is raised here, that is left to the view's methods.
  for (TGraph* Graph : Items) {
    Graph->Invalidate();
    Graph->Deselected();
  }
  FParent = nullptr;
  FItems.clear();
  Left = Top = Width = Height = 0;
}

// Takes the smallest rectangle round all members, in the coordinates of their common parent.
// Members reaching from 10 to 30 and from 25 to 60 across give Left 10 and Width 50. It has to run
// after each change to the list or to a member's bounds, since the stored values do not follow by
// themselves.
void TGraphSelection::UpdateBounds() {
  if (FItems.empty()) {
    Left = Top = Width = Height = 0;
    return;
  }
  for (TGraph* Graph : FItems) Graph->ClearUnchangedBounds();
  TRect R = FItems.front()->GetRect();
  for (const TGraph* Graph : FItems) {
    R.Left = std::min(R.Left, Graph->GetLeft());
    R.Top = std::min(R.Top, Graph->GetTop());
    R.Right = std::max(R.Right, Graph->GetRight());
    R.Bottom = std::max(R.Bottom, Graph->GetBottom());
  }
  Left = R.Left, Top = R.Top, Width = R.Right - R.Left, Height = R.Bottom - R.Top;
}

// Member bounds count from the parent's client area, so its absolute origin is added; without a
// parent they are taken as absolute already.
int32_t TGraphSelection::GetAbsLeft() const { return Left + (FParent ? FParent->GetClientAbsLeft() : 0); }
int32_t TGraphSelection::GetAbsTop() const { return Top + (FParent ? FParent->GetClientAbsTop() : 0); }

void TGraphSelection::BuildRegion(TGraphRegion& Region) const {
  for (const TGraph* Graph : FItems) {
    auto Member = std::make_unique<TGraphRectangle>();
    Member->SetView(Region.GetView());
    const TRect R = Graph->GetAbsRect();
    Member->SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    Region.AddChild(std::move(Member));
  }
  Region.FitChildren();
  // The rectangles were added with absolute positions but count from the region once they are its
  // children. With the region's left at 100, a member at 120 goes to 20.
  for (int I = 0; I < Region.GetChildCount(); ++I) Region.GetChild(I)->MoveBy(-Region.GetLeft(), -Region.GetTop());
}

void TGraphSelection::InvalidateAll() {
  for (TGraph* Graph : FItems) Graph->Invalidate();
  FView.update();
}

void TGraphSelection::MoveBy(int32_t DX, int32_t DY) {
  // Invalidated before and after the change, so that both the old and the new place are covered.
  InvalidateAll();
  for (TGraph* Graph : FItems) Graph->MoveBy(DX, DY);
  UpdateBounds();
  InvalidateAll();
}

void TGraphSelection::ResizeBy(int32_t DW, int32_t DH) {
  InvalidateAll();
  // A size stops at zero; one below it (read from an old project) is left as it is, for the
  // validations to report.
  const auto Step = [](int32_t Size, int32_t D) { return Size < 0 || Size + D < 0 ? 0 : D; };
  // Width and height are judged separately, and a step that would cross zero is dropped whole, not
  // shortened: width 3 with DW -5 stays 3, while a height of 5 with DH -1 still becomes 4.
  for (TGraph* Graph : FItems)
    if (const int32_t W = Step(Graph->GetWidth(), DW), H = Step(Graph->GetHeight(), DH); W != 0 || H != 0)
      Graph->ResizeBy(W, H);
  UpdateBounds();
  InvalidateAll();
}

void TGraphSelection::AlignToGrid(const TGraphGrid& Grid) {
  InvalidateAll();
  for (TGraph* Graph : FItems)
    Graph->AlignToGrid(Grid.Snap, FView.ScreenToFormX(Grid.CX), FView.ScreenToFormY(Grid.CY));
  UpdateBounds();
  InvalidateAll();
}

// ---- TGraphView ------------------------------------------------------------------------------------

TGraphView::TGraphView(QWidget* Parent) : TNodeEditor(Parent), FSelection(*this) {
  FPicture.SetView(this);
  FPicture.SetOwnsChildren(false);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  SetScrollBars(TScrollBarStyle::ssBoth);
  // F1 in the editor: its keys and why a control may keep its bounds.
  setProperty(HelpKeywordProperty, QByteArray("FormEditor"));
}

TGraphView::~TGraphView() {
  // The selected graphs are told first, while the view and its picture still exist.
  FSelection.Clear();
  FFeedback.reset();
  // The picture does not own what it shows; what it shows forgets the picture.
  while (FPicture.GetChildCount() > 0) FPicture.GetChild(0)->SetParent(nullptr);
}

void TGraphView::SetLook(std::unique_ptr<TLook> Look) { FLook = std::move(Look); }

// OnChange runs on every call with true, even when the flag was set before; a call with false
// resets the flag silently.
void TGraphView::SetModified(bool Value) {
  FModified = Value;
  if (Value && OnChange) OnChange(*this);
}

void TGraphView::SetGrid(const TGraphGrid& Grid) {
  FGrid.Assign(Grid);
  update();
}

void TGraphView::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  update();
}

void TGraphView::SetScrollPos(int32_t X, int32_t Y) {
  SetLeftCol(X);
  SetTopRow(Y);
}

void TGraphView::UpdateScrollBars() {
  if (GetScrollBarsLocked() || !CanShowScrollBars()) return;
  // Each bar takes room from the other's page: a bar that appears can call for the other one.
  TScrollBarState Vert, Horz;
  // Three rounds are enough for the bars to affect each other: the first may show the vertical
  // bar, the second then finds the page too narrow and shows the horizontal one, the third
  // confirms both.
  for (int Round = 0; Round < 3; ++Round) {
    Vert = VertScrollBarState();
    Horz = HorzScrollBarState();
    // A picture exactly as wide as the client area needs no bar.
    if (GetAutoHideScrollBars()) Horz.Visible = Horz.Visible && GetHorzRange() > GetHorzPageSize();
    // Compared before the two setters run; after them the values would agree and the loop would
    // stop too early.
    const bool Settled = Vert.Visible == GetVertScrollBarVisible() && Horz.Visible == GetHorzScrollBarVisible();
    SetVertScrollBarVisible(Vert.Visible);
    SetHorzScrollBarVisible(Horz.Visible);
    if (Settled) break;
  }
  ApplyScrollBars(Vert, Horz);
}

// Null for an empty selection and also for several graphs, so callers use it for what makes sense
// on a single graph.
TGraph* TGraphView::GetSelected() const { return FSelection.Count() == 1 ? FSelection.First() : nullptr; }

void TGraphView::Select(TGraph* Graph, bool SyncGrid) {
  if (!Graph || IsSelected(Graph)) return;
  // A graph of another parent is ignored without notice, because the joint bounds and the move
  // limits rest on one common parent.
  if (FSelection.Count() > 0 && Graph->GetParent() != FSelection.GetParent()) return;
  FSelection.Add(Graph);
  Graph->Selected();
  if (SyncGrid) {
    // While the flag is set, SelectOnly returns at once. Should SelectInGrid lead back to it, the
    // selection being made here would otherwise be cleared. The flag is reset on an exception too,
    // or SelectOnly would stay without effect.
    FSyncingGrid = true;
    try {
      Graph->SelectInGrid();
    } catch (...) {
      FSyncingGrid = false;
      throw;
    }
    FSyncingGrid = false;
  }
  Graph->MakeVisible();
  Graph->Invalidate();
  update();
  if (OnSelectionChange) OnSelectionChange(*this);
}

void TGraphView::Deselect(TGraph* Graph) {
  if (!IsSelected(Graph)) return;
  Graph->Invalidate();
  // Told here because Remove itself does not notify the graph.
  Graph->Deselected();
  FSelection.Remove(Graph);
  update();
  if (OnSelectionChange) OnSelectionChange(*this);
}

void TGraphView::ClearSelection() {
  FSelection.Clear();
  update();
  if (OnSelectionChange) OnSelectionChange(*this);
}

void TGraphView::SelectOnly(TGraph* Graph) {
  // Ignores calls that arrive while Select is passing its choice on to the grid. The Select below
  // passes false, so the choice is not sent back there either.
  if (FSyncingGrid) return;
  FSelection.Clear();
  Select(Graph, false);
}

std::vector<TGraph*> TGraphView::GetSelectedGraphs() const { return FSelection.GetItems(); }

void TGraphView::RefreshSelection() {
  FSelection.UpdateBounds();
  update();
}

void TGraphView::SelectInRect(const TRect& Rect) {
  TRect R = Rect;
  // A band dragged to the left or upwards has a negative size: pressed at 50 and released at 20,
  // it arrives with Left 50 and Right 20 and is turned into 20 to 50.
  if (R.Left > R.Right) std::swap(R.Left, R.Right);
  if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
  // Looks at the direct children of the picture, not at graphs nested in them. Graphs selected
  // earlier stay, and Select refuses children that do not share their parent.
  for (int I = 0; I < FPicture.GetChildCount(); ++I)
    if (TGraph* Child = FPicture.GetChild(I); Child->IntersectsRect(R)) Select(Child, false);
}

void TGraphView::AlignSelectionToGrid() {
  FSelection.AlignToGrid(FGrid);
  SetModified(true);
}

void TGraphView::SnapPoint(int32_t& X, int32_t& Y) const {
  // With snapping off the point stays as it is, so callers need not ask first.
  if (!FGrid.Snap) return;
  X = GridRound(X, ScreenToFormX(FGrid.CX));
  Y = GridRound(Y, ScreenToFormY(FGrid.CY));
}

TSize TGraphView::MeasureText(WideStringView Text, int32_t Width, uint32_t Format, uint32_t CodePage) {
  if (!FLook) return {};
  // Wrapped text keeps the given width and gets its height from the look. Without wrapping the
  // given width plays no part and the text's own extent is returned.
  if (Format & DT_WORDBREAK) return {Width, FLook->TextHeightIn(Width, Text, Format, CodePage)};
  TSize Size;
  FLook->GetTextExtent(Text, Format, CodePage, Size);
  return Size;
}

TSize TGraphView::MeasureTextIn(WideStringView Text, int32_t Width, int32_t Height, uint32_t Format, uint32_t CodePage) {
  return FLook ? FLook->TextSizeIn(Width, Height, Text, Format, CodePage) : TSize{};
}

int32_t TGraphView::GetEdgeWidth(int32_t EdgeFlags) const { return FLook ? FLook->GetEdgeWidth(EdgeFlags) : 0; }

void TGraphView::InvalidateGraph(TGraph*) { update(); }

void TGraphView::ResetCanvas(const TGraph* Graph) {
  if (FLook && Graph) ResetViewCanvas(*Graph);
}

void TGraphView::ResetTextCanvas(const TGraph* Graph, const TTextLink& Link) {
  if (FLook && Graph) ResetViewCanvas(*Graph, &Link);
}

// ---- Popup menu ------------------------------------------------------------------------------------

TQlPopupMenu& TGraphView::BuildPopupMenu(int32_t X, int32_t Y) {
  // Replaces the previous menu, so a reference returned earlier ends with this call.
  FMenu = std::make_unique<TQlPopupMenu>();
  TGraph* Hit = FPicture.HitTest(FormX(X), FormY(Y), htSelectable);
  // The items of the graph under the pointer come first, then those of the view for the current
  // selection.
  if (Hit && !Hit->IsDummy()) Hit->FillPopupMenu(*FMenu);
  FillPopupMenu(*FMenu);
  return *FMenu;
}

namespace {

// Tells the user once per use when the form does not keep the order just changed.
void NoteOrderNotKept(TGraph& Graph, const char16_t* Command) {
  auto* Component = dynamic_cast<TRadComponent*>(&Graph);
  TRadForm* Form = Component ? Component->GetForm() : nullptr;
  // Graphs that are not components, or have no form, pass without a hint.
  if (!Form || Form->KeepsChildOrder()) return;
  if (TTask* Task = GlobalTask()) Task->WriteHintFmt(res::SOrderNotKept, {WideString(Command), Form->GetNameField()});
}

}  // namespace

void TGraphView::FillPopupMenu(TQlPopupMenu& Menu) {
  if (FReadOnly) return;
  if (TGraph* Single = GetSelected()) {
    Menu.AddSeparator();
    // The handler keeps the graph that was selected when the menu was built, not the one selected
    // when the item is clicked.
    Menu.AddItem(res::SGraphViewBringToFront, "GraphViewBringToFront", [this, Single](TQlMenuItem&) {
      Single->BringToFront();
      Single->Invalidate();
      Single->Changed();
      update();
      NoteOrderNotKept(*Single, res::SGraphViewBringToFront);
    });
    Menu.AddItem(res::SGraphViewSendToBack, "GraphViewSendToBack", [this, Single](TQlMenuItem&) {
      Single->SendToBack();
      Single->Invalidate();
      Single->Changed();
      update();
      NoteOrderNotKept(*Single, res::SGraphViewSendToBack);
    });
  }
  if (FSelection.Count() > 0) {
    Menu.AddSeparator();
    Menu.BeginSubMenu(res::SGraphViewPosition, "GraphViewPosition");
    Menu.AddItem(res::SGraphViewAlignToGrid, "GraphViewAlignToGrid", [this](TQlMenuItem&) { AlignSelectionToGrid(); });
    // Offered without an action of their own: shown disabled.
    Menu.AddItem(res::SGraphViewAlign, "GraphViewAlign", nullptr, false);
    Menu.AddItem(res::SGraphViewSize, "GraphViewSize", nullptr, false);
    Menu.EndSubMenu();
  }
}

// ---- Painting --------------------------------------------------------------------------------------

void TGraphView::PaintGrid(QPainter& Painter) {
  // Steps below 3 pixels draw nothing; this also keeps zero out of the divisions below.
  if (!FGrid.Visible || FGrid.CX < 3 || FGrid.CY < 3) return;
  const int32_t CX = FGrid.CX, CY = FGrid.CY;
  // Rounded up past the widget's edge so that the last partial cell gets its dots: width 100 with
  // CX 8 gives 8 * (12 + 1) = 104.
  const int32_t Left = 0, Top = 0, Right = CX * (width() / CX + 1), Bottom = CY * (height() / CY + 1);
  Painter.save();
  // Black in this mode inverts what lies beneath, which makes the dots black on the white
  // background.
  Painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  Painter.setPen(Qt::black);
  for (int32_t Y = Top; Y < Bottom; Y += CY)
    for (int32_t X = Left; X < Right; X += CX) Painter.drawPoint(X, Y);
  Painter.restore();
}

void TGraphView::PaintView(QPainter& Painter) {
  PaintGrid(Painter);
  if (!FLook) return;
  // The look borrows the painter for this call. The painter lives on the stack of paintEvent, so
  // the pointer is taken back at the end.
  FLook->Canvas = &Painter;
  PaintAll(FPicture);
  // The view is painted whole each time: the feedback of a drag is drawn once over it.
  if (FFeedback) {
    DrawDragOutline(*FFeedback);
  } else {
    // The full set of handles is asked for with a single graph, in line with resizing by mouse,
    // which also needs exactly one. During a drag no handles are drawn.
    const bool All = FSelection.Count() == 1;
    for (int I = 0; I < FSelection.Count(); ++I) DrawTrackers(*FSelection.Items(I), All, FReadOnly);
  }
  FLook->Canvas = nullptr;
}

void TGraphView::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.fillRect(rect(), Qt::white);
  PaintView(Painter);
}

// ---- Keyboard and mouse ----------------------------------------------------------------------------

void TGraphView::keyPressEvent(QKeyEvent* Event) {
  TNodeEditor::keyPressEvent(Event);
  int32_t DX = 0, DY = 0;
  switch (Event->key()) {
    case Qt::Key_Left:
      DX = -1;
      break;
    case Qt::Key_Up:
      DY = -1;
      break;
    case Qt::Key_Right:
      DX = 1;
      break;
    case Qt::Key_Down:
      DY = 1;
      break;
    default:
      break;
  }
  // Shift wins over Ctrl: Ctrl+Shift+Right widens by one and does not move.
  const bool Resize = Event->modifiers() & Qt::ShiftModifier;
  const bool Move = !Resize && (Event->modifiers() & Qt::ControlModifier);
  // Plain arrows are accepted too, even though they change nothing here, so that the key does not
  // travel on to the parent widget.
  if (DX != 0 || DY != 0) Event->accept();
  if ((DX != 0 || DY != 0) && (Resize || Move) && FSelection.Count() > 0) {
    if (FReadOnly) {
      Notice(res::SBoundsReadOnly);
    } else {
      // Taken before the change, as ReportKept can only tell what stayed put by comparing.
      const std::vector<TRect> Before = SelectionRects();
      if (Resize) {
        FSelection.ResizeBy(DX, DY);
        ReportKept(Before, 0, 0, DX, DY);
      } else {
        FSelection.MoveBy(DX, DY);
        ReportKept(Before, DX, DY, 0, 0);
      }
    }
  }
  if (TGraph* Single = GetSelected(); Single && !FReadOnly)
    if (uint16_t Key = VirtualKeyOfQtKey(Event->key())) Single->KeyDown(Key, ShiftOf(Event->modifiers()));
  // The characters the key gives reach the selected graph as key presses.
  const QString Text = Event->text();
  for (const QChar Char : Text) {
    if (!Char.isPrint()) continue;
    // Asked again for each character, since a key press handled by the graph may change the
    // selection.
    TGraph* Single = GetSelected();
    if (!Single) break;
    WideChar Key = Char.unicode();
    Single->KeyPress(Key);
  }
}

void TGraphView::mousePressEvent(QMouseEvent* Event) {
  TNodeEditor::mousePressEvent(Event);
  setFocus();
  const int32_t PX = Event->position().toPoint().x(), PY = Event->position().toPoint().y();
  int32_t X = FormX(PX), Y = FormY(PY);
  const bool Shift = Event->modifiers() & Qt::ShiftModifier, Ctrl = Event->modifiers() & Qt::ControlModifier;
  if (Event->button() == Qt::LeftButton && FDragMode == dmNone) {
    // Handles are tested first and in widget coordinates, so a handle wins over a graph lying
    // under it.
    if (TGraph* Single = GetSelected(); Single && Single->TrackerAt(PX, PY) != 0) {
      FDragTracker = Single->TrackerAt(PX, PY);
      auto Rectangle = std::make_unique<TGraphRectangle>();
      Rectangle->SetView(this);
      const TRect R = Single->GetAbsRect();
      Rectangle->SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
      FFeedback = std::move(Rectangle);
      FDragMode = dmResize;
      FSelection.InvalidateAll();
    } else if (TGraph* Hit = FPicture.HitTest(X, Y, htSelectable | htSkipUnused)) {
      // Snapped only after the hit test, which needs the true pointer position. The snapped point
      // becomes the start of the drag.
      SnapPoint(X, Y);
      Hit->MouseDown(mbLeft, ShiftOf(Event->modifiers()), PX, PY);
      // Shift on a selected graph takes it out. Without Shift a selected graph changes nothing, so
      // a group can be dragged by any of its members; an unselected one replaces the selection
      // unless Shift or Ctrl is held.
      if (IsSelected(Hit) && Shift) {
        Deselect(Hit);
      } else if (!IsSelected(Hit)) {
        if (!Shift && !Ctrl) FSelection.Clear();
        Select(Hit, true);
      }
      if (FSelection.Count() > 0) {
        auto Region = std::make_unique<TGraphRegion>();
        Region->SetView(this);
        FSelection.BuildRegion(*Region);
        FFeedback = std::move(Region);
        FSelection.InvalidateAll();
        FMoveContainer = FSelection.GetParent();
        FDragMode = dmMove;
      }
    }
    // Reached on empty space, and also when Shift has just removed the last selected graph. Shift
    // keeps what is selected, so a band can add to it.
    if (FDragMode == dmNone) {
      if (!Shift) ClearSelection();
      auto Selector = std::make_unique<TGraphSelector>();
      Selector->SetView(this);
      Selector->SetBounds(X, Y, 0, 0);
      FFeedback = std::move(Selector);
      FDragMode = dmRubberBand;
    }
    // The grab brings moves and the release here even outside the widget; EndDrag gives it back.
    grabMouse();
    FDragStartX = FLastDragX = X;
    FDragStartY = FLastDragY = Y;
    update();
  } else if (Event->button() == Qt::RightButton) {
    // Selects the graph under the pointer before the menu opens on release. A graph already
    // selected keeps the whole group.
    if (TGraph* Hit = FPicture.HitTest(X, Y, htSelectable); Hit && !IsSelected(Hit)) {
      FSelection.Clear();
      Select(Hit, true);
    }
  }
  FLastMouseX = PX;
  FLastMouseY = PY;
}

void TGraphView::mouseMoveEvent(QMouseEvent* Event) {
  TNodeEditor::mouseMoveEvent(Event);
  if (FReadOnly) return;
  int32_t PX = Event->position().toPoint().x(), PY = Event->position().toPoint().y();
  int32_t X = FormX(PX), Y = FormY(PY);
  if (FFeedback) {
    switch (FDragMode) {
      case dmRubberBand:
        // The corner pressed first stays fixed, so width and height may become negative;
        // SelectInRect puts the sides in order.
        FFeedback->SetBounds(FFeedback->GetLeft(), FFeedback->GetTop(), X - FFeedback->GetLeft(),
                             Y - FFeedback->GetTop());
        break;
      case dmMove: {
        SnapPoint(X, Y);
        // The selection stays inside its parent: beyond its edges the pointer is held back.
        if (FMoveContainer && (X < FMoveContainer->GetAbsLeft() || X > FMoveContainer->GetAbsRight())) {
          // Each axis is held separately: the pointer goes back to its last position across while
          // it may still move down, and the reverse below.
          PX = FLastMouseX;
          QCursor::setPos(mapToGlobal(QPoint(PX, PY)));
          X = FormX(PX);
        }
        if (FMoveContainer && (Y < FMoveContainer->GetAbsTop() || Y > FMoveContainer->GetAbsBottom())) {
          PY = FLastMouseY;
          QCursor::setPos(mapToGlobal(QPoint(PX, PY)));
          Y = FormY(PY);
        }
        // Moves by the difference between two snapped points, so the outline stays still until the
        // pointer reaches another grid point.
        FFeedback->MoveBy(X - FLastDragX, Y - FLastDragY);
        break;
      }
      case dmResize: {
        SnapPoint(X, Y);
        FFeedback->MoveTracker(FDragTracker, X, Y);
        static const Qt::CursorShape Shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                 Qt::SizeHorCursor};
        // The result indexes the table directly and so has to lie between 0 and 3.
        setCursor(Shapes[TGraph::GetTrackerCursor(FDragTracker)]);
        break;
      }
      default:
        break;
    }
    FLastDragX = X;
    FLastDragY = Y;
    update();
  } else if (TGraph* Single = GetSelected()) {
    static const Qt::CursorShape Shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                             Qt::SizeHorCursor};
    const int Tracker = Single->TrackerAt(PX, PY);
    setCursor(Tracker ? Shapes[TGraph::GetTrackerCursor(Tracker)] : Qt::ArrowCursor);
  }
  FLastMouseX = PX;
  FLastMouseY = PY;
}

void TGraphView::mouseReleaseEvent(QMouseEvent* Event) {
  TNodeEditor::mouseReleaseEvent(Event);
  const int32_t PX = Event->position().toPoint().x(), PY = Event->position().toPoint().y();
  if (Event->button() == Qt::RightButton) {
    BuildPopupMenu(PX, PY);
    if (isVisible() && FMenu->Items().Count() > 0) PopupAt(*FMenu, this, PX, PY);
    return;
  }
  if (Event->button() != Qt::LeftButton) return;
  switch (FDragMode) {
    case dmRubberBand: {
      // Copied first, because EndDrag destroys the figure it comes from.
      const TRect Band = FFeedback->GetRect();
      EndDrag();
      SelectInRect(Band);
      return;
    }
    case dmMove:
      if (FSelection.Count() > 0) {
        FSelection.First()->MouseUp(mbLeft, ShiftOf(Event->modifiers()), PX, PY);
        // The graph's MouseUp may have emptied the selection or ended the drag; then nothing is
        // moved and the drag is just closed.
        if (FSelection.Count() == 0 || !FFeedback) break;
        // The graphs have not moved yet, so the distance is the outline's place less theirs: an
        // outline at 116 over a selection at 100 gives DX 16.
        const int32_t DX = FFeedback->GetLeft() - FSelection.GetAbsLeft();
        const int32_t DY = FFeedback->GetTop() - FSelection.GetAbsTop();
        EndDrag();
        // A read-only view never moves anything; the press only selected.
        if (DX != 0 || DY != 0) {
          if (FReadOnly) {
            Notice(res::SBoundsReadOnly);
          } else {
            const std::vector<TRect> Before = SelectionRects();
            FSelection.MoveBy(DX, DY);
            ReportKept(Before, DX, DY, 0, 0);
          }
        }
        SetModified(true);
        return;
      }
      break;
    case dmResize:
      if (TGraph* Single = GetSelected(); Single && !FReadOnly) {
        FSelection.InvalidateAll();
        FFeedback->Normalize();
        const std::vector<TRect> Before = SelectionRects();
        const TRect Asked = FFeedback->GetAbsRect(), Was = Single->GetAbsRect();
        Single->SetAbsRect(Asked);
        // Passes on the change that was asked for, not the one achieved. From 10 to 40 across,
        // dragged to 10 to 60, it gives DX 0 and DW 20.
        ReportKept(Before, Asked.Left - Was.Left, Asked.Top - Was.Top,
                   (Asked.Right - Asked.Left) - (Was.Right - Was.Left), (Asked.Bottom - Asked.Top) - (Was.Bottom - Was.Top));
        // SetAbsRect went straight to the graph, so the joint bounds have to be renewed here.
        FSelection.UpdateBounds();
        FSelection.InvalidateAll();
        EndDrag();
        SetModified(true);
        return;
      }
      break;
    default:
      return;
  }
  EndDrag();
}

std::vector<TRect> TGraphView::SelectionRects() const {
  std::vector<TRect> Rects;
  for (int I = 0; I < FSelection.Count(); ++I) Rects.push_back(FSelection.Items(I)->GetRect());
  return Rects;
}

// Finds the first graph that did not follow the requested change and shows the reason. Before must
// hold the rectangles in selection order, taken before the change, as they are matched by index.
void TGraphView::ReportKept(const std::vector<TRect>& Before, int32_t DX, int32_t DY, int32_t DW, int32_t DH) {
  WideString Why;
  for (int I = 0; I < FSelection.Count() && I < static_cast<int>(Before.size()) && Why.empty(); ++I) {
    const TGraph& Graph = *FSelection.Items(I);
    const TRect& Was = Before[I];
    const TRect Now = Graph.GetRect();
    const int32_t WasWidth = Was.Right - Was.Left, WasHeight = Was.Bottom - Was.Top;
    TBoundsPart Part;
    // The position counts as kept only if neither coordinate changed; a graph that moved along one
    // axis is not reported for the other.
    if ((DX != 0 || DY != 0) && Now.Left == Was.Left && Now.Top == Was.Top)
      Part = bpPosition;
    else if (DW != 0 && Now.Right - Now.Left == WasWidth)
      Part = bpWidth;
    else if (DH != 0 && Now.Bottom - Now.Top == WasHeight)
      Part = bpHeight;
    else
      continue;
    const int32_t Size = Part == bpWidth ? WasWidth : WasHeight, Step = Part == bpWidth ? DW : DH;
    // Matches the limit in ResizeBy: width 0 with DW -1 is explained by the limit at zero, without
    // asking the graph.
    if (Part != bpPosition && (Size < 0 || Size + Step < 0)) {
      Why = res::SBoundsBelowZero;
      break;
    }
    Why = Graph.WhyBoundsKept(Part);
    if (Why.empty()) {
      const TRadComponent* Component = Graph.AsComponent();
      const WideString Name = Component ? Component->GetName() : WideString();
      const char16_t* PartName = Part == bpPosition ? res::SBoundsPosition
                                 : Part == bpWidth  ? res::SBoundsWidth
                                                    : res::SBoundsHeight;
      Why = Format(res::SBoundsKept, {Name.empty() ? Graph.GetNameField() : Name, WideString(PartName)});
    }
  }
  // An empty text is passed on when a notice is still showing, so that a successful change removes
  // the old message.
  if (!Why.empty() || FNoticeShown) Notice(Why);
}

// An empty text clears the notice. ShowNotice receives it as well, whereas the task's hints get
// only real messages.
void TGraphView::Notice(const WideString& Text) {
  FNoticeShown = !Text.empty();
  if (ShowNotice) {
    ShowNotice(Text);
  } else if (!Text.empty()) {
    if (TTask* Task = GlobalTask()) Task->WriteHint(Text);
  }
}

void TGraphView::EndDrag() {
  FFeedback.reset();
  FDragMode = dmNone;
  FMoveContainer = nullptr;
  releaseMouse();
  update();
}

}  // namespace ql
