// The window styles of dialog controls that decide how the controls draw their texts, and the
// DrawText flags and label boxes the standard controls (static, button) derive from them, as
// the controls' own painting does.
#pragma once

#include <cstdint>

#include "core/draw_text_flags.h"
#include "core/geometry.h"

namespace ql {

inline constexpr uint32_t WS_BORDER_STYLE = 0x00800000, WS_VSCROLL_STYLE = 0x00200000, WS_HSCROLL_STYLE = 0x00100000;
inline constexpr uint32_t WS_EX_RIGHT_STYLE = 0x1000, WS_EX_RTLREADING_STYLE = 0x2000,
                          WS_EX_LEFTSCROLLBAR_STYLE = 0x4000, WS_EX_LAYOUTRTL_STYLE = 0x00400000;

// Static controls.
inline constexpr uint32_t SS_TYPEMASK_STYLE = 0x1F, SS_SIMPLE_STYLE = 0xB, SS_LEFTNOWORDWRAP_STYLE = 0xC,
                          SS_NOPREFIX_STYLE = 0x80, SS_CENTERIMAGE_STYLE = 0x200, SS_EDITCONTROL_STYLE = 0x2000,
                          SS_ELLIPSISMASK_STYLE = 0xC000;
// The flags a static control of these styles draws its text with in its client area.
uint32_t StaticTextFormat(uint32_t Style, uint32_t ExStyle);

// Buttons.
inline constexpr uint32_t BS_TYPEMASK_STYLE = 0xF, BS_LEFTTEXT_STYLE = 0x20, BS_LEFT_STYLE = 0x100,
                          BS_RIGHT_STYLE = 0x200, BS_CENTER_STYLE = 0x300, BS_TOP_STYLE = 0x400,
                          BS_BOTTOM_STYLE = 0x800, BS_VCENTER_STYLE = 0xC00, BS_PUSHLIKE_STYLE = 0x1000,
                          BS_MULTILINE_STYLE = 0x2000;
// The flags a button of these styles draws its label with: a push button's centred, any other's
// on the left, vertically centred but in a group box's caption, one line unless BS_MULTILINE.
uint32_t ButtonTextFormat(uint32_t Style, uint32_t ExStyle, bool GroupBox);
// Where a label of Width by Height lies in Room (left, top, right, bottom) by those flags: at
// one pixel from the side it is aligned to, centred otherwise.
TRect ButtonLabelRect(const TRect& Room, uint32_t Format, int32_t Width, int32_t Height);

// Edits.
inline constexpr uint32_t ES_CENTER_STYLE = 0x1, ES_RIGHT_STYLE = 0x2, ES_MULTILINE_STYLE = 0x4,
                          ES_PASSWORD_STYLE = 0x20, ES_AUTOHSCROLL_STYLE = 0x80;

}  // namespace ql
