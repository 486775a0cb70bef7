// Painting of the standard controls: edge and action bars, labels and static texts, edits,
// panels and charts, grids, shapes and lines, bevels, scroll boxes, splitters, control bars,
// value list editors, colour boxes, images, buttons, group boxes, shades and radio groups.
#include <QImage>
#include <QPainter>

#include <algorithm>

#include "core/pictures.h"
#include "document/typed_links.h"
#include "forms/forms_strings.h"
#include "forms/standard_controls.h"
#include "forms/ui/component_paint.h"
#include "forms/ui/drawing_helpers.h"

namespace ql {

namespace {

// Draws the standard controls by turning their properties into calls on the look that comes with
// each paint call. A typical step calls Call.Inherited(), collects position, size, border, colour
// and edges in a TControlBox, and passes them with a few properties of its own class to one
// drawing method of the look. Shapes and lines draw first and call Inherited afterwards. Link
// labels, charts, images and picture buttons compute their own layout, and images and glyphs go
// straight to the look's QPainter. Nothing here runs until RegisterStandardControlPainting has
// tied the steps to their classes.
void PaintEdgeBar(TRadEdgeBar& Bar, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Bar);
  Call.Look.DrawEdgeBar(B.X, B.Y, B.W, B.H, B.Colour, static_cast<int32_t>(Bar.GetEdgeBorders()));
}

void PaintLabel(TRadLabel& Label, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Label);
  Call.Look.DrawLabel(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges);
}

// The runs of a link label broken into lines at spaces by the client's width, each run written
// after the one before it, the links underlined in the link colour.
void PaintLinkLabel(TRadLinkLabel& Label, const TPaintCall& Call) {
  Call.Inherited();
  TTextLink& Link = *Label.GetTextLink();
  // An unused label or one without text ends here, so the loops below have at least one character
  // to work on.
  if (Label.GetStatus() == rsUnused || Link.GetDisplayText().empty()) return;
  TLook& Look = Call.Look;
  // The canvas is prepared before its font is read: the font kept next is the one every run starts
  // from and every width is measured in.
  PrepareTextCanvas(Label, Look, Link);
  const TFontData Font = Look.GetFont();
  const TColor Plain = TextColourOf(Link, Font.Color);
  // While the text still needs translation its links take the plain colour too, and only the
  // underline tells them apart.
  const TColor Linked = Link.NeedsTranslation() ? Plain : clHotLight;
  // Pieces: a word with the spaces after it, cut where a link starts or ends.
  struct TPiece {
    WideString Text;
    bool Link;
  };
  std::vector<TPiece> Pieces;
  for (const TRadLinkLabel::TRun& Run : TRadLinkLabel::Runs(Link.GetDisplayText())) {
    size_t Start = 0;
    while (Start < Run.Text.size()) {
      // End goes first to the next space and then past all the spaces there, so "Go to  page"
      // gives "Go ", "to  " and "page". A run that begins with spaces yields a piece of spaces
      // alone. End always passes Start, so the loop advances and no piece is empty.
      size_t End = Run.Text.find(u' ', Start);
      End = End == WideString::npos ? Run.Text.size() : Run.Text.find_first_not_of(u' ', End);
      if (End == WideString::npos) End = Run.Text.size();
      Pieces.push_back({Run.Text.substr(Start, End - Start), Run.Link});
      Start = End;
    }
  }
  // Measures in whatever font the look holds at the moment, so callers must have the label's plain
  // font in place.
  const auto Width = [&](const WideString& Text) {
    TSize Size;
    Look.GetTextExtent(Text, DT_SINGLELINE | DT_NOPREFIX, 0, Size);
    return Size.cx;
  };
  const int32_t Left = Link.GetTextLeft(), Top = Link.GetTextTop(), Room = Link.TextWidth;
  // One height serves all lines, so they stand at equal distances whatever they contain.
  const int32_t LineHeight = Look.GetTextHeight(u"0", 0, 0);
  // The lines: a word that does not fit starts the next one; the rest of a word (after a link's
  // end) stays with it.
  std::vector<std::vector<TPiece>> Lines(1);
  WideString Line;
  bool AfterSpace = false;
  for (const TPiece& Piece : Pieces) {
    // Trailing spaces do not count towards the fit: for "ab " followed by "cd  " the width of "ab
    // cd" is compared with the room. A piece of spaces alone adds nothing to the measured text.
    const size_t Kept = Piece.Text.find_last_not_of(u' ');
    const WideString Word = Kept == WideString::npos ? WideString() : Piece.Text.substr(0, Kept + 1);
    // A break needs a line with text in it and a space before the piece. A first word wider than
    // the room therefore stays where it is and runs over, and a comma right after a link stays
    // with the link. The new line and the cleared measuring text must go together.
    if (!Line.empty() && AfterSpace && Width(Line + Word) > Room) Lines.emplace_back(), Line.clear();
    AfterSpace = Piece.Text.back() == u' ';
    Line += Piece.Text;
    // Runs of one kind on a line are written at once.
    if (!Lines.back().empty() && Lines.back().back().Link == Piece.Link)
      Lines.back().back().Text += Piece.Text;
    else
      Lines.back().push_back(Piece);
  }
  // A clear brush keeps the texts from painting a background over what is already there.
  Look.GetBrush().Style = bsClear;
  for (size_t L = 0; L < Lines.size(); ++L) {
    int32_t X = 0;
    for (const TPiece& Run : Lines[L]) {
      // Each run starts from the kept font again, so the underline of a link does not reach the
      // plain run after it.
      Look.GetFont() = Font;
      Look.GetFont().Color = Run.Link ? Linked : Plain;
      if (Run.Link) Look.GetFont().Style.Include(fsUnderline);
      Look.TextOut(Left + X, Top + static_cast<int32_t>(L) * LineHeight, Run.Text, 0);
      // The plain font returns before the width is taken, so X advances by the same measure that
      // decided the line breaks.
      Look.GetFont() = Font;
      X += Width(Run.Text);
    }
  }
  Look.GetFont() = Font;
}

void PaintStaticText(TRadStaticText& Text, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Text);
  Call.Look.DrawBevel(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, static_cast<int32_t>(Text.GetBevelEdges()),
                      Text.GetBevelInner(), Text.GetBevelKind(), Text.GetBevelOuter());
}

void PaintEdit(TRadCustomEdit& Edit, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Edit);
  // A dialog's read-only edit is drawn on the face colour, as a static is.
  const TColor Colour = Edit.HasWindowStyles() && Edit.GetReadOnly() ? clBtnFace : B.Colour;
  Call.Look.DrawEdit(B.X, B.Y, B.W, B.H, B.Border, Colour, B.Edges, static_cast<int32_t>(Edit.GetScrollBars()));
}

// The square of side client height at the right end of the client area.
TRect EditButtonSquare(const TRadCustomEdit& Edit) {
  // The height sets both sides: a client area 117 wide and 17 high that starts at 22 gives a
  // square from 22 + 117 - 17 = 122 to 139.
  const int32_t Side = Edit.GetViewClientHeight();
  const int32_t Left = Edit.GetViewClientLeft() + Edit.GetViewClientWidth() - Side;
  return {Left, Edit.GetViewClientTop(), Left + Side, Edit.GetViewClientTop() + Side};
}

void PaintButtonEdit(TRadButtonEdit& Edit, const TPaintCall& Call) {
  Call.Inherited();
  const TRect R = EditButtonSquare(Edit);
  Call.Look.DrawButtonFace(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, 0);
  Call.Look.GetBrush().Color = clBtnFace;
  Call.Look.DrawText(R, u"...", DT_SINGLELINE | DT_VCENTER | DT_CENTER, 0);
}

// Takes the common base class so that spin edits and up-down edits can share it; the lambdas at
// registration pass either kind on.
void PaintSpinEdit(TRadCustomEdit& Edit, const TPaintCall& Call) {
  Call.Inherited();
  const TRect R = EditButtonSquare(Edit);
  Call.Look.DrawUpDown(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, Edit.GetColor());
}

void PaintLabeledEdit(TRadLabeledEdit& Edit, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  Look.GetBrush().Color = Edit.GetLabelColorLink()->GetValue();
  // With a transparent label the brush is clear and the parent shows through behind the text;
  // otherwise the label colour fills it.
  Look.GetBrush().Style = Edit.GetLabelTransparent() ? bsClear : bsSolid;
  const WideString Caption = Edit.GetLabelCaptionLink()->GetDisplayText();
  const int32_t Height = Look.GetTextHeight(Caption, 0, 0);
  // The label lies outside the edit's own rectangle: for an edit at 60 and a text 22 high it
  // starts at 36 and ends 2 pixels above the edit.
  Look.DrawTextIn(Edit.GetViewLeft(), Edit.GetViewTop() - Height - 2, Edit.GetViewWidth(), Edit.GetViewHeight(),
                  Caption, 0, 0);
}

void PaintPanel(TRadCustomPanel& Panel, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Panel);
  Call.Look.DrawPanel(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, Panel.GetBevelInner(), Panel.GetBevelOuter(),
                      Panel.GetBevelWidth());
}

void PaintChart(TRadChart& Chart, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TControlBox B(Chart);
  Look.DrawPanel(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, bvNone, bvRaised, 1);
  Look.GetFont().Color = clBlue;
  TSize Title;
  Look.GetTextExtent(res::SChartTitle, 0, 0, Title);
  const int32_t Left = Chart.GetViewClientLeft(), Top = Chart.GetViewClientTop();
  const int32_t W = Chart.GetWidth(), H = Chart.GetHeight();
  Look.TextOut(Left + (Chart.GetViewClientWidth() - Title.cx) / 2, Top + H / 10, res::SChartTitle, 0);
  Look.GetPen().Color = clBlack;
  // The plot box leaves a tenth of the size at each side and three tenths of the height around the
  // title. With a height of 250, a client height of 250 and a title 13 high it starts at 25 + 25 +
  // 13 = 63, is 250 - 75 - 13 = 162 high, and so ends 25 above the bottom.
  Look.DrawRectangle(Left + W / 10, Top + 2 * (H / 10) + Title.cy, Chart.GetClientWidth() - 2 * (W / 10),
                     Chart.GetClientHeight() - 3 * (H / 10) - Title.cy);
}

void PaintGrid(TRadGrid& Grid, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Grid);
  Call.Look.DrawGrid(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, static_cast<int32_t>(Grid.GetScrollBars()));
}

// The shape in the client area, with the pen and brush of the shape itself.
void PaintShape(TRadShape& Shape, const TPaintCall& Call) {
  TLook& Look = Call.Look;
  // Half the pen width is taken off each side, because a stroke is centred on its outline: a pen 5
  // wide moves the outline in by 2. No pen or brush is set here, so both must be on the look
  // already.
  const int32_t Inset = Look.GetPen().Width / 2;
  TRect R = Shape.GetViewClientRect();
  R = {R.Left + Inset, R.Top + Inset, R.Right - Inset, R.Bottom - Inset};
  const int32_t CW = Shape.GetViewClientWidth(), CH = Shape.GetViewClientHeight();
  // Squares and circles take the shorter side and are centred along the longer one: in a client
  // area of 100 x 50 the side is 50, DX is 25 and DY is 0.
  const int32_t Side = std::min(CW, CH), DX = (CW - Side) / 2, DY = (CH - Side) / 2;
  const TRect Q{R.Left + DX, R.Top + DY, R.Right - DX, R.Bottom - DY};
  const int32_t CornerW = Shape.GetWidth() / 10, CornerH = Shape.GetHeight() / 10;
  switch (Shape.GetShape()) {
    case stRectangle: Look.Rectangle(R); break;
    case stSquare: Look.Rectangle(Q); break;
    case stRoundRect: Look.RoundRect(R.Left, R.Top, R.Right, R.Bottom, CornerW, CornerH); break;
    case stRoundSquare: Look.RoundRect(Q.Left, Q.Top, Q.Right, Q.Bottom, CornerW, CornerH); break;
    case stEllipse: Look.Ellipse(R); break;
    case stCircle: Look.Ellipse(Q); break;
  }
  // Called last, so that whatever it draws comes over the shape.
  Call.Inherited();
}

// Uses the pen already on the look and, as with shapes, leaves the inherited drawing until after
// its own.
void PaintLine(TRadLine& Line, const TPaintCall& Call) {
  const TRect R = Line.GetViewClientRect();
  Call.Look.MoveTo(R.Left, R.Top);
  Call.Look.LineTo(R.Right, R.Bottom);
  Call.Inherited();
}

void PaintBevel(TRadBevel& Bevel, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Bevel);
  // A lowered bevel is expressed by the outer edge alone and any other style by the inner edge
  // alone; the unused one is bvNone.
  const bool Lowered = Bevel.GetStyle() == bsLowered;
  Call.Look.DrawBevel(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, 15, Lowered ? bvNone : bvRaised, bkTile,
                      Lowered ? bvLowered : bvNone);
}

void PaintSplitter(TRadSplitter& Splitter, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Splitter);
  Call.Look.DrawSplitter(B.X, B.Y, B.W, B.H, B.Colour);
}

void PaintControlBar(TRadControlBar& Bar, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Bar);
  Call.Look.DrawControlBar(B.X, B.Y, B.W, B.H, B.Colour, static_cast<int32_t>(Bar.GetBevelEdges()));
}

void PaintColorBox(TRadColorBox& Box, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const int32_t Left = Box.GetViewClientLeft(), Top = Box.GetViewClientTop(), CH = Box.GetViewClientHeight();
  // The swatch keeps 4 pixels from the client edges, so a client height of 18 gives a square of
  // 10. The text starts one full control height from the left, clear of it.
  Look.FillRectangle(Left + 4, Top + 4, CH - 8, CH - 8, clBlack);
  Look.GetBrush().Style = bsClear;
  Look.TextOut(Left + Box.GetHeight(), Top + 4, u"clBlack", 0);
}

void PaintImage(TRadImage& Image, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  const TControlBox B(Image);
  Look.DrawImage(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges);
  const TRect Client = Image.GetViewClientRect();
  // An image without an edge would be invisible on the form while empty, so it gets a dashed
  // outline; the clear brush leaves its inside untouched.
  if (Image.GetEdgeWidth() == 0) {
    Look.GetPen().Color = clBlack;
    Look.GetPen().Style = psDash;
    Look.GetBrush().Style = bsClear;
    Look.Rectangle(Client);
  }
  const TQlPicture* Picture = Image.GetPictureLink()->GetValue();
  const TGraphic* Graphic = Picture ? Picture->GetGraphic() : nullptr;
  // With no picture or no graphic in it, the frame drawn so far is the whole result.
  if (!Graphic) return;
  const int32_t CW = Image.GetViewClientWidth(), CH = Image.GetViewClientHeight();
  // A graphic object that holds no image is represented by its class name, centred in the client
  // area.
  if (Graphic->Empty()) {
    const WideString Name = Utf8ToWide(Graphic->ClassName());
    TSize Size;
    Look.GetTextExtent(Name, 0, 0, Size);
    Look.TextOut(Client.Left + (CW - Size.cx) / 2, Client.Top + (CH - Size.cy) / 2, Name, 0);
    return;
  }
  QImage Pixels = GraphicImage(*Graphic);
  // From here on the drawing bypasses the look's methods and needs its QPainter.
  if (Pixels.isNull() || !Look.Canvas) return;
  if (Image.GetTransparent()) {
    // Transparent: the colour of the bottom-left pixel is not drawn.
    TBitmapList Strip;
    Strip.SetBitmap(Pixels);
    Pixels = *Strip.GetGlyph(0);
  }
  QPainter& Canvas = *Look.Canvas;
  // Stretching takes precedence over centring and fills the client area without keeping the
  // proportions.
  if (Image.GetStretch()) {
    Canvas.drawImage(QRect(Client.Left, Client.Top, CW, CH), Pixels);
  } else if (CW >= Pixels.width() && CH >= Pixels.height()) {
    // Centring applies only when the picture fits in both directions: 32 pixels in a client width
    // of 105 start at (105 - 32) / 2 = 36.
    const int32_t DX = Image.GetCenter() ? (CW - Pixels.width()) / 2 : 0;
    const int32_t DY = Image.GetCenter() ? (CH - Pixels.height()) / 2 : 0;
    Canvas.drawImage(Client.Left + DX, Client.Top + DY, Pixels);
  } else {
    // A picture too large in either direction is drawn from the top left corner and cut, even when
    // centring is on: 150 x 40 in a client area of 100 x 100 shows its first 100 columns and all
    // 40 rows.
    Canvas.drawImage(Client.Left, Client.Top, Pixels, 0, 0, std::min(CW, static_cast<int32_t>(Pixels.width())),
                     std::min(CH, static_cast<int32_t>(Pixels.height())));
  }
}

void PaintButton(TRadButton& Button, const TPaintCall& Call) {
  Call.Inherited();
  // The box comes back from DrawWindowEdges, and the button face is drawn in that box.
  const TControlBox B = DrawWindowEdges(Button, Call.Look);
  // The two states are combined as bits, so a button can be both default and flat.
  const int32_t State = (Button.GetDefault() ? bfDefault : 0) | (Button.GetFlat() ? bfFlat : 0);
  Call.Look.DrawButton(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, State);
}

void PaintPictureButton(TRadPictureButton& Button, const TPaintCall& Call) {
  Call.Inherited();
  TLook& Look = Call.Look;
  if (const TGraphic* Glyph = Button.GetGlyph(); Glyph && !Glyph->Empty() && Look.Canvas) {
    // Only the first of the strip's glyphs is drawn.
    TBitmapList Strip;
    Strip.SetBitmap(GraphicImage(*Glyph));
    Strip.SetNumGlyphs(Button.GetNumGlyphs());
    if (const auto First = Strip.GetGlyph(0); First && !First->isNull())
      Look.Canvas->drawImage(Button.GetViewClientLeft() + Button.GlyphLeft, Button.GetViewClientTop() + Button.GlyphTop,
                             *First);
  }
  const TTextLink* Text = Button.GetTextLink();
  // The caption of the kind stands in only while the button has no text of its own; a custom kind
  // gets none.
  if (Button.GetKind() != bkCustom && Text->GetDisplayText().empty())
    Look.DrawTextIn(Text->GetTextLeft(), Text->GetTextTop(), Text->TextWidth, Text->TextHeight,
                    Button.GetKindCaption(), 0, 0);
}

void PaintGroupBox(TRadGroupBox& Group, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B = DrawWindowEdges(Group, Call.Look);
  // A negative FrameTop means that none was set, and the frame then runs through the middle of the
  // caption: a caption 22 high puts it at 11.
  Call.Look.DrawGroupBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges,
                         Group.FrameTop >= 0 ? Group.FrameTop : Group.CaptionHeight / 2);
}

void PaintShade(TRadShade& Shade, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Shade);
  const TTextLink* Text = Shade.GetTextLink();
  // The frame starts half a text height down so that it meets the middle of the title, and at the
  // very top when there is no title.
  const int32_t FrameTop = Text->GetDisplayText().empty() ? 0 : Text->TextHeight / 2;
  Call.Look.DrawGroupBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, FrameTop);
}

void PaintRadioGroup(TRadRadioGroup& Group, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Group);
  // The button is 13 wide with 6 pixels to the text, so a text at 39 has its button at 20, and the
  // added 19 make the width end where the text ends. Right to left the start is 13 - 6 - 8 = -1
  // from the text's left.
  constexpr int32_t Button = 13, Gap = 6;
  const bool RightToLeft = Group.IsRightToLeft();
  for (int I = 0; I < Group.GetItemCount(); ++I) {
    const TTextLink* Item = Group.GetItem(I);
    const int32_t Left = RightToLeft ? Item->GetTextLeft() + Button - Gap - 8 : Item->GetTextLeft() - Button - Gap;
    // An item index that matches no item leaves every button unchecked.
    Call.Look.DrawRadioButton(Left, Item->GetTextTop(), Item->TextWidth + Button + Gap, Item->TextHeight, B.Border,
                              B.Colour, B.Edges, 1, Button, I == Group.GetItemIndex(), false);
  }
}

}  // namespace

// Stands outside the unnamed namespace because the report preview's paint step uses it too,
// besides the scroll boxes and value list editors here.
void PaintPlainBox(TRadControl& Control, const TPaintCall& Call) {
  Call.Inherited();
  const TControlBox B(Control);
  Call.Look.DrawBox(B.X, B.Y, B.W, B.H, B.Border, B.Colour, B.Edges, 0);
}

// Link labels, shapes and lines are registered for gsPaintClient and the other classes for
// gsPaint. Moving one to the other stage changes when it draws and which pen, brush and font it
// finds on the look.
void RegisterStandardControlPainting() {
  RegisterPaintStep<TRadEdgeBar>(gsPaint, PaintEdgeBar);
  RegisterPaintStep<TRadLabel>(gsPaint, PaintLabel);
  RegisterPaintStep<TRadStaticText>(gsPaint, PaintStaticText);
  RegisterPaintStep<TRadLinkLabel>(gsPaintClient, PaintLinkLabel);
  RegisterPaintStep<TRadCustomEdit>(gsPaint, PaintEdit);
  RegisterPaintStep<TRadButtonEdit>(gsPaint, PaintButtonEdit);
  // The lambda gives the step a parameter of the registered class and hands it on as the base
  // class that PaintSpinEdit takes.
  RegisterPaintStep<TRadSpinEdit>(gsPaint, [](TRadSpinEdit& Edit, const TPaintCall& Call) { PaintSpinEdit(Edit, Call); });
  RegisterPaintStep<TRadUpDownEdit>(gsPaint,
                                    [](TRadUpDownEdit& Edit, const TPaintCall& Call) { PaintSpinEdit(Edit, Call); });
  RegisterPaintStep<TRadLabeledEdit>(gsPaint, PaintLabeledEdit);
  RegisterPaintStep<TRadCustomPanel>(gsPaint, PaintPanel);
  RegisterPaintStep<TRadChart>(gsPaint, PaintChart);
  RegisterPaintStep<TRadGrid>(gsPaint, PaintGrid);
  RegisterPaintStep<TRadShape>(gsPaintClient, PaintShape);
  RegisterPaintStep<TRadLine>(gsPaintClient, PaintLine);
  RegisterPaintStep<TRadBevel>(gsPaint, PaintBevel);
  RegisterPaintStep<TRadScrollBox>(gsPaint, [](TRadScrollBox& Box, const TPaintCall& Call) { PaintPlainBox(Box, Call); });
  RegisterPaintStep<TRadValueListEditor>(
      gsPaint, [](TRadValueListEditor& Editor, const TPaintCall& Call) { PaintPlainBox(Editor, Call); });
  RegisterPaintStep<TRadSplitter>(gsPaint, PaintSplitter);
  RegisterPaintStep<TRadControlBar>(gsPaint, PaintControlBar);
  RegisterPaintStep<TRadColorBox>(gsPaint, PaintColorBox);
  RegisterPaintStep<TRadImage>(gsPaint, PaintImage);
  RegisterPaintStep<TRadButton>(gsPaint, PaintButton);
  RegisterPaintStep<TRadPictureButton>(gsPaint, PaintPictureButton);
  RegisterPaintStep<TRadGroupBox>(gsPaint, PaintGroupBox);
  RegisterPaintStep<TRadShade>(gsPaint, PaintShade);
  RegisterPaintStep<TRadRadioGroup>(gsPaint, PaintRadioGroup);
}

}  // namespace ql
