/*
 * Builds the panes that show one project and keeps them in step with a document. The frames place
 * their children from percentage shares in ApplySizes; a splitter reports only pixels moved, its
 * OnMoved handler turns them into a new share for a neighbour, and the share's setter sends the
 * parent a LayoutRequest that runs ApplySizes again. SetDocument connects the tree, grid and
 * sheets to a document, and Detach undoes this, also from the destructor. Around a reload of the
 * shown document, SetGridEnabled first drops the nodes and later restores the place from a
 * bookmark.
 */
#include "views/ui/document_view.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/task.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "document/document.h"
#include "document/nodes.h"
#include "document/ui/node_editor.h"
#include "document/validation.h"
#include "views/environment.h"
#include "views/ui/node_info_view.h"
#include "views/ui/status_view.h"
#include "views/ui/task_view.h"
#include "views/ui/validate_view.h"
#include "views/views_strings.h"

namespace ql {

namespace {

// Uses sendEvent, not a posted event, so a frame has placed its children again by the time this
// returns. A widget without a parent passes null, and then nothing needs placing.
void RequestLayout(QWidget* Widget) {
  if (!Widget) return;
  QEvent Event(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(Widget, &Event);
}

void SetBackground(QWidget* Widget, TColor Color) {
  QPalette Palette = Widget->palette();
  Palette.setColor(QPalette::Window, ToQColor(Color));
  Widget->setPalette(Palette);
  // Qt fills a child widget with its palette's Window colour only when this is on; the palette
  // alone would change nothing on the screen.
  Widget->setAutoFillBackground(true);
}

}  // namespace

// ---- TFrameControl ----------------------------------------------------------------------------

TFrameControl::TFrameControl(QWidget* Parent) : TMyWinControl(Parent) {
  // A frame paints nothing itself: its colour fills what its children leave, so that the view
  // shows its colour (not whatever the screen held) while nothing is shown in it yet.
  SetEraseBackground(true);
  SetBackground(this, clWhite);
  setFocusPolicy(Qt::NoFocus);
}

bool TFrameControl::event(QEvent* Event) {
  // The request ends here and is answered by ApplySizes, because the children are placed by hand
  // and not by a QLayout.
  if (Event->type() == QEvent::LayoutRequest) {
    ApplySizes();
    return true;
  }
  return TMyWinControl::event(Event);
}

void TFrameControl::resizeEvent(QResizeEvent* Event) {
  TMyWinControl::resizeEvent(Event);
  ApplySizes();
}

// ---- TFrameSplitter ---------------------------------------------------------------------------

TFrameSplitter::TFrameSplitter(Qt::Orientation Orientation, QWidget* Parent)
    : QWidget(Parent), FOrientation(Orientation) {
  // Orientation is that of the bar, not of its movement: a vertical bar moves sideways, so it gets
  // the left-right cursor and the mouse handlers follow x; a horizontal bar follows y.
  setCursor(Orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
  SetBackground(this, clBtnFace);
}

void TFrameSplitter::paintEvent(QPaintEvent*) {
  QPainter Canvas(this);
  Canvas.fillRect(rect(), ToQColor(clBtnFace));
}

void TFrameSplitter::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) return;
  FDragging = true;
  // Global coordinates, because the bar itself moves during the drag: a position relative to the
  // bar would jump with each new layout.
  const QPoint P = Event->globalPosition().toPoint();
  FLast = FOrientation == Qt::Vertical ? P.x() : P.y();
}

void TFrameSplitter::mouseMoveEvent(QMouseEvent* Event) {
  if (!FDragging) return;
  const QPoint P = Event->globalPosition().toPoint();
  const int Now = FOrientation == Qt::Vertical ? P.x() : P.y();
  const int Delta = Now - FLast;
  // The reference point follows the pointer, so OnMoved gets steps and not the whole distance. A
  // drag that starts at 100 and passes 104 and 110 reports 4 and then 6.
  FLast = Now;
  if (Delta != 0 && OnMoved) OnMoved(Delta);
}

void TFrameSplitter::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && FDragging) {
    // The release counts as one last move, so that the distance since the last move event is not
    // lost. It has to run while FDragging is still set, or mouseMoveEvent would ignore it.
    mouseMoveEvent(Event);
    FDragging = false;
  }
}

// ---- TDocumentTree ----------------------------------------------------------------------------

TDocumentTree::TDocumentTree(QWidget* Parent) : TNodeTree(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetShowImages(true);
}

void TDocumentTree::SetWidthPercent(int Value) {
  // Clamped before the comparison, so that a value cut back to the present share causes no new
  // layout: at a share of 90, a request for 95 becomes 90 and returns at once.
  Value = ClampPercent(Value);
  if (Value == FWidthPercent) return;
  FWidthPercent = Value;
  RequestLayout(parentWidget());
}

void TDocumentTree::FillPopupMenu(TQlPopupMenu& Menu) {
  TNodeTree::FillPopupMenu(Menu);
  Menu.AddSeparator();
  Menu.AddItem(res::SMenuOptions, "DocumentTreeOptions", {});
}

// ---- TNodeEdit --------------------------------------------------------------------------------

TNodeEdit::TNodeEdit(QWidget* Parent) : TFrameControl(Parent) {}

// Deletes the editor while this object is still whole. Left to QWidget's destructor, the child
// would go only after the members declared here are gone.
TNodeEdit::~TNodeEdit() { SetNode(nullptr); }

// The old editor is deleted before the node is asked for a new one, and FEditor is null in
// between, so GetEditor never hands out a deleted editor. Passing the node already shown builds
// its editor anew.
void TNodeEdit::SetNode(TNode* Node) {
  delete FEditor;
  FEditor = nullptr;
  FNode = Node;
  if (FNode) FEditor = FNode->CreateEditor(static_cast<QWidget*>(this));
  if (FEditor) {
    FEditor->ShowNotice = ShowNotice;
    FEditor->setGeometry(rect());
    FEditor->show();
  }
}

void TNodeEdit::Refresh() {
  if (!FEditor) return;
  FEditor->UpdateLayout();
  FEditor->update();
}

void TNodeEdit::SetHeightPercent(int Value) {
  Value = ClampPercent(Value);
  if (Value == FHeightPercent) return;
  FHeightPercent = Value;
  RequestLayout(parentWidget());
}

// ---- TNodeView --------------------------------------------------------------------------------

TNodeView::TNodeView(QWidget* Parent)
    : TFrameControl(Parent),
      FEdit(new TNodeEdit(this)),
      FSplitter(new TFrameSplitter(Qt::Horizontal, this)),
      FGrid(new TNodeGrid(this)) {
  FEdit->hide();
  FSplitter->hide();
  FGrid->hide();
  FSplitter->OnMoved = [this](int Delta) {
    // The editor area lies above the bar, so a step down makes it taller. In a view 400 high, an
    // editor area of 200 moved by 20 asks for the share that 220 has of 400, which is 55 percent.
    FEdit->SetHeightPercent(PercentFrom(FEdit->height() + Delta, height()));
  };
}

void TNodeView::SetNode(TNode* Node) {
  FNode = Node;
  FEdit->SetNode(Node);
  FGrid->SetNode(Node);
  // Chosen after the editor area has its node, since only then is it known whether the node made
  // an editor: with one, both parts show; without one, the grid alone.
  if (AutomaticMode) SetMode(FEdit->GetEditor() ? 2 : 1);
}

// Changes which parts show. A part that gets hidden loses its node, so it keeps no editor or rows
// for nothing, and a part that shows gets FNode back. A mode outside 0..2 leaves everything as it
// is.
void TNodeView::SetMode(int Mode) {
  if (Mode < 0 || Mode > 2) return;
  FMode = Mode;
  if (Mode == 0) {
    FGrid->SetNode(nullptr);
  } else if (Mode == 1) {
    FEdit->SetNode(nullptr);
  } else if (FEdit->GetNode() != FNode) {
    FEdit->SetNode(FNode);
  }
  // The nodes are compared first because SetNode builds the editor or loads the rows again even
  // for the same node.
  if (Mode == 0 && FEdit->GetNode() != FNode) FEdit->SetNode(FNode);
  if (Mode != 0 && FGrid->GetNode() != FNode) FGrid->SetNode(FNode);
  FEdit->setVisible(Mode != 1);
  FSplitter->setVisible(Mode == 2);
  FGrid->setVisible(Mode != 0);
  ApplySizes();
}

void TNodeView::ApplySizes() {
  const int W = width(), H = height();
  const int EditHeight = std::min(PercentOf(H, FEdit->GetHeightPercent()), H);
  if (FMode == 1) {
    FGrid->setGeometry(0, 0, W, H);
    return;
  }
  FEdit->setGeometry(0, 0, W, EditHeight);
  // The editor is placed in the coordinates of the editor area, hence 0, 0. It is done here
  // because TNodeEdit has no ApplySizes of its own.
  if (TNodeEditor* Editor = FEdit->GetEditor()) Editor->setGeometry(0, 0, W, EditHeight);
  if (FMode == 2) {
    // The bar gets no more than the editor leaves. With a height of 400 and a share of 75, the
    // editor takes 300, the bar 300 to 303 and the grid the remaining 97.
    const int Bar = std::min(TFrameSplitter::Thickness, H - EditHeight);
    FSplitter->setGeometry(0, EditHeight, W, Bar);
    FGrid->setGeometry(0, EditHeight + Bar, W, std::max(H - EditHeight - Bar, 0));
  }
}

// ---- TDocumentFrame ---------------------------------------------------------------------------

TDocumentFrame::TDocumentFrame(QWidget* Parent)
    : TFrameControl(Parent),
      FTree(new TDocumentTree(this)),
      FSplitter(new TFrameSplitter(Qt::Vertical, this)),
      FNodeView(new TNodeView(this)) {
  SetBackground(this, clBtnFace);
  FSplitter->OnMoved = [this](int Delta) { FTree->SetWidthPercent(PercentFrom(FTree->width() + Delta, width())); };
}

void TDocumentFrame::ApplySizes() {
  const int W = width(), H = height();
  // The tree takes its share first and the node view gets the rest: of a width of 800 at 25
  // percent, the tree has 200, the bar 3 and the node view 597.
  const int TreeWidth = std::min(PercentOf(W, FTree->GetWidthPercent()), W);
  const int Bar = std::min(TFrameSplitter::Thickness, W - TreeWidth);
  FTree->setGeometry(0, 0, TreeWidth, H);
  FSplitter->setGeometry(TreeWidth, 0, Bar, H);
  FNodeView->setGeometry(TreeWidth + Bar, 0, std::max(W - TreeWidth - Bar, 0), H);
}

// ---- TDocumentView ----------------------------------------------------------------------------

TDocumentView::TDocumentView(QWidget* Parent)
    : TFrameControl(Parent),
      FFrame(new TDocumentFrame(this)),
      FSplitter(new TFrameSplitter(Qt::Horizontal, this)),
      FPage(new TDocumentPage(this)) {
  SetBackground(this, clBtnFace);
  // The page lies below the bar, so a step down makes it smaller: Delta is subtracted here, where
  // the other splitters add it.
  FSplitter->OnMoved = [this](int Delta) { FPage->SetHeightPercent(PercentFrom(FPage->height() - Delta, height())); };
  // The statistics count the rows of the grid.
  FPage->GetStatusView()->SetGrid(GetNodeGrid());
}

TDocumentView::~TDocumentView() { Detach(); }

// The document must still be alive here, as the grid walks its languages to release their columns.
// FDocument is cleared before the parts let go, so a call that comes back meanwhile finds no
// document shown.
void TDocumentView::Detach() {
  // Cleared only if it is this view's page; a page that another view gave the task stays.
  if (TTask* Task = GlobalTask(); Task && Task->InfoPage == FPage) Task->InfoPage = nullptr;
  FPage->GetTaskSheet()->SetTask(nullptr);
  if (!FDocument) return;
  TDocument* Document = FDocument;
  FDocument = nullptr;
  FReloading = false;
  FPage->GetValidateView()->SetValidator(nullptr);
  FPage->GetNodeInfoView()->SetDocument(nullptr);
  Document->SetView(nullptr);
  GetTree()->SetDocument(nullptr);
  GetNodeGrid()->SetDocument(nullptr);
  GetNodeEdit()->SetNode(nullptr);
}

void TDocumentView::SetDocument(TDocument* Document) {
  if (Document == FDocument) return;
  Detach();
  // Detach empties the editor area and the grid but not the node view's own FNode, which a later
  // SetMode would hand to them again.
  FFrame->GetNodeView()->SetNode(nullptr);
  if (!Document) return;
  FDocument = Document;
  GetNodeGrid()->SetDocument(Document);
  FFrame->GetTree()->SetDocument(Document);
  FPage->GetValidateView()->SetValidator(Document->GetValidator());
  FPage->GetNodeInfoView()->SetDocument(Document);
  if (TTask* Task = GlobalTask()) {
    FPage->GetTaskSheet()->SetTask(Task);
    if (!Task->InfoPage) Task->InfoPage = FPage;
  }
  // Comes last, so that whatever the document asks of its view finds the tree, grid and sheets
  // already connected.
  Document->SetView(this);
}

void TDocumentView::ApplySizes() {
  const int W = width(), H = height();
  // The page is measured from the bottom. With a height of 600 and a share of 25, it takes 450 to
  // 600, the bar 447 to 450 and the frame the 447 above.
  const int PageHeight = std::min(PercentOf(H, FPage->GetHeightPercent()), H);
  const int Bar = std::min(TFrameSplitter::Thickness, H - PageHeight);
  FFrame->setGeometry(0, 0, W, std::max(H - PageHeight - Bar, 0));
  FSplitter->setGeometry(0, H - PageHeight - Bar, W, Bar);
  FPage->setGeometry(0, H - PageHeight, W, PageHeight);
}

void TDocumentView::ApplyEnvironment(const TEnvironment& Environment) {
  FFrame->GetTree()->SetWidthPercent(Environment.GetTree().Width);
  GetNodeEdit()->SetHeightPercent(Environment.GetEdit().Height);
  const TEnvironmentPage& Page = Environment.GetPage();
  FPage->SetHeightPercent(Page.Height);
  FPage->ShowPage(Page.Mode);
  FPage->GetStatusView()->ShowProgressBar = Page.GetStatusView().Options.Contains(svoShowProgressBar);
  FPage->GetNodeInfoView()->Options = Page.GetNodeView().Options;
  GetNodeGrid()->GetSearchParams().Assign(Environment.GetGrid().GetSearchParams());
  ApplySizes();
}

void TDocumentView::StoreEnvironment(TEnvironment& Environment) const {
  Environment.GetTree().Width = FFrame->GetTree()->GetWidthPercent();
  Environment.GetEdit().Height = GetNodeEdit()->GetHeightPercent();
  Environment.GetPage().Height = FPage->GetHeightPercent();
  Environment.GetPage().Mode = FPage->GetActivePage();
  Environment.GetGrid().GetSearchParams().Assign(GetNodeGrid()->GetSearchParams());
}

void TDocumentView::RefreshEditor() {
  GetNodeEdit()->Refresh();
  FFrame->update();
}

void TDocumentView::RefreshNodeEditor() { GetNodeEdit()->Refresh(); }

void TDocumentView::RepaintNodeView() { FPage->GetNodeInfoView()->update(); }

IStatusView* TDocumentView::GetStatusView() { return FPage->GetStatusView(); }

void TDocumentView::Repaint() {
  update();
  FFrame->GetTree()->update();
  GetNodeGrid()->update();
  FPage->currentWidget()->update();
}

void TDocumentView::RepaintState() {
  // The grid's rows look the same busy or not: its headers say it.
  FFrame->GetTree()->update();
  GetNodeGrid()->UpdateHeaders();
  FPage->currentWidget()->update();
}

void TDocumentView::SetGridEnabled(bool Value) {
  GetNodeGrid()->setEnabled(Value);
  if (!FDocument) return;
  // FReloading pairs the two calls: a second disable during the same load does not overwrite the
  // bookmark with an empty place, and an enable restores only what was saved. The bookmark must be
  // saved before the node and the tree selection are dropped, as it records them.
  if (!Value && FDocument->IsLoading() && !FReloading) {
    FReloading = true;
    FDocument->SaveBookmark();
    FFrame->GetNodeView()->SetNode(nullptr);
    FFrame->GetTree()->SelectNode(nullptr);
  } else if (Value && FReloading) {
    FReloading = false;
    FDocument->RestoreBookmark();
  }
}

void TDocumentView::ShowInformation(WideStringView Text) {
  QMessageBox::information(this, QString(), ToQString(Text));
}

}  // namespace ql
