/*
 * Sets up the properties and default sizes of the common controls and computes where an up-down
 * control appears. Constructors register each property under its name with a default and keep the
 * returned pointer, through which the accessors later read and write. The display names come from
 * the string resources. The one piece of layout logic is in the up-down control, which looks up
 * its buddy by name and derives its rectangle from the buddy's.
 */
#include "forms/common_controls.h"

#include "forms/forms_strings.h"

namespace ql {

TRadUpDown::TRadUpDown() {
  SetDefaultSize(16, 24);
  FBuddy = AddProperty<TStringProperty>(u"Buddy");
  FBuddySide = AddIntegerProperty(u"BuddySide", 0);
}

WideString TRadUpDown::GetDisplayName() const { return res::SUpDown; }

// Searches the parent's direct children and returns the first control whose name equals Buddy. The
// empty name is turned away first, since it would otherwise match a sibling that has no name.
TRadControl* TRadUpDown::FindBuddy() const {
  const TGraph* Parent = GetParent();
  if (!Parent || GetBuddy().empty()) return nullptr;
  for (int I = 0; I < Parent->GetChildCount(); ++I) {
    TGraph* Child = Parent->GetChild(I);
    // The control itself is skipped, so a Buddy that holds its own name does not attach it to
    // itself.
    if (Child != this && Child->AsControl() && Child->AsControl()->GetNameField() == GetBuddy())
      return Child->AsControl();
  }
  return nullptr;
}

void TRadUpDown::AdjustViewRect(TRect& Rect) const {
  TRadControl::AdjustViewRect(Rect);
  // Values other than 1 and 2 count as "no side", and the buddy is then not looked up at all.
  const int32_t Side = GetBuddySide();
  if (Side != 1 && Side != 2) {
    // A dialog's up-down control of arrows one above the other takes the system's width.
    constexpr uint32_t UDS_HORZ = 0x40;
    // Without window styles, or with any of these three bits set, the rectangle stays as the base
    // class left it; a style containing 0x40 (arrows side by side) therefore keeps its width.
    if (HasWindowStyles() && !(GetWindowStyle() & (UDS_HORZ | WS_MAXIMIZE_STYLE | WS_MINIMIZE_STYLE))) {
      // Only one edge moves: the right edge stays fixed in a mirrored form, the left edge
      // otherwise.
      if (IsInMirroredForm())
        Rect.Left = Rect.Right - UpDownWidth;
      else
        Rect.Right = Rect.Left + UpDownWidth;
    }
    return;
  }
  const TRadControl* Buddy = FindBuddy();
  // Aligned without a buddy, the control keeps its place at the system's width.
  if (!Buddy) {
    // Only the right edge changes, so the position, top and bottom from the base class remain.
    Rect.Right = Rect.Left + UpDownWidth;
    return;
  }
  // The buddy's rectangle is already narrowed by the up-down's width; an edit buddy shares its
  // edge with the up-down, which overlaps it by 2 pixels, whether the edit draws an edge or not.
  const TRect B = Buddy->GetViewRect();
  // The overlap depends on the buddy's class alone: anything derived from TRadCustomEdit gets it,
  // other controls are merely touched.
  const bool Edge = dynamic_cast<const TRadCustomEdit*>(Buddy) != nullptr;
  if (Side == 2) {
    // With an edit whose right edge is at 100 the up-down starts at 98; with another kind of buddy
    // it starts at 100.
    Rect.Left = B.Right - (Edge ? 2 : 0);
    Rect.Right = Rect.Left + UpDownWidth;
  } else {
    Rect.Left = B.Left - UpDownWidth;
    Rect.Right = B.Left + (Edge ? 2 : 0);
  }
  // The height always follows the buddy here, replacing whatever height the up-down had itself.
  Rect.Top = B.Top;
  Rect.Bottom = B.Bottom;
}
WideString TRadAnimate::GetDisplayName() const { return res::SAnimate; }

TRadDateTimePicker::TRadDateTimePicker() {
  FShowCheckbox = AddBooleanProperty(u"ShowCheckbox", false);
  SetDefaultSize(186, 21);
}

WideString TRadDateTimePicker::GetDisplayName() const { return res::SDateTimePicker; }

TRadMonthCalendar::TRadMonthCalendar() {
  SetDefaultColor(clWindow);
  SetDefaultSize(191, 154);
}

WideString TRadMonthCalendar::GetDisplayName() const { return res::SMonthCalendar; }

TRadCoolBar::TRadCoolBar() {
  // Borders on all four edges are the default of this bar.
  SetDefaultEdgeBorders(SetOf({ebLeft, ebTop, ebRight, ebBottom}));
  SetDefaultSize(200, 29);
}

WideString TRadCoolBar::GetDisplayName() const { return res::SCoolBar; }

TRadPageScroller::TRadPageScroller() {
  // The default is given as an enum value together with the type information that describes the
  // enum's names.
  FOrientation = AddEnumProperty(u"Orientation", TypeInfoPageScrollerOrientation(), soHorizontal);
  SetDefaultColor(clWindow);
  SetDefaultSize(150, 45);
}

WideString TRadPageScroller::GetDisplayName() const { return res::SPageScroller; }
WideString TRadTimer::GetDisplayName() const { return res::STimer; }
WideString TRadPaintBox::GetDisplayName() const { return res::SPaintBox; }

TRadMediaPlayer::TRadMediaPlayer() {
  // The default set holds all nine buttons listed here, so a player that says nothing about them
  // shows the full row.
  FVisibleButtons = AddSetProperty(
      u"VisibleButtons", TypeInfoButtonSet(),
      SetOf({btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject}));
  SetDefaultSize(270, 30);
}

WideString TRadMediaPlayer::GetDisplayName() const { return res::SMediaPlayer; }

TRadOleContainer::TRadOleContainer() {
  SetDefaultColor(clWindow);
  SetDefaultSize(121, 121);
}

WideString TRadOleContainer::GetDisplayName() const { return res::SOleContainer; }

TRadTrackBar::TRadTrackBar() {
  // The defaults describe a horizontal bar from 0 to 100 at position 1, with automatic ticks at
  // the bottom or right.
  FEnableSelection = AddBooleanProperty(u"EnableSelection", true);
  FMax = AddIntegerProperty(u"Max", 100);
  FMin = AddIntegerProperty(u"Min", 0);
  FPosition = AddIntegerProperty(u"Position", 1);
  FOrientation = AddEnumProperty(u"Orientation", TypeInfoTrackBarOrientation(), trHorizontal);
  FTickMarks = AddEnumProperty(u"TickMarks", TypeInfoTickMark(), tmBottomRight);
  FTickStyle = AddEnumProperty(u"TickStyle", TypeInfoTickStyle(), tsAuto);
  // Unlike the controls above that set clWindow, the track bar takes its parent's colour by
  // default.
  SetParentColorDefault(true);
  SetDefaultSize(150, 45);
}

WideString TRadTrackBar::GetDisplayName() const { return res::STrackBar; }
WideString TRadOutline::GetDisplayName() const { return res::SOutline; }
WideString TRadFileListBox::GetDisplayName() const { return res::SFileListBox; }
WideString TRadDirectoryListBox::GetDisplayName() const { return res::SDirectoryListBox; }
WideString TRadDriveComboBox::GetDisplayName() const { return res::SDriveComboBox; }
WideString TRadFilterComboBox::GetDisplayName() const { return res::SFilterComboBox; }

TRadProgressBar::TRadProgressBar() {
  // Defaults differ from the track bar's in the position, which starts at 0 here, not at 1.
  FMax = AddIntegerProperty(u"Max", 100);
  FMin = AddIntegerProperty(u"Min", 0);
  FOrientation = AddEnumProperty(u"Orientation", TypeInfoProgressBarOrientation(), pbHorizontal);
  FPosition = AddIntegerProperty(u"Position", 0);
  FSmooth = AddBooleanProperty(u"Smooth", false);
  FStep = AddIntegerProperty(u"Step", 10);
  SetDefaultSize(150, 16);
}

WideString TRadProgressBar::GetDisplayName() const { return res::SProgressBar; }

}  // namespace ql
