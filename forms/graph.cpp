/*
 * Implements the tree of rectangles behind a form picture: ownership and z-order, coordinate
 * conversion, layout, sizing handles and hit testing. Subclasses supply bounds through the pure
 * virtual getters and SetBounds, and the other geometry here is computed from these on demand.
 * FChildren runs from back to front, and Renumber copies each child's position into its FIndex
 * after the list changes. SetView hands one view pointer down the tree; drawing, selection,
 * scaling and text measurement go through it. UpdateLayout runs the overridable layout steps from
 * a graph down to its children, and stays idle while the document is updating or the view has no
 * look.
 */
#include "forms/graph.h"

#include <algorithm>

#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "document/document.h"
#include "document/languages.h"
#include "forms/forms_strings.h"
#include "forms/graph_figures.h"

namespace ql {

TGraph::TGraph() = default;

TGraph::~TGraph() {
  // The view holds bare pointers to its selected graphs, so this one has to leave the selection
  // before its memory goes.
  if (FView && FView->IsSelected(this)) FView->Deselect(this);
  if (FParent) {
    // Leaves the parent's list only; a parent being freed has cleared FParent already.
    FParent->RemoveChild(this);
    FParent = nullptr;
  }
  // Each child is unlinked before it is deleted. With FParent already null, its destructor does
  // not call RemoveChild on the list being emptied here. Children that are not owned stay alive as
  // roots with index -1.
  while (!FChildren.empty()) {
    TGraph* Child = FChildren.back();
    FChildren.pop_back();
    Child->FParent = nullptr;
    Child->FIndex = -1;
    if (FOwnsChildren) delete Child;
  }
}

void TGraph::Assign(const TQlObject& Source) {
  TElement::Assign(Source);
  if (const auto* Graph = dynamic_cast<const TGraph*>(&Source)) {
    // Only the number is copied: this graph does not move in its own parent's list, and the
    // parent, children and view are left alone here.
    FIndex = Graph->FIndex;
    FStoredZOrder = Graph->FStoredZOrder;
    FVisible = Graph->FVisible;
  }
}

int TGraph::Compare(const TQlObject&) const { return 0; }

// Builds the path from the leaf upwards by inserting at the front, as in Form1.Panel.OK. The dot
// goes in only once there is text, so an unnamed leaf leaves no trailing dot, while an unnamed
// ancestor still gives an empty part, as in Form1..OK.
WideString TGraph::GetName() const {
  WideString Result;
  for (const TGraph* G = this; G; G = G->FParent) {
    if (!Result.empty()) Result.insert(Result.begin(), u'.');
    Result.insert(0, G->GetNameField());
  }
  return Result;
}

TElement* TGraph::GetElement(int Index) const { return GetChild(Index); }

void TGraph::Invalidate() {
  if (FView && !IsDocumentUpdating()) FView->InvalidateGraph(this);
}

void TGraph::RowChanged(TRow*) {
  if (FView) FView->SelectOnly(this);
}

void TGraph::Loaded() {
  TElement::Loaded();
  // -1 means that no z-order was stored. If no child has one, the order of reading stands.
  bool Stored = std::any_of(FChildren.begin(), FChildren.end(),
                            [](const TGraph* G) { return G->FStoredZOrder != -1; });
  if (!Stored) return;
  // The sort must be stable so that children with equal values keep their order of reading. Those
  // still at -1 come first, at the back: stored values 2, -1, 0 become -1, 0, 2.
  std::stable_sort(FChildren.begin(), FChildren.end(),
                   [](const TGraph* A, const TGraph* B) { return A->FStoredZOrder < B->FStoredZOrder; });
  Renumber();
}

void TGraph::ClearContent() {
  TElement::ClearContent();
  // Same order as in the destructor: unlink first, then delete, so that a child never reaches back
  // into this list.
  while (!FChildren.empty()) {
    TGraph* Child = FChildren.back();
    FChildren.pop_back();
    Child->FParent = nullptr;
    Child->FIndex = -1;
    if (FOwnsChildren) delete Child;
  }
}

bool TGraph::IsContainer() const { return false; }
bool TGraph::CanSelect() const { return true; }
const TQlClass* TGraph::GetChildClass() const { return nullptr; }
// Insets are pixels and widths are design units, so the inset is converted before it is
// subtracted. SetClientWidth is the inverse: with a converted inset of 8, width 100 gives client
// width 92, and setting 92 gives 100 again.
int32_t TGraph::GetClientWidth() const { return GetWidth() - GetFormInsetWidth(); }
int32_t TGraph::GetClientHeight() const { return GetHeight() - GetFormInsetHeight(); }
bool TGraph::CanResizeWidth() const { return true; }
bool TGraph::CanResizeHeight() const { return true; }
int32_t TGraph::GetInsetLeft() const { return 0; }
int32_t TGraph::GetInsetTop() const { return 0; }
int32_t TGraph::GetInsetRight() const { return 0; }
int32_t TGraph::GetInsetBottom() const { return 0; }
int32_t TGraph::GetInsetWidth() const { return GetInsetLeft() + GetInsetRight(); }
int32_t TGraph::GetInsetHeight() const { return GetInsetTop() + GetInsetBottom(); }
TColor TGraph::GetColor() const { return clWhite; }

// Unlike GetRect, this puts the edges in order when a size is negative: left 50 with width -20
// gives 30 to 50.
TRect TGraph::GetBoundsRect() const {
  TRect R{GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
  if (R.Left > R.Right) std::swap(R.Left, R.Right);
  if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
  return R;
}

bool TGraph::IsVisible() const { return FVisible; }
void TGraph::SetClientWidth(int32_t Value) { SetWidth(Value + GetFormInsetWidth()); }
void TGraph::SetClientHeight(int32_t Value) { SetHeight(Value + GetFormInsetHeight()); }
void TGraph::SetColor(TColor) {}
void TGraph::ParentChanged() {}
void TGraph::SelectInGrid() { SelectFirstShownRow(); }

// The request climbs the parents until an override handles it; at a root without one it ends with
// no effect.
void TGraph::MakeVisible() {
  if (FParent) FParent->MakeVisible();
}

// Lays out the whole parent, because a change in one child can affect its siblings. During a
// document update both the layout and the repaint are dropped, not queued.
void TGraph::RealignParent() {
  if (IsDocumentUpdating()) return;
  if (FParent) FParent->UpdateLayout();
  Invalidate();
}

void TGraph::ResetCanvas() {
  if (FView) FView->ResetCanvas(this);
}
void TGraph::ClearUnchangedBounds() {}
void TGraph::AlignControls() {}

void TGraph::UpdateChildren() {
  // A child's layout may not change the list, but a copy keeps the walk safe if it does.
  std::vector<TGraph*> Children = FChildren;
  for (TGraph* Child : Children) Child->UpdateLayout();
}

void TGraph::AdjustSize() {}
void TGraph::AfterUpdateLayout() {}
void TGraph::Selected() {}
void TGraph::Deselected() {}
void TGraph::KeyDown(uint16_t&, TShiftState) {}
void TGraph::KeyPress(WideChar&) {}
void TGraph::MouseDown(TMouseButton, TShiftState, int32_t, int32_t) {}
void TGraph::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {}
void TGraph::MoveBy(int32_t DX, int32_t DY) { SetBounds(GetLeft() + DX, GetTop() + DY, GetWidth(), GetHeight()); }
WideString TGraph::WhyBoundsKept(TBoundsPart) const { return {}; }
void TGraph::ResizeBy(int32_t DW, int32_t DH) { SetBounds(GetLeft(), GetTop(), GetWidth() + DW, GetHeight() + DH); }
void TGraph::ShrinkBy(int32_t DW, int32_t DH) { ResizeBy(-DW, -DH); }

// The order matters: the graph settles its own size, then aligns its controls, and only then do
// the children lay themselves out. Their layout points the shared canvas at their own fonts, so it
// is reset for this graph before AfterUpdateLayout can measure text.
void TGraph::UpdateLayout() {
  if (IsDocumentUpdating() || !GetLook()) return;
  ResetCanvas();
  AdjustSize();
  AlignControls();
  UpdateChildren();
  ResetCanvas();
  AfterUpdateLayout();
}

TGraph* TGraph::GetChild(int Index) const {
  if (Index < 0 || Index >= GetChildCount()) throw EListError(res::SListIndexError);
  return FChildren[static_cast<size_t>(Index)];
}

TGraph* TGraph::GetRoot() {
  TGraph* G = this;
  while (G->FParent) G = G->FParent;
  return G;
}

// Leaves Child's FParent as it is; the callers overwrite it right after. A graph that is not in
// the list is ignored.
void TGraph::RemoveChild(TGraph* Child) {
  auto It = std::find(FChildren.begin(), FChildren.end(), Child);
  if (It == FChildren.end()) return;
  FChildren.erase(It);
  Child->FIndex = -1;
  Renumber();
}

void TGraph::Renumber() {
  for (size_t I = 0; I < FChildren.size(); ++I) FChildren[I]->FIndex = static_cast<int32_t>(I);
}

void TGraph::SetParent(TGraph* Parent) {
  if (Parent == FParent) return;
  // A graph under itself would hold its own ancestor: every walk of the tree would go round it.
  for (const TGraph* Above = Parent; Above; Above = Above->FParent)
    if (Above == this) return;
  // The flag tested is this graph's own, not the parent's. With it off, the graph only records its
  // parent and never enters the parent's list, so walks over the children do not meet it.
  if (!FOwnsChildren) {
    FParent = Parent;
  } else {
    // Has to run while FParent still names the old parent. It also sets FIndex to -1, which the
    // lines below replace when there is a new parent.
    if (FParent) FParent->RemoveChild(this);
    FParent = Parent;
    if (Parent) {
      FIndex = Parent->GetChildCount();
      Parent->FChildren.push_back(this);
      if (Parent->FOwnsChildren) {
        // The view must be in place before the layout, since UpdateLayout returns at once without
        // a look. Detaching with a null parent skips this block, so the graph then keeps its
        // former view.
        SetView(Parent->FView);
        UpdateLayout();
      }
    }
  }
  ParentChanged();
}

void TGraph::SetIndex(int32_t Value) {
  if (Value == FIndex) return;
  if (FParent) {
    auto& List = FParent->FChildren;
    auto It = std::find(List.begin(), List.end(), this);
    if (It != List.end() && Value >= 0 && Value < static_cast<int32_t>(List.size())) {
      // Value is the final position, counted after the removal: moving A to 2 in A B C D gives B C
      // D, then B C A D. As Value is below the old size, the insertion point is at most the end of
      // the shortened list.
      List.erase(It);
      List.insert(List.begin() + Value, this);
      FParent->Renumber();
    }
  }
  FIndex = Value;
}

void TGraph::BringToFront() {
  // The last child is the front-most one; HitTest searches from that end.
  if (FParent) SetIndex(FParent->GetChildCount() - 1);
}

void TGraph::SendToBack() {
  if (FParent) SetIndex(0);
}

bool TGraph::SetChildOrder(const std::vector<TGraph*>& Order) {
  // Sorted copies compare the two lists regardless of order, so a missing, foreign or repeated
  // graph is found before FChildren is touched.
  std::vector<TGraph*> Old = FChildren, New = Order;
  std::sort(Old.begin(), Old.end());
  std::sort(New.begin(), New.end());
  if (Old != New || std::adjacent_find(New.begin(), New.end()) != New.end()) return false;
  FChildren = Order;
  Renumber();
  return true;
}

void TGraph::SetView(IGraphView* View) {
  FView = View;
  for (TGraph* Child : FChildren) Child->SetView(View);
}

void TGraph::SetVisible(bool Value) {
  // Sets the flag alone; no repaint or layout follows from here.
  if (Value != FVisible) FVisible = Value;
}

TGraph* TGraph::FindChild(const WideString& Name, const TQlClass* ClassFilter) const {
  for (TGraph* Child : FChildren)
    if (Child->GetNameField() == Name && (!ClassFilter || Child->InheritsFrom(*ClassFilter))) return Child;
  return nullptr;
}

// Direct children are checked first, then each child's subtree in z-order. A deep match under the
// first child therefore wins over a shallower one under the second. The starting graph itself is
// not tested, so FindInRoot never returns the root.
TGraph* TGraph::FindDescendant(const WideString& Name, const TQlClass* ClassFilter) const {
  if (TGraph* Found = FindChild(Name, ClassFilter)) return Found;
  for (TGraph* Child : FChildren)
    if (TGraph* Found = Child->FindDescendant(Name, ClassFilter)) return Found;
  return nullptr;
}

TGraph* TGraph::FindInRoot(const WideString& Name, const TQlClass* ClassFilter) {
  return GetRoot()->FindDescendant(Name, ClassFilter);
}

bool TGraph::IsSelected() const { return FView && FView->IsSelected(this); }

void TGraph::SetSelected(bool Value) {
  if (Value && FView) FView->SelectOnly(this);
}

TLook* TGraph::GetLook() const { return FView ? FView->GetLook() : nullptr; }

// Turns negative sizes positive while covering the same area: left 60 with width -10 becomes left
// 50 with width 10. The second test reads the bounds afresh, after any change made by the first.
void TGraph::Normalize() {
  if (GetWidth() < 0) SetBounds(GetLeft() + GetWidth(), GetTop(), -GetWidth(), GetHeight());
  if (GetHeight() < 0) SetBounds(GetLeft(), GetTop() + GetHeight(), GetWidth(), -GetHeight());
}

// Recurses to the root, adding each parent's client origin: left 10 inside a root at 100 with a
// converted inset of 4 gives 114.
int32_t TGraph::GetAbsLeft() const { return GetLeft() + (FParent ? FParent->GetClientAbsLeft() : 0); }
int32_t TGraph::GetAbsTop() const { return GetTop() + (FParent ? FParent->GetClientAbsTop() : 0); }

void TGraph::SetAbsRect(const TRect& R) {
  int32_t Left = R.Left, Top = R.Top;
  if (FParent) {
    // Takes off the parent's client origin that GetAbsLeft adds, since SetBounds expects parent
    // coordinates.
    Left -= FParent->GetClientAbsLeft();
    Top -= FParent->GetClientAbsTop();
  }
  SetBounds(Left, Top, R.Right - R.Left, R.Bottom - R.Top);
}

TRect TGraph::GetViewRect() const {
  // Scrolling is applied at the root only; descendants inherit it through the parent's rectangle.
  int32_t OriginX = FView ? -FView->GetHorzScrollPos() : 0, OriginY = FView ? -FView->GetVertScrollPos() : 0;
  if (FParent) {
    // The parent's rectangle once: each level asks its own parent a single time.
    const TRect Parent = FParent->GetViewRect();
    OriginX = Parent.Left + FParent->GetInsetLeft();
    OriginY = Parent.Top + FParent->GetInsetTop();
  }
  // Position is scaled, while the origin and insets are already pixels. With two pixels per unit,
  // a parent at -30 and an inset of 4, left 10 gives 20 - 26 = -6.
  const int32_t Left = FormToScreenX(GetLeft()) + OriginX, Top = FormToScreenY(GetTop()) + OriginY;
  TRect Rect{Left, Top, Left + FormToScreenX(GetWidth()), Top + FormToScreenY(GetHeight())};
  // Comes before the return so that children, which start from this result, follow the adjusted
  // rectangle.
  AdjustViewRect(Rect);
  return Rect;
}

int32_t TGraph::GetViewClientWidth() const {
  // The last two terms are the change made by AdjustViewRect. With a mapped client width of 96, a
  // mapped width of 100 and an adjusted width of 83, the result is 96 + 83 - 100 = 79.
  return FormToScreenX(GetClientWidth()) + GetViewWidth() - FormToScreenX(GetWidth());
}

int32_t TGraph::GetViewClientHeight() const {
  return FormToScreenY(GetClientHeight()) + GetViewHeight() - FormToScreenY(GetHeight());
}

uint32_t TGraph::GetCodePage() const {
  TLanguage* Language = GetCurrentLanguage();
  return Language ? static_cast<uint32_t>(Language->GetCodePage()) : 0;
}

int32_t TGraph::TextHeightIn(int32_t Width, WideStringView Text, uint32_t Format) const {
  if (!GetLook()) return 0;
  // A look can only come from a view, so the check above also covers FView. DT_CALCRECT makes the
  // text be measured, not drawn.
  return FView->MeasureText(Text, Width, Format | DT_CALCRECT, GetCodePage()).cy;
}

TSize TGraph::TextSizeIn(int32_t Width, int32_t Height, WideStringView Text, uint32_t Format) const {
  if (!GetLook()) return {};
  return FView->MeasureTextIn(Text, Width, Height, Format | DT_CALCRECT, GetCodePage());
}

TSize TGraph::GetTextExtent(WideStringView Text, uint32_t Format) const {
  if (!GetLook()) return {};
  return FView->MeasureText(Text, 0, Format | DT_CALCRECT, GetCodePage());
}

bool TGraph::IsDocumentUpdating() const {
  TDocument* Document = GetDocument();
  return Document && Document->GetUpdating();
}

// ---- Trackers, hit tests and regions ------------------------------------------------------------

namespace {

[[noreturn]] void InvalidTracker(int Number) {
  throw Exception(Format(res::SInvalidTrackerHandle, {Number}));
}

}  // namespace

bool TGraph::CreateTracker(int Number, bool All, TGraphTracker& Tracker) const {
  if (Number < 1 || Number > GetTrackerCount(All)) return false;
  Tracker = TGraphTracker();
  const int32_t L = GetViewLeft(), T = GetViewTop(), R = GetViewRight(), B = GetViewBottom();
  if (!All) {
    // Inside the corners, never grabbed.
    static constexpr int32_t Size = TGraphTracker::Size;
    const TPoint Corners[] = {{L, T}, {R - Size, T}, {R - Size, B - Size}, {L, B - Size}};
    Tracker.SetPos(Corners[Number - 1].X, Corners[Number - 1].Y);
    Tracker.Enabled = false;
    return true;
  }
  const int32_t CX = GetViewCenterX(), CY = GetViewCenterY();
  // Numbers run clockwise from the top left: odd ones are corners, even ones edge middles.
  // TrackerAt, GetTrackerCursor and MoveTracker rely on this numbering.
  const TPoint Centres[] = {{L, T}, {CX, T}, {R, T}, {R, CY}, {R, B}, {CX, B}, {L, B}, {L, CY}};
  Tracker.SetCenter(Centres[Number - 1].X, Centres[Number - 1].Y);
  const bool Width = CanResizeWidth(), Height = CanResizeHeight();
  // Top and bottom handles need a resizable height, side handles a resizable width, and corners
  // both.
  switch (Number) {
    case 2:
    case 6:
      Tracker.Enabled = Height;
      break;
    case 4:
    case 8:
      Tracker.Enabled = Width;
      break;
    default:
      Tracker.Enabled = Width && Height;
      break;
  }
  return true;
}

int TGraph::TrackerAt(int32_t X, int32_t Y) const {
  for (int Number = 1; Number <= 8; ++Number) {
    TGraphTracker Tracker;
    if (CreateTracker(Number, true, Tracker) && Tracker.Enabled && Tracker.Contains(X, Y)) return Number;
  }
  return 0;
}

TTrackerCursor TGraph::GetTrackerCursor(int Number) {
  // Opposite handles share a cursor, so the second half repeats the first: 1 and 5 are the two
  // ends of one diagonal.
  static constexpr TTrackerCursor Cursors[] = {tcSizeNWSE, tcSizeNS, tcSizeNESW, tcSizeWE,
                                               tcSizeNWSE, tcSizeNS, tcSizeNESW, tcSizeWE};
  if (Number < 1 || Number > 8) InvalidTracker(Number);
  return Cursors[Number - 1];
}

void TGraph::MoveTracker(int Number, int32_t X, int32_t Y) {
  if (Number < 1 || Number > 8) InvalidTracker(Number);
  TRect R = GetRect();
  // A corner moves two edges and a middle handle one, ignoring the other coordinate. Dragging
  // handle 8 of a graph spanning 10 to 50 to X 60 passes on left 60 and width -10.
  if (Number == 1 || Number == 7 || Number == 8) R.Left = X;
  if (Number == 3 || Number == 4 || Number == 5) R.Right = X;
  if (Number == 1 || Number == 2 || Number == 3) R.Top = Y;
  if (Number == 5 || Number == 6 || Number == 7) R.Bottom = Y;
  SetRect(R);
}

// Follows a single path down: at each level the front-most matching child is entered and siblings
// behind it are not tried later. Result keeps the last graph that passed, so with htContainers a
// point on a plain button inside a container panel gives the panel.
TGraph* TGraph::HitTest(int32_t X, int32_t Y, int Flags) {
  TGraph* Result = nullptr;
  TGraph* Current = this;
  for (;;) {
    TGraph* Hit = nullptr;
    for (int I = Current->GetChildCount() - 1; I >= 0; --I) {
      TGraph* Child = Current->FChildren[static_cast<size_t>(I)];
      if (!Child->IsVisible() || !Child->ContainsPoint(X, Y)) continue;
      // Skipping continues with the sibling behind, so an unused graph does not block what it
      // covers.
      if ((Flags & htSkipUnused) && Child->GetStatus() == rsUnused) continue;
      Hit = Child;
      break;
    }
    if (!Hit) return Result;
    Current = Hit;
    if ((!(Flags & htContainers) || Hit->IsContainer()) && (!(Flags & htSelectable) || Hit->CanSelect())) Result = Hit;
  }
}

bool TGraph::ContainsPoint(int32_t X, int32_t Y) const {
  // Left 10 with width 20 takes in X from 11 to 30. A graph of zero or negative size contains no
  // point.
  return GetAbsLeft() < X && X <= GetAbsRight() && GetAbsTop() < Y && Y <= GetAbsBottom();
}

void TGraph::GetRegion(TRgn& Region) const { Region.SetRect(GetRect()); }

// Rect must be in parent coordinates, like the region. Overriding GetRegion changes this test too.
bool TGraph::IntersectsRect(const TRect& Rect) const {
  TRgn Region;
  GetRegion(Region);
  return Region.RectIn(Rect);
}

void TGraph::AlignToGrid(bool Snap, int32_t CX, int32_t CY) {
  if (!Snap) return;
  // Position and size are rounded separately, so snapping can resize a graph as well as move it.
  SetBounds(GridRound(GetLeft(), CX), GridRound(GetTop(), CY), GridRound(GetWidth(), CX), GridRound(GetHeight(), CY));
}

}  // namespace ql
