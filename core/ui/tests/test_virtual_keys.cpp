// Virtual-key codes and Qt keys: every key a shortcut or a component's key event can name comes
// back the way it went, and the keys Qt reports under two names give one code.
#include <gtest/gtest.h>

#include <Qt>

#include "core/ui/virtual_keys.h"

namespace ql {
namespace {

struct TKeyRow {
  const char* Name;
  int Vk;
  int Key;
};

TEST(VirtualKeys, EachKeyGoesBothWays) {
  const TKeyRow Rows[] = {
      {"letter", 'Q', Qt::Key_Q},          {"digit", '7', Qt::Key_7},          {"F1", 0x70, Qt::Key_F1},
      {"F24", 0x87, Qt::Key_F24},          {"Backspace", 0x08, Qt::Key_Backspace}, {"Tab", 0x09, Qt::Key_Tab},
      {"Return", 0x0D, Qt::Key_Return},    {"Escape", 0x1B, Qt::Key_Escape},   {"Space", 0x20, Qt::Key_Space},
      {"PageDown", 0x22, Qt::Key_PageDown}, {"Home", 0x24, Qt::Key_Home},     {"Down", 0x28, Qt::Key_Down},
      {"Delete", 0x2E, Qt::Key_Delete},    {"Control", 0x11, Qt::Key_Control},
  };
  for (const TKeyRow& Row : Rows) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(VirtualKeyOfQtKey(Row.Key), Row.Vk);
    EXPECT_EQ(QtKeyOfVirtualKey(Row.Vk), Row.Key);
  }
}

TEST(VirtualKeys, AliasesAndKeysWithoutACode) {
  EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_Backtab), 0x09);
  EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_Enter), 0x0D);
  EXPECT_EQ(QtKeyOfVirtualKey(0x65), Qt::Key_5) << "the keypad's 5";
  EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_Print), 0);
  EXPECT_EQ(QtKeyOfVirtualKey(0xFF), 0);
}

}  // namespace
}  // namespace ql
