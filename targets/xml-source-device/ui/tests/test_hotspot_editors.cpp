// The XML and source editors on the targets' own fixtures, scanned as a project scans them: the
// hot spots stand at the scanned strings, a click selects the row in the grid, a row made
// current in the grid is shown, tags collapse, long files draw only what is visible; and the
// node editor base and hot-spot list rules.
#include <gtest/gtest.h>

#include <QTest>

#include <set>

#include "core/ui/font_metrics.h"
#include "core/ui/widgets/tests/offscreen_app.h"
#include "core/xml_file.h"
#include "core/xml_tag.h"
#include "core/tests/test_stub_grid.h"
#include "core/view_hooks.h"
#include "document/editor_factories.h"
#include "targets/xml-source-device/tests/xml_src_test_support.h"
#include "targets/xml-source-device/ui/source_editor.h"
#include "targets/xml-source-device/ui/xml_editor.h"
#include "targets/xml-source-device/ui/xsd_editors.h"
#include "targets/xml-source-device/xml_target.h"

namespace ql::xsdtest {
namespace {

// A grid as the editors meet it: it makes a found row current and tells the row.
class TGridStub : public IDocumentView, public test::TStubGrid {
 public:
  TGridStub() { ColumnCount = 8; }
  TNodeTree* GetTree() override { return nullptr; }
  IGrid* GetGrid() override { return this; }
  void ShowNode(TNode*) override {}
  void Refresh() override {}
  IInfoPage* GetInfoPage() override { return nullptr; }
  void RepaintNodeView() override {}
  IStatusView* GetStatusView() override { return nullptr; }
  int FindRow(TRow* Row) override {
    test::TStubGrid::FindRow(Row);
    Row->NotifyCurrent();
    return 0;
  }
};

const char* kCatalogRules = R"(<key name="catalog">
  <key name="item">
    <attribute name="title"/>
    <key name="name"/>
    <key name="desc"/>
    <key name="x:note"/>
  </key>
  <key name="group" checked="1"><key name="sub"/></key>
</key>)";

// The engine's own scanning fixtures.
fs::path EngineFixture(const std::string& Name) { return fs::path(QL_XSD_FIXTURES) / Name; }

QPoint Centre(const THotspot& Spot) { return QPoint(Spot.Left + Spot.Width / 2, Spot.Top + Spot.Height / 2); }

class HotspotEditors : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    test::EnsureOffscreenApp();
    ResetEditorFactories();
    RegisterXsdEditors();
    Window = std::make_unique<QWidget>();
    Window->resize(700, 900);
  }
  void TearDown() override {
    Window.reset();  // the editors let go of the items first
    if (Document) Document->SetView(nullptr);
    Document.reset();
    ResetEditorFactories();
    TargetTest::TearDown();
  }
  template <class TEditor>
  TEditor* Open(TNode& Node) {
    Document->SetView(&Grid);
    auto* Editor = dynamic_cast<TEditor*>(Node.CreateEditor(Window.get()));
    if (!Editor) return nullptr;
    Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    Paint(*Editor);
    return Editor;
  }
  static void Paint(THotspotEditor& Editor) { Editor.grab(); }
  // The native text of every value hot spot, in painting order.
  static std::vector<std::string> SpotTexts(THotspotEditor& Editor) {
    std::vector<std::string> Texts;
    for (int I = 0; I < Editor.Hotspots().Count(); ++I)
      if (auto* Spot = dynamic_cast<TLinkHotspot*>(Editor.Hotspots().Get(I)))
        Texts.push_back(Spot->Link->GetRow() ? WideToUtf8(Spot->Link->GetRow()->GetNative()->GetText()) : "");
    return Texts;
  }
  static TLinkHotspot* SpotOf(THotspotEditor& Editor, const WideString& Native) {
    for (int I = 0; I < Editor.Hotspots().Count(); ++I)
      if (auto* Spot = dynamic_cast<TLinkHotspot*>(Editor.Hotspots().Get(I)))
        if (Spot->Link->GetRow() && Spot->Link->GetRow()->GetNative()->GetText() == Native) return Spot;
    return nullptr;
  }
  static QColor PixelAt(THotspotEditor& Editor, QPoint Point) { return Editor.grab().toImage().pixelColor(Point); }

  std::unique_ptr<TDocument> Document;
  std::unique_ptr<QWidget> Window;
  TGridStub Grid;
};

TEST_F(HotspotEditors, XmlEditorShowsEveryScannedValueAndAClickSelectsItsRow) {
  Document = NewDocument({"fi"});
  fs::copy_file(EngineFixture("xml/catalog.xml"), Folder / "catalog.xml");
  auto* Target = AddTarget<TXmlTarget>(*Document, "catalog.xml");
  Target->SetKeys(*Rules(kCatalogRules));
  ScanAll(*Document);
  Document->SetCurrentLanguage(0);
  auto* Editor = Open<TXmlEditor>(*Target);
  ASSERT_NE(Editor, nullptr);
  EXPECT_EQ(Editor->font().family(), QStringLiteral("Verdana"));
  // One value spot per scanned row, in file order.
  EXPECT_EQ(SpotTexts(*Editor), (std::vector<std::string>{"First item", "Hammer", "A Acme & Sons tool. Hits nails hard! Ask why? Fine.",
                                                          "Namespaced note", "Second \"item\"", "Saw", "Cuts", "fast.",
                                                          "Group text", "Inner"}));
  // Every spot lies on the line of its tag.
  for (const char* Path : {"item[0]", "item[1]"}) {
    TXmlTag* Item = Target->GetRoot().FindChildByPathName(Utf8ToWide(Path));
    TLinkHotspot* Title = SpotOf(*Editor, Item->FindAttribute(u"title")->GetLink(0)->GetRow()->GetNative()->GetText());
    ASSERT_NE(Title, nullptr);
    EXPECT_EQ(Title->Top, Item->Top - Editor->GetTopRow() + 8);
  }

  // A click on a value selects its row in the grid and shows it as the current one.
  TLinkHotspot* Hammer = SpotOf(*Editor, u"Hammer");
  ASSERT_NE(Hammer, nullptr);
  const QPoint At = Centre(*Hammer);
  EXPECT_EQ(PixelAt(*Editor, QPoint(Hammer->Left + 1, Hammer->Top + 1)), ToQColor(clWhite));
  QTest::mouseClick(Editor, Qt::RightButton, {}, At);
  EXPECT_TRUE(Grid.Found.empty());  // the right button selects nothing
  QTest::mouseClick(Editor, Qt::LeftButton, {}, At);
  TRow* HammerRow = FindRowByNative(*Target, u"Hammer");
  ASSERT_EQ(Grid.Found, std::vector<TRow*>{HammerRow});
  EXPECT_EQ(Editor->GetGridRow(), HammerRow);
  Paint(*Editor);  // the row's tag may have scrolled
  Hammer = SpotOf(*Editor, u"Hammer");
  ASSERT_NE(Hammer, nullptr);
  EXPECT_EQ(PixelAt(*Editor, QPoint(Hammer->Left + 1, Hammer->Top + 1)), ToQColor(clHighlight));
  EXPECT_EQ(PixelAt(*Editor, QPoint(SpotOf(*Editor, u"Saw")->Left + 1, SpotOf(*Editor, u"Saw")->Top + 1)), ToQColor(clWhite));

  // Collapsing a tag hides its children and its end line; the scroll range follows.
  const size_t Lines = Editor->Lines().size();
  const int Height = Editor->GetContentHeight();
  TXmlTag* Second = Target->GetRoot().FindChildByPathName(u"item[1]");
  TTagHotspot* Expander = nullptr;
  for (int I = 0; I < Editor->Hotspots().Count(); ++I)
    if (auto* Spot = dynamic_cast<TTagHotspot*>(Editor->Hotspots().Get(I)); Spot && Spot->Tag == Second) Expander = Spot;
  ASSERT_NE(Expander, nullptr);
  QTest::mouseClick(Editor, Qt::LeftButton, {}, Centre(*Expander));
  EXPECT_FALSE(Second->GetExpanded());
  // Gone: name, desc with its three children (two texts and <b>) and its end line, the end line.
  EXPECT_EQ(Editor->Lines().size(), Lines - 7);
  EXPECT_LT(Editor->GetContentHeight(), Height);
  Paint(*Editor);
  EXPECT_EQ(SpotOf(*Editor, u"Saw"), nullptr);
  // A row made current in the grid opens its tag again and becomes the editor's current item.
  TRow* Saw = FindRowByNative(*Target, u"Saw");
  Grid.FindRow(Saw);
  EXPECT_TRUE(Second->GetExpanded());
  EXPECT_EQ(Editor->GetCurrentItem(), Second->FindChildByPathName(u"name[0]"));
  Paint(*Editor);
  EXPECT_NE(SpotOf(*Editor, u"Saw"), nullptr);
  // Tags without child tags get no expander spot.
  for (int I = 0; I < Editor->Hotspots().Count(); ++I)
    if (auto* Spot = dynamic_cast<TTagHotspot*>(Editor->Hotspots().Get(I))) {
      EXPECT_GT(Spot->Tag->GetTagCount(), 0);
    }
}

TEST_F(HotspotEditors, XmlEditorLetsGoOfItemsThatAreFreed) {
  Document = NewDocument({"fi"});
  fs::copy_file(EngineFixture("xml/catalog.xml"), Folder / "catalog.xml");
  auto* Target = AddTarget<TXmlTarget>(*Document, "catalog.xml");
  Target->SetKeys(*Rules(kCatalogRules));
  ScanAll(*Document);
  auto* Editor = Open<TXmlEditor>(*Target);
  ASSERT_NE(Editor, nullptr);
  // The document goes while its editor is still shown: the editor paints nothing, and no freed
  // item is touched.
  Document->SetView(nullptr);
  Document.reset();
  EXPECT_EQ(Editor->GetRoot(), nullptr);
  Paint(*Editor);
  EXPECT_EQ(Editor->Hotspots().Count(), 0);
}

TEST_F(HotspotEditors, SourceEditorShowsLiteralsAsHotspots) {
  Document = NewDocument({"de"});
  fs::copy_file(EngineFixture("src/main.cpp"), Folder / "main.cpp");
  fs::copy_file(EngineFixture("src/app.h"), Folder / "app.h");
  auto* Target = AddTarget<TSourceTarget>(*Document, "main.cpp");
  ScanAll(*Document);
  Document->SetCurrentLanguage(0);
  auto* Editor = Open<TSourceEditor>(*Target);
  ASSERT_NE(Editor, nullptr);
  EXPECT_EQ(Editor->font().family(), QStringLiteral("Courier New"));
  // Every string literal of the file, in order; the two equal strings share one row.
  const std::vector<std::string> Texts = SpotTexts(*Editor);
  std::set<std::string> Rows;
  for (int I = 0; I < Target->GetRowCount(); ++I) Rows.insert(WideToUtf8(Target->GetRow(I)->GetNative()->GetText()));
  EXPECT_EQ(std::set<std::string>(Texts.begin(), Texts.end()), Rows);
  EXPECT_EQ(std::count(Texts.begin(), Texts.end(), "Hello, world"), 2);
  // The spot covers the quoted literal with its quotes.
  TLinkHotspot* Hello = SpotOf(*Editor, u"Hello, world");
  ASSERT_NE(Hello, nullptr);
  QFont Bold = Editor->font();
  Bold.setBold(true);
  EXPECT_EQ(Hello->Width, QFontMetrics(Bold).horizontalAdvance(QStringLiteral("\"Hello, world\"")));
  EXPECT_EQ(Hello->Height, Editor->LineHeight());
  // Left of the opening quote, inside the line: code.
  EXPECT_EQ(Editor->Hotspots().FindAt(Hello->Left - 3, Hello->Top + 2), nullptr);

  // A translation shows in the literal; a click selects the row and highlights every literal of it.
  TRow* Row = FindRowByNative(*Target, u"Hello, world");
  Translate(Row, 0, u"Hallo, Welt");
  Paint(*Editor);
  EXPECT_EQ(SpotOf(*Editor, u"Hello, world")->Width, QFontMetrics(Bold).horizontalAdvance(QStringLiteral("\"Hallo, Welt\"")));
  QTest::mouseClick(Editor, Qt::LeftButton, {}, Centre(*SpotOf(*Editor, u"Hello, world")));
  EXPECT_EQ(Grid.Found, std::vector<TRow*>{Row});
  const QImage Shot = Editor->grab().toImage();
  for (int I = 0; I < Editor->Hotspots().Count(); ++I) {
    auto* Spot = static_cast<TLinkHotspot*>(Editor->Hotspots().Get(I));
    EXPECT_EQ(Shot.pixelColor(Spot->Left + 1, Spot->Top + 1) == ToQColor(clHighlight), Spot->Link->GetRow() == Row);
  }
}

TEST_F(HotspotEditors, SourceEditorDrawsOnlyThePiecesInView) {
  Document = NewDocument({"de"});
  std::string Text;
  for (int I = 0; I < 400; ++I) Text += "const char* s" + std::to_string(I) + " = \"text " + std::to_string(I) + "\";\n";
  Text += "\tint tabbed = 0;\n";
  WriteBytes(Folder / "long.cpp", Text);
  auto* Target = AddTarget<TSourceTarget>(*Document, "long.cpp");
  ScanAll(*Document);
  auto* Editor = Open<TSourceEditor>(*Target);
  ASSERT_NE(Editor, nullptr);
  const int Pieces = Target->GetRoot().GetChildCount();
  EXPECT_LT(Editor->DrawnPieceCount(), Pieces / 4);
  // Half way down: the spots are the strings of the lines in view, from about line 200.
  Editor->SetTopRow(200 * Editor->LineHeight());
  Paint(*Editor);
  EXPECT_LT(Editor->DrawnPieceCount(), Pieces / 4);
  const std::vector<std::string> Texts = SpotTexts(*Editor);
  ASSERT_FALSE(Texts.empty());
  EXPECT_TRUE(Texts.front() == "text 199" || Texts.front() == "text 200") << Texts.front();
  for (int I = 0; I < Editor->Hotspots().Count(); ++I) {
    EXPECT_GE(Editor->Hotspots().Get(I)->Top, -Editor->LineHeight());
    EXPECT_LE(Editor->Hotspots().Get(I)->Top, Editor->ClientHeight());
  }
  // A row chosen in the grid far below scrolls it into view.
  TRow* Far = FindRowByNative(*Target, u"text 390");
  Grid.FindRow(Far);
  Paint(*Editor);
  EXPECT_NE(SpotOf(*Editor, u"text 390"), nullptr);
  // A tab in code is drawn as two spaces: the code line after it starts two spaces in.
  Editor->SetTopRow(Editor->GetContentHeight());
  Paint(*Editor);
  EXPECT_GT(Editor->GetMaxWidth(), Editor->TextWidth(u"  int tabbed = 0;"));
}

TEST_F(HotspotEditors, WhichSourceNodesHaveAnEditor) {
  Document = NewDocument({"de"});
  for (const char* Name : {"a.cpp", "b.cpp"}) WriteBytes(Folder / Name, "const char* s = \"x\";\n");
  auto* Many = AddTarget<TSourceTarget>(*Document, "*.cpp");
  ScanAll(*Document);
  ASSERT_EQ(Many->GetNodeCount(), 2);
  EXPECT_EQ(Many->CreateEditor(Window.get()), nullptr);
  for (int I = 0; I < Many->GetNodeCount(); ++I) {
    auto* Editor = dynamic_cast<TSourceEditor*>(Many->GetNode(I)->CreateEditor(Window.get()));
    ASSERT_NE(Editor, nullptr);
    EXPECT_EQ(Editor->GetItem(), Many->GetNode(I)->GetRootElement());
    delete Editor;
  }
  // An exchanged project shows the source only while the target says so.
  Document->SetExchanged(true);
  Many->SetShowWysiwyg(false);
  EXPECT_EQ(Many->GetNode(0)->CreateEditor(Window.get()), nullptr);
  Many->SetShowWysiwyg(true);
  std::unique_ptr<TNodeEditor> Shown(Many->GetNode(0)->CreateEditor(Window.get()));
  EXPECT_NE(Shown, nullptr);
}

// ---- the node editor base and the hot-spot list ---------------------------------------------

TEST(NodeEditor, CheckNodeAndParentArea) {
  test::EnsureOffscreenApp();
  TXmlEditor Orphan;
  auto MessageOf = [](const TNodeEditor& Editor) {
    try {
      Editor.GetDocument();
    } catch (const Exception& Error) {
      return WideToUtf8(Error.Message());
    }
    return std::string();
  };
  EXPECT_EQ(MessageOf(Orphan), "Parent is nil");
  QWidget Parent;
  Parent.resize(300, 200);
  auto* Editor = new TSourceEditor(&Parent);
  EXPECT_EQ(MessageOf(*Editor), "Node is nil");
  // It fills its parent's client area and follows it.
  EXPECT_EQ(Editor->geometry(), Parent.rect());
  Parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Parent));
  Parent.resize(410, 220);
  EXPECT_EQ(Editor->geometry(), Parent.rect());
  EXPECT_TRUE(Editor->GetTrackSelection());
}

TEST(Hotspots, EdgesCountAndTheFirstAddedWins) {
  THotspots Spots;
  THotspot* First = Spots.Add(std::make_unique<THotspot>(10, 10, 20, 10));
  THotspot* Second = Spots.Add(std::make_unique<THotspot>(25, 15, 20, 10));
  struct TCase {
    const char* Name;
    int X, Y;
    THotspot* Expected;
  };
  const TCase Cases[] = {
      {"Inside", 15, 12, First},          {"LeftEdge", 10, 12, First},     {"RightEdge", 30, 12, First},
      {"BottomEdge", 15, 20, First},      {"OverlapFirstWins", 27, 17, First}, {"OnlySecond", 40, 22, Second},
      {"RightOfBoth", 46, 17, nullptr},   {"Above", 15, 9, nullptr},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(Spots.FindAt(Case.X, Case.Y), Case.Expected) << Case.Name;
  Spots.Clear();
  EXPECT_EQ(Spots.FindAt(15, 12), nullptr);
}

}  // namespace
}  // namespace ql::xsdtest
