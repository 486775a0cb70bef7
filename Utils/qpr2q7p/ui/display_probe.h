// Whether the window can open here: which Qt platform serves it, tried before Qt is started,
// because Qt ends the process when its platform cannot start (a stale DISPLAY over ssh or sudo,
// WAYLAND_DISPLAY without the Wayland plugin).
#pragma once

#include <string>

namespace ql {

struct TDisplayChoice {
  std::string Platform;  // for QT_QPA_PLATFORM; empty: no window
  std::string Reason;    // why no window, when a display was named; empty otherwise
};

// Tries QT_QPA_PLATFORM's platforms in order, or else Wayland and then X11 as the environment
// names them. Platforms that show nobody a window (offscreen, minimal) are not taken: the console
// serves instead, so nothing waits for a window that no one can close.
TDisplayChoice ChooseWindowPlatform();

// The platform plugin of that name is installed ("xcb", "wayland", "wayland-egl"...).
bool HasPlatformPlugin(const std::string& Name);
// The X server the environment names accepts us (within a few seconds).
bool CanOpenX11Display();
// The Wayland compositor's socket answers.
bool CanOpenWaylandDisplay();

}  // namespace ql
