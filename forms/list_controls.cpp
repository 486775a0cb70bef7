/*
 * Lays out check boxes, radio buttons, list boxes, combo boxes and scroll bars as Windows shows
 * them. Each AdjustSize runs its base class first or on the way, then places texts from the sizes
 * that result; AdjustViewRect corrects the outer rectangle where the system picks its own size.
 * Controls with window styles follow dialog rules, the others simpler form rules. List items are
 * named text links, and the height of a line, measured in AdjustSize, feeds the list box's
 * whole-line height and the combo box's edit height.
 */
#include "forms/list_controls.h"

#include "core/core_strings.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "forms/forms_strings.h"
#include "forms/window_styles.h"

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
  // Stays -1 unless the dialog layout computes a place for the square, which it does not do for
  // push-like buttons.
  BoxTop = -1;
  if (HasWindowStyles()) {
    AdjustAsDialogControl();
    return;
  }
  Caption->WindowsFormat = 0;
  // The wrapping width is set before the base class lays out the text: with a 13 pixel square, a
  // view 97 wide leaves 79 for the label.
  if (GetWordWrap()) Caption->TextWidth = GetViewWidth() - CheckSize - 5;
  TRadCaptionControl::AdjustSize();
  if (TextSetsWidth()) FitWidthToText(CheckSize + 5);
  // Right-to-left puts the label left of the square whatever the alignment: a 40 pixel text in a
  // 97 pixel view starts at 39.
  if (IsRightToLeft())
    Caption->TextLeft = GetViewWidth() - Caption->TextWidth - CheckSize - 5;
  else
    Caption->TextLeft = GetAlignment() == taRightJustify ? CheckSize + 5 : 0;
  Caption->TextTop = (GetViewHeight() - Caption->TextHeight) / 2;
}

void TRadButtonControl::AdjustAsDialogControl() {
  // As a dialog's check box or radio button lays itself out: a push-like one as a push button;
  // else the square of 13 pixels on the left (on the right with BS_LEFTTEXT or WS_EX_RIGHT), the
  // label half a "0" beside it, placed by the styles, and the square centred on the label.
  const uint32_t Style = GetWindowStyle(), ExStyle = GetWindowExStyle();
  TTextLink* Caption = GetTextLink();
  uint32_t Format = ButtonTextFormat(Style, ExStyle, false);
  BoxRight = (Style & BS_LEFTTEXT_STYLE) || (ExStyle & WS_EX_RIGHT_STYLE);
  // Right-to-left mirrors both parts: the square changes sides, and left and right text alignment
  // swap. Centred text stays centred.
  if (IsRightToLeft()) {
    BoxRight = !BoxRight;
    if (!(Format & DT_CENTER)) Format ^= DT_RIGHT;
  }
  Caption->WindowsFormat = Format;
  TRadCaptionControl::AdjustSize();
  if (TextSetsWidth()) FitWidthToText(CheckSize + 5);
  // Read only after the width may have been fitted to the text, so that the label is placed in the
  // final size.
  const int32_t W = GetViewClientWidth(), H = GetViewClientHeight();
  TRect Room{0, 0, W, H};
  if (!GetPushLike()) {
    // Only a button with a square gives up room for it; a push-like label has the whole client
    // area.
    const int32_t Offset = GetTextWidth(u"0", DT_NOPREFIX) / 2;
    if (BoxRight)
      Room.Right -= CheckSize + Offset;
    else
      Room.Left += CheckSize + Offset;
  }
  const TRect Label = Caption->PlaceButtonLabel(Room, Format);
  if (GetPushLike()) return;
  int32_t Top = 0, Bottom = H;
  // Without a label the square is placed against the full client height.
  if (!Caption->GetDisplayText().empty()) Top = Label.Top, Bottom = Label.Bottom;
  // How much taller the label is than the square; negative when the square is the taller one.
  const int32_t Delta = Bottom - Top - CheckSize;
  if (Style & BS_TOP_STYLE) {
    Top = Delta > 0 ? Top : Top - (-Delta / 2 + 1);
  } else if (Style & BS_BOTTOM_STYLE) {
    Top = Delta > 0 ? Bottom - CheckSize : Bottom + (-Delta / 2 + 1) - CheckSize;
  } else if (Delta > 0) {
    // The odd pixel goes below: a label from 2 to 18 has Delta 3, so a 13 pixel square starts at
    // 18 - 2 - 13 = 3.
    Top = Bottom - (Delta / 2 + 1) - CheckSize;
  } else if (Delta < 0) {
    // A taller square starts above the label: for a label from 4 to 14, Delta is -3 and the top
    // moves up by 2, to 2.
    Top -= -Delta / 2 + 1;
  }
  BoxTop = Top;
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
  // One line is as high as a "0" in the control's font; AdjustViewRect and GetEditHeight work with
  // this value.
  ItemHeight = GetTextHeight(u"0", 0);
}

TTextLink* TRadListControl::GetItem(int Index) const {
  if (Index < 0 || Index >= GetItemCount()) throw EListError(res::SListIndexError);
  return FItems[static_cast<size_t>(Index)];
}

TTextLink* TRadListControl::ItemByName(const WideString& Name) {
  // Asked before the lookup, which adds a missing link. Only a new item takes the control's
  // default, so an existing one keeps its painted state.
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
  // An item height set on the control wins over the measured one.
  const int32_t Item = IntegralItemHeight > 0 ? IntegralItemHeight : ItemHeight;
  // Minimized, the system's strip keeps its size.
  if (!GetIntegralHeight() || Item <= 0 || (HasWindowStyles() && (GetWindowStyle() & WS_MINIMIZE_STYLE))) return;
  // The lines fill what the edges and a sizing or dialog frame leave of the window; there the
  // system draws a static edge outside a client edge, where the look draws the client edge alone.
  const TRect Frame = GetWindowFrame();
  const int32_t Edges = GetEdgeWidth() + (HasWindowStyles() && GetClientEdge() && GetStaticEdge() ? 1 : 0);
  const int32_t Client = Rect.Bottom - Rect.Top - 2 * Edges - Frame.Top - Frame.Bottom;
  // Cuts off the partial last line: a height of 97 with edges of 2 leaves 93, and lines of 13
  // leave 2 over, so the box becomes 95 high. A box with room for one line or less keeps its
  // height.
  if (Client > Item) Rect.Bottom -= Client % Item;
}

void TRadCustomListBox::AdjustSize() {
  TRadListControl::AdjustSize();
  const int32_t ClientHeight = GetViewClientHeight();
  int32_t Y = 2;
  for (int I = 0; I < GetItemCount(); ++I) {
    TTextLink* Item = GetItem(I);
    // Null items take up no line, so the next item moves up.
    if (!Item->IsNull()) {
      Item->TextLeft = IsRightToLeft() ? GetViewWidth() - Item->TextWidth - 4 : 4;
      Item->TextTop = Y;
      Y += Item->TextHeight;
    }
    // Y is already the item's bottom here, and it must lie above the client's bottom: at height 93
    // with lines of 13, the seventh item ends at exactly 93 and is not painted.
    Item->SetPainted(Y < ClientHeight);
  }
}

WideString TRadListBox::GetDisplayName() const { return res::SListBox; }

TRadCustomComboBox::TRadCustomComboBox() {
  FStyle = AddEnumProperty(u"Style", TypeInfoComboBoxStyle(), csDropDown);
  SetDefaultSize(145, 21);
  // The items drop down outside the closed box, so new ones start unpainted.
  PaintItems = false;
}

void TRadCustomComboBox::AdjustSize() {
  TRadListControl::AdjustSize();
  // Outside the simple style the height follows from the font, so it is not open to editing.
  GetHeightLink()->SetReadOnly(GetStyle() != csSimple);
  // Sized first, so that the text is centred in the height the box ends with.
  // A ComboBoxEx32 is a pixel taller than the combo box it holds.
  const int32_t Extra = SameTextAscii(GetTypeName(), "ComboBoxEx32") ? 1 : 0;
  if (GetAutoSize() && GetStyle() != csSimple) OverrideHeight(ScreenToFormY(GetEditHeight() + Extra));
  TTextLink* Text = GetTextLink();
  Text->TextLeft = 4;
  Text->TextTop = (GetViewClientHeight() - Text->TextHeight) / 2;
}

// Two edges, one line and 4 pixels of padding: edges of 2 and a line of 13 give 21.
int32_t TRadCustomComboBox::GetEditHeight() const { return 2 * GetEdgeWidth() + ItemHeight + 4; }

void TRadCustomComboBox::AdjustViewRect(TRect& Rect) const {
  TRadListControl::AdjustViewRect(Rect);
  if (!HasWindowStyles() || !SameTextAscii(GetTypeName(), "ComboBoxEx32")) return;
  const uint32_t Style = GetWindowStyle();
  if (Style & WS_MINIMIZE_STYLE) return;
  const TRect Window = GetWindowFrame();
  // A border style adds 4 to the frame, so an edit height of 21 with a border alone gives 21 + 1 +
  // 4 = 26.
  const int32_t Frame = Window.Top + Window.Bottom + (Style & WS_BORDER_STYLE ? 4 : 0);
  // Otherwise the template's height, a pixel from the box's own.
  if (Frame > 0 || (Style & WS_MAXIMIZE_STYLE)) Rect.Bottom = Rect.Top + GetEditHeight() + 1 + Frame;
}

TRadComboBox::TRadComboBox() { GetTextLinkField()->Painted = true; }
WideString TRadComboBox::GetDisplayName() const { return res::SComboBox; }

// --- scroll bars ---

TRadScrollBar::TRadScrollBar() {
  FKind = AddEnumProperty(u"Kind", TypeInfoScrollBarKind(), sbHorizontal);
  SetDefaultSize(121, 18);
}

WideString TRadScrollBar::GetDisplayName() const { return res::SScrollBar; }

void TRadScrollBar::AdjustViewRect(TRect& Rect) const {
  TRadControl::AdjustViewRect(Rect);
  if (!HasWindowStyles()) return;
  constexpr uint32_t SBS_VERT = 0x1, SBS_TOPALIGN = 0x2, SBS_BOTTOMALIGN = 0x4, SBS_SIZEBOX = 0x8;
  const uint32_t Style = GetWindowStyle();
  // A size box keeps the rectangle it was given.
  if (Style & SBS_SIZEBOX) return;
  // An aligned bar gets the system's thickness whatever its template says; without an alignment
  // style it keeps its own.
  const int32_t Size = SystemScrollSize + 1;
  if (Style & SBS_VERT) {
    // In a vertical bar the same two bits mean left and right alignment, so the named edge stays
    // and the opposite one moves.
    if (Style & SBS_TOPALIGN) Rect.Right = Rect.Left + Size;
    else if (Style & SBS_BOTTOMALIGN) Rect.Left = Rect.Right - Size;
  } else {
    if (Style & SBS_TOPALIGN) Rect.Bottom = Rect.Top + Size;
    else if (Style & SBS_BOTTOMALIGN) Rect.Top = Rect.Bottom - Size;
  }
}
WideString TRadHorizontalScrollBar::GetDisplayName() const { return res::SHorizontalScrollBar; }

TRadVerticalScrollBar::TRadVerticalScrollBar() {
  // Overrides the horizontal default that the base constructor has just set, with width and height
  // swapped to match.
  SetDefaultKind(sbVertical);
  SetDefaultSize(18, 121);
}

WideString TRadVerticalScrollBar::GetDisplayName() const { return res::SVerticalScrollBar; }

}  // namespace ql
