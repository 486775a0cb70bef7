/*
 * Holds the tree behind a localized form: each component has remembered properties, translatable
 * links and child components. Reading builds the tree from the top down, attaching each child
 * before its own content is read; once loading is done, the action named in a property is looked
 * up and lends its caption. Form inheritance is a temporary layer on that tree: merging fills gaps
 * from an ancestor form or an inline frame and adds copies marked cpCopied, saving leaves those
 * copies out, and unmerging takes the layer off again. Text links measure themselves through the
 * component's view, so without a look their sizes stay as they were.
 */
#include "forms/rad_component.h"

#include <algorithm>

#include "core/enum_names.h"
#include "core/format.h"
#include "core/popup_menu.h"
#include "core/task.h"
#include "core/translation_enums.h"
#include "core/xliff_types.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "forms/window_styles.h"
#include "document/class_aliases.h"
#include "document/document.h"
#include "document/nodes.h"
#include "document/project_stream.h"
#include "document/rows.h"
#include "document/storage_targets.h"
#include "forms/forms_strings.h"
#include "forms/graph_settings.h"
#include "forms/nonvisual_components.h"
#include "forms/rad_form.h"

namespace ql {

namespace {
// Deeper nesting of "component" elements is refused: each level costs stack while reading.
constexpr int MaxComponentDepth = 256;

// Counts Graph itself as well as its parents: a root gives 1, a null pointer 0.
int ComponentDepth(const TGraph* Graph) {
  int Depth = 0;
  for (const TGraph* G = Graph; G; G = G->GetParent()) ++Depth;
  return Depth;
}
}  // namespace

// --- TTextLink ---

void TTextLink::Assign(const TQlObject& Source) {
  TStringLink::Assign(Source);
  // A source of another link class gives only what the base takes over. The box, the painted flag
  // and the drawing flags are not copied here.
  if (const auto* Link = dynamic_cast<const TTextLink*>(&Source)) {
    Alignment = Link->Alignment;
    Layout = Link->Layout;
  }
}

void TTextLink::Changed() {
  TStringLink::Changed();
  TDocument* Document = GetDocument();
  // While a document loads, nothing is measured or repainted for each single change.
  if (!Document || Document->IsLoading()) return;
  Measure();
  if (TRadComponent* Component = GetComponent(); Component && Component->GetView()) {
    // Invalidated on both sides of the layout, because UpdateLayout may change the area the
    // component covers: the first call is for the old area, the second for the new one.
    Component->Invalidate();
    Component->UpdateLayout();
    Component->Invalidate();
  }
}

TRadComponent* TTextLink::GetComponent() const { return dynamic_cast<TRadComponent*>(GetParent()); }

// Turns the stored offset, which counts from the client area, into a view position. With client
// left 10, client width 200, TextLeft 5 and TextWidth 40, the result is 15, or 10 + 200 - 5 - 40 =
// 165 in a mirrored form. The mirrored result depends on TextWidth, so the text must be measured
// first. A link outside a component answers the bare offset.
int32_t TTextLink::GetTextLeft() const {
  TRadComponent* Component = GetComponent();
  if (!Component) return TextLeft;
  // A mirrored form shows the text's box turned round in the component.
  if (const TRadControl* Control = Component->AsControl(); Control && Control->IsInMirroredForm())
    return Component->GetViewClientLeft() + Component->GetViewClientWidth() - TextLeft - TextWidth;
  return Component->GetViewClientLeft() + TextLeft;
}

// Mirroring turns only the horizontal axis, so the top needs no such case.
int32_t TTextLink::GetTextTop() const {
  TRadComponent* Component = GetComponent();
  return (Component ? Component->GetViewClientTop() : 0) + TextTop;
}

void TTextLink::Measure() {
  TRadComponent* Component = GetComponent();
  if (!Component || !Component->GetLook()) return;
  // The canvas is set up for this link before the text is measured on it.
  Component->GetView()->ResetTextCanvas(Component, *this);
  WideString Text = GetDisplayText();
  // Explicit window flags win. Otherwise DT_NOPREFIX is added when accelerators are not shown, so
  // that "&" is measured as a character of its own rather than as a prefix.
  const uint32_t Format = WindowsFormat ? WindowsFormat : ShowAccelChar ? 0 : DT_NOPREFIX;
  if (WordWrap || (Format & DT_WORDBREAK)) {
    // Wrapped text takes TextWidth as given and only its height is worked out, so the width must
    // be set beforehand. The other branch overwrites both.
    TextHeight = Component->TextHeightIn(TextWidth, Text, Format | DT_WORDBREAK);
  } else {
    TSize Size = Component->GetTextExtent(Text, Format);
    TextWidth = Size.cx;
    TextHeight = Size.cy;
  }
}

TSize TTextLink::MeasureIn(int32_t Width, int32_t Height, uint32_t Format) {
  TRadComponent* Component = GetComponent();
  if (!Component || !Component->GetLook()) return {};
  Component->GetView()->ResetTextCanvas(Component, *this);
  return Component->TextSizeIn(Width, Height, GetDisplayText(), Format);
}

// Room has to be in client coordinates: the label's corner is stored in TextLeft and TextTop, to
// which GetTextLeft and GetTextTop add the client origin.
TRect TTextLink::PlaceButtonLabel(const TRect& Room, uint32_t Format) {
  const TSize Size = MeasureIn(Room.Right - Room.Left, Room.Bottom - Room.Top, Format);
  const TRect Label = ButtonLabelRect(Room, Format, Size.cx, Size.cy);
  TextLeft = Label.Left;
  TextTop = Label.Top;
  TextWidth = Size.cx;
  TextHeight = Size.cy;
  return Label;
}

// --- TRadComponent ---

TRadComponent::TRadComponent() {
  FLeft = AddProperty<TIntegerProperty>(u"Left");
  FTop = AddProperty<TIntegerProperty>(u"Top");
  FActionName = AddProperty<TStringProperty>(u"Action");
  FEnabled = AddBooleanProperty(u"Enabled", true);
  FTag = AddProperty<TIntegerProperty>(u"Tag");
  FCaption = AddLink<TTextLink>(u"Caption");
  // Both links start unpainted. A subclass constructor that wants its text drawn sets the flag on
  // the Text link, and Initialize carries it over to the Caption link.
  FCaption->Painted = false;
  // The handler goes through a virtual method, so a subclass reacts to a new caption by overriding
  // CaptionChanged and need not touch the event. The Text link below works the same way.
  FCaption->Events().OnChange = [this](TQlObject*) { CaptionChanged(); };
  FText = AddLink<TTextLink>(u"Text");
  FText->Painted = false;
  FText->Events().OnChange = [this](TQlObject*) { TextChanged(); };
}

TRadComponent::~TRadComponent() = default;

void TRadComponent::Initialize() {
  TGraph::Initialize();
  FCaption->BrushStyle = FText->BrushStyle;
  // The font object is shared, not copied: a change inside it shows in both links, while a later
  // SetFont on one link leaves the other with the old object.
  FCaption->SetFont(FText->GetFont());
  FCaption->Painted = FText->Painted;
}

void TRadComponent::Assign(const TQlObject& Source) {
  TGraph::Assign(Source);
  // FAction is not taken over here; Loaded finds it again from the action's name.
  if (const auto* Component = dynamic_cast<const TRadComponent*>(&Source)) {
    FExcluded = Component->FExcluded;
    FStale = Component->FStale;
    FPrefix = Component->FPrefix;
  }
}

void TRadComponent::AddAttributes(TQlXmlAttributes& Attributes) const {
  TGraph::AddAttributes(Attributes);
  // The defaults passed here, false and cpObject, are the ones ReadFromTag falls back to when an
  // attribute is missing. Change them in both places together.
  Attributes.WriteBoolean(u"excluded", FExcluded, true, false);
  Attributes.WriteEnum(u"prefix", &RadComponentPrefixNames(), FPrefix, true, cpObject);
}

void TRadComponent::WriteChildren(TQlXmlFile& XmlFile) const {
  TGraph::WriteChildren(XmlFile);
  for (int I = 0; I < GetChildCount(); ++I) {
    auto* Child = GetChild(I)->AsComponent();
    // Copies made by a merge are not stored; the next merge creates them again from the ancestor.
    if (Child && Child->IsStored()) Child->SaveToXml(XmlFile, u"component");
  }
}

// Reads the component's own attributes, then creates, attaches and loads its child components one
// by one, recursing through LoadFromTag. Elements with another name than "component" are passed
// over in this loop.
void TRadComponent::ReadFromTag(const TQlXmlTag& Tag) {
  TGraph::ReadFromTag(Tag);
  const TQlXmlAttributes& Attributes = Tag.Attributes();
  FExcluded = Attributes.ReadBoolean(u"excluded", false);
  FPrefix = static_cast<TRadComponentPrefix>(Attributes.ReadEnum(u"prefix", &RadComponentPrefixNames(), cpObject));
  TDocument* Document = GetDocument();
  for (int ChildIndex = 0; ChildIndex < Tag.GetChildCount(); ++ChildIndex) {
    const TQlXmlTag* Child = Tag.GetChild(ChildIndex);
    if ((Child->Kind != xkElement && Child->Kind != xkEmptyElement) || Child->Name() != u"component") continue;
    WideString Name = Child->Attributes().ReadString(u"name");
    AnsiString ClassName = WideToUtf8(Child->Attributes().ReadString(u"class"));
    // The alias is applied to the name in the file. Only if that leaves no class does the parent's
    // default child class step in.
    if (Document) ClassName = Document->GetClassAliases().Map(ClassName);
    if (ClassName.empty())
      if (const TQlClass* ChildClass = GetChildClass()) ClassName = ChildClass->Name;
    // An element without a name or class is skipped with everything below it, and the reading goes
    // on with the next one. The warning is written only if the current read has a log.
    if (Name.empty() || ClassName.empty()) {
      if (const TProjectRead Read = ReadOf(*this); Read.Log) {
        const TNode* Node = GetOwnerNode();
        const WideString Where = Node ? Node->GetName() : GetName();
        Read.Log.Warning(Name.empty() ? Format(res::SComponentWithoutName, {Where, Read.NearLine(*Child)})
                                      : Format(res::SComponentWithoutClass, {Where, Read.NearLine(*Child), Name}));
      }
      continue;
    }
    // The new child would stand one level below this component, so a component at level 256 takes
    // no more children and the tree never gets deeper than the limit. Unlike a missing name, this
    // ends the reading with an exception.
    if (ComponentDepth(this) >= MaxComponentDepth)
      throw Exception(Format(res::SComponentsTooDeep, {MaxComponentDepth}));
    auto Component = QlCast<TRadComponent>(TQlObject::CreateByClassName(ClassName));
    // The order matters: the node is set and the child attached before its tag is loaded, because
    // loading asks for the owner node and the depth check counts parents.
    Component->SetNode(GetOwnerNode());
    AddChild(std::move(Component))->LoadFromTag(Child);
  }
}

// Builds the path from the inside out and leaves out the root: Button1 in Panel1 on Form1 gives
// "Panel1.Button1", and Form1 itself gives an empty string. Callers that need a name for the root
// use GetNameField.
WideString TRadComponent::GetName() const {
  WideString Result;
  const TRadComponent* Component = this;
  while (Component) {
    auto* Parent = Component->GetParent() ? Component->GetParent()->AsComponent() : nullptr;
    if (!Parent) break;
    if (!Result.empty()) Result.insert(Result.begin(), u'.');
    Result.insert(0, Component->GetNameField());
    Component = Parent;
  }
  return Result;
}

// A link with the id "Text" that is named "Caption" keeps that name, so it meets the Caption link
// instead of the Text link.
WideString TRadComponent::MakeLinkName(const WideString& Id, const WideString& Name) const {
  if (Id == u"Text" && Name == u"Caption") return Name;
  return Id;
}

void TRadComponent::GetLinkClassName(AnsiString& ClassName, const WideString& Name) const {
  // Other names keep the item's default link class: an empty class name could not be created.
  if (Name == u"Font") ClassName = TFontLink::StaticClass().Name;
}

void TRadComponent::RowChanged(TRow* Row) {
  // A non-visual component that is hidden ignores changes of its rows. A visual one passes them on
  // whether it is visible or not.
  if (!IsNonVisual() || IsVisible()) TGraph::RowChanged(Row);
}

void TRadComponent::Loaded() {
  TGraph::Loaded();
  // Cleared first, because SetAction does nothing for an action that is already set, and the
  // caption would then not be shared again after a reload. A name that leads to no action leaves
  // the pointer null.
  FAction = nullptr;
  if (!FActionName->GetValue().empty())
    if (auto* Action = dynamic_cast<TRadAction*>(FindInRoot(FActionName->GetValue()))) SetAction(Action);
}

void TRadComponent::AddXliffAttributes(TQlXmlAttributes& Attributes) const {
  // The short name serves as both id and resname; the nesting of the groups written by WriteXliff
  // supplies the path.
  Attributes.InsertString(u"id", GetNameField());
  AnsiString ResourceType = GetResourceType();
  if (!ResourceType.empty()) Attributes.InsertString(u"restype", AsciiToWide(ResourceType));
  Attributes.InsertString(u"resname", GetNameField());
}

void TRadComponent::WriteXliffUnits(TXliffFile& Xliff) const {
  for (int I = 0; I < GetLinkCount(); ++I) WriteXliffUnit(Xliff, GetLink(I));
}

// Writes the component's own units, then one group for each child component with that child's
// content inside. The group is opened by the parent, so the component on which the export starts
// gets none from here.
void TRadComponent::WriteXliff(TXliffFile& Xliff) const {
  WriteXliffUnits(Xliff);
  for (int I = 0; I < GetChildCount(); ++I) {
    auto* Child = GetChild(I)->AsComponent();
    if (!Child) continue;
    TQlXmlAttributes Attributes;
    Child->AddXliffAttributes(Attributes);
    Xliff.BeginGroup(Attributes);
    Child->WriteXliff(Xliff);
    Xliff.EndGroup();
  }
}

int32_t TRadComponent::GetLeft() const { return FLeft->GetValue(); }
int32_t TRadComponent::GetTop() const { return FTop->GetValue(); }

bool TRadComponent::IsVisible() const {
  // Exclusion comes before everything else. Non-visual components also need the goShowComponents
  // setting before the base is asked.
  if (FExcluded) return false;
  if (IsNonVisual() && !GraphSettings().Has(goShowComponents)) return false;
  return TGraph::IsVisible();
}

void TRadComponent::AdjustSize() {
  // The texts are measured before the base adjusts the size, so that it can work with current text
  // boxes.
  for (int I = 0; I < GetLinkCount(); ++I)
    if (auto* Link = dynamic_cast<TTextLink*>(GetLink(I))) Link->Measure();
  TGraph::AdjustSize();
}

// Moves only a component that belongs to no document. The width and height are ignored, since the
// size here is fixed.
void TRadComponent::SetBounds(int32_t Left, int32_t Top, int32_t, int32_t) {
  if (GetDocument()) return;
  if (Left != FLeft->GetValue()) FLeft->SetValue(Left);
  if (Top != FTop->GetValue()) FTop->SetValue(Top);
}

bool TRadComponent::IsStored() const { return FPrefix != cpCopied; }
bool TRadComponent::IsGeneric() const { return false; }
WideString TRadComponent::GetDisplayName() const { AbstractError(); }
WideString TRadComponent::GetDescription() const { return {}; }
// Non-visual is the default; a class that shows a control has to override it.
bool TRadComponent::IsNonVisual() const { return true; }

WideString TRadComponent::GetBoundsCaption() const {
  const WideString Path = GetName();
  const WideString Name = Path.empty() ? GetNameField() : Path;
  WideString Kind;
  // GetDisplayName raises for a class without a display name. The caption then consists of the
  // name alone, so a message can still be built.
  try {
    Kind = GetDisplayName();
  } catch (const std::exception&) {
  }
  return Kind.empty() ? Name : Format(res::SBoundsControl, {Kind, Name});
}

const char16_t* TRadComponent::BoundsPartName(TBoundsPart Part) {
  return Part == bpPosition ? res::SBoundsPosition : Part == bpWidth ? res::SBoundsWidth : res::SBoundsHeight;
}

WideString TRadComponent::WhyBoundsKept(TBoundsPart Part) const {
  // A component in a document keeps the position its form file gives it (SetBounds).
  if (IsNonVisual() && GetOwnerNode()) return Format(res::SBoundsNonVisual, {GetBoundsCaption()});
  return TGraph::WhyBoundsKept(Part);
}
bool TRadComponent::IsForm() const { return false; }
bool TRadComponent::IsFrame() const { return false; }
AnsiString TRadComponent::GetResourceType() const { return {}; }

void TRadComponent::SetExcluded(bool Value) {
  if (Value == FExcluded) return;
  FExcluded = Value;
  Changed();
}

// Without an action the caption stays as it is.
void TRadComponent::UpdateFromAction() {
  if (FAction) FCaption->ShareWith(FAction->GetCaptionLink());
}

void TRadComponent::CaptionChanged() {}
void TRadComponent::TextChanged() {}

void TRadComponent::SetAction(TRadAction* Action) {
  if (Action == FAction) return;
  // Set before the update, which reads FAction.
  FAction = Action;
  UpdateFromAction();
}

// This method and the next three work on the Text link alone, even where the Caption link holds
// the text on show. GetVisibleText and GetTextRow follow the choice made in GetTextLink.
WideString TRadComponent::GetDisplayText() const { return FText->GetDisplayText(); }
WideString TRadComponent::GetLocalizedText() const { return FText->GetLocalizedText(); }
void TRadComponent::SetNativeText(const WideString& Value) { FText->SetNative(Value); }
void TRadComponent::SetStoredText(const WideString& Value) { FText->SetLocalText(Value); }
TTextLink* TRadComponent::GetTextLink() const { return FCaption->IsNull() ? FText : FCaption; }
WideString TRadComponent::GetVisibleText() const { return GetTextLink()->GetDisplayText(); }
TRow* TRadComponent::GetTextRow() const { return GetTextLink()->GetRow(); }

bool TRadComponent::IsTextUnchanged() const { return FCaption->IsSameAsNative() && FText->IsSameAsNative(); }

WideChar TRadComponent::GetAccelChar() const {
  WideString Text = GetVisibleText();
  size_t Pos = Text.find(u'&');
  // An "&" at the very end has no character to mark, and a doubled one stands for a literal "&".
  // "Save &As" gives "A", while "R&&D" gives 0.
  if (Pos == WideString::npos || Pos + 1 >= Text.size() || Text[Pos + 1] == u'&') return 0;
  return Text[Pos + 1];
}

// Null for a child that is not a component, so callers test the result.
TRadComponent* TRadComponent::GetChildComponent(int Index) const {
  return GetChild(Index)->AsComponent();
}

// Searches direct children only, in child order. An empty TypeName accepts any type.
TRadComponent* TRadComponent::FindChildComponent(const WideString& Name, const AnsiString& TypeName) const {
  for (int I = 0; I < GetChildCount(); ++I) {
    auto* Child = GetChild(I)->AsComponent();
    if (Child && Child->GetNameField() == Name && (TypeName.empty() || Child->GetTypeName() == TypeName))
      return Child;
  }
  return nullptr;
}

TRadComponent* TChildComponentFinder::Find(const TRadComponent& Parent, const WideString& Name,
                                            const AnsiString& TypeName) {
  // A parent is listed on the first question about it, even if it has no children. From then on
  // the children are not walked again, so additions have to come in through Added.
  auto [Listed, New] = FParents.try_emplace(&Parent);
  if (New)
    for (int I = 0; I < Parent.GetChildCount(); ++I)
      if (auto* Child = Parent.GetChild(I)->AsComponent()) Listed->second[Child->GetNameField()].push_back(Child);
  // Looked up with find, since the index operator would leave an empty entry for each name that is
  // missing.
  const auto Named = Listed->second.find(Name);
  if (Named == Listed->second.end()) return nullptr;
  for (TRadComponent* Child : Named->second)
    if (TypeName.empty() || Child->GetTypeName() == TypeName) return Child;
  return nullptr;
}

void TChildComponentFinder::Added(const TRadComponent& Parent, TRadComponent& Child) {
  // A parent that has not been listed is left alone: its first Find will list this child together
  // with the others. An entry made here would hide the children that were there before.
  const auto Listed = FParents.find(&Parent);
  if (Listed != FParents.end()) Listed->second[Child.GetNameField()].push_back(&Child);
}

// The search begins with the component itself, so a form answers itself, and it stops at the
// nearest form above.
TRadForm* TRadComponent::GetForm() {
  for (TGraph* G = this; G; G = G->GetParent())
    if (auto* Form = dynamic_cast<TRadForm*>(G)) return Form;
  return nullptr;
}

void TRadComponent::RevertText() {
  FCaption->ClearTranslation();
  FText->ClearTranslation();
}

void TRadComponent::RevertAll() {
  for (int I = 0; I < GetLinkCount(); ++I) GetLink(I)->ClearTranslation();
  for (int I = 0; I < GetChildCount(); ++I)
    if (TRadComponent* Child = GetChildComponent(I)) Child->RevertAll();
  // Each component refreshes the selection for itself, after its children have been reverted.
  if (IsSelected()) GetView()->RefreshSelection();
}

void TRadComponent::MapComponent() {
  TNode* Node = GetOwnerNode();
  if (auto* Target = Node ? dynamic_cast<TRadTarget*>(Node->GetTarget()) : nullptr)
    Target->EditComponentMapping(GetTypeName(), &ClassType());
}

void TRadComponent::SetStatusWithRows(TRowStatus Value) {
  SetStatus(Value);
  // Links without a row have no status of their own to set.
  for (int I = 0; I < GetLinkCount(); ++I)
    if (TRow* Row = GetLink(I)->GetRow()) Row->SetStatus(Value);
}

void TRadComponent::FillPopupMenu(TQlPopupMenu& Menu) {
  TGraph::FillPopupMenu(Menu);
  IGraphView* View = GetView();
  if (!View) return;
  // The commands work on the selection as it stands when one is chosen.
  const auto ForSelection = [View](const std::function<void(TRadComponent&)>& Command) {
    for (TGraph* Graph : View->GetSelectedGraphs())
      if (TRadComponent* Component = Graph->AsComponent()) Command(*Component);
  };
  // Mapping and properties concern one component, so they are offered only for a single selection.
  if (View->GetSelectedGraphs().size() == 1) {
    if (!IsForm() && !IsFrame()) {
      TNode* Node = GetOwnerNode();
      const auto* Target = Node ? dynamic_cast<const TRadTarget*>(Node->GetTarget()) : nullptr;
      // The rescan that follows a new mapping may free this component: nothing runs after it.
      Menu.AddItem(res::SMenuMapComponent, "ComponentMapping", [this](TQlMenuItem&) { MapComponent(); },
                   Target && Target->CanEditComponentMapping() && !GetTypeName().empty());
      Menu.AddSeparator();
    }
    // Offered without an action of its own.
    Menu.AddItem(res::SMenuProperties, "ComponentProperties", nullptr, false);
  }
  // The status of the clicked component decides whether the entry appears; the command then runs
  // over the whole selection. The update block spans that entire loop.
  if (GetStatus() == rsNew) {
    Menu.AddItem(res::SMenuClearNewStatus, "ComponentClearNewStatus", [this, ForSelection](TQlMenuItem&) {
      const TDocumentUpdateBlock Block(GetDocument(), true);
      ForSelection([](TRadComponent& Component) { Component.ClearStatus(TRowStatuses{rsNew}); });
    });
  }
  Menu.BeginSubMenu(res::SMenuStatus, "ComponentStatus");
  // Relies on the statuses from rsNew to rsChanged being consecutive and on RowStatusTexts
  // following the same order. The value travels in the item's Tag, from which the handler reads it
  // back.
  for (int Status = rsNew; Status <= rsChanged; ++Status)
    Menu.AddItem(RowStatusTexts[Status], "ComponentStatus",
                 [ForSelection](TQlMenuItem& Sender) {
                   const auto Value = static_cast<TRowStatus>(Sender.Tag);
                   ForSelection([Value](TRadComponent& Component) { Component.SetStatusWithRows(Value); });
                 },
                 Status != rsUnused, Status == GetStatus(), true, Status);
  Menu.EndSubMenu();
}

uint8_t TRadComponent::GetTargetFormOptions() const {
  TNode* Node = GetOwnerNode();
  auto* Target = Node ? dynamic_cast<TRadTarget*>(Node->GetTarget()) : nullptr;
  return Target ? Target->GetFormOptions() : 3;
}

// The search starts at the parent of the node that owns this component, so a component without a
// node, or with a node at the top, finds nothing. A node whose root element is not a form counts
// as not found.
TRadForm* TRadComponent::FindFormByName(const WideString& Name) const {
  TNode* Node = GetOwnerNode();
  if (!Node || !Node->GetParent()) return nullptr;
  TNode* Found = Node->GetParent()->FindNode(Name, nullptr, false);
  return Found ? dynamic_cast<TRadForm*>(Found->GetRootElement()) : nullptr;
}

// Fills what this component leaves open with the ancestor's values: its own assigned properties
// and links with a value always stay. Inline frames are filled first, so that what they bring is
// in place when the ancestor is compared.
void TRadComponent::MergeAncestor(TRadComponent& Ancestor) {
  MergeInlineFrames();
  for (int I = 0; I < GetPropertyCount(); ++I) {
    TProperty* Property = GetProperty(I);
    if (!Property->IsUnassigned()) continue;
    TProperty* Source = Ancestor.FindProperty(Property->GetName(), nullptr);
    // The ancestor's property must be of the same class or one derived from it; a property that
    // merely has the same name is not used.
    if (Source && Source->InheritsFrom(Property->ClassType()) && !Source->IsUnassigned()) Property->Inherit(*Source);
  }
  for (int I = 0; I < GetLinkCount(); ++I) {
    TLink* Link = GetLink(I);
    if (!Link->IsNull()) continue;
    TLink* Source = Ancestor.FindLink(Link->GetName(), nullptr);
    if (Source && Source->InheritsFrom(Link->ClassType()) && !Source->IsNull()) Link->ShareWith(Source);
  }
  for (int I = 0; I < Ancestor.GetChildCount(); ++I) {
    TRadComponent* Source = Ancestor.GetChildComponent(I);
    // A child with the same name already stands for the ancestor's child, so no copy is made;
    // values are merged into it further down.
    if (!Source || FindChild(Source->GetNameField())) continue;
    auto Copy = QlCast<TRadComponent>(Source->Clone());
    Copy->SetNode(GetOwnerNode());
    // The mark does two jobs: it keeps the copy out of the saved file and lets UnmergeAncestor
    // find it for deletion.
    Copy->SetPrefix(cpCopied);
    TRadComponent* Added = AddChild(std::move(Copy));
    Added->SetView(GetView());
    // A clone has its source's class, so the properties are paired by position. The smaller count
    // keeps the index valid in both lists.
    int Count = std::min(Added->GetPropertyCount(), Source->GetPropertyCount());
    for (int P = 0; P < Count; ++P) Added->GetProperty(P)->Inherit(*Source->GetProperty(P));
  }
  // Collected after the copies were added, so that they take part in the recursion too.
  std::vector<TRadComponent*> Children;
  for (int I = 0; I < GetChildCount(); ++I)
    if (TRadComponent* Child = GetChildComponent(I)) Children.push_back(Child);
  for (TRadComponent* Child : Children) {
    // Components first introduced in this form have no counterpart in the ancestor.
    if (Child->GetPrefix() != cpInherited && Child->GetPrefix() != cpCopied) continue;
    // Searched from the ancestor's root, not among its direct children, so a component that has
    // another parent there is still found.
    auto* Source = dynamic_cast<TRadComponent*>(Ancestor.FindInRoot(Child->GetNameField()));
    if (Source && Source != Child && Source->InheritsFrom(Child->ClassType())) Child->MergeAncestor(*Source);
  }
}

void TRadComponent::MergeInlineFrames() {
  for (int I = 0; I < GetChildCount(); ++I) {
    TRadComponent* Child = GetChildComponent(I);
    if (!Child || Child->GetPrefix() != cpInline) continue;
    TRadForm* Frame = FindFormByName(Utf8ToWide(Child->GetTypeName()));
    // A frame is not put into itself, and one in the middle of merging is passed over. Without
    // that second test, two frames that contain each other would merge without end.
    if (!Frame || Frame == GetForm() || Frame->IsMerging()) continue;
    // The frame gets its own inherited values before it is copied, so that they come along, and is
    // returned to its unmerged state afterwards.
    Frame->MergeAncestors();
    Child->CopyAncestor(*Frame);
    Frame->UnmergeAncestors();
  }
}

// Here the source decides: each property it has assigned and each link with a value goes to the
// counterpart of the same name and class, without asking whether that one is already filled.
void TRadComponent::CopyAncestor(TRadComponent& Source) {
  for (int I = 0; I < Source.GetPropertyCount(); ++I) {
    TProperty* From = Source.GetProperty(I);
    if (From->IsUnassigned()) continue;
    TProperty* Property = FindProperty(From->GetName(), &From->ClassType());
    if (Property) Property->Inherit(*From);
  }
  for (int I = 0; I < Source.GetLinkCount(); ++I) {
    TLink* From = Source.GetLink(I);
    if (From->IsNull()) continue;
    TLink* Link = FindLink(From->GetName(), &From->ClassType());
    if (Link) Link->ShareWith(From);
  }
  for (int I = 0; I < Source.GetChildCount(); ++I) {
    TRadComponent* From = Source.GetChildComponent(I);
    if (!From) continue;
    auto Copy = QlCast<TRadComponent>(From->Clone());
    Copy->SetNode(GetOwnerNode());
    Copy->SetPrefix(cpCopied);
    TRadComponent* Added = AddChild(std::move(Copy));
    Added->SetView(GetView());
    // Repeats the transfer one level down, between the copy and the component it was made from.
    Added->CopyAncestor(*From);
  }
}

// Undoes a merge: inherited values are reset, shared links separated and copied children deleted.
// Pointers to those children are invalid afterwards.
void TRadComponent::UnmergeAncestor() {
  for (int I = 0; I < GetPropertyCount(); ++I) GetProperty(I)->ResetInherited();
  for (int I = 0; I < GetLinkCount(); ++I) GetLink(I)->Unshare();
  // Runs backwards because deleting a child shortens the list: with A, B and C, where B and C are
  // copies, C goes first, then B, and the index of A never shifts.
  for (int I = GetChildCount() - 1; I >= 0; --I) {
    TRadComponent* Child = GetChildComponent(I);
    if (Child && Child->GetPrefix() == cpCopied) delete Child;
  }
  // The copies are gone by now, so only the remaining children are visited.
  for (int I = 0; I < GetChildCount(); ++I)
    if (TRadComponent* Child = GetChildComponent(I)) Child->UnmergeAncestor();
}

// These two wrappers let the WriteLinkList template in the header write its tags without needing
// the definition of TQlXmlFile.
void WriteListStartTag(TQlXmlFile& XmlFile, WideStringView Name) { XmlFile.WriteStartTag(Name); }
void WriteListEndTag(TQlXmlFile& XmlFile) { XmlFile.WriteEndTag(); }

void ReadLinkList(const TQlXmlTag& Tag, WideStringView ListName,
                  const std::function<TLink*(const WideString&)>& ByName) {
  const TQlXmlTag* List = Tag.FindChild(ListName);
  // A missing list is no error; ByName is then not called at all.
  if (!List) return;
  for (int ChildIndex = 0; ChildIndex < List->GetChildCount(); ++ChildIndex) {
    const TQlXmlTag* Child = List->GetChild(ChildIndex);
    if (Child->Kind != xkElement && Child->Kind != xkEmptyElement) continue;
    WideString Name = Child->Attributes().ReadString(u"name");
    // The result is used at once, so ByName must never return null; it should create a link for an
    // unknown name, as ListLinkByName does.
    if (!Name.empty()) ByName(Name)->LoadFromTag(Child);
  }
}

// --- registry ---

void TRadComponentFactory::Register(const TQlClass& ComponentClass) {
  // Classes are compared by address, not by name.
  if (std::find(FClasses.begin(), FClasses.end(), &ComponentClass) != FClasses.end())
    throw Exception(Format(res::SComponentAlreadyRegistered, {ComponentClass.Name}));
  FClasses.push_back(&ComponentClass);
}

namespace {
std::unique_ptr<TRadComponentFactory>& FactoryInstance() {
  // Created on first use, so classes can register during static initialization whatever the order
  // of the source files. The pointer allows the registry to be dropped and built anew.
  static std::unique_ptr<TRadComponentFactory> Instance;
  return Instance;
}
}  // namespace

TRadComponentFactory& RadComponentFactory() {
  auto& Instance = FactoryInstance();
  if (!Instance) Instance = std::make_unique<TRadComponentFactory>();
  return *Instance;
}

// References obtained from RadComponentFactory before this call are invalid afterwards. The
// class-by-name registry is not touched.
void ResetRadComponentFactory() { FactoryInstance().reset(); }

void RegisterRadComponentClass(const TQlClass& ComponentClass) {
  // Comes first because it raises for a class registered twice, before the other registry is
  // changed.
  RadComponentFactory().Register(ComponentClass);
  ClassRegistry().Register(ComponentClass);
}

}  // namespace ql
