// Check boxes, radio buttons, list and combo boxes (whose items are text links, so
// translatable rows) and scroll bars, with their abstract bases.
#pragma once

#include <vector>

#include "forms/control_variants.h"

namespace ql {

// Check and radio buttons: the caption beside a check mark.
class TRadButtonControl : public TRadCaptionControl {
  QL_CLASS(TRadButtonControl, TRadCaptionControl)

 public:
  bool FitsWidthToText() const override { return TextSetsWidth(); }
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadVbProperty(TRadProperty& Property) override;
  TRadButtonControl();
  void AdjustSize() override;

  TAlignment GetAlignment() const { return static_cast<TAlignment>(FAlignment->GetValue()); }
  void SetAlignment(TAlignment Value) { FAlignment->SetValue(Value); }
  bool GetChecked() const { return FChecked->GetValue(); }
  bool GetPushLike() const { return FPushLike->GetValue(); }
  void SetPushLike(bool Value) { FPushLike->SetValue(Value); }
  int32_t CheckSize = 13;
  // A dialog's check box or radio button: the square's top in its client area (-1: centred by
  // the look) and whether it stands on the right.
  int32_t BoxTop = -1;
  bool BoxRight = false;

 private:
  void AdjustAsDialogControl();

  TEnumProperty* FAlignment;
  TBooleanProperty* FChecked;
  TBooleanProperty* FPushLike;
};

class TRadCheckBox : public TRadButtonControl {
  QL_CLASS(TRadCheckBox, TRadButtonControl)

 public:
  WideString GetDisplayName() const override;
  AnsiString GetResourceType() const override { return "checkbox"; }
};

class TRadRadioButton : public TRadButtonControl {
  QL_CLASS(TRadRadioButton, TRadButtonControl)

 public:
  WideString GetDisplayName() const override;
  AnsiString GetResourceType() const override { return "radio"; }
};

// List and combo boxes: items are text links of the component kept out of its ordinary links
// and stored in an "items" element.
class TRadListControl : public TRadWindowControl {
  QL_CLASS(TRadListControl, TRadWindowControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadNetProperty(TRadProperty& Property) override;
  TRadListControl();
  void WriteChildren(TQlXmlFile& XmlFile) const override;  // then "items"
  void ReadFromTag(const TQlXmlTag& Tag) override;
  void AdjustSize() override;
  int GetDialogZOrder() const override { return 3; }

  bool GetIntegralHeight() const { return FIntegralHeight->GetValue(); }
  void SetIntegralHeight(bool Value) { FIntegralHeight->SetValue(Value); }
  int GetItemCount() const { return static_cast<int>(FItems.size()); }
  TTextLink* GetItem(int Index) const;  // EListError outside the list
  TTextLink* ItemByName(const WideString& Name);
  void SetItemText(const WideString& Name, const WideString& Text);
  int32_t ItemHeight = 0;

 protected:
  bool PaintItems = true;

 private:
  TBooleanProperty* FIntegralHeight;
  std::vector<TTextLink*> FItems;
};

class TRadCustomListBox : public TRadListControl {
  QL_CLASS(TRadCustomListBox, TRadListControl)

 public:
  TRadCustomListBox();
  AnsiString GetResourceType() const override { return "listbox"; }
  // Items stacked from the top; an item whose bottom passes the client area is not painted.
  void AdjustSize() override;
  // With IntegralHeight the system cuts the box to whole items when it is taller than one.
  void AdjustViewRect(TRect& Rect) const override;
  // The item height the system cuts to when it is not the box's own ItemHeight (0); not stored.
  int32_t IntegralItemHeight = 0;
};

class TRadListBox : public TRadCustomListBox {
  QL_CLASS(TRadListBox, TRadCustomListBox)

 public:
  WideString GetDisplayName() const override;
};

class TRadCustomComboBox : public TRadListControl {
  QL_CLASS(TRadCustomComboBox, TRadListControl)

 public:
  TRadCustomComboBox();
  AnsiString GetResourceType() const override { return "combobox"; }
  // The text at the left, vertically centred; unless the box is simple its height cannot be
  // changed and, with AutoSize, is the height of its edit part.
  void AdjustSize() override;
  // View pixels: the edit part of the box with its edges.
  int32_t GetEditHeight() const;
  // A dialog's ComboBoxEx32 of a frame or border, or maximized, is as tall as the combo box it
  // holds and that frame or border.
  void AdjustViewRect(TRect& Rect) const override;

  TComboBoxStyle GetStyle() const { return static_cast<TComboBoxStyle>(FStyle->GetValue()); }
  void SetStyle(TComboBoxStyle Value) { FStyle->SetValue(Value); }

 private:
  TEnumProperty* FStyle;
};

class TRadComboBox : public TRadCustomComboBox {
  QL_CLASS(TRadComboBox, TRadCustomComboBox)

 public:
  TRadComboBox();
  WideString GetDisplayName() const override;
  bool DrawsOwnEdges() const override { return true; }
};

class TRadScrollBar : public TRadControl {
  QL_CLASS(TRadScrollBar, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  void ReadVbProperty(TRadProperty& Property) override;
  TRadScrollBar();
  WideString GetDisplayName() const override;
  AnsiString GetResourceType() const override { return "hscrollbar"; }

  TScrollBarKind GetKind() const { return static_cast<TScrollBarKind>(FKind->GetValue()); }
  void SetKind(TScrollBarKind Value) { FKind->SetValue(Value); }
  void SetDefaultKind(TScrollBarKind Value) { FKind->SetDefault(Value); }
  int32_t ArrowSize = 16;
  bool HasOwnScrollBars() const override { return true; }
  // A dialog's scroll bar aligned to a side of its rectangle (SBS_TOPALIGN, SBS_BOTTOMALIGN and
  // their vertical twins) takes the system's scroll-bar size and a pixel, there.
  void AdjustViewRect(TRect& Rect) const override;
  static constexpr int32_t SystemScrollSize = 17;

 private:
  TEnumProperty* FKind;
};

class TRadHorizontalScrollBar : public TRadScrollBar {
  QL_CLASS(TRadHorizontalScrollBar, TRadScrollBar)

 public:
  TRadHorizontalScrollBar() { SetDefaultKind(sbHorizontal); }
  WideString GetDisplayName() const override;
};

class TRadVerticalScrollBar : public TRadScrollBar {
  QL_CLASS(TRadVerticalScrollBar, TRadScrollBar)

 public:
  TRadVerticalScrollBar();
  WideString GetDisplayName() const override;
  AnsiString GetResourceType() const override { return "vscrollbar"; }
};

}  // namespace ql
