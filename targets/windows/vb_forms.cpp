/*
 * Reads VB form and module files into the node tree and, when Mode is 1, writes their localized
 * versions in the same pass. ScanFormFile drives a form: TVbForm::ReadForm turns the component
 * blocks into a component tree, attribute and blank lines are copied, and the remaining code goes
 * through memory buffers to a TVbSourceNode. Modules skip the form step and give their whole file
 * to the source scanner. TVbForm keeps its stream, current component and open property groups as
 * members that the recursive readers share, so those readers work only inside ReadForm.
 */
#include "targets/windows/vb_forms.h"

#include "core/code_pages.h"
#include "core/cultures.h"
#include "core/file_utils.h"
#include "core/source_code.h"
#include "core/streams.h"
#include "core/task.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/file_targets.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/localized_files.h"
#include "document/rows.h"
#include "document/scan_build.h"
#include "document/source_scanner.h"
#include "document/storage_targets.h"
#include "forms/control_variants.h"
#include "forms/rad_menus.h"
#include "forms/vb_property.h"
#include "targets/windows/vb_stream.h"

namespace ql {

namespace {

constexpr char SourceItemClassName[] = "TSourceItem";
constexpr char16_t SegmentsElement[] = u"segments";

void AddLinkRow(TNode& Node, const TLink* Link) {
  if (Link && Link->GetRow()) Node.AddRow(Link->GetRow());
}

// Goes depth first, an item's caption before its shortcut and both before its children, so the
// rows are added in menu order. Links that are null or have no row are passed over.
void AddMenuRows(TNode& Node, const TRadMenuItem& Item) {
  AddLinkRow(Node, Item.GetCaptionLink());
  AddLinkRow(Node, Item.GetShortCutLink());
  for (int I = 0; I < Item.GetChildCount(); ++I)
    if (const auto* Child = dynamic_cast<const TRadMenuItem*>(Item.GetChild(I))) AddMenuRows(Node, *Child);
}

// Does not look inside a menu it has found, so a menu nested in another one is not listed
// separately.
void CollectMenus(TGraph& Graph, std::vector<TRadMenu*>& Menus) {
  for (int I = 0; I < Graph.GetChildCount(); ++I) {
    TGraph* Child = Graph.GetChild(I);
    if (auto* Menu = dynamic_cast<TRadMenu*>(Child))
      Menus.push_back(Menu);
    else
      CollectMenus(*Child, Menus);
  }
}

WideString LanguageName(const TLanguage* Language) {
  if (!Language) return {};
  return Language->LocalizedName.empty() ? Language->GetEnglishName() : Language->LocalizedName;
}

const TDocument* DocumentOf(const TNode& Node) { return Node.GetDocument(); }

// The search starts at the node itself and goes up, so the nearest file target wins; nullptr when
// no node on the way is one.
TFileTarget* FileTargetOf(TNode& Node) {
  for (TNode* N = &Node; N; N = N->GetParent())
    if (auto* Target = dynamic_cast<TFileTarget*>(N)) return Target;
  return nullptr;
}

// Made on the first call and then shared by all scans, hence the const reference.
const TSourceCode& BasicCode() {
  static const std::unique_ptr<TSourceCode> Code = [] {
    auto Made = QlCreate<TSourceCode>();
    Made->Language = sclBasic;
    return Made;
  }();
  return *Code;
}

}  // namespace

const TSourceCode& VbSourceCode() { return BasicCode(); }

// ---- TVbForm ----------------------------------------------------------------------------------

TVbForm::TVbForm() { SetKind(fkForm); }

void TVbForm::ReadForm(TVbStream& Stream) {
  FStream = &Stream;
  // An earlier read that threw inside a property group leaves names pushed here; without this
  // Clear they would prefix the property names of the new read.
  FGroups.Clear();
  FFinder.Clear();
  try {
    ReadComponent(nullptr);
  } catch (...) {
    // The stream belongs to the caller and the finder serves one pass, so the failing path drops
    // them just as the normal one does. MarkUsed is reached on success alone.
    FStream = nullptr;
    FCurrent = nullptr;
    FFinder.Clear();
    throw;
  }
  FStream = nullptr;
  FCurrent = nullptr;
  FFinder.Clear();
  MarkUsed();
}

// Reads one block in file order: begin line, properties, child blocks, end line. A null Parent
// means the outermost block, which is the form itself; the others are matched to a component of an
// earlier scan or created.
TRadComponent* TVbForm::ReadComponent(TRadComponent* Parent) {
  WideString ClassName, Name;
  FStream->ReadBegin(ClassName, Name);
  const AnsiString TypeName = WideToUtf8(ClassName);
  TRadComponent* Component = nullptr;
  if (!Parent) {
    Component = this;
  } else {
    const TQlClass* Class = nullptr;
    bool Excluded = false;
    if (auto* Target = dynamic_cast<TRadTarget*>(GetTarget())) Class = Target->MapComponentClass(Parent, TypeName, Excluded);
    // A type with no usable mapping still gets a component, so its properties and child blocks
    // have somewhere to go.
    if (!Class || !Class->InheritsFrom(TRadComponent::StaticClass())) Class = &TRadDefaultControl::StaticClass();
    // Holds for items directly below the form. An item inside another item's block has that item
    // as Parent and stays there, and a class that is itself a TRadMenu needs no wrapper.
    if (Class->InheritsFrom(TRadMenuItem::StaticClass()) && !Class->InheritsFrom(TRadMenu::StaticClass()) &&
        Parent == this) {
      // Top-level menu blocks stand in the form; their items gather below one menu component.
      TRadComponent* Menu = FFinder.Find(*this, u"Menu", {});
      if (Menu && dynamic_cast<TRadMenu*>(Menu)) {
        Menu->MarkUsed();
      } else {
        std::unique_ptr<TRadMenu> Made = QlCreate<TRadMenu>();
        Made->SetNode(GetNode());
        Made->SetName(u"Menu");
        Menu = AddChild(std::move(Made));
        FFinder.Added(*this, *Menu);
      }
      Parent = Menu;
    }
    Component = FFinder.Find(*Parent, Name, TypeName);
    // A mapping changed since the last scan gives the same name and type another class. The old
    // component is marked stale and a new one takes its place.
    if (Component && &Component->ClassType() != Class) {
      Component->SetStale(true);
      Component = nullptr;
    }
    if (Component) {
      Component->MarkUsed();
    } else {
      std::unique_ptr<TRadComponent> Made = QlCast<TRadComponent>(Class->Create());
      if (auto* Default = dynamic_cast<TRadDefaultControl*>(Made.get())) Default->SetDefaultSize(400, 400);
      Made->SetNode(GetNode());
      Made->SetName(Name);
      Component = Parent->AddChild(std::move(Made));
      FFinder.Added(*Parent, *Component);
      Changed();
    }
  }
  // ReadProperty applies what it reads to FCurrent, so this must be set before the property loop
  // below.
  FCurrent = Component;
  Component->SetNode(GetNode());
  // A form block without a name keeps the name the form already has; other components take the
  // name as read, even an empty one.
  Component->SetName(Name.empty() && Component == this ? Component->GetNameField() : Name);
  Component->SetTypeName(TypeName);
  while (!FStream->IsBeginOrEndLine()) ReadPropertyOrGroup();
  // Menu items take no number: for the children button, menu item, label the button gets 0 and the
  // label 1.
  int32_t Index = 0;
  while (!FStream->IsEndLine()) {
    TRadComponent* Child = ReadComponent(Component);
    FCurrent = Child;
    if (!dynamic_cast<TRadMenuItem*>(Child)) Child->SetIndex(Index++);
  }
  FStream->ReadEnd();
  FCurrent = Component;
  return Component;
}

// The group name stays on FGroups while the lines inside are read, including nested groups, and is
// popped at the matching end line.
void TVbForm::ReadPropertyOrGroup() {
  if (FStream->IsBeginPropertyLine()) {
    WideString Group;
    FStream->ReadBeginProperty(Group);
    FGroups.Push(WideToUtf8(Group));
    while (!FStream->IsEndPropertyLine()) ReadPropertyOrGroup();
    FStream->ReadEndProperty();
    FGroups.Pop();
    return;
  }
  ReadProperty();
}

void TVbForm::ReadProperty() {
  TVbProperty Property;
  FStream->ReadProperty(Property);
  if (!FStream->HasFileReference()) {
    AnsiString Path;
    // Joins the open groups with dots: inside groups A and B, property C gets the path "A.B" and
    // the name "A.B.C". Outside any group the name stays as read.
    for (int I = 0; I < FGroups.Count(); ++I) {
      if (I > 0) Path += '.';
      Path += FGroups.Get(I);
    }
    Property.GroupPath = Path;
    if (!Path.empty()) Property.SetName(Path + "." + Property.GetNameField());
    // The component binds localizable values to rows and, while building, puts the
    // translation into the value.
    if (FCurrent) {
      Property.SetForm(this);
      Property.SetComponent(FCurrent);
      FCurrent->ApplyVbProperty(Property);
    }
  }
  // Comes last because ApplyVbProperty may have replaced the value. Properties with a file
  // reference skip that step and are written without being offered to the component.
  FStream->WriteProperty(Property);
}

// ---- the form pass ----------------------------------------------------------------------------

void ScanFormFile(const AnsiString& FileName, int Mode, TVbForm& Form, TNode& Node, TFileTarget* Target) {
  TTask* Task = ScanTaskOf(Node);
  const TDocument* Document = DocumentOf(Node);
  const TLanguage* Language = Document ? Document->GetCurrentLanguage() : nullptr;
  AnsiString Output;
  // Output stays empty unless this is a build with a target. The folder is the part before the
  // last separator: "out/fr/Main.frm" creates "out/fr", while a bare file name creates none.
  if (Mode == 1) {
    if (Target) Output = Target->GetLocalizedFile().GetCurrentLocalizedFileName(FileName, false);
    if (const size_t P = Output.find_last_of("\\/"); P != AnsiString::npos) CreateFolderPath(Output.substr(0, P));
    if (Task) Task->WriteCreatingVersion(Utf8ToWide(FileName), LanguageName(Language));
  } else if (Task) {
    Task->WriteOutputFile(Utf8ToWide(FileName));
  }
  // ReadForm marks the form itself only when it succeeds; marking it here covers a form whose
  // reading throws.
  Form.MarkUsed();
  // The target's encodings of the languages: translations go out in the current one's code
  // page, comments in the native one's.
  TVbStream Stream(FileName, Output, Mode == 1 && Target ? Target->GetCurrentBytes() : 0,
                   Mode == 1 && Target ? Target->GetNativeBytes() : 0);
  Form.ReadForm(Stream);
  while (Stream.IsAttributeLine() || Stream.IsBlankLine()) Stream.CopyLine();
  if (!Stream.AtEnd()) {
    TMemoryStream Code;
    TMemoryStream Built;
    Stream.ReadRest(Code);
    if (Code.GetSize() > 0) {
      // A rescan finds the same node again by its name. When there is no code left, no Source node
      // is created.
      auto* Source = dynamic_cast<TVbSourceNode*>(Node.FindOrCreateNode(u"Source", &TVbSourceNode::StaticClass()));
      if (!Source) throw EInvalidCast(u"Invalid class typecast");
      // Code and Built are locals of this function while the node lives on, so both pointers are
      // cleared on the normal path and when Scan throws.
      Source->Input = &Code;
      Source->Output = Mode == 1 ? &Built : nullptr;
      try {
        Source->Scan(Mode);
      } catch (...) {
        Source->Input = Source->Output = nullptr;
        throw;
      }
      Source->Input = Source->Output = nullptr;
      if (Mode == 1) {
        // Scan leaves the position behind the last byte written; WriteRest is to start at the
        // first.
        Built.SetPosition(0);
        Stream.WriteRest(Built);
      }
    }
  }
  Stream.Finish();
  if (Task) Task->WriteOK();
}

// ---- TVbNode ----------------------------------------------------------------------------------

void TVbNode::Scan(int) {}

// ---- TVbSourceNode ----------------------------------------------------------------------------

void TVbSourceNode::Scan(int Mode) {
  if (!Input) return;
  const AnsiString& Bytes = Input->DataString();
  const TSourceItemScan& Scanner = GetSourceItemScan();
  TFileTarget* Target = FileTargetOf(*this);
  WideString Built;
  // Runs in every mode, since scanning also serves to update the root element; outside a build the
  // returned text is dropped.
  if (Scanner.ScanText && Target && GetRootElement()) {
    GetRootElement()->MarkUsed();
    Built = Scanner.ScanText(*Target, *GetRootElement(), BasicCode(), AnsiToWide(Bytes, 0));
  }
  if (Mode != 1 || !Output) return;
  // Code that comes back unchanged keeps its bytes.
  AnsiString Text = Bytes;
  // The first three conditions repeat those of the scan above. Without them a Built left empty
  // because no scanner ran would count as changed code, and the output would lose its text.
  if (Scanner.ScanText && Target && GetRootElement() && Built != AnsiToWide(Bytes, 0))
    Text = WideToAnsi(Built, Target->GetCurrentBytes());
  Output->Write(Text.data(), static_cast<int64_t>(Text.size()));
}

// ---- TVbModuleNode ----------------------------------------------------------------------------

void TVbModuleNode::Scan(int Mode) {
  TTask* Task = ScanTaskOf(*this);
  TFileTarget* Target = FileTargetOf(*this);
  const TDocument* Document = GetDocument();
  AnsiString Output;
  if (Mode == 1) {
    if (Target) Output = Target->GetLocalizedFile().GetCurrentLocalizedFileName(FileName, false);
    if (const size_t P = Output.find_last_of("\\/"); P != AnsiString::npos) CreateFolderPath(Output.substr(0, P));
    if (Task) Task->WriteCreatingVersion(Utf8ToWide(FileName), LanguageName(Document ? Document->GetCurrentLanguage() : nullptr));
  } else if (Task) {
    Task->WriteOutputFile(Utf8ToWide(FileName));
  }
  const TSourceItemScan& Scanner = GetSourceItemScan();
  if (Scanner.ScanFile && Target && GetRootElement()) {
    GetRootElement()->MarkUsed();
    Scanner.ScanFile(*Target, *GetRootElement(), BasicCode(), FileName, Output);
  } else if (Mode == 1 && !Output.empty()) {
    // With no scanner to process the module, a build still delivers it as a byte for byte copy.
    // Without a target Output is empty and nothing is written.
    TMemoryStream Copy;
    Copy.LoadFromFile(ToSystemPath(FileName));
    WriteFileReplacing(ToSystemPath(Output), Copy.DataString());
  }
  if (Task) Task->WriteOK();
}

// ---- TVbSegmentNode ---------------------------------------------------------------------------

TVbSegmentNode::TVbSegmentNode() = default;

// The root element was given a pointer to this node, so it is destroyed here, while the node's
// other members and its base still exist.
TVbSegmentNode::~TVbSegmentNode() { FRoot.reset(); }

void TVbSegmentNode::Initialize() {
  TVbNode::Initialize();
  // The class is looked up by name and may not be registered. FRoot then stays null, and
  // ReadFromTag and WriteChildren carry the segments through unchanged instead.
  if (const TQlClass* Class = ClassRegistry().Find(SourceItemClassName)) {
    std::unique_ptr<TElement> Root = QlCast<TElement>(Class->Create());
    Root->SetNode(this);
    FRoot = std::move(Root);
  }
}

void TVbSegmentNode::WriteChildren(TQlXmlFile& XmlFile) const {
  TVbNode::WriteChildren(XmlFile);
  // Writes back what ReadFromTag kept, so loading and saving a project does not lose segments that
  // have no root element to hold them.
  if (!FRoot && FKeptSegments) XmlFile.WriteNode(*FKeptSegments, true);
}

void TVbSegmentNode::ReadFromTag(const TQlXmlTag& Tag) {
  // Cleared first, so a second read whose tag has no segments does not keep those of the first.
  FKeptSegments.reset();
  TVbNode::ReadFromTag(Tag);
  if (FRoot) return;
  if (const TQlXmlTag* Segments = Tag.FindChild(SegmentsElement)) {
    auto Copy = std::make_unique<TQlXmlTag>();
    // The tag belongs to the caller, so the node keeps its own copy, detached from any owner.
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
  // Loaded and Scan dereference FForm without a check, so Initialize has to run before them.
  FForm = QlCreate<TVbForm>();
  FForm->SetNode(this);
}

void TVbFormNode::Loaded() {
  TVbNode::Loaded();
  // Menu nodes are added once. A single node that is not a menu node, such as Source, does not
  // prevent it; a single menu node or two nodes of any kind do.
  if (GetNodeCount() > 1 || (GetNodeCount() == 1 && dynamic_cast<TVbMenuNode*>(GetNode(0)))) return;
  std::vector<TRadMenu*> Menus;
  CollectMenus(*FForm, Menus);
  for (TRadMenu* Menu : Menus) {
    // Node names are unique: a menu without a name, or a second one of a name, gets no node.
    if (Menu->GetNameField().empty() || FindNode(Menu->GetNameField(), nullptr, false)) continue;
    // SetMenu gives the node its name and rows before it joins the tree, so the name check above
    // finds it for later menus. The unique_ptr lets go only after SetParent has attached the node.
    std::unique_ptr<TVbMenuNode> Node = QlCreate<TVbMenuNode>();
    Node->SetMenu(Menu);
    Node->SetParent(this);
    Node.release();
  }
}

void TVbFormNode::Scan(int Mode) { ScanFormFile(FileName, Mode, *FForm, *this, FileTargetOf(*this)); }

// ---- TVbMenuNode ------------------------------------------------------------------------------

void TVbMenuNode::SetMenu(TRadMenu* Menu) {
  // Setting the same menu again returns at once, so its rows are not added a second time.
  if (Menu == FMenu) return;
  FMenu = Menu;
  if (!Menu) return;
  AddMenuRows(*this, *Menu);
  SetName(Menu->GetNameField());
}

}  // namespace ql
