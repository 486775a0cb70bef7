#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <fstream>
#include <string>

#include "core/named_pictures.h"
#include "core/ui/font_metrics.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "document/tests/test_document_classes.h"
#include "document/ui/node_tree.h"

using namespace ql;
using namespace ql::testdoc;

namespace {

// app.txt with Strings > Dialog and Menu; tool.exe without child nodes.
const char TreeProject[] = R"(<?xml version="1.0" encoding="utf-8"?>
<document name="All" class="TDocument" version="6.2.21">
  <lang id="de"/>
  <target name="app.txt" class="TTestFileTarget" filename="app.txt" native="en">
    <node name="Strings" class="TTestFolder">
      <node name="Dialog" class="TTestNode" priority="2">
        <row name="Cancel">Cancel</row>
      </node>
    </node>
    <node name="Menu" class="TTestNode" priority="0"><row name="File">File</row></node>
  </target>
  <target name="tool.exe" class="TTestBinaryTarget" filename="tool.exe" native="en">
    <row name="About">About</row>
  </target>
</document>
)";

class NodeTree : public DocumentTest {
 protected:
  void SetUp() override {
    test::EnsureOffscreenApp();
    DocumentTest::SetUp();
  }
  void TearDown() override {
    Tree.reset();
    Document.reset();
    DocumentTest::TearDown();
  }
  TNodeTree& Show(const char* Text = TreeProject) {
    const std::filesystem::path Path = Folder / "tree.qpr";
    std::ofstream(Path, std::ios::binary) << Text;
    Document = QlCreate<TDocument>();
    Document->LoadFromFile(Path.string());
    Tree = std::make_unique<TNodeTree>();
    QFont Font(QStringLiteral("DejaVu Sans"));
    Font.setPixelSize(11);
    Tree->setFont(Font);
    Tree->resize(300, 200);
    Tree->SetDocument(Document.get());
    Tree->show();
    return *Tree;
  }
  TNode* Node(const char16_t* Path) {
    TNode* N = Document.get();
    WideString Rest = Path;
    while (!Rest.empty()) {
      const size_t Slash = Rest.find(u'/');
      N = N->FindNode(Rest.substr(0, Slash), nullptr, false);
      Rest = Slash == WideString::npos ? WideString() : Rest.substr(Slash + 1);
    }
    return N;
  }
  void Key(int Code) {
    QKeyEvent Event(QEvent::KeyPress, Code, Qt::NoModifier);
    QCoreApplication::sendEvent(Tree.get(), &Event);
  }
  std::string Selected() { return Tree->GetSelected() ? WideToUtf8(Tree->GetSelected()->GetNameField()) : "(none)"; }
  QPoint CaptionPoint(TNode* N) {
    const int Row = [&] {
      for (int R = 0; R < Tree->GetVisibleCount(); ++R)
        if (Tree->NodeAtRow(R) == N) return R;
      return -1;
    }();
    return QPoint(Tree->GetCaptionLeft(*N) - 18 + 4, (Row - Tree->GetTopRow()) * Tree->GetRowHeight() + 3) +
           Tree->ClientRect().topLeft();
  }

  std::unique_ptr<TDocument> Document;
  std::unique_ptr<TNodeTree> Tree;
};

}  // namespace

TEST_F(NodeTree, GeometryOfRows) {
  TNodeTree& T = Show();
  const int Line = T.GetFontHeight();
  EXPECT_EQ(T.GetRowHeight(), (Line + 4) % 2 ? Line + 5 : Line + 4);
  T.SetShowImages(true);
  EXPECT_EQ(T.GetRowHeight(), std::max(18, (Line + 4) % 2 ? Line + 5 : Line + 4));
  EXPECT_EQ(TNodeTree::GetLevel(*Document), 0);
  EXPECT_EQ(TNodeTree::GetLevel(*Node(u"app.txt/Strings/Dialog")), 3);
  EXPECT_EQ(T.GetIndent(*Node(u"app.txt/Strings")), 38);
  EXPECT_EQ(T.GetCaptionLeft(*Node(u"app.txt/Strings")), 57);
  const QFontMetrics Metrics(T.font());
  EXPECT_EQ(T.GetCaptionRight(*Node(u"app.txt")), 38 + Metrics.horizontalAdvance("app.txt") + 10);
  EXPECT_EQ(T.GetVisibleCount(), 3) << "the document and its targets; targets start collapsed";
  EXPECT_EQ(T.GetContentWidth(), T.GetWidth(*Node(u"tool.exe")));
}

TEST_F(NodeTree, ShortensCaptionsStepByStep) {
  QFont Font(QStringLiteral("DejaVu Sans Mono"));
  Font.setPixelSize(12);
  const QFontMetrics M(Font);
  const auto W = [&](const char* Text) { return M.horizontalAdvance(QString::fromUtf8(Text)); };
  struct Case {
    const char* Text;
    int Room;
    const char* Result;
  };
  const Case Cases[] = {
      {"ABCDEFGHIJ", W("ABCDEFGHIJ"), "ABCDEFGHIJ"},
      {"ABCDEFGHIJ", W("AB...GIJ"), "AB...GIJ"},
      {"ABCDEFGHIJ", W("A...GJ"), "A...GJ"},
      {"ABCDEFGHIJ", W("...G"), "...G"},
      {"ABCDEFGHIJ", 0, "..."},
      {"ABC", 0, "ABC"},
      {"", 0, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Text) + " in " + std::to_string(C.Room));
    EXPECT_EQ(WideToUtf8(TNodeTree::ShortenCaption(M, Utf8ToWide(C.Text), C.Room)), C.Result);
  }
}

TEST_F(NodeTree, SelectionAndPaths) {
  TNodeTree& T = Show();
  EXPECT_TRUE(T.GetSelectionPath().empty());
  T.SelectPath({});
  EXPECT_EQ(Selected(), "(none)") << "an empty path changes nothing";
  T.Select(Node(u"app.txt/Strings/Dialog"));
  EXPECT_EQ(T.GetSelectedRow(), 4) << "its ancestors expanded: All, app.txt, Menu, Strings, Dialog";
  std::vector<WideString> Path = T.GetSelectionPath();
  ASSERT_EQ(Path.size(), 4u);
  EXPECT_EQ(WideToUtf8(Path[0]), "All");
  EXPECT_EQ(WideToUtf8(Path[3]), "Dialog");
  T.Select(nullptr);
  EXPECT_EQ(Selected(), "(none)");
  T.SelectPath({u"All", u"app.txt", u"Strings", u"Gone", u"Dialog"});
  EXPECT_EQ(Selected(), "Strings") << "the deepest node still found";
  T.SelectPath({u"All", u"nothing"});
  EXPECT_EQ(Selected(), "All");
}

TEST_F(NodeTree, KeyboardMoves) {
  TNodeTree& T = Show();
  T.Select(Document.get());
  struct Step {
    int Key;
    const char* Selected;
    int Visible;
  };
  const Step Steps[] = {
      {Qt::Key_Left, "All", 3},                     // the document stays
      {Qt::Key_Down, "app.txt", 3},
      {Qt::Key_Right, "app.txt", 5},                // a collapsed node expands, the selection stays
      {Qt::Key_Right, "Menu", 5},                   // an expanded node selects its first child (sorted)
      {Qt::Key_Down, "Strings", 5},
      {Qt::Key_Right, "Strings", 6},
      {Qt::Key_End, "tool.exe", 6},
      {Qt::Key_Up, "Dialog", 6},                    // the previous sibling's last expanded descendant
      {Qt::Key_Right, "Dialog", 6},                 // no children: nothing
      {Qt::Key_Left, "Strings", 6},                 // collapsed, level 3: its parent
      {Qt::Key_Left, "Strings", 5},                 // expanded: collapses
      {Qt::Key_Home, "All", 5},
      {Qt::Key_Up, "All", 5},
  };
  for (const Step& S : Steps) {
    Key(S.Key);
    EXPECT_EQ(Selected(), S.Selected) << "after key " << std::hex << S.Key;
    EXPECT_EQ(T.GetVisibleCount(), S.Visible) << "after key " << std::hex << S.Key;
  }
  EXPECT_EQ(T.GetSelectedRow(), 0);
}

TEST_F(NodeTree, PageDownMovesAPageLessOne) {
  std::string Project = R"(<?xml version="1.0" encoding="utf-8"?><document name="All" class="TDocument" version="6.2.21">)";
  for (int I = 0; I < 30; ++I) {
    char Name[8];
    std::snprintf(Name, sizeof Name, "t%02d", I);
    Project += std::string("<target name=\"") + Name + "\" class=\"TTestFileTarget\" filename=\"" + Name + "\"/>";
  }
  Project += "</document>";
  TNodeTree& T = Show(Project.c_str());
  T.resize(300, T.GetRowHeight() * 10 + 2 * T.BorderWidth() + (T.GetHorzScrollBarVisible() ? 20 : 0));
  ASSERT_EQ(T.GetVertPageSize(), 10);
  T.Select(Document.get());
  Key(Qt::Key_PageDown);
  EXPECT_EQ(T.GetSelectedRow(), 9);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(T.GetSelectedRow(), 18);
  Key(Qt::Key_PageDown);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(T.GetSelectedRow(), 30) << "the last visible node";
  Key(Qt::Key_PageUp);
  EXPECT_EQ(T.GetSelectedRow(), 21);
}

TEST_F(NodeTree, EndWithoutTargetsClearsTheSelection) {
  TNodeTree& T = Show(R"(<?xml version="1.0"?><document name="All" class="TDocument" version="6.2.21"/>)");
  T.Select(Document.get());
  Key(Qt::Key_End);
  EXPECT_EQ(Selected(), "(none)");
}

TEST_F(NodeTree, ClicksSelectToggleAndExpand) {
  TNodeTree& T = Show();
  TNode* App = Node(u"app.txt");
  QTest::mouseClick(&T, Qt::LeftButton, Qt::NoModifier, CaptionPoint(App));
  EXPECT_EQ(Selected(), "app.txt");
  EXPECT_FALSE(App->GetExpanded()) << "a click on the caption does not expand without AutoExpand";
  // The expand box: between the indent and the caption.
  const QPoint Box = QPoint(T.GetIndent(*App) - 18 + 9, CaptionPoint(App).y());
  QTest::mouseClick(&T, Qt::LeftButton, Qt::NoModifier, Box);
  EXPECT_TRUE(App->GetExpanded());
  EXPECT_EQ(Selected(), "app.txt") << "the box toggles without selecting";
  QTest::mouseClick(&T, Qt::LeftButton, Qt::NoModifier, Box);
  EXPECT_FALSE(App->GetExpanded());
  QTest::mouseDClick(&T, Qt::LeftButton, Qt::NoModifier, CaptionPoint(App));
  EXPECT_TRUE(App->GetExpanded()) << "a double click toggles";
  // The document's box lies left of the client area: a click at the very left does nothing.
  QTest::mouseClick(&T, Qt::LeftButton, Qt::NoModifier, T.ClientRect().topLeft() + QPoint(0, 3));
  EXPECT_TRUE(Document->GetExpanded());
  EXPECT_EQ(T.NodeAtPoint(CaptionPoint(Document.get()).x() - T.ClientRect().left(), 3), Document.get());

  T.AutoExpand = true;
  TNode* Tool = Node(u"tool.exe");
  TNode* Strings = Node(u"app.txt/Strings");
  QTest::mouseClick(&T, Qt::LeftButton, Qt::NoModifier, CaptionPoint(Strings));
  EXPECT_TRUE(Strings->GetExpanded()) << "AutoExpand opens a collapsed node with children";
  EXPECT_EQ(Selected(), "Strings");
  QTest::mouseClick(&T, Qt::LeftButton, Qt::NoModifier, CaptionPoint(Tool));
  EXPECT_EQ(Selected(), "tool.exe");
}

TEST_F(NodeTree, RightClickOnTheDocumentListsItsCommandsOnce) {
  TNodeTree& T = Show();
  TQlPopupMenu Expected;
  Document->FillPopupMenu(Expected);
  const QPoint P = CaptionPoint(Document.get()) - T.ClientRect().topLeft();
  T.PopupMenuAt(P.x(), P.y());
  ASSERT_NE(T.GetPopupMenu(), nullptr);
  EXPECT_EQ(T.GetPopupMenu()->Items().Count(), Expected.Items().Count());
  const QPoint Q = CaptionPoint(Node(u"tool.exe")) - T.ClientRect().topLeft();
  T.PopupMenuAt(Q.x(), Q.y());
  TQlPopupMenu Target;
  Node(u"tool.exe")->FillPopupMenu(Target);
  TQlPopupMenu Own;
  Document->FillDocumentCommands(Own);
  EXPECT_EQ(T.GetPopupMenu()->Items().Count(), Target.Items().Count() + Own.Items().Count())
      << "the node's commands, then the document's own, not its node commands again";
}

TEST_F(NodeTree, PaintsBoxesAndStubsOnTheirRows) {
  TNodeTree& T = Show();
  QFont Font(QStringLiteral("DejaVu Sans"));
  Font.setPixelSize(9);
  T.setFont(Font);
  T.SetShowImages(true);
  ASSERT_EQ(T.GetRowHeight(), 18);
  const QImage Image = test::Grab(T);
  const QPoint O = T.ClientRect().topLeft();
  const auto At = [&](int X, int Y) { return Image.pixel(O.x() + X, O.y() + Y) & 0xFFFFFF; };
  // app.txt is row 1 (top 18), level 1: box left -18 + 19 + 5 = 6, top 18 + 6.
  const int Top = 18;
  EXPECT_EQ(At(6, Top + 6), 0x808080u) << "the box outline's top left";
  EXPECT_EQ(At(14, Top + 14), 0x808080u) << "its bottom right";
  EXPECT_NE(At(6, Top + 5), 0x808080u) << "nothing above the box";
  EXPECT_EQ(At(10, Top + 10), 0x000000u) << "the plus of a collapsed node";
  EXPECT_EQ(At(16, Top + 10), 0x808080u) << "the stub right of the box, on row 10";
  // The connector from the document down to tool.exe in column -18 + 9 + 19 = 10 of row 1.
  EXPECT_EQ(At(10, Top), 0x808080u);
  EXPECT_EQ(At(10, Top + 1), 0xFFFFFFu) << "dotted: every second pixel";
}

// A node's picture stands 7 pixels right of its expand box, centred on its row: the program's
// picture of the node's image name, or the one a provider gives; a disabled node's picture shows
// embossed (its shape in the shadow colour over a highlight one pixel down and right) on the
// window colour.
TEST_F(NodeTree, PicturesOfNodesAndTheDisabledLook) {
  std::string Text = TreeProject;
  const std::string Menu = "<node name=\"Menu\" class=\"TTestNode\" priority=\"0\">";
  Text.replace(Text.find(Menu), Menu.size(), "<node name=\"Menu\" class=\"TTestNode\" priority=\"0\" enabled=\"0\">");
  TNodeTree& T = Show(Text.c_str());
  QFont Font(QStringLiteral("DejaVu Sans"));
  Font.setPixelSize(9);
  T.setFont(Font);
  T.SetShowImages(true);
  ASSERT_EQ(T.GetRowHeight(), 18);
  Node(u"app.txt")->SetExpanded(true);
  ASSERT_EQ(T.NodeAtRow(2), Node(u"app.txt/Menu"));
  ASSERT_FALSE(Node(u"app.txt/Menu")->GetEnabled());
  // The picture's top left on a row of a level: the box right (-18 + level * 19 + 5 + 9) + 7.
  const auto Origin = [&](int Row, int Level) { return T.ClientRect().topLeft() + QPoint(Level * 19 + 3, Row * 18 + 1); };

  RegisterNamedPictures();
  QImage Image = test::Grab(T);
  const QPoint Document = Origin(0, 0);
  EXPECT_EQ(Image.pixel(Document + QPoint(5, 5)) & 0xFFFFFF, 0x000080u) << "the program's document picture";
  UnregisterNamedPictures();

  // A red square on a transparent picture.
  QImage Square(16, 16, QImage::Format_ARGB32);
  Square.fill(Qt::transparent);
  for (int Y = 4; Y <= 11; ++Y)
    for (int X = 4; X <= 11; ++X) Square.setPixel(X, Y, qRgb(200, 0, 0));
  T.ImageProvider = [&](const AnsiString& Name) { return Name == "String" || Name == "Custom" ? Square : QImage(); };
  Image = test::Grab(T);
  const auto At = [&](QPoint P) { return Image.pixel(P) & 0xFFFFFF; };
  const QRgb Shadow = ToQColor(clBtnShadow).rgb() & 0xFFFFFF, Highlight = ToQColor(clBtnHighlight).rgb() & 0xFFFFFF,
             Window = ToQColor(clWindow).rgb() & 0xFFFFFF;
  const QPoint Disabled = Origin(2, 2), Folder = Origin(3, 2);
  ASSERT_EQ(T.NodeAtRow(3), Node(u"app.txt/Strings"));
  EXPECT_NE(At(Folder + QPoint(6, 6)), 0xC80000u) << "no picture for a folder's image name";
  EXPECT_EQ(At(Origin(4, 1) + QPoint(6, 6)), 0xC80000u) << "tool.exe's picture as it is";
  EXPECT_EQ(At(Disabled + QPoint(6, 6)), Shadow) << "the shape in the shadow colour";
  EXPECT_EQ(At(Disabled + QPoint(12, 12)), Highlight) << "the highlight below and right of it";
  EXPECT_EQ(At(Disabled + QPoint(1, 1)), Window) << "the window colour around it";
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X) {
      const QRgb P = At(Disabled + QPoint(X, Y));
      EXPECT_TRUE(P == Shadow || P == Highlight || P == Window) << X << "," << Y << " " << std::hex << P;
    }
}
