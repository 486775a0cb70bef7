// Common controls without text of their own (up-down, animation, date and time picker, month
// calendar, cool bar, page scroller), the system components (timer, paint box, media player,
// OLE container), the track bar, the Windows 3.1 file and outline controls and the progress bar.
#pragma once

#include "forms/standard_controls.h"
#include "forms/tree_view.h"

namespace ql {

// An up-down control that can attach to a sibling. It stores the sibling's name, not a pointer,
// and resolves it on each call of FindBuddy, so a renamed or removed sibling is noticed at the
// next layout. Only the view rectangle is fitted; the stored properties stay as they were set.
class TRadUpDown : public TRadControl {
  QL_CLASS(TRadUpDown, TRadControl)

 public:
  TRadUpDown();
  WideString GetDisplayName() const override;
  int GetDialogZOrder() const override { return 3; }
  // With a side, fitted to that side of its buddy as the system places it, or without a buddy
  // given the system's width.
  void AdjustViewRect(TRect& Rect) const override;

  // The sibling the control attaches to (its name) and the side it aligns on: 0 none, 1 left,
  // 2 right.
  const WideString& GetBuddy() const { return FBuddy->GetValue(); }
  // Stores the name without checking that such a sibling exists; FindBuddy gives nullptr until one
  // does.
  void SetBuddy(const WideString& Value) { FBuddy->SetValue(Value); }
  int32_t GetBuddySide() const { return FBuddySide->GetValue(); }
  // The value is not checked. AdjustViewRect treats anything except 1 and 2 like 0.
  void SetBuddySide(int32_t Value) { FBuddySide->SetValue(Value); }
  // The sibling named by Buddy; nullptr without one.
  TRadControl* FindBuddy() const;

 private:
  // Both pointers are set in the constructor and the accessors use them without a null test.
  TStringProperty* FBuddy;
  TIntegerProperty* FBuddySide;
};

// Adds only a default size and a display name to the base control.
class TRadAnimate : public TRadControl {
  QL_CLASS(TRadAnimate, TRadControl)

 public:
  TRadAnimate() { SetDefaultSize(100, 80); }
  WideString GetDisplayName() const override;
};

// Derives from the combo box family, so code that handles TRadCustomComboBox also receives this
// control.
class TRadDateTimePicker : public TRadCustomComboBox {
  QL_CLASS(TRadDateTimePicker, TRadCustomComboBox)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadDateTimePicker();
  WideString GetDisplayName() const override;
  bool GetShowCheckbox() const { return FShowCheckbox->GetValue(); }
  void SetShowCheckbox(bool Value) { FShowCheckbox->SetValue(Value); }

 private:
  // Registered under "ShowCheckbox" with the default false.
  TBooleanProperty* FShowCheckbox;
};

// Has no properties of its own; the constructor changes the inherited colour and size defaults.
class TRadMonthCalendar : public TRadControl {
  QL_CLASS(TRadMonthCalendar, TRadControl)

 public:
  TRadMonthCalendar();
  WideString GetDisplayName() const override;
};

// The edge borders come from TRadEdgeBar; this class only sets their default to all four sides.
class TRadCoolBar : public TRadEdgeBar {
  QL_CLASS(TRadCoolBar, TRadEdgeBar)

 public:
  TRadCoolBar();
  WideString GetDisplayName() const override;
};

// Adds an orientation, horizontal by default, which has a getter here but no setter.
class TRadPageScroller : public TRadControl {
  QL_CLASS(TRadPageScroller, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadPageScroller();
  WideString GetDisplayName() const override;
  TPageScrollerOrientation GetOrientation() const {
    // The property stores a plain value, so the cast relies on it being one of the enum's values.
    return static_cast<TPageScrollerOrientation>(FOrientation->GetValue());
  }

 private:
  TEnumProperty* FOrientation;
};

// Derives from TRadComponent and not from TRadControl, so code that works on controls must not
// assume it gets a timer.
class TRadTimer : public TRadComponent {
  QL_CLASS(TRadTimer, TRadComponent)

 public:
  WideString GetDisplayName() const override;
};

// A plain control whose default is a square of 105 x 105.
class TRadPaintBox : public TRadControl {
  QL_CLASS(TRadPaintBox, TRadControl)

 public:
  TRadPaintBox() { SetDefaultSize(105, 105); }
  WideString GetDisplayName() const override;
};

// Keeps the set of visible buttons as a property, while the state of the button pictures is an
// ordinary field outside the property list.
class TRadMediaPlayer : public TRadControl {
  QL_CLASS(TRadMediaPlayer, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadMediaPlayer();
  WideString GetDisplayName() const override;
  // The set comes back as a bit mask and must be tested by bit, not compared with a single button
  // value.
  uint64_t GetVisibleButtons() const { return FVisibleButtons->GetBits(); }
  // Index into the state prefixes "EN", "DI", "CL" of the button pictures.
  uint8_t PictureState = 2;

 private:
  // Starts with all nine buttons in the set.
  TSetProperty* FVisibleButtons;
};

// Gets the client edge and the block list from TRadWindowControl; its constructor sets the window
// colour again and a square default size.
class TRadOleContainer : public TRadWindowControl {
  QL_CLASS(TRadOleContainer, TRadWindowControl)

 public:
  TRadOleContainer();
  WideString GetDisplayName() const override;
};

// Holds the range, position and tick settings as separate properties. The class does not tie them
// together: setting one leaves the others alone, so code that draws the bar has to cope with Max
// equal to Min or a position outside the range.
class TRadTrackBar : public TRadControl {
  QL_CLASS(TRadTrackBar, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadTrackBar();
  WideString GetDisplayName() const override;

  bool GetEnableSelection() const { return FEnableSelection->GetValue(); }
  void SetEnableSelection(bool Value) { FEnableSelection->SetValue(Value); }
  int32_t GetMax() const { return FMax->GetValue(); }
  int32_t GetMin() const { return FMin->GetValue(); }
  // Returns the stored number without limiting it to Min and Max.
  int32_t GetPosition() const { return FPosition->GetValue(); }
  TTrackBarOrientation GetOrientation() const { return static_cast<TTrackBarOrientation>(FOrientation->GetValue()); }
  // The enum is stored as its underlying value and cast back in the getter; the tick setters work
  // the same way.
  void SetOrientation(TTrackBarOrientation Value) { FOrientation->SetValue(Value); }
  TTickMark GetTickMarks() const { return static_cast<TTickMark>(FTickMarks->GetValue()); }
  void SetTickMarks(TTickMark Value) { FTickMarks->SetValue(Value); }
  TTickStyle GetTickStyle() const { return static_cast<TTickStyle>(FTickStyle->GetValue()); }
  void SetTickStyle(TTickStyle Value) { FTickStyle->SetValue(Value); }

 private:
  // These pointers are filled by the constructor in the order of their registration.
  TBooleanProperty* FEnableSelection;
  TIntegerProperty* FMax;
  TIntegerProperty* FMin;
  TIntegerProperty* FPosition;
  TEnumProperty* FOrientation;
  TEnumProperty* FTickMarks;
  TEnumProperty* FTickStyle;
};

// Reuses the whole tree view and changes only the default size, the display name and the reading
// of VCL properties.
class TRadOutline : public TRadTreeView {
  QL_CLASS(TRadOutline, TRadTreeView)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadOutline() { SetDefaultSize(121, 97); }
  WideString GetDisplayName() const override;
};

// Like the directory list box below, it adds a display name and takes its list behaviour from
// TRadCustomListBox.
class TRadFileListBox : public TRadCustomListBox {
  QL_CLASS(TRadFileListBox, TRadCustomListBox)

 public:
  WideString GetDisplayName() const override;
};

class TRadDirectoryListBox : public TRadCustomListBox {
  QL_CLASS(TRadDirectoryListBox, TRadCustomListBox)

 public:
  WideString GetDisplayName() const override;
};

// Like the filter combo box below, it builds on TRadCustomComboBox and adds a display name.
class TRadDriveComboBox : public TRadCustomComboBox {
  QL_CLASS(TRadDriveComboBox, TRadCustomComboBox)

 public:
  WideString GetDisplayName() const override;
};

class TRadFilterComboBox : public TRadCustomComboBox {
  QL_CLASS(TRadFilterComboBox, TRadCustomComboBox)

 public:
  WideString GetDisplayName() const override;
};

// Has its own range and position properties; it shares no base with the track bar below
// TRadControl, so a change to one does not reach the other.
class TRadProgressBar : public TRadControl {
  QL_CLASS(TRadProgressBar, TRadControl)

 public:
  void ReadVclProperty(TVclProperty& Property) override;
  TRadProgressBar();
  WideString GetDisplayName() const override;

  // A caller computing the filled part must guard against Max equal to Min, which these getters do
  // not rule out.
  int32_t GetMax() const { return FMax->GetValue(); }
  int32_t GetMin() const { return FMin->GetValue(); }
  TProgressBarOrientation GetOrientation() const {
    return static_cast<TProgressBarOrientation>(FOrientation->GetValue());
  }
  int32_t GetPosition() const { return FPosition->GetValue(); }
  // Stores the value as given, even when it lies outside Min and Max.
  void SetPosition(int32_t Value) { FPosition->SetValue(Value); }
  bool GetSmooth() const { return FSmooth->GetValue(); }
  // Step is only stored here, 10 by default; SetPosition does not round to it.
  int32_t GetStep() const { return FStep->GetValue(); }

 private:
  TIntegerProperty* FMax;
  TIntegerProperty* FMin;
  TEnumProperty* FOrientation;
  TIntegerProperty* FPosition;
  TBooleanProperty* FSmooth;
  TIntegerProperty* FStep;
};

}  // namespace ql
