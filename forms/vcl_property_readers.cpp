// The Delphi and C++Builder readers of the component classes: each class's table of the property
// names of form streams (entry point TRadComponent::ApplyVclProperty).
#include <algorithm>
#include <cstdio>

#include "core/pictures.h"
#include "core/str_utils.h"
#include "core/code_pages.h"
#include "core/core_strings.h"
#include "core/format.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/targets.h"
#include "document/typed_links.h"
#include "forms/forms_strings.h"
#include "forms/vcl_property.h"
#include "forms/common_controls.h"
#include "forms/data_components.h"
#include "forms/header_controls.h"
#include "forms/image_list.h"
#include "forms/list_controls.h"
#include "forms/list_view.h"
#include "forms/nonvisual_components.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"
#include "forms/report_components.h"
#include "forms/standard_controls.h"
#include "forms/tab_controls.h"
#include "forms/tool_status_bars.h"
#include "forms/tree_view.h"

namespace ql {

namespace {

// Copies a value one way, from the stream property into the component's own property. Like the
// three helpers below it changes nothing in P and does not mark it handled; a caller that needs
// that calls SetHandled itself.
void SetEnum(TEnumProperty* Property, TVclProperty& P) { Property->SetText(P.GetAsText()); }
void SetBool(TBooleanProperty* Property, TVclProperty& P) { Property->SetValue(P.BooleanValue); }
// GetAsInteger of a TVclProperty widens its 32-bit IntegerValue to 64 bits, so the cast back loses
// nothing.
void SetInt(TIntegerProperty* Property, TVclProperty& P) { Property->SetValue(static_cast<int32_t>(P.GetAsInteger())); }
// A set arrives as the list of its member names, not as text; a value without members gives an
// empty list, which goes to SetFromNames like the others.
void SetSet(TSetProperty* Property, TVclProperty& P) { Property->SetFromNames(P.GetElements()); }
// A typed property of a block item, found by its name.
void SetItemProperty(TItem& Item, const char16_t* Name, const WideString& Text) {
  // A name the item does not have is skipped without an error, so a misspelt name at a call shows
  // up only as a value that never arrives.
  if (TProperty* Property = Item.FindProperty(Name, nullptr)) Property->SetText(Text);
}

// Builds an indexed link name: "%s[%d]" with "Items.Strings" and 3 gives "Items.Strings[3]".
// Format must take a string and then an integer, in that order. The buffer holds 511 characters
// and the terminator; snprintf cuts a longer name there.
WideString Indexed(const char* Format, const AnsiString& Name, int32_t Index) {
  char Buffer[512];
  std::snprintf(Buffer, sizeof Buffer, Format, Name.c_str(), Index);
  return Utf8ToWide(Buffer);
}
// The same for a number alone: "Items[%d]" with 3 gives "Items[3]". The formats used with it here
// stay far below 64 characters even for the longest 32-bit number.
WideString Indexed(const char* Format, int32_t Index) {
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, Format, Index);
  return Utf8ToWide(Buffer);
}

// Whether embedded pictures take part in translation. It is the target's choice; a component
// without a node, or a node without a target, counts as yes. Callers mark the picture property
// handled in both cases and use this only to decide whether to read the picture.
bool LocalizesPictures(const TRadComponent& Component) {
  TNode* Node = Component.GetOwnerNode();
  TTarget* Target = Node ? Node->GetTarget() : nullptr;
  return !Target || Target->LocalizesPictures();
}

// The item data of a list view ("Items.Data", Ansi; "Items.ItemData", UTF-16 behind a version
// byte): each item's five values, caption and sub-item texts. While building the texts become
// their translations and the recorded size follows the change of length.
void ReadListItemData(TRadListView& View, TVclProperty& P, bool Wide) {
  // In works on its own copy of the bytes, so P.Data can be replaced at the end. A read error on
  // short data leaves P.Data as it was, though items read before the error keep their native
  // texts.
  TVclStream In(P.Data);
  TVclStream Out;
  const TDocument* Document = P.GetDocument();
  // Two languages because the Ansi form depends on code pages: stored texts are decoded with the
  // native language and translations encoded with the current one. Without a document, or without
  // that language in it, the general Ansi conversions are used.
  const TLanguage* Native = Document ? Document->GetNativeLanguage() : nullptr;
  const TLanguage* Current = Document ? Document->GetCurrentLanguage() : nullptr;
  const auto ReadText = [&] { return Wide ? In.ReadShortWideString() : (Native ? Native->AnsiToWide(In.ReadShortString()) : AnsiToWide(In.ReadShortString())); };
  // Bytes gained by the translated texts so far, negative when they are shorter. Only texts change
  // length, so this sum is the whole difference between the old block and the new one.
  int64_t Growth = 0;
  // Writes the link's localized text in place of Old and adds the difference to Growth. The link
  // must have received its native text first. With "Open" becoming "Öffnen", a single-byte code
  // page adds 6 - 4 = 2 and UTF-16 adds 2 * (6 - 4) = 4.
  const auto WriteText = [&](const WideString& Old, TStringLink& Link) {
    const WideString Text = Link.GetLocalizedText();
    if (Wide) {
      Out.WriteShortWideString(Text);
      // The length byte cannot count more than 255 characters, so the growth is taken from the cut
      // length; the full length would make the recorded size larger than the data.
      Growth += 2 * (static_cast<int64_t>(std::min<size_t>(Text.size(), 255)) - static_cast<int64_t>(Old.size()));
    } else {
      // The Ansi growth is counted in bytes, not characters, since a multi-byte code page may need
      // two bytes for one character. Old is encoded again with the native language to find the
      // length it had in the stream.
      const AnsiString Bytes = Current ? Current->WideToAnsi(Text) : WideToAnsi(Text);
      const AnsiString OldBytes = Native ? Native->WideToAnsi(Old) : WideToAnsi(Old);
      Out.WriteShortString(Bytes);
      Growth += static_cast<int64_t>(std::min<size_t>(Bytes.size(), 255)) - static_cast<int64_t>(OldBytes.size());
    }
  };
  // Only the UTF-16 form begins with a version byte. It is copied unchanged, and it moves the size
  // field from offset 0 to offset 1, which matters when the size is written again below.
  if (Wide) Out.WriteByte(In.ReadByte());
  const int32_t Size = In.ReadInteger();
  const int32_t Count = In.ReadInteger();
  // The old size holds the place for now: the final one is known only after the last text has been
  // written.
  Out.WriteInteger(Size);
  Out.WriteInteger(Count);
  // Out is written in the same order as In is read: five integers, caption, sub-item texts. A
  // count of zero or less reads no items, while a count larger than the data ends in the stream's
  // read error.
  for (int32_t I = 0; I < Count; ++I) {
    // Five 32-bit integers. The first three are the image, state and overlay indexes, the fourth
    // is the number of sub-items, and the fifth is not interpreted, only copied along with the
    // rest.
    const AnsiString Values = In.ReadBytes(20);
    const auto ValueAt = [&](int K) {
      uint32_t V = 0;
      // Puts the integer together from its highest byte down. The cast to uint8_t is needed
      // because char may be signed: a byte of FF would otherwise extend to FFFFFFFF and overwrite
      // the higher bits. Four bytes FF give -1.
      for (int B = 3; B >= 0; --B) V = (V << 8) | static_cast<uint8_t>(Values[4 * K + B]);
      return static_cast<int32_t>(V);
    };
    // The caption is read before the item is looked up, so data that ends here adds no item for
    // it.
    const WideString Caption = ReadText();
    TRadListItem* Item = View.ItemByIndex(I);
    Item->GetCaptionLink()->SetNative(Caption);
    SetItemProperty(*Item, u"ImageIndex", Utf8ToWide(std::to_string(ValueAt(0))));
    SetItemProperty(*Item, u"StateIndex", Utf8ToWide(std::to_string(ValueAt(1))));
    SetItemProperty(*Item, u"OverlayIndex", Utf8ToWide(std::to_string(ValueAt(2))));
    Out.WriteBytes(Values);
    WriteText(Caption, *Item->GetCaptionLink());
    // A sub-item count of zero or less leaves the item with its caption alone. J is the position
    // of the sub-item within its item, so the texts must be taken in stream order.
    for (int32_t J = 0; J < ValueAt(3); ++J) {
      const WideString Text = ReadText();
      TStringLink* Sub = Item->AddSubItem(J);
      Sub->SetNative(Text);
      WriteText(Text, *Sub);
    }
  }
  // What follows the last item is not interpreted. It is carried over byte for byte, so the
  // rebuilt block keeps its tail.
  Out.WriteBytes(In.ReadToEnd());
  if (Wide || P.IsBuilding()) {
    // Goes back over the placeholder, past the version byte in the UTF-16 form, and overwrites
    // those four bytes. With a stored size of 100 and a growth of 4 the field becomes 104.
    Out.SetPosition(Wide ? 1 : 0);
    Out.WriteInteger(static_cast<int32_t>(Size + Growth));
    P.Data = Out.GetData();
  }
  P.SetHandled();
}

// The node data of a tree view ("Items.Data", Ansi; "Items.NodeData", UTF-16 behind a version
// byte): the nodes in pre-order, each with its child count. While building the texts become their
// translations and each node's size follows the change of length.
class TTreeNodeData {
 public:
  // P must outlive the object, which keeps a reference to it; the data itself is copied into In,
  // so Read can assign P.Data while In still exists. Each object serves one Read, since both
  // streams move forward only.
  TTreeNodeData(TVclProperty& P, bool Wide) : P(P), Wide(Wide), In(P.Data) {
    const TDocument* Document = P.GetDocument();
    Native = Document ? Document->GetNativeLanguage() : nullptr;
    Current = Document ? Document->GetCurrentLanguage() : nullptr;
  }

  // Reads the top-level nodes; ReadNode goes down to the children. The new block is put together
  // in every case but stored only when building, and only after the last node, so an error on the
  // way leaves P.Data as it was.
  void Read(TRadTreeView& View) {
    const bool Building = P.IsBuilding();
    if (Wide) Out.WriteByte(In.ReadByte());
    const int32_t Count = In.ReadInteger();
    Out.WriteInteger(Count);
    // The count covers the top-level nodes only. Nodes below them are counted by their parents, so
    // the number of ReadNode calls is usually larger than Count.
    for (int32_t I = 0; I < Count; ++I) ReadNode(*View.NodeByIndex(I), 1);
    if (Building) P.Data = Out.GetData();
    P.SetHandled();
  }

 private:
  // Reads a little-endian 32-bit integer: bytes 02 01 00 00 give 258. Offset + 3 must lie inside
  // Bytes, which callers ensure by reading at least 25 bytes before asking for offset 20.
  static int32_t ValueAt(const AnsiString& Bytes, size_t Offset) {
    uint32_t V = 0;
    for (int B = 3; B >= 0; --B) V = (V << 8) | static_cast<uint8_t>(Bytes[Offset + B]);
    return static_cast<int32_t>(V);
  }

  // Reads one node, writes its translated copy and then does the same for its children, which
  // gives the pre-order of the stream. Depth starts at 1, so 256 levels are accepted and the next
  // one raises; the limit keeps the recursion from using up the stack.
  void ReadNode(TRadTreeNode& Node, int Depth) {
    // Forged data may nest without end; so deep a tree is no real form's.
    if (Depth > 256) throw Exception(Format(res::STreeNodesTooDeep, {256}));
    const int32_t Size = In.ReadInteger();
    int32_t Children = 0;
    if (!Wide) {
      // 25 bytes is the smallest Ansi record: 24 fixed bytes and the length byte of an empty text.
      // The check has to come before the accesses at 20 and 24 below, and the upper bound refuses
      // a size that the rest of the stream cannot fill.
      if (Size < 25 || Size > In.Remaining()) throw EReadError(res::SReadError);
      const AnsiString Info = In.ReadBytes(Size);
      Children = ValueAt(Info, 20);
      const uint8_t Length = static_cast<uint8_t>(Info[24]);
      // The text must end inside its own record. A record of 30 bytes has room for 5 text bytes,
      // so a length byte of 6 raises the read error.
      if (25 + static_cast<int32_t>(Length) > Size) throw EReadError(res::SReadError);
      const AnsiString OldText = Info.substr(25, Length);
      // The native text is set before the localized text is asked for, so the translation belongs
      // to the text just read and not to an earlier one.
      Node.GetTextLink()->SetNative(Native ? Native->AnsiToWide(OldText) : AnsiToWide(OldText));
      AnsiString Text = Current ? Current->WideToAnsi(Node.GetTextLink()->GetLocalizedText())
                                : WideToAnsi(Node.GetTextLink()->GetLocalizedText());
      // The cut comes before the length is cast to one byte: a text of 300 bytes would otherwise
      // get the length 44 in front of all 300 bytes and shift the records after it.
      if (Text.size() > 255) Text.resize(255);
      // Keeps the first 24 bytes, child count included, then puts in the new length and text and
      // whatever stood behind the old text. A 4-byte text in a record of 29 bytes that becomes 6
      // bytes long gives a record of 31.
      const AnsiString NewInfo = Info.substr(0, 24) + static_cast<char>(Text.size()) + Text + Info.substr(25 + Length);
      Out.WriteInteger(static_cast<int32_t>(NewInfo.size()));
      Out.WriteBytes(NewInfo);
    } else {
      // The UTF-16 record has the same 24 fixed bytes and length byte, but the length counts
      // 16-bit units, so twice as many text bytes follow.
      const AnsiString Fixed = In.ReadBytes(25);
      Children = ValueAt(Fixed, 20);
      const uint8_t Length = static_cast<uint8_t>(Fixed[24]);
      const AnsiString Units = In.ReadBytes(int64_t{Length} * 2);
      WideString Old(Length, u'\0');
      // Joins two bytes to one UTF-16 unit, low byte first: E4 00 becomes U+00E4. The casts keep a
      // signed char from filling the high byte with ones.
      for (size_t K = 0; K < Length; ++K)
        Old[K] = static_cast<char16_t>(static_cast<uint8_t>(Units[2 * K]) | (static_cast<uint8_t>(Units[2 * K + 1]) << 8));
      Node.GetTextLink()->SetNative(Old);
      WideString Text = Node.GetTextLink()->GetLocalizedText();
      // WriteShortWideString has one byte for the length. Cutting here makes the size computed
      // next agree with the text that is written.
      if (Text.size() > 255) Text.resize(255);
      // The old size is moved by two bytes for each unit gained or lost: from 4 to 6 units it
      // grows by 4. Only 24 of the 25 fixed bytes follow, because WriteShortWideString writes the
      // new length byte itself.
      Out.WriteInteger(Size + 2 * (static_cast<int32_t>(Text.size()) - Length));
      Out.WriteBytes(Fixed.substr(0, 24));
      Out.WriteShortWideString(Text);
    }
    // The child count is copied, never changed, so the children written here must match it one for
    // one. Zero or less ends this branch.
    for (int32_t J = 0; J < Children; ++J) ReadNode(*Node.ChildByIndex(J), Depth + 1);
  }

  TVclProperty& P;
  bool Wide;
  // In and Out are shared by the whole recursion; their positions are what ties a node to its
  // place in the data, so nodes cannot be skipped or read out of order.
  TVclStream In;
  TVclStream Out;
  const TLanguage* Native = nullptr;
  const TLanguage* Current = nullptr;
};

}  // namespace

// The pattern of the readers below: the base class sees the property first, then the class
// compares the full dotted name with its own. A name found nowhere passes through without an
// error, and a name the base has already taken would be applied twice if repeated here.
void TRadForm::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "BorderIcons") FBorderIcons->SetFromNames(Property.GetElements());
  else if (Name == "BorderStyle") GetBorderStyleProperty()->SetText(Property.GetAsText());
  else if (Name == "Menu") FMenu->SetValue(Property.GetAsText());
  else if (Name == "Icon.Data") {
    // A target that leaves pictures out still has the icon marked as handled; only the link is not
    // given the data.
    if (LocalizesPictures(*this)) FIcon->HandleProperty(Property);
    Property.SetHandled();
  }
}

void TRadMenuItem::ReadVclProperty(TVclProperty& Property) {
  TRadComponent::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "ImageIndex") SetInt(FImageIndex, Property);
  else if (Name == "ShortCut") FShortCut->HandleProperty(Property);
}

// A menu goes through the menu item's reader, so "ImageIndex" and "ShortCut" are accepted for it
// as well.
void TRadMenu::ReadVclProperty(TVclProperty& Property) {
  TRadMenuItem::ReadVclProperty(Property);
  if (Property.GetFullName() == "Images") FImagesName->SetValue(Property.GetAsText());
}

void TRadAction::ReadVclProperty(TVclProperty& Property) {
  TRadCustomHiddenComponent::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "ShortCut") FShortCut->HandleProperty(Property);
  else if (Name == "ImageIndex") SetInt(FImageIndex, Property);
}

void TRadCustomTabControl::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "MultiLine") SetBool(FMultiLine, Property);
  else if (Name == "Style") SetEnum(FStyle, Property);
  else if (Name == "TabHeight") SetInt(FTabHeight, Property);
  else if (Name == "TabIndex") SetInt(FTabIndex, Property);
  else if (Name == "TabPosition") SetEnum(FTabPosition, Property);
  else if (Name == "TabWidth") SetInt(FTabWidth, Property);
}

void TRadTabControl::ReadVclProperty(TVclProperty& Property) {
  TRadCustomTabControl::ReadVclProperty(Property);
  // Arrives once per line of the list, with ItemIndex as the tab's position. A tab that cannot be
  // had, or one without a link, is passed over.
  if (Property.GetFullName() == "Tabs.Strings")
    if (TRadTab* Tab = FindOrCreateTab(Property.ItemIndex); Tab && Tab->Link) Tab->Link->HandleProperty(Property);
}

void TRadTabSheet::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "ImageIndex") SetInt(FImageIndex, Property);
  else if (Name == "TabVisible") SetBool(FTabVisible, Property);
}

void TRadNotebook::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  if (Property.GetFullName() == "PageIndex") SetInt(FPageIndex, Property);
}

void TRadDateTimePicker::ReadVclProperty(TVclProperty& Property) {
  TRadCustomComboBox::ReadVclProperty(Property);
  if (Property.GetFullName() == "ShowCheckbox") SetBool(FShowCheckbox, Property);
}

void TRadPageScroller::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  if (Property.GetFullName() == "Orientation") SetEnum(FOrientation, Property);
}

void TRadMediaPlayer::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  if (Property.GetFullName() == "VisibleButtons") SetSet(FVisibleButtons, Property);
}

void TRadTrackBar::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Max") SetInt(FMax, Property);
  else if (Name == "Min") SetInt(FMin, Property);
  else if (Name == "Orientation") SetEnum(FOrientation, Property);
  else if (Name == "Position") SetInt(FPosition, Property);
  else if (Name == "TickMarks") SetEnum(FTickMarks, Property);
  else if (Name == "TickStyle") SetEnum(FTickStyle, Property);
}

// "Lines.Nodes" of a TOutline: one line per node, its depth as leading TABs that stay out of the
// text to translate.
void TRadOutline::ReadVclProperty(TVclProperty& Property) {
  TRadTreeView::ReadVclProperty(Property);
  if (GetTypeName() != "TOutline" || Property.GetFullName() != "Lines.Nodes") return;
  WideString Text = Property.GetAsText();
  // For a text of nothing but TABs, or an empty one, find_first_not_of returns npos, and min turns
  // that into the full length: everything is indent and the text to translate is empty. Two TABs
  // and "Node" give a depth of 2 and the text "Node".
  const size_t Depth = std::min(Text.find_first_not_of(u'\t'), Text.size());
  const WideString Indent = Text.substr(0, Depth);
  Text.erase(0, Depth);
  TStringLink* Link = SetStringLink(Indexed("Node%d", Property.ItemIndex), Text);
  // The indent goes back in front of the translation. Without it the built outline would lose the
  // node's level.
  if (Link->BuildsTranslation()) Property.SetAsText(Indent + Link->GetLocalizedText());
  Property.SetHandled();
}

void TRadProgressBar::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Max") SetInt(FMax, Property);
  else if (Name == "Min") SetInt(FMin, Property);
  else if (Name == "Position") SetInt(FPosition, Property);
  else if (Name == "Smooth") SetBool(FSmooth, Property);
  else if (Name == "Step") SetInt(FStep, Property);
}

void TRadEdgeBar::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  if (Property.GetFullName() == "EdgeBorders") SetSet(FEdgeBorders, Property);
}

void TRadLabel::ReadVclProperty(TVclProperty& Property) {
  TRadCaptionControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Alignment") SetEnum(FAlignment, Property);
  else if (Name == "Layout") SetEnum(FLayout, Property);
  else if (Name == "ShowAccelChar") SetBool(FShowAccelChar, Property);
  else if (Name == "WordWrap") SetWordWrap(Property.BooleanValue);
}

void TRadStaticText::ReadVclProperty(TVclProperty& Property) {
  TRadLabel::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "BevelEdges") SetSet(FBevelEdges, Property);
  else if (Name == "BevelInner") SetEnum(FBevelInner, Property);
  else if (Name == "BevelKind") SetEnum(FBevelKind, Property);
  else if (Name == "BevelOuter") SetEnum(FBevelOuter, Property);
}

void TRadCustomEdit::ReadVclProperty(TVclProperty& Property) {
  TRadWindowControl::ReadVclProperty(Property);
  if (Property.GetFullName() == "ReadOnly") SetBool(FReadOnly, Property);
}

void TRadMemo::ReadVclProperty(TVclProperty& Property) {
  TRadCustomEdit::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Lines.Strings") GetTextLinkField()->HandleProperty(Property);
  else if (Name == "ScrollBars") SetEnum(FScrollBars, Property);
}

void TRadLabeledEdit::ReadVclProperty(TVclProperty& Property) {
  TRadCustomEdit::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  // The sub-label's values come under dotted names in the edit's own property list. The caption
  // and color links take that full name before they are given the property.
  if (Name == "EditLabel.Caption") {
    FLabelCaption->SetName(Utf8ToWide(Name));
    FLabelCaption->HandleProperty(Property);
  } else if (Name == "EditLabel.Color") {
    FLabelColor->SetName(Utf8ToWide(Name));
    FLabelColor->HandleProperty(Property);
  } else if (Name == "EditLabel.Transparent") {
    SetBool(FLabelTransparent, Property);
  }
}

void TRadCustomPanel::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Alignment") SetEnum(FAlignment, Property);
  else if (Name == "BevelInner") SetEnum(FBevelInner, Property);
  else if (Name == "BevelOuter") SetEnum(FBevelOuter, Property);
  else if (Name == "BevelWidth") SetInt(FBevelWidth, Property);
}

void TRadGrid::ReadVclProperty(TVclProperty& Property) {
  TRadWindowControl::ReadVclProperty(Property);
  if (Property.GetFullName() == "ScrollBars") SetEnum(FScrollBars, Property);
}

void TRadShape::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  if (Property.GetFullName() == "Shape") SetEnum(FShape, Property);
}

void TRadBevel::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  if (Property.GetFullName() == "Style") SetEnum(FStyle, Property);
}

void TRadControlBar::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "BevelEdges") SetSet(FBevelEdges, Property);
  else if (Name == "RowSize") SetInt(FRowSize, Property);
  else if (Name == "RowSnap") SetBool(FRowSnap, Property);
}

void TRadImage::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Picture.Data") {
    if (LocalizesPictures(*this)) FPicture->HandleProperty(Property);
    Property.SetHandled();
  } else if (Name == "Center") {
    SetBool(FCenter, Property);
  } else if (Name == "Stretch") {
    SetBool(FStretch, Property);
  }
}

void TRadButton::ReadVclProperty(TVclProperty& Property) {
  TRadCaptionControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Default") SetBool(FDefault, Property);
  else if (Name == "Flat") SetBool(FFlat, Property);
}

void TRadPictureButton::ReadVclProperty(TVclProperty& Property) {
  TRadButton::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Glyph.Data") {
    if (LocalizesPictures(*this)) {
      FImageLink->ApplyExclusion(WideString());
      TQlPicture Picture;
      // Without a bitmap in the data Picture stays empty, and the link still receives it as its
      // native value.
      if (const TBitmap* Bitmap = Property.GetBitmap()) Picture.SetGraphic(Bitmap);
      FImageLink->SetNative(Picture);
      // The glyph data is replaced only when building and only if the link's value has a graphic;
      // otherwise the original bytes stay in the property.
      if (FImageLink->BuildsTranslation())
        if (const TQlPicture* Value = FImageLink->GetValue(); Value && Value->GetGraphic())
          Property.SetBitmap(*Value->GetGraphic());
    }
    Property.SetHandled();
  } else if (Name == "Kind") {
    SetEnum(FKind, Property);
  } else if (Name == "Layout") {
    SetEnum(FLayout, Property);
  } else if (Name == "NumGlyphs") {
    SetInt(FNumGlyphs, Property);
  }
}

void TRadRadioGroup::ReadVclProperty(TVclProperty& Property) {
  TRadGroupBox::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Columns") {
    SetInt(FColumns, Property);
  } else if (Name == "ItemIndex") {
    SetInt(FItemIndex, Property);
  } else if (Name == "Items.Strings") {
    const WideString ItemName = Indexed("%s[%d]", Name, Property.ItemIndex);
    // A link may still carry the shorter name, such as "Items[2]". It is renamed to
    // "Items.Strings[2]" before the lookup, so that the lookup finds it instead of creating a
    // second link for the same item.
    if (TLink* Old = FindLink(Indexed("Items[%d]", Property.ItemIndex), nullptr)) Old->SetName(ItemName);
    FindOrCreateItem(ItemName)->HandleProperty(Property);
  }
}

void TRadListView::ReadVclProperty(TVclProperty& Property) {
  TRadWindowControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Columns") {
    // Opens a column: the "Columns.…" properties that follow carry no column of their own and go
    // to this one until the next "Columns" arrives. The order of the stream must be kept; values
    // that come before the first column are dropped.
    CurrentColumn = ColumnByIndex(Property.ItemIndex);
  } else if (Name == "Columns.Alignment") {
    if (CurrentColumn) SetItemProperty(*CurrentColumn, u"Alignment", Property.GetAsText());
  } else if (Name == "Columns.AutoSize") {
    // Item properties are set through text, so the Boolean is passed as "1" or "0".
    if (CurrentColumn) SetItemProperty(*CurrentColumn, u"AutoSize", Property.BooleanValue ? u"1" : u"0");
  } else if (Name == "Columns.Caption") {
    if (CurrentColumn) CurrentColumn->GetCaptionLink()->HandleProperty(Property);
  } else if (Name == "Columns.ImageIndex") {
    if (CurrentColumn) SetItemProperty(*CurrentColumn, u"ImageIndex", Utf8ToWide(std::to_string(Property.GetAsInteger())));
  } else if (Name == "Columns.Width") {
    if (CurrentColumn) CurrentColumn->GetWidthLink()->HandleProperty(Property);
  } else if (Name == "ViewStyle") {
    SetEnum(FViewStyle, Property);
  } else if (Name == "Items.Data" || Name == "Items.ItemData") {
    // The name alone decides the layout: "Items.ItemData" is read as UTF-16 with a version byte,
    // "Items.Data" as Ansi without one.
    ReadListItemData(*this, Property, Name == "Items.ItemData");
  }
}

void TRadTreeView::ReadVclProperty(TVclProperty& Property) {
  TRadWindowControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  // The temporary object lives for this one read. TRadOutline calls this reader first, so the node
  // data of an outline takes the same path.
  if (Name == "Items.Data" || Name == "Items.NodeData") TTreeNodeData(Property, Name == "Items.NodeData").Read(*this);
}

void TRadToolButton::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "ImageIndex") SetInt(FImageIndex, Property);
  else if (Name == "Style") SetEnum(FStyle, Property);
}

void TRadToolBar::ReadVclProperty(TVclProperty& Property) {
  TRadEdgeBar::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "ButtonHeight") SetInt(FButtonHeight, Property);
  else if (Name == "ButtonWidth") SetInt(FButtonWidth, Property);
  else if (Name == "Flat") SetBool(FFlat, Property);
  else if (Name == "ShowCaptions") SetBool(FShowCaptions, Property);
  else if (Name == "Images") FImages->SetValue(Property.GetAsText());
}

void TRadStatusBar::ReadVclProperty(TVclProperty& Property) {
  TRadBlockControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Panels") {
    // Works like the columns of a list view: "Panels" selects the panel that the following
    // "Panels.…" values belong to, and without a selected panel they are ignored.
    CurrentPanel = PanelByIndex(Property.ItemIndex);
  } else if (Name == "Panels.Alignment" || Name == "Panels.Bevel" || Name == "Panels.Style") {
    if (CurrentPanel) SetItemProperty(*CurrentPanel, Name == "Panels.Alignment" ? u"Alignment" : Name == "Panels.Bevel" ? u"Bevel" : u"Style", Property.GetAsText());
  } else if (Name == "Panels.Text") {
    if (CurrentPanel) CurrentPanel->GetTextLink()->HandleProperty(Property);
  } else if (Name == "Panels.Width") {
    if (CurrentPanel) CurrentPanel->GetWidthLink()->HandleProperty(Property);
  } else if (Name == "SimplePanel") {
    SetBool(FSimplePanel, Property);
  } else if (Name == "SimpleText") {
    FSimpleText->HandleProperty(Property);
  }
}

// "Sections.Sections": one packed string per section, #0 width #0 text.
void TRadHeader::ReadVclProperty(TVclProperty& Property) {
  TRadCustomPanel::ReadVclProperty(Property);
  if (Property.GetFullName() != "Sections.Sections") return;
  const WideString Packed = Property.GetAsText();
  // Only a string that begins with #0 is taken apart; another form adds no section and keeps its
  // text, but is marked handled all the same.
  if (!Packed.empty() && Packed[0] == u'\0') {
    const size_t Second = Packed.find(u'\0', 1);
    // The width runs from behind the first #0 to the second. In #0 "120" #0 "Name" the second #0
    // is at 4, so the width is the 3 characters from 1 and the text starts at 5. Without a second
    // #0 the rest is all width and the text stays empty.
    const WideString Width = Packed.substr(1, Second == WideString::npos ? WideString::npos : Second - 1);
    WideString Text;
    if (Second != WideString::npos) {
      const size_t Third = Packed.find(u'\0', Second + 1);
      Text = Packed.substr(Second + 1, Third == WideString::npos ? WideString::npos : Third - Second - 1);
    }
    // A section without text has nothing to translate, so no link is made for it and its packed
    // string stays unchanged.
    if (!Text.empty()) {
      TTextLink* Link = SectionByIndex(Property.ItemIndex);
      Link->SetNative(Text);
      int32_t Value = 0;
      // The width is kept beside the text because the packed string has to be put together again
      // from both when building. A width that is not a number counts as 0.
      Link->TextWidth = TryStrToInt(Width, Value) ? Value : 0;
      if (Link->BuildsTranslation())
        Property.SetAsText(WideString(1, u'\0') + Utf8ToWide(std::to_string(Link->TextWidth)) + WideString(1, u'\0') +
                           Link->GetLocalizedText());
    }
  }
  Property.SetHandled();
}

void TRadHeaderControl::ReadVclProperty(TVclProperty& Property) {
  TRadBlockControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Sections") {
    // Selects the section for the "Sections.…" values after it, in the same way as the columns of
    // a list view and the panels of a status bar.
    CurrentSection = SectionByIndex(Property.ItemIndex);
  } else if (Name == "Sections.Alignment") {
    if (CurrentSection) SetItemProperty(*CurrentSection, u"Alignment", Property.GetAsText());
  } else if (Name == "Sections.AutoSize") {
    if (CurrentSection) SetItemProperty(*CurrentSection, u"AutoSize", Property.BooleanValue ? u"1" : u"0");
  } else if (Name == "Sections.ImageIndex") {
    if (CurrentSection) SetItemProperty(*CurrentSection, u"ImageIndex", Utf8ToWide(std::to_string(Property.GetAsInteger())));
  } else if (Name == "Sections.Text") {
    if (CurrentSection) CurrentSection->GetTextLink()->HandleProperty(Property);
  } else if (Name == "Sections.Width") {
    if (CurrentSection) CurrentSection->GetWidthLink()->HandleProperty(Property);
  } else if (Name == "Style") {
    SetEnum(FStyle, Property);
  }
}

void TRadButtonControl::ReadVclProperty(TVclProperty& Property) {
  TRadCaptionControl::ReadVclProperty(Property);
  if (Property.GetFullName() == "Checked") SetBool(FChecked, Property);
}

void TRadListControl::ReadVclProperty(TVclProperty& Property) {
  TRadWindowControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  // An empty line gets no link and is left unhandled by this class. Item names use ItemIndex
  // rather than a running count of links, so skipping a line does not renumber the others.
  if (Name != "Items.Strings" || Property.GetAsText().empty()) return;
  if (GetTypeName() != "TwwDBComboBox") {
    const WideString ItemName = Indexed("%s[%d]", Name, Property.ItemIndex);
    // The same renaming as in the radio group: a link under the short name is moved to the full
    // one before ItemByName looks for it.
    if (TLink* Old = FindLink(Indexed("Items[%d]", Property.ItemIndex), nullptr)) Old->SetName(ItemName);
    TTextLink* Link = ItemByName(ItemName);
    Link->SetNative(Property.GetAsText());
    if (Link->BuildsTranslation()) Property.SetAsText(Link->GetLocalizedText());
  } else {
    // Lines of this class may hold a second part behind a TAB, and only the part before it is
    // translated. "Red", TAB, "R" gives the native text "Red"; without a TAB, npos makes substr
    // take the whole line.
    const WideString Text = Property.GetAsText();
    const size_t Tab = Text.find(u'\t');
    TTextLink* Link = ItemByName(Indexed("Items[%d]", Property.ItemIndex));
    Link->SetNative(Text.substr(0, Tab));
    // The rest is put back from the TAB on, so the part behind it reaches the built form
    // unchanged.
    if (Link->BuildsTranslation())
      Property.SetAsText(Link->GetLocalizedText() + (Tab == WideString::npos ? WideString() : Text.substr(Tab)));
  }
  Property.SetHandled();
}

void TRadScrollBar::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  if (Property.GetFullName() == "Kind") SetEnum(FKind, Property);
}

void TRadQuickRep::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

namespace {

// "Size.Values" holds the report's own units beside the pixel sizes: a translated size moves the
// stored value in proportion, and only in what is built.
void RescaleSizeValue(TVclProperty& Property, const TIntegerLink* Link) {
  // Needs a float, since the number is then in FloatValue, and a link whose size is really
  // translated. In any other case, a missing link included, the stored value stays.
  if (!Link || Property.Kind != vkFloat || !Property.IsBuilding() || !Link->IsTranslated()) return;
  const int32_t Native = Link->GetNative();
  if (Native == 0) return;  // no ratio: the value stays
  // The product is formed first and in floating point: 100.0 with a size going from 40 to 50 gives
  // 125.0. Dividing the two sizes first as integers would give 1 and lose the change.
  Property.FloatValue = Property.FloatValue * Link->GetValue() / Native;
}

}  // namespace

void TRadQRBand::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "BandType") {
    SetEnum(FBandType, Property);
  } else if (Name == "Size.Values") {
    // ItemIndex is the position in the value list, and a band uses the first two: height, then
    // width. The order of this array must follow the list; later positions are left alone.
    const TIntegerLink* Links[] = {GetHeightLink(), GetWidthLink()};
    if (Property.ItemIndex >= 0 && Property.ItemIndex < 2) RescaleSizeValue(Property, Links[Property.ItemIndex]);
  }
}

void TRadQRControl::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  if (Property.GetFullName() != "Size.Values") return;
  // A control's list has four values in the order height, left, top, width, so its second value is
  // not the width as it is for a band. The index check guards the array against longer lists.
  const TIntegerLink* Links[] = {GetHeightLink(), GetLeftLink(), GetTopLink(), GetWidthLink()};
  if (Property.ItemIndex >= 0 && Property.ItemIndex < 4) RescaleSizeValue(Property, Links[Property.ItemIndex]);
}

void TRadImageList::ReadVclProperty(TVclProperty& Property) {
  TRadComponent::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Width") SetInt(FImageWidth, Property);
  else if (Name == "Height") SetInt(FImageHeight, Property);
  else if (Name == "Bitmap") {
    // Decoded into pictures to translate; the data itself is written back as it was.
    if (LocalizesPictures(*this)) ReadBitmap(Property);
    Property.SetHandled();
  }
}

void TRadDataNavigator::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "Flat") SetBool(FFlat, Property);
  else if (Name == "VisibleButtons") SetSet(FVisibleButtons, Property);
}

void TRadGauge::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadColorGrid::ReadVclProperty(TVclProperty& Property) { TRadControl::ReadVclProperty(Property); }

void TRadTabSet::ReadVclProperty(TVclProperty& Property) {
  TRadControl::ReadVclProperty(Property);
  const AnsiString Name = Property.GetFullName();
  if (Name == "DitherBackground") SetBool(FDitherBackground, Property);
  else if (Name == "SoftTop") SetBool(FSoftTop, Property);
  else if (Name == "EndMargin") SetInt(FEndMargin, Property);
  else if (Name == "StartMargin") SetInt(FStartMargin, Property);
  else if (Name == "TabIndex") SetInt(FTabIndex, Property);
  else if (Name == "SelectedColor") FSelectedColor->HandleProperty(Property);
  else if (Name == "UnselectedColor") FUnselectedColor->HandleProperty(Property);
  else if (Name == "Tabs.Strings") TabByIndex(Property.ItemIndex)->HandleProperty(Property);
}

// A separate entry from ReadVclProperty with the same pattern of base class first. The value goes
// in through the lookup by name, so a component without a "DataField" property ignores it.
void TRadQRCustomText::ReadUnlocalizedVclProperty(TVclProperty& Property) {
  TRadQRControl::ReadUnlocalizedVclProperty(Property);
  if (Property.GetFullName() == "DataField") SetItemProperty(*this, u"DataField", Property.GetAsText());
}

}  // namespace ql
