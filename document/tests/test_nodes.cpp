/*
 * Checks the node tree of the document: how children are filed, found, renamed, moved, read from
 * XML, written, scanned, validated and freed. Small node classes defined at the top each differ in
 * one trait, and the fixture registers them, because reading XML makes nodes from registered class
 * names. Trees are mostly built through the fixture's Add, which finds or makes a child by name,
 * and then compared by child names, indexes and raised messages. The registries, factories, data
 * types and the lists kept by the probe and counting classes are shared by the whole process, so
 * tests reset or clear them around their use. Tests that need a target or a document make their
 * own and hand it to TDocument::Close, while the others work on a root with nothing above it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/streams.h"
#include "core/xliff_types.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/editor_factories.h"
#include "document/fields.h"
#include "document/languages.h"
#include "document/links.h"
#include "document/nodes.h"
#include "document/object_pool.h"
#include "document/rows.h"
#include "document/targets.h"
#include "document/tests/test_document_classes.h"
#include "document/typed_fields.h"
#include "document/typed_links.h"
#include "document/validation.h"

using namespace ql;

namespace {

// The plain concrete node that the trees are built of. Its data type text comes back as the
// datatype attribute of the groups in the XLIFF test.
class TNodesTestNode : public TCustomNode {
  QL_CLASS(TNodesTestNode, TCustomNode)

 public:
  AnsiString GetImage() const override { return "Test"; }
  AnsiString GetXliffDataType() const override { return "test"; }
};

// Adds nothing but a class of its own, which is what the class rules need: a search for
// TNodesTestNode also accepts this one, a search for this one refuses a plain test node, and an
// editor factory of the base serves it until it has its own.
class TNodesOtherNode : public TNodesTestNode {
  QL_CLASS(TNodesOtherNode, TNodesTestNode)
};

// Rebuilt on every scan and never written.
class TNodesTempNode : public TNodesTestNode {
  QL_CLASS(TNodesTempNode, TNodesTestNode)

 public:
  // This one answer has several effects that the tests below count on: BeginScan frees the node,
  // SaveToXml leaves it out, CountNodes(true) does not count it and validation passes it by.
  bool IsTemporary() const override { return true; }
};

// The default name lets an element without a name attribute be read, as "StringFolder". The
// caption differs from any name used, so a path that shows "Strings" must have taken the caption.
class TNodesFolder : public TFolder {
  QL_CLASS(TNodesFolder, TFolder)

 public:
  WideString GetDefaultName() const override { return u"StringFolder"; }
  WideString GetFolderCaption() const override { return u"Strings"; }
};

// Registered under a name of its own.
class TNodesTestTarget : public testdoc::TMemoryTestTarget {
  QL_CLASS(TNodesTestTarget, testdoc::TMemoryTestTarget)
};

// Maps children named "o..." to TNodesOtherNode, whatever class they name.
class TNodesMappingNode : public TNodesTestNode {
  QL_CLASS(TNodesMappingNode, TNodesTestNode)

 public:
  // Replaces the class name in place before the child is made. The empty check must come first,
  // since an empty view has no first character to look at.
  void MapChildClassName(AnsiString& ClassName, WideStringView Name, const TQlXmlTag&) override {
    if (!Name.empty() && Name[0] == u'o') ClassName = "TNodesOtherNode";
  }
};

// The target and document above a node found by walking up, as the tree stands now.
std::pair<TTarget*, TDocument*> WalkUp(const TNode& Node) {
  // Starts at the node itself, so a target is its own target. Nothing is remembered between calls,
  // which makes the answer a fair reference for what GetTarget and GetDocument return.
  for (const TNode* N = &Node; N; N = N->GetParent())
    if (N->InheritsFrom(TTarget::StaticClass())) {
      // InheritsFrom has just confirmed the class, so the static cast holds. The const is cast
      // away because callers compare the result with the non-const pointers that nodes return.
      auto* Target = static_cast<TTarget*>(const_cast<TNode*>(N));
      return {Target, Target->GetDocument()};
    }
  // A node with no target above it, such as a loose one, gives a pair of nulls. A document walked
  // from itself would too, so the tests do not compare documents this way.
  return {nullptr, nullptr};
}

// Notes, when freed, what it finds above it and what a walk up finds.
class TNodesProbeNode : public TNodesTestNode {
  QL_CLASS(TNodesProbeNode, TNodesTestNode)

 public:
  ~TNodesProbeNode() override {
    // A derived destructor body runs before those of its bases, so the node part is still whole
    // here and can be asked. Both answers are taken at the same moment, while the tree is being
    // taken apart.
    Seen.push_back({{GetTarget(), GetDocument()}, WalkUp(*this)});
  }
  // Shared by all probe nodes and filled by each one that dies, so a test must clear it before the
  // part it counts. The first pair holds the node's own answers, the second the walk's. The
  // pointers may be dangling afterwards and are good for comparing, not for following.
  static inline std::vector<std::pair<std::pair<TTarget*, TDocument*>, std::pair<TTarget*, TDocument*>>> Seen;
};

// Notes which nodes a validation run visits.
std::vector<WideString> ValidatedNodes;

// Writes down the name of each node it is handed, in the order of the visits. The other overrides
// return fillers that satisfy the base class.
class TNodesCountingValidation : public TValidation {
  QL_CLASS(TNodesCountingValidation, TValidation)

 public:
  TTarget* GetTarget() const override { return nullptr; }
  AnsiString GetName() const override { return "Counting"; }
  TRow* GetRow() const override { return nullptr; }
  WideString GetMessage() const override { return {}; }
  uint8_t GetKind() const override { return 1; }
  void ValidateNode(TNode& Node) override {
    // The validation must already know its validator when the first node arrives.
    EXPECT_NE(Validator, nullptr);
    ValidatedNodes.push_back(Node.GetNameField());
  }
};

// The stream is declared before the writer, so it outlives it, and its text is taken after
// EndWrite.
AnsiString SavedXml(const TQlXmlObject& Object) {
  TMemoryStream Stream;
  TQlXmlFile Writer;
  Writer.BeginWriteStream(Stream);
  Object.SaveToXml(Writer);
  Writer.EndWrite();
  return Stream.DataString();
}

// Both element kinds count, as an element may come with or without content; other children, such
// as text, are passed over. The pointers lead into the given tag, so the caller must keep the
// parsed document alive while using them.
std::vector<const TQlXmlTag*> Elements(const TQlXmlTag& Tag) {
  std::vector<const TQlXmlTag*> Result;
  for (const auto& Child : Tag.Children())
    if (Child->Kind == xkElement || Child->Kind == xkEmptyElement) Result.push_back(&*Child);
  return Result;
}

// Reads by place, which is not neutral under a child-order scope: children still waiting are
// sorted in before they are read.
std::vector<WideString> ChildNames(const TNode& Node) {
  std::vector<WideString> Names;
  for (int I = 0; I < Node.GetNodeCount(); ++I) Names.push_back(Node.GetNode(I)->GetNameField());
  return Names;
}

// The index a node stores must be its place in the parent's list. A list in the right order with
// stale numbers fails here.
void ExpectIndexesCurrent(const TNode& Node) {
  for (int I = 0; I < Node.GetNodeCount(); ++I) EXPECT_EQ(Node.GetNode(I)->GetIndex(), I);
}

// Turns a raise into a value that can be compared. When nothing is raised the fixed text comes
// back, so a missing refusal shows up as a mismatch instead of passing silently. Exceptions of
// other types go through to the test framework.
WideString MessageOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.Message();
  }
  return u"(nothing raised)";
}

// The registered name the alias table maps the old "TWinStringNode" to, served by a test class.
const TQlClass& AliasTargetClass() {
  // Nodes made through this entry are ordinary TNodesTestNode objects and report that class name,
  // not the name registered here. The entry is static so that it outlives its registration.
  static const TQlClass Class{"TWinBinaryStringNode", &TNodesTestNode::StaticClass(),
                              &TQlClass::Make<TNodesTestNode>};
  return Class;
}

class Nodes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from the same set of classes. The link classes are registered as well,
    // because some tests need a registered class that is no node.
    ResetClassRegistry();
    RegisterLinkClasses();
    for (const TQlClass* Class : {&TNodesTestNode::StaticClass(), &TNodesOtherNode::StaticClass(),
                                  &TNodesTempNode::StaticClass(), &TNodesFolder::StaticClass(), &AliasTargetClass(),
                                  &TNodesTestTarget::StaticClass(), &TNodesMappingNode::StaticClass(),
                                  &TNodesProbeNode::StaticClass()})
      ClassRegistry().Register(*Class);
    // The root has no target and no document above it, so paths run up to "Root" and GetTarget
    // gives null unless a test builds its own document.
    Root = QlCreate<TNodesTestNode>();
    Root->SetName(u"Root");
  }
  void TearDown() override {
    Root.reset();
    ResetClassRegistry();
  }
  // Returns the existing child if one has the name in any letter case, and raises if that child is
  // of another class. The parent owns the result, so callers hold plain pointers.
  TNode* Add(TNode& Parent, const WideString& Name, TNodeClass Class = &TNodesTestNode::StaticClass()) {
    return Parent.FindOrCreateNode(Name, Class);
  }
  std::unique_ptr<TNodesTestNode> Root;
};

}  // namespace

// Editors come from factories the user interface registers by node class; a subclass without
// its own factory takes its nearest ancestor's, and a node without any has no editor.
TEST_F(Nodes, EditorsComeFromTheFactoryOfTheNearestClass) {
  // Stands in for an editor and records which factory made it and with what arguments.
  struct TFakeEditor {
    TNode* Node;
    void* Parent;
    std::string Factory;
  };
  std::vector<std::unique_ptr<TFakeEditor>> Made;
  auto Factory = [&Made](const char* Name) {
    return [&Made, Name](TNode& Node, void* Parent) {
      Made.push_back(std::make_unique<TFakeEditor>(TFakeEditor{&Node, Parent, Name}));
      // The cast pointer is just compared with null by this test and never used as an editor;
      // anything that followed it would read a foreign type.
      return reinterpret_cast<TNodeEditor*>(Made.back().get());
    };
  };
  TNode* Test = Add(*Root, u"a");
  TNode* Other = Add(*Root, u"b", &TNodesOtherNode::StaticClass());
  TNode* Folder = Add(*Root, u"c", &TNodesFolder::StaticClass());
  // Its address is an arbitrary recognisable value for the parent argument, which has to reach the
  // factory unchanged.
  int Parent = 0;
  EXPECT_EQ(Test->CreateEditor(&Parent), nullptr);

  RegisterEditorFactory(&TNodesTestNode::StaticClass(), Factory("test"));
  EXPECT_NE(Other->CreateEditor(&Parent), nullptr);
  ASSERT_EQ(Made.size(), 1u);
  EXPECT_EQ(Made[0]->Node, Other);
  EXPECT_EQ(Made[0]->Parent, &Parent);
  EXPECT_EQ(Made[0]->Factory, "test");  // the ancestor's
  RegisterEditorFactory(&TNodesOtherNode::StaticClass(), Factory("other"));
  Other->CreateEditor(&Parent);
  EXPECT_EQ(Made.back()->Factory, "other");
  // TNodesFolder descends from TFolder and not from the test node, so neither of the two factories
  // registered so far is on its line of ancestors.
  EXPECT_EQ(Folder->CreateEditor(&Parent), nullptr);
  EXPECT_TRUE(HasEditorFactory(&TNodesOtherNode::StaticClass()));
  EXPECT_FALSE(HasEditorFactory(&TNodesFolder::StaticClass()));

  // The registered factories hold a reference to the local list Made, so they have to go before
  // this test returns.
  ResetEditorFactories();
  EXPECT_EQ(Test->CreateEditor(&Parent), nullptr);
}

TEST_F(Nodes, ChildrenStaySortedWithoutRegardToCase) {
  for (const char16_t* Name : {u"b", u"A", u"c"}) Add(*Root, Name);
  EXPECT_EQ(ChildNames(*Root), (std::vector<WideString>{u"A", u"b", u"c"}));
  ExpectIndexesCurrent(*Root);
  // The child is stored as "b" and asked for as "B": the search ignores case just as the order
  // does.
  EXPECT_EQ(Root->FindNode(u"B", nullptr, false), Root->GetNode(1));
  EXPECT_EQ(Root->GetNode(1)->GetParent(), Root.get());

  // Renaming a listed child files it again: A, b, c becomes b, c, d, and the indexes have to
  // follow.
  Root->GetNode(0)->SetName(u"d");  // "A" moves to the end
  EXPECT_EQ(ChildNames(*Root), (std::vector<WideString>{u"b", u"c", u"d"}));
  ExpectIndexesCurrent(*Root);

  // A node freed on its own leaves its parent's list.
  delete Root->GetNode(1);
  EXPECT_EQ(ChildNames(*Root), (std::vector<WideString>{u"b", u"d"}));
  ExpectIndexesCurrent(*Root);
}

TEST_F(Nodes, DuplicateNamesAreRefused) {
  Add(*Root, u"b");
  TNode* C = Add(*Root, u"c");
  auto Stray = QlCreate<TNodesTestNode>();
  Stray->SetName(u"B");
  // The message gives the path the refused node would have had, with its own "B" and not the "b"
  // already there. Since SetParent raised, ownership did not pass and the unique pointer still
  // frees the node.
  EXPECT_EQ(MessageOf([&] { Stray->SetParent(Root.get()); }), u"Node \"Root.B\" allready exists");
  EXPECT_EQ(Stray->GetParent(), nullptr) << "the refused node stays with its caller";
  EXPECT_EQ(Root->GetNodeCount(), 2);

  EXPECT_EQ(MessageOf([&] { C->SetName(u"B"); }), u"Node \"Root.B\" allready exists");
  EXPECT_EQ(C->GetNameField(), u"c") << "a refused rename keeps the old name and place";
  EXPECT_EQ(Root->FindNode(u"c", nullptr, false), C);
  // An empty name is refused with the class in the message instead of a path.
  EXPECT_EQ(MessageOf([&] { C->SetName(u""); }), u"TNodesTestNode.Name can not be null");

  // A match of another class does not count as found, but the name is still taken.
  EXPECT_EQ(MessageOf([&] { Root->FindOrCreateNode(u"C", &TNodesOtherNode::StaticClass()); }),
            u"Node \"Root.C\" allready exists");
  EXPECT_EQ(ChildNames(*Root), (std::vector<WideString>{u"b", u"c"})) << "nothing half-made is left";
}

TEST_F(Nodes, FindNodeByClassAndDepth) {
  TNode* DirectX = Add(*Root, u"x");
  TNode* Y = Add(*Root, u"y");
  TNode* DeepX = Add(*Y, u"X", &TNodesOtherNode::StaticClass());
  EXPECT_EQ(Root->FindNode(u"x", nullptr, false), DirectX);
  EXPECT_EQ(Root->FindNode(u"x", &TNodesOtherNode::StaticClass(), false), nullptr);
  // The direct child "x" has the name but not the class, so the search goes on below "y" and finds
  // "X" there. Without the deep flag, as in the line before, the same request ends with null.
  EXPECT_EQ(Root->FindNode(u"x", &TNodesOtherNode::StaticClass(), true), DeepX);
  EXPECT_EQ(Root->FindNode(u"x", &TNodesTestNode::StaticClass(), true), DirectX) << "a subclass matches its base";
  EXPECT_EQ(Root->FindNode(u"z", nullptr, true), nullptr);
  EXPECT_EQ(DeepX->GetPath(nullptr), u"Root.y.X");
}

TEST_F(Nodes, FindOrCreateNodeMarksAnExistingNodeUsed) {
  TNode* A = Add(*Root, u"A");
  A->SetStatus(rsUnused);
  // "a" meets the stored "A", so no second node is made and the status that said unused is put
  // back to in use. A scan relies on this to tell the nodes it met from those that are gone.
  EXPECT_EQ(Add(*Root, u"a"), A);
  EXPECT_EQ(A->GetStatus(), rsInUse);
  EXPECT_EQ(Root->GetNodeCount(), 1);
}

TEST_F(Nodes, ReadsNodeElementsByClass) {
  auto Xml = testdoc::LoadXmlText(
      "<node class=\"TNodesTestNode\" name=\"Root\">"
      "<node class=\"TWinStringNode\" name=\"s\" caption=\"Strings of s\"/>"  // an old class name
      "<node name=\"skipped\"><node class=\"TNodesTestNode\" name=\"inner\"/></node>"
      "<node class=\"TNodesTestNode\" name=\"B\" enabled=\"0\" priority=\"2\" defaultmaxchars=\"40\""
      " states=\"nsExport, nsValidate\" text=\"Older caption\"/>"
      "<node class=\"TNodesFolder\"/>"  // no name: the class's default
      "</node>");
  Root->ReadFromTag(*Xml->Root());
  // The list is in name order, not in the order of the elements. "s" comes before "StringFolder"
  // because, with case ignored, it is the beginning of that name.
  EXPECT_EQ(ChildNames(*Root), (std::vector<WideString>{u"B", u"s", u"StringFolder"}));
  ExpectIndexesCurrent(*Root);
  EXPECT_EQ(Root->FindNode(u"inner", nullptr, true), nullptr) << "a node without class is skipped whole";

  TNode* S = Root->FindNode(u"s", nullptr, false);
  // The old class name leads through the alias table to the entry of AliasTargetClass, and that
  // one makes TNodesTestNode objects.
  EXPECT_STREQ(S->ClassName(), "TNodesTestNode");
  EXPECT_EQ(S->GetCaption(), u"Strings of s");
  auto* B = static_cast<TNodesTestNode*>(Root->FindNode(u"B", nullptr, false));
  EXPECT_FALSE(B->GetEnabled());
  EXPECT_EQ(B->GetPriority(), tpHigh);
  EXPECT_EQ(B->GetDefaultMaxChars(), 40);
  EXPECT_TRUE(B->GetStates() == (TNodeStates{nsExport, nsValidate}));
  // The element has no caption attribute, and its text attribute was taken for the caption
  // instead.
  EXPECT_EQ(B->Caption, u"Older caption");
  EXPECT_STREQ(Root->FindNode(u"StringFolder", nullptr, false)->ClassName(), "TNodesFolder");
}

// Children of one class follow each other, alternate with another class, use an old name, or are
// broken up by an element without class. A class looked up for one child and wrongly kept for the
// next would show in one of these rows.
TEST_F(Nodes, EachChildIsMadeOfTheClassItNames) {
  struct Row {
    const char* Case;
    const char* Children;  // below a TNodesMappingNode
    // Listed in the order of the finished child list. In the mapping row "o1" is the second
    // element but the third child, after "a" and "b".
    std::vector<std::pair<const char16_t*, const char*>> Made;  // name, class
    // Null means the reading must succeed. Otherwise Made lists the children read before the
    // failure, which stay in the parent.
    const char16_t* Message;
  };
  const Row Rows[] = {
      {"one class", "<node class=\"TNodesTestNode\" name=\"a\"/><node class=\"TNodesTestNode\" name=\"b\"/>",
       {{u"a", "TNodesTestNode"}, {u"b", "TNodesTestNode"}}, nullptr},
      {"classes in turn",
       "<node class=\"TNodesTestNode\" name=\"a\"/><node class=\"TNodesFolder\" name=\"b\"/>"
       "<node class=\"TNodesTestNode\" name=\"c\"/><node class=\"TNodesFolder\" name=\"d\"/>",
       {{u"a", "TNodesTestNode"}, {u"b", "TNodesFolder"}, {u"c", "TNodesTestNode"}, {u"d", "TNodesFolder"}}, nullptr},
      {"old name, then the name it maps to, then old again",
       "<node class=\"TWinStringNode\" name=\"a\"/><node class=\"TWinBinaryStringNode\" name=\"b\"/>"
       "<node class=\"TWinStringNode\" name=\"c\"/>",
       {{u"a", "TNodesTestNode"}, {u"b", "TNodesTestNode"}, {u"c", "TNodesTestNode"}}, nullptr},
      {"the parent maps a child of the same class text each time",
       "<node class=\"TNodesTestNode\" name=\"a\"/><node class=\"TNodesTestNode\" name=\"o1\"/>"
       "<node class=\"TNodesTestNode\" name=\"b\"/><node class=\"TNodesTestNode\" name=\"o2\"/>",
       {{u"a", "TNodesTestNode"}, {u"b", "TNodesTestNode"}, {u"o1", "TNodesOtherNode"}, {u"o2", "TNodesOtherNode"}},
       nullptr},
      {"no class between two of one class",
       "<node class=\"TNodesTestNode\" name=\"a\"/><node name=\"skipped\"/><node class=\"TNodesTestNode\" name=\"b\"/>",
       {{u"a", "TNodesTestNode"}, {u"b", "TNodesTestNode"}}, nullptr},
      {"unknown class after a known one",
       "<node class=\"TNodesTestNode\" name=\"a\"/><node class=\"TNoSuchNode\" name=\"b\"/>",
       {{u"a", "TNodesTestNode"}}, u"Class TNoSuchNode not found"},
      {"a class that is no node after a node class",
       "<node class=\"TNodesTestNode\" name=\"a\"/><node class=\"TStringLink\" name=\"b\"/>",
       {{u"a", "TNodesTestNode"}}, u"Invalid class typecast"},
  };
  for (const Row& R : Rows) {
    auto Parent = QlCreate<TNodesMappingNode>();
    auto Xml = testdoc::LoadXmlText(AnsiString("<node name=\"P\">") + R.Children + "</node>");
    if (R.Message) {
      EXPECT_EQ(MessageOf([&] { Parent->ReadFromTag(*Xml->Root()); }), R.Message) << R.Case;
    } else {
      Parent->ReadFromTag(*Xml->Root());
    }
    // An assertion rather than an expectation, because the loop below reads as many children by
    // place as the row lists.
    ASSERT_EQ(Parent->GetNodeCount(), static_cast<int>(R.Made.size())) << R.Case;
    for (size_t I = 0; I < R.Made.size(); ++I) {
      EXPECT_EQ(Parent->GetNode(static_cast<int>(I))->GetNameField(), R.Made[I].first) << R.Case;
      EXPECT_STREQ(Parent->GetNode(static_cast<int>(I))->ClassName(), R.Made[I].second) << R.Case;
    }
  }
}

// A node already in a parent's list ignores the stored name, since taking it would leave the node
// filed in the wrong place. A node on its own takes the stored name, and keeps its present one if
// none is stored.
TEST_F(Nodes, ANodeReadInItsListKeepsTheNameItIsFiledUnder) {
  struct Row {
    const char* Case;
    bool Listed;
    const char* Attributes;
    const char16_t* Expected;
  };
  const Row Rows[] = {
      {"listed, the same name stored", true, " name=\"Filed\"", u"Filed"},
      {"listed, another name stored", true, " name=\"Other\"", u"Filed"},
      {"listed, another case stored", true, " name=\"FILED\"", u"Filed"},
      {"listed, no name stored", true, "", u"Filed"},
      {"listed, an empty name stored", true, " name=\"\"", u"Filed"},
      {"alone, another name stored", false, " name=\"Other\"", u"Other"},
      {"alone, the same name stored", false, " name=\"Filed\"", u"Filed"},
      {"alone, no name stored", false, "", u"Filed"},
  };
  for (const Row& R : Rows) {
    auto Alone = QlCreate<TNodesTestNode>();
    TNode* Node = Alone.get();
    if (R.Listed) {
      Add(*Root, u"A");
      Node = Add(*Root, u"Filed");
      Add(*Root, u"Z");
    } else {
      Node->SetName(u"Filed");
    }
    // The parsed document is a temporary that lives until the end of the full expression, so its
    // root stays valid while ReadFromTag runs.
    Node->ReadFromTag(*testdoc::LoadXmlText(AnsiString("<node") + R.Attributes + "><node class=\"TNodesTestNode\" name=\"c\"/></node>")->Root());
    EXPECT_EQ(Node->GetNameField(), R.Expected) << R.Case;
    // The child "c" must be read in each row, whether or not the name of its parent was taken.
    EXPECT_EQ(Node->GetNodeCount(), 1) << R.Case;
    if (R.Listed) {
      EXPECT_EQ(Root->FindNode(u"Filed", nullptr, false), Node) << R.Case;
      EXPECT_EQ(ChildNames(*Root), (std::vector<WideString>{u"A", u"Filed", u"Z"})) << R.Case;
      // Empties the shared root so that the next listed row gets a new "Filed" without the child
      // read in this one.
      Root->ClearContent();
    }
  }
}

TEST_F(Nodes, StatesTextIsReadWordByWord) {
  struct Row {
    const char* Case;
    const char* States;
    TNodeStates Expected;
  };
  const Row Rows[] = {
      {"comma and blank", "nsExport, nsValidate", TNodeStates{nsExport, nsValidate}},
      {"unknown word ignored", "nsExport bogus", TNodeStates{nsExport}},
      {"any letter case", "NSEXCHANGE", TNodeStates{nsExchange}},
      {"separators only", " , ,", TNodeStates{}},
  };
  for (const Row& R : Rows) {
    auto Node = QlCreate<TNodesTestNode>();
    // All three states are set beforehand, so the rows also show that the attribute replaces the
    // set and does not add to it. With "nsExport bogus" two states must disappear, and a text of
    // separators alone must clear all three.
    Node->SetStates(TNodeStates{nsExchange, nsExport, nsValidate});
    Node->ReadFromTag(*testdoc::LoadXmlText(AnsiString("<node name=\"n\" states=\"") + R.States + "\"></node>")->Root());
    EXPECT_TRUE(Node->GetStates() == R.Expected) << R.Case;
  }
}

TEST_F(Nodes, BadNodeElementsRaiseAndLeaveNoHalfNode) {
  struct Row {
    const char* Case;
    const char* Children;
    // In these rows a failure over the class comes through with its own text, while a failure over
    // the name is wrapped with the names of the node and of the top of the tree.
    const char16_t* Message;
    // Children finished before the failure remain and the failing one does not. In the row with
    // "a" and "A" the second is refused, which leaves 1.
    int Left;  // children the root keeps
  };
  const Row Rows[] = {
      {"unknown class", "<node class=\"TNoSuchNode\" name=\"x\"/>", u"Class TNoSuchNode not found", 0},
      {"registered class that is no node", "<node class=\"TStringLink\" name=\"x\"/>", u"Invalid class typecast", 0},
      {"target class below a node", "<node class=\"TNodesTestTarget\" name=\"x\"/>", u"Invalid class typecast", 0},
      // What failed is named, with the failure.
      {"no name and no default name", "<node class=\"TNodesTestNode\"/>",
       u"Node \"\" of target \"Root\" could not be read: TNodesTestNode.Name must be given in ReadXml-procedure", 0},
      {"same name twice", "<node class=\"TNodesTestNode\" name=\"a\"/><node class=\"TNodesTestNode\" name=\"A\"/>",
       u"Node \"A\" of target \"Root\" could not be read: Node \"Root.A\" allready exists", 1},
  };
  for (const Row& R : Rows) {
    auto Node = QlCreate<TNodesTestNode>();
    auto Xml = testdoc::LoadXmlText(AnsiString("<node name=\"Root\">") + R.Children + "</node>");
    EXPECT_EQ(MessageOf([&] { Node->ReadFromTag(*Xml->Root()); }), R.Message) << R.Case;
    EXPECT_EQ(Node->GetNodeCount(), R.Left) << R.Case;
    if (R.Left) {
      EXPECT_EQ(Node->GetNode(0)->GetNameField(), u"a");
    }
  }
  // Callers can tell a missing class from other failures.
  auto Xml = testdoc::LoadXmlText(AnsiString("<node name=\"Root\">") + Rows[0].Children + "</node>");
  // The element comes from the first row, so the row with the unknown class has to stay first. The
  // exception type must survive the way up through the reading of the parent.
  EXPECT_THROW(Root->ReadFromTag(*Xml->Root()), EClassNotFound);
}

TEST_F(Nodes, WritesNodeAttributesOnlyWhenNotDefault) {
  TNode* Plain = Add(*Root, u"Plain");
  auto* Set = static_cast<TNodesTestNode*>(Add(*Root, u"Set"));
  Set->SetEnabled(false);
  Set->SetPriority(tpLow);
  Set->SetDefaultMaxChars(12);
  Set->SetStates(TNodeStates{nsExchange, nsValidate});
  Set->Caption = u"Cap";
  Add(*Root, u"Temp", &TNodesTempNode::StaticClass());

  // A node with default settings must not write any of these attributes; reading it back then
  // relies on the defaults of a new node.
  auto PlainXml = testdoc::LoadXmlText(SavedXml(*Plain));
  for (const char16_t* Name : {u"enabled", u"priority", u"defaultmaxchars", u"states", u"caption"})
    EXPECT_EQ(PlainXml->Root()->Attributes().Find(Name), nullptr) << WideToUtf8(Name);

  auto Xml = testdoc::LoadXmlText(SavedXml(*Root));
  const std::vector<const TQlXmlTag*> Written = Elements(*Xml->Root());
  ASSERT_EQ(Written.size(), 2u) << "temporary nodes are not written";
  // Children are written in list order, so the second element is "Set", after "Plain". The
  // temporary child would have been third.
  const TQlXmlAttributes& A = Written[1]->Attributes();
  EXPECT_EQ(A.ReadString(u"enabled"), u"0");
  EXPECT_EQ(A.ReadString(u"priority"), u"0");
  EXPECT_EQ(A.ReadString(u"defaultmaxchars"), u"12");
  // Written with commas and no blanks, a form the reader accepts as well as the one with blanks.
  EXPECT_EQ(A.ReadString(u"states"), u"nsExchange,nsValidate");
  EXPECT_EQ(A.ReadString(u"class"), u"TNodesTestNode");

  // Reads the written text into a new node. The values checked afterwards differ from the
  // defaults, so an attribute lost on either way would be noticed.
  auto Read = QlCreate<TNodesTestNode>();
  Read->ReadFromTag(*Xml->Root());
  EXPECT_EQ(ChildNames(*Read), (std::vector<WideString>{u"Plain", u"Set"}));
  auto* ReadSet = static_cast<TNodesTestNode*>(Read->GetNode(1));
  EXPECT_FALSE(ReadSet->GetEnabled());
  EXPECT_EQ(ReadSet->GetPriority(), tpLow);
  EXPECT_TRUE(ReadSet->GetStates() == Set->GetStates());
  EXPECT_EQ(ReadSet->GetCaption(), u"Cap");
}

TEST_F(Nodes, ScanFreesTemporaryAndUnusedNodes) {
  TNode* Kept = Add(*Root, u"Kept");
  Add(*Kept, u"Temp", &TNodesTempNode::StaticClass());
  Add(*Root, u"Gone");
  EXPECT_EQ(Kept->GetNode(0)->GetStatus(), rsInUse) << "a temporary node starts in use";
  // The count includes the node itself: Root, Kept, Temp and Gone make 4, and leaving out the
  // temporary node makes 3.
  EXPECT_EQ(Root->CountNodes(false), 4);
  EXPECT_EQ(Root->CountNodes(true), 3) << "the temporary node is not stored";
  int Steps = 0;
  Root->CountBeginScanSteps(Steps);
  // One step for each of the four nodes, with the root and the temporary node included.
  EXPECT_EQ(Steps, 4);

  Root->BeginScan();
  EXPECT_EQ(Kept->GetNodeCount(), 0) << "temporary nodes are freed when a scan begins";
  // No one looks up the root during the scan, so it has to be marked by hand, whereas "Kept" is
  // marked by being found again.
  Root->MarkUsed();
  Add(*Root, u"kept");  // the scan meets it again
  Root->EndScan();
  // Ending the scan does not free anything: "Gone" is still listed and merely has the unused
  // status. RemoveUnused is the step that frees it.
  EXPECT_EQ(Root->FindNode(u"Gone", nullptr, false)->GetStatus(), rsUnused);
  Root->RemoveUnused();
  EXPECT_EQ(ChildNames(*Root), (std::vector<WideString>{u"Kept"}));
  ExpectIndexesCurrent(*Root);
}

TEST_F(Nodes, PathUsesCaptions) {
  TNode* Folder = Add(*Root, u"F", &TNodesFolder::StaticClass());
  TNode* Leaf = Add(*Folder, u"N");
  EXPECT_EQ(Leaf->GetName(), u"Root.Strings.N") << "without a document the path runs to the top";
  // The node given as the starting point is left out of the path. The folder named "F" appears as
  // its caption "Strings", and the leaf, which has no caption of its own, as its name.
  EXPECT_EQ(Leaf->GetPath(Root.get()), u"Strings.N");
  EXPECT_EQ(Folder->GetCaption(), u"Strings");
  EXPECT_EQ(Folder->GetImage(), "FolderClose");
  Folder->ExpandAll(true);
  EXPECT_EQ(Folder->GetImage(), "FolderOpen");
  EXPECT_FALSE(Leaf->GetExpanded()) << "a node without children cannot be expanded";
  EXPECT_EQ(Root->GetTarget(), nullptr);
}

TEST_F(Nodes, DeepTreesLoadAndFree) {
  constexpr int Depth = XmlMaxDepth - 6;  // as deep as the reader accepts
  AnsiString Xml = "<node name=\"Root\">";
  for (int I = 0; I < Depth; ++I) Xml += "<node class=\"TNodesTestNode\" name=\"n\">";
  for (int I = 0; I < Depth; ++I) Xml += "</node>";
  Xml += "</node>";
  Root->ReadFromTag(*testdoc::LoadXmlText(Xml)->Root());
  // Each level holds one node, and the root adds one more. The same deep chain is then freed when
  // the fixture drops the root, which is the second half of this test.
  EXPECT_EQ(Root->CountNodes(true), Depth + 1);
}

TEST_F(Nodes, TreeBelowADocument) {
  auto Document = QlCreate<TDocument>();
  EXPECT_TRUE(Document->GetExpanded()) << "the document is always expanded";
  int Changes = 0;
  Document->OnChange = [&](TQlObject*) { ++Changes; };
  TNode* Target = Add(*Document, u"Target", &TNodesTestTarget::StaticClass());
  EXPECT_TRUE(Document->GetModified());
  TNode* Folder = Add(*Target, u"F", &TNodesFolder::StaticClass());
  TNode* Leaf = Add(*Folder, u"N");
  EXPECT_EQ(Leaf->GetTarget(), Target);
  EXPECT_EQ(Leaf->GetDocument(), Document.get());
  EXPECT_EQ(Leaf->GetName(), u"Target.Strings.N") << "the document takes no part in paths";
  EXPECT_EQ(Document->GetName(), u"");
  EXPECT_GT(Changes, 0);

  // While the document loads only the inserted node gets its index; the driver renumbers later.
  Document->SetState(dsLoading);
  // "E" sorts before "F" and takes place 0. The folder moves to place 1 but still reports 0, so
  // code that runs during loading must not trust the index of a sibling.
  Add(*Target, u"E");
  EXPECT_EQ(Target->GetNode(0)->GetIndex(), 0);
  EXPECT_EQ(Folder->GetIndex(), 0) << "stale until the tree is renumbered";
  Document->SetState(dsIdle);
  // Has to run after loading, before anything uses the indexes again.
  Document->Renumber();
  ExpectIndexesCurrent(*Target);
  TDocument::Close(std::move(Document));
}

// Nodes keep what they found above them until the tree changes; every change below must leave
// every node answering as a walk up the tree would.
TEST_F(Nodes, TargetAndDocumentFollowEveryChangeOfTheTree) {
  auto Document = QlCreate<TDocument>();
  auto Other = QlCreate<TDocument>();
  TNode* T1 = Add(*Document, u"T1", &TNodesTestTarget::StaticClass());
  TNode* T2 = Add(*Document, u"T2", &TNodesTestTarget::StaticClass());
  TNode* T3 = Add(*Other, u"T3", &TNodesTestTarget::StaticClass());
  TNode* F1 = Add(*T1, u"F1", &TNodesFolder::StaticClass());
  TNode* F2 = Add(*T2, u"F2", &TNodesFolder::StaticClass());
  TNode* A = Add(*F1, u"A");
  TNode* B = Add(*F1, u"B", &TNodesProbeNode::StaticClass());
  TNode* C = Add(*A, u"C", &TNodesProbeNode::StaticClass());
  // Released on purpose: the node has no owner until a step gives it a parent, and a later step
  // frees it by hand.
  TNode* Loose = QlCreate<TNodesProbeNode>().release();
  Loose->SetName(u"Loose");
  TNodesProbeNode::Seen.clear();

  struct Step {
    const char* Case;
    std::function<void()> Change;
  };
  // The steps build on each other, so their order matters. A goes to T2 and then T3 and takes C
  // along; F2 ends below C; deleting T3 therefore frees A, C and F2. T1 leaves for the other
  // document with F1 and B, so the first document closes with T2 alone.
  const Step Steps[] = {
      {"as built", [] {}},
      {"a leaf moves to another target", [&] { B->SetParent(F2); }},
      {"a node with children moves to another target", [&] { A->SetParent(T2); }},
      {"a subtree moves to another document", [&] { A->SetParent(T3); }},
      {"a loose node joins a leaf, which gets a child", [&] { Loose->SetParent(B); }},
      {"the leaf that got a child moves back", [&] { B->SetParent(F1); }},
      {"a leaf leaves its parent", [&] { Loose->SetParent(nullptr); }},
      {"a leaf is renamed in place", [&] { C->SetName(u"C2"); }},
      {"a folder moves below a leaf of another target", [&] { F2->SetParent(C); }},
      {"a leaf is freed", [&] { delete Loose; Loose = nullptr; }},
      {"a target with nodes below it is freed", [&] { delete T3; }},
      {"a target moves to the other document", [&] { T1->SetParent(Other.get()); }},
  };
  for (const Step& S : Steps) {
    S.Change();
    std::function<void(TNode&)> Check = [&](TNode& Node) {
      // Asking every node after every step also makes the nodes remember their present answers.
      // The next change must then undo what they remember, or the comparison fails one step later.
      EXPECT_EQ(Node.GetTarget(), WalkUp(Node).first) << S.Case << ": " << WideToUtf8(Node.GetNameField());
      EXPECT_EQ(Node.GetDocument(), WalkUp(Node).second) << S.Case << ": " << WideToUtf8(Node.GetNameField());
      for (int I = 0; I < Node.GetNodeCount(); ++I) Check(*Node.GetNode(I));
    };
    for (TDocument* Top : {Document.get(), Other.get()})  // a document answers itself
      for (int I = 0; I < Top->GetNodeCount(); ++I) Check(*Top->GetNode(I));
    // A loose node is not reached from either document, so it is checked separately. The step that
    // frees it sets the pointer to null, which keeps this line from touching a dead node.
    if (Loose && !Loose->GetParent()) Check(*Loose);
  }
  ASSERT_EQ(TNodesProbeNode::Seen.size(), 2u) << "the loose leaf and C (below T3, after it moved)";
  for (const auto& [Found, Walked] : TNodesProbeNode::Seen) EXPECT_EQ(Found, Walked);
  TDocument::Close(std::move(Document));
  // Cleared between the two closings so that the count below belongs to the second document alone.
  TNodesProbeNode::Seen.clear();
  TDocument::Close(std::move(Other));
  ASSERT_EQ(TNodesProbeNode::Seen.size(), 1u) << "B, freed with the other document";
  EXPECT_EQ(TNodesProbeNode::Seen[0].first, TNodesProbeNode::Seen[0].second);
}

// Closing a document frees its nodes in the order of their memory; freeing a node otherwise goes
// last child first. Either way every node goes once, seeing the same things above it.
TEST_F(Nodes, EveryNodeIsFreedOnceWhetherTheDocumentClosesOrNot) {
  struct Row {
    const char* Case;
    // The row {3, 40} makes 3 nodes and then 40 below each of them, 123 in all. An empty list
    // leaves the target without children.
    std::vector<int> Fanout;  // children per node, level by level below the target
  };
  const Row Rows[] = {
      {"no children", {}},
      {"one child", {1}},
      {"two children", {2}},
      {"many small nodes", {3, 40}},
      {"deep and narrow", {1, 1, 1, 2}},
  };
  for (const Row& R : Rows) {
    // One list for each way of freeing. They are not compared with each other, because the order
    // of freeing differs; each is checked for its length and for its pairs.
    std::vector<std::pair<std::pair<TTarget*, TDocument*>, std::pair<TTarget*, TDocument*>>> Seen[2];
    size_t Made = 0;
    for (int Way = 0; Way < 2; ++Way) {  // 0: the document closes; 1: the target is freed first
      // Taken before the document exists, so the blocks of the document and the target must have
      // come back by the end as well.
      const size_t LiveBefore = PoolUsage().LiveBlocks;
      auto Document = QlCreate<TDocument>();
      TNode* Target = Add(*Document, u"T", &TNodesTestTarget::StaticClass());
      std::vector<TNode*> Level{Target};
      Made = 0;
      for (int Fanout : R.Fanout) {
        std::vector<TNode*> Next;
        for (TNode* Parent : Level)
          for (int I = Fanout - 1; I >= 0; --I) {  // made out of name order
            // Adding 1000 gives the numbers the same length, so name order is number order. As the
            // loop counts down, each new child belongs in front of those already there, and memory
            // order is the reverse of list order.
            Next.push_back(Add(*Parent, Utf8ToWide("N" + std::to_string(1000 + I)), &TNodesProbeNode::StaticClass()));
            ++Made;
          }
        Level = std::move(Next);
      }
      TNodesProbeNode::Seen.clear();
      // Frees the whole tree of probe nodes while the document still stands; closing it afterwards
      // must not free any of them again.
      if (Way == 1) delete Target;
      TDocument::Close(std::move(Document));
      Seen[Way] = TNodesProbeNode::Seen;
      // A node freed twice would make the list too long and a forgotten one too short. The target
      // is no probe node and is not counted.
      EXPECT_EQ(Seen[Way].size(), Made) << R.Case << " " << Way;
      for (const auto& [Found, Walked] : Seen[Way]) EXPECT_EQ(Found, Walked) << R.Case << " " << Way;
      // The count of live blocks says something about these nodes only when they come from the
      // pool.
      if (PoolUsage().Pooled) {
        EXPECT_EQ(PoolUsage().LiveBlocks, LiveBefore) << R.Case << " " << Way;
      }
    }
  }
  TNodesProbeNode::Seen.clear();
}

TEST_F(Nodes, ValidationRunsEnabledTypesOverTheSubtree) {
  ResetValidationFactory();
  // Comes before the validator is made, which then offers a type for the registered class.
  ValidationFactory().Register(&TNodesCountingValidation::StaticClass());
  auto Validator = QlCreate<TValidator>();
  TValidationType* Type = Validator->FindType(&TNodesCountingValidation::StaticClass());
  ASSERT_NE(Type, nullptr);
  TNode* B = Add(*Root, u"B");
  Add(*B, u"B1");
  Add(*B, u"Temp", &TNodesTempNode::StaticClass());
  Add(*Root, u"A");

  ValidatedNodes.clear();
  Type->Enabled = false;
  Root->Validate(*Validator);
  EXPECT_TRUE(ValidatedNodes.empty());
  Type->Enabled = true;
  Root->Validate(*Validator);
  // A parent is visited before its children, and children in name order: "A" precedes "B" although
  // it was added last.
  EXPECT_EQ(ValidatedNodes, (std::vector<WideString>{u"Root", u"A", u"B", u"B1"})) << "temporary nodes are skipped";
  // The validator is dropped before the factory that its types came from is reset.
  Validator.reset();
  ResetValidationFactory();
}

TEST_F(Nodes, XliffGroupsHoldTheStringLinksWithValues) {
  ResetFieldFactory();
  ResetAllDataTypes();
  RegisterFieldClasses();
  FillAllDataTypes();
  auto Document = QlCreate<TDocument>();
  // The single language added is number 0, the one SwitchLanguage selects further down, so the
  // current translation is the German one.
  Document->AddLanguageById("de");
  TNode* Target = Add(*Document, u"Target", &TNodesTestTarget::StaticClass());
  TNode* Form = Add(*Target, u"Form");
  TNode* Sub = Add(*Form, u"Sub");
  Document->SetState(dsLoading);  // rows are made while the document loads or scans
  TRow* Caption = Form->SetStringLink(u"Caption", u"Hello")->GetRow();
  static_cast<TIntegerLink*>(Form->FindOrCreateLink(u"Width", &TIntegerLink::StaticClass()))->SetNative(40);
  Form->FindOrCreateLink(u"Empty", nullptr);  // no value: no unit
  Sub->SetStringLink(u"Text", u"Inner");
  Document->SetState(dsIdle);
  Document->SwitchLanguage(0);
  ASSERT_NE(Caption, nullptr);
  Caption->SetComment(u"Greeting");
  TTranslation* German = Caption->GetCurrentTranslation();
  ASSERT_NE(German, nullptr);
  // A translation may exist without a value, and the text can be set only on a value.
  if (!German->GetValue()) German->CreateValue();
  German->GetValue()->SetText(u"Hallo");

  TMemoryStream Out;
  TXliffFile Xliff;
  // Without this option the note element expected below would not be asked for.
  Xliff.Options = xfoWriteNote;
  Xliff.Writer().BeginWriteStream(Out);
  Form->WriteXliff(Xliff);
  Xliff.Writer().EndWrite();
  std::string Text = Out.DataString();
  // Line breaks are dropped and runs of blanks shortened, so the expected text depends on the
  // order and content of the elements and not on their layout.
  std::erase(Text, '\r');
  std::erase(Text, '\n');
  // Indentation runs become single blanks.
  while (Text.find("  ") != std::string::npos) Text.erase(Text.find("  "), 1);
  EXPECT_NE(Text.find("<group id=\"Form\" datatype=\"test\"> <trans-unit id=\"Caption\"> <source>Hello</source>"
                      " <target>Hallo</target> <note>Greeting</note> </trans-unit>"),
            std::string::npos)
      << Text;
  EXPECT_NE(Text.find("<group id=\"Sub\" datatype=\"test\"> <trans-unit id=\"Text\"> <source>Inner</source>"),
            std::string::npos)
      << "child nodes follow as nested groups";
  // The link does have a value, 40, so it is its type that keeps it out. "Empty" in the next check
  // is kept out for lack of a value.
  EXPECT_EQ(Text.find("Width"), std::string::npos) << "only string links";
  EXPECT_EQ(Text.find("Empty"), std::string::npos) << "only links with a value";
  TDocument::Close(std::move(Document));
  ResetAllDataTypes();
  ResetFieldFactory();
}

// Under a child-order scope, children that come out of name order wait and are sorted in once;
// every step still sees what adding them one by one into the sorted list shows: the same finds,
// the same refusals, the same names and indexes whenever the list is read by place, and the
// same tree when the scope ends. Steps: "?n" find or make n, "+n" attach a new node n, "o:n"
// find or make n of another class, "#" read the children by place, "-n" free n, "a>b" rename,
// "p/n" find or make n below the child p.
TEST_F(Nodes, ChildrenOutOfOrderUnderAScopeEndAsChildrenAddedOneByOne) {
  struct Row {
    const char* Name;
    std::vector<std::string> Steps;
  };
  std::vector<Row> Rows = {
      {"in_order", {"?a", "?b", "?c", "#"}},
      {"reversed", {"?z", "?y", "?x", "?b", "?a", "#", "?A", "?Z"}},
      {"ids_of_more_digits", {"?9", "?10", "?100", "?11", "?1000", "?99", "?101", "#", "?1000", "?12"}},
      {"same_names_in_other_cases", {"?b", "?a", "?B", "+A", "+c", "?C", "o:b", "o:z", "#"}},
      {"renamed_while_waiting", {"?m", "?c", "?b", "b>z", "?a", "c>A", "c>M", "#", "?z"}},
      {"freed_while_waiting", {"?m", "?c", "?b", "-c", "?a", "-m", "?c", "#"}},
      {"read_by_place_between", {"?m", "?c", "#", "?x", "?b", "#", "?a", "?C"}},
      {"grandchildren", {"?m", "?c", "m/3", "m/20", "c/b", "c/a", "m/100", "?a", "#", "c/B", "m/3"}},
      {"non_ascii", {"?\xC3\xB6", "?o", "?\xC3\x96", "?e\xCC\x81", "?\xC3\xA9", "?z", "?a", "#"}},
  };
  Row Many{"many_shuffled", {}};
  // 7919 and 400 have no common factor, so each round runs through the numbers 0 to 399 once in a
  // scattered order: 0, 319, 238, 157 and so on. The first round makes the nodes, and the second
  // must find each of them again.
  for (int Round = 0; Round < 2; ++Round)
    for (int I = 0; I < 400; ++I) Many.Steps.push_back("?" + std::to_string((I * 7919) % 400));
  Many.Steps.push_back("#");
  Rows.push_back(std::move(Many));

  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    auto Scoped = QlCreate<TNodesTestNode>();
    auto Plain = QlCreate<TNodesTestNode>();
    Scoped->SetName(u"Root");
    Plain->SetName(u"Root");
    // What each step shows: a found node's name, a refusal's message, the names read by place.
    auto Run = [&R](TNode& Top, std::vector<WideString>& Seen) {
      for (const std::string& S : R.Steps) {
        TNode* Parent = &Top;
        std::string Step = S;
        // A step such as "m/3" is turned into the step "?3" on the child "m", which must exist
        // already.
        if (const size_t Slash = Step.find('/'); Slash != std::string::npos) {
          Parent = Top.FindNode(Utf8ToWide(Step.substr(0, Slash)), nullptr, false);
          ASSERT_NE(Parent, nullptr) << S;
          Step = "?" + Step.substr(Slash + 1);
        }
        // An "o:" step has two characters in front of the name, the others one. A rename has none
        // and cuts its names out of the step itself.
        const WideString Arg = Utf8ToWide(Step.substr(Step[0] == 'o' ? 2 : 1));
        if (Step[0] == '?' || Step[0] == 'o') {
          TNodeClass Class = Step[0] == 'o' ? &TNodesOtherNode::StaticClass() : &TNodesTestNode::StaticClass();
          // A success adds two entries, the name of the node and then the text for nothing raised,
          // because the inner call finishes before the outer one adds its result. A refusal adds
          // just its message.
          Seen.push_back(MessageOf([&] {
            TNode* Node = Parent->FindOrCreateNode(Arg, Class);
            // The node must be found at once, even if it is still waiting to be sorted in.
            EXPECT_EQ(Parent->FindNode(Arg, nullptr, false), Node) << S;
            Seen.push_back(Node->GetNameField());
          }));
        } else if (Step[0] == '+') {
          auto Node = QlCreate<TNodesTestNode>();
          Node->SetName(Arg);
          Seen.push_back(MessageOf([&] { Node->SetParent(Parent); }));
          // After a refusal there is no parent, and the unique pointer keeps the node and frees
          // it. Releasing it then would leak it, while keeping it after a success would free it
          // twice.
          if (Node->GetParent()) Node.release();  // the parent owns it now
        } else if (Step[0] == '#') {
          for (const WideString& Name : ChildNames(*Parent)) Seen.push_back(Name);
          ExpectIndexesCurrent(*Parent);
        } else if (Step[0] == '-') {
          delete Parent->FindNode(Arg, nullptr, false);
        } else {
          // Whatever has none of the marks above is taken for a rename, so the old name in such a
          // step must not begin with a mark character or with "o".
          const size_t To = Step.find('>');
          TNode* Node = Parent->FindNode(Utf8ToWide(Step.substr(0, To)), nullptr, false);
          ASSERT_NE(Node, nullptr) << S;
          Seen.push_back(MessageOf([&] { Node->SetName(Utf8ToWide(Step.substr(To + 1))); }));
        }
      }
    };
    std::vector<WideString> ScopedSeen, PlainSeen;
    {
      // The block sets the life of the scope: at its end the waiting children are sorted in,
      // before the trees are compared.
      const TNode::TChildOrderScope Order(*Scoped);
      Run(*Scoped, ScopedSeen);
    }
    // The same steps without a scope, where each child goes straight to its sorted place, give the
    // reference.
    Run(*Plain, PlainSeen);
    EXPECT_EQ(ScopedSeen, PlainSeen);
    std::function<void(const TNode&, const TNode&)> SameTree = [&](const TNode& A, const TNode& B) {
      // Stops here on a difference, since the loop below reads both trees by the same places.
      ASSERT_EQ(ChildNames(A), ChildNames(B)) << WideToUtf8(A.GetNameField());
      ExpectIndexesCurrent(A);
      for (int I = 0; I < A.GetNodeCount(); ++I) {
        // Looks up each name of the reference tree, which shows that the search by name agrees
        // with the final order.
        EXPECT_EQ(A.FindNode(B.GetNode(I)->GetNameField(), nullptr, false), A.GetNode(I));
        EXPECT_EQ(A.GetNode(I)->GetParent(), &A);
        SameTree(*A.GetNode(I), *B.GetNode(I));
      }
    };
    SameTree(*Scoped, *Plain);
  }
}

// A scope inside another leaves the order to the outer one; a node freed while its children
// wait leaves the scope with nothing to sort; the scope's own node may be the document's.
TEST_F(Nodes, ChildOrderScopesNestAndSurviveFreedNodes) {
  TNode* Folder = Add(*Root, u"f");
  {
    const TNode::TChildOrderScope Outer(*Root);
    Add(*Folder, u"b");
    // "a" belongs before "b", which is already there, so it comes out of order.
    Add(*Folder, u"a");  // waits
    {
      const TNode::TChildOrderScope Inner(*Folder);
      Add(*Folder, u"0");
    }
    // With "0" added under the inner scope the order is 0, a, b, so "a" has index 1 although the
    // outer scope is still open.
    EXPECT_EQ(Folder->FindNode(u"A", nullptr, false), Folder->GetNode(1)) << "read by place: sorted in";
    TNode* Gone = Add(*Root, u"e");
    Add(*Gone, u"z");
    Add(*Gone, u"y");  // waits in a node that goes before the scope ends
    // The scope on the root is still open and must forget this node; at its end it would otherwise
    // sort the children of freed memory.
    delete Gone;
    EXPECT_EQ(Root->FindNode(u"e", nullptr, false), nullptr);
    Add(*Folder, u"B0");
  }
  // "B0" follows "b" because, with case ignored, the shorter name is the beginning of the longer
  // one.
  EXPECT_EQ(ChildNames(*Folder), (std::vector<WideString>{u"0", u"a", u"b", u"B0"}));
  EXPECT_EQ(ChildNames(*Root), (std::vector<WideString>{u"f"}));
}
