#include "Utils/qpr2q7p/ui/platform_probe.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#ifdef QL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace ql {

namespace {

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

#ifdef QL_HAVE_XCB
namespace {

// The probe's connection stays open until Qt has its own: when the last client leaves, a server
// that resets (Xvfb as xvfb-run starts it) drops a client that is connecting at that moment, and
// Qt connects right after the probe.
struct TProbe {
  std::mutex Lock;
  xcb_connection_t* Connection = nullptr;
  bool Ended = false;  // a connection made from now on is closed at once
};

TProbe& Probe() {
  static TProbe* P = new TProbe;  // a late probe thread may still use it at exit
  return *P;
}

void CloseProbe() {
  std::lock_guard<std::mutex> Hold(Probe().Lock);
  if (Probe().Connection) xcb_disconnect(Probe().Connection);
  Probe().Connection = nullptr;
  Probe().Ended = true;
}

}  // namespace
#endif

bool CanOpenX11Display() {
  const char* Display = std::getenv("DISPLAY");
  if (!Display || !*Display) return false;
#ifdef QL_HAVE_XCB
  {
    std::lock_guard<std::mutex> Hold(Probe().Lock);
    Probe().Ended = false;
  }
  // A remote display that does not answer would hold start-up for minutes: give up after a few
  // seconds and leave the attempt to end on its own.
  auto Result = std::make_shared<std::promise<bool>>();
  std::future<bool> Answer = Result->get_future();
  std::thread([Result] {
    xcb_connection_t* Connection = xcb_connect(nullptr, nullptr);
    const bool Ok = Connection && xcb_connection_has_error(Connection) == 0;
    {
      std::lock_guard<std::mutex> Hold(Probe().Lock);
      if (Ok && !Probe().Ended) {
        if (Probe().Connection) xcb_disconnect(Probe().Connection);
        Probe().Connection = Connection;
        Connection = nullptr;
      }
    }
    if (Connection) xcb_disconnect(Connection);
    Result->set_value(Ok);
  }).detach();
  if (Answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    CloseProbe();
    return false;
  }
  return Answer.get();
#else
  return true;
#endif
}

void EndX11Probe() {
#ifdef QL_HAVE_XCB
  CloseProbe();
#endif
}

}  // namespace ql
