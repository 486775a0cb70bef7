/*
 * Builds, searches, saves and reloads a tree of named nodes. The view owns its top-level nodes and
 * each node owns its children, so clearing one list destroys every node below it. Both levels read
 * through ReadTreeItems, which passes each name to AddNode or AddChild and then loads the node it
 * gets back. Names, not positions, are the keys within a list: adding a name that is already there
 * returns the existing node.
 */
#include "forms/tree_view.h"

#include "core/core_strings.h"
#include "core/format.h"
#include "core/ql_lists.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "forms/forms_strings.h"

namespace ql {

namespace {
// Node elements nest as deep as the tree; deeper trees are refused so reading stays bounded.
constexpr int MaxNodeDepth = 256;

TRadTreeNode* FindIn(const std::vector<std::unique_ptr<TRadTreeNode>>& List, const WideString& Name) {
  for (const auto& Node : List)
    if (Node->GetNameField() == Name) return Node.get();
  return nullptr;
}
}  // namespace

// Siblings that share a name end up as one node loaded twice, because Add returns the node it
// already has.
void ReadTreeItems(const TQlXmlTag& Tag, const std::function<TRadTreeNode*(const WideString&)>& Add) {
  int Count = 0;
  for (int I = 0; I < Tag.GetChildCount(); ++I) {
    const TQlXmlTag* Child = Tag.GetChild(I);
    if ((Child->Kind != xkElement && Child->Kind != xkEmptyElement) || Child->Name() != u"item") continue;
    WideString Name = Child->Attributes().ReadString(u"name");
    // Count includes named items too, so an unnamed item directly after a single item "A" becomes
    // Items[1], not Items[0].
    if (Name.empty()) Name = Format(u"Items[%d]", {Count});
    ++Count;
    // Add links the node to its parent before loading starts; the depth check in ReadFromTag
    // relies on that link.
    Add(Name)->LoadFromTag(Child);
  }
}

// --- TRadTreeNode ---

TRadTreeNode::TRadTreeNode() {
  FImageIndex = AddItemIntegerProperty(*this, u"ImageIndex", 0);
  FStateIndex = AddItemIntegerProperty(*this, u"StateIndex", -1);
  FText = AddItemLink<TStringLink>(*this, u"Text");
  FText->Events().OnChange = [this](TQlObject*) { Invalidate(); };
}

void TRadTreeNode::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadBlock::WriteChildren(XmlFile);
  for (const auto& Child : FChildren) Child->SaveToXml(XmlFile, u"item");
}

void TRadTreeNode::ReadFromTag(const TQlXmlTag& Tag) {
  TRadBlock::ReadFromTag(Tag);
  // Reading replaces the children instead of merging them, so pointers to the earlier child nodes
  // end here.
  FChildren.clear();
  // A top-level node has depth 0, so a node at depth 256 may still exist but may not have items of
  // its own. The check runs before any child is created.
  if (GetDepth() >= MaxNodeDepth && Tag.FindChild(u"item"))
    throw Exception(Format(res::STreeNodesTooDeep, {MaxNodeDepth}));
  ReadTreeItems(Tag, [this](const WideString& Name) { return AddChild(Name); });
}

WideString TRadTreeNode::GetBlockName() const {
  if (!FParentNode) return GetNameField();
  return FParentNode->GetBlockName() + u"." + GetNameField();
}

TRadTreeNode* TRadTreeNode::GetChild(int Index) const {
  if (Index < 0 || Index >= GetChildCount()) throw EListError(res::SListIndexError);
  return FChildren[static_cast<size_t>(Index)].get();
}

TRadTreeNode* TRadTreeNode::FindChild(const WideString& Name) const { return FindIn(FChildren, Name); }

TRadTreeNode* TRadTreeNode::AddChild(const WideString& Name) {
  if (TRadTreeNode* Found = FindChild(Name)) {
    Found->MarkUsed();
    return Found;
  }
  auto Node = QlCreate<TRadTreeNode>();
  Node->SetName(Name);
  Node->FParentNode = this;
  Node->SetControl(GetControl());
  // The vector holds pointers, so its growth moves no node and pointers returned earlier stay
  // valid until the list is cleared.
  FChildren.push_back(std::move(Node));
  return FChildren.back().get();
}

// The index only forms a name. On an empty list, ChildByIndex(5) creates "Items[5]", which
// GetChild then finds at position 0.
TRadTreeNode* TRadTreeNode::ChildByIndex(int Index) { return AddChild(Format(u"Items[%d]", {Index})); }

int TRadTreeNode::GetDepth() const {
  int Depth = 0;
  for (const TRadTreeNode* Node = FParentNode; Node; Node = Node->FParentNode) ++Depth;
  return Depth;
}

// --- TRadTreeView ---

TRadTreeView::TRadTreeView() { SetDefaultSize(121, 97); }

TRadTreeView::~TRadTreeView() = default;

WideString TRadTreeView::GetDisplayName() const { return res::STreeView; }

void TRadTreeView::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadWindowControl::WriteChildren(XmlFile);
  for (const auto& Node : FNodes) Node->SaveToXml(XmlFile, u"item");
}

void TRadTreeView::ReadFromTag(const TQlXmlTag& Tag) {
  TRadWindowControl::ReadFromTag(Tag);
  FNodes.clear();
  ReadTreeItems(Tag, [this](const WideString& Name) { return AddNode(Name); });
}

TRadTreeNode* TRadTreeView::GetNode(int Index) const {
  if (Index < 0 || Index >= GetNodeCount()) throw EListError(res::SListIndexError);
  return FNodes[static_cast<size_t>(Index)].get();
}

TRadTreeNode* TRadTreeView::FindNode(const WideString& Name) const { return FindIn(FNodes, Name); }

TRadTreeNode* TRadTreeView::AddNode(const WideString& Name) {
  if (TRadTreeNode* Found = FindNode(Name)) {
    Found->MarkUsed();
    return Found;
  }
  auto Node = QlCreate<TRadTreeNode>();
  Node->SetName(Name);
  // FParentNode stays null here; that is what ends the walks in GetBlockName and GetDepth.
  Node->SetControl(this);
  FNodes.push_back(std::move(Node));
  return FNodes.back().get();
}

TRadTreeNode* TRadTreeView::NodeByIndex(int Index) { return AddNode(Format(u"Items[%d]", {Index})); }

}  // namespace ql
