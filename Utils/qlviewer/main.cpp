// qlviewer: shows a project of the old format (".qpr") in the document view, with its menus, and
// saves it. The project is named on the command line or chosen with File > Open.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CommonLib/QlCore/converter_strings.h"
#include "Utils/qlviewer/viewer_strings.h"
#include "Utils/qlviewer/viewer_window.h"
#include "Utils/qpr2q7p/ui/platform_probe.h"
#include "core/debug_log.h"
#include "core/format.h"
#include "core/pending_files.h"
#include "core/ui/widgets/html_help.h"

namespace {

// Qt ends the process when its platform cannot start: the reason is said first instead. Empty
// when a window can open, or when QT_QPA_PLATFORM chooses the platform itself.
std::string WhyNoWindow() {
  auto Env = [](const char* Name) {
    const char* Value = std::getenv(Name);
    return std::string(Value ? Value : "");
  };
  if (!Env("QT_QPA_PLATFORM").empty()) return {};
  if (!Env("WAYLAND_DISPLAY").empty() && ql::HasPlatformPlugin("wayland")) return {};
  const std::string Display = Env("DISPLAY");
  if (Display.empty()) return "no display is named (DISPLAY and WAYLAND_DISPLAY are empty)";
  if (!ql::HasPlatformPlugin("xcb")) return "the Qt platform plugin \"xcb\" is not installed";
  if (!ql::CanOpenX11Display()) return "the X display \"" + Display + "\" cannot be opened";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string Why = WhyNoWindow(); !Why.empty()) {
    std::fprintf(stderr, "qlviewer cannot open its window: %s\n", Why.c_str());
    return 1;
  }
  QApplication App(argc, argv);
  ql::EndX11Probe();
  QApplication::setApplicationDisplayName(QStringLiteral("qlviewer"));
  const QStringList Arguments = QApplication::arguments();
  // "--" ends the options, as on any command line: a project whose name begins with "-" follows it.
  const int First = Arguments.size() >= 2 && Arguments[1] == QLatin1String("--") ? 2 : 1;
  const qsizetype Names = Arguments.size() - First;
  if (Names > 1 || (Names == 1 && First == 1 && Arguments[1].startsWith(QLatin1Char('-')))) {
    const std::string Usage = ql::WideToUtf8(ql::res::SViewerUsage) + "\n";
    std::fwrite(Usage.data(), 1, Usage.size(), stderr);
    return 2;
  }
  ql::InstallPendingFileCleanup();
  ql::TViewerStartUp StartUp;
  // Said once, as the converter says it: a log that stays empty would otherwise leave the user
  // looking for it.
  if (const std::string Off = ql::DebugLogOffReason(); !Off.empty()) {
    const std::string Line = "qlviewer: " + ql::WideToUtf8(ql::Format(ql::res::SDebugLogOff, {ql::Utf8ToWide(Off)})) + "\n";
    std::fwrite(Line.data(), 1, Line.size(), stderr);
  }
  int Result = 0;
  {
    ql::TViewerWindow Window;
    // F1 where no control names a topic of its own opens the viewer's.
    Window.setProperty(ql::HelpKeywordProperty, QStringLiteral("qlviewer"));
    Window.RestorePlacement();
    Window.show();
    // The name as its bytes: QApplication left only what is not its own in argv, and a name that
    // is not UTF-8 (Latin-1, say) would not survive a round through QString.
    if (Names == 1 && argc == First + 1) Window.OpenProject(std::filesystem::path(argv[First]));
    Result = App.exec();
  }
  return Result;
}
