#include "forms/dialog_pictures.h"

#include <algorithm>

#include "core/pictures.h"
#include "document/nodes.h"
#include "document/targets.h"
#include "forms/forms_strings.h"

namespace ql {

namespace {
// Shares the first row of the node named Name below the component's target (of NodeClass when
// given) with Link.
void ShareNodeRow(TRadImagePicture& Picture, const WideString& Name, const TQlClass* NodeClass, TLink& Link) {
  if (Name.empty()) return;
  TTarget* Target = Picture.GetTarget();
  if (!Target) return;
  TNode* Node = Target->FindNode(Name, NodeClass, true);
  if (Node && Node->GetRowCount() > 0 && Link.GetRow() != Node->GetRow(0)) Link.ShareRow(Node->GetRow(0));
}
}  // namespace

TRadShapePicture::TRadShapePicture() {
  FKind = AddEnumProperty(u"Kind", TypeInfoRadShapeKind(), skBlack);
  SetDefaultColor(clBlack);
}

TColor TRadShapePicture::GetColor() const {
  switch (GetKind()) {
    case skBlack: return 0;
    case skGray: return 0x808080;
    case skWhite: return 0xFFFFFF;
    default: return TRadCustomPicture::GetColor();
  }
}

WideString TRadFramePicture::GetDisplayName() const { return res::SFramePicture; }
WideString TRadRectanglePicture::GetDisplayName() const { return res::SRectanglePicture; }

// Without its image the system keeps the control at the size the template gives it.
int32_t TRadImagePicture::GetWidth() const {
  TGraphic* Graphic = GetGraphic();
  if (!Graphic) return TRadCustomPicture::GetWidth();
  int32_t Width = Graphic->GetWidth();
  int32_t Edge = GetEdgeWidth();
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

TGraphic* TRadImagePicture::GetGraphic() const { return nullptr; }

void TRadImagePicture::AdjustViewRect(TRect& Rect) const {
  TRadCustomPicture::AdjustViewRect(Rect);
  TGraphic* Graphic = GetGraphic();
  if (!Graphic) return;
  const int32_t Edge = std::max(GetEdgeWidth(), 0);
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
  ShareNodeRow(*this, GetBitmapName(), nullptr, *FBitmap);
}

WideString TRadMetafilePicture::GetDisplayName() const { return res::SMetafilePicture; }

}  // namespace ql
