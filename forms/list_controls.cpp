#include "forms/list_controls.h"

#include "core/core_strings.h"
#include "core/ql_lists.h"
#include "forms/forms_strings.h"

namespace ql {

// --- check and radio buttons ---

TRadButtonControl::TRadButtonControl() {
  FAlignment = AddEnumProperty(u"Alignment", TypeInfoLeftRight(), taRightJustify);
  FChecked = AddBooleanProperty(u"Checked", false);
  FPushLike = AddBooleanProperty(u"PushLike", false);
  SetDefaultSize(97, 17);
  GetTextLinkField()->Painted = true;
}

void TRadButtonControl::AdjustSize() {
  TTextLink* Caption = GetTextLink();
  if (GetWordWrap()) Caption->TextWidth = GetViewWidth() - CheckSize - 5;
  TRadCaptionControl::AdjustSize();
  if (TextSetsWidth()) FitWidthToText(CheckSize + 5);
  if (IsRightToLeft())
    Caption->TextLeft = GetViewWidth() - Caption->TextWidth - CheckSize - 5;
  else
    Caption->TextLeft = GetAlignment() == taRightJustify ? CheckSize + 5 : 0;
  Caption->TextTop = (GetViewHeight() - Caption->TextHeight) / 2;
}

WideString TRadCheckBox::GetDisplayName() const { return res::SCheckBox; }
WideString TRadRadioButton::GetDisplayName() const { return res::SRadioButton; }

// --- list controls ---

TRadListControl::TRadListControl() { FIntegralHeight = AddBooleanProperty(u"IntegralHeight", false); }

void TRadListControl::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadWindowControl::WriteChildren(XmlFile);
  WriteLinkList(XmlFile, u"items", FItems);
}

void TRadListControl::ReadFromTag(const TQlXmlTag& Tag) {
  TRadWindowControl::ReadFromTag(Tag);
  FItems.clear();
  ReadLinkList(Tag, u"items", [this](const WideString& Name) { return ItemByName(Name); });
}

void TRadListControl::AdjustSize() {
  TRadWindowControl::AdjustSize();
  ItemHeight = GetTextHeight(u"0", 0);
}

TTextLink* TRadListControl::GetItem(int Index) const {
  if (Index < 0 || Index >= GetItemCount()) throw EListError(res::SListIndexError);
  return FItems[static_cast<size_t>(Index)];
}

TTextLink* TRadListControl::ItemByName(const WideString& Name) {
  bool Known = FindLink(Name, &TTextLink::StaticClass()) != nullptr;
  TTextLink* Link = ListLinkByName(*this, FItems, Name);
  if (!Known) Link->Painted = PaintItems;
  return Link;
}

void TRadListControl::SetItemText(const WideString& Name, const WideString& Text) { ItemByName(Name)->SetNative(Text); }

TRadCustomListBox::TRadCustomListBox() {
  SetDefaultSize(121, 97);
  PaintItems = true;
}

void TRadCustomListBox::AdjustViewRect(TRect& Rect) const {
  TRadListControl::AdjustViewRect(Rect);
  const int32_t Item = IntegralItemHeight > 0 ? IntegralItemHeight : ItemHeight;
  if (!GetIntegralHeight() || Item <= 0) return;
  const int32_t Client = Rect.Bottom - Rect.Top - 2 * GetEdgeWidth();
  if (Client > Item) Rect.Bottom -= Client % Item;
}

void TRadCustomListBox::AdjustSize() {
  TRadListControl::AdjustSize();
  const int32_t ClientHeight = GetViewClientHeight();
  int32_t Y = 2;
  for (int I = 0; I < GetItemCount(); ++I) {
    TTextLink* Item = GetItem(I);
    if (!Item->IsNull()) {
      Item->TextLeft = IsRightToLeft() ? GetViewWidth() - Item->TextWidth - 4 : 4;
      Item->TextTop = Y;
      Y += Item->TextHeight;
    }
    Item->SetPainted(Y < ClientHeight);
  }
}

WideString TRadListBox::GetDisplayName() const { return res::SListBox; }

TRadCustomComboBox::TRadCustomComboBox() {
  FStyle = AddEnumProperty(u"Style", TypeInfoComboBoxStyle(), csDropDown);
  SetDefaultSize(145, 21);
  PaintItems = false;
}

void TRadCustomComboBox::AdjustSize() {
  TRadListControl::AdjustSize();
  GetHeightLink()->SetReadOnly(GetStyle() != csSimple);
  // Sized first, so that the text is centred in the height the box ends with.
  if (GetAutoSize() && GetStyle() != csSimple) OverrideHeight(ScreenToFormY(GetEditHeight()));
  TTextLink* Text = GetTextLink();
  Text->TextLeft = 4;
  Text->TextTop = (GetViewClientHeight() - Text->TextHeight) / 2;
}

int32_t TRadCustomComboBox::GetEditHeight() const { return 2 * GetEdgeWidth() + ItemHeight + 4; }

TRadComboBox::TRadComboBox() { GetTextLinkField()->Painted = true; }
WideString TRadComboBox::GetDisplayName() const { return res::SComboBox; }

// --- scroll bars ---

TRadScrollBar::TRadScrollBar() {
  FKind = AddEnumProperty(u"Kind", TypeInfoScrollBarKind(), sbHorizontal);
  SetDefaultSize(121, 18);
}

WideString TRadScrollBar::GetDisplayName() const { return res::SScrollBar; }
WideString TRadHorizontalScrollBar::GetDisplayName() const { return res::SHorizontalScrollBar; }

TRadVerticalScrollBar::TRadVerticalScrollBar() {
  SetDefaultKind(sbVertical);
  SetDefaultSize(18, 121);
}

WideString TRadVerticalScrollBar::GetDisplayName() const { return res::SVerticalScrollBar; }

}  // namespace ql
