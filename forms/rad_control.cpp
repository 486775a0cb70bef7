/*
 * Gives a form control its bounds, colour and fonts from links that hold a native value and a
 * translation, and turns those into layout, drawing data and revert commands. Changes flow through
 * handlers the constructor attaches: a bounds link that changes realigns the parent, a font link
 * that changes rebuilds the drawing font. A control is sized by its outer links or by its client
 * links, and the getters convert between the two with the form insets. AlignControls lays
 * overrides over the links without touching translations. The revert commands clear translations,
 * and RevertUndoable wraps them with copies of the affected rows so that they can be undone.
 */
#include "forms/rad_control.h"

#include <algorithm>

#include "core/confirmation.h"
#include "core/format.h"
#include "core/geometry.h"
#include "core/popup_menu.h"
#include "core/xml_tag.h"
#include "document/document.h"
#include "document/languages.h"
#include "document/nodes.h"
#include "document/rows.h"
#include "document/storage_targets.h"
#include "document/undo.h"
#include "forms/forms_strings.h"
#include "forms/graph_settings.h"
#include "forms/palm_fonts.h"
#include "forms/rad_form.h"

namespace ql {

TRadControl::TRadControl() {
  FAlign = AddEnumProperty(u"Align", TypeInfoAlign(), alNone);
  FAutoSize = AddBooleanProperty(u"AutoSize", false);
  FBackgroundImageMode = AddEnumProperty(u"BackgroundImageMode", TypeInfoBackgroundImageMode(), bimTile);
  FBorderStyle = AddEnumProperty(u"BorderStyle", TypeInfoBorderStyle(), bsNone);
  FBorderWidth = AddIntegerProperty(u"BorderWidth", 0);
  FClientEdge = AddBooleanProperty(u"ClientEdge", false);
  FCtl3D = AddBooleanProperty(u"Ctl3D", true);
  FHelpContext = AddIntegerProperty(u"HelpContext", 0);
  FModalFrame = AddBooleanProperty(u"ModalFrame", false);
  FParentColor = AddBooleanProperty(u"ParentColor", false);
  FParentFont = AddBooleanProperty(u"ParentFont", true);
  FStaticEdge = AddBooleanProperty(u"StaticEdge", false);
  FTabOrder = AddIntegerProperty(u"TabOrder", 0);
  FTransparent = AddBooleanProperty(u"Transparent", false);
  FWindowStyle = AddIntegerProperty(u"WindowStyle", 0);
  FWindowExStyle = AddIntegerProperty(u"WindowExStyle", 0);

  FLeft = AddLink<TIntegerLink>(u"Left");
  FTop = AddLink<TIntegerLink>(u"Top");
  FWidth = AddLink<TIntegerLink>(u"Width");
  FHeight = AddLink<TIntegerLink>(u"Height");
  FClientLeft = AddLink<TIntegerLink>(u"ClientLeft");
  FClientTop = AddLink<TIntegerLink>(u"ClientTop");
  FClientWidth = AddLink<TIntegerLink>(u"ClientWidth");
  FClientHeight = AddLink<TIntegerLink>(u"ClientHeight");
  FBackgroundImage = AddLink<TPictureLink>(u"BackgroundImage");
  FColor = AddLink<TColorLink>(u"Color");
  FColor->LocalValue = clBtnFace;
  FFontLink = AddLink<TFontLink>(u"Font");
  FFontColor = AddLink<TFontColorLink>(u"Font.Color");
  FFontName = AddLink<TFontNameLink>(u"Font.Name");
  FFontSize = AddLink<TFontSizeLink>(u"Font.Size");
  FFontStyle = AddLink<TFontStyleLink>(u"Font.Style");
  FPalmFont = AddLink<TPalmFontLink>(u"PalmFont");
  FIme = AddLink<TImeLink>(u"Ime");
  FReadingOrder = AddLink<TReadingOrderLink>(u"ReadingOrder");
  // The font must exist before the font handlers below can run, since UpdateFont writes through
  // this pointer without a test.
  FFont = std::make_unique<TValueFont>();

  // A moved control only needs its parent realigned. The size links below go through SizeChanged
  // instead, because a size may first have to be refused. In both cases OnChanging invalidates the
  // area the control still occupies before the new value applies.
  for (TIntegerLink* Link : {FLeft, FTop}) {
    Link->Events().OnChange = [this](TQlObject*) { RealignParent(); };
    Link->Events().OnChanging = [this](TQlObject*) { Invalidate(); };
  }
  for (TIntegerLink* Link : {FWidth, FHeight, FClientWidth, FClientHeight}) {
    Link->Size = true;
    Link->Events().OnChange = [this, Link](TQlObject*) { SizeChanged(Link); };
    Link->Events().OnChanging = [this](TQlObject*) { Invalidate(); };
  }
  // Outer and client size describe the same extent, so each pair is wired crosswise: whichever
  // link becomes shared, ShareRule sees it as Link and the other as Partner.
  FWidth->Events().OnShare = [this](TQlObject*) { ShareRule(FWidth, FClientWidth); };
  FClientWidth->Events().OnShare = [this](TQlObject*) { ShareRule(FClientWidth, FWidth); };
  FHeight->Events().OnShare = [this](TQlObject*) { ShareRule(FHeight, FClientHeight); };
  FClientHeight->Events().OnShare = [this](TQlObject*) { ShareRule(FClientHeight, FHeight); };
  for (TLink* Link : std::initializer_list<TLink*>{FFontLink, FFontColor, FFontName, FFontSize, FFontStyle, FPalmFont})
    Link->Events().OnChange = [this](TQlObject*) {
      UpdateFont();
      UpdateLayout();
    };
  // The value is passed by reference, so MirrorLeft can replace it for a right-to-left language
  // without changing what is stored.
  FLeft->OnGetValue = [this](TQlObject*, int32_t& Value) { MirrorLeft(Value); };
}

TRadControl::~TRadControl() = default;

// Brush and pen are deep copies, so the two controls never share one, and a source without a brush
// or pen removes this control's own. A source that is no TRadControl gives only what the base
// class takes.
void TRadControl::Assign(const TQlObject& Source) {
  TRadComponent::Assign(Source);
  if (const auto* Control = dynamic_cast<const TRadControl*>(&Source)) {
    SetBrush(Control->FBrush.get());
    SetPen(Control->FPen.get());
    FFont->Assign(*Control->FFont);
  }
}

void TRadControl::WriteChildren(TQlXmlFile& XmlFile) const {
  TRadComponent::WriteChildren(XmlFile);
  if (FPen) FPen->Write(XmlFile);
  if (FBrush) FBrush->Write(XmlFile);
}

// Only a pen or brush that already exists is read: a class that wants them must have created them
// before this call, otherwise the child elements are passed over.
void TRadControl::ReadFromTag(const TQlXmlTag& Tag) {
  TRadComponent::ReadFromTag(Tag);
  if (FPen)
    if (const TQlXmlTag* Element = Tag.FindChild(u"pen")) FPen->Read(*Element);
  if (FBrush)
    if (const TQlXmlTag* Element = Tag.FindChild(u"brush")) FBrush->Read(*Element);
}

// The font is rebuilt once more here, after the base class has finished loading, so that it
// reflects the loaded links.
void TRadControl::Loaded() {
  TRadComponent::Loaded();
  UpdateFont();
}

int32_t TRadControl::GetLeft() const {
  // In a mirrored form the left edge is counted from the parent's right: the values keep the
  // template's.
  if (const TRadComponent* Parent = MirroringParent()) return Parent->GetClientWidth() - FLeft->GetValue() - GetWidth();
  return FLeft->GetValue();
}
int32_t TRadControl::GetTop() const { return FTop->GetValue(); }

// A client width, when the control has one, wins over the outer width. A client width of 200 with
// form insets of 8 gives 208. GetClientWidth is the inverse, and the height methods follow the
// same rule.
int32_t TRadControl::GetWidth() const {
  return HasClientWidth() ? FClientWidth->GetValue() + GetFormInsetWidth() : FWidth->GetValue();
}

int32_t TRadControl::GetHeight() const {
  return HasClientHeight() ? FClientHeight->GetValue() + GetFormInsetHeight() : FHeight->GetValue();
}

int32_t TRadControl::GetClientWidth() const {
  return HasClientWidth() ? FClientWidth->GetValue() : FWidth->GetValue() - GetFormInsetWidth();
}

int32_t TRadControl::GetClientHeight() const {
  return HasClientHeight() ? FClientHeight->GetValue() : FHeight->GetValue() - GetFormInsetHeight();
}

// A width whose link is shared cannot be resized from this control. WhyBoundsKept reports it as
// inherited.
bool TRadControl::CanResizeWidth() const { return !FWidth->IsShared(); }
bool TRadControl::CanResizeHeight() const { return !FHeight->IsShared(); }

// Each inset adds the look's edge, the border width and the window frame of that side. Only the
// window frame can differ from side to side, because of scroll bars.
int32_t TRadControl::GetInsetLeft() const { return GetEdgeWidth() + GetEffectiveBorderWidth() + GetWindowFrame().Left; }
int32_t TRadControl::GetInsetTop() const { return GetEdgeWidth() + GetEffectiveBorderWidth() + GetWindowFrame().Top; }
int32_t TRadControl::GetInsetRight() const { return GetEdgeWidth() + GetEffectiveBorderWidth() + GetWindowFrame().Right; }
int32_t TRadControl::GetInsetBottom() const {
  return GetEdgeWidth() + GetEffectiveBorderWidth() + GetWindowFrame().Bottom;
}

TRect TRadControl::GetWindowFrame() const {
  TRect Frame;
  if (!HasWindowStyles()) return Frame;
  constexpr uint32_t WS_THICKFRAME = 0x40000, WS_DLGFRAME = 0x400000, WS_HSCROLL = 0x100000, WS_VSCROLL = 0x200000,
                     WS_EX_LEFTSCROLLBAR = 0x4000;
  constexpr int32_t FrameWidth = 3, ScrollSize = 17;
  const uint32_t Style = GetWindowStyle();
  // Either bit gives one frame of 3 pixels, and both together still give one. A dialog frame with
  // a vertical scroll bar therefore yields 3 on the left, top and bottom and 3 + 17 = 20 on the
  // right, or 20 on the left and 3 on the right with the left scroll bar style.
  if (Style & (WS_THICKFRAME | WS_DLGFRAME)) Frame = {FrameWidth, FrameWidth, FrameWidth, FrameWidth};
  if (!HasOwnScrollBars()) {
    if (Style & WS_VSCROLL) (GetWindowExStyle() & WS_EX_LEFTSCROLLBAR ? Frame.Left : Frame.Right) += ScrollSize;
    if (Style & WS_HSCROLL) Frame.Bottom += ScrollSize;
  }
  return Frame;
}

// The parent may itself take its parent's colour, so this climbs until a component answers for
// itself. A control without a parent falls back on its own colour even with ParentColor on.
TColor TRadControl::GetColor() const {
  if (GetParentColor() && GetParent()) return GetParent()->GetColor();
  return FColor->GetValue();
}

// Without a client width link the value is turned into an outer width. With one, an equal value is
// not written, so that setting the current width creates no translation.
void TRadControl::SetClientWidth(int32_t Value) {
  if (!HasClientWidth())
    SetWidth(Value + GetFormInsetWidth());
  else if (Value != FClientWidth->GetValue())
    FClientWidth->SetTranslation(Value);
}

void TRadControl::SetClientHeight(int32_t Value) {
  if (!HasClientHeight())
    SetHeight(Value + GetFormInsetHeight());
  else if (Value != FClientHeight->GetValue())
    FClientHeight->SetTranslation(Value);
}

void TRadControl::SetColor(TColor Value) { FColor->SetTranslation(Value); }

// A translation that merely repeats the native value is dropped, so the bounds count as
// untranslated again and follow the native ones.
void TRadControl::ClearUnchangedBounds() {
  for (TIntegerLink* Link : {FLeft, FTop, FWidth, FHeight, FClientWidth, FClientHeight})
    if (Link->IsTranslated() && Link->IsSameAsNative()) Link->ClearTranslation();
}

// Adjusts the screen rectangle the base class made. A maximized or minimized control gets a
// rectangle of its own and returns early, so neither the mirroring nor the up-down narrowing below
// applies to it.
void TRadControl::AdjustViewRect(TRect& Rect) const {
  TRadComponent::AdjustViewRect(Rect);
  if (HasWindowStyles() && (GetWindowStyle() & (WS_MAXIMIZE_STYLE | WS_MINIMIZE_STYLE)) && GetParent()) {
    // A control made maximized fills its parent's client area, its edges beyond it; one made
    // minimized is the system's minimized strip, in a row along the bottom.
    // The parent's client area mapped as a whole, as the dialog manager sizes it.
    const TGraph& Parent = *GetParent();
    const TRect Client{Parent.GetViewClientLeft(), Parent.GetViewClientTop(),
                       Parent.GetViewClientLeft() + FormToScreenX(Parent.GetClientWidth()),
                       Parent.GetViewClientTop() + FormToScreenY(Parent.GetClientHeight())};
    // Minimized is tested first, so it wins when a style carries both bits.
    if (GetWindowStyle() & WS_MINIMIZE_STYLE) {
      // Counts the minimized siblings that come before this one among the parent's children, which
      // gives its place in the row. With two before it, the strip runs from 320 to 480 pixels
      // right of the client's left edge.
      int32_t Before = 0;
      for (int I = 0; I < GetParent()->GetChildCount() && GetParent()->GetChild(I) != this; ++I)
        if (const TRadControl* Sibling = GetParent()->GetChild(I)->AsControl();
            Sibling && Sibling->HasWindowStyles() && (Sibling->GetWindowStyle() & WS_MINIMIZE_STYLE))
          ++Before;
      Rect = {Client.Left + Before * MinimizedWidth, Client.Bottom - MinimizedHeight,
              Client.Left + (Before + 1) * MinimizedWidth, Client.Bottom};
    } else {
      // Its edges lie beyond, unless it draws them itself inside its window.
      const int32_t Edge = DrawsOwnEdges() ? 0 : std::max(GetEdgeWidth(), 0);
      Rect = {Client.Left - Edge, Client.Top - Edge, Client.Right + Edge, Client.Bottom + Edge};
    }
    return;
  }
  if (const TRadComponent* Parent = MirroringParent()) {
    // Turned round in pixels, as the dialog manager mirrors the control's window.
    const int32_t Width = Rect.Right - Rect.Left;
    // Uses the stored left, not GetLeft, which is already mirrored and would turn the control
    // back. The pixel width is kept as it was, so mirroring cannot change the size by rounding.
    Rect.Left = Parent->GetViewClientLeft() + Parent->GetViewClientWidth() - FormToScreenX(FLeft->GetValue()) - Width;
    Rect.Right = Rect.Left + Width;
  }
  // A rectangle from 100 to 200 becomes 116 to 200 with the up-down on the left, or 100 to 184
  // with it on the right. The clamp stops a control narrower than the up-down at zero width
  // instead of turning its rectangle inside out.
  if (UpDownSide == 1) Rect.Left = std::min(Rect.Left + UpDownWidth, Rect.Right);
  else if (UpDownSide == 2) Rect.Right = std::max(Rect.Right - UpDownWidth, Rect.Left);
}

// Hands out the client area in a fixed order: top, bottom, left, right, then client. Each group
// shrinks the free area for the next, so top and bottom strips span the full width and side strips
// fit between them. In a client area of 400 by 300, a top strip 30 high, a bottom strip 20 high
// and a left strip 50 wide leave the client child 350 by 250 at (50, 30).
void TRadControl::AlignControls() {
  TRadComponent::AlignControls();
  int32_t FreeLeft = 0, FreeTop = 0, FreeRight = GetClientWidth(), FreeBottom = GetClientHeight();
  // Hidden children and children that are no TRadControl take no space. Each group is collected
  // only when its turn comes.
  auto Collect = [this](TAlign Align) {
    std::vector<TRadControl*> List;
    for (int I = 0; I < GetChildCount(); ++I) {
      auto* Child = dynamic_cast<TRadControl*>(GetChild(I));
      if (Child && Child->IsVisible() && Child->GetAlign() == Align) List.push_back(Child);
    }
    return List;
  };
  // Sorting is by native position, so a translated or overridden position cannot change the order
  // of the strips. The stable sort keeps children with equal positions in child order.
  auto SortBy = [](std::vector<TRadControl*>& List, int32_t (TRadControl::*Key)() const) {
    std::stable_sort(List.begin(), List.end(),
                     [Key](const TRadControl* A, const TRadControl* B) { return (A->*Key)() < (B->*Key)(); });
  };
  // Overrides from an earlier pass must go before a control is measured. Otherwise a control that
  // was once stretched, for instance as a side strip, would report that height as its own when it
  // is placed at the top.
  auto Reset = [](TRadControl* C) {
    C->FLeft->ClearOverride();
    C->FTop->ClearOverride();
    C->FWidth->ClearOverride();
    C->FHeight->ClearOverride();
  };

  auto Tops = Collect(alTop);
  SortBy(Tops, &TRadControl::GetNativeTop);
  for (TRadControl* C : Tops) {
    Reset(C);
    C->OverrideLeft(FreeLeft);
    C->OverrideTop(FreeTop);
    C->OverrideWidth(FreeRight - FreeLeft);
    // Read only after the overrides are set, so the next strip starts where this one now ends, not
    // where it was stored. The other groups advance their edge in the same way.
    FreeTop = C->GetBottom();
  }
  auto Bottoms = Collect(alBottom);
  SortBy(Bottoms, &TRadControl::GetNativeBottom);
  // Walks backwards, so the strip with the lowest native bottom edge is placed first, against the
  // outer edge, and the others stack upwards from it. The right-aligned group does the same from
  // the right.
  for (auto It = Bottoms.rbegin(); It != Bottoms.rend(); ++It) {
    TRadControl* C = *It;
    Reset(C);
    C->OverrideLeft(FreeLeft);
    C->OverrideTop(FreeBottom - C->GetHeight());
    C->OverrideWidth(FreeRight - FreeLeft);
    FreeBottom = C->GetTop();
  }
  auto Lefts = Collect(alLeft);
  SortBy(Lefts, &TRadControl::GetNativeLeft);
  for (TRadControl* C : Lefts) {
    Reset(C);
    C->OverrideLeft(FreeLeft);
    C->OverrideTop(FreeTop);
    C->OverrideHeight(FreeBottom - FreeTop);
    FreeLeft = C->GetRight();
  }
  auto Rights = Collect(alRight);
  SortBy(Rights, &TRadControl::GetNativeRight);
  for (auto It = Rights.rbegin(); It != Rights.rend(); ++It) {
    TRadControl* C = *It;
    Reset(C);
    C->OverrideLeft(FreeRight - C->GetWidth());
    C->OverrideTop(FreeTop);
    C->OverrideHeight(FreeBottom - FreeTop);
    FreeRight = C->GetLeft();
  }
  // The free area is not reduced here, so several client-aligned children all get the same
  // rectangle and lie on top of each other.
  for (TRadControl* C : Collect(alClient)) {
    Reset(C);
    C->OverrideLeft(FreeLeft);
    C->OverrideTop(FreeTop);
    C->OverrideWidth(FreeRight - FreeLeft);
    C->OverrideHeight(FreeBottom - FreeTop);
  }
}

// Takes bounds as they are shown and stores them as translations. Unchanged bounds return at once,
// so a click that moves nothing leaves no translation behind.
void TRadControl::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  if (Left == GetLeft() && Top == GetTop() && Width == GetWidth() && Height == GetHeight()) return;
  // Turns the shown left back into the stored one, using the new width: 300 - 210 - 80 = 10 undoes
  // the example in GetLeft.
  if (const TRadComponent* Parent = MirroringParent()) Left = Parent->GetClientWidth() - Left - Width;
  // A link with a value takes a translation. An empty link takes a local value only when the
  // control belongs to no node; with a node the new value is dropped, and WhyBoundsKept explains
  // this as a missing row.
  auto Apply = [this](TIntegerLink* Link, int32_t Value) {
    if (Value == Link->GetValue()) return;
    if (!Link->IsNull())
      Link->SetTranslation(Value);
    else if (!GetOwnerNode())
      Link->LocalValue = Value;
  };
  Apply(FLeft, Left);
  Apply(FTop, Top);
  if (HasClientWidth())
    SetClientWidth(Width - GetFormInsetWidth());
  else
    Apply(FWidth, Width);
  if (HasClientHeight())
    SetClientHeight(Height - GetFormInsetHeight());
  else
    Apply(FHeight, Height);
}

// Explains why a bound did not take a new value. The tests run from the strongest cause to the
// weakest and the first match answers, so a control that is both aligned and inherited is reported
// as aligned. What no test here covers goes to the base class.
WideString TRadControl::WhyBoundsKept(TBoundsPart Part) const {
  const WideString Name = GetBoundsCaption();
  const WideString PartName = BoundsPartName(Part);
  const bool Width = Part == bpWidth, Height = Part == bpHeight;
  // Picks the link that really holds the size, the client link when there is one, as the getters
  // do. The position is judged by FLeft, and FTop is looked at only for an override.
  TIntegerLink* Link = Part == bpPosition ? FLeft
                       : Width            ? (HasClientWidth() ? FClientWidth : FWidth)
                                          : (HasClientHeight() ? FClientHeight : FHeight);
  // An override hides the link's own value, so alignment, automatic sizing and other placement are
  // told apart here before anything is said about the row.
  if (Link->Override || (Part == bpPosition && FTop->Override)) {
    if (GetAlign() != alNone) return Format(res::SBoundsAligned, {Name, FAlign->GetText(), PartName});
    if (GetAutoSize() && Part != bpPosition) return Format(res::SBoundsAutoSize, {Name, PartName});
    return Format(res::SBoundsPlaced, {Name, PartName});
  }
  if ((Width && !CanResizeWidth()) || (Height && !CanResizeHeight())) return Format(res::SBoundsInherited, {Name, PartName});
  if (Width && FitsWidthToText()) return Format(res::SBoundsFitsText, {Name});
  if (Link->IsNull() && GetOwnerNode()) return Format(res::SBoundsNoRow, {Name, PartName});
  if ((Width || Height) && !GraphSettings().Has(goCanReduce)) return Format(res::SBoundsNoSmaller, {Name});
  return TRadComponent::WhyBoundsKept(Part);
}

// Once the caption equals the native one again, bounds translated to make room for it have lost
// their purpose and are cleared, for this control alone. TextChanged does the same for the text.
void TRadControl::CaptionChanged() {
  if (GetCaptionLink()->IsSameAsNative()) RevertBounds(false);
}

void TRadControl::TextChanged() {
  if (GetTextLinkField()->IsSameAsNative()) RevertBounds(false);
}

int32_t TRadControl::GetDefaultBorderWidth() const { return 0; }
int TRadControl::GetDialogZOrder() const { return IsContainer() ? 0 : 2; }
bool TRadControl::GetParentColor() const { return FParentColor->GetValue(); }

// A font or font name of its own makes the control independent of its parent whatever the property
// says. A colour, size or style link alone does not.
bool TRadControl::GetParentFont() const {
  if (!FFontLink->IsNull() || !FFontName->IsNull()) return false;
  return FParentFont->GetValue();
}

void TRadControl::SetParentColor(bool Value) { FParentColor->SetValue(Value); }
void TRadControl::SetParentFont(bool Value) { FParentFont->SetValue(Value); }

namespace {

// The Palm system font of that number (the standard one for an unknown number).
void ApplyPalmFont(uint8_t Type, TValueFont& Font) {
  // Starts from the font's current data, so anything AssignPalmFont does not set is carried
  // through to the font again.
  TFontData Palm;
  Font.AssignToFont(Palm);
  AssignPalmFont(Type <= pfBold12 ? static_cast<TPRCFonts>(Type) : pfStandard, Palm);
  Font.AssignFromFont(Palm);
}

}  // namespace

// Exactly one source is used, in this order: the whole font, the font name with its colour, size
// and style, the default of 8 point MS Sans Serif, or the Palm font. If the font link is set but
// yields no object, Font keeps what the caller put in. UpdateFont differs in that it layers the
// sources over each other.
bool TRadControl::GetEffectiveFont(const AnsiString&, TValueFont& Font) const {
  if (!FFontLink->IsNull()) {
    if (TValueFont* Value = FFontLink->GetValue()) Font.Assign(*Value);
  } else if (!FFontName->IsNull()) {
    Font.SetName(Utf8ToWide(FFontName->GetValue()));
    Font.SetColor(FFontColor->GetValue());
    Font.SetSize(FFontSize->GetValue());
    Font.SetStyle(FFontStyle->GetValue());
  } else if (FPalmFont->IsNull()) {
    Font.SetName(u"MS Sans Serif");
    Font.SetColor(clBlack);
    Font.SetSize(8);
    Font.SetStyle({});
  } else {
    ApplyPalmFont(FPalmFont->GetValue(), Font);
  }
  return true;
}

bool TRadControl::GetCanvasFont(TValueFont& Font) const {
  // The root of the tree (the view's picture) is never asked.
  for (const TGraph* G = this; G && G->GetParent(); G = G->GetParent())
    if (const TRadControl* Control = G->AsControl(); Control && !Control->GetParentFont())
      return Control->GetEffectiveFont(GetTypeName(), Font);
  // Font is left untouched here, so the caller must test the result before using it.
  return false;
}

int32_t TRadControl::GetNativeWidth() const {
  return HasClientWidth() ? FClientWidth->GetNative() + GetFormInsetWidth() : FWidth->GetNative();
}

int32_t TRadControl::GetNativeHeight() const {
  return HasClientHeight() ? FClientHeight->GetNative() + GetFormInsetHeight() : FHeight->GetNative();
}

int32_t TRadControl::GetNativeClientWidth() const {
  return HasClientWidth() ? FClientWidth->GetNative() : FWidth->GetNative() - GetFormInsetWidth();
}

int32_t TRadControl::GetNativeClientHeight() const {
  return HasClientHeight() ? FClientHeight->GetNative() : FHeight->GetNative() - GetFormInsetHeight();
}

// The copy is complete before the old brush is released, so even the control's own brush may be
// passed in. SetPen works alike.
void TRadControl::SetBrush(const TBrush* Brush) {
  if (!Brush) {
    FBrush.reset();
    return;
  }
  auto Copy = std::make_unique<TBrush>();
  Copy->Assign(*Brush);
  FBrush = std::move(Copy);
}

void TRadControl::SetPen(const TPen* Pen) {
  if (!Pen) {
    FPen.reset();
    return;
  }
  auto Copy = std::make_unique<TPen>();
  Copy->Assign(*Pen);
  FPen = std::move(Copy);
}

// Checks both the outer and the client size links, since either may be the one the control uses.
bool TRadControl::AreBoundsUnchanged() const {
  for (TIntegerLink* Link : {FLeft, FTop, FWidth, FHeight, FClientWidth, FClientHeight})
    if (!Link->IsSameAsNative()) return false;
  return true;
}

bool TRadControl::IsPositionChanged() const { return !FLeft->IsSameAsNative() || !FTop->IsSameAsNative(); }

bool TRadControl::IsSizeChanged() const {
  for (TIntegerLink* Link : {FWidth, FHeight, FClientWidth, FClientHeight})
    if (!Link->IsSameAsNative()) return true;
  return false;
}

// Touching the edge still counts as inside: in a client width of 200 a right edge of 200 is inside
// and 201 is outside. A control without a parent is never outside.
bool TRadControl::IsOutsideParent() const {
  TGraph* Parent = GetParent();
  if (!Parent) return false;
  return GetLeft() < 0 || GetTop() < 0 || Parent->GetClientWidth() < GetRight() ||
         Parent->GetClientHeight() < GetBottom();
}

// Does nothing while the document loads, when the tree is still incomplete. The selection is
// refreshed after the realignment so that it takes the final bounds.
void TRadControl::Relayout() {
  TDocument* Document = GetDocument();
  if (Document && Document->IsLoading()) return;
  RealignParent();
  if (IsSelected()) GetView()->RefreshSelection();
}

void TRadControl::RevertPosition() {
  FLeft->ClearTranslation();
  FTop->ClearTranslation();
  Relayout();
}

void TRadControl::RevertSize() {
  for (TIntegerLink* Link : {FWidth, FHeight, FClientWidth, FClientHeight}) Link->ClearTranslation();
  Relayout();
}

namespace {

// The translations a revert command changed, in the language it ran in: undone and redone as one.
class TRevertEvent : public TUndoEvent {
 public:
  // The calls must come in order: Before for each row, then the command itself, then After, and
  // only then may the event go on the undo stack.
  TRevertEvent(TRadControl& Control, WideString Caption) : FControl(&Control), FCaption(std::move(Caption)) {}
  WideString GetCaption() const override { return FCaption; }
  bool IsEmpty() const override { return FChanges.empty(); }
  void Undo() override { Apply(true); }
  void Redo() override { Apply(false); }

  // The row is kept by pointer and the translation by copy, since the command is about to
  // overwrite the translation in place.
  void Before(TRow& Row, int32_t Language) {
    TChange Change;
    Change.Row = &Row;
    Change.Language = Language;
    Change.Old = Copy(Row, Language);
    FChanges.push_back(std::move(Change));
  }
  // What the command left; rows it did not change are dropped.
  void After() {
    // The predicate also fills New, so the entries that stay hold both states. An entry with
    // either copy missing stays too, and Apply passes over it in the direction that has no value.
    std::erase_if(FChanges, [](TChange& Change) {
      Change.New = Copy(*Change.Row, Change.Language);
      return Change.Old && Change.New && Same(*Change.Old, *Change.New);
    });
  }

 private:
  struct TChange {
    TRow* Row = nullptr;  // not owned
    int32_t Language = 0;
    std::unique_ptr<TTranslation> Old, New;
  };
  static std::unique_ptr<TTranslation> Copy(const TRow& Row, int32_t Language) {
    // An index outside the row's translations gives no copy, which marks the entry as having
    // nothing to restore.
    if (Language < 0 || Language >= Row.GetTranslationCount()) return nullptr;
    return QlCast<TTranslation>(Row.GetTranslation(Language)->Clone());
  }
  // A missing field and a null field count as the same. Status, comment and percentage are
  // compared too, so a revert that changes only one of these still stays undoable.
  static bool Same(const TTranslation& A, const TTranslation& B) {
    const TField* X = A.GetValue();
    const TField* Y = B.GetValue();
    const bool NullX = !X || X->IsNull(), NullY = !Y || Y->IsNull();
    if (NullX != NullY || (!NullX && !X->Equals(*Y))) return false;
    return A.GetStatus() == B.GetStatus() && A.GetComment() == B.GetComment() && A.GetPercent() == B.GetPercent();
  }
  void Apply(bool Old) {
    for (TChange& Change : FChanges) {
      const std::unique_ptr<TTranslation>& Value = Old ? Change.Old : Change.New;
      // The language index is tested again because the row may have fewer translations now than
      // when the event was recorded.
      if (!Value || Change.Language >= Change.Row->GetTranslationCount()) continue;
      Change.Row->GetTranslation(Change.Language)->Assign(*Value);
      Change.Row->Changed();
    }
    // Layout and grid are refreshed once, after all rows are restored, so neither is rebuilt from
    // a half-restored state.
    FControl->Relayout();
    if (TDocument* Document = GetDocument()) Document->RefreshGrid();
  }

  TRadControl* FControl;  // not owned; the stack is emptied before a scan frees components
  WideString FCaption;
  std::vector<TChange> FChanges;
};

// Gathers the rows behind the component's links, skipping links without one, and with WithChildren
// those of all components below it. The list can hold a row twice, and the caller removes
// duplicates.
void CollectLinkRows(TRadComponent& Component, bool WithChildren, std::vector<TRow*>& Rows) {
  for (int I = 0; I < Component.GetLinkCount(); ++I)
    if (TRow* Row = Component.GetLink(I)->GetRow()) Rows.push_back(Row);
  if (!WithChildren) return;
  for (int I = 0; I < Component.GetChildCount(); ++I)
    if (TRadComponent* Child = Component.GetChildComponent(I)) CollectLinkRows(*Child, true, Rows);
}

}  // namespace

void TRadControl::RevertUndoable(const std::function<void()>& Revert, bool WithChildren) {
  TDocument* Document = GetDocument();
  const int32_t Language = Document ? Document->GetSelectedLanguageIndex() : -1;
  // Without a document or a selected language there is no translation to record, so the command
  // still runs but cannot be undone.
  if (!Document || Language < 0) {
    Revert();
    return;
  }
  auto Event = std::make_unique<TRevertEvent>(*this, Format(res::SRevertEvent, {GetName()}));
  std::vector<TRow*> Rows;
  CollectLinkRows(*this, WithChildren, Rows);
  // Several links may lead to the same row. Sorting by address brings equal pointers together, as
  // std::unique needs, so each row is recorded and restored once.
  std::sort(Rows.begin(), Rows.end());
  Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
  for (TRow* Row : Rows) Event->Before(*Row, Language);
  Revert();
  Event->After();
  Document->GetUndoStack().Push(std::move(Event));
}

void TRadControl::FillPopupMenu(TQlPopupMenu& Menu) {
  TRadComponent::FillPopupMenu(Menu);
  IGraphView* View = GetView();
  // The revert commands act on this one control, so they are left out when several are selected.
  if (!View || View->GetSelectedGraphs().size() != 1) return;
  // Taken when the menu is built: each command is enabled only if it has something to revert, and
  // the submenu if any of the three has.
  const bool BoundsChanged = !AreBoundsUnchanged(), TextChanged = !IsTextUnchanged(),
             ColorChanged = !IsColorUnchanged();
  Menu.BeginSubMenu(res::SMenuRevert, "ComponentRevert", BoundsChanged || TextChanged || ColorChanged);
  Menu.AddItem(res::SRevertBounds, "ComponentRevertBounds",
               [this](TQlMenuItem&) { RevertUndoable([this] { RevertBounds(false); }, false); }, BoundsChanged);
  Menu.AddItem(res::SRevertText, "ComponentRevertText",
               [this](TQlMenuItem&) { RevertUndoable([this] { RevertText(); }, false); }, TextChanged);
  Menu.AddItem(res::SRevertColor, "ComponentRevertColor", [this](TQlMenuItem&) {
    RevertUndoable([this] {
      RevertColor();
      // RevertColor only clears the link, so the repaint is asked for here. RevertBounds needs no
      // such call because it ends in Relayout.
      Invalidate();
    }, false);
  }, ColorChanged);
  Menu.AddSeparator();
  // The only command here that asks first. It passes true so that the children's rows are recorded
  // as well.
  Menu.AddItem(res::SRevertAll, "ComponentRevertAll", [this](TQlMenuItem&) {
    if (ConfirmDlgFmt(res::SConfirmRevertControl, {GetName()})) RevertUndoable([this] { RevertAll(); }, true);
  });
  Menu.EndSubMenu();
}

// This control is laid out before its children are visited, and each child then realigns its own
// parent as it reverts.
void TRadControl::RevertBounds(bool Recursive) {
  for (TIntegerLink* Link : {FLeft, FTop, FWidth, FHeight, FClientWidth, FClientHeight}) Link->ClearTranslation();
  Relayout();
  if (!Recursive) return;
  for (int I = 0; I < GetChildCount(); ++I)
    if (auto* Child = dynamic_cast<TRadControl*>(GetChild(I))) Child->RevertBounds(true);
}

void TRadControl::FitWidthToText(int32_t Extra) {
  // A control stored without its width (a Visual Basic control left at its default) has no row to
  // take a wider one: it keeps the width it has.
  if (FWidth->GetNode() && !FWidth->GetNativeField()) return;
  // The text width and Extra are pixels, while the link holds form units. With a native width of
  // 75, a need of 90 sets a translation of 90, and a need of 60 clears it, so the control returns
  // to 75 and is never made narrower than its native width.
  int32_t Needed = ScreenToFormX(Extra + GetTextLink()->TextWidth);
  if (FWidth->GetNative() < Needed)
    FWidth->SetTranslation(Needed);
  else
    FWidth->ClearTranslation();
}

bool TRadControl::IsAutoBounds() { return GraphSettings().Has(goAutoBounds); }

bool TRadControl::IsRightToLeft() const {
  TDocument* Document = GetDocument();
  return Document && Document->IsRightToLeft();
}

// The nearest form decides, starting with the object itself, so a mirrored form further out does
// not affect a form nested in it.
bool TRadControl::IsInMirroredForm() const {
  for (const TGraph* Graph = this; Graph; Graph = Graph->GetParent())
    if (const auto* Form = dynamic_cast<const TRadForm*>(Graph)) return Form->IsMirrored();
  return false;
}

// Answers two questions at once for GetLeft, SetBounds and AdjustViewRect: whether to mirror, and
// against which client width.
const TRadComponent* TRadControl::MirroringParent() const {
  auto* Parent = dynamic_cast<const TRadComponent*>(GetParent());
  return Parent && IsInMirroredForm() ? Parent : nullptr;
}

// A control without a node, or whose target is of another kind, is treated as vsSetScaledFalse.
TVclScaling TRadControl::GetTargetScaling() const {
  TNode* Node = GetOwnerNode();
  auto* Target = Node ? dynamic_cast<TRadTarget*>(Node->GetTarget()) : nullptr;
  return Target ? static_cast<TVclScaling>(Target->GetFormScaling()) : vsSetScaledFalse;
}

// Later sources overwrite earlier ones, so the order matters: the whole font first, then its
// single parts, then the Palm font. A whole font of size 8 with a size link of 10 ends at 10.
// Empty links leave that part of the font as it was.
void TRadControl::UpdateFont() {
  if (!FFontLink->IsNull())
    if (TValueFont* Value = FFontLink->GetValue()) FFont->Assign(*Value);
  if (!FFontColor->IsNull()) FFont->SetColor(FFontColor->GetValue());
  if (!FFontName->IsNull()) FFont->SetName(Utf8ToWide(FFontName->GetValue()));
  if (!FFontSize->IsNull()) FFont->SetSize(FFontSize->GetValue());
  if (!FFontStyle->IsNull()) FFont->SetStyle(FFontStyle->GetValue());
  if (!FPalmFont->IsNull()) ApplyPalmFont(FPalmFont->GetValue(), *FFont);
}

// The bits are independent and add up: an enabled control with only a client edge gives 4 + 32 =
// 36.
int32_t TRadControl::GetEdgeFlags() const {
  int32_t Flags = 0;
  if (GetBorderStyle() == bsSingle) Flags |= 1;
  if (GetStaticEdge()) Flags |= 2;
  if (GetClientEdge()) Flags |= 4;
  if (GetModalFrame()) Flags |= 8;
  if (GetTransparent()) Flags |= 16;
  if (GetEnabled()) Flags |= 32;
  return Flags;
}

int32_t TRadControl::GetEdgeWidth() const {
  if (!GetLook()) return 0;
  return GetView()->GetEdgeWidth(GetEdgeFlags());
}

// Zero means not set, so a class with a default border cannot be given a border of zero through
// the property.
int32_t TRadControl::GetEffectiveBorderWidth() const {
  int32_t Width = GetBorderWidth();
  return Width != 0 ? Width : GetDefaultBorderWidth();
}

// Unless reducing is allowed, a translation below the native size is dropped: a native 100
// translated to 80 goes back to 100. Should clearing raise the change again, the link is no longer
// translated, so the second call only realigns the parent.
void TRadControl::SizeChanged(TIntegerLink* Link) {
  if (!GraphSettings().Has(goCanReduce) && Link->IsTranslated() && Link->GetValue() < Link->GetNative())
    Link->ClearTranslation();
  RealignParent();
}

// Keeps an outer size and its client size from both being shared. If the partner is empty or
// shared, the partner gives way and Link stays shared; if the partner holds an unshared value of
// its own, Link gives way.
void TRadControl::ShareRule(TIntegerLink* Link, TIntegerLink* Partner) {
  if (Partner->IsNull() || Partner->IsShared())
    Partner->Unshare();
  else
    Link->Unshare();
}

// Leaves the value alone while native values are shown or the current language's BiDi mode is not
// 1. Otherwise it counts the left edge from the parent's right, using the native width: 300 - 10 -
// 80 = 210.
void TRadControl::MirrorLeft(int32_t& Value) const {
  TDocument* Document = GetDocument();
  if (!Document || Document->GetShowNatives()) return;
  TLanguage* Language = Document->GetCurrentLanguage();
  if (!Language || Language->GetBiDiMode() != 1) return;
  auto* Parent = dynamic_cast<const TRadComponent*>(GetParent());
  if (!Parent) return;
  Value = Parent->GetClientWidth() - Value - GetNativeWidth();
}

}  // namespace ql
