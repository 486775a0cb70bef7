/*
 * Renders a form into an image by walking its graphs and drawing them through a look. TLookView
 * holds the image, the painter and the look, and serves the graphs as their view for measuring
 * text and choosing fonts. TFormPainter fills the background, lays the form out in that view and
 * then paints recursively, parents before children. The font is shared state of the look, so the
 * canvas is reset before each control or text link is drawn.
 */
#include "forms/ui/form_painter.h"

#include "core/pictures.h"
#include "document/typed_links.h"

#include "forms/common_controls.h"
#include "forms/dialog_pictures.h"
#include "forms/list_controls.h"
#include "forms/rad_form.h"
#include "forms/list_view.h"
#include "forms/standard_controls.h"
#include "forms/tab_controls.h"
#include "forms/tool_status_bars.h"
#include "forms/tree_view.h"

namespace ql {

TFontData GraphFont(const TGraph& Graph) {
  TFontData Data;
  if (const auto* Control = dynamic_cast<const TRadControl*>(&Graph)) Control->GetFont().AssignToFont(Data);
  // Name and size fall back separately, so a control with a name but no size keeps its name at
  // size 8. A graph that is not a control gets Arial 8.
  if (Data.Name.empty()) Data.Name = u"Arial";
  if (Data.Size <= 0) Data.Size = 8;
  return Data;
}

namespace {

TRect ViewRect(const TGraph& Graph) { return Graph.GetViewRect(); }

}  // namespace

// ---- TLookView ---------------------------------------------------------------------------------

TLookView::TLookView(std::unique_ptr<TLook> Look, int Width, int Height)
    : FontOf(GraphFont), FImage(Width, Height, QImage::Format_RGB32), FLook(std::move(Look)) {
  FImage.fill(Qt::white);
  FPainter.begin(&FImage);
  FLook->Canvas = &FPainter;
}

TLookView::~TLookView() {
  // The look only borrows the painter, so its pointer is cleared first; the painter then ends
  // while the image still exists.
  FLook->Canvas = nullptr;
  FPainter.end();
}

TSize TLookView::MeasureText(WideStringView Text, int32_t Width, uint32_t Format, uint32_t CodePage) {
  // With word wrapping the width is given and only the height is measured; otherwise both come
  // from the text's extent.
  if (Format & DT_WORDBREAK) return {Width, FLook->TextHeightIn(Width, Text, Format, CodePage)};
  TSize Size;
  FLook->GetTextExtent(Text, Format, CodePage, Size);
  return Size;
}

void TLookView::ResetCanvas(const TGraph* Graph) {
  // Leaves the font alone without a graph or when FontOf is empty.
  if (Graph && FontOf) FLook->GetFont() = FontOf(*Graph);
}

// ---- TFormPainter ------------------------------------------------------------------------------

void TFormPainter::PaintForm(TRadForm& Form, TColor Background) {
  if (!FView) return;
  FView->Image().fill(QColor(GetRValue(ColorToRGB(Background)), GetGValue(ColorToRGB(Background)),
                            GetBValue(ColorToRGB(Background))));
  // The view goes in before the layout, so that the form is laid out against it, and the layout
  // comes before Paint, which takes the rectangles as they stand. The form still points at FView
  // after the return.
  Form.SetView(FView);
  Form.UpdateLayout();
  Paint(Form);
}

void TFormPainter::Paint(TGraph& Graph) {
  // An invisible graph takes its whole subtree with it, since the recursion below is not reached.
  if (!Graph.IsVisible()) return;
  if (auto* Form = dynamic_cast<TRadForm*>(&Graph))
    PaintFormFrame(*Form);
  else if (auto* Control = dynamic_cast<TRadControl*>(&Graph))
    PaintControl(*Control);
  else if (auto* Component = dynamic_cast<TRadComponent*>(&Graph); Component && Component->IsNonVisual())
    Look().DrawComponent(Graph.GetViewLeft(), Graph.GetViewTop(), Graph.GetViewWidth(), Graph.GetViewHeight());
  // Children come after their parent and in index order, so a later sibling covers an earlier one
  // where they overlap.
  for (int I = 0; I < Graph.GetChildCount(); ++I) Paint(*Graph.GetChild(I));
}

void TFormPainter::PaintFormFrame(TRadForm& Form) {
  const TRect R = ViewRect(Form);
  Look().DrawForm(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, Form.GetColor(),
                  static_cast<int32_t>(Form.GetBorderIcons()), Form.GetFormBorderStyle(),
                  Form.GetEffectiveBorderWidth(), Form.GetCaptionHeight(), false, true);
  if (const TTextLink* Title = Form.GetTextLink(); Title && Title->GetPainted()) PaintTextLink(Form, *Title);
}

// Picks the drawing by a chain of casts in which the first match wins. A class derived from
// another one tested here must therefore stand before its base. A control that matches no branch
// draws nothing of its own, though Paint still visits its children.
void TFormPainter::PaintControl(TRadControl& Control) {
  const TRect R = ViewRect(Control);
  const int32_t X = R.Left, Y = R.Top, W = R.Right - R.Left, H = R.Bottom - R.Top;
  const int32_t Border = Control.GetEffectiveBorderWidth();
  const TColor Colour = Control.GetColor();
  const int32_t Edges = Control.GetEdgeFlags();
  // The branches below measure and draw with the look's shared font, which could otherwise still
  // be the previous control's.
  Control.ResetCanvas();
  if (auto* Radio = dynamic_cast<TRadRadioButton*>(&Control)) {
    const int32_t Box = 13;
    Look().DrawRadioButton(X, Y, W, H, Border, Colour, Edges, Radio->GetAlignment(), Box, Radio->GetChecked(),
                           Radio->GetPushLike());
    // The text starts 4 pixels after the 13-pixel box: at X = 10 it begins at 27.
    PaintText(Control, {X + Box + 4, Y, X + W, Y + H}, DT_SINGLELINE | DT_VCENTER);
  } else if (dynamic_cast<TRadGroupBox*>(&Control)) {
    const WideString Caption = Control.GetVisibleText();
    // An empty caption is measured as a digit, so the frame still gets a line height to work with.
    // Half of it goes to DrawGroupBox: 13 gives 6.
    const int32_t TextHeight = Look().GetTextHeight(Caption.empty() ? WideString(u"0") : Caption, 0, 0);
    Look().DrawGroupBox(X, Y, W, H, Border, Colour, Edges, TextHeight / 2);
    if (!Caption.empty()) {
      TSize Size;
      Look().GetTextExtent(Caption, DT_SINGLELINE, 0, Size);
      // Clears the frame line behind the caption with one pixel to spare on either side: at X = 0
      // and a text width of 30 it covers 8 to 40, and the text 9 to 39. It has to come between the
      // frame and the text.
      Look().FillRectangle(X + 8, Y, Size.cx + 2, TextHeight, Colour);
      PaintText(Control, {X + 9, Y, X + 9 + Size.cx, Y + TextHeight}, DT_SINGLELINE);
    }
  } else if (auto* Panel = dynamic_cast<TRadCustomPanel*>(&Control)) {
    Look().DrawPanel(X, Y, W, H, Border, Colour, Edges, Panel->GetBevelInner(), Panel->GetBevelOuter(),
                     Panel->GetBevelWidth());
    PaintText(Control, R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else if (auto* Bevel = dynamic_cast<TRadBevel*>(&Control)) {
    Look().DrawBevel(X, Y, W, H, Border, Colour, Edges | efTransparent, 15, 0, 0,
                     Bevel->GetStyle() == bsLowered ? 1 : 2);
  } else if (auto* Progress = dynamic_cast<TRadProgressBar*>(&Control)) {
    Look().DrawProgressBar(X, Y, W, H, Colour, Progress->GetMin(), Progress->GetMax(), Progress->GetPosition(),
                           Progress->GetSmooth());
  } else if (dynamic_cast<TRadUpDown*>(&Control)) {
    Look().DrawUpDown(X, Y, W, H, Colour);
  } else if (dynamic_cast<TRadTreeView*>(&Control)) {
    Look().DrawTreeView(X, Y, W, H, Border, Colour, Edges);
  } else if (dynamic_cast<TRadListView*>(&Control)) {
    Look().DrawListView(X, Y, W, H, Border, Colour, Edges);
  } else if (dynamic_cast<TRadStatusBar*>(&Control)) {
    Look().DrawStatusBar(X, Y, W, H, Colour);
    PaintText(Control, {X + 3, Y, X + W, Y + H}, DT_SINGLELINE | DT_VCENTER);
  } else if (dynamic_cast<TRadCustomTabControl*>(&Control)) {
    Look().DrawTabControl(X, Y, W, H, Colour);
  } else if (dynamic_cast<TRadSplitter*>(&Control)) {
    Look().DrawSplitter(X, Y, W, H, Colour);
  } else if (dynamic_cast<TRadImage*>(&Control)) {
    Look().DrawImage(X, Y, W, H, Border, Colour, Edges);
  } else if (auto* Check = dynamic_cast<TRadCheckBox*>(&Control)) {
    const int32_t Box = 13;
    Look().DrawCheckBox(X, Y, W, H, Border, Colour, Edges, Check->GetAlignment(), Box, Check->GetChecked(),
                        Check->GetPushLike());
    const int32_t TextLeft = X + Box + 4;
    PaintText(Control, {TextLeft, Y, X + W, Y + H}, DT_SINGLELINE | DT_VCENTER);
  } else if (auto* Button = dynamic_cast<TRadButton*>(&Control)) {
    const int32_t Flags = (Button->GetDefault() ? bfDefault : 0) | (Button->GetFlat() ? bfFlat : 0);
    Look().DrawButton(X, Y, W, H, Border, Colour, Edges, Flags);
    PaintText(Control, R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else if (dynamic_cast<TRadLabel*>(&Control)) {
    Look().DrawLabel(X, Y, W, H, Border, Colour, Edges);
    const TTextLink* Text = Control.GetTextLink();
    // A label without a text link counts as a single line.
    PaintText(Control, R, Text && Text->WordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  } else if (auto* Edit = dynamic_cast<TRadCustomEdit*>(&Control)) {
    Look().DrawEdit(X, Y, W, H, Border, Colour, Edges, static_cast<int32_t>(Edit->GetScrollBars()));
    PaintText(Control, {X + 1, Y, X + W - 1, Y + H}, DT_SINGLELINE | DT_VCENTER);
  } else if (auto* Combo = dynamic_cast<TRadCustomComboBox*>(&Control)) {
    Look().DrawComboBox(X, Y, W, H, Border, Colour, Edges, false, 0, 0, Combo->GetStyle());
    PaintText(Control, {X + 1, Y, X + W - 1, Y + H}, DT_SINGLELINE | DT_VCENTER);
  } else if (auto* List = dynamic_cast<TRadListControl*>(&Control)) {
    Look().DrawListBox(X, Y, W, H, Border, Colour, Edges, false, 0);
    int32_t Top = Y + 1;
    for (int I = 0; I < List->GetItemCount(); ++I) {
      const WideString Item = List->GetItem(I)->GetDisplayText();
      // An empty item is measured as a space, so it still takes up a row.
      const int32_t Height = Look().GetTextHeight(Item.empty() ? WideString(u" ") : Item, 0, 0);
      Look().DrawText({X + 2, Top, X + W - 1, Top + Height}, Item, DT_SINGLELINE | DT_NOPREFIX, 0);
      // The next row starts where this one ends: with Y = 0 and heights of 13, the rows begin at
      // 1, 14 and 27.
      Top += Height;
    }
  } else if (auto* Bar = dynamic_cast<TRadScrollBar*>(&Control)) {
    Look().DrawScrollBar(X, Y, W, H, Border, Colour, Edges, Bar->GetKind(), false, 0);
  } else if (auto* Track = dynamic_cast<TRadTrackBar*>(&Control)) {
    Look().DrawTrackBar(X, Y, W, H, Colour, false, Track->GetOrientation(), Track->GetTickMarks());
  } else if (dynamic_cast<TRadGrid*>(&Control)) {
    Look().DrawGrid(X, Y, W, H, Border, Colour, Edges, 0);
  } else if (auto* Picture = dynamic_cast<TRadBitmapPicture*>(&Control)) {
    Look().DrawImage(X, Y, W, H, Border, Colour, Edges);
    // The link's picture and its graphic may each be absent; then only the image area is drawn.
    // The graphic goes in unscaled at the top-left corner.
    if (const TPictureLink* Link = Picture->GetBitmapLink())
      if (const TQlPicture* Value = Link->GetValue(); Value && Value->GetGraphic())
        Look().Draw(X, Y, *Value->GetGraphic());
  }
}

void TFormPainter::PaintTextLink(TRadComponent& Component, const TTextLink& Link) {
  const WideString Text = Link.GetDisplayText();
  if (Text.empty()) return;
  Component.ResetCanvas();
  TFontData& Font = Look().GetFont();
  // Comes after the reset, which could otherwise put the component's font back over the link's
  // own.
  if (const auto& Own = Link.GetFont()) Own->AssignToFont(Font);
  uint32_t Format = Link.WordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  // Any other value adds no flag and leaves the text left-aligned.
  if (Link.Alignment == 1) Format |= DT_RIGHT;
  if (Link.Alignment == 2) Format |= DT_CENTER;
  const int32_t Left = Link.GetTextLeft(), Top = Link.GetTextTop();
  Look().DrawText({Left, Top, Left + Link.TextWidth, Top + Link.TextHeight}, Text, Format | DT_NOCLIP, 0);
}

// Draws in whatever font the look holds, so the caller has to reset the canvas first, as
// PaintControl does.
void TFormPainter::PaintText(const TRadComponent& Component, const TRect& Rect, uint32_t Format) {
  const WideString Text = Component.GetVisibleText();
  if (Text.empty()) return;
  Look().DrawText(Rect, Text, Format, 0);
}

}  // namespace ql
