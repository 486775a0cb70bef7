/*
 * Provides the names and defaults of the data and sample controls, and the tab handling of the tab
 * set. Tabs are text links kept in an ordered list: they are written and read as "tabs", looked up
 * by name, and placed from left to right when the size is adjusted.
 */
#include "forms/data_components.h"

#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "forms/forms_strings.h"

namespace ql {

WideString TRadDataGrid::GetDisplayName() const { return res::SDataGrid; }

TRadDataNavigator::TRadDataNavigator() {
  FFlat = AddBooleanProperty(u"Flat", false);
  // The default set holds all ten navigator buttons listed here.
  FVisibleButtons = AddSetProperty(u"VisibleButtons", TypeInfoNavigateButtons(),
                                   SetOf({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost,
                                          nbCancel, nbRefresh}));
  SetDefaultSize(240, 25);
}

WideString TRadDataNavigator::GetDisplayName() const { return res::SDataNavigator; }
WideString TRadColorListBox::GetDisplayName() const { return res::SColorListBox; }
WideString TRadColorComboBox::GetDisplayName() const { return res::SColorComboBox; }
WideString TRadFontComboBox::GetDisplayName() const { return res::SFontComboBox; }
WideString TRadComboEdit::GetDisplayName() const { return res::SComboEdit; }
WideString TRadWebBrowser::GetDisplayName() const { return res::SWebBrowser; }
WideString TRadGauge::GetDisplayName() const { return res::SGauge; }
WideString TRadColorGrid::GetDisplayName() const { return res::SColorGrid; }
WideString TRadCalendar::GetDisplayName() const { return res::SCalendar; }

TRadTabSet::TRadTabSet() {
  FDitherBackground = AddBooleanProperty(u"DitherBackground", true);
  FEndMargin = AddIntegerProperty(u"EndMargin", 5);
  FSoftTop = AddBooleanProperty(u"SoftTop", false);
  FStartMargin = AddIntegerProperty(u"StartMargin", 5);
  FTabHeight = AddIntegerProperty(u"TabHeight", 20);
  FTabIndex = AddIntegerProperty(u"TabIndex", 0);
  FSelectedColor = AddLink<TColorLink>(u"SelectedColor");
  // Sets the link's local colour directly, the button face for the selected tab and the window
  // colour for the others.
  FSelectedColor->LocalValue = clBtnFace;
  FUnselectedColor = AddLink<TColorLink>(u"UnselectedColor");
  FUnselectedColor->LocalValue = clWindow;
  SetDefaultSize(185, 21);
}

WideString TRadTabSet::GetDisplayName() const { return res::STabSet; }

void TRadTabSet::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadControl::WriteChildren(XmlFile);
  WriteLinkList(XmlFile, u"tabs", FTabs);
}

void TRadTabSet::ReadFromTag(const TQlXmlTag& Tag) {
  TRadControl::ReadFromTag(Tag);
  // Tabs held before the read are dropped first, then the names in the tag are resolved through
  // TabByName.
  FTabs.clear();
  ReadLinkList(Tag, u"tabs", [this](const WideString& Name) { return TabByName(Name); });
}

void TRadTabSet::AdjustSize() {
  TRadControl::AdjustSize();
  // With a start margin of 5 the first text begins at Slant + 7. If it is 30 wide, the next begins
  // at 2 * Slant + 41, since each step adds the width, Slant and 4.
  int32_t X = GetStartMargin() + Slant + 2;
  for (TTextLink* Tab : FTabs) {
    Tab->TextLeft = X;
    Tab->TextTop = 0;
    X += Tab->TextWidth + Slant + 4;
  }
}

TTextLink* TRadTabSet::GetTab(int Index) const {
  // The index is a position in the list, and a bad one raises an error.
  if (Index < 0 || Index >= GetTabCount()) throw EListError(res::SListIndexError);
  return FTabs[static_cast<size_t>(Index)];
}

// Goes by name instead of position: index 2 asks for "Tabs[2]", wherever that tab stands in the
// list.
TTextLink* TRadTabSet::TabByIndex(int Index) { return TabByName(Format(u"Tabs[%d]", {Index})); }

}  // namespace ql
