#include "forms/tab_controls.h"

#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/xml_tag.h"
#include "forms/forms_strings.h"

namespace ql {

// --- tabs ---

bool TRadTab::IsActive() const { return Control && Control->GetTabIndex() == Index; }

WideString TRadTab::GetText() const {
  if (auto* StringLink = dynamic_cast<TStringLink*>(Link)) return StringLink->GetDisplayText();
  return u" ";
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
  FTabIndex->OnChange = [this](TQlObject*) { TabIndexChanged(); };
  SetDefaultSize(300, 200);
}

int32_t TRadCustomTabControl::StripInset(TTabPosition Side) const {
  return GetEffectiveBorderWidth() + (GetTabPosition() == Side ? TotalExtent : 0);
}

int32_t TRadCustomTabControl::GetInsetLeft() const { return StripInset(tpLeft); }
int32_t TRadCustomTabControl::GetInsetTop() const { return StripInset(tpTop); }
int32_t TRadCustomTabControl::GetInsetRight() const { return StripInset(tpRight); }
int32_t TRadCustomTabControl::GetInsetBottom() const { return StripInset(tpBottom); }

void TRadCustomTabControl::AdjustSize() {
  TRadControl::AdjustSize();
  ArrangeTabs();
}

int TRadCustomTabControl::GetTabCount() const { return 0; }
TRadTab* TRadCustomTabControl::GetTab(int) const { return nullptr; }
bool TRadCustomTabControl::HasTabs() const { return false; }

void TRadCustomTabControl::ArrangeTabs() {
  // The tab strip is measured and laid out through the look of the editor's view; without one
  // no tab is shown and the strip takes no room.
  if (!GetLook()) {
    TotalExtent = 0;
    MaxExtent = 0;
    for (int I = 0; I < GetTabCount(); ++I)
      if (TRadTab* Tab = GetTab(I)) Tab->Shown = false;
  }
}

bool TRadCustomTabControl::IsHorizontal() const {
  return GetTabPosition() == tpTop || GetTabPosition() == tpBottom;
}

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

void TRadTabControl::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadCustomTabControl::WriteChildren(XmlFile);
  std::vector<TLink*> Links;
  for (const auto& Tab : FTabs) Links.push_back(Tab->Link);
  WriteLinkList(XmlFile, u"tabs", Links);
}

void TRadTabControl::ReadFromTag(const TQlXmlTag& Tag) {
  TRadCustomTabControl::ReadFromTag(Tag);
  FTabs.clear();
  const TQlXmlTag* Tabs = Tag.FindChild(u"tabs");
  if (!Tabs) return;
  int Index = 0;
  for (int I = 0; I < Tabs->GetChildCount(); ++I) {
    const TQlXmlTag* Child = Tabs->GetChild(I);
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    FindOrCreateTab(Index++)->Link->LoadFromTag(Child);
  }
}

TRadTab* TRadTabControl::GetTab(int Index) const {
  if (Index < 0 || Index >= GetTabCount()) throw EListError(res::SListIndexError);
  return FTabs[static_cast<size_t>(Index)].get();
}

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
  Link->OnChange = [this](TQlObject*) { UpdateLayout(); };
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
  SetVisible(false);
}

WideString TRadTabSheet::GetDisplayName() const { return res::STabSheet; }

void TRadTabSheet::Loaded() {
  TRadControl::Loaded();
  FTab->Link = GetTextLink();
  FTab->Index = GetIndex();
}

void TRadTabSheet::ParentChanged() {
  TRadControl::ParentChanged();
  if (auto* Control = dynamic_cast<TRadPageControl*>(GetParent())) {
    FPageControl = Control;
    FTab->Control = Control;
  }
}

void TRadTabSheet::MakeVisible() {
  if (FPageControl && FPageControl->GetTabIndex() != GetIndex()) FPageControl->SetTabIndex(GetIndex());
  TRadControl::MakeVisible();
}

void TRadTabSheet::CaptionChanged() {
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
  FPageIndex = AddProperty<TIntegerProperty>(u"PageIndex");
  SetDefaultSize(150, 150);
}

WideString TRadNotebook::GetDisplayName() const { return res::SNotebook; }

void TRadNotebook::Loaded() {
  TRadControl::Loaded();
  FPages.clear();
  for (int I = 0; I < GetChildCount(); ++I)
    if (auto* Page = dynamic_cast<TRadNotebookPage*>(GetChild(I))) FPages.push_back(Page);
  ShowActivePage();
}

TRadNotebookPage* TRadNotebook::GetPage(int Index) const {
  if (Index < 0 || Index >= GetPageCount()) throw EListError(res::SListIndexError);
  return FPages[static_cast<size_t>(Index)];
}

void TRadNotebook::NextPage() {
  int32_t Index = GetPageIndex();
  FPageIndex->SetValue(Index >= GetPageCount() - 1 ? 0 : Index + 1);
}

void TRadNotebook::PreviousPage() {
  int32_t Index = GetPageIndex();
  FPageIndex->SetValue(Index <= 0 ? GetPageCount() - 1 : Index - 1);
}

void TRadNotebook::ShowActivePage() {
  for (int I = 0; I < GetPageCount(); ++I) FPages[static_cast<size_t>(I)]->SetVisible(I == GetPageIndex());
}

WideString TRadNotebookPage::GetDisplayName() const { return res::SNotebookPage; }

}  // namespace ql
