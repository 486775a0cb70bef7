// The remaining mirrors of VCL controls: the data-aware grid and navigator, the extended colour
// and font pickers and the combo edit, the sample gauge, colour grid and calendar, the web
// browser, and the tab set with its translatable tab texts.
#pragma once

#include <vector>

#include "forms/standard_controls.h"

namespace ql {

class TRadDataGrid : public TRadGrid {
  QL_CLASS(TRadDataGrid, TRadGrid)

 public:
  // This replaces the scroll-bar default at construction, so it is in place before any property of
  // a form is read.
  TRadDataGrid() { SetDefaultScrollBars(ssNone); }
  WideString GetDisplayName() const override;
};

class TRadDataNavigator : public TRadControl {
  QL_CLASS(TRadDataNavigator, TRadControl)

 public:
  // Reached through TRadComponent::ApplyVclProperty once the exclusion and localizability checks
  // have passed. A property it does not mark as handled can still get a generic link afterwards.
  void ReadVclProperty(TVclProperty& Property) override;
  TRadDataNavigator();
  WideString GetDisplayName() const override;
  bool GetFlat() const { return FFlat->GetValue(); }
  // The set comes back as a bit mask, so test single members with a mask instead of comparing the
  // whole value with an ordinal.
  uint64_t GetVisibleButtons() const { return FVisibleButtons->GetBits(); }

 private:
  TBooleanProperty* FFlat;
  TSetProperty* FVisibleButtons;
};

class TRadColorListBox : public TRadCustomListBox {
  QL_CLASS(TRadColorListBox, TRadCustomListBox)

 public:
  WideString GetDisplayName() const override;
};

class TRadColorComboBox : public TRadCustomComboBox {
  QL_CLASS(TRadColorComboBox, TRadCustomComboBox)

 public:
  WideString GetDisplayName() const override;
};

class TRadFontComboBox : public TRadCustomComboBox {
  QL_CLASS(TRadFontComboBox, TRadCustomComboBox)

 public:
  WideString GetDisplayName() const override;
};

class TRadComboEdit : public TRadCustomEdit {
  QL_CLASS(TRadComboEdit, TRadCustomEdit)

 public:
  WideString GetDisplayName() const override;
};

class TRadWebBrowser : public TRadControl {
  QL_CLASS(TRadWebBrowser, TRadControl)

 public:
  TRadWebBrowser() { SetDefaultSize(300, 150); }
  WideString GetDisplayName() const override;
};

class TRadGauge : public TRadControl {
  QL_CLASS(TRadGauge, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadGauge() { SetDefaultSize(100, 100); }
  WideString GetDisplayName() const override;
};

class TRadColorGrid : public TRadControl {
  QL_CLASS(TRadColorGrid, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadColorGrid() { SetDefaultSize(100, 100); }
  WideString GetDisplayName() const override;
};

class TRadCalendar : public TRadWindowControl {
  QL_CLASS(TRadCalendar, TRadWindowControl)

 public:
  TRadCalendar() { SetDefaultSize(100, 100); }
  WideString GetDisplayName() const override;
};

// Tabs are text links "Tabs[%d]" of the tab set, stored in a "tabs" element.
class TRadTabSet : public TRadControl {
  QL_CLASS(TRadTabSet, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadTabSet();
  WideString GetDisplayName() const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then "tabs"
  // Reads back what WriteChildren stores, so a change to the "tabs" element has to be made in
  // both.
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void AdjustSize() override;

  bool GetDitherBackground() const { return FDitherBackground->GetValue(); }
  int32_t GetStartMargin() const { return FStartMargin->GetValue(); }
  // Signed, to match the int indexes of GetTab and TabByIndex. With 3 tabs the valid indexes are 0
  // to 2.
  int GetTabCount() const { return static_cast<int>(FTabs.size()); }
  TTextLink* GetTab(int Index) const;  // EListError outside the list
  // Not const, unlike GetTab: the helper receives the tab set and its list in modifiable form, so
  // do not assume that a lookup leaves the list as it was.
  TTextLink* TabByName(const WideString& Name) { return ListLinkByName(*this, FTabs, Name); }
  TTextLink* TabByIndex(int Index);
  // Hands out the link and not a colour, so the caller can reach the native value and the
  // translation.
  TColorLink* GetSelectedColorLink() const { return FSelectedColor; }
  TColorLink* GetUnselectedColorLink() const { return FUnselectedColor; }

  // A plain public value, unlike the property objects below: writing it runs no code of the tab
  // set.
  int32_t Slant = 5;

 private:
  TBooleanProperty* FDitherBackground;
  TIntegerProperty* FEndMargin;
  TBooleanProperty* FSoftTop;
  TIntegerProperty* FStartMargin;
  TIntegerProperty* FTabHeight;
  TIntegerProperty* FTabIndex;
  TColorLink* FSelectedColor;
  TColorLink* FUnselectedColor;
  // A tab's position here is its index, so inserting or reordering entries changes which tab an
  // index means.
  std::vector<TTextLink*> FTabs;
};

}  // namespace ql
