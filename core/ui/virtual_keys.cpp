#include "core/ui/virtual_keys.h"

#include <Qt>

namespace ql {

namespace {

struct TKeyPair {
  uint16_t Vk;
  int Key;
};

// Letters, digits and function keys go by ranges below. Where two Qt keys share a code, the first
// is the one a code turns into.
constexpr TKeyPair KeyPairs[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},     {0x09, Qt::Key_Backtab}, {0x0D, Qt::Key_Return},
    {0x0D, Qt::Key_Enter},     {0x10, Qt::Key_Shift},   {0x11, Qt::Key_Control}, {0x12, Qt::Key_Alt},
    {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},   {0x21, Qt::Key_PageUp},  {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},    {0x25, Qt::Key_Left},    {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},     {0x28, Qt::Key_Down},    {0x2D, Qt::Key_Insert},  {0x2E, Qt::Key_Delete},
};

constexpr int FirstFunctionVk = 0x70, LastFunctionVk = 0x87;  // F1..F24
constexpr int FirstNumpadVk = 0x60, LastNumpadVk = 0x69;      // the keypad's digits

}  // namespace

uint16_t VirtualKeyOfQtKey(int Key) {
  // Qt's letters and digits are their ASCII codes, as the virtual keys are.
  if ((Key >= Qt::Key_A && Key <= Qt::Key_Z) || (Key >= Qt::Key_0 && Key <= Qt::Key_9)) return static_cast<uint16_t>(Key);
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return static_cast<uint16_t>(FirstFunctionVk + (Key - Qt::Key_F1));
  for (const TKeyPair& Pair : KeyPairs)
    if (Pair.Key == Key) return Pair.Vk;
  return 0;
}

int QtKeyOfVirtualKey(int Vk) {
  if ((Vk >= 'A' && Vk <= 'Z') || (Vk >= '0' && Vk <= '9')) return Vk;
  if (Vk >= FirstFunctionVk && Vk <= LastFunctionVk) return Qt::Key_F1 + (Vk - FirstFunctionVk);
  if (Vk >= FirstNumpadVk && Vk <= LastNumpadVk) return Qt::Key_0 + (Vk - FirstNumpadVk);
  for (const TKeyPair& Pair : KeyPairs)
    if (Pair.Vk == Vk) return Pair.Key;
  return 0;
}

}  // namespace ql
