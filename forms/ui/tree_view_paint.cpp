// Painting of the tree view: its box, then one node per line, indented by depth, as far as the
// lines fit.
#include "forms/tree_view.h"
#include "forms/ui/component_paint.h"

namespace ql {

namespace {

struct TTreeLines {
  TRadTreeView& Tree;
  TLook& Look;
  int32_t Indent, LineHeight, Bottom, LineTop = 2;

  void Paint(const TRadTreeNode& Node, int Depth) {
    // A node that does not fit is left out with its subtree.
    if (LineTop > Bottom - LineHeight) return;
    ResetGraphCanvas(Tree);
    Look.GetFont().Color = TextColourOf(*Node.GetTextLink(), Look.GetFont().Color);
    Look.GetBrush().Style = bsClear;
    Look.TextOut(Tree.GetViewClientLeft() + 4 + Depth * Indent, Tree.GetViewClientTop() + LineTop,
                 Node.GetTextLink()->GetDisplayText(), 0);
    LineTop += LineHeight;
    for (int I = 0; I < Node.GetChildCount(); ++I) Paint(*Node.GetChild(I), Depth + 1);
  }
};

void PaintTreeView(TRadTreeView& Tree, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TControlBox B(Tree);
  Look.DrawTreeView(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges);
  TTreeLines Lines{Tree, Look, 2 * Tree.GetTextWidth(u" ", 0), Tree.GetTextHeight(u" ", 0),
                   Tree.GetViewHeight() - Tree.GetInsetBottom()};
  for (int I = 0; I < Tree.GetNodeCount(); ++I) Lines.Paint(*Tree.GetNode(I), 0);
}

}  // namespace

void RegisterTreeViewPainting() { RegisterPaintStep<TRadTreeView>(gsPaint, PaintTreeView); }

}  // namespace ql
