// Tool bars with their buttons (child components laid out in one row) and status bars with their
// panels (blocks whose texts are translatable rows, stored as "panel" elements).
#pragma once

#include <memory>
#include <vector>

#include "forms/standard_controls.h"

namespace ql {

class TRadToolBar;
class TRadImageList;

class TRadToolButton : public TRadControl {
  QL_CLASS(TRadToolButton, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadToolButton();
  void ParentChanged() override;  // remembers the parent when it is a tool bar
  void AdjustSize() override;
  WideString GetDisplayName() const override;

  // The linked action's image index when there is one, else the button's own.
  int32_t GetImageIndex() const;
  // The picture of the image in the tool bar's image list; nullptr when there is none.
  TQlPicture* GetImage() const;
  TToolButtonStyle GetStyle() const { return static_cast<TToolButtonStyle>(FStyle->GetValue()); }
  TRadToolBar* GetToolBar() const { return FToolBar; }

  int32_t ImageLeft = 0;
  int32_t ImageTop = 0;

 private:
  TRadToolBar* FToolBar = nullptr;  // not owned
  TIntegerProperty* FImageIndex;
  TEnumProperty* FStyle;
};

class TRadToolBar : public TRadEdgeBar {
  QL_CLASS(TRadToolBar, TRadEdgeBar)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadVbProperty(TRadProperty& Property) override;
  TRadToolBar();
  void Loaded() override;  // resolves the image list
  int32_t GetInsetLeft() const override;
  int32_t GetInsetTop() const override;
  void AlignControls() override;  // the buttons in one row
  WideString GetDisplayName() const override;

  int32_t GetButtonHeight() const { return FButtonHeight->GetValue(); }
  int32_t GetButtonWidth() const { return FButtonWidth->GetValue(); }
  bool GetFlat() const { return FFlat->GetValue(); }
  void SetFlat(bool Value) { FFlat->SetValue(Value); }
  bool GetShowCaptions() const { return FShowCaptions->GetValue(); }
  const WideString& GetImages() const { return FImages->GetValue(); }
  TRadImageList* GetImageList() const { return FImageList; }
  TRadToolButton* FindButton(const WideString& Name) const;
  // The button of that name, marked used, or a new one in the tool bar.
  TRadToolButton* AddButton(const WideString& Name);

 private:
  TIntegerProperty* FButtonHeight;
  TIntegerProperty* FButtonWidth;
  TBooleanProperty* FFlat;
  TRadImageList* FImageList = nullptr;  // not owned
  TStringProperty* FImages;
  TBooleanProperty* FShowCaptions;
};

class TRadStatusPanel : public TRadBlock {
  QL_CLASS(TRadStatusPanel, TRadBlock)

 public:
  TRadStatusPanel();
  TStringLink* GetTextLink() const { return FText; }
  TIntegerLink* GetWidthLink() const { return FWidth; }
  TAlignment GetAlignment() const { return static_cast<TAlignment>(FAlignment->GetValue()); }
  TStatusPanelBevel GetBevel() const { return static_cast<TStatusPanelBevel>(FBevel->GetValue()); }
  TStatusPanelStyle GetStyle() const { return static_cast<TStatusPanelStyle>(FStyle->GetValue()); }
  int32_t GetWidth() const { return FWidth->GetValue(); }
  int32_t GetScreenWidth() const;
  WideString GetDisplayText() const { return FText->GetDisplayText(); }

 private:
  TEnumProperty* FAlignment;
  TEnumProperty* FBevel;
  TEnumProperty* FStyle;
  TStringLink* FText;
  TIntegerLink* FWidth;
};

class TRadStatusBar : public TRadBlockControl {
  QL_CLASS(TRadStatusBar, TRadBlockControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadVbProperty(TRadProperty& Property) override;
  TRadStatusBar();
  ~TRadStatusBar() override;
  WideString GetDisplayName() const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then one "panel" per panel
  void ReadFromTag(const TQlXmlTag& Tag) override;

  bool GetSimplePanel() const { return FSimplePanel->GetValue(); }
  TStringLink* GetSimpleTextLink() const { return FSimpleText; }
  int GetPanelCount() const { return static_cast<int>(FPanels.size()); }
  TRadStatusPanel* GetPanel(int Index) const;  // EListError outside the list
  TRadStatusPanel* FindPanel(const WideString& Name) const { return FindNamedBlock(FPanels, Name); }
  TRadStatusPanel* AddPanel(const WideString& Name) { return AddNamedBlock(FPanels, this, Name); }
  TRadStatusPanel* PanelByIndex(int Index);

  TRadStatusPanel* CurrentPanel = nullptr;  // not owned
  // A dialog's status window docks itself along the bottom of its parent, a line of its font
  // and 7 pixels high, unless CCS_NORESIZE keeps it where the template puts it.
  void AdjustViewRect(TRect& Rect) const override;

 private:
  std::vector<std::unique_ptr<TRadStatusPanel>> FPanels;
  TBooleanProperty* FSimplePanel;
  TStringLink* FSimpleText;
};

}  // namespace ql
