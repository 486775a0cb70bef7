// The converter's window lives in a module of its own beside the program, loaded only when a
// display may show it, so that a run on the console never loads Qt's Widgets and Gui. Which Qt
// platform serves the window is tried before Qt is started, because Qt ends the process when its
// platform cannot start (a stale DISPLAY over ssh or sudo, WAYLAND_DISPLAY without the Wayland
// plugin).
#pragma once

#include <string>
#include <vector>

#include "core/ql_string.h"

namespace ql {

struct TDisplayChoice {
  std::string Platform;  // for QT_QPA_PLATFORM; empty: no window
  std::string Reason;    // why no window, when a display was named; empty otherwise
};

// What the window module offers the program. The module's code calls the engine's functions in
// the program, so both come from one build.
struct TWindowModuleCalls {
  // The platform plugin of that name is installed ("xcb", "wayland", "wayland-egl"...).
  bool (*HasPlatformPlugin)(const std::string& Name);
  // The X server the environment names accepts us (within a few seconds).
  bool (*CanOpenX11Display)();
  // Runs the window on the started-up engine, converting Projects once it is shown; the exit status.
  int (*RunWindow)(int Argc, char** Argv, const std::vector<WideString>& Projects);
};

// The module's file (looked for beside the program first) and its one export, a function
// returning its TWindowModuleCalls.
inline constexpr char WindowModuleFile[] = "libqpr2q7p_window.so";
inline constexpr char WindowModuleEntry[] = "QlWindowModule";
using TWindowModuleEntry = const TWindowModuleCalls* (*)();

// The module's calls, loaded on the first call and kept for the process; nullptr when it cannot
// be loaded, with the loader's reason in Error.
const TWindowModuleCalls* WindowModule(std::string& Error);

// Tries QT_QPA_PLATFORM's platforms in order, or else Wayland and then X11 as the environment
// names them. Platforms that show nobody a window (offscreen, minimal) are not taken: the console
// serves instead, so nothing waits for a window that no one can close. The module is loaded only
// for a platform that could show a window.
TDisplayChoice ChooseWindowPlatform();

// The Wayland compositor's socket answers.
bool CanOpenWaylandDisplay();

}  // namespace ql
