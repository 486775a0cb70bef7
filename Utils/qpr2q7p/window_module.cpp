/*
 * Decides whether a window can be shown, and loads the module that shows it. ChooseWindowPlatform
 * tries the candidate Qt platforms in order and takes the first that passes its checks, loading
 * the module only when a candidate needs it. When none passes, the result names no platform, and
 * Reason may say why.
 */
#include "Utils/qpr2q7p/window_module.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/file_utils.h"
#include "platform/dynamic_library.h"

namespace ql {

namespace {

std::string Env(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? Value : "";
}

// Empty parts are dropped: "a;;b" gives a and b, and a text of separators alone gives nothing,
// which ChooseWindowPlatform treats as no request.
std::vector<std::string> Split(const std::string& Text, char Separator) {
  std::vector<std::string> Result;
  size_t Start = 0;
  for (;;) {
    const size_t End = Text.find(Separator, Start);
    std::string Part = Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
    if (!Part.empty()) Result.push_back(std::move(Part));
    if (End == std::string::npos) return Result;
    Start = End + 1;
  }
}

}  // namespace

bool CanOpenWaylandDisplay() {
  const std::string Display = Env("WAYLAND_DISPLAY");
  if (Display.empty()) return false;
  std::string Path = Display;
  // A plain name is relative to the runtime folder: wayland-0 with /run/user/1000 gives
  // /run/user/1000/wayland-0.
  if (Display[0] != '/') {
    const std::string RuntimeDir = Env("XDG_RUNTIME_DIR");
    if (RuntimeDir.empty()) return false;
    Path = RuntimeDir + "/" + Display;
  }
  sockaddr_un Address{};
  // Equality is refused too, since the copy below includes the terminating zero.
  if (Path.size() >= sizeof Address.sun_path) return false;
  Address.sun_family = AF_UNIX;
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0) return false;
  // A connection is tried because a socket file can outlast the server that made it.
  const bool Ok = ::connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
  ::close(Fd);
  return Ok;
}

const TWindowModuleCalls* WindowModule(std::string& Error) {
  // Loaded once and never unloaded: Qt keeps threads and handlers of its own.
  static TDynamicLibrary* Library = nullptr;  // left open at exit on purpose
  static const TWindowModuleCalls* Calls = nullptr;
  Error.clear();
  if (Calls) return Calls;
  // A failed load leaves both statics null, so a later call tries again; after a success the early
  // return above serves the stored calls.
  Library = TDynamicLibrary::Load(WindowModuleFile, ProgramFolder(), Error).release();
  if (!Library) return nullptr;
  const auto Entry = reinterpret_cast<TWindowModuleEntry>(Library->Symbol(WindowModuleEntry));
  if (!Entry) {
    Error = std::string(WindowModuleFile) + " has no " + WindowModuleEntry;
    delete Library;
    Library = nullptr;
    return nullptr;
  }
  Calls = Entry();
  return Calls;
}

TDisplayChoice ChooseWindowPlatform() {
  TDisplayChoice Choice;
  std::vector<std::string> Candidates = Split(Env("QT_QPA_PLATFORM"), ';');
  const bool Requested = !Candidates.empty();
  if (!Requested) {
    if (!Env("WAYLAND_DISPLAY").empty()) Candidates.push_back("wayland");
    if (!Env("DISPLAY").empty()) Candidates.push_back("xcb");
  }
  std::vector<std::string> Refused;
  const TWindowModuleCalls* Module = nullptr;
  std::string ModuleError;
  for (const std::string& Candidate : Candidates) {
    const std::string Name = Candidate.substr(0, Candidate.find(':'));  // "xcb:option" names xcb
    std::string Why;
    if (Name == "offscreen" || Name == "minimal" || Name == "minimalegl") {
      Why = "QT_QPA_PLATFORM=" + Name + " shows no window";
    } else if (!Module && !(Module = WindowModule(ModuleError))) {
      Why = "the window module cannot be loaded: " + ModuleError;
    } else if (!Module->HasPlatformPlugin(Name)) {
      Why = "the Qt platform plugin \"" + Name + "\" is not installed";
    } else if (Name == "xcb" && !Module->CanOpenX11Display()) {
      Why = "the X display \"" + Env("DISPLAY") + "\" cannot be opened";
    } else if (Name.rfind("wayland", 0) == 0 && !CanOpenWaylandDisplay()) {
      // rfind at position 0 is a prefix test, so wayland-egl is checked here as well.
      Why = "the Wayland display \"" + Env("WAYLAND_DISPLAY") + "\" cannot be opened";
    }
    if (Why.empty()) {
      // The whole candidate is kept, so the options after a colon still reach the caller.
      Choice.Platform = Candidate;
      return Choice;
    }
    Refused.push_back(Why);
  }
  // Only a display that was asked for deserves a word on why the console serves instead.
  if (Requested && Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty()) return Choice;
  // With QT_QPA_PLATFORM=offscreen and DISPLAY=:0 the refusal is reported here; without either
  // display variable the return above leaves Reason empty.
  for (const std::string& Why : Refused) Choice.Reason += (Choice.Reason.empty() ? "" : "; ") + Why;
  return Choice;
}

}  // namespace ql
