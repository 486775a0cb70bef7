// The Windows virtual-key codes the engine speaks (menu shortcuts, key events of components)
// beside the keys Qt reports: one table, read both ways.
#pragma once

#include <cstdint>

namespace ql {

// The virtual-key code of a Qt key; 0 for keys without one.
uint16_t VirtualKeyOfQtKey(int Key);
// The Qt key of a virtual-key code; 0 for codes without one.
int QtKeyOfVirtualKey(int Vk);

}  // namespace ql
