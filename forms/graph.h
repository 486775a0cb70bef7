// The two-dimensional element of a form picture: a node of a tree of graphs (children in
// z-order) with bounds in the design units of its form, pixel insets around its client area,
// and the layout editor view that shows it. Without a view every conversion is the identity
// and, without a look, measuring answers 0 and the layout pass does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/draw_text_flags.h"
#include "core/geometry.h"
#include "document/items.h"

namespace ql {

class TGraph;
class TLook;
class TRadComponent;
class TRadControl;
class TRgn;
class TTextLink;

// The sizing cursors of the trackers.
enum TTrackerCursor : uint8_t { tcSizeNWSE, tcSizeNS, tcSizeNESW, tcSizeWE };

// Hit-test flags.
inline constexpr int htContainers = 1, htSelectable = 2, htSkipUnused = 4;

// Input the view forwards to graphs: the mouse button, the held keys (a set of ssShift, ssAlt,
// ssCtrl) and keys as Windows virtual-key codes.
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
// The parts of a graph's bounds that the layout editor moves and sizes.
enum TBoundsPart : uint8_t { bpPosition, bpWidth, bpHeight };
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4;

// A short-lived sizing handle of a graph: 5 x 5 view pixels, made for one drawing or one probe.
class TGraphTracker {
 public:
  static constexpr int32_t Size = 5;
  bool Enabled = true;
  bool ReadOnly = false;  // drawn grey, as a disabled one
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t GetRight() const { return Left + Size; }
  int32_t GetBottom() const { return Top + Size; }
  void SetPos(int32_t X, int32_t Y) { Left = X, Top = Y; }
  void SetCenter(int32_t X, int32_t Y) { Left = X - Size / 2, Top = Y - Size / 2; }
  // The left and top edges are outside, the right and bottom edges inside.
  bool Contains(int32_t X, int32_t Y) const { return Left < X && X <= GetRight() && Top < Y && Y <= GetBottom(); }
};

// What a graph needs of the layout editor view that shows it (the view implements it).
class IGraphView {
 public:
  virtual ~IGraphView() = default;
  // Design units to view pixels and back.
  virtual int32_t FormToScreenX(int32_t V) const = 0;
  virtual int32_t FormToScreenY(int32_t V) const = 0;
  virtual int32_t ScreenToFormX(int32_t V) const = 0;
  virtual int32_t ScreenToFormY(int32_t V) const = 0;
  virtual int32_t GetHorzScrollPos() const = 0;
  virtual int32_t GetVertScrollPos() const = 0;
  // The look the view draws with; nullptr while the view has no window.
  virtual TLook* GetLook() const = 0;
  // Text measured through the look in the font on its canvas (DrawText format flags).
  virtual TSize MeasureText(WideStringView Text, int32_t Width, uint32_t Format, uint32_t CodePage) = 0;
  // As DrawText computes the rectangle (0, 0, Width, Height) for Text: its width and height.
  virtual TSize MeasureTextIn(WideStringView Text, int32_t Width, int32_t Height, uint32_t Format, uint32_t CodePage) {
    (void)Height;
    return MeasureText(Text, Width, Format, CodePage);
  }
  // The look's frame width for a set of edge flags (1 border, 2 static, 4 client, 8 modal...).
  virtual int32_t GetEdgeWidth(int32_t EdgeFlags) const = 0;
  virtual bool IsSelected(const TGraph* Graph) const = 0;
  // Replaces the selection by Graph without moving the translation grid.
  virtual void SelectOnly(TGraph* Graph) = 0;
  // A graph going away leaves the selection.
  virtual void Deselect(TGraph* Graph) = 0;
  virtual void InvalidateGraph(TGraph* Graph) = 0;
  // Graph is about to measure or draw text: the look's canvas takes the graph's font.
  virtual void ResetCanvas(const TGraph* Graph) { (void)Graph; }
  // The selected graphs in selection order; none by default.
  virtual std::vector<TGraph*> GetSelectedGraphs() const { return {}; }
  // The selection's bounds follow its graphs' new bounds.
  virtual void RefreshSelection() {}
  // The text of Link, a link of Graph, is about to be measured: the graph's canvas, then the
  // link's own font.
  virtual void ResetTextCanvas(const TGraph* Graph, const TTextLink& Link) {
    (void)Link;
    ResetCanvas(Graph);
  }
  // The colour of the view's window (what the view's root picture shows).
  virtual TColor GetViewColor() const { return 0xFFFFFF; }
};

class TGraph : public TElement {
  QL_ABSTRACT_CLASS(TGraph, TElement)

 public:
  TGraph();
  ~TGraph() override;

  // Inherited slots.
  void Assign(const TQlObject& Source) override;  // Index, StoredZOrder, Visible
  int Compare(const TQlObject& Obj) const override;  // all graphs compare equal
  WideString GetName() const override;  // the dotted path of names from the root
  bool IsClassStored() const override { return true; }
  int GetElementCount() const override { return GetChildCount(); }
  TElement* GetElement(int Index) const override;
  void Invalidate() override;
  // One of the graph's rows became the translation grid's current row: the view selects the
  // graph alone (unless the view itself is moving the grid).
  void RowChanged(TRow* Row) override;
  void Loaded() override;  // children ordered by their stored z-order
  void ClearContent() override;

  // New virtual operations, in slot order.
  virtual bool IsContainer() const;
  virtual bool CanSelect() const;
  // Class of a child element read without a "class" attribute; nullptr for none.
  virtual const TQlClass* GetChildClass() const;
  virtual int32_t GetLeft() const = 0;
  virtual int32_t GetTop() const = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  virtual int32_t GetClientWidth() const;
  virtual int32_t GetClientHeight() const;
  virtual bool CanResizeWidth() const;
  virtual bool CanResizeHeight() const;
  virtual int32_t GetInsetLeft() const;
  virtual int32_t GetInsetTop() const;
  virtual int32_t GetInsetRight() const;
  virtual int32_t GetInsetBottom() const;
  virtual int32_t GetInsetWidth() const;
  virtual int32_t GetInsetHeight() const;
  virtual TColor GetColor() const;
  virtual TRect GetBoundsRect() const;
  virtual bool IsVisible() const;
  virtual void SetClientWidth(int32_t Value);
  virtual void SetClientHeight(int32_t Value);
  virtual void SetColor(TColor Value);
  virtual void ParentChanged();
  virtual void SelectInGrid();
  virtual void MakeVisible();
  virtual void RealignParent();
  virtual void ResetCanvas();
  virtual void ClearUnchangedBounds();
  virtual void AlignControls();
  virtual void UpdateChildren();
  virtual void AdjustSize();
  virtual void AfterUpdateLayout();
  virtual void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) = 0;
  virtual void MoveBy(int32_t DX, int32_t DY);
  virtual void ResizeBy(int32_t DW, int32_t DH);
  virtual void ShrinkBy(int32_t DW, int32_t DH);
  virtual void UpdateLayout();
  // The view added the graph to its selection or took it out.
  virtual void Selected();
  virtual void Deselected();
  // Keys reach the single selected graph; a left press the graph hit, a release ending a move
  // the first selected graph. X and Y are view pixels.
  virtual void KeyDown(uint16_t& Key, TShiftState Shift);
  virtual void KeyPress(WideChar& Key);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // Why a move or resize the layout editor asked for left that part of the graph's bounds as it
  // was; empty when the graph knows no reason.
  virtual WideString WhyBoundsKept(TBoundsPart Part) const;

  // The graph as a component or a control, nullptr when it is none: loops over children ask
  // this instead of a dynamic cast, which costs hundreds of instructions in a deep hierarchy.
  virtual TRadComponent* AsComponent() { return nullptr; }
  virtual const TRadComponent* AsComponent() const { return nullptr; }
  virtual TRadControl* AsControl() { return nullptr; }
  virtual const TRadControl* AsControl() const { return nullptr; }

  // Tree.
  int GetChildCount() const { return static_cast<int>(FChildren.size()); }
  TGraph* GetChild(int Index) const;  // EListError outside the list
  TGraph* GetParent() const { return FParent; }
  TGraph* GetRoot();
  int32_t GetIndex() const { return FIndex; }
  bool GetOwnsChildren() const { return FOwnsChildren; }
  void SetOwnsChildren(bool Value) { FOwnsChildren = Value; }
  void SetParent(TGraph* Parent);
  // Attaches a new child; the parent takes it over while it owns its children.
  template <class T>
  T* AddChild(std::unique_ptr<T> Child) {
    T* Raw = Child.get();
    Raw->SetParent(this);
    if (FOwnsChildren) Child.release();
    return Raw;
  }
  void SetIndex(int32_t Value);
  void BringToFront();
  void SendToBack();
  // The same children in the z-order of Order, at once; false (nothing changed) unless Order
  // holds each child once.
  bool SetChildOrder(const std::vector<TGraph*>& Order);
  IGraphView* GetView() const { return FView; }
  void SetView(IGraphView* View);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  int32_t GetStoredZOrder() const { return FStoredZOrder; }
  void SetStoredZOrder(int32_t Value) { FStoredZOrder = Value; }
  // Exact, case-sensitive name; ClassFilter (descendants included) when given.
  TGraph* FindChild(const WideString& Name, const TQlClass* ClassFilter = nullptr) const;
  TGraph* FindDescendant(const WideString& Name, const TQlClass* ClassFilter = nullptr) const;
  TGraph* FindInRoot(const WideString& Name, const TQlClass* ClassFilter = nullptr);
  bool IsSelected() const;
  // True replaces the view's selection by this graph; false does nothing.
  void SetSelected(bool Value);
  TLook* GetLook() const;

  // Geometry in parent coordinates (design units).
  void SetLeft(int32_t V) { SetBounds(V, GetTop(), GetWidth(), GetHeight()); }
  void SetTop(int32_t V) { SetBounds(GetLeft(), V, GetWidth(), GetHeight()); }
  void SetWidth(int32_t V) { SetBounds(GetLeft(), GetTop(), V, GetHeight()); }
  void SetHeight(int32_t V) { SetBounds(GetLeft(), GetTop(), GetWidth(), V); }
  int32_t GetRight() const { return GetLeft() + GetWidth(); }
  int32_t GetBottom() const { return GetTop() + GetHeight(); }
  TRect GetRect() const { return {GetLeft(), GetTop(), GetRight(), GetBottom()}; }
  void SetRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  int32_t GetFormInsetLeft() const { return ScreenToFormX(GetInsetLeft()); }
  int32_t GetFormInsetTop() const { return ScreenToFormY(GetInsetTop()); }
  int32_t GetFormInsetWidth() const { return ScreenToFormX(GetInsetWidth()); }
  int32_t GetFormInsetHeight() const { return ScreenToFormY(GetInsetHeight()); }
  void Normalize();

  // Absolute coordinates (design units, from the root's origin).
  int32_t GetAbsLeft() const;
  int32_t GetAbsTop() const;
  int32_t GetClientAbsLeft() const { return GetAbsLeft() + GetFormInsetLeft(); }
  int32_t GetClientAbsTop() const { return GetAbsTop() + GetFormInsetTop(); }
  int32_t GetAbsRight() const { return GetAbsLeft() + GetWidth(); }
  int32_t GetAbsBottom() const { return GetAbsTop() + GetHeight(); }
  TRect GetAbsRect() const { return {GetAbsLeft(), GetAbsTop(), GetAbsRight(), GetAbsBottom()}; }
  void SetAbsRect(const TRect& R);

  // View coordinates (pixels of the view's client area, after scrolling): the design rectangle
  // mapped to pixels, then as AdjustViewRect leaves it.
  TRect GetViewRect() const;
  int32_t GetViewLeft() const { return GetViewRect().Left; }
  int32_t GetViewTop() const { return GetViewRect().Top; }
  int32_t GetViewWidth() const {
    const TRect R = GetViewRect();
    return R.Right - R.Left;
  }
  int32_t GetViewHeight() const {
    const TRect R = GetViewRect();
    return R.Bottom - R.Top;
  }
  int32_t GetViewRight() const { return GetViewRect().Right; }
  int32_t GetViewBottom() const { return GetViewRect().Bottom; }
  int32_t GetViewClientLeft() const { return GetInsetLeft() + GetViewLeft(); }
  int32_t GetViewClientTop() const { return GetInsetTop() + GetViewTop(); }
  int32_t GetViewClientRight() const { return GetViewRight() - GetInsetRight(); }
  int32_t GetViewClientBottom() const { return GetViewBottom() - GetInsetBottom(); }
  // The client area mapped, less what AdjustViewRect takes from the rectangle or adds to it (an
  // up-down control's buddy narrowed by the up-down): the room the control draws in.
  int32_t GetViewClientWidth() const;
  int32_t GetViewClientHeight() const;
  TRect GetViewClientRect() const {
    return {GetViewClientLeft(), GetViewClientTop(), GetViewClientRight(), GetViewClientBottom()};
  }
  int32_t GetViewCenterX() const { return GetViewLeft() + GetViewWidth() / 2; }
  int32_t GetViewCenterY() const { return GetViewTop() + GetViewHeight() / 2; }

  int32_t FormToScreenX(int32_t V) const { return FView ? FView->FormToScreenX(V) : V; }
  int32_t FormToScreenY(int32_t V) const { return FView ? FView->FormToScreenY(V) : V; }
  int32_t ScreenToFormX(int32_t V) const { return FView ? FView->ScreenToFormX(V) : V; }
  int32_t ScreenToFormY(int32_t V) const { return FView ? FView->ScreenToFormY(V) : V; }

  // Text measured through the look in the selected project language's code page; 0 without look.
  int32_t TextHeightIn(int32_t Width, WideStringView Text, uint32_t Format) const;
  // As DrawText computes the rectangle (0, 0, Width, Height) for Text.
  TSize TextSizeIn(int32_t Width, int32_t Height, WideStringView Text, uint32_t Format) const;
  TSize GetTextExtent(WideStringView Text, uint32_t Format) const;
  int32_t GetTextWidth(WideStringView Text, uint32_t Format) const { return GetTextExtent(Text, Format).cx; }
  int32_t GetTextHeight(WideStringView Text, uint32_t Format) const { return GetTextExtent(Text, Format).cy; }

  // Trackers: 8 around a single selected graph, 4 disabled corner handles for one of several.
  static int GetTrackerCount(bool All) { return All ? 8 : 4; }
  // False when Number is outside 1..8 (All) or 1..4; positions in view pixels.
  bool CreateTracker(int Number, bool All, TGraphTracker& Tracker) const;
  // The first enabled tracker of the eight that contains the view point; 0 for none.
  int TrackerAt(int32_t X, int32_t Y) const;
  // "Invalid tracker handle %d" for a number outside 1..8.
  static TTrackerCursor GetTrackerCursor(int Number);
  // Moves the edges the tracker moves to X or Y (parent coordinates); the result may be
  // inverted until Normalize. "Invalid tracker handle %d" outside 1..8.
  void MoveTracker(int Number, int32_t X, int32_t Y);
  // The deepest graph on the path of front-most visible children containing the absolute point
  // that passes the flags (htContainers, htSelectable); htSkipUnused leaves unused subtrees out.
  // Never the graph it starts on; nullptr for none.
  TGraph* HitTest(int32_t X, int32_t Y, int Flags);
  // The pixels where the system's own layout puts a control other than its mapped rectangle
  // (a list box cut to whole items, an up-down control fitted to its buddy); unchanged here.
  virtual void AdjustViewRect(TRect& Rect) const { (void)Rect; }
  // Absolute design units; the left and top edges are outside.
  virtual bool ContainsPoint(int32_t X, int32_t Y) const;
  virtual void GetRegion(TRgn& Region) const;  // the rectangle in parent coordinates
  virtual bool IntersectsRect(const TRect& Rect) const;
  // With the grid's snap on: bounds rounded to the grid steps (CX for left and width, CY for top
  // and height) taken as design units.
  virtual void AlignToGrid(bool Snap, int32_t CX, int32_t CY);

  // The document's update block is open (graphs then neither lay out nor invalidate).
  bool IsDocumentUpdating() const;

 private:
  void RemoveChild(TGraph* Child);
  void Renumber();
  uint32_t GetCodePage() const;

  int32_t FIndex = 0;
  std::vector<TGraph*> FChildren;  // z-order; owned while FOwnsChildren
  bool FOwnsChildren = true;
  int32_t FStoredZOrder = -1;
  TGraph* FParent = nullptr;      // not owned
  IGraphView* FView = nullptr;    // not owned
  bool FVisible = true;
};

}  // namespace ql
