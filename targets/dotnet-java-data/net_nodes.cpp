/*
 * Builds the tree nodes of .NET forms and string tables. A form node creates its form in
 * Initialize and, once loaded, adds menu nodes that collect the rows of the menu items. When a
 * scan ends, the form folder links its forms by class name: ancestors and kinds first, then inline
 * components, which depend on those kinds. Activate merges a form with its ancestors and
 * Deactivate undoes it.
 */
#include "targets/dotnet-java-data/net_nodes.h"

#include <vector>

#include "core/xml_tag.h"
#include "document/links.h"
#include "document/rows.h"
#include "forms/rad_menus.h"
#include "targets/dotnet-java-data/dnjd_strings.h"
#include "targets/dotnet-java-data/net_targets.h"

namespace ql {

namespace {

// "App\Main" gives "Main"; a name without a backslash comes back whole, and one that ends in a
// backslash gives an empty text.
WideString AfterLastBackslash(const WideString& Name) {
  const size_t Pos = Name.rfind(u'\\');
  return Pos == WideString::npos ? Name : Name.substr(Pos + 1);
}

// Lists a menu before the menus nested below it. Loaded depends on this order: of two menus with
// one name, the first listed keeps its node.
void CollectMenus(const TGraph& Graph, std::vector<TRadMenu*>& Menus) {
  for (int I = 0; I < Graph.GetChildCount(); ++I) {
    TGraph* Child = Graph.GetChild(I);
    if (auto* Menu = dynamic_cast<TRadMenu*>(Child)) Menus.push_back(Menu);
    CollectMenus(*Child, Menus);
  }
}

void AddLinkRow(TNode& Node, const TLink* Link) {
  if (Link && Link->GetRow()) Node.AddRow(Link->GetRow());
}

// An item's text row comes before its shortcut row, and both before the rows of its subitems. The
// item passed in adds no row of its own, so SetMenu can pass the menu itself as the root.
void AddItemRows(TNode& Node, const TRadMenuItem& Item) {
  for (int I = 0; I < Item.GetItemCount(); ++I) {
    const TRadMenuItem* Child = Item.GetItem(I);
    if (!Child) continue;
    AddLinkRow(Node, Child->GetTextLink());
    AddLinkRow(Node, Child->GetShortCutLink());
    AddItemRows(Node, *Child);
  }
}

}  // namespace

WideString TNetForm::GetDisplayName() const { return res::SNetForm; }

WideString TNetFormFolder::GetFolderCaption() const { return res::SNetForms; }

void TNetFormFolder::EndScan() {
  TNetFolder::EndScan();
  // Forms and Nodes run in parallel, so an index from FormOfType serves both; Forms.size() means
  // not found.
  std::vector<TNetForm*> Forms;
  std::vector<const TNetFormNode*> Nodes;
  for (int I = 0; I < GetNodeCount(); ++I)
    if (auto* Node = dynamic_cast<TNetFormNode*>(GetNode(I))) {
      Forms.push_back(&Node->GetForm());
      Nodes.push_back(Node);
    }
  // The first form of the folder whose class is TypeName and, with Kind, of that kind.
  auto FormOfType = [&](const AnsiString& TypeName, const TFormKind* Kind) -> size_t {
    for (size_t I = 0; I < Forms.size(); ++I)
      if (Forms[I]->GetTypeName() == TypeName && (!Kind || Forms[I]->GetKind() == *Kind)) return I;
    return Forms.size();
  };
  // Must finish before the component pass below: a form can become a frame by taking the kind of
  // its base form, and the search for fkFrame finds it only then.
  for (TNetForm* Form : Forms) {
    if (Form->BaseTypeName.empty()) continue;
    const size_t Base = FormOfType(WideToUtf8(Form->BaseTypeName), nullptr);
    if (Base == Forms.size()) continue;
    Form->SetAncestorName(Nodes[Base]->GetNameField());
    Form->SetKind(Forms[Base]->GetKind());
  }
  const TFormKind Frame = fkFrame;
  for (TNetForm* Form : Forms)
    for (int I = 0; I < Form->GetChildCount(); ++I)
      if (TRadComponent* Component = Form->GetChildComponent(I))
        if (FormOfType(Component->GetTypeName(), &Frame) != Forms.size()) Component->SetPrefix(cpInline);
}
WideString TNetStringFolder::GetFolderCaption() const { return res::SNetStrings; }
WideString TNetTextFolder::GetFolderCaption() const { return res::SNetTexts; }

WideString TNetNode::GetShortName() const {
  // The separate flag lets an empty short name count as worked out.
  if (!FShortNameKnown) {
    FShortName = AfterLastBackslash(GetNameField());
    FShortNameKnown = true;
  }
  return FShortName;
}

// ---- TNetFormNode ---------------------------------------------------------------------------------

TNetFormNode::~TNetFormNode() { FForm.reset(); }

// GetForm and GetDefaultName dereference FForm unchecked, so they need this call first.
void TNetFormNode::Initialize() {
  TNetNode::Initialize();
  FForm = QlCreate<TNetForm>();
  FForm->SetNode(this);
}

WideString TNetFormNode::GetDefaultName() const { return FForm->GetNameField(); }

AnsiString TNetFormNode::GetImage() const { return FForm->GetPrefix() == cpInherited ? "InheritedForm" : "Form"; }

void TNetFormNode::Activate() {
  TNetNode::Activate();
  FForm->MergeAncestors();
}

void TNetFormNode::Deactivate() {
  TNetNode::Deactivate();
  FForm->UnmergeAncestors();
}

void TNetFormNode::Loaded() {
  TNetNode::Loaded();
  if (GetNodeCount() > 0) return;
  std::vector<TRadMenu*> Menus;
  CollectMenus(*FForm, Menus);
  const bool InAssembly = dynamic_cast<const TNetBinaryTarget*>(GetTarget()) != nullptr;
  for (TRadMenu* Menu : Menus) {
    std::unique_ptr<TNetMenuNode> Node =
        InAssembly ? QlCreate<TNetMenuNode>() : std::unique_ptr<TNetMenuNode>(QlCreate<TNetWysiwygMenuNode>());
    // Comes before the duplicate check because SetMenu gives the node its name. A second menu of
    // the same name is therefore hidden too, although its node is dropped.
    Node->SetMenu(Menu);
    // Two menus of one name cannot both be children: the second keeps no node.
    if (FindNode(Node->GetNameField(), nullptr, false)) continue;
    Node->SetParent(this);
    Node.release();  // owned by this node now
  }
}

// ---- TNetMenuNode -----------------------------------------------------------------------------------

WideString TNetMenuNode::GetCaption() const { return FMenu ? FMenu->GetNameField() : WideString(res::SNetUnknownMenu); }

void TNetMenuNode::SetMenu(TRadMenu* Menu) {
  // Setting the same menu again would add its rows a second time.
  if (Menu == FMenu) return;
  FMenu = Menu;
  if (!Menu) return;
  Menu->SetVisible(false);
  AddItemRows(*this, *Menu);
  SetName(Menu->GetNameField());
}

// ---- TNetStringNode ---------------------------------------------------------------------------------

WideString TNetStringNode::GetShortName() const { return AfterLastBackslash(GetNameField()); }

void TNetStringNode::WriteAttributes(TQlXmlAttributes& Attributes) const {
  TDataNode::WriteAttributes(Attributes);
  Attributes.WriteString(u"name", FResourceName, true, {});
}

void TNetStringNode::ReadFromTag(const TQlXmlTag& Tag) {
  // The field is set directly, so reading does not rename the node as SetResourceName would.
  TDataNode::ReadFromTag(Tag);
  FResourceName = Tag.Attributes().ReadString(u"name");
}

void TNetStringNode::SetResourceName(const WideString& Value) {
  if (Value == FResourceName) return;
  FResourceName = Value;
  SetName(Value);
}

WideString TNetListViewColumn::GetDisplayName() const { return res::SNetListViewColumn; }

}  // namespace ql
