/*
 * Lays out and paints the texts for the selected node. Layout turns the document's current
 * selection into positioned texts and draws nothing itself; paintEvent calls it on each paint with
 * the metrics of the same two fonts it then draws with, so measured and painted widths agree.
 */
#include "views/ui/node_info_view.h"

#include <QPainter>

#include <algorithm>

#include "core/ui/canvas_utils.h"
#include "core/ui/font_metrics.h"
#include "core/ui/qt_text.h"
#include "document/document.h"
#include "document/nodes.h"
#include "views/views_strings.h"

namespace ql {

TNodeInfoView::TNodeInfoView(QWidget* Parent) : TSheetControl(Parent) {}

TNodeInfoView::~TNodeInfoView() = default;

std::vector<TNodeInfoView::TText> TNodeInfoView::Layout(const QFontMetrics& Normal, const QFontMetrics& Bold) const {
  std::vector<TText> Texts;
  const TNode* Node = FDocument ? FDocument->GetSelectedNode() : nullptr;
  if (!Node) return Texts;
  const int H = Normal.height();
  const WideString Title = Node->GetCaption();
  // The value column starts right of this width: 60 pixels put the values at 4 + 60 + 4 = 68.
  int LabelWidth = Bold.horizontalAdvance(ToQString(Title));
  for (const char16_t* Label : {res::SNodeCaptionLabel, res::SNodeDescription, res::SNodePriority})
    LabelWidth = std::max(LabelWidth, Normal.horizontalAdvance(ToQString(Label)));
  const int X = 4;
  int Y = 4;
  Texts.push_back({X, Y, Title, true});
  Y += H;
  const auto Line = [&](const char16_t* Label, const WideString& Value) {
    Texts.push_back({X, Y, Label, false});
    // An empty value adds no text, but its label still takes a line.
    if (!Value.empty()) Texts.push_back({X + LabelWidth + 4, Y, Value, false});
    Y += H;
  };
  const auto* Custom = dynamic_cast<const TCustomNode*>(Node);
  // Other kinds of node show just their title.
  if (!Custom) return Texts;
  // Without a caption of its own the node gets neither of these lines, whatever the options say.
  if (!Custom->Caption.empty()) {
    if (Options.Contains(nvoShowOriginal)) Line(res::SNodeOriginal, Custom->GetNodeName());
    if (Options.Contains(nvoShowCaption)) Line(res::SNodeCaptionLabel, Custom->Caption);
  }
  if (!Custom->Description.empty() && Options.Contains(nvoShowDescription))
    Line(res::SNodeDescription, Custom->Description);
  // Any other priority adds no line.
  if (Custom->GetPriority() == tpLow) Line(res::SNodePriority, res::SNodePriorityLow);
  else if (Custom->GetPriority() == tpHigh) Line(res::SNodePriority, res::SNodePriorityHigh);
  return Texts;
}

void TNodeInfoView::FillPopupMenu(TQlPopupMenu& Menu) { Menu.AddItem(res::SMenuOptions, "StatusViewOptions", {}); }

void TNodeInfoView::paintEvent(QPaintEvent*) {
  QPainter Canvas(this);
  BeginSheetPaint(Canvas);
  const QFont Normal = font();
  const QFont Bold = BoldFont();
  SetCanvasFontColor(Canvas, clBlack);
  for (const TText& Text : Layout(QFontMetrics(Normal), QFontMetrics(Bold))) {
    Canvas.setFont(Text.Bold ? Bold : Normal);
    WideTextOut(Canvas, Text.X, Text.Y, Text.Text);
  }
}

}  // namespace ql
