#include "document/items.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "core/code_pages.h"
#include "core/debug_log.h"
#include "core/format.h"
#include "core/task.h"
#include "core/text_file.h"
#include "core/translation_enums.h"
#include "core/xliff_types.h"
#include "core/xml_attribute_values.h"
#include "core/xml_byte_writer.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/class_aliases.h"
#include "document/doc_common.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/fields.h"
#include "document/links.h"
#include "document/name_order.h"
#include "document/nodes.h"
#include "document/pool_batch.h"
#include "document/project_stream.h"
#include "document/rows.h"
#include "platform/system_settings.h"

namespace ql {

// Puts Item at Index of the sorted List, the place its caller has searched for.
void InsertSorted(TMyList& List, int Index, TQlObject* Item) {
  List.Sorted = false;
  const int Last = List.Add(Item);
  List.Move(Last, Index);
  List.Sorted = true;
}

namespace {

AnsiString ClassNameText(const WideString& Text) { return WideToUtf8(Text); }

// Up to this many children an item counts its links before it reads them.
constexpr size_t ReservedLinks = 64;
// Work lists kept on a thread for the next item, unless they grew past this many links (or key
// bytes).
constexpr size_t KeptLinkRoom = 4096;
constexpr size_t KeptKeyBytes = 128 * 1024;


// Older files write a link's id as the first attribute, or right after its class.
bool IsOlderRowLayout(const TQlXmlAttributes& Attributes) {
  const auto Items = Attributes.Items();
  if (Items.size() >= 1 && NameIs(Items[0]->Name(), u"id")) return true;
  return Items.size() >= 2 && NameIs(Items[0]->Name(), u"class") && NameIs(Items[1]->Name(), u"id");
}

}  // namespace

// While an item reads its links no class is registered or removed, so the class found for
// one name serves the following links of that name without another registry look-up.
struct TLinkClassMemo {
  AnsiString Name;
  const TQlClass* Class = nullptr;
};

namespace {

// As CreateByClassName (EClassNotFound for a name not registered), through Memo when given.
std::unique_ptr<TQlObject> CreateLinkObject(const AnsiString& ClassName, TLinkClassMemo* Memo) {
  if (!Memo) return TQlObject::CreateByClassName(ClassName);
  if (!Memo->Class || Memo->Name != ClassName) {
    Memo->Class = nullptr;
    const TQlClass& Class = ClassRegistry().Get(ClassName);
    Memo->Name = ClassName;
    Memo->Class = &Class;
  }
  return Memo->Class->Create();
}

}  // namespace

// The alias table of the document an item belongs to. Every document holds the same fixed table,
// so an item read outside a document maps through a shared copy of it.
const TClassList& ClassAliasesOf(const TItem& Item) {
  if (const TDocument* Document = Item.GetDocument()) return Document->GetClassAliases();
  static const TDocumentClassList Shared;
  return Shared;
}

// --- TItem ---

TItem::TItem() {
  FProperties.Sorted = true;
  FLinks.Sorted = true;
}

TItem::~TItem() {
  DestroyLinks();
  const bool Owns = FProperties.Owns;
  FProperties.Owns = false;
  while (FProperties.Count() > 0) {
    auto* Property = FProperties.ItemAs<TProperty>(FProperties.Count() - 1);
    FProperties.Delete(FProperties.Count() - 1);
    Property->FParent = nullptr;
    if (Owns) delete Property;
  }
}

void TItem::DestroyLinks() {
  // Most targets and nodes hold no links of their own: nothing to sort, batch or free.
  if (FLinks.Count() == 0) {
    FLinkKeys.reset();
    return;
  }
  SortLinks();
  // Freed in the order of their memory, which is the order they were made in: links of a file
  // that stores its rows out of name order would otherwise be freed from scattered places.
  // A list kept for the next item (a link's destructor that frees another item makes its own).
  thread_local std::vector<TLink*> Spare;
  std::vector<TLink*> Leaving = std::move(Spare);
  Leaving.clear();
  Leaving.reserve(static_cast<size_t>(FLinks.Count()));
  for (int I = 0; I < FLinks.Count(); ++I) {
    TLink* Link = FLinks.ItemAs<TLink>(I);
    // A list that does not own its links still frees those the item created itself.
    if (FLinks.Owns || Link->IsClassStored()) Leaving.push_back(Link);  // room reserved: no throw
  }
  // The list lets go of them all at once, and of their keys.
  FLinkKeys.reset();
  const bool Owns = FLinks.Owns;
  FLinks.Owns = false;
  FLinks.Clear();
  FLinks.Owns = Owns;
  // In name order, which for a file of sorted rows is already the order of their memory.
  if (!std::is_sorted(Leaving.begin(), Leaving.end(), std::less<TLink*>()))
    std::sort(Leaving.begin(), Leaving.end(), std::less<TLink*>());
  // While the whole document goes, the links leave their item, node and rows as they are. Asked
  // here, once, from the top of the tree: a link's own look-up of its document finds none while
  // the target above is being freed.
  const TNode* Node = Leaving.empty() ? nullptr : GetOwnerNode();
  const bool DocumentGoes = Node && InClosingDocument(*Node);
  {
    TPoolFreeBatch Batch;
    for (TLink* Link : Leaving) {
      FLeavingLink = Link;  // its destructor's RemoveLink finds nothing to search
      Link->FLeavingWithDocument = DocumentGoes;
      delete Link;
      FLeavingLink = nullptr;
    }
  }
  if (Leaving.capacity() <= KeptLinkRoom) Spare = std::move(Leaving);
}

void TItem::Assign(const TQlObject& Source) {
  TQlXmlObject::Assign(Source);
  if (const auto* Item = dynamic_cast<const TItem*>(&Source)) {
    FName = Item->FName;
    FStatus = Item->FStatus;
  }
}

int TItem::Compare(const TQlObject& Obj) const {
  const auto* Item = dynamic_cast<const TItem*>(&Obj);
  return Item ? CompareNames(FName, Item->FName) : 0;
}

void TItem::AddAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::AddAttributes(Attributes);
  if (IsNameStored()) Attributes.WriteString(u"name", FName, true, {});
  if (IsClassStored()) Attributes.WriteString(u"class", Utf8ToWide(ClassName()), false, {});
  Attributes.WriteInteger(u"status", FStatus, true, rsInUse);
}

void TItem::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TQlXmlObject::WriteAttributes(Attributes);
  const TDocument* Document = GetDocument();
  const TNode* Node = Document && Document->GetState() == dsSaving ? GetOwnerNode() : nullptr;
  // A name or property value (from a scanned file, mostly) is a plain attribute value: a character
  // without a code is written as it is, and the log says so once for the text, named after the
  // path of the node that holds it (a node by its parent's path and its own name, which its
  // caption in a path may not show).
  const auto Tell = [&](const char16_t* Named, const TNode* Owner, WideStringView Name, WideStringView Text) {
    const WideString Code = UnwritableUnitCode(Text, false);
    if (Code.empty()) return;
    const WideString Path = Owner ? Owner->GetPath(Document) : WideString();
    const WideString Full = Path.empty() ? WideString(Name) : Path + u"." + WideString(Name);
    Document->TellUnwritableText(Format(res::SUnwritableCharacterIn, {Format(Named, {Full}), Code}));
  };
  if (Node && IsNameStored()) {
    if (static_cast<const TItem*>(Node) == this) Tell(res::SNodeNamed, Node->GetParent(), FName, FName);
    else Tell(res::SItemNamed, Node, GetName(), FName);
  }
  for (int I = 0; I < FProperties.Count(); ++I) {
    const auto* Property = FProperties.ItemAs<TProperty>(I);
    if (Property->IsUnassigned() || Property->IsDefault() || Property->IsInherited()) continue;
    const WideString Text = Property->GetText();
    if (Node) Tell(res::SPropertyNamed, Node, Property->GetFullName(), Text);
    Attributes.WriteString(Property->GetXmlName(), Text, true, {});
  }
}

void TItem::WriteChildren(TQlXmlFile& XmlFile) const {
  TQlXmlObject::WriteChildren(XmlFile);
  SortLinks();
  // Rows of plain text go out as bytes, gathered up to a block; any other link is written by its
  // own writers after the bytes before it.
  std::optional<TRowBytesWriter> Rows;
  if (GRowsWrittenAsBytes && FLinks.Count() > 0 && XmlFile.WritesUtf8Directly()) Rows.emplace(XmlFile);
  const TDocument* Document = FLinks.Count() > 0 ? GetDocument() : nullptr;
  const bool Saving = Document && Document->GetState() == dsSaving;
  for (int I = 0; I < FLinks.Count(); ++I) {
    const auto* Link = FLinks.ItemAs<TLink>(I);
    if (!Link->GetStored() || Link->IsNull() || Link->IsShared()) continue;
    if (Rows && Link->WriteRowBytes(*Rows)) {
      // The bytes' writer saw every unit of the row's texts: only a row it found suspect is
      // looked at again, not every text a second time.
      if (Rows->TakeSuspect() && Saving) Link->TellUnwritableText();
      // The file takes such a block as it is, without gathering it into one of its own.
      if (Rows->Out().Size() >= TQlTextFile::WriteBlockSize) Rows->Out().Flush();
      continue;
    }
    if (Saving) Link->TellUnwritableText();
    if (Rows) Rows->Out().Flush();
    Link->SaveToXml(XmlFile);
  }
  if (Rows) Rows->Out().Flush();
}

void TItem::ReadFromTag(const TQlXmlTag& Tag) { ReadItem(Tag, nullptr); }

void TItem::ReadItem(const TQlXmlTag& Tag, const TQlXmlTag* DoneRoot) {
  TQlXmlObject::ReadFromTag(Tag);
  TLinkKeyScope LinkKeys(*this);
  // Reading links registers and removes no class.
  TDocument* const Owner = GetDocument();
  TLinkClassMemo LinkClasses;
  // The links read below say where they stand by this element.
  TProjectRead* const Load = Owner ? Owner->Reading() : nullptr;
  const struct TRowsElement {
    TProjectRead* Load;
    const TQlXmlTag* Saved;
    ~TRowsElement() {
      if (Load) Load->RowsElement = Saved;
    }
  } RowsElement{Load, Load ? std::exchange(Load->RowsElement, &Tag) : nullptr};
  const TProjectRead Read = Load ? *Load : ReadOf(*this);
  const TQlXmlAttributes& Attributes = Tag.Attributes();
  // The reader that created the item has already filed it under this name: mostly no copy.
  static constexpr WideStringView Names[] = {u"name", u"status"};
  const TQlXmlAttribute* Found[std::size(Names)];
  Attributes.FindEach(Names, Found);
  if (const WideStringView Name = Found[0] ? Found[0]->GetValueView() : WideStringView(FName); !SameUnits(Name, FName))
    FName.assign(Name);
  const TQlXmlAttribute* const Status = Found[1];
  FStatus = static_cast<TRowStatus>(XmlEnumValue(Status, RowStatusNames(), rsInUse));
  if (Status && !XmlEnumValueReadable(Status->GetValueView(), RowStatusNames()))
    Read.Log.Warning(Format(res::SUnreadableNodeStatus, {Tag.Name(), FName, Read.NearLine(Tag), Status->GetValue(),
                                                             int(FStatus), WideString(RowStatusTexts[FStatus])}));

  for (int I = 0; I < FProperties.Count(); ++I) {
    auto* Property = FProperties.ItemAs<TProperty>(I);
    if (const TQlXmlAttribute* Attribute = Attributes.Find(Property->GetXmlName()))
      Property->SetText(Attribute->GetValue());
  }

  // A few links grow their list once; many grow it as they come (a count would cost more).
  if (const size_t Children = Tag.Children().size(); Children > 1 && Children <= ReservedLinks) {
    int Links = 0;
    for (const auto& ChildPtr : Tag.Children())
      if ((ChildPtr->Kind == xkElement || ChildPtr->Kind == xkEmptyElement) &&
          (NameIs(ChildPtr->Name(), u"row") || NameIs(ChildPtr->Name(), u"field")))
        ++Links;
    FLinks.Reserve(FLinks.Count() + Links);
  }

  WideString Name, Id, Property, StoredId;  // of the row being read
  AnsiString ClassName;
  // The links the item held before this element (mostly none): a link found under a row's name
  // that this element made already is a second row of that name.
  std::vector<const TLink*> Before;
  for (int I = 0; I < FLinks.Count(); ++I) Before.push_back(FLinks.ItemAs<TLink>(I));
  std::sort(Before.begin(), Before.end());
  const auto MadeHere = [&](const TLink* Link) { return !std::binary_search(Before.begin(), Before.end(), Link); };
  // A second row of a name would mix its texts into the first: it is left out, with a word.
  const auto LeaveOut = [&](const TLink& First, const TQlXmlTag& Second, const WideString& SecondName) {
    if (!Read.Log) return;
    const WideString Kept = First.GetContextPath();
    const WideStringView FirstName = First.GetName();
    const WideString Path = Kept.size() >= FirstName.size() && Kept.ends_with(FirstName)
                                ? Kept.substr(0, Kept.size() - FirstName.size()) + SecondName
                                : SecondName;
    WideString Where = Read.RowNearLine(Second);
    if (Where.empty()) {
      const WideString Line = Read.NearLine(Tag);
      if (!Line.empty()) Where = Format(res::SWithinElement, {Tag.Name(), Line});
    }
    Read.Log.Warning(Format(res::SSecondRowLeftOut, {Path, Where, Kept}));
  };
  // A case-sensitive item holds rows whose names differ only in case; their places are noted
  // for readers that key names without regard to case.
  TDocument* const Document = IsCaseSensitive() ? GetDocument() : nullptr;
  std::unordered_map<WideString, std::pair<const TLink*, const TQlXmlTag*>> Folded;
  const auto NoteFolded = [&](const WideString& RowName, const TQlXmlTag& Element) {
    if (!Document || !Read.Streaming()) return;
    WideString Key = RowName;
    for (WideChar& C : Key) C = static_cast<WideChar>(u_foldCase(C, U_FOLD_CASE_DEFAULT));
    bool Found;
    const int Place = SearchLinks(RowName, Found);
    if (!Found) return;
    const TLink* Link = FLinks.ItemAs<TLink>(Place);
    const auto [It, New] = Folded.try_emplace(std::move(Key), Link, &Element);
    if (New || It->second.first == Link) return;
    if (It->second.second) {
      if (const TRow* First = It->second.first->GetRow())
        Document->NoteRowPlace(First, Read.RowNearLine(*It->second.second));
      It->second.second = nullptr;  // noted
    }
    if (const TRow* Row = Link->GetRow()) Document->NoteRowPlace(Row, Read.RowNearLine(Element));
  };
  // Taken once: most rows name no class and are made of the item's link class.
  const AnsiString& LinkClassName = GetLinkClass()->Name;  // of a class made once, for the run
  // A head read in turn brings its rows as they are read, appended to the element.
  TProjectStream* const InTurn = Read.Stream && Read.Stream->InHead(Tag) ? Read.Stream : nullptr;
  for (size_t I = 0;; ++I) {
    if (I == Tag.Children().size() && !(InTurn && InTurn->NextInHead(Tag))) break;
    const TQlXmlTag& Child = *Tag.Children()[I];
    if (Child.Kind != xkElement && Child.Kind != xkEmptyElement) continue;
    const TQlXmlAttributes& Own = Child.Attributes();
    if (NameIs(Child.Name(), u"field")) {
      ClassName = ClassNameText(Own.ReadString(u"class"));
      const WideString FieldName = Own.ReadString(u"name");
      if (FieldName.empty()) throw Exception(Format(res::SRowWithoutName, {WideString(Child.Name())}));
      bool Found;
      const int Place = SearchLinks(FieldName, Found);
      if (Found && MadeHere(FLinks.ItemAs<TLink>(Place))) {
        LeaveOut(*FLinks.ItemAs<TLink>(Place), Child, FieldName);
      } else if (Found) {
        TLink* Link = FLinks.ItemAs<TLink>(Place);
        Link->SetName(FieldName);
        Link->LoadFromTag(&Child);
      } else {
        if (ClassName.empty()) ClassName = LinkClassName;
        CreateLinkByClassAt(Child, ClassName, FieldName, {}, Place, &LinkClasses);
      }
    } else if (NameIs(Child.Name(), u"row")) {
      // One pass over the attributes (the first of a name counts, as a look-up finds it).
      const TQlXmlAttribute* ClassAttribute = nullptr;
      const TQlXmlAttribute* NameAttribute = nullptr;
      const TQlXmlAttribute* IdAttribute = nullptr;
      const TQlXmlAttribute* PropertyAttribute = nullptr;
      for (const TQlXmlAttribute* A : Own.Items()) {
        const WideStringView AttributeName = A->Name();
        const TQlXmlAttribute** Slot = NameIs(AttributeName, u"name")       ? &NameAttribute
                                       : NameIs(AttributeName, u"id")       ? &IdAttribute
                                       : NameIs(AttributeName, u"class")    ? &ClassAttribute
                                       : NameIs(AttributeName, u"property") ? &PropertyAttribute
                                                                      : nullptr;
        if (Slot && !*Slot) *Slot = A;
      }
      // The texts go into strings kept from row to row, whose room the next row reuses.
      const auto Assign = [](WideString& Text, const TQlXmlAttribute* A) {
        if (A) Text.assign(A->GetValueView());
        else Text.clear();
      };
      if (ClassAttribute) ClassName = ClassNameText(ClassAttribute->GetValue());
      else ClassName.clear();
      Assign(Name, NameAttribute);
      Assign(Id, IdAttribute);
      if (IsOlderRowLayout(Own)) {
        Name = Name.empty() ? Id : MakeLinkName(Id, Name);
        Id.clear();
      }
      Assign(Property, PropertyAttribute);
      // A row renamed after it was made stores the id it keeps; a property row's key is no id.
      if (Property.empty()) StoredId = Id;
      else StoredId.clear();
      if (!Property.empty()) {
        Id = MakeLinkName(Name, Property);
        Name = Property;
      }
      // Said as the file has it, not as the link class that would refuse the empty name.
      if (Name.empty()) throw Exception(Format(res::SRowWithoutName, {WideString(Child.Name())}));
      if (!ClassName.empty()) {
        CreateLinkByClassAt(Child, ClassAliasesOf(*this).Map(ClassName), Name, StoredId, -1, &LinkClasses);
      } else {
        const WideString& Key = Id.empty() ? Name : Id;
        bool Found;
        const int Place = SearchLinks(Key, Found);
        if (Found && MadeHere(FLinks.ItemAs<TLink>(Place))) {
          LeaveOut(*FLinks.ItemAs<TLink>(Place), Child, Name);
        } else if (Found) {
          TLink* Link = FLinks.ItemAs<TLink>(Place);
          Link->SetName(Name);
          Link->LoadFromTag(&Child);
        } else {
          ClassName = LinkClassName;
          GetLinkClassName(ClassName, Name);
          // The place searched for holds only for a link filed under the name it was searched by.
          CreateLinkByClassAt(Child, ClassName, Name, StoredId, &Key == &Name ? Place : -1, &LinkClasses);
        }
      }
      if (Document) NoteFolded(Name, Child);
      // Read for good: while the document loads, the element is freed now, while it is in the cache.
      XmlDoneWith(DoneRoot, Child);
    }
  }
}

WideString TItem::GetDefaultName() const { return {}; }
TLinkClass TItem::GetLinkClass() const { return &TStringLink::StaticClass(); }
WideString TItem::GetName() const { return FName; }

TDocument* TItem::GetDocument() const {
  const TNode* Node = GetOwnerNode();
  return Node ? Node->GetDocument() : nullptr;
}

TNode* TItem::GetOwnerNode() const { return nullptr; }
AnsiString TItem::GetTypeName() const { return {}; }
bool TItem::IsClassStored() const { return true; }
bool TItem::IsNameStored() const { return true; }
bool TItem::IsDummy() const { return false; }
bool TItem::IsCaseSensitive() const { return false; }

void TItem::SetName(const WideString& Value) {
  CheckName(ClassName(), Value);
  if (Value != FName) FName = Value;
}

WideString TItem::MakeLinkName(const WideString& Id, const WideString& /*Name*/) const { return Id; }
void TItem::GetLinkClassName(AnsiString& /*ClassName*/, const WideString& /*Name*/) const {}

void TItem::CollectRows(TRowList& RowList) {
  SortLinks();
  for (int I = 0; I < FLinks.Count(); ++I)
    if (TRow* Row = FLinks.ItemAs<TLink>(I)->GetRow()) RowList.Add(Row);
}

void TItem::RowChanged(TRow* /*Row*/) {}
void TItem::Invalidate() {}

void TItem::BeginScan() {
  FUnused = true;
  SortLinks();
  for (int I = 0; I < FProperties.Count(); ++I) FProperties.ItemAs<TProperty>(I)->BeginScan();
  for (int I = 0; I < FLinks.Count(); ++I) FLinks.ItemAs<TLink>(I)->BeginScan();
}

void TItem::EndScan() {
  if (FUnused) {
    if (FStatus != rsUnused) {
      FStatus = rsUnused;
      Changed();
    }
    FUnused = false;
  }
  SortLinks();
  for (int I = 0; I < FProperties.Count(); ++I) FProperties.ItemAs<TProperty>(I)->EndScan();
  for (int I = 0; I < FLinks.Count(); ++I) FLinks.ItemAs<TLink>(I)->EndScan();
}

void TItem::Loaded() {}
void TItem::AddXliffAttributes(TQlXmlAttributes& /*Attributes*/) const {}
void TItem::WriteXliffUnits(TXliffFile& /*Xliff*/) const {}

void TItem::ClearStatus(TRowStatuses Statuses) {
  if (Statuses.Contains(FStatus)) SetStatus(rsInUse);
  SortLinks();
  for (int I = 0; I < FLinks.Count(); ++I) FLinks.ItemAs<TLink>(I)->ClearStatus(Statuses);
}

void TItem::RemoveUnused() {
  SortLinks();
  // A link may free itself: walk from the end and re-check the bound.
  for (int I = FLinks.Count() - 1; I >= 0; --I) {
    if (I >= FLinks.Count()) continue;
    FLinks.ItemAs<TLink>(I)->RemoveIfUnused();
  }
}

void TItem::ClearContent() {
  SortLinks();
  for (int I = FLinks.Count() - 1; I >= 0; --I) {
    if (I >= FLinks.Count()) continue;
    auto* Link = FLinks.ItemAs<TLink>(I);
    if (!Link->IsClassStored()) continue;
    ExtractLinkAt(I);
    FLeavingLink = Link;
    delete Link;
    FLeavingLink = nullptr;
  }
  FStatus = rsNew;
}

void TItem::Validate(TValidator& /*Validator*/) {}
void TItem::FillPopupMenu(TQlPopupMenu& /*Menu*/) {}
void TItem::WriteXliff(TXliffFile& /*Xliff*/) const {}

void TItem::CheckName(const char* ClassName, const WideString& Name) {
  if (Name.empty()) throw Exception(Format(res::SNameCanNotBeNull, {ClassName}));
}

int TItem::CompareNames(WideStringView S1, WideStringView S2) const {
  const bool CaseSensitive = IsCaseSensitive();
  // Most names are plain ASCII and differ at the first level: no collator for those.
  if (int Result; PlainNameOrder(S1, S2, CaseSensitive, Result)) return Result;
  return CaseSensitive ? WideCompareStr(S1, S2) : WideCompareText(S1, S2);
}

void TItem::SetStatus(TRowStatus Value) {
  if (Value == FStatus) return;
  FStatus = Value;
  Changed();
  Invalidate();
}

void TItem::Changed() {
  if (TDocument* Document = GetDocument()) Document->MarkModified();
}

TLanguage* TItem::GetCurrentLanguage() const {
  const TDocument* Document = GetDocument();
  return Document ? Document->GetCurrentLanguage() : nullptr;
}

void TItem::MarkUsed() {
  FUnused = false;
  if (FStatus == rsUnused) SetStatus(rsInUse);
}

// --- properties ---

TProperty* TItem::GetProperty(int Index) const { return FProperties.ItemAs<TProperty>(Index); }

TProperty* TItem::FindProperty(const WideString& Name, const TQlClass* PropertyClass) const {
  int Low = 0, High = FProperties.Count() - 1;
  while (Low <= High) {
    const int Middle = Low + (High - Low) / 2;
    auto* Property = FProperties.ItemAs<TProperty>(Middle);
    const int C = CompareNames(Name, Property->GetName());
    if (C == 0) return !PropertyClass || Property->InheritsFrom(*PropertyClass) ? Property : nullptr;
    if (C < 0)
      High = Middle - 1;
    else
      Low = Middle + 1;
  }
  return nullptr;
}

// --- the places names took before ---

namespace {

// Every component of a class adds the same names in the same order to lists that hold the same
// names: the place a name took, between which two names, is kept for the next list of that many
// names. Where the list holds those two names side by side there, the name sorts between them
// again (the same collation and case rule), so it goes there without a search. One table a
// thread, a slot a (count, name), overwritten by the newest.
class TNamePlaces {
 public:
  // The remembered place of Name in the sorted List, else -1. NameAt(I) is the name of item I.
  template <class TNameAt>
  int Find(const TMyList& List, bool CaseSensitive, WideStringView Name, TNameAt NameAt) {
    if (FSlots.empty()) return -1;
    const int Count = List.Count();
    const TSlot& Slot = FSlots[SlotOf(Count, CaseSensitive, Name)];
    if (Slot.Count != Count || Slot.CaseSensitive != CaseSensitive || Slot.Lcid != SystemSettings().UserDefaultLcid ||
        !SameUnits(Slot.Name, Name))
      return -1;
    const int Place = Slot.Place;
    if (Place > 0 && !SameUnits(NameAt(Place - 1), Slot.Before)) return -1;
    if (Place < Count && !SameUnits(NameAt(Place), Slot.After)) return -1;
    return Place;
  }

  // Name has been searched for in List and goes to Place, strictly between its neighbours.
  template <class TNameAt>
  void Remember(const TMyList& List, bool CaseSensitive, WideStringView Name, int Place, TNameAt NameAt) {
    if (FSlots.empty()) FSlots.resize(SlotCount);
    const int Count = List.Count();
    TSlot& Slot = FSlots[SlotOf(Count, CaseSensitive, Name)];
    Slot.Count = Count;
    Slot.CaseSensitive = CaseSensitive;
    Slot.Lcid = SystemSettings().UserDefaultLcid;
    Slot.Place = Place;
    Slot.Name.assign(Name);
    Slot.Before.assign(Place > 0 ? NameAt(Place - 1) : WideStringView());
    Slot.After.assign(Place < Count ? NameAt(Place) : WideStringView());
  }

  void Forget() { FSlots.clear(); }

 private:
  static constexpr size_t SlotCount = 4096;
  struct TSlot {
    int Count = -1;
    int Place = 0;
    uint32_t Lcid = 0;
    bool CaseSensitive = false;
    WideString Name, Before, After;
  };

  static size_t SlotOf(int Count, bool CaseSensitive, WideStringView Name) {
    uint32_t Hash = 2166136261u ^ static_cast<uint32_t>(Count) ^ (CaseSensitive ? 0x9E3779B9u : 0u);
    for (const WideChar C : Name) Hash = (Hash ^ C) * 16777619u;
    return (Hash ^ (Hash >> 15)) & (SlotCount - 1);
  }

  std::vector<TSlot> FSlots;
};

TNamePlaces& PropertyPlaces() {
  thread_local TNamePlaces Places;
  return Places;
}

TNamePlaces& LinkPlaces() {
  thread_local TNamePlaces Places;
  return Places;
}

}  // namespace

void ForgetNamePlaces() {
  PropertyPlaces().Forget();
  LinkPlaces().Forget();
}

// One search finds both a duplicate and the place, in the order FindProperty searches (a
// component's constructors add dozens of properties each: most find their place remembered).
void TItem::AddProperty(TProperty* Property) {
  const WideString& Name = Property->GetName();
  const bool CaseSensitive = IsCaseSensitive();
  auto NameAt = [this](int Index) -> WideStringView { return FProperties.ItemAs<TProperty>(Index)->GetName(); };
  if (const int Place = PropertyPlaces().Find(FProperties, CaseSensitive, Name, NameAt); Place >= 0) {
    InsertSorted(FProperties, Place, Property);
    return;
  }
  int Low = 0, High = FProperties.Count() - 1;
  while (Low <= High) {
    const int Middle = Low + (High - Low) / 2;
    const int C = CompareNames(Name, FProperties.ItemAs<TProperty>(Middle)->GetName());
    if (C == 0) throw Exception(Format(res::SPropertyExists, {Name}));
    if (C < 0)
      High = Middle - 1;
    else
      Low = Middle + 1;
  }
  PropertyPlaces().Remember(FProperties, CaseSensitive, Name, Low, NameAt);
  InsertSorted(FProperties, Low, Property);
}

void TItem::RemoveProperty(TProperty* Property) { FProperties.Remove(Property); }

// --- the keys of the links while a TLinkKeyScope lives ---

namespace {
// The keys of a scope that ended, kept on the thread for the next one (T: the private TLinkKeys).
template <class T>
std::unique_ptr<T>& SpareLinkKeys() {
  thread_local std::unique_ptr<T> Spare;
  return Spare;
}
}  // namespace

TItem::TLinkKeyScope::TLinkKeyScope(TItem& Item) : FItem(Item) {
  if (FItem.FLinkKeys) return;  // an outer scope keeps them
  FItem.FLinkKeys = SpareLinkKeys<TLinkKeys>() ? std::move(SpareLinkKeys<TLinkKeys>()) : std::make_unique<TLinkKeys>();
  FItem.FLinkKeys->Refs.resize(static_cast<size_t>(FItem.FLinks.Count()));
  FItem.FLinkKeys->Sorted = FItem.FLinks.Count();
  FOwns = true;
}

TItem::TLinkKeyScope::~TLinkKeyScope() {
  if (!FOwns) return;
  FItem.SortLinks();
  std::unique_ptr<TLinkKeys> Keys = std::move(FItem.FLinkKeys);
  if (!Keys || Keys->Refs.capacity() > KeptLinkRoom || Keys->Arena.capacity() > KeptKeyBytes ||
      Keys->Slots.capacity() > KeptLinkRoom * 4)
    return;
  Keys->Refs.clear();
  Keys->Arena.clear();
  Keys->Sorted = 0;
  Keys->Slots.clear();
  Keys->HasPending = false;
  SpareLinkKeys<TLinkKeys>() = std::move(Keys);
}

namespace {

// Sort keys are short: eight bytes at a time (the last eight overlapping), mixed by multiplying.
size_t HashKey(std::string_view Key) {
  const char* Data = Key.data();
  const size_t Size = Key.size();
  uint64_t Hash = 0x9E3779B97F4A7C15ull ^ Size;
  auto Mix = [&Hash](uint64_t Word) {
    Hash = (Hash ^ Word) * 0xFF51AFD7ED558CCDull;
    Hash ^= Hash >> 32;
  };
  if (Size >= 8) {
    uint64_t Word;
    for (size_t I = 0; I + 8 < Size; I += 8) {
      std::memcpy(&Word, Data + I, 8);
      Mix(Word);
    }
    std::memcpy(&Word, Data + Size - 8, 8);
    Mix(Word);
  } else if (Size >= 4) {
    uint32_t Low, High;
    std::memcpy(&Low, Data, 4);
    std::memcpy(&High, Data + Size - 4, 4);
    Mix(static_cast<uint64_t>(High) << 32 | Low);
  } else if (Size > 0) {
    Mix(static_cast<uint64_t>(static_cast<uint8_t>(Data[0])) << 16 |
        static_cast<uint64_t>(static_cast<uint8_t>(Data[Size / 2])) << 8 | static_cast<uint8_t>(Data[Size - 1]));
  }
  return static_cast<size_t>(Hash);
}

// The first eight bytes of a key, zeros past its end, as a number: two keys whose numbers
// differ compare as their numbers do.
uint64_t KeyPrefix(std::string_view Key) {
  if constexpr (std::endian::native == std::endian::little) {
    if (Key.size() >= 8) {
      uint64_t Word;
      std::memcpy(&Word, Key.data(), 8);
      return __builtin_bswap64(Word);
    }
  }
  uint64_t Prefix = 0;
  const size_t Length = std::min<size_t>(Key.size(), 8);
  for (size_t I = 0; I < Length; ++I) Prefix |= static_cast<uint64_t>(static_cast<uint8_t>(Key[I])) << (56 - 8 * I);
  return Prefix;
}

// The same for a key inside a block that goes on to End: a short key is read with the bytes
// after it, which are then cleared.
uint64_t KeyPrefixIn(std::string_view Key, const char* End) {
  if constexpr (std::endian::native == std::endian::little) {
    if (Key.size() < 8 && !Key.empty() && End - Key.data() >= 8) {
      uint64_t Word;
      std::memcpy(&Word, Key.data(), 8);
      return __builtin_bswap64(Word) & (~uint64_t{0} << (64 - 8 * Key.size()));
    }
  }
  return KeyPrefix(Key);
}

// The place of a name among Count sorted ones, Compare(I) giving the name's order against the
// one at I (<0, 0, >0), or nullopt when it cannot tell. Names mostly come in order: one past the
// last ends the search at once. nullopt when a comparison the search needed could not be made.
template <class TCompare>
std::optional<int> SearchSortedPlace(int Count, TCompare Compare, bool& Found) {
  int Low = 0, High = Count - 1;
  if (High >= 0) {
    const std::optional<int> Last = Compare(High);
    if (Last && *Last > 0) return Count;
  }
  while (Low <= High) {
    const int Middle = Low + (High - Low) / 2;
    const std::optional<int> C = Compare(Middle);
    if (!C) return std::nullopt;
    if (*C == 0) {
      Found = true;
      return Middle;
    }
    if (*C < 0)
      High = Middle - 1;
    else
      Low = Middle + 1;
  }
  return Low;
}

}  // namespace

bool TItem::TLinkKeys::Store(const std::string& Made, TRef& Ref) {
  if (Arena.size() + Made.size() >= NotMade) return false;
  Ref = {static_cast<uint32_t>(Arena.size()), static_cast<uint32_t>(Made.size())};
  Arena += Made;
  return true;
}

// Slots come in pairs: the index of a waiting link + 1 (0 free) and the low half of its key's
// hash, which places the pair and, compared first, spares most key comparisons and every
// re-hash of a key when the table grows.
int TItem::TLinkKeys::FindWaiting(std::string_view Wanted) const {
  if (Slots.empty()) return -1;
  const uint32_t Hash = static_cast<uint32_t>(HashKey(Wanted));
  const size_t Mask = Slots.size() / 2 - 1;
  for (size_t S = Hash & Mask;; S = (S + 1) & Mask) {
    const uint32_t Slot = Slots[2 * S];
    if (Slot == 0) return -1;
    if (Slots[2 * S + 1] == Hash && Key(Refs[Slot - 1]) == Wanted) return static_cast<int>(Slot - 1);
  }
}

void TItem::TLinkKeys::AddWaiting(int Index) {
  const size_t Waiting = Refs.size() - static_cast<size_t>(Sorted);
  if (Slots.size() < Waiting * 4) {
    // Grows to twice the waiting links or more; the old pairs (one per key) move over as they are.
    size_t Size = 64;
    while (Size < Waiting * 2) Size *= 2;
    std::vector<uint32_t> Old(Size * 2, 0);
    Old.swap(Slots);
    const size_t Mask = Size - 1;
    for (size_t P = 0; P < Old.size(); P += 2) {
      if (Old[P] == 0) continue;
      size_t S = Old[P + 1] & Mask;
      while (Slots[2 * S] != 0) S = (S + 1) & Mask;
      Slots[2 * S] = Old[P];
      Slots[2 * S + 1] = Old[P + 1];
    }
  }
  // The later of equal names takes the slot: it is the one the sorted list puts first.
  const std::string_view Wanted = Key(Refs[static_cast<size_t>(Index)]);
  const uint32_t Hash = static_cast<uint32_t>(HashKey(Wanted));
  const size_t Mask = Slots.size() / 2 - 1;
  for (size_t S = Hash & Mask;; S = (S + 1) & Mask) {
    if (Slots[2 * S] == 0 || (Slots[2 * S + 1] == Hash && Key(Refs[Slots[2 * S] - 1]) == Wanted)) {
      Slots[2 * S] = static_cast<uint32_t>(Index + 1);
      Slots[2 * S + 1] = Hash;
      return;
    }
  }
}

// --- links ---

TLink* TItem::GetLink(int Index) const {
  SortLinks();
  return FLinks.ItemAs<TLink>(Index);
}

int TItem::SearchLinks(WideStringView Name, bool& Found) const {
  Found = false;
  const int Count = FLinks.Count();
  TLinkKeys* Keys = FLinkKeys && FLinkKeys->Refs.size() == static_cast<size_t>(Count) ? FLinkKeys.get() : nullptr;
  if (Keys) {
    // Names mostly come in order: past the last link the search would end at the end, unkeyed.
    if (Keys->Sorted == Count &&
        (Count == 0 || CompareNames(Name, FLinks.ItemAs<TLink>(Count - 1)->GetName()) > 0)) {
      Keys->HasPending = false;
      return Count;
    }
    // A name looked up and then added is keyed once.
    if (!Keys->HasPending || !SameUnits(Keys->PendingName, Name)) {
      Keys->HasPending = WideSortKey(Name, IsCaseSensitive(), Keys->Pending);
      if (Keys->HasPending) Keys->PendingName.assign(Name);
    }
    if (Keys->HasPending) {
      const std::string_view Key = Keys->Pending;
      if (Keys->Sorted < Count) {
        const int Waiting = Keys->FindWaiting(Key);
        if (Waiting >= 0) {
          Found = true;
          return Waiting;
        }
      }
      thread_local std::string Made;
      // The key of the sorted link at Index, made when first needed; false when it cannot be.
      auto KeyAt = [&](int Index, std::string_view& Result) {
        TLinkKeys::TRef& Ref = Keys->Refs[static_cast<size_t>(Index)];
        if (Ref.Length == TLinkKeys::NotMade &&
            (!WideSortKey(FLinks.ItemAs<TLink>(Index)->GetName(), IsCaseSensitive(), Made) || !Keys->Store(Made, Ref)))
          return false;
        Result = Keys->Key(Ref);
        return true;
      };
      const std::optional<int> Place = SearchSortedPlace(
          Keys->Sorted,
          [&](int Index) -> std::optional<int> {
            std::string_view Other;
            if (!KeyAt(Index, Other)) return std::nullopt;
            return Key.compare(Other);
          },
          Found);
      if (Place) return *Place;
      Keys->HasPending = false;
    }
    // Without keys the links are searched in their sorted order.
    SortLinks();
  }
  return *SearchSortedPlace(
      Count, [&](int Index) -> std::optional<int> { return CompareNames(Name, FLinks.ItemAs<TLink>(Index)->GetName()); },
      Found);
}

void TItem::SortLinks() const {
  TLinkKeys* Keys = FLinkKeys.get();
  const int Count = FLinks.Count();
  if (!Keys || Keys->Sorted >= Count) return;
  const int Sorted = Keys->Sorted;
  auto KeyOf = [Keys](int Index) { return Keys->Key(Keys->Refs[static_cast<size_t>(Index)]); };
  // The waiting links by key bytes alone: most pairs differ in their first eight bytes, the rest
  // compare whole keys.
  struct TKeyed {
    uint64_t Prefix;
    int Index;
  };
  std::vector<TKeyed> Keyed(static_cast<size_t>(Count - Sorted));
  // The bytes every waiting key begins with (names alike in their first characters) tell none
  // apart: the prefixes start after them.
  const std::string_view First = KeyOf(Sorted);
  size_t Common = First.size();
  for (int Index = Sorted + 1; Index < Count && Common > 0; ++Index) {
    const std::string_view Key = KeyOf(Index);
    const size_t Length = std::min(Common, Key.size());
    Common = static_cast<size_t>(std::mismatch(Key.begin(), Key.begin() + static_cast<std::ptrdiff_t>(Length), First.begin()).first -
                                 Key.begin());
  }
  const char* ArenaEnd = Keys->Arena.data() + Keys->Arena.size();
  for (size_t I = 0; I < Keyed.size(); ++I) {
    const int Index = Sorted + static_cast<int>(I);
    Keyed[I] = {KeyPrefixIn(KeyOf(Index).substr(Common), ArenaEnd), Index};
  }
  auto ByKey = [&KeyOf](const TKeyed& A, const TKeyed& B) {
    if (A.Prefix != B.Prefix) return A.Prefix < B.Prefix;
    const int C = KeyOf(A.Index).compare(KeyOf(B.Index));
    return C != 0 ? C < 0 : A.Index > B.Index;
  };
  if (Keyed.size() < 256) {
    std::sort(Keyed.begin(), Keyed.end(), ByKey);
  } else {
    // Many links (a scan's): by prefix eleven bits at a time from the last (the counts of every
    // digit taken in one pass), then runs of equal prefixes by their whole keys.
    constexpr int DigitBits = 11, Digits = (64 + DigitBits - 1) / DigitBits;
    constexpr uint64_t DigitMask = (uint64_t{1} << DigitBits) - 1;
    std::vector<uint32_t> Counts(static_cast<size_t>(Digits) << DigitBits, 0);
    for (const TKeyed& K : Keyed)
      for (int D = 0; D < Digits; ++D) ++Counts[(static_cast<size_t>(D) << DigitBits) + ((K.Prefix >> (D * DigitBits)) & DigitMask)];
    std::vector<TKeyed> Buffer(Keyed.size());
    for (int D = 0; D < Digits; ++D) {
      uint32_t* Count = Counts.data() + (static_cast<size_t>(D) << DigitBits);
      const int Shift = D * DigitBits;
      if (Count[(Keyed[0].Prefix >> Shift) & DigitMask] == Keyed.size()) continue;  // one digit for all
      uint32_t Start = 0;
      for (size_t I = 0; I <= DigitMask; ++I) Start += std::exchange(Count[I], Start);
      for (const TKeyed& K : Keyed) Buffer[Count[(K.Prefix >> Shift) & DigitMask]++] = K;
      Keyed.swap(Buffer);
    }
    for (size_t I = 0; I < Keyed.size();) {
      size_t J = I + 1;
      while (J < Keyed.size() && Keyed[J].Prefix == Keyed[I].Prefix) ++J;
      if (J - I > 1) std::sort(Keyed.begin() + static_cast<std::ptrdiff_t>(I), Keyed.begin() + static_cast<std::ptrdiff_t>(J), ByKey);
      I = J;
    }
  }
  thread_local std::string Made;
  // Is the sorted link at Index before the waiting link W? Keys made when first needed.
  auto Before = [&](int Index, int W) {
    TLinkKeys::TRef& Ref = Keys->Refs[static_cast<size_t>(Index)];
    if (Ref.Length == TLinkKeys::NotMade &&
        (!WideSortKey(FLinks.ItemAs<TLink>(Index)->GetName(), IsCaseSensitive(), Made) || !Keys->Store(Made, Ref)))
      return CompareNames(FLinks.ItemAs<TLink>(Index)->GetName(), FLinks.ItemAs<TLink>(W)->GetName()) < 0;
    return Keys->Key(Ref).compare(KeyOf(W)) < 0;
  };
  std::vector<TQlObject*> Items;
  std::vector<TLinkKeys::TRef> Refs;
  Items.reserve(static_cast<size_t>(Count));
  Refs.reserve(static_cast<size_t>(Count));
  auto Take = [&](int Index) {
    Items.push_back(FLinks.GetItem(Index));
    Refs.push_back(Keys->Refs[static_cast<size_t>(Index)]);
  };
  int From = 0;
  for (const TKeyed& K : Keyed) {
    const int W = K.Index;
    // Before the first sorted link that is not before it, as a search would have placed it. The
    // waiting links come in order, so that is mostly the first place left.
    int Low = From, High = Sorted;
    if (Low < High) {
      if (Before(Low, W))
        ++Low;
      else
        High = Low;
    }
    while (Low < High) {
      const int Middle = Low + (High - Low) / 2;
      if (Before(Middle, W))
        Low = Middle + 1;
      else
        High = Middle;
    }
    for (; From < Low; ++From) Take(From);
    Take(W);
  }
  for (; From < Sorted; ++From) Take(From);
  // The list keeps its capacity, so refilling it cannot fail half-way.
  const bool Owns = FLinks.Owns;
  FLinks.Owns = false;
  FLinks.Clear();
  FLinks.Sorted = false;
  for (TQlObject* Item : Items) FLinks.Add(Item);
  FLinks.Sorted = true;
  FLinks.Owns = Owns;
  Keys->Refs = std::move(Refs);
  Keys->Sorted = Count;
  Keys->Slots = {};
}

TLink* TItem::FindLink(WideStringView Name, TLinkClass LinkClass) const {
  bool Found;
  const int Index = SearchLinks(Name, Found);
  if (!Found) return nullptr;
  auto* Link = FLinks.ItemAs<TLink>(Index);
  return !LinkClass || Link->InheritsFrom(*LinkClass) ? Link : nullptr;
}

// One search finds both a duplicate and the place: a new link goes before an equal one.
void TItem::AddLink(TLink* Link) {
  // Without keys, a link a component's constructor adds mostly finds its place remembered.
  const bool Remembered = !FLinkKeys && Link != FPlacedLink;
  auto NameAt = [this](int Index) -> WideStringView { return FLinks.ItemAs<TLink>(Index)->GetName(); };
  if (Remembered) {
    if (const int Place = LinkPlaces().Find(FLinks, IsCaseSensitive(), Link->GetName(), NameAt); Place >= 0) {
      FPlacedLink = nullptr;
      InsertSorted(FLinks, Place, Link);
      return;
    }
  }
  bool Found = false;
  int Index = Link == FPlacedLink ? FPlacedIndex : SearchLinks(Link->GetName(), Found);
  FPlacedLink = nullptr;
  if (Remembered && !Found && !FLinkKeys) LinkPlaces().Remember(FLinks, IsCaseSensitive(), Link->GetName(), Index, NameAt);
  if (Found) {
    if (DebugLogRunning()) DebugLog(Format(res::SDuplicateLink, {Link->GetName()}), 3);
    // A second value of one name (two rows of it in the file) is told in the log the user reads,
    // named by its context. The empty link a component or item made for itself, which its stored
    // row then joins as the project is read, is the loader's way and stays in the debug log.
    if (!FLinks.ItemAs<TLink>(Index)->IsNull())
      ReadOf(*this).Log.Warning(Format(res::SDuplicateLink, {Link->GetContextPath()}));
  }
  const int Count = FLinks.Count();
  if (TLinkKeys* Keys = FLinkKeys.get(); Keys && Keys->Refs.size() == static_cast<size_t>(Count) && Keys->HasPending) {
    // The search keyed the name: the link goes to the end, in order or waiting to be sorted in.
    Keys->HasPending = false;
    TLinkKeys::TRef Ref;
    if (Keys->Store(Keys->Pending, Ref)) {
      Keys->Refs.push_back(Ref);
      FLinks.Sorted = false;
      FLinks.Add(Link);
      FLinks.Sorted = true;
      if (Keys->Sorted == Count && Index == Count && !Found)
        ++Keys->Sorted;
      else
        Keys->AddWaiting(Count);
      return;
    }
    // No room for more keys: the list goes on without them.
    SortLinks();
    FLinkKeys.reset();
    Index = SearchLinks(Link->GetName(), Found);
  }
  if (FLinkKeys) {
    // Its key is made when a search needs it.
    if (FLinkKeys->Refs.size() == static_cast<size_t>(Count)) {
      FLinkKeys->Refs.insert(FLinkKeys->Refs.begin() + Index, TLinkKeys::TRef{});
      ++FLinkKeys->Sorted;
    } else {
      FLinkKeys.reset();
    }
  }
  InsertSorted(FLinks, Index, Link);
}

void TItem::RemoveLink(TLink* Link) {
  if (!Link || Link == FLeavingLink) return;
  SortLinks();
  // Links mostly leave from the end (freeing a node's links, last first): search from there.
  for (int I = FLinks.Count() - 1; I >= 0; --I) {
    if (FLinks.GetItem(I) != Link) continue;
    ExtractLinkAt(I);
    return;
  }
}

// Index is a place in the sorted list: callers sort the waiting links in first.
TLink* TItem::ExtractLinkAt(int Index) {
  auto* Link = FLinks.ItemAs<TLink>(Index);
  if (FLinkKeys) {
    if (FLinkKeys->Refs.size() == static_cast<size_t>(FLinks.Count())) {
      FLinkKeys->Refs.erase(FLinkKeys->Refs.begin() + Index);
      --FLinkKeys->Sorted;
    } else {
      FLinkKeys.reset();
    }
  }
  const bool Owns = FLinks.Owns;
  FLinks.Owns = false;
  FLinks.Delete(Index);
  FLinks.Owns = Owns;
  return Link;
}

TLink* TItem::FindOrCreateLink(const WideString& Name, TLinkClass LinkClass) {
  bool Found;
  const int Index = SearchLinks(Name, Found);
  if (Found) {
    TLink* Link = FLinks.ItemAs<TLink>(Index);
    Link->MarkUsed();
    return Link;
  }
  if (!LinkClass) LinkClass = GetLinkClass();
  // Text links, the most made by far, are made without the factory and the cast.
  std::unique_ptr<TLink> Link =
      LinkClass == &TStringLink::StaticClass() ? QlCreate<TStringLink>() : QlCast<TLink>(LinkClass->Create());
  Link->SetName(Name);
  // One search serves both the look-up and the insert, unless the link stored another name.
  if (SameUnits(Link->GetName(), Name)) {
    FPlacedLink = Link.get();
    FPlacedIndex = Index;
  }
  Link->SetParent(this);
  FPlacedLink = nullptr;
  Link->SetClassStored(true);
  return Link.release();  // the link list holds it now
}

TStringLink* TItem::FindOrCreateStringLink(const WideString& Name) {
  TLink* Found = FindOrCreateLink(Name, &TStringLink::StaticClass());
  if (Found && &Found->ClassType() == &TStringLink::StaticClass()) return static_cast<TStringLink*>(Found);
  auto* Link = dynamic_cast<TStringLink*>(Found);
  if (!Link) throw EInvalidCast(res::SInvalidCast);
  return Link;
}

TStringLink* TItem::AppendStringLink(const WideString& Name) {
  // Waiting links would be passed over by a place at the end, and a key made for another name
  // would be taken for this one.
  SortLinks();
  if (FLinkKeys) FLinkKeys->HasPending = false;
  std::unique_ptr<TStringLink> Link = QlCreate<TStringLink>();
  Link->SetName(Name);
  FPlacedLink = Link.get();
  FPlacedIndex = FLinks.Count();
  Link->SetParent(this);
  FPlacedLink = nullptr;
  Link->SetClassStored(true);
  return Link.release();  // the link list holds it now
}

void TItem::ReserveLinks(size_t Count) {
  if (Count < static_cast<size_t>(INT_MAX - FLinks.Count())) FLinks.Reserve(FLinks.Count() + static_cast<int>(Count));
}

void TItem::AppendStringLinks(const WideStringView* Names, size_t Count, TStringLink** Links) {
  // Keys kept for the list follow each link, and a name SetName refuses fails as it would.
  bool OneByOne = FLinkKeys != nullptr;
  for (size_t I = 0; I < Count && !OneByOne; ++I) OneByOne = Names[I].empty();
  if (OneByOne) {
    for (size_t I = 0; I < Count; ++I) Links[I] = AppendStringLink(WideString(Names[I]));
    return;
  }
  if (Count == 0) return;
  SortLinks();
  ReserveLinks(Count);
  size_t Made = 0;
  FLinks.Sorted = false;  // appended, as InsertSorted does at the end
  try {
    for (; Made < Count; ++Made) {
      // As QlCreate makes it, without its call; cut from the thread's run here while it has room
      // (a granule to align the block included), else by the class's own new.
      void* Block = PoolRunHasRoom(sizeof(TStringLink) + sizeof(void*)) ? PoolCutFromRun<sizeof(TStringLink)>()
                                                                          : TStringLink::operator new(sizeof(TStringLink));
      std::unique_ptr<TStringLink> Link(::new (Block) TStringLink());
      Link->Initialize();
      // What SetName and SetParent give a link just made, placed at the end: the name is its id.
      Link->FName.Assign(Names[Made]);
      Link->FIdIsName = true;
      Link->FClassStored = true;
      FLinks.Append(Link.get());
      Link->FParent = this;
      Links[Made] = Link.release();  // the link list holds it now
    }
  } catch (...) {
    FLinks.Sorted = true;
    if (Made) Changed();
    throw;
  }
  FLinks.Sorted = true;
  Changed();
}

TStringLink* TItem::NewScannedLink(WideStringView Name) {
  // As AppendStringLinks makes each link, short of the list.
  void* Block = PoolRunHasRoom(sizeof(TStringLink) + sizeof(void*)) ? PoolCutFromRun<sizeof(TStringLink)>()
                                                                      : TStringLink::operator new(sizeof(TStringLink));
  std::unique_ptr<TStringLink> Link(::new (Block) TStringLink());
  Link->Initialize();
  Link->FName.Assign(Name);
  Link->FIdIsName = true;
  Link->FClassStored = true;
  Link->FParent = this;  // last: a link freed before it has no parent to leave
  return Link.release();
}

void TItem::PlaceScannedLinks(TStringLink* const* Links, size_t Count) {
  if (Count == 0) return;
  if (Count > static_cast<size_t>(INT_MAX - FLinks.Count())) throw std::bad_alloc();
  FLinks.Reserve(FLinks.Count() + static_cast<int>(Count));
  // Keys kept for the list would no longer be in step with it: the list goes on without them.
  if (FLinkKeys) {
    SortLinks();
    FLinkKeys.reset();
  }
  for (size_t I = 0; I < Count; ++I) FLinks.Append(Links[I]);  // into the room reserved
  Changed();
}

void TItem::DropScannedLink(TStringLink* Link) noexcept {
  FLeavingLink = Link;  // not in the list: its destructor's RemoveLink has nothing to search
  delete Link;
  FLeavingLink = nullptr;
}

TStringLink* TItem::SetStringLink(const WideString& Name, const WideString& Native) {
  TStringLink* Link = FindOrCreateStringLink(Name);
  Link->SetNative(Native);
  return Link;
}

TLink* TItem::CreateLinkByClass(const TQlXmlTag& Tag, const AnsiString& ClassName, const WideString& Name,
                                const WideString& Id) {
  return CreateLinkByClassAt(Tag, ClassName, Name, Id, -1, nullptr);
}

TLink* TItem::CreateLinkByClassAt(const TQlXmlTag& Tag, const AnsiString& ClassName, const WideString& Name,
                                  const WideString& Id, int Place, TLinkClassMemo* Classes) {
  std::unique_ptr<TQlObject> Object = CreateLinkObject(ClassName, Classes);
  // Nearly every link is a string link: known by its type alone, without a cast's search.
  std::unique_ptr<TLink> Owned;
  if (const TQlObject* Made = Object.get(); Made && typeid(*Made) == typeid(TStringLink))
    Owned.reset(static_cast<TStringLink*>(Object.release()));
  else Owned = QlCast<TLink>(std::move(Object));
  if (!Id.empty() && !SameUnits(Id, Name)) Owned->SetName(Id);
  Owned->SetName(Name);
  if (Place >= 0 && SameUnits(Owned->GetName(), Name)) {
    FPlacedLink = Owned.get();
    FPlacedIndex = Place;
  }
  Owned->SetParent(this);
  FPlacedLink = nullptr;
  Owned->SetClassStored(true);
  TLink* Link = Owned.release();  // the link list holds it now
  Link->LoadFromTag(&Tag);
  return Link;
}

void TItem::WriteXliffUnit(TXliffFile& Xliff, TLink* Link) const {
  if (!Link || Link->IsNull()) return;
  if (const TDocument* Document = GetDocument())
    if (!Document->GetDataTypes().Contains(Link->GetFieldClass())) return;
  const TField* Native = Link->GetNativeField();
  const TRow* Row = Link->GetRow();
  const TField* Translation = Link->GetTranslationValue();
  Xliff.WriteTransUnit(Link->GetName(), Native ? Native->GetText() : WideString(), Row ? Row->GetComment() : WideString(),
                       Translation && !Translation->IsNull() ? Translation->GetText() : WideString());
}

// --- TElement ---

// The links leave while GetOwnerNode still answers the element's node.
TElement::~TElement() { DestroyLinks(); }

void TElement::Assign(const TQlObject& Source) {
  TItem::Assign(Source);
  if (const auto* Element = dynamic_cast<const TElement*>(&Source)) FTypeName = Element->FTypeName;
}

void TElement::CollectRows(TRowList& RowList) {
  TItem::CollectRows(RowList);
  for (int I = 0; I < GetElementCount(); ++I)
    if (TElement* Child = GetElement(I)) Child->CollectRows(RowList);
}

void TElement::BeginScan() {
  TItem::BeginScan();
  for (int I = 0; I < GetElementCount(); ++I)
    if (TElement* Child = GetElement(I)) Child->BeginScan();
}

void TElement::EndScan() {
  TItem::EndScan();
  for (int I = 0; I < GetElementCount(); ++I)
    if (TElement* Child = GetElement(I)) Child->EndScan();
}

void TElement::Loaded() {
  TItem::Loaded();
  for (int I = 0; I < GetElementCount(); ++I)
    if (TElement* Child = GetElement(I)) Child->Loaded();
}

void TElement::ClearStatus(TRowStatuses Statuses) {
  TItem::ClearStatus(Statuses);
  for (int I = 0; I < GetElementCount(); ++I)
    if (TElement* Child = GetElement(I)) Child->ClearStatus(Statuses);
}

void TElement::RemoveUnused() {
  TItem::RemoveUnused();
  bool Freed = false;
  // An element's destructor leaves its parent's child list (the owner of the children keeps it).
  for (int I = GetElementCount() - 1; I >= 0; --I) {
    if (I >= GetElementCount()) continue;
    TElement* Child = GetElement(I);
    if (!Child) continue;
    if (Child->GetStatus() == rsUnused) {
      delete Child;
      Freed = true;
      Changed();
    } else {
      Child->RemoveUnused();
    }
  }
  if (Freed) Loaded();
}

void TElement::AddAttributes(TQlXmlAttributes& Attributes) const {
  TItem::AddAttributes(Attributes);
  Attributes.WriteString(u"type", AnsiToWide(FTypeName, 0), true, {});
}

void TElement::ReadFromTag(const TQlXmlTag& Tag) {
  TItem::ReadFromTag(Tag);
  // Older files name the type "source".
  const TQlXmlAttributes& Attributes = Tag.Attributes();
  const TQlXmlAttribute* Type = Attributes.Find(u"type");
  if (!Type) Type = Attributes.Find(u"source");
  FTypeName = Type ? WideToAnsi(Type->GetValue(), 0) : AnsiString();
}

bool TElement::IsTemporary() const { return false; }
int TElement::GetElementCount() const { return 0; }
TElement* TElement::GetElement(int /*Index*/) const { return nullptr; }

TTarget* TElement::GetTarget() const { return FNode ? FNode->GetTarget() : nullptr; }

void TElement::SetTypeName(const AnsiString& Value) {
  if (Value == FTypeName) return;
  FTypeName = Value;
  if (!IsTemporary()) Changed();
}

void TElement::SelectFirstShownRow() {
  TDocument* Document = GetDocument();
  if (!Document) return;
  TRowList Rows;
  CollectRows(Rows);
  for (int I = 0; I < Rows.GetCount(); ++I)
    if (Document->GotoRow(Rows.GetRow(I), false, 7, true)) return;
}

// --- TProperty ---

TProperty::~TProperty() {
  if (FParent) FParent->RemoveProperty(this);
}

void TProperty::Assign(const TQlObject& Source) {
  TQlObject::Assign(Source);
  if (const auto* Property = dynamic_cast<const TProperty*>(&Source)) {
    FNotify = Property->FNotify;
    FUnassigned = Property->FUnassigned;
    FName = Property->FName;
  }
}

int TProperty::Compare(const TQlObject& Obj) const {
  const auto* Property = dynamic_cast<const TProperty*>(&Obj);
  if (!Property) return 0;
  return FParent ? FParent->CompareNames(FName, Property->FName) : WideCompareText(FName, Property->FName);
}

void TProperty::SetName(WideString Value) {
  TItem::CheckName(ClassName(), Value);
  if (Value == FName) return;
  if (!FParent) {
    FName = std::move(Value);
    return;
  }
  FParent->RemoveProperty(this);
  const WideString Old = FName;
  FName = Value;
  try {
    FParent->AddProperty(this);
  } catch (...) {
    // Refused as a duplicate: the property keeps its old name and its place.
    FName = Old;
    FParent->AddProperty(this);
    throw;
  }
}

void TProperty::SetParent(TItem* Item) {
  CheckName();
  if (Item == FParent) return;
  if (FParent) FParent->RemoveProperty(this);
  FParent = Item;
  if (!Item) return;
  try {
    Item->AddProperty(this);
  } catch (...) {
    FParent = nullptr;  // not listed: the caller keeps it
    throw;
  }
}

void TProperty::CheckName() const {
  if (FName.empty()) throw Exception(Format(res::SNameIsEmpty, {ClassName()}));
}

WideString TProperty::GetFullName() const {
  if (FParent) {
    WideString ParentName = FParent->GetName();
    if (!ParentName.empty()) return ParentName + u"." + FName;
  }
  return FName;
}

WideString TProperty::GetXmlName() const {
  WideString Result = FName;
  for (WideChar& C : Result) C = static_cast<WideChar>(u_tolower(C));
  return Result;
}

void TProperty::Inherit(const TProperty& Source) {
  if (!FUnassigned) return;
  Assign(Source);
  FInherited = true;
}

void TProperty::Uninherit() {
  if (!FInherited) return;
  ResetValue();
  FUnassigned = true;
  FInherited = false;
}

void TProperty::BeginScan() {
  if (FInherited) Uninherit();
  FUnused = !FUnassigned;
}

void TProperty::EndScan() {
  if (FUnused) RestoreDefault();
  FUnused = false;
}

void TProperty::Changed() {
  if (OnChange) OnChange(this);
  if (FNotify && FParent) FParent->Changed();
}

}  // namespace ql
