/*
 * Keeps the content of an XML document as a tree of tag and attribute items and moves it to and
 * from the project. Reading runs top-down: a parent creates a child, attaches it, gives it node,
 * name and rule, then lets it load its element, so the rule's data type is known before the link
 * class is chosen. A tag keeps its tags and attributes in two lists apart from the base children,
 * where the source item sits. Searches by path name share an index that must stay in step with the
 * tag list.
 */
#include "targets/xml-source-device/xml_items.h"

#include <algorithm>

#include "core/str_utils.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/doc_common.h"
#include "document/links.h"
#include "document/typed_links.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql {

namespace {

}  // namespace

// ---- TXmlItem -------------------------------------------------------------------------------

TLinkClass TXmlItem::GetLinkClass() const {
  switch (DataType) {
    case TXmlDataType::xdtBinary: return &TBinaryLink::StaticClass();
    case TXmlDataType::xdtImage: return &TPictureLink::StaticClass();
    default: return &TStringLink::StaticClass();
  }
}

int TXmlItem::GetElementKind() const { return GetLinkCount() > 0 || GetChildCount() > 0 ? ekMultiLine : ekEmpty; }

void TXmlItem::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TParentItem::WriteAttributes(Attributes);
  Attributes.WriteString(u"value", EscapeControlChars(PlainText, u"\t"), true, {});
}

void TXmlItem::WriteChildren(TQlXmlFile& XmlFile) const {
  TParentItem::WriteChildren(XmlFile);
  if (const TSourceItem* Source = GetSourceItem()) Source->SaveToXml(XmlFile, u"segments");
}

void TXmlItem::ReadFromTag(const TQlXmlTag& Tag) {
  TParentItem::ReadFromTag(Tag);
  PlainText = WideDecodeHashCodes(Tag.Attributes().ReadString(u"value"), nlCrLf);
  if (const TQlXmlTag* Segments = Tag.FindChild(u"segments")) {
    auto Source = QlCreate<TSourceItem>();
    TSourceItem* Raw = Source.get();
    // Node and parent are in place before the segments are read. The smart pointer must let go
    // once the parent holds the item, or it would be freed twice.
    Raw->SetNode(GetNode());
    Raw->SetParent(this);
    Source.release();  // this item owns it now
    Raw->ReadFromTag(*Segments);
  }
  HideLoneLinkName();
}

void TXmlItem::ApplyKeys() {
  // An item without a parent is left alone, and one whose path matches no rule keeps its data
  // type, xdtText for a new item.
  if (!GetParent()) return;
  const TXmlTarget* Target = GetXmlTarget();
  if (!Target) return;
  const TXmlKey* Key = Target->GetKeys().FindKeyByPath(GetKeyPath());
  if (!Key) return;
  // Data points into the key and is valid just as long as that key lives; DataType is a copy that
  // follows a changed rule when ApplyKeys runs again.
  Data = &Key->GetData();
  DataType = Data->GetDataType();
  // The string pieces follow the rule's source settings through GetSourceCode.
}

// Climbs the parents and joins the names from the top down: attribute id of item below root gives
// root.item.=id. An unnamed item adds no component.
WideString TXmlItem::GetKeyPath() const {
  const auto* Parent = dynamic_cast<const TXmlItem*>(GetParent());
  const WideString Own = GetKeyName();
  if (!Parent) return Own;
  const WideString ParentPath = Parent->GetKeyPath();
  return Own.empty() ? ParentPath : ParentPath + u"." + Own;
}

TXmlTarget* TXmlItem::GetXmlTarget() const { return dynamic_cast<TXmlTarget*>(GetNode()); }

TSourceItem* TXmlItem::GetSourceItem() const {
  for (int I = 0; I < GetChildCount(); ++I)
    if (auto* Source = dynamic_cast<TSourceItem*>(GetChild(I))) return Source;
  return nullptr;
}

void TXmlItem::RowChanged(TRow* Row) {
  if (GetEditor())
    for (TParentItem* Item = GetParent(); Item; Item = Item->GetParent())
      if (auto* Tag = dynamic_cast<TXmlTag*>(Item)) Tag->SetExpanded(true);
  TParentItem::RowChanged(Row);
}

void TXmlItem::PrepareChild(TXmlItem& Child, const TQlXmlTag& Element) {
  // The node comes first because ApplyKeys reaches the target's rules through it; the callers have
  // already set the parent, which it needs too.
  Child.SetNode(GetNode());
  const WideString Name = Element.Attributes().ReadString(u"name");
  if (Name.empty()) return;
  Child.SetNameField(Name);
  Child.ApplyKeys();
}

void TXmlItem::HideLoneLinkName() {
  if (GetLinkCount() != 1) return;
  const TXmlTarget* Target = GetXmlTarget();
  if (Target && Target->GetSegmentation().Enabled) return;
  GetLink(0)->SetNameLeftOutOfContext(true);
}

// ---- TXmlTag --------------------------------------------------------------------------------

TXmlTag::~TXmlTag() {
  // AttachChild keeps these items from the base class, so they are freed here.
  FreeChildren(FTags);
  FreeChildren(FAttributes);
}

int TXmlTag::GetElementKind() const {
  return FTags.empty() && FAttributes.empty() ? TXmlItem::GetElementKind() : ekMultiLine;
}

void TXmlTag::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TXmlItem::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"expanded", FExpanded, true, true);
}

void TXmlTag::WriteChildren(TQlXmlFile& XmlFile) const {
  TXmlItem::WriteChildren(XmlFile);
  for (TParentItem* Attribute : FAttributes) Attribute->SaveToXml(XmlFile);
  for (TParentItem* Tag : FTags) Tag->SaveToXml(XmlFile);
}

void TXmlTag::ReadFromTag(const TQlXmlTag& Tag) {
  // A root read from the project is the file's root element: its only occurrence.
  if (!GetParent() && Occurrence < 0) Occurrence = 0;
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (!IsElementTag(*Child) || Child->Name() != u"attribute") continue;
    auto Item = QlCreate<TXmlAttribute>();
    TXmlAttribute* Raw = Item.get();
    Raw->SetParent(this);
    Item.release();  // the attribute list owns it now
    PrepareChild(*Raw, *Child);
    Raw->LoadFromTag(Child);
  }
  TXmlItem::ReadFromTag(Tag);
  FExpanded = Tag.Attributes().ReadBoolean(u"expanded", true);
  // A tag's occurrence follows the last sibling of its name.
  std::unordered_map<WideString, int32_t> LastOccurrence;
  // Later siblings overwrite earlier ones, so the map ends with the last occurrence per name and
  // the tags read now continue that count.
  for (TParentItem* Sibling : FTags) LastOccurrence[Sibling->GetNameField()] = static_cast<TXmlTag*>(Sibling)->Occurrence;
  for (const TQlXmlTag* Child : Tag.Children()) {
    if (!IsElementTag(*Child) || Child->Name() != u"tag") continue;
    auto Item = QlCreate<TXmlTag>();
    TXmlTag* Raw = Item.get();
    // Name and occurrence are set before SetParent, because AttachChild may enter the path name
    // into the index at once.
    Raw->SetNameField(Child->Attributes().ReadString(u"name"));
    // A new name starts at 0; a known one gives its entry, which is counted up. The children item,
    // note, item become item[0], note[0] and item[1].
    const auto [Last, First] = LastOccurrence.try_emplace(Raw->GetNameField(), 0);
    if (!First) Last->second = Last->second + 1 < 0 ? 0 : Last->second + 1;
    Raw->Occurrence = Last->second;
    Raw->SetParent(this);
    Item.release();  // the tag list owns it now
    PrepareChild(*Raw, *Child);
    Raw->LoadFromTag(Child);
  }
}

WideString TXmlTag::GetPathName() const {
  const WideString& Name = GetNameField();
  // Names starting with # and tags without a known occurrence stay bare; the third item below a
  // parent gives item[2].
  if ((!Name.empty() && Name[0] == u'#') || Occurrence < 0) return Name;
  return Name + u"[" + Utf8ToWide(std::to_string(Occurrence)) + u"]";
}

void TXmlTag::ApplyKeys() {
  TXmlItem::ApplyKeys();
  for (TParentItem* Attribute : FAttributes) static_cast<TXmlItem*>(Attribute)->ApplyKeys();
  for (TParentItem* Tag : FTags) static_cast<TXmlItem*>(Tag)->ApplyKeys();
}

void TXmlTag::SetEditor(IItemEditor* Editor) {
  TXmlItem::SetEditor(Editor);
  for (TParentItem* Attribute : FAttributes) Attribute->SetEditor(Editor);
  for (TParentItem* Tag : FTags) Tag->SetEditor(Editor);
}

int TXmlTag::GetElementCount() const {
  return GetChildCount() + static_cast<int>(FAttributes.size() + FTags.size());
}

// Numbers run over the base children, then the attributes, then the tags. With 1 child, 2
// attributes and 3 tags, index 4 becomes 3 after the children and 1 after the attributes: the
// second tag. An index past the end makes at() throw.
TElement* TXmlTag::GetElement(int Index) const {
  if (Index < GetChildCount()) return GetChild(Index);
  Index -= GetChildCount();
  if (Index < GetAttributeCount()) return FAttributes[static_cast<size_t>(Index)];
  return FTags.at(static_cast<size_t>(Index - GetAttributeCount()));
}

TXmlAttribute* TXmlTag::GetAttribute(int Index) const {
  return static_cast<TXmlAttribute*>(FAttributes.at(static_cast<size_t>(Index)));
}

TXmlTag* TXmlTag::GetTag(int Index) const { return static_cast<TXmlTag*>(FTags.at(static_cast<size_t>(Index))); }

TXmlTag* TXmlTag::FindChildByPathName(WideStringView PathName) const {
  // A few tags are searched as they stand; many through the index, so that a scan adding tags
  // one by one does not build every sibling's path name for each.
  constexpr size_t FewTags = 8;
  if (!FTagIndex && FTags.size() <= FewTags) {
    for (TParentItem* Tag : FTags)
      if (Tag->GetPathName() == PathName) return static_cast<TXmlTag*>(Tag);
    return nullptr;
  }
  if (!FTagIndex) {
    FTagIndex = std::make_unique<std::unordered_map<WideString, TXmlTag*>>();
    FTagIndex->reserve(FTags.size() * 2);
    for (TParentItem* Tag : FTags) FTagIndex->emplace(Tag->GetPathName(), static_cast<TXmlTag*>(Tag));  // first of equals
  }
  const auto Found = FTagIndex->find(WideString(PathName));
  return Found == FTagIndex->end() ? nullptr : Found->second;
}

TXmlAttribute* TXmlTag::FindAttribute(WideStringView AttributeName) const {
  for (TParentItem* Attribute : FAttributes)
    if (Attribute->GetNameField() == AttributeName) return static_cast<TXmlAttribute*>(Attribute);
  return nullptr;
}

namespace {

void MoveInList(std::vector<TParentItem*>& List, TParentItem* Item, int Index) {
  // A scan puts each item where it already is, mostly: a new one at the end.
  if (Index >= 0 && static_cast<size_t>(Index) < List.size() && List[static_cast<size_t>(Index)] == Item) return;
  auto It = std::find(List.begin(), List.end(), Item);
  if (It == List.end() || Index < 0) return;
  // Index is the final position, counted after the item is taken out: moving a to 2 in a, b, c
  // leaves b, c and gives b, c, a. A larger index means the end.
  List.erase(It);
  List.insert(List.begin() + std::min<ptrdiff_t>(Index, static_cast<ptrdiff_t>(List.size())), Item);
}

}  // namespace

void TXmlTag::MoveTag(TXmlTag* Tag, int Index) { MoveInList(FTags, Tag, Index); }

void TXmlTag::MoveAttribute(TXmlAttribute* Attribute, int Index) { MoveInList(FAttributes, Attribute, Index); }

void TXmlTag::SetExpanded(bool Value) {
  // RowChanged calls this for each ancestor tag, so returning early spares the editor a notice
  // where nothing changed.
  if (Value == FExpanded) return;
  FExpanded = Value;
  if (GetEditor()) GetEditor()->ItemsChanged();
}

void TXmlTag::AttachChild(TParentItem* Child) {
  if (auto* Tag = dynamic_cast<TXmlTag*>(Child)) {
    FTags.push_back(Child);
    if (FTagIndex) FTagIndex->emplace(Tag->GetPathName(), Tag);
  } else if (dynamic_cast<TXmlAttribute*>(Child)) {
    FAttributes.push_back(Child);
  } else {
    TXmlItem::AttachChild(Child);
  }
}

void TXmlTag::DetachChild(TParentItem* Child) {
  // The whole index goes, not one entry: if the leaving tag hid a later sibling of the same path
  // name, that sibling must be found from now on. The item itself is taken off its list but not
  // freed.
  FTagIndex.reset();
  for (auto* List : {&FTags, &FAttributes}) {
    auto It = std::find(List->begin(), List->end(), Child);
    if (It != List->end()) {
      List->erase(It);
      return;
    }
  }
  TXmlItem::DetachChild(Child);
}

}  // namespace ql
