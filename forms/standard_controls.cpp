/*
 * Defines the standard form controls: constructors register properties and links with their
 * defaults, and AdjustSize methods work out where a control's text goes. The layouts share the
 * text link: format and sometimes width are put into it, the base AdjustSize runs, and the link's
 * position and size are then replaced by the control's own. Labels, edits, buttons and group boxes
 * have two layouts, one for controls with window styles (dialog controls) and one for the rest. A
 * derived AdjustSize builds on what its base left in the link, so the base call has to stay ahead
 * of the code that reads it.
 */
#include "forms/standard_controls.h"

#include <algorithm>

#include "core/core_strings.h"
#include "core/ql_lists.h"
#include "core/str_utils.h"
#include "forms/button_glyphs.h"
#include "forms/forms_strings.h"
#include "forms/window_styles.h"

namespace ql {

// --- edge and action bars ---

TRadEdgeBar::TRadEdgeBar() {
  FEdgeBorders = AddSetProperty(u"EdgeBorders", TypeInfoEdgeBorders(), SetOf({ebTop}));
  SetAlignDefault(alTop);
}

TRadActionBar::TRadActionBar() { SetDefaultSize(200, 29); }
WideString TRadActionMainMenuBar::GetDisplayName() const { return res::SActionMainMenuBar; }
WideString TRadActionToolBar::GetDisplayName() const { return res::SActionToolBar; }

// --- labels ---

TRadLabel::TRadLabel() {
  SetAutoSizeDefault(true);
  SetDefaultColor(clBtnFace);
  SetDefaultHeight(13);
  SetParentColorDefault(true);
  SetDefaultWidth(32);
  GetTextLinkField()->Painted = true;
  FAlignment = AddEnumProperty(u"Alignment", TypeInfoAlignment(), taLeftJustify);
  FLayout = AddEnumProperty(u"Layout", TypeInfoTextLayout(), tlTop);
  FShowAccelChar = AddBooleanProperty(u"ShowAccelChar", true);
}

WideString TRadLabel::GetDisplayName() const { return res::SLabel; }

// The three properties are copied to the text link once, after the base has loaded; AdjustSize
// does not copy them again, so a later change to a property would not reach the link by itself.
void TRadLabel::Loaded() {
  TRadCaptionControl::Loaded();
  TTextLink* Link = GetTextLink();
  Link->Alignment = static_cast<uint8_t>(GetAlignment());
  Link->Layout = static_cast<uint8_t>(GetLayout());
  Link->ShowAccelChar = GetShowAccelChar();
}

// Lays the label out in one of three ways: a dialog control of fixed size, a label that takes the
// size of its text, or a fixed label that keeps its own. The first returns early.
void TRadLabel::AdjustSize() {
  TTextLink* Text = GetTextLink();
  if (HasWindowStyles() && !GetAutoSize()) {
    // A dialog's static control: its text drawn by its styles in its client area.
    Text->WindowsFormat = StaticTextFormat(GetWindowStyle(), GetWindowExStyle());
    // Put into the link before the base call, so that it is in place while the base does its work;
    // the final text box is written further down.
    Text->TextWidth = GetViewClientWidth();
    TRadCaptionControl::AdjustSize();
    if (TextSetsWidth()) FitWidthToText(0);
    GetLeftLink()->ClearOverride();
    GetWidthLink()->ClearOverride();
    GetHeightLink()->ClearOverride();
    // The text box becomes the whole client area, and the format set above places the text within
    // it.
    Text->TextLeft = Text->TextTop = 0;
    Text->TextWidth = GetViewClientWidth();
    Text->TextHeight = GetViewClientHeight();
    return;
  }
  // Clears a format that a pass through the dialog branch may have left in the link.
  Text->WindowsFormat = 0;
  if (GetAutoSize()) Text->TextWidth = GetViewClientWidth();
  TRadCaptionControl::AdjustSize();
  if (TextSetsWidth()) FitWidthToText(0);
  if (GetAutoSize()) {
    // Kept in a variable because the left edge below depends on it. With a native left of 100, a
    // native width of 50 and a new width of 70, a right-justified label moves to 100 + 50 - 70 =
    // 80, so its right edge stays at 150. A translated left position is not moved.
    int32_t NewWidth = ScreenToFormX(Text->TextWidth);
    OverrideWidth(NewWidth);
    OverrideHeight(ScreenToFormY(Text->TextHeight));
    // A right-justified label keeps its right edge.
    if (GetAlignment() == taRightJustify && !GetLeftLink()->IsTranslated())
      OverrideLeft(GetNativeLeft() + GetNativeWidth() - NewWidth);
  } else {
    // A fixed label must not keep the position or size that an earlier pass with auto size put
    // over its own.
    GetLeftLink()->ClearOverride();
    GetWidthLink()->ClearOverride();
    GetHeightLink()->ClearOverride();
  }
  // From here the two fields hold the label's whole view and no longer the measured text, so this
  // has to come after the overrides that read the measurement.
  Text->TextWidth = GetViewWidth();
  Text->TextHeight = GetViewHeight();
}

TRadStaticText::TRadStaticText() {
  FBevelEdges = AddSetProperty(u"BevelEdges", TypeInfoBevelEdges(), SetOf({beLeft, beTop, beRight, beBottom}));
  FBevelInner = AddEnumProperty(u"BevelInner", TypeInfoBevelCut(), bvRaised);
  FBevelKind = AddEnumProperty(u"BevelKind", TypeInfoBevelKind(), bkNone);
  FBevelOuter = AddEnumProperty(u"BevelOuter", TypeInfoBevelCut(), bvLowered);
  SetWordWrapDefault(true);
  // The border style property is inherited. Its type is exchanged for the static text's own
  // enumeration first, because the default set next, sbsNone, belongs to that enumeration.
  GetBorderStyleProperty()->SetTypeInfo(TypeInfoStaticBorderStyle());
  GetBorderStyleProperty()->SetDefault(sbsNone);
  SetDefaultSize(58, 17);
}

WideString TRadStaticText::GetDisplayName() const { return res::SStaticText; }

// --- link labels ---

TRadLinkLabel::TRadLinkLabel() {
  // Drawn run by run by its own painting, not as one text.
  GetTextLinkField()->Painted = false;
}

WideString TRadLinkLabel::GetDisplayName() const { return res::SLinkLabel; }

// The label's sizing ends with the view size in the link, so the client area is written after it.
// Both links are switched off because either may supply the text, which would then be drawn over
// the runs.
void TRadLinkLabel::AdjustSize() {
  TRadLabel::AdjustSize();
  TTextLink* Text = GetTextLink();
  Text->TextLeft = Text->TextTop = 0;
  Text->TextWidth = GetViewClientWidth();
  Text->TextHeight = GetViewClientHeight();
  GetCaptionLink()->SetPainted(false);
  GetTextLinkField()->SetPainted(false);
}

// Cuts the text into plain and link runs in one pass and drops the marks: "See <a>here</a> now"
// gives "See " as plain, "here" as link and " now" as plain. A link that is not closed runs to the
// end of the text.
std::vector<TRadLinkLabel::TRun> TRadLinkLabel::Runs(const WideString& Text) {
  std::vector<TRun> Result;
  const auto Add = [&](WideString Part, bool Link) {
    if (Part.empty()) return;
    // Neighbours of the same kind are joined, so an empty link leaves no seam: "x<a></a>y" becomes
    // the single plain run "xy".
    if (!Result.empty() && Result.back().Link == Link)
      Result.back().Text += Part;
    else
      Result.push_back({std::move(Part), Link});
  };
  // A mark is "<a" followed by a space or ">", up to its ">"; or "</a>".
  const auto IsMark = [&](size_t At, bool Closing, size_t& End) {
    const size_t Name = At + (Closing ? 2 : 1);
    if (Text.compare(At, Closing ? 2 : 1, Closing ? u"</" : u"<") != 0 || Name >= Text.size()) return false;
    if (Text[Name] != u'a' && Text[Name] != u'A') return false;
    if (Name + 1 >= Text.size()) return false;
    const char16_t After = Text[Name + 1];
    // The character after the letter rules out longer names such as <abbr>, which stay in the text
    // as written.
    if (After != u'>' && (Closing || (After != u' ' && After != u'\t'))) return false;
    End = Text.find(u'>', Name + 1);
    // A mark without its ">" is no mark, and its "<" is then kept as ordinary text.
    return End != WideString::npos;
  };
  bool InLink = false;
  WideString Part;
  for (size_t I = 0; I < Text.size(); ++I) {
    size_t End = 0;
    // InLink also says which mark is looked for: an opening one outside a link, a closing one
    // inside. An opening mark within a link is therefore kept as text.
    if (Text[I] == u'<' && IsMark(I, InLink, End)) {
      Add(std::move(Part), InLink);
      // A string that has been moved from has no defined content, so it is emptied before the next
      // run is collected.
      Part.clear();
      InLink = !InLink;
      // End is the position of ">", and the loop's own increment then steps past it.
      I = End;
      continue;
    }
    Part += Text[I];
  }
  // The text after the last mark has not been added yet; Add ignores it when it is empty.
  Add(std::move(Part), InLink);
  return Result;
}

// --- edits ---

TRadCustomEdit::TRadCustomEdit() {
  FReadOnly = AddBooleanProperty(u"ReadOnly", false);
  SetDefaultSize(121, 21);
  GetTextLinkField()->Painted = true;
}

// Reads the bars from the window style bits, so a control without window styles gets ssNone here.
TScrollStyle TRadCustomEdit::GetScrollBars() const {
  if (!HasWindowStyles()) return ssNone;
  const uint32_t Style = GetWindowStyle();
  const bool Horizontal = (Style & WS_HSCROLL_STYLE) != 0, Vertical = (Style & WS_VSCROLL_STYLE) != 0;
  return Horizontal && Vertical ? ssBoth : Vertical ? ssVertical : Horizontal ? ssHorizontal : ssNone;
}

namespace {

// Faces Windows has only as bitmaps: an edit gives them no margins.
bool IsBitmapFace(const WideString& Name) {
  for (const char16_t* Face : {u"MS Sans Serif", u"Helv", u"System", u"Small Fonts", u"Courier", u"Fixedsys",
                               u"Terminal", u"MS Serif", u"Tms Rmn"})
    if (SameTextAscii(Name, Face)) return true;
  return false;
}

}  // namespace

// Dialog edits are laid out wholly by AdjustAsDialogControl, which calls the base AdjustSize
// itself; hence the return before the second call.
void TRadCustomEdit::AdjustSize() {
  TTextLink* Text = GetTextLink();
  if (HasWindowStyles()) {
    AdjustAsDialogControl();
    return;
  }
  Text->WindowsFormat = 0;
  // Undoes the clipping that the dialog layout turns on.
  Text->ClipToBox = false;
  TRadWindowControl::AdjustSize();
  // The Text link, unless an action's caption fills the Caption link: the text drawn.
  Text->TextTop = 1;
  // Right-to-left text ends one pixel inside the right edge: a client width of 100 and a text of
  // 40 give 59.
  Text->TextLeft = IsRightToLeft() ? GetViewClientWidth() - Text->TextWidth - 1 : 1;
}

void TRadCustomEdit::AdjustAsDialogControl() {
  // As a dialog's edit formats its text: inside its edge a pixel in from the sides (and from the
  // top and bottom where a line has room), the font's margins of half an average letter (not for
  // bitmap faces, nor where they leave less than two letters), beside the scroll bars; a
  // multi-line one wraps at that width unless it scrolls sideways, and shows whole lines only.
  const uint32_t Style = GetWindowStyle();
  const bool Multiline = (Style & ES_MULTILINE_STYLE) != 0;
  TTextLink* Text = GetTextLink();
  constexpr uint32_t ES_UPPERCASE = 0x8, ES_LOWERCASE = 0x10;
  uint32_t Format = DT_NOPREFIX | DT_EXPANDTABS | DT_EDIT_TEXT | (Style & ES_CENTER_STYLE ? DT_CENTER : 0) |
                    (Style & ES_RIGHT_STYLE ? DT_RIGHT : 0) | (Style & ES_UPPERCASE ? DT_UPPERCASE_TEXT : 0) |
                    (Style & ES_LOWERCASE ? DT_LOWERCASE_TEXT : 0);
  // A password shows an asterisk a letter; a multi-line edit has none.
  if ((Style & ES_PASSWORD_STYLE) && !Multiline) Format |= DT_PASSWORD_TEXT;
  // A horizontal scroll bar makes a multi-line edit scroll sideways: its lines are not wrapped.
  if (!Multiline)
    Format = (Format & ~DT_EXPANDTABS) | DT_SINGLELINE;
  else if (!(Style & (ES_AUTOHSCROLL_STYLE | WS_HSCROLL_STYLE)))
    Format |= DT_WORDBREAK | DT_EDITCONTROL;
  // The exclusive or swaps left and right for a right-to-left control, so right-aligned text goes
  // to the left; centred text stays centred.
  if (IsRightToLeft() && !(Format & DT_CENTER)) Format ^= DT_RIGHT;
  // Format and clipping go into the link before the base call; the box is written at the end,
  // after the space for bars, edge and margins has been taken off.
  Text->WindowsFormat = Format;
  Text->ClipToBox = true;
  TRadWindowControl::AdjustSize();
  const TScrollStyle Bars = GetScrollBars();
  // Each visible scroll bar takes 16 pixels from the side it stands on.
  int32_t Width = GetViewClientWidth() - (Bars == ssVertical || Bars == ssBoth ? 16 : 0);
  int32_t Height = GetViewClientHeight() - (Bars == ssHorizontal || Bars == ssBoth ? 16 : 0);
  // At least 1, because the number of whole lines is found by dividing by this height.
  const int32_t LineHeight = std::max(GetTextHeight(u"0", 0), 1);
  TRect Room{0, 0, Width, Height};
  if (GetClientEdge()) {
    Room.Left = 1, Room.Right = Width - 1;
    // With a line of 13 pixels the room moves in at top and bottom only from a height of 15 on; a
    // lower edit uses its full height.
    if (Height >= LineHeight + 2) Room.Top = 1, Room.Bottom = Height - 1;
  }
  TValueFont Font;
  // When no canvas font can be had, the face is unknown and the margins are applied.
  if (!GetCanvasFont(Font) || !IsBitmapFace(Font.GetName())) {
    // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
    // rounds it: 338 pixels give 13, then 14 / 2 = 7. The margin is then 7 / 2 = 3 on each side,
    // provided the width is at least 2 * 3 + 2 * 7 = 20.
    const int32_t Average = (GetTextWidth(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", DT_NOPREFIX) / 26 + 1) / 2;
    if (Width >= 2 * (Average / 2) + 2 * Average) Room.Left += Average / 2, Room.Right -= Average / 2;
  }
  // In a very narrow edit the insets could cross; the box keeps a width of at least one pixel.
  Room.Right = std::max(Room.Right, Room.Left + 1);
  Text->TextLeft = Room.Left;
  Text->TextTop = Room.Top;
  Text->TextWidth = Room.Right - Room.Left;
  // A room of 50 pixels with lines of 13 holds 3 whole lines, so the box is 39 high and no cut
  // line shows. Even a room lower than one line gets one.
  Text->TextHeight = Multiline ? std::max(1, (Room.Bottom - Room.Top) / LineHeight) * LineHeight : LineHeight;
}

WideString TRadEdit::GetDisplayName() const { return res::SEdit; }

TRadMemo::TRadMemo() {
  FScrollBars = AddEnumProperty(u"ScrollBars", TypeInfoScrollStyle(), ssNone);
  SetDefaultSize(185, 89);
}

WideString TRadMemo::GetDisplayName() const { return res::SMemo; }

// Caps the height left by either edit layout at the client height less 2, so a client height of 40
// allows at most 38.
void TRadMemo::AdjustSize() {
  TRadCustomEdit::AdjustSize();
  TTextLink* Text = GetTextLink();
  Text->TextHeight = std::min(Text->TextHeight, GetViewClientHeight() - 2);
}

WideString TRadRichEdit::GetDisplayName() const { return res::SRichEdit; }
WideString TRadButtonEdit::GetDisplayName() const { return res::SButtonEdit; }

TRadLabeledEdit::TRadLabeledEdit() {
  FLabelTransparent = AddBooleanProperty(u"LabelTransparent", false);
  FLabelCaption = AddLink<TStringLink>(u"LabelCaption");
  FLabelColor = AddLink<TColorLink>(u"LabelColor");
  FLabelColor->LocalValue = clBtnFace;
}

WideString TRadLabeledEdit::GetDisplayName() const { return res::SLabeledEdit; }
WideString TRadSpinEdit::GetDisplayName() const { return res::SSpinEdit; }
WideString TRadUpDownEdit::GetDisplayName() const { return res::SUpDownEdit; }
WideString TRadIPAddress::GetDisplayName() const { return res::SIPAddress; }

// --- panels ---

TRadCustomPanel::TRadCustomPanel() {
  FAlignment = AddEnumProperty(u"Alignment", TypeInfoAlignment(), taCenter);
  FBevelInner = AddEnumProperty(u"BevelInner", TypeInfoBevelCut(), bvNone);
  FBevelOuter = AddEnumProperty(u"BevelOuter", TypeInfoBevelCut(), bvRaised);
  FBevelWidth = AddIntegerProperty(u"BevelWidth", 1);
  SetDefaultSize(185, 41);
}

// Alignment works horizontally only, and the text is always centred vertically. The base call
// comes first because the text's measured size is used here: a width of 185 and a text of 45 give
// a left of 70. Text larger than the panel gets a negative offset and sticks out evenly.
void TRadCustomPanel::AdjustSize() {
  TRadControl::AdjustSize();
  TTextLink* Text = GetTextLink();
  int32_t W = GetWidth(), H = GetHeight();
  switch (GetAlignment()) {
    case taRightJustify: Text->TextLeft = W - Text->TextWidth; break;
    case taCenter: Text->TextLeft = (W - Text->TextWidth) / 2; break;
    default: Text->TextLeft = 0; break;
  }
  Text->TextTop = (H - Text->TextHeight) / 2;
}

// Text painting is switched on here and not in TRadCustomPanel, so other panels derived from that
// class have to do it themselves.
TRadPanel::TRadPanel() { GetTextLinkField()->Painted = true; }
WideString TRadPanel::GetDisplayName() const { return res::SPanel; }
WideString TRadPanel::GetDescription() const { return res::SPanelDescription; }

// --- additional controls ---

TRadGrid::TRadGrid() {
  FColCount = AddProperty<TIntegerProperty>(u"ColCount");
  FRowCount = AddProperty<TIntegerProperty>(u"RowCount");
  FScrollBars = AddEnumProperty(u"ScrollBars", TypeInfoScrollStyle(), ssBoth);
  SetDefaultSize(320, 120);
}

WideString TRadGrid::GetDisplayName() const { return res::SGrid; }

TRadShape::TRadShape() {
  FShape = AddEnumProperty(u"Shape", TypeInfoShapeType(), stRectangle);
  CreatePen();
  CreateBrush();
  SetDefaultSize(65, 65);
}

WideString TRadShape::GetDisplayName() const { return res::SShape; }

TRadLine::TRadLine() {
  CreatePen();
  CreateBrush();
  SetDefaultSize(65, 65);
}

WideString TRadLine::GetDisplayName() const { return res::SLine; }

TRadBevel::TRadBevel() {
  FStyle = AddEnumProperty(u"Style", TypeInfoBevelStyle(), bsLowered);
  SetTransparentDefault(true);
  SetDefaultSize(50, 50);
}

WideString TRadBevel::GetDisplayName() const { return res::SBevel; }

TRadScrollBox::TRadScrollBox() {
  SetDefaultColor(clBtnFace);
  SetDefaultSize(185, 41);
}

WideString TRadScrollBox::GetDisplayName() const { return res::SScrollBox; }
WideString TRadCheckListBox::GetDisplayName() const { return res::SCheckListBox; }

TRadSplitter::TRadSplitter() {
  SetAlignDefault(alLeft);
  SetDefaultWidth(100);
}

WideString TRadSplitter::GetDisplayName() const { return res::SSplitter; }

TRadControlBar::TRadControlBar() {
  FBevelEdges = AddSetProperty(u"BevelEdges", TypeInfoBevelEdges(), SetOf({beLeft, beTop, beRight, beBottom}));
  FRowSize = AddIntegerProperty(u"RowSize", 26);
  FRowSnap = AddBooleanProperty(u"RowSnap", true);
  SetDefaultSize(100, 50);
}

WideString TRadControlBar::GetDisplayName() const { return res::SControlBar; }
WideString TRadValueListEditor::GetDisplayName() const { return res::SValueListEditor; }
WideString TRadColorBox::GetDisplayName() const { return res::SColorBox; }
WideString TRadChart::GetDisplayName() const { return res::SChart; }
WideString TRadChartComponent::GetDisplayName() const { return res::SChartComponent; }

TRadImage::TRadImage() {
  FCenter = AddBooleanProperty(u"Center", false);
  FStretch = AddBooleanProperty(u"Stretch", false);
  FPicture = AddLink<TPictureLink>(u"Picture");
  SetDefaultSize(105, 105);
}

WideString TRadImage::GetDisplayName() const { return res::SImage; }

// --- buttons ---

TRadButton::TRadButton() {
  FDefault = AddBooleanProperty(u"Default", false);
  FFlat = AddBooleanProperty(u"Flat", false);
  FImage = AddBooleanProperty(u"Image", false);
  SetDefaultSize(75, 25);
  // A button's caption is centred, also when it wraps onto several lines.
  GetCaptionLink()->Alignment = 2;
  // The shown text can come from either link, so both get the same alignment.
  GetTextLinkField()->Alignment = 2;
}

WideString TRadButton::GetDisplayName() const { return res::SButton; }

// Places the label by the window styles for a dialog button, else centred or in a wrapped box.
// Both branches end by hiding the text of a button that shows an image.
void TRadButton::AdjustSize() {
  TTextLink* Text = GetTextLink();
  if (HasWindowStyles()) {
    // A dialog's push button: its label placed by its styles, in the face inside a default
    // button's frame.
    uint32_t Format = ButtonTextFormat(GetWindowStyle(), GetWindowExStyle(), false);
    // Mirrors a label aligned to one side for right-to-left controls. This comes before the format
    // is stored, since PlaceButtonLabel is given the same value.
    if (IsRightToLeft() && !(Format & DT_CENTER)) Format ^= DT_RIGHT;
    Text->WindowsFormat = Format;
    TRadCaptionControl::AdjustSize();
    if (TextSetsWidth()) FitWidthToText(16);
    // A default button's frame takes one pixel on each side, so the room for its label shrinks by
    // 2 in both directions.
    const int32_t Frame = GetDefault() ? 1 : 0;
    const TRect Room{Frame, Frame, GetViewClientWidth() - Frame, GetViewClientHeight() - Frame};
    Text->PlaceButtonLabel(Room, Format);
    GetCaptionLink()->SetPainted(!GetImage());
    GetTextLinkField()->SetPainted(!GetImage());
    return;
  }
  Text->WindowsFormat = 0;
  TRadCaptionControl::AdjustSize();
  // The 16 pixels equal the margin of 8 on each side that the wrapped layout uses below.
  if (TextSetsWidth()) FitWidthToText(16);
  int32_t W = GetViewWidth(), H = GetViewHeight();
  // A wrapped label gets a box of its own, 59 by 17 at (8, 4) in a button of 75 by 25. A label on
  // one line keeps its measured size and is only centred.
  if (GetWordWrap()) {
    Text->TextLeft = 8;
    Text->TextTop = 4;
    Text->TextWidth = W - 16;
    Text->TextHeight = H - 8;
  } else {
    Text->TextLeft = (W - Text->TextWidth) / 2;
    Text->TextTop = (H - Text->TextHeight) / 2;
  }
  GetCaptionLink()->SetPainted(!GetImage());
  GetTextLinkField()->SetPainted(!GetImage());
}

TRadFlatButton::TRadFlatButton() {
  SetFlatDefault(true);
  SetDefaultSize(23, 22);
}

WideString TRadFlatButton::GetDisplayName() const { return res::SFlatButton; }

TRadPictureButton::TRadPictureButton() {
  FKind = AddEnumProperty(u"Kind", TypeInfoBitBtnKind(), bkCustom);
  FLayout = AddEnumProperty(u"Layout", TypeInfoButtonLayout(), blGlyphLeft);
  FNumGlyphs = AddIntegerProperty(u"NumGlyphs", 1);
  FImageLink = AddLink<TPictureLink>(u"Image");
  SetDefaultSize(75, 25);
}

WideString TRadPictureButton::GetDisplayName() const { return res::SPictureButton; }

// Sets the caption and picture that belong to the button's kind. Both are cleared first, so a
// custom button, or a kind beyond the table, ends with neither.
void TRadPictureButton::Loaded() {
  TRadButton::Loaded();
  static const char16_t* const KindCaptions[] = {nullptr,      res::SKindOK,    res::SKindCancel, res::SKindHelp,
                                                 res::SKindYes, res::SKindNo,    res::SKindClose,  res::SKindAbort,
                                                 res::SKindRetry, res::SKindIgnore, res::SKindAll};
  FKindCaption.clear();
  FKindPicture.reset();
  TBitBtnKind Kind = GetKind();
  // This test must stay ahead of the table lookup: the entry for bkCustom is null, and a larger
  // value would read past the end.
  if (Kind == bkCustom || Kind > bkAll) return;
  // The kind's glyphs are the program's own button bitmaps; the caption comes from the string table.
  FKindCaption = KindCaptions[Kind];
  FKindPicture = LoadKindGlyph(Kind);
  // With a count of 2, AdjustSize takes half the bitmap's width as the width of one glyph.
  FNumGlyphs->SetDefault(2);
}

// A button of a given kind uses the kind's picture even when an image is stored in its link. The
// result is null when there is no picture, which the layout counts as a glyph of no size.
const TGraphic* TRadPictureButton::GetGlyph() const {
  const TQlPicture* Picture = GetKind() != bkCustom ? FKindPicture.get() : FImageLink->GetValue();
  return Picture ? Picture->GetGraphic() : nullptr;
}

// Places glyph and text as one group in the middle of the button, with the order set by the
// layout. The base call supplies the text's size; the position it chose is replaced in each
// layout.
void TRadPictureButton::AdjustSize() {
  TRadButton::AdjustSize();
  TTextLink* Text = GetTextLink();
  // Without text or a kind's caption, width and spacing stay 0 and the glyph is centred alone.
  int32_t TW = 0, TH = Text->TextHeight, Spacing = 0;
  if (!Text->GetDisplayText().empty()) {
    TW = Text->TextWidth;
    Spacing = 2;
  } else if (GetKind() != bkCustom) {
    const TSize Size = GetTextExtent(FKindCaption, 0);
    TW = Size.cx;
    TH = Size.cy;
    Spacing = 2;
  }
  const TGraphic* Glyph = GetGlyph();
  const int32_t NumGlyphs = GetNumGlyphs();
  // The bitmap holds its glyphs side by side, so one glyph is a fraction of the width: 36 pixels
  // with 2 glyphs give 18. The test for a count of at least 1 keeps a zero from being divided by.
  const int32_t GW = Glyph && NumGlyphs >= 1 ? Glyph->GetWidth() / NumGlyphs : 0;
  const int32_t GH = Glyph ? Glyph->GetHeight() : 0;
  const int32_t W = GetWidth(), H = GetHeight();
  switch (GetLayout()) {
    case blGlyphLeft:
      // With a button of 75, a glyph of 18, a text of 20 and a spacing of 2, the group is 40 wide.
      // The glyph starts at 35 / 2 = 17 and the text at 2 + 18 + 17 = 37.
      GlyphLeft = (W - (Spacing + TW + GW)) / 2;
      GlyphTop = (H - GH) / 2;
      Text->TextLeft = Spacing + GW + GlyphLeft;
      Text->TextTop = (H - TH) / 2;
      break;
    case blGlyphRight:
      // Here the text comes first and the glyph is placed from it, so TextLeft has to be set
      // before GlyphLeft is worked out.
      Text->TextLeft = (W - (Spacing + TW + GW)) / 2;
      Text->TextTop = (H - TH) / 2;
      GlyphLeft = Spacing + TW + Text->TextLeft;
      GlyphTop = (H - GH) / 2;
      break;
    case blGlyphTop:
      GlyphLeft = (W - GW) / 2;
      // The same sum as for the side layouts, taken over the height; horizontally, glyph and text
      // are centred separately.
      GlyphTop = (H - (Spacing + TH + GH)) / 2;
      Text->TextLeft = (W - TW) / 2;
      Text->TextTop = Spacing + GH + GlyphTop;
      break;
    case blGlyphBottom:
      Text->TextLeft = (W - TW) / 2;
      Text->TextTop = (H - (Spacing + TH + GH)) / 2;
      GlyphLeft = (W - GW) / 2;
      GlyphTop = Spacing + TH + Text->TextTop;
      break;
  }
  // The kind's caption stands where the text would.
  if (Text->GetDisplayText().empty() && GetKind() != bkCustom) {
    // The link had no text to measure, so it takes the size of the kind's caption, matching the
    // position just computed.
    Text->TextWidth = TW;
    Text->TextHeight = TH;
  }
}

WideString TRadSpeedButton::GetDisplayName() const { return res::SSpeedButton; }

// --- group boxes, shades, radio groups ---

TRadGroupBox::TRadGroupBox() {
  SetParentColorDefault(true);
  SetDefaultSize(185, 105);
  GetTextLinkField()->Painted = true;
  GetTextLinkField()->BrushStyle = bsSolid;
}

WideString TRadGroupBox::GetDisplayName() const { return res::SGroupBox; }

// Sets the caption's place together with CaptionHeight and FrameTop.
void TRadGroupBox::AdjustSize() {
  TTextLink* Text = GetTextLink();
  if (HasWindowStyles()) {
    // A dialog's group box: its caption on one line, placed by its styles between 7 pixels in
    // from either side, the frame half a line down less one pixel.
    uint32_t Format = ButtonTextFormat(GetWindowStyle(), GetWindowExStyle(), true);
    if (IsRightToLeft() && !(Format & DT_CENTER)) Format ^= DT_RIGHT;
    Text->WindowsFormat = Format;
    TRadControl::AdjustSize();
    // Measured on "0" and not on the caption, so a group box with an empty caption has a line
    // height too.
    CaptionHeight = GetTextHeight(u"0", 0);
    // A line of 13 pixels puts the frame at 13 / 2 - 1 = 5.
    FrameTop = CaptionHeight / 2 - 1;
    Text->PlaceButtonLabel({7, -1, GetViewWidth() - 7, GetViewHeight() + 1}, Format);
    return;
  }
  Text->WindowsFormat = 0;
  // The value -1 differs from the dialog branch's result, which is 0 or more once a line is at
  // least 2 pixels high.
  FrameTop = -1;
  TRadControl::AdjustSize();
  CaptionHeight = GetTextHeight(u"0", 0);
  Text->TextTop = 1;
  // The caption keeps 8 pixels from its starting side: in a view of 185, a right-to-left caption
  // of 40 starts at 137.
  Text->TextLeft = IsRightToLeft() ? GetViewWidth() - Text->TextWidth - 8 : 8;
}

TRadShade::TRadShade() {
  SetParentColorDefault(true);
  SetDefaultSize(185, 105);
  GetTextLinkField()->Painted = true;
  GetTextLinkField()->BrushStyle = bsSolid;
}

WideString TRadShade::GetDisplayName() const { return res::SShade; }

// The same caption position as a group box without window styles; there is no dialog layout here.
void TRadShade::AdjustSize() {
  TRadControl::AdjustSize();
  TTextLink* Text = GetTextLink();
  Text->TextTop = 1;
  Text->TextLeft = IsRightToLeft() ? GetViewWidth() - Text->TextWidth - 8 : 8;
}

TRadRadioGroup::TRadRadioGroup() {
  FColumns = AddIntegerProperty(u"Columns", 1);
  FItemIndex = AddIntegerProperty(u"ItemIndex", -1);
}

WideString TRadRadioGroup::GetDisplayName() const { return res::SRadioGroup; }

// The list is written under the name "items", which ReadFromTag looks for; the two names have to
// stay the same.
void TRadRadioGroup::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadGroupBox::WriteChildren(XmlFile);
  WriteLinkList(XmlFile, u"items", FItems);
}

void TRadRadioGroup::ReadFromTag(const TQlXmlTag& Tag) {
  TRadGroupBox::ReadFromTag(Tag);
  // Emptied before reading, so that items of an earlier read which the tag no longer names do not
  // stay in the group.
  FItems.clear();
  ReadLinkList(Tag, u"items", [this](const WideString& Name) { return FindOrCreateItem(Name); });
}

TTextLink* TRadRadioGroup::GetItem(int Index) const {
  // The check comes before the cast, which would turn a negative index into a huge one.
  if (Index < 0 || Index >= GetItemCount()) throw EListError(res::SListIndexError);
  return FItems[static_cast<size_t>(Index)];
}

TTextLink* TRadRadioGroup::FindOrCreateItem(const WideString& Name) { return ListLinkByName(*this, FItems, Name); }

// Builds on the group box's caption position and spreads the items over the space below it,
// filling one column from top to bottom before the next. Only positions are set here.
void TRadRadioGroup::AdjustSize() {
  TRadGroupBox::AdjustSize();
  int N = GetItemCount();
  // Columns below 1 would divide by zero; such a group lays its items out in one column.
  int32_t Columns = std::max(GetColumns(), 1);
  // An empty group has no rows, and the row height below would be divided by zero.
  if (N == 0) return;
  constexpr int32_t ButtonSize = 13;
  TTextLink* Caption = GetTextLink();
  int32_t W = GetViewWidth(), H = GetViewHeight();
  // Rounded up so that leftover items get a row: 5 items in 2 columns need (5 + 1) / 2 = 3 rows.
  int32_t Rows = (N + Columns - 1) / Columns;
  int32_t ColumnWidth = (W - 8) / Columns;
  int32_t CaptionBottom = Caption->TextTop + Caption->TextHeight;
  // A view height of 105 with the caption ending at 14 leaves 83 pixels, so three rows are 27 high
  // each.
  int32_t RowHeight = (H - CaptionBottom - 8) / Rows;
  for (int I = 0; I < N; ++I) {
    TTextLink* Item = FItems[static_cast<size_t>(I)];
    // With 3 rows, item 3 opens the second column: 3 / 3 = 1 and 3 % 3 = 0.
    int32_t Column = I / Rows, Row = I % Rows;
    // The text stands beyond its button: 8 pixels of margin, the 13 of the button and a gap of 6.
    // In a view of 185 with two columns of 88, the second column's text starts at 88 + 27 = 115.
    // Right-to-left groups count the same distances from the right edge and also take off the
    // text's width.
    Item->TextLeft = IsRightToLeft() ? W - Column * ColumnWidth - Item->TextWidth - 8 - ButtonSize - 6
                                     : Column * ColumnWidth + 8 + ButtonSize + 6;
    // The caption's height serves as the line height of the items. With the numbers above and a
    // caption of 13, the first row's text is at 14 + 4 + (27 - 13) / 2 = 25.
    Item->TextTop = CaptionBottom + Row * RowHeight + 4 + (RowHeight - Caption->TextHeight) / 2;
  }
}

}  // namespace ql
