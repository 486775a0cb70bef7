// Painting of the component and control bases, their variants and the form: the texts of text
// links, the component box of non-visual components, status, inheritance and bound marks, the
// font chain, background pictures, the form frame by kind and its menu bar.
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <iterator>

#include "core/file_utils.h"
#include "core/pictures.h"
#include "core/ui/font_metrics.h"
#include "core/ui/text_renderer.h"
#include "document/document.h"
#include "forms/control_variants.h"
#include "forms/list_controls.h"
#include "forms/standard_controls.h"
#include "forms/forms_strings.h"
#include "forms/graph_settings.h"
#include "forms/rad_form.h"
#include "forms/rad_menus.h"
#include "forms/ui/component_paint.h"

namespace ql {

// Takes a snapshot of the control's view geometry, border, colour and edge flags. Changing the
// copy leaves the control alone, which DrawWindowEdges relies on when it shrinks the box.
TControlBox::TControlBox(const TRadControl& Control)
    : X(Control.GetViewLeft()),
      Y(Control.GetViewTop()),
      W(Control.GetViewWidth()),
      H(Control.GetViewHeight()),
      Border(Control.GetEffectiveBorderWidth()),
      Colour(Control.GetColor()),
      Edges(Control.GetEdgeFlags()) {}

// Draws the single, static, client and modal edges of a control with window styles and returns the
// box that remains to be painted. With no such edge, or an edge width of zero, nothing is drawn
// and the whole box comes back.
TControlBox DrawWindowEdges(const TRadControl& Control, TLook& Look) {
  TControlBox B(Control);
  constexpr int32_t Edges = efSingle | efStatic | efClient | efModal;
  if (!Control.HasWindowStyles() || !(B.Edges & Edges) || Control.GetEdgeWidth() <= 0) return B;
  Look.DrawBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges | efTransparent, 0);
  // From here the box is the client area, so the edge has to be drawn before this with the outer
  // measures. The border width and colour stay as they were.
  const TRect Client = Control.GetViewClientRect();
  B.X = Client.Left, B.Y = Client.Top, B.W = Client.Right - Client.Left, B.H = Client.Bottom - Client.Top;
  // The edges just drawn are taken out so that a caller passing the box on does not draw them a
  // second time; other flags survive.
  B.Edges &= ~Edges;
  return B;
}

// Lists the set bits from First to Last in ascending order. A bit's number is the member itself,
// not an offset from First: bits 1 and 3 set with First 2 and Last 3 give {3}. Last must stay
// below 64, the width of the shifted value.
std::vector<int> SetMembers(uint64_t Bits, int First, int Last) {
  std::vector<int> Members;
  for (int Member = First; Member <= Last; ++Member)
    if (Bits & (uint64_t(1) << Member)) Members.push_back(Member);
  return Members;
}

// Sets all the pen fields the outline depends on, since an earlier step may have left a dashed or
// inverting pen. The pen and the clear brush stay set afterwards.
void BlackOutline(TLook& Look, const TRect& R) {
  TPen& Pen = Look.GetPen();
  Pen.Color = clBlack;
  Pen.Mode = pmCopy;
  Pen.Style = psSolid;
  Pen.Width = 1;
  Look.GetBrush().Style = bsClear;
  Look.Rectangle(R);
}

TColor TextColourOf(const TLink& Link, TColor Colour) {
  return Link.NeedsTranslation() ? GraphSettings().UntranslatedFontColor : Colour;
}

// The reset has to come first: it puts the component's own pen, brush and font on the canvas, and
// would wipe out the link's settings if it ran after them.
void PrepareTextCanvas(TRadComponent& Component, TLook& Look, const TTextLink& Link) {
  ResetGraphCanvas(Component);
  Look.GetBrush().Color = Component.GetColor();
  Look.GetBrush().Style = Link.BrushStyle;
  // A link's font replaces colour and style outright, but name and size only where it has them: an
  // empty name or a size of 0 keeps what the reset chose.
  if (const auto& Own = Link.GetFont()) {
    TFontData& Font = Look.GetFont();
    Font.Color = Own->GetColor();
    if (!Own->GetName().empty()) Font.Name = Own->GetName();
    if (Own->GetIntSize() != 0) Font.Size = Own->GetIntSize();
    Font.Style = Own->GetStyle();
  }
}

// Draws one link's text in its box, with the format either taken from WindowsFormat or built from
// alignment and layout. An empty text returns before the canvas is touched.
void PaintTextLink(TRadComponent& Component, TLook& Look, const TTextLink& Link) {
  const WideString Text = Link.GetDisplayText();
  if (Text.empty()) return;
  PrepareTextCanvas(Component, Look, Link);
  const TDocument* Document = Component.GetDocument();
  const bool RightToLeft = Document && Document->IsRightToLeft();
  uint32_t Format = Link.WindowsFormat;
  // In a right-to-left document the exclusive or turns left into right and right into left;
  // centred text is left out of it because it has no side to swap.
  if (Format) {
    // As the control's window draws it: clipped to its client area, not to the text's box.
    if (RightToLeft && !(Format & DT_CENTER)) Format ^= DT_RIGHT;
    // The text may now leave its own box; the clip rectangle set on the painter below is what
    // bounds it.
    Format |= DT_NOCLIP;
  } else {
    Format = DT_WORDBREAK;
    if (!Link.ShowAccelChar) Format |= DT_NOPREFIX;
    if (RightToLeft) {
      // Left and right swap; a right-aligned text is drawn from the left.
      if (Link.Alignment == 0) Format |= DT_RIGHT;
    } else if (Link.Alignment == 1) {
      Format |= DT_RIGHT;
    }
    if (Link.Alignment == 2) Format |= DT_CENTER;
    // Vertical placement works only together with DT_SINGLELINE, as TRender::DrawText tests for
    // both flags. A layout of 0 keeps the wrapped text at the top.
    if (Link.Layout == 1) Format |= DT_SINGLELINE | DT_VCENTER;
    if (Link.Layout == 2) Format |= DT_SINGLELINE | DT_BOTTOM;
  }
  QPainter* Canvas = Look.Canvas;
  // The condition must match the one at the end of the method, or the painter's saves and restores
  // no longer pair up and the clip leaks into later drawing.
  if (Link.WindowsFormat && Canvas) {
    Canvas->save();
    const TRect Client = Component.GetViewClientRect();
    Canvas->setClipRect(QRect(Client.Left, Client.Top, Client.Right - Client.Left, Client.Bottom - Client.Top),
                        Qt::IntersectClip);
    // Intersecting keeps the client area's limit in force, so the text's box can only narrow it.
    if (Link.ClipToBox)
      Canvas->setClipRect(QRect(Link.GetTextLeft(), Link.GetTextTop(), Link.TextWidth, Link.TextHeight),
                          Qt::IntersectClip);
  }
  TFontData& Font = Look.GetFont();
  const bool Untranslated = Link.NeedsTranslation();
  // Comes after PrepareTextCanvas, which would otherwise put the normal font colour back over the
  // untranslated one.
  if (Untranslated) Font.Color = GraphSettings().UntranslatedFontColor;
  const int32_t Left = Link.GetTextLeft(), Top = Link.GetTextTop();
  if (Component.GetEnabled()) {
    Look.DrawTextIn(Left, Top, Link.TextWidth, Link.TextHeight, Text, Format, 0);
  } else {
    // Embossed: a highlight copy one pixel right and down, the shadow copy on top.
    const TColor Shadow = Untranslated ? Font.Color : clBtnShadow;
    // The shadow colour is worked out before this line because the font colour is overwritten
    // here. An untranslated text keeps its marking colour even on a disabled component.
    Font.Color = clBtnHighlight;
    Look.DrawTextIn(Left + 1, Top + 1, Link.TextWidth, Link.TextHeight, Text, Format, 0);
    // With a solid brush the second copy would fill its cell and cover the highlight copy beneath
    // it.
    Look.GetBrush().Style = bsClear;
    Font.Color = Shadow;
    Look.DrawTextIn(Left, Top, Link.TextWidth, Link.TextHeight, Text, Format, 0);
  }
  if (Link.WindowsFormat && Canvas) Canvas->restore();
}

// Finds the rectangle the text's pixels really cover, by painting into an image and scanning it
// for colours that are not the body's. The result is relative to the control's top left corner.
// When it returns false, Ink is unchanged.
bool DrawnTextInk(TLook& Look, TRadControl& Control, int Width, int Height, TRect& Ink) {
  const bool Static = dynamic_cast<const TRadLabel*>(&Control) != nullptr;
  const bool Text = dynamic_cast<const TRadButton*>(&Control) || dynamic_cast<const TRadButtonControl*>(&Control) ||
                    dynamic_cast<const TRadGroupBox*>(&Control) || dynamic_cast<const TRadCustomEdit*>(&Control);
  if ((!Static && !Text) || Control.GetTextLink()->GetDisplayText().empty() || Width <= 0 || Height <= 0) return false;
  QImage Image(Width, Height, QImage::Format_RGB32);
  Image.fill(ToQColor(clBtnFace));
  {
    // The inner block ends the painter before the pixels are read. The look's previous canvas is
    // put back first, so it does not keep pointing at a painter that is gone.
    QPainter Painter(&Image);
    QPainter* Before = Look.Canvas;
    Look.Canvas = &Painter;
    // A label goes through PaintAll. The other kinds draw only their text link, so that none of
    // their frames or bevels can be taken for ink.
    if (Static)
      PaintAll(Control);
    else
      PaintTextLink(Control, Look, *Control.GetTextLink());
    Look.Canvas = Before;
  }
  // Colours counted as background, not as letters. The table is filled on the first call and kept
  // for later ones.
  static const QRgb Body[] = {ToQColor(clBtnFace).rgb(), ToQColor(clBtnShadow).rgb(), ToQColor(clBtnHighlight).rgb(),
                              ToQColor(cl3DDkShadow).rgb(), ToQColor(cl3DLight).rgb(), ToQColor(clWindow).rgb()};
  const TRect R = Control.GetViewClientRect();
  const auto IsInk = [&](int X, int Y) {
    // The alpha byte is forced to opaque because the table's entries carry full alpha; the
    // comparison is then of the colours alone.
    return std::find(std::begin(Body), std::end(Body), Image.pixel(X, Y) | 0xFF000000u) == std::end(Body);
  };
  bool Found = false;
  // The image has the same origin as the view, so view coordinates index it directly. The limits
  // keep the scan inside the image when the client area reaches beyond it.
  for (int Y = std::max(R.Top, 0); Y < std::min(R.Bottom, Height); ++Y)
    for (int X = std::max(R.Left, 0); X < std::min(R.Right, Width); ++X)
      if (IsInk(X, Y)) {
        // The first hit starts the box as a single pixel and later hits widen it. Right and bottom
        // are exclusive: ink at (5, 7) and (9, 8) gives {5, 7, 10, 9}.
        if (!Found) Ink = {X, Y, X + 1, Y + 1};
        Found = true;
        Ink = {std::min(Ink.Left, X), std::min(Ink.Top, Y), std::max(Ink.Right, X + 1), std::max(Ink.Bottom, Y + 1)};
      }
  if (!Found) return false;
  // Turns view coordinates into the control's own: ink starting at 15 in a control whose left is
  // 10 ends up at 2 pixels less than 7, that is 5.
  const int32_t Left = Control.GetViewLeft(), Top = Control.GetViewTop();
  Ink = {Ink.Left - Left, Ink.Top - Top, Ink.Right - Left, Ink.Bottom - Top};
  return true;
}

namespace {

// ---- TRadComponent -----------------------------------------------------------------------------

void PaintComponent(TRadComponent& Component, const TPaintCall& Call) {
  Call.Inherited();
  // Visual components get their body from the steps of their own classes; only a non-visual one is
  // shown as a box with a picture.
  if (!Component.IsNonVisual()) return;
  const int32_t X = Component.GetViewLeft(), Y = Component.GetViewTop();
  const int32_t W = Component.GetViewWidth(), H = Component.GetViewHeight();
  Call.Look.DrawComponent(X, Y, W, H);
  // The class picture, when the program carries one named after the type name.
  if (const TQlPicture* Picture = LoadNamedBitmap(Component.GetTypeName()); Picture && Picture->GetGraphic()) {
    // Centres the picture in the box: 24 pixels in a width of 28 start 2 pixels in. A larger
    // picture gives a negative offset and sticks out on both sides.
    const TGraphic& Graphic = *Picture->GetGraphic();
    Call.Look.Draw(X + (W - Graphic.GetWidth()) / 2, Y + (H - Graphic.GetHeight()) / 2, Graphic);
  }
}

void PaintComponentClient(TRadComponent& Component, const TPaintCall& Call) {
  Call.Inherited();
  if (Component.GetStatus() == rsUnused) return;
  // Of the Caption and Text links only the one that carries the visible text is drawn: it is the
  // one the class lays out, and a control linked to an action holds the action's caption in its
  // Caption link beside a text of its own.
  const TTextLink* Shown = Component.GetTextLink();
  // Whichever of the two links is not the shown one is skipped below. If that link is null, the
  // comparison excludes nothing.
  const TTextLink* Hidden = Shown == Component.GetCaptionLink() ? Component.GetTextLinkField() : Component.GetCaptionLink();
  // Links are painted in index order, so where texts overlap the later one lies on top. Text links
  // other than Caption and Text are drawn too if they are marked as painted.
  for (int I = 0; I < Component.GetLinkCount(); ++I)
    if (const auto* Link = dynamic_cast<const TTextLink*>(Component.GetLink(I));
        Link && Link != Hidden && Link->GetPainted())
      PaintTextLink(Component, Call.Look, *Link);
}

void PaintComponentOverlay(TRadComponent& Component, const TPaintCall& Call) {
  // The marks follow the inherited painting so that they lie over it. The status mark needs a node
  // and sits 3 pixels in from the corner; the inherited mark is drawn later, at the corner itself.
  Call.Inherited();
  const TGraphSettings& Settings = GraphSettings();
  if (Component.GetNode() && Settings.Has(goMarkStatus) && Call.Look.Canvas)
    DrawRowStatusMark(*Call.Look.Canvas, Component.GetViewLeft() + 3, Component.GetViewTop() + 3,
                      Component.GetStatus());
  const TRadComponentPrefix Prefix = Component.GetPrefix();
  if ((Prefix == cpInherited || Prefix == cpCopied) && Settings.Has(goMarkInherited))
    if (const TQlPicture* Mark = LoadNamedBitmap("Inherited"); Mark && Mark->GetGraphic())
      Call.Look.Draw(Component.GetViewLeft(), Component.GetViewTop(), *Mark->GetGraphic());
}

// ---- TRadControl -------------------------------------------------------------------------------

void ResetControl(TRadControl& Control, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  // A control without a pen or brush of its own keeps what the inherited reset left on the canvas.
  if (const TPen* Pen = Control.GetPen()) Look.GetPen().Assign(*Pen);
  if (const TBrush* Brush = Control.GetBrush()) Look.GetBrush().Assign(*Brush);
  TFontData Data;
  // The font is looked for in order: the look's graph font, then the control's canvas font. The
  // first one found ends the search.
  if (Look.GetGraphFont(Control, Data)) {
    Look.GetFont() = Data;
    return;
  }
  TValueFont Font;
  if (Control.GetCanvasFont(Font)) {
    Font.AssignToFont(Look.GetFont());
    return;
  }
  // No font was found. That is an error only below a parent with a name; a control with no parent,
  // or with an unnamed one, goes on with the font already on the canvas.
  if (const TGraph* Parent = Control.GetParent(); Parent && !Parent->GetNameField().empty())
    throw Exception(res::SFontsMustBeAssigned + Control.GetNameField());
}

// The picture behind the control's contents: drawn once its body is drawn, so that it shows.
void PaintBackgroundImage(TRadControl& Control, TLook& Look) {
  // Each link of this chain may be missing; the body then simply stays as it was drawn.
  const TPictureLink* Link = Control.GetBackgroundImageLink();
  const TQlPicture* Picture = Link ? Link->GetValue() : nullptr;
  const TGraphic* Graphic = Picture ? Picture->GetGraphic() : nullptr;
  if (!Graphic || !Look.Canvas) return;
  const QImage Image = GraphicImage(*Graphic);
  if (Image.isNull()) return;
  const int32_t Left = Control.GetViewClientLeft(), Top = Control.GetViewClientTop();
  const int32_t CW = Control.GetViewClientWidth(), CH = Control.GetViewClientHeight();
  switch (Control.GetBackgroundImageMode()) {
    case bimStretch:
      // Fills the client area exactly, without keeping the image's proportions.
      Look.Canvas->drawImage(QRect(Left, Top, CW, CH), Image);
      break;
    case bimCenter:
    case bimTile: {
      // Drawn once (not repeated) into a bitmap of the client size.
      const int32_t X = Control.GetBackgroundImageMode() == bimCenter ? (CW - Image.width()) / 2 : 0;
      // A client height of 100 and an image height of 40 give 30. An image taller than the client
      // area gives a negative offset, and the clip cuts off as much above as below.
      const int32_t Y = Control.GetBackgroundImageMode() == bimCenter ? (CH - Image.height()) / 2 : 0;
      Look.Canvas->save();
      Look.Canvas->setClipRect(QRect(Left, Top, CW, CH), Qt::IntersectClip);
      Look.Canvas->drawImage(Left + X, Top + Y, Image);
      Look.Canvas->restore();
      break;
    }
  }
}

void PaintControlClient(TRadControl& Control, const TPaintCall& Call) {
  // The picture comes before the inherited call, unlike in the other steps here, because
  // PaintComponentClient draws the texts and they must lie over it.
  PaintBackgroundImage(Control, Call.Look);
  Call.Inherited();
}

void PaintBoundsMarks(TRadControl& Control, const TPaintCall& Call) {
  Call.Inherited();
  const TDocument* Document = Control.GetDocument();
  // The marks compare translated bounds with native ones, so they are left out while the document
  // shows the natives.
  if (!Control.GetNode() || !GraphSettings().Has(goMarkBounds) || (Document && Document->GetShowNatives())) return;
  TLook& Look = Call.Look;
  const TRect R = Control.GetViewRect();
  // Draws one edge in the low colour if the translated value is below the native one, otherwise in
  // the high colour, equal values included. A width of 80 against a native 100 marks the right
  // edge low. The pen is set in full each time, and its width of 0 comes out as one pixel.
  auto Line = [&](bool Lower, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    Look.GetPen().Color = Lower ? GraphSettings().TranslatedBoundsLowColor : GraphSettings().TranslatedBoundsHighColor;
    Look.GetPen().Style = psSolid;
    Look.GetPen().Mode = pmCopy;
    Look.GetPen().Width = 0;
    Look.MoveTo(X1, Y1);
    Look.LineTo(X2, Y2);
  };
  if (Control.GetLeftLink()->HasTranslation())
    Line(Control.GetLeft() < Control.GetNativeLeft(), R.Left, R.Top, R.Left, R.Bottom);
  if (Control.GetTopLink()->HasTranslation())
    Line(Control.GetTop() < Control.GetNativeTop(), R.Left, R.Top, R.Right, R.Top);
  // A translated client width moves the same edge, so either link marks it. R.Right is exclusive,
  // hence the last column at R.Right - 1.
  if (Control.GetWidthLink()->HasTranslation() || Control.GetClientWidthLink()->HasTranslation())
    Line(Control.GetWidth() < Control.GetNativeWidth(), R.Right - 1, R.Top, R.Right - 1, R.Bottom);
  if (Control.GetHeightLink()->HasTranslation() || Control.GetClientHeightLink()->HasTranslation())
    Line(Control.GetHeight() < Control.GetNativeHeight(), R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
}

// ---- Control variants --------------------------------------------------------------------------

void PaintBorderControl(TRadBorderControl& Control, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Control);
  Call.Look.DrawBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, 0);
}

void PaintDefaultControl(TRadDefaultControl& Control, const TPaintCall& Call) {
  Call.Inherited();
  // A frame gets neither the placeholder box nor the class name.
  if (Control.IsFrame()) return;
  TLook& Look = Call.Look;
  const int32_t X = Control.GetViewClientLeft(), Y = Control.GetViewClientTop();
  const int32_t W = Control.GetViewClientWidth(), H = Control.GetViewClientHeight();
  Look.GetPen().Color = clGray;
  Look.GetPen().Style = psSolid;
  Look.GetBrush().Color = clInfoBk;
  Look.GetBrush().Style = bsSolid;
  Look.DrawRectangle(X, Y, W, H);
  const AnsiString& TypeName = Control.GetTypeName();
  if (TypeName.empty()) return;
  // Replaces the font chosen by ResetControl, so the class name looks the same on any control. The
  // text keeps 4 pixels free on each side, which takes 8 off width and height.
  Look.GetFont() = TFontData{u"Arial", 8, clBlack, {}};
  Look.DrawTextIn(X + 4, Y + 4, W - 8, H - 8, Utf8ToWide(TypeName), 0, 0);
}

// An unmapped control shows its class name (its Paint) in place of its caption.
void PaintDefaultControlClient(TRadDefaultControl& Control, const TPaintCall& Call) {
  // The inherited call would draw the caption as well as the background picture. Where it is
  // skipped, the picture has to be drawn from here.
  if (Control.GetTypeName().empty()) Call.Inherited();
  else PaintBackgroundImage(Control, Call.Look);
}

// ---- TRadForm ----------------------------------------------------------------------------------

bool ViewHasFocus(const TGraph& Graph) {
  // A graph with no view, or whose view is not a widget, counts as not focused, since the cast
  // then gives null.
  const auto* Widget = dynamic_cast<const QWidget*>(Graph.GetView());
  return Widget && Widget->hasFocus();
}

void PaintMenuBar(TRadForm& Form, TLook& Look) {
  const TRadMainMenu* Menu = Form.GetMainMenu();
  if (!Menu) return;
  const int32_t Left = Form.GetViewLeft() + Form.GetInsetLeft();
  // The bar ends where the client area begins, so the top inset has to include the bar's height:
  // an inset of 42 and a bar of 19 put it 23 pixels below the form's top.
  const int32_t Top = Form.GetViewTop() + Form.GetInsetTop() - Form.GetMenuBarHeight();
  Look.FillRectangle(Left, Top, Form.GetViewClientWidth(), Form.GetMenuBarHeight(), clBtnFace);
  // FillRectangle leaves a solid brush behind, which would make each item's text fill its own
  // cell.
  Look.GetBrush().Style = bsClear;
  // Each item's colour is derived from this saved one. Reading the font again inside the loop
  // would pass one item's untranslated colour on to the next.
  const TColor FontColour = Look.GetFont().Color;
  for (int I = 0; I < Menu->GetItemCount(); ++I) {
    const TRadMenuItem* Item = Menu->GetItem(I);
    const TTextLink* Text = Item->GetTextLink();
    Look.GetFont().Color = Text ? TextColourOf(*Text, FontColour) : FontColour;
    Look.DrawTextIn(Left + Item->BarX, Top + Item->BarY, Item->BarWidth, Item->BarHeight, Item->GetCaptionText(), 0, 0);
  }
  Look.GetFont().Color = FontColour;
}

void PaintForm(TRadForm& Form, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TControlBox B(Form);
  const bool Focused = ViewHasFocus(Form);
  // Only the form kind has a menu bar, and it is painted after the frame because the frame would
  // cover it.
  switch (Form.GetKind()) {
    case fkForm:
      Look.DrawForm(B.X, B.Y, B.W, B.H, B.Colour, static_cast<int32_t>(Form.GetBorderIcons()),
                    Form.GetFormBorderStyle(), B.Border, Form.GetCaptionHeight(), Focused, Form.GetShowCaption());
      PaintMenuBar(Form, Look);
      break;
    case fkDataModule:
      Look.DrawDataModule(B.X, B.Y, B.W, B.H, B.Border, Form.GetCaptionHeight(), Focused);
      break;
    case fkFrame:
      Look.DrawFrame(B.X, B.Y, B.W, B.H);
      break;
    case fkReport:
      Look.DrawReport(B.X, B.Y, B.W, B.H);
      break;
  }
}

}  // namespace

// The functions above are local to this unit and are reached only through these registrations.
// Each one ties a step and a class to a function whose first parameter must be that class.
void RegisterComponentPainting() {
  RegisterPaintStep<TRadComponent>(gsPaint, PaintComponent);
  RegisterPaintStep<TRadComponent>(gsPaintClient, PaintComponentClient);
  RegisterPaintStep<TRadComponent>(gsPaintOverlay, PaintComponentOverlay);
  RegisterPaintStep<TRadControl>(gsResetCanvas, ResetControl);
  RegisterPaintStep<TRadControl>(gsPaintClient, PaintControlClient);
  RegisterPaintStep<TRadControl>(gsPaintOverlay, PaintBoundsMarks);
  RegisterPaintStep<TRadBorderControl>(gsPaint, PaintBorderControl);
  RegisterPaintStep<TRadDefaultControl>(gsPaint, PaintDefaultControl);
  RegisterPaintStep<TRadDefaultControl>(gsPaintClient, PaintDefaultControlClient);
  RegisterPaintStep<TRadForm>(gsPaint, PaintForm);
}

}  // namespace ql
