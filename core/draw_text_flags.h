// The format flags of drawing text into a rectangle (the values of the Windows call they stand
// for), shared by the form model's measuring and every canvas that draws.
#pragma once

#include <cstdint>

namespace ql {

inline constexpr uint32_t DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                          DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
                          DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_EDITCONTROL = 0x2000,
                          DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_WORD_ELLIPSIS = 0x40000;
// Ours, no DrawText flag: laid out as an edit control lays out its text, the letters placed by the
// widths measured for them (not by those of a face's narrower bitmaps) and each line keeping the
// space it breaks after, also when centred or right-aligned.
inline constexpr uint32_t DT_EDIT_TEXT = 0x80000000u;
// Ours as well: the text shown as an edit control of ES_UPPERCASE, ES_LOWERCASE or ES_PASSWORD
// shows it (in capitals, in small letters, each letter an asterisk).
inline constexpr uint32_t DT_UPPERCASE_TEXT = 0x40000000u, DT_LOWERCASE_TEXT = 0x20000000u,
                          DT_PASSWORD_TEXT = 0x10000000u;

}  // namespace ql
