// qlviewer: shows a project of the old format (".qpr") in the document view, with its menus, and
// saves it. The project is named on the command line or chosen with File > Open.
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
  // "--" ends the options, as on any command line: a project whose name begins with "-" follows
  // it. Qt takes its own options (-reverse, -qwindowtitle TITLE, ...) wherever they stand and
  // does not stop at "--", so it is given only what comes before, in a copy that lives as long as
  // the application.
  char** const Last = argv + argc;
  char** const Dashes = std::find_if(argv + std::min(argc, 1), Last, [](const char* A) { return std::strcmp(A, "--") == 0; });
  std::vector<char*> QtArgv(argv, Dashes);
  QtArgv.push_back(nullptr);
  int QtArgc = static_cast<int>(Dashes - argv);
  QApplication App(QtArgc, QtArgv.data());
  ql::EndX11Probe();
  QApplication::setApplicationDisplayName(QStringLiteral("qlviewer"));
  // The names as their bytes, what Qt left before "--" and all that follows it: a name that is
  // not UTF-8 (Latin-1, say) would not survive a round through QString.
  std::vector<const char*> Names(QtArgv.begin() + std::min(QtArgc, 1), QtArgv.begin() + QtArgc);
  const bool Option = std::any_of(Names.begin(), Names.end(), [](const char* A) { return A[0] == '-'; });
  if (Dashes != Last) Names.insert(Names.end(), Dashes + 1, Last);
  if (Names.size() > 1 || Option) {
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
    if (!Names.empty()) Window.OpenProject(std::filesystem::path(Names.front()));
    Result = App.exec();
  }
  return Result;
}
