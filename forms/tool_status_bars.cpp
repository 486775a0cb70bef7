/*
 * Lays out tool bars with their buttons, and status bars with their panels. A tool button keeps a
 * pointer to its bar and takes from it the image list, its size and whether captions show; the bar
 * finds that list by name once loading is done and sets its children side by side. A status bar
 * owns its panels, saves them as child tags after its other children and rebuilds them on reading.
 * With window styles in force it also works out its own place along its parent's bottom.
 */
#include "forms/tool_status_bars.h"

#include "core/core_strings.h"
#include "core/format.h"
#include "core/pictures.h"
#include "core/ql_lists.h"
#include "core/xml_tag.h"
#include "forms/forms_strings.h"
#include "forms/image_list.h"

namespace ql {

// --- TRadToolButton ---

TRadToolButton::TRadToolButton() {
  FImageIndex = AddIntegerProperty(u"ImageIndex", 0);
  FStyle = AddEnumProperty(u"Style", TypeInfoToolButtonStyle(), tbsButton);
  SetDefaultSize(16, 16);
}

// FToolBar is null under any parent that isn't a tool bar, so its users here test it first.
void TRadToolButton::ParentChanged() {
  TRadControl::ParentChanged();
  FToolBar = dynamic_cast<TRadToolBar*>(GetParent());
}

WideString TRadToolButton::GetDisplayName() const { return res::SToolButton; }

// An assigned action's image index wins over the button's own property.
int32_t TRadToolButton::GetImageIndex() const {
  if (TRadAction* Action = GetAction()) return Action->GetImageIndex();
  return FImageIndex->GetValue();
}

// Gives null without a bar, without a list, or for an index outside it: a list of 3 accepts 0 to
// 2.
TQlPicture* TRadToolButton::GetImage() const {
  TRadImageList* List = FToolBar ? FToolBar->GetImageList() : nullptr;
  int32_t Index = GetImageIndex();
  if (!List || Index < 0 || Index >= List->GetImageCount()) return nullptr;
  return List->GetImage(Index)->GetValue();
}

void TRadToolButton::AdjustSize() {
  TRadControl::AdjustSize();
  if (!FToolBar) return;
  int32_t W = GetViewWidth(), H = GetViewHeight();
  TQlPicture* Picture = GetImage();
  TGraphic* Graphic = Picture ? Picture->GetGraphic() : nullptr;
  if (Graphic) {
    int32_t ImageWidth = Graphic->GetWidth(), ImageHeight = Graphic->GetHeight();
    ImageLeft = (W - ImageWidth) / 2;
    // With captions, image, a gap of 2 and text are centred as one block: for a height of 40, an
    // image of 16 and text of 13, the image starts at (40 - 31) / 2 = 4 and the text at 16 + 4 + 2
    // = 22.
    if (FToolBar->GetShowCaptions()) {
      TTextLink* Caption = GetTextLink();
      ImageTop = (H - (Caption->TextHeight + ImageHeight + 2)) / 2;
      Caption->TextLeft = (W - Caption->TextWidth) / 2;
      Caption->TextTop = ImageHeight + ImageTop + 2;
    } else {
      ImageTop = (H - ImageHeight) / 2;
    }
  }
  // Outside the image branch, so a button without a picture follows the bar's caption setting too.
  GetCaptionLink()->SetPainted(FToolBar->GetShowCaptions());
  GetTextLinkField()->SetPainted(FToolBar->GetShowCaptions());
}

// --- TRadToolBar ---

TRadToolBar::TRadToolBar() {
  FButtonHeight = AddIntegerProperty(u"ButtonHeight", 23);
  FButtonWidth = AddIntegerProperty(u"ButtonWidth", 22);
  FFlat = AddBooleanProperty(u"Flat", false);
  FImages = AddProperty<TStringProperty>(u"Images");
  FShowCaptions = AddBooleanProperty(u"ShowCaptions", false);
  SetDefaultEdgeBorders(SetOf({ebTop}));
  SetDefaultSize(150, 34);
}

void TRadToolBar::Loaded() {
  TRadEdgeBar::Loaded();
  // Cleared first, so that loading again with an empty name doesn't keep the earlier list. A name
  // that belongs to another class also ends as null.
  FImageList = nullptr;
  if (!GetImages().empty()) FImageList = dynamic_cast<TRadImageList*>(FindInRoot(GetImages()));
}

// A border width of 1 with the left edge drawn gives 2 * 1 + 2 = 4.
int32_t TRadToolBar::GetInsetLeft() const {
  return 2 * GetEffectiveBorderWidth() + ((GetEdgeBorders() >> ebLeft) & 1 ? 2 : 0);
}

int32_t TRadToolBar::GetInsetTop() const {
  return 2 * GetEffectiveBorderWidth() + ((GetEdgeBorders() >> ebTop) & 1 ? 2 : 0);
}

// Places the children in one row without wrapping. With ButtonWidth 22, a button, a separator and
// a button start at 0, 22 and 30.
void TRadToolBar::AlignControls() {
  TRadEdgeBar::AlignControls();
  int32_t X = 0;
  for (int I = 0; I < GetChildCount(); ++I) {
    TGraph* Child = GetChild(I);
    if (auto* Control = dynamic_cast<TRadControl*>(Child)) {
      Control->OverrideLeft(X);
      Control->OverrideTop(0);
      if (auto* Button = dynamic_cast<TRadToolButton*>(Control)) {
        TToolButtonStyle Style = Button->GetStyle();
        Button->OverrideWidth(Style == tbsSeparator || Style == tbsDivider ? 8 : GetButtonWidth());
        Button->OverrideHeight(GetButtonHeight());
      }
    }
    // Stands outside the control test, so a child that isn't moved still takes up its width. It
    // must follow the width override, or the next child would start from the old width.
    X += Child->GetWidth();
  }
}

WideString TRadToolBar::GetDisplayName() const { return res::SToolBar; }

TRadToolButton* TRadToolBar::FindButton(const WideString& Name) const {
  return dynamic_cast<TRadToolButton*>(FindChild(Name, &TRadToolButton::StaticClass()));
}

// Asking again for the same name returns the existing button, marked as used, instead of a second
// one. The bar owns the button; the caller gets a plain pointer.
TRadToolButton* TRadToolBar::AddButton(const WideString& Name) {
  if (TRadToolButton* Found = FindButton(Name)) {
    Found->MarkUsed();
    return Found;
  }
  auto Button = QlCreate<TRadToolButton>();
  Button->SetNode(GetOwnerNode());
  TRadToolButton* Added = AddChild(std::move(Button));
  Added->SetName(Name);
  return Added;
}

// --- status bars ---

TRadStatusPanel::TRadStatusPanel() {
  FAlignment = AddItemEnumProperty(*this, u"Alignment", TypeInfoAlignment(), taLeftJustify);
  FBevel = AddItemEnumProperty(*this, u"Bevel", TypeInfoStatusPanelBevel(), pbNone);
  FStyle = AddItemEnumProperty(*this, u"Style", TypeInfoStatusPanelStyle(), psText);
  FText = AddItemLink<TStringLink>(*this, u"Text");
  FText->Events().OnChange = [this](TQlObject*) { Invalidate(); };
  FWidth = AddItemLink<TIntegerLink>(*this, u"Width");
  FWidth->LocalValue = 50;
}

// Without a control there is no scale to apply, and the form width is returned as it is.
int32_t TRadStatusPanel::GetScreenWidth() const {
  TRadBlockControl* Control = GetControl();
  return Control ? Control->FormToScreenX(GetWidth()) : GetWidth();
}

TRadStatusBar::TRadStatusBar() {
  FSimplePanel = AddBooleanProperty(u"SimplePanel", true);
  FSimpleText = AddLink<TStringLink>(u"SimpleText");
  SetAlignDefault(alBottom);
  SetDefaultSize(150, 19);
}

TRadStatusBar::~TRadStatusBar() = default;

WideString TRadStatusBar::GetDisplayName() const { return res::SStatusBar; }

void TRadStatusBar::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadBlockControl::WriteChildren(XmlFile);
  for (const auto& Panel : FPanels) Panel->SaveToXml(XmlFile, u"panel");
}

void TRadStatusBar::ReadFromTag(const TQlXmlTag& Tag) {
  TRadBlockControl::ReadFromTag(Tag);
  // Reset before the panels are destroyed, so it can't be left pointing at one of them.
  CurrentPanel = nullptr;
  FPanels.clear();
  for (int I = 0; I < Tag.GetChildCount(); ++I) {
    const TQlXmlTag* Child = Tag.GetChild(I);
    if ((Child->Kind != xkElement && Child->Kind != xkEmptyElement) || Child->Name() != u"panel") continue;
    WideString Name = Child->Attributes().ReadString(u"name");
    // The count is taken before the panel is added, so an unnamed third panel becomes Panels[2],
    // the name PanelByIndex(2) asks for.
    if (Name.empty()) Name = Format(u"Panels[%d]", {GetPanelCount()});
    AddPanel(Name)->LoadFromTag(Child);
  }
}

TRadStatusPanel* TRadStatusBar::GetPanel(int Index) const {
  if (Index < 0 || Index >= GetPanelCount()) throw EListError(res::SListIndexError);
  return FPanels[static_cast<size_t>(Index)].get();
}

TRadStatusPanel* TRadStatusBar::PanelByIndex(int Index) { return AddPanel(Format(u"Panels[%d]", {Index})); }

void TRadStatusBar::AdjustViewRect(TRect& Rect) const {
  TRadBlockControl::AdjustViewRect(Rect);
  constexpr uint32_t CCS_NORESIZE = 0x4;
  // In these cases the rectangle from the base class stands.
  if (!HasWindowStyles() || (GetWindowStyle() & CCS_NORESIZE) || !GetParent()) return;
  // The bar puts itself along its parent's bottom, maximized too; minimized, the system's strip
  // keeps its size, its top where the bar's would be.
  const TGraph& Parent = *GetParent();
  const int32_t Left = Parent.GetViewClientLeft(), Bottom = Parent.GetViewClientTop() + FormToScreenY(Parent.GetClientHeight());
  // Text 13 high makes a bar of 20, whatever height came in.
  const int32_t Height = GetTextHeight(u"0", 0) + 7;
  if (GetWindowStyle() & WS_MINIMIZE_STYLE) {
    // Only the top is moved: with Bottom 300 and Height 20, a strip 15 high runs from 280 to 295.
    Rect = {Rect.Left, Bottom - Height, Rect.Right, Bottom - Height + Rect.Bottom - Rect.Top};
    return;
  }
  Rect = {Left, Bottom - Height, Left + FormToScreenX(Parent.GetClientWidth()), Bottom};
}

}  // namespace ql
