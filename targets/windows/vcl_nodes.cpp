/*
 * Builds the node tree for VCL forms and links inherited forms to their ancestors. A scan reads
 * each form's stream into the TVclForm its node owns; at the end of the scan the folder sets
 * ancestor names, from the executable's class data or, for .NET targets, from a project file.
 * Loaded turns such a name into a pointer between sibling nodes. Activating a node merges the
 * ancestors into its form and adds child nodes for its menus, and the next scan undoes both first.
 * The folder also keeps a history of left nodes for the popup menu commands.
 */
#include "targets/windows/vcl_nodes.h"

#include <algorithm>

#include "document/links.h"
#include "document/rows.h"
#include "forms/rad_menus.h"
#include "core/task.h"
#include "core/time_stamp.h"
#include "core/xml_file.h"
#include "core/popup_menu.h"
#include "document/document.h"
#include "document/document_strings.h"
#include "document/scan_build.h"
#include "document/storage_targets.h"
#include "document/targets.h"
#include "targets/windows/vcl_form.h"
#include "targets/windows/vcl_project.h"
#include "targets/windows/win_pe_file.h"
#include "targets/windows/win_binary_stream.h"
#include "targets/windows/vcl_vb_strings.h"

namespace ql {

namespace {

// A missing link, or a link without a row, adds nothing.
void AddLinkRow(TNode& Node, const TLink* Link) {
  if (Link && Link->GetRow()) Node.AddRow(Link->GetRow());
}

// Goes depth first, so an item's caption and shortcut rows stand before those of its subitems.
void AddItemRows(TNode& Node, const TRadMenuItem& Item) {
  AddLinkRow(Node, Item.GetCaptionLink());
  AddLinkRow(Node, Item.GetShortCutLink());
  for (int I = 0; I < Item.GetItemCount(); ++I) AddItemRows(Node, *Item.GetItem(I));
}

// Descends into menus as well as other components, and lists a parent before its children.
void CollectMenus(TGraph& Graph, std::vector<TRadMenu*>& Menus) {
  for (int I = 0; I < Graph.GetChildCount(); ++I) {
    TGraph* Child = Graph.GetChild(I);
    if (auto* Menu = dynamic_cast<TRadMenu*>(Child)) Menus.push_back(Menu);
    CollectMenus(*Child, Menus);
  }
}

// The function-local static is built on first use, so a hook can be set even during static
// initialisation. The hook stays empty until then, and callers test it before the call.
TVclNetProjectHook& NetProjectHook() {
  static TVclNetProjectHook Hook;
  return Hook;
}

// Form nodes at any depth are registered under their caption, the same text EndScan later passes
// to FindForm. Count grows by one for each form.
void RegisterForms(const TNode& Parent, TVclProject& Project, int& Count) {
  for (int I = 0; I < Parent.GetNodeCount(); ++I) {
    const TNode* Child = Parent.GetNode(I);
    if (auto* Form = dynamic_cast<const TVclFormNode*>(Child)) {
      Project.AddForm(WideToUtf8(Form->GetCaption()), Form->IsInherited());
      ++Count;
    }
    RegisterForms(*Child, Project, Count);
  }
}

TVclFormCommandHooks& FormCommandHooks() {
  static TVclFormCommandHooks Hooks;
  return Hooks;
}

// The document selects Node, remembering the node it leaves on the folder's history.
void SelectRemembering(TVclFormFolder* Folder, TNode* Node) {
  TDocument* Document = Node ? Node->GetDocument() : nullptr;
  if (!Document) return;
  // The history entry has to be made before SelectNode, while the document still reports the node
  // being left.
  if (Folder)
    if (const TNode* Selected = Document->GetSelectedNode()) Folder->PushHistory(*Selected);
  Document->SelectNode(Node);
}

}  // namespace

void SetVclNetProjectHook(TVclNetProjectHook Hook) { NetProjectHook() = std::move(Hook); }
void SetVclFormCommandHooks(TVclFormCommandHooks Hooks) { FormCommandHooks() = std::move(Hooks); }
const TVclFormCommandHooks& GetVclFormCommandHooks() { return FormCommandHooks(); }

// ---- TVclFormNode -----------------------------------------------------------------------------

TVclFormNode::TVclFormNode() = default;

// Unlinks both directions so no other node keeps a pointer to this one. Descendants are reset
// directly: SetAncestorNode would erase from FDescendants while the loop runs over it.
TVclFormNode::~TVclFormNode() {
  SetAncestorNode(nullptr);
  for (TVclFormNode* Descendant : FDescendants) Descendant->FAncestorNode = nullptr;
  FDescendants.clear();
  FForm.reset();
}

void TVclFormNode::Initialize() {
  TWinBinaryFormNode::Initialize();
  FForm = QlCreate<TVclForm>();
  FForm->SetNode(this);
}

WideString TVclFormNode::GetDefaultName() const { return Utf8ToWide(FForm->GetTypeName()); }

void TVclFormNode::BeginScan() {
  // Takes out merged ancestors and menu nodes before the base class starts, so the scan meets the
  // form as it was before merging.
  SetMerged(false);
  TWinBinaryFormNode::BeginScan();
}

bool TVclFormNode::IsInherited() const { return FForm->GetPrefix() == cpInherited; }

void TVclFormNode::Loaded() {
  TWinBinaryFormNode::Loaded();
  if (!IsInherited()) return;
  TNode* Parent = GetParent();
  // The ancestor is looked up by name from the parent node. A form that finds itself, or a node
  // that is no form, ends up with no ancestor, and any earlier link is cleared.
  TNode* Found = Parent ? Parent->FindNode(FForm->GetAncestorName(), nullptr, false) : nullptr;
  SetAncestorNode(Found == this ? nullptr : dynamic_cast<TVclFormNode*>(Found));
}

AnsiString TVclFormNode::GetImage() const { return IsInherited() ? "FormInherited" : TWinBinaryFormNode::GetImage(); }

WideString TVclFormNode::GetCaption() const {
  return Caption.empty() ? Utf8ToWide(FForm->GetTypeName()) : Caption;
}

TElement* TVclFormNode::GetRootElement() const { return FForm.get(); }

// The nonzero colour marks a form declared inherited whose ancestor is not resolved.
int32_t TVclFormNode::GetTextColor() const { return IsInherited() && !FForm->GetAncestor() ? 255 : 0; }

// Other form nodes answer false; this node and nodes of other kinds answer true.
bool TVclFormNode::UsesInPath(const TNode* Node) const {
  return Node == this || !dynamic_cast<const TVclFormNode*>(Node);
}

void TVclFormNode::Activate() {
  TWinBinaryFormNode::Activate();
  // Merging waits until the node is activated; later activations do nothing because SetMerged
  // compares with FMerged.
  SetMerged(true);
}

TVclFormFolder* TVclFormNode::GetFolder() const { return dynamic_cast<TVclFormFolder*>(GetParent()); }

// Entries depend on the node's state: an ancestor, a non-empty history, descendants, an existing
// target file. Commands that need a hook also pass whether it is set. The handlers capture this
// node, so it must outlive the menu.
void TVclFormNode::FillPopupMenu(TQlPopupMenu& Menu) {
  TWinBinaryFormNode::FillPopupMenu(Menu);
  Menu.AddSeparator();
  const TVclFormCommandHooks& Hooks = FormCommandHooks();
  const TVclFormFolder* Folder = GetFolder();
  if (FAncestorNode) Menu.AddItem(res::SSelectParent, "VclFormNodeSelectParent", [this](TQlMenuItem&) { SelectParent(); });
  if (Folder && Folder->HasHistory())
    Menu.AddItem(res::SSelectPrevious, "VclFormNodeSelectPrevious", [this](TQlMenuItem&) { SelectPrevious(); });
  if (!FDescendants.empty())
    Menu.AddItem(res::SSelectChild, "VclFormNodeSelectChild", [this](TQlMenuItem&) { SelectChild(); },
                 static_cast<bool>(Hooks.ChooseNode));
  Menu.AddItem(res::SSelectNode, "VclFormNodeSelectNode", [this](TQlMenuItem&) { SelectNode(); },
               static_cast<bool>(Hooks.ChooseNode));
  const auto* Target = dynamic_cast<const TStorageTarget*>(GetTarget());
  if (Target && StoredFileExists(Target->FileName))
    Menu.AddItem(res::SComponentsMenu, "VclFormNodeComponents", [this](TQlMenuItem&) { ShowComponents(); },
                 static_cast<bool>(Hooks.ShowComponents));
}

void TVclFormNode::SelectParent() {
  if (FAncestorNode) SelectRemembering(GetFolder(), FAncestorNode);
}

// The node being left is not pushed, so repeated use walks further back instead of switching
// between two nodes.
void TVclFormNode::SelectPrevious() {
  TVclFormFolder* Folder = GetFolder();
  TNode* Previous = Folder ? Folder->PopHistory() : nullptr;
  if (TDocument* Document = GetDocument(); Document && Previous) Document->SelectNode(Previous);
}

void TVclFormNode::SelectChild() {
  const TVclFormCommandHooks& Hooks = FormCommandHooks();
  if (!Hooks.ChooseNode || FDescendants.empty()) return;
  const std::vector<TNode*> Choices(FDescendants.begin(), FDescendants.end());
  if (TNode* Chosen = Hooks.ChooseNode(res::SSelectChildTitle, Choices)) SelectRemembering(GetFolder(), Chosen);
}

void TVclFormNode::SelectNode() {
  const TVclFormCommandHooks& Hooks = FormCommandHooks();
  TVclFormFolder* Folder = GetFolder();
  if (!Hooks.ChooseNode || !Folder) return;
  std::vector<TNode*> Choices;
  // Offers the form nodes directly in the folder, without this one.
  for (int I = 0; I < Folder->GetNodeCount(); ++I)
    if (auto* Form = dynamic_cast<TVclFormNode*>(Folder->GetNode(I)); Form && Form != this) Choices.push_back(Form);
  if (TNode* Chosen = Hooks.ChooseNode(res::SSelectNodeTitle, Choices)) SelectRemembering(Folder, Chosen);
}

void TVclFormNode::ShowComponents() {
  if (FormCommandHooks().ShowComponents) FormCommandHooks().ShowComponents(*this);
}

// Switches between the form alone and the form with its ancestors. The order matters: merging
// comes first so that menus from ancestors get nodes too, and menu nodes go before unmerging
// because they hold plain pointers to menus in the merged form.
void TVclFormNode::SetMerged(bool Value) {
  if (Value == FMerged) return;
  if (Value) {
    FForm->MergeAncestors();
    AddMenuNodes();
    Renumber();
  } else {
    RemoveMenuNodes();
    FForm->UnmergeAncestors();
  }
  FMerged = Value;
}

// Keeps both sides in step: a node stands in FDescendants of exactly the node its FAncestorNode
// points to. Null just removes the link.
void TVclFormNode::SetAncestorNode(TVclFormNode* Node) {
  if (Node == FAncestorNode) return;
  if (FAncestorNode) std::erase(FAncestorNode->FDescendants, this);
  FAncestorNode = Node;
  if (Node) Node->FDescendants.push_back(this);
}

void TVclFormNode::AddMenuNodes() {
  std::vector<TRadMenu*> Menus;
  CollectMenus(*FForm, Menus);
  for (TRadMenu* Menu : Menus) {
    // Node names are unique: a menu without a name, or a second one of a name, gets no node.
    if (Menu->GetNameField().empty() || FindNode(Menu->GetNameField(), nullptr, false)) continue;
    std::unique_ptr<TVclMenuNode> Node = QlCreate<TVclMenuNode>();
    Node->SetMenu(Menu);
    Node->SetParent(this);
    // The unique_ptr gives up the node only after SetParent has attached it; from then on it is
    // deleted through the tree, as in RemoveMenuNodes.
    Node.release()->SetEnabled(GetEnabled());
  }
}

void TVclFormNode::RemoveMenuNodes() {
  // Runs backwards because each removal shifts the indexes of the nodes behind it.
  for (int I = GetNodeCount() - 1; I >= 0; --I) {
    TNode* Child = GetNode(I);
    if (!dynamic_cast<TVclMenuNode*>(Child)) continue;
    Child->SetParent(nullptr);
    delete Child;
  }
}

// ---- TVclMenuNode -----------------------------------------------------------------------------

void TVclMenuNode::SetMenu(TRadMenu* Menu) {
  if (Menu == FMenu) return;
  FMenu = Menu;
  if (!Menu) return;
  AddItemRows(*this, *Menu);
  SetName(Menu->GetNameField());
}

// ---- TVclFormFolder ---------------------------------------------------------------------------

WideString TVclFormFolder::GetDefaultName() const { return res::SForms; }

WideString TVclFormFolder::GetFolderCaption() const { return res::SForms; }

TNodeClass TVclFormFolder::GetNodeClass() const { return &TVclFormNode::StaticClass(); }

void TVclFormNode::ProcessResource(TWinBinaryStream& Stream) {
  // The four leading bytes are copied through unparsed, leaving the input where ProcessFormStream
  // starts reading. The form gets an output stream only when localizing.
  Stream.WriteBuffer(Stream.Input->ReadBytes(4).data(), 4);
  FForm->ProcessFormStream(Stream.Mode, *Stream.Input, Stream.IsLocalizing() ? Stream.Output.get() : nullptr);
}

TVclFormFolder::TVclFormFolder() = default;

TVclFormFolder::~TVclFormFolder() = default;

// Stores the path as names rather than a pointer, so an entry stays harmless if the node is
// deleted later. The root has no parent and is left out: for root > A > B the entry is {A, B}.
void TVclFormFolder::PushHistory(const TNode& Node) {
  std::vector<WideString> Names;
  for (const TNode* Each = &Node; Each && Each->GetParent(); Each = Each->GetParent())
    Names.insert(Names.begin(), Each->GetNameField());
  FHistory.push_back(std::move(Names));
}

// Follows each stored path down from the document, newest first. Entries whose nodes can no longer
// be found are dropped until one resolves; null means the history is used up.
TNode* TVclFormFolder::PopHistory() {
  TDocument* Document = GetDocument();
  while (!FHistory.empty() && Document) {
    const std::vector<WideString> Names = std::move(FHistory.back());
    FHistory.pop_back();
    TNode* Node = Document;
    for (const WideString& Name : Names)
      if (Node) Node = Node->FindNode(Name, nullptr, false);
    if (Node) return Node;
  }
  return nullptr;
}
void TVclFormFolder::CountEndScanSteps(int& Count) const {
  TWinBinaryFolder::CountEndScanSteps(Count);
  FProject.reset();
  AnsiString ProjectFile;
  const TTarget* Target = GetTarget();
  FNetTarget = Target && NetProjectHook() && NetProjectHook()(*Target, ProjectFile);
  if (!FNetTarget) {
    Count += GetNodeCount();
    return;
  }
  if (ProjectFile.empty() || !StoredFileExists(ProjectFile)) return;
  auto Project = std::make_unique<TVclProject>();
  Project->SetFileName(ProjectFile);
  RegisterForms(*this, *Project, Count);
  FProject = std::move(Project);
}

void TVclFormFolder::EndScan() {
  TWinBinaryFolder::EndScan();
  TTask* T = ScanTaskOf(*this);
  if (FNetTarget) {
    // The project lives only to the end of this scan, also when resolving fails.
    const std::unique_ptr<TVclProject> Project = std::move(FProject);
    if (!Project) return;  // without an existing project file no ancestors are linked
    // Needs all forms registered, which CountEndScanSteps has done; only afterwards can FindForm
    // return entries with an ancestor.
    Project->ResolveAncestors();
    for (int I = 0; I < GetNodeCount(); ++I) {
      if (auto* Node = dynamic_cast<TVclFormNode*>(GetNode(I))) {
        const TVclProjectForm* Form = Project->FindForm(WideToUtf8(Node->GetCaption()));
        if (Form && Form->GetAncestor()) Node->GetForm().SetAncestorName(Utf8ToWide(Form->GetAncestor()->Name));
      }
      if (T) T->Step();
    }
    return;
  }
  auto* Target = dynamic_cast<TStorageTarget*>(GetTarget());
  if (!Target) return;
  TPeFile Image;
  Image.Open(Target->FileName);
  for (int I = 0; I < GetNodeCount(); ++I) {
    if (auto* Node = dynamic_cast<TVclFormNode*>(GetNode(I)); Node && Node->IsInherited()) {
      TVclForm& Form = Node->GetForm();
      if (T) T->WriteFmt(res::SLinkingForm, {Form.GetTypeName()});
      const AnsiString Ancestor = Image.GetParentClassName(Form.GetTypeName());
      // An empty result leaves the ancestor name the form already had.
      if (!Ancestor.empty()) Form.SetAncestorName(Utf8ToWide(Ancestor));
      if (T) T->WriteOK();
    }
    // Steps for forms that are not inherited too, since the count was taken from all nodes of the
    // folder.
    if (T) T->Step();
  }
}

// ---- VCL.NET forms -----------------------------------------------------------------------------

void ProcessVclFormsResx(TTarget& Target, TQlXmlFile& Resx, bool Build, const WideString& Language) {
  TTask* Task = ScanTaskOf(Target);
  TNode* Folder = Target.FindOrCreateNode(res::SForms, &TVclFormFolder::StaticClass());
  if (!Resx.Root()) return;
  try {
    for (TQlXmlTag* Data : Resx.Root()->Children()) {
      if (Data->Kind != xkElement || Data->Name() != u"data") continue;
      const WideString Name = Data->Attributes().ReadString(u"name");
      auto* Node = dynamic_cast<TVclFormNode*>(Folder->FindOrCreateNode(Name, &TVclFormNode::StaticClass()));
      if (Task) {
        if (Build)
          Task->WriteCreatingVersion(Name, Language);
        else
          Task->WriteOutputFile(Name);
      }
      TQlXmlTag* Value = Data->FindChild(u"value");
      if (Node && Value) {
        // Resource files wrap long Base64 values over lines.
        WideString Text = Value->ReadText();
        std::erase_if(Text, [](char16_t C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n'; });
        const std::vector<uint8_t> Bytes = Base64Decode(WideStringView(Text));
        // Values that are shorter or start otherwise are no binary forms and stay as they are. The
        // signature is cut off before parsing and, for a build, written to the output first,
        // because ProcessFormStream works on what follows it.
        if (Bytes.size() >= 4 && std::equal(Bytes.begin(), Bytes.begin() + 4, "TPF0")) {
          TMemoryStream Input(AnsiString(Bytes.begin() + 4, Bytes.end()));
          TMemoryStream Output;
          Output.WriteBytes("TPF0");
          Node->GetForm().ProcessFormStream(Build ? 1 : 0, Input, Build ? &Output : nullptr);
          if (Build) Value->SetText(Utf8ToWide(Base64Encode(Output.DataString())));
        }
      }
      if (Task) Task->WriteOK();
    }
  } catch (const std::exception& E) {
    if (Task) Task->WriteException(E);
  }
}

}  // namespace ql
