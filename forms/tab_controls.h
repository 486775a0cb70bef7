// Controls that show one of several pages or a strip of tabs: the tab control (tabs only), the
// page control with its tab sheets, and the notebook with its pages.
#pragma once

#include <memory>
#include <vector>

#include "forms/rad_control.h"

namespace ql {

class TRadCustomTabControl;
class TRadTabLine;

// A rectangle of a tab strip, in view pixels relative to the view position of its tab control.
class TRadTabObject : public TQlObject {
  QL_CLASS(TRadTabObject, TQlObject)

 public:
  TRadCustomTabControl* Control = nullptr;  // not owned
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  int32_t ViewLeft() const;
  int32_t ViewTop() const;
  int32_t ViewRight() const { return ViewLeft() + Width; }
  int32_t ViewBottom() const { return ViewTop() + Height; }
  int32_t Right() const { return Left + Width; }
  // View pixels; the left and top edges are outside.
  bool ContainsPoint(int32_t X, int32_t Y) const;
};

// A scroll button of a single-line strip that does not fit.
class TRadTabScroll : public TRadTabObject {
  QL_CLASS(TRadTabScroll, TRadTabObject)

 public:
  TRadTabScroll() { Width = Height = 16; }
  bool Pressed = false;
  uint8_t Direction = 2;  // 2 left, 3 right: the scroll-button kinds of the look
  bool Visible = false;
};

// One tab of a strip.
class TRadTab : public TRadTabObject {
  QL_CLASS(TRadTab, TRadTabObject)

 public:
  TLink* Link = nullptr;  // the link whose text the tab shows; not owned
  int32_t Index = 0;
  TRadTabLine* Row = nullptr;  // not owned
  int32_t PadX = 8;  // before and after the text along the strip
  int32_t PadY = 3;  // above and below the text across the strip
  bool Shown = false;

  bool IsActive() const;
  // The display text of the link, or one space without a link.
  WideString GetText() const;
  // Width and height from the text through the control's look; nothing without one.
  void Measure();
};

// One row (a column for vertical strips) of tabs.
class TRadTabLine : public TQlObject {
  QL_CLASS(TRadTabLine, TQlObject)

 public:
  TRadCustomTabControl* Control = nullptr;  // not owned
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Extent = 0;  // thickness across the strip
  int32_t Index = 0;
  std::vector<TRadTab*> Tabs;  // not owned

  // The row and every tab of it.
  void SetLeft(int32_t Value);
  void SetTop(int32_t Value);
  // The sum of the tab widths (heights for a vertical strip).
  int32_t GetTabsWidth() const;
  void AddTab(TRadTab* Tab);
  // Spreads the room the tabs leave over them, so that the row spans exactly the strip.
  void Justify();
};

class TRadCustomTabControl : public TRadControl {
  QL_CLASS(TRadCustomTabControl, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadCustomTabControl();
  ~TRadCustomTabControl() override;
  int32_t GetInsetLeft() const override;
  int32_t GetInsetTop() const override;
  int32_t GetInsetRight() const override;
  int32_t GetInsetBottom() const override;
  int32_t GetDefaultBorderWidth() const override { return 4; }
  void AdjustSize() override;  // then ArrangeTabs
  // A press on a scroll button scrolls the strip; on a tab, makes it the active one.
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

  // New virtual operations, in slot order.
  virtual int GetTabCount() const;
  virtual TRadTab* GetTab(int Index) const;
  virtual bool HasTabs() const;
  // Lays the tabs out; the page control then shows only its active sheet.
  virtual void ArrangeTabs();

  bool IsHorizontal() const;
  TRadTab* GetActiveTab() const;
  bool GetMultiLine() const { return FMultiLine->GetValue(); }
  TTabStyle GetStyle() const { return static_cast<TTabStyle>(FStyle->GetValue()); }
  int32_t GetTabIndex() const { return FTabIndex->GetValue(); }
  void SetTabIndex(int32_t Value) { FTabIndex->SetValue(Value); }
  TTabPosition GetTabPosition() const { return static_cast<TTabPosition>(FTabPosition->GetValue()); }
  void SetTabPosition(TTabPosition Value) { FTabPosition->SetValue(Value); }
  void SetMultiLine(bool Value) { FMultiLine->SetValue(Value); }
  void SetStyle(TTabStyle Value) { FStyle->SetValue(Value); }
  void TabIndexChanged();
  // The strip's length: the control's view width (height) less a margin at each end.
  int32_t StripWidth() const;
  int32_t StripHeight() const;
  // The first tab, by index, whose rectangle holds the view point; nullptr for none.
  TRadTab* TabAt(int32_t X, int32_t Y) const;
  // The first tab a single-line strip shows; the strip is laid out again.
  void SetFirstVisible(int32_t Value);
  int GetRowCount() const { return static_cast<int>(FRows.size()); }
  TRadTabLine* GetRow(int Index) const { return FRows.at(static_cast<size_t>(Index)).get(); }
  TRadTabScroll& GetLeftScroll() { return FLeftScroll; }
  TRadTabScroll& GetRightScroll() { return FRightScroll; }

  // The strip's thickness after the last layout; 0 while no tabs are shown.
  int32_t TotalExtent = 0;
  int32_t MaxExtent = 0;
  int32_t Margin = 2;
  int32_t FirstVisible = 0;

 private:
  int32_t StripInset(TTabPosition Side) const;
  TRadTabLine* StartRow();
  void ArrangeRows(bool Horizontal);
  bool FArranging = false;
  std::vector<std::unique_ptr<TRadTabLine>> FRows;
  TRadTabScroll FLeftScroll;
  TRadTabScroll FRightScroll;
  TBooleanProperty* FMultiLine;
  TEnumProperty* FStyle;
  TIntegerProperty* FTabHeight;
  TIntegerProperty* FTabIndex;
  TEnumProperty* FTabPosition;
  TIntegerProperty* FTabWidth;
};

// Tabs of its own, each a string link "Tabs[%d]" stored in a "tabs" element.
class TRadTabControl : public TRadCustomTabControl {
  QL_CLASS(TRadTabControl, TRadCustomTabControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  WideString GetDisplayName() const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then "tabs"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  int GetTabCount() const override { return static_cast<int>(FTabs.size()); }
  TRadTab* GetTab(int Index) const override;
  bool HasTabs() const override { return true; }

  // Tab I: the existing one (its link marked used) or a new one with the next number.
  TRadTab* FindOrCreateTab(int Index);

 private:
  std::vector<std::unique_ptr<TRadTab>> FTabs;
};

class TRadTabSheet;

// Its tabs are those of its tab-sheet children.
class TRadPageControl : public TRadCustomTabControl {
  QL_CLASS(TRadPageControl, TRadCustomTabControl)

 public:
  void ReadVbProperty(TRadProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  WideString GetDisplayName() const override;
  int GetTabCount() const override { return GetSheetCount(); }
  TRadTab* GetTab(int Index) const override;
  bool HasTabs() const override;
  void ArrangeTabs() override;
  void FillPopupMenu(TQlPopupMenu& Menu) override;  // Next Page and Previous Page first

  int GetSheetCount() const;
  TRadTabSheet* GetSheet(int Index) const;  // nullptr out of range
  TRadTabSheet* GetActiveSheet() const;
  void NextPage();
  void PreviousPage();
};

class TRadTabSheet : public TRadControl {
  QL_CLASS(TRadTabSheet, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadTabSheet();
  WideString GetDisplayName() const override;
  void Loaded() override;  // the tab shows the visible text; its index is the sheet's
  bool IsContainer() const override { return true; }
  bool CanSelect() const override { return false; }
  void ParentChanged() override;
  void MakeVisible() override;
  void CaptionChanged() override;

  TRadPageControl* GetPageControl() const { return FPageControl; }
  void SetPageControl(TRadPageControl* Control);
  TRadTab& GetTab() const { return *FTab; }
  int32_t GetImageIndex() const { return FImageIndex->GetValue(); }
  bool GetTabVisible() const { return FTabVisible->GetValue(); }
  void SetTabVisible(bool Value) { FTabVisible->SetValue(Value); }

 private:
  TIntegerProperty* FImageIndex;
  TBooleanProperty* FTabVisible;
  TRadPageControl* FPageControl = nullptr;  // not owned
  std::unique_ptr<TRadTab> FTab;
};

class TRadNotebookPage;

class TRadNotebook : public TRadControl {
  QL_CLASS(TRadNotebook, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadNotebook();
  WideString GetDisplayName() const override;
  void Loaded() override;  // refills the pages and shows the active one
  void FillPopupMenu(TQlPopupMenu& Menu) override;  // Next Page and Previous Page first

  int32_t GetPageIndex() const { return FPageIndex->GetValue(); }
  int GetPageCount() const { return static_cast<int>(FPages.size()); }
  TRadNotebookPage* GetPage(int Index) const;  // EListError outside the list
  // The next (previous) page is shown at once, wrapping at the ends.
  void NextPage();
  void PreviousPage();
  void ShowActivePage();

 private:
  TIntegerProperty* FPageIndex;
  std::vector<TRadNotebookPage*> FPages;  // children, not owned here
};

class TRadNotebookPage : public TRadControl {
  QL_CLASS(TRadNotebookPage, TRadControl)

 public:
  TRadNotebookPage() { SetVisible(false); }
  WideString GetDisplayName() const override;
  bool IsContainer() const override { return true; }
  bool CanSelect() const override { return false; }
};

}  // namespace ql
