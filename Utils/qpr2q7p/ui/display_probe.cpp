#include "Utils/qpr2q7p/ui/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#ifdef QL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace ql {

namespace {

std::string Env(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? Value : "";
}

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

QStringList PluginFolders() {
  QStringList Folders;
  const QString Own = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH"));
  if (!Own.isEmpty()) Folders << Own;
  for (const QString& Path : QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
    Folders << Path + QStringLiteral("/platforms");
  Folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
  return Folders;
}

}  // namespace

bool HasPlatformPlugin(const std::string& Name) {
  // "wayland" is served by libqwayland-generic.so, the others by libq<name>.so.
  const QString Pattern = Name == "wayland" ? QStringLiteral("libqwayland-*.so")
                                            : QStringLiteral("libq%1.so").arg(QString::fromStdString(Name));
  for (const QString& Folder : PluginFolders())
    if (!QDir(Folder).entryList({Pattern}, QDir::Files).isEmpty()) return true;
  return false;
}

bool CanOpenX11Display() {
  if (Env("DISPLAY").empty()) return false;
#ifdef QL_HAVE_XCB
  // A remote display that does not answer would hold start-up for minutes: give up after a few
  // seconds and leave the attempt to end on its own.
  auto Result = std::make_shared<std::promise<bool>>();
  std::future<bool> Answer = Result->get_future();
  std::thread([Result] {
    xcb_connection_t* Connection = xcb_connect(nullptr, nullptr);
    const bool Ok = Connection && xcb_connection_has_error(Connection) == 0;
    if (Connection) xcb_disconnect(Connection);
    Result->set_value(Ok);
  }).detach();
  if (Answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return false;
  return Answer.get();
#else
  return true;
#endif
}

bool CanOpenWaylandDisplay() {
  const std::string Display = Env("WAYLAND_DISPLAY");
  if (Display.empty()) return false;
  std::string Path = Display;
  if (Display[0] != '/') {
    const std::string RuntimeDir = Env("XDG_RUNTIME_DIR");
    if (RuntimeDir.empty()) return false;
    Path = RuntimeDir + "/" + Display;
  }
  sockaddr_un Address{};
  if (Path.size() >= sizeof Address.sun_path) return false;
  Address.sun_family = AF_UNIX;
  std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
  const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Fd < 0) return false;
  const bool Ok = ::connect(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
  ::close(Fd);
  return Ok;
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
  for (const std::string& Candidate : Candidates) {
    const std::string Name = Candidate.substr(0, Candidate.find(':'));  // "xcb:option" names xcb
    std::string Why;
    if (Name == "offscreen" || Name == "minimal" || Name == "minimalegl") {
      Why = "QT_QPA_PLATFORM=" + Name + " shows no window";
    } else if (!HasPlatformPlugin(Name)) {
      Why = "the Qt platform plugin \"" + Name + "\" is not installed";
    } else if (Name == "xcb" && !CanOpenX11Display()) {
      Why = "the X display \"" + Env("DISPLAY") + "\" cannot be opened";
    } else if (Name.rfind("wayland", 0) == 0 && !CanOpenWaylandDisplay()) {
      Why = "the Wayland display \"" + Env("WAYLAND_DISPLAY") + "\" cannot be opened";
    }
    if (Why.empty()) {
      Choice.Platform = Candidate;
      return Choice;
    }
    Refused.push_back(Why);
  }
  // Only a display that was asked for deserves a word on why the console serves instead.
  if (Requested && Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty()) return Choice;
  for (const std::string& Why : Refused) Choice.Reason += (Choice.Reason.empty() ? "" : "; ") + Why;
  return Choice;
}

}  // namespace ql
