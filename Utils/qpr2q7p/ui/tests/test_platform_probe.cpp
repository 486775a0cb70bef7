// Whether the X display answers, asked before Qt starts (Qt ends the process when it cannot).
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Utils/qpr2q7p/ui/platform_probe.h"
#include "platform/tests/xvfb_server.h"

namespace {

// DISPLAY names Display for the life of the object.
class TDisplayVariable {
 public:
  explicit TDisplayVariable(const std::string& Display) {
    if (const char* Old = std::getenv("DISPLAY")) FOld = Old;
    ::setenv("DISPLAY", Display.c_str(), 1);
  }
  ~TDisplayVariable() {
    if (FOld) ::setenv("DISPLAY", FOld->c_str(), 1);
    else ::unsetenv("DISPLAY");
  }

 private:
  std::optional<std::string> FOld;
};

struct TDisconnect {
  void operator()(xcb_connection_t* Connection) const { xcb_disconnect(Connection); }
};
using TConnection = std::unique_ptr<xcb_connection_t, TDisconnect>;

TConnection Connect(const std::string& Display) {
  TConnection Connection(xcb_connect(Display.c_str(), nullptr));
  if (xcb_connection_has_error(Connection.get())) Connection.reset();
  return Connection;
}

xcb_atom_t Mark(xcb_connection_t* Connection) {
  static const char Name[] = "QL_PROBE_MARK";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> Reply(
      xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, std::strlen(Name), Name), nullptr), &std::free);
  return Reply ? Reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t Root(xcb_connection_t* Connection) { return xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root; }

// A client that sets a mark on the root window and leaves: the mark stays until the server resets.
bool SetMark(const std::string& Display, const std::string& Value) {
  const TConnection Connection = Connect(Display);
  if (!Connection) return false;
  xcb_change_property(Connection.get(), XCB_PROP_MODE_REPLACE, Root(Connection.get()), Mark(Connection.get()),
                      XCB_ATOM_STRING, 8, Value.size(), Value.data());
  std::free(xcb_get_input_focus_reply(Connection.get(), xcb_get_input_focus(Connection.get()), nullptr));
  return true;
}

// The mark on the root window; "(no connection)" when the server dropped the client.
std::string ReadMark(const std::string& Display) {
  const TConnection Connection = Connect(Display);
  if (!Connection) return "(no connection)";
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> Reply(
      xcb_get_property_reply(Connection.get(),
                             xcb_get_property(Connection.get(), 0, Root(Connection.get()), Mark(Connection.get()),
                                              XCB_ATOM_STRING, 0, 64),
                             nullptr),
      &std::free);
  if (!Reply) return "(no connection)";
  return std::string(static_cast<const char*>(xcb_get_property_value(Reply.get())),
                     static_cast<size_t>(xcb_get_property_value_length(Reply.get())));
}

}  // namespace

// The probe's connection stays open until Qt has its own: an X server that resets when its last
// client leaves (Xvfb as xvfb-run starts it) would otherwise reset between the probe and Qt, and
// drop Qt's connection if it came in at that moment. Another client leaving after the probe is
// then not the last, so what it set on the root window is still there.
TEST(PlatformProbe, KeepsTheServerFromResettingUntilQtConnects) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
  const ql::test::TXvfbServer Server("640x480x24", /*Resets=*/true);
  ASSERT_FALSE(Server.Display().empty()) << Server.Error();
  const TDisplayVariable Variable(Server.Display());
  ASSERT_TRUE(ql::CanOpenX11Display()) << Server.Log();
  ASSERT_TRUE(SetMark(Server.Display(), "kept")) << Server.Log();
  EXPECT_EQ(ReadMark(Server.Display()), "kept") << Server.Log();
  ql::EndX11Probe();
}
