#include "document/nodes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "core/confirmation.h"
#include "core/enum_names.h"
#include "core/format.h"
#include "core/popup_menu.h"
#include "core/task.h"
#include "core/translation_enums.h"
#include "core/xliff_types.h"
#include "core/xml_attribute_values.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/class_aliases.h"
#include "document/doc_common.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/editor_factories.h"
#include "document/links.h"
#include "document/pool_batch.h"
#include "document/project_stream.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/undo.h"
#include "document/validation.h"
#include "document/view_coupling.h"

namespace ql {

const TEnumNames& NodeStateNames() {
  static const TEnumNames Names{"nsExchange", "nsExport", "nsValidate"};
  return Names;
}

namespace {

void TaskStep() {
  if (TTask* Task = GlobalTask()) Task->Step();
}

// One update block around a walk over a subtree.
using TUpdateBlock = TDocumentUpdateBlock;

WideString StatesText(TNodeStates States) {
  WideString Result;
  for (int I = 0; I < NodeStateNames().Count(); ++I) {
    if (!States.Contains(static_cast<TNodeState>(I))) continue;
    if (!Result.empty()) Result += u',';
    Result += Utf8ToWide(NodeStateNames().NameOf(I));
  }
  return Result;
}

// Tokens separated by blanks and commas; words that name no state are passed over.
TNodeStates ParseStates(WideStringView Text) {
  TNodeStates States;
  size_t I = 0;
  while (I < Text.size()) {
    while (I < Text.size() && (Text[I] == u',' || IsXmlSpace(Text[I]))) ++I;
    const size_t Start = I;
    while (I < Text.size() && Text[I] != u',' && !IsXmlSpace(Text[I])) ++I;
    if (I == Start) continue;
    const int Ordinal = NodeStateNames().OrdinalOf(WideToUtf8(Text.substr(Start, I - Start)));
    if (Ordinal >= 0) States.Include(static_cast<TNodeState>(Ordinal));
  }
  return States;
}

// A fresh validation of every enabled type, in the validator's order, given the validator.
std::vector<std::unique_ptr<TValidation>> CreateEnabledValidations(TValidator& Validator) {
  std::vector<std::unique_ptr<TValidation>> Validations;
  for (int I = 0; I < Validator.GetTypeCount(); ++I) {
    const TValidationType* Type = Validator.GetType(I);
    if (!Type->Enabled || !Type->ValidationClass) continue;
    Validations.push_back(QlCast<TValidation>(Type->ValidationClass->Create()));
    Validations.back()->Validator = &Validator;
  }
  return Validations;
}

}  // namespace

// --- life ---

namespace {

// Counts the changes that can move a node under another target or document: a node joining or
// leaving a parent, made or beginning to be freed (while a node is freed its class, and so what
// its descendants find above them, is no longer the one it had).
std::atomic<uint64_t> TreeVersion{1};

void TreeChanged() { TreeVersion.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

// A node without child nodes lies on no other node's way up: only what it found itself is
// forgotten, and the rest of the tree keeps its answers (a load adds nodes by the thousand).
void TNode::TreeChangedAt() {
  if (FNodes.Count() > 0)
    TreeChanged();
  else
    FKnownTreeVersion = 0;
}

TNode::TNode() {
  FNodes.Owns = true;
  FNodes.Sorted = true;
}

void TNode::Initialize() {
  TItem::Initialize();
  TreeChangedAt();
  if (IsTemporary()) {
    SetStatusField(rsInUse);
    Links().Owns = false;
  }
}

// While a TChildOrderScope covers a node: its children by name, and how many at the end of its
// list wait to be sorted in.
struct TNode::TChildOrder {
  explicit TChildOrder(TChildOrderScope& Owner) : Scope(Owner) {}
  TChildOrderScope& Scope;
  int Waiting = 0;
  std::unordered_multimap<size_t, TNode*> Names;  // every child, by the NameHash of its name
};

TNode::~TNode() {
  TPoolFreeBatch Batch;  // the rows and links of the whole subtree go back to the pool together
  if (FChildOrder) {
    std::vector<TNode*>& Covered = FChildOrder->Scope.FCovered;
    Covered.erase(std::find(Covered.begin(), Covered.end(), this));
    FChildOrder.reset();  // the children leave through ClearNodes, in any order
  }
  TreeChangedAt();
  // The links leave first, while they can still reach this node's document and row list.
  DestroyLinks();
  ClearNodes();
  // Always leave a live parent that still lists this node: its list must not keep a freed node.
  if (FParent && !FLeavingParent) FParent->RemoveNode(this);
  FParent = nullptr;
  TreeChangedAt();
  FRows.clear();
  FRowHoles = 0;
  NativesChanged();
}

// --- inherited slots ---

void TNode::Assign(const TQlObject& Source) {
  TItem::Assign(Source);
  if (const auto* Node = dynamic_cast<const TNode*>(&Source)) {
    FEnabled = Node->FEnabled;
    FExpanded = Node->FExpanded;
    FPriority = Node->FPriority;
    FStates = Node->FStates;
  }
}

WideString TNode::GetElementName() const { return u"node"; }

void TNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TItem::WriteAttributes(Attributes);
  Attributes.WriteBoolean(u"enabled", FEnabled, true, true);
  Attributes.WriteInteger(u"priority", FPriority, true, tpNormal);
  Attributes.WriteInteger(u"defaultmaxchars", FDefaultMaxChars, true, 0);
  Attributes.WriteString(u"states", StatesText(FStates), true, {});
}

void TNode::WriteChildren(TQlXmlFile& XmlFile) const {
  TItem::WriteChildren(XmlFile);
  for (int I = 0; I < FNodes.Count(); ++I) {
    const auto* Child = Nodes().ItemAs<TNode>(I);
    if (Child->IsStored()) Child->SaveToXml(XmlFile);
  }
  if (const TElement* Root = GetRootElement()) {
    if (!Root->GetElementName().empty())
      Root->SaveToXml(XmlFile);
    else
      Root->WriteChildren(XmlFile);
  }
  TaskStep();
}

// The item reader takes "name" as it stands. A node in a list keeps the name it is filed under:
// the reader that made it named it from the same attribute, unless the node's own reader has
// renamed it since (a storage target names itself after its file, as saving does again). A raw
// change would leave the parent's list out of order.
void TNode::ReadItemPart(const TQlXmlTag& Tag, const TQlXmlTag* DoneRoot) {
  // Mostly the attribute holds the very name the node is filed under: no copy of it is needed.
  const TQlXmlAttribute* Stored = Tag.Attributes().Find(u"name");
  if (Stored && !GetNameField().empty() && Stored->GetValueView() == GetNameField()) {
    ReadItem(Tag, DoneRoot);
    if (FParent && GetNameField() != Stored->GetValueView()) SetNameField(WideString(Stored->GetValueView()));
    return;
  }
  const WideString Filed = GetNameField();
  ReadItem(Tag, DoneRoot);
  if (FParent && !Filed.empty()) SetNameField(Filed);
}

void TNode::ReadFromTag(const TQlXmlTag& Tag) {
  const TProjectRead Read = ReadOf(*this);
  Read.TellTexts(Tag);
  ClearContent();
  // Each stored row comes back bound to this node: room for them all at once, one per child of
  // the element (counting the rows would meet every child cold before it is read); what the
  // other children took is given back once the rows are in.
  FRows.reserve(FRows.size() + Tag.Children().size());
  // A root element may read this element again; without one its rows are read only here, and
  // each row's element is freed as soon as it is read (a node read from a stream holds its rows'
  // elements whole until then, long texts too).
  ReadItemPart(Tag, GetRootElement() ? nullptr : Read.Streaming() ? &Tag : Read.Tree);
  if (FRows.capacity() - FRows.size() > FRows.size() / 8 + 8) FRows.shrink_to_fit();
  // Mostly absent: found in one pass.
  static constexpr WideStringView Names[] = {u"enabled", u"priority", u"defaultmaxchars", u"states"};
  const TQlXmlAttribute* Found[std::size(Names)];
  Tag.Attributes().FindEach(Names, Found);
  FEnabled = XmlBooleanValue(Found[0], true);
  FPriority = static_cast<TTranslationPriority>(XmlEnumValue(Found[1], TranslationPriorityNames(), tpNormal));
  FDefaultMaxChars = static_cast<int32_t>(
      std::clamp<int64_t>(Found[2] ? Found[2]->GetAsInt64() : 0, INT32_MIN, INT32_MAX));
  FStates = ParseStates(Found[3] ? Found[3]->GetValueView() : WideStringView());

  // Nodes mostly share a class: the last class text, its alias and the class it named are kept
  // from one child to the next, for the whole load where there is one.
  TNodeClasses OwnClasses;
  TNodeClasses& Classes = Read.NodeClasses ? *Read.NodeClasses : OwnClasses;
  TProjectStream* const Stream = Read.StreamOf(Tag);
  // A second node of a name says where the first began, where lines are told.
  TChildReading Children{Read, Stream, res::SSecondNode, false};
  // Pulled: the child's start tag just taken from the stream, its content not yet read.
  const auto ReadChild = [&](const TQlXmlTag& ChildTag, TQlXmlTag* Pulled) {
    // Both in one pass over the attributes; the tag outlives its reading.
    static constexpr WideStringView ChildNames[] = {u"class", u"name"};
    const TQlXmlAttribute* ClassAndName[std::size(ChildNames)];
    ChildTag.Attributes().FindEach(ChildNames, ClassAndName);
    const WideStringView ClassText = ClassAndName[0] ? ClassAndName[0]->GetValueView() : WideStringView();
    const WideStringView Name = ClassAndName[1] ? ClassAndName[1]->GetValueView() : WideStringView();
    const TTarget* Target = GetTarget();
    if (ClassText.empty()) {  // the element and its subtree are passed over, and the user told
      if (Pulled) Stream->Whole(*Pulled);
      Read.Log.Warning(
          Format(res::SNodeWithoutClass, {Name, Read.NearLine(ChildTag), Target ? Target->GetNameField() : GetNameField()}));
      return;
    }
    const TClassList& Aliases = ClassAliasesOf(*this);
    if (Classes.Alias.empty() || Classes.Aliases != &Aliases || ClassText != Classes.ClassText) {
      Classes.Alias = Aliases.Map(WideToUtf8(ClassText));
      Classes.ClassText = ClassText;
      Classes.Aliases = &Aliases;
    }
    AnsiString ClassName = Classes.Alias;
    MapChildClassName(ClassName, Name, ChildTag);
    if (!Classes.Class || ClassName != Classes.ClassName) {
      Classes.Class = nullptr;
      Classes.Class = &ClassRegistry().Get(ClassName);
      Classes.ClassName = ClassName;
    }
    std::unique_ptr<TNode> Owned = QlCast<TNode>(Classes.Class->Create());
    // Targets belong to the document only: one below a node would be written as a "target"
    // element, which no node reads back, and would take the rows below it from their target.
    if (Owned->InheritsFrom(TTarget::StaticClass())) throw EInvalidCast(res::SInvalidCast);  // as FindAncestors tells one
    const auto What = [&] { return Format(res::SNodeOfTarget, {Name, Target ? Target->GetNameField() : GetNameField()}); };
    ReadChildOfClass(std::move(Owned), ChildTag, Pulled, Name, Children, What);
  };
  for (const auto& ChildPtr : Tag.Children())
    if ((ChildPtr->Kind == xkElement || ChildPtr->Kind == xkEmptyElement) && NameIs(ChildPtr->Name(), u"node"))
      ReadChild(*ChildPtr, nullptr);
  // Read element by element, the nodes come one at a time; the root element, read below, joins
  // the element. Anything else after them was written by hand: the rows and what a node's own
  // reader took before this one ran have been read without it.
  if (Stream) {
    const TElement* Root = GetRootElement();
    while (std::unique_ptr<TQlXmlTag> Next = Stream->Next(Tag)) {
      if (NameIs(Next->Name(), u"node"))
        ReadChild(*Next, Next.get());
      else if (Root && !Root->GetElementName().empty() && Next->Name() == Root->GetElementName())
        Stream->Keep(Tag, std::move(Next));
      else
        throw ETreeNeeded();
    }
  }

  if (TElement* Root = GetRootElement()) Root->LoadFromXml(&Tag, Root->GetElementName());
  // Read element by element, the reader reports the progress.
  if (TTask* Task = Read.Log.Task(); Task && !Read.Streaming()) Task->SetSubStep(Tag.Ordinal);
}

void TNode::ReadChildOfClass(std::unique_ptr<TNode> Owned, const TQlXmlTag& ChildTag, TQlXmlTag* Pulled,
                             WideStringView Name, TChildReading& Reading, const TLazyText& What,
                             const TLazyText* NotReadWhat) {
  const TProjectRead& Read = Reading.Read;
  const auto NotRead = [&] {
    WideString Named = NotReadWhat ? (*NotReadWhat)() : WideString();
    RaiseElementNotRead(Read, Named.empty() ? What() : Named, ChildTag);
  };
  // Named before it joins the list, so that it is filed once (a duplicate name is refused by
  // SetParent, and the child is freed here).
  try {
    if (!Name.empty()) Owned->NameUnfiled(WideString(Name));
    try {
      Owned->SetParent(this);
    } catch (const Exception& E) {
      const auto* First = Reading.FindPlace([&](const TNode& Seen) {
        const WideString& Filed = Seen.GetNameField();
        return Filed == Name || WideCompareText(Filed, Name) == 0;
      });
      if (Name.empty() || !First) throw;
      const WideString FirstLine = Read.PlaceNearLine(First->second);
      throw Exception(E.Message() + Format(Reading.SecondOfName, {Name}) +
                      (FirstLine.empty() ? WideString() : Format(res::SFirstTargetAt, {FirstLine})));
    }
  } catch (...) {
    NotRead();
  }
  TNode* Child = Owned.release();  // the child list holds it now
  // Where it begins is told only when a second child of its name comes.
  if (const int32_t Place = Read.NearPlace(ChildTag); !Name.empty() && (Place > 0 || Reading.WithoutLines))
    Reading.Remember(Child, Place);
  try {
    Read.TellAttributesTwice(ChildTag, What);
    const bool Streamed = Pulled && Reading.Stream->ReadHead(*Pulled, u"node", Child->ReadsRowsInTurn());
    Child->LoadFromTag(&ChildTag);
    if (Streamed) Reading.Stream->Close(ChildTag);
    if (Child->GetNameField().empty()) {
      const WideString DefaultName = Child->GetDefaultName();
      if (DefaultName.empty()) throw Exception(Format(res::SNameMustBeGiven, {Child->ClassName()}));
      Child->SetName(DefaultName);
    }
  } catch (...) {
    // A child that goes is no first child of its name for the ones after it.
    Reading.Forget(Child);
    DiscardChild(Child);
    // A head read in turn is read to its end first: a fault of the file in it is told instead,
    // as it would be where the head is read before its readers run.
    if (Pulled) Reading.Stream->FinishHead(ChildTag);
    NotRead();
  }
}

WideString TNode::GetName() const { return GetPath(GetDocument()); }

TDocument* TNode::GetDocument() const {
  if (FKnownTreeVersion != TreeVersion.load(std::memory_order_relaxed)) FindAncestors();
  return FKnownDocument;
}

void TNode::FindAncestors() const {
  const uint64_t Version = TreeVersion.load(std::memory_order_relaxed);
  TTarget* Target = nullptr;
  TDocument* Document = nullptr;
  for (const TNode* Node = this; Node; Node = Node->FParent) {
    // An ancestor that has found them since the last change answers for the rest of the way.
    if (Node != this && Node->FKnownTreeVersion == Version) {
      Target = Node->FKnownTarget;
      Document = Node->FKnownDocument;
      break;
    }
    if (Node->InheritsFrom(TTarget::StaticClass())) {
      Target = static_cast<TTarget*>(const_cast<TNode*>(Node));
      Document = Target->GetDocument();
      break;
    }
  }
  FKnownTarget = Target;
  FKnownDocument = Document;
  FKnownTreeVersion = Version;
}

TNode* TNode::GetOwnerNode() const { return const_cast<TNode*>(this); }

void TNode::NameUnfiled(WideString&& Value) {
  if (FParent) return SetName(Value);
  CheckName(ClassName(), Value);
  SetNameField(std::move(Value));
}

void TNode::SetName(const WideString& Value) {
  CheckName(ClassName(), Value);
  if (Value == GetNameField()) return;
  if (!FParent) {
    SetNameField(Value);
    return;
  }
  TNode* Parent = FParent;
  Parent->RemoveNode(this);
  const WideString Old = GetNameField();
  SetNameField(Value);
  try {
    Parent->AddNode(this);
  } catch (...) {
    // Refused as a duplicate: the node keeps its old name and its place, so it stays owned.
    SetNameField(Old);
    Parent->AddNode(this);
    throw;
  }
}

void TNode::Invalidate() {
  if (TDocument* Document = GetDocument()) Document->InvalidateTree();
}

void TNode::BeginScan() {
  TItem::BeginScan();
  for (int I = FNodes.Count() - 1; I >= 0; --I) {
    auto* Child = Nodes().ItemAs<TNode>(I);
    if (Child->IsTemporary())
      FreeChildAt(I);
    else
      Child->BeginScan();
  }
  RenumberUnlessBusy();
  if (TElement* Root = GetRootElement()) Root->BeginScan();
  TaskStep();
}

void TNode::EndScan() {
  TItem::EndScan();
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->EndScan();
  if (TElement* Root = GetRootElement()) {
    Root->MarkUsed();
    Root->EndScan();
  }
  TaskStep();
}

void TNode::Loaded() {
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->Loaded();
  if (TElement* Root = GetRootElement()) Root->Loaded();
  TaskStep();
}

void TNode::AddXliffAttributes(TQlXmlAttributes& Attributes) const {
  Attributes.WriteString(u"id", GetNameField(), true, {});
  Attributes.WriteString(u"datatype", Utf8ToWide(GetXliffDataType()), true, {});
}

void TNode::WriteXliffUnits(TXliffFile& Xliff) const {
  for (int I = 0; I < GetLinkCount(); ++I) {
    TLink* Link = GetLink(I);
    if (Link->IsStringLink()) WriteXliffUnit(Xliff, Link);
  }
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->WriteXliff(Xliff);
  if (const TElement* Root = GetRootElement()) Root->WriteXliff(Xliff);
}

void TNode::ClearStatus(TRowStatuses Statuses) {
  TItem::ClearStatus(Statuses);
  for (size_t I = 0; I < FRows.size(); ++I)
    if (TRow* Row = FRows[I]) Row->ClearStatus(Statuses);
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->ClearStatus(Statuses);
  if (TElement* Root = GetRootElement()) Root->ClearStatus(Statuses);
}

void TNode::RemoveUnused() {
  TItem::RemoveUnused();
  for (int I = FNodes.Count() - 1; I >= 0; --I) {
    if (I >= FNodes.Count()) continue;
    auto* Child = Nodes().ItemAs<TNode>(I);
    if (Child->GetStatus() == rsUnused) {
      FreeChildAt(I);
      Changed();
    } else {
      Child->RemoveUnused();
    }
  }
  RenumberUnlessBusy();
  if (TElement* Root = GetRootElement()) Root->RemoveUnused();
}

void TNode::ClearContent() {
  TItem::ClearContent();
  FRows.clear();
  FRowHoles = 0;
  NativesChanged();
  ClearNodes();
}

void TNode::Validate(TValidator& Validator) {
  TaskStep();
  if (IsTemporary()) return;
  for (const auto& Validation : CreateEnabledValidations(Validator)) Validation->ValidateNode(*this);
  if (!FRows.empty()) {
    // One instance of each enabled type checks all rows of the node: a check keeps no state from
    // one row to the next (each result is a clone), and a project has rows by the hundred thousand.
    const std::vector<std::unique_ptr<TValidation>> RowValidations = CreateEnabledValidations(Validator);
    for (size_t I = 0; I < FRows.size(); ++I) {
      TRow* Row = FRows[I];
      if (!Row) continue;
      for (const auto& Validation : RowValidations) Validation->ValidateRow(*Row);
    }
  }
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->Validate(Validator);
}

void TNode::FillPopupMenu(TQlPopupMenu& Menu) {
  TItem::FillPopupMenu(Menu);
  TDocument* Document = GetDocument();
  if (!Document || !Document->GetExchanged()) {
    // The properties dialog belongs to the user interface, which replaces this handler.
    if (GetDialogClass()) Menu.AddItem(res::SMenuProperties, "NodeProperties", nullptr);
    if (GetStatus() == rsNew)
      Menu.AddItem(res::SMenuClearNewStatus, "NodeClearNewStatus", [this](TQlMenuItem&) { ClearNewStatus(); });
    Menu.BeginSubMenu(res::SMenuStatus, "NodeStatus");
    for (int Status = rsNew; Status <= rsChanged; ++Status)
      Menu.AddItem(RowStatusTexts[Status], {},
                   [this](TQlMenuItem& Sender) { SetStatusAllCommand(static_cast<TRowStatus>(Sender.Tag)); },
                   Status != rsUnused, Status == GetStatus(), false, Status);
    Menu.EndSubMenu();
    Menu.BeginSubMenu(res::SMenuPriority, "NodePriority");
    for (int Priority = tpLow; Priority <= tpHigh; ++Priority)
      Menu.AddItem(TranslationPriorityTexts[Priority], {},
                   [this](TQlMenuItem& Sender) { SetPriority(static_cast<TTranslationPriority>(Sender.Tag)); }, true,
                   Priority == GetPriority(), false, Priority);
    Menu.EndSubMenu();
    Menu.AddItem(res::SMenuDoNotTranslate, "NodeDoNotTranslate", [this](TQlMenuItem&) { SetEnabledAll(!GetEnabled()); },
                 true, !GetEnabled());
  }
  Menu.AddSeparator();
  Menu.AddItem(res::SMenuExpandAll, "NodeExpandAll", [this](TQlMenuItem&) { ExpandAll(true); });
  Menu.AddItem(res::SMenuCollapseAll, "NodeCollapseAll", [this](TQlMenuItem&) { CollapseAll(true); });
  Menu.AddSeparator();
  // Both run over the subtree in one update block; the grid then shows the changed rows.
  const auto RunOverTree = [this](WideStringView Question, void (TNode::*Command)()) {
    if (!ConfirmDlg(WideString(Question))) return;
    TDocument* Owner = GetDocument();
    {
      TUpdateBlock Block(Owner, true);
      (this->*Command)();
    }
    if (Owner) {
      Owner->ReloadGrid();
      Owner->InvalidateView();
    }
  };
  Menu.AddItem(res::SMenuTrimTranslations, "NodeTrimTranslations",
               [RunOverTree](TQlMenuItem&) { RunOverTree(res::SConfirmTrimTranslations, &TNode::TrimTranslations); });
  if (HasBounds())
    Menu.AddItem(res::SMenuRevertBounds, "NodeRevertBounds",
                 [RunOverTree](TQlMenuItem&) { RunOverTree(res::SConfirmRevertAll, &TNode::RevertBounds); });
}

void TNode::WriteXliff(TXliffFile& Xliff) const {
  TQlXmlAttributes Attributes;
  AddXliffAttributes(Attributes);
  Xliff.BeginGroup(Attributes);
  WriteXliffUnits(Xliff);
  Xliff.EndGroup();
}

// --- new virtual operations ---

WideString TNode::GetCaption() const { return GetNameField(); }
TElement* TNode::GetRootElement() const { return nullptr; }
WideString TNode::GetShortName() const { return GetNameField(); }
bool TNode::IsStored() const { return !IsTemporary(); }
int32_t TNode::GetTextColor() const { return 0; }

const TQlClass* TNode::GetDialogClass() const { return ClassRegistry().Find(AnsiString(ClassName()) + "Dialog"); }

bool TNode::HasBounds() const { return false; }
bool TNode::IsTemporary() const { return false; }
bool TNode::UsesInPath(const TNode* /*Ancestor*/) const { return true; }
void TNode::MapChildClassName(AnsiString& /*ClassName*/, WideStringView /*Name*/, const TQlXmlTag& /*Tag*/) {}
void TNode::Activate() {}
void TNode::Deactivate() {}
void TNode::ParentChanged() {}

void TNode::CountBeginScanSteps(int& Count) const {
  ++Count;
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->CountBeginScanSteps(Count);
}

void TNode::CountEndScanSteps(int& Count) const {
  ++Count;
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->CountEndScanSteps(Count);
}

bool TNode::IsCompatible(const TNode& /*Other*/) const { return true; }
TNodeEditor* TNode::CreateEditor(void* Parent) { return CreateRegisteredEditor(*this, Parent); }

// --- tree ---

TNode* TNode::GetNode(int Index) const { return Nodes().ItemAs<TNode>(Index); }

TTarget* TNode::GetTarget() const {
  if (FKnownTreeVersion != TreeVersion.load(std::memory_order_relaxed)) FindAncestors();
  return FKnownTarget;
}

void TNode::SetParent(TNode* Node) {
  if (Node == FParent) return;
  if (FParent) FParent->RemoveNode(this);
  FParent = Node;
  TreeChangedAt();
  NativesChanged();
  if (Node) {
    try {
      Node->AddNode(this);
    } catch (...) {
      FParent = nullptr;  // not attached: the caller keeps the node
      TreeChangedAt();
      throw;
    }
  }
  ParentChanged();
  if (!IsTemporary()) Changed();
  if (const TDocument* Document = GetDocument())
    if (INodeTreeView* Tree = Document->GetNodeTree()) Tree->UpdateContentWidth();
}

TNode* TNode::FindNode(const WideString& Name, TNodeClass NodeClass, bool Recursive) const {
  TNode* Match = nullptr;
  if (FChildOrder) {
    Match = FindIndexedChild(Name);
  } else {
    int Low = 0, High = FNodes.Count() - 1;
    // Names mostly come in order: past the last child the search would find none.
    if (High >= 0 && CompareNames(Name, FNodes.ItemAs<TNode>(High)->GetNameField()) > 0) Low = High + 1;
    while (Low <= High) {
      const int Middle = Low + (High - Low) / 2;
      auto* Child = FNodes.ItemAs<TNode>(Middle);
      const int C = CompareNames(Name, Child->GetNameField());
      if (C == 0) {
        Match = Child;
        break;
      }
      if (C < 0)
        High = Middle - 1;
      else
        Low = Middle + 1;
    }
  }
  // A match of another class ends the search at this level.
  if (Match && (!NodeClass || Match->InheritsFrom(*NodeClass))) return Match;
  if (Recursive) {
    for (int I = 0; I < FNodes.Count(); ++I)
      if (TNode* Found = Nodes().ItemAs<TNode>(I)->FindNode(Name, NodeClass, true)) return Found;
  }
  return nullptr;
}

TNode* TNode::FindIndexedChild(const WideString& Name) const {
  const auto [First, Last] = FChildOrder->Names.equal_range(NameHash(Name, IsCaseSensitive()));
  for (auto It = First; It != Last; ++It) {
    const WideString& Other = It->second->GetNameField();
    // The same units are the same name; others of the same hash are asked the collation.
    if (Other == Name || CompareNames(Name, Other) == 0) return It->second;
  }
  return nullptr;
}

TNode* TNode::FindOrCreateNode(const WideString& Name, TNodeClass NodeClass) {
  if (TNode* Found = FindNode(Name, NodeClass, false)) {
    Found->MarkUsed();
    return Found;
  }
  if (!NodeClass) throw EInvalidCast(res::SInvalidCast);
  std::unique_ptr<TNode> Owned = QlCast<TNode>(NodeClass->Create());
  // Named before it joins: one sorted insertion, not an insertion under no name and a move.
  Owned->SetName(Name);
  Owned->SetParent(this);
  return Owned.release();  // the child list holds it now
}

void TNode::AddNode(TNode* Node) {
  NativesChanged();
  const int Count = FNodes.Count();
  const bool SameOrder = Node->IsCaseSensitive() == IsCaseSensitive();
  // A name past the last child's, as a file stores its nodes, is no duplicate and goes to the
  // end: one comparison, when the child compares names as this node does.
  if (Count > 0 && SameOrder && (!FChildOrder || FChildOrder->Waiting == 0) &&
      CompareNames(Node->GetNameField(), FNodes.ItemAs<TNode>(Count - 1)->GetNameField()) > 0) {
    InsertSorted(FNodes, Count, Node);
    IndexJoined(Node, Count);
    Node->FIndex = Count;
    RenumberUnlessBusy();
    return;
  }
  if (FindNode(Node->GetNameField(), nullptr, false))
    throw Exception(Format(res::SNodeExists, {GetNameField(), Node->GetNameField()}));
  if (Count > 0 && SameOrder && DefersChildren()) {
    // Out of order under a scope: it waits at the end, and its index settles when it is sorted in.
    InsertSorted(FNodes, Count, Node);
    IndexJoined(Node, Count);
    ++FChildOrder->Waiting;
    Node->FIndex = Count;
    return;
  }
  SortChildren();
  // A name past the last child's goes to the end, where the sorted insertion would put it.
  if (Count == 0 || Node->Compare(*FNodes.GetItem(Count - 1)) > 0) {
    InsertSorted(FNodes, Count, Node);
    Node->FIndex = Count;
  } else if (FNodes.Sorted) {
    // Its sorted place, before an equal name, as the list's own search by Compare finds it: the
    // children are all items, whose Compare compares the names (here without a cast each time).
    int Low = 0, High = Count - 1;
    while (Low <= High) {
      const int Middle = Low + (High - Low) / 2;
      const TQlObject* Other = FNodes.GetItem(Middle);
      const int C = Other ? Node->CompareNames(Node->GetNameField(), static_cast<const TItem*>(Other)->GetNameField()) : 1;
      if (C == 0) {
        Low = Middle;
        break;
      }
      if (C < 0)
        High = Middle - 1;
      else
        Low = Middle + 1;
    }
    InsertSorted(FNodes, Low, Node);
    Node->FIndex = Low;
  } else {
    Node->FIndex = FNodes.Add(Node);
  }
  IndexJoined(Node, Node->FIndex);
  RenumberUnlessBusy();
}

void TNode::RemoveNode(TNode* Node) {
  NativesChanged();
  SortChildren();
  if (FNodes.Remove(Node) < 0) return;
  UnindexChild(Node);
  Node->FIndex = -1;
  RenumberUnlessBusy();
}

bool TNode::DefersChildren() {
  if (FChildOrder) return true;
  for (const TNode* Above = FParent; Above; Above = Above->FParent) {
    if (!Above->FChildOrder) continue;
    TChildOrderScope& Scope = Above->FChildOrder->Scope;
    Scope.FCovered.reserve(Scope.FCovered.size() + 1);
    auto Order = std::make_unique<TChildOrder>(Scope);
    IndexChildren(*Order);
    FChildOrder = std::move(Order);
    Scope.FCovered.push_back(this);
    return true;
  }
  return false;
}

void TNode::IndexChildren(TChildOrder& Order) const {
  Order.Names.reserve(static_cast<size_t>(FNodes.Count()));
  for (int I = 0; I < FNodes.Count(); ++I) {
    TNode* Child = FNodes.ItemAs<TNode>(I);
    Order.Names.emplace(NameHash(Child->GetNameField(), IsCaseSensitive()), Child);
  }
}

// A child that has just joined the list at Index is found by name too, or leaves it again.
void TNode::IndexJoined(TNode* Child, int Index) {
  if (!FChildOrder) return;
  try {
    FChildOrder->Names.emplace(NameHash(Child->GetNameField(), IsCaseSensitive()), Child);
  } catch (...) {
    FNodes.Owns = false;  // not attached: the caller keeps the node
    FNodes.Delete(Index);
    FNodes.Owns = true;
    throw;
  }
}

void TNode::UnindexChild(TNode* Child) {
  if (!FChildOrder) return;
  const auto [First, Last] = FChildOrder->Names.equal_range(NameHash(Child->GetNameField(), IsCaseSensitive()));
  for (auto It = First; It != Last; ++It)
    if (It->second == Child) {
      FChildOrder->Names.erase(It);
      return;
    }
}

namespace {

// Children in the order of their names, as Parent compares them.
auto ChildNameOrder(const TNode& Parent) {
  return [&Parent](const TQlObject* A, const TQlObject* B) {
    return Parent.CompareNames(static_cast<const TNode*>(A)->GetNameField(), static_cast<const TNode*>(B)->GetNameField()) < 0;
  };
}

}  // namespace

// The waiting children go where one sorted insertion after another would have put them: sorted
// among themselves (by their collation keys where the locale gives them), then merged with the
// sorted ones.
void TNode::SortChildren() const {
  if (!FChildOrder || FChildOrder->Waiting == 0) return;
  const int Count = FNodes.Count();
  const int Sorted = Count - FChildOrder->Waiting;
  std::vector<TQlObject*> Items(static_cast<size_t>(Count));
  for (int I = 0; I < Count; ++I) Items[static_cast<size_t>(I)] = FNodes.GetItem(I);
  SortByName(Items.begin() + Sorted, Items.end());
  std::inplace_merge(Items.begin(), Items.begin() + Sorted, Items.end(), ChildNameOrder(*this));
  // The list keeps its capacity, so refilling it cannot fail half-way.
  const bool Owns = FNodes.Owns;
  FNodes.Owns = false;
  FNodes.Clear();
  FNodes.Sorted = false;
  for (TQlObject* Item : Items) FNodes.Add(Item);
  FNodes.Sorted = true;
  FNodes.Owns = Owns;
  FChildOrder->Waiting = 0;
  for (int I = 0; I < Count; ++I) FNodes.ItemAs<TNode>(I)->FIndex = I;
}

void TNode::SortByName(std::vector<TQlObject*>::iterator First, std::vector<TQlObject*>::iterator Last) const {
  // Many names by their keys, compared as bytes: a collation at every step costs more than
  // making a key for each once.
  const size_t Count = static_cast<size_t>(Last - First);
  if (Count <= 16) {
    std::sort(First, Last, ChildNameOrder(*this));
    return;
  }
  std::string Keys;
  std::vector<std::pair<uint32_t, uint32_t>> Spans;  // of each name's key in Keys
  Spans.reserve(Count);
  for (auto It = First; It != Last; ++It) {
    const size_t Start = Keys.size();
    if (!AppendWideSortKey(static_cast<const TNode*>(*It)->GetNameField(), IsCaseSensitive(), Keys) ||
        Keys.size() > UINT32_MAX) {
      Spans.clear();
      break;
    }
    Spans.emplace_back(static_cast<uint32_t>(Start), static_cast<uint32_t>(Keys.size() - Start));
  }
  if (Spans.size() != Count) {
    std::sort(First, Last, ChildNameOrder(*this));
    return;
  }
  std::vector<uint32_t> Order(Count);
  for (uint32_t I = 0; I < Count; ++I) Order[I] = I;
  const std::string_view All(Keys);
  std::sort(Order.begin(), Order.end(), [&](uint32_t A, uint32_t B) {
    return All.substr(Spans[A].first, Spans[A].second) < All.substr(Spans[B].first, Spans[B].second);
  });
  std::vector<TQlObject*> Sorted(Count);
  for (size_t I = 0; I < Count; ++I) Sorted[I] = First[static_cast<std::ptrdiff_t>(Order[I])];
  std::copy(Sorted.begin(), Sorted.end(), First);
}

TNode::TChildOrderScope::TChildOrderScope(TNode& Node) {
  for (const TNode* Above = &Node; Above; Above = Above->FParent)
    if (Above->FChildOrder) return;  // an outer scope covers it
  auto Order = std::make_unique<TChildOrder>(*this);
  Node.IndexChildren(*Order);
  FCovered.push_back(&Node);
  Node.FChildOrder = std::move(Order);
}

TNode::TChildOrderScope::~TChildOrderScope() {
  for (TNode* Node : FCovered) {
    Node->SortChildren();
    Node->FChildOrder.reset();
  }
}

// While the document closes the whole tree goes at once: no event fires and nobody looks at a
// node's list of children meanwhile.
bool InClosingDocument(const TNode& Node) {
  const TNode* Top = &Node;
  while (Top->GetParent()) Top = Top->GetParent();
  // Nearly always a document itself, known by its type without a cast's search.
  const auto* Document =
      typeid(*Top) == typeid(TDocument) ? static_cast<const TDocument*>(Top) : dynamic_cast<const TDocument*>(Top);
  return Document && Document->GetState() == dsClosing;
}

void TNode::ClearNodes() {
  if (FNodes.Count() > 1 && InClosingDocument(*this)) {
    // Freed in the order of their memory (the order they were made in), which the cache streams;
    // last first, a tree of many small nodes meets every node's rows cold.
    std::vector<TNode*> Leaving;
    Leaving.reserve(static_cast<size_t>(FNodes.Count()));
    for (int I = 0; I < FNodes.Count(); ++I) Leaving.push_back(Nodes().ItemAs<TNode>(I));
    if (!std::is_sorted(Leaving.begin(), Leaving.end(), std::less<TNode*>()))
      std::sort(Leaving.begin(), Leaving.end(), std::less<TNode*>());
    FNodes.Owns = false;
    FNodes.Clear();
    FNodes.Owns = true;
    if (FChildOrder) FChildOrder->Names.clear();
    for (TNode* Child : Leaving) {
      Child->FIndex = -1;
      Child->FLeavingParent = true;
      delete Child;
    }
    return;
  }
  while (FNodes.Count() > 0) FreeChildAt(FNodes.Count() - 1);
}

// The child is taken out before it is freed, so it does not search this list on its way out;
// it keeps its parent link so that its links still reach the document while they leave.
void TNode::FreeChildAt(int Index) {
  auto* Child = Nodes().ItemAs<TNode>(Index);
  FNodes.Owns = false;
  FNodes.Delete(Index);
  FNodes.Owns = true;
  UnindexChild(Child);
  Child->FIndex = -1;
  Child->FLeavingParent = true;
  delete Child;
}

void TNode::DiscardChild(TNode* Child) {
  SortChildren();
  if (Child->FParent == this && FNodes.Remove(Child) >= 0) {
    UnindexChild(Child);
    Child->FLeavingParent = true;
    RenumberChildren();
  }
  delete Child;
}

// While the document loads, scans or builds, its driver renumbers the whole tree at the end.
void TNode::RenumberUnlessBusy() {
  const TDocument* Document = GetDocument();
  if (!Document || !Document->IsBusy()) RenumberChildren();
}

void TNode::RenumberChildren() {
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->FIndex = I;
}

void TNode::Renumber() {
  RenumberChildren();
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->Renumber();
}

WideString TNode::GetPath(const TNode* Root) const {
  // Gathered from this node up with each caption reversed, then turned round once: a caption put
  // in front at every level would cost the square of the depth.
  WideString Result;
  for (const TNode* Node = this; Node && Node != Root; Node = Node->FParent) {
    if (!UsesInPath(Node)) continue;
    if (!Result.empty()) Result += u'.';
    const WideString Caption = Node->GetCaption();
    Result.append(Caption.rbegin(), Caption.rend());
  }
  std::reverse(Result.begin(), Result.end());
  return Result;
}

int TNode::CountNodes(bool StoredOnly) const {
  int Count = !StoredOnly || IsStored() ? 1 : 0;
  for (int I = 0; I < FNodes.Count(); ++I) Count += Nodes().ItemAs<TNode>(I)->CountNodes(StoredOnly);
  return Count;
}

int TNode::CountRows() const {
  int Count = GetRowCount();
  for (int I = 0; I < FNodes.Count(); ++I) Count += Nodes().ItemAs<TNode>(I)->CountRows();
  return Count;
}

// --- rows ---

void TNode::RowIndexError() { throw EListError(res::SListIndexError); }

int TNode::AddRowSlowly(TRow* Row) {
  PackRows();
  const int Index = static_cast<int>(FRows.size());
  FRows.push_back(Row);
  if (Row) Row->SetNodeIndex(Index);
  NativesChanged();
  return Index;
}

void TNode::RemoveRow(TRow* Row) {
  if (!Row) return;
  // The row knows its slot; a row listed twice (bound again) is searched for, from the end.
  size_t Slot = static_cast<size_t>(Row->GetNodeIndex());
  if (Row->GetNodeIndex() < 0 || Slot >= FRows.size() || FRows[Slot] != Row) {
    auto It = std::find(FRows.rbegin(), FRows.rend(), Row);
    if (It == FRows.rend()) return;
    Slot = static_cast<size_t>(std::distance(FRows.begin(), std::next(It).base()));
  }
  FRows[Slot] = nullptr;
  ++FRowHoles;
  NativesChanged();
  Row->SetNodeIndex(-1);
}

void TNode::PackRowsNow() const {
  size_t Kept = 0;
  for (TRow* Row : FRows) {
    if (!Row) continue;
    Row->SetNodeIndex(static_cast<int32_t>(Kept));
    FRows[Kept++] = Row;
  }
  FRows.resize(Kept);
  FRowHoles = 0;
}

// --- settings ---

void TNode::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  Changed();
  Invalidate();
}

void TNode::SetExpanded(bool Value) {
  // The document is always expanded; a node without children cannot be.
  const bool IsDocument = !FParent && GetDocument() == this;
  if (IsDocument) Value = true;
  if (Value == FExpanded) return;
  if (Value && FNodes.Count() == 0 && !IsDocument) return;
  FExpanded = Value;
  if (const TDocument* Document = GetDocument()) {
    if (INodeTreeView* Tree = Document->GetNodeTree()) {
      Tree->UpdateContentWidth();
      Tree->Repaint();
    }
  }
}

void TNode::SetPriority(TTranslationPriority Value) {
  if (Value == FPriority) return;
  FPriority = Value;
  Changed();
  Invalidate();
}

// --- commands over the subtree ---

void TNode::SetEnabledAll(bool Value) {
  TUpdateBlock Block(GetDocument(), false);
  SetEnabledTree(Value);
}

void TNode::SetEnabledTree(bool Value) {
  SetEnabled(Value);
  for (size_t I = 0; I < FRows.size(); ++I)
    if (TRow* Row = FRows[I]) Row->SetEnabled(Value);
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->SetEnabledTree(Value);
}

void TNode::SetStatusAll(TRowStatus Value) {
  TUpdateBlock Block(GetDocument(), false);
  SetStatusTree(Value);
}

void TNode::SetStatusAllCommand(TRowStatus Value) {
  TDocument* Document = GetDocument();
  // Recorded first: the rows leaving "Changed" drop their old natives.
  auto Event = Document ? std::make_unique<TNodeStatusEvent>(*this, Value) : nullptr;
  SetStatusAll(Value);
  if (Document) {
    Document->GetUndoStack().Push(std::move(Event));
    Document->ReloadGrid();
    Document->InvalidateView();
  }
}

void TNode::SetStatusTree(TRowStatus Value) {
  SetStatus(Value);
  for (size_t I = 0; I < FRows.size(); ++I)
    if (TRow* Row = FRows[I]) Row->SetStatus(Value);
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->SetStatusTree(Value);
}

void TNode::ClearNewStatus() {
  TUpdateBlock Block(GetDocument(), true);
  ClearStatus(TRowStatuses{rsNew});
}

void TNode::ExpandAll(bool Recursive) {
  SetExpanded(true);
  if (Recursive)
    for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->ExpandAll(true);
}

void TNode::CollapseAll(bool Recursive) {
  SetExpanded(false);
  if (Recursive)
    for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->CollapseAll(true);
}

void TNode::TrimTranslations() {
  for (size_t R = 0; R < FRows.size(); ++R)
    if (TRow* Row = FRows[R])
      for (int I = 0; I < Row->GetTranslationCount(); ++I) Row->GetTranslation(I)->DropIntegerSameAsNative();
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->TrimTranslations();
}

void TNode::RevertBounds() {
  // Only form controls have native bounds to restore; the form component model supplies them.
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->RevertBounds();
}

void TNode::ClearPseudoTranslations() {
  TaskStep();
  if (GetCurrentLanguage()) {
    for (size_t I = 0; I < FRows.size(); ++I) {
      TRow* Row = FRows[I];
      if (!Row || !Row->IsStringRow()) continue;
      TTranslation* Translation = Row->GetCurrentTranslation();
      if (Translation && Translation->GetTest()) Translation->ClearTest();
    }
  }
  for (int I = 0; I < FNodes.Count(); ++I) Nodes().ItemAs<TNode>(I)->ClearPseudoTranslations();
}

// --- TCustomNode ---

void TCustomNode::Assign(const TQlObject& Source) {
  TNode::Assign(Source);
  if (const auto* Node = dynamic_cast<const TCustomNode*>(&Source)) {
    Description = Node->Description;
    Caption = Node->Caption;
  }
}

WideString TCustomNode::GetCaption() const { return Caption.empty() ? GetNameField() : Caption; }
const TQlClass* TCustomNode::GetDialogClass() const { return nullptr; }

void TCustomNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TNode::WriteAttributes(Attributes);
  // Plain attribute values, typed or scanned: a character without a code is told once for each.
  const TDocument* Document = GetDocument();
  if (Document && Document->GetState() == dsSaving) {
    for (const auto& [Named, Text] : {std::pair{res::SNodeDescriptionNamed, &Description}, {res::SNodeCaptionNamed, &Caption}}) {
      const WideString Code = UnwritableUnitCode(*Text, false);
      if (Code.empty()) continue;
      Document->TellUnwritableText(Format(res::SUnwritableCharacterIn, {Format(Named, {GetPath(Document)}), Code}));
    }
  }
  Attributes.WriteString(u"description", Description, true, {});
  Attributes.WriteString(u"caption", Caption, true, {});
}

void TCustomNode::ReadFromTag(const TQlXmlTag& Tag) {
  TNode::ReadFromTag(Tag);
  const TQlXmlAttributes& Attributes = Tag.Attributes();
  Description = Attributes.ReadString(u"description");
  // Older files keep the caption in "text".
  const TQlXmlAttribute* Text = Attributes.Find(u"text");
  Caption = Text ? Text->GetValue() : Attributes.ReadString(u"caption");
}

// --- TFolder ---

AnsiString TFolder::GetImage() const { return GetExpanded() ? "FolderOpen" : "FolderClose"; }
WideString TFolder::GetCaption() const { return GetFolderCaption(); }
AnsiString TFolder::GetXliffDataType() const { return "folder"; }

}  // namespace ql
