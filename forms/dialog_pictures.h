// The picture kinds of Windows dialog static controls: black, grey and white rectangles and
// frames, etched frames, icons, bitmaps and enhanced metafiles.
#pragma once

#include "forms/rad_control.h"

namespace ql {

class TGraphic;

class TRadCustomPicture : public TRadControl {
  QL_CLASS(TRadCustomPicture, TRadControl)

 public:
  TRadCustomPicture() { SetDefaultSize(75, 75); }
};

class TRadShapePicture : public TRadCustomPicture {
  QL_CLASS(TRadShapePicture, TRadCustomPicture)

 public:
  TRadShapePicture();
  TColor GetColor() const override;  // by Kind
  int GetDialogZOrder() const override { return 1; }

  TRadShapeKind GetKind() const { return static_cast<TRadShapeKind>(FKind->GetValue()); }
  void SetKind(TRadShapeKind Value) { FKind->SetValue(Value); }

 private:
  TEnumProperty* FKind;
};

class TRadFramePicture : public TRadShapePicture {
  QL_CLASS(TRadFramePicture, TRadShapePicture)

 public:
  TRadFramePicture() { SetTransparentDefault(true); }
  WideString GetDisplayName() const override;
  // An etched line is also hit on the rows (columns) it is drawn on, which its template's
  // rectangle may leave out.
  bool ContainsPoint(int32_t X, int32_t Y) const override;

 protected:
  // A dialog's etched line (SS_ETCHEDHORZ, SS_ETCHEDVERT) is a static edge around an empty client
  // area as long as the template's side: 2 pixels thick and 2 longer. Only the drawing changes;
  // the template's rectangle stays the control's, where the user grabs and moves it.
  void AdjustViewRect(TRect& Rect) const override;

 private:
  enum TLine { lnNone, lnHorizontal, lnVertical };
  TLine GetEtchedLine() const;
};

class TRadRectanglePicture : public TRadShapePicture {
  QL_CLASS(TRadRectanglePicture, TRadShapePicture)

 public:
  TRadRectanglePicture() { SetTransparentDefault(false); }
  WideString GetDisplayName() const override;
};

// Sizes itself to the graphic it shows.
class TRadImagePicture : public TRadCustomPicture {
  QL_CLASS(TRadImagePicture, TRadCustomPicture)

 public:
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  // New virtual operation: the graphic to show; nullptr for none.
  virtual TGraphic* GetGraphic() const;
  // Where the graphic is drawn, in view pixels: at its size from the client's top-left corner.
  virtual TRect GetGraphicRect() const;

 protected:
  // The image's own pixels, which the way through dialog units may round away.
  void AdjustViewRect(TRect& Rect) const override;
};

class TRadIconPicture : public TRadImagePicture {
  QL_CLASS(TRadIconPicture, TRadImagePicture)

 public:
  // The system's icon size in pixels.
  static constexpr int32_t SystemIconSize = 32;

  TRadIconPicture();
  WideString GetDisplayName() const override;
  TGraphic* GetGraphic() const override;  // the native icon
  void Loaded() override;  // shares the row of the icon node named IconName
  // A dialog's icon is loaded at the system's icon size and the control takes that size, unless
  // it keeps its own (SS_CENTERIMAGE, SS_REALSIZECONTROL: the icon centred or stretched in it) or
  // the icon's (SS_REALSIZEIMAGE).
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  TRect GetGraphicRect() const override;
  // The system icon (IDI_APPLICATION 32512 to IDI_SHIELD 32518) a dialog's icon names by its
  // ordinal where the program has no icon of that name, as the dialog manager loads it; 0 for none.
  int32_t GetSystemIcon() const;

  const WideString& GetIconName() const { return FIconName->GetValue(); }
  void SetIconName(const WideString& Value) { FIconName->SetValue(Value); }
  TPictureLink* GetIconLink() const { return FIcon; }

 private:
  // The size the icon is shown at in pixels (edges included); false where the control keeps its own.
  bool GetIconSize(int32_t& Width, int32_t& Height) const;
  void AdjustViewRect(TRect& Rect) const override;

  TStringProperty* FIconName;
  TPictureLink* FIcon;
};

class TRadBitmapPicture : public TRadImagePicture {
  QL_CLASS(TRadBitmapPicture, TRadImagePicture)

 public:
  TRadBitmapPicture();
  WideString GetDisplayName() const override;
  TGraphic* GetGraphic() const override;  // the translated bitmap when shown
  void Loaded() override;  // shares the row of the node named BitmapName

  const WideString& GetBitmapName() const { return FBitmapName->GetValue(); }
  void SetBitmapName(const WideString& Value) { FBitmapName->SetValue(Value); }
  TPictureLink* GetBitmapLink() const { return FBitmap; }

 private:
  TStringProperty* FBitmapName;
  TPictureLink* FBitmap;
};

class TRadMetafilePicture : public TRadImagePicture {
  QL_CLASS(TRadMetafilePicture, TRadImagePicture)

 public:
  WideString GetDisplayName() const override;
};

}  // namespace ql
