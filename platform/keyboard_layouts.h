// Keyboard layouts and input methods of the user's session, as keyboard-layout handles in the
// Windows manner: the low word is the language id of the layout, the high word numbers the input
// source from 1. The sources are the input-method engines of IBus, where its daemon answers
// (keyboard-only engines left out), followed by the layout groups that XKB holds for the X
// display (setxkbmap us,ru gives two). Without an X display and without IBus there are none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ql {

std::vector<uintptr_t> PlatformGetKeyboardLayoutList();
// The handle of the active source; 0 when there is none.
uintptr_t PlatformGetKeyboardLayout();
// Makes the source of a handle that PlatformGetKeyboardLayoutList gave active; a handle of no
// source does nothing.
void PlatformActivateKeyboardLayout(uintptr_t Layout);

// The language id that an XKB layout name stands for ("ru" 0419 hex, "us" 0409 hex, "jp" 0411
// hex, a variant in parentheses ignored); 0 when the name names no language.
uint16_t LangIdOfXkbLayout(std::string_view Layout);

// The engines of `ibus list-engine` output (run with LANG=C): name and language id of every
// engine under a "language:" line whose language is known, keyboard engines ("xkb:...") left
// out, in the order listed.
std::vector<std::pair<std::string, uint16_t>> ParseIbusEngineList(std::string_view Text);

// Forgets what was learnt of the session (the engine list, the X display); the next call asks
// again. Tests start sessions of their own.
void ResetKeyboardLayouts();

}  // namespace ql
