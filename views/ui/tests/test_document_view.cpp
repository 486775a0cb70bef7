// The document view offscreen: the tree, the node's editor area and grid, the information page,
// and the shares of the splits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <fstream>

#include "core/task.h"
#include "document/document.h"
#include "document/validation.h"
#include "views/environment.h"
#include "views/ui/document_view.h"
#include "views/ui/node_info_view.h"
#include "views/ui/status_view.h"
#include "views/ui/task_view.h"
#include "views/ui/tests/grid_fixture.h"
#include "views/ui/validate_view.h"

using namespace ql;
using namespace ql::gridtest;

namespace ql::frametest {

class DocumentViewTest : public GridProjectTest {
 protected:
  void SetUp() override {
    test::EnsureOffscreenApp();
    GridProjectTest::SetUp();
    InstallTranslationColumns();
    Frame = std::make_unique<TDocumentView>();
    Frame->resize(1000, 600);
  }
  void TearDown() override {
    Frame.reset();
    Document.reset();
    SetTranslationColFactory(nullptr);
    GridProjectTest::TearDown();
  }
  void Open(const char* Text = GridProject) {
    LoadProject(Text);
    Frame->SetDocument(Document.get());
    Frame->GetFrame()->GetNodeView()->SetMode(2);
    Frame->show();
    if (Document->GetNodeCount() > 0) Document->SelectNode(Document->GetNode(0));
  }
  // Drags a splitter by Delta pixels across its bar with the left button.
  static void Drag(TFrameSplitter& Bar, int Dx, int Dy) {
    // Global positions are taken before the bar moves, as the pointer's are.
    const QPoint From(1, 1);
    const QPoint To = From + QPoint(Dx, Dy);
    const QPoint Origin = Bar.mapToGlobal(QPoint(0, 0));
    const auto Send = [&](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
      QMouseEvent Event(Type, At, Origin + At, Button, Held, Qt::NoModifier);
      QApplication::sendEvent(&Bar, &Event);
    };
    Send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  }
  static int Round(double X) { return static_cast<int>(std::nearbyint(X)); }

  std::unique_ptr<TDocumentView> Frame;
};

TEST_F(DocumentViewTest, SharesAreClampedAndReappliedOnResize) {
  Open();
  TDocumentTree& Tree = *Frame->GetFrame()->GetTree();
  TNodeEdit& Edit = *Frame->GetNodeEdit();
  TInfoPage& Page = *Frame->GetPage();
  EXPECT_EQ(Tree.GetWidthPercent(), 25);
  EXPECT_EQ(Edit.GetHeightPercent(), 75);
  EXPECT_EQ(Page.GetHeightPercent(), 20);
  EXPECT_EQ(Page.height(), Round(600 * 0.20));
  struct TCase {
    const char* Name;
    int Set, Kept;
  };
  const TCase Cases[] = {{"Below", 5, 10}, {"Zero", 0, 10}, {"Negative", -40, 10}, {"Inside", 33, 33},
                         {"Above", 95, 90}, {"Far above", 100000, 90}};
  for (const TCase& Case : Cases) {
    Tree.SetWidthPercent(Case.Set);
    Edit.SetHeightPercent(Case.Set);
    Page.SetHeightPercent(Case.Set);
    EXPECT_EQ(Tree.GetWidthPercent(), Case.Kept) << Case.Name;
    EXPECT_EQ(Edit.GetHeightPercent(), Case.Kept) << Case.Name;
    EXPECT_EQ(Page.GetHeightPercent(), Case.Kept) << Case.Name;
    EXPECT_EQ(Page.height(), Round(600 * Case.Kept / 100.0)) << Case.Name;
    EXPECT_EQ(Tree.width(), Round(1000 * Case.Kept / 100.0)) << Case.Name;
    const int NodeViewHeight = Frame->GetFrame()->GetNodeView()->height();
    EXPECT_EQ(Edit.height(), Round(NodeViewHeight * Case.Kept / 100.0)) << Case.Name;
  }
  // A wider window keeps the tree's share.
  Tree.SetWidthPercent(30);
  Frame->resize(1500, 600);
  EXPECT_EQ(Tree.GetWidthPercent(), 30);
  EXPECT_EQ(Tree.width(), 450);
}

TEST_F(DocumentViewTest, StoredSharesOutsideTheirRangeAreClamped) {
  Open();
  TEnvironment Environment;
  struct TCase {
    const char* Name;
    int Tree, Edit, Page;
    int KeptTree, KeptEdit, KeptPage;
  };
  const TCase Cases[] = {
      {"Defaults", 25, 75, 20, 25, 75, 20},
      {"AllBelow", -7, 0, 3, 10, 10, 10},
      {"AllAbove", 250, 91, 2147483647, 90, 90, 90},
  };
  for (const TCase& Case : Cases) {
    Environment.GetTree().Width = Case.Tree;
    Environment.GetEdit().Height = Case.Edit;
    Environment.GetPage().Height = Case.Page;
    Environment.GetPage().Mode = pmNode;
    Frame->ApplyEnvironment(Environment);
    EXPECT_EQ(Frame->GetFrame()->GetTree()->width(), Round(1000 * Case.KeptTree / 100.0)) << Case.Name;
    EXPECT_EQ(Frame->GetPage()->height(), Round(600 * Case.KeptPage / 100.0)) << Case.Name;
    EXPECT_EQ(Frame->GetPage()->GetActivePage(), pmNode) << Case.Name;
    TEnvironment Stored;
    Frame->StoreEnvironment(Stored);
    EXPECT_EQ(Stored.GetTree().Width, Case.KeptTree) << Case.Name;
    EXPECT_EQ(Stored.GetEdit().Height, Case.KeptEdit) << Case.Name;
    EXPECT_EQ(Stored.GetPage().Height, Case.KeptPage) << Case.Name;
    EXPECT_EQ(Stored.GetPage().Mode, pmNode) << Case.Name;
  }
}

TEST_F(DocumentViewTest, DraggingASplitterSetsTheShareWithinItsRange) {
  Open();
  TDocumentFrame& Frame2 = *Frame->GetFrame();
  TDocumentTree& Tree = *Frame2.GetTree();
  // The tree dragged to 5 % of the width snaps to 10 %.
  Drag(*Frame2.GetSplitter(), 50 - Tree.width(), 0);
  EXPECT_EQ(Tree.GetWidthPercent(), 10);
  EXPECT_EQ(Tree.width(), 100);
  Drag(*Frame2.GetSplitter(), 250, 0);
  EXPECT_EQ(Tree.GetWidthPercent(), 35);
  Frame->resize(2000, 600);
  EXPECT_EQ(Tree.width(), 700) << "the share holds when the window grows";
  // The page dragged up past the top stops at 90 %; the editor dragged down past the bottom too.
  Drag(*Frame->GetSplitter(), 0, -2000);
  EXPECT_EQ(Frame->GetPage()->GetHeightPercent(), 90);
  Drag(*Frame->GetSplitter(), 0, 2000);
  EXPECT_EQ(Frame->GetPage()->GetHeightPercent(), 10);
  Drag(*Frame2.GetNodeView()->GetSplitter(), 0, 5000);
  EXPECT_EQ(Frame->GetNodeEdit()->GetHeightPercent(), 90);
}

TEST_F(DocumentViewTest, ModesShowTheEditorAreaTheGridOrBoth) {
  Open();
  TNodeView& View = *Frame->GetFrame()->GetNodeView();
  // The test nodes have no editor: mode 2 shows an empty editor area above the grid.
  EXPECT_EQ(Frame->GetNodeEdit()->GetEditor(), nullptr);
  EXPECT_TRUE(View.GetNodeEdit()->isVisible());
  EXPECT_TRUE(View.GetSplitter()->isVisible());
  EXPECT_TRUE(View.GetGrid()->isVisible());
  EXPECT_EQ(View.GetGrid()->GetNode(), Document->GetNode(0));
  EXPECT_GT(View.GetGrid()->GetRowCount(), 0);
  EXPECT_EQ(View.GetGrid()->y(), View.GetNodeEdit()->height() + TFrameSplitter::Thickness);
  View.SetMode(0);
  EXPECT_TRUE(View.GetNodeEdit()->isVisible());
  EXPECT_FALSE(View.GetGrid()->isVisible());
  EXPECT_EQ(View.GetGrid()->GetNode(), nullptr) << "mode 0 empties the grid";
  View.SetMode(1);
  EXPECT_FALSE(View.GetNodeEdit()->isVisible());
  EXPECT_FALSE(View.GetSplitter()->isVisible());
  EXPECT_EQ(View.GetNodeEdit()->GetNode(), nullptr) << "mode 1 drops the editor";
  EXPECT_EQ(View.GetGrid()->GetNode(), Document->GetNode(0));
  EXPECT_EQ(View.GetGrid()->height(), View.height());
  // The automatic mode picks the grid alone for a node without editor.
  View.SetMode(2);
  View.AutomaticMode = true;
  Document->SelectNode(Document.get());
  EXPECT_EQ(View.GetMode(), 1);
}

TEST_F(DocumentViewTest, ShowPageActivatesTheSheetEvenWithoutAWindow) {
  TDocumentView Hidden;
  TInfoPage& Page = *Hidden.GetPage();
  ASSERT_EQ(Page.count(), 4);
  const char* Captions[] = {"Log", "Validate", "Statistics", "Node info"};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Page.tabText(I).toStdString(), Captions[I]);
  EXPECT_EQ(Page.tabPosition(), QTabWidget::South);
  Hidden.GetInfoPage()->ShowPage(pmStatus);
  EXPECT_EQ(Page.tabText(Page.currentIndex()).toStdString(), "Statistics");
  EXPECT_EQ(Page.currentWidget(), Page.GetStatusView());
  Hidden.GetInfoPage()->ShowPage(static_cast<TPageMode>(7));
  EXPECT_EQ(Page.GetActivePage(), pmStatus) << "other values change nothing";
}

TEST_F(DocumentViewTest, TheDocumentReachesTreeGridAndSheetsThroughTheView) {
  Open();
  EXPECT_EQ(Document->GetView(), static_cast<IDocumentView*>(Frame.get()));
  EXPECT_EQ(Frame->GetTree()->GetDocument(), Document.get());
  EXPECT_EQ(Document->GetSelectedNode(), Document->GetNode(0));
  // The statistics follow the grid's rows.
  TStatusView& Status = *Frame->GetPage()->GetStatusView();
  EXPECT_EQ(Status.GetGrid(), Frame->GetNodeGrid());
  EXPECT_EQ(Status.GetCounts().Rows, Frame->GetNodeGrid()->GetRowCount());
  // The node sheet reads the selection.
  EXPECT_EQ(Frame->GetPage()->GetNodeInfoView()->GetDocument(), Document.get());
  // A validation run shows its sheet and lists its results.
  Document->Validate();
  EXPECT_EQ(Frame->GetPage()->GetActivePage(), pmValidate);
  EXPECT_EQ(Frame->GetPage()->GetValidateView()->GetValidator(), Document->GetValidator());
  // The global task logs into the log sheet.
  EXPECT_EQ(Task->InfoPage, static_cast<IInfoPage*>(Frame->GetPage()));
  Task->Start(u"Scan", 1, true);
  Task->AddLine(u"one line", lkNormal);
  Task->Stop();
  EXPECT_EQ(Frame->GetPage()->GetActivePage(), pmTask);
  EXPECT_EQ(Frame->GetPage()->GetTaskSheet()->GetLineCount(), Task->Log().Count());
  // Going away, the view tells the document and the task.
  Frame.reset();
  EXPECT_EQ(Document->GetView(), nullptr);
  EXPECT_EQ(Task->InfoPage, nullptr);
  EXPECT_EQ(Document->GetValidator()->View, nullptr);
}

TEST_F(DocumentViewTest, ProjectWithoutLanguagesOrTargets) {
  const std::filesystem::path Path = Folder / "empty.qpr";
  std::ofstream(Path, std::ios::binary)
      << R"(<?xml version="1.0" encoding="utf-8"?><document name="All" class="TDocument" version="6.2.21"/>)";
  Document = QlCreate<TDocument>();
  Document->LoadFromFile(Path.string());
  Frame->SetDocument(Document.get());
  Frame->GetFrame()->GetNodeView()->SetMode(2);
  Frame->show();
  Document->SelectNode(Document.get());
  EXPECT_EQ(Document->GetCurrentLanguage(), nullptr);
  EXPECT_EQ(Frame->GetNodeGrid()->GetRowCount(), 0);
  Frame->GetPage()->GetStatusView()->UpdateStatistics();
  EXPECT_EQ(Frame->GetPage()->GetStatusView()->GetCounts().Percent, 0);
  Document->Validate();
  EXPECT_EQ(Frame->GetPage()->GetValidateView()->GetItemCount(), 0);
  for (TPageMode Mode : {pmTask, pmValidate, pmStatus, pmNode}) {
    Frame->GetPage()->ShowPage(Mode);
    EXPECT_FALSE(test::Grab(*Frame).isNull());
  }
}

}  // namespace ql::frametest
