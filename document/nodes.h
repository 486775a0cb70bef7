// The project tree: nodes with sorted child nodes, the rows bound to their links, translation
// settings their rows inherit and an optional root element; custom nodes and folders.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/lazy_text.h"
#include "document/items.h"
#include "document/object_pool.h"
#include "document/native_index.h"
#include "document/rows.h"

namespace ql {

class TProjectStream;
struct TProjectRead;

class TNode : public TItem {
  QL_ABSTRACT_CLASS(TNode, TItem)
  // A project holds nodes by the ten thousand; they come and go with its rows.
  QL_POOLED_OBJECTS

 public:
  TNode();
  ~TNode() override;
  // Status and link ownership depend on IsTemporary, a virtual call: set up here.
  void Initialize() override;

  // Inherited slots.
  void Assign(const TQlObject& Source) override;
  WideString GetElementName() const override;  // "node"
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;
  WideString GetName() const override;  // the dotted path below the document
  TDocument* GetDocument() const override;
  // Itself: an item is a node exactly when it owns itself (a link's context reads it so).
  TNode* GetOwnerNode() const final;
  void SetName(const WideString& Value) override;
  void Invalidate() override;
  void BeginScan() override;
  void EndScan() override;
  void Loaded() override;
  void AddXliffAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteXliffUnits(TXliffFile& Xliff) const override;
  void ClearStatus(TRowStatuses Statuses) override;
  void RemoveUnused() override;
  void ClearContent() override;
  void Validate(TValidator& Validator) override;
  void FillPopupMenu(TQlPopupMenu& Menu) override;
  void WriteXliff(TXliffFile& Xliff) const override;

  // New virtual operations, in slot order.
  virtual AnsiString GetImage() const = 0;  // the name of the node's tree image
  virtual WideString GetCaption() const;
  virtual TElement* GetRootElement() const;
  virtual WideString GetShortName() const;
  virtual bool IsStored() const;
  virtual int32_t GetTextColor() const;
  virtual AnsiString GetXliffDataType() const = 0;
  virtual const TQlClass* GetDialogClass() const;
  virtual bool HasBounds() const;
  virtual bool IsTemporary() const;
  virtual bool UsesInPath(const TNode* Ancestor) const;
  virtual void MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag& Tag);
  virtual void Activate();
  virtual void Deactivate();
  virtual void ParentChanged();
  virtual void CountBeginScanSteps(int& Count) const;
  virtual void CountEndScanSteps(int& Count) const;
  virtual bool IsCompatible(const TNode& Other) const;
  // The editor control of the node (editor views) from the registered editor factories; nullptr
  // for none.
  virtual TNodeEditor* CreateEditor(void* Parent);

  // While it lives (a scan adding many nodes below a node, their names not in name order): a
  // child that would go before a sibling already there waits at the end of its parent's list,
  // found through a hash of its name, until the list is next read by place (or the scope ends)
  // and the waiting children are sorted in at once. The node must outlive the scope.
  class TChildOrderScope;

  // Tree. Children are kept sorted by CompareNames; a second child of the same name is refused.
  int GetNodeCount() const { return FNodes.Count(); }
  TNode* GetNode(int Index) const;
  TNode* GetParent() const { return FParent; }
  int GetIndex() const { return FIndex; }
  TTarget* GetTarget() const;
  void SetParent(TNode* Node);
  TNode* FindNode(const WideString& Name, TNodeClass NodeClass, bool Recursive) const;
  TNode* FindOrCreateNode(const WideString& Name, TNodeClass NodeClass);
  // The list side of SetParent (which is the way to attach and detach a node).
  void AddNode(TNode* Node);
  void RemoveNode(TNode* Node);
  void ClearNodes();
  void Renumber();
  WideString GetPath(const TNode* Root) const;
  int CountNodes(bool StoredOnly) const;
  int CountRows() const;

  // Rows bound to the links of the node's items (not owned).
  int GetRowCount() const {
    PackRows();
    return static_cast<int>(FRows.size());
  }
  // EListError outside the list.
  TRow* GetRow(int Index) const {
    PackRows();
    if (static_cast<size_t>(static_cast<unsigned>(Index)) >= FRows.size()) RowIndexError();
    return FRows[static_cast<size_t>(Index)];
  }
  int AddRow(TRow* Row) {
    // Inline, the usual append into room reserved before; packing and growing out of its way.
    if (FRowHoles > 0 || FRows.size() == FRows.capacity()) [[unlikely]]
      return AddRowSlowly(Row);
    const int Index = static_cast<int>(FRows.size());
    FRows.push_back(Row);
    if (Row) Row->SetNodeIndex(Index);
    NativesChanged();
    return Index;
  }
  // Room for Count more rows (a scan making the rows of many links).
  void ReserveRows(size_t Count) {
    PackRows();
    FRows.reserve(FRows.size() + Count);
  }
  void RemoveRow(TRow* Row);

 protected:
  // What reading child elements by their class (the document's targets, a node's nodes) keeps
  // from one child to the next: where each child read so far begins, so that a second child of
  // a name says where the first is.
  struct TChildReading {
    const TProjectRead& Read;      // what the parent's reader meets
    TProjectStream* Stream;        // the parent's, when it is read element by element
    const char16_t* SecondOfName;  // added to the refusal of a second child of a name ("%s": the name)
    bool WithoutLines;             // a child is remembered also where no line is told
    // The children read so far and where each begins; a child is found by the name it is filed
    // under, so no copy of its name is kept. The first is held in place: most nodes hold one
    // child or none, and would otherwise take a block for it.
    using TPlace = std::pair<const TNode*, int32_t>;
    TPlace FirstPlace = {nullptr, 0};
    std::vector<TPlace> MorePlaces = {};
    void Remember(const TNode* Child, int32_t Place) {
      if (!FirstPlace.first) FirstPlace = {Child, Place};
      else MorePlaces.emplace_back(Child, Place);
    }
    // The last child remembered goes (it is freed).
    void Forget(const TNode* Child) {
      if (!MorePlaces.empty()) {
        if (MorePlaces.back().first == Child) MorePlaces.pop_back();
      } else if (FirstPlace.first == Child) {
        FirstPlace = {nullptr, 0};
      }
    }
    // The first child remembered that Match takes, or nullptr.
    template <class TMatch>
    const TPlace* FindPlace(const TMatch& Match) const {
      if (!FirstPlace.first) return nullptr;
      if (Match(*FirstPlace.first)) return &FirstPlace;
      for (const TPlace& Seen : MorePlaces)
        if (Match(*Seen.first)) return &Seen;
      return nullptr;
    }
  };
  // Attaches Child, made from ChildTag's class, and reads it: named before it joins, so that it
  // is filed once (a second child of a name is refused); its content read (element by element
  // from the stream when Pulled, the child's start tag just taken from it); a default name given
  // where it has none. Warnings name the child What, failures NotReadWhat (What without it or
  // when it is empty); a child that fails is freed, no half-read child stays behind. The names
  // are made only for a message.
  void ReadChildOfClass(std::unique_ptr<TNode> Child, const TQlXmlTag& ChildTag, TQlXmlTag* Pulled,
                        WideStringView Name, TChildReading& Reading, const TLazyText& What,
                        const TLazyText* NotReadWhat = nullptr);
  // SetName for a node in no parent yet, the name taken, not copied.
  void NameUnfiled(WideString&& Value);
  // Whether its element's rows may be read and loaded one at a time as the project streams:
  // its reader looks at no child element of its own before its rows (a reader that does says
  // no, and gets its element's head whole).
  virtual bool ReadsRowsInTurn() const { return true; }

 public:
  // Settings.
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetExpanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  TTranslationPriority GetPriority() const { return FPriority; }
  void SetPriority(TTranslationPriority Value);
  TNodeStates GetStates() const { return FStates; }
  void SetStates(TNodeStates Value) { FStates = Value; }
  int32_t GetDefaultMaxChars() const { return FDefaultMaxChars; }
  void SetDefaultMaxChars(int32_t Value) { FDefaultMaxChars = Value; }

  // Commands over the subtree.
  void SetEnabledAll(bool Value);
  void SetStatusAll(TRowStatus Value);
  // The menu's Status: SetStatusAll as one undo step of the document.
  void SetStatusAllCommand(TRowStatus Value);
  void ClearNewStatus();
  void ExpandAll(bool Recursive);
  void CollapseAll(bool Recursive);
  void TrimTranslations();
  void RevertBounds();
  void ClearPseudoTranslations();

 private:
  // The children read by place: waiting ones are sorted in first.
  TMyList& Nodes() const {
    if (FChildOrder) SortChildren();
    return FNodes;
  }
  void SortChildren() const;
  void SortByName(std::vector<TQlObject*>::iterator First, std::vector<TQlObject*>::iterator Last) const;
  // Whether a child out of name order may wait (a TChildOrderScope covers the node).
  bool DefersChildren();
  // Under a scope, children are found by name through a hash: the child of Name, else nullptr.
  TNode* FindIndexedChild(const WideString& Name) const;
  struct TChildOrder;
  void IndexChildren(TChildOrder& Order) const;
  void IndexJoined(TNode* Child, int Index);
  void UnindexChild(TNode* Child);
  void FreeChildAt(int Index);
  // Frees a child that failed half-way through being made, listed or not.
  void DiscardChild(TNode* Child);
  // The item's reader; out of line to keep the recursive reader's frame small. DoneRoot: as
  // TItem::ReadItem's.
  [[gnu::noinline]] void ReadItemPart(const TQlXmlTag& Tag, const TQlXmlTag* DoneRoot);
  void RenumberChildren();
  void RenumberUnlessBusy();
  void SetEnabledTree(bool Value);
  void SetStatusTree(TRowStatus Value);
  // A row that leaves only empties its slot; the list closes up before it is next read.
  void PackRows() const {
    if (FRowHoles > 0) PackRowsNow();
  }
  void PackRowsNow() const;
  int AddRowSlowly(TRow* Row);
  [[noreturn]] static void RowIndexError();
  // The target and document above the node, found by walking up and kept while no node anywhere
  // has joined or left a parent or begun to be freed since (rows and fields ask for them on every
  // change they make).
  void FindAncestors() const;
  // What a change of this node's place or class makes the tree forget of its ancestors.
  void TreeChangedAt();

  bool FEnabled = true;
  bool FExpanded = false;
  int32_t FIndex = -1;
  TNode* FParent = nullptr;  // not owned
  TTranslationPriority FPriority = tpNormal;
  TNodeStates FStates;
  int32_t FDefaultMaxChars = 0;
  bool FLeavingParent = false;  // freed by its parent, which has already taken it out
  mutable TMyList FNodes;     // owning, sorted by name (but for the waiting children at its end)
  std::unique_ptr<TChildOrder> FChildOrder;  // while a TChildOrderScope covers the node
  mutable std::vector<TRow*, TPoolAllocator<TRow*>> FRows;  // not owned; nullptr for a row that left (FRowHoles)
  mutable int32_t FRowHoles = 0;
  mutable TTarget* FKnownTarget = nullptr;
  mutable TDocument* FKnownDocument = nullptr;
  mutable uint64_t FKnownTreeVersion = 0;  // 0: not found yet
};

class TNode::TChildOrderScope {
 public:
  explicit TChildOrderScope(TNode& Node);
  ~TChildOrderScope();
  TChildOrderScope(const TChildOrderScope&) = delete;
  TChildOrderScope& operator=(const TChildOrderScope&) = delete;

 private:
  friend class TNode;
  // The nodes below it that may hold waiting children (the scope's own node first).
  std::vector<TNode*> FCovered;
};

// A node with a caption and a description of its own.
class TCustomNode : public TNode {
  QL_ABSTRACT_CLASS(TCustomNode, TNode)

 public:
  void Assign(const TQlObject& Source) override;
  WideString GetCaption() const override;
  const TQlClass* GetDialogClass() const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  const WideString& GetNodeName() const { return GetNameField(); }

  WideString Description;
  WideString Caption;
};

// A grouping node whose caption comes from its class.
class TFolder : public TNode {
  QL_ABSTRACT_CLASS(TFolder, TNode)

 public:
  AnsiString GetImage() const override;  // "FolderOpen" / "FolderClose"
  WideString GetCaption() const override;
  AnsiString GetXliffDataType() const override;  // "folder"

  virtual WideString GetFolderCaption() const = 0;
};

// Whether the node's tree is that of a document that closes, found from the top of the tree: a
// node's own look-up of its document does not see it while the target above is being freed.
bool InClosingDocument(const TNode& Node);

}  // namespace ql
