// The visual control base: bounds and client size as translatable links, colour, font, IME mode
// and reading order as links, the common window properties, the alignment of children, the
// pen and brush of shapes, and the commands that drop translations.
#pragma once

#include <functional>
#include <memory>

#include "forms/rad_component.h"

namespace ql {

// The width in pixels the system gives an up-down control it fits to its buddy.
inline constexpr int32_t UpDownWidth = 16;
// The window styles of a child window made maximized or minimized, and the system's size of a
// minimized window in pixels.
inline constexpr uint32_t WS_MAXIMIZE_STYLE = 0x01000000, WS_MINIMIZE_STYLE = 0x20000000;
inline constexpr int32_t MinimizedWidth = 160, MinimizedHeight = 24;

class TRadControl : public TRadComponent {
  QL_CLASS(TRadControl, TRadComponent)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadVbProperty(TRadProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadControl();
  ~TRadControl() override;

  // Inherited slots.
  void Assign(const TQlObject& Source) override;  // then brush, pen and font
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then "pen" and "brush"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void Loaded() override;  // then UpdateFont
  void FillPopupMenu(TQlPopupMenu& Menu) override;  // then the "Revert" submenu
  int32_t GetLeft() const override;
  int32_t GetTop() const override;
  int32_t GetWidth() const override;
  int32_t GetHeight() const override;
  int32_t GetClientWidth() const override;
  int32_t GetClientHeight() const override;
  bool CanResizeWidth() const override;
  bool CanResizeHeight() const override;
  int32_t GetInsetLeft() const override;
  int32_t GetInsetTop() const override;
  int32_t GetInsetRight() const override;
  int32_t GetInsetBottom() const override;
  TColor GetColor() const override;
  void SetClientWidth(int32_t Value) override;
  void SetClientHeight(int32_t Value) override;
  void SetColor(TColor Value) override;
  void ClearUnchangedBounds() override;
  void AlignControls() override;
  void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;
  bool IsNonVisual() const override { return false; }
  void CaptionChanged() override;
  void TextChanged() override;
  WideString WhyBoundsKept(TBoundsPart Part) const override;
  TRadControl* AsControl() override { return this; }
  const TRadControl* AsControl() const override { return this; }

  // New virtual operations, in slot order.
  virtual int32_t GetDefaultBorderWidth() const;
  // The control lays out and draws the scroll bars of its window styles itself (an edit, a
  // list, a scroll bar); for any other the system takes them from its client area.
  virtual bool HasOwnScrollBars() const { return false; }
  // The control draws its edges inside its window (a dialog's combo box, IP address), where
  // the system counts none.
  virtual bool DrawsOwnEdges() const { return false; }
  virtual int GetDialogZOrder() const;
  virtual bool GetParentColor() const;
  virtual bool GetParentFont() const;
  virtual void SetParentColor(bool Value);
  virtual void SetParentFont(bool Value);
  // Fills Font with the font this control gives itself and its children; true.
  virtual bool GetEffectiveFont(const AnsiString& ChildTypeName, TValueFont& Font) const;
  // The layout sets the control's width from its translated text (FitWidthToText).
  virtual bool FitsWidthToText() const { return false; }
  // The font the control draws in: the first control from this one up (the root of the tree
  // never) whose ParentFont is off gives it; false when none does.
  bool GetCanvasFont(TValueFont& Font) const;

  // Property accessors.
  TAlign GetAlign() const { return static_cast<TAlign>(FAlign->GetValue()); }
  void SetAlign(TAlign Value) { FAlign->SetValue(Value); }
  void SetAlignDefault(TAlign Value) { FAlign->SetDefault(Value); }
  bool GetAutoSize() const { return FAutoSize->GetValue(); }
  void SetAutoSize(bool Value) { FAutoSize->SetValue(Value); }
  void SetAutoSizeDefault(bool Value) { FAutoSize->SetDefault(Value); }
  TBackgroundImageMode GetBackgroundImageMode() const {
    return static_cast<TBackgroundImageMode>(FBackgroundImageMode->GetValue());
  }
  void SetBackgroundImageMode(TBackgroundImageMode Value) { FBackgroundImageMode->SetValue(Value); }
  bool GetClientEdge() const { return FClientEdge->GetValue(); }
  void SetClientEdge(bool Value) { FClientEdge->SetValue(Value); }
  void SetClientEdgeDefault(bool Value) { FClientEdge->SetDefault(Value); }
  bool GetStaticEdge() const { return FStaticEdge->GetValue(); }
  void SetStaticEdge(bool Value) { FStaticEdge->SetValue(Value); }
  bool GetModalFrame() const { return FModalFrame->GetValue(); }
  void SetModalFrame(bool Value) { FModalFrame->SetValue(Value); }
  int32_t GetBorderStyle() const { return FBorderStyle->GetValue(); }
  int32_t GetBorderWidth() const { return FBorderWidth->GetValue(); }
  void SetHelpContext(int32_t Value) { FHelpContext->SetValue(Value); }
  bool GetTransparent() const { return FTransparent->GetValue(); }
  void SetTransparent(bool Value) { FTransparent->SetValue(Value); }
  void SetTransparentDefault(bool Value) { FTransparent->SetDefault(Value); }
  void SetParentColorDefault(bool Value) { FParentColor->SetDefault(Value); }
  void SetParentFontDefault(bool Value) { FParentFont->SetDefault(Value); }
  // The window styles of a control of a dialog template, as the template gives them: each class
  // draws by those of its window class that no property of its own stands for. 0 for controls
  // of other forms.
  uint32_t GetWindowStyle() const { return static_cast<uint32_t>(FWindowStyle->GetValue()); }
  uint32_t GetWindowExStyle() const { return static_cast<uint32_t>(FWindowExStyle->GetValue()); }
  bool HasWindowStyles() const { return FWindowStyle->GetValue() != 0; }
  void SetWindowStyles(uint32_t Style, uint32_t ExStyle) {
    FWindowStyle->SetValue(static_cast<int32_t>(Style));
    FWindowExStyle->SetValue(static_cast<int32_t>(ExStyle));
  }

  // Link accessors (native values).
  int32_t GetNativeLeft() const { return FLeft->GetNative(); }
  void SetNativeLeft(int32_t Value) { FLeft->SetNative(Value); }
  int32_t GetNativeTop() const { return FTop->GetNative(); }
  void SetNativeTop(int32_t Value) { FTop->SetNative(Value); }
  void SetNativeWidth(int32_t Value) { FWidth->SetNative(Value); }
  void SetNativeHeight(int32_t Value) { FHeight->SetNative(Value); }
  void SetNativeClientWidth(int32_t Value) { FClientWidth->SetNative(Value); }
  void SetNativeClientHeight(int32_t Value) { FClientHeight->SetNative(Value); }
  void SetNativeColor(TColor Value) { FColor->SetNative(Value); }
  TValueFont* GetNativeFont() const { return FFontLink->GetNative(); }
  void SetNativeFont(const TValueFont& Font) { FFontLink->SetNative(Font); }
  void SetNativePalmFont(uint8_t Value) { FPalmFont->SetNative(Value); }
  uint8_t GetPalmFont() const { return FPalmFont->GetValue(); }
  bool HasClientWidth() const { return !FClientWidth->IsNull(); }
  bool HasClientHeight() const { return !FClientHeight->IsNull(); }
  int32_t GetNativeWidth() const;
  int32_t GetNativeHeight() const;
  int32_t GetNativeClientWidth() const;
  int32_t GetNativeClientHeight() const;
  int32_t GetNativeRight() const { return GetNativeLeft() + GetNativeWidth(); }
  int32_t GetNativeBottom() const { return GetNativeTop() + GetNativeHeight(); }
  void SetDefaultWidth(int32_t Value) { FWidth->LocalValue = Value; }
  void SetDefaultHeight(int32_t Value) { FHeight->LocalValue = Value; }
  void SetDefaultSize(int32_t Width, int32_t Height) {
    SetDefaultWidth(Width);
    SetDefaultHeight(Height);
  }
  void OverrideLeft(int32_t Value) { FLeft->SetOverride(Value); }
  void OverrideTop(int32_t Value) { FTop->SetOverride(Value); }
  void OverrideWidth(int32_t Value) { FWidth->SetOverride(Value); }
  void OverrideHeight(int32_t Value) { FHeight->SetOverride(Value); }
  bool IsWidthOverridden() const { return FWidth->Override; }
  bool IsHeightOverridden() const { return FHeight->Override; }
  void SetDefaultColor(TColor Value) { FColor->LocalValue = Value; }
  TBrush* GetBrush() const { return FBrush.get(); }
  TPen* GetPen() const { return FPen.get(); }
  // Replace the own brush or pen by a copy of the argument (nullptr removes it).
  void SetBrush(const TBrush* Brush);
  void SetPen(const TPen* Pen);
  TValueFont& GetFont() const { return *FFont; }
  void SetFont(const TValueFont& Font) { FFont->Assign(Font); }

  TIntegerLink* GetLeftLink() const { return FLeft; }
  TIntegerLink* GetTopLink() const { return FTop; }
  TIntegerLink* GetWidthLink() const { return FWidth; }
  TIntegerLink* GetHeightLink() const { return FHeight; }
  TPalmFontLink* GetPalmFontLink() const { return FPalmFont; }
  TIntegerLink* GetClientWidthLink() const { return FClientWidth; }
  TIntegerLink* GetClientHeightLink() const { return FClientHeight; }
  TColorLink* GetColorLink() const { return FColor; }
  TFontLink* GetFontLink() const { return FFontLink; }
  TPictureLink* GetBackgroundImageLink() const { return FBackgroundImage; }

  // State tests and commands.
  bool AreBoundsUnchanged() const;
  bool IsPositionChanged() const;
  bool IsSizeChanged() const;
  bool IsColorUnchanged() const { return FColor->IsSameAsNative(); }
  bool IsOutsideParent() const;
  void Relayout();
  void RevertPosition();
  void RevertSize();
  void RevertBounds(bool Recursive);
  void RevertColor() { FColor->ClearTranslation(); }
  // A revert command as one undoable step: the translations of the component's links (and of its
  // children's with WithChildren) before and after Revert are kept for undo and redo.
  void RevertUndoable(const std::function<void()>& Revert, bool WithChildren);
  void FitWidthToText(int32_t Extra);
  static bool IsAutoBounds();
  bool IsRightToLeft() const;
  // A control of a mirrored form is laid out as in the template and shown turned round.
  bool IsInMirroredForm() const;
  TVclScaling GetTargetScaling() const;
  void UpdateFont();
  // Edge flags: 1 single border, 2 static edge, 4 client edge, 8 modal frame, 16 transparent,
  // 32 enabled.
  int32_t GetEdgeFlags() const;
  // The look's edge width for the edge flags; 0 without a look.
  int32_t GetEdgeWidth() const;
  int32_t GetEffectiveBorderWidth() const;
  // What the system takes around a dialog control's client area by its window styles, in
  // pixels a side: a sizing or dialog frame, and the scroll bars of a control that has none of
  // its own.
  TRect GetWindowFrame() const;
  // The control is the buddy of an up-down control aligned on its left (1) or right (2) side:
  // the system narrows it by the up-down's width. Not stored; set when the dialog is read.
  int UpDownSide = 0;
  void AdjustViewRect(TRect& Rect) const override;

 protected:
  // Lets a subclass give the inherited BorderStyle property another type (forms, static texts).
  TEnumProperty* GetBorderStyleProperty() const { return FBorderStyle; }
  void CreateBrush() { FBrush = std::make_unique<TBrush>(); }
  void CreatePen() { FPen = std::make_unique<TPen>(); }

 private:
  // Width and Height of an untranslated form scaled by the ratio of the localized font's text
  // height to the stored one: false when that scaling does not apply.
  bool GetTextHeightScaling(TVclProperty& Property, int32_t& FormHeight, int32_t& TargetHeight);
  void ReadSelectedFieldLine(TVclProperty& Property);
  void ReadCustomColorLine(TVclProperty& Property);
  void SizeChanged(TIntegerLink* Link);
  void ShareRule(TIntegerLink* Link, TIntegerLink* Partner);
  void MirrorLeft(int32_t& Value) const;
  // The parent a control of a mirrored form is laid out from the right of; nullptr elsewhere.
  const TRadComponent* MirroringParent() const;

  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TValueFont> FFont;
  std::unique_ptr<TPen> FPen;
  TEnumProperty* FAlign;
  TBooleanProperty* FAutoSize;
  TEnumProperty* FBackgroundImageMode;
  TEnumProperty* FBorderStyle;
  TIntegerProperty* FBorderWidth;
  TBooleanProperty* FClientEdge;
  TBooleanProperty* FCtl3D;
  TIntegerProperty* FHelpContext;
  TBooleanProperty* FModalFrame;
  TBooleanProperty* FParentColor;
  TBooleanProperty* FParentFont;
  TBooleanProperty* FStaticEdge;
  TIntegerProperty* FTabOrder;
  TBooleanProperty* FTransparent;
  TIntegerProperty* FWindowStyle;
  TIntegerProperty* FWindowExStyle;
  TIntegerLink* FLeft;
  TIntegerLink* FTop;
  TIntegerLink* FWidth;
  TIntegerLink* FHeight;
  TIntegerLink* FClientLeft;
  TIntegerLink* FClientTop;
  TIntegerLink* FClientWidth;
  TIntegerLink* FClientHeight;
  TPictureLink* FBackgroundImage;
  TColorLink* FColor;
  TFontLink* FFontLink;
  TFontColorLink* FFontColor;
  TFontNameLink* FFontName;
  TFontSizeLink* FFontSize;
  TFontStyleLink* FFontStyle;
  TPalmFontLink* FPalmFont;
  TImeLink* FIme;
  TReadingOrderLink* FReadingOrder;
};

}  // namespace ql
