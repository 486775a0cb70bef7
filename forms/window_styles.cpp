#include "forms/window_styles.h"

namespace ql {

uint32_t StaticTextFormat(uint32_t Style, uint32_t ExStyle) {
  const uint32_t Type = Style & SS_TYPEMASK_STYLE;
  uint32_t Format = DT_EXPANDTABS | DT_WORDBREAK;
  if (Type == 1) Format = DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK;
  if (Type == 2) Format = DT_RIGHT | DT_EXPANDTABS | DT_WORDBREAK;
  if (Type == SS_SIMPLE_STYLE) Format = DT_SINGLELINE;
  if (Type == SS_LEFTNOWORDWRAP_STYLE) Format = DT_EXPANDTABS;
  if (ExStyle & WS_EX_RIGHT_STYLE) Format = DT_RIGHT | (Format & ~DT_CENTER);
  if (Style & SS_NOPREFIX_STYLE) Format |= DT_NOPREFIX;
  if (Type == SS_SIMPLE_STYLE) return Format;
  if (Style & SS_CENTERIMAGE_STYLE) Format |= DT_SINGLELINE | DT_VCENTER;
  if (Style & SS_EDITCONTROL_STYLE) Format |= DT_EDITCONTROL;
  switch (Style & SS_ELLIPSISMASK_STYLE) {
    case 0x4000: Format |= DT_SINGLELINE | DT_END_ELLIPSIS; break;
    case 0x8000: Format |= DT_SINGLELINE | DT_PATH_ELLIPSIS; break;
    case 0xC000: Format |= DT_SINGLELINE | DT_WORD_ELLIPSIS; break;
    default: break;
  }
  return Format;
}

uint32_t ButtonTextFormat(uint32_t Style, uint32_t ExStyle, bool GroupBox) {
  // The button draws its label itself, clipped to its client area only.
  uint32_t Format = DT_NOCLIP | ((Style & BS_MULTILINE_STYLE) ? DT_WORDBREAK : DT_SINGLELINE);
  // A push-like check box or radio button is laid out as a push button.
  const uint32_t Type = (Style & BS_PUSHLIKE_STYLE) ? 0 : Style & BS_TYPEMASK_STYLE;
  switch (Style & BS_CENTER_STYLE) {
    case BS_LEFT_STYLE: break;
    case BS_RIGHT_STYLE: Format |= DT_RIGHT; break;
    case BS_CENTER_STYLE: Format |= DT_CENTER; break;
    default:
      // Push buttons (and the other types drawn as push buttons) centre their text; check
      // boxes, radio buttons and group boxes put it on the left.
      if (Type <= 1 || Type == 8 || Type >= 10) Format |= DT_CENTER;
  }
  if (ExStyle & WS_EX_RIGHT_STYLE) Format = DT_RIGHT | (Format & ~DT_CENTER);
  if (GroupBox) return Format | DT_SINGLELINE;
  switch (Style & BS_VCENTER_STYLE) {
    case BS_TOP_STYLE: break;
    case BS_BOTTOM_STYLE: Format |= DT_BOTTOM; break;
    default: Format |= DT_VCENTER;
  }
  return Format;
}

TRect ButtonLabelRect(const TRect& Room, uint32_t Format, int32_t Width, int32_t Height) {
  TRect R{Room.Left, Room.Top, Room.Left + Width, Room.Top + Height};
  if (Format & DT_CENTER) {
    R.Left = Room.Left + (Room.Right - Room.Left - Width) / 2;
  } else if (Format & DT_RIGHT) {
    R.Left = Room.Right - 1 - Width;
  } else {
    ++R.Left;
  }
  R.Right = R.Left + Width;
  if (Format & DT_VCENTER) {
    R.Top = Room.Top + (Room.Bottom - Room.Top - Height) / 2;
  } else if (Format & DT_BOTTOM) {
    R.Top = Room.Bottom - 1 - Height;
  } else {
    ++R.Top;
  }
  R.Bottom = R.Top + Height;
  return R;
}

}  // namespace ql
