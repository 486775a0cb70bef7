// The tree view: its nodes are blocks forming a tree below the component, each node's text a
// string link (a translatable row); stored as nested "item" elements.
#pragma once

#include <memory>
#include <vector>

#include "forms/control_variants.h"

namespace ql {

class TRadTreeView;

class TRadTreeNode : public TRadBlock {
  QL_CLASS(TRadTreeNode, TRadBlock)

 public:
  TRadTreeNode();
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then one "item" per child node
  void ReadFromTag(const TQlXmlTag& Tag) override;
  // The names from the top-level node down joined with ".": Items[0].Items[2].
  WideString GetBlockName() const override;

  TRadTreeNode* GetParentNode() const { return FParentNode; }
  TStringLink* GetTextLink() const { return FText; }
  int32_t GetImageIndex() const { return FImageIndex->GetValue(); }
  int32_t GetStateIndex() const { return FStateIndex->GetValue(); }
  int GetChildCount() const { return static_cast<int>(FChildren.size()); }
  TRadTreeNode* GetChild(int Index) const;  // EListError outside the list
  TRadTreeNode* FindChild(const WideString& Name) const;
  // The child of that name, marked used, or a new one.
  TRadTreeNode* AddChild(const WideString& Name);
  TRadTreeNode* ChildByIndex(int Index);
  int GetDepth() const;

 private:
  friend class TRadTreeView;
  TRadTreeNode* FParentNode = nullptr;  // not owned
  TIntegerProperty* FImageIndex;
  TIntegerProperty* FStateIndex;
  TStringLink* FText;
  std::vector<std::unique_ptr<TRadTreeNode>> FChildren;
};

class TRadTreeView : public TRadWindowControl {
  QL_CLASS(TRadTreeView, TRadWindowControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadVbProperty(TRadProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadTreeView();
  ~TRadTreeView() override;
  WideString GetDisplayName() const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then one "item" per top-level node
  void ReadFromTag(const TQlXmlTag& Tag) override;

  int GetNodeCount() const { return static_cast<int>(FNodes.size()); }
  TRadTreeNode* GetNode(int Index) const;  // EListError outside the list
  TRadTreeNode* FindNode(const WideString& Name) const;
  TRadTreeNode* AddNode(const WideString& Name);
  TRadTreeNode* NodeByIndex(int Index);

 private:
  std::vector<std::unique_ptr<TRadTreeNode>> FNodes;
};

// Reads the "item" children of Tag into nodes: each named by its "name", or "Items[%d]" with the
// number read so far at that level. Shared by the tree view and its nodes.
void ReadTreeItems(const TQlXmlTag& Tag, const std::function<TRadTreeNode*(const WideString&)>& Add);

}  // namespace ql
