#include "targets/windows/vb_forms.h"

#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/links.h"
#include "document/rows.h"
#include "forms/rad_menus.h"

namespace ql {

namespace {

constexpr char SourceItemClassName[] = "TSourceItem";
constexpr char16_t SegmentsElement[] = u"segments";

void AddLinkRow(TNode& Node, const TLink* Link) {
  if (Link && Link->GetRow()) Node.AddRow(Link->GetRow());
}

void AddMenuRows(TNode& Node, const TRadMenuItem& Item) {
  AddLinkRow(Node, Item.GetCaptionLink());
  AddLinkRow(Node, Item.GetShortCutLink());
  for (int I = 0; I < Item.GetChildCount(); ++I)
    if (const auto* Child = dynamic_cast<const TRadMenuItem*>(Item.GetChild(I))) AddMenuRows(Node, *Child);
}

void CollectMenus(TGraph& Graph, std::vector<TRadMenu*>& Menus) {
  for (int I = 0; I < Graph.GetChildCount(); ++I) {
    TGraph* Child = Graph.GetChild(I);
    if (auto* Menu = dynamic_cast<TRadMenu*>(Child))
      Menus.push_back(Menu);
    else
      CollectMenus(*Child, Menus);
  }
}

}  // namespace

// ---- TVbForm ----------------------------------------------------------------------------------

TVbForm::TVbForm() { SetKind(fkForm); }

// ---- TVbNode ----------------------------------------------------------------------------------

void TVbNode::Scan(int) {}

// ---- TVbSegmentNode ---------------------------------------------------------------------------

TVbSegmentNode::TVbSegmentNode() = default;

TVbSegmentNode::~TVbSegmentNode() { FRoot.reset(); }

void TVbSegmentNode::Initialize() {
  TVbNode::Initialize();
  if (const TQlClass* Class = ClassRegistry().Find(SourceItemClassName)) {
    std::unique_ptr<TElement> Root = QlCast<TElement>(Class->Create());
    Root->SetNode(this);
    FRoot = std::move(Root);
  }
}

void TVbSegmentNode::WriteChildren(TQlXmlFile& XmlFile) const {
  TVbNode::WriteChildren(XmlFile);
  if (!FRoot && FKeptSegments) XmlFile.WriteNode(*FKeptSegments, true);
}

void TVbSegmentNode::ReadFromTag(const TQlXmlTag& Tag) {
  FKeptSegments.reset();
  TVbNode::ReadFromTag(Tag);
  if (FRoot) return;
  if (const TQlXmlTag* Segments = Tag.FindChild(SegmentsElement)) {
    auto Copy = std::make_unique<TQlXmlTag>();
    Copy->Assign(*Segments);
    Copy->SetOwner(nullptr);
    FKeptSegments = std::move(Copy);
  }
}

// ---- TVbFormNode ------------------------------------------------------------------------------

TVbFormNode::TVbFormNode() = default;

TVbFormNode::~TVbFormNode() { FForm.reset(); }

void TVbFormNode::Initialize() {
  TVbNode::Initialize();
  FForm = QlCreate<TVbForm>();
  FForm->SetNode(this);
}

void TVbFormNode::Loaded() {
  TVbNode::Loaded();
  if (GetNodeCount() > 1 || (GetNodeCount() == 1 && dynamic_cast<TVbMenuNode*>(GetNode(0)))) return;
  std::vector<TRadMenu*> Menus;
  CollectMenus(*FForm, Menus);
  for (TRadMenu* Menu : Menus) {
    // Node names are unique: a menu without a name, or a second one of a name, gets no node.
    if (Menu->GetNameField().empty() || FindNode(Menu->GetNameField(), nullptr, false)) continue;
    std::unique_ptr<TVbMenuNode> Node = QlCreate<TVbMenuNode>();
    Node->SetMenu(Menu);
    Node->SetParent(this);
    Node.release();
  }
}

// ---- TVbMenuNode ------------------------------------------------------------------------------

void TVbMenuNode::SetMenu(TRadMenu* Menu) {
  if (Menu == FMenu) return;
  FMenu = Menu;
  if (!Menu) return;
  AddMenuRows(*this, *Menu);
  SetName(Menu->GetNameField());
}

}  // namespace ql
