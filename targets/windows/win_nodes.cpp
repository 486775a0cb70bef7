/*
 * Sorts Windows resources into project folders and keeps menus, accelerator tables and dialogs as
 * elements saved in the project's XML. ResourceTypeFolder picks a folder class for a resource
 * type, and that folder's GetNodeClass names the class of its nodes. Menu and accelerator nodes
 * own flat item lists: captions, keys and flags live in links, while ids and menu options are
 * plain fields stored as attributes. BuildPreview turns the flat menu list into a tree, and the
 * key tables at the end turn accelerator codes into text.
 */
#include "targets/windows/win_nodes.h"

#include <string>

#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/links.h"
#include "document/typed_links.h"
#include "forms/rad_menus.h"
#include "forms/typed_properties.h"

namespace ql {

namespace {

}  // namespace

// ---- folders -----------------------------------------------------------------------------------

TNodeClass TWinBinaryAcceleratorFolder::GetNodeClass() const { return &TWinBinaryAcceleratorNode::StaticClass(); }
TNodeClass TWinBinaryBitmapFolder::GetNodeClass() const { return &TWinBinaryBitmapNode::StaticClass(); }
TNodeClass TWinBinaryCursorFolder::GetNodeClass() const { return &TWinBinaryCursorNode::StaticClass(); }
TNodeClass TWinBinaryIconFolder::GetNodeClass() const { return &TWinBinaryIconNode::StaticClass(); }
TNodeClass TWinBinaryMenuFolder::GetNodeClass() const { return &TWinBinaryMenuNode::StaticClass(); }
TNodeClass TWinBinaryMessageFolder::GetNodeClass() const { return &TWinBinaryMessageNode::StaticClass(); }
TNodeClass TWinBinaryStringFolder::GetNodeClass() const { return &TWinBinaryStringNode::StaticClass(); }
TNodeClass TWinBinaryVersionFolder::GetNodeClass() const { return &TWinBinaryVersionNode::StaticClass(); }
TNodeClass TWinBinaryDialogFolder::GetNodeClass() const { return &TWinBinaryDialogNode::StaticClass(); }
WideString TWinBinaryDialogFolder::GetFolderCaption() const { return res::SDialogs; }

TNodeClass TWinBinaryCustomFolder::GetNodeClass() const { return &TWinBinaryCustomNode::StaticClass(); }

void TWinBinaryCustomFolder::Assign(const TQlObject& Source) {
  TWinBinaryFolder::Assign(Source);
  if (const auto* Other = dynamic_cast<const TWinBinaryCustomFolder*>(&Source)) {
    ResourceId = Other->ResourceId;
    ResourceType = Other->ResourceType;
  }
}

void TWinBinaryCustomFolder::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TWinBinaryFolder::WriteAttributes(Attributes);
  // The 0 here and the empty string below are the same defaults ReadFromTag falls back to, so both
  // methods have to change together.
  Attributes.WriteInteger(u"resourceid", ResourceId, true, 0);
  Attributes.WriteString(u"resourcetype", ResourceType, true, {});
}

void TWinBinaryCustomFolder::ReadFromTag(const TQlXmlTag& Tag) {
  TWinBinaryFolder::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  ResourceId = static_cast<int32_t>(A.ReadInteger(u"resourceid", 0));
  ResourceType = A.ReadString(u"resourcetype");
  // Runs after the type fields are read, because the name is made from them: number 241 without a
  // type name gives "241". The caption is the name, so it would otherwise stay empty.
  if (GetNameField().empty()) SetName(ResourceType.empty() ? IntToWide(ResourceId) : ResourceType);
}

WideString TWinBinaryManifestFolder::GetFolderCaption() const { return res::SManifests; }

// A named type is settled first, so Id counts just for numbered ones. Folder names are fixed
// literals, separate from the res captions. A number without a case becomes its own folder name:
// 17 gives "17" with the custom class.
TResourceFolder ResourceTypeFolder(const TWindowsBinaryTarget& Target, const TResourceValue& Type, bool FormStream) {
  if (Type.Named) return {Utf8ToWide(Type.Name), &TWinBinaryCustomFolder::StaticClass()};
  switch (Type.Id) {
    case 1:
    case 12: return {u"Cursors", &TWinBinaryCursorFolder::StaticClass()};
    case 2: return {u"Bitmaps", &TWinBinaryBitmapFolder::StaticClass()};
    // Type 3 is a single icon image and 14 the group that lists such images. They must share a
    // folder, because an image fills the picture link its group made for it.
    case 3:
    case 14: return {u"Icons", &TWinBinaryIconFolder::StaticClass()};
    case 4: return {u"Menus", &TWinBinaryMenuFolder::StaticClass()};
    case 5: return {u"Dialogs", &TWinBinaryDialogFolder::StaticClass()};
    case 6: return {u"Strings", &TWinBinaryStringFolder::StaticClass()};
    case 9: return {u"Accelerators", &TWinBinaryAcceleratorFolder::StaticClass()};
    case 10:
      // Form streams go to the form folder of the VCL unit, registered by name.
      if (FormStream) return {u"Forms", ClassRegistry().Find("TVclFormFolder")};
      // The name is empty and the class null, so the caller has to test the result before making a
      // folder.
      if (Target.HasVclForms()) return {};
      return {u"RcDatas", &TWinBinaryCustomFolder::StaticClass()};
    case 11: return {u"Messages", &TWinBinaryMessageFolder::StaticClass()};
    case 16: return {u"Versions", &TWinBinaryVersionFolder::StaticClass()};
    case 24: return {u"Manifests", &TWinBinaryManifestFolder::StaticClass()};
    default: return {IntToWide(Type.Id), &TWinBinaryCustomFolder::StaticClass()};
  }
}

// ---- dialogs -----------------------------------------------------------------------------------

TWinBinaryDialogNode::~TWinBinaryDialogNode() { FForm.reset(); }

void TWinBinaryDialogNode::Initialize() {
  TWinBinaryFormNode::Initialize();
  FForm = QlCreate<TWinForm>();
  FForm->SetNode(this);
}

TElement* TWinBinaryDialogNode::GetRootElement() const { return FForm.get(); }

// ---- menus -------------------------------------------------------------------------------------

void TWinMenuItem::Initialize() {
  TItem::Initialize();
  FText = AddItemLink<TStringLink>(*this, u"Text");
}

// The links go here because in a base destructor a virtual call to GetOwnerNode would no longer
// reach this class. FText points into them and must not be used afterwards.
TWinMenuItem::~TWinMenuItem() { DestroyLinks(); }

TNode* TWinMenuItem::GetOwnerNode() const { return Node; }

void TWinMenuItem::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TItem::WriteAttributes(Attributes);
  Attributes.WriteInteger(u"id", Id, true, 0);
  Attributes.WriteInteger(u"option", Option, true, 0);
}

void TWinMenuItem::ReadFromTag(const TQlXmlTag& Tag) {
  TItem::ReadFromTag(Tag);
  const TQlXmlAttributes& A = Tag.Attributes();
  Id = static_cast<int32_t>(A.ReadInteger(u"id", 0));
  // Kept to 16 bits, which covers the flags the class tests: 0x90 is a popup (0x10) that is also
  // the last of its level (0x80).
  Option = static_cast<uint16_t>(A.ReadInteger(u"option", 0));
}

TWinBinaryMenuNode::~TWinBinaryMenuNode() {
  // The preview goes first, since its entries point back to these items through SourceItem and
  // share their text rows.
  FMenu.reset();
  FItems.Clear();  // their links leave while this node's rows live
}

void TWinBinaryMenuNode::WriteChildren(TQlXmlFile& XmlFile) const {
  TWinBinaryNode::WriteChildren(XmlFile);
  // The order carries the structure: the list is flat, and the popup and end flags rebuild the
  // levels from it, so another order would give another menu.
  for (int I = 0; I < FItems.Count(); ++I) GetItem(I)->SaveToXml(XmlFile);
}

void TWinBinaryMenuNode::ClearContent() {
  FMenu.reset();
  FItems.Clear();
  TWinBinaryNode::ClearContent();
}

void TWinBinaryMenuNode::ReadFromTag(const TQlXmlTag& Tag) {
  TWinBinaryNode::ReadFromTag(Tag);
  FItems.Clear();
  for (const auto& Child : Tag.Children()) {
    if (!IsElementNamed(*Child, u"item")) continue;
    auto Item = QlCreate<TWinMenuItem>();
    // Set before the item reads its tag, so that GetOwnerNode already answers with this node
    // during the read.
    Item->Node = this;
    TWinMenuItem* Raw = Item.get();
    FItems.Add(Item.release());
    Raw->ReadFromTag(*Child);
  }
}

TWinMenuItem* TWinBinaryMenuNode::FindItem(const WideString& Name) const {
  for (int I = 0; I < FItems.Count(); ++I)
    if (GetItem(I)->GetNameField() == Name) return GetItem(I);
  return nullptr;
}

// Lets a repeated scan reuse items: a known name returns the existing item, marked as used so it
// does not count as gone, and a new name appends an item to the list.
TWinMenuItem* TWinBinaryMenuNode::FindOrCreateItem(const WideString& Name) {
  if (TWinMenuItem* Found = FindItem(Name)) {
    Found->MarkUsed();
    return Found;
  }
  auto Item = QlCreate<TWinMenuItem>();
  Item->Node = this;
  Item->SetName(Name);
  TWinMenuItem* Raw = Item.get();
  FItems.Add(Item.release());
  return Raw;
}

// Walks the flat list once, with Current as the menu that takes the next item: a popup moves it
// down, an end flag moves it up. The previous preview is replaced as a whole.
void TWinBinaryMenuNode::BuildPreview() {
  FMenu = QlCreate<TRadMainMenu>();
  FMenu->SetNode(this);
  TRadMenuItem* Current = FMenu.get();
  for (int I = 0; I < FItems.Count(); ++I) {
    TWinMenuItem* Source = GetItem(I);
    TRadMenuItem* Item = Current->AddChild(QlCreate<TRadMenuItem>());
    Item->SetNode(this);
    if (TRow* Row = Source->GetText()->GetRow()) Item->ShareTextRow(Row);
    Item->SetEnabledDefault(!Source->IsGrayed());
    Item->SetEnabled(!Source->IsGrayed());
    Item->SourceItem = Source;
    // The popup's own end flag has to wait: its children come next in the list, and the climb
    // below reads the flag through SourceItem once they have ended.
    if (Source->IsPopup()) {
      Current = Item;
      continue;
    }
    // An item that ends its level closes every level it is the last item of.
    const TWinMenuItem* Ending = Source;
    // Take File (0x10), Exit (0x80), Help (0x90), About (0x80). Exit closes File's level, and the
    // climb stops at the main menu because File has no end flag. About closes Help's level, and
    // Help, being last in the main menu, closes that too, which leaves Current null.
    while (Current && Ending && Ending->IsEnd()) {
      Ending = dynamic_cast<const TWinMenuItem*>(Current->SourceItem);
      Current = dynamic_cast<TRadMenuItem*>(Current->GetParent());
    }
    if (!Current) break;  // items after the main menu's last one have no level
  }
  FMenu->Loaded();
}

// ---- accelerators ------------------------------------------------------------------------------

void TWinAcceleratorItem::Initialize() {
  TElement::Initialize();
  FAnsi = AddItemLink<TIntegerLink>(*this, u"Ansi");
  FFlags = AddItemLink<TIntegerLink>(*this, u"Flags");
}

TWinAcceleratorItem::~TWinAcceleratorItem() { DestroyLinks(); }

void TWinAcceleratorItem::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TElement::WriteAttributes(Attributes);
  Attributes.WriteInteger(u"id", Id, true, 0);
}

void TWinAcceleratorItem::ReadFromTag(const TQlXmlTag& Tag) {
  TElement::ReadFromTag(Tag);
  Id = static_cast<int32_t>(Tag.Attributes().ReadInteger(u"id", 0));
}

int32_t TWinAcceleratorItem::GetNativeKey() const { return FAnsi->GetNative(); }
void TWinAcceleratorItem::SetNativeKey(int32_t Value) { FAnsi->SetNative(Value); }
int32_t TWinAcceleratorItem::GetNativeFlags() const { return FFlags->GetNative(); }
void TWinAcceleratorItem::SetNativeFlags(int32_t Value) { FFlags->SetNative(Value); }
int32_t TWinAcceleratorItem::GetKey() const { return FAnsi->GetValue(); }
int32_t TWinAcceleratorItem::GetFlags() const { return FFlags->GetValue(); }

// Renumbers the flag bits and leaves out the virtual-key bit 0x01: Flags 0x0D gives 2 + 4 = 6,
// Ctrl and Shift.
uint8_t TWinAcceleratorItem::Modifiers(int32_t Flags) {
  uint8_t Result = 0;
  if (Flags & 0x10) Result |= 1;
  if (Flags & 0x08) Result |= 2;
  if (Flags & 0x04) Result |= 4;
  return Result;
}

bool TWinAcceleratorItem::IsTranslated() const { return FAnsi->IsTranslated() || FFlags->IsTranslated(); }

// Clears both links, since a translation left in either one would keep IsTranslated true.
void TWinAcceleratorItem::Revert() {
  FAnsi->ClearTranslation();
  FFlags->ClearTranslation();
}

TWinAccelerators::~TWinAccelerators() { FItems.Clear(); }

void TWinAccelerators::WriteChildren(TQlXmlFile& XmlFile) const {
  TElement::WriteChildren(XmlFile);
  // The tag name is passed in because the item class does not override GetElementName; ReadFromTag
  // accepts just "item".
  for (int I = 0; I < FItems.Count(); ++I) GetItem(I)->SaveToXml(XmlFile, u"item");
}

void TWinAccelerators::ReadFromTag(const TQlXmlTag& Tag) {
  // The table of a node reads the node's own element: it keeps its own name.
  const WideString Name = GetNameField();
  TElement::ReadFromTag(Tag);
  if (IsNodeRoot) {
    SetNameField(Name);
    // Rows the node's own element holds are the node's, which has read them already: kept here
    // too, each save would write them twice and each load double them.
    DestroyLinks();
  }
  FItems.Clear();
  for (const auto& Child : Tag.Children()) {
    if (!IsElementNamed(*Child, u"item")) continue;
    auto Item = QlCreate<TWinAcceleratorItem>();
    Item->SetNode(GetOwnerNode());
    TWinAcceleratorItem* Raw = Item.get();
    FItems.Add(Item.release());
    Raw->ReadFromTag(*Child);
  }
}

TWinAcceleratorItem* TWinAccelerators::FindItem(const WideString& Name) const {
  for (int I = 0; I < FItems.Count(); ++I)
    if (GetItem(I)->GetNameField() == Name) return GetItem(I);
  return nullptr;
}

void TWinAccelerators::AddItem(TWinAcceleratorItem* Item) { FItems.Add(Item); }

// Resetting in the body destroys the table while this object is still a whole accelerator node.
// The pointer is emptied before the table is deleted, so GetRootElement answers null during the
// teardown.
TWinBinaryAcceleratorNode::~TWinBinaryAcceleratorNode() { FAccelerators.reset(); }

void TWinBinaryAcceleratorNode::Initialize() {
  TWinBinaryNode::Initialize();
  FAccelerators = QlCreate<TWinAccelerators>();
  FAccelerators->SetNode(this);
  FAccelerators->SetName(u"Accelerators");
  // Empties the table's element name, so its items go straight into the node's element, and makes
  // ReadFromTag keep the name set above.
  FAccelerators->IsNodeRoot = true;
}

TElement* TWinBinaryAcceleratorNode::GetRootElement() const { return FAccelerators.get(); }

// ---- key names ---------------------------------------------------------------------------------

int TKeys::IndexOf(uint16_t Code) const {
  for (size_t I = 0; I < FKeys.size(); ++I)
    if (FKeys[I].Code == Code) return static_cast<int>(I);
  return -1;
}

WideString TKeys::GetName(uint16_t Code) const {
  const int Index = IndexOf(Code);
  return Index >= 0 ? FKeys[static_cast<size_t>(Index)].Name : IntToWide(Code);
}

TAsciiKeys::TAsciiKeys() {
  // Control characters are shown as a caret and a letter: code 3 gives 'A' + 3 - 1, so "^C".
  for (uint16_t Code = 1; Code <= 26; ++Code) Add(Code, WideString(u"^") + static_cast<char16_t>(u'A' + Code - 1));
  // Visible characters stand for themselves. Codes 27 to 32 have no entry, so a space shows as
  // "32".
  for (uint16_t Code = 33; Code <= 126; ++Code) Add(Code, WideString(1, static_cast<char16_t>(Code)));
}

TVirtualKeys::TVirtualKeys() {
  Add(8, u"VK_BACK");
  Add(9, u"VK_TAB");
  Add(13, u"VK_RETURN");
  Add(19, u"VK_PAUSE");
  Add(27, u"VK_ESCAPE");
  Add(32, u"VK_SPACE");
  Add(33, u"VK_PRIOR");
  Add(34, u"VK_NEXT");
  Add(35, u"VK_END");
  Add(36, u"VK_HOME");
  Add(45, u"VK_INSERT");
  Add(46, u"VK_DELETE");
  for (uint16_t Code = 48; Code <= 57; ++Code) Add(Code, WideString(u"VK_") + static_cast<char16_t>(Code));
  for (uint16_t Code = 65; Code <= 90; ++Code) Add(Code, WideString(u"VK_") + static_cast<char16_t>(Code));
  for (uint16_t Code = 96; Code <= 105; ++Code) Add(Code, u"VK_NUMPAD" + IntToWide(Code - 96));
  Add(106, u"VK_MULTIPLY");
  Add(107, u"VK_ADD");
  Add(109, u"VK_SUBTRACT");
  Add(111, u"VK_DIVIDE");
  // 111 is one below the code of F1, so 112 gives "VK_F1" and 135 gives "VK_F24".
  for (uint16_t Code = 112; Code <= 135; ++Code) Add(Code, u"VK_F" + IntToWide(Code - 111));
}

WideString AcceleratorTypeText(int32_t Flags) {
  return TWinAcceleratorItem::IsVirtKey(Flags) ? res::SVirtKey : res::SAsciiKey;
}

// The virtual-key flag chooses the table, because one code has two meanings: 33 is "VK_PRIOR" as a
// virtual key and "!" as a character.
WideString AcceleratorKeyText(int32_t Flags, int32_t Key, const TAsciiKeys& AsciiKeys, const TVirtualKeys& VirtualKeys) {
  const uint16_t Code = static_cast<uint16_t>(Key);
  const bool Alt = (Flags & 0x10) != 0;
  if (!TWinAcceleratorItem::IsVirtKey(Flags)) return (Alt ? WideString(res::SAltKey) : WideString()) + AsciiKeys.GetName(Code);
  WideString Text = VirtualKeys.GetName(Code);
  // Prefixes are added from the inside out, so the text reads Alt, Ctrl, Shift, key. Flags 0x0D
  // with key 112 starts as "VK_F1", gets Shift in front and then Ctrl before that.
  if (Flags & 0x04) Text = res::SShiftKey + Text;
  if (Flags & 0x08) Text = res::SCtrlKey + Text;
  if (Alt) Text = res::SAltKey + Text;
  return Text;
}

// ---- pictures, custom resources ----------------------------------------------------------------

TLinkClass TWinBinaryPictureNode::GetLinkClass() const { return &TPictureLink::StaticClass(); }

void TWinBinaryBitmapNode::Initialize() {
  TWinBinaryPictureNode::Initialize();
  AddItemLink<TPictureLink>(*this, u"Bitmap");
}

TWinBinaryBitmapNode::~TWinBinaryBitmapNode() = default;

TLinkClass TWinBinaryCustomNode::GetLinkClass() const { return &TBinaryLink::StaticClass(); }

}  // namespace ql
