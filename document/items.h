// Named items of a project: the base of nodes and of elements (form components, menu items, XML
// items), with their sorted properties and sorted links; elements inside a node; properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ql_lists.h"
#include "core/ql_object.h"
#include "core/ql_string.h"
#include "document/document_types.h"
#include "document/object_pool.h"

namespace ql {

struct TLinkClassMemo;

class TItem : public TQlXmlObject {
  QL_ABSTRACT_CLASS(TItem, TQlXmlObject)

 public:
  TItem();
  ~TItem() override;

  // TQlObject / TQlXmlObject.
  void Assign(const TQlObject& Source) override;  // name and status
  int Compare(const TQlObject& Obj) const override;  // CompareNames of the names
  void AddAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;
  void WriteChildren(TQlXmlFile& XmlFile) const override;
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // New virtual operations, in slot order.
  virtual WideString GetDefaultName() const;
  virtual TLinkClass GetLinkClass() const;  // TStringLink
  virtual WideString GetName() const;
  virtual TDocument* GetDocument() const;
  // Nodes answer themselves, elements their node. The base answers none, so that what runs while
  // an item is being destroyed (its links leaving) meets no pure call.
  virtual TNode* GetOwnerNode() const;
  virtual AnsiString GetTypeName() const;
  virtual bool IsClassStored() const;
  virtual bool IsNameStored() const;
  virtual bool IsDummy() const;
  virtual bool IsCaseSensitive() const;
  virtual void SetName(const WideString& Value);
  virtual WideString MakeLinkName(const WideString& Id, const WideString& Name) const;
  virtual void GetLinkClassName(AnsiString& ClassName, const WideString& Name) const;
  virtual void CollectRows(TRowList& RowList);
  virtual void RowChanged(TRow* Row);
  virtual void Invalidate();
  virtual void BeginScan();
  virtual void EndScan();
  virtual void Loaded();
  virtual void AddXliffAttributes(TQlXmlAttributes& Attributes) const;
  virtual void WriteXliffUnits(TXliffFile& Xliff) const;
  virtual void ClearStatus(TRowStatuses Statuses);
  virtual void RemoveUnused();
  virtual void ClearContent();
  virtual void Validate(TValidator& Validator);
  virtual void FillPopupMenu(TQlPopupMenu& Menu);
  virtual void WriteXliff(TXliffFile& Xliff) const;

  // While it lives (an item reading its children, a scan adding many links): the collation key of
  // every link, so that the searches compare bytes instead of collating at every step, and links
  // that do not come in name order wait at the end of the list, found through a hash of their
  // keys, until the list is next read by place (or the scope ends) and they are sorted in at once.
  // Links must enter and leave the list only through the item meanwhile.
  class TLinkKeyScope;

  // Names and status.
  const WideString& GetNameField() const { return FName; }
  // Raises "%s.Name can not be null" (ClassName) for an empty Name.
  static void CheckName(const char* ClassName, const WideString& Name);
  int CompareNames(WideStringView S1, WideStringView S2) const;
  TRowStatus GetStatus() const { return FStatus; }
  void SetStatus(TRowStatus Value);
  // Marks the document modified (nothing while it loads).
  void Changed();
  TLanguage* GetCurrentLanguage() const;
  void MarkUsed();
  bool IsUnused() const { return FUnused; }

  // Properties (sorted by name).
  int GetPropertyCount() const { return FProperties.Count(); }
  TProperty* GetProperty(int Index) const;
  TProperty* FindProperty(const WideString& Name, const TQlClass* PropertyClass) const;
  void AddProperty(TProperty* Property);
  void RemoveProperty(TProperty* Property);

  // Links (sorted by name).
  int GetLinkCount() const { return FLinks.Count(); }
  TLink* GetLink(int Index) const;
  TLink* FindLink(WideStringView Name, TLinkClass LinkClass) const;
  void AddLink(TLink* Link);
  void RemoveLink(TLink* Link);
  TLink* FindOrCreateLink(const WideString& Name, TLinkClass LinkClass);
  TStringLink* FindOrCreateStringLink(const WideString& Name);
  // A new string link named Name at the end of the list, without a search: the caller knows
  // that Name sorts after every link the item holds and equals none of them.
  TStringLink* AppendStringLink(const WideString& Name);
  // AppendStringLink for each of Count names in turn (Links[I] receives the link of Names[I]),
  // the item marked changed once: a scan's new links, in name order, each after the one before.
  void AppendStringLinks(const WideStringView* Names, size_t Count, TStringLink** Links);
  // Room in the link list for Count more links (appended by batches, without growing each time).
  void ReserveLinks(size_t Count);
  // A scan's link named Name (not empty), made as its row comes, before the links' order is
  // known: the item's (its row is made as under the item) but outside the list, so that nothing
  // finds it until PlaceScannedLinks appends it, or DropScannedLink frees it.
  TStringLink* NewScannedLink(WideStringView Name);
  // Appends Count links of NewScannedLink in name order, each after the one before and after
  // every link of the list, the item marked changed once: all of them, or none when there is no
  // room for them (none is wanted when ReserveLinks made it before).
  void PlaceScannedLinks(TStringLink* const* Links, size_t Count);
  // Frees a link of NewScannedLink never placed, with its row.
  void DropScannedLink(TStringLink* Link) noexcept;
  TStringLink* SetStringLink(const WideString& Name, const WideString& Native);
  // Creates the link by registered class name, names it, attaches it and lets it read Tag.
  // A new link of ClassName read from Tag; with an Id other than Name, the link is named Id first
  // and renamed, so the id it was stored with stays.
  TLink* CreateLinkByClass(const TQlXmlTag& Tag, const AnsiString& ClassName, const WideString& Name,
                           const WideString& Id = {});
  // One XLIFF unit for a link with a value whose field class is one of the document's data types.
  void WriteXliffUnit(TXliffFile& Xliff, TLink* Link) const;

 protected:
  // ReadFromTag. DoneRoot: the tree (or streamed element) that Tag lies in when nothing reads
  // Tag's rows again (a node without a root element, which would read the same element again,
  // in a load): each row's element is then freed as soon as it is read. nullptr: none is.
  void ReadItem(const TQlXmlTag& Tag, const TQlXmlTag* DoneRoot);
  void SetNameField(const WideString& Value) { FName = Value; }
  void SetNameField(WideString&& Value) { FName = std::move(Value); }
  void SetStatusField(TRowStatus Value) { FStatus = Value; }
  TMyList& Links() {
    SortLinks();
    return FLinks;
  }
  // Frees the links the item owns (and those it created by class), last first. Nodes call it
  // while their own parts still live, because a link leaving reaches its node's rows.
  void DestroyLinks();

 private:
  // Takes the link at Index out of the list without freeing it.
  TLink* ExtractLinkAt(int Index);
  // CreateLinkByClass for a Name the reader has just searched for (SearchLinks) and not found:
  // Place is where the search put it, so that attaching the link needs no second search.
  // Classes: the class last found by name while the item reads its links (nullptr: none kept).
  TLink* CreateLinkByClassAt(const TQlXmlTag& Tag, const AnsiString& ClassName, const WideString& Name,
                             const WideString& Id, int Place, TLinkClassMemo* Classes);
  // The binary search of the sorted link list for Name: the index of a link of that name (Found),
  // else the place where one would go.
  // While links wait unsorted it answers those by their index; a link that is not found then
  // goes to the waiting ones (AddLink).
  int SearchLinks(WideStringView Name, bool& Found) const;
  // Sorts the waiting links into the list: each before the links of the same name it meets,
  // the later of equal ones first, as adding them one by one would have placed them.
  void SortLinks() const;

 private:
  TMyList FProperties;  // owning, sorted
  mutable TMyList FLinks;  // owning (unless the node is temporary), sorted (SortLinks)
  WideString FName;
  TRowStatus FStatus = rsNew;
  bool FUnused = false;
  TLink* FLeavingLink = nullptr;  // being freed by this item, already out of the list
  // The link FindOrCreateLink is adding and the place it has searched for.
  const TLink* FPlacedLink = nullptr;
  int FPlacedIndex = 0;
  // The sort keys of the links, in list order, while a TLinkKeyScope lives: each a place in one
  // arena, so that inserting a link shifts eight bytes, not a string. Links from Sorted on wait
  // unsorted (each with its key), listed in Slots by the hash of their keys.
  struct TLinkKeys {
    static constexpr uint32_t NotMade = UINT32_MAX;
    struct TRef {
      uint32_t Offset = 0;
      uint32_t Length = NotMade;
    };
    std::vector<TRef> Refs;
    std::string Arena;
    int Sorted = 0;
    std::vector<uint32_t> Slots;  // open addressing: index of a waiting link + 1, 0 free
    // The key of the name searched for last, for the link that may follow it into the list.
    std::string Pending;
    WideString PendingName;
    bool HasPending = false;

    std::string_view Key(const TRef& Ref) const { return std::string_view(Arena).substr(Ref.Offset, Ref.Length); }
    bool Store(const std::string& Key, TRef& Ref);
    // The waiting link of Key, the last of equal ones: its index, else -1.
    int FindWaiting(std::string_view Key) const;
    void AddWaiting(int Index);
  };
  std::unique_ptr<TLinkKeys> FLinkKeys;
};

// Keys for the links of an item while it reads its "row" and "field" children or a scan adds
// many links; every link that enters or leaves the list meanwhile goes through AddLink or
// ExtractLinkAt, which keep them in step. A key is made when a search first needs it. Links that
// come out of name order wait unsorted and are sorted in once, at the latest when the scope ends.
class TItem::TLinkKeyScope {
 public:
  explicit TLinkKeyScope(TItem& Item);
  ~TLinkKeyScope();
  TLinkKeyScope(const TLinkKeyScope&) = delete;
  TLinkKeyScope& operator=(const TLinkKeyScope&) = delete;

 private:
  TItem& FItem;
  bool FOwns = false;
};

// Forgets the places this thread's items have seen names of properties and links take (each
// is then searched for again, once).
void ForgetNamePlaces();

// Puts Item at Index of the sorted List (0..Count), the place the caller has searched for.
void InsertSorted(TMyList& List, int Index, TQlObject* Item);

// The class-alias table the readers of Item's children map "class" attributes through: its
// document's, or the same fixed table for an item outside a document.
const TClassList& ClassAliasesOf(const TItem& Item);

// An item that belongs to a node and may hold child elements.
class TElement : public TItem {
  QL_CLASS(TElement, TItem)

 public:
  ~TElement() override;
  void Assign(const TQlObject& Source) override;  // type name
  TNode* GetOwnerNode() const override { return FNode; }
  AnsiString GetTypeName() const override { return FTypeName; }
  void CollectRows(TRowList& RowList) override;
  void BeginScan() override;
  void EndScan() override;
  void Loaded() override;
  void ClearStatus(TRowStatuses Statuses) override;
  void RemoveUnused() override;
  void AddAttributes(TQlXmlAttributes& Attributes) const override;  // then "type"
  void ReadFromTag(const TQlXmlTag& Tag) override;

  // New virtual operations, in slot order.
  virtual bool IsTemporary() const;
  virtual int GetElementCount() const;
  virtual TElement* GetElement(int Index) const;

  TTarget* GetTarget() const;
  TNode* GetNode() const { return FNode; }
  void SetNode(TNode* Node) { FNode = Node; }
  void SetTypeName(const AnsiString& Value);
  // Makes the first of the element's rows that the grid shows its current row (column 7).
  void SelectFirstShownRow();

 private:
  TNode* FNode = nullptr;  // not owned
  AnsiString FTypeName;
};

// A named typed value of an item; the typed properties live with the form component model.
class TProperty : public TQlObject {
  QL_ABSTRACT_CLASS(TProperty, TQlObject)
  QL_POOLED_OBJECTS  // a component's constructor makes dozens
  friend class TItem;

 public:
  ~TProperty() override;
  void Assign(const TQlObject& Source) override;  // notify flag, unassigned flag, name
  int Compare(const TQlObject& Obj) const override;

  // New virtual operations, in slot order.
  virtual WideString GetText() const = 0;
  virtual void SetText(const WideString& Text) = 0;
  virtual void ClearValue() = 0;
  virtual void ResetValue() = 0;
  virtual void RestoreDefault() = 0;
  virtual void WriteToAttributes(TQlXmlAttributes& Attributes) const = 0;
  virtual void ReadFromAttributes(const TQlXmlAttributes& Attributes) = 0;

  const WideString& GetName() const { return FName; }
  void SetName(WideString Value);  // taken, not copied, by a property in no item yet
  TItem* GetParent() const { return FParent; }
  void SetParent(TItem* Item);
  void CheckName() const;
  WideString GetFullName() const;
  WideString GetXmlName() const;
  bool IsUnassigned() const { return FUnassigned; }
  void SetUnassigned(bool Value) { FUnassigned = Value; }
  bool IsInherited() const { return FInherited; }
  void SetNotify(bool Value) { FNotify = Value; }
  void Inherit(const TProperty& Source);
  void Uninherit();
  void ResetInherited() { Uninherit(); }
  void MarkUsed() { FUnused = false; }
  void BeginScan();
  void EndScan();
  void Changed();

  TNotifyEvent OnChange;

 private:
  bool FNotify = true;
  bool FInherited = false;
  WideString FName;
  bool FUnassigned = true;
  TItem* FParent = nullptr;  // not owned
  bool FUnused = false;
};

}  // namespace ql
