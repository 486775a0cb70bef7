/*
 * Lays out the tabs of tab and page controls in rows, works the scroll arrows and switches pages;
 * the notebook switches pages without tabs. A change of the tab index or of the size leads to
 * ArrangeTabs, which rebuilds the rows from nothing, measures each tab and works out how much room
 * the strip takes from the client area. The insets report that room, so they are right only after
 * an arranging. A tab control makes its tabs from stored links, while a page control borrows the
 * tab that each sheet owns. Mouse presses are matched against the positions left by the last
 * arranging.
 */
#include "forms/tab_controls.h"

#include <algorithm>

#include "core/core_strings.h"
#include "core/format.h"
#include "core/popup_menu.h"
#include "core/ql_lists.h"
#include "core/xml_tag.h"
#include "document/typed_links.h"
#include "forms/forms_strings.h"

namespace ql {

// --- tab objects ---

int32_t TRadTabObject::ViewLeft() const { return (Control ? Control->GetViewLeft() : 0) + Left; }
// Tab positions are kept relative to the control; its view position is added only here, so moving
// the control needs no new arranging. Without a control the offset is 0.
int32_t TRadTabObject::ViewTop() const { return (Control ? Control->GetViewTop() : 0) + Top; }

// The left and top edges are outside, the right and bottom ones inside. With ViewLeft 10 and
// ViewRight 30, X from 11 to 30 hits, so a point on the border between two neighbours belongs to
// only one of them.
bool TRadTabObject::ContainsPoint(int32_t X, int32_t Y) const {
  return ViewLeft() < X && X <= ViewRight() && ViewTop() < Y && Y <= ViewBottom();
}

// Compares the stored Index with the control's, so Index has to be kept equal to the tab's
// position.
bool TRadTab::IsActive() const { return Control && Control->GetTabIndex() == Index; }

WideString TRadTab::GetText() const {
  // The cast gives null both for a missing link and for a link of another type; either way the tab
  // shows a single space.
  if (auto* StringLink = dynamic_cast<TStringLink*>(Link)) return StringLink->GetDisplayText();
  return u" ";
}

// Without a control or a look the old size stays as it was. Empty text is measured as a space, so
// that the tab still gets the height of a line.
void TRadTab::Measure() {
  if (!Control || !Control->GetLook()) return;
  WideString Text = GetText();
  if (Text.empty()) Text = u" ";
  const TSize Size = Control->GetTextExtent(Text, 0);
  // PadX goes along the text and PadY across it. For text of 40 by 13 with PadX 6 and PadY 3, a
  // horizontal tab is 52 wide and 19 high, and a vertical one 19 wide and 52 high.
  if (Control->IsHorizontal()) {
    Width = 2 * PadX + Size.cx;
    Height = 2 * PadY + Size.cy;
  } else {
    Height = 2 * PadX + Size.cx;
    Width = 2 * PadY + Size.cy;
  }
}

// Used for vertical strips, where a row is a column of tabs: only the position across the strip
// changes, and each tab keeps its own Top.
void TRadTabLine::SetLeft(int32_t Value) {
  Left = Value;
  for (TRadTab* Tab : Tabs) Tab->Left = Value;
}

void TRadTabLine::SetTop(int32_t Value) {
  Top = Value;
  for (TRadTab* Tab : Tabs) Tab->Top = Value;
}

// The length along the strip, so heights are added up when the tabs run vertically. Tabs that are
// not shown count too, which the test for the scroll arrows relies on.
int32_t TRadTabLine::GetTabsWidth() const {
  const bool Horizontal = !Control || Control->IsHorizontal();
  int32_t Sum = 0;
  for (const TRadTab* Tab : Tabs) Sum += Horizontal ? Tab->Width : Tab->Height;
  return Sum;
}

// The row does not own the tab. The pointer back to the row lets ArrangeRows find the active tab's
// row, and it is set anew whenever the tab is put into a row.
void TRadTabLine::AddTab(TRadTab* Tab) {
  Tab->Row = this;
  Tabs.push_back(Tab);
}

// Stretches the tabs to fill the strip. With a strip of 100 and three tabs totalling 89, Extra is
// 3: the tabs grow by 3, 3 and 5 and move by 0, 3 and 6. The last one takes what the division
// leaves over, so the row ends exactly at the strip's end. An empty row returns early, before the
// division by N.
void TRadTabLine::Justify() {
  const int32_t N = static_cast<int32_t>(Tabs.size());
  if (N == 0 || !Control) return;
  const bool Horizontal = Control->IsHorizontal();
  const int32_t L = Horizontal ? Control->StripWidth() : Control->StripHeight();
  const int32_t S = GetTabsWidth();
  const int32_t Extra = (L - S) / N;
  for (int32_t J = 0; J < N; ++J) {
    TRadTab* Tab = Tabs[static_cast<size_t>(J)];
    const int32_t Grow = J == N - 1 ? L - S - Extra * (N - 1) : Extra;
    if (Horizontal) {
      Tab->Left += Extra * J;
      Tab->Width += Grow;
    } else {
      Tab->Top += Extra * J;
      Tab->Height += Grow;
    }
  }
}

// --- TRadCustomTabControl ---

TRadCustomTabControl::TRadCustomTabControl() {
  FMultiLine = AddBooleanProperty(u"MultiLine", false);
  FStyle = AddEnumProperty(u"Style", TypeInfoTabStyle(), tsTabs);
  FTabHeight = AddIntegerProperty(u"TabHeight", 0);
  FTabIndex = AddIntegerProperty(u"TabIndex", 0);
  FTabPosition = AddEnumProperty(u"TabPosition", TypeInfoTabPosition(), tpTop);
  FTabWidth = AddIntegerProperty(u"TabWidth", 0);
  // Switching pages in the editor does not modify the project.
  FTabIndex->SetNotify(false);
  // Both a click on a tab and the page commands only set the index; the new arranging and the
  // repaint follow from here.
  FTabIndex->OnChange = [this](TQlObject*) { TabIndexChanged(); };
  FLeftScroll.Control = FRightScroll.Control = this;
  FLeftScroll.Direction = 2;
  FRightScroll.Direction = 3;
  SetDefaultSize(300, 200);
}

TRadCustomTabControl::~TRadCustomTabControl() = default;

// With a border of 2, an extent of 20 and the tabs on top, the top inset is 22 and the other three
// are 2.
int32_t TRadCustomTabControl::StripInset(TTabPosition Side) const {
  return GetEffectiveBorderWidth() + (GetTabPosition() == Side ? TotalExtent : 0);
}

int32_t TRadCustomTabControl::GetInsetLeft() const { return StripInset(tpLeft); }
int32_t TRadCustomTabControl::GetInsetTop() const { return StripInset(tpTop); }
int32_t TRadCustomTabControl::GetInsetRight() const { return StripInset(tpRight); }
int32_t TRadCustomTabControl::GetInsetBottom() const { return StripInset(tpBottom); }

// The inherited sizing comes first because the arranging reads the control's width and height.
void TRadCustomTabControl::AdjustSize() {
  TRadControl::AdjustSize();
  ArrangeTabs();
}

// The plain control has no tabs. The loops here accept a null tab, and HasTabs being false keeps
// the strip's extent at 0.
int TRadCustomTabControl::GetTabCount() const { return 0; }
TRadTab* TRadCustomTabControl::GetTab(int) const { return nullptr; }
bool TRadCustomTabControl::HasTabs() const { return false; }

int32_t TRadCustomTabControl::StripWidth() const { return GetViewWidth() - 2 * Margin; }
int32_t TRadCustomTabControl::StripHeight() const { return GetViewHeight() - 2 * Margin; }

// Each row is its own heap object, so the returned pointer stays valid when the vector grows or
// its rows change places.
TRadTabLine* TRadCustomTabControl::StartRow() {
  auto Row = std::make_unique<TRadTabLine>();
  Row->Control = this;
  Row->Index = GetRowCount();
  FRows.push_back(std::move(Row));
  return FRows.back().get();
}

void TRadCustomTabControl::ArrangeTabs() {
  // Arranging can set off another layout, which would come back here and clear the rows still
  // being filled; the inner call is dropped.
  if (FArranging) return;
  FArranging = true;
  // Cleared however the arranging ends: a failed measure must not stop every later one.
  struct TArranging {
    bool& Flag;
    ~TArranging() { Flag = false; }
  } Arranging{FArranging};
  FRows.clear();
  FLeftScroll.Visible = FRightScroll.Visible = false;
  if (!GetLook()) {
    // Tabs are measured through the look of the editor's view; without one no tab is shown and
    // the strip takes no room.
    TotalExtent = MaxExtent = 0;
    for (int I = 0; I < GetTabCount(); ++I)
      if (TRadTab* Tab = GetTab(I)) Tab->Shown = false;
    return;
  }
  ResetCanvas();
  ArrangeRows(IsHorizontal());
}

// Works in two passes. The first measures the tabs and deals them into rows along the strip; the
// second stretches the rows, adds up their extents and, for the tsTabs style, stacks them across
// the strip. The second needs every row complete.
void TRadCustomTabControl::ArrangeRows(bool Horizontal) {
  const int32_t W = GetViewWidth(), H = GetViewHeight();
  // The tabs' room inside the control, in view pixels (the client size is in design units).
  const int32_t ClientLength = Horizontal ? GetViewClientWidth() : GetViewClientHeight();
  const int32_t StripLength = Horizontal ? StripWidth() : StripHeight();
  const bool Multi = GetMultiLine();
  int32_t X = Margin, Y = Margin;
  // There is a row even when there are no tabs, so Row can be used after the loop without a test.
  TRadTabLine* Row = StartRow();
  for (int I = 0; I < GetTabCount(); ++I) {
    TRadTab* Tab = GetTab(I);
    if (!Tab) continue;
    Tab->Control = this;
    Tab->Measure();
    // A tab wider than the whole strip stays in its row rather than leave an empty one.
    if (Horizontal) {
      // With a strip of 200 and X at 150, a tab 60 wide would end at 210, so it opens a new row at
      // the margin, lower by its own height.
      if (Multi && StripLength < X + Tab->Width && !Row->Tabs.empty()) {
        Row = StartRow();
        X = Margin;
        Y += Tab->Height;
      }
    } else if (Multi && StripLength < Y + Tab->Height && !Row->Tabs.empty()) {
      Row = StartRow();
      Y = Margin;
      X += Tab->Width;
    }
    Tab->Left = X;
    Tab->Top = Y;
    // Tabs before FirstVisible are not shown and do not advance X or Y, so the first one shown
    // starts at the margin.
    Tab->Shown = I >= FirstVisible && (Horizontal ? Tab->Right() : Tab->Top + Tab->Height) <= ClientLength;
    if (Tab->Shown) {
      if (Horizontal)
        X += Tab->Width;
      else
        Y += Tab->Height;
    }
    Row->AddTab(Tab);
    // The row's thickness across the strip; each tab added overwrites it, so the last one decides.
    Row->Extent = Horizontal ? Tab->Height : Tab->Width;
  }
  MaxExtent = TotalExtent = 0;
  const bool Tabs = HasTabs();
  for (const auto& Each : FRows) {
    // A single row keeps its natural widths; only when there are several are they stretched to
    // equal length.
    if (GetRowCount() > 1) Each->Justify();
    // When HasTabs says no, the extents stay 0 and the page gets the strip's room.
    if (Tabs) {
      TotalExtent += Each->Extent;
      MaxExtent = std::max(MaxExtent, Each->Extent);
    }
  }
  if (GetStyle() == tsTabs) {
    // The row of the active tab goes last: next to the page.
    if (TRadTab* Active = GetActiveTab(); Active && Active->Row) {
      // With rows A, B, C and the active tab in A, the order becomes B, C, A: the other rows keep
      // their order among themselves.
      const auto It = std::find_if(FRows.begin(), FRows.end(), [&](const auto& R) { return R.get() == Active->Row; });
      if (It != FRows.end()) std::rotate(It, It + 1, FRows.end());
    }
    const TTabPosition Position = GetTabPosition();
    const bool FromEnd = Position == tpBottom || Position == tpRight;
    // Rows are stacked from the control's outer edge inward, so the last one ends up beside the
    // page. With a height of 200, a margin of 2 and three rows of 20, the tops are 2, 22, 42 for
    // tabs on top and 178, 158, 138 at the bottom.
    int32_t At = FromEnd ? (Horizontal ? H : W) - MaxExtent - Margin : Margin;
    for (int I = 0; I < GetRowCount(); ++I) {
      TRadTabLine* Each = GetRow(I);
      // The rotation may have moved the rows, so they are numbered again.
      Each->Index = I;
      if (Horizontal)
        Each->SetTop(At);
      else
        Each->SetLeft(At);
      At += FromEnd ? -Each->Extent : Each->Extent;
    }
  }
  if (!Horizontal) return;
  // Without MultiLine there is only one row, so Row holds all the tabs. Because hidden tabs count
  // in its width, the arrows do not vanish once the strip has been scrolled.
  FLeftScroll.Visible = FRightScroll.Visible = !Multi && StripLength < Row->GetTabsWidth();
  FLeftScroll.Left = W - FLeftScroll.Width - FRightScroll.Width;
  FRightScroll.Left = W - FRightScroll.Width;
  FLeftScroll.Top = FRightScroll.Top = GetTabPosition() == tpBottom ? H - 16 : 0;
}

TRadTab* TRadCustomTabControl::TabAt(int32_t X, int32_t Y) const {
  for (int I = 0; I < GetTabCount(); ++I)
    if (TRadTab* Tab = GetTab(I); Tab && Tab->ContainsPoint(X, Y)) return Tab;
  return nullptr;
}

// Takes the value unchecked; MouseDown tests both ends before it calls.
void TRadCustomTabControl::SetFirstVisible(int32_t Value) {
  FirstVisible = Value;
  UpdateLayout();
  Invalidate();
}

void TRadCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TRadControl::MouseDown(Button, Shift, X, Y);
  // The arrows are tested before the tabs because they can lie over them; a press on an arrow must
  // not select the tab beneath.
  if (FLeftScroll.Visible && FLeftScroll.ContainsPoint(X, Y)) {
    FLeftScroll.Pressed = true;
    if (FirstVisible > 0) SetFirstVisible(FirstVisible - 1);
    Invalidate();
  } else if (FRightScroll.Visible && FRightScroll.ContainsPoint(X, Y)) {
    FRightScroll.Pressed = true;
    const int Count = GetTabCount();
    // Scrolls on only while the last tab reaches past the left arrow. With the arrow at 170, a
    // last tab ending at 210 allows a step and one ending at 165 does not.
    if (TRadTab* Last = Count > 0 ? GetTab(Count - 1) : nullptr; Last && FLeftScroll.Left < Last->Right())
      SetFirstVisible(FirstVisible + 1);
    Invalidate();
  } else if (TRadTab* Tab = TabAt(X, Y)) {
    SetTabIndex(Tab->Index);
  }
}

void TRadCustomTabControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TRadControl::MouseUp(Button, Shift, X, Y);
  // An arrow is released wherever the mouse goes up, and a repaint is asked for only if one was
  // pressed.
  if (!FLeftScroll.Pressed && !FRightScroll.Pressed) return;
  FLeftScroll.Pressed = FRightScroll.Pressed = false;
  Invalidate();
}

bool TRadCustomTabControl::IsHorizontal() const {
  return GetTabPosition() == tpTop || GetTabPosition() == tpBottom;
}

// The range is tested first because TRadTabControl's GetTab throws for a bad index; an index
// outside the tabs simply means that none is active.
TRadTab* TRadCustomTabControl::GetActiveTab() const {
  int32_t Index = GetTabIndex();
  return Index >= 0 && Index < GetTabCount() ? GetTab(Index) : nullptr;
}

void TRadCustomTabControl::TabIndexChanged() {
  ArrangeTabs();
  UpdateLayout();
  Invalidate();
}

// --- TRadTabControl ---

WideString TRadTabControl::GetDisplayName() const { return res::STabControl; }

// ReadFromTag looks for the same "tabs" name, so the two must change together.
void TRadTabControl::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadCustomTabControl::WriteChildren(XmlFile);
  std::vector<TLink*> Links;
  for (const auto& Tab : FTabs) Links.push_back(Tab->Link);
  WriteLinkList(XmlFile, u"tabs", Links);
}

void TRadTabControl::ReadFromTag(const TQlXmlTag& Tag) {
  TRadCustomTabControl::ReadFromTag(Tag);
  // Drops the tab objects but not their links, which FindOrCreateTab then finds again by name.
  FTabs.clear();
  const TQlXmlTag* Tabs = Tag.FindChild(u"tabs");
  if (!Tabs) return;
  int Index = 0;
  for (int I = 0; I < Tabs->GetChildCount(); ++I) {
    const TQlXmlTag* Child = Tabs->GetChild(I);
    // Only elements count as tabs, and Index moves on only for them, so text or comments between
    // the elements leave no gaps in the numbering.
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    FindOrCreateTab(Index++)->Link->LoadFromTag(Child);
  }
}

TRadTab* TRadTabControl::GetTab(int Index) const {
  if (Index < 0 || Index >= GetTabCount()) throw EListError(res::SListIndexError);
  return FTabs[static_cast<size_t>(Index)].get();
}

// An index outside the list adds one tab at the end, whatever its value: with two tabs, asking for
// 7 creates Tabs[2].
TRadTab* TRadTabControl::FindOrCreateTab(int Index) {
  if (Index >= 0 && Index < GetTabCount()) {
    TRadTab* Tab = FTabs[static_cast<size_t>(Index)].get();
    Tab->Link->MarkUsed();
    return Tab;
  }
  int Number = GetTabCount();
  WideString Name = Format(u"Tabs[%d]", {Number});
  // A link of that name left from an earlier reading is taken again rather than duplicated.
  auto* Link = dynamic_cast<TStringLink*>(FindLink(Name, &TStringLink::StaticClass()));
  if (!Link) {
    Link = AddItemLink<TStringLink>(*this, Name.c_str());
    Link->SetStored(false);
  }
  // A tab's size follows its text, so a changed caption needs a new layout.
  Link->Events().OnChange = [this](TQlObject*) { UpdateLayout(); };
  auto Tab = std::make_unique<TRadTab>();
  Tab->Control = this;
  Tab->Index = Number;
  Tab->Link = Link;
  FTabs.push_back(std::move(Tab));
  return FTabs.back().get();
}

// --- TRadPageControl ---

WideString TRadPageControl::GetDisplayName() const { return res::SPageControl; }

int TRadPageControl::GetSheetCount() const {
  int Count = 0;
  for (int I = 0; I < GetChildCount(); ++I)
    if (dynamic_cast<TRadTabSheet*>(GetChild(I))) ++Count;
  return Count;
}

// Index counts sheets only. With children sheet A, a button and sheet B, index 1 falls to 0 at A,
// the button leaves it alone, and B is returned. A bad index gives null, not an exception.
TRadTabSheet* TRadPageControl::GetSheet(int Index) const {
  if (Index < 0) return nullptr;
  for (int I = 0; I < GetChildCount(); ++I)
    if (auto* Sheet = dynamic_cast<TRadTabSheet*>(GetChild(I)); Sheet && Index-- == 0) return Sheet;
  return nullptr;
}

TRadTab* TRadPageControl::GetTab(int Index) const {
  TRadTabSheet* Sheet = GetSheet(Index);
  return Sheet ? &Sheet->GetTab() : nullptr;
}

bool TRadPageControl::HasTabs() const {
  for (int I = 0; I < GetSheetCount(); ++I)
    if (GetSheet(I)->GetTabVisible()) return true;
  return false;
}

// All the sheets are hidden before the active one is shown, so at most one is visible; with a tab
// index outside the sheets none is.
void TRadPageControl::ArrangeTabs() {
  TRadCustomTabControl::ArrangeTabs();
  TRadTabSheet* Active = GetActiveSheet();
  for (int I = 0; I < GetSheetCount(); ++I) GetSheet(I)->SetVisible(false);
  if (Active) Active->SetVisible(true);
}

TRadTabSheet* TRadPageControl::GetActiveSheet() const {
  int32_t Index = GetTabIndex();
  return Index >= 0 && Index < GetSheetCount() ? GetSheet(Index) : nullptr;
}

void TRadPageControl::FillPopupMenu(TQlPopupMenu& Menu) {
  Menu.AddItem(res::SNextPage, "RadPageControlNextPage", [this](TQlMenuItem&) { NextPage(); });
  Menu.AddItem(res::SPreviousPage, "RadPageControlPrevPage", [this](TQlMenuItem&) { PreviousPage(); });
  Menu.AddSeparator();
  TRadCustomTabControl::FillPopupMenu(Menu);
}

// Goes round at the end: with three tabs, index 2 leads to 0, and PreviousPage leads from 0 to 2.
void TRadPageControl::NextPage() {
  int32_t Index = GetTabIndex();
  SetTabIndex(Index >= GetTabCount() - 1 ? 0 : Index + 1);
}

void TRadPageControl::PreviousPage() {
  int32_t Index = GetTabIndex();
  SetTabIndex(Index <= 0 ? GetTabCount() - 1 : Index - 1);
}

// --- TRadTabSheet ---

TRadTabSheet::TRadTabSheet() : FTab(std::make_unique<TRadTab>()) {
  FImageIndex = AddIntegerProperty(u"ImageIndex", 0);
  FTabVisible = AddBooleanProperty(u"TabVisible", true);
  SetAlignDefault(alClient);
  // Sheets start hidden; the page control's arranging shows the active one.
  SetVisible(false);
}

WideString TRadTabSheet::GetDisplayName() const { return res::STabSheet; }

void TRadTabSheet::Loaded() {
  TRadControl::Loaded();
  // Link and Index are set only once the sheet is loaded; the tab reads its caption through this
  // link.
  FTab->Link = GetTextLink();
  FTab->Index = GetIndex();
}

void TRadTabSheet::ParentChanged() {
  TRadControl::ParentChanged();
  // The tab needs Control to measure itself and to know whether it is active, so it is set
  // together with FPageControl.
  if (auto* Control = dynamic_cast<TRadPageControl*>(GetParent())) {
    FPageControl = Control;
    FTab->Control = Control;
  }
}

void TRadTabSheet::MakeVisible() {
  // Selects the sheet's tab first, since a sheet that is not the active one is hidden by the next
  // arranging.
  if (FPageControl && FPageControl->GetTabIndex() != GetIndex()) FPageControl->SetTabIndex(GetIndex());
  TRadControl::MakeVisible();
}

void TRadTabSheet::CaptionChanged() {
  // The caption is drawn in the parent's strip and decides the tab's width, so it is the parent
  // that must be laid out and repainted.
  if (TGraph* Parent = GetParent()) {
    Parent->UpdateLayout();
    Parent->Invalidate();
  }
}

void TRadTabSheet::SetPageControl(TRadPageControl* Control) {
  if (Control == FPageControl) return;
  FPageControl = Control;
  SetParent(Control);
}

// --- notebooks ---

TRadNotebook::TRadNotebook() {
  // Unlike TabIndex, this property gets no change handler here, so NextPage and PreviousPage call
  // ShowActivePage themselves.
  FPageIndex = AddProperty<TIntegerProperty>(u"PageIndex");
  SetDefaultSize(150, 150);
}

WideString TRadNotebook::GetDisplayName() const { return res::SNotebook; }

void TRadNotebook::Loaded() {
  TRadControl::Loaded();
  // Cleared first so that loading again does not list the pages twice; children of other types are
  // left out.
  FPages.clear();
  for (int I = 0; I < GetChildCount(); ++I)
    if (auto* Page = dynamic_cast<TRadNotebookPage*>(GetChild(I))) FPages.push_back(Page);
  ShowActivePage();
}

TRadNotebookPage* TRadNotebook::GetPage(int Index) const {
  if (Index < 0 || Index >= GetPageCount()) throw EListError(res::SListIndexError);
  return FPages[static_cast<size_t>(Index)];
}

void TRadNotebook::FillPopupMenu(TQlPopupMenu& Menu) {
  Menu.AddItem(res::SNextPage, "RadNotebookNextPage", [this](TQlMenuItem&) { NextPage(); });
  Menu.AddItem(res::SPreviousPage, "RadNotebookPrevPage", [this](TQlMenuItem&) { PreviousPage(); });
  Menu.AddSeparator();
  TRadControl::FillPopupMenu(Menu);
}

void TRadNotebook::NextPage() {
  int32_t Index = GetPageIndex();
  FPageIndex->SetValue(Index >= GetPageCount() - 1 ? 0 : Index + 1);
  ShowActivePage();
}

void TRadNotebook::PreviousPage() {
  int32_t Index = GetPageIndex();
  FPageIndex->SetValue(Index <= 0 ? GetPageCount() - 1 : Index - 1);
  ShowActivePage();
}

// Sets every page's visibility, not just that of the old and the new one; a page index outside the
// list hides them all.
void TRadNotebook::ShowActivePage() {
  for (int I = 0; I < GetPageCount(); ++I) FPages[static_cast<size_t>(I)]->SetVisible(I == GetPageIndex());
  Invalidate();
}

WideString TRadNotebookPage::GetDisplayName() const { return res::SNotebookPage; }

}  // namespace ql
