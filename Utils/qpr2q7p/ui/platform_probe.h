// What Qt needs to open the window here, asked before Qt is started.
#pragma once

#include <string>

namespace ql {

// The platform plugin of that name is installed ("xcb", "wayland", "wayland-egl"...).
bool HasPlatformPlugin(const std::string& Name);
// The X server the environment names accepts us (within a few seconds). The connection that
// showed it stays open until EndX11Probe, to be called once Qt has connected.
bool CanOpenX11Display();
void EndX11Probe();

}  // namespace ql
