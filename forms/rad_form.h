// The root component of every localized form, dialog, data module, frame or report: the
// form's own properties, caption and menu-bar geometry, form inheritance, the clean-up of stale
// components after a rescan and the report of components no class could be mapped to.
#pragma once

#include "forms/rad_control.h"

namespace ql {

class TRadMainMenu;

class TRadForm : public TRadControl {
  QL_CLASS(TRadForm, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadVbProperty(TRadProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadForm();

  // Inherited slots.
  WideString GetElementName() const override { return u"form"; }
  void Assign(const TQlObject& Source) override;
  void WriteAttributes(TQlXmlAttributes& Attributes) const override;  // then "ancestor"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  bool IsContainer() const override { return true; }
  bool IsForm() const override { return true; }
  WideString GetDisplayName() const override;
  void SetExcluded(bool) override {}  // a form cannot be excluded
  bool GetParentColor() const override { return false; }
  int32_t GetDefaultBorderWidth() const override;
  int32_t GetInsetTop() const override;
  void AdjustSize() override;
  void Loaded() override;

  // New virtual operations, in slot order: design units per screen pixel.
  virtual double GetUnitsPerPixelX() const { return 1.0; }
  virtual double GetUnitsPerPixelY() const { return 1.0; }
  // A form laid out in dialog units answers its font's base units: the editor then maps each
  // value as the dialog manager does (MulDiv by BaseX / 4 and BaseY / 8, halves away from zero)
  // instead of dividing by the units per pixel. False for every other form.
  virtual bool GetBaseUnits(int32_t& BaseX, int32_t& BaseY) const {
    (void)BaseX, (void)BaseY;
    return false;
  }
  // The text height the form file stored, when Width and Height may be scaled by text height; 0
  // when they may not.
  virtual int32_t GetScalingTextHeight() const { return 0; }
  // Whether the order of the children that Bring to Front and Send to Back change is stored and
  // built; a form whose source file decides it at every scan answers false.
  virtual bool KeepsChildOrder() const { return true; }
  // The registered look class the form editor draws this form with.
  virtual const char* GetLookClassName() const { return "TWindowsLook"; }
  // The form is laid out and drawn from the right, as a window of right-to-left layout is.
  virtual bool IsMirrored() const { return false; }

  uint64_t GetBorderIcons() const { return FBorderIcons->GetBits(); }
  void SetBorderIcons(uint64_t Value) { FBorderIcons->SetBits(Value); }
  void SetDefaultBorderIcons(uint64_t Value) { FBorderIcons->SetDefaultBits(Value); }
  // Form files may carry the top bit in the style byte; only the low seven bits are the style.
  static constexpr int32_t BorderStyleMask = 0x7F;
  TFormBorderStyle GetFormBorderStyle() const { return static_cast<TFormBorderStyle>(GetBorderStyle() & BorderStyleMask); }
  void SetBorderStyle(TFormBorderStyle Value) { GetBorderStyleProperty()->SetValue(Value & BorderStyleMask); }
  void SetDefaultBorderStyle(TFormBorderStyle Value) { GetBorderStyleProperty()->SetDefault(Value & BorderStyleMask); }
  TFormKind GetKind() const { return static_cast<TFormKind>(FKind->GetValue()); }
  void SetKind(TFormKind Value) { FKind->SetValue(Value); }
  bool GetShowCaption() const { return FShowCaption->GetValue(); }
  void SetShowCaption(bool Value) { FShowCaption->SetValue(Value); }
  const WideString& GetMenu() const { return FMenu->GetValue(); }
  void SetMenu(const WideString& Value) { FMenu->SetValue(Value); }
  const WideString& GetAncestorName() const { return FAncestorName; }
  void SetAncestorName(const WideString& Value) { FAncestorName = Value; }
  TRadForm* GetAncestor() const { return FAncestor; }
  TRadMainMenu* GetMainMenu() const { return FMainMenu; }
  TPictureLink* GetIconLink() const { return FIcon; }
  int32_t GetCaptionHeight() const { return FCaptionHeight; }
  int32_t GetMenuBarHeight() const { return FMenuRows * FMenuRowHeight; }
  int32_t GetMenuRows() const { return FMenuRows; }

  // Inheritance: merge the chain of ancestor forms in, and take it out again.
  void MergeAncestors();
  void UnmergeAncestors();
  bool IsMerging() const { return FMerging; }
  // The non-visual direct children come to the front, above the controls.
  void BringNonVisualToFront();
  // Moves the user data of stale components' rows to the new components that have the same
  // native texts, then frees the stale components.
  void RemoveStaleComponents();
  // Hints for every default control that is no frame, once per type name; nothing when none.
  static void ReportUnknownComponents(TDocument& Document);

 private:
  void LayoutMenuBar();

  TRadForm* FAncestor = nullptr;  // not owned
  WideString FAncestorName;
  TSetProperty* FBorderIcons;
  int32_t FCaptionHeight = 0;
  TPictureLink* FIcon;
  TEnumProperty* FKind;
  TRadMainMenu* FMainMenu = nullptr;  // not owned
  int32_t FMenuRows = 0;
  int32_t FMenuRowHeight = 0;
  TStringProperty* FMenu;
  TBooleanProperty* FShowCaption;
  bool FMerging = false;
};

}  // namespace ql
