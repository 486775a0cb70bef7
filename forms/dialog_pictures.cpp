/*
 * Works out the size, colour and place on screen of the static pictures of a Windows dialog. The
 * image kinds supply their graphic through the virtual GetGraphic, and the base derives width,
 * height and view rectangle from it: the first two converted to form units, the last in pixels.
 * Icons with window styles go through GetIconSize instead and keep the template's size where it
 * returns false. After loading, icons and bitmaps look up the node of their name in the target and
 * share its first row, so the picture is not kept as a separate text of its own.
 */
#include "forms/dialog_pictures.h"

#include <algorithm>
#include <string>

#include "core/pictures.h"
#include "core/str_utils.h"
#include "document/nodes.h"
#include "document/targets.h"
#include "forms/forms_strings.h"
#include "forms/window_styles.h"

namespace ql {

namespace {
// Shares the first row of the node named Name below the component's target (of NodeClass when
// given) with Link.
void ShareNodeRow(TRadImagePicture& Picture, const WideString& Name, const TQlClass* NodeClass, TLink& Link) {
  if (Name.empty()) return;
  TTarget* Target = Picture.GetTarget();
  if (!Target) return;
  TNode* Node = Target->FindNode(Name, NodeClass, true);
  // A node without rows has nothing to share, and a link that already sits on the row is left
  // alone, so a repeated call changes nothing.
  if (Node && Node->GetRowCount() > 0 && Link.GetRow() != Node->GetRow(0)) Link.ShareRow(Node->GetRow(0));
}
}  // namespace

TRadShapePicture::TRadShapePicture() {
  FKind = AddEnumProperty(u"Kind", TypeInfoRadShapeKind(), skBlack);
  SetDefaultColor(clBlack);
}

// For the three solid kinds Kind decides and the stored colour is ignored; the other kinds,
// skEtched among them, use the stored one. The constants have three equal bytes, so the order of
// red and blue does not matter.
TColor TRadShapePicture::GetColor() const {
  switch (GetKind()) {
    case skBlack: return 0;
    case skGray: return 0x808080;
    case skWhite: return 0xFFFFFF;
    default: return TRadCustomPicture::GetColor();
  }
}

WideString TRadFramePicture::GetDisplayName() const { return res::SFramePicture; }

TRadFramePicture::TLine TRadFramePicture::GetEtchedLine() const {
  constexpr uint32_t SS_ETCHEDHORZ = 0x10, SS_ETCHEDVERT = 0x11;
  if (!HasWindowStyles() || GetKind() != skEtched) return lnNone;
  // The type is a number in the low bits and not a flag, so it is masked and compared whole. A
  // test for bit 0x10 would also accept 0x11 and take a vertical line for a horizontal one.
  const uint32_t Type = GetWindowStyle() & SS_TYPEMASK_STYLE;
  return Type == SS_ETCHEDHORZ ? lnHorizontal : Type == SS_ETCHEDVERT ? lnVertical : lnNone;
}

void TRadFramePicture::AdjustViewRect(TRect& Rect) const {
  switch (GetEtchedLine()) {
    // The thickness is measured from the top edge whatever height the template gives: a rectangle
    // 100 wide and 1 high at Top 20 becomes 102 wide with Bottom 22.
    case lnHorizontal: Rect.Right += 2, Rect.Bottom = Rect.Top + 2; break;
    case lnVertical: Rect.Bottom += 2, Rect.Right = Rect.Left + 2; break;
    case lnNone: break;
  }
  // Mirrored (and the rest) at the size drawn.
  TRadShapePicture::AdjustViewRect(Rect);
}

bool TRadFramePicture::ContainsPoint(int32_t X, int32_t Y) const {
  if (TRadShapePicture::ContainsPoint(X, Y)) return true;
  if (GetEtchedLine() == lnNone) return false;
  // The design units the view maps the line's pixels to: they start on the template's top (left)
  // edge, which its rectangle counts as outside.
  const TRect R = GetViewRect();
  // The view rectangle is relative to the scrolled view, so the scroll position is added before
  // converting to form units. Without a view there is nothing to add.
  const int32_t SX = GetView() ? GetView()->GetHorzScrollPos() : 0, SY = GetView() ? GetView()->GetVertScrollPos() : 0;
  // Right and Bottom lie one past the last pixel drawn, hence the - 1. Both ends of the converted
  // range count as hits.
  return ScreenToFormX(R.Left + SX) <= X && X <= ScreenToFormX(R.Right - 1 + SX) && ScreenToFormY(R.Top + SY) <= Y &&
         Y <= ScreenToFormY(R.Bottom - 1 + SY);
}

WideString TRadRectanglePicture::GetDisplayName() const { return res::SRectanglePicture; }

// Without its image the system keeps the control at the size the template gives it.
int32_t TRadImagePicture::GetWidth() const {
  TGraphic* Graphic = GetGraphic();
  if (!Graphic) return TRadCustomPicture::GetWidth();
  int32_t Width = Graphic->GetWidth();
  int32_t Edge = GetEdgeWidth();
  // The edge lies on both sides: a graphic 32 pixels wide with an edge of 1 gives 34, which is
  // converted to form units only after the sum.
  if (Edge > 0) Width += 2 * Edge;
  return ScreenToFormX(Width);
}

int32_t TRadImagePicture::GetHeight() const {
  TGraphic* Graphic = GetGraphic();
  if (!Graphic) return TRadCustomPicture::GetHeight();
  int32_t Height = Graphic->GetHeight();
  int32_t Edge = GetEdgeWidth();
  if (Edge > 0) Height += 2 * Edge;
  return ScreenToFormY(Height);
}

// A kind that does not override this, such as the metafile picture, has no graphic and so keeps
// the size of its control.
TGraphic* TRadImagePicture::GetGraphic() const { return nullptr; }

TRect TRadImagePicture::GetGraphicRect() const {
  const TGraphic* Graphic = GetGraphic();
  const int32_t Left = GetViewClientLeft(), Top = GetViewClientTop();
  // Without a graphic the result is an empty rectangle at the client's corner.
  return {Left, Top, Left + (Graphic ? Graphic->GetWidth() : 0), Top + (Graphic ? Graphic->GetHeight() : 0)};
}

void TRadImagePicture::AdjustViewRect(TRect& Rect) const {
  TRadCustomPicture::AdjustViewRect(Rect);
  TGraphic* Graphic = GetGraphic();
  if (!Graphic) return;
  const int32_t Edge = std::max(GetEdgeWidth(), 0);
  // Only Right and Bottom are replaced, so the position set by the inherited call stays.
  Rect.Right = Rect.Left + Graphic->GetWidth() + 2 * Edge;
  Rect.Bottom = Rect.Top + Graphic->GetHeight() + 2 * Edge;
}

TRadIconPicture::TRadIconPicture() {
  FIconName = AddProperty<TStringProperty>(u"IconName");
  FIcon = AddLink<TPictureLink>(u"Icon");
}

WideString TRadIconPicture::GetDisplayName() const { return res::SIconPicture; }

TGraphic* TRadIconPicture::GetGraphic() const {
  TQlPicture* Picture = FIcon->GetNative();
  return Picture ? Picture->GetGraphic() : nullptr;
}

namespace {
constexpr uint32_t SS_REALSIZECONTROL = 0x40, SS_CENTERIMAGE = 0x200, SS_REALSIZEIMAGE = 0x800;
}

// Gives 0 as soon as the icon link has a graphic: the program's own icon goes before the system's.
int32_t TRadIconPicture::GetSystemIcon() const {
  if (!HasWindowStyles() || GetGraphic()) return 0;
  const WideString& Name = GetIconName();
  // Exactly five digits are required before the conversion, so std::stoi can neither throw nor
  // overflow. "32514" gives 32514, while "32519" and "032512" give 0.
  if (Name.size() != 5 || Name.find_first_not_of(u"0123456789") != WideString::npos) return 0;
  const int32_t Ordinal = std::stoi(WideToUtf8(Name));
  return Ordinal >= 32512 && Ordinal <= 32518 ? Ordinal : 0;
}

bool TRadIconPicture::GetIconSize(int32_t& Width, int32_t& Height) const {
  if (!HasWindowStyles()) return false;
  const TGraphic* Graphic = GetGraphic();
  // False has two causes: a style that keeps the control's size, or neither an own nor a system
  // icon to show. Width and Height are then left unset.
  if ((GetWindowStyle() & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) || (!Graphic && !GetSystemIcon())) return false;
  const bool Real = Graphic && (GetWindowStyle() & SS_REALSIZEIMAGE);
  const int32_t Edge = 2 * std::max(GetEdgeWidth(), 0);
  // With an edge of 1, a 48 pixel icon gives 50 under SS_REALSIZEIMAGE and 34 without it. A system
  // icon has no graphic here and so takes SystemIconSize.
  Width = (Real ? Graphic->GetWidth() : SystemIconSize) + Edge;
  Height = (Real ? Graphic->GetHeight() : SystemIconSize) + Edge;
  return true;
}

int32_t TRadIconPicture::GetWidth() const {
  int32_t Width = 0, Height = 0;
  if (GetIconSize(Width, Height)) return ScreenToFormX(Width);
  // A dialog's icon that gets no size from GetIconSize keeps the template's. Falling through to
  // the image picture would size it to the graphic in spite of its styles.
  if (HasWindowStyles()) return TRadCustomPicture::GetWidth();
  return TRadImagePicture::GetWidth();
}

int32_t TRadIconPicture::GetHeight() const {
  int32_t Width = 0, Height = 0;
  if (GetIconSize(Width, Height)) return ScreenToFormY(Height);
  if (HasWindowStyles()) return TRadCustomPicture::GetHeight();
  return TRadImagePicture::GetHeight();
}

void TRadIconPicture::AdjustViewRect(TRect& Rect) const {
  if (!HasWindowStyles()) {
    TRadImagePicture::AdjustViewRect(Rect);
    return;
  }
  // Calls the custom picture and skips TRadImagePicture, which would stretch the rectangle to the
  // graphic's own pixels.
  TRadCustomPicture::AdjustViewRect(Rect);
  int32_t Width = 0, Height = 0;
  if (!GetIconSize(Width, Height)) return;
  Rect.Right = Rect.Left + Width;
  Rect.Bottom = Rect.Top + Height;
}

TRect TRadIconPicture::GetGraphicRect() const {
  if (!HasWindowStyles()) return TRadImagePicture::GetGraphicRect();
  const TRect Client = GetViewClientRect();
  const TGraphic* Graphic = GetGraphic();
  // Without centring the icon fills the client area, which AdjustViewRect has already fitted to it
  // unless the control keeps its own size.
  if (!(GetWindowStyle() & SS_CENTERIMAGE)) return Client;
  // Centred at the size it is loaded at.
  const bool Real = Graphic && (GetWindowStyle() & SS_REALSIZEIMAGE);
  const int32_t W = Real ? Graphic->GetWidth() : SystemIconSize, H = Real ? Graphic->GetHeight() : SystemIconSize;
  // An icon larger than the client sticks out on both sides: with Left 0 and width 20, a 32 pixel
  // icon starts at 10 - 16 = -6. With width 75 it starts at 37 - 16 = 21.
  const int32_t Left = Client.Left + (Client.Right - Client.Left) / 2 - W / 2;
  const int32_t Top = Client.Top + (Client.Bottom - Client.Top) / 2 - H / 2;
  return {Left, Top, Left + W, Top + H};
}

void TRadIconPicture::Loaded() {
  TRadImagePicture::Loaded();
  // Only icon nodes of a Windows binary target qualify; without that class nothing is found.
  if (const TQlClass* IconNode = ClassRegistry().Find("TWinBinaryIconNode"))
    ShareNodeRow(*this, GetIconName(), IconNode, *FIcon);
}

TRadBitmapPicture::TRadBitmapPicture() {
  FBitmapName = AddProperty<TStringProperty>(u"BitmapName");
  FBitmap = AddLink<TPictureLink>(u"Bitmap");
}

WideString TRadBitmapPicture::GetDisplayName() const { return res::SBitmapPicture; }

TGraphic* TRadBitmapPicture::GetGraphic() const {
  TQlPicture* Picture = FBitmap->GetValue();
  return Picture ? Picture->GetGraphic() : nullptr;
}

void TRadBitmapPicture::Loaded() {
  TRadImagePicture::Loaded();
  // No node class is given, so a node of any kind with this name qualifies, unlike for icons.
  ShareNodeRow(*this, GetBitmapName(), nullptr, *FBitmap);
}

WideString TRadMetafilePicture::GetDisplayName() const { return res::SMetafilePicture; }

}  // namespace ql
