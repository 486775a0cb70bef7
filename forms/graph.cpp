#include "forms/graph.h"

#include <algorithm>

#include "core/core_strings.h"
#include "core/ql_lists.h"
#include "document/document.h"
#include "document/languages.h"

namespace ql {

TGraph::TGraph() = default;

TGraph::~TGraph() {
  if (FView && FView->IsSelected(this)) FView->Deselect(this);
  if (FParent) {
    // Leaves the parent's list only; a parent being freed has cleared FParent already.
    FParent->RemoveChild(this);
    FParent = nullptr;
  }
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
    FIndex = Graph->FIndex;
    FStoredZOrder = Graph->FStoredZOrder;
    FVisible = Graph->FVisible;
  }
}

int TGraph::Compare(const TQlObject&) const { return 0; }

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

void TGraph::Loaded() {
  TElement::Loaded();
  bool Stored = std::any_of(FChildren.begin(), FChildren.end(),
                            [](const TGraph* G) { return G->FStoredZOrder != -1; });
  if (!Stored) return;
  std::stable_sort(FChildren.begin(), FChildren.end(),
                   [](const TGraph* A, const TGraph* B) { return A->FStoredZOrder < B->FStoredZOrder; });
  Renumber();
}

void TGraph::ClearContent() {
  TElement::ClearContent();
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

void TGraph::MakeVisible() {
  if (FParent) FParent->MakeVisible();
}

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
void TGraph::MoveBy(int32_t DX, int32_t DY) { SetBounds(GetLeft() + DX, GetTop() + DY, GetWidth(), GetHeight()); }
void TGraph::ResizeBy(int32_t DW, int32_t DH) { SetBounds(GetLeft(), GetTop(), GetWidth() + DW, GetHeight() + DH); }
void TGraph::ShrinkBy(int32_t DW, int32_t DH) { ResizeBy(-DW, -DH); }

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
  if (!FOwnsChildren) {
    FParent = Parent;
  } else {
    if (FParent) FParent->RemoveChild(this);
    FParent = Parent;
    if (Parent) {
      FIndex = Parent->GetChildCount();
      Parent->FChildren.push_back(this);
      if (Parent->FOwnsChildren) {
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
      List.erase(It);
      List.insert(List.begin() + Value, this);
      FParent->Renumber();
    }
  }
  FIndex = Value;
}

void TGraph::BringToFront() {
  if (FParent) SetIndex(FParent->GetChildCount() - 1);
}

void TGraph::SendToBack() {
  if (FParent) SetIndex(0);
}

bool TGraph::SetChildOrder(const std::vector<TGraph*>& Order) {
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
  if (Value != FVisible) FVisible = Value;
}

TGraph* TGraph::FindChild(const WideString& Name, const TQlClass* ClassFilter) const {
  for (TGraph* Child : FChildren)
    if (Child->GetNameField() == Name && (!ClassFilter || Child->InheritsFrom(*ClassFilter))) return Child;
  return nullptr;
}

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

void TGraph::Normalize() {
  if (GetWidth() < 0) SetBounds(GetLeft() + GetWidth(), GetTop(), -GetWidth(), GetHeight());
  if (GetHeight() < 0) SetBounds(GetLeft(), GetTop() + GetHeight(), GetWidth(), -GetHeight());
}

int32_t TGraph::GetAbsLeft() const { return GetLeft() + (FParent ? FParent->GetClientAbsLeft() : 0); }
int32_t TGraph::GetAbsTop() const { return GetTop() + (FParent ? FParent->GetClientAbsTop() : 0); }

void TGraph::SetAbsRect(const TRect& R) {
  int32_t Left = R.Left, Top = R.Top;
  if (FParent) {
    Left -= FParent->GetClientAbsLeft();
    Top -= FParent->GetClientAbsTop();
  }
  SetBounds(Left, Top, R.Right - R.Left, R.Bottom - R.Top);
}

int32_t TGraph::GetViewLeft() const {
  int32_t Origin = FParent ? FParent->GetViewClientLeft() : (FView ? -FView->GetHorzScrollPos() : 0);
  return FormToScreenX(GetLeft()) + Origin;
}

int32_t TGraph::GetViewTop() const {
  int32_t Origin = FParent ? FParent->GetViewClientTop() : (FView ? -FView->GetVertScrollPos() : 0);
  return FormToScreenY(GetTop()) + Origin;
}

uint32_t TGraph::GetCodePage() const {
  TLanguage* Language = GetCurrentLanguage();
  return Language ? static_cast<uint32_t>(Language->GetCodePage()) : 0;
}

int32_t TGraph::TextHeightIn(int32_t Width, WideStringView Text, uint32_t Format) const {
  if (!GetLook()) return 0;
  return FView->MeasureText(Text, Width, Format | DT_CALCRECT, GetCodePage()).cy;
}

TSize TGraph::GetTextExtent(WideStringView Text, uint32_t Format) const {
  if (!GetLook()) return {};
  return FView->MeasureText(Text, 0, Format | DT_CALCRECT, GetCodePage());
}

bool TGraph::IsDocumentUpdating() const {
  TDocument* Document = GetDocument();
  return Document && Document->GetUpdating();
}

}  // namespace ql
